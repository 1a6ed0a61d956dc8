// A game on the local network started by its host: from the host pressing
// Start to every machine on its game screen with every player arrived (the
// set-up hands the match over, the game screens connect over their own
// port), with three clients on loopback; target: 2 s or less. Each run sets up anew (host, three
// joins over ENet on 127.0.0.1, a nation each) outside the timed part.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/multiplayer/lanmachine.h"
#include "tests/support/handclock.h"
#include "tests/support/testports.h"

using namespace lantest;

namespace
{
void Frames( std::vector<std::unique_ptr<TLanMachine>>& Machines )
{
    for ( auto& pMachine : Machines )
        pMachine->Frame();
}

template <class F>
bool FramesUntil( std::vector<std::unique_ptr<TLanMachine>>& Machines, F Done )
{
    for ( int i = 0; i < 5000 && !Done(); ++i )
    {
        Frames( Machines );
        std::this_thread::sleep_for( std::chrono::microseconds( 200 ) );
    }
    return Done();
}

bool SetUpGame( std::vector<std::unique_ptr<TLanMachine>>& Machines, int nPort )
{
    const char* const Users[] = { "Hanna", "Anna", "Bert", "Carl" };
    for ( const char* pUser : Users )
        Machines.push_back( std::make_unique<TLanMachine>( pUser, ( std::string( "Bench" ) + pUser ).c_str(), nPort ) );
    TLanMachine& Host = *Machines[0];
    Host.pMenu->OnStartGame();
    if ( !Host.Screen() )
        return false;
    for ( size_t i = 1; i < Machines.size(); ++i )
    {
        CSessionInfo Game( CString( "LobbySession" ), CString( "127.0.0.1" ), nPort, CString(), 0, 3, 0, 1, CVersion() );
        std::atomic<bool> bStop{ false };
        std::thread Pump( [&] {
            while ( !bStop )
            {
                for ( size_t j = 0; j < i; ++j )
                    if ( Machines[j]->pGameSession )
                        Machines[j]->pGameSession->Update();
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
        Machines[i]->pMenu->JoinGame( Game );
        bStop = true;
        Pump.join();
        if ( !Machines[i]->Screen() )
            return false;
    }
    if ( !FramesUntil( Machines, [&] { return Host.Screen()->GetUserRows().size() == Machines.size(); } ) )
        return false;
    for ( size_t i = 0; i < Machines.size(); ++i )
        Machines[i]->Screen()->ClaimNation( int( i ) );
    return FramesUntil( Machines, [&] {
        for ( size_t i = 0; i < Machines.size(); ++i )
            if ( Host.Screen()->GetNationPlayerName( int( i ) ) != Machines[i]->Profile.GetName() )
                return false;
        return true;
    } );
}

void BM_LanStartToGameScreens( benchmark::State& State )
{
    PrepareLanProcess();
    const int nPort = TestPortOf( TEST_PORTS_GAME, 0 );
    // The process's one application, shared by the machines' game screens;
    // the games leave no saves.
    CHandClockConfig Clock;
    CGameSettings Settings;
    Settings.GetInterfaceSettings().SetAutoSave( false );
    CPalandryApplication Application( &Clock, &Settings );
    for ( auto _ : State )
    {
        std::vector<std::unique_ptr<TLanMachine>> Machines;
        if ( !SetUpGame( Machines, nPort ) )
        {
            State.SkipWithError( "The game could not be set up" );
            break;
        }
        const auto Start = std::chrono::steady_clock::now();
        Machines[0]->Screen()->OnStart();
        bool bStarted = FramesUntil( Machines, [&] {
            for ( auto& pMachine : Machines )
                if ( !pMachine->pStarted )
                    return false;
            return true;
        } );
        // The main menus give way to the game screens; the host's listens
        // first, each client connects while the others run.
        if ( bStarted )
        {
            for ( auto& pMachine : Machines )
                pMachine->MakeGameScreen( &Application );
            Machines[0]->pGameScreen->OnEntered();
            for ( size_t i = 1; i < Machines.size(); ++i )
            {
                std::atomic<bool> bStop{ false };
                std::thread Pump( [&] {
                    while ( !bStop )
                    {
                        for ( size_t j = 0; j < i; ++j )
                            Machines[j]->Session()->Update();
                        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
                    }
                } );
                Machines[i]->pGameScreen->OnEntered();
                bStop = true;
                Pump.join();
            }
            bStarted = FramesUntil( Machines, [&] {
                for ( auto& pMachine : Machines )
                    if ( !pMachine->pGameScreen->GetWaitingRoom()->AreAllPlayersHere() )
                        return false;
                return true;
            } );
        }
        State.SetIterationTime( std::chrono::duration<double>( std::chrono::steady_clock::now() - Start ).count() );
        if ( !bStarted )
        {
            State.SkipWithError( "Not every machine started" );
            break;
        }
        while ( !Machines.empty() )
            Machines.pop_back();
    }
}
BENCHMARK( BM_LanStartToGameScreens )->UseManualTime()->Unit( benchmark::kMillisecond )->Iterations( 3 );
} // namespace
