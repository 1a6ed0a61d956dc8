// Closing an endpoint: what was sent before the close still reaches the
// peer, ahead of the disconnect (a host that starts a game sends the start
// and closes its set-up at once), also when the peer's machine is busy and
// reads only a moment later, and when the closing side goes on with other
// work at once: the close never holds its caller up.

#include "networktestsupport.h"

#include "network/netendpoint.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct SCloseCase
{
    const char* pName;
    int nPort;
    // How long the peer's machine is busy before it reads (frames of more
    // than a second were seen on a loaded machine).
    std::chrono::milliseconds ReadAfter;
    // The peer is read by the closing thread itself right after the close
    // (its other work), rather than by a machine of its own.
    bool bReadByTheClosingThread;
};

class EndpointCloseTest : public ::testing::TestWithParam<SCloseCase>
{
};

// A host on the port and a client connected to it, to which the host has
// just sent a packet (the start of a game, say).
struct TOwedPeer
{
    CNetEndpoint Host;
    CNetEndpoint Client;

    // False when they did not meet or the send failed.
    bool Open( int nPort )
    {
        const TPeerHandle pPeerOnHost = ConnectOnLoopback( Host, Client, nPort );
        const uint8_t Start[4] = { 1, 2, 3, 4 };
        return pPeerOnHost && Host.Send( pPeerOnHost, 1, Start, sizeof( Start ) );
    }
};

TEST_P( EndpointCloseTest, APacketSentJustBeforeTheCloseArrivesBeforeTheDisconnect )
{
    TOwedPeer Pair;
    ASSERT_TRUE( Pair.Open( TestPort( GetParam().nPort ) ) );
    CNetEndpoint& Host = Pair.Host;
    CNetEndpoint& Client = Pair.Client;
    std::vector<TNetEvent::EKind> Seen;
    auto Read = [ & ] {
        std::this_thread::sleep_for( GetParam().ReadAfter );
        TNetEvent Received;
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds( 8 );
        while ( std::chrono::steady_clock::now() < Until && ( Seen.empty() || Seen.back() != TNetEvent::DISCONNECT ) )
            if ( Client.Service( Received, 5 ) )
                Seen.push_back( Received._eKind );
    };
    if ( GetParam().bReadByTheClosingThread )
    {
        Host.Close();
        EXPECT_FALSE( Host.IsOpen() );
        Read();
    }
    else
    {
        // The peer is another machine: it reads on its own while the host
        // closes.
        std::thread Peer( Read );
        Host.Close();
        Peer.join();
    }
    const std::vector<TNetEvent::EKind> Expected = { TNetEvent::RECEIVE, TNetEvent::DISCONNECT };
    EXPECT_EQ( Seen, Expected );
}

INSTANTIATE_TEST_SUITE_P( Peers, EndpointCloseTest,
                          ::testing::Values( SCloseCase{ "ReadingAtOnce", 5, std::chrono::milliseconds( 0 ), false },
                                             SCloseCase{ "BusyForASecondAndAHalf", 6, std::chrono::milliseconds( 1500 ), false },
                                             SCloseCase{ "ReadOnlyOnceTheCloseHasReturned", 7, std::chrono::milliseconds( 0 ), true } ),
                          []( const ::testing::TestParamInfo<SCloseCase>& Info ) { return std::string( Info.param.pName ); } );

// A player who leaves the game he hosts and hosts again at once gets the
// port, although the old host was still seeing a silent peer off.
TEST( EndpointReopenTest, AHostThatClosesAndListensAgainAtOnceGetsItsPort )
{
    const int nPort = TestPort( 8 );
    TOwedPeer Pair;
    ASSERT_TRUE( Pair.Open( nPort ) );
    // The client never reads, so the packet stays owed.
    Pair.Host.Close();
    CNetEndpoint Again;
    EXPECT_TRUE( Again.Listen( AddressFromText( "127.0.0.1" ), nPort, 2, 0, 0 ) );
    // The peer is told that the old host has gone.
    TNetEvent Event;
    bool bDisconnected = false;
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds( 5 );
    while ( !bDisconnected && std::chrono::steady_clock::now() < Until )
        bDisconnected = Pair.Client.Service( Event, 5 ) && Event._eKind == TNetEvent::DISCONNECT;
    EXPECT_TRUE( bDisconnected );
}

// A process that forks while a close is still pending, just as the closing
// thread starts: the child has no closing thread of its own, and no lock that
// thread held, yet it ends normally.
TEST( EndpointForkTest, AChildForkedDuringACloseEndsNormally )
{
    TOwedPeer Pair;
    ASSERT_TRUE( Pair.Open( TestPort( 9 ) ) );
    // The client never reads, so the close stays pending.
    Pair.Host.Close();
    const pid_t nChild = fork();
    ASSERT_GE( nChild, 0 );
    if ( nChild == 0 )
    {
        // A child that hangs at exit is ended by the alarm.
        alarm( 60 );
        std::exit( 0 );
    }
    int nStatus = -1;
    ASSERT_EQ( waitpid( nChild, &nStatus, 0 ), nChild );
    EXPECT_TRUE( WIFEXITED( nStatus ) && WEXITSTATUS( nStatus ) == 0 );
}

} // namespace
