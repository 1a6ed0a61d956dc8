// Fuzz target: a music file as the music player's decoder reads it, from
// its first frame to the end of the data. What it decodes must be whole
// 16-bit frames of one or two channels at a rate the decoder knows.
// The seeds are short tones made by sox and encoded by lame as the game's
// music is: mono at 8 and 32 kHz (one with an ID3 tag), stereo at 22 kHz,
// variable rate at 44.1 kHz, and a mono file followed by a stereo one.
#include "fuzzsupport.h"
#include "platform/devices/streammusic.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    const std::vector<uint8_t> File( pData, pData + nSize );
    std::vector<short> Samples;
    int nRate = 0;
    int nChannels = 0;
    if ( !CStreamMusic::DecodeAll( File, Samples, nRate, nChannels ) )
        return 0;
    if ( nRate <= 0 || ( nChannels != 1 && nChannels != 2 ) || Samples.size() % size_t( nChannels ) != 0 )
        std::abort();
    return 0;
}
