// The depth clears of a frame: every scene of a window is drawn over the
// ones before it, yet the depth buffer is cleared only where a scene that
// draws follows another that drew.

#include <gtest/gtest.h>

#include <stdexcept>

#include "application/graphicssettings.h"
#include "platform/render/gl/gldevice.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/glpixels.h"

using namespace testtypes;

namespace
{
const uint32_t SIZE = 96;

// A window looking straight down from y = 20 at four scenes: an empty one,
// a white plane at height 4 to 5, a scene whose only object is hidden, and
// a blue cube below the plane.
struct SLayeredView
{
    CDisplayWindow* pWindow;
    CScene Empty, Near, Hidden, Far;
    CLight Light;
    CBoxType PlaneType{ CVector3( -6, 4, -6 ), CVector3( 6, 5, 6 ), CColor( 1, 1, 1, 1 ) };
    CBoxType CubeType{ CVector3( -1, -1, -1 ), CVector3( 1, 1, 1 ), CColor( 0.2f, 0.2f, 1, 1 ) };

    explicit SLayeredView( CGraphics& Graphics )
    {
        pWindow = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( SIZE ), int16_t( SIZE ) ) ),
                                                CVector3( 0, 20, -0.001f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                false, 0.6f, 1.0f, 1, 100, true );
        pWindow->GetCamera()->Show();
        for ( CBoxType* pType : { &PlaneType, &CubeType } )
            pType->AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
        Light.SetType( render::LIGHT_DIRECTIONAL );
        Light.SetDiffuse( 1, 1, 1, 1 );
        Light.SetAmbient( 0.3f, 0.3f, 0.3f, 1 );
        Light.SetDirection( 0, -1, 0 );
        Light.Show();
        Add( Near, PlaneType, true );
        Add( Hidden, PlaneType, false );
        Add( Far, CubeType, true );
        for ( CScene* pScene : { &Empty, &Near, &Hidden, &Far } )
        {
            pScene->AddLight( &Light );
            pScene->Update();
            pWindow->AddScene( pScene );
        }
    }
    static void Add( CScene& Scene, CBoxType& Type, bool bShown )
    {
        CMeshObject* pObject = new CMeshObject( &Type );
        if ( bShown )
            pObject->Show();
        Scene.AddObject( pObject );
    }
};

class SceneClearsTest : public ::testing::Test
{
protected:
    void SetUp() override { CGraphics::SetTypeFactory( Factory ); }
    void TearDown() override
    {
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    CGraphics& Make( render::IRenderDevice* pDevice )
    {
        _Settings.SetSize( CPoint( int( SIZE ), int( SIZE ) ) );
        _Settings.SetShadows( false );
        _pGraphics = std::make_unique<CGraphics>( pDevice, &_Settings );
        return *_pGraphics;
    }

    CDataFolder _Folder;
    CGraphicsSettings _Settings;
    std::unique_ptr<CGraphics> _pGraphics;
};

TEST_F( SceneClearsTest, ALaterSceneIsDrawnOverAnEarlierOneAcrossAnEmptyOne )
{
    std::string Error;
    render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( SIZE, SIZE, Error );
    ASSERT_TRUE( pDevice ) << Error;
    CGraphics& Graphics = Make( pDevice );
    SLayeredView View( Graphics );
    Graphics.RenderAllDisplayWindows();
    // The cube lies below the plane, yet its scene comes later: it shows.
    const uint32_t nCentre = glpixels::BackPixel( pDevice, SIZE / 2, SIZE / 2 );
    EXPECT_GT( glpixels::Channel( nCentre, 0 ), 2 * glpixels::Channel( nCentre, 2 ) ) << std::hex << nCentre;
    EXPECT_TRUE( glpixels::Near( glpixels::BackPixel( pDevice, 5, 5 ), 0xFFFFFF, 8 ) );
    Graphics.DeleteDisplayWindow( View.pWindow );
}

TEST_F( SceneClearsTest, OnlyASceneThatFollowsDrawnDepthClearsIt )
{
    render::CRecordingDevice* pDevice = new render::CRecordingDevice( SIZE, SIZE );
    CGraphics& Graphics = Make( pDevice );
    SLayeredView View( Graphics );
    pDevice->GetLog().clear();
    Graphics.RenderAllDisplayWindows();
    // The frame's clear serves the plane; the cube's scene clears depth
    // once; the empty and the hidden scene clear nothing.
    EXPECT_EQ( pDevice->Calls( "Clear " + std::to_string( render::CLEAR_TARGET | render::CLEAR_ZBUFFER ) ).size(), 1u );
    EXPECT_EQ( pDevice->Calls( "Clear " + std::to_string( render::CLEAR_ZBUFFER ) ).size(), 1u );
    Graphics.DeleteDisplayWindow( View.pWindow );
}
} // namespace
