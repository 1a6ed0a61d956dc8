#ifndef MORVANE_NETWORK_NETENDPOINT_H
#define MORVANE_NETWORK_NETENDPOINT_H

// CNetEndpoint: the local end of the network transports, over ENet. Only
// this file pair and the closing service (CEndpointCloser) talk to ENet; the
// transports see peers as opaque handles.
// Addresses are IPv4 addresses as ENet keeps them (network byte order).

#include "foundation/string.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

class CBlob;

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
typedef _ENetPeer* TPeerHandle;

// ENet numbers peers with 12 bits: no host can have more.
constexpr int MAX_NETWORK_PEERS = 4095;
// Largest packet a listening endpoint takes: what a client sends is a
// command or a control message.
constexpr std::size_t MAX_SERVER_PACKET_SIZE = 64 * 1024 + 8;
// A listening endpoint's defaults: how long a connection may go without
// being admitted (given a client id), and how many connections one address
// may hold at once. A game's host keeps the default, so that a client busy
// in a long frame (see the game's time-outs below) is not turned away in
// the middle of its handshake.
constexpr double DEFAULT_ADMISSION_SECONDS = 20.0;
constexpr int DEFAULT_CONNECTIONS_PER_ADDRESS = 32;
// What a listening endpoint lets peers hold in packets not yet handed over:
// the pieces of a long packet as they come (the transport sets aside the
// whole announced size at the first piece) and packets waiting behind a
// missing one. A connection not admitted sends no packet in pieces at all.
// A peer past its bound is not dropped: the transport takes its next
// packets once the held ones are handed over, as the peer sends them again.
constexpr std::size_t DEFAULT_HOLD_PER_PEER = 256 * 1024;
constexpr std::size_t DEFAULT_HOLD_PER_ADDRESS = 2 * 1024 * 1024;
// How far a packet's number may run ahead of the next one the peer owes:
// each waits, however small, in a record of its own.
constexpr int MAX_PACKETS_AHEAD = 1024;
// How long a game's connection may go unanswered before it counts as lost:
// after the shortest time once ENet's resends have run out (on a quick
// network that is when a peer that vanished is noticed), after the longest
// in any case. A machine busy in one frame is not lost for it: a loaded
// machine's first frames of a game screen, which make the renderer's
// programs, and the first frames of the game itself were seen to take up
// to 19 s. (ENet's own shortest, 5 s, lost such machines.)
constexpr int GAME_PEER_TIMEOUT_MIN_MS = 20000;
constexpr int GAME_PEER_TIMEOUT_MAX_MS = 30000;
// A peer of a game or of the lobby from which nothing at all (not even an
// acknowledgement of ENet's pings) has come for this long counts as lost at
// this end's next service. ENet looks at its own time-outs only when it
// resends, and waits twice as long before each resend, so on a loaded
// machine, whose round trips are long, it counted a vanished peer lost
// only after about a minute; the silence is counted here instead, between
// the bounds above (a machine busy in its first frames stays).
constexpr int PEER_SILENCE_LIMIT_MS = 25000;

struct TNetEvent
{
    enum EKind
    {
        NONE,
        CONNECT,
        DISCONNECT,
        RECEIVE
    };
    EKind _eKind = NONE;
    TPeerHandle _pPeer = nullptr;
    int _nChannel = 0;
    std::vector<std::uint8_t> _Data;
};

class CNetEndpoint
{
public:
    CNetEndpoint() {}
    ~CNetEndpoint();
    CNetEndpoint( const CNetEndpoint& ) = delete;
    CNetEndpoint& operator=( const CNetEndpoint& ) = delete;

    // Initialises ENet once per process (deinitialised at exit).
    static bool InitializeNetwork();

    // A listening endpoint on the address (0: every local address) and
    // port; the peer limit is capped to MAX_NETWORK_PEERS. It takes no
    // packet above nMaxPacketSize: ENet would otherwise set aside room for
    // whatever size a peer announces. False when it cannot be opened (for
    // example when the port is taken).
    bool Listen( std::uint32_t nAddress, int nPort, int nMaxPeers, int nIncoming, int nOutgoing,
                 std::size_t nMaxPacketSize = MAX_SERVER_PACKET_SIZE );
    // An endpoint for outgoing connections, sending from the address given
    // (0: the one the system chooses); it takes packets up to the size of a
    // game state and nobody's attempt to connect to it.
    bool Open( int nMaxPeers, int nIncoming, int nOutgoing, std::uint32_t nFromAddress = 0 );
    // Disconnects every connected peer and closes the endpoint at once. A
    // peer still owed packets, or already told to go gracefully, is seen off
    // by the process's closing service (CEndpointCloser) while the
    // caller goes on; the others are disconnected at once. The port is free
    // for this process's next Listen at once.
    void Close();
    bool IsOpen() const { return _pHost != nullptr; }

    // Starts a connection with two channels; null when no peer slot is free.
    TPeerHandle Connect( std::uint32_t nAddress, int nPort );
    // Gives up a connection attempt that went unanswered. Its slot stays out
    // of use until no other is free: the other end, busy when the attempt
    // came, may answer it late, and ENet ends a connecting peer that hears
    // the answer to another attempt of its slot, so an answer this late
    // would end the attempt that follows. In a slot of its own that attempt
    // never hears it. (An endpoint of one slot takes it back at once.)
    void GiveUpAttempt( TPeerHandle pPeer );
    // The next event, waiting up to nTimeoutMs; false when there is none or
    // the service failed (then HasFailed is true until the next call).
    bool Service( TNetEvent& Event, int nTimeoutMs );
    bool HasFailed() const { return _bFailed; }
    void Flush();
    // Blocks until a datagram is waiting or nMaxMs have passed.
    void WaitForTraffic( int nMaxMs );

    // What a listening endpoint allows each peer: a connection not admitted
    // within the time is dropped, and a connection beyond the limit of its
    // address is refused at once (0: no limit of that kind).
    void SetPeerLimits( int nConnectionsPerAddress, double fAdmissionSeconds )
    {
        _nConnectionsPerAddress = nConnectionsPerAddress;
        _fAdmissionSeconds = fAdmissionSeconds;
    }
    int GetConnectionsPerAddress() const { return _nConnectionsPerAddress; }
    // What an admitted peer and all the peers of one address may hold
    // (DEFAULT_HOLD_PER_PEER): the bound of each admitted peer comes from
    // its client id when a function is given, else it is nPerPeer.
    void SetHoldLimits( std::size_t nPerPeer, std::size_t nPerAddress,
                        std::function<std::size_t( int )> PerClient = {} )
    {
        _nHoldPerPeer = nPerPeer;
        _nHoldPerAddress = nPerAddress;
        _HoldPerClient = std::move( PerClient );
    }
    // Bytes the peers of the address hold in packets not yet handed over.
    std::size_t GetHeldBytes( std::uint32_t nAddress ) const;
    // Peer slots that connections from the address hold, in any state but
    // gone (connections still in their handshake too).
    int CountConnections( std::uint32_t nAddress ) const;

    // Reliable packets. False when the send failed. A packet larger than
    // the endpoint takes is not sent (use SendControlToClient, which sends
    // a long payload in pieces).
    bool Send( TPeerHandle pPeer, int nChannel, const void* pData, std::size_t nSize );
    // To every connected peer that carries a client id; false when a send
    // failed.
    bool SendToClients( int nChannel, const void* pData, std::size_t nSize );
    // A control message of the type, with the payload after its header, to
    // one client; false when no such client is connected or the send failed.
    // A payload longer than one packet goes ahead in CONTROL_PIECE messages
    // that the receiver puts back together (CControlPieces).
    bool SendControlToClient( int nClientId, std::uint32_t nType, const CBlob& Payload );

    // Bytes of the packets queued for the peer or sent and not yet
    // acknowledged.
    std::size_t GetQueuedBytes( TPeerHandle pPeer ) const;
    // Bounds how long the peer may leave this end's packets unanswered
    // before its connection ends (a DISCONNECT event).
    void BoundTimeout( TPeerHandle pPeer, int nMinimumMs, int nMaximumMs );
    // Ends the peer's connection (a DISCONNECT event, the peer told) once
    // nothing has come from it for nMs, as of a service that found nothing
    // more to read: whatever came while this end was busy counts first.
    void LimitSilence( TPeerHandle pPeer, int nMs );
    // Lets the reliable packets towards the peer fill ENet's whole window
    // however its round trips vary. ENet's packet throttle otherwise shrinks
    // the data in flight, down to one datagram per round trip, each time a
    // round trip comes back longer than the last: a peer that answers late
    // for a moment (a busy machine) then gets a steady stream of small
    // packets (a lobby's chat) at a fraction of its pace, and they pile up.
    void KeepFullWindow( TPeerHandle pPeer );
    // Pings the peer only after nMs without anything from it (ENet pings
    // after half a second); a peer that has gone is noticed that much later.
    void SetPingInterval( TPeerHandle pPeer, int nMs );
    // Milliseconds since anything (a packet, an acknowledgement, ENet's own
    // ping) last came from the peer, as of the last service.
    static int GetSilenceMs( TPeerHandle pPeer );

    void DisconnectGracefully( TPeerHandle pPeer );
    // Disconnects once the packets queued for the peer have been sent.
    void DisconnectLater( TPeerHandle pPeer );
    void DisconnectAll();
    void Reset( TPeerHandle pPeer );

    // The client id a peer carries: 0 until it has been accepted.
    static int GetClientId( TPeerHandle pPeer );
    static void SetClientId( TPeerHandle pPeer, int nClientId );
    static std::uint32_t GetPeerAddress( TPeerHandle pPeer );
    static std::uint16_t GetPeerPort( TPeerHandle pPeer );
    // This end of the connection to the peer as the peer sees it: the
    // address the system sends to the peer from and this endpoint's port.
    // False when either is unknown.
    bool GetOwnEnd( TPeerHandle pPeer, std::uint32_t& nAddress, std::uint16_t& nPort ) const;
    // The connected peer with that client id, or null.
    TPeerHandle FindClient( int nClientId ) const;
    bool IsConnected( TPeerHandle pPeer ) const;
    int GetPeerLimit() const;

private:
    // Refuses a new connection over its address's limit; false when it was
    // refused.
    bool AdmitConnection( TPeerHandle pPeer );
    void DropUnadmitted();
    // Connections that never finish their handshake hold a slot until ENet
    // gives them up: on a listening endpoint they count to their address's
    // limit and go after the admission time.
    void DropHalfOpen();
    // A client whose attempts to connect went unanswered (this end was busy)
    // gives them up and tries again from the same port, and ENet numbers one
    // endpoint's attempts in turn: an attempt still half open while a newer
    // one from its address and port has come is forgotten at once, without
    // a word. Its answers, resent, would end the client's newer attempt
    // (ENet ends a connecting peer that hears another attempt's answer),
    // and a word of its end would reach the client's newer connection under
    // the same session number and end that.
    void ForgetGivenUpAttempts();
    // Looks at a datagram for a peer of this endpoint before the transport
    // takes it: false drops it whole (a packet in pieces from a connection
    // not admitted, a kind of packet this network never sends, a packet
    // too far ahead); else it sets how much the peer may hold.
    bool GuardIncoming();
    static int InterceptDatagram( _ENetHost* pHost, _ENetEvent* pEvent );
    // A connected peer silent past its limit (LimitSilence), ended and told
    // as a DISCONNECT event; false when there is none.
    bool EndSilentPeer( TNetEvent& Event );

    _ENetHost* _pHost = nullptr;
    // The port a listening endpoint is bound to (0: none).
    int _nPort = 0;
    bool _bFailed = false;
    int _nConnectionsPerAddress = 0;
    double _fAdmissionSeconds = 0.0;
    // Connections that have no client id yet, with the time they came.
    std::unordered_map<TPeerHandle, std::chrono::steady_clock::time_point> _Unadmitted;
    std::chrono::steady_clock::time_point _LastSweep;
    std::unordered_map<TPeerHandle, std::chrono::steady_clock::time_point> _Handshakes;
    std::chrono::steady_clock::time_point _LastHandshakeSweep;
    // The slots of attempts given up, oldest first, kept out of use
    // (GiveUpAttempt).
    std::deque<TPeerHandle> _GivenUp;
    std::size_t _nHoldPerPeer = DEFAULT_HOLD_PER_PEER;
    std::size_t _nHoldPerAddress = DEFAULT_HOLD_PER_ADDRESS;
    std::function<std::size_t( int )> _HoldPerClient;
    // The peer slots that connections from each address took, so that what
    // an address holds is summed without a walk over every slot (a slot
    // given to another address since is passed over).
    std::unordered_map<std::uint32_t, std::vector<TPeerHandle>> _PeersOf;
    // Peers' silence limits (LimitSilence), with when each was set.
    struct SSilenceLimit
    {
        int nMs = 0;
        std::chrono::steady_clock::time_point Since;
    };
    std::unordered_map<TPeerHandle, SSilenceLimit> _SilenceLimits;
    std::chrono::steady_clock::time_point _LastSilenceSweep;
};

// The receiving end of a payload sent in pieces: collects CONTROL_PIECE
// payloads, up to a limit, and puts them in front of the payload of the
// message that ends them.
class CControlPieces
{
public:
    explicit CControlPieces( std::size_t nLimit ) : _nLimit( nLimit ) {}
    // A piece (the packet with its header); false when the pieces together
    // pass the limit (they are dropped, and so is the message they end).
    bool AddPiece( const std::vector<std::uint8_t>& Packet );
    // The payload of the message that ends the pieces, whole; false when
    // the pieces passed the limit.
    bool Complete( const std::vector<std::uint8_t>& Packet, std::vector<std::uint8_t>& Payload );
    std::size_t GetSize() const { return _Data.size(); }

private:
    std::size_t _nLimit;
    std::vector<std::uint8_t> _Data;
    bool _bOverflow = false;
};

// Name resolution and local addresses. All give 0 or an empty text on
// failure.
std::uint32_t ResolveHostName( const CString& HostName );
CString AddressToText( std::uint32_t nAddress );
std::uint32_t AddressFromText( const CString& Text );
CString GetLocalHostName();
// The dotted text of the first address the host name resolves to.
CString GetLocalAddressText();
// The IPv4 addresses of this machine's interfaces that are up, loopback
// included, in the order the system lists them.
std::vector<std::uint32_t> GetInterfaceAddresses();

#endif
