#ifndef MORVANE_SYSTEM_SOUND_H
#define MORVANE_SYSTEM_SOUND_H

// CSound: the sound bank. Every sound is loaded once from a WAV file under a
// sound number (0 to 255) and then played, stopped and adjusted by that
// number. Volumes are 0 (silent) to 10000 (full), applied as hundredths of a
// decibel below full; pans run from -10000 (left only) to 10000 (right
// only). GetSound hands out the installed bank, a silent one by default.

#include "foundation/string.h"

class CSound
{
public:
    // The highest sound number plus one.
    static constexpr int SOUND_NUMBERS = 256;
    // Loaded sounds a bank holds at most.
    static constexpr int TRACKS = 128;
    // Copies of one polyphonic sound that may play at once.
    static constexpr int SLOTS = 64;
    static constexpr int FULL_VOLUME = 10000;

    CSound();
    virtual ~CSound();
    CSound( const CSound& ) = delete;
    CSound& operator=( const CSound& ) = delete;

    // Loads the file as the sound of the number; a polyphonic sound may play
    // several times at once. False when the file is missing or malformed,
    // the number is out of range or the bank is full; the number then plays
    // nothing.
    virtual bool Load( int nSound, const CString& FileName, bool bPolyphonic ) = 0;
    virtual void Unload( int nSound ) = 0;
    virtual void Play( int nSound, bool bLoop, int nVolume, int nPan ) = 0;
    // Plays one of the sounds, chosen by rand().
    virtual void PlayRandom( int n0, int n1, int n2, int n3, int n4 );
    virtual void PlayRandom( int n0, int n1, int n2, int n3 );
    virtual void PlayRandom( int n0, int n1, int n2 );
    virtual void PlayRandom( int n0, int n1 );
    // Once, at the default volume, pan 128.
    virtual void Play( int nSound );
    virtual void Stop( int nSound ) = 0;
    virtual void Pause( int nSound ) = 0;
    virtual void Resume( int nSound ) = 0;
    // Clamped to 100 to 200000 Hz.
    virtual void SetFrequency( int nSound, int nHertz ) = 0;
    // Clamped to -10000 to 10000.
    virtual void SetPan( int nSound, int nPan ) = 0;
    // A level from the main loop (volume x master volume, 0 to 1): the
    // fourth root of the level becomes the percentage.
    virtual void SetVolume( float fLevel ) = 0;
    // The default volume becomes the percentage unchanged here; a bank sets
    // percent x 100 on every loaded sound.
    virtual void SetVolume( int nPercent );
    virtual void SetTrackVolume( int nTrack, int nVolume ) = 0;
    virtual bool IsPlaying( int nSound ) = 0;
    virtual void Enable( bool bEnable );

    int GetDefaultVolume() const { return _nDefaultVolume; }
    bool IsEnabled() const { return _bEnabled; }

protected:
    int _nDefaultVolume;
    bool _bEnabled;
};

// Accepts every call and plays nothing.
class CNullSound : public CSound
{
public:
    bool Load( int nSound, const CString& FileName, bool bPolyphonic ) override;
    void Unload( int nSound ) override;
    void Play( int nSound, bool bLoop, int nVolume, int nPan ) override;
    using CSound::Play;
    void Stop( int nSound ) override;
    void Pause( int nSound ) override;
    void Resume( int nSound ) override;
    void SetFrequency( int nSound, int nHertz ) override;
    void SetPan( int nSound, int nPan ) override;
    void SetVolume( float fLevel ) override;
    using CSound::SetVolume;
    void SetTrackVolume( int nTrack, int nVolume ) override;
    bool IsPlaying( int nSound ) override;
};

// The percentage for a level: the integer part of the level's fourth root
// times 100 (0.0625 gives 50).
int SoundLevelToPercent( float fLevel );

// The installed bank; a CNullSound is made on first use.
CSound* GetSound();
// Installs the bank (owned); the previous one is deleted when it differs.
void SetSound( CSound* pSound );

#endif
