#ifndef MORVANE_GRAPHICSTYPES_TRANSFORMMATH_H
#define MORVANE_GRAPHICSTYPES_TRANSFORMMATH_H

// The few transforms the animation and skinning code needs: 4 x 4 matrices
// for row vectors (v' = v x M, translation in the last row, row by row in
// memory), scale-rotation-translation poses and quaternions.

namespace graphicstypes
{

struct TMatrix4
{
    float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    static TMatrix4 Identity() { return TMatrix4(); }
    float& operator()( int r, int c ) { return m[r * 4 + c]; }
    float operator()( int r, int c ) const { return m[r * 4 + c]; }
};

// A * B: first A, then B, for row vectors.
TMatrix4 Multiply( const TMatrix4& A, const TMatrix4& B );
// The point (x, y, z, 1) through the matrix; w is dropped.
void TransformPoint( const TMatrix4& M, const float In[3], float Out[3] );
// The direction (x, y, z, 0) through the matrix.
void TransformDirection( const TMatrix4& M, const float In[3], float Out[3] );

struct TQuaternion
{
    float x = 0, y = 0, z = 0, w = 1;
};

// Shortest-arc spherical interpolation; t = 0 gives A, t = 1 gives B.
TQuaternion Slerp( const TQuaternion& A, const TQuaternion& B, float t );
TQuaternion Normalised( const TQuaternion& Q );

// A pose: scale, then rotation, then translation.
struct TPose
{
    float Scale[3] = { 1, 1, 1 };
    TQuaternion Rotation;
    float Translation[3] = { 0, 0, 0 };

    TMatrix4 ToMatrix() const;
};

} // namespace graphicstypes

#endif
