// Fuzz target: the WAV reader of the sound bank.
#include <cstddef>
#include <cstdint>

#include "fuzzsupport.h"
#include "platform/sound/wavefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    TWaveData Wave;
    if (ParseWave(pData, nSize, Wave) && Wave.GetFrameCount() <= 0)
        __builtin_trap();
    return 0;
}
