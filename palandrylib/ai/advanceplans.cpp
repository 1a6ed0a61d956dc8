/*
 * Makes and scores sets of movement orders for one nation, guesses what nations will order, and
 * reworks sets so that chosen centres are guarded. Much of it rests on a breadth-first distance to
 * the nearest supply centre that is a target. CAdvancePlanner surveys the board once in its
 * constructor, and MakeCandidate turns the survey into one order set per call; GuessReply plays
 * such sets through CResolver and keeps the best by PlainBoardScore. The guard functions take an
 * order set and return a changed copy, swapping single orders through ReplaceOrder.
 */
#include "ai/advanceplans.h"

#include <algorithm>
#include <array>
#include <set>

#include "adjudication/resolver.h"
#include "ai/airandom.h"
#include "ai/planevaluator.h"
#include "gamemodel/location.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "negotiation/expressiongenerator.h"

namespace
{
// The provinces a unit's orders may name: its own and its neighbours.
std::vector<TProvince*> Around( const TLocation* pLocation )
{
    std::vector<TProvince*> Provinces = { pLocation->GetProvince() };
    // Several neighbouring locations can lie in one province, so a province is looked up before it
    // is added. Otherwise OfferedOrders would generate orders for it twice.
    for ( TLocation* pNeighbour : pLocation->GetNeighbours() )
        if ( std::find( Provinces.begin(), Provinces.end(), pNeighbour->GetProvince() ) == Provinces.end() )
            Provinces.push_back( pNeighbour->GetProvince() );
    return Provinces;
}

// Whether a unit at the location stands in the province or next to it.
bool IsNear( const TLocation* pLocation, const TProvince* pProvince )
{
    return pLocation->GetProvince() == pProvince || IsNextTo( pLocation, pProvince );
}
}

// Adjacency is that of the location, not of its province: two locations in one province can have
// different neighbours and so give different answers. The location's own province is not
// considered as such; IsNear adds that case.
bool IsNextTo( const TLocation* pLocation, const TProvince* pProvince )
{
    for ( const TLocation* pNeighbour : pLocation->GetNeighbours() )
        if ( pNeighbour->GetProvince() == pProvince )
            return true;
    return false;
}

// Where the unit ends the phase if its order succeeds. The cast gives null for a hold, a support
// or no order, and these count as staying. Whether a move would get through is not asked.
const TLocation* EndOf( const CUnitExpression& Unit, const CExpressionSet& Orders )
{
    const auto* pMove =
        dynamic_cast<const CMoveExpression*>( Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) );
    return pMove ? pMove->GetDestination() : Unit.GetLocation();
}

TProvinceRefs OwnedCentres( const CExpressionSet& World, const TNation* pNation )
{
    TProvinceRefs Own;
    for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
        if ( Ownership.GetNation() == pNation )
            Own.insert( Ownership.GetProvince() );
    return Own;
}

namespace
{
// Breadth first over the locations' neighbours: the steps from the location
// to the nearest one whose province passes the test, or -1 when none does
// within fewer steps than the horizon (a negative horizon: anywhere). Every
// location is visited once, in fixed-size tables indexed by location.
template <class F>
int StepsToFirst( const TLocation* pFrom, F IsWanted, int nHorizon )
{
    // Arrays of fixed size are enough because a location is marked in Seen before it is queued, so
    // it enters the queue at most once.
    std::array<const TLocation*, MAX_NO_OF_LOCATIONS> Queue;
    std::array<int, MAX_NO_OF_LOCATIONS> Steps;
    TLocationSet Seen;
    Seen.AddIndex( pFrom->GetId() );
    Queue[ 0 ] = pFrom;
    Steps[ 0 ] = 0;
    int nHead = 0, nTail = 1;
    while ( nHead < nTail )
    {
        const TLocation* pLocation = Queue[ nHead ];
        const int nHere = Steps[ nHead ];
        ++nHead;
        // The start is tested first, so a location already in a wanted province gives 0. The queue
        // runs in order of steps, which makes the first hit the nearest.
        if ( IsWanted( pLocation->GetProvince() ) )
            return nHere;
        // Locations one step short of the horizon are tested but not expanded. With a horizon of
        // 5, a location 4 steps away is still found and one 5 steps away is not, so the result is
        // 0 to 4 or -1. A horizon of 0 or 1 tests the start alone.
        if ( nHorizon >= 0 && nHere + 1 >= nHorizon )
            continue;
        for ( const TLocation* pNext : pLocation->GetNeighbours() )
        {
            const int nNext = pNext->GetId();
            if ( Seen.Test( nNext ) )
                continue;
            Seen.AddIndex( nNext );
            Queue[ nTail ] = pNext;
            Steps[ nTail ] = nHere + 1;
            ++nTail;
        }
    }
    return -1;
}

// A target is a supply centre missing from NotTargets. With the nation's own centres in that set,
// the result is the distance to the nearest centre it could still gain; the search walks through
// provinces in the set but does not stop at them.
int DistanceToTarget( const TLocation* pFrom, const TProvinceRefs& NotTargets, int nHorizon )
{
    return StepsToFirst(
        pFrom,
        [ & ]( const TProvince* pProvince ) { return pProvince->IsSupplyCenter() && !NotTargets.count( pProvince ); },
        nHorizon );
}
}

// Gives the centres of OwnedCentres as an index set. The id is needed here, so an ownership
// without a province is skipped, whereas the pointer set would take in the null.
TProvinceSet OwnedCentreSet( const CExpressionSet& World, const TNation* pNation )
{
    TProvinceSet Own;
    for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
        if ( Ownership.GetNation() == pNation && Ownership.GetProvince() )
            Own.AddIndex( Ownership.GetProvince()->GetId() );
    return Own;
}

int StepsToNearest( const TLocation* pFrom, const std::function<bool( const TProvince* )>& IsWanted, int nHorizon )
{
    return StepsToFirst( pFrom, IsWanted, nHorizon );
}

int DistanceToTarget( const TLocation* pFrom, const TProvinceRefs& NotTargets )
{
    return DistanceToTarget( pFrom, NotTargets, -1 );
}

CExpressionSet OfferedOrders( const TPalandryTime& Turn, const CUnitExpression& Unit, const CExpressionSet& World )
{
    // The generator runs once for each province around the unit, so this is costly to ask. Callers
    // with a rank to compare, such as BackHomeGuards, do that first.
    const CExpressionGenerator Generator( nullptr, CDimension( Turn, CStage(), CNationSet( Unit.GetNation() ) ) );
    CExpressionSet Offered;
    for ( TProvince* pProvince : Around( Unit.GetLocation() ) )
        Offered.AddSet( Generator.GenerateOrders( Unit, pProvince, World ) );
    return Offered;
}

void AddGreedyMovements( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                         CExpressionSet& Orders )
{
    // A unit on a centre its nation does not own yet stays there; otherwise
    // the move that brings it nearest such a centre.
    const TProvinceRefs Own = OwnedCentres( World, pNation );
    // Provinces that earlier units of the nation move to or hold. Units are served in world order,
    // so an earlier unit has first pick.
    TProvinceRefs Claimed;
    for ( const CUnitExpression& Unit : World.GetUnits() )
    {
        if ( Unit.GetNation() != pNation )
            continue;
        const CExpressionSet Offered = OfferedOrders( Turn, Unit, World );
        const TProvince* pHere = Unit.GetLocation()->GetProvince();
        // The unit's own distance is the mark to beat: from 3 steps a move to 2 is taken, one that
        // stays at 3 is not. With 0 the unit is on a target and no move is looked for. With -1 no
        // target can be reached from here, and a move with any distance is an improvement.
        int nBest = DistanceToTarget( Unit.GetLocation(), Own );
        const CMoveExpression* pBest = nullptr;
        if ( nBest != 0 )
            for ( const CMoveExpression& Move : Offered.GetMoves() )
            {
                const TProvince* pTo = Move.GetDestination()->GetProvince();
                // Convoyed moves are passed over because nothing here gives a fleet the matching
                // convoy order.
                if ( Move.GetMayMoveByConvoy() || Claimed.count( pTo ) )
                    continue;
                const int nDistance = DistanceToTarget( Move.GetDestination(), Own );
                if ( nDistance >= 0 && ( nBest < 0 || nDistance < nBest ) )
                {
                    nBest = nDistance;
                    pBest = &Move;
                }
            }
        if ( pBest )
        {
            Claimed.insert( pBest->GetDestination()->GetProvince() );
            Orders.AddMove( *pBest );
        }
        else if ( !Offered.GetHolds().IsEmpty() )
        {
            // A hold claims its province too, which keeps later units from moving in. A unit
            // offered neither a better move nor a hold gets no order.
            Claimed.insert( pHere );
            Orders.AddHold( Offered.GetHolds()[ 0 ] );
        }
    }
}

CExpressionSet GuessMovements( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation )
{
    CAdvancePlanner Planner( Turn, World, pNation );
    if ( !Planner.HasUnits() )
        return CExpressionSet();
    // The set without noise draws nothing that matters; a generator of its
    // own keeps the game's draws untouched.
    CAIRandom Unused( 1 );
    // Candidate 0 is made without shuffling, with the noise scaled to zero and without skipped
    // supports, so the same board gives the same guess.
    return Planner.MakeCandidate( 0, Unused );
}

CExpressionSet GuessReply( TMap* pMap, const TPalandryTime& Turn, const CExpressionSet& World, TNation* pNation,
                           const CExpressionSet& Others, int nCandidates )
{
    CAdvancePlanner Planner( Turn, World, pNation );
    if ( !Planner.HasUnits() )
        return CExpressionSet();
    const TProvinceRefs Own = OwnedCentres( World, pNation );
    CAIRandom Local( 1 );
    const TPlanList NoDeals;
    CExpressionSet Best;
    float fBest = 0.0f;
    // At least one candidate is tried, even when nCandidates is 0 or negative.
    for ( int k = 0; k < std::max( 1, nCandidates ); ++k )
    {
        CExpressionSet Candidate = Planner.MakeCandidate( k, Local );
        // The candidate is tried on a copy of the world together with the orders assumed for the
        // others. The resolver gets Board by address, so the copy has to outlive it. With the
        // empty plan list its CheckPlans returns at once.
        CExpressionSet Board( World );
        Board.AddSet( Candidate );
        Board.AddSet( Others );
        CResolver Resolver( pMap, Turn, &Board, &NoDeals );
        Resolver.Resolve();
        CExpressionSet Storage;
        const float fScore = PlainBoardScore( LookAheadWorld( Resolver, Turn, Storage ), pNation, Own );
        // The first candidate is taken whatever its score, because scores can fall below the
        // initial 0: a nation left with one dislodged unit and nothing else scores -25. On equal
        // scores the earlier candidate stays.
        if ( k == 0 || fScore > fBest )
        {
            fBest = fScore;
            Best = std::move( Candidate );
        }
    }
    return Best;
}

float PlainBoardScore( const CExpressionSet& After, const TNation* pNation, const TProvinceRefs& Own )
{
    // Own tells which centres are no gain; GuessReply passes the ownership from before the phase.
    // A unit on a centre outside it brings 30 for itself, 40 for the centre and 20 for distance 0,
    // together 90. A unit two steps from the nearest target brings 30 + 12 = 42.
    float fScore = 100.0f * float( After.GetNoOfSupplyCenters( pNation ) );
    for ( const CUnitExpression& Unit : After.GetUnits() )
    {
        if ( Unit.GetNation() != pNation )
            continue;
        fScore += 30.0f;
        const TProvince* pProvince = Unit.GetLocation()->GetProvince();
        if ( pProvince->IsSupplyCenter() && !Own.count( pProvince ) )
            fScore += 40.0f;
        // Only a target fewer than five steps away counts.
        const int nDistance = DistanceToTarget( Unit.GetLocation(), Own, 5 );
        if ( nDistance >= 0 && nDistance < 5 )
            fScore += 4.0f * float( 5 - nDistance );
    }
    for ( const CDislodgedUnitExpression& Unit : After.GetDislodgedUnits() )
        if ( Unit.GetNation() == pNation )
            fScore -= 25.0f;
    return fScore;
}

int CountOccupiedCentres( const CExpressionSet& Board, const TNation* pNation, const TProvinceRefs& Centres )
{
    int nCount = 0;
    // Units without a nation count as occupiers too, unless pNation is itself null.
    for ( const CUnitExpression& Unit : Board.GetUnits() )
        if ( Unit.GetNation() != pNation && Centres.count( Unit.GetLocation()->GetProvince() ) )
            ++nCount;
    return nCount;
}

int CountExposedCentres( const CExpressionSet& Board, const TNation* pNation, const TProvinceRefs& Centres,
                         const TNationArray<bool>& Spared )
{
    int nCount = 0;
    for ( const TProvince* pCentre : Centres )
    {
        // One unit of the nation in or next to the centre is guard enough, however many threaten
        // it. A centre that nobody threatens is not exposed even when it has no guard. Units of
        // spared nations, and units without a nation, are no threat.
        bool bThreat = false, bGuard = false;
        for ( const CUnitExpression& Unit : Board.GetUnits() )
        {
            const TLocation* pAt = Unit.GetLocation();
            const bool bNear = pAt->GetProvince() == pCentre || IsNextTo( pAt, pCentre );
            if ( !bNear )
                continue;
            if ( Unit.GetNation() == pNation )
                bGuard = true;
            else if ( Unit.GetNation() && !Spared[ Unit.GetNation() ] )
                bThreat = true;
        }
        nCount += bThreat && !bGuard ? 1 : 0;
    }
    return nCount;
}

CExpressionSet RaidGuess( const CExpressionSet& World, const CExpressionSet& Own, const CExpressionSet& Others,
                          const TNation* pNation, const TNationArray<bool>& Spared )
{
    // The centres the orders leave empty: none of the nation's units stays
    // in them or moves in, and no unit of the guess moves in either.
    TProvinceRefs Open = OwnedCentres( World, pNation );
    // The order of these steps matters. Centres with a unit in them are closed, those a unit moves
    // out of are opened again, and destinations are closed last. A centre that one unit leaves and
    // another enters therefore ends up closed.
    for ( const CUnitExpression& Unit : World.GetUnits() )
        if ( Unit.GetNation() == pNation )
            Open.erase( Unit.GetLocation()->GetProvince() );
    // The full ownership is needed again, since Open has just lost the occupied centres, and those
    // are the ones a move can leave.
    const TProvinceRefs Owned = OwnedCentres( World, pNation );
    for ( const CMoveExpression& Move : Own.GetMoves() )
        if ( Move.GetUnit().GetNation() == pNation && Owned.count( Move.GetUnit().GetLocation()->GetProvince() ) )
            Open.insert( Move.GetUnit().GetLocation()->GetProvince() );
    for ( const CMoveExpression& Move : Own.GetMoves() )
        if ( Move.GetUnit().GetNation() == pNation )
            Open.erase( Move.GetDestination()->GetProvince() );
    for ( const CMoveExpression& Move : Others.GetMoves() )
        Open.erase( Move.GetDestination()->GetProvince() );
    // An empty result means that there is no raid to try, not that the other nations stand still.
    // The same answer is given below when no unit can reach an open centre.
    if ( Open.empty() )
        return CExpressionSet();
    std::vector<CMoveExpression> Raids;
    for ( const CUnitExpression& Unit : World.GetUnits() )
    {
        if ( Unit.GetNation() == pNation || !Unit.GetNation() || Spared[ Unit.GetNation() ] )
            continue;
        for ( TLocation* pNeighbour : Unit.GetLocation()->GetNeighbours() )
            if ( Open.count( pNeighbour->GetProvince() ) )
            {
                // The centre is closed once a raider has it, so two raiders are not sent to the
                // same one. Of two units next to centres A and B, the first takes whichever its
                // neighbour list names first and the second gets the other. A unit that finds none
                // keeps its guessed order.
                Open.erase( pNeighbour->GetProvince() );
                Raids.emplace_back( Unit, pNeighbour, false );
                break;
            }
    }
    if ( Raids.empty() )
        return CExpressionSet();
    CExpressionSet Result;
    for ( const CExpression* pOrder : Others.GetAll() )
    {
        // Raiders are recognised by their location and lose their guessed order, since the raid
        // replaces it. An expression that is no unit order is copied on.
        auto* pUnitOrder = dynamic_cast<const COrderExpression*>( pOrder );
        bool bRaider = false;
        for ( const CMoveExpression& Raid : Raids )
            bRaider = bRaider || ( pUnitOrder && pUnitOrder->GetUnit().GetLocation() == Raid.GetUnit().GetLocation() );
        if ( bRaider )
            continue;
        CExpressionInserter Inserter( &Result );
        pOrder->Accept( Inserter );
    }
    for ( const CMoveExpression& Raid : Raids )
        Result.AddMove( Raid );
    return Result;
}

CExpressionSet ReplaceOrder( const CExpressionSet& Orders, const CUnitExpression& Unit, const CExpression& Order )
{
    // The old order is found by province and recognised in the loop by its address. If the unit
    // had no order, pOld is null, nothing is left out and the new order is simply added.
    const CExpression* pOld = Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
    const auto* pOldMove = dynamic_cast<const CMoveExpression*>( pOld );
    CExpressionSet Result;
    CExpressionInserter Inserter( &Result );
    for ( const CExpression* pOrder : Orders.GetAll() )
    {
        if ( pOrder == pOld )
            continue;
        const auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( pOrder );
        // Support of the move that is taken away would back a move nobody makes, so the supporter
        // holds instead. Support of any other move is copied unchanged.
        if ( pSupport && pOldMove && pSupport->GetMove().Equals( *pOldMove ) )
            Result.AddHold( CHoldExpression( pSupport->GetUnit() ) );
        else
            pOrder->Accept( Inserter );
    }
    Order.Accept( Inserter );
    return Result;
}

CExpressionSet BackHomeGuards( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                               const CExpressionSet& Orders, const TProvinceRefs& Homes,
                               const std::vector<const TNationArray<CExpressionSet>*>& Guesses,
                               const TNationArray<bool>& Spared, const TLocationSet& Bound )
{
    CExpressionSet Result = Orders;
    // The units that already back a home. The set lasts across the homes, so a unit backing one
    // home is not pulled off to back a later one.
    TLocationSet Backing;
    for ( const TProvince* pHome : Homes )
    {
        // The unit of the nation that ends the phase in the home: one that
        // stays there or one that moves in.
        const CUnitExpression* pHolder = nullptr;
        // A copy: the orders are replaced as backing is added.
        std::unique_ptr<CMoveExpression> pHolderMove;
        // Orders are read from Result, so changes made for an earlier home are seen. If two units
        // end in the home, the later one in world order is taken as its holder.
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            if ( Unit.GetNation() != pNation )
                continue;
            const CExpression* pOrder = Result.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
            const auto* pMove = dynamic_cast<const CMoveExpression*>( pOrder );
            if ( ( pMove ? pMove->GetDestination()->GetProvince() : Unit.GetLocation()->GetProvince() ) == pHome )
            {
                pHolder = &Unit;
                pHolderMove = pMove ? std::make_unique<CMoveExpression>( *pMove ) : nullptr;
            }
        }
        if ( !pHolder )
            continue;
        // The strongest attack a guess foresees: a nation with units next to
        // the home that a guess of its orders sends in, one moving and the
        // others supporting.
        int nAttack = 0, nMassed = 0;
        std::set<const TNation*> Others;
        for ( const CUnitExpression& Unit : World.GetUnits() )
            if ( Unit.GetNation() && Unit.GetNation() != pNation && !Spared[ Unit.GetNation() ] )
                Others.insert( Unit.GetNation() );
        for ( const TNation* pOther : Others )
        {
            int nNext = 0;
            for ( const CUnitExpression& Unit : World.GetUnits() )
                nNext += Unit.GetNation() == pOther && Unit.GetLocation()->GetProvince() != pHome &&
                                 IsNextTo( Unit.GetLocation(), pHome )
                             ? 1
                             : 0;
            // A single unit has no other of its nation next to the home to support it, so it does
            // not outnumber even a holder without backing.
            if ( nNext < 2 )
                continue;
            // nMassed takes in the count whether or not a guess sends the nation in, while nAttack
            // needs a guess with a move into the home. The guesses are searched only when the
            // count would raise nAttack.
            nMassed = std::max( nMassed, nNext );
            if ( nNext <= nAttack )
                continue;
            bool bGuessed = false;
            for ( const TNationArray<CExpressionSet>* pGuess : Guesses )
                for ( const CMoveExpression& Move : ( *pGuess )[ pOther ].GetMoves() )
                    bGuessed = bGuessed || ( Move.GetUnit().GetNation() == pOther &&
                                             Move.GetDestination()->GetProvince() == pHome );
            if ( bGuessed )
                nAttack = nNext;
        }
        // The backing the holder has already.
        int nBacked = 0;
        // A holder that stays is backed by defensive support, and one that moves in by support of
        // that very move. So at most one of these two loops counts anything.
        for ( const CDefensiveSupportExpression& Support : Result.GetDefensiveSupports() )
            if ( !pHolderMove && Support.GetSupported().GetLocation() == pHolder->GetLocation() )
            {
                Backing.Add( Support.GetUnit().GetLocation() );
                ++nBacked;
            }
        for ( const COffensiveSupportExpression& Support : Result.GetOffensiveSupports() )
            if ( pHolderMove && Support.GetMove().Equals( *pHolderMove ) )
            {
                Backing.Add( Support.GetUnit().GetLocation() );
                ++nBacked;
            }
        // More backing from the nation's free units next to the home: those
        // that hold first, then those that support, then those that move,
        // but none that moves into another home.
        CExpressionSet Board( World );
        // Backers are asked for their orders on a board that carries the holder's move, because
        // the support wanted from them is support of that move.
        if ( pHolderMove )
            Board.AddMove( *pHolderMove );
        // The holder counts for one, so backing one short of the attackers draws level. With a
        // guessed attack of 3 and another nation massed with 4, three backers are sought: the
        // first two may come from any rank, the third only from units that hold.
        while ( nBacked < std::max( nAttack, nMassed ) - 1 )
        {
            // Against units massed that no guess sends in, only units that
            // would hold anyway back the home.
            int nBest = nBacked < nAttack - 1 ? 3 : 1;
            const CUnitExpression* pBacker = nullptr;
            std::unique_ptr<CExpression> pBackerOrder;
            for ( const CUnitExpression& Unit : World.GetUnits() )
            {
                if ( Unit.GetNation() != pNation || &Unit == pHolder || Bound.Contains( Unit.GetLocation() ) ||
                     Backing.Contains( Unit.GetLocation() ) || !IsNextTo( Unit.GetLocation(), pHome ) )
                    continue;
                const CExpression* pOrder = Result.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
                const auto* pMove = dynamic_cast<const CMoveExpression*>( pOrder );
                if ( pMove && Homes.count( pMove->GetDestination()->GetProvince() ) )
                    continue;
                // A unit that holds gives up least and ranks 0, a mover ranks 2, and a supporter,
                // a convoying fleet or a unit without an order ranks 1. The test below is strict,
                // so among equals the first suitable unit in world order is kept.
                const int nRank = dynamic_cast<const CHoldExpression*>( pOrder )    ? 0
                                  : dynamic_cast<const CMoveExpression*>( pOrder ) ? 2
                                                                                    : 1;
                if ( nRank >= nBest )
                    continue;
                const CExpressionSet Offered = OfferedOrders( Turn, Unit, Board );
                if ( pHolderMove )
                {
                    for ( const COffensiveSupportExpression& Support : Offered.GetOffensiveSupports() )
                        if ( Support.GetMove().Equals( *pHolderMove ) )
                        {
                            nBest = nRank;
                            pBacker = &Unit;
                            // The support is copied because Offered ends with this unit's turn in
                            // the loop.
                            pBackerOrder = std::make_unique<COffensiveSupportExpression>( Support );
                            break;
                        }
                }
                else
                    for ( const CDefensiveSupportExpression& Support : Offered.GetDefensiveSupports() )
                        if ( Support.GetSupported().GetLocation() == pHolder->GetLocation() )
                        {
                            nBest = nRank;
                            pBacker = &Unit;
                            pBackerOrder = std::make_unique<CDefensiveSupportExpression>( Support );
                            break;
                        }
            }
            // Each pass either adds a backer or stops here, so the loop ends when free units run
            // short.
            if ( !pBacker )
                break;
            // Result is replaced as a whole, which leaves pointers to its former orders invalid.
            // pHolder and pBacker point into World and stay good.
            Result = ReplaceOrder( Result, *pBacker, *pBackerOrder );
            Backing.Add( pBacker->GetLocation() );
            ++nBacked;
        }
    }
    return Result;
}

CExpressionSet GatherAtHomes( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                             const CExpressionSet& Orders, const TProvinceRefs& Homes,
                             const std::vector<const TNationArray<CExpressionSet>*>& Guesses,
                             const TNationArray<bool>& Spared, const TLocationSet& Bound )
{
    CExpressionSet Result = Orders;
    // The most units one nation that is not spared ends the phase with in or
    // next to each home, by any guess.
    std::map<const TProvince*, int> Coming;
    for ( const TProvince* pHome : Homes )
    {
        // The lookup makes an entry of 0 for each home, so homes that nobody approaches are in
        // Coming as well.
        int& nComing = Coming[ pHome ];
        for ( const TNationArray<CExpressionSet>* pGuess : Guesses )
        {
            // Counted afresh for each guess, and the highest count of one nation in one guess is
            // kept. Two units of one nation give 2, one unit each of two nations gives 1.
            std::map<const TNation*, int> Near;
            for ( const CUnitExpression& Unit : World.GetUnits() )
            {
                const TNation* pOther = Unit.GetNation();
                if ( pOther && pOther != pNation && !Spared[ pOther ] &&
                     IsNear( EndOf( Unit, ( *pGuess )[ pOther ] ), pHome ) )
                    nComing = std::max( nComing, ++Near[ pOther ] );
            }
        }
    }
    for ( const TProvince* pHome : Homes )
    {
        if ( Coming[ pHome ] < 2 )
            continue;
        int nOwn = 0;
        // Collected again for each home because Result may have changed. The mover may not enter
        // these provinces, so it is not sent where another unit of the nation already ends.
        TProvinceRefs Taken;
        for ( const CUnitExpression& Unit : World.GetUnits() )
            if ( Unit.GetNation() == pNation )
            {
                Taken.insert( EndOf( Unit, Result )->GetProvince() );
                nOwn += IsNear( EndOf( Unit, Result ), pHome ) ? 1 : 0;
            }
        // A home is helped only when exactly one unit of the nation ends in or next to it.
        if ( nOwn == 0 || nOwn >= 2 )
            continue;
        // One more unit of the nation ends next to the home: a free one that
        // ends on no centre and near no other home a guess brings two units
        // to, one that holds first.
        int nBest = 3;
        const CUnitExpression* pMover = nullptr;
        std::unique_ptr<CExpression> pMoverOrder;
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            if ( Unit.GetNation() != pNation || Bound.Contains( Unit.GetLocation() ) )
                continue;
            const TLocation* pEnd = EndOf( Unit, Result );
            // This home is among those tested, as its count is at least 2. A unit already near it
            // is thus ruled out, and a mover raises nOwn from 1 to 2.
            bool bNearHome = false;
            for ( const auto& [ pOwnHome, nComing ] : Coming )
                bNearHome = bNearHome || ( nComing >= 2 && IsNear( pEnd, pOwnHome ) );
            if ( bNearHome || pEnd->GetProvince()->IsSupplyCenter() )
                continue;
            const CExpression* pOrder = Result.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
            // Here a mover ranks before a supporter, the reverse of BackHomeGuards.
            const int nRank = dynamic_cast<const CHoldExpression*>( pOrder )    ? 0
                              : dynamic_cast<const CMoveExpression*>( pOrder ) ? 1
                                                                                : 2;
            if ( nRank >= nBest )
                continue;
            const CExpressionSet Offered = OfferedOrders( Turn, Unit, World );
            for ( const CMoveExpression& Move : Offered.GetMoves() )
            {
                const TProvince* pTo = Move.GetDestination()->GetProvince();
                if ( Move.GetMayMoveByConvoy() || pTo == pHome || Taken.count( pTo ) ||
                     !IsNear( Move.GetDestination(), pHome ) )
                    continue;
                // A province with a unit in it now is avoided even if that unit is ordered away,
                // since the order may fail.
                bool bOccupied = false;
                for ( const CUnitExpression& Other : World.GetUnits() )
                    bOccupied = bOccupied || Other.GetLocation()->GetProvince() == pTo;
                if ( bOccupied )
                    continue;
                nBest = nRank;
                pMover = &Unit;
                pMoverOrder = std::make_unique<CMoveExpression>( Move );
                break;
            }
        }
        if ( pMover )
            Result = ReplaceOrder( Result, *pMover, *pMoverOrder );
    }
    return Result;
}

namespace
{
// The province of the only unit of another nation next to the centre, when
// a unit of the nation (Holder) stands in the centre; null otherwise.
const TProvince* LoneThreat( const CExpressionSet& World, const TNation* pNation, const TProvince* pCentre,
                             const CUnitExpression** ppHolder = nullptr )
{
    // Foreign units next to the centre count as threats whether or not their nation is spared. A
    // foreign unit in the centre itself leaves pHolder null, and the answer is null.
    const CUnitExpression* pHolder = nullptr;
    const TProvince* pThreat = nullptr;
    int nThreats = 0;
    for ( const CUnitExpression& Unit : World.GetUnits() )
    {
        const TProvince* pAt = Unit.GetLocation()->GetProvince();
        if ( pAt == pCentre )
            pHolder = Unit.GetNation() == pNation ? &Unit : nullptr;
        else if ( Unit.GetNation() != pNation && IsNextTo( Unit.GetLocation(), pCentre ) )
        {
            ++nThreats;
            pThreat = pAt;
        }
    }
    if ( !pHolder || nThreats != 1 )
        return nullptr;
    // The holder is written only on success, so a caller has to test the returned province before
    // it uses the holder.
    if ( ppHolder )
        *ppHolder = pHolder;
    return pThreat;
}
}

bool MeetsLoneThreat( const CExpressionSet& World, const TNation* pNation, const CExpressionSet& Orders,
                      const TProvince* pCentre )
{
    const TProvince* pThreat = LoneThreat( World, pNation, pCentre );
    // A threat that is not null means that the nation's own unit stands in the centre, so the
    // order found for that province is the holder's.
    const auto* pMove = dynamic_cast<const CMoveExpression*>( Orders.FindOrderInProvince( pCentre ) );
    return pThreat && pMove && !pMove->GetMayMoveByConvoy() && pMove->GetDestination()->GetProvince() == pThreat;
}

std::vector<CExpressionSet> StrikeSets( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                                        const CExpressionSet& Orders, const TProvinceRefs& Centres,
                                        const TProvinceRefs& Barred, const TLocationSet& Bound )
{
    std::vector<CExpressionSet> Sets;
    const TProvinceRefs Own = OwnedCentres( World, pNation );
    // Each centre gives at most one set, and each set starts from the same Orders. The sets are
    // alternatives, not steps that build on one another.
    for ( const TProvince* pCentre : Centres )
    {
        const CUnitExpression* pStriker = nullptr;
        const TProvince* pThreat = LoneThreat( World, pNation, pCentre, &pStriker );
        // pStriker is set whenever pThreat is not null, so the threat has to be tested first.
        if ( !pThreat || Barred.count( pThreat ) || Bound.Contains( pStriker->GetLocation() ) )
            continue;
        std::unique_ptr<CMoveExpression> pMove;
        const CExpressionSet Offered = OfferedOrders( Turn, *pStriker, World );
        for ( const CMoveExpression& Move : Offered.GetMoves() )
            if ( !Move.GetMayMoveByConvoy() && Move.GetDestination()->GetProvince() == pThreat )
            {
                pMove = std::make_unique<CMoveExpression>( Move );
                break;
            }
        if ( !pMove )
            continue;
        // The backer: one that holds or supports before one that moves.
        const CUnitExpression* pBacker = nullptr;
        int nBest = 2;
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            if ( Unit.GetNation() != pNation || &Unit == pStriker || Bound.Contains( Unit.GetLocation() ) ||
                 !IsNextTo( Unit.GetLocation(), pThreat ) )
                continue;
            // A unit whose order ends in one of Centres, or on a supply centre the nation does not
            // own, is left to that order and not used as a backer.
            const TProvince* pEnd = EndOf( Unit, Orders )->GetProvince();
            if ( Centres.count( pEnd ) || ( pEnd->IsSupplyCenter() && !Own.count( pEnd ) ) )
                continue;
            const int nRank =
                dynamic_cast<const CMoveExpression*>( Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) )
                    ? 1
                    : 0;
            if ( nRank < nBest )
            {
                nBest = nRank;
                pBacker = &Unit;
            }
        }
        if ( !pBacker )
            continue;
        // The striker's order goes in before the backer's. The other way round, a striker that
        // already had this very move would make ReplaceOrder turn the new support into a hold.
        CExpressionSet Strike = ReplaceOrder( Orders, *pStriker, *pMove );
        Sets.push_back( ReplaceOrder( Strike, *pBacker, COffensiveSupportExpression( *pBacker, *pMove ) ) );
    }
    return Sets;
}

CExpressionSet MatchHomeGuards( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                                const CExpressionSet& Orders, const TProvinceRefs& Homes,
                                const TNationArray<bool>& Spared, const TLocationSet& Bound )
{
    if ( Turn.GetPhase() != TPalandryTime::FALL )
        return Orders;
    // The homes a unit of a nation that is not spared stands next to and no
    // other nation's unit stands in.
    std::vector<const TProvince*> Watched;
    for ( const TProvince* pHome : Homes )
    {
        bool bThreat = false, bForeign = false;
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            const TNation* pOther = Unit.GetNation();
            if ( pOther == pNation )
                continue;
            bForeign = bForeign || Unit.GetLocation()->GetProvince() == pHome;
            bThreat = bThreat || ( pOther && !Spared[ pOther ] && IsNextTo( Unit.GetLocation(), pHome ) );
        }
        // A home whose holder already moves against its lone threat is not watched, so that move
        // is not undone to fill the home.
        if ( bThreat && !bForeign && !MeetsLoneThreat( World, pNation, Orders, pHome ) )
            Watched.push_back( pHome );
    }
    if ( Watched.empty() )
        return Orders;
    // The nation's units, those that keep their orders first, then those
    // that hold or support, then those that move, then those that take a
    // centre; and for each the order that brings it into each watched home.
    const TProvinceRefs Centres = OwnedCentres( World, pNation );
    struct CGuard
    {
        const CUnitExpression* pUnit;
        int nRank;
        // The order that takes the unit into a watched home, keyed by the home's index in Watched.
        // The home its present order already leads to gets no entry.
        std::map<size_t, std::unique_ptr<CExpression>> Into;
    };
    std::vector<CGuard> Guards;
    for ( const CUnitExpression& Unit : World.GetUnits() )
    {
        if ( Unit.GetNation() != pNation )
            continue;
        const TProvince* pEnd = EndOf( Unit, Orders )->GetProvince();
        const CExpression* pOrder = Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
        CGuard Guard{ &Unit, 0, {} };
        // The rank decides who is asked first when a home needs a guard, so a unit about to take a
        // new centre comes last. It drops to 0 below if the unit already ends in a watched home.
        Guard.nRank = pEnd->IsSupplyCenter() && !Centres.count( pEnd )     ? 3
                      : dynamic_cast<const CMoveExpression*>( pOrder ) ? 2
                                                                        : 1;
        // A bound unit keeps its order: it is offered no other.
        bool bNear = false;
        for ( const TProvince* pHome : Watched )
            bNear = bNear || IsNear( Unit.GetLocation(), pHome );
        // An empty set marks a unit that cannot be redirected because it is bound or too far from
        // the watched homes.
        const CExpressionSet Offered =
            bNear && !Bound.Contains( Unit.GetLocation() ) ? OfferedOrders( Turn, Unit, World ) : CExpressionSet();
        for ( size_t h = 0; h < Watched.size(); ++h )
        {
            if ( pEnd == Watched[ h ] )
            {
                Guard.nRank = 0;
                continue;
            }
            if ( Offered.IsEmpty() )
                continue;
            // A unit that stands in the home but is ordered out of it can guard it by holding.
            if ( Unit.GetLocation()->GetProvince() == Watched[ h ] )
                Guard.Into[ h ] = std::make_unique<CHoldExpression>( Unit );
            else
                for ( const CMoveExpression& Move : Offered.GetMoves() )
                    if ( !Move.GetMayMoveByConvoy() && Move.GetDestination()->GetProvince() == Watched[ h ] )
                    {
                        Guard.Into[ h ] = std::make_unique<CMoveExpression>( Move );
                        break;
                    }
        }
        Guards.push_back( std::move( Guard ) );
    }
    // Positions in Guards serve as unit numbers from here on, so the sort has to come before
    // HomeOf is filled. Units of equal rank keep their world order.
    std::stable_sort( Guards.begin(), Guards.end(),
                      []( const CGuard& A, const CGuard& B ) { return A.nRank < B.nRank; } );
    // The home each unit ends in: first as the orders have it, then as many
    // more watched homes as augmenting paths fill.
    std::vector<int> HomeOf( Guards.size(), -1 );
    std::vector<bool> Filled( Watched.size(), false );
    // A bound unit whose order ends in a watched home fills it as well. It has no entries in Into,
    // so the search below cannot shift it.
    for ( size_t u = 0; u < Guards.size(); ++u )
        for ( size_t h = 0; h < Watched.size(); ++h )
            if ( EndOf( *Guards[ u ].pUnit, Orders )->GetProvince() == Watched[ h ] )
            {
                HomeOf[ u ] = int( h );
                Filled[ h ] = true;
            }
    auto CanFill = [ & ]( size_t u, size_t h ) {
        return ( HomeOf[ u ] == int( h ) ) || Guards[ u ].Into.count( h ) > 0;
    };
    bool bChanged = false;
    for ( size_t h0 = 0; h0 < Watched.size(); ++h0 )
    {
        if ( Filled[ h0 ] )
            continue;
        // Marks the units already tried for this empty home. Each is tried once, which bounds the
        // recursion and keeps units from being shifted in a circle.
        std::vector<bool> Seen( Guards.size(), false );
        // Finds a unit for home h. A unit without a home takes it; one that fills another home may
        // take it if the recursive call can refill that one. Say X fills A and can reach B, Y can
        // reach only A, and B is empty: the call for B finds X, the call for A finds Y, and the
        // outcome is Y in A and X in B. The lambda is handed itself as Self because it cannot
        // refer to itself by name.
        auto Try = [ & ]( auto& Self, size_t h ) -> bool {
            for ( size_t u = 0; u < Guards.size(); ++u )
            {
                if ( Seen[ u ] || !CanFill( u, h ) || HomeOf[ u ] == int( h ) )
                    continue;
                Seen[ u ] = true;
                if ( HomeOf[ u ] < 0 || Self( Self, size_t( HomeOf[ u ] ) ) )
                {
                    // Written only after the rest of the path has succeeded, so a failed search
                    // leaves the assignment as it was.
                    HomeOf[ u ] = int( h );
                    return true;
                }
            }
            return false;
        };
        if ( Try( Try, h0 ) )
        {
            Filled[ h0 ] = true;
            bChanged = true;
        }
    }
    if ( !bChanged )
        return Orders;
    CExpressionSet Result = Orders;
    // Orders change only for units whose home differs from where their order led. Into has an
    // entry for these, because CanFill asked for one before HomeOf was changed.
    for ( size_t u = 0; u < Guards.size(); ++u )
        if ( HomeOf[ u ] >= 0 && EndOf( *Guards[ u ].pUnit, Orders )->GetProvince() != Watched[ size_t( HomeOf[ u ] ) ] )
            Result = ReplaceOrder( Result, *Guards[ u ].pUnit, *Guards[ u ].Into[ size_t( HomeOf[ u ] ) ] );
    return Result;
}

// ---------------------------------------------------------------------------
// CAdvancePlanner

CAdvancePlanner::CAdvancePlanner( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                                  const TProvinceRefs& Spared, const TProvinceRefs& Barred )
    : _bFall( Turn.GetPhase() == TPalandryTime::FALL ), _Own( OwnedCentres( World, pNation ) )
{
    // Own centres and spared provinces are both no targets, but units may still move into them.
    // Moves into barred provinces are dropped from the plans below.
    _NotTargets = _Own;
    _NotTargets.insert( Spared.begin(), Spared.end() );
    _Barred = Barred;
    for ( const CUnitExpression& Unit : World.GetUnits() )
    {
        const TProvince* pProvince = Unit.GetLocation()->GetProvince();
        _Occupied.insert( pProvince );
        if ( Unit.GetNation() == pNation )
            continue;
        _Enemy.insert( pProvince );
        // A set, so a unit with several neighbouring locations in one province counts once there.
        // _EnemyReach thus holds how many foreign units stand in a province or next to it.
        TProvinceRefs Reached = { pProvince };
        for ( TLocation* pNext : Unit.GetLocation()->GetNeighbours() )
            Reached.insert( pNext->GetProvince() );
        for ( const TProvince* p : Reached )
            _EnemyReach[ p ] += 1;
    }
    for ( const CUnitExpression& Unit : World.GetUnits() )
        if ( Unit.GetNation() == pNation )
        {
            CUnitPlan Plan{ Unit, {}, false };
            const CExpressionSet Offered = OfferedOrders( Turn, Unit, World );
            for ( const CMoveExpression& Move : Offered.GetMoves() )
                if ( !Barred.count( Move.GetDestination()->GetProvince() ) )
                    Plan.Moves.push_back( Move );
            Plan.bCanHold = !Offered.GetHolds().IsEmpty();
            _Plans.push_back( Plan );
        }
}

bool CAdvancePlanner::IsTarget( const TProvince* pProvince ) const
{
    return pProvince->IsSupplyCenter() && !_NotTargets.count( pProvince );
}

bool CAdvancePlanner::IsThreatened( const TProvince* pProvince ) const
{
    // This asks for an own centre that a foreign unit could enter but does not stand in yet. The
    // reach count includes the province a unit stands in, hence the separate look in _Enemy.
    const auto It = _EnemyReach.find( pProvince );
    return _Own.count( pProvince ) && It != _EnemyReach.end() && It->second > 0 && !_Enemy.count( pProvince );
}

// Works in three passes: each unit picks a move or a hold, holding units then support contested
// moves, and those left over back a holder, go by convoy or hold. Candidate 0 is the plain set; a
// higher k shuffles who picks first, adds noise to the values and skips some supports.
CExpressionSet CAdvancePlanner::MakeCandidate( int k, CAIRandom& Random )
{
    std::vector<size_t> Order( _Plans.size() );
    for ( size_t i = 0; i < Order.size(); ++i )
        Order[ i ] = i;
    // The sequence matters because a unit claims the province it ends in and later units cannot
    // choose it.
    if ( k > 0 )
        for ( size_t i = Order.size(); i > 1; --i )
            std::swap( Order[ i - 1 ], Order[ size_t( Random.Below( int( i ) ) ) ] );
    const float fNoise = k == 0 ? 0.0f : 25.0f;
    // Below is called even when fNoise is 0, so candidate 0 also uses up draws of the generator it
    // is given.
    auto Noise = [ & ]() { return fNoise * float( Random.Below( 1000 ) ) / 1000.0f; };
    auto Reached = [ this ]( const TProvince* p ) {
        const auto It = _EnemyReach.find( p );
        return It == _EnemyReach.end() ? 0 : It->second;
    };
    TProvinceRefs Claimed;
    std::vector<int> Choice( _Plans.size(), -1 );  // -1 hold, else the move
    std::vector<bool> Holding( _Plans.size(), false );
    for ( size_t i : Order )
    {
        const CUnitPlan& Plan = _Plans[ i ];
        const TProvince* pHere = Plan.Unit.GetLocation()->GetProvince();
        // This floor stands for a hold that is not possible. If an earlier unit has claimed the
        // province this one stands in, any open move beats the floor, and only a unit with no move
        // left holds after all.
        float fHold = -1.0e9f;
        if ( Plan.bCanHold && !Claimed.count( pHere ) )
        {
            // Leaving noise aside, a unit on a target in the fall holds for 5 + 80 = 85, which
            // beats a move to another free target at 20 + 60 = 80. In other phases it is 25
            // against 55, and the unit moves on.
            fHold = 5.0f + Noise();
            if ( IsTarget( pHere ) )
                fHold += _bFall ? 80.0f : 20.0f;
            if ( IsThreatened( pHere ) )
                fHold += _bFall ? 70.0f : 30.0f;
        }
        float fBestMove = -1.0e9f;
        int nBestMove = -1;
        for ( size_t m = 0; m < Plan.Moves.size(); ++m )
        {
            const CMoveExpression& Move = Plan.Moves[ m ];
            const TProvince* pTo = Move.GetDestination()->GetProvince();
            if ( Move.GetMayMoveByConvoy() || Claimed.count( pTo ) )
                continue;
            // A move that ends 2 steps from a target is worth 20 - 12 = 8 and beats a plain hold
            // at 5; one that ends 3 steps away is worth 2 and does not. No target in reach counts
            // as 8 steps, which gives -28.
            const int nDistance = DistanceToTarget( Move.GetDestination(), _NotTargets );
            float fValue = 20.0f - 6.0f * float( nDistance < 0 ? 8 : nDistance ) + Noise();
            if ( IsTarget( pTo ) )
                fValue += _bFall ? 60.0f : 35.0f;
            if ( IsThreatened( pTo ) && !_Occupied.count( pTo ) )
                fValue += _bFall ? 65.0f : 20.0f;
            if ( _Enemy.count( pTo ) )
                fValue -= 10.0f;
            if ( fValue > fBestMove )
            {
                fBestMove = fValue;
                nBestMove = int( m );
            }
        }
        if ( nBestMove >= 0 && fBestMove > fHold )
        {
            Choice[ i ] = nBestMove;
            Claimed.insert( Plan.Moves[ size_t( nBestMove ) ].GetDestination()->GetProvince() );
        }
        else
        {
            Holding[ i ] = true;
            Claimed.insert( pHere );
        }
    }
    CExpressionSet Orders;
    // A holding unit next to the destination of a contested move of its
    // own nation supports it.
    std::vector<bool> Supporting( _Plans.size(), false );
    for ( size_t i = 0; i < _Plans.size(); ++i )
    {
        if ( Choice[ i ] < 0 )
            continue;
        const CMoveExpression& Move = _Plans[ i ].Moves[ size_t( Choice[ i ] ) ];
        const TProvince* pTo = Move.GetDestination()->GetProvince();
        // Support is spent only on a move whose destination a foreign unit stands in or could
        // enter.
        if ( !_Enemy.count( pTo ) && Reached( pTo ) == 0 )
            continue;
        for ( size_t j = 0; j < _Plans.size(); ++j )
        {
            // The draw comes last, so it is made only for units free to support, and only for k
            // above 0. The break below keeps each move to one support.
            if ( !Holding[ j ] || Supporting[ j ] || ( k > 0 && Random.Below( 4 ) == 0 ) )
                continue;
            if ( !CanReach( _Plans[ j ], pTo ) )
                continue;
            Orders.AddOffensiveSupport( COffensiveSupportExpression( _Plans[ j ].Unit, Move ) );
            Supporting[ j ] = true;
            break;
        }
    }
    for ( size_t i = 0; i < _Plans.size(); ++i )
    {
        if ( Choice[ i ] >= 0 )
        {
            Orders.AddMove( _Plans[ i ].Moves[ size_t( Choice[ i ] ) ] );
            continue;
        }
        // This unit has its order already: a support from the pass above, or a convoy that
        // ConvoyStranded gave it for an army earlier in the list.
        if ( Supporting[ i ] )
            continue;
        // A holding unit next to a threatened holder backs it.
        bool bDone = false;
        // Backing does not set Supporting, so two threatened holders that can reach each other
        // back one another.
        for ( size_t j = 0; j < _Plans.size() && !bDone; ++j )
        {
            const TProvince* pThere = _Plans[ j ].Unit.GetLocation()->GetProvince();
            if ( j == i || !Holding[ j ] || Supporting[ j ] || !IsThreatened( pThere ) ||
                 !CanReach( _Plans[ i ], pThere ) )
                continue;
            Orders.AddDefensiveSupport( CDefensiveSupportExpression( _Plans[ i ].Unit, _Plans[ j ].Unit ) );
            bDone = true;
        }
        if ( bDone )
            continue;
        if ( ConvoyStranded( i, Holding, Supporting, Claimed, Orders ) )
            continue;
        Orders.AddHold( CHoldExpression( _Plans[ i ].Unit ) );
    }
    return Orders;
}

bool CAdvancePlanner::CanReach( const CUnitPlan& Plan, const TProvince* pProvince )
{
    // Judged by the moves kept in the plan, so a barred province counts as out of reach.
    for ( const CMoveExpression& Move : Plan.Moves )
        if ( !Move.GetMayMoveByConvoy() && Move.GetDestination()->GetProvince() == pProvince )
            return true;
    return false;
}

bool CAdvancePlanner::ConvoyStranded( size_t i, std::vector<bool>& Holding, std::vector<bool>& Supporting,
                                      TProvinceRefs& Claimed, CExpressionSet& Orders ) const
{
    // An army more than two steps from any target goes by sea when a
    // holding fleet of its own next to it can land it nearer one.
    const CUnitExpression& Army = _Plans[ i ].Unit;
    if ( Army.GetLocation()->IsFleetLocation() )
        return false;
    const int nHere = DistanceToTarget( Army.GetLocation(), _NotTargets );
    // A distance of -1, no target reachable by the army's own steps, counts as far away and goes
    // on.
    if ( nHere >= 0 && nHere <= 2 )
        return false;
    const TProvince* pHere = Army.GetLocation()->GetProvince();
    // Units before the army have their orders already: only a fleet after
    // it may still take the convoy.
    for ( size_t f = i + 1; f < _Plans.size(); ++f )
    {
        const CUnitExpression& Fleet = _Plans[ f ].Unit;
        const TProvince* pSea = Fleet.GetLocation()->GetProvince();
        if ( !Holding[ f ] || Supporting[ f ] || !pSea->IsSea() )
            continue;
        // The fleet's province has to touch both the army's province and the landing, so crossings
        // over more than one sea province are not found.
        const auto& Adjacent = pSea->GetAdjacentProvinces();
        if ( std::find( Adjacent.begin(), Adjacent.end(), pHere ) == Adjacent.end() )
            continue;
        for ( TProvince* pLanding : Adjacent )
        {
            if ( pLanding == pHere || pLanding->IsSea() || Claimed.count( pLanding ) || _Barred.count( pLanding ) ||
                 pLanding->GetArmyLocations().empty() )
                continue;
            TLocation* pTo = pLanding->GetArmyLocations()[ 0 ];
            const int nThere = DistanceToTarget( pTo, _NotTargets );
            // The landing has to lead to a target and shorten the way: from 4 steps a landing at 3
            // will do and one at 4 will not. An army that reaches no target on its own accepts any
            // distance. The first landing that passes is used, not the best.
            if ( nThere < 0 || ( nHere >= 0 && nThere >= nHere ) )
                continue;
            const CMoveExpression Move( Army, pTo, true );
            Orders.AddMove( Move );
            Orders.AddConvoy( CConvoyExpression( Fleet, Move ) );
            // With these marks the last pass of MakeCandidate skips the fleet when it gets there
            // and gives it no second order. Claiming the landing keeps a later army from being put
            // ashore in the same province.
            Holding[ f ] = false;
            Supporting[ f ] = true;
            Claimed.insert( pLanding );
            return true;
        }
    }
    return false;
}
