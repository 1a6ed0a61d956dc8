#pragma once

// What the picture tools share: colours, blank pictures and filled
// rectangles, on the engine's own picture type.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/image.h"

namespace picturetools
{
// A colour from its channels, each kept within 0 to 255.
inline uint32_t Argb( int r, int g, int b, int a = 255 )
{
    auto Clamp = []( int v ) { return uint32_t( std::clamp( v, 0, 255 ) ); };
    return ( Clamp( a ) << 24 ) | ( Clamp( r ) << 16 ) | ( Clamp( g ) << 8 ) | Clamp( b );
}

inline SImage Blank( uint32_t w, uint32_t h, uint32_t nColor )
{
    SImage Image;
    Image.nWidth = w;
    Image.nHeight = h;
    Image.Pixels.assign( size_t( w ) * h, nColor );
    return Image;
}

// Fills [x0, x1) x [y0, y1), clipped to the picture.
inline void Rectangle( SImage& Image, int x0, int y0, int x1, int y1, uint32_t nColor )
{
    for ( int y = std::max( 0, y0 ); y < std::min( int( Image.nHeight ), y1 ); ++y )
        for ( int x = std::max( 0, x0 ); x < std::min( int( Image.nWidth ), x1 ); ++x )
            Image.Pixels[size_t( y ) * Image.nWidth + x] = nColor;
}

// A picture that tools/art/backdrops.py drew (a PNG in the folder it drew
// into); false, with the reason, when it is missing or unreadable.
inline bool ReadDrawn( const std::filesystem::path& Path, SImage& Image, std::string& Error )
{
    std::ifstream File( Path, std::ios::binary );
    if ( !File )
    {
        Error = Path.string() + " is missing (tools/art/rebuild.sh draws it)";
        return false;
    }
    const std::vector<unsigned char> Bytes( ( std::istreambuf_iterator<char>( File ) ), std::istreambuf_iterator<char>() );
    if ( !image::DecodePNG( Bytes.data(), Bytes.size(), Image, Error ) )
    {
        Error = Path.string() + ": " + Error;
        return false;
    }
    return true;
}
} // namespace picturetools
