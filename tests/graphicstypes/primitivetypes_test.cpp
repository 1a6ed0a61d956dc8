/*
 * Checks water planes and camera-facing panels made by a real graphics object on a recording
 * device. SetUp reads three object types from a text block, Make turns one of them into an object
 * by its name, and the tests cast that object to its class and look at its values, its picking and
 * the device calls of its Render. Picking returns the distance along the ray, or -1 for no hit.
 * The type factory is shared by all graphics objects, so TearDown takes it away again.
 */
#include <gtest/gtest.h>

#include "application/graphicssettings.h"
#include "assertionguard.h"

#include "platform/render/d3dxmath.h"
#include "graphics/graphics.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/primitivetypes.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphicstypes/readblock.h"

#include <memory>

namespace
{

class PrimitiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Needed before the block is read, because the types named there are made through the
        // factory.
        InstallGfxTypeFactory();
        _pDevice = new render::CRecordingDevice( 64, 64 );
        _Settings.SetSize( CPoint( 64, 64 ) );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        // Textures the test folder lacks are reported while the types load.
        CExpectAssertions Expected;
        ReadBlock( *_pGraphics, "objectTypes = { primitiveType = { name = \"sea\" textureFile = \"gfx/white.tga\" "
                                "size = { 2 3 } position = { 1 2 3 } }\n primitiveType = { name = \"bare\" }\n"
                                "panelType = { name = \"panel\" textureFile = \"gfx/white.tga\" } }" );
    }
    void TearDown() override
    {
        // The graphics object goes while the factory is still installed; the factory is static and
        // would otherwise stay for later tests.
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    // An unknown type is a test failure and gives a null pointer, which the callers' ASSERT_TRUE
    // on the cast then stops at. The guard covers only CreateInstance, and _bSawNull is
    // overwritten on each call, so it must be read before the next object is made.
    std::unique_ptr<CGraphicalObject> Make( const char* pType )
    {
        CGfxType* pFound = _pGraphics->FindObjectType( CString( pType ) );
        EXPECT_TRUE( pFound ) << pType;
        CExpectAssertions Expected;
        std::unique_ptr<CGraphicalObject> pObject( pFound ? pFound->CreateInstance() : nullptr );
        _bSawNull = Expected.Saw( "NULL" );
        return pObject;
    }

    render::CRecordingDevice* _pDevice = nullptr;
    CGraphicsSettings _Settings;
    std::unique_ptr<CGraphics> _pGraphics;
    bool _bSawNull = false;
};

TEST_F( PrimitiveTest, WaterPlanesTakeTheirValuesAndAreNeitherPickedNorDrawn )
{
    auto pObject = Make( "sea" );
    auto* pSea = dynamic_cast<CWaterPlane*>( pObject.get() );
    ASSERT_TRUE( pSea );
    EXPECT_FLOAT_EQ( pSea->GetSize( 1 ), 3 );
    EXPECT_FLOAT_EQ( pSea->GetPlanePosition().z, 3 );
    // The object is named after its texture file, not after its type "sea".
    EXPECT_EQ( pSea->GetName(), CString( "gfx/white.tga" ) );
    ASSERT_TRUE( pSea->GetPrimitive() );
    EXPECT_EQ( pSea->GetPrimitive()->_nNrOfParameters, 3 );
    EXPECT_EQ( pSea->HitTest( 1, 1, nullptr, CVector3( 0, 0, 1 ), nullptr, false ), -1.0f );
    // Without the water effect the plane is reported and still made.
    if ( !pSea->GetEffect() )
    {
        EXPECT_TRUE( _bSawNull );
    }
    // Render is called inside a proper scene, so a count of 0 means that the plane itself issues
    // no draw.
    _pDevice->BeginScene();
    pSea->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_EQ( _pDevice->GetDrawCount(), 0 );

    // Sizes and positions the definition leaves out are 0.
    auto pBare = Make( "bare" );
    auto* pBarePlane = dynamic_cast<CWaterPlane*>( pBare.get() );
    ASSERT_TRUE( pBarePlane );
    EXPECT_EQ( pBarePlane->GetSize( 0 ), 0.0f );
    EXPECT_EQ( pBarePlane->GetPlanePosition().x, 0.0f );
}

TEST_F( PrimitiveTest, PanelsTurnToTheCameraAndTakeTheirColour )
{
    auto pObject = Make( "panel" );
    auto* pPanel = dynamic_cast<CPrimitiveObject*>( pObject.get() );
    ASSERT_TRUE( pPanel );
    // A quarter turn of the camera; Render gets no view matrix here (the third argument is null),
    // so the device's transform is where the panel can find it.
    _pDevice->SetTransform( render::TS_VIEW, d3dx::RotationY( 1.5707964f ) );
    _pDevice->BeginScene();
    _pDevice->GetLog().clear();
    pPanel->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    const std::size_t nWhite = _pDevice->GetLog().size();
    // In Direct3D's numbering 5 is a triangle strip and 4 a triangle list: one Render makes one
    // draw of each, both of two triangles.
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitive 5 2" ).size(), 1u );
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitive 4 2" ).size(), 1u );
    pPanel->SetColor( CColor( 0, 0, 1, 1 ), true );
    // Emptied again, so that both log sizes stand for a single Render; the coloured one must take
    // more device calls.
    _pDevice->GetLog().clear();
    pPanel->Render( _pGraphics.get(), _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_GT( _pDevice->GetLog().size(), nWhite );

    // Placed with the identity, the panel has the camera's inverse turn.
    pPanel->SetWorldMatrix( CMatrix() );
    const CMatrix Inverse = d3dx::RotationY( -1.5707964f );
    // Only the 3 x 3 turning part is compared; the position row is left out.
    for ( int r = 0; r < 3; ++r )
        for ( int c = 0; c < 3; ++c )
            EXPECT_NEAR( pPanel->GetWorldMatrix()( r, c ), Inverse( r, c ), 1e-6 ) << r << c;
}

TEST_F( PrimitiveTest, PanelsAreHitInsideTheirSquare )
{
    auto pObject = Make( "panel" );
    auto* pPanel = dynamic_cast<CPrimitiveObject*>( pObject.get() );
    ASSERT_TRUE( pPanel );
    // The camera stands at z = -5 and looks straight along z, so a hit in the plane z = 0 is 5
    // away.
    const CMatrix Centre = d3dx::LookAtLH( CVector3( 0.5f, 0.5f, -5 ), CVector3( 0.5f, 0.5f, 0 ), CVector3( 0, 1, 0 ) );
    EXPECT_NEAR( pPanel->HitTest( 0, 0, &Centre, CVector3( 0, 0, 1 ), nullptr, false ), 5.0f, 1e-4 );
    // (0.8, 0.9) lies off the middle and off the line x = y, so this ray does not depend on the
    // square's centre point.
    const CMatrix UpperHalf = d3dx::LookAtLH( CVector3( 0.8f, 0.9f, -5 ), CVector3( 0.8f, 0.9f, 0 ), CVector3( 0, 1, 0 ) );
    EXPECT_NEAR( pPanel->HitTest( 0, 0, &UpperHalf, CVector3( 0, 0, 1 ), nullptr, false ), 5.0f, 1e-4 );
    // Same distance and direction as before, but at (3, 3), beside the square.
    const CMatrix Outside = d3dx::LookAtLH( CVector3( 3, 3, -5 ), CVector3( 3, 3, 0 ), CVector3( 0, 1, 0 ) );
    EXPECT_EQ( pPanel->HitTest( 0, 0, &Outside, CVector3( 0, 0, 1 ), nullptr, false ), -1.0f );
}

} // namespace
