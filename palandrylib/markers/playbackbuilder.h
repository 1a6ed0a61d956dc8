#ifndef PALANDRY_MARKERS_PLAYBACKBUILDER_H
#define PALANDRY_MARKERS_PLAYBACKBUILDER_H

// CResolutionDirectorFactory: builds the playback of the phase just
// resolved. It reads that phase's truth and the match's resolution of it
// (which orders succeeded), puts a marker on the map for every unit and lays
// out the timeline nation after nation: each move or convoy one second
// after the other (the unit sliding just after its arrow shows), then the
// nation's supports; retreats one per second; failures, disbands, builds
// and successful supports after everything else. The immediate playback
// only shows every order at once, for a fixed length.

#include <functional>
#include <memory>

#include "adjudication/resolution.h"
#include "markers/resolutiondirector.h"

class CExpressionSet;
class CMarkerController;
class Match;
class TNation;

class CResolutionDirectorFactory
{
public:
    CResolutionDirectorFactory( Match* pMatch, CMarkerController* pMarkers ) : _pMatch( pMatch ), _pMarkers( pMarkers ) {}

    std::unique_ptr<CResolutionDirector> BuildPlayback( CResolutionDirector::TDone Done );
    // Every order's marker, shown when the playback is finished.
    std::unique_ptr<CResolutionDirector> BuildImmediatePlayback( CResolutionDirector::TDone Done );

private:
    // One order of a nation in the resolved phase, with what the
    // resolution decided of the unit in its province (null when the phase
    // was no movement phase or no unit stood there).
    struct SOrder
    {
        CResolutionDirector& Director;
        const CExpression& Order;
        const CResolution::SOrder* pOutcome;
        const CDimension& Context;
    };
    using TNationVisitor = std::function<void( TNation* pNation, const CExpressionSet& Own )>;
    using TOrderVisitor = std::function<void( const SOrder& Order )>;
    // Makes the director and the markers of the phase's units, then visits
    // every nation (null nation first) and each of its orders in map order.
    std::unique_ptr<CResolutionDirector> Walk( CResolutionDirector::TDone Done, bool bFixedLength,
                                               const TNationVisitor& OnNation, const TOrderVisitor& OnOrder );

    Match* _pMatch;
    CMarkerController* _pMarkers;
};

#endif
