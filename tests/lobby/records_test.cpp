/*
 * Checks the lobby's records by writing them as text, reading the text back and comparing the two
 * sides, and checks the table that holds a database query's answer. WriteEntries gives a record's
 * text, and ReadObject fills a record from text and returns the number of errors. Keys reduces a
 * text to its top-level keys, so a test can pin which entries are written and in which order
 * without fixing their values. Further tests cover who owns a game's data, how players leave a
 * game, and what reads outside a table give.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/keywordids.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/queryresult.h"
#include "lobby/userrecord.h"
#include "lobbytestsupport.h"

namespace
{
// Expects one entry on a line and tells the levels apart by counting braces. Quoted braces count
// too, so a value with an unpaired one would upset the depth of the lines after it.
std::string Keys( const std::string& Text )
{
    // The keys of the top-level entries, in order, separated by blanks.
    std::string Result;
    std::istringstream Lines( Text );
    std::string Line;
    int nDepth = 0;
    while ( std::getline( Lines, Line ) )
    {
        const size_t nStart = Line.find_first_not_of( " \t" );
        if ( nStart == std::string::npos )
            continue;
        const size_t nEquals = Line.find( '=', nStart );
        // The depth is looked at before this line's own braces are counted. The key that opens a
        // block, such as userslist, is therefore listed, while the entries inside its braces are
        // not.
        if ( nDepth == 0 && nEquals != std::string::npos )
            Result += ( Result.empty() ? "" : " " ) + Line.substr( nStart, nEquals - nStart );
        for ( char Character : Line )
            nDepth += Character == '{' ? 1 : Character == '}' ? -1 : 0;
    }
    return Result;
}
}

TEST( UserRecord, StatisticsAreWrittenOnlyWithAScore )
{
    CUserRecord Plain( 7, CString( "anna" ), 2, true, 1 );
    EXPECT_EQ( Keys( WriteEntries( Plain ) ), "name type loggedin status" );
    CUserRecord PlainCopy;
    // The text carries no statistics and no id, so the copy keeps the defaults of a new record for
    // them: -1 and 0.
    EXPECT_EQ( ReadObject( WriteEntries( Plain ), PlainCopy ), 0 );
    EXPECT_EQ( Narrow( PlainCopy.GetName() ), "anna" );
    EXPECT_EQ( PlainCopy.GetType(), 2 );
    EXPECT_TRUE( PlainCopy.IsLoggedIn() );
    EXPECT_EQ( PlainCopy.GetStatus(), 1 );
    EXPECT_EQ( PlainCopy.GetStarted(), -1 );
    EXPECT_EQ( PlainCopy.GetRank(), -1 );
    EXPECT_EQ( PlainCopy.GetId(), 0 ) << "the id never leaves the server";

    CUserRecord Scored( 7, CString( "anna" ), 0, false, 0 );
    // The sixth value is the score. A score of 0 counts as one, and it brings all seven statistics
    // into the text, though the other six are still -1.
    Scored.SetStatistics( -1, -1, -1, -1, -1, 0, -1 );
    EXPECT_EQ( Keys( WriteEntries( Scored ) ), "name type loggedin status started finnish win loss draw score rank" );

    // Losses come before wins in this call, while the text has win before loss. The values differ
    // from each other, so a mix-up of two fields would show.
    Scored.SetStatistics( 10, 9, 2, 5, 1, 1234, 3 );
    CUserRecord ScoredCopy;
    EXPECT_EQ( ReadObject( WriteEntries( Scored ), ScoredCopy ), 0 );
    EXPECT_EQ( ScoredCopy.GetStarted(), 10 );
    EXPECT_EQ( ScoredCopy.GetFinished(), 9 );
    EXPECT_EQ( ScoredCopy.GetLoss(), 2 );
    EXPECT_EQ( ScoredCopy.GetWin(), 5 );
    EXPECT_EQ( ScoredCopy.GetDraw(), 1 );
    EXPECT_EQ( ScoredCopy.GetScore(), 1234 );
    EXPECT_EQ( ScoredCopy.GetRank(), 3 );
}

TEST( UserRecord, ReadingKeepsLowBitsAndIgnoresUnknownKeys )
{
    CUserRecord Record;
    // 258 is 256 + 2 and 257 is 256 + 1, so what remains after the low bits are kept is 2 and 1.
    // The unknown colour is skipped without counting as an error, unlike in a hosted game's
    // record, where it counts as one.
    EXPECT_EQ( ReadObject( "type = 258 status = 257 colour = \"red\" name = \"bo\"", Record ), 0 );
    EXPECT_EQ( Record.GetType(), 2 );
    EXPECT_EQ( Record.GetStatus(), 1 );
    EXPECT_EQ( Narrow( Record.GetName() ), "bo" );
}

TEST( UserRecord, ListsReadElementsUnderAnyKey )
{
    std::vector<CUserRecord> Users;
    // The elements carry different keys, user and game, yet both are read as users: the list goes
    // by position and not by key.
    const int nErrors = ReadEntries( "userslist = { user = { name = \"a\" } game = { name = \"b\" type = 1 } }",
                                     [ & ]( CParser& Parser ) {
                                         Parser.Advance();
                                         ReadUserRecordList( Parser, Users );
                                     } );
    EXPECT_EQ( nErrors, 0 );
    ASSERT_EQ( Users.size(), 2u );
    EXPECT_EQ( Narrow( Users[ 1 ].GetName() ), "b" );
    EXPECT_EQ( Users[ 1 ].GetType(), 1 );
}

TEST( HostedGameRecord, WritesItsKeysInOrderAndReadsThemBack )
{
    CHostedGameRecord Empty;
    // With no players and no saved game, userslist and game are left out, while the other keys are
    // written even without a value.
    EXPECT_EQ( Keys( WriteEntries( Empty ) ),
               "status type address port name creator identity ladder password datetime" );

    // The quotes inside the name are there on purpose: they must be escaped in the text for the
    // copy below to come out the same.
    CHostedGameRecord Game( 1, 0x7F000001u, 1632, CString( "Spring \"war\"" ), CString( "anna" ), false,
                            CString( "secret" ), CDateTime{ 2004, 12, 31, 23, 59 } );
    Game.AddUser( CString( "anna" ) );
    Game.AddUser( CString( "bo" ) );
    Game.SetIdentity( 42 );
    Game.SetStatus( 3 );
    auto* pData = new CBlob();
    // The length is given because the data starts with a zero byte, where a C string would end.
    // The 8 bytes are the zero, the 1, the five letters and 0xFF.
    pData->Append( "\x00\x01saved\xff", 8 );
    Game.SetGame( pData );
    const std::string Text = WriteEntries( Game );
    EXPECT_EQ( Keys( Text ),
               "userslist game status type address port name creator identity ladder password datetime" );
    EXPECT_NE( Text.find( "\"2004-12-31 23:59\"" ), std::string::npos ) << Text;

    CHostedGameRecord Copy;
    EXPECT_EQ( ReadObject( Text, Copy ), 0 );
    // Writing the copy again and comparing the whole text covers each written field at once,
    // including those not checked one by one below.
    EXPECT_EQ( WriteEntries( Copy ), Text );
    EXPECT_EQ( Copy.GetAddress(), 0x7F000001u );
    EXPECT_EQ( Copy.GetPort(), 1632 );
    ASSERT_TRUE( Copy.GetGame() );
    EXPECT_EQ( *Copy.GetGame(), *pData );
    EXPECT_EQ( Copy.GetUsers().size(), 2u );
    EXPECT_FALSE( Copy.IsLadder() );
}

TEST( HostedGameRecord, UnknownKeysAreReported )
{
    CHostedGameRecord Record;
    // The error for colour does not undo or stop the reading: the name is still taken over.
    EXPECT_EQ( ReadObject( "name = \"x\" colour = 3", Record ), 1 );
    EXPECT_EQ( Narrow( Record.GetName() ), "x" );
}

TEST( HostedGameRecord, CopiesOwnTheirGameData )
{
    // Held by pointer so that the original can be destroyed in mid-test, while the copy lives on.
    auto pOriginal = std::make_unique<CHostedGameRecord>();
    auto* pData = new CBlob();
    pData->Append( "abc", 3 );
    pOriginal->SetGame( pData );
    pOriginal->SetIdentity( 5 );
    pOriginal->MarkForRemoval();
    CHostedGameRecord Copy( *pOriginal );
    ASSERT_TRUE( Copy.GetGame() );
    // Different addresses show that the data itself was copied. After the reset below, a shared
    // pointer would lead to freed memory when the copy is read.
    EXPECT_NE( Copy.GetGame(), pOriginal->GetGame() );
    pOriginal.reset();
    EXPECT_EQ( Copy.GetGame()->GetSize(), 3 );
    EXPECT_EQ( Copy.GetIdentity(), 5 );
    EXPECT_TRUE( Copy.IsMarkedForRemoval() );
}

TEST( HostedGameRecord, RemovingTheCreatorMarksTheGame )
{
    CHostedGameRecord Game( 1, 0, 0, CString( "g" ), CString( "anna" ), true, CString(), CDateTime() );
    Game.AddUser( CString( "bo" ) );
    Game.AddUser( CString( "cy" ) );
    Game.AddUser( CString( "bo" ) );
    // Only the first entry of that name goes: bo, cy, bo becomes cy, bo. That is why two users
    // remain and cy comes first.
    Game.RemoveUser( CString( "bo" ) );
    EXPECT_FALSE( Game.IsMarkedForRemoval() );
    ASSERT_EQ( Game.GetUsers().size(), 2u );
    EXPECT_EQ( Narrow( Game.GetUsers()[ 0 ] ), "cy" );
    // A name that is not in the list changes nothing.
    Game.RemoveUser( CString( "nobody" ) );
    EXPECT_EQ( Game.GetUsers().size(), 2u );
    // The creator never joined the list, and still marks the game.
    Game.RemoveUser( CString( "anna" ) );
    EXPECT_TRUE( Game.IsMarkedForRemoval() );
}

TEST( HostedGameRecord, DateTimeText )
{
    struct
    {
        const char* pText;
        CDateTime Expected;
    } const Cases[] = {
        { "2004-05-07 09:03", { 2004, 5, 7, 9, 3 } },
        { "2004-05-07 09:03:12", { 2004, 5, 7, 9, 3 } },
        { "2026-12-13 00:00:00", { 2026, 12, 13, 0, 0 } },
        { "", {} },
        { "garbage", {} },
        { "2004-05", { 2004, 0, 0, 0, 0 } },
    };
    // Seconds are dropped. Text without a date gives an empty date, and a date that breaks off
    // after the month keeps only its year.
    for ( const auto& Case : Cases )
        EXPECT_EQ( CHostedGameRecord::ParseDateTime( CString( Case.pText ) ), Case.Expected ) << Case.pText;
    // Single digits are padded with a zero, so the text has the same length for each four-digit
    // year.
    EXPECT_EQ( Narrow( CHostedGameRecord::FormatDateTime( { 2004, 5, 7, 9, 3 } ) ), "2004-05-07 09:03" );
    EXPECT_EQ( Narrow( CHostedGameRecord::FormatDateTime( { 2004, 12, 31, 23, 59 } ) ), "2004-12-31 23:59" );
}

TEST( HostedGameRecord, ListsOfGamesRoundTrip )
{
    // The test owns these records and those read back below, and deletes both sets at the end;
    // writing a list does not take its records over.
    std::vector<CHostedGameRecord*> Games;
    Games.push_back( new CHostedGameRecord( 1, 0, 0, CString( "a" ), CString( "x" ), true, CString(), {} ) );
    Games.push_back( new CHostedGameRecord( 1, 0, 0, CString( "b" ), CString( "y" ), false, CString(), {} ) );
    CBlob Buffer;
    {
        // The scope destroys the writer, and with it ends the writing, before the buffer is turned
        // into text.
        CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_TEXT ) );
        WriteHostedGameList( Writer, KW_gamelist, Games );
        WriteHostedGameList( Writer, KW_gamelist, {} );
    }
    const std::string Text = Buffer.ToText( false ).GetCharPtr();
    // Had the empty list been written, the key would show up twice.
    EXPECT_EQ( Keys( Text ), "gamelist" ) << "an empty list is left out";
    std::vector<CHostedGameRecord*> Read;
    EXPECT_EQ( ReadEntries( Text,
                            [ & ]( CParser& Parser ) {
                                Parser.Advance();
                                ReadHostedGameList( Parser, Read );
                            } ),
               0 );
    ASSERT_EQ( Read.size(), 2u );
    EXPECT_EQ( Narrow( Read[ 1 ]->GetCreator() ), "y" );
    for ( auto* pGame : Games )
        delete pGame;
    for ( auto* pGame : Read )
        delete pGame;
}

TEST( QueryResult, FieldsOutsideTheTableAreEmpty )
{
    CQueryResult Result;
    EXPECT_TRUE( Result.IsEmpty() );
    EXPECT_EQ( Narrow( Result.GetField( 0, 0 ) ), "" );
    // Row 0 has six fields and row 1 none. The reads below step outside on each side: column 9,
    // row 5, row -1, and row 2, just past the end. They give empty values instead of failing.
    Result.AddRow( { CString( "1" ), CString( "anna" ), CString( "h" ), CString( "0" ), CString( "admin" ),
                     CString( "normal" ) } );
    Result.AddRow( {} );
    EXPECT_EQ( Result.GetRowCount(), 2 );
    EXPECT_EQ( Narrow( Result.GetField( 0, 1 ) ), "anna" );
    EXPECT_EQ( Narrow( Result.GetField( 0, 9 ) ), "" );
    EXPECT_EQ( Narrow( Result.GetField( 5, 0 ) ), "" );
    EXPECT_EQ( Narrow( Result.GetField( -1, 0 ) ), "" );
    EXPECT_TRUE( Result.GetRow( 2 ).empty() );

    std::ostringstream Stream;
    Stream << Result;
    // The row without fields still gets its line feed here, hence the second one. The written form
    // read back below drops such a row, so the copy has one row.
    EXPECT_EQ( Stream.str(), "1 anna h 0 admin normal\n\n" );

    // Rows without fields are not written.
    CQueryResult Copy;
    EXPECT_EQ( ReadObject( WriteEntries( Result ), Copy ), 0 );
    EXPECT_EQ( Copy.GetRowCount(), 1 );
    EXPECT_EQ( Narrow( Copy.GetField( 0, 4 ) ), "admin" );
}

TEST( QueryResult, FieldsKeepTextsBeyondAscii )
{
    // "Zoë", a letter outside the basic plane (a surrogate pair), an empty
    // field between others.
    const TCHAR Units[] = { u'Z', u'o', 0x00EB, 0xD83D, 0xDE00, 0 };
    CQueryResult Result;
    Result.AddRow( { CString( Units ), CString(), CString( "-12" ) } );
    // The second argument is the number of bytes: é takes two in UTF-8, so these 5 bytes become
    // the 3 characters checked below. Fields added this way gather until EndRow makes a row of
    // them.
    Result.AddField( "\xC3\xA9t\xC3\xA9", 5 );   // "été" as a database gives it
    Result.AddField( "\xFF", 1 );                 // no UTF-8: one replacement character
    Result.EndRow();
    EXPECT_TRUE( Result.GetField( 0, 0 ) == CString( Units ) );
    // The empty field in the middle keeps its place, so -12 stays in column 2.
    EXPECT_EQ( Result.GetFieldCount( 0 ), 3 );
    EXPECT_TRUE( Result.GetField( 0, 1 ).IsEmpty() );
    EXPECT_EQ( Result.GetInt( 0, 2 ), -12 );
    // A text that is no number reads as 0, so GetInt alone cannot tell it from a real 0.
    EXPECT_EQ( Result.GetInt( 0, 0 ), 0 );
    EXPECT_EQ( Result.GetField( 1, 0 ).GetLength(), 3 );
    EXPECT_EQ( Result.GetField( 1, 0 )[ 1 ], u't' );
    EXPECT_EQ( Result.GetField( 1, 1 )[ 0 ], TCHAR( 0xFFFD ) );
    EXPECT_EQ( Result.GetRow( 1 ).size(), 2u );
}
