/*
 * Picks a random track for the turn's phase and starts it when the phase changes, when a track has
 * ended, or when nothing plays and none was tried yet. It is meant to be called repeatedly,
 * keeping the last track and a tried flag between calls.
 */
#include "mapscreen/seasonmusic.h"

#include <cstdlib>
#include <vector>

#include "gamemodel/palandrytime.h"
#include "system/music.h"

namespace
{
// Tracks of the season music per pair of phases.
const std::vector<const char*>& SeasonTracksOfPhase( int nPhase )
{
    static const std::vector<const char*> Spring = { "spring_hold.mp3", "spring_life.mp3", "spring_may.mp3",
                                                     "spring_seasonsoverture.mp3", "spring_seed.mp3",
                                                     "spring_ulvospringtune.mp3" };
    static const std::vector<const char*> Summer = { "summer_summervariation.mp3", "summer_swedishsummer.mp3" };
    static const std::vector<const char*> Finale = { "seasons_finale.mp3" };
    static const std::vector<const char*> Fall = { "fall_autumnsagapt1.mp3", "fall_autumnsagapt2.mp3",
                                                   "fall_autumnsagapt3.mp3", "fall_intro_darkertimes.mp3" };
    static const std::vector<const char*> Winter = { "winter_northwind.mp3", "winter_silence.mp3" };
    switch ( nPhase )
    {
    case TPalandryTime::SPRING:
    case TPalandryTime::SPRING_RESOLVE: return Spring;
    case TPalandryTime::SPRING_RETREAT:
    case TPalandryTime::SPRING_RETREAT_RESOLVE: return Summer;
    case TPalandryTime::FALL:
    case TPalandryTime::FALL_RESOLVE: return Finale;
    case TPalandryTime::FALL_RETREAT:
    case TPalandryTime::FALL_RETREAT_RESOLVE: return Fall;
    default: return Winter;
    }
}
} // namespace

void CSeasonMusic::Update( const TPalandryTime& Turn, bool bPhaseChanged )
{
    CMusic* pMusic = GetMusic();
    if ( !pMusic )
        return;
    if ( bPhaseChanged )
        _bTried = false;
    // Polled before the test, so it is asked on each call and not skipped by short-circuiting.
    const bool bEnded = pMusic->PollEnded();
    // _bTried stops a file that will not play from being tried again on every call; a new phase
    // clears it.
    if ( !bPhaseChanged && !bEnded && ( _bTried || pMusic->IsPlaying() ) )
        return;
    const int nPhase = Turn.GetPhase();
    const std::vector<const char*>& Tracks = SeasonTracksOfPhase( nPhase );
    CString Name;
    int nTries = 0;
    do
    {
        // Draws again while the last track comes up, at most 32 times. A list with one track is
        // exempt, as it could only repeat.
        Name = CString( "music\\" ) + CString( Tracks[size_t( std::rand() ) % Tracks.size()] );
    } while ( Tracks.size() > 1 && Name == _LastTrack && ++nTries < 32 );
    _LastTrack = Name;
    _bTried = true;
    pMusic->Stop();
    if ( pMusic->PlayFile( Name ) )
        pMusic->Play();
}
