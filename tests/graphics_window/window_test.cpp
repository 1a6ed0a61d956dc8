// The OpenGL device on a window of the X server (run under Xvfb).

#include <gtest/gtest.h>

#include "platform/render/gl/gldevice.h"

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
