#ifndef PALANDRY_TESTS_MULTIPLAYER_LANFIXTURE_H
#define PALANDRY_TESTS_MULTIPLAYER_LANFIXTURE_H

// Several machines of a local-network game in one test process (see
// lanmachine.h), driven frame by frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "assertionguard.h"
#include "handclock.h"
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
        _pApplication.reset();
    }

    TLanMachine& Add( const char* pUser, const std::string& SavesFolder = "saves" )
    {
        const std::string Session = std::string( "Lan" ) + pUser;
        _Machines.push_back( std::make_unique<TLanMachine>( pUser, Session.c_str(), _nPort, SavesFolder ) );
        EXPECT_TRUE( _Machines.back()->bDefinitions );
        return *_Machines.back();
    }
    void Frames()
    {
        _Clock._fNow += 0.01;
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
                    if ( pMachine.get() != &Self && pMachine->Session() && pMachine->Session()->IsConnected() )
                        pMachine->Session()->Update();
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
        Join( Machine );
        ASSERT_NE( Machine.Screen(), nullptr );
    }
    // Joins the chosen game; the handshake goes on over the frames.
    void Join( TLanMachine& Machine )
    {
        Machine.pMenu->OnJoinGame();
        ASSERT_TRUE( FramesUntil( [&] { return !Machine.pMenu->IsJoining(); } ) );
    }

    // Every machine leaves the set-up for its game screen, the host first;
    // a client connects while the others run.
    void EnterGameScreens()
    {
        if ( !_pApplication )
        {
            // The games of the tests leave no saves in the data folder.
            _Settings.GetInterfaceSettings().SetAutoSave( false );
            _pApplication = std::make_unique<CPalandryApplication>( &_Clock, &_Settings );
        }
        CExpectAssertions MeshesDoNotLoad;
        for ( auto& pMachine : _Machines )
            pMachine->MakeGameScreen( _pApplication.get() );
        _Machines.front()->pGameScreen->OnEntered();
        for ( size_t i = 1; i < _Machines.size(); ++i )
            WhileOthersRun( *_Machines[i], [&] { _Machines[i]->pGameScreen->OnEntered(); } );
    }

    // The users host and join in the order given, each claims the nation
    // of its place in the list, the host starts and every machine enters
    // its game screen.
    void StartTogether( const std::vector<const char*>& Users )
    {
        for ( const char* pUser : Users )
            Add( pUser );
        Host( *_Machines.front(), "Table" );
        for ( size_t i = 1; i < _Machines.size(); ++i )
            FindAndJoin( *_Machines[i] );
        ASSERT_TRUE( FramesUntil( [&] { return _Machines.front()->Screen()->GetUserRows().size() == Users.size(); } ) );
        for ( size_t i = 0; i < _Machines.size(); ++i )
            _Machines[i]->Screen()->ClaimNation( int( i ) );
        ASSERT_TRUE( FramesUntil( [&] {
            for ( size_t i = 0; i < _Machines.size(); ++i )
                if ( _Machines.front()->Screen()->GetNationPlayerName( int( i ) ) != CString( Users[i] ) )
                    return false;
            return true;
        } ) );
        _Machines.front()->Screen()->OnStart();
        ASSERT_TRUE( FramesUntil( [&] {
            return std::all_of( _Machines.begin(), _Machines.end(), []( const auto& p ) { return p->pStarted != nullptr; } );
        } ) );
        EnterGameScreens();
        ASSERT_TRUE( FramesUntil( [&] {
            return std::all_of( _Machines.begin(), _Machines.end(), []( const auto& p ) { return p->pGameScreen->GetWaitingRoom()->AreAllPlayersHere(); } );
        } ) );
    }

    std::vector<std::unique_ptr<TLanMachine>> _Machines;
    int _nPort = 0;
    // What the game screens share: the game's clock, moved by the frames,
    // and the application.
    CHandClockConfig _Clock;
    CGameSettings _Settings;
    std::unique_ptr<CClientApplication> _pApplication;
};

} // namespace lantest

#endif
