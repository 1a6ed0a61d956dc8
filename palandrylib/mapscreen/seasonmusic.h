#ifndef PALANDRY_MAPSCREEN_SEASONMUSIC_H
#define PALANDRY_MAPSCREEN_SEASONMUSIC_H

// CSeasonMusic: the music of the game screen, a track of the season the
// phase falls in, another one at random when a phase begins or the last
// track has ended (not the same twice running where the season has more).
// A track that could not be started (no player, a missing file) is not
// tried again before the next phase: a track is read whole from disc, far
// too much work for every frame.

#include "foundation/string.h"

class TPalandryTime;

class CSeasonMusic
{
public:
    void Update( const TPalandryTime& Turn, bool bPhaseChanged );

private:
    CString _LastTrack;
    bool _bTried = false; // since the phase began
};

#endif
