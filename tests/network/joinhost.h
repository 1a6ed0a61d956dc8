#pragma once

// Joining a host from a test: the host answers the handshake on a second
// thread while the client waits in it.

#include "network/session.h"

#include <atomic>
#include <chrono>
#include <thread>

// Connects the client to the host and replays what the host has done so
// far; the host answers the handshake from a second thread while the
// client waits in it. True once the client is connected.
inline bool JoinHost( CSession& HostSession, CSession& Client )
{
    std::atomic<bool> bStop{ false };
    std::thread Pump( [&] {
        while ( !bStop )
        {
            HostSession.Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
    } );
    const bool bConnected = Client.Connect();
    bStop = true;
    Pump.join();
    if ( bConnected && Client.GetState() == SESSION_SYNCHRONISING )
        Client.Synchronize();
    return bConnected && Client.GetState() == SESSION_CONNECTED;
}
