// A game on the local network as three people start it: three game
// programs side by side, each on its own screen and in its own working
// folder; one hosts, one joins, the third joins late when the others have
// chosen their nations; the host starts the game, each person orders a unit
// by dragging it on the map and ends the turn through the spring, the fall
// and the winter; every machine saves the same board at the new year and no
// machine's log tells of a fault.

#include "networkplay.h"

#include "testports.h"

#include <algorithm>

namespace
{
using netplay::CGameMachine;
using netplay::EndTurnEverywhere;
using netplay::GiveOrder;
using netplay::UnitsSaved;
using netplay::WaitForMenu;
using netplay::WaitForStill;

std::string LanSettings()
{
    return "lan_game_port = " + std::to_string( TestPortOf( TEST_PORTS_GAME, 0 ) ) +
           "\nlan_probe_addresses = { \"127.0.0.1\" }\n";
}

// Opens the local network's menu from the main menu.
void OpenLocalNetwork( CGameMachine& Machine )
{
    const xpixels::SShot Before = Machine.Shot( "01_main_menu" );
    Machine.Click( "GameEntryMainWindow", "MainMenuMultiplayerGameButton" );
    ASSERT_TRUE( Machine.WaitForChange( Before, Machine.Rect( "LocalNetworkWindow" ), 30 ) ) << Machine.Name();
}

// Finds the host's game in the list and joins it. The list shows "Refresh
// to see games." until a search finds a game; a search empties the list
// and fills it again when it ends.
void FindAndJoin( CGameMachine& Machine )
{
    OpenLocalNetwork( Machine );
    // The first row: a check box, and its text to the right.
    const auto [ BOX_X, BOX_Y ] = Machine.Point( "LocalNetworkWindow", 64, 114 );
    const netplay::SRect Text = Machine.Rect( "LocalNetworkWindow", 204, 106, 444, 124 );
    const int TEXT_LEFT = Text.x0, TEXT_TOP = Text.y0, TEXT_RIGHT = Text.x1, TEXT_BOTTOM = Text.y1;
    auto RowShown = [ & ]( const xpixels::SShot& Shot ) {
        const uint32_t Box = Shot.At( BOX_X, BOX_Y );
        return ( ( Box >> 16 ) & 0xFF ) + ( ( Box >> 8 ) & 0xFF ) + ( Box & 0xFF ) < 400;
    };
    xpixels::SShot Placeholder;
    ASSERT_TRUE( netplay::WaitFor( [&] { return Machine.Grab( Placeholder ) && RowShown( Placeholder ); }, 30 ) );
    auto TextChanged = [&]( const xpixels::SShot& Shot ) {
        int nChanged = 0;
        for ( int y = TEXT_TOP; y < TEXT_BOTTOM; ++y )
            for ( int x = TEXT_LEFT; x < TEXT_RIGHT; ++x )
                nChanged += !xpixels::Near( Shot.At( x, y ), Placeholder.At( x, y ), 24 );
        return nChanged > ( TEXT_RIGHT - TEXT_LEFT ) * ( TEXT_BOTTOM - TEXT_TOP ) / 20;
    };
    for ( int nTry = 0; nTry < 5; ++nTry )
    {
        Machine.Shot( "02_local_network" );
        Machine.Click( "LocalNetworkWindow", "Refresh" );
        xpixels::SShot Now;
        if ( !netplay::WaitFor( [&] { return Machine.Grab( Now ) && RowShown( Now ) && TextChanged( Now ); }, 10 ) )
            continue;
        Machine.ClickAt( BOX_X, BOX_Y );
        const xpixels::SShot Found = Machine.Shot( "03_game_found" );
        Machine.Click( "LocalNetworkWindow", "JoinGame" );
        if ( Machine.WaitForChange( Found, Machine.Rect( "HostGameWindow" ), 10 ) )
            return;
    }
    FAIL() << Machine.Name() << " found no game to join";
}

class NetworkPlayTest : public ::testing::Test
{
};

// The host's window: 1920 by 1080, but in the sanitizer's build, whose
// frames are several times slower, 1024 by 768 (a large window there holds
// up the host's answers to the joining machines).
#if defined( __SANITIZE_ADDRESS__ )
constexpr int HOST_WIDTH = 1024, HOST_HEIGHT = 768;
#else
constexpr int HOST_WIDTH = 1920, HOST_HEIGHT = 1080;
#endif

TEST_F( NetworkPlayTest, ThreeMachinesSetUpAGameAndPlayItsFirstYearOneJoiningLate )
{
    // Hanna plays in a window of 1920 by 1080: every click and drag finds
    // its place on her screen as on the others'.
    CGameMachine Host( "hanna", LanSettings() + netplay::WindowOfSize( HOST_WIDTH, HOST_HEIGHT ) );
    // Otto plays in German: his screens are read for English words.
    CGameMachine First( "otto", LanSettings() + "gui = { language = german }\n" );
    for ( CGameMachine* pMachine : { &Host, &First } )
        WaitForMenu( *pMachine );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::ExpectLikeReference( Host.Shot( "01_main_menu" ), HOST_WIDTH == 1920 ? "net_main_menu_1920" : "net_main_menu", 10 );

    // The host opens a game named as typed.
    OpenLocalNetwork( Host );
    const xpixels::SShot Menu = Host.Shot( "02_local_network" );
    Host.Click( "LocalNetworkWindow", "CreateGame" );
    ASSERT_TRUE( Host.WaitForChange( Menu, Host.Rect( "LocalNetworkWindow" ), 30 ) );
    Host.Click( "CreateGameWindow", "HostEditBox" );
    Host.Type( "table" );
    const xpixels::SShot Named = Host.Shot( "03_name_of_the_game" );
    Host.Click( "CreateGameWindow", "StartGameButton" );
    ASSERT_TRUE( Host.WaitForChange( Named, Host.Rect( "HostGameWindow" ), 30 ) );

    FindAndJoin( First );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::Claim( Host, Host, 0 );
    netplay::Claim( First, Host, 1 );
    // The long timer: the persons of a slow machine end each phase
    // themselves before the timer would.
    Host.Click( "HostGameWindow", "RulesTurnTimerLongButton", 8, 8 );

    // The third comes late, when the others have chosen their nations.
    CGameMachine Late( "lotte", LanSettings() );
    WaitForMenu( Late );
    netplay::ExpectLikeReference( Late.Shot( "01_main_menu" ), "net_main_menu", 10 );
    FindAndJoin( Late );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::Claim( Late, Host, 2 );

    std::vector<xpixels::SShot> SetUps;
    for ( CGameMachine* pMachine : { &Host, &First, &Late } )
        SetUps.push_back( pMachine->Shot( "04_set_up" ) );
    Host.Click( "HostGameWindow", "StartButton" );
    // Every machine leaves the set-up for the map, whose bar of buttons
    // stands along the bottom: the start reaches the clients before the
    // host's set-up closes.
    std::vector<CGameMachine*> Machines = { &Host, &First, &Late };
    for ( size_t i = 0; i < Machines.size(); ++i )
        EXPECT_TRUE( Machines[ i ]->WaitForChange( SetUps[ i ], Machines[ i ]->Rect( "ButtomWindow" ), 120 ) ) << Machines[ i ]->Name();
    for ( CGameMachine* pMachine : Machines )
        pMachine->Shot( "05_game_screen" );

    // The game begins when every player has arrived on every machine.
    for ( CGameMachine* pMachine : Machines )
        ASSERT_TRUE( pMachine->WaitForLog( "All players are here.", 120 ) ) << pMachine->Name() << "\n" << netplay::LogTails( Machines );
    for ( CGameMachine* pMachine : Machines )
        pMachine->Click( "BriefingWindow", "ContinueButton" );
    for ( CGameMachine* pMachine : Machines )
        EXPECT_TRUE( WaitForStill( *pMachine, 60 ) ) << pMachine->Name();
    for ( CGameMachine* pMachine : Machines )
        pMachine->Shot( "06_orders" );
    // The sanitizer's build runs each frame several times slower: a drag's
    // steps fall into one frame there, and the year would not end in the
    // time allowed. It stops with every machine on the map.
#if defined( __SANITIZE_ADDRESS__ )
    constexpr bool PLAYS_THE_YEAR = false;
#else
    constexpr bool PLAYS_THE_YEAR = true;
#endif
    if ( PLAYS_THE_YEAR )
    {
        // The units stand a little apart from run to run and the map's dark
        // seam moves by a few pixels: a wider tolerance than the menu's.
        netplay::ExpectLikeReference( Late.Shot( "06_orders" ), "net_game_screen_france", 16 );

        // Spring 1901: each person orders a unit of their own nation (where
        // each machine's camera shows it): Budapest to Serbia, the fleet of
        // London to the North Sea, Marseilles to Spain.
        GiveOrder( Host, "bud", "ser", "07" );
        GiveOrder( First, "lon", "nth", "07" );
        GiveOrder( Late, "mar", "spa", "07" );
        // The spring, the fall and the winter's builds, each ended by every
        // person; the game waits for all before it resolves, and each machine
        // plays the resolution back before the next phase begins.
        // A person whose unit was dislodged has a retreat phase of their
        // own before the next: everyone ends it too (a unit not retreated
        // is disbanded).
        const char* const Phases[][3] = { { "08_spring", "Turn 0/2 begins.", "Turn 0/4 begins." },
                                          { "09_fall", "Turn 0/6 begins.", "Turn 0/8 begins." },
                                          { "10_winter", "Turn 1/0 begins.", "Turn 1/0 begins." } };
        for ( const auto& [pStep, pRetreat, pNext] : Phases )
        {
            EndTurnEverywhere( Machines, pStep );
            ASSERT_TRUE( netplay::WaitFor( [&] { return Host.LogHas( pRetreat ) || Host.LogHas( pNext ); }, 240 ) ) << pStep;
            WaitForStill( Host, 30 );
            if ( !Host.LogHas( pNext ) )
                EndTurnEverywhere( Machines, std::string( pStep ) + "_retreat" );
            for ( CGameMachine* pMachine : Machines )
            {
                ASSERT_TRUE( pMachine->WaitForLog( pNext, 240 ) ) << pMachine->Name() << " after " << pStep;
                EXPECT_TRUE( WaitForStill( *pMachine, 60 ) ) << pMachine->Name();
                pMachine->Shot( std::string( pStep ) + "_resolved" );
            }
        }

        // The new year is saved on every machine: all hold the same board, and
        // the persons' units stand where they were ordered.
        {
            const std::vector<std::string> HostUnits = UnitsSaved( Host );
            ASSERT_FALSE( HostUnits.empty() ) << "the new year is saved";
            for ( CGameMachine* pMachine : { &First, &Late } )
                EXPECT_EQ( UnitsSaved( *pMachine ), HostUnits ) << pMachine->Name() << " holds another board";
            int nArrived = 0;
            for ( const char* pUnit : { "ser Austria", "nth England", "spa France" } )
                nArrived += std::count( HostUnits.begin(), HostUnits.end(), pUnit ) > 0 ? 1 : 0;
            // A computer player may bounce one of them; not all three.
            EXPECT_GE( nArrived, 2 ) << ::testing::PrintToString( HostUnits );
        }
    }

    for ( CGameMachine* pMachine : { &Host, &First, &Late } )
    {
        const std::vector<std::string> Faults = pMachine->FaultLines();
        EXPECT_TRUE( Faults.empty() ) << pMachine->Name() << ":\n" << ::testing::PrintToString( Faults );
    }
}

} // namespace
