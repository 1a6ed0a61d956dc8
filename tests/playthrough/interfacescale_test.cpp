// The interface grows with the window: at 2560 by 1440 the settings window
// is the picture it is at 1024 by 768, 1.875 times as large, its letters
// drawn sharp at that size rather than stretched; the pointer, moved by the
// X server, finds the buttons where the screen shows them, also once the
// window is resized; the settings offer the interface's size, read back by
// OCR, and keep the size chosen for the next start.

#include "personplay.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "gameentry/gameentryoption.h"
#include "gameentry/settingsdropdownmenu.h"
#include "gameentry/settingsscreen.h"
#include "graphics/graphics.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "screenreader.h"
#include "xcontrol.h"

namespace
{

struct SRect
{
    int x0, y0, x1, y1;
};

SRect RectOf( CGraphicalObjectInterface* pSprite )
{
    const SPosition At = pSprite->GetPosition();
    const SSize16 Size = pSprite->GetSize();
    return { int( At.x ), int( At.y ), int( At.x ) + Size.nWidth, int( At.y ) + Size.nHeight };
}

// The union of an object's and its children's rectangles that are drawn.
SRect DrawnRect( CGraphicalObjectInterface* pObject )
{
    SRect Box{ INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    const SSize16 Size = pObject->GetSize();
    if ( pObject->IsVisible() && Size.nWidth > 0 && Size.nHeight > 0 )
        Box = RectOf( pObject );
    for ( CGraphicalObjectInterface* pChild = pObject->GetFirstChild(); pChild; pChild = pChild->GetNextSibling() )
    {
        const SRect Child = DrawnRect( pChild );
        Box = { std::min( Box.x0, Child.x0 ), std::min( Box.y0, Child.y0 ), std::max( Box.x1, Child.x1 ), std::max( Box.y1, Child.y1 ) };
    }
    return Box;
}

// One channel's value (0 red, 1 green, 2 blue) at a pixel.
int Channel( uint32_t c, int n )
{
    return int( c >> ( 16 - 8 * n ) & 0xFF );
}

// The picture's part (in its pixels) shrunk to the size given, each pixel
// the mean of the pixels it covers.
std::vector<uint32_t> Shrunk( const xpixels::SShot& Shot, const SRect& Part, int nWidth, int nHeight )
{
    std::vector<uint32_t> Out( size_t( nWidth ) * size_t( nHeight ) );
    const double sx = double( Part.x1 - Part.x0 ) / nWidth, sy = double( Part.y1 - Part.y0 ) / nHeight;
    for ( int y = 0; y < nHeight; ++y )
        for ( int x = 0; x < nWidth; ++x )
        {
            const int ax = Part.x0 + int( x * sx ), ay = Part.y0 + int( y * sy );
            const int bx = std::max( ax + 1, Part.x0 + int( ( x + 1 ) * sx ) ), by = std::max( ay + 1, Part.y0 + int( ( y + 1 ) * sy ) );
            double Sum[3] = {};
            int n = 0;
            for ( int py = ay; py < by; ++py )
                for ( int px = ax; px < bx; ++px, ++n )
                    for ( int c = 0; c < 3; ++c )
                        Sum[c] += Channel( Shot.At( px, py ), c );
            uint32_t Mean = 0;
            for ( int c = 0; c < 3; ++c )
                Mean |= uint32_t( std::lround( Sum[c] / n ) ) << ( 16 - 8 * c );
            Out[size_t( y ) * size_t( nWidth ) + size_t( x )] = Mean;
        }
    return Out;
}

// The mean square of the steps in brightness to each pixel's right and
// lower neighbours. Letters drawn sharp at a larger size keep their steps
// as steep, on longer edges: this falls as the size's inverse; a picture of
// small letters stretched spreads each step over more pixels, and it falls
// as the size's inverse square.
double Sharpness( const xpixels::SShot& Shot, const SRect& Part )
{
    const auto Grey = [&]( int x, int y ) {
        const uint32_t c = Shot.At( x, y );
        return ( Channel( c, 0 ) + Channel( c, 1 ) + Channel( c, 2 ) ) / 3.0;
    };
    double Sum = 0;
    int n = 0;
    for ( int y = Part.y0; y + 1 < Part.y1; ++y )
        for ( int x = Part.x0; x + 1 < Part.x1; ++x, ++n )
            Sum += std::pow( Grey( x + 1, y ) - Grey( x, y ), 2 ) + std::pow( Grey( x, y + 1 ) - Grey( x, y ), 2 );
    return n ? Sum / n : 0.0;
}

class InterfaceScaleTest : public personplay::CPersonPlay
{
protected:
    struct SSeen
    {
        xpixels::SShot Picture;
        float fScale = 0;
        SRect Window{};   // the settings window, in units of the interface
        SRect Title{};    // its title's letters, in units
    };

    // The X window's picture, kept under the name.
    xpixels::SShot Grab( const std::string& Name )
    {
        Frames( 3 );
        return Shot( Name );
    }
    // The pointer moved by the X server to a pixel of the window (twice: a
    // move on entering it carries nothing), then the left button clicked.
    void ClickPixel( CXControl& X, int x, int y )
    {
        xpixels::CXDisplay Reader;
        const ::Window hWindow = Reader.FindWindow( CClientApplication::APPLICATION_NAME );
        ASSERT_NE( hWindow, ::Window( 0 ) );
        X.MovePointer( hWindow, x + 1, y );
        Frames( 2 );
        X.MovePointer( hWindow, x, y );
        Frames( 3 );
        PlatformInjectMouseButton( this->Window(), 0, true );
        Frames( 2 );
        PlatformInjectMouseButton( this->Window(), 0, false );
        Frames( 3 );
    }
    // The middle of a widget, in the window's pixels.
    std::pair<int, int> PixelMiddle( CGraphicalObjectInterface* pSprite, float fPixelsPerUnit )
    {
        return PixelMiddle( RectOf( pSprite ), fPixelsPerUnit );
    }
    std::pair<int, int> PixelMiddle( const SRect& At, float fPixelsPerUnit )
    {
        return { int( ( At.x0 + At.x1 ) / 2.0f * fPixelsPerUnit ), int( ( At.y0 + At.y1 ) / 2.0f * fPixelsPerUnit ) };
    }

    // Opens the settings with the pointer the X server moves and looks at
    // them; at a window of 2560 by 1440 also resizes the window and goes
    // back with the pointer over the resized picture.
    SSeen OpenTheSettings( int nWidth, int nHeight )
    {
        SSeen Seen;
        CXControl X;
        EXPECT_TRUE( X.IsOpen() );
        // The size follows the window (the settings of the run before are
        // the program's still).
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = " << nWidth << " y = " << nHeight
                                        << " } interface_scale = 0 }\ngui = { language = english }\n"
                                        << "last_playername = \"Bea\"\navatar = 0\n";
        const std::string Size = std::to_string( nWidth ) + "x" + std::to_string( nHeight );
        EXPECT_EQ( Run( [&] {
                       SCloseAtEnd Close{ this };
                       CMainMenu* pMenu = Menu();
                       ASSERT_NE( pMenu, nullptr );
                       ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                       CGraphics* pGraphics = _pApplication->GetGraphics();
                       Seen.fScale = pGraphics->GetInterfaceScale();
                       EXPECT_EQ( pGraphics->GetPixelSize(), CPoint( nWidth, nHeight ) );
                       Grab( "scale_01_main_menu_" + Size );
                       auto* pButton = dynamic_cast<CButtonStandard*>( pMenu->GetMainWindow()->GetButton( CString( "MainMenuSettingsButton" ) ) );
                       ASSERT_NE( pButton, nullptr );
                       const auto [bx, by] = PixelMiddle( pButton->GetSprite(), Seen.fScale );
                       ClickPixel( X, bx, by );
                       ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() != nullptr; }, 60 ) )
                           << Size << ": the click at (" << bx << "," << by << ") missed the settings button";
                       auto* pSettings = dynamic_cast<CSettingsScreen*>( pMenu->GetCurrentScreen() );
                       ASSERT_NE( pSettings, nullptr );
                       // The pointer away from the window, where it covers nothing.
                       X.MovePointer( xpixels::CXDisplay().FindWindow( CClientApplication::APPLICATION_NAME ), 4, 4 );
                       Seen.Picture = Grab( "scale_02_settings_" + Size );
                       Seen.Window = DrawnRect( pSettings->GetWindow()->GetRoot() );
                       CTextBox* pTitle = pSettings->GetWindow()->GetTextBox( CString( "SettingsTitle" ) );
                       ASSERT_NE( pTitle, nullptr );
                       Seen.Title = RectOf( pTitle->GetSprite() );

                       // The interface's size on the Video page: "Automatic"
                       // at first, its label and row read whole.
                       auto* pScales = pSettings->GetInterfaceScaleDropDown();
                       ASSERT_NE( pScales, nullptr );
                       ASSERT_NE( pScales->GetFirstSelected(), nullptr );
                       EXPECT_EQ( pScales->GetFirstSelected()->GetValue(), 0 );
                       CTextBox* pLabel = pSettings->GetWindow()->GetTextBox( CString( "interfaceScaleTextbox" ) );
                       ASSERT_NE( pLabel, nullptr );
                       for ( const auto& [pSprite, pText] : { std::pair{ pLabel->GetSprite(), "Interface size" },
                                                              std::pair{ pScales->GetHeading()->GetSprite(), "Automatic" } } )
                       {
                           const SRect At = RectOf( pSprite );
                           const screenreader::SJudgement Read = screenreader::Check(
                               screenreader::ReaderFor( 1 ), Seen.Picture,
                               { int( At.x0 * Seen.fScale ), int( At.y0 * Seen.fScale ), int( At.x1 * Seen.fScale ) + 1,
                                 int( At.y1 * Seen.fScale ) + 1 },
                               pText, pText );
                           EXPECT_EQ( Read.eVerdict, screenreader::EVerdict::WHOLE ) << Size << ": \"" << pText << "\" read \"" << Read.Read << "\": " << Read.Why;
                       }
                       // Its list opened with the pointer offers only the
                       // sizes that take effect at this window's size (none
                       // beyond what leaves 1024x768 of the layout); the
                       // largest chosen and applied: kept for the next
                       // start, which the message says.
                       const auto [tx, ty] = PixelMiddle( pScales->GetToggle()->GetSprite(), Seen.fScale );
                       ClickPixel( X, tx, ty );
                       ASSERT_FALSE( pScales->IsCollapsed() ) << Size << ": the click at (" << tx << "," << ty << ") missed the list's button";
                       Grab( "scale_03_sizes_" + Size );
                       const int nLargest = int( std::floor( 100.0 * std::min( nWidth / 1024.0, nHeight / 768.0 ) + 1e-6 ) );
                       CGameEntryOption* pChosen = nullptr;
                       for ( CGameEntryOption* pRow : pScales->GetItems() )
                       {
                           EXPECT_LE( int( pRow->GetValue() ), nLargest ) << Size << ": a size that cannot take effect is offered";
                           if ( !pChosen || pRow->GetValue() > pChosen->GetValue() )
                               pChosen = pRow;
                       }
                       ASSERT_NE( pChosen, nullptr );
                       const int nPercent = int( pChosen->GetValue() );
                       EXPECT_EQ( nPercent, std::max( 100, nLargest ) ) << Size << ": the largest size that takes effect is offered";
                       const CPoint16 RowAt = pChosen->GetPosition(), RowSize = pChosen->GetSize();
                       const auto [rx, ry] = PixelMiddle( SRect{ RowAt.x, RowAt.y, RowAt.x + RowSize.x, RowAt.y + RowSize.y }, Seen.fScale );
                       ClickPixel( X, rx, ry );
                       EXPECT_EQ( pScales->GetFirstSelected(), pChosen ) << Size << ": the click at (" << rx << "," << ry << ") missed the row";
                       auto* pApply = dynamic_cast<CButtonStandard*>( pSettings->GetWindow()->GetButton( CString( "ApplyButton" ) ) );
                       ASSERT_NE( pApply, nullptr );
                       const auto [ax, ay] = PixelMiddle( pApply->GetSprite(), Seen.fScale );
                       ClickPixel( X, ax, ay );
                       ASSERT_TRUE( RunUntil( [&] { return dynamic_cast<CFixedWindow*>( pSettings->GetMustRestartWindow() )->IsShown(); }, 60 ) ) << Size;
                       EXPECT_EQ( _pApplication->GetGameSettings()->GetGraphicsSettings().GetInterfaceScalePercent(), nPercent );
                       std::stringstream Written;
                       Written << std::ifstream( "settings.txt" ).rdbuf();
                       EXPECT_NE( Written.str().find( "interface_scale=" + std::to_string( nPercent ) ), std::string::npos ) << Written.str();
                       Click( pSettings->GetMustRestartWindow(), "MustRestart_OK_Button" );

                       // Resized by hand, the window shows the same picture
                       // smaller; the pointer over its Back button goes back.
                       if ( nWidth != 2560 )
                           return;
                       xpixels::CXDisplay Reader;
                       const ::Window hWindow = Reader.FindWindow( CClientApplication::APPLICATION_NAME );
                       X.Resize( hWindow, 1600, 900 );
                       ASSERT_TRUE( RunUntil( [&] {
                           int w = 0, h = 0;
                           PlatformGetClientRect( this->Window(), w, h );
                           return w == 1600 && h == 900;
                       } ) );
                       Grab( "scale_04_resized_" + Size );
                       auto* pBack = dynamic_cast<CButtonStandard*>( pSettings->GetWindow()->GetButton( CString( "BackButton" ) ) );
                       ASSERT_NE( pBack, nullptr );
                       const auto [kx, ky] = PixelMiddle( pBack->GetSprite(), Seen.fScale * 1600.0f / 2560.0f );
                       ClickPixel( X, kx, ky );
                       EXPECT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; }, 60 ) )
                           << "after the resize, the click at (" << kx << "," << ky << ") missed the Back button";
                       Grab( "scale_05_back_" + Size );
                   } ),
                   CLIENT_EXIT_OK );
        return Seen;
    }
};

TEST_F( InterfaceScaleTest, TheInterfaceGrowsWithTheWindowSharpAndThePointerFindsItsButtons )
{
    const SSeen Small = OpenTheSettings( 1024, 768 );
    ASSERT_FALSE( HasFatalFailure() );
    const SSeen Large = OpenTheSettings( 2560, 1440 );
    ASSERT_FALSE( HasFatalFailure() );
    EXPECT_FLOAT_EQ( Small.fScale, 1.0f );
    EXPECT_FLOAT_EQ( Large.fScale, 1.875f );
    // The settings window has its size in units at both sizes.
    ASSERT_EQ( Small.Window.x1 - Small.Window.x0, Large.Window.x1 - Large.Window.x0 );
    ASSERT_EQ( Small.Window.y1 - Small.Window.y0, Large.Window.y1 - Large.Window.y0 );
    ASSERT_GT( Small.Window.x1 - Small.Window.x0, 400 );

    // Shrunk back to its units, the large window's picture is the small
    // one's: every pixel near, on the mean.
    const int nWidth = Small.Window.x1 - Small.Window.x0, nHeight = Small.Window.y1 - Small.Window.y0;
    const auto Pixels = [&]( int n ) { return int( std::lround( n * Large.fScale ) ); };
    const SRect LargePart{ Pixels( Large.Window.x0 ), Pixels( Large.Window.y0 ), Pixels( Large.Window.x1 ), Pixels( Large.Window.y1 ) };
    const std::vector<uint32_t> Back = Shrunk( Large.Picture, LargePart, nWidth, nHeight );
    double fDifference = 0;
    for ( int y = 0; y < nHeight; ++y )
        for ( int x = 0; x < nWidth; ++x )
            for ( int c = 0; c < 3; ++c )
                fDifference += std::abs( Channel( Back[size_t( y ) * size_t( nWidth ) + size_t( x )], c ) -
                                         Channel( Small.Picture.At( Small.Window.x0 + x, Small.Window.y0 + y ), c ) );
    fDifference /= 3.0 * nWidth * nHeight;
    EXPECT_LT( fDifference, 10.0 ) << "the large settings window is not the small one grown";

    // The title's letters: as sharp at 2560 by 1440 as at 1024 by 768 (a
    // picture of the small letters stretched would be far softer).
    const SRect SmallTitle = Small.Title;
    const SRect LargeTitle{ Pixels( Large.Title.x0 ), Pixels( Large.Title.y0 ), Pixels( Large.Title.x1 ), Pixels( Large.Title.y1 ) };
    const double fSmall = Sharpness( Small.Picture, SmallTitle ), fLarge = Sharpness( Large.Picture, LargeTitle );
    EXPECT_GT( fSmall, 10.0 ) << "no letters in the title";
    EXPECT_GT( fLarge * Large.fScale / fSmall, 0.75 ) << "the large title is blurred: " << fLarge << " against " << fSmall;
    std::cout << "title sharpness: " << fSmall << " at 1024x768, " << fLarge << " at 2560x1440 (" << fLarge * Large.fScale / fSmall
              << " of sharp)\n";
}

} // namespace
