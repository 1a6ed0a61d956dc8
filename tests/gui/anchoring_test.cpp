// Anchoring: a widget's position from a corner, an edge's middle or the
// centre of its area, and a window's from the same point of the screen, at
// screens of other sizes than the one the definitions were drawn for.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include "assertionguard.h"

#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/fixedwindow.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/orientation.h"
#include "gui/windowtype.h"
#include "tests/gui/windowfixture.h"

using windowtest::CWidgetTest;
using windowtest::ScreenPoint;

namespace
{
const char* const ANCHOR_GRAPHICS = R"(
spriteTypes = {
    spriteType = { name = "Back" textureFile = "gfx/white.tga" }
    corneredTileSpriteType = { name = "Tiles" textureFile = "gfx/white.tga" size = { x = 64 y = 64 } borderSize = { x = 2 y = 2 } }
}
)";

// Each window is 400 x 300 and places its own point that its orientation
// names at that point of the screen; the white picture is 8 x 8, and a
// button places its whole box so too: "Right" stands in its window's upper
// right corner, "Middle" in the middle of the bar and "Last" with its right
// edge 32 pixels from the bar's.
const char* const ANCHOR_TYPES = R"(
guitypes = {
    windowType = { name = "Free" position = { x = 30 y = 40 } size = { x = 400 y = 300 } }
    windowType = { name = "Centre" orientation = "CENTER" size = { x = 400 y = 300 } }
    windowType = { name = "Lifted" orientation = "CENTER" position = { x = 0 y = -24 } size = { x = 400 y = 300 } }
    windowType = { name = "Corner" orientation = "LOWER_RIGHT" position = { x = -10 y = -20 } size = { x = 400 y = 300 } }
    windowType = { name = "Top" orientation = "UPPER_CENTER" position = { x = 0 y = 8 } size = { x = 400 y = 300 } }
    windowType = { name = "Bottom" orientation = "LOWER_CENTER" size = { x = 400 y = 300 }
        guiButtonType = { name = "Back" quadTextureSprite = "Back" }
        background = "Back"
        guiButtonType = { name = "Right" quadTextureSprite = "Back" orientation = "UPPER_RIGHT" position = { x = 0 y = 4 } }
    }
    windowType = { name = "Left" orientation = "CENTER_LEFT" position = { x = 2 y = 0 } size = { x = 400 y = 300 } }
    windowType = { name = "Right" orientation = "CENTER_RIGHT" position = { x = -2 y = 0 } size = { x = 400 y = 300 } }
    windowType = { name = "Odd" orientation = "CENTER" size = { x = 401 y = 301 } }
    windowType = { name = "Child" parent = "Corner" size = { x = 200 y = 100 } }
    windowType = { name = "OwnAnchor" parent = "Corner" orientation = "UPPER_LEFT" }
    windowType = { name = "Bar" orientation = "LOWER_EDGE" size = { x = 400 y = 48 }
        guiButtonType = { name = "BarBack" quadTextureSprite = "Tiles" }
        background = "BarBack"
        guiButtonType = { name = "First" quadTextureSprite = "Back" position = { x = 60 y = 12 } }
        guiButtonType = { name = "Middle" quadTextureSprite = "Back" orientation = "UPPER_CENTER" position = { x = 0 y = 12 } }
        guiButtonType = { name = "Last" quadTextureSprite = "Back" orientation = "UPPER_RIGHT" position = { x = -32 y = 12 } }
    }
}
)";

CPoint Moved( CPoint Point, int dx, int dy )
{
    return CPoint( Point.x + dx, Point.y + dy );
}

class AnchoringTest : public CWidgetTest
{
protected:
    // The screen of the given size, with the types read for it.
    void UseScreen( int W, int H )
    {
        _pGui.reset();
        _Settings.SetSize( CPoint( W, H ) );
        // Anchoring is measured on a screen of the window's own units.
        _Settings.SetInterfaceScalePercent( 100 );
        _pGraphics = std::make_unique<CGraphics>( new render::CRecordingDevice( uint32_t( W ), uint32_t( H ) ), &_Settings );
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        ReadGraphics( windowtest::BASIC_GRAPHICS );
        ReadGraphics( ANCHOR_GRAPHICS );
        ASSERT_TRUE( ReadGui( ANCHOR_TYPES ) );
        _W = W;
        _H = H;
    }
    CFixedWindow* Open( const char* pName ) { return _pGui->CreateFixedWindow( CString( pName ), &_Scene ); }

    CGraphicsSettings _Settings;
    CScene _Scene;
    int _W = 0, _H = 0;
};
} // namespace

TEST( Orientation, NamesAndPointsOfCornersEdgesAndCentre )
{
    struct
    {
        const char* pName;
        int nCode;
        CPoint Point; // of (1, 2) in a 100 x 50 area
        CPoint Box;   // top-left of a 10 x 6 box anchored at (1, 2)
    } const Cases[] = {
        { "UPPER_LEFT", ORIENTATION_UPPER_LEFT, CPoint( 1, 2 ), CPoint( 1, 2 ) },
        { "UPPER_RIGHT", ORIENTATION_UPPER_RIGHT, CPoint( 101, 2 ), CPoint( 91, 2 ) },
        { "LOWER_LEFT", ORIENTATION_LOWER_LEFT, CPoint( 1, 52 ), CPoint( 1, 46 ) },
        { "LOWER_RIGHT", ORIENTATION_LOWER_RIGHT, CPoint( 101, 52 ), CPoint( 91, 46 ) },
        { "CENTER", ORIENTATION_CENTER, CPoint( 51, 27 ), CPoint( 46, 24 ) },
        { "UPPER_CENTER", ORIENTATION_UPPER_CENTER, CPoint( 51, 2 ), CPoint( 46, 2 ) },
        { "LOWER_CENTER", ORIENTATION_LOWER_CENTER, CPoint( 51, 52 ), CPoint( 46, 46 ) },
        { "CENTER_LEFT", ORIENTATION_CENTER_LEFT, CPoint( 1, 27 ), CPoint( 1, 24 ) },
        { "CENTER_RIGHT", ORIENTATION_CENTER_RIGHT, CPoint( 101, 27 ), CPoint( 91, 24 ) },
        // Names are exact: anything else is the upper left.
        // The edges' names place from their left end.
        { "LOWER_EDGE", ORIENTATION_LOWER_LEFT, CPoint( 1, 52 ), CPoint( 1, 46 ) },
        { "UPPER_EDGE", ORIENTATION_UPPER_LEFT, CPoint( 1, 2 ), CPoint( 1, 2 ) },
        { "center", ORIENTATION_UPPER_LEFT, CPoint( 1, 2 ), CPoint( 1, 2 ) },
        { "", ORIENTATION_UPPER_LEFT, CPoint( 1, 2 ), CPoint( 1, 2 ) },
    };
    for ( const auto& Case : Cases )
    {
        const int nCode = GetOrientationCode( CString( Case.pName ) );
        EXPECT_EQ( nCode, Case.nCode ) << Case.pName;
        EXPECT_EQ( PlaceByOrientation( nCode, 1, 2, 100, 50 ), Case.Point ) << Case.pName;
        EXPECT_EQ( AnchorBox( nCode, 1, 2, 10, 6, 100, 50 ), Case.Box ) << Case.pName;
        // List boxes place their whole box the same way.
        const CPoint16 List = AnchorListBoxPosition( CPoint16( 1, 2 ), CPoint16( 10, 6 ), nCode, 100, 50 );
        EXPECT_EQ( CPoint( List.x, List.y ), Case.Box ) << Case.pName;
    }
}

TEST_F( AnchoringTest, WindowsKeepTheirAnchorAtEverySize )
{
    struct
    {
        const char* pName;
        // The top-left corner on a W x H screen.
        CPoint ( *TopLeft )( int W, int H );
    } const Cases[] = {
        { "Free", []( int, int ) { return CPoint( 30, 40 ); } },
        { "Centre", []( int W, int H ) { return CPoint( W / 2 - 200, H / 2 - 150 ); } },
        { "Lifted", []( int W, int H ) { return CPoint( W / 2 - 200, H / 2 - 150 - 24 ); } },
        { "Odd", []( int W, int H ) { return CPoint( W / 2 - 200, H / 2 - 150 ); } },
        { "Corner", []( int W, int H ) { return CPoint( W - 400 - 10, H - 300 - 20 ); } },
        { "Top", []( int W, int ) { return CPoint( W / 2 - 200, 8 ); } },
        { "Bottom", []( int W, int H ) { return CPoint( W / 2 - 200, H - 300 ); } },
        { "Left", []( int, int H ) { return CPoint( 2, H / 2 - 150 ); } },
        { "Right", []( int W, int H ) { return CPoint( W - 402, H / 2 - 150 ); } },
        // The orientation comes with an inherited position and anchors the
        // window's own size; a window of its own orientation keeps it.
        { "Child", []( int W, int H ) { return CPoint( W - 200 - 10, H - 100 - 20 ); } },
        { "OwnAnchor", []( int, int ) { return CPoint( -10, -20 ); } },
    };
    for ( CPoint Screen : { CPoint( 1024, 768 ), CPoint( 1920, 1080 ), CPoint( 1280, 720 ) } )
    {
        UseScreen( Screen.x, Screen.y );
        for ( const auto& Case : Cases )
        {
            CFixedWindow* pWindow = Open( Case.pName );
            ASSERT_NE( pWindow, nullptr );
            EXPECT_EQ( pWindow->GetTopLeft(), Case.TopLeft( Screen.x, Screen.y ) ) << Case.pName << " " << Screen.x;
            // Its position, as others read it, is where it stands.
            const CPoint TopLeft = Case.TopLeft( Screen.x, Screen.y );
            EXPECT_EQ( pWindow->GetPosition(), CShortPair( int16_t( TopLeft.x ), int16_t( TopLeft.y ) ) ) << Case.pName;
        }
        // The widgets follow the window, and keep their own anchors in it.
        CFixedWindow* pBottom = Open( "Bottom" );
        auto* pRight = dynamic_cast<CButtonStandard*>( pBottom->GetButton( CString( "Right" ) ) );
        ASSERT_NE( pRight, nullptr );
        EXPECT_EQ( ScreenPoint( pRight->GetSprite(), Screen.x, Screen.y ),
                   CPoint( Screen.x / 2 - 200 + 400 - 8, Screen.y - 300 + 4 ) );
    }
}

TEST_F( AnchoringTest, AWindowAnchoredToAnEdgeSpansItWithItsWidgetsAtItsEndsAndMiddle )
{
    for ( CPoint Screen : { CPoint( 1024, 768 ), CPoint( 1366, 768 ), CPoint( 2560, 1440 ) } )
    {
        UseScreen( Screen.x, Screen.y );
        CFixedWindow* pBar = Open( "Bar" );
        ASSERT_NE( pBar, nullptr );
        EXPECT_EQ( pBar->GetTopLeft(), CPoint( 0, Screen.y - 48 ) ) << Screen.x;
        // Its tiled ground covers it edge to edge, at its own height.
        ASSERT_NE( pBar->GetHandle(), nullptr );
        EXPECT_EQ( pBar->GetHandle()->GetSpriteSize(), CShortPair( int16_t( Screen.x ), 48 ) ) << Screen.x;
        const struct
        {
            const char* pName;
            int x;
        } Cases[] = { { "First", 60 }, { "Middle", Screen.x / 2 - 4 }, { "Last", Screen.x - 40 } };
        for ( const auto& Case : Cases )
        {
            auto* pButton = dynamic_cast<CButtonStandard*>( pBar->GetButton( CString( Case.pName ) ) );
            ASSERT_NE( pButton, nullptr ) << Case.pName;
            EXPECT_EQ( ScreenPoint( pButton->GetSprite(), Screen.x, Screen.y ), CPoint( Case.x, Screen.y - 48 + 12 ) )
                << Case.pName << " at " << Screen.x;
            // Its position, as others read it, is where it stands in the bar.
            EXPECT_EQ( pButton->GetPosition(), CShortPair( int16_t( Case.x ), 12 ) ) << Case.pName << " at " << Screen.x;
        }
    }
}

TEST_F( AnchoringTest, DraggingAnAnchoredWindowKeepsItOnTheScreen )
{
    UseScreen( 1920, 1080 );
    CFixedWindow* pWindow = Open( "Bottom" );
    CButtonDrag* pHandle = pWindow->GetHandle();
    ASSERT_NE( pHandle, nullptr );
    auto Drag = [&]( CPoint To ) {
        _Mouse._Position = To;
        pHandle->Activate();
        Frame();
    };
    const CPoint Start = pWindow->GetTopLeft();
    _Mouse._Position = Moved( Start, 2, 2 );
    pHandle->Activate();
    Frame();
    _Mouse._bLeft = true;
    Drag( Moved( Start, 2, 2 ) );
    Drag( Moved( Start, 32, -18 ) );
    EXPECT_EQ( pWindow->GetTopLeft(), Moved( Start, 30, -20 ) );
    // Far down and right: the handle stays on the screen.
    Drag( CPoint( 9000, 9000 ) );
    EXPECT_EQ( pWindow->GetTopLeft(), CPoint( 1920 - 8, 1080 - 8 ) );
    Drag( CPoint( -9000, -9000 ) );
    EXPECT_EQ( pWindow->GetTopLeft(), CPoint( 0, 0 ) );
}

TEST_F( AnchoringTest, LayoutPointsArePlacedFromTheirAnchor )
{
    UseScreen( 1920, 1080 );
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    layout = {
        name = "Places"
        positionType = { name = "Plain" position = { x = 16 y = 96 } }
        positionType = { name = "Bottom" orientation = "LOWER_LEFT" position = { x = 8 y = -33 } }
        positionType = { name = "Top" orientation = "UPPER_CENTER" position = { x = -300 y = 8 } }
    }
}
)" ) );
    CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "Places" ) );
    ASSERT_NE( pLayout, nullptr );
    const CPoint Screen( 1920, 1080 );
    EXPECT_EQ( pLayout->Place( CString( "plain" ), Screen, CPoint() ), CPoint( 16, 96 ) );
    EXPECT_EQ( pLayout->Place( CString( "Bottom" ), Screen, CPoint() ), CPoint( 8, 1080 - 33 ) );
    EXPECT_EQ( pLayout->Place( CString( "Top" ), Screen, CPoint() ), CPoint( 960 - 300, 8 ) );
    // The raw position stays as written; a missing point gives the fallback.
    EXPECT_EQ( pLayout->GetPosition( CString( "Bottom" ) )->GetPosition(), CPoint( 8, -33 ) );
    EXPECT_EQ( pLayout->Place( CString( "Nowhere" ), Screen, CPoint( 1, 2 ) ), CPoint( 1, 2 ) );
}

TEST_F( AnchoringTest, AnUnknownOrientationIsAnErrorOfTheFileThatNamesIt )
{
    UseScreen( 1024, 768 );
    // Every kind of type that reads an orientation refuses a name it does
    // not know; the edges are names of windows only.
    const struct
    {
        const char* pType;
        const char* pName;
    } Cases[] = {
        { R"(windowType = { name = "W" orientation = "%s" size = { x = 10 y = 10 } })", "CENTRE" },
        { R"(windowType = { name = "W" orientation = "%s" size = { x = 10 y = 10 } })", "center" },
        { R"(guiButtonType = { name = "B" quadTextureSprite = "Back" orientation = "%s" })", "LOWER_EDGE" },
        { R"(textBoxType = { name = "T" font = "standard" orientation = "%s" })", "MIDDLE" },
        { R"(editBoxType = { name = "E" font = "standard" orientation = "%s" })", "UPPERLEFT" },
        { R"(listBoxType = { name = "L" orientation = "%s" })", "Center" },
        { R"(layout = { name = "P" positionType = { name = "A" orientation = "%s" } })", "BOTTOM" },
    };
    for ( const auto& Case : Cases )
    {
        const std::filesystem::path File = std::filesystem::temp_directory_path() / "anchoring_unknown_orientation.txt";
        char Text[512];
        std::snprintf( Text, sizeof( Text ), Case.pType, Case.pName );
        std::ofstream( File ) << "guitypes = {\n    " << Text << "\n}\n";
        CGui Gui( _pGraphics.get(), nullptr );
        EXPECT_FALSE( Gui.ReadFile( CString( File.string().c_str() ) ) ) << Text;
        const std::string Errors = Gui.GetReadErrors().GetCharPtr();
        EXPECT_NE( Errors.find( File.string() ), std::string::npos ) << Errors;
        EXPECT_NE( Errors.find( std::string( "Unknown orientation token: " ) + Case.pName ), std::string::npos ) << Errors;
        std::filesystem::remove( File );
    }
    // The known names read cleanly.
    CGui Gui( _pGraphics.get(), nullptr );
    const std::filesystem::path File = std::filesystem::temp_directory_path() / "anchoring_known_orientation.txt";
    std::ofstream( File ) << R"(guitypes = {
    windowType = { name = "W" orientation = "UPPER_EDGE" size = { x = 10 y = 10 }
        guiButtonType = { name = "B" quadTextureSprite = "Back" orientation = "CENTER_RIGHT" } }
    textBoxType = { name = "T" font = "standard" orientation = "LOWER_CENTER" }
})";
    EXPECT_TRUE( Gui.ReadFile( CString( File.string().c_str() ) ) ) << Gui.GetReadErrors().GetCharPtr();
    std::filesystem::remove( File );
}

TEST_F( AnchoringTest, APointMissingFromALayoutIsAFaultTheCallerSees )
{
    UseScreen( 1024, 768 );
    ASSERT_TRUE( ReadGui( R"(guitypes = { layout = { name = "Places" positionType = { name = "Here" position = { x = 4 y = 5 } } } })" ) );
    CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "Places" ) );
    ASSERT_NE( pLayout, nullptr );
    EXPECT_EQ( pLayout->Place( CString( "Here" ), CPoint( 1024, 768 ) ), CPoint( 4, 5 ) );
    CExpectAssertions Expected;
    EXPECT_EQ( pLayout->Place( CString( "Nowhere" ), CPoint( 1024, 768 ) ), CPoint() );
    EXPECT_TRUE( Expected.Saw( "pPoint" ) );
}
