#ifndef PLATFORM_SOUND_WAVEFILE_H
#define PLATFORM_SOUND_WAVEFILE_H

// Reading WAV files: a RIFF "WAVE" file whose chunks are walked and checked
// against the file's size. Only uncompressed PCM that the mixer plays is
// accepted: 8 or 16 bits, one or two channels, 1 to 384000 samples a
// second, a consistent block size and at least one whole sample frame.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TWaveData
{
    int nChannels = 0;
    int nRate = 0;
    int nBits = 0;
    // Whole sample frames only.
    std::vector<uint8_t> Samples;

    int GetFrameCount() const { return nChannels && nBits ? int( Samples.size() / ( nChannels * nBits / 8 ) ) : 0; }
};

// False, with the data untouched, for anything else.
bool ParseWave( const uint8_t* pData, size_t nSize, TWaveData& Wave );

#endif
