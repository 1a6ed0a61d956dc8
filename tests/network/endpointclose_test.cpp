// Closing an endpoint: what was sent before the close still reaches the
// peer, ahead of the disconnect (a host that starts a game sends the start
// and closes its set-up at once), also when the peer's machine is busy and
// reads only a moment later.

#include "networktestsupport.h"

#include "network/netendpoint.h"

#include <chrono>
#include <thread>

namespace
{

struct SCloseCase
{
    const char* pName;
    int nPort;
    // How long the peer's machine is busy before it reads (frames of more
    // than a second were seen on a loaded machine).
    std::chrono::milliseconds ReadAfter;
};

class EndpointCloseTest : public ::testing::TestWithParam<SCloseCase>
{
};

TEST_P( EndpointCloseTest, APacketSentJustBeforeTheCloseArrivesBeforeTheDisconnect )
{
    ASSERT_TRUE( CNetEndpoint::InitializeNetwork() );
    const int nPort = TestPort( GetParam().nPort );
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
    // The peer is another machine: it reads on its own while the host closes.
    std::vector<TNetEvent::EKind> Seen;
    std::thread Peer( [ & ] {
        std::this_thread::sleep_for( GetParam().ReadAfter );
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

INSTANTIATE_TEST_SUITE_P( Peers, EndpointCloseTest,
                          ::testing::Values( SCloseCase{ "ReadingAtOnce", 5, std::chrono::milliseconds( 0 ) },
                                             SCloseCase{ "BusyForASecondAndAHalf", 6, std::chrono::milliseconds( 1500 ) } ),
                          []( const ::testing::TestParamInfo<SCloseCase>& Info ) { return std::string( Info.param.pName ); } );

} // namespace
