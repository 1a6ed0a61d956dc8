/*
 * Combines and applies row-vector transforms and blends rotations. A pose becomes a matrix through
 * ToMatrix, matrices are chained with Multiply, and points or directions are then sent through the
 * result.
 */
#include "graphicstypes/transformmath.h"

#include <cmath>

namespace graphicstypes
{

TMatrix4 Multiply( const TMatrix4& A, const TMatrix4& B )
{
    TMatrix4 Result;
    for ( int r = 0; r < 4; ++r )
        for ( int c = 0; c < 4; ++c )
            Result( r, c ) = A( r, 0 ) * B( 0, c ) + A( r, 1 ) * B( 1, c ) + A( r, 2 ) * B( 2, c ) + A( r, 3 ) * B( 3, c );
    return Result;
}

void TransformPoint( const TMatrix4& M, const float In[3], float Out[3] )
{
    // The input is copied first, so In and Out may be the same array.
    const float x = In[0], y = In[1], z = In[2];
    for ( int c = 0; c < 3; ++c )
        Out[c] = x * M( 0, c ) + y * M( 1, c ) + z * M( 2, c ) + M( 3, c );
}

void TransformDirection( const TMatrix4& M, const float In[3], float Out[3] )
{
    const float x = In[0], y = In[1], z = In[2];
    for ( int c = 0; c < 3; ++c )
        Out[c] = x * M( 0, c ) + y * M( 1, c ) + z * M( 2, c );
}

TQuaternion Normalised( const TQuaternion& Q )
{
    const float Length = std::sqrt( Q.x * Q.x + Q.y * Q.y + Q.z * Q.z + Q.w * Q.w );
    // A zero, infinite or NaN length gives the identity rotation instead of a division that
    // spreads bad values.
    if ( !( Length > 0 ) || !std::isfinite( Length ) )
        return TQuaternion();
    return { Q.x / Length, Q.y / Length, Q.z / Length, Q.w / Length };
}

TQuaternion Slerp( const TQuaternion& A, const TQuaternion& B, float t )
{
    float Cos = A.x * B.x + A.y * B.y + A.z * B.z + A.w * B.w;
    TQuaternion To = B;
    // Q and -Q are the same rotation; turning B round takes the shorter way.
    if ( Cos < 0 )
    {
        Cos = -Cos;
        To = { -B.x, -B.y, -B.z, -B.w };
    }
    float a = 1 - t, b = t;
    // For nearly equal rotations Sin approaches 0, so the plain linear weights stay in use and
    // Normalised restores the length.
    if ( Cos < 0.9995f )
    {
        const float Angle = std::acos( Cos );
        const float Sin = std::sin( Angle );
        a = std::sin( ( 1 - t ) * Angle ) / Sin;
        b = std::sin( t * Angle ) / Sin;
    }
    return Normalised( { a * A.x + b * To.x, a * A.y + b * To.y, a * A.z + b * To.z, a * A.w + b * To.w } );
}

TMatrix4 TPose::ToMatrix() const
{
    // The quaternion is used as it is and must have unit length, or the matrix is distorted.
    const TQuaternion q = Rotation;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // The rotation matrix of a quaternion for row vectors.
    const float R[3][3] = {
        { 1 - 2 * ( yy + zz ), 2 * ( xy + wz ), 2 * ( xz - wy ) },
        { 2 * ( xy - wz ), 1 - 2 * ( xx + zz ), 2 * ( yz + wx ) },
        { 2 * ( xz + wy ), 2 * ( yz - wx ), 1 - 2 * ( xx + yy ) },
    };
    TMatrix4 M;
    for ( int r = 0; r < 3; ++r )
        for ( int c = 0; c < 3; ++c )
            M( r, c ) = Scale[r] * R[r][c];
    // Scale multiplies whole rows because it acts before the rotation: a quarter turn about z with
    // Scale[0] = 2 makes the first row (0, 2, 0).
    for ( int c = 0; c < 3; ++c )
        M( 3, c ) = Translation[c];
    return M;
}

} // namespace graphicstypes
