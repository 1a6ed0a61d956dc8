// Generates the front end's own pictures under data/gfx/frontend: the
// backdrops of the main menu, of the setup screens and of the credits, the
// logo's quad, the menu's button faces, the panels of the setup windows and
// the frame of the credits. The main menu's and the credits' backdrops (and
// the logo) are drawn by tools/art/backdrops.py; this tool writes the two
// backdrops out as JPEG.
// Usage: frontendgfx DATA PICTURES   (PICTURES: where backdrops.py drew;
// tools/art/rebuild.sh runs both)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "picturetools.h"
#include "platform/render/image.h"

using namespace picturetools;

namespace
{
// A frame of the given thickness inside the rectangle.
void Frame( SImage& Image, int x0, int y0, int x1, int y1, int nThickness, uint32_t nColor )
{
    Rectangle( Image, x0, y0, x1, y0 + nThickness, nColor );
    Rectangle( Image, x0, y1 - nThickness, x1, y1, nColor );
    Rectangle( Image, x0, y0, x0 + nThickness, y1, nColor );
    Rectangle( Image, x1 - nThickness, y0, x1, y1, nColor );
}

// A small deterministic noise for paper grain.
double Grain( int x, int y )
{
    uint32_t h = uint32_t( x ) * 374761393u + uint32_t( y ) * 668265263u;
    h = ( h ^ ( h >> 13 ) ) * 1274126177u;
    return double( ( h ^ ( h >> 16 ) ) & 0xFF ) / 255.0 - 0.5;
}

// Old paper: warm, darker towards the edges.
SImage Paper( int W, int H, int r, int g, int b, double fGrain = 0.05 )
{
    SImage Image = Blank( W, H, 0 );
    for ( int y = 0; y < H; ++y )
        for ( int x = 0; x < W; ++x )
        {
            const double dx = ( x - W / 2.0 ) / ( W / 2.0 ), dy = ( y - H / 2.0 ) / ( H / 2.0 );
            const double Shade = 1.0 - 0.35 * std::min( 1.0, ( dx * dx + dy * dy ) * 0.6 ) + fGrain * Grain( x, y );
            Image.Pixels[size_t( y ) * W + x] = Argb( int( r * Shade ), int( g * Shade ), int( b * Shade ) );
        }
    return Image;
}

// The backdrops are as wide as a screen of 16:9 and shown at the screen's
// height, their sides cropped on a narrower screen (backdrops.py).
constexpr int BACKDROP_WIDTH = 1366, BACKDROP_HEIGHT = 768;

// The setup screens' backdrop: a map table of old paper, darker towards
// its edges. No border: a narrower screen crops the sides.
SImage ScreenBackground()
{
    return Paper( BACKDROP_WIDTH, BACKDROP_HEIGHT, 196, 172, 128 );
}

// The menu's buttons: four looks (normal, pressed, over, disabled) side by
// side, each 256 x 40.
SImage MenuButton()
{
    const int w = 256, h = 40;
    SImage Image = Blank( w * 4, h, 0 );
    const int Looks[4][3] = { { 92, 60, 32 }, { 60, 38, 20 }, { 132, 90, 44 }, { 80, 76, 72 } };
    for ( int k = 0; k < 4; ++k )
    {
        for ( int y = 0; y < h; ++y )
            for ( int x = 0; x < w; ++x )
            {
                const double Light = 1.15 - 0.3 * y / h;
                Image.Pixels[size_t( y ) * w * 4 + size_t( k * w + x )] =
                    Argb( int( Looks[k][0] * Light ), int( Looks[k][1] * Light ), int( Looks[k][2] * Light ), 235 );
            }
        Frame( Image, k * w, 0, k * w + w, h, 2, k == 3 ? Argb( 120, 120, 120 ) : Argb( 212, 176, 92 ) );
    }
    return Image;
}

// A small square button with an arrow (avatar choice, list scrolling):
// four looks of 32 x 32.
SImage ArrowButton( bool bLeft )
{
    const int s = 32;
    SImage Image = Blank( s * 4, s, 0 );
    const int Looks[4][3] = { { 92, 60, 32 }, { 60, 38, 20 }, { 132, 90, 44 }, { 80, 76, 72 } };
    for ( int k = 0; k < 4; ++k )
    {
        Rectangle( Image, k * s, 0, k * s + s, s, Argb( Looks[k][0], Looks[k][1], Looks[k][2] ) );
        Frame( Image, k * s, 0, k * s + s, s, 2, Argb( 212, 176, 92 ) );
        for ( int y = 8; y < 24; ++y )
        {
            const int nHalf = 8 - std::abs( y - 16 );
            const int x0 = bLeft ? 10 + ( 8 - nHalf ) : 22 - ( 8 - nHalf ) - nHalf;
            Rectangle( Image, k * s + x0, y, k * s + x0 + nHalf + 1, y + 1, Argb( 236, 220, 180 ) );
        }
    }
    return Image;
}

// The settings' sliders. The two ends: a minus and a plus button, four
// looks of 20 x 20 each.
SImage SliderEnd( bool bPlus )
{
    const int s = 20;
    SImage Image = Blank( s * 4, s, 0 );
    const int Looks[4][3] = { { 92, 60, 32 }, { 60, 38, 20 }, { 132, 90, 44 }, { 80, 76, 72 } };
    for ( int k = 0; k < 4; ++k )
    {
        Rectangle( Image, k * s, 0, k * s + s, s, Argb( Looks[k][0], Looks[k][1], Looks[k][2] ) );
        Frame( Image, k * s, 0, k * s + s, s, 1, Argb( 212, 176, 92 ) );
        const uint32_t nMark = Argb( 236, 220, 180 );
        Rectangle( Image, k * s + 5, 9, k * s + 15, 11, nMark );
        if ( bPlus )
            Rectangle( Image, k * s + 9, 5, k * s + 11, 15, nMark );
    }
    return Image;
}

// The track between them: a sunken groove across a 260 x 20 strip, with a
// tick at every quarter of the range.
SImage SliderTrack()
{
    const int w = 260, h = 20;
    SImage Image = Blank( w, h, 0 );
    Rectangle( Image, 0, 8, w, 12, Argb( 70, 48, 28 ) );
    Rectangle( Image, 0, 11, w, 12, Argb( 190, 160, 110 ) );
    // The knob's middle travels from 10 to w - 10.
    for ( int nQuarter = 0; nQuarter <= 4; ++nQuarter )
    {
        const int x = 10 + ( w - 20 ) * nQuarter / 4;
        Rectangle( Image, x, 2, x + 1, 7, Argb( 92, 60, 32 ) );
        Rectangle( Image, x, 13, x + 1, 18, Argb( 92, 60, 32 ) );
    }
    return Image;
}

// The knob that shows the value: a brass handle, four looks of 20 x 20.
SImage SliderKnob()
{
    const int s = 20;
    SImage Image = Blank( s * 4, s, 0 );
    const int Looks[4][3] = { { 200, 160, 80 }, { 150, 116, 56 }, { 236, 200, 120 }, { 140, 136, 128 } };
    for ( int k = 0; k < 4; ++k )
    {
        Rectangle( Image, k * s + 4, 1, k * s + 16, 19, Argb( Looks[k][0], Looks[k][1], Looks[k][2] ) );
        Frame( Image, k * s + 4, 1, k * s + 16, 19, 1, Argb( 60, 40, 20 ) );
        Rectangle( Image, k * s + 9, 5, k * s + 11, 15, Argb( 60, 40, 20 ) );
    }
    return Image;
}

// The panel under every setup window: paper with a dark border, slightly
// see-through.
SImage Panel( int W, int H )
{
    // No grain: the panels stay small files.
    SImage Image = Paper( W, H, 220, 200, 160, 0.0 );
    for ( uint32_t& Pixel : Image.Pixels )
        Pixel = ( Pixel & 0x00FFFFFF ) | 0xF0000000;
    Frame( Image, 0, 0, W, H, 4, Argb( 96, 64, 34 ) );
    return Image;
}

// What a set-up window's panel answers to the pointer: nearly clear
// everywhere (the paper under it is drawn on its own) and wholly clear over
// the column where the nations' figures stand (the window's own x0..x1,
// y0..y1), so that the figures there are picked instead of the panel.
SImage FiguresPanelMask( int W, int H, int x0, int y0, int x1, int y1 )
{
    SImage Image = Blank( uint32_t( W ), uint32_t( H ), 0x01000000 );
    for ( int y = y0; y < y1; ++y )
        for ( int x = x0; x < x1; ++x )
            Image.Pixels[size_t( y ) * size_t( W ) + size_t( x )] = 0;
    return Image;
}

// The frame the credits scroll in: 824 x 764, open in the middle.
SImage CreditsBar()
{
    // Low enough for a window 720 pixels high.
    SImage Image = Blank( 824, 704, 0 );
    Frame( Image, 0, 0, 824, 704, 10, Argb( 150, 110, 60 ) );
    Frame( Image, 14, 14, 810, 690, 2, Argb( 212, 176, 92 ) );
    return Image;
}

// One textured quad facing the camera, as an X file: corners from the upper
// left clockwise, the picture's columns from the left to fU and its rows
// from the top down to fV.
std::string QuadMesh( const char* pComment, const char* pName, const float Corners[4][3], float fU, float fV,
                      const std::string& Picture )
{
    char Text[2048];
    std::snprintf( Text, sizeof( Text ), R"(xof 0302txt 0032

// %s
Mesh %s {
 4;
 %g; %g; %g;,
 %g; %g; %g;,
 %g; %g; %g;,
 %g; %g; %g;;
 2;
 3;0,1,2;,
 3;0,2,3;;

 MeshNormals {
  1;
  0.0; 0.0; -1.0;;
  2;
  3;0,0,0;,
  3;0,0,0;;
 }

 MeshTextureCoords {
  4;
  0.0; 0.0;,
  %g; 0.0;,
  %g; %g;,
  0.0; %g;;
 }

 MeshMaterialList {
  1;
  2;
  0,
  0;;
  Material {
   1.0; 1.0; 1.0; 1.0;;
   0.0;
   0.0; 0.0; 0.0;;
   1.0; 1.0; 1.0;;
   TextureFilename {
    "gfx/frontend/%s";
   }
  }
 }
}
)",
                   pComment, pName, Corners[0][0], Corners[0][1], Corners[0][2], Corners[1][0], Corners[1][1],
                   Corners[1][2], Corners[2][0], Corners[2][1], Corners[2][2], Corners[3][0], Corners[3][1],
                   Corners[3][2], double( fU ), double( fU ), double( fV ), double( fV ), Picture.c_str() );
    return Text;
}

// The logo's quad, 1.6 x 0.4 units (512 x 128 pixels on a screen 960
// pixels high: the menu's view is 3 units high). The menu moves the logo by (100, 100, 0): its corners
// are given relative to that, so it lands at the top of the screen.
std::string LogoMesh()
{
    const float Corners[4][3] = { { -100.8f, -98.85f, 0 }, { -99.2f, -98.85f, 0 }, { -99.2f, -99.25f, 0 },
                                  { -100.8f, -99.25f, 0 } };
    return QuadMesh( "The logo of the main menu: one quad facing the camera.", "Logo", Corners, 1.0f, 1.0f, "logo.png" );
}

// A backdrop's quad: 3 units high, the view's height, and as wide as its
// picture's shape asks; the 1366 x 768 picture fills the top left of its
// texture (padded to 2048 x 1024). The menu's own backdrop lies in front of
// the screens' ones (depth 0 against 0.5), so showing it covers them.
std::string BackdropMesh( const std::string& Picture, float fDepth )
{
    const float x = 1.5f * float( BACKDROP_WIDTH ) / float( BACKDROP_HEIGHT );
    const float Corners[4][3] = { { -x, 1.5f, fDepth }, { x, 1.5f, fDepth }, { x, -1.5f, fDepth }, { -x, -1.5f, fDepth } };
    return QuadMesh( "A backdrop of the front end: one quad 3 units high facing the camera, as wide as its picture.",
                     "Backdrop", Corners, float( BACKDROP_WIDTH ) / 2048.0f, float( BACKDROP_HEIGHT ) / 1024.0f, Picture );
}

} // namespace

int main( int nArguments, char** ppArguments )
{
    if ( nArguments != 3 )
    {
        std::fprintf( stderr, "usage: frontendgfx DATA PICTURES (tools/art/rebuild.sh runs it)\n" );
        return 2;
    }
    const std::filesystem::path Data = ppArguments[1];
    const std::filesystem::path Drawn = ppArguments[2];
    const std::filesystem::path Folder = Data / "gfx" / "frontend";
    std::filesystem::create_directories( Folder );
    std::string Error;
    bool bGood = true;
    auto Jpeg = [&]( const char* pName, const SImage& Image ) {
        bGood = bGood && image::WriteJPEG( ( Folder / pName ).string(), Image, 88, Error );
    };
    auto Png = [&]( const char* pName, const SImage& Image ) {
        bGood = bGood && image::WritePNG( ( Folder / pName ).string(), Image, Error );
    };
    for ( const char* pName : { "menubackground", "creditsbackground" } )
    {
        SImage Image;
        bGood = bGood && ReadDrawn( Drawn / ( std::string( pName ) + ".png" ), Image, Error );
        Jpeg( ( std::string( pName ) + ".jpg" ).c_str(), Image );
    }
    Jpeg( "screenbackground.jpg", ScreenBackground() );
    Png( "menubutton.png", MenuButton() );
    Png( "arrowleft.png", ArrowButton( true ) );
    Png( "arrowright.png", ArrowButton( false ) );
    Png( "panel.png", Panel( 512, 512 ) );
    Png( "widepanel.png", Panel( 960, 640 ) );
    Png( "smallpanel.png", Panel( 400, 180 ) );
    Png( "loadpanel.png", Panel( 400, 216 ) );
    // The computer player chooser's, with room for the player's figure.
    Png( "chooserpanel.png", Panel( 400, 320 ) );
    // The single-player window's figures, and those of the host game
    // window's nation rows.
    Png( "widepanel_figures.png", FiguresPanelMask( 960, 640, 480, 40, 570, 540 ) );
    Png( "widepanel_hostfigures.png", FiguresPanelMask( 960, 640, 16, 24, 112, 490 ) );
    Png( "creditsbar.png", CreditsBar() );
    Png( "sliderminus.png", SliderEnd( false ) );
    Png( "sliderplus.png", SliderEnd( true ) );
    Png( "slidertrack.png", SliderTrack() );
    Png( "sliderknob.png", SliderKnob() );
    std::ofstream( Folder / "logo.x" ) << LogoMesh();
    for ( const char* pName : { "menubackground", "screenbackground", "creditsbackground" } )
        std::ofstream( Folder / ( std::string( pName ) + ".x" ) )
            << BackdropMesh( std::string( pName ) + ".jpg", std::string( pName ) == "menubackground" ? 0.0f : 0.5f );
    if ( !bGood )
    {
        std::fprintf( stderr, "frontendgfx: %s\n", Error.c_str() );
        return 1;
    }
    return 0;
}
