/*
 * Runs a game through its phases and keeps its world state, board, participants and victory
 * condition in step. Resolve adjudicates a movement phase into _Resolution and moves the time into
 * the resolve phase; ApplyResolve then moves on once more and works the outcome into the new world
 * state. ResolveRetreat and ResolveBuild do both steps at once for a phase that is passed over.
 * _Time selects the stored set that GetTruth returns, so every phase change carries the world
 * state over by hand, and the board is rebuilt from it afterwards.
 */
#include "adjudication/match.h"

#include <algorithm>
#include <utility>

#include "adjudication/resolutioncache.h"
#include "adjudication/standardvictorycondition.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/writer.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandryorder.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "negotiation/expressions.h"
#include "adjudication/agreementconflictfinder.h"
#include "adjudication/briefing.h"
#include "adjudication/endofturnwarning.h"


namespace
{
// The context under which both the name and the description are localised; nothing here opens it
// as a file.
const char* const MATCH_CONTEXT = "adjudication\\match.cpp";

CStage TruthStage()
{
    return CStage( CStage::TRUTH, nullptr );
}

// The province's index when it is one of the board's provinces; -1 else.
int BoardIndex( const TOrderSet& Board, const TProvince* pProvince )
{
    if ( !pProvince || pProvince == TMap::GetNullProvince() )
        return -1;
    int nIndex = GetProvinceIndex( pProvince );
    const std::vector<TProvince*>& Provinces = Board.GetMap()->GetProvinces();
    // The index alone is not enough, because a province of another map can have the same one. Only
    // the pointer found at that index proves that the province belongs to this board.
    if ( nIndex < 0 || nIndex >= static_cast<int>( Provinces.size() ) || Provinces[ nIndex ] != pProvince )
        return -1;
    return nIndex;
}

TNation* OrNull( TNation* pNation )
{
    return pNation ? pNation : TNation::Null();
}

}

// ---------------------------------------------------------------------------
// Construction and destruction

Match::Match( TMapRepository* pMapRepository, TPlayerRepository* pPlayerRepository )
    : _OrderSet( ::GetMap() ), _pMapRepository( pMapRepository ), _pPlayerRepository( pPlayerRepository ),
      _pMap( ::GetMap() ), _pParticipantSet( nullptr ), _pVictoryCondition( new TStandardVictoryCondition() ),
      _Conversations( _Time, _OrderSet ), _pMapDefinition( nullptr ),
      _pAttachedObject( nullptr ), _nVisualStartYear( 1800 ), _pGameRecord( nullptr ), _nDifficulty( 0 ),
      _Document( *this )
{
}

Match::~Match()
{
    // The look-ahead of the computer players kept the boards of this
    // match's map; they go with it.
    CResolutionCache::ForThread().Clear();
    // The map, the map definition and the two repositories are only pointed to, so they are not
    // deleted here.
    DeleteParticipants();
    delete _pVictoryCondition;
    delete _pGameRecord;
    delete _pAttachedObject;
    delete _pParticipantSet;
}

// The list of changed participants holds the same pointers as _Participants, so it is emptied too;
// otherwise TakeChangedParticipants would hand out deleted objects.
void Match::DeleteParticipants()
{
    for ( TParticipant* pParticipant : _Participants )
        delete pParticipant;
    _Participants.clear();
    _ChangedParticipants.RemoveAll();
}

// ---------------------------------------------------------------------------
// After reading

void Match::OnRead()
{
    // A document that names no map is refused by its loader; until then its
    // board stands on the order set's map, as in a copy of such a match.
    TMap* pMap = _pMap == ::GetMap() ? _OrderSet.GetMap() : _pMap;
    // A copy, so that the nations' orders reach the board without being written into the stored
    // world state.
    CExpressionSet Combined( GetTruth() );
    for ( TNation* pNation : pMap->GetNations() )
        Combined.AddSet( GetOwnOrders( pNation, _Time ) );
    RebuildBoard( Combined );
    // ApplyResolve takes the outcome of a movement phase from _Resolution, so a game read in the
    // middle of a resolution needs it filled before play goes on.
    if ( _Time.GetPhaseKind() == TPalandryTime::RESOLUTION_KIND )
        ReadjudicateOrderPhase();
    MORVANE_ASSERT( _pVictoryCondition );
}

void Match::ReadjudicateOrderPhase()
{
    // The adjudication is not part of the saved form. A game saved while a
    // resolution was being watched gets it again from what is stored: the
    // world state of the order phase (carried unchanged into the resolution
    // phase) with every nation's orders of that phase, on the board that the
    // resolution started from.
    const TPalandryTime OrderPhase = _Time.GetPrevious();
    CExpressionSet Board( GetTruth() );
    TMap* pMap = _pMap == ::GetMap() ? _OrderSet.GetMap() : _pMap;
    for ( TNation* pNation : pMap->GetNations() )
    {
        // Looked up without creating: reading must not add conversations.
        CConversation* pOwn = _Conversations.Find( CNationSet( pNation ) );
        if ( pOwn && pOwn->HasStatement( OrderPhase, TruthStage() ) )
            Board.AddSet( CExpressionSet( pOwn->GetExpressionSet( OrderPhase, TruthStage() ) ) );
    }
    TOrderSet Orders = Board.MakeOrderSet( pMap );
    // Resolve also stamps the board with the order phase before it adjudicates; _Time already
    // stands one phase later here.
    Orders.SetTime( OrderPhase );
    // Retreat and build phases leave nothing in _Resolution: ApplyResolve works them out directly
    // from the stored orders.
    if ( OrderPhase.IsMovementPhase() )
        Adjudicate( Orders );
}

void Match::Adjudicate( const TOrderSet& Board )
{
    CAdjudicator Adjudicator( Board );
    Adjudicator.Resolve();
    _Resolution = CResolution( Adjudicator );
}

// ---------------------------------------------------------------------------
// Plain access

TOrderSet& Match::GetOrderSet()
{
    return _OrderSet;
}

TObservableOrderSet& Match::GetOrderSetObservable()
{
    return _OrderSet;
}

TMapDefinition* Match::GetMapDefinition() const
{
    return _pMapDefinition;
}

TMap* Match::GetMap() const
{
    // The shared map returned by the global GetMap stands for having no map of its own. The
    // assertion reports such a call, but the caller still gets the board's map.
    if ( _pMap == ::GetMap() )
    {
        OnAssertionFailed( "NULL", __FILE__, __LINE__ );
        return _OrderSet.GetMap();
    }
    return _pMap;
}

bool Match::HasMap() const
{
    return _pMap != ::GetMap();
}

CString Match::GetLocalisedName() const
{
    return CString( MATCH_CONTEXT ).Localise( _Name ).GetText( GetScreenLanguage() );
}

CString Match::GetLocalisedDescription() const
{
    return CString( MATCH_CONTEXT ).Localise( _Description ).GetText( GetScreenLanguage() );
}

// Fills the table in order of precedence: recorded supply centre owners first, then units from the
// latest world state back to the earliest. An entry once filled is not replaced. The result is a
// member returned by reference, so the next call overwrites what an earlier caller still holds.
const TProvinceArray<TNation*>& Match::GetProvinceArray()
{
    for ( int i = 0; i < MAX_NO_OF_PROVINCES; ++i )
        _ProvinceOwners[ i ] = nullptr;
    auto ProvinceIndex = []( const TProvince* pProvince ) {
        // A null province is passed over quietly, while an index outside the table raises an
        // assertion; both give -1, which the loops below skip.
        if ( !pProvince )
            return -1;
        int nIndex = GetProvinceIndex( pProvince );
        if ( nIndex < 0 || nIndex >= MAX_NO_OF_PROVINCES )
        {
            OnAssertionFailed( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_PROVINCES )", __FILE__, __LINE__ );
            return -1;
        }
        return nIndex;
    };
    for ( const CSupplyCenterOwnershipExpression& Ownership : GetTruth().GetSupplyCenterOwnerships() )
    {
        int nIndex = ProvinceIndex( Ownership.GetProvince() );
        if ( nIndex >= 0 )
            _ProvinceOwners[ nIndex ] = Ownership.GetNation();
    }
    // The world states of the current turn back to the start, latest first.
    std::vector<std::pair<TPalandryTime, const CExpressionSet*>> States;
    const CStage Truth = TruthStage();
    for ( const CTurnStatements& Turn : _Conversations.Get( GetAllNations() ).GetTurns() )
    {
        // Statements for turns later than the current one say nothing about who has stood where so
        // far, so they are left out.
        if ( Turn.GetTurn() > _Time || Turn.GetTurn() < TPalandryTime() )
            continue;
        // The list keeps pointers into the conversation's own sets, so nothing may be added to the
        // conversations until the loop below is done.
        for ( const CStageStatements& Statements : Turn.GetStatements() )
            if ( Statements._Stage == Truth )
                States.emplace_back( Turn.GetTurn(), &Statements._Expressions );
    }
    // Latest first makes the first unit found the most recent one. With units of A in a province
    // at an earlier turn and of B at a later one, B is met first and fills the entry, and A is
    // then skipped.
    std::stable_sort( States.begin(), States.end(),
                      []( const auto& First, const auto& Second ) { return Second.first < First.first; } );
    for ( const auto& State : States )
    {
        for ( const CUnitExpression& Unit : State.second->GetUnits() )
        {
            TProvince* pProvince = Unit.GetLocation() ? Unit.GetLocation()->GetProvince() : nullptr;
            int nIndex = ProvinceIndex( pProvince );
            if ( nIndex < 0 || _ProvinceOwners[ nIndex ] )
                continue;
            // An unowned supply centre takes only a unit standing there in the current turn; a
            // unit that passed through earlier does not count. Other provinces accept a unit from
            // any of the collected turns.
            if ( State.first == _Time || !pProvince->IsSupplyCenter() )
                _ProvinceOwners[ nIndex ] = Unit.GetNation();
        }
    }
    return _ProvinceOwners;
}

// ---------------------------------------------------------------------------
// The world state and the nations' own orders

CNationSet Match::GetAllNations() const
{
    if ( _pMap == ::GetMap() )
        return CNationSet( *_OrderSet.GetMap() );
    return CNationSet( *_pMap );
}

// The reference belongs to the turn that _Time names at the moment of the call. After Step the
// same call gives another set, so code that needs the old world state must copy it before
// stepping.
CExpressionSet& Match::GetTruth()
{
    return _Conversations.GetExpressionSet( _Time, TruthStage(), GetAllNations() );
}

// A nation's own orders are the statements at stage truth in the conversation that has this nation
// as its only member.
CExpressionSet& Match::GetOwnOrders( TNation* pNation, const TPalandryTime& Turn )
{
    return _Conversations.GetExpressionSet( Turn, TruthStage(), CNationSet( pNation ) );
}

// ---------------------------------------------------------------------------
// Orders placed on the board

void Match::OrderMove( TProvince* pProvince, TLocation* pDestination, bool bByConvoy )
{
    // Null provinces and those of another map are dropped without a message, before the board is
    // touched.
    if ( BoardIndex( _OrderSet, pProvince ) < 0 )
        return;
    _OrderSet.SetOrder( TPalandryOrder::MakeMove( pProvince, pDestination, bByConvoy ) );
    const TUnit& Unit = _OrderSet.GetUnit( pProvince );
    CUnitExpression UnitExpression( Unit.GetLocation(), Unit.GetNation() );
    // The move is stored with the world state, in the conversation of all nations, and not among
    // the nation's own orders.
    _Conversations.AddExpression( CMoveExpression( UnitExpression, pDestination, bByConvoy ), _Time, TruthStage(),
                                  CNationSet( *_OrderSet.GetMap() ) );
}

// ---------------------------------------------------------------------------
// Deals

void Match::SettleDeals()
{
    for ( const CMatchConversations::TSettledDeal& Deal : _Conversations.SettleDeals( GetAllNations() ) )
    {
        // Deals without an owner are not remembered, nor are kept deals that held no orders. A
        // broken deal is remembered even if it held none.
        if ( !Deal.pOwner || ( Deal.bKept && !Deal.bHeldOrders ) )
            continue;
        // Each member records the deal from its own side. If A owns a deal with B and C and it is
        // broken, A records a broken deal as owner with the whole member set, while B and C each
        // record one against A.
        for ( const CNationRef& Member : Deal.Members.GetNations() )
        {
            TAiRelations& Memory = _ComputerMemories.Get( Member.Get() );
            if ( Deal.bKept && Member.Get() == Deal.pOwner )
                Memory.RecordKeptDealAsOwner( Deal.Members );
            else if ( Deal.bKept )
                Memory.RecordKeptDeal( Deal.pOwner );
            else if ( Member.Get() == Deal.pOwner )
                Memory.RecordBrokenDealAsOwner( Deal.Members );
            else
                Memory.RecordBrokenDeal( Deal.pOwner );
        }
    }
}

// ---------------------------------------------------------------------------
// Resolution

void Match::Step()
{
    _Time = _Time.GetNext();
}

// Uses the world state alone; the nations' own orders are on the board only when the caller passes
// a set that includes them, as OnRead does.
void Match::RebuildBoard()
{
    RebuildBoard( GetTruth() );
}

void Match::RebuildBoard( const CExpressionSet& WorldState )
{
    TOrderSet Board = WorldState.MakeOrderSet( _pMap == ::GetMap() ? _OrderSet.GetMap() : _pMap );
    Board.SetTime( _Time );
    // Assigned into the existing object, because _Conversations was constructed with this board
    // and callers of GetOrderSet hold references to it.
    _OrderSet = Board;
}

// The turn is a parameter because the callers have already stepped on, so _Time no longer names
// the phase in which the orders were given.
void Match::AddOrdersOfPhase( CExpressionSet& Set, const TPalandryTime& Turn )
{
    for ( TNation* pNation : GetMap()->GetNations() )
    {
        CExpressionSet Orders( GetOwnOrders( pNation, Turn ) );
        Set.AddSet( Orders );
    }
}

void Match::AddBuildsAndDisbands( CExpressionSet& Set, const TPalandryTime& BuildPhase )
{
    for ( TNation* pNation : GetMap()->GetNations() )
    {
        CExpressionSet Orders( GetOwnOrders( pNation, BuildPhase ) );
        Set.AddSet( Orders );
        // Made after this nation's orders have joined the set, so the calculation sees the
        // disbands it has already ordered.
        Set.AddSet( Set.MakeAutomaticDisbands( pNation ) );
    }
}

// Only a movement phase is adjudicated here. For retreats and builds this just moves into the
// resolve phase with the world state unchanged, and ApplyResolve does the work.
void Match::Resolve()
{
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::Resolve " << _Time.GetDebugText();
    _OrderSet.SetTime( _Time );
    if ( _Time.IsMovementPhase() )
        Adjudicate( _OrderSet );
    // Copied before Step, since GetTruth gives the set of the next phase afterwards. The set of
    // the finished phase stays stored, and GetProvinceArray looks back through such sets.
    CExpressionSet World( GetTruth() );
    Step();
    GetTruth() = World;
}

// Expects the game in a resolve phase and leaves it in the phase after that. In a phase that none
// of the tests below names, it only clears the acceptances.
void Match::ApplyResolve()
{
    _Conversations.ClearAcceptances();
    const int nPhase = _Time.GetPhase();
    if ( nPhase == TPalandryTime::SPRING_RESOLVE || nPhase == TPalandryTime::FALL_RESOLVE )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ApplyResolve " << _Time.GetDebugText();
        CExpressionSet Before( GetTruth() );
        Step();
        CExpressionSet& World = GetTruth();
        // Only the ownerships are carried over by hand. The rest of the new world state comes from
        // _Resolution, which must therefore still be that of the movement phase just played.
        for ( const CSupplyCenterOwnershipExpression& Ownership : Before.GetSupplyCenterOwnerships() )
            World.AddSupplyCenterOwnership( Ownership );
        _Resolution.Apply( World );
        SettleDeals();
        RebuildBoard();
    }
    if ( _Time.GetPhase() == TPalandryTime::BUILD_RESOLVE )
    {
        // The orders were given one phase before the resolve phase, and this has to be noted
        // before Step moves the time.
        const TPalandryTime BuildPhase = _Time.GetPrevious();
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ResolveBuild " << _Time.GetDebugText();
        CExpressionSet World( GetTruth() );
        Step();
        GetTruth() = World;
        AddBuildsAndDisbands( World, BuildPhase );
        World = CAdjudicator::ResolveAdjustments( World );
        GetTruth() = World;
        SettleDeals();
        RebuildBoard( World );
    }
    if ( _Time.GetPhase() == TPalandryTime::SPRING_RETREAT_RESOLVE || _Time.GetPhase() == TPalandryTime::FALL_RETREAT_RESOLVE )
    {
        const TPalandryTime RetreatPhase = _Time.GetPrevious();
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ResolveRetreat " << _Time.GetDebugText();
        CExpressionSet World( GetTruth() );
        Step();
        // The retreat orders join a local copy, and only the resolved result is stored, so the
        // orders themselves do not have to be removed from the stored set first.
        AddOrdersOfPhase( World, RetreatPhase );
        World = CAdjudicator::ResolveRetreats( World );
        GetTruth() = World;
        SettleDeals();
        RebuildBoard();
    }
}

// Expects a resolve phase. A single call can pass over two phases: after a fall resolution with no
// dislodged units, ResolveRetreat moves on by two phases, and if the game then stands in a build
// phase with no adjustments, ResolveBuild moves on again.
void Match::ApplyResolveAndPassOver()
{
    // Read before ApplyResolve, which advances the time; afterwards GetPrevious would name the
    // resolve phase instead.
    const int nResolved = _Time.GetPrevious().GetPhase();
    ApplyResolve();
    // The owners must be brought up to date before NeedsBuildPhase asks for the adjustments below.
    if ( nResolved == TPalandryTime::FALL_RETREAT )
        UpdateSupplyCenterOwnership();
    // Tested before the build phase, because passing over a retreat phase may be what leads into
    // one.
    if ( _Time.IsRetreatPhase() && !NeedsRetreatPhase() )
        ResolveRetreat();
    if ( _Time.IsBuildPhase() && !NeedsBuildPhase() )
        ResolveBuild();
}

void Match::ResolveRetreat()
{
    // Has to come before the copy below: it changes the stored set of the current phase, and World
    // then carries the new owners forward.
    if ( _Time.GetPhase() == TPalandryTime::FALL_RETREAT )
        UpdateSupplyCenterOwnership();
    const TPalandryTime RetreatPhase = _Time;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ResolveRetreat " << RetreatPhase.GetDebugText();
    CExpressionSet World( GetTruth() );
    Step();
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ResolveRetreat. Skipping "
                                         << RetreatPhase.GetNext().GetNext().GetDebugText();
    // The second step goes past the resolve phase, for which no world state is stored here.
    Step();
    AddOrdersOfPhase( World, RetreatPhase );
    World = CAdjudicator::ResolveRetreats( World );
    GetTruth() = World;
    SettleDeals();
    _Conversations.ClearAcceptances();
    RebuildBoard();
}

// Like the build case of ApplyResolve, but started from the build phase itself. The unchanged
// world state is stored for the skipped resolve phase too, and the resolved one then replaces it
// in the phase after.
void Match::ResolveBuild()
{
    const TPalandryTime BuildPhase = _Time;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ResolveBuild " << BuildPhase.GetDebugText();
    CExpressionSet World( GetTruth() );
    Step();
    GetTruth() = World;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ResolveBuild. Skipping "
                                         << BuildPhase.GetNext().GetNext().GetDebugText();
    Step();
    GetTruth() = World;
    AddBuildsAndDisbands( World, BuildPhase );
    World = CAdjudicator::ResolveAdjustments( World );
    GetTruth() = World;
    SettleDeals();
    _Conversations.ClearAcceptances();
    RebuildBoard( World );
}

void Match::UpdateSupplyCenterOwnership()
{
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match::ResolveBuild " << _Time.GetDebugText();
    CExpressionSet& World = GetTruth();
    // The adjudicator gets a copy because the result is assigned over the stored set it is made
    // from.
    World = CAdjudicator::UpdateSupplyCenterOwnership( CExpressionSet( World ) );
    RebuildBoard();
}

bool Match::NeedsRetreatPhase()
{
    return !GetTruth().GetDislodgedUnits().IsEmpty();
}

// Each nation is tested by itself, the null nation included, so a surplus and a shortage do not
// cancel out: +1 for one nation and -1 for another still need the phase.
bool Match::NeedsBuildPhase()
{
    const CExpressionSet& World = GetTruth();
    for ( TNation* pNation : GetMap()->GetNationsWithNull() )
        if ( World.GetAdjustment( pNation ) != 0 )
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Readiness and participants

bool Match::AreAllReadyToResolve() const
{
    // The assertion only reports an empty list; the loop then finds nobody who is not ready and
    // the answer is true.
    if ( _Participants.empty() )
        OnAssertionFailed( "_Participants.GetSize() != 0", __FILE__, __LINE__ );
    for ( const TParticipant* pParticipant : _Participants )
        if ( !pParticipant->IsReadyToResolve() )
            return false;
    return true;
}

// The first match counts. A null player finds the first participant that has no player.
TParticipant* Match::FindParticipantOfPlayer( const TPlayer* pPlayer ) const
{
    for ( TParticipant* pParticipant : _Participants )
        if ( pParticipant->GetPlayer() == pPlayer )
            return pParticipant;
    return nullptr;
}

// A player who takes no part is never ready, and setting the flag for one has no effect.
bool Match::IsReadyToResolve( const TPlayer* pPlayer ) const
{
    const TParticipant* pParticipant = FindParticipantOfPlayer( pPlayer );
    return pParticipant && pParticipant->IsReadyToResolve();
}

void Match::SetReadyToResolve( const TPlayer* pPlayer, bool bReady )
{
    if ( TParticipant* pParticipant = FindParticipantOfPlayer( pPlayer ) )
        pParticipant->SetReadyToResolve( bReady );
}

void Match::ClearReadyToResolve()
{
    for ( TParticipant* pParticipant : _Participants )
        pParticipant->SetReadyToResolve( false );
}

// A second flag per participant, kept apart from IsReadyToResolve and set and cleared separately.
// With no participants the answer is true, without an assertion.
bool Match::AreAllResolveReady() const
{
    for ( const TParticipant* pParticipant : _Participants )
        if ( !pParticipant->IsResolveReady() )
            return false;
    return true;
}

void Match::SetResolveReady( const TPlayer* pPlayer, bool bReady )
{
    if ( TParticipant* pParticipant = FindParticipantOfPlayer( pPlayer ) )
        pParticipant->SetResolveReady( bReady );
}

void Match::ClearResolveReady()
{
    for ( TParticipant* pParticipant : _Participants )
        pParticipant->SetResolveReady( false );
}

// Replaces all participants, so pointers from GetParticipants, FindParticipant or
// GetParticipantSet taken before the call are no longer valid.
void Match::BuildParticipants( const std::vector<TParticipantRecord>& Records )
{
    delete _pParticipantSet;
    _pParticipantSet = nullptr;
    DeleteParticipants();
    _pParticipantSet = new TParticipantSet( Records );
    for ( const TParticipantRecord& Record : Records )
    {
        TParticipant* pParticipant = new TParticipant( Record, false, false, false );
        TPlayer* pPlayer = Record.GetFirstPlayer();
        // Only the first player of the record decides whether the participant is marked as local.
        if ( pPlayer && pPlayer->GetType() == PLAYERTYPE_LOCAL_HUMAN )
            pParticipant->SetLocalPlayer( true );
        _Participants.push_back( pParticipant );
    }
}

// The search does not stop at a match, so if several participants have the nation, the last one is
// returned.
TParticipant* Match::FindParticipant( const TNation* pNation ) const
{
    TParticipant* pFound = nullptr;
    for ( TParticipant* pParticipant : _Participants )
        if ( pParticipant->GetNation() == pNation )
            pFound = pParticipant;
    return pFound;
}

// The name is looked up among the map's nations first. The result is null for an unknown name and
// also for a nation that nobody plays.
TParticipant* Match::FindParticipant( const CString& NationName ) const
{
    const TMap* pMap = _pMap == ::GetMap() ? _OrderSet.GetMap() : _pMap;
    for ( TNation* pNation : pMap->GetNations() )
        if ( pNation->GetName() == NationName )
            return FindParticipant( pNation );
    return nullptr;
}

// Only the first participant with the old player changes hands. It is also listed for
// TakeChangedParticipants; an unknown old player raises an assertion and changes nothing.
void Match::ChangePlayer( const TPlayer* pOldPlayer, TPlayer* pNewPlayer )
{
    for ( TParticipant* pParticipant : _Participants )
        if ( pParticipant->GetPlayer() == pOldPlayer )
        {
            pParticipant->SetPlayer( pNewPlayer );
            _ChangedParticipants.AddTail( pParticipant );
            return;
        }
    OnAssertionFailed( "false", __FILE__, __LINE__ );
}

// Hands over a copy and empties the list, so each change is reported once.
CList<TParticipant*> Match::TakeChangedParticipants()
{
    if ( _ChangedParticipants.IsLocked() )
        OnAssertionFailed( "IsLocked() == false", __FILE__, __LINE__ );
    CList<TParticipant*> Result( _ChangedParticipants );
    _ChangedParticipants.RemoveAll();
    return Result;
}

// Participants without a player are passed over, and a name that nobody has changes nothing.
void Match::SetAcceptDraw( const CString& PlayerName, bool bAccept )
{
    for ( TParticipant* pParticipant : _Participants )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetName() == PlayerName )
        {
            pParticipant->SetAcceptDraw( bAccept );
            return;
        }
}

// ---------------------------------------------------------------------------
// Time, timers and victory

void Match::SetPhase( int nPhase )
{
    _Time.SetPhase( nPhase );
}

int Match::GetPhaseTimeLimit() const
{
    return _PhaseSeconds.GetLimit( _Time );
}

void Match::SetVictoryCondition( TStandardVictoryCondition* pCondition )
{
    // Setting the condition already held must not delete it, or the match would keep a dangling
    // pointer.
    if ( pCondition == _pVictoryCondition )
        return;
    delete _pVictoryCondition;
    _pVictoryCondition = pCondition;
}

// Without a condition the game counts as not won; GetWinner and GetDrawParticipants likewise
// answer null and an empty list after the assertion.
bool Match::TestVictoryCondition()
{
    if ( !_pVictoryCondition )
    {
        OnAssertionFailed( "_pVictoryCondition", __FILE__, __LINE__ );
        return false;
    }
    const CExpressionSet World( GetTruth() );
    return _pVictoryCondition->IsMet( _Participants, World );
}

TNation* Match::GetWinner()
{
    if ( !_pVictoryCondition )
    {
        OnAssertionFailed( "_pVictoryCondition", __FILE__, __LINE__ );
        return nullptr;
    }
    const CExpressionSet World( GetTruth() );
    return _pVictoryCondition->GetWinner( _pMap == ::GetMap() ? _OrderSet.GetMap() : _pMap, World );
}

CList<TParticipant*> Match::GetDrawParticipants()
{
    if ( !_pVictoryCondition )
    {
        OnAssertionFailed( "_pVictoryCondition", __FILE__, __LINE__ );
        return CList<TParticipant*>();
    }
    const CExpressionSet World( GetTruth() );
    return _pVictoryCondition->GetDrawParticipants( _Participants, World );
}

// ---------------------------------------------------------------------------
// The end-of-turn warning

CEndOfTurnWarning Match::GetEndOfTurnWarning( TNation* pNation )
{
    // The nation's name is read below, so a null pointer is replaced by the null nation object.
    pNation = OrNull( pNation );
    const CExpressionSet& World = GetTruth();
    const CExpressionSet& Orders = GetOwnOrders( pNation, _Time );
    // Working adds the nation's orders to a copy of the world state, so adjustments and automatic
    // disbands take account of what it has already ordered.
    CExpressionSet Working( World );
    Working.AddSet( Orders );
    const bool bUnusedBuilds = Working.GetAdjustment( pNation ) > 0;

    CExpressionSet Unordered;
    // An order counts for the whole province, whichever location in it the unit occupies.
    auto HasOrder = [ & ]( const TLocation* pLocation ) {
        return pLocation && Orders.FindOrderInProvince( pLocation->GetProvince() );
    };
    if ( _Time.IsMovementPhase() )
    {
        // Nations are compared by name, not by pointer. Units without a nation are skipped before
        // the name is read.
        for ( const CUnitExpression& Unit : World.GetUnits() )
            if ( Unit.GetNation() && Unit.GetNation()->GetName() == pNation->GetName() && !HasOrder( Unit.GetLocation() ) )
                Unordered.AddUnit( Unit );
    }
    else if ( _Time.IsRetreatPhase() )
    {
        for ( const CDislodgedUnitExpression& Unit : Working.GetDislodgedUnits() )
            if ( Unit.GetNation() && Unit.GetNation()->GetName() == pNation->GetName() && !HasOrder( Unit.GetLocation() ) )
                Unordered.AddDislodgedUnit( Unit );
    }

    std::vector<CAgreementConflict> Conflicts;
    // Adds one entry for each conversation of the nation, even if the finder reports no conflict.
    // The agreed set is the confirmed stage of the current turn, compared with the orders and the
    // world state.
    for ( CConversation* pConversation : _Conversations.GetAllOf( pNation ) )
    {
        const CNationSet Members( *pConversation );
        const CExpressionSet& Agreed = pConversation->GetExpressionSet( _Time, CStage( CStage::CONFIRMED, nullptr ) );
        CAgreementConflictFinder Finder( &Agreed, &Orders, &World, pNation, &Members, true );
        Conflicts.emplace_back( Members, Finder.Find() );
    }

    CExpressionSet Disbands;
    // Outside a build phase the set stays empty, so no automatic disbands are announced.
    if ( _Time.IsBuildPhase() )
        Disbands = Working.MakeAutomaticDisbands( pNation );
    return CEndOfTurnWarning( Unordered, bUnusedBuilds, Conflicts, Disbands );
}

void Match::CollectNationOrders( CEndOfTurnWarning& Warning, TNation* pNation )
{
    Warning = GetEndOfTurnWarning( pNation );
}

CEndOfTurnWarning* Match::BuildEndOfTurnWarning( TNation* pNation )
{
    return new CEndOfTurnWarning( GetEndOfTurnWarning( pNation ) );
}
