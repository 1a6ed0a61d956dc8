// Fuzz target: the WAV reader of the sound bank, and what the bank does with
// what it reads: a WAV file the reader takes is loaded into a sample buffer
// of the mixer (OpenAL Soft's loopback device, opened once for the run),
// played once with a pan taken from the input and mixed for a moment. The
// reader promises that the mixer plays whatever it accepts: a file it takes
// and the mixer refuses stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzzsupport.h"
#include "platform/devices/openalsound.h"
#include "platform/sound/audiodevice.h"
#include "platform/sound/wavefile.h"

namespace
{
constexpr int MIX_RATE = 22050;
// A few of the mixer's updates: enough to start, resample and pan the
// sound.
constexpr int MIX_FRAMES = 512;

std::shared_ptr<CAudioDevice>& Device()
{
    static std::shared_ptr<CAudioDevice> s_pDevice = [] {
        CAudioDevice::UseLoopback( MIX_RATE );
        std::shared_ptr<CAudioDevice> pDevice = CAudioDevice::Acquire();
        if ( !pDevice || !pDevice->IsLoopback() )
            std::abort();
        return pDevice;
    }();
    return s_pDevice;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::shared_ptr<CAudioDevice>& pDevice = Device();
    TWaveData Wave;
    const bool bRead = ParseWave(pData, nSize, Wave);
    if (bRead && Wave.GetFrameCount() <= 0)
        __builtin_trap();
    // A bank of its own for every input: the bank keeps a track for every
    // load.
    COpenALSound Sound;
    if (Sound.LoadFromMemory(1, "fuzz.wav", pData, nSize, false) != bRead)
        __builtin_trap();
    if (!bRead)
        return 0;
    const int nPan = nSize > 0 ? (int(pData[nSize - 1]) - 128) * 80 : 0;
    Sound.Play(1, false, 0, nPan);
    std::vector<short> Frames(size_t(MIX_FRAMES) * 2);
    pDevice->Render(Frames.data(), MIX_FRAMES);
    Sound.Stop(1);
    return 0;
}
