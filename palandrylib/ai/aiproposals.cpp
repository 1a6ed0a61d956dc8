// The negotiating half of the computer player: taking in the suggestions
// and deals of the nation's conversations, answering suggestions after a
// waiting time with a chance drawn from a look-ahead and from memories,
// proposing the deals its plan needs, and offering treaties.

#include <algorithm>
#include <cmath>

#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/boardanalysis.h"
#include "ai/planevaluator.h"
#include "ai/treaties.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"

namespace
{
// A stage key without a nation. The lookups below use it to pick which statement of a conversation
// they read: suggestion, ultimatum or confirmed deal.
CStage StageOf( int nStage )
{
    return CStage( nStage, nullptr );
}
}

// Reads the conversations themselves rather than _ConfirmedDeals, so callers such as
// ConflictsWithCommitments also see a deal that was confirmed after that list was filled. The
// result is built anew on every call.
TPlanList CAIController::CollectConfirmedDeals() const
{
    TPlanList Deals;
    const TPalandryTime& Turn = GetMatch().GetTurn();
    const CStage Confirmed = StageOf( CStage::CONFIRMED );
    for ( CConversation* pConversation : GetMatch().GetConversations().GetAllOf( _pNation ) )
    {
        // HasStatement is asked before GetExpressionSet, here and in the other loops. A
        // conversation of fewer than two nations cannot hold a deal.
        if ( pConversation->GetSize() < 2 || !pConversation->HasStatement( Turn, Confirmed ) )
            continue;
        const CExpressionSet& Terms = pConversation->GetExpressionSet( Turn, Confirmed );
        if ( !Terms.IsEmpty() )
            Deals.push_back( CPlan( pConversation->GetNations(), Terms ) );
    }
    return Deals;
}

// Null means that there is no such conversation or no statement of that stage this turn. A set
// that is found may still be empty, so callers test both. The pointer leads into the
// conversation's own set and must not be kept or deleted.
const CExpressionSet* CAIController::FindStageSet( const CNationSet& Nations, int nStage ) const
{
    CConversation* pConversation = GetMatch().GetConversations().Find( Nations );
    const TPalandryTime& Turn = GetMatch().GetTurn();
    if ( !pConversation || !pConversation->HasStatement( Turn, StageOf( nStage ) ) )
        return nullptr;
    return &pConversation->GetExpressionSet( Turn, StageOf( nStage ) );
}

// ---------------------------------------------------------------------------
// Suggestion records

CSuggestionRecord* CAIController::FindSuggestion( const CNationSet& Nations ) const
{
    // The nation sets must be equal, so a suggestion among three nations is not found by asking
    // for two of them. The pointer does not own the record, which stays in _Suggestions.
    for ( const auto& pRecord : _Suggestions )
        if ( pRecord->GetNations().Equals( Nations ) )
            return pRecord.get();
    return nullptr;
}

// Takes ownership and keeps at most one record per set of nations. A second record for the same
// nations is dropped and the old one stays, so a caller that wants to replace a record has to
// remove the old one first, as ReceiveProposals does.
void CAIController::AddSuggestion( std::unique_ptr<CSuggestionRecord> pRecord )
{
    MORVANE_ASSERT( pRecord );
    if ( !pRecord )
        return;
    MORVANE_ASSERT( !FindSuggestion( pRecord->GetNations() ) );
    if ( FindSuggestion( pRecord->GetNations() ) )
        return;
    _Suggestions.push_back( std::move( pRecord ) );
}

// Destroys the record, so pRecord must not be used after the call. If the nation had accepted the
// suggestion and it did not become a deal, the loss is first noted in the memories.
void CAIController::RemoveSuggestion( CSuggestionRecord* pRecord, bool bBecameDeal )
{
    MORVANE_ASSERT( pRecord );
    if ( !pRecord )
        return;
    if ( pRecord->IsAcceptedByUs() && !bBecameDeal )
    {
        TNationArray<float>& Dropped = _pMemories->GetDroppedAcceptances( GetMatch().GetTurn() );
        // Each other member gets one more dropped acceptance for this turn. The nation itself is
        // left out, as are empty references.
        for ( const CNationRef& Member : pRecord->GetNations().GetNations() )
            if ( Member.Get() && Member.Get() != _pNation )
                Dropped[ Member.Get() ] += 1.0f;
    }
    // Must come before the erase: the candidates refer to the record by its address, which means
    // nothing once the record is gone.
    InvalidatePlanSets( pRecord );
    for ( auto it = _Suggestions.begin(); it != _Suggestions.end(); ++it )
        if ( it->get() == pRecord )
        {
            // The erase destroys the record and invalidates the iterator, so the loop is left at
            // once.
            _Suggestions.erase( it );
            return;
        }
}

// Removes the records whose nations are not among Owners, the conversations that still hold a
// suggestion.
void CAIController::PruneSuggestions( const std::vector<CNationSet>& Owners )
{
    // The records are gathered first and removed in a second loop, because RemoveSuggestion erases
    // from _Suggestions and would break the iteration over it.
    std::vector<CSuggestionRecord*> Gone;
    for ( const auto& pRecord : _Suggestions )
    {
        bool bOwned = false;
        for ( const CNationSet& Owner : Owners )
            if ( pRecord->GetNations().Equals( Owner ) )
                bOwned = true;
        if ( !bOwned )
            Gone.push_back( pRecord.get() );
    }
    for ( CSuggestionRecord* pRecord : Gone )
    {
        // A suggestion that every member accepted is now the confirmed deal.
        const CExpressionSet* pDeal = FindStageSet( pRecord->GetNations(), CStage::CONFIRMED );
        // The deal may hold more than the suggestion did. If it lacks any part of it, the
        // suggestion counts as dropped and not as fulfilled.
        const bool bBecameDeal = pDeal && !pDeal->IsEmpty() && pDeal->Includes( pRecord->GetExpressionSet() );
        RemoveSuggestion( pRecord, bBecameDeal );
    }
}

// Candidates that were built on the assumption that this suggestion holds are marked, not erased,
// so the list of candidates keeps its size and order here.
void CAIController::InvalidatePlanSets( const CSuggestionRecord* pRecord )
{
    for ( auto& pCandidate : _Candidates )
    {
        const auto& Assumed = pCandidate->GetAssumedSuggestions();
        if ( std::find( Assumed.begin(), Assumed.end(), pRecord ) != Assumed.end() )
            pCandidate->SetInvalid( true );
    }
}

bool CAIController::IsSuggestionPlanned( const CSuggestionRecord* pRecord ) const
{
    for ( const auto& pCandidate : _Candidates )
    {
        const auto& Assumed = pCandidate->GetAssumedSuggestions();
        if ( std::find( Assumed.begin(), Assumed.end(), pRecord ) != Assumed.end() )
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Intake

void CAIController::ReceiveProposals()
{
    if ( !_bEnabled || _bOutOfGame )
        return;
    Match& Game = GetMatch();
    const TPalandryTime Turn = Game.GetTurn();
    const CStage Suggestion = StageOf( CStage::SUGGESTION );
    const CStage Confirmed = StageOf( CStage::CONFIRMED );
    // Collects the conversations with a suggestion that is not empty. PruneSuggestions uses the
    // list at the end to find the records that have lost theirs.
    std::vector<CNationSet> Owners;
    int nDeals = 0;
    for ( CConversation* pConversation : Game.GetConversations().GetAllOf( _pNation ) )
    {
        const CNationSet Nations = pConversation->GetNations();
        if ( pConversation->HasStatement( Turn, Suggestion ) )
        {
            const CExpressionSet& Suggested = pConversation->GetExpressionSet( Turn, Suggestion );
            // Called before the test for emptiness, which does no harm: without a pact in the set
            // NotePeaceOffer returns at once.
            NotePeaceOffer( Nations, Suggested, pConversation->GetAcceptingNations() );
            if ( !Suggested.IsEmpty() )
            {
                bool bKnown = false;
                for ( const CNationSet& Owner : Owners )
                    bKnown = bKnown || Owner.Equals( Nations );
                if ( !bKnown )
                    Owners.push_back( Nations );
                CSuggestionRecord* pRecord = FindSuggestion( Nations );
                // A suggestion that is unchanged or has shrunk keeps its record and the time it
                // was first seen. With a record of terms A and B, a suggestion of A alone changes
                // nothing, while A, B and C replaces the record and starts the waiting time again.
                if ( !pRecord || !pRecord->GetExpressionSet().Includes( Suggested ) )
                {
                    if ( pRecord )
                        RemoveSuggestion( pRecord );
                    // Whether the nation has accepted is read once, when the record is made. The
                    // current second of the phase becomes the start of its age.
                    AddSuggestion( std::make_unique<CSuggestionRecord>(
                        Nations, Suggested, pConversation->GetAcceptingNations().Contains( _pNation ), Turn,
                        Game.GetPhaseSeconds().GetSecondsInPhase() ) );
                    // The suggester is told that the terms were read.
                    if ( !pConversation->GetAcceptingNations().Contains( _pNation ) )
                        PostAnswer( CAICommand::SUGGESTION_SEEN, Nations, false );
                }
            }
        }
        // Checked apart from the suggestion, since one conversation can hold a confirmed deal and
        // a new suggestion in the same turn.
        if ( pConversation->HasStatement( Turn, Confirmed ) )
        {
            const CExpressionSet& Deal = pConversation->GetExpressionSet( Turn, Confirmed );
            if ( Deal.IsEmpty() )
                continue;
            ++nDeals;
            bool bKnown = false;
            // A deal counts as known if the listed one covers it, so a deal that has lost a part
            // asks for no replan here. One that has gained a part does.
            for ( const CPlan& Known : _ConfirmedDeals )
                bKnown = bKnown || ( Known.GetNations().Equals( Nations ) && Known.GetExpressionSet().Includes( Deal ) );
            // A deal the plan was not built on is planned for, also one we
            // accepted: the orders must carry it out.
            if ( !bKnown && !IsPlannedWith( Nations, Deal ) )
                _bReplan = true;
        }
    }
    // Acceptances whose suggestion is gone have had their outcome.
    std::vector<CNationSet> Pending;
    for ( const CNationSet& Nations : _PendingAcceptances )
    {
        const CExpressionSet* pSuggestion = FindStageSet( Nations, CStage::SUGGESTION );
        if ( pSuggestion && !pSuggestion->IsEmpty() )
            Pending.push_back( Nations );
    }
    // The list is rebuilt and swapped in rather than erased from while it is being walked.
    _PendingAcceptances.swap( Pending );
    // An accepted suggestion that has grown since is withdrawn: only what
    // was weighed may become a deal.
    TPlanList Accepted;
    // Terms are kept only while their suggestion still stands. Once it is gone, whether confirmed
    // or rejected, they no longer bind the nation through this list. With accepted terms A and B,
    // a standing A is kept, while A, B and C draws a rejection and the terms are dropped.
    for ( const CPlan& Terms : _AcceptedTerms )
    {
        const CExpressionSet* pSuggestion = FindStageSet( Terms.GetNations(), CStage::SUGGESTION );
        if ( !pSuggestion || pSuggestion->IsEmpty() )
            continue;
        // A suggestion still arriving holds part of the terms; one holding
        // more than them has been added to.
        if ( Terms.GetExpressionSet().Includes( *pSuggestion ) )
            Accepted.push_back( Terms );
        else
            PostAnswer( CAICommand::REJECT_SUGGESTION, Terms.GetNations(), false );
    }
    _AcceptedTerms.swap( Accepted );
    PruneSuggestions( Owners );
    // Fewer deals than the plan knew of means that one has disappeared. With three in
    // _ConfirmedDeals and two counted, the plan may rest on orders nobody is bound to any more.
    if ( nDeals < static_cast<int>( _ConfirmedDeals.size() ) )
        _bReplan = true;
}

// ---------------------------------------------------------------------------
// Answers

void CAIController::ReactToSuggestions()
{
    Match& Game = GetMatch();
    const int nNow = Game.GetPhaseSeconds().GetSecondsInPhase();
    const TPalandryTime Turn = Game.GetTurn();
    const CStage Suggestion = StageOf( CStage::SUGGESTION );
    for ( CConversation* pConversation : Game.GetConversations().GetAllOf( _pNation ) )
    {
        if ( !pConversation->HasStatement( Turn, Suggestion ) )
            continue;
        const CExpressionSet& Suggested = pConversation->GetExpressionSet( Turn, Suggestion );
        if ( Suggested.IsEmpty() )
            continue;
        const CNationSet Nations = pConversation->GetNations();
        const bool bAccepted = pConversation->GetAcceptingNations().Contains( _pNation );
        CSuggestionRecord* pRecord = FindSuggestion( Nations );
        // A suggestion that ReceiveProposals has not recorded yet gets its record here with an age
        // of zero. It then waits its turn like the others, unless the people are already ready.
        if ( !pRecord )
        {
            AddSuggestion( std::make_unique<CSuggestionRecord>( Nations, Suggested, false, Turn, nNow ) );
            pRecord = FindSuggestion( Nations );
        }
        // Our acceptance is on its way: the conversation is not answered twice.
        bool bInFlight = false;
        // An acceptance is in flight while it is listed as pending but the conversation does not
        // show it yet. Once it shows, the branch for accepted suggestions takes over.
        for ( const CNationSet& Pending : _PendingAcceptances )
            bInFlight = bInFlight || ( Pending.Equals( Nations ) && !bAccepted );
        if ( bInFlight )
            continue;
        // The age counts from the second the record was made, also for a suggestion already
        // accepted. It is not restarted by our acceptance.
        const int nAge = nNow - pRecord->GetSeenAt();
        // One member played by a person is enough to clear the flag. A nation without a
        // participant does not count as a person.
        bool bAllComputer = true;
        for ( const CNationRef& Member : Nations.GetNations() )
            if ( Game.FindParticipant( Member.Get() ) && !IsComputerNation( Member.Get() ) )
                bAllComputer = false;
        const bool bHumansReady = AreHumansReady();
        if ( bAccepted )
        {
            // Our acceptance stays open for a while, then is withdrawn.
            if ( nAge <= 60 && ( !bHumansReady || nAge <= 15 ) )
                continue;
            // Reached after 60 seconds, or after 15 once the people are ready. At an age of 20 the
            // acceptance stands while they still play and is withdrawn when they are ready.
            PostAnswer( CAICommand::REJECT_SUGGESTION, Nations, false );
            continue;
        }
        // Nobody is kept waiting once the people are ready. Otherwise a suggestion among computer
        // nations is answered from second 6 on, and one that involves a person from second 11 on.
        if ( nAge <= 10 && !bHumansReady && ( nAge <= 5 || !bAllComputer ) )
            continue;
        // A suggestion that would make a unit break an order it is bound to,
        // or move against a treaty partner that is not one of its members,
        // is refused whatever it gains.
        // So is a treaty that would bind the nation to more people than it
        // can watch, or one with a nation its deals move against.
        // A nation down to its last centres takes every bare pact a person
        // who has kept its deals offers: the peace of all its neighbours is
        // what it has left.
        const bool bRing = IsRingPact( Nations, Suggested );
        // The draw gives 0 to 99, so -1 can never be met and 100 is met every time. The look-ahead
        // in GetAcceptanceChance is costly and runs only if none of the refusals applies and the
        // suggestion is no ring pact. A ring pact also skips the limit on people, but not the
        // other refusals.
        const int nChance = ConflictsWithCommitments( Nations, Suggested ) ||
                                    AsksAgainstPartner( Nations, Suggested ) ||
                                    ( !bRing && BindsTooManyPeople( Nations, Suggested ) ) ||
                                    TreatyCrossesDeals( Nations, Suggested )
                                ? -1
                                : ( bRing ? 100 : GetAcceptanceChance( *pRecord ) );
        if ( Random().Below( 100 ) < nChance )
        {
            PostAnswer( CAICommand::ACCEPT_SUGGESTION, Nations, true );
            // Keeps _PendingAcceptances free of duplicates, so that WithdrawPendingAcceptances
            // sends one rejection per conversation.
            bool bKnown = false;
            for ( const CNationSet& Pending : _PendingAcceptances )
                bKnown = bKnown || Pending.Equals( Nations );
            if ( !bKnown )
                _PendingAcceptances.push_back( Nations );
            // Remembers exactly what was weighed. ReceiveProposals measures the standing
            // suggestion against these terms, and IsCommittedAgainst and IsPersonPartner count
            // them as binding already.
            AcceptedAs( Nations, Suggested );
        }
        else
        {
            // Each refusal raises the count for every other member, whether it came from a firm
            // rule or from the draw. GetAcceptanceChance reads the same counts for later
            // suggestions of this turn.
            TNationArray<float>& Rejections = _pMemories->GetRejections( Turn );
            for ( const CNationRef& Member : Nations.GetNations() )
                if ( Member.Get() && Member.Get() != _pNation )
                    Rejections[ Member.Get() ] += 1.0f;
            PostAnswer( CAICommand::REJECT_SUGGESTION, Nations, false );
        }
    }
}

// Averages the memories of the other members, scores the board with the suggestion added,
// subtracts the score of the present plan's baseline, and hands the results to
// ComputeAcceptanceChance. It posts nothing and leaves the answer to ReactToSuggestions.
int CAIController::GetAcceptanceChance( const CSuggestionRecord& Record )
{
    Match& Game = GetMatch();
    const TPalandryTime Turn = Game.GetTurn();
    int nMembers = 0;
    bool bAllComputer = true;
    float B = 0.0f, T = 0.0f, S = 0.0f, R = 0.0f;
    TNationArray<float>& Rejections = _pMemories->GetRejections( Turn );
    for ( const CNationRef& Member : Record.GetNations().GetNations() )
    {
        TNation* pMember = Member.Get();
        if ( !pMember || pMember == _pNation )
            continue;
        ++nMembers;
        if ( Game.FindParticipant( pMember ) && !IsComputerNation( pMember ) )
            bAllComputer = false;
        B += _pMemories->GetBenevolence()[ pMember ];
        T += _pMemories->GetTrust()[ pMember ];
        S += _pMemories->GetSaldo()[ pMember ];
        R += Rejections[ pMember ];
    }
    // Without another member there is nothing to average. The return also keeps the divisions
    // below from dividing by zero.
    MORVANE_ASSERT( nMembers > 0 );
    if ( nMembers == 0 )
        return 0;
    const float fCount = static_cast<float>( nMembers );
    B /= fCount;
    T /= fCount;
    S /= fCount;
    R /= fCount;

    // A copy of the world state, so that the suggested terms are tried out without touching the
    // real position.
    CExpressionSet Board( _WorldState );
    Board.AddSet( Record.GetExpressionSet() );
    TPlanList Deals;
    const CPlan Suggested( Record.GetNations(), Record.GetExpressionSet() );
    if ( _ConfirmedDeals.empty() )
        Deals.push_back( Suggested );
    else
        for ( const CPlan& Deal : _ConfirmedDeals )
            Deals.push_back( Deal.GetNations().Equals( Record.GetNations() ) ? Suggested : Deal );
    const std::unique_ptr<CTacticResult> pCommitments = CollectCommitments( &Record );
    float fGain = ScoreLookAhead( _Parameters, _pNation, GetMap(), _LastTurn, Board, Deals, *_pMemories ) -
                  _fBaselineScore;
    const CBoardAnalysis* pAnalysis = _CurrentPlanSet.GetAnalysis();
    // Counts the unit locations that appear both in the commitments and in the current analysis.
    // Without an analysis the count is zero and the gain is left as it is.
    const int n =
        pAnalysis ? ( pCommitments->GetUnitLocations() & pAnalysis->GetUnitLocations( _pNation ) ).Count() : 0;
    // The more units are tied down, the less a gain is worth and the heavier a loss weighs. With n
    // = 2 the factor is 1.2: a gain of 12 becomes 10 and a loss of 10 becomes 12. For n = 1 the
    // factor would be 0.6 and turn the effect round, hence the test for more than one.
    if ( n > 1 )
        fGain = fGain > 0.0f ? fGain / ( 0.6f * static_cast<float>( n ) ) : fGain * ( 0.6f * static_cast<float>( n ) );

    CAcceptanceInputs Inputs;
    Inputs.fGain = fGain;
    Inputs.fBenevolence = B;
    Inputs.fTrust = T;
    Inputs.fSaldo = S;
    Inputs.fRejections = R;
    Inputs.nPhase = _nPhase;
    Inputs.bAllComputer = bAllComputer;
    Inputs.nDifficulty = Game.GetDifficulty();
    return ComputeAcceptanceChance( _Parameters, Inputs );
}

// Works from its arguments alone, without the match or the random generator, so equal inputs give
// equal chances.
int CAIController::ComputeAcceptanceChance( const TAiParameters& Parameters, const CAcceptanceInputs& Inputs )
{
    auto W = [ & ]( int k ) { return Parameters.GetWeight( k ); };
    // The phase number only chooses which pair of limits the gain is held against; the rest of the
    // formula is the same for all phases.
    const bool bFall = Inputs.nPhase == 4 || Inputs.nPhase == 6;
    const float fLow = bFall ? W( 25 ) : W( 26 );
    const float fHigh = bFall ? W( 27 ) : W( 28 );
    float fBase = 0.0f;
    // A gain between the two limits, or exactly on one of them, leaves the base at zero. The
    // answer then rests on the memories and the fixed share.
    if ( Inputs.fGain < fLow )
        fBase = -W( 24 );
    else if ( Inputs.fGain > fHigh )
        fBase = W( 23 );
    // The weighted sum is stretched by 20 around a middle of 50. With a base of 0.5, all memories
    // at zero and W( 18 ) at zero, the result is 0.5 * 20 + 50 = 60. Rejections are the one memory
    // that is subtracted.
    double v = ( static_cast<double>( fBase ) + Inputs.fSaldo * W( 22 ) + Inputs.fBenevolence * W( 20 ) -
                 Inputs.fRejections * W( 21 ) + Inputs.fTrust * W( 19 ) ) *
                   20.0 +
               W( 18 ) + 50.0;
    // Keep the conversion defined whatever the weights and memories hold.
    if ( !std::isfinite( v ) )
        v = 0.0;
    // Converting a double that does not fit into an int is undefined in C++, so the value is
    // bounded before the cast and not just after it.
    v = std::max( -1000.0, std::min( 1000.0, v ) );
    int p = static_cast<int>( v );
    // Difficulty favours computer nations and works against people. A value of 60 at difficulty 2
    // becomes 110, cut to 100, if all other members are computers, and 10 if a person is among
    // them.
    p += Inputs.bAllComputer ? 25 * Inputs.nDifficulty : -25 * Inputs.nDifficulty;
    return std::max( 0, std::min( 100, p ) );
}

// Turns down what arrives while the nation is ready, without weighing it. Suggestions it has
// accepted itself are left alone.
void CAIController::RejectWhileReady()
{
    Match& Game = GetMatch();
    const TPalandryTime Turn = Game.GetTurn();
    const CStage Suggestion = StageOf( CStage::SUGGESTION );
    for ( CConversation* pConversation : Game.GetConversations().GetAllOf( _pNation ) )
    {
        if ( !pConversation->HasStatement( Turn, Suggestion ) ||
             pConversation->GetExpressionSet( Turn, Suggestion ).IsEmpty() ||
             pConversation->GetAcceptingNations().Contains( _pNation ) )
            continue;
        const CNationSet Nations = pConversation->GetNations();
        bool bAnswered = false;
        for ( const CNationSet& Answered : _AnsweredWhileReady )
            bAnswered = bAnswered || Answered.Equals( Nations );
        if ( bAnswered )
            continue;
        // The conversation is noted so that repeated calls do not reject it again and again. This
        // method does not clear the list, so a further suggestion from the same nations gets no
        // second answer while the entry stands.
        _AnsweredWhileReady.push_back( Nations );
        PostAnswer( CAICommand::REJECT_SUGGESTION, Nations, false );
    }
}

// Takes back every acceptance still waiting for its outcome. The list is emptied only after the
// loop that reads it.
void CAIController::WithdrawPendingAcceptances()
{
    for ( const CNationSet& Nations : _PendingAcceptances )
        PostAnswer( CAICommand::REJECT_SUGGESTION, Nations, false );
    _PendingAcceptances.clear();
}

// ---------------------------------------------------------------------------
// Proposals

void CAIController::ProposeDeals()
{
    if ( !_pSelected || _pSelected->GetResults().empty() )
        return;
    // Flag and time are set as soon as the plan has deals, even if each is then skipped because a
    // member is ready. WithdrawProposals relies on the flag.
    if ( !_pSelected->GetDeals().empty() )
    {
        _bDealsProposed = true;
        _nProposalTime = static_cast<int>( Now() );
    }
    const TPalandryTime Turn = GetMatch().GetTurn();
    for ( const CPlan& Deal : _pSelected->GetDeals() )
    {
        const CNationSet& Nations = Deal.GetNations();
        // A standing suggestion is rejected even if a ready member then stops our own proposal.
        // bPending also makes sure that the conversation is cleared once and not twice.
        const CExpressionSet* pPending = FindStageSet( Nations, CStage::SUGGESTION );
        const bool bPending = pPending && !pPending->IsEmpty();
        if ( bPending )
            PostAnswer( CAICommand::REJECT_SUGGESTION, Nations, false );
        bool bSomeoneReady = false;
        for ( const CNationRef& Member : Nations.GetNations() )
            bSomeoneReady = bSomeoneReady || IsNationReady( Member.Get() );
        if ( bSomeoneReady )
            continue;
        // The conversation is cleared first also when it looks empty: a
        // member may be proposing there in the same frame, and our
        // acceptance must not confirm its terms merged with ours.
        if ( !bPending )
            PostAnswer( CAICommand::REJECT_SUGGESTION, Nations, false );
        // The order of the commands matters: the conversation is cleared first, then the terms are
        // created one at a time, and the acceptance comes last so that it covers all of them.
        for ( const CExpression* pExpression : Deal.GetExpressionSet().GetAll() )
            PostExpression( CAICommand::CREATE_EXPRESSION, Turn, StageOf( CStage::SUGGESTION ), Nations, *pExpression );
        PostAnswer( CAICommand::ACCEPT_SUGGESTION, Nations, true );
        // Noted separately from the plan, because the commands may not have taken effect when
        // WithdrawProposals runs and the conversation would still look empty.
        _ProposedDeals.push_back( Nations );
        AcceptedAs( Nations, Deal.GetExpressionSet() );
    }
}

// First lists what the suggestion asks of each unit, by province, then compares this with every
// order the nation is already bound to. Only orders for its own units count, and the suggestion's
// own conversation is left out throughout, since its terms would be replaced.
bool CAIController::ConflictsWithCommitments( const CNationSet& Nations, const CExpressionSet& Suggested ) const
{
    CExpressionSet Asked;
    AddOrdersOfNation( Asked, Suggested, _pNation );
    TProvinceArray<const CExpression*> AskedByUnit;
    for ( int p = 0; p < MAX_NO_OF_PROVINCES; ++p )
        AskedByUnit[ p ] = nullptr;
    for ( const CExpression* pOrder : Asked.GetAll() )
    {
        const TProvince* pProvince = pOrder->GetUnitProvince();
        if ( !pProvince )
            continue;
        const CExpression*& pEntry = AskedByUnit[ pProvince->GetId() ];
        // A suggestion can contradict itself. The same order twice for one unit is harmless, but a
        // hold and a move for the unit in one province are a conflict before any deal is looked
        // at.
        if ( pEntry && !pEntry->Equals( *pOrder ) )
            return true;
        pEntry = pOrder;
    }
    // What binds the nation's units now: its deals, and the suggestions it
    // has accepted or proposed in other conversations.
    CExpressionSet Bound;
    for ( const CPlan& Deal : CollectConfirmedDeals() )
        if ( !Deal.GetNations().Equals( Nations ) )
            AddOrdersOfNation( Bound, Deal.GetExpressionSet(), _pNation );
    const TPalandryTime Turn = GetMatch().GetTurn();
    const CStage Suggestion = StageOf( CStage::SUGGESTION );
    for ( CConversation* pConversation : GetMatch().GetConversations().GetAllOf( _pNation ) )
    {
        const CNationSet Others = pConversation->GetNations();
        if ( Others.Equals( Nations ) || !pConversation->HasStatement( Turn, Suggestion ) )
            continue;
        // An acceptance binds from the moment it is posted, so pending ones count as well as those
        // the conversation already shows.
        bool bOurs = pConversation->GetAcceptingNations().Contains( _pNation );
        for ( const CNationSet& Pending : _PendingAcceptances )
            bOurs = bOurs || Pending.Equals( Others );
        if ( bOurs )
            AddOrdersOfNation( Bound, pConversation->GetExpressionSet( Turn, Suggestion ), _pNation );
    }
    // The deals of the selected plan bind too, even those not proposed yet, because the orders are
    // built around them.
    if ( _pSelected )
        for ( const CPlan& Planned : _pSelected->GetDeals() )
            if ( !Planned.GetNations().Equals( Nations ) )
                AddOrdersOfNation( Bound, Planned.GetExpressionSet(), _pNation );
    // Units the suggestion does not mention have no entry and cannot conflict. If a deal has a
    // unit hold and the suggestion asks it to hold as well, the orders are equal and nothing
    // stands in the way.
    for ( const CExpression* pOrder : Bound.GetAll() )
    {
        const TProvince* pProvince = pOrder->GetUnitProvince();
        const CExpression* pAsked = pProvince ? AskedByUnit[ pProvince->GetId() ] : nullptr;
        if ( pAsked && !pAsked->Equals( *pOrder ) )
            return true;
    }
    return false;
}

// Concerns alliances, offensive alliances and non-aggression pacts. A suggestion of mere orders
// passes without a look at its members.
bool CAIController::BindsTooManyPeople( const CNationSet& Nations, const CExpressionSet& Suggested ) const
{
    if ( Suggested.GetAlliances().IsEmpty() && Suggested.GetOffensiveAlliances().IsEmpty() &&
         Suggested.GetNonAggressionPacts().IsEmpty() )
        return false;
    int nNew = 0;
    for ( const CNationRef& Member : Nations.GetNations() )
    {
        const TNation* pMember = Member.Get();
        if ( !pMember || pMember == _pNation || !GetMatch().FindParticipant( pMember ) || IsComputerNation( pMember ) )
            continue;
        // One such person is enough for a refusal, however much room is left.
        if ( _Breakers[ pMember ] || !IsPersonAtPeace( pMember ) )
            return true;
        nNew += IsPersonPartner( pMember ) ? 0 : 1;
    }
    // If MAX_PERSON_PARTNERS were 2, one partner and two new people would make 3 and be refused.
    // Without a new person the limit is not applied, so treaties with present partners can be
    // renewed when it is already reached.
    return nNew > 0 && CountPersonPartners() + nNew > MAX_PERSON_PARTNERS;
}

// The sizes are compared to make sure that the set holds pacts and nothing else: a single order
// added to the pact sends the suggestion through the ordinary weighing. Every other member must be
// a person who is not marked in _Breakers.
bool CAIController::IsRingPact( const CNationSet& Nations, const CExpressionSet& Suggested ) const
{
    if ( Suggested.GetNonAggressionPacts().IsEmpty() ||
         Suggested.GetSize() != Suggested.GetNonAggressionPacts().GetSize() ||
         static_cast<int>( OwnedCentres( _WorldState, _pNation ).size() ) > RING_PACT_CENTRES )
        return false;
    for ( const CNationRef& Member : Nations.GetNations() )
    {
        const TNation* pMember = Member.Get();
        if ( !pMember || pMember == _pNation )
            continue;
        if ( !GetMatch().FindParticipant( pMember ) || IsComputerNation( pMember ) || _Breakers[ pMember ] )
            return false;
    }
    return true;
}

bool CAIController::TreatyCrossesDeals( const CNationSet& Nations, const CExpressionSet& Suggested ) const
{
    if ( Suggested.GetAlliances().IsEmpty() && Suggested.GetOffensiveAlliances().IsEmpty() &&
         Suggested.GetNonAggressionPacts().IsEmpty() )
        return false;
    // One member the nation has promised to move against is enough, even if the treaty would suit
    // all the others.
    for ( const CNationRef& Member : Nations.GetNations() )
        if ( Member.Get() && Member.Get() != _pNation && IsCommittedAgainst( Member.Get() ) )
            return true;
    return false;
}

// Gathers the nation's own orders from its confirmed deals and from the terms it has accepted this
// phase. Supporting another nation's move against pOther counts as much as moving there itself.
bool CAIController::IsCommittedAgainst( const TNation* pOther ) const
{
    CExpressionSet Committed;
    for ( const CPlan& Deal : CollectConfirmedDeals() )
        AddOrdersOfNation( Committed, Deal.GetExpressionSet(), _pNation );
    for ( const CPlan& Terms : _AcceptedTerms )
        AddOrdersOfNation( Committed, Terms.GetExpressionSet(), _pNation );
    // Just one entry is set. The test depends on the others starting out as false.
    TNationArray<bool> Target;
    Target[ pOther ] = true;
    for ( const CMoveExpression& Move : Committed.GetMoves() )
        if ( IsMoveAgainst( Move, _WorldState, Target ) )
            return true;
    for ( const COffensiveSupportExpression& Support : Committed.GetOffensiveSupports() )
        if ( IsMoveAgainst( Support.GetMove(), _WorldState, Target ) )
            return true;
    return false;
}

// True for a person the nation has a treaty with or has just accepted one from. Computer nations
// and nations without a participant are not counted, so they take up none of the limit.
bool CAIController::IsPersonPartner( const TNation* pOther ) const
{
    if ( pOther == _pNation || !GetMatch().FindParticipant( pOther ) || IsComputerNation( pOther ) )
        return false;
    if ( _Treaty[ pOther ] )
        return true;
    // A treaty accepted in this phase counts from the acceptance on: two
    // offers answered in the same pass would otherwise both find room.
    for ( const CPlan& Terms : _AcceptedTerms )
    {
        const CExpressionSet& Set = Terms.GetExpressionSet();
        if ( Set.GetAlliances().IsEmpty() && Set.GetOffensiveAlliances().IsEmpty() &&
             Set.GetNonAggressionPacts().IsEmpty() )
            continue;
        const CNationSet Members = Terms.GetNations();
        for ( const CNationRef& Member : Members.GetNations() )
            if ( Member.Get() == pOther )
                return true;
    }
    return false;
}

int CAIController::CountPersonPartners() const
{
    int nCount = 0;
    for ( TNation* pOther : GetMap()->GetNations() )
        nCount += IsPersonPartner( pOther ) ? 1 : 0;
    return nCount;
}

bool CAIController::AsksAgainstPartner( const CNationSet& Nations, const CExpressionSet& Suggested ) const
{
    CExpressionSet Asked;
    AddOrdersOfNation( Asked, Suggested, _pNation );
    // A copy of the treaties, from which the members of the suggestion are struck out: what they
    // agree among themselves about their own provinces is their affair. _Treaty itself stays
    // unchanged.
    TNationArray<bool> Outside( _Treaty );
    for ( const CNationRef& Member : Nations.GetNations() )
        if ( Member.Get() )
            Outside[ Member.Get() ] = false;
    for ( const CMoveExpression& Move : Asked.GetMoves() )
        if ( IsMoveAgainst( Move, _WorldState, Outside ) )
            return true;
    for ( const COffensiveSupportExpression& Support : Asked.GetOffensiveSupports() )
        if ( IsMoveAgainst( Support.GetMove(), _WorldState, Outside ) )
            return true;
    return false;
}

// Keeps one entry per set of nations. Newer terms replace the older ones, so that a later check
// does not measure a suggestion against terms that have been superseded.
void CAIController::AcceptedAs( const CNationSet& Nations, const CExpressionSet& Terms )
{
    for ( CPlan& Known : _AcceptedTerms )
        if ( Known.GetNations().Equals( Nations ) )
        {
            Known = CPlan( Nations, Terms );
            return;
        }
    _AcceptedTerms.push_back( CPlan( Nations, Terms ) );
}

// The planned deal may hold more than the confirmed one and still cover it. Without a selected
// plan the answer is false, which makes ReceiveProposals ask for a replan on a new deal.
bool CAIController::IsPlannedWith( const CNationSet& Nations, const CExpressionSet& Deal ) const
{
    if ( !_pSelected )
        return false;
    for ( const CPlan& Planned : _pSelected->GetDeals() )
        if ( Planned.GetNations().Equals( Nations ) && Planned.GetExpressionSet().Includes( Deal ) )
            return true;
    return false;
}

void CAIController::WithdrawProposals()
{
    std::vector<CNationSet> Withdrawn;
    // The two passes below can name the same conversation. The list makes sure that each gets a
    // single rejection.
    auto Withdraw = [ & ]( const CNationSet& Nations ) {
        for ( const CNationSet& Done : Withdrawn )
            if ( Done.Equals( Nations ) )
                return;
        Withdrawn.push_back( Nations );
        PostAnswer( CAICommand::REJECT_SUGGESTION, Nations, false );
    };
    // What was proposed in this pass, also a proposal whose commands have
    // not been carried out yet: the rejection follows them and clears it.
    for ( const CNationSet& Nations : _ProposedDeals )
        Withdraw( Nations );
    _ProposedDeals.clear();
    if ( !_bDealsProposed || !_pSelected || _pSelected->GetResults().empty() )
        return;
    for ( const CPlan& Deal : _pSelected->GetDeals() )
    {
        // Unlike the first pass, this one rejects only what can be seen standing in the
        // conversation, either as a suggestion or as an ultimatum.
        const CExpressionSet* pSuggestion = FindStageSet( Deal.GetNations(), CStage::SUGGESTION );
        const CExpressionSet* pUltimatum = FindStageSet( Deal.GetNations(), CStage::ULTIMATUM );
        if ( ( pSuggestion && !pSuggestion->IsEmpty() ) || ( pUltimatum && !pUltimatum->IsEmpty() ) )
            Withdraw( Deal.GetNations() );
    }
}

void CAIController::OfferTreaty()
{
    TNationArray<bool> Allied;
    TNationArray<bool> Pact;
    // Counts members per alliance, with the nation itself among them. No alliance gives 0 and
    // leads to an alliance offer, one between two nations gives 2 and leads to a pact, and two of
    // them give 4 and end the offers.
    int nAllianceMembers = 0;
    for ( const CPlan& Deal : _ConfirmedDeals )
    {
        const bool bAlliance = !Deal.GetExpressionSet().GetAlliances().IsEmpty();
        const bool bPact = !Deal.GetExpressionSet().GetNonAggressionPacts().IsEmpty();
        for ( const CNationRef& Member : Deal.GetNations().GetNations() )
        {
            if ( !Member.Get() )
                continue;
            if ( bAlliance )
            {
                Allied[ Member.Get() ] = true;
                ++nAllianceMembers;
            }
            if ( bPact )
                Pact[ Member.Get() ] = true;
        }
    }
    const std::vector<TNation*>& Nations = GetMap()->GetNations();
    if ( Nations.empty() || nAllianceMembers >= 4 )
        return;
    const bool bAlliance = nAllianceMembers < 2;
    // Most calls stop here: an alliance is tried in 30 of 100 cases, a pact in 20.
    if ( Random().Below( 100 ) >= ( bAlliance ? 30 : 20 ) )
        return;
    // One nation is drawn per call. If it turns out to be unsuitable, the call ends without
    // drawing another.
    TNation* pOther = Nations[ Random().Below( static_cast<int>( Nations.size() ) ) ];
    // An ally gets no further offer. An existing pact stops a second pact, but not an alliance.
    if ( pOther == _pNation || Allied[ pOther ] || ( !bAlliance && Pact[ pOther ] ) )
        return;
    // A person is offered peace only while the nation has room for one more
    // person to watch, once the person has kept the peace with it for a
    // while and no gang has been seen, and never again once it has broken a
    // deal.
    if ( GetMatch().FindParticipant( pOther ) && !IsComputerNation( pOther ) &&
         ( _Breakers[ pOther ] || !IsPersonAtPeace( pOther ) || CountPersonPartners() >= MAX_PERSON_PARTNERS ) )
        return;
    // Peace is not offered to a nation the orders of this phase or a deal
    // move against.
    if ( IsCommittedAgainst( pOther ) )
        return;
    if ( _pSelected )
    {
        // The selected plan can hold moves that no deal asks for, which IsCommittedAgainst does
        // not see. They are checked here on the nation's own units.
        TNationArray<bool> Offered;
        Offered[ pOther ] = true;
        const CExpressionSet Orders = _pSelected->GetOrdersFor( _pNation );
        for ( const CMoveExpression& Move : Orders.GetMoves() )
            if ( Move.GetUnit().GetNation() == _pNation && IsMoveAgainst( Move, _WorldState, Offered ) )
                return;
    }
    const CNationSet Pair( _pNation, pOther );
    const CExpressionSet* pSuggestion = FindStageSet( Pair, CStage::SUGGESTION );
    const bool bPending = pSuggestion && !pSuggestion->IsEmpty();
    // The ultimatum is looked up only for an alliance and only if no suggestion is pending, since
    // one rejection is posted in either case.
    const CExpressionSet* pUltimatum = bAlliance && !bPending ? FindStageSet( Pair, CStage::ULTIMATUM ) : nullptr;
    if ( bPending || ( pUltimatum && !pUltimatum->IsEmpty() ) )
        PostAnswer( CAICommand::REJECT_SUGGESTION, Pair, false );
    // A nation that has ended its turn takes no new proposals, be it an
    // alliance or a pact.
    if ( IsNationReady( pOther ) )
        return;
    const TPalandryTime Turn = GetMatch().GetTurn();
    // From now on the nation is treated as a partner: a replan before the
    // offer is answered must not attack it.
    _TreatyOffers[ pOther ] = true;
    // A nation that has broken a deal is offered the treaty but not yet spared as a partner. Only
    // a computer nation can get here with that mark, as people with it were turned away above.
    _Treaty[ pOther ] = !_Breakers[ pOther ];
    if ( bAlliance )
        PostExpression( CAICommand::CREATE_EXPRESSION, Turn, StageOf( CStage::SUGGESTION ), Pair,
                        CAllianceExpression( false, false ) );
    else
        PostExpression( CAICommand::CREATE_EXPRESSION, Turn, StageOf( CStage::SUGGESTION ), Pair,
                        CNonAggressionPactExpression( false, false ) );
    // Posted after the expression, so that the acceptance applies to the new offer.
    PostAnswer( CAICommand::ACCEPT_SUGGESTION, Pair, true );
}

// Remembers who has offered the nation a bare peace: a conversation of two, a suggestion of pacts
// alone, and the other side's own acceptance of it. OfferPhasePeace turns to those nations only.
// Nothing here takes the mark back when the offer disappears.
void CAIController::NotePeaceOffer( const CNationSet& Nations, const CExpressionSet& Suggested,
                                    const CNationSet& Accepting )
{
    if ( Nations.GetNations().GetSize() != 2 || Suggested.GetNonAggressionPacts().IsEmpty() ||
         Suggested.GetSize() != Suggested.GetNonAggressionPacts().GetSize() )
        return;
    for ( const CNationRef& Member : Nations.GetNations() )
        if ( Member.Get() && Member.Get() != _pNation && Accepting.Contains( Member.Get() ) )
            _PeaceOfferers[ Member.Get() ] = true;
}

void CAIController::OfferPhasePeace()
{
    // The offer is made in movement phases and skipped in all others.
    if ( _nPhaseKind != TPalandryTime::MOVEMENT_KIND )
        return;
    const TProvinceRefs Centres = OwnedCentres( _WorldState, _pNation );
    // Each nation's units next to a centre of the nation, and whether it is
    // a neighbour.
    TNationArray<int> AtCentres;
    TNationArray<bool> Near;
    for ( const CUnitExpression& Other : _WorldState.GetUnits() )
    {
        TNation* pOther = Other.GetNation();
        if ( !pOther || pOther == _pNation )
            continue;
        if ( std::any_of( Centres.begin(), Centres.end(),
                          [ & ]( const TProvince* pCentre ) { return IsNextTo( Other.GetLocation(), pCentre ); } ) )
        {
            // A unit is counted once, however many of the nation's centres it stands next to.
            ++AtCentres[ pOther ];
            Near[ pOther ] = true;
        }
        // Standing next to one of the nation's units is enough to be a neighbour. It does not
        // raise AtCentres, which is about the centres alone.
        for ( const CUnitExpression& Own : _WorldState.GetUnits() )
            Near[ pOther ] = Near[ pOther ] || ( Own.GetNation() == _pNation &&
                                                 IsNextTo( Other.GetLocation(), Own.GetLocation()->GetProvince() ) );
    }
    // The centres of each nation next to a unit of the nation.
    TNationArray<int> InReach;
    for ( const CSupplyCenterOwnershipExpression& Ownership : _WorldState.GetSupplyCenterOwnerships() )
    {
        if ( !Ownership.GetNation() || Ownership.GetNation() == _pNation )
            continue;
        bool bReached = false;
        // A centre counts once, no matter how many of the nation's units could reach it. Centres
        // nobody owns were skipped above.
        for ( const CUnitExpression& Own : _WorldState.GetUnits() )
            bReached = bReached || ( Own.GetNation() == _pNation && IsNextTo( Own.GetLocation(), Ownership.GetProvince() ) );
        InReach[ Ownership.GetNation() ] += bReached ? 1 : 0;
    }
    // The nation grows against the neighbours it can take most from and that
    // have fewest units next to its centres: one massed against it is better
    // bound by a pact than fought. Each unit next to one of the nation's
    // centres counts against its neighbour's centres in reach.
    TNationArray<int> Gain;
    // With 3 centres in reach and 1 unit at the nation's centres a neighbour scores 2. One with 4
    // centres and 4 units scores 0 and ranks behind it, though it has more to take.
    for ( TNation* pOther : GetMap()->GetNations() )
        Gain[ pOther ] = InReach[ pOther ] - AtCentres[ pOther ];
    std::vector<TNation*> Targets;
    // A target needs at least one centre in reach but no positive gain, so a strong neighbour can
    // still be chosen when there are few others.
    for ( TNation* pOther : GetMap()->GetNations() )
        if ( pOther != _pNation && Near[ pOther ] && InReach[ pOther ] > 0 )
            Targets.push_back( pOther );
    // Neighbours with equal gain keep the order of the map, so the same position yields the same
    // targets.
    std::stable_sort( Targets.begin(), Targets.end(),
                      [ & ]( const TNation* pA, const TNation* pB ) { return Gain[ pA ] > Gain[ pB ]; } );
    // The best few remain as targets and get no peace offer below. A shorter list is left whole.
    if ( Targets.size() > size_t( PHASE_PEACE_TARGETS ) )
        Targets.resize( size_t( PHASE_PEACE_TARGETS ) );
    const TPalandryTime Turn = GetMatch().GetTurn();
    for ( TNation* pOther : GetMap()->GetNations() )
    {
        // All of this must hold for an offer: a neighbouring person who once offered a bare peace,
        // has no treaty with the nation, has broken none, is not ready, and is neither a target
        // nor someone the nation is committed to move against.
        if ( pOther == _pNation || !Near[ pOther ] || !_PeaceOfferers[ pOther ] || !GetMatch().FindParticipant( pOther ) ||
             IsComputerNation( pOther ) || _Treaty[ pOther ] || _Breakers[ pOther ] || IsNationReady( pOther ) ||
             std::find( Targets.begin(), Targets.end(), pOther ) != Targets.end() || IsCommittedAgainst( pOther ) )
            continue;
        // The conversation is cleared first: a standing offer of a lasting
        // pact must not merge with this one.
        const CNationSet Pair( _pNation, pOther );
        PostAnswer( CAICommand::REJECT_SUGGESTION, Pair, false );
        // Both marks are set before any answer arrives. From here on CountPersonPartners includes
        // this person, and AsksAgainstPartner refuses suggestions to move against them unless they
        // are a member.
        _TreatyOffers[ pOther ] = true;
        _Treaty[ pOther ] = true;
        // The second argument is true here and false in OfferTreaty. It sets this pact apart from
        // the lasting one offered there.
        PostExpression( CAICommand::CREATE_EXPRESSION, Turn, StageOf( CStage::SUGGESTION ), Pair,
                        CNonAggressionPactExpression( false, true ) );
        PostAnswer( CAICommand::ACCEPT_SUGGESTION, Pair, true );
    }
}
