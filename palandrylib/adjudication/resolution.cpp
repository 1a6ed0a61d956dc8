/*
 * Copies an adjudicator's decisions into plain values. The constructor takes the movement results
 * first, then turns each occupied state into an order with a reason, and last works out the
 * retreats from those results.
 */
#include "adjudication/resolution.h"

#include "adjudication/adjudicator.h"
#include "gamemodel/province.h"

namespace
{

// Why the unit's adjudicated order failed, or REASON_NONE.
CResolution::EReason ReasonOf( const CAdjudicatorState& State )
{
    switch ( State.GetOrderType() )
    {
    case TPalandryOrder::MOVE:
        if ( State.GetMoveDecision().Succeeds() )
            return CResolution::REASON_NONE;
        // A move's reason says nothing of dislodgement: a unit that bounced and was driven out has
        // REASON_BOUNCED with bDislodged set.
        return State.GetPathDecision().Fails() ? CResolution::REASON_NO_ROUTE : CResolution::REASON_BOUNCED;
    case TPalandryOrder::OFFENSIVE_SUPPORT:
    case TPalandryOrder::DEFENSIVE_SUPPORT:
        if ( State.GetSupportDecision().Succeeds() )
            return CResolution::REASON_NONE;
        // Dislodgement is tested before a cut, so a failed support whose unit was also driven out
        // counts as dislodged.
        return State.GetSustainDecision().Fails() ? CResolution::REASON_DISLODGED : CResolution::REASON_CUT;
    default:
        // A hold, a convoy or a unit without orders keeps its place unless
        // it is driven out.
        return State.GetSustainDecision().Fails() ? CResolution::REASON_DISLODGED : CResolution::REASON_NONE;
    }
}

} // namespace

CResolution::CResolution( const CAdjudicator& Adjudicator ) : _Time( Adjudicator.GetTime() )
{
    // Must come before the retreat options below, which are computed from these results.
    Adjudicator.Apply( _Results );
    _Standoffs = Adjudicator.GetStandoffProvinces();
    for ( int i = 0; i < Adjudicator.GetNoOfStates(); ++i )
    {
        const CAdjudicatorState& State = *Adjudicator.GetState( i );
        if ( State.IsEmpty() )
            continue;
        SOrder Order;
        Order.pProvince = State.GetProvince();
        Order.pNation = State.GetNation();
        // States and given orders share the index i.
        Order.Given = Adjudicator.GetGivenOrder( i );
        Order.Adjudicated = State.GetOrder();
        Order.bDislodged = State.GetSustainDecision().Fails();
        Order.eReason = ReasonOf( State );
        // An order the rules refused achieved nothing, whatever its hold did.
        if ( Order.Given.GetType() != Order.Adjudicated.GetType() && Order.Given.GetType() != TPalandryOrder::NO_ORDER )
            Order.eReason = REASON_NOT_ALLOWED;
        _Orders.push_back( Order );
    }
    // Retreats need the map; without one the list stays empty even if the results hold dislodged
    // units.
    if ( Adjudicator.GetMap() )
        for ( const CDislodgedUnitExpression& Unit : _Results.GetDislodgedUnits() )
            _Dislodgements.push_back( { Unit, CAdjudicator::GetRetreatOptions( _Results, Unit, *Adjudicator.GetMap() ) } );
}

// The pointer refers into this resolution's own list, so it must not outlive the resolution.
const CResolution::SOrder* CResolution::FindOrder( const TProvince* pProvince ) const
{
    for ( const SOrder& Order : _Orders )
        if ( Order.pProvince == pProvince )
            return &Order;
    return nullptr;
}
