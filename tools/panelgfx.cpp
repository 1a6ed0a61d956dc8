// Generates the window faces of the in-game panels under
// data/gfx/interface/ingamepanels/: the end-of-year review, the briefing
// window, the tutorial's help boxes and floating help boxes. Each picture
// has the size of its window in interface/mapguitypes.txt: parchment with a
// brown frame, a gilt line inside it and, for the briefings, a ruled band
// under the title.
// Usage: panelgfx [data folder]   (default: the project's data folder)

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "picturetools.h"
#include "platform/render/image.h"

using namespace picturetools;

namespace
{
struct SWindowFace
{
    const char* pName;
    int nWidth, nHeight;
    // The height of the title band, 0 for none.
    int nTitle;
};

const SWindowFace FACES[] = {
    { "endofyear560x440", 560, 440, 56 },
    { "briefing480x220", 480, 220, 48 },
    { "helpbox420x200", 420, 200, 40 },
    { "floatinghelp300x120", 300, 120, 0 },
};

SImage Draw( const SWindowFace& Face )
{
    const uint32_t nFill = Argb( 236, 224, 196 );
    const uint32_t nFrame = Argb( 92, 64, 36 );
    const uint32_t nGilt = Argb( 196, 158, 72 );
    const uint32_t nBand = Argb( 218, 200, 160 );
    SImage Image = Blank( uint32_t( Face.nWidth ), uint32_t( Face.nHeight ), nFill );
    const int w = Face.nWidth, h = Face.nHeight;
    // The frame, three pixels wide, and the gilt line inside it.
    Rectangle( Image, 0, 0, w, 3, nFrame );
    Rectangle( Image, 0, h - 3, w, h, nFrame );
    Rectangle( Image, 0, 0, 3, h, nFrame );
    Rectangle( Image, w - 3, 0, w, h, nFrame );
    Rectangle( Image, 5, 5, w - 5, 6, nGilt );
    Rectangle( Image, 5, h - 6, w - 5, h - 5, nGilt );
    Rectangle( Image, 5, 5, 6, h - 5, nGilt );
    Rectangle( Image, w - 6, 5, w - 5, h - 5, nGilt );
    if ( Face.nTitle > 0 )
    {
        Rectangle( Image, 6, 6, w - 6, Face.nTitle, nBand );
        Rectangle( Image, 12, Face.nTitle, w - 12, Face.nTitle + 1, nFrame );
    }
    return Image;
}
} // namespace

int main( int nArguments, char** ppArguments )
{
    const std::filesystem::path Data = nArguments > 1 ? ppArguments[1] : PALANDRY_DATA_DIR;
    const std::filesystem::path Folder = Data / "gfx" / "interface" / "ingamepanels";
    std::filesystem::create_directories( Folder );
    bool bGood = true;
    for ( const SWindowFace& Face : FACES )
    {
        std::string Error;
        const std::string Name = ( Folder / ( std::string( Face.pName ) + ".png" ) ).string();
        if ( !image::WritePNG( Name, Draw( Face ), Error ) )
        {
            std::fprintf( stderr, "%s: %s\n", Name.c_str(), Error.c_str() );
            bGood = false;
        }
    }
    return bGood ? 0 : 1;
}
