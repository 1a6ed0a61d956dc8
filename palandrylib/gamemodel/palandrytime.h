#ifndef PALANDRY_GAMEMODEL_PALANDRYTIME_H
#define PALANDRY_GAMEMODEL_PALANDRYTIME_H

// The game time: a year and one of the ten phases of that year.
//   0 spring, 1 spring resolve, 2 spring retreat, 3 spring retreat resolve,
//   4 fall, 5 fall resolve, 6 fall retreat, 7 fall retreat resolve,
//   8 build, 9 build resolve.

#include "foundation/persistent.h"
#include "foundation/string.h"

class TPalandryTime : public CPersistent
{
public:
    // Kinds of phase, as GetPhaseKind gives them.
    enum EPhaseKind
    {
        MOVEMENT_KIND = 0,
        RESOLUTION_KIND = 1,
        RETREAT_KIND = 2,
        BUILD_KIND = 4,
        INVALID_KIND = 5
    };
    // The phases of a year, in order.
    enum EPhase
    {
        SPRING = 0,
        SPRING_RESOLVE = 1,
        SPRING_RETREAT = 2,
        SPRING_RETREAT_RESOLVE = 3,
        FALL = 4,
        FALL_RESOLVE = 5,
        FALL_RETREAT = 6,
        FALL_RETREAT_RESOLVE = 7,
        BUILD = 8,
        BUILD_RESOLVE = 9
    };
    static const int NO_OF_PHASES = 10;

    TPalandryTime();
    TPalandryTime( int nYear, int nPhase );
    TPalandryTime( const TPalandryTime& Other );
    TPalandryTime& operator=( const TPalandryTime& Other );
    ~TPalandryTime() override;

    int GetYear() const { return _nYear; }
    void SetYear( int nYear ) { _nYear = nYear; }
    int GetPhase() const { return _nPhase; }
    void SetPhase( int nPhase ) { _nPhase = nPhase; }

    bool operator<( const TPalandryTime& Other ) const;
    bool operator<=( const TPalandryTime& Other ) const;
    bool operator>( const TPalandryTime& Other ) const { return !( *this <= Other ); }
    bool operator>=( const TPalandryTime& Other ) const { return !( *this < Other ); }
    bool operator==( const TPalandryTime& Other ) const { return _nYear == Other._nYear && _nPhase == Other._nPhase; }
    bool operator!=( const TPalandryTime& Other ) const { return !( *this == Other ); }

    TPalandryTime GetNext() const;
    TPalandryTime GetPrevious() const;
    // The nearest earlier time that is not a resolution phase.
    TPalandryTime GetPreviousOrderPhase() const;

    bool IsMovementPhase() const { return _nPhase == SPRING || _nPhase == FALL; }
    bool IsRetreatPhase() const { return _nPhase == SPRING_RETREAT || _nPhase == FALL_RETREAT; }
    bool IsBuildPhase() const { return _nPhase == BUILD; }
    bool IsResolutionPhase() const;
    int GetPhaseKind() const;

    // Localised for the language of the game settings.
    CString GetSeasonName() const;
    CString GetShortSeasonName() const;
    // "Year: <year> Season: <debug name>"
    CString GetDebugText() const;

    static int PhaseFromKeyword( int nKeyword );
    static int PhaseToKeyword( int nPhase );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    int _nYear;
    int _nPhase;
};

#endif
