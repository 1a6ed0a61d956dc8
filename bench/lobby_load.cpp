// Load test of the lobby server on loopback, stopping by itself. The server
// runs on its own thread over a SQLite file with 1,000 seeded accounts; the
// clients, each with its own connection, are spread over a few threads of
// their own, so that what is measured is the server and not one thread
// servicing a thousand connections in turn:
//   1. 1,000 users log in (logins per second);
//   2. keepalives as fast as the server takes them (keepalives per second);
//   3. 500 users join one channel (seconds until every join notice is
//      delivered, and then until the server has worked through the
//      notices' acknowledgements and is back to short steps: the 125,000
//      notices would otherwise hold up the first lines behind them), then
//      100 of them chat at 10 lines per second together,
//      while 10 creators announce, launch and finish games with two players
//      each and every user sends a keepalive each half second, each at its
//      own moment; every line must reach every member exactly once
//      (delivery time to the 500 members: p50, p99, max);
//   4. half the users fall silent and must be logged out on time (the
//      server's clock runs ten times fast, so the 30 s of idleness take 3 s).
// It reports the server's idle CPU (its thread, over one idle second) and the
// process's memory before and after, and the logins' answer times (p50, p99,
// max). All 1,000 come from one address, as behind one router: the
// benchmark raises the server's per-address limits for them as its own
// set-up.
//
// Goals; the benchmark fails, loudly, when it cannot measure them:
//   - every one of the 1,000 users logs in, and every join notice arrives;
//   - every chat line reaches every member exactly once, p99 within 50 ms;
//   - every game is announced, launched and finished;
//   - the silent half is logged out within 40 s of the server's clock (30 s
//     of idleness counted in whole seconds, after a keepalive sent up to 5 s
//     of that clock before the silence) and none of the other half is.
//
// A second benchmark floods the server the ways a hostile peer would, one
// flood at a time, and measures, during each, how long a legitimate user's
// login takes and the round trip of a line of chat it says in the channel:
//   wrong logins: one connection sends 1,100 logins with a wrong password
//                 for an account hashed at the server's own strength;
//   chat:         a logged-in user sends 2,000 lines at once;
//   idle:         400 connections that never ask for admission.
// Passwords are checked at libsodium's interactive strength there, as a
// real server does.
//
// Options (after the benchmark library's): none; run the program as it is.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/session.h"
#include "lobby/chatcommands.h"
#include "lobby/gamecommands.h"
#include "lobby/gameresults.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/logincommands.h"
#include "lobby/metaserverapplication.h"
#include "lobby/usercommands.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "network/netendpoint.h"
#include "network/server.h"
#include "network/session.h"

#include "lobbyplayer.h"

namespace
{
using TClock = std::chrono::steady_clock;

const int USERS = 1000;
const int MEMBERS = 500;
const int CHATTERS = 100;
const double LINES_PER_SECOND = 10.0;
const double CHAT_SECONDS = 5.0;
const long CHAT_LINES = long( CHAT_SECONDS * LINES_PER_SECOND );
const int CREATORS = 10;
const int FIRST_CREATOR = 900;
const int KEEPALIVES = 100000;
const long KEEPALIVE_WINDOW = 2000;
// How often each client sends a keepalive while the chat runs and while half
// the users are silent: twenty times as often as the game's client does, so
// that the kept half stays well inside the idle limit of the fast clock.
const double KEEPALIVE_SECONDS = 0.5;
const double SERVER_CLOCK_SPEED = 10.0;
// The chat starts once the server has worked through the join notices: no
// step of its has taken longer than LONG_STEP_SECONDS for SETTLED_SECONDS.
const double LONG_STEP_SECONDS = 0.01;
const double SETTLED_SECONDS = 0.5;
// Client threads; client N belongs to thread N % CLIENT_THREADS.
const int CLIENT_THREADS = 4;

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

// The players of a creator's games: two clients of the creator's thread that
// neither create games nor sit in the channel.
int PlayerOf( int nCreator, int nPlayer )
{
    return FIRST_CREATOR + nCreator + ( nPlayer + 1 ) * CREATORS * CLIENT_THREADS;
}

// What all clients report, counted as it happens (read by the main thread).
struct CTally
{
    std::atomic<int> nLoginAnswers{ 0 };
    std::atomic<int> nLoggedIn{ 0 };
    std::atomic<int> nInChannel{ 0 };
    // Notices of users joining the channel, to any member.
    std::atomic<int> nUsersChanges{ 0 };
    std::atomic<int> nNotConnected{ 0 };
    std::atomic<int> nGamesFinished{ 0 };
    std::atomic<int> nConnectFailures{ 0 };
};

TClock::time_point s_Epoch = TClock::now();
// Chat lines sent so far: the chat ends once all were sent.
std::atomic<long> s_nLinesSent{ 0 };

long long MicrosecondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::microseconds>( TClock::now() - s_Epoch ).count();
}

struct CClient;

// Every reply a client gets lands here, on the client's thread.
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
        void OnChatUsersChange( const CString&, const CString&, bool ) override;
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

// One simulated user with its own connection. Only its client thread touches
// it once the threads run.
struct CClient
{
    CClient( int nIndex, int nPort, CTally& Tally )
        : Index( nIndex ),
          SessionName( ( "LoadClient" + std::to_string( nIndex ) ).c_str() ),
          Name( ( "user" + std::to_string( nIndex ) ).c_str() ),
          Password( ( "password" + std::to_string( nIndex ) ).c_str() ),
          Tally( Tally ),
          Session( CSessionInfo( SessionName, CString( "127.0.0.1" ), nPort, CString( "Lobby" ), 0, SESSION_MODE_CLIENT,
                                 CVersion( CString( "load" ) ) ) ),
          Login( *this, SessionName ),
          Chat( *this, SessionName ),
          Channels( *this, SessionName ),
          Notices( *this, SessionName ),
          Announced( *this, SessionName ),
          Launched( *this, SessionName )
    {
        // A lobby client never takes the server's place.
        Session.DisableHostTakeOver();
        Session.GetServer()->RequireServerKey( []( const TServerKey& ) { return true; } );
    }

    void KeepAlive() { Session.PostOrder( new CKeepAlive( Name ) ); }
    // Keepalives every KEEPALIVE_SECONDS, each client at its own moment (as
    // users who logged in at different times do) from Start on.
    void StaggerKeepalives( TClock::time_point Start )
    {
        NextKeepalive = Start + std::chrono::duration_cast<TClock::duration>(
                                    std::chrono::duration<double>( KEEPALIVE_SECONDS * Index / USERS ) );
    }
    void KeepAliveWhenDue()
    {
        if ( TClock::now() < NextKeepalive )
            return;
        KeepAlive();
        NextKeepalive += std::chrono::duration_cast<TClock::duration>( std::chrono::duration<double>( KEEPALIVE_SECONDS ) );
    }

    int Index;
    CString SessionName;
    CString Name;
    CString Password;
    CTally& Tally;
    CSession Session;
    int nLoginResult = -1;
    unsigned int nUserId = 0;
    // When the login was sent, and how long its answer took.
    TClock::time_point LoginSent;
    double fLoginSeconds = -1.0;
    bool bInChannel = false;
    // The game being hosted: 0 none, -1 announced, > 0 its identity.
    int nIdentity = 0;
    bool bLaunched = false;
    TClock::time_point NextKeepalive;
    std::vector<std::pair<long, double>> Received;   // line number, delivery seconds
    CReceivers::CLogin Login;
    CReceivers::CChat Chat;
    CReceivers::CChannels Channels;
    CReceivers::CNotices Notices;
    CReceivers::CAnnounced Announced;
    CReceivers::CLaunched Launched;
};

void CReceivers::CLogin::OnLoginResult( int nResult, unsigned int nUserId, int )
{
    if ( _Client.nLoginResult < 0 )
    {
        _Client.fLoginSeconds = Seconds( _Client.LoginSent );
        ++_Client.Tally.nLoginAnswers;
        if ( nResult == 1 )
            ++_Client.Tally.nLoggedIn;
    }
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
    _Client.Received.emplace_back( nLine, ( MicrosecondsSinceEpoch() - nSent ) * 1e-6 );
}
void CReceivers::CChannels::OnChannelUserList( const std::vector<CString>&, const CString& )
{
    if ( !_Client.bInChannel )
        ++_Client.Tally.nInChannel;
    _Client.bInChannel = true;
}
void CReceivers::CChannels::OnChatUsersChange( const CString&, const CString&, bool )
{
    ++_Client.Tally.nUsersChanges;
}
void CReceivers::CNotices::OnNotConnected()
{
    ++_Client.Tally.nNotConnected;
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

// A thread servicing its share of the clients: it runs the tasks the main
// thread hands it between two passes over its clients' connections.
class CClientThread
{
public:
    using TTask = std::function<void( CClientThread& )>;

    explicit CClientThread( std::vector<CClient*> Clients ) : _Clients( std::move( Clients ) ), _Thread( [ this ] { Loop(); } ) {}
    ~CClientThread()
    {
        {
            std::lock_guard<std::mutex> Guard( _Lock );
            _bStop = true;
        }
        _Thread.join();
    }

    std::vector<CClient*>& GetClients() { return _Clients; }

    // Hands the task over; Wait waits until it ran.
    void Post( TTask Task )
    {
        std::lock_guard<std::mutex> Guard( _Lock );
        _Task = std::move( Task );
        _bTaskDone = false;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> Guard( _Lock );
        _Done.wait( Guard, [ this ] { return _bTaskDone; } );
    }
    // A task run before every pass until replaced (null for none).
    void SetEveryPass( TTask Task )
    {
        std::lock_guard<std::mutex> Guard( _Lock );
        _pEveryPass = Task ? std::make_shared<TTask>( std::move( Task ) ) : nullptr;
    }
    // A paused thread services no connection (the server then sees none of
    // its clients' traffic).
    void SetPaused( bool bPaused ) { _bPaused = bPaused; }

    void UpdateAll()
    {
        for ( CClient* pClient : _Clients )
            pClient->Session.Update();
    }

private:
    void Loop()
    {
        for ( ;; )
        {
            TTask Task;
            std::shared_ptr<TTask> pEveryPass;
            {
                std::lock_guard<std::mutex> Guard( _Lock );
                if ( _bStop )
                    return;
                Task = std::move( _Task );
                _Task = nullptr;
                pEveryPass = _pEveryPass;
            }
            if ( Task )
            {
                Task( *this );
                {
                    std::lock_guard<std::mutex> Guard( _Lock );
                    _bTaskDone = true;
                }
                _Done.notify_all();
            }
            if ( _bPaused )
            {
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
                continue;
            }
            if ( pEveryPass )
                ( *pEveryPass )( *this );
            UpdateAll();
            // A short rest leaves the cores to the server: a client is
            // serviced every pass, so a line waits at most a pass and this
            // rest to be read.
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
    }

    std::vector<CClient*> _Clients;
    std::mutex _Lock;
    std::condition_variable _Done;
    TTask _Task;
    bool _bTaskDone = true;
    std::shared_ptr<TTask> _pEveryPass;
    std::atomic<bool> _bPaused{ false };
    bool _bStop = false;
    std::thread _Thread;
};

// All client threads at once.
class CClientThreads
{
public:
    CClientThreads( std::vector<std::unique_ptr<CClient>>& Clients )
    {
        for ( int nThread = 0; nThread < CLIENT_THREADS; ++nThread )
        {
            std::vector<CClient*> Mine;
            for ( size_t nClient = nThread; nClient < Clients.size(); nClient += CLIENT_THREADS )
                Mine.push_back( Clients[ nClient ].get() );
            _Threads.push_back( std::make_unique<CClientThread>( std::move( Mine ) ) );
        }
    }
    // Runs the task on every thread and waits until all ran it.
    void Run( const CClientThread::TTask& Task )
    {
        for ( auto& pThread : _Threads )
            pThread->Post( Task );
        for ( auto& pThread : _Threads )
            pThread->Wait();
    }
    // Runs the task for every client, each on its thread, and waits.
    void ForEachClient( const std::function<void( CClient& )>& Task )
    {
        Run( [ & ]( CClientThread& Thread ) {
            for ( CClient* pClient : Thread.GetClients() )
                Task( *pClient );
        } );
    }
    void SetEveryPass( const CClientThread::TTask& Task )
    {
        for ( auto& pThread : _Threads )
            pThread->SetEveryPass( Task );
    }
    void SetPaused( bool bPaused )
    {
        // The pause takes effect once every thread has passed a task.
        for ( auto& pThread : _Threads )
            pThread->SetPaused( bPaused );
        Run( []( CClientThread& ) {} );
    }

private:
    std::vector<std::unique_ptr<CClientThread>> _Threads;
};

// The server and its thread.
struct CServer
{
    explicit CServer( int nPort, const std::function<void( CLobbyStore& )>& AddAccounts = nullptr )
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
            if ( AddAccounts )
                AddAccounts( Store );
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
        // Every client comes from 127.0.0.1: the per-address limits let all
        // of them in.
        pApp->GetSettings().nMaxConnectionsPerAddress = USERS + 10;
        pApp->GetSettings().nMaxPendingLoginsPerAddress = USERS + 10;
        pApp->GetSettings().nFreeAddressFailures = USERS + 10;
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
                const auto StepStart = TClock::now();
                const int nWork = pApp->Step();
                if ( Seconds( StepStart ) > LONG_STEP_SECONDS )
                    fLastLongStep = Seconds( s_Epoch );
                if ( nWork == 0 && pApp->GetPendingLoginCount() == 0 )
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
    // When (in seconds from s_Epoch) a step of the server last took longer
    // than LONG_STEP_SECONDS.
    std::atomic<double> fLastLongStep{ 0.0 };
    // How far the server's clock runs ahead of real time.
    std::atomic<double> fClockAhead{ 0.0 };
    std::thread Thread;
};

// Waits (on the main thread) until Done gives true or the time is up.
template <class TDone>
bool WaitUntil( TDone&& Done, double fSeconds )
{
    const auto Start = TClock::now();
    while ( Seconds( Start ) < fSeconds )
    {
        if ( Done() )
            return true;
        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
    }
    return Done();
}

// The chat, games and keepalives of phase 3, run by each client thread
// before each of its passes.
class CChatPhase
{
public:
    explicit CChatPhase( TClock::time_point Start ) : _Start( Start ) {}

    void operator()( CClientThread& Thread )
    {
        // Line N is due N / LINES_PER_SECOND seconds in and is sent by
        // chatter N % CHATTERS, on that chatter's thread.
        const long nDue = std::min( CHAT_LINES, long( Seconds( _Start ) * LINES_PER_SECOND ) + 1 );
        for ( ; _nNextLine < nDue; ++_nNextLine )
        {
            const int nChatter = int( _nNextLine % CHATTERS );
            if ( nChatter % CLIENT_THREADS != Thread.GetClients().front()->Index % CLIENT_THREADS )
                continue;
            CClient& Chatter = *Thread.GetClients()[ nChatter / CLIENT_THREADS ];
            const std::string Line = std::to_string( _nNextLine ) + " " + std::to_string( MicrosecondsSinceEpoch() );
            Chatter.Session.PostOrder( new CMessage( CString( Line.c_str() ), Chatter.nUserId, Chatter.Name ) );
            ++s_nLinesSent;
        }
        for ( int nCreator = 0; nCreator < CREATORS; ++nCreator )
            if ( ( FIRST_CREATOR + nCreator ) % CLIENT_THREADS == Thread.GetClients().front()->Index % CLIENT_THREADS )
                PlayGame( Thread, nCreator );
        if ( !_bStaggered )
            for ( CClient* pClient : Thread.GetClients() )
                pClient->StaggerKeepalives( _Start );
        _bStaggered = true;
        for ( CClient* pClient : Thread.GetClients() )
            pClient->KeepAliveWhenDue();
    }

private:
    static CClient& Client( CClientThread& Thread, int nIndex ) { return *Thread.GetClients()[ nIndex / CLIENT_THREADS ]; }

    // A creator's game from announcement to result, one step per pass.
    static void PlayGame( CClientThread& Thread, int nCreator )
    {
        CClient& Host = Client( Thread, FIRST_CREATOR + nCreator );
        if ( Host.nIdentity == 0 && !Host.bLaunched )
        {
            CHostedGameRecord Game( 1, 0x7F000001u, 1632, CString( "load game" ), Host.Name, true, CString(), CDateTime() );
            Host.Session.PostOrder( new CAnnounce( Game, Host.Name, true ) );
            Host.nIdentity = -1;
        }
        else if ( Host.nIdentity > 0 && !Host.bLaunched )
        {
            for ( int nPlayer = 0; nPlayer < 2; ++nPlayer )
            {
                CClient& Player = Client( Thread, PlayerOf( nCreator, nPlayer ) );
                Player.Session.PostOrder( new CJoinGame( Host.Name, Player.Name, true, CString() ) );
            }
            Host.Session.PostOrder( new CLaunch( Host.nIdentity, new CBlob(), Host.Name ) );
            Host.bLaunched = true;
            Host.nIdentity = -Host.nIdentity - 1;   // launching
        }
        else if ( Host.bLaunched && Host.nIdentity < -1 )
        {
            const int nIdentity = -Host.nIdentity - 1;
            // A phase, then each player's machine reports the host's win.
            Host.Session.PostOrder( new CUpdateGame( nIdentity, new CBlob(), Host.Name ) );
            Host.Session.PostOrder( new CGameResult( nIdentity, 19053, CString( "England" ), {}, { CString( "England" ) },
                                                     Host.Name ) );
            for ( int nPlayer = 0; nPlayer < 2; ++nPlayer )
            {
                CClient& Player = Client( Thread, PlayerOf( nCreator, nPlayer ) );
                Player.Session.PostOrder( new CGameResult( nIdentity, 19053, CString( "England" ), {},
                                                           { CString( nPlayer == 0 ? "France" : "Russia" ) }, Player.Name ) );
            }
            ++Host.Tally.nGamesFinished;
            Host.nIdentity = 0;
            Host.bLaunched = false;
        }
    }

    TClock::time_point _Start;
    bool _bStaggered = false;
    long _nNextLine = 0;
};

// The sessions, the network, the logger (installed here, before any thread
// logs) and the command prototypes, once per process.
void PrepareProcess()
{
    InitIDSessions();
    CNetEndpoint::InitializeNetwork();
    GetLogger();
    if ( !FindCommandPrototype( KW_chatmessage ) )
        RegisterCommandPrototypes();
    if ( !FindCommandPrototype( KW_requestlogin ) )
        RegisterLobbyCommandPrototypes();
}

void BM_LobbyLoad( benchmark::State& State )
{
    for ( auto _ : State )
    {
        PrepareProcess();
        const int nPort = 40000 + getpid() % 20000;
        const long nMemoryStart = ResidentKilobytes();
        CServer Server( nPort );
        const double fIdleBefore = Server.MeasureIdleCpu();
        const long nMemoryServer = ResidentKilobytes();

        // Every session is made here, before the client threads start: the
        // list of sessions is only read while they run.
        CTally Tally;
        std::vector<std::unique_ptr<CClient>> Clients;
        for ( int nUser = 0; nUser < USERS; ++nUser )
            Clients.push_back( std::make_unique<CClient>( nUser, nPort, Tally ) );
        auto pThreads = std::make_unique<CClientThreads>( Clients );
        CClientThreads& Threads = *pThreads;

        // 1. Connections and logins.
        Threads.Run( [ & ]( CClientThread& Thread ) {
            std::vector<CClient*>& Mine = Thread.GetClients();
            for ( size_t nClient = 0; nClient < Mine.size(); ++nClient )
            {
                CSession& Session = Mine[ nClient ]->Session;
                if ( !Session.Connect() )
                    ++Tally.nConnectFailures;
                else if ( Session.GetState() == SESSION_SYNCHRONISING )
                    Session.Synchronize();
                // The clients already connected keep their connections serviced.
                for ( size_t nOther = 0; nOther < 50 && nOther < nClient; ++nOther )
                    Mine[ ( nClient * 50 + nOther ) % nClient ]->Session.Update();
            }
        } );
        if ( Tally.nConnectFailures > 0 )
        {
            State.SkipWithError( "a client could not connect" );
            return;
        }
        const auto LoginStart = TClock::now();
        Threads.ForEachClient( []( CClient& Client ) {
            Client.LoginSent = TClock::now();
            Client.Session.PostOrder( new CRequestLogin( Client.Name, Client.Password, CRef( &Client.Login ) ) );
        } );
        const bool bLoggedIn = WaitUntil( [ & ] { return Tally.nLoginAnswers == USERS; }, 120.0 );
        const double fLoginSeconds = Seconds( LoginStart );
        std::vector<double> LoginTimes;
        Threads.ForEachClient( [ & ]( CClient& Client ) {
            static std::mutex Lock;
            std::lock_guard<std::mutex> Guard( Lock );
            if ( Client.fLoginSeconds >= 0.0 )
                LoginTimes.push_back( Client.fLoginSeconds );
        } );
        std::sort( LoginTimes.begin(), LoginTimes.end() );
        auto LoginPercentile = [ & ]( double fShare ) {
            return LoginTimes.empty() ? 0.0
                                      : LoginTimes[ std::min( LoginTimes.size() - 1, size_t( fShare * LoginTimes.size() ) ) ];
        };
        if ( Tally.nLoggedIn != USERS )
        {
            const std::string Error = "only " + std::to_string( Tally.nLoggedIn.load() ) + " of " +
                                      std::to_string( USERS ) + " users logged in";
            std::fprintf( stderr, "%s\n", Error.c_str() );
            State.SkipWithError( Error.c_str() );
            pThreads.reset();
            Clients.clear();
            return;
        }

        // 2. Keepalives as fast as the server takes them: each pass of a
        // thread sends one per client, as long as no more than
        // KEEPALIVE_WINDOW are on their way (more would only pile up in the
        // server's queue and be dropped there).
        const long nExecutedBefore = Server.pApp->GetExecutedCount();
        const auto KeepaliveStart = TClock::now();
        {
            auto pSent = std::make_shared<std::atomic<long>>( 0 );
            Threads.SetEveryPass( [ pSent, &Server, nExecutedBefore ]( CClientThread& Thread ) {
                for ( CClient* pClient : Thread.GetClients() )
                {
                    const long nHandled = Server.pApp->GetExecutedCount() - nExecutedBefore;
                    if ( *pSent >= KEEPALIVES || *pSent - nHandled >= KEEPALIVE_WINDOW )
                        break;
                    pClient->KeepAlive();
                    ++*pSent;
                }
            } );
            WaitUntil( [ & ] { return Server.pApp->GetExecutedCount() - nExecutedBefore >= KEEPALIVES; }, 60.0 );
            Threads.SetEveryPass( nullptr );
        }
        const double fKeepaliveSeconds = Seconds( KeepaliveStart );
        const long nKeepalivesHandled = Server.pApp->GetExecutedCount() - nExecutedBefore;

        // 3. One channel of 500, 100 chatting, games going round. Everyone
        // keeps sending keepalives while the joins are announced.
        const auto JoinStart = TClock::now();
        Threads.ForEachClient( [ JoinStart ]( CClient& Client ) { Client.StaggerKeepalives( JoinStart ); } );
        Threads.SetEveryPass( []( CClientThread& Thread ) {
            for ( CClient* pClient : Thread.GetClients() )
                pClient->KeepAliveWhenDue();
        } );
        Threads.ForEachClient( []( CClient& Client ) {
            if ( Client.Index < MEMBERS )
                Client.Session.PostOrder( new CJoinChannel( CString( "Main" ), Client.nUserId, CString(), Client.Name, CRef( &Client.Channels ) ) );
        } );
        // Each join is announced to every member so far, the joiner
        // included: the chat starts once all those notices are delivered.
        const bool bJoined = WaitUntil(
            [ & ] { return Tally.nInChannel == MEMBERS && Tally.nUsersChanges == MEMBERS * ( MEMBERS + 1 ) / 2; }, 60.0 );
        const double fJoinSeconds = Seconds( JoinStart );
        WaitUntil( [ & ] { return Seconds( s_Epoch ) - Server.fLastLongStep.load() >= SETTLED_SECONDS; }, 60.0 );
        const double fSettleSeconds = Seconds( JoinStart ) - fJoinSeconds;
        s_nLinesSent = 0;
        const auto ChatStart = TClock::now();
        Threads.Run( [ ChatStart ]( CClientThread& Thread ) {
            // Each thread plays its own part of the phase.
            Thread.SetEveryPass( CChatPhase( ChatStart ) );
        } );
        WaitUntil( [] { return false; }, CHAT_SECONDS );
        // A busy machine may hold a client thread back: every line is sent.
        WaitUntil( [] { return s_nLinesSent.load() >= CHAT_LINES; }, 30.0 );
        Threads.SetEveryPass( nullptr );
        WaitUntil( [] { return false; }, 1.0 );
        std::vector<double> Delays;
        long nDuplicates = 0;
        long nMissing = 0;
        std::mutex CountLock;
        Threads.ForEachClient( [ & ]( CClient& Client ) {
            if ( Client.Index >= MEMBERS )
                return;
            std::set<long> Seen;
            std::lock_guard<std::mutex> Guard( CountLock );
            for ( const auto& Entry : Client.Received )
            {
                if ( !Seen.insert( Entry.first ).second )
                    ++nDuplicates;
                Delays.push_back( Entry.second );
            }
            nMissing += CHAT_LINES - long( Seen.size() );
        } );
        std::sort( Delays.begin(), Delays.end() );
        auto Percentile = [ & ]( double fShare ) {
            return Delays.empty() ? 0.0 : Delays[ std::min( Delays.size() - 1, size_t( fShare * Delays.size() ) ) ];
        };

        // 4. Half fall silent: the odd ones. From here the server's clock
        // runs SERVER_CLOCK_SPEED times fast.
        const auto SilentStart = TClock::now();
        const double fLogoutDue = ( 30.0 + 2.0 ) / SERVER_CLOCK_SPEED;
        Threads.ForEachClient( [ SilentStart ]( CClient& Client ) { Client.StaggerKeepalives( SilentStart ); } );
        Threads.SetEveryPass( []( CClientThread& Thread ) {
            for ( CClient* pClient : Thread.GetClients() )
                if ( pClient->Index % 2 == 0 )
                    pClient->KeepAliveWhenDue();
        } );
        double fAllGone = -1.0;
        auto LastStep = TClock::now();
        while ( Seconds( SilentStart ) < fLogoutDue * 2.0 )
        {
            Server.fClockAhead = Server.fClockAhead.load() + Seconds( LastStep ) * ( SERVER_CLOCK_SPEED - 1.0 );
            LastStep = TClock::now();
            if ( fAllGone < 0 && Server.pApp->GetUserCount() <= USERS / 2 )
                fAllGone = Seconds( SilentStart );
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        Threads.SetEveryPass( nullptr );
        WaitUntil( [] { return false; }, 0.2 );
        const int nWronglyGone = USERS / 2 - Server.pApp->GetUserCount();
        Threads.SetPaused( true );
        const double fIdleAfter = Server.MeasureIdleCpu();
        const long nMemoryEnd = ResidentKilobytes();

        State.counters[ "users_logged_in" ] = Tally.nLoggedIn.load();
        State.counters[ "logins_per_s" ] = bLoggedIn ? USERS / fLoginSeconds : 0.0;
        State.counters[ "login_p50_ms" ] = LoginPercentile( 0.5 ) * 1000.0;
        State.counters[ "login_p99_ms" ] = LoginPercentile( 0.99 ) * 1000.0;
        State.counters[ "login_max_ms" ] = LoginTimes.empty() ? 0.0 : LoginTimes.back() * 1000.0;
        State.counters[ "keepalives_per_s" ] = nKeepalivesHandled / fKeepaliveSeconds;
        State.counters[ "keepalives_refused" ] = Tally.nNotConnected.load();
        State.counters[ "channel_join_s" ] = fJoinSeconds;
        State.counters[ "channel_settle_s" ] = fSettleSeconds;
        State.counters[ "chat_lines" ] = double( CHAT_LINES );
        State.counters[ "chat_p50_ms" ] = Percentile( 0.5 ) * 1000.0;
        State.counters[ "chat_p99_ms" ] = Percentile( 0.99 ) * 1000.0;
        State.counters[ "chat_max_ms" ] = Delays.empty() ? 0.0 : Delays.back() * 1000.0;
        State.counters[ "chat_missing" ] = double( nMissing );
        State.counters[ "chat_duplicates" ] = double( nDuplicates );
        State.counters[ "games_finished" ] = Tally.nGamesFinished.load();
        State.counters[ "silent_gone_after_s" ] = fAllGone * SERVER_CLOCK_SPEED;
        State.counters[ "kept_users_lost" ] = nWronglyGone;
        State.counters[ "idle_cpu_before_pct" ] = fIdleBefore * 100.0;
        State.counters[ "idle_cpu_after_pct" ] = fIdleAfter * 100.0;
        State.counters[ "rss_start_MB" ] = nMemoryStart / 1024.0;
        State.counters[ "rss_server_MB" ] = nMemoryServer / 1024.0;
        State.counters[ "rss_end_MB" ] = nMemoryEnd / 1024.0;
        std::printf( "logins: %d of %d, p50 %.1f ms, p99 %.1f ms, max %.1f ms; chat to %d members: p50 %.1f ms, "
                     "p99 %.1f ms, max %.1f ms, %ld missing, %ld twice\n",
                     Tally.nLoggedIn.load(), USERS, LoginPercentile( 0.5 ) * 1000.0, LoginPercentile( 0.99 ) * 1000.0,
                     LoginTimes.empty() ? 0.0 : LoginTimes.back() * 1000.0, MEMBERS, Percentile( 0.5 ) * 1000.0,
                     Percentile( 0.99 ) * 1000.0, Delays.empty() ? 0.0 : Delays.back() * 1000.0, nMissing, nDuplicates );
        // What the benchmark could not measure fails it.
        std::string Error;
        if ( !bJoined )
            Error = "the channel's join notices did not all arrive";
        else if ( Delays.empty() || nMissing > 0 || nDuplicates > 0 )
            Error = std::to_string( nMissing ) + " chat deliveries missing, " + std::to_string( nDuplicates ) + " twice";
        else if ( Tally.nGamesFinished == 0 )
            Error = "no game finished";
        else if ( fAllGone < 0 || fAllGone * SERVER_CLOCK_SPEED > 40.0 || nWronglyGone != 0 )
            Error = "the silent users were not logged out as due";
        // The threads stop before the clients they service go.
        pThreads.reset();
        Clients.clear();
        if ( !Error.empty() )
        {
            std::fprintf( stderr, "%s\n", Error.c_str() );
            State.SkipWithError( Error.c_str() );
        }
    }
}
BENCHMARK( BM_LobbyLoad )->Iterations( 1 )->Unit( benchmark::kSecond );

// One legitimate user of the flood benchmark: its login and its chat.
struct CProbe : CLobbyBenchPlayer
{
    CProbe( const std::string& Name, int nPort )
        : CLobbyBenchPlayer( "Probe" + Name, Name, nPort, "load" ), Password( ( "pw" + Name ).c_str() )
    {
    }
    void OnChat( const CStandardChatMessage& Message, bool ) override { Lines.push_back( Message.GetMessage().GetCharPtr() ); }
    bool Has( const std::string& Line ) const { return std::find( Lines.begin(), Lines.end(), Line ) != Lines.end(); }
    // Updates the probe until Done or the time is up; the seconds it took.
    template <class TDone>
    double Until( TDone&& Done, double fSeconds = 30.0 )
    {
        const auto Start = TClock::now();
        while ( !Done() && Seconds( Start ) < fSeconds )
        {
            Session.Update();
            std::this_thread::sleep_for( std::chrono::microseconds( 200 ) );
        }
        return Seconds( Start );
    }

    CString Password;
    std::vector<std::string> Lines;
};

// Connects, logs in (the seconds from the request to the answer), joins
// the channel and says a line (the seconds until it comes back).
std::pair<double, double> ProbeLoginAndChat( const std::string& Name, int nPort )
{
    CProbe Probe( Name, nPort );
    if ( !Probe.Session.Connect() )
        return { -1.0, -1.0 };
    Probe.Session.PostOrder( new CRequestLogin( Probe.Name, Probe.Password, CRef( &Probe.Login ) ) );
    const double fLogin = Probe.Until( [ & ] { return Probe.nResult >= 0; } );
    if ( Probe.nResult != LOGIN_OK )
        return { -1.0, -1.0 };
    Probe.Session.PostOrder( new CJoinChannel( CString( "Main" ), Probe.nUserId, CString(), Probe.Name,
                                               CRef( &Probe.Channels ) ) );
    Probe.Until( [ & ] { return Probe.bInChannel.load(); } );
    const std::string Line = "probe " + Name;
    Probe.Session.PostOrder( new CMessage( CString( Line.c_str() ), Probe.nUserId, Probe.Name ) );
    const std::string Heard = std::string( Probe.Name.GetCharPtr() ) + "> " + Line;
    const double fChat = Probe.Until( [ & ] { return Probe.Has( Heard ); } );
    return { fLogin, Probe.Has( Heard ) ? fChat : -1.0 };
}

void BM_LobbyFloods( benchmark::State& State )
{
    PrepareProcess();
    const CPasswordStrength Strength = CPasswordStrength::Interactive();
    const std::vector<std::string> Probes = { "legit0", "legit1", "legit2", "legit3" };
    for ( auto _ : State )
    {
        const int nPort = 40000 + ( getpid() + 7 ) % 20000;
        CServer Server( nPort, [ & ]( CLobbyStore& Store ) {
            for ( const std::string& Name : Probes )
                Store.AddAccount( CString( Name.c_str() ), HashPassword( CString( ( "pw" + Name ).c_str() ), Strength ),
                                  CString( USER_TYPE_NORMAL ) );
            Store.AddAccount( CString( "flooder" ), HashPassword( CString( "pwflooder" ), Strength ),
                              CString( USER_TYPE_NORMAL ) );
        } );
        Server.pApp->SetPasswordStrength( Strength );

        // One password check alone, outside the server: the floor under
        // every login below.
        {
            const std::string Hash = HashPassword( CString( "pwcheck" ), Strength );
            const auto Start = TClock::now();
            VerifyPassword( Hash, CString( "pwcheck" ) );
            State.counters[ "one_check_s" ] = Seconds( Start );
        }
        // No flood: what a login and a line take on this machine now.
        {
            const auto Times = ProbeLoginAndChat( Probes[ 0 ], nPort );
            State.counters[ "quiet_login_s" ] = Times.first;
            State.counters[ "quiet_chat_ms" ] = Times.second * 1000.0;
        }
        // Wrong logins from one connection.
        {
            CProbe Flooder( "flooder", nPort );
            Flooder.Session.Connect();
            for ( int i = 0; i < 1100; ++i )
                Flooder.Session.PostOrder( new CRequestLogin( CString( "flooder" ), CString( "wrong" ), CRef( &Flooder.Login ) ) );
            Flooder.Session.Update();
            const auto Times = ProbeLoginAndChat( Probes[ 1 ], nPort );
            State.counters[ "wrong_logins_login_s" ] = Times.first;
            State.counters[ "wrong_logins_chat_ms" ] = Times.second * 1000.0;
        }
        // A chat flood from a logged-in user in the same channel.
        {
            CProbe Flooder( "flooder", nPort );
            Flooder.Session.Connect();
            Flooder.Session.PostOrder( new CRequestLogin( Flooder.Name, Flooder.Password, CRef( &Flooder.Login ) ) );
            Flooder.Until( [ & ] { return Flooder.nResult >= 0; } );
            Flooder.Session.PostOrder( new CJoinChannel( CString( "Main" ), Flooder.nUserId, CString(), Flooder.Name, CRef( &Flooder.Channels ) ) );
            Flooder.Until( [ & ] { return Flooder.bInChannel.load(); } );
            for ( int i = 0; i < 2000; ++i )
                Flooder.Session.PostOrder( new CMessage( CString( "flood" ), Flooder.nUserId, Flooder.Name ) );
            Flooder.Session.Update();
            const auto Times = ProbeLoginAndChat( Probes[ 2 ], nPort );
            State.counters[ "chat_flood_login_s" ] = Times.first;
            State.counters[ "chat_flood_chat_ms" ] = Times.second * 1000.0;
        }
        // Connections that never ask for admission.
        {
            CNetEndpoint Idle;
            Idle.Open( 400, 0, 0 );
            for ( int i = 0; i < 400; ++i )
                Idle.Connect( AddressFromText( CString( "127.0.0.1" ) ), nPort );
            Idle.Flush();
            TNetEvent Event;
            const auto Start = TClock::now();
            while ( Seconds( Start ) < 0.5 )
                Idle.Service( Event, 1 );
            const auto Times = ProbeLoginAndChat( Probes[ 3 ], nPort );
            State.counters[ "idle_connections_login_s" ] = Times.first;
            State.counters[ "idle_connections_chat_ms" ] = Times.second * 1000.0;
        }
    }
}
BENCHMARK( BM_LobbyFloods )->Iterations( 1 )->Unit( benchmark::kSecond );
}

