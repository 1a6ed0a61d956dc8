// The game calendar.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include "foundation/keywordids.h"
#include "foundation/writer.h"
#include "gamemodel/palandrytime.h"
#include "maptestsupport.h"

// A year holds phases 0 to 9, so stepping past either end must change the year too: 1901/9 goes to
// 1902/0, and 1901/0 goes back to 1900/9.
TEST( PalandryTimeTest, StepsAcrossYears )
{
    EXPECT_EQ( TPalandryTime( 1901, 9 ).GetNext(), TPalandryTime( 1902, 0 ) );
    EXPECT_EQ( TPalandryTime( 1901, 0 ).GetPrevious(), TPalandryTime( 1900, 9 ) );
    EXPECT_EQ( TPalandryTime( 1901, 3 ).GetNext(), TPalandryTime( 1901, 4 ) );

    // The expected phases are all even, so odd ones are skipped on the way back: 4 gives 2 rather
    // than 3, and 0 passes over 9 to reach 8 of the year before.
    struct SCase
    {
        int _nYear, _nPhase, _nExpectedYear, _nExpectedPhase;
    } Cases[] = { { 1901, 3, 1901, 2 }, { 1901, 2, 1901, 0 }, { 1901, 9, 1901, 8 },
                  { 1901, 4, 1901, 2 }, { 1901, 0, 1900, 8 } };
    for ( const SCase& Case : Cases )
        EXPECT_EQ( TPalandryTime( Case._nYear, Case._nPhase ).GetPreviousOrderPhase(),
                   TPalandryTime( Case._nExpectedYear, Case._nExpectedPhase ) )
            << Case._nPhase;
}

TEST( PalandryTimeTest, ComparesAndClassifies )
{
    EXPECT_TRUE( TPalandryTime( 1901, 9 ) < TPalandryTime( 1902, 0 ) );
    EXPECT_TRUE( TPalandryTime( 1902, 0 ) <= TPalandryTime( 1902, 0 ) );
    EXPECT_TRUE( TPalandryTime( 1902, 3 ) > TPalandryTime( 1902, 2 ) );
    EXPECT_FALSE( TPalandryTime( 1902, 2 ) >= TPalandryTime( 1902, 3 ) );
    EXPECT_TRUE( TPalandryTime( 1902, 2 ) != TPalandryTime( 1901, 2 ) );

    // Indexed by phase. The odd phases share kind 1, 0 and 4 share kind 0, 2 and 6 share kind 2,
    // and 8 alone has kind 4.
    const int KINDS[] = { 0, 1, 2, 1, 0, 1, 2, 1, 4, 1 };
    for ( int nPhase = 0; nPhase < 10; ++nPhase )
        EXPECT_EQ( TPalandryTime( 1, nPhase ).GetPhaseKind(), KINDS[ nPhase ] ) << nPhase;
    EXPECT_EQ( TPalandryTime( 1, 10 ).GetPhaseKind(), 5 );
}

TEST( PalandryTimeTest, Texts )
{
    EXPECT_EQ( TPalandryTime( 1, 1 ).GetSeasonName(), TPalandryTime( 1, 0 ).GetSeasonName() );
    EXPECT_EQ( Narrow( TPalandryTime( 1, 6 ).GetSeasonName() ), "Fall Retreat" );
    EXPECT_EQ( Narrow( TPalandryTime( 1, 6 ).GetShortSeasonName() ), "F Retreat" );
    // A phase outside 0 to 9 gives an empty name instead of failing; the debug text below likewise
    // ends after "Season: " for -1.
    EXPECT_TRUE( TPalandryTime( 1, 12 ).GetSeasonName().IsEmpty() );
    EXPECT_EQ( Narrow( TPalandryTime( 1901, 1 ).GetDebugText() ), "Year: 1901 Season: spring resolve" );
    EXPECT_EQ( Narrow( TPalandryTime( 1901, -1 ).GetDebugText() ), "Year: 1901 Season: " );
    EXPECT_EQ( TPalandryTime::PhaseToKeyword( 8 ), KW_build );
    EXPECT_EQ( TPalandryTime::PhaseFromKeyword( KW_fall_retreat ), 6 );
}

TEST( PalandryTimeTest, WritesAndReadsItsKeys )
{
    CScratchFolder Folder;
    {
        // The block ends the writer before the same file is opened for reading.
        CWriter Writer( CString( Folder.File( "time.txt" ).c_str() ), false, false );
        TPalandryTime( 1901, 6 ).Write( Writer );
    }
    TPalandryTime Time;
    {
        CParser Parser( new CTextLexer( CString( Folder.File( "time.txt" ).c_str() ) ), CString( "UNNAMED_SESSION" ) );
        Time.Read( Parser );
        EXPECT_TRUE( Parser.HasNoErrors() );
    }
    EXPECT_EQ( Time, TPalandryTime( 1901, 6 ) );

    // Time is reused on purpose. The malformed year is reported but leaves the 1901 read earlier
    // in place, and reading goes on to the season, where build becomes phase 8.
    Folder.Write( "bad.txt", "year = abc\nseason = build\n" );
    CParser Parser( new CTextLexer( CString( Folder.File( "bad.txt" ).c_str() ) ), CString( "UNNAMED_SESSION" ) );
    Time.Read( Parser );
    EXPECT_FALSE( Parser.HasNoErrors() );
    EXPECT_EQ( Time, TPalandryTime( 1901, 8 ) );
}
