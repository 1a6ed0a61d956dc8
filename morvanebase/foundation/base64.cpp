/*
 * Converts bytes to Base64 text and back. The encoder picks characters from the alphabet by 6-bit
 * value, and the decoder looks them up in an inverse table built from that same alphabet, so the
 * two directions agree. Base64TryDecode does the checking and decoding and reports through a
 * result code; Base64Decode calls it and turns a failure into an exception. The two length
 * functions tell a caller how much room to provide, because neither direction is told the size of
 * pOut.
 */
#include "foundation/base64.h"

#include <stdexcept>

namespace
{

const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// One above the largest 6-bit value, 63, and below BAD_VALUE, so a single ">= PAD_VALUE" test
// rejects both padding and foreign characters.
const uint8_t PAD_VALUE = 64;
const uint8_t BAD_VALUE = 255;

struct SDecodeTable
{
    uint8_t Values[256];
    SDecodeTable()
    {
        for ( int i = 0; i < 256; ++i )
            Values[i] = BAD_VALUE;
        for ( int i = 0; i < 64; ++i )
            Values[static_cast<unsigned char>( ALPHABET[i] )] = static_cast<uint8_t>( i );
        Values[static_cast<unsigned char>( '=' )] = PAD_VALUE;
    }
};

const SDecodeTable& GetDecodeTable()
{
    // Built on the first call and shared by later ones.
    static const SDecodeTable Table;
    return Table;
}

} // namespace

int Base64EncodedLength( int nBytes )
{
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 = 2 groups, so 8 characters.
    return nBytes <= 0 ? 0 : 4 * ( ( nBytes + 2 ) / 3 );
}

int Base64DecodedCapacity( int nChars )
{
    // An upper bound, since padding is not looked at: "TQ==" yields 3 here but decodes to one
    // byte.
    return nChars <= 0 ? 0 : 3 * ( nChars / 4 );
}

int Base64Encode( char* pOut, const uint8_t* pIn, int nBytes )
{
    if ( !pOut || !pIn || nBytes <= 0 )
        return 0;
    int nOut = 0;
    int i = 0;
    for ( ; i + 3 <= nBytes; i += 3 )
    {
        const uint8_t b0 = pIn[i], b1 = pIn[i + 1], b2 = pIn[i + 2];
        // Three bytes are cut into four 6-bit indexes: 77, 97, 110 become 19, 22, 5, 46, which is
        // "TWFu".
        pOut[nOut++] = ALPHABET[b0 >> 2];
        pOut[nOut++] = ALPHABET[( ( b0 & 3 ) << 4 ) | ( b1 >> 4 )];
        pOut[nOut++] = ALPHABET[( ( b1 & 15 ) << 2 ) | ( b2 >> 6 )];
        pOut[nOut++] = ALPHABET[b2 & 63];
    }
    const int nRest = nBytes - i;
    if ( nRest > 0 )
    {
        const uint8_t b0 = pIn[i];
        // A missing second byte counts as zero bits, so the single byte 77 gives indexes 19 and 16
        // and the text "TQ==".
        const uint8_t b1 = nRest == 2 ? pIn[i + 1] : 0;
        pOut[nOut++] = ALPHABET[b0 >> 2];
        pOut[nOut++] = ALPHABET[( ( b0 & 3 ) << 4 ) | ( b1 >> 4 )];
        pOut[nOut++] = nRest == 2 ? ALPHABET[( b1 & 15 ) << 2] : '=';
        pOut[nOut++] = '=';
    }
    return nOut;
}

EBase64Result Base64TryDecode( uint8_t* pOut, const char* pIn, int nChars, int& nDecoded )
{
    nDecoded = 0;
    // Tested before the pointers, so empty input succeeds even when they are null.
    if ( nChars == 0 )
        return BASE64_OK;
    if ( !pOut || !pIn || nChars < 0 )
        return BASE64_BAD_PARAMETER;
    if ( nChars % 4 != 0 )
        return BASE64_BAD_LENGTH;

    const uint8_t* Values = GetDecodeTable().Values;
    int nOut = 0;
    for ( int i = 0; i < nChars; i += 4 )
    {
        const uint8_t a = Values[static_cast<unsigned char>( pIn[i] )];
        const uint8_t b = Values[static_cast<unsigned char>( pIn[i + 1] )];
        const uint8_t c = Values[static_cast<unsigned char>( pIn[i + 2] )];
        const uint8_t d = Values[static_cast<unsigned char>( pIn[i + 3] )];
        const bool bLastGroup = i + 4 == nChars;
        // Padding only at the end of the last group: "xx==" or "xxx=".
        if ( a >= PAD_VALUE || b >= PAD_VALUE || c == BAD_VALUE || d == BAD_VALUE )
            return BASE64_BAD_CHARACTER;
        if ( ( c == PAD_VALUE || d == PAD_VALUE ) && !bLastGroup )
            return BASE64_BAD_CHARACTER;
        if ( c == PAD_VALUE && d != PAD_VALUE )
            return BASE64_BAD_CHARACTER;

        // Each byte joins the low bits of one value to the high bits of the next; the casts drop
        // what is shifted past bit 7. For "TQ==", 19 << 2 is 76 and 16 >> 4 is 1, giving 77.
        pOut[nOut++] = static_cast<uint8_t>( ( a << 2 ) | ( ( b >> 4 ) & 3 ) );
        if ( c != PAD_VALUE )
            pOut[nOut++] = static_cast<uint8_t>( ( ( c >> 2 ) & 15 ) | ( b << 4 ) );
        if ( d != PAD_VALUE )
            pOut[nOut++] = static_cast<uint8_t>( ( d & 63 ) | ( c << 6 ) );
    }
    nDecoded = nOut;
    return BASE64_OK;
}

int Base64Decode( uint8_t* pOut, const char* pIn, int nChars )
{
    int nDecoded = 0;
    switch ( Base64TryDecode( pOut, pIn, nChars, nDecoded ) )
    {
    case BASE64_OK:
        return nDecoded;
    case BASE64_BAD_PARAMETER:
        throw std::runtime_error( "Invalid parameter" );
    case BASE64_BAD_LENGTH:
        throw std::runtime_error( "Invalid source, size is not a multiple of 4" );
    case BASE64_BAD_CHARACTER:
        // Leaves the switch for the throw below, so every path ends in a return or an exception.
        break;
    }
    throw std::runtime_error( "Invalid source, bad character" );
}
