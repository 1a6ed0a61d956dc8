/*
 * Turns the orders of the turn just resolved into a timed sequence of steps for a
 * CResolutionDirector. Walk is the shared frame: it makes the director, adds the unit markers,
 * then calls OnNation once for each nation, followed by OnOrder for each of that nation's orders.
 * The two builders differ in the visitors they pass: the immediate one places its steps at once,
 * while the full one spreads them over a timeline and keeps some back. Those late steps can be
 * placed only after Walk returns, when the length of the rest is known.
 */
#include "markers/playbackbuilder.h"

#include <algorithm>

#include "adjudication/match.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandryorder.h"
#include "gamemodel/palandrytime.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"

namespace
{
// Placed after everything else once the timeline is laid out.
constexpr float LAST = -1.0f;
// The time a strongly supported attacker's joy is given.
constexpr float STRONG_ATTACK_SECONDS = 3.0f;

// Whether the order achieved what it was given for: an order the rules do
// not allow (a move or support to a province the unit cannot reach) was
// adjudicated as a hold, so it achieved nothing.
bool Succeeded( const CResolution::SOrder* pOutcome )
{
    // A missing outcome counts as failure, which is what an order gets when the resolution is not
    // that of the turn being played.
    return pOutcome && pOutcome->Succeeded();
}
}

std::unique_ptr<CResolutionDirector> CResolutionDirectorFactory::Walk( CResolutionDirector::TDone Done, bool bFixedLength,
                                                                     const TNationVisitor& OnNation,
                                                                     const TOrderVisitor& OnOrder )
{
    auto pDirector = std::make_unique<CResolutionDirector>( _pMatch, _pMarkers, std::move( Done ), bFixedLength );
    // Without a match the caller still gets a director, but no visitor is called.
    if ( !_pMatch )
        return pDirector;
    TMap* pMap = _pMatch->GetMap();
    // The match has already moved on to its next turn, so the orders to play are those of the turn
    // before.
    const TPalandryTime Resolved = _pMatch->GetTurn().GetPrevious();
    const CStage Truth( TRUTH, nullptr );
    const CNationSet All( *pMap );
    CExpressionSet Standing = _pMatch->GetConversations().GetExpressionSet( Resolved, Truth, All );
    const CDimension AllContext( Resolved, Truth, All );
    // Unit markers are added before any order step, from the statements shared by all nations.
    for ( const CUnitExpression& Unit : Standing.GetUnits() )
        pDirector->AddUnitMarker( Unit, AllContext );
    for ( const CDislodgedUnitExpression& Unit : Standing.GetDislodgedUnits() )
        pDirector->AddUnitMarker( Unit, AllContext );
    const std::vector<TNation*>& Nations = pMap->GetNationsWithNull();
    // Orders are kept in one set per nation, the null nation's included; merging them gives the
    // standing set the whole turn.
    for ( TNation* pNation : Nations )
        Standing.AddSet( _pMatch->GetConversations().GetExpressionSet( Resolved, Truth, CNationSet( pNation ) ) );
    const CResolution& Resolution = _pMatch->GetResolution();
    // Guards against pairing orders with the outcomes of a different turn; if it is false, each
    // order is visited with a null outcome.
    const bool bResolved = Resolution.Resolves( Resolved );
    pDirector->SetStandingSet( Standing );
    for ( TNation* pNation : Nations )
    {
        Standing.AddSet( Standing.MakeAutomaticDisbands( pNation ) );
        const CExpressionSet& Own = _pMatch->GetConversations().GetExpressionSet( Resolved, Truth, CNationSet( pNation ) );
        // Has to precede the nation's orders: BuildPlayback uses this call to reserve time for
        // them.
        OnNation( pNation, Own );
        const CDimension Context( Resolved, Truth, CNationSet( pNation ) );
        // Going by province fixes the order of the visits and finds the outcome by the same key.
        for ( TProvince* pProvince : pMap->GetProvinces() )
            if ( const CExpression* pOrder = Own.FindOrderInProvince( pProvince ) )
                OnOrder( SOrder{ *pDirector, *pOrder, bResolved ? Resolution.FindOrder( pProvince ) : nullptr, Context } );
    }
    return pDirector;
}

std::unique_ptr<CResolutionDirector> CResolutionDirectorFactory::BuildImmediatePlayback( CResolutionDirector::TDone Done )
{
    // Holds and units without orders show nothing.
    auto OnOrder = []( const SOrder& Visit ) {
        const CExpression* pOrder = &Visit.Order;
        // Disbands are given LAST instead of a time, so they follow the orders, which all start
        // together at 0.
        if ( dynamic_cast<const CDisbandExpression*>( pOrder ) )
            Visit.Director.AddStep( LAST, std::make_unique<CShowOrder>( *pOrder, Visit.Context ) );
        else if ( dynamic_cast<const CMoveExpression*>( pOrder ) || dynamic_cast<const CConvoyExpression*>( pOrder ) ||
                  dynamic_cast<const CBuildExpression*>( pOrder ) || dynamic_cast<const CRetreatExpression*>( pOrder ) ||
                  dynamic_cast<const COffensiveSupportExpression*>( pOrder ) ||
                  dynamic_cast<const CDefensiveSupportExpression*>( pOrder ) )
            Visit.Director.AddStep( 0.0f, std::make_unique<CShowOrder>( *pOrder, Visit.Context ) );
    };
    return Walk( std::move( Done ), true, []( TNation*, const CExpressionSet& ) {}, OnOrder );
}

// Lays out moves, convoys and supports nation by nation, with retreats on a separate clock, then
// appends the held back steps and finally the reactions of strongly supported attackers. The
// visitors capture local variables by reference, which works because Walk calls them before it
// returns.
std::unique_ptr<CResolutionDirector> CResolutionDirectorFactory::BuildPlayback( CResolutionDirector::TDone Done )
{
    // The successful supports, grouped by the move they carried (two
    // supports of the same move are one group).
    struct SSupportGroup
    {
        CMoveExpression Move;
        int nOffensive = 0;
        int nDefensive = 0;
    };
    std::vector<SSupportGroup> Groups;
    std::vector<CDefensiveSupportExpression> Defences;

    struct SLater
    {
        std::unique_ptr<CResolutionStep> pStep;
    };
    std::vector<SLater> Later;
    // Three clocks in seconds: o is the next slot for a move or convoy, a the next slot for a
    // support, r the next slot for a retreat.
    float a = 0.0f;
    float o = 0.0f;
    float r = 0.0f;
    auto OnNation = [&]( TNation*, const CExpressionSet& Own ) {
        // Reserves one second for each move and convoy, with supports following. A nation with two
        // moves and one support starts with o = 0 and a = 2: the moves go to 0 and 1, the support
        // to 2, and the next nation begins at 3.
        o = a;
        a += float( Own.GetMoves().GetSize() + Own.GetConvoys().GetSize() );
    };
    auto OnOrder = [&]( const SOrder& Visit ) {
        CResolutionDirector* pDirector = &Visit.Director;
        const CExpression* pOrder = &Visit.Order;
        const CResolution::SOrder* pOutcome = Visit.pOutcome;
        const CDimension& Context = Visit.Context;
        if ( dynamic_cast<const CMoveExpression*>( pOrder ) )
        {
            pDirector->AddStep( o, std::make_unique<CShowOrder>( *pOrder, Context ) );
            // Starts slightly after the arrow is shown, so the arrow comes first. A failed move is
            // animated too; its removal is added at the end.
            pDirector->AddStep( o + 0.1f, std::make_unique<CAnimateMove>( *pOrder, Context ) );
            if ( !Succeeded( pOutcome ) )
                Later.push_back( { std::make_unique<CRemoveOrder>( *pOrder, Context ) } );
            o += 1.0f;
        }
        else if ( dynamic_cast<const CConvoyExpression*>( pOrder ) )
        {
            pDirector->AddStep( o, std::make_unique<CShowOrder>( *pOrder, Context ) );
            o += 1.0f;
            if ( !Succeeded( pOutcome ) )
                Later.push_back( { std::make_unique<CRemoveOrder>( *pOrder, Context ) } );
        }
        else if ( dynamic_cast<const CBuildExpression*>( pOrder ) )
            Later.push_back( { std::make_unique<CAnimateSupport>( *pOrder, Context ) } );
        else if ( dynamic_cast<const CRetreatExpression*>( pOrder ) )
        {
            // The retreat clock is not reset between nations, so retreats follow one another from
            // time 0, alongside the moves.
            pDirector->AddStep( r, std::make_unique<CShowOrder>( *pOrder, Context ) );
            pDirector->AddStep( r, std::make_unique<CAnimateMove>( *pOrder, Context ) );
            r += 1.0f;
        }
        else if ( dynamic_cast<const CDisbandExpression*>( pOrder ) )
            Later.push_back( { std::make_unique<CShowOrder>( *pOrder, Context ) } );
        else if ( dynamic_cast<const COffensiveSupportExpression*>( pOrder ) ||
                  dynamic_cast<const CDefensiveSupportExpression*>( pOrder ) )
        {
            pDirector->AddStep( a, std::make_unique<CShowOrder>( *pOrder, Context ) );
            a += 1.0f;
            if ( !Succeeded( pOutcome ) )
                Later.push_back( { std::make_unique<CRemoveOrder>( *pOrder, Context ) } );
            else
            {
                Later.push_back( { std::make_unique<CAnimateSupport>( *pOrder, Context ) } );
                if ( const auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( pOrder ) )
                {
                    // Moves are compared by content, because each support carries its own
                    // description of the move it helps.
                    auto Found = std::find_if( Groups.begin(), Groups.end(), [pSupport]( const SSupportGroup& Group ) {
                        return Group.Move.Equals( pSupport->GetMove() );
                    } );
                    // Inserting may reallocate the vector, so Found is renewed from the result of
                    // insert before it is used.
                    if ( Found == Groups.end() )
                        Found = Groups.insert( Groups.end(), SSupportGroup{ pSupport->GetMove() } );
                    ++Found->nOffensive;
                }
                else if ( const auto* pDefence = dynamic_cast<const CDefensiveSupportExpression*>( pOrder ) )
                    Defences.push_back( *pDefence );
            }
        }
    };
    // Both visitors have finished when this returns, so Later, Groups and Defences are complete.
    // Without a match they are empty, and the loops below never touch _pMatch.
    std::unique_ptr<CResolutionDirector> pDirector = Walk( std::move( Done ), false, OnNation, OnOrder );
    // Failures, disbands, builds and supports after everything else.
    float t = pDirector->GetLength() + 1.0f;
    for ( SLater& Step : Later )
    {
        // The duration is read before the step is moved away, since the pointer is null
        // afterwards. With a length of 5 the first late step starts at 6; if it lasts 2 seconds,
        // the next starts at 8.
        const float fDuration = Step.pStep->GetDuration();
        pDirector->AddStep( t, std::move( Step.pStep ) );
        t += fDuration;
    }
    // Then the nations whose attack was carried by more supports than its
    // unit's province had for its defence rejoice.
    for ( SSupportGroup& Group : Groups )
    {
        const TProvince* pFrom = Group.Move.GetUnitProvince();
        // Counts the successful supports that held the province the attacker left, not those at
        // its target.
        for ( const CDefensiveSupportExpression& Defence : Defences )
            if ( pFrom && Defence.GetSupported().GetUnitProvince() == pFrom )
                ++Group.nDefensive;
        TNation* pAttacker = Group.Move.GetUnit().GetNation();
        // Needs more than one support as well as a majority: 2 against 1 qualifies, 2 against 2
        // and 1 against 0 do not. The null nation has no reaction.
        if ( Group.nOffensive > Group.nDefensive && Group.nOffensive > 1 && pAttacker && pAttacker != TNation::Null() )
        {
            pDirector->AddStep( t, std::make_unique<CNationReaction>(
                                    CDimension( _pMatch->GetTurn().GetPrevious(), CStage( TRUTH, nullptr ), CNationSet( pAttacker ) ) ) );
            // Spaces the reactions out, so two qualifying groups start three seconds apart.
            t += STRONG_ATTACK_SECONDS;
        }
    }
    return pDirector;
}
