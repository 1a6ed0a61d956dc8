// The load window of the host of a local network game as the host meets it:
// the saved games' rows are drawn over the window, not hidden behind it.

#include "tests/gameentry/frontendfixture.h"

#include "clientbase/gamesettings.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/hostgamescreen.h"
#include "gui/checkbox.h"
#include "multiplayer/multiplayermenu.h"
#include "testports.h"

#include <fstream>

namespace
{
using frontendtest::CFrontEndTest;

// How far apart two colours are, the largest of the channels.
int ColourDistance( uint32_t a, uint32_t b )
{
    // Shifts 0, 8 and 16 pick the three low bytes in turn, and a top byte is ignored. For 0x102030
    // and 0x102850 the channels differ by 32, 8 and 0, so the result is 32.
    int nMost = 0;
    for ( int nShift : { 0, 8, 16 } )
        nMost = std::max( nMost, std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) );
    return nMost;
}

// Adds nothing to the fixture; it gives the test a suite name of its own.
class HostGameLoadTest : public CFrontEndTest
{
};

TEST_F( HostGameLoadTest, TheSavedGamesRowIsDrawnOverTheLoadWindow )
{
    WriteSettings( "last_playername = \"Hanna\"\navatar = 0\n" );
    // The only save written here, which is why the list is later expected to hold one row. The
    // temporary stream closes at the end of its statement, so the file is complete before Run
    // begins.
    std::filesystem::create_directories( "saves" );
    std::ofstream( "saves/quick.txt" ) << "match = { }\n";
    EXPECT_EQ( Run( [&] {
                   // Declared first, so it is destroyed last on every way out of the lambda, the
                   // early return of a failed ASSERT included.
                   SCloseAtEnd CloseAtEnd{ this };
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                   // Port and probe address are set before the click that opens the LAN menu, so
                   // the menu and the hosted game find them in place.
                   pMenu->GetApplication()->GetGameSettings()->SetLanGamePort( TestPortOf( TEST_PORTS_GAME, 2 ) );
                   pMenu->GetApplication()->GetGameSettings()->SetLanProbeAddresses( { CString( "127.0.0.1" ) } );
                   Click( pMenu->GetMainWindow(), "MainMenuMultiplayerGameButton" );
                   auto* pLan = dynamic_cast<CMultiplayerMenu*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pLan, nullptr );
                   Click( pLan->GetWindow( "LocalNetworkWindow" ), "CreateGame" );
                   Click( pLan->GetWindow( "CreateGameWindow" ), "StartGameButton" );
                   CHostGameScreen* pScreen = pLan->GetHostGameScreen();
                   ASSERT_NE( pScreen, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pScreen->GetUserRows().size() == 1; } ) );

                   // The window is opened, cancelled and opened again, so the checks below look at
                   // a second opening. A row added again by it would make the count two.
                   Click( pScreen->GetWindow( "HostGameWindow" ), "LoadButton" );
                   Frames( 2 );
                   Click( pScreen->GetWindow( "LoadWindow" ), "CancelButton" );
                   Frames( 2 );
                   Click( pScreen->GetWindow( "HostGameWindow" ), "LoadButton" );
                   CScrollingFileListBox* pFiles = pScreen->GetFileList();
                   ASSERT_NE( pFiles, nullptr );
                   ASSERT_EQ( pFiles->GetItems().size(), 1u );
                   Frames( 3 );
                   const xpixels::SShot Open = Shot( "hostgameload_01_window" );

                   // The row's face is seen, not the window's back: its middle
                   // differs from the window's empty space beside the Cancel
                   // button.
                   CCheckBox* pBox = pFiles->GetItems().front()->GetCheckBox();
                   ASSERT_NE( pBox, nullptr );
                   CGraphicalObject* pFace = pBox->GetSprite();
                   ASSERT_NE( pFace, nullptr );
                   const SPosition At = pFace->GetPosition();
                   const SSize16 Size = pFace->GetSize();
                   // Four pixels are left out on every side, so the row's edge doesn't colour the
                   // mean. A face at (400, 300) of 200 x 20 is measured from (404, 304) to (596,
                   // 316).
                   const uint32_t RowColour = Open.Mean( int( At.x ) + 4, int( At.y ) + 4, int( At.x ) + Size.nWidth - 4,
                                                         int( At.y ) + Size.nHeight - 4 );
                   // Fixed screen coordinates, x from 532 to 632 and y from 354 to 424. They don't
                   // follow the window, so a changed layout needs new numbers here.
                   const uint32_t BackColour = Open.Mean( 382 + 150, 294 + 60, 382 + 250, 294 + 130 );
                   // One channel differing by 25 or more is enough; a row hidden behind the window
                   // would give nearly the same colour twice.
                   EXPECT_GT( ColourDistance( RowColour, BackColour ), 24 ) << std::hex << RowColour << " vs " << BackColour;

                   Click( pScreen->GetWindow( "LoadWindow" ), "CancelButton" );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
