// The sprite layer laid from its kept picture: the frame shows what drawing
// the sprites straight shows, the picture is drawn again only when
// something in the layer changed, and what changes frame after frame is
// drawn live over it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "graphics/layerpicture.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/glpixels.h"

using namespace testtypes;

namespace
{
const uint32_t W = 160, H = 120;

class LayerPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGraphics::SetTypeFactory( Factory );
        // Glass: half see-through; solid: opaque with a see-through column.
        CDataFolder::WritePicture( "glass.png", 24, 24, 0x80FF4020 );
        CDataFolder::WritePicture( "solid.png", 16, 16, 0xFF20C040, 5 );
        CDataFolder::WritePicture( "faint.png", 8, 8, 0x302040FF );
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( W, H, Error );
        if ( !_pDevice )
            throw std::runtime_error( Error );
        _Settings.SetSize( CPoint( int( W ), int( H ) ) );
        _Settings.SetShadows( false );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        CGraphics& Graphics = *_pGraphics;
        for ( const char* pName : { "glass", "solid", "faint" } )
            Graphics.CreateSpriteType( CString( pName ), CString( ( std::string( pName ) + ".png" ).c_str() ) );
        // A blue box on the left half under the layer: the sprites are
        // laid over two colours.
        _pWindow = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( W ), int16_t( H ) ) ),
                                                 CVector3( 0, 20, -0.001f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false,
                                                 0.6f, float( W ) / float( H ), 1, 100, false );
        _pWindow->GetCamera()->Show();
        _BoxType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        CMeshObject* pBox = new CMeshObject( &_BoxType );
        pBox->Show();
        _Scene.AddObject( pBox );
        _Light.SetType( render::LIGHT_DIRECTIONAL );
        _Light.SetDiffuse( 1, 1, 1, 1 );
        _Light.SetAmbient( 0.3f, 0.3f, 0.3f, 1 );
        _Light.SetDirection( 0, -1, 0 );
        _Light.Show();
        _Scene.AddLight( &_Light );
        _Scene.Update();
        _pWindow->AddScene( &_Scene );
        // A panel with sprites over and beside one another, some hung
        // under the panel, and loose ones.
        _pPanel = Add( "solid", nullptr, 10, 10 );
        for ( int i = 0; i < 6; ++i )
            Add( i % 2 ? "glass" : "faint", _pPanel, 4 + 9 * i, 6 + 3 * i );
        for ( int i = 0; i < 8; ++i )
            _pLoose = Add( i % 3 ? "glass" : "solid", nullptr, 50 + 11 * i, 30 + 5 * ( i % 4 ) );
    }
    void TearDown() override
    {
        _pGraphics->DeleteDisplayWindow( _pWindow );
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    CGraphicalObject* Add( const char* pType, CGraphicalObject* pParent, int x, int y )
    {
        CGraphicalObject* pSprite = _pGraphics->CreateObject( CString( pType ), pParent, false );
        pSprite->SetPosition( CPoint( x, y ) );
        pSprite->Show();
        return pSprite;
    }
    std::vector<uint32_t> Frame()
    {
        _pGraphics->RenderAllDisplayWindows();
        return glpixels::BackBuffer( _pDevice, W, H );
    }
    // The frame with the layer drawn straight, sprite by sprite.
    std::vector<uint32_t> Straight()
    {
        _pGraphics->SetLayerPictureKept( false );
        std::vector<uint32_t> Pixels = Frame();
        _pGraphics->SetLayerPictureKept( true );
        return Pixels;
    }
    // Frames enough for whatever changed to count as still again.
    void Settle()
    {
        for ( uint64_t i = 0; i <= CLayerPicture::SETTLE_FRAMES; ++i )
            _pGraphics->RenderAllDisplayWindows();
    }
    int64_t DrawsOfAFrame()
    {
        _pDevice->StartCounting();
        _pGraphics->RenderAllDisplayWindows();
        return _pDevice->StopCounting().nDraws;
    }
    // Every pixel within a level or two of rounding of the other frame.
    static ::testing::AssertionResult SamePicture( const std::vector<uint32_t>& Laid, const std::vector<uint32_t>& Drawn )
    {
        return glpixels::SamePicture( Laid, Drawn, W, 2 );
    }

    CDataFolder _Folder;
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
    CDisplayWindow* _pWindow = nullptr;
    CScene _Scene;
    CLight _Light;
    CBoxType _BoxType{ CVector3( -10, -1, -10 ), CVector3( 0, 0, 10 ), CColor( 0.1f, 0.2f, 1, 1 ) };
    CGraphicalObject* _pPanel = nullptr;
    CGraphicalObject* _pLoose = nullptr; // the last of the loose sprites
};

TEST_F( LayerPictureTest, AStillLayerIsLaidAsDrawnAndNotDrawnAgain )
{
    const std::vector<uint32_t> Drawn = Straight();
    const int64_t nStraightDraws = DrawsOfAFrame();
    EXPECT_TRUE( SamePicture( Frame(), Drawn ) );
    const int nMade = _pGraphics->GetLayerPicturesMade();
    EXPECT_GE( nMade, 1 );
    // Still frames: the picture as it was, laid in a few draws instead of
    // one a sprite.
    for ( int i = 0; i < 3; ++i )
        EXPECT_TRUE( SamePicture( Frame(), Drawn ) );
    const int64_t nStillDraws = DrawsOfAFrame();
    EXPECT_EQ( _pGraphics->GetLayerPicturesMade(), nMade );
    _pGraphics->SetLayerPictureKept( false );
    EXPECT_LE( nStillDraws + 10, DrawsOfAFrame() ) << "still frame: " << nStillDraws << ", straight: " << nStraightDraws;
}

TEST_F( LayerPictureTest, AChangeInTheLayerDrawsThePictureAgain )
{
    CGraphicalObject* pLoose = nullptr;
    const struct
    {
        const char* pName;
        std::function<void()> Change;
    } Changes[] = {
        { "a sprite moved", [&] { _pLoose->SetPosition( CPoint( 100, 70 ) ); } },
        { "the panel moved", [&] { _pPanel->SetPosition( CPoint( 14, 40 ) ); } },
        { "a sprite hidden", [&] { _pLoose->Hide(); } },
        { "a new sprite", [&] { pLoose = Add( "glass", nullptr, 120, 80 ); } },
        { "it hidden again", [&] { pLoose->Hide(); } },
        { "a sprite shown", [&] { _pLoose->Show(); } },
        { "the panel hidden", [&] { _pPanel->Hide(); } },
    };
    for ( const auto& Case : Changes )
    {
        SCOPED_TRACE( Case.pName );
        Settle();
        const std::vector<uint32_t> Before = Straight();
        const int nMade = _pGraphics->GetLayerPicturesMade();
        Case.Change();
        const std::vector<uint32_t> Laid = Frame();
        EXPECT_EQ( _pGraphics->GetLayerPicturesMade(), nMade + 1 );
        const std::vector<uint32_t> Drawn = Straight();
        EXPECT_FALSE( SamePicture( Drawn, Before ) ) << "the change shows nothing";
        EXPECT_TRUE( SamePicture( Laid, Drawn ) );
    }
}

TEST_F( LayerPictureTest, WhatMovesEveryFrameIsDrawnLiveOverThePicture )
{
    // The pointer: a sprite hung last in the layer that follows the mouse.
    CGraphicalObject* pPointer = Add( "solid", nullptr, 0, 0 );
    Frame();
    const int nMade = _pGraphics->GetLayerPicturesMade();
    for ( int i = 1; i <= 12; ++i )
    {
        SCOPED_TRACE( i );
        pPointer->SetPosition( CPoint( 3 * i, 2 * i + 20 ) );
        const std::vector<uint32_t> Laid = Frame();
        EXPECT_TRUE( SamePicture( Laid, Straight() ) );
    }
    // Made again while it was not known to move, then no more.
    EXPECT_LE( _pGraphics->GetLayerPicturesMade(), nMade + 2 );
    // Only the pointer is drawn live: the rest stays laid, also over a
    // window that draws nothing.
    _Scene.GetObjects().GetHead()->_Value->Hide();
    pPointer->SetPosition( CPoint( 40, 20 ) );
    Frame();
    const int nHidden = _pGraphics->GetLayerPicturesMade();
    for ( int i = 1; i <= 3; ++i )
    {
        pPointer->SetPosition( CPoint( 40 + 3 * i, 20 ) );
        const int64_t nDraws = DrawsOfAFrame();
        EXPECT_LE( nDraws, 8 ) << i;
    }
    EXPECT_LE( _pGraphics->GetLayerPicturesMade(), nHidden + 1 );
    _Scene.GetObjects().GetHead()->_Value->Show();
    // A change under it still shows.
    const int nMoving = _pGraphics->GetLayerPicturesMade();
    pPointer->SetPosition( CPoint( 50, 50 ) );
    _pPanel->SetPosition( CPoint( 20, 60 ) );
    EXPECT_TRUE( SamePicture( Frame(), Straight() ) );
    EXPECT_EQ( _pGraphics->GetLayerPicturesMade(), nMoving + 1 );
}

TEST_F( LayerPictureTest, ANewSizeOfTheFrameMakesANewPicture )
{
    Frame();
    const int nMade = _pGraphics->GetLayerPicturesMade();
    render::SPresentParameters Parameters;
    _pDevice->GetPresentParameters( Parameters );
    Parameters.BackBufferWidth = W / 2;
    Parameters.BackBufferHeight = H / 2;
    ASSERT_EQ( _pDevice->Reset( Parameters ), render::OK );
    _pGraphics->RenderAllDisplayWindows();
    EXPECT_EQ( _pGraphics->GetLayerPicturesMade(), nMade + 1 );
}

TEST( LayerTiles, RectanglesCoverTheTouchedTilesOnceEach )
{
    using render::SRect;
    const struct
    {
        const char* pName;
        std::vector<SRect> Bounds;
        std::vector<SRect> Expected;
    } Cases[] = {
        { "nothing", {}, {} },
        { "one inside a tile", { { 3, 3, 5, 5 } }, { { 0, 0, 10, 10 } } },
        { "overlapping ones merge", { { 3, 3, 15, 5 }, { 12, 2, 25, 8 } }, { { 0, 0, 30, 10 } } },
        { "a column grows down", { { 12, 3, 18, 25 } }, { { 10, 0, 20, 30 } } },
        { "off the screen clipped", { { -20, -20, 5, 5 }, { 85, 45, 200, 200 } }, { { 0, 0, 10, 10 }, { 80, 40, 95, 48 } } },
        { "two apart", { { 0, 0, 5, 5 }, { 40, 0, 45, 15 } }, { { 0, 0, 10, 10 }, { 40, 0, 50, 20 } } },
    };
    for ( const auto& Case : Cases )
    {
        SCOPED_TRACE( Case.pName );
        const std::vector<SRect> Rects = CoverWithTiles( Case.Bounds, 95, 48, 10 );
        ASSERT_EQ( Rects.size(), Case.Expected.size() );
        for ( size_t i = 0; i < Rects.size(); ++i )
        {
            EXPECT_EQ( Rects[i].left, Case.Expected[i].left ) << i;
            EXPECT_EQ( Rects[i].top, Case.Expected[i].top ) << i;
            EXPECT_EQ( Rects[i].right, Case.Expected[i].right ) << i;
            EXPECT_EQ( Rects[i].bottom, Case.Expected[i].bottom ) << i;
        }
    }
}
} // namespace
