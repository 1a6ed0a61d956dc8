#ifndef PALANDRY_MAPSCREEN_SEASONMUSIC_H
#define PALANDRY_MAPSCREEN_SEASONMUSIC_H

// CSeasonMusic: the music of the game screen, a track of the season the
// phase falls in, another one at random when a phase begins or the last
// track has ended (not the same twice running where the season has more).

#include "foundation/string.h"

class TPalandryTime;

class CSeasonMusic
{
public:
    void Update( const TPalandryTime& Turn, bool bPhaseChanged );

private:
    CString _LastTrack;
};

#endif
