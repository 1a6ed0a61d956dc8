// The graphics object on the OpenGL device, headless on Mesa's software
// renderer through EGL.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "platform/render/d3dxmath.h"
#include "foundation/textlexer.h"
#include "platform/render/gl/gldevice.h"
#include "platform/devices/hardwareprobe.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/support/handclock.h"
#include "tests/graphicstypes/glpixels.h"

using namespace testtypes;

namespace
{
using glpixels::BackPixel;
using glpixels::Channel;
using glpixels::Near;

class GLGraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override { CGraphics::SetTypeFactory( Factory ); }
    void TearDown() override
    {
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    CGraphics& Make( uint32_t w, uint32_t h, bool bShadows = true )
    {
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( w, h, Error );
        if ( !_pDevice )
            throw std::runtime_error( Error );
        _Settings.SetSize( CPoint( int( w ), int( h ) ) );
        _Settings.SetShadows( bShadows );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        return *_pGraphics;
    }

    CDataFolder _Folder;
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
};

// A window looking down at the origin from above, with one directional
// light shining straight down.
struct STopView
{
    CDisplayWindow* pWindow;
    CScene Casters, Ground;
    CLight* pLight;
    CBoxType CubeType{ CVector3( -1, -1, -1 ), CVector3( 1, 1, 1 ), CColor( 0.2f, 0.2f, 1, 1 ) };
    CBoxType PlaneType{ CVector3( -6, -0.05f, -6 ), CVector3( 6, 0, 6 ), CColor( 1, 1, 1, 1 ) };

    explicit STopView( CGraphics& Graphics, uint32_t w, uint32_t h )
    {
        pWindow = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( w ), int16_t( h ) ) ),
                                                CVector3( 0, 20, -0.001f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                false, 0.6f, float( w ) / float( h ), 1, 100, true );
        pWindow->GetCamera()->Show();
        CubeType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        PlaneType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        CMeshObject* pCube = new CMeshObject( &CubeType );
        pCube->Translate( CVector3( 0, 3, 0 ) );
        pCube->Show();
        Casters.AddObject( pCube );
        CMeshObject* pPlane = new CMeshObject( &PlaneType );
        pPlane->Show();
        Ground.AddObject( pPlane );
        Casters.Update();
        Ground.Update();
        pLight = new CLight; // made here, not by type: the view owns it
        pLight->SetType( render::LIGHT_DIRECTIONAL );
        pLight->SetDiffuse( 1, 1, 1, 1 );
        pLight->SetAmbient( 0.3f, 0.3f, 0.3f, 1 );
        pLight->SetDirection( 0, -1, 0 );
        pLight->UpdateShadowMatrices();
        pLight->Show();
        Casters.AddLight( pLight );
        Ground.AddLight( pLight );
    }
    ~STopView() { delete pLight; }
};

// A wide red floor under the ground of the top view, showing beside it.
struct SFloor
{
    CBoxType Type{ CVector3( -40, -2, -40 ), CVector3( 40, -1.5f, 40 ), CColor( 1, 0.1f, 0.1f, 1 ) };
    CScene Scene;

    SFloor( CGraphics& Graphics, CLight* pLight )
    {
        Type.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        CMeshObject* pFloor = new CMeshObject( &Type );
        pFloor->Show();
        Scene.AddObject( pFloor );
        Scene.AddLight( pLight );
        Scene.Update();
    }
};
// A checkerboard of nSide x nSide tiles of colours of their own covering
// the square -6 to 6, its top in the plane y = 0, lit by the light.
struct SBoard
{
    std::vector<std::unique_ptr<CBoxType>> Tiles;
    CScene Scene;

    SBoard( CGraphics& Graphics, CLight* pLight, int nSide )
    {
        const float fSize = 12.0f / float( nSide ), fStep = 0.8f / float( nSide * nSide );
        for ( int i = 0; i < nSide * nSide; ++i )
        {
            const float x = float( i % nSide ) * fSize - 6.0f, z = float( i / nSide ) * fSize - 6.0f;
            Tiles.push_back( std::make_unique<CBoxType>(
                CVector3( x, -0.05f, z ), CVector3( x + fSize, 0.0f, z + fSize ),
                CColor( 0.2f + fStep * float( i ), i % 2 ? 0.9f : 0.3f, 1.0f - fStep * float( i ), 1 ) ) );
            Tiles.back()->AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
            CMeshObject* pTile = new CMeshObject( Tiles.back().get() );
            pTile->Show();
            Scene.AddObject( pTile );
        }
        Scene.AddLight( pLight );
        Scene.Update();
    }
    // The draws of all tiles so far.
    int Renders() const
    {
        int n = 0;
        for ( const auto& pTile : Tiles )
            n += pTile->GetBlock()->_nRenders;
        return n;
    }
};

// The pixels of the second picture whose colour lies outside what the
// pixels within one of their place in the first span: a picture laid anew
// sets an edge within a pixel, blending its two sides.
int Astray( const SImage& a, const SImage& b )
{
    int n = 0;
    for ( int y = 0; y < int( a.nHeight ); ++y )
        for ( int x = 0; x < int( a.nWidth ); ++x )
        {
            bool bInside = true;
            for ( int nChannel = 0; nChannel < 3; ++nChannel )
            {
                uint32_t nMin = 255, nMax = 0;
                for ( int dy = -1; dy <= 1; ++dy )
                    for ( int dx = -1; dx <= 1; ++dx )
                    {
                        const int u = std::clamp( x + dx, 0, int( a.nWidth ) - 1 );
                        const int v = std::clamp( y + dy, 0, int( a.nHeight ) - 1 );
                        const uint32_t c = Channel( a.At( uint32_t( u ), uint32_t( v ) ), nChannel );
                        nMin = std::min( nMin, c );
                        nMax = std::max( nMax, c );
                    }
                const uint32_t c = Channel( b.At( uint32_t( x ), uint32_t( y ) ), nChannel );
                bInside = bInside && c + 24 >= nMin && c <= nMax + 24;
            }
            n += bInside ? 0 : 1;
        }
    return n;
}
} // namespace

TEST_F( GLGraphicsTest, GammaIsAppliedWhenPresenting )
{
    CGraphics& Graphics = Make( 64, 64 );
    _pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF808080, 1.0f, 0 );
    Graphics.SetGamma( 1.9f );
    Graphics.Present();
    SImage Presented;
    ASSERT_TRUE( _pDevice->ReadPresented( Presented ) );
    // Entry 128 of the ramp: 128 x 124516 / 255 of 65535.
    const uint32_t nExpected = uint32_t( ( 128u * 124516u / 255u ) * 255u / 65535u );
    EXPECT_TRUE( Near( Presented.At( 10, 10 ), nExpected * 0x010101u, 1 ) );
    // The back buffer keeps the unchanged picture.
    EXPECT_TRUE( Near( BackPixel( _pDevice, 10, 10 ), 0x808080, 1 ) );
    Graphics.SetGamma( 1.0f );
    Graphics.Present();
    ASSERT_TRUE( _pDevice->ReadPresented( Presented ) );
    EXPECT_TRUE( Near( Presented.At( 10, 10 ), 0x808080, 1 ) );
}

TEST_F( GLGraphicsTest, LoadingScreenDrawsTheBarWhereItBelongs )
{
    CDataFolder::WriteText( "loadingscreen.txt", "objectTypes = {\n    meshType = { name = \"FirstLoadingScreen\" }\n}\n" );
    CGraphics& Graphics = Make( 1024, 768, false );
    Graphics.ShowLoadingScreen( CString( "loadingscreen.txt" ), 40, 60, 20, 0xFFFF3333 );
    std::string Text = "objectTypes = {\n";
    for ( int i = 0; i < 119; ++i )
        Text += "    meshType = { name = \"T" + std::to_string( i ) + "\" }\n";
    Text += "}\n";
    CDataFolder::WriteText( "graphics.txt", Text );
    CParser Parser( new CTextLexer( new CDiscFile( CString( "graphics.txt" ), FILE_MODE_TEXT, false ) ),
                    CString( "UNNAMED_SESSION" ) );
    Graphics.Read( Parser );
    EXPECT_FALSE( Graphics.IsLoadingScreenUp() );
    struct
    {
        uint32_t x, y;
        bool bBar;
    } Pixels[] = { { 40, 688, true }, { 983, 707, true }, { 512, 698, true }, { 38, 698, false },
                   { 985, 698, false }, { 512, 686, false }, { 512, 709, false } };
    for ( const auto& p : Pixels )
        EXPECT_EQ( Near( BackPixel( _pDevice, p.x, p.y ), 0xFF3333, 2 ) == true, p.bBar ) << p.x << "," << p.y;
}

TEST_F( GLGraphicsTest, SpritesPickAndDrawTheirOpaquePixels )
{
    CDataFolder::WritePicture( "button.png", 16, 16, 0xFF20C040, 3 );
    CGraphics& Graphics = Make( 128, 96 );
    Graphics.CreateSpriteType( CString( "Button" ), CString( "button.png" ) );
    CDisplayWindow* pWindow = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 128, 96 ) ),
                                                            CVector3( 0, 0, -5 ), CVector3(), CVector3( 0, 1, 0 ),
                                                            false, 0.8f, 4.0f / 3.0f, 1, 50, true );
    pWindow->GetCamera()->Show();
    CGraphicalObject* pButton = Graphics.CreateObject( CString( "Button" ), nullptr, false );
    pButton->SetPosition( CPoint( 20, 30 ) );
    pButton->Show();
    Graphics.Clear();
    Graphics.RenderSpriteLayer();
    EXPECT_TRUE( Near( BackPixel( _pDevice, 25, 35 ), 0x20C040 ) );
    EXPECT_TRUE( Near( BackPixel( _pDevice, 23, 35 ), 0x000000 ) ); // the transparent column
    EXPECT_TRUE( Near( BackPixel( _pDevice, 40, 35 ), 0x000000 ) );

    struct SWidget : CPickTarget
    {
        int n = 0;
        void Activate() override { ++n; }
    } Sprite, Cube;
    CScene Scene;
    CBoxType CubeType;
    CMeshObject* pCube = new CMeshObject( &CubeType );
    pCube->Show();
    Scene.AddObject( pCube );
    Scene.Update();
    Graphics.Register3dWidget( pCube, &Cube );
    Graphics.RegisterWidget( pButton, &Sprite );
    Graphics.PickAt( 25, 35 ); // opaque: 2D before 3D
    EXPECT_EQ( Sprite.n, 1 );
    Graphics.PickAt( 64, 48 ); // the cube in the middle
    EXPECT_EQ( Cube.n, 1 );
    EXPECT_NEAR( Graphics.IntersectObject( pCube, 64, 48, pWindow ), 4.0f, 1e-3f );
    Graphics.Unregister3dWidget( pCube, &Cube );
    Graphics.UnregisterWidget( pButton, &Sprite );
    Graphics.DeleteDisplayWindow( pWindow );
}

// A scene kept as a picture shows as if it were drawn every frame, over the
// scene before it and under the one after it, and is drawn again only when
// something of it or the camera changed: as the first thing the frame draws
// (the picture whole, the scene before it drawn after it where the picture
// has no pixels) and after another window drew.
TEST_F( GLGraphicsTest, AKeptSceneShowsAsDrawnAndIsDrawnAgainOnlyWhenItChanges )
{
    // Frames ten milliseconds apart by a clock of the test's own, as quick
    // frames come, whatever this machine's speed.
    double fNow = 0.0;
    CHandClock Clock( &fNow );
    Clock.Start();
    for ( bool bAfterAnother : { false, true } )
    {
        SCOPED_TRACE( bAfterAnother ? "after another window" : "first" );
        CGraphics& Graphics = Make( 160, 120, false );
        // A small window drawn first, with a box of its own.
        CBoxType OtherType( CVector3( -1, -1, -1 ), CVector3( 1, 1, 1 ), CColor( 0.1f, 1, 0.1f, 1 ) );
        OtherType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        CScene Other;
        CDisplayWindow* pOther = nullptr;
        if ( bAfterAnother )
        {
            pOther = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 40, 30 ) ), CVector3( 0, 5, -0.001f ),
                                                   CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false, 0.8f, 4.0f / 3.0f, 1,
                                                   100, false );
            pOther->GetCamera()->Show();
            CMeshObject* pBox = new CMeshObject( &OtherType );
            pBox->Show();
            Other.AddObject( pBox );
            Other.Update();
            pOther->AddScene( &Other );
        }
        STopView View( Graphics, 160, 120 );
        // Under the ground the floor; the cube stands over it.
        SFloor Floor( Graphics, View.pLight );
        for ( CScene* pScene : { &Floor.Scene, &View.Ground, &View.Casters } )
            View.pWindow->AddScene( pScene );
        CGraphicalObject* pGround = View.Ground.GetObjects().GetHead()->_Value;
        const CBoxBlock& GroundBlock = *View.PlaneType.GetBlock();

        Graphics.SetClock( &Clock );
        const auto Frame = [&] {
            fNow += 0.01;
            Graphics.RenderAllDisplayWindows();
            SImage Image;
            EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
            return Image;
        };
        // The pixels further apart than a level or two.
        const auto Differing = []( const SImage& a, const SImage& b ) {
            int n = 0;
            for ( size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i )
                n += Near( a.Pixels[i], b.Pixels[i], 2 ) ? 0 : 1;
            return n;
        };
        // Each step: the picture drawn scene by scene, then three frames
        // from the kept picture, made once (never while the scene shows
        // nothing).
        const auto Compare = [&]( const char* pStep, int nToMake = 1 ) {
            View.Ground.KeepPicture( false );
            const SImage Drawn = Frame();
            View.Ground.KeepPicture( true );
            const int nMade = Graphics.GetKeptPicturesMade(), nRenders = GroundBlock._nRenders;
            for ( int i = 0; i < 3; ++i )
                EXPECT_EQ( Differing( Drawn, Frame() ), 0 ) << pStep << ", frame " << i;
            EXPECT_EQ( Graphics.GetKeptPicturesMade(), nMade + nToMake ) << pStep;
            EXPECT_EQ( GroundBlock._nRenders, nRenders + nToMake ) << pStep;
            return Drawn;
        };
        const SImage First = Compare( "first" );
        // Floor beside the ground, the ground, the cube over it.
        const uint32_t nFloor = First.At( 3, 60 ), nGround = First.At( 40, 60 ), nCube = First.At( 80, 60 );
        EXPECT_GT( Channel( nFloor, 2 ), 150u );
        EXPECT_LT( Channel( nFloor, 1 ), 80u );
        EXPECT_GT( Channel( nGround, 1 ), 150u );
        EXPECT_GT( Channel( nCube, 0 ), 150u );
        EXPECT_LT( Channel( nCube, 2 ), 120u );

        // The ground moves; the ground hides and shows; the camera moves.
        pGround->Translate( CVector3( 3, 0, 0 ) );
        View.Ground.Update();
        const SImage Moved = Compare( "moved" );
        EXPECT_GT( Differing( First, Moved ), 100 );
        pGround->Hide();
        Compare( "hidden", 0 );
        pGround->Show();
        const CVector3 Eye( 2, 18, -0.001f );
        View.pWindow->GetCamera()->SetEye( &Eye );
        Compare( "camera" );
        // The camera moving frame after frame: the picture is made at its
        // first step only, the scenes drawn at half the size at the others
        // (and at a frame where the camera paused), and it is made again
        // once the camera held still for two frames.
        for ( int i = 0; i < 16; ++i )
            Frame(); // the camera's last change long enough ago to stand on its own
        {
            const int nMade = Graphics.GetKeptPicturesMade();
            for ( int i = 1; i <= 4; ++i )
            {
                const CVector3 Step( 2.0f + 0.05f * float( i ), 18, -0.001f );
                View.pWindow->GetCamera()->SetEye( &Step );
                // Drawn at half the size while it moves: the same things
                // in the same places.
                const SImage Moving = Frame();
                EXPECT_GT( Channel( Moving.At( 3, 60 ), 2 ), 150u ) << "the floor beside the ground, step " << i;
                EXPECT_GT( Channel( Moving.At( 40, 60 ), 1 ), 150u ) << "the ground, step " << i;
                EXPECT_GT( Channel( Moving.At( 80, 60 ), 0 ), 150u ) << "the cube, step " << i;
            }
            Frame();
            Frame();
            EXPECT_EQ( Graphics.GetKeptPicturesMade(), nMade + 1 ) << "made while the camera moved or paused";
            Compare( "the camera still again" );
            View.pWindow->GetCamera()->SetEye( &Eye );
        }
        // A camera stepping every fourth frame (a wheel turned notch by
        // notch) moves too: made at its first step and once it stopped,
        // not at every step.
        for ( int i = 0; i < 16; ++i )
            Frame();
        {
            const int nMade = Graphics.GetKeptPicturesMade();
            for ( int i = 1; i <= 5; ++i )
            {
                const CVector3 Step( 2.0f, 18.0f - 0.3f * float( i ), -0.001f );
                View.pWindow->GetCamera()->SetEye( &Step );
                for ( int k = 0; k < 4; ++k )
                {
                    const SImage Moving = Frame();
                    EXPECT_GT( Channel( Moving.At( 80, 60 ), 0 ), 150u ) << "the cube, step " << i << ", frame " << k;
                }
            }
            for ( int k = 0; k < 16; ++k )
                Frame();
            EXPECT_EQ( Graphics.GetKeptPicturesMade(), nMade + 2 ) << "made at every step of the camera";
            Compare( "the stepping camera still again", 0 );
            View.pWindow->GetCamera()->SetEye( &Eye );
        }
        // The same wheel on quicker frames: steps seven frames (seventy
        // milliseconds) apart move too: the picture is not made sharp
        // between them.
        for ( int i = 0; i < 16; ++i )
            Frame();
        {
            const int nMade = Graphics.GetKeptPicturesMade();
            const int nSteps = 6;
            for ( int i = 1; i <= nSteps; ++i )
            {
                const CVector3 Step( 2.0f, 18.0f - 0.3f * float( i ), -0.001f );
                View.pWindow->GetCamera()->SetEye( &Step );
                for ( int k = 0; k < 7; ++k )
                    Frame();
            }
            for ( int k = 0; k < 16; ++k )
                Frame();
            EXPECT_LE( Graphics.GetKeptPicturesMade(), nMade + nSteps / 2 ) << "made between the steps of the wheel";
            Compare( "the quick wheel still again", 0 );
            View.pWindow->GetCamera()->SetEye( &Eye );
        }
        // Drawn without writing depth, the ground still covers the floor.
        _pDevice->SetRenderState( render::RS_ZWRITEENABLE, 0 );
        pGround->Translate( CVector3( -3, 0, 0 ) );
        View.Ground.Update();
        EXPECT_GT( Channel( Compare( "no depth written" ).At( 40, 60 ), 1 ), 150u );
        // The ground and the cube kept as one picture: the depth cleared
        // between them keeps the ground's marks, so the floor stays under it.
        _pDevice->SetRenderState( render::RS_ZWRITEENABLE, 1 );
        View.Ground.KeepPicture( false );
        const SImage Apart = Frame();
        View.Ground.KeepPicture( true );
        View.Casters.KeepPicture( true );
        for ( int i = 0; i < 2; ++i )
            EXPECT_EQ( Differing( Apart, Frame() ), 0 ) << "two kept scenes, frame " << i;
        View.Casters.KeepPicture( false );
        // The cube kept with the ground while it holds still: the frames
        // show the same, the picture with it is made once, and a frame
        // where it moved draws it over the ground's picture.
        View.Casters.KeepPictureWhenStill( true );
        for ( int i = 0; i < 3; ++i )
            EXPECT_EQ( Differing( Apart, Frame() ), 0 ) << "the cube still, frame " << i;
        const int nStillMade = Graphics.GetKeptPicturesMade();
        for ( int i = 0; i < 3; ++i )
            Frame();
        EXPECT_EQ( Graphics.GetKeptPicturesMade(), nStillMade ) << "made again while nothing moved";
        CGraphicalObject* pCube = View.Casters.GetObjects().GetHead()->_Value;
        pCube->Translate( CVector3( 0, 0, 2 ) );
        View.Casters.Update();
        View.Casters.KeepPictureWhenStill( false );
        const SImage CubeMoved = Frame();
        View.Casters.KeepPictureWhenStill( true );
        EXPECT_EQ( Differing( CubeMoved, Frame() ), 0 ) << "the cube moved";
        EXPECT_EQ( Differing( CubeMoved, Frame() ), 0 ) << "the cube still again";
        View.Casters.KeepPictureWhenStill( false );
        Graphics.DeleteDisplayWindow( View.pWindow );
        if ( pOther )
            Graphics.DeleteDisplayWindow( pOther );
        _pGraphics.reset();
    }
}

// Scenes that lie flat in one plane, kept as a picture, are shown while the
// camera pans or zooms from that picture laid in their plane: each frame of
// the move shows what drawing them shows but for their edges, and they are
// not drawn again until the camera stops, when the sharp picture returns.
// A pan that leaves the picture too little of the view makes it again.
TEST_F( GLGraphicsTest, AFlatKeptSceneMovesWithTheCameraAsOnePictureInItsPlane )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    // The ground a checkerboard of nine tiles over a red floor that shows
    // beside it.
    SBoard Tiles( Graphics, View.pLight, 3 );
    CScene& Board = Tiles.Scene;
    SFloor Floor( Graphics, View.pLight );
    for ( CScene* pScene : { &Floor.Scene, &Board, &View.Casters } )
        View.pWindow->AddScene( pScene );
    Board.KeepPicture( true );
    Board.KeepPictureOnPlane( 0.0f );

    const auto Frame = [&] {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
        return Image;
    };
    const auto Differing = []( const SImage& a, const SImage& b, int nLevels ) {
        int n = 0;
        for ( size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i )
            n += Near( a.Pixels[i], b.Pixels[i], nLevels ) ? 0 : 1;
        return n;
    };
    const auto TileRenders = [&] { return Tiles.Renders(); };
    const auto SetEye = [&]( const CVector3& Eye ) {
        const CVector3 At( Eye.x, 0, Eye.z + 0.001f );
        View.pWindow->GetCamera()->SetEye( &Eye );
        View.pWindow->GetCamera()->SetLookAt( &At );
    };
    const auto Drawn = [&] {
        Board.KeepPicture( false );
        const SImage Image = Frame();
        Board.KeepPicture( true );
        return Image;
    };
    struct SMove
    {
        const char* pName;
        CVector3 Step; // of the eye, per frame
    } Moves[] = { { "pan", CVector3( 0.08f, 0, 0 ) }, { "zoom", CVector3( 0, -0.8f, 0 ) } };
    const int nPixels = 160 * 120;
    for ( const SMove& Move : Moves )
    {
        SCOPED_TRACE( Move.pName );
        const CVector3 Start( 0.5f, 20, -0.5f );
        SetEye( Start );
        for ( int i = 0; i < 16; ++i )
            Frame();
        const int nMade = Graphics.GetKeptPicturesMade();
        // The first step makes the picture; the others lay it.
        std::vector<SImage> Moving;
        int nRenders = 0;
        for ( int i = 1; i <= 4; ++i )
        {
            SetEye( CVector3( Start.x + Move.Step.x * float( i ), Start.y + Move.Step.y * float( i ),
                              Start.z + Move.Step.z * float( i ) ) );
            if ( i == 2 )
                nRenders = TileRenders();
            Moving.push_back( Frame() );
        }
        EXPECT_EQ( TileRenders(), nRenders ) << "the ground drawn again while the camera moved";
        EXPECT_EQ( Graphics.GetKeptPicturesMade(), nMade + 1 );
        // Once still, the sharp picture is made again and shows exactly
        // what drawing the ground shows.
        for ( int i = 0; i < 3; ++i )
            Frame();
        EXPECT_EQ( Graphics.GetKeptPicturesMade(), nMade + 2 ) << "not made again when the camera stopped";
        const SImage Still = Frame();
        EXPECT_EQ( Differing( Drawn(), Still, 2 ), 0 ) << "still";
        // The frames of the move against the ground drawn with the same
        // camera: the same within a pixel.
        for ( int i = 2; i <= 4; ++i )
        {
            SetEye( CVector3( Start.x + Move.Step.x * float( i ), Start.y + Move.Step.y * float( i ),
                              Start.z + Move.Step.z * float( i ) ) );
            const SImage Reference = Drawn();
            EXPECT_LT( Astray( Reference, Moving[size_t( i - 1 )] ), nPixels / 200 ) << "step " << i;
            if ( i == 4 )
            {
                EXPECT_GT( Astray( Reference, Moving[0] ), nPixels / 100 ) << "no move shown";
            }
        }
    }
    // A pan far beyond the picture in a few frames: a picture that sees more
    // is made as the view leaves it, and again as it leaves that one, not at
    // every frame.
    const CVector3 Start( 0.5f, 20, -0.5f );
    SetEye( Start );
    for ( int i = 0; i < 16; ++i )
        Frame();
    const int nMade = Graphics.GetKeptPicturesMade();
    for ( int i = 1; i <= 9; ++i )
        SetEye( CVector3( Start.x + 1.5f * float( i ), Start.y, Start.z ) ), Frame();
    EXPECT_GE( Graphics.GetKeptPicturesMade(), nMade + 2 ) << "never made again as the view left it";
    EXPECT_LE( Graphics.GetKeptPicturesMade(), nMade + 4 ) << "made again at every frame";
    // A slanted view swung round on the spot, the ground's last picture
    // soon behind it: the ground is drawn only into a picture made anew,
    // never straight into the frame.
    const CVector3 Eye( 0, 4, -8 );
    for ( int i = 0; i <= 6; ++i )
    {
        const float fTurn = 0.5f * float( i );
        const CVector3 At( Eye.x + 8.0f * std::sin( fTurn ), 0, Eye.z + 8.0f * std::cos( fTurn ) );
        View.pWindow->GetCamera()->SetEye( &Eye );
        View.pWindow->GetCamera()->SetLookAt( &At );
        for ( int k = i == 0 ? 16 : 1; k > 0; --k )
        {
            const int nMadeBefore = Graphics.GetKeptPicturesMade(), nRendersBefore = TileRenders();
            Frame();
            if ( Graphics.GetKeptPicturesMade() == nMadeBefore )
            {
                EXPECT_EQ( TileRenders(), nRendersBefore ) << "the ground drawn without a picture at turn " << i;
            }
        }
    }
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// The count of the pixels drawn under a kept picture comes with the frame
// that drew them, once it is shown: asked for while a frame is given, a
// software renderer would be handed each frame's scene early to get it
// ready, and keep the bins of every scene so handed over. The ground moved
// aside leaves more pixels to the floor under it.
TEST_F( GLGraphicsTest, ThePixelsUnderAKeptPictureAreCountedWithTheShownFrame )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    SFloor Floor( Graphics, View.pLight );
    for ( CScene* pScene : { &Floor.Scene, &View.Ground } )
        View.pWindow->AddScene( pScene );
    View.Ground.KeepPicture( true );
    CGraphicalObject* pGround = View.Ground.GetObjects().GetHead()->_Value;
    std::vector<int64_t> Counts;
    for ( float fShift : { 0.0f, 3.0f } )
    {
        pGround->Translate( CVector3( fShift, 0, 0 ) );
        View.Ground.Update();
        for ( int i = 0; i < 3; ++i )
        {
            Graphics.RenderAllDisplayWindows();
            const int64_t nCount = _pDevice->GetPixelsUnderLastPicture();
            ASSERT_GT( nCount, 0 ) << "not known once frame " << i << " was shown";
            ASSERT_LT( nCount, 160 * 120 );
            if ( i == 2 )
                Counts.push_back( nCount );
        }
    }
    EXPECT_GT( Counts[1], Counts[0] ) << "an earlier frame's count";
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// The objects of the scenes kept while still that hold still stay in the
// picture while another of them moves: every frame shows what drawing all
// of them shows (the moving one over and under the still ones, the scene
// after them over it), the still ones are not drawn again frame after
// frame, and the moving one joins them once it stops.
TEST_F( GLGraphicsTest, StillObjectsStayInThePictureWhileAnotherMoves )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    CBoxType StillType( CVector3( -0.8f, 0, -0.8f ), CVector3( 0.8f, 1.5f, 0.8f ), CColor( 0.9f, 0.2f, 0.2f, 1 ) );
    CBoxType MovingType( CVector3( -0.7f, 0, -0.7f ), CVector3( 0.7f, 1.0f, 0.7f ), CColor( 0.2f, 0.9f, 0.2f, 1 ) );
    CBoxType NameType( CVector3( -1.5f, 0, -0.2f ), CVector3( 1.5f, 0.1f, 0.2f ), CColor( 0.9f, 0.9f, 0.9f, 1 ) );
    for ( CBoxType* pType : { &StillType, &MovingType, &NameType } )
        pType->AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
    CScene Units, Names;
    const auto Add = [&]( CScene& Scene, CBoxType& Type, float x, float z ) {
        CMeshObject* pObject = new CMeshObject( &Type );
        pObject->Translate( CVector3( x, 0, z ) );
        pObject->Show();
        Scene.AddObject( pObject );
        return pObject;
    };
    for ( float x : { -3.0f, 0.0f, 3.0f } )
        Add( Units, StillType, x, 0 );
    // Lower than the still ones: it passes half under them.
    CMeshObject* pMoving = Add( Units, MovingType, -4.5f, 0.6f );
    Add( Names, NameType, 1.0f, 0.3f );
    for ( CScene* pScene : { &Units, &Names } )
    {
        pScene->AddLight( View.pLight );
        pScene->Update();
    }
    View.Ground.KeepPicture( true );
    for ( CScene* pScene : { &View.Ground, &Units, &Names } )
        View.pWindow->AddScene( pScene );

    const auto Frame = [&] {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
        return Image;
    };
    const auto Differing = []( const SImage& a, const SImage& b ) {
        int n = 0;
        for ( size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i )
            n += Near( a.Pixels[i], b.Pixels[i], 2 ) ? 0 : 1;
        return n;
    };
    const auto KeepWhenStill = [&]( bool bKeep ) {
        Units.KeepPictureWhenStill( bKeep );
        Names.KeepPictureWhenStill( bKeep );
    };
    // Each frame: drawn scene by scene, then from the pictures; the renders
    // of each kind counted over the frames from the pictures.
    int nStillRenders = 0, nMovingRenders = 0, nLateStillRenders = 0;
    const auto Compare = [&]( const char* pStep, int nFrame ) {
        KeepWhenStill( false );
        const SImage Drawn = Frame();
        KeepWhenStill( true );
        const int nStill = StillType.GetBlock()->_nRenders, nMoving = MovingType.GetBlock()->_nRenders;
        EXPECT_EQ( Differing( Drawn, Frame() ), 0 ) << pStep << ", frame " << nFrame;
        nStillRenders += StillType.GetBlock()->_nRenders - nStill;
        nMovingRenders += MovingType.GetBlock()->_nRenders - nMoving;
        return StillType.GetBlock()->_nRenders - nStill;
    };
    const int nSteps = 12;
    for ( int i = 0; i < nSteps; ++i )
    {
        pMoving->Translate( CVector3( 0.75f, 0, 0 ) );
        Units.Update();
        const int nStill = Compare( "moving", i );
        if ( i >= 4 )
            nLateStillRenders += nStill;
    }
    // The still ones drawn for their picture only; the moving one at
    // every frame.
    EXPECT_LE( nStillRenders, 2 * 3 );
    EXPECT_EQ( nLateStillRenders, 0 ) << "still objects drawn again while another moved";
    EXPECT_EQ( nMovingRenders, nSteps );
    // Stopped, it joins the picture: then no frame draws any of them.
    for ( int i = 0; i < 16; ++i )
        Compare( "stopped", i );
    const int nMoving = MovingType.GetBlock()->_nRenders, nStill = StillType.GetBlock()->_nRenders;
    for ( int i = 0; i < 3; ++i )
        Frame();
    EXPECT_EQ( MovingType.GetBlock()->_nRenders, nMoving ) << "the stopped object drawn at every frame";
    EXPECT_EQ( StillType.GetBlock()->_nRenders, nStill );
    // One of the still ones moving takes it out of the picture at once.
    CGraphicalObject* pFirst = Units.GetObjects().GetHead()->_Value;
    for ( int i = 0; i < 3; ++i )
    {
        pFirst->Translate( CVector3( 0, 0, 0.5f ) );
        Units.Update();
        Compare( "a still one moving", i );
    }
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// Three red boxes of one type standing in a row, fStillTop high, and a green
// one of another type, fOtherTop high, in front of them at fOtherX, lit by
// the view's light.
struct SBoxRow
{
    SBoxRow( CGraphics& Graphics, CLight* pLight, float fStillTop, float fOtherTop, float fOtherX )
        : StillType( CVector3( -0.8f, 0, -0.8f ), CVector3( 0.8f, fStillTop, 0.8f ), CColor( 0.9f, 0.2f, 0.2f, 1 ) ),
          OtherType( CVector3( -0.7f, 0, -0.7f ), CVector3( 0.7f, fOtherTop, 0.7f ), CColor( 0.2f, 0.9f, 0.2f, 1 ) )
    {
        for ( CBoxType* pType : { &StillType, &OtherType } )
            pType->AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        for ( float x : { -3.0f, 0.0f, 3.0f } )
        {
            CMeshObject* pStill = new CMeshObject( &StillType );
            pStill->Translate( CVector3( x, 0, 0 ) );
            pStill->Show();
            Units.AddObject( pStill );
        }
        pOther = new CMeshObject( &OtherType );
        pOther->Translate( CVector3( fOtherX, 0, 2 ) );
        pOther->Show();
        Units.AddObject( pOther );
        Units.AddLight( pLight );
        Units.Update();
    }
    CBoxType StillType, OtherType;
    CScene Units;
    CMeshObject* pOther = nullptr;
};

// An object kept out of the still picture (about to move) is drawn at
// every frame over the picture of the others, its move makes no picture
// again, and every frame shows what drawing them all shows.
TEST_F( GLGraphicsTest, AnObjectKeptOutOfTheStillPictureMovesWithoutMakingItAgain )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    SBoxRow Row( Graphics, View.pLight, 1.5f, 1.0f, -4.5f );
    CBoxType &StillType = Row.StillType, &MovingType = Row.OtherType;
    CScene& Units = Row.Units;
    CMeshObject* pMoving = Row.pOther;
    View.Ground.KeepPicture( true );
    Units.KeepPictureWhenStill( true );
    for ( CScene* pScene : { &View.Ground, &Units } )
        View.pWindow->AddScene( pScene );
    const auto Frame = [&] {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
        return Image;
    };
    // All of them held still: one picture holds them.
    for ( int i = 0; i < 20; ++i )
        Frame();
    const int nMovingBefore = MovingType.GetBlock()->_nRenders;
    Frame();
    ASSERT_EQ( MovingType.GetBlock()->_nRenders, nMovingBefore ) << "the still object not held in the picture";
    // Kept out, then moving: the picture is made once, without it.
    Units.KeepOutOfStillPicture( pMoving, true );
    Frame();
    const int nMade = Graphics.GetKeptPicturesMade();
    const int nStill = StillType.GetBlock()->_nRenders, nMoving = MovingType.GetBlock()->_nRenders;
    const int nSteps = 6;
    for ( int i = 0; i < nSteps; ++i )
    {
        pMoving->Translate( CVector3( 1.5f, 0, 0 ) );
        Units.Update();
        Frame();
    }
    EXPECT_EQ( Graphics.GetKeptPicturesMade(), nMade ) << "the move made a picture again";
    EXPECT_EQ( StillType.GetBlock()->_nRenders, nStill ) << "the still ones drawn again";
    EXPECT_EQ( MovingType.GetBlock()->_nRenders, nMoving + nSteps );
    const SImage FromPicture = Frame();
    Units.KeepPictureWhenStill( false );
    const SImage Drawn = Frame();
    int nDiffering = 0;
    for ( size_t i = 0; i < Drawn.Pixels.size() && i < FromPicture.Pixels.size(); ++i )
        nDiffering += Near( Drawn.Pixels[i], FromPicture.Pixels[i], 2 ) ? 0 : 1;
    EXPECT_EQ( nDiffering, 0 );
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// The picture of the still objects is mended only where one joined it, left
// it or moved within it (over and under another): a box far from there is
// not drawn again, no picture is made whole, and the frame shows what
// drawing them all shows.
TEST_F( GLGraphicsTest, TheStillPictureIsMendedOnlyWhereObjectsJoinLeaveOrMove )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    SBoxRow Row( Graphics, View.pLight, 1.5f, 1.0f, -4.5f );
    CScene& Units = Row.Units;
    CBoxType FarType( CVector3( -0.5f, 0, -0.5f ), CVector3( 0.5f, 0.5f, 0.5f ), CColor( 0.2f, 0.2f, 0.9f, 1 ) );
    FarType.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
    const auto Add = [&]( CBoxType& Type, float x, float z ) {
        CMeshObject* pObject = new CMeshObject( &Type );
        pObject->Translate( CVector3( x, 0, z ) );
        pObject->Show();
        Units.AddObject( pObject );
        Units.Update();
        return pObject;
    };
    Add( FarType, 6.0f, 4.5f );
    // Drawn under the pictures where they hold no pixels: their marks
    // must hold outside what is mended.
    SFloor Floor( Graphics, View.pLight );
    View.Ground.KeepPicture( true );
    Units.KeepPictureWhenStill( true );
    for ( CScene* pScene : { &Floor.Scene, &View.Ground, &Units } )
        View.pWindow->AddScene( pScene );
    const auto Frame = [&] {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
        return Image;
    };
    for ( int i = 0; i < 20; ++i )
        Frame();
    CGraphicalObject* pMiddle = Units.GetObjects().GetHead()->_pNext->_Value;
    const struct
    {
        const char* pName;
        std::function<void()> Change;
    } Cases[] = {
        { "joins", [&] { Add( Row.OtherType, 3.0f, -3.5f ); } },
        { "moves under another", [&] {
              Row.pOther->Translate( CVector3( 2.0f, 0, -1.4f ) );
              Units.Update();
          } },
        { "leaves", [&] {
              Units.RemoveObject( static_cast<CGraphicalObject*>( pMiddle ) );
              delete pMiddle;
          } },
    };
    for ( const auto& Case : Cases )
    {
        const int nMade = Graphics.GetKeptPicturesMade(), nMended = Graphics.GetStillPicturesMended();
        const int nFar = FarType.GetBlock()->_nRenders;
        Case.Change();
        for ( int i = 0; i < 30; ++i )
            Frame();
        EXPECT_GE( Graphics.GetStillPicturesMended(), nMended + 1 ) << Case.pName;
        EXPECT_EQ( Graphics.GetKeptPicturesMade() - nMade, Graphics.GetStillPicturesMended() - nMended )
            << Case.pName << ": a picture made whole";
        EXPECT_EQ( FarType.GetBlock()->_nRenders, nFar ) << Case.pName << ": the far box drawn again";
        const SImage FromPicture = Frame();
        Units.KeepPictureWhenStill( false );
        const SImage Drawn = Frame();
        Units.KeepPictureWhenStill( true );
        int nDiffering = 0;
        for ( size_t i = 0; i < Drawn.Pixels.size() && i < FromPicture.Pixels.size(); ++i )
            nDiffering += Near( Drawn.Pixels[i], FromPicture.Pixels[i], 2 ) ? 0 : 1;
        EXPECT_EQ( nDiffering, 0 ) << Case.pName;
    }
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// While the camera moves over a flat kept scene, the objects after it that
// held still (units, names) are laid with its picture in the plane instead
// of being drawn at every frame; one kept out of the still picture is drawn
// at every frame over it. The moving frames show within a pixel what
// drawing them all shows, and the first still frame exactly that.
TEST_F( GLGraphicsTest, StillObjectsAreLaidWithTheFlatPictureWhileTheCameraMoves )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    // Low boxes, as the map's markers stand a little off its sheet.
    SBoxRow Row( Graphics, View.pLight, 0.2f, 0.2f, -1.5f );
    CBoxType &StillType = Row.StillType, &OutType = Row.OtherType;
    CScene& Units = Row.Units;
    CMeshObject* pOut = Row.pOther;
    Units.KeepOutOfStillPicture( pOut, true );
    SFloor Floor( Graphics, View.pLight );
    for ( CScene* pScene : { &Floor.Scene, &View.Ground, &Units } )
        View.pWindow->AddScene( pScene );
    const auto Keep = [&]( bool bKeep ) {
        View.Ground.KeepPicture( bKeep );
        Units.KeepPictureWhenStill( bKeep );
    };
    Keep( true );
    View.Ground.KeepPictureOnPlane( 0.0f );
    const auto Frame = [&] {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
        return Image;
    };
    const auto SetEye = [&]( float x ) {
        const CVector3 Eye( x, 20, -0.5f ), At( x, 0, -0.5f + 0.001f );
        View.pWindow->GetCamera()->SetEye( &Eye );
        View.pWindow->GetCamera()->SetLookAt( &At );
    };
    SetEye( 0.5f );
    for ( int i = 0; i < 20; ++i )
        Frame();
    // The first step makes the sharp pictures; from the second on the
    // still ones are drawn only into a picture made anew.
    const int nSteps = 8;
    std::vector<SImage> Moving;
    int nStill = 0, nOut = 0, nMade = 0;
    for ( int i = 1; i <= nSteps; ++i )
    {
        SetEye( 0.5f + 0.12f * float( i ) );
        if ( i == 2 )
        {
            nStill = StillType.GetBlock()->_nRenders;
            nOut = OutType.GetBlock()->_nRenders;
            nMade = Graphics.GetKeptPicturesMade();
        }
        Moving.push_back( Frame() );
    }
    const int nRemade = Graphics.GetKeptPicturesMade() - nMade;
    EXPECT_LT( nRemade, nSteps - 2 ) << "a picture made at every moving frame";
    EXPECT_EQ( StillType.GetBlock()->_nRenders - nStill, 3 * nRemade ) << "still objects drawn at moving frames";
    EXPECT_EQ( OutType.GetBlock()->_nRenders - nOut, nSteps - 1 ) << "the one kept out not drawn at every frame";
    // Once still, the sharp pictures again, exactly as drawn.
    for ( int i = 0; i < 3; ++i )
        Frame();
    const SImage Still = Frame();
    Keep( false );
    const SImage Drawn = Frame();
    int nDiffering = 0;
    for ( size_t i = 0; i < Drawn.Pixels.size() && i < Still.Pixels.size(); ++i )
        nDiffering += Near( Drawn.Pixels[i], Still.Pixels[i], 2 ) ? 0 : 1;
    EXPECT_EQ( nDiffering, 0 ) << "still";
    // The moving frames against all drawn with the same camera.
    for ( int i = 2; i <= nSteps; ++i )
    {
        SetEye( 0.5f + 0.12f * float( i ) );
        EXPECT_LT( Astray( Frame(), Moving[size_t( i - 1 )] ), 160 * 120 / 200 ) << "step " << i;
    }
    // The same move again, a held one hidden (as a name that goes under a
    // panel) and shown again as it was on the way: no picture more.
    Keep( true );
    SetEye( 0.5f );
    for ( int i = 0; i < 20; ++i )
        Frame();
    CGraphicalObject* pHeld = Units.GetObjects().GetHead()->_Value;
    for ( int i = 1; i <= nSteps; ++i )
    {
        SetEye( 0.5f + 0.12f * float( i ) );
        if ( i == 2 )
            nMade = Graphics.GetKeptPicturesMade();
        if ( i == 5 )
            pHeld->Hide();
        if ( i == 6 )
            pHeld->Show();
        Frame();
    }
    EXPECT_EQ( Graphics.GetKeptPicturesMade() - nMade, nRemade ) << "made again for one hidden and shown again";
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// A board of tiles kept as a picture over a floor, with a row of boxes kept
// while still over it, seen through a slanted 640x480 window: a frame of
// it, the eye set (looking 4 further on), and a frame with everything drawn
// straight from an eye.
struct SSlantedBoard
{
    static constexpr uint32_t w = 640, h = 480;
    CGraphics& Graphics;
    render::CGLDevice* pDevice;
    STopView View{ Graphics, w, h };
    SBoard Tiles{ Graphics, View.pLight, 4 };
    CScene& Board = Tiles.Scene;
    SBoxRow Row{ Graphics, View.pLight, 0.6f, 0.4f, -1.5f };
    SFloor Floor{ Graphics, View.pLight };

    SSlantedBoard( CGraphics& g, render::CGLDevice* p ) : Graphics( g ), pDevice( p )
    {
        for ( CScene* pScene : { &Floor.Scene, &Board, &Row.Units } )
            View.pWindow->AddScene( pScene );
    }
    void Keep( bool bKeep )
    {
        Board.KeepPicture( bKeep );
        Row.Units.KeepPictureWhenStill( bKeep );
    }
    SImage Frame()
    {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( pDevice->ReadPresented( Image ) );
        return Image;
    }
    void SetEye( const CVector3& Eye )
    {
        const CVector3 At( Eye.x, 0, Eye.z + 4.0f );
        View.pWindow->GetCamera()->SetEye( &Eye );
        View.pWindow->GetCamera()->SetLookAt( &At );
    }
    SImage Drawn( const CVector3& Eye )
    {
        Keep( false );
        SetEye( Eye );
        Frame();
        return Frame();
    }
};

// A swing of the camera over a large window draws the new view of the kept
// scene in bands over two frames: the frame of the swing shows the whole
// view as it was (the scene's picture of then, the still objects over it),
// the next the new view as drawing everything shows it, the floor under the
// scene where the ground leaves it (the marks of both bands kept). A change
// the camera did not make, and a small step of it, show at once.
TEST_F( GLGraphicsTest, ASwingOfTheCameraDrawsTheNewViewInBandsBehindTheOldOne )
{
    CGraphics& Graphics = Make( SSlantedBoard::w, SSlantedBoard::h, false );
    SSlantedBoard Scene( Graphics, _pDevice );
    STopView& View = Scene.View;
    SBoard& Tiles = Scene.Tiles;
    CScene& Board = Scene.Board;
    const uint32_t w = Scene.w, h = Scene.h;
    const auto Keep = [&]( bool bKeep ) { Scene.Keep( bKeep ); };
    const auto Frame = [&] { return Scene.Frame(); };
    const auto SetEye = [&]( const CVector3& Eye ) { Scene.SetEye( Eye ); };
    const auto Drawn = [&]( const CVector3& Eye ) { return Scene.Drawn( Eye ); };
    // Slanted views, the second past the ground's corner: the floor shows
    // in both bands.
    const CVector3 Before( -1.0f, 12, -9.0f ), After( 4.5f, 10, -5.0f );
    const SImage DrawnBefore = Drawn( Before ), DrawnAfter = Drawn( After );
    Keep( true );
    SetEye( Before );
    for ( int i = 0; i < 20; ++i )
        Frame();
    const int nPixels = int( w * h );
    EXPECT_LT( Astray( DrawnBefore, Frame() ), nPixels / 1000 ) << "kept";
    SetEye( After );
    const SImage Swing = Frame();
    const SImage Landed = Frame();
    EXPECT_LT( Astray( DrawnBefore, Swing ), nPixels / 1000 ) << "the frame of the swing";
    EXPECT_LT( Astray( DrawnAfter, Landed ), nPixels / 1000 ) << "the frame after it";
    EXPECT_GT( Astray( DrawnAfter, Swing ), nPixels / 20 ) << "the new view shown at the swing";
    for ( int i = 0; i < 3; ++i )
        Frame();
    const int nRenders = Tiles.Renders();
    EXPECT_LT( Astray( DrawnAfter, Frame() ), nPixels / 1000 ) << "still after the swing";
    EXPECT_EQ( Tiles.Renders(), nRenders ) << "the ground drawn again once still";
    // A tile hidden: the next frame shows the floor in its place.
    TObjectList::CNode* pNode = Board.GetObjects().GetHead();
    for ( int i = 0; i < 7; ++i )
        pNode = pNode->_pNext;
    CGraphicalObject* pTile = pNode->_Value;
    pTile->Hide();
    Board.Update();
    const SImage Changed = Frame();
    const SImage Reference = Drawn( After );
    EXPECT_LT( Astray( Reference, Changed ), nPixels / 1000 ) << "the tile hidden";
    EXPECT_GT( Astray( DrawnAfter, Changed ), nPixels / 1000 ) << "the tile still shown";
    // A small step of the camera, whose old picture laid in the ground's
    // plane would cover most of the new view (the first of a move), shows
    // at once too.
    Board.KeepPictureOnPlane( 0.0f );
    Keep( true );
    for ( int i = 0; i < 20; ++i )
        Frame();
    const CVector3 Step( After.x + 0.3f, After.y, After.z );
    SetEye( Step );
    const SImage Stepped = Frame();
    const SImage SteppedDrawn = Drawn( Step );
    EXPECT_LT( Astray( SteppedDrawn, Stepped ), nPixels / 1000 ) << "a small step";
    EXPECT_GT( Astray( Reference, Stepped ), nPixels / 100 ) << "the step not seen";
    // A swing over the same plane is drawn in bands.
    const SImage HiddenBefore = Drawn( Before );
    Keep( true );
    SetEye( Step );
    for ( int i = 0; i < 20; ++i )
        Frame();
    SetEye( Before );
    EXPECT_LT( Astray( SteppedDrawn, Frame() ), nPixels / 1000 ) << "the frame of a swing over the plane";
    EXPECT_LT( Astray( HiddenBefore, Frame() ), nPixels / 1000 ) << "the frame after a swing over the plane";
    // Once a move of the camera (a step at every frame) stops far from
    // where its first step was drawn, every frame shows where it stopped
    // (the first ones from the picture laid in the plane, a slanted view's
    // within a few pixels), none a view from before.
    for ( int i = 0; i < 20; ++i )
        Frame();
    for ( int i = 1; i <= 6; ++i )
    {
        SetEye( CVector3( Before.x + ( Step.x - Before.x ) * float( i ) / 6.0f, Before.y + ( Step.y - Before.y ) * float( i ) / 6.0f,
                          Before.z + ( Step.z - Before.z ) * float( i ) / 6.0f ) );
        Frame();
    }
    for ( int i = 0; i < 4; ++i )
        EXPECT_LT( Astray( SteppedDrawn, Frame() ), nPixels / 20 ) << "still frame " << i << " after the move";
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// A change the window lets land is drawn in bands however small: a step of
// the camera whose old picture laid in the plane covers most of the new
// view (drawn whole at once as the first of a move otherwise), and a new
// light under a camera that held still. The frame of the change shows the
// whole view as it was (the scenes drawn over and under the picture as the
// camera and the light were), the next the new one as drawing everything
// shows it (the still objects drawn as they are), and so do the frames
// after, from the still picture made again.
TEST_F( GLGraphicsTest, AChangeTheWindowLetsLandIsDrawnInBandsHoweverSmall )
{
    CGraphics& Graphics = Make( SSlantedBoard::w, SSlantedBoard::h, false );
    SSlantedBoard Board( Graphics, _pDevice );
    Board.Board.KeepPictureOnPlane( 0.0f );
    const CVector3 Before( 4.5f, 10, -5.0f ), Step( Before.x + 0.3f, Before.y, Before.z );
    const SImage DrawnBefore = Board.Drawn( Before ), DrawnStep = Board.Drawn( Step );
    CLight& Light = *Board.View.pLight;
    Light.SetDiffuse( 0.5f, 0.5f, 0.5f, 1 );
    const SImage DrawnDim = Board.Drawn( Step );
    Light.SetDiffuse( 1, 1, 1, 1 );
    const int nPixels = int( Board.w * Board.h );
    ASSERT_GT( Astray( DrawnBefore, DrawnStep ), nPixels / 100 ) << "the step not seen";
    ASSERT_GT( Astray( DrawnStep, DrawnDim ), nPixels / 100 ) << "the light not seen";
    Board.Keep( true );
    Board.SetEye( Before );
    for ( int i = 0; i < 20; ++i )
        Board.Frame();
    // The last band's frame makes only the picture of the bands; the still
    // objects' picture waits for the next.
    const auto ExpectLanding = [&]( const SImage& Old, const SImage& New, const char* pWhat ) {
        EXPECT_LT( Astray( Old, Board.Frame() ), nPixels / 1000 ) << pWhat << ": the frame of the change";
        const int nMade = Graphics.GetKeptPicturesMade();
        EXPECT_LT( Astray( New, Board.Frame() ), nPixels / 1000 ) << pWhat << ": the frame of the last band";
        EXPECT_EQ( Graphics.GetKeptPicturesMade() - nMade, 1 ) << pWhat << ": pictures made at the last band";
        for ( int i = 0; i < 4; ++i )
            EXPECT_LT( Astray( New, Board.Frame() ), nPixels / 1000 ) << pWhat << ": frame " << i << " after the bands";
    };
    Board.SetEye( Step );
    Board.View.pWindow->LetChangeLand();
    ExpectLanding( DrawnBefore, DrawnStep, "a small step" );
    const int nRenders = Board.Tiles.Renders();
    Board.Frame();
    EXPECT_EQ( Board.Tiles.Renders(), nRenders ) << "the ground drawn again once still";
    Light.SetDiffuse( 0.5f, 0.5f, 0.5f, 1 );
    Board.View.pWindow->LetChangeLand();
    ExpectLanding( DrawnStep, DrawnDim, "a new light" );
    Graphics.DeleteDisplayWindow( Board.View.pWindow );
}

namespace
{
// An object that draws itself (no render blocks), as the map's names do: a
// box in one of two colours, the colour a look the kept picture's
// signature does not see.
class CSelfDrawnBox : public CMeshObject
{
public:
    explicit CSelfDrawnBox( CBoxType* pType ) : CMeshObject( pType ) {}
    const TRenderBlocks* GetRenderBlocks() override { return nullptr; }
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int ) override
    {
        ( _bSecond ? _Second : _First ).Render( pGraphics, pDevice, pGraphics->GetTextureHandler(), nullptr, CColor(), false );
        ++_nRenders;
    }
    bool _bSecond = false;
    int _nRenders = 0;

private:
    CBoxBlock _First{ 0, CVector3( -1.5f, 0, -0.3f ), CVector3( 1.5f, 0.1f, 0.3f ), CColor( 0.9f, 0.9f, 0.2f, 1 ) };
    CBoxBlock _Second{ 0, CVector3( -1.5f, 0, -0.3f ), CVector3( 1.5f, 0.1f, 0.3f ), CColor( 0.2f, 0.9f, 0.9f, 1 ) };
};
} // namespace

// A scene kept while still that holds the objects drawing themselves:
// once they settled no frame draws them, every frame shows what drawing
// them shows, and a change of their look that the scene announces shows
// at once. Without the scene's leave they are drawn at every frame.
TEST_F( GLGraphicsTest, SelfDrawnObjectsJoinTheStillPictureWhereTheSceneHoldsThem )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    CScene Names;
    CSelfDrawnBox* pName = new CSelfDrawnBox( &View.CubeType );
    pName->Translate( CVector3( 1.0f, 0.5f, 0.3f ) );
    pName->Show();
    Names.AddObject( pName );
    Names.AddLight( View.pLight );
    Names.Update();
    View.Ground.KeepPicture( true );
    View.pWindow->AddScene( &View.Ground );
    View.pWindow->AddScene( &Names );
    const auto Frame = [&] {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
        return Image;
    };
    const auto Differing = []( const SImage& a, const SImage& b ) {
        int n = 0;
        for ( size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i )
            n += Near( a.Pixels[i], b.Pixels[i], 2 ) ? 0 : 1;
        return n;
    };
    // Drawn scene by scene, then from the pictures.
    const auto Compare = [&]( const char* pStep ) {
        Names.KeepPictureWhenStill( false );
        const SImage Drawn = Frame();
        Names.KeepPictureWhenStill( true );
        EXPECT_EQ( Differing( Drawn, Frame() ), 0 ) << pStep;
        return Drawn;
    };
    for ( bool bHold : { false, true } )
    {
        Names.HoldSelfDrawnWhenStill( bHold );
        for ( int i = 0; i < 6; ++i )
            Compare( "settling" );
        const int nRenders = pName->_nRenders;
        for ( int i = 0; i < 3; ++i )
            Frame();
        EXPECT_EQ( pName->_nRenders - nRenders, bHold ? 0 : 3 ) << ( bHold ? "held" : "not held" );
    }
    // Another look, announced: the next frame from the picture shows it.
    pName->_bSecond = true;
    Names.NoteLookChanged();
    const SImage Drawn = Compare( "another look" );
    EXPECT_EQ( Differing( Drawn, Frame() ), 0 ) << "another look, still";
    Names.KeepPictureWhenStill( false );
    Graphics.DeleteDisplayWindow( View.pWindow );
}

TEST_F( GLGraphicsTest, ACubeOverAPlaneLeavesADarkSquareOnlyWithShadows )
{
    for ( bool bShadows : { true, false } )
    {
        CGraphics& Graphics = Make( 160, 160, bShadows );
        ASSERT_EQ( Graphics.AreShadowsAvailable(), bShadows );
        {
            STopView View( Graphics, 160, 160 );
            // The first light of the graphics object casts the shadow.
            RegisterLightType( Graphics, "Sun" );
            Graphics.CreateLight( CString( "Sun" ), &View.Casters );
            Graphics.Clear();
            Graphics.RenderShadowMap( View.pWindow, &View.Casters );
            View.Casters.GetObjects().GetHead()->_Value->Hide(); // look at the ground only
            Graphics.RenderDisplayWindow( View.pWindow, &View.Ground );
            Graphics.ApplyShadowMap( View.pWindow, &View.Ground );
            const uint32_t nCentre = BackPixel( _pDevice, 80, 80 ), nEdge = BackPixel( _pDevice, 80, 10 );
            EXPECT_GT( Channel( nEdge, 1 ), 150u ) << bShadows;
            if ( bShadows )
                EXPECT_LT( Channel( nCentre, 1 ) * 2, Channel( nEdge, 1 ) );
            else
                EXPECT_TRUE( Near( nCentre, nEdge, 3 ) );
            if ( bShadows )
            {
                std::string Error;
                const std::filesystem::path Shot = std::filesystem::path( PALANDRY_OUTPUT_DIR ) / "shadow_scene.png";
                EXPECT_TRUE( Graphics.SaveScreenshot( CString( Shot.string().c_str() ) ) );
                SImage Image;
                std::vector<unsigned char> Bytes;
                std::ifstream In( Shot, std::ios::binary );
                Bytes.assign( std::istreambuf_iterator<char>( In ), {} );
                ASSERT_TRUE( image::DecodePNG( Bytes.data(), Bytes.size(), Image, Error ) ) << Error;
                EXPECT_EQ( Image.nWidth, 160u );
            }
            Graphics.DeleteLights();
            Graphics.DeleteDisplayWindow( View.pWindow );
        }
        _pGraphics.reset();
    }
}

TEST_F( GLGraphicsTest, LitMaterialAndWireframe )
{
    CGraphics& Graphics = Make( 96, 96, false );
    STopView View( Graphics, 96, 96 );
    Graphics.Clear();
    Graphics.RenderDisplayWindow( View.pWindow, &View.Casters );
    // The top face faces the light: material (0.2, 0.2, 1) times the
    // diffuse 1 and the light's ambient 0.3: 0.26 is 0x42.
    EXPECT_TRUE( Near( BackPixel( _pDevice, 48, 48 ), 0x4242FF, 3 ) );
    Graphics.SetWireframe( true );
    Graphics.Clear();
    Graphics.RenderDisplayWindow( View.pWindow, &View.Casters );
    EXPECT_TRUE( Near( BackPixel( _pDevice, 40, 45 ), 0x000000 ) ); // inside a face: not filled
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// The program that lays kept pictures goes with the others once no
// picture was laid for the presents given (a game's map keeps pictures, the
// menu after it does not), and comes back when one is laid again, showing
// the same.
TEST_F( GLGraphicsTest, TheKeptPicturesProgramGoesWhenNoneWasLaidAndComesBack )
{
    CGraphics& Graphics = Make( 160, 120, false );
    STopView View( Graphics, 160, 120 );
    for ( CScene* pScene : { &View.Ground, &View.Casters } )
        View.pWindow->AddScene( pScene );
    const auto Frame = [&] {
        Graphics.RenderAllDisplayWindows();
        SImage Image;
        EXPECT_TRUE( _pDevice->ReadPresented( Image ) );
        return Image;
    };
    View.Ground.KeepPicture( true );
    Frame();
    const SImage Kept = Frame();
    ASSERT_GE( Graphics.GetKeptPicturesMade(), 1 );
    View.Ground.KeepPicture( false );
    for ( int i = 0; i < 5; ++i )
        Frame();
    const size_t nBefore = _pDevice->GetProgramCount();
    const size_t nReleased = _pDevice->ReleaseProgramsUnusedFor( 4 );
    EXPECT_EQ( nReleased - ( nBefore - _pDevice->GetProgramCount() ), 1u ) << "the kept pictures' program";
    View.Ground.KeepPicture( true );
    Frame();
    const SImage Again = Frame();
    ASSERT_EQ( Again.Pixels.size(), Kept.Pixels.size() );
    int nDiffering = 0;
    for ( size_t i = 0; i < Kept.Pixels.size(); ++i )
        nDiffering += Near( Kept.Pixels[i], Again.Pixels[i], 2 ) ? 0 : 1;
    EXPECT_EQ( nDiffering, 0 );
    const size_t nNow = _pDevice->GetProgramCount();
    const size_t nReleasedNow = _pDevice->ReleaseProgramsUnusedFor( 4 );
    EXPECT_EQ( nReleasedNow, nNow - _pDevice->GetProgramCount() ) << "laid in the last presents";
    Graphics.DeleteDisplayWindow( View.pWindow );
}

// Leaving a screen lets go of the effects only the cache still holds (with
// their programs and the textures set on them), keeps those a type's block
// or an object holds, and the next lookup of a name makes its effect again
// under its index, ready to draw.
TEST_F( GLGraphicsTest, LeavingAScreenLetsTheEffectsNothingHoldsGo )
{
    CGraphics& Graphics = Make( 64, 64, false );
    const std::filesystem::path Data( PALANDRY_DATA_DIR );
    for ( const char* pFile : { "dot.fx", "water.fx" } )
        std::filesystem::copy_file( Data / "gfx" / "fx" / pFile, std::filesystem::path( "gfx" ) / "fx" / pFile );
    CEffectHandler& Effects = Graphics.GetEffectHandler();
    const uint16_t nBump = Effects.GetIndex( CString( "gfx/fx/dot.fx" ), CString( "mapBump" ), _pDevice );
    const uint16_t nWater = Effects.GetIndex( CString( "gfx/fx/water.fx" ), CString( "water" ), _pDevice );
    render::IEffect* pBump = Effects.GetEffect( nBump );
    ASSERT_TRUE( pBump && Effects.GetEffect( nWater ) );
    pBump->AddRef(); // as a block of a type still loaded holds it
    std::string Technique;
    ASSERT_EQ( Effects.GetEffect( nWater )->FindNextValidTechnique( nullptr, Technique ), render::OK );

    Graphics.UnloadTypesSince( Graphics.MarkLoadedTypes() );
    EXPECT_EQ( Effects.GetEffect( nWater ), nullptr );
    EXPECT_EQ( Effects.GetEffect( nBump ), pBump );
    EXPECT_EQ( Effects.GetIndex( CString( "gfx/fx/water.fx" ), CString( "water" ), _pDevice ), nWater );
    ASSERT_NE( Effects.GetEffect( nWater ), nullptr );
    EXPECT_EQ( Effects.GetEffect( nWater )->ValidateTechnique( "Water" ), render::OK );
    EXPECT_EQ( Effects.GetCount(), 2 );
    pBump->Release();
}

TEST_F( GLGraphicsTest, OurEffectsCompileAndDrawWithTheDeviceTransforms )
{
    CGraphics& Graphics = Make( 64, 64, false );
    const std::filesystem::path Data( PALANDRY_DATA_DIR );
    for ( const char* pFile : { "dot.fx", "water.fx" } )
        std::filesystem::copy_file( Data / "gfx" / "fx" / pFile, std::filesystem::path( "gfx" ) / "fx" / pFile );
    CDataFolder::WritePicture( "white.png", 4, 4, 0xFFFFFFFF );
    CEffectHandler& Effects = Graphics.GetEffectHandler();
    render::IEffect* pBump = Effects.GetEffect( Effects.GetIndex( CString( "gfx\\fx\\dot.fx" ), CString( "mapBump" ), _pDevice ) );
    render::IEffect* pWater = Effects.GetEffect( Effects.GetIndex( CString( "gfx//fx//water.fx" ), CString( "water" ), _pDevice ) );
    ASSERT_NE( pBump, nullptr );
    ASSERT_NE( pWater, nullptr );
    std::string Technique;
    EXPECT_EQ( pBump->FindNextValidTechnique( nullptr, Technique ), render::OK );
    EXPECT_EQ( Technique, "Bump" );
    EXPECT_EQ( pWater->ValidateTechnique( "Water" ), render::OK );
    EXPECT_TRUE( pBump->HasParameter( "tex1" ) );
    EXPECT_FALSE( pWater->HasParameter( "Diffuse" ) );

    // A square lying flat, lit from above: the material's red.
    STextureSize Size;
    pBump->SetTexture( "tex0", Graphics.LoadTexture( CString( "white.png" ), Size ) );
    pBump->SetVector( "lightDir", CVector4( 0, -1, 0, 1 ) );
    pBump->SetVector( "Diffuse", CVector4( 1, 0, 0, 1 ) );
    pBump->SetVector( "Ambient", CVector4( 0, 0, 0.25f, 1 ) );
    _pDevice->SetTransform( render::TS_VIEW, d3dx::LookAtLH( CVector3( 0, 5, -0.01f ), CVector3(), CVector3( 0, 1, 0 ) ) );
    _pDevice->SetTransform( render::TS_PROJECTION, d3dx::PerspectiveFovLH( 0.8f, 1, 1, 20 ) );
    _pDevice->SetTransform( render::TS_WORLD, CMatrix() );
    // Position, normal, u, v.
    const float Square[] = { -1, 0, -1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 1, 0, 0, 0,
                             1,  0, -1, 0, 1, 0, 1, 1, 1,  0, 1, 0, 1, 0, 1, 0 };
    Graphics.Clear();
    Graphics.BeginScene( false );
    uint32_t nPasses = 0;
    pBump->Begin( &nPasses, 0 );
    pBump->BeginPass( 0 );
    _pDevice->SetFVF( render::FVF_XYZ | render::FVF_NORMAL | render::FVF_TEX1 );
    EXPECT_EQ( _pDevice->DrawPrimitiveUP( render::PT_TRIANGLESTRIP, 2, Square, 32 ), render::OK );
    pBump->EndPass();
    pBump->End();
    Graphics.EndScene();
    EXPECT_TRUE( Near( BackPixel( _pDevice, 32, 32 ), 0xFF0040, 2 ) );
    EXPECT_TRUE( Near( BackPixel( _pDevice, 2, 2 ), 0x000000 ) );

    // Values changed inside a pass reach the next draw, and a value set back
    // to an earlier one is given again: a smaller green square nearer the
    // eye over the red one, then the red one alone.
    auto Frame = [&]( bool bBoth ) {
        Graphics.Clear();
        Graphics.BeginScene( false );
        pBump->Begin( &nPasses, 0 );
        pBump->BeginPass( 0 );
        pBump->SetVector( "Diffuse", CVector4( 1, 0, 0, 1 ) );
        _pDevice->SetTransform( render::TS_WORLD, CMatrix() );
        _pDevice->DrawPrimitiveUP( render::PT_TRIANGLESTRIP, 2, Square, 32 );
        if ( bBoth )
        {
            pBump->SetVector( "Diffuse", CVector4( 0, 1, 0, 1 ) );
            pBump->CommitChanges();
            _pDevice->SetTransform( render::TS_WORLD, d3dx::Scaling( 0.5f, 0.5f, 0.5f ) * d3dx::Translation( 0, 1, 0 ) );
            _pDevice->DrawPrimitiveUP( render::PT_TRIANGLESTRIP, 2, Square, 32 );
        }
        pBump->EndPass();
        pBump->End();
        Graphics.EndScene();
    };
    Frame( true );
    EXPECT_TRUE( Near( BackPixel( _pDevice, 32, 32 ), 0x00FF40, 2 ) );
    EXPECT_TRUE( Near( BackPixel( _pDevice, 44, 32 ), 0xFF0040, 2 ) );
    Frame( false );
    EXPECT_TRUE( Near( BackPixel( _pDevice, 32, 32 ), 0xFF0040, 2 ) );
}

TEST( GLHardwareProbe, TheRendererPassesTheDetectionWithHardwareVertexProcessing )
{
    const THardwareCaps Caps = render::CGLHardwareProbe().Probe();
    EXPECT_TRUE( Caps.bHardwareVertexProcessing );
    EXPECT_TRUE( Caps.bTransformAndLighting );
    EXPECT_EQ( Caps.nVertexShaderVersion, 0x300 );
    EXPECT_EQ( Caps.nMaxSimultaneousTextures, 8 );
    EXPECT_GE( Caps.nMaxVertexBlendMatrices, 4 );
    EXPECT_GE( Caps.nMaxVertexBlendMatrixIndex, 1 );
    // The blend limits are those of the device that draws.
    {
        std::string Error;
        render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( 16, 16, Error );
        ASSERT_TRUE( pDevice ) << Error;
        render::SCaps DeviceCaps;
        pDevice->GetDeviceCaps( DeviceCaps );
        pDevice->Release();
        EXPECT_EQ( Caps.nMaxVertexBlendMatrices, int( DeviceCaps.nMaxVertexBlendMatrices ) );
        EXPECT_EQ( Caps.nMaxVertexBlendMatrixIndex, int( DeviceCaps.nMaxVertexBlendMatrixIndex ) );
    }

    // Through the detection: hardware vertex processing, enough memory (the
    // assumed amount where the driver does not tell it), shaders kept.
    SetHardwareProbe( new render::CGLHardwareProbe );
    CGraphicsSettings Settings;
    Settings.DetectHardware();
    SetHardwareProbe( nullptr );
    EXPECT_EQ( Settings.GetVertexProcessing(), 2 );
    EXPECT_GE( Settings.GetVideoMemory(), 28 );
    EXPECT_EQ( Settings.GetPixelShaderVersion(), 0x300 );
    EXPECT_FALSE( Settings.IsFirstRun() );
}

// While presents are watched, the device counts those that showed the
// picture of the one before, and a single pixel changed starts the count
// again; unwatched, nothing is counted.
TEST( GLDeviceWatch, CountsPresentsThatShowTheSamePicture )
{
    std::string Error;
    render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( 32, 24, Error );
    ASSERT_TRUE( pDevice ) << Error;
    auto PresentRed = [&]( bool bDot ) {
        pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFFFF0000, 1.0f, 0 );
        const render::SRect Dot = { 31, 23, 32, 24 };
        if ( bDot )
            pDevice->Clear( 1, &Dot, render::CLEAR_TARGET, 0xFFFF0001, 1.0f, 0 );
        EXPECT_EQ( pDevice->Present(), render::OK );
        return render::GetUnchangedPresents();
    };
    PresentRed( false );
    EXPECT_EQ( PresentRed( false ), 0 ) << "unwatched";
    render::WatchUnchangedPresents( true );
    EXPECT_EQ( PresentRed( false ), 0 ) << "the first watched picture has nothing to be compared with";
    EXPECT_EQ( PresentRed( false ), 1 );
    EXPECT_EQ( PresentRed( false ), 2 );
    EXPECT_EQ( PresentRed( true ), 0 );
    EXPECT_EQ( PresentRed( true ), 1 );
    render::WatchUnchangedPresents( false );
    EXPECT_EQ( render::GetUnchangedPresents(), 0 );
    EXPECT_EQ( PresentRed( true ), 0 );
    pDevice->Release();
}

// The programs the device makes for drawing states go once no draw has
// used them for the presents given, and come back, drawing as before,
// when a draw needs them again: a screen's states do not stay with the
// next screen.
TEST( GLDevicePrograms, StatesNoLongerDrawnLetTheirProgramsGoAndGetThemBack )
{
    std::string Error;
    render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( 16, 16, Error );
    ASSERT_TRUE( pDevice ) << Error;
    pDevice->SetRenderState( render::RS_LIGHTING, 0 );
    pDevice->SetRenderState( render::RS_ZENABLE, 0 );
    pDevice->SetRenderState( render::RS_CULLMODE, render::CULL_NONE );
    pDevice->SetFVF( render::FVF_XYZ | render::FVF_DIFFUSE );
    // A frame over the whole target in the colour, alpha-tested or not
    // (two states, two programs).
    auto Frame = [&]( uint32_t nColor, bool bAlphaTest ) {
        struct SVertex
        {
            float x, y, z;
            uint32_t nColor;
        };
        const SVertex Quad[4] = {
            { -1, -1, 0.5f, nColor }, { 1, -1, 0.5f, nColor }, { -1, 1, 0.5f, nColor }, { 1, 1, 0.5f, nColor } };
        pDevice->SetRenderState( render::RS_ALPHATESTENABLE, bAlphaTest ? 1 : 0 );
        pDevice->SetRenderState( render::RS_ALPHAFUNC, render::CMP_ALWAYS );
        pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
        EXPECT_EQ( pDevice->BeginScene(), render::OK );
        EXPECT_EQ( pDevice->DrawPrimitiveUP( render::PT_TRIANGLESTRIP, 2, Quad, sizeof( SVertex ) ), render::OK );
        EXPECT_EQ( pDevice->EndScene(), render::OK );
        const uint32_t nPixel = BackPixel( pDevice, 8, 8 ) & 0xFFFFFF;
        EXPECT_EQ( pDevice->Present(), render::OK );
        return nPixel;
    };
    EXPECT_EQ( Frame( 0xFFFF0000, false ), 0xFF0000u );
    for ( int i = 0; i < 5; ++i )
        Frame( 0xFFFF0000, false );
    pDevice->ReleaseProgramsUnusedFor( 5 );
    const size_t nOneState = pDevice->GetProgramCount();
    EXPECT_EQ( Frame( 0xFF00FF00, true ), 0x00FF00u );
    const size_t nTwoStates = pDevice->GetProgramCount();
    EXPECT_GT( nTwoStates, nOneState );
    // Four presents without the second state: kept when five are asked
    // for, gone when four are.
    for ( int i = 0; i < 4; ++i )
        Frame( 0xFFFF0000, false );
    EXPECT_EQ( pDevice->ReleaseProgramsUnusedFor( 5 ), 0u );
    EXPECT_EQ( pDevice->GetProgramCount(), nTwoStates );
    EXPECT_EQ( pDevice->ReleaseProgramsUnusedFor( 4 ), nTwoStates - nOneState );
    EXPECT_EQ( pDevice->GetProgramCount(), nOneState );
    // The state drawn again draws as before.
    EXPECT_EQ( Frame( 0xFF0000FF, true ), 0x0000FFu );
    EXPECT_EQ( pDevice->GetProgramCount(), nTwoStates );
    EXPECT_EQ( Frame( 0xFFFF0000, false ), 0xFF0000u );
    pDevice->Release();
}
