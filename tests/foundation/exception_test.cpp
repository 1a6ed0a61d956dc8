/*
 * Checks the text an exception builds from its file, line and message, that derived kinds can be
 * caught through the base, and where a failed MORVANE_ASSERT goes. The assertion handler is shared
 * state: SetAssertionHandler returns the handler it replaces, and the tests hand that one back
 * when they are done.
 */
#include "foundation/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertionguard.h"

TEST( ExceptionTest, DescriptionJoinsFileLineAndText )
{
    const CException Plain( 28, CString( "discfile" ), CString( "Error reading datafile" ) );
    EXPECT_STREQ( Plain.GetDescription().GetCharPtr(),
                  "Exception in: discfile, line: 28. Description: Error reading datafile" );

    const CD3DException Device( 28, CString( "discfile" ), CString( "Error reading datafile" ) );
    EXPECT_STREQ( Device.GetDescription().GetCharPtr(),
                  "Exception in: discfile, line: 28\n\nDescription:\nError reading datafile" );

    const CException Negative( -3, CString(), CString() );
    EXPECT_STREQ( Negative.GetDescription().GetCharPtr(), "Exception in: , line: -3. Description: " );
}

TEST( ExceptionTest, DerivedKindsAreCaughtAsTheBase )
{
    try
    {
        throw CFileException( 7, CString( "file" ), CString( "cannot open" ) );
    }
    catch ( const CException& e )
    {
        EXPECT_STREQ( e.GetDescription().GetCharPtr(), "Exception in: file, line: 7. Description: cannot open" );
    }

    // A thrown pointer converts to a base pointer when it is caught. Throwing it passes no
    // ownership, so the object is deleted after the catch.
    CD3DException* pThrown = new CD3DException( 1, CString( "hw" ), CString( "Couldn't create Device!" ) );
    try
    {
        throw pThrown;
    }
    catch ( CException* pCaught )
    {
        EXPECT_EQ( pCaught, pThrown );
        // The slot is the derived one even through the base pointer.
        EXPECT_NE( pCaught->GetDescription().FindString( "\n\nDescription:\n" ), -1 );
    }
    delete pThrown;
}

TEST( ExceptionTest, AssertionReportsOnceAndGoesOn )
{
    int nEvaluations = 0;
    bool bAfter = false;
    const TAssertionHandler pTestHandler = SetAssertionHandler( nullptr ); // the reporting one
    testing::internal::CaptureStderr();
    // The increment makes this 1 == 0, so it fails. The count must be 1 afterwards, which shows
    // that the condition ran once and that control went on.
    MORVANE_ASSERT( ++nEvaluations == 0 );
    bAfter = true;
    MORVANE_ASSERT( nEvaluations == 1 );   // holds: no report
    const std::string Report = testing::internal::GetCapturedStderr();
    SetAssertionHandler( pTestHandler );
    EXPECT_EQ( nEvaluations, 1 );
    EXPECT_TRUE( bAfter );
    EXPECT_NE( Report.find( "++nEvaluations == 0" ), std::string::npos );
    EXPECT_NE( Report.find( "exception_test.cpp" ), std::string::npos );
    EXPECT_EQ( Report.find( "nEvaluations == 1" ), std::string::npos );
}

namespace
{
std::vector<std::string> g_Handled;
void RecordAssertion( const char* pExpression, const char*, int nLine )
{
    // The comparison yields 1 for a positive line number, so the expected text ends in "@1"
    // wherever the assertion stands.
    g_Handled.push_back( std::string( pExpression ) + "@" + std::to_string( nLine > 0 ) );
}
}

TEST( ExceptionTest, InstalledHandlerReceivesTheAssertionsUntilReplaced )
{
    g_Handled.clear();
    const TAssertionHandler pBefore = SetAssertionHandler( &RecordAssertion );
    MORVANE_ASSERT( 1 + 1 == 3 );
    // Getting RecordAssertion back proves that it was still installed when the assertion fired.
    EXPECT_EQ( SetAssertionHandler( pBefore ), &RecordAssertion );
    EXPECT_EQ( g_Handled, std::vector<std::string>{ "1 + 1 == 3@1" } );
    {
        // This collects the assertions raised in its scope, so g_Handled must still hold one entry
        // afterwards.
        CExpectAssertions Provoked;
        MORVANE_ASSERT( false );
        EXPECT_EQ( Provoked.GetExpressions(), std::vector<std::string>{ "false" } );
    }
    EXPECT_EQ( g_Handled.size(), 1u );
}
