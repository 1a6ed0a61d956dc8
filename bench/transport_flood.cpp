// What a flood of unfinished long packets takes of a server's memory: peers
// of the transport itself (tests/network/fragmentflood.h) connect from
// loopback addresses of their own and send the first one-byte piece of one
// 64 KiB packet after another, never the rest. Reported: the server
// process's peak resident memory before and after each flood (VmHWM), in
// MB, and what the flood sent.
//
//   Lobby: the lobby program (palandry_lobby, or the program that
//   PALANDRY_FLOOD_LOBBY names) on SQLite in a folder of its own.
//     LobbyNotAdmitted: 16 connections that never ask for admission.
//     LobbyAdmitted: 64 connections admitted (key exchange and request),
//     never logged in, from a second address.
//   GameHost: a game's host session in a child process.
//     GameHostConnections: 32 connections from one address, never admitted,
//     and 28 admitted players from four more.
//
// A flood whose connections are not all made fails the run.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/session.h"
#include "network/corecommands.h"
#include "network/order.h"
#include "network/securechannel.h"
#include "network/session.h"
#include "network/wireformat.h"
#include "tests/network/fragmentflood.h"

namespace
{
using namespace std::chrono_literals;

constexpr std::uint32_t LONG_PACKET = 64 * 1024;
constexpr int STARTS_PER_CONNECTION = 512;

// Peak resident memory of the process in MB; negative when unreadable.
double PeakMegabytes( pid_t nProcess )
{
    std::ifstream Status( "/proc/" + std::to_string( nProcess ) + "/status" );
    std::string Line;
    while ( std::getline( Status, Line ) )
        if ( Line.rfind( "VmHWM:", 0 ) == 0 )
            return std::atof( Line.c_str() + 6 ) / 1024.0;
    return -1.0;
}

// Connects the flooders, asks for admission when told (with the lobby's
// key exchange first when bKeyExchange), waits for every connection (and
// admission), then floods; false when a connection or admission is missing.
bool Flood( std::vector<std::unique_ptr<TPieceFlooder>>& Flooders, const char* pFrom, int nCount, int nPort,
            bool bAdmit, bool bKeyExchange, double& fSentMegabytes )
{
    std::vector<std::unique_ptr<TPieceFlooder>> New;
    for ( int i = 0; i < nCount; ++i )
    {
        New.push_back( std::make_unique<TPieceFlooder>( pFrom ) );
        if ( !New.back()->Connect( "127.0.0.1", nPort ) )
            return false;
    }
    auto Admitted = []( const TPieceFlooder& Flooder ) {
        for ( const auto& Packet : Flooder.GetReceived() )
        {
            TControlMessage Message;
            if ( DecodeControlMessage( Packet.data(), Packet.size(), Message ) && Message._nType == CONTROL_CLIENT_ID )
                return true;
        }
        return false;
    };
    std::vector<bool> Asked( New.size(), false );
    const auto End = std::chrono::steady_clock::now() + 20s;
    for ( bool bDone = false; !bDone && std::chrono::steady_clock::now() < End; )
    {
        bDone = true;
        for ( size_t i = 0; i < New.size(); ++i )
        {
            TPieceFlooder& Flooder = *New[ i ];
            Flooder.Service();
            if ( !Flooder.IsConnected() )
            {
                bDone = false;
                continue;
            }
            if ( bAdmit && !Asked[ i ] )
            {
                Asked[ i ] = true;
                if ( bKeyExchange )
                {
                    CKeyExchange Exchange;
                    CBlob Offer = MakeControlMessage( CONTROL_KEY_OFFER, std::uint32_t( Exchange.GetOffer().size() ) );
                    Offer.Append( Exchange.GetOffer().data(), int( Exchange.GetOffer().size() ) );
                    Flooder.Send( CHANNEL_CONTROL, Offer.GetData(), size_t( Offer.GetSize() ) );
                }
                std::uint8_t Request[ CONTROL_MESSAGE_SIZE ];
                EncodeControlMessage( CONTROL_CONNECT_REQUEST, 0, Request );
                Flooder.Send( CHANNEL_CONTROL, Request, sizeof( Request ) );
            }
            if ( bAdmit && !Admitted( Flooder ) )
                bDone = false;
        }
        std::this_thread::sleep_for( 1ms );
    }
    for ( auto& pFlooder : New )
        if ( !pFlooder->IsConnected() || ( bAdmit && !Admitted( *pFlooder ) ) )
            return false;
    for ( auto& pFlooder : New )
    {
        pFlooder->SendFirstPieces( STARTS_PER_CONNECTION, LONG_PACKET );
        fSentMegabytes += pFlooder->GetDatagramsSent() * 1200.0 / 1e6;
    }
    for ( auto& pFlooder : New )
        Flooders.push_back( std::move( pFlooder ) );
    return true;
}

// Keeps the flooders' connections alive while the server takes the flood.
void Linger( std::vector<std::unique_ptr<TPieceFlooder>>& Flooders, std::chrono::milliseconds Time )
{
    for ( const auto End = std::chrono::steady_clock::now() + Time; std::chrono::steady_clock::now() < End; )
    {
        for ( auto& pFlooder : Flooders )
            pFlooder->Service();
        std::this_thread::sleep_for( 5ms );
    }
}

struct CChild
{
    pid_t nProcess = -1;
    ~CChild()
    {
        if ( nProcess > 0 )
        {
            kill( nProcess, SIGTERM );
            waitpid( nProcess, nullptr, 0 );
        }
    }
};

void BM_LobbyFlood( benchmark::State& State )
{
    const char* pProgram = std::getenv( "PALANDRY_FLOOD_LOBBY" );
    const std::string Program = pProgram ? pProgram : PALANDRY_LOBBY_SERVER;
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ( "palandry-flood-" + std::to_string( getpid() ) );
    std::filesystem::create_directories( Folder );
    const int nPort = 31700 + int( getpid() % 200 );
    for ( auto _ : State )
    {
        std::ofstream( Folder / "channels.txt" )
            << "channellist = {\n    channel = { name = \"Main\" type = 1 password = \"\" }\n}\n";
        std::ofstream( Folder / "motd.txt" ) << "Welcome\n";
        CChild Server;
        Server.nProcess = fork();
        if ( Server.nProcess == 0 )
        {
            if ( chdir( Folder.c_str() ) != 0 || !freopen( "out.txt", "w", stdout ) )
                _exit( 1 );
            const std::string Port = std::to_string( nPort );
            execl( Program.c_str(), Program.c_str(), "--create-schema", "--bind", "127.0.0.1", "--port", Port.c_str(),
                   "--version", "bench", static_cast<char*>( nullptr ) );
            _exit( 1 );
        }
        bool bListening = false;
        for ( const auto End = std::chrono::steady_clock::now() + 30s; !bListening && std::chrono::steady_clock::now() < End; )
        {
            std::ifstream Out( Folder / "out.txt" );
            std::string Text( ( std::istreambuf_iterator<char>( Out ) ), std::istreambuf_iterator<char>() );
            bListening = Text.find( "Listening on" ) != std::string::npos;
            std::this_thread::sleep_for( 20ms );
        }
        if ( !bListening )
        {
            State.SkipWithError( "the lobby program did not start" );
            break;
        }
        std::this_thread::sleep_for( 500ms );
        std::vector<std::unique_ptr<TPieceFlooder>> Flooders;
        double fSent = 0.0;
        const double fStart = PeakMegabytes( Server.nProcess );
        if ( !Flood( Flooders, "127.0.0.2", 16, nPort, false, false, fSent ) )
        {
            State.SkipWithError( "the connections not admitted were not all made" );
            break;
        }
        Linger( Flooders, 1s );
        const double fNotAdmitted = PeakMegabytes( Server.nProcess );
        Flooders.clear();
        if ( !Flood( Flooders, "127.0.0.3", 64, nPort, true, true, fSent ) )
        {
            State.SkipWithError( "the admitted connections were not all made" );
            break;
        }
        Linger( Flooders, 1s );
        const double fAdmitted = PeakMegabytes( Server.nProcess );
        State.counters[ "start_MB" ] = fStart;
        State.counters[ "not_admitted_MB" ] = fNotAdmitted;
        State.counters[ "admitted_MB" ] = fAdmitted;
        State.counters[ "sent_MB" ] = fSent;
    }
    std::filesystem::remove_all( Folder );
}
BENCHMARK( BM_LobbyFlood )->Iterations( 1 )->Unit( benchmark::kSecond );

void BM_GameHostFlood( benchmark::State& State )
{
    const int nPort = 31900 + int( getpid() % 50 ) * 2;
    for ( auto _ : State )
    {
        CChild Host;
        Host.nProcess = fork();
        if ( Host.nProcess == 0 )
        {
            InitIDSessions();
            RegisterCommandPrototypes();
            CSession Session( CSessionInfo( "FloodHost", "127.0.0.1", nPort, "Bench", 0, SESSION_TYPE_HOST,
                                            SESSION_MODE_HOST, 1, CVersion() ) );
            if ( !Session.Connect() )
                _exit( 1 );
            for ( ;; )
            {
                Session.Update();
                std::this_thread::sleep_for( 1ms );
            }
        }
        std::this_thread::sleep_for( 1s );
        std::vector<std::unique_ptr<TPieceFlooder>> Flooders;
        double fSent = 0.0;
        const double fStart = PeakMegabytes( Host.nProcess );
        bool bMade = Flood( Flooders, "127.0.0.2", 32, nPort, false, false, fSent );
        for ( const char* pFrom : { "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6" } )
            bMade = bMade && Flood( Flooders, pFrom, 7, nPort, true, false, fSent );
        if ( !bMade )
        {
            State.SkipWithError( "the connections were not all made" );
            break;
        }
        Linger( Flooders, 1s );
        State.counters[ "start_MB" ] = fStart;
        State.counters[ "flooded_MB" ] = PeakMegabytes( Host.nProcess );
        State.counters[ "sent_MB" ] = fSent;
    }
}
BENCHMARK( BM_GameHostFlood )->Iterations( 1 )->Unit( benchmark::kSecond );
} // namespace
