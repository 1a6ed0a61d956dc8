/*
 * Vector, matrix, plane and ray arithmetic in free functions that keep no state. Matrices are laid
 * out for row vectors: the translation sits in the last row, and in a product the left factor acts
 * first. Builders such as Translation start from a default CMatrix, which they take to be the
 * identity, and write only the entries that differ. Angles are in radians. The ray tests do not
 * need a direction of unit length.
 */
#include "platform/render/d3dxmath.h"

#include <algorithm>
#include <cmath>

namespace d3dx
{
float Dot( const CVector3& u, const CVector3& v )
{
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

CVector3 Cross( const CVector3& u, const CVector3& v )
{
    return { u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x };
}

float Length( const CVector3& v )
{
    return std::sqrt( Dot( v, v ) );
}

// A vector of length zero has no direction and gives a default CVector3 instead of a division by
// zero.
CVector3 Normalize( const CVector3& v )
{
    const float fLength = Length( v );
    return fLength > 0.0f ? v / fLength : CVector3();
}

// Works in place and leaves a zero pair as it is.
void Normalize2( float& x, float& y )
{
    const float fLength = std::sqrt( x * x + y * y );
    if ( fLength > 0.0f )
    {
        x /= fLength;
        y /= fLength;
    }
}

// A point has w = 1, so the translation applies. The division by w matters for projections; when w
// is 0 the result stays undivided.
CVector3 TransformCoord( const CVector3& v, const CMatrix& m )
{
    const CVector4 r = m.Transform( v.x, v.y, v.z, 1.0f );
    const float w = r.w != 0.0f ? r.w : 1.0f;
    return { r.x / w, r.y / w, r.z / w };
}

// A direction has w = 0, so the translation drops out. The length is not restored, so a matrix
// that scales also scales the result.
CVector3 TransformNormal( const CVector3& v, const CMatrix& m )
{
    const CVector4 r = m.Transform( v.x, v.y, v.z, 0.0f );
    return { r.x, r.y, r.z };
}

CMatrix Translation( float x, float y, float z )
{
    CMatrix m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

CMatrix Scaling( float x, float y, float z )
{
    CMatrix m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

// A positive angle turns +y towards +z: at a quarter turn, row 1 becomes (0, 0, 1).
CMatrix RotationX( float fAngle )
{
    const float c = std::cos( fAngle ), s = std::sin( fAngle );
    CMatrix m;
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

// A positive angle turns +z towards +x, which is why the minus sign sits in row 0 here.
CMatrix RotationY( float fAngle )
{
    const float c = std::cos( fAngle ), s = std::sin( fAngle );
    CMatrix m;
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

// A positive angle turns +x towards +y.
CMatrix RotationZ( float fAngle )
{
    const float c = std::cos( fAngle ), s = std::sin( fAngle );
    CMatrix m;
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

// With row vectors the roll is applied first, then the pitch, then the yaw; another order gives
// another rotation.
CMatrix RotationYawPitchRoll( float fYaw, float fPitch, float fRoll )
{
    return RotationZ( fRoll ) * RotationX( fPitch ) * RotationY( fYaw );
}

// The camera's axes become the columns, and the last row moves Eye to the origin. At must differ
// from Eye and Up must not be parallel to the view, or no x axis can be formed. y needs no
// Normalize, being the product of two perpendicular unit vectors.
CMatrix LookAtLH( const CVector3& Eye, const CVector3& At, const CVector3& Up )
{
    const CVector3 z = Normalize( At - Eye );
    const CVector3 x = Normalize( Cross( Up, z ) );
    const CVector3 y = Cross( z, x );
    return CMatrix( CVector4( x.x, y.x, z.x, 0 ), CVector4( x.y, y.y, z.y, 0 ), CVector4( x.z, y.z, z.z, 0 ),
                    CVector4( -Dot( x, Eye ), -Dot( y, Eye ), -Dot( z, Eye ), 1 ) );
}

// Depth runs from 0 at fNear to 1 at fFar after the division by w, which is the view z. With fNear
// 1 and fFar 101, m[2][2] is 1.01 and m[3][2] is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101
// = 1. The matrix starts from zeros because m[3][3] must be 0.
CMatrix PerspectiveFovLH( float fFovY, float fAspect, float fNear, float fFar )
{
    const float yScale = 1.0f / std::tan( fFovY / 2.0f );
    const float xScale = yScale / fAspect;
    CMatrix m( 0.0f );
    m.m[0][0] = xScale;
    m.m[1][1] = yScale;
    m.m[2][2] = fFar / ( fFar - fNear );
    m.m[2][3] = 1.0f;
    m.m[3][2] = -fNear * fFar / ( fFar - fNear );
    return m;
}

// Depth is (z - fNear) / (fFar - fNear), and with a width of 800, x = 400 maps to 1.
CMatrix OrthoLH( float fWidth, float fHeight, float fNear, float fFar )
{
    CMatrix m;
    m.m[0][0] = 2.0f / fWidth;
    m.m[1][1] = 2.0f / fHeight;
    m.m[2][2] = 1.0f / ( fFar - fNear );
    m.m[3][2] = fNear / ( fNear - fFar );
    return m;
}

// The view looks along -z, so z = -fNear gives depth 0 and z = -fFar gives 1. Only m[2][2] differs
// from OrthoLH.
CMatrix OrthoRH( float fWidth, float fHeight, float fNear, float fFar )
{
    CMatrix m;
    m.m[0][0] = 2.0f / fWidth;
    m.m[1][1] = 2.0f / fHeight;
    m.m[2][2] = 1.0f / ( fNear - fFar );
    m.m[3][2] = fNear / ( fNear - fFar );
    return m;
}

// Maps l to -1 and r to 1, and b and t likewise. With l = 0, r = 800, t = 0 and b = 600, the point
// (0, 0) lands at (-1, 1), the top left corner.
CMatrix OrthoOffCenterLH( float l, float r, float b, float t, float zn, float zf )
{
    CMatrix m;
    m.m[0][0] = 2.0f / ( r - l );
    m.m[1][1] = 2.0f / ( t - b );
    m.m[2][2] = 1.0f / ( zf - zn );
    m.m[3][0] = ( l + r ) / ( l - r );
    m.m[3][1] = ( t + b ) / ( b - t );
    m.m[3][2] = zn / ( zn - zf );
    return m;
}

bool Inverse( CMatrix& Result, const CMatrix& m )
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    // The matrix is copied beside an identity before Result is written, so Result and m may be the
    // same object.
    for ( int i = 0; i < 4; ++i )
        for ( int j = 0; j < 4; ++j )
        {
            a[i][j] = m.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for ( int c = 0; c < 4; ++c )
    {
        // Taking the largest entry of the column keeps rounding errors small and lets a matrix
        // with a zero on its diagonal still be inverted.
        int nPivot = c;
        for ( int r = c + 1; r < 4; ++r )
            if ( std::fabs( a[r][c] ) > std::fabs( a[nPivot][c] ) )
                nPivot = r;
        // No usable pivot means the matrix is singular; Result is then the identity, not left
        // unset.
        if ( std::fabs( a[nPivot][c] ) < 1e-30 )
        {
            Result.SetIdentity();
            return false;
        }
        if ( nPivot != c )
            for ( int j = 0; j < 8; ++j )
                std::swap( a[c][j], a[nPivot][j] );
        const double fScale = 1.0 / a[c][c];
        for ( int j = 0; j < 8; ++j )
            a[c][j] *= fScale;
        for ( int r = 0; r < 4; ++r )
            if ( r != c && a[r][c] != 0.0 )
            {
                const double f = a[r][c];
                for ( int j = 0; j < 8; ++j )
                    a[r][j] -= f * a[c][j];
            }
    }
    for ( int i = 0; i < 4; ++i )
        for ( int j = 0; j < 4; ++j )
            Result.m[i][j] = float( a[i][j + 4] );
    return true;
}

CMatrix Transpose( const CMatrix& m )
{
    CMatrix t;
    for ( int i = 0; i < 4; ++i )
        for ( int j = 0; j < 4; ++j )
            t.m[i][j] = m.m[j][i];
    return t;
}

// The order of the points sets the normal's side: (0,0,0), (1,0,0), (0,1,0) give +z, and swapping
// the last two gives -z.
CPlane PlaneFromPoints( const CVector3& p0, const CVector3& p1, const CVector3& p2 )
{
    const CVector3 n = Normalize( Cross( p1 - p0, p2 - p0 ) );
    return { n.x, n.y, n.z, -Dot( n, p0 ) };
}

// d is divided too, so the plane stays where it is: (0, 0, 2, -6) becomes (0, 0, 1, -3), still z =
// 3.
CPlane PlaneNormalize( const CPlane& p )
{
    const float fLength = std::sqrt( p.a * p.a + p.b * p.b + p.c * p.c );
    if ( fLength == 0.0f )
        return p;
    return { p.a / fLength, p.b / fLength, p.c / fLength, p.d / fLength };
}

// This is the signed distance only if the plane's normal has unit length; otherwise just the sign
// tells the side.
float PlaneDotCoord( const CPlane& p, const CVector3& v )
{
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Solves for the hit as p0 + u * e1 + v * e2. Both sides of the triangle count, and the outputs,
// each of which may be null, are written only on a hit. The distance is in multiples of RayDir's
// length.
bool IntersectTri( const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& RayPos,
                   const CVector3& RayDir, float* pU, float* pV, float* pDist )
{
    const CVector3 e1 = p1 - p0, e2 = p2 - p0;
    const CVector3 p = Cross( RayDir, e2 );
    const float fDet = Dot( e1, p );
    if ( std::fabs( fDet ) < 1e-12f )
        return false;
    const float fInv = 1.0f / fDet;
    const CVector3 t = RayPos - p0;
    const float u = Dot( t, p ) * fInv;
    if ( u < 0.0f || u > 1.0f )
        return false;
    const CVector3 q = Cross( t, e1 );
    const float v = Dot( RayDir, q ) * fInv;
    if ( v < 0.0f || u + v > 1.0f )
        return false;
    const float fDist = Dot( e2, q ) * fInv;
    if ( fDist < 0.0f )
        return false;
    if ( pU )
        *pU = u;
    if ( pV )
        *pV = v;
    if ( pDist )
        *pDist = fDist;
    return true;
}

// Narrows the stretch of the ray that lies between each pair of faces; an empty stretch is a miss.
bool BoxBoundProbe( const CVector3& Min, const CVector3& Max, const CVector3& RayPos, const CVector3& RayDir )
{
    float fNear = -1e30f, fFar = 1e30f;
    const float Pos[3] = { RayPos.x, RayPos.y, RayPos.z }, Dir[3] = { RayDir.x, RayDir.y, RayDir.z };
    const float Lo[3] = { Min.x, Min.y, Min.z }, Hi[3] = { Max.x, Max.y, Max.z };
    for ( int i = 0; i < 3; ++i )
    {
        // A ray parallel to these faces cannot be divided by its direction, so it only has to
        // start between them.
        if ( Dir[i] == 0.0f )
        {
            if ( Pos[i] < Lo[i] || Pos[i] > Hi[i] )
                return false;
            continue;
        }
        float t0 = ( Lo[i] - Pos[i] ) / Dir[i], t1 = ( Hi[i] - Pos[i] ) / Dir[i];
        if ( t0 > t1 )
            std::swap( t0, t1 );
        fNear = std::max( fNear, t0 );
        fFar = std::min( fFar, t1 );
        if ( fNear > fFar )
            return false;
    }
    // Testing the far end lets a ray that starts inside hit, while a box wholly behind it is
    // missed.
    return fFar >= 0.0f;
}

bool SphereBoundProbe( const CVector3& Centre, float fRadius, const CVector3& RayPos, const CVector3& RayDir )
{
    const CVector3 l = RayPos - Centre;
    const float a = Dot( RayDir, RayDir ), b = 2.0f * Dot( RayDir, l ), c = Dot( l, l ) - fRadius * fRadius;
    const float fDisc = b * b - 4.0f * a * c;
    if ( fDisc < 0.0f || a == 0.0f )
        return false;
    // The larger root is the far crossing, so a start inside the sphere counts as a hit.
    return ( -b + std::sqrt( fDisc ) ) / ( 2.0f * a ) >= 0.0f;
}

void ComputeBoundingBox( const CVector3* pPoints, int nCount, CVector3& Min, CVector3& Max )
{
    Min = Max = nCount > 0 ? pPoints[0] : CVector3();
    for ( int i = 1; i < nCount; ++i )
    {
        Min = { std::min( Min.x, pPoints[i].x ), std::min( Min.y, pPoints[i].y ), std::min( Min.z, pPoints[i].z ) };
        Max = { std::max( Max.x, pPoints[i].x ), std::max( Max.y, pPoints[i].y ), std::max( Max.z, pPoints[i].z ) };
    }
}

// The centre is the average of the points, so the sphere holds them but need not be the smallest:
// x values 0, 0 and 3 give centre 1 and radius 2, where 1.5 would do.
void ComputeBoundingSphere( const CVector3* pPoints, int nCount, CVector3& Centre, float& fRadius )
{
    Centre = CVector3();
    fRadius = 0.0f;
    if ( nCount <= 0 )
        return;
    for ( int i = 0; i < nCount; ++i )
        Centre += pPoints[i];
    Centre = Centre / float( nCount );
    for ( int i = 0; i < nCount; ++i )
        fRadius = std::max( fRadius, Length( pPoints[i] - Centre ) );
}
} // namespace d3dx
