/*
 * Passes failed assertions to one replaceable handler shared by all threads, and builds the
 * message texts of the exceptions from the file, line and description they were raised with.
 */
#include "foundation/exception.h"

#include <atomic>
#include <cstdio>

namespace
{
// Atomic, so a handler can be exchanged while other threads report assertions. It is never null,
// because SetAssertionHandler puts the reporting handler in place of null; OnAssertionFailed
// therefore calls it unchecked.
std::atomic<TAssertionHandler> g_pAssertionHandler{ &ReportAssertionToStandardError };
}

void ReportAssertionToStandardError( const char* pExpression, const char* pFile, int nLine )
{
    std::fprintf( stderr, "Assertion failed: %s, file %s, line %d\n",
                  pExpression ? pExpression : "", pFile ? pFile : "", nLine );
}

TAssertionHandler SetAssertionHandler( TAssertionHandler pHandler )
{
    return g_pAssertionHandler.exchange( pHandler ? pHandler : &ReportAssertionToStandardError );
}

void OnAssertionFailed( const char* pExpression, const char* pFile, int nLine )
{
    g_pAssertionHandler.load()( pExpression, pFile, nLine );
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
    return CString( "Exception in: " ) + _File + ", line: " + CString( _nLine ) + "\n\nDescription:\n" + _Description;
}
