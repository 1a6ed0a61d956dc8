/*
 * Checks the value types and the matrix and ray helpers by plain arithmetic, without a render
 * device. The parsing tests turn a short text into a parser with ParserOf and let the value read
 * itself from it; colours go through SColorHolder, which hands the value of one key to the colour.
 * The remaining tests call the helpers directly and compare with numbers that can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "platform/render/d3dxmath.h"
#include "platform/render/graphicstypes.h"

namespace
{
// The memory file is given the address of Blob, so the caller owns the blob and declares it before
// the parser, which is then destroyed first.
std::unique_ptr<CParser> ParserOf( const std::string& Text, CBlob& Blob )
{
    Blob = CBlob();
    Blob.Append( Text.data(), int( Text.size() ) );
    return std::make_unique<CParser>( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ),
                                      CString( "UNNAMED_SESSION" ) );
}

// A colour is read as the value of a key, so this holder supplies the block around it; KW_name
// merely serves as that key.
struct SColorHolder : CPersistent
{
    CColor Color;
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_name )
            Color.Read( Parser );
        else
            CPersistent::ReadToken( Parser, nKey );
    }
};
} // namespace

TEST( GraphicsValues, PointsTransformAsRowVectors )
{
    const CMatrix Identity;
    EXPECT_EQ( Identity.Transform( 1, 2, 3, 1 ), CVector4( 1, 2, 3, 1 ) );
    CMatrix Moved;
    // Row 3 holds the translation: with w = 1 it is added (1 + 10 = 11), with w = 0 it drops out,
    // as a direction needs.
    Moved.Row( 3 ) = CVector4( 10, 20, 30, 1 );
    EXPECT_EQ( Moved.Transform( 1, 2, 3, 1 ), CVector4( 11, 22, 33, 1 ) );
    EXPECT_EQ( Moved.Transform( 1, 2, 3, 0 ), CVector4( 1, 2, 3, 0 ) );
    EXPECT_EQ( CMatrix( 0.0f ), CMatrix( CVector4(), CVector4(), CVector4(), CVector4() ) );
    // A x B applies A first.
    const CMatrix AB = d3dx::Translation( 1, 0, 0 ) * d3dx::Scaling( 2, 2, 2 );
    // The origin moves to x = 1 and is then doubled to 2; the opposite order would give 1.
    EXPECT_EQ( AB.Transform( 0, 0, 0, 1 ), CVector4( 2, 0, 0, 1 ) );
}

TEST( GraphicsValues, ColourPackShadeAndWhite )
{
    // Half of 255 is 127.5, which is cut to 0x7F rather than rounded up.
    EXPECT_EQ( CColor( 1, 0.5f, 0, 1 ).Pack( 8, 8, 8, 8 ), 0xFFFF7F00u );
    EXPECT_EQ( CColor( 1, 1, 1, 0 ).Pack( 5, 6, 5, 0 ), 0xFFFFu );
    // A factor above 1 moves each channel towards white, here halfway (0.5 becomes 0.75); one
    // below 1 multiplies it. Alpha stays as it was.
    const CColor Lighter = CColor( 0, 0.5f, 1, 0.3f ).Shade( 2 );
    EXPECT_FLOAT_EQ( Lighter.r, 0.5f );
    EXPECT_FLOAT_EQ( Lighter.g, 0.75f );
    EXPECT_FLOAT_EQ( Lighter.b, 1.0f );
    EXPECT_FLOAT_EQ( Lighter.a, 0.3f );
    const CColor Darker = CColor( 0, 0.5f, 1, 0.3f ).Shade( 0.5f );
    EXPECT_FLOAT_EQ( Darker.g, 0.25f );
    EXPECT_FLOAT_EQ( Darker.b, 0.5f );
    EXPECT_FALSE( CColor( 1, 1, 1, 0.999f ).IsFullWhite() );
    EXPECT_TRUE( CColor( 1, 1, 1, 0.9995f ).IsFullWhite() );
}

TEST( GraphicsValues, ColourReadsThreeOrFourNumbers )
{
    // Alpha is 1 when left out. Two numbers are an error, yet the red and green already read are
    // kept.
    struct SCase
    {
        const char* pText;
        CColor Expected;
        bool bError;
    } Cases[] = {
        { "name = { 1 0 0 }", CColor( 1, 0, 0, 1 ), false },
        { "name = { 1 0 0 0.5 }", CColor( 1, 0, 0, 0.5f ), false },
        { "name = { 1 0 }", CColor( 1, 0, 1, 1 ), true },
    };
    for ( const SCase& Case : Cases )
    {
        CBlob Blob;
        auto pParser = ParserOf( Case.pText, Blob );
        SColorHolder Holder;
        Holder.Read( *pParser );
        EXPECT_EQ( pParser->HasNoErrors(), !Case.bError ) << Case.pText;
        EXPECT_FLOAT_EQ( Holder.Color.r, Case.Expected.r ) << Case.pText;
        EXPECT_FLOAT_EQ( Holder.Color.g, Case.Expected.g ) << Case.pText;
        EXPECT_FLOAT_EQ( Holder.Color.a, Case.Expected.a ) << Case.pText;
    }
}

TEST( GraphicsValues, Point16KeepsLowSixteenBits )
{
    CBlob Blob;
    auto pParser = ParserOf( "x = 70000 y = 65535", Blob );
    CPoint16 Point;
    Point.Read( *pParser );
    // 70000 - 65536 = 4464.
    EXPECT_EQ( uint16_t( Point.x ), 4464 );
    EXPECT_EQ( uint16_t( Point.y ), 65535 );
}

TEST( GraphicsMath, InverseLookAtAndTriangle )
{
    const CMatrix m = d3dx::RotationYawPitchRoll( 0.3f, 0.2f, 0.1f ) * d3dx::Translation( 1, 2, 3 );
    CMatrix Inv;
    ASSERT_TRUE( d3dx::Inverse( Inv, m ) );
    const CMatrix Product = m * Inv;
    for ( int i = 0; i < 4; ++i )
        for ( int j = 0; j < 4; ++j )
            EXPECT_NEAR( Product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f );
    // A matrix of zeros has determinant 0 and so no inverse.
    EXPECT_FALSE( d3dx::Inverse( Inv, CMatrix( 0.0f ) ) );

    // Looking from (0, 0, -5) at the origin puts the origin 5 ahead.
    const CMatrix View = d3dx::LookAtLH( CVector3( 0, 0, -5 ), CVector3(), CVector3( 0, 1, 0 ) );
    const CVector3 p = d3dx::TransformCoord( CVector3(), View );
    EXPECT_NEAR( p.z, 5.0f, 1e-6f );

    float u, v, d;
    EXPECT_TRUE( d3dx::IntersectTri( CVector3( -1, -1, 2 ), CVector3( 1, -1, 2 ), CVector3( 0, 1, 2 ), CVector3(),
                                     CVector3( 0, 0, 1 ), &u, &v, &d ) );
    EXPECT_FLOAT_EQ( d, 2.0f );
    // With the ray reversed, the triangle's plane at z = 2 lies behind the start.
    EXPECT_FALSE( d3dx::IntersectTri( CVector3( -1, -1, 2 ), CVector3( 1, -1, 2 ), CVector3( 0, 1, 2 ), CVector3(),
                                      CVector3( 0, 0, -1 ), &u, &v, &d ) );
    EXPECT_TRUE( d3dx::BoxBoundProbe( CVector3( -1, -1, -1 ), CVector3( 1, 1, 1 ), CVector3( 0, 0, -5 ),
                                      CVector3( 0, 0, 1 ) ) );
    // The ray runs along the z axis and passes the centre at a distance of 3, beyond the radius of
    // 1.
    EXPECT_FALSE( d3dx::SphereBoundProbe( CVector3( 0, 3, 0 ), 1, CVector3( 0, 0, -5 ), CVector3( 0, 0, 1 ) ) );
}
