// Generates the pictures of the game screen's own windows, buttons and
// banners under data/gfx/interface/mapscreen/: a window face per window
// size, the button faces and the settings' page tabs (their four looks
// side by side) and the phase banners. Each picture has the size
// the window or widget shows it at.
// Usage: mapscreengfx [data folder]   (default: the project's data folder)

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "picturetools.h"
#include "platform/render/image.h"

using namespace picturetools;

namespace
{
// A face: a fill, a darker frame of the given width and a lighter line
// inside it, so windows and buttons stand out of the map.
SImage Face( uint32_t w, uint32_t h, uint32_t nFill, uint32_t nFrame, uint32_t nLight, int nBorder )
{
    SImage Image;
    Image.nWidth = w;
    Image.nHeight = h;
    Image.Pixels.assign( size_t( w ) * h, nFill );
    for ( uint32_t y = 0; y < h; ++y )
        for ( uint32_t x = 0; x < w; ++x )
        {
            const int d = int( std::min( std::min( x, w - 1 - x ), std::min( y, h - 1 - y ) ) );
            uint32_t& p = Image.Pixels[size_t( y ) * w + x];
            if ( d < nBorder )
                p = nFrame;
            else if ( d == nBorder )
                p = nLight;
            else if ( ( x + y ) % 23 == 0 )
                p = nLight; // a faint grain over the fill
        }
    return Image;
}

// A tab of a page: a face whose upper corners are cut round and whose
// frame runs over the top and down the sides; an open tab (bOpen) has no
// frame at the foot, where it joins its page, and a light line over its
// top, a closed one the frame along its foot too.
SImage Tab( uint32_t w, uint32_t h, uint32_t nFill, uint32_t nFrame, uint32_t nLight, uint32_t nGrain, bool bOpen )
{
    constexpr int RADIUS = 6, BORDER = 2;
    SImage Image;
    Image.nWidth = w;
    Image.nHeight = h;
    Image.Pixels.assign( size_t( w ) * h, nFill );
    for ( uint32_t y = 0; y < h; ++y )
        for ( uint32_t x = 0; x < w; ++x )
        {
            uint32_t& p = Image.Pixels[size_t( y ) * w + x];
            // Outside the rounded upper corners: clear.
            const int dx = std::max( 0, RADIUS - int( std::min( x, w - 1 - x ) ) );
            const int dy = std::max( 0, RADIUS - int( y ) );
            const int r2 = dx * dx + dy * dy;
            if ( r2 > RADIUS * RADIUS )
            {
                p = 0;
                continue;
            }
            const int nSide = int( std::min( x, w - 1 - x ) );
            const int nFoot = int( h - 1 - y );
            const bool bEdge = r2 > ( RADIUS - BORDER ) * ( RADIUS - BORDER ) || int( y ) < BORDER || nSide < BORDER ||
                               ( !bOpen && nFoot < BORDER );
            if ( bEdge )
                p = nFrame;
            else if ( bOpen && int( y ) < BORDER + 3 )
                p = nLight;
            else if ( ( x + y ) % 23 == 0 )
                p = nGrain; // a faint grain over the fill
        }
    return Image;
}

struct SPicture
{
    const char* pName;
    uint32_t nWidth, nHeight;
    enum EKind { WINDOW, BUTTON, SLOT, BANNER, TAB } Kind;
};

// The sizes follow the game screen's windows in interface/mapguitypes.txt.
const SPicture PICTURES[] = {
    { "window400x240", 400, 240, SPicture::WINDOW }, { "window400x200", 400, 200, SPicture::WINDOW },
    { "window400x160", 400, 160, SPicture::WINDOW }, { "window300x260", 300, 260, SPicture::WINDOW },
    { "window300x270", 300, 270, SPicture::WINDOW }, { "window300x120", 300, 120, SPicture::WINDOW },
    { "window400x400", 400, 400, SPicture::WINDOW }, { "window300x400", 300, 400, SPicture::WINDOW },
    { "window240x40", 240, 40, SPicture::WINDOW },   { "window124x44", 124, 44, SPicture::WINDOW },   { "window1022x48", 1022, 48, SPicture::WINDOW },
    { "window400x120", 400, 120, SPicture::WINDOW }, { "window200x60", 200, 60, SPicture::WINDOW },
    { "window420x140", 420, 140, SPicture::WINDOW }, { "window400x360", 400, 360, SPicture::WINDOW },
    { "button150x24", 150, 24, SPicture::BUTTON },   { "button20x20", 20, 20, SPicture::BUTTON },
    { "button344x40", 344, 40, SPicture::BUTTON },   { "tab180x32", 180, 32, SPicture::TAB },
    { "banner1024x40", 1024, 40, SPicture::BANNER }, { "banner600x40", 600, 40, SPicture::BANNER },
};

// A button's four looks side by side in one picture, as its sprite takes
// them: normal, pressed, under the pointer, disabled.
SImage SideBySide( const SImage ( &Looks )[4] )
{
    const uint32_t w = Looks[0].nWidth, h = Looks[0].nHeight;
    SImage Strip;
    Strip.nWidth = w * 4;
    Strip.nHeight = h;
    Strip.Pixels.resize( size_t( Strip.nWidth ) * h );
    for ( uint32_t nLook = 0; nLook < 4; ++nLook )
        for ( uint32_t y = 0; y < h; ++y )
            std::copy_n( Looks[nLook].Pixels.begin() + std::ptrdiff_t( y * w ), w,
                         Strip.Pixels.begin() + std::ptrdiff_t( y * Strip.nWidth + nLook * w ) );
    return Strip;
}
SImage Draw( const SPicture& Picture )
{
    switch ( Picture.Kind )
    {
    case SPicture::WINDOW:
        return Face( Picture.nWidth, Picture.nHeight, Argb( 232, 220, 192 ), Argb( 92, 64, 36 ), Argb( 250, 244, 226 ), 3 );
    case SPicture::BUTTON:
    {
        // Four looks side by side, as a button shows its states: normal,
        // pressed (darker), under the pointer (lighter) and disabled (grey).
        const uint32_t w = Picture.nWidth, h = Picture.nHeight;
        const SImage Looks[4] = {
            Face( w, h, Argb( 107, 78, 46 ), Argb( 52, 34, 18 ), Argb( 160, 124, 80 ), 2 ),
            Face( w, h, Argb( 72, 50, 28 ), Argb( 30, 20, 10 ), Argb( 110, 84, 54 ), 2 ),
            Face( w, h, Argb( 140, 106, 66 ), Argb( 62, 42, 22 ), Argb( 200, 166, 116 ), 2 ),
            Face( w, h, Argb( 110, 104, 96 ), Argb( 70, 66, 60 ), Argb( 140, 134, 126 ), 2 ),
        };
        return SideBySide( Looks );
    }
    case SPicture::TAB:
    {
        // The four looks of a button: a tab behind its page, the open tab
        // of the page on show (as a latched button shows pressed), a tab
        // under the pointer and a disabled one.
        const uint32_t w = Picture.nWidth, h = Picture.nHeight;
        const SImage Looks[4] = {
            Tab( w, h, Argb( 96, 72, 44 ), Argb( 52, 34, 18 ), Argb( 140, 110, 72 ), Argb( 112, 86, 54 ), false ),
            Tab( w, h, Argb( 124, 88, 48 ), Argb( 52, 34, 18 ), Argb( 240, 222, 180 ), Argb( 136, 100, 60 ), true ),
            Tab( w, h, Argb( 122, 92, 58 ), Argb( 62, 42, 22 ), Argb( 180, 146, 100 ), Argb( 136, 104, 68 ), false ),
            Tab( w, h, Argb( 110, 104, 96 ), Argb( 70, 66, 60 ), Argb( 140, 134, 126 ), Argb( 120, 114, 106 ), false ),
        };
        return SideBySide( Looks );
    }
    case SPicture::SLOT:
        return Face( Picture.nWidth, Picture.nHeight, Argb( 70, 70, 70 ), Argb( 30, 30, 30 ), Argb( 120, 120, 120 ), 2 );
    case SPicture::BANNER:
    default:
        // Light, as the windows are: the phases' titles are dark.
        return Face( Picture.nWidth, Picture.nHeight, Argb( 232, 220, 192, 240 ), Argb( 92, 64, 36 ), Argb( 250, 244, 226 ), 2 );
    }
}
} // namespace

int main( int nArguments, char** ppArguments )
{
    const std::filesystem::path Data = nArguments > 1 ? ppArguments[1] : PALANDRY_DATA_DIR;
    const std::filesystem::path Folder = Data / "gfx" / "interface" / "mapscreen";
    std::filesystem::create_directories( Folder );
    bool bGood = true;
    for ( const SPicture& Picture : PICTURES )
    {
        std::string Error;
        const std::string Name = ( Folder / ( std::string( Picture.pName ) + ".png" ) ).string();
        if ( !image::WritePNG( Name, Draw( Picture ), Error ) )
        {
            std::fprintf( stderr, "%s: %s\n", Name.c_str(), Error.c_str() );
            bGood = false;
        }
    }
    return bGood ? 0 : 1;
}
