#ifndef PALANDRY_TESTS_GRAPHICSTYPES_GLPIXELS_H
#define PALANDRY_TESTS_GRAPHICSTYPES_GLPIXELS_H

// Reading the back buffer of a device for pixel checks with tolerances.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/render/renderdevice.h"

namespace glpixels
{

inline uint32_t Channel( uint32_t p, int n )
{
    return ( p >> ( 8 * n ) ) & 0xFF;
}

// Each of r, g, b within the tolerance.
inline ::testing::AssertionResult Near( uint32_t Actual, uint32_t Expected, int nTolerance = 3 )
{
    for ( int c = 0; c < 3; ++c )
        if ( std::abs( int( Channel( Actual, c ) ) - int( Channel( Expected, c ) ) ) > nTolerance )
        {
            char Text[64];
            std::snprintf( Text, sizeof( Text ), "%06X is not near %06X", Actual & 0xFFFFFF, Expected & 0xFFFFFF );
            return ::testing::AssertionFailure() << Text;
        }
    return ::testing::AssertionSuccess();
}

// The back buffer, row by row from the top, as 0xAARRGGBB.
inline std::vector<uint32_t> BackBuffer( render::IRenderDevice* pDevice, uint32_t w, uint32_t h )
{
    std::vector<uint32_t> Pixels( size_t( w ) * h, 0 );
    render::ISurface* pBack = nullptr;
    pDevice->GetBackBuffer( &pBack );
    render::SLockedRect Locked;
    if ( pBack && pBack->LockRect( Locked, nullptr, true ) == render::OK )
    {
        for ( uint32_t y = 0; y < h; ++y )
        {
            const uint32_t* pRow =
                reinterpret_cast<const uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) + size_t( y ) * Locked.nPitch );
            std::copy( pRow, pRow + w, Pixels.begin() + size_t( y ) * w );
        }
        pBack->UnlockRect();
    }
    if ( pBack )
        pBack->Release();
    return Pixels;
}

inline uint32_t BackPixel( render::IRenderDevice* pDevice, uint32_t x, uint32_t y )
{
    return BackBuffer( pDevice, x + 1, y + 1 ).back();
}

// How many pixels differ by more than the tolerance in r, g or b.
inline int CountDifferent( const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int nTolerance )
{
    int n = 0;
    for ( size_t i = 0; i < std::min( a.size(), b.size() ); ++i )
        n += Near( a[i], b[i], nTolerance ) ? 0 : 1;
    return n + int( std::max( a.size(), b.size() ) - std::min( a.size(), b.size() ) );
}

// Every pixel within the tolerance of the other picture's (both nWidth
// pixels a row); the first that is not, by its place.
inline ::testing::AssertionResult SamePicture( const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t nWidth,
                                               int nTolerance = 2 )
{
    if ( a.size() != b.size() )
        return ::testing::AssertionFailure() << a.size() << " pixels against " << b.size();
    for ( size_t i = 0; i < a.size(); ++i )
        if ( !Near( a[i], b[i], nTolerance ) )
            return ::testing::AssertionFailure() << "at " << i % nWidth << "," << i / nWidth << ": " << Near( a[i], b[i], nTolerance ).message();
    return ::testing::AssertionSuccess();
}

// Right and bottom exclusive.
struct TBox
{
    int nLeft = 1 << 30, nTop = 1 << 30, nRight = -1, nBottom = -1;
    bool IsValid() const { return nLeft < nRight && nTop < nBottom; }
};

// The box of the pixels with a channel at or above the threshold, or, for
// dark ink, with one below it.
inline TBox InkBox( render::IRenderDevice* pDevice, uint32_t w, uint32_t h, uint32_t nThreshold, bool bDark = false )
{
    const std::vector<uint32_t> Pixels = BackBuffer( pDevice, w, h );
    TBox Box;
    for ( int y = 0; y < int( h ); ++y )
        for ( int x = 0; x < int( w ); ++x )
        {
            const uint32_t p = Pixels[size_t( y ) * w + size_t( x )];
            const uint32_t nHigh = std::max( { Channel( p, 0 ), Channel( p, 1 ), Channel( p, 2 ) } );
            const uint32_t nLow = std::min( { Channel( p, 0 ), Channel( p, 1 ), Channel( p, 2 ) } );
            if ( bDark ? nLow < nThreshold : nHigh >= nThreshold )
            {
                Box.nLeft = std::min( Box.nLeft, x );
                Box.nTop = std::min( Box.nTop, y );
                Box.nRight = std::max( Box.nRight, x + 1 );
                Box.nBottom = std::max( Box.nBottom, y + 1 );
            }
        }
    return Box;
}

} // namespace glpixels

#endif
