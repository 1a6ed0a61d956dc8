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
    // A target of w x h, a picture of pw x ph.
    SDevice( uint32_t w = W, uint32_t h = H, uint32_t pw = W, uint32_t ph = H )
    {
        std::string Error;
        p = render::CGLDevice::CreateHeadless( w, h, Error );
        if ( !p )
            throw std::runtime_error( Error );
        if ( p->CreateTexture( pw, ph, 1, render::USAGE_RENDERTARGET, render::FMT_A8R8G8B8, render::POOL_DEFAULT,
                               &pTexture ) != render::OK )
            throw std::runtime_error( "no render target" );
        pTexture->GetSurfaceLevel( 0, &pPicture );
        p->GetBackBuffer( &pBack );
        // The picture drawn pixel by pixel.
        p->SetRenderTarget( 0, pPicture );
        for ( uint32_t y = 0; y < ph; ++y )
            for ( uint32_t x = 0; x < pw; ++x )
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
// A picture of part of the target laid with its corner on a pixel of it:
// inside its box (and the viewport) each pixel is the picture's pixel that
// far from the corner over what shows through it, outside the target's own.
TEST( GLCoveringPicture, LaidAtAPlaceCoversItsBoxWithinTheViewport )
{
    const uint32_t PW = 13, PH = 9;
    SDevice Device( W, H, PW, PH );
    struct SCase
    {
        const char* pName;
        render::SViewport Viewport;
        int32_t nLeft, nTop;
        uint32_t nWidth, nHeight;
    } Cases[] = {
        { "inside", { 0, 0, W, H, 0, 1 }, 5, 4, PW, PH },
        { "part of it, over the viewport's edge", { 3, 2, 20, 12, 0, 1 }, 16, 8, 10, 7 },
        { "over the target's top left corner", { 0, 0, W, H, 0, 1 }, -4, -3, PW, PH },
    };
    for ( const SCase& Case : Cases )
    {
        Device.p->SetViewport( render::SViewport{ 0, 0, W, H, 0.0f, 1.0f } );
        Device.p->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, UNDER, 1.0f, 0 );
        Device.p->SetViewport( Case.Viewport );
        Device.p->BeginScene();
        EXPECT_EQ( Device.p->LayCoveringPictureAt( Device.pPicture, Case.nLeft, Case.nTop, Case.nWidth, Case.nHeight ),
                   render::OK );
        Device.p->EndScene();
        const std::vector<uint32_t> Shown = glpixels::BackBuffer( Device.p, W, H );
        const render::SViewport& v = Case.Viewport;
        int nWrong = 0;
        for ( int32_t y = 0; y < int32_t( H ); ++y )
            for ( int32_t x = 0; x < int32_t( W ); ++x )
            {
                const int32_t px = x - Case.nLeft, py = y - Case.nTop;
                const bool bInside = x >= int32_t( v.X ) && y >= int32_t( v.Y ) && x < int32_t( v.X + v.Width ) &&
                                     y < int32_t( v.Y + v.Height ) && px >= 0 && py >= 0 &&
                                     px < int32_t( Case.nWidth ) && py < int32_t( Case.nHeight );
                const uint32_t Expected = bInside ? Covered( PicturePixel( uint32_t( px ), uint32_t( py ) ), UNDER ) : UNDER;
                const uint32_t Actual = Shown[size_t( y ) * W + size_t( x )];
                if ( !glpixels::Near( Actual, Expected, 2 ) && nWrong++ < 5 )
                    ADD_FAILURE() << Case.pName << ": pixel " << x << ", " << y << " is " << std::hex << Actual
                                  << ", not " << Expected;
            }
        EXPECT_EQ( nWrong, 0 ) << Case.pName;
    }
}

// A picture laid in perspective, as the map's picture is while the camera
// moves: every pixel of the target takes the picture's pixel at its place
// under the exact projective map (within a third of the picture's pixel),
// over what shows through it, and keeps its own past the picture's edges.
TEST( GLCoveringPicture, LaidInPerspectiveEachPixelTakesThePicturesPixelAtItsPlace )
{
    const uint32_t TW = 151, TH = 113, PW = 61, PH = 47;
    SDevice Device( TW, TH, PW, PH );
    struct SCase
    {
        const char* pName;
        render::SViewport Viewport;
        // The picture's top left corner and its steps across and down, in
        // clip space (x, y, w): straight across it, as a flat surface seen
        // through a camera is.
        float Origin[3], Across[3], Down[3];
    } Cases[] = {
        { "moved and scaled, no perspective", { 0, 0, TW, TH, 0, 1 }, { -0.7f, 0.8f, 1 }, { 1.3f, 0.1f, 0 }, { 0.05f, -1.4f, 0 } },
        { "seen slanting, the far side smaller", { 0, 0, TW, TH, 0, 1 }, { -1.5f, 2.0f, 2.5f }, { 3.0f, 0, 0 }, { 0.4f, -2.6f, -1.4f } },
        { "over the viewport's edges, turned", { 9, 7, 120, 90, 0, 1 }, { -1.4f, 0.3f, 1.2f }, { 1.6f, 1.2f, 0.3f }, { 1.0f, -2.0f, 0.2f } },
    };
    for ( const SCase& Case : Cases )
    {
        float Corners[4][6];
        for ( int i = 0; i < 4; ++i )
        {
            const float s = float( i % 2 ), t = float( i / 2 );
            for ( int c = 0; c < 3; ++c )
                Corners[i][c == 2 ? 3 : c] = Case.Origin[c] + s * Case.Across[c] + t * Case.Down[c];
            Corners[i][2] = 0.5f;
            Corners[i][4] = s;
            Corners[i][5] = t;
        }
        const render::SViewport& v = Case.Viewport;
        Device.p->SetViewport( render::SViewport{ 0, 0, TW, TH, 0.0f, 1.0f } );
        Device.p->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, UNDER, 1.0f, 0 );
        Device.p->SetViewport( v );
        Device.p->BeginScene();
        EXPECT_EQ( Device.p->DrawPictureQuad( Device.pPicture, Corners ), render::OK ) << Case.pName;
        Device.p->EndScene();
        const std::vector<uint32_t> Shown = glpixels::BackBuffer( Device.p, TW, TH );
        // The picture's place (s, t) under a point of the view (x, y in
        // clip space, y up): x w(s, t) = X(s, t) and y w(s, t) = Y(s, t).
        const auto Place = [&]( double x, double y, double& s, double& t ) {
            const double a = Case.Across[0] - x * Case.Across[2], b = Case.Down[0] - x * Case.Down[2];
            const double c = Case.Across[1] - y * Case.Across[2], d = Case.Down[1] - y * Case.Down[2];
            const double e = x * Case.Origin[2] - Case.Origin[0], f = y * Case.Origin[2] - Case.Origin[1];
            const double fDet = a * d - b * c;
            s = ( e * d - b * f ) / fDet;
            t = ( a * f - e * c ) / fDet;
        };
        int nWrong = 0, nPicture = 0;
        for ( uint32_t y = 0; y < TH; ++y )
            for ( uint32_t x = 0; x < TW; ++x )
            {
                const uint32_t Actual = Shown[y * TW + x];
                const bool bInView = x >= v.X && y >= v.Y && x < v.X + v.Width && y < v.Y + v.Height;
                // Any pixel of the picture within a third of one of the
                // exact place will do; beyond its edges, the target's own.
                std::vector<uint32_t> Allowed;
                if ( !bInView )
                    Allowed.push_back( UNDER );
                else
                {
                    double s, t;
                    Place( 2.0 * ( double( x - v.X ) + 0.5 ) / double( v.Width ) - 1.0,
                           1.0 - 2.0 * ( double( y - v.Y ) + 0.5 ) / double( v.Height ), s, t );
                    for ( double dx : { -0.34, 0.34 } )
                        for ( double dy : { -0.34, 0.34 } )
                        {
                            const double px = s * PW + dx, py = t * PH + dy;
                            const bool bOn = px >= 0 && py >= 0 && px < PW && py < PH;
                            Allowed.push_back( bOn ? Covered( PicturePixel( uint32_t( px ), uint32_t( py ) ), UNDER ) : UNDER );
                        }
                    nPicture += Allowed[0] != UNDER ? 1 : 0;
                }
                const bool bNear = std::any_of( Allowed.begin(), Allowed.end(), [&]( uint32_t Expected ) {
                    return glpixels::Near( Actual, Expected, 2 );
                } );
                if ( !bNear && nWrong++ < 5 )
                    ADD_FAILURE() << Case.pName << ": pixel " << x << ", " << y << " is " << std::hex << Actual
                                  << ", not " << Allowed[0];
            }
        EXPECT_EQ( nWrong, 0 ) << Case.pName;
        EXPECT_GT( nPicture, int( TW * TH / 8 ) ) << Case.pName << ": the picture hardly in view";
    }
}
} // namespace covering_test
