/*
 * Runs a client's side of a session over one connection: it connects, asks for admission, and
 * turns incoming packets into session state and queued commands. BeginConnect starts an attempt
 * and PollConnect advances it from the transport to the admission, judging the outcome by the
 * session state that HandleControl sets. Update reads the endpoint, hands packets to HandleCommand
 * or HandleControl by channel, then sends the queued commands. With a key check set, commands pass
 * through a sealed channel both ways, which opens once FinishKeyExchange has accepted the server's
 * key. Type queries and browsing use endpoints of their own and leave this connection alone.
 */
#include "network/clientserver.h"

#include "foundation/binarylexer.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/utf8.h"
#include "foundation/version.h"
#include "network/session.h"
#include "network/wireformat.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>

#include <chrono>
#include <iostream>
#include <map>
#include <thread>

namespace
{
    // Both connect waits are in seconds and compared with the clock directly; DISCONNECT_WAIT_MS
    // is in milliseconds, so Disconnect multiplies its clock's time by 1000.
    constexpr double CONNECT_WAIT = 3.0;
    constexpr double ADMISSION_WAIT = 30.0;
    // How long one call of a connection made between frames services the
    // handshake, and how many calls it gets at least before it is given up.
    constexpr double CONNECT_POLL_SECONDS = 0.01;
    constexpr int MIN_CONNECT_POLLS = 20;
    constexpr int DISCONNECT_WAIT_MS = 3000;
    // A client's peer slots: one for its connection, the others keep the
    // attempts it gave up out of use for a while (CNetEndpoint::GiveUpAttempt).
    constexpr int CLIENT_PEER_SLOTS = 4;

    void Pause( int nMilliseconds )
    {
        std::this_thread::sleep_for( std::chrono::milliseconds( nMilliseconds ) );
    }

    // The waits of the handshake always use the system's monotonic clock:
    // a null platform's clock never runs and would never end them.
    std::unique_ptr<CClock> StartClock()
    {
        std::unique_ptr<CClock> pClock = std::make_unique<CWinClock>();
        pClock->Start();
        return pClock;
    }

    // Reads a `version` record from an application message.
    bool ReadVersion( const CBlob& Message, CVersion& Version )
    {
        // The memory file takes a pointer to a blob it may change, so a local copy is read. It is
        // declared before the parser and therefore outlives it.
        CBlob Data( Message );
        CParser Parser( new CBinaryLexer( new CMemoryFile( &Data, false, FILE_MODE_BINARY ) ), CString( "UNNAMED_SESSION" ) );
        Parser.Advance();
        if ( !Parser.HasEntry() || Parser.GetKey() != KW_version )
            return false;
        // Version may already have been written to when an error turns up, so a caller has to look
        // at the result before using it.
        Parser.ReadObject( Version );
        return Parser.HasNoErrors();
    }
}

CClientServer::CClientServer( CSession* pSession, const CString& HostName, int nPort, int, int nIncoming, int nOutgoing,
                              std::uint32_t nFromAddress )
    : CServer( pSession, nPort ), _HostName( HostName )
{
    // Resolved once, for the connection; an address of 0 makes BeginConnect fail. The name itself
    // is kept because GetServerType resolves it again.
    _nServerAddress = ResolveHostName( HostName );
    Open( nIncoming, nOutgoing, nFromAddress );
}

CClientServer::CClientServer( CSession* pSession, std::uint32_t nAddress, int nPort, int, int nIncoming, int nOutgoing,
                              std::uint32_t nFromAddress )
    : CServer( pSession, nPort ), _nServerAddress( nAddress )
{
    // Without a host name, GetServerType reads the address to ask back from the session, so it has
    // to be stored there.
    pSession->SetTakeOverValue( nAddress );
    Open( nIncoming, nOutgoing, nFromAddress );
}

CClientServer::~CClientServer() {}

void CClientServer::Open( int nIncoming, int nOutgoing, std::uint32_t nFromAddress )
{
    // A failure is logged and not reported to the constructor's caller; BeginConnect finds the
    // endpoint closed and fails the attempt.
    if ( !_Endpoint.Open( CLIENT_PEER_SLOTS, nIncoming, nOutgoing, nFromAddress ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: could not open a client endpoint";
}

// Sends a bare control message, a type and a value without payload. A failed send is logged and
// not repeated.
void CClientServer::SendControl( std::uint32_t nType, std::uint32_t nValue )
{
    std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
    EncodeControlMessage( nType, nValue, Bytes );
    if ( !_Endpoint.Send( _pPeer, CHANNEL_CONTROL, Bytes, sizeof( Bytes ) ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

// The blocking form of BeginConnect and PollConnect. The two waits add up, because the admission
// restarts the clock: about 3 seconds for the transport, then about 30 for an answer.
bool CClientServer::Connect( bool bRejoin )
{
    if ( !BeginConnect( bRejoin ) )
        return false;
    int nResult = CONNECT_PENDING;
    while ( ( nResult = PollConnect() ) == CONNECT_PENDING )
        Pause( 1 );
    return nResult == CONNECT_DONE;
}

bool CClientServer::BeginConnect( bool bRejoin )
{
    // Update measures the gap between its calls with this clock and tests it for null, since it is
    // made here and not in the constructors.
    _pUpdateClock = StartClock();
    _bRejoin = bRejoin;
    // Set before the checks, so that after an early return PollConnect falls into its default
    // branch and reports the failure.
    _eConnectPhase = CONNECT_FAILED;
    if ( !_Endpoint.IsOpen() || _nServerAddress == 0 )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Connection Failed";
        return false;
    }
    // This starts the handshake without waiting for it; PollConnect sees it completed as a CONNECT
    // event of this peer. The flush sends the request now instead of at the next service.
    _pPeer = _Endpoint.Connect( _nServerAddress, _nPort );
    _Endpoint.Flush();
    if ( !_pPeer )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Connection Failed";
        return false;
    }
    _pConnectClock = StartClock();
    _nConnectPolls = 0;
    _eConnectPhase = CONNECT_PHASE_TRANSPORT;
    return true;
}

// Runs when the transport is up. The order on the wire is the key offer, if a key check is set,
// and then either the rejoin request or the connect request. Changing the phase also ends the
// service loop in PollConnect that called it.
void CClientServer::AskForAdmission()
{
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Found server...";
    // A game's host that vanishes is noticed within seconds, for the
    // take-over; the lobby's connection keeps ENet's own patience for its
    // resends. Either counts as lost once silent too long.
    if ( _pSession->IsTakeOverAllowed() )
        _Endpoint.BoundTimeout( _pPeer, GAME_PEER_TIMEOUT_MIN_MS, GAME_PEER_TIMEOUT_MAX_MS );
    _Endpoint.LimitSilence( _pPeer, PEER_SILENCE_LIMIT_MS );
    // The admission gets its full time and number of polls, however much of them the transport has
    // used.
    _pConnectClock = StartClock();
    _nConnectPolls = 0;
    // The session can still be disconnected here. With the flag set, HandleCommand holds commands
    // that arrive before the client id instead of dropping them.
    _bAdmissionAsked = true;
    _eConnectPhase = CONNECT_PHASE_ADMISSION;
    if ( _KeyCheck )
    {
        // The key exchange goes first: the server answers it before it
        // admits anybody.
        _pKeyExchange = std::make_unique<CKeyExchange>();
        // Nothing of an earlier attempt may remain: a channel still open would make
        // FinishKeyExchange ignore the new reply, and packets kept from before would be replayed
        // into this connection.
        _Channel = CSecureChannel();
        _EarlySealed.clear();
        CBlob Offer = MakeControlMessage( CONTROL_KEY_OFFER, std::uint32_t( KEY_OFFER_SIZE ) );
        Offer.Append( _pKeyExchange->GetOffer().data(), KEY_OFFER_SIZE );
        if ( !_Endpoint.Send( _pPeer, CHANNEL_CONTROL, Offer.GetData(), size_t( Offer.GetSize() ) ) )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
    }
    if ( _bRejoin )
    {
        // The request, then the secret the old host gave this machine with
        // the number of commands it carried out: the new host sends it
        // those it carried out since.
        CBlob Request = MakeControlMessage( CONTROL_REJOIN_REQUEST, std::uint32_t( _pSession->GetClientId() ) );
        // A control message used as a plain pair of numbers: the secret sits in the type field and
        // the count of carried out commands in the value field.
        const CBlob Secret = MakeControlMessage( _pSession->GetRejoinSecret(),
                                                 std::uint32_t( _pSession->GetExecutedCount() ) );
        Request.Append( Secret.GetData(), Secret.GetSize() );
        if ( !_Endpoint.Send( _pPeer, CHANNEL_CONTROL, Request.GetData(), size_t( Request.GetSize() ) ) )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
        _Endpoint.Flush();
        // PollConnect waits for a rejoin to leave this state. A tick reset turns it into
        // connected, a plain tick into refused.
        _pSession->SetState( SESSION_CONNECTING );
        return;
    }
    // The request, with the set-up's secret that admits this machine to
    // the game, if any; a password is proven when the host asks.
    const TAdmission& Admission = _pSession->GetSessionInfo().GetAdmission();
    // The value tells how many bytes of seat secret follow, so that a seat key behind it can be
    // told apart. With a key alone the value is 0 and SEAT_SECRET_SIZE bytes follow; with both it
    // is SEAT_SECRET_SIZE and twice as many follow.
    const std::uint32_t nSecretSize = Admission._SeatSecret ? std::uint32_t( SEAT_SECRET_SIZE ) : 0;
    CBlob Request = MakeControlMessage( CONTROL_CONNECT_REQUEST, nSecretSize );
    if ( Admission._SeatSecret )
        Request.Append( Admission._SeatSecret->data(), SEAT_SECRET_SIZE );
    // The key of the seat this host gave the machine before, if any.
    if ( Admission._SeatKey )
        Request.Append( Admission._SeatKey->data(), SEAT_SECRET_SIZE );
    if ( !_Endpoint.Send( _pPeer, CHANNEL_CONTROL, Request.GetData(), size_t( Request.GetSize() ) ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
    // The request may hold the seat secret and the seat key, so the buffer is wiped once Send has
    // read it. Unlike a plain memset, this call is not optimised away.
    sodium_memzero( Request.GetData(), std::size_t( Request.GetSize() ) );
    _Endpoint.Flush();
}

// Takes the attempt one step further and returns CONNECT_PENDING until it is decided. After that
// the phase holds the outcome, and further calls return it unchanged until BeginConnect starts
// anew.
int CClientServer::PollConnect()
{
    switch ( _eConnectPhase )
    {
    case CONNECT_PHASE_TRANSPORT:
    {
        // A few milliseconds of the network's handshake per call: on
        // loopback or a local network it is done within one.
        ++_nConnectPolls;
        const std::unique_ptr<CClock> pPoll = StartClock();
        TNetEvent Event;
        // With nothing arriving, a call takes about 10 ms. Comparing the peer keeps a late answer
        // to an attempt given up earlier from counting for this one. Events behind the CONNECT are
        // left for Update, since the new phase ends the loop.
        while ( _eConnectPhase == CONNECT_PHASE_TRANSPORT && pPoll->GetTime() < CONNECT_POLL_SECONDS )
            if ( _Endpoint.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT && Event._pPeer == _pPeer )
                AskForAdmission();
        // Slow frames do not starve the handshake: it is given up only
        // after its time and a number of calls both.
        if ( _eConnectPhase == CONNECT_PHASE_TRANSPORT && _pConnectClock->GetTime() >= CONNECT_WAIT &&
             _nConnectPolls >= MIN_CONNECT_POLLS )
        {
            // Both limits have passed here. Called in frames of half a second, the attempt ends
            // after about 10 seconds, at the twentieth call; polled quickly, it ends after 3.
            if ( _Endpoint.HasFailed() )
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Service Failed";
            _Endpoint.GiveUpAttempt( _pPeer );
            _pPeer = nullptr;
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Connection Failed";
            _eConnectPhase = CONNECT_FAILED;
        }
        return _eConnectPhase == CONNECT_FAILED ? CONNECT_FAILED : CONNECT_PENDING;
    }
    case CONNECT_PHASE_ADMISSION:
    {
        ++_nConnectPolls;
        // The state is read after the update, so that an answer handled during this call counts at
        // once.
        _pSession->Update();
        const int nState = _pSession->GetState();
        // For a new join the client id alone is no answer: SESSION_ASYNCHRONOUSLY_CONNECTED keeps
        // it waiting until the game state or a verdict has come. A rejoin is answered by whatever
        // takes it out of SESSION_CONNECTING.
        const bool bAnswered = _bRejoin ? nState != SESSION_CONNECTING
                                        : nState == SESSION_CONNECTED || nState == SESSION_SYNCHRONISING ||
                                              nState == SESSION_BANNED || nState == SESSION_WRONG_VERSION ||
                                              nState == SESSION_REFUSED;
        // Without an answer, waiting goes on while either limit is unmet, but a lost peer ends it
        // straight away.
        if ( !bAnswered && ( _pConnectClock->GetTime() < ADMISSION_WAIT || _nConnectPolls < MIN_CONNECT_POLLS ) && _pPeer )
            return CONNECT_PENDING;
        // A rejoin counts as made once asked for, unless the new host
        // refused it: a refused player is told, not left waiting.
        const bool bDone = nState != SESSION_REFUSED && ( _bRejoin || bAnswered );
        // A ban or a wrong version is an answer too and gives CONNECT_DONE, so the caller has to
        // read the session state to learn what was decided.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << ( bDone ? "Connection Succeeded" : "Connection Failed" );
        _eConnectPhase = bDone ? CONNECT_DONE : CONNECT_FAILED;
        return _eConnectPhase;
    }
    default:
        return _eConnectPhase;
    }
}

void CClientServer::Disconnect()
{
    if ( !_pPeer )
        return;
    _Endpoint.Flush();
    _Endpoint.DisconnectGracefully( _pPeer );
    // Blocks for up to about 3 seconds until the server confirms. Other events that come in
    // meanwhile, commands included, are read and discarded.
    std::unique_ptr<CClock> pClock = StartClock();
    TNetEvent Event;
    while ( pClock->GetTime() * 1000.0 < DISCONNECT_WAIT_MS )
    {
        if ( !_Endpoint.Service( Event, 5 ) )
            continue;
        if ( Event._eKind == TNetEvent::DISCONNECT && Event._pPeer == _pPeer )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Disconnection succeeded.";
            _pPeer = nullptr;
            _pSession->SetState( SESSION_DISCONNECTED );
            return;
        }
    }
    // No confirmation came in time, so the peer is dropped on this side without waiting longer.
    _Endpoint.Reset( _pPeer );
    _pPeer = nullptr;
}

// Ends the connection at once, without the goodbye and the wait of Disconnect, and leaves the
// session state as it is.
void CClientServer::DropConnection()
{
    if ( !_pPeer )
        return;
    _Endpoint.Reset( _pPeer );
    _pPeer = nullptr;
}

// Takes ownership of the command. An asynchronous one is written and sent here and freed on
// return; any other waits in _SendQueue for the next Update, which stamps it with the tick of its
// sending.
void CClientServer::PostOrder( COrder* pOrder )
{
    std::unique_ptr<COrder> pPosted( pOrder );
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Posting command.";
    // A command that already names a sender keeps it.
    if ( pPosted->GetSenderId() == NO_CLIENT_ID )
        pPosted->SetSenderId( _pSession->GetClientId() );
    if ( pPosted->IsAsynchronous() )
    {
        // Stamps have 16 bits while the tick is wider: tick 65537 is stamped 1.
        pPosted->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
        MORVANE_ASSERT( pPosted->GetRecipientAdress() == MORVANE_HOST );
        // A command longer than a packet (a lobby game's stored copy) goes
        // in pieces.
        const CBlob Data = WriteCommandToBlob( *pPosted );
        for ( const std::vector<std::uint8_t>& Packet : CommandPackets( Data ) )
            SendCommandPacket( Packet.data(), Packet.size() );
    }
    else
        _SendQueue.push_back( std::move( pPosted ) );
    // From here on IsTickDue answers false until SendQueuedOrders has sent a command.
    _bSentSincePost = false;
}

void CClientServer::Update( bool )
{
    if ( _pUpdateClock )
    {
        const double fElapsed = _pUpdateClock->GetTime();
        // The clock is reset here and started on both ways out of the function, so what is logged
        // is the gap between two updates.
        if ( fElapsed > 1.0 )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Long update! " << fElapsed << " since last update. ";
        _pUpdateClock->Reset();
    }
    TNetEvent Event;
    // A timeout of 0 takes what has arrived without waiting. The limit keeps a flood of packets
    // from holding up the frame; the rest stays for the next update.
    for ( int nEvents = 0; nEvents < MAX_EVENTS_PER_UPDATE && _Endpoint.Service( Event, 0 ); ++nEvents )
    {
        // Tested for each event, because a control message handled in this same loop can set the
        // state.
        if ( _pSession->GetState() == SESSION_BANNED )
            break;
        // Handling an event can clear _pPeer, as RefuseLobby does. The null test then keeps the
        // remaining events out, even one that carries no peer.
        if ( Event._pPeer != _pPeer || !_pPeer )
            continue;
        if ( Event._eKind == TNetEvent::DISCONNECT )
        {
            _pPeer = nullptr;
            const int nState = _pSession->GetState();
            // A removal, a ban, a wrong version or a refusal already explains why the connection
            // ended. Any other disconnect is a lost server.
            if ( !_bRemoved && nState != SESSION_REMOVED && nState != SESSION_BANNED && nState != SESSION_WRONG_VERSION &&
                 nState != SESSION_REFUSED )
            {
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Server lost!";
                _pSession->SetServerLost();
            }
            if ( _pUpdateClock )
                _pUpdateClock->Start();
            // The queued commands stay in _SendQueue, as there is no peer left to send them to.
            return;
        }
        if ( Event._eKind != TNetEvent::RECEIVE )
            continue;
        if ( Event._nChannel == CHANNEL_COMMANDS )
            HandleCommand( Event._Data );
        else if ( Event._nChannel == CHANNEL_CONTROL )
            HandleControl( Event._Data );
    }
    if ( _Endpoint.HasFailed() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Error while updating";
    // Sent after the events, so that the commands are stamped with the tick the server has just
    // set.
    SendQueuedOrders();
    // HandleControl notes a kick and it is carried out here, once, after the remaining events.
    // _pPeer stays set until its DISCONNECT event arrives, which _bRemoved keeps from being taken
    // for a lost server.
    if ( _bRemoved && _pSession->GetState() != SESSION_REMOVED )
    {
        _pSession->SetState( SESSION_REMOVED );
        _Endpoint.DisconnectGracefully( _pPeer );
        _Endpoint.Flush();
    }
    if ( _pUpdateClock )
        _pUpdateClock->Start();
}

// PostOrder and SendQueuedOrders both send through here, so the choice between plain and sealed is
// made in one place. Control messages go directly to the endpoint and are not sealed.
void CClientServer::SendCommandPacket( const std::uint8_t* pData, std::size_t nSize )
{
    if ( !_KeyCheck )
    {
        if ( !_Endpoint.Send( _pPeer, CHANNEL_COMMANDS, pData, nSize ) )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Failed to send.";
        return;
    }
    // Nothing leaves in the clear towards a lobby.
    std::vector<std::uint8_t> Sealed;
    // Sealing fails while the channel is not open. The command is then dropped, not queued, and
    // the caller is not told.
    if ( !_Channel.Seal( pData, nSize, Sealed ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command before the lobby's key exchange";
        return;
    }
    if ( !_Endpoint.Send( _pPeer, CHANNEL_COMMANDS, Sealed.data(), Sealed.size() ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Failed to send.";
}

// Clearing _pPeer makes Update skip whatever still arrives, and with neither an exchange nor an
// open channel HandleCommand does not even keep packets. PollConnect turns the refused state into
// CONNECT_FAILED.
void CClientServer::RefuseLobby()
{
    // Nothing more is read from it or sent to it.
    _Channel = CSecureChannel();
    _pKeyExchange.reset();
    _EarlySealed.clear();
    _pSession->SetState( SESSION_REFUSED );
    if ( _pPeer )
    {
        _Endpoint.DisconnectGracefully( _pPeer );
        _Endpoint.Flush();
        _pPeer = nullptr;
    }
}

void CClientServer::FinishKeyExchange( const std::vector<std::uint8_t>& Data )
{
    // One answer per exchange, and only to an exchange this machine began.
    if ( !_pKeyExchange || _Channel.IsOpen() )
        return;
    // Moved out of the member so that the exchange is used up whether it succeeds or not; a second
    // reply then finds none and is ignored.
    std::unique_ptr<CKeyExchange> pExchange = std::move( _pKeyExchange );
    TServerKey Key{};
    // The length is tested first because the subtraction is unsigned: with a shorter message it
    // would wrap round to a huge size.
    if ( Data.size() < std::size_t( CONTROL_MESSAGE_SIZE ) ||
         !pExchange->Finish( Data.data() + CONTROL_MESSAGE_SIZE, Data.size() - CONTROL_MESSAGE_SIZE, Key, _Channel ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused the lobby: its key exchange was not signed by its key";
        RefuseLobby();
        return;
    }
    // A good signature shows that the server holds the key it presented, not that this is the
    // right key, which _KeyCheck decides. Finish has been given _Channel by then, so a refusal has
    // to reset it, as RefuseLobby does.
    if ( !_KeyCheck( Key ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused the lobby: its key is not the one expected";
        RefuseLobby();
        return;
    }
    // The kept packets are handled in the order they came and before the next event is read, so
    // the commands keep their order. The swap leaves _EarlySealed empty and gives the loop a list
    // HandleCommand does not touch.
    std::vector<std::vector<std::uint8_t>> Early;
    Early.swap( _EarlySealed );
    for ( const std::vector<std::uint8_t>& Packet : Early )
        HandleCommand( Packet );
}

// Takes a packet through up to four steps: unsealing, joining the pieces, reading the command, and
// choosing the queue by the session's state. A packet that fails a step is dropped and does not
// end the connection.
void CClientServer::HandleCommand( const std::vector<std::uint8_t>& Sealed )
{
    // Towards a lobby every packet is sealed; one that overtook the key's
    // reply waits for it.
    std::vector<std::uint8_t> Opened;
    if ( _KeyCheck )
    {
        if ( !_Channel.IsOpen() )
        {
            // At most 256 packets are kept, so the 257th is dropped. Without an exchange under way
            // no key is coming, and nothing is kept.
            if ( _pKeyExchange && _EarlySealed.size() < 256 )
                _EarlySealed.push_back( Sealed );
            return;
        }
        if ( !_Channel.Open( Sealed.data(), Sealed.size(), Opened ) )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command from the lobby that failed its check";
            return;
        }
    }
    const std::vector<std::uint8_t>& Data = _KeyCheck ? Opened : Sealed;
    const int nState = _pSession->GetState();
    // While a join is under way commands are held apart from _OrderList. The disconnected state
    // counts as such between the admission request and the client id; without a request, or once
    // refused, removed or banned, the command is dropped.
    const bool bHolding = nState == SESSION_ASYNCHRONOUSLY_CONNECTED || nState == SESSION_SYNCHRONISING ||
                          ( nState == SESSION_DISCONNECTED && _bAdmissionAsked );
    if ( nState != SESSION_CONNECTING && nState != SESSION_CONNECTED && !bHolding )
        return;
    // A long command comes in pieces; it is read once the last is there.
    std::vector<std::uint8_t> Whole;
    // Whole stays empty for a command that came in one packet, which the later tests rely on to
    // pick the data and the size limit.
    if ( IsCommandPiece( Data.data(), Data.size() ) && !_CommandPieces.Add( Data.data(), Data.size(), Whole ) )
        return;
    const std::vector<std::uint8_t>& Command = Whole.empty() ? Data : Whole;
    const char* szReason = nullptr;
    // The limit depends on how the command came: a single packet may not claim the larger size
    // allowed to a command joined from pieces.
    std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( Command.data(), int( Command.size() ), _pSession->GetName(),
                                                          &_pSession->GetReaderObjects(), &szReason,
                                                          Whole.empty() ? MAX_COMMAND_PACKET_SIZE
                                                                        : MAX_PIECED_COMMAND_SIZE ) );
    if ( !pOrder )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command from the server: " << szReason;
        return;
    }
    // A command without a sender is taken to be the host's own.
    if ( pOrder->GetSenderId() == NO_CLIENT_ID )
        pOrder->SetSenderId( HOST_CLIENT_ID );
    // While connecting or connected, commands go to _OrderList. While synchronising, asynchronous
    // ones go to _EarlyOrders. The other held commands, including those that are not asynchronous,
    // go to _AsynchronousOrders.
    if ( !bHolding )
        _OrderList.push_back( std::move( pOrder ) );
    else if ( nState == SESSION_SYNCHRONISING && pOrder->IsAsynchronous() )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "EARLY COMMAND RECEIVED";
        _EarlyOrders.push_back( std::move( pOrder ) );
    }
    else
        _AsynchronousOrders.push_back( std::move( pOrder ) );
}

// Carries out one control message according to its type; unknown types are ignored. Cases with a
// payload check its size themselves, since decoding covers just the type and the value.
void CClientServer::HandleControl( const std::vector<std::uint8_t>& Data )
{
    TControlMessage Message;
    if ( !DecodeControlMessage( Data.data(), Data.size(), Message ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a control message of " << Data.size() << " bytes";
        return;
    }
    // Ids and ticks are used as int, while addresses and secrets are taken from the message itself
    // to keep their 32 bits unsigned.
    const int nValue = int( Message._nValue );
    switch ( Message._nType )
    {
    case CONTROL_KEY_REPLY:
        FinishKeyExchange( Data );
        break;
    case CONTROL_CLIENT_ID:
        // A lobby admits only over the channel it opened.
        if ( _KeyCheck && !_Channel.IsOpen() )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused the lobby: it admitted without a key exchange";
            RefuseLobby();
            break;
        }
        _pSession->SetClientId( nValue );
        // Keeps the next id one past the latest one announced: client id 3 gives 4, and a peer 4
        // added afterwards gives 5.
        _pSession->SetNextClientId( nValue + 1 );
        _pSession->SetState( SESSION_ASYNCHRONOUSLY_CONNECTED );
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ASYNCHRONOUSLY_CONNECTED";
        break;
    case CONTROL_TAKEOVER_ADDRESS:
        _pSession->SetTakeOverValue( Message._nValue );
        break;
    case CONTROL_PEER_ADDED:
        if ( !_pSession->HasPeer( nValue ) )
            _pSession->AddPeer( nValue );
        _pSession->SetNextClientId( nValue + 1 );
        break;
    case CONTROL_PEER_LOST:
        _pSession->RemovePeer( nValue );
        break;
    case CONTROL_TICK_RESET:
        // AskForAdmission leaves a rejoining machine in SESSION_CONNECTING, and the tick reset is
        // what admits it.
        if ( _pSession->GetState() == SESSION_CONNECTING )
            _pSession->SetState( SESSION_CONNECTED );
        _pSession->SetTick( nValue );
        _nLastTick = nValue;
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Tick reset to " << nValue;
        break;
    case CONTROL_TICK:
        // A plain tick before the reset means the host goes on without having admitted this
        // machine, so the rejoin counts as refused.
        if ( _pSession->GetState() == SESSION_CONNECTING )
            _pSession->SetState( SESSION_REFUSED );
        else
        {
            // A repeated value means one tick further. After 7, another 7 gives 8, which is then
            // remembered, so an 8 gives 9, while a 12 sets the tick to 12.
            _pSession->SetTick( nValue == _nLastTick ? _pSession->GetTick() + 1 : nValue );
            _nLastTick = _pSession->GetTick();
        }
        break;
    case CONTROL_TAKEOVER_HOST:
        _pSession->SetDesignatedClient( nValue );
        if ( nValue == _pSession->GetClientId() )
            _pSession->SetDesignatedHost();
        break;
    case CONTROL_REJOIN_REFUSED:
        // Why, when the host says: a machine ahead of its new host is told.
        if ( Message._nValue == REJOIN_REFUSED_AHEAD )
            _pSession->SetRejoinRefusedAhead();
        _pSession->SetState( SESSION_REFUSED );
        break;
    case CONTROL_REJOIN_SECRET:
        _pSession->SetRejoinSecret( Message._nValue );
        break;
    case CONTROL_PASSWORD_CHALLENGE:
    {
        // The game's password proven without sending it.
        if ( Data.size() != std::size_t( CONTROL_MESSAGE_SIZE + JOIN_SALT_SIZE + JOIN_CHALLENGE_SIZE ) || !_pPeer )
            break;
        // The payload is the salt followed by the challenge, and the size test above covers both
        // reads.
        const std::uint8_t* pSalt = Data.data() + CONTROL_MESSAGE_SIZE;
        std::string Password = ToUtf8( _pSession->GetSessionInfo().GetAdmission()._Password );
        TJoinKey Key;
        const bool bDerived = DeriveJoinKey( Password, pSalt, Key );
        // The local copy of the password is wiped as soon as the key is derived. The key follows
        // after its single use, before the test of the response, so a failure leaves neither
        // behind.
        sodium_memzero( Password.data(), Password.size() );
        // The answer holds for the host's challenge and a nonce of this
        // joiner's own, whatever relays carry it.
        TJoinNonce Nonce;
        randombytes_buf( Nonce.data(), Nonce.size() );
        const std::optional<TJoinResponse> Response =
            bDerived ? JoinPasswordResponse( Key, pSalt + JOIN_SALT_SIZE, Nonce.data() ) : std::nullopt;
        sodium_memzero( Key.data(), Key.size() );
        if ( !Response )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "The key of the game's password could not be derived";
            break;
        }
        CBlob Answer = MakeControlMessage( CONTROL_PASSWORD_RESPONSE, 0 );
        // The nonce goes ahead of the response because the host cannot check the response without
        // it.
        Answer.Append( Nonce.data(), JOIN_NONCE_SIZE );
        Answer.Append( Response->data(), JOIN_RESPONSE_SIZE );
        if ( !_Endpoint.Send( _pPeer, CHANNEL_CONTROL, Answer.GetData(), size_t( Answer.GetSize() ) ) )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
        _Endpoint.Flush();
        break;
    }
    case CONTROL_SEAT_SECRET:
        // The copy fills an array of fixed size, so a message of any other length is ignored.
        if ( Data.size() == std::size_t( CONTROL_MESSAGE_SIZE + SEAT_SECRET_SIZE ) )
        {
            TSeatSecret Secret;
            std::copy( Data.begin() + CONTROL_MESSAGE_SIZE, Data.end(), Secret.begin() );
            _pSession->SetSeatSecret( Secret );
        }
        break;
    case CONTROL_SEAT_KEY:
        if ( Data.size() == std::size_t( CONTROL_MESSAGE_SIZE + SEAT_SECRET_SIZE ) )
        {
            TSeatSecret Key;
            std::copy( Data.begin() + CONTROL_MESSAGE_SIZE, Data.end(), Key.begin() );
            _pSession->SetSeatKey( Key );
        }
        break;
    case CONTROL_PEER_SECRETS:
    {
        std::vector<std::uint8_t> Payload;
        // Earlier CONTROL_PIECE messages have gathered in _Pieces. The message with the real type
        // closes them, and Complete hands out the joined payload.
        if ( !_Pieces.Complete( Data, Payload ) )
            break;
        // The payload is a row of control messages used as pairs, the client's id in the type
        // field and its secret in the value field. An incomplete pair at the end is left out.
        for ( std::size_t nAt = 0; nAt + CONTROL_MESSAGE_SIZE <= Payload.size(); nAt += CONTROL_MESSAGE_SIZE )
        {
            TControlMessage Pair;
            DecodeControlMessage( Payload.data() + nAt, CONTROL_MESSAGE_SIZE, Pair );
            // The secrets of the clients here: no record for any other.
            if ( _pSession->HasPeer( int( Pair._nType ) ) )
                _pSession->SetPeerSecret( int( Pair._nType ), Pair._nValue );
        }
        break;
    }
    case CONTROL_PIECE:
        if ( !_Pieces.AddPiece( Data ) )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped the pieces of a message longer than " << MAX_GAME_STATE_SIZE
                                               << " bytes";
        break;
    case CONTROL_GAME_STATE:
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Reading Game State";
        std::vector<std::uint8_t> Payload;
        if ( !_Pieces.Complete( Data, Payload ) )
        {
            // A state this machine cannot take is a join that failed.
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a game state longer than " << MAX_GAME_STATE_SIZE << " bytes";
            _pSession->SetState( SESSION_REFUSED );
            break;
        }
        CBlob State( int( Payload.size() ) );
        State.Append( Payload.data(), int( Payload.size() ) );
        _pSession->SetGameState( std::move( State ) );
        // A failed version check stands: the arrival of the game state must not turn it into a
        // join in progress.
        if ( _pSession->GetState() != SESSION_WRONG_VERSION )
            _pSession->SetState( SESSION_SYNCHRONISING );
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "WAITING FOR SYNCHCOMPLETE";
        break;
    }
    case CONTROL_KICKED:
        // This machine's own removal waits for the end of Update; another client's takes effect
        // here.
        if ( nValue == _pSession->GetClientId() )
            _bRemoved = true;
        else
            _pSession->RemovePeer( nValue );
        break;
    case CONTROL_BANNED:
        // Refused at the door, or removed with a ban once in (the host's
        // removal follows).
        if ( _pSession->GetState() == SESSION_CONNECTED || _pSession->GetState() == SESSION_SYNCHRONISING ||
             _pSession->GetState() == SESSION_ASYNCHRONOUSLY_CONNECTED )
            _pSession->SetBannedByHost();
        else
            _pSession->SetState( SESSION_BANNED );
        break;
    case CONTROL_APPLICATION:
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Application Message received";
        std::vector<std::uint8_t> Payload;
        const bool bWhole = _Pieces.Complete( Data, Payload );
        const int nSize = int( Payload.size() );
        // Application messages have a limit of their own besides the one _Pieces applies while
        // joining.
        if ( !bWhole || nSize > MAX_APPLICATION_MESSAGE_SIZE )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped an application message of " << nSize << " bytes";
            break;
        }
        CBlob Message( nSize );
        Message.Append( Payload.data(), nSize );
        _pSession->AddApplicationMessage( Message );
        break;
    }
    case CONTROL_VERSION_CHECK:
    {
        // Only the lobby server checks versions: a lost lobby connection is
        // never migrated, whether or not the lobby screens said so.
        _pSession->DisableHostTakeOver();
        std::vector<CBlob>& Messages = _pSession->GetApplicationMessages();
        CVersion ServerVersion;
        // The first stored application message is read as the server's version and left in the
        // list, so it has to arrive before this check. No message, an unreadable one or a
        // different version all end in SESSION_WRONG_VERSION.
        if ( Messages.empty() || !ReadVersion( Messages.front(), ServerVersion ) ||
             ServerVersion != _pSession->GetVersion() )
            _pSession->SetState( SESSION_WRONG_VERSION );
        break;
    }
    default:
        break;
    }
}

void CClientServer::SendQueuedOrders()
{
    if ( _SendQueue.empty() )
        return;
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Sending " << _SendQueue.size() << " commands on tick " << _pSession->GetTick();
    for ( std::unique_ptr<COrder>& pOrder : _SendQueue )
    {
        // The stamp is that of the sending: a command posted on tick 10 and sent on tick 11
        // carries 11.
        pOrder->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
        _bSentSincePost = true;
        _nLastSentTick = _pSession->GetTick();
        const CBlob Data = WriteCommandToBlob( *pOrder );
        SendCommandPacket( Data.GetData(), size_t( Data.GetSize() ) );
    }
    _SendQueue.clear();
    _Endpoint.Flush();
}

// In seconds, so 2500 ms give 2.5. It is also 0 without a connection, which therefore does not
// mean that the server was just heard.
double CClientServer::GetServerSilence() const
{
    return _pPeer ? CNetEndpoint::GetSilenceMs( _pPeer ) / 1000.0 : 0.0;
}

// True when queued commands have gone out since the last post, on a tick before the stamp. Sent on
// tick 40, stamp 41 is due and stamp 40 is not.
bool CClientServer::IsTickDue( std::uint16_t nTickStamp )
{
    return _bSentSincePost && _nLastSentTick < int( nTickStamp );
}

CServerTypeQuery::CServerTypeQuery( std::uint32_t nAddress, int nPort ) : _pClock( StartClock() )
{
    if ( nAddress != 0 && _Query.Open( 1, 0, 0 ) )
        _pPeer = _Query.Connect( nAddress, nPort );
    // A query that could not start is finished and closed from the outset: Poll returns true at
    // once and Close has nothing to do.
    _bDone = _pPeer == nullptr;
    _bClosed = _bDone;
}

CServerTypeQuery::~CServerTypeQuery()
{
    // A query given up halfway is cut off here; after Close or a disconnect there is nothing left
    // to reset.
    if ( _pPeer && !_bClosed )
        _Query.Reset( _pPeer );
}

// Returns true when the query is over, with or without an answer, and false as soon as a service
// brings no event. It can be called between frames with a timeout of 0 or in a loop with a longer
// one.
bool CServerTypeQuery::Poll( int nTimeoutMs )
{
    TNetEvent Event;
    while ( !_bDone )
    {
        if ( _pClock->GetTime() >= TYPE_QUERY_WAIT )
        {
            _bDone = true;
            break;
        }
        if ( !_Query.Service( Event, nTimeoutMs ) )
            return false;
        if ( Event._pPeer != _pPeer )
            continue;
        if ( Event._eKind == TNetEvent::CONNECT )
        {
            std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
            EncodeControlMessage( CONTROL_TYPE_QUERY, 0, Bytes );
            _Query.Send( _pPeer, CHANNEL_CONTROL, Bytes, sizeof( Bytes ) );
            _Query.Flush();
        }
        else if ( Event._eKind == TNetEvent::RECEIVE && Event._nChannel == CHANNEL_CONTROL )
        {
            TControlMessage Message;
            if ( DecodeControlMessage( Event._Data.data(), Event._Data.size(), Message ) &&
                 Message._nType == CONTROL_TYPE_REPLY )
                _nType = int( Message._nValue );
            // A reply of type 0, or another control message, leaves _nType at 0, and the query
            // goes on until an answer, a disconnect or the time limit.
            _bDone = _nType != 0;
        }
        else if ( Event._eKind == TNetEvent::DISCONNECT )
        {
            _bDone = true;
            // The peer is gone already, so neither Close nor the destructor may touch it.
            _bClosed = true;
        }
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Type received " << _nType;
    }
    return true;
}

void CServerTypeQuery::Close()
{
    if ( _bClosed || !_pPeer )
        return;
    // The goodbye goes on in the closing service: nobody waits for it.
    _Query.DisconnectGracefully( _pPeer );
    _Query.Close();
    // Cleared together with raising _bClosed, so that the destructor does not cut off the goodbye.
    _pPeer = nullptr;
    _bClosed = true;
}

// The timeout is not used: Close raises the flag without waiting, so there is nothing to service
// here.
bool CServerTypeQuery::PollClosed( int )
{
    return _bClosed;
}

// Blocks until the server answers, hangs up or TYPE_QUERY_WAIT has passed. It asks over a separate
// connection, so it works before this one is made.
int CClientServer::GetServerType()
{
    const std::uint32_t nAddress = _HostName.IsEmpty() ? _pSession->GetTakeOverValue() : ResolveHostName( _HostName );
    CServerTypeQuery Query( nAddress, _nPort );
    while ( !Query.Poll( 20 ) )
    {
    }
    Query.Close();
    return Query.GetType();
}

// Puts one sender's answers together over several packets: a type and a status, then the name,
// which completes the entry and lists the game.
void CBrowseAnswers::Take( std::uint32_t nSender, const std::vector<std::uint8_t>& Packet, const CString& SessionName,
                           int nPort, const CString& HostText, std::vector<CSessionInfo>& Games )
{
    // The first packet of a sender creates its entry. Once its game is listed, further packets are
    // ignored, so a host appears once.
    TAnswer& Answer = _Answers[nSender];
    if ( Answer._bListed )
        return;
    TControlMessage Message;
    const bool bControl = DecodeControlMessage( Packet.data(), Packet.size(), Message );
    if ( bControl && Message._nType == CONTROL_TYPE_REPLY )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Got gametype...";
        Answer._nType = int( Message._nValue );
    }
    else if ( bControl && Message._nType == CONTROL_STATUS_REPLY )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Got gamestatus...";
        Answer._nStatus = int( Message._nValue );
    }
    else if ( Answer._nStatus != 0 )
    {
        // The name has no type of its own: it is whatever packet follows a non-zero status without
        // being a type or status reply. Before that, such a packet is ignored.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Added game...";
        CString Name;
        // Each byte becomes one character, so the name is not read as UTF-8: the byte 0xE9 gives
        // U+00E9. Anything beyond MAX_DISPLAY_NAME bytes is cut.
        for ( std::size_t i = 0; i < Packet.size() && i < std::size_t( MAX_DISPLAY_NAME ); ++i )
            Name += CString( char16_t( Packet[i] ) );
        Games.emplace_back( SessionName, HostText, nPort, Name, nSender, Answer._nType, SESSION_MODE_CLIENT,
                            Answer._nStatus, CVersion() );
        Answer._nStatus = 0;
        Answer._bListed = true;
    }
}

std::vector<CSessionInfo> CClientServer::FindGames()
{
    std::vector<CSessionInfo> Games;
    // The /24 networks of this machine's interfaces (the host name alone
    // often resolves to loopback).
    std::vector<std::uint32_t> Candidates;
    const std::vector<std::uint32_t> Addresses = _BrowseAddresses.empty() ? GetInterfaceAddresses() : _BrowseAddresses;
    std::map<std::uint32_t, CString> Texts;
    for ( std::uint32_t nAddress : Addresses )
    {
        // The mask needs host byte order, hence the conversion here and back below. An interface
        // ending in 37 gives the candidates 1 to 254 of its network; 0 and 255 are left out as
        // network and broadcast.
        const std::uint32_t nPrefix = ntohl( nAddress ) & 0xFFFFFF00u;
        for ( std::uint32_t n = 1; n <= 254 && int( Candidates.size() ) < MAX_NETWORK_PEERS; ++n )
        {
            const std::uint32_t nCandidate = htonl( nPrefix | n );
            // Texts also serves as the set of addresses seen, so two interfaces on the same
            // network add each candidate once. The limit above counts candidates over all
            // networks, since each needs a peer slot.
            if ( Texts.emplace( nCandidate, AddressToText( nCandidate ) ).second )
                Candidates.push_back( nCandidate );
        }
    }
    CNetEndpoint Browser;
    if ( Candidates.empty() || !Browser.Open( int( Candidates.size() ), 0, 0 ) )
        return Games;
    // The attempts run side by side; an address where nothing answers simply brings no CONNECT
    // event.
    for ( std::uint32_t nCandidate : Candidates )
        Browser.Connect( nCandidate, _nPort );
    Browser.Flush();

    CBrowseAnswers Answers;
    std::unique_ptr<CClock> pClock = StartClock();
    TNetEvent Event;
    // How many hosts will answer is unknown, so the loop does not end early and blocks the caller
    // for the whole browse time.
    while ( pClock->GetTime() < _fBrowseTime )
    {
        if ( !Browser.Service( Event, 5 ) )
            continue;
        if ( Event._eKind == TNetEvent::CONNECT )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Found server...";
            std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
            EncodeControlMessage( CONTROL_GAME_INFO_QUERY, 0, Bytes );
            Browser.Send( Event._pPeer, CHANNEL_CONTROL, Bytes, sizeof( Bytes ) );
            Browser.Flush();
            continue;
        }
        if ( Event._eKind != TNetEvent::RECEIVE || Event._nChannel != CHANNEL_CONTROL )
            continue;
        const std::uint32_t nSender = CNetEndpoint::GetPeerAddress( Event._pPeer );
        auto Text = Texts.find( nSender );
        // Answers are told apart by the sender's address; one that is not among the candidates is
        // listed with an empty host text.
        Answers.Take( nSender, Event._Data, _pSession->GetName(), _nPort, Text != Texts.end() ? Text->second : CString(),
                      Games );
    }
    // The flush sends the goodbyes out before the endpoint goes at the end of the function.
    Browser.DisconnectAll();
    Browser.Flush();
    return Games;
}
