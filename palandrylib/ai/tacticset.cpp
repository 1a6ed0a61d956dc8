/*
 * Chooses the next step of a plan set by the phase of the turn. Generate stores the nation in
 * _pNation and then hands over to one generator per kind of phase; these read _pNation, so they
 * must not run before it is set. In the movement phase the tactics build the step and the plan
 * set's used keys filter out repeats. Builds, disbands and retreats are made here directly,
 * without a tactic, and rely on the units and provinces recorded in the plan set to tell what is
 * already planned.
 */
#include <set>

#include "ai/advanceplans.h"
#include "ai/airandom.h"
#include "ai/boardanalysis.h"
#include "ai/survival.h"
#include "ai/tactic.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "negotiation/expressiongenerator.h"

namespace
{
// Tactics alive in the process; a new tactic takes the count as its number.
int s_nLiveTactics = 0;

// Moves a unit looks ahead for a home when one is to be disbanded.
const int DISBAND_HORIZON = 6;
}

// ---------------------------------------------------------------------------
// CTactic

CTactic::CTactic( const CString& Name ) : _Name( Name ), _nId( ++s_nLiveTactics ) {}

// Gives the number back to the count. With no other tactics alive, a set numbers its tactics 1 to
// 7, and a second set built beside it gets 8 to 14.
CTactic::~CTactic()
{
    --s_nLiveTactics;
}

// Steps made of own orders alone need no deal; CCooperative2StrAttackTactic overrides this because
// it depends on a partner.
bool CTactic::IsApplicable( const CTacticResult&, const TPlanList& ) const
{
    return true;
}

// ---------------------------------------------------------------------------
// CTacticSet

CTacticSet::CTacticSet() : _pNation( nullptr )
{
    // The order is part of the code's contract: the constructor takes Move by index 3, and
    // GenerateMovement takes Hold by index 4.
    _Tactics.push_back( std::make_unique<CSupportMoveTactic>() );
    _Tactics.push_back( std::make_unique<CSupportAttackTactic>() );
    _Tactics.push_back( std::make_unique<CSupportHoldTactic>() );
    _Tactics.push_back( std::make_unique<CMoveTactic>() );
    _Tactics.push_back( std::make_unique<CHoldTactic>() );
    _Tactics.push_back( std::make_unique<CMoveByConvoyTactic>() );
    _Tactics.push_back( std::make_unique<CCooperative2StrAttackTactic>() );
    // Move stands four times: drawn with 4 chances in 10, the others with 1.
    CTactic* pMove = _Tactics[ 3 ].get();
    _FirstChoices = { _Tactics[ 0 ].get(), _Tactics[ 1 ].get(), _Tactics[ 2 ].get(), pMove, pMove, pMove, pMove,
                      _Tactics[ 4 ].get(), _Tactics[ 5 ].get(), _Tactics[ 6 ].get() };
    // Both lists hold plain pointers into _Tactics and start with the same odds.
    _SecondChoices = _FirstChoices;
}

CTacticSet::~CTacticSet()
{
    // The lists go first, as their pointers would dangle once the tactics are deleted. The
    // explicit loop is needed because a vector does not promise the order in which it destroys its
    // elements.
    _FirstChoices.clear();
    _SecondChoices.clear();
    // The tactics go in construction order.
    for ( auto& pTactic : _Tactics )
        pTactic.reset();
}

std::unique_ptr<CTacticResult> CTacticSet::Generate( TNation* pNation, const CExpressionSet& WorldState,
                                                     const TPalandryTime& Turn, const TPlanList& Deals,
                                                     CAIMemories& Memories, CPlanSet& PlanSet, const TMap& Map,
                                                     bool bSecondList, CAIRandom& Random )
{
    _pNation = pNation;
    // The generators below use both without testing them again.
    if ( !pNation || !PlanSet.GetAnalysis() )
        return nullptr;
    switch ( Turn.GetPhaseKind() )
    {
    case TPalandryTime::MOVEMENT_KIND:
        return GenerateMovement( WorldState, Turn, Deals, Memories, PlanSet, Map, bSecondList, Random );
    case TPalandryTime::RETREAT_KIND:
        return GenerateRetreat( WorldState, Turn, PlanSet, Random );
    case TPalandryTime::BUILD_KIND:
    {
        // A positive adjustment is the number of units to build, a negative one the number to
        // disband, and 0 leaves nothing to do.
        const int nAdjustment = WorldState.GetAdjustment( pNation );
        if ( nAdjustment > 0 )
            return GenerateBuild( nAdjustment, WorldState, PlanSet, Random );
        if ( nAdjustment < 0 )
            return GenerateDisband( nAdjustment, WorldState, PlanSet, Map, Random );
        return nullptr;
    }
    default:
        return nullptr;
    }
}

std::unique_ptr<CTacticResult> CTacticSet::GenerateMovement( const CExpressionSet& WorldState,
                                                             const TPalandryTime& Turn, const TPlanList& Deals,
                                                             CAIMemories& Memories, CPlanSet& PlanSet,
                                                             const TMap& Map, bool bSecondList, CAIRandom& Random )
{
    const TLocationSet FreeUnits = PlanSet.GetAnalysis()->GetUnitLocations( _pNation ) - PlanSet.GetUnitLocations();
    const int nFree = FreeUnits.Count();
    if ( nFree == 0 )
        return nullptr;
    // A random unit first; when every try for it is refused, the other free
    // units in turn, so that a unit with nothing new to try does not end the
    // plan set while others still wait for orders.
    const int nFirst = Random.Below( nFree );
    const std::vector<CTactic*>& Choices = bSecondList ? _SecondChoices : _FirstChoices;
    // Starts at the drawn unit and wraps around, so each free unit gets one turn: with 3 units and
    // nFirst = 2 the order is 2, 0, 1.
    for ( int i = 0; i < nFree; ++i )
    {
        TLocation* pUnit = FreeUnits.GetNth( ( nFirst + i ) % nFree, Map );
        if ( !pUnit )
            continue;
        // A tactic that returns null and a step whose key is already used both cost one try. The
        // tries are counted per unit, so a blocked unit does not use up those of the next.
        for ( int nTries = 0; nTries < MAX_TRIES; ++nTries )
        {
            CTactic* pTactic = Choices[ Random.Below( static_cast<int>( Choices.size() ) ) ];
            std::unique_ptr<CTacticResult> pResult =
                pTactic->Generate( pUnit, WorldState, Turn, Deals, Memories, PlanSet, Map, _pNation, Random );
            if ( pResult && !PlanSet.HasUsedKey( pResult->GetKey() ) )
            {
                // The key is marked when the step is handed out, not when it is chosen, so the
                // next call for this plan set cannot return the same step again.
                PlanSet.AddUsedKey( pResult->GetKey() );
                return pResult;
            }
        }
    }
    // Draws can miss the one step a unit has: a free unit that got nothing
    // holds, unless its hold is already waiting to be chosen.
    CTactic* pHold = _Tactics[ 4 ].get();
    // A tactic with 1 chance in 10 is missed by all 60 draws about twice in a thousand cases, as
    // 0.9 to the power of 60 is roughly 0.0018. This pass closes that gap for the hold.
    for ( int i = 0; i < nFree; ++i )
    {
        TLocation* pUnit = FreeUnits.GetNth( ( nFirst + i ) % nFree, Map );
        std::unique_ptr<CTacticResult> pResult =
            pUnit ? pHold->Generate( pUnit, WorldState, Turn, Deals, Memories, PlanSet, Map, _pNation, Random )
                  : nullptr;
        if ( pResult && !PlanSet.HasUsedKey( pResult->GetKey() ) )
        {
            PlanSet.AddUsedKey( pResult->GetKey() );
            return pResult;
        }
    }
    return nullptr;
}

std::unique_ptr<CTacticResult> CTacticSet::GenerateBuild( int nAdjustment, const CExpressionSet& WorldState,
                                                          CPlanSet& PlanSet, CAIRandom& Random )
{
    // Each planned build claims one province, so the claimed provinces count the builds made so
    // far. With an adjustment of 2 and 2 provinces claimed, nothing is left to build.
    if ( nAdjustment - PlanSet.GetProvinces().Count() <= 0 )
        return nullptr;
    TProvinceSet Occupied;
    for ( const CUnitExpression& Unit : WorldState.GetUnits() )
        if ( Unit.GetLocation() )
            Occupied.Add( Unit.GetLocation()->GetProvince() );
    std::vector<TProvince*> Candidates;
    for ( TProvince* pProvince : _pNation->GetHomeProvinces() )
    {
        // Provinces claimed by an earlier build are passed over, which prevents two builds in one
        // place. Those without locations are dropped so that the draw below has something to
        // choose from.
        if ( Occupied.Contains( pProvince ) || !pProvince->IsSupplyCenter() || pProvince->GetHomeNation() != _pNation ||
             PlanSet.GetProvinces().Contains( pProvince ) || pProvince->GetLocations().empty() )
            continue;
        // Being a home centre is not enough: the nation must also own it in the current world
        // state.
        if ( !WorldState.Contains( CSupplyCenterOwnershipExpression( pProvince, _pNation ) ) )
            continue;
        Candidates.push_back( pProvince );
    }
    if ( Candidates.empty() )
        return nullptr;
    // The province is drawn before the location, so a province with several locations is no more
    // likely than one with a single location.
    TProvince* pProvince = Candidates[ Random.Below( static_cast<int>( Candidates.size() ) ) ];
    const std::vector<TLocation*>& Locations = pProvince->GetLocations();
    TLocation* pLocation = Locations[ Random.Below( static_cast<int>( Locations.size() ) ) ];
    auto pResult = std::make_unique<CTacticResult>();
    pResult->GetOrders().AddBuild( CBuildExpression( CUnitExpression( pLocation, _pNation ) ) );
    pResult->ClaimProvinceOf( pLocation );
    pResult->AddUnitLocation( pLocation );
    pResult->ComputeKey();
    return pResult;
}

std::unique_ptr<CTacticResult> CTacticSet::GenerateDisband( int nAdjustment, const CExpressionSet& WorldState,
                                                            CPlanSet& PlanSet, const TMap& Map, CAIRandom& Random )
{
    const TLocationSet FreeUnits = PlanSet.GetAnalysis()->GetUnitLocations( _pNation ) - PlanSet.GetUnitLocations();
    // The adjustment is negative here and each planned disband claims a province. With -2 and one
    // claimed the sum is -1 and another unit must go; with two claimed it is 0 and the work is
    // done.
    if ( FreeUnits.Count() == 0 || nAdjustment + PlanSet.GetProvinces().Count() >= 0 )
        return nullptr;
    // The unit farthest from the centres the nation guards goes: those that
    // can reach one soon are its guards. Among equally far
    // ones, a drawn one.
    const std::vector<const TProvince*> Guarded = GuardedCentres( WorldState, _pNation );
    const std::set<const TProvince*> Homes( Guarded.begin(), Guarded.end() );
    std::vector<TLocation*> Farthest;
    // Below every possible step count, so the first unit always starts the list.
    int nFarthest = -1;
    for ( TLocation* pUnit : FreeUnits.GetLocations( Map ) )
    {
        const int nFound =
            StepsToNearest( pUnit, [ & ]( const TProvince* pProvince ) { return Homes.count( pProvince ) > 0; },
                            DISBAND_HORIZON );
        // A negative result means that no guarded centre was found within the horizon. Such a unit
        // counts as 6 steps away and ties with one that needs exactly 6.
        const int nSteps = nFound < 0 ? DISBAND_HORIZON : nFound;
        // A greater distance starts the list over, and the test below then adds the unit itself.
        // Distances 2, 4, 4 leave the second and third unit to draw from.
        if ( nSteps > nFarthest )
        {
            nFarthest = nSteps;
            Farthest.clear();
        }
        if ( nSteps == nFarthest )
            Farthest.push_back( pUnit );
    }
    if ( Farthest.empty() )
        return nullptr;
    TLocation* pLocation = Farthest[ size_t( Random.Below( static_cast<int>( Farthest.size() ) ) ) ];
    auto pResult = std::make_unique<CTacticResult>();
    pResult->GetOrders().AddDisband( CDisbandExpression( CUnitExpression( pLocation, _pNation ) ) );
    // The claim is what makes this disband count in the test at the top on the next call.
    pResult->ClaimProvinceOf( pLocation );
    pResult->AddUnitLocation( pLocation );
    pResult->ComputeKey();
    return pResult;
}

std::unique_ptr<CTacticResult> CTacticSet::GenerateRetreat( const CExpressionSet& WorldState,
                                                            const TPalandryTime& Turn, CPlanSet& PlanSet,
                                                            CAIRandom& Random )
{
    TProvinceSet Occupied;
    for ( const CUnitExpression& Unit : WorldState.GetUnits() )
        if ( Unit.GetLocation() )
            Occupied.Add( Unit.GetLocation()->GetProvince() );
    std::vector<const CDislodgedUnitExpression*> Candidates;
    // The loop variable must stay a reference, since its address is kept in Candidates. Units that
    // already have a retreat or disband in the plan set are left out.
    for ( const CDislodgedUnitExpression& Dislodged : WorldState.GetDislodgedUnits() )
        if ( Dislodged.GetNation() == _pNation && Dislodged.GetLocation() &&
             !PlanSet.GetUnitLocations().Contains( Dislodged.GetLocation() ) )
            Candidates.push_back( &Dislodged );
    if ( Candidates.empty() )
        return nullptr;
    // A random dislodged unit first, then the others in turn: one that
    // cannot retreat must not leave the others without their retreat.
    const int nCandidates = static_cast<int>( Candidates.size() );
    const int nFirst = Random.Below( nCandidates );
    const CExpressionGenerator Generator( nullptr, CDimension( Turn, CStage( CStage::TRUTH, nullptr ),
                                                                CNationSet( _pNation ) ) );
    for ( int c = 0; c < nCandidates; ++c )
    {
        const CDislodgedUnitExpression& Dislodged = *Candidates[ ( nFirst + c ) % nCandidates ];
        const std::vector<TLocation*>& Neighbours = Dislodged.GetLocation()->GetNeighbours();
        // A unit without neighbours has no index to draw, so it is skipped before Below is called.
        if ( Neighbours.empty() )
            continue;
        const int nCount = static_cast<int>( Neighbours.size() );
        const int nStart = Random.Below( nCount );
        for ( int i = 0; i < nCount; ++i )
        {
            TLocation* pNeighbour = Neighbours[ ( nStart + i ) % nCount ];
            TProvince* pProvince = pNeighbour->GetProvince();
            // Claimed provinces are the destinations of retreats already planned, so two own units
            // are not sent into the same province.
            if ( Occupied.Contains( pProvince ) || PlanSet.GetProvinces().Contains( pProvince ) )
                continue;
            CExpressionSet Scratch;
            bool bAllowed = false;
            // The generator is asked by province and decides what the rules allow. Its answers are
            // compared by location, because a province can have more than one and only this
            // neighbour is being tried.
            for ( const CRetreatExpression& Retreat :
                  Generator.GenerateRetreats( Dislodged, pProvince, WorldState, Scratch ) )
                if ( Retreat.GetDestination() == pNeighbour )
                    bAllowed = true;
            if ( !bAllowed )
                continue;
            auto pResult = std::make_unique<CTacticResult>();
            pResult->GetOrders().AddRetreat( CRetreatExpression( Dislodged, pNeighbour ) );
            pResult->ClaimProvinceOf( pNeighbour );
            // The place the unit was dislodged from is recorded as its location, which takes it
            // out of Candidates on the next call.
            pResult->AddUnitLocation( Dislodged.GetLocation() );
            pResult->ComputeKey();
            return pResult;
        }
    }
    // No way out for any of them: the first is disbanded, on purpose rather
    // than by default.
    const CDislodgedUnitExpression& Stuck = *Candidates[ nFirst ];
    // Only the unit is recorded and no province is claimed, as it goes nowhere. The other
    // dislodged units remain candidates for later calls.
    auto pResult = std::make_unique<CTacticResult>();
    pResult->GetOrders().AddDisband( CDisbandExpression( CUnitExpression( Stuck.GetLocation(), _pNation ) ) );
    pResult->AddUnitLocation( Stuck.GetLocation() );
    pResult->ComputeKey();
    return pResult;
}
