// The game screen of a single-player game in the whole client, on its window
// under the test's X server, as a player meets it: the speak-to boxes on
// their tabs under the nation panels, the quit confirmation opened, put
// away and confirmed from the game menu, and the map's names kept from under
// the panels and windows. Pictures of the X window are kept in the build
// folder's screenshots.

#include "tests/gameentry/frontendfixture.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "adjudication/match.h"
#include "gameentry/avatarselectionoption.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "graphics/scene.h"
#include "gui/checkbox.h"
#include "gui/fixedwindow.h"
#include "gui/listbox.h"
#include "gui/textbox.h"
#include "map3d/graphicalmap.h"
#include "map3d/mapcamera.h"
#include "mapscreen/avatarsview.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/cameraview.h"
#include "mapscreen/mapcontroller.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "markers/unitmarker.h"
#include "negotiation/language.h"
#include "panels/briefingwindows.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
#include "panels/nationpanel.h"
#include "platform/render/d3dxmath.h"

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
        if ( pMatch->GetBriefings().GetOpening().IsShown() )
        {
            CFixedWindow* pBriefing = pGame->GetPanels()->GetBriefingWindows()->GetWindow( pMatch->GetBriefings().GetOpening() );
            Click( pBriefing, "ContinueButton" );
        }
        return pMatch->GetBriefings().GetOpening().IsShown() ? nullptr : pGame;
    }
    // Moves the view over the map (eye and look-at point together) so that
    // the middle of the label's letters comes to the screen point; false
    // when the view cannot go there.
    bool PlaceLabelAt( CMapController* pGame, CGraphicalObject* pLabel, float x, float y )
    {
        CDisplayWindow* pView = pGame->GetCamera();
        CMapCamera& Camera = pGame->GetCameraView()->GetMapCamera();
        for ( int nTry = 0; nTry < 4; ++nTry )
        {
            CRect16 Rect;
            if ( !CGraphicalMap::GetLabelScreenRect( pLabel, pView, Rect ) )
                return false;
            const float fNowX = Rect._Position.x + Rect._Size.x / 2.0f, fNowY = Rect._Position.y + Rect._Size.y / 2.0f;
            if ( std::fabs( fNowX - x ) < 2.0f && std::fabs( fNowY - y ) < 2.0f )
                break;
            // The points of the label's plane under both screen points: the
            // view moves by their difference.
            CMatrix ToWorld;
            if ( !d3dx::Inverse( ToWorld, pView->GetCamera()->GetViewMatrix() * pView->GetCamera()->GetProjectionMatrix() ) )
                return false;
            const float fPlane = pLabel->GetWorldMatrix().m[3][1];
            const render::SViewport Viewport = pView->GetViewport();
            auto OnPlane = [&]( float sx, float sy ) {
                const float nx = ( sx - float( Viewport.X ) ) / float( Viewport.Width ) * 2.0f - 1.0f;
                const float ny = 1.0f - ( sy - float( Viewport.Y ) ) / float( Viewport.Height ) * 2.0f;
                CVector4 a = ToWorld.Transform( nx, ny, 0.0f, 1.0f ), b = ToWorld.Transform( nx, ny, 1.0f, 1.0f );
                const CVector3 Near( a.x / a.w, a.y / a.w, a.z / a.w ), Far( b.x / b.w, b.y / b.w, b.z / b.w );
                const float t = ( fPlane - Near.y ) / ( Far.y - Near.y );
                return CVector3( Near.x + ( Far.x - Near.x ) * t, fPlane, Near.z + ( Far.z - Near.z ) * t );
            };
            const CVector3 From = OnPlane( fNowX, fNowY ), To = OnPlane( x, y );
            const CVector3 Shift( From.x - To.x, 0.0f, From.z - To.z );
            Camera.SetView( Camera.GetEye() + Shift, Camera.GetLookAt() + Shift );
            Camera.GiveCamera();
            Frames( 2 );
        }
        // The picture is sharp again a few frames after the view stopped.
        Frames( 6 );
        CRect16 Rect;
        return CGraphicalMap::GetLabelScreenRect( pLabel, pView, Rect ) &&
               std::fabs( Rect._Position.x + Rect._Size.x / 2.0f - x ) < 3.0f && std::fabs( Rect._Position.y + Rect._Size.y / 2.0f - y ) < 3.0f;
    }
    // The label of the province named.
    static CGraphicalObject* LabelOf( CMapController* pGame, const char* pProvince )
    {
        const CGraphicalMap* pMap = pGame->GetGraphicalMap();
        for ( size_t i = 0; i < pMap->GetProvinces().size(); ++i )
            if ( pMap->GetProvinces()[i]->GetName() == CString( pProvince ) )
                return pMap->GetLabels()[i];
        return nullptr;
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

// How many pixels of the rectangle, outside the one left out, differ
// clearly between two pictures of the window.
int ChangedPixels( const xpixels::SShot& A, const xpixels::SShot& B, const CRect16& Rect, const CRect16& Out )
{
    int nChanged = 0;
    for ( int y = std::max( 0, int( Rect._Position.y ) ); y < std::min( A.nHeight, Rect._Position.y + Rect._Size.y ); ++y )
        for ( int x = std::max( 0, int( Rect._Position.x ) ); x < std::min( A.nWidth, Rect._Position.x + Rect._Size.x ); ++x )
        {
            const bool bOut = x >= Out._Position.x && x < Out._Position.x + Out._Size.x && y >= Out._Position.y &&
                              y < Out._Position.y + Out._Size.y;
            nChanged += !bOut && Distance( A.At( x, y ), B.At( x, y ) ) > 40 ? 1 : 0;
        }
    return nChanged;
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
                   ASSERT_NE( pGame->GetAvatars()->GetSpeakToList(), nullptr );
                   const std::vector<CSpeakToOption*> Rows = pGame->GetAvatars()->GetSpeakToList()->GetItems();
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
                   EXPECT_TRUE( pGame->GetAvatars()->GetSpeakToNations().Contains( pEngland->GetNation() ) );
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

// A name of the map that would be cut by a panel or window over it is not
// drawn at all, and is drawn again once the view moves it out: read from
// the window's pixels, with and without the panels, and with the game menu
// opened over the name's new place.
TEST_F( GameScreenAsPlayedTest, AMapNameUnderAPanelIsNotDrawnAndShowsOnceTheViewMovesItOut )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMapController* pGame = StartAsFrance();
                   ASSERT_NE( pGame, nullptr ) << "the game starts with France";
                   PointerAside();
                   CGraphicalObject* pLabel = LabelOf( pGame, "boh" );
                   ASSERT_NE( pLabel, nullptr );
                   // Nearer the map, as a player looks at a part of it.
                   CMapCamera& Camera = pGame->GetCameraView()->GetMapCamera();
                   Camera.SetView( Camera.GetLookAt() + ( Camera.GetEye() - Camera.GetLookAt() ) * 0.6f, Camera.GetLookAt() );
                   Camera.GiveCamera();
                   Frames( 4 );
                   // France's own panel: no speak-to tab hangs under it.
                   CNationPanel* pPanel = pGame->FindNationPanel( pGame->GetGameWorld()->GetFirstLocalNation() );
                   ASSERT_NE( pPanel, nullptr );
                   std::vector<CRect16> PanelRects;
                   pPanel->AddCoveredRects( PanelRects );
                   ASSERT_EQ( PanelRects.size(), 1u );
                   const CRect16 Panel = PanelRects.front();

                   // Bohemia's name half under the panel's lower edge.
                   ASSERT_TRUE( PlaceLabelAt( pGame, pLabel, Panel._Position.x + Panel._Size.x / 2.0f,
                                              float( Panel._Position.y + Panel._Size.y ) ) );
                   CRect16 Name;
                   ASSERT_TRUE( CGraphicalMap::GetLabelScreenRect( pLabel, pGame->GetCamera(), Name ) );
                   const xpixels::SShot Under = Shot( "gamescreen_asplayed_06_name_under_panel" );
                   const xpixels::SShot UnderAgain = Shot( "gamescreen_asplayed_06_name_under_panel_again" );
                   EXPECT_LT( ChangedPixels( Under, UnderAgain, Name, Panel ), 5 ) << "the picture holds still";
                   // Without the panels the name is drawn whole: below the
                   // panel's edge its letters were missing.
                   for ( CNationPanel* pEach : pGame->GetPanels()->GetNationPanels() )
                       pEach->Hide();
                   Frames( 4 );
                   const xpixels::SShot Bare = Shot( "gamescreen_asplayed_07_name_without_panels" );
                   EXPECT_GT( ChangedPixels( Under, Bare, Name, Panel ), 20 )
                       << "letters of a name under the panel stand below its edge";
                   pGame->LayoutNegotiationPanels( true );
                   Frames( 4 );

                   // The view moves the name beside the game menu's place: it is
                   // drawn, and goes while the menu stands over part of it.
                   CFixedWindow* pBar = pGame->GetWindow( CString( "ButtomWindow" ) );
                   CFixedWindow* pMenu = pGame->GetWindow( CString( "SinglePlayerFloater" ) );
                   ASSERT_NE( pMenu, nullptr );
                   Click( pBar, "sandboxwindowtogglebutton" );
                   std::vector<CRect16> MenuRects;
                   pMenu->AddCoveredRects( MenuRects );
                   ASSERT_EQ( MenuRects.size(), 1u ) << "the game menu is up";
                   const CRect16 Menu = MenuRects.front();
                   Click( pBar, "sandboxwindowtogglebutton" );
                   ASSERT_TRUE( PlaceLabelAt( pGame, pLabel, float( Menu._Position.x + Menu._Size.x ), Menu._Position.y + Menu._Size.y / 2.0f ) );
                   ASSERT_TRUE( CGraphicalMap::GetLabelScreenRect( pLabel, pGame->GetCamera(), Name ) );
                   PointerAside();
                   // A few more frames, so that a slow machine has shown the
                   // sharp picture of the view that stopped.
                   Frames( 6 );
                   const xpixels::SShot Out = Shot( "gamescreen_asplayed_08_name_moved_out" );
                   Click( pBar, "sandboxwindowtogglebutton" );
                   PointerAside();
                   Frames( 6 );
                   const xpixels::SShot MenuUp = Shot( "gamescreen_asplayed_09_name_under_menu" );
                   EXPECT_GT( ChangedPixels( Out, MenuUp, Name, Menu ), 20 ) << "the name shows once moved out, and goes under the menu";
                   // Far from the menu the map looks the same with the menu up.
                   const CRect16 Far( CPoint16( 860, 120 ), CPoint16( 140, 200 ) );
                   EXPECT_LT( ChangedPixels( Out, MenuUp, Far, Menu ), 5 );
                   Click( pBar, "sandboxwindowtogglebutton" );

                   // The list of the turn's orders stands on a background of
                   // its own, which keeps names clear as a window does.
                   CListBox<CCurrentOrderOption>* pOrders = pGame->GetMarkers()->GetOrderList();
                   ASSERT_NE( pOrders, nullptr );
                   ASSERT_NE( pOrders->GetBackground(), nullptr );
                   std::vector<CRect16> OrderRects;
                   pOrders->AddCoveredRects( OrderRects );
                   ASSERT_EQ( OrderRects.size(), 1u ) << "the orders list covers its background";
                   const SPosition At = pOrders->GetBackground()->GetPosition();
                   EXPECT_EQ( CPoint( OrderRects.front()._Position.x, OrderRects.front()._Position.y ), CPoint( int( At.x ), int( At.y ) ) );
               } ),
               CLIENT_EXIT_OK );
}

// The board's pieces (supply centres and units) as a player meets them on
// the first view of a game, against the panels over the map as the screen
// lays them out, at a window of the size given.
struct SOpeningSize
{
    int W, H;
    // At 4:3 every unit of the board stands clear at the first view, and
    // every supply centre but those the board's height leaves at its ends
    // under the panels or the bars; at wider shapes the player's home.
    bool bWholeBoard;
};

class OpeningViewTest : public GameScreenAsPlayedTest, public ::testing::WithParamInterface<SOpeningSize>
{
protected:
    void SetUp() override
    {
        GameScreenAsPlayedTest::SetUp();
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = " << GetParam().W << " y = " << GetParam().H
                                        << " } }\nlast_playername = \"Bea\"\navatar = 0\n";
    }

    struct SPiece
    {
        std::string Name;
        CRect16 Box; // on the screen, in the interface's units
        float fNorth; // how far north on the map
        bool bFrench; // France's home centre or unit
        bool bUnit;
    };
    // Where each piece stands on the screen through the camera as it is.
    static std::vector<SPiece> Pieces( CMapController* pGame, CGraphics& Graphics )
    {
        CCamera* pCamera = pGame->GetCamera()->GetCamera();
        const CMatrix ToScreen = pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix();
        const CGraphicalMap* pMap = pGame->GetGraphicalMap();
        const TNation* pFrance = pGame->GetGameWorld()->GetFirstLocalNation();
        std::vector<SPiece> All;
        for ( const TProvince* pProvince : pGame->GetMatch()->GetMap()->GetProvinces() )
            if ( pProvince->IsSupplyCenter() )
            {
                const CMatrix Frame = pMap->GetFrameMatrix( pProvince->GetName() + CString( "_center" ) );
                All.push_back( { pProvince->GetName().GetCharPtr() + std::string( "'s supply centre" ),
                                 CCameraView::PieceRect( Frame, false, ToScreen, Graphics.GetScreenSize() ), Frame.m[3][2],
                                 pProvince->GetHomeNation() == pFrance, false } );
            }
        for ( CMapMarker* pMarker : pGame->GetMarkers()->GetLiveMarkers() )
            if ( const auto* pUnit = dynamic_cast<const CUnitMarker*>( pMarker ) )
            {
                const CMatrix Frame = pMap->GetObjectMatrix( pUnit->GetLocation() );
                All.push_back( { std::string( "the unit in " ) + pUnit->GetLocation()->GetName().GetCharPtr(),
                                 CCameraView::PieceRect( Frame, true, ToScreen, Graphics.GetScreenSize() ), Frame.m[3][2],
                                 pUnit->GetLocation()->GetProvince()->GetHomeNation() == pFrance, true } );
            }
        return All;
    }
    // What stands over the map: the windows and panels up (the bars, the
    // nation panels and their tabs, the orders list), the talks' panels
    // and the phase's banners.
    std::vector<CRect16> Panels( CMapController* pGame ) const
    {
        std::vector<CRect16> Covered = _pApplication->GetGui()->GetCoveredRects();
        for ( const CGraphicalConversation* pPanel : pGame->GetPanels()->GetConversationPanels() )
            pPanel->AddCoveredRects( Covered );
        pGame->GetButtonBar()->AddBarRects( Covered );
        return Covered;
    }
    // Adds a failure for the piece unless it stands in the window clear of
    // every panel; whether it does.
    static bool ExpectClear( const SPiece& Piece, const std::vector<CRect16>& Covered, CPoint Screen, const std::string& When )
    {
        const CRect16& b = Piece.Box;
        if ( b._Position.x < 0 || b._Position.y < 0 || b._Position.x + b._Size.x > Screen.x || b._Position.y + b._Size.y > Screen.y )
        {
            ADD_FAILURE() << When << ": " << Piece.Name << " at (" << b._Position.x << "," << b._Position.y << ") lies beyond the window";
            return false;
        }
        for ( const CRect16& c : Covered )
            if ( b._Position.x < c._Position.x + c._Size.x && c._Position.x < b._Position.x + b._Size.x &&
                 b._Position.y < c._Position.y + c._Size.y && c._Position.y < b._Position.y + b._Size.y )
            {
                ADD_FAILURE() << When << ": " << Piece.Name << " (" << b._Position.x << "," << b._Position.y << ")-("
                              << b._Position.x + b._Size.x << "," << b._Position.y + b._Size.y << ") lies under the panel ("
                              << c._Position.x << "," << c._Position.y << ")-(" << c._Position.x + c._Size.x << ","
                              << c._Position.y + c._Size.y << ")";
                return false;
            }
        return true;
    }
    // The pointer at the screen's point until the view stops moving.
    bool ScrollWithPointerAt( CMapController* pGame, int x, int y )
    {
        const CPoint Now = _pApplication->GetMouse()->GetPosition();
        PlatformInjectMouseMotion( Window(), x - Now.x, y - Now.y );
        const CMapCamera& Camera = pGame->GetCameraView()->GetMapCamera();
        CVector3 Last = Camera.GetLookAt();
        int nStill = -5;
        const bool bStopped = RunUntil(
            [&] {
                const CVector3 At = Camera.GetLookAt();
                const bool bStill = std::hypot( At.x - Last.x, At.z - Last.z ) < 1e-3f;
                nStill = bStill ? nStill + 1 : std::min( nStill, 0 );
                Last = At;
                return nStill >= 10;
            },
            600 );
        PointerAside();
        Frames( 6 );
        return bStopped;
    }
};

TEST_P( OpeningViewTest, ThePiecesStandClearOfThePanelsAtTheFirstViewAndByScrollingToTheEdges )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMapController* pGame = StartAsFrance();
                   ASSERT_NE( pGame, nullptr ) << "the game starts with France";
                   PointerAside();
                   Frames( 6 );
                   CGraphics& Graphics = *_pApplication->GetGraphics();
                   const CPoint Screen = Graphics.GetScreenSize();
                   const std::string Size = std::to_string( GetParam().W ) + "x" + std::to_string( GetParam().H );
                   Shot( "gamescreen_asplayed_10_opening_" + Size );
                   const std::vector<CRect16> Covered = Panels( pGame );
                   ASSERT_GE( Covered.size(), 8u ) << "the panels and bars are up";
                   std::vector<SPiece> All = Pieces( pGame, Graphics );
                   ASSERT_GT( All.size(), 50u ) << "the board's 34 supply centres and 22 units";
                   // Where the whole board does not fit between the bands
                   // at the first view's distance, the pieces that stick out
                   // at its northern and southern ends may stand under them.
                   int nTop = 0, nBottom = Screen.y;
                   for ( const CNationPanel* pPanel : pGame->GetPanels()->GetNationPanels() )
                   {
                       std::vector<CRect16> Rects;
                       pPanel->AddCoveredRects( Rects );
                       for ( const CRect16& r : Rects )
                           nTop = std::max( nTop, r._Position.y + r._Size.y );
                   }
                   // The speak-to tabs under them.
                   std::vector<CRect16> Tabs;
                   pGame->GetAvatars()->GetSpeakToList()->AddCoveredRects( Tabs );
                   ASSERT_FALSE( Tabs.empty() );
                   for ( const CRect16& r : Tabs )
                       nTop = std::max( nTop, r._Position.y + r._Size.y );
                   std::vector<CRect16> Bars;
                   pGame->GetButtonBar()->AddBarRects( Bars );
                   for ( const CRect16& r : Bars )
                       nBottom = std::min( nBottom, int( r._Position.y ) );
                   int nNorth = Screen.y, nSouth = 0;
                   for ( const SPiece& Piece : All )
                   {
                       nNorth = std::min( nNorth, int( Piece.Box._Position.y ) );
                       nSouth = std::max( nSouth, Piece.Box._Position.y + Piece.Box._Size.y );
                   }
                   const int nExcess = std::max( 0, ( nSouth - nNorth ) - ( nBottom - nTop ) );
                   std::cout << "At " << Size << " the board's pieces span " << nSouth - nNorth << " of the screen's height; "
                             << nBottom - nTop << " stand between the panels and the bars\n";
                   int nFrench = 0, nUnder = 0;
                   for ( const SPiece& Piece : All )
                   {
                       nFrench += Piece.bFrench;
                       const bool bAtAnEnd = Piece.Box._Position.y - nNorth < nExcess || nSouth - ( Piece.Box._Position.y + Piece.Box._Size.y ) < nExcess;
                       if ( Piece.bFrench || ( GetParam().bWholeBoard && Piece.bUnit ) )
                           ExpectClear( Piece, Covered, Screen, "the first view at " + Size );
                       else if ( GetParam().bWholeBoard && !bAtAnEnd )
                           ExpectClear( Piece, Bars, Screen, "the first view at " + Size ) &&
                               ExpectClear( Piece, { CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( Screen.x ), int16_t( nTop ) ) ) }, Screen,
                                            "the first view at " + Size );
                       nUnder += !( Piece.Box._Position.y >= nTop && Piece.Box._Position.y + Piece.Box._Size.y <= nBottom );
                   }
                   std::cout << "At " << Size << " " << nUnder << " of the board's " << All.size()
                             << " pieces stand under the panels or the bars at the first view\n";
                   EXPECT_EQ( nFrench, 6 ) << "France's three home centres and three units";

                   // Scrolled as far north and as far south as the view goes,
                   // the northernmost and southernmost pieces stand clear.
                   const auto Northernmost = []( const std::vector<SPiece>& Now ) {
                       return *std::max_element( Now.begin(), Now.end(),
                                                 []( const SPiece& a, const SPiece& b ) { return a.fNorth < b.fNorth; } );
                   };
                   const auto Southernmost = []( const std::vector<SPiece>& Now ) {
                       return *std::min_element( Now.begin(), Now.end(),
                                                 []( const SPiece& a, const SPiece& b ) { return a.fNorth < b.fNorth; } );
                   };
                   ASSERT_TRUE( ScrollWithPointerAt( pGame, Screen.x / 2, 2 ) ) << "the view stops at the map's top";
                   Shot( "gamescreen_asplayed_11_north_" + Size );
                   ExpectClear( Northernmost( Pieces( pGame, Graphics ) ), Panels( pGame ), Screen, "scrolled north at " + Size );
                   ASSERT_TRUE( ScrollWithPointerAt( pGame, Screen.x / 2, Screen.y - 2 ) ) << "the view stops at the map's bottom";
                   Shot( "gamescreen_asplayed_12_south_" + Size );
                   ExpectClear( Southernmost( Pieces( pGame, Graphics ) ), Panels( pGame ), Screen, "scrolled south at " + Size );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Sizes, OpeningViewTest,
                          ::testing::Values( SOpeningSize{ 1024, 768, true }, SOpeningSize{ 1920, 1080, false },
                                             SOpeningSize{ 2560, 1440, false } ),
                          []( const ::testing::TestParamInfo<SOpeningSize>& Info ) {
                              return std::to_string( Info.param.W ) + "x" + std::to_string( Info.param.H );
                          } );

} // namespace
