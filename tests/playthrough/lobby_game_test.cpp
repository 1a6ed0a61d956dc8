// Two people meet in the internet lobby and start a game together: the lobby
// server program on 127.0.0.1 with a temporary SQLite database, two game
// programs side by side, each on its own screen and in its own working
// folder, driven only by the pointer and the keys. Both log in; anna creates
// a game, bert finds it among the open games and joins; both claim a nation;
// anna starts, the lobby stores the launch, and both reach the map. Both
// settle for a draw and anna quits, which ends the game for both: the lobby
// counts the draw for both accounts (their profiles are named otherwise),
// and bert's screen tells of the draw.

#include "lobbyplay.h"

// A namespace of its own: the play-throughs are built together.
namespace lobbygame
{
using lobbyplay::CGameMachine;
using lobbyplay::CLobby;
using lobbyplay::Shot;

// Until the main menu stands on the window.
void WaitForMenu( CGameMachine& Machine )
{
    ASSERT_TRUE( Machine.WaitForLog( "Run\n", 120 ) ) << Machine.Name() << "\n" << Machine.Log();
    ASSERT_TRUE( netplay::WaitFor(
        [ & ] {
            xpixels::SShot Picture;
            return Machine.Grab( Picture ) && netplay::ShowsMainMenu( Picture );
        },
        120 ) )
        << Machine.Name();
}

// From the main menu through the lobby's login to its main window.
void LogIn( CGameMachine& Machine, const std::string& Account, const std::string& Password )
{
    const xpixels::SShot Menu = Shot( Machine, "01_main_menu" );
    Machine.Click( "GameEntryMainWindow", "MainMenuMetaserverButton" );
    ASSERT_TRUE( Machine.WaitForChange( Menu, 256, 128, 768, 640, 30 ) ) << Machine.Name();
    lobbyplay::TypeInto( Machine, "MetaserverLoginWindow", "LoginNameEditbox", 432, 28, Account );
    lobbyplay::TypeInto( Machine, "MetaserverLoginWindow", "LoginPassEditbox", 432, 28, Password );
    ASSERT_FALSE( ::testing::Test::HasFatalFailure() );
    const xpixels::SShot Login = Shot( Machine, "02_login" );
    Machine.Click( "MetaserverLoginWindow", "LoginButton" );
    // The lobby's buttons stand down the left side once the login is taken.
    ASSERT_TRUE( Machine.WaitForChange( Login, 16, 120, 272, 520, 30 ) ) << Machine.Name() << "\n" << Machine.Log();
}

// No machine's log tells of a fault.
void ExpectNoFaults( std::initializer_list<CGameMachine*> Machines )
{
    for ( CGameMachine* pMachine : Machines )
    {
        const std::vector<std::string> Faults = pMachine->FaultLines();
        EXPECT_TRUE( Faults.empty() ) << pMachine->Name() << ":\n" << ::testing::PrintToString( Faults );
    }
}

// The sanitizer build runs the game programs several times slower: it
// plays the walk as far as the map, where the shared code of the lobby, the
// set-up and the game's start has run on every machine.
#ifdef __SANITIZE_ADDRESS__
constexpr bool SHORT_WALK = true;
#else
constexpr bool SHORT_WALK = false;
#endif

class LobbyPlayTest : public ::testing::Test
{
};

TEST_F( LobbyPlayTest, TwoPeopleLogInOneCreatesAGameTheOtherJoinsAndTheyStartItTogether )
{
    CLobby Lobby( { { "anna", "annas1secret", "normal" }, { "bert", "berts1secret", "normal" } } );
    ASSERT_FALSE( HasFailure() ) << Lobby.Output();
    CGameMachine Anna( "annette", lobbyplay::LobbySettings( 0 ) ), Bert( "bertram", lobbyplay::LobbySettings( 1 ) );
    for ( CGameMachine* pMachine : { &Anna, &Bert } )
        WaitForMenu( *pMachine );
    ASSERT_FALSE( HasFatalFailure() );

    LogIn( Anna, "anna", "annas1secret" );
    LogIn( Bert, "bert", "berts1secret" );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::ExpectLikeReference( Shot( Anna, "03_lobby" ), "lobby_main", 10 );

    // Anna creates a game named as typed: her set-up opens.
    const xpixels::SShot AnnasLobby = Shot( Anna, "03_lobby" );
    Anna.Click( "MetaseverMainWindow", "CreateGame" );
    ASSERT_TRUE( Anna.WaitForChange( AnnasLobby, 304, 340, 816, 640, 30 ) );
    lobbyplay::TypeInto( Anna, "CreateMetaGameWindow", "HostEditBox", 432, 28, "annaswar" );
    ASSERT_FALSE( HasFatalFailure() );
    const xpixels::SShot Named = Shot( Anna, "04_name_of_the_game" );
    Anna.Click( "CreateMetaGameWindow", "StartGameButton" );
    ASSERT_TRUE( Anna.WaitForChange( Named, 32, 64, 992, 704, 30 ) ) << Lobby.Output();
    EXPECT_EQ( Lobby.Query( "SELECT name, status FROM created_palandry_games" ), "annaswar created" );

    // Bert finds it among the open games and joins it.
    const xpixels::SShot BertsLobby = Shot( Bert, "03_lobby" );
    Bert.Click( "MetaseverMainWindow", "ListGames" );
    ASSERT_TRUE( Bert.WaitForChange( BertsLobby, 304, 168, 1004, 200, 30 ) ) << "no row of a game";
    Bert.ClickAt( 304 + 40, 168 + 14 );
    const xpixels::SShot Found = Shot( Bert, "04_game_found" );
    Bert.Click( "GameListActionWindow", "JoinButton" );
    ASSERT_TRUE( Bert.WaitForChange( Found, 32, 64, 992, 704, 30 ) ) << Bert.Log();

    netplay::Claim( Anna, Anna, 0 );
    netplay::Claim( Bert, Anna, 1 );
    ASSERT_FALSE( HasFatalFailure() );
    const std::vector<xpixels::SShot> SetUps = { Shot( Anna, "05_set_up" ), Shot( Bert, "05_set_up" ) };

    // Anna starts: the lobby stores the launch, and both leave the set-up
    // for the map, whose bar of buttons stands along the bottom.
    Anna.Click( "HostGameWindow", "StartButton" );
    EXPECT_TRUE( Anna.WaitForChange( SetUps[ 0 ], 0, 720, 1024, 768, 120 ) ) << Anna.Log();
    EXPECT_TRUE( Bert.WaitForChange( SetUps[ 1 ], 0, 720, 1024, 768, 120 ) ) << Bert.Log();
    for ( CGameMachine* pMachine : { &Anna, &Bert } )
        Shot( *pMachine, "06_game_screen" );
    // Running (outside the lobby's own sessions once the lobby screens
    // have gone with the menu).
    EXPECT_TRUE( netplay::WaitFor(
        [ & ] { return Lobby.Query( "SELECT status FROM created_palandry_games" ).rfind( "RUNNING", 0 ) == 0; }, 30 ) )
        << Lobby.Query( "SELECT status FROM created_palandry_games" ) << "\n"
        << Lobby.Output();

    ASSERT_FALSE( HasFailure() );
    if ( SHORT_WALK )
    {
        ExpectNoFaults( { &Anna, &Bert } );
        return;
    }

    // Both settle for a draw: the briefing put away, the bottom bar's box
    // ticked and its question answered.
    for ( CGameMachine* pMachine : { &Anna, &Bert } )
    {
        const xpixels::SShot Briefed = Shot( *pMachine, "07_briefing" );
        pMachine->Click( "BriefingWindow", "QuitButton", 40, 10 );
        ASSERT_TRUE( pMachine->WaitForChange( Briefed, 272, 76, 752, 300, 30 ) ) << pMachine->Name();
        const xpixels::SShot Playing = Shot( *pMachine, "08_map" );
        pMachine->Click( "ButtomWindow", "acceptdraw", 10, 10 );
        ASSERT_TRUE( pMachine->WaitForChange( Playing, 312, 284, 712, 484, 30 ) ) << pMachine->Name();
        const xpixels::SShot Asked = Shot( *pMachine, "09_accept_a_draw" );
        pMachine->Click( "AcceptDrawConfirmDialog", "OKButton", 40, 10 );
        ASSERT_TRUE( pMachine->WaitForChange( Asked, 312, 284, 712, 484, 30 ) ) << pMachine->Name();
    }
    xpixels::SShot BertDrawn;
    ASSERT_TRUE( Bert.Grab( BertDrawn ) );
    // Anna ends the game for both through her game menu.
    const xpixels::SShot Drawn = Shot( Anna, "10_draw_accepted" );
    Anna.Click( "ButtomWindow", "sandboxwindowtogglebutton", 40, 10 );
    ASSERT_TRUE( Anna.WaitForChange( Drawn, 362, 200, 662, 320, 30 ) );
    const xpixels::SShot Menu = Shot( Anna, "11_game_menu" );
    // The host's menu is the one that can save the game.
    Anna.Click( "SinglePlayerFloater", "QuitButton", 40, 10 );
    ASSERT_TRUE( Anna.WaitForChange( Menu, 312, 284, 712, 484, 30 ) );
    Shot( Anna, "12_quit" );
    Anna.Click( "QuitGameConfirmDialog", "OKButton", 40, 10 );

    // The lobby counts the draw for both accounts (their players carry the
    // profiles' names).
    auto LadderOf = [ & ]( const std::string& Account ) {
        return Lobby.Query( ( "SELECT l.won, l.draw, l.lost FROM palandry_ladder l JOIN users u ON u.id = l.\"user\""
                              " WHERE u.username = '" + Account + "'" ).c_str() );
    };
    EXPECT_TRUE( netplay::WaitFor( [ & ] { return LadderOf( "bert" ) == "0 1 0" && LadderOf( "anna" ) == "0 1 0"; }, 60 ) )
        << "anna: " << LadderOf( "anna" ) << ", bert: " << LadderOf( "bert" ) << "\n"
        << Lobby.Output();
    // Bert's screen tells of the end of the game.
    ASSERT_TRUE( Bert.WaitForChange( BertDrawn, 272, 76, 752, 300, 60 ) ) << Bert.Log();
    Shot( Anna, "13_game_over" );
    Shot( Bert, "13_game_over" );

    ExpectNoFaults( { &Anna, &Bert } );
}

} // namespace lobbygame
