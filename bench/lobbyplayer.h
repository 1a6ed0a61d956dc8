#ifndef PALANDRY_BENCH_LOBBYPLAYER_H
#define PALANDRY_BENCH_LOBBYPLAYER_H

// A player of the lobby benchmarks: a client session of its own to a lobby
// on 127.0.0.1, and the receivers its login, its channel and the chat lines
// reach. The login's answer and the channel's user list are kept; each chat
// line goes to OnChat, which a benchmark's player overrides. Only the
// thread that updates the session touches the player, but for nResult and
// bInChannel, which another thread may watch.

#include <atomic>
#include <string>

#include <sys/resource.h>

#include "foundation/session.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaservercommand.h"
#include "network/netendpoint.h"
#include "network/order.h"
#include "network/server.h"
#include "network/session.h"

// What a process of many lobby players needs first: a socket each (the
// soft limit of open files raised to the hard one), the network, and the
// commands they send and read.
inline void PrepareLobbyPlayers()
{
    rlimit Files{};
    getrlimit( RLIMIT_NOFILE, &Files );
    Files.rlim_cur = Files.rlim_max;
    setrlimit( RLIMIT_NOFILE, &Files );
    InitIDSessions();
    CNetEndpoint::InitializeNetwork();
    RegisterCommandPrototypes();
    RegisterLobbyCommandPrototypes();
}

class CLobbyBenchPlayer
{
public:
    CLobbyBenchPlayer( const std::string& SessionName, const std::string& UserName, int nPort, const char* pVersion )
        : SessionName( SessionName.c_str() ),
          Name( UserName.c_str() ),
          Session( CSessionInfo( this->SessionName, CString( "127.0.0.1" ), nPort, CString( "Lobby" ), 0,
                                 SESSION_MODE_CLIENT, CVersion( CString( pVersion ) ) ) ),
          Login( *this ),
          Chat( *this ),
          Channels( *this )
    {
        // A lobby client never takes the server's place, and trusts the
        // benchmark's own server.
        Session.DisableHostTakeOver();
        Session.GetServer()->RequireServerKey( []( const TServerKey& ) { return true; } );
    }
    virtual ~CLobbyBenchPlayer() = default;
    CLobbyBenchPlayer( const CLobbyBenchPlayer& ) = delete;
    CLobbyBenchPlayer& operator=( const CLobbyBenchPlayer& ) = delete;

    // A chat line (or with bNotice a notice of the server) as it arrives.
    virtual void OnChat( const CStandardChatMessage& /*Message*/, bool /*bNotice*/ ) {}
    // The login's answer, before nResult has it.
    virtual void OnLogin( int /*nResult*/ ) {}

    CString SessionName;
    CString Name;
    CSession Session;
    // The login's answer (-1 until it comes) and the user's identity.
    std::atomic<int> nResult{ -1 };
    unsigned int nUserId = 0;
    std::atomic<bool> bInChannel{ false };

    struct CLogin : CLoginReceiver
    {
        explicit CLogin( CLobbyBenchPlayer& Player ) : CLoginReceiver( CID( 98, 1 ), Player.SessionName ), _Player( Player ) {}
        void OnLoginResult( int nAnswer, unsigned int nId, int ) override
        {
            _Player.nUserId = nId;
            _Player.OnLogin( nAnswer );
            _Player.nResult = nAnswer;
        }
        CLobbyBenchPlayer& _Player;
    };
    struct CChat : CChatReceiver
    {
        explicit CChat( CLobbyBenchPlayer& Player ) : CChatReceiver( MESSAGE_HANDLER_ID, Player.SessionName ), _Player( Player ) {}
        void OnChatMessage( const CStandardChatMessage& Message, bool bNotice ) override { _Player.OnChat( Message, bNotice ); }
        CLobbyBenchPlayer& _Player;
    };
    struct CChannels : CChannelReceiver
    {
        explicit CChannels( CLobbyBenchPlayer& Player ) : CChannelReceiver( CHANNEL_HANDLER_ID, Player.SessionName ), _Player( Player ) {}
        void OnChannelList( const std::vector<CMetaserverChannel*>& ) override {}
        void OnChannelUserList( const std::vector<CString>&, const CString& ) override { _Player.bInChannel = true; }
        void OnChatUsersChange( const CString&, const CString&, bool ) override {}
        CLobbyBenchPlayer& _Player;
    };

    // The handlers the login request and the channel join name.
    CLogin Login;
    CChat Chat;
    CChannels Channels;
};

#endif
