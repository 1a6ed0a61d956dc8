/*
 * Runs the lobby's store against a fresh, empty database on SQLite and on PostgreSQL, and checks
 * both what its calls return and which rows they leave behind. The fixture makes the database,
 * then its schema, then the store on top, and the tests act through the store while using direct
 * SQL to plant or read rows. User and game ids returned by the helpers feed the later calls, which
 * take games from created through launched and running to saved or finished. A last test checks
 * the ladder's expectation formula and needs no database.
 */
#include <gtest/gtest.h>

#include "foundation/blob.h"
#include "lobby/laddercalculator.h"
#include "lobby/lobbystore.h"
#include "lobbytestsupport.h"
#include "testdatabases.h"

namespace
{
// The parameter holds a factory, not a database. GoogleTest builds a new fixture object per test,
// so the rows of one test are not there in the next.
class LobbyStore : public ::testing::TestWithParam<CEngine>
{
protected:
    void SetUp() override
    {
        _pTest = GetParam().Make();
        // The tables have to exist before a helper inserts into them, as the factory hands over a
        // connected but empty database.
        _pTest->Get().CreateSchema();
        _pStore = std::make_unique<CLobbyStore>( _pTest->Get() );
    }
    CLobbyStore& Store() { return *_pStore; }
    CDatabase& Database() { return _pTest->Get(); }

    int Add( const char* pName, const char* pType = USER_TYPE_NORMAL )
    {
        return Store().AddAccount( CString( pName ), "hash", CString( pType ) );
    }
    // The creator is given by name, not by id, so a game can be made for someone without an
    // account. The fixed date is read back when the saved games are listed.
    int Game( const char* pCreator, bool bLadder = true, const char* pName = "game" )
    {
        CHostedGameRecord Record( 1, 0, 0, CString( pName ), CString( pCreator ), bLadder, CString(),
                                  CDateTime{ 2026, 12, 13, 9, 5 } );
        return Store().CreateGame( Record );
    }
    // Reads the column itself, so the tests see the stored word. The game must still have a row,
    // as the first one is read without a check.
    std::string Status( int nGame )
    {
        return Narrow(
            Database().Query( "SELECT status FROM created_palandry_games WHERE id = $1", { nGame } ).GetField( 0, 0 ) );
    }
    // started finnished won lost draw score
    std::string Ladder( int nUser )
    {
        // The column name stays in quotes because user is a reserved word in PostgreSQL, where it
        // would otherwise mean the connected role.
        CQueryResult Row = Database().Query(
            "SELECT started, finnished, won, lost, draw, score FROM palandry_ladder WHERE \"user\" = $1", { nUser } );
        std::string Text;
        // Joins the fields with single spaces: "5 4 2 2 0 1300" is five started, four finished,
        // two won, two lost, no draw and a score of 1300. A user without a ladder row is expected
        // to give an empty text.
        for ( const CString& Field : Row.GetRow( 0 ) )
            Text += ( Text.empty() ? "" : " " ) + Narrow( Field );
        return Text;
    }
    // The length comes from the text up to its terminating zero, which is not stored itself:
    // "running" becomes 7 bytes.
    CBlob Data( const char* pText )
    {
        CBlob Blob;
        Blob.Append( pText, static_cast<int>( std::string( pText ).size() ) );
        return Blob;
    }

    // Declared before the store because members are destroyed in reverse order: the store goes
    // first, then the database it was built on.
    std::unique_ptr<CTestDatabase> _pTest;
    std::unique_ptr<CLobbyStore> _pStore;
};
}

TEST_P( LobbyStore, LoginRowsTypesAndPresence )
{
    const int nAnna = Add( "anna", USER_TYPE_ADMIN );
    const int nBo = Add( "bo", USER_TYPE_ADMINISTRATOR );
    const int nCy = Add( "cy", USER_TYPE_STAFF );
    auto Row = Store().FindLogin( CString( "anna" ) );
    ASSERT_TRUE( Row );
    EXPECT_EQ( Row->nId, nAnna );
    EXPECT_EQ( Row->PasswordHash, "hash" );
    EXPECT_FALSE( Row->bBanned );
    // One account whatever the case of its letters, named as it was made;
    // an older table that has both spellings finds the exact one.
    for ( const char* pGiven : { "Anna", "ANNA" } )
    {
        const auto Other = Store().FindLogin( CString( pGiven ) );
        ASSERT_TRUE( Other ) << pGiven;
        EXPECT_EQ( Other->nId, nAnna );
        EXPECT_EQ( std::string( Other->Name.GetCharPtr() ), "anna" );
    }
    const int nUpper = Add( "ANNA" );
    // With two spellings stored, "ANNA" finds its exact match, while "Anna" equals neither and is
    // expected to find the account made first.
    EXPECT_EQ( Store().FindLogin( CString( "ANNA" ) )->nId, nUpper );
    EXPECT_EQ( Store().FindLogin( CString( "Anna" ) )->nId, nAnna );
    EXPECT_EQ( Store().GetUserId( CString( "bo" ) ), nBo );
    EXPECT_EQ( Store().GetUserId( CString( "nobody" ) ), 0 );

    // At login only "admin" is an administrator.
    EXPECT_EQ( Store().GetLoginType( nAnna ), 2 );
    EXPECT_EQ( Store().GetLoginType( nBo ), 0 );
    EXPECT_EQ( Store().GetLoginType( nCy ), 1 );
    // 0 is what an unknown name gives as its id; asking for its type gives the same 0 as an
    // account without login rights above a normal user's.
    EXPECT_EQ( Store().GetLoginType( 0 ), 0 );

    Store().SetPresent( CString( "anna" ), true );
    Store().SetPresent( CString( "bo" ), true );
    // With false the lookup works without a ladder row, which Anna does not have. With true, such
    // a user comes back as an empty record.
    EXPECT_TRUE( Store().FindUser( CString( "anna" ), false ).IsLoggedIn() );
    Store().SetPresent( CString( "anna" ), false );
    EXPECT_FALSE( Store().FindUser( CString( "anna" ), false ).IsLoggedIn() );
    // Bo is still marked present here, so this shows that clearing also covers users who never
    // logged out.
    Store().ClearPresence();
    EXPECT_FALSE( Store().FindUser( CString( "bo" ), false ).IsLoggedIn() );
}

TEST_P( LobbyStore, UserListsAndBans )
{
    Add( "anna", USER_TYPE_ADMIN );
    Add( "bo", USER_TYPE_ADMINISTRATOR );
    Add( "cy", USER_TYPE_STAFF );
    // Written straight into the column because the store's own call takes only true or false, and
    // the list must be tested with a value that is neither 0 nor 1.
    Database().Query( "UPDATE users SET idletime = 2 WHERE username = 'cy'" );
    EXPECT_TRUE( Store().SetBanned( CString( "cy" ), true ) );
    EXPECT_FALSE( Store().SetBanned( CString( "nobody" ), true ) );

    const std::vector<CUserRecord> Users = Store().GetAllUsers();
    ASSERT_EQ( Users.size(), 3u );
    // In lists only "administrator" is an administrator.
    EXPECT_EQ( Users[ 0 ].GetType(), 0 );
    EXPECT_EQ( Users[ 1 ].GetType(), 2 );
    EXPECT_EQ( Users[ 2 ].GetType(), 1 );
    EXPECT_FALSE( Users[ 2 ].IsLoggedIn() ) << "only 1 counts as logged in";
    EXPECT_EQ( Users[ 2 ].GetStatus(), 1 );
    // -1 stands for having no score, which keeps it apart from a real score of 0.
    EXPECT_EQ( Users[ 2 ].GetScore(), -1 );
    EXPECT_TRUE( Store().FindLogin( CString( "cy" ) )->bBanned );

    EXPECT_TRUE( Store().SetBanned( CString( "cy" ), false ) );
    EXPECT_EQ( Store().FindUser( CString( "cy" ), false ).GetStatus(), 0 );
    // An unknown name gives an empty record, not an error, so a caller has to look at the name
    // before using the rest.
    const CUserRecord Nobody = Store().FindUser( CString( "nobody" ), false );
    EXPECT_TRUE( Nobody.GetName().IsEmpty() );
    EXPECT_EQ( Nobody.GetScore(), -1 );
}

TEST_P( LobbyStore, LadderOrderAndRanks )
{
    const int nAnna = Add( "anna" );
    const int nBo = Add( "bo" );
    const int nCy = Add( "cy" );
    Add( "dee" );
    const struct
    {
        int nUser;
        int nScore;
    } Rows[] = { { nAnna, 1200 }, { nBo, 1500 }, { nCy, 1200 } };
    // The insert names no columns and so depends on their order in the table: user, started,
    // finished, won, lost, draw, score. The getters below check the same numbers.
    for ( const auto& Row : Rows )
        Database().Query( "INSERT INTO palandry_ladder VALUES ($1, 3, 2, 1, 1, 0, $2)", { Row.nUser, Row.nScore } );

    const std::vector<CUserRecord> Ladder = Store().GetLadder();
    ASSERT_EQ( Ladder.size(), 3u ) << "users without a ladder row are not listed";
    EXPECT_EQ( Narrow( Ladder[ 0 ].GetName() ), "bo" );
    EXPECT_EQ( Ladder[ 0 ].GetRank(), 1 );
    EXPECT_EQ( Ladder[ 1 ].GetRank(), 2 );
    EXPECT_EQ( Ladder[ 2 ].GetRank(), 2 ) << "ties share a rank in the list as in a lookup";
    EXPECT_EQ( Narrow( Ladder[ 1 ].GetName() ), "anna" ) << "ties in the order of the users' ids";
    EXPECT_EQ( Narrow( Ladder[ 2 ].GetName() ), "cy" );
    EXPECT_EQ( Ladder[ 1 ].GetStarted(), 3 );
    EXPECT_EQ( Ladder[ 1 ].GetFinished(), 2 );
    EXPECT_EQ( Ladder[ 1 ].GetWin(), 1 );
    EXPECT_EQ( Ladder[ 1 ].GetLoss(), 1 );
    EXPECT_EQ( Ladder[ 1 ].GetScore(), 1200 );

    // A lookup ranks by the number of better scores.
    EXPECT_EQ( Store().FindUser( CString( "bo" ), true ).GetRank(), 1 );
    // One score, Bo's 1500, is better than 1200, so Anna and Cy both get 1 + 1 = 2. Equal scores
    // do not count against each other.
    EXPECT_EQ( Store().FindUser( CString( "anna" ), true ).GetRank(), 2 );
    EXPECT_EQ( Store().FindUser( CString( "cy" ), true ).GetRank(), 2 );
    EXPECT_TRUE( Store().FindUser( CString( "dee" ), true ).GetName().IsEmpty() );
}

// What one creator stores in all is bounded: a launch or an update that
// would take its games past the bound is refused, its game's own earlier
// data does not count against it, and another creator is not held back.
TEST_P( LobbyStore, OneCreatorsStoredGamesStayWithinTheirBound )
{
    // 3 MiB is 4 MiB of stored text: four fill the bound exactly.
    CBlob Large, Larger;
    const std::string Bytes( 3 * 1024 * 1024, 'x' );
    Large.Append( Bytes.data(), int( Bytes.size() ) );
    Larger.Append( Bytes.data(), int( Bytes.size() ) );
    Larger.Append( "more", 4 );
    std::vector<int> Games;
    for ( int i = 0; i < 5; ++i )
        Games.push_back( Game( "anna" ) );
    for ( int i = 0; i < 4; ++i )
        EXPECT_TRUE( Store().LaunchGame( Games[ i ], Large, {}, false ) ) << i;
    // Four games already hold 4 x 4 = 16 MiB of text; a fifth would make it 20.
    EXPECT_FALSE( Store().LaunchGame( Games[ 4 ], Large, {}, false ) );
    // The game's own 4 MiB are left out of the sum: 12 + 4 = 16 still fits. The four extra bytes
    // of the larger blob in the next call do not.
    EXPECT_TRUE( Store().StoreGameData( Games[ 0 ], Large ) );
    EXPECT_FALSE( Store().StoreGameData( Games[ 0 ], Larger ) );
    EXPECT_TRUE( Store().LaunchGame( Game( "bo" ), Large, {}, false ) );
}

TEST_P( LobbyStore, GamesOfACreatorThroughTheirLife )
{
    const int nCreated = Game( "anna" );
    const int nLaunched = Game( "anna" );
    const int nRunning = Game( "anna" );
    const int nOther = Game( "bo" );
    EXPECT_NE( nCreated, nLaunched );
    EXPECT_EQ( *Store().GetGameCreator( nOther ), CString( "bo" ) );
    EXPECT_FALSE( Store().GetGameCreator( 9999 ) );
    Store().LaunchGame( nLaunched, Data( "launched" ), {}, false );
    Store().LaunchGame( nRunning, Data( "running" ), {}, false );
    // The status is given as a number and stored as a word. An unknown number such as 7 is refused
    // and leaves the earlier status in place, as the check for "RUNNING" below shows.
    EXPECT_TRUE( Store().SetGameStatus( nRunning, 1 ) );
    EXPECT_FALSE( Store().SetGameStatus( nRunning, 7 ) );
    EXPECT_FALSE( Store().SetGameStatus( 9999, 1 ) );
    EXPECT_EQ( Status( nLaunched ), "RUNNING_LOBBY" );
    EXPECT_EQ( Status( nRunning ), "RUNNING" );

    // Each game moves one step at most: the launched one becomes running and the running one
    // saved. Were the first change made before the second in the same pass, the launched game
    // would end up saved too.
    Store().CleanupGames( CString( "anna" ) );
    EXPECT_FALSE( Store().GetGameCreator( nCreated ) ) << "never launched: gone";
    EXPECT_EQ( Status( nLaunched ), "RUNNING" );
    EXPECT_EQ( Status( nRunning ), "SAVED" );
    EXPECT_EQ( Status( nOther ), "created" ) << "other creators keep theirs";

    const auto Saved = Store().GetSavedGames( CString( "anna" ) );
    ASSERT_EQ( Saved.size(), 1u );
    EXPECT_EQ( Saved[ 0 ]->GetIdentity(), nRunning );
    EXPECT_EQ( Saved[ 0 ]->GetDateTime(), ( CDateTime{ 2026, 12, 13, 9, 5 } ) );
    EXPECT_TRUE( Saved[ 0 ]->IsLadder() );
    // The list carries no game's data; one game asked for by its creator
    // does.
    EXPECT_FALSE( Saved[ 0 ]->GetGame() );
    const auto pSaved = Store().GetSavedGame( CString( "anna" ), nRunning );
    ASSERT_TRUE( pSaved && pSaved->GetGame() );
    EXPECT_EQ( *pSaved->GetGame(), Data( "running" ) );
    EXPECT_FALSE( Store().GetSavedGame( CString( "bo" ), nRunning ) );
    EXPECT_FALSE( Store().GetSavedGame( CString( "anna" ), nLaunched ) ) << "not saved";

    // Replaces data that a launch has stored before. A game that was only created has none, so the
    // next call is refused.
    EXPECT_TRUE( Store().StoreGameData( nRunning, Data( "later" ) ) );
    EXPECT_FALSE( Store().StoreGameData( nOther, Data( "x" ) ) ) << "nothing stored yet";
    EXPECT_EQ( *Store().GetSavedGame( CString( "anna" ), nRunning )->GetGame(), Data( "later" ) );

    Store().DeleteCreatedGames( CString( "bo" ) );
    EXPECT_FALSE( Store().GetGameCreator( nOther ) );
    // The number of a game that is gone is never given to a later one: a
    // list still showing the old game would take the new one for it.
    EXPECT_NE( Game( "bo" ), nOther );
}

TEST_P( LobbyStore, LaunchCountsEachPlayerOnce )
{
    const int nAnna = Add( "anna" );
    const int nBo = Add( "bo" );
    const int nCy = Add( "cy" );
    // Bo starts with a ladder row and Anna without one, so a single launch has to raise one row
    // and create the other.
    Database().Query( "INSERT INTO palandry_ladder VALUES ($1, 4, 4, 2, 2, 0, 1300)", { nBo } );
    const int nLadder = Game( "anna" );
    Store().LaunchGame( nLadder, Data( "one" ), { nAnna, nBo, nAnna }, true );
    // Anna is in the list twice but counts as one start. Her new row begins with a score of 1000.
    EXPECT_EQ( Ladder( nAnna ), "1 0 0 0 0 1000" );
    EXPECT_EQ( Ladder( nBo ), "5 4 2 2 0 1300" );
    // Launching again replaces the data and counts nothing.
    Store().LaunchGame( nLadder, Data( "two" ), { nAnna, nBo }, true );
    EXPECT_EQ( Ladder( nAnna ), "1 0 0 0 0 1000" );
    EXPECT_EQ( Database().Query( "SELECT count(*) FROM palandry_stored_games" ).GetField( 0, 0 ).ToInt(), 1 );
    EXPECT_EQ( Database().Query( "SELECT count(*) FROM users_in_palandrygames" ).GetField( 0, 0 ).ToInt(), 2 );

    const int nFriendly = Game( "cy", false );
    Store().LaunchGame( nFriendly, Data( "f" ), { nCy, nBo }, false );
    EXPECT_EQ( Ladder( nCy ), "" ) << "a game off the ladder writes no ladder row";

    // Each game once per player, not every game per player.
    const std::vector<CString> Creators = Store().GetCreatorsOfGamesOf( nBo );
    // Four player rows exist by now, two for each game. Bo's own two lead to one creator each;
    // without tying them to the player, names would repeat.
    ASSERT_EQ( Creators.size(), 2u );
    EXPECT_EQ( Creators[ 0 ], CString( "anna" ) );
    EXPECT_EQ( Creators[ 1 ], CString( "cy" ) );
    EXPECT_TRUE( Store().GetCreatorsOfGamesOf( 9999 ).empty() );
}

TEST_P( LobbyStore, EachPlayersReportIsCountedOnce )
{
    const int nAnna = Add( "anna" );
    const int nBo = Add( "bo" );
    const int nCy = Add( "cy" );
    const int nDee = Add( "dee" );
    const int nWon = Game( "anna" );
    Store().LaunchGame( nWon, Data( "g" ), { nAnna, nBo, nCy }, true );
    // Comes after the launch, which gave Bo his ladder row. A score other than the starting 1000
    // shows later whether anything overwrites it.
    Store().SetScore( nBo, 12000 );
    for ( int nUser : { nAnna, nBo, nCy } )
        EXPECT_TRUE( Store().AddResultReport( nWon, nUser, "19053|England|", nUser == nBo ? "England" : "France" ) );
    // A second report of a player keeps the first.
    EXPECT_FALSE( Store().AddResultReport( nWon, nBo, "19053||England,France", "England" ) );
    ASSERT_EQ( Store().GetResultReports( nWon ).size(), 3u );
    EXPECT_EQ( Store().GetResultReports( nWon )[ 1 ].Result, "19053|England|" );
    EXPECT_EQ( Store().GetGamesAwaitingResultsOf( nCy ), std::vector<int>{ nWon } );

    // Bo's and Anna's reports count; Cy's waits.
    CCountedResult Counted = Store().CountReports( nWon, { { nBo, REPORT_WON }, { nAnna, REPORT_LOST } } );
    // The result names only players whose reports this call has counted, so Cy is not in it
    // although his report is stored.
    EXPECT_EQ( Counted.nWinner, nBo );
    EXPECT_EQ( Counted.Eliminated, ( std::vector<int>{ nAnna } ) );
    // The game is finished as soon as reports are counted, even while Cy's still waits.
    EXPECT_EQ( Status( nWon ), "FINNISHED" );
    EXPECT_EQ( Ladder( nBo ), "1 1 1 0 0 12000" );
    EXPECT_EQ( Ladder( nAnna ), "1 1 0 1 0 1000" );
    EXPECT_EQ( Ladder( nCy ), "1 0 0 0 0 1000" );
    // Counted again, nothing changes; Cy's counts later, once.
    Counted = Store().CountReports( nWon, { { nBo, REPORT_WON }, { nAnna, REPORT_LOST }, { nCy, REPORT_LOST } } );
    // Bo's win was counted by the first call, so this one has no winner to name and gives -1. Cy
    // is the only new entry.
    EXPECT_EQ( Counted.nWinner, -1 );
    EXPECT_EQ( Counted.Eliminated, ( std::vector<int>{ nCy } ) );
    EXPECT_EQ( Ladder( nBo ), "1 1 1 0 0 12000" );
    EXPECT_EQ( Ladder( nCy ), "1 1 0 1 0 1000" );
    EXPECT_TRUE( Store().GetGamesAwaitingResultsOf( nCy ).empty() );

    // Ratings stay as stored.
    CLadderCalculator( nBo, { nAnna, nCy }, {} ).ProcessResult( Store() );
    EXPECT_EQ( Store().GetScore( nBo ), 12000 );
    EXPECT_EQ( Store().GetScore( nAnna ), 1000 );

    // A draw in a game off the ladder, and a player who has no ladder row.
    const int nDrawn = Game( "anna", false );
    Store().LaunchGame( nDrawn, Data( "g" ), { nAnna, nBo, nDee }, false );
    for ( int nUser : { nBo, nDee } )
        Store().AddResultReport( nDrawn, nUser, "19060||England,Germany", nUser == nBo ? "England" : "Germany" );
    Counted = Store().CountReports( nDrawn, { { nBo, REPORT_DRAWN }, { nDee, REPORT_DRAWN } } );
    EXPECT_EQ( Counted.Drawers, ( std::vector<int>{ nBo, nDee } ) );
    // The launch off the ladder did not raise the started games, but the counted draw raises the
    // finished ones: one started, two finished. Finished can therefore exceed started.
    EXPECT_EQ( Ladder( nBo ), "1 2 1 0 1 12000" ) << "counted in the ladder though created off it";
    EXPECT_EQ( Ladder( nDee ), "" );
    // A report that does not exist counts nothing.
    EXPECT_TRUE( Store().CountReports( nDrawn, { { nAnna, REPORT_WON } } ).nWinner == -1 );
    // Anna played in the drawn game but sent no report for it, so the win claimed for her leaves
    // her row as it was.
    EXPECT_EQ( Ladder( nAnna ), "1 1 0 1 0 1000" );
}

// The engine's name becomes part of each test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P( Engines, LobbyStore, ::testing::ValuesIn( ENGINES ),
                          []( const ::testing::TestParamInfo<CEngine>& Info ) { return Info.param.pName; } );

TEST( LadderCalculator, ExpectationIsLogistic )
{
    EXPECT_DOUBLE_EQ( CLadderCalculator::Expectation( 0.0, 1.0 ), 0.5 );
    // 1 / (1 + e^-1) is about 0.7311. The opposite difference gives about 0.2689, so the
    // expectations of both sides add up to 1.
    EXPECT_NEAR( CLadderCalculator::Expectation( 1.0, 1.0 ), 0.7310585786, 1e-9 );
    EXPECT_NEAR( CLadderCalculator::Expectation( -1.0, 1.0 ) + CLadderCalculator::Expectation( 1.0, 1.0 ), 1.0, 1e-12 );
}
