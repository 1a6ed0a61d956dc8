// A button on the OpenGL device (headless, Mesa's software renderer):
// hovering and pressing it draw the frames of its looks, and its label is
// drawn over a face that is a plain picture.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assertionguard.h"
#include "graphics/layerpicture.h"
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
// The interface is kept as one picture between frames: a button that
// stays as it is is not drawn again; hovering, pressing and a new label
// draw the picture again, and the frame shows them.
TEST_F( ButtonOnGLTest, TheKeptInterfaceIsDrawnAgainOnlyWhenTheButtonChanges )
{
    CButton* pButton = _pGui->CreateButton( CString( "Named" ) );
    ASSERT_NE( pButton, nullptr );
    const auto Shown = [&]( int x, int y, bool bLeft ) {
        MoveTo( x, y );
        _Mouse._bLeft = bLeft;
        Frame();
        _pGraphics->RenderAllDisplayWindows();
        return glpixels::BackPixel( _pDevice, 66, 76 );
    };
    const auto LabelPixels = [&] {
        const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, 256, 192 );
        int n = 0;
        for ( int y = 61; y < 91; ++y )
            for ( int x = 51; x < 81; ++x )
                n += !Near( Pixels[size_t( y ) * 256 + size_t( x )], FRAME_COLOURS[2], 60 );
        return n;
    };
    EXPECT_TRUE( Near( Shown( 200, 150, false ), FRAME_COLOURS[0] ) );
    int nMade = _pGraphics->GetLayerPicturesMade();
    for ( int i = 0; i < 3; ++i )
        EXPECT_TRUE( Near( Shown( 200 - i, 150, false ), FRAME_COLOURS[0] ) );
    EXPECT_EQ( _pGraphics->GetLayerPicturesMade(), nMade ) << "made again while the button stayed as it was";
    const struct
    {
        const char* pName;
        int x, y;
        bool bLeft;
        uint32_t nColour;
    } Steps[] = { { "over", 66, 76, false, FRAME_COLOURS[2] },
                  { "pressed", 66, 76, true, FRAME_COLOURS[1] },
                  { "released", 66, 76, false, FRAME_COLOURS[2] } };
    // Frames enough for the last change to count as still again: changes
    // frame after frame are drawn live instead.
    const auto Settle = [&] {
        for ( uint64_t i = 0; i <= CLayerPicture::SETTLE_FRAMES; ++i )
            _pGraphics->RenderAllDisplayWindows();
        nMade = _pGraphics->GetLayerPicturesMade();
    };
    for ( const auto& Step : Steps )
    {
        SCOPED_TRACE( Step.pName );
        Settle();
        EXPECT_TRUE( Near( Shown( Step.x, Step.y, Step.bLeft ), Step.nColour ) );
        EXPECT_GT( _pGraphics->GetLayerPicturesMade(), nMade );
        nMade = _pGraphics->GetLayerPicturesMade();
    }
    EXPECT_EQ( LabelPixels(), 0 );
    Settle();
    pButton->SetText( CString( "Ok" ), nullptr );
    Shown( 66, 76, false );
    EXPECT_EQ( _pGraphics->GetLayerPicturesMade(), nMade + 1 );
    EXPECT_GE( LabelPixels(), 12 );
}
} // namespace
