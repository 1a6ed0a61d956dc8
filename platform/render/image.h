#ifndef PLATFORM_RENDER_IMAGE_H
#define PLATFORM_RENDER_IMAGE_H

// Pictures read from files: PNG (libpng), JPEG (libjpeg), and our own
// readers for TGA (with run-length encoding), BMP and DDS (uncompressed and
// DXT1/3/5). Every picture becomes 32-bit pixels, B, G, R, A in memory
// (Direct3D's A8R8G8B8), top row first. Readers refuse pictures beyond a
// size cap; a file name from outside is opened only inside the data folder.

#include <cstdint>
#include <string>
#include <vector>

struct SImage
{
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    std::vector<uint32_t> Pixels; // nWidth x nHeight, ARGB values

    uint32_t At( uint32_t x, uint32_t y ) const { return Pixels[size_t( y ) * nWidth + x]; }
};

namespace image
{
const uint32_t MAX_DIMENSION = 4096;
const size_t MAX_FILE_SIZE = 16u << 20;

// Reads a picture of any supported kind from memory, chosen by its first
// bytes (TGA, which has no signature, is tried last and by extension).
bool Decode( const unsigned char* pData, size_t nSize, const std::string& FileName, SImage& Image,
             std::string& Error );
bool DecodePNG( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error );
bool DecodeJPEG( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error );
bool DecodeTGA( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error );
bool DecodeBMP( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error );
bool DecodeDDS( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error );

// Whether a name may be opened as a data file: relative, no "..", inside the
// current (data) folder once links are followed.
bool IsSafeDataPath( const std::string& Name );
// Reads a regular file named safely, no larger than the cap. Backslashes
// count as folder separators.
bool ReadDataFile( const std::string& Name, std::vector<unsigned char>& Bytes, std::string& Error,
                   size_t nMaxSize = MAX_FILE_SIZE );
bool Load( const std::string& Name, SImage& Image, std::string& Error );

// Writes a PNG file (for screenshots).
bool WritePNG( const std::string& FileName, const SImage& Image, std::string& Error );
// Writes a JPEG file of the quality (1 to 100); alpha is dropped.
bool WriteJPEG( const std::string& FileName, const SImage& Image, int nQuality, std::string& Error );
// Writes an uncompressed 32-bit BMP file.
bool WriteBMP( const std::string& FileName, const SImage& Image, std::string& Error );
} // namespace image

#endif
