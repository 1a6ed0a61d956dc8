// Fuzz target: fonts and the text laid out with them. An even first byte
// lays the rest out as UTF-16 text with an installed face (the next bytes
// choose the flags, the box and the height); an odd first byte reads the
// rest as a font file and draws a fixed text with it.
#include "fuzzsupport.h"
#include "platform/text/textfont.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace platform;

namespace
{

void DrawBoth( CTextFont& Font, std::u16string_view Text, unsigned int nFormat, int nBoxWidth )
{
    TTextRect Rect { 2, 3, 2 + nBoxWidth, 3 + 20 };
    Font.DrawText( nullptr, Text, Rect, nFormat | TEXT_CALCRECT, 0xFFFFFFFF );
    CTextImage Image( 48, 24 );
    Rect = { -4, -2, nBoxWidth - 4, 22 };
    Font.DrawText( &Image, Text, Rect, nFormat & ~TEXT_CALCRECT, 0xFF102030 );
    Font.MeasureRun( Text );
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    if ( nSize < 4 )
        return 0;
    const unsigned int nFormat = pData[1] | ( ( pData[1] & 0x80 ) ? static_cast<unsigned int>( TEXT_NOCLIP ) : 0u );
    const int nBoxWidth = static_cast<int>( pData[2] ) - 16;
    const int nHeight = pData[3] % 40;
    if ( ( pData[0] & 1 ) == 0 )
    {
        std::u16string Text( ( nSize - 4 ) / 2, u'\0' );
        std::memcpy( Text.data(), pData + 4, Text.size() * 2 );
        static std::unique_ptr<CTextFont> pFonts[40];
        std::unique_ptr<CTextFont>& pFont = pFonts[nHeight];
        if ( !pFont )
            pFont = CTextFont::Open( "Arial", nHeight );
        if ( pFont )
            DrawBoth( *pFont, Text, nFormat, nBoxWidth );
        return 0;
    }
    std::unique_ptr<CTextFont> pFont = CTextFont::OpenMemory( pData + 4, nSize - 4, nHeight );
    if ( pFont )
        DrawBoth( *pFont, u"Hg \u00e9\u4e2d\nW\U0001F600 x", nFormat, nBoxWidth );
    return 0;
}
