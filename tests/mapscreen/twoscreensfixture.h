// Two game screens of one network game over ENet on 127.0.0.1: the host
// draws on the fixture's device, the client on a recording device of its
// own, and both run frame by frame in the test's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "gamescreenfixture.h"
#include "assertionguard.h"
#include "testports.h"

namespace gamescreentest
{
class TwoScreensTest : public GameScreenTest
{
protected:
    void TearDown() override
    {
        _pClient.reset();
        _pClientGui.reset();
        _pClientGraphics.reset();
        GameScreenTest::TearDown();
    }

    // France hosts, England joins; both are people, the rest computers.
    // The port is the nth of this test program's block of game ports.
    // A host that does not answer leaves the client's first attempt to
    // connect unanswered.
    void StartBoth( int nPortIndex, bool bHostAnswers = true )
    {
        const int nPort = TestPortOf( TEST_PORTS_GAME, nPortIndex );
        _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame( { "France", "England" } ), GAME_WORLD_NETWORK,
                               SESSION_MODE_HOST, nPort, "France", "HostScreen" );
        // The client draws on a graphics object of its own, on the recording
        // device: the map's meshes do not load there, which it says.
        _ClientGraphicsSettings.SetSize( CPoint( 1024, 768 ) );
        _pClientGraphics = std::make_unique<CGraphics>( new render::CRecordingDevice( 1024, 768 ), &_ClientGraphicsSettings );
        // As the game does: a type loads when an object of it is first made.
        _pClientGraphics->SetLoadOnFirstUse( true );
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            _pClientGraphics->Read( Parser );
        }
        _pClientGui = MakeGui( _pClientGraphics.get() );
        ASSERT_NE( _pClientGui, nullptr );
        CExpectAssertions MeshesDoNotLoad;
        _pClient = MakeScreen( _pClientGui.get(), _pApplication.get(), StandardGame( { "France", "England" } ),
                               GAME_WORLD_NETWORK, SESSION_MODE_CLIENT, nPort, "England", "ClientScreen", _pClientGraphics.get() );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        _pClient->UseInputDevices( &_ClientMouse, &_ClientKeyboard );
        _pScreen->Enter();
        {
            CExpectAssertions MeshesDoNotLoad;
            _pClient->Enter();
        }
        _pScreen->OnEntered();
        ASSERT_TRUE( _pScreen->GetSession()->IsConnected() );
        if ( !bHostAnswers )
        {
            _pClient->OnEntered();
            return;
        }
        // The host answers the handshake while the client's frames go on
        // with it.
        std::atomic<bool> bStop{ false };
        std::thread Pump( [&] {
            while ( !bStop )
            {
                _pScreen->GetSession()->Update();
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
        _pClient->OnEntered();
        ClientFramesUntilConnected();
        bStop = true;
        Pump.join();
        ASSERT_TRUE( _pClient->GetSession()->IsConnected() );
    }

    // The client's frames while its handshake goes on; bounded.
    void ClientFramesUntilConnected()
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 20 );
        while ( !_pClient->GetSession()->IsConnected() && std::chrono::steady_clock::now() < End )
        {
            _pClient->Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
    }

    // Frames of both screens until the condition holds; bounded.
    bool FramesUntil( const std::function<bool()>& Done, double fStep = 0.01, int nFrames = 3000 )
    {
        for ( int i = 0; i < nFrames; ++i )
        {
            _Config._fNow += fStep;
            _pScreen->Update();
            _pClient->Update();
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        return false;
    }

    CGraphicsSettings _ClientGraphicsSettings;
    std::unique_ptr<CGraphics> _pClientGraphics;
    std::unique_ptr<CGui> _pClientGui;
    std::unique_ptr<CMapController> _pClient;
    CTestMouse _ClientMouse;
    CTestMouse _ClientKeyboard;
};
} // namespace gamescreentest
