// A window resized by its player (here by the X server's own request, as a
// window manager makes it) shows its picture whole and unstretched, black
// around it, and the pointer's positions over it land on the picture's
// pixels: what the X server shows is read back, and the pointer is moved by
// the server.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "platform/render/gl/gldevice.h"
#include "platform/render/gl/windowhandledevice.h"
#include "platform/window/window.h"
#include "../client/xwindowpixels.h"
#include "xcontrol.h"

namespace
{
// Takes the window's messages until the condition holds (a minute at most:
// a machine loaded by other tests' software rendering maps a new window
// late, and the wait ends as soon as it holds).
template <class F>
bool PumpUntil( F Condition )
{
    for ( int i = 0; i < 6000; ++i )
    {
        TWindowMessage Message;
        while ( PlatformPeekMessage( Message ) )
            PlatformDispatchMessage( Message );
        if ( Condition() )
            return true;
        std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
    }
    return false;
}
} // namespace

TEST( WindowResized, ShowsThePictureWholeAndMapsThePointerToIt )
{
    ASSERT_TRUE( PlatformInitVideo() );
    TWindowDesc Desc;
    Desc.Title = "Palandry resize test";
    Desc.nWidth = 64;
    Desc.nHeight = 48;
    Desc.bOpenGL = true;
    Desc.bHidden = false;
    TWindowHandle hWnd = PlatformCreateWindow( Desc, []( TWindowHandle, uint32_t, uintptr_t, intptr_t ) { return intptr_t( 0 ); } );
    ASSERT_NE( hWnd, nullptr );
    PlatformSetPictureSize( hWnd, 64, 48 );
    std::string Error;
    render::IRenderDevice* pDevice = render::CreateWindowDevice( hWnd, 64, 48, Error );
    ASSERT_NE( pDevice, nullptr ) << Error;
    xpixels::CXDisplay Reader;
    CXControl X;
    ASSERT_TRUE( Reader.IsOpen() && X.IsOpen() );
    Window hX = 0;
    ASSERT_TRUE( PumpUntil( [&] { return ( hX = Reader.FindWindow( Desc.Title ) ) != 0; } ) );

    // The picture: red on the left, blue on the right.
    const render::SRect Left = { 0, 0, 32, 48 }, Right = { 32, 0, 64, 48 };
    struct
    {
        int w, h;              // the window resized
        int x0, y0, x1, y1;    // where the picture stands in it
    } const Cases[] = {
        { 128, 48, 32, 0, 96, 48 },  // wider: black at the sides
        { 64, 96, 0, 24, 64, 72 },   // higher: black above and below
        { 128, 96, 0, 0, 128, 96 },  // the same shape: filled
    };
    for ( const auto& Case : Cases )
    {
        SCOPED_TRACE( std::to_string( Case.w ) + "x" + std::to_string( Case.h ) );
        X.Resize( hX, Case.w, Case.h );
        ASSERT_TRUE( PumpUntil( [&] {
            int w = 0, h = 0;
            PlatformGetClientRect( hWnd, w, h );
            return w == Case.w && h == Case.h;
        } ) );
        xpixels::SShot Shot;
        ASSERT_TRUE( PumpUntil( [&] {
            pDevice->Clear( 1, &Left, render::CLEAR_TARGET, 0xFFFF0000, 1.0f, 0 );
            pDevice->Clear( 1, &Right, render::CLEAR_TARGET, 0xFF0000FF, 1.0f, 0 );
            pDevice->Present();
            return Reader.Grab( hX, Shot ) && Shot.nWidth == Case.w && Shot.nHeight == Case.h;
        } ) );
        const int nMidY = ( Case.y0 + Case.y1 ) / 2, nQuarter = ( Case.x1 - Case.x0 ) / 4;
        EXPECT_TRUE( xpixels::Near( Shot.At( Case.x0 + nQuarter, nMidY ), 0xFF0000, 8 ) ) << std::hex << Shot.At( Case.x0 + nQuarter, nMidY );
        EXPECT_TRUE( xpixels::Near( Shot.At( Case.x1 - nQuarter, nMidY ), 0x0000FF, 8 ) ) << std::hex << Shot.At( Case.x1 - nQuarter, nMidY );
        // The picture's edges stand where its shape puts them; black beyond.
        EXPECT_TRUE( xpixels::Near( Shot.At( Case.x0 + 1, Case.y0 + 1 ), 0xFF0000, 8 ) );
        EXPECT_TRUE( xpixels::Near( Shot.At( Case.x1 - 2, Case.y1 - 2 ), 0x0000FF, 8 ) );
        if ( Case.x0 > 0 )
        {
            EXPECT_EQ( Shot.At( Case.x0 - 2, nMidY ), 0u );
            EXPECT_EQ( Shot.At( Case.x1 + 1, nMidY ), 0u );
        }
        if ( Case.y0 > 0 )
        {
            EXPECT_EQ( Shot.At( Case.w / 4, Case.y0 - 2 ), 0u );
            EXPECT_EQ( Shot.At( Case.w / 4, Case.y1 + 1 ), 0u );
        }

        // The pointer over the picture's point (40, 12) is reported there;
        // over the black beside it, at the picture's nearest edge.
        const int nScale = ( Case.x1 - Case.x0 ) / 64;
        int px = -1, py = -1;
        for ( const auto& [wx, wy, ex, ey] :
              { std::tuple{ Case.x0 + 40 * nScale + nScale / 2, Case.y0 + 12 * nScale + nScale / 2, 40, 12 },
                std::tuple{ Case.w - 1, Case.h - 1, 63, 47 } } )
        {
            // A move on entering the window carries nothing: it is moved twice.
            X.MovePointer( hX, wx > 0 ? wx - 1 : wx + 1, wy );
            X.MovePointer( hX, wx, wy );
            EXPECT_TRUE( PumpUntil( [&] { return PlatformTakePointerPosition( hWnd, px, py ) && px == ex && py == ey; } ) )
                << "window (" << wx << "," << wy << ") gave (" << px << "," << py << "), not (" << ex << "," << ey << ")";
        }
    }
    pDevice->Release();
    PlatformDestroyWindow( hWnd );
    PlatformShutdownVideo();
}
