#ifndef PLATFORM_SOUND_AUDIODEVICE_H
#define PLATFORM_SOUND_AUDIODEVICE_H

// The one audio output of the process, shared by the sound bank and the
// music player. It is either the default output device or, for tests and
// headless runs, a loopback device whose mix is rendered into memory on
// request.

#include <memory>

class CAudioDevice
{
public:
    ~CAudioDevice();
    CAudioDevice( const CAudioDevice& ) = delete;
    CAudioDevice& operator=( const CAudioDevice& ) = delete;

    // The shared device, opened on first use and closed when the last user
    // lets go; null when no device can be opened.
    static std::shared_ptr<CAudioDevice> Acquire();
    // From now on Acquire opens a loopback device of the rate (stereo,
    // 16-bit), or, with 0, the default device again. Takes effect for the
    // next device opened.
    static void UseLoopback( int nRate );

    bool IsLoopback() const { return _bLoopback; }
    int GetRate() const { return _nRate; }
    // Mixes the next frames into the buffer (interleaved stereo); loopback
    // devices only.
    void Render( short* pFrames, int nFrames );

private:
    CAudioDevice() = default;

    void* _pDevice = nullptr;
    void* _pContext = nullptr;
    bool _bLoopback = false;
    int _nRate = 0;
};

#endif
