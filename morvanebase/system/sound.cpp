/*
 * Supplies the shared part of the sound bank: random choice, the default volume and the installed
 * instance. Each PlayRandom picks a number and passes it to the one-argument Play, which forwards
 * to the four-argument Play that a bank implements. GetSound and SetSound share one owning
 * pointer, so a pointer from GetSound is dead once a different bank is installed.
 */
#include "system/sound.h"

#include <cmath>
#include <cstdlib>
#include <memory>

CSound::CSound()
    : _nDefaultVolume( FULL_VOLUME ), _bEnabled( true )
{
}

CSound::~CSound() = default;

void CSound::PlayRandom( int n0, int n1, int n2, int n3, int n4 )
{
    const int Sounds[] = { n0, n1, n2, n3, n4 };
    // The remainder is 0 to 4, matching the five entries; passing a sound twice doubles its
    // chance.
    Play( Sounds[std::rand() % 5] );
}

void CSound::PlayRandom( int n0, int n1, int n2, int n3 )
{
    const int Sounds[] = { n0, n1, n2, n3 };
    Play( Sounds[std::rand() % 4] );
}

void CSound::PlayRandom( int n0, int n1, int n2 )
{
    const int Sounds[] = { n0, n1, n2 };
    Play( Sounds[std::rand() % 3] );
}

void CSound::PlayRandom( int n0, int n1 )
{
    Play( std::rand() % 2 == 0 ? n0 : n1 );
}

void CSound::Play( int nSound )
{
    Play( nSound, false, _nDefaultVolume, 128 );
}

void CSound::SetVolume( int nPercent )
{
    _nDefaultVolume = nPercent;
}

void CSound::Enable( bool bEnable )
{
    _bEnabled = bEnable;
}

bool CNullSound::Load( int, const CString&, bool )
{
    return false;
}

void CNullSound::Unload( int )
{
}

void CNullSound::Play( int, bool, int, int )
{
}

void CNullSound::Stop( int )
{
}

void CNullSound::Pause( int )
{
}

void CNullSound::Resume( int )
{
}

void CNullSound::SetFrequency( int, int )
{
}

void CNullSound::SetPan( int, int )
{
}

void CNullSound::SetVolume( float )
{
}

void CNullSound::SetTrackVolume( int, int )
{
}

bool CNullSound::IsPlaying( int )
{
    return false;
}

int SoundLevelToPercent( float fLevel )
{
    if ( !( fLevel > 0.0f ) )
        return 0;
    if ( fLevel > 1.0f )
        fLevel = 1.0f;
    // For 0.00390625 the two square roots give 0.0625 and 0.25, so the result is 25.
    return static_cast<int>( std::sqrt( std::sqrt( fLevel ) ) * 100.0f );
}

namespace
{

std::unique_ptr<CSound>& AccessSound()
{
    static std::unique_ptr<CSound> s_pSound;
    return s_pSound;
}

} // namespace

CSound* GetSound()
{
    std::unique_ptr<CSound>& pSound = AccessSound();
    if ( !pSound )
        pSound.reset( new CNullSound );
    return pSound.get();
}

void SetSound( CSound* pSound )
{
    std::unique_ptr<CSound>& pInstalled = AccessSound();
    // A null pointer empties the holder, and the next GetSound fills it with a CNullSound.
    if ( pInstalled.get() != pSound )
        pInstalled.reset( pSound );
}
