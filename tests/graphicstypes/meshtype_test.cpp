#include <gtest/gtest.h>

#include "assertionguard.h"

#include "platform/render/d3dxmath.h"
#include "graphicstypes/meshtype.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/readblock.h"

namespace
{

// Two triangles side by side at different heights under a frame moved up by
// 1, with two materials: the first textured from the mesh's own folder.
const char PairFile[] = R"(xof 0303txt 0032
Material Lit {
 1.000000;1.000000;1.000000;1.000000;;
 5.000000;
 0.000000;0.000000;0.000000;;
 0.000000;0.000000;0.000000;;
 TextureFilename { "ground.png"; }
}
Material Plain {
 0.500000;0.500000;0.500000;1.000000;;
 1.000000;
 0.000000;0.000000;0.000000;;
 0.000000;0.000000;0.000000;;
}
Frame Pair {
 FrameTransformMatrix {
  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,1.000000,0.000000,1.000000;;
 }
 Mesh PairMesh {
  6;
  0.000000;0.000000;0.000000;,
  0.000000;0.000000;1.000000;,
  1.000000;0.000000;0.000000;,
  2.000000;2.000000;0.000000;,
  2.000000;2.000000;1.000000;,
  3.000000;2.000000;0.000000;;
  2;
  3;0,1,2;,
  3;3,4,5;;
  MeshMaterialList { 2; 2; 0, 1;; {Lit} {Plain} }
 }
}
)";

class MeshTypeTest : public ::testing::Test
{
protected:
    MeshTypeTest() : _pDevice( new render::CRecordingDevice( 64, 64 ) )
    {
        _Textures.SetDevice( _pDevice );
        std::filesystem::create_directories( "gfx/models" );
        CDataFolder::WriteText( "gfx/models/pair.x", PairFile );
        CDataFolder::WritePicture( "gfx/models/ground.png", 4, 4, 0xFF00FF00 );
    }
    ~MeshTypeTest() override
    {
        _Textures.Clear();
        _pDevice->Release();
    }

    std::unique_ptr<CMeshType> Read( const std::string& Block )
    {
        auto pType = std::make_unique<CMeshType>( nullptr, nullptr );
        ReadBlock( *pType, Block );
        return pType;
    }

    CDataFolder _Folder;
    render::CRecordingDevice* _pDevice;
    CTextureHandler _Textures;
};

TEST_F( MeshTypeTest, OneBlockPerMaterialAddedOnceInOrder )
{
    auto pType = Read( "name = \"pair\" xFile = \"gfx/models/pair.x\" effect = \"unused\"" );
    pType->Load( _pDevice, _Textures );
    const TRenderBlocks* pBlocks = pType->GetRenderBlocks();
    ASSERT_EQ( pBlocks->size(), 2u );
    pType->Load( _pDevice, _Textures );
    EXPECT_EQ( pType->GetRenderBlocks()->at( 0 ), pBlocks->at( 0 ) );

    TRenderBlocks All( 3, nullptr );
    pType->AddRenderBlocks( All );
    pType->AddRenderBlocks( All );
    ASSERT_EQ( All.size(), 5u );
    EXPECT_EQ( All[3]->GetIndex(), 3 );
    EXPECT_EQ( All[4]->GetIndex(), 4 );
    // The texture named by the file is found in the mesh's folder; the
    // untextured block goes to bucket 0; no effect without an effect file.
    EXPECT_NE( All[3]->GetTextureIndex(), 0u );
    EXPECT_EQ( All[4]->GetTextureIndex(), 0u );
    EXPECT_EQ( All[3]->GetEffectIndex(), 0 );

    _pDevice->BeginScene();
    static_cast<CMeshRenderBlock*>( All[4] )->DrawWithMaterial( _pDevice );
    _pDevice->EndScene();
    // From the vertex buffer the mesh made on the device, not from memory.
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitive 4 1" ).size(), 1u );
    EXPECT_TRUE( _pDevice->Calls( "DrawPrimitiveUP" ).empty() );
}

TEST_F( MeshTypeTest, BoundsHeightsAndPicking )
{
    auto pType = Read( "xFile = \"gfx/models/pair.x\"" );
    pType->Load( _pDevice, _Textures );
    EXPECT_FLOAT_EQ( pType->GetBoundingBoxMin().y, 1 );
    EXPECT_FLOAT_EQ( pType->GetBoundingBoxMax().x, 3 );
    EXPECT_FLOAT_EQ( pType->GetBoundingBoxMax().y, 3 );
    // The nearest vertex in the plane gives the height; of two at the same
    // distance the later one.
    EXPECT_FLOAT_EQ( pType->GetHeightAt( 0.1f, 0.1f ), 1 );
    EXPECT_FLOAT_EQ( pType->GetHeightAt( 2.9f, 0 ), 3 );
    EXPECT_FLOAT_EQ( pType->GetHeightAt( 1.5f, 0 ), 3 );
    // A ray straight down onto the first triangle, from 5 above it.
    EXPECT_NEAR( pType->Intersect( CVector3( 0.2f, 6, 0.2f ), CVector3( 0, -1, 0 ), nullptr, false ), 5.0f, 1e-5 );
    EXPECT_EQ( pType->Intersect( CVector3( 9, 6, 9 ), CVector3( 0, -1, 0 ), nullptr, false ), -1.0f );

    // Seen from the front it is in view; from the other way it is not.
    const CMatrix Projection = d3dx::PerspectiveFovLH( 0.8f, 1.0f, 0.1f, 100.0f );
    const CMatrix Front = d3dx::LookAtLH( CVector3( 1, 2, -10 ), CVector3( 1, 2, 0 ), CVector3( 0, 1, 0 ) );
    const CMatrix Away = d3dx::LookAtLH( CVector3( 1, 2, -10 ), CVector3( 1, 2, -20 ), CVector3( 0, 1, 0 ) );
    EXPECT_TRUE( pType->IsVolumeInView( CMatrix(), Front, Projection ) );
    EXPECT_FALSE( pType->IsVolumeInView( CMatrix(), Away, Projection ) );
    EXPECT_FALSE( pType->IsVolumeInView( d3dx::Translation( 500, 0, 0 ), Front, Projection ) );
}

TEST_F( MeshTypeTest, AMeshThatDoesNotLoadHasNothingToDrawOrMeasure )
{
    for ( const char* pFile : { "gfx/models/missing.x", "../outside.x", "/etc/passwd" } )
    {
        auto pType = Read( std::string( "xFile = \"" ) + pFile + "\"" );
        {
            CExpectAssertions Expected;
            pType->Load( _pDevice, _Textures );
            EXPECT_TRUE( Expected.Saw( "D3DXLoadMeshFromX" ) ) << pFile;
        }
        EXPECT_TRUE( pType->GetRenderBlocks()->empty() );
        EXPECT_EQ( pType->GetBoundingBoxMax().x, 0 );
        EXPECT_EQ( pType->GetHeightAt( 0, 0 ), -1.0f );
        EXPECT_EQ( pType->Intersect( CVector3(), CVector3( 0, -1, 0 ), nullptr, false ), -1.0f );
    }
}

TEST( MeshRenderBlock, NormalMapNames )
{
    EXPECT_EQ( CMeshRenderBlock::NormalMapName( CString( "gfx/rock_color.tga" ) ), CString( "gfx/rock_normal.tga" ) );
    EXPECT_EQ( CMeshRenderBlock::NormalMapName( CString( "abcde.tga" ) ), CString( "normal.tga" ) );
    EXPECT_EQ( CMeshRenderBlock::NormalMapName( CString( "a.tga" ) ), CString() );
}

} // namespace
