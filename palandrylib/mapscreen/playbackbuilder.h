#ifndef PALANDRY_MAPSCREEN_PLAYBACKBUILDER_H
#define PALANDRY_MAPSCREEN_PLAYBACKBUILDER_H

// CResolutionDirectorFactory: builds the playback of the phase just
// resolved. It reads that phase's truth, adjudicates it once more to learn
// which orders succeeded, puts a marker on the map for every unit and lays
// out the timeline nation after nation: each move or convoy one second
// after the other (the unit sliding just after its arrow shows), then the
// nation's supports; retreats one per second; failures, disbands, builds
// and successful supports after everything else.

#include <memory>

#include "mapscreen/resolutiondirector.h"

class CMarkerController;
class Match;

class CResolutionDirectorFactory
{
public:
    CResolutionDirectorFactory( Match* pMatch, CMarkerController* pMarkers ) : _pMatch( pMatch ), _pMarkers( pMarkers ) {}

    std::unique_ptr<CResolutionDirector> BuildPlayback( CResolutionDirector::TDone Done );

private:
    Match* _pMatch;
    CMarkerController* _pMarkers;
};

#endif
