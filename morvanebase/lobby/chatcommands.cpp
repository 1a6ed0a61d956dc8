/*
 * Carries chat between clients and the metaserver as commands that write themselves as keyed
 * entries, are rebuilt key by key through ReadToken and then act in Execute. Joining and sending a
 * line act on the server's application after authenticating the user; the other three hand their
 * contents to a receiver object on the side they reach. CSessionOutbox is the server's way to send
 * chat lines and membership changes, to one user or to many. A key written by a command needs its
 * case in the same command's ReadToken, or it falls through to the base class.
 */
#include "lobby/chatcommands.h"

#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/lists.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaserverapplication.h"
#include "network/metaserver.h"
#include "network/session.h"

// joinchannel

CJoinChannel::CJoinChannel() : TLobbyCommand( KW_joinchannel, CString() ), _nUserId( 0 ) {}

CJoinChannel::CJoinChannel( const CString& Channel, unsigned int nUserId, const CString& ChannelPassword,
                            const CString& UserName, const CRef& Handler )
    : TLobbyCommand( KW_joinchannel, UserName ),
      _Channel( Channel ),
      _nUserId( nUserId ),
      _Handler( Handler ),
      _ChannelPassword( ChannelPassword )
{
}

// The base class writes its fields first. Reading does not depend on this order, since ReadToken
// picks the field by key.
void CJoinChannel::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteUnsigned( KW_user, _nUserId );
    Writer.WriteString( KW_channel, _Channel );
    WriteLobbyReference( Writer, KW_handler, _Handler, true );
    Writer.WriteString( KW_password, _ChannelPassword );
}

void CJoinChannel::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_password:
        Parser.ReadString( _ChannelPassword );
        break;
    case KW_channel:
        Parser.ReadString( _Channel );
        break;
    case KW_handler:
        Parser.ReadRef( _Handler );
        break;
    case KW_user:
        Parser.ReadUnsigned( _nUserId );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

void CJoinChannel::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    // The id sent must be that of the authenticated user, so a command cannot act under another
    // user's id. This and the other early exits here send no reply.
    if ( !pUser || unsigned( pUser->GetId() ) != _nUserId )
        return;
    CMetaserverChannel* pChannel = pApp->FindChannel( _Channel );
    if ( !pChannel )
        return;
    if ( !pUser->JoinChannel( *pChannel, _ChannelPassword, pApp->GetOutbox(), pApp ) )
        return;
    // The names are collected after the join has succeeded, so they show the membership as it
    // stands then.
    std::vector<CString> Names;
    for ( const CMetaserverUser* pMember : pChannel->GetMembers() )
        Names.push_back( pMember->GetName() );
    // The handler reference from the request goes back with the list, so that
    // CChannelUserList::Execute can find the object that is to receive it.
    Reply( new CChannelUserList( pChannel->GetName(), 0, 0, Names, _Handler ) );
}

// message

CMessage::CMessage() : TLobbyCommand( KW_message, CString() ), _nUserId( 0 ) {}

CMessage::CMessage( const CString& Text, unsigned int nUserId, const CString& UserName )
    : TLobbyCommand( KW_message, UserName ), _Text( Text ), _nUserId( nUserId )
{
}

void CMessage::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteString( KW_chattext, _Text );
    Writer.WriteUnsigned( KW_user, _nUserId );
}

void CMessage::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_user:
        Parser.ReadUnsigned( _nUserId );
        break;
    case KW_chattext:
        Parser.ReadString( _Text );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

void CMessage::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser || unsigned( pUser->GetId() ) != _nUserId )
        return;
    // The allowance is taken only after the sender is authenticated, so a command that fails that
    // test uses up nobody's. A line over the limit is logged and dropped before HandleChatInput
    // sees it.
    if ( !pApp->TakeChatAllowance( *pUser ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped a line of " << pUser->GetName() << ": too many at once" << std::endl;
        return;
    }
    pUser->HandleChatInput( _Text, *pApp );
}

// channeluserlist

CChannelUserList::CChannelUserList() : TLobbyCommand( KW_channeluserlist, 0, 0 ) {}

CChannelUserList::CChannelUserList( const CString& Channel, std::uint32_t nAddress, std::uint16_t nPort,
                                    const std::vector<CString>& Users, const CRef& Handler )
    : TLobbyCommand( KW_channeluserlist, nAddress, nPort ), _Users( Users ), _Handler( Handler ), _Channel( Channel )
{
}

// Writes the base fields through COrder, and ReadToken falls back to COrder as well; the two must
// keep naming the same base so that what is written can be read.
void CChannelUserList::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    WriteLobbyReference( Writer, KW_handler, _Handler, false );
    WriteNameList( Writer, KW_userslist, _Users );
    Writer.WriteString( KW_channel, _Channel );
}

void CChannelUserList::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_channel:
        Parser.ReadString( _Channel );
        break;
    case KW_handler:
        Parser.ReadRef( _Handler );
        break;
    case KW_userslist:
        Parser.ReadStringList( _Users );
        break;
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

void CChannelUserList::Execute()
{
    // The cast gives null when the reference leads to no object or to one that is not a
    // CChannelReceiver; the list is then dropped.
    if ( auto* pReceiver = dynamic_cast<CChannelReceiver*>( _Handler.Get() ) )
        pReceiver->OnChannelUserList( _Users, _Channel );
}

// distributechat

CDistributeChat::CDistributeChat() : TLobbyCommand( KW_distributechat, 0, 0 ), _bNotice( false ) {}

CDistributeChat::CDistributeChat( const CString& Text, std::uint32_t nAddress, std::uint16_t nPort, bool bNotice )
    : TLobbyCommand( KW_distributechat, nAddress, nPort ),
      _pMessage( std::make_unique<CStandardChatMessage>( Text, CString() ) ),
      _bNotice( bNotice )
{
}

// Written out because a unique_ptr cannot be copied: the copy gets a clone of the message as its
// own, and a missing message stays missing.
CDistributeChat::CDistributeChat( const CDistributeChat& Other )
    : TLobbyCommand( Other ),
      _pMessage( Other._pMessage ? Other._pMessage->Clone() : nullptr ),
      _bNotice( Other._bNotice )
{
}

void CDistributeChat::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    // Without a message the key is left out, so the reader's _pMessage stays null and its Execute
    // does nothing.
    if ( _pMessage )
        Writer.WriteObject( KW_standardchatmessage, *_pMessage );
    Writer.WriteBool( KW_type, _bNotice );
}

void CDistributeChat::ReadToken( CParser& Parser, int nKey )
{
    // KW_type holds the notice flag here; in CChatUsersChange the same key holds the joined flag.
    if ( nKey == KW_type )
    {
        Parser.ReadBool( _bNotice );
        return;
    }
    if ( nKey == KW_standardchatmessage )
    {
        // A fresh message is made for each such key, so a repeated key replaces the earlier
        // message instead of mixing fields with it.
        _pMessage = std::make_unique<CStandardChatMessage>();
        Parser.ReadObject( *_pMessage );
        return;
    }
    COrder::ReadToken( Parser, nKey );
}

void CDistributeChat::Execute()
{
    if ( !_pMessage )
        return;
    // The command carries no handler reference, so the receiver is looked up under a fixed id;
    // with none found the line is dropped.
    if ( auto* pReceiver = FindReceiver<CChatReceiver>( MESSAGE_HANDLER_ID ) )
        pReceiver->OnChatMessage( *_pMessage, _bNotice );
}

// chatuserschange

CChatUsersChange::CChatUsersChange() : TLobbyCommand( KW_chatuserschange, 0, 0 ), _bJoined( false ) {}

CChatUsersChange::CChatUsersChange( bool bJoined, const CString& User, const CString& Channel,
                                    std::uint32_t nAddress, std::uint16_t nPort )
    : TLobbyCommand( KW_chatuserschange, nAddress, nPort ), _User( User ), _bJoined( bJoined ), _Channel( Channel )
{
}

void CChatUsersChange::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    // KW_user holds a name here, while CJoinChannel and CMessage store a number under it, so the
    // reading calls differ too.
    Writer.WriteString( KW_user, _User );
    Writer.WriteBool( KW_type, _bJoined );
    Writer.WriteString( KW_channel, _Channel );
}

void CChatUsersChange::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_channel:
        Parser.ReadString( _Channel );
        break;
    case KW_user:
        Parser.ReadString( _User );
        break;
    case KW_type:
        Parser.ReadBool( _bJoined );
        break;
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

void CChatUsersChange::Execute()
{
    // Looks up the fixed channel handler, unlike CChannelUserList, which answers the handler named
    // in a request.
    if ( auto* pReceiver = FindReceiver<CChannelReceiver>( CHANNEL_HANDLER_ID ) )
        pReceiver->OnChatUsersChange( _User, _Channel, _bJoined );
}

// The server's outbox.

void CSessionOutbox::SendUsersChange( const CMetaserverUser& To, const CString& UserName, const CString& Channel,
                                      bool bJoined )
{
    // The order itself is built with address and port 0; the recipient's are passed to
    // PostLobbyReply separately.
    PostLobbyReply( _SessionName, new CChatUsersChange( bJoined, UserName, Channel, 0, 0 ), To.GetAddress(),
                    To.GetPort() );
}

void CSessionOutbox::SendChat( const CMetaserverUser& To, const CString& Text, bool bNotice )
{
    PostLobbyReply( _SessionName, new CDistributeChat( Text, 0, 0, bNotice ), To.GetAddress(), To.GetPort() );
}

void CSessionOutbox::SendUsersChangeToAll( const std::vector<CMetaserverUser*>& To, const CString& UserName,
                                           const CString& Channel, bool bJoined )
{
    // Capturing by reference holds because PostToAll calls the function only before it returns and
    // does not keep it.
    PostToAll( To, [ & ] { return new CChatUsersChange( bJoined, UserName, Channel, 0, 0 ); } );
}

void CSessionOutbox::SendChatToAll( const std::vector<CMetaserverUser*>& To, const CString& Text, bool bNotice )
{
    PostToAll( To, [ & ] { return new CDistributeChat( Text, 0, 0, bNotice ); } );
}

// Sends the same content to many users. With a CMetaServer one order serves all recipients, so 50
// users need one call of MakeOrder; otherwise MakeOrder runs once per user.
void CSessionOutbox::PostToAll( const std::vector<CMetaserverUser*>& To, const std::function<COrder*()>& MakeOrder )
{
    auto* pSession = dynamic_cast<CSession*>( GetSession( _SessionName ) );
    // Nothing is built when the session is missing, is not a CSession, or nobody is to be reached.
    if ( !pSession || To.empty() )
        return;
    if ( auto* pServer = dynamic_cast<CMetaServer*>( pSession->GetServer() ) )
    {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> Recipients;
        Recipients.reserve( To.size() );
        for ( const CMetaserverUser* pUser : To )
            Recipients.emplace_back( pUser->GetAddress(), pUser->GetPort() );
        // The order belongs to this block and is deleted at its end; PostOrderTo gets only a
        // reference.
        std::unique_ptr<COrder> pOrder( MakeOrder() );
        // The session name is set by hand because this path does not go through PostLobbyReply,
        // which is given the name as an argument.
        pOrder->SetSessionName( _SessionName );
        pServer->PostOrderTo( *pOrder, Recipients );
        return;
    }
    // Each reply gets an order of its own, so no two calls share one object.
    for ( const CMetaserverUser* pUser : To )
        PostLobbyReply( _SessionName, MakeOrder(), pUser->GetAddress(), pUser->GetPort() );
}
