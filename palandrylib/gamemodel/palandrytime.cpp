/*
 * Models a point on the game calendar as a year plus a phase index from 0 to 9, and steps,
 * compares, names, writes and reads it. The PHASES table ties each index to its file keyword and
 * its names, so the name getters and both keyword conversions go through it. ReadToken checks year
 * and season before storing them, but the constructors and setters take any integers. The table
 * lookups therefore test the phase first.
 */
#include "gamemodel/palandrytime.h"

#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/gamemodeltext.h"

#include <algorithm>
#include <iterator>

namespace
{
// The latest year a game time read from a file may name.
constexpr int MAX_READ_YEAR = 9999;

struct SPhaseInfo
{
    int _nKeyword;
    const char* _pSeasonName;
    const char* _pShortSeasonName;
    const char* _pDebugName;
};

// The row position is the EPhase value, and lookups index the table with the phase directly, so
// rows must stay in enum order. Files hold the keyword and not the index.
const SPhaseInfo PHASES[ TPalandryTime::NO_OF_PHASES ] = {
    { KW_spring, "Spring", "Spring", "spring" },
    { KW_spring_resolve, "Spring", "Spring", "spring resolve" },
    { KW_spring_retreat, "Spring Retreat", "S Retreat", "spring retreat" },
    { KW_spring_retreat_resolve, "Spring Retreat", "S Retreat", "spring retreat resolve" },
    { KW_fall, "Fall", "Fall", "fall" },
    { KW_fall_resolve, "Fall", "Fall", "fall resolve" },
    { KW_fall_retreat, "Fall Retreat", "F Retreat", "fall retreat" },
    { KW_fall_retreat_resolve, "Fall Retreat", "F Retreat", "fall retreat resolve" },
    { KW_build, "Build", "Build", "build" },
    { KW_build_resolve, "Build", "Build", "build resolve" },
};

bool IsValidPhase( int nPhase )
{
    return nPhase >= 0 && nPhase < TPalandryTime::NO_OF_PHASES;
}

CString Localised( const char* pKey )
{
    return CString( GAMEMODEL_CONTEXT_PALANDRYTIME ).Localise( CString( pKey ) ).GetText( GetScreenLanguage() );
}
}

TPalandryTime::TPalandryTime() : _nYear( 0 ), _nPhase( 0 ) {}

TPalandryTime::TPalandryTime( int nYear, int nPhase ) : _nYear( nYear ), _nPhase( nPhase ) {}

TPalandryTime::TPalandryTime( const TPalandryTime& Other ) : CPersistent(), _nYear( Other._nYear ), _nPhase( Other._nPhase ) {}

TPalandryTime& TPalandryTime::operator=( const TPalandryTime& Other )
{
    _nYear = Other._nYear;
    _nPhase = Other._nPhase;
    return *this;
}

TPalandryTime::~TPalandryTime() {}

bool TPalandryTime::operator<( const TPalandryTime& Other ) const
{
    // The year decides first and the phase only breaks ties: year 1901 phase 9 comes before year
    // 1902 phase 0. The header builds > and >= by negating <= and <, so these two must agree on
    // the same order.
    return _nYear < Other._nYear || ( _nYear == Other._nYear && _nPhase < Other._nPhase );
}

bool TPalandryTime::operator<=( const TPalandryTime& Other ) const
{
    return _nYear < Other._nYear || ( _nYear == Other._nYear && _nPhase <= Other._nPhase );
}

TPalandryTime TPalandryTime::GetNext() const
{
    // The year turns after the last phase: (1901, 9) gives (1902, 0), while (1901, 3) gives (1901,
    // 4).
    if ( _nPhase >= BUILD_RESOLVE )
        return TPalandryTime( _nYear + 1, SPRING );
    return TPalandryTime( _nYear, _nPhase + 1 );
}

TPalandryTime TPalandryTime::GetPrevious() const
{
    // Mirror of GetNext: (1902, 0) gives (1901, 9). The year has no lower limit here.
    if ( _nPhase <= SPRING )
        return TPalandryTime( _nYear - 1, BUILD_RESOLVE );
    return TPalandryTime( _nYear, _nPhase - 1 );
}

TPalandryTime TPalandryTime::GetPreviousOrderPhase() const
{
    TPalandryTime Time = GetPrevious();
    // Resolution phases are the odd indices, so from a valid phase the loop steps back at most
    // once more. From fall (4) it passes 3 and stops at spring retreat (2); from fall resolve (5)
    // it stops at fall (4) at once.
    while ( Time.GetPhaseKind() == RESOLUTION_KIND )
        Time = Time.GetPrevious();
    return Time;
}

bool TPalandryTime::IsResolutionPhase() const
{
    return _nPhase == SPRING_RESOLVE || _nPhase == SPRING_RETREAT_RESOLVE || _nPhase == FALL_RESOLVE ||
           _nPhase == FALL_RETREAT_RESOLVE || _nPhase == BUILD_RESOLVE;
}

int TPalandryTime::GetPhaseKind() const
{
    // The four tests exclude one another, so their order does not matter. A phase outside 0 to 9
    // matches none and gives INVALID_KIND.
    if ( IsMovementPhase() )
        return MOVEMENT_KIND;
    if ( IsRetreatPhase() )
        return RETREAT_KIND;
    if ( IsResolutionPhase() )
        return RESOLUTION_KIND;
    if ( _nPhase == BUILD )
        return BUILD_KIND;
    return INVALID_KIND;
}

CString TPalandryTime::GetSeasonName() const
{
    if ( !IsValidPhase( _nPhase ) )
        return CString();
    return Localised( PHASES[ _nPhase ]._pSeasonName );
}

CString TPalandryTime::GetShortSeasonName() const
{
    if ( !IsValidPhase( _nPhase ) )
        return CString();
    return Localised( PHASES[ _nPhase ]._pShortSeasonName );
}

CString TPalandryTime::GetDebugText() const
{
    CString Text = CString( "Year: " ) + CString( _nYear ) + CString( " Season: " );
    // With a phase out of range the text simply ends after "Season: ".
    if ( IsValidPhase( _nPhase ) )
        Text += CString( PHASES[ _nPhase ]._pDebugName );
    return Text;
}

int TPalandryTime::PhaseFromKeyword( int nKeyword )
{
    for ( int nPhase = 0; nPhase < NO_OF_PHASES; ++nPhase )
        if ( PHASES[ nPhase ]._nKeyword == nKeyword )
            return nPhase;
    // ReadToken looks the keyword up before it calls here, so an unknown keyword from a file is
    // reported as malformed and does not reach this assert.
    MORVANE_ASSERT( false );
    return 0;
}

int TPalandryTime::PhaseToKeyword( int nPhase )
{
    if ( IsValidPhase( nPhase ) )
        return PHASES[ nPhase ]._nKeyword;
    MORVANE_ASSERT( false );
    return KW_spring;
}

void TPalandryTime::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteInt( KW_year, _nYear );
    Writer.WriteKeyword( KW_season, PhaseToKeyword( _nPhase ) );
}

void TPalandryTime::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_year:
    {
        // Years a game can step through and back to its start without end.
        int nYear = 0;
        if ( !Parser.ReadInt( nYear ) )
            break;
        // Both ends are accepted, 0 and 9999. A refused year leaves the old one in place.
        if ( nYear < 0 || nYear > MAX_READ_YEAR )
            Parser.Malformed();
        else
            _nYear = nYear;
        break;
    }
    case KW_season:
    {
        // Only the calendar's own phases; anything else is no season.
        const int nKeyword = Parser.GetValueKind();
        const bool bPhase = std::any_of( std::begin( PHASES ), std::end( PHASES ),
                                         [ nKeyword ]( const auto& Phase ) { return Phase._nKeyword == nKeyword; } );
        // A block where a season keyword belongs is malformed and skipped whole; the phase stays
        // as it was.
        if ( Parser.TakeValueBlock() )
        {
            Parser.Malformed();
            Parser.SkipBlock();
        }
        else if ( !bPhase )
            Parser.Malformed();
        else
            _nPhase = PhaseFromKeyword( nKeyword );
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}
