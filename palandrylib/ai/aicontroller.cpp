/*
 * Plays one nation for the computer, a slice of work per call of Think. Planning steps build
 * scored candidate plan sets, one of them is selected and held back while its deals are checked,
 * and its orders then leave as commands posted to the host, followed by the readiness flags. The
 * posted, replan and selection members decide which of these stages may run in a call. A new turn
 * resets them, records how the other nations behaved in the phase before, and starts planning
 * afresh. Treaties, noted breakers and recorded attacks feed the choice of whom not to move
 * against.
 */
#include "ai/aicontroller.h"

#include <algorithm>
#include <cmath>

#include "adjudication/match.h"
#include "adjudication/agreementconflictfinder.h"
#include "ai/boardanalysis.h"
#include "ai/pactguards.h"
#include "ai/treaties.h"
#include "negotiation/conversation.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "system/clock.h"

// Brings parameters into a range the planner can work with, weight by weight, so one bad value
// does not discard the others. A weight of 5.0e7 becomes 1.0e6, an infinite one takes its default,
// and a plan set count of 0 becomes 1.
TAiParameters SanitizeAiParameters( const TAiParameters& Parameters )
{
    const TAiParameters Defaults;
    TAiParameters Result( Parameters );
    for ( int k = 0; k < TAiParameters::NO_OF_WEIGHTS; ++k )
    {
        const float fWeight = Parameters.GetWeight( k );
        // This test has to come before the clamp: fmin and fmax ignore a NaN operand, so a NaN
        // weight would otherwise come out as 1.0e6 and dominate the score.
        if ( !std::isfinite( fWeight ) )
            Result.SetWeight( k, Defaults.GetWeight( k ) );
        else
            Result.SetWeight( k, std::fmax( -1.0e6f, std::fmin( 1.0e6f, fWeight ) ) );
    }
    auto Clamp = []( int n, int nMax ) { return n < 1 ? 1 : ( n > nMax ? nMax : n ); };
    Result.SetNoOfCompletePlansetsConsidered(
        Clamp( Parameters.GetNoOfCompletePlansetsConsidered(), CAIController::MAX_COMPLETE_PLAN_SETS ) );
    Result.SetNoOfPlansPerSetConsidered(
        Clamp( Parameters.GetNoOfPlansPerSetConsidered(), CAIController::MAX_PLANS_PER_SET ) );
    return Result;
}

// ---------------------------------------------------------------------------
// Construction

CAIController::CAIController( CAIHost& Host, TParticipant* pParticipant )
    : _Host( Host ), _pParticipant( pParticipant ), _pNation( pParticipant ? pParticipant->GetNation() : nullptr ),
      _pMemories( nullptr ), _pSelected( nullptr ), _nProposalTime( 0 ), _bTreatyOfferDone( false ),
      _bDealsProposed( false ), _bDealCheckPassed( false ), _bReplan( false ), _bEnabled( false ),
      _fBaselineScore( 0.0f ), _bOrdersPosted( true ), _bReadinessPosted( true ), _bOutOfGame( false ), _nPhase( 0 ),
      _nPhaseKind( 0 ), _fPhaseStart( 0.0f ), _fPhaseTimeLimit( 0.0f ), _bPlanningFinished( false ),
      _nCompletePlanSetsRequired( 2 )
{
    // The pointer refers to an entry held by the match's memories, so the match has to exist
    // before the controller is built.
    _pMemories = &GetMatch().GetComputerMemories().Get( _pNation );
    TPlayer* pPlayer = pParticipant ? pParticipant->GetPlayer() : nullptr;
    _Parameters = SanitizeAiParameters( pPlayer ? pPlayer->GetAiParameters() : TAiParameters() );
    _pClock.reset( _Host.CreateClock() );
    _pClock->Start();
    // Starting one turn back makes the current turn look new, so the first Think sets the phase up
    // through HandlePhaseChange. Until then both posted flags are true and nothing is planned or
    // sent.
    _LastTurn = GetMatch().GetTurn().GetPrevious();
    // Without a nation of the map there is nothing to play.
    _bEnabled = _pNation != nullptr && GetMap() != nullptr;
}

// Reaches the shared state and the participants through the host, so host and match must still
// exist when the controller is destroyed.
CAIController::~CAIController()
{
    ClearPredictions();
}

// ---------------------------------------------------------------------------
// Helpers

Match& CAIController::GetMatch() const
{
    return *_Host.GetMatch();
}

TMap* CAIController::GetMap() const
{
    return GetMatch().GetMap();
}

// The generator belongs to the state shared through the host: a draw here, even from a const
// method, advances the sequence for its other users.
CAIRandom& CAIController::Random() const
{
    return _Host.GetSharedState().Random;
}

double CAIController::Now() const
{
    return _pClock->GetTime();
}

void CAIController::Post( const CAICommand& Command )
{
    _Host.Post( Command );
}

// The command gets its own clone of the expression, so the caller may clear its set straight after
// posting, as Replan does with the posted orders.
void CAIController::PostExpression( CAICommand::EKind Kind, const TPalandryTime& Turn, const CStage& Stage,
                                    const CNationSet& Nations, const CExpression& Expression )
{
    CAICommand Command;
    Command.Kind = Kind;
    Command.Turn = Turn;
    Command.Stage = Stage;
    Command.Nations = Nations;
    Command.pNation = _pNation;
    Command.pExpression.reset( Expression.Clone() );
    Post( Command );
}

void CAIController::PostAnswer( CAICommand::EKind Kind, const CNationSet& Nations, bool bFlag )
{
    CAICommand Command;
    Command.Kind = Kind;
    Command.Turn = GetMatch().GetTurn();
    Command.Nations = Nations;
    Command.pNation = _pNation;
    Command.bFlag = bFlag;
    Post( Command );
}

// The player's name is filled in only when the participant has a player; otherwise the command
// carries the name it was constructed with.
void CAIController::PostPlayerFlag( CAICommand::EKind Kind, bool bFlag )
{
    CAICommand Command;
    Command.Kind = Kind;
    Command.Turn = GetMatch().GetTurn();
    Command.pNation = _pNation;
    TPlayer* pPlayer = _pParticipant ? _pParticipant->GetPlayer() : nullptr;
    if ( pPlayer )
        Command.PlayerName = pPlayer->GetName();
    Command.bFlag = bFlag;
    Post( Command );
}

// A nation without a participant counts as not ready, whereas AreOthersReady passes over missing
// participants.
bool CAIController::IsNationReady( const TNation* pNation ) const
{
    const TParticipant* pParticipant = GetMatch().FindParticipant( pNation );
    return pParticipant && pParticipant->IsReadyToResolve();
}

bool CAIController::IsComputerNation( const TNation* pNation ) const
{
    const TParticipant* pParticipant = GetMatch().FindParticipant( pNation );
    const TPlayer* pPlayer = pParticipant ? pParticipant->GetPlayer() : nullptr;
    return pPlayer && pPlayer->GetType() == PLAYERTYPE_COMPUTER;
}

// Counts computer nations as well as people, and leaves out the own nation. With no other
// participant the answer is true.
bool CAIController::AreOthersReady() const
{
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        if ( pParticipant && pParticipant->GetNation() != _pNation && !pParticipant->IsReadyToResolve() )
            return false;
    return true;
}

// Participants without a player are passed over, and a match without people counts as ready, so
// computers among themselves never wait here.
bool CAIController::AreHumansReady() const
{
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
    {
        const TPlayer* pPlayer = pParticipant ? pParticipant->GetPlayer() : nullptr;
        if ( pPlayer && pPlayer->GetType() != PLAYERTYPE_COMPUTER && !pParticipant->IsReadyToResolve() )
            return false;
    }
    return true;
}

// Decides on the draw flag in three steps: a hopeless position accepts, a sole lead refuses, and
// anything between depends on whether the board has stood still. Partners are left out of nBest
// but not of nLeader: a strong partner is no reason to give up, yet it does deny us the lead.
bool CAIController::WantsDraw() const
{
    const CBoardAnalysis* pAnalysis = _CurrentPlanSet.GetAnalysis();
    const int nOwn = _WorldState.GetNoOfSupplyCenters( _pNation );
    int nBest = 0;
    int nLeader = 0;
    for ( TNation* pOther : GetMap()->GetNations() )
    {
        if ( pOther == _pNation )
            continue;
        const int n = _WorldState.GetNoOfSupplyCenters( pOther );
        nLeader = std::max( nLeader, n );
        if ( n > nBest && !( pAnalysis && pAnalysis->IsPartner( pOther ) ) )
            nBest = n;
    }
    // With 3 centres against a rival's 9 the test is 9 <= 9 and the draw is wanted; with 4 it is
    // 12 <= 9 and the next tests decide.
    if ( nOwn < 1 || 3 * nOwn <= nBest )
        return true;
    if ( nOwn > nLeader )
        return false;
    return HasStalled( STALLED_YEARS );
}

// True when centre ownership at the start of this year equals that of each of the nYears years
// before. In year 1905 with nYears 2, the boards of 1904 and 1903 must both match; a year without
// a board breaks the run.
bool CAIController::HasStalled( int nYears ) const
{
    CNationSet All;
    for ( TNation* pNation : GetMap()->GetNations() )
        All.Add( pNation );
    // The board is read from the statements in the conversation of all nations, so without that
    // conversation no stall can be shown.
    CConversation* pAll = GetMatch().GetConversations().Find( All );
    if ( !pAll )
        return false;
    // The owner of every centre at the start of a year, or nothing when the
    // match has no board of that spring.
    auto Owners = [ & ]( int nYear ) {
        std::vector<std::pair<int, int>> Result;
        const TPalandryTime Spring( nYear, 0 );
        if ( !pAll->HasStatement( Spring, CStage() ) )
            return Result;
        for ( const CSupplyCenterOwnershipExpression& Ownership :
              pAll->GetExpressionSet( Spring, CStage() ).GetSupplyCenterOwnerships() )
            Result.emplace_back( Ownership.GetProvince()->GetId(),
                                 Ownership.GetNation() ? GetNationIndex( Ownership.GetNation() ) : -1 );
        // Sorting by province id makes the comparison depend on the owners alone and not on the
        // order in which the set lists them.
        std::sort( Result.begin(), Result.end() );
        return Result;
    };
    const int nYear = GetMatch().GetTurn().GetYear();
    const std::vector<std::pair<int, int>> Now = Owners( nYear );
    // Must be caught before the loop: an empty list would equal the empty list of another missing
    // year and pass for a stall.
    if ( Now.empty() )
        return false;
    for ( int n = 1; n <= nYears; ++n )
        if ( Owners( nYear - n ) != Now )
            return false;
    return true;
}

// Empties the lists of all participating nations, not just our own, in state that the host shares.
// The counter goes up on clearing too, so it is not a plain tally of predictions.
void CAIController::ClearPredictions()
{
    CAISharedState& Shared = _Host.GetSharedState();
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        if ( pParticipant && pParticipant->GetNation() )
            Shared.PredictedPlanSets[ pParticipant->GetNation() ].clear();
    ++Shared.nPredictionsMade;
}

// The selection may point at a set owned by _Candidates, so it is dropped before the list is. Code
// that still needs the selected orders has to copy them first, as PostOrders does.
void CAIController::ClearCandidates()
{
    _pSelected = nullptr;
    _Candidates.clear();
    _nAdvanceCandidates = 0;
    _bAdvanceAdded = false;
    _bGuessed = false;
}

// ---------------------------------------------------------------------------
// One frame

void CAIController::Think()
{
    if ( !_bEnabled )
        return;
    // Planning fits between the phase setup, which clears both posted flags, and the posting of
    // orders. PlanSlice decides when it counts as finished.
    if ( !_bOrdersPosted && !_bReadinessPosted && !_bPlanningFinished )
        PlanSlice();
    if ( _pSelected && !_bDealCheckPassed )
        CheckDeals();
    // An acceptance of ours may be withdrawn while the orders wait for it.
    if ( !_bOrdersPosted && IsAwaitingAcceptance() )
        ReactToSuggestions();
    PostOrders();
    PostReadiness();
    // Comes after posting on purpose of order: until readiness is out, Replan can still take back
    // orders sent in this very call. Once readiness is posted, a replan request has no effect.
    if ( !_bReadinessPosted && _bReplan )
        Replan();
    if ( _bReadinessPosted && !_bOutOfGame )
        RejectWhileReady();
    // Runs last, so a new phase is set up at the end of one call and its planning begins with the
    // next.
    HandlePhaseChange();
}


// Planning has two speeds. While people are still busy it takes one step per call and may select
// and propose early, but stays unfinished; once they are ready it takes twenty steps per call and
// may finish, which lets PostOrders go ahead.
void CAIController::PlanSlice()
{
    if ( !_bPhasePeaceDone && GetMatch().GetPhaseSeconds().GetSecondsInPhase() >= PHASE_PEACE_SECONDS )
    {
        _bPhasePeaceDone = true;
        OfferPhasePeace();
    }
    // The commitments enter an empty set as its first result, before PlanStep adds to it. Without
    // an analysis there is no set under construction to add them to.
    if ( _CurrentPlanSet.GetResults().empty() && _CurrentPlanSet.GetAnalysis() )
        _CurrentPlanSet.AddResult( CollectCommitments( nullptr ) );
    if ( Random().OneInHundred() )
        ReactToSuggestions();
    if ( AreHumansReady() )
    {
        ReactToSuggestions();
        // The loop runs its full count, so the flag holds the answer of the last step, not of the
        // first one that finished.
        for ( int i = 0; i < 20; ++i )
            _bPlanningFinished = PlanStep();
        if ( _bPlanningFinished )
        {
            if ( !_pSelected )
            {
                ChoosePlanSet();
                // Once all the others have declared themselves ready, proposals are skipped; the
                // same test guards the treaty offer below.
                if ( !AreOthersReady() )
                    ProposeDeals();
            }
            if ( !_bTreatyOfferDone )
            {
                if ( !AreOthersReady() )
                    OfferTreaty();
                _bTreatyOfferDone = true;
            }
        }
        return;
    }
    _bPlanningFinished = PlanStep();
    if ( _bPlanningFinished )
    {
        // An existing selection is kept, so the calls that follow while people are busy do not
        // choose and propose all over again.
        if ( !_pSelected )
        {
            ChoosePlanSet();
            ProposeDeals();
        }
        if ( !_bTreatyOfferDone )
        {
            OfferTreaty();
            _bTreatyOfferDone = true;
        }
    }
    // Taking the flag back keeps the planning steps coming and holds the orders until people are
    // ready or the deadline arrives.
    if ( !AreHumansReady() )
        _bPlanningFinished = false;
}

// Gives partners time to answer, then either passes the selected set or asks for a replan. With a
// proposal at 100 the check waits until the clock is past 160, or past 110 if people are ready.
void CAIController::CheckDeals()
{
    if ( Random().OneInHundred() )
        ReactToSuggestions();
    const double fNow = Now();
    const double fProposed = static_cast<double>( _nProposalTime );
    if ( !( fNow - 60.0 > fProposed || ( AreHumansReady() && fNow - 10.0 > fProposed ) ) )
        return;
    // Think has tested this already, but ReactToSuggestions may have run since.
    if ( !_pSelected )
        return;
    if ( _pSelected->IsInvalid() )
    {
        _bReplan = true;
        return;
    }
    // The deals as they stand now: one accepted since planning makes the
    // step that asked for it applicable.
    const TPlanList Deals = CollectConfirmedDeals();
    // One step whose tactic no longer fits the confirmed deals is enough to replan the whole set.
    // Results without a tactic depend on no deal here and pass.
    for ( const auto& pResult : _pSelected->GetResults() )
        if ( pResult->GetTactic() && !pResult->GetTactic()->IsApplicable( *pResult, Deals ) )
        {
            _bReplan = true;
            return;
        }
    _bDealCheckPassed = true;
}

// Sends the selected orders once nothing holds them back: open deal checks, a pending replan, an
// awaited acceptance or unfinished planning. The deadline, which falls ORDER_DEADLINE_MARGIN
// before the end of the phase, overrides all of these.
void CAIController::PostOrders()
{
    if ( _bReadinessPosted || _bOrdersPosted )
        return;
    // Orders go out by the deadline whatever else is still open.
    const bool bDeadline =
        Now() + ORDER_DEADLINE_MARGIN > static_cast<double>( _fPhaseStart ) + static_cast<double>( _fPhaseTimeLimit );
    if ( _bDealsProposed && !_bDealCheckPassed && !bDeadline )
        return;
    // A deal that appeared or vanished, or an acceptance of ours whose deal
    // may still come: the orders would not carry it out.
    if ( ( _bReplan || IsAwaitingAcceptance() ) && !bDeadline )
        return;
    // From here on the orders no longer wait for these acceptances, so they are taken back before
    // a deal can arise that the orders leave out.
    if ( bDeadline )
        WithdrawPendingAcceptances();
    if ( !_bPlanningFinished && !bDeadline )
        return;
    if ( !_pSelected )
    {
        // At the deadline without a complete plan set (a replan came late),
        // one is finished now: orders matter more than a short frame. A set
        // still being built is the last resort.
        for ( int i = 0; i < MAX_DEADLINE_STEPS && _Candidates.empty() && _CurrentPlanSet.GetAnalysis(); ++i )
            PlanStep();
        if ( _Candidates.empty() && _CurrentPlanSet.GetAnalysis() && !_CurrentPlanSet.GetResults().empty() )
            StoreCandidate( _CurrentPlanSet );
        // Added before the choice is made, so these candidates compete with the planned ones; the
        // flag keeps them from being added twice.
        if ( !_bAdvanceAdded )
            AddAdvanceCandidates();
        ChoosePlanSet();
    }
    _ResultPool.clear();
    _CurrentPlanSet.Empty();
    _CurrentPlanSet.SetAnalysis( nullptr );
    // Set even when nothing was selected, so the phase counts as dealt with and is not tried again
    // in each call unless Replan reopens it.
    _bOrdersPosted = true;
    if ( _pSelected )
    {
        // The union is kept in a member because Replan needs exactly these orders to remove them
        // again.
        for ( const auto& pResult : _pSelected->GetResults() )
            _PostedOrders.AddSet( pResult->GetOrders() );
        const CNationSet Own( _pNation );
        for ( const CExpression* pExpression : _PostedOrders.GetAll() )
            PostExpression( CAICommand::CREATE_EXPRESSION, GetMatch().GetTurn(), CStage(), Own, *pExpression );
    }
    // Has to wait until the orders are collected, since it drops the selection they are read from.
    ClearCandidates();
    _bDealCheckPassed = false;
}

// Declares the nation finished once its orders are out and people are ready. A nation out of the
// game waits for neither people nor a pending replan.
void CAIController::PostReadiness()
{
    if ( !_bOrdersPosted || _bReadinessPosted || !( _bOutOfGame || AreHumansReady() ) )
        return;
    // Orders about to be replanned are not final.
    if ( _bReplan && !_bOutOfGame )
        return;
    _bReadinessPosted = true;
    PostPlayerFlag( CAICommand::SET_RESOLVE_READINESS, true );
    PostPlayerFlag( CAICommand::SET_RESOLVE_DONE, true );
}

// Takes back orders already sent and starts planning again. The removals are posted before
// _PostedOrders is cleared, as that set is the only list of them used here. ResetPlanning lowers
// _bReplan, so one request leads to one replan.
void CAIController::Replan()
{
    if ( _bOrdersPosted )
    {
        const CNationSet Own( _pNation );
        for ( const CExpression* pExpression : _PostedOrders.GetAll() )
            PostExpression( CAICommand::REMOVE_EXPRESSION, GetMatch().GetTurn(), CStage(), Own, *pExpression );
        _bOrdersPosted = false;
    }
    _PostedOrders.Clear();
    ResetPlanning();
    ClearCandidates();
}

void CAIController::HandlePhaseChange()
{
    Match& Game = GetMatch();
    const TPalandryTime Turn = Game.GetTurn();
    // Within a turn this method does nothing further, so the setup below happens once per phase.
    if ( Turn == _LastTurn )
        return;
    _bReplan = false;
    _nPhaseKind = Turn.GetPhaseKind();
    // _LastTurn is left alone for these kinds, so it keeps naming the last phase with orders. The
    // next such phase can then judge how that one was played.
    if ( _nPhaseKind == TPalandryTime::RESOLUTION_KIND || _nPhaseKind == TPalandryTime::INVALID_KIND )
        return;
    ClearPredictions();
    _PostedOrders.Clear();
    // The order phase last handled: who kept its deals there.
    if ( !_WorldState.IsEmpty() )
    {
        // Both calls need the old turn and the old board, so they must come before _LastTurn and
        // _WorldState are overwritten below.
        NoteBrokenDeals( _LastTurn, _WorldState );
        if ( _LastTurn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
            NoteAttacks( _LastTurn, _WorldState );
    }
    _LastTurn = Turn;
    _bReadinessPosted = false;
    _bOrdersPosted = false;
    _bOutOfGame = false;
    _WorldState = Game.GetTruth();
    _nPhase = Turn.GetPhase();
    _fPhaseTimeLimit = static_cast<float>( Game.GetPhaseTimeLimit() );
    _Host.GetSharedState().bPredictionsReady = false;
    _bTreatyOfferDone = false;
    _bPhasePeaceDone = false;
    _TreatyOffers = TNationArray<bool>();
    _PendingAcceptances.clear();
    _AcceptedTerms.clear();
    _AnsweredWhileReady.clear();
    _ProposedDeals.clear();
    // Candidates of a phase that ended before the orders went out belong to
    // a board that is gone.
    ClearCandidates();
    // Needs the new turn and board in place, since the analysis is built from them, and must
    // precede the evaluation, which reads the confirmed deals rebuilt here.
    ResetPlanning();
    _CurrentPlanSet.Evaluate( _pNation, _Parameters, GetMap(), _LastTurn, _WorldState, _ConfirmedDeals, *_pMemories,
                              {} );
    _fBaselineScore = _CurrentPlanSet.GetScore();
    // The baseline is the measure steps are scored against; the set being
    // built starts from nothing like every later candidate, or the first
    // candidate would carry the baseline into selection on top of its own
    // evaluation.
    _CurrentPlanSet.SetScore( 0.0f );
    // Phase times are measured on the restarted clock; PostOrders adds the time limit to the start
    // taken here.
    _pClock->Reset();
    _pClock->Start();
    _fPhaseStart = static_cast<float>( Now() );
    // Only centres are counted, not units. Marking the orders as posted skips planning, and
    // _bOutOfGame lets PostReadiness answer without waiting.
    if ( _WorldState.GetNoOfSupplyCenters( _pNation ) < 1 )
    {
        _bOrdersPosted = true;
        _bOutOfGame = true;
    }
    // Comes after ResetPlanning because WantsDraw asks the current analysis who the partners are.
    PostPlayerFlag( CAICommand::ACCEPT_DRAW, WantsDraw() );
}

// Returns to an empty plan set for the same board, both at a new phase and on a replan. Confirmed
// deals are rebuilt before the analysis, which is given their address and would otherwise be made
// from outdated ones.
void CAIController::ResetPlanning()
{
    WithdrawProposals();
    _pSelected = nullptr;
    _bDealsProposed = false;
    _bDealCheckPassed = false;
    _bPlanningFinished = false;
    _bReplan = false;
    RebuildConfirmedDeals();
    UpdateTreaties();
    _ResultPool.clear();
    _CurrentPlanSet.Empty();
    // Kept as a master copy: plan sets receive clones from NewAnalysis, so work on one set leaves
    // the tables of the next untouched.
    _pFreshAnalysis =
        std::make_unique<CBoardAnalysis>( _pNation, _pMemories, &_ConfirmedDeals, _LastTurn, &_WorldState );
    _CurrentPlanSet.SetAnalysis( NewAnalysis() );
    RestartPlanSet( _CurrentPlanSet );
}

std::unique_ptr<CBoardAnalysis> CAIController::NewAnalysis() const
{
    // The fresh analysis is made again whenever the board or the deals
    // change (ResetPlanning): its tables are those of the inputs.
    if ( _pFreshAnalysis )
        return _pFreshAnalysis->Clone();
    // Reached only while no master copy exists, that is before the first ResetPlanning has made
    // one.
    return std::make_unique<CBoardAnalysis>( _pNation, _pMemories, &_ConfirmedDeals, _LastTurn, &_WorldState );
}

// ---------------------------------------------------------------------------
// Treaties

void CAIController::UpdateTreaties()
{
    // Partners are gathered from three sources: confirmed treaties, our own offers, and
    // suggestions we have accepted. Breakers are struck out at the end.
    _Treaty = FindTreatyPartners( GetMatch(), _pNation, GetMatch().GetTurn() );
    // A treaty the nation has offered or accepted may be confirmed after its
    // orders have gone out: its members count as partners already, also
    // while the offer is still on its way.
    for ( TNation* pOther : GetMap()->GetNations() )
        if ( _TreatyOffers[ pOther ] )
            _Treaty[ pOther ] = true;
    const TPalandryTime Turn = GetMatch().GetTurn();
    const CStage Suggestion( CStage::SUGGESTION, nullptr );
    for ( CConversation* pConversation : GetMatch().GetConversations().GetAllOf( _pNation ) )
    {
        if ( pConversation->GetSize() < 2 || !pConversation->HasStatement( Turn, Suggestion ) ||
             !pConversation->GetAcceptingNations().Contains( _pNation ) )
            continue;
        const CExpressionSet& Offer = pConversation->GetExpressionSet( Turn, Suggestion );
        // An accepted suggestion without an alliance or a pact is an ordinary deal and makes
        // nobody a partner.
        if ( Offer.GetAlliances().IsEmpty() && Offer.GetOffensiveAlliances().IsEmpty() &&
             Offer.GetNonAggressionPacts().IsEmpty() )
            continue;
        const CNationSet Members = pConversation->GetNations();
        for ( const CNationRef& Member : Members.GetNations() )
            if ( Member.Get() && Member.Get() != _pNation )
                _Treaty[ Member.Get() ] = true;
    }
    // Must stay last, so that a noted breaker loses partnership whichever source granted it.
    // HandlePhaseChange does not reset _Breakers, so the mark carries over into later phases.
    for ( TNation* pOther : GetMap()->GetNations() )
        if ( _Breakers[ pOther ] )
            _Treaty[ pOther ] = false;
}

// Holds each partner's orders of a past turn against what was confirmed with it, on the board of
// that turn. The orders must be readable by then, which is why this runs when the next phase
// begins.
void CAIController::NoteBrokenDeals( const TPalandryTime& Turn, const CExpressionSet& World )
{
    const CStage Confirmed( CStage::CONFIRMED, nullptr );
    for ( CConversation* pConversation : GetMatch().GetConversations().GetAllOf( _pNation ) )
    {
        if ( pConversation->GetSize() < 2 || !pConversation->HasStatement( Turn, Confirmed ) )
            continue;
        const CExpressionSet& Agreed = pConversation->GetExpressionSet( Turn, Confirmed );
        if ( Agreed.IsEmpty() )
            continue;
        const CNationSet Members = pConversation->GetNations();
        for ( const CNationRef& Member : Members.GetNations() )
        {
            TNation* pMember = Member.Get();
            if ( !pMember || pMember == _pNation )
                continue;
            const CExpressionSet& Orders = GetMatch().GetConversations().GetExpressionSet( Turn, CStage(), CNationSet( pMember ) );
            CAgreementConflictFinder Finder( &Agreed, &Orders, &World, pMember, &Members, true );
            // A single conflict marks the member; deals it kept elsewhere do not clear it.
            if ( Finder.Find().GetCount() > 0 )
                _Breakers[ pMember ] = true;
        }
    }
}

// Records who moved against whom in one movement phase, then looks for two people acting together
// against us. Nations without a participant are not examined as attackers but can still be
// targets.
void CAIController::NoteAttacks( const TPalandryTime& Turn, const CExpressionSet& World )
{
    const std::vector<TNation*>& Nations = GetMap()->GetNations();
    TNationArray<TNationArray<bool>> Against;
    for ( TNation* pAttacker : Nations )
    {
        if ( !GetMatch().FindParticipant( pAttacker ) )
            continue;
        const CExpressionSet& Orders = GetMatch().GetConversations().GetExpressionSet( Turn, CStage(), CNationSet( pAttacker ) );
        for ( TNation* pTarget : Nations )
        {
            if ( pTarget == pAttacker )
                continue;
            // IsMoveAgainst takes a set of nations, so a set with one member asks about this
            // target alone.
            TNationArray<bool> Target;
            Target[ pTarget ] = true;
            bool bAgainst = false;
            for ( const CMoveExpression& Move : Orders.GetMoves() )
                bAgainst = bAgainst || ( Move.GetUnit().GetNation() == pAttacker && IsMoveAgainst( Move, World, Target ) );
            // Supporting another nation's attack counts as much as moving, so a helper cannot pass
            // for a bystander.
            for ( const COffensiveSupportExpression& Support : Orders.GetOffensiveSupports() )
                bAgainst = bAgainst || ( Support.GetUnit().GetNation() == pAttacker &&
                                         IsMoveAgainst( Support.GetMove(), World, Target ) );
            Against[ pAttacker ][ pTarget ] = bAgainst;
        }
    }
    // The newest phase goes to the front, so index 0 is the latest and the resize drops the
    // oldest. _nMovementPhases keeps counting beyond the stored length.
    _Attacks.insert( _Attacks.begin(), Against );
    if ( static_cast<int>( _Attacks.size() ) > TRUST_PHASES )
        _Attacks.resize( TRUST_PHASES );
    ++_nMovementPhases;
    // The finding is final: once a gang is seen, later phases are recorded but the search is not
    // repeated.
    if ( _bGangSeen )
        return;
    std::vector<TNation*> Attackers;
    for ( TNation* pOther : Nations )
        if ( pOther != _pNation && GetMatch().FindParticipant( pOther ) && !IsComputerNation( pOther ) &&
             Moved( pOther, _pNation, GANG_PHASES ) )
            Attackers.push_back( pOther );
    // If A and B both moved against us within GANG_PHASES and neither moved against the other,
    // they count as a gang. One attack between them, in either direction, clears that pair.
    for ( size_t i = 0; i < Attackers.size() && !_bGangSeen; ++i )
        for ( size_t j = i + 1; j < Attackers.size() && !_bGangSeen; ++j )
            _bGangSeen = !Moved( Attackers[ i ], Attackers[ j ], GANG_PHASES ) &&
                         !Moved( Attackers[ j ], Attackers[ i ], GANG_PHASES );
}

// Looks back over at most nPhases records, newest first. With 3 asked for and 2 stored it reads
// indexes 0 and 1; with none stored the answer is false, which means no known attack rather than
// proven peace.
bool CAIController::Moved( const TNation* pFrom, const TNation* pTo, int nPhases ) const
{
    for ( int p = 0; p < nPhases && p < static_cast<int>( _Attacks.size() ); ++p )
        if ( _Attacks[ size_t( p ) ][ pFrom ][ pTo ] )
            return true;
    return false;
}

// The minimum number of phases matters because Moved also answers false on an empty history;
// without it everyone would seem peaceful at the start.
bool CAIController::IsPersonAtPeace( const TNation* pPerson ) const
{
    return !_bGangSeen && _nMovementPhases >= FIRST_TREATY_PHASES && !Moved( pPerson, _pNation, TRUST_PHASES );
}

// Replaces the selected orders with a version that respects the centres of human partners. It
// applies to movement phases and to selections that rest on no deals, so orders promised in a deal
// are not altered here.
void CAIController::KeepCentresByPartners()
{
    if ( !_pSelected || _nPhaseKind != TPalandryTime::MOVEMENT_KIND || !_pSelected->GetDeals().empty() )
        return;
    // Partners played by people, by a confirmed treaty none of them has
    // broken: a computer partner keeps its word by rule.
    const TNationArray<bool> Partners = FindTreatyPartners( GetMatch(), _pNation, GetMatch().GetTurn() );
    TNationArray<bool> People;
    bool bAny = false;
    for ( TNation* pOther : GetMap()->GetNations() )
    {
        // Asks for confirmed partners afresh instead of using _Treaty, which also holds nations
        // whose treaty is merely offered or accepted.
        People[ pOther ] = Partners[ pOther ] && !_Breakers[ pOther ] && !IsComputerNation( pOther ) &&
                           GetMatch().FindParticipant( pOther );
        bAny = bAny || People[ pOther ];
    }
    if ( !bAny )
        return;
    const CExpressionSet Orders = _pSelected->GetOrdersFor( _pNation );
    const CExpressionSet Kept = KeepPartnerCentres( _LastTurn, _WorldState, _pNation, Orders, People,
                                                    CollectCommitments( nullptr )->GetUnitLocations() );
    // Inclusion both ways means the two sets are equal, so the selection already complies and no
    // extra candidate is made.
    if ( Kept.Includes( Orders ) && Orders.Includes( Kept ) )
        return;
    std::unique_ptr<CPlanSet> pKept = MakeCandidate( Kept );
    ScoreCandidate( *pKept );
    // Moving the unique_ptr into the list does not move the plan set itself, so the pointer taken
    // here stays valid, also when the vector grows later.
    _pSelected = pKept.get();
    _Candidates.push_back( std::move( pKept ) );
}

// Judges moves and offensive supports; any other order counts as harmless to partners. _Treaty is
// used, so a treaty still on offer already restrains us.
bool CAIController::IsAgainstPartner( const CExpression& Order ) const
{
    if ( auto* pMove = dynamic_cast<const CMoveExpression*>( &Order ) )
        return IsMoveAgainst( *pMove, _WorldState, _Treaty );
    if ( auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( &Order ) )
        return IsMoveAgainst( pSupport->GetMove(), _WorldState, _Treaty );
    return false;
}

// Collects the provinces where partners have units and the centres they own. A partner's centre is
// barred even when it stands empty or another nation's unit is in it.
TProvinceRefs CAIController::GetBarredProvinces() const
{
    TProvinceRefs Barred;
    for ( const CUnitExpression& Unit : _WorldState.GetUnits() )
        if ( Unit.GetNation() && _Treaty[ Unit.GetNation() ] )
            Barred.insert( Unit.GetLocation()->GetProvince() );
    for ( const CSupplyCenterOwnershipExpression& Ownership : _WorldState.GetSupplyCenterOwnerships() )
        if ( Ownership.GetNation() && _Treaty[ Ownership.GetNation() ] )
            Barred.insert( Ownership.GetProvince() );
    return Barred;
}
