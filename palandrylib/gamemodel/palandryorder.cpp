/*
 * Builds order records and matches supports and convoys against other orders. Each factory starts
 * from the default constructor, which clears all fields, and then fills in only those its type
 * uses. The type therefore decides which fields mean something, and most getters assert it.
 */
#include "gamemodel/palandryorder.h"

#include "gamemodel/location.h"
#include "gamemodel/map.h"

// The unit defaults to the null province rather than nullptr, while the arguments default to
// nullptr.
TPalandryOrder::TPalandryOrder()
    : _nOrderType( NO_ORDER ),
      _pUnit( TMap::GetNullProvince() ),
      _pDestination( nullptr ),
      _pArgument1( nullptr ),
      _pArgument2( nullptr ),
      _nArgument2Flag( 0 ),
      _nValue( 0 )
{
}

TPalandryOrder TPalandryOrder::MakeNoOrder( TProvince* pUnit )
{
    TPalandryOrder Order;
    Order._nOrderType = NO_ORDER;
    Order._pUnit = pUnit;
    return Order;
}

TPalandryOrder TPalandryOrder::MakeHold( TProvince* pUnit )
{
    TPalandryOrder Order;
    Order._nOrderType = HOLD_ORDER;
    Order._pUnit = pUnit;
    return Order;
}

TPalandryOrder TPalandryOrder::MakeMove( TProvince* pUnit, TLocation* pDestination, bool bViaConvoy )
{
    TPalandryOrder Order;
    Order._nOrderType = MOVE;
    Order._pUnit = pUnit;
    // The destination is kept as a location, so the coast a fleet moves to is not lost.
    Order._pDestination = pDestination;
    Order._nArgument2Flag = bViaConvoy ? 1u : 0u;
    return Order;
}

TPalandryOrder TPalandryOrder::MakeOffensiveSupport( TProvince* pUnit, TProvince* pSupported, TProvince* pAttacked )
{
    TPalandryOrder Order;
    Order._nOrderType = OFFENSIVE_SUPPORT;
    Order._pUnit = pUnit;
    Order._pArgument1 = pSupported;
    Order._pArgument2 = pAttacked;
    return Order;
}

TPalandryOrder TPalandryOrder::MakeDefensiveSupport( TProvince* pUnit, TProvince* pSupported )
{
    TPalandryOrder Order;
    Order._nOrderType = DEFENSIVE_SUPPORT;
    Order._pUnit = pUnit;
    Order._pArgument1 = pSupported;
    return Order;
}

TPalandryOrder TPalandryOrder::MakeConvoy( TProvince* pFleet, TProvince* pArmy, TProvince* pDestination )
{
    TPalandryOrder Order;
    Order._nOrderType = CONVOY;
    Order._pUnit = pFleet;
    // Army and destination use the same fields as an offensive support, so GetSupportedUnit and
    // GetTarget serve both types.
    Order._pArgument1 = pArmy;
    Order._pArgument2 = pDestination;
    return Order;
}

TPalandryOrder TPalandryOrder::MakeReadyToResolve( int nParticipant )
{
    TPalandryOrder Order;
    Order._nOrderType = READY_TO_RESOLVE;
    Order._pUnit = TMap::GetNullProvince();
    // The participant number is the only data of a marker.
    Order._nValue = nParticipant;
    return Order;
}

TPalandryOrder TPalandryOrder::MakeReadyToResolveRetreats( int nParticipant )
{
    TPalandryOrder Order;
    Order._nOrderType = READY_TO_RESOLVE_RETREATS;
    Order._pUnit = TMap::GetNullProvince();
    Order._nValue = nParticipant;
    return Order;
}

bool TPalandryOrder::Supports( const TPalandryOrder& Other ) const
{
    // Any order but a move can be supported this way: a hold, a support, a convoy or no order at
    // all.
    if ( _nOrderType == DEFENSIVE_SUPPORT )
        return Other._nOrderType != MOVE && Other._pUnit == _pArgument1;
    // The move's location is reduced to its province: support from "mar" to "spa" also matches a
    // move to "spa_nc". The null test must precede GetProvince().
    if ( _nOrderType == OFFENSIVE_SUPPORT )
        return Other._nOrderType == MOVE && Other._pUnit == _pArgument1 && Other._pDestination != nullptr &&
               Other._pDestination->GetProvince() == _pArgument2;
    return false;
}

bool TPalandryOrder::ConvoyMatches( const TProvince* pArmy, const TProvince* pDestination ) const
{
    // Without the type test an offensive support with the same two provinces would match as well.
    return _nOrderType == CONVOY && _pArgument1 == pArmy && _pArgument2 == pDestination;
}
