/*
 * Finds the nation's centres that border a partner's unit and goes through them one at a time,
 * changing a copy of the given orders wherever no unit of the nation would end the phase there.
 * Each replacement goes into that same copy, so later centres are judged by the orders as already
 * changed. When no centre is watched, the copy is returned unchanged.
 */
#include "ai/pactguards.h"

#include <memory>

#include "gamemodel/location.h"
#include "gamemodel/province.h"
#include "negotiation/expressionset.h"

CExpressionSet KeepPartnerCentres( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                                   const CExpressionSet& Orders, const TNationArray<bool>& Partners,
                                   const TLocationSet& Bound )
{
    const TProvinceRefs Centres = OwnedCentres( World, pNation );
    std::vector<const TProvince*> Watched;
    for ( const TProvince* pCentre : Centres )
        for ( const CUnitExpression& Unit : World.GetUnits() )
            if ( Unit.GetNation() && Unit.GetNation() != pNation && Partners[ Unit.GetNation() ] &&
                 IsNextTo( Unit.GetLocation(), pCentre ) )
            {
                Watched.push_back( pCentre );
                break;
            }
    CExpressionSet Kept( Orders );
    if ( Watched.empty() )
        return Kept;
    // Captures Kept by reference and so follows each replacement: a unit sent into one centre now
    // ends in a supply centre, which bars it from being taken for the next.
    auto EndIn = [ & ]( const CUnitExpression& Unit ) { return EndOf( Unit, Kept )->GetProvince(); };
    for ( const TProvince* pCentre : Watched )
    {
        bool bKept = false;
        for ( const CUnitExpression& Unit : World.GetUnits() )
            bKept = bKept || ( Unit.GetNation() == pNation && EndIn( Unit ) == pCentre ) ||
                    ( Unit.GetLocation()->GetProvince() == pCentre && Unit.GetNation() != pNation );
        if ( bKept )
            continue;
        // Lower is better: 0 for the unit already in the centre, 1 for one that stays where it is,
        // 2 for one moving elsewhere. 3 stands for nobody found yet.
        int nBest = 3;
        const CUnitExpression* pKeeper = nullptr;
        std::unique_ptr<CExpression> pOrder;
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            const TProvince* pEnd = EndIn( Unit );
            if ( Unit.GetNation() != pNation || Bound.Contains( Unit.GetLocation() ) || pEnd->IsSupplyCenter() ||
                 dynamic_cast<const CConvoyExpression*>( Kept.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) ) )
                continue;
            if ( Unit.GetLocation()->GetProvince() == pCentre )
            {
                nBest = 0;
                pKeeper = &Unit;
                pOrder = std::make_unique<CHoldExpression>( Unit );
                break;
            }
            const int nRank = pEnd == Unit.GetLocation()->GetProvince() ? 1 : 2;
            // On equal ranks the first unit found stays the choice, and offered orders are worked
            // out only for a unit that could improve on it.
            if ( nRank >= nBest )
                continue;
            const CExpressionSet Offered = OfferedOrders( Turn, Unit, World );
            for ( const CMoveExpression& Move : Offered.GetMoves() )
                if ( !Move.GetMayMoveByConvoy() && Move.GetDestination()->GetProvince() == pCentre )
                {
                    nBest = nRank;
                    pKeeper = &Unit;
                    // The move is copied because Offered goes out of scope with this unit.
                    pOrder = std::make_unique<CMoveExpression>( Move );
                    break;
                }
        }
        if ( pKeeper )
            Kept = ReplaceOrder( Kept, *pKeeper, *pOrder );
    }
    return Kept;
}
