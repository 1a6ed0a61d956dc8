/*
 * Makes test sounds as complete WAV images without touching the disk. Sine computes the samples
 * and hands them to Build, which puts a 44-byte header before them. The Put helpers only append,
 * so the order of the calls in Build is the layout of the file.
 */
#ifndef PALANDRY_TESTS_PLATFORM_WAVEBUILDER_H
#define PALANDRY_TESTS_PLATFORM_WAVEBUILDER_H

// Builds small WAV files in memory.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testwave
{

// Low byte first, as WAV requires: 22050 (0x5622) becomes 22 56 00 00.
inline void Put32( std::vector<uint8_t>& Out, uint32_t n )
{
    for ( int i = 0; i < 4; ++i )
        Out.push_back( uint8_t( n >> ( 8 * i ) ) );
}

inline void Put16( std::vector<uint8_t>& Out, uint16_t n )
{
    Out.push_back( uint8_t( n ) );
    Out.push_back( uint8_t( n >> 8 ) );
}

inline void PutTag( std::vector<uint8_t>& Out, const char* pTag )
{
    for ( int i = 0; i < 4; ++i )
        Out.push_back( uint8_t( pTag[i] ) );
}

struct TFormat
{
    uint16_t nTag = 1;
    uint16_t nChannels = 1;
    uint32_t nRate = 22050;
    uint16_t nBits = 16;
    // Zero or more is written as given, even if it contradicts the other fields; 16-bit stereo
    // left at -1 gets 4.
    int nBlockAlign = -1;   // -1: channels x bits / 8
};

// A file with a "fmt " chunk and a "data" chunk holding the samples.
inline std::vector<uint8_t> Build( const TFormat& Format, const std::vector<uint8_t>& Samples )
{
    std::vector<uint8_t> Out;
    PutTag( Out, "RIFF" );
    // Holds the place of the RIFF size, which is known only once everything is appended.
    Put32( Out, 0 );
    PutTag( Out, "WAVE" );
    PutTag( Out, "fmt " );
    Put32( Out, 16 );
    Put16( Out, Format.nTag );
    Put16( Out, Format.nChannels );
    Put32( Out, Format.nRate );
    const uint16_t nAlign = uint16_t( Format.nBlockAlign >= 0 ? Format.nBlockAlign : Format.nChannels * Format.nBits / 8 );
    Put32( Out, Format.nRate * nAlign );
    Put16( Out, nAlign );
    Put16( Out, Format.nBits );
    PutTag( Out, "data" );
    Put32( Out, uint32_t( Samples.size() ) );
    Out.insert( Out.end(), Samples.begin(), Samples.end() );
    // RIFF chunks start at even offsets. The pad byte is left out of the data size above but
    // counted in the RIFF size below.
    if ( Samples.size() & 1 )
        Out.push_back( 0 );
    // The size leaves out the "RIFF" tag and itself: 44100 bytes of samples make a file of 44144
    // and a size of 44136.
    const uint32_t nRiff = uint32_t( Out.size() - 8 );
    std::memcpy( Out.data() + 4, &nRiff, 4 );
    return Out;
}

// A mono 16-bit sine of the frequency, amplitude 0.5.
inline std::vector<uint8_t> Sine( int nRate, double fHertz, double fSeconds )
{
    std::vector<uint8_t> Samples;
    const int nFrames = int( nRate * fSeconds );
    for ( int i = 0; i < nFrames; ++i )
    {
        const int16_t n = int16_t( 16383 * std::sin( 2 * M_PI * fHertz * i / nRate ) );
        Put16( Samples, uint16_t( n ) );
    }
    TFormat Format;
    Format.nRate = uint32_t( nRate );
    return Build( Format, Samples );
}

} // namespace testwave

#endif
