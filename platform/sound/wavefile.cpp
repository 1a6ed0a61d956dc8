/*
 * Checks a WAV image in memory and copies its format and samples out. One pass over the chunks
 * finds the format and the samples, then the format is checked, and the result is written only
 * after the last check.
 */
#include "platform/sound/wavefile.h"

#include <cstring>

namespace
{

uint32_t ReadU32( const uint8_t* p )
{
    return uint32_t( p[0] ) | ( uint32_t( p[1] ) << 8 ) | ( uint32_t( p[2] ) << 16 ) | ( uint32_t( p[3] ) << 24 );
}

uint16_t ReadU16( const uint8_t* p )
{
    return uint16_t( p[0] | ( p[1] << 8 ) );
}

} // namespace

bool ParseWave( const uint8_t* pData, size_t nSize, TWaveData& Wave )
{
    if ( !pData || nSize < 12 || std::memcmp( pData, "RIFF", 4 ) != 0 || std::memcmp( pData + 8, "WAVE", 4 ) != 0 )
        return false;
    const uint8_t* pFormat = nullptr;
    size_t nFormatSize = 0;
    const uint8_t* pSamples = nullptr;
    size_t nSampleSize = 0;
    size_t nOffset = 12;
    while ( nOffset + 8 <= nSize && !( pFormat && pSamples ) )
    {
        const uint8_t* pChunk = pData + nOffset;
        const size_t nChunkSize = ReadU32( pChunk + 4 );
        // Cannot wrap below zero, as the loop condition leaves at least the 8 header bytes.
        const size_t nAvailable = nSize - nOffset - 8;
        if ( nChunkSize > nAvailable )
            return false;
        if ( std::memcmp( pChunk, "fmt ", 4 ) == 0 )
        {
            pFormat = pChunk + 8;
            nFormatSize = nChunkSize;
        }
        else if ( std::memcmp( pChunk, "data", 4 ) == 0 )
        {
            pSamples = pChunk + 8;
            nSampleSize = nChunkSize;
        }
        // Chunks start at even offsets: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        nOffset += 8 + nChunkSize + ( nChunkSize & 1 );
    }
    if ( !pFormat || !pSamples || nFormatSize < 16 )
        return false;

    const int nTag = ReadU16( pFormat );
    const int nChannels = ReadU16( pFormat + 2 );
    const uint32_t nRate = ReadU32( pFormat + 4 );
    const int nBlockAlign = ReadU16( pFormat + 12 );
    const int nBits = ReadU16( pFormat + 14 );
    if ( nTag != 1 || ( nChannels != 1 && nChannels != 2 ) || ( nBits != 8 && nBits != 16 ) )
        return false;
    // The block size must match exactly, which also keeps zero out of the division below.
    if ( nRate < 1 || nRate > 384000 || nBlockAlign != nChannels * nBits / 8 )
        return false;
    // A partial frame at the end is dropped: 10 bytes of 16-bit stereo give 2 frames, or 8 bytes.
    const size_t nFrames = nSampleSize / size_t( nBlockAlign );
    if ( nFrames == 0 )
        return false;
    Wave.nChannels = nChannels;
    Wave.nRate = int( nRate );
    Wave.nBits = nBits;
    Wave.Samples.assign( pSamples, pSamples + nFrames * size_t( nBlockAlign ) );
    return true;
}
