/*
 * Checks how a sprite type cuts frames from a picture strip, builds a textured quad, answers hit
 * tests and draws. The quad tests call free functions and need no device. The fixture tests write
 * a small picture, set or read the type's fields, load it through the texture handler and then
 * question the type or a sprite made from it. Loading comes before sizes, alpha tests and draws,
 * which depend on the picture. Drawing is judged from the recording device's log, cleared before a
 * render whose calls are counted.
 */
#include <gtest/gtest.h>

#include "assertionguard.h"

#include "graphicstypes/d3dfont.h"
#include "graphicstypes/spritetype.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/readblock.h"

#include <algorithm>

namespace
{

// One row for BuildSpriteQuad. The frame index counts from zero, so "frame 2 of 4" passes 1. UVs
// are fractions of a texture whose sides are rounded up to powers of two: a picture 100 wide ends
// at 100 / 128.
struct TQuadCase
{
    const char* pWhat;
    int W, H;
    unsigned int F, k;
    // The values stand in the order right, bottom, left, top: { 4, 8, 2, 16 } on a 64 x 64 picture
    // leaves texels 2 to 60 across and 16 to 56 down.
    TSpriteCrop Crop;
    // Counted in quarter turns: 1 brings the frame's top-left corner to the quad's bottom-left, 2
    // brings its top-right corner there, and 0.5 gives the same corners as 0.
    float fRotation;
    // Texture corners expected at bottom-left and top-right, and the
    // top-right position.
    float BottomLeftUV[2], TopRightUV[2], TopRightXY[2];
};

TEST( SpriteQuad, FramesPaddingRotationAndCrops )
{
    // Positions go up from the bottom while v goes down the texture, so an upright quad has v = 1
    // at its bottom-left. A crop moves the position too: 4 off the right of a 32-wide frame puts
    // the corner at x = 28.
    const TQuadCase Cases[] = {
        { "frame 2 of 4", 128, 32, 4, 1, {}, 0, { 32 / 128.f, 1 }, { 64 / 128.f, 0 }, { 32, 32 } },
        { "padded texture", 100, 50, 1, 0, {}, 0, { 0, 50 / 64.f }, { 100 / 128.f, 0 }, { 100, 50 } },
        { "upside down", 128, 32, 4, 0, {}, 2.0f, { 32 / 128.f, 0 }, { 0, 1 }, { 32, 32 } },
        { "quarter turn", 128, 32, 4, 0, {}, 1.0f, { 0, 0 }, { 32 / 128.f, 1 }, { 32, 32 } },
        { "half a turn is upright", 128, 32, 4, 0, {}, 0.5f, { 0, 1 }, { 32 / 128.f, 0 }, { 32, 32 } },
        { "frame beyond the picture is its last", 128, 32, 4, 9, {}, 0, { 96 / 128.f, 1 }, { 1, 0 }, { 32, 32 } },
        { "cropped", 64, 64, 1, 0, { 4, 8, 2, 16 }, 0, { 2 / 64.f, 56 / 64.f }, { 60 / 64.f, 16 / 64.f }, { 60, 48 } },
        // A crop cuts the frame's own texels: nothing of the next frame
        // shows, and nothing is stretched.
        { "frame 2 of 4 cropped", 128, 32, 4, 1, { 4, 0, 8, 0 }, 0, { 40 / 128.f, 1 }, { 60 / 128.f, 0 }, { 28, 32 } },
    };
    for ( const TQuadCase& Case : Cases )
    {
        CSpriteVertex Quad[4];
        ASSERT_TRUE( BuildSpriteQuad( Case.W, Case.H, Case.F, Case.k, Case.Crop, Case.fRotation, Quad ) ) << Case.pWhat;
        EXPECT_FLOAT_EQ( Quad[0].u, Case.BottomLeftUV[0] ) << Case.pWhat;
        EXPECT_FLOAT_EQ( Quad[0].v, Case.BottomLeftUV[1] ) << Case.pWhat;
        EXPECT_FLOAT_EQ( Quad[2].u, Case.TopRightUV[0] ) << Case.pWhat;
        EXPECT_FLOAT_EQ( Quad[2].v, Case.TopRightUV[1] ) << Case.pWhat;
        EXPECT_FLOAT_EQ( Quad[2].x, Case.TopRightXY[0] ) << Case.pWhat;
        EXPECT_FLOAT_EQ( Quad[2].y, Case.TopRightXY[1] ) << Case.pWhat;
        EXPECT_FLOAT_EQ( Quad[0].z, 1.0f );
    }
    // Crops that leave nothing, and pictures of no size or no frames.
    CSpriteVertex Quad[4];
    TSpriteCrop AllTop;
    AllTop.nTop = 32;
    EXPECT_FALSE( BuildSpriteQuad( 128, 32, 4, 0, AllTop, 0, Quad ) );
    // Crops are measured against one frame: 32 is a quarter of the picture's width, yet it takes
    // the whole frame.
    TSpriteCrop AllLeft;
    AllLeft.nLeft = 32;
    EXPECT_FALSE( BuildSpriteQuad( 128, 32, 4, 0, AllLeft, 0, Quad ) );
    EXPECT_FALSE( BuildSpriteQuad( 0, 0, 1, 0, {}, 0, Quad ) );
    // A frame count of zero still yields a quad, unlike a size of zero.
    EXPECT_TRUE( BuildSpriteQuad( 16, 16, 0, 0, {}, 0, Quad ) );
}

TEST( SpriteQuad, PowersOfTwo )
{
    const int In[] = { 0, 1, 2, 3, 4, 5, -3, 1000 };
    const int Out[] = { 1, 1, 2, 4, 4, 8, 1, 1024 };
    for ( std::size_t i = 0; i < std::size( In ); ++i )
        EXPECT_EQ( Pow2Ceiling( In[i] ), Out[i] ) << In[i];
}

class SpriteTypeTest : public ::testing::Test
{
protected:
    SpriteTypeTest() : _pDevice( new render::CRecordingDevice( 64, 64 ) ) { _Textures.SetDevice( _pDevice ); }
    ~SpriteTypeTest() override
    {
        // The handler member is destroyed after this body, when the device has been released, so
        // it is emptied here first.
        _Textures.Clear();
        _pDevice->Release();
    }

    CDataFolder _Folder;
    render::CRecordingDevice* _pDevice;
    CTextureHandler _Textures;
};

TEST_F( SpriteTypeTest, FramesByNumberOrTimeAndSafeFrameCounts )
{
    CSpriteType Type;
    Type.SetPicture( CString( "t" ), CString( "none.png" ) );
    EXPECT_EQ( Type.ChooseFrameIndex( 3, 0 ), 0u );   // one frame: everything is frame 1
    // Frame numbers count from 1 and the result from 0; number 0 means choose by time. With four
    // frames, time 0.6 gives 0.6 x 4 = 2.4, index 2, and 1.3 wraps to 0.3 x 4 = 1.2, index 1.
    // Number 9 is held to the last frame, index 3.
    const struct
    {
        const char* pBlock;
        uint16_t nFrame;
        float fTime;
        unsigned int nIndex;
    } Cases[] = {
        { "noOfFrames = 4", 0, 0.6f, 2 },
        { "noOfFrames = 4", 0, 1.3f, 1 },
        { "noOfFrames = 4", 2, 0.6f, 1 },
        { "noOfFrames = 4", 9, 0.0f, 3 },
        { "noOfFrames = 4 defaultAnimationTime = 0", 0, 0.6f, 0 },
        { "noOfFrames = 0", 0, 0.6f, 0 },
        { "noOfFrames = 0", 5, 0.6f, 0 },
    };
    for ( const auto& Case : Cases )
    {
        CSpriteType Read;
        ReadBlock( Read, Case.pBlock );
        EXPECT_EQ( Read.ChooseFrameIndex( Case.nFrame, Case.fTime ), Case.nIndex ) << Case.pBlock << " " << Case.nFrame;
    }
}

TEST_F( SpriteTypeTest, HitTestsAreStrictInsideAndReadTheFramesAlpha )
{
    // 40 x 10 in four frames; column 15 (frame 2's column 5) is transparent.
    CDataFolder::WritePicture( "strip.png", 40, 10, 0xFF336699, 15 );
    CSpriteType Type;
    Type.SetPicture( CString( "strip" ), CString( "strip.png" ) );
    ReadBlock( Type, "noOfFrames = 4 textureFile = \"strip.png\"" );
    Type.Load( _pDevice, _Textures );
    EXPECT_EQ( Type.GetTextureSize().x, 40 );
    EXPECT_EQ( Type.GetTextureSize().y, 10 );

    // A frame is 10 wide, so here it spans x 100 to 110; both edges count as outside.
    const CPoint16 At( 100, 200 );
    EXPECT_TRUE( Type.IsInside( CPoint16( 101, 201 ), At ) );
    EXPECT_TRUE( Type.IsInside( CPoint16( 109, 209 ), At ) );
    EXPECT_FALSE( Type.IsInside( CPoint16( 100, 205 ), At ) );
    EXPECT_FALSE( Type.IsInside( CPoint16( 105, 200 ), At ) );
    EXPECT_FALSE( Type.IsInside( CPoint16( 110, 205 ), At ) );

    EXPECT_FALSE( Type.IsTransparent( CPoint16( 5, 3 ), 1 ) );
    // Frame 2 starts at column 10, so x = 5 reads the transparent column 15. Number 0 answers as
    // the first frame does.
    EXPECT_TRUE( Type.IsTransparent( CPoint16( 5, 3 ), 2 ) );
    EXPECT_FALSE( Type.IsTransparent( CPoint16( 5, 3 ), 0 ) );
    // Frames beyond the strip stay inside its row; points beyond the
    // picture are transparent.
    EXPECT_FALSE( Type.IsTransparent( CPoint16( 5, 3 ), 40 ) );
    EXPECT_TRUE( Type.IsTransparent( CPoint16( 5, 300 ), 1 ) );

    // A picture that cannot be loaded: no size, never inside, nothing drawn.
    CSpriteType Missing;
    Missing.SetPicture( CString( "missing" ), CString( "missing.png" ) );
    {
        // The guard lives just around the failing load; the size, hit and draw checks below run
        // without it.
        CExpectAssertions Expected;
        Missing.Load( _pDevice, _Textures );
        EXPECT_TRUE( Expected.Saw( "D3DXCreateTextureFromFileEx" ) );
    }
    EXPECT_EQ( Missing.GetTextureSize().x, 0 );
    EXPECT_FALSE( Missing.IsInside( CPoint16( 1, 1 ), CPoint16( 0, 0 ) ) );
    _pDevice->BeginScene();
    _pDevice->GetLog().clear();
    Missing.Draw( nullptr, _pDevice, 0, 1, nullptr );
    _pDevice->EndScene();
    EXPECT_EQ( _pDevice->GetDrawCount(), 0 );
    // The stage is set to no texture even though nothing is drawn, so an earlier texture does not
    // stay bound.
    EXPECT_EQ( _pDevice->Calls( "SetTexture 0 null" ).size(), 1u );
}

TEST_F( SpriteTypeTest, SpritesPushTheirStateAndDrawOneFan )
{
    CDataFolder::WritePicture( "pic.png", 32, 16, 0xFFFFFFFF );
    CSpriteType Type;
    Type.SetPicture( CString( "pic" ), CString( "pic.png" ) );
    Type.Load( _pDevice, _Textures );
    std::unique_ptr<CGraphicalObject> pObject( Type.CreateSpriteInstance( 800, 600 ) );
    CSprite* pSprite = dynamic_cast<CSprite*>( pObject.get() );
    ASSERT_TRUE( pSprite );
    EXPECT_EQ( pSprite->GetType(), &Type );
    EXPECT_EQ( pSprite->GetSize().nWidth, 32 );
    EXPECT_EQ( pSprite->GetSize().nHeight, 16 );
    pSprite->SetFrame( 1 );
    pSprite->SetAnimationTime( 2.5f );
    EXPECT_EQ( pSprite->GetFrame(), 1 );
    EXPECT_FLOAT_EQ( pSprite->GetAnimationTime(), 2.5f );

    _pDevice->BeginScene();
    _pDevice->GetLog().clear();
    pSprite->Render( nullptr, _pDevice, nullptr, 0, 1, 0 );
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitiveUP 6 2" ).size(), 1u );
    // Pixels with alpha below 8 are dropped, and with blending off the others are written unmixed.
    EXPECT_EQ( _pDevice->GetState( render::RS_ALPHATESTENABLE ), 1u );
    EXPECT_EQ( _pDevice->GetState( render::RS_ALPHAREF ), 8u );
    EXPECT_EQ( _pDevice->GetState( render::RS_ALPHAFUNC ), static_cast<uint32_t>( render::CMP_GREATEREQUAL ) );
    EXPECT_EQ( _pDevice->GetState( render::RS_ALPHABLENDENABLE ), 0u );

    // A crop that leaves nothing stops the draw.
    pObject->SetCropLeftTop( 0, 16 );
    // Cropping 16 from a picture 16 high leaves no quad. The log still holds the first draw, which
    // would fail the check for no draws.
    _pDevice->GetLog().clear();
    pSprite->Render( nullptr, _pDevice, nullptr, 0, 1, 0 );
    EXPECT_TRUE( _pDevice->Calls( "DrawPrimitiveUP" ).empty() );
    pObject->SetCropLeftTop( 0, 0 );
    pSprite->ApplyToType();
    _pDevice->GetLog().clear();
    pSprite->Render( nullptr, _pDevice, nullptr, 0, 1, 0 );
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitiveUP" ).size(), 1u );
    _pDevice->EndScene();
}

} // namespace
