#ifndef PLATFORM_TEXT_TEXTIMAGE_H
#define PLATFORM_TEXT_TEXTIMAGE_H

// A 32-bit ARGB picture in memory (0xAARRGGBB per pixel, rows from the top)
// that text is drawn into and that a texture is then made from.

#include <cstdint>
#include <vector>

namespace platform
{

class CTextImage
{
public:
    CTextImage() = default;
    CTextImage( int nWidth, int nHeight, std::uint32_t nFill = 0 )
        : _nWidth( nWidth > 0 ? nWidth : 0 ), _nHeight( nHeight > 0 ? nHeight : 0 ),
          _Pixels( static_cast<std::size_t>( _nWidth ) * _nHeight, nFill ) {}

    int GetWidth() const { return _nWidth; }
    int GetHeight() const { return _nHeight; }
    std::uint32_t* GetData() { return _Pixels.data(); }
    const std::uint32_t* GetData() const { return _Pixels.data(); }
    std::uint32_t GetPixel( int x, int y ) const { return _Pixels[static_cast<std::size_t>( y ) * _nWidth + x]; }
    void Fill( std::uint32_t nColor ) { _Pixels.assign( _Pixels.size(), nColor ); }

private:
    int _nWidth = 0;
    int _nHeight = 0;
    std::vector<std::uint32_t> _Pixels;
};

} // namespace platform

#endif
