/*
 * Turns the orders of the phase before the match's present turn into timed playback steps. The
 * expressions of the nations are gathered into one standing set, which the adjudicator resolves
 * first, since its decisions choose the steps. One pass over nations and provinces then places
 * moves, convoys, supports and retreats, while steps that belong at the end are held back and
 * successful supports are collected. When that pass is done the length of the timeline is known,
 * and the held steps and the nations' reactions are appended.
 */
#include "mapscreen/playbackbuilder.h"

#include <algorithm>

#include "adjudication/adjudicator.h"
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

// Whether the adjudicator kept the order as given: an order the rules do
// not allow (a move or support to a province the unit cannot reach) was
// adjudicated as a hold, so it achieved nothing.
bool IsAdjudicatedAs( const CAdjudicatorState* pState, std::initializer_list<int> Types )
{
    // An order without a state counts as not kept. Callers test this first and read a decision
    // only when it holds, so they never reach through a null state.
    if ( !pState )
        return false;
    for ( int nType : Types )
        if ( pState->GetOrderType() == nType )
            return true;
    return false;
}
}

std::unique_ptr<CResolutionDirector> CResolutionDirectorFactory::BuildPlayback( CResolutionDirector::TDone Done )
{
    auto pDirector = std::make_unique<CResolutionDirector>( _pMatch, _pMarkers, std::move( Done ) );
    // Without a match the caller still gets a director, one with no markers or steps from here.
    if ( !_pMatch )
        return pDirector;
    TMap* pMap = _pMatch->GetMap();
    // The match's turn already stands one step beyond the phase whose orders are played.
    const TPalandryTime Resolved = _pMatch->GetTurn().GetPrevious();
    const CStage Truth( TRUTH, nullptr );
    const CNationSet All( *pMap );
    CExpressionSet Standing = _pMatch->GetExpressionSet( Resolved, Truth, All );
    const CDimension AllContext( Resolved, Truth, All );
    for ( const CUnitExpression& Unit : Standing.GetUnits() )
        pDirector->AddUnitMarker( Unit, AllContext );
    // Dislodged units are listed apart from the standing ones and need markers too.
    for ( const CDislodgedUnitExpression& Unit : Standing.GetDislodgedUnits() )
        pDirector->AddUnitMarker( Unit, AllContext );
    const std::vector<TNation*>& Nations = pMap->GetNationsWithNull();
    for ( TNation* pNation : Nations )
        Standing.AddSet( _pMatch->GetExpressionSet( Resolved, Truth, CNationSet( pNation ) ) );
    // Resolve must run before the loop below asks for the state of a province.
    CAdjudicator Adjudicator( Standing, pMap, Resolved );
    Adjudicator.Resolve();
    pDirector->SetStandingSet( Standing );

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
        std::unique_ptr<CPlaybackStep> pStep;
    };
    // These steps wait because their start depends on the length of the finished timeline.
    std::vector<SLater> Later;
    // Two clocks in seconds, both carried on from nation to nation: a for moves, convoys and
    // supports, r for retreats.
    float a = 0.0f;
    float r = 0.0f;
    for ( TNation* pNation : Nations )
    {
        Standing.AddSet( Standing.MakeAutomaticDisbands( pNation ) );
        const CExpressionSet& Own = _pMatch->GetExpressionSet( Resolved, Truth, CNationSet( pNation ) );
        // The nation's moves and convoys count on o from the old a, while a jumps past them to
        // where its supports begin. With a at 0, two moves and one support start at 0, 1 and 2,
        // and the next nation begins at 3.
        float o = a;
        a += float( Own.GetMoves().GetSize() + Own.GetConvoys().GetSize() );
        const CDimension Context( Resolved, Truth, CNationSet( pNation ) );
        for ( TProvince* pProvince : pMap->GetProvinces() )
        {
            const CExpression* pOrder = Own.FindOrderInProvince( pProvince );
            if ( !pOrder )
                continue;
            CAdjudicatorState* pState = Adjudicator.GetStateOf( pProvince );
            if ( dynamic_cast<const CMoveExpression*>( pOrder ) )
            {
                pDirector->AddStep( o, std::make_unique<CShowOrder>( *pOrder, Context ) );
                pDirector->AddStep( o + 0.1f, std::make_unique<CAnimateMove>( *pOrder, Context ) );
                // A move that was not kept or did not succeed is still shown and animated in its
                // turn; its order is taken away at the end.
                if ( !IsAdjudicatedAs( pState, { TPalandryOrder::MOVE } ) || pState->GetMoveDecision().Fails() )
                    Later.push_back( { std::make_unique<CRemoveOrder>( *pOrder, Context ) } );
                o += 1.0f;
            }
            else if ( dynamic_cast<const CConvoyExpression*>( pOrder ) )
            {
                pDirector->AddStep( o, std::make_unique<CShowOrder>( *pOrder, Context ) );
                o += 1.0f;
                if ( !IsAdjudicatedAs( pState, { TPalandryOrder::CONVOY } ) || pState->GetSustainDecision().Fails() )
                    Later.push_back( { std::make_unique<CRemoveOrder>( *pOrder, Context ) } );
            }
            else if ( dynamic_cast<const CBuildExpression*>( pOrder ) )
                Later.push_back( { std::make_unique<CAnimateSupport>( *pOrder, Context ) } );
            else if ( dynamic_cast<const CRetreatExpression*>( pOrder ) )
            {
                // Retreats have their own clock, so they start at 0 whatever a has reached: three
                // retreats of two nations start at 0, 1 and 2. They are played without asking the
                // adjudicator.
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
                if ( !IsAdjudicatedAs( pState, { TPalandryOrder::OFFENSIVE_SUPPORT, TPalandryOrder::DEFENSIVE_SUPPORT } ) ||
                     pState->GetSupportDecision().Fails() )
                    Later.push_back( { std::make_unique<CRemoveOrder>( *pOrder, Context ) } );
                else
                {
                    Later.push_back( { std::make_unique<CAnimateSupport>( *pOrder, Context ) } );
                    if ( const auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( pOrder ) )
                    {
                        auto Found = std::find_if( Groups.begin(), Groups.end(), [pSupport]( const SSupportGroup& Group ) {
                            return Group.Move.Equals( pSupport->GetMove() );
                        } );
                        // A new group starts with no supports and is counted just below like a
                        // found one. The iterator is taken from the insertion because growing the
                        // vector can invalidate older ones.
                        if ( Found == Groups.end() )
                            Found = Groups.insert( Groups.end(), SSupportGroup{ pSupport->GetMove() } );
                        ++Found->nOffensive;
                    }
                    else if ( const auto* pDefence = dynamic_cast<const CDefensiveSupportExpression*>( pOrder ) )
                        Defences.push_back( *pDefence );
                }
            }
        }
    }
    // Failures, disbands, builds and supports after everything else.
    float t = pDirector->GetLength() + 1.0f;
    (void)LAST;
    for ( SLater& Step : Later )
    {
        // The duration is read first, because the move leaves Step without its step.
        const float fDuration = Step.pStep->GetDuration();
        pDirector->AddStep( t, std::move( Step.pStep ) );
        t += fDuration;
    }
    // Then the nations whose attack was carried by more supports than its
    // unit's province had for its defence rejoice.
    for ( SSupportGroup& Group : Groups )
    {
        // The defence counted is that of the province the attacking unit set out from, not of its
        // target. Without such a province nothing is counted.
        const TProvince* pFrom = Group.Move.GetUnitProvince();
        for ( const CDefensiveSupportExpression& Defence : Defences )
            if ( pFrom && Defence.GetSupported().GetUnitProvince() == pFrom )
                ++Group.nDefensive;
        TNation* pAttacker = Group.Move.GetUnit().GetNation();
        // At least two supports are needed, and more than the defences: 2 against 1 rejoices, 2
        // against 2 and 1 against 0 do not.
        if ( Group.nOffensive > Group.nDefensive && Group.nOffensive > 1 && pAttacker && pAttacker != TNation::Null() )
        {
            pDirector->AddStep( t, std::make_unique<CNationReaction>( CDimension( Resolved, Truth, CNationSet( pAttacker ) ) ) );
            t += STRONG_ATTACK_SECONDS;
        }
    }
    return pDirector;
}
