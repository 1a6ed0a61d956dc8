#include "multiplayer/channelhandler.h"

#include "gui/editbox.h"
#include "gui/fixedwindow.h"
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
const char* const CHAT_ROW = "ChatMemberText";
} // namespace

CChannelHandler::CChannels::CChannels( const CString& SessionName, CChannelHandler& Handler )
    : CChannelReceiver( CHANNEL_HANDLER_ID, SessionName ), _Handler( Handler )
{
}

CChannelHandler::CChat::CChat( const CString& SessionName, CChannelHandler& Handler )
    : CChatReceiver( MESSAGE_HANDLER_ID, SessionName ), _Handler( Handler )
{
}

CChannelHandler::CChannelHandler( CMetaserverMainScreen& Screen )
    : _Screen( Screen ), _SendDelegate( this, &CChannelHandler::OnSend ), _BackDelegate( this, &CChannelHandler::OnBack )
{
    CGui* pGui = _Screen.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( "MetaserverChatWindow" ), _Screen.GetScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "SendButton" ) ), &_SendDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        if ( CEditBox* pEdit = _pWindow->GetEditBox( CString( "ChatWindowEditBox" ) ) )
            _Hookups.Hook<CTextBufferListener>( pEdit, this );
        _pWindow->Hide();
    }
    _pChannelList = MakeLobbyList<TChannelRow>( pGui, _Screen.GetGraphics(), "ChannelListing" );
    if ( _pChannelList )
    {
        _pChannelList->SetSingleChoice( true );
        _pChannelList->AddListener( this );
    }
    _pMemberList = MakeLobbyList<CChatMemberOption>( pGui, _Screen.GetGraphics(), "ChannelUserListing" );
    _pChatList = MakeLobbyList<CChatMemberOption>( pGui, _Screen.GetGraphics(), "LobbyChatListing" );
    if ( CSession* pSession = _Screen.GetSession() )
    {
        _pChannels = std::make_unique<CChannels>( pSession->GetName(), *this );
        _pChat = std::make_unique<CChat>( pSession->GetName(), *this );
    }
}

CChannelHandler::~CChannelHandler()
{
    _Hookups.Unhook();
    if ( _pChannelList )
        _pChannelList->RemoveListener( this );
    for ( CGuiObject* pList : std::initializer_list<CGuiObject*>{ _pChannelList, _pMemberList, _pChatList } )
        if ( pList )
            pList->Close();
    if ( _pWindow )
        _pWindow->Close();
}

void CChannelHandler::Show()
{
    _bShown = true;
    if ( _pWindow )
    {
        _pWindow->Show();
        if ( CEditBox* pEdit = _pWindow->GetEditBox( CString( "ChatWindowEditBox" ) ) )
            _Screen.GetGui()->SetFocus( pEdit );
    }
    if ( _pChannelList )
        _pChannelList->Show();
    if ( _pMemberList )
        _pMemberList->Show();
    if ( _pChatList )
        _pChatList->Show();
    if ( CSession* pSession = _Screen.GetSession() )
    {
        const TPlayerInfo Identity = _Screen.GetIdentity();
        pSession->PostOrder( new CRequest( REQUEST_CHANNELLIST, Identity.GetName() ) );
    }
}

void CChannelHandler::Hide()
{
    _bShown = false;
    if ( _pWindow )
        _pWindow->Hide();
    if ( _pChannelList )
        _pChannelList->Hide();
    if ( _pMemberList )
        _pMemberList->Hide();
    if ( _pChatList )
        _pChatList->Hide();
}

void CChannelHandler::OnBack()
{
    _Screen.ShowMainWindows();
}

void CChannelHandler::Join( const CString& Channel )
{
    CSession* pSession = _Screen.GetSession();
    if ( !pSession || !_pChannels || Channel == _Channel )
        return;
    const TPlayerInfo Identity = _Screen.GetIdentity();
    pSession->PostOrder( new CJoinChannel( Channel, unsigned( Identity.GetUserId() ), CString(), Identity.GetName(),
                                           CRef( _pChannels.get() ) ) );
}

void CChannelHandler::OnSend()
{
    if ( !_pWindow )
        return;
    CEditBox* pEdit = _pWindow->GetEditBox( CString( "ChatWindowEditBox" ) );
    CSession* pSession = _Screen.GetSession();
    if ( !pEdit || !pSession )
        return;
    const CString Line = pEdit->GetUnwrappedText().Trim();
    pEdit->SetText( CString() );
    pEdit->RefreshText();
    if ( Line.IsEmpty() || _Channel.IsEmpty() )
        return;
    const TPlayerInfo Identity = _Screen.GetIdentity();
    pSession->PostOrder(
        new CMessage( Line, unsigned( Identity.GetUserId() ), Identity.GetName() ) );
}

void CChannelHandler::OnChoiceChanged( CChoiceInterface<TChannelRow>* pChoice )
{
    if ( !pChoice )
        return;
    const std::vector<TChannelRow*> Selected = pChoice->GetSelected();
    if ( !Selected.empty() )
        Join( Selected.front()->GetValue() );
}

void CChannelHandler::AddLine( const CString& Sender, const CString& Message )
{
    if ( !_pChatList )
        return;
    _pChatList->AddItem( new CChatMemberOption( CString( CHAT_ROW ), Sender, Message, _Screen.GetGui() ) );
    // Only the newest lines are kept.
    while ( _pChatList->GetNoOfItems() > MAX_CHAT_ROWS )
    {
        CChatMemberOption* pOldest = _pChatList->GetItems().front();
        _pChatList->RemoveItem( pOldest );
        delete pOldest;
    }
    if ( _bShown )
        _pChatList->Show();
    else
        _pChatList->Hide();
}

std::vector<CString> CChannelHandler::GetChatLines() const
{
    std::vector<CString> Lines;
    if ( _pChatList )
        for ( CChatMemberOption* pRow : _pChatList->GetItems() )
            Lines.push_back( pRow->GetText() );
    return Lines;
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
    _Members = Users;
    if ( !_pMemberList )
        return;
    _pMemberList->DeleteAll();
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
                _Handler.Join( pChannel->GetName() );
                break;
            }
}

void CChannelHandler::CChannels::OnChannelUserList( const std::vector<CString>& Users, const CString& Channel )
{
    _Handler._Channel = Channel;
    _Handler.SetMembers( Users );
    if ( CWindow* pWindow = _Handler._pWindow )
        if ( CTextBox* pTitle = pWindow->GetTextBox( CString( "MetaChatWindowTextBox" ) ) )
            pTitle->SetText( Channel );
}

void CChannelHandler::CChannels::OnChatUsersChange( const CString& User, const CString& Channel, bool bJoined )
{
    if ( Channel != _Handler._Channel )
        return;
    std::vector<CString> Users = _Handler._Members;
    const auto Found = std::find( Users.begin(), Users.end(), User );
    if ( bJoined && Found == Users.end() )
        Users.push_back( User );
    else if ( !bJoined && Found != Users.end() )
        Users.erase( Found );
    _Handler.SetMembers( Users );
}

void CChannelHandler::CChat::OnChatMessage( const CStandardChatMessage& Message, bool )
{
    _Handler.AddLine( Message.GetUser(), Message.GetMessage() );
}
