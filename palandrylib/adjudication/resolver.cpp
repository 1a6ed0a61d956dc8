/*
 * Plays one phase through on a given world state and finds which plans its orders keep. Resolve
 * picks the branch for the kind of phase; each branch fills the resulting world state and time,
 * then runs CheckPlans over the orders of the input state, not the result, and ends with the
 * OnResolved hook. Movement goes through the calling thread's cache, so a board met before skips
 * the adjudicator. MergePlannedOrders stands apart from the class: it joins a candidate set with
 * what its plans say for the other nations.
 */
#include "adjudication/resolver.h"

#include <array>
#include <cstdint>

#include "adjudication/adjudicator.h"
#include "foundation/exception.h"
#include "gamemodel/map.h"
#include "gamemodel/mapset.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "adjudication/agreementconflictfinder.h"
#include "adjudication/resolutioncache.h"

namespace
{

// One slot per nation, indexed by GetTableIndex. Filling adds to a slot, so several plans can be
// split into the same table one after another.
typedef std::array<CExpressionSet, MAX_NO_OF_NATIONS> TNationSets;

// The table index of a nation; -1 (reported) for one outside the table.
int GetTableIndex( const TNation* pNation )
{
    // A null nation gives index 0, so units without a nation are filed in slot 0 and not dropped.
    // The return tests the range again because the result is used directly as an array index,
    // which has to hold even if execution goes on after the assertion.
    const int nIndex = pNation ? pNation->GetNumericId().GetId() : 0;
    MORVANE_ASSERT( nIndex >= 0 && nIndex < MAX_NO_OF_NATIONS );
    return ( nIndex >= 0 && nIndex < MAX_NO_OF_NATIONS ) ? nIndex : -1;
}

// Files the units and orders of a set into one set per nation of the unit;
// other kinds are left out.
void SplitByNation( const CExpressionSet& Set, TNationSets& Sets )
{
    // Callers pass the nation of the unit that carries out the order, so support given to a
    // foreign unit is filed with the supporter and not with the unit that is helped.
    auto Target = [ & ]( const TNation* pNation ) -> CExpressionSet* {
        const int nIndex = GetTableIndex( pNation );
        return nIndex < 0 ? nullptr : &Sets[ nIndex ];
    };
    for ( const CUnitExpression& Unit : Set.GetUnits() )
        if ( CExpressionSet* pSet = Target( Unit.GetNation() ) )
            pSet->AddUnit( Unit );
    for ( const CDislodgedUnitExpression& Dislodged : Set.GetDislodgedUnits() )
        if ( CExpressionSet* pSet = Target( Dislodged.GetNation() ) )
            pSet->AddDislodgedUnit( Dislodged );
    for ( const CMoveExpression& Move : Set.GetMoves() )
        if ( CExpressionSet* pSet = Target( Move.GetUnit().GetNation() ) )
            pSet->AddMove( Move );
    for ( const COffensiveSupportExpression& Support : Set.GetOffensiveSupports() )
        if ( CExpressionSet* pSet = Target( Support.GetUnit().GetNation() ) )
            pSet->AddOffensiveSupport( Support );
    for ( const CDefensiveSupportExpression& Support : Set.GetDefensiveSupports() )
        if ( CExpressionSet* pSet = Target( Support.GetUnit().GetNation() ) )
            pSet->AddDefensiveSupport( Support );
    for ( const CHoldExpression& Hold : Set.GetHolds() )
        if ( CExpressionSet* pSet = Target( Hold.GetUnit().GetNation() ) )
            pSet->AddHold( Hold );
    for ( const CConvoyExpression& Convoy : Set.GetConvoys() )
        if ( CExpressionSet* pSet = Target( Convoy.GetUnit().GetNation() ) )
            pSet->AddConvoy( Convoy );
    for ( const CRetreatExpression& Retreat : Set.GetRetreats() )
        if ( CExpressionSet* pSet = Target( Retreat.GetDislodgedUnit().GetNation() ) )
            pSet->AddRetreat( Retreat );
    for ( const CBuildExpression& Build : Set.GetBuilds() )
        if ( CExpressionSet* pSet = Target( Build.GetUnit().GetNation() ) )
            pSet->AddBuild( Build );
    for ( const CDisbandExpression& Disband : Set.GetDisbands() )
        if ( CExpressionSet* pSet = Target( Disband.GetUnit().GetNation() ) )
            pSet->AddDisband( Disband );
}

// The entries point into the expression set that was filed and are good no longer than that set.
typedef std::array<TProvinceArray<const CExpression*>, MAX_NO_OF_NATIONS> TNationOrders;

// Per nation of the unit, the orders of a set by province, as the set of
// that nation's orders alone would file them (GetOrdersByProvince): the
// kinds in its search order, the first order of a province kept. Only the
// tables of the wanted nations are filled.
void FileOrdersByNation( const CExpressionSet& Set, const std::array<bool, MAX_NO_OF_NATIONS>& Wanted,
                         TNationOrders& Orders )
{
    // CheckPlans keeps the tables between calls, so the wanted ones are emptied first: they may
    // hold pointers into the set of an earlier call. Tables of nations not wanted stay as they are
    // and must not be read.
    for ( int n = 0; n < MAX_NO_OF_NATIONS; ++n )
        if ( Wanted[ n ] )
            for ( int i = 0; i < MAX_NO_OF_PROVINCES; ++i )
                Orders[ n ][ i ] = nullptr;
    auto File = [ & ]( const CExpression& Order, const TNation* pNation ) {
        const int nIndex = GetTableIndex( pNation );
        if ( nIndex < 0 || !Wanted[ nIndex ] )
            return;
        const TProvince* pProvince = Order.GetUnitProvince();
        if ( !pProvince || pProvince == TMap::GetNullProvince() )
            return;
        // An entry is written only while it is empty. That makes the sequence of the FileAll calls
        // below a ranking: with both a move and a hold for one province, the move is filed first
        // and the hold finds the entry taken.
        const CExpression*& pEntry = Orders[ nIndex ][ pProvince->GetId() ];
        if ( !pEntry )
            pEntry = &Order;
    };
    auto FileAll = [ & ]( const auto& Array ) {
        for ( const auto& Order : Array )
            File( Order, Order.GetUnit().GetNation() );
    };
    FileAll( Set.GetMoves() );
    FileAll( Set.GetDefensiveSupports() );
    FileAll( Set.GetOffensiveSupports() );
    FileAll( Set.GetConvoys() );
    FileAll( Set.GetHolds() );
    FileAll( Set.GetBuilds() );
    FileAll( Set.GetDisbands() );
    // Retreats need a loop of their own because their nation comes from GetDislodgedUnit, where
    // the other kinds have GetUnit.
    for ( const CRetreatExpression& Retreat : Set.GetRetreats() )
        File( Retreat, Retreat.GetDislodgedUnit().GetNation() );
}

} // namespace

// ---------------------------------------------------------------------------
// CResolver

CResolver::CResolver( TMap* pMap, const TPalandryTime& Time, const CExpressionSet* pWorldState,
                      const std::vector<CPlan>* pPlans, const void* )
    : _pMap( pMap ), _Time( Time ), _pWorldState( pWorldState ), _pPlans( pPlans )
{
}

CResolver::~CResolver()
{
}

void CResolver::Resolve()
{
    // Without a world state the results keep their initial values and the hook is not called.
    if ( !_pWorldState )
        return;
    switch ( _Time.GetPhaseKind() )
    {
    case TPalandryTime::MOVEMENT_KIND:
        ResolveMovement();
        break;
    case TPalandryTime::RETREAT_KIND:
        ResolveRetreatPhase();
        break;
    case TPalandryTime::BUILD_KIND:
        ResolveBuildPhase();
        break;
    default:
        MORVANE_ASSERT( false );
        break;
    }
}

void CResolver::OnResolved()
{
}

void CResolver::ResolveMovement()
{
    // The continuing terms are the base of the result, and the movement results are laid on top.
    // Without a map that base is the whole result, yet the time still advances and the plans are
    // still checked.
    _ResultWorldState = _pWorldState->GetContinuingTerms();
    if ( _pMap )
    {
        // The board, its key and its results live in tables the thread
        // keeps; a board resolved before takes its results from the cache.
        thread_local std::vector<TUnit> Units;
        thread_local CResolutionCache::CBoard Board;
        thread_local CAdjudicator::SMovementResults Results;
        CResolutionCache& Cache = CResolutionCache::ForThread();
        // The cache has to belong to this map before its empty board is copied or a board is
        // looked up.
        Cache.UseMap( *_pMap );
        Units = Cache.GetEmptyBoard();
        CAdjudicator::PlaceUnits( *_pWorldState, *_pMap, Units );
        Board.Assign( Units );
        // Kept results are added at once, while the pointer into the cache is fresh; a later Add
        // may evict or move entries.
        if ( const CAdjudicator::SMovementResults* pKept = Cache.Find( Board ) )
            pKept->AddTo( _ResultWorldState );
        else
        {
            // The key was taken before the adjudicator gets the array, so it describes the board
            // as ordered.
            CAdjudicator Adjudicator( _pMap, _Time, Units );
            Adjudicator.Resolve();
            Adjudicator.GetMovementResults( Results );
            Results.AddTo( _ResultWorldState );
            Cache.Add( Board, Results );
        }
    }
    _ResultTime = _Time.GetNext().GetNext();
    CheckPlans();
    OnResolved();
}

void CResolver::ResolveRetreatPhase()
{
    _ResultWorldState = CAdjudicator::ResolveRetreats( *_pWorldState );
    _ResultTime = _Time.GetNext().GetNext();
    // Ownership is settled on the world state the retreats leave behind, so this has to follow
    // ResolveRetreats.
    if ( _Time.GetPhase() == TPalandryTime::FALL_RETREAT )
        _ResultWorldState = CAdjudicator::UpdateSupplyCenterOwnership( _ResultWorldState );
    CheckPlans();
    OnResolved();
}

void CResolver::ResolveBuildPhase()
{
    _ResultWorldState = CAdjudicator::ResolveAdjustments( *_pWorldState );
    _ResultTime = _Time.GetNext().GetNext();
    CheckPlans();
    OnResolved();
}

void CResolver::CheckPlans()
{
    if ( !_pPlans || _pPlans->empty() )
        return;
    // The orders of every member nation filed by province once, for all
    // the plans, in a table the thread keeps.
    std::array<bool, MAX_NO_OF_NATIONS> Members{};
    // Counts the pairs of plan and member, the upper bound of the entries made below: plans of 2
    // and 3 nations reserve 5 places.
    size_t nEntries = 0;
    for ( const CPlan& Plan : *_pPlans )
        for ( const CNationRef& Member : Plan.GetNations().GetNations() )
        {
            const int nIndex = GetTableIndex( Member.Get() );
            if ( nIndex >= 0 )
                Members[ nIndex ] = true;
            ++nEntries;
        }
    thread_local TNationOrders Orders;
    FileOrdersByNation( *_pWorldState, Members, Orders );
    _KeptPlans.reserve( nEntries );
    TProvinceArray<const CExpression*> Agreed;
    for ( const CPlan& Plan : *_pPlans )
    {
        // Inside this loop the list hides the flag array of the same name. The members read here
        // are those flagged above, so their tables were filled for this call.
        const CArray<CNationRef>& Members = Plan.GetNations().GetNations();
        if ( Members.GetSize() == 0 )
            continue;
        Plan.GetExpressionSet().GetOrdersByProvince( Agreed );
        // The entry is made once and copied for every further member.
        size_t nFirst = SIZE_MAX;
        // A plan is judged per member. If the first and third of three members honour it, the
        // first makes the entry and the third appends a copy, which gives two entries for one
        // plan.
        for ( const CNationRef& Member : Members )
        {
            TNation* pNation = Member.Get();
            const int nIndex = GetTableIndex( pNation );
            if ( nIndex < 0 || !CAgreementConflictFinder::Honours( Agreed, Orders[ nIndex ], *_pWorldState, pNation ) )
                continue;
            if ( nFirst == SIZE_MAX )
            {
                nFirst = _KeptPlans.size();
                _KeptPlans.emplace_back( Plan.GetNations(), Plan.GetExpressionSet().GetContinuingTerms() );
            }
            else
                _KeptPlans.push_back( _KeptPlans[ nFirst ] );
        }
    }
}

// ---------------------------------------------------------------------------

CExpressionSet MergePlannedOrders( const CExpressionSet& Candidate, const std::vector<CPlan>& Plans,
                                   const TNation* pNation )
{
    // The candidate is copied whole. What the plans say for pNation itself is left out further
    // down, so the candidate alone speaks for that nation.
    CExpressionSet Result( Candidate );
    if ( Plans.empty() )
        return Result;
    TNationSets ByNation;
    for ( const CPlan& Plan : Plans )
        SplitByNation( Plan.GetExpressionSet(), ByNation );
    // The map is reached through the first nation of the first plan. Where there is no such
    // nation, or it has no map, the plain copy of the candidate comes back.
    const CArray<CNationRef>& FirstNations = Plans[ 0 ].GetNations().GetNations();
    if ( FirstNations.GetSize() == 0 || !FirstNations[ 0 ].Get() || !FirstNations[ 0 ].Get()->GetMap() )
        return Result;
    for ( TNation* pOther : FirstNations[ 0 ].Get()->GetMap()->GetNations() )
    {
        const int nIndex = GetTableIndex( pOther );
        if ( pOther != pNation && nIndex >= 0 )
            Result.AddSet( ByNation[ nIndex ] );
    }
    return Result;
}
