// Load test of the lobby server on PostgreSQL with durable commits: 4,000
// players log in at once, each over a connection of its own, and then, while
// all of them send keepalives, 100 of them chat in one channel of 300
// members. Reported: how long until every login was answered and the logins
// per second, how many were logged in (all must be), and the delivery time
// of the chat lines to the channel's members (p50, p99, max).
//
// The server runs as the server program does: its writes (who is logged
// in, tickets) over a connection of their own. The database comes from
// libpq's environment (PGHOST, PGUSER, PGDATABASE); without PGHOST the
// benchmark says so and stops. A durable server, for instance:
//   initdb -D /tmp/pg/data -U postgres -A trust
//   pg_ctl -D /tmp/pg/data -o "-c listen_addresses='' -k /tmp/pg" start
//   createdb -h /tmp/pg -U postgres palandry_bench
//   PGHOST=/tmp/pg PGUSER=postgres PGDATABASE=palandry_bench taskset -c 0,1 build/release/bench_lobby_postgres
// (scripts/test-postgres.sh starts one without fsync: quick, not durable.)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/keywordids.h"
#include "foundation/session.h"
#include "lobby/chatcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/logincommands.h"
#include "lobby/metaserverapplication.h"
#include "lobby/usercommands.h"
#include "lobbydatabase/postgresdatabase.h"
#include "network/netendpoint.h"
#include "network/server.h"
#include "network/session.h"

#include "lobbyplayer.h"

namespace
{
using TClock = std::chrono::steady_clock;

const int PLAYERS = 4000;
const int MEMBERS = 300;
const int CHATTERS = 100;
const int LINES = 400;
const int CLIENT_THREADS = 8;
const int PORT = 31634;

double Seconds( TClock::time_point Since )
{
    return std::chrono::duration<double>( TClock::now() - Since ).count();
}

const TClock::time_point s_Epoch = TClock::now();

struct CPlayer : CLobbyBenchPlayer
{
    explicit CPlayer( int nIndex )
        : CLobbyBenchPlayer( "BenchPlayer" + std::to_string( nIndex ), "player" + std::to_string( nIndex ), PORT, "bench" )
    {
    }
    void OnChat( const CStandardChatMessage& Message, bool bNotice ) override
    {
        const std::string Text = Message.GetMessage().GetCharPtr();
        const size_t nAt = Text.find( "> " );
        long long nSent = 0;
        if ( bNotice || nAt == std::string::npos || std::sscanf( Text.c_str() + nAt + 2, "%lld", &nSent ) != 1 )
            return;
        const long long nNow = std::chrono::duration_cast<std::chrono::microseconds>( TClock::now() - s_Epoch ).count();
        Delays.push_back( ( nNow - nSent ) * 1e-6 );
    }

    std::vector<double> Delays;
};

// Runs Work for each player of the thread's share, and services their
// connections, until Done.
void RunPlayers( std::vector<std::unique_ptr<CPlayer>>& Players, const std::atomic<bool>& bDone,
                 const std::function<void( CPlayer&, int )>& Work )
{
    std::vector<std::thread> Threads;
    for ( int nThread = 0; nThread < CLIENT_THREADS; ++nThread )
        Threads.emplace_back( [ &, nThread ] {
            for ( int nPass = 0; !bDone; ++nPass )
            {
                for ( size_t n = nThread; n < Players.size(); n += CLIENT_THREADS )
                {
                    Work( *Players[ n ], nPass );
                    Players[ n ]->Session.Update();
                }
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
    for ( std::thread& Thread : Threads )
        Thread.join();
}

void BM_LobbyLoginsOnPostgres( benchmark::State& State )
{
    if ( !std::getenv( "PGHOST" ) )
    {
        State.SkipWithError( "PGHOST names no PostgreSQL server" );
        return;
    }
    PrepareLobbyPlayers();

    CPostgresDatabase Database;
    if ( !Database.Connect( CString( "metaserver" ) ) )
    {
        State.SkipWithError( Database.GetConnectError().c_str() );
        return;
    }
    Database.Query( "DROP TABLE IF EXISTS users, created_palandry_games, palandry_stored_games,"
                    " users_in_palandrygames, palandry_ladder, lobby_tickets, lobby_presence, lobby_login_failures" );
    Database.CreateSchema();
    {
        CLobbyStore Store( Database );
        CDatabaseTransaction Transaction( Database );
        const std::string Hash = HashPassword( CString( "password" ), CPasswordStrength::Minimum() );
        for ( int n = 0; n < PLAYERS; ++n )
            Store.AddAccount( CString( ( "player" + std::to_string( n ) ).c_str() ), Hash, CString( USER_TYPE_NORMAL ) );
        Transaction.Commit();
    }

    CSession Session( CString( "METASESSION" ), CString( "127.0.0.1" ), SESSION_MODE_LOBBY_LISTENER, PORT,
                      MAX_NETWORK_PEERS, 0, 0, CVersion( CString( "bench" ) ) );
    CSessionOutbox Outbox( CString( "METASESSION" ) );
    CChannelList Channels;
    Channels.AddChannel( new CMetaserverChannel( CString( "Main" ), 1, false ) );
    auto pApp = std::make_unique<CMetaserverApplication>( Channels, Database, Outbox, CString( "Welcome" ) );
    pApp->SetConsole( nullptr );
    pApp->SetPasswordStrength( CPasswordStrength::Minimum() );
    pApp->GetSettings().nMaxConnectionsPerAddress = PLAYERS + 10;
    pApp->GetSettings().nMaxPendingLoginsPerAddress = PLAYERS;
    pApp->GetSettings().nFreeAddressFailures = PLAYERS;
    pApp->GetSettings().fLoginGraceSeconds = 1e9;
    pApp->SetWriterDatabase( std::make_unique<CPostgresDatabase>() );
    pApp->Start();
    pApp->AttachSession( Session );
    std::atomic<bool> bStop{ false };
    std::thread Server( [ & ] { pApp->Run( bStop ); } );

    std::vector<std::unique_ptr<CPlayer>> Players;
    for ( int n = 0; n < PLAYERS; ++n )
        Players.push_back( std::make_unique<CPlayer>( n ) );
    // Connections first (the admission handshake with its key exchange), a
    // few threads at once. Each thread keeps servicing the connections it
    // made: on a busy machine the 4,000 handshakes take longer than the
    // network waits for a connection nobody reads.
    {
        std::atomic<int> nNext{ 0 };
        std::vector<std::thread> Threads;
        for ( int nThread = 0; nThread < CLIENT_THREADS; ++nThread )
            Threads.emplace_back( [ & ] {
                std::vector<CPlayer*> Made;
                for ( int n = nNext++; n < PLAYERS; n = nNext++ )
                {
                    if ( Players[ n ]->Session.Connect() && Players[ n ]->Session.GetState() == SESSION_SYNCHRONISING )
                        Players[ n ]->Session.Synchronize();
                    Made.push_back( Players[ n ].get() );
                    if ( Made.size() % 10 == 0 )
                        for ( CPlayer* pMade : Made )
                            pMade->Session.Update();
                }
            } );
        for ( std::thread& Thread : Threads )
            Thread.join();
    }

    for ( auto _ : State )
    {
        // Everyone logs in at once.
        const auto Start = TClock::now();
        std::atomic<bool> bDone{ false };
        std::atomic<int> nAnswered{ 0 };
        std::thread Watch( [ & ] {
            while ( Seconds( Start ) < 300.0 )
            {
                int nCount = 0;
                for ( auto& pPlayer : Players )
                    nCount += pPlayer->nResult >= 0;
                nAnswered = nCount;
                if ( nCount == PLAYERS )
                    break;
                std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
            }
            bDone = true;
        } );
        RunPlayers( Players, bDone, [ & ]( CPlayer& Player, int nPass ) {
            if ( nPass == 0 )
                Player.Session.PostOrder( new CRequestLogin( Player.Name, CString( "password" ), CRef( &Player.Login ) ) );
        } );
        Watch.join();
        const double fLogins = Seconds( Start );
        int nLoggedIn = 0;
        for ( auto& pPlayer : Players )
            nLoggedIn += pPlayer->nResult == LOGIN_OK;

        // The channel fills, then the chat runs while everyone keeps alive.
        bDone = false;
        const auto ChatStart = TClock::now();
        std::atomic<int> nSent{ 0 };
        std::thread Stopper( [ & ] {
            while ( Seconds( ChatStart ) < 60.0 && nSent < LINES )
                std::this_thread::sleep_for( std::chrono::milliseconds( 50 ) );
            std::this_thread::sleep_for( std::chrono::seconds( 3 ) );
            bDone = true;
        } );
        RunPlayers( Players, bDone, [ & ]( CPlayer& Player, int nPass ) {
            const int n = std::atoi( Player.Name.GetCharPtr() + 6 );
            if ( nPass == 0 && n < MEMBERS )
                Player.Session.PostOrder(
                    new CJoinChannel( CString( "Main" ), Player.nUserId, CString(), Player.Name, CRef( &Player.Channels ) ) );
            if ( nPass % 500 == 250 )
                Player.Session.PostOrder( new CKeepAlive( Player.Name ) );
            // Chatters say a line every 200 passes once the channel is full.
            if ( n < CHATTERS && nPass > 2000 && nPass % 200 == n % 200 && nSent < LINES && Player.bInChannel )
            {
                ++nSent;
                const long long nNow =
                    std::chrono::duration_cast<std::chrono::microseconds>( TClock::now() - s_Epoch ).count();
                Player.Session.PostOrder( new CMessage( CString( std::to_string( nNow ).c_str() ), Player.nUserId,
                                                        Player.Name ) );
            }
        } );
        Stopper.join();
        std::vector<double> Delays;
        for ( auto& pPlayer : Players )
            Delays.insert( Delays.end(), pPlayer->Delays.begin(), pPlayer->Delays.end() );
        std::sort( Delays.begin(), Delays.end() );
        auto At = [ & ]( double f ) { return Delays.empty() ? 0.0 : Delays[ size_t( f * ( Delays.size() - 1 ) ) ]; };
        State.counters[ "logged_in" ] = nLoggedIn;
        State.counters[ "login_seconds" ] = fLogins;
        State.counters[ "logins_per_second" ] = nLoggedIn / fLogins;
        State.counters[ "chat_lines" ] = nSent.load();
        State.counters[ "chat_deliveries" ] = double( Delays.size() );
        State.counters[ "chat_p50_ms" ] = At( 0.5 ) * 1000.0;
        State.counters[ "chat_p99_ms" ] = At( 0.99 ) * 1000.0;
        State.counters[ "chat_max_ms" ] = At( 1.0 ) * 1000.0;
        State.counters[ "write_batches" ] = double( pApp->GetWriter().GetBatches() );
        std::printf( "logged in %d of %d in %.1f s (%.0f per second); chat: %d lines, %zu deliveries, p50 %.1f ms, "
                     "p99 %.1f ms, max %.1f ms; %ld write batches\n",
                     nLoggedIn, PLAYERS, fLogins, nLoggedIn / fLogins, nSent.load(), Delays.size(), At( 0.5 ) * 1000.0,
                     At( 0.99 ) * 1000.0, At( 1.0 ) * 1000.0, pApp->GetWriter().GetBatches() );
        // Every line said reaches each member of the channel: a run in which
        // deliveries are missing (a machine too slow for its 4,000 clients
        // and the server at once) measured nothing and says so.
        const size_t nExpected = size_t( nSent.load() ) * size_t( MEMBERS );
        if ( nLoggedIn != PLAYERS )
            State.SkipWithError( ( std::to_string( PLAYERS - nLoggedIn ) + " players were not logged in" ).c_str() );
        else if ( nSent < LINES || Delays.size() < nExpected )
            State.SkipWithError( ( std::to_string( nSent.load() ) + " of " + std::to_string( LINES ) + " chat lines said, " +
                                   std::to_string( Delays.size() ) + " of " + std::to_string( nExpected ) +
                                   " deliveries arrived" )
                                     .c_str() );
    }
    Players.clear();
    bStop = true;
    Server.join();
    pApp.reset();
    Database.Close();
}
} // namespace

BENCHMARK( BM_LobbyLoginsOnPostgres )->Iterations( 1 )->Unit( benchmark::kSecond );
