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
// a password admits only a joiner that proves it, answering a challenge
// (wrong answers from one address come at a slowing pace), and a game its
// set-up's clients arrive in admits only requests that bring a set-up
// client's secret, one machine per secret; the client then speaks only as
// the players that secret names. One address holds at most the clients of
// a full game. Commands longer than a packet go to the clients in pieces.
//
// Everything the host keeps of a client (its address, secret, allowances)
// is part of the client's one record in the session, which goes with its
// connection. A client's commands other
// than chat are limited in rate and bytes, its chat lines in rate, and what
// the clients of one address add to the session's log is bounded; a
// client's command is checked again right before it is carried out and
// sent on. What a departed client had left of its allowances stays with its
// address: a machine that comes back, or another of that address, goes on
// from there instead of with full allowances.

#include "network/netendpoint.h"
#include "network/server.h"
#include "network/wireformat.h"

#include <array>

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
    bool GetClientSeatKey( int nClientId, TSeatSecret& Key ) const override;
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
    // A client admitted without a connection, and a packet of the commands
    // channel as if it came from that client (their fuzz target's doors).
    int AddClientWithoutConnection( std::uint32_t nAddress, std::uint16_t nPort );
    void ReceiveCommand( int nClientId, const std::vector<std::uint8_t>& Data );
    int GetPeerLimit() const { return _Endpoint.GetPeerLimit(); }
    // Most events handled in one update; the rest wait for the next.
    static constexpr int MAX_EVENTS_PER_UPDATE = 4096;

    // What one client may send: commands other than chat at most
    // COMMAND_BURST at once and COMMANDS_PER_SECOND after, their bytes at
    // most BYTE_BURST at once and BYTES_PER_SECOND after; what the clients
    // of one address add to the session's log at most LOG_BYTES_PER_ADDRESS
    // in all. The host drops what is beyond.
    static constexpr double COMMAND_BURST = 200.0;
    static constexpr double COMMANDS_PER_SECOND = 50.0;
    static constexpr double BYTE_BURST = 1024.0 * 1024.0;
    static constexpr double BYTES_PER_SECOND = 256.0 * 1024.0;
    static constexpr std::size_t LOG_BYTES_PER_ADDRESS = 8 * 1024 * 1024;
    // Most clients one address holds at once: the players of a full game.
    static constexpr int MAX_CLIENTS_PER_ADDRESS = 7;
    struct TCommandLimits
    {
        double _fBurst = COMMAND_BURST;
        double _fPerSecond = COMMANDS_PER_SECOND;
        double _fByteBurst = BYTE_BURST;
        double _fBytesPerSecond = BYTES_PER_SECOND;
        std::size_t _nLogBytesPerAddress = LOG_BYTES_PER_ADDRESS;
    };
    // Other limits than the defaults (for a test).
    void SetCommandLimits( const TCommandLimits& Limits ) { _Limits = Limits; }
    // The largest game state a joiner is sent (a larger one refuses the
    // join): what a client takes, MAX_GAME_STATE_SIZE, unless set lower.
    void SetGameStateLimit( std::size_t nBytes ) { _nGameStateLimit = nBytes; }
    // The client's record: whether it is there, what it may still send.
    bool HasClient( int nClientId ) const { return FindConnection( nClientId ) != nullptr; }
    // The allowances left behind by departed clients of the address.
    int GetParkedAllowanceCount( std::uint32_t nAddress ) const;
    // What the clients of the address have added to the log so far.
    std::size_t GetLogBytesOfAddress( std::uint32_t nAddress ) const;

    void OnClientGone( const CClientRecord& Client ) override;

protected:
    void OnClientCommandConfirmed( COrder& Order ) override;

private:
    // What the host keeps of the connection of an admitted client (part of
    // its record in the session); null when it has none.
    TClientConnection* FindConnection( int nClientId );
    const TClientConnection* FindConnection( int nClientId ) const;
    // Wrong passwords and wrong rejoin secrets of an address slow its next
    // tries.
    struct TGuesses
    {
        int _nFailures = 0;
        std::chrono::steady_clock::time_point _Next;
    };

    void CreateHost( std::uint32_t nAddress, int nMaxPeers, int nIncoming, int nOutgoing );
    void HandleControl( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data, bool bAcceptingRejoins );
    void HandleCommand( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data );
    void HandleCommandOf( int nId, std::uint32_t nAddress, std::uint16_t nPort, const std::vector<std::uint8_t>& Data );
    void HandleDisconnect( TPeerHandle pPeer );
    void AcceptClient( TPeerHandle pPeer, const std::optional<TSeatSecret>& Key );
    void AcceptRejoin( TPeerHandle pPeer, int nOldId );
    void DesignateTakeOverHost( int nClientId, std::uint32_t nAddress );
    // The seat secret a connection request brings, if any; false for a
    // malformed request.
    bool ReadSeatSecret( const std::vector<std::uint8_t>& Data, std::optional<TSeatSecret>& Secret ) const;
    // The seat key a (well-formed) connection request brings, if any.
    static std::optional<TSeatSecret> ReadSeatKey( const std::vector<std::uint8_t>& Data );
    // Whether what the joiner brought admits it to a game that admits by
    // set-up secrets (any joiner to one that does not); Secret: the
    // secret that admitted it.
    bool ProvesSeat( const std::optional<TSeatSecret>& Brought, std::optional<TSeatSecret>& Secret ) const;
    // Admits the peer when its seat secret does, else refuses it.
    void Admit( TPeerHandle pPeer, const std::optional<TSeatSecret>& Brought, const std::optional<TSeatSecret>& Key );
    void RefuseJoin( TPeerHandle pPeer );
    // Whether a rejoin request carries the secret of the client it names
    // (a wrong one slows the address's next tries).
    bool ProvesRejoin( TPeerHandle pPeer, int nOldId, const std::vector<std::uint8_t>& Data, bool bAcceptingRejoins );
    // How many commands a rejoining machine says it carried out.
    static long ReadRejoinCount( const std::vector<std::uint8_t>& Data );
    // Sends a returning machine the logged commands it has not carried out.
    void SendMissedCommands( TPeerHandle pPeer, long nExecuted );
    // Whether the address may try a password or secret now; a failed try
    // makes its next one wait, doubling up to a minute.
    bool MayGuess( std::uint32_t nAddress );
    void NoteWrongGuess( std::uint32_t nAddress );
    // Whether the client may send this non-chat command now (and counts it).
    bool TakeCommandAllowance( int nClientId, TClientConnection& Client, std::size_t nBytes );
    bool TakeChatAllowance( int nClientId ) override;
    // Keeps what a departed client had left for the next client of its
    // address; forgets what has filled up again since.
    void ParkAllowances( const TClientConnection& Client );
    // Whether the allowances have filled up again by now.
    bool IsFull( const TClientAllowances& Allowances ) const;
    // Sends the pairs (client id, rejoin secret) to the designated client.
    void SendSecretsToDesignated( const std::vector<int>& Clients );
    // The peer and its record, with its connection and full allowances.
    TClientConnection& AddClient( int nId, std::uint32_t nAddress, std::uint16_t nPort );
    static std::uint32_t NewSecret();
    void SendControl( TPeerHandle pPeer, std::uint32_t nType, std::uint32_t nValue );
    void BroadcastControl( std::uint32_t nType, std::uint32_t nValue );
    void BroadcastCommand( const CBlob& Command );

    CNetEndpoint _Endpoint;
    // The challenge each joining peer is to answer with the password.
    struct TChallenge
    {
        std::array<std::uint8_t, JOIN_CHALLENGE_SIZE> _Bytes;
        std::optional<TSeatSecret> _SeatSecret;
        std::optional<TSeatSecret> _SeatKey;
    };
    std::map<TPeerHandle, TChallenge> _Challenges;
    // What the key of this game's password is derived with, and the key
    // with the password it was derived from.
    std::array<std::uint8_t, JOIN_SALT_SIZE> _Salt{};
    std::optional<TJoinKey> _JoinKey;
    std::string _JoinKeyPassword;
    // The key of the game's password; null when it cannot be derived.
    const TJoinKey* GetJoinKey();
    int _nDesignatedClient = 0;
    std::map<std::uint32_t, TGuesses> _Guesses;
    std::map<std::uint32_t, std::size_t> _LogBytesOfAddress;
    // Departed clients' allowances by address, oldest first.
    std::map<std::uint32_t, std::vector<TClientAllowances>> _ParkedAllowances;
    TCommandLimits _Limits;
    std::size_t _nGameStateLimit = MAX_GAME_STATE_SIZE;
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
