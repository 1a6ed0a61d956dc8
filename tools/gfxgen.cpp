// Generates the pictures of the graphics core's content under data/:
// the loading screen and its bar frame.
// Usage: gfxgen [data folder]   (default: the project's data folder)

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "picturetools.h"
#include "platform/render/image.h"

using namespace picturetools;

namespace
{
// A dusk sky over a sea, a coast of seven regions and a compass rose: our
// own picture for the loading screen, with the frame the bar fills.
SImage LoadingScreen()
{
    const int W = 1024, H = 768;
    SImage Image = Blank( W, H, 0 );
    for ( int y = 0; y < H; ++y )
        for ( int x = 0; x < W; ++x )
        {
            const double t = double( y ) / H;
            int r = int( 30 + 60 * t ), g = int( 40 + 50 * t ), b = int( 90 + 40 * t );
            // The land: a wavy coast with seven bands of colour.
            const double Coast = 420 + 60 * std::sin( x * 0.012 ) + 25 * std::sin( x * 0.041 + 1.0 );
            if ( y > Coast && y < 640 )
            {
                static const int Lands[7][3] = { { 150, 120, 70 }, { 120, 140, 80 }, { 160, 150, 100 }, { 110, 120, 90 },
                                                 { 170, 130, 90 }, { 130, 110, 80 }, { 140, 150, 110 } };
                const int n = std::min( 6, x * 7 / W );
                r = Lands[n][0];
                g = Lands[n][1];
                b = Lands[n][2];
                if ( ( x * 7 ) % W < 6 )
                    r = g = b = 60; // borders
            }
            Image.Pixels[size_t( y ) * W + x] = Argb( r, g, b );
        }
    // A compass rose in the sky.
    const int cx = 512, cy = 200;
    for ( int y = cy - 90; y <= cy + 90; ++y )
        for ( int x = cx - 90; x <= cx + 90; ++x )
        {
            const int dx = std::abs( x - cx ), dy = std::abs( y - cy );
            if ( ( dx * 6 + dy <= 90 ) || ( dy * 6 + dx <= 90 ) )
                Image.Pixels[size_t( y ) * W + x] = Argb( 220, 200, 140 );
        }
    // The bar's frame: one pixel around x 40 to 984, y 688 to 708.
    Rectangle( Image, 36, 684, 988, 712, Argb( 20, 20, 20 ) );
    Rectangle( Image, 38, 686, 986, 710, Argb( 200, 190, 160 ) );
    Rectangle( Image, 40, 688, 984, 708, Argb( 10, 10, 10 ) );
    return Image;
}

} // namespace

int main( int nArguments, char** ppArguments )
{
    const std::filesystem::path Data = nArguments > 1 ? ppArguments[1] : PALANDRY_DATA_DIR;
    std::filesystem::create_directories( Data / "gfx" / "interface" );
    std::string Error;
    // The arrows' white and striped textures come from meshgen.
    bool bGood = image::WriteJPEG( ( Data / "gfx" / "interface" / "loadingscreen.jpg" ).string(), LoadingScreen(), 85,
                                   Error );
    SImage Frame = Blank( 16, 16, 0 );
    Rectangle( Frame, 0, 0, 16, 16, Argb( 200, 190, 160 ) );
    Rectangle( Frame, 2, 2, 14, 14, 0 );
    bGood = bGood && image::WritePNG( ( Data / "gfx" / "interface" / "loadingbar.png" ).string(), Frame, Error );
    if ( !bGood )
    {
        std::fprintf( stderr, "gfxgen: %s\n", Error.c_str() );
        return 1;
    }
    return 0;
}
