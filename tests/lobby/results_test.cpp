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

const int END_TURN = 1905 * 10 + 3;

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
    // Anna's ladder game with the others, launched; with bPlayed its host
    // sent it after a phase.
    int Launched( const std::vector<CTestClient*>& Players, bool bPlayed = true )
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
        Host.Post( new CLaunch( nIdentity, new CBlob(), Host.Name ) );
        EXPECT_TRUE( Pump( [ & ] { return Host.Has( "launched" ); } ) );
        if ( bPlayed )
            Host.Post( new CUpdateGame( nIdentity, new CBlob(), Host.Name ) );
        Settle();
        return nIdentity;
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

    // Two players claim one nation: neither report counts, not even by a
    // majority.
    Report( Anna, nIdentity, "Italy", {}, { "Italy" } );
    Report( Bo, nIdentity, "Italy", {}, { "Italy" } );
    EXPECT_TRUE( _Log.Has( "bo and anna both report playing Italy" ) );
    Report( Cy, nIdentity, "Italy", {}, { "Austria" } );
    for ( const char* pName : { "anna", "bo" } )
        EXPECT_EQ( Row( pName ), ( CRow{ 0, 0, 0, 0 } ) ) << pName;

    // A game never played counts only a draw that every player reports.
    const int nUnplayed = Launched( { &Bo, &Cy }, false );
    Report( Bo, nUnplayed, "Russia", {}, { "Russia" } );
    Report( Cy, nUnplayed, "Russia", {}, { "Turkey" } );
    EXPECT_TRUE( _Log.Has( "the game was not played" ) );
    EXPECT_EQ( Row( "cy" ), ( CRow{ 0, 0, 0, 0 } ) );
    const int nDrawnAtOnce = Launched( { &Bo, &Dee }, false );
    Report( Bo, nDrawnAtOnce, "", { "Russia", "Turkey" }, { "Russia" }, 19010 );
    Report( Dee, nDrawnAtOnce, "", { "Russia", "Turkey" }, { "Turkey" }, 19010 );
    EXPECT_EQ( Row( "dee" ), ( CRow{ 1, 0, 1, 0 } ) );
}

INSTANTIATE_TEST_SUITE_P( Engines, GameResults, ::testing::ValuesIn( ENGINES ),
                          []( const auto& Info ) { return Info.param.pName; } );
