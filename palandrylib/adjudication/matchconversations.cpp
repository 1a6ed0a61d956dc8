/*
 * Files talks as expression sets under member set, turn and stage, and moves a deal along by
 * copying its terms to the next stage and emptying the one they left. Answers gather in the
 * conversation's accepting nations; once these equal the members, the open terms become the
 * confirmed set. After a phase, SettleDeals holds the confirmed sets of the previous order phase
 * against the orders stated as truth and merges the kept ones into the current turn. The single
 * deal steps end in Notify, which goes through the board; SettleDeals and ClearAcceptances do not
 * call it.
 */
#include "adjudication/matchconversations.h"

#include <utility>

#include "adjudication/agreementconflictfinder.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/nation.h"
#include "gamemodel/orderset.h"
#include "negotiation/expressions.h"
#include "negotiation/statement.h"

namespace
{
CStage StatedAsTruth()
{
    return CStage( CStage::TRUTH, nullptr );
}

// Only the five kinds of order count: a deal of nothing but alliances and pacts gives false, which
// SettleDeals passes on as bHeldOrders.
bool HoldsOrders( const CExpressionSet& Set )
{
    return !Set.GetMoves().IsEmpty() || !Set.GetOffensiveSupports().IsEmpty() ||
           !Set.GetDefensiveSupports().IsEmpty() || !Set.GetConvoys().IsEmpty() || !Set.GetHolds().IsEmpty();
}

// suggestion_seen = { recipient = { nations = {...} } turn = {...}
// nation = "<reader>" ... }: the members of a conversation that have read
// the terms on its table at that turn.
class CReadersNote : public CPersistent
{
public:
    // Each reader gets its own entry under the same key; ReadToken gathers them back one by one
    // into the set.
    void Write( CWriter& Writer ) const override
    {
        Writer.WriteObject( KW_recipient, _Members );
        Writer.WriteObject( KW_turn, _Turn );
        for ( const CNationRef& Reader : _Readers.GetNations() )
            Writer.WriteObject( KW_nation, Reader );
    }
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_recipient )
            ReadBlockValue( Parser, _Members );
        else if ( nKey == KW_turn )
            ReadBlockValue( Parser, _Turn );
        else if ( nKey == KW_nation )
        {
            CNationRef Reader;
            Reader.Read( Parser );
            // A reader that resolves to no nation is dropped, and the rest of the note still
            // counts.
            if ( Reader.Get() )
                _Readers.Add( Reader.Get() );
        }
        else
            CPersistent::ReadToken( Parser, nKey );
    }

    CNationSet _Members;
    TPalandryTime _Turn;
    CNationSet _Readers;
};
}

CMatchConversations::CMatchConversations( const TPalandryTime& Now, TOrderSet& Board ) : _Now( Now ), _Board( Board ) {}

// ---------------------------------------------------------------------------
// Conversations and statements

CConversation& CMatchConversations::Get( const CNationSet& Nations )
{
    for ( CConversation& Conversation : _Conversations )
        if ( Conversation.Equals( Nations ) )
            return Conversation;
    // New conversations go to the back only. That keeps the order in which they began, and
    // references handed out earlier stay valid, which a growing vector would not grant.
    _Conversations.emplace_back( Nations );
    return _Conversations.back();
}

CConversation* CMatchConversations::Find( const CNationSet& Nations )
{
    for ( CConversation& Conversation : _Conversations )
        if ( Conversation.Equals( Nations ) )
            return &Conversation;
    return nullptr;
}

std::vector<CConversation*> CMatchConversations::GetAllOf( const TNation* pNation )
{
    std::vector<CConversation*> Result;
    // A null pointer and the null nation both mean that no member is asked for, so nothing is
    // filtered out.
    bool bAll = !pNation || pNation == TNation::Null();
    for ( CConversation& Conversation : _Conversations )
        if ( bAll || Conversation.Contains( pNation ) )
            Result.push_back( &Conversation );
    return Result;
}

CExpressionSet& CMatchConversations::GetExpressionSet( const TPalandryTime& Turn, const CStage& Stage,
                                                       const CNationSet& Nations )
{
    return Get( Nations ).GetExpressionSet( Turn, Stage );
}

CExpressionSet& CMatchConversations::GetExpressionSet( const CDimension& Dimension )
{
    return GetExpressionSet( Dimension.GetTurn(), Dimension.GetStage(), Dimension.GetRecipients() );
}

// Unlike StoreExpressionSet, this neither places an order stated as truth on the board nor calls
// Notify; a caller that needs either has to see to it.
void CMatchConversations::AddExpression( const CExpression& Expression, const TPalandryTime& Turn,
                                         const CStage& Stage, const CNationSet& Nations )
{
    Get( Nations ).AddExpression( Expression, Turn, Stage );
}

void CMatchConversations::RemoveExpression( const CExpression& Expression, const TPalandryTime& Turn,
                                            const CStage& Stage, const CNationSet& Nations )
{
    Get( Nations ).RemoveExpression( Expression, Turn, Stage );
}

void CMatchConversations::StoreExpressionSet( const CExpressionSet& Set, const TPalandryTime& Turn,
                                              const CStage& Stage, const CNationSet& Nations )
{
    // Orders at the other stages remain talk: a suggested order goes into the set below without
    // touching the board.
    if ( Stage.GetStage() == CStage::TRUTH )
        for ( const CExpression* pExpression : Set.GetAll() )
            pExpression->AddToOrderSet( _Board );
    // Added to what the set already holds: two calls for the same turn and stage leave the terms
    // of both, whereas Suggest replaces the earlier ones.
    GetExpressionSet( Turn, Stage, Nations ).AddSet( Set );
    Notify();
}

void CMatchConversations::Notify()
{
    _Board.NotifyChanged();
}

// ---------------------------------------------------------------------------
// Deals

CExpressionSet& CMatchConversations::GetDealSet( CConversation& Conversation, int nStage )
{
    // _Now refers to the match's own turn, so the same call reaches a different set once the match
    // has moved on. A deal of an earlier turn has to be asked for with that turn, as SettleDeals
    // does.
    return Conversation.GetExpressionSet( _Now, CStage( nStage, nullptr ) );
}

void CMatchConversations::DeleteDraft( const CNationSet& Members, const CStage& DraftStage )
{
    // The set is emptied, not taken out, so the conversation still has one for this turn and
    // stage.
    Get( Members ).GetExpressionSet( _Now, DraftStage ) = CExpressionSet();
    Notify();
}

void CMatchConversations::Suggest( const CNationSet& Members, const CExpressionSet& Set, TNation* pSuggester )
{
    CConversation& Conversation = Get( Members );
    // New terms replace the old ones whole, and the acceptances start again with the suggester
    // alone. With members A, B and C and a suggestion by A, the accepting set becomes {A}, and B
    // and C still have to answer. Without a suggester it starts empty.
    GetDealSet( Conversation, CStage::SUGGESTION ) = Set;
    CNationSet Accepting;
    if ( pSuggester && pSuggester != TNation::Null() )
        Accepting.Add( pSuggester );
    Conversation.SetAcceptingNations( Accepting );
    Notify();
}

CMatchConversations::EAnswer CMatchConversations::AcceptSuggestion( const CNationSet& Members, TNation* pNation,
                                                                    bool bAccept )
{
    CConversation& Conversation = Get( Members );
    // These references are used again after GetDealSet may have created the confirmed set, so the
    // code relies on a conversation keeping its sets in place while others are added.
    CExpressionSet& Suggestion = GetDealSet( Conversation, CStage::SUGGESTION );
    CExpressionSet& Ultimatum = GetDealSet( Conversation, CStage::ULTIMATUM );
    const bool bUltimatum = !Ultimatum.IsEmpty();
    const bool bSuggestion = !Suggestion.IsEmpty();
    // With nothing on the table the answer leaves the acceptances as they are, and the board's
    // listeners are not told.
    if ( !bUltimatum && !bSuggestion )
        return ANSWER_IGNORED;
    if ( !pNation || TNation::Null() == pNation )
        OnAssertionFailed( "TNation::Null() != pInitiator", __FILE__, __LINE__ );
    pNation = pNation ? pNation : TNation::Null();
    CNationSet Accepting( Conversation.GetAcceptingNations() );
    // A repeated acceptance is only logged and then handled like a first one.
    if ( bAccept && Accepting.Contains( pNation ) )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Match: Double accept! this is wrong... ";
    if ( bAccept )
        Accepting.Add( pNation );
    else
        Accepting.Remove( pNation );
    // A conversation without members has nobody who could agree.
    const bool bConfirmed = Conversation.GetSize() > 0 && Accepting.Equals( Conversation );
    // Exact equality with the members decides. With members {A, B}, a yes from A records {A}; a
    // yes from B then makes {A, B} and confirms the deal. Had A withdrawn in between, B's yes
    // would give {B} and only be recorded.
    if ( bConfirmed )
    {
        CExpressionSet& Confirmed = GetDealSet( Conversation, CStage::CONFIRMED );
        // An open ultimatum goes first: its terms are confirmed, and a suggestion that stands
        // beside it is neither confirmed nor cleared.
        if ( bUltimatum )
        {
            Confirmed = Ultimatum;
            Ultimatum = CExpressionSet();
        }
        else
        {
            Confirmed = Suggestion;
            Suggestion = CExpressionSet();
        }
        // The owner is the first nation of the accepting set, which need not be the one that
        // suggested the terms or answered last. SettleDeals hands it on as pOwner.
        Confirmed.SetOwner( Accepting.GetNations().IsEmpty() ? TNation::Null()
                                                             : Accepting.GetNations()[ 0 ].Get() );
        // The answers belonged to the terms just taken off the table. Left standing, they would
        // count for an ultimatum made later, because MakeUltimatum keeps the acceptances it finds.
        Conversation.SetAcceptingNations( CNationSet() );
    }
    else
        Conversation.SetAcceptingNations( Accepting );
    Notify();
    return bConfirmed ? ANSWER_CONFIRMED : ANSWER_RECORDED;
}

void CMatchConversations::RejectSuggestion( const CNationSet& Members, TNation* )
{
    CConversation& Conversation = Get( Members );
    GetDealSet( Conversation, CStage::SUGGESTION ) = CExpressionSet();
    CExpressionSet& Ultimatum = GetDealSet( Conversation, CStage::ULTIMATUM );
    // Turning down an ultimatum also costs the members their confirmed deal of this turn; turning
    // down a mere suggestion leaves that deal as it was.
    if ( !Ultimatum.IsEmpty() )
    {
        GetDealSet( Conversation, CStage::CONFIRMED ) = CExpressionSet();
        Ultimatum = CExpressionSet();
    }
    Conversation.SetAcceptingNations( CNationSet() );
    Notify();
}

void CMatchConversations::MakeUltimatum( const CNationSet& Members, TNation* )
{
    CConversation& Conversation = Get( Members );
    CExpressionSet& Suggestion = GetDealSet( Conversation, CStage::SUGGESTION );
    // The terms move over whole and replace an earlier ultimatum; with no suggestion open, the
    // ultimatum ends up empty. The accepting nations are not reset, so whoever agreed to the
    // suggestion already counts as agreeing to the ultimatum.
    GetDealSet( Conversation, CStage::ULTIMATUM ) = Suggestion;
    Suggestion = CExpressionSet();
    Notify();
}

void CMatchConversations::ReplaceDraft( const CNationSet& Members, const CStage& Source, const CStage& Target )
{
    CConversation& Conversation = Get( Members );
    // Copied by value first, because asking for the target may create its set, and the terms must
    // not depend on what that does to the source. The source keeps its terms, unlike the
    // suggestion in MakeUltimatum.
    CExpressionSet Copy( Conversation.GetExpressionSet( _Now, Source ) );
    Conversation.GetExpressionSet( _Now, Target ) = Copy;
    Notify();
}

void CMatchConversations::CancelDeal( const CNationSet& Members, TNation* )
{
    // Only the confirmed terms go; an open suggestion or ultimatum stays on the table with its
    // acceptances.
    GetDealSet( Get( Members ), CStage::CONFIRMED ) = CExpressionSet();
    Notify();
}

void CMatchConversations::EndAlliance( const CNationSet& Members, TNation* )
{
    CExpressionSet& Confirmed = GetDealSet( Get( Members ), CStage::CONFIRMED );
    // The changes go into a copy that is assigned after the last loop: the loops walk the lists of
    // Confirmed, and removing from those on the way would disturb the walk.
    CExpressionSet Result( Confirmed );
    // A term that is not permanent is swapped for a newly built one and not merely removed, so the
    // deal keeps an entry of that kind. Permanent terms stay untouched. The two loops below follow
    // the same pattern.
    for ( const CAllianceExpression& Alliance : Confirmed.GetAlliances() )
        if ( !Alliance.IsPermanent() )
        {
            Result.RemoveAlliance( Alliance );
            Result.AddAlliance( CAllianceExpression( false, true ) );
        }
    for ( const CNonAggressionPactExpression& Pact : Confirmed.GetNonAggressionPacts() )
        if ( !Pact.IsPermanent() )
        {
            Result.RemoveNonAggressionPact( Pact );
            Result.AddNonAggressionPact( CNonAggressionPactExpression( false, true ) );
        }
    for ( const COffensiveAllianceExpression& Alliance : Confirmed.GetOffensiveAlliances() )
        if ( !Alliance.IsPermanent() )
        {
            Result.RemoveOffensiveAlliance( Alliance );
            // This kind has a target, which is carried over so that the replacement still names
            // the same one.
            Result.AddOffensiveAlliance( COffensiveAllianceExpression( Alliance.GetTarget(), false, true ) );
        }
    Confirmed = Result;
    Notify();
}

void CMatchConversations::ClearAcceptances()
{
    // Only the answers go; the suggestions and ultimatums they were given to keep their terms.
    for ( CConversation& Conversation : _Conversations )
        Conversation.SetAcceptingNations( CNationSet() );
}

bool CMatchConversations::IsDealBroken( const TPalandryTime& Turn, CConversation& Conversation,
                                        const CExpressionSet& World )
{
    const CExpressionSet& Agreed = Conversation.GetExpressionSet( Turn, CStage( CStage::CONFIRMED, nullptr ) );
    const CNationSet Members( Conversation );
    for ( const CNationRef& Member : Members.GetNations() )
    {
        TNation* pMember = Member.Get();
        // A member that stated no orders gets an empty set here and is checked like the others.
        // This may append a conversation to the deque, which leaves Conversation and Agreed valid.
        const CExpressionSet& Orders = GetExpressionSet( Turn, StatedAsTruth(), CNationSet( pMember ) );
        CAgreementConflictFinder Finder( &Agreed, &Orders, &World, pMember, &Members, true );
        // One conflict of one member breaks the deal for all, so the remaining members are not
        // looked at.
        if ( Finder.Find().GetCount() > 0 )
            return true;
    }
    return false;
}

std::vector<CMatchConversations::TSettledDeal> CMatchConversations::SettleDeals( const CNationSet& AllNations )
{
    std::vector<TSettledDeal> Settled;
    const TPalandryTime Now = _Now;
    // The match's turn must have moved on before this is called: deals are looked up at the order
    // phase before it, and kept ones are carried into it.
    const TPalandryTime Previous = Now.GetPreviousOrderPhase();
    const CStage Confirmed( CStage::CONFIRMED, nullptr );
    // Settling may add conversations (a member's own orders); those hold no
    // deal, and the deque keeps every conversation in place.
    const size_t nCount = _Conversations.size();
    for ( size_t i = 0; i < nCount; ++i )
    {
        CConversation& Conversation = _Conversations[ i ];
        // Asked first because GetExpressionSet would create an empty confirmed set in each
        // conversation that has none.
        if ( !Conversation.HasStatement( Previous, Confirmed ) )
            continue;
        // A copy, so that the owner and the orders reported below are those of the terms as
        // agreed, whatever Merge does to the conversation.
        const CExpressionSet Deal( Conversation.GetExpressionSet( Previous, Confirmed ) );
        if ( Deal.IsEmpty() )
            continue;
        const CExpressionSet& World = GetExpressionSet( Previous, StatedAsTruth(), AllNations );
        const bool bKept = !IsDealBroken( Previous, Conversation, World );
        // A broken deal carries nothing into the current turn but is still reported, with bKept
        // false.
        if ( bKept )
            Conversation.Merge( Now );
        Settled.push_back( TSettledDeal{ CNationSet( Conversation ), Deal.GetOwner(), bKept, HoldsOrders( Deal ) } );
    }
    return Settled;
}

// ---------------------------------------------------------------------------
// The document's entries

void CMatchConversations::Write( CWriter& Writer ) const
{
    for ( const CConversation& Conversation : _Conversations )
        Conversation.Write( Writer );
    // Who has read the terms on the table, after the terms themselves.
    for ( const CConversation& Conversation : _Conversations )
    {
        // One note at most per conversation, for its read turn alone; a conversation without
        // readers at that turn writes none.
        const CNationSet Readers = Conversation.GetReaders( Conversation.GetReadTurn() );
        if ( Readers.GetSize() > 0 )
        {
            CReadersNote Note;
            Note._Members = Conversation.GetNations();
            Note._Turn = Conversation.GetReadTurn();
            Note._Readers = Readers;
            Writer.WriteObject( KW_suggestion_seen, Note );
        }
    }
}

bool CMatchConversations::ReadToken( CParser& Parser, int nKey )
{
    // True means that the key belonged here, not that its block could be read or used: a readers'
    // note that is left out still counts as handled.
    if ( nKey == KW_expression )
        ReadStatement( Parser );
    else if ( nKey == KW_suggestion_seen )
        ReadReaders( Parser );
    else
        return false;
    return true;
}

void CMatchConversations::ReadStatement( CParser& Parser )
{
    CStatement Statement;
    // Stored only when the block could be read. The set is replaced, not added to, so of two
    // statements with the same members, turn and stage the later one stands.
    if ( ReadBlockValue( Parser, Statement ) )
    {
        const CDimension& Dimension = Statement.GetDimension();
        Get( Dimension.GetRecipients() ).GetExpressionSet( Dimension.GetTurn(), Dimension.GetStage() ) =
            std::move( Statement.GetExpressionSet() );
    }
}

void CMatchConversations::ReadReaders( CParser& Parser )
{
    CReadersNote Note;
    if ( ReadBlockValue( Parser, Note ) )
    {
        // Noted only for terms that are on the table of that turn: the note
        // of a game whose talks were left out notes nothing.
        CConversation* pConversation = Note._Members.GetSize() > 0 ? Find( Note._Members ) : nullptr;
        // The conversation was looked up with Find, not Get, so that a note cannot bring a
        // conversation into being. Statements therefore have to come before the notes, which is
        // the order Write keeps.
        const CExpressionSet* pOpen = pConversation ? pConversation->FindOpenSuggestion( Note._Turn ) : nullptr;
        if ( pOpen )
        {
            // A copy, because pOpen points into the very conversation that NoteReader is called on
            // in the loop.
            const CExpressionSet Terms( *pOpen );
            for ( const CNationRef& Reader : Note._Readers.GetNations() )
                pConversation->NoteReader( Note._Turn, Terms, Reader.Get() );
        }
        else
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "A note of readers without terms on the table is left out" << std::endl;
    }
}
