// Every screen a player meets, at every window size the game supports: the
// rectangle of everything drawn on the screen's 2D layer is collected, one
// rectangle for each thing the layer holds (a window with all its widgets,
// a text, a banner, a list row's part), and none may reach beyond the
// window, nor lie partly over another unless the list of intended overlaps
// names the pair (tests/gameentry/data/intendedoverlaps.txt); one lying
// wholly on another is placed there on purpose. The game screen's avatars,
// drawn in a 3D view of their own, are each drawn alone and their boxes read
// from the window's pixels, to be checked with the rest. One client runs
// through the screens at each size; the pictures go to the build folder.

#include "tests/gameentry/frontendfixture.h"
#include "mapscreen/orderswindowview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "gameentry/avatarselectionoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/settingsscreen.h"
#include "gameentry/settingsdropdownmenu.h"
#include "gameentry/singleplayersetupscreen.h"
#include "graphics/graphics.h"
#include "graphics/placement.h"
#include "graphics/gfxtype.h"
#include "graphicstypes/textsprite.h"
#include "gui/textbox.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/mapcontroller.h"
#include "adjudication/match.h"
#include "panels/briefingwindows.h"
#include "panels/ingamepanels.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "gui/3dbutton.h"
#include "mapscreen/avatarrow.h"
#include "clientbase/gamesettings.h"
#include "gameentry/hostgamescreen.h"
#include "multiplayer/multiplayermenu.h"
#include "testports.h"

namespace
{
using frontendtest::CFrontEndTest;

struct SBox
{
    std::string Name;
    int x0, y0, x1, y1;
    bool Overlaps( const SBox& Other ) const
    {
        return x0 < Other.x1 && Other.x0 < x1 && y0 < Other.y1 && Other.y0 < y1;
    }
    bool Contains( const SBox& Other ) const
    {
        return x0 <= Other.x0 && y0 <= Other.y0 && Other.x1 <= x1 && Other.y1 <= y1;
    }
};


std::string NameOf( const CGraphicalObjectInterface* pObject )
{
    const std::string Own = pObject->GetName().GetCharPtr();
    if ( !Own.empty() )
        return Own;
    // A text's type is not asked for: texts are named by the test.
    if ( dynamic_cast<const CTextSprite*>( pObject ) )
        return "text";
    if ( auto* pSprite = dynamic_cast<const CSpriteBase*>( pObject ) )
        if ( const CGfxType* pType = pSprite->GetType() )
            return pType->GetName().GetCharPtr();
    return "?";
}

// The union of the rectangles of an object and its children that are drawn
// (the children of a hidden object are drawn all the same); false when
// nothing is.
bool DrawnBox( const CGraphicalObjectInterface* pObject, SBox& Box )
{
    bool bAny = false;
    const SSize16 Size = pObject->GetSize();
    if ( pObject->IsVisible() && Size.nWidth > 0 && Size.nHeight > 0 )
    {
        const SPosition At = pObject->GetPosition();
        Box = { Box.Name, int( At.x ), int( At.y ), int( At.x ) + Size.nWidth, int( At.y ) + Size.nHeight };
        bAny = true;
    }
    for ( const CGraphicalObjectInterface* pChild = pObject->GetFirstChild(); pChild; pChild = pChild->GetNextSibling() )
    {
        SBox Child{ Box.Name, 0, 0, 0, 0 };
        if ( !DrawnBox( pChild, Child ) )
            continue;
        if ( !bAny )
            Box = Child;
        else
            Box = { Box.Name, std::min( Box.x0, Child.x0 ), std::min( Box.y0, Child.y0 ), std::max( Box.x1, Child.x1 ),
                    std::max( Box.y1, Child.y1 ) };
        bAny = true;
    }
    return bAny;
}

// One box for each thing on the screen's 2D layer that draws anything.
std::vector<SBox> DrawnBoxes( CGraphics& Graphics )
{
    std::vector<SBox> Boxes;
    for ( const CGraphicalObjectInterface* p = Graphics.GetSpriteLayer().GetFirstChild(); p; p = p->GetNextSibling() )
    {
        SBox Box{ NameOf( p ), 0, 0, 0, 0 };
        // The mouse pointer goes wherever the mouse goes.
        if ( Box.Name == "SmallSquarePointer" )
            continue;
        if ( DrawnBox( p, Box ) )
            Boxes.push_back( Box );
    }
    return Boxes;
}

// The pairs of names that a screen lays over each other on purpose.
std::set<std::pair<std::string, std::string>> IntendedOverlaps()
{
    std::set<std::pair<std::string, std::string>> Pairs;
    std::ifstream File( std::string( PALANDRY_TEST_DIR ) + "/data/intendedoverlaps.txt" );
    std::string Line;
    while ( std::getline( File, Line ) )
    {
        if ( Line.empty() || Line[0] == '#' )
            continue;
        std::istringstream Words( Line );
        std::string a, b;
        if ( Words >> a >> b )
        {
            Pairs.emplace( a, b );
            Pairs.emplace( b, a );
        }
    }
    return Pairs;
}

// The Esc key's place on the keyboard, as the platform numbers it.
constexpr int ESCAPE_KEY_OFFSET = 0x01;

struct SSize
{
    int W, H;
};

class ScreenLayoutTest : public CFrontEndTest, public ::testing::WithParamInterface<SSize>
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        const SSize Size = GetParam();
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = " << Size.W << " y = " << Size.H
                                        << " } }\nlast_playername = \"Bea\"\navatar = 0\n";
    }
    // The box of each avatar the game screen shows: the avatar drawn alone
    // through the avatars' view, the box of what it put on the black of the
    // cleared window. The screen is drawn whole again after.
    void AddAvatarBoxes( CGraphics& Graphics, std::vector<SBox>& Boxes )
    {
        auto* pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() );
        if ( !pGame || !pGame->GetAvatarRow() || !pGame->GetAvatarView() )
            return;
        std::vector<CAvatarOption*> Shown;
        for ( CAvatarOption* pRow : pGame->GetAvatarRow()->GetItems() )
            for ( C3dIcon* pIcon : { pRow->GetAvatarIcon(), pRow->GetUniformIcon() } )
                if ( pIcon && pIcon->GetObject() && pIcon->GetObject()->IsVisible() )
                {
                    Shown.push_back( pRow );
                    break;
                }
        for ( CAvatarOption* pRow : Shown )
            pRow->Hide();
        for ( CAvatarOption* pRow : Shown )
        {
            pRow->Show();
            Graphics.RenderAndPresent( pGame->GetAvatarView() );
            xpixels::CXDisplay X;
            xpixels::SShot Picture;
            ASSERT_TRUE( X.Grab( X.FindWindow( CClientApplication::APPLICATION_NAME ), Picture ) );
            pRow->Hide();
            SBox Box{ "avatar", Picture.nWidth, Picture.nHeight, 0, 0 };
            for ( int y = 0; y < Picture.nHeight; ++y )
                for ( int x = 0; x < Picture.nWidth; ++x )
                    if ( Picture.At( x, y ) != 0 )
                        Box = { Box.Name, std::min( Box.x0, x ), std::min( Box.y0, y ), std::max( Box.x1, x + 1 ),
                                std::max( Box.y1, y + 1 ) };
            EXPECT_LT( Box.x0, Box.x1 ) << "an avatar shown draws nothing";
            // The pixels' box in units of the interface, as the rest.
            const float s = Graphics.GetInterfaceScale();
            Box = { Box.Name, int( std::floor( float( Box.x0 ) / s ) ), int( std::floor( float( Box.y0 ) / s ) ),
                    int( std::ceil( float( Box.x1 ) / s ) ), int( std::ceil( float( Box.y1 ) / s ) ) };
            if ( Box.x0 < Box.x1 )
                Boxes.push_back( Box );
        }
        for ( CAvatarOption* pRow : Shown )
            pRow->Show();
        Frames( 1 );
    }

    // Checks the screen as it stands and keeps its picture.
    void CheckScreen( const std::string& Screen )
    {
        // The pointer rests near the right edge, where no screen puts
        // anything (and not so near that the map scrolls), so that no
        // tooltip stands over the picture.
        const SSize Size = GetParam();
        CGraphics* pGraphics = _pApplication->GetGraphics();
        ASSERT_NE( pGraphics, nullptr );
        // The interface is laid out in its own units: 1024 by 768 of them
        // at least, the window's height over 768 pixels each (up to the
        // width's 1024).
        const CPoint Units = pGraphics->GetScreenSize();
        const float fScale = std::max( 1.0f, std::min( float( Size.H ) / 768.0f, float( Size.W ) / 1024.0f ) );
        EXPECT_FLOAT_EQ( pGraphics->GetInterfaceScale(), fScale );
        EXPECT_EQ( Units, CPoint( int( std::lround( float( Size.W ) / fScale ) ), int( std::lround( float( Size.H ) / fScale ) ) ) );
        EXPECT_EQ( pGraphics->GetPixelSize(), CPoint( Size.W, Size.H ) );
        const CPoint Now = _pApplication->GetMouse()->GetPosition();
        PlatformInjectMouseMotion( Window(), Units.x - 16 - Now.x, Units.y / 2 - Now.y );
        Frames( 3 );
        const std::string Label = Screen + "_" + std::to_string( Size.W ) + "x" + std::to_string( Size.H );
        Shot( "layout_" + Label );
        // The window itself stands whole on the display (the test's X server
        // is 2560 x 1440), centred when it is smaller.
        int x = 0, y = 0, w = 0, h = 0;
        PlatformGetWindowPosition( Window(), x, y );
        PlatformGetClientRect( Window(), w, h );
        EXPECT_EQ( CPoint( w, h ), CPoint( Size.W, Size.H ) ) << Label;
        EXPECT_TRUE( x >= 0 && y >= 0 && x + w <= 2560 && y + h <= 1440 ) << Label << ": window at " << x << "," << y;
        if ( Size.W < 2560 )
        {
            EXPECT_EQ( x, ( 2560 - Size.W ) / 2 ) << Label;
        }
        static const std::set<std::pair<std::string, std::string>> s_Intended = IntendedOverlaps();
        std::vector<SBox> Boxes = DrawnBoxes( *pGraphics );
        AddAvatarBoxes( *pGraphics, Boxes );
        for ( size_t i = 0; i < Boxes.size(); ++i )
        {
            const SBox& a = Boxes[i];
            EXPECT_TRUE( a.x0 >= 0 && a.y0 >= 0 && a.x1 <= Units.x && a.y1 <= Units.y )
                << Label << ": " << a.Name << " at (" << a.x0 << "," << a.y0 << ")-(" << a.x1 << "," << a.y1
                << ") leaves the window";
            for ( size_t j = i + 1; j < Boxes.size(); ++j )
            {
                const SBox& b = Boxes[j];
                // A thing wholly on another (a label on its panel, a dialog
                // over the map's bar) is laid there; what sticks out is not.
                if ( a.Overlaps( b ) && !a.Contains( b ) && !b.Contains( a ) && !s_Intended.count( { a.Name, b.Name } ) )
                    ADD_FAILURE() << Label << ": " << a.Name << " (" << a.x0 << "," << a.y0 << ")-(" << a.x1 << ","
                                  << a.y1 << ") lies over " << b.Name << " (" << b.x0 << "," << b.y0 << ")-(" << b.x1
                                  << "," << b.y1 << ")";
            }
        }
    }
};

TEST_P( ScreenLayoutTest, EveryScreenStaysInsideTheWindowAndNothingCoversAnotherUnmeant )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd Close{ this };
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                   CheckScreen( "mainmenu" );
                   // The version line names the release alone, the same in
                   // every build (the letters of the build's checksum,
                   // which change with each build, are not for players).
                   CTextBox* pVersion = pMenu->GetMainWindow()->GetTextBox( CString( "VersionText" ) );
                   ASSERT_NE( pVersion, nullptr );
                   EXPECT_STREQ( pVersion->GetText().GetCharPtr(), CClientApplication::VERSION_NAME );

                   // The screens the main menu opens; Esc leads back from each.
                   for ( const auto& [pButton, pName] : { std::pair{ "MainMenuSettingsButton", "settings" },
                                                          std::pair{ "MainMenuTutorialButton", "tutorial" },
                                                          std::pair{ "MainMenuSandboxButton", "sandbox" },
                                                          std::pair{ "MainMenuCreditsButton", "credits" },
                                                          std::pair{ "GameEntryAvatarButton", "player" } } )
                   {
                       Click( pMenu->GetMainWindow(), pButton );
                       ASSERT_NE( pMenu->GetCurrentScreen(), nullptr ) << pName;
                       CheckScreen( pName );
                       // The settings' drop-downs stand in the settings'
                       // window, whatever the window's size.
                       if ( auto* pSettings = dynamic_cast<CSettingsScreen*>( pMenu->GetCurrentScreen() ) )
                       {
                           SBox Window{ "window", 0, 0, 0, 0 };
                           ASSERT_TRUE( DrawnBox( pSettings->GetWindow()->GetRoot(), Window ) );
                           for ( CTextBox* pHeading : { pSettings->GetResolutionDropDown()->GetHeading(),
                                                        pSettings->GetRefreshDropDown()->GetHeading() } )
                           {
                               const CShortPair At = pHeading->GetPosition(), Size = pHeading->GetSize();
                               const SBox Heading{ "heading", At.GetFirst(), At.GetSecond(), At.GetFirst() + Size.GetFirst(),
                                                   At.GetSecond() + Size.GetSecond() };
                               EXPECT_TRUE( Window.Contains( Heading ) )
                                   << "a drop-down's heading at (" << Heading.x0 << "," << Heading.y0 << ") outside the window ("
                                   << Window.x0 << "," << Window.y0 << ")-(" << Window.x1 << "," << Window.y1 << ")";
                           }
                       }
                       PlatformInjectKey( Window(), ESCAPE_KEY_OFFSET, true );
                       PlatformInjectKey( Window(), ESCAPE_KEY_OFFSET, false );
                       EXPECT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; }, 20 ) ) << pName;
                   }

                   // The lobby's login, before any connection.
                   Click( pMenu->GetMainWindow(), "MainMenuMetaserverButton" );
                   ASSERT_NE( pMenu->GetCurrentScreen(), nullptr );
                   CheckScreen( "lobby_login" );
                   PlatformInjectKey( Window(), ESCAPE_KEY_OFFSET, true );
                   PlatformInjectKey( Window(), ESCAPE_KEY_OFFSET, false );
                   EXPECT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; }, 20 ) ) << "lobby";

                   // The local network's games, a game's creation and the
                   // host's set-up with its chat's first line.
                   pMenu->GetApplication()->GetGameSettings()->SetLanGamePort( TestPortOf( TEST_PORTS_GAME, 0 ) );
                   pMenu->GetApplication()->GetGameSettings()->SetLanProbeAddresses( { CString( "127.0.0.1" ) } );
                   Click( pMenu->GetMainWindow(), "MainMenuMultiplayerGameButton" );
                   auto* pLan = dynamic_cast<CMultiplayerMenu*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pLan, nullptr );
                   CheckScreen( "lan" );
                   Click( pLan->GetWindow( "LocalNetworkWindow" ), "CreateGame" );
                   CheckScreen( "lan_create" );
                   Click( pLan->GetWindow( "CreateGameWindow" ), "StartGameButton" );
                   CHostGameScreen* pHost = pLan->GetHostGameScreen();
                   ASSERT_NE( pHost, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pHost->GetUserRows().size() == 1 && pHost->GetChatRowCount() == 1; } ) );
                   CheckScreen( "hostgame" );
                   Click( pHost->GetWindow( "HostGameWindow" ), "BackButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pLan->GetHostGameScreen() == nullptr; } ) );
                   Click( pLan->GetWindow( "LocalNetworkWindow" ), "BackButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; }, 20 ) );

                   // A saved game to list in the load window.
                   std::filesystem::create_directories( "saves" );
                   std::filesystem::copy_file( std::string( PALANDRY_TEST_DIR ) + "/../playthrough/reference/single_spring_1902.txt",
                                               "saves/spring1902.txt", std::filesystem::copy_options::overwrite_existing );
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr );
                   CheckScreen( "singleplayer" );
                   Click( pSetup->GetWindow(), "LoadButton" );
                   ASSERT_EQ( pSetup->GetFileList()->GetItems().size(), 1u );
                   CheckScreen( "singleplayer_load" );
                   Click( pSetup->GetLoadWindow(), "CancelButton" );
                   Frames( 2 );
                   CAvatarSelectionOption* pFrance = nullptr;
                   for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
                       if ( pRow->GetNation()->GetName() == CString( "France" ) )
                           pFrance = pRow;
                   ASSERT_NE( pFrance, nullptr );
                   pFrance->OnPortraitClicked();
                   ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
                   Click( pSetup->GetWindow(), "StartButton" );
                   CMapController* pGame = nullptr;
                   ASSERT_TRUE( RunUntil( [&] {
                       pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() );
                       return pGame != nullptr;
                   } ) );
                   Frames( 5 );
                   CheckScreen( "game" );
                   // The map fills the window to its left and right edges:
                   // neither the table under the map (dark brown) nor the
                   // map's wooden frame shows beside it.
                   {
                       const SSize Size = GetParam();
                       xpixels::CXDisplay X;
                       xpixels::SShot Picture;
                       ASSERT_TRUE( X.Grab( X.FindWindow( CClientApplication::APPLICATION_NAME ), Picture ) );
                       for ( int x : { 2, Size.W - 3 } )
                           for ( int y : { Size.H * 3 / 10, Size.H * 7 / 10, Size.H * 8 / 10 } )
                               for ( uint32_t Wood : { 0x4A3E34u, 0x8B623Cu } )
                                   EXPECT_FALSE( xpixels::Near( Picture.At( x, y ), Wood, 20 ) )
                                       << "the table beside the map at (" << x << "," << y << "): " << std::hex << Picture.At( x, y );
                   }
                   // The scenario's briefing opens the game; the player closes it.
                   if ( pGame->GetMatch()->GetBriefings().GetOpening().IsShown() )
                   {
                       Click( pGame->GetPanels()->GetBriefingWindows()->GetWindow( pGame->GetMatch()->GetBriefings().GetOpening() ),
                              "ContinueButton" );
                       Frames( 2 );
                   }
                   // Every nation's avatar at once, as when the player
                   // speaks to them all: each under its own panel.
                   {
                       std::vector<TNation*> All;
                       for ( TParticipant* pParticipant : pGame->GetGameWorld()->GetParticipants() )
                           All.push_back( pParticipant->GetNation() );
                       pGame->GetAvatars()->ShowAvatars( All );
                       Frames( 2 );
                       CheckScreen( "game_avatars" );
                       pGame->GetAvatars()->ShowAvatars( {} );
                   }
                   pGame->GetGameMenu()->ToggleMenuWindow();
                   CheckScreen( "game_menu" );
                   pGame->GetGameMenu()->ToggleMenuWindow();
                   pGame->GetOrders()->ToggleOrdersWindow();
                   CheckScreen( "game_orders" );
                   pGame->GetOrders()->ToggleOrdersWindow();

                   // At two sizes a turn is played: the picture of its playback.
                   const SSize Size = GetParam();
                   if ( Size.W != 1024 && Size.W != 1920 )
                       return;
                   Click( pGame->GetWindow( CString( "ButtomWindow" ) ), "ResolveButton" );
                   if ( pGame->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) )
                       Click( pGame->GetWindow( CString( "EndOfTurnConfirmDialog" ) ), "OKButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pGame->GetMatch()->GetTurn().IsResolutionPhase(); }, 600 ) );
                   Frames( 30 );
                   CheckScreen( "game_playback" );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Sizes, ScreenLayoutTest,
                          ::testing::Values( SSize{ 1024, 768 }, SSize{ 1280, 720 }, SSize{ 1366, 768 },
                                             SSize{ 1920, 1080 }, SSize{ 2560, 1440 } ),
                          []( const ::testing::TestParamInfo<SSize>& Info ) {
                              return std::to_string( Info.param.W ) + "x" + std::to_string( Info.param.H );
                          } );

} // namespace
