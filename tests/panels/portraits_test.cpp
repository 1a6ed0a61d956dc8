// The avatars' portraits and the uniforms' pictures: a portrait is a bust
// whose face fills the picture, with nothing loose about it (no hands or
// feet floating below a head); a uniform is one piece, its hat held to the
// coat rather than floating above it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/image.h"

namespace portraits
{
const char* const AVATARS[] = { "bear",   "bull",   "dog",   "dragon", "eagle",  "elephant", "jackal",
                                "lion",   "monkey", "owl",   "shark",  "snake",  "sphinx",   "tiger" };
const char* const NATIONS[] = { "austria", "england", "france", "germany", "italy", "russia", "turkey" };

SImage LoadPortrait( const std::string& Name )
{
    const std::string Path = std::string( PALANDRY_DATA_DIR ) + "/gfx/avatars/portraits/" + Name + ".png";
    std::vector<unsigned char> Bytes;
    SImage Image;
    std::string Error;
    FILE* pFile = fopen( Path.c_str(), "rb" );
    EXPECT_NE( pFile, nullptr ) << Path;
    if ( !pFile )
        return Image;
    unsigned char Buffer[4096];
    for ( size_t n; ( n = fread( Buffer, 1, sizeof( Buffer ), pFile ) ) > 0; )
        Bytes.insert( Bytes.end(), Buffer, Buffer + n );
    fclose( pFile );
    EXPECT_TRUE( image::DecodePNG( Bytes.data(), Bytes.size(), Image, Error ) ) << Path << ": " << Error;
    return Image;
}

bool Opaque( const SImage& Image, uint32_t x, uint32_t y ) { return ( Image.At( x, y ) >> 24 ) >= 128; }

// What the opaque pixels of a picture make: their share of the picture, the
// share of them in the largest piece (pixels joined at edges or corners),
// and that piece's rows from top to bottom.
struct TShape
{
    double fCover = 0, fLargestPiece = 0;
    uint32_t nTop = 0, nBottom = 0;
};

TShape ShapeOf( const SImage& Image )
{
    TShape Shape;
    const uint32_t w = Image.nWidth, h = Image.nHeight;
    std::vector<int> Piece( size_t( w ) * h, -1 );
    size_t nOpaque = 0, nLargest = 0;
    int nPieces = 0;
    std::vector<std::pair<uint32_t, uint32_t>> Stack;
    for ( uint32_t y0 = 0; y0 < h; ++y0 )
        for ( uint32_t x0 = 0; x0 < w; ++x0 )
        {
            if ( !Opaque( Image, x0, y0 ) || Piece[size_t( y0 ) * w + x0] >= 0 )
                continue;
            size_t nSize = 0;
            uint32_t nTop = y0, nBottom = y0;
            Stack.assign( 1, { x0, y0 } );
            Piece[size_t( y0 ) * w + x0] = nPieces;
            while ( !Stack.empty() )
            {
                const auto [x, y] = Stack.back();
                Stack.pop_back();
                ++nSize;
                nTop = std::min( nTop, y );
                nBottom = std::max( nBottom, y );
                for ( int dy = -1; dy <= 1; ++dy )
                    for ( int dx = -1; dx <= 1; ++dx )
                    {
                        const int64_t nx = int64_t( x ) + dx, ny = int64_t( y ) + dy;
                        if ( nx < 0 || ny < 0 || nx >= w || ny >= h )
                            continue;
                        int& n = Piece[size_t( ny ) * w + size_t( nx )];
                        if ( n < 0 && Opaque( Image, uint32_t( nx ), uint32_t( ny ) ) )
                        {
                            n = nPieces;
                            Stack.push_back( { uint32_t( nx ), uint32_t( ny ) } );
                        }
                    }
            }
            nOpaque += nSize;
            if ( nSize > nLargest )
            {
                nLargest = nSize;
                Shape.nTop = nTop;
                Shape.nBottom = nBottom;
            }
            ++nPieces;
        }
    if ( nOpaque > 0 )
    {
        Shape.fCover = double( nOpaque ) / double( Image.Pixels.size() );
        Shape.fLargestPiece = double( nLargest ) / double( nOpaque );
    }
    return Shape;
}

// The share of the picture's upper half that is opaque: the head, where a
// bust has its face.
double UpperCover( const SImage& Image )
{
    size_t nOpaque = 0;
    for ( uint32_t y = 0; y < Image.nHeight / 2; ++y )
        for ( uint32_t x = 0; x < Image.nWidth; ++x )
            nOpaque += Opaque( Image, x, y ) ? 1 : 0;
    return double( nOpaque ) / ( double( Image.nWidth ) * double( Image.nHeight / 2 ) );
}
} // namespace portraits


// A bust: one piece, filling the picture, the head taking a good part of
// the upper half.
TEST( Portraits, EveryAvatarIsABustWhoseFaceFillsThePicture )
{
    for ( const char* pAvatar : portraits::AVATARS )
    {
        const SImage Image = portraits::LoadPortrait( pAvatar );
        ASSERT_FALSE( Image.Pixels.empty() ) << pAvatar;
        const portraits::TShape Shape = portraits::ShapeOf( Image );
        EXPECT_GE( Shape.fLargestPiece, 0.995 ) << pAvatar << ": parts of the portrait float apart from the bust";
        EXPECT_GE( Shape.fCover, 0.4 ) << pAvatar << ": the bust fills too little of its picture";
        EXPECT_GE( portraits::UpperCover( Image ), 0.2 ) << pAvatar << ": the head is too small in its picture";
        // Shoulders reach the picture's foot: a bust, not a head in the air.
        EXPECT_GE( Shape.nBottom, Image.nHeight - 2 ) << pAvatar;
    }
}

// A uniform: one piece from the top of the hat to the foot of the coat.
TEST( Portraits, EveryUniformIsWholeWithItsHatHeldOn )
{
    for ( const char* pNation : portraits::NATIONS )
    {
        const std::string Name = std::string( "uniform_" ) + pNation;
        const SImage Image = portraits::LoadPortrait( Name );
        ASSERT_FALSE( Image.Pixels.empty() ) << Name;
        const portraits::TShape Shape = portraits::ShapeOf( Image );
        EXPECT_GE( Shape.fLargestPiece, 0.995 ) << Name << ": the hat or a part of the coat floats apart";
        EXPECT_LE( Shape.nTop, Image.nHeight / 4 ) << Name << ": the hat is not part of the uniform";
        EXPECT_GE( Shape.nBottom, Image.nHeight - 2 ) << Name;
        EXPECT_GE( Shape.fCover, 0.2 ) << Name << ": the uniform fills too little of its picture";
    }
}
