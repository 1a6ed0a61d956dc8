// Two people meet in the internet lobby and play a game together: the lobby
// server program on 127.0.0.1 with a temporary SQLite database, two game
// programs side by side, each on its own screen and in its own working
// folder, driven only by the pointer and the keys. Both log in; anna creates
// a game, bert finds it among the open games and joins; both claim a nation;
// anna starts, the lobby stores the launch, and both reach the map. Each
// orders a unit by dragging it and both end the turn through the spring,
// the fall and the winter. Then both settle for a draw, which ends the game
// for both at once: the lobby counts the draw for both accounts (their
// profiles are named otherwise); bert's screen tells of the draw, he goes
// back to the lobby, where the ladder shows the accounts' results and a
// player's ladder games, the administration its registered users and the
// chat its channels; anna comes back to find her game among her own.

#include "lobbyplay.h"

#include <algorithm>
#include <chrono>
#include <thread>

// A namespace of its own: the play-throughs are built together.
namespace lobbygame
{
using lobbyplay::CGameMachine;
using lobbyplay::CLobby;
using netplay::EndTurnEverywhere;
using netplay::GiveOrder;
using netplay::UnitsSaved;
using netplay::WaitForMenu;
using netplay::WaitForStill;

// From the main menu through the lobby's login to its main window; the
// shots' names begin with the step's.
void LogIn( CGameMachine& Machine, const std::string& Account, const std::string& Password,
            const std::string& Step = "0" )
{
    ASSERT_NO_FATAL_FAILURE( lobbyplay::OpenTheLoginWindow( Machine, Step + "1_main_menu" ) );
    WaitForStill( Machine, 30 );
    lobbyplay::TypeInto( Machine, "MetaserverLoginWindow", "LoginNameEditbox", 432, 28, Account );
    lobbyplay::TypeInto( Machine, "MetaserverLoginWindow", "LoginPassEditbox", 432, 28, Password );
    ASSERT_FALSE( ::testing::Test::HasFatalFailure() );
    const xpixels::SShot Login = Machine.Shot( Step + "2_login" );
    Machine.Click( "MetaserverLoginWindow", "LoginButton" );
    // The lobby's buttons stand down the left side once the login is taken.
    ASSERT_TRUE( Machine.WaitForChange( Login, Machine.Rect( "MetaseverMainWindow" ), 30 ) ) << Machine.Name() << "\n" << Machine.Log();
}

// Where the lobby's news show the server's message of the day: its
// operator's words, in one language for everyone.
netplay::SRect News( const CGameMachine& Machine )
{
    return Machine.Rect( "MetaserverWelcomeWindow", 0, 48, 700, 188 );
}

// Where the chat shows the channels' names (the server's own), what was
// said in the channel and who is in it: others' words.
std::vector<netplay::SRect> ChatWords( const CGameMachine& Machine )
{
    return { Machine.Rect( "MetaserverChatWindow", 0, 48, 256, 184 ), Machine.Rect( "MetaserverChatWindow", 288, 0, 724, 520 ),
             Machine.Rect( "MetaserverChatWindow", 736, 50, 992, 520 ) };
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

TEST_F( LobbyPlayTest, TwoPeopleMeetInTheLobbyPlayAYearTogetherAndTheirDrawReachesTheLadder )
{
    // Bert administers the lobby as well.
    CLobby Lobby( { { "anna", "annas1secret", "normal" }, { "bert", "berts1secret", "admin" } } );
    ASSERT_FALSE( HasFailure() ) << Lobby.Output();
    // Bert plays in German: his screens are read for English words.
    CGameMachine Anna( "annette", lobbyplay::LobbySettings( 0 ), "lobby_" ),
        Bert( "bertram", lobbyplay::LobbySettings( 1 ) + "gui = { language = german }\n", "lobby_" );
    for ( CGameMachine* pMachine : { &Anna, &Bert } )
        WaitForMenu( *pMachine );
    ASSERT_FALSE( HasFatalFailure() );

    LogIn( Anna, "anna", "annas1secret" );
    LogIn( Bert, "bert", "berts1secret" );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::ExpectLikeReference( Anna.Shot( "03_lobby" ), "lobby_main", 10 );

    // Anna creates a game named as typed: her set-up opens.
    const xpixels::SShot AnnasLobby = Anna.Shot( "03_lobby" );
    Anna.Click( "MetaseverMainWindow", "CreateGame" );
    ASSERT_TRUE( Anna.WaitForChange( AnnasLobby, Anna.Rect( "CreateMetaGameWindow" ), 30 ) );
    lobbyplay::TypeInto( Anna, "CreateMetaGameWindow", "HostEditBox", 432, 28, "annaswar" );
    ASSERT_FALSE( HasFatalFailure() );
    const xpixels::SShot Named = Anna.Shot( "04_name_of_the_game" );
    Anna.Click( "CreateMetaGameWindow", "StartGameButton" );
    ASSERT_TRUE( Anna.WaitForChange( Named, Anna.Rect( "HostGameWindow" ), 30 ) ) << Lobby.Output();
    EXPECT_EQ( Lobby.Query( "SELECT name, status FROM created_palandry_games" ), "annaswar created" );

    // Bert finds it among the open games and joins it.
    const xpixels::SShot BertsLobby = Bert.Shot( "03_lobby", { News( Bert ) } );
    Bert.Click( "MetaseverMainWindow", "ListGames" );
    ASSERT_TRUE( Bert.WaitForChange( BertsLobby, Bert.Rect( "GameListActionWindow", 0, 48, 700, 80 ), 30 ) ) << "no row of a game";
    const xpixels::SShot Listed = Bert.Shot( "04_games_listed" );
    Bert.ClickIn( "GameListActionWindow", 40, 62 );
    // The chosen game's creator and date stand below the list.
    const netplay::SRect Information = Bert.Rect( "GameListActionWindow", 0, 416, 700, 480 );
    ASSERT_TRUE( lobbyplay::WaitForPixels( Bert, Listed, Information.x0, Information.y0, Information.x1, Information.y1 ) )
        << "no information on the game";
    const xpixels::SShot Found = Bert.Shot( "04_game_found" );
    Bert.Click( "GameListActionWindow", "JoinButton" );
    ASSERT_TRUE( Bert.WaitForChange( Found, Bert.Rect( "HostGameWindow" ), 30 ) ) << Bert.Log();

    netplay::Claim( Anna, Anna, 0 );
    netplay::Claim( Bert, Anna, 1 );
    ASSERT_FALSE( HasFatalFailure() );
    // The long timer: the people of a slow machine end each phase
    // themselves before the timer would.
    Anna.Click( "HostGameWindow", "RulesTurnTimerLongButton", 8, 8 );
    const std::vector<xpixels::SShot> SetUps = { Anna.Shot( "05_set_up" ), Bert.Shot( "05_set_up" ) };

    // Anna starts: the lobby stores the launch, and both leave the set-up
    // for the map, whose bar of buttons stands along the bottom.
    Anna.Click( "HostGameWindow", "StartButton" );
    EXPECT_TRUE( Anna.WaitForChange( SetUps[ 0 ], Anna.Rect( "ButtomWindow" ), 120 ) ) << Anna.Log();
    EXPECT_TRUE( Bert.WaitForChange( SetUps[ 1 ], Bert.Rect( "ButtomWindow" ), 120 ) ) << Bert.Log();
    for ( CGameMachine* pMachine : { &Anna, &Bert } )
        pMachine->Shot( "06_game_screen" );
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

    // The game begins when both have arrived on both machines; the
    // opening briefing is put away.
    const std::vector<CGameMachine*> Machines = { &Anna, &Bert };
    for ( CGameMachine* pMachine : Machines )
        ASSERT_TRUE( pMachine->WaitForLog( "All players are here.", 120 ) ) << pMachine->Name() << "\n" << netplay::LogTails( Machines );
    for ( CGameMachine* pMachine : Machines )
    {
        pMachine->Shot( "07_briefing" );
        pMachine->Click( "BriefingWindow", "ContinueButton" );
    }
    for ( CGameMachine* pMachine : Machines )
        EXPECT_TRUE( WaitForStill( *pMachine, 60 ) ) << pMachine->Name();

    // Spring 1901: each orders a unit of their own nation where the
    // machine's camera shows it: Budapest to Serbia, the fleet of London to
    // the North Sea.
    GiveOrder( Anna, "bud", "ser", "08" );
    GiveOrder( Bert, "lon", "nth", "08" );
    ASSERT_FALSE( HasFatalFailure() );
    // The spring, the fall and the winter's builds, each ended by both; the
    // host waits for all before it resolves, and each machine plays the
    // resolution back before the next phase begins. A person whose unit was
    // dislodged has a retreat phase before the next: both end it too.
    const char* const Phases[][ 3 ] = { { "09_spring", "Turn 0/2 begins.", "Turn 0/4 begins." },
                                        { "10_fall", "Turn 0/6 begins.", "Turn 0/8 begins." },
                                        { "11_winter", "Turn 1/0 begins.", "Turn 1/0 begins." } };
    for ( const auto& [ pStep, pRetreat, pNext ] : Phases )
    {
        EndTurnEverywhere( Machines, pStep );
        ASSERT_TRUE( netplay::WaitFor( [ & ] { return Anna.LogHas( pRetreat ) || Anna.LogHas( pNext ); }, 240 ) ) << pStep;
        WaitForStill( Anna, 30 );
        if ( !Anna.LogHas( pNext ) )
            EndTurnEverywhere( Machines, std::string( pStep ) + "_retreat" );
        for ( CGameMachine* pMachine : Machines )
        {
            ASSERT_TRUE( pMachine->WaitForLog( pNext, 240 ) ) << pMachine->Name() << " after " << pStep;
            EXPECT_TRUE( WaitForStill( *pMachine, 60 ) ) << pMachine->Name();
            pMachine->Shot( std::string( pStep ) + "_resolved" );
        }
    }

    // The new year is saved on both machines alike, with the people's units
    // where they were ordered (a computer player may bounce one of them).
    {
        const std::vector<std::string> AnnasUnits = UnitsSaved( Anna );
        ASSERT_FALSE( AnnasUnits.empty() ) << "the new year is saved";
        EXPECT_EQ( UnitsSaved( Bert ), AnnasUnits ) << "bert holds another board";
        int nArrived = 0;
        for ( const char* pUnit : { "ser Austria", "nth England" } )
            nArrived += std::count( AnnasUnits.begin(), AnnasUnits.end(), pUnit ) > 0 ? 1 : 0;
        EXPECT_GE( nArrived, 1 ) << ::testing::PrintToString( AnnasUnits );
    }

    // The year in review opens at the new year; each person reads it and
    // closes it.
    for ( CGameMachine* pMachine : Machines )
    {
        const xpixels::SShot Review = pMachine->Shot( "12_year_in_review" );
        pMachine->Click( "EndOfYearDialog", "OkEndOfYearDialogButton", 40, 10 );
        EXPECT_TRUE( pMachine->WaitForChange( Review, pMachine->Rect( "EndOfYearDialog" ), 30 ) ) << pMachine->Name();
        WaitForStill( *pMachine, 30 );
    }

    // Both settle for a draw: the bottom bar's box ticked and its question
    // answered, the host last. Once she has, every person still in the game
    // accepts a draw, and the game ends in one on both screens by itself:
    // nobody quits it.
    xpixels::SShot BertDrawn;
    for ( CGameMachine* pMachine : { &Bert, &Anna } )
    {
        const xpixels::SShot Playing = pMachine->Shot( "13_map" );
        pMachine->Click( "ButtomWindow", "acceptdraw", 10, 10 );
        ASSERT_TRUE( pMachine->WaitForChange( Playing, pMachine->Rect( "AcceptDrawConfirmDialog" ), 30 ) ) << pMachine->Name();
        const xpixels::SShot Asked = pMachine->Shot( "14_accept_a_draw" );
        if ( pMachine == &Anna )
        {
            ASSERT_TRUE( Bert.Grab( BertDrawn ) );
        }
        pMachine->Click( "AcceptDrawConfirmDialog", "OKButton", 40, 10 );
        ASSERT_TRUE( pMachine->WaitForChange( Asked, pMachine->Rect( "AcceptDrawConfirmDialog" ), 30 ) ) << pMachine->Name();
    }
    Anna.Shot( "15_draw_accepted" );

    // The lobby counts the draw for both accounts (their players carry the
    // profiles' names).
    auto LadderOf = [ & ]( const std::string& Account ) {
        return Lobby.Query( ( "SELECT l.won, l.draw, l.lost FROM palandry_ladder l JOIN users u ON u.id = l.\"user\""
                              " WHERE u.username = '" + Account + "'" ).c_str() );
    };
    EXPECT_TRUE( netplay::WaitFor( [ & ] { return LadderOf( "bert" ) == "0 1 0" && LadderOf( "anna" ) == "0 1 0"; }, 60 ) )
        << "anna: " << LadderOf( "anna" ) << ", bert: " << LadderOf( "bert" ) << "\n"
        << Lobby.Output();
    // Bert's screen tells of the end of the game in its briefing.
    ASSERT_TRUE( Bert.WaitForChange( BertDrawn, Bert.Rect( "BriefingWindow" ), 60 ) ) << Bert.Log();
    WaitForStill( Bert, 30 );
    Anna.Shot( "18_game_over" );
    Bert.Shot( "18_game_over" );

    // Bert's Continue leads back to the main menu, and from there into the
    // lobby, where the ladder shows the accounts' results.
    Bert.Click( "BriefingWindow", "ContinueButton" );
    const bool bBackInMenu = netplay::WaitFor(
        [ & ] {
            xpixels::SShot Picture;
            return Bert.Grab( Picture ) && netplay::ShowsMainMenu( Picture );
        },
        60 );
    Bert.Shot( "19_after_continue" );
    ASSERT_TRUE( bBackInMenu ) << Bert.Log();
    LogIn( Bert, "bert", "berts1secret", "2" );
    ASSERT_FALSE( HasFatalFailure() );
    const xpixels::SShot BackInLobby = Bert.Shot( "23_lobby_again", { News( Bert ) } );
    Bert.Click( "MetaseverMainWindow", "Ladders" );
    // The ladder's rows are buttons in the list on the right: a few hundred
    // pixels of the rows' place change once they are drawn.
    const netplay::SRect Rows = Bert.Rect( "LadderActionwindow", 448, 48, 704, 140 );
    const int ROWS_LEFT = Rows.x0, ROWS_TOP = Rows.y0, ROWS_RIGHT = Rows.x1, ROWS_BOTTOM = Rows.y1;
    xpixels::SShot Ladder;
    EXPECT_TRUE( netplay::WaitFor(
        [ & ] {
            return Bert.Grab( Ladder ) &&
                   lobbyplay::CountChanged( BackInLobby, Ladder, ROWS_LEFT, ROWS_TOP, ROWS_RIGHT, ROWS_BOTTOM ) > 200 &&
                   Bert.LogCount( "ladder row: " ) >= 2;
        },
        30 ) )
        << Bert.Log();
    WaitForStill( Bert, 20 );
    netplay::ExpectLikeReference( Bert.Shot( "24_ladder" ), "lobby_ladder", 10 );
    // The rows the ladder drew: rank, account and score.
    for ( const char* pAccount : { "anna", "bert" } )
        EXPECT_TRUE( std::regex_search( Bert.Log(), std::regex( std::string( R"(ladder row: \d+ )" ) + pAccount + R"( -?\d+)" ) ) )
            << pAccount << "\n"
            << Bert.Log();
    // A row chosen shows that player's ladder games beside the list.
    Bert.ClickAt( ROWS_LEFT + 40, ROWS_TOP + 14 );
    const netplay::SRect Games = Bert.Rect( "LadderActionwindow", 0, 176, 424, 296 );
    EXPECT_TRUE( lobbyplay::WaitForPixels( Bert, Ladder, Games.x0, Games.y0, Games.x1, Games.y1 ) ) << "no player's ladder games";
    const xpixels::SShot Player = Bert.Shot( "25_ladder_player" );
    // The chat channel's users take the list's place.
    Bert.Click( "LadderActionwindow", "ListChannelUsersButton" );
    const netplay::SRect Heading = Bert.Rect( "LadderActionwindow", 448, 16, 704, 44 );
    EXPECT_TRUE( lobbyplay::WaitForPixels( Bert, Player, Heading.x0, Heading.y0, Heading.x1, Heading.y1 ) )
        << "no heading of the channel's users";
    Bert.Shot( "26_ladder_channel_users" );
    Bert.Click( "LadderActionwindow", "BackButton" );

    // The administration lists the registered users.
    const xpixels::SShot Lobby3 = Bert.Shot( "27_lobby", { News( Bert ) } );
    Bert.Click( "MetaseverMainWindow", "Admin" );
    EXPECT_TRUE( netplay::WaitFor( [ & ] { return Bert.LogCount( "metaserveradmin row: " ) >= 2; }, 30 ) ) << Bert.Log();
    EXPECT_TRUE( Bert.WaitForChange( Lobby3, ROWS_LEFT, ROWS_TOP, ROWS_RIGHT, ROWS_BOTTOM, 30 ) );
    Bert.ClickAt( ROWS_LEFT + 40, ROWS_TOP + 14 );
    Bert.Shot( "28_admin" );
    Bert.Click( "AdminActionwindow", "BackButton" );

    // The chat: its channels, asked for again.
    const xpixels::SShot Lobby4 = Bert.Shot( "29_lobby", { News( Bert ) } );
    Bert.Click( "MetaseverMainWindow", "ChannelsButton" );
    EXPECT_TRUE( Bert.WaitForChange( Lobby4, Bert.Rect( "MetaseverMainWindow", 0, 48, 256, 100 ), 30 ) ) << "no channel rows";
    Bert.Click( "ChannelListActionWindow", "RefreshButton" );
    Bert.Shot( "30_chat", ChatWords( Bert ) );
    Bert.Click( "MetaserverChatWindow", "BackButton" );

    // Anna comes back to the lobby: her own games are the stored ones she
    // may open again, and the game that ended is none of them.
    Anna.Click( "BriefingWindow", "ContinueButton" );
    const bool bAnnaInMenu = netplay::WaitFor(
        [ & ] {
            xpixels::SShot Picture;
            return Anna.Grab( Picture ) && netplay::ShowsMainMenu( Picture );
        },
        60 );
    ASSERT_TRUE( bAnnaInMenu ) << Anna.Log();
    LogIn( Anna, "anna", "annas1secret", "3" );
    ASSERT_FALSE( HasFatalFailure() );
    Anna.Click( "MetaseverMainWindow", "MyGames" );
    const xpixels::SShot MyGames = Anna.Shot( "31_my_games" );
    Anna.Click( "MyGamesActionWindow", "RefreshOwnButton" );
    EXPECT_TRUE( Anna.WaitForLog( "My games: 0 listed", 30 ) ) << Anna.Log();
    const netplay::SRect Started = Anna.Rect( "MyGamesActionWindow", 0, 0, 700, 40 );
    EXPECT_TRUE( lobbyplay::WaitForPixels( Anna, MyGames, Started.x0, Started.y0, Started.x1, Started.y1 ) )
        << "no heading of her started games";
    Anna.Shot( "32_my_games_listed" );

    ExpectNoFaults( { &Anna, &Bert } );
}

} // namespace lobbygame
