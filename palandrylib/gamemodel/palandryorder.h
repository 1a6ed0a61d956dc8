#ifndef PALANDRY_GAMEMODEL_PALANDRYORDER_H
#define PALANDRY_GAMEMODEL_PALANDRYORDER_H

// The order of one unit as the board and the adjudicator see it: a plain
// value naming the ordered unit by its province, the kind of order, up to two
// further map objects and one number. Readiness markers of participants
// travel in the same record.

#include <cstdint>

#include "foundation/exception.h"

class TLocation;
class TProvince;

class TPalandryOrder
{
public:
    enum EOrderType
    {
        NO_ORDER = 0,
        HOLD_ORDER = 1,
        MOVE = 2,
        OFFENSIVE_SUPPORT = 3,
        DEFENSIVE_SUPPORT = 4,
        CONVOY = 5,
        READY_TO_RESOLVE = 6,
        READY_TO_RESOLVE_RETREATS = 7
    };

    // A NO_ORDER of the null province.
    TPalandryOrder();

    static TPalandryOrder MakeNoOrder( TProvince* pUnit );
    static TPalandryOrder MakeHold( TProvince* pUnit );
    static TPalandryOrder MakeMove( TProvince* pUnit, TLocation* pDestination, bool bViaConvoy );
    static TPalandryOrder MakeOffensiveSupport( TProvince* pUnit, TProvince* pSupported, TProvince* pAttacked );
    static TPalandryOrder MakeDefensiveSupport( TProvince* pUnit, TProvince* pSupported );
    static TPalandryOrder MakeConvoy( TProvince* pFleet, TProvince* pArmy, TProvince* pDestination );
    // Readiness markers: the unit province is the null province.
    static TPalandryOrder MakeReadyToResolve( int nParticipant );
    static TPalandryOrder MakeReadyToResolveRetreats( int nParticipant );

    int GetType() const { return _nOrderType; }
    TProvince* GetUnit() const { return _pUnit; }
    TLocation* GetDestination() const
    {
        MORVANE_ASSERT( MOVE == _nOrderType );
        return _pDestination;
    }
    bool IsViaConvoy() const { return ( _nArgument2Flag & 0xFF ) != 0; }
    TProvince* GetDefensivelySupportedUnit() const
    {
        MORVANE_ASSERT( DEFENSIVE_SUPPORT == _nOrderType );
        return _pArgument1;
    }
    // The supported unit of an offensive support, the convoyed army of a convoy.
    TProvince* GetSupportedUnit() const
    {
        MORVANE_ASSERT( OFFENSIVE_SUPPORT == _nOrderType || CONVOY == _nOrderType );
        return _pArgument1;
    }
    // The attacked province of an offensive support, the destination of a convoy.
    TProvince* GetTarget() const
    {
        MORVANE_ASSERT( OFFENSIVE_SUPPORT == _nOrderType || CONVOY == _nOrderType );
        return _pArgument2;
    }
    // The participant number of a readiness marker.
    int GetValue() const { return _nValue; }

    // Whether this support order supports the other order.
    bool Supports( const TPalandryOrder& Other ) const;
    // True exactly for a CONVOY of the army in pArmy to pDestination.
    bool ConvoyMatches( const TProvince* pArmy, const TProvince* pDestination ) const;

private:
    int32_t _nOrderType;
    TProvince* _pUnit;
    // First argument: the destination location of a MOVE, or a province.
    TLocation* _pDestination;
    TProvince* _pArgument1;
    // Second argument: a province, or the via-convoy flag of a MOVE.
    TProvince* _pArgument2;
    uint32_t _nArgument2Flag;
    int32_t _nValue;
};

#endif
