#ifndef MORVANE_NETWORK_METASERVER_H
#define MORVANE_NETWORK_METASERVER_H

// CMetaServer: the listening side of the lobby server. It admits lobby
// clients with a version check and keeps the command packets they send,
// stamped with the sender, for the lobby server's message handler; it
// neither beats a tick nor designates a take-over host.

#include "network/netendpoint.h"
#include "network/server.h"

#include <cstdint>
#include <map>
#include <unordered_map>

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

private:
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
};

#endif
