#ifndef PALANDRY_ADJUDICATION_PHASESECONDS_H
#define PALANDRY_ADJUDICATION_PHASESECONDS_H

// CPhaseSeconds: how long a match's phases may last and how long the
// current one has run. The timer mode (short, normal, long) sets the limit
// of an order phase (also while it resolves) and of a retreat or build
// phase; a saved game keeps the seconds run and the two limits, not the
// mode.

#include "gamemodel/palandrytime.h"

class CParser;
class CWriter;

class CPhaseSeconds
{
public:
    // Timer modes (SetTimerMode): 0 short, 1 normal, 2 long; the limits of
    // an order phase and of a retreat or build phase, in seconds.
    static const int LONG_PHASE_TIMES[ 3 ];
    static const int SHORT_PHASE_TIMES[ 3 ];

    // Any other mode counts as normal for the limits (and is kept as given).
    void SetTimerMode( int nMode );
    int GetTimerMode() const { return _nTimerMode; }
    // The limit of the phase the turn stands in.
    int GetLimit( const TPalandryTime& Turn ) const;
    int GetSecondsInPhase() const { return _nSecondsInPhase; }
    void SetSecondsInPhase( int nSeconds ) { _nSecondsInPhase = nSeconds; }

    // The saved game's `seconds_in_phase`, `long_phase_time` and
    // `short_phase_time`; ReadToken reads one of them and says whether the
    // key was one.
    void Write( CWriter& Writer ) const;
    bool ReadToken( CParser& Parser, int nKey );

private:
    int _nTimerMode = 1;
    int _nSecondsInPhase = 0;
    int _nLongPhaseTime = LONG_PHASE_TIMES[ 1 ];
    int _nShortPhaseTime = SHORT_PHASE_TIMES[ 1 ];
};

#endif
