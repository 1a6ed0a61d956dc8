// Static meshes kept in the GL device's vertex buffers, and the mip filter
// of textures, on Mesa's software renderer through EGL.

#include <gtest/gtest.h>

#include <stdexcept>

#include "graphicstypes/staticmesh.h"
#include "platform/mesh/xfile.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphicstypes/glpixels.h"

namespace
{
using glpixels::BackBuffer;
using glpixels::Near;

const uint32_t SIZE = 64;

render::CGLDevice* MakeDevice()
{
    std::string Error;
    render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( SIZE, SIZE, Error );
    if ( !pDevice )
        throw std::runtime_error( Error );
    return pDevice;
}

// Unlit, unculled, every pixel the texture factor (or the texture).
void Plain( render::IRenderDevice* pDevice, uint32_t nColorOp, uint32_t nArg )
{
    pDevice->SetRenderState( render::RS_LIGHTING, 0 );
    pDevice->SetRenderState( render::RS_CULLMODE, render::CULL_NONE );
    pDevice->SetRenderState( render::RS_ZENABLE, 0 );
    pDevice->SetTextureStageState( 0, render::TSS_COLOROP, nColorOp );
    pDevice->SetTextureStageState( 0, render::TSS_COLORARG1, nArg );
}

// Two triangles in clip space (the transforms stay identity), each of its
// own material: one in the top left corner, one in the top right.
const float Triangles[2][9] = { { -0.9f, 0.9f, 0.5f, -0.1f, 0.9f, 0.5f, -0.9f, -0.9f, 0.5f },
                                { 0.1f, 0.9f, 0.5f, 0.9f, 0.9f, 0.5f, 0.9f, -0.9f, 0.5f } };

platform::TXFile TwoMaterials()
{
    platform::TXMesh Mesh;
    for ( int t = 0; t < 2; ++t )
        for ( int v = 0; v < 3; ++v )
        {
            Mesh.Positions.insert( Mesh.Positions.end(), &Triangles[t][v * 3], &Triangles[t][v * 3] + 3 );
            Mesh.Normals.insert( Mesh.Normals.end(), { 0, 0, -1 } );
            Mesh.TexCoords.insert( Mesh.TexCoords.end(), { 0, 0 } );
            Mesh.Indices.push_back( uint32_t( t * 3 + v ) );
        }
    Mesh.Attributes = { 0, 1 };
    Mesh.Materials.resize( 2 );
    platform::TXFile File;
    File.Root.Meshes.push_back( Mesh );
    return File;
}

// The mesh's subsets in red and green.
std::vector<uint32_t> DrawMesh( render::IRenderDevice* pDevice, const CStaticMesh& Mesh )
{
    pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
    pDevice->BeginScene();
    Plain( pDevice, render::TOP_SELECTARG1, render::TA_TFACTOR );
    for ( uint32_t s = 0; s < 2; ++s )
    {
        pDevice->SetRenderState( render::RS_TEXTUREFACTOR, s == 0 ? 0xFFFF0000 : 0xFF00FF00 );
        EXPECT_EQ( Mesh.DrawSubset( pDevice, s ), render::OK );
    }
    pDevice->EndScene();
    return BackBuffer( pDevice, SIZE, SIZE );
}

TEST( GLStaticMesh, DrawsFromItsBuffersAsFromMemoryAndAgainOnANewDevice )
{
    const CStaticMesh Mesh( TwoMaterials() );
    render::CGLDevice* pDevice = MakeDevice();

    // The same triangles handed over from memory on every draw.
    pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
    pDevice->BeginScene();
    Plain( pDevice, render::TOP_SELECTARG1, render::TA_TFACTOR );
    pDevice->SetFVF( CStaticMesh::FVF );
    for ( int t = 0; t < 2; ++t )
    {
        float Vertices[24] = {};
        for ( int v = 0; v < 3; ++v )
            std::copy( &Triangles[t][v * 3], &Triangles[t][v * 3] + 3, Vertices + v * 8 );
        pDevice->SetRenderState( render::RS_TEXTUREFACTOR, t == 0 ? 0xFFFF0000 : 0xFF00FF00 );
        pDevice->DrawPrimitiveUP( render::PT_TRIANGLELIST, 1, Vertices, CStaticMesh::VERTEX_SIZE );
    }
    pDevice->EndScene();
    const std::vector<uint32_t> FromMemory = BackBuffer( pDevice, SIZE, SIZE );
    EXPECT_TRUE( Near( FromMemory[10 * SIZE + 10], 0xFF0000 ) );
    EXPECT_TRUE( Near( FromMemory[10 * SIZE + 54], 0x00FF00 ) );
    EXPECT_TRUE( Near( FromMemory[60 * SIZE + 32], 0x000000 ) );

    // Uploaded at the first draw, drawn from the buffers at the second.
    for ( int nDraw = 0; nDraw < 2; ++nDraw )
        EXPECT_EQ( glpixels::CountDifferent( DrawMesh( pDevice, Mesh ), FromMemory, 2 ), 0 ) << "draw " << nDraw;

    // The device goes while the mesh keeps its buffers; the next device
    // (possibly at the same address) gets buffers of its own.
    pDevice->Release();
    pDevice = MakeDevice();
    EXPECT_EQ( glpixels::CountDifferent( DrawMesh( pDevice, Mesh ), FromMemory, 2 ), 0 );
    // Given back and made again on the same device.
    Mesh.ReleaseBuffers();
    EXPECT_EQ( glpixels::CountDifferent( DrawMesh( pDevice, Mesh ), FromMemory, 2 ), 0 );
    pDevice->Release();
}

TEST( GLStaticMesh, AnEmptyMeshOrSubsetDrawsNothing )
{
    render::CGLDevice* pDevice = MakeDevice();
    const CStaticMesh Empty;
    pDevice->BeginScene();
    EXPECT_EQ( Empty.DrawSubset( pDevice, 0 ), render::OK );
    pDevice->EndScene();
    const CStaticMesh Mesh( TwoMaterials() );
    pDevice->BeginScene();
    EXPECT_EQ( Mesh.DrawSubset( pDevice, 2 ), render::OK );
    pDevice->EndScene();
    EXPECT_TRUE( Near( BackBuffer( pDevice, SIZE, SIZE )[10 * SIZE + 10], 0x000000 ) );
    pDevice->Release();
}

// A texture whose first level is red and every smaller one green, drawn a
// sixteenth of its size: the mip filter decides which level is read.
TEST( GLTextureFilter, TheMipFilterChoosesTheLevelOfAMinifiedTexture )
{
    render::CGLDevice* pDevice = MakeDevice();
    render::ITexture* pTexture = nullptr;
    ASSERT_EQ( pDevice->CreateTexture( 64, 64, 0, 0, render::FMT_A8R8G8B8, render::POOL_MANAGED, &pTexture ), render::OK );
    ASSERT_EQ( pTexture->GetLevelCount(), 7u );
    for ( uint32_t nLevel = 0; nLevel < pTexture->GetLevelCount(); ++nLevel )
    {
        render::SLockedRect Locked;
        ASSERT_EQ( pTexture->LockRect( nLevel, Locked, false ), render::OK );
        const uint32_t n = std::max( 1u, 64u >> nLevel );
        for ( uint32_t y = 0; y < n; ++y )
        {
            uint32_t* pRow = reinterpret_cast<uint32_t*>( static_cast<unsigned char*>( Locked.pBits ) + y * Locked.nPitch );
            std::fill( pRow, pRow + n, nLevel == 0 ? 0xFFFF0000u : 0xFF00FF00u );
        }
        pTexture->UnlockRect( nLevel );
    }
    // A 4 x 4 pixel quad at the top left, the whole texture on it.
    struct SVertex
    {
        float x, y, z, u, v;
    };
    const float fRight = -1.0f + 8.0f / SIZE, fBottom = 1.0f - 8.0f / SIZE;
    const SVertex Quad[4] = { { -1, 1, 0.5f, 0, 0 }, { fRight, 1, 0.5f, 1, 0 }, { fRight, fBottom, 0.5f, 1, 1 },
                              { -1, fBottom, 0.5f, 0, 1 } };
    const struct
    {
        uint32_t nMin, nMip, nExpected;
    } Cases[] = { { render::TEXF_LINEAR, render::TEXF_NONE, 0xFF0000 },
                  { render::TEXF_POINT, render::TEXF_NONE, 0xFF0000 },
                  { render::TEXF_LINEAR, render::TEXF_POINT, 0x00FF00 },
                  { render::TEXF_ANISOTROPIC, render::TEXF_POINT, 0x00FF00 },
                  { render::TEXF_POINT, render::TEXF_LINEAR, 0x00FF00 } };
    for ( const auto& Case : Cases )
    {
        pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
        pDevice->BeginScene();
        Plain( pDevice, render::TOP_SELECTARG1, render::TA_TEXTURE );
        pDevice->SetTexture( 0, pTexture );
        pDevice->SetSamplerState( 0, render::SAMP_MINFILTER, Case.nMin );
        pDevice->SetSamplerState( 0, render::SAMP_MIPFILTER, Case.nMip );
        pDevice->SetFVF( render::FVF_XYZ | render::FVF_TEX1 );
        EXPECT_EQ( pDevice->DrawPrimitiveUP( render::PT_TRIANGLEFAN, 2, Quad, sizeof( SVertex ) ), render::OK );
        pDevice->EndScene();
        EXPECT_TRUE( Near( glpixels::BackPixel( pDevice, 1, 1 ), Case.nExpected, 8 ) )
            << "minification " << Case.nMin << ", mip " << Case.nMip;
    }
    // A reset brings back Direct3D's default: level 0 only.
    pDevice->SetTexture( 0, nullptr );
    render::SPresentParameters Parameters;
    pDevice->GetPresentParameters( Parameters );
    ASSERT_EQ( pDevice->Reset( Parameters ), render::OK );
    EXPECT_EQ( pDevice->GetSamplerState( 0, render::SAMP_MIPFILTER ), uint32_t( render::TEXF_NONE ) );
    pTexture->Release();
    pDevice->Release();
}
} // namespace
