#ifndef PLATFORM_RENDER_GRAPHICSTYPES_H
#define PLATFORM_RENDER_GRAPHICSTYPES_H

// The small value types of the graphics code: float vectors and matrices in
// Direct3D's convention (row vectors on the left, p' = p x M, translation in
// row 3, A x B applies A first), 16-bit points and rectangles for the GUI, and
// the colour of the whole program.

#include <cstdint>

#include "foundation/persistent.h"
#include "foundation/point.h"

class CMatrix;
class CMatrix3;

class CVector3
{
public:
    CVector3() : x( 0 ), y( 0 ), z( 0 ) {}
    CVector3( float fX, float fY, float fZ ) : x( fX ), y( fY ), z( fZ ) {}

    // v := v x m (the 3 x 3 rotation only).
    void TransformNormal( const CMatrix3& m );
    void Scale( float f ) { x *= f; y *= f; z *= f; }

    CVector3 operator+( const CVector3& o ) const { return { x + o.x, y + o.y, z + o.z }; }
    CVector3 operator-( const CVector3& o ) const { return { x - o.x, y - o.y, z - o.z }; }
    CVector3 operator-() const { return { -x, -y, -z }; }
    CVector3 operator*( float f ) const { return { x * f, y * f, z * f }; }
    CVector3 operator/( float f ) const { return { x / f, y / f, z / f }; }
    CVector3& operator+=( const CVector3& o ) { x += o.x; y += o.y; z += o.z; return *this; }
    bool operator==( const CVector3& o ) const { return x == o.x && y == o.y && z == o.z; }

    float x, y, z;
};

class CVector4
{
public:
    CVector4() : x( 0 ), y( 0 ), z( 0 ), w( 0 ) {}
    CVector4( float fX, float fY, float fZ, float fW ) : x( fX ), y( fY ), z( fZ ), w( fW ) {}

    // result := v x m; v is unchanged.
    void Transformed( CVector4& Result, const CMatrix& m ) const;
    // v := v x m.
    void Transform( const CMatrix& m );

    bool operator==( const CVector4& o ) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    float x, y, z, w;
};

// Sixteen floats row by row, the memory layout of a Direct3D matrix.
class CMatrix
{
public:
    CMatrix() { SetIdentity(); }
    explicit CMatrix( float fDiagonal );
    CMatrix( const CVector4& r0, const CVector4& r1, const CVector4& r2, const CVector4& r3 );

    CMatrix& SetIdentity();
    CVector4 Transform( float fX, float fY, float fZ, float fW ) const;

    // Row i of the result is row i of this matrix transformed by Other.
    CMatrix operator*( const CMatrix& Other ) const;

    float& operator()( int nRow, int nColumn ) { return m[nRow][nColumn]; }
    float operator()( int nRow, int nColumn ) const { return m[nRow][nColumn]; }
    CVector4& Row( int n ) { return reinterpret_cast<CVector4&>( m[n] ); }
    const CVector4& Row( int n ) const { return reinterpret_cast<const CVector4&>( m[n] ); }
    const float* Data() const { return &m[0][0]; }
    float* Data() { return &m[0][0]; }

    bool operator==( const CMatrix& Other ) const;

    float m[4][4];
};

class CMatrix3
{
public:
    CMatrix3();
    float m[3][3];
};

// Two 16-bit values, persistent with the keys x and y (read as unsigned
// 16-bit values: 70000 keeps its low 16 bits).
class CPoint16 : public CPersistent
{
public:
    CPoint16() : x( 0 ), y( 0 ) {}
    CPoint16( int16_t nX, int16_t nY ) : x( nX ), y( nY ) {}
    CPoint16( const CPoint16& ) = default;
    CPoint16& operator=( const CPoint16& ) = default;

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    int16_t x;
    int16_t y;
};

class CRect16
{
public:
    CRect16() = default;
    CRect16( CPoint16 Position, CPoint16 Size ) : _Position( Position ), _Size( Size ) {}

    CPoint16 _Position;
    CPoint16 _Size;
};

// Red, green, blue and alpha as floats, nominally 0 to 1.
class CColor : public CPersistent
{
public:
    CColor() : r( 1 ), g( 1 ), b( 1 ), a( 1 ) {}
    CColor( float fR, float fG, float fB, float fA ) : r( fR ), g( fG ), b( fB ), a( fA ) {}
    explicit CColor( const CVector4& v ) : r( v.x ), g( v.y ), b( v.z ), a( v.w ) {}
    CColor( const CColor& ) = default;
    CColor& operator=( const CColor& ) = default;

    void Set( float fR, float fG, float fB, float fA ) { r = fR; g = fG; b = fB; a = fA; }
    void SetAlpha( float fA ) { a = fA; }
    float GetRed() const { return r; }
    float GetGreen() const { return g; }
    float GetBlue() const { return b; }
    float GetAlpha() const { return a; }
    CVector4 GetValue() const { return { r, g, b, a }; }
    bool IsFullWhite() const { return r > 0.999f && g > 0.999f && b > 0.999f && a > 0.999f; }

    // Each channel truncated to its bit count; blue lowest, then green, red,
    // alpha. (8, 8, 8, 8) is Direct3D's ARGB.
    uint32_t Pack( int nBlueBits, int nGreenBits, int nRedBits, int nAlphaBits ) const;
    uint32_t Pack16( int nBlueBits, int nGreenBits, int nRedBits, int nAlphaBits ) const
    {
        return Pack( nBlueBits, nGreenBits, nRedBits, nAlphaBits );
    }
    uint32_t PackARGB() const { return Pack( 8, 8, 8, 8 ); }

    // Towards white for f > 1, towards black for f < 1; alpha unchanged.
    CColor Shade( float f ) const;

    // { r g b } or { r g b a }.
    void Read( CParser& Parser ) override;

    float r, g, b, a;
};

#endif
