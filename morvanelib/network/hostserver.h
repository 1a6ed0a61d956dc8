#ifndef MORVANE_NETWORK_HOSTSERVER_H
#define MORVANE_NETWORK_HOSTSERVER_H

// CHostServer: the transport of the machine that hosts a game. It admits
// clients (and refuses banned ones), numbers them, tells every client who
// else is in the session, keeps one client designated to take over hosting,
// sequences every replicated command, beats the session tick and answers
// the server-type query and the LAN browse.
//
// The host is the authority: it stamps every received command with the
// sending client's id, takes commands only from accepted peers, refuses
// host-only commands from clients and commands that claim another sender,
// and executes each update's commands in the order it broadcasts them: its
// own first, then the clients' in arrival order.
//
// Admission is the host's own check (its session's TAdmission): a game with
// a password admits only a connection request that brings it (wrong tries
// from one address come at a slowing pace), and a game its set-up's clients
// arrive in admits only requests that bring a set-up client's secret, one
// machine per secret; the client then speaks only as the players that
// secret names. Commands longer than a packet go to the clients in pieces.

#include "network/netendpoint.h"
#include "network/server.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>

class CHostServer : public CServer
{
public:
    // Binds to every local address for "localhost", else to the address
    // the host name resolves to.
    CHostServer( CSession* pSession, const CString& HostName, int nPort, int nMaxPeers, int nIncoming, int nOutgoing );
    CHostServer( CSession* pSession, std::uint32_t nAddress, int nPort, int nMaxPeers, int nIncoming, int nOutgoing );
    ~CHostServer() override;

    bool Connect( bool ) override { return true; }
    void PostOrder( COrder* pOrder ) override;
    void Update( bool bAcceptingRejoins ) override;
    TOrderList& GetReceivedOrders() override;
    int GetServerType() override { return SERVER_TYPE_GAME; }
    void KickClient( int nClientId ) override;
    std::int64_t GetClientAddress( int nClientId ) override;
    bool GetClientRecord( int nClientId, CClientAddress& Record ) const override;
    std::uint32_t GetAddress() override;
    void SendGameState( int nClientId ) override;
    void SendApplicationMessage( const CBlob& Message, int nClientId ) override;
    int GetRejoinCount() const override { return _nRejoinCount; }
    bool IsReady() const override { return _Endpoint.IsOpen(); }
    bool SendSeatSecret( int nClientId, const TSeatSecret& Secret ) override;
    void SetPeerLimits( int nConnectionsPerAddress, double fAdmissionSeconds ) override
    {
        _Endpoint.SetPeerLimits( nConnectionsPerAddress, fAdmissionSeconds );
    }

    int GetDesignatedClient() const { return _nDesignatedClient; }
    // A control message as if it came from the peer (its fuzz target's door).
    void ReceiveControl( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data ) { HandleControl( pPeer, Data, false ); }
    int GetPeerLimit() const { return _Endpoint.GetPeerLimit(); }
    // Most events handled in one update; the rest wait for the next.
    static constexpr int MAX_EVENTS_PER_UPDATE = 4096;

private:
    void CreateHost( std::uint32_t nAddress, int nMaxPeers, int nIncoming, int nOutgoing );
    void HandleControl( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data, bool bAcceptingRejoins );
    void HandleCommand( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data );
    void HandleDisconnect( TPeerHandle pPeer );
    void AcceptClient( TPeerHandle pPeer );
    void AcceptRejoin( TPeerHandle pPeer, int nOldId );
    void DesignateTakeOverHost( int nClientId, std::uint32_t nAddress );
    // Whether a connection request brings what this game asks of a joiner
    // (its password, a set-up client's secret); Secret: the seat secret
    // that admitted it, if any.
    bool ProvesAdmission( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data, std::optional<TSeatSecret>& Secret );
    // Whether a rejoin request carries the secret of the client it names.
    bool ProvesRejoin( int nOldId, const std::vector<std::uint8_t>& Data ) const;
    static std::uint32_t NewSecret();
    void SendControl( TPeerHandle pPeer, std::uint32_t nType, std::uint32_t nValue );
    void BroadcastControl( std::uint32_t nType, std::uint32_t nValue );
    void BroadcastCommand( const CBlob& Command );

    CNetEndpoint _Endpoint;
    std::map<int, CClientAddress> _Clients;
    int _nDesignatedClient = 0;
    // Clients whose commands the host has carried out: only they take over.
    std::set<int> _Participants;
    // The seat secret each present client was admitted with: one machine
    // at a time holds a set-up client's seats.
    std::map<int, TSeatSecret> _SecretOfClient;
    // Wrong passwords per address slow that address's next tries.
    struct TPasswordTries
    {
        int _nFailures = 0;
        std::chrono::steady_clock::time_point _Next;
    };
    std::map<std::uint32_t, TPasswordTries> _PasswordTries;
    int _nRejoinCount = 0;
    int _nTickPeriod = 10;
    int _nUpdateCounter = 0;
    // Own commands posted since the last update: their encodings and the
    // copies to execute here when they are broadcast.
    std::vector<CBlob> _SendQueue;
    TOrderList _HeldOrders;
    // Clients' commands accepted during this update, in arrival order.
    TOrderList _ClientOrders;
};

#endif
