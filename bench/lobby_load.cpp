// Load test of the lobby server on loopback, stopping by itself. The server
// runs on its own thread over a SQLite file with 1,000 seeded accounts; the
// clients run on this thread, each with its own connection:
//   1. 1,000 users log in (logins per second);
//   2. keepalives as fast as the server takes them (keepalives per second);
//   3. 500 users are in one channel, 100 of them chat at 10 lines per second
//      together, while 10 creators announce, launch and finish games with
//      two players each; every line must reach every member exactly once
//      (delivery time to the 500 members: p50, p99, max);
//   4. half the users fall silent and must be logged out on time (the
//      server's clock runs ten times fast, so the 30 s of idleness take 3 s).
// It reports the server's idle CPU (its thread, over one idle second) and the
// process's memory before and after.
//
// Options (after the benchmark library's): none; run the program as it is.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/keywordids.h"
#include "foundation/session.h"
#include "lobby/chatcommands.h"
#include "lobby/gamecommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/logincommands.h"
#include "lobby/metaserverapplication.h"
#include "lobby/usercommands.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "network/netendpoint.h"
#include "network/session.h"

namespace
{
using TClock = std::chrono::steady_clock;

const int USERS = 1000;
const int MEMBERS = 500;
const int CHATTERS = 100;
const double LINES_PER_SECOND = 10.0;
const double CHAT_SECONDS = 5.0;
const int CREATORS = 10;
const double SERVER_CLOCK_SPEED = 10.0;

double Seconds( TClock::time_point Since )
{
    return std::chrono::duration<double>( TClock::now() - Since ).count();
}

long ResidentKilobytes()
{
    std::ifstream Status( "/proc/self/status" );
    std::string Line;
    while ( std::getline( Status, Line ) )
        if ( Line.rfind( "VmRSS:", 0 ) == 0 )
            return std::stol( Line.substr( 6 ) );
    return 0;
}

double ThreadCpuSeconds()
{
    rusage Usage{};
    getrusage( RUSAGE_THREAD, &Usage );
    return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec + ( Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec ) * 1e-6;
}

struct CClient;

// Every reply a client gets lands here.
struct CReceivers
{
    struct CLogin : CLoginReceiver
    {
        CLogin( CClient& Client, const CString& Session ) : CLoginReceiver( CID( 99, 1 ), Session ), _Client( Client ) {}
        void OnLoginResult( int nResult, unsigned int nUserId, int ) override;
        CClient& _Client;
    };
    struct CChat : CChatReceiver
    {
        CChat( CClient& Client, const CString& Session ) : CChatReceiver( MESSAGE_HANDLER_ID, Session ), _Client( Client ) {}
        void OnChatMessage( const CStandardChatMessage& Message, bool bNotice ) override;
        CClient& _Client;
    };
    struct CChannels : CChannelReceiver
    {
        CChannels( CClient& Client, const CString& Session ) : CChannelReceiver( CHANNEL_HANDLER_ID, Session ), _Client( Client ) {}
        void OnChannelList( const std::vector<CMetaserverChannel*>& ) override {}
        void OnChannelUserList( const std::vector<CString>&, const CString& ) override;
        void OnChatUsersChange( const CString&, const CString&, bool ) override {}
        CClient& _Client;
    };
    struct CNotices : CNoticeReceiver
    {
        CNotices( CClient& Client, const CString& Session ) : CNoticeReceiver( MOTD_HANDLER_ID, Session ), _Client( Client ) {}
        void OnNotConnected() override;
        void OnMotd( const CString& ) override {}
        CClient& _Client;
    };
    struct CAnnounced : CAnnounceReceiver
    {
        CAnnounced( CClient& Client, const CString& Session ) : CAnnounceReceiver( METASERVER_SCREEN_ID, Session ), _Client( Client ) {}
        void OnAnnounceDone( CHostedGameRecord* pGame ) override;
        CClient& _Client;
    };
    struct CLaunched : CGameLaunchReceiver
    {
        CLaunched( CClient& Client, const CString& Session ) : CGameLaunchReceiver( HOSTGAME_SCREEN_ID, Session ), _Client( Client ) {}
        void SendStartGame() override;
        CClient& _Client;
    };
};

struct CClient
{
    CClient( int nIndex, int nPort )
        : Index( nIndex ),
          SessionName( ( "LoadClient" + std::to_string( nIndex ) ).c_str() ),
          Name( ( "user" + std::to_string( nIndex ) ).c_str() ),
          Password( ( "password" + std::to_string( nIndex ) ).c_str() ),
          Session( CSessionInfo( SessionName, CString( "127.0.0.1" ), nPort, CString( "Lobby" ), 0, SESSION_MODE_CLIENT,
                                 CVersion( CString( "load" ) ) ) ),
          Login( *this, SessionName ),
          Chat( *this, SessionName ),
          Channels( *this, SessionName ),
          Notices( *this, SessionName ),
          Announced( *this, SessionName ),
          Launched( *this, SessionName )
    {
    }

    int Index;
    CString SessionName;
    CString Name;
    CString Password;
    CSession Session;
    int nLoginResult = -1;
    unsigned int nUserId = 0;
    bool bInChannel = false;
    int nNotConnected = 0;
    int nIdentity = 0;
    bool bLaunched = false;
    std::vector<std::pair<long, double>> Received;   // line number, delivery seconds
    CReceivers::CLogin Login;
    CReceivers::CChat Chat;
    CReceivers::CChannels Channels;
    CReceivers::CNotices Notices;
    CReceivers::CAnnounced Announced;
    CReceivers::CLaunched Launched;
};

TClock::time_point s_Epoch = TClock::now();

void CReceivers::CLogin::OnLoginResult( int nResult, unsigned int nUserId, int )
{
    _Client.nLoginResult = nResult;
    _Client.nUserId = nUserId;
}
void CReceivers::CChat::OnChatMessage( const CStandardChatMessage& Message, bool bNotice )
{
    if ( bNotice )
        return;
    // "userN> LINE SENT-MICROSECONDS"
    const std::string Text = Message.GetMessage().GetCharPtr();
    const size_t nStart = Text.find( "> " );
    if ( nStart == std::string::npos )
        return;
    long nLine = 0;
    long long nSent = 0;
    if ( std::sscanf( Text.c_str() + nStart + 2, "%ld %lld", &nLine, &nSent ) != 2 )
        return;
    const long long nNow = std::chrono::duration_cast<std::chrono::microseconds>( TClock::now() - s_Epoch ).count();
    _Client.Received.emplace_back( nLine, ( nNow - nSent ) * 1e-6 );
}
void CReceivers::CChannels::OnChannelUserList( const std::vector<CString>&, const CString& )
{
    _Client.bInChannel = true;
}
void CReceivers::CNotices::OnNotConnected()
{
    ++_Client.nNotConnected;
}
void CReceivers::CAnnounced::OnAnnounceDone( CHostedGameRecord* pGame )
{
    _Client.nIdentity = pGame->GetIdentity();
    delete pGame;
}
void CReceivers::CLaunched::SendStartGame()
{
    _Client.bLaunched = true;
}

// The server and its thread.
struct CServer
{
    explicit CServer( int nPort )
        : Folder( std::filesystem::temp_directory_path() / ( "palandry_lobby_load_" + std::to_string( getpid() ) ) ),
          Database( ( std::filesystem::create_directories( Folder ), ( Folder / "lobby.db" ).string() ) ),
          Session( CString( "METASESSION" ), CString( "127.0.0.1" ), SESSION_MODE_LOBBY_LISTENER, nPort,
                   MAX_NETWORK_PEERS, 0, 0, CVersion( CString( "load" ) ) ),
          Outbox( CString( "METASESSION" ) )
    {
        Database.Connect( CString( "metaserver" ) );
        Database.CreateSchema();
        {
            CLobbyStore Store( Database );
            CDatabaseTransaction Transaction( Database );
            for ( int nUser = 0; nUser < USERS; ++nUser )
                Store.AddAccount( CString( ( "user" + std::to_string( nUser ) ).c_str() ),
                                  HashPassword( CString( ( "password" + std::to_string( nUser ) ).c_str() ),
                                                CPasswordStrength::Minimum() ),
                                  CString( USER_TYPE_NORMAL ) );
            Transaction.Commit();
        }
        CChannelList Channels;
        Channels.AddChannel( new CMetaserverChannel( CString( "Main" ), 1, false ) );
        const auto Start = TClock::now();
        pApp = std::make_unique<CMetaserverApplication>( Channels, Database, Outbox, CString( "Welcome" ), [ this, Start ] {
            return Seconds( Start ) + fClockAhead.load();
        } );
        pApp->SetConsole( nullptr );
        pApp->SetPasswordStrength( CPasswordStrength::Minimum() );
        pApp->GetSettings().nMaxConnectionsPerAddress = USERS + 10;
        pApp->GetSettings().fLoginGraceSeconds = 1e9;
        pApp->Start();
        pApp->AttachSession( Session );
        Thread = std::thread( [ this ] {
            while ( !bStop )
            {
                if ( bMeasureIdle )
                {
                    const double fCpu = ThreadCpuSeconds();
                    const auto Start = TClock::now();
                    while ( Seconds( Start ) < 1.0 )
                        if ( pApp->Step() == 0 )
                            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
                    fIdleCpu = ThreadCpuSeconds() - fCpu;
                    bMeasureIdle = false;
                }
                if ( pApp->Step() == 0 && pApp->GetPendingLoginCount() == 0 )
                    std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
    }
    ~CServer()
    {
        bStop = true;
        Thread.join();
        pApp.reset();
        Database.Close();
        std::filesystem::remove_all( Folder );
    }
    // The share of one core the server's thread used over one second in
    // which no client sent anything.
    double MeasureIdleCpu()
    {
        bMeasureIdle = true;
        while ( bMeasureIdle )
            std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
        return fIdleCpu;
    }

    std::filesystem::path Folder;
    CSqliteDatabase Database;
    CSession Session;
    CSessionOutbox Outbox;
    std::unique_ptr<CMetaserverApplication> pApp;
    std::atomic<bool> bStop{ false };
    std::atomic<bool> bMeasureIdle{ false };
    std::atomic<double> fIdleCpu{ 0.0 };
    // How far the server's clock runs ahead of real time.
    std::atomic<double> fClockAhead{ 0.0 };
    std::thread Thread;
};

void UpdateAll( std::vector<std::unique_ptr<CClient>>& Clients )
{
    for ( auto& pClient : Clients )
        pClient->Session.Update();
}

template <class TDone>
bool PumpUntil( std::vector<std::unique_ptr<CClient>>& Clients, TDone&& Done, double fSeconds )
{
    const auto Start = TClock::now();
    while ( Seconds( Start ) < fSeconds )
    {
        UpdateAll( Clients );
        if ( Done() )
            return true;
    }
    return false;
}

void BM_LobbyLoad( benchmark::State& State )
{
    for ( auto _ : State )
    {
        InitIDSessions();
        CNetEndpoint::InitializeNetwork();
        if ( !FindCommandPrototype( KW_chatmessage ) )
            RegisterCommandPrototypes();
        if ( !FindCommandPrototype( KW_requestlogin ) )
            RegisterLobbyCommandPrototypes();
        const int nPort = 40000 + getpid() % 20000;
        const long nMemoryStart = ResidentKilobytes();
        CServer Server( nPort );
        const double fIdleBefore = Server.MeasureIdleCpu();
        const long nMemoryServer = ResidentKilobytes();

        std::fprintf( stderr, "server up\n" );
        // 1. Connections and logins.
        std::vector<std::unique_ptr<CClient>> Clients;
        const auto ConnectStart = TClock::now();
        int nNextService = 0;
        for ( int nUser = 0; nUser < USERS; ++nUser )
        {
            Clients.push_back( std::make_unique<CClient>( nUser, nPort ) );
            CSession& Session = Clients.back()->Session;
            // A lobby client never takes the server's place.
            Session.DisableHostTakeOver();
            if ( !Session.Connect() )
            {
                State.SkipWithError( "a client could not connect" );
                return;
            }
            if ( Session.GetState() == SESSION_SYNCHRONISING )
                Session.Synchronize();
            // The clients already connected keep their connections serviced.
            for ( int nOther = 0; nOther < 50 && nOther < nUser; ++nOther )
                Clients[ nNextService++ % nUser ]->Session.Update();
        }
        std::fprintf( stderr, "%d connected in %.1f s\n", USERS, Seconds( ConnectStart ) );
        const auto LoginStart = TClock::now();
        for ( auto& pClient : Clients )
            pClient->Session.PostOrder( new CRequestLogin( pClient->Name, pClient->Password, CRef( &pClient->Login ) ) );
        {
            const auto T = TClock::now();
            UpdateAll( Clients );
            std::fprintf( stderr, "one update of all clients: %.1f ms\n", Seconds( T ) * 1000 );
        }
        const bool bLoggedIn = PumpUntil( Clients, [ & ] {
            static auto Last = TClock::now();
            if ( Seconds( Last ) > 2.0 )
            {
                Last = TClock::now();
                std::fprintf( stderr, "not connected %d, answers %d, executed %ld, waiting %d, pending %d, users %d\n",
                              int( std::count_if( Clients.begin(), Clients.end(), []( auto& p ) { return p->Session.GetState() != SESSION_CONNECTED; } ) ),
                              int( std::count_if( Clients.begin(), Clients.end(), []( auto& p ) { return p->nLoginResult >= 0; } ) ),
                              Server.pApp->GetExecutedCount(), Server.pApp->GetWaitingRequestCount(),
                              Server.pApp->GetPendingLoginCount(), Server.pApp->GetUserCount() );
            }
            return std::all_of( Clients.begin(), Clients.end(), []( auto& p ) { return p->nLoginResult >= 0; } );
        }, 120.0 );
        const double fLoginSeconds = Seconds( LoginStart );
        const int nLoggedIn = int( std::count_if( Clients.begin(), Clients.end(), []( auto& p ) { return p->nLoginResult == 1; } ) );

        std::fprintf( stderr, "%d logged in\n", nLoggedIn );
        // 2. Keepalives as fast as they go.
        const int KEEPALIVES = 100000;
        const long nExecutedBefore = Server.pApp->GetExecutedCount();
        const auto KeepaliveStart = TClock::now();
        for ( int nSent = 0; nSent < KEEPALIVES; )
        {
            for ( auto& pClient : Clients )
                if ( nSent++ < KEEPALIVES )
                    pClient->Session.PostOrder( new CKeepAlive( pClient->Name, pClient->Password ) );
            UpdateAll( Clients );
        }
        PumpUntil( Clients, [ & ] { return Server.pApp->GetExecutedCount() - nExecutedBefore >= KEEPALIVES; }, 60.0 );
        const double fKeepaliveSeconds = Seconds( KeepaliveStart );
        const long nKeepalivesHandled = Server.pApp->GetExecutedCount() - nExecutedBefore;
        const int nRefused = std::accumulate( Clients.begin(), Clients.end(), 0, []( int n, auto& p ) { return n + p->nNotConnected; } );

        std::fprintf( stderr, "%ld keepalives handled\n", nKeepalivesHandled );
        // 3. One channel of 500, 100 chatting, games going round.
        for ( int nMember = 0; nMember < MEMBERS; ++nMember )
        {
            CClient& Client = *Clients[ nMember ];
            Client.Session.PostOrder( new CJoinChannel( CString( "Main" ), Client.nUserId, CString(), Client.Name,
                                                        Client.Password, CRef( &Client.Channels ) ) );
        }
        const auto JoinStart = TClock::now();
        PumpUntil( Clients, [ & ] {
            return std::all_of( Clients.begin(), Clients.begin() + MEMBERS, []( auto& p ) { return p->bInChannel; } );
        }, 60.0 );
        std::fprintf( stderr, "%d in the channel after %.1f s\n",
                      int( std::count_if( Clients.begin(), Clients.begin() + MEMBERS, []( auto& p ) { return p->bInChannel; } ) ),
                      Seconds( JoinStart ) );
        const auto ChatStart = TClock::now();
        long nLinesSent = 0;
        int nGamesFinished = 0;
        auto LastKeepalive = TClock::now();
        while ( Seconds( ChatStart ) < CHAT_SECONDS )
        {
            const long nDue = long( Seconds( ChatStart ) * LINES_PER_SECOND );
            for ( ; nLinesSent < nDue; ++nLinesSent )
            {
                CClient& Chatter = *Clients[ nLinesSent % CHATTERS ];
                const long long nNow = std::chrono::duration_cast<std::chrono::microseconds>( TClock::now() - s_Epoch ).count();
                const std::string Line = std::to_string( nLinesSent ) + " " + std::to_string( nNow );
                Chatter.Session.PostOrder( new CMessage( CString( Line.c_str() ), Chatter.nUserId, Chatter.Name, Chatter.Password ) );
            }
            // Creators 900..909 play with 910..929.
            for ( int nCreator = 0; nCreator < CREATORS; ++nCreator )
            {
                CClient& Host = *Clients[ 900 + nCreator ];
                if ( Host.nIdentity == 0 && !Host.bLaunched )
                {
                    CHostedGameRecord Game( 1, 0x7F000001u, 1632, CString( "load game" ), Host.Name, true, CString(), CDateTime() );
                    Host.Session.PostOrder( new CAnnounce( Game, Host.Name, Host.Password, true ) );
                    Host.nIdentity = -1;
                }
                else if ( Host.nIdentity > 0 && !Host.bLaunched )
                {
                    for ( int nPlayer = 0; nPlayer < 2; ++nPlayer )
                    {
                        CClient& Player = *Clients[ 910 + nCreator * 2 + nPlayer ];
                        Player.Session.PostOrder( new CJoinGame( Host.Name, Player.Name, true, CString(), Player.Password ) );
                    }
                    Host.Session.PostOrder( new CLaunch( Host.nIdentity, new CBlob(), Host.Name, Host.Password ) );
                    Host.bLaunched = true;
                    Host.nIdentity = -Host.nIdentity - 1;   // launching
                }
                else if ( Host.bLaunched && Host.nIdentity < -1 )
                {
                    const int nIdentity = -Host.nIdentity - 1;
                    Host.Session.PostOrder( new CUpdateGameStatus( nIdentity, 2, Host.Name, Host.Password, Host.Name, {} ) );
                    ++nGamesFinished;
                    Host.nIdentity = 0;
                    Host.bLaunched = false;
                }
            }
            if ( Seconds( LastKeepalive ) > 0.5 )
            {
                for ( auto& pClient : Clients )
                    pClient->Session.PostOrder( new CKeepAlive( pClient->Name, pClient->Password ) );
                LastKeepalive = TClock::now();
            }
            UpdateAll( Clients );
        }
        PumpUntil( Clients, [] { return false; }, 1.0 );
        std::vector<double> Delays;
        long nDuplicates = 0;
        long nMissing = 0;
        for ( int nMember = 0; nMember < MEMBERS; ++nMember )
        {
            std::set<long> Seen;
            for ( const auto& Entry : Clients[ nMember ]->Received )
            {
                if ( !Seen.insert( Entry.first ).second )
                    ++nDuplicates;
                Delays.push_back( Entry.second );
            }
            nMissing += nLinesSent - long( Seen.size() );
        }
        std::sort( Delays.begin(), Delays.end() );
        auto Percentile = [ & ]( double fShare ) {
            return Delays.empty() ? 0.0 : Delays[ std::min( Delays.size() - 1, size_t( fShare * Delays.size() ) ) ];
        };

        std::fprintf( stderr, "%ld lines sent\n", nLinesSent );
        // 4. Half fall silent.
        const auto SilentStart = TClock::now();
        const double fLogoutDue = ( 30.0 + 2.0 ) / SERVER_CLOCK_SPEED;
        double fAllGone = -1.0;
        int nWronglyGone = 0;
        auto LastStep = TClock::now();
        while ( Seconds( SilentStart ) < fLogoutDue * 2.0 )
        {
            // From here the server's clock runs SERVER_CLOCK_SPEED times fast.
            Server.fClockAhead = Server.fClockAhead.load() + Seconds( LastStep ) * ( SERVER_CLOCK_SPEED - 1.0 );
            LastStep = TClock::now();
            if ( Seconds( LastKeepalive ) > 0.5 )
            {
                for ( int nUser = 0; nUser < USERS; nUser += 2 )
                    Clients[ nUser ]->Session.PostOrder( new CKeepAlive( Clients[ nUser ]->Name, Clients[ nUser ]->Password ) );
                LastKeepalive = TClock::now();
            }
            UpdateAll( Clients );
            if ( fAllGone < 0 && Server.pApp->GetUserCount() <= USERS / 2 )
                fAllGone = Seconds( SilentStart );
        }
        PumpUntil( Clients, [] { return false; }, 0.2 );
        nWronglyGone = USERS / 2 - Server.pApp->GetUserCount();
        const double fIdleAfter = Server.MeasureIdleCpu();
        const long nMemoryEnd = ResidentKilobytes();

        State.counters[ "users_logged_in" ] = nLoggedIn;
        State.counters[ "logins_per_s" ] = bLoggedIn ? USERS / fLoginSeconds : 0.0;
        State.counters[ "keepalives_per_s" ] = nKeepalivesHandled / fKeepaliveSeconds;
        State.counters[ "keepalives_refused" ] = nRefused;
        State.counters[ "chat_lines" ] = double( nLinesSent );
        State.counters[ "chat_p50_ms" ] = Percentile( 0.5 ) * 1000.0;
        State.counters[ "chat_p99_ms" ] = Percentile( 0.99 ) * 1000.0;
        State.counters[ "chat_max_ms" ] = Delays.empty() ? 0.0 : Delays.back() * 1000.0;
        State.counters[ "chat_missing" ] = double( nMissing );
        State.counters[ "chat_duplicates" ] = double( nDuplicates );
        State.counters[ "games_finished" ] = nGamesFinished;
        State.counters[ "silent_gone_after_s" ] = fAllGone * SERVER_CLOCK_SPEED;
        State.counters[ "kept_users_lost" ] = nWronglyGone;
        State.counters[ "idle_cpu_before_pct" ] = fIdleBefore * 100.0;
        State.counters[ "idle_cpu_after_pct" ] = fIdleAfter * 100.0;
        State.counters[ "rss_start_MB" ] = nMemoryStart / 1024.0;
        State.counters[ "rss_server_MB" ] = nMemoryServer / 1024.0;
        State.counters[ "rss_end_MB" ] = nMemoryEnd / 1024.0;
        Clients.clear();
    }
}
BENCHMARK( BM_LobbyLoad )->Iterations( 1 )->Unit( benchmark::kSecond );
}
