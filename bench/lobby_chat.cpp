// Chat at 4,000 players, with the lobby server in a process of its own and
// its clients in several others: the server program (palandry_lobby) on
// PostgreSQL, 4,000 players logged in over connections of their own, spread
// over client processes that each wait on their own sockets (poll) and
// service only the connections that have traffic. 300 of the players join
// one channel and 100 of them say 400 lines in it at a steady pace while
// everyone sends keepalives.
//
// A line's delivery time runs from its sending (the sender's clock, sent in
// the line) to its arrival at each member (the receiver's clock; the
// processes share the machine's monotonic clock). Reported: p50, p99 and max
// of the deliveries; the client side's part, as the longest rounds of the
// client processes' loops (a packet that arrives waits at most for the round
// under way and its own); the server process's CPU during the chat; and how
// long the server's main thread and the most delayed client process were
// ready to run but found no free core (a machine busy with other work). A
// run in which a login, a line or a delivery is missing fails.
//
// The server and each client process run in sessions of their own, as a
// lobby service and players' machines do: where the system shares the cores
// out by session (autogroup), a server in the benchmark's session shared
// one share with the busy client processes and waited for a core most of
// the time.
//
// The database comes from libpq's environment (PGHOST, PGUSER, PGDATABASE);
// without PGHOST the benchmark says so and stops. Its lobby tables are made
// anew. Where things run:
//   LOBBY_CHAT_SERVER_CPUS=0,1     the server's cores (default: any)
//   LOBBY_CHAT_CLIENT_CPUS=2-7     the client processes' cores (default: any)
//   LOBBY_CHAT_CLIENTS=8           client processes (default 8)
//   LOBBY_CHAT_KEEP=1              keep the run's folder (server log)
//   LOBBY_CHAT_PERF=FILE           profile the server during the chat with
//                                  perf record -g into FILE
// For instance, on a durable PostgreSQL (fsync on):
//   initdb -D /tmp/pg/data -U postgres -A trust
//   pg_ctl -D /tmp/pg/data -o "-c listen_addresses='' -k /tmp/pg" start
//   createdb -h /tmp/pg -U postgres palandry_bench
//   PGHOST=/tmp/pg PGUSER=postgres PGDATABASE=palandry_bench build/release/bench_lobby_chat

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/keywordids.h"
#include "foundation/session.h"
#include "lobby/chatcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/lobbystore.h"
#include "lobby/logincommands.h"
#include "lobby/metaserverapplication.h"
#include "lobby/passwordhash.h"
#include "lobby/usercommands.h"
#include "lobbydatabase/postgresdatabase.h"
#include "network/netendpoint.h"
#include "network/server.h"
#include "network/session.h"

#include "lobbyplayer.h"

namespace
{
const int PLAYERS = 4000;
const int MEMBERS = 300;
const int CHATTERS = 100;
const int LINES = 400;
// One line every 7.5 ms: 133 lines and 40,000 deliveries a second.
const long long LINE_INTERVAL_US = 7500;
const long long KEEPALIVE_INTERVAL_US = 2000000;
// Every connection is serviced at least this often, traffic or not (ENet's
// resends and pings).
const long long SWEEP_INTERVAL_US = 100000;
const int PORT = 31635;
const double LOGIN_SECONDS = 300.0;
const double JOIN_SECONDS = 60.0;
// Time the last line has to arrive everywhere.
const double DRAIN_SECONDS = 5.0;

long long NowUs()
{
    timespec Now{};
    clock_gettime( CLOCK_MONOTONIC, &Now );
    return Now.tv_sec * 1000000LL + Now.tv_nsec / 1000;
}

// The cores of a list such as "0,1" or "2-7"; empty when unset or unreadable.
bool PlaceOnCores( const char* pVariable )
{
    const char* pList = std::getenv( pVariable );
    if ( !pList || !*pList )
        return true;
    cpu_set_t Set;
    CPU_ZERO( &Set );
    std::stringstream Stream( pList );
    std::string Part;
    while ( std::getline( Stream, Part, ',' ) )
    {
        int nFirst = 0, nLast = 0;
        const int nRead = std::sscanf( Part.c_str(), "%d-%d", &nFirst, &nLast );
        if ( nRead < 1 )
            return false;
        if ( nRead == 1 )
            nLast = nFirst;
        for ( int n = nFirst; n <= nLast && n < CPU_SETSIZE; ++n )
            CPU_SET( n, &Set );
    }
    return sched_setaffinity( 0, sizeof( Set ), &Set ) == 0;
}

// The process's UDP sockets.
std::set<int> UdpSockets()
{
    std::set<int> Sockets;
    DIR* pDir = opendir( "/proc/self/fd" );
    if ( !pDir )
        return Sockets;
    const int nDirFd = dirfd( pDir );
    while ( dirent* pEntry = readdir( pDir ) )
    {
        const int nFd = std::atoi( pEntry->d_name );
        if ( pEntry->d_name[ 0 ] == '.' || nFd == nDirFd )
            continue;
        int nType = 0;
        socklen_t nLength = sizeof( nType );
        if ( getsockopt( nFd, SOL_SOCKET, SO_TYPE, &nType, &nLength ) == 0 && nType == SOCK_DGRAM )
            Sockets.insert( nFd );
    }
    closedir( pDir );
    return Sockets;
}

// One delivery as a client process records it.
struct SDelivery
{
    int nLine;
    float fMs;
};

// What a client process tells the benchmark, one text line at a time over
// its pipe: its progress every 100 ms, and its figures at the end.
struct SProgress
{
    int nAnswered = 0;
    int nLoggedIn = 0;
    int nInChannel = 0;
    int nSent = 0;
};

struct CPlayer : CLobbyBenchPlayer
{
    explicit CPlayer( int nIndex )
        : CLobbyBenchPlayer( "ChatPlayer" + std::to_string( nIndex ), "player" + std::to_string( nIndex ), PORT, "bench" ),
          nIndex( nIndex )
    {
    }
    void OnLogin( int nAnswer ) override
    {
        if ( nAnswer != LOGIN_OK )
            std::fprintf( stderr, "%s: login answered %d\n", Name.GetCharPtr(), nAnswer );
    }
    void OnChat( const CStandardChatMessage& Message, bool bNotice ) override
    {
        const long long nNow = NowUs();
        if ( bNotice )
            return;
        const std::string Text = Message.GetMessage().GetCharPtr();
        const size_t nAt = Text.find( "> " );
        long long nSent = 0;
        int nLine = -1;
        if ( nAt == std::string::npos || std::sscanf( Text.c_str() + nAt + 2, "%lld %d", &nSent, &nLine ) != 2 )
        {
            ++nOther;
            return;
        }
        pDeliveries->push_back( SDelivery{ nLine, float( ( nNow - nSent ) * 1e-3 ) } );
    }

    int nIndex;
    int nSocket = -1;
    bool bJoinAsked = false;
    int nOther = 0;
    long long nNextKeepAlive = 0;
    std::vector<SDelivery>* pDeliveries = nullptr;
};

// A client process: its share of the players (every nProcesses-th), driven
// by the benchmark's commands on nCommands (a line each: J join the channel;
// C T0 chat, line k at T0 + k intervals; E end), reporting on nReports. Its
// deliveries go to the file. Gives the process's exit code.
int RunClientProcess( int nProcess, int nProcesses, int nCommands, int nReports, const std::string& File )
{
    FILE* pReports = fdopen( nReports, "w" );
    auto Fail = [ & ]( const std::string& What ) {
        std::fprintf( pReports, "F %s\n", What.c_str() );
        std::fflush( pReports );
        return 1;
    };
    std::vector<SDelivery> Deliveries;
    Deliveries.reserve( size_t( LINES ) * MEMBERS / nProcesses * 2 );
    std::vector<std::unique_ptr<CPlayer>> Players;
    std::set<int> Known = UdpSockets();
    for ( int n = nProcess; n < PLAYERS; n += nProcesses )
    {
        Players.push_back( std::make_unique<CPlayer>( n ) );
        CPlayer& Player = *Players.back();
        Player.pDeliveries = &Deliveries;
        std::set<int> Now = UdpSockets();
        std::vector<int> New;
        std::set_difference( Now.begin(), Now.end(), Known.begin(), Known.end(), std::back_inserter( New ) );
        if ( New.size() != 1 )
            return Fail( "player " + std::to_string( n ) + " has " + std::to_string( New.size() ) +
                         " new sockets, not one" );
        Player.nSocket = New[ 0 ];
        Known = std::move( Now );
    }
    // Connections a few dozen at a time, each tried again when it fails (a
    // busy machine may miss a handshake's time); the others are serviced
    // meanwhile. Each logs in once connected.
    {
        const size_t MAX_CONNECTING = 32;
        const int MAX_TRIES = 5;
        std::vector<int> Tries( Players.size(), 0 );
        std::vector<size_t> Connecting;
        size_t nNext = 0, nConnected = 0;
        while ( nConnected < Players.size() )
        {
            while ( Connecting.size() < MAX_CONNECTING && nNext < Players.size() )
            {
                ++Tries[ nNext ];
                if ( !Players[ nNext ]->Session.BeginConnect() )
                    return Fail( "player " + std::to_string( Players[ nNext ]->nIndex ) + " cannot connect" );
                Connecting.push_back( nNext++ );
            }
            for ( size_t i = 0; i < Connecting.size(); )
            {
                CPlayer& Player = *Players[ Connecting[ i ] ];
                const int nResult = Player.Session.PollConnect();
                if ( nResult == CServer::CONNECT_PENDING )
                {
                    ++i;
                    continue;
                }
                if ( nResult == CServer::CONNECT_DONE )
                {
                    if ( Player.Session.GetState() == SESSION_SYNCHRONISING )
                        Player.Session.Synchronize();
                    Player.Session.PostOrder(
                        new CRequestLogin( Player.Name, CString( "password" ), CRef( &Player.Login ) ) );
                    ++nConnected;
                }
                else if ( ++Tries[ Connecting[ i ] ] > MAX_TRIES )
                    return Fail( "player " + std::to_string( Player.nIndex ) + " failed to connect " +
                                 std::to_string( MAX_TRIES ) + " times" );
                else if ( !Player.Session.BeginConnect() )
                    return Fail( "player " + std::to_string( Player.nIndex ) + " cannot connect" );
                else
                {
                    ++i;
                    continue;
                }
                Connecting.erase( Connecting.begin() + std::ptrdiff_t( i ) );
            }
            for ( size_t n = 0; n < nNext; ++n )
                if ( std::find( Connecting.begin(), Connecting.end(), n ) == Connecting.end() )
                    Players[ n ]->Session.Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
    }

    // The commands' pipe first, then each player's socket.
    std::vector<pollfd> Polled( Players.size() + 1 );
    Polled[ 0 ] = pollfd{ nCommands, POLLIN, 0 };
    for ( size_t n = 0; n < Players.size(); ++n )
        Polled[ n + 1 ] = pollfd{ Players[ n ]->nSocket, POLLIN, 0 };
    // My lines: line k is said by chatter k % CHATTERS.
    std::vector<std::pair<int, CPlayer*>> MyLines;
    for ( int nLine = 0; nLine < LINES; ++nLine )
        for ( auto& pPlayer : Players )
            if ( pPlayer->nIndex == nLine % CHATTERS )
                MyLines.emplace_back( nLine, pPlayer.get() );
    size_t nNextLine = 0;
    long long nChatStart = -1;
    bool bJoin = false;
    long long nLastSweep = NowUs(), nLastReport = 0;
    for ( size_t n = 0; n < Players.size(); ++n )
        Players[ n ]->nNextKeepAlive = nLastSweep + KEEPALIVE_INTERVAL_US * static_cast<long long>( n ) / static_cast<long long>( Players.size() );
    std::vector<long long> Rounds;
    std::string Commands;
    for ( ;; )
    {
        long long nNow = NowUs();
        long long nWake = nLastSweep + SWEEP_INTERVAL_US;
        if ( nChatStart >= 0 && nNextLine < MyLines.size() )
            nWake = std::min( nWake, nChatStart + MyLines[ nNextLine ].first * LINE_INTERVAL_US );
        const long long nWaitUs = std::max( 0LL, nWake - nNow );
        const timespec Wait{ time_t( nWaitUs / 1000000 ), long( nWaitUs % 1000000 ) * 1000 };
        const int nReady = ppoll( Polled.data(), Polled.size(), &Wait, nullptr );
        const long long nRoundStart = NowUs();
        if ( nReady < 0 && errno != EINTR )
            return Fail( std::string( "poll: " ) + std::strerror( errno ) );
        if ( Polled[ 0 ].revents )
        {
            char Buffer[ 256 ];
            const ssize_t nRead = read( nCommands, Buffer, sizeof( Buffer ) );
            if ( nRead <= 0 )
                return Fail( "the benchmark went away" );
            Commands.append( Buffer, size_t( nRead ) );
            for ( size_t nEnd; ( nEnd = Commands.find( '\n' ) ) != std::string::npos; Commands.erase( 0, nEnd + 1 ) )
            {
                const std::string Command = Commands.substr( 0, nEnd );
                if ( Command == "J" )
                    bJoin = true;
                else if ( Command[ 0 ] == 'C' )
                    nChatStart = std::atoll( Command.c_str() + 2 );
                else if ( Command == "E" )
                {
                    // The figures: deliveries to the file, the rest on the pipe.
                    std::ofstream Out( File, std::ios::binary );
                    Out.write( reinterpret_cast<const char*>( Deliveries.data() ),
                               std::streamsize( Deliveries.size() * sizeof( SDelivery ) ) );
                    if ( !Out )
                        return Fail( "cannot write " + File );
                    std::sort( Rounds.begin(), Rounds.end() );
                    int nOther = 0;
                    for ( auto& pPlayer : Players )
                        nOther += pPlayer->nOther;
                    std::fprintf( pReports, "D %zu %lld %lld %d\n", Deliveries.size(),
                                  Rounds.empty() ? 0 : Rounds[ size_t( 0.99 * double( Rounds.size() - 1 ) ) ],
                                  Rounds.empty() ? 0 : Rounds.back(), nOther );
                    std::fflush( pReports );
                    return 0;
                }
            }
        }
        // The connections with traffic, or all of them when it is time.
        const bool bSweep = nRoundStart - nLastSweep >= SWEEP_INTERVAL_US;
        if ( bSweep )
            nLastSweep = nRoundStart;
        for ( size_t n = 0; n < Players.size(); ++n )
        {
            CPlayer& Player = *Players[ n ];
            if ( !bSweep && !Polled[ n + 1 ].revents )
                continue;
            Player.Session.Update();
            if ( Player.nResult != LOGIN_OK )
                continue;
            if ( bJoin && !Player.bJoinAsked && Player.nIndex < MEMBERS )
            {
                Player.bJoinAsked = true;
                Player.Session.PostOrder(
                    new CJoinChannel( CString( "Main" ), Player.nUserId, CString(), Player.Name, CRef( &Player.Channels ) ) );
            }
            if ( nRoundStart >= Player.nNextKeepAlive )
            {
                Player.nNextKeepAlive += KEEPALIVE_INTERVAL_US;
                Player.Session.PostOrder( new CKeepAlive( Player.Name ) );
            }
        }
        // The lines due, each sent at once.
        while ( nChatStart >= 0 && nNextLine < MyLines.size() &&
                NowUs() >= nChatStart + MyLines[ nNextLine ].first * LINE_INTERVAL_US )
        {
            auto [ nLine, pPlayer ] = MyLines[ nNextLine++ ];
            const std::string Text = std::to_string( NowUs() ) + " " + std::to_string( nLine );
            pPlayer->Session.PostOrder( new CMessage( CString( Text.c_str() ), pPlayer->nUserId, pPlayer->Name ) );
            pPlayer->Session.Update();
        }
        nNow = NowUs();
        if ( nChatStart >= 0 )
            Rounds.push_back( nNow - nRoundStart );
        if ( nNow - nLastReport >= 100000 )
        {
            nLastReport = nNow;
            SProgress Progress;
            for ( auto& pPlayer : Players )
            {
                Progress.nAnswered += pPlayer->nResult >= 0;
                Progress.nLoggedIn += pPlayer->nResult == LOGIN_OK;
                Progress.nInChannel += pPlayer->bInChannel;
            }
            Progress.nSent = int( nNextLine );
            std::fprintf( pReports, "P %d %d %d %d\n", Progress.nAnswered, Progress.nLoggedIn, Progress.nInChannel,
                          Progress.nSent );
            std::fflush( pReports );
        }
    }
}

// Nanoseconds a thread has run, and waited to run (runnable, with no core
// free for it), so far.
struct SSchedule
{
    double fRun = 0.0;
    double fWait = 0.0;
};
SSchedule Schedule( pid_t Pid )
{
    SSchedule Times;
    std::ifstream Stat( "/proc/" + std::to_string( Pid ) + "/task/" + std::to_string( Pid ) + "/schedstat" );
    long long nRun = 0, nWait = 0;
    if ( Stat >> nRun >> nWait )
        Times = SSchedule{ double( nRun ) * 1e-9, double( nWait ) * 1e-9 };
    return Times;
}

// perf recording the process's call stacks into the file until SIGINT.
pid_t StartProfile( pid_t Pid, const char* pFile )
{
    const pid_t Perf = fork();
    if ( Perf == 0 )
    {
        const std::string Target = std::to_string( Pid );
        execlp( "perf", "perf", "record", "-q", "-g", "-o", pFile, "-p", Target.c_str(), static_cast<char*>( nullptr ) );
        _exit( 127 );
    }
    return Perf;
}

// CPU seconds the process has used so far.
double CpuSeconds( pid_t Pid )
{
    std::ifstream Stat( "/proc/" + std::to_string( Pid ) + "/stat" );
    std::string Text( ( std::istreambuf_iterator<char>( Stat ) ), std::istreambuf_iterator<char>() );
    const size_t nEnd = Text.rfind( ')' );
    if ( nEnd == std::string::npos )
        return 0.0;
    std::istringstream Fields( Text.substr( nEnd + 2 ) );
    std::string Field;
    unsigned long long nUser = 0, nSystem = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for ( int nField = 3; nField <= 15 && Fields >> Field; ++nField )
        if ( nField == 14 )
            nUser = std::stoull( Field );
        else if ( nField == 15 )
            nSystem = std::stoull( Field );
    return double( nUser + nSystem ) / double( sysconf( _SC_CLK_TCK ) );
}

struct CClient
{
    pid_t Pid = -1;
    int nCommands = -1;
    int nReports = -1;
    std::string Pending;
    std::string File;
    SProgress Progress;
    bool bDone = false;
    size_t nDeliveries = 0;
    long long nRoundP99 = 0, nRoundMax = 0;
    int nOther = 0;
    std::string Failure;
};

// The benchmark's side of a run: the server and the client processes, and
// what it takes down at the end.
class CRun
{
public:
    ~CRun()
    {
        for ( CClient& Client : Clients )
        {
            if ( Client.Pid > 0 )
            {
                kill( Client.Pid, SIGKILL );
                waitpid( Client.Pid, nullptr, 0 );
            }
            if ( Client.nReports >= 0 )
                close( Client.nReports );
            if ( Client.nCommands >= 0 )
                close( Client.nCommands );
        }
        if ( ServerPid > 0 )
        {
            kill( ServerPid, SIGTERM );
            int nStatus = 0;
            for ( int n = 0; n < 100 && waitpid( ServerPid, &nStatus, WNOHANG ) == 0; ++n )
                std::this_thread::sleep_for( std::chrono::milliseconds( 100 ) );
            kill( ServerPid, SIGKILL );
            waitpid( ServerPid, nullptr, 0 );
        }
        if ( !Folder.empty() && !std::getenv( "LOBBY_CHAT_KEEP" ) )
            std::system( ( "rm -rf '" + Folder + "'" ).c_str() );
    }

    // Starts the server program in the folder; false with the reason.
    bool StartServer( std::string& Error )
    {
        {
            std::ofstream( Folder + "/channels.txt" )
                << "channellist = {\n    channel = { name = \"Main\" type = 1 password = \"\" }\n}\n";
            std::ofstream( Folder + "/motd.txt" ) << "Welcome\n";
        }
        // Every player comes from 127.0.0.1. A connection tried again on a
        // busy machine leaves its first handshake on the server until that
        // times out, and such leftovers count against the address too.
        const std::string Players = std::to_string( PLAYERS * 2 );
        std::vector<std::string> Args = { PALANDRY_LOBBY_SERVER,
                                          "--database", "postgresql",
                                          "--bind", "127.0.0.1",
                                          "--port", std::to_string( PORT ),
                                          "--key", Folder + "/lobby.key",
                                          "--channels", Folder + "/channels.txt",
                                          "--motd", Folder + "/motd.txt",
                                          "--log", Folder + "/lobby.log",
                                          "--version", "bench",
                                          "--password-strength", "minimum",
                                          "--max-per-address", Players,
                                          "--logins-per-address", Players,
                                          "--admission-seconds", "120",
                                          "--login-seconds", "1000" };
        ServerPid = fork();
        if ( ServerPid < 0 )
        {
            Error = "cannot fork the server";
            return false;
        }
        if ( ServerPid == 0 )
        {
            // The server runs as a service does, in a session of its own:
            // where the system groups the processes of a session for its
            // share of the cores (autogroup), it would otherwise share one
            // share with the busy client processes.
            setsid();
            if ( !PlaceOnCores( "LOBBY_CHAT_SERVER_CPUS" ) )
                _exit( 3 );
            const int nOut = open( ( Folder + "/server.out" ).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
            dup2( nOut, 1 );
            dup2( nOut, 2 );
            std::vector<char*> Argv;
            for ( std::string& Arg : Args )
                Argv.push_back( Arg.data() );
            Argv.push_back( nullptr );
            execv( Argv[ 0 ], Argv.data() );
            _exit( 127 );
        }
        // Up when its log says it listens.
        for ( int n = 0; n < 300; ++n )
        {
            std::ifstream Log( Folder + "/server.out" );
            const std::string Text( ( std::istreambuf_iterator<char>( Log ) ), std::istreambuf_iterator<char>() );
            if ( Text.find( "Listening on" ) != std::string::npos )
                return true;
            int nStatus = 0;
            if ( waitpid( ServerPid, &nStatus, WNOHANG ) == ServerPid )
            {
                ServerPid = -1;
                Error = "the lobby server stopped at its start: " + Text;
                return false;
            }
            std::this_thread::sleep_for( std::chrono::milliseconds( 100 ) );
        }
        Error = "the lobby server did not start listening within 30 s";
        return false;
    }

    bool StartClients( int nProcesses, std::string& Error )
    {
        for ( int nProcess = 0; nProcess < nProcesses; ++nProcess )
        {
            int Commands[ 2 ], Reports[ 2 ];
            if ( pipe( Commands ) != 0 || pipe( Reports ) != 0 )
            {
                Error = "cannot make pipes";
                return false;
            }
            CClient& Client = Clients.emplace_back();
            Client.File = Folder + "/client" + std::to_string( nProcess ) + ".bin";
            Client.Pid = fork();
            if ( Client.Pid < 0 )
            {
                Error = "cannot fork a client process";
                return false;
            }
            if ( Client.Pid == 0 )
            {
                close( Commands[ 1 ] );
                close( Reports[ 0 ] );
                // Only its own pipes: a client process that outlives the
                // benchmark's end sees its commands' pipe close.
                for ( CClient& Other : Clients )
                    if ( &Other != &Client )
                    {
                        close( Other.nCommands );
                        close( Other.nReports );
                    }
                // A client process stands for players on machines of their
                // own: a session of its own, as the server has.
                setsid();
                if ( !PlaceOnCores( "LOBBY_CHAT_CLIENT_CPUS" ) )
                    _exit( 3 );
                _exit( RunClientProcess( nProcess, nProcesses, Commands[ 0 ], Reports[ 1 ], Client.File ) );
            }
            close( Commands[ 0 ] );
            close( Reports[ 1 ] );
            Client.nCommands = Commands[ 1 ];
            Client.nReports = Reports[ 0 ];
        }
        return true;
    }

    void Tell( const std::string& Command )
    {
        for ( CClient& Client : Clients )
            if ( write( Client.nCommands, ( Command + "\n" ).data(), Command.size() + 1 ) < 0 )
                Client.Failure = "its command pipe is closed";
    }

    // Reads the clients' reports until Done holds of them or the time is up;
    // false with the reason when a client failed or went.
    bool Await( double fSeconds, const std::function<bool()>& Done, std::string& Error )
    {
        const long long nEnd = NowUs() + static_cast<long long>( fSeconds * 1e6 );
        while ( !Done() )
        {
            if ( NowUs() > nEnd )
                return false;
            // An ended client's pipe is closed (-1): poll passes over it.
            std::vector<pollfd> Polled;
            for ( CClient& Client : Clients )
                Polled.push_back( pollfd{ Client.nReports, POLLIN, 0 } );
            if ( poll( Polled.data(), Polled.size(), 100 ) <= 0 )
                continue;
            for ( size_t n = 0; n < Clients.size(); ++n )
            {
                if ( !Polled[ n ].revents )
                    continue;
                CClient& Client = Clients[ n ];
                char Buffer[ 4096 ];
                const ssize_t nRead = read( Client.nReports, Buffer, sizeof( Buffer ) );
                if ( nRead < 0 && errno == EINTR )
                    continue;
                if ( nRead <= 0 )
                {
                    int nStatus = 0;
                    const pid_t Waited = waitpid( Client.Pid, &nStatus, 0 );
                    Client.Pid = -1;
                    close( Client.nReports );
                    Client.nReports = -1;
                    // A client process ends once it has reported its figures,
                    // perhaps while the others are still writing theirs.
                    if ( Client.bDone && Waited > 0 && WIFEXITED( nStatus ) && WEXITSTATUS( nStatus ) == 0 )
                        continue;
                    Error = "client process " + std::to_string( n ) + " went away (" +
                            ( Waited < 0                ? std::string( "not waited for" )
                              : WIFSIGNALED( nStatus ) ? "signal " + std::to_string( WTERMSIG( nStatus ) )
                                                         : "exit " + std::to_string( WEXITSTATUS( nStatus ) ) ) +
                            ")";
                    return false;
                }
                Client.Pending.append( Buffer, size_t( nRead ) );
                for ( size_t nEnd; ( nEnd = Client.Pending.find( '\n' ) ) != std::string::npos;
                      Client.Pending.erase( 0, nEnd + 1 ) )
                {
                    const std::string Line = Client.Pending.substr( 0, nEnd );
                    if ( Line[ 0 ] == 'P' )
                        std::sscanf( Line.c_str(), "P %d %d %d %d", &Client.Progress.nAnswered,
                                     &Client.Progress.nLoggedIn, &Client.Progress.nInChannel, &Client.Progress.nSent );
                    else if ( Line[ 0 ] == 'D' )
                    {
                        std::sscanf( Line.c_str(), "D %zu %lld %lld %d", &Client.nDeliveries, &Client.nRoundP99,
                                     &Client.nRoundMax, &Client.nOther );
                        Client.bDone = true;
                    }
                    else
                    {
                        Error = "client process " + std::to_string( n ) + ": " + Line.substr( std::min<size_t>( 2, Line.size() ) );
                        return false;
                    }
                }
            }
        }
        return true;
    }

    int Sum( int SProgress::*pField ) const
    {
        int nSum = 0;
        for ( const CClient& Client : Clients )
            nSum += Client.Progress.*pField;
        return nSum;
    }

    std::string Folder;
    pid_t ServerPid = -1;
    std::vector<CClient> Clients;
};

// The lobby's tables made anew, with the players' accounts.
bool PrepareDatabase( std::string& Error )
{
    CPostgresDatabase Database;
    if ( !Database.Connect( CString( "metaserver" ) ) )
    {
        Error = Database.GetConnectError();
        return false;
    }
    Database.Query( "DROP TABLE IF EXISTS users, created_palandry_games, palandry_stored_games,"
                    " users_in_palandrygames, palandry_ladder, lobby_tickets, lobby_presence, lobby_login_failures,"
                    " lobby_game_turns, lobby_game_reports" );
    Database.CreateSchema();
    {
        CLobbyStore Store( Database );
        CDatabaseTransaction Transaction( Database );
        const std::string Hash = HashPassword( CString( "password" ), CPasswordStrength::Minimum() );
        for ( int n = 0; n < PLAYERS; ++n )
            Store.AddAccount( CString( ( "player" + std::to_string( n ) ).c_str() ), Hash, CString( USER_TYPE_NORMAL ) );
        Transaction.Commit();
    }
    Database.Close();
    return true;
}

void BM_LobbyChatAcrossProcesses( benchmark::State& State )
{
    if ( !std::getenv( "PGHOST" ) )
    {
        State.SkipWithError( "PGHOST names no PostgreSQL server" );
        return;
    }
    PrepareLobbyPlayers();
    const char* pProcesses = std::getenv( "LOBBY_CHAT_CLIENTS" );
    const int nProcesses = std::clamp( pProcesses ? std::atoi( pProcesses ) : 8, 1, 64 );

    for ( auto _ : State )
    {
        std::string Error;
        if ( !PrepareDatabase( Error ) )
        {
            State.SkipWithError( Error.c_str() );
            return;
        }
        CRun Run;
        char Folder[] = "/tmp/lobbychat-XXXXXX";
        if ( !mkdtemp( Folder ) )
        {
            State.SkipWithError( "cannot make a folder under /tmp" );
            return;
        }
        Run.Folder = Folder;
        if ( !Run.StartServer( Error ) || !Run.StartClients( nProcesses, Error ) )
        {
            State.SkipWithError( Error.c_str() );
            return;
        }
        // Connections and logins, then the channel, then the chat.
        const long long nStart = NowUs();
        if ( !Run.Await( LOGIN_SECONDS, [ & ] { return Run.Sum( &SProgress::nAnswered ) == PLAYERS; }, Error ) &&
             !Error.empty() )
        {
            State.SkipWithError( Error.c_str() );
            return;
        }
        const double fLogins = double( NowUs() - nStart ) * 1e-6;
        const int nLoggedIn = Run.Sum( &SProgress::nLoggedIn );
        if ( nLoggedIn != PLAYERS )
        {
            State.SkipWithError( ( std::to_string( PLAYERS - nLoggedIn ) + " players were not logged in" ).c_str() );
            return;
        }
        Run.Tell( "J" );
        if ( !Run.Await( JOIN_SECONDS, [ & ] { return Run.Sum( &SProgress::nInChannel ) == MEMBERS; }, Error ) )
        {
            State.SkipWithError( ( Error.empty() ? std::to_string( Run.Sum( &SProgress::nInChannel ) ) + " of " +
                                                       std::to_string( MEMBERS ) + " joined the channel"
                                                 : Error )
                                     .c_str() );
            return;
        }
        // The chat starts a little ahead, so that each process has it.
        const long long nChatStart = NowUs() + 200000;
        const double fServerCpu = CpuSeconds( Run.ServerPid );
        const SSchedule ServerBefore = Schedule( Run.ServerPid );
        std::vector<SSchedule> ClientsBefore;
        for ( const CClient& Client : Run.Clients )
            ClientsBefore.push_back( Schedule( Client.Pid ) );
        Run.Tell( "C " + std::to_string( nChatStart ) );
        const char* pPerf = std::getenv( "LOBBY_CHAT_PERF" );
        const pid_t Perf = pPerf && *pPerf ? StartProfile( Run.ServerPid, pPerf ) : -1;
        const double fChatSeconds = double( LINES ) * double( LINE_INTERVAL_US ) * 1e-6;
        Run.Await( fChatSeconds + 0.2 + DRAIN_SECONDS, [] { return false; }, Error );
        const double fWindow = fChatSeconds + DRAIN_SECONDS;
        const double fServerBusy = ( CpuSeconds( Run.ServerPid ) - fServerCpu ) / fWindow;
        // How long the server's main thread, and the client process that
        // waited most, were ready to run but had no core, per second.
        const double fServerWaited = ( Schedule( Run.ServerPid ).fWait - ServerBefore.fWait ) / fWindow;
        double fClientWaited = 0.0;
        for ( size_t n = 0; n < Run.Clients.size(); ++n )
            fClientWaited = std::max( fClientWaited, ( Schedule( Run.Clients[ n ].Pid ).fWait - ClientsBefore[ n ].fWait ) / fWindow );
        if ( Perf > 0 )
        {
            kill( Perf, SIGINT );
            waitpid( Perf, nullptr, 0 );
        }
        const int nSent = Run.Sum( &SProgress::nSent );
        if ( !Error.empty() )
        {
            State.SkipWithError( Error.c_str() );
            return;
        }
        Run.Tell( "E" );
        if ( !Run.Await( 30.0, [ & ] { return std::all_of( Run.Clients.begin(), Run.Clients.end(),
                                                          []( const CClient& Client ) { return Client.bDone; } ); },
                         Error ) )
        {
            State.SkipWithError( ( Error.empty() ? "the client processes did not report their figures" : Error ).c_str() );
            return;
        }

        // Every line reaches every member once.
        std::vector<float> Delays;
        std::vector<int> PerLine( LINES, 0 );
        long long nRoundP99 = 0, nRoundMax = 0;
        int nOther = 0;
        for ( CClient& Client : Run.Clients )
        {
            std::vector<SDelivery> Deliveries( Client.nDeliveries );
            std::ifstream In( Client.File, std::ios::binary );
            In.read( reinterpret_cast<char*>( Deliveries.data() ), std::streamsize( Deliveries.size() * sizeof( SDelivery ) ) );
            if ( !In )
            {
                State.SkipWithError( ( "cannot read " + Client.File ).c_str() );
                return;
            }
            for ( const SDelivery& Delivery : Deliveries )
            {
                if ( Delivery.nLine >= 0 && Delivery.nLine < LINES )
                    ++PerLine[ size_t( Delivery.nLine ) ];
                Delays.push_back( Delivery.fMs );
            }
            nRoundP99 = std::max( nRoundP99, Client.nRoundP99 );
            nRoundMax = std::max( nRoundMax, Client.nRoundMax );
            nOther += Client.nOther;
        }
        std::sort( Delays.begin(), Delays.end() );
        auto At = [ & ]( double f ) { return Delays.empty() ? 0.0 : double( Delays[ size_t( f * double( Delays.size() - 1 ) ) ] ); };
        const int nLinesShort = int( std::count_if( PerLine.begin(), PerLine.end(), []( int n ) { return n != MEMBERS; } ) );
        double fLoad[ 3 ] = {};
        getloadavg( fLoad, 3 );
        State.counters[ "logged_in" ] = nLoggedIn;
        State.counters[ "login_seconds" ] = fLogins;
        State.counters[ "chat_lines" ] = nSent;
        State.counters[ "chat_deliveries" ] = double( Delays.size() );
        State.counters[ "chat_p50_ms" ] = At( 0.5 );
        State.counters[ "chat_p99_ms" ] = At( 0.99 );
        State.counters[ "chat_max_ms" ] = At( 1.0 );
        State.counters[ "client_round_p99_ms" ] = double( nRoundP99 ) * 1e-3;
        State.counters[ "client_round_max_ms" ] = double( nRoundMax ) * 1e-3;
        State.counters[ "server_cpu_share" ] = fServerBusy;
        State.counters[ "server_wait_share" ] = fServerWaited;
        State.counters[ "client_wait_share" ] = fClientWaited;
        std::printf( "logged in %d of %d in %.1f s; chat: %d lines, %zu deliveries, p50 %.1f ms, p99 %.1f ms, "
                     "max %.1f ms; client rounds p99 %.2f ms, max %.2f ms (worst process); during the chat the server "
                     "used %.0f %% of a core and its main thread waited for a core %.0f ms a second, the client "
                     "process that waited most %.0f ms a second; load %.1f\n",
                     nLoggedIn, PLAYERS, fLogins, nSent, Delays.size(), At( 0.5 ), At( 0.99 ), At( 1.0 ),
                     double( nRoundP99 ) * 1e-3, double( nRoundMax ) * 1e-3, fServerBusy * 100.0,
                     fServerWaited * 1000.0, fClientWaited * 1000.0, fLoad[ 0 ] );
        if ( nSent < LINES || nLinesShort > 0 || Delays.size() != size_t( LINES ) * MEMBERS )
        {
            State.SkipWithError( ( std::to_string( nSent ) + " of " + std::to_string( LINES ) + " chat lines said, " +
                                   std::to_string( Delays.size() ) + " of " + std::to_string( LINES * MEMBERS ) +
                                   " deliveries arrived, " + std::to_string( nLinesShort ) +
                                   " lines not delivered exactly once to every member" )
                                     .c_str() );
            return;
        }
        if ( nOther > 0 )
            State.SkipWithError( ( std::to_string( nOther ) + " chat lines that nobody said arrived" ).c_str() );
    }
}
} // namespace

BENCHMARK( BM_LobbyChatAcrossProcesses )->Iterations( 1 )->Unit( benchmark::kSecond )->UseRealTime();
