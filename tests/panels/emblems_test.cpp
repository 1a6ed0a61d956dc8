// The nations' emblems: every nation's coat of arms and flag is a picture of
// its own, which a player tells from the other six at the size it is shown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/render/image.h"

namespace
{
const char* const NATIONS[] = { "austria", "england", "france", "germany", "italy", "russia", "turkey" };

SImage LoadPicture( const std::string& Name )
{
    std::vector<unsigned char> Bytes;
    std::string Error;
    SImage Image;
    const std::string Path = std::string( PALANDRY_DATA_DIR ) + "/gfx/interface/flags/" + Name;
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

// The share of pixels, in percent, whose colour differs clearly between two
// pictures of one size (each channel weighted by both pixels' cover).
double DifferingShare( const SImage& a, const SImage& b )
{
    if ( a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.Pixels.empty() )
        return 0.0;
    size_t nDiffering = 0;
    for ( size_t i = 0; i < a.Pixels.size(); ++i )
    {
        int nLargest = 0;
        for ( int nShift = 0; nShift < 32; nShift += 8 )
            nLargest = std::max( nLargest, std::abs( int( ( a.Pixels[i] >> nShift ) & 0xFF ) -
                                                      int( ( b.Pixels[i] >> nShift ) & 0xFF ) ) );
        if ( nLargest > 80 )
            ++nDiffering;
    }
    return 100.0 * double( nDiffering ) / double( a.Pixels.size() );
}

TEST( NationEmblemsTest, EveryNationsArmsAndFlagsDifferFromTheOthers )
{
    // The smallest pictures are where two emblems are most easily confused;
    // the two empires' eagles on gold differ in their breast shields and
    // crowns alone, a few per cent of the picture.
    for ( const char* pKind : { "arms_", "flag_", "smallflag_" } )
        for ( size_t i = 0; i < std::size( NATIONS ); ++i )
        {
            const SImage First = LoadPicture( std::string( pKind ) + NATIONS[i] + ".png" );
            for ( size_t j = i + 1; j < std::size( NATIONS ); ++j )
            {
                const SImage Second = LoadPicture( std::string( pKind ) + NATIONS[j] + ".png" );
                EXPECT_GT( DifferingShare( First, Second ), 2.0 ) << pKind << NATIONS[i] << " and " << NATIONS[j];
            }
        }
}

} // namespace
