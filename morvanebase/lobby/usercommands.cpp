/*
 * Implements the lobby's user requests and the replies to them, as commands that write their
 * fields under keywords, read them back key by key and then act in Execute. The requests look up
 * the server application and authenticate their sender before doing anything else; finduser and
 * banuser then work on the store and answer with a finduserresponce. The replies instead look up a
 * registered receiver by id and hand it their contents, doing nothing when there is none. For user
 * lists and lookups the list type travels along under `type` and picks that receiver, so a
 * request's type must come back unchanged in its answer.
 */
#include "lobby/usercommands.h"

#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaserverapplication.h"

namespace
{
// Says which receiver gets the answers for each list type. A new EUserListType value needs a row
// here, or the assertion below stops the build.
constexpr TListReceiver USER_LIST_RECEIVERS[] = { { USERLIST_ALL, &METASERVER_ADMIN_ID },
                                                  { USERLIST_LADDER, &LADDER_HANDLER_ID } };
static_assert( CoversListTypes( USER_LIST_RECEIVERS, USERLIST_TYPES ), "every type of user list needs its receiver" );

const CID* UserListReceiverId( int nListType )
{
    return FindListReceiver( USER_LIST_RECEIVERS, nListType );
}

// Only the low byte counts: 257 is read as 1, the ladder list. The result can still be a type with
// no receiver, such as 7, and a failed read keeps the type already set.
void ReadListType( CParser& Parser, int& nListType )
{
    unsigned int nValue = 0;
    if ( Parser.ReadUnsigned( nValue ) )
        nListType = int( nValue & 0xFF );
}
}

// keepalive

CKeepAlive::CKeepAlive() : TLobbyCommand( KW_keepalive, CString() ) {}

CKeepAlive::CKeepAlive( const CString& UserName ) : TLobbyCommand( KW_keepalive, UserName ) {}

// The authenticated user is not needed here; the call to Authenticate is all the work, and no
// answer is sent from here.
void CKeepAlive::Execute()
{
    if ( CMetaserverApplication* pApp = FindApplication() )
        Authenticate( *pApp );
}

// alluserlist

CAllUserList::CAllUserList() : TLobbyCommand( KW_alluserlist, 0, 0 ), _nListType( USERLIST_ALL ) {}

// Leaves _nTotal at -1, which marks a list sent whole and keeps `page` and `size` out of the
// output.
CAllUserList::CAllUserList( std::uint32_t nAddress, std::uint16_t nPort, std::vector<CUserRecord> Users, int nListType )
    : TLobbyCommand( KW_alluserlist, nAddress, nPort ), _Users( std::move( Users ) ), _nListType( nListType )
{
}

CAllUserList::CAllUserList( std::uint32_t nAddress, std::uint16_t nPort, std::vector<CUserRecord> Users, int nListType,
                            int nPage, int nTotal )
    : TLobbyCommand( KW_alluserlist, nAddress, nPort ),
      _Users( std::move( Users ) ),
      _nListType( nListType ),
      _nPage( nPage ),
      _nTotal( nTotal )
{
}

void CAllUserList::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    WriteUserRecordList( Writer, KW_userslist, _Users );
    Writer.WriteInt( KW_type, _nListType );
    // A total of 0 is still a page, of an empty list; only a negative total means there are no
    // pages.
    if ( _nTotal >= 0 )
    {
        Writer.WriteInt( KW_page, _nPage );
        Writer.WriteInt( KW_size, _nTotal );
    }
}

// The paging fields are stored as they come, and Execute judges them once everything is read.
// Users are appended, so a second `userslist` block would add to the first.
void CAllUserList::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_type:
        ReadListType( Parser, _nListType );
        break;
    case KW_userslist:
        ReadUserRecordList( Parser, _Users );
        break;
    case KW_page:
        Parser.ReadInt( _nPage );
        break;
    case KW_size:
        Parser.ReadInt( _nTotal );
        break;
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

// A list counts as a page only if its number and total are not negative and it holds no more users
// than the total. Page 2 with 50 users of 250 goes to OnUserListPage; 50 users with a total of 10
// go to OnUserList as a whole list.
void CAllUserList::Execute()
{
    const CID* pId = UserListReceiverId( _nListType );
    auto* pReceiver = pId ? FindReceiver<CUserListReceiver>( *pId ) : nullptr;
    if ( !pReceiver )
        return;
    // A page that makes no sense is no page.
    if ( _nTotal >= 0 && _nPage >= 0 && int( _Users.size() ) <= _nTotal )
        pReceiver->OnUserListPage( _Users, _nPage, _nTotal );
    else
        pReceiver->OnUserList( _Users );
}

// finduser

CFindUser::CFindUser() : TLobbyCommand( KW_finduser, CString() ), _nListType( USERLIST_ALL ) {}

// User is the name to look up; UserName is the sender's and goes to the base command.
CFindUser::CFindUser( const CString& User, const CString& UserName, int nListType )
    : TLobbyCommand( KW_finduser, UserName ), _User( User ), _nListType( nListType )
{
}

void CFindUser::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteString( KW_user, _User );
    Writer.WriteInt( KW_type, _nListType );
}

void CFindUser::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_user:
        Parser.ReadString( _User );
        break;
    case KW_type:
        ReadListType( Parser, _nListType );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

void CFindUser::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    // A sender who fails here gets no answer at all. Every type except the ladder needs an
    // administrator, including types that are not in the enum.
    if ( !pUser || ( _nListType != USERLIST_LADDER && !pUser->IsAdministrator() ) )
        return;
    // Stays a default record with an empty name if the store throws or the type is unknown. The
    // reply is sent all the same, so an empty name is how the asker learns that nothing was found.
    CUserRecord Found;
    try
    {
        if ( _nListType == USERLIST_ALL || _nListType == USERLIST_LADDER )
            Found = pApp->GetStore().FindUser( _User.Trim(), _nListType == USERLIST_LADDER );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "CFindUser caused exception: " << Exception.GetDescription() << std::endl;
    }
    Reply( new CFindUserResponce( Found, 0, 0, _nListType ) );
}

// finduserresponce

CFindUserResponce::CFindUserResponce() : TLobbyCommand( KW_finduserresponce, 0, 0 ), _nListType( USERLIST_ALL ) {}

CFindUserResponce::CFindUserResponce( const CUserRecord& User, std::uint32_t nAddress, std::uint16_t nPort,
                                      int nListType )
    : TLobbyCommand( KW_finduserresponce, nAddress, nPort ), _User( User ), _nListType( nListType )
{
}

void CFindUserResponce::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteObject( KW_user, _User );
    Writer.WriteInt( KW_type, _nListType );
}

void CFindUserResponce::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_user:
        Parser.ReadObject( _User );
        break;
    case KW_type:
        ReadListType( Parser, _nListType );
        break;
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

// The type echoed from the request leads the record back to the screen that asked; a type without
// a receiver is dropped silently.
void CFindUserResponce::Execute()
{
    if ( const CID* pId = UserListReceiverId( _nListType ) )
        if ( auto* pReceiver = FindReceiver<CUserListReceiver>( *pId ) )
            pReceiver->OnFindUserResponce( _User );
}

// banuser

CBanUser::CBanUser() : TLobbyCommand( KW_banuser, CString() ), _bBan( false ) {}

CBanUser::CBanUser( const CString& User, bool bBan, const CString& UserName )
    : TLobbyCommand( KW_banuser, UserName ), _User( User ), _bBan( bBan )
{
}

// Here `type` is a boolean, true to ban and false to lift, not a list type as in finduser.
void CBanUser::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteString( KW_user, _User );
    Writer.WriteBool( KW_type, _bBan );
}

void CBanUser::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_user:
        Parser.ReadString( _User );
        break;
    case KW_type:
        Parser.ReadBool( _bBan );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// The ban is stored first, then the ticket is ended, and only then is a live login closed. If
// SetBanned returns false, all of that is skipped, but the administrator still gets the account's
// current record.
void CBanUser::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    if ( !pUser->IsAdministrator() )
    {
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " may not ban users" << std::endl;
        return;
    }
    try
    {
        // The account's own spelling of the name.
        const std::optional<CLoginRow> Account = pApp->GetStore().FindLogin( _User );
        // Without a login row the name is used as it was sent. The ban, the ticket, the search for
        // a live login and the final lookup all use this one name.
        const CString Name = Account ? Account->Name : _User;
        if ( pApp->GetStore().SetBanned( Name, _bBan ) )
        {
            MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser )
                                          << ( _bBan ? " banned " : " lifted the ban of " ) << Name << std::endl;
            // A ban ends the account's ticket whether it is logged in or
            // not: lifting the ban does not bring it back.
            if ( _bBan )
                pApp->EndTicketNow( Name );
            // Lifting a ban leaves this null, so nobody is logged out by it.
            CMetaserverUser* pBanned = _bBan ? pApp->FindUser( Name ) : nullptr;
            if ( pBanned )
            {
                // The banned user's screen says why its login ended.
                PostLobbyReply( _SessionName, new CNotConnected( 0, 0, NOTCONNECTED_BANNED ), pBanned->GetAddress(),
                                pBanned->GetPort() );
                // The notice is posted before this, and Logout comes last, so the address, port
                // and client id are all read from pBanned while it is still logged in.
                pApp->DropConnectionSoon( pBanned->GetClientId() );
                pApp->Logout( pBanned, LOGOUT_BANNED );
            }
        }
        // Looked up after the change, so the answer shows the new ban state. An empty name means
        // there is no such account, and then no reply is sent.
        const CUserRecord Found = pApp->GetStore().FindUser( Name, false );
        if ( !Found.GetName().IsEmpty() )
            Reply( new CFindUserResponce( Found, 0, 0, USERLIST_ALL ) );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to ban user " << _User << ": " << Exception.GetDescription()
                                      << std::endl;
    }
}

// notconnected

CNotConnected::CNotConnected() : TLobbyCommand( KW_notconnected, 0, 0 ) {}

CNotConnected::CNotConnected( std::uint32_t nAddress, std::uint16_t nPort, int nReason )
    : TLobbyCommand( KW_notconnected, nAddress, nPort ), _nReason( nReason )
{
}

void CNotConnected::Write( CWriter& Writer ) const
{
    CMetaserverReply::Write( Writer );
    // The default reason is left out; a reader that finds no `type` keeps the same default, so
    // both ends agree.
    if ( _nReason != NOTCONNECTED_NOT_LOGGED_IN )
        Writer.WriteInt( KW_type, _nReason );
}

void CNotConnected::ReadToken( CParser& Parser, int nKey )
{
    unsigned int nValue = 0;
    if ( nKey == KW_type )
    {
        // A reason above the last known one is ignored: 7 leaves the reason at not logged in, and
        // Execute then calls OnNotConnected. A new reason added after NOTCONNECTED_LOBBY_FULL
        // needs this bound raised.
        if ( Parser.ReadUnsigned( nValue ) && nValue <= NOTCONNECTED_LOBBY_FULL )
            _nReason = int( nValue );
    }
    else
        CMetaserverReply::ReadToken( Parser, nKey );
}

// Never having logged in and losing a login reach the receiver as different calls, and only the
// second carries the reason.
void CNotConnected::Execute()
{
    auto* pReceiver = FindReceiver<CNoticeReceiver>( MOTD_HANDLER_ID );
    if ( !pReceiver )
        return;
    if ( _nReason == NOTCONNECTED_NOT_LOGGED_IN )
        pReceiver->OnNotConnected();
    else
        pReceiver->OnLoginEnded( _nReason );
}

// motd

CMotd::CMotd() : TLobbyCommand( KW_motd, 0, 0 ) {}

CMotd::CMotd( const CString& Text, std::uint32_t nAddress, std::uint16_t nPort ) : TLobbyCommand( KW_motd, nAddress, nPort ), _Text( Text ) {}

void CMotd::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteString( KW_chattext, _Text );
}

// The text travels under the `chattext` keyword, so Write and this method must keep using the same
// one.
void CMotd::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_chattext )
        Parser.ReadString( _Text, true );
    else
        COrder::ReadToken( Parser, nKey );
}

// Shares its receiver with CNotConnected: both look up MOTD_HANDLER_ID, so one object handles both
// kinds of notice.
void CMotd::Execute()
{
    if ( auto* pReceiver = FindReceiver<CNoticeReceiver>( MOTD_HANDLER_ID ) )
        pReceiver->OnMotd( _Text );
}
