// A finished lobby game counts in the ladder as its players' own machines
// report it, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <mutex>

#include "foundation/log.h"
#include "lobby/gamecommands.h"
#include "lobby/gameresults.h"
#include "lobby/logincommands.h"
#include "lobbyservertestsupport.h"

namespace
{
// One player's ladder row: finished, won, drawn, lost.
struct CRow
{
    int nFinished, nWon, nDrawn, nLost;
    bool operator==( const CRow& Other ) const
    {
        return nFinished == Other.nFinished && nWon == Other.nWon && nDrawn == Other.nDrawn && nLost == Other.nLost;
    }
};

std::ostream& operator<<( std::ostream& Out, const CRow& Row )
{
    return Out << "{finished " << Row.nFinished << ", won " << Row.nWon << ", drawn " << Row.nDrawn << ", lost "
               << Row.nLost << "}";
}

const int START_TURN = 1901 * 10;
const int END_TURN = 1905 * 10 + 3;
const char* const NATIONS[] = { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" };

// A host's record of its game at a turn: each nation with its centres and
// the account that plays it ("" for none known).
struct CRecordRow
{
    const char* pNation;
    int nCentres;
    const char* pAccount;
};

CGameRecordSummary MakeRecord( int nTurn, const std::vector<CRecordRow>& Rows, int nGoal = 18 )
{
    CGameRecordSummary Record;
    Record.nTurn = nTurn;
    Record.nGoal = nGoal;
    for ( const CRecordRow& Row : Rows )
    {
        Record.Nations.emplace_back( Row.pNation );
        Record.Centres.push_back( Row.nCentres );
        Record.Accounts.emplace_back( Row.pAccount );
    }
    return Record;
}

// Every nation with the same centres, no account known.
std::vector<CRecordRow> Everyone( int nCentres )
{
    std::vector<CRecordRow> Rows;
    for ( const char* pNation : NATIONS )
        Rows.push_back( { pNation, nCentres, "" } );
    return Rows;
}

std::vector<CString> Names( std::initializer_list<const char*> Texts )
{
    std::vector<CString> List;
    for ( const char* pText : Texts )
        List.emplace_back( pText );
    return List;
}
}

class GameResults : public LobbyServer
{
public:
    // Anna's ladder game with the others, launched in START_TURN; with
    // bPlayed its host sent it after each year up to END_TURN, where every
    // nation holds the centres that win (unless Rows give the nations).
    int Launched( const std::vector<CTestClient*>& Players, bool bPlayed = true,
                  const std::vector<CRecordRow>& Rows = Everyone( 18 ) )
    {
        CTestClient& Host = *Players.front();
        const std::size_t nBefore = Host.Announced.size();
        Host.Take();
        Host.Post( new CAnnounce( CHostedGameRecord( 1, 0, 1632, CString( "War" ), Host.Name, true, CString(),
                                                     CDateTime() ),
                                  Host.Name, true ) );
        EXPECT_TRUE( Pump( [ & ] { return Host.Announced.size() > nBefore; } ) );
        const int nIdentity = Host.Announced.back()->GetIdentity();
        for ( std::size_t n = 1; n < Players.size(); ++n )
            Players[ n ]->Post( new CJoinGame( Host.Name, Players[ n ]->Name, true, CString() ) );
        EXPECT_TRUE( Pump( [ & ] {
            const CHostedGameRecord* pGame = App().FindGame( Host.Name );
            return pGame && pGame->GetIdentity() == nIdentity && pGame->GetUsers().size() == Players.size();
        } ) );
        Host.Take();
        auto* pLaunch = new CLaunch( nIdentity, new CBlob(), Host.Name );
        pLaunch->SetRecord( MakeRecord( START_TURN, Everyone( 3 ) ) );
        Host.Post( pLaunch );
        EXPECT_TRUE( Pump( [ & ] { return Host.Has( "launched" ); } ) );
        if ( bPlayed )
        {
            for ( int nTurn = START_TURN + 10; nTurn < END_TURN; nTurn += 10 )
                Update( Host, nIdentity, MakeRecord( nTurn, Everyone( 4 ) ) );
            Update( Host, nIdentity, MakeRecord( END_TURN, Rows ) );
        }
        Settle();
        return nIdentity;
    }
    // The host sends the game after a phase, with its record.
    void Update( CTestClient& Host, int nIdentity, const CGameRecordSummary& Record )
    {
        auto* pUpdate = new CUpdateGame( nIdentity, new CBlob(), Host.Name );
        pUpdate->SetRecord( Record );
        Host.Post( pUpdate );
    }
    void Report( CTestClient& Player, int nIdentity, const char* pWinner, std::initializer_list<const char*> Drawers,
                 std::initializer_list<const char*> Nations, int nTurn = END_TURN )
    {
        Player.Post( new CGameResult( nIdentity, nTurn, CString( pWinner ), Names( Drawers ), Names( Nations ),
                                      Player.Name ) );
        Settle( 0.2 );
    }
    CRow Row( const char* pName )
    {
        const CUserRecord User = App().GetStore().FindUser( CString( pName ), true );
        return CRow{ User.GetFinished(), User.GetWin(), User.GetDraw(), User.GetLoss() };
    }
    std::string Status( int nIdentity )
    {
        return Text(
            _pTest->Get().Query( "SELECT status FROM created_palandry_games WHERE id = $1", { nIdentity } ).GetField( 0, 0 ) );
    }
    CLogLines _Log;
};

TEST_P( GameResults, AHostsFalseWinIsNotCountedAgainstTheOthersWhoseOwnReportsCount )
{
    for ( const char* pName : { "anna", "bo", "cy" } )
        Account( pName, "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    CTestClient& Cy = LoggedIn( "cy", "pw" );
    const int nIdentity = Launched( { &Anna, &Bo, &Cy } );

    // After one real phase the host claims a win for everyone, in the old
    // form and in the new: neither counts.
    Anna.Post( new CUpdateGameStatus( nIdentity, GAME_STATUS_FINISHED, Anna.Name, Anna.Name, {} ) );
    Report( Anna, nIdentity, "France", {}, { "France" } );
    EXPECT_TRUE( _Log.Has( "a result counts from each player's own report" ) );
    EXPECT_TRUE( _Log.Has( "waiting for the other players' reports" ) );
    for ( const char* pName : { "anna", "bo", "cy" } )
        EXPECT_EQ( Row( pName ), ( CRow{ 0, 0, 0, 0 } ) ) << pName;
    EXPECT_NE( Status( nIdentity ), "FINNISHED" );

    // The game goes on and ends in a draw of Bo's and Cy's nations, which
    // their machines report: two of three agree, and it counts for them.
    Report( Bo, nIdentity, "", { "Russia", "Turkey" }, { "Russia" } );
    EXPECT_TRUE( _Log.Has( "disagrees with anna's" ) );
    EXPECT_EQ( Row( "bo" ), ( CRow{ 0, 0, 0, 0 } ) ) << "one of three";
    Report( Cy, nIdentity, "", { "Turkey", "Russia" }, { "Turkey" } );
    EXPECT_EQ( Row( "bo" ), ( CRow{ 1, 0, 1, 0 } ) );
    EXPECT_EQ( Row( "cy" ), ( CRow{ 1, 0, 1, 0 } ) );
    // The host's own false report stays uncounted, and so does its account.
    EXPECT_EQ( Row( "anna" ), ( CRow{ 0, 0, 0, 0 } ) );
    EXPECT_EQ( Status( nIdentity ), "FINNISHED" );
    // A report sent again, or another one later, changes nothing.
    Report( Cy, nIdentity, "Turkey", {}, { "Turkey" } );
    Report( Anna, nIdentity, "", { "Russia", "Turkey" }, { "France" } );
    EXPECT_TRUE( _Log.Has( "cy" ) && _Log.Has( "than before: the first stays" ) );
    EXPECT_EQ( Row( "cy" ), ( CRow{ 1, 0, 1, 0 } ) );
    EXPECT_EQ( Row( "anna" ), ( CRow{ 0, 0, 0, 0 } ) );
}

TEST_P( GameResults, ATakenOverGamesResultCountsForEveryPlayerWhoConfirmsIt )
{
    for ( const char* pName : { "anna", "bo", "cy", "dee", "eve" } )
        Account( pName, "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    CTestClient& Cy = LoggedIn( "cy", "pw" );
    const int nThree = Launched( { &Anna, &Bo, &Cy } );
    // Anna's machine dies; Bo's takes the game over and sends it on.
    Anna.Post( new CLogout( Anna.Name ) );
    Settle();
    Bo.Post( new CUpdateGame( nThree, new CBlob(), Bo.Name ) );
    Settle();
    EXPECT_TRUE( _Log.Has( "took game " + std::to_string( nThree ) + " over from anna" ) );
    // Cy wins; Bo's machine (the new host) and Cy's own report it.
    Report( Bo, nThree, "Turkey", {}, { "Russia" } );
    Report( Cy, nThree, "Turkey", {}, { "Turkey" } );
    EXPECT_EQ( Row( "bo" ), ( CRow{ 1, 0, 0, 1 } ) );
    EXPECT_EQ( Row( "cy" ), ( CRow{ 1, 1, 0, 0 } ) );
    EXPECT_EQ( Row( "anna" ), ( CRow{ 0, 0, 0, 0 } ) ) << "nobody else's word counts for Anna";

    // Two players: Dee's machine dies while Eve's goes on and draws with
    // the computer. Eve's report waits while Dee is still logged in, and
    // counts once Dee has left the lobby.
    CTestClient& Dee = LoggedIn( "dee", "pw" );
    CTestClient& Eve = LoggedIn( "eve", "pw" );
    const int nTwo = Launched( { &Dee, &Eve } );
    Report( Eve, nTwo, "", { "England", "Germany" }, { "Germany" } );
    EXPECT_EQ( Row( "eve" ), ( CRow{ 0, 0, 0, 0 } ) ) << "Dee is still in the lobby";
    Dee.Post( new CLogout( Dee.Name ) );
    Settle( 0.3 );
    EXPECT_EQ( Row( "eve" ), ( CRow{ 1, 0, 1, 0 } ) );
    EXPECT_EQ( Row( "dee" ), ( CRow{ 0, 0, 0, 0 } ) );
    EXPECT_EQ( Status( nTwo ), "FINNISHED" );
}

TEST_P( GameResults, DisagreeingReportsCountNothingAndAreLogged )
{
    for ( const char* pName : { "anna", "bo", "cy", "dee" } )
        Account( pName, "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    const int nWon = Launched( { &Anna, &Bo } );
    // Each claims the win.
    Report( Anna, nWon, "France", {}, { "France" } );
    Report( Bo, nWon, "Russia", {}, { "Russia" } );
    EXPECT_TRUE( _Log.Has( "The result of game " + std::to_string( nWon ) + " reported by bo (won by Russia in turn " +
                           std::to_string( END_TURN ) + ") disagrees with anna's (won by France" ) );
    EXPECT_TRUE( _Log.Has( "is not counted: the players' reports disagree" ) );
    // They agree on the winner but not on when the game ended.
    CTestClient& Cy = LoggedIn( "cy", "pw" );
    CTestClient& Dee = LoggedIn( "dee", "pw" );
    const int nWhen = Launched( { &Cy, &Dee } );
    Report( Cy, nWhen, "Italy", {}, { "Italy" } );
    Report( Dee, nWhen, "Italy", {}, { "Austria" }, END_TURN + 1 );
    // Leaving settles nothing that disagrees.
    Anna.Post( new CLogout( Anna.Name ) );
    Cy.Post( new CLogout( Cy.Name ) );
    Settle( 0.3 );
    for ( const char* pName : { "anna", "bo", "cy", "dee" } )
        EXPECT_EQ( Row( pName ), ( CRow{ 0, 0, 0, 0 } ) ) << pName;
    EXPECT_NE( Status( nWon ), "FINNISHED" );
    EXPECT_NE( Status( nWhen ), "FINNISHED" );
}

TEST_P( GameResults, AReportCountsOnlyWhenItMakesSenseForAGameItsSenderPlayed )
{
    for ( const char* pName : { "anna", "bo", "cy", "dee" } )
        Account( pName, "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    CTestClient& Cy = LoggedIn( "cy", "pw" );
    CTestClient& Dee = LoggedIn( "dee", "pw" );
    const int nIdentity = Launched( { &Anna, &Bo, &Cy } );
    const struct
    {
        const char* pWinner;
        std::vector<CString> Drawers;
        std::vector<CString> Nations;
        const char* pWhy;
    } Wrong[] = {
        { "France", Names( { "Russia" } ), Names( { "France" } ), "a winner and a draw" },
        { "", {}, Names( { "France" } ), "neither a winner nor a draw" },
        { "", Names( { "Russia", "Russia" } ), Names( { "Russia" } ), "a nation named twice" },
        { "France", {}, {}, "the player played no nation" },
        { "Fr|ance", {}, Names( { "France" } ), "a nation is named so that no nation is" },
        { "France", {}, Names( { "France,Russia" } ), "a nation is named so that no nation is" },
    };
    for ( const auto& Case : Wrong )
    {
        Anna.Post( new CGameResult( nIdentity, END_TURN, CString( Case.pWinner ), Case.Drawers, Case.Nations, Anna.Name ) );
        Settle( 0.2 );
        EXPECT_TRUE( _Log.Has( std::string( "Refused the result of game " ) + std::to_string( nIdentity ) +
                               " reported by anna" ) &&
                     _Log.Has( Case.pWhy ) )
            << Case.pWhy;
    }
    // Someone who did not play it.
    Report( Dee, nIdentity, "Italy", {}, { "Italy" } );
    EXPECT_TRUE( _Log.Has( "the player did not play it" ) );
    EXPECT_TRUE( _pTest->Get().Query( "SELECT game FROM lobby_game_reports" ).IsEmpty() );

    // Two players claim one nation that the game's record gives nobody
    // known: neither of their reports counts, not even by a majority; the
    // third player's own report counts for that player alone.
    Report( Anna, nIdentity, "Italy", {}, { "Italy" } );
    Report( Bo, nIdentity, "Italy", {}, { "Italy" } );
    EXPECT_TRUE( _Log.Has( "bo and anna both report playing Italy" ) );
    Report( Cy, nIdentity, "Italy", {}, { "Austria" } );
    for ( const char* pName : { "anna", "bo" } )
        EXPECT_EQ( Row( pName ), ( CRow{ 0, 0, 0, 0 } ) ) << pName;
    EXPECT_EQ( Row( "cy" ), ( CRow{ 1, 0, 0, 1 } ) );

    // A game never played counts only a draw that every player reports.
    const int nUnplayed = Launched( { &Bo, &Cy }, false );
    Report( Bo, nUnplayed, "Russia", {}, { "Russia" } );
    Report( Cy, nUnplayed, "Russia", {}, { "Turkey" } );
    EXPECT_TRUE( _Log.Has( "the game was not played" ) );
    EXPECT_EQ( Row( "cy" ), ( CRow{ 1, 0, 0, 1 } ) );
    const int nDrawnAtOnce = Launched( { &Bo, &Dee }, false );
    Report( Bo, nDrawnAtOnce, "", { "Russia", "Turkey" }, { "Russia" }, 19010 );
    Report( Dee, nDrawnAtOnce, "", { "Russia", "Turkey" }, { "Turkey" }, 19010 );
    EXPECT_EQ( Row( "dee" ), ( CRow{ 1, 0, 1, 0 } ) );
}

// A result counts only as far as the game's record, as its host stored it
// with each phase, supports it; the case first: a creator launches
// with a partner, sends one update and reports a win in the first turn,
// and the partner leaves the lobby without a report.
TEST_P( GameResults, OnlyAResultTheGamesRecordSupportsCounts )
{
    for ( const char* pName : { "anna", "bo" } )
        Account( pName, "pw" );
    // Anna announces a game for each case.
    App().GetSettings().fAnnounceBurst = 20.0;
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    const int nOnce = Launched( { &Anna, &Bo }, false );
    Update( Anna, nOnce, MakeRecord( START_TURN + 1, Everyone( 3 ) ) );
    Report( Anna, nOnce, "France", {}, { "France" }, START_TURN + 1 );
    Bo.Post( new CLogout( Bo.Name ) );
    Settle( 0.3 );
    EXPECT_TRUE( _Log.Has( "the winner does not hold the centres that win in the game's record" ) );
    EXPECT_EQ( Row( "anna" ), ( CRow{ 0, 0, 0, 0 } ) );
    EXPECT_NE( Status( nOnce ), "FINNISHED" );

    // Both players report one result, which the record does not support.
    CTestClient& Bo2 = LoggedIn( "bo", "pw" );
    const struct
    {
        std::vector<std::pair<int, std::vector<CRecordRow>>> Updates;
        int nTurn;
        const char* pWinner;
        std::vector<CString> Drawers;
        const char* pWhy;
    } Cases[] = {
        // One update without a record: the record stands at the start.
        { {}, START_TURN + 1, "France", {}, "the host stored the game at another turn than the result's" },
        // A record of the result's turn in which France wins, stored once
        // after the start four years before.
        { { { END_TURN, Everyone( 18 ) } }, END_TURN, "France", {}, "the host did not store the turns up to it" },
        // The record stands at a later turn than the result's.
        { { { END_TURN, Everyone( 18 ) } },
          END_TURN - 1,
          "France",
          {},
          "the host stored the game at another turn than the result's" },
        // A draw of a nation without a centre.
        { { { START_TURN + 10, { { "France", 5, "" }, { "Russia", 0, "" } } } },
          START_TURN + 10,
          "",
          Names( { "France", "Russia" } ),
          "a nation of the draw holds no centre in the game's record" },
    };
    for ( const auto& Case : Cases )
    {
        const int nIdentity = Launched( { &Anna, &Bo2 }, false );
        if ( Case.Updates.empty() )
            Anna.Post( new CUpdateGame( nIdentity, new CBlob(), Anna.Name ) );
        for ( const auto& [ nTurn, Rows ] : Case.Updates )
            Update( Anna, nIdentity, MakeRecord( nTurn, Rows ) );
        Settle();
        for ( CTestClient* pPlayer : { &Anna, &Bo2 } )
        {
            pPlayer->Post( new CGameResult( nIdentity, Case.nTurn, CString( Case.pWinner ), Case.Drawers,
                                            Names( { pPlayer == &Anna ? "France" : "Russia" } ), pPlayer->Name ) );
            Settle( 0.2 );
        }
        EXPECT_TRUE( _Log.Has( "The result of game " + std::to_string( nIdentity ) + " reported by bo is not counted: " +
                               Case.pWhy ) )
            << Case.pWhy;
        EXPECT_EQ( Row( "anna" ), ( CRow{ 0, 0, 0, 0 } ) ) << Case.pWhy;
        EXPECT_EQ( Row( "bo" ), ( CRow{ 0, 0, 0, 0 } ) ) << Case.pWhy;
    }

    // The same game played on: the host stores it up to the end, where
    // France holds the centres that win, and the waiting reports count.
    const int nPlayed = Launched( { &Anna, &Bo2 }, false );
    Report( Anna, nPlayed, "France", {}, { "France" } );
    Report( Bo2, nPlayed, "France", {}, { "Russia" } );
    EXPECT_EQ( Row( "anna" ), ( CRow{ 0, 0, 0, 0 } ) ) << "nothing stored yet";
    for ( int nTurn = START_TURN + 10; nTurn < END_TURN; nTurn += 10 )
        Update( Anna, nPlayed, MakeRecord( nTurn, Everyone( 4 ) ) );
    Update( Anna, nPlayed, MakeRecord( END_TURN, { { "France", 18, "anna" }, { "Russia", 2, "bo" } } ) );
    Settle( 0.3 );
    EXPECT_EQ( Row( "anna" ), ( CRow{ 1, 1, 0, 0 } ) );
    EXPECT_EQ( Row( "bo" ), ( CRow{ 1, 0, 0, 1 } ) );
}

// A player who claims another's nation voids only the claimant's report:
// the game's record says who plays which nation, and the true player's
// result stands.
TEST_P( GameResults, AFalseClaimOfANationCostsOnlyTheClaimant )
{
    for ( const char* pName : { "anna", "bo", "cy" } )
        Account( pName, "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    CTestClient& Cy = LoggedIn( "cy", "pw" );
    const int nIdentity = Launched( { &Anna, &Bo, &Cy }, true,
                                    { { "France", 5, "anna" }, { "Russia", 4, "bo" }, { "Turkey", 18, "cy" } } );
    // Bo claims Cy's Turkey, and its win, first.
    Report( Bo, nIdentity, "Turkey", {}, { "Turkey" } );
    EXPECT_TRUE( _Log.Has( "bo reports playing Turkey in game " + std::to_string( nIdentity ) +
                           ", which the game's record gives to another player: the report does not count" ) );
    Report( Cy, nIdentity, "Turkey", {}, { "Turkey" } );
    Report( Anna, nIdentity, "Turkey", {}, { "France" } );
    EXPECT_EQ( Row( "cy" ), ( CRow{ 1, 1, 0, 0 } ) );
    EXPECT_EQ( Row( "anna" ), ( CRow{ 1, 0, 0, 1 } ) );
    EXPECT_EQ( Row( "bo" ), ( CRow{ 0, 0, 0, 0 } ) );
    EXPECT_EQ( Status( nIdentity ), "FINNISHED" );
}

// A host that quits a game nobody won ends it undecided: the game's row
// leaves RUNNING for good, and the log says who ended it.
TEST_P( GameResults, AGameItsHostEndedUndecidedRunsNoMoreAndIsLogged )
{
    for ( const char* pName : { "anna", "bo" } )
        Account( pName, "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    const int nIdentity = Launched( { &Anna, &Bo } );
    const std::string Ended = "ended game " + std::to_string( nIdentity ) + " \"War\" undecided";
    // Only its host ends it.
    Bo.Post( new CUpdateGameStatus( nIdentity, GAME_STATUS_ENDED, Bo.Name, CString(), {} ) );
    Settle();
    EXPECT_TRUE( _Log.Has( "bo does not host game " + std::to_string( nIdentity ) ) );
    EXPECT_EQ( Status( nIdentity ), "RUNNING_LOBBY" );
    Anna.Post( new CUpdateGameStatus( nIdentity, GAME_STATUS_ENDED, Anna.Name, CString(), {} ) );
    Settle();
    EXPECT_TRUE( _Log.Has( "anna from 127.0.0.1:" ) && _Log.Has( Ended ) );
    EXPECT_EQ( Status( nIdentity ), "ENDED" );
    // Neither a status sent later nor the host's leaving makes it run again.
    Anna.Post( new CUpdateGameStatus( nIdentity, 1, Anna.Name, CString(), {} ) );
    Anna.Post( new CLogout( Anna.Name ) );
    Settle( 0.3 );
    EXPECT_EQ( Status( nIdentity ), "ENDED" );
}

INSTANTIATE_TEST_SUITE_P( Engines, GameResults, ::testing::ValuesIn( ENGINES ),
                          []( const auto& Info ) { return Info.param.pName; } );
