// A button on the OpenGL device (headless, Mesa's software renderer):
// hovering and pressing it draw the frames of its looks.

#include <cstdio>
#include <cstdlib>

#include "assertionguard.h"
#include "gui/buttonstandard.h"
#include "platform/render/gl/gldevice.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

class ButtonOnGLTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        _nScreenWidth = 256;
        _nScreenHeight = 192;
        WidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( "guiButtonType = { name = \"Ok\" quadTextureSprite = \"ButtonSprite\"\n"
                              "  position = { x = 50 y = 60 } }\n" ) );
    }
    render::IRenderDevice* MakeDevice() override
    {
        std::string Error;
        render::IRenderDevice* pDevice = render::CGLDevice::CreateHeadless( 256, 192, Error );
        EXPECT_NE( pDevice, nullptr ) << Error;
        return pDevice;
    }
    // The frame drawn after the manager's update, read back.
    uint32_t PixelAfterFrame( int x, int y, bool bLeft )
    {
        MoveTo( x, y );
        _Mouse._bLeft = bLeft;
        Frame();
        _pGraphics->Clear();
        _pGraphics->RenderSpriteLayer();
        return BackPixel( 66, 76 );
    }
    uint32_t BackPixel( uint32_t x, uint32_t y )
    {
        render::ISurface* pBack = nullptr;
        _pDevice->GetBackBuffer( &pBack );
        render::SLockedRect Locked;
        uint32_t nValue = 0;
        if ( pBack->LockRect( Locked, nullptr, true ) == render::OK )
        {
            nValue = reinterpret_cast<const uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) +
                                                        size_t( y ) * Locked.nPitch )[x];
            pBack->UnlockRect();
        }
        pBack->Release();
        return nValue;
    }
};

::testing::AssertionResult Near( uint32_t Actual, uint32_t Expected )
{
    for ( int c = 0; c < 3; ++c )
        if ( std::abs( int( ( Actual >> ( 8 * c ) ) & 0xFF ) - int( ( Expected >> ( 8 * c ) ) & 0xFF ) ) > 3 )
        {
            char Text[64];
            std::snprintf( Text, sizeof( Text ), "%08X is not near %08X", Actual, Expected );
            return ::testing::AssertionFailure() << Text;
        }
    return ::testing::AssertionSuccess();
}

TEST_F( ButtonOnGLTest, HoveringAndPressingDrawTheLooksFrames )
{
    _pGui->CreateButton( CString( "Ok" ) );
    EXPECT_TRUE( Near( PixelAfterFrame( 200, 150, false ), FRAME_COLOURS[0] ) ); // normal
    EXPECT_TRUE( Near( PixelAfterFrame( 66, 76, false ), FRAME_COLOURS[2] ) );   // over
    EXPECT_TRUE( Near( PixelAfterFrame( 66, 76, true ), FRAME_COLOURS[1] ) );    // pressed
    EXPECT_TRUE( Near( PixelAfterFrame( 66, 76, false ), FRAME_COLOURS[2] ) );   // released: over
    EXPECT_TRUE( Near( PixelAfterFrame( 200, 150, false ), FRAME_COLOURS[0] ) );
}
} // namespace
