// Host and clients on the loopback interface over real ENet, in one process
// (and once in two).

#include "networktestsupport.h"

#include "network/aicommandlist.h"
#include "network/clientserver.h"
#include "network/hostserver.h"
#include "network/messagehandler.h"
#include "network/metaserver.h"
#include "network/server.h"
#include "network/netendpoint.h"
#include "network/wireformat.h"
#include "rawpeer.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Runs the sessions' updates on a second thread while the caller waits
    // in a blocking handshake (connecting, browsing).
    class TBackgroundPump
    {
    public:
        explicit TBackgroundPump( std::vector<CSession*> Sessions )
            : _Thread( [this, Sessions] {
                  while ( !_bStop )
                  {
                      for ( CSession* pSession : Sessions )
                          pSession->Update();
                      std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
                  }
              } )
        {
        }
        ~TBackgroundPump()
        {
            _bStop = true;
            _Thread.join();
        }

    private:
        std::atomic<bool> _bStop{ false };
        std::thread _Thread;
    };

    // A client session with its chat buffer, joined to the host and caught up.
    struct TClient
    {
        TClient( const CString& Name, int nPort )
            : _Session( ClientDescription( Name, nPort ) ), _Buffer( new CChatLines, Name ), _Players( Name )
        {
        }
        bool Join( CSession& Host )
        {
            bool bConnected;
            {
                TBackgroundPump Pump( { &Host } );
                bConnected = _Session.Connect();
            }
            if ( bConnected && _Session.GetState() == SESSION_SYNCHRONISING )
                _Session.Synchronize();
            return bConnected;
        }
        // Joins a host of another process: a few tries, then caught up.
        bool JoinAcross()
        {
            bool bConnected = false;
            for ( int nTry = 0; nTry < 5 && !bConnected; ++nTry )
                bConnected = _Session.Connect();
            if ( bConnected && _Session.GetState() == SESSION_SYNCHRONISING )
                _Session.Synchronize();
            return bConnected;
        }
        CSession _Session;
        CChatBuffer _Buffer;
        TPlayerList _Players;
    };

    struct THost
    {
        explicit THost( int nPort )
            : _Session( HostDescription( "Host", nPort ) ), _Buffer( new CChatLines, "Host" ), _Players( "Host" )
        {
        }
        CSession _Session;
        CChatBuffer _Buffer;
        TPlayerList _Players;
    };

    std::vector<std::string> ChatOf( const CChatBuffer& Buffer )
    {
        std::vector<std::string> Lines;
        for ( const auto& pMessage : Buffer.GetMessages() )
            Lines.push_back( std::string( ( pMessage->GetUser() + CString( ": " ) + pMessage->GetMessage() ).GetCharPtr() ) );
        return Lines;
    }

    CChatMessage* Chat( const char* szText, const char* szUser, CChatBuffer& Buffer, const CString& Session )
    {
        return new CChatMessage( new CStandardChatMessage( szText, szUser ), &Buffer, Session );
    }
}

TEST_F( TNetworkFixture, HostAndTwoClientsAgreeOnChatAndALateJoinerEndsInTheHostsState )
{
    const int nPort = TestPort();
    THost Host( nPort );
    ASSERT_EQ( Host._Session.GetState(), SESSION_CONNECTED );
    TRecordingListener HostListener;
    Host._Session.AddListener( &HostListener );

    TClient Ann( "Ann", nPort ), Bob( "Bob", nPort );
    ASSERT_TRUE( Ann.Join( Host._Session ) );
    ASSERT_TRUE( Bob.Join( Host._Session ) );
    EXPECT_EQ( Ann._Session.GetClientId(), 2 );
    EXPECT_EQ( Bob._Session.GetClientId(), 3 );
    EXPECT_EQ( Ann._Session.GetState(), SESSION_CONNECTED );
    EXPECT_EQ( Bob._Session.GetState(), SESSION_CONNECTED );
    EXPECT_TRUE( HostListener.Heard( NOTIFY_CLIENT_JOINED ) );
    // Nobody has taken part yet: nobody is to take over.
    EXPECT_FALSE( Ann._Session.IsDesignatedHost() || Bob._Session.IsDesignatedHost() );

    std::vector<CSession*> All = { &Host._Session, &Ann._Session, &Bob._Session };
    Host._Session.PostOrder( new CAddPlayer( "Host", &Host._Players, "Ann", 2 ) );
    Host._Session.PostOrder( new CAddPlayer( "Host", &Host._Players, "Bob", 3 ) );
    ASSERT_TRUE( PumpUntil( All, [&] { return Bob._Players._Rows.size() == 2 && Ann._Players._Rows.size() == 2; } ) );
    EXPECT_EQ( Ann._Players._nOwnRow, 2 );
    EXPECT_EQ( Bob._Players._nOwnRow, 3 );

    // Ann claims to be the host; the host writes her own name.
    Ann._Session.PostOrder( Chat( "hello", "Host", Ann._Buffer, "Ann" ) );
    Bob._Session.PostOrder( Chat( "hi Ann", "Bob", Bob._Buffer, "Bob" ) );
    Host._Session.PostOrder( Chat( "welcome", "Host", Host._Buffer, "Host" ) );
    ASSERT_TRUE( PumpUntil( All, [&] {
        return Host._Buffer.GetMessages().size() == 3 && Ann._Buffer.GetMessages().size() == 3 &&
               Bob._Buffer.GetMessages().size() == 3;
    } ) );
    EXPECT_EQ( ChatOf( Ann._Buffer ), ChatOf( Host._Buffer ) );
    EXPECT_EQ( ChatOf( Bob._Buffer ), ChatOf( Host._Buffer ) );
    const std::vector<std::string> Lines = ChatOf( Host._Buffer );
    EXPECT_NE( std::find( Lines.begin(), Lines.end(), "Ann: hello" ), Lines.end() );
    EXPECT_NE( std::find( Lines.begin(), Lines.end(), "Bob: hi Ann" ), Lines.end() );
    // The first of them to take part is the one to take over.
    EXPECT_NE( Ann._Session.IsDesignatedHost(), Bob._Session.IsDesignatedHost() );

    // A late joiner replays the host's log and writes the same game state.
    TClient Cleo( "Cleo", nPort );
    ASSERT_TRUE( Cleo.Join( Host._Session ) );
    ASSERT_TRUE( PumpUntil( { &Host._Session, &Cleo._Session }, [&] { return Cleo._Session.GetState() == SESSION_CONNECTED; } ) );
    EXPECT_EQ( ChatOf( Cleo._Buffer ), ChatOf( Host._Buffer ) );
    EXPECT_EQ( Cleo._Players._Rows, Host._Players._Rows );
    EXPECT_EQ( Cleo._Session.WriteGameState(), Host._Session.WriteGameState() );
    EXPECT_EQ( Ann._Session.GetExecutedOrders().size(), Host._Session.GetExecutedOrders().size() );

    // Kick Bob: he is removed and told so; the others drop him.
    TRecordingListener BobListener;
    Bob._Session.AddListener( &BobListener );
    All.push_back( &Cleo._Session );
    Host._Session.KickClient( 3 );
    ASSERT_TRUE( PumpUntil( All, [&] { return Bob._Session.GetState() == SESSION_REMOVED && !Ann._Session.HasPeer( 3 ); } ) );
    EXPECT_TRUE( BobListener.Heard( NOTIFY_REMOVED ) );
    EXPECT_FALSE( Host._Session.HasPeer( 3 ) );

    // Ban Ann: her machine, coming back with the seat key the host gave
    // it, is refused as banned; her address is not banned for others.
    Host._Session.BanClient( 2 );
    EXPECT_TRUE( Host._Session.IsClientBanned( 2 ) );
    EXPECT_FALSE( Host._Session.IsBanned( AddressFromText( "127.0.0.1" ) ) );
    ASSERT_TRUE( Ann._Session.GetSeatKey().has_value() );
    TClient Dan( "Dan", nPort );
    Dan._Session.GetSessionInfo().GetAdmission()._SeatKey = Ann._Session.GetSeatKey();
    EXPECT_TRUE( Dan.Join( Host._Session ) );
    EXPECT_EQ( Dan._Session.GetState(), SESSION_BANNED );
    EXPECT_FALSE( Host._Session.HasPeer( 5 ) );
}

TEST_F( TNetworkFixture, NothingARawPeerSendsOutsideTheRulesRunsOnTheHost )
{
    const int nPort = TestPort( 1 );
    THost Host( nPort );
    TClient Ann( "Ann", nPort );
    ASSERT_TRUE( Ann.Join( Host._Session ) );
    std::vector<CSession*> All = { &Host._Session, &Ann._Session };

    CNetEndpoint Raw;
    ASSERT_TRUE( Raw.Open( 1, 0, 0 ) );
    TPeerHandle pPeer = Raw.Connect( AddressFromText( "127.0.0.1" ), nPort );
    TNetEvent Event;
    ASSERT_TRUE( PumpUntil( All, [&] { return Raw.Service( Event, 0 ) && Event._eKind == TNetEvent::CONNECT; } ) );
    auto SendRaw = [&]( int nChannel, const CBlob& Data ) { Raw.Send( pPeer, nChannel, Data.GetData(), size_t( Data.GetSize() ) ); };
    auto Drain = [&]( double fSeconds ) {
        PumpUntil( All, [&] {
            while ( Raw.Service( Event, 0 ) )
                ;
            return false;
        }, fSeconds );
    };

    CStandardChatMessage* pContent = new CStandardChatMessage( "raw", "Raw" );
    const CBlob GoodChat = WriteCommandToBlob( CChatMessage( pContent, &Host._Buffer, "Host" ) );
    // Before acceptance: short control messages, an unknown type, a command.
    for ( int nLength = 1; nLength < CONTROL_MESSAGE_SIZE; ++nLength )
        SendRaw( CHANNEL_CONTROL, GoodChat.SubRange( 0, nLength ) );
    SendRaw( CHANNEL_CONTROL, MakeControlMessage( 99, 0 ) );
    SendRaw( CHANNEL_CONTROL, MakeControlMessage( CONTROL_REJOIN_REQUEST, 2 ) );
    SendRaw( CHANNEL_COMMANDS, GoodChat );
    Raw.Flush();
    Drain( 0.3 );
    EXPECT_TRUE( Host._Session.GetExecutedOrders().empty() );

    // Accepted now: damaged, unknown, oversized, forged and host-only commands.
    SendRaw( CHANNEL_CONTROL, MakeControlMessage( CONTROL_CONNECT_REQUEST, 0 ) );
    Raw.Flush();
    Drain( 0.3 );
    ASSERT_TRUE( Host._Session.HasPeer( 3 ) );
    CBlob Unknown = GoodChat;
    Unknown.GetData()[0] = 0x7E;
    CBlob Megabyte;
    {
        CWriter Writer( new CMemoryFile( &Megabyte, true, FILE_MODE_BINARY ) );
        Writer.WriteKey( KW_chatmessage );
        Writer.BeginBlock();
        Writer.WriteKey( KW_standardchatmessage );
        Writer.BeginBlock();
        Writer.WriteKey( KW_message );
    }
    Megabyte.Append( std::string( 1 << 20, 'x' ).data(), 1 << 20 );
    CChatMessage Forged( new CStandardChatMessage( "as Ann", "Ann" ), &Host._Buffer, "Host" );
    Forged.SetSenderId( 2 );
    // A chat buffer the host does not have.
    CIDSession Other( "Other" );
    for ( int i = 0; i < 4; ++i )
        NewIDNumber( "Other" );
    CChatBuffer Elsewhere( new CChatLines, "Other" );
    const CBlob Invalid = WriteCommandToBlob( CChatMessage( new CStandardChatMessage( "x", "" ), &Elsewhere, "Other" ) );
    const CBlob Packets[] = {
        GoodChat.SubRange( 0, GoodChat.GetSize() / 2 ),
        Unknown,
        WriteCommandToBlob( Forged ),
        WriteCommandToBlob( CAddPlayer( "Host", &Host._Players, "Raw", 3 ) ),
        WriteCommandToBlob( CWriteToChatBuffer( &Host._Buffer, "system", "Host", "Host" ) ),
        Invalid,
    };
    for ( const CBlob& Packet : Packets )
        SendRaw( CHANNEL_COMMANDS, Packet );
    SendRaw( CHANNEL_CONTROL, MakeControlMessage( CONTROL_CONNECT_REQUEST, 0 ) ); // a second admission
    Raw.Flush();
    Drain( 0.5 );
    // A second accepted peer sends a megabyte where a command should be.
    CNetEndpoint Big;
    ASSERT_TRUE( Big.Open( 1, 0, 0 ) );
    TPeerHandle pBig = Big.Connect( AddressFromText( "127.0.0.1" ), nPort );
    ASSERT_TRUE( PumpUntil( All, [&] { return Big.Service( Event, 0 ) && Event._eKind == TNetEvent::CONNECT; } ) );
    const CBlob Admission = MakeControlMessage( CONTROL_CONNECT_REQUEST, 0 );
    Big.Send( pBig, CHANNEL_CONTROL, Admission.GetData(), CONTROL_MESSAGE_SIZE );
    Big.Send( pBig, CHANNEL_COMMANDS, Megabyte.GetData(), size_t( Megabyte.GetSize() ) );
    Big.Flush();
    PumpUntil( All, [&] {
        while ( Big.Service( Event, 0 ) || Raw.Service( Event, 0 ) )
            ;
        return false;
    }, 0.5 );
    EXPECT_TRUE( Host._Session.GetExecutedOrders().empty() );
    EXPECT_TRUE( Ann._Session.GetExecutedOrders().empty() );
    EXPECT_TRUE( Host._Players._Rows.empty() );
    EXPECT_EQ( Host._Session.GetPeerList(), ( std::vector<int>{ 1, 2, 3, 4 } ) );

    // The same peer's sound command goes through, under its own id.
    SendRaw( CHANNEL_COMMANDS, GoodChat );
    Raw.Flush();
    ASSERT_TRUE( PumpUntil( All, [&] {
        while ( Raw.Service( Event, 0 ) )
            ;
        return Ann._Buffer.GetMessages().size() == 1;
    } ) );
    EXPECT_EQ( Host._Session.GetExecutedOrders().size(), 1u );
    EXPECT_EQ( Host._Session.GetExecutedOrders()[0]->GetSenderId(), 3 );
    EXPECT_EQ( Ann._Buffer.GetMessages()[0]->GetUser(), CString( "3" ) );
}

TEST_F( TNetworkFixture, TheLanBrowseListsAnAdvertisingHostAndSkipsOneThatDoesNot )
{
    const int nPort = TestPort( 2 );
    CSession Open( CSessionInfo( "Open", "127.0.0.1", nPort, "Open Game", 0, SESSION_TYPE_HOST, SESSION_MODE_HOST, 1, CVersion() ) );
    CSession Closed( CSessionInfo( "Closed", "127.0.0.2", nPort, "Closed Game", 0, SESSION_TYPE_HOST, SESSION_MODE_HOST, 0, CVersion() ) );
    ASSERT_EQ( Open.GetState(), SESSION_CONNECTED );
    ASSERT_EQ( Closed.GetState(), SESSION_CONNECTED );

    CSession Browser( ClientDescription( "Browser", nPort ) );
    auto* pClient = dynamic_cast<CClientServer*>( Browser.GetServer() );
    ASSERT_TRUE( pClient );
    pClient->SetBrowseAddresses( { AddressFromText( "127.0.0.1" ) } );
    // Long enough for a host on a loaded machine to answer.
    pClient->SetBrowseTime( 2.0 );
    std::vector<CSessionInfo> Games;
    {
        TBackgroundPump Pump( { &Open, &Closed } );
        Games = Browser.FindGames( SESSION_TYPE_HOST );
    }
    ASSERT_EQ( Games.size(), 1u );
    EXPECT_EQ( Games[0].GetDisplayName(), CString( "Open Game" ) );
    EXPECT_EQ( Games[0].GetHostName(), CString( "127.0.0.1" ) );
    EXPECT_EQ( Games[0].GetStatus(), 1 );
    EXPECT_EQ( Games[0].GetBasicType(), SESSION_MODE_CLIENT );
    EXPECT_EQ( Games[0].GetPort(), nPort );
    // This machine's interfaces include loopback.
    const std::vector<std::uint32_t> Interfaces = GetInterfaceAddresses();
    EXPECT_NE( std::find( Interfaces.begin(), Interfaces.end(), AddressFromText( "127.0.0.1" ) ), Interfaces.end() );
}

TEST_F( TNetworkFixture, AHostInAnotherProcessServesAClient )
{
    const int nPort = TestPort( 3 );
    const pid_t nChild = fork();
    ASSERT_GE( nChild, 0 );
    if ( nChild == 0 )
    {
        // The host: serves until a client's chat line has come and gone
        // round, or gives up.
        THost Host( nPort );
        const bool bServed = PumpUntil( { &Host._Session }, [&] { return Host._Buffer.GetMessages().size() == 1; }, 20.0 );
        PumpUntil( { &Host._Session }, [] { return false; }, 0.5 );
        _exit( bServed ? 0 : 1 );
    }
    TClient Ann( "Ann", nPort );
    const bool bConnected = Ann.JoinAcross();
    EXPECT_TRUE( bConnected );
    EXPECT_EQ( Ann._Session.GetClientId(), 2 );
    Ann._Session.PostOrder( Chat( "across", "Ann", Ann._Buffer, "Ann" ) );
    EXPECT_TRUE( PumpUntil( { &Ann._Session }, [&] { return Ann._Buffer.GetMessages().size() == 1; }, 10.0 ) );
    int nStatus = -1;
    waitpid( nChild, &nStatus, 0 );
    EXPECT_TRUE( WIFEXITED( nStatus ) && WEXITSTATUS( nStatus ) == 0 );
}

namespace
{
    // Whether a byte waits on the pipe (without waiting for one).
    bool ByteWaiting( int nFd )
    {
        pollfd Poll{ nFd, POLLIN, 0 };
        return poll( &Poll, 1, 0 ) == 1;
    }

    std::vector<std::string> Lines( const CChatBuffer& Buffer )
    {
        std::vector<std::string> Texts;
        for ( const auto& pMessage : Buffer.GetMessages() )
            Texts.push_back( pMessage->GetMessage().GetCharPtr() );
        return Texts;
    }
}

// A host whose process dies (SIGKILL: no goodbye) is noticed: its silence
// at once, its loss within the game's time-out by both other machines, the
// one to take over and the other, whose return makes the game whole again.
// Every machine updates its session at the pace of a game screen at rest,
// so ENet's round trips, and with them its resends, are as long as a
// game's.
TEST_F( TNetworkFixture, AHostKilledWithoutAGoodbyeIsNoticedWithinSecondsAndTheOthersPlayOn )
{
    constexpr int PACE_MS = 250;
    const int nPort = TestPort( 4 );
    const pid_t nHost = fork();
    ASSERT_GE( nHost, 0 );
    if ( nHost == 0 )
    {
        // Serves until it is killed, at a game's pace once both are in.
        THost Host( nPort );
        PumpUntil( { &Host._Session }, [&] { return Host._Session.GetPeerList().size() == 3; }, 30.0 );
        PumpUntil( { &Host._Session }, [] { return false; }, 90.0, PACE_MS );
        _exit( 0 );
    }
    int Go[2], Ready[2];
    ASSERT_EQ( pipe( Go ), 0 );
    ASSERT_EQ( pipe( Ready ), 0 );
    const pid_t nBob = fork();
    ASSERT_GE( nBob, 0 );
    if ( nBob == 0 )
    {
        // Bob joins once Ann is in, says when he has her line, and ends well
        // once he is back in the game under her as the same client.
        char cGo = 0;
        if ( read( Go[0], &cGo, 1 ) != 1 )
            _exit( 10 );
        TClient Bob( "Bob", nPort );
        TRecordingListener Heard;
        Bob._Session.AddListener( &Heard );
        if ( !Bob.JoinAcross() || Bob._Session.GetClientId() != 3 )
            _exit( 11 );
        if ( !PumpUntil( { &Bob._Session }, [&] { return Bob._Buffer.GetMessages().size() == 1; }, 20.0, PACE_MS ) )
            _exit( 12 );
        const char cReady = 'r';
        if ( write( Ready[1], &cReady, 1 ) != 1 )
            _exit( 13 );
        if ( !PumpUntil( { &Bob._Session },
                         [&] {
                             return Heard.Heard( NOTIFY_SERVER_LOST ) && Bob._Session.GetState() == SESSION_CONNECTED;
                         },
                         2 * GAME_PEER_TIMEOUT_MAX_MS / 1000.0 + 30.0, PACE_MS ) )
            _exit( 14 );
        // Back as himself under Ann, he says so and plays on until killed.
        const char cBack = Heard.Heard( NOTIFY_TAKE_OVER_FAILED ) || Bob._Session.GetClientId() != 3 ||
                                   Bob._Session.GetHostId() != 2
                               ? 'x'
                               : 'b';
        if ( write( Ready[1], &cBack, 1 ) != 1 )
            _exit( 15 );
        PumpUntil( { &Bob._Session }, [] { return false; }, 90.0, PACE_MS );
        _exit( 0 );
    }
    close( Go[0] );
    close( Ready[1] );
    auto Finish = [&] {
        kill( nHost, SIGKILL );
        kill( nBob, SIGKILL );
        waitpid( nHost, nullptr, 0 );
        waitpid( nBob, nullptr, 0 );
    };

    TClient Ann( "Ann", nPort );
    TRecordingListener Heard;
    Ann._Session.AddListener( &Heard );
    const bool bConnected = Ann.JoinAcross();
    const char cGo = 'g';
    if ( !bConnected || write( Go[1], &cGo, 1 ) != 1 )
        Finish();
    ASSERT_TRUE( bConnected );
    // Ann takes part first: she is the one to take over.
    Ann._Session.PostOrder( Chat( "hello", "Ann", Ann._Buffer, "Ann" ) );
    const bool bSetUp = PumpUntil( { &Ann._Session }, [&] {
        return Ann._Session.IsDesignatedHost() && Ann._Session.HasPeer( 3 ) && ByteWaiting( Ready[0] );
    }, 30.0, PACE_MS );
    if ( !bSetUp )
        Finish();
    ASSERT_TRUE( bSetUp );
    char cByte = 0;
    ASSERT_EQ( read( Ready[0], &cByte, 1 ), 1 );
    PumpUntil( { &Ann._Session }, [] { return false; }, 2.0, PACE_MS );
    EXPECT_LT( Ann._Session.GetHostSilence(), 1.0 );

    kill( nHost, SIGKILL );
    waitpid( nHost, nullptr, 0 );
    const auto Killed = std::chrono::steady_clock::now();
    auto Since = [&] { return std::chrono::duration<double>( std::chrono::steady_clock::now() - Killed ).count(); };
    const bool bSilent = PumpUntil( { &Ann._Session }, [&] { return Ann._Session.GetHostSilence() >= 2.0; }, 5.0, PACE_MS );
    EXPECT_TRUE( bSilent );
    EXPECT_LT( Since(), 3.0 );
    // Ann counts the host lost once it has been silent for the limit, takes
    // over, and Bob, who noticed it as late, is back under her: nobody is
    // left to the computer.
    const bool bWhole = PumpUntil( { &Ann._Session }, [&] {
        return Ann._Session.IsHost() && Heard.Heard( NOTIFY_CLIENTS_LOST ) && Ann._Session.HasPeer( 3 );
    }, 2 * GAME_PEER_TIMEOUT_MAX_MS / 1000.0 + 30.0, PACE_MS );
    const double fWhole = Since();
    std::cout << "The host was counted lost, and the game whole again, " << fWhole << " s after it was killed\n";
    const bool bBobBack = bWhole && PumpUntil( { &Ann._Session }, [&] { return ByteWaiting( Ready[0] ); }, 20.0, PACE_MS ) &&
                          read( Ready[0], &cByte, 1 ) == 1 && cByte == 'b';
    if ( !bWhole || !bBobBack )
        Finish();
    ASSERT_TRUE( bWhole );
    EXPECT_LT( fWhole, GAME_PEER_TIMEOUT_MAX_MS / 1000.0 );
    ASSERT_TRUE( bBobBack ) << "Bob said " << cByte;
    {
        const std::vector<int>& Lost = Ann._Session.GetLostClients();
        EXPECT_EQ( std::count( Lost.begin(), Lost.end(), 3 ), 0 );
    }

    // Bob's program is killed in turn: Ann, hosting now, counts him lost
    // as soon.
    kill( nBob, SIGKILL );
    waitpid( nBob, nullptr, 0 );
    const auto BobKilled = std::chrono::steady_clock::now();
    const bool bBobLost = PumpUntil( { &Ann._Session }, [&] { return !Ann._Session.HasPeer( 3 ); },
                                     2 * GAME_PEER_TIMEOUT_MAX_MS / 1000.0 + 30.0, PACE_MS );
    const double fBobLost = std::chrono::duration<double>( std::chrono::steady_clock::now() - BobKilled ).count();
    std::cout << "The client was counted lost " << fBobLost << " s after it was killed\n";
    EXPECT_TRUE( bBobLost );
    EXPECT_LT( fBobLost, GAME_PEER_TIMEOUT_MAX_MS / 1000.0 );
    close( Go[1] );
    close( Ready[0] );
}

namespace
{
    // A lobby request and its reply: the server records who asked and
    // answers that client alone.
    class TLobbyPing : public COrder
    {
    public:
        TLobbyPing() : COrder( KW_keepalive, true, MORVANE_HOST, 0 ) {}
        void Execute() override
        {
            if ( GetSessionName() != CString( "Lobby" ) )
            {
                ++Replies();
                return;
            }
            Senders().push_back( GetSenderId() );
            TLobbyPing* pReply = new TLobbyPing;
            pReply->SetRecipientAdress( GetRecipientAdress() );
            pReply->SetRecipientPort( GetRecipientPort() );
            static_cast<CSession*>( GetSession( "Lobby" ) )->PostOrder( pReply );
        }
        int GetType() const override { return KW_keepalive; }
        COrder* Clone( const CString& SessionName ) const override
        {
            TLobbyPing* pCopy = new TLobbyPing( *this );
            pCopy->SetSessionName( SessionName );
            return pCopy;
        }
        bool IsValid() const override { return true; }
        static std::vector<int>& Senders()
        {
            static std::vector<int> Ids;
            return Ids;
        }
        static int& Replies()
        {
            static int nCount = 0;
            return nCount;
        }
    };
}

TEST_F( TNetworkFixture, TheLobbyListenerChecksVersionsAndHandsCommandsWithTheirSenderToItsHandler )
{
    RegisterCommandPrototype( new TLobbyPing );
    const int nPort = TestPort( 1 );
    CSession Lobby( CSessionInfo( "Lobby", "127.0.0.1", nPort, "Lobby", 0, SESSION_TYPE_LOBBY_SERVER,
                                  SESSION_MODE_LOBBY_LISTENER, 1, CVersion( "v1" ) ) );
    CChatBuffer LobbyChat( new CChatLines, "Lobby" );
    ASSERT_TRUE( Lobby.GetServer()->IsReady() );

    CSession Old( CSessionInfo( "Old", "127.0.0.1", nPort, "", 0, 0, SESSION_MODE_CLIENT, 0, CVersion( "v0" ) ) );
    CSession Player( CSessionInfo( "Player", "127.0.0.1", nPort, "", 0, 0, SESSION_MODE_CLIENT, 0, CVersion( "v1" ) ) );
    CChatBuffer PlayerChat( new CChatLines, "Player" );
    // Both speak to the lobby over its encrypted channel, admitted once it
    // proved its own key.
    const TServerKey LobbyKey = dynamic_cast<CMetaServer&>( *Lobby.GetServer() ).GetServerKey();
    for ( CSession* pClient : { &Old, &Player } )
        pClient->GetServer()->RequireServerKey( [ & ]( const TServerKey& Key ) { return Key == LobbyKey; } );
    for ( CSession* pClient : { &Old, &Player } )
    {
        TBackgroundPump Pump( { &Lobby } );
        EXPECT_TRUE( pClient->Connect() );
    }
    EXPECT_EQ( Old.GetState(), SESSION_WRONG_VERSION );
    ASSERT_EQ( Player.GetState(), SESSION_SYNCHRONISING );
    Player.Synchronize();
    EXPECT_EQ( Player.GetClientId(), 3 );
    // A lobby client never takes over its server.
    EXPECT_FALSE( Player.IsTakeOverAllowed() );
    EXPECT_EQ( Player.GetApplicationMessages().size(), 1u );

    // A request waits unread until the lobby server's handler runs it; the
    // reply goes to the asking client only.
    Player.PostOrder( new TLobbyPing );
    CMessageHandler Handler;
    ASSERT_TRUE( PumpUntil( { &Lobby, &Player, &Old }, [&] {
        if ( Lobby.HasIncomingCommands() )
            Handler.ExecuteCommands( Lobby.TakeIncomingCommands() );
        return TLobbyPing::Replies() == 1;
    } ) );
    EXPECT_EQ( TLobbyPing::Senders(), std::vector<int>{ 3 } );
    CSession::TConnection Connection;
    EXPECT_TRUE( Lobby.GetPeerAddress( 3, Connection ) );
    EXPECT_EQ( Connection._nAddress, AddressFromText( "127.0.0.1" ) );
    EXPECT_FALSE( Lobby.GetPeerAddress( 9, Connection ) );

    // What the lobby server posts for everyone runs there once.
    Lobby.PostOrder( Chat( "motd", "Lobby", LobbyChat, "Lobby" ) );
    ASSERT_TRUE( PumpUntil( { &Lobby, &Player }, [&] { return PlayerChat.GetMessages().size() == 1; } ) );
    PumpUntil( { &Lobby }, [] { return false; }, 0.05 );
    EXPECT_EQ( LobbyChat.GetMessages().size(), 1u );
    EXPECT_TRUE( Lobby.GetServer()->GetReceivedOrders().empty() );
}

TEST_F( TNetworkFixture, WhenTheHostLeavesTheDesignatedClientHostsAndTheOtherRejoins )
{
    const int nPort = TestPort( 2 );
    auto pHost = std::make_unique<THost>( nPort );
    TClient Ann( "Ann", nPort ), Bob( "Bob", nPort );
    ASSERT_TRUE( Ann.Join( pHost->_Session ) );
    ASSERT_TRUE( Bob.Join( pHost->_Session ) );
    // Bob joined second but takes part first: he is no one to hand the
    // game to until he does.
    ASSERT_TRUE( PumpUntil( { &pHost->_Session, &Ann._Session, &Bob._Session }, [&] { return Ann._Session.HasPeer( 3 ); } ) );
    EXPECT_FALSE( Ann._Session.IsDesignatedHost() );
    Ann._Session.PostOrder( Chat( "hello", "Ann", Ann._Buffer, "Ann" ) );
    ASSERT_TRUE( PumpUntil( { &pHost->_Session, &Ann._Session, &Bob._Session },
                            [&] { return Ann._Session.IsDesignatedHost() && Bob._Buffer.GetMessages().size() == 1; } ) );
    Bob._Session.PostOrder( Chat( "hi", "Bob", Bob._Buffer, "Bob" ) );
    ASSERT_TRUE( PumpUntil( { &pHost->_Session, &Ann._Session, &Bob._Session },
                            [&] { return Ann._Buffer.GetMessages().size() == 2; } ) );
    EXPECT_FALSE( Bob._Session.IsDesignatedHost() );
    TRecordingListener AnnListener, BobListener;
    Ann._Session.AddListener( &AnnListener );
    Bob._Session.AddListener( &BobListener );

    pHost.reset();
    {
        // Ann waits for Bob inside her take-over: both must run at once.
        std::thread AnnThread( [&] {
            PumpUntil( { &Ann._Session }, [&] { return Ann._Session.IsHost() && Ann._Session.HasPeer( 3 ); }, 10.0 );
        } );
        // The host's close returns at once and sees its peers off after:
        // Bob is back once he has heard of the loss.
        PumpUntil( { &Bob._Session },
                   [&] {
                       return BobListener.Heard( NOTIFY_SERVER_LOST ) && Bob._Session.GetState() == SESSION_CONNECTED &&
                              Bob._Session.HasPeer( 3 );
                   },
                   10.0 );
        AnnThread.join();
    }
    EXPECT_TRUE( Ann._Session.IsHost() );
    EXPECT_TRUE( AnnListener.Heard( NOTIFY_SERVER_LOST ) && AnnListener.Heard( NOTIFY_TAKING_OVER ) );
    EXPECT_TRUE( BobListener.Heard( NOTIFY_SERVER_LOST ) );
    EXPECT_EQ( Bob._Session.GetState(), SESSION_CONNECTED );
    EXPECT_EQ( Bob._Session.GetClientId(), 3 );
    EXPECT_EQ( Ann._Session.GetPeerList(), ( std::vector<int>{ 2, 3 } ) );
    EXPECT_EQ( Ann._Session.GetServer()->GetRejoinCount(), 1 );

    // The game goes on under the new host.
    Bob._Session.PostOrder( Chat( "still here", "Bob", Bob._Buffer, "Bob" ) );
    ASSERT_TRUE( PumpUntil( { &Ann._Session, &Bob._Session }, [&] {
        return Ann._Buffer.GetMessages().size() == 3 && Bob._Buffer.GetMessages().size() == 3;
    } ) );
    EXPECT_EQ( Ann._Buffer.GetMessages()[2]->GetMessage(), CString( "still here" ) );
}

// Three machines, each in its own process. The host is killed; Ann, who is
// to take over, notices within seconds and hosts; Bob is stopped all that
// time and for longer than Ann waits for him. When he runs again he comes
// back, proven by the secret he was given, is sent what he missed and plays
// on as the same client. A machine that claims to be him without his
// secret is refused.
TEST_F( TNetworkFixture, AMachineThatNoticesTheLostHostLateComesBackWithItsSecretAndCatchesUp )
{
    const int nPort = TestPort( 5 );
    const pid_t nHost = fork();
    ASSERT_GE( nHost, 0 );
    if ( nHost == 0 )
    {
        THost Host( nPort );
        PumpUntil( { &Host._Session }, [] { return false; }, 90.0 );
        _exit( 0 );
    }
    int Go[2], Ready[2];
    ASSERT_EQ( pipe( Go ), 0 );
    ASSERT_EQ( pipe( Ready ), 0 );
    const pid_t nBob = fork();
    ASSERT_GE( nBob, 0 );
    if ( nBob == 0 )
    {
        // Bob joins second, once Ann is in, and says when he has her line.
        char cGo = 0;
        if ( read( Go[0], &cGo, 1 ) != 1 )
            _exit( 10 );
        TClient Bob( "Bob", nPort );
        TRecordingListener Heard;
        Bob._Session.AddListener( &Heard );
        const bool bConnected = Bob.JoinAcross();
        if ( !bConnected || Bob._Session.GetClientId() != 3 )
            _exit( 11 );
        if ( !PumpUntil( { &Bob._Session }, [&] { return Bob._Buffer.GetMessages().size() == 1; }, 20.0 ) )
            _exit( 12 );
        const char cReady = 'r';
        if ( write( Ready[1], &cReady, 1 ) != 1 )
            _exit( 13 );
        // Here Bob is stopped; he goes on where he was. His wait counts
        // the time he stood still (as long as Ann takes to notice the
        // host's loss), then his own notice of it by the game's time-out,
        // then his return.
        if ( !PumpUntil( { &Bob._Session },
                         [&] {
                             return Heard.Heard( NOTIFY_SERVER_LOST ) && Bob._Session.GetState() == SESSION_CONNECTED &&
                                    Bob._Buffer.GetMessages().size() == 2;
                         },
                         3 * GAME_PEER_TIMEOUT_MAX_MS / 1000.0 + 30.0 ) )
            _exit( 14 );
        if ( Heard.Heard( NOTIFY_TAKE_OVER_FAILED ) || Bob._Session.GetClientId() != 3 ||
             Lines( Bob._Buffer ) != std::vector<std::string>{ "hello", "while you were away" } )
            _exit( 15 );
        Bob._Session.PostOrder( Chat( "back", "Bob", Bob._Buffer, "Bob" ) );
        if ( !PumpUntil( { &Bob._Session }, [&] { return Bob._Buffer.GetMessages().size() == 3; }, 10.0 ) )
            _exit( 16 );
        PumpUntil( { &Bob._Session }, [] { return false; }, 1.0 );
        _exit( 0 );
    }
    close( Go[0] );
    close( Ready[1] );
    auto Finish = [&] {
        kill( nHost, SIGKILL );
        kill( nBob, SIGKILL );
        waitpid( nHost, nullptr, 0 );
        waitpid( nBob, nullptr, 0 );
    };

    TClient Ann( "Ann", nPort );
    TRecordingListener Heard;
    Ann._Session.AddListener( &Heard );
    const bool bConnected = Ann.JoinAcross();
    const char cGo = 'g';
    if ( !bConnected || write( Go[1], &cGo, 1 ) != 1 )
        Finish();
    ASSERT_TRUE( bConnected );
    // Ann takes part first: she is the one to take over.
    Ann._Session.PostOrder( Chat( "hello", "Ann", Ann._Buffer, "Ann" ) );
    const bool bSetUp = PumpUntil( { &Ann._Session }, [&] {
        return Ann._Session.IsDesignatedHost() && Ann._Session.HasPeer( 3 ) && ByteWaiting( Ready[0] );
    }, 30.0 );
    if ( !bSetUp )
        Finish();
    ASSERT_TRUE( bSetUp );

    kill( nBob, SIGSTOP );
    kill( nHost, SIGKILL );
    waitpid( nHost, nullptr, 0 );
    // The host's loss shows by the game's time-out.
    const bool bHosting = PumpUntil( { &Ann._Session }, [&] {
        return Ann._Session.IsHost() && Heard.Heard( NOTIFY_CLIENTS_LOST );
    }, GAME_PEER_TIMEOUT_MAX_MS / 1000.0 + 15.0 );
    if ( !bHosting )
        Finish();
    ASSERT_TRUE( bHosting );
    EXPECT_FALSE( Ann._Session.HasPeer( 3 ) );

    // Bob's id without his secret gets nothing.
    {
        TRawPeer Forger;
        auto Pump = [&] { Ann._Session.Update(); };
        ASSERT_TRUE( Forger.Connect( nPort, Pump ) );
        CBlob Request = MakeControlMessage( CONTROL_REJOIN_REQUEST, 3 );
        const CBlob Guess = MakeControlMessage( Ann._Session.GetPeerSecret( 2 ) ^ 0x5A5Au, 0 );
        Request.Append( Guess.GetData(), Guess.GetSize() );
        Forger.Send( CHANNEL_CONTROL, Request.GetData(), std::size_t( Request.GetSize() ) );
        EXPECT_TRUE( Forger.Wait( Pump, [&] { return Forger.HasControl( CONTROL_REJOIN_REFUSED ); } ) );
        EXPECT_FALSE( Ann._Session.HasPeer( 3 ) );
        EXPECT_FALSE( Heard.Heard( NOTIFY_CLIENT_REJOINED ) );
    }

    // The game goes on without Bob, then he runs again.
    Ann._Session.PostOrder( Chat( "while you were away", "Ann", Ann._Buffer, "Ann" ) );
    PumpUntil( { &Ann._Session }, [] { return false; }, 1.0 );
    kill( nBob, SIGCONT );
    // Bob notices the host's loss by the game's time-out once he runs.
    const bool bBack = PumpUntil( { &Ann._Session }, [&] { return Ann._Buffer.GetMessages().size() == 3; },
                                  2 * GAME_PEER_TIMEOUT_MAX_MS / 1000.0 + 20.0 );
    int nStatus = -1;
    if ( bBack )
    {
        PumpUntil( { &Ann._Session }, [&] { return waitpid( nBob, &nStatus, WNOHANG ) == nBob; }, 15.0 );
        kill( nBob, SIGKILL );
    }
    else
        Finish();
    ASSERT_TRUE( bBack );
    EXPECT_TRUE( WIFEXITED( nStatus ) && WEXITSTATUS( nStatus ) == 0 ) << "Bob's process ended with " << nStatus;
    EXPECT_EQ( Lines( Ann._Buffer ), ( std::vector<std::string>{ "hello", "while you were away", "back" } ) );
    EXPECT_TRUE( Heard.Heard( NOTIFY_CLIENT_REJOINED ) );
    EXPECT_EQ( Ann._Session.GetRejoinedClient(), 3 );
    close( Go[1] );
    close( Ready[0] );
}

// The host goes right after its last line reached Bob and before Ann, who
// is to take over, read it: Bob's game has gone where the others' never
// will, and no catch-up mends that. Ann refuses his return, during her wait
// and after it, however many commands she has carried out since, and Bob
// hears why.
TEST_F( TNetworkFixture, AMachineAheadOfTheOneThatTookOverIsRefusedAndToldWhy )
{
    const int nPort = TestPort( 6 );
    auto pHost = std::make_unique<THost>( nPort );
    TClient Ann( "Ann", nPort ), Bob( "Bob", nPort );
    ASSERT_TRUE( Ann.Join( pHost->_Session ) );
    ASSERT_TRUE( Bob.Join( pHost->_Session ) );
    ASSERT_TRUE( PumpUntil( { &pHost->_Session, &Ann._Session, &Bob._Session }, [&] { return Ann._Session.HasPeer( 3 ); } ) );
    Ann._Session.PostOrder( Chat( "hello", "Ann", Ann._Buffer, "Ann" ) );
    ASSERT_TRUE( PumpUntil( { &pHost->_Session, &Ann._Session, &Bob._Session }, [&] {
        return Ann._Session.IsDesignatedHost() && Ann._Buffer.GetMessages().size() == 1 &&
               Bob._Buffer.GetMessages().size() == 1 && Bob._Session.GetRejoinSecret() != 0;
    } ) );
    pHost->_Session.PostOrder( Chat( "last words", "Host", pHost->_Buffer, "Host" ) );
    ASSERT_TRUE( PumpUntil( { &pHost->_Session, &Bob._Session }, [&] { return Bob._Buffer.GetMessages().size() == 2; } ) );
    ASSERT_GT( Bob._Session.GetExecutedCount(), Ann._Session.GetExecutedCount() );
    TRecordingListener AnnHeard, BobHeard;
    Ann._Session.AddListener( &AnnHeard );
    Bob._Session.AddListener( &BobHeard );

    pHost.reset();
    {
        // Ann takes over at once: what the old host still sent her goes
        // unread with her old connection.
        std::thread AnnThread( [&] { Ann._Session.TakeOverHosting(); } );
        PumpUntil( { &Bob._Session }, [&] { return BobHeard.Heard( NOTIFY_TAKE_OVER_FAILED ); }, 30.0 );
        AnnThread.join();
    }
    EXPECT_TRUE( Ann._Session.IsHost() );
    EXPECT_FALSE( Ann._Session.HasPeer( 3 ) );
    EXPECT_FALSE( AnnHeard.Heard( NOTIFY_CLIENT_REJOINED ) );
    EXPECT_TRUE( BobHeard.Heard( NOTIFY_TAKE_OVER_FAILED ) );
    EXPECT_TRUE( Bob._Session.WasRejoinRefusedAhead() );
    EXPECT_EQ( Lines( Ann._Buffer ), std::vector<std::string>{ "hello" } );

    // Later, once Ann has carried out more than Bob ever did, his secret
    // and his count still get him nothing, and he is told why again.
    for ( const char* pLine : { "one", "two", "three" } )
        Ann._Session.PostOrder( Chat( pLine, "Ann", Ann._Buffer, "Ann" ) );
    ASSERT_TRUE( PumpUntil( { &Ann._Session }, [&] { return Ann._Buffer.GetMessages().size() == 4; } ) );
    ASSERT_GT( Ann._Session.GetExecutedCount(), Bob._Session.GetExecutedCount() );
    TRawPeer Late;
    auto Pump = [&] { Ann._Session.Update(); };
    ASSERT_TRUE( Late.Connect( nPort, Pump ) );
    CBlob Request = MakeControlMessage( CONTROL_REJOIN_REQUEST, 3 );
    const CBlob Proof = MakeControlMessage( Bob._Session.GetRejoinSecret(), std::uint32_t( Bob._Session.GetExecutedCount() ) );
    Request.Append( Proof.GetData(), Proof.GetSize() );
    Late.Send( CHANNEL_CONTROL, Request.GetData(), std::size_t( Request.GetSize() ) );
    ASSERT_TRUE( Late.Wait( Pump, [&] { return Late.HasControl( CONTROL_REJOIN_REFUSED ); } ) );
    for ( const TControlMessage& Message : Late._Controls )
        EXPECT_TRUE( Message._nType != CONTROL_REJOIN_REFUSED || Message._nValue == REJOIN_REFUSED_AHEAD )
            << Message._nValue;
    EXPECT_FALSE( Ann._Session.HasPeer( 3 ) );
    EXPECT_FALSE( AnnHeard.Heard( NOTIFY_CLIENT_REJOINED ) );
    Ann._Session.RemoveListener( &AnnHeard );
    Bob._Session.RemoveListener( &BobHeard );
}

TEST_F( TNetworkFixture, AComputerPlayersCommandsLeaveTheHostAsTheHostsOwn )
{
    TRecordedOrder::Register();
    const int nPort = TestPort( 2 );
    THost Host( nPort );
    TClient Ann( "Ann", nPort );
    ASSERT_TRUE( Ann.Join( Host._Session ) );

    CAICommandList HostSide( "AI_SEAT_3" ), Player( "AI_SEAT_3" );
    Player.Link( &HostSide );
    Player.SetSeat( 3 );
    Host._Session.AttachCommandList( &HostSide );
    // Whatever sender the player's commands claim, they are the host's.
    TRecordedOrder* pClaim = new TRecordedOrder( 1 );
    pClaim->SetSenderId( 2 );
    Player.Post( pClaim );
    Player.Post( new TRecordedOrder( 2 ) );
    // A client does not take a computer player's commands.
    CAICommandList ClientSide( "AI_SEAT_4" ), Stray( "AI_SEAT_4" );
    Stray.Link( &ClientSide );
    Ann._Session.AttachCommandList( &ClientSide );
    Stray.Post( new TRecordedOrder( 9 ) );

    ASSERT_TRUE( PumpUntil( { &Host._Session, &Ann._Session },
                            [] { return TRecordedOrder::NumbersIn( "Ann" ).size() == 2; } ) );
    PumpUntil( { &Host._Session, &Ann._Session }, [] { return false; }, 0.1 );
    Host._Session.DetachCommandList( &HostSide );
    Ann._Session.DetachCommandList( &ClientSide );
    EXPECT_EQ( TRecordedOrder::NumbersIn( "Host" ), ( std::vector<int>{ 1, 2 } ) );
    EXPECT_EQ( TRecordedOrder::NumbersIn( "Ann" ), ( std::vector<int>{ 1, 2 } ) );
    for ( const TRecordedOrder::TExecution& Execution : TRecordedOrder::Executions() )
    {
        EXPECT_EQ( Execution._nSender, HOST_CLIENT_ID );
        // The seat is known where the player runs.
        EXPECT_EQ( Execution._nSeat, Execution._Session == "Host" ? 3 : NO_SEAT );
    }
}

TEST_F( TNetworkFixture, AHostThatCannotListenReportsFailure )
{
    const int nPort = TestPort( 3 );
    THost First( nPort );
    ASSERT_EQ( First._Session.GetState(), SESSION_CONNECTED );
    CSession Second( HostDescription( "Second", nPort ) );
    TRecordingListener Listener;
    Second.AddListener( &Listener );
    EXPECT_FALSE( Second.Update() );
    EXPECT_EQ( Listener._Codes, std::vector<int>{ NOTIFY_CONNECTION_FAILED } );
    // The peer limit of a description's host is capped to what ENet allows.
    EXPECT_EQ( First._Session.GetMaxPeers(), 10000 );
    auto* pHost = dynamic_cast<CHostServer*>( First._Session.GetServer() );
    ASSERT_TRUE( pHost );
    EXPECT_EQ( pHost->GetPeerLimit(), MAX_NETWORK_PEERS );
}

TEST_F( TNetworkFixture, AClientFollowsItsHostsTickAndRemovalAndSurvivesItsGarbage )
{
    const int nPort = TestPort( 0 );
    CNetEndpoint RawHost;
    ASSERT_TRUE( RawHost.Listen( AddressFromText( "127.0.0.1" ), nPort, 4, 0, 0 ) );
    TPeerHandle pClient = nullptr;
    auto Send = [&]( int nChannel, const CBlob& Data ) {
        RawHost.Send( pClient, nChannel, Data.GetData(), size_t( Data.GetSize() ) );
        RawHost.Flush();
    };
    TClient Ann( "Ann", nPort );
    {
        // Admits the client the way a host does, with an empty game state.
        std::atomic<bool> bStop{ false };
        std::thread Host( [&] {
            TNetEvent Event;
            while ( !bStop )
            {
                if ( !RawHost.Service( Event, 1 ) || Event._eKind != TNetEvent::RECEIVE )
                    continue;
                pClient = Event._pPeer;
                CNetEndpoint::SetClientId( pClient, 5 );
                for ( const CBlob& Message : { MakeControlMessage( CONTROL_CLIENT_ID, 5 ), MakeControlMessage( CONTROL_PEER_ADDED, 1 ),
                                               MakeControlMessage( CONTROL_PEER_ADDED, 9 ), MakeControlMessage( CONTROL_TICK_RESET, 100 ),
                                               MakeControlMessage( CONTROL_GAME_STATE, 0 ) } )
                    Send( CHANNEL_CONTROL, Message );
            }
        } );
        EXPECT_TRUE( Ann._Session.Connect() );
        bStop = true;
        Host.join();
    }
    ASSERT_EQ( Ann._Session.GetState(), SESSION_SYNCHRONISING );
    Ann._Session.Synchronize();
    EXPECT_EQ( Ann._Session.GetClientId(), 5 );
    EXPECT_EQ( Ann._Session.GetTick(), 100 );
    auto PumpAnn = [&] { PumpUntil( { &Ann._Session }, [] { return false; }, 0.1 ); };

    // Garbage from the host is dropped.
    for ( int nLength = 0; nLength < CONTROL_MESSAGE_SIZE; ++nLength )
        Send( CHANNEL_CONTROL, MakeControlMessage( CONTROL_KICKED, 5 ).SubRange( 0, nLength ) );
    CBlob Garbage;
    Garbage.Append( "\x01\x02\x03\xff\xfe", 5 );
    Send( CHANNEL_COMMANDS, Garbage );
    Send( CHANNEL_CONTROL, MakeControlMessage( 77, 1 ) );
    PumpAnn();
    EXPECT_EQ( Ann._Session.GetState(), SESSION_CONNECTED );

    // A repeated tick value advances the tick by one; a new value replaces it.
    Send( CHANNEL_CONTROL, MakeControlMessage( CONTROL_TICK, 100 ) );
    PumpAnn();
    EXPECT_EQ( Ann._Session.GetTick(), 101 );
    Send( CHANNEL_CONTROL, MakeControlMessage( CONTROL_TICK, 101 ) );
    PumpAnn();
    EXPECT_EQ( Ann._Session.GetTick(), 102 );
    Send( CHANNEL_CONTROL, MakeControlMessage( CONTROL_TICK, 150 ) );
    PumpAnn();
    EXPECT_EQ( Ann._Session.GetTick(), 150 );

    // The host's commands run; removal of another client only drops it;
    // removal of this one ends in the removed state.
    Send( CHANNEL_COMMANDS, WriteCommandToBlob( CChatMessage( new CStandardChatMessage( "from host", "Host" ), &Ann._Buffer, "Ann" ) ) );
    Send( CHANNEL_CONTROL, MakeControlMessage( CONTROL_KICKED, 9 ) );
    PumpAnn();
    EXPECT_EQ( Ann._Buffer.GetMessages().size(), 1u );
    EXPECT_EQ( Ann._Buffer.GetMessages()[0]->GetUser(), CString( "Host" ) );
    EXPECT_EQ( Ann._Session.GetPeerList(), std::vector<int>{ 1 } );
    Send( CHANNEL_CONTROL, MakeControlMessage( CONTROL_KICKED, 5 ) );
    PumpAnn();
    EXPECT_EQ( Ann._Session.GetState(), SESSION_REMOVED );
}
