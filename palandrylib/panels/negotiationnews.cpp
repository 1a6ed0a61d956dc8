/*
 * Works out what became of the suggestions in a nation's conversations by comparing snapshots.
 * Look builds a fresh state for each conversation, sets it against the one kept under the key of
 * its members, turns the differences into steps and then stores the new state over the old.
 * GetLastStep and GetSteps read those kept states, so they are only as recent as the last Look. A
 * withdrawal has to be noted before the Look that finds the suggestion gone, or that Look tells a
 * refusal. TakeUnread empties the list that Look fills.
 */
#include "panels/negotiationnews.h"

#include <algorithm>

#include "adjudication/match.h"
#include "foundation/internationalizedtext.h"
#include "gamemodel/nation.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"

namespace
{
const char* const CONTEXT = "panels\\negotiationnews.cpp";

// The set of a stage in the turn, or null when the conversation has none
// (looking never makes one).
const CExpressionSet* Find( CConversation& Conversation, const TPalandryTime& Turn, int nStage )
{
    const CStage Stage( nStage, nullptr );
    if ( !Conversation.HasStatement( Turn, Stage ) )
        return nullptr;
    return &Conversation.GetExpressionSet( Turn, Stage );
}

// A missing set and an empty one count alike: nothing is on the table.
bool HoldsAny( const CExpressionSet* pSet )
{
    return pSet && !pSet->IsEmpty();
}
} // namespace

// Sorting makes the key independent of the order of the members: France and England give
// "England/France/" either way round. References without a nation are left out.
std::string CNegotiationNews::KeyOf( const CNationSet& Members )
{
    std::vector<std::string> Names;
    for ( const CNationRef& Ref : Members.GetNations() )
        if ( Ref.Get() )
            Names.emplace_back( Ref.Get()->GetName().GetCharPtr() );
    std::sort( Names.begin(), Names.end() );
    std::string Key;
    for ( const std::string& Name : Names )
        Key += Name + "/";
    return Key;
}

void CNegotiationNews::NoteWithdrawal( const CNationSet& Members )
{
    // Only noted here. The next Look that finds this conversation without an open suggestion uses
    // the key and removes it.
    _Withdrawn.push_back( KeyOf( Members ) );
}

std::vector<CNationSet> CNegotiationNews::TakeUnread()
{
    // The swap leaves the member's list empty, which is why each entry is handed out once.
    std::vector<CNationSet> Unread;
    Unread.swap( _Unread );
    return Unread;
}

// Without a local nation nothing is compared and the kept states stay as they are. A conversation
// met for the first time is compared with an empty state, so a suggestion already standing in it
// counts as newly opened.
std::vector<CNegotiationNews::SNews> CNegotiationNews::Look( Match& Game, TNation* pLocal )
{
    std::vector<SNews> News;
    if ( !pLocal || pLocal == TNation::Null() )
        return News;
    const TPalandryTime Turn = Game.GetTurn();
    // A new turn starts its talks afresh: what stood before is no news.
    const bool bQuiet = !_bLooked || !( Turn == _Turn );
    // This also drops the told steps and last steps of the turn before, so GetSteps starts empty
    // again.
    if ( bQuiet )
        _States.clear();
    _bLooked = true;
    _Turn = Turn;
    for ( CConversation* pConversation : Game.GetConversations().GetAllOf( pLocal ) )
    {
        // With fewer than two members there is nobody to put a suggestion to.
        if ( !pConversation || pConversation->GetSize() < 2 )
            continue;
        const CNationSet Members = pConversation->GetNations();
        const std::string Key = KeyOf( Members );
        SState Now;
        // A suggestion and an ultimatum both count as terms on the table.
        Now.bOpen = HoldsAny( Find( *pConversation, Turn, CStage::SUGGESTION ) ) ||
                    HoldsAny( Find( *pConversation, Turn, CStage::ULTIMATUM ) );
        Now.Accepting = pConversation->GetAcceptingNations();
        Now.Readers = pConversation->GetReaders( Turn );
        if ( const CExpressionSet* pOpen = pConversation->FindOpenSuggestion( Turn ) )
            for ( const CExpression* pExpression : pOpen->GetAll() )
                Now.Open.push_back( pExpression );
        if ( const CExpressionSet* pConfirmed = Find( *pConversation, Turn, CStage::CONFIRMED ) )
            for ( const CExpression* pExpression : pConfirmed->GetAll() )
                Now.Confirmed.push_back( pExpression );
        // A new key gets an empty state here. The reference stays valid through this round, and
        // the history is carried from it into Now, because Now replaces it whole at the end.
        SState& Before = _States[Key];
        Now.pSuggester = Before.pSuggester;
        Now.eLast = Before.eLast;
        Now.Told = Before.Told;
        // The mark holds only for the same expression objects in the same order; other terms must
        // be given to the player again.
        Now.bReadGiven = Before.bReadGiven && Now.Open == Before.Open;
        CNationSet Others;
        for ( const CNationRef& Ref : Members.GetNations() )
            if ( Ref.Get() && Ref.Get() != pLocal )
                Others.Add( Ref.Get() );
        // The last step is set even on a quiet look, so the panel's word is right although no news
        // is told and nothing enters Told.
        auto Tell = [&]( EStep eStep, TNation* pNation ) {
            Now.eLast = eStep;
            if ( bQuiet )
                return;
            News.push_back( SNews{ eStep, Others, pNation } );
            Now.Told.push_back( News.back() );
        };
        // The others who read the player's suggestion since the last look.
        auto TellReaders = [&]( const CNationSet& Known ) {
            if ( Now.pSuggester != pLocal )
                return;
            for ( const CNationRef& Ref : Now.Readers.GetNations() )
                if ( Ref.Get() && Ref.Get() != pLocal && !Known.Contains( Ref.Get() ) )
                    Tell( STEP_SEEN, Ref.Get() );
        };
        const auto Withdrawn = std::find( _Withdrawn.begin(), _Withdrawn.end(), Key );
        // The three branches cover terms appearing, staying and going. A conversation closed at
        // both looks tells nothing.
        if ( !Before.bOpen && Now.bOpen )
        {
            // Right after a suggestion its maker is the one nation accepting.
            Now.pSuggester = Now.Accepting.GetSize() > 0 ? Now.Accepting.GetNations()[0].Get() : nullptr;
            if ( Now.pSuggester == pLocal )
                Tell( STEP_SENT, pLocal );
            else
                Tell( STEP_RECEIVED, Now.pSuggester );
            TellReaders( CNationSet() );
        }
        else if ( Before.bOpen && Now.bOpen )
        {
            // Other terms on the table are made by the one nation accepting
            // them, and nobody has read them yet.
            const bool bNewTerms = Now.Open != Before.Open;
            // With two nations already accepting the new terms, their maker can't be told from the
            // set, so the earlier suggester is kept.
            if ( bNewTerms && Now.Accepting.GetSize() == 1 )
                Now.pSuggester = Now.Accepting.GetNations()[0].Get();
            // Readers of the old terms have not read the new ones. With new terms each reader
            // found is therefore told; otherwise only those missing at the last look are.
            TellReaders( bNewTerms ? CNationSet() : Before.Readers );
            for ( const CNationRef& Ref : Now.Accepting.GetNations() )
                if ( Ref.Get() && Ref.Get() != pLocal && !Before.Accepting.Contains( Ref.Get() ) )
                    Tell( STEP_ACCEPTED, Ref.Get() );
        }
        else if ( Before.bOpen && !Now.bOpen )
        {
            // Agreement is tested first, so a deal that came about wins over a withdrawal noted
            // for the same members. The comparison with the earlier list keeps a deal already
            // confirmed this turn from passing as new when a later suggestion is turned down.
            if ( !Now.Confirmed.empty() && Now.Confirmed != Before.Confirmed )
                Tell( STEP_AGREED, nullptr );
            else if ( Withdrawn != _Withdrawn.end() )
                Tell( STEP_WITHDRAWN, pLocal );
            else
            {
                // Read and turned down between two looks: the reading is
                // told first, unless it was told since the suggestion went.
                bool bSeenTold = false;
                // Goes back from the newest step and stops at the last "sent", so a reading told
                // of an earlier suggestion does not count.
                for ( auto it = Now.Told.rbegin(); it != Now.Told.rend() && it->eStep != STEP_SENT; ++it )
                    bSeenTold = bSeenTold || it->eStep == STEP_SEEN;
                const CNationSet Readers = pConversation->GetLastReaders( Turn );
                if ( Now.pSuggester == pLocal && !bSeenTold )
                    for ( const CNationRef& Ref : Readers.GetNations() )
                        if ( Ref.Get() && Ref.Get() != pLocal )
                            Tell( STEP_SEEN, Ref.Get() );
                Tell( STEP_REFUSED, nullptr );
            }
        }
        // The note is used up once the suggestion is gone, whichever step was told, so it can't
        // mark the end of a later one. While the suggestion is still open the note waits.
        if ( Withdrawn != _Withdrawn.end() && !Now.bOpen )
            _Withdrawn.erase( Withdrawn );
        if ( !Now.bOpen )
            Now.pSuggester = nullptr;
        // Terms put to the player are shown to him by this look.
        if ( Now.bOpen && Now.pSuggester != pLocal && !Now.Readers.Contains( pLocal ) && !Now.bReadGiven )
        {
            // This runs on quiet looks too: terms already on the table at the first look still
            // have to be noted as read.
            _Unread.push_back( Members );
            Now.bReadGiven = true;
        }
        // Must stay last, since the comparisons above need the old state.
        Before = Now;
    }
    return News;
}

CNegotiationNews::EStep CNegotiationNews::GetLastStep( const CNationSet& Members ) const
{
    // Looks the key up without adding it, so asking about an unknown conversation leaves no state
    // behind.
    const auto Found = _States.find( KeyOf( Members ) );
    return Found == _States.end() ? STEP_NONE : Found->second.eLast;
}

std::vector<CNegotiationNews::SNews> CNegotiationNews::GetSteps( const CNationSet& Members ) const
{
    const auto Found = _States.find( KeyOf( Members ) );
    return Found == _States.end() ? std::vector<SNews>() : Found->second.Told;
}

CString CNegotiationNews::Describe( const SNews& News, const CGrammar& Language )
{
    const char* pKey = nullptr;
    switch ( News.eStep )
    {
    case STEP_SENT: pKey = "Your suggestion has reached $nations$."; break;
    case STEP_SEEN: pKey = "$nation$ has seen your suggestion."; break;
    case STEP_RECEIVED: pKey = "$nation$ makes you a suggestion."; break;
    case STEP_ACCEPTED: pKey = "$nation$ accepts the suggestion."; break;
    case STEP_AGREED: pKey = "Deal made with $nations$."; break;
    case STEP_REFUSED: pKey = "The suggestion to $nations$ was turned down."; break;
    case STEP_WITHDRAWN: pKey = "You took back your suggestion to $nations$."; break;
    default: return CString();
    }
    // The English sentence is itself the key of the translation; its $...$ marks are filled in
    // afterwards.
    CInternationalizedText Text = CString( CONTEXT ).Localise( CString( pKey ) );
    Text.SetTextArgument( CString( "nations" ), News.Others.GetPhrase() );
    // An agreement and a refusal carry no nation, and their sentences have no $nation$ mark to
    // fill.
    if ( News.pNation && News.pNation != TNation::Null() )
        Text.SetTextArgument( CString( "nation" ), News.pNation->GetScreenName() );
    return Text.GetText( Language );
}

CString CNegotiationNews::DescribeState( EStep eStep, const CGrammar& Language )
{
    const char* pKey = nullptr;
    switch ( eStep )
    {
    case STEP_SENT: pKey = "Suggested"; break;
    case STEP_SEEN: pKey = "Seen"; break;
    case STEP_RECEIVED: pKey = "Suggestion to you"; break;
    case STEP_ACCEPTED: pKey = "Accepted in part"; break;
    case STEP_AGREED: pKey = "Agreed"; break;
    case STEP_REFUSED: pKey = "Turned down"; break;
    case STEP_WITHDRAWN: pKey = "Taken back"; break;
    default: return CString();
    }
    return CString( CONTEXT ).Localise( CString( pKey ) ).GetText( Language );
}
