#ifndef MORVANE_FOUNDATION_BASE64_H
#define MORVANE_FOUNDATION_BASE64_H

// Base64 (alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks).

#include <cstdint>

// 4 x ceiling(nBytes / 3).
int Base64EncodedLength( int nBytes );

// Largest number of bytes that nChars characters decode to: 3 x nChars / 4.
int Base64DecodedCapacity( int nChars );

// Writes the encoded characters of the bytes; returns how many (no terminator).
int Base64Encode( char* pOut, const uint8_t* pIn, int nBytes );

// Result of checking and decoding Base64 text.
enum EBase64Result
{
    BASE64_OK = 0,
    BASE64_BAD_PARAMETER,   // missing input or output
    BASE64_BAD_LENGTH,      // length not a multiple of 4
    BASE64_BAD_CHARACTER    // character outside the alphabet or misplaced "="
};

// Decodes nChars characters into pOut (room for Base64DecodedCapacity bytes)
// and stores the number of real bytes in nDecoded. Nothing is guaranteed
// about pOut unless the result is BASE64_OK.
EBase64Result Base64TryDecode( uint8_t* pOut, const char* pIn, int nChars, int& nDecoded );

// The same, throwing std::runtime_error on failure: "Invalid parameter",
// "Invalid source, size is not a multiple of 4" or "Invalid source, bad
// character". Returns the number of real bytes.
int Base64Decode( uint8_t* pOut, const char* pIn, int nChars );

#endif
