/*
 * Keeps the phase clock's numbers: a timer mode picks a pair of limits from two tables, the turn's
 * phase kind picks one of the pair, and saving and loading carry the limits themselves.
 */
#include "adjudication/phaseseconds.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

const int CPhaseSeconds::LONG_PHASE_TIMES[ 3 ] = { 300, 900, 1800 };
const int CPhaseSeconds::SHORT_PHASE_TIMES[ 3 ] = { 60, 300, 600 };

void CPhaseSeconds::SetTimerMode( int nMode )
{
    _nTimerMode = nMode;
    // Mode 2 gives 1800 and 600 seconds; mode 7 falls back to index 1, giving 900 and 300.
    const int nIndex = ( nMode >= 0 && nMode <= 2 ) ? nMode : 1;
    _nLongPhaseTime = LONG_PHASE_TIMES[ nIndex ];
    _nShortPhaseTime = SHORT_PHASE_TIMES[ nIndex ];
}

int CPhaseSeconds::GetLimit( const TPalandryTime& Turn ) const
{
    const int nKind = Turn.GetPhaseKind();
    return ( nKind == TPalandryTime::MOVEMENT_KIND || nKind == TPalandryTime::RESOLUTION_KIND ) ? _nLongPhaseTime
                                                                                              : _nShortPhaseTime;
}

void CPhaseSeconds::Write( CWriter& Writer ) const
{
    Writer.WriteInt( KW_seconds_in_phase, _nSecondsInPhase );
    Writer.WriteInt( KW_long_phase_time, _nLongPhaseTime );
    Writer.WriteInt( KW_short_phase_time, _nShortPhaseTime );
}

bool CPhaseSeconds::ReadToken( CParser& Parser, int nKey )
{
    // Loading leaves the timer mode alone: limits saved under mode 2 come back into a new object
    // that still reports mode 1.
    switch ( nKey )
    {
    case KW_seconds_in_phase:
        Parser.ReadInt( _nSecondsInPhase );
        return true;
    case KW_long_phase_time:
        Parser.ReadInt( _nLongPhaseTime );
        return true;
    case KW_short_phase_time:
        Parser.ReadInt( _nShortPhaseTime );
        return true;
    default:
        return false;
    }
}
