/*
 * Carries the steps of a negotiation between a set of nations, from draft over suggestion and
 * acceptance to a deal, its end, or its conversion into orders. Write puts a command out as keyed
 * tokens and ReadToken takes them back; IsValid then judges the step by its sender, and Execute
 * changes the conversations of the world's match. Execute mostly relies on IsValid having been
 * asked before, as it does not look at the sender again. The commands share no state with each
 * other except through the match and the sound player. A bundle holds several steps, hands its own
 * sender and session to them and runs them as one command.
 */
#include "gamecommands/dealcommands.h"

#include <functional>
#include <type_traits>

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/nation.h"
#include "gamecommands/commands.h"
#include "gamecommands/sounds.h"
#include "gamecommands/suggestionseen.h"
#include "gameworld/gameworld.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "system/sound.h"

namespace
{
// The path of this source file goes into the lookup along with the key. The keys are the English
// texts themselves, so a changed wording is also a changed key.
CInternationalizedText Localise( const char* pKey )
{
    return CString( __FILE__ ).Localise( CString( pKey ) );
}

// The block of additional commands of a bundle: each key names a command.
class CCommandListReader : public CPersistent
{
public:
    explicit CCommandListReader( std::function<void( CParser&, int )> Read ) : _Read( std::move( Read ) ) {}
    // Hands every key to the callback and none to the base class, so the callback alone decides
    // what becomes of a key it does not know.
    void ReadToken( CParser& Parser, int nKey ) override { _Read( Parser, nKey ); }

private:
    std::function<void( CParser&, int )> _Read;
};

// A missing nation comes in two forms, a null pointer and the TNation::Null() object. Both have to
// be ruled out before a nation is used as a party or as an index.
bool IsRealNation( const TNation* pNation )
{
    return pNation && pNation != TNation::Null();
}
}

// ---------------------------------------------------------------------------

CConversationCommand::CConversationCommand( int nType ) : CCommand( nType ), _nType( nType ) {}

CConversationCommand::CConversationCommand( int nType, CGameWorld* pWorld, const CNationSet& Nations )
    : CCommand( nType ), _nType( nType ), _Game( pWorld ), _Nations( Nations )
{
    // The pointer is tested again below because the run may go on after a failed assertion. The
    // session name is taken from the world, so that the command belongs to the same session as the
    // game it refers to.
    MORVANE_ASSERT( pWorld );
    if ( pWorld )
        _SessionName = pWorld->GetSessionName();
}

// The common part comes first, then whatever the derived class adds through WriteMembers. A
// derived command therefore overrides only WriteMembers, while for reading it overrides ReadToken
// and passes on the keys it does not know.
void CConversationCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Game.Write( Writer );
    Writer.WriteObject( KW_recipient, _Nations );
    WriteMembers( Writer );
}

void CConversationCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_game )
        _Game.Read( Parser );
    else if ( nKey == KW_recipient )
        Parser.ReadObject( _Nations );
    else
        COrder::ReadToken( Parser, nKey );
}

// Gives null without a world and for fewer than two nations; an empty set or a single nation is
// not even looked up. Callers use the result as the test that the step has something to act on.
CConversation* CConversationCommand::FindConversation() const
{
    CGameWorld* pWorld = World();
    return pWorld && _Nations.GetSize() >= 2 ? pWorld->GetMatch()->GetConversations().Find( _Nations ) : nullptr;
}

// The test for a step by a client: the conversation exists, the nation is a real one and takes
// part in it, and the sender may speak for that nation. FindConversation has to stay first,
// because its success also proves that pWorld is not null for the last call.
bool CConversationCommand::IsStepOf( const TNation* pNation ) const
{
    CGameWorld* pWorld = World();
    return FindConversation() && IsRealNation( pNation ) && _Nations.Contains( pNation ) &&
           pWorld->MaySpeakForNation( GetSenderId(), pNation );
}

// The texts passed in hold the placeholder $nations$, which stands for the phrase of the
// conversation's nations.
CInternationalizedText CConversationCommand::WithNations( const char* pKey ) const
{
    return LocaliseWithValue( CString( __FILE__ ), CString( pKey ), _Nations.GetPhrase() );
}

CInternationalizedText CConversationCommand::GetSubtitle() const
{
    return Localise( " " );
}

// ---------------------------------------------------------------------------

CNationStepCommand::CNationStepCommand( int nType, int nNationKey ) : CConversationCommand( nType ), _nNationKey( nNationKey ) {}

CNationStepCommand::CNationStepCommand( int nType, int nNationKey, CGameWorld* pWorld, const CNationSet& Nations,
                                        TNation* pNation )
    : CConversationCommand( nType, pWorld, Nations ), _nNationKey( nNationKey ), _Nation( pNation )
{
}

// One class serves four steps that differ in the key of the acting nation: rejector, promoter or
// breaker. The key is a member set at construction and is not itself written.
void CNationStepCommand::WriteMembers( CWriter& Writer ) const
{
    Writer.WriteObject( _nNationKey, _Nation );
}

void CNationStepCommand::ReadToken( CParser& Parser, int nKey )
{
    // Compared with the member and not with a fixed keyword, so an object made with another step's
    // key would pass its nation on to the base class unread.
    if ( nKey == _nNationKey )
        _Nation.Read( Parser );
    else
        CConversationCommand::ReadToken( Parser, nKey );
}

// Tells whether the player at this machine should hear a step. Only the first local nation is
// asked about; without one the machine stays silent. pAlso names one more nation that hears the
// step even if it is not among the conversation's nations.
bool CConversationCommand::IsHeardHere( const CGameWorld& World, const TNation* pAlso ) const
{
    TNation* pLocal = World.GetFirstLocalNation();
    if ( !pLocal || pLocal == TNation::Null() )
        return false;
    // A null pAlso matches nothing here, because a null pLocal has already been turned away above.
    return _Nations.Contains( pLocal ) || pLocal == pAlso;
}

void CConversationCommand::PlayForLocalPlayer( const CGameWorld& World, int nSound ) const
{
    if ( IsHeardHere( World ) )
        GetSound()->Play( nSound );
}

// Carries out whichever of the four steps _nType names. It does not check the acting nation or the
// sender; that is the work of IsValid.
void CNationStepCommand::Execute()
{
    CGameWorld* pWorld = World();
    if ( !pWorld )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Dropped a negotiation step: there is no game world here" << std::endl;
        return;
    }
    Match& Game = *pWorld->GetMatch();
    // Each case plays its sound before the change, so the sound does not depend on what the
    // conversations make of the step. Breaking a deal and ending an alliance share one sound.
    switch ( _nType )
    {
    case KW_reject_suggestion:
        PlayForLocalPlayer( *pWorld, SOUND_SUGGESTION_DISMISSED );
        Game.GetConversations().RejectSuggestion( _Nations, _Nation.Get() );
        break;
    case KW_make_ultimatum:
        PlayForLocalPlayer( *pWorld, SOUND_SUGGESTION_CHANGE );
        Game.GetConversations().MakeUltimatum( _Nations, _Nation.Get() );
        break;
    case KW_unilaterally_cancel_deal:
        PlayForLocalPlayer( *pWorld, SOUND_DEAL_BROKEN );
        Game.GetConversations().CancelDeal( _Nations, _Nation.Get() );
        break;
    case KW_end_alliance_notice:
        PlayForLocalPlayer( *pWorld, SOUND_DEAL_BROKEN );
        Game.GetConversations().EndAlliance( _Nations, _Nation.Get() );
        break;
    default: break;
    }
}

// The type and nation key go through the constructor, since ReadToken and Execute depend on them.
// Session name and sender are not copied here; whoever holds the copy sets them, as
// CBundledCommand does for its parts.
COrder* CNationStepCommand::Clone( const CString& ) const
{
    CNationStepCommand* pCopy = new CNationStepCommand( _nType, _nNationKey );
    pCopy->_Game = _Game;
    pCopy->_Nations = _Nations;
    pCopy->_Nation = _Nation;
    return pCopy;
}

bool CNationStepCommand::IsValid() const
{
    // For a sender that passes IsTrustedSender an existing conversation is enough. Any other
    // sender must also speak for the acting nation, and that nation must be a party.
    if ( CGameWorld::IsTrustedSender( GetSenderId() ) )
        return FindConversation() != nullptr;
    return IsStepOf( _Nation.Get() );
}

// An ultimatum stands when the expression set at the ultimatum stage of the current turn is not
// empty for these nations. The stage is built without an initiator, unlike a draft, which belongs
// to one nation. Without a world the answer is false.
bool CNationStepCommand::UltimatumStands() const
{
    CGameWorld* pWorld = World();
    return pWorld && !pWorld->GetMatch()
                          ->GetConversations()
                          .GetExpressionSet( pWorld->GetTurn(), CStage( CStage::ULTIMATUM, nullptr ), _Nations )
                          .IsEmpty();
}

// Rejecting has two wordings, chosen at the moment the title is asked for: the same command reads
// REJECT ULTIMATUM once an ultimatum stands. The default covers the one remaining type, the end of
// an alliance.
CInternationalizedText CNationStepCommand::GetTitle() const
{
    switch ( _nType )
    {
    case KW_reject_suggestion: return Localise( UltimatumStands() ? "REJECT ULTIMATUM" : "REJECT" );
    case KW_make_ultimatum: return Localise( "MAKE ULTIMATUM" );
    case KW_unilaterally_cancel_deal: return Localise( "BREAK AGREEMENT" );
    default: return Localise( "END ALLIANCE" );
    }
}

CInternationalizedText CNationStepCommand::GetTooltip() const
{
    switch ( _nType )
    {
    case KW_reject_suggestion:
        return WithNations( UltimatumStands() ? "This will reject the ultimatum. All agreements between $nations$ will be canceled."
                                              : "This will reject the suggestion between $nations$." );
    case KW_make_ultimatum:
        return WithNations( "This will upgrade from suggestion to ultimatum. If any nation rejects all agreements between "
                            "$nations$ are off." );
    case KW_unilaterally_cancel_deal: return WithNations( "Unilaterally cancel all agreements between $nations$." );
    default:
        return WithNations( "This will irrevocably invoke the escape clause for the alliance between $nations$ declaring "
                            "that the alliance will be invalid NEXT turn." );
    }
}

// This and the next three functions pair a command type with the key of its acting nation. The
// pairs must agree with those in RegisterDealCommandPrototypes, else the reading side would not
// recognise the nation. The caller receives a newly allocated command.
CNationStepCommand* MakeRejectSuggestion( CGameWorld* pWorld, const CNationSet& Nations, TNation* pRejector )
{
    return new CNationStepCommand( KW_reject_suggestion, KW_rejector, pWorld, Nations, pRejector );
}

CNationStepCommand* MakeUltimatum( CGameWorld* pWorld, const CNationSet& Nations, TNation* pPromoter )
{
    return new CNationStepCommand( KW_make_ultimatum, KW_promoter, pWorld, Nations, pPromoter );
}

CNationStepCommand* MakeCancelDeal( CGameWorld* pWorld, const CNationSet& Nations, TNation* pBreaker )
{
    return new CNationStepCommand( KW_unilaterally_cancel_deal, KW_breaker, pWorld, Nations, pBreaker );
}

CNationStepCommand* MakeEndAllianceNotice( CGameWorld* pWorld, const CNationSet& Nations, TNation* pBreaker )
{
    return new CNationStepCommand( KW_end_alliance_notice, KW_breaker, pWorld, Nations, pBreaker );
}

// ---------------------------------------------------------------------------

CDeleteDraft::CDeleteDraft() : CConversationCommand( KW_deletedraft ) {}

CDeleteDraft::CDeleteDraft( CGameWorld* pWorld, const CNationSet& Nations, const CStage& DraftStage )
    : CConversationCommand( KW_deletedraft, pWorld, Nations ), _Stage( DraftStage )
{
}

// No acting nation is written apart from the stage: the initiator inside the draft stage says
// whose draft it is, and IsValid takes the nation from there.
void CDeleteDraft::WriteMembers( CWriter& Writer ) const
{
    Writer.WriteObject( KW_stage, _Stage );
}

void CDeleteDraft::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_stage )
        Parser.ReadObject( _Stage );
    else
        CConversationCommand::ReadToken( Parser, nKey );
}

// Makes no sound, unlike the other steps in a conversation, and does nothing when there is no
// world.
void CDeleteDraft::Execute()
{
    if ( CGameWorld* pWorld = World() )
        pWorld->GetMatch()->GetConversations().DeleteDraft( _Nations, _Stage );
}

COrder* CDeleteDraft::Clone( const CString& ) const
{
    CDeleteDraft* pCopy = new CDeleteDraft();
    pCopy->_Game = _Game;
    pCopy->_Nations = _Nations;
    pCopy->_Stage = _Stage;
    return pCopy;
}

bool CDeleteDraft::IsValid() const
{
    // Clearing is always possible for the machines of the game; a client
    // clears only its own nation's draft of an existing conversation.
    if ( CGameWorld::IsTrustedSender( GetSenderId() ) )
        return World() != nullptr;
    // The stage must be a draft because Execute hands it on to DeleteDraft just as it was read.
    return _Stage.GetStage() == CStage::DRAFT && IsStepOf( _Stage.GetInitiator() );
}

CInternationalizedText CDeleteDraft::GetTitle() const
{
    return Localise( "CLEAR DRAFT" );
}

CInternationalizedText CDeleteDraft::GetTooltip() const
{
    return WithNations( "This will remove statements you have drafted between $nations$." );
}

// ---------------------------------------------------------------------------

CReplaceDraft::CReplaceDraft() : CConversationCommand( KW_replace_draft ) {}

CReplaceDraft::CReplaceDraft( CGameWorld* pWorld, const CNationSet& Nations, const CStage& Source, const CStage& DraftStage )
    : CConversationCommand( KW_replace_draft, pWorld, Nations ), _Source( Source ), _Draft( DraftStage )
{
}

// The key for the stage holds the source that is copied from, the key for the draft the place it
// goes to. Both are stages, so swapping them would still read without complaint but turn the copy
// around.
void CReplaceDraft::WriteMembers( CWriter& Writer ) const
{
    Writer.WriteObject( KW_stage, _Source );
    Writer.WriteObject( KW_draft, _Draft );
}

void CReplaceDraft::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_stage )
        Parser.ReadObject( _Source );
    else if ( nKey == KW_draft )
        Parser.ReadObject( _Draft );
    else
        CConversationCommand::ReadToken( Parser, nKey );
}

// The statements themselves do not travel with this command; each machine takes them from its own
// match at the source stage.
void CReplaceDraft::Execute()
{
    if ( CGameWorld* pWorld = World() )
    {
        PlayForLocalPlayer( *pWorld, SOUND_SUGGESTION_PRESENTED );
        pWorld->GetMatch()->GetConversations().ReplaceDraft( _Nations, _Source, _Draft );
    }
}

COrder* CReplaceDraft::Clone( const CString& ) const
{
    CReplaceDraft* pCopy = new CReplaceDraft();
    pCopy->_Game = _Game;
    pCopy->_Nations = _Nations;
    pCopy->_Source = _Source;
    pCopy->_Draft = _Draft;
    return pCopy;
}

bool CReplaceDraft::IsValid() const
{
    if ( CGameWorld::IsTrustedSender( GetSenderId() ) )
        return FindConversation() != nullptr;
    // A client may copy from a suggestion, an ultimatum or a confirmed deal, and only into the
    // draft of a nation it speaks for. A source at the draft stage is refused, so one nation's
    // draft cannot be copied into another's by this command.
    const int nSource = _Source.GetStage();
    return ( nSource == CStage::SUGGESTION || nSource == CStage::ULTIMATUM || nSource == CStage::CONFIRMED ) &&
           _Draft.GetStage() == CStage::DRAFT && IsStepOf( _Draft.GetInitiator() );
}

CInternationalizedText CReplaceDraft::GetTitle() const
{
    return Localise( "REPLACE DRAFT" );
}

CInternationalizedText CReplaceDraft::GetTooltip() const
{
    // The texts cover the same three sources that IsValid admits from a client; any other source
    // gets a blank.
    switch ( _Source.GetStage() )
    {
    case CStage::SUGGESTION: return Localise( "Replace current draft with suggestion." );
    case CStage::ULTIMATUM: return Localise( "Replace current draft with ultimatum." );
    case CStage::CONFIRMED: return WithNations( "Replace current draft with the confirmed agreement between $nations$." );
    default: return Localise( " " );
    }
}

// ---------------------------------------------------------------------------

CSuggestSuggestion::CSuggestSuggestion() : CConversationCommand( KW_suggest_suggestion ) {}

CSuggestSuggestion::CSuggestSuggestion( CGameWorld* pWorld, const CNationSet& Nations, const CExpressionSet& Suggestion,
                                        TNation* pInitiator )
    : CConversationCommand( KW_suggest_suggestion, pWorld, Nations ), _Suggestion( Suggestion ), _Initiator( pInitiator )
{
}

// The whole set of statements travels with the command. Execute presents this set and does not
// read the draft on the executing machine.
void CSuggestSuggestion::WriteMembers( CWriter& Writer ) const
{
    Writer.WriteObject( KW_suggestion, _Suggestion );
    Writer.WriteObject( KW_initiator, _Initiator );
}

void CSuggestSuggestion::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_suggestion )
        Parser.ReadObject( _Suggestion );
    else if ( nKey == KW_initiator )
        _Initiator.Read( Parser );
    else
        CConversationCommand::ReadToken( Parser, nKey );
}

void CSuggestSuggestion::Execute()
{
    if ( CGameWorld* pWorld = World() )
    {
        PlayForLocalPlayer( *pWorld, SOUND_SUGGESTION_PRESENTED );
        pWorld->GetMatch()->GetConversations().Suggest( _Nations, _Suggestion, _Initiator.Get() );
    }
}

COrder* CSuggestSuggestion::Clone( const CString& ) const
{
    CSuggestSuggestion* pCopy = new CSuggestSuggestion();
    pCopy->_Game = _Game;
    pCopy->_Nations = _Nations;
    pCopy->_Suggestion = _Suggestion;
    pCopy->_Initiator = _Initiator;
    return pCopy;
}

bool CSuggestSuggestion::IsValid() const
{
    if ( CGameWorld::IsTrustedSender( GetSenderId() ) )
        return FindConversation() != nullptr;
    // Besides judging the initiator this proves that the world exists, which the lines below rely
    // on when they use pWorld without a test.
    if ( !IsStepOf( _Initiator.Get() ) )
        return false;
    // A client suggests exactly the draft its nation made in that
    // conversation.
    CGameWorld* pWorld = World();
    // The draft compared with is that of the current turn, so a suggestion sent for a draft of an
    // earlier turn is measured against the present one.
    const CExpressionSet& Draft = pWorld->GetMatch()->GetConversations().GetExpressionSet(
        pWorld->GetTurn(), CStage( CStage::DRAFT, _Initiator.Get() ), _Nations );
    // Sizes are compared first because the loop only finds statements that the draft lacks, not
    // ones left out. With a draft of A and B, a suggestion of A alone fails here, and one of A and
    // C fails in the loop.
    if ( Draft.GetSize() != _Suggestion.GetSize() )
        return false;
    for ( const CExpression* pExpression : _Suggestion.GetAll() )
        if ( !Draft.Contains( *pExpression ) )
            return false;
    return true;
}

CInternationalizedText CSuggestSuggestion::GetTitle() const
{
    return Localise( "SUGGEST" );
}

CInternationalizedText CSuggestSuggestion::GetTooltip() const
{
    return WithNations( "This will present the drafted between $nations$ as a suggestion." );
}

// ---------------------------------------------------------------------------

CAcceptSuggestion::CAcceptSuggestion() : CConversationCommand( KW_accept_suggestion ), _bAccept( false ) {}

CAcceptSuggestion::CAcceptSuggestion( CGameWorld* pWorld, const CNationSet& Nations, TNation* pAcceptor, bool bAccept )
    : CConversationCommand( KW_accept_suggestion, pWorld, Nations ), _Acceptor( pAcceptor ), _bAccept( bAccept )
{
}

// The flag makes one command serve both ways: true accepts, false takes an earlier acceptance
// back.
void CAcceptSuggestion::WriteMembers( CWriter& Writer ) const
{
    Writer.WriteObject( KW_acceptor, _Acceptor );
    Writer.WriteBool( KW_value, _bAccept );
}

void CAcceptSuggestion::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_acceptor )
        _Acceptor.Read( Parser );
    else if ( nKey == KW_value )
        Parser.ReadBool( _bAccept );
    else
        CConversationCommand::ReadToken( Parser, nKey );
}

void CAcceptSuggestion::Execute()
{
    CGameWorld* pWorld = World();
    if ( !pWorld )
        return;
    // The change comes before the sound here, because the answer decides which sound is played and
    // whether there is one at all. An ignored answer stays silent. The acceptor is passed to
    // IsHeardHere as the additional nation.
    const CMatchConversations::EAnswer Answer = pWorld->GetMatch()->GetConversations().AcceptSuggestion( _Nations, _Acceptor.Get(), _bAccept );
    if ( Answer == CMatchConversations::ANSWER_IGNORED || !IsHeardHere( *pWorld, _Acceptor.Get() ) )
        return;
    // A dismissal still sounding gives way to the new state; else the sound
    // tells whether this answer completed the deal.
    CSound* pSound = GetSound();
    // This is tested before the kind of answer, so an acceptance that completes the deal while the
    // dismissal still sounds plays the sound of a presented suggestion and not that of an upgrade.
    if ( pSound->IsPlaying( SOUND_SUGGESTION_DISMISSED ) )
    {
        pSound->Stop( SOUND_SUGGESTION_DISMISSED );
        pSound->Play( SOUND_SUGGESTION_PRESENTED );
    }
    else
        pSound->Play( Answer == CMatchConversations::ANSWER_CONFIRMED ? SOUND_SUGGESTION_UPGRADE : SOUND_SUGGESTION_CHANGE );
}

COrder* CAcceptSuggestion::Clone( const CString& ) const
{
    CAcceptSuggestion* pCopy = new CAcceptSuggestion();
    pCopy->_Game = _Game;
    pCopy->_Nations = _Nations;
    pCopy->_Acceptor = _Acceptor;
    pCopy->_bAccept = _bAccept;
    return pCopy;
}

// The conversation and a real acceptor are required of every sender, and so is a change of state.
// If the nation has already accepted and _bAccept is true, the last comparison is true against
// true and the command is refused; with _bAccept false it passes as a revocation.
bool CAcceptSuggestion::IsValid() const
{
    CConversation* pConversation = FindConversation();
    if ( !pConversation || !IsRealNation( _Acceptor.Get() ) )
        return false;
    if ( !CGameWorld::IsTrustedSender( GetSenderId() ) && !IsStepOf( _Acceptor.Get() ) )
        return false;
    // One accepts only what one has not accepted, revokes only what one has.
    return pConversation->GetAcceptingNations().Contains( _Acceptor.Get() ) != _bAccept;
}

CInternationalizedText CAcceptSuggestion::GetTitle() const
{
    return Localise( _bAccept ? "ACCEPT" : "REVOKE ACCEPT" );
}

CInternationalizedText CAcceptSuggestion::GetTooltip() const
{
    return WithNations( _bAccept ? "This will accept the suggestion between $nations$."
                                 : "This will revoke your acceptation of the suggestion between $nations$." );
}

// ---------------------------------------------------------------------------

CDealToOrder::CDealToOrder() : CCommand( KW_deal_to_order ) {}

CDealToOrder::CDealToOrder( CGameWorld* pWorld, const CExpressionSet& Deal, TNation* pNation )
    : CCommand( KW_deal_to_order ), _Game( pWorld ), _Deal( Deal ), _Nation( pNation )
{
    // Same rule as for the conversation commands, repeated because this command derives from
    // CCommand directly: it acts on a deal and one nation and names no set of recipients.
    MORVANE_ASSERT( pWorld );
    if ( pWorld )
        _SessionName = pWorld->GetSessionName();
}

// Uses the keys for suggestion and initiator again for the deal and the nation that gives the
// orders, so ReadToken must map the same two keys back.
void CDealToOrder::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Game.Write( Writer );
    Writer.WriteObject( KW_suggestion, _Deal );
    Writer.WriteObject( KW_initiator, _Nation );
}

void CDealToOrder::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_game )
        _Game.Read( Parser );
    else if ( nKey == KW_suggestion )
        Parser.ReadObject( _Deal );
    else if ( nKey == KW_initiator )
        _Nation.Read( Parser );
    else
        COrder::ReadToken( Parser, nKey );
}

int CDealToOrder::GetType() const
{
    return KW_deal_to_order;
}

// Splits the deal by nation, takes the set of the command's own nation and states each fitting
// order at stage truth with that nation as the only recipient. What the deal says of other nations
// is left alone.
void CDealToOrder::Execute()
{
    CGameWorld* pWorld = _Game.Get( _SessionName );
    if ( !pWorld || !IsRealNation( _Nation.Get() ) )
        return;
    TNationExpressionSets Sets;
    CNationExpressionSplitter Splitter( &Sets );
    // Accept leads each statement to the Visit overload for its kind, which files it under the
    // nation of its unit.
    for ( const CExpression* pExpression : static_cast<const CExpressionSet&>( _Deal ).GetAll() )
        pExpression->Accept( Splitter );
    // The index must be in range, as Get answers any other with set 0. IsValid refuses such a
    // nation beforehand.
    const CExpressionSet& Own = Sets.Get( _Nation->GetNumericId().GetId() );
    const CStage Truth( CStage::TRUTH, nullptr );
    const CNationSet Recipient( _Nation.Get() );
    // Only orders become orders: facts of a deal (units, dislodgements)
    // never reach the board.
    for ( const CExpression* pExpression : Own.GetAll() )
        if ( IsOrderOfNationNow( *pWorld, *pExpression, _Nation.Get() ) )
            pWorld->AddExpression( pWorld->GetTurn(), Truth, Recipient, *pExpression );
}

COrder* CDealToOrder::Clone( const CString& ) const
{
    CDealToOrder* pCopy = new CDealToOrder();
    pCopy->_Game = _Game;
    pCopy->_Deal = _Deal;
    pCopy->_Nation = _Nation;
    return pCopy;
}

bool CDealToOrder::IsValid() const
{
    // Only the sender's own nation's units are given orders, and only
    // units that stand on the board.
    CGameWorld* pWorld = _Game.Get( _SessionName );
    // The upper bound keeps Get from falling back to set 0: a nation whose id equals
    // MAX_NO_OF_NATIONS would otherwise be judged by the statements filed there.
    if ( !pWorld || !IsRealNation( _Nation.Get() ) ||
         _Nation->GetNumericId().GetId() >= MAX_NO_OF_NATIONS )
        return false;
    // Asked of every sender, before the shortcut below, so no sender skips the question whether it
    // speaks for the nation.
    if ( !pWorld->MaySpeakForNation( GetSenderId(), _Nation.Get() ) )
        return false;
    // The single orders are not checked for such a sender. Execute still leaves out each one that
    // the nation may not give now.
    if ( CGameWorld::IsTrustedSender( GetSenderId() ) )
        return true;
    // Every order the deal names for the nation must be one it may give
    // now; one that is not refuses the whole command.
    TNationExpressionSets Sets;
    CNationExpressionSplitter Splitter( &Sets );
    for ( const CExpression* pExpression : static_cast<const CExpressionSet&>( _Deal ).GetAll() )
        pExpression->Accept( Splitter );
    // Collects the verdict over the whole walk; one refused order clears it and no later one sets
    // it again. A nation without statements in the deal leaves it true.
    bool bAllOwn = true;
    Sets.Get( _Nation->GetNumericId().GetId() ).ForEachExpression( [&]( const auto& Expression ) {
        using TKind = std::decay_t<decltype( Expression )>;
        // Units and dislodged units are facts of the deal and not orders, so they must not make
        // the command fail. A deal with one unit and one permitted move passes here, and Execute
        // then states the move alone. The kind is known at compile time, as the lambda is
        // instantiated for each statement type.
        if constexpr ( !std::is_same_v<TKind, CUnitExpression> && !std::is_same_v<TKind, CDislodgedUnitExpression> )
            if ( !IsOrderOfNationNow( *pWorld, Expression, _Nation.Get() ) )
                bAllOwn = false;
    } );
    return bAllOwn;
}

CInternationalizedText CDealToOrder::GetTitle() const
{
    return Localise( "CONVERT ORDERS" );
}

CInternationalizedText CDealToOrder::GetSubtitle() const
{
    return Localise( " " );
}

CInternationalizedText CDealToOrder::GetTooltip() const
{
    return Localise( "This will give our units the same order we have in this deal." );
}

// ---------------------------------------------------------------------------

TNationExpressionSets::TNationExpressionSets() : _Sets( MAX_NO_OF_NATIONS ) {}

// Holds one set for each nation index from 0 to MAX_NO_OF_NATIONS - 1. An index outside is
// reported and replaced by 0, so that the vector is not read beyond its ends when the run goes on
// after the report.
CExpressionSet& TNationExpressionSets::Get( int nIndex )
{
    if ( !( ( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS ) ) )
    {
        OnAssertionFailed( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS )", __FILE__, __LINE__ );
        nIndex = 0;
    }
    return _Sets[ size_t( nIndex ) ];
}

// Statements without a real nation are gathered in set 0 instead of being dropped, without setting
// off the assertion in Get.
CExpressionSet& CNationExpressionSplitter::SetOf( const TNation* pNation )
{
    return _pSets->Get( IsRealNation( pNation ) ? pNation->GetNumericId().GetId() : 0 );
}

// The Visit overloads all follow one pattern: find the nation, then call the Add method for the
// kind. A new kind of statement needs its own overload here to be sorted by nation.
void CNationExpressionSplitter::Visit( const CDisbandExpression& Expression )
{
    SetOf( Expression.GetUnit().GetNation() ).AddDisband( Expression );
}

void CNationExpressionSplitter::Visit( const CBuildExpression& Expression )
{
    SetOf( Expression.GetUnit().GetNation() ).AddBuild( Expression );
}

// A retreat is given by a unit that has been dislodged, so the nation comes from the dislodged
// unit.
void CNationExpressionSplitter::Visit( const CRetreatExpression& Expression )
{
    SetOf( Expression.GetDislodgedUnit().GetNation() ).AddRetreat( Expression );
}

void CNationExpressionSplitter::Visit( const CConvoyExpression& Expression )
{
    SetOf( Expression.GetUnit().GetNation() ).AddConvoy( Expression );
}

void CNationExpressionSplitter::Visit( const CHoldExpression& Expression )
{
    SetOf( Expression.GetUnit().GetNation() ).AddHold( Expression );
}

void CNationExpressionSplitter::Visit( const CDefensiveSupportExpression& Expression )
{
    SetOf( Expression.GetUnit().GetNation() ).AddDefensiveSupport( Expression );
}

// GetUnit alone decides the set; the nation of another unit that the support may concern plays no
// part.
void CNationExpressionSplitter::Visit( const COffensiveSupportExpression& Expression )
{
    SetOf( Expression.GetUnit().GetNation() ).AddOffensiveSupport( Expression );
}

void CNationExpressionSplitter::Visit( const CMoveExpression& Expression )
{
    SetOf( Expression.GetUnit().GetNation() ).AddMove( Expression );
}

// A fact about a unit names its nation itself, with no unit in between. The same holds for the
// plain unit below.
void CNationExpressionSplitter::Visit( const CDislodgedUnitExpression& Expression )
{
    SetOf( Expression.GetNation() ).AddDislodgedUnit( Expression );
}

void CNationExpressionSplitter::Visit( const CUnitExpression& Expression )
{
    SetOf( Expression.GetNation() ).AddUnit( Expression );
}

// ---------------------------------------------------------------------------

CBundledCommand::CBundledCommand() : CCommand( KW_bundled_command ) {}

// The bundle becomes the owner of the primary command, which must therefore be allocated with new
// and not be deleted by the caller.
CBundledCommand::CBundledCommand( CCommand* pPrimary ) : CCommand( KW_bundled_command ), _pPrimary( pPrimary ) {}

// Makes a deep copy, since each bundle owns its parts. The malformed mark is copied too, so that a
// bundle refused as read stays refused in every copy.
CBundledCommand::CBundledCommand( const CBundledCommand& Other )
    : CCommand( KW_bundled_command ), _bMalformed( Other._bMalformed )
{
    // The cast relies on Clone giving an object of the same class as the part, which is a CCommand
    // already.
    if ( Other._pPrimary )
        _pPrimary.reset( static_cast<CCommand*>( Other._pPrimary->Clone( CString() ) ) );
    for ( const auto& pCommand : Other._Additional )
        _Additional.emplace_back( static_cast<CCommand*>( pCommand->Clone( CString() ) ) );
}

// The list of what may travel in a bundle. The bundle's own type is absent, which rules out
// nesting, and a new negotiation step has to be added here before a bundle takes it.
bool CBundledCommand::IsBundleable( const COrder& Command )
{
    switch ( Command.GetType() )
    {
    case KW_suggest_suggestion:
    case KW_deletedraft:
    case KW_accept_suggestion:
    case KW_reject_suggestion:
    case KW_make_ultimatum:
    case KW_replace_draft:
    case KW_unilaterally_cancel_deal:
    case KW_end_alliance_notice:
    case KW_deal_to_order:
        return true;
    default:
        return false;
    }
}

// Takes ownership of the command. Neither its type nor the number of parts is checked here;
// IsValid does both later.
void CBundledCommand::AddCommand( CCommand* pCommand )
{
    _Additional.emplace_back( pCommand );
}

// Each part is written under its own type as the key, from which the reader knows what to create.
// The primary stands directly in the bundle and the others in a block of their own, which is how
// ReadToken tells them apart. Without additional commands the block is left out.
void CBundledCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    if ( _pPrimary )
        Writer.WriteObject( _pPrimary->GetType(), *_pPrimary );
    if ( _Additional.empty() )
        return;
    Writer.WriteKey( KW_additional_commands );
    Writer.BeginBlock();
    for ( const auto& pCommand : _Additional )
        Writer.WriteObject( pCommand->GetType(), *pCommand );
    Writer.EndBlock();
}

// Creates the object for the key, lets it read its block and returns it only if it may be in a
// bundle. The caller owns the result. Null means there is nothing to add, and for a part of the
// wrong kind the bundle is also marked malformed.
CCommand* CBundledCommand::ReadCommand( CParser& Parser, int nKey )
{
    static COrderFactory s_Factory;
    std::unique_ptr<CPersistent> pRead( s_Factory.Create( Parser, nKey ) );
    if ( !pRead )
        return nullptr;
    // The block is read before its kind is judged, so that the parser has passed over the content
    // even when the part is then thrown away.
    Parser.ReadObject( *pRead );
    // The factory yields a CPersistent, which need not be a CCommand; orders outside that class
    // end up as null here and are refused.
    CCommand* pCommand = dynamic_cast<CCommand*>( pRead.get() );
    // Only negotiation steps travel in a bundle; a bundle in a bundle or
    // any other command makes the bundle unusable.
    if ( !pCommand || !IsBundleable( *pCommand ) )
    {
        _bMalformed = true;
        return nullptr;
    }
    // Ownership is given up only after every check has passed. On the earlier returns the
    // unique_ptr deletes the object.
    pRead.release();
    return pCommand;
}

void CBundledCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_additional_commands )
    {
        CCommandListReader List( [this]( CParser& ListParser, int nCommandKey ) {
            CCommand* pCommand = ReadCommand( ListParser, nCommandKey );
            if ( !pCommand )
                return;
            // Compared before adding, so that the list holds at most MAX_BUNDLED_COMMANDS. One
            // more is read, deleted and marks the bundle malformed, which refuses the bundle as a
            // whole and does not merely shorten it.
            if ( int( _Additional.size() ) >= MAX_BUNDLED_COMMANDS )
            {
                delete pCommand;
                _bMalformed = true;
            }
            else
                _Additional.emplace_back( pCommand );
        } );
        Parser.ReadObject( List );
    }
    else if ( FindCommandPrototype( nKey ) )
    {
        // If two primaries are read, the later one replaces the earlier. A part that could not be
        // used leaves the primary as it was.
        if ( CCommand* pCommand = ReadCommand( Parser, nKey ) )
            _pPrimary.reset( pCommand );
    }
    else
        COrder::ReadToken( Parser, nKey );
}

void CBundledCommand::Execute()
{
    // A malformed bundle runs none of its parts, not even those that were read properly.
    if ( _bMalformed || !_pPrimary )
        return;
    // The parts find their world through the session name, so each gets the bundle's before it
    // runs. The primary goes first, then the others in the order they were added. Nothing is
    // judged again in between: IsValid looked at every part before the first one changed anything.
    _pPrimary->SetSessionName( _SessionName );
    _pPrimary->Execute();
    for ( auto& pCommand : _Additional )
    {
        pCommand->SetSessionName( _SessionName );
        pCommand->Execute();
    }
}

int CBundledCommand::GetType() const
{
    return KW_bundled_command;
}

COrder* CBundledCommand::Clone( const CString& ) const
{
    return new CBundledCommand( *this );
}

// The bundle stands or falls as a whole: one refused part refuses all. The method is const for the
// bundle but does set sender and session in its parts.
bool CBundledCommand::IsValid() const
{
    // The kind of the primary and the number of parts are tested again because a bundle built
    // through the constructor and AddCommand has not passed the checks made while reading.
    if ( _bMalformed || !_pPrimary || !IsBundleable( *_pPrimary ) ||
         int( _Additional.size() ) > MAX_BUNDLED_COMMANDS )
        return false;
    // The parts are judged as the bundle's sender's own commands.
    for ( const auto& pCommand : _Additional )
    {
        if ( !IsBundleable( *pCommand ) )
            return false;
        // A part must carry the bundle's sender before it is asked, since its IsValid decides by
        // GetSenderId. Without this it would be judged by whatever sender it held before.
        pCommand->SetSenderId( GetSenderId() );
        pCommand->SetSessionName( _SessionName );
        if ( !pCommand->IsValid() )
            return false;
    }
    _pPrimary->SetSenderId( GetSenderId() );
    _pPrimary->SetSessionName( _SessionName );
    return _pPrimary->IsValid();
}

// In a menu the bundle shows itself as its primary command. The title, subtitle, icon and tooltip
// all need a primary, so they may be asked only of a bundle that has one.
CInternationalizedText CBundledCommand::GetTitle() const
{
    return _pPrimary->GetTitle();
}

CInternationalizedText CBundledCommand::GetSubtitle() const
{
    return _pPrimary->GetSubtitle();
}

CString CBundledCommand::GetIconName() const
{
    return _pPrimary->GetIconName();
}

CInternationalizedText CBundledCommand::GetTooltip() const
{
    return _pPrimary->GetTooltip();
}

// Registers one empty object for each command type. CNationStepCommand appears four times, each
// with its own type and nation key, because an object read from the wire gets its key from here
// and not from the data. CBundledCommand recognises its primary by a prototype registered for the
// key, so this has to run before bundles are read.
void RegisterDealCommandPrototypes()
{
    RegisterCommandPrototype( new CDeleteDraft() );
    RegisterCommandPrototype( new CSuggestSuggestion() );
    RegisterCommandPrototype( new CAcceptSuggestion() );
    RegisterCommandPrototype( new CNationStepCommand( KW_reject_suggestion, KW_rejector ) );
    RegisterCommandPrototype( new CNationStepCommand( KW_make_ultimatum, KW_promoter ) );
    RegisterCommandPrototype( new CReplaceDraft() );
    RegisterCommandPrototype( new CNationStepCommand( KW_unilaterally_cancel_deal, KW_breaker ) );
    RegisterCommandPrototype( new CNationStepCommand( KW_end_alliance_notice, KW_breaker ) );
    RegisterCommandPrototype( new CDealToOrder() );
    RegisterCommandPrototype( new CBundledCommand() );
    RegisterCommandPrototype( new CSuggestionSeen() );
}
