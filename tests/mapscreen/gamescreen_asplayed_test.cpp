// The game screen of a single-player game in the whole client, on its window
// under the test's X server, as a player meets it: the speak-to boxes on
// their tabs under the nation panels, and the quit confirmation opened,
// put away and confirmed from the game menu. Pictures of the X window are
// kept in the build folder's screenshots.

#include "tests/gameentry/frontendfixture.h"

#include "adjudication/match.h"
#include "gameentry/avatarselectionoption.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gui/checkbox.h"
#include "gui/fixedwindow.h"
#include "gui/listbox.h"
#include "gui/textbox.h"
#include "mapscreen/mapcontroller.h"
#include "mapscreen/speaktooption.h"
#include "negotiation/language.h"
#include "panels/briefingwindows.h"
#include "panels/ingamepanels.h"
#include "panels/nationpanel.h"

namespace
{
using frontendtest::CFrontEndTest;

class GameScreenAsPlayedTest : public CFrontEndTest
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    }

    // From the menu to the map as France, the opening briefing put away;
    // null when a step fails.
    CMapController* StartAsFrance()
    {
        CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
        if ( !pSetup )
            return nullptr;
        CAvatarSelectionOption* pFrance = nullptr;
        for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
            if ( pRow->GetNation()->GetName() == CString( "France" ) )
                pFrance = pRow;
        if ( !pFrance )
            return nullptr;
        pFrance->OnPortraitClicked();
        if ( !RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) )
            return nullptr;
        Click( pSetup->GetWindow(), "StartButton" );
        CMapController* pGame = nullptr;
        if ( !RunUntil( [&] { return ( pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() ) ) != nullptr; } ) )
            return nullptr;
        Frames( 5 );
        Match* pMatch = pGame->GetMatch();
        if ( pMatch->GetBriefing().IsShown() )
        {
            CFixedWindow* pBriefing = pGame->GetPanels()->GetBriefingWindows()->GetWindow( pMatch->GetBriefing() );
            Click( pBriefing, "QuitButton" );
        }
        return pMatch->GetBriefing().IsShown() ? nullptr : pGame;
    }
    // The pointer out of the way of what a picture checks.
    void PointerAside()
    {
        const CPoint Now = _pApplication->GetMouse()->GetPosition();
        PlatformInjectMouseMotion( Window(), 1010 - Now.x, 700 - Now.y );
        Frames( 2 );
    }
};

int Distance( uint32_t a, uint32_t b )
{
    int nMost = 0;
    for ( int nShift : { 0, 8, 16 } )
        nMost = std::max( nMost, std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) );
    return nMost;
}

// Whom the player speaks to is chosen on a tab under each other nation's
// panel: box and name on the tab's parchment, not loose over the map.
TEST_F( GameScreenAsPlayedTest, EachSpeakToBoxHangsOnATabUnderItsNationsPanel )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMapController* pGame = StartAsFrance();
                   ASSERT_NE( pGame, nullptr ) << "the game starts with France";
                   PointerAside();
                   const xpixels::SShot Picture = Shot( "gamescreen_asplayed_01_speakto" );
                   ASSERT_NE( pGame->GetSpeakToList(), nullptr );
                   const std::vector<CSpeakToOption*> Rows = pGame->GetSpeakToList()->GetItems();
                   ASSERT_EQ( Rows.size(), 7u );
                   CSpeakToOption* pEngland = nullptr;
                   for ( CSpeakToOption* pRow : Rows )
                   {
                       const std::string Name = pRow->GetNation()->GetName().GetCharPtr();
                       ASSERT_NE( pRow->GetTab(), nullptr );
                       ASSERT_NE( pRow->GetCheckBox(), nullptr );
                       ASSERT_NE( pRow->GetLabel(), nullptr );
                       if ( Name == "France" )
                       {
                           EXPECT_FALSE( pRow->GetTab()->IsVisible() ) << "nothing to choose for the player's own nation";
                           EXPECT_FALSE( pRow->GetCheckBox()->GetSprite()->IsVisible() );
                           continue;
                       }
                       if ( Name == "England" )
                           pEngland = pRow;
                       CNationPanel* pPanel = pGame->FindNationPanel( pRow->GetNation() );
                       ASSERT_NE( pPanel, nullptr ) << Name;
                       const SPosition Panel = pPanel->GetBackground()->GetPosition();
                       const int nPanelRight = int( Panel.x ) + pPanel->GetBackgroundWidth();
                       const int nPanelBottom = int( Panel.y ) + pPanel->GetBackground()->GetSize().nHeight;
                       const SPosition Tab = pRow->GetTab()->GetPosition();
                       const SSize16 TabSize = pRow->GetTab()->GetSize();
                       const SPosition Box = pRow->GetCheckBox()->GetSprite()->GetPosition();
                       const SPosition Label = pRow->GetLabel()->GetSprite()->GetPosition();
                       EXPECT_TRUE( pRow->GetTab()->IsVisible() ) << Name;
                       // The tab hangs from the panel's lower edge, within its width.
                       EXPECT_GE( int( Tab.x ), int( Panel.x ) ) << Name;
                       EXPECT_LE( int( Tab.x ) + TabSize.nWidth, nPanelRight ) << Name;
                       EXPECT_LE( int( Tab.y ), nPanelBottom ) << Name;
                       EXPECT_GT( int( Tab.y ) + TabSize.nHeight, nPanelBottom ) << Name;
                       // Box and name stand on the tab.
                       for ( const SPosition& At : { Box, Label } )
                       {
                           EXPECT_GE( int( At.x ), int( Tab.x ) ) << Name;
                           EXPECT_LT( int( At.x ), int( Tab.x ) + TabSize.nWidth ) << Name;
                           EXPECT_GE( int( At.y ), int( Tab.y ) ) << Name;
                           EXPECT_LT( int( At.y ), int( Tab.y ) + TabSize.nHeight ) << Name;
                       }
                       // In the window: the tab's parchment at its right end,
                       // and the name's dark letters on it.
                       const int nRight = int( Tab.x ) + TabSize.nWidth;
                       EXPECT_LT( Distance( Picture.Mean( nRight - 8, int( Tab.y ) + 8, nRight - 4, int( Tab.y ) + 20 ), 0xEADCB4 ),
                                  24 )
                           << Name;
                       int nInk = 0;
                       for ( int y = int( Label.y ); y < int( Label.y ) + 14; ++y )
                           for ( int x = int( Label.x ); x < int( Label.x ) + 40; ++x )
                               nInk += Distance( Picture.At( x, y ), 0x1E1E1E ) < 80 ? 1 : 0;
                       EXPECT_GT( nInk, 10 ) << Name << "'s name is written on the tab";
                   }
                   // A click on England's box, where the window shows it, speaks to England.
                   ASSERT_NE( pEngland, nullptr );
                   ClickSprite( pEngland->GetCheckBox()->GetSprite() );
                   EXPECT_TRUE( pEngland->GetCheckBox()->IsChecked() );
                   EXPECT_TRUE( pGame->GetSpeakToNations().Contains( pEngland->GetNation() ) );
                   Shot( "gamescreen_asplayed_02_speakto_england" );
               } ),
               CLIENT_EXIT_OK );
}

// The quit confirmation opened from the game menu is one the screen knows
// to be open: Cancel puts it away, a second Quit opens it again, OK leaves
// for the main menu.
TEST_F( GameScreenAsPlayedTest, TheQuitConfirmationIsShownAsOpenAndLeadsBackToTheMenu )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMapController* pGame = StartAsFrance();
                   ASSERT_NE( pGame, nullptr ) << "the game starts with France";
                   CFixedWindow* pBar = pGame->GetWindow( CString( "ButtomWindow" ) );
                   CFixedWindow* pMenu = pGame->GetWindow( CString( "SinglePlayerFloater" ) );
                   CFixedWindow* pQuit = pGame->GetWindow( CString( "QuitGameConfirmDialog" ) );
                   ASSERT_NE( pQuit, nullptr );
                   const CString Quit( "QuitGameConfirmDialog" );
                   PointerAside();
                   const xpixels::SShot Before = Shot( "gamescreen_asplayed_03_before_quit" );
                   const CShortPair At = pQuit->CFixedWindow::GetPosition();
                   // The title's row of the window, where only the window draws.
                   const int x0 = At.GetFirst() + 16, y0 = At.GetSecond() + 16, x1 = x0 + 200, y1 = y0 + 24;

                   for ( int nTime = 0; nTime < 2; ++nTime )
                   {
                       Click( pBar, "sandboxwindowtogglebutton" );
                       Click( pMenu, "QuitButton" );
                       EXPECT_TRUE( pGame->IsWindowShown( Quit ) ) << "opened the " << nTime + 1 << ". time";
                       PointerAside();
                       const xpixels::SShot Open = Shot( "gamescreen_asplayed_04_quit_open" );
                       EXPECT_GT( Distance( Open.Mean( x0, y0, x1, y1 ), Before.Mean( x0, y0, x1, y1 ) ), 16 ) << "seen";
                       if ( nTime == 0 )
                       {
                           Click( pQuit, "CancelButton" );
                           EXPECT_FALSE( pGame->IsWindowShown( Quit ) );
                           PointerAside();
                           const xpixels::SShot Closed = Shot( "gamescreen_asplayed_05_quit_cancelled" );
                           EXPECT_LT( Distance( Closed.Mean( x0, y0, x1, y1 ), Before.Mean( x0, y0, x1, y1 ) ), 16 ) << "gone";
                       }
                   }
                   Click( pQuit, "OKButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Menu() != nullptr; } ) ) << "OK leaves for the main menu";
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
