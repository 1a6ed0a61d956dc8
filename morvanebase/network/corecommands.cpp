/*
 * Implements the commands that act on one object of a session: a chat line for a chat buffer, and
 * a player added to or removed from a player list. The shared base keeps the target as an ID and a
 * session name, not as a pointer, so a command can be written, read, copied or replayed while its
 * object is absent. Each derived class writes its own fields after the base's and passes keys it
 * does not know down to the base when reading. Execute looks the target up at that moment and
 * drops the command with a log line if it is missing.
 */
#include "network/corecommands.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "network/chatbuffer.h"
#include "network/session.h"

namespace
{
    // Applied both when a command is made and when it is read, so a name from another machine
    // meets the same limit. A name of exactly MAX_CHAT_NAME characters passes unchanged.
    CString CutName( const CString& Text )
    {
        return Text.GetLength() > MAX_CHAT_NAME ? Text.SubString( 0, MAX_CHAT_NAME ) : Text;
    }
}

// Leaves the target unset: Read has to supply it.
CTargetedOrder::CTargetedOrder( int nType, int nReferenceKey )
    : COrder( nType, false, MORVANE_HOST, 0 ), _nReferenceKey( nReferenceKey )
{
}

// Takes only the ID from pTarget. A null pointer is accepted here and becomes NOID, which Write
// then reports.
CTargetedOrder::CTargetedOrder( int nType, int nReferenceKey, CRefObject* pTarget, const CString& SessionName )
    : COrder( nType, false, MORVANE_HOST, 0 ), _nReferenceKey( nReferenceKey ),
      _Target( pTarget ? pTarget->GetID() : NOID, SessionName )
{
    // The COrder constructor is not given the session name, yet FindTarget searches by it.
    _SessionName = SessionName;
}

void CTargetedOrder::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    // The reference is written as it stands, whether or not its object is
    // on this machine now (a chat window closed meanwhile, a command
    // replayed before its screen exists): only a command made without a
    // target is a mistake, and the reader refuses one that arrives so.
    if ( _Target.GetID() == NOID )
    {
        // The COrder part is already written by now, and a derived Write still adds its own fields
        // after this return.
        OnAssertionFailed( "result", __FILE__, __LINE__ );
        return;
    }
    Writer.WriteKey( _nReferenceKey );
    Writer.BeginBlock();
    Writer.WriteIDFields( _Target.GetID() );
    Writer.EndBlock();
    Writer.WriteKind( TOKEN_NEWLINE );
}

void CTargetedOrder::Read( CParser& Parser )
{
    COrder::Read( Parser );
    // Checked only after the whole command is read, because ReadToken fills the reference along
    // the way.
    if ( _Target.GetID() == NOID )
        Parser.AddError( CString( "A command without its target" ), CString() );
}

void CTargetedOrder::ReadToken( CParser& Parser, int nKey )
{
    // The key differs by command: KW_chatbuffer for a chat line, KW_playerlist for the player
    // commands.
    if ( nKey == _nReferenceKey )
        Parser.ReadRef( _Target );
    else
        COrder::ReadToken( Parser, nKey );
}

CRefObject* CTargetedOrder::FindTarget() const
{
    // Searched anew on each call, so the result can change between calls and may be null; callers
    // must test it.
    return FindObjectByID( _Target.GetID(), _SessionName );
}

bool CTargetedOrder::IsValid() const
{
    return FindTarget() != nullptr;
}

void CTargetedOrder::Rebind( const CString& SessionName )
{
    // Name and reference change together, otherwise lookups and the stored reference would point
    // at different sessions. The ID stays, so a copy aims at the object with the same ID in the
    // new session.
    _SessionName = SessionName;
    _Target = CRef( _Target.GetID(), SessionName );
}

CWriteToChatBuffer::CWriteToChatBuffer() : CTargetedOrder( KW_writetochatbuffer, KW_chatbuffer ) {}

CWriteToChatBuffer::CWriteToChatBuffer( CChatBuffer* pChatBuffer, const CString& Text, const CString& User,
                                        const CString& SessionName )
    : CTargetedOrder( KW_writetochatbuffer, KW_chatbuffer, pChatBuffer, SessionName ),
      _ChatText( Text.GetLength() > MAX_CHAT_TEXT ? Text.SubString( 0, MAX_CHAT_TEXT ) : Text ), _User( CutName( User ) )
{
}

void CWriteToChatBuffer::Write( CWriter& Writer ) const
{
    CTargetedOrder::Write( Writer );
    Writer.WriteString( KW_chattext, _ChatText );
    Writer.WriteString( KW_user, _User );
}

void CWriteToChatBuffer::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_chattext )
    {
        Parser.ReadString( _ChatText );
        // Cut again here, since the sender may not have applied the limit.
        if ( _ChatText.GetLength() > MAX_CHAT_TEXT )
            _ChatText = _ChatText.SubString( 0, MAX_CHAT_TEXT );
    }
    else if ( nKey == KW_user )
    {
        Parser.ReadString( _User );
        _User = CutName( _User );
    }
    else
        CTargetedOrder::ReadToken( Parser, nKey );
}

void CWriteToChatBuffer::Execute()
{
    // The cast also gives null when the ID belongs to an object of another type, so that case is
    // dropped too.
    CChatBuffer* pBuffer = dynamic_cast<CChatBuffer*>( FindTarget() );
    if ( !pBuffer )
    {
        // A replayed or relayed line for a chat this machine does not have.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a chat line: its chat buffer is not here" << std::endl;
        return;
    }
    // User "Anna" with text "hi" gives "Anna> hi". The limits apply to the two parts separately,
    // so the joined line can be longer than MAX_CHAT_TEXT.
    pBuffer->AppendLine( _User + CString( "> " ) + _ChatText );
}

int CWriteToChatBuffer::GetType() const
{
    return KW_writetochatbuffer;
}

COrder* CWriteToChatBuffer::Clone( const CString& SessionName ) const
{
    CWriteToChatBuffer* pCopy = new CWriteToChatBuffer( *this );
    pCopy->Rebind( SessionName );
    return pCopy;
}

bool CWriteToChatBuffer::IsValid() const
{
    // Stricter than the base check, which accepts an object of any type under that ID.
    return dynamic_cast<CChatBuffer*>( FindTarget() ) != nullptr;
}

// The number stays -1 if the command read carries none.
CAddPlayer::CAddPlayer() : CTargetedOrder( KW_addplayer, KW_playerlist ), _nPlayerNumber( -1 ) {}

CAddPlayer::CAddPlayer( const CString& SessionName, CPlayerList* pList, const CString& PlayerName, int nPlayerNumber )
    : CTargetedOrder( KW_addplayer, KW_playerlist, pList, SessionName ), _PlayerName( CutName( PlayerName ) ),
      _nPlayerNumber( nPlayerNumber )
{
}

void CAddPlayer::Write( CWriter& Writer ) const
{
    CTargetedOrder::Write( Writer );
    Writer.WriteString( KW_playername, _PlayerName );
    Writer.WriteInt( KW_playernumber, _nPlayerNumber );
}

void CAddPlayer::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_playername )
    {
        Parser.ReadString( _PlayerName );
        _PlayerName = CutName( _PlayerName );
    }
    else if ( nKey == KW_playernumber )
        Parser.ReadLong( _nPlayerNumber );
    else
        CTargetedOrder::ReadToken( Parser, nKey );
}

void CAddPlayer::Execute()
{
    CSession* pSession = dynamic_cast<CSession*>( GetSession( _SessionName ) );
    CPlayerList* pList = dynamic_cast<CPlayerList*>( FindTarget() );
    if ( !pList )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped an added player: the player list is not here" << std::endl;
        return;
    }
    // The session may be null here; the player is still listed, with NO_CLIENT_ID as this
    // machine's own number.
    const int nOwnId = pSession ? pSession->GetClientId() : NO_CLIENT_ID;
    // Done after the list check, so a dropped command leaves the session's peer names unchanged.
    if ( pSession )
        pSession->SetPeerName( _nPlayerNumber, _PlayerName );
    pList->AddPlayer( _PlayerName, _nPlayerNumber, nOwnId );
}

int CAddPlayer::GetType() const
{
    return KW_addplayer;
}

COrder* CAddPlayer::Clone( const CString& SessionName ) const
{
    CAddPlayer* pCopy = new CAddPlayer( *this );
    pCopy->Rebind( SessionName );
    return pCopy;
}

CRemovePlayer::CRemovePlayer() : CTargetedOrder( KW_removeplayer, KW_playerlist ), _nPlayerNumber( -1 ) {}

CRemovePlayer::CRemovePlayer( const CString& SessionName, CPlayerList* pList, int nPlayerNumber )
    : CTargetedOrder( KW_removeplayer, KW_playerlist, pList, SessionName ), _nPlayerNumber( nPlayerNumber )
{
}

void CRemovePlayer::Write( CWriter& Writer ) const
{
    CTargetedOrder::Write( Writer );
    Writer.WriteInt( KW_playernumber, _nPlayerNumber );
}

void CRemovePlayer::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_playernumber )
        Parser.ReadLong( _nPlayerNumber );
    else
        CTargetedOrder::ReadToken( Parser, nKey );
}

void CRemovePlayer::Execute()
{
    CPlayerList* pList = dynamic_cast<CPlayerList*>( FindTarget() );
    if ( !pList )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a removed player: the player list is not here" << std::endl;
        return;
    }
    pList->RemovePlayer( _nPlayerNumber );
}

int CRemovePlayer::GetType() const
{
    return KW_removeplayer;
}

COrder* CRemovePlayer::Clone( const CString& SessionName ) const
{
    // The copy takes over the player number and target ID; Rebind then changes only the session it
    // belongs to.
    CRemovePlayer* pCopy = new CRemovePlayer( *this );
    pCopy->Rebind( SessionName );
    return pCopy;
}

void RegisterCommandPrototypes()
{
    // Prototypes are built without a target or content. A new command class needs its own line
    // here.
    RegisterCommandPrototype( new CChatMessage );
    RegisterCommandPrototype( new CWriteToChatBuffer );
    RegisterCommandPrototype( new CAddPlayer );
    RegisterCommandPrototype( new CRemovePlayer );
}
