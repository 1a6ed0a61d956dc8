#include <gtest/gtest.h>

#include "graphicstypes/tiledsprites.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/readblock.h"

#include <algorithm>

namespace
{

TEST( CorneredTiles, LayoutOfCornersEdgesAndMiddle )
{
    // 24 x 24 picture with 8-pixel borders over 100 x 44.
    const std::vector<CSpriteVertex> Tiles = BuildCorneredTiles( 24, 24, 1, 0, 100, 44, 8, 8 );
    EXPECT_EQ( Tiles.size(), 468u );
    // The top edge's cut tile: x 88 to 92, showing texture columns 8 to 11.
    bool bFound = false;
    for ( std::size_t i = 0; i + 5 < Tiles.size(); i += 6 )
        if ( Tiles[i + 1].x == 88 && Tiles[i + 2].x == 92 && Tiles[i + 1].y == 0 )
        {
            bFound = true;
            EXPECT_FLOAT_EQ( Tiles[i + 1].u, 8 / 32.0f );
            EXPECT_FLOAT_EQ( Tiles[i + 2].u, 12 / 32.0f );
        }
    EXPECT_TRUE( bFound );
    // Every vertex lies in the rectangle, y going down from the top.
    for ( const CSpriteVertex& v : Tiles )
    {
        EXPECT_GE( v.x, 0 );
        EXPECT_LE( v.x, 100 );
        EXPECT_LE( v.y, 0 );
        EXPECT_GE( v.y, -44 );
    }

    const struct
    {
        int tx, ty, sx, sy;
        std::size_t nVertices;
        bool bMiddleMissing;
    } Cases[] = {
        { 24, 24, 24, 24, 9 * 6, false },    // the nine parts once
        { 24, 24, 20, 20, 4 * 6, false },    // smaller than the picture: corners only
        { 16, 16, 64, 64, 4 * 6, true },     // no middle part to repeat
        { 0, 0, 64, 64, 0, false },          // no picture
    };
    for ( const auto& Case : Cases )
    {
        bool bMiddleMissing = false;
        EXPECT_EQ( BuildCorneredTiles( Case.tx, Case.ty, 1, 0, Case.sx, Case.sy, 8, 8, &bMiddleMissing ).size(), Case.nVertices )
            << Case.tx << " " << Case.sx;
        EXPECT_EQ( bMiddleMissing, Case.bMiddleMissing );
    }
    // A whole screen of small tiles needs far more than ten thousand
    // vertices, and gets them.
    EXPECT_GT( BuildCorneredTiles( 24, 24, 1, 0, 1920, 1080, 8, 8 ).size(), 10000u );
}

TEST( CorneredTiles, ATinyMiddleOverAWindowStaysSmallAndCoversIt )
{
    // A one-pixel middle over a whole window: the middle's tiles are
    // stretched rather than counted in millions, and still cover the window
    // without a gap or an overlap.
    bool bMiddleMissing = true;
    const std::vector<CSpriteVertex> Tiles = BuildCorneredTiles( 3, 3, 1, 0, 1920, 1080, 1, 1, &bMiddleMissing );
    EXPECT_FALSE( bMiddleMissing );
    EXPECT_LT( Tiles.size(), 500000u );
    double fArea = 0;
    for ( std::size_t i = 0; i + 5 < Tiles.size(); i += 6 )
        fArea += double( Tiles[i + 2].x - Tiles[i].x ) * double( Tiles[i + 2].y - Tiles[i].y );
    EXPECT_DOUBLE_EQ( fArea, 1920.0 * 1080.0 );
    // The same for a resizeable sprite of a one-pixel frame.
    EXPECT_LT( BuildResizeableTiles( 1, 1, 1, 0, 1920, 1080 ).size(), 500000u );
}

TEST( ResizeableTiles, WholeFramesThenTheCutOnes )
{
    // One and a half frames wide: a whole frame, then the left half.
    const std::vector<CSpriteVertex> Tiles = BuildResizeableTiles( 32, 32, 1, 0, 48, 32 );
    ASSERT_EQ( Tiles.size(), 12u );
    EXPECT_FLOAT_EQ( Tiles[0].x, 0 );
    EXPECT_FLOAT_EQ( Tiles[2].x, 32 );   // one pixel to a texel, edge to edge
    EXPECT_FLOAT_EQ( Tiles[6].x, 32 );
    EXPECT_FLOAT_EQ( Tiles[8].x, 48 );
    EXPECT_FLOAT_EQ( Tiles[8].u, 0.5f );
    // Frame 3 of 4 starts three quarters into the picture's width.
    EXPECT_FLOAT_EQ( BuildResizeableTiles( 64, 16, 4, 3, 16, 16 ).at( 0 ).u, 0.75f );
    EXPECT_TRUE( BuildResizeableTiles( 0, 16, 1, 0, 16, 16 ).empty() );
    EXPECT_TRUE( BuildResizeableTiles( 16, 16, 1, 0, 0, 16 ).empty() );
    EXPECT_GT( BuildResizeableTiles( 8, 8, 1, 0, 1920, 1080 ).size(), 10000u );
}

class TiledSpriteTest : public ::testing::Test
{
protected:
    TiledSpriteTest() : _pDevice( new render::CRecordingDevice( 64, 64 ) ) { _Textures.SetDevice( _pDevice ); }
    ~TiledSpriteTest() override
    {
        _Textures.Clear();
        _pDevice->Release();
    }

    CDataFolder _Folder;
    render::CRecordingDevice* _pDevice;
    CTextureHandler _Textures;
};

TEST_F( TiledSpriteTest, SpritesHandTheirSizeToTheType )
{
    CDataFolder::WritePicture( "frame.png", 24, 24, 0xFF808080 );
    CCorneredTileSpriteType Type;
    ReadBlock( Type, "name = \"frame\" textureFile = \"frame.png\" size = { x = 50 y = 30 } borderSize = { x = 8 y = 8 }" );
    Type.Load( _pDevice, _Textures );
    EXPECT_EQ( Type.GetSize().x, 50 );
    EXPECT_EQ( Type.GetBorderSize().y, 8 );
    EXPECT_TRUE( Type.IsInside( CPoint16( 49, 29 ), CPoint16( 0, 0 ) ) );
    EXPECT_FALSE( Type.IsInside( CPoint16( 50, 10 ), CPoint16( 0, 0 ) ) );
    std::unique_ptr<CGraphicalObject> pSprite( Type.CreateSpriteInstance( 800, 600 ) );
    EXPECT_EQ( pSprite->GetSize().nWidth, 50 );
    Type.SetSize( CPoint( -5, 12 ) );
    EXPECT_EQ( Type.GetSize().x, 0 );
    pSprite->SetTextAlignment( 100 | ( 44 << 16 ) );
    EXPECT_EQ( pSprite->GetSize().nHeight, 44 );
    _pDevice->BeginScene();
    pSprite->Render( nullptr, _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitiveUP 4 156" ).size(), 1u );
    EXPECT_EQ( Type.GetVertexCount(), 468u );

    CResizeableSpriteType Resizeable;
    ReadBlock( Resizeable, "textureFile = \"frame.png\" noOfFrames = 4 size = { x = 30 y = 30 }" );
    Resizeable.Load( _pDevice, _Textures );
    EXPECT_EQ( Resizeable.ChooseFrameIndex( 9, 0 ), 0u );
    EXPECT_EQ( Resizeable.ChooseFrameIndex( 0, 0.5f ), 2u );
    EXPECT_FALSE( Resizeable.IsTransparent( CPoint16( 1, 1 ), 1 ) );
}

} // namespace
