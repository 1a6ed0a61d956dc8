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
