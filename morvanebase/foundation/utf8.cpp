/*
 * Converts text between UTF-16 units and UTF-8 bytes. ToUtf8 joins surrogate pairs into code
 * points and passes them to AppendUtf8; FromUtf8 checks each byte sequence and splits large code
 * points into pairs again. Neither direction reports an error: malformed input turns into U+FFFD,
 * so it does not survive a round trip.
 */
#include "foundation/utf8.h"

#include <cstdint>
#include <vector>

namespace
{
const uint32_t REPLACEMENT = 0xFFFD;

bool IsHighSurrogate( uint32_t nUnit ) { return nUnit >= 0xD800 && nUnit < 0xDC00; }
bool IsLowSurrogate( uint32_t nUnit ) { return nUnit >= 0xDC00 && nUnit < 0xE000; }
}

void AppendUtf8( std::string& Out, uint32_t nCode )
{
    // The code is not checked, so callers must pass no surrogate and nothing above 0x10FFFF.
    // U+00E9 takes the two-byte form C3 A9, U+20AC the three-byte form E2 82 AC.
    if ( nCode < 0x80 )
        Out += static_cast<char>( nCode );
    else if ( nCode < 0x800 )
    {
        Out += static_cast<char>( 0xC0 | ( nCode >> 6 ) );
        Out += static_cast<char>( 0x80 | ( nCode & 0x3F ) );
    }
    else if ( nCode < 0x10000 )
    {
        Out += static_cast<char>( 0xE0 | ( nCode >> 12 ) );
        Out += static_cast<char>( 0x80 | ( ( nCode >> 6 ) & 0x3F ) );
        Out += static_cast<char>( 0x80 | ( nCode & 0x3F ) );
    }
    else
    {
        Out += static_cast<char>( 0xF0 | ( nCode >> 18 ) );
        Out += static_cast<char>( 0x80 | ( ( nCode >> 12 ) & 0x3F ) );
        Out += static_cast<char>( 0x80 | ( ( nCode >> 6 ) & 0x3F ) );
        Out += static_cast<char>( 0x80 | ( nCode & 0x3F ) );
    }
}

std::string ToUtf8( const CString& Text )
{
    std::string Out;
    Out.reserve( Text.GetLength() );
    const int nLength = Text.GetLength();
    for ( int nIndex = 0; nIndex < nLength; ++nIndex )
    {
        const uint32_t nUnit = static_cast<uint16_t>( Text[ nIndex ] );
        // A high surrogate counts only with a low one directly after it; the length test guards
        // that look ahead.
        if ( IsHighSurrogate( nUnit ) && nIndex + 1 < nLength &&
             IsLowSurrogate( static_cast<uint16_t>( Text[ nIndex + 1 ] ) ) )
        {
            const uint32_t nLow = static_cast<uint16_t>( Text[ ++nIndex ] );
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8( Out, 0x10000 + ( ( nUnit - 0xD800 ) << 10 ) + ( nLow - 0xDC00 ) );
        }
        else if ( IsHighSurrogate( nUnit ) || IsLowSurrogate( nUnit ) )
            AppendUtf8( Out, REPLACEMENT );
        else
            AppendUtf8( Out, nUnit );
    }
    return Out;
}

CString FromUtf8( const char* pText, size_t nLength )
{
    // Most texts are plain ASCII: each byte is one unit.
    size_t nAscii = 0;
    while ( nAscii < nLength && static_cast<unsigned char>( pText[ nAscii ] ) < 0x80 )
        ++nAscii;
    if ( nAscii == nLength )
        return CString( pText, static_cast<int>( nLength ) );

    std::vector<TCHAR> Units;
    // No sequence yields more units than it has bytes, so this capacity suffices.
    Units.reserve( nLength );
    const auto* pBytes = reinterpret_cast<const unsigned char*>( pText );
    size_t nIndex = 0;
    while ( nIndex < nLength )
    {
        // The lead byte sets the number of following bytes and the smallest code that needs this
        // length. A stray continuation byte, or a lead from 0xF8 up, gets -1.
        const unsigned char nLead = pBytes[ nIndex ];
        int nMore = 0;
        uint32_t nCode = 0;
        uint32_t nMinimum = 0;
        if ( nLead < 0x80 )
            nCode = nLead;
        else if ( ( nLead & 0xE0 ) == 0xC0 )
            nMore = 1, nCode = nLead & 0x1F, nMinimum = 0x80;
        else if ( ( nLead & 0xF0 ) == 0xE0 )
            nMore = 2, nCode = nLead & 0x0F, nMinimum = 0x800;
        else if ( ( nLead & 0xF8 ) == 0xF0 )
            nMore = 3, nCode = nLead & 0x07, nMinimum = 0x10000;
        else
            nMore = -1;
        // A sequence cut off by the end of the text is bad, and its missing bytes are not read.
        bool bGood = nMore >= 0 && nIndex + nMore < nLength;
        for ( int nStep = 1; bGood && nStep <= nMore; ++nStep )
        {
            const unsigned char nNext = pBytes[ nIndex + nStep ];
            if ( ( nNext & 0xC0 ) != 0x80 )
                bGood = false;
            else
                nCode = ( nCode << 6 ) | ( nNext & 0x3F );
        }
        // Refuses overlong forms, such as C0 80 for zero, as well as encoded surrogates and codes
        // beyond Unicode.
        if ( bGood && ( nCode < nMinimum || nCode > 0x10FFFF || ( nCode >= 0xD800 && nCode < 0xE000 ) ) )
            bGood = false;
        if ( !bGood )
        {
            Units.push_back( static_cast<TCHAR>( REPLACEMENT ) );
            // Only one byte is skipped, so a valid character right behind is kept: E2 82 41 gives
            // two replacements and "A".
            ++nIndex;
            continue;
        }
        if ( nCode >= 0x10000 )
        {
            // 0x1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D
            // DE00.
            nCode -= 0x10000;
            Units.push_back( static_cast<TCHAR>( 0xD800 + ( nCode >> 10 ) ) );
            Units.push_back( static_cast<TCHAR>( 0xDC00 + ( nCode & 0x3FF ) ) );
        }
        else
            Units.push_back( static_cast<TCHAR>( nCode ) );
        nIndex += nMore + 1;
    }
    if ( Units.empty() )
        return CString();
    return CString( Units.data(), static_cast<int>( Units.size() ) );
}
