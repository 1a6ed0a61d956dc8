// The OpenGL device on a window of the X server (run under Xvfb).

#include <gtest/gtest.h>

#include "platform/render/gl/gldevice.h"
#include "platform/render/gl/windowhandledevice.h"
#include "platform/window/window.h"
#include "tests/client/xwindowpixels.h"
#include "display.h"

#include <chrono>
#include <thread>

namespace
{
// Every test of this program draws on the X server it started (or the
// display it was given).
class CDisplayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE( testsupport::RequireDisplay() ) << "no X server could be started";
    }
};
const ::testing::Environment* const s_pDisplay = ::testing::AddGlobalTestEnvironment( new CDisplayEnvironment );
} // namespace

TEST( WindowDevice, PresentsTheBackBufferUprightWithGamma )
{
    std::string Error;
    render::CGLDevice* pDevice = render::CreateDeviceWithWindow( "Palandry test", 96, 64, Error );
    ASSERT_NE( pDevice, nullptr ) << Error;
    // Top half red, bottom half blue, through clipped clears.
    const render::SRect Top = { 0, 0, 96, 32 }, Bottom = { 0, 32, 96, 64 };
    pDevice->Clear( 1, &Top, render::CLEAR_TARGET, 0xFFFF0000, 1.0f, 0 );
    pDevice->Clear( 1, &Bottom, render::CLEAR_TARGET, 0xFF0000FF, 1.0f, 0 );
    render::SGammaRamp Ramp;
    for ( int i = 0; i < 256; ++i )
        Ramp.red[i] = Ramp.green[i] = Ramp.blue[i] = uint16_t( i * 257 / 2 );
    pDevice->SetGammaRamp( Ramp );
    ASSERT_EQ( pDevice->Present(), render::OK );
    SImage Shown;
    ASSERT_TRUE( pDevice->ReadPresented( Shown ) );
    ASSERT_EQ( Shown.nWidth, 96u );
    // Half the brightness, red above blue.
    EXPECT_NEAR( int( ( Shown.At( 10, 5 ) >> 16 ) & 0xFF ), 127, 2 );
    EXPECT_EQ( Shown.At( 10, 5 ) & 0xFF, 0u );
    EXPECT_NEAR( int( Shown.At( 10, 60 ) & 0xFF ), 127, 2 );
    pDevice->Release();
}

// The device stays on the application's window between frames; when the
// window is destroyed first, the device goes on drawing (into its own
// buffers) and is released without a window.
TEST( WindowDevice, KeepsDrawingAfterItsWindowIsDestroyed )
{
    ASSERT_TRUE( PlatformInitVideo() );
    TWindowDesc Desc;
    Desc.Title = "Palandry test";
    Desc.nWidth = 64;
    Desc.nHeight = 48;
    Desc.bOpenGL = true;
    TWindowHandle hWnd = PlatformCreateWindow( Desc, []( TWindowHandle, uint32_t, uintptr_t, intptr_t ) { return intptr_t( 0 ); } );
    ASSERT_NE( hWnd, nullptr );
    std::string Error;
    render::IRenderDevice* pDevice = render::CreateWindowDevice( hWnd, 64, 48, Error );
    ASSERT_NE( pDevice, nullptr ) << Error;
    for ( int nFrame = 0; nFrame < 2; ++nFrame )
    {
        pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF00FF00, 1.0f, 0 );
        ASSERT_EQ( pDevice->Present(), render::OK );
    }
    PlatformDestroyWindow( hWnd );
    // GL calls with no current context would stop the program here.
    pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFFFF0000, 1.0f, 0 );
    render::ITexture* pTexture = nullptr;
    ASSERT_EQ( pDevice->CreateTexture( 4, 4, 1, 0, render::FMT_A8R8G8B8, render::POOL_MANAGED, &pTexture ), render::OK );
    pTexture->Release();
    EXPECT_EQ( pDevice->Present(), render::OK );
    SImage Shown;
    ASSERT_TRUE( static_cast<render::CGLDevice*>( pDevice )->ReadPresented( Shown ) );
    EXPECT_EQ( Shown.At( 5, 5 ) & 0xFFFFFF, 0xFF0000u );
    pDevice->Release();
    PlatformShutdownVideo();
}

// A picture shown in a window of another size keeps its shape: as large as
// fits, centred, with bars on the two sides or above and below.
TEST( WindowPicture, FitsWholeAndCentredKeepingItsShape )
{
    struct
    {
        int pw, ph, ww, wh;
        int x, y, w, h;
    } const Cases[] = {
        { 1024, 768, 1024, 768, 0, 0, 1024, 768 },   // the same size
        { 1024, 768, 1920, 1080, 240, 0, 1440, 1080 }, // wider: bars at the sides
        { 1024, 768, 1024, 1000, 0, 116, 1024, 768 },  // higher: bars above and below
        { 1920, 1080, 1024, 768, 0, 96, 1024, 576 },   // smaller and wider
        { 0, 0, 800, 600, 0, 0, 800, 600 },            // no picture size: the window
    };
    for ( const auto& Case : Cases )
    {
        int x = -1, y = -1, w = -1, h = -1;
        PlatformFitPicture( Case.pw, Case.ph, Case.ww, Case.wh, x, y, w, h );
        EXPECT_EQ( x, Case.x ) << Case.ww << "x" << Case.wh;
        EXPECT_EQ( y, Case.y ) << Case.ww << "x" << Case.wh;
        EXPECT_EQ( w, Case.w ) << Case.ww << "x" << Case.wh;
        EXPECT_EQ( h, Case.h ) << Case.ww << "x" << Case.wh;
    }
}

// A back buffer of another shape than its window is shown whole in the
// window, upright and centred, black beside it: with the plain gamma ramp
// (the back buffer itself is shown) and with a ramp (its corrected copy).
// Read from the X server, as a player sees the window.
TEST( WindowDevice, ShowsAPictureOfAnotherShapeCentredWithBlackBeside )
{
    ASSERT_TRUE( PlatformInitVideo() );
    TWindowDesc Desc;
    Desc.Title = "Palandry fitted picture";
    Desc.nWidth = 96;
    Desc.nHeight = 64;
    Desc.bOpenGL = true;
    Desc.bHidden = false;
    TWindowHandle hWnd = PlatformCreateWindow( Desc, []( TWindowHandle, uint32_t, uintptr_t, intptr_t ) { return intptr_t( 0 ); } );
    ASSERT_NE( hWnd, nullptr );
    std::string Error;
    // Half as wide as the window: bars of 24 pixels on either side.
    render::IRenderDevice* pDevice = render::CreateWindowDevice( hWnd, 48, 64, Error );
    ASSERT_NE( pDevice, nullptr ) << Error;
    xpixels::CXDisplay X;
    ASSERT_TRUE( X.IsOpen() );
    for ( const bool bRamp : { false, true } )
    {
        render::SGammaRamp Ramp;
        for ( int i = 0; i < 256; ++i )
            Ramp.red[i] = Ramp.green[i] = Ramp.blue[i] = uint16_t( bRamp ? i * 257 / 2 : i * 257 );
        pDevice->SetGammaRamp( Ramp );
        const render::SRect Top = { 0, 0, 48, 32 }, Bottom = { 0, 32, 48, 64 };
        xpixels::SShot Shot;
        // The server may show the window a little after the first swaps, and
        // much later on a machine loaded by other tests (a minute at most).
        for ( int nTry = 0; nTry < 3000; ++nTry )
        {
            pDevice->Clear( 1, &Top, render::CLEAR_TARGET, 0xFFFF0000, 1.0f, 0 );
            pDevice->Clear( 1, &Bottom, render::CLEAR_TARGET, 0xFF0000FF, 1.0f, 0 );
            ASSERT_EQ( pDevice->Present(), render::OK );
            if ( X.Grab( X.FindWindow( Desc.Title ), Shot ) && Shot.nWidth == 96 &&
                 ( Shot.At( 48, 8 ) & 0xFF0000 ) != 0 )
                break;
            std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
        }
        ASSERT_EQ( Shot.nWidth, 96 ) << "the window never showed";
        ASSERT_EQ( Shot.nHeight, 64 );
        const int nBright = bRamp ? 127 : 255;
        SCOPED_TRACE( bRamp ? "with a ramp" : "plain ramp" );
        for ( int y : { 4, 60 } )
            for ( int x : { 2, 21, 74, 93 } )
                EXPECT_EQ( Shot.At( x, y ), 0u ) << x << ", " << y;
        EXPECT_TRUE( xpixels::Near( Shot.Mean( 26, 4, 70, 28 ), uint32_t( nBright ) << 16, 3 ) ) << std::hex << Shot.At( 48, 8 );
        EXPECT_TRUE( xpixels::Near( Shot.Mean( 26, 36, 70, 60 ), uint32_t( nBright ), 3 ) ) << std::hex << Shot.At( 48, 56 );
    }
    pDevice->Release();
    PlatformDestroyWindow( hWnd );
    PlatformShutdownVideo();
}
