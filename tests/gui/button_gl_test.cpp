// A button on the OpenGL device (headless, Mesa's software renderer):
// hovering and pressing it draw the frames of its looks, and its label is
// drawn over a face that is a plain picture.

#include <cstdio>
#include <cstdlib>
#include <vector>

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
                              "  position = { x = 50 y = 60 } }\n"
                              "guiButtonType = { name = \"Labelled\" quadTextureSprite = \"ButtonSprite\"\n"
                              "  position = { x = 50 y = 60 } buttonText = \"Ok\" buttonFont = \"caption\" }\n"
                              "guiButtonType = { name = \"Named\" quadTextureSprite = \"ButtonSprite\"\n"
                              "  position = { x = 50 y = 60 } buttonFont = \"caption\" }\n" ) );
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
    // Pixels inside the 32 x 32 face at (50, 60), its one-pixel rim left
    // out, that are far from its normal look: the label's strokes.
    int LabelPixels()
    {
        Frame();
        _pGraphics->Clear();
        _pGraphics->RenderSpriteLayer();
        const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, 256, 192 );
        int n = 0;
        for ( int y = 61; y < 91; ++y )
            for ( int x = 51; x < 81; ++x )
                if ( !glpixels::Near( Pixels[size_t( y ) * 256 + size_t( x )], FRAME_COLOURS[0], 60 ) )
                    ++n;
        return n;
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

TEST_F( ButtonOnGLTest, LabelsAreDrawnOverAPlainFaceAndGoWithTheButton )
{
    // The bare face first: nothing but its own colour.
    CButton* pBare = _pGui->CreateButton( CString( "Ok" ) );
    EXPECT_EQ( LabelPixels(), 0 );
    pBare->Close();

    // A label from the type, and one set at run time on a button made
    // without one; both show within the face frame after frame, hide with
    // it (nested sprites are drawn even under a hidden parent) and come back.
    for ( const char* pName : { "Labelled", "Named" } )
    {
        SCOPED_TRACE( pName );
        CButton* pButton = _pGui->CreateButton( CString( pName ) );
        ASSERT_NE( pButton, nullptr );
        if ( CString( pName ) == CString( "Named" ) )
        {
            EXPECT_EQ( LabelPixels(), 0 );
            pButton->SetText( CString( "Ok" ), nullptr );
        }
        EXPECT_GE( LabelPixels(), 12 );
        pButton->Hide();
        EXPECT_FALSE( static_cast<CButtonStandard*>( pButton )->GetLabelSprite()->IsVisible() );
        pButton->Show();
        EXPECT_GE( LabelPixels(), 12 );
        pButton->Close();
        Frame();
    }
}
} // namespace
