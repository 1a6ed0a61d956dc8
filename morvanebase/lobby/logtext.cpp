/*
 * Turns outside text into something a log line or console can show. The input is decoded one UTF-8
 * sequence at a time; printable sequences are copied unchanged, while control characters,
 * direction marks and broken bytes become escapes. The CString form converts to UTF-8 first and
 * shares the same path.
 */
#include "lobby/logtext.h"

#include <cstdio>

#include "foundation/utf8.h"

namespace
{
// Code points that change how the text around them shows: C1 controls,
// line and paragraph separators, directional marks, overrides and isolates,
// and the byte-order mark.
bool IsUnprintable( char32_t c )
{
    return c < 0x20 || c == 0x7F || ( c >= 0x80 && c <= 0x9F ) || c == 0x2028 || c == 0x2029 ||
           ( c >= 0x200B && c <= 0x200F ) || ( c >= 0x202A && c <= 0x202E ) || ( c >= 0x2066 && c <= 0x2069 ) ||
           c == 0xFEFF;
}

std::string Hex( unsigned int nValue, const char* pFormat )
{
    char Text[ 16 ];
    std::snprintf( Text, sizeof( Text ), pFormat, nValue );
    return Text;
}
}

std::string PrintableText( const std::string& Utf8 )
{
    std::string Out;
    Out.reserve( Utf8.size() );
    const auto* p = reinterpret_cast<const unsigned char*>( Utf8.data() );
    const std::size_t nSize = Utf8.size();
    for ( std::size_t i = 0; i < nSize; )
    {
        const unsigned char c = p[ i ];
        // The length of the sequence and its code point.
        int nLength = c < 0x80 ? 1 : ( c & 0xE0 ) == 0xC0 ? 2 : ( c & 0xF0 ) == 0xE0 ? 3 : ( c & 0xF8 ) == 0xF0 ? 4 : 0;
        // Keeps the payload bits of the first byte; each following byte adds six. C3 A9 gives 3,
        // then 3 * 64 + 0x29 = 0xE9.
        char32_t nCode = nLength == 1 ? c : nLength == 2 ? c & 0x1F : nLength == 3 ? c & 0x0F : c & 0x07;
        bool bValid = nLength > 0 && i + std::size_t( nLength ) <= nSize;
        for ( int n = 1; bValid && n < nLength; ++n )
        {
            if ( ( p[ i + n ] & 0xC0 ) != 0x80 )
                bValid = false;
            nCode = ( nCode << 6 ) | ( p[ i + n ] & 0x3F );
        }
        // Overlong forms and surrogates are no UTF-8 either.
        if ( bValid && ( ( nLength == 2 && nCode < 0x80 ) || ( nLength == 3 && nCode < 0x800 ) ||
                         ( nLength == 4 && ( nCode < 0x10000 || nCode > 0x10FFFF ) ) ||
                         ( nCode >= 0xD800 && nCode <= 0xDFFF ) ) )
            bValid = false;
        // Only the first byte is escaped and decoding starts again at the next one, so E2 followed
        // by 41 shows as \xe2A and the good letter is not lost.
        if ( !bValid )
        {
            Out += Hex( c, "\\x%02x" );
            ++i;
            continue;
        }
        if ( !IsUnprintable( nCode ) )
            Out.append( Utf8, i, std::size_t( nLength ) );
        else if ( nCode == '\r' )
            Out += "\\r";
        else if ( nCode == '\n' )
            Out += "\\n";
        else if ( nCode == '\t' )
            Out += "\\t";
        else if ( nCode < 0x80 )
            Out += Hex( unsigned( nCode ), "\\x%02x" );
        else
            Out += Hex( unsigned( nCode ), "\\u{%04x}" );
        i += std::size_t( nLength );
    }
    return Out;
}

std::string PrintableText( const CString& Text )
{
    return PrintableText( ToUtf8( Text ) );
}
