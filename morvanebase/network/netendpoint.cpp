/*
 * Wraps one ENet host that either listens for clients or opens connections, and adds limits on
 * connections per address, handshake and admission time, held bytes and silence. Service drives
 * it: sweeps drop overdue peers, datagrams pass a hook before ENet reads them, and at most one
 * event goes to the caller. The client id kept in a peer's data pointer marks it as admitted; the
 * datagram guard, the admission sweep and the send to all clients read it. ENet reuses peer slots,
 * so entries that name one are cleared or checked against its state. Helpers convert addresses and
 * split and join long control messages.
 */
#include "network/netendpoint.h"

#include "foundation/log.h"
#include "network/endpointcloser.h"
#include "network/order.h"
#include "network/wireformat.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace
{
    // Largest packet a client endpoint takes: the game state.
    constexpr std::size_t MAX_CLIENT_PACKET_SIZE = MAX_GAME_STATE_SIZE + CONTROL_MESSAGE_SIZE;
    // A listening endpoint's socket receive buffer: room for a burst of
    // small datagrams from every peer, and never less than ENet's own.
    constexpr std::size_t MIN_RECEIVE_BUFFER = 256 * 1024;
    // Above 256 peers this share outgrows the minimum: 512 peers ask for 512 KiB.
    constexpr std::size_t RECEIVE_BUFFER_PER_PEER = 1024;
    static_assert( MAX_SERVER_PACKET_SIZE >= std::size_t( MAX_COMMAND_PACKET_SIZE + CONTROL_MESSAGE_SIZE ) );

    // A peer that holds its slot: a connection in any state but gone.
    bool HoldsSlot( const ENetPeer& Peer )
    {
        // A zombie slot is one whose end ENet has yet to report, or one parked by GiveUpAttempt.
        // Neither counts towards an address's connections or held bytes.
        return Peer.state != ENET_PEER_STATE_DISCONNECTED && Peer.state != ENET_PEER_STATE_ZOMBIE;
    }

    // A connection this end has heard of that has not finished its handshake.
    bool InHandshake( const ENetPeer* pPeer )
    {
        // ENET_PEER_STATE_CONNECTING is left out: it marks a connection this end began itself.
        return pPeer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
               pPeer->state == ENET_PEER_STATE_CONNECTION_PENDING || pPeer->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
    }

    // An endpoint that does not listen lets no one connect to it: it drops
    // every datagram that starts a connection (the only ones that name no
    // peer of this end) before ENet answers it. Such a connection would
    // hold one of its few slots.
    int ENET_CALLBACK DropAttemptsToConnect( ENetHost* pHost, ENetEvent* )
    {
        enet_uint16 nPeerId = 0;
        // Returning 0 leaves the datagram to ENet, 1 tells it that the datagram has been dealt
        // with.
        if ( pHost->receivedDataLength < sizeof( nPeerId ) )
            return 0;
        std::memcpy( &nPeerId, pHost->receivedData, sizeof( nPeerId ) );
        // The peer id shares its 16 bits with the flags and the session number. A header of
        // 0x8FFF, with the sent-time flag set, becomes 0x0FFF, the id that stands for no peer yet.
        nPeerId = ENET_NET_TO_HOST_16( nPeerId ) & ~( ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK );
        return nPeerId == ENET_PROTOCOL_MAXIMUM_PEER_ID ? 1 : 0;
    }

    // The listening endpoint whose host this thread services now: the
    // transport's hook for received datagrams names only the host.
    thread_local CNetEndpoint* s_pServicing = nullptr;

    // What a connection not admitted may hold: a few small packets, no
    // pieces.
    constexpr std::size_t HOLD_BEFORE_ADMISSION = 4 * 1024;
}

CNetEndpoint::~CNetEndpoint()
{
    Close();
}

// Starts ENet once per process, whichever thread comes first; the others wait for the outcome. A
// failure is remembered and not tried again, so later calls of Listen, Open and ResolveHostName
// fail too.
bool CNetEndpoint::InitializeNetwork()
{
    static std::once_flag Once;
    static bool bReady = false;
    std::call_once( Once, [] {
        bReady = enet_initialize() == 0;
        if ( bReady )
        {
            // Handlers run last first: the pending closes end before ENet.
            std::atexit( enet_deinitialize );
            std::atexit( CEndpointCloser::FinishAtExit );
        }
        else
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: initialisation failed";
    } );
    return bReady;
}

// Starts hosting on the given address (network byte order) and port. An earlier host is closed
// first, so after a failure the endpoint is closed, not back in its former state.
bool CNetEndpoint::Listen( std::uint32_t nAddress, int nPort, int nMaxPeers, int nIncoming, int nOutgoing,
                           std::size_t nMaxPacketSize )
{
    Close();
    if ( !InitializeNetwork() )
        return false;
    ENetAddress Address;
    Address.host = nAddress;
    Address.port = std::uint16_t( nPort );
    // A host of this process that is still seeing its peers off lets the
    // port go now: hosting again at once must not fail.
    CEndpointCloser::Get().CutShort( nPort );
    // A request for no peers or fewer still gets one slot. Negative bandwidths below become 0,
    // which ENet takes as unlimited.
    const int nPeers = std::clamp( nMaxPeers, 1, MAX_NETWORK_PEERS );
    _pHost = enet_host_create( &Address, size_t( nPeers ), CHANNEL_COUNT, enet_uint32( std::max( 0, nIncoming ) ),
                               enet_uint32( std::max( 0, nOutgoing ) ) );
    if ( _pHost )
    {
        // A port other than 0 marks the endpoint as a listening one: DropHalfOpen does nothing
        // without it, and Close hands it on with the host.
        _nPort = nPort;
        // These limits belong to listening endpoints. Open leaves them at the zero that Close
        // sets, which switches them off.
        _nConnectionsPerAddress = DEFAULT_CONNECTIONS_PER_ADDRESS;
        _fAdmissionSeconds = DEFAULT_ADMISSION_SECONDS;
        _pHost->maximumPacketSize = nMaxPacketSize;
        _pHost->intercept = InterceptDatagram;
        // A message sent to everyone comes back as a burst of one
        // acknowledgement from every peer at once; ENet's receive buffer,
        // sized for a few peers, overflows under a full lobby, and every
        // lost acknowledgement holds that peer's next packets back until
        // its resend. The system caps the size (net.core.rmem_max).
        const std::size_t nBuffer = std::max( MIN_RECEIVE_BUFFER, std::size_t( nPeers ) * RECEIVE_BUFFER_PER_PEER );
        // The outcome is not checked: with a smaller buffer the endpoint still listens.
        enet_socket_set_option( _pHost->socket, ENET_SOCKOPT_RCVBUF, int( nBuffer ) );
    }
    return _pHost != nullptr;
}

// Creates a host for outgoing connections. With no source address ENet gets no address to bind;
// with one, port 0 lets the system choose the port.
bool CNetEndpoint::Open( int nMaxPeers, int nIncoming, int nOutgoing, std::uint32_t nFromAddress )
{
    Close();
    if ( !InitializeNetwork() )
        return false;
    const int nPeers = std::clamp( nMaxPeers, 1, MAX_NETWORK_PEERS );
    ENetAddress From;
    From.host = nFromAddress;
    From.port = 0;
    _pHost = enet_host_create( nFromAddress != 0 ? &From : nullptr, size_t( nPeers ), CHANNEL_COUNT, enet_uint32( std::max( 0, nIncoming ) ),
                               enet_uint32( std::max( 0, nOutgoing ) ) );
    if ( _pHost )
    {
        _pHost->maximumPacketSize = MAX_CLIENT_PACKET_SIZE;
        _pHost->intercept = DropAttemptsToConnect;
    }
    return _pHost != nullptr;
}

// Ownership of the host passes to the closing service. Peer handles point into the host's own
// array, so each container that names peers is emptied along with the host pointer, and handles
// the caller kept must not be used again.
void CNetEndpoint::Close()
{
    // The closing service sees the peers off; the caller goes on at once.
    if ( _pHost )
        CEndpointCloser::Get().Close( _pHost, _nPort );
    _pHost = nullptr;
    _nPort = 0;
    _Unadmitted.clear();
    _Handshakes.clear();
    _GivenUp.clear();
    _SilenceLimits.clear();
    _nConnectionsPerAddress = 0;
    _fAdmissionSeconds = 0.0;
    // Listen and Open both begin with Close, so hold limits set before either call are lost; they
    // have to be set afterwards.
    _nHoldPerPeer = DEFAULT_HOLD_PER_PEER;
    _nHoldPerAddress = DEFAULT_HOLD_PER_ADDRESS;
    _HoldPerClient = {};
    _PeersOf.clear();
}

// Adds up the bytes ENet holds in received packets for the peers of one address. The list in
// _PeersOf may still name slots that were freed or went to another address, so each one is checked
// before it counts.
std::size_t CNetEndpoint::GetHeldBytes( std::uint32_t nAddress ) const
{
    auto Found = _PeersOf.find( nAddress );
    if ( Found == _PeersOf.end() )
        return 0;
    std::size_t nBytes = 0;
    for ( TPeerHandle pPeer : Found->second )
        if ( HoldsSlot( *pPeer ) && pPeer->address.host == nAddress )
            nBytes += pPeer->totalWaitingData;
    return nBytes;
}

// ENet's hook for a listening host. A refused datagram is swallowed whole, so nothing in it is
// acknowledged and the sender sends its reliable packets again later.
int CNetEndpoint::InterceptDatagram( ENetHost* pHost, ENetEvent* )
{
    CNetEndpoint* pEndpoint = s_pServicing;
    if ( !pEndpoint || pEndpoint->_pHost != pHost )
        return 0;
    return pEndpoint->GuardIncoming() ? 0 : 1;
}

// Walks the commands of one datagram before ENet does; false drops it. Refused are unreliable
// sends, pieces from a peer without a client id, and reliable packets numbered too far ahead. For
// the rest it sets the host's maximumWaitingData. ENet reads that value while it handles this same
// datagram, so a setting for the whole host works as a limit for one peer.
bool CNetEndpoint::GuardIncoming()
{
    const enet_uint8* pData = _pHost->receivedData;
    const enet_uint8* pEnd = pData + _pHost->receivedDataLength;
    enet_uint16 nHeader = 0;
    if ( _pHost->receivedDataLength < sizeof( nHeader ) )
        return true;
    // The header is copied out, as the received bytes need not be aligned for a 16-bit read.
    std::memcpy( &nHeader, pData, sizeof( nHeader ) );
    nHeader = ENET_NET_TO_HOST_16( nHeader );
    const enet_uint16 nPeerId = nHeader & ~( ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK );
    // Attempts to connect, datagrams the transport throws away itself
    // (compressed ones, those of no peer or another's address) pass.
    if ( nPeerId >= _pHost->peerCount || ( nHeader & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED ) )
        return true;
    ENetPeer* pPeer = &_pHost->peers[nPeerId];
    // Only a datagram from the peer's own address and port is measured against that peer.
    if ( !HoldsSlot( *pPeer ) || pPeer->address.host != _pHost->receivedAddress.host ||
         pPeer->address.port != _pHost->receivedAddress.port )
        return true;
    const bool bAdmitted = GetClientId( pPeer ) != 0;
    // The sent time is there only if its flag is set: the commands start after 4 bytes with it and
    // after 2 without.
    pData += ( nHeader & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ) ? sizeof( ENetProtocolHeader )
                                                              : offsetof( ENetProtocolHeader, sentTime );
    bool bPieces = false;
    while ( pData + sizeof( ENetProtocolCommandHeader ) <= pEnd )
    {
        const auto* pCommand = reinterpret_cast<const ENetProtocol*>( pData );
        const int nCommand = pCommand->header.command & ENET_PROTOCOL_COMMAND_MASK;
        // The command number is checked before the size is looked up, as ENet's size table has
        // entries only for the commands it knows. An unknown or cut-off command ends the walk.
        const std::size_t nCommandSize = nCommand < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size( pCommand->header.command ) : 0;
        if ( nCommandSize == 0 || pData + nCommandSize > pEnd )
            break;
        pData += nCommandSize;
        if ( nCommand == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE || nCommand == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED ||
             nCommand == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT )
        {
            // Every packet of this network is reliable: unreliable ones
            // would wait, however many, for a reliable one never sent.
            return false;
        }
        // The other commands carry no payload, so the next one starts right behind them.
        if ( nCommand != ENET_PROTOCOL_COMMAND_SEND_RELIABLE && nCommand != ENET_PROTOCOL_COMMAND_SEND_FRAGMENT )
            continue;
        if ( nCommand == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT )
        {
            // ENet sets aside room for the whole packet when its first piece arrives. One small
            // datagram could so claim far more than HOLD_BEFORE_ADMISSION.
            if ( !bAdmitted )
                return false;
            bPieces = true;
            pData += ENET_NET_TO_HOST_16( pCommand->sendFragment.dataLength );
        }
        else
            pData += ENET_NET_TO_HOST_16( pCommand->sendReliable.dataLength );
        // A channel the peer does not have would be read past the end of its channel array; such a
        // command is left to ENet.
        if ( pCommand->header.channelID < pPeer->channelCount )
        {
            const ENetChannel& Channel = pPeer->channels[pCommand->header.channelID];
            // The distance is taken modulo 65536, so it holds when the numbers wrap: with 65534
            // handed over last, a packet numbered 3 is 5 ahead.
            const enet_uint16 nAhead = enet_uint16( ENET_NET_TO_HOST_16( pCommand->header.reliableSequenceNumber ) -
                                                    Channel.incomingReliableSequenceNumber );
            // A distance of 0x8000 or more means a number already passed: with 10 handed over
            // last, a resent 9 gives 65535. Such a packet goes through, so that ENet can
            // acknowledge it again.
            if ( nAhead > MAX_PACKETS_AHEAD && nAhead < 0x8000 )
                return false;
        }
    }
    // The transport refuses to set aside room for a packet once the peer
    // holds this much (the packet's sender sends it again later).
    std::size_t nAllowed = HOLD_BEFORE_ADMISSION;
    // A peer with a client id gets the allowance of the callback, if one is set, or else the
    // common one.
    if ( bAdmitted )
        nAllowed = _HoldPerClient ? _HoldPerClient( GetClientId( pPeer ) ) : _nHoldPerPeer;
    if ( bPieces && _nHoldPerAddress > 0 )
    {
        // ENet compares the limit with this peer's own bytes, so only what the address's other
        // peers hold is taken off. If an address may hold 1000 and holds 900, 100 of them for this
        // peer, the others hold 800 and this peer may hold 200. The inner minimums keep the
        // unsigned differences from going below zero.
        const std::size_t nAddress = GetHeldBytes( pPeer->address.host );
        const std::size_t nOthers = nAddress - std::min( nAddress, pPeer->totalWaitingData );
        nAllowed = std::min( nAllowed, _nHoldPerAddress - std::min( _nHoldPerAddress, nOthers ) );
        // The address holds all it may: not even one packet more in pieces.
        if ( nAllowed == 0 )
            return false;
    }
    // A packet that fits in one datagram is taken while the peer holds
    // nothing: it is handed over at once.
    _pHost->maximumWaitingData = std::max<std::size_t>( nAllowed, 1 );
    return true;
}

// Counts handshakes and connections being closed as well as established ones, since each holds a
// slot. The host must exist.
int CNetEndpoint::CountConnections( std::uint32_t nAddress ) const
{
    int nCount = 0;
    for ( ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
        if ( HoldsSlot( *pPeer ) && pPeer->address.host == nAddress )
            ++nCount;
    return nCount;
}

// Checks a connection ENet has just reported against the limit per address. With a limit of 4 the
// fourth gives a count of 4 and stays; the fifth gives 5 and is cut off, and Service passes no
// event on. True does not admit the client yet: that takes a client id.
bool CNetEndpoint::AdmitConnection( TPeerHandle pPeer )
{
    // The new connection counts itself.
    if ( _nConnectionsPerAddress > 0 && CountConnections( pPeer->address.host ) > _nConnectionsPerAddress )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a connection from " << AddressToText( pPeer->address.host )
                                           << ": the address holds " << _nConnectionsPerAddress << " already";
        enet_peer_disconnect_now( pPeer, 0 );
        return false;
    }
    // From here the client has _fAdmissionSeconds to be given its client id, or DropUnadmitted
    // ends the connection. Assigning replaces a time left by an earlier connection in the same
    // slot.
    if ( _fAdmissionSeconds > 0.0 )
        _Unadmitted[pPeer] = std::chrono::steady_clock::now();
    // The address's list loses the slots that went elsewhere as it gains.
    std::vector<TPeerHandle>& Peers = _PeersOf[ pPeer->address.host ];
    // The new peer is taken out as well before it is added: a slot listed twice would have its
    // bytes counted twice in GetHeldBytes.
    std::erase_if( Peers, [ pPeer ]( TPeerHandle pOther ) {
        return pOther == pPeer || !HoldsSlot( *pOther ) || pOther->address.host != pPeer->address.host;
    } );
    Peers.push_back( pPeer );
    return true;
}

// Ends connections that got no client id in time. It runs from Service, so a drop waits for the
// next call.
void CNetEndpoint::DropUnadmitted()
{
    // No time set: no limit.
    if ( _Unadmitted.empty() || _fAdmissionSeconds <= 0.0 )
        return;
    const auto Now = std::chrono::steady_clock::now();
    // At most one sweep in 50 ms, however often Service is called.
    if ( Now - _LastSweep < std::chrono::milliseconds( 50 ) )
        return;
    _LastSweep = Now;
    const auto Limit = std::chrono::duration<double>( _fAdmissionSeconds );
    for ( auto It = _Unadmitted.begin(); It != _Unadmitted.end(); )
    {
        TPeerHandle pPeer = It->first;
        // A peer that has been given its id, or whose connection is over, needs no more watching.
        if ( pPeer->state != ENET_PEER_STATE_CONNECTED || GetClientId( pPeer ) != 0 )
            It = _Unadmitted.erase( It );
        else if ( Now - It->second > Limit )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a connection from " << AddressToText( pPeer->address.host )
                                               << " that did not ask for admission in time";
            // ENet raises no event for a peer cut off this way, so Service reports no DISCONNECT
            // for it.
            enet_peer_disconnect_now( pPeer, 0 );
            It = _Unadmitted.erase( It );
        }
        else
            ++It;
    }
}

// A client that gives up and tries again from the same port leaves its old handshake in a slot
// here. Among the peers of one address and port the highest connectID counts as the latest
// attempt, and handshakes with a lower one are freed.
void CNetEndpoint::ForgetGivenUpAttempts()
{
    // The address fills the bits above the 16 of the port, so two ends never share a key.
    auto EndOf = []( const ENetPeer& Peer ) { return std::uint64_t( Peer.address.host ) << 16 | Peer.address.port; };
    // The signed difference keeps the order when the ids wrap: 2 against 0xFFFFFFFF gives 3, so 2
    // is newer. Equal ids are not newer.
    auto IsNewer = []( enet_uint32 nOne, enet_uint32 nOther ) { return std::int32_t( nOne - nOther ) > 0; };
    std::unordered_map<std::uint64_t, enet_uint32> Newest;
    // Established connections take part too, so a finished newer attempt also replaces an older
    // handshake.
    for ( const ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
    {
        if ( !HoldsSlot( *pPeer ) )
            continue;
        const auto [It, bFirst] = Newest.try_emplace( EndOf( *pPeer ), pPeer->connectID );
        if ( !bFirst && IsNewer( pPeer->connectID, It->second ) )
            It->second = pPeer->connectID;
    }
    for ( ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
    {
        // A peer in a handshake holds its slot, so the first pass has made an entry for it.
        // Established connections are left alone, even with an older id.
        if ( !InHandshake( pPeer ) || !IsNewer( Newest[ EndOf( *pPeer ) ], pPeer->connectID ) )
            continue;
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Forgot a connection attempt from " << AddressToText( pPeer->address.host )
                                           << " that its client gave up";
        _Handshakes.erase( pPeer );
        // A reset sends nothing; a notice would go to the very port that the newer attempt uses.
        enet_peer_reset( pPeer );
    }
}

// Frees slots held by unfinished handshakes, if their address has too many connections or they
// take too long. ENet reports no event for a connection at this stage, so the peer table itself is
// searched.
void CNetEndpoint::DropHalfOpen()
{
    if ( _nPort == 0 )
        return;
    const auto Now = std::chrono::steady_clock::now();
    if ( Now - _LastHandshakeSweep < std::chrono::milliseconds( 10 ) )
        return;
    _LastHandshakeSweep = Now;
    // Entries of finished handshakes go first, so that a later one in the same slot starts with a
    // fresh time.
    for ( auto It = _Handshakes.begin(); It != _Handshakes.end(); )
        It = InHandshake( It->first ) ? std::next( It ) : _Handshakes.erase( It );
    // Usually nobody is in a handshake: then nothing is counted.
    if ( std::none_of( _pHost->peers, _pHost->peers + _pHost->peerCount,
                       [ & ]( const ENetPeer& Peer ) { return InHandshake( &Peer ); } ) )
        return;
    // This comes before the count below, so that abandoned attempts do not use up their address's
    // limit.
    ForgetGivenUpAttempts();
    if ( _nConnectionsPerAddress <= 0 && _fAdmissionSeconds <= 0.0 )
        return;
    std::unordered_map<std::uint32_t, int> Counts;
    for ( ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
        if ( HoldsSlot( *pPeer ) )
            ++Counts[ pPeer->address.host ];
    const auto Limit = std::chrono::duration<double>( _fAdmissionSeconds );
    for ( ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
    {
        if ( !InHandshake( pPeer ) )
            continue;
        // The time is that of the first sweep that saw the handshake; later sweeps leave it as it
        // is.
        const auto Seen = _Handshakes.try_emplace( pPeer, Now ).first;
        int& nCount = Counts[ pPeer->address.host ];
        const bool bCrowd = _nConnectionsPerAddress > 0 && nCount > _nConnectionsPerAddress;
        const bool bLate = _fAdmissionSeconds > 0.0 && Now - Seen->second > Limit;
        if ( !bCrowd && !bLate )
            continue;
        // The count falls with each drop, so no more go than needed. With a limit of 4, four
        // connections and two handshakes make 6: the first handshake goes at 6, the second at 5,
        // and the four stay.
        --nCount;
        _Handshakes.erase( Seen );
        if ( bCrowd )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a connection from " << AddressToText( pPeer->address.host )
                                               << ": the address holds " << _nConnectionsPerAddress << " already";
            // The peer is told at once, so that a client that is refused
            // does not wait out its connection attempt.
            enet_peer_disconnect_now( pPeer, 0 );
            continue;
        }
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a connection from " << AddressToText( pPeer->address.host )
                                           << " that did not finish its handshake in time";
        // Forgotten without a word, as a given-up attempt is (see
        // ForgetGivenUpAttempts): a handshake this late may be one whose
        // client has connected again since from the same port.
        enet_peer_reset( pPeer );
    }
}

// Sleeps until a datagram arrives or the time is up. It reads nothing: Service has to follow.
// Events that ENet has already queued do not end the wait.
void CNetEndpoint::WaitForTraffic( int nMaxMs )
{
    if ( !_pHost )
        return;
    enet_uint32 nWait = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait( _pHost->socket, &nWait, enet_uint32( std::max( 0, nMaxMs ) ) );
}

// Only starts the attempt; its outcome comes later as an event from Service. The result is null
// without a host or when ENet finds no slot for it.
TPeerHandle CNetEndpoint::Connect( std::uint32_t nAddress, int nPort )
{
    if ( !_pHost )
        return nullptr;
    ENetAddress Address;
    Address.host = nAddress;
    Address.port = std::uint16_t( nPort );
    // ENet starts a connection only in a disconnected slot, so a parked one does not count as
    // free.
    const bool bFree = std::any_of( _pHost->peers, _pHost->peers + _pHost->peerCount,
                                    []( const ENetPeer& Peer ) { return Peer.state == ENET_PEER_STATE_DISCONNECTED; } );
    if ( !bFree && !_GivenUp.empty() )
    {
        // The slot parked longest ago is used first, as late answers to its old attempt are the
        // least likely. If its state has changed since, it is only taken off the list.
        if ( _GivenUp.front()->state == ENET_PEER_STATE_ZOMBIE )
            enet_peer_reset( _GivenUp.front() );
        _GivenUp.pop_front();
    }
    ENetPeer* pPeer = enet_host_connect( _pHost, &Address, CHANNEL_COUNT, 0 );
    if ( pPeer )
    {
        // ENet leaves this pointer alone when it resets a peer, so the slot could still carry an
        // earlier client id.
        pPeer->data = nullptr;
        _SilenceLimits.erase( pPeer );
    }
    return pPeer;
}

// Drops an attempt without telling the other end and parks its slot, so that late answers to it
// cannot reach a new attempt made in the same slot. Connect takes parked slots back when no other
// is free.
void CNetEndpoint::GiveUpAttempt( TPeerHandle pPeer )
{
    if ( !_pHost || !pPeer )
        return;
    enet_peer_reset( pPeer );
    // With a single slot parking gains nothing: the next Connect would have to take it back at
    // once.
    if ( _pHost->peerCount < 2 )
        return;
    // ENet neither sends for a peer in this state nor hands it anything it
    // receives, and it never starts a connection in its slot.
    pPeer->state = ENET_PEER_STATE_ZOMBIE;
    _GivenUp.push_back( pPeer );
}

// Does one round of work and reports at most one event. False means that nothing happened or that
// ENet failed; _bFailed tells the two apart.
bool CNetEndpoint::Service( TNetEvent& Event, int nTimeoutMs )
{
    Event = TNetEvent();
    _bFailed = false;
    if ( !_pHost )
        return false;
    DropUnadmitted();
    DropHalfOpen();
    ENetEvent Raw;
    // Set only around this call, in which ENet reads the socket and calls the hook. The call for
    // further events below only hands out what is queued.
    s_pServicing = this;
    int nResult = enet_host_service( _pHost, &Raw, enet_uint32( std::max( 0, nTimeoutMs ) ) );
    s_pServicing = nullptr;
    // A connection refused at once is no event of the caller's.
    while ( nResult > 0 && Raw.type == ENET_EVENT_TYPE_CONNECT && !AdmitConnection( Raw.peer ) )
        nResult = enet_host_check_events( _pHost, &Raw );
    if ( nResult < 0 )
    {
        _bFailed = true;
        return false;
    }
    // Silent peers are looked for only when ENet has no event, because this call can report just
    // one.
    if ( nResult == 0 )
        return EndSilentPeer( Event );
    if ( Raw.type == ENET_EVENT_TYPE_DISCONNECT )
    {
        _Unadmitted.erase( Raw.peer );
        auto Peers = _PeersOf.find( Raw.peer->address.host );
        if ( Peers != _PeersOf.end() )
        {
            std::erase( Peers->second, Raw.peer );
            if ( Peers->second.empty() )
                _PeersOf.erase( Peers );
        }
    }
    // A limit belongs to one connection, not to the slot. It is cleared at CONNECT too, so
    // LimitSilence has to be called after that event.
    if ( Raw.type != ENET_EVENT_TYPE_RECEIVE )
        _SilenceLimits.erase( Raw.peer );
    Event._pPeer = Raw.peer;
    switch ( Raw.type )
    {
    case ENET_EVENT_TYPE_CONNECT:
        Event._eKind = TNetEvent::CONNECT;
        // Without this a newcomer in a reused slot could pass for the client that had it before.
        Raw.peer->data = nullptr;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        // The client id is left on the peer, so the caller can still ask whose connection ended.
        Event._eKind = TNetEvent::DISCONNECT;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        Event._eKind = TNetEvent::RECEIVE;
        Event._nChannel = Raw.channelID;
        if ( Raw.packet )
        {
            // The event gets its own copy of the bytes. A received packet belongs to whoever takes
            // the event, so it is freed here.
            Event._Data.assign( Raw.packet->data, Raw.packet->data + Raw.packet->dataLength );
            enet_packet_destroy( Raw.packet );
        }
        break;
    default:
        Event._eKind = TNetEvent::NONE;
        break;
    }
    return true;
}

void CNetEndpoint::Flush()
{
    if ( _pHost )
        enet_host_flush( _pHost );
}

// Queues a reliable packet; it leaves at the next Service or Flush. True means queued, not
// received. ENet copies the bytes, so the caller may free them at once.
bool CNetEndpoint::Send( TPeerHandle pPeer, int nChannel, const void* pData, std::size_t nSize )
{
    if ( !_pHost || !pPeer )
        return false;
    ENetPacket* pPacket = enet_packet_create( pData, nSize, ENET_PACKET_FLAG_RELIABLE );
    if ( !pPacket )
        return false;
    if ( enet_peer_send( pPeer, enet_uint8( nChannel ), pPacket ) < 0 )
    {
        // ENet has not taken over a packet it refused, so it is freed here.
        enet_packet_destroy( pPacket );
        return false;
    }
    return true;
}

// Queues one packet, shared by all connected peers that have a client id. A failure for one does
// not stop the others but makes the result false; with no clients the result is true.
bool CNetEndpoint::SendToClients( int nChannel, const void* pData, std::size_t nSize )
{
    if ( !_pHost )
        return false;
    ENetPacket* pPacket = enet_packet_create( pData, nSize, ENET_PACKET_FLAG_RELIABLE );
    if ( !pPacket )
        return false;
    bool bAllSent = true;
    for ( ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
    {
        if ( pPeer->state != ENET_PEER_STATE_CONNECTED || GetClientId( pPeer ) == 0 )
            continue;
        if ( enet_peer_send( pPeer, enet_uint8( nChannel ), pPacket ) < 0 )
            bAllSent = false;
    }
    // Each peer that queued the packet holds a reference, and ENet frees it with the last one. At
    // zero nobody took it.
    if ( pPacket->referenceCount == 0 )
        enet_packet_destroy( pPacket );
    return bAllSent;
}

// Counts payload bytes, without headers, of commands not yet sent and of reliable ones sent but
// not acknowledged.
std::size_t CNetEndpoint::GetQueuedBytes( TPeerHandle pPeer ) const
{
    if ( !pPeer )
        return 0;
    std::size_t nBytes = 0;
    for ( ENetList* pList : { &pPeer->outgoingCommands, &pPeer->sentReliableCommands } )
        for ( ENetListIterator It = enet_list_begin( pList ); It != enet_list_end( pList ); It = enet_list_next( It ) )
            nBytes += reinterpret_cast<const ENetOutgoingCommand*>( It )->fragmentLength;
    return nBytes;
}

// ENet reads 0 as its own default. That is wanted for the first value, the limit, but not for the
// two times, which are therefore at least 1.
void CNetEndpoint::BoundTimeout( TPeerHandle pPeer, int nMinimumMs, int nMaximumMs )
{
    if ( pPeer )
        enet_peer_timeout( pPeer, 0, enet_uint32( std::max( 1, nMinimumMs ) ), enet_uint32( std::max( 1, nMaximumMs ) ) );
}

// Sets or replaces the longest silence allowed to this peer; EndSilentPeer enforces it.
void CNetEndpoint::LimitSilence( TPeerHandle pPeer, int nMs )
{
    if ( pPeer )
        _SilenceLimits[pPeer] = SSilenceLimit{ std::max( 1, nMs ), std::chrono::steady_clock::now() };
}

// Cuts off the first peer found silent for too long and fills in the DISCONNECT event itself, as
// ENet raises none here.
bool CNetEndpoint::EndSilentPeer( TNetEvent& Event )
{
    // A lobby's thousands of peers are looked at a few times a second, not
    // at every service.
    const auto Now = std::chrono::steady_clock::now();
    if ( _SilenceLimits.empty() || Now - _LastSilenceSweep < std::chrono::milliseconds( 200 ) )
        return false;
    // The time is noted even if the sweep stops at its first find. Of three peers that fall silent
    // together, the third is reported 400 ms after the first at the earliest.
    _LastSilenceSweep = Now;
    for ( auto It = _SilenceLimits.begin(); It != _SilenceLimits.end(); )
    {
        TPeerHandle pPeer = It->first;
        if ( pPeer->state != ENET_PEER_STATE_CONNECTED )
        {
            It = _SilenceLimits.erase( It );
            continue;
        }
        // ENet notes when the peer last acknowledged something; until it
        // first has, the silence counts from when the limit was set.
        const int nSilence =
            pPeer->lastReceiveTime != 0
                ? GetSilenceMs( pPeer )
                : int( std::chrono::duration_cast<std::chrono::milliseconds>( Now - It->second.Since ).count() );
        if ( nSilence < It->second.nMs )
        {
            ++It;
            continue;
        }
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Nothing came from " << AddressToText( pPeer->address.host ) << ":"
                                           << pPeer->address.port << " for " << nSilence / 1000 << " s: counted lost";
        // Its entry in _PeersOf may stay: GetHeldBytes skips slots without a connection, and
        // AdmitConnection clears them out.
        _SilenceLimits.erase( It );
        _Unadmitted.erase( pPeer );
        // The client id stays on the peer for the caller, as at ENet's own
        // time-out.
        enet_peer_disconnect_now( pPeer, 0 );
        Event._eKind = TNetEvent::DISCONNECT;
        Event._pPeer = pPeer;
        return true;
    }
    return false;
}

// The last value is the deceleration: at 0 a slow round trip takes nothing off ENet's throttle.
void CNetEndpoint::KeepFullWindow( TPeerHandle pPeer )
{
    // Back to the full window at the next acknowledgement, never smaller.
    if ( pPeer )
        enet_peer_throttle_configure( pPeer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0 );
}

// Pings draw acknowledgements from an idle peer, and silence is measured by these, so a silence
// limit has to be longer than this interval. ENet would read 0 as its default.
void CNetEndpoint::SetPingInterval( TPeerHandle pPeer, int nMs )
{
    if ( pPeer )
        enet_peer_ping_interval( pPeer, enet_uint32( std::max( 1, nMs ) ) );
}

// Before the first acknowledgement lastReceiveTime is 0 and the result would be ENet's whole
// clock; EndSilentPeer tests for that before it calls this.
int CNetEndpoint::GetSilenceMs( TPeerHandle pPeer )
{
    if ( !pPeer || pPeer->state != ENET_PEER_STATE_CONNECTED )
        return 0;
    return int( ENET_TIME_DIFFERENCE( enet_time_get(), pPeer->lastReceiveTime ) );
}

// Packets still queued for the peer are discarded; DisconnectLater sends them first. In both cases
// the end of an established connection comes later as an event from Service.
void CNetEndpoint::DisconnectGracefully( TPeerHandle pPeer )
{
    if ( pPeer )
        enet_peer_disconnect( pPeer, 0 );
}

void CNetEndpoint::DisconnectLater( TPeerHandle pPeer )
{
    if ( pPeer )
        enet_peer_disconnect_later( pPeer, 0 );
}

void CNetEndpoint::DisconnectAll()
{
    if ( !_pHost )
        return;
    for ( ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
    {
        if ( pPeer->state != ENET_PEER_STATE_DISCONNECTED )
        {
            enet_peer_disconnect( pPeer, 0 );
            enet_peer_reset( pPeer );
        }
    }
    // The loop has freed the parked slots too, so none may stay listed as parked.
    _GivenUp.clear();
}

// Frees the slot at once, with no event and no word to the other end. A parked slot also leaves
// the list, since it is free again.
void CNetEndpoint::Reset( TPeerHandle pPeer )
{
    if ( !pPeer )
        return;
    std::erase( _GivenUp, pPeer );
    enet_peer_reset( pPeer );
}

// The pointer holds the number itself and is never followed. 0 stands both for no peer and for one
// not admitted.
int CNetEndpoint::GetClientId( TPeerHandle pPeer )
{
    return pPeer ? int( reinterpret_cast<std::intptr_t>( pPeer->data ) ) : 0;
}

// An id other than 0 admits the peer: it may send pieces, the admission sweep leaves it alone and
// SendToClients includes it. Service clears the id at CONNECT, so it has to be set after that
// event.
void CNetEndpoint::SetClientId( TPeerHandle pPeer, int nClientId )
{
    if ( pPeer )
        pPeer->data = reinterpret_cast<void*>( std::intptr_t( nClientId ) );
}

// The address is in network byte order, while the port below is in host order.
std::uint32_t CNetEndpoint::GetPeerAddress( TPeerHandle pPeer )
{
    return pPeer ? pPeer->address.host : 0;
}

std::uint16_t CNetEndpoint::GetPeerPort( TPeerHandle pPeer )
{
    return pPeer ? pPeer->address.port : 0;
}

// Finds the address and port from which this endpoint reaches the peer. Both are valid only if the
// result is true; the port may be written before a later step fails.
bool CNetEndpoint::GetOwnEnd( TPeerHandle pPeer, std::uint32_t& nAddress, std::uint16_t& nPort ) const
{
    if ( !_pHost || !pPeer )
        return false;
    ENetAddress Own;
    if ( enet_socket_get_address( _pHost->socket, &Own ) != 0 || Own.port == 0 )
        return false;
    nPort = Own.port;
    if ( Own.host != ENET_HOST_ANY )
    {
        nAddress = Own.host;
        return true;
    }
    // An endpoint bound to every address sends from the one its route to
    // the peer names: a datagram socket connected there says which.
    const int nProbe = socket( AF_INET, SOCK_DGRAM, 0 );
    if ( nProbe < 0 )
        return false;
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_addr.s_addr = pPeer->address.host;
    To.sin_port = htons( pPeer->address.port );
    sockaddr_in From{};
    socklen_t nLength = sizeof( From );
    // Connecting a datagram socket sends nothing: the system only picks the route, and with it the
    // local address that getsockname then reads.
    const bool bKnown = connect( nProbe, reinterpret_cast<const sockaddr*>( &To ), sizeof( To ) ) == 0 &&
                        getsockname( nProbe, reinterpret_cast<sockaddr*>( &From ), &nLength ) == 0;
    close( nProbe );
    if ( !bKnown )
        return false;
    nAddress = From.sin_addr.s_addr;
    return true;
}

// An id of 0 is turned away, as it would match the first connected peer that has not been
// admitted. A client whose connection is already closing is not found.
TPeerHandle CNetEndpoint::FindClient( int nClientId ) const
{
    if ( !_pHost || nClientId == 0 )
        return nullptr;
    for ( ENetPeer* pPeer = _pHost->peers; pPeer < &_pHost->peers[_pHost->peerCount]; ++pPeer )
        if ( pPeer->state == ENET_PEER_STATE_CONNECTED && GetClientId( pPeer ) == nClientId )
            return pPeer;
    return nullptr;
}

bool CNetEndpoint::IsConnected( TPeerHandle pPeer ) const
{
    return pPeer && pPeer->state == ENET_PEER_STATE_CONNECTED;
}

int CNetEndpoint::GetPeerLimit() const
{
    return _pHost ? int( _pHost->peerCount ) : 0;
}

// Gives the address in network byte order, or 0 for an empty name or a failure. The lookup may ask
// a name server and blocks until it is done.
std::uint32_t ResolveHostName( const CString& HostName )
{
    if ( HostName.IsEmpty() || !CNetEndpoint::InitializeNetwork() )
        return 0;
    ENetAddress Address;
    Address.host = 0;
    Address.port = 0;
    if ( enet_address_set_host( &Address, HostName.GetCharPtr() ) != 0 )
        return 0;
    return Address.host;
}

// Takes network byte order, as ENet keeps addresses. The buffer holds the longest dotted text, 15
// characters, and its closing zero.
CString AddressToText( std::uint32_t nAddress )
{
    char Text[INET_ADDRSTRLEN] = {};
    in_addr Address;
    Address.s_addr = nAddress;
    if ( !inet_ntop( AF_INET, &Address, Text, sizeof( Text ) ) )
        return CString();
    return CString( Text );
}

// Accepts only four decimal numbers with dots, not host names; other text gives 0.
std::uint32_t AddressFromText( const CString& Text )
{
    in_addr Address;
    if ( inet_pton( AF_INET, Text.GetCharPtr(), &Address ) != 1 )
        return 0;
    return Address.s_addr;
}

CString GetLocalHostName()
{
    char Name[256] = {};
    // The last byte is kept out of the call and stays zero, since a name that is cut short may
    // come without its end mark.
    if ( gethostname( Name, sizeof( Name ) - 1 ) != 0 )
        return CString();
    return CString( Name );
}

// Gives the address to which the machine's own name resolves, which may be a loopback one;
// GetInterfaceAddresses asks the interfaces instead.
CString GetLocalAddressText()
{
    const CString Name = GetLocalHostName();
    if ( Name.IsEmpty() )
        return CString();
    const std::uint32_t nAddress = ResolveHostName( Name );
    return nAddress ? AddressToText( nAddress ) : CString();
}

// Lists the IPv4 address of each interface that is up, loopback included and without repeats. The
// list is empty if the system call fails.
std::vector<std::uint32_t> GetInterfaceAddresses()
{
    std::vector<std::uint32_t> Addresses;
    ifaddrs* pList = nullptr;
    if ( getifaddrs( &pList ) != 0 )
        return Addresses;
    for ( ifaddrs* pEntry = pList; pEntry; pEntry = pEntry->ifa_next )
    {
        // An interface without an address has a null pointer here, so that is tested first.
        if ( !pEntry->ifa_addr || pEntry->ifa_addr->sa_family != AF_INET || !( pEntry->ifa_flags & IFF_UP ) )
            continue;
        const std::uint32_t nAddress = reinterpret_cast<const sockaddr_in*>( pEntry->ifa_addr )->sin_addr.s_addr;
        if ( std::find( Addresses.begin(), Addresses.end(), nAddress ) == Addresses.end() )
            Addresses.push_back( nAddress );
    }
    freeifaddrs( pList );
    return Addresses;
}

// Sends a control message of any length to one client. Its packets go reliably over one channel
// and arrive in order, so the receiver can simply append the pieces.
bool CNetEndpoint::SendControlToClient( int nClientId, std::uint32_t nType, const CBlob& Payload )
{
    TPeerHandle pPeer = FindClient( nClientId );
    if ( !pPeer )
        return false;
    // Every piece but the last goes as a piece; the last under the type.
    int nAt = 0;
    // A payload of twice MAX_PIECE_SIZE plus 10 bytes makes two pieces and a last packet with 10.
    // One of exactly MAX_PIECE_SIZE goes as a single packet, and an empty one as a header alone.
    while ( Payload.GetSize() - nAt > MAX_PIECE_SIZE )
    {
        CBlob Piece = MakeControlMessage( CONTROL_PIECE, 0 );
        Piece.Append( Payload.GetData() + nAt, MAX_PIECE_SIZE );
        if ( !Send( pPeer, CHANNEL_CONTROL, Piece.GetData(), size_t( Piece.GetSize() ) ) )
            return false;
        nAt += MAX_PIECE_SIZE;
    }
    CBlob Packet = MakeControlMessage( nType, 0 );
    Packet.Append( Payload.GetData() + nAt, Payload.GetSize() - nAt );
    return Send( pPeer, CHANNEL_CONTROL, Packet.GetData(), size_t( Packet.GetSize() ) );
}

// Appends a piece without its header. With a limit of 100 and 80 bytes held, a piece of 30 would
// make 110: what was gathered is dropped, and further pieces are refused until Complete ends the
// message.
bool CControlPieces::AddPiece( const std::vector<std::uint8_t>& Packet )
{
    if ( Packet.size() < std::size_t( CONTROL_MESSAGE_SIZE ) )
        return !_bOverflow;
    const std::size_t nSize = Packet.size() - CONTROL_MESSAGE_SIZE;
    if ( _bOverflow || _Data.size() + nSize > _nLimit )
    {
        _bOverflow = true;
        _Data.clear();
        // Clearing alone would keep the memory reserved.
        _Data.shrink_to_fit();
        return false;
    }
    _Data.insert( _Data.end(), Packet.begin() + CONTROL_MESSAGE_SIZE, Packet.end() );
    return true;
}

// Joins the gathered pieces and the last packet into Payload, and starts afresh for the next
// message whatever the outcome. Payload may be used only if the result is true.
bool CControlPieces::Complete( const std::vector<std::uint8_t>& Packet, std::vector<std::uint8_t>& Payload )
{
    const bool bWhole = !_bOverflow;
    Payload.clear();
    if ( bWhole )
    {
        // Swapping hands the gathered bytes over without a copy.
        Payload.swap( _Data );
        if ( Packet.size() > std::size_t( CONTROL_MESSAGE_SIZE ) )
            Payload.insert( Payload.end(), Packet.begin() + CONTROL_MESSAGE_SIZE, Packet.end() );
    }
    _Data.clear();
    _bOverflow = false;
    // The last packet did not pass through AddPiece, so the whole length is checked here.
    return bWhole && Payload.size() <= _nLimit;
}
