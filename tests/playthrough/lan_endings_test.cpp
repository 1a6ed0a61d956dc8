// A game on the local network and a person who comes too late for it: game
// programs side by side, each on its own screen and in its own working
// folder, driven only by the pointer and the keys, their messages read from
// the windows' pixels. The search for games asks 127.0.0.1 alone.

#include "networkplay.h"

#include "testports.h"

// A namespace of its own: the play-throughs are built together.
namespace lanendings
{
using netplay::CGameMachine;
using netplay::SRect;
using netplay::WaitForStill;

constexpr const char* PREFIX = "lanend_";

// The sanitizer build runs the game programs several times slower: it stops
// once the late person has been told, before the players' first phase.
#ifdef __SANITIZE_ADDRESS__
constexpr bool SHORT_WALK = true;
#else
constexpr bool SHORT_WALK = false;
#endif

std::string LanSettings()
{
    return "lan_game_port = " + std::to_string( TestPortOf( TEST_PORTS_GAME, 0 ) ) +
           "\nlan_probe_addresses = { \"127.0.0.1\" }\n";
}

// The first row of the local network's list of games: its check box, and
// its text to the right. The list shows "Refresh to see games." until a
// search finds a game; a search empties the list and fills it again when
// it ends.
constexpr int BOX_X = 320, BOX_Y = 242, TEXT_LEFT = 460, TEXT_TOP = 234, TEXT_RIGHT = 700, TEXT_BOTTOM = 252;

// Whether a twentieth of the row's text differs between the shots.
bool TextChanged( const xpixels::SShot& Before, const xpixels::SShot& Now )
{
    int nChanged = 0;
    for ( int y = TEXT_TOP; y < TEXT_BOTTOM; ++y )
        for ( int x = TEXT_LEFT; x < TEXT_RIGHT; ++x )
            nChanged += !xpixels::Near( Now.At( x, y ), Before.At( x, y ), 24 );
    return nChanged > ( TEXT_RIGHT - TEXT_LEFT ) * ( TEXT_BOTTOM - TEXT_TOP ) / 20;
}

// From the main menu to the local network's list, searched until it shows
// the host's game, which is chosen.
void FindTheGame( CGameMachine& Machine, const std::string& Step )
{
    const xpixels::SShot Menu = Machine.Shot( Step + "_main_menu" );
    Machine.Click( "GameEntryMainWindow", "MainMenuMultiplayerGameButton" );
    ASSERT_TRUE( Machine.WaitForChange( Menu, 256, 128, 768, 640, 30 ) ) << Machine.Name();
    auto RowShown = []( const xpixels::SShot& Shot ) {
        const uint32_t Box = Shot.At( BOX_X, BOX_Y );
        return ( ( Box >> 16 ) & 0xFF ) + ( ( Box >> 8 ) & 0xFF ) + ( Box & 0xFF ) < 400;
    };
    xpixels::SShot Placeholder;
    ASSERT_TRUE( netplay::WaitFor( [ & ] { return Machine.Grab( Placeholder ) && RowShown( Placeholder ); }, 30 ) );
    for ( int nTry = 0; nTry < 5; ++nTry )
    {
        Machine.Shot( Step + "_local_network" );
        Machine.Click( "LocalNetworkWindow", "Refresh" );
        xpixels::SShot Now;
        if ( !netplay::WaitFor(
                 [ & ] {
                     return Machine.Grab( Now ) && RowShown( Now ) && TextChanged( Placeholder, Now );
                 },
                 10 ) )
            continue;
        Machine.ClickAt( BOX_X, BOX_Y );
        WaitForStill( Machine, 10 );
        Machine.Shot( Step + "_game_found" );
        return;
    }
    FAIL() << Machine.Name() << " found no game";
}

class LanEndingsTest : public ::testing::Test
{
};

// Lotte finds Hanna's game while Otto joins it, but Hanna starts before
// Lotte asks to join: Lotte is told she cannot, and stays in the menus,
// while Hanna and Otto play their first phase.
TEST_F( LanEndingsTest, APersonWhoAsksToJoinOnceTheGameHasStartedIsToldAndThePlayersGoOn )
{
    CGameMachine Host( "hanna", LanSettings(), PREFIX ), First( "otto", LanSettings(), PREFIX ),
        Late( "lotte", LanSettings(), PREFIX );
    for ( CGameMachine* pMachine : { &Host, &First, &Late } )
        netplay::WaitForMenu( *pMachine );
    ASSERT_FALSE( HasFatalFailure() );

    // Hanna opens a game, Otto joins it, both choose nations.
    {
        const xpixels::SShot Menu = Host.Shot( "01_main_menu" );
        Host.Click( "GameEntryMainWindow", "MainMenuMultiplayerGameButton" );
        ASSERT_TRUE( Host.WaitForChange( Menu, 256, 128, 768, 640, 30 ) );
        const xpixels::SShot Network = Host.Shot( "01_local_network" );
        Host.Click( "LocalNetworkWindow", "CreateGame" );
        ASSERT_TRUE( Host.WaitForChange( Network, 256, 128, 768, 640, 30 ) );
        Host.Click( "CreateGameWindow", "HostEditBox" );
        Host.Type( "table" );
        const xpixels::SShot Named = Host.Shot( "01_name_of_the_game" );
        Host.Click( "CreateGameWindow", "StartGameButton" );
        ASSERT_TRUE( Host.WaitForChange( Named, 32, 64, 992, 704, 30 ) );
    }
    FindTheGame( First, "02" );
    ASSERT_FALSE( HasFatalFailure() );
    {
        const xpixels::SShot Found = First.Shot( "02_game_found" );
        First.Click( "LocalNetworkWindow", "JoinGame" );
        ASSERT_TRUE( First.WaitForChange( Found, 32, 64, 992, 704, 30 ) ) << First.Log();
    }
    netplay::Claim( Host, Host, 0 );
    netplay::Claim( First, Host, 1 );
    Host.Click( "HostGameWindow", "RulesTurnTimerLongButton", 8, 8 );
    ASSERT_FALSE( HasFatalFailure() );

    // Lotte finds the game too, and chooses it.
    FindTheGame( Late, "03" );
    ASSERT_FALSE( HasFatalFailure() );

    // Hanna starts: both reach the map and the game begins.
    const std::vector<CGameMachine*> Players = { &Host, &First };
    {
        std::vector<xpixels::SShot> SetUps;
        for ( CGameMachine* pMachine : Players )
            SetUps.push_back( pMachine->Shot( "04_set_up" ) );
        Host.Click( "HostGameWindow", "StartButton" );
        for ( size_t i = 0; i < Players.size(); ++i )
            ASSERT_TRUE( Players[ i ]->WaitForChange( SetUps[ i ], 0, 720, 1024, 768, 120 ) ) << Players[ i ]->Log();
        for ( CGameMachine* pMachine : Players )
            ASSERT_TRUE( pMachine->WaitForLog( "All players are here.", 120 ) ) << pMachine->Name() << "\n" << netplay::LogTails( Players );
        for ( CGameMachine* pMachine : Players )
            pMachine->Click( "BriefingWindow", "ContinueButton" );
    }

    // Now Lotte asks to join: the game no longer answers where it was
    // found, she is told so, and her list stays as it was.
    Late.Shot( "05_join_too_late" );
    Late.Click( "LocalNetworkWindow", "JoinGame" );
    std::string Read;
    EXPECT_TRUE( netplay::WaitForWords( Late, 312, 294, 712, 474, { "server not found" }, "06_told", 60, Read ) )
        << "read: \"" << Read << "\"\n"
        << Late.Log();
    Late.Click( "NetworkConnectionWindow", "OK_Button" );
    EXPECT_TRUE( netplay::WaitForWords( Late, TEXT_LEFT, TEXT_TOP - 4, TEXT_RIGHT, TEXT_BOTTOM + 4, { "hanna" },
                                        "06_list_kept", 20, Read ) )
        << "read: \"" << Read << "\"";

    // Hanna and Otto play on: both end the spring and the next phase
    // begins on both machines.
    for ( CGameMachine* pMachine : Players )
        WaitForStill( *pMachine, 60 );
    if ( !SHORT_WALK )
    {
        netplay::EndTurnEverywhere( Players, "07_spring" );
        for ( CGameMachine* pMachine : Players )
        {
            EXPECT_TRUE( netplay::WaitFor(
                [ & ] { return pMachine->LogHas( "Turn 0/2 begins." ) || pMachine->LogHas( "Turn 0/4 begins." ); }, 240 ) )
                << pMachine->Name();
            WaitForStill( *pMachine, 30 );
            pMachine->Shot( "08_spring_resolved" );
        }
    }
    // Nobody was lost on the way.
    for ( CGameMachine* pMachine : Players )
        EXPECT_FALSE( pMachine->LogHas( "dropped" ) ) << pMachine->Name();

    // Otto ends his turn and waits for Hanna, whose program is killed: his
    // machine hosts from now on, and its choice stands over the waiting
    // window, where it is read and takes the click.
    if ( !SHORT_WALK )
    {
        netplay::EndTurnEverywhere( { &First }, "09_autumn" );
        const SRect Waiting = First.Rect( "WaitingForNationsDialog" );
        const SRect Choice = First.Rect( "PlayerLostwindowHost" );
        EXPECT_TRUE( netplay::WaitForWords( First, Waiting.x0, Waiting.y0, Waiting.x1, Waiting.y1, { "waiting" },
                                            "09_waiting", 60, Read ) )
            << "read: \"" << Read << "\"";
        ASSERT_TRUE( netplay::KillAtOnce( Host ) );
        // Where both windows stand, the choice's title is what shows.
        const int nTop = std::max( Waiting.y0, Choice.y0 ), nBottom = std::min( Waiting.y1, Choice.y1 );
        ASSERT_LT( nTop, nBottom );
        EXPECT_TRUE( netplay::WaitForWords( First, Choice.x0, nTop, Choice.x1, nBottom, { "player has left" },
                                            "10_choice_over_waiting", 90, Read ) )
            << "read: \"" << Read << "\"\n" << First.Log();
        EXPECT_EQ( Read.find( "waiting" ), std::string::npos ) << Read;
        EXPECT_TRUE( netplay::WaitForWords( First, Choice.x0, Choice.y0, Choice.x1, Choice.y1,
                                            { "this machine hosts", "hanna" }, "10_choice", 30, Read ) )
            << "read: \"" << Read << "\"";
        // The click is the choice's: the computer takes Hanna's nation and
        // the host's decision shows below where the waiting window stood.
        First.Click( "PlayerLostwindowHost", "UseAI", 40, 10 );
        const SRect Decided = First.Rect( "PlayerLostwindowClientDone" );
        EXPECT_TRUE( netplay::WaitForWords( First, Decided.x0, std::max( Decided.y0, Waiting.y1 ), Decided.x1, Decided.y1,
                                            { "has taken over" }, "11_computer_plays_on", 60, Read ) )
            << "read: \"" << Read << "\"";
        EXPECT_EQ( Read.find( "player has left" ), std::string::npos ) << Read;
    }

    for ( CGameMachine* pMachine : { &Host, &First, &Late } )
    {
        if ( pMachine == &Host && !SHORT_WALK )
            continue;
        const std::vector<std::string> Faults = pMachine->FaultLines();
        EXPECT_TRUE( Faults.empty() ) << pMachine->Name() << ":\n" << ::testing::PrintToString( Faults );
    }
}

} // namespace lanendings
