#ifndef PALANDRY_TESTS_MULTIPLAYER_LANFIXTURE_H
#define PALANDRY_TESTS_MULTIPLAYER_LANFIXTURE_H

// Several machines of a local-network game in one test process (see
// lanmachine.h), driven frame by frame.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "lanmachine.h"
#include "testports.h"

namespace lantest
{

class LanGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareLanProcess();
        _nPort = TestPortOf( TEST_PORTS_GAME, 0 );
    }
    void TearDown() override
    {
        while ( !_Machines.empty() )
            _Machines.pop_back();
    }

    TLanMachine& Add( const char* pUser )
    {
        const std::string Session = std::string( "Lan" ) + pUser;
        _Machines.push_back( std::make_unique<TLanMachine>( pUser, Session.c_str(), _nPort ) );
        EXPECT_TRUE( _Machines.back()->bDefinitions );
        return *_Machines.back();
    }
    void Frames()
    {
        for ( auto& pMachine : _Machines )
            pMachine->Frame();
    }
    // Frames of every machine until the condition holds; bounded.
    bool FramesUntil( const std::function<bool()>& Done, int nMaxFrames = 3000 )
    {
        for ( int i = 0; i < nMaxFrames; ++i )
        {
            Frames();
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        return Done();
    }
    // Runs the step (a join, which waits in its handshake) while the other
    // machines go on with their frames on a second thread.
    void WhileOthersRun( TLanMachine& Self, const std::function<void()>& Step )
    {
        std::atomic<bool> bStop{ false };
        std::thread Others( [&] {
            while ( !bStop )
            {
                for ( auto& pMachine : _Machines )
                    if ( pMachine.get() != &Self && pMachine->pGameSession )
                        pMachine->pGameSession->Update();
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
        Step();
        bStop = true;
        Others.join();
    }

    // Hosts a game named as typed in the create window.
    void Host( TLanMachine& Machine, const char* pGameName )
    {
        Machine.pMenu->OnCreateGame();
        CEditBox* pName = Machine.pMenu->GetWindow( "CreateGameWindow" )->GetEditBox( CString( "HostEditBox" ) );
        ASSERT_NE( pName, nullptr );
        pName->SetText( CString( pGameName ) );
        Machine.pMenu->OnStartGame();
        ASSERT_NE( Machine.Screen(), nullptr );
    }
    // Refreshes the list, picks the first game and joins it.
    void FindAndJoin( TLanMachine& Machine )
    {
        Machine.pMenu->OnRefresh();
        ASSERT_TRUE( FramesUntil( [&] { return !Machine.pMenu->IsSearching(); } ) );
        ASSERT_FALSE( Machine.pMenu->GetFoundGames().empty() );
        Machine.pMenu->SelectRow( 0 );
        WhileOthersRun( Machine, [&] { Machine.pMenu->OnJoinGame(); } );
        ASSERT_NE( Machine.Screen(), nullptr );
    }

    std::vector<std::unique_ptr<TLanMachine>> _Machines;
    int _nPort = 0;
};

} // namespace lantest

#endif
