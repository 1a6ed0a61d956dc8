// The adjudicator's meeting points with the negotiation language: building a
// board from a world state, writing movement results, and the retreat and
// build phases, which work on world states alone.

#include <algorithm>

#include "adjudication/adjudicator.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

namespace
{

// Both tests compare pointers, so a match needs the very same location object and not just the
// same province: an expression naming another location of the unit's province is a different unit
// here.
bool SameUnit( const TUnit& Unit, const CUnitExpression& Expression )
{
    return Unit.GetLocation() == Expression.GetLocation() && Unit.GetNation() == Expression.GetNation();
}

// There are two ways to say "no nation": a null pointer and the TNation::Null() object that fills
// empty board entries. Both have to be turned away before a nation is given a unit or a balance.
bool IsRealNation( const TNation* pNation )
{
    return pNation != nullptr && pNation != TNation::Null();
}

// Passes null through, so callers can chain it on expressions that lack a location; they then have
// to cope with a null province.
TProvince* ProvinceOf( const TLocation* pLocation )
{
    return pLocation ? pLocation->GetProvince() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Board from a world state

CAdjudicator::CAdjudicator( const CExpressionSet& WorldState, TMap* pMap, const TPalandryTime& Time )
    : _pMap( pMap ), _Time( Time ), _pBlock( nullptr ), _bResolved( false )
{
    // Without a map there are no provinces to index, so Build is not called and the list of states
    // stays empty.
    if ( !_pMap )
        return;
    // The board is put together in a table this thread keeps from one
    // adjudicator to the next (Build copies what it needs).
    thread_local std::vector<TUnit> Units;
    // The table still holds the previous board of this thread at this point. ReadBoard clears it
    // before filling it, so only its memory is carried over, not its units.
    ReadBoard( WorldState, *_pMap, Units );
    Build( Units );
}

void CAdjudicator::ReadBoard( const CExpressionSet& WorldState, const TMap& Map, std::vector<TUnit>& Units )
{
    MakeEmptyBoard( Map, Units );
    PlaceUnits( WorldState, Map, Units );
}

// Appends one entry per province in the order of the map's list. PlaceUnits later finds an entry
// by province id, so that list has to run in id order, with entry i belonging to the province
// whose id is i.
void CAdjudicator::MakeEmptyBoard( const TMap& Map, std::vector<TUnit>& Units )
{
    Units.clear();
    Units.reserve( Map.GetProvinces().size() );
    for ( TProvince* pProvince : Map.GetProvinces() )
    {
        // A province without locations still gets an entry, with the null location; leaving it out
        // would shift every later entry away from its id.
        TLocation* pFirst = pProvince->GetLocations().empty() ? TMap::GetNullLocation() : pProvince->GetLocations()[ 0 ];
        Units.emplace_back( TNation::Null(), pFirst, TPalandryOrder::MakeNoOrder( pProvince ) );
    }
}

// Works in two passes: units first, each with a hold, then orders laid over the holds. Units must
// already have an entry for every province of Map, as MakeEmptyBoard leaves it. Where several
// expressions order one unit, the last one written stands, and the kinds are written in a fixed
// sequence: moves, defensive supports, offensive supports, convoys. A unit with both a move and a
// convoy expression therefore ends up convoying.
void CAdjudicator::PlaceUnits( const CExpressionSet& WorldState, const TMap& Map, std::vector<TUnit>& Units )
{

    // The unit of the province that an order names, when the world state
    // holds exactly that unit; an order for a unit that is not on the board
    // is not adjudicated.
    auto FindEntry = [ & ]( const CUnitExpression& Unit ) -> TUnit* {
        // The location has to belong to this map before its province id is used as an index, since
        // an id from another map could point at the wrong entry or past the end.
        if ( !IsLocationOf( Map, Unit.GetLocation() ) )
            return nullptr;
        TUnit& Entry = Units[ Unit.GetLocation()->GetProvince()->GetId() ];
        // The emptiness test is needed besides SameUnit: an expression with the null nation at a
        // province's first location would equal the filler entry that MakeEmptyBoard put there,
        // and an empty province would receive an order.
        return SameUnit( Entry, Unit ) && !Entry.IsEmpty() ? &Entry : nullptr;
    };

    for ( const CUnitExpression& Unit : WorldState.GetUnits() )
    {
        if ( !IsLocationOf( Map, Unit.GetLocation() ) || !IsRealNation( Unit.GetNation() ) )
            continue;
        TProvince* pProvince = Unit.GetLocation()->GetProvince();
        // If two units are listed for one province, the later one replaces the earlier. Orders
        // that name the replaced unit then fail the match in FindEntry and are dropped.
        Units[ pProvince->GetId() ] = TUnit( Unit.GetNation(), Unit.GetLocation(), TPalandryOrder::MakeHold( pProvince ) );
    }
    // SetOrder leaves the entry's location and nation as they were, so FindEntry still matches the
    // same unit in the loops below.
    for ( const CMoveExpression& Move : WorldState.GetMoves() )
        if ( TUnit* pEntry = FindEntry( Move.GetUnit() ) )
            pEntry->SetOrder( TPalandryOrder::MakeMove( pEntry->GetProvince(), Move.GetDestination(),
                                                        Move.GetMayMoveByConvoy() ) );
    for ( const CDefensiveSupportExpression& Support : WorldState.GetDefensiveSupports() )
        if ( TUnit* pEntry = FindEntry( Support.GetUnit() ) )
            pEntry->SetOrder( TPalandryOrder::MakeDefensiveSupport( pEntry->GetProvince(),
                                                                    ProvinceOf( Support.GetSupported().GetLocation() ) ) );
    for ( const COffensiveSupportExpression& Support : WorldState.GetOffensiveSupports() )
        if ( TUnit* pEntry = FindEntry( Support.GetUnit() ) )
            pEntry->SetOrder( TPalandryOrder::MakeOffensiveSupport( pEntry->GetProvince(),
                                                                    ProvinceOf( Support.GetMove().GetUnit().GetLocation() ),
                                                                    ProvinceOf( Support.GetMove().GetDestination() ) ) );
    for ( const CConvoyExpression& Convoy : WorldState.GetConvoys() )
        if ( TUnit* pEntry = FindEntry( Convoy.GetUnit() ) )
            pEntry->SetOrder( TPalandryOrder::MakeConvoy( pEntry->GetProvince(),
                                                          ProvinceOf( Convoy.GetMove().GetUnit().GetLocation() ),
                                                          ProvinceOf( Convoy.GetMove().GetDestination() ) ) );
}

// ---------------------------------------------------------------------------
// Movement results

CMoveExpression CAdjudicatorState::MakeDislodgingMove() const
{
    // Stays an empty move expression when no attacker's move succeeded. Otherwise the last
    // successful attacker in the list is kept, the same choice GetMovementResults makes.
    CMoveExpression Result;
    for ( const CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker->_Move.Succeeds() )
            Result = CMoveExpression( CUnitExpression( pAttacker->GetLocation(), pAttacker->GetNation() ),
                                      pAttacker->GetOrder().GetDestination(), pAttacker->GetOrder().IsViaConvoy() );
    return Result;
}

CExpressionSet CAdjudicatorState::GetMoveResults() const
{
    CExpressionSet Result;
    if ( GetOrderType() == TPalandryOrder::MOVE )
        Result.AddMove( CMoveExpression( CUnitExpression( GetLocation(), GetNation() ), GetOrder().GetDestination(), true ) );
    return Result;
}

void CAdjudicator::Apply( CExpressionSet& WorldState ) const
{
    SMovementResults Results;
    GetMovementResults( Results );
    Results.AddTo( WorldState );
}

// Reads decisions without settling them, so Resolve has to come first. Empty provinces are
// skipped, which means a record's position in Units is not a province index.
void CAdjudicator::GetMovementResults( SMovementResults& Results ) const
{
    Results.Units.clear();
    Results.Bounces.clear();
    for ( const CAdjudicatorState* pState : _States )
    {
        if ( pState->IsEmpty() )
            continue;
        SMovementResults::SUnit Unit;
        Unit.pNation = pState->GetNation();
        // A successful move is tested before the SUSTAIN decision: a unit that got away is
        // reported at its destination and never as dislodged, even if another unit enters the
        // province it left.
        if ( pState->GetOrderType() == TPalandryOrder::MOVE && pState->GetMoveDecision().Succeeds() )
            Unit.pLocation = pState->GetOrder().GetDestination();
        else
        {
            Unit.pLocation = pState->GetLocation();
            // Reached by units that stayed, including those whose move failed. Such a unit keeps
            // its old location in the record; when it is dislodged, that is the place it must
            // retreat from.
            Unit.bDislodged = pState->GetSustainDecision().Fails();
            if ( Unit.bDislodged )
                for ( const CAdjudicatorState* pAttacker : pState->GetAttackers() )
                    if ( pAttacker->GetMoveDecision().Succeeds() )
                    {
                        Unit.bAttacked = true;
                        Unit.pAttacker = pAttacker->GetLocation();
                        Unit.pAttackerNation = pAttacker->GetNation();
                        Unit.pAttackerDestination = pAttacker->GetOrder().GetDestination();
                        Unit.bViaConvoy = pAttacker->GetOrder().IsViaConvoy();
                    }
        }
        Results.Units.push_back( Unit );
    }
    const TProvinceSet Standoffs = GetStandoffProvinces();
    // Walks the states rather than the standoff set, so that the bounces come out in province
    // order.
    for ( const CAdjudicatorState* pState : _States )
        if ( Standoffs.Contains( pState->GetProvince() ) )
            Results.Bounces.push_back( pState->GetProvince() );
}

// Only adds: units already in WorldState are not removed here, so the caller decides what the set
// holds beforehand.
void CAdjudicator::SMovementResults::AddTo( CExpressionSet& WorldState ) const
{
    int nDislodged = 0;
    for ( const SUnit& Unit : Units )
        nDislodged += Unit.bDislodged ? 1 : 0;
    // Every record becomes either a unit or a dislodged unit, so the two counts split the total: 7
    // records with 2 dislodged reserve room for 5 units and 2 dislodged units.
    WorldState.Reserve( static_cast<int>( Units.size() ) - nDislodged, nDislodged, 0 );
    for ( const SUnit& Unit : Units )
    {
        if ( !Unit.bDislodged )
            WorldState.AddUnit( CUnitExpression( Unit.pLocation, Unit.pNation ) );
        else if ( !Unit.bAttacked )
            WorldState.AddDislodgedUnit( CDislodgedUnitExpression( Unit.pLocation, Unit.pNation, CMoveExpression() ) );
        else
            WorldState.AddDislodgedUnit( CDislodgedUnitExpression(
                Unit.pLocation, Unit.pNation,
                CMoveExpression( CUnitExpression( Unit.pAttacker, Unit.pAttackerNation ), Unit.pAttackerDestination,
                                 Unit.bViaConvoy ) ) );
    }
    for ( TProvince* pProvince : Bounces )
        WorldState.AddBounce( CBounceExpression( pProvince ) );
}

// ---------------------------------------------------------------------------
// Retreats

namespace
{

// Where the dislodged units of a world state may go: the rules close to a
// retreat every province that holds a unit or was left empty by a standoff,
// and the province its attacker came from (unless it came by convoy).
class CRetreatRoom
{
public:
    // Copies the province pointers out once, so that each later Allows call is a search of one
    // list. A unit without a location adds a null entry, which can match nothing because Allows
    // rejects a null target first.
    explicit CRetreatRoom( const CExpressionSet& WorldState )
    {
        for ( const CUnitExpression& Unit : WorldState.GetUnits() )
            _Blocked.push_back( ProvinceOf( Unit.GetLocation() ) );
        for ( const CBounceExpression& Bounce : WorldState.GetBounces() )
            _Blocked.push_back( Bounce.GetProvince() );
    }

    // Adjacency is judged between locations but blocking between provinces, so a unit or standoff
    // closes every location of its province. The null checks come first because the later tests
    // dereference both locations.
    bool Allows( const CDislodgedUnitExpression& Dislodged, const TLocation* pDestination ) const
    {
        if ( !IsRealNation( Dislodged.GetNation() ) || !pDestination || !Dislodged.GetLocation() )
            return false;
        const TProvince* pTarget = pDestination->GetProvince();
        if ( !pTarget || !Dislodged.GetLocation()->IsNeighbour( pDestination ) ||
             std::find( _Blocked.begin(), _Blocked.end(), pTarget ) != _Blocked.end() )
            return false;
        return !Dislodged.IsClosedByAttacker( pTarget );
    }

private:
    std::vector<const TProvince*> _Blocked;
};

} // namespace

// Judges each neighbouring location by itself. Two dislodged units may be offered the same
// province; the clash is settled only in ResolveRetreats.
std::vector<TLocation*> CAdjudicator::GetRetreatOptions( const CExpressionSet& WorldState,
                                                         const CDislodgedUnitExpression& Unit, const TMap& Map )
{
    std::vector<TLocation*> Options;
    const TLocation* pFrom = Unit.GetLocation();
    if ( !pFrom )
        return Options;
    const CRetreatRoom Room( WorldState );
    for ( TLocation* pDestination : pFrom->GetNeighbourLocations().GetLocations( Map ) )
        if ( Room.Allows( Unit, pDestination ) )
            Options.push_back( pDestination );
    return Options;
}

// Settles retreats in two steps: first the one permitted retreat of each dislodged unit is
// collected, then those whose target province is named once are carried out. A unit is disbanded
// simply by not being copied into the result, which also leaves out bounces and orders.
CExpressionSet CAdjudicator::ResolveRetreats( const CExpressionSet& WorldState )
{
    const CRetreatRoom Room( WorldState );

    // The dislodged unit of the world state that a retreat names.
    auto FindDislodged = [ & ]( const CDislodgedUnitExpression& Named ) -> const CDislodgedUnitExpression* {
        // Returns the first match, and callers compare the address it returns. This gives each
        // unit a single identity even when the world state lists it twice.
        for ( const CDislodgedUnitExpression& Dislodged : WorldState.GetDislodgedUnits() )
            if ( Dislodged.GetLocation() == Named.GetLocation() && Dislodged.GetNation() == Named.GetNation() )
                return &Dislodged;
        return nullptr;
    };

    // A dislodged unit's order is the last retreat given for it; it counts
    // only where the rules allow it.
    std::vector<const CRetreatExpression*> Retreats;
    for ( const CDislodgedUnitExpression& Dislodged : WorldState.GetDislodgedUnits() )
    {
        if ( FindDislodged( Dislodged ) != &Dislodged )
            continue; // listed twice: the first entry speaks for the unit
        const CRetreatExpression* pLast = nullptr;
        // The last retreat wins before its legality is looked at: if a permitted retreat is
        // followed by a forbidden one for the same unit, the unit has no retreat and is disbanded.
        for ( const CRetreatExpression& Retreat : WorldState.GetRetreats() )
            if ( FindDislodged( Retreat.GetDislodgedUnit() ) == &Dislodged )
                pLast = &Retreat;
        if ( pLast && Room.Allows( Dislodged, pLast->GetDestination() ) )
            Retreats.push_back( pLast );
    }

    CExpressionSet Result;
    for ( const CUnitExpression& Unit : WorldState.GetUnits() )
        Result.AddUnit( Unit );
    for ( const CSupplyCenterOwnershipExpression& Ownership : WorldState.GetSupplyCenterOwnerships() )
        Result.AddSupplyCenterOwnership( Ownership );
    for ( const CRetreatExpression* pRetreat : Retreats )
    {
        const TProvince* pTarget = pRetreat->GetDestination()->GetProvince();
        // Each retreat counts itself, so 1 means no rival. If two units name province P and a
        // third names Q, the first two both count 2 and fail while the third counts 1 and
        // succeeds. Forbidden retreats were left out of the list above and so cannot spoil a
        // permitted one. Comparing provinces makes retreats to different locations of one province
        // clash as well.
        const long nNamed = std::count_if( Retreats.begin(), Retreats.end(), [ & ]( const CRetreatExpression* pOther ) {
            return pOther->GetDestination()->GetProvince() == pTarget;
        } );
        if ( nNamed == 1 )
            Result.AddUnit( CUnitExpression( pRetreat->GetDestination(), FindDislodged( pRetreat->GetDislodgedUnit() )->GetNation() ) );
    }
    return Result;
}

// ---------------------------------------------------------------------------
// Adjustments

namespace
{

// The nation that owns the centre: its last ownership entry.
const TNation* GetOwner( const CExpressionSet& WorldState, const TProvince* pProvince )
{
    // Stays null for a centre nobody is listed as owning, which never equals the real nation of a
    // build being checked.
    const TNation* pOwner = nullptr;
    for ( const CSupplyCenterOwnershipExpression& Ownership : WorldState.GetSupplyCenterOwnerships() )
        if ( Ownership.GetProvince() == pProvince )
            pOwner = Ownership.GetNation();
    return pOwner;
}

} // namespace

// Balance[n] is the target and Changes[n] the progress towards it: builds count up, disbands count
// down. With 5 centres and 3 units the balance is 2, so two builds pass and the third is stopped
// at 2 >= 2. With 3 centres and 5 units it is -2, so two disbands pass. The sign keeps a nation
// from doing both, and at 0 it can do neither.
CExpressionSet CAdjudicator::ResolveAdjustments( const CExpressionSet& WorldState )
{
    CExpressionSet Result;
    for ( const CUnitExpression& Unit : WorldState.GetUnits() )
        Result.AddUnit( Unit );
    for ( const CSupplyCenterOwnershipExpression& Ownership : WorldState.GetSupplyCenterOwnerships() )
        Result.AddSupplyCenterOwnership( Ownership );

    // Nations in the order in which they first appear.
    std::vector<TNation*> Nations;
    auto Note = [ & ]( TNation* pNation ) {
        if ( IsRealNation( pNation ) && std::find( Nations.begin(), Nations.end(), pNation ) == Nations.end() )
            Nations.push_back( pNation );
    };
    for ( const CUnitExpression& Unit : WorldState.GetUnits() )
        Note( Unit.GetNation() );
    for ( const CSupplyCenterOwnershipExpression& Ownership : WorldState.GetSupplyCenterOwnerships() )
        Note( Ownership.GetNation() );
    // Centres minus units, before any build or disband.
    std::vector<int> Balance;
    // Sized from Nations, so every nation must have been noted before this point; Balance and
    // Changes share its indices.
    std::vector<int> Changes( Nations.size(), 0 );
    for ( TNation* pNation : Nations )
        Balance.push_back( WorldState.GetNoOfSupplyCenters( pNation ) - WorldState.GetNoOfUnits( pNation ) );
    // Gives -1 for a nation with neither units nor centres, and for the null nation, which Note
    // never records. Callers test for this before indexing.
    auto IndexOf = [ & ]( const TNation* pNation ) -> int {
        const auto i = std::find( Nations.begin(), Nations.end(), pNation );
        return i == Nations.end() ? -1 : static_cast<int>( i - Nations.begin() );
    };

    // Builds: on an owned, empty home centre, as many as the balance allows.
    for ( const CBuildExpression& Build : WorldState.GetBuilds() )
    {
        const CUnitExpression& Unit = Build.GetUnit();
        const int nIndex = IndexOf( Unit.GetNation() );
        const TProvince* pProvince = ProvinceOf( Unit.GetLocation() );
        if ( nIndex < 0 || !pProvince || Changes[ nIndex ] >= Balance[ nIndex ] )
            continue;
        // Occupancy is checked in Result, not in WorldState, so that builds accepted earlier count
        // too: a second build on the same centre is refused. A refused build leaves Changes alone
        // and does not use up the allowance.
        if ( !pProvince->IsSupplyCenter() || pProvince->GetHomeNation() != Unit.GetNation() ||
             GetOwner( WorldState, pProvince ) != Unit.GetNation() || Result.HasUnitInProvince( pProvince ) )
            continue;
        Result.AddUnit( Unit );
        ++Changes[ nIndex ];
    }

    // Disbands: of existing units, as many as the nation owes.
    for ( const CDisbandExpression& Disband : WorldState.GetDisbands() )
    {
        const int nIndex = IndexOf( Disband.GetUnit().GetNation() );
        if ( nIndex < 0 || Changes[ nIndex ] <= Balance[ nIndex ] )
            continue;
        // Only a removal that succeeded counts. Were a disband of a unit no longer in Result
        // counted as well, the nation would appear to have paid and would keep a unit too many.
        if ( Result.RemoveUnit( Disband.GetUnit() ) )
            --Changes[ nIndex ];
    }

    // Civil disorder: what is still owed goes, chosen as the automatic
    // disbands of the match choose it (the result holds only units and
    // ownerships, so what a nation owes is its units beyond its centres).
    for ( size_t n = 0; n < Nations.size(); ++n )
    {
        // True only for nations that still owe units, since builds stop at the balance. For
        // example, with a balance of -2 and one valid disband, Changes is -1 and one more unit has
        // to go.
        if ( Changes[ n ] <= Balance[ n ] )
            continue;
        // The disbands are kept in a set of their own, because the loop below removes units from
        // Result while it walks the list.
        const CExpressionSet Disorder = Result.MakeAutomaticDisbands( Nations[ n ] );
        for ( const CDisbandExpression& Disband : Disorder.GetDisbands() )
            Result.RemoveUnit( Disband.GetUnit() );
    }
    return Result;
}

// Builds a new set of units and ownerships only. Occupied centres get an entry for the occupier,
// and every other centre keeps the entry it had, so a centre left empty stays with its last owner.
CExpressionSet CAdjudicator::UpdateSupplyCenterOwnership( const CExpressionSet& WorldState )
{
    CExpressionSet Result;
    // An upper bound for ownerships: each unit adds at most one and each old entry is carried over
    // at most once. With 4 units and 6 ownerships that is room for 10.
    Result.Reserve( WorldState.GetUnits().GetSize(), 0,
                    WorldState.GetUnits().GetSize() + WorldState.GetSupplyCenterOwnerships().GetSize() );
    std::vector<const TProvince*> Occupied;
    Occupied.reserve( WorldState.GetUnits().GetSize() );
    for ( const CUnitExpression& Unit : WorldState.GetUnits() )
    {
        TProvince* pProvince = ProvinceOf( Unit.GetLocation() );
        Occupied.push_back( pProvince );
        Result.AddUnit( Unit );
        if ( pProvince && pProvince->IsSupplyCenter() )
            Result.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( pProvince, Unit.GetNation() ) );
    }
    // Old entries of occupied provinces are dropped, so the former owner's entry can neither stand
    // beside the occupier's nor override it. If A owns centre P and a unit of B stands there, only
    // the entry giving P to B remains.
    for ( const CSupplyCenterOwnershipExpression& Ownership : WorldState.GetSupplyCenterOwnerships() )
        if ( std::find( Occupied.begin(), Occupied.end(), Ownership.GetProvince() ) == Occupied.end() )
            Result.AddSupplyCenterOwnership( Ownership );
    return Result;
}
