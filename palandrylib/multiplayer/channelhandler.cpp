/*
 * Joins the player's requests to the server's answers for the lobby chat. Showing the screen,
 * refreshing, joining and sending a line only post an order to the session; what the player sees
 * changes when the receivers are called back. A channel list refills the rows and may start a
 * first join, a user list makes its channel the current one, and joins and leaves then edit the
 * member list and add a line to the chat. The two handlers each keep a shown flag, because answers
 * can arrive while the screen is put away and must not bring its lists up.
 */
#include "multiplayer/channelhandler.h"

#include "foundation/grammar.h"
#include "foundation/internationalizedtext.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/layout.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/chatcommands.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/metaserverchannel.h"
#include "multiplayer/lobbylists.h"
#include "multiplayer/metaservermain.h"
#include "network/chatbuffer.h"
#include "network/session.h"

namespace
{
// Used for the chat lines and for the rows of the member list alike, so a change here alters both.
const char* const CHAT_ROW = "ChatMemberText";
const char* const CONTEXT = "channelhandler";
const char* const EDIT_BOX = "ChatWindowEditBox";
} // namespace

// The chat window.

CMetaserverChatHandler::CMetaserverChatHandler( CSession* pSession, CGraphics* pGraphics, CGui* pGui, CScene* pScene,
                                                const TPlayerInfo& Identity )
    : CChatReceiver( MESSAGE_HANDLER_ID, pSession ? pSession->GetName() : CString() ), _pSession( pSession ),
      _UserName( Identity.GetName() ), _nUserId( unsigned( Identity.GetUserId() ) ), _pGui( pGui )
{
    // Without a GUI the window, the text buffer and the list all stay null, which is why the other
    // methods test each of them before use.
    if ( !_pGui )
        return;
    _pWindow = _pGui->CreateFixedWindow( CString( "MetaserverChatWindow" ), pScene );
    if ( _pWindow )
    {
        _pWindow->Hide();
        if ( CEditBox* pEdit = _pWindow->GetEditBox( CString( EDIT_BOX ) ) )
            _Hookups.Hook<CTextBufferListener>( pEdit, this );
        PlaceAtLobbyLayout( _pGui, _pWindow, "InfoWindow" );
    }
    // The text buffer needs the session's name, so without a session it stays null and AddText
    // does nothing. The window and the chat list are made either way.
    if ( _pSession )
    {
        _pChatBuffer = std::make_unique<CChatBuffer>( new CChatLines, _pSession->GetName() );
        _pChatBuffer->SetVisibleLineCount( VISIBLE_LINES );
    }
    _pChatList = MakeScrollingLobbyList<CChatMemberOption>( _pGui, pGraphics, "MetaChat", "ChannelListScrollbar" );
}

CMetaserverChatHandler::~CMetaserverChatHandler()
{
    // The hook on the edit box is undone while the window that holds the box is still open;
    // closing the window first would leave the hook pointing at a control that may be gone.
    _Hookups.Unhook();
    if ( _pWindow )
        _pWindow->Close();
    if ( _pChatList )
        _pChatList->Close();
}

void CMetaserverChatHandler::Show()
{
    // OnChatMessage reads this flag to decide whether the list may be visible after a new line.
    _bShown = true;
    if ( _pWindow )
    {
        _pWindow->Show();
        // _pGui needs no test here: a window exists only if the constructor had a GUI to make it
        // with.
        if ( CEditBox* pEdit = _pWindow->GetEditBox( CString( EDIT_BOX ) ) )
            _pGui->SetFocus( pEdit );
    }
    if ( _pChatList )
        _pChatList->Show();
}

void CMetaserverChatHandler::Hide()
{
    _bShown = false;
    if ( _pWindow )
        _pWindow->Hide();
    if ( _pChatList )
        _pChatList->Hide();
}

void CMetaserverChatHandler::OnChatMessage( const CStandardChatMessage& Message, bool )
{
    if ( !_pChatList )
        return;
    // The row is added even while the chat is hidden, so the lines that came in the meantime are
    // there at the next Show.
    _pChatList->AddItem( new CChatMemberOption( CString( CHAT_ROW ), Message.GetUser(), Message.GetMessage(), _pGui ) );
    // Only the newest lines are kept.
    while ( _pChatList->GetNoOfItems() > MAX_CHAT_ROWS )
    {
        // The front row is the oldest, as new ones go to the end. With 100 rows a new line makes
        // 101, and one pass brings the list back to 100. The row is taken out of the list before
        // it is deleted, so the list never holds a dead pointer.
        CChatMemberOption* pOldest = _pChatList->GetItems().front();
        _pChatList->RemoveItem( pOldest );
        delete pOldest;
    }
    if ( CScrollBar* pBar = _pChatList->GetScrollBar() )
        pBar->SetValue( 1.0f );
    // A line that comes while the chat is put away waits there: the list
    // would otherwise cover the screen the player is on.
    if ( _bShown )
        _pChatList->Show();
    else
        _pChatList->Hide();
}

void CMetaserverChatHandler::AddLine( const CString& Text )
{
    // Takes the same path as a line from the server, so a notice counts toward MAX_CHAT_ROWS,
    // scrolls the list to its end and respects the shown flag.
    OnChatMessage( CStandardChatMessage( Text, CString() ), false );
}

void CMetaserverChatHandler::AddText( const CString& Text, bool bLocalise )
{
    if ( !_pChatBuffer )
        return;
    // Text is looked up under CONTEXT only when the caller asks and there is a GUI to do it;
    // otherwise it is appended as given.
    _pChatBuffer->AppendLine( bLocalise && _pGui ? _pGui->Localise( CONTEXT, Text ) : Text );
    if ( _pWindow )
        if ( CTextBox* pBox = _pWindow->GetTextBox( CString( "ChatWindowTextBox" ) ) )
        {
            pBox->SetText( _pChatBuffer->GetVisibleText() );
            pBox->RefreshText();
        }
}

void CMetaserverChatHandler::SetChannelHeading( const CString& Text )
{
    if ( _pWindow )
        if ( CTextBox* pBox = _pWindow->GetTextBox( CString( "MetaChatWindowTextBox" ) ) )
            pBox->SetText( Text );
}

void CMetaserverChatHandler::SetListHeading( const CString& Text )
{
    if ( _pWindow )
        if ( CTextBox* pBox = _pWindow->GetTextBox( CString( "ChatListTextBox" ) ) )
            pBox->SetText( Text );
}

void CMetaserverChatHandler::SendChatLine()
{
    CEditBox* pEdit = _pWindow ? _pWindow->GetEditBox( CString( EDIT_BOX ) ) : nullptr;
    if ( !pEdit )
        return;
    const CString Line = pEdit->GetUnwrappedText();
    // The line is not added to the chat list here. It appears only when it comes back through
    // OnChatMessage, so the list shows what the server distributed.
    if ( _pSession )
        _pSession->PostOrder( new CMessage( Line, _nUserId, _UserName ) );
    // The box is emptied whether or not there was a session to post to.
    pEdit->SetText( CString() );
    pEdit->RefreshText();
}

std::vector<CString> CMetaserverChatHandler::GetChatLines() const
{
    std::vector<CString> Lines;
    if ( _pChatList )
        for ( CChatMemberOption* pRow : _pChatList->GetItems() )
            Lines.push_back( pRow->GetText() );
    return Lines;
}

// The chat screen.

CChannelHandler::CChannels::CChannels( const CString& SessionName, CChannelHandler& Handler )
    : CChannelReceiver( CHANNEL_HANDLER_ID, SessionName ), _Handler( Handler )
{
}

CChannelHandler::CChannelHandler( CMetaserverMainScreen& Screen )
    : _Screen( Screen ), _SendDelegate( this, &CChannelHandler::OnSend ), _BackDelegate( this, &CChannelHandler::OnBack ),
      _RefreshDelegate( this, &CChannelHandler::RequestChannels ), _JoinDelegate( this, &CChannelHandler::JoinChannel )
{
    CGui* pGui = _Screen.GetGui();
    _pChatWindow = std::make_unique<CMetaserverChatHandler>( _Screen.GetSession(), _Screen.GetGraphics(), pGui,
                                                             _Screen.GetScene(), _Screen.GetIdentity() );
    // The send and back buttons belong to the chat window, so that window has to be made before
    // they can be hooked.
    if ( CWindow* pWindow = _pChatWindow->GetWindow() )
    {
        _Hookups.Hook<CButtonListener>( pWindow->GetButton( CString( "SendButton" ) ), &_SendDelegate );
        _Hookups.Hook<CButtonListener>( pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
    }
    _pChannelList = MakeLobbyList<TChannelRow>( pGui, _Screen.GetGraphics(), "ChannelListing" );
    if ( _pChannelList )
    {
        // JoinChannel takes the first selected row, which is the player's choice only as long as
        // one row at a time can be selected.
        _pChannelList->SetSingleChoice( true );
        _pChannelList->AddListener( this );
    }
    _pMemberList = MakeLobbyList<CChatMemberOption>( pGui, _Screen.GetGraphics(), "ChannelUserListing" );
    // Under the channels: asking for them again and joining the selected one.
    _pActionWindow = pGui->CreateFixedWindow( CString( "ChannelListActionWindow" ), _Screen.GetScene() );
    if ( _pActionWindow )
    {
        _Hookups.Hook<CButtonListener>( _pActionWindow->GetButton( CString( "RefreshButton" ) ), &_RefreshDelegate );
        _Hookups.Hook<CButtonListener>( _pActionWindow->GetButton( CString( "JoinButton" ) ), &_JoinDelegate );
        _pActionWindow->Hide();
    }
    if ( CSession* pSession = _Screen.GetSession() )
    {
        // Made last, when the lists and the chat window that its callbacks write to are in place.
        // Without a session it stays null and Join does nothing.
        _pChannels = std::make_unique<CChannels>( pSession->GetName(), *this );
    }
}

CChannelHandler::~CChannelHandler()
{
    // Hooks and the list's listener are removed before anything is closed, so no button or row
    // calls back into a handler that is being taken apart.
    _Hookups.Unhook();
    if ( _pChannelList )
        _pChannelList->RemoveListener( this );
    for ( CGuiObject* pList : std::initializer_list<CGuiObject*>{ _pChannelList, _pMemberList } )
        if ( pList )
            pList->Close();
    if ( _pActionWindow )
        _pActionWindow->Close();
    _pChatWindow.reset();
}

CWindow* CChannelHandler::GetWindow() const
{
    return _pChatWindow ? _pChatWindow->GetWindow() : nullptr;
}

CString CChannelHandler::Text( const char* pKey ) const
{
    return _Screen.GetGui()->Localise( CONTEXT, CString( pKey ) );
}

CString CChannelHandler::Text( const char* pKey, const CString& Value ) const
{
    const CGrammar* pGrammar = _Screen.GetGui()->GetGrammar();
    // The value fills the marked place in the key: for "$name:%s$ joined the channel." it is the
    // user's name. A GUI without a grammar gets a default one, so the text is still formed.
    return CInternationalizedText::Format( CString( CONTEXT ), CString( pKey ), Value )
        .GetText( pGrammar ? *pGrammar : CGrammar() );
}

void CChannelHandler::EnterChannel( const CString& Channel )
{
    // A user list can come again for the channel the player is already in; it must not announce
    // the join a second time.
    if ( Channel == _Channel )
        return;
    _Channel = Channel;
    _pChatWindow->AddLine( Text( "Joined channel $channel:%s$", Channel ) );
    _pChatWindow->SetChannelHeading( Channel );
}

void CChannelHandler::Show()
{
    _bShown = true;
    _pChatWindow->SetListHeading( Text( "Channel Users" ) );
    if ( _pChannelList )
        _pChannelList->Show();
    _pChatWindow->Show();
    if ( _pMemberList )
        _pMemberList->Show();
    if ( _pActionWindow )
    {
        _pActionWindow->Show();
        _pActionWindow->BringToFront();
    }
    // Asked for at each showing. The answer reaches OnChannelList, which reads _bShown, set above,
    // and joins a channel if the player has none yet.
    RequestChannels();
}

void CChannelHandler::RequestChannels()
{
    if ( CSession* pSession = _Screen.GetSession() )
    {
        const TPlayerInfo Identity = _Screen.GetIdentity();
        pSession->PostOrder( new CRequest( REQUEST_CHANNELLIST, Identity.GetName() ) );
    }
}

void CChannelHandler::JoinChannel()
{
    if ( !_pChannelList )
        return;
    const std::vector<TChannelRow*> Selected = _pChannelList->GetSelected();
    // With nothing selected, the button does nothing.
    if ( !Selected.empty() )
        Join( Selected.front()->GetValue() );
}

void CChannelHandler::Hide()
{
    _bShown = false;
    if ( _pChannelList )
        _pChannelList->Hide();
    _pChatWindow->Hide();
    if ( _pMemberList )
        _pMemberList->Hide();
    if ( _pActionWindow )
        _pActionWindow->Hide();
}

void CChannelHandler::OnBack()
{
    _Screen.ShowMainWindows();
}

void CChannelHandler::Join( const CString& Channel )
{
    CSession* pSession = _Screen.GetSession();
    // Choosing the current channel again posts nothing. _Channel is not changed here: it follows
    // in EnterChannel once the server sends the user list, so a join that brings no such list
    // leaves the player's channel as it was.
    if ( !pSession || !_pChannels || Channel == _Channel )
        return;
    const TPlayerInfo Identity = _Screen.GetIdentity();
    pSession->PostOrder( new CJoinChannel( Channel, unsigned( Identity.GetUserId() ), CString(), Identity.GetName(),
                                           CRef( _pChannels.get() ) ) );
}

void CChannelHandler::OnSend()
{
    _pChatWindow->SendChatLine();
}

void CChannelHandler::OnChoiceChanged( CChoiceInterface<TChannelRow>* )
{
    // A channel chosen is joined at once, as the join button does.
    JoinChannel();
}

std::vector<CString> CChannelHandler::GetChatLines() const
{
    return _pChatWindow->GetChatLines();
}

std::vector<CString> CChannelHandler::GetMembers() const
{
    return _Members;
}

std::vector<CString> CChannelHandler::GetChannels() const
{
    std::vector<CString> Channels;
    if ( _pChannelList )
        for ( TChannelRow* pRow : _pChannelList->GetItems() )
            Channels.push_back( pRow->GetValue() );
    return Channels;
}

void CChannelHandler::SetMembers( const std::vector<CString>& Users )
{
    // Kept apart from the rows, so GetMembers and OnChatUsersChange work even when there is no
    // list to show.
    _Members = Users;
    if ( !_pMemberList )
        return;
    _pMemberList->DeleteAll();
    // The name goes where a chat line has its message, and the sender stays empty.
    for ( const CString& User : Users )
        _pMemberList->AddItem( new CChatMemberOption( CString( CHAT_ROW ), CString(), User, _Screen.GetGui() ) );
    if ( _bShown )
        _pMemberList->Show();
    else
        _pMemberList->Hide();
}

void CChannelHandler::CChannels::OnChannelList( const std::vector<CMetaserverChannel*>& Channels )
{
    CListBox<TChannelRow>* pList = _Handler._pChannelList;
    if ( !pList )
        return;
    // The rows are rebuilt from scratch, so a selection does not carry over to the new list.
    pList->DeleteAll();
    for ( const CMetaserverChannel* pChannel : Channels )
        pList->AddItem( new TChannelRow( CString( "ChannelSelectionButton" ), CString( "ChatListTextBox" ),
                                         pChannel->GetName(), pChannel->GetName(), _Handler._Screen.GetGui() ) );
    if ( _Handler._bShown )
        pList->Show();
    else
        pList->Hide();
    // The player starts in the first channel without a password.
    if ( _Handler._Channel.IsEmpty() )
        for ( const CMetaserverChannel* pChannel : Channels )
            if ( !pChannel->HasPassword() )
            {
                // Only the first match is joined: of a locked channel followed by two open ones,
                // the second is taken. Once _Channel is set, later lists leave the player where he
                // is.
                _Handler.Join( pChannel->GetName() );
                break;
            }
}

void CChannelHandler::CChannels::OnChannelUserList( const std::vector<CString>& Users, const CString& Channel )
{
    // An empty list is ignored, so the current channel and its members stay.
    if ( Users.empty() )
        return;
    _Handler.EnterChannel( Channel );
    _Handler.SetMembers( Users );
}

void CChannelHandler::CChannels::OnChatUsersChange( const CString& User, const CString& Channel, bool bJoined )
{
    // Only changes in the current channel matter; its member list is the only one kept.
    if ( Channel != _Handler._Channel )
        return;
    // A copy is edited and handed to SetMembers, which stores it and rebuilds the rows together.
    std::vector<CString> Users = _Handler._Members;
    const auto Found = std::find( Users.begin(), Users.end(), User );
    // A change that is already in the list has no effect: with members A and B, a join of B adds
    // neither a name nor a line, while a leave of B leaves A and adds one line.
    if ( bJoined && Found == Users.end() )
    {
        Users.push_back( User );
        _Handler._pChatWindow->AddLine( _Handler.Text( "$name:%s$ joined the channel.", User ) );
    }
    else if ( !bJoined && Found != Users.end() )
    {
        Users.erase( Found );
        _Handler._pChatWindow->AddLine( _Handler.Text( "$name:%s$ left the channel.", User ) );
    }
    _Handler.SetMembers( Users );
}
