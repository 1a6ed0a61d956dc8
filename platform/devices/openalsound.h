#ifndef PLATFORM_DEVICES_OPENALSOUND_H
#define PLATFORM_DEVICES_OPENALSOUND_H

// The sound bank on the shared audio device. Each loaded sound is a track
// with one sample buffer and up to 64 voices (one unless polyphonic); a
// voice gets its mixer source when it first plays. Volumes are applied as
// hundredths of a decibel below full, pans as the level of the far side in
// hundredths of a decibel, frequencies as the playback rate.

#include <memory>
#include <vector>

#include "platform/sound/audiodevice.h"
#include "system/sound.h"

class COpenALSound : public CSound
{
public:
    // The bank on the shared device; without a device every load fails and
    // nothing plays.
    COpenALSound();
    ~COpenALSound() override;

    bool HasDevice() const { return _pDevice != nullptr; }
    // The number of loaded tracks.
    int GetTrackCount() const { return static_cast<int>( _Tracks.size() ); }
    // The track of a sound number, or -1.
    int GetTrack( int nSound ) const;

    // Loads a WAV file; a file name loaded before shares that sound's
    // samples. A missing or malformed file is logged and refused.
    bool Load( int nSound, const CString& FileName, bool bPolyphonic ) override;
    // Loads WAV bytes already in memory under the name.
    bool LoadFromMemory( int nSound, const CString& Name, const uint8_t* pData, size_t nSize, bool bPolyphonic );
    void Unload( int nSound ) override;
    void Play( int nSound, bool bLoop, int nVolume, int nPan ) override;
    using CSound::Play;
    void Stop( int nSound ) override;
    void Pause( int nSound ) override;
    void Resume( int nSound ) override;
    void SetFrequency( int nSound, int nHertz ) override;
    void SetPan( int nSound, int nPan ) override;
    void SetVolume( float fLevel ) override;
    void SetVolume( int nPercent ) override;
    void SetTrackVolume( int nTrack, int nVolume ) override;
    bool IsPlaying( int nSound ) override;
    // The voice a sound's last Play used (for tests), or -1.
    int GetLastVoice( int nSound ) const;

private:
    enum EVoiceState { VOICE_IDLE = 0, VOICE_STARTED = 1, VOICE_PAUSED = 2 };
    struct TVoice
    {
        unsigned int nSource = 0;
        EVoiceState nState = VOICE_IDLE;
        bool bLoop = false;
    };
    struct TTrack
    {
        CString FileName;
        unsigned int nBuffer = 0;
        bool bOwnsBuffer = false;
        bool bMono = true;
        int nRate = 0;
        bool bPolyphonic = false;
        int nLastVoice = -1;
        std::vector<TVoice> Voices;
    };

    TTrack* FindTrack( int nSound );
    bool AddTrack( int nSound, const CString& Name, unsigned int nBuffer, bool bOwnsBuffer, bool bMono, int nRate,
                   bool bPolyphonic );
    bool IsVoiceBusy( const TVoice& Voice ) const;
    // The voice's source, made when missing; 0 when none can be made.
    unsigned int EnsureSource( TVoice& Voice );
    void ApplyPan( unsigned int nSource, int nPan, bool bMono );
    void ReleaseTrack( TTrack& Track );

    std::shared_ptr<CAudioDevice> _pDevice;
    std::vector<TTrack> _Tracks;
    int _SoundToTrack[SOUND_NUMBERS];
};

#endif
