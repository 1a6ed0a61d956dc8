#ifndef PALANDRY_TESTS_SUPPORT_COLOURDISTANCE_H
#define PALANDRY_TESTS_SUPPORT_COLOURDISTANCE_H

// How far apart two colours look: a pixel (0xRRGGBB) as CIE L*a*b* (sRGB,
// D65) and the plain distance of two such colours (delta E 1976).

#include <array>
#include <cmath>
#include <cstdint>

namespace colours
{

inline std::array<double, 3> Lab( uint32_t nPixel )
{
    auto Linear = []( uint32_t n ) {
        const double c = double( n & 0xFF ) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow( ( c + 0.055 ) / 1.055, 2.4 );
    };
    const double r = Linear( nPixel >> 16 ), g = Linear( nPixel >> 8 ), b = Linear( nPixel );
    const double x = ( 0.4124 * r + 0.3576 * g + 0.1805 * b ) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                 z = ( 0.0193 * r + 0.1192 * g + 0.9505 * b ) / 1.08883;
    auto f = []( double t ) { return t > 0.008856 ? std::cbrt( t ) : 7.787 * t + 16.0 / 116.0; };
    return { 116 * f( y ) - 16, 500 * ( f( x ) - f( y ) ), 200 * ( f( y ) - f( z ) ) };
}

inline double DeltaE( uint32_t a, uint32_t b )
{
    const auto p = Lab( a ), q = Lab( b );
    return std::hypot( p[0] - q[0], p[1] - q[1], p[2] - q[2] );
}

} // namespace colours

#endif
