// The OpenGL device's fixed-function drawing, headless on Mesa's software
// renderer through EGL: states that change from draw to draw within one
// frame, and vertices drawn from memory in amounts that outgrow the
// device's stream.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/render/gl/gldevice.h"
#include "tests/graphics/plaindevice.h"
#include "tests/graphicstypes/glpixels.h"

namespace
{
using glpixels::BackBuffer;
using glpixels::Near;

const uint32_t SIZE = 64;

struct SVertex
{
    float x, y, z;
    uint32_t nDiffuse;
    float u, v;
};

struct SDevice
{
    SDevice()
    {
        std::string Error;
        p = plaindevice::Make( SIZE, Error );
        if ( !p )
            throw std::runtime_error( Error );
        p->SetFVF( render::FVF_XYZ | render::FVF_DIFFUSE | render::FVF_TEX1 );
    }
    ~SDevice() { p->Release(); }

    // A texture of one colour.
    render::ITexture* Texture( uint32_t nColour )
    {
        render::ITexture* pTexture = nullptr;
        if ( p->CreateTexture( 4, 4, 1, 0, render::FMT_A8R8G8B8, render::POOL_MANAGED, &pTexture ) != render::OK )
            throw std::runtime_error( "no texture" );
        render::SLockedRect Locked;
        pTexture->LockRect( 0, Locked, false );
        for ( uint32_t y = 0; y < 4; ++y )
        {
            uint32_t* pRow = reinterpret_cast<uint32_t*>( static_cast<unsigned char*>( Locked.pBits ) + y * Locked.nPitch );
            std::fill( pRow, pRow + 4, nColour );
        }
        pTexture->UnlockRect( 0 );
        return pTexture;
    }

    render::CGLDevice* p;
};

// A square in clip space over the column of the screen it is given (0 to
// 3, a quarter of the width each), in the diffuse colour, as a triangle
// list of the vertices asked for: the square's two triangles first, the
// rest degenerate.
std::vector<SVertex> Square( int nColumn, uint32_t nDiffuse, size_t nVertices = 6 )
{
    const float l = -1.0f + 0.5f * float( nColumn ), r = l + 0.5f;
    std::vector<SVertex> Vertices = { { l, 1, 0.5f, nDiffuse, 0, 0 },  { r, 1, 0.5f, nDiffuse, 1, 0 },
                                      { l, -1, 0.5f, nDiffuse, 0, 1 }, { r, 1, 0.5f, nDiffuse, 1, 0 },
                                      { r, -1, 0.5f, nDiffuse, 1, 1 }, { l, -1, 0.5f, nDiffuse, 0, 1 } };
    Vertices.resize( nVertices, Vertices.back() );
    return Vertices;
}

uint32_t ColumnPixel( const std::vector<uint32_t>& Pixels, int nColumn )
{
    return Pixels[size_t( SIZE / 2 ) * SIZE + size_t( nColumn ) * SIZE / 4 + SIZE / 8];
}
} // namespace

// Each draw shows what its own texture stages ask for, when the stages
// change between draws and come back to an earlier combination.
TEST( GLFixedFunction, EachDrawFollowsItsOwnTextureStages )
{
    SDevice Device;
    render::CGLDevice* p = Device.p;
    render::ITexture* pRed = Device.Texture( 0xFFFF0000 );
    render::ITexture* pGrey = Device.Texture( 0xFF808080 );
    struct
    {
        render::ITexture* pStage0;
        uint32_t nOp0, nArg0;
        render::ITexture* pStage1;
        uint32_t nOp1;
        uint32_t nDiffuse, nExpected;
    } const Cases[] = {
        // The texture times the vertex colour.
        { pRed, render::TOP_MODULATE, render::TA_TEXTURE, nullptr, render::TOP_DISABLE, 0xFFFFFF00, 0xFF0000 },
        // The vertex colour alone.
        { nullptr, render::TOP_SELECTARG2, render::TA_TEXTURE, nullptr, render::TOP_DISABLE, 0xFF00FF00, 0x00FF00 },
        // The first combination again.
        { pRed, render::TOP_MODULATE, render::TA_TEXTURE, nullptr, render::TOP_DISABLE, 0xFFFF00FF, 0xFF0000 },
        // No texture on the first stage, one on the second: the second
        // stage reads its own texture.
        { nullptr, render::TOP_SELECTARG2, render::TA_TEXTURE, pGrey, render::TOP_MODULATE, 0xFF00FFFF, 0x008080 },
    };
    p->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
    p->BeginScene();
    int nColumn = 0;
    for ( const auto& Case : Cases )
    {
        p->SetTexture( 0, Case.pStage0 );
        p->SetTextureStageState( 0, render::TSS_COLOROP, Case.nOp0 );
        p->SetTextureStageState( 0, render::TSS_COLORARG1, Case.nArg0 );
        p->SetTextureStageState( 0, render::TSS_COLORARG2, render::TA_DIFFUSE );
        p->SetTexture( 1, Case.pStage1 );
        p->SetTextureStageState( 1, render::TSS_COLOROP, Case.nOp1 );
        p->SetTextureStageState( 1, render::TSS_COLORARG1, render::TA_TEXTURE );
        p->SetTextureStageState( 1, render::TSS_COLORARG2, render::TA_CURRENT );
        const std::vector<SVertex> Vertices = Square( nColumn++, Case.nDiffuse );
        EXPECT_EQ( p->DrawPrimitiveUP( render::PT_TRIANGLELIST, 2, Vertices.data(), sizeof( SVertex ) ), render::OK );
    }
    p->EndScene();
    p->SetTexture( 0, nullptr );
    p->SetTexture( 1, nullptr );
    const std::vector<uint32_t> Pixels = BackBuffer( p, SIZE, SIZE );
    for ( int i = 0; i < 4; ++i )
        EXPECT_TRUE( Near( ColumnPixel( Pixels, i ), Cases[i].nExpected, 2 ) ) << "draw " << i;
    pRed->Release();
    pGrey->Release();
}

// Draws from memory, small and far larger than the stream the device
// keeps, each show their own vertices: none reads what a later one wrote.
TEST( GLFixedFunction, VerticesFromMemoryOutgrowingTheStreamStayEachDrawsOwn )
{
    SDevice Device;
    render::CGLDevice* p = Device.p;
    p->SetTextureStageState( 0, render::TSS_COLOROP, render::TOP_SELECTARG1 );
    p->SetTextureStageState( 0, render::TSS_COLORARG1, render::TA_DIFFUSE );
    p->SetTextureStageState( 1, render::TSS_COLOROP, render::TOP_DISABLE );
    // About 0.2, 6 and 3 MB of vertices, then a small draw again.
    const size_t Counts[] = { 9000, 300000, 150000, 6 };
    const uint32_t Colours[] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00 };
    for ( int nFrame = 0; nFrame < 2; ++nFrame )
    {
        p->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
        p->BeginScene();
        for ( int i = 0; i < 4; ++i )
        {
            const std::vector<SVertex> Vertices = Square( i, Colours[i], Counts[i] );
            EXPECT_EQ( p->DrawPrimitiveUP( render::PT_TRIANGLELIST, uint32_t( Counts[i] / 3 ), Vertices.data(),
                                           sizeof( SVertex ) ),
                       render::OK );
        }
        p->EndScene();
        const std::vector<uint32_t> Pixels = BackBuffer( p, SIZE, SIZE );
        for ( int i = 0; i < 4; ++i )
            EXPECT_TRUE( Near( ColumnPixel( Pixels, i ), Colours[i] & 0xFFFFFF, 1 ) ) << "frame " << nFrame << ", draw " << i;
    }
}
