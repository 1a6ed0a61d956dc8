#ifndef PALANDRY_AI_AICONTROLLER_H
#define PALANDRY_AI_AICONTROLLER_H

// The computer player of one nation. Think is called once per frame and
// carries the nation through each order phase in short slices: plan
// (random tactic steps scored by resolving the phase ahead), propose the
// deals the chosen plan needs, wait for answers, post the orders, declare
// readiness, and start again when a deal appears or vanishes. It answers
// the suggestions addressed to its nation and may offer an alliance or a
// non-aggression pact. It acts only through the commands it posts to its
// host (aihost.h).
//
// Times: the phase clock (seconds since the phase began, never stopped
// within a phase) decides when to post orders and when to check deals; the
// match's seconds in phase decide when suggestions are answered.

#include <memory>
#include <utility>
#include <vector>

#include "ai/advanceplans.h"
#include "ai/aihost.h"
#include "ai/planrecords.h"
#include "ai/tactic.h"
#include "gamemodel/player.h"

class CClock;
class Match;
class TParticipant;

class CAIController
{
public:
    // Seconds before the phase ends by which the orders are posted, planned
    // or not, and waiting for deal answers or not.
    static constexpr int ORDER_DEADLINE_MARGIN = 30;
    // Planning steps taken at once to complete a plan set at the deadline.
    static constexpr int MAX_DEADLINE_STEPS = 2000;
    // Upper bound of the candidate plan sets of one phase.
    static constexpr int MAX_CANDIDATE_PLAN_SETS = 8;
    // Bounds applied to the plan counts of a player file.
    static constexpr int MAX_COMPLETE_PLAN_SETS = 6;
    static constexpr int MAX_PLANS_PER_SET = 200;
    // Years without a centre changing hands after which a draw is welcome.
    static constexpr int STALLED_YEARS = 3;
    // Treaty partners played by people the nation takes at most.
    static constexpr int MAX_PERSON_PARTNERS = 1;
    // The movement phases within which the members of a gang all moved
    // against the nation, and those a person must have seen the nation
    // through without moving against it before a treaty is taken with it.
    static constexpr int GANG_PHASES = 2;
    static constexpr int TRUST_PHASES = 4;
    // The movement phases the nation plays before it takes any treaty with
    // a person: in the first years a treaty keeps the nation out of the
    // provinces it grows into, and those who offer one early have only
    // their offer to show.
    static constexpr int FIRST_TREATY_PHASES = 6;
    // The centres a nation owns at most while it takes every bare pact a
    // person offers.
    static constexpr int RING_PACT_CENTRES = 2;
    // The neighbours left out of the pacts of one phase, those it can take
    // most from (see OfferPhasePeace): the ones it grows against.
    static constexpr int PHASE_PEACE_TARGETS = 2;
    // Seconds into a movement phase after which those pacts are offered:
    // standing offers of lasting pacts have arrived by then.
    static constexpr int PHASE_PEACE_SECONDS = 2;
    // The varied guesses each candidate of a movement phase meets.
    static constexpr int NO_OF_VARIED_GUESSES = 4;

    CAIController( CAIHost& Host, TParticipant* pParticipant );
    virtual ~CAIController();
    CAIController( const CAIController& ) = delete;
    CAIController& operator=( const CAIController& ) = delete;

    // One frame of work.
    virtual void Think();
    // The game world changed: take in the suggestions and deals of the
    // nation's conversations.
    void ReceiveProposals();

    bool AreOthersReady() const;
    bool AreHumansReady() const;
    // The answer to a draw offer, by the nation's prospects: yes when it has
    // no centre left, or when a nation that is not its partner owns at least
    // three times as many centres, or when no centre has changed hands for
    // STALLED_YEARS years; but no while the nation owns more centres than
    // any other.
    bool WantsDraw() const;
    // Whether every supply centre had the same owner at the start of this
    // year as at the start of each of the nYears years before, as far as
    // the match has kept those boards; false when it has not.
    bool HasStalled( int nYears ) const;
    void ResetPlanning();
    // Withdraws the posted orders and plans the phase again from the start.
    void Replan();

    // Planning.
    bool PlanStep();
    bool PredictNations();
    bool ImprovePlanSets();
    // A new round of the result pool: the board of the plan set so far with
    // the others' orders, and its score. In a movement phase the others play
    // the plain guess of their movements, otherwise one drawn prediction
    // of each.
    void StartPoolRound();
    // A step's score: what it adds, played out on the round's board, to the
    // board the round alone would leave; a step of several units is
    // scaled by their number.
    float ScoreStep( const CTacticResult& Result ) const;
    bool NeedsMorePlanning() const;
    void StoreCandidate( CPlanSet& PlanSet );
    void RestartPlanSet( CPlanSet& PlanSet );
    std::unique_ptr<CTacticResult> CollectCommitments( const CSuggestionRecord* pSuggestion ) const;
    // Adds the advance planner's whole plan sets to the candidates of a
    // movement phase, around the orders the nation's deals fix; once the
    // step-by-step candidates are complete.
    void AddAdvanceCandidates();
    // Scores every candidate against common draws of the predictions (and
    // in a movement phase the plain guess of the others) and selects the
    // best.
    void SelectPlanSet();
    // The guess of the other nations' movements in a movement phase (empty
    // sets in the others): each one's best reply to the plain guess of the
    // rest, made once a phase for every computer player of the host.
    const TNationArray<CExpressionSet>& GuessOthers();
    // Other guesses of every nation's movements in a movement phase, to try
    // each candidate against ways of moving the main guess leaves out (a
    // neighbour that heads for one of the nation's centres rather than the
    // nearest free one): the greedy set and drawn sets of the advance
    // planner, NO_OF_VARIED_GUESSES in all, made once a phase for every
    // computer player of the host.
    const std::vector<TNationArray<CExpressionSet>>& VariedGuesses();
    // Tries the selected set's free units one at a time on their other
    // moves, holds and supports of the set's orders, scored as the
    // candidates were, going through the units again while that finds
    // changes; a better set joins the candidates and is selected. Units
    // bound by a deal keep their orders; a set proposing deals is left as
    // it is.
    void RefineSelection();
    // A home centre next to a unit of a nation that is not a trusted partner
    // is guarded by a free unit: one stays in it or moves in; in the spring,
    // when none can, one ends next to it. A unit that may stay goes
    // first (the one in the centre before all), then one that holds or
    // supports, one that moves elsewhere, and last one that would take a
    // centre. A guard taken from another home it guarded leaves that home
    // to be guarded again. A home that such a unit can reach in two moves
    // keeps a free unit in or next to it, in the spring and in the fall,
    // though not one that would take a centre. Units bound by a deal keep
    // their orders; a set proposing deals is left as it is.
    void GuardHomeCentres();
    // A centre of the nation that a unit of a partner played by a person
    // stands next to keeps a unit of the nation in it (see
    // KeepPartnerCentres): such a partner may take a centre it finds empty.
    void KeepCentresByPartners();
    // Selection, refinement, the guard of the home centres, then of the
    // centres partners stand next to.
    void ChoosePlanSet();
    // Adds the candidate's score against this selection's draws and guess.
    void ScoreCandidate( CPlanSet& Candidate );
    // A candidate of those orders alone.
    std::unique_ptr<CPlanSet> MakeCandidate( const CExpressionSet& Orders ) const;

    // Negotiation.
    void ReactToSuggestions();
    int GetAcceptanceChance( const CSuggestionRecord& Record );
    // The chance, 0 to 100, of accepting a suggestion with that gain over
    // the baseline from members with those average memories, in that phase.
    struct CAcceptanceInputs
    {
        float fGain = 0.0f;
        float fBenevolence = 0.0f;
        float fTrust = 0.0f;
        float fSaldo = 0.0f;
        float fRejections = 0.0f;
        int nPhase = 0;
        bool bAllComputer = true;
        int nDifficulty = 0;
    };
    static int ComputeAcceptanceChance( const TAiParameters& Parameters, const CAcceptanceInputs& Inputs );
    void ProposeDeals();
    void WithdrawProposals();
    void OfferTreaty();
    // Early in a movement phase: a non-aggression pact for this phase only
    // (it does not carry over) offered to every neighbour played by a person
    // who has offered the nation a pact of its own during the game and has
    // broken no deal with it, but for the PHASE_PEACE_TARGETS neighbours
    // with most of their centres next to the nation's units less their
    // units next to the nation's centres (one massed against the nation is
    // better bound than fought), each with at least one such centre. A
    // neighbour has a unit next to a unit or a centre of the nation. Such a
    // neighbour keeps out of its partners' lands for the phase, and the
    // nation grows against the others; what it offers binds it for the
    // phase as any treaty does.
    void OfferPhasePeace();
    // Takes note of a bare non-aggression pact suggested to the nation alone
    // by a nation that has accepted it (the one who offers it).
    void NotePeaceOffer( const CNationSet& Nations, const CExpressionSet& Suggested, const CNationSet& Accepting );
    CSuggestionRecord* FindSuggestion( const CNationSet& Nations ) const;
    void AddSuggestion( std::unique_ptr<CSuggestionRecord> pRecord );
    // Forgets the record. An acceptance of ours that others left pending is
    // counted against them unless the suggestion became a deal.
    void RemoveSuggestion( CSuggestionRecord* pRecord, bool bBecameDeal = false );
    void PruneSuggestions( const std::vector<CNationSet>& Owners );
    void InvalidatePlanSets( const CSuggestionRecord* pRecord );
    bool IsSuggestionPlanned( const CSuggestionRecord* pRecord ) const;
    // Whether the plan asks a nation other than ours that has already ended
    // its turn: such a nation takes no new proposals.
    bool AsksReadyNation( const CPlan& Plan ) const;
    // Whether an acceptance of ours has been posted whose outcome (a deal,
    // or the suggestion gone) has not been seen yet: orders wait for it.
    bool IsAwaitingAcceptance() const { return !_PendingAcceptances.empty(); }
    // Whether the selected plan set was built on that deal of those nations
    // (a deal it proposed itself), so that the deal needs no new plan.
    bool IsPlannedWith( const CNationSet& Nations, const CExpressionSet& Deal ) const;
    // Whether the suggestion of those nations would give one of the nation's
    // units an order other than the one it is already bound to (by a deal,
    // a pending acceptance or a proposal of its own), or two orders at once.
    bool ConflictsWithCommitments( const CNationSet& Nations, const CExpressionSet& Suggested ) const;
    // Whether the suggestion of those nations holds a treaty that would give
    // the nation more than MAX_PERSON_PARTNERS partners played by people, or
    // one with a person that has broken a deal with it. A treaty keeps the
    // nation out of its partners' provinces, so a treaty with every
    // neighbour leaves it nothing to take while people may still break
    // theirs.
    bool BindsTooManyPeople( const CNationSet& Nations, const CExpressionSet& Suggested ) const;
    // Whether the suggestion holds a treaty with a nation that a deal of the
    // nation (confirmed, or accepted and awaited) has one of its units move
    // against, or support a move against: a treaty taken then would be
    // broken by the deal's own orders.
    bool TreatyCrossesDeals( const CNationSet& Nations, const CExpressionSet& Suggested ) const;
    // Whether the suggestion is a bare non-aggression pact from people who
    // have broken no deal with the nation, while the nation owns at most
    // RING_PACT_CENTRES centres: such a pact is taken whatever the limits
    // on partners played by people.
    bool IsRingPact( const CNationSet& Nations, const CExpressionSet& Suggested ) const;
    // Whether such a deal has one of the nation's units move against the
    // other nation, or support a move against it.
    bool IsCommittedAgainst( const TNation* pOther ) const;
    // Whether a person plays the nation and it is a treaty partner, or a
    // treaty with it has been accepted in this phase.
    bool IsPersonPartner( const TNation* pOther ) const;
    // The treaty partners of the nation that people play, those accepted in
    // this phase included.
    int CountPersonPartners() const;
    // Whether a gang has been seen: at least two nations played by people,
    // at peace with each other (neither moved against the other), that both
    // moved against the nation within the last GANG_PHASES movement phases.
    // From then on no treaty with a person is offered or taken: a gang keeps
    // its own peace and breaks the nation's, and a treaty only keeps the
    // nation from striking back.
    bool HasSeenGang() const { return _bGangSeen; }
    // Whether a treaty may be taken with the person: no gang seen, the
    // nation has seen FIRST_TREATY_PHASES movement phases, and in the last
    // TRUST_PHASES of them the person moved (or supported a move) against
    // it in none.
    bool IsPersonAtPeace( const TNation* pPerson ) const;
    // Takes in who moved (or supported a move) against whom in that
    // movement phase, on the board before it, and whether a gang is seen.
    // Called at the start of the next order phase.
    void NoteAttacks( const TPalandryTime& Turn, const CExpressionSet& World );
    // Whether the suggestion of those nations asks a unit of the nation to
    // move, or support a move, against a treaty partner outside them.
    bool AsksAgainstPartner( const CNationSet& Nations, const CExpressionSet& Suggested ) const;

    // Treaties. The nation does not move against a treaty partner (into a
    // province where the partner's unit stands or a centre it owns, nor
    // supports such a move) unless the partner has broken a deal with it;
    // once the treaty has ended the nation is no longer a partner. Every
    // shipped personality keeps its treaties this way.
    const TNationArray<bool>& GetTreatyPartners() const { return _Treaty; }
    bool HasBrokenDeal( const TNation* pNation ) const { return _Breakers[ pNation ]; }
    // Whether a treaty with the nation lets the nation's home centres go
    // unguarded and its centres unwatched: only a computer player that has
    // broken no deal keeps its word by rule. A person's partnership is kept
    // to (no move against it) but its units next to a home centre are
    // guarded against as any other nation's.
    bool IsTrusted( const TNation* pNation ) const { return IsComputerNation( pNation ) && !_Breakers[ pNation ]; }
    bool IsAgainstPartner( const CExpression& Order ) const;
    // The provinces no unit of the nation moves into: where a unit of a
    // treaty partner stands and the centres the partners own.
    TProvinceRefs GetBarredProvinces() const;

    // State, for the game screen and for tests.
    TNation* GetNation() const { return _pNation; }
    TParticipant* GetParticipant() const { return _pParticipant; }
    const TAiParameters& GetParameters() const { return _Parameters; }
    const CExpressionSet& GetPostedOrders() const { return _PostedOrders; }
    const TPlanList& GetConfirmedDeals() const { return _ConfirmedDeals; }
    const std::vector<std::unique_ptr<CPlanSet>>& GetCandidates() const { return _Candidates; }
    const CPlanSet* GetSelectedPlanSet() const { return _pSelected; }
    const CPlanSet& GetCurrentPlanSet() const { return _CurrentPlanSet; }
    const CExpressionSet& GetWorldState() const { return _WorldState; }
    float GetBaselineScore() const { return _fBaselineScore; }
    bool AreOrdersPosted() const { return _bOrdersPosted; }
    bool IsReadinessPosted() const { return _bReadinessPosted; }
    bool IsOutOfGame() const { return _bOutOfGame; }
    bool AreDealsProposed() const { return _bDealsProposed; }
    bool IsPlanningFinished() const { return _bPlanningFinished; }
    bool IsReplanPending() const { return _bReplan; }
    void RequestReplan() { _bReplan = true; }
    int GetNoOfSuggestionRecords() const { return static_cast<int>( _Suggestions.size() ); }

private:
    Match& GetMatch() const;
    TMap* GetMap() const;
    // The analysis of the board of this planning pass for a new plan set: a
    // copy of the one made when the pass began.
    std::unique_ptr<CBoardAnalysis> NewAnalysis() const;
    CAIRandom& Random() const;
    double Now() const;
    void Post( const CAICommand& Command );
    void PostExpression( CAICommand::EKind Kind, const TPalandryTime& Turn, const CStage& Stage,
                         const CNationSet& Nations, const CExpression& Expression );
    void PostAnswer( CAICommand::EKind Kind, const CNationSet& Nations, bool bFlag );
    void PostPlayerFlag( CAICommand::EKind Kind, bool bFlag );
    bool IsNationReady( const TNation* pNation ) const;
    bool IsComputerNation( const TNation* pNation ) const;

    void PlanSlice();
    void CheckDeals();
    void PostOrders();
    void PostReadiness();
    // Once readiness is posted the orders are fixed: every suggestion still
    // waiting for the nation's answer is rejected.
    void RejectWhileReady();
    // Withdraws the acceptances still pending, before orders that cannot
    // wait for them any longer go out.
    void WithdrawPendingAcceptances();
    void HandlePhaseChange();
    // The treaty partners of the current turn, and the nations of the
    // treaties the nation offered or accepted in it, that have broken no
    // deal.
    void UpdateTreaties();
    // Marks the members of the nation's deals of that order phase whose
    // orders went against the terms.
    void NoteBrokenDeals( const TPalandryTime& Turn, const CExpressionSet& World );
    // Whether the first nation moved against the second in one of the last
    // nPhases movement phases.
    bool Moved( const TNation* pFrom, const TNation* pTo, int nPhases ) const;
    void ClearPredictions();
    // One deal per conversation of the nation with more than one member and
    // a confirmed set this turn, in conversation order.
    TPlanList CollectConfirmedDeals() const;
    void RebuildConfirmedDeals() { _ConfirmedDeals = CollectConfirmedDeals(); }
    void ClearCandidates();
    // The pooled result with the best finite score (the first of equals),
    // or the first when none is finite; -1 for an empty pool.
    int FindBestPooledResult() const;
    // The set of the conversation of exactly those nations at the stage of
    // the current turn; null when there is none (nothing is created).
    const CExpressionSet* FindStageSet( const CNationSet& Nations, int nStage ) const;

    CAIHost& _Host;
    TParticipant* _pParticipant;
    TNation* _pNation;
    CAIMemories* _pMemories;
    TAiParameters _Parameters;
    std::unique_ptr<CClock> _pClock;

    CPlanSet* _pSelected;
    int _nProposalTime;
    bool _bTreatyOfferDone;
    bool _bDealsProposed;
    bool _bDealCheckPassed;
    CExpressionSet _PostedOrders;
    bool _bReplan;
    bool _bEnabled;
    TPalandryTime _LastTurn;
    float _fBaselineScore;
    bool _bOrdersPosted;
    bool _bReadinessPosted;
    bool _bOutOfGame;
    CExpressionSet _WorldState;
    int _nPhase;
    int _nPhaseKind;
    float _fPhaseStart;
    float _fPhaseTimeLimit;
    bool _bPlanningFinished;

    std::vector<std::unique_ptr<CTacticResult>> _ResultPool;
    CExpressionSet _PoolBoard;
    float _fPoolBaseline = 0.0f;
    CPlanSet _CurrentPlanSet;
    std::unique_ptr<CBoardAnalysis> _pFreshAnalysis;
    std::vector<std::unique_ptr<CPlanSet>> _Candidates;
    CTacticSet _TacticSet;
    int _nCompletePlanSetsRequired;
    // The advance planner's candidates among them, and whether this
    // planning pass has added them.
    int _nAdvanceCandidates = 0;
    bool _bAdvanceAdded = false;
    // The plain guess of every other nation's movements on this board, made
    // once a planning pass when first needed.
    TNationArray<CExpressionSet> _Guesses;
    bool _bGuessed = false;
    // The draws of the predicted plan sets of this selection, per nation.
    std::vector<TNationArray<int>> _Draws;
    // The orders for this nation of each draw's predicted plan sets, made
    // with the draws from the predictions of the shared count
    // _nDrawOrdersMade.
    std::vector<TNationArray<CExpressionSet>> _DrawOrders;
    uint32_t _nDrawOrdersMade = 0;

    TPlanList _ConfirmedDeals;
    // Insertion order; looked up by equal nation set.
    std::vector<std::unique_ptr<CSuggestionRecord>> _Suggestions;
    // Conversations whose suggestion the nation accepted, outcome unseen.
    std::vector<CNationSet> _PendingAcceptances;
    // The terms of every suggestion the nation accepted (or proposed and
    // accepted) in this phase, while it may still become a deal: a
    // suggestion that grows after the acceptance is not what was agreed.
    TPlanList _AcceptedTerms;
    void AcceptedAs( const CNationSet& Nations, const CExpressionSet& Terms );
    // Conversations in which the nation proposed a deal in this planning
    // pass; withdrawn on a replan whether or not the proposal has arrived.
    std::vector<CNationSet> _ProposedDeals;
    // Conversations answered after readiness, so each is answered once.
    std::vector<CNationSet> _AnsweredWhileReady;
    // The partners not to move against, and the nations that broke a deal
    // with this one during the game.
    TNationArray<bool> _Treaty;
    TNationArray<bool> _Breakers;
    // The nations the nation offered a treaty to in this phase.
    TNationArray<bool> _TreatyOffers;
    // The nations that have offered the nation a pact during the game, and
    // whether the pacts of the phase have been offered.
    TNationArray<bool> _PeaceOfferers;
    bool _bPhasePeaceDone = false;
    // The movement phases seen, and for each of the last TRUST_PHASES of them
    // (latest first) which nations moved against which: [p][a][b] when a
    // moved against b; the nation's own row and column included.
    int _nMovementPhases = 0;
    std::vector<TNationArray<TNationArray<bool>>> _Attacks;
    bool _bGangSeen = false;
};

// Adds the orders of the source that the nation's units are to carry out.
void AddOrdersOfNation( CExpressionSet& Target, const CExpressionSet& Source, const TNation* pNation );

// The orders a refinement of a movement set (Orders, on the board World in
// the turn) tries for the unit in place of its own: its moves (not by
// convoy), its hold, and the supports that back an order the set gives.
// Options the set already has are left out.
std::vector<std::unique_ptr<CExpression>> RefineOptions( const TPalandryTime& Turn, const CUnitExpression& Unit,
                                                         const CExpressionSet& World, const CExpressionSet& Orders );

// The player-file parameters made safe to plan with: at least one complete
// plan set and one plan per set, both bounded; non-finite weights replaced
// by their defaults.
TAiParameters SanitizeAiParameters( const TAiParameters& Parameters );

#endif
