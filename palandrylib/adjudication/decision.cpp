/*
 * Narrows the bounds of each decision using the bounds of others, which it reaches through the
 * owning CAdjudicatorState. RaiseMin builds on what is already certain and LowerMax on what is
 * still possible, so a bound once moved stays valid while the others narrow further.
 * RegisterDependencies has to name the decisions these two methods read, since its list shows
 * which decisions wait on which. The state pointer is null after construction and must be set
 * before calls that read it.
 */
#include "adjudication/decision.h"

#include <algorithm>
#include <cstdint>

#include "adjudication/adjudicator.h"
#include "gamemodel/location.h"
#include "gamemodel/palandryorder.h"

// ---------------------------------------------------------------------------
// CDecision

namespace
{
// One number per collection: a decision whose mark equals it is already in
// the list being collected.
thread_local unsigned g_nClosureMark = 0;
} // namespace

CDecision::CDecision() : _pState( nullptr ), _nClosureMark( 0 ), _nSearchIndex( -1 ), _nMin( 0 ), _nMax( MAX_BOUND )
{
}

void CDecision::AddToClosure( std::vector<CDecision*>& List )
{
    // Comparing marks tests membership without searching the list, so a decision reached by two
    // routes is added once. Decided ones are left out because nothing has to wait for them.
    if ( IsDecided() || _nClosureMark == g_nClosureMark )
        return;
    _nClosureMark = g_nClosureMark;
    List.push_back( this );
}

void CDecision::CollectDirectDependencies( std::vector<CDecision*>& List )
{
    // A new number makes the marks of earlier collections stale without clearing them. Taking the
    // number itself keeps this decision off its own list.
    ++g_nClosureMark;
    _nClosureMark = g_nClosureMark;
    RegisterDependencies( List );
}

int CDecision::GetOrderType() const
{
    return _pState->GetOrderType();
}

CAdjudicatorState* CDecision::GetTargetState() const
{
    return _pState->GetTargetState();
}

std::string CDecision::PrintOutcome() const
{
    if ( Succeeds() )
        return "SUCCEEDS";
    if ( Fails() )
        return "FAILS";
    return "undecided";
}

std::string CDecision::PrintBounds() const
{
    // The bounds are equal here, so the minimum is the value: bounds of 3 and 3 print as "DECIDED:
    // 3".
    if ( IsDecided() )
        return "DECIDED: " + std::to_string( _nMin );
    return "undecided\tmin = " + std::to_string( _nMin ) + "\tmax = " + std::to_string( _nMax );
}

void CDecision::RaiseMinTo( int nValue )
{
    // Capping keeps the bounds from crossing: with bounds 1 and 2, a raise to 3 gives 2 and 2,
    // which is decided.
    if ( nValue > _nMax )
        nValue = _nMax;
    if ( nValue > _nMin )
        _nMin = nValue;
}

void CDecision::LowerMaxTo( int nValue )
{
    // With bounds 2 and 4, lowering to 1 stops at the minimum and settles the decision at 2.
    if ( nValue < _nMin )
        nValue = _nMin;
    if ( nValue < _nMax )
        _nMax = nValue;
}

namespace
{

bool IsMoveOrder( const CAdjudicatorState* pState )
{
    return pState->GetOrderType() == TPalandryOrder::MOVE;
}

// The target of a move "stays" (a unit there is hit by the attack) unless it
// moves away successfully; head-to-head it always stays. bCertain: the move
// away has succeeded (else: it has not failed).
bool TargetMovesAway( const CAdjudicatorState* pState, bool bCertain )
{
    const CAdjudicatorState* pTarget = pState->GetTargetState();
    if ( pState->IsHeadToHead() || !IsMoveOrder( pTarget ) )
        return false;
    // An undecided move counts as staying when bCertain is true, which suits a lower bound, and as
    // leaving when it is false, which suits an upper bound.
    return bCertain ? pTarget->GetMoveDecision().Succeeds() : !pTarget->GetMoveDecision().Fails();
}

} // namespace

// ---------------------------------------------------------------------------
// MOVE

bool CMoveDecision::IsApplicable() const
{
    return IsMoveOrder( _pState );
}

void CMoveDecision::RaiseMin()
{
    const CAdjudicatorState* pTarget = _pState->GetTargetState();
    const int nAttack = _pState->GetAttackDecision().GetMin();
    // The weakest possible attack must beat the strongest possible prevention, and a tie is not
    // enough: 2 against a possible 2 proves nothing yet.
    if ( nAttack <= pTarget->GetMaxPreventMax( _pState ) )
        return;
    // Head-to-head, DEFEND replaces HOLD, because HOLD gives a unit ordered to move at most 1 and
    // ignores its supports.
    if ( _pState->IsHeadToHead() )
    {
        if ( nAttack > pTarget->GetDefendDecision().GetMax() )
            RaiseMinTo( MAX_BOUND );
    }
    else if ( nAttack > pTarget->GetHoldDecision().GetMax() )
        RaiseMinTo( MAX_BOUND );
}

void CMoveDecision::LowerMax()
{
    const CAdjudicatorState* pTarget = _pState->GetTargetState();
    const int nAttack = _pState->GetAttackDecision().GetMax();
    // Here the best possible attack meets the weakest certain resistance, and a tie fails the
    // move: at most 1 against a hold of at least 1 lowers the maximum to 0.
    bool bFails = nAttack <= pTarget->GetMaxPreventMin( _pState );
    if ( !bFails )
    {
        if ( _pState->IsHeadToHead() )
            bFails = nAttack <= pTarget->GetDefendDecision().GetMin();
        else
            bFails = nAttack <= pTarget->GetHoldDecision().GetMin();
    }
    if ( bFails )
        LowerMaxTo( 0 );
}

bool CMoveDecision::IsContradictory() const
{
    return _pState->GetTargetState()->GetOrderType() == TPalandryOrder::CONVOY;
}

void CMoveDecision::ForceFail()
{
    // Writing both bounds directly gives a failure whatever they were; LowerMaxTo would stop at
    // the minimum.
    _nMin = 0;
    _nMax = 0;
}

void CMoveDecision::ForceSucceed()
{
    _nMin = MAX_BOUND;
    _nMax = MAX_BOUND;
}

std::string CMoveDecision::Print() const
{
    return "MOVE\t" + PrintOutcome();
}

void CMoveDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    CAdjudicatorState* pTarget = _pState->GetTargetState();
    _pState->GetAttackDecision().AddToClosure( List );
    pTarget->RegisterPrevents( List, _pState );
    if ( _pState->IsHeadToHead() )
        pTarget->GetDefendDecision().AddToClosure( List );
    else
        pTarget->GetHoldDecision().AddToClosure( List );
}

// ---------------------------------------------------------------------------
// SUPPORT

bool CSupportDecision::IsApplicable() const
{
    const int nType = GetOrderType();
    return nType == TPalandryOrder::OFFENSIVE_SUPPORT || nType == TPalandryOrder::DEFENSIVE_SUPPORT;
}

void CSupportDecision::RaiseMin()
{
    // Success needs both proofs: the supporter keeps its place, and even the strongest possible
    // cutting attack is 0.
    if ( _pState->GetSustainDecision().Succeeds() && _pState->GetMaxCuttingAttackMax() == 0 )
        RaiseMinTo( MAX_BOUND );
}

void CSupportDecision::LowerMax()
{
    // Either reason is enough. A cutting attack with a minimum of 1 ends the support even while
    // SUSTAIN is undecided.
    if ( _pState->GetSustainDecision().Fails() || _pState->GetMaxCuttingAttackMin() > 0 )
        LowerMaxTo( 0 );
}

std::string CSupportDecision::Print() const
{
    return "SUPPORT\t" + PrintOutcome();
}

void CSupportDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    _pState->GetSustainDecision().AddToClosure( List );
    _pState->RegisterCuttingAttacks( List );
}

// ---------------------------------------------------------------------------
// PATH

bool CPathDecision::IsApplicable() const
{
    return IsMoveOrder( _pState );
}

void CPathDecision::RaiseMin()
{
    const TPalandryOrder& Order = _pState->GetOrder();
    bool bRoute;
    // Adjacency does not depend on other decisions, so a move without convoy is settled by
    // RaiseMin or by LowerMax at the first try. A convoyed one waits until its path is certain.
    if ( Order.IsViaConvoy() )
        bRoute = _pState->HasCertainConvoyPath();
    else
        bRoute = _pState->GetLocation()->GetNeighbourLocations().Contains( Order.GetDestination() );
    if ( bRoute )
        RaiseMinTo( MAX_BOUND );
}

void CPathDecision::LowerMax()
{
    const TPalandryOrder& Order = _pState->GetOrder();
    bool bNoRoute;
    // A convoy path that is possible but not certain passes both tests and leaves the bounds at 0
    // and 9999.
    if ( Order.IsViaConvoy() )
        bNoRoute = !_pState->HasPossibleConvoyPath();
    else
        bNoRoute = !_pState->GetLocation()->GetNeighbourLocations().Contains( Order.GetDestination() );
    if ( bNoRoute )
        LowerMaxTo( 0 );
}

void CPathDecision::ForceFail()
{
    _nMin = 0;
    _nMax = 0;
}

std::string CPathDecision::Print() const
{
    return "PATH\t" + PrintOutcome();
}

void CPathDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    if ( _pState->GetOrder().IsViaConvoy() )
        _pState->RegisterConvoyPath( List );
}

// ---------------------------------------------------------------------------
// SUSTAIN

bool CSustainDecision::IsApplicable() const
{
    return !_pState->IsEmpty();
}

void CSustainDecision::RaiseMin()
{
    // A unit that has left cannot be dislodged, whatever enters its old province. Otherwise every
    // attack on it must have failed.
    if ( IsMoveOrder( _pState ) && _pState->GetMoveDecision().Succeeds() )
        RaiseMinTo( MAX_BOUND );
    else if ( _pState->AllAttacksFail() )
        RaiseMinTo( MAX_BOUND );
}

void CSustainDecision::LowerMax()
{
    // A successful attack does not settle the matter while the unit's own move is open, since it
    // may still get away. The maximum drops only when that move has failed or there is none.
    if ( !_pState->AnyAttackSucceeds() )
        return;
    if ( !IsMoveOrder( _pState ) || _pState->GetMoveDecision().Fails() )
        LowerMaxTo( 0 );
}

std::string CSustainDecision::Print() const
{
    return "SUSTAIN\t" + PrintOutcome();
}

void CSustainDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    if ( IsMoveOrder( _pState ) )
        _pState->GetMoveDecision().AddToClosure( List );
    _pState->RegisterAttackMoves( List );
}

// ---------------------------------------------------------------------------
// ATTACK
//
// A unit that stays in the target province (it does not move, its move
// fails, or it is in a head-to-head battle) cannot be dislodged by its own
// nation, nor with the help of its nation's supports. When it moves away
// successfully nobody is dislodged there, and every support counts.

bool CAttackDecision::IsApplicable() const
{
    return IsMoveOrder( _pState );
}

void CAttackDecision::RaiseMin()
{
    // Without a certain route the minimum stays 0, even when supports have already succeeded.
    if ( !_pState->GetPathDecision().Succeeds() )
        return;
    const CAdjudicatorState* pTarget = _pState->GetTargetState();
    if ( TargetMovesAway( _pState, true ) )
    {
        // The unit itself counts 1, so two successful supports make 3.
        RaiseMinTo( 1 + _pState->CountSupportsSucceeding() );
        return;
    }
    // The target may still stay, and an attack on a unit of the same nation would then be worth 0,
    // so nothing is certain yet.
    if ( pTarget->GetNation() == _pState->GetNation() )
        return;
    // With two successful supports, one of them from the target's nation, the certain strength is
    // 2; it rises to 3 once the target has moved away.
    RaiseMinTo( 1 + _pState->CountSupportsSucceedingForAttack( pTarget->GetNation() ) );
}

void CAttackDecision::LowerMax()
{
    if ( _pState->GetPathDecision().Fails() )
    {
        LowerMaxTo( 0 );
        return;
    }
    const CAdjudicatorState* pTarget = _pState->GetTargetState();
    // While the target's move is undecided, the upper bound keeps every support that has not
    // failed. When that move fails, the nation rules below apply and can lower the maximum, down
    // to 0 against the same nation.
    if ( TargetMovesAway( _pState, false ) )
    {
        LowerMaxTo( 1 + _pState->CountSupportsNotFailing() );
        return;
    }
    if ( pTarget->GetNation() == _pState->GetNation() )
        LowerMaxTo( 0 );
    else
        LowerMaxTo( 1 + _pState->CountSupportsNotFailingForAttack( pTarget->GetNation() ) );
}

void CAttackDecision::ForceFail()
{
    _nMin = 0;
    _nMax = 0;
}

std::string CAttackDecision::Print() const
{
    return "ATTACK\t" + PrintBounds();
}

void CAttackDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    CAdjudicatorState* pTarget = _pState->GetTargetState();
    _pState->GetPathDecision().AddToClosure( List );
    // Only here can the target leave, so its move is a dependency and supports of any nation may
    // come to count.
    if ( IsMoveOrder( pTarget ) && !_pState->IsHeadToHead() )
    {
        pTarget->GetMoveDecision().AddToClosure( List );
        _pState->RegisterSupports( List );
    }
    else
        _pState->RegisterSupportsForAttack( List, pTarget->GetNation() );
}

// ---------------------------------------------------------------------------
// HOLD

bool CHoldDecision::IsApplicable() const
{
    return true;
}

void CHoldDecision::RaiseMin()
{
    // The minimum is left at 0, and LowerMax brings the maximum down to meet it.
    if ( _pState->IsEmpty() )
        return;
    if ( !IsMoveOrder( _pState ) )
        RaiseMinTo( 1 + _pState->CountSupportsSucceeding() );
    else if ( _pState->GetMoveDecision().Fails() )
        RaiseMinTo( 1 );
}

void CHoldDecision::LowerMax()
{
    // A unit with one successful and one open support holds with 2 to 3. A unit ordered to move
    // has 0 to 1 until its move is decided: success settles it at 0, failure at 1.
    if ( _pState->IsEmpty() )
        LowerMaxTo( 0 );
    else if ( !IsMoveOrder( _pState ) )
        LowerMaxTo( 1 + _pState->CountSupportsNotFailing() );
    else if ( _pState->GetMoveDecision().Succeeds() )
        LowerMaxTo( 0 );
    else
        LowerMaxTo( 1 );
}

std::string CHoldDecision::Print() const
{
    return "HOLD\t" + PrintBounds();
}

void CHoldDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    if ( IsMoveOrder( _pState ) )
        _pState->GetMoveDecision().AddToClosure( List );
    _pState->RegisterSupports( List );
}

// ---------------------------------------------------------------------------
// PREVENT

bool CPreventDecision::IsApplicable() const
{
    return IsMoveOrder( _pState );
}

void CPreventDecision::RaiseMin()
{
    if ( !_pState->GetPathDecision().Succeeds() )
        return;
    // Losing the head-to-head battle would reduce this strength to 0, so no minimum is certain
    // until the opposing move has failed.
    if ( _pState->IsHeadToHead() && !_pState->GetTargetState()->GetMoveDecision().Fails() )
        return;
    RaiseMinTo( 1 + _pState->CountSupportsSucceeding() );
}

void CPreventDecision::LowerMax()
{
    // Two open supports allow a maximum of 3, but a successful opposing move head-to-head cuts it
    // to 0 regardless of them.
    if ( _pState->GetPathDecision().Fails() )
        LowerMaxTo( 0 );
    else if ( _pState->IsHeadToHead() && _pState->GetTargetState()->GetMoveDecision().Succeeds() )
        LowerMaxTo( 0 );
    else
        LowerMaxTo( 1 + _pState->CountSupportsNotFailing() );
}

void CPreventDecision::ForceFail()
{
    _nMin = 0;
    _nMax = 0;
}

std::string CPreventDecision::Print() const
{
    return "PREVENT\t" + PrintBounds();
}

void CPreventDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    _pState->GetPathDecision().AddToClosure( List );
    // Outside a head-to-head battle the target's move does not affect this strength, so it is not
    // registered.
    if ( _pState->IsHeadToHead() )
        _pState->GetTargetState()->GetMoveDecision().AddToClosure( List );
    _pState->RegisterSupports( List );
}

// ---------------------------------------------------------------------------
// DEFEND

bool CDefendDecision::IsApplicable() const
{
    return IsMoveOrder( _pState );
}

void CDefendDecision::RaiseMin()
{
    // Unlike ATTACK, neither route nor nation matters here, so the minimum is at least 1 at once.
    RaiseMinTo( 1 + _pState->CountSupportsSucceeding() );
}

void CDefendDecision::LowerMax()
{
    LowerMaxTo( 1 + _pState->CountSupportsNotFailing() );
}

std::string CDefendDecision::Print() const
{
    return "DEFEND\t" + PrintBounds();
}

void CDefendDecision::RegisterDependencies( std::vector<CDecision*>& List )
{
    _pState->RegisterSupports( List );
}
