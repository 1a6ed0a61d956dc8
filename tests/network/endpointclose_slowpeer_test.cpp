// Closing an endpoint whose peer is slow to read (a busy machine): what was
// sent before the close still reaches the peer when it reads a moment later.

#include "networktestsupport.h"

#include "network/netendpoint.h"

#include <chrono>
#include <thread>

namespace
{

TEST( EndpointCloseSlowPeerTest, APeerThatReadsLateStillGetsWhatWasSentBeforeTheClose )
{
    ASSERT_TRUE( CNetEndpoint::InitializeNetwork() );
    const int nPort = TestPort( 6 );
    CNetEndpoint Host;
    ASSERT_TRUE( Host.Listen( AddressFromText( "127.0.0.1" ), nPort, 2, 0, 0 ) );
    CNetEndpoint Client;
    ASSERT_TRUE( Client.Open( 1, 0, 0 ) );
    ASSERT_NE( Client.Connect( AddressFromText( "127.0.0.1" ), nPort ), nullptr );

    TPeerHandle pPeerOnHost = nullptr;
    bool bClientConnected = false;
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 5 );
    TNetEvent Event;
    while ( ( !pPeerOnHost || !bClientConnected ) && std::chrono::steady_clock::now() < End )
    {
        if ( Host.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
            pPeerOnHost = Event._pPeer;
        if ( Client.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
            bClientConnected = true;
    }
    ASSERT_TRUE( pPeerOnHost && bClientConnected );

    const uint8_t Start[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE( Host.Send( pPeerOnHost, 1, Start, sizeof( Start ) ) );
    // The peer's machine is busy for a second and a half (frames of more
    // than a second were seen on a loaded machine), then reads on.
    std::vector<TNetEvent::EKind> Seen;
    std::thread Peer( [&] {
        std::this_thread::sleep_for( std::chrono::milliseconds( 1500 ) );
        TNetEvent Received;
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds( 8 );
        while ( std::chrono::steady_clock::now() < Until && ( Seen.empty() || Seen.back() != TNetEvent::DISCONNECT ) )
            if ( Client.Service( Received, 5 ) )
                Seen.push_back( Received._eKind );
    } );
    Host.Close();
    Peer.join();
    const std::vector<TNetEvent::EKind> Expected = { TNetEvent::RECEIVE, TNetEvent::DISCONNECT };
    EXPECT_EQ( Seen, Expected );
}

} // namespace
