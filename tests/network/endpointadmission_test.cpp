// How long a listening endpoint waits for a connection to be admitted (to
// get a client id): a connection that does not ask in time is dropped, and
// an endpoint given no time drops none, also when the time is taken away
// after the connection came.

#include "networktestsupport.h"

#include "network/netendpoint.h"

#include <chrono>

namespace
{

using namespace std::chrono_literals;

struct SAdmissionCase
{
    const char* pName;
    int nPort;
    double fAdmissionSeconds;
    bool bKept;
};

class EndpointAdmissionTest : public ::testing::TestWithParam<SAdmissionCase>
{
};

TEST_P( EndpointAdmissionTest, AConnectionNeverAdmittedStaysOnlyWithoutATimeSet )
{
    CNetEndpoint Host, Client;
    ASSERT_NE( ConnectOnLoopback( Host, Client, TestPort( GetParam().nPort ) ), nullptr );
    Host.SetPeerLimits( DEFAULT_CONNECTIONS_PER_ADDRESS, GetParam().fAdmissionSeconds );
    const auto End = std::chrono::steady_clock::now() + 1500ms;
    TNetEvent Event;
    while ( std::chrono::steady_clock::now() < End )
    {
        Host.Service( Event, 5 );
        Client.Service( Event, 5 );
    }
    EXPECT_EQ( Host.CountConnections( AddressFromText( "127.0.0.1" ) ), GetParam().bKept ? 1 : 0 );
}

INSTANTIATE_TEST_SUITE_P( Times, EndpointAdmissionTest,
                          ::testing::Values( SAdmissionCase{ "NoneSet", 0, 0.0, true },
                                             SAdmissionCase{ "AThirdOfASecond", 1, 0.3, false } ),
                          []( const ::testing::TestParamInfo<SAdmissionCase>& Info ) { return std::string( Info.param.pName ); } );

} // namespace

// A client that gives up its connection attempts while the host is busy
// (the host reads none of them) and then connects leaves half-open
// connections on the host, all from its own address and port. When the
// host drops them, its new connection, made from the same slot, lives on.
TEST( EndpointHalfOpenTest, DroppingAClientsGivenUpAttemptsLeavesItsLaterConnection )
{
    ASSERT_TRUE( CNetEndpoint::InitializeNetwork() );
    const int nPort = TestPort( 2 );
    CNetEndpoint Host, Client;
    ASSERT_TRUE( Host.Listen( AddressFromText( "127.0.0.1" ), nPort, 8, 0, 0 ) );
    Host.SetPeerLimits( DEFAULT_CONNECTIONS_PER_ADDRESS, 0.5 );
    ASSERT_TRUE( Client.Open( 1, 0, 0 ) );
    TNetEvent Event;
    // Three attempts the host does not answer in time: each is given up.
    for ( int nAttempt = 0; nAttempt < 3; ++nAttempt )
    {
        TPeerHandle pAttempt = Client.Connect( AddressFromText( "127.0.0.1" ), nPort );
        ASSERT_NE( pAttempt, nullptr );
        const auto End = std::chrono::steady_clock::now() + 50ms;
        while ( std::chrono::steady_clock::now() < End )
            Client.Service( Event, 5 );
        Client.Reset( pAttempt );
    }
    // Then the host is back: the client tries until it is connected and
    // the host admits it.
    TPeerHandle pOnClient = nullptr, pOnHost = nullptr;
    const auto GiveUp = std::chrono::steady_clock::now() + 10s;
    while ( !pOnHost && std::chrono::steady_clock::now() < GiveUp )
    {
        pOnClient = Client.Connect( AddressFromText( "127.0.0.1" ), nPort );
        ASSERT_NE( pOnClient, nullptr );
        bool bConnected = false;
        const auto End = std::chrono::steady_clock::now() + 300ms;
        while ( !( bConnected && Host.FindClient( 7 ) ) && std::chrono::steady_clock::now() < End )
        {
            if ( Host.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
                CNetEndpoint::SetClientId( Event._pPeer, 7 );
            if ( Client.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT && Event._pPeer == pOnClient )
                bConnected = true;
        }
        pOnHost = bConnected ? Host.FindClient( 7 ) : nullptr;
        if ( !pOnHost )
            Client.Reset( pOnClient );
    }
    ASSERT_NE( pOnHost, nullptr );
    // The host drops the half-open attempts after its admission time; the
    // client's connection is not ended by it.
    bool bLost = false;
    const auto End = std::chrono::steady_clock::now() + 1500ms;
    while ( std::chrono::steady_clock::now() < End )
    {
        Host.Service( Event, 5 );
        if ( Client.Service( Event, 5 ) && Event._eKind == TNetEvent::DISCONNECT )
            bLost = true;
    }
    EXPECT_FALSE( bLost );
    EXPECT_TRUE( Client.IsConnected( pOnClient ) );
    EXPECT_EQ( Host.CountConnections( AddressFromText( "127.0.0.1" ) ), 1 );
}
