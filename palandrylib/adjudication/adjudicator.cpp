/*
 * Resolves a set of simultaneous orders by narrowing the bounds of interdependent decisions until
 * all are settled. Building gives each province a state, swaps orders the map does not allow for a
 * hold, and then links movers and supporters to the states they act on. Resolving evaluates the
 * states over and over until nothing changes, then breaks the remaining cycles one smallest
 * closure at a time. The states lie in one raw block, which a per-thread spare passes on from one
 * adjudicator to the next, so they are constructed and destroyed by hand.
 */
#include "adjudication/adjudicator.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <memory>
#include <new>

#include "foundation/exception.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/orderset.h"
#include "gamemodel/province.h"

// ---------------------------------------------------------------------------
// CAdjudicatorState

CAdjudicatorState::CAdjudicatorState( CAdjudicator* pAdjudicator, const TUnit& Unit )
    : _Unit( Unit ), _pAdjudicator( pAdjudicator ), _bVisited( false ), _pProvince( nullptr ),
      _pTarget( nullptr ), _bEmpty( true ), _bHeadToHead( false ), _nNoOfApplicable( 0 ), _nNoOfPending( 0 )
{
    // The decisions are tied to the address of this state, so a state must not be moved or copied
    // bytewise. The adjudicator constructs states in place and copies units, not states.
    _Move.SetState( this );
    _Support.SetState( this );
    _Path.SetState( this );
    _Sustain.SetState( this );
    _Attack.SetState( this );
    _Hold.SetState( this );
    _Prevent.SetState( this );
    _Defend.SetState( this );
    _pProvince = Unit.GetLocation() ? Unit.GetLocation()->GetProvince() : nullptr;
    _bEmpty = Unit.GetNation() == nullptr || Unit.GetNation() == TNation::Null();
    // The applicable decisions in kind order (what IsApplicable of each
    // kind answers, without asking eight times).
    const int nType = Unit.GetOrder().GetType();
    // A moving unit gets seven decisions, all but the support one. A supporting unit gets support,
    // sustain and hold, a holding unit gets sustain and hold, and an empty province gets hold
    // alone.
    const bool bMove = nType == TPalandryOrder::MOVE;
    if ( bMove )
        _Applicable[ _nNoOfApplicable++ ] = &_Move;
    if ( nType == TPalandryOrder::OFFENSIVE_SUPPORT || nType == TPalandryOrder::DEFENSIVE_SUPPORT )
        _Applicable[ _nNoOfApplicable++ ] = &_Support;
    if ( bMove )
        _Applicable[ _nNoOfApplicable++ ] = &_Path;
    if ( !_bEmpty )
        _Applicable[ _nNoOfApplicable++ ] = &_Sustain;
    if ( bMove )
        _Applicable[ _nNoOfApplicable++ ] = &_Attack;
    _Applicable[ _nNoOfApplicable++ ] = &_Hold;
    if ( bMove )
    {
        _Applicable[ _nNoOfApplicable++ ] = &_Prevent;
        _Applicable[ _nNoOfApplicable++ ] = &_Defend;
    }
    // Pending starts as a copy because Evaluate shrinks it as decisions settle, while Print still
    // needs the full list.
    for ( int i = 0; i < _nNoOfApplicable; ++i )
        _Pending[ i ] = _Applicable[ i ];
    _nNoOfPending = _nNoOfApplicable;
}

CAdjudicatorState::~CAdjudicatorState()
{
}

// Any value not listed falls through to the defend decision, so the switch returns a valid
// reference for every input.
CDecision& CAdjudicatorState::GetDecision( int nKind )
{
    switch ( nKind )
    {
    case MOVE_KIND: return _Move;
    case SUPPORT_KIND: return _Support;
    case PATH_KIND: return _Path;
    case SUSTAIN_KIND: return _Sustain;
    case ATTACK_KIND: return _Attack;
    case HOLD_KIND: return _Hold;
    case PREVENT_KIND: return _Prevent;
    default: return _Defend;
    }
}

// True for two units that move straight into each other's provinces, such as A to B while B goes
// to A. If either travels by convoy they pass without meeting, so it is no battle. It reads the
// target's own target, so all moves must be linked before it is called.
bool CAdjudicatorState::FindHeadToHead() const
{
    if ( GetOrderType() != TPalandryOrder::MOVE )
        return false;
    const CAdjudicatorState* pTarget = _pTarget;
    if ( pTarget->GetOrderType() != TPalandryOrder::MOVE )
        return false;
    if ( GetOrder().IsViaConvoy() || pTarget->GetOrder().IsViaConvoy() )
        return false;
    return pTarget->_pTarget == this;
}

// Gives the most that the strongest rival for this province could still prevent with. With two
// attackers whose prevent bounds are 1 to 3 and 2 to 2 this returns 3 and GetMaxPreventMin returns
// 2, so the real maximum lies between them. A mover passes itself as pExcept to see just its
// rivals, and without rivals the result is 0.
int CAdjudicatorState::GetMaxPreventMax( const CAdjudicatorState* pExcept ) const
{
    int nResult = 0;
    for ( const CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker != pExcept && pAttacker->_Prevent.GetMax() > nResult )
            nResult = pAttacker->_Prevent.GetMax();
    return nResult;
}

int CAdjudicatorState::GetMaxPreventMin( const CAdjudicatorState* pExcept ) const
{
    int nResult = 0;
    for ( const CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker != pExcept && pAttacker->_Prevent.GetMin() > nResult )
            nResult = pAttacker->_Prevent.GetMin();
    return nResult;
}

namespace
{

// An offensive support is not cut by the unit in the province it attacks.
const TProvince* GetUncuttingProvince( const CAdjudicatorState* pState )
{
    // The null returned for other orders excludes nobody, since a linked attacker has a province.
    if ( pState->GetOrderType() == TPalandryOrder::OFFENSIVE_SUPPORT )
        return pState->GetOrder().GetTarget();
    return nullptr;
}

} // namespace

// Strength that some cutting attack is already certain to have. The variant on upper bounds tells
// what one might still reach, so a support is open to either outcome while this one is 0 and the
// other is not.
int CAdjudicatorState::GetMaxCuttingAttackMin() const
{
    const TProvince* pExcluded = GetUncuttingProvince( this );
    int nResult = 0;
    for ( const CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker->_pProvince != pExcluded && pAttacker->_Attack.GetMin() > nResult )
            nResult = pAttacker->_Attack.GetMin();
    return nResult;
}

int CAdjudicatorState::GetMaxCuttingAttackMax() const
{
    const TProvince* pExcluded = GetUncuttingProvince( this );
    int nResult = 0;
    for ( const CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker->_pProvince != pExcluded && pAttacker->_Attack.GetMax() > nResult )
            nResult = pAttacker->_Attack.GetMax();
    return nResult;
}

// Also true when nobody attacks. An undecided move makes both this and AnyAttackSucceeds false, so
// the two are not opposites: neither may be negated to get the other before the moves are decided.
bool CAdjudicatorState::AllAttacksFail() const
{
    for ( const CAdjudicatorState* pAttacker : _Attackers )
        if ( !pAttacker->_Move.Fails() )
            return false;
    return true;
}

bool CAdjudicatorState::AnyAttackSucceeds() const
{
    for ( const CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker->_Move.Succeeds() )
            return true;
    return false;
}

// The lower bound on the number of supports, with CountSupportsNotFailing as the upper one. Of
// three supporters, one succeeding, one failing and one undecided, this counts 1 and the other
// counts 2. The two meet once all supports are decided.
int CAdjudicatorState::CountSupportsSucceeding() const
{
    int nCount = 0;
    for ( const CAdjudicatorState* pSupporter : _Supporters )
        if ( pSupporter->_Support.Succeeds() )
            ++nCount;
    return nCount;
}

int CAdjudicatorState::CountSupportsNotFailing() const
{
    int nCount = 0;
    for ( const CAdjudicatorState* pSupporter : _Supporters )
        if ( !pSupporter->_Support.Fails() )
            ++nCount;
    return nCount;
}

// Leaves out supporters of pExcluded, so that a nation's support need not help to dislodge a unit
// of its own. The count is again a lower bound, paired with the not-failing variant below.
int CAdjudicatorState::CountSupportsSucceedingForAttack( const TNation* pExcluded ) const
{
    int nCount = 0;
    for ( const CAdjudicatorState* pSupporter : _Supporters )
        if ( pSupporter->GetNation() != pExcluded && pSupporter->_Support.Succeeds() )
            ++nCount;
    return nCount;
}

int CAdjudicatorState::CountSupportsNotFailingForAttack( const TNation* pExcluded ) const
{
    int nCount = 0;
    for ( const CAdjudicatorState* pSupporter : _Supporters )
        if ( pSupporter->GetNation() != pExcluded && !pSupporter->_Support.Fails() )
            ++nCount;
    return nCount;
}

// The Register methods gather the decisions that the matching queries above read, with the same
// filters. Change a filter in one and the other must follow, or the dependency search in
// FindSmallestClosure would work on a graph that differs from what evaluation uses.
void CAdjudicatorState::RegisterPrevents( std::vector<CDecision*>& List, const CAdjudicatorState* pExcept ) const
{
    for ( CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker != pExcept )
            pAttacker->_Prevent.AddToClosure( List );
}

void CAdjudicatorState::RegisterCuttingAttacks( std::vector<CDecision*>& List ) const
{
    // The same exclusion as in the two cutting attack queries: an attack that cannot cut the
    // support is no dependency of it.
    const TProvince* pExcluded = GetUncuttingProvince( this );
    for ( CAdjudicatorState* pAttacker : _Attackers )
        if ( pAttacker->_pProvince != pExcluded )
            pAttacker->_Attack.AddToClosure( List );
}

void CAdjudicatorState::RegisterAttackMoves( std::vector<CDecision*>& List ) const
{
    for ( CAdjudicatorState* pAttacker : _Attackers )
        pAttacker->_Move.AddToClosure( List );
}

void CAdjudicatorState::RegisterSupports( std::vector<CDecision*>& List ) const
{
    for ( CAdjudicatorState* pSupporter : _Supporters )
        pSupporter->_Support.AddToClosure( List );
}

// Supporters of the excluded nation are skipped here too, because the counts for an attack ignore
// them whatever their outcome.
void CAdjudicatorState::RegisterSupportsForAttack( std::vector<CDecision*>& List, const TNation* pExcluded ) const
{
    for ( CAdjudicatorState* pSupporter : _Supporters )
        if ( pSupporter->GetNation() != pExcluded )
            pSupporter->_Support.AddToClosure( List );
}

// ---------------------------------------------------------------------------
// Convoy routes

namespace
{

typedef std::bitset<MAX_NO_OF_PROVINCES> TVisitedSet;

// The fleet in pProvince convoys the army from pArmy to pDestination, and
// its dislodgement is certainly excluded (bCertain) or not certain.
bool IsUsableFleet( const CAdjudicator* pAdjudicator, const TProvince* pProvince, const TProvince* pArmy,
                    const TProvince* pDestination, bool bCertain )
{
    const CAdjudicatorState* pFleet = pAdjudicator->GetStateOf( pProvince );
    if ( !pFleet || !pFleet->GetOrder().ConvoyMatches( pArmy, pDestination ) )
        return false;
    // A fleet whose fate is still open counts for a possible route but not for a certain one. The
    // certain routes are therefore a subset of the possible ones, and the two agree once the
    // fleets are decided.
    const CSustainDecision& Sustain = pFleet->GetSustainDecision();
    return bCertain ? Sustain.Succeeds() : !Sustain.Fails();
}

// Marks every usable fleet that a chain of usable fleets reaches from
// pStart (pStart itself is not marked). Works on a fixed stack: no
// allocation.
void MarkReachableFleets( const CAdjudicator* pAdjudicator, const TProvince* pStart, const TProvince* pArmy,
                          const TProvince* pDestination, bool bCertain, TVisitedSet& Reached )
{
    // The fixed size is enough: the start is popped before anything else is pushed, and a province
    // is marked before its push, so it goes on the stack at most once.
    const TProvince* Stack[ MAX_NO_OF_PROVINCES ];
    int nTop = 0;
    Stack[ nTop++ ] = pStart;
    while ( nTop > 0 )
    {
        const TProvince* pCurrent = Stack[ --nTop ];
        for ( TProvince* pNext : pCurrent->GetAdjacentProvinces() )
        {
            const int nIndex = pNext->GetId();
            if ( nIndex >= MAX_NO_OF_PROVINCES || Reached.test( nIndex ) )
                continue;
            if ( !IsUsableFleet( pAdjudicator, pNext, pArmy, pDestination, bCertain ) )
                continue;
            Reached.set( nIndex );
            Stack[ nTop++ ] = pNext;
        }
    }
}

} // namespace

// Depth-first search over fleets that carry this army to its destination. Valid only for a move
// order, since it reads the destination. With bCertain set it asks whether a route surely stands,
// without it whether one may still stand.
bool CAdjudicatorState::SearchConvoyPath( bool bCertain ) const
{
    const TProvince* pArmy = _pProvince;
    const TProvince* pDestination = GetOrder().GetDestination()->GetProvince();
    const TProvince* Stack[ MAX_NO_OF_PROVINCES ];
    TVisitedSet Visited;
    int nTop = 0;
    _bVisited = true;
    // The army's own neighbours: fleets only; touching the destination
    // directly is no convoy.
    for ( TProvince* pNext : pArmy->GetAdjacentProvinces() )
    {
        const int nIndex = pNext->GetId();
        if ( nIndex < MAX_NO_OF_PROVINCES && !Visited.test( nIndex ) &&
             IsUsableFleet( _pAdjudicator, pNext, pArmy, pDestination, bCertain ) )
        {
            Visited.set( nIndex );
            Stack[ nTop++ ] = pNext;
        }
    }
    bool bFound = false;
    while ( nTop > 0 && !bFound )
    {
        const TProvince* pCurrent = Stack[ --nTop ];
        for ( TProvince* pNext : pCurrent->GetAdjacentProvinces() )
        {
            // Tested before the fleet check, because the destination is where the route ends and
            // not a link in it. pCurrent is a fleet here, so any route found has at least one
            // fleet in it.
            if ( pNext == pDestination )
            {
                bFound = true;
                break;
            }
            const int nIndex = pNext->GetId();
            if ( nIndex >= MAX_NO_OF_PROVINCES || Visited.test( nIndex ) )
                continue;
            if ( !IsUsableFleet( _pAdjudicator, pNext, pArmy, pDestination, bCertain ) )
                continue;
            // Marked when pushed and not when popped, so two fleets with a common neighbour cannot
            // push it twice and overrun the stack.
            Visited.set( nIndex );
            Stack[ nTop++ ] = pNext;
        }
    }
    _bVisited = false;
    return bFound;
}

bool CAdjudicatorState::HasCertainConvoyPath() const
{
    return SearchConvoyPath( true );
}

bool CAdjudicatorState::HasPossibleConvoyPath() const
{
    return SearchConvoyPath( false );
}

void CAdjudicatorState::RegisterConvoyPath( std::vector<CDecision*>& List ) const
{
    const TProvince* pArmy = _pProvince;
    const TProvince* pDestination = GetOrder().GetDestination()->GetProvince();
    // Fleets on some possible route: reachable from the army and able to
    // reach the destination.
    TVisitedSet FromArmy;
    // The second search runs backwards from the destination, which relies on adjacency being
    // mutual. A group of fleets that touches just the army's end is in the first set alone and
    // drops out of the intersection. A side fleet that hangs off a complete route is in both sets,
    // so it is registered as well.
    TVisitedSet FromDestination;
    MarkReachableFleets( _pAdjudicator, pArmy, pArmy, pDestination, false, FromArmy );
    MarkReachableFleets( _pAdjudicator, pDestination, pArmy, pDestination, false, FromDestination );
    const TVisitedSet OnRoute = FromArmy & FromDestination;
    // A set bit means IsUsableFleet found a state for that province, so the lookup by index yields
    // one here.
    for ( int nIndex = 0; nIndex < MAX_NO_OF_PROVINCES; ++nIndex )
        if ( OnRoute.test( nIndex ) )
            _pAdjudicator->GetState( nIndex )->_Sustain.AddToClosure( List );
}

// ---------------------------------------------------------------------------
// Evaluation

int CAdjudicatorState::Evaluate()
{
    // Decided decisions leave the pending list (they never change again).
    int nChanges = 0;
    int nKept = 0;
    // Compacts the list in place: nKept cannot overtake i, so no entry is overwritten before it is
    // read. The survivors keep their order.
    for ( int i = 0; i < _nNoOfPending; ++i )
    {
        CDecision* pDecision = _Pending[ i ];
        // Both bounds are tried in the same pass and counted separately, so one decision can add 2
        // to the result. The caller just needs to know whether the sum is zero.
        if ( pDecision->TryRaiseMin() )
            ++nChanges;
        if ( pDecision->TryLowerMax() )
            ++nChanges;
        if ( !pDecision->IsDecided() )
            _Pending[ nKept++ ] = pDecision;
    }
    _nNoOfPending = nKept;
    return nChanges;
}

void CAdjudicatorState::CollectUndecided( std::vector<CDecision*>& List )
{
    // Forcing may have settled pending decisions since the last pass.
    int nKept = 0;
    // Drops the settled decisions from the pending list while it reports the others, so
    // HasUndecided and the next Evaluate work on the shortened list.
    for ( int i = 0; i < _nNoOfPending; ++i )
        if ( !_Pending[ i ]->IsDecided() )
        {
            _Pending[ nKept++ ] = _Pending[ i ];
            List.push_back( _Pending[ i ] );
        }
    _nNoOfPending = nKept;
}

std::string CAdjudicatorState::Print() const
{
    std::string Text;
    for ( int i = 0; i < _nNoOfApplicable; ++i )
        Text += _Applicable[ i ]->Print() + "\n";
    return Text;
}

// ---------------------------------------------------------------------------
// CAdjudicator

CAdjudicator::CAdjudicator() : _pMap( nullptr ), _Time(), _pBlock( nullptr ), _Active{}, _nNoOfActive( 0 ), _bResolved( false )
{
}

CAdjudicator::CAdjudicator( TMap* pMap, const TPalandryTime& Time, const std::vector<TUnit>& Units )
    : _pMap( pMap ), _Time( Time ), _pBlock( nullptr ), _Active{}, _nNoOfActive( 0 ), _bResolved( false )
{
    // The states receive a pointer to this adjudicator, which is why a copy builds its own states
    // and does not take over those of the source.
    Build( Units );
}

CAdjudicator::CAdjudicator( const TOrderSet& Orders )
    : _pMap( Orders.GetMap() ), _Time( Orders.GetTime() ), _pBlock( nullptr ), _Active{}, _nNoOfActive( 0 ), _bResolved( false )
{
    Build( Orders.GetUnitArray() );
}

CAdjudicator::CAdjudicator( const CAdjudicator& Other ) : _pMap( nullptr ), _Time(), _pBlock( nullptr ), _Active{}, _nNoOfActive( 0 ), _bResolved( false )
{
    *this = Other;
}

CAdjudicator& CAdjudicator::operator=( const CAdjudicator& Other )
{
    if ( this == &Other )
        return *this;
    // Copies the units as the source's states hold them, that is, after Sanitise. They are in
    // province order, which is how Build reads them.
    std::vector<TUnit> Units;
    Units.reserve( Other._States.size() );
    for ( const CAdjudicatorState* pState : Other._States )
        Units.push_back( pState->GetUnit() );
    // Must precede Build, which takes a new block and would otherwise lose the pointer to the old
    // one.
    DeleteStates();
    _pMap = Other._pMap;
    _Time = Other._Time;
    // The outcome is not copied: the new states start with open decisions, so the copy has to be
    // resolved again.
    _bResolved = false;
    Build( Units );
    // Build has just filled _Given from units that were already sanitised. The source's list
    // restores the orders as they were first handed in, for example a move that had been turned
    // into a hold.
    _Given = Other._Given;
    return *this;
}

CAdjudicator::~CAdjudicator()
{
    DeleteStates();
}

namespace
{

// The storage of the last adjudicator this thread let go: the computer
// player builds one adjudicator after another over the same map, and the
// next one takes the block and the tables instead of allocating them anew.
class CSpareStorage
{
public:
    ~CSpareStorage() { Release(); }

    // A block for nCount states, from the spare when it has that size.
    CAdjudicatorState* TakeBlock( size_t nCount )
    {
        // The size must match exactly, because a block has to be deallocated with the count it was
        // allocated with. If the spare holds 75 states and 80 are wanted, the spare stays where it
        // is and a new block is allocated.
        if ( _pBlock && _nCount == nCount )
        {
            CAdjudicatorState* pBlock = _pBlock;
            _pBlock = nullptr;
            return pBlock;
        }
        // On both paths the caller gets raw memory in which no state exists yet and must construct
        // all nCount of them.
        return std::allocator<CAdjudicatorState>().allocate( nCount );
    }
    // Keeps the block (its states already destroyed) unless one is kept.
    void GiveBlock( CAdjudicatorState* pBlock, size_t nCount )
    {
        // There is room for one spare, so a second block is freed at once. nCount must be the
        // count the block was allocated with.
        if ( _pBlock )
            std::allocator<CAdjudicatorState>().deallocate( pBlock, nCount );
        else
        {
            _pBlock = pBlock;
            _nCount = nCount;
        }
    }
    // Tables are swapped: the taker's empty ones for the kept capacity.
    template <class T>
    void Take( std::vector<T>& Table, std::vector<T>& Kept )
    {
        // Swapping happens just when it gains capacity. Clearing removes the elements but keeps
        // the memory, so the table starts out empty without a new allocation.
        if ( Table.capacity() < Kept.capacity() )
            Table.swap( Kept );
        Table.clear();
    }
    template <class T>
    void Give( std::vector<T>& Table, std::vector<T>& Kept )
    {
        Table.clear();
        // The larger of the two buffers is kept, and the table that is given up ends with the
        // smaller one.
        if ( Kept.capacity() < Table.capacity() )
            Kept.swap( Table );
    }

    std::vector<CAdjudicatorState*> States;
    std::vector<TPalandryOrder> Given;

private:
    void Release()
    {
        if ( _pBlock )
            std::allocator<CAdjudicatorState>().deallocate( _pBlock, _nCount );
        _pBlock = nullptr;
    }

    CAdjudicatorState* _pBlock = nullptr;
    size_t _nCount = 0;
};

// One spare for each thread, so no lock is needed. An adjudicator destroyed on another thread than
// the one that built it leaves its block to the destroying thread.
thread_local CSpareStorage g_Spare;

} // namespace

void CAdjudicator::DeleteStates()
{
    // The states were made by placement new in a raw block, so their destructors have to be called
    // explicitly before the memory is passed on.
    for ( CAdjudicatorState* pState : _States )
        pState->~CAdjudicatorState();
    // Has to come before the tables are given up, because that clears _States and its size is the
    // block's count. Build pushes one state for each slot, so the two numbers agree.
    if ( _pBlock )
        g_Spare.GiveBlock( _pBlock, _States.size() );
    _pBlock = nullptr;
    g_Spare.Give( _States, g_Spare.States );
    g_Spare.Give( _Given, g_Spare.Given );
}

bool CAdjudicator::IsProvinceOf( const TMap& Map, const TProvince* pProvince )
{
    if ( !pProvince )
        return false;
    const std::vector<TProvince*>& Provinces = Map.GetProvinces();
    // As an unsigned number a negative id becomes very large, so the one range check below rejects
    // it too. Comparing the pointers then rejects a province of another map that happens to have
    // the same id.
    const unsigned nIndex = pProvince->GetId();
    return nIndex < Provinces.size() && Provinces[ nIndex ] == pProvince;
}

bool CAdjudicator::IsLocationOf( const TMap& Map, const TLocation* pLocation )
{
    // The province is checked first, so that the list of locations is taken from a province of
    // this map.
    if ( !pLocation || !IsProvinceOf( Map, pLocation->GetProvince() ) )
        return false;
    for ( const TLocation* pOwn : pLocation->GetProvince()->GetLocations() )
        if ( pOwn == pLocation )
            return true;
    return false;
}

bool CAdjudicator::IsOwnProvince( const TProvince* pProvince ) const
{
    return _pMap && IsProvinceOf( *_pMap, pProvince );
}

bool CAdjudicator::IsOwnLocation( const TLocation* pLocation ) const
{
    return _pMap && IsLocationOf( *_pMap, pLocation );
}

// Turns whatever was handed in into an entry that fits pProvince. A unit that is missing or stands
// elsewhere becomes an empty entry, and a unit with an order the map rules out keeps its place but
// holds. Link depends on this, because it follows destinations and supported provinces without
// checking them again.
TUnit CAdjudicator::Sanitise( const TUnit& Unit, TProvince* pProvince ) const
{
    TLocation* pLocation = Unit.GetLocation();
    TNation* pNation = Unit.GetNation();
    const bool bEmpty = pNation == nullptr || pNation == TNation::Null();
    if ( bEmpty && pLocation && pLocation->GetProvince() == pProvince && pNation == TNation::Null() &&
         Unit.GetOrder().GetType() == TPalandryOrder::NO_ORDER && Unit.GetOrder().GetUnit() == pProvince )
        return Unit; // an empty entry as the board keeps it
    bool bAtHome = false;
    // The province pointer alone is not enough: the location must also be one that the province
    // lists as its own.
    if ( !bEmpty && pLocation && pLocation->GetProvince() == pProvince )
        for ( const TLocation* pOwn : pProvince->GetLocations() )
            bAtHome = bAtHome || pOwn == pLocation;
    if ( !bAtHome )
    {
        TLocation* pFirst = pProvince->GetLocations().empty() ? TMap::GetNullLocation() : pProvince->GetLocations()[ 0 ];
        return TUnit( TNation::Null(), pFirst, TPalandryOrder::MakeNoOrder( pProvince ) );
    }

    const TPalandryOrder& Order = Unit.GetOrder();
    const TPalandryOrder Hold = TPalandryOrder::MakeHold( pProvince );
    // An order written for another province is not carried out from here; the unit holds.
    if ( Order.GetUnit() != pProvince )
        return TUnit( pNation, pLocation, Hold );

    bool bAllowed = false;
    switch ( Order.GetType() )
    {
    case TPalandryOrder::NO_ORDER:
    case TPalandryOrder::HOLD_ORDER:
        bAllowed = true;
        break;
    case TPalandryOrder::MOVE:
    {
        const TLocation* pDestination = Order.GetDestination();
        // A break before bAllowed is set leaves it false, so the move ends as a hold.
        // IsOwnLocation comes first because it also rules out null, which the province comparison
        // could not take.
        if ( !IsOwnLocation( pDestination ) || pDestination->GetProvince() == pProvince )
            break;
        if ( !Order.IsViaConvoy() )
        {
            // A direct move needs the destination location itself among the neighbours, not just
            // its province, so the coast matters here.
            bAllowed = pLocation->GetNeighbourLocations().Contains( pDestination );
            break;
        }
        // Only an army on a coast can be convoyed, and only to a coast.
        const TProvince* pTarget = pDestination->GetProvince();
        bAllowed = !pLocation->IsFleetLocation() && !pDestination->IsFleetLocation() &&
                   !pProvince->GetFleetLocations().empty() && !pTarget->GetFleetLocations().empty();
        break;
    }
    case TPalandryOrder::OFFENSIVE_SUPPORT:
    {
        // Whether the supported unit really makes this move is not asked here. Link compares the
        // two orders later, and a support that does not fit stays a support order but is not
        // attached.
        const TProvince* pSupported = Order.GetSupportedUnit();
        const TProvince* pAttacked = Order.GetTarget();
        // The supporter must be able to move into the attacked province
        // (any coast of it will do).
        bAllowed = IsOwnProvince( pSupported ) && IsOwnProvince( pAttacked ) && pSupported != pProvince &&
                   pAttacked != pProvince && pSupported != pAttacked &&
                   pLocation->GetNeighbourProvinces().Contains( pAttacked );
        break;
    }
    case TPalandryOrder::DEFENSIVE_SUPPORT:
    {
        const TProvince* pSupported = Order.GetDefensivelySupportedUnit();
        // A support to hold needs the supported province within reach, just as an offensive one
        // needs the attacked province.
        bAllowed = IsOwnProvince( pSupported ) && pSupported != pProvince &&
                   pLocation->GetNeighbourProvinces().Contains( pSupported );
        break;
    }
    case TPalandryOrder::CONVOY:
    {
        const TProvince* pArmy = Order.GetSupportedUnit();
        const TProvince* pTarget = Order.GetTarget();
        // Checks the fleet and the two ends of the crossing, but not whether the fleet lies
        // between them or whether the army goes there. Those depend on the other orders and are
        // settled by the route search.
        bAllowed = pLocation->IsFleetLocation() && pProvince->IsSea() && IsOwnProvince( pArmy ) &&
                   IsOwnProvince( pTarget ) && pArmy != pTarget && !pArmy->IsSea() && !pTarget->IsSea();
        break;
    }
    default:
        break;
    }
    return bAllowed ? Unit : TUnit( pNation, pLocation, Hold );
}

void CAdjudicator::Build( const std::vector<TUnit>& Units )
{
    if ( !_pMap )
        return;
    const std::vector<TProvince*>& Provinces = _pMap->GetProvinces();
    // The limit keeps state indexes within the fixed stacks and bit sets that the route searches
    // use.
    const size_t nCount = std::min<size_t>( Provinces.size(), MAX_NO_OF_PROVINCES );
    if ( nCount == 0 )
        return;
    g_Spare.Take( _States, g_Spare.States );
    g_Spare.Take( _Given, g_Spare.Given );
    _States.reserve( nCount );
    _Given.reserve( nCount );
    _pBlock = g_Spare.TakeBlock( nCount );
    for ( size_t i = 0; i < nCount; ++i )
    {
        TProvince* pProvince = Provinces[ i ];
        CAdjudicatorState* pState = _pBlock + i;
        // Units are matched to provinces by index. A list shorter than the map leaves the
        // remaining provinces empty, and entries beyond the last state are ignored.
        const TUnit Unit = i < Units.size() ? Units[ i ] : TUnit( TNation::Null(), TMap::GetNullLocation() );
        // Recorded before Sanitise may replace the order, at the same index as the state, so the
        // order as given stays available.
        _Given.push_back( Unit.GetOrder() );
        new ( pState ) CAdjudicatorState( this, Sanitise( Unit, pProvince ) );
        _States.push_back( pState );
        // An empty province whose map gives it no location still belongs here.
        _States.back()->_pProvince = pProvince;
    }
    Link();
}

// Connects the states in two passes. The first enters each mover with its target and each fitting
// supporter with the unit it supports; the second can then recognise head-to-head battles.
void CAdjudicator::Link()
{
    for ( CAdjudicatorState* pState : _States )
    {
        const TPalandryOrder& Order = pState->GetOrder();
        switch ( Order.GetType() )
        {
        case TPalandryOrder::MOVE:
        {
            CAdjudicatorState* pTarget = GetStateOf( Order.GetDestination()->GetProvince() );
            pState->_pTarget = pTarget;
            pTarget->AddAttacker( pState );
            break;
        }
        case TPalandryOrder::DEFENSIVE_SUPPORT:
        {
            CAdjudicatorState* pSupported = GetStateOf( Order.GetDefensivelySupportedUnit() );
            // Compares with the order the supported unit has after Sanitise, so a rejected move
            // counts as the hold that replaced it.
            if ( Order.Supports( pSupported->GetOrder() ) )
                pSupported->AddSupporter( pState );
            break;
        }
        case TPalandryOrder::OFFENSIVE_SUPPORT:
        {
            CAdjudicatorState* pSupported = GetStateOf( Order.GetSupportedUnit() );
            if ( Order.Supports( pSupported->GetOrder() ) )
                pSupported->AddSupporter( pState );
            break;
        }
        default:
            break;
        }
    }
    // A separate pass, because the first may reach a mover before the unit it moves against has
    // its own target set.
    for ( CAdjudicatorState* pState : _States )
        pState->_bHeadToHead = pState->FindHeadToHead();
}

// Finds provinces that were contested and left vacant, so it needs a resolved board. If two equal
// moves into an empty province C bounce, both prevent decisions succeed and neither move does: C
// is entered but not occupied and is returned. If one of them gets in, C is occupied and drops
// out.
TProvinceSet CAdjudicator::GetStandoffProvinces() const
{
    TProvinceSet Entered;
    TProvinceSet Occupied;
    for ( const CAdjudicatorState* pState : _States )
    {
        if ( pState->GetOrderType() == TPalandryOrder::MOVE )
        {
            // Only a move that kept others out makes a standoff: not one
            // without a route, nor the loser of a head-to-head battle.
            if ( pState->GetPreventDecision().Succeeds() )
                Entered.Add( pState->GetTargetState()->GetProvince() );
            if ( pState->GetMoveDecision().Succeeds() )
            {
                // The mover has left its own province, so continue skips marking that as occupied.
                // A unit that moves in behind it marks it by its own success.
                Occupied.Add( pState->GetTargetState()->GetProvince() );
                continue;
            }
        }
        if ( !pState->IsEmpty() )
            Occupied.Add( pState->GetProvince() );
    }
    return Entered - Occupied;
}

CAdjudicatorState* CAdjudicator::GetState( int nProvinceIndex ) const
{
    // Null for an index outside the states, which lets callers probe with an id they have not
    // checked.
    if ( nProvinceIndex < 0 || nProvinceIndex >= static_cast<int>( _States.size() ) )
        return nullptr;
    return _States[ nProvinceIndex ];
}

CAdjudicatorState* CAdjudicator::GetStateOf( const TProvince* pProvince ) const
{
    if ( !pProvince )
        return nullptr;
    CAdjudicatorState* pState = GetState( pProvince->GetId() );
    // An id is unique just within its map, so the province itself is compared as well; a province
    // of another map gives null.
    return ( pState && pState->GetProvince() == pProvince ) ? pState : nullptr;
}

CAdjudicatorState* CAdjudicator::GetStateOf( const CString& Name ) const
{
    for ( CAdjudicatorState* pState : _States )
        if ( pState->GetProvince()->GetName() == Name )
            return pState;
    return nullptr;
}

int CAdjudicator::EvaluateAll()
{
    // A state whose decisions are all decided stays so: it leaves the list.
    int nChanges = 0;
    int nKept = 0;
    for ( int i = 0; i < _nNoOfActive; ++i )
    {
        CAdjudicatorState* pState = _Active[ i ];
        // Results take effect at once, so a state later in the list already sees what an earlier
        // one settled in the same pass. The order affects the number of passes needed.
        nChanges += pState->Evaluate();
        if ( pState->HasUndecided() )
            _Active[ nKept++ ] = pState;
    }
    _nNoOfActive = nKept;
    return nChanges;
}

void CAdjudicator::CollectUndecided( std::vector<CDecision*>& List )
{
    for ( int i = 0; i < _nNoOfActive; ++i )
        _Active[ i ]->CollectUndecided( List );
}

void CAdjudicator::Resolve()
{
    // A second call returns at once and keeps the first outcome.
    if ( _bResolved )
        return;
    _nNoOfActive = 0;
    for ( CAdjudicatorState* pState : _States )
        _Active[ _nNoOfActive++ ] = pState;
    // Stops at the first pass that moves no bound, since a further pass would read the same values
    // and find nothing new.
    while ( EvaluateAll() != 0 )
    {
    }
    std::vector<CDecision*> Undecided;
    CollectUndecided( Undecided );
    std::vector<CDecision*> Closure;
    while ( !Undecided.empty() )
    {
        // A stalled board: every undecided decision waits on a cycle. Take
        // the smallest dependency closure (a cycle that depends on nothing
        // else undecided) and settle it: a circle of moves succeeds as a
        // whole, a cycle through a move on a convoying fleet is a convoy
        // paradox and fails as a whole.
        FindSmallestClosure( Undecided, Closure );
        bool bContradictory = false;
        // One contradictory member decides for the whole closure, so its decisions get a single
        // verdict and not a mixture.
        for ( CDecision* pDecision : Closure )
            if ( pDecision->IsContradictory() )
                bContradictory = true;
        // With units moving A to B, B to C and C to A and nobody else involved, each move waits
        // for the next to vacate its province. No evaluation can start the chain, and forcing
        // success lets all three go.
        for ( CDecision* pDecision : Closure )
        {
            if ( bContradictory )
                pDecision->ForceFail();
            else
                pDecision->ForceSucceed();
        }
        // Spreads the forced results to the decisions that waited on this closure. Many may settle
        // by plain evaluation now, so the list is collected anew before another closure is forced.
        while ( EvaluateAll() != 0 )
        {
        }
        Undecided.clear();
        CollectUndecided( Undecided );
        // Every stalled cycle holds a move, so forcing settles at least one
        // of its decisions; should none be settled, settle them all at their
        // lower bound so that the loop always ends.
        bool bProgress = false;
        for ( CDecision* pDecision : Closure )
            if ( pDecision->IsDecided() )
                bProgress = true;
        if ( !bProgress )
        {
            // The members are settled together before evaluation resumes, so the list shrinks by
            // at least this closure and the outer loop moves on.
            for ( CDecision* pDecision : Closure )
                pDecision->Settle();
            while ( EvaluateAll() != 0 )
            {
            }
            Undecided.clear();
            CollectUndecided( Undecided );
        }
    }
    _bResolved = true;
}

// Fills Closure with the chosen group, in the order of Undecided, which the caller passes
// non-empty. The search keeps its own call stack in Calls and does not recurse, so a long
// dependency chain cannot exhaust the program's stack.
void CAdjudicator::FindSmallestClosure( const std::vector<CDecision*>& Undecided, std::vector<CDecision*>& Closure )
{
    // The closure of a decision is everything undecided that it reaches;
    // the smallest closures are the cycles (strongly connected groups) that
    // reach no other group. Found in one pass (Tarjan's search) over the
    // direct dependencies.
    const int nNodes = static_cast<int>( Undecided.size() );
    // Lets a dependency be turned into its node number without a lookup table. The numbers hold
    // for this search alone and are reset at the end.
    for ( int i = 0; i < nNodes; ++i )
        Undecided[ i ]->SetSearchIndex( i );
    std::vector<int> EdgeStart( nNodes + 1, 0 );
    std::vector<int> Edges;
    std::vector<CDecision*> Direct;
    for ( int i = 0; i < nNodes; ++i )
    {
        // The edges of node i occupy Edges from EdgeStart[ i ] up to but not including EdgeStart[
        // i + 1 ]. If 0 and 1 depend on each other, 2 on 1 and 3 on itself, Edges is 1, 0, 1, 3
        // and EdgeStart is 0, 1, 2, 3, 4.
        EdgeStart[ i ] = static_cast<int>( Edges.size() );
        Direct.clear();
        Undecided[ i ]->CollectDirectDependencies( Direct );
        for ( CDecision* pTarget : Direct )
        {
            const int nTarget = pTarget->GetSearchIndex();
            // Skips dependencies that are not in the list. The pointer comparison also catches a
            // decision whose number is in range but belongs to another entry.
            if ( nTarget >= 0 && nTarget < nNodes && Undecided[ nTarget ] == pTarget )
                Edges.push_back( nTarget );
        }
    }
    // The closing entry gives the last node an end for its range, so it needs no special case.
    EdgeStart[ nNodes ] = static_cast<int>( Edges.size() );

    // Order is the number a node got when first visited, with -1 for not yet. Low is the smallest
    // such number known to be reachable within the open part of the search. Group stays -1 until
    // the node's group is complete.
    std::vector<int> Order( nNodes, -1 );
    std::vector<int> Low( nNodes, 0 );
    std::vector<int> Group( nNodes, -1 );
    std::vector<int> Stack;
    std::vector<std::pair<int, int>> Calls; // node, next edge
    int nCounter = 0;
    int nGroups = 0;
    for ( int nRoot = 0; nRoot < nNodes; ++nRoot )
    {
        if ( Order[ nRoot ] >= 0 )
            continue;
        Calls.push_back( { nRoot, EdgeStart[ nRoot ] } );
        Order[ nRoot ] = Low[ nRoot ] = nCounter++;
        Stack.push_back( nRoot );
        while ( !Calls.empty() )
        {
            const int nNode = Calls.back().first;
            // A reference into Calls, so the edge counter is advanced in place. It must not be
            // used after the push_back below, which may move the elements.
            int& nEdge = Calls.back().second;
            if ( nEdge < EdgeStart[ nNode + 1 ] )
            {
                const int nNext = Edges[ nEdge++ ];
                // A new node is entered as if by a recursive call. A visited node without a group
                // is still on Stack and may close a cycle; one that has a group is finished and
                // must not lower Low.
                if ( Order[ nNext ] < 0 )
                {
                    Order[ nNext ] = Low[ nNext ] = nCounter++;
                    Stack.push_back( nNext );
                    Calls.push_back( { nNext, EdgeStart[ nNext ] } );
                }
                else if ( Group[ nNext ] < 0 )
                    Low[ nNode ] = std::min( Low[ nNode ], Order[ nNext ] );
                continue;
            }
            // Nothing reachable from this node leads further back, so it is the first visited of
            // its group, and all members lie on Stack from it upwards.
            if ( Low[ nNode ] == Order[ nNode ] )
            {
                int nMember;
                do
                {
                    nMember = Stack.back();
                    Stack.pop_back();
                    Group[ nMember ] = nGroups;
                } while ( nMember != nNode );
                ++nGroups;
            }
            Calls.pop_back();
            // Does what the return from a recursive call would do: the parent can reach whatever
            // this node reaches.
            if ( !Calls.empty() )
            {
                const int nParent = Calls.back().first;
                Low[ nParent ] = std::min( Low[ nParent ], Low[ nNode ] );
            }
        }
    }

    // Size of each group, whether it reaches another group, and its first
    // member in list order.
    std::vector<int> Size( nGroups, 0 );
    // In the example with four nodes the groups are {0, 1}, {2} and {3}. Node 2 depends on 1, so
    // its group reaches out and is passed over, and {3} wins over {0, 1} by size 1 against 2.
    std::vector<char> ReachesOut( nGroups, 0 );
    std::vector<int> First( nGroups, nNodes );
    for ( int i = 0; i < nNodes; ++i )
    {
        const int nGroup = Group[ i ];
        ++Size[ nGroup ];
        First[ nGroup ] = std::min( First[ nGroup ], i );
        for ( int e = EdgeStart[ i ]; e < EdgeStart[ i + 1 ]; ++e )
            if ( Group[ Edges[ e ] ] != nGroup )
                ReachesOut[ nGroup ] = 1;
    }
    // A choice is found for any non-empty list: the groups cannot depend on each other in a
    // circle, or they would be one group, so at least one reaches no other.
    int nChosen = -1;
    for ( int g = 0; g < nGroups; ++g )
    {
        if ( ReachesOut[ g ] )
            continue;
        // Groups of equal size are told apart by their earliest member, so the choice follows the
        // list order and not the order in which the search closed them.
        if ( nChosen < 0 || Size[ g ] < Size[ nChosen ] ||
             ( Size[ g ] == Size[ nChosen ] && First[ g ] < First[ nChosen ] ) )
            nChosen = g;
    }
    Closure.clear();
    for ( int i = 0; i < nNodes; ++i )
    {
        if ( Group[ i ] == nChosen )
            Closure.push_back( Undecided[ i ] );
        // Reset for all nodes, chosen or not, so that no number from this search is taken for a
        // valid one in the next.
        Undecided[ i ]->SetSearchIndex( -1 );
    }
}
