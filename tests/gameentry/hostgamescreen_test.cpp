// Hosting a game on the local network as a player meets it, in the game's
// own window: the main menu's local network button, the LAN menu, the name
// of the game, the host game screen with the player in its user list, its
// load window, and back to the main menu. Screenshots of each step go to the build folder.

#include "tests/gameentry/frontendfixture.h"

#include "adjudication/match.h"
#include "clientbase/gamesettings.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/hostgamescreen.h"
#include "gameentry/selectplayerwindow.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "graphics/graphics.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/mapcontroller.h"
#include "system/inputdevice.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "multiplayer/multiplayermenu.h"
#include "testports.h"

#include <set>

namespace
{
using frontendtest::CFrontEndTest;

class HostGameScreenTest : public CFrontEndTest
{
protected:
    // Opens a hosted game from the main menu: the host game screen with its
    // user and its nation rows.
    CHostGameScreen* HostAGame( CMultiplayerMenu*& pLan, int nPort )
    {
        CMainMenu* pMenu = Menu();
        EXPECT_NE( pMenu, nullptr );
        if ( !pMenu )
            return nullptr;
        // The game port of this test process; nothing is probed beyond this
        // machine.
        pMenu->GetApplication()->GetGameSettings()->SetLanGamePort( TestPortOf( TEST_PORTS_GAME, nPort ) );
        pMenu->GetApplication()->GetGameSettings()->SetLanProbeAddresses( { CString( "127.0.0.1" ) } );
        Click( pMenu->GetMainWindow(), "MainMenuMultiplayerGameButton" );
        pLan = dynamic_cast<CMultiplayerMenu*>( pMenu->GetCurrentScreen() );
        if ( !pLan )
            return nullptr;
        Click( pLan->GetWindow( "LocalNetworkWindow" ), "CreateGame" );
        Click( pLan->GetWindow( "CreateGameWindow" ), "StartGameButton" );
        CHostGameScreen* pScreen = pLan->GetHostGameScreen();
        if ( pScreen && !RunUntil( [&] { return pScreen->GetUserRows().size() == 1 && pScreen->GetNationCount() == 7; } ) )
            return nullptr;
        return pScreen;
    }
    // The screen pixel of a figure's chest: its feet stand at the icon's
    // position on the menu's plane (4 x 3 units over the screen), the
    // uniform's chest at about 1.15 of its own units.
    CPoint ChestOf( C3dIcon* pIcon ) const
    {
        const CMatrix& World = pIcon->GetObject()->GetWorldMatrix();
        const CPoint Size = _pApplication->GetGraphics()->GetScreenSize();
        const float x = World.m[3][0], y = World.m[3][1] + 1.15f * World.m[1][1];
        return CPoint( int( ( x + 2.0f ) / 4.0f * float( Size.x ) ), int( ( 1.5f - y ) / 3.0f * float( Size.y ) ) );
    }
};

// A window shows as its buttons do.
bool ChooserShown( CWindow* pWindow )
{
    auto* pChoose = pWindow ? dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( "QuitButton" ) ) ) : nullptr;
    return pChoose && pChoose->GetSprite()->IsVisible();
}

// The pixels of a rectangle that differ clearly between two shots.
int ChangedPixels( const xpixels::SShot& a, const xpixels::SShot& b, int x0, int y0, int x1, int y1 )
{
    int n = 0;
    for ( int y = y0; y < y1; ++y )
        for ( int x = x0; x < x1; ++x )
            n += xpixels::Near( a.At( x, y ), b.At( x, y ), 40 ) ? 0 : 1;
    return n;
}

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
                   // The nation rows' flags stand where the menu showed only
                   // its backdrop.
                   EXPECT_GT( Difference( LanShot, HostShot, 150, 130, 200, 530 ), 16 );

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

// The player slots are the rows of the nation list: one per nation with
// the player chosen for it on its button; a click on a row's figure gives
// the host that nation, the row's button opens the window in which the
// host picks the nation's computer player.
TEST_F( HostGameScreenTest, TheSlotsAreNationRowsThatTheHostClaimsAndFills )
{
    WriteSettings( "last_playername = \"Hanna\"\navatar = 0\n" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMultiplayerMenu* pLan = nullptr;
                   CHostGameScreen* pScreen = HostAGame( pLan, 2 );
                   ASSERT_NE( pScreen, nullptr );
                   Frames( 2 );
                   const xpixels::SShot Rows = Shot( "hostslots_01_nation_rows" );
                   const std::vector<CAvatarSelectionOption*> NationRows = pScreen->GetNationRows();
                   ASSERT_EQ( NationRows.size(), 7u );
                   // Every row: its nation in the map's order, its player on
                   // its button, a computer player each, none twice.
                   std::set<std::string> Players;
                   for ( size_t n = 0; n < NationRows.size(); ++n )
                   {
                       CAvatarSelectionOption* pRow = NationRows[n];
                       EXPECT_EQ( pRow->GetNation(), pScreen->GetMatch()->GetMap()->GetNations()[n] ) << n;
                       ASSERT_NE( pRow->GetButton(), nullptr ) << n;
                       EXPECT_TRUE( pRow->GetButton()->GetLabelText() == pScreen->GetNationPlayerName( int( n ) ) ) << n;
                       EXPECT_EQ( pRow->GetPlayer()->GetType(), PLAYERTYPE_COMPUTER ) << n;
                       Players.insert( pRow->GetPlayer()->GetName().GetCharPtr() );
                   }
                   EXPECT_EQ( Players.size(), NationRows.size() );

                   // A click on the third row's figure: the host plays that
                   // nation, its row names her and its button offers no
                   // other player.
                   CAvatarSelectionOption* pThird = NationRows[2];
                   const CPoint Chest = ChestOf( pThird->GetUniform() );
                   ClickAt( Chest.x, Chest.y );
                   ASSERT_TRUE( RunUntil( [&] { return pThird->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; }, 60 ) );
                   EXPECT_TRUE( pThird->GetButton()->GetLabelText() == CString( "Hanna" ) );
                   Frames( 2 );
                   EXPECT_EQ( pThird->GetButton()->GetState(), CButton::STATE_DISABLED );
                   const xpixels::SShot Claimed = Shot( "hostslots_02_the_host_plays_the_third_nation" );
                   const SPosition Label = pThird->GetButton()->GetSprite()->GetPosition();
                   EXPECT_GT( ChangedPixels( Rows, Claimed, int( Label.x ), int( Label.y ), int( Label.x ) + 150, int( Label.y ) + 24 ), 40 )
                       << "the row's label changed on the screen";

                   // The fifth row's button opens the select-player window,
                   // which pages to a player no row holds; Choose puts that
                   // player on the fifth nation.
                   CAvatarSelectionOption* pFifth = NationRows[4];
                   TPlayer* pBefore = pFifth->GetPlayer();
                   ClickSprite( pFifth->GetButton()->GetSprite() );
                   CSelectPlayerWindow* pChooser = pScreen->GetSelectPlayerWindow();
                   ASSERT_NE( pChooser, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return ChooserShown( pChooser->GetWindow() ); }, 20 ) );
                   TPlayer* pOffered = pChooser->GetCurrentPlayer();
                   ASSERT_NE( pOffered, nullptr );
                   for ( CAvatarSelectionOption* pRow : NationRows )
                       EXPECT_NE( pRow->GetPlayer(), pOffered ) << "a player no row holds is offered";
                   Frames( 2 );
                   EXPECT_GT( Difference( Claimed, Shot( "hostslots_03_choose_a_player" ), 312, 200, 712, 380 ), 8 );
                   Click( pChooser->GetWindow(), "QuitButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pFifth->GetPlayer() == pOffered; }, 60 ) );
                   EXPECT_NE( pFifth->GetPlayer(), pBefore );
                   EXPECT_TRUE( pScreen->GetNationPlayerName( 4 ) == pOffered->GetName() );
                   EXPECT_FALSE( ChooserShown( pChooser->GetWindow() ) );
                   // A chat line stands under the scenario, clear of the rows.
                   ClickAt( 320, 618 );
                   Type( "Ready" );
                   Frames( 2 );
                   Click( pScreen->GetWindow( "ChatWindow" ), "ChatSendButton" );
                   // Below the line that says the host joined.
                   ASSERT_TRUE( RunUntil( [&] { return pScreen->GetChatRowCount() == 2; }, 60 ) );
                   EXPECT_TRUE( pScreen->GetChatRowText( 0 ) == CString( "Hanna has joined." ) );
                   EXPECT_TRUE( pScreen->GetChatRowText( 1 ) == CString( "Hanna: Ready" ) );
                   EXPECT_TRUE( pScreen->GetChatEdit()->GetUnwrappedText().IsEmpty() );
                   Frames( 2 );
                   Shot( "hostslots_04_the_fifth_nation_has_its_new_player" );
               } ),
               CLIENT_EXIT_OK );
}

// The chosen nation row's highlight ends after the row's button, clear of
// the map's name, description and buttons that stand beside the rows.
TEST_F( HostGameScreenTest, TheChosenRowsHighlightStaysClearOfTheMapBesideTheRows )
{
    WriteSettings( "last_playername = \"Hanna\"\navatar = 0\n" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMultiplayerMenu* pLan = nullptr;
                   CHostGameScreen* pScreen = HostAGame( pLan, 3 );
                   ASSERT_NE( pScreen, nullptr );
                   Frames( 2 );
                   const xpixels::SShot Picture = Shot( "hostslots_05_highlight" );
                   CWindow* pWindow = pScreen->GetWindow( "HostGameWindow" );
                   ASSERT_NE( pWindow, nullptr );
                   int nMapLeft = 1024;
                   for ( const char* pBox : { "MapNameText", "MapDescriptionText" } )
                   {
                       CTextBox* pText = pWindow->GetTextBox( CString( pBox ) );
                       ASSERT_NE( pText, nullptr ) << pBox;
                       nMapLeft = std::min( nMapLeft, int( pText->GetSprite()->GetPosition().x ) );
                   }
                   int nShown = 0;
                   for ( CAvatarSelectionOption* pRow : pScreen->GetNationRows() )
                   {
                       CGraphicalObject* pHighlight = pRow->GetBackground();
                       ASSERT_NE( pHighlight, nullptr );
                       const SPosition At = pHighlight->GetPosition();
                       const int nRight = int( At.x ) + pHighlight->GetSize().nWidth;
                       const SPosition Button = pRow->GetButton()->GetSprite()->GetPosition();
                       EXPECT_GT( nRight, int( Button.x ) + pRow->GetButton()->GetSprite()->GetSize().nWidth ) << "the button lies on it";
                       EXPECT_LT( nRight, nMapLeft ) << "clear of the map's texts";
                       if ( !pHighlight->IsVisible() )
                           continue;
                       ++nShown;
                       // In the window: beyond its right end, the screen's own
                       // background, not the highlight's face.
                       const int y = int( At.y ) + pHighlight->GetSize().nHeight / 2;
                       const uint32_t Face = Picture.Mean( nRight - 12, y - 4, nRight - 6, y + 4 );
                       const uint32_t Beyond = Picture.Mean( nRight + 2, y - 4, nMapLeft - 1, y + 4 );
                       EXPECT_FALSE( xpixels::Near( Face, Beyond, 6 ) ) << "the highlight ends where it says " << std::hex << Face << " " << Beyond;
                   }
                   EXPECT_EQ( nShown, 1 ) << "one row is the chosen one";
               } ),
               CLIENT_EXIT_OK );
}

// The host of a network game with computer players, on the map: a line
// typed into the chat box and sent with Enter leaves the box empty, in the
// window as in the box's text.
TEST_F( HostGameScreenTest, TheGamesChatBoxIsEmptyOnceALineIsSent )
{
    WriteSettings( "last_playername = \"Hanna\"\navatar = 0\n" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMultiplayerMenu* pLan = nullptr;
                   CHostGameScreen* pScreen = HostAGame( pLan, 4 );
                   ASSERT_NE( pScreen, nullptr );
                   Frames( 2 );
                   // The set-up's chat says who joined.
                   ASSERT_TRUE( RunUntil( [&] { return pScreen->GetChatRowCount() == 1; } ) );
                   EXPECT_TRUE( pScreen->GetChatRowText( 0 ) == CString( "Hanna has joined." ) );
                   Frames( 2 );
                   Shot( "hostsetup_01_joined_line" );
                   CAvatarSelectionOption* pFrance = pScreen->GetNationRows()[2];
                   const CPoint Chest = ChestOf( pFrance->GetUniform() );
                   ClickAt( Chest.x, Chest.y );
                   ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; }, 60 ) );
                   Click( pScreen->GetWindow( "HostGameWindow" ), "StartButton" );
                   CMapController* pGame = nullptr;
                   ASSERT_TRUE( RunUntil( [&] { return ( pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() ) ) != nullptr; } ) );
                   ASSERT_TRUE( RunUntil( [&] { return pGame->GetWaitingRoom()->AreAllPlayersHere(); } ) );
                   CFixedWindow* pChat = pGame->GetWindow( CString( "InGameChatWindow" ) );
                   ASSERT_NE( pChat, nullptr );
                   CEditBox* pEdit = pChat->GetEditBox( CString( "ChatWindowEditBox" ) );
                   ASSERT_NE( pEdit, nullptr );
                   const CShortPair Origin = pChat->CFixedWindow::GetPosition();
                   const CShortPair At = pEdit->GetPosition();
                   const int x0 = Origin.GetFirst() + At.GetFirst(), y0 = Origin.GetSecond() + At.GetSecond();
                   ClickAt( x0 + 20, y0 + 10 );
                   Frames( 2 );
                   const xpixels::SShot Empty = Shot( "hostchat_01_empty" );
                   Type( "Bonjour tout le monde" );
                   Frames( 30 );
                   const xpixels::SShot Typed = Shot( "hostchat_02_typed" );
                   PlatformInjectKey( Window(), KEY_RETURN, true );
                   PlatformInjectKey( Window(), KEY_RETURN, false );
                   // The line is read as it arrives: the chat lets its oldest
                   // line go every ten seconds, which a slow frame reaches.
                   std::vector<CString> Lines;
                   ASSERT_TRUE( RunUntil( [&] { return !( Lines = pGame->GetChat()->GetChatLines() ).empty(); }, 60 ) );
                   Frames( 5 );
                   const xpixels::SShot Sent = Shot( "hostchat_03_sent" );
                   EXPECT_TRUE( Lines.front() == CString( "Hanna> Bonjour tout le monde" ) );
                   EXPECT_TRUE( static_cast<CTextBuffer*>( pEdit )->GetText().IsEmpty() );
                   const int nWidth = 400; // the box's width in its type
                   EXPECT_GT( ChangedPixels( Empty, Typed, x0, y0, x0 + nWidth, y0 + 24 ), 100 ) << "the typed line shows";
                   EXPECT_LT( ChangedPixels( Empty, Sent, x0, y0, x0 + nWidth, y0 + 24 ), 10 ) << "and goes once sent";
               } ),
               CLIENT_EXIT_OK );
}
} // namespace
