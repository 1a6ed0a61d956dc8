// The OpenGL device drawing from its vertex buffers, headless on Mesa's
// software renderer through EGL: a buffer drawn again is read through
// indices of its distinct vertices; every draw still shows its own part of
// the buffer, and what the buffer holds after it is written again.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/render/gl/gldevice.h"
#include "tests/graphics/plaindevice.h"
#include "tests/graphicstypes/glpixels.h"

namespace vertexreuse_test
{
using glpixels::BackBuffer;
using glpixels::Near;

const uint32_t SIZE = 64;

struct SVertex
{
    float x, y, z;
    uint32_t nDiffuse;
};

// Four squares side by side, each as two triangles (two corners given
// twice), in the colours given.
std::vector<SVertex> Squares( const uint32_t ( &Colours )[4] )
{
    std::vector<SVertex> Vertices;
    for ( int i = 0; i < 4; ++i )
    {
        const float l = -1.0f + 0.5f * float( i ), r = l + 0.5f;
        const uint32_t c = Colours[i];
        Vertices.insert( Vertices.end(), { { l, 1, 0.5f, c }, { r, 1, 0.5f, c }, { l, -1, 0.5f, c },
                                           { r, 1, 0.5f, c }, { r, -1, 0.5f, c }, { l, -1, 0.5f, c } } );
    }
    return Vertices;
}

const uint32_t FVF = render::FVF_XYZ | render::FVF_DIFFUSE;

// A plain device that draws the vertices' own colours; null with the
// reason in Error when none can be made.
render::CGLDevice* MakeColourDevice( std::string& Error )
{
    render::CGLDevice* p = plaindevice::Make( SIZE, Error );
    if ( p )
    {
        p->SetTextureStageState( 0, render::TSS_COLOROP, render::TOP_SELECTARG1 );
        p->SetTextureStageState( 0, render::TSS_COLORARG1, render::TA_DIFFUSE );
        p->SetTextureStageState( 1, render::TSS_COLOROP, render::TOP_DISABLE );
        p->SetFVF( FVF );
    }
    return p;
}

void Write( render::IVertexBuffer* pBuffer, const std::vector<SVertex>& Vertices )
{
    void* pData = nullptr;
    ASSERT_EQ( pBuffer->Lock( 0, 0, &pData ), render::OK );
    std::memcpy( pData, Vertices.data(), Vertices.size() * sizeof( SVertex ) );
    pBuffer->Unlock();
}
} // namespace vertexreuse_test


// Frame after frame each square is drawn on its own from the one buffer;
// between the frames the buffer gets new colours.
TEST( GLVertexReuse, EachDrawShowsItsOwnVerticesAsLastWritten )
{
    using namespace vertexreuse_test;
    std::string Error;
    render::CGLDevice* p = MakeColourDevice( Error );
    ASSERT_TRUE( p ) << Error;
    render::IVertexBuffer* pBuffer = nullptr;
    ASSERT_EQ( p->CreateVertexBuffer( 24 * sizeof( SVertex ), render::USAGE_WRITEONLY, FVF, render::POOL_MANAGED, &pBuffer ),
               render::OK );
    const uint32_t Frames[][4] = { { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00 },
                                   { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00 },
                                   { 0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFFFFFFFF } };
    for ( size_t nFrame = 0; nFrame < std::size( Frames ); ++nFrame )
    {
        if ( nFrame != 1 )
            Write( pBuffer, Squares( Frames[nFrame] ) );
        p->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
        p->BeginScene();
        p->SetStreamSource( pBuffer, sizeof( SVertex ) );
        // Back to front, so that an offset read wrongly shows.
        for ( uint32_t i = 4; i-- > 0; )
            EXPECT_EQ( p->DrawPrimitive( render::PT_TRIANGLELIST, 6 * i, 2 ), render::OK );
        p->SetStreamSource( nullptr, 0 );
        p->EndScene();
        const std::vector<uint32_t> Pixels = BackBuffer( p, SIZE, SIZE );
        for ( uint32_t i = 0; i < 4; ++i )
            EXPECT_TRUE( Near( Pixels[size_t( SIZE / 2 ) * SIZE + i * SIZE / 4 + SIZE / 8], Frames[nFrame][i] & 0xFFFFFF, 1 ) )
                << "frame " << nFrame << ", square " << i;
    }
    pBuffer->Release();
    p->Release();
}

// Vertices drawn from memory reuse one storage: frame after frame of them
// (tens of megabytes in all, one frame more than the storage holds) make no
// new storage, and a draw larger than any storage so far makes one more,
// once; every frame still shows what it drew last.
TEST( GLVertexReuse, StreamedVerticesReuseTheirStorage )
{
    using namespace vertexreuse_test;
    std::string Error;
    render::CGLDevice* p = MakeColourDevice( Error );
    ASSERT_TRUE( p ) << Error;
    // About a megabyte a frame, three in the long frame: the squares over
    // one another many times.
    const int DRAWS = 2000;
    const uint32_t BIG_FRAME = 20, LONG_FRAME = 30;
    p->StartCounting();
    for ( uint32_t nFrame = 0; nFrame < 40; ++nFrame )
    {
        const uint32_t Colours[4] = { 0xFF000000 | ( nFrame * 6 ), 0xFF00FF00, 0xFF0000FF | ( nFrame << 16 ), 0xFFFFFF00 };
        const std::vector<SVertex> Vertices = Squares( Colours );
        p->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
        p->BeginScene();
        for ( int i = 0; i < ( nFrame == LONG_FRAME ? 4 * DRAWS : DRAWS ); ++i )
            EXPECT_EQ( p->DrawPrimitiveUP( render::PT_TRIANGLELIST, 8, Vertices.data(), sizeof( SVertex ) ), render::OK );
        if ( nFrame == BIG_FRAME )
        {
            // Three megabytes in one draw, last, so that it shows.
            std::vector<SVertex> Big;
            const std::vector<SVertex> Inverse =
                Squares( { Colours[3], Colours[2], Colours[1], Colours[0] } );
            while ( Big.size() * sizeof( SVertex ) < ( size_t( 3 ) << 20 ) )
                Big.insert( Big.end(), Inverse.begin(), Inverse.end() );
            EXPECT_EQ( p->DrawPrimitiveUP( render::PT_TRIANGLELIST, uint32_t( Big.size() / 3 ), Big.data(), sizeof( SVertex ) ),
                       render::OK );
        }
        p->EndScene();
        if ( nFrame % 8 == 7 || nFrame == BIG_FRAME || nFrame == LONG_FRAME )
        {
            const std::vector<uint32_t> Pixels = BackBuffer( p, SIZE, SIZE );
            for ( uint32_t i = 0; i < 4; ++i )
                EXPECT_TRUE( Near( Pixels[size_t( SIZE / 2 ) * SIZE + i * SIZE / 4 + SIZE / 8],
                                   Colours[nFrame == BIG_FRAME ? 3 - i : i] & 0xFFFFFF, 1 ) )
                    << "frame " << nFrame << ", square " << i;
        }
        p->Present();
    }
    EXPECT_LE( p->StopCounting().nStreamStorages, 2 );
    p->Release();
}
