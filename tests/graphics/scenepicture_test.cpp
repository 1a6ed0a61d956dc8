// An animated scene in a small box laid from its picture drawn at its own
// pose rate: the frame shows what drawing the scene straight shows with the
// poses of the last picture, the picture is drawn again only at the rate
// or when something in it moved, and the frames in between lay it in one
// draw.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "graphics/scenepicture.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/glpixels.h"

using namespace testtypes;

namespace scenepicturetest
{
const uint32_t W = 160, H = 120;
constexpr float RATE = 12.5f;
// The box the figures stand in: off the window's corner on both sides, its
// sides between pixels.
const SWindowBox BOX{ 27.4f / W, 13.5f / H, 132.6f / W, 103.2f / H };

class ScenePictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGraphics::SetTypeFactory( Factory );
        SetScenePictureClock( [this] { return _fNow; } );
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( W, H, Error );
        if ( !_pDevice )
            throw std::runtime_error( Error );
        _Settings.SetSize( CPoint( int( W ), int( H ) ) );
        _Settings.SetShadows( false );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        CGraphics& Graphics = *_pGraphics;
        _pWindow = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( W ), int16_t( H ) ) ),
                                                 CVector3( 0, 20, -0.001f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false,
                                                 0.6f, float( W ) / float( H ), 1, 100, false );
        _pWindow->GetCamera()->Show();
        // The ground: blue on the left half, under the figures.
        _GroundType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        Add( _Ground, _GroundType, CVector3( 0, 0, 0 ) );
        AddLight( _Ground, _GroundLight );
        _pWindow->AddScene( &_Ground );
        // The figures: boxes of two colours, one half see-through, over the
        // ground and beside it.
        _FigureType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        _GlassType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        _pMoving = Add( _Figures, _FigureType, CVector3( -3, 0, 1 ) );
        Add( _Figures, _FigureType, CVector3( 2.5f, 0, -2 ) );
        Add( _Figures, _GlassType, CVector3( -0.5f, 0.5f, -0.5f ) );
        Add( _Figures, _GlassType, CVector3( 3, 0.5f, 2.5f ) );
        AddLight( _Figures, _FigureLight );
        _pWindow->AddScene( &_Figures );
        _Figures.KeepPictureAtRate( RATE, BOX );
    }
    void TearDown() override
    {
        _pGraphics->DeleteDisplayWindow( _pWindow );
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
        SetScenePictureClock( nullptr );
    }
    CGraphicalObject* Add( CScene& Scene, CBoxType& Type, CVector3 Position )
    {
        CMeshObject* pBox = new CMeshObject( &Type );
        Place( pBox, Position );
        pBox->Show();
        Scene.AddObject( pBox );
        Scene.Update();
        return pBox;
    }
    static void Place( CGraphicalObject* pObject, CVector3 Position )
    {
        CMatrix World;
        World( 3, 0 ) = Position.x;
        World( 3, 1 ) = Position.y;
        World( 3, 2 ) = Position.z;
        pObject->SetWorldMatrix( World );
    }
    static void AddLight( CScene& Scene, CLight& Light )
    {
        Light.SetType( render::LIGHT_DIRECTIONAL );
        Light.SetDiffuse( 1, 1, 1, 1 );
        Light.SetAmbient( 0.3f, 0.3f, 0.3f, 1 );
        Light.SetDirection( 0, -1, 0 );
        Light.Show();
        Scene.AddLight( &Light );
    }
    void ShowFigures( bool bShow )
    {
        for ( TObjectList::CNode* pNode = _Figures.GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
            bShow ? pNode->_Value->Show() : pNode->_Value->Hide();
    }
    // The figures' pose: what changes with the animation and not with
    // where they stand (here their light).
    void Pose( int n )
    {
        const float f = 0.4f + 0.15f * float( n % 5 );
        _FigureLight.SetDiffuse( f, 1.0f - f / 2, 0.5f + f / 2, 1 );
    }
    std::vector<uint32_t> Frame()
    {
        _pGraphics->RenderAllDisplayWindows();
        return glpixels::BackBuffer( _pDevice, W, H );
    }
    // The frame with the figures drawn straight, with their current pose.
    std::vector<uint32_t> Straight()
    {
        _Figures.KeepPictureAtRate( 0.0f, BOX );
        std::vector<uint32_t> Pixels = Frame();
        _Figures.KeepPictureAtRate( RATE, BOX );
        return Pixels;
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

    double _fNow = 100.0;
    CDataFolder _Folder;
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
    CDisplayWindow* _pWindow = nullptr;
    CScene _Ground, _Figures;
    CLight _GroundLight, _FigureLight;
    CBoxType _GroundType{ CVector3( -10, -1, -10 ), CVector3( 0, 0, 10 ), CColor( 0.1f, 0.2f, 1, 1 ) };
    CBoxType _FigureType{ CVector3( -1, 0, -1 ), CVector3( 1, 2, 1 ), CColor( 1, 0.6f, 0.2f, 1 ) };
    CBoxType _GlassType{ CVector3( -1.5f, 0, -1 ), CVector3( 1.5f, 3, 1 ), CColor( 0.2f, 1, 0.4f, 0.5f ) };
    CGraphicalObject* _pMoving = nullptr;
};

TEST_F( ScenePictureTest, TheLaidFiguresShowWhatDrawingThemStraightShows )
{
    for ( int nPose = 0; nPose < 3; ++nPose )
    {
        SCOPED_TRACE( nPose );
        Pose( nPose );
        const std::vector<uint32_t> Drawn = Straight();
        const int nMade = _pGraphics->GetScenePicturesMade();
        // Made on this frame, then laid as it was.
        EXPECT_TRUE( SamePicture( Frame(), Drawn ) );
        EXPECT_TRUE( SamePicture( Frame(), Drawn ) );
        EXPECT_EQ( _pGraphics->GetScenePicturesMade(), nMade + 1 );
        _fNow += 1.0;
    }
    // The figures show: the picture is not a frame without them.
    _Figures.KeepPictureAtRate( RATE, SWindowBox{} );
    const std::vector<uint32_t> Bare = Frame();
    _Figures.KeepPictureAtRate( RATE, BOX );
    EXPECT_TRUE( SamePicture( Bare, Straight() ) ); // an empty box draws them straight
    ShowFigures( false );
    EXPECT_FALSE( SamePicture( Frame(), Bare ) );
}

TEST_F( ScenePictureTest, ThePosesComeAtTheRateAndTheFramesBetweenLayThePicture )
{
    const int64_t nStraight = [&] {
        _Figures.KeepPictureAtRate( 0.0f, BOX );
        const int64_t n = DrawsOfAFrame();
        _Figures.KeepPictureAtRate( RATE, BOX );
        return n;
    }();
    ShowFigures( false );
    const int64_t nGround = DrawsOfAFrame();
    ShowFigures( true );
    ASSERT_GE( nStraight, nGround + 4 );

    // Sixty frames a second for half a second, a new pose every frame.
    const int nMade = _pGraphics->GetScenePicturesMade();
    std::vector<uint32_t> Shown;
    int64_t nDraws = 0;
    for ( int i = 0; i < 30; ++i )
    {
        SCOPED_TRACE( i );
        _fNow = 200.0 + i / 60.0;
        Pose( i );
        const int nBefore = _pGraphics->GetScenePicturesMade();
        const int64_t n = DrawsOfAFrame();
        nDraws += n;
        const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, W, H );
        if ( _pGraphics->GetScenePicturesMade() == nBefore )
        {
            // A frame in between: the ground and one draw for the figures,
            // in the pose of the last picture.
            EXPECT_EQ( n, nGround + 1 );
            EXPECT_TRUE( SamePicture( Pixels, Shown ) );
        }
        Shown = Pixels;
    }
    // A picture every 80 ms: at 0, 5, 10, 15, 20 and 25 sixtieths.
    EXPECT_EQ( _pGraphics->GetScenePicturesMade(), nMade + 6 );
    EXPECT_LT( nDraws, 30 * nStraight * 2 / 3 );
}

TEST_F( ScenePictureTest, AFigureThatMovesShowsAtOnce )
{
    Frame();
    const int nMade = _pGraphics->GetScenePicturesMade();
    Place( _pMoving, CVector3( -1, 0, 3 ) );
    const std::vector<uint32_t> Laid = Frame();
    EXPECT_EQ( _pGraphics->GetScenePicturesMade(), nMade + 1 );
    EXPECT_TRUE( SamePicture( Laid, Straight() ) );
    // Hidden: gone at once too.
    _pMoving->Hide();
    const std::vector<uint32_t> Hidden = Frame();
    EXPECT_TRUE( SamePicture( Hidden, Straight() ) );
    EXPECT_FALSE( SamePicture( Hidden, Laid ) );
}

TEST_F( ScenePictureTest, OneTargetServesEveryPlaybackUntilTheScreenLetsItGo )
{
    const std::vector<uint32_t> Drawn = Straight();
    const int nTargets = _pGraphics->GetScenePictureTargetsMade();
    EXPECT_TRUE( SamePicture( Frame(), Drawn ) );
    EXPECT_EQ( _pGraphics->GetScenePictureTargetsMade(), nTargets + 1 );
    // A box bigger than the target (the whole window) makes it again; the
    // smaller box after it lies in the corner of that target, where the
    // bigger picture left other pixels beside it, and shows none of them.
    _Figures.KeepPictureAtRate( RATE, SWindowBox{ 0, 0, 1, 1 } );
    EXPECT_TRUE( SamePicture( Frame(), Drawn ) );
    EXPECT_EQ( _pGraphics->GetScenePictureTargetsMade(), nTargets + 2 );
    _Figures.KeepPictureAtRate( RATE, BOX );
    for ( int nPlayback = 0; nPlayback < 3; ++nPlayback )
    {
        SCOPED_TRACE( nPlayback );
        // Between playbacks the figures are drawn straight; the next
        // playback draws its own poses into the same target.
        Pose( nPlayback );
        const std::vector<uint32_t> Posed = Straight();
        Frame();
        const int nMade = _pGraphics->GetScenePicturesMade();
        EXPECT_TRUE( SamePicture( Frame(), Posed ) );
        EXPECT_EQ( _pGraphics->GetScenePicturesMade(), nMade );
        _fNow += 1.0;
    }
    EXPECT_EQ( _pGraphics->GetScenePictureTargetsMade(), nTargets + 2 );
    // Let go when the screen closes: the next playback makes a new one.
    _pGraphics->ReleaseScenePicture();
    EXPECT_TRUE( SamePicture( Frame(), Straight() ) );
    Frame();
    EXPECT_EQ( _pGraphics->GetScenePictureTargetsMade(), nTargets + 3 );
}
} // namespace scenepicturetest
