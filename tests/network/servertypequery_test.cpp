// Asking a server for its type a little at a time: the caller goes on with
// its own work between the questions, whether the server answers or not.

#include "networktestsupport.h"

#include "network/clientserver.h"
#include "network/netendpoint.h"
#include "network/server.h"

TEST_F( TNetworkFixture, ATypeQueryNeverHoldsItsCallerAndEndsWithTheHostsAnswer )
{
    CSession Host( CSessionInfo( CString( "QueryHost" ), CString( "127.0.0.1" ), TestPort( 0 ), CString( "Test Game" ), 0,
                                 SESSION_TYPE_HOST, SESSION_MODE_HOST, 1, CVersion( "test" ) ) );
    ASSERT_TRUE( Host.IsConnected() );
    CServerTypeQuery Query( ResolveHostName( CString( "127.0.0.1" ) ), TestPort( 0 ) );
    // Before the host has been served no answer can be there.
    EXPECT_FALSE( Query.Poll() );
    EXPECT_EQ( Query.GetType(), 0 );
    ASSERT_TRUE( PumpUntil( { &Host }, [ & ] { return Query.Poll(); } ) );
    EXPECT_EQ( Query.GetType(), SESSION_TYPE_HOST );
    // Saying goodbye holds nobody up: the network layer's closing service
    // sees the connection off.
    Query.Close();
    EXPECT_TRUE( Query.PollClosed() );
}

TEST_F( TNetworkFixture, ATypeQueryToASilentPortStaysOpenWithoutWaitingAndGivesUpWithNoType )
{
    // An endpoint that is never served: it takes the packets and says
    // nothing.
    CNetEndpoint Silent;
    ASSERT_TRUE( Silent.Listen( 0, TestPort( 1 ), 4, 2, 2 ) );
    CServerTypeQuery Query( ResolveHostName( CString( "127.0.0.1" ) ), TestPort( 1 ) );
    for ( int i = 0; i < 20; ++i )
        EXPECT_FALSE( Query.Poll() );
    // Awaited to the end, the question has no answer.
    while ( !Query.Poll( 20 ) )
    {
    }
    EXPECT_EQ( Query.GetType(), 0 );
}

TEST_F( TNetworkFixture, ATypeQueryWithoutAnAddressIsOverAtOnce )
{
    CServerTypeQuery Query( 0, TestPort( 2 ) );
    EXPECT_TRUE( Query.Poll() );
    EXPECT_EQ( Query.GetType(), 0 );
    Query.Close();
    EXPECT_TRUE( Query.PollClosed() );
}
