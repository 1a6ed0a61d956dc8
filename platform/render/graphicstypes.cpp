/*
 * Does the arithmetic, packing and text form of the vectors, matrices, points and colours used in
 * drawing. Vectors are rows multiplied from the left, so a matrix's fourth row holds the
 * translation. Matrix products and the four-float transform both go through the one four-component
 * row transform, which keeps their conventions the same. Points and colours are filled from the
 * parser; a colour reports bad input to it and carries on with the channels it could read.
 */
#include "platform/render/graphicstypes.h"

#include <cstring>

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/token.h"
#include "foundation/writer.h"

void CVector3::TransformNormal( const CMatrix3& m )
{
    // The copy keeps the old components: x is overwritten before y and z are computed from it.
    const CVector3 v = *this;
    x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
}

void CVector4::Transformed( CVector4& Result, const CMatrix& m ) const
{
    // Copied first so that Result may be this very vector, as Transform passes it.
    const CVector4 v = *this;
    Result.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    Result.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    Result.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    Result.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
}

void CVector4::Transform( const CMatrix& m )
{
    Transformed( *this, m );
}

CMatrix::CMatrix( float fDiagonal )
{
    for ( int i = 0; i < 4; ++i )
        for ( int j = 0; j < 4; ++j )
            m[i][j] = i == j ? fDiagonal : 0.0f;
}

CMatrix::CMatrix( const CVector4& r0, const CVector4& r1, const CVector4& r2, const CVector4& r3 )
{
    Row( 0 ) = r0;
    Row( 1 ) = r1;
    Row( 2 ) = r2;
    Row( 3 ) = r3;
}

CMatrix& CMatrix::SetIdentity()
{
    *this = CMatrix( 1.0f );
    return *this;
}

// With fW = 1 the fourth row is added as a translation; with fW = 0 it drops out, as a direction
// needs.
CVector4 CMatrix::Transform( float fX, float fY, float fZ, float fW ) const
{
    CVector4 Result;
    CVector4( fX, fY, fZ, fW ).Transformed( Result, *this );
    return Result;
}

CMatrix CMatrix::operator*( const CMatrix& Other ) const
{
    CVector4 Rows[4];
    // Row i of the product is this matrix's row i sent through Other, so a vector meets this
    // matrix first and Other second.
    for ( int i = 0; i < 4; ++i )
        Row( i ).Transformed( Rows[i], Other );
    return CMatrix( Rows[0], Rows[1], Rows[2], Rows[3] );
}

bool CMatrix::operator==( const CMatrix& Other ) const
{
    // Compares bits, not values: 0.0 and -0.0 differ, and there is no tolerance for rounding.
    return std::memcmp( m, Other.m, sizeof( m ) ) == 0;
}

CMatrix3::CMatrix3()
{
    for ( int i = 0; i < 3; ++i )
        for ( int j = 0; j < 3; ++j )
            m[i][j] = i == j ? 1.0f : 0.0f;
}

void CPoint16::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    // Written as unsigned 16 bits, so -1 goes out as 65535; ReadToken casts back through uint16_t
    // to restore the sign.
    Writer.WriteInt( KW_x, uint16_t( x ) );
    Writer.WriteInt( KW_y, uint16_t( y ) );
}

void CPoint16::ReadToken( CParser& Parser, int nKey )
{
    int nValue = 0;
    switch ( nKey )
    {
    case KW_x:
        // A failed read leaves the coordinate as it was.
        if ( Parser.ReadInt( nValue ) )
            x = int16_t( uint16_t( nValue ) );
        break;
    case KW_y:
        if ( Parser.ReadInt( nValue ) )
            y = int16_t( uint16_t( nValue ) );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

static uint32_t PackChannel( float c, int nBits )
{
    // Truncated toward zero, not clamped; a negative or oversized channel
    // wraps into its neighbours as the packed formula says.
    return uint32_t( int64_t( c * float( ( 1u << nBits ) - 1 ) ) );
}

uint32_t CColor::Pack( int nBlueBits, int nGreenBits, int nRedBits, int nAlphaBits ) const
{
    // The fields are added, not masked, so excess carries upward: with 8 bits a blue of 2.0 gives
    // 510, which leaves 254 in blue and adds 1 to green. In range, 0.5 gives 127. The 64-bit sum
    // is cut to its low 32 bits on return.
    const uint64_t nValue = uint64_t( PackChannel( b, nBlueBits ) ) +
                            ( uint64_t( PackChannel( g, nGreenBits ) ) << nBlueBits ) +
                            ( uint64_t( PackChannel( r, nRedBits ) ) << ( nBlueBits + nGreenBits ) ) +
                            ( uint64_t( PackChannel( a, nAlphaBits ) ) << ( nBlueBits + nGreenBits + nRedBits ) );
    return uint32_t( nValue );
}

CColor CColor::Shade( float f ) const
{
    CColor Result = *this;
    float* Channels[3] = { &Result.r, &Result.g, &Result.b };
    for ( float* c : Channels )
    {
        // Above 1 the channel moves towards white, below 1 towards black: 0.5 becomes 0.75 for f =
        // 2 and 0.25 for f = 0.5. Alpha is untouched.
        if ( f > 1.0f )
            *c = 1.0f - ( 1.0f - *c ) / f;
        else if ( f < 1.0f )
            *c = *c * f;
    }
    return Result;
}

static bool IsNumber( const CToken& Token )
{
    return Token.GetKind() == TOKEN_NUMBER || Token.GetKind() == TOKEN_FLOAT || Token.GetKind() == TOKEN_UNSIGNED;
}

void CColor::Read( CParser& Parser )
{
    if ( !Parser.TakeValueBlock() )
    {
        Parser.Malformed();
        return;
    }
    float* Channels[4] = { &r, &g, &b, &a };
    for ( int i = 0; i < 3; ++i )
    {
        // Too few values: the remaining colour channels keep what they held before.
        if ( Parser.AtBlockEnd() )
        {
            Parser.Malformed();
            break;
        }
        Parser.NextToken();
        const CToken& Token = Parser.GetCurrentToken();
        if ( Token.GetKind() == TOKEN_OPEN_BRACE )
        {
            // A nested block uses up this channel's place, so the next value goes to the next
            // channel.
            Parser.Malformed();
            Parser.SkipBlock();
            continue;
        }
        float fValue = 0;
        if ( IsNumber( Token ) && Token.GetFloat( fValue ) )
            *Channels[i] = fValue;
        else
            Parser.Malformed();
    }
    // Alpha is optional: set beforehand, it stays 1 when the fourth value is absent or is no
    // number, instead of keeping the old one.
    a = 1.0f;
    if ( Parser.AtBlockEnd() )
    {
        Parser.NextToken(); // the closing brace (or nothing at the end)
        return;
    }
    Parser.NextToken();
    float fValue = 0;
    if ( IsNumber( Parser.GetCurrentToken() ) && Parser.GetCurrentToken().GetFloat( fValue ) )
        a = fValue;
    else
        Parser.Malformed();
    if ( Parser.AtBlockEnd() )
    {
        Parser.NextToken();
        return;
    }
    // More than four values: the surplus is reported and skipped, while the channels already read
    // stay.
    Parser.NextToken();
    Parser.Malformed();
    Parser.SkipBlock();
}
