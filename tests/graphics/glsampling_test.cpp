// The OpenGL device's sampling shortcuts, headless on Mesa's software
// renderer through EGL: a texture of one colour is read without filters,
// and the present pass only copies while the gamma ramp changes nothing.
// Each case draws or presents something that the shortcut would show
// wrongly if it were kept past the state it belongs to.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/render/gl/gldevice.h"
#include "tests/graphics/plaindevice.h"
#include "platform/render/image.h"
#include "tests/graphicstypes/glpixels.h"

namespace sampling_test
{
using glpixels::BackBuffer;
using glpixels::Near;

const uint32_t SIZE = 64;

struct SVertex
{
    float x, y, z;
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
        p->SetFVF( render::FVF_XYZ | render::FVF_TEX1 );
        p->SetTextureStageState( 0, render::TSS_COLOROP, render::TOP_SELECTARG1 );
        p->SetTextureStageState( 0, render::TSS_COLORARG1, render::TA_TEXTURE );
        p->SetTextureStageState( 1, render::TSS_COLOROP, render::TOP_DISABLE );
        p->SetSamplerState( 0, render::SAMP_MINFILTER, render::TEXF_LINEAR );
        p->SetSamplerState( 0, render::SAMP_MAGFILTER, render::TEXF_LINEAR );
        p->SetSamplerState( 0, render::SAMP_MIPFILTER, render::TEXF_POINT );
    }
    ~SDevice() { p->Release(); }

    // A texture with the given number of levels, each level filled by the
    // function of (level, x, y).
    template <typename F> render::ITexture* Texture( uint32_t w, uint32_t h, uint32_t nLevels, F Colour )
    {
        render::ITexture* pTexture = nullptr;
        if ( p->CreateTexture( w, h, nLevels, 0, render::FMT_A8R8G8B8, render::POOL_MANAGED, &pTexture ) != render::OK )
            throw std::runtime_error( "no texture" );
        for ( uint32_t nLevel = 0; nLevel < pTexture->GetLevelCount(); ++nLevel )
            Fill( pTexture, nLevel, [&]( uint32_t x, uint32_t y ) { return Colour( nLevel, x, y ); } );
        return pTexture;
    }

    template <typename F> static void Fill( render::ITexture* pTexture, uint32_t nLevel, F Colour )
    {
        render::ISurface* pSurface = nullptr;
        pTexture->GetSurfaceLevel( nLevel, &pSurface );
        const uint32_t w = pSurface->GetWidth(), h = pSurface->GetHeight();
        pSurface->Release();
        render::SLockedRect Locked;
        pTexture->LockRect( nLevel, Locked, false );
        for ( uint32_t y = 0; y < h; ++y )
        {
            uint32_t* pRow = reinterpret_cast<uint32_t*>( static_cast<unsigned char*>( Locked.pBits ) + y * Locked.nPitch );
            for ( uint32_t x = 0; x < w; ++x )
                pRow[x] = Colour( x, y );
        }
        pTexture->UnlockRect( nLevel );
    }

    // The texture stretched over the square of pixels [l, r) x [t, b).
    void Draw( render::ITexture* pTexture, float l, float t, float r, float b )
    {
        const auto X = []( float x ) { return x / float( SIZE ) * 2.0f - 1.0f; };
        const auto Y = []( float y ) { return 1.0f - y / float( SIZE ) * 2.0f; };
        const SVertex Vertices[] = { { X( l ), Y( t ), 0.5f, 0, 0 }, { X( r ), Y( t ), 0.5f, 1, 0 },
                                     { X( l ), Y( b ), 0.5f, 0, 1 }, { X( r ), Y( t ), 0.5f, 1, 0 },
                                     { X( r ), Y( b ), 0.5f, 1, 1 }, { X( l ), Y( b ), 0.5f, 0, 1 } };
        p->SetTexture( 0, pTexture );
        EXPECT_EQ( p->DrawPrimitiveUP( render::PT_TRIANGLELIST, 2, Vertices, sizeof( SVertex ) ), render::OK );
    }

    render::CGLDevice* p;
};

uint32_t Pixel( const std::vector<uint32_t>& Pixels, uint32_t x, uint32_t y )
{
    return Pixels[size_t( y ) * SIZE + x];
}

const uint32_t RED = 0xFFFF0000, BLUE = 0xFF0000FF, GREEN = 0xFF00FF00;
} // namespace sampling_test


// Textures of one colour and filtered ones drawn in turn in one frame: each
// filtered draw still blends its texels, also after its texture was of one
// colour, and a texture whose first level alone is of one colour shows its
// smaller levels where they are read.
TEST( GLTextureSampling, OnlyTexturesOfOneColourSkipTheirFilters )
{
    using namespace sampling_test;
    SDevice Device;
    render::CGLDevice* p = Device.p;
    // Two texels, red then blue: magnified, the middle is half of each.
    render::ITexture* pTwo = Device.Texture( 2, 1, 1, []( uint32_t, uint32_t x, uint32_t ) { return x ? BLUE : RED; } );
    // Green on every level.
    render::ITexture* pGreen = Device.Texture( 4, 4, 0, []( uint32_t, uint32_t, uint32_t ) { return GREEN; } );
    // Red on the first level, blue on the smaller ones.
    render::ITexture* pLevels =
        Device.Texture( 8, 8, 0, []( uint32_t nLevel, uint32_t, uint32_t ) { return nLevel ? BLUE : RED; } );
    // Of one colour first, then of two.
    render::ITexture* pChanging = Device.Texture( 2, 1, 1, []( uint32_t, uint32_t, uint32_t ) { return GREEN; } );

    p->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
    p->BeginScene();
    Device.Draw( pGreen, 0, 0, 32, 32 );
    Device.Draw( pTwo, 32, 0, 64, 32 );
    Device.Draw( pChanging, 0, 32, 32, 64 );
    // 8 texels on 2 pixels: the third level (2 x 2) is read.
    Device.Draw( pLevels, 40, 40, 42, 42 );
    p->EndScene();
    std::vector<uint32_t> Pixels = BackBuffer( p, SIZE, SIZE );
    EXPECT_TRUE( Near( Pixel( Pixels, 16, 16 ), GREEN, 1 ) );
    EXPECT_TRUE( Near( Pixel( Pixels, 48, 16 ), 0x800080, 12 ) ) << "the filtered draw after one of one colour";
    EXPECT_TRUE( Near( Pixel( Pixels, 16, 48 ), GREEN, 1 ) );
    EXPECT_TRUE( Near( Pixel( Pixels, 40, 40 ), BLUE, 1 ) ) << "a smaller level of other colours";

    // The texture of one colour gets two: it is filtered again.
    SDevice::Fill( pChanging, 0, []( uint32_t x, uint32_t ) { return x ? BLUE : RED; } );
    p->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
    p->BeginScene();
    Device.Draw( pChanging, 0, 32, 32, 64 );
    p->EndScene();
    Pixels = BackBuffer( p, SIZE, SIZE );
    EXPECT_TRUE( Near( Pixel( Pixels, 16, 48 ), 0x800080, 12 ) ) << "a texture no longer of one colour";

    p->SetTexture( 0, nullptr );
    for ( render::ITexture* pTexture : { pTwo, pGreen, pLevels, pChanging } )
        pTexture->Release();
}

// A texture drawn into as a render target is never taken for one of one
// colour, whatever its memory copy held.
TEST( GLTextureSampling, ARenderTargetKeepsItsFilters )
{
    using namespace sampling_test;
    SDevice Device;
    render::CGLDevice* p = Device.p;
    render::ITexture* pTarget = Device.Texture( 2, 1, 1, []( uint32_t, uint32_t, uint32_t ) { return GREEN; } );
    render::ISurface* pBack = nullptr;
    render::ISurface* pSurface = nullptr;
    p->GetRenderTarget( 0, &pBack );
    pTarget->GetSurfaceLevel( 0, &pSurface );
    ASSERT_EQ( p->SetRenderTarget( 0, pSurface ), render::OK );
    const render::SRect Left = { 0, 0, 1, 1 }, Right = { 1, 0, 2, 1 };
    p->Clear( 1, &Left, render::CLEAR_TARGET, RED, 1.0f, 0 );
    p->Clear( 1, &Right, render::CLEAR_TARGET, BLUE, 1.0f, 0 );
    p->SetRenderTarget( 0, pBack );
    render::SViewport Whole;
    Whole.Width = Whole.Height = SIZE;
    p->SetViewport( Whole );
    pSurface->Release();
    pBack->Release();

    p->Clear( 0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
    p->BeginScene();
    Device.Draw( pTarget, 0, 0, 64, 64 );
    p->EndScene();
    EXPECT_TRUE( Near( BackBuffer( p, SIZE, SIZE )[size_t( 32 ) * SIZE + 32], 0x800080, 12 ) );
    p->SetTexture( 0, nullptr );
    pTarget->Release();
}

// Presenting with a ramp, then with one that changes nothing, then with
// another: each picture follows the ramp of its own present.
TEST( GLTextureSampling, EachPresentFollowsItsOwnRamp )
{
    using namespace sampling_test;
    SDevice Device;
    render::CGLDevice* p = Device.p;
    const auto Ramp = []( uint32_t nScale ) {
        render::SGammaRamp Ramp;
        for ( uint32_t i = 0; i < 256; ++i )
            Ramp.red[i] = Ramp.green[i] = Ramp.blue[i] = uint16_t( std::min( 65535u, i * nScale ) );
        return Ramp;
    };
    const struct
    {
        uint32_t nScale, nExpected;
    } Cases[] = { { 128, 0x404040 }, { 257, 0x808080 }, { 384, 0xC0C0C0 }, { 257, 0x808080 } };
    p->Clear( 0, nullptr, render::CLEAR_TARGET, 0x40808080, 1.0f, 0 );
    for ( const auto& Case : Cases )
    {
        p->SetGammaRamp( Ramp( Case.nScale ) );
        ASSERT_EQ( p->Present(), render::OK );
        SImage Presented;
        ASSERT_TRUE( p->ReadPresented( Presented ) );
        EXPECT_TRUE( Near( Presented.At( 10, 10 ), Case.nExpected, 1 ) ) << "ramp scale " << Case.nScale;
        // The presented picture is opaque, whatever the back buffer's alpha.
        EXPECT_EQ( Presented.At( 10, 10 ) >> 24, 0xFFu ) << "ramp scale " << Case.nScale;
    }
}
