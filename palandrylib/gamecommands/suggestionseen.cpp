/*
 * Records that one member of a conversation has read the terms now open in it. The constructor
 * copies the turn and the open terms, and these travel with the order through WriteMembers and
 * ReadToken. On arrival IsValid holds the copy against the conversation as it stands then, Execute
 * hands it to the conversation together with the reader, and a recorded reading is announced
 * through the match's order set.
 */
#include "gamecommands/suggestionseen.h"

#include "adjudication/match.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/nation.h"
#include "gameworld/gameworld.h"
#include "negotiation/conversation.h"

CSuggestionSeen::CSuggestionSeen() : CConversationCommand( KW_suggestion_seen ) {}

CSuggestionSeen::CSuggestionSeen( CGameWorld* pWorld, const CNationSet& Nations, TNation* pReader )
    : CConversationCommand( KW_suggestion_seen, pWorld, Nations ), _Reader( pReader )
{
    // Without a world the terms stay empty, and StillOnTheTable turns empty terms down.
    if ( !pWorld )
        return;
    _Turn = pWorld->GetTurn();
    if ( const CConversation* pConversation = FindConversation() )
        if ( const CExpressionSet* pOpen = pConversation->FindOpenSuggestion( _Turn ) )
            _Terms = *pOpen;
}

void CSuggestionSeen::WriteMembers( CWriter& Writer ) const
{
    Writer.WriteObject( KW_turn, _Turn );
    Writer.WriteObject( KW_suggestion, _Terms );
    Writer.WriteObject( KW_nation, _Reader );
}

void CSuggestionSeen::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_turn )
        Parser.ReadObject( _Turn );
    else if ( nKey == KW_suggestion )
        Parser.ReadObject( _Terms );
    else if ( nKey == KW_nation )
        _Reader.Read( Parser );
    else
        CConversationCommand::ReadToken( Parser, nKey );
}

bool CSuggestionSeen::StillOnTheTable() const
{
    CGameWorld* pWorld = World();
    const CConversation* pConversation = FindConversation();
    if ( !pWorld || !pConversation || !( _Turn == pWorld->GetTurn() ) || _Terms.IsEmpty() )
        return false;
    const CExpressionSet* pOpen = pConversation->FindOpenSuggestion( _Turn );
    // Equal size and inclusion together mean the same set. If two terms were read and a third has
    // joined them since, the two are still included, but 3 differs from 2 and the note is refused.
    return pOpen && pOpen->GetSize() == _Terms.GetSize() && pOpen->Includes( _Terms );
}

void CSuggestionSeen::Execute()
{
    CGameWorld* pWorld = World();
    CConversation* pConversation = FindConversation();
    if ( !pWorld || !pConversation || !pConversation->NoteReader( _Turn, _Terms, _Reader.Get() ) )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "A suggestion was read that is no longer on the table" << std::endl;
        return;
    }
    // The screens look at the talks again.
    pWorld->GetMatch()->GetOrderSet().NotifyChanged();
}

COrder* CSuggestionSeen::Clone( const CString& ) const
{
    // Starting from the default constructor keeps the terms that were read; the other constructor
    // would look up those open at the moment of copying.
    CSuggestionSeen* pCopy = new CSuggestionSeen();
    pCopy->_Game = _Game;
    pCopy->_Nations = _Nations;
    pCopy->_Turn = _Turn;
    pCopy->_Terms = _Terms;
    pCopy->_Reader = _Reader;
    return pCopy;
}

bool CSuggestionSeen::IsValid() const
{
    // Only a member reads, and only for itself: a client speaks for its own
    // nation, the host for every nation (its computer players among them).
    const TNation* pReader = _Reader.Get();
    if ( !pReader || pReader == TNation::Null() || !_Nations.Contains( pReader ) )
        return false;
    if ( !CGameWorld::IsTrustedSender( GetSenderId() ) && !IsStepOf( pReader ) )
        return false;
    return StillOnTheTable();
}

// Posted by the screens themselves, never offered in a menu.
CInternationalizedText CSuggestionSeen::GetTitle() const
{
    return GetSubtitle();
}

CInternationalizedText CSuggestionSeen::GetTooltip() const
{
    return GetSubtitle();
}
