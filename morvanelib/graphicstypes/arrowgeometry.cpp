#include "graphicstypes/arrowgeometry.h"

#include <cmath>
#include <cstdlib>

namespace graphicstypes
{

namespace
{

// Arrows point backwards by this turn, a shade under pi, as the map's
// arrows always have.
const float HALF_TURN = 3.141516f;
// Arrows shorter than this many body steps are built with this many, so
// that the arrowhead's slope has two points to be measured from.
const int MIN_SEGMENTS = 2;

TArrowVertex Vertex( float x, float y, float z, float u = 0, float v = 0 )
{
    return TArrowVertex { { x, y, z }, { u, v } };
}

} // namespace

bool BuildArrowGeometry( const float Start[3], const float End[3], const TArrowShape& Shape, TArrowGeometry& Geometry )
{
    Geometry = TArrowGeometry();
    const float x0 = Start[0], y0 = Start[1], z0 = Start[2];
    const float x1 = End[0], y1 = End[1], z1 = End[2];
    const float dx = x1 - x0, dz = z1 - z0;
    if ( ( dx == 0 && dz == 0 ) || !std::isfinite( dx ) || !std::isfinite( dz ) || !std::isfinite( y0 ) ||
         !std::isfinite( y1 ) )
        return false;
    const float w = Shape.Size;
    // A non-positive end factor would divide by zero; it is taken as 1.
    const float e = Shape.EndAt > 0 ? Shape.EndAt : 1.0f;
    const float h = Shape.Height;

    // 1. Direction in the horizontal plane.
    float Yaw = std::atan( dz / dx );
    if ( dx < 0 )
        Yaw += HALF_TURN;
    Geometry.Yaw = Yaw;

    // 2. Length and body steps.
    const float L = std::sqrt( dz * dz + dx * dx );
    const double Steps = std::floor( static_cast<double>( L ) * 100.0 );
    const int n = Steps < MIN_SEGMENTS ? MIN_SEGMENTS : ( Steps > 1e6 ? 1000000 : static_cast<int>( Steps ) );
    Geometry.nSegments = n;
    const float seg = L / n;

    // 3. The arc.
    const float F = 2.0f / ( n + 5 ) * e;
    auto Y = [&]( int k ) {
        const float p = ( k + 1 ) * F - 1;
        return ( 1 - p * p ) * h + y0;
    };

    // 4. The arrowhead takes a part of the length that depends on the slope
    // at the end.
    const float a = std::atan( ( Y( n - 1 ) - Y( n - 2 ) ) / seg );
    const float K = 0.2f * std::cos( a );
    const float L2 = L - K;
    const float seg2 = L2 / n;

    // 5. Ribbon start.
    std::vector<TArrowVertex>& Ribbon = Geometry.Ribbon;
    Ribbon.push_back( Vertex( 0, y0, w ) );
    Ribbon.push_back( Vertex( 0, y0, w ) );
    Ribbon.push_back( Vertex( 0, Y( 1 ), w ) );

    // 6. Ribbon body, zig-zagging from side to side, widened in the middle.
    const float Mid = ( 2 - e ) * n / 2;
    float LastOffset = 1.0f;
    for ( int i = 1; i < n; ++i )
    {
        const float x = i * seg2;
        const float s = ( ( i - 1 ) % 2 != 0 ) ? 1.0f : -1.0f;
        if ( i >= Mid + 9 || i <= Mid - 9 )
        {
            Ribbon.push_back( Vertex( x, Y( i ), s * w, 2 * x, s > 0 ? 1.0f : 0.0f ) );
            LastOffset = 1.0f;
            continue;
        }
        float d = 0;
        switch ( Shape.Type )
        {
        case ARROW_SINE_BULGE:
            d = 0.03f * std::sin( ( i - ( n / 2 - 9 ) ) * ( 1.0f / 18 ) * 3.14f );
            break;
        case ARROW_CONSTANT:
            d = 0.03f;
            break;
        case ARROW_DIAMOND:
            d = 0.08f * ( 1 - std::fabs( ( i - ( ( 2 - e ) * n - e ) / 2 ) / 9 ) );
            break;
        default:
            // Unknown styles are not widened; the ribbon stays whole.
            break;
        }
        Ribbon.push_back( Vertex( x, Y( i ), s * ( w + d ) ) );
        LastOffset = w != 0 ? ( w + d ) / w : 1.0f;
    }

    // 7. Arrowhead: two barbs and the head's centre, from the last vertex.
    const TArrowVertex B = Ribbon.back();
    const float bx = B.Position[0], by = B.Position[1];
    Ribbon.push_back( Vertex( bx, by, w ) );
    Ribbon.push_back( Vertex( L, y1, 0 ) );
    Ribbon.push_back( Vertex( bx, by, -2.1f * w ) );
    Ribbon.push_back( Vertex( bx, by, -0.9f * w ) );
    Ribbon.push_back( Vertex( bx, by, 0.9f * w ) );
    Ribbon.push_back( Vertex( L, y1, 0 ) );
    Ribbon.push_back( Vertex( bx, by, 2.1f * w ) );

    // 8. Cap quad just above the top of the arc.
    const int iEnd = n;
    const float p = ( iEnd / ( 2 * e ) + 1 ) * F - 1;
    const float S = ( 1 - p * p ) * h + y0 + 0.01f;
    const float W = 0.06f * LastOffset;
    const float xa = ( Mid - 9 ) * seg2, xb = ( Mid + 9 ) * seg2;
    const float s1 = ( ( n / 2 - 10 ) % 2 != 0 ) ? 1.0f : -1.0f, s2 = -s1;
    Geometry.Cap = {
        Vertex( xa, S, s1 * W, 1, 1 ), Vertex( xb, S, s1 * W, 1, 0 ), Vertex( xa, S, s2 * W, 0, 1 ),
        Vertex( xb, S, s1 * W, 1, 0 ), Vertex( xb, S, s2 * W, 0, 0 ), Vertex( xa, S, s2 * W, 0, 1 ),
    };
    return true;
}

TMatrix4 TurnByYaw( const TMatrix4& Matrix, float Yaw )
{
    const float c = std::cos( Yaw ), s = std::sin( Yaw );
    const float R[3][3] = { { c, 0, s }, { 0, 1, 0 }, { -s, 0, c } };
    TMatrix4 Result = Matrix;
    for ( int r = 0; r < 3; ++r )
        for ( int col = 0; col < 3; ++col )
            Result( r, col ) = Matrix( r, 0 ) * R[0][col] + Matrix( r, 1 ) * R[1][col] + Matrix( r, 2 ) * R[2][col];
    return Result;
}

} // namespace graphicstypes
