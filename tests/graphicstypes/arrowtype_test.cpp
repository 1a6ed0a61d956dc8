/*
 * Follows an arrow from its settings text to the calls it makes on the render device. The fixture
 * installs the type factory, builds CGraphics on a recording device and reads one arrow type.
 * Tests then make arrows either through CGraphics, which puts them in a scene, or straight from
 * the type, where the test owns the object. Drawing is judged by the device's log, draw count and
 * states, not by a picture. The last test covers the triangle list and strip helpers in the same
 * way.
 */
#include <gtest/gtest.h>

#include "application/graphicssettings.h"
#include "assertionguard.h"

#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/arrowtype.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/triangleprimitives.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphicstypes/readblock.h"

#include <algorithm>
#include <cmath>

namespace
{

// The translation lies in row 3, for row vectors; the other entries keep CMatrix's defaults.
CMatrix At( float x, float y, float z )
{
    CMatrix M;
    M( 3, 0 ) = x;
    M( 3, 1 ) = y;
    M( 3, 2 ) = z;
    return M;
}

class ArrowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is in place before the text is read, so that the arrowType entry can become
        // a CArrowType.
        InstallGfxTypeFactory();
        _pDevice = new render::CRecordingDevice( 64, 64 );
        _Settings.SetSize( CPoint( 64, 64 ) );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        const std::string Text = "objectTypes = { arrowType = { name = \"moveArrow\" size = 0.05 endAt = 1.0 height = 0.3 "
                                 "type = 1 textureFile = \"gfx/white.tga\" color = 0xFF00FF00 } }";
        ReadBlock( *_pGraphics, Text );
        // The cast gives null if the name is missing or belongs to another class, so tests that
        // use _pType assert it first.
        _pType = dynamic_cast<CArrowType*>( _pGraphics->FindObjectType( CString( "moveArrow" ) ) );
    }
    void TearDown() override
    {
        // The graphics object goes first, while the factory and the settings it was given still
        // exist.
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    int CountCalls( const std::string& Line ) const
    {
        // Whole entries are compared, so both the primitive type and the count in a line must
        // match.
        const std::vector<std::string>& Log = _pDevice->GetLog();
        return static_cast<int>( std::count( Log.begin(), Log.end(), Line ) );
    }

    render::CRecordingDevice* _pDevice = nullptr;
    // Handed to CGraphics by address, so it is declared before _pGraphics and destroyed after it.
    CGraphicsSettings _Settings;
    std::unique_ptr<CGraphics> _pGraphics;
    CArrowType* _pType = nullptr;
};

TEST_F( ArrowTest, GraphicsMakesArrowsOnlyFromArrowTypes )
{
    CScene Scene;
    CGraphicalObject* pArrow = _pGraphics->CreateArrow( CString( "moveArrow" ), &Scene, At( 0, 0, 0 ), At( 1.5f, 0, 0 ) );
    EXPECT_TRUE( dynamic_cast<CArrowObject*>( pArrow ) );
    EXPECT_TRUE( Scene.GetObjects().Find( pArrow ) );

    // An arrow type asked for a map text, or an unknown name: reported, and
    // an inert object stands in.
    const CMatrix Placement;
    const CString Text( "Paris" );
    CGraphicalObject* pText = nullptr;
    CGraphicalObject* pNone = nullptr;
    {
        // Both failing calls run while the guard is alive, and it must have counted two assertions
        // by the end of the block.
        CExpectAssertions Expected;
        pText = _pGraphics->CreateMapText( CString( "moveArrow" ), &Scene, Placement, Text );
        pNone = _pGraphics->CreateArrow( CString( "noArrow" ), &Scene, At( 0, 0, 0 ), At( 1, 0, 0 ) );
        EXPECT_EQ( Expected.GetCount(), 2 );
        EXPECT_TRUE( Expected.Saw( "pType" ) );
    }
    ASSERT_TRUE( pText && pNone );
    EXPECT_FALSE( dynamic_cast<CMeshObject*>( pText ) );
    EXPECT_FALSE( dynamic_cast<CArrowObject*>( pNone ) );
}

TEST_F( ArrowTest, TypeReadsItsKeysAndMakesArrowsOfTheirLength )
{
    ASSERT_TRUE( _pType );
    EXPECT_FLOAT_EQ( _pType->GetShape().Size, 0.05f );
    EXPECT_FLOAT_EQ( _pType->GetShape().Height, 0.3f );
    EXPECT_EQ( _pType->GetShape().Type, 1 );
    // The colour does not fit a positive int, so the getter's signed value is compared with the
    // cast one, -16711936.
    EXPECT_EQ( _pType->GetColorValue(), static_cast<int>( 0xFF00FF00 ) );
    EXPECT_EQ( _pType->GetCapTexture(), CString( "gfx/white.tga" ) );
    EXPECT_FLOAT_EQ( _pType->Intersect( CVector3(), CVector3( 0, 0, 1 ), nullptr, false ), -1.0f );

    // The ends differ only in z, by 1.5, so the ribbon has 3 + 149 + 7 = 159 vertices.
    std::unique_ptr<CArrowObject> pArrow( _pType->CreateArrow( At( 1, 0.5f, 2 ), At( 1, 0.5f, 3.5f ) ) );
    ASSERT_TRUE( pArrow->GetRibbon() );
    ASSERT_TRUE( pArrow->GetCap() );
    EXPECT_EQ( pArrow->GetRibbon()->_nNrOfParameters, 159 );
    EXPECT_EQ( pArrow->GetCap()->_nNrOfParameters, 6 );
    EXPECT_EQ( pArrow->GetRibbonTexture(), CString( "gfx/white.tga" ) );
    // The settings text names only gfx/white.tga; this second texture is requested by the program
    // itself.
    EXPECT_TRUE( _pGraphics->GetTextureHandler().FindTexture( CString( "gfx/striped.tga" ) ) );
    // Pointing along +z: a quarter turn, and the placement turns +x onto +z.
    EXPECT_NEAR( pArrow->GetYaw(), 1.5707964f, 1e-6 );
    // The matrix passed in holds only a translation. The arrow adds its own yaw, so row 0 reads
    // (0, 0, 1) afterwards while row 3 keeps the start point.
    pArrow->SetLocalMatrix( At( 1, 0.5f, 2 ) );
    const CMatrix& Local = pArrow->GetLocalMatrix();
    EXPECT_NEAR( Local( 0, 0 ), 0, 1e-6 );
    EXPECT_NEAR( Local( 0, 2 ), 1, 1e-6 );
    EXPECT_FLOAT_EQ( Local( 3, 2 ), 2 );
}

TEST_F( ArrowTest, DrawsTheRibbonTintedAndTheCapTextured )
{
    ASSERT_TRUE( _pType );
    std::unique_ptr<CArrowObject> pArrow( _pType->CreateArrow( At( 0, 0, 0 ), At( 1.5f, 0, 0 ) ) );
    _pDevice->BeginScene();
    // Cleared after BeginScene, so the log holds only what Render adds. A strip of 159 vertices
    // gives 159 - 2 = 157 triangles, and the cap's six vertices give 6 / 3 = 2.
    _pDevice->GetLog().clear();
    pArrow->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    // White: no tint; 157 strip triangles, 2 cap triangles.
    EXPECT_EQ( CountCalls( "DrawPrimitive 5 157" ), 1 );
    EXPECT_EQ( CountCalls( "DrawPrimitive 4 2" ), 1 );
    const int nUntinted = static_cast<int>( _pDevice->GetLog().size() );

    _pDevice->GetLog().clear();
    pArrow->SetColor( CColor( 1, 0, 0, 1 ), true );
    pArrow->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    EXPECT_EQ( CountCalls( "DrawPrimitive 5 157" ), 1 );
    // The tint costs extra device calls but no extra draw.
    EXPECT_GT( static_cast<int>( _pDevice->GetLog().size() ), nUntinted );
    // Two renders of two draws each; clearing the log does not reset this count.
    EXPECT_EQ( _pDevice->GetDrawCount(), 4 );
    _pDevice->EndScene();
}

TEST_F( ArrowTest, AnArrowWithoutDirectionDrawsNothing )
{
    ASSERT_TRUE( _pType );
    std::unique_ptr<CArrowObject> pArrow;
    {
        CExpectAssertions Expected;
        // The points differ only in height, so the arrow has no horizontal length. An object still
        // comes back, without a ribbon, and rendering it must be harmless.
        pArrow.reset( _pType->CreateArrow( At( 2, 0, 2 ), At( 2, 1, 2 ) ) );
        EXPECT_TRUE( Expected.Saw( "_finite(result)" ) );
    }
    EXPECT_FALSE( pArrow->GetRibbon() );
    _pDevice->BeginScene();
    pArrow->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_EQ( _pDevice->GetDrawCount(), 0 );
}

// An arrow answers the in-view test by where its ribbon lies: one the
// camera sees in whole or in part is in view, one beside or behind it is
// not (the renderer then skips it, and what draws only where arrows move
// needs their true extent).
TEST_F( ArrowTest, AnArrowIsInViewOnlyWhereTheCameraSeesIt )
{
    CScene Scene;
    // Looking down on the map from 5 units up, as its camera does: about
    // 2 units each way from the origin show.
    CDisplayWindow* pWindow = _pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 64, 64 ) ), CVector3( 0, 5, -0.01f ),
                                                               CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false, 0.785f, 1.0f, 1.0f,
                                                               50.0f, false );
    // The eye sits 0.01 off the vertical because the up vector is +y: looking straight down would
    // run parallel to it and leave the view without a sideways axis.
    ASSERT_TRUE( pWindow );
    // Start (x0, z0) and end (x1, z1) on the ground, y = 0.
    struct SCase
    {
        const char* pWhat;
        float x0, z0, x1, z1;
        bool bInView;
    };
    // "across the view" has both ends outside, so testing the end points alone would miss it. The
    // left edge case needs the yaw: unturned, its 3 units would run from x = -3 to 0 at z = -1.5,
    // into view.
    const SCase Cases[] = {
        { "inside", -1.0f, 0.0f, 1.0f, 0.0f, true },
        { "across the view", -6.0f, 0.5f, 6.0f, 0.5f, true },
        { "ending inside", 4.0f, 1.0f, 1.0f, 1.0f, true },
        { "beside", 3.0f, 0.0f, 5.0f, 0.0f, false },
        { "beyond the top, turned", -1.0f, 3.0f, 1.0f, 4.0f, false },
        { "along the left edge outside", -3.0f, -1.5f, -3.0f, 1.5f, false },
    };
    for ( const SCase& Case : Cases )
    {
        CGraphicalObject* pArrow = _pGraphics->CreateArrow( CString( "moveArrow" ), &Scene, At( Case.x0, 0, Case.z0 ),
                                                            At( Case.x1, 0, Case.z1 ) );
        ASSERT_TRUE( pArrow );
        // The arrow is shown, placed and brought up to date by the scene before it is asked.
        // Arrows of earlier cases stay in the scene, but each check asks only its own.
        pArrow->Show();
        pArrow->SetLocalMatrix( At( Case.x0, 0, Case.z0 ) );
        Scene.Update();
        EXPECT_EQ( pArrow->IsInView( pWindow ), Case.bInView ) << Case.pWhat;
    }
    _pGraphics->DeleteDisplayWindow( pWindow );
}

TEST_F( ArrowTest, TriangleListsDrawUntexturedOrWithTheirLoadedTexture )
{
    // All positions coincide, as only the number of vertices matters: 7 / 3 = 2, and the seventh
    // is left over.
    const std::vector<CVector3> Positions( 7, CVector3( 0, 0, 0 ) ), Normals( 7, CVector3( 0, 1, 0 ) );
    for ( const char* pTexture : { "", "gfx/white.tga", "gfx/not_loaded.tga" } )
    {
        std::unique_ptr<CTexturedStripPrimitive> pList(
            _pGraphics->CreateVertexBuffer( Positions, Normals, CMatrix(), 0xFFFFFFFF, CString( pTexture ), CString(), {} ) );
        ASSERT_TRUE( pList );
        // Only white.tga is requested here, so it is the one name in the loop that must be bound.
        // A list whose texture is not loaded still draws, just without a texture on stage 0.
        _pGraphics->GetTextureHandler().GetIndex( CString( "gfx/white.tga" ) );
        _pDevice->BeginScene();
        _pDevice->GetLog().clear();
        RenderTriangleList( *pList, _pGraphics->GetTextureHandler() );
        _pDevice->EndScene();
        // Seven vertices are two triangles.
        EXPECT_EQ( CountCalls( "DrawPrimitive 4 2" ), 1 ) << pTexture;
        const bool bBound = std::string( pTexture ) == "gfx/white.tga";
        EXPECT_EQ( CountCalls( "SetTexture 0 set" ), bBound ? 1 : 0 ) << pTexture;
        // These are the states the list leaves behind, the same in all three cases: no blending,
        // no alpha test, lighting on.
        EXPECT_EQ( _pDevice->GetState( render::RS_ALPHABLENDENABLE ), 0u );
        EXPECT_EQ( _pDevice->GetState( render::RS_ALPHATESTENABLE ), 0u );
        EXPECT_EQ( _pDevice->GetState( render::RS_LIGHTING ), 1u );
    }
    // A strip shares vertices between neighbours, so four give 4 - 2 = 2 triangles. The normals
    // are left empty.
    std::unique_ptr<CTriangleStripPrimitive> pStrip(
        _pGraphics->CreateTexturedVertexBuffer( std::vector<CVector3>( 4 ), {}, CMatrix() ) );
    _pDevice->BeginScene();
    _pDevice->GetLog().clear();
    DrawTriangleStrip( *pStrip );
    _pDevice->EndScene();
    EXPECT_EQ( CountCalls( "DrawPrimitive 5 2" ), 1 );
}

} // namespace
