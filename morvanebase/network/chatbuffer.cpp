/*
 * Carries chat messages as orders and keeps them in a buffer at the receiving end. When the host
 * accepts a CChatMessage, the session's name for the sender is put into its content; Execute looks
 * up the buffer by ID in the order's session and gives it the content. The buffer stores a copy in
 * a bounded queue and notifies its message listeners. AppendLine is a separate path: it writes
 * text to the view and notifies the text listeners. Messages and user names are cut to their
 * limits when constructed, set or read.
 */
#include "network/chatbuffer.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "network/session.h"

#include <algorithm>

namespace
{
    CString CutText( const CString& Text, int nLimit )
    {
        return Text.GetLength() > nLimit ? Text.SubString( 0, nLimit ) : Text;
    }
}

// Text continues the last line until a newline starts another: adding "a\nb" to a last line "x"
// leaves "xa" and "b". Beyond MAX_CHAT_LINES the oldest lines go.
void CChatLines::AppendText( const CString& Text )
{
    const std::vector<CString> Parts = Text.Split( u'\n' );
    for ( size_t i = 0; i < Parts.size(); ++i )
    {
        if ( i == 0 && !_Lines.empty() )
            _Lines.back() += Parts[0];
        else
            _Lines.push_back( Parts[i] );
    }
    while ( int( _Lines.size() ) > MAX_CHAT_LINES )
        _Lines.pop_front();
}

CString CChatLines::GetLastLines( int nLines ) const
{
    CString Text;
    // With 8 lines held and 5 wanted, the first is index 3. When fewer are held than wanted, the
    // maximum with 0 starts at the oldest line.
    const int nFirst = std::max( 0, int( _Lines.size() ) - nLines );
    for ( int i = nFirst; i < int( _Lines.size() ); ++i )
    {
        if ( i > nFirst )
            Text += CString( "\n" );
        Text += _Lines[i];
    }
    return Text;
}

CChatMessageContent::CChatMessageContent( const CString& Message ) : _Message( CutText( Message, MAX_CHAT_TEXT ) ) {}

void CChatMessageContent::SetMessage( const CString& Message )
{
    _Message = CutText( Message, MAX_CHAT_TEXT );
}

void CChatMessageContent::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteString( KW_message, _Message );
}

void CChatMessageContent::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_message )
    {
        Parser.ReadString( _Message );
        // Text read from a stream does not pass through SetMessage, so the limit is applied here
        // as well.
        _Message = CutText( _Message, MAX_CHAT_TEXT );
    }
    else
        CPersistent::ReadToken( Parser, nKey );
}

CStandardChatMessage::CStandardChatMessage( const CString& Message, const CString& User )
    : CChatMessageContent( Message ), _User( CutText( User, MAX_CHAT_NAME ) )
{
}

void CStandardChatMessage::SetUser( const CString& User )
{
    _User = CutText( User, MAX_CHAT_NAME );
}

void CStandardChatMessage::Write( CWriter& Writer ) const
{
    CChatMessageContent::Write( Writer );
    // An empty name is left out; a freshly constructed message that reads no user key simply keeps
    // its empty name.
    if ( !_User.IsEmpty() )
        Writer.WriteString( KW_user, _User );
}

void CStandardChatMessage::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_user )
    {
        Parser.ReadString( _User );
        _User = CutText( _User, MAX_CHAT_NAME );
    }
    else
        CChatMessageContent::ReadToken( Parser, nKey );
}

int CStandardChatMessage::GetType() const
{
    return KW_standardchatmessage;
}

// Gives null for any other key, which lets CChatMessage::ReadToken pass that key on to COrder. The
// caller owns the new object.
CPersistent* CChatMessageFactory::Create( CParser&, int nKey )
{
    return nKey == KW_standardchatmessage ? new CStandardChatMessage : nullptr;
}

CChatBuffer::CChatBuffer( CChatView* pView, const CString& SessionName )
    : _pView( pView ), _nVisibleLines( 5 ), _bEmpty( true ), _fAccumulatedTime( 0 ), _fExpiryLimit( 10.0f ),
      _fTimeBase( 0 ), _bExpired( false )
{
    SetID( CID( 0, NewIDNumber( SessionName ) ), SessionName );
}

CChatBuffer::~CChatBuffer() {}

void CChatBuffer::AppendLine( const CString& Text )
{
    // The newline goes before each line except the first, so the view's text never ends in an
    // empty line waiting for the next one.
    if ( !_bEmpty && _pView )
        _pView->AppendText( CString( "\n" ) );
    _bEmpty = false;
    if ( _pView )
        _pView->AppendText( CutText( Text, MAX_CHAT_TEXT ) );
    // A copy is walked so that a listener may add or remove listeners during the call. One removed
    // meanwhile is still called in this round, so it must not be destroyed by another listener.
    const std::vector<CChatTextListener*> Listeners = _TextListeners;
    for ( CChatTextListener* pListener : Listeners )
        pListener->OnChatTextChanged();
}

CString CChatBuffer::GetVisibleText() const
{
    return _pView ? _pView->GetLastLines( _nVisibleLines ) : CString();
}

void CChatBuffer::AddTextListener( CChatTextListener* pListener )
{
    // Without a view there is no visible text to follow, so the listener is not registered;
    // removing it later does nothing.
    if ( _pView )
        _TextListeners.push_back( pListener );
}

void CChatBuffer::RemoveTextListener( CChatTextListener* pListener )
{
    auto Found = std::find( _TextListeners.begin(), _TextListeners.end(), pListener );
    if ( Found != _TextListeners.end() )
        _TextListeners.erase( Found );
}

// Stores a clone, so the caller keeps its message. The listeners get a reference to the stored
// copy, which the buffer owns and drops once newer messages push it out or Update expires it.
void CChatBuffer::AddMessage( const CStandardChatMessage& Message )
{
    _Messages.emplace_back( Message.Clone() );
    // Keep a pointer: an overflow below must not free the copy the
    // listeners are about to receive.
    CStandardChatMessage* pCopy = _Messages.back().get();
    if ( int( _Messages.size() ) > MAX_CHAT_MESSAGES )
        _Messages.pop_front();
    _Listeners.Notify( [pCopy]( CChatBufferListener* pListener ) { pListener->OnChatMessage( *pCopy ); } );
}

// The time passed in is a running clock, not a step. Once more than the limit has gone by since
// the base, every call drops one oldest message until ResetExpiry moves the base. With a limit of
// 10, a time of exactly 10 expires nothing.
void CChatBuffer::Update( float fTime )
{
    _fAccumulatedTime = fTime - _fTimeBase;
    if ( _fAccumulatedTime > _fExpiryLimit )
    {
        _bExpired = true;
        if ( !_Messages.empty() )
            _Messages.pop_front();
    }
}

// Reading clears the flag, so an expiry is reported once; the next Update sets it again if the
// limit is still exceeded.
bool CChatBuffer::TakeExpired()
{
    const bool bExpired = _bExpired;
    _bExpired = false;
    return bExpired;
}

void CChatBuffer::ResetExpiry()
{
    // Moves the base to the time of the last Update: after Update(12) from base 0 the base becomes
    // 12, and Update(15) then counts 3.
    _fTimeBase += _fAccumulatedTime;
    _fAccumulatedTime = 0;
}

CChatMessage::CChatMessage() : COrder( KW_chatmessage, false, MORVANE_HOST, 0 ) {}

// Takes ownership of the content, whereas the buffer is only referred to.
CChatMessage::CChatMessage( CStandardChatMessage* pContent, CChatBuffer* pChatBuffer, const CString& SessionName )
    : COrder( KW_chatmessage, false, MORVANE_HOST, 0 ), _ChatBuffer( pChatBuffer ), _pContent( pContent )
{
    _SessionName = SessionName;
}

// The content is cloned because each message owns its own; a shared one would be freed twice, and
// renaming the user in one order would change the other.
CChatMessage::CChatMessage( const CChatMessage& Other )
    : COrder( Other ), _ChatBuffer( Other._ChatBuffer ), _pContent( Other._pContent ? Other._pContent->Clone() : nullptr )
{
}

CChatMessage::~CChatMessage() {}

void CChatMessage::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    // The buffer is named whether or not it is on this machine now; only a
    // message made for no buffer is a mistake (the reader refuses one).
    if ( _ChatBuffer.GetID() != NOID )
    {
        Writer.WriteKey( KW_chatbuffer );
        Writer.BeginBlock();
        Writer.WriteIDFields( _ChatBuffer.GetID() );
        Writer.EndBlock();
        Writer.WriteKind( TOKEN_NEWLINE );
    }
    else
        OnAssertionFailed( "result", __FILE__, __LINE__ );
    if ( _pContent )
        Writer.WriteObject( _pContent->GetType(), *_pContent );
}

void CChatMessage::Read( CParser& Parser )
{
    COrder::Read( Parser );
    // Checked after all tokens are read, since the buffer's key may come anywhere in the object or
    // be absent.
    if ( _ChatBuffer.GetID() == NOID )
        Parser.AddError( CString( "A chat message for no chat buffer" ), CString() );
}

void CChatMessage::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_chatbuffer )
    {
        Parser.ReadRef( _ChatBuffer );
        return;
    }
    CChatMessageFactory Factory;
    if ( CPersistent* pObject = Factory.Create( Parser, nKey ) )
    {
        Parser.ReadObject( *pObject );
        // The cast holds because the factory creates no other class. A further content object in
        // the same message replaces the earlier one.
        _pContent.reset( static_cast<CStandardChatMessage*>( pObject ) );
        return;
    }
    COrder::ReadToken( Parser, nKey );
}

void CChatMessage::Execute()
{
    // The cast also gives null when the ID belongs to some other kind of object, so such a message
    // is dropped like one whose buffer is absent.
    CChatBuffer* pBuffer = dynamic_cast<CChatBuffer*>( FindObjectByID( _ChatBuffer.GetID(), _SessionName ) );
    if ( !pBuffer )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a chat message: its chat buffer is not here" << std::endl;
        return;
    }
    if ( _pContent )
        pBuffer->AddMessage( *_pContent );
}

int CChatMessage::GetType() const
{
    return KW_chatmessage;
}

COrder* CChatMessage::Clone( const CString& SessionName ) const
{
    CChatMessage* pCopy = new CChatMessage( *this );
    pCopy->_SessionName = SessionName;
    // The same buffer ID is bound to the new session, so the clone's reference points to that
    // session's buffer and not to the original's.
    pCopy->_ChatBuffer = CRef( _ChatBuffer.GetID(), SessionName );
    return pCopy;
}

// Uses the same lookup as Execute, so it holds only while the buffer exists in this session.
// Missing content does not make the message invalid; Execute then adds nothing.
bool CChatMessage::IsValid() const
{
    return dynamic_cast<CChatBuffer*>( FindObjectByID( _ChatBuffer.GetID(), _SessionName ) ) != nullptr;
}

void CChatMessage::OnAcceptedByHost( CSession& Session )
{
    // Overwrites whatever user name the message arrived with, so the name shown follows from the
    // sender ID and not from what the sender wrote.
    if ( _pContent )
        _pContent->SetUser( Session.GetPeerName( GetSenderId() ) );
}
