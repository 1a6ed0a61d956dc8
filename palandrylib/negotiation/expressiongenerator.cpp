/*
 * Works out which orders and deal terms can be chosen for a unit or nation and a province, given a
 * world state held as expressions. The entry operations for units and nations run an empty result
 * set through the generators, which add their candidates to it and also return them as an array.
 * The generators test the phase of the context's turn themselves, so an entry operation can call
 * them all and gets nothing from those of another phase. Convoy questions are answered by
 * breadth-first searches through sea provinces; FindConvoyPath and ConvoyReach must keep the same
 * rules for a step.
 */
#include "negotiation/expressiongenerator.h"

#include <utility>
#include <vector>

#include "gamemodel/map.h"

namespace
{
TProvince* ProvinceOf( const TLocation* pLocation )
{
    return pLocation ? pLocation->GetProvince() : nullptr;
}

// Appends the candidate to the array unless an equal one is there; returns
// whether it was new.
template <class T>
bool AddDistinct( CArray<T>& Candidates, const T& Candidate )
{
    // The comparison covers the candidates of one generator call, not the output set that several
    // generators share.
    for ( const T& Existing : Candidates )
        if ( Existing.Equals( Candidate ) )
            return false;
    Candidates.Add( Candidate );
    return true;
}

// Collects where the units stand, for use as the provinces a convoy may pass through. Units
// without a location, or in the map's null province, add nothing.
TProvinceSet ProvincesOfUnits( const CArray<CUnitExpression>& Units )
{
    TProvinceSet Provinces;
    for ( const CUnitExpression& Unit : Units )
        if ( const TProvince* pProvince = ProvinceOf( Unit.GetLocation() ) )
            if ( pProvince != TMap::GetNullProvince() )
                Provinces.Add( pProvince );
    return Provinces;
}
// Every province that a convoy path from the province reaches: the answer
// of FindConvoyPath for all destinations at once.
TProvinceSet ConvoyReach( const TProvince* pFrom, const TProvinceSet& Allowed )
{
    TProvinceSet Reached;
    if ( !pFrom )
        return Reached;
    std::vector<std::pair<const TProvince*, int>> Queue;
    Queue.reserve( MAX_NO_OF_PROVINCES + 1 );
    TProvinceSet Visited;
    // Marking a province when it is queued, not when it is taken out, keeps it from being queued
    // twice and the queue within the space reserved.
    Visited.Add( pFrom );
    Queue.emplace_back( pFrom, 0 );
    for ( size_t nNext = 0; nNext < Queue.size(); ++nNext )
    {
        // A copy, since adding to the queue further down could move its elements.
        const auto [pProvince, nDepth] = Queue[nNext];
        // Depths in the queue never decrease, so once one entry is at the limit the rest are too,
        // and the search can stop instead of skipping.
        if ( nDepth >= MAX_CONVOY_PATH_LENGTH )
            break;
        // From a land province the path can only go out to sea, while from a sea province it can
        // go to sea or land. That rules out a step from land to land.
        const std::vector<TProvince*>& Neighbours =
            pProvince->IsSea() ? pProvince->GetAdjacentProvinces() : pProvince->GetAdjacentSeaProvinces();
        for ( const TProvince* pNeighbour : Neighbours )
        {
            // Recorded before the tests below, because the end of a path needs no unit and may be
            // land. The tests decide only whether the search goes on from there: a coast beside a
            // reached sea is in the answer, but nothing is reached through it.
            Reached.Add( pNeighbour );
            if ( !pNeighbour->IsSea() || !Allowed.Contains( pNeighbour ) || Visited.Contains( pNeighbour ) )
                continue;
            Visited.Add( pNeighbour );
            Queue.emplace_back( pNeighbour, nDepth + 1 );
        }
    }
    return Reached;
}
} // namespace

// Breadth-first search: the first path found is a shortest one, so the
// answer is the one a depth-limited search of growing depth (1 to 15) gives,
// in time linear in the size of the map.
TProvinceSet FindConvoyPath( const TProvince* pFrom, const TProvince* pTo, const TProvinceSet& Allowed )
{
    // An empty set means that there is no path, or that an end is null. A path found holds both
    // ends as well as the seas between them.
    TProvinceSet Path;
    if ( !pFrom || !pTo )
        return Path;

    struct SNode
    {
        const TProvince* _pProvince;
        // Index in Nodes of the province this one was reached from, or -1 for the start. An index
        // stays right if the vector grows, where a pointer would not.
        int _nParent;
        int _nDepth;
    };
    std::vector<SNode> Nodes;
    Nodes.reserve( MAX_NO_OF_PROVINCES + 1 );
    TProvinceSet Visited;
    Nodes.push_back( SNode{ pFrom, -1, 0 } );
    Visited.Add( pFrom );

    for ( size_t nNext = 0; nNext < Nodes.size(); ++nNext )
    {
        const SNode Node = Nodes[nNext];
        // A province at the limit is not expanded, so the longest path has MAX_CONVOY_PATH_LENGTH
        // steps, the last one onto the destination included.
        if ( Node._nDepth >= MAX_CONVOY_PATH_LENGTH )
            break;
        const std::vector<TProvince*>& Neighbours =
            Node._pProvince->IsSea() ? Node._pProvince->GetAdjacentProvinces() : Node._pProvince->GetAdjacentSeaProvinces();
        for ( const TProvince* pNeighbour : Neighbours )
        {
            // The destination is tested before the sea and Allowed conditions, which bind only the
            // provinces passed through.
            if ( pNeighbour == pTo )
            {
                Path.Add( pTo );
                // Follows the parents back to the start. With start A as node 0, sea S as node 1
                // (parent 0) and sea T as node 2 (parent 1), finding B from T adds B, then T, S
                // and A, and ends at parent -1.
                for ( int n = static_cast<int>( nNext ); n >= 0; n = Nodes[static_cast<size_t>( n )]._nParent )
                    Path.Add( Nodes[static_cast<size_t>( n )]._pProvince );
                return Path;
            }
            if ( !pNeighbour->IsSea() || !Allowed.Contains( pNeighbour ) || Visited.Contains( pNeighbour ) )
                continue;
            Visited.Add( pNeighbour );
            Nodes.push_back( SNode{ pNeighbour, static_cast<int>( nNext ), Node._nDepth + 1 } );
        }
    }
    return Path;
}

// A null context becomes a default CDimension, so the phase tests always have a turn to ask.
CExpressionGenerator::CExpressionGenerator( const void* pBoard, const CDimension* pContext )
    : _pBoard( pBoard ), _Context( pContext ? *pContext : CDimension() )
{
}

CExpressionGenerator::CExpressionGenerator( const void* pBoard, const CDimension& Context )
    : _pBoard( pBoard ), _Context( Context )
{
}

bool CExpressionGenerator::IsMovementPhase() const
{
    return _Context.GetTurn().IsMovementPhase();
}

bool CExpressionGenerator::IsRetreatPhase() const
{
    return _Context.GetTurn().IsRetreatPhase();
}

bool CExpressionGenerator::IsBuildPhase() const
{
    return _Context.GetTurn().IsBuildPhase();
}

// ---------------------------------------------------------------------------
// Entry operations

CExpressionSet CExpressionGenerator::GenerateForUnit( const CUnitExpression& Unit, const TProvince* pProvince,
                                                      const CExpressionSet& World ) const
{
    // Both ways of moving are tried, as a province can be a neighbour and also be reachable by
    // convoy; the two moves differ in their convoy flag.
    CExpressionSet Result;
    GenerateMoves( Unit, pProvince, Result );
    GenerateConvoyedMoves( Unit, pProvince, World.GetUnits(), Result );
    return Result;
}

// Offers whatever the unit can do with the province in the current phase. Supports and convoys are
// built from the moves in World, not from those just added to Result, so a move has to be part of
// the world state before another unit can support or convoy it.
CExpressionSet CExpressionGenerator::GenerateOrders( const CUnitExpression& Unit, const TProvince* pProvince,
                                                     const CExpressionSet& World ) const
{
    CExpressionSet Result;
    GenerateHolds( Unit, pProvince, Result );
    GenerateMoves( Unit, pProvince, Result );
    GenerateConvoyedMoves( Unit, pProvince, World.GetUnits(), Result );
    GenerateDefensiveSupports( Unit, pProvince, World.GetUnits(), Result );
    GenerateOffensiveSupports( Unit, pProvince, World.GetMoves(), Result );
    GenerateConvoys( Unit, pProvince, World.GetMoves(), World.GetUnits(), Result );
    GenerateAdjustmentDisbands( Unit, pProvince, World, Result );
    return Result;
}

// Choosing the unit's own province offers to disband it, and choosing a neighbouring one offers
// the retreat there.
CExpressionSet CExpressionGenerator::GenerateForDislodgedUnit( const CDislodgedUnitExpression& Unit, const TProvince* pProvince,
                                                               const CExpressionSet& World ) const
{
    CExpressionSet Result;
    GenerateDisbands( Unit, pProvince, World, Result );
    GenerateRetreats( Unit, pProvince, World, Result );
    return Result;
}

// The two generators never both answer: builds need the build phase, and demilitarized zones need
// the movement phase and a draft.
CExpressionSet CExpressionGenerator::GenerateForNation( TNation* pNation, const TProvince* pProvince,
                                                        const CExpressionSet& World ) const
{
    CExpressionSet Result;
    GenerateBuilds( pNation, pProvince, World, Result );
    GenerateDemilitarizedZones( pNation, pProvince, World, Result );
    return Result;
}

// Both nations must belong to the group, or nothing is offered. Naming the same nation twice asks
// for terms about that nation alone, which gives the debt expression and leaves out the rest.
CExpressionSet CExpressionGenerator::GenerateDeals( const TMap& Map, const CNationSet& Group, TNation* pNationA,
                                                    TNation* pNationB, const CExpressionSet& Existing ) const
{
    CExpressionSet Result;
    if ( !Group.Contains( pNationA ) || !Group.Contains( pNationB ) )
        return Result;
    if ( pNationA == pNationB )
    {
        Result.AddInDebt( CInDebtExpression( pNationA ) );
        return Result;
    }
    // One alliance in Existing, of whatever kind, withholds both variants here; non-aggression
    // pacts are judged separately in the same way.
    if ( Existing.GetAlliances().IsEmpty() )
    {
        Result.AddAlliance( CAllianceExpression( false, false ) );
        Result.AddAlliance( CAllianceExpression( true, false ) );
    }
    if ( Existing.GetNonAggressionPacts().IsEmpty() )
    {
        Result.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
        Result.AddNonAggressionPact( CNonAggressionPactExpression( true, false ) );
    }
    for ( TNation* pNation : Map.GetNations() )
    {
        // The target of an offensive alliance has to be outside the group. For a group of A and B
        // on a map of A, B, C and D, one is offered against C and one against D.
        if ( Group.Contains( pNation ) )
            continue;
        const COffensiveAllianceExpression Alliance( pNation, false, false );
        // Unlike the alliances and pacts above, this is tested target by target, so an existing
        // alliance against C does not withhold the one against D.
        if ( !Existing.Contains( Alliance ) )
            Result.AddOffensiveAlliance( Alliance );
    }
    return Result;
}

// ---------------------------------------------------------------------------
// Generators

CArray<CHoldExpression> CExpressionGenerator::GenerateHolds( const CUnitExpression& Unit, const TProvince* pProvince,
                                                            CExpressionSet& Output ) const
{
    // Holding is chosen by naming the province the unit stands in, so there is at most one
    // candidate.
    CArray<CHoldExpression> Candidates;
    if ( IsMovementPhase() && pProvince && ProvinceOf( Unit.GetLocation() ) == pProvince )
        if ( AddDistinct( Candidates, CHoldExpression( Unit ) ) )
            Output.AddHold( Candidates.GetLast() );
    return Candidates;
}

CArray<CMoveExpression> CExpressionGenerator::GenerateMoves( const CUnitExpression& Unit, const TProvince* pProvince,
                                                            CExpressionSet& Output ) const
{
    CArray<CMoveExpression> Candidates;
    if ( !IsMovementPhase() || !pProvince || !Unit.GetLocation() )
        return Candidates;
    // The search goes by location, not province: where two neighbouring locations lie in the
    // chosen province, such as two coasts, each gives a move of its own.
    for ( TLocation* pNeighbour : Unit.GetLocation()->GetNeighbours() )
        if ( ProvinceOf( pNeighbour ) == pProvince )
            if ( AddDistinct( Candidates, CMoveExpression( Unit, pNeighbour, false ) ) )
                Output.AddMove( Candidates.GetLast() );
    return Candidates;
}

// Offers the move of an army across seas that hold units, in one or more steps, whether or not
// those units have orders to convoy. The test of pStart also covers a unit without a location,
// which is why the location can be used unchecked after it.
CArray<CMoveExpression> CExpressionGenerator::GenerateConvoyedMoves( const CUnitExpression& Unit, const TProvince* pProvince,
                                                                    const CArray<CUnitExpression>& Units,
                                                                    CExpressionSet& Output ) const
{
    CArray<CMoveExpression> Candidates;
    const TProvince* pStart = ProvinceOf( Unit.GetLocation() );
    if ( !IsMovementPhase() || !pProvince || !pStart || pStart == pProvince || Unit.GetLocation()->IsFleetLocation() )
        return Candidates;
    // Only a land province can be reached by a convoy.
    if ( pProvince->IsSea() || pStart->GetFleetLocations().empty() )
        return Candidates;

    // Breadth-first over the sea provinces that hold a unit; each is entered
    // once.
    TProvinceSet Occupied = ProvincesOfUnits( Units );
    // A province to search from, and whether it is a sea that was entered. The flag is false just
    // for the start, whose neighbouring coasts are not landings.
    struct SEntry
    {
        const TProvince* _pProvince;
        bool _bBySea;
    };
    std::vector<SEntry> Queue;
    Queue.reserve( 16 );
    Queue.push_back( SEntry{ pStart, false } );
    for ( size_t nNext = 0; nNext < Queue.size(); ++nNext )
    {
        // A copy, because the queue may outgrow its reserved space and move its elements while
        // this entry is still in use.
        const SEntry Entry = Queue[nNext];
        // Neighbours are taken from the fleet locations, as the way leads from coast to sea and
        // from sea to sea, not along the roads of an army.
        for ( const TLocation* pFleetLocation : Entry._pProvince->GetFleetLocations() )
            for ( const TLocation* pNeighbour : pFleetLocation->GetNeighbours() )
            {
                const TProvince* pNext = ProvinceOf( pNeighbour );
                if ( !pNext )
                    continue;
                if ( pNext->IsSea() )
                {
                    if ( Occupied.Contains( pNext ) )
                    {
                        Queue.push_back( SEntry{ pNext, true } );
                        // Taking the sea out of Occupied marks it as visited, which keeps two
                        // neighbouring seas from queueing each other for ever.
                        Occupied.RemoveProvince( pNext );
                    }
                }
                else if ( Entry._bBySea && pNext == pProvince )
                {
                    // With units in seas S and T, start A beside S and target B beside T, the
                    // queue runs A, S, T and B is found from T. Without the unit in S the search
                    // ends at A with no candidate.
                    for ( TLocation* pArmyLocation : pProvince->GetArmyLocations() )
                        if ( AddDistinct( Candidates, CMoveExpression( Unit, pArmyLocation, true ) ) )
                            Output.AddMove( Candidates.GetLast() );
                    // One route is enough: another would give the same destinations again.
                    return Candidates;
                }
            }
    }
    return Candidates;
}

// Offers support for the unit standing in the province. The supporter must have a neighbouring
// location there itself, as it can only support into a province it borders.
CArray<CDefensiveSupportExpression> CExpressionGenerator::GenerateDefensiveSupports( const CUnitExpression& Unit,
                                                                                    const TProvince* pProvince,
                                                                                    const CArray<CUnitExpression>& Units,
                                                                                    CExpressionSet& Output ) const
{
    CArray<CDefensiveSupportExpression> Candidates;
    if ( !IsMovementPhase() || !pProvince || !Unit.GetLocation() || !Unit.GetLocation()->HasNeighbourInProvince( pProvince ) )
        return Candidates;
    for ( const CUnitExpression& Supported : Units )
        if ( ProvinceOf( Supported.GetLocation() ) == pProvince )
        {
            if ( AddDistinct( Candidates, CDefensiveSupportExpression( Unit, Supported ) ) )
                Output.AddDefensiveSupport( Candidates.GetLast() );
            // The first unit found in the province is the one supported; later ones in the array
            // are not looked at.
            break;
        }
    return Candidates;
}

// Offers support for the moves into the province, one candidate for each distinct move. If units
// in A and B both have a move to C in the world state, a unit beside C can support either of them.
CArray<COffensiveSupportExpression> CExpressionGenerator::GenerateOffensiveSupports( const CUnitExpression& Unit,
                                                                                    const TProvince* pProvince,
                                                                                    const CArray<CMoveExpression>& Moves,
                                                                                    CExpressionSet& Output ) const
{
    CArray<COffensiveSupportExpression> Candidates;
    if ( !IsMovementPhase() || !pProvince || !Unit.GetLocation() || !Unit.GetLocation()->HasNeighbourInProvince( pProvince ) )
        return Candidates;
    const TProvince* pOwnProvince = ProvinceOf( Unit.GetLocation() );
    // Moves that start in the supporter's own province are left out, which keeps a unit from
    // supporting its own move.
    for ( const CMoveExpression& Move : Moves )
        if ( ProvinceOf( Move.GetDestination() ) == pProvince && ProvinceOf( Move.GetUnit().GetLocation() ) != pOwnProvince )
            if ( AddDistinct( Candidates, COffensiveSupportExpression( Unit, Move ) ) )
                Output.AddOffensiveSupport( Candidates.GetLast() );
    return Candidates;
}

// Offers the fleet as a convoyer for moves into the province that are marked as possible by
// convoy. The fleet's own move and the army's adjacency play no part; what counts is that paths
// lead from the fleet to both ends.
CArray<CConvoyExpression> CExpressionGenerator::GenerateConvoys( const CUnitExpression& Fleet, const TProvince* pProvince,
                                                                const CArray<CMoveExpression>& Moves,
                                                                const CArray<CUnitExpression>& Units,
                                                                CExpressionSet& Output ) const
{
    CArray<CConvoyExpression> Candidates;
    if ( !IsMovementPhase() || !pProvince || !Fleet.GetLocation() || !Fleet.GetLocation()->IsFleetLocation() )
        return Candidates;
    const TProvince* pFleetProvince = ProvinceOf( Fleet.GetLocation() );
    // Whether a path exists depends only on its two ends: one search from the
    // fleet answers for every move.
    bool bReachKnown = false;
    TProvinceSet Reach;
    for ( const CMoveExpression& Move : Moves )
    {
        if ( !Move.GetMayMoveByConvoy() || ProvinceOf( Move.GetDestination() ) != pProvince )
            continue;
        // The search is put off until a move needs it, so a call without a convoyed move to this
        // province costs no search.
        if ( !bReachKnown )
        {
            Reach = ConvoyReach( pFleetProvince, ProvincesOfUnits( Units ) );
            bReachKnown = true;
        }
        const TProvince* pArmyProvince = ProvinceOf( Move.GetUnit().GetLocation() );
        // The fleet lies between the ends, so each is looked up in the reach from the fleet. With
        // the fleet in S, a unit in the next sea T, the army in A beside S and the destination B
        // beside T, A is reached in one step and B in two through T. Without the unit in T, B is
        // out of reach and no convoy is offered.
        if ( !pArmyProvince || !Reach.Contains( pArmyProvince ) || !Reach.Contains( pProvince ) )
            continue;
        if ( AddDistinct( Candidates, CConvoyExpression( Fleet, Move ) ) )
            Output.AddConvoy( Candidates.GetLast() );
    }
    return Candidates;
}

// Offers the retreats of a dislodged unit into the province. The closures are tested first and
// apply to the province as a whole, so a closed province gives no candidate for any of its
// locations.
CArray<CRetreatExpression> CExpressionGenerator::GenerateRetreats( const CDislodgedUnitExpression& Unit, const TProvince* pProvince,
                                                                  const CExpressionSet& World, CExpressionSet& Output ) const
{
    CArray<CRetreatExpression> Candidates;
    if ( !IsRetreatPhase() || !pProvince || !Unit.GetLocation() )
        return Candidates;

    // The province the attack came from is closed, unless the attack came by
    // convoy (as the dislodging move records, the same test the retreat
    // adjudication makes, or as a convoy of exactly that move in the world
    // state says); so is a province that holds a unit or saw a bounce.
    if ( Unit.IsClosedByAttacker( pProvince ) )
    {
        bool bConvoyed = false;
        // The whole dislodging move has to match: a convoy of another unit's move, even to the
        // same province, does not open the attacker's province.
        for ( const CConvoyExpression& Convoy : World.GetConvoys() )
            bConvoyed = bConvoyed || Convoy.GetMove().Equals( Unit.GetDislodgingMove() );
        if ( !bConvoyed )
            return Candidates;
    }
    if ( World.HasUnitInProvince( pProvince, nullptr ) || World.HasBounceInProvince( pProvince ) )
        return Candidates;

    for ( TLocation* pNeighbour : Unit.GetLocation()->GetNeighbours() )
        if ( ProvinceOf( pNeighbour ) == pProvince )
            if ( AddDistinct( Candidates, CRetreatExpression( Unit, pNeighbour ) ) )
                Output.AddRetreat( Candidates.GetLast() );
    return Candidates;
}

CArray<CDisbandExpression> CExpressionGenerator::GenerateDisbands( const CDislodgedUnitExpression& Unit, const TProvince* pProvince,
                                                                  const CExpressionSet& /*World*/, CExpressionSet& Output ) const
{
    CArray<CDisbandExpression> Candidates;
    // The dislodged unit is turned into a plain unit of the same location and nation, since that
    // is the form a disband holds in the build phase as well.
    if ( IsRetreatPhase() && pProvince && ProvinceOf( Unit.GetLocation() ) == pProvince )
        if ( AddDistinct( Candidates, CDisbandExpression( CUnitExpression( Unit.GetLocation(), Unit.GetNation() ) ) ) )
            Output.AddDisband( Candidates.GetLast() );
    return Candidates;
}

// Offers new units in a home supply centre that the nation still owns and that stands empty. The
// candidates are one for each distinct location of the province, so a province with one army
// location and two coasts gives three.
CArray<CBuildExpression> CExpressionGenerator::GenerateBuilds( TNation* pNation, const TProvince* pProvince,
                                                              const CExpressionSet& World, CExpressionSet& Output ) const
{
    CArray<CBuildExpression> Candidates;
    if ( !IsBuildPhase() || !pProvince || !pNation )
        return Candidates;
    // The adjustment decides between this generator and GenerateAdjustmentDisbands: 1 allows
    // builds, -1 allows disbands and 0 allows neither. It is compared with zero and not counted
    // down, so builds already chosen matter only as far as World reflects them.
    if ( World.GetAdjustment( pNation ) <= 0 )
        return Candidates;
    if ( World.HasUnitInProvince( pProvince, nullptr ) )
        return Candidates;
    if ( !pProvince->IsSupplyCenter() || pProvince->GetHomeNation() != pNation )
        return Candidates;
    // Being the home nation is not enough, as the centre may have been taken. If World names no
    // owner, pOwner stays null and differs from pNation, so nothing is offered.
    const TNation* pOwner = nullptr;
    for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
        if ( Ownership.GetProvince() == pProvince )
            pOwner = Ownership.GetNation();
    if ( pOwner != pNation )
        return Candidates;
    for ( TLocation* pLocation : pProvince->GetLocations() )
        if ( AddDistinct( Candidates, CBuildExpression( CUnitExpression( pLocation, pNation ) ) ) )
            Output.AddBuild( Candidates.GetLast() );
    return Candidates;
}

// Offers to remove the unit when its nation has more units than it may keep, shown by a negative
// adjustment. The province must be the one the unit stands in, and the unit is used as it is, with
// no conversion as in GenerateDisbands.
CArray<CDisbandExpression> CExpressionGenerator::GenerateAdjustmentDisbands( const CUnitExpression& Unit, const TProvince* pProvince,
                                                                            const CExpressionSet& World,
                                                                            CExpressionSet& Output ) const
{
    CArray<CDisbandExpression> Candidates;
    if ( !IsBuildPhase() || !pProvince || ProvinceOf( Unit.GetLocation() ) != pProvince )
        return Candidates;
    if ( World.GetAdjustment( Unit.GetNation() ) >= 0 )
        return Candidates;
    if ( AddDistinct( Candidates, CDisbandExpression( Unit ) ) )
        Output.AddDisband( Candidates.GetLast() );
    return Candidates;
}

CArray<CDemilitarizedExpression> CExpressionGenerator::GenerateDemilitarizedZones( TNation* /*pNation*/, const TProvince* pProvince,
                                                                                  const CExpressionSet& /*World*/,
                                                                                  CExpressionSet& Output ) const
{
    CArray<CDemilitarizedExpression> Candidates;
    // Demilitarized zones are terms to negotiate, not orders, so they are offered just while a
    // draft is being written. The province may be land or sea, and neither its owner nor the units
    // in it matter.
    if ( IsMovementPhase() && pProvince && _Context.GetStage().IsStage( DRAFT ) )
        if ( AddDistinct( Candidates, CDemilitarizedExpression( const_cast<TProvince*>( pProvince ) ) ) )
            Output.AddDemilitarized( Candidates.GetLast() );
    return Candidates;
}
