// What crosses the network between a game and its lobby: recorded by a
// relay between them on loopback, it carries no password and no ticket in
// the clear, and the lobby admits only clients that made its key exchange.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "lobbyservertestsupport.h"
#include "network/metaserver.h"
#include "network/securechannel.h"
#include "tests/network/rawpeer.h"

namespace
{
// Forwards UDP between clients on loopback and the lobby's port, one socket
// towards the lobby per client, and keeps every byte it passed on.
class CUdpRelay
{
public:
    CUdpRelay( int nFrontPort, int nServerPort ) : _nServerPort( nServerPort )
    {
        _nFront = Open( nFrontPort );
        _Thread = std::thread( [ this ] { Loop(); } );
    }
    ~CUdpRelay()
    {
        _bStop = true;
        _Thread.join();
        ::close( _nFront );
        for ( const auto& Entry : _Backs )
            ::close( Entry.second );
    }
    bool IsOpen() const { return _nFront >= 0; }
    std::string Seen()
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        return _Seen;
    }

private:
    static int Open( int nPort )
    {
        const int nSocket = ::socket( AF_INET, SOCK_DGRAM, 0 );
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons( std::uint16_t( nPort ) );
        Address.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
        if ( ::bind( nSocket, reinterpret_cast<sockaddr*>( &Address ), sizeof( Address ) ) != 0 )
        {
            ::close( nSocket );
            return -1;
        }
        return nSocket;
    }
    void Keep( const char* pData, ssize_t nSize )
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        _Seen.append( pData, std::size_t( nSize ) );
    }
    void Loop()
    {
        char Buffer[ 70000 ];
        while ( !_bStop )
        {
            std::vector<pollfd> Polled{ { _nFront, POLLIN, 0 } };
            std::vector<std::uint64_t> Clients{ 0 };
            for ( const auto& [ nClient, nBack ] : _Backs )
            {
                Polled.push_back( { nBack, POLLIN, 0 } );
                Clients.push_back( nClient );
            }
            if ( ::poll( Polled.data(), Polled.size(), 10 ) <= 0 )
                continue;
            for ( std::size_t i = 0; i < Polled.size(); ++i )
            {
                if ( !( Polled[ i ].revents & POLLIN ) )
                    continue;
                sockaddr_in From{};
                socklen_t nFrom = sizeof( From );
                const ssize_t nRead = ::recvfrom( Polled[ i ].fd, Buffer, sizeof( Buffer ), 0,
                                                  reinterpret_cast<sockaddr*>( &From ), &nFrom );
                if ( nRead <= 0 )
                    continue;
                Keep( Buffer, nRead );
                if ( i == 0 )
                {
                    // From a client: on through that client's own socket.
                    const std::uint64_t nClient = ( std::uint64_t( From.sin_addr.s_addr ) << 16 ) | From.sin_port;
                    auto Back = _Backs.find( nClient );
                    if ( Back == _Backs.end() )
                    {
                        Back = _Backs.emplace( nClient, Open( 0 ) ).first;
                        _Clients[ nClient ] = From;
                    }
                    sockaddr_in Server{};
                    Server.sin_family = AF_INET;
                    Server.sin_port = htons( std::uint16_t( _nServerPort ) );
                    Server.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
                    ::sendto( Back->second, Buffer, std::size_t( nRead ), 0, reinterpret_cast<sockaddr*>( &Server ),
                              sizeof( Server ) );
                }
                else
                {
                    const sockaddr_in& Client = _Clients[ Clients[ i ] ];
                    ::sendto( _nFront, Buffer, std::size_t( nRead ), 0, reinterpret_cast<const sockaddr*>( &Client ),
                              sizeof( Client ) );
                }
            }
        }
    }

    int _nServerPort;
    int _nFront = -1;
    std::map<std::uint64_t, int> _Backs;
    std::map<std::uint64_t, sockaddr_in> _Clients;
    std::atomic<bool> _bStop{ false };
    std::mutex _Mutex;
    std::string _Seen;
    std::thread _Thread;
};

// The text as it may stand in a packet: UTF-8 or UTF-16.
bool Shows( const std::string& Wire, const std::string& Text )
{
    std::string Wide;
    for ( char c : Text )
    {
        Wide += c;
        Wide += '\0';
    }
    return Wire.find( Text ) != std::string::npos || Wire.find( Wide ) != std::string::npos;
}
}

TEST_P( LobbyServer, NoPasswordOrTicketCrossesTheNetworkInTheClear )
{
    Account( "anna", "Sesame-Secret-77" );
    CUdpRelay Relay( LobbyTestPort( 6 ), _nPort );
    ASSERT_TRUE( Relay.IsOpen() );
    auto ConnectThroughRelay = [ & ]( const char* pName ) -> CTestClient& {
        return ConnectTo( pName, LobbyTestPort( 6 ) );
    };
    CTestClient& Lobby = ConnectThroughRelay( "RelayedLobby" );
    Lobby.Login( "anna", "Sesame-Secret-77" );
    ASSERT_TRUE( Pump( [ & ] { return Lobby.Has( "motd Welcome" ); } ) ) << ::testing::PrintToString( Lobby.Lines );
    ASSERT_FALSE( Lobby.Ticket.IsEmpty() );
    const std::string Ticket = Text( Lobby.Ticket );
    // The player's game logs in with the ticket; a game's password is sent
    // to the lobby too.
    CTestClient& Game = ConnectThroughRelay( "RelayedGame" );
    Game.TicketLogin( CString( "anna" ), Lobby.Ticket );
    ASSERT_TRUE( Pump( [ & ] { return Game.Has( "login 1 type 0 id" ); } ) ) << ::testing::PrintToString( Game.Lines );
    Game.Post( new CJoinChannel( CString( "Secret" ), Game.nUserId, CString( "sesame" ), Game.Name,
                                 Game.ChannelHandler() ) );
    ASSERT_TRUE( Pump( [ & ] { return Game.Has( "members Secret: anna" ); } ) ) << ::testing::PrintToString( Game.Lines );

    const std::string Wire = Relay.Seen();
    EXPECT_GT( Wire.size(), 1000u );
    EXPECT_FALSE( Shows( Wire, "Sesame-Secret-77" ) );
    EXPECT_FALSE( Shows( Wire, "sesame" ) );
    EXPECT_FALSE( Shows( Wire, Ticket ) );
    EXPECT_FALSE( Shows( Wire, "motd" ) ) << "the replies are sealed too";
}

TEST_P( LobbyServer, OnlyAClientThatMadeTheKeyExchangeAndAcceptsTheKeyIsAdmitted )
{
    Account( "anna", "pw" );
    auto ConnectWithServer = [ & ]( CSession& Session ) {
        std::atomic<bool> bStop{ false };
        std::thread Server( [ & ] {
            while ( !bStop )
            {
                _pApp->Step();
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
        const bool bConnected = Session.Connect();
        bStop = true;
        Server.join();
        return bConnected;
    };
    const TServerKey LobbyKey = dynamic_cast<CMetaServer&>( *_pSession->GetServer() ).GetServerKey();
    {
        // A client that sends in the clear is never admitted.
        CSession Plain( CSessionInfo( CString( "PlainClient" ), CString( "127.0.0.1" ), _nPort, CString(), 0,
                                      SESSION_MODE_CLIENT, CVersion( CString( "test" ) ) ) );
        Plain.DisableHostTakeOver();
        EXPECT_FALSE( ConnectWithServer( Plain ) );
        EXPECT_NE( Plain.GetState(), SESSION_CONNECTED );
    }
    {
        // A client that expects another key (a lobby it visited before) is
        // refused by its own side before it sends anything.
        CTestClient Wary( "WaryClient", _nPort );
        bool bAsked = false;
        TServerKey Expected = LobbyKey;
        Expected[ 0 ] ^= 1;
        Wary._Session.GetServer()->RequireServerKey( [ & ]( const TServerKey& Key ) {
            bAsked = true;
            return Key == Expected;
        } );
        EXPECT_FALSE( ConnectWithServer( Wary._Session ) );
        EXPECT_TRUE( bAsked );
        EXPECT_EQ( Wary._Session.GetState(), SESSION_REFUSED );
    }
    Settle();
    EXPECT_EQ( App().GetUserCount(), 0 );
    // The one that knows the key is admitted.
    CTestClient& Known = Connect();
    Known._Session.GetServer()->RequireServerKey( [ & ]( const TServerKey& Key ) { return Key == LobbyKey; } );
    Known.Login( "anna", "pw" );
    EXPECT_TRUE( Pump( [ & ] { return Known.Has( "motd Welcome" ); } ) );
}

// A connection that made the key exchange but was never admitted has no
// command of its own carried out, however well sealed: its first command
// after admission is the first the lobby opens (sealed with the first
// number; had the earlier one been opened, this one would be a replay).
TEST_P( LobbyServer, ACommandBeforeAdmissionIsNeverTaken )
{
    Account( "anna", "pw" );
    auto Step = [ & ] { _pApp->Step(); };
    TRawPeer Peer;
    ASSERT_TRUE( Peer.Connect( _nPort, Step ) );
    CKeyExchange Exchange;
    CBlob Offer = MakeControlMessage( CONTROL_KEY_OFFER, std::uint32_t( Exchange.GetOffer().size() ) );
    Offer.Append( Exchange.GetOffer().data(), int( Exchange.GetOffer().size() ) );
    Peer.Send( CHANNEL_CONTROL, Offer.GetData(), std::size_t( Offer.GetSize() ) );
    ASSERT_TRUE( Peer.Wait( Step, [ & ] { return Peer.HasControl( CONTROL_KEY_REPLY ); } ) );
    CSecureChannel Channel;
    TServerKey ServerKey{};
    for ( const auto& Packet : Peer._ControlPackets )
    {
        if ( Packet.size() > std::size_t( CONTROL_MESSAGE_SIZE ) && Packet[ 0 ] == CONTROL_KEY_REPLY )
        {
            ASSERT_TRUE( Exchange.Finish( Packet.data() + CONTROL_MESSAGE_SIZE, Packet.size() - CONTROL_MESSAGE_SIZE,
                                          ServerKey, Channel ) );
        }
    }
    CSecureChannel Admitted = Channel;
    // The login names a receiver of a client session, as a game's does.
    CTestClient Owner( "RawOwner", _nPort );
    struct TIgnored : CLoginReceiver
    {
        TIgnored() : CLoginReceiver( CID( 97, 1 ), CString( "RawOwner" ) ) {}
        void OnLoginResult( int, unsigned int, int ) override {}
    } Receiver;
    auto SendLogin = [ & ]( CSecureChannel& With ) {
        const CBlob Command = WriteCommandToBlob( CRequestLogin( CString( "anna" ), CString( "pw" ), CRef( &Receiver ) ) );
        std::vector<std::uint8_t> Sealed;
        ASSERT_TRUE( With.Seal( Command.GetData(), std::size_t( Command.GetSize() ), Sealed ) );
        Peer.Send( CHANNEL_COMMANDS, Sealed.data(), Sealed.size() );
    };
    SendLogin( Channel );
    Peer.SendControl( CONTROL_CONNECT_REQUEST, 0 );
    ASSERT_TRUE( Peer.Wait( Step, [ & ] { return Peer._nClientId != 0; } ) );
    SendLogin( Admitted );
    EXPECT_TRUE( Peer.Wait( Step, [ & ] { return App().GetUserCount() == 1 || Peer._bDropped; }, 10.0 ) );
    EXPECT_EQ( App().GetUserCount(), 1 );
    EXPECT_FALSE( Peer._bDropped );
}
