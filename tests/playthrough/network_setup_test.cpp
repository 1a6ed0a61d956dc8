// A game on the local network as three people start it: three game
// programs side by side, each on its own screen and in its own working
// folder; one hosts, one joins, the third joins late when the others have
// chosen their nations; the host starts the game and no machine's log tells
// of a fault.

#include "networkplay.h"

#include "testports.h"

namespace
{
using netplay::CGameMachine;

std::string LanSettings()
{
    return "lan_game_port = " + std::to_string( TestPortOf( TEST_PORTS_GAME, 0 ) ) +
           "\nlan_probe_addresses = { \"127.0.0.1\" }\n";
}

// Until the main menu stands on the window.
void WaitForMenu( CGameMachine& Machine )
{
    ASSERT_TRUE( Machine.WaitForLog( "Run\n", 120 ) ) << Machine.Name() << "\n" << Machine.Log();
    ASSERT_TRUE( netplay::WaitFor(
        [&] {
            xpixels::SShot Shot;
            // The menu's column of buttons is drawn over the background.
            return Machine.Grab( Shot ) && Shot.nWidth == 1024 && Shot.Mean( 400, 240, 620, 700 ) != 0;
        },
        120 ) )
        << Machine.Name();
}

// Opens the local network's menu from the main menu.
void OpenLocalNetwork( CGameMachine& Machine )
{
    const xpixels::SShot Before = Machine.Shot( "01_main_menu" );
    Machine.Click( "GameEntryMainWindow", "MainMenuMultiplayerGameButton" );
    ASSERT_TRUE( Machine.WaitForChange( Before, 256, 128, 768, 640, 30 ) ) << Machine.Name();
}

// Finds the host's game in the list and joins it. The list shows "Refresh
// to see games." until a search finds a game; a search empties the list
// and fills it again when it ends.
void FindAndJoin( CGameMachine& Machine )
{
    OpenLocalNetwork( Machine );
    // The first row: a check box, and its text to the right.
    constexpr int BOX_X = 320, BOX_Y = 242, TEXT_LEFT = 460, TEXT_TOP = 234, TEXT_RIGHT = 700, TEXT_BOTTOM = 252;
    auto RowShown = []( const xpixels::SShot& Shot ) {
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
        if ( Machine.WaitForChange( Found, 32, 64, 992, 704, 10 ) )
            return;
    }
    FAIL() << Machine.Name() << " found no game to join";
}

// Claims the nation of a row of the set-up's nation list with a click on
// the row's figure, until the host's row names the player (a screen that
// has just opened may not have its rows yet). The rows stand 60 apart from
// (56, 172), each point under its figure (40 to its right, some 45 above
// its feet) and left of its player's button (150 to the right, 40 above).
void Claim( CGameMachine& Machine, CGameMachine& Host, int nRow )
{
    const int x = 56, y = 172 + nRow * 60;
    for ( int nTry = 0; nTry < 5; ++nTry )
    {
        xpixels::SShot Before;
        ASSERT_TRUE( Host.Grab( Before ) );
        Machine.ClickAt( x + 40, y - 45 );
        if ( Host.WaitForChange( Before, x + 156, y - 36, x + 294, y - 20, 10 ) )
            return;
    }
    FAIL() << Machine.Name() << " could not claim row " << nRow;
}

class NetworkPlayTest : public ::testing::Test
{
};

TEST_F( NetworkPlayTest, ThreeMachinesSetUpAGameTogetherWithOneJoiningLate )
{
    CGameMachine Host( "hanna", LanSettings() );
    CGameMachine First( "otto", LanSettings() );
    for ( CGameMachine* pMachine : { &Host, &First } )
        WaitForMenu( *pMachine );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::ExpectLikeReference( Host.Shot( "01_main_menu" ), "net_main_menu", 10 );

    // The host opens a game named as typed.
    OpenLocalNetwork( Host );
    const xpixels::SShot Menu = Host.Shot( "02_local_network" );
    Host.Click( "LocalNetworkWindow", "CreateGame" );
    ASSERT_TRUE( Host.WaitForChange( Menu, 256, 128, 768, 640, 30 ) );
    Host.Click( "CreateGameWindow", "HostEditBox" );
    Host.Type( "table" );
    const xpixels::SShot Named = Host.Shot( "03_name_of_the_game" );
    Host.Click( "CreateGameWindow", "StartGameButton" );
    ASSERT_TRUE( Host.WaitForChange( Named, 32, 64, 992, 704, 30 ) );

    FindAndJoin( First );
    ASSERT_FALSE( HasFatalFailure() );
    Claim( Host, Host, 0 );
    Claim( First, Host, 1 );
    Host.Click( "HostGameWindow", "RulesTurnTimerShortButton", 8, 8 );

    // The third comes late, when the others have chosen their nations.
    CGameMachine Late( "lotte", LanSettings() );
    WaitForMenu( Late );
    FindAndJoin( Late );
    ASSERT_FALSE( HasFatalFailure() );
    Claim( Late, Host, 2 );

    std::vector<xpixels::SShot> SetUps;
    for ( CGameMachine* pMachine : { &Host, &First, &Late } )
        SetUps.push_back( pMachine->Shot( "04_set_up" ) );
    Host.Click( "HostGameWindow", "StartButton" );
    // Every machine leaves the set-up for the map, whose bar of buttons
    // stands along the bottom: the start reaches the clients before the
    // host's set-up closes.
    std::vector<CGameMachine*> Machines = { &Host, &First, &Late };
    for ( size_t i = 0; i < Machines.size(); ++i )
        EXPECT_TRUE( Machines[ i ]->WaitForChange( SetUps[ i ], 0, 720, 1024, 768, 120 ) ) << Machines[ i ]->Name();
    for ( CGameMachine* pMachine : Machines )
        pMachine->Shot( "05_game_screen" );

    for ( CGameMachine* pMachine : { &Host, &First, &Late } )
    {
        const std::vector<std::string> Faults = pMachine->FaultLines();
        EXPECT_TRUE( Faults.empty() ) << pMachine->Name() << ":\n" << ::testing::PrintToString( Faults );
    }
}

} // namespace
