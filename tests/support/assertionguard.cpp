/*
 * Routes assertions to the innermost live CExpectAssertions, or to a GoogleTest failure when there
 * is none. Guards form a stack through _pOuter, shared by all threads under g_Lock.
 */
#include "assertionguard.h"

#include <gtest/gtest.h>

#include "foundation/exception.h"

namespace
{
std::mutex g_Lock;
CExpectAssertions* g_pExpected = nullptr;

void FailOnUnexpectedAssertion( const char* pExpression, const char* pFile, int nLine )
{
    {
        // Held through Record(), so a guard's destructor on another thread waits until the
        // recording is done. The order is g_Lock, then _Lock.
        std::lock_guard<std::mutex> Guard( g_Lock );
        if ( g_pExpected )
        {
            g_pExpected->Record( pExpression );
            return;
        }
    }
    ADD_FAILURE_AT( pFile ? pFile : "", nLine ) << "Unexpected assertion: " << ( pExpression ? pExpression : "" );
}

// The comma expression installs the handler during static initialisation and yields true.
const bool g_bInstalled = ( SetAssertionHandler( &FailOnUnexpectedAssertion ), true );
}

CExpectAssertions::CExpectAssertions()
{
    std::lock_guard<std::mutex> Guard( g_Lock );
    _pOuter = g_pExpected;
    g_pExpected = this;
}

CExpectAssertions::~CExpectAssertions()
{
    std::lock_guard<std::mutex> Guard( g_Lock );
    // Guards must end in reverse order of creation, or g_pExpected is left pointing at the wrong
    // one.
    g_pExpected = _pOuter;
}

void CExpectAssertions::Record( const char* pExpression )
{
    std::lock_guard<std::mutex> Guard( _Lock );
    _Expressions.push_back( pExpression ? pExpression : "" );
}

std::vector<std::string> CExpectAssertions::GetExpressions() const
{
    std::lock_guard<std::mutex> Guard( _Lock );
    return _Expressions;
}

int CExpectAssertions::GetCount() const
{
    std::lock_guard<std::mutex> Guard( _Lock );
    return static_cast<int>( _Expressions.size() );
}

bool CExpectAssertions::Saw( const std::string& Text ) const
{
    std::lock_guard<std::mutex> Guard( _Lock );
    for ( const std::string& Expression : _Expressions )
        if ( Expression.find( Text ) != std::string::npos )
            return true;
    return false;
}
