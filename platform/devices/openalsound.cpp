/*
 * Plays a bank of WAV sounds through OpenAL. A sound number leads through _SoundToTrack to a
 * track, which holds one sample buffer and one or more voices, each with an OpenAL source made
 * when first needed. Loading a file adds a track, or shares the buffer of a track with the same
 * file name; exactly one of the sharing tracks owns the buffer and hands it on when released.
 * Calls for a number without a loaded track do nothing or return a plain failure value. Volumes
 * and pans arrive in hundredths of a decibel and are turned into gains and source positions.
 */
#include "platform/devices/openalsound.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/log.h"
#include "platform/sound/wavefile.h"

namespace
{

// 0 to 10000 as hundredths of a decibel below full.
float VolumeToGain( int nVolume )
{
    nVolume = std::clamp( nVolume, 0, CSound::FULL_VOLUME );
    // The formula would still give a faint gain of 0.00001 at the bottom of the range, so zero is
    // made true silence.
    if ( nVolume == 0 )
        return 0.0f;
    // 2000 below full is 20 decibels down: 10 to the power of -1, a gain of 0.1.
    return static_cast<float>( std::pow( 10.0, ( nVolume - CSound::FULL_VOLUME ) / 2000.0 ) );
}

// The level of the far side against the near side for a mono source placed
// at 0, 5, ..., 60 degrees off centre, as the mixer pans to stereo; past 60
// degrees the far side is silent.
constexpr double PAN_RATIOS[] = { 1.0, 0.802263, 0.64143, 0.509205, 0.399648, 0.30844, 0.232405,
                                  0.169187, 0.117061, 0.0747773, 0.0417962, 0.0167644, 0.0 };

// The angle off centre, in radians, at which the far side has the ratio.
double PanAngle( double fRatio )
{
    constexpr int nSteps = sizeof( PAN_RATIOS ) / sizeof( PAN_RATIOS[0] );
    // The ratios fall from 1 to 0, so the first point not above fRatio closes the interval that
    // contains it. A ratio of 0.5 lies between 0.509205 at 15 degrees and 0.399648 at 20; t is
    // about 0.075, giving about 15.4 degrees.
    for ( int i = 1; i < nSteps; ++i )
    {
        if ( fRatio >= PAN_RATIOS[i] )
        {
            const double a = PAN_RATIOS[i - 1], b = PAN_RATIOS[i];
            // Between the points, interpolate on the decibel scale (the last
            // point, silence, linearly).
            const double t = b > 0.0 ? std::log( a / fRatio ) / std::log( a / b ) : ( a - fRatio ) / a;
            return ( 5.0 * ( i - 1 ) + 5.0 * t ) * M_PI / 180.0;
        }
    }
    return 60.0 * M_PI / 180.0;
}

} // namespace

COpenALSound::COpenALSound()
    : _pDevice( CAudioDevice::Acquire() )
{
    // Track 0 is a real track, so -1 marks a sound number that has none.
    std::fill( std::begin( _SoundToTrack ), std::end( _SoundToTrack ), -1 );
    if ( !_pDevice )
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "No audio device: the sounds stay silent" << std::endl;
}

COpenALSound::~COpenALSound()
{
    // The body runs before the members are destroyed, so sources and buffers are deleted while
    // _pDevice is still held.
    for ( TTrack& Track : _Tracks )
        ReleaseTrack( Track );
}

// Frees the track's OpenAL objects but leaves its entry in _Tracks. The indices in _SoundToTrack
// therefore stay valid, and a zero nBuffer marks the track as unloaded. The entry still counts
// towards TRACKS.
void COpenALSound::ReleaseTrack( TTrack& Track )
{
    for ( TVoice& Voice : Track.Voices )
    {
        if ( Voice.nSource )
        {
            // The sources go before the buffer, because OpenAL refuses to delete a buffer that is
            // still attached to a source.
            alSourceStop( Voice.nSource );
            alDeleteSources( 1, &Voice.nSource );
        }
    }
    Track.Voices.clear();
    if ( Track.nBuffer && Track.bOwnsBuffer )
    {
        // Another track may still share the samples.
        bool bShared = false;
        for ( TTrack& Other : _Tracks )
        {
            if ( &Other != &Track && Other.nBuffer == Track.nBuffer )
            {
                // The first sharer found becomes the owner. With three tracks on one buffer, the
                // ownership moves on at each release and the last one deletes it.
                Other.bOwnsBuffer = true;
                bShared = true;
                break;
            }
        }
        if ( !bShared )
            alDeleteBuffers( 1, &Track.nBuffer );
    }
    Track.nBuffer = 0;
    Track.bOwnsBuffer = false;
}

int COpenALSound::GetTrack( int nSound ) const
{
    return nSound >= 0 && nSound < SOUND_NUMBERS ? _SoundToTrack[nSound] : -1;
}

// Returns null for a number out of range, never loaded or unloaded, so the playing methods need
// only this one check.
COpenALSound::TTrack* COpenALSound::FindTrack( int nSound )
{
    const int nTrack = GetTrack( nSound );
    if ( nTrack < 0 || _Tracks[nTrack].nBuffer == 0 )
        return nullptr;
    return &_Tracks[nTrack];
}

bool COpenALSound::Load( int nSound, const CString& FileName, bool bPolyphonic )
{
    if ( !_pDevice || nSound < 0 || nSound >= SOUND_NUMBERS )
        return false;
    for ( const TTrack& Track : _Tracks )
    {
        // The new track shares the samples without owning them, but has voices of its own.
        // Unloaded tracks keep their file name, hence the test for a buffer.
        if ( Track.nBuffer && Track.FileName == FileName )
            return AddTrack( nSound, FileName, Track.nBuffer, false, Track.bMono, Track.nRate, bPolyphonic );
    }
    CBlob Data;
    try
    {
        CDiscFile File( FileName, FILE_MODE_BINARY, false );
        if ( !File.ReadBlob( Data ) )
        {
            MORVANE_LOG( LOG_SYSTEM_COARSE ) << "Could not read the sound " << FileName << std::endl;
            return false;
        }
    }
    catch ( const CFileException& )
    {
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "Missing sound " << FileName << std::endl;
        return false;
    }
    return LoadFromMemory( nSound, FileName, static_cast<const uint8_t*>( Data.GetData() ), Data.GetSize(), bPolyphonic );
}

bool COpenALSound::LoadFromMemory( int nSound, const CString& Name, const uint8_t* pData, size_t nSize,
                                   bool bPolyphonic )
{
    if ( !_pDevice || nSound < 0 || nSound >= SOUND_NUMBERS )
        return false;
    // AddTrack checks this again for shared sounds, which do not come through here; checking now
    // saves decoding samples that have no place.
    if ( GetTrackCount() >= TRACKS )
    {
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "The sound bank is full; " << Name << " is not loaded" << std::endl;
        return false;
    }
    TWaveData Wave;
    if ( !ParseWave( pData, nSize, Wave ) )
    {
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "Not a playable WAV file: " << Name << std::endl;
        return false;
    }
    ALenum nFormat = 0;
    if ( Wave.nChannels == 1 )
        nFormat = Wave.nBits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    else
        nFormat = Wave.nBits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    // OpenAL keeps an error until it is read, so an older one is cleared first; otherwise it would
    // be blamed on this buffer.
    alGetError();
    ALuint nBuffer = 0;
    alGenBuffers( 1, &nBuffer );
    // OpenAL copies the samples, so Wave may go when the method returns.
    alBufferData( nBuffer, nFormat, Wave.Samples.data(), static_cast<ALsizei>( Wave.Samples.size() ), Wave.nRate );
    if ( alGetError() != AL_NO_ERROR )
    {
        if ( nBuffer )
            alDeleteBuffers( 1, &nBuffer );
        return false;
    }
    return AddTrack( nSound, Name, nBuffer, true, Wave.nChannels == 1, Wave.nRate, bPolyphonic );
}

bool COpenALSound::AddTrack( int nSound, const CString& Name, unsigned int nBuffer, bool bOwnsBuffer, bool bMono,
                             int nRate, bool bPolyphonic )
{
    if ( GetTrackCount() >= TRACKS )
    {
        // An owned buffer passes to this method even on failure, so the caller must not delete it.
        // A shared one still belongs to another track.
        if ( bOwnsBuffer )
            alDeleteBuffers( 1, &nBuffer );
        return false;
    }
    TTrack Track;
    Track.FileName = Name;
    Track.nBuffer = nBuffer;
    Track.bOwnsBuffer = bOwnsBuffer;
    Track.bMono = bMono;
    Track.nRate = nRate;
    Track.bPolyphonic = bPolyphonic;
    // The voices start without sources; EnsureSource makes them when they are needed, so loaded
    // but unplayed sounds use up none of the mixer's.
    Track.Voices.resize( bPolyphonic ? SLOTS : 1 );
    _Tracks.push_back( std::move( Track ) );
    _SoundToTrack[nSound] = GetTrackCount() - 1;
    return true;
}

void COpenALSound::Unload( int nSound )
{
    const int nTrack = GetTrack( nSound );
    if ( nTrack >= 0 )
        ReleaseTrack( _Tracks[nTrack] );
}

bool COpenALSound::IsVoiceBusy( const TVoice& Voice ) const
{
    if ( !Voice.nSource )
        return false;
    ALint nState = AL_STOPPED;
    alGetSourcei( Voice.nSource, AL_SOURCE_STATE, &nState );
    // A paused voice does not count as busy, so IsPlaying reports false for it and Play may take
    // it over.
    return nState == AL_PLAYING;
}

unsigned int COpenALSound::EnsureSource( TVoice& Voice )
{
    if ( !Voice.nSource )
    {
        alGetError();
        ALuint nSource = 0;
        alGenSources( 1, &nSource );
        if ( alGetError() != AL_NO_ERROR )
            return 0;
        // The position is relative to the listener and distance does not weaken the sound, so the
        // position serves for panning alone and AL_GAIN for loudness.
        alSourcei( nSource, AL_SOURCE_RELATIVE, AL_TRUE );
        alSourcef( nSource, AL_ROLLOFF_FACTOR, 0.0f );
        Voice.nSource = nSource;
    }
    return Voice.nSource;
}

void COpenALSound::ApplyPan( unsigned int nSource, int nPan, bool bMono )
{
    // OpenAL does not place stereo buffers in space, so a position would have no effect on them.
    if ( !bMono )
        return;
    // The far side is nPan hundredths of a decibel down: place the source
    // where the mixer's panning gives that ratio between the two sides.
    nPan = std::clamp( nPan, -10000, 10000 );
    const double fRatio = std::pow( 10.0, -std::abs( nPan ) / 2000.0 );
    const double fAngle = PanAngle( fRatio );
    // The source sits on a unit circle in front of the listener, with negative pans to the left. A
    // pan of -602 gives a ratio of 0.5 and an angle of about 15.4 degrees, so x is about -0.27 and
    // z about -0.96.
    const double x = std::sin( fAngle ) * ( nPan < 0 ? -1.0 : 1.0 );
    alSource3f( nSource, AL_POSITION, static_cast<float>( x ), 0.0f, static_cast<float>( -std::cos( fAngle ) ) );
}

void COpenALSound::Play( int nSound, bool bLoop, int nVolume, int nPan )
{
    TTrack* pTrack = FindTrack( nSound );
    if ( !_bEnabled || !pTrack )
        return;
    int nVoice = 0;
    if ( pTrack->bPolyphonic )
    {
        nVoice = -1;
        for ( int i = 0; i < static_cast<int>( pTrack->Voices.size() ); ++i )
        {
            const TVoice& Voice = pTrack->Voices[i];
            // A started loop keeps its voice even if its source is not playing at the moment; Stop
            // clears bLoop and so frees it.
            if ( !IsVoiceBusy( Voice ) && !( Voice.bLoop && Voice.nState == VOICE_STARTED ) )
            {
                nVoice = i;
                break;
            }
        }
        if ( nVoice < 0 )
            nVoice = 0;
    }
    TVoice& Voice = pTrack->Voices[nVoice];
    ALuint nSource = EnsureSource( Voice );
    if ( !nSource && nVoice != 0 )
    {
        // The mixer has no source left: restart the first voice instead.
        nVoice = 0;
        nSource = EnsureSource( pTrack->Voices[0] );
    }
    if ( !nSource )
        return;
    TVoice& Chosen = pTrack->Voices[nVoice];
    // A playing or paused source does not accept another buffer, so it is stopped before AL_BUFFER
    // is set.
    alSourceStop( nSource );
    alSourcei( nSource, AL_BUFFER, static_cast<ALint>( pTrack->nBuffer ) );
    // The gain comes from this call's nVolume alone, not from the level SetVolume stored. The
    // pitch is not touched, so one set by SetFrequency stays on the source.
    alSourcef( nSource, AL_GAIN, VolumeToGain( nVolume ) );
    ApplyPan( nSource, nPan, pTrack->bMono );
    alSourcei( nSource, AL_LOOPING, bLoop ? AL_TRUE : AL_FALSE );
    alSourceRewind( nSource );
    alSourcePlay( nSource );
    Chosen.nState = VOICE_STARTED;
    Chosen.bLoop = bLoop;
    pTrack->nLastVoice = nVoice;
}

int COpenALSound::GetLastVoice( int nSound ) const
{
    const int nTrack = GetTrack( nSound );
    return nTrack >= 0 ? _Tracks[nTrack].nLastVoice : -1;
}

void COpenALSound::Stop( int nSound )
{
    if ( TTrack* pTrack = FindTrack( nSound ) )
    {
        for ( TVoice& Voice : pTrack->Voices )
        {
            if ( Voice.nSource )
                alSourceStop( Voice.nSource );
            // Without this, Play would go on treating a stopped loop's voice as taken.
            Voice.bLoop = false;
        }
    }
}

void COpenALSound::Pause( int nSound )
{
    if ( TTrack* pTrack = FindTrack( nSound ) )
    {
        for ( TVoice& Voice : pTrack->Voices )
        {
            if ( IsVoiceBusy( Voice ) )
            {
                alSourcePause( Voice.nSource );
                Voice.nState = VOICE_PAUSED;
            }
            else
                Voice.nState = VOICE_IDLE;
        }
    }
}

void COpenALSound::Resume( int nSound )
{
    if ( TTrack* pTrack = FindTrack( nSound ) )
    {
        for ( TVoice& Voice : pTrack->Voices )
        {
            if ( Voice.nState == VOICE_PAUSED && Voice.nSource )
                alSourcePlay( Voice.nSource );
        }
    }
}

void COpenALSound::SetFrequency( int nSound, int nHertz )
{
    if ( TTrack* pTrack = FindTrack( nSound ) )
    {
        // The pitch is relative to the rate of the samples: 44100 hertz on a track recorded at
        // 22050 gives 2.0, twice the speed.
        const float fPitch = static_cast<float>( std::clamp( nHertz, 100, 200000 ) ) / static_cast<float>( pTrack->nRate );
        for ( TVoice& Voice : pTrack->Voices )
        {
            // Missing sources are created here, unlike in SetPan and SetTrackVolume, so the pitch
            // is already in place when a voice is first played.
            if ( EnsureSource( Voice ) )
                alSourcef( Voice.nSource, AL_PITCH, fPitch );
        }
    }
}

void COpenALSound::SetPan( int nSound, int nPan )
{
    if ( TTrack* pTrack = FindTrack( nSound ) )
    {
        for ( TVoice& Voice : pTrack->Voices )
        {
            if ( Voice.nSource )
                ApplyPan( Voice.nSource, nPan, pTrack->bMono );
        }
    }
}

void COpenALSound::SetVolume( float fLevel )
{
    SetVolume( SoundLevelToPercent( fLevel ) );
}

void COpenALSound::SetVolume( int nPercent )
{
    // Percent become hundredths of a decibel: 80 gives 8000, which is 20 decibels below full and a
    // gain of 0.1.
    _nDefaultVolume = nPercent * 100;
    for ( int nTrack = 0; nTrack < GetTrackCount(); ++nTrack )
        SetTrackVolume( nTrack, _nDefaultVolume );
}

void COpenALSound::SetTrackVolume( int nTrack, int nVolume )
{
    if ( nTrack < 0 || nTrack >= GetTrackCount() || _Tracks[nTrack].nBuffer == 0 )
        return;
    const float fGain = VolumeToGain( nVolume );
    for ( TVoice& Voice : _Tracks[nTrack].Voices )
    {
        // Only voices that already have a source change, and the next Play on a voice sets its
        // gain anew.
        if ( Voice.nSource )
            alSourcef( Voice.nSource, AL_GAIN, fGain );
    }
}

bool COpenALSound::IsPlaying( int nSound )
{
    TTrack* pTrack = FindTrack( nSound );
    if ( !pTrack )
        return false;
    for ( const TVoice& Voice : pTrack->Voices )
    {
        if ( IsVoiceBusy( Voice ) )
            return true;
    }
    return false;
}
