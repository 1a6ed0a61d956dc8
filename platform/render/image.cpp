/*
 * Turns picture files into SImage pixels and writes SImage pixels back out as files. Load passes
 * the bytes from ReadDataFile to Decode, which picks a decoder by the leading bytes and, failing
 * those, by the file name. The decoders report failure as false plus a text in Error, and pass the
 * stored width and height through CheckSize before Allocate sizes the pixels. PNG and JPEG rely on
 * libraries whose fatal errors come back by longjmp to a setjmp in the calling function, while
 * TGA, BMP and DDS are parsed here with explicit bounds checks. The writers take the pixels as
 * they stand, top row first.
 */
#include "platform/render/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>
#include <png.h>

#include "foundation/filepath.h"

namespace image
{
namespace
{
// Packs channels into one value with alpha in the top byte. Arguments are not masked, so each must
// be 0 to 255 or it spills into its neighbour: Argb( 255, 128, 0, 255 ) gives 0xFFFF8000.
uint32_t Argb( uint32_t r, uint32_t g, uint32_t b, uint32_t a )
{
    return ( a << 24 ) | ( r << 16 ) | ( g << 8 ) | b;
}

// Accepts sides of 1 to MAX_DIMENSION, which bounds an image at 4096 x 4096 x 4 = 64 MiB of
// pixels. Error is written only on refusal, so a text the caller set beforehand survives a passed
// check.
bool CheckSize( uint64_t nWidth, uint64_t nHeight, std::string& Error )
{
    if ( nWidth == 0 || nHeight == 0 || nWidth > MAX_DIMENSION || nHeight > MAX_DIMENSION )
    {
        Error = "picture size " + std::to_string( nWidth ) + "x" + std::to_string( nHeight ) + " out of range";
        return false;
    }
    return true;
}

// The width is widened to size_t before the product. Pixels are zeroed, so anything a decoder does
// not fill is transparent black.
void Allocate( SImage& Image, uint32_t nWidth, uint32_t nHeight )
{
    Image.nWidth = nWidth;
    Image.nHeight = nHeight;
    Image.Pixels.assign( size_t( nWidth ) * nHeight, 0 );
}

// Assembles the value byte by byte, lowest first, so it works at unaligned addresses and whatever
// the byte order of the machine. The caller must have checked that the bytes exist.
uint32_t Read16( const unsigned char* p )
{
    return uint32_t( p[0] ) | ( uint32_t( p[1] ) << 8 );
}

uint32_t Read32( const unsigned char* p )
{
    return uint32_t( p[0] ) | ( uint32_t( p[1] ) << 8 ) | ( uint32_t( p[2] ) << 16 ) | ( uint32_t( p[3] ) << 24 );
}

// Changes only ASCII letters, so the result does not depend on the locale.
std::string Lower( std::string s )
{
    for ( char& c : s )
        if ( c >= 'A' && c <= 'Z' )
            c = char( c - 'A' + 'a' );
    return s;
}

// Only the tail of s is lowered, so pSuffix itself must be given in lower case: "SKY.TGA" matches
// ".tga", but nothing would match ".TGA". The size test comes first because the substr start would
// wrap for a shorter s.
bool EndsWith( const std::string& s, const char* pSuffix )
{
    const size_t n = std::strlen( pSuffix );
    return s.size() >= n && Lower( s.substr( s.size() - n ) ) == pSuffix;
}

// PNG reading from memory.
struct SPngSource
{
    const unsigned char* pData;
    size_t nSize;
    // Position of the next unread byte. It stays at or below nSize, which keeps the subtraction in
    // PngRead from wrapping.
    size_t nOffset;
};

// libpng calls this for each piece of input it wants. A request for more than is left ends in
// png_error, which does not return, so the copy below runs only with enough bytes.
void PngRead( png_structp pPng, png_bytep pOut, png_size_t nCount )
{
    SPngSource* pSource = static_cast<SPngSource*>( png_get_io_ptr( pPng ) );
    if ( nCount > pSource->nSize - pSource->nOffset )
        png_error( pPng, "truncated PNG data" );
    std::memcpy( pOut, pSource->pData + pSource->nOffset, nCount );
    pSource->nOffset += nCount;
}

// The error pointer is the caller's Error string, handed over when the png struct was created.
// libpng requires that this function not return, hence the jump back to the setjmp in DecodePNG or
// WritePNG.
void PngError( png_structp pPng, png_const_charp pMessage )
{
    std::string* pError = static_cast<std::string*>( png_get_error_ptr( pPng ) );
    *pError = pMessage;
    png_longjmp( pPng, 1 );
}

// An empty handler keeps libpng from printing warnings to stderr, as it does by default; decoding
// goes on.
void PngWarning( png_structp, png_const_charp )
{
}

struct SJpegError
{
    // Must stay the first member: libjpeg knows only the address of Manager, and JpegErrorExit
    // casts that address back to the whole SJpegError.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would end the process. The text is formatted into
// Message before the jump, since the code after setjmp reads it from there.
void JpegErrorExit( j_common_ptr pInfo )
{
    SJpegError* pError = reinterpret_cast<SJpegError*>( pInfo->err );
    ( *pInfo->err->format_message )( pInfo, pError->Message );
    std::longjmp( pError->Jump, 1 );
}

// Takes the place of libjpeg's own message output, so warnings about damaged data are neither
// printed nor counted and do not stop the decoding.
void JpegSilence( j_common_ptr, int )
{
}

// One 4 x 4 block of DXT colour: endpoints and two-bit indices.
void DecodeColourBlock( const unsigned char* p, uint32_t Out[16], bool bFourColours )
{
    // The endpoints are 5-6-5 colours, red in the top bits. Each channel is stretched to 0 to 255,
    // so a red of 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
    const uint32_t c0 = Read16( p ), c1 = Read16( p + 2 );
    uint32_t r[4], g[4], b[4], a[4] = { 255, 255, 255, 255 };
    r[0] = ( ( c0 >> 11 ) & 31 ) * 255 / 31;
    g[0] = ( ( c0 >> 5 ) & 63 ) * 255 / 63;
    b[0] = ( c0 & 31 ) * 255 / 31;
    r[1] = ( ( c1 >> 11 ) & 31 ) * 255 / 31;
    g[1] = ( ( c1 >> 5 ) & 63 ) * 255 / 63;
    b[1] = ( c1 & 31 ) * 255 / 31;
    // In DXT1 the order of the endpoints selects the mode: c0 > c1 gives two blends at one and two
    // thirds, otherwise one midpoint and a transparent black. DXT3 and DXT5 keep alpha in a block
    // of their own, so they pass bFourColours and the order does not matter. With reds 255 and 0
    // the four-colour reds are 255, 0, 170, 85.
    if ( bFourColours || c0 > c1 )
    {
        r[2] = ( 2 * r[0] + r[1] ) / 3;
        g[2] = ( 2 * g[0] + g[1] ) / 3;
        b[2] = ( 2 * b[0] + b[1] ) / 3;
        r[3] = ( r[0] + 2 * r[1] ) / 3;
        g[3] = ( g[0] + 2 * g[1] ) / 3;
        b[3] = ( b[0] + 2 * b[1] ) / 3;
    }
    else
    {
        r[2] = ( r[0] + r[1] ) / 2;
        g[2] = ( g[0] + g[1] ) / 2;
        b[2] = ( b[0] + b[1] ) / 2;
        r[3] = g[3] = b[3] = a[3] = 0;
    }
    const uint32_t nIndices = Read32( p + 4 );
    for ( int i = 0; i < 16; ++i )
    {
        // Texel 0 sits in the lowest two bits, and texels run left to right, then down: texel 5,
        // the second of the second row, uses bits 10 and 11.
        const uint32_t k = ( nIndices >> ( 2 * i ) ) & 3;
        Out[i] = Argb( r[k], g[k], b[k], a[k] );
    }
}
} // namespace

// Reads the header, asks libpng to convert the rows to four 8-bit channels, then lets it write
// straight into Image.Pixels. Data without the signature leaves Image untouched; a later failure
// empties it.
bool DecodePNG( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error )
{
    if ( nSize < 8 || png_sig_cmp( pData, 0, 8 ) != 0 )
    {
        Error = "not a PNG file";
        return false;
    }
    png_structp pPng = png_create_read_struct( PNG_LIBPNG_VER_STRING, &Error, PngError, PngWarning );
    if ( !pPng )
    {
        Error = "libpng could not start";
        return false;
    }
    png_infop pInfo = png_create_info_struct( pPng );
    SPngSource Source = { pData, nSize, 0 };
    // The objects with destructors are declared before setjmp, because a longjmp must not skip
    // over their destruction.
    std::vector<png_bytep> Rows;
    std::vector<unsigned char> Buffer;
    bool bGood = false;
    // setjmp returns 0 on the first pass; when PngError jumps here it returns 1, the block is
    // skipped and control falls to the cleanup below.
    if ( pInfo && setjmp( png_jmpbuf( pPng ) ) == 0 )
    {
        png_set_read_fn( pPng, &Source, PngRead );
        // With these limits libpng itself refuses an oversized header during png_read_info, before
        // CheckSize sees it.
        png_set_user_limits( pPng, MAX_DIMENSION, MAX_DIMENSION );
        png_read_info( pPng, pInfo );
        const png_uint_32 nWidth = png_get_image_width( pPng, pInfo );
        const png_uint_32 nHeight = png_get_image_height( pPng, pInfo );
        if ( CheckSize( nWidth, nHeight, Error ) )
        {
            // Everything to 8-bit B, G, R, A.
            png_set_expand( pPng );
            // Together the conversions bring palette, grey, 16-bit and alpha-less pictures to one
            // layout; the 0xFF filler makes pictures without alpha opaque. They must be requested
            // before png_read_update_info, which works them into the row size tested next.
            png_set_strip_16( pPng );
            png_set_gray_to_rgb( pPng );
            png_set_add_alpha( pPng, 0xFF, PNG_FILLER_AFTER );
            png_set_bgr( pPng );
            png_set_interlace_handling( pPng );
            png_read_update_info( pPng, pInfo );
            // The row pointers lead directly into Image.Pixels, so a row of any other length than
            // four bytes per pixel would not fit the buffer.
            if ( png_get_rowbytes( pPng, pInfo ) == size_t( nWidth ) * 4 )
            {
                Allocate( Image, nWidth, nHeight );
                Rows.resize( nHeight );
                for ( png_uint_32 y = 0; y < nHeight; ++y )
                    Rows[y] = reinterpret_cast<png_bytep>( Image.Pixels.data() + size_t( y ) * nWidth );
                png_read_image( pPng, Rows.data() );
                // Set only after the last libpng call that can jump. At a jump the flag therefore
                // still holds the false it had at setjmp, and its value is well defined.
                bGood = true;
            }
            else
                Error = "unexpected PNG row size";
        }
    }
    // Reached on success and after a jump alike, so the libpng structs are released in one place.
    png_destroy_read_struct( &pPng, pInfo ? &pInfo : nullptr, nullptr );
    if ( !bGood )
        Image = SImage();
    return bGood;
}

// Decodes one scanline at a time into Row and widens it to opaque ARGB. Errors raised by libjpeg
// after the setjmp land in its branch, which copies the message, frees the decompressor and
// empties Image.
bool DecodeJPEG( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error )
{
    if ( nSize < 3 || pData[0] != 0xFF || pData[1] != 0xD8 )
    {
        Error = "not a JPEG file";
        return false;
    }
    jpeg_decompress_struct Info;
    SJpegError JpegError;
    Info.err = jpeg_std_error( &JpegError.Manager );
    JpegError.Manager.error_exit = JpegErrorExit;
    JpegError.Manager.emit_message = JpegSilence;
    jpeg_create_decompress( &Info );
    std::vector<unsigned char> Row;
    if ( setjmp( JpegError.Jump ) != 0 )
    {
        Error = JpegError.Message;
        jpeg_destroy_decompress( &Info );
        Image = SImage();
        return false;
    }
    jpeg_mem_src( &Info, pData, static_cast<unsigned long>( nSize ) );
    jpeg_read_header( &Info, TRUE );
    if ( !CheckSize( Info.image_width, Info.image_height, Error ) )
    {
        jpeg_destroy_decompress( &Info );
        return false;
    }
    // Must be set between jpeg_read_header, which fills in defaults, and jpeg_start_decompress,
    // which fixes the output size and component count used below.
    Info.out_color_space = JCS_RGB;
    jpeg_start_decompress( &Info );
    Allocate( Image, Info.output_width, Info.output_height );
    Row.resize( size_t( Info.output_width ) * Info.output_components );
    while ( Info.output_scanline < Info.output_height )
    {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const uint32_t y = Info.output_scanline;
        JSAMPROW pRow = Row.data();
        jpeg_read_scanlines( &Info, &pRow, 1 );
        for ( uint32_t x = 0; x < Info.output_width; ++x )
        {
            const unsigned char* p = Row.data() + size_t( x ) * Info.output_components;
            Image.Pixels[size_t( y ) * Image.nWidth + x] =
                Info.output_components >= 3 ? Argb( p[0], p[1], p[2], 255 ) : Argb( p[0], p[0], p[0], 255 );
        }
    }
    jpeg_finish_decompress( &Info );
    jpeg_destroy_decompress( &Info );
    return true;
}

// Unpacks the pixels in file order into a local vector, then copies them to Image in the
// orientation the descriptor gives. Image is not touched until the data has been read in full.
bool DecodeTGA( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error )
{
    // Preset for the plain returns below; the size check and the truncation branches replace it,
    // and success clears it.
    Error = "not a TGA file";
    if ( nSize < 18 )
        return false;
    const uint32_t nIdLength = pData[0], nColourMapType = pData[1], nType = pData[2];
    const uint32_t nWidth = Read16( pData + 12 ), nHeight = Read16( pData + 14 );
    const uint32_t nBits = pData[16], nDescriptor = pData[17];
    // Types 2 (colour) and 3 (grey) are stored plainly, 10 and 11 are their run-length forms.
    // Subtracting 8 reduces 10 to 2, so one set of depth checks serves both.
    const bool bRle = nType >= 9;
    const uint32_t nBase = bRle ? nType - 8 : nType;
    if ( nColourMapType != 0 || ( nBase != 2 && nBase != 3 ) || ( nType != nBase && nType != nBase + 8 ) )
        return false;
    if ( ( nBase == 2 && nBits != 24 && nBits != 32 ) || ( nBase == 3 && nBits != 8 ) )
        return false;
    if ( !CheckSize( nWidth, nHeight, Error ) )
        return false;
    const uint32_t nBytes = nBits / 8;
    // The optional ID field follows the 18-byte header and is skipped by its length.
    size_t nOffset = 18 + nIdLength;
    const size_t nCount = size_t( nWidth ) * nHeight;
    std::vector<uint32_t> Pixels( nCount );
    // Reads one pixel at nOffset and moves past it, or returns false without moving if it would
    // run over the end. Colour is stored as B, G, R and perhaps A, so the bytes are taken in
    // reverse.
    auto ReadPixel = [&]( uint32_t& Pixel ) {
        if ( nOffset + nBytes > nSize )
            return false;
        const unsigned char* p = pData + nOffset;
        nOffset += nBytes;
        if ( nBytes == 1 )
            Pixel = Argb( p[0], p[0], p[0], 255 );
        else
            Pixel = Argb( p[2], p[1], p[0], nBytes == 4 ? p[3] : 255 );
        return true;
    };
    size_t i = 0;
    while ( i < nCount )
    {
        if ( !bRle )
        {
            if ( !ReadPixel( Pixels[i++] ) )
            {
                Error = "truncated TGA data";
                return false;
            }
            continue;
        }
        if ( nOffset >= nSize )
        {
            Error = "truncated TGA data";
            return false;
        }
        const uint32_t nPacket = pData[nOffset++];
        // The low seven bits hold the run length less one, and the top bit says whether one pixel
        // is repeated: 0x83 repeats the next pixel 4 times, 0x02 is followed by 3 separate pixels.
        // The run is cut to the pixels still wanted, so a last packet that is too long cannot
        // write past the vector. Runs may cross row ends, since i counts through the whole
        // picture.
        const size_t nRun = std::min<size_t>( ( nPacket & 0x7F ) + 1, nCount - i );
        if ( nPacket & 0x80 )
        {
            uint32_t Pixel;
            if ( !ReadPixel( Pixel ) )
            {
                Error = "truncated TGA data";
                return false;
            }
            for ( size_t k = 0; k < nRun; ++k )
                Pixels[i++] = Pixel;
        }
        else
            for ( size_t k = 0; k < nRun; ++k )
                if ( !ReadPixel( Pixels[i++] ) )
                {
                    Error = "truncated TGA data";
                    return false;
                }
    }
    // Bottom-up unless bit 5 of the descriptor says top-down; bit 4 mirrors.
    const bool bTopDown = ( nDescriptor & 0x20 ) != 0, bRightToLeft = ( nDescriptor & 0x10 ) != 0;
    Allocate( Image, nWidth, nHeight );
    for ( uint32_t y = 0; y < nHeight; ++y )
        for ( uint32_t x = 0; x < nWidth; ++x )
        {
            // Maps a target pixel to its stored place: in a bottom-up picture 4 rows high, target
            // row 0 comes from stored row 3.
            const uint32_t sy = bTopDown ? y : nHeight - 1 - y, sx = bRightToLeft ? nWidth - 1 - x : x;
            Image.Pixels[size_t( y ) * nWidth + x] = Pixels[size_t( sy ) * nWidth + sx];
        }
    Error.clear();
    return true;
}

// Handles 8-bit palette, 24-bit and 32-bit pictures. All sizes are checked before Allocate, so a
// refused file leaves Image as it was.
bool DecodeBMP( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error )
{
    Error = "not a supported BMP file";
    if ( nSize < 54 || pData[0] != 'B' || pData[1] != 'M' )
        return false;
    const uint32_t nPixelOffset = Read32( pData + 10 ), nHeaderSize = Read32( pData + 14 );
    // Widened to 64 bits, so a huge header size cannot wrap round and pass the test.
    if ( nHeaderSize < 40 || 14 + uint64_t( nHeaderSize ) > nSize )
        return false;
    const int32_t nWidth = int32_t( Read32( pData + 18 ) ), nRawHeight = int32_t( Read32( pData + 22 ) );
    const uint32_t nBits = Read16( pData + 28 ), nCompression = Read32( pData + 30 );
    uint32_t nColours = Read32( pData + 46 );
    if ( nWidth <= 0 || nRawHeight == 0 || nRawHeight == INT32_MIN )
        return false;
    // A negative height marks rows stored top first; its magnitude is the row count, so -600 means
    // 600 rows.
    const bool bTopDown = nRawHeight < 0;
    const uint32_t nHeight = uint32_t( bTopDown ? -int64_t( nRawHeight ) : nRawHeight );
    if ( !CheckSize( uint32_t( nWidth ), nHeight, Error ) )
        return false;
    // BI_RGB, or BI_BITFIELDS with 32 bits in the usual order.
    if ( !( nCompression == 0 || ( nCompression == 3 && nBits == 32 ) ) )
        return false;
    if ( nBits != 8 && nBits != 24 && nBits != 32 )
        return false;
    std::vector<uint32_t> Palette;
    if ( nBits == 8 )
    {
        // Zero means the full 256 entries for 8-bit pictures. A smaller palette is allowed, and an
        // index beyond it becomes opaque black in the pixel loop.
        if ( nColours == 0 || nColours > 256 )
            nColours = 256;
        const size_t nPaletteOffset = 14 + size_t( nHeaderSize );
        if ( nPaletteOffset + size_t( nColours ) * 4 > nSize )
            return false;
        for ( uint32_t i = 0; i < nColours; ++i )
        {
            const unsigned char* p = pData + nPaletteOffset + i * 4;
            Palette.push_back( Argb( p[2], p[1], p[0], 255 ) );
        }
    }
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes and are stored
    // in ( 72 + 31 ) / 32 * 4 = 12.
    const size_t nStride = ( ( size_t( nWidth ) * nBits + 31 ) / 32 ) * 4;
    // The offset is tested first so that the subtraction after it cannot wrap.
    if ( nPixelOffset > nSize || nStride * nHeight > nSize - nPixelOffset )
    {
        Error = "truncated BMP data";
        return false;
    }
    Allocate( Image, uint32_t( nWidth ), nHeight );
    for ( uint32_t y = 0; y < nHeight; ++y )
    {
        const unsigned char* pRow = pData + nPixelOffset + nStride * ( bTopDown ? y : nHeight - 1 - y );
        for ( uint32_t x = 0; x < uint32_t( nWidth ); ++x )
        {
            uint32_t Pixel;
            if ( nBits == 8 )
                Pixel = pRow[x] < Palette.size() ? Palette[pRow[x]] : 0xFF000000u;
            else if ( nBits == 24 )
                Pixel = Argb( pRow[x * 3 + 2], pRow[x * 3 + 1], pRow[x * 3], 255 );
            else // the fourth byte is alpha only for V4 or later headers
                Pixel = Argb( pRow[x * 4 + 2], pRow[x * 4 + 1], pRow[x * 4], nHeaderSize >= 108 ? pRow[x * 4 + 3] : 255 );
            Image.Pixels[size_t( y ) * uint32_t( nWidth ) + x] = Pixel;
        }
    }
    Error.clear();
    return true;
}

// Decodes the first surface only, either block-compressed or plain with channel masks; bytes after
// it are ignored. The first 128 bytes are the four-byte mark and the 124-byte header.
bool DecodeDDS( const unsigned char* pData, size_t nSize, SImage& Image, std::string& Error )
{
    Error = "not a supported DDS file";
    if ( nSize < 128 || std::memcmp( pData, "DDS ", 4 ) != 0 || Read32( pData + 4 ) != 124 )
        return false;
    const uint32_t nHeight = Read32( pData + 12 ), nWidth = Read32( pData + 16 );
    const uint32_t nFormatFlags = Read32( pData + 80 ), nFourCC = Read32( pData + 84 );
    const uint32_t nBits = Read32( pData + 88 );
    const uint32_t nRedMask = Read32( pData + 92 ), nGreenMask = Read32( pData + 96 ), nBlueMask = Read32( pData + 100 ),
                   nAlphaMask = Read32( pData + 104 );
    if ( !CheckSize( nWidth, nHeight, Error ) )
        return false;
    const unsigned char* p = pData + 128;
    const size_t nLeft = nSize - 128;
    if ( nFormatFlags & 0x4 ) // four-character code: DXT1, DXT3, DXT5
    {
        const int nKind = nFourCC == 0x31545844 ? 1 : nFourCC == 0x33545844 ? 3 : nFourCC == 0x35545844 ? 5 : 0;
        if ( nKind == 0 )
            return false;
        const size_t nBlockBytes = nKind == 1 ? 8 : 16;
        // Partial blocks at the right and bottom edges are stored whole, so the counts round up: a
        // width of 5 needs 2 blocks.
        const uint32_t nBlocksX = ( nWidth + 3 ) / 4, nBlocksY = ( nHeight + 3 ) / 4;
        if ( size_t( nBlocksX ) * nBlocksY * nBlockBytes > nLeft )
        {
            Error = "truncated DDS data";
            return false;
        }
        Allocate( Image, nWidth, nHeight );
        for ( uint32_t by = 0; by < nBlocksY; ++by )
            for ( uint32_t bx = 0; bx < nBlocksX; ++bx )
            {
                const unsigned char* pBlock = p + ( size_t( by ) * nBlocksX + bx ) * nBlockBytes;
                uint32_t Texels[16];
                // DXT1 blocks are colour alone; the 16-byte blocks of DXT3 and DXT5 hold 8 bytes
                // of alpha first, which the branches below put in place of the opaque alpha from
                // this call.
                DecodeColourBlock( pBlock + ( nKind == 1 ? 0 : 8 ), Texels, nKind != 1 );
                if ( nKind == 3 )
                    for ( int i = 0; i < 16; ++i )
                    {
                        // Two texels share a byte, the even one in the low half. Multiplying by 17
                        // spreads 0 to 15 over 0 to 255: 8 becomes 136, 15 becomes 255.
                        const uint32_t a = ( pBlock[i / 2] >> ( 4 * ( i % 2 ) ) ) & 15;
                        Texels[i] = ( Texels[i] & 0xFFFFFF ) | ( ( a * 17 ) << 24 );
                    }
                else if ( nKind == 5 )
                {
                    uint32_t a[8] = { pBlock[0], pBlock[1] };
                    // The order of the two alpha endpoints selects the table. Endpoints 255 and 0
                    // give six blends, the first ( 6 * 255 + 0 ) / 7 = 218; endpoints 0 and 100
                    // give four, 20, 40, 60 and 80, followed by fixed 0 and 255.
                    if ( a[0] > a[1] )
                        for ( int i = 2; i < 8; ++i )
                            a[i] = ( ( 8 - i ) * a[0] + ( i - 1 ) * a[1] ) / 7;
                    else
                    {
                        for ( int i = 2; i < 6; ++i )
                            a[i] = ( ( 6 - i ) * a[0] + ( i - 1 ) * a[1] ) / 5;
                        a[6] = 0;
                        a[7] = 255;
                    }
                    // Sixteen 3-bit indices fill six bytes and straddle byte borders, so they are
                    // gathered into one 64-bit value, lowest byte first, before being picked
                    // apart.
                    uint64_t nBits48 = 0;
                    for ( int i = 0; i < 6; ++i )
                        nBits48 |= uint64_t( pBlock[2 + i] ) << ( 8 * i );
                    for ( int i = 0; i < 16; ++i )
                        Texels[i] = ( Texels[i] & 0xFFFFFF ) | ( a[( nBits48 >> ( 3 * i ) ) & 7] << 24 );
                }
                for ( int i = 0; i < 16; ++i )
                {
                    // Texels of an edge block that lie outside the picture are dropped; without
                    // the test they would land in the next row or past the end.
                    const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    if ( x < nWidth && y < nHeight )
                        Image.Pixels[size_t( y ) * nWidth + x] = Texels[i];
                }
            }
        Error.clear();
        return true;
    }
    // Uncompressed RGB(A) of 32 or 24 bits with masks.
    if ( !( nFormatFlags & 0x40 ) || ( nBits != 32 && nBits != 24 ) )
        return false;
    const size_t nBytes = nBits / 8;
    if ( size_t( nWidth ) * nHeight * nBytes > nLeft )
    {
        Error = "truncated DDS data";
        return false;
    }
    // Extracts the bits under nMask and scales them to 0 to 255; the mask 0x00FF0000 gives a shift
    // of 16 and a maximum of 255. The zero test also protects the loop, which would find no set
    // bit to stop at; a missing channel reads as 255.
    auto Channel = [&]( uint32_t nValue, uint32_t nMask ) -> uint32_t {
        if ( nMask == 0 )
            return 255;
        int nShift = 0;
        while ( !( ( nMask >> nShift ) & 1 ) )
            ++nShift;
        const uint32_t nMax = nMask >> nShift;
        return ( ( nValue & nMask ) >> nShift ) * 255 / nMax;
    };
    const bool bAlpha = ( nFormatFlags & 0x1 ) != 0;
    Allocate( Image, nWidth, nHeight );
    for ( size_t i = 0; i < Image.Pixels.size(); ++i )
    {
        const unsigned char* q = p + i * nBytes;
        // A 24-bit pixel is put together from two reads, since Read32 would touch a fourth byte,
        // beyond the data at the last pixel.
        const uint32_t nValue = nBytes == 4 ? Read32( q ) : ( Read16( q ) | ( uint32_t( q[2] ) << 16 ) );
        Image.Pixels[i] = Argb( Channel( nValue, nRedMask ), Channel( nValue, nGreenMask ), Channel( nValue, nBlueMask ),
                                bAlpha ? Channel( nValue, nAlphaMask ) : 255 );
    }
    Error.clear();
    return true;
}

// Signatures are tried before the name, so a PNG called "x.tga" is still read as PNG. Each test
// checks nSize before touching pData, so empty input ends in an error.
bool Decode( const unsigned char* pData, size_t nSize, const std::string& FileName, SImage& Image,
             std::string& Error )
{
    if ( nSize > MAX_FILE_SIZE )
    {
        Error = "picture file too large";
        return false;
    }
    if ( nSize >= 8 && png_sig_cmp( pData, 0, 8 ) == 0 )
        return DecodePNG( pData, nSize, Image, Error );
    if ( nSize >= 2 && pData[0] == 0xFF && pData[1] == 0xD8 )
        return DecodeJPEG( pData, nSize, Image, Error );
    if ( nSize >= 2 && pData[0] == 'B' && pData[1] == 'M' )
        return DecodeBMP( pData, nSize, Image, Error );
    if ( nSize >= 4 && std::memcmp( pData, "DDS ", 4 ) == 0 )
        return DecodeDDS( pData, nSize, Image, Error );
    // TGA has no leading mark to test, so it needs the extension or an empty name, which stands
    // for data of unknown origin.
    if ( FileName.empty() || EndsWith( FileName, ".tga" ) )
        return DecodeTGA( pData, nSize, Image, Error );
    Error = "unknown picture format";
    return false;
}

// First judges the text of the name, then the place it leads to on disk. The result depends on the
// current folder at the time of the call.
bool IsSafeDataPath( const std::string& Name )
{
    if ( Name.empty() || Name.find( '\0' ) != std::string::npos )
        return false;
    // Backslashes become slashes first, so that "a\..\b" is split into parts and its ".." is found
    // on systems where a backslash is an ordinary character.
    std::string Path = Name;
    for ( char& c : Path )
        if ( c == '\\' )
            c = '/';
    const std::filesystem::path p( Path );
    if ( p.is_absolute() || p.has_root_name() || p.has_root_directory() )
        return false;
    for ( const auto& Part : p )
        if ( Part == ".." )
            return false;
    // Links may not lead outside the data folder either.
    std::error_code Code;
    const std::filesystem::path Root = std::filesystem::weakly_canonical( std::filesystem::current_path(), Code );
    // weakly_canonical resolves links in the part of the path that exists and accepts a missing
    // remainder, so a name need not exist to pass.
    const std::filesystem::path Full = std::filesystem::weakly_canonical( Root / p, Code );
    if ( Code )
        return false;
    const std::string RootText = Root.generic_string(), FullText = Full.generic_string();
    // A shared prefix is not enough: with the root "/data", "/data2/x" begins the same way but has
    // no slash after the root. A root that itself ends in a slash needs no further one.
    return FullText.size() > RootText.size() && FullText.compare( 0, RootText.size(), RootText ) == 0 &&
           ( RootText.back() == '/' || FullText[RootText.size()] == '/' );
}

// Bytes is empty after any failure. An empty file is a success with no bytes, which Decode then
// refuses.
bool ReadDataFile( const std::string& Name, std::vector<unsigned char>& Bytes, std::string& Error, size_t nMaxSize )
{
    Bytes.clear();
    // Separators and letter case as the data names them ("gfx\\FX\\..."),
    // resolved the way every data file is.
    if ( !IsSafeDataPath( Name ) )
    {
        Error = "refused file name " + Name;
        return false;
    }
    std::string Path = Name;
    for ( char& c : Path )
        if ( c == '\\' )
            c = '/';
    Path = ResolveSystemPath( Path );
    std::error_code Code;
    // The path is checked a second time because ResolveSystemPath may return a different one from
    // the name checked above.
    if ( !IsSafeDataPath( Path ) || !std::filesystem::is_regular_file( Path, Code ) )
    {
        Error = "not a file: " + Name;
        return false;
    }
    const uintmax_t nSize = std::filesystem::file_size( Path, Code );
    if ( Code || nSize > nMaxSize )
    {
        Error = "file too large: " + Name;
        return false;
    }
    std::ifstream In( Path, std::ios::binary );
    if ( !In )
    {
        Error = "cannot open " + Name;
        return false;
    }
    Bytes.resize( size_t( nSize ) );
    In.read( reinterpret_cast<char*>( Bytes.data() ), std::streamsize( nSize ) );
    // Fewer bytes than file_size reported counts as a failure, so callers do not get a partly
    // filled buffer.
    if ( size_t( In.gcount() ) != nSize )
    {
        Error = "cannot read " + Name;
        Bytes.clear();
        return false;
    }
    return true;
}

bool Load( const std::string& Name, SImage& Image, std::string& Error )
{
    std::vector<unsigned char> Bytes;
    if ( !ReadDataFile( Name, Bytes, Error ) )
        return false;
    return Decode( Bytes.data(), Bytes.size(), Name, Image, Error );
}

// Hands the rows to libpng without a copy: the pixels lie in memory as B, G, R, A, and png_set_bgr
// makes libpng swap them to the file's order. Image.Pixels must hold nWidth x nHeight values.
bool WritePNG( const std::string& FileName, const SImage& Image, std::string& Error )
{
    FILE* pFile = std::fopen( FileName.c_str(), "wb" );
    if ( !pFile )
    {
        Error = "cannot write " + FileName;
        return false;
    }
    png_structp pPng = png_create_write_struct( PNG_LIBPNG_VER_STRING, &Error, PngError, PngWarning );
    png_infop pInfo = pPng ? png_create_info_struct( pPng ) : nullptr;
    bool bGood = false;
    if ( pInfo && setjmp( png_jmpbuf( pPng ) ) == 0 )
    {
        png_init_io( pPng, pFile );
        png_set_IHDR( pPng, pInfo, Image.nWidth, Image.nHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT );
        png_set_bgr( pPng );
        png_write_info( pPng, pInfo );
        for ( uint32_t y = 0; y < Image.nHeight; ++y )
            png_write_row( pPng, reinterpret_cast<png_const_bytep>( Image.Pixels.data() + size_t( y ) * Image.nWidth ) );
        png_write_end( pPng, pInfo );
        // As in DecodePNG, set after the last call that can jump, so a failed write leaves it
        // false.
        bGood = true;
    }
    png_destroy_write_struct( &pPng, pInfo ? &pInfo : nullptr );
    std::fclose( pFile );
    return bGood;
}

// Converts a row at a time to R, G, B bytes. Both the normal end and the jump after a libjpeg
// error destroy the compressor and close the file.
bool WriteJPEG( const std::string& FileName, const SImage& Image, int nQuality, std::string& Error )
{
    FILE* pFile = std::fopen( FileName.c_str(), "wb" );
    if ( !pFile )
    {
        Error = "cannot write " + FileName;
        return false;
    }
    jpeg_compress_struct Info;
    SJpegError JpegError;
    Info.err = jpeg_std_error( &JpegError.Manager );
    JpegError.Manager.error_exit = JpegErrorExit;
    jpeg_create_compress( &Info );
    std::vector<unsigned char> Row( size_t( Image.nWidth ) * 3 );
    if ( setjmp( JpegError.Jump ) != 0 )
    {
        Error = JpegError.Message;
        jpeg_destroy_compress( &Info );
        std::fclose( pFile );
        return false;
    }
    jpeg_stdio_dest( &Info, pFile );
    Info.image_width = Image.nWidth;
    Info.image_height = Image.nHeight;
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    // Derives the defaults from in_color_space, so the colour space must be set before it, and the
    // quality after it or it would be reset.
    jpeg_set_defaults( &Info );
    jpeg_set_quality( &Info, nQuality, TRUE );
    jpeg_start_compress( &Info, TRUE );
    while ( Info.next_scanline < Info.image_height )
    {
        // next_scanline is advanced by jpeg_write_scanlines, which is what ends the loop.
        const uint32_t* pPixels = Image.Pixels.data() + size_t( Info.next_scanline ) * Image.nWidth;
        for ( uint32_t x = 0; x < Image.nWidth; ++x )
        {
            Row[x * 3] = uint8_t( pPixels[x] >> 16 );
            Row[x * 3 + 1] = uint8_t( pPixels[x] >> 8 );
            Row[x * 3 + 2] = uint8_t( pPixels[x] );
        }
        JSAMPROW pRow = Row.data();
        jpeg_write_scanlines( &Info, &pRow, 1 );
    }
    jpeg_finish_compress( &Info );
    jpeg_destroy_compress( &Info );
    std::fclose( pFile );
    return true;
}

// Writes a 54-byte header and then the pixel array as one block; 32-bit rows need no padding. The
// header is the 40-byte kind, so DecodeBMP reads such a file back as opaque even though the alpha
// bytes are written.
bool WriteBMP( const std::string& FileName, const SImage& Image, std::string& Error )
{
    std::ofstream Out( FileName, std::ios::binary );
    if ( !Out )
    {
        Error = "cannot write " + FileName;
        return false;
    }
    const uint32_t nPixelBytes = Image.nWidth * Image.nHeight * 4;
    // The rest of the header starts as zero, so fields not set below, the compression among them,
    // stay 0.
    unsigned char Header[54] = { 'B', 'M' };
    // Stores a value lowest byte first, as the format demands and Read32 expects. A 2 x 2 picture
    // has 16 pixel bytes, so the file size at offset 2 is 70.
    auto Put32 = [&]( int nAt, uint32_t v ) {
        for ( int i = 0; i < 4; ++i )
            Header[nAt + i] = uint8_t( v >> ( 8 * i ) );
    };
    Put32( 2, 54 + nPixelBytes );
    Put32( 10, 54 );
    Put32( 14, 40 );
    Put32( 18, Image.nWidth );
    Put32( 22, uint32_t( -int32_t( Image.nHeight ) ) ); // top row first
    Header[26] = 1;
    Header[28] = 32;
    Put32( 34, nPixelBytes );
    Out.write( reinterpret_cast<const char*>( Header ), sizeof( Header ) );
    Out.write( reinterpret_cast<const char*>( Image.Pixels.data() ), std::streamsize( nPixelBytes ) );
    return bool( Out );
}
} // namespace image
