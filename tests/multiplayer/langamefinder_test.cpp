// Finding the games offered on the local network: which addresses a probe
// list names, and a search on 127.0.0.1 that collects a host's game over
// frames.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <thread>

#include "multiplayer/langamefinder.h"
#include "network/session.h"
#include "testports.h"

namespace
{
// The result stays in network byte order, as inet_pton stores it, to compare directly with a probe
// address. Unparsable text would give 0, since the return value is not looked at.
std::uint32_t Address( const char* pText )
{
    in_addr Parsed{};
    inet_pton( AF_INET, pText, &Parsed );
    return Parsed.s_addr;
}
} // namespace

TEST( LanGameFinder, AProbeListNamesSingleAddressesAndWholeSlash24NetworksOnly )
{
    struct
    {
        std::vector<const char*> List;
        size_t nCount;
        const char* pFirst;
    } const Cases[] = {
        { { "127.0.0.1" }, 1, "127.0.0.1" },
        { { "192.168.7.0/24" }, 254, "192.168.7.1" },
        { { "192.168.7.9/24", "192.168.7.3" }, 254, "192.168.7.1" },
        { { "10.0.0.0/16", "not an address", "10.0.0.1/32" }, 0, nullptr },
        { { "127.0.0.1", "127.0.0.1" }, 1, "127.0.0.1" },
    };
    for ( const auto& Case : Cases )
    {
        std::vector<CString> List;
        for ( const char* pEntry : Case.List )
            List.emplace_back( pEntry );
        const std::vector<std::uint32_t> Addresses = CLanGameFinder::ProbeAddresses( List );
        // A wrong count ends the test here, so front() below is not called on an empty list.
        ASSERT_EQ( Addresses.size(), Case.nCount ) << Case.List.front();
        if ( Case.pFirst )
        {
            EXPECT_EQ( Addresses.front(), Address( Case.pFirst ) );
        }
    }
    // The default is this machine's own networks: never loopback's /8,
    // never more than the bound.
    const std::vector<std::uint32_t> Own = CLanGameFinder::ProbeAddresses( {} );
    EXPECT_LE( int( Own.size() ), CLanGameFinder::MAX_PROBES );
    for ( std::uint32_t nAddress : Own )
        EXPECT_NE( ntohl( nAddress ) >> 24, 127u );
}

TEST( LanGameFinder, AHostOnLoopbackIsFoundOverFramesWithItsNameTypeAndStatus )
{
    const int nPort = TestPortOf( TEST_PORTS_NETWORK, 0 );
    CSessionInfo Info( CString( "FinderHost" ), CString( "localhost" ), nPort, CString( "Anna's Game" ), 0,
                       SESSION_TYPE_HOST, SESSION_MODE_HOST, 1, CVersion() );
    CSession Host( Info );
    ASSERT_TRUE( Host.Connect() );

    CLanGameFinder Finder;
    ASSERT_TRUE( Finder.Start( { CString( "127.0.0.1" ) }, nPort, 5.0 ) );
    EXPECT_EQ( Finder.GetProbeCount(), 1 );
    int nFrames = 0;
    while ( Finder.Update() )
    {
        // Host and finder share this thread, so the host gets its turn between two finder updates.
        Host.Update();
        ++nFrames;
        std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
    }
    // The search ends as soon as every address has answered.
    EXPECT_GT( nFrames, 1 );
    ASSERT_EQ( Finder.GetGames().size(), 1u );
    const CSessionInfo& Game = Finder.GetGames().front();
    EXPECT_EQ( std::string( Game.GetDisplayName().GetCharPtr() ), "Anna's Game" );
    // The host called itself "localhost", but the game found must carry the address that was
    // probed.
    EXPECT_EQ( std::string( Game.GetHostName().GetCharPtr() ), "127.0.0.1" );
    EXPECT_EQ( Game.GetType(), SESSION_TYPE_HOST );
    EXPECT_EQ( Game.GetStatus(), 1 );
    EXPECT_FALSE( Finder.IsSearching() );
}

TEST( LanGameFinder, NoHostMeansNoGameWhenTheTimeIsUp )
{
    CLanGameFinder Finder;
    // Index 1 rather than the 0 of the test above, whose host listens there.
    ASSERT_TRUE( Finder.Start( { CString( "127.0.0.1" ) }, TestPortOf( TEST_PORTS_NETWORK, 1 ), 0.2 ) );
    while ( Finder.Update() )
        std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
    EXPECT_TRUE( Finder.GetGames().empty() );
    // A list that names no address makes Start fail at once.
    EXPECT_FALSE( Finder.Start( { CString( "nowhere" ) }, 1, 1.0 ) );
}
