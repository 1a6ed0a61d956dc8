// The nations' emblems: every nation's coat of arms and flag is a picture of
// its own, which a player tells from the other six at the size it is shown,
// and every nation's units have a colour of their own.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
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

// A colour (0 to 1 a channel, sRGB) as CIE L*a*b* under D65.
std::array<double, 3> Lab( double r, double g, double b )
{
    const auto Linear = []( double c ) { return c <= 0.04045 ? c / 12.92 : std::pow( ( c + 0.055 ) / 1.055, 2.4 ); };
    r = Linear( r ), g = Linear( g ), b = Linear( b );
    const double x = ( 0.4124 * r + 0.3576 * g + 0.1805 * b ) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = ( 0.0193 * r + 0.1192 * g + 0.9505 * b ) / 1.08883;
    const auto f = []( double t ) { return t > 0.008856 ? std::cbrt( t ) : 7.787 * t + 16.0 / 116.0; };
    return { 116.0 * f( y ) - 16.0, 500.0 * ( f( x ) - f( y ) ), 200.0 * ( f( y ) - f( z ) ) };
}

// The CIEDE2000 colour difference: about 1 is the least a person notices,
// above 10 two colours are plainly different ones.
double DeltaE2000( const std::array<double, 3>& p, const std::array<double, 3>& q )
{
    const double Pi = 3.14159265358979323846, Deg = Pi / 180.0;
    const double C1 = std::hypot( p[1], p[2] ), C2 = std::hypot( q[1], q[2] ), Cm = ( C1 + C2 ) / 2.0;
    const double G = 0.5 * ( 1.0 - std::sqrt( std::pow( Cm, 7 ) / ( std::pow( Cm, 7 ) + std::pow( 25.0, 7 ) ) ) );
    const double a1 = ( 1.0 + G ) * p[1], a2 = ( 1.0 + G ) * q[1];
    const double C1p = std::hypot( a1, p[2] ), C2p = std::hypot( a2, q[2] );
    const auto Hue = []( double b, double a ) {
        const double h = std::atan2( b, a ) * 180.0 / 3.14159265358979323846;
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = Hue( p[2], a1 ), h2 = Hue( q[2], a2 );
    double dh = 0.0;
    if ( C1p * C2p != 0.0 )
        dh = h2 - h1 > 180.0 ? h2 - h1 - 360.0 : h2 - h1 < -180.0 ? h2 - h1 + 360.0 : h2 - h1;
    const double dL = q[0] - p[0], dC = C2p - C1p, dH = 2.0 * std::sqrt( C1p * C2p ) * std::sin( dh / 2.0 * Deg );
    const double Lm = ( p[0] + q[0] ) / 2.0, Cmp = ( C1p + C2p ) / 2.0;
    double hm = h1 + h2;
    if ( C1p * C2p != 0.0 )
        hm = std::fabs( h1 - h2 ) <= 180.0 ? ( h1 + h2 ) / 2.0 : h1 + h2 < 360.0 ? ( h1 + h2 + 360.0 ) / 2.0 : ( h1 + h2 - 360.0 ) / 2.0;
    const double T = 1.0 - 0.17 * std::cos( ( hm - 30.0 ) * Deg ) + 0.24 * std::cos( 2.0 * hm * Deg ) +
                     0.32 * std::cos( ( 3.0 * hm + 6.0 ) * Deg ) - 0.20 * std::cos( ( 4.0 * hm - 63.0 ) * Deg );
    const double Turn = 30.0 * std::exp( -std::pow( ( hm - 275.0 ) / 25.0, 2 ) );
    const double RC = 2.0 * std::sqrt( std::pow( Cmp, 7 ) / ( std::pow( Cmp, 7 ) + std::pow( 25.0, 7 ) ) );
    const double SL = 1.0 + 0.015 * ( Lm - 50.0 ) * ( Lm - 50.0 ) / std::sqrt( 20.0 + ( Lm - 50.0 ) * ( Lm - 50.0 ) );
    const double SC = 1.0 + 0.045 * Cmp, SH = 1.0 + 0.015 * Cmp * T;
    const double RT = -std::sin( 2.0 * Turn * Deg ) * RC;
    return std::sqrt( std::pow( dL / SL, 2 ) + std::pow( dC / SC, 2 ) + std::pow( dH / SH, 2 ) + RT * ( dC / SC ) * ( dH / SH ) );
}

// How far apart two pictures of one size look: the mean over their pixels
// of the CIE76 colour difference (the distance in L*a*b*), each picture
// laid on the parchment of the panels it stands on. Two pictures that
// differ only in a few pixels come out near 0; a picture against another
// with a different field and charge, 20 or more.
double MeanDeltaE( const SImage& a, const SImage& b )
{
    if ( a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.Pixels.empty() )
        return 0.0;
    const auto OnParchment = []( uint32_t p ) {
        const double Alpha = double( p >> 24 ) / 255.0;
        const double Ground[3] = { 0xEA / 255.0, 0xDC / 255.0, 0xB4 / 255.0 };
        double c[3];
        for ( int i = 0; i < 3; ++i )
            c[i] = Alpha * double( ( p >> ( 16 - 8 * i ) ) & 0xFF ) / 255.0 + ( 1.0 - Alpha ) * Ground[i];
        return Lab( c[0], c[1], c[2] );
    };
    double fSum = 0.0;
    for ( size_t i = 0; i < a.Pixels.size(); ++i )
    {
        const auto p = OnParchment( a.Pixels[i] ), q = OnParchment( b.Pixels[i] );
        fSum += std::hypot( p[0] - q[0], p[1] - q[1], p[2] - q[2] );
    }
    return fSum / double( a.Pixels.size() );
}

// At the 32 x 32 of the nation panels, every pair of coats of arms differs
// by a mean CIE76 difference of at least 15 a pixel: a field, a charge or
// their colours of its own (the two empires' black eagles on gold, told
// apart only by their breast shields, were 3 apart).
TEST( NationEmblemsTest, EveryPairOfArmsLooksApartAtThirtyTwoPixels )
{
    for ( size_t i = 0; i < std::size( NATIONS ); ++i )
    {
        const SImage First = LoadPicture( std::string( "arms_" ) + NATIONS[i] + ".png" );
        EXPECT_EQ( First.nWidth, 32u );
        for ( size_t j = i + 1; j < std::size( NATIONS ); ++j )
        {
            const SImage Second = LoadPicture( std::string( "arms_" ) + NATIONS[j] + ".png" );
            EXPECT_GE( MeanDeltaE( First, Second ), 15.0 ) << NATIONS[i] << " and " << NATIONS[j];
        }
    }
}

// The units take their nation's colour (the map's colours file): every pair
// of nations' colours differs by a CIEDE2000 difference of at least 15 as
// the colour is, and in the dimmest light of the year, when the pieces
// show little more than the share of their colour they give off (0.55).
TEST( NationEmblemsTest, EveryPairOfUnitColoursDiffersAtAGlance )
{
    std::ifstream File( std::string( PALANDRY_DATA_DIR ) + "/gfx/map/default/colors.txt" );
    ASSERT_TRUE( File );
    std::map<std::string, std::array<double, 3>> Colours;
    std::string Line;
    bool bNations = false;
    while ( std::getline( File, Line ) )
    {
        std::istringstream Words( Line );
        std::string Name, Equals, Brace;
        Words >> Name >> Equals;
        if ( Name == "nationcolors" )
            bNations = true;
        else if ( Name == "}" )
            bNations = false;
        else if ( bNations && Equals == "=" )
        {
            std::array<double, 3> c{};
            Words >> Brace >> c[0] >> c[1] >> c[2];
            Colours[Name] = c;
        }
    }
    ASSERT_EQ( Colours.size(), 7u );
    for ( const double fLight : { 1.0, 0.55 } )
        for ( auto a = Colours.begin(); a != Colours.end(); ++a )
            for ( auto b = std::next( a ); b != Colours.end(); ++b )
            {
                const auto& p = a->second;
                const auto& q = b->second;
                EXPECT_GE( DeltaE2000( Lab( p[0] * fLight, p[1] * fLight, p[2] * fLight ),
                                       Lab( q[0] * fLight, q[1] * fLight, q[2] * fLight ) ),
                           15.0 )
                    << a->first << " and " << b->first << " in light " << fLight;
            }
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
