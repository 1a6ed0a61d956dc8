// A covering picture laid on the OpenGL device (headless, Mesa's software
// renderer): every pixel inside the rectangles (and the viewport) takes the
// picture's colour over what of the target shows through it, every pixel
// outside keeps the target's, and the rectangles go to the renderer in one
// draw however many there are.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/gl/gldevice.h"
#include "tests/graphicstypes/glpixels.h"

namespace covering_test
{
using glpixels::Channel;

// Odd sizes, so that a rectangle's edge that slips by half a pixel shows.
const uint32_t W = 37, H = 23;
const uint32_t UNDER = 0xFF305070; // the target's colour before the picture

// A picture pixel of its own at every place, with an alpha (what of the
// target shows through) that changes too.
uint32_t PicturePixel( uint32_t x, uint32_t y )
{
    const uint32_t a = ( x * 37 + y * 11 ) % 256, r = ( x * 5 ) % 128, g = ( y * 9 ) % 128, b = ( x + y ) % 100;
    return ( a << 24 ) | ( r << 16 ) | ( g << 8 ) | b;
}

// The colour over the target's: the picture's plus what shows through.
uint32_t Covered( uint32_t Picture, uint32_t Under )
{
    const uint32_t a = Channel( Picture, 3 );
    uint32_t Result = 0;
    for ( int c = 0; c < 4; ++c )
        Result |= std::min( 255u, Channel( Picture, c ) + ( Channel( Under, c ) * a + 127 ) / 255 ) << ( 8 * c );
    return Result;
}

struct SDevice
{
    SDevice()
    {
        std::string Error;
        p = render::CGLDevice::CreateHeadless( W, H, Error );
        if ( !p )
            throw std::runtime_error( Error );
        if ( p->CreateTexture( W, H, 1, render::USAGE_RENDERTARGET, render::FMT_A8R8G8B8, render::POOL_DEFAULT,
                               &pTexture ) != render::OK )
            throw std::runtime_error( "no render target" );
        pTexture->GetSurfaceLevel( 0, &pPicture );
        p->GetBackBuffer( &pBack );
        // The picture drawn pixel by pixel.
        p->SetRenderTarget( 0, pPicture );
        for ( uint32_t y = 0; y < H; ++y )
            for ( uint32_t x = 0; x < W; ++x )
            {
                const render::SRect Pixel = { int32_t( x ), int32_t( y ), int32_t( x + 1 ), int32_t( y + 1 ) };
                p->Clear( 1, &Pixel, render::CLEAR_TARGET, PicturePixel( x, y ), 1.0f, 0 );
            }
        p->SetRenderTarget( 0, pBack );
    }
    ~SDevice()
    {
        pPicture->Release();
        pTexture->Release();
        pBack->Release();
        p->Release();
    }
    // The target's pixels after the picture is laid within the viewport.
    std::vector<uint32_t> Lay( const render::SViewport& Viewport, const std::vector<render::SRect>& Rects )
    {
        p->SetViewport( render::SViewport{ 0, 0, W, H, 0.0f, 1.0f } );
        p->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, UNDER, 1.0f, 0 );
        p->SetViewport( Viewport );
        p->BeginScene();
        EXPECT_EQ( p->LayCoveringPicture( pPicture, Rects.empty() ? nullptr : Rects.data(), uint32_t( Rects.size() ) ),
                   render::OK );
        p->EndScene();
        return glpixels::BackBuffer( p, W, H );
    }
    render::CGLDevice* p = nullptr;
    render::ITexture* pTexture = nullptr; // holds the picture's storage
    render::ISurface* pPicture = nullptr;
    render::ISurface* pBack = nullptr;
};

TEST( GLCoveringPicture, CoversExactlyTheRectanglesWithinTheViewport )
{
    SDevice Device;
    const render::SViewport Whole = { 0, 0, W, H, 0.0f, 1.0f }, Part = { 3, 2, 29, 17, 0.0f, 1.0f };
    struct SCase
    {
        const char* pName;
        render::SViewport Viewport;
        std::vector<render::SRect> Rects;
    } Cases[] = {
        { "the whole target", Whole, {} },
        { "the viewport alone", Part, {} },
        { "rectangles apart", Whole, { { 0, 0, 5, 4 }, { 7, 3, 20, 4 }, { 30, 10, 37, 23 }, { 12, 9, 13, 22 } } },
        { "rectangles over the viewport's edges, one outside and one empty",
          Part,
          { { 0, 0, 8, 8 }, { 25, 12, 37, 23 }, { 33, 0, 37, 2 }, { 10, 10, 10, 15 } } },
    };
    for ( const SCase& Case : Cases )
    {
        const std::vector<uint32_t> Shown = Device.Lay( Case.Viewport, Case.Rects );
        const auto Inside = [&]( int32_t x, int32_t y ) {
            const render::SViewport& v = Case.Viewport;
            if ( x < int32_t( v.X ) || y < int32_t( v.Y ) || x >= int32_t( v.X + v.Width ) ||
                 y >= int32_t( v.Y + v.Height ) )
                return false;
            return Case.Rects.empty() || std::any_of( Case.Rects.begin(), Case.Rects.end(), [&]( const render::SRect& r ) {
                       return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                   } );
        };
        int nWrong = 0;
        for ( uint32_t y = 0; y < H; ++y )
            for ( uint32_t x = 0; x < W; ++x )
            {
                const uint32_t Expected =
                    Inside( int32_t( x ), int32_t( y ) ) ? Covered( PicturePixel( x, y ), UNDER ) : UNDER;
                const uint32_t Actual = Shown[y * W + x];
                const bool bNear = glpixels::Near( Actual, Expected, 2 ) &&
                                   std::abs( int( Channel( Actual, 3 ) ) - int( Channel( Expected, 3 ) ) ) <= 2;
                if ( !bNear && nWrong++ < 5 )
                    ADD_FAILURE() << Case.pName << ": pixel " << x << ", " << y << " is " << std::hex << Actual
                                  << ", not " << Expected;
            }
        EXPECT_EQ( nWrong, 0 ) << Case.pName;
    }
}

TEST( GLCoveringPicture, LaysAllItsRectanglesInOneDraw )
{
    SDevice Device;
    std::vector<render::SRect> Rects;
    for ( int32_t i = 0; i < 6; ++i )
        Rects.push_back( { 6 * i, i, 6 * i + 4, i + 9 } );
    Device.p->StartCounting();
    Device.Lay( render::SViewport{ 0, 0, W, H, 0.0f, 1.0f }, Rects );
    EXPECT_EQ( Device.p->StopCounting().nDraws, 1 );
}
} // namespace covering_test
