#ifndef MORVANE_NETWORK_METASERVER_H
#define MORVANE_NETWORK_METASERVER_H

// CMetaServer: the listening side of the lobby server. It admits lobby
// clients with a version check and keeps the command packets they send,
// stamped with the sender, for the lobby server's message handler; it
// neither beats a tick nor designates a take-over host.
//
// Every connection is encrypted: a client offers a key exchange before it
// asks for admission, the server answers it signed with its long-term key,
// and every command packet either way is sealed with the connection's
// session keys (network/securechannel.h). A client that asks for admission
// without the exchange, or sends a packet that fails its check, is dropped.

#include "network/netendpoint.h"
#include "network/securechannel.h"
#include "network/server.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class CMetaServer : public CServer
{
public:
    // Binds to every local address for "localhost", else to the address the
    // host name resolves to.
    CMetaServer( CSession* pSession, const CString& HostName, int nPort, int nMaxPeers );
    ~CMetaServer() override;

    bool Connect( bool ) override { return true; }
    // Drops the client's connection.
    void KickClient( int nClientId ) override;
    // Asynchronous commands are replies to the one client named by their
    // recipient address and port; the others go to every client and are
    // executed here too.
    void PostOrder( COrder* pOrder ) override;
    void Update( bool bAcceptingRejoins ) override;
    int GetServerType() override { return SERVER_TYPE_LOBBY; }
    std::int64_t GetClientAddress( int nClientId ) override;
    bool GetClientRecord( int nClientId, CClientAddress& Record ) const override;
    void SendGameState( int nClientId ) override;
    void SendApplicationMessage( const CBlob& Message, int nClientId ) override;
    bool IsReady() const override { return _Endpoint.IsOpen(); }
    void WaitForTraffic( int nMaxMs ) override { _Endpoint.WaitForTraffic( nMaxMs ); }
    void SetPeerLimits( int nConnectionsPerAddress, double fAdmissionSeconds ) override
    {
        _Endpoint.SetPeerLimits( nConnectionsPerAddress, fAdmissionSeconds );
    }

    static constexpr int MAX_EVENTS_PER_UPDATE = 4096;
    // Milliseconds of silence from a client before the server pings it.
    static constexpr int LOBBY_PING_INTERVAL_MS = 2000;
    // Bytes that may wait towards one client (queued or unacknowledged)
    // before a reply is added; a client that lets more pile up, one that
    // does not read, is dropped.
    static constexpr std::size_t DEFAULT_MAX_QUEUED_BYTES = 8 * 1024 * 1024;
    void SetMaxQueuedBytes( std::size_t nBytes ) { _nMaxQueuedBytes = nBytes; }
    // What a connection may hold in packets not yet whole or handed over
    // (CNetEndpoint::SetHoldLimits): before its login, and after.
    static constexpr std::size_t LOBBY_HOLD_BEFORE_LOGIN = 64 * 1024;
    static constexpr std::size_t LOBBY_HOLD_PER_CONNECTION = 512 * 1024;
    // One asynchronous command to each of the clients at those addresses
    // and ports (a chat line to a channel's members): written once, sealed
    // for each. A client that has gone is skipped.
    void PostOrderTo( COrder& Order, const std::vector<std::pair<std::uint32_t, std::uint16_t>>& Recipients );
    // Whose long commands are joined from their pieces (the others' pieces
    // are dropped as they come): every admitted client's unless set.
    void SetPieceFilter( std::function<bool( int )> MayJoin ) { _MayJoinPieces = std::move( MayJoin ); }
    // A packet of the commands channel from an admitted client: a command,
    // or a piece of a long one, which is joined with the client's earlier
    // pieces. Whole commands wait for the lobby server's message handler.
    void ReceiveCommand( int nId, std::uint32_t nAddress, std::uint16_t nPort, const std::vector<std::uint8_t>& Data );
    // Peer slots that connections from the address hold.
    int CountConnectionsFrom( std::uint32_t nAddress ) const { return _Endpoint.CountConnections( nAddress ); }
    // Bytes held of long commands being joined, of every client.
    std::size_t GetHeldPieceBytes() const;

    // The long-term key pair the exchanges are signed with; a fresh one
    // until the host program gives its own.
    void SetIdentity( const CServerIdentity& Identity ) { _Identity = Identity; }
    const TServerKey& GetServerKey() const { return _Identity.GetPublicKey(); }

private:
    // Sends one packet of the commands channel sealed for the peer.
    bool SendSealed( TPeerHandle pPeer, const std::uint8_t* pData, std::size_t nSize );
    // Sends a written reply's packets to the peer, unless too much waits
    // for it already (it is dropped then).
    void SendReply( TPeerHandle pPeer, const std::vector<std::vector<std::uint8_t>>& Packets );
    void AnswerKeyOffer( TPeerHandle pPeer, const std::vector<std::uint8_t>& Offer );
    void AcceptClient( TPeerHandle pPeer );
    void SendControl( TPeerHandle pPeer, std::uint32_t nType, std::uint32_t nValue );
    // The admitted client at that address and port, or null.
    TPeerHandle FindClientPeer( std::uint32_t nAddress, std::uint16_t nPort ) const;
    static std::uint64_t AddressKey( std::uint32_t nAddress, std::uint16_t nPort )
    {
        return ( std::uint64_t( nAddress ) << 16 ) | nPort;
    }

    CNetEndpoint _Endpoint;
    std::map<int, CClientAddress> _Clients;
    // The admitted clients by address and port: a reply finds its peer
    // without a walk over every peer slot.
    std::unordered_map<std::uint64_t, TPeerHandle> _PeersByAddress;
    std::vector<CBlob> _SendQueue;
    // The pieces of long commands, by client.
    std::map<int, CCommandPieces> _Pieces;
    std::function<bool( int )> _MayJoinPieces;
    std::size_t _nMaxQueuedBytes = DEFAULT_MAX_QUEUED_BYTES;
    // Bytes waiting towards each peer that got replies: counted over ENet's
    // queues at most every QUEUE_COUNT_SECONDS, with the replies sent since
    // added, so that a client's long queue is not walked again for each
    // reply (a chat line to a channel is one reply to each member). The
    // count leaves out what was acknowledged since: it errs high, by what
    // one client may take in that time.
    struct CQueuedBytes
    {
        std::size_t nBytes = 0;
        std::chrono::steady_clock::time_point Counted;
    };
    static constexpr double QUEUE_COUNT_SECONDS = 0.1;
    std::unordered_map<TPeerHandle, CQueuedBytes> _QueuedBytes;
    CServerIdentity _Identity = CServerIdentity::Generate();
    // The session keys of every connection that made the exchange.
    std::unordered_map<TPeerHandle, CSecureChannel> _Channels;
};

#endif
