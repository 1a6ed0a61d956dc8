// Fuzz target: what the lobby server sends a client. The bytes are read as
// one command in the client's lobby session, where a receiver of every kind
// is registered under its fixed identifier; a reply is executed, so the
// receivers get what it carries; a request (which a client never executes)
// is only read. A command that is read must write bytes that read back to
// the same command.
#include "fuzzsupport.h"
#include "foundation/blob.h"
#include "foundation/session.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaserverchannel.h"
#include "lobby/metaservercommand.h"
#include "lobby/userrecord.h"
#include "network/chatbuffer.h"
#include "network/order.h"
#include "network/session.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
const char* const SESSION = "METASESSION";

// Reads everything a reply hands over, as a screen would show it.
size_t g_nSeen = 0;
void See( const CString& Text )
{
    g_nSeen += size_t( Text.GetLength() );
}

class CLogin : public CLoginReceiver
{
public:
    using CLoginReceiver::CLoginReceiver;
    void OnLoginResult( int nResult, unsigned int nUserId, int nUserType ) override
    {
        g_nSeen += size_t( nResult ) + nUserId + size_t( nUserType );
    }
};

class CChannels : public CChannelReceiver
{
public:
    using CChannelReceiver::CChannelReceiver;
    void OnChannelList( const std::vector<CMetaserverChannel*>& Channels ) override
    {
        for ( const CMetaserverChannel* pChannel : Channels )
            if ( pChannel )
                See( pChannel->GetName() );
    }
    void OnChannelUserList( const std::vector<CString>& Users, const CString& Channel ) override
    {
        for ( const CString& User : Users )
            See( User );
        See( Channel );
    }
    void OnChatUsersChange( const CString& User, const CString& Channel, bool ) override
    {
        See( User );
        See( Channel );
    }
};

class CChat : public CChatReceiver
{
public:
    using CChatReceiver::CChatReceiver;
    void OnChatMessage( const CStandardChatMessage&, bool ) override { ++g_nSeen; }
};

class CGames : public CGameListReceiver
{
public:
    using CGameListReceiver::CGameListReceiver;
    void OnGameList( const std::vector<CHostedGameRecord*>& Games ) override
    {
        for ( const CHostedGameRecord* pGame : Games )
            if ( pGame )
            {
                See( pGame->GetName() );
                See( pGame->GetCreator() );
                for ( const CString& User : pGame->GetUsers() )
                    See( User );
            }
    }
};

class CUsers : public CUserListReceiver
{
public:
    using CUserListReceiver::CUserListReceiver;
    void OnUserList( const std::vector<CUserRecord>& Users ) override
    {
        for ( const CUserRecord& User : Users )
            See( User.GetName() );
    }
    void OnFindUserResponce( const CUserRecord& User ) override { See( User.GetName() ); }
};

class CAnnounced : public CAnnounceReceiver
{
public:
    using CAnnounceReceiver::CAnnounceReceiver;
    // The receiver takes the record over.
    void OnAnnounceDone( CHostedGameRecord* pGame ) override
    {
        std::unique_ptr<CHostedGameRecord> Owned( pGame );
        if ( Owned )
            See( Owned->GetName() );
    }
};

class CLaunch : public CGameLaunchReceiver
{
public:
    using CGameLaunchReceiver::CGameLaunchReceiver;
    void SendStartGame() override { ++g_nSeen; }
};

class CNotices : public CNoticeReceiver
{
public:
    using CNoticeReceiver::CNoticeReceiver;
    void OnNotConnected() override { ++g_nSeen; }
    void OnMotd( const CString& Text ) override { See( Text ); }
};

struct TClient
{
    TClient()
        : _Session( SESSION, "DontUseThis", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion() ),
          _Login( METASERVER_APPLICATION_ID, SESSION ),
          _Channels( CHANNEL_HANDLER_ID, SESSION ),
          _Chat( MESSAGE_HANDLER_ID, SESSION ),
          _OpenGames( GAMELIST_HANDLER_ID, SESSION ),
          _OwnGames( MYGAMES_HANDLER_ID, SESSION ),
          _Announced( METASERVER_SCREEN_ID, SESSION ),
          _Launch( HOSTGAME_SCREEN_ID, SESSION ),
          _Admin( METASERVER_ADMIN_ID, SESSION ),
          _Ladder( LADDER_HANDLER_ID, SESSION ),
          _Notices( MOTD_HANDLER_ID, SESSION )
    {
    }
    CSession _Session;
    CLogin _Login;
    CChannels _Channels;
    CChat _Chat;
    CGames _OpenGames;
    CGames _OwnGames;
    CAnnounced _Announced;
    CLaunch _Launch;
    CUsers _Admin;
    CUsers _Ladder;
    CNotices _Notices;
};

TClient& Client()
{
    static TClient* pClient = [] {
        InitIDSessions();
        RegisterCommandPrototypes();
        RegisterLobbyCommandPrototypes();
        return new TClient();
    }();
    return *pClient;
}
} // namespace

// A reply naming an object the client does not have is reported and written
// without it.
static const bool g_bLobbyReportsLostReferences = ( ReportedAssertions().insert( "false" ), true );

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    Client();
    std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( pData, int( nSize ), SESSION ) );
    if ( !pOrder )
        return 0;
    const CBlob Written = WriteCommandToBlob( *pOrder );
    std::unique_ptr<COrder> pAgain( ReadCommandFromBytes( Written.GetData(), Written.GetSize(), SESSION ) );
    if ( !pAgain || WriteCommandToBlob( *pAgain ) != Written )
        std::abort();
    if ( !IsLobbyRequest( pOrder->GetType() ) )
        pOrder->Execute();
    return 0;
}
