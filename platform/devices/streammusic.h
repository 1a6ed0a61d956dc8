#ifndef PLATFORM_DEVICES_STREAMMUSIC_H
#define PLATFORM_DEVICES_STREAMMUSIC_H

// The music player: MP3 files decoded and streamed to the shared audio
// device by a thread of the player's own, so the music keeps playing while
// the main loop waits. The end of a track is a flag that PollEnded reads.
// Every player keeps its own state.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/audiodevice.h"
#include "system/music.h"

class CStreamMusic : public CMusic
{
public:
    CStreamMusic();
    ~CStreamMusic() override;

    bool HasDevice() const { return _pDevice != nullptr; }

    bool PlayFile( const CString& FileName ) override;
    bool Play() override;
    bool Stop() override;
    bool Pause() override;
    bool SetVolume( int nVolume ) override;
    using CMusic::SetVolume;
    int GetVolume() override;
    bool SetBalance( int nBalance ) override;
    int GetBalance() override;
    bool PollEnded() override;

    // Decodes a whole MP3 file in memory to 16-bit samples; false when it
    // holds no audio. For tools and measurements.
    static bool DecodeAll( const std::vector<uint8_t>& File, std::vector<short>& Samples, int& nRate, int& nChannels );

private:
    struct TDecoder;

    // The streaming thread: keeps the source's queue filled and marks the
    // end of the track.
    void StreamLoop();
    // Queues decoded audio into free buffers; call with the lock held.
    void FillBuffers();
    // Stops the source, drops its queue and forgets a track's end; call
    // with the lock held.
    void HaltSource();
    // Starts the decoder from the beginning of the loaded file; call with
    // the lock held.
    bool RewindDecoder();
    void ApplyGain();

    std::shared_ptr<CAudioDevice> _pDevice;
    unsigned int _nSource;
    std::vector<unsigned int> _FreeBuffers;
    std::vector<unsigned int> _AllBuffers;
    std::vector<uint8_t> _File;
    std::unique_ptr<TDecoder> _pDecoder;
    bool _bStreaming;          // the source should be sounding
    bool _bDecoderDone;
    bool _bEnded;              // the track ran out; read and cleared under the lock
    int _nVolume;
    int _nBalance;

    std::mutex _Lock;
    std::condition_variable _Wake;
    bool _bQuit;
    std::thread _Thread;
};

#endif
