// The planning half of the computer player: predicting every nation's
// plan sets once per phase, building the nation's own candidate plan sets
// one scored step at a time, and choosing among them.

#include <algorithm>
#include <cmath>

#include "adjudication/match.h"
#include "adjudication/resolver.h"
#include "ai/advanceplans.h"
#include "ai/airandom.h"
#include "ai/aicontroller.h"
#include "ai/boardanalysis.h"
#include "ai/planevaluator.h"
#include "ai/survival.h"
#include "foundation/log.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "gamemodel/province.h"

namespace
{
const uint32_t LOG_AI = 0x10004;
const int PREDICTED_PLAN_SETS = 4;
const int PREDICTION_POOL = 3;
// Whole plan sets made by the advance planner that join the candidates of a
// movement phase.
const int ADVANCE_PLAN_SETS = 20;
// Draws of the predicted plan sets of the other nations each candidate is
// played against in the final selection, and how many draws the plain
// guess of the others counts for there.
const int NO_OF_DRAWS = 3;
const float GUESS_WEIGHT = 3.0f;
// Orders tried in place of the chosen set's, one unit at a time, before
// the choice is final (enough for a dozen units to try their moves, hold
// and supports), and the most times the units are gone through.
const int REFINE_TRIALS = 100;
const int REFINE_PASSES = 2;
// How much a raid on the centres a set leaves empty weighs against the set
// (in the plain score's units, where a centre is 100), what an own centre
// with another nation's unit in it costs after the spring, and what a home
// centre lost costs besides.
const float RAID_WEIGHT = 2.0f;
const float OCCUPIED_CENTRE_COST = 60.0f;
const float HOME_CENTRE_COST = 200.0f;
// How much the plain score against the varied guesses of the others weighs
// on average, against the plain score against the main guess (1).
const float VARIED_WEIGHT = 2.0f;
// How much the plain scores of the boards a candidate leaves (against the
// guess, the raids and the varied guesses) weigh against the player's
// weights: centres held and taken and homes kept count for more than the
// heuristic terms of the position.
const float PLAIN_WEIGHT = 3.0f;
// What a home centre open to the fall costs after the spring.
const float EXPOSED_HOME_COST = 100.0f;
// Advance sets of a neighbour tried for its reply to the plain guess of
// the rest, the guess of its movements in a movement phase.
const int GUESSED_REPLIES = 8;

// The index of the best finite score (the first of equals); the first entry
// when no score is finite; -1 when there is none.
template <class T, class F>
int FindBest( const std::vector<T>& Entries, F Score )
{
    int nBest = -1;
    float fBest = 0.0f;
    for ( int i = 0; i < static_cast<int>( Entries.size() ); ++i )
    {
        const float fScore = Score( Entries[ i ] );
        if ( !std::isfinite( fScore ) )
            continue;
        if ( nBest < 0 || fScore > fBest )
        {
            nBest = i;
            fBest = fScore;
        }
    }
    if ( nBest < 0 && !Entries.empty() )
        nBest = 0;
    return nBest;
}

float ResultScore( const std::unique_ptr<CTacticResult>& pResult )
{
    return pResult->GetScore();
}

// Claims for a committed order: the unit it orders and the provinces it acts on.
void ClaimOrder( CTacticResult& Result, const CExpression& Order )
{
    auto Claim = [ & ]( const TLocation* pLocation ) { Result.ClaimProvinceOf( pLocation ); };
    if ( auto* pMove = dynamic_cast<const CMoveExpression*>( &Order ) )
    {
        Result.AddUnitLocation( pMove->GetUnit().GetLocation() );
        Claim( pMove->GetDestination() );
    }
    else if ( auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( &Order ) )
    {
        Result.AddUnitLocation( pSupport->GetUnit().GetLocation() );
        Claim( pSupport->GetMove().GetUnit().GetLocation() );
        Claim( pSupport->GetMove().GetDestination() );
    }
    else if ( auto* pDefence = dynamic_cast<const CDefensiveSupportExpression*>( &Order ) )
    {
        Result.AddUnitLocation( pDefence->GetUnit().GetLocation() );
        Claim( pDefence->GetSupported().GetLocation() );
    }
    else if ( auto* pRetreat = dynamic_cast<const CRetreatExpression*>( &Order ) )
    {
        Result.AddUnitLocation( pRetreat->GetDislodgedUnit().GetLocation() );
        Claim( pRetreat->GetDestination() );
    }
    else if ( auto* pBuild = dynamic_cast<const CBuildExpression*>( &Order ) )
    {
        Result.AddUnitLocation( pBuild->GetUnit().GetLocation() );
        Claim( pBuild->GetUnit().GetLocation() );
    }
    else if ( auto* pDisband = dynamic_cast<const CDisbandExpression*>( &Order ) )
    {
        Result.AddUnitLocation( pDisband->GetUnit().GetLocation() );
        Claim( pDisband->GetUnit().GetLocation() );
    }
    else if ( auto* pOrder = dynamic_cast<const COrderExpression*>( &Order ) )
    {
        // Hold and convoy: the unit's own province.
        Result.AddUnitLocation( pOrder->GetUnit().GetLocation() );
        Claim( pOrder->GetUnit().GetLocation() );
    }
}

// The movement-phase orders of the source whose unit passes the test.
template <class F>
void AddUnitOrders( CExpressionSet& Target, const CExpressionSet& Source, F Keep )
{
    for ( const CMoveExpression& Move : Source.GetMoves() )
        if ( Keep( Move.GetUnit() ) )
            Target.AddMove( Move );
    for ( const COffensiveSupportExpression& Support : Source.GetOffensiveSupports() )
        if ( Keep( Support.GetUnit() ) )
            Target.AddOffensiveSupport( Support );
    for ( const CDefensiveSupportExpression& Support : Source.GetDefensiveSupports() )
        if ( Keep( Support.GetUnit() ) )
            Target.AddDefensiveSupport( Support );
    for ( const CHoldExpression& Hold : Source.GetHolds() )
        if ( Keep( Hold.GetUnit() ) )
            Target.AddHold( Hold );
    for ( const CConvoyExpression& Convoy : Source.GetConvoys() )
        if ( Keep( Convoy.GetUnit() ) )
            Target.AddConvoy( Convoy );
}

// The orders of the source whose units are not in the set.
void AddOrdersOfFreeUnits( CExpressionSet& Target, const CExpressionSet& Source, const TLocationSet& Bound )
{
    AddUnitOrders( Target, Source, [ & ]( const CUnitExpression& Unit ) { return !Bound.Contains( Unit.GetLocation() ); } );
}

}

// The orders of a set that the nation's units are to carry out.
void AddOrdersOfNation( CExpressionSet& Target, const CExpressionSet& Source, const TNation* pNation )
{
    AddUnitOrders( Target, Source, [ pNation ]( const CUnitExpression& Unit ) { return Unit.GetNation() == pNation; } );
    for ( const CRetreatExpression& Retreat : Source.GetRetreats() )
        if ( Retreat.GetDislodgedUnit().GetNation() == pNation )
            Target.AddRetreat( Retreat );
    for ( const CBuildExpression& Build : Source.GetBuilds() )
        if ( Build.GetUnit().GetNation() == pNation )
            Target.AddBuild( Build );
    for ( const CDisbandExpression& Disband : Source.GetDisbands() )
        if ( Disband.GetUnit().GetNation() == pNation )
            Target.AddDisband( Disband );
}

bool CAIController::PlanStep()
{
    CAISharedState& Shared = _Host.GetSharedState();
    if ( Shared.bPredictionsReady )
        return ImprovePlanSets();
    if ( _nPhaseKind == TPalandryTime::BUILD_KIND )
    {
        for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
            if ( pParticipant && pParticipant->GetNation() )
                Shared.PredictedPlanSets[ pParticipant->GetNation() ].push_back( std::make_unique<CPlanSet>() );
        ++Shared.nPredictionsMade;
        Shared.bPredictionsReady = true;
        return false;
    }
    Shared.bPredictionsReady = PredictNations();
    return false;
}

bool CAIController::PredictNations()
{
    CAISharedState& Shared = _Host.GetSharedState();
    TMap* pMap = GetMap();
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
    {
        TNation* pNation = pParticipant ? pParticipant->GetNation() : nullptr;
        if ( !pNation )
            continue;
        CPlanSet Working;
        Working.SetAnalysis(
            std::make_unique<CBoardAnalysis>( pNation, _pMemories, &_ConfirmedDeals, _LastTurn, &_WorldState ) );
        std::vector<std::unique_ptr<CPlanSet>> Finished;
        std::vector<std::unique_ptr<CTacticResult>> Pool;
        while ( static_cast<int>( Finished.size() ) < PREDICTED_PLAN_SETS )
        {
            if ( static_cast<int>( Pool.size() ) < PREDICTION_POOL )
            {
                std::unique_ptr<CTacticResult> pResult = _TacticSet.Generate(
                    pNation, _WorldState, _LastTurn, _ConfirmedDeals, *_pMemories, Working, *pMap, true, Random() );
                if ( pResult )
                {
                    CExpressionSet Board( _WorldState );
                    Board.AddSet( pResult->GetOrders() );
                    pResult->SetScore(
                        ScoreLookAhead( _Parameters, pNation, pMap, _LastTurn, Board, _ConfirmedDeals, *_pMemories ) );
                    Pool.push_back( std::move( pResult ) );
                }
                else
                {
                    Finished.push_back( Working.TakeCopy() );
                    Working.Empty();
                }
            }
            else
            {
                const int nBest = FindBest( Pool, ResultScore );
                Working.AddResult( std::move( Pool[ nBest ] ) );
                Pool.clear();
            }
        }
        for ( auto& pSet : Finished )
            Shared.PredictedPlanSets[ pNation ].push_back( std::move( pSet ) );
    }
    ++Shared.nPredictionsMade;
    return true;
}

bool CAIController::ImprovePlanSets()
{
    const bool bShortPhase =
        _nPhaseKind == TPalandryTime::RETREAT_KIND || _nPhaseKind == TPalandryTime::BUILD_KIND;
    _nCompletePlanSetsRequired = bShortPhase ? 1 : _Parameters.GetNoOfCompletePlansetsConsidered();
    const int nLimit = bShortPhase ? 15 : _Parameters.GetNoOfPlansPerSetConsidered();
    if ( !NeedsMorePlanning() )
    {
        if ( !_bAdvanceAdded )
            AddAdvanceCandidates();
        return true;
    }
    TMap* pMap = GetMap();
    std::unique_ptr<CTacticResult> pResult = _TacticSet.Generate(
        _pNation, _WorldState, _LastTurn, _ConfirmedDeals, *_pMemories, _CurrentPlanSet, *pMap, false, Random() );
    if ( pResult )
    {
        for ( const CPlan& Plan : pResult->GetDealPlans() )
            if ( AsksReadyNation( Plan ) )
                return false;
        // Neither the step's orders nor what its deals ask of the nation's
        // units may go against a treaty partner.
        CExpressionSet Asked( pResult->GetOrders() );
        for ( const CPlan& Plan : pResult->GetDealPlans() )
            AddOrdersOfNation( Asked, Plan.GetExpressionSet(), _pNation );
        for ( const CExpression* pOrder : Asked.GetAll() )
            if ( IsAgainstPartner( *pOrder ) )
                return false;
        if ( _ResultPool.empty() )
            StartPoolRound();
        const float fScore = ScoreStep( *pResult );
        pResult->SetScore( fScore );
        _ResultPool.push_back( std::move( pResult ) );
        if ( static_cast<int>( _ResultPool.size() ) < nLimit )
            return false;
    }
    if ( _ResultPool.empty() )
    {
        StoreCandidate( _CurrentPlanSet );
        RestartPlanSet( _CurrentPlanSet );
        return false;
    }
    const int nBest = FindBestPooledResult();
    _CurrentPlanSet.CommitResult( std::move( _ResultPool[ nBest ] ) );
    _ResultPool.clear();
    return false;
}

float CAIController::ScoreStep( const CTacticResult& Result ) const
{
    TMap* pMap = GetMap();
    TPlanList Deals;
    if ( _ConfirmedDeals.empty() )
        Deals = Result.GetDealPlans();
    else
        for ( const CPlan& Deal : _ConfirmedDeals )
        {
            const CPlan* pTaken = &Deal;
            for ( const CPlan& Plan : Result.GetDealPlans() )
                if ( Plan.GetNations().Equals( Deal.GetNations() ) )
                    pTaken = &Plan;
            Deals.push_back( *pTaken );
        }
    CExpressionSet Board( _PoolBoard );
    Board.AddSet( MergePlannedOrders( Result.GetOrders(), Result.GetDealPlans(), _pNation ) );
    const float fGain =
        ScoreLookAhead( _Parameters, _pNation, pMap, _LastTurn, Board, Deals, *_pMemories ) - _fPoolBaseline;
    const CBoardAnalysis* pAnalysis = _CurrentPlanSet.GetAnalysis();
    const int n =
        pAnalysis ? ( Result.GetUnitLocations() & pAnalysis->GetUnitLocations( _pNation ) ).Count() : 0;
    float fScore = fGain;
    if ( n > 1 )
        fScore = fGain > 0.0f ? fGain / ( 0.6f * static_cast<float>( n ) ) : fGain * ( 0.6f * static_cast<float>( n ) );
    return fScore;
}

void CAIController::StartPoolRound()
{
    CAISharedState& Shared = _Host.GetSharedState();
    _PoolBoard = _WorldState;
    _PoolBoard.AddSet( _CurrentPlanSet.GetOrdersFor( _pNation ) );
    const CBoardAnalysis* pAnalysis = _CurrentPlanSet.GetAnalysis();
    // In a movement phase the steps meet the plain guess of the others'
    // movements: a drawn prediction orders units at random and hides the
    // plain bounce with a neighbour heading for the same province.
    const bool bGuess = _nPhaseKind == TPalandryTime::MOVEMENT_KIND;
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
    {
        TNation* pOther = pParticipant ? pParticipant->GetNation() : nullptr;
        if ( !pOther || pOther == _pNation || ( pAnalysis && pAnalysis->IsPartner( pOther ) && IsTrusted( pOther ) ) )
            continue;
        const auto& Predicted = Shared.PredictedPlanSets[ pOther ];
        if ( bGuess )
            _PoolBoard.AddSet( GuessOthers()[ pOther ] );
        else if ( !Predicted.empty() )
            _PoolBoard.AddSet(
                Predicted[ Random().Below( static_cast<int>( Predicted.size() ) ) ]->GetOrdersFor( _pNation ) );
    }
    _fPoolBaseline =
        ScoreLookAhead( _Parameters, _pNation, GetMap(), _LastTurn, _PoolBoard, _ConfirmedDeals, *_pMemories );
}

const TNationArray<CExpressionSet>& CAIController::GuessOthers()
{
    if ( _bGuessed )
        return _Guesses;
    _bGuessed = true;
    for ( TNation* pOther : GetMap()->GetNations() )
        _Guesses[ pOther ] = CExpressionSet();
    if ( _nPhaseKind != TPalandryTime::MOVEMENT_KIND )
        return _Guesses;
    // The plain guess of every nation, this one's too; then each other
    // nation's best reply to the plain guess of the rest. The replies are
    // the same for every computer player of the phase and made once.
    CAISharedState& Shared = _Host.GetSharedState();
    if ( !( Shared.GuessTurn == _LastTurn ) )
    {
        Shared.GuessTurn = _LastTurn;
        for ( TNation* pNation : GetMap()->GetNations() )
            Shared.Guessed[ pNation ] = false;
    }
    std::vector<TNation*> Nations;
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        if ( TNation* pNation = pParticipant ? pParticipant->GetNation() : nullptr )
            Nations.push_back( pNation );
    TNationArray<CExpressionSet> Plain;
    bool bPlain = false;
    for ( TNation* pOther : Nations )
    {
        if ( pOther == _pNation )
            continue;
        if ( !Shared.Guessed[ pOther ] )
        {
            if ( !bPlain )
                for ( TNation* pNation : Nations )
                    Plain[ pNation ] = GuessMovements( _LastTurn, _WorldState, pNation );
            bPlain = true;
            CExpressionSet Rest;
            for ( TNation* pNation : Nations )
                if ( pNation != pOther )
                    Rest.AddSet( Plain[ pNation ] );
            Shared.GuessedMovements[ pOther ] =
                GuessReply( GetMap(), _LastTurn, _WorldState, pOther, Rest, GUESSED_REPLIES );
            Shared.Guessed[ pOther ] = true;
        }
        _Guesses[ pOther ] = Shared.GuessedMovements[ pOther ];
    }
    return _Guesses;
}

const std::vector<TNationArray<CExpressionSet>>& CAIController::VariedGuesses()
{
    CAISharedState& Shared = _Host.GetSharedState();
    if ( Shared.VariedTurn == _LastTurn && !Shared.VariedMovements.empty() )
        return Shared.VariedMovements;
    Shared.VariedTurn = _LastTurn;
    Shared.VariedMovements.assign( static_cast<size_t>( NO_OF_VARIED_GUESSES ), TNationArray<CExpressionSet>() );
    if ( _nPhaseKind != TPalandryTime::MOVEMENT_KIND )
        return Shared.VariedMovements;
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
    {
        TNation* pNation = pParticipant ? pParticipant->GetNation() : nullptr;
        if ( !pNation || _WorldState.GetNoOfUnits( pNation ) == 0 )
            continue;
        AddGreedyMovements( _LastTurn, _WorldState, pNation, Shared.VariedMovements[ 0 ][ pNation ] );
        CAdvancePlanner Planner( _LastTurn, _WorldState, pNation );
        // A generator of their own keeps the game's draws untouched.
        CAIRandom Local( static_cast<uint32_t>( _LastTurn.GetYear() * 8 + _LastTurn.GetPhase() ) * 131u +
                         static_cast<uint32_t>( GetNationIndex( pNation ) ) );
        for ( int g = 1; g < NO_OF_VARIED_GUESSES; ++g )
            Shared.VariedMovements[ static_cast<size_t>( g ) ][ pNation ] = Planner.MakeCandidate( g, Local );
    }
    return Shared.VariedMovements;
}

bool CAIController::AsksReadyNation( const CPlan& Plan ) const
{
    for ( const CNationRef& Member : Plan.GetNations().GetNations() )
        if ( Member.Get() != _pNation && IsNationReady( Member.Get() ) )
            return true;
    return false;
}

int CAIController::FindBestPooledResult() const
{
    return FindBest( _ResultPool, ResultScore );
}

bool CAIController::NeedsMorePlanning() const
{
    const int nCandidates = static_cast<int>( _Candidates.size() ) - _nAdvanceCandidates;
    if ( nCandidates >= MAX_CANDIDATE_PLAN_SETS )
        return false;
    if ( nCandidates < _nCompletePlanSetsRequired )
        return true;
    for ( const auto& pRecord : _Suggestions )
        if ( !pRecord->GetExpressionSet().IsEmpty() && !pRecord->IsAcceptedByUs() )
            return true;
    return false;
}

void CAIController::StoreCandidate( CPlanSet& PlanSet )
{
    _Candidates.push_back( PlanSet.TakeCopy() );
}

void CAIController::RestartPlanSet( CPlanSet& PlanSet )
{
    PlanSet.Empty();
    PlanSet.AddResult( CollectCommitments( nullptr ) );
}

std::unique_ptr<CTacticResult> CAIController::CollectCommitments( const CSuggestionRecord* pSuggestion ) const
{
    auto pResult = std::make_unique<CTacticResult>();
    CExpressionSet Own;
    for ( const CPlan& Deal : CollectConfirmedDeals() )
        AddOrdersOfNation( Own, Deal.GetExpressionSet(), _pNation );
    if ( pSuggestion )
        AddOrdersOfNation( Own, pSuggestion->GetExpressionSet(), _pNation );
    const TProvinceArray<const CExpression*> Orders = Own.GetOrdersByProvince();
    for ( int p = 0; p < MAX_NO_OF_PROVINCES; ++p )
        if ( Orders[ p ] )
        {
            ClaimOrder( *pResult, *Orders[ p ] );
            CExpressionInserter Inserter( &pResult->GetOrders() );
            Orders[ p ]->Accept( Inserter );
        }
    if ( pSuggestion )
        pResult->GetDealPlans().push_back( CPlan( pSuggestion->GetNations(), pSuggestion->GetExpressionSet() ) );
    pResult->ComputeKey();
    return pResult;
}

void CAIController::AddAdvanceCandidates()
{
    _bAdvanceAdded = true;
    if ( _nPhaseKind != TPalandryTime::MOVEMENT_KIND || !_CurrentPlanSet.GetAnalysis() )
        return;
    // The centres of partners are not for taking.
    const CBoardAnalysis* pAnalysis = _CurrentPlanSet.GetAnalysis();
    TProvinceRefs Spared;
    for ( const CSupplyCenterOwnershipExpression& Ownership : _WorldState.GetSupplyCenterOwnerships() )
        if ( Ownership.GetNation() != _pNation && pAnalysis->IsPartner( Ownership.GetNation() ) )
            Spared.insert( Ownership.GetProvince() );
    CAdvancePlanner Planner( _LastTurn, _WorldState, _pNation, Spared, GetBarredProvinces() );
    if ( !Planner.HasUnits() )
        return;
    // Units bound by a deal keep their orders; the others advance. Sets
    // drawn twice are kept once.
    const TLocationSet Bound = CollectCommitments( nullptr )->GetUnitLocations();
    std::vector<CExpressionSet> Drawn;
    for ( int k = 0; k < ADVANCE_PLAN_SETS; ++k )
    {
        CExpressionSet Orders;
        AddOrdersOfFreeUnits( Orders, Planner.MakeCandidate( k, Random() ), Bound );
        bool bSeen = false;
        for ( const CExpressionSet& Earlier : Drawn )
            bSeen = bSeen || ( Earlier.Includes( Orders ) && Orders.Includes( Earlier ) );
        if ( !bSeen )
            Drawn.push_back( std::move( Orders ) );
    }
    // Besides: the set without noise with a home's unit moving, backed,
    // against the one foreign unit next to the home.
    if ( !Drawn.empty() )
    {
        const TProvinceRefs Centres = OwnedCentres( _WorldState, _pNation );
        TProvinceRefs Homes;
        for ( const TProvince* pHome : GuardedCentres( _WorldState, _pNation ) )
            if ( Centres.count( pHome ) )
                Homes.insert( pHome );
        for ( CExpressionSet& Strike :
              StrikeSets( _LastTurn, _WorldState, _pNation, Drawn[ 0 ], Homes, GetBarredProvinces(), Bound ) )
        {
            bool bAgainst = false;
            for ( const CExpression* pOrder : Strike.GetAll() )
                bAgainst = bAgainst || IsAgainstPartner( *pOrder );
            if ( !bAgainst )
                Drawn.push_back( std::move( Strike ) );
        }
    }
    for ( auto& Entry : Drawn )
    {
        auto pCandidate = std::make_unique<CPlanSet>();
        pCandidate->SetAnalysis( NewAnalysis() );
        pCandidate->AddResult( CollectCommitments( nullptr ) );
        auto pAdvance = std::make_unique<CTacticResult>();
        pAdvance->GetOrders() = std::move( Entry );
        for ( const CExpression* pOrder : pAdvance->GetOrders().GetAll() )
            ClaimOrder( *pAdvance, *pOrder );
        pAdvance->ComputeKey();
        pCandidate->AddResult( std::move( pAdvance ) );
        _Candidates.push_back( std::move( pCandidate ) );
        ++_nAdvanceCandidates;
    }
}

void CAIController::SelectPlanSet()
{
    if ( _Candidates.empty() )
        return;
    CAISharedState& Shared = _Host.GetSharedState();
    // Every candidate meets the same predictions of the other nations, a
    // few draws of them, so that the scores compare the candidates and not
    // the luck of their draws.
    _Draws.assign( static_cast<size_t>( NO_OF_DRAWS ), TNationArray<int>() );
    for ( TNationArray<int>& Draw : _Draws )
        for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        {
            TNation* pOther = pParticipant ? pParticipant->GetNation() : nullptr;
            if ( !pOther )
                continue;
            const auto& Predicted = Shared.PredictedPlanSets[ pOther ];
            Draw[ pOther ] = Predicted.empty() ? -1 : Random().Below( static_cast<int>( Predicted.size() ) );
        }
    // What each draw's sets order is the same for every candidate: made once.
    _DrawOrders.assign( _Draws.size(), TNationArray<CExpressionSet>() );
    _nDrawOrdersMade = Shared.nPredictionsMade;
    for ( size_t d = 0; d < _Draws.size(); ++d )
        for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        {
            TNation* pOther = pParticipant ? pParticipant->GetNation() : nullptr;
            if ( pOther && pOther != _pNation && _Draws[ d ][ pOther ] >= 0 )
                _DrawOrders[ d ][ pOther ] =
                    Shared.PredictedPlanSets[ pOther ][ static_cast<size_t>( _Draws[ d ][ pOther ] ) ]->GetOrdersFor(
                        _pNation );
        }
    // In a movement phase every candidate also meets the plainest guess of
    // the others: each heading for its nearest centre to take, supporting
    // its contested moves and covering its threatened centres.
    for ( auto& pCandidate : _Candidates )
        ScoreCandidate( *pCandidate );
    const int nBest = FindBest( _Candidates, []( const std::unique_ptr<CPlanSet>& p ) { return p->GetScore(); } );
    _pSelected = _Candidates[ nBest ].get();
    MORVANE_LOG( LOG_AI ) << "Turn: " << _LastTurn.GetDebugText() << "\tSelected planset for: " << _pNation->GetName()
                          << std::endl;
    MORVANE_LOG( LOG_AI ) << _pSelected->Describe() << std::endl;
}

void CAIController::ChoosePlanSet()
{
    SelectPlanSet();
    RefineSelection();
    GuardHomeCentres();
    KeepCentresByPartners();
}

void CAIController::GuardHomeCentres()
{
    // The movement orders of the nation's own units, without deals they
    // propose: a home centre that a unit of a nation that is not a trusted
    // partner stands next to is guarded by one of the nation's free units:
    // the guard stays in the centre or moves in; in the spring, when no free
    // unit can, one ends next to it, so that it can still come back.
    const bool bFall = _nPhase == TPalandryTime::FALL;
    if ( !_pSelected || _nPhaseKind != TPalandryTime::MOVEMENT_KIND || !_pSelected->GetDeals().empty() )
        return;
    const CBoardAnalysis* pAnalysis = _CurrentPlanSet.GetAnalysis();
    const TLocationSet Bound = CollectCommitments( nullptr )->GetUnitLocations();
    const TProvinceRefs Centres = OwnedCentres( _WorldState, _pNation );
    CExpressionSet Orders = _pSelected->GetOrdersFor( _pNation );
    auto IsForeign = [ & ]( const TNation* pOther ) {
        return pOther && pOther != _pNation &&
               !( ( _Treaty[ pOther ] || ( pAnalysis && pAnalysis->IsPartner( pOther ) ) ) && IsTrusted( pOther ) );
    };
    auto IsThreatened = [ & ]( const TProvince* pHome ) {
        for ( const CUnitExpression& Unit : _WorldState.GetUnits() )
            if ( IsForeign( Unit.GetNation() ) && IsNextTo( Unit.GetLocation(), pHome ) )
                return true;
        return false;
    };
    // Whether more units of nations that are not trusted partners than of
    // the nation's own can reach the centre in two moves.
    auto IsOutnumbered = [ & ]( const TProvince* pHome ) {
        int nBalance = 0;
        for ( const CUnitExpression& Unit : _WorldState.GetUnits() )
        {
            const TLocation* pAt = Unit.GetLocation();
            bool bWithin = pAt->GetProvince() == pHome || IsNextTo( pAt, pHome );
            for ( const TLocation* pNeighbour : pAt->GetNeighbours() )
                bWithin = bWithin || IsNextTo( pNeighbour, pHome );
            if ( bWithin && Unit.GetNation() == _pNation )
                --nBalance;
            else if ( bWithin && IsForeign( Unit.GetNation() ) )
                ++nBalance;
        }
        return nBalance > 0;
    };
    // Whether a unit ending its move at the location guards the centre: one
    // in it, or in the spring when none can get in, one next to it.
    bool bNear = false;
    auto Guards = [ & ]( const TLocation* pAt, const TProvince* pHome ) {
        return pAt->GetProvince() == pHome || ( bNear && IsNextTo( pAt, pHome ) );
    };
    auto IsGuarded = [ & ]( const TProvince* pHome ) {
        if ( MeetsLoneThreat( _WorldState, _pNation, Orders, pHome ) )
            return true;
        for ( const CUnitExpression& Unit : _WorldState.GetUnits() )
        {
            if ( Unit.GetNation() != _pNation )
                continue;
            const auto* pMove =
                dynamic_cast<const CMoveExpression*>( Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) );
            if ( Guards( pMove ? pMove->GetDestination() : Unit.GetLocation(), pHome ) )
                return true;
        }
        return false;
    };
    // Whether the order takes a centre the nation does not own: moves into
    // one or stays on one.
    auto Takes = [ & ]( const CUnitExpression& Unit, const CExpression* pOrder ) {
        const TProvince* pAt = Unit.GetLocation()->GetProvince();
        if ( const auto* pMove = dynamic_cast<const CMoveExpression*>( pOrder ) )
            pAt = pMove->GetDestination()->GetProvince();
        return pAt->IsSupplyCenter() && !Centres.count( pAt );
    };
    // The homes with a foreign unit next to them, then those that more
    // foreign units than the nation's own can reach in two moves: these keep
    // a unit in or next to them, so that it can still get in when a foreign
    // one comes next to them.
    std::vector<std::pair<const TProvince*, bool>> Watched;
    const std::vector<const TProvince*> Guarded = GuardedCentres( _WorldState, _pNation );
    for ( const bool bClose : { true, false } )
        for ( const TProvince* pHome : Guarded )
            if ( Centres.count( pHome ) && IsThreatened( pHome ) == bClose &&
                 ( bClose || IsOutnumbered( pHome ) ) )
                Watched.emplace_back( pHome, bClose );
    TLocationSet Chosen;
    bool bChanged = false;
    // A guard taken from where it guarded another home leaves that home to
    // the next round; every round that changes an order chooses one more
    // guard, and a chosen guard is never taken again.
    const int nHomes = static_cast<int>( _pNation->GetHomeProvinces().size() );
    bool bRoundChanged = true;
    for ( int nRound = 0; nRound < nHomes && bRoundChanged; ++nRound )
    {
        bRoundChanged = false;
        for ( const auto& [ pHome, bClose ] : Watched )
        {
            for ( int nPass = bClose ? 0 : 1; nPass < ( bClose && bFall ? 1 : 2 ); ++nPass )
            {
                bNear = nPass == 1;
                if ( IsGuarded( pHome ) )
                    break;
                // A unit that may stay where it is holds, the one in the centre
                // first; otherwise a unit moves in (in the spring: next to it).
                // One that holds or supports goes before one that moves elsewhere,
                // and that before one that would take a centre.
                // Against a unit two moves off, none is called back from a
                // centre it would take.
                int nBest = bClose ? 4 : 3;
                const CUnitExpression* pGuard = nullptr;
                std::unique_ptr<CExpression> pGuardOrder;
                for ( const CUnitExpression& Unit : _WorldState.GetUnits() )
                {
                    if ( Unit.GetNation() != _pNation || Bound.Contains( Unit.GetLocation() ) ||
                         Chosen.Contains( Unit.GetLocation() ) )
                        continue;
                    const CExpression* pOrder = Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
                    if ( Unit.GetLocation()->GetProvince() == pHome )
                    {
                        nBest = 0;
                        pGuard = &Unit;
                        pGuardOrder = std::make_unique<CHoldExpression>( Unit );
                        break;
                    }
                    const int nRank =
                        Takes( Unit, pOrder ) ? 3 : ( dynamic_cast<const CMoveExpression*>( pOrder ) ? 2 : 1 );
                    if ( nRank >= nBest )
                        continue;
                    if ( Guards( Unit.GetLocation(), pHome ) && !Takes( Unit, pOrder ) )
                    {
                        // Next to the centre in the spring, and not off to take one:
                        // it stays.
                        nBest = nRank;
                        pGuard = &Unit;
                        pGuardOrder = std::make_unique<CHoldExpression>( Unit );
                        continue;
                    }
                    const CExpressionSet Offered = OfferedOrders( _LastTurn, Unit, _WorldState );
                    for ( const CMoveExpression& Move : Offered.GetMoves() )
                        if ( !Move.GetMayMoveByConvoy() && Guards( Move.GetDestination(), pHome ) &&
                             !IsAgainstPartner( Move ) )
                        {
                            nBest = nRank;
                            pGuard = &Unit;
                            pGuardOrder = std::make_unique<CMoveExpression>( Move );
                            break;
                        }
                }
                if ( !pGuard )
                    continue;
                Orders = ReplaceOrder( Orders, *pGuard, *pGuardOrder );
                Chosen.Add( pGuard->GetLocation() );
                bChanged = true;
                bRoundChanged = true;
                break;
            }
        }
    }
    // A unit that ends the phase in a home is backed where a neighbour has
    // units massed next to the home; and a home that a guess brings two
    // units of a neighbour next to gets a second unit of the nation near it.
    TProvinceRefs Homes, Threatened;
    for ( const TProvince* pHome : Guarded )
        if ( Centres.count( pHome ) )
        {
            Homes.insert( pHome );
            if ( IsThreatened( pHome ) )
                Threatened.insert( pHome );
        }
    if ( !Homes.empty() )
    {
        TNationArray<bool> Spared;
        for ( TNation* pOther : GetMap()->GetNations() )
            Spared[ pOther ] = !IsForeign( pOther );
        std::vector<const TNationArray<CExpressionSet>*> Guesses = { &GuessOthers() };
        for ( const TNationArray<CExpressionSet>& Guess : VariedGuesses() )
            Guesses.push_back( &Guess );
        CExpressionSet Backed =
            BackHomeGuards( _LastTurn, _WorldState, _pNation,
                            MatchHomeGuards( _LastTurn, _WorldState, _pNation, Orders, Homes, Spared, Bound ),
                            Threatened, Guesses, Spared, Bound );
        const CExpressionSet Gathered =
            GatherAtHomes( _LastTurn, _WorldState, _pNation, Backed, Homes, Guesses, Spared, Bound );
        bool bAgainst = false;
        for ( const CMoveExpression& Move : Gathered.GetMoves() )
            bAgainst = bAgainst || ( !Backed.Contains( Move ) && IsAgainstPartner( Move ) );
        if ( !bAgainst )
            Backed = Gathered;
        if ( !( Backed.Includes( Orders ) && Orders.Includes( Backed ) ) )
        {
            Orders = Backed;
            bChanged = true;
        }
    }
    if ( !bChanged )
        return;
    std::unique_ptr<CPlanSet> pGuarded = MakeCandidate( Orders );
    ScoreCandidate( *pGuarded );
    _pSelected = pGuarded.get();
    _Candidates.push_back( std::move( pGuarded ) );
}

void CAIController::ScoreCandidate( CPlanSet& Candidate )
{
    CAISharedState& Shared = _Host.GetSharedState();
    TNationArray<bool> Covered;
    for ( TNation* pOther : GetMap()->GetNations() )
        Covered[ pOther ] = Candidate.GetAnalysis() && Candidate.GetAnalysis()->IsPartner( pOther );
    for ( const CPlan& Deal : Candidate.GetDeals() )
        for ( const CNationRef& Member : Deal.GetNations().GetNations() )
            if ( Member.Get() )
                Covered[ Member.Get() ] = true;
    const CExpressionSet Own = Candidate.GetOrdersFor( _pNation );
    const bool bDrawOrders = _nDrawOrdersMade == Shared.nPredictionsMade && _DrawOrders.size() == _Draws.size();
    for ( size_t d = 0; bDrawOrders && d < _Draws.size(); ++d )
    {
        CExpressionSet Board( _WorldState );
        Board.AddSet( Own );
        for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        {
            TNation* pOther = pParticipant ? pParticipant->GetNation() : nullptr;
            if ( !pOther || pOther == _pNation || Covered[ pOther ] || _Draws[ d ][ pOther ] < 0 )
                continue;
            Board.AddSet( _DrawOrders[ d ][ pOther ] );
        }
        Candidate.SetScore( Candidate.GetScore() + ScoreLookAhead( _Parameters, _pNation, GetMap(), _LastTurn, Board,
                                                                   _ConfirmedDeals, *_pMemories ) );
    }
    // Draws made before the predictions changed read them as they stand.
    for ( const TNationArray<int>& Draw : _Draws )
    {
        if ( bDrawOrders )
            break;
        std::vector<const CPlanSet*> Others;
        for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        {
            TNation* pOther = pParticipant ? pParticipant->GetNation() : nullptr;
            if ( !pOther || pOther == _pNation || Covered[ pOther ] || Draw[ pOther ] < 0 )
                continue;
            Others.push_back( Shared.PredictedPlanSets[ pOther ][ static_cast<size_t>( Draw[ pOther ] ) ].get() );
        }
        Candidate.Evaluate( _pNation, _Parameters, GetMap(), _LastTurn, _WorldState, _ConfirmedDeals, *_pMemories,
                            Others );
    }
    if ( _nPhaseKind != TPalandryTime::MOVEMENT_KIND )
        return;
    // Against the guess the board is scored twice: with the player's
    // weights, counted as much as the draws together, and plainly by
    // the centres and units it leaves, which weighs PLAIN_WEIGHT times.
    const TNationArray<CExpressionSet>& Guesses = GuessOthers();
    CExpressionSet Others;
    for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
    {
        TNation* pOther = pParticipant ? pParticipant->GetNation() : nullptr;
        if ( pOther && pOther != _pNation && !( Covered[ pOther ] && IsTrusted( pOther ) ) )
            Others.AddSet( Guesses[ pOther ] );
    }
    const TProvinceRefs Centres = OwnedCentres( _WorldState, _pNation );
    TProvinceRefs Homes;
    for ( const TProvince* pHome : GuardedCentres( _WorldState, _pNation ) )
        Homes.insert( pHome );
    TNationArray<bool> Spared;
    for ( TNation* pOther : GetMap()->GetNations() )
        Spared[ pOther ] = Covered[ pOther ] && IsTrusted( pOther );
    // The plain score of the board a phase leaves; after the spring, an own
    // centre with another nation's unit in it is as good as lost, a home
    // centre with such a unit next to it and none of the nation's own in or
    // next to it is open to the fall, and a home centre lost costs the builds
    // it would give as well.
    auto PlainScore = [ & ]( const CExpressionSet& After ) {
        float fScore = PlainBoardScore( After, _pNation, Centres );
        if ( _nPhase == TPalandryTime::SPRING )
            fScore -= OCCUPIED_CENTRE_COST * static_cast<float>( CountOccupiedCentres( After, _pNation, Centres ) ) +
                      HOME_CENTRE_COST * static_cast<float>( CountOccupiedCentres( After, _pNation, Homes ) ) +
                      EXPOSED_HOME_COST * static_cast<float>( CountExposedCentres( After, _pNation, Homes, Spared ) );
        else
        {
            const TProvinceSet Kept = OwnedCentreSet( After, _pNation );
            for ( const TProvince* pHome : Homes )
                fScore -= Kept.Test( pHome->GetId() ) ? 0.0f : HOME_CENTRE_COST;
        }
        return fScore;
    };
    CExpressionSet Board( _WorldState );
    Board.AddSet( Own );
    Board.AddSet( Others );
    CResolver Resolver( GetMap(), _LastTurn, &Board, &_ConfirmedDeals );
    Resolver.Resolve();
    CExpressionSet Storage;
    const CExpressionSet& After = LookAheadWorld( Resolver, _LastTurn, Storage );
    CPlanEvaluator Evaluator( &_Parameters, _pNation, _pMemories, &Resolver.GetResultTable(),
                              Resolver.GetResultTime(), &After );
    const float fPlain = PlainScore( After );
    float fGuess = GUESS_WEIGHT * Evaluator.Evaluate( CNationSet() ) + PLAIN_WEIGHT * fPlain;
    // Centres left empty are tried against neighbours that walk in: what
    // that would cost counts as well.
    const CExpressionSet Raids = RaidGuess( _WorldState, Own, Others, _pNation, Spared );
    if ( !Raids.IsEmpty() )
    {
        CExpressionSet Raided( _WorldState );
        Raided.AddSet( Own );
        Raided.AddSet( Raids );
        CResolver RaidResolver( GetMap(), _LastTurn, &Raided, &_ConfirmedDeals );
        RaidResolver.Resolve();
        CExpressionSet RaidStorage;
        fGuess += PLAIN_WEIGHT * RAID_WEIGHT *
                  std::min( 0.0f, PlainScore( LookAheadWorld( RaidResolver, _LastTurn, RaidStorage ) ) - fPlain );
    }
    // The same plain score against the varied guesses, on average.
    const std::vector<TNationArray<CExpressionSet>>& Varied = VariedGuesses();
    float fVaried = 0.0f;
    for ( const TNationArray<CExpressionSet>& Guess : Varied )
    {
        CExpressionSet VariedBoard( _WorldState );
        VariedBoard.AddSet( Own );
        for ( const TParticipant* pParticipant : GetMatch().GetParticipants() )
        {
            TNation* pOther = pParticipant ? pParticipant->GetNation() : nullptr;
            if ( pOther && pOther != _pNation && !Spared[ pOther ] )
                VariedBoard.AddSet( Guess[ pOther ] );
        }
        CResolver VariedResolver( GetMap(), _LastTurn, &VariedBoard, &_ConfirmedDeals );
        VariedResolver.Resolve();
        CExpressionSet VariedStorage;
        fVaried += PlainScore( LookAheadWorld( VariedResolver, _LastTurn, VariedStorage ) );
    }
    if ( !Varied.empty() )
        fGuess += PLAIN_WEIGHT * VARIED_WEIGHT * ( fVaried / static_cast<float>( Varied.size() ) );
    Candidate.SetScore( Candidate.GetScore() + fGuess );
}

std::unique_ptr<CPlanSet> CAIController::MakeCandidate( const CExpressionSet& Orders ) const
{
    auto pCandidate = std::make_unique<CPlanSet>();
    pCandidate->SetAnalysis( NewAnalysis() );
    auto pResult = std::make_unique<CTacticResult>();
    pResult->GetOrders() = Orders;
    for ( const CExpression* pOrder : pResult->GetOrders().GetAll() )
        ClaimOrder( *pResult, *pOrder );
    pResult->ComputeKey();
    pCandidate->AddResult( std::move( pResult ) );
    return pCandidate;
}

void CAIController::RefineSelection()
{
    // Only a movement phase's set of the nation's own orders, without deals
    // it proposes.
    if ( !_pSelected || _nPhaseKind != TPalandryTime::MOVEMENT_KIND || !_pSelected->GetDeals().empty() )
        return;
    // One unit at a time, each order the unit has instead of its own,
    // scored like the candidates; a change that scores higher is kept, and
    // the units are gone through again while changes are found. Units bound
    // by a deal keep their orders.
    const TLocationSet Bound = CollectCommitments( nullptr )->GetUnitLocations();
    CExpressionSet Orders = _pSelected->GetOrdersFor( _pNation );
    float fBest = _pSelected->GetScore();
    bool bImproved = false;
    int nTrials = 0;
    for ( int nPass = 0; nPass < REFINE_PASSES && nTrials < REFINE_TRIALS; ++nPass )
    {
        bool bChanged = false;
        for ( const CUnitExpression& Unit : _WorldState.GetUnits() )
        {
            if ( nTrials >= REFINE_TRIALS )
                break;
            if ( Unit.GetNation() != _pNation || Bound.Contains( Unit.GetLocation() ) )
                continue;
            for ( const std::unique_ptr<CExpression>& pOption : RefineOptions( _LastTurn, Unit, _WorldState, Orders ) )
            {
                if ( nTrials >= REFINE_TRIALS )
                    break;
                if ( IsAgainstPartner( *pOption ) )
                    continue;
                ++nTrials;
                CExpressionSet Trial;
                AddUnitOrders( Trial, Orders, [ & ]( const CUnitExpression& Other ) {
                    return Other.GetLocation() != Unit.GetLocation();
                } );
                CExpressionInserter Inserter( &Trial );
                pOption->Accept( Inserter );
                std::unique_ptr<CPlanSet> pTrial = MakeCandidate( Trial );
                ScoreCandidate( *pTrial );
                if ( pTrial->GetScore() > fBest )
                {
                    fBest = pTrial->GetScore();
                    Orders = Trial;
                    bImproved = true;
                    bChanged = true;
                    // The options of this unit were read from the orders
                    // before the change.
                    break;
                }
            }
        }
        if ( !bChanged )
            break;
    }
    if ( !bImproved )
        return;
    std::unique_ptr<CPlanSet> pRefined = MakeCandidate( Orders );
    pRefined->SetScore( fBest );
    _pSelected = pRefined.get();
    _Candidates.push_back( std::move( pRefined ) );
}

std::vector<std::unique_ptr<CExpression>> RefineOptions( const TPalandryTime& Turn, const CUnitExpression& Unit,
                                                         const CExpressionSet& World, const CExpressionSet& Orders )
{
    // Moves (not by convoy) and the hold; a support only where it backs the
    // order the supported unit has in the set, since a support of any other
    // order does nothing: the support of one of the set's moves, or of a
    // unit of the nation that stays where it is. Supports of moves are
    // offered for the moves on the board, so the set's moves go there.
    CExpressionSet Board( World );
    for ( const CMoveExpression& Move : Orders.GetMoves() )
        Board.AddMove( Move );
    const CExpressionSet Offered = OfferedOrders( Turn, Unit, Board );
    std::vector<std::unique_ptr<CExpression>> Options;
    auto Add = [ & ]( const CExpression& Option ) {
        if ( !Orders.Contains( Option ) )
            Options.emplace_back( Option.Clone() );
    };
    for ( const CMoveExpression& Move : Offered.GetMoves() )
        if ( !Move.GetMayMoveByConvoy() )
            Add( Move );
    for ( const CHoldExpression& Hold : Offered.GetHolds() )
        Add( Hold );
    for ( const COffensiveSupportExpression& Support : Offered.GetOffensiveSupports() )
        if ( Orders.Contains( Support.GetMove() ) )
            Add( Support );
    for ( const CDefensiveSupportExpression& Support : Offered.GetDefensiveSupports() )
    {
        const CUnitExpression& Supported = Support.GetSupported();
        if ( Supported.GetNation() != Unit.GetNation() || !Supported.GetLocation() )
            continue;
        const CExpression* pOrder = Orders.FindOrderInProvince( Supported.GetLocation()->GetProvince() );
        if ( pOrder && !dynamic_cast<const CMoveExpression*>( pOrder ) )
            Add( Support );
    }
    return Options;
}
