/*
 * Checks sprites that hold their text as an image in a texture of their own. Setup installs the
 * type factory, builds a CGraphics over a recording device and fills it from a definition block;
 * the tests then get their sprites from that CGraphics through one helper. The texture is there
 * once the sprite is made, can be given back, and is made again by a render. Three sizes are told
 * apart: one frame, the text image across its frames, and the texture holding that image.
 */
#include <gtest/gtest.h>

#include "application/graphicssettings.h"
#include "assertionguard.h"

#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/textsprite.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphicstypes/readblock.h"

#include <memory>

namespace
{

class TextSpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGfxTypeFactory();
        _pDevice = new render::CRecordingDevice( 256, 256 );
        _Settings.SetSize( CPoint( 256, 256 ) );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        // The tests also ask for types "caption" and "box", which this block does not define; they
        // get a text sprite all the same.
        const std::string Text = "fonts = { font = { name = \"caption\" fontName = \"Arial\" height = 16 color = 0xFF000000 } }\n"
                                 "spriteTypes = { textSpriteType = { name = \"threeStates\" noOfFrames = 3 }\n"
                                 "              textSpriteType = { name = \"countless\" noOfFrames = 4294967295 } }";
        ReadBlock( *_pGraphics, Text );
    }
    void TearDown() override
    {
        // The graphics object goes before the factory is taken away, the reverse of the order in
        // SetUp.
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    // The cast gives null for an object of another class, so the tests assert the pointer before
    // using it.
    CTextSprite* Make( const char* pType, const char* pText, const char* pFont = "caption", int w = 0, int h = 0,
                       bool bFixed = false )
    {
        STextArguments Arguments;
        Arguments.Text = CString( pText );
        Arguments.FontName = CString( pFont );
        Arguments.nWidth = w;
        Arguments.nHeight = h;
        Arguments.bFixed = bFixed;
        return dynamic_cast<CTextSprite*>( _pGraphics->CreateTextObject( CString( pType ), nullptr, Arguments ) );
    }

    render::CRecordingDevice* _pDevice = nullptr;
    CGraphicsSettings _Settings;
    std::unique_ptr<CGraphics> _pGraphics;
};

TEST_F( TextSpriteTest, TextLandsInAPowerOfTwoTextureOfItsSize )
{
    CTextSprite* pSprite = Make( "caption", "Hold in Vienna" );
    ASSERT_TRUE( pSprite );
    ASSERT_TRUE( pSprite->GetTexture() );
    const CPoint Text = pSprite->GetTextSize(), Texture = pSprite->GetTextureSize();
    EXPECT_GT( Text.x, 50 );
    EXPECT_EQ( Text.y, 16 );
    EXPECT_EQ( Texture.x, Pow2Ceiling( Text.x ) );
    EXPECT_EQ( Texture.y, 16 );
    EXPECT_EQ( static_cast<int>( pSprite->GetTexture()->GetWidth() ), Texture.x );
    EXPECT_EQ( pSprite->GetSize().nWidth, Text.x );

    // Hit where the H's stem is, missed between letters and outside.
    pSprite->SetPosition( CPoint( 10, 20 ) );
    // No scene pass runs before the hit tests, so the world matrix is set by hand from the local
    // one.
    pSprite->SetWorldMatrix( pSprite->GetLocalMatrix() );
    ASSERT_FLOAT_EQ( pSprite->GetPosition().x, 10 );
    ASSERT_FLOAT_EQ( pSprite->GetPosition().y, 20 );
    bool bHit = false;
    // Row 28 is 8 pixels below the sprite's top, half-way down the 16-pixel text. The stem's exact
    // column depends on how the font is drawn, so a hit in one of the columns 11 to 15 is enough.
    for ( int x = 11; x < 16 && !bHit; ++x )
        bHit = pSprite->HitTest( static_cast<float>( x ), 28.0f, nullptr, CVector3(), nullptr, false ) == 1.0f;
    EXPECT_TRUE( bHit );
    EXPECT_EQ( pSprite->HitTest( 10.0f, 28.0f, nullptr, CVector3(), nullptr, false ), 0.0f );
    EXPECT_EQ( pSprite->HitTest( 5.0f, 5.0f, nullptr, CVector3(), nullptr, false ), 0.0f );

    // Given back, the texture is made again at the next draw.
    pSprite->ReleaseTexture();
    EXPECT_FALSE( pSprite->GetTexture() );
    _pDevice->BeginScene();
    pSprite->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_TRUE( pSprite->GetTexture() );
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitiveUP 6 2" ).size(), 1u );
}

TEST_F( TextSpriteTest, SeveralFramesMakeOneTextImagePerState )
{
    CTextSprite* pSprite = Make( "threeStates", "OK" );
    ASSERT_TRUE( pSprite );
    EXPECT_EQ( pSprite->GetTextSize().x, 90 );
    EXPECT_EQ( pSprite->GetTextSize().y, 200 );
    EXPECT_EQ( pSprite->GetTextureSize().x, 128 );
    EXPECT_EQ( pSprite->GetTextureSize().y, 256 );
    // The three frames share the 90-wide image, so the sprite is 90 / 3 = 30 wide.
    EXPECT_EQ( pSprite->GetSize().nWidth, 30 );
}

TEST_F( TextSpriteTest, AFrameCountBeyondTheWidestTextureIsCut )
{
    // As many frames as fit in a text texture, not four thousand million.
    CTextSprite* pSprite = Make( "countless", "OK" );
    ASSERT_TRUE( pSprite );
    // Even 2 pixels times 4294967295 do not fit in 32 bits. The lower bound catches a width that
    // wrapped to zero or below, the upper one a missing cut.
    EXPECT_GT( pSprite->GetTextSize().x, 0 );
    EXPECT_LE( pSprite->GetTextSize().x, MAX_TEXT_TEXTURE_SIZE );
    EXPECT_LE( pSprite->GetTextureSize().x, MAX_TEXT_TEXTURE_SIZE );
}

TEST_F( TextSpriteTest, AFixedBoxShortensTheText )
{
    CTextSprite* pSprite = Make( "box", "A very long caption that cannot fit the small box", "caption", 80, 24, true );
    ASSERT_TRUE( pSprite );
    // A fixed box sets the size whatever the text's length; the texture then rounds 80 x 24 up to
    // 128 x 32.
    EXPECT_EQ( pSprite->GetTextSize().x, 80 );
    EXPECT_EQ( pSprite->GetTextSize().y, 24 );
    EXPECT_EQ( pSprite->GetTextureSize().x, 128 );
    EXPECT_EQ( pSprite->GetTextureSize().y, 32 );
}

TEST_F( TextSpriteTest, AMissingFontIsReportedOnceAndNothingIsDrawn )
{
    CTextSprite* pSprite = nullptr;
    {
        CExpectAssertions Expected;
        pSprite = Make( "caption", "Hello", "no such font" );
        EXPECT_TRUE( Expected.Saw( "Result" ) );
    }
    ASSERT_TRUE( pSprite );
    EXPECT_FALSE( pSprite->GetTexture() );
    // Capturing starts after the sprite is made, where the one report is expected, so a repeated
    // message on stderr from the three renders fails the test.
    testing::internal::CaptureStderr();
    _pDevice->BeginScene();
    for ( int i = 0; i < 3; ++i )
        pSprite->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_EQ( testing::internal::GetCapturedStderr(), "" );
    EXPECT_EQ( _pDevice->GetDrawCount(), 0 );
}

} // namespace
