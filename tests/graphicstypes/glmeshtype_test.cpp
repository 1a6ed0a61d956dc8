// Mesh blocks drawn with the map's effect on Mesa's software renderer: a
// block whose picture is one colour and whose normal map is one value draws
// with the effect's flat variant, and looks as the full technique draws it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "graphics/effecthandler.h"
#include "graphics/graphics.h"
#include "graphicstypes/meshtype.h"
#include "platform/render/d3dxmath.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/glpixels.h"
#include "tests/graphicstypes/readblock.h"

namespace glmeshtype
{

const uint32_t SIZE = 64;

// A square lying flat, its normal leaning away from straight up, textured
// from gfx/m/tile_color.png (and so lit through gfx/m/tile_normal.png).
const char SquareFile[] = R"(xof 0303txt 0032
Material Tile {
 0.800000;0.600000;0.400000;1.000000;;
 4.000000;
 0.000000;0.000000;0.000000;;
 0.050000;0.100000;0.000000;;
 TextureFilename { "gfx/m/tile_color.png"; }
}
Frame Tile {
 Mesh Tile {
  4;
  -1.000000;0.000000;-1.000000;,
  -1.000000;0.000000;1.000000;,
  1.000000;0.000000;1.000000;,
  1.000000;0.000000;-1.000000;;
  2;
  3;0,1,2;,
  3;0,2,3;;
  MeshNormals {
   1;
   0.300000;0.900000;-0.300000;;
   2;
   3;0,0,0;,
   3;0,0,0;;
  }
  MeshTextureCoords {
   4;
   0.000000;1.000000;,
   0.000000;0.000000;,
   1.000000;0.000000;,
   1.000000;1.000000;;
  }
  MeshMaterialList { 1; 2; 0,0;; {Tile} }
 }
}
)";

class GLMeshTypeTest : public ::testing::Test
{
protected:
    GLMeshTypeTest()
    {
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( SIZE, SIZE, Error );
        if ( !_pDevice )
            throw std::runtime_error( Error );
        _Settings.SetSize( CPoint( int( SIZE ), int( SIZE ) ) );
        _Settings.SetShadows( false );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        std::filesystem::copy_file( std::filesystem::path( PALANDRY_DATA_DIR ) / "gfx" / "fx" / "dot.fx",
                                    std::filesystem::path( "gfx" ) / "fx" / "dot.fx" );
        std::filesystem::create_directories( "gfx/m" );
        CDataFolder::WriteText( "gfx/m/tile.x", SquareFile );
    }

    // The square's type, loaded with the map's effect from the pictures
    // written for it.
    std::unique_ptr<CMeshType> Load( int nPictureHole, uint32_t nPicture, int nNormalHole, uint32_t nNormal )
    {
        CDataFolder::WritePicture( "gfx/m/tile_color.png", 4, 4, nPicture, nPictureHole );
        CDataFolder::WritePicture( "gfx/m/tile_normal.png", 4, 4, nNormal, nNormalHole );
        auto pType = std::make_unique<CMeshType>( _pGraphics->GetEffectPool(), &_pGraphics->GetEffectHandler() );
        ReadBlock( *pType, "name = \"tile\" xFile = \"gfx/m/tile.x\" effectFile = \"gfx/fx/dot.fx\" effect = \"mapBump\"" );
        pType->Load( _pDevice, _pGraphics->GetTextureHandler() );
        return pType;
    }

    void Look()
    {
        _pDevice->SetTransform( render::TS_VIEW, d3dx::LookAtLH( CVector3( 0, 5, -0.01f ), CVector3(), CVector3( 0, 1, 0 ) ) );
        _pDevice->SetTransform( render::TS_PROJECTION, d3dx::PerspectiveFovLH( 0.8f, 1, 1, 20 ) );
        _pDevice->SetTransform( render::TS_WORLD, CMatrix() );
        _pDevice->SetRenderState( render::RS_CULLMODE, render::CULL_NONE );
    }

    std::vector<uint32_t> Frame( const std::function<void()>& Draw )
    {
        _pDevice->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 );
        _pDevice->BeginScene();
        Look();
        Draw();
        _pDevice->EndScene();
        return glpixels::BackBuffer( _pDevice, SIZE, SIZE );
    }

    ~GLMeshTypeTest() override { _pGraphics.reset(); }

    CDataFolder _Folder;
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
};

struct SPictures
{
    const char* pName;
    int nPictureHole;
    uint32_t nPicture;
    int nNormalHole;
    uint32_t nNormal;
    bool bFlat;
};

// The flat variant only where neither texture varies; where it is chosen,
// its pixels are those of the full technique reading the textures, with the
// mesh's normal (an all-black normal map) and with the normal map's.
TEST_F( GLMeshTypeTest, OneColourPicturesDrawWithoutTheirTexturesAndLookTheSame )
{
    const SPictures Cases[] = {
        { "one colour, black normal map", -1, 0xFFFFFFFF, -1, 0xFF000000, true },
        { "one colour, tilted normal map", -1, 0xFFC08040, -1, 0xFF60C0FF, true },
        { "picture with a clear column", 2, 0xFFFFFFFF, -1, 0xFF000000, false },
        { "normal map with a clear column", -1, 0xFFFFFFFF, 1, 0xFF80FF80, false },
    };
    for ( const SPictures& Case : Cases )
    {
        SCOPED_TRACE( Case.pName );
        _pGraphics->GetTextureHandler().Clear();
        std::unique_ptr<CMeshType> pType = Load( Case.nPictureHole, Case.nPicture, Case.nNormalHole, Case.nNormal );
        ASSERT_EQ( pType->GetRenderBlocks()->size(), 1u );
        auto* pBlock = static_cast<CMeshRenderBlock*>( pType->GetRenderBlocks()->at( 0 ) );
        EXPECT_EQ( pBlock->GetFlatTechnique(), Case.bFlat ? "BumpFlat" : "" );

        render::IEffect* pEffect = _pGraphics->GetEffectHandler().GetEffect( uint16_t( pBlock->GetEffectIndex() ) );
        ASSERT_NE( pEffect, nullptr );
        pEffect->SetVector( "lightDir", CVector4( -0.5f, -0.8f, 0.3f, 1 ) );
        pEffect->SetVector( "lightColor", CVector4( 1, 0.9f, 0.8f, 1 ) );
        pBlock->SetHighlightColor( 0xFF102000 );
        pBlock->SelectTechnique( _pDevice, _pGraphics->GetTextureHandler(), nullptr );
        const std::vector<uint32_t> Drawn = Frame( [&] {
            pBlock->Render( nullptr, _pDevice, _pGraphics->GetTextureHandler(), nullptr, CColor( 1, 1, 1, 1 ), false );
        } );
        // The full technique with the values the block left on the effect.
        const std::vector<uint32_t> Full = Frame( [&] {
            ASSERT_EQ( pEffect->SetTechnique( "Bump" ), render::OK );
            uint32_t nPasses = 0;
            pEffect->Begin( &nPasses, 0 );
            pEffect->BeginPass( 0 );
            pBlock->DrawSubset( _pDevice );
            pEffect->EndPass();
            pEffect->End();
        } );
        EXPECT_NE( Full[SIZE / 2 * SIZE + SIZE / 2] & 0xFFFFFF, 0u ) << "the square is drawn";
        int nDiffering = 0;
        for ( size_t i = 0; i < Full.size(); ++i )
            nDiffering += glpixels::Near( Drawn[i], Full[i], 1 ) ? 0 : 1;
        EXPECT_EQ( nDiffering, 0 );
    }
}

} // namespace glmeshtype
