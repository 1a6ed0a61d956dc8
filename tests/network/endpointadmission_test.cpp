// How long a listening endpoint waits for a connection to be admitted (to
// get a client id): a connection that does not ask in time is dropped, and
// an endpoint given no time drops none, also when the time is taken away
// after the connection came. Attempts their client gave up go without
// harm to its later connection, at either end; an endpoint that does not
// listen takes nobody's connection.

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


// A client that gives up its connection attempts while the host is busy
// (the host reads none of them) and then connects leaves half-open
// connections on the host, all from its own address and port and from its
// one peer slot. Gives the client's end of its connection, the host's end
// carrying client id 7.
TPeerHandle GiveUpAttemptsThenConnect( CNetEndpoint& Host, CNetEndpoint& Client, int nPort )
{
    TNetEvent Event;
    for ( int nAttempt = 0; nAttempt < 3; ++nAttempt )
    {
        TPeerHandle pAttempt = Client.Connect( AddressFromText( "127.0.0.1" ), nPort );
        if ( !pAttempt )
            return nullptr;
        const auto End = std::chrono::steady_clock::now() + 50ms;
        while ( std::chrono::steady_clock::now() < End )
            Client.Service( Event, 5 );
        Client.Reset( pAttempt );
    }
    // Then the host is back: the client tries until it is connected and
    // the host admits it.
    const auto GiveUp = std::chrono::steady_clock::now() + 10s;
    while ( std::chrono::steady_clock::now() < GiveUp )
    {
        TPeerHandle pOnClient = Client.Connect( AddressFromText( "127.0.0.1" ), nPort );
        if ( !pOnClient )
            return nullptr;
        bool bConnected = false;
        const auto End = std::chrono::steady_clock::now() + 300ms;
        while ( !( bConnected && Host.FindClient( 7 ) ) && std::chrono::steady_clock::now() < End )
        {
            if ( Host.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
                CNetEndpoint::SetClientId( Event._pPeer, 7 );
            if ( Client.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT && Event._pPeer == pOnClient )
                bConnected = true;
        }
        if ( bConnected && Host.FindClient( 7 ) )
            return pOnClient;
        Client.Reset( pOnClient );
    }
    return nullptr;
}

// Services both ends for the time; true when the client's connection ended.
bool ServiceBoth( CNetEndpoint& Host, CNetEndpoint& Client, std::chrono::milliseconds Time )
{
    bool bLost = false;
    TNetEvent Event;
    const auto End = std::chrono::steady_clock::now() + Time;
    while ( std::chrono::steady_clock::now() < End )
    {
        Host.Service( Event, 5 );
        if ( Client.Service( Event, 5 ) && Event._eKind == TNetEvent::DISCONNECT )
            bLost = true;
    }
    return bLost;
}

// The host forgets the given-up attempts as soon as the newer one has come,
// long before its admission time; the client's connection lives on, also
// after that time.
TEST( EndpointHalfOpenTest, AClientsGivenUpAttemptsGoAtOnceAndLeaveItsLaterConnection )
{
    ASSERT_TRUE( CNetEndpoint::InitializeNetwork() );
    const int nPort = TestPort( 2 );
    CNetEndpoint Host, Client;
    ASSERT_TRUE( Host.Listen( AddressFromText( "127.0.0.1" ), nPort, 8, 0, 0 ) );
    Host.SetPeerLimits( DEFAULT_CONNECTIONS_PER_ADDRESS, 1.0 );
    ASSERT_TRUE( Client.Open( 1, 0, 0 ) );
    TPeerHandle pOnClient = GiveUpAttemptsThenConnect( Host, Client, nPort );
    ASSERT_NE( pOnClient, nullptr );
    EXPECT_FALSE( ServiceBoth( Host, Client, 100ms ) );
    EXPECT_EQ( Host.CountConnections( AddressFromText( "127.0.0.1" ) ), 1 );
    EXPECT_FALSE( ServiceBoth( Host, Client, 1500ms ) );
    EXPECT_TRUE( Client.IsConnected( pOnClient ) );
    EXPECT_EQ( Host.CountConnections( AddressFromText( "127.0.0.1" ) ), 1 );
}

// The host was busy: it answers an attempt only after the client has given
// it up and tried again, and the client reads that late answer before the
// answer to its new attempt. The new attempt connects all the same (ENet
// would end it on hearing another attempt's answer in its slot).
TEST( EndpointHalfOpenTest, TheLateAnswerToAGivenUpAttemptLeavesTheNextAttemptConnecting )
{
    ASSERT_TRUE( CNetEndpoint::InitializeNetwork() );
    const std::uint32_t nLoopback = AddressFromText( "127.0.0.1" );
    const int nPort = TestPort( 3 );
    CNetEndpoint Host, Client;
    ASSERT_TRUE( Host.Listen( nLoopback, nPort, 8, 0, 0 ) );
    ASSERT_TRUE( Client.Open( 4, 0, 0 ) );
    TPeerHandle pFirst = Client.Connect( nLoopback, nPort );
    ASSERT_NE( pFirst, nullptr );
    Client.Flush();
    TNetEvent Event;
    const auto Heard = std::chrono::steady_clock::now() + 2s;
    while ( Host.CountConnections( nLoopback ) == 0 && std::chrono::steady_clock::now() < Heard )
        Host.Service( Event, 5 );
    ASSERT_EQ( Host.CountConnections( nLoopback ), 1 );
    Client.GiveUpAttempt( pFirst );
    TPeerHandle pSecond = Client.Connect( nLoopback, nPort );
    ASSERT_NE( pSecond, nullptr );
    Client.Flush();
    bool bConnected = false;
    const auto End = std::chrono::steady_clock::now() + 2s;
    while ( !bConnected && std::chrono::steady_clock::now() < End )
    {
        Host.Service( Event, 1 );
        if ( Client.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT && Event._pPeer == pSecond )
            bConnected = true;
    }
    EXPECT_TRUE( bConnected );
    EXPECT_FALSE( ServiceBoth( Host, Client, 300ms ) );
    EXPECT_TRUE( Client.IsConnected( pSecond ) );
}

// Someone who learns a client's port and connects to it gets no slot there
// (a client has few) and no answer; the client's own connection goes on.
TEST( EndpointHalfOpenTest, AnEndpointThatDoesNotListenTakesNobodysConnection )
{
    const std::uint32_t nLoopback = AddressFromText( "127.0.0.1" );
    const int nPort = TestPort( 4 );
    CNetEndpoint Host, Client, Stranger;
    ASSERT_TRUE( CNetEndpoint::InitializeNetwork() );
    ASSERT_TRUE( Host.Listen( nLoopback, nPort, 8, 0, 0 ) );
    ASSERT_TRUE( Client.Open( 4, 0, 0 ) );
    TPeerHandle pOwn = Client.Connect( nLoopback, nPort );
    ASSERT_NE( pOwn, nullptr );
    TNetEvent Event;
    const auto Met = std::chrono::steady_clock::now() + 5s;
    while ( !Client.IsConnected( pOwn ) && std::chrono::steady_clock::now() < Met )
    {
        Host.Service( Event, 1 );
        Client.Service( Event, 1 );
    }
    ASSERT_TRUE( Client.IsConnected( pOwn ) );
    std::uint32_t nClientAddress = 0;
    std::uint16_t nClientPort = 0;
    ASSERT_TRUE( Client.GetOwnEnd( pOwn, nClientAddress, nClientPort ) );
    ASSERT_TRUE( Stranger.Open( 1, 0, 0 ) );
    TPeerHandle pAttempt = Stranger.Connect( nLoopback, nClientPort );
    ASSERT_NE( pAttempt, nullptr );
    bool bStrangerIn = false, bClientHeardStranger = false;
    const auto End = std::chrono::steady_clock::now() + 1s;
    while ( std::chrono::steady_clock::now() < End )
    {
        Host.Service( Event, 1 );
        if ( Client.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
            bClientHeardStranger = true;
        if ( Stranger.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
            bStrangerIn = true;
    }
    EXPECT_FALSE( bStrangerIn );
    EXPECT_FALSE( bClientHeardStranger );
    EXPECT_EQ( Client.CountConnections( nLoopback ), 1 );
    EXPECT_TRUE( Client.IsConnected( pOwn ) );
}

} // namespace
