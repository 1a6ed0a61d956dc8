// A peer from which nothing comes for its silence limit counts as lost at
// the limit, however far ENet has backed off its resends; a peer that went
// on while this end was busy is not lost for this end's own pause.

#include "networktestsupport.h"

#include "network/netendpoint.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// Services the endpoints at a game screen's idle pace for the time; the
// events the first one saw.
std::vector<TNetEvent> ServiceAtPace( const std::vector<CNetEndpoint*>& Ends, std::chrono::milliseconds Time )
{
    std::vector<TNetEvent> Seen;
    const auto End = std::chrono::steady_clock::now() + Time;
    while ( std::chrono::steady_clock::now() < End )
    {
        for ( CNetEndpoint* pEnd : Ends )
        {
            TNetEvent Event;
            while ( pEnd->Service( Event, 0 ) )
                if ( pEnd == Ends.front() )
                    Seen.push_back( Event );
        }
        std::this_thread::sleep_for( 250ms );
    }
    return Seen;
}

bool HasDisconnect( const std::vector<TNetEvent>& Events )
{
    return std::any_of( Events.begin(), Events.end(),
                        []( const TNetEvent& Event ) { return Event._eKind == TNetEvent::DISCONNECT; } );
}

TEST( EndpointSilenceTest, ASilentPeerIsLostAtItsLimitAndNotForThisEndsOwnPause )
{
    CNetEndpoint Host, Client;
    const TPeerHandle pPeer = ConnectOnLoopback( Host, Client, TestPort( 1 ) );
    ASSERT_NE( pPeer, nullptr );
    CNetEndpoint::SetClientId( pPeer, 7 );
    // ENet's own patience is long here: only the silence limit can end the
    // connection within the test.
    Host.BoundTimeout( pPeer, 60000, 60000 );
    Host.LimitSilence( pPeer, 2000 );
    EXPECT_FALSE( HasDisconnect( ServiceAtPace( { &Host, &Client }, 1000ms ) ) );

    // The host is busy for longer than the limit while the client goes on:
    // what the client sent meanwhile counts once the host reads it.
    ServiceAtPace( { &Client }, 3000ms );
    EXPECT_FALSE( HasDisconnect( ServiceAtPace( { &Host, &Client }, 1000ms ) ) );
    EXPECT_TRUE( Host.IsConnected( pPeer ) );

    // The client falls silent: it is lost at the limit, with its client id.
    const auto Silent = std::chrono::steady_clock::now();
    std::vector<TNetEvent> Seen;
    while ( !HasDisconnect( Seen ) && std::chrono::steady_clock::now() - Silent < 20s )
        for ( const TNetEvent& Event : ServiceAtPace( { &Host }, 250ms ) )
            Seen.push_back( Event );
    const auto Lost = std::chrono::steady_clock::now() - Silent;
    ASSERT_TRUE( HasDisconnect( Seen ) );
    EXPECT_GE( Lost, 1500ms );
    EXPECT_LT( Lost, 8000ms );
    EXPECT_EQ( CNetEndpoint::GetClientId( Seen.back()._pPeer ), 7 );
    EXPECT_FALSE( Host.IsConnected( pPeer ) );
}

} // namespace
