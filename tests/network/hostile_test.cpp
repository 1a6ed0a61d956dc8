// A game host, its clients and hand-written peers over ENet on 127.0.0.1:
// what a peer can make a host hold, send or hand over is bounded.

#include "networktestsupport.h"
#include "joinhost.h"
#include "rawpeer.h"
#include "udprelay.h"

#include "foundation/utf8.h"
#include "network/clientserver.h"
#include "network/hostserver.h"
#include "network/netendpoint.h"
#include "network/wireformat.h"

#include <array>
#include <atomic>
#include <thread>

namespace
{
class THostileFixture : public TNetworkFixture
{
protected:
    void SetUp() override
    {
        TNetworkFixture::SetUp();
        TRecordedOrder::Register();
    }
};

struct TMachine
{
    TMachine( const char* pName, const CSessionInfo& Info ) : _Session( Info ), _Buffer( new CChatLines, pName ) {}
    CSession _Session;
    CChatBuffer _Buffer;
};

CChatMessage* Chat( const char* pText, TMachine& From )
{
    return new CChatMessage( new CStandardChatMessage( pText, "" ), &From._Buffer, From._Session.GetName() );
}
}

TEST_F( THostileFixture, ConnectionsThatDoNotAskForAdmissionGoAndOneAddressHoldsFew )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    Host.GetServer()->SetPeerLimits( 3, 0.2 );
    auto Pump = [&] { Host.Update(); };

    // One that only connects is dropped once its time is up; one that asks
    // is admitted and stays. The crowd comes from an address of its own.
    TRawPeer Silent( "127.0.0.2" ), Admitted( "127.0.0.2" );
    ASSERT_TRUE( Silent.Connect( nPort, Pump ) );
    ASSERT_TRUE( Admitted.Join( nPort, Pump ) );
    EXPECT_TRUE( Silent.Wait( Pump, [&] { return Silent._bDropped; } ) );
    Admitted.Wait( Pump, [] { return false; }, 0.3 );
    EXPECT_FALSE( Admitted._bDropped );

    // The address holds three connections at most: the fourth is refused
    // at once (connections now wait long for admission: only the limit
    // can drop it).
    Host.GetServer()->SetPeerLimits( 3, 30.0 );
    TRawPeer Second( "127.0.0.2" ), Third( "127.0.0.2" ), Fourth( "127.0.0.2" );
    ASSERT_TRUE( Second.Join( nPort, Pump ) );
    ASSERT_TRUE( Third.Join( nPort, Pump ) );
    Fourth.Connect( nPort, Pump, 0.5 );
    EXPECT_TRUE( Fourth.Wait( Pump, [&] { return Fourth._bDropped; }, 1.0 ) );
    EXPECT_EQ( Host.GetPeerList().size(), 4u );
    // A machine of another address is welcome while that one is full.
    TRawPeer Neighbour( "127.0.0.3" );
    EXPECT_TRUE( Neighbour.Join( nPort, Pump ) );
}

TEST_F( THostileFixture, OneAddressHoldsTheClientsOfAFullGameAtMost )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    auto Pump = [&] { Host.Update(); };
    std::vector<std::unique_ptr<TRawPeer>> Peers;
    for ( int i = 0; i < CHostServer::MAX_CLIENTS_PER_ADDRESS; ++i )
    {
        Peers.push_back( std::make_unique<TRawPeer>( "127.0.0.2" ) );
        ASSERT_TRUE( Peers.back()->Join( nPort, Pump ) ) << i;
    }
    TRawPeer OneMore( "127.0.0.2" );
    EXPECT_FALSE( OneMore.Join( nPort, Pump ) );
    EXPECT_TRUE( OneMore.HasControl( CONTROL_REJOIN_REFUSED ) );
    EXPECT_EQ( Host.GetPeerList().size(), size_t( CHostServer::MAX_CLIENTS_PER_ADDRESS ) + 1 );
    // Another address is not crowded out.
    TRawPeer Neighbour( "127.0.0.3" );
    EXPECT_TRUE( Neighbour.Join( nPort, Pump ) );
    EXPECT_EQ( Host.GetPeerList().size(), size_t( CHostServer::MAX_CLIENTS_PER_ADDRESS ) + 2 );
    // A place that comes free is taken again.
    Peers.pop_back();
    ASSERT_TRUE( PumpUntil( { &Host }, [&] { return Host.GetPeerList().size() == size_t( CHostServer::MAX_CLIENTS_PER_ADDRESS ) + 1; } ) );
    TRawPeer Later( "127.0.0.2" );
    EXPECT_TRUE( Later.Join( nPort, Pump ) );
}

TEST_F( THostileFixture, AClientsCommandsAreLimitedInNumberBytesAndShareOfTheLog )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    CHostServer* pServer = static_cast<CHostServer*>( Host.GetServer() );
    // The size of a padded command on the wire.
    TRecordedOrder Padded( 1 );
    Padded.Pad( 4096 );
    const double fSize = double( WriteCommandToBlob( Padded ).GetSize() );
    struct TCase
    {
        const char* _pWhat;
        CHostServer::TCommandLimits _Limits;
        int _nPadding;
        size_t _nExpected;
    } Cases[] = {
        // Twenty at once, then hardly any.
        { "number", { 20.0, 0.01, 1e9, 1e9, std::size_t( 1 ) << 30 }, 0, 20 },
        // Three commands' bytes at once, then a few bytes a second.
        { "bytes", { 1e9, 1e9, 3.5 * fSize, 16.0, std::size_t( 1 ) << 30 }, 4096, 3 },
        // What one address may add to the log in all: five more commands.
        { "log", { 1e9, 1e9, 1e9, 1e9, std::size_t( 5.5 * fSize ) }, 4096, 5 },
    };
    int nNumber = 0;
    for ( const TCase& Case : Cases )
    {
        CHostServer::TCommandLimits Limits = Case._Limits;
        if ( std::string( Case._pWhat ) == "log" )
            Limits._nLogBytesPerAddress += pServer->GetLogBytesOfAddress( AddressFromText( CString( "127.0.0.1" ) ) );
        pServer->SetCommandLimits( Limits );
        CSession Client( ClientDescription( "Client", nPort ) );
        ASSERT_TRUE( JoinHost( Host, Client ) ) << Case._pWhat;
        TRecordedOrder::Executions().clear();
        for ( int i = 0; i < 60; ++i )
        {
            TRecordedOrder* pOrder = new TRecordedOrder( ++nNumber );
            if ( Case._nPadding > 0 )
                pOrder->Pad( Case._nPadding );
            Client.PostOrder( pOrder );
        }
        PumpUntil( { &Host, &Client }, [] { return false; }, 0.5 );
        EXPECT_EQ( TRecordedOrder::NumbersIn( "Host" ).size(), Case._nExpected ) << Case._pWhat;
        EXPECT_EQ( TRecordedOrder::NumbersIn( "Client" ).size(), Case._nExpected ) << Case._pWhat;
    }
    // The log's share stays with the address: a new client of it adds
    // nothing more.
    CSession Another( ClientDescription( "Another", nPort ) );
    ASSERT_TRUE( JoinHost( Host, Another ) );
    TRecordedOrder::Executions().clear();
    TRecordedOrder* pOrder = new TRecordedOrder( ++nNumber );
    pOrder->Pad( 4096 );
    Another.PostOrder( pOrder );
    PumpUntil( { &Host, &Another }, [] { return false; }, 0.3 );
    EXPECT_TRUE( TRecordedOrder::NumbersIn( "Host" ).empty() );
}

TEST_F( THostileFixture, AKickedClientsCommandsAreNotCarriedOut )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    auto Pump = [&] { Host.Update(); };
    TRawPeer Kicked, Staying;
    ASSERT_TRUE( Kicked.Join( nPort, Pump ) );
    ASSERT_TRUE( Staying.Join( nPort, Pump ) );
    auto Command = [&]( TRawPeer& Peer, int nNumber ) {
        TRecordedOrder Order( nNumber );
        Order.SetSenderId( Peer._nClientId );
        Peer.SendCommand( WriteCommandToBlob( Order ) );
    };
    // The host lets the client go and the client speaks on before its
    // connection ends.
    Host.KickClient( Kicked._nClientId );
    Command( Kicked, 1 );
    Command( Staying, 2 );
    ASSERT_TRUE( Staying.Wait( Pump, [] { return !TRecordedOrder::NumbersIn( "Host" ).empty(); } ) );
    Staying.Wait( Pump, [] { return false; }, 0.2 );
    EXPECT_EQ( TRecordedOrder::NumbersIn( "Host" ), std::vector<int>{ 2 } );
    // Nor does its command make it a machine that took part: it is never
    // the one to take over, nor hears the others' secrets.
    EXPECT_EQ( static_cast<CHostServer*>( Host.GetServer() )->GetDesignatedClient(), Staying._nClientId );
    for ( const TControlMessage& Message : Staying._Controls )
    {
        if ( Message._nType == CONTROL_TAKEOVER_HOST )
        {
            EXPECT_NE( int( Message._nValue ), Kicked._nClientId );
        }
    }
    EXPECT_FALSE( Kicked.HasControl( CONTROL_PEER_SECRETS ) );

    // The same where the removed client's command reaches the host before
    // its connection ends (ENet usually drops it with the connection).
    TRecordedOrder::Executions().clear();
    CSession Other( HostDescription( "Other", TestPort( 1 ) ) );
    auto* pOther = static_cast<CHostServer*>( Other.GetServer() );
    const std::uint32_t nLoopback = AddressFromText( CString( "127.0.0.1" ) );
    const int nRemoved = pOther->AddClientWithoutConnection( nLoopback, 40000 );
    const int nKept = pOther->AddClientWithoutConnection( nLoopback, 40001 );
    Other.KickClient( nRemoved );
    for ( const auto& [nClient, nNumber] : { std::pair{ nRemoved, 1 }, std::pair{ nKept, 2 } } )
    {
        TRecordedOrder Order( nNumber );
        Order.SetSenderId( nClient );
        const CBlob Bytes = WriteCommandToBlob( Order );
        pOther->ReceiveCommand( nClient, std::vector<std::uint8_t>( Bytes.GetData(), Bytes.GetData() + Bytes.GetSize() ) );
    }
    Other.Update();
    EXPECT_EQ( TRecordedOrder::NumbersIn( "Other" ), std::vector<int>{ 2 } );
    EXPECT_EQ( pOther->GetDesignatedClient(), nKept );
}

// A ban keeps out the person: the seat key the host gave that machine,
// which it brings back when it comes again. Another machine of the same
// address (one address holds up to seven players) is welcome.
TEST_F( THostileFixture, ABanKeepsOutTheBannedMachinesSeatKeyAndNotItsAddress )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    CSession Ann( ClientDescription( "Ann", nPort ) );
    ASSERT_TRUE( JoinHost( Host, Ann ) );
    ASSERT_TRUE( Ann.GetSeatKey().has_value() );
    const TSeatSecret AnnsKey = *Ann.GetSeatKey();
    Host.BanClient( Ann.GetClientId() );
    Host.KickClient( Ann.GetClientId() );
    EXPECT_TRUE( PumpUntil( { &Host, &Ann }, [&] { return Ann.WasBannedByHost() && Host.GetPeerList().size() == 1; } ) );

    // Ann's machine comes back with its key: banned.
    CSessionInfo AgainInfo = ClientDescription( "AnnAgain", nPort );
    AgainInfo.GetAdmission()._SeatKey = AnnsKey;
    CSession AnnAgain( AgainInfo );
    EXPECT_FALSE( JoinHost( Host, AnnAgain ) );
    EXPECT_EQ( AnnAgain.GetState(), SESSION_BANNED );
    // Bob at the same address, with no key or his own, is welcome, and a
    // machine that comes back with its own key keeps it.
    CSession Bob( ClientDescription( "Bob", nPort ) );
    EXPECT_TRUE( JoinHost( Host, Bob ) );
    ASSERT_TRUE( Bob.GetSeatKey().has_value() );
    EXPECT_NE( *Bob.GetSeatKey(), AnnsKey );
    CSessionInfo CarolInfo = ClientDescription( "Carol", nPort );
    TSeatSecret CarolsKey;
    CarolsKey.fill( 0xC0 );
    CarolInfo.GetAdmission()._SeatKey = CarolsKey;
    CSession Carol( CarolInfo );
    EXPECT_TRUE( JoinHost( Host, Carol ) );
    EXPECT_EQ( Carol.GetSeatKey(), std::optional<TSeatSecret>( CarolsKey ) );
    EXPECT_EQ( Host.GetPeerList().size(), 3u );
}

TEST_F( THostileFixture, AClientThatComesBackGoesOnWithTheAllowancesItLeft )
{
    const int nPort = TestPort();
    TMachine Host( "Host", HostDescription( "Host", nPort ) );
    auto* pServer = static_cast<CHostServer*>( Host._Session.GetServer() );
    // Twenty commands and four chat lines, then hardly any.
    pServer->SetCommandLimits( { 20.0, 0.01, 1e9, 1e9, std::size_t( 1 ) << 30 } );
    pServer->SetChatRate( 4.0, 0.01 );
    int nNumber = 0;
    for ( int nVisit = 0; nVisit < 5; ++nVisit )
    {
        const std::string Name = "Ann" + std::to_string( nVisit );
        auto pAnn = std::make_unique<TMachine>( Name.c_str(), ClientDescription( Name.c_str(), nPort ) );
        ASSERT_TRUE( JoinHost( Host._Session, pAnn->_Session ) ) << nVisit;
        for ( int i = 0; i < 20; ++i )
            pAnn->_Session.PostOrder( new TRecordedOrder( ++nNumber ) );
        for ( int i = 0; i < 4; ++i )
            pAnn->_Session.PostOrder( Chat( "again", *pAnn ) );
        PumpUntil( { &Host._Session, &pAnn->_Session }, [] { return false; }, 0.3 );
        pAnn.reset();
        ASSERT_TRUE( PumpUntil( { &Host._Session }, [&] { return Host._Session.GetPeerList().size() == 1; } ) ) << nVisit;
    }
    EXPECT_EQ( TRecordedOrder::NumbersIn( "Host" ).size(), 20u );
    EXPECT_EQ( Host._Buffer.GetMessages().size(), 4u );
    // One machine left one record behind, however often it came.
    EXPECT_EQ( pServer->GetParkedAllowanceCount( AddressFromText( CString( "127.0.0.1" ) ) ), 1 );
}

TEST_F( THostileFixture, NobodyJoinsAGameWhoseStateIsLargerThanAJoinerTakes )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    // A lower limit than a client's, for a state written quickly.
    constexpr int LIMIT = 256 * 1024;
    static_cast<CHostServer*>( Host.GetServer() )->SetGameStateLimit( LIMIT );
    TRecordedOrder* pHuge = new TRecordedOrder( 1 );
    pHuge->Pad( LIMIT );
    Host.PostOrder( pHuge );
    Host.Update();
    ASSERT_GT( Host.WriteGameState().GetSize(), LIMIT );
    CSession Late( ClientDescription( "Late", nPort ) );
    EXPECT_FALSE( JoinHost( Host, Late ) );
    EXPECT_EQ( Late.GetState(), SESSION_REFUSED );
    EXPECT_EQ( Host.GetPeerList().size(), 1u );
}

TEST_F( THostileFixture, AMessageInPiecesHoldsNoMoreThanItsLimitAndTheNextOneIsWholeAgain )
{
    auto Piece = []( std::size_t nSize ) {
        std::vector<std::uint8_t> Packet( CONTROL_MESSAGE_SIZE + nSize, 'p' );
        EncodeControlMessage( CONTROL_PIECE, 0, Packet.data() );
        return Packet;
    };
    const std::vector<std::uint8_t> Last = Piece( 10 );
    std::vector<std::uint8_t> Payload;
    CControlPieces Pieces( 100 );
    EXPECT_TRUE( Pieces.AddPiece( Piece( 60 ) ) );
    // Past the limit the pieces are let go at once, and so is the rest.
    EXPECT_FALSE( Pieces.AddPiece( Piece( 60 ) ) );
    EXPECT_EQ( Pieces.GetSize(), 0u );
    EXPECT_FALSE( Pieces.AddPiece( Piece( 10 ) ) );
    EXPECT_EQ( Pieces.GetSize(), 0u );
    EXPECT_FALSE( Pieces.Complete( Last, Payload ) );
    // The next message is joined whole.
    EXPECT_TRUE( Pieces.AddPiece( Piece( 60 ) ) );
    EXPECT_TRUE( Pieces.Complete( Last, Payload ) );
    EXPECT_EQ( Payload.size(), 70u );

    // A client sent a game state longer than it takes never holds more of
    // it than it takes, and ends refused.
    CSession Client( ClientDescription( "Client", TestPort() ) );
    auto* pClient = static_cast<CClientServer*>( Client.GetServer() );
    Client.SetState( SESSION_ASYNCHRONOUSLY_CONNECTED );
    const std::vector<std::uint8_t> Full = Piece( MAX_PIECE_SIZE );
    for ( int nAt = 0; nAt <= MAX_GAME_STATE_SIZE; nAt += MAX_PIECE_SIZE )
        pClient->ReceiveControl( Full );
    EXPECT_LE( pClient->GetPiecesSize(), std::size_t( MAX_GAME_STATE_SIZE ) );
    std::vector<std::uint8_t> StateHeader( CONTROL_MESSAGE_SIZE );
    EncodeControlMessage( CONTROL_GAME_STATE, 0, StateHeader.data() );
    pClient->ReceiveControl( StateHeader );
    EXPECT_EQ( Client.GetState(), SESSION_REFUSED );
}

TEST_F( THostileFixture, ACommandInPiecesIsJoinedUpToItsLimitOnly )
{
    // Pieces of 60 KiB as the host sends them, the last marked so, up to
    // the given total.
    auto Feed = []( CCommandPieces& Pieces, std::size_t nTotal ) {
        constexpr std::size_t PIECE = 60 * 1024;
        std::vector<std::uint8_t> Piece( 3 + PIECE, 'c' );
        Piece[0] = Piece[1] = 0xFF;
        std::vector<std::uint8_t> Whole;
        for ( std::size_t nAt = 0; nAt < nTotal; nAt += PIECE )
        {
            const std::size_t nLength = std::min( PIECE, nTotal - nAt );
            Piece[2] = nAt + nLength < nTotal ? 1 : 0;
            if ( Pieces.Add( Piece.data(), 3 + nLength, Whole ) )
                return Whole.size();
        }
        return std::size_t( 0 );
    };
    CCommandPieces Pieces;
    EXPECT_EQ( Feed( Pieces, MAX_PIECED_COMMAND_SIZE + 1 ), 0u );
    // The next long one is joined whole.
    EXPECT_EQ( Feed( Pieces, 3 * MAX_COMMAND_PACKET_SIZE ), size_t( 3 * MAX_COMMAND_PACKET_SIZE ) );
}

TEST_F( THostileFixture, AClientsChatFloodIsCutAndTheCatchUpKeepsOnlyTheLatestLines )
{
    const int nPort = TestPort();
    TMachine Host( "Host", HostDescription( "Host", nPort ) );
    TMachine Ann( "Ann", ClientDescription( "Ann", nPort ) );
    ASSERT_TRUE( JoinHost( Host._Session, Ann._Session ) );

    // Far more lines at once than anyone types: the host takes a burst.
    for ( int i = 0; i < 60; ++i )
        Ann._Session.PostOrder( Chat( "flood", Ann ) );
    Ann._Session.PostOrder( new TRecordedOrder( 1 ) );
    ASSERT_TRUE( PumpUntil( { &Host._Session, &Ann._Session }, [] { return TRecordedOrder::NumbersIn( "Host" ).size() == 1; } ) );
    EXPECT_LE( Host._Buffer.GetMessages().size(), size_t( CServer::DEFAULT_CHAT_BURST ) + 1 );
    EXPECT_GE( Host._Buffer.GetMessages().size(), 1u );

    // However much is said, a late joiner gets the latest lines only.
    for ( int i = 0; i < 3 * CSession::MAX_LOGGED_CHAT; ++i )
        Host._Session.PostOrder( Chat( "host talk", Host ) );
    Host._Session.Update();
    int nChat = 0;
    for ( const std::unique_ptr<COrder>& pOrder : Host._Session.GetExecutedOrders() )
        nChat += pOrder->IsChat() ? 1 : 0;
    EXPECT_EQ( nChat, CSession::MAX_LOGGED_CHAT );
    TMachine Late( "Late", ClientDescription( "Late", nPort ) );
    ASSERT_TRUE( JoinHost( Host._Session, Late._Session ) );
    EXPECT_EQ( Late._Buffer.GetMessages().size(), size_t( CSession::MAX_LOGGED_CHAT ) );
    EXPECT_EQ( TRecordedOrder::NumbersIn( "Late" ), std::vector<int>{ 1 } );
}

TEST_F( THostileFixture, ALateJoinerCatchesUpOnAStateFarLargerThanOnePacket )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    constexpr int COMMANDS = 10000;
    for ( int i = 0; i < COMMANDS; ++i )
        Host.PostOrder( new TRecordedOrder( i ) );
    Host.Update();
    ASSERT_GT( Host.WriteGameState().GetSize(), 4 * MAX_PIECE_SIZE );
    CSession Late( ClientDescription( "Late", nPort ) );
    ASSERT_TRUE( JoinHost( Host, Late ) );
    const std::vector<int> Replayed = TRecordedOrder::NumbersIn( "Late" );
    ASSERT_EQ( Replayed.size(), size_t( COMMANDS ) );
    EXPECT_EQ( Replayed.back(), COMMANDS - 1 );
}

TEST_F( THostileFixture, ApplicationMessagesAndCommandPacketsStopAt64KiB )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    TRecordingListener Heard;
    CSession Ann( ClientDescription( "Ann", nPort ) );
    Ann.AddListener( &Heard );
    ASSERT_TRUE( JoinHost( Host, Ann ) );
    for ( int nSize : { MAX_APPLICATION_MESSAGE_SIZE + 1, MAX_APPLICATION_MESSAGE_SIZE } )
    {
        CBlob Message;
        Message.Append( std::string( size_t( nSize ), 'm' ).data(), nSize );
        Host.SendApplicationMessage( Message, Ann.GetClientId() );
    }
    ASSERT_TRUE( PumpUntil( { &Host, &Ann }, [&] { return Heard._nApplicationMessages == 1; } ) );
    PumpUntil( { &Host, &Ann }, [] { return false; }, 0.1 );
    ASSERT_EQ( Ann.GetApplicationMessages().size(), 1u );
    EXPECT_EQ( Ann.GetApplicationMessages()[0].GetSize(), MAX_APPLICATION_MESSAGE_SIZE );

    // A command packet of exactly the limit is read; one byte more is not.
    CBlob Command = WriteCommandToBlob( TRecordedOrder( 7 ) );
    const char* pReason = nullptr;
    std::vector<std::uint8_t> Bytes( Command.GetData(), Command.GetData() + Command.GetSize() );
    Bytes.resize( MAX_COMMAND_PACKET_SIZE + 1, 0 );
    EXPECT_EQ( ReadCommandFromBytes( Bytes.data(), MAX_COMMAND_PACKET_SIZE + 1, "Host", nullptr, &pReason ), nullptr );
    EXPECT_STREQ( pReason, "command packet too large" );
    std::unique_ptr<COrder> pAtLimit( ReadCommandFromBytes( Bytes.data(), MAX_COMMAND_PACKET_SIZE, "Host", nullptr, &pReason ) );
    EXPECT_STRNE( pReason, "command packet too large" );
}

TEST_F( THostileFixture, TheHostsOwnCommandsLongerThanAPacketReachEveryClientWhole )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    CSession Ann( ClientDescription( "Ann", nPort ) ), Bob( ClientDescription( "Bob", nPort ) );
    ASSERT_TRUE( JoinHost( Host, Ann ) );
    ASSERT_TRUE( JoinHost( Host, Bob ) );
    constexpr int LONG = 3 * MAX_COMMAND_PACKET_SIZE;
    TRecordedOrder* pLong = new TRecordedOrder( 1 );
    pLong->Pad( LONG );
    Host.PostOrder( pLong );
    Host.PostOrder( new TRecordedOrder( 2 ) );
    auto Arrived = [] {
        return TRecordedOrder::NumbersIn( "Ann" ).size() == 2 && TRecordedOrder::NumbersIn( "Bob" ).size() == 2;
    };
    ASSERT_TRUE( PumpUntil( { &Host, &Ann, &Bob }, Arrived ) );
    for ( const char* pClient : { "Ann", "Bob" } )
    {
        EXPECT_EQ( TRecordedOrder::NumbersIn( pClient ), ( std::vector<int>{ 1, 2 } ) ) << pClient;
        for ( const TRecordedOrder::TExecution& Execution : TRecordedOrder::Executions() )
            if ( Execution._Session == pClient && Execution._nNumber == 1 )
            {
                EXPECT_EQ( Execution._nPaddingSize, LONG ) << pClient;
            }
    }
}

TEST_F( THostileFixture, AGameAdmitsTheClientsOfItsSetUpEachByItsOwnSecretAsItsOwnPlayers )
{
    // The set-up: its host gives each client a secret of its own.
    const int nSetupPort = TestPort(), nGamePort = TestPort( 1 );
    CSession Setup( HostDescription( "Setup", nSetupPort ) );
    CSession AnnSetup( ClientDescription( "AnnSetup", nSetupPort ) ), BobSetup( ClientDescription( "BobSetup", nSetupPort ) );
    ASSERT_TRUE( JoinHost( Setup, AnnSetup ) );
    ASSERT_TRUE( JoinHost( Setup, BobSetup ) );
    const auto Seats = Setup.HandOutSeatSecrets( { { AnnSetup.GetClientId(), { CString( "Ann" ) } },
                                                   { BobSetup.GetClientId(), { CString( "Bob" ), CString( "Cid" ) } } } );
    ASSERT_TRUE( PumpUntil( { &Setup, &AnnSetup, &BobSetup },
                            [&] { return AnnSetup.GetSeatSecret() && BobSetup.GetSeatSecret(); } ) );
    ASSERT_EQ( Seats.size(), 2u );
    ASSERT_NE( *AnnSetup.GetSeatSecret(), *BobSetup.GetSeatSecret() );
    EXPECT_EQ( Seats.at( *BobSetup.GetSeatSecret() ), ( std::vector<CString>{ CString( "Bob" ), CString( "Cid" ) } ) );

    // The game: only the set-up's clients, each with its secret.
    CSessionInfo GameInfo = HostDescription( "Game", nGamePort );
    GameInfo.GetAdmission()._bBySeat = true;
    GameInfo.GetAdmission()._Seats = Seats;
    CSession Game( GameInfo );
    auto Arrival = [&]( const char* pName, std::optional<TSeatSecret> Secret ) {
        CSessionInfo Info = ClientDescription( pName, nGamePort );
        Info.GetAdmission()._SeatSecret = Secret;
        return std::make_unique<CSession>( Info );
    };
    TSeatSecret Guess = *AnnSetup.GetSeatSecret();
    Guess[0] ^= 1;
    struct TStranger
    {
        const char* _pName;
        std::optional<TSeatSecret> _Secret;
    };
    for ( const TStranger& Stranger : { TStranger{ "Nobody", std::nullopt }, TStranger{ "Guesser", Guess } } )
    {
        auto pStranger = Arrival( Stranger._pName, Stranger._Secret );
        EXPECT_FALSE( JoinHost( Game, *pStranger ) ) << Stranger._pName;
        EXPECT_EQ( pStranger->GetState(), SESSION_REFUSED ) << Stranger._pName;
    }
    EXPECT_EQ( Game.GetPeerList().size(), 1u );

    auto pAnn = Arrival( "Ann", AnnSetup.GetSeatSecret() ), pBob = Arrival( "Bob", BobSetup.GetSeatSecret() );
    ASSERT_TRUE( JoinHost( Game, *pAnn ) );
    ASSERT_TRUE( JoinHost( Game, *pBob ) );
    ASSERT_TRUE( Game.GetSeatsOfClient( pAnn->GetClientId() ) );
    EXPECT_EQ( *Game.GetSeatsOfClient( pAnn->GetClientId() ), std::vector<CString>{ CString( "Ann" ) } );
    EXPECT_EQ( Game.GetSeatsOfClient( pBob->GetClientId() )->size(), 2u );
    // While Ann's machine is there, her secret admits no second one.
    auto pCopy = Arrival( "Copy", AnnSetup.GetSeatSecret() );
    EXPECT_FALSE( JoinHost( Game, *pCopy ) );
    EXPECT_EQ( Game.GetPeerList().size(), 3u );
}

TEST_F( THostileFixture, AGameWithAPasswordAdmitsOnlyJoinsThatBringItAtASlowingPace )
{
    const int nPort = TestPort();
    CSessionInfo GameInfo = HostDescription( "Game", nPort );
    GameInfo.GetAdmission()._Password = CString( "s\u00e9same" );
    CSession Game( GameInfo );
    auto Joiner = [&]( const char* pName, const char* pPassword ) {
        CSessionInfo Info = ClientDescription( pName, nPort );
        Info.GetAdmission()._Password = CString( pPassword );
        return std::make_unique<CSession>( Info );
    };
    auto pBare = Joiner( "Bare", "" );
    EXPECT_FALSE( JoinHost( Game, *pBare ) );
    // A wrong password, then the right one at once: too soon.
    auto pWrong = Joiner( "Wrong", "sesame" );
    EXPECT_FALSE( JoinHost( Game, *pWrong ) );
    auto pHasty = Joiner( "Hasty", "s\u00e9same" );
    EXPECT_FALSE( JoinHost( Game, *pHasty ) );
    EXPECT_EQ( Game.GetPeerList().size(), 1u );
    std::this_thread::sleep_for( std::chrono::milliseconds( 600 ) );
    auto pRight = Joiner( "Right", "s\u00e9same" );
    EXPECT_TRUE( JoinHost( Game, *pRight ) );
    EXPECT_EQ( Game.GetPeerList().size(), 2u );
}

TEST_F( THostileFixture, AJoinerProvesTheGamesPasswordWithoutSendingIt )
{
    // A host of our own records what the joiner sends.
    const int nPort = TestPort();
    CNetEndpoint FakeHost;
    ASSERT_TRUE( FakeHost.Listen( AddressFromText( CString( "127.0.0.1" ) ), nPort, 4, 0, 0 ) );
    CSessionInfo Info = ClientDescription( "Joiner", nPort );
    Info.GetAdmission()._Password = CString( "s\u00e9same ouvre-toi" );
    CSession Joiner( Info );
    ASSERT_TRUE( Joiner.BeginConnect() );
    std::vector<std::vector<std::uint8_t>> Received;
    TPeerHandle pJoiner = nullptr;
    std::array<std::uint8_t, JOIN_SALT_SIZE + JOIN_CHALLENGE_SIZE> Asked;
    for ( int i = 0; i < JOIN_SALT_SIZE + JOIN_CHALLENGE_SIZE; ++i )
        Asked[size_t( i )] = std::uint8_t( 3 * i + 1 );
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 5 );
    while ( std::chrono::steady_clock::now() < End && Received.size() < 2 )
    {
        Joiner.PollConnect();
        TNetEvent Event;
        while ( FakeHost.Service( Event, 1 ) )
        {
            if ( Event._eKind != TNetEvent::RECEIVE )
                continue;
            pJoiner = Event._pPeer;
            Received.push_back( Event._Data );
            // The request is answered with a challenge.
            if ( Received.size() == 1 )
            {
                CBlob Challenge = MakeControlMessage( CONTROL_PASSWORD_CHALLENGE, 0 );
                Challenge.Append( Asked.data(), int( Asked.size() ) );
                FakeHost.Send( pJoiner, CHANNEL_CONTROL, Challenge.GetData(), size_t( Challenge.GetSize() ) );
                FakeHost.Flush();
            }
        }
    }
    ASSERT_EQ( Received.size(), 2u );
    const std::string Password = ToUtf8( Info.GetAdmission()._Password );
    for ( const std::vector<std::uint8_t>& Packet : Received )
        EXPECT_EQ( std::string( Packet.begin(), Packet.end() ).find( "same" ), std::string::npos );
    TControlMessage Answer;
    ASSERT_TRUE( DecodeControlMessage( Received[1].data(), Received[1].size(), Answer ) );
    EXPECT_EQ( Answer._nType, std::uint32_t( CONTROL_PASSWORD_RESPONSE ) );
    // The answer: the joiner's own nonce, then the proof for the challenge
    // and that nonce.
    ASSERT_EQ( Received[1].size(), size_t( CONTROL_MESSAGE_SIZE + JOIN_NONCE_SIZE + JOIN_RESPONSE_SIZE ) );
    const std::uint8_t* pNonce = Received[1].data() + CONTROL_MESSAGE_SIZE;
    TJoinKey Key;
    ASSERT_TRUE( DeriveJoinKey( Password, Asked.data(), Key ) );
    const std::optional<TJoinResponse> Expected = JoinPasswordResponse( Key, Asked.data() + JOIN_SALT_SIZE, pNonce );
    ASSERT_TRUE( Expected );
    EXPECT_TRUE( std::equal( Expected->begin(), Expected->end(), pNonce + JOIN_NONCE_SIZE ) );
    // Another password, salt, challenge or nonce: another answer.
    TJoinKey OtherKey;
    ASSERT_TRUE( DeriveJoinKey( "sesame", Asked.data(), OtherKey ) );
    EXPECT_NE( JoinPasswordResponse( OtherKey, Asked.data() + JOIN_SALT_SIZE, pNonce ), Expected );
    std::array<std::uint8_t, JOIN_SALT_SIZE + JOIN_CHALLENGE_SIZE> Other = Asked;
    Other[0] ^= 1;
    ASSERT_TRUE( DeriveJoinKey( Password, Other.data(), OtherKey ) );
    EXPECT_NE( JoinPasswordResponse( OtherKey, Asked.data() + JOIN_SALT_SIZE, pNonce ), Expected );
    Other = Asked;
    Other[JOIN_SALT_SIZE] ^= 1;
    EXPECT_NE( JoinPasswordResponse( Key, Other.data() + JOIN_SALT_SIZE, pNonce ), Expected );
    TJoinNonce OtherNonce;
    std::copy( pNonce, pNonce + JOIN_NONCE_SIZE, OtherNonce.begin() );
    OtherNonce[0] ^= 1;
    EXPECT_NE( JoinPasswordResponse( Key, Asked.data() + JOIN_SALT_SIZE, OtherNonce.data() ), Expected );
}

// The answer binds the random values of both sides, not addresses: a
// joiner behind a forwarding relay (a NAT, a port forward) on another
// loopback address gets in with the right password and not with a wrong
// one, and an answer seen on the wire, sent again to a new challenge from
// the same address and port, admits nobody.
TEST_F( THostileFixture, AJoinerThroughARelayProvesThePasswordAndNoAnswerServesTwice )
{
    const int nPort = TestPort(), nRelayPort = TestPort( 1 ), nOwnPort = TestPort( 2 );
    const char* pPassword = "s\u00e9same";
    CSessionInfo GameInfo = HostDescription( "Game", nPort );
    GameInfo.GetAdmission()._Password = CString( pPassword );
    CSession Game( GameInfo );
    const std::uint32_t nLoopback = AddressFromText( CString( "127.0.0.1" ) );

    // The relay on 127.0.0.3 forwards to the game on 127.0.0.1: the host
    // sees the relay's address and ports, the joiner its own.
    CUdpRelay Relay( "127.0.0.3", nRelayPort, "127.0.0.1", nPort );
    ASSERT_TRUE( Relay.IsOpen() );
    auto Joiner = [&]( const char* pName, const char* pGiven ) {
        CSessionInfo Info( CString( pName ), CString( "127.0.0.3" ), nRelayPort, CString( "Test Game" ), 0,
                           SESSION_MODE_CLIENT, CVersion( "test" ) );
        Info.GetAdmission()._Password = CString( pGiven );
        return std::make_unique<CSession>( Info );
    };
    auto pRight = Joiner( "Right", pPassword );
    EXPECT_TRUE( JoinHost( Game, *pRight ) );
    EXPECT_EQ( Game.GetPeerList().size(), 2u );
    EXPECT_GT( Relay.GetForwarded(), 0 );
    auto pWrong = Joiner( "Wrong", "sesame" );
    EXPECT_FALSE( JoinHost( Game, *pWrong ) );
    EXPECT_EQ( Game.GetPeerList().size(), 2u );

    // The replay: a machine that knows the password joins from a port of
    // its own; someone who saw that exchange sends the same nonce and proof
    // from the same address and port to the next challenge.
    using TSeen = std::pair<TJoinNonce, TJoinResponse>;
    auto Exchange = [&]( const std::optional<TSeen>& Replayed, std::vector<std::uint8_t>& Challenge ) {
        CNetEndpoint Own;
        EXPECT_TRUE( Own.Listen( nLoopback, nOwnPort, 1, 0, 0 ) );
        TPeerHandle pPeer = Own.Connect( nLoopback, nPort );
        std::optional<bool> Admitted;
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
        TSeen Sent{};
        while ( std::chrono::steady_clock::now() < Until && !Admitted )
        {
            Game.Update();
            TNetEvent Event;
            while ( Own.Service( Event, 1 ) )
            {
                if ( Event._eKind == TNetEvent::CONNECT )
                {
                    const CBlob Request = MakeControlMessage( CONTROL_CONNECT_REQUEST, 0 );
                    Own.Send( pPeer, CHANNEL_CONTROL, Request.GetData(), size_t( Request.GetSize() ) );
                }
                if ( Event._eKind != TNetEvent::RECEIVE || Event._nChannel != CHANNEL_CONTROL )
                    continue;
                TControlMessage Message;
                DecodeControlMessage( Event._Data.data(), Event._Data.size(), Message );
                if ( Message._nType == CONTROL_PASSWORD_CHALLENGE )
                {
                    Challenge.assign( Event._Data.begin() + CONTROL_MESSAGE_SIZE, Event._Data.end() );
                    if ( Replayed )
                        Sent = *Replayed;
                    else
                    {
                        TJoinKey Key;
                        EXPECT_TRUE( DeriveJoinKey( ToUtf8( CString( pPassword ) ), Challenge.data(), Key ) );
                        Sent.first.fill( 7 );
                        Sent.second = JoinPasswordResponse( Key, Challenge.data() + JOIN_SALT_SIZE, Sent.first.data() )
                                          .value_or( TJoinResponse{} );
                    }
                    CBlob Answer = MakeControlMessage( CONTROL_PASSWORD_RESPONSE, 0 );
                    Answer.Append( Sent.first.data(), JOIN_NONCE_SIZE );
                    Answer.Append( Sent.second.data(), JOIN_RESPONSE_SIZE );
                    Own.Send( pPeer, CHANNEL_CONTROL, Answer.GetData(), size_t( Answer.GetSize() ) );
                }
                else if ( Message._nType == CONTROL_CLIENT_ID )
                    Admitted = true;
                else if ( Message._nType == CONTROL_REJOIN_REFUSED )
                    Admitted = false;
            }
            Own.Flush();
        }
        Own.DisconnectGracefully( pPeer );
        Own.Flush();
        EXPECT_TRUE( PumpUntil( { &Game }, [&] {
            TNetEvent Event;
            while ( Own.Service( Event, 0 ) )
            {
            }
            return Game.GetPeerList().size() == 2;
        } ) );
        return std::make_pair( Admitted.value_or( false ), Sent );
    };
    std::vector<std::uint8_t> FirstChallenge, SecondChallenge;
    const auto [bFirst, Seen] = Exchange( std::nullopt, FirstChallenge );
    EXPECT_TRUE( bFirst );
    const auto [bReplay, Again] = Exchange( Seen, SecondChallenge );
    EXPECT_FALSE( bReplay );
    EXPECT_NE( FirstChallenge, SecondChallenge );
}

TEST_F( THostileFixture, APasswordSentInTheRequestOrAnAnswerNeverAskedForAdmitsNobody )
{
    const int nPort = TestPort();
    CSessionInfo GameInfo = HostDescription( "Game", nPort );
    GameInfo.GetAdmission()._Password = CString( "sesame" );
    CSession Game( GameInfo );
    auto Pump = [&] { Game.Update(); };
    // The password in clear after the request, as an old joiner sent it:
    // the host asks its question all the same.
    TRawPeer Clear;
    ASSERT_TRUE( Clear.Connect( nPort, Pump ) );
    CBlob Request = MakeControlMessage( CONTROL_CONNECT_REQUEST, 0 );
    Request.Append( "sesame", 6 );
    Clear.Send( CHANNEL_CONTROL, Request.GetData(), size_t( Request.GetSize() ) );
    EXPECT_TRUE( Clear.Wait( Pump, [&] { return Clear.HasControl( CONTROL_PASSWORD_CHALLENGE ); } ) );
    EXPECT_EQ( Clear._nClientId, 0 );
    // An answer to no challenge, and a wrong one.
    TRawPeer Unasked, Wrong;
    ASSERT_TRUE( Unasked.Connect( nPort, Pump ) );
    CBlob Answer = MakeControlMessage( CONTROL_PASSWORD_RESPONSE, 0 );
    Answer.Append( std::string( JOIN_NONCE_SIZE + JOIN_RESPONSE_SIZE, 'a' ).data(), JOIN_NONCE_SIZE + JOIN_RESPONSE_SIZE );
    Unasked.Send( CHANNEL_CONTROL, Answer.GetData(), size_t( Answer.GetSize() ) );
    ASSERT_TRUE( Wrong.Connect( nPort, Pump ) );
    Wrong.SendControl( CONTROL_CONNECT_REQUEST, 0 );
    ASSERT_TRUE( Wrong.Wait( Pump, [&] { return Wrong.HasControl( CONTROL_PASSWORD_CHALLENGE ); } ) );
    Wrong.Send( CHANNEL_CONTROL, Answer.GetData(), size_t( Answer.GetSize() ) );
    EXPECT_TRUE( Wrong.Wait( Pump, [&] { return Wrong.HasControl( CONTROL_REJOIN_REFUSED ); } ) );
    Unasked.Wait( Pump, [] { return false; }, 0.2 );
    EXPECT_EQ( Unasked._nClientId, 0 );
    EXPECT_EQ( Wrong._nClientId, 0 );
    EXPECT_EQ( Game.GetPeerList().size(), 1u );
}

TEST_F( THostileFixture, OnlyAClientThatTookPartIsToTakeOverAndAFailedTakeOverSaysSo )
{
    const int nPort = TestPort();
    auto pHost = std::make_unique<TMachine>( "Host", HostDescription( "Host", nPort ) );
    auto Pump = [&] { pHost->_Session.Update(); };

    // The first to connect never takes part: it is nobody to hand the game
    // to. The second posts a command and is the one.
    TRawPeer Lurker;
    ASSERT_TRUE( Lurker.Join( nPort, Pump ) );
    TMachine Ann( "Ann", ClientDescription( "Ann", nPort ) );
    ASSERT_TRUE( JoinHost( pHost->_Session, Ann._Session ) );
    Ann._Session.PostOrder( new TRecordedOrder( 1 ) );
    ASSERT_TRUE( Lurker.Wait( [&] { pHost->_Session.Update(); Ann._Session.Update(); },
                              [&] { return Ann._Session.IsDesignatedHost(); } ) );
    EXPECT_EQ( Lurker._nDesignated, Ann._Session.GetClientId() );

    // The host goes, and its port is taken before Ann can open it.
    TRecordingListener Heard;
    Ann._Session.AddListener( &Heard );
    pHost.reset();
    CNetEndpoint Squatter;
    ASSERT_TRUE( Squatter.Listen( AddressFromText( "127.0.0.1" ), nPort, 4, 0, 0 ) );
    PumpUntil( { &Ann._Session }, [&] { return Heard.Heard( NOTIFY_TAKE_OVER_FAILED ); }, 10.0 );
    EXPECT_TRUE( Heard.Heard( NOTIFY_TAKE_OVER_FAILED ) );
    EXPECT_NE( Ann._Session.GetState(), SESSION_CONNECTED );
}

TEST_F( THostileFixture, AClientComesBackAfterATakeOverOnlyWithTheSecretItWasGiven )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    Host.SetPeerSecret( 7, 0x5EC12E7u );
    // A new host in its take-over: it takes rejoins.
    auto Pump = [&] { Host.GetServer()->Update( true ); };
    auto Rejoin = [&]( TRawPeer& Peer, const std::vector<std::uint32_t>& Words ) {
        // Little-endian words, as control messages are written.
        CBlob Request;
        for ( std::uint32_t nWord : Words )
        {
            const CBlob Pair = MakeControlMessage( nWord, 0 );
            Request.Append( Pair.GetData(), 4 );
        }
        Peer.Send( CHANNEL_CONTROL, Request.GetData(), size_t( Request.GetSize() ) );
        return Peer.Wait( Pump, [&] { return Peer.HasControl( CONTROL_REJOIN_REFUSED ) || Host.HasPeer( 7 ); } );
    };
    const std::vector<std::uint32_t> Cases[] = {
        { CONTROL_REJOIN_REQUEST, 7 },                              // no secret
        { CONTROL_REJOIN_REQUEST, 7, 0x5EC12E7u },                  // cut short
        { CONTROL_REJOIN_REQUEST, 7, 0x1234u, 0 },                  // a guess
    };
    for ( const std::vector<std::uint32_t>& Words : Cases )
    {
        TRawPeer Peer;
        ASSERT_TRUE( Peer.Connect( nPort, Pump ) );
        EXPECT_TRUE( Rejoin( Peer, Words ) );
        EXPECT_TRUE( Peer.HasControl( CONTROL_REJOIN_REFUSED ) );
        EXPECT_FALSE( Host.HasPeer( 7 ) );
        // A refused connection asks nothing more: it is let go.
        EXPECT_TRUE( Peer.Wait( Pump, [&] { return Peer._bDropped; } ) );
    }
    // Right after a wrong guess, even the right secret is too soon: the
    // address's guesses come at a slowing pace.
    TRawPeer Hasty;
    ASSERT_TRUE( Hasty.Connect( nPort, Pump ) );
    EXPECT_TRUE( Rejoin( Hasty, { CONTROL_REJOIN_REQUEST, 7, 0x5EC12E7u, 0 } ) );
    EXPECT_FALSE( Host.HasPeer( 7 ) );
    std::this_thread::sleep_for( std::chrono::milliseconds( 600 ) );
    TRawPeer Returning;
    ASSERT_TRUE( Returning.Connect( nPort, Pump ) );
    EXPECT_TRUE( Rejoin( Returning, { CONTROL_REJOIN_REQUEST, 7, 0x5EC12E7u, 0 } ) );
    EXPECT_TRUE( Host.HasPeer( 7 ) );
}

TEST_F( THostileFixture, APeersStateGoesWithItAndWhatDepartedPeersLeaveIsBounded )
{
    const int nPort = TestPort();
    CSession Host( HostDescription( "Host", nPort ) );
    // Ann takes part and is the one to take over: she learns the secrets
    // of those who come, and forgets them when they go.
    CSession Ann( ClientDescription( "Ann", nPort ) );
    ASSERT_TRUE( JoinHost( Host, Ann ) );
    Ann.PostOrder( new TRecordedOrder( 1 ) );
    ASSERT_TRUE( PumpUntil( { &Host, &Ann }, [&] { return Ann.IsDesignatedHost(); } ) );
    auto Pump = [&] {
        Host.Update();
        Ann.Update();
    };
    constexpr int COMERS = 70;
    std::vector<int> Departed;
    for ( int i = 0; i < COMERS; ++i )
    {
        auto pPeer = std::make_unique<TRawPeer>();
        ASSERT_TRUE( pPeer->Join( nPort, Pump ) ) << i;
        const int nId = pPeer->_nClientId;
        ASSERT_TRUE( pPeer->Wait( Pump, [&] { return Ann.GetPeerSecret( nId ) != 0; } ) ) << i;
        EXPECT_EQ( Ann.GetPeerSecret( nId ), Host.GetPeerSecret( nId ) );
        Host.SetPeerName( nId, CString( "Comer" ) );
        pPeer.reset();
        ASSERT_TRUE( PumpUntil( { &Host, &Ann }, [&] { return !Host.HasPeer( nId ) && !Ann.HasPeer( nId ); } ) ) << i;
        Departed.push_back( nId );
    }
    for ( int nId : Departed )
    {
        EXPECT_EQ( Host.GetPeerSecret( nId ), 0u ) << nId;
        EXPECT_EQ( Ann.GetPeerSecret( nId ), 0u ) << nId;
        EXPECT_EQ( Host.GetPeerName( nId ), CString( nId ) ) << nId;
    }
    // The latest departures are kept, and how many there were.
    EXPECT_EQ( Host.GetLostClients().size(), CSession::MAX_LOST_RECORDS );
    EXPECT_EQ( Host.GetLostClientCount(), long( COMERS ) );
    EXPECT_EQ( Host.GetLostClients().back(), Departed.back() );
    EXPECT_NE( Ann.GetPeerSecret( Ann.GetClientId() ), 0u );
}
