#ifndef PALANDRY_ADJUDICATION_RESOLUTION_H
#define PALANDRY_ADJUDICATION_RESOLUTION_H

// What the adjudication of a movement phase decided, as a value that
// outlives the adjudicator: every unit's order as it was adjudicated, whether
// it achieved what it was given for and, when not, why; the units dislodged,
// each with the move that dislodged it and the places it may retreat to; the
// provinces left empty by a standoff; and the movement results that the
// world state of the next phase is made of.
//
// The match keeps the resolution of the last movement phase until the next
// one; the playback reads which orders succeeded from it instead of
// adjudicating the phase again.

#include <vector>

#include "gamemodel/mapset.h"
#include "gamemodel/palandryorder.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

class CAdjudicator;
class TLocation;
class TNation;
class TProvince;

class CResolution
{
public:
    // Why an order did not achieve what it was given for.
    enum EReason
    {
        REASON_NONE,        // it succeeded
        REASON_NOT_ALLOWED, // the rules do not allow it: the unit held instead
        REASON_NO_ROUTE,    // a move by convoy that found no chain of fleets
        REASON_BOUNCED,     // a move kept out, beaten back or standing off
        REASON_CUT,         // a support cut by an attack on the supporter
        REASON_DISLODGED    // the unit was driven out of its province
    };

    // One unit's order.
    struct SOrder
    {
        TProvince* pProvince = nullptr;
        TNation* pNation = nullptr;
        // As given, and as adjudicated (a hold where the rules refuse it).
        TPalandryOrder Given;
        TPalandryOrder Adjudicated;
        EReason eReason = REASON_NONE;
        bool bDislodged = false;

        bool Succeeded() const { return eReason == REASON_NONE; }
    };

    // One dislodged unit: where it stood, whose it is and the move that
    // dislodged it (as the world state records it), with the locations the
    // rules let it retreat to.
    struct SDislodgement
    {
        CDislodgedUnitExpression Unit;
        std::vector<TLocation*> RetreatOptions;
    };

    // An empty resolution: no phase was adjudicated.
    CResolution() = default;
    // What a resolved adjudicator decided.
    explicit CResolution( const CAdjudicator& Adjudicator );

    bool IsEmpty() const { return _Orders.empty(); }
    // The movement phase that was adjudicated.
    const TPalandryTime& GetTime() const { return _Time; }
    // Whether this is the resolution of that phase.
    bool Resolves( const TPalandryTime& Phase ) const { return !IsEmpty() && _Time == Phase; }

    // One entry per province that held a unit, in province order.
    const std::vector<SOrder>& GetOrders() const { return _Orders; }
    // The order of the unit that stood in the province; null when none did.
    const SOrder* FindOrder( const TProvince* pProvince ) const;
    const std::vector<SDislodgement>& GetDislodgements() const { return _Dislodgements; }
    const TProvinceSet& GetStandoffs() const { return _Standoffs; }

    // Adds the movement results to a world state: a unit for every unit
    // where it ends up, a dislodged unit for every unit driven out and a
    // bounce for every province left empty by a standoff.
    void Apply( CExpressionSet& WorldState ) const { WorldState.AddSet( _Results ); }

private:
    TPalandryTime _Time;
    std::vector<SOrder> _Orders;
    std::vector<SDislodgement> _Dislodgements;
    TProvinceSet _Standoffs;
    CExpressionSet _Results;
};

#endif
