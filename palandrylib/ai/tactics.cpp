/*
 * Builds candidate steps for one unit at a time from set arithmetic on map locations. Apart from
 * the hold, a Generate method combines sets from the plan set and its board analysis, draws from
 * what is left and returns null when nothing fits. Otherwise it fills a CTacticResult with orders,
 * used units and claimed provinces. Later calls subtract such records through the plan set, so a
 * unit that stays put claims its own province, while a mover claims only its destination. Finish
 * computes the key last, and CTacticSet uses that key to reject repeated steps.
 */
#include <algorithm>

#include "adjudication/airelations.h"
#include "ai/airandom.h"
#include "ai/boardanalysis.h"
#include "ai/tactic.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"

namespace
{
// A uniformly drawn member of the set; null, without a draw, when it is empty.
TLocation* Pick( const TLocationSet& Set, const TMap& Map, CAIRandom& Random )
{
    // The count bounds the draw: GetNth takes an index from 0 to nCount - 1, and an empty set has
    // none to offer.
    const int nCount = Set.Count();
    if ( nCount == 0 )
        return nullptr;
    return Set.GetNth( Random.Below( nCount ), Map );
}

// The same rule for provinces: callers test the returned pointer and need not test the set first.
TProvince* Pick( const TProvinceSet& Set, const TMap& Map, CAIRandom& Random )
{
    const int nCount = Set.Count();
    if ( nCount == 0 )
        return nullptr;
    return Set.GetNth( Random.Below( nCount ), Map );
}

// The planning nation's units that have no order in the plan set yet.
TLocationSet FreeOwnUnits( const CPlanSet& PlanSet, const TNation* pNation )
{
    // Needs an analysis in the plan set; CTacticSet::Generate returns before a tactic runs when
    // there is none.
    return PlanSet.GetAnalysis()->GetUnitLocations( pNation ) - PlanSet.GetUnitLocations();
}

// Every location of a province without any unit.
TLocationSet EmptyLocations( const CBoardAnalysis& Analysis )
{
    // The complement is taken by province, so a unit at one coast takes the other locations of its
    // province out as well.
    return ~Analysis.GetOccupiedProvinceLocations();
}

// A step that gives orders to (or asks for) the unit at the location and
// claims its province.
void UseUnit( CTacticResult& Result, const TLocation* pLocation )
{
    // The two records feed different filters: the unit location keeps the unit from getting a
    // second order, and the claimed province keeps moves of later steps out of the place where it
    // stays.
    Result.AddUnitLocation( pLocation );
    Result.ClaimProvinceOf( pLocation );
}

// The units that could move into the location's province, and so may
// support a move there or a unit holding there.
TLocationSet AbleToEnter( const TLocation* pLocation )
{
    // Callers intersect this with a set of units, which turns places a unit could come from into
    // actual supporters.
    return pLocation->GetProvince()->GetBorderLocations();
}

// n own units drawn one by one from the backers support the move.
void AddSupports( CTacticResult& Result, TLocationSet Backers, int n, const CMoveExpression& Move, TNation* pNation,
                  const TMap& Map, CAIRandom& Random )
{
    // Backers is a copy, so drawing from it leaves the caller's set alone. Callers make sure that
    // it holds at least n units; with fewer, the loop would stop early and leave the move with
    // less support than was counted on.
    for ( int i = 0; i < n; ++i )
    {
        TLocation* pSupporter = Pick( Backers, Map, Random );
        if ( !pSupporter )
            return;
        // Taken out before the next draw, since a unit can give only one support.
        Backers.Remove( pSupporter );
        Result.GetOrders().AddOffensiveSupport( COffensiveSupportExpression( CUnitExpression( pSupporter, pNation ), Move ) );
        UseUnit( Result, pSupporter );
    }
}

// Must be the last call on a result: the key has to stand for the finished step, and
// CTacticSet::GenerateMovement compares it with the keys already used in the plan set.
std::unique_ptr<CTacticResult> Finish( std::unique_ptr<CTacticResult> pResult )
{
    pResult->ComputeKey();
    return pResult;
}
}

// ---------------------------------------------------------------------------

CSupportMoveTactic::CSupportMoveTactic() : CTactic( CString( "SupportMove" ) ) {}
CSupportAttackTactic::CSupportAttackTactic() : CTactic( CString( "SupportAttack" ) ) {}
CSupportHoldTactic::CSupportHoldTactic() : CTactic( CString( "SupportHold" ) ) {}
CMoveTactic::CMoveTactic() : CTactic( CString( "Move" ) ) {}
CHoldTactic::CHoldTactic() : CTactic( CString( "Hold" ) ) {}
CMoveByConvoyTactic::CMoveByConvoyTactic() : CTactic( CString( "MoveByConvoy" ) ) {}
CCooperative2StrAttackTactic::CCooperative2StrAttackTactic() : CTactic( CString( "Cooperative2StrAttack" ) ) {}

// A move to an adjacent location that is empty, held by an enemy, or left by
// an own unit already ordered in the plan set; never into a claimed province.
std::unique_ptr<CTacticResult> CMoveTactic::Generate( TLocation* pLocation, const CExpressionSet&, const TPalandryTime&,
                                                      const TPlanList&, CAIMemories&, CPlanSet& PlanSet,
                                                      const TMap& Map, TNation* pNation, CAIRandom& Random )
{
    const CBoardAnalysis& A = *PlanSet.GetAnalysis();
    // Locations of units with orders are added because a unit moving away leaves room. Those of
    // units that hold or support drop out again in the subtraction, since such units claimed their
    // province. So if one own unit moves from P to Q, another may follow into P, but not into Q.
    const TLocationSet Candidates =
        ( ( EmptyLocations( A ) | A.GetEnemyProvinceLocations() | PlanSet.GetUnitLocations() ) -
          PlanSet.GetProvinceLocations() ) &
        pLocation->GetNeighbourSet();
    TLocation* pDestination = Pick( Candidates, Map, Random );
    if ( !pDestination )
        return nullptr;
    auto pResult = std::make_unique<CTacticResult>( this );
    pResult->GetOrders().AddMove( CMoveExpression( CUnitExpression( pLocation, pNation ), pDestination, false ) );
    pResult->ClaimProvinceOf( pDestination );
    // Only the unit is recorded, not its province: claiming the province it leaves would stop
    // another own unit from moving in behind it.
    pResult->AddUnitLocation( pLocation );
    return Finish( std::move( pResult ) );
}

// An attack on an adjacent enemy-held province with one own supporter.
std::unique_ptr<CTacticResult> CSupportAttackTactic::Generate( TLocation* pLocation, const CExpressionSet&,
                                                               const TPalandryTime&, const TPlanList&, CAIMemories&,
                                                               CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                                               CAIRandom& Random )
{
    const CBoardAnalysis& A = *PlanSet.GetAnalysis();
    TLocationSet Supporters = FreeOwnUnits( PlanSet, pNation );
    Supporters.Remove( pLocation );
    // Unlike the plain move, this takes enemy-held provinces only; an empty destination is the
    // business of CSupportMoveTactic.
    const TLocationSet Targets =
        ( A.GetEnemyProvinceLocations() - PlanSet.GetProvinceLocations() ) & pLocation->GetNeighbourSet();
    TLocation* pDestination = Pick( Targets, Map, Random );
    if ( !pDestination )
        return nullptr;
    // A supporter must itself be able to enter the target province. If the drawn target has no
    // such unit, the tactic gives up without trying another target; the retries in
    // CTacticSet::GenerateMovement make up for that.
    TLocationSet Backers = Supporters & AbleToEnter( pDestination );
    Backers.Remove( pLocation );
    TLocation* pSupporter = Pick( Backers, Map, Random );
    if ( !pSupporter )
        return nullptr;
    // One move object serves both the order and the support, so that the support names exactly the
    // move that is made. The last argument is false for a move by land or sea and true for one by
    // convoy.
    const CMoveExpression Move( CUnitExpression( pLocation, pNation ), pDestination, false );
    auto pResult = std::make_unique<CTacticResult>( this );
    pResult->GetOrders().AddMove( Move );
    pResult->GetOrders().AddOffensiveSupport( COffensiveSupportExpression( CUnitExpression( pSupporter, pNation ), Move ) );
    pResult->ClaimProvinceOf( pDestination );
    pResult->AddUnitLocation( pLocation );
    // The supporter stays where it is, so its province is claimed too, while the attacker's own
    // province remains open to others.
    UseUnit( *pResult, pSupporter );
    return Finish( std::move( pResult ) );
}

// A defensive ring around a unit that at least two enemy units can reach:
// b - 1 own units support it, and it supports the last of them.
std::unique_ptr<CTacticResult> CSupportHoldTactic::Generate( TLocation* pLocation, const CExpressionSet&,
                                                             const TPalandryTime&, const TPlanList&, CAIMemories&,
                                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                                             CAIRandom& Random )
{
    const CBoardAnalysis& A = *PlanSet.GetAnalysis();
    const TLocationSet Supporters = FreeOwnUnits( PlanSet, pNation );
    const TLocationSet& Around = pLocation->GetSurroundingLocations();
    // b enemy units can bring strength b at most, one attacking and b - 1 supporting. The held
    // unit with b - 1 supports also counts b, which is enough to stand. A single enemy needs no
    // ring, so b of 0 or 1 is refused.
    const int b = ( Around & A.GetEnemyUnitLocations() ).Count();
    if ( b <= 1 )
        return nullptr;
    // Backers that can enter U's province and whose province U can enter,
    // so that the last one may be supported in turn.
    const TLocationSet Near = Around & Supporters & AbleToEnter( pLocation );
    const TProvinceSet& Reachable = pLocation->GetReachableProvinces();
    TLocationSet Backers;
    // Near already holds the units that can enter the held unit's province. This keeps those whose
    // province the held unit can enter, as the closing support runs the other way.
    Near.ForEachIndex( [ & ]( int nIndex ) {
        if ( Reachable.Contains( Map.GetLocation( static_cast<uint16_t>( nIndex ) )->GetProvince() ) )
            Backers.AddIndex( nIndex );
    } );
    // Tested before anything is built, so the loop below cannot run out of units. With b = 3, two
    // backers are needed.
    if ( Backers.Count() < b - 1 )
        return nullptr;
    const CUnitExpression Held( pLocation, pNation );
    auto pResult = std::make_unique<CTacticResult>( this );
    // The held unit is recorded here once, although its own order is added only after the loop.
    UseUnit( *pResult, pLocation );
    TLocation* pLast = nullptr;
    for ( int i = 0; i < b - 1; ++i )
    {
        pLast = Pick( Backers, Map, Random );
        if ( !pLast )
            return nullptr;
        Backers.Remove( pLast );
        pResult->GetOrders().AddDefensiveSupport( CDefensiveSupportExpression( CUnitExpression( pLast, pNation ), Held ) );
        UseUnit( *pResult, pLast );
    }
    // The held unit supports instead of holding, which still keeps it in place. Since b is at
    // least 2 here, the loop ran at least once and pLast is set. With b = 3 and backers X and Y
    // drawn in that order, X and Y support the unit and the unit supports Y.
    pResult->GetOrders().AddDefensiveSupport( CDefensiveSupportExpression( Held, CUnitExpression( pLast, pNation ) ) );
    return Finish( std::move( pResult ) );
}

// Needs neither the board nor a draw and gives a result for whatever unit it is handed, which is
// why the movement phase can fall back on it.
std::unique_ptr<CTacticResult> CHoldTactic::Generate( TLocation* pLocation, const CExpressionSet&, const TPalandryTime&,
                                                      const TPlanList&, CAIMemories&, CPlanSet&, const TMap&,
                                                      TNation* pNation, CAIRandom& )
{
    auto pResult = std::make_unique<CTacticResult>( this );
    pResult->GetOrders().AddHold( CHoldExpression( CUnitExpression( pLocation, pNation ) ) );
    UseUnit( *pResult, pLocation );
    return Finish( std::move( pResult ) );
}

// A move into an empty location that enemy units could also enter, with as
// many own supports as there are such enemy units.
std::unique_ptr<CTacticResult> CSupportMoveTactic::Generate( TLocation* pLocation, const CExpressionSet&,
                                                             const TPalandryTime&, const TPlanList&, CAIMemories&,
                                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                                             CAIRandom& Random )
{
    const CBoardAnalysis& A = *PlanSet.GetAnalysis();
    // Enemy-held provinces are left out here, so the move meets resistance only from units that
    // could enter at the same time.
    const TLocationSet Candidates =
        ( ( EmptyLocations( A ) | PlanSet.GetUnitLocations() ) - PlanSet.GetProvinceLocations() ) &
        pLocation->GetNeighbourSet();
    TLocation* pDestination = Pick( Candidates, Map, Random );
    if ( !pDestination )
        return nullptr;
    const TLocationSet& Around = pDestination->GetSurroundingLocations();
    // The count is of enemy units around the destination, not around the mover. With none there,
    // support would be wasted and the step is left to CMoveTactic.
    const int n = ( Around & A.GetEnemyUnitLocations() ).Count();
    if ( n == 0 )
        return nullptr;
    // The mover may itself be a free unit near the destination, so it is taken out below; it
    // cannot support its own move.
    TLocationSet Backers = Around & FreeOwnUnits( PlanSet, pNation ) & AbleToEnter( pDestination );
    Backers.Remove( pLocation );
    // All n supports or no step at all. Two enemy units around the destination can bring strength
    // 2 together, and a move with two supports has 3.
    if ( Backers.Count() < n )
        return nullptr;
    const CMoveExpression Move( CUnitExpression( pLocation, pNation ), pDestination, false );
    auto pResult = std::make_unique<CTacticResult>( this );
    AddSupports( *pResult, Backers, n, Move, pNation, Map, Random );
    pResult->GetOrders().AddMove( Move );
    pResult->ClaimProvinceOf( pDestination );
    pResult->AddUnitLocation( pLocation );
    return Finish( std::move( pResult ) );
}

// An army carried by an own fleet next to its province to an empty coastal
// province, supported where enemies could also enter it and enough own units
// are at hand.
std::unique_ptr<CTacticResult> CMoveByConvoyTactic::Generate( TLocation* pLocation, const CExpressionSet&,
                                                              const TPalandryTime&, const TPlanList&, CAIMemories&,
                                                              CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                                              CAIRandom& Random )
{
    const CBoardAnalysis& A = *PlanSet.GetAnalysis();
    const TLocationSet Free = FreeOwnUnits( PlanSet, pNation );
    const TLocationSet Armies = Free & A.GetArmyUnitLocations();
    const TLocationSet Fleets = Free & Map.GetSeaLocations();
    // The unit must be an army without orders, and at least one free own fleet must stand at sea,
    // as only that can carry it.
    if ( !Armies.Contains( pLocation ) || Fleets.IsEmpty() )
        return nullptr;
    TProvince* pHome = pLocation->GetProvince();
    // One fleet makes the whole route: it must border the army's province here, and the landing is
    // looked for around that same fleet.
    TLocation* pFleet = Pick( pHome->GetBorderLocations() & Fleets, Map, Random );
    if ( !pFleet )
        return nullptr;
    // Sea locations are dropped because the army has to come ashore, and occupied provinces
    // because this tactic does not attack.
    TLocationSet Landings = ( pFleet->GetSurroundingLocations() - Map.GetSeaLocations() ) & EmptyLocations( A );
    Landings.Remove( pLocation );
    Landings = ( Landings - PlanSet.GetProvinceLocations() ) & Map.GetArmyLocations();
    TLocation* pLanding = Pick( Landings, Map, Random );
    if ( !pLanding )
        return nullptr;
    TProvince* pTarget = pLanding->GetProvince();
    if ( pTarget->GetArmyLocations().empty() )
        return nullptr;
    // The landing only chose the province; the order names that province's first army location.
    TLocation* pDestination = pTarget->GetArmyLocations().front();
    const CMoveExpression Move( CUnitExpression( pLocation, pNation ), pDestination, true );
    auto pResult = std::make_unique<CTacticResult>( this );
    pResult->GetOrders().AddMove( Move );
    pResult->GetOrders().AddConvoy( CConvoyExpression( CUnitExpression( pFleet, pNation ), Move ) );
    pResult->ClaimProvinceOf( pDestination );
    // The carrying fleet must stay in its sea province, so that province is claimed, unlike the
    // one the army leaves.
    UseUnit( *pResult, pFleet );
    pResult->AddUnitLocation( pLocation );
    // The enemy reach comes from the analysis by province number, not from counting units around
    // the destination as in CSupportMoveTactic.
    const int n = A.GetMaxEnemyReach()[ pTarget->GetId() ];
    if ( n > 0 )
    {
        TLocationSet Backers = pDestination->GetSurroundingLocations() & Free & AbleToEnter( pDestination );
        // The fleet and the army are still in Free, as that set was taken before this step gave
        // them orders, so both are removed by hand.
        Backers.Remove( pFleet );
        Backers.Remove( pLocation );
        // Too few backers do not cancel the step, as they would in CSupportMoveTactic: with n = 2
        // and one backer the army sails without support.
        if ( Backers.Count() >= n )
            AddSupports( *pResult, Backers, n, Move, pNation, Map, Random );
    }
    return Finish( std::move( pResult ) );
}

// An attack on a centre the nation can contest but not win alone, with the
// support of a partner it trusts asked for in a deal plan.
std::unique_ptr<CTacticResult> CCooperative2StrAttackTactic::Generate( TLocation* pLocation, const CExpressionSet&,
                                                                       const TPalandryTime& Turn, const TPlanList&,
                                                                       CAIMemories& Memories, CPlanSet& PlanSet,
                                                                       const TMap& Map, TNation* pNation,
                                                                       CAIRandom& Random )
{
    const CBoardAnalysis& A = *PlanSet.GetAnalysis();
    // Possible partners, most valued first; equal values keep map order.
    struct CCandidate
    {
        TNation* pNation;
        float fValue;
    };
    std::vector<CCandidate> Candidates;
    TNationArray<float>& Dropped = Memories.GetDroppedAcceptances( Turn );
    for ( TNation* pOther : Map.GetNations() )
    {
        if ( pOther == pNation )
            continue;
        // The balance with the other nation counts twice, its trust once, and acceptances it
        // dropped count against it. A nation with 0 in all three gets 0 and stays a candidate;
        // saldo 0.25, trust 0 and 1 dropped give -0.5, which is just refused.
        const float fValue = 2.0f * Memories.GetSaldo()[ pOther ] + Memories.GetTrust()[ pOther ] - Dropped[ pOther ];
        if ( fValue > -0.5f )
            Candidates.push_back( { pOther, fValue } );
    }
    std::stable_sort( Candidates.begin(), Candidates.end(),
                      []( const CCandidate& a, const CCandidate& b ) { return a.fValue > b.fValue; } );

    const TProvinceCounts& OwnReach = A.GetReach( pNation );
    const TProvinceCounts& EnemyReach = A.GetMaxEnemyReach();
    const TLocationSet Near =
        ( pLocation->GetNeighbourSet() & A.GetTargetCenterLocations() ) - PlanSet.GetProvinceLocations();
    if ( Near.IsEmpty() )
        return nullptr;
    TProvinceSet Balanced;
    // Equal reach means that neither side gets in by its own strength, so one more supporter can
    // tip the balance.
    Map.GetProvincesOf( Near ).ForEachIndex( [ & ]( int p ) {
        if ( OwnReach[ p ] - EnemyReach[ p ] == 0 )
            Balanced.AddIndex( p );
    } );

    TProvince* pTarget = nullptr;
    TNation* pPartner = nullptr;
    for ( const CCandidate& Candidate : Candidates )
    {
        // Provinces where the partner has a unit or owns the centre are taken out, since it would
        // be asked to help against itself.
        const TProvinceSet Open =
            Balanced - A.GetUnitProvinces( Candidate.pNation ) - A.GetOwnedCenters( Candidate.pNation );
        const TProvinceCounts& PartnerReach = A.GetReach( Candidate.pNation );
        TProvinceSet Winnable;
        // The strongest rival is worked out anew for each partner, leaving out both allies,
        // because the partner's own reach may be the enemy maximum used above. With own reach 2,
        // partner reach 1 and strongest rival 2, the margin is 2 + 1 - 2 = 1 and the province
        // counts as winnable.
        Open.ForEachIndex( [ & ]( int p ) {
            int nOthers = 0;
            for ( TNation* pOther : Map.GetNations() )
                if ( pOther != pNation && pOther != Candidate.pNation )
                    nOthers = std::max( nOthers, A.GetReach( pOther )[ p ] );
            if ( nOthers > 0 && OwnReach[ p ] + PartnerReach[ p ] - nOthers > 0 )
                Winnable.AddIndex( p );
        } );
        if ( !Winnable.IsEmpty() )
        {
            pTarget = Pick( Winnable, Map, Random );
            pPartner = Candidate.pNation;
            // Candidates are sorted by value, so the first partner with a winnable province is
            // taken, even if a later one offers more provinces.
            break;
        }
    }
    if ( !pTarget )
        return nullptr;
    const bool bFleet = pLocation->IsFleetLocation();
    if ( pTarget->IsSea() && !bFleet )
        return nullptr;
    TLocation* pDestination = nullptr;
    if ( bFleet )
    {
        const std::vector<TLocation*>& Coasts = pTarget->GetFleetLocations();
        if ( Coasts.empty() )
            return nullptr;
        pDestination = Coasts[ Random.Below( static_cast<int>( Coasts.size() ) ) ];
    }
    else
    {
        if ( pTarget->GetArmyLocations().empty() )
            return nullptr;
        pDestination = pTarget->GetArmyLocations().front();
    }
    // The partner's supporter is looked for on the board, regardless of what orders that nation
    // may have in mind.
    TLocation* pSupporter = Pick( A.GetUnitLocations( pPartner ) & pTarget->GetBorderLocations(), Map, Random );
    if ( !pSupporter )
        return nullptr;
    const CMoveExpression Move( CUnitExpression( pLocation, pNation ), pDestination, false );
    CExpressionSet Terms;
    Terms.AddMove( Move );
    // The deal names both halves, the own move and the partner's support, so that both nations
    // agree on the same attack.
    Terms.AddOffensiveSupport( COffensiveSupportExpression( CUnitExpression( pSupporter, pPartner ), Move ) );
    auto pResult = std::make_unique<CTacticResult>( this );
    // Only the own move goes into the orders; the partner's unit can be asked for but not
    // commanded.
    pResult->GetOrders().AddMove( Move );
    pResult->GetDealPlans().push_back( CPlan( CNationSet( pNation, pPartner ), Terms ) );
    pResult->ClaimProvinceOf( pDestination );
    pResult->AddUnitLocation( pLocation );
    // The partner's unit is recorded like an own supporter, which keeps later own steps out of the
    // province it must support from.
    UseUnit( *pResult, pSupporter );
    return Finish( std::move( pResult ) );
}

bool CCooperative2StrAttackTactic::IsApplicable( const CTacticResult& Result, const TPlanList& Deals ) const
{
    if ( Result.GetDealPlans().empty() )
        return true;
    // Generate puts exactly one plan with one support into a step, so looking at the first of each
    // is enough.
    const CPlan& Asked = Result.GetDealPlans().front();
    const CArray<COffensiveSupportExpression>& AskedSupports = Asked.GetExpressionSet().GetOffensiveSupports();
    if ( AskedSupports.IsEmpty() )
        return true;
    for ( const CPlan& Deal : Deals )
    {
        // The nations must be the same set: a deal that brings in a third nation does not count,
        // even with the same support in it.
        if ( !Deal.GetNations().Equals( Asked.GetNations() ) )
            continue;
        // The deal may hold other terms as well; what matters is that one support equals the one
        // asked for, with the same supporter and the same move.
        for ( const COffensiveSupportExpression& Support : Deal.GetExpressionSet().GetOffensiveSupports() )
            if ( Support.Equals( AskedSupports[ 0 ] ) )
                return true;
    }
    return false;
}
