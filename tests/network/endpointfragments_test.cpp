// What peers may hold at a listening endpoint in packets that never become
// whole: a connection not admitted holds none of them, an admitted one and
// an address in all only so much, and an honest peer of another address
// gets its long packets through while they try.

#include "networktestsupport.h"
#include "fragmentflood.h"

#include "network/netendpoint.h"
#include "network/wireformat.h"

#include <chrono>
#include <memory>

namespace
{

using namespace std::chrono_literals;

// The size each flood packet announces. SendFirstPieces turns it into (65536 + 1023) / 1024 = 64
// fragments, though only one byte of each packet is sent.
constexpr std::uint32_t LONG_PACKET = 64 * 1024;

struct SFloodCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* pName;
    int nFlooders;
    bool bAdmitted;
    // Bounds the bytes held for the flooders' whole address, not for one connection; with 0, no
    // sample may show a single byte held.
    std::size_t nMostHeld;
};

class EndpointPiecesTest : public ::testing::TestWithParam<SFloodCase>
{
};

TEST_P( EndpointPiecesTest, UnfinishedPacketsHoldNoMoreThanTheirBound )
{
    const SFloodCase& Case = GetParam();
    const int nPort = TestPort( 10 );
    CNetEndpoint Host;
    ASSERT_TRUE( CNetEndpoint::InitializeNetwork() );
    ASSERT_TRUE( Host.Listen( AddressFromText( "127.0.0.1" ), nPort, 64, 0, 0 ) );
    int nNextId = 1;
    TNetEvent Event;
    // The host tells the two sides apart by source address alone, so these must match the texts
    // given to the TPieceFlooder constructors below.
    const std::uint32_t nAttacker = AddressFromText( "127.0.0.2" );
    const std::uint32_t nVictim = AddressFromText( "127.0.0.3" );
    // Far longer than a datagram, so ENet fragments it too and the honest packets need the same
    // reassembly the flood tries to fill.
    const std::vector<std::uint8_t> Long( 60 * 1024, 0x33 );
    constexpr int HONEST_PACKETS = 12;
    int nArrived = 0;
    bool bWhole = true;
    // The only place where the host reads its socket and gives out client ids. Flooders get one
    // only if the case admits them; the honest client gets one in every case.
    auto PumpHost = [ & ] {
        while ( Host.Service( Event, 0 ) )
        {
            const bool bVictim = CNetEndpoint::GetPeerAddress( Event._pPeer ) == nVictim;
            if ( Event._eKind == TNetEvent::CONNECT && ( Case.bAdmitted || bVictim ) )
                CNetEndpoint::SetClientId( Event._pPeer, nNextId++ );
            if ( Event._eKind == TNetEvent::RECEIVE && bVictim )
            {
                ++nArrived;
                bWhole = bWhole && Event._Data == Long;
            }
        }
    };
    std::vector<std::unique_ptr<TPieceFlooder>> Flooders;
    for ( int i = 0; i < Case.nFlooders; ++i )
    {
        Flooders.push_back( std::make_unique<TPieceFlooder>( "127.0.0.2" ) );
        ASSERT_TRUE( Flooders.back()->Connect( "127.0.0.1", nPort ) );
    }
    auto AllConnected = [ & ] {
        return std::all_of( Flooders.begin(), Flooders.end(), []( const auto& p ) { return p->IsConnected(); } );
    };
    // Both ends run on this thread, so the handshakes advance only while host and flooders are
    // serviced in turn.
    for ( auto End = std::chrono::steady_clock::now() + 10s; !AllConnected() && std::chrono::steady_clock::now() < End; )
    {
        PumpHost();
        for ( auto& pFlooder : Flooders )
            pFlooder->Service();
        std::this_thread::sleep_for( 1ms );
    }
    ASSERT_TRUE( AllConnected() );

    // An honest client at another address sends long packets meanwhile.
    TPieceFlooder Honest( "127.0.0.3" );
    ASSERT_TRUE( Honest.Connect( "127.0.0.1", nPort ) );
    for ( auto End = std::chrono::steady_clock::now() + 10s; !Honest.IsConnected() && std::chrono::steady_clock::now() < End; )
    {
        PumpHost();
        Honest.Service();
        std::this_thread::sleep_for( 1ms );
    }
    ASSERT_TRUE( Honest.IsConnected() );

    // Written straight to the socket, 47 pieces of 25 bytes to a full datagram, so 6 datagrams per
    // flooder. Those announce 256 * 64 KiB = 16 MiB, and 256 MiB with 16 flooders.
    for ( auto& pFlooder : Flooders )
        pFlooder->SendFirstPieces( 256, LONG_PACKET );
    for ( int i = 0; i < HONEST_PACKETS; ++i )
        Honest.Send( CHANNEL_COMMANDS, Long.data(), Long.size() );

    // The peak is kept rather than the last value, since pieces held for a while and then let go
    // must count against the bound as well.
    std::size_t nMostHeld = 0;
    for ( auto End = std::chrono::steady_clock::now() + 20s; nArrived < HONEST_PACKETS && std::chrono::steady_clock::now() < End; )
    {
        PumpHost();
        Honest.Service();
        for ( auto& pFlooder : Flooders )
            pFlooder->Service();
        nMostHeld = std::max( nMostHeld, Host.GetHeldBytes( nAttacker ) );
        std::this_thread::sleep_for( 1ms );
    }
    // The flood has long been read: nothing it sent is still on its way.
    for ( auto End = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < End; )
    {
        PumpHost();
        nMostHeld = std::max( nMostHeld, Host.GetHeldBytes( nAttacker ) );
    }
    EXPECT_EQ( nArrived, HONEST_PACKETS );
    EXPECT_TRUE( bWhole );
    EXPECT_LE( nMostHeld, Case.nMostHeld );
    // Once its packets are handed over, nothing may stay counted for the honest address.
    EXPECT_EQ( Host.GetHeldBytes( nVictim ), 0u );
}

INSTANTIATE_TEST_SUITE_P(
    Floods, EndpointPiecesTest,
    ::testing::Values( SFloodCase{ "NotAdmitted", 4, false, 0 },
                       SFloodCase{ "OneAdmitted", 1, true, DEFAULT_HOLD_PER_PEER + MAX_SERVER_PACKET_SIZE },
                       SFloodCase{ "AnAddressOfAdmitted", 16, true, DEFAULT_HOLD_PER_ADDRESS + MAX_SERVER_PACKET_SIZE } ),
    []( const ::testing::TestParamInfo<SFloodCase>& Info ) { return std::string( Info.param.pName ); } );

} // namespace
