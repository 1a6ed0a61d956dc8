// Generates the pictures of the graphics core's content under data/:
// the loading screen (drawn by tools/art/backdrops.py) and its bar frame.
// Usage: gfxgen DATA PICTURES   (PICTURES: where backdrops.py drew;
// tools/art/rebuild.sh runs both)

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "picturetools.h"
#include "platform/render/image.h"

using namespace picturetools;

namespace
{
} // namespace

int main( int nArguments, char** ppArguments )
{
    if ( nArguments != 3 )
    {
        std::fprintf( stderr, "usage: gfxgen DATA PICTURES (tools/art/rebuild.sh runs it)\n" );
        return 2;
    }
    const std::filesystem::path Data = ppArguments[1];
    std::filesystem::create_directories( Data / "gfx" / "interface" );
    std::string Error;
    // The loading screen, drawn by tools/art/backdrops.py with the frame
    // the bar fills (x 40 to 984, y 688 to 708). The arrows' white and
    // striped textures come from meshgen.
    SImage Loading;
    bool bGood = ReadDrawn( std::filesystem::path( ppArguments[2] ) / "loadingscreen.png", Loading, Error ) &&
                 image::WriteJPEG( ( Data / "gfx" / "interface" / "loadingscreen.jpg" ).string(), Loading, 88, Error );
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
