/*
 * Prints failed assertions to stderr and composes the text of exceptions. OnAssertionFailed
 * returns normally, so code that calls it must itself cope with the failed condition.
 */
#include "foundation/exception.h"

#include <cstdio>

void OnAssertionFailed( const char* pExpression, const char* pFile, int nLine )
{
    // Null strings are replaced because "%s" with a null pointer is undefined.
    std::fprintf( stderr, "Assertion failed: %s, file %s, line %d\n",
                  pExpression ? pExpression : "", pFile ? pFile : "", nLine );
}

CException::CException( int nLine, const CString& File, CString Description )
    : _nLine( nLine ), _File( File ), _Description( std::move( Description ) )
{
}

CException::CException( const CException& Other ) = default;

CException::~CException() = default;

CString CException::GetDescription() const
{
    return CString( "Exception in: " ) + _File + ", line: " + CString( _nLine ) + ". Description: " + _Description;
}

CString CD3DException::GetDescription() const
{
    // Unlike the base class, this sets the description apart after a blank line.
    return CString( "Exception in: " ) + _File + ", line: " + CString( _nLine ) + "\n\nDescription:\n" + _Description;
}
