// A button on the OpenGL device (headless, Mesa's software renderer):
// hovering and pressing it draw the frames of its looks.

#include <cstdio>
#include <cstdlib>

#include "assertionguard.h"
#include "gui/buttonstandard.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphicstypes/glpixels.h"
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
        return glpixels::BackPixel( _pDevice, 66, 76 );
    }
};

using glpixels::Near;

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
