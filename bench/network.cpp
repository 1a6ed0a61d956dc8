// Speed of commands and the network session: encoding and decoding one
// command, a late joiner's catch-up of 10,000 commands, a command's round
// trip from a client through the host and back over loopback, the host's
// throughput with 8 clients posting, an idle per-frame update, and a
// computer player's command handed from its thread to the host's session.

#include "foundation/session.h"
#include "network/aicommandlist.h"
#include "network/chatbuffer.h"
#include "network/corecommands.h"
#include "network/order.h"
#include "network/server.h"
#include "network/session.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    void Prepare()
    {
        static bool bPrepared = false;
        if ( bPrepared )
            return;
        bPrepared = true;
        InitIDSessions();
        RegisterCommandPrototypes();
    }

    int BenchPort( int nOffset )
    {
        return 30000 + int( getpid() % 5000 ) * 4 + nOffset;
    }

    // One machine of a game: its session and its chat buffer.
    struct TMachine
    {
        TMachine( const CSessionInfo& Info ) : _Session( Info ), _Buffer( new CChatLines, Info.GetSessionName() ) {}
        CSession _Session;
        CChatBuffer _Buffer;
    };

    CSessionInfo Describe( const CString& Name, int nPort, int nMode )
    {
        return CSessionInfo( Name, "127.0.0.1", nPort, "Bench", 0, SESSION_TYPE_HOST, nMode, 1, CVersion() );
    }

    // Joins the client while the host is served on a second thread.
    bool Join( TMachine& Host, TMachine& Client )
    {
        std::atomic<bool> bStop{ false };
        std::thread Pump( [&] {
            while ( !bStop )
            {
                Host._Session.Update();
                std::this_thread::sleep_for( std::chrono::microseconds( 200 ) );
            }
        } );
        const bool bConnected = Client._Session.Connect();
        bStop = true;
        Pump.join();
        if ( bConnected && Client._Session.GetState() == SESSION_SYNCHRONISING )
            Client._Session.Synchronize();
        return bConnected && Client._Session.GetState() == SESSION_CONNECTED;
    }

    CChatMessage* Chat( TMachine& Machine, const char* szText )
    {
        return new CChatMessage( new CStandardChatMessage( szText, "" ), &Machine._Buffer, Machine._Session.GetName() );
    }
}

static void BM_CommandEncode( benchmark::State& State )
{
    Prepare();
    CIDSession Session( "Encode" );
    CChatBuffer Buffer( new CChatLines, "Encode" );
    CChatMessage Message( new CStandardChatMessage( "Shall we take Munich together this fall?", "Ann" ), &Buffer, "Encode" );
    for ( auto _ : State )
        benchmark::DoNotOptimize( WriteCommandToBlob( Message ) );
    State.SetItemsProcessed( State.iterations() );
}
BENCHMARK( BM_CommandEncode );

static void BM_CommandDecode( benchmark::State& State )
{
    Prepare();
    CIDSession Session( "Decode" );
    CChatBuffer Buffer( new CChatLines, "Decode" );
    const CBlob Data =
        WriteCommandToBlob( CChatMessage( new CStandardChatMessage( "Shall we take Munich together this fall?", "Ann" ), &Buffer, "Decode" ) );
    for ( auto _ : State )
    {
        std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( Data.GetData(), Data.GetSize(), "Decode" ) );
        benchmark::DoNotOptimize( pOrder.get() );
    }
    State.SetItemsProcessed( State.iterations() );
}
BENCHMARK( BM_CommandDecode );

// A joining client's replay of a 10,000-command log, the network served
// every fifth command as in a real game.
static void BM_CatchUp10000( benchmark::State& State )
{
    Prepare();
    CBlob GameState;
    {
        CSession Source( "Source", "x", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion() );
        CChatBuffer Buffer( new CChatLines, "Source" );
        // Lines the host writes (the log keeps every one of them; of the
        // players' chat it keeps the latest lines only).
        for ( int i = 0; i < 10000; ++i )
            Source.PostOrder( new CWriteToChatBuffer( &Buffer, CString( i ), "Ann", "Source" ) );
        Source.Update();
        GameState = Source.WriteGameState();
    }
    for ( auto _ : State )
    {
        State.PauseTiming();
        auto pJoiner = std::make_unique<TMachine>( Describe( "Joiner", BenchPort( 0 ), SESSION_MODE_CLIENT ) );
        pJoiner->_Session.SetGameState( CBlob( GameState ) );
        pJoiner->_Session.SetState( SESSION_SYNCHRONISING );
        State.ResumeTiming();
        pJoiner->_Session.Synchronize();
        State.PauseTiming();
        if ( pJoiner->_Session.GetExecutedOrders().size() != 10000 )
            State.SkipWithError( "replay incomplete" );
        pJoiner.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed( State.iterations() * 10000 );
}
BENCHMARK( BM_CatchUp10000 )->Unit( benchmark::kMillisecond );

// A chat line posted by a client, sequenced by the host and back on the
// client, all updated in one loop as three frames would be.
static void BM_RoundTrip( benchmark::State& State )
{
    Prepare();
    TMachine Host( Describe( "RoundHost", BenchPort( 1 ), SESSION_MODE_HOST ) );
    TMachine Client( Describe( "RoundClient", BenchPort( 1 ), SESSION_MODE_CLIENT ) );
    // The benchmark chats far faster than a person may.
    Host._Session.GetServer()->SetChatRate( 1e12, 1e12 );
    if ( !Join( Host, Client ) )
    {
        State.SkipWithError( "no connection" );
        return;
    }
    for ( auto _ : State )
    {
        const long nBefore = Client._Session.GetExecutedCount();
        Client._Session.PostOrder( Chat( Client, "ping" ) );
        while ( Client._Session.GetExecutedCount() == nBefore )
        {
            Client._Session.Update();
            Host._Session.Update();
        }
    }
}
BENCHMARK( BM_RoundTrip )->Unit( benchmark::kMicrosecond );

// Eight clients post ten commands each per round; the round ends when the
// host and every client have executed all of them.
static void BM_HostThroughput8Clients( benchmark::State& State )
{
    Prepare();
    const int nPort = BenchPort( 2 );
    TMachine Host( Describe( "Host8", nPort, SESSION_MODE_HOST ) );
    Host._Session.GetServer()->SetChatRate( 1e12, 1e12 );
    std::vector<std::unique_ptr<TMachine>> Clients;
    for ( int i = 0; i < 8; ++i )
    {
        Clients.push_back( std::make_unique<TMachine>( Describe( CString( "Client8_" ) + CString( i ), nPort, SESSION_MODE_CLIENT ) ) );
        if ( !Join( Host, *Clients.back() ) )
        {
            State.SkipWithError( "no connection" );
            return;
        }
    }
    for ( auto _ : State )
    {
        const long nTarget = Host._Session.GetExecutedCount() + 80;
        for ( auto& pClient : Clients )
            for ( int i = 0; i < 10; ++i )
                pClient->_Session.PostOrder( Chat( *pClient, "move" ) );
        bool bDone = false;
        while ( !bDone )
        {
            Host._Session.Update();
            bDone = Host._Session.GetExecutedCount() >= nTarget;
            for ( auto& pClient : Clients )
            {
                pClient->_Session.Update();
                bDone = bDone && pClient->_Session.GetExecutedCount() >= nTarget;
            }
        }
    }
    State.SetItemsProcessed( State.iterations() * 80 );
}
BENCHMARK( BM_HostThroughput8Clients )->Unit( benchmark::kMillisecond );

// The per-frame update of a host with two connected, silent clients.
static void BM_IdleHostUpdate( benchmark::State& State )
{
    Prepare();
    const int nPort = BenchPort( 3 );
    TMachine Host( Describe( "IdleHost", nPort, SESSION_MODE_HOST ) );
    TMachine A( Describe( "IdleA", nPort, SESSION_MODE_CLIENT ) ), B( Describe( "IdleB", nPort, SESSION_MODE_CLIENT ) );
    if ( !Join( Host, A ) || !Join( Host, B ) )
    {
        State.SkipWithError( "no connection" );
        return;
    }
    for ( auto _ : State )
        Host._Session.Update();
}
BENCHMARK( BM_IdleHostUpdate )->Unit( benchmark::kMicrosecond );

// The per-frame update of a connected, silent client.
static void BM_IdleClientUpdate( benchmark::State& State )
{
    Prepare();
    const int nPort = BenchPort( 3 );
    TMachine Host( Describe( "IdleHost2", nPort, SESSION_MODE_HOST ) );
    TMachine A( Describe( "IdleC", nPort, SESSION_MODE_CLIENT ) );
    if ( !Join( Host, A ) )
    {
        State.SkipWithError( "no connection" );
        return;
    }
    for ( auto _ : State )
        A._Session.Update();
}
BENCHMARK( BM_IdleClientUpdate )->Unit( benchmark::kMicrosecond );

// A computer player posts a batch of 100 chat commands on its own thread's
// list; the host's side takes them (no thread switch: the cost of the
// copies and the lock alone).
static void BM_CommandListHandOver100( benchmark::State& State )
{
    Prepare();
    CIDSession Session( "HandOver" );
    CChatBuffer Buffer( new CChatLines, "HandOver" );
    CAICommandList Player( "BENCH_HAND_OVER" ), Host( "BENCH_HAND_OVER" );
    Player.Link( &Host );
    for ( auto _ : State )
    {
        for ( int n = 0; n < 100; ++n )
            Player.Post( new CChatMessage( new CStandardChatMessage( "Hold Burgundy.", "" ), &Buffer, "HandOver" ) );
        TOrderList Taken = Host.TakeReceived( "HandOver" );
        benchmark::DoNotOptimize( Taken.data() );
    }
    State.SetItemsProcessed( State.iterations() * 100 );
}
BENCHMARK( BM_CommandListHandOver100 )->Unit( benchmark::kMicrosecond );
