// A pause of an endpoint's own (a long frame on a busy machine, the first
// frame of a screen compiling its shaders) counts against none of its
// connections: the peers' answers wait unread in the socket meanwhile, and
// are read before any connection is judged by the time that passed.

#include "networktestsupport.h"

#include "network/netendpoint.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// A host on the port and a client connected to it.
struct TConnectedPair
{
    CNetEndpoint Host;
    CNetEndpoint Client;
    TPeerHandle pPeerOnHost = nullptr;

    bool Open( int nPort, double fAdmissionSeconds )
    {
        pPeerOnHost = ConnectOnLoopback( Host, Client, nPort );
        Host.SetPeerLimits( DEFAULT_CONNECTIONS_PER_ADDRESS, fAdmissionSeconds );
        return pPeerOnHost != nullptr;
    }

    // The client's machine goes on reading (and answering) for the time,
    // on a thread of its own; bLost tells whether its connection ended.
    std::thread ClientReads( std::chrono::milliseconds For, std::atomic<bool>& bLost )
    {
        return std::thread( [this, For, &bLost] {
            const auto End = std::chrono::steady_clock::now() + For;
            TNetEvent Event;
            while ( std::chrono::steady_clock::now() < End )
                if ( Client.Service( Event, 5 ) && Event._eKind == TNetEvent::DISCONNECT )
                    bLost = true;
        } );
    }

    // Services the host for the time; true when it saw the connection end.
    bool HostSeesDisconnect( std::chrono::milliseconds For )
    {
        const auto End = std::chrono::steady_clock::now() + For;
        TNetEvent Event;
        while ( std::chrono::steady_clock::now() < End )
            if ( Host.Service( Event, 5 ) && Event._eKind == TNetEvent::DISCONNECT )
                return true;
        return false;
    }
    // Services the host for the time; the connections it holds then.
    int HostConnectionsAfter( std::chrono::milliseconds For )
    {
        const auto End = std::chrono::steady_clock::now() + For;
        TNetEvent Event;
        while ( std::chrono::steady_clock::now() < End )
            Host.Service( Event, 5 );
        return Host.CountConnections( AddressFromText( "127.0.0.1" ) );
    }
};

TEST( EndpointPauseTest, APauseLongerThanAConnectionsTimeOutDoesNotEndIt )
{
    TConnectedPair Pair;
    ASSERT_TRUE( Pair.Open( TestPort( 0 ), 0.0 ) );
    // A peer that leaves a packet unanswered for 300 ms counts as lost.
    Pair.Host.BoundTimeout( Pair.pPeerOnHost, 100, 300 );
    const uint8_t Packet[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE( Pair.Host.Send( Pair.pPeerOnHost, 1, Packet, sizeof( Packet ) ) );
    Pair.Host.Flush();
    std::atomic<bool> bClientLost{ false };
    std::thread Client = Pair.ClientReads( 2500ms, bClientLost );
    // The host's own pause: the client has answered long before it ends.
    std::this_thread::sleep_for( 1s );
    EXPECT_FALSE( Pair.HostSeesDisconnect( 1000ms ) ) << "the host ended a connection for its own pause";
    Client.join();
    EXPECT_FALSE( bClientLost );

    // A peer that really stops answering is still let go in its time.
    std::this_thread::sleep_for( 100ms );
    ASSERT_TRUE( Pair.Host.Send( Pair.pPeerOnHost, 1, Packet, sizeof( Packet ) ) );
    EXPECT_TRUE( Pair.HostSeesDisconnect( 5000ms ) ) << "a silent peer was never let go";
}

TEST( EndpointPauseTest, APauseDoesNotCountAgainstAConnectionsTimeToBeAdmitted )
{
    TConnectedPair Pair;
    // A connection that gets no client id within 300 ms is dropped.
    ASSERT_TRUE( Pair.Open( TestPort( 1 ), 0.3 ) );
    std::atomic<bool> bClientLost{ false };
    std::thread Client = Pair.ClientReads( 1500ms, bClientLost );
    std::this_thread::sleep_for( 1s );
    // Right after the pause the connection still has its time.
    EXPECT_EQ( Pair.HostConnectionsAfter( 100ms ), 1 ) << "the pause counted against the admission";
    // Attended to, it runs out as before.
    EXPECT_EQ( Pair.HostConnectionsAfter( 1000ms ), 0 ) << "a connection never admitted was kept";
    Client.join();
}

} // namespace
