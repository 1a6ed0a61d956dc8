/*
 * Turns the confirmed deals of one turn into marks per nation, then tests single moves against
 * those marks. FindTreatyPartners fills the array, and IsMoveAgainst reads it beside the units and
 * centre owners of the board it is given.
 */
#include "ai/treaties.h"

#include "adjudication/match.h"
#include "gamemodel/location.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"

TNationArray<bool> FindTreatyPartners( Match& Game, const TNation* pNation, const TPalandryTime& Turn )
{
    TNationArray<bool> Partners;
    const CStage Confirmed( CStage::CONFIRMED, nullptr );
    for ( CConversation* pConversation : Game.GetConversations().GetAllOf( pNation ) )
    {
        // HasStatement comes first, so the deal is fetched only where a confirmation exists for
        // this turn.
        if ( pConversation->GetSize() < 2 || !pConversation->HasStatement( Turn, Confirmed ) )
            continue;
        const CExpressionSet& Deal = pConversation->GetExpressionSet( Turn, Confirmed );
        if ( Deal.GetAlliances().IsEmpty() && Deal.GetOffensiveAlliances().IsEmpty() &&
             Deal.GetNonAggressionPacts().IsEmpty() )
            continue;
        const CNationSet Members = pConversation->GetNations();
        // The conversation's members are marked, not the names inside the treaty: with three
        // members and one pact, both others become partners.
        for ( const CNationRef& Member : Members.GetNations() )
            if ( Member.Get() && Member.Get() != pNation )
                Partners[ Member.Get() ] = true;
    }
    return Partners;
}

bool IsMoveAgainst( const CMoveExpression& Move, const CExpressionSet& World, const TNationArray<bool>& Nations )
{
    const TProvince* pTo = Move.GetDestination() ? Move.GetDestination()->GetProvince() : nullptr;
    if ( !pTo )
        return false;
    for ( const CUnitExpression& Unit : World.GetUnits() )
        if ( Unit.GetLocation() && Unit.GetLocation()->GetProvince() == pTo && Unit.GetNation() &&
             Nations[ Unit.GetNation() ] )
            return true;
    // An empty province still counts through its owner, so a marked nation's centre is covered
    // while its units are elsewhere.
    for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
        if ( Ownership.GetProvince() == pTo && Ownership.GetNation() && Nations[ Ownership.GetNation() ] )
            return true;
    return false;
}
