// Hosting a game on the local network as a player meets it, in the game's
// own window: the main menu's local network button, the LAN menu, the name
// of the game, the host game screen with the player in its user list, its
// load window, and back to the main menu. Screenshots of each step go to the build folder.

#include "tests/gameentry/frontendfixture.h"

#include "client/gamesettings.h"
#include "gameentry/hostgamescreen.h"
#include "multiplayer/multiplayermenu.h"
#include "testports.h"

namespace
{
using frontendtest::CFrontEndTest;

class HostGameScreenTest : public CFrontEndTest
{
};

// How far apart two shots are over a rectangle (the largest channel
// difference of their means).
int Difference( const xpixels::SShot& a, const xpixels::SShot& b, int x0, int y0, int x1, int y1 )
{
    const uint32_t ma = a.Mean( x0, y0, x1, y1 ), mb = b.Mean( x0, y0, x1, y1 );
    int nMost = 0;
    for ( int nShift : { 0, 8, 16 } )
        nMost = std::max( nMost, std::abs( int( ( ma >> nShift ) & 0xFF ) - int( ( mb >> nShift ) & 0xFF ) ) );
    return nMost;
}

TEST_F( HostGameScreenTest, TheLocalNetworkButtonLeadsToHostingAGameAndBack )
{
    WriteSettings( "last_playername = \"Hanna\"\navatar = 0\n" );
    EXPECT_EQ( Run( [&] {
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   // The game port of this test process; nothing is probed
                   // beyond this machine.
                   pMenu->GetApplication()->GetGameSettings()->SetLanGamePort( TestPortOf( TEST_PORTS_GAME, 0 ) );
                   pMenu->GetApplication()->GetGameSettings()->SetLanProbeAddresses( { CString( "127.0.0.1" ) } );
                   const xpixels::SShot MenuShot = Shot( "lan_01_main_menu" );
                   Click( pMenu->GetMainWindow(), "MainMenuMultiplayerGameButton" );
                   auto* pLan = dynamic_cast<CMultiplayerMenu*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pLan, nullptr );
                   EXPECT_EQ( pLan->GetRowTexts(), std::vector<CString>{ CString( "Refresh to see games." ) } );
                   const xpixels::SShot LanShot = Shot( "lan_02_local_network_menu" );
                   EXPECT_GT( Difference( MenuShot, LanShot, 256, 128, 768, 640 ), 8 );

                   Click( pLan->GetWindow( "LocalNetworkWindow" ), "CreateGame" );
                   Shot( "lan_03_name_of_the_game" );
                   Click( pLan->GetWindow( "CreateGameWindow" ), "StartGameButton" );
                   CHostGameScreen* pScreen = pLan->GetHostGameScreen();
                   ASSERT_NE( pScreen, nullptr );
                   EXPECT_TRUE( pScreen->IsHost() );
                   ASSERT_TRUE( RunUntil( [&] { return pScreen->GetUserRows().size() == 1 && pScreen->GetNationCount() == 7; } ) );
                   EXPECT_TRUE( pScreen->GetUserRows()[0]->GetName() == CString( "Hanna" ) );
                   EXPECT_EQ( pMenu->GetGameSession(), pLan->GetSession() );
                   Frames( 2 );
                   const xpixels::SShot HostShot = Shot( "lan_04_host_game_screen" );
                   // The nation rows stand where the menu showed only its backdrop.
                   EXPECT_GT( Difference( LanShot, HostShot, 96, 150, 250, 440 ), 16 );

                   // The host's load button opens the saved games; Cancel
                   // closes them again.
                   Click( pScreen->GetWindow( "HostGameWindow" ), "LoadButton" );
                   Frames( 2 );
                   const xpixels::SShot LoadShot = Shot( "lan_04b_load_a_saved_game" );
                   EXPECT_GT( Difference( HostShot, LoadShot, 390, 300, 630, 460 ), 8 );
                   Click( pScreen->GetWindow( "LoadWindow" ), "CancelButton" );
                   Frames( 2 );
                   EXPECT_LE( Difference( HostShot, Shot( "lan_04c_back_to_the_set_up" ), 390, 300, 630, 460 ), 4 );

                   // Back: the LAN menu with its hint row, no game session.
                   Click( pScreen->GetWindow( "HostGameWindow" ), "BackButton" );
                   Frames( 2 );
                   EXPECT_EQ( pLan->GetHostGameScreen(), nullptr );
                   EXPECT_EQ( pMenu->GetGameSession(), nullptr );
                   Click( pLan->GetWindow( "LocalNetworkWindow" ), "BackButton" );
                   Frames( 2 );
                   EXPECT_EQ( pMenu->GetCurrentScreen(), nullptr );
                   Shot( "lan_05_back_in_the_main_menu" );
                   Click( pMenu->GetMainWindow(), "MainMenuQuitButton" );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
