#ifndef MORVANE_NETWORK_SESSION_H
#define MORVANE_NETWORK_SESSION_H

// CSession: one game, set-up or lobby session as this machine takes part in
// it. It owns one transport (CServer) chosen by its mode and is the single
// door of every replicated change: PostOrder hands a command to the
// transport; Update, once per frame, lets the transport work and executes,
// in order, the commands it released, keeping a copy of each in the command
// log. A late joiner replays the host's log (Synchronize); when the host is
// lost, TakeOverHosting makes the designated machine the new host and
// reconnects the others to it.

#include "foundation/listenerlist.h"
#include "foundation/session.h"
#include "foundation/symboltable.h"
#include "foundation/version.h"
#include "network/clientrecord.h"
#include "network/order.h"
#include "network/sessioninfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class CAICommandList;
class CServer;

// Connection states.
enum ESessionState
{
    SESSION_DISCONNECTED = 0,
    SESSION_CONNECTING = 2,
    SESSION_FAILED = 3,
    SESSION_CONNECTED = 4,
    SESSION_ASYNCHRONOUSLY_CONNECTED = 5,
    SESSION_SYNCHRONISING = 6,
    SESSION_REFUSED = 7,
    SESSION_REMOVED = 8,
    SESSION_BANNED = 9,
    SESSION_WRONG_VERSION = 10
};

// Notification codes.
enum ENetworkNotification
{
    NOTIFY_CONNECTED = 0,
    NOTIFY_REFUSED = 2,
    NOTIFY_SERVER_LOST = 3,
    NOTIFY_TAKING_OVER = 4,
    NOTIFY_CLIENTS_LOST = 5,
    NOTIFY_CLIENT_JOINED = 6,
    NOTIFY_CONNECTION_FAILED = 7,
    NOTIFY_SYNCHRONISING = 8,
    NOTIFY_REMOVED = 9,
    NOTIFY_TAKE_OVER_FAILED = 11,
    // A machine lost in a take-over came back later, proven by its secret
    // (GetRejoinedClient names it).
    NOTIFY_CLIENT_REJOINED = 12
};

// Session types.
enum ESessionType
{
    SESSION_TYPE_CLIENT = 2,
    SESSION_TYPE_HOST = 3,
    SESSION_TYPE_LOBBY_SERVER = 4,
    SESSION_TYPE_LOCAL = 5
};

class CSessionListener
{
public:
    virtual ~CSessionListener() {}
    virtual void OnNetworkNotification( int nCode ) = 0;
    virtual void OnApplicationMessage() {}
};

class CSession : public CIDSession, public CListenerList<CSessionListener>
{
public:
    // From explicit values: mode 0 client, 1 host, 2 local, anything else
    // the lobby listener (on port 1634 with up to 10000 peers).
    CSession( const CString& SessionName, const CString& HostName, int nMode, int nPort, int nMaxPeers,
              int nIncomingBandwidth, int nOutgoingBandwidth, const CVersion& Version );
    // From a description; its basic type must be one of the four modes
    // (CSessionInfo::HasKnownBasicType): callers refuse other descriptions.
    // An unknown basic type gives a local session that reports failure.
    explicit CSession( const CSessionInfo& Info );
    ~CSession() override;

    // Hands the command to the transport, which owns it from then on. The
    // second argument is not used.
    void PostOrder( COrder* pOrder, int nUnused = 0 );
    // The per-frame pump; false only in the failure states (3 and 7).
    bool Update();
    // Replays the received game state, then the commands that arrived after
    // it, in arrival order.
    void Synchronize();
    bool Connect();
    // The same between frames: BeginConnect starts the connection, each
    // PollConnect goes on with it without waiting and gives
    // CServer::CONNECT_PENDING, CONNECT_DONE or CONNECT_FAILED (as Connect's
    // result; the state says why).
    bool BeginConnect();
    int PollConnect();
    void Disconnect();
    void TakeOverHosting();

    // Commands that a computer player posts on another thread through a
    // list linked to this one are taken at the start of every update and
    // posted here as the host's own (sender: this machine's client id,
    // issuing seat: the poster's seat). Only a host or local session takes
    // them; any other drops them with a log line. The list is not owned and
    // must be detached before it goes.
    void AttachCommandList( CAICommandList* pList );
    void DetachCommandList( CAICommandList* pList );

    // Replaces the transport by a linked transport over the own list,
    // linked with the partner's list when one is given (CLinkedServer). The
    // host side hosts the session; the other side is its client, numbered
    // by the host side, and connects with Connect like any client.
    void UseLinkedTransport( CAICommandList* pOwnList, CAICommandList* pPartnerList, bool bHostSide );

    // Listeners.
    void NotifyListeners( int nCode );

    // State and identity.
    void SetState( int nState );
    int GetState() const { return _nState; }
    bool IsConnected() const { return _nState == SESSION_CONNECTED; }
    int GetSessionType() const { return _nSessionType; }
    bool IsHost() const;
    int GetClientId() const { return _nClientId; }
    void SetClientId( int nId ) { _nClientId = nId; }
    int NextCounter() { return _nNextClientId++; }
    void SetNextClientId( int nId ) { _nNextClientId = nId; }
    int GetTick() const { return _nTick; }
    void SetTick( int nTick ) { _nTick = nTick; }
    CSessionInfo& GetSessionInfo() { return _Info; }
    CVersion& GetVersion() { return _Version; }
    const CString& GetHostName() const { return _HostName; }
    int GetMaxPeers() const { return _nMaxPeers; }
    CServer* GetServer() const { return _pServer.get(); }
    // On a client: seconds since anything came from the host (0 when this
    // machine hosts or is not connected). A host that stops answering is
    // told by this well before its connection counts as lost.
    double GetHostSilence() const;

    // Host take-over.
    void SetTakeOverValue( std::uint32_t nAddress ) { _nTakeOverAddress = nAddress; }
    std::uint32_t GetTakeOverValue() const { return _nTakeOverAddress; }
    void ResetTakeOverValue() { _nTakeOverAddress = 0; }
    void SetDesignatedHost() { _bDesignatedHost = true; }
    bool IsDesignatedHost() const { return _bDesignatedHost; }
    // The client id of the machine designated to take over hosting, as
    // the host last named it (0: none).
    void SetDesignatedClient( int nId ) { _nDesignatedClient = nId; }
    int GetDesignatedClient() const { return _nDesignatedClient; }
    // The client id of the machine that hosts the session now.
    int GetHostId() const { return _nHostId; }
    void SetServerLost() { _bServerLost = true; }
    // Lobby sessions call it before connecting; a client session also calls
    // it itself once the lobby server checks its version.
    void DisableHostTakeOver() { _bTakeOverAllowed = false; }
    bool IsTakeOverAllowed() const { return _bTakeOverAllowed; }

    // What proves a rejoining client is the one that left: its own secret
    // (from the host that admitted it), and on the designated machine the
    // secret of every client.
    void SetRejoinSecret( std::uint32_t nSecret ) { _nRejoinSecret = nSecret; }
    std::uint32_t GetRejoinSecret() const { return _nRejoinSecret; }
    void SetPeerSecret( int nId, std::uint32_t nSecret );
    bool IsPeerSecret( int nId, std::uint32_t nSecret ) const { return nSecret != 0 && GetPeerSecret( nId ) == nSecret; }
    // The secret known for the client, 0 when none.
    std::uint32_t GetPeerSecret( int nId ) const;
    // On a host that took over: the machines that did not come back within
    // the take-over's wait may still come back later, each with the secret
    // it had. IsLateRejoinSecret tells whether the id awaits so and the
    // secret is its own; RestoreLatePeer gives the peer back what the
    // session kept of it (its secret, name and seats) and makes it no
    // longer awaited.
    bool IsLateRejoinSecret( int nId, std::uint32_t nSecret ) const;
    void RestoreLatePeer( int nId );
    // The client that came back last (notification 12).
    int GetRejoinedClient() const { return _nRejoinedClient; }
    void SetRejoinedClient( int nId ) { _nRejoinedClient = nId; }
    // The logged commands carried out after the first nExecuted commands
    // of the session, oldest first: what a machine that carried out
    // nExecuted commands before it lost its host has missed since (chat
    // lines that left the log excepted).
    std::vector<const COrder*> GetCommandsAfter( long nExecuted ) const;
    // On a host that took over: how many commands it had carried out then.
    // A machine that carried out more came back from commands this one
    // never received, and is refused.
    long GetExecutedAtTakeOver() const { return _nExecutedAtTakeOver; }
    // On a client: its rejoin was refused because it had carried out more
    // of the lost host's commands than the machine that took over.
    void SetRejoinRefusedAhead() { _bRejoinRefusedAhead = true; }
    bool WasRejoinRefusedAhead() const { return _bRejoinRefusedAhead; }

    // From a set-up to its game. On the set-up's host: gives each client a
    // new secret of its own (to that client only) for the players it holds;
    // the result is what the game's host admits (TAdmission::_Seats). On a
    // client: the secret its set-up's host gave it, if any, which its game
    // session brings (TAdmission::_SeatSecret).
    std::map<TSeatSecret, std::vector<CString>> HandOutSeatSecrets(
        const std::map<int, std::vector<CString>>& PlayersOfClient );
    void SetSeatSecret( const TSeatSecret& Secret ) { _SeatSecret = Secret; }
    const std::optional<TSeatSecret>& GetSeatSecret() const { return _SeatSecret; }
    // On a game's host that admits by seat secrets: the players the client
    // was admitted as; null for a client admitted otherwise (or unknown).
    const std::vector<CString>* GetSeatsOfClient( int nId ) const;
    void SetSeatsOfClient( int nId, const std::vector<CString>& Players );
    bool AdmitsBySeat() const { return _Info.GetAdmission()._bBySeat; }

    // Peers, kicks and bans. Adding a peer makes its record (or keeps the
    // one kept for it across a take-over; a take-over's host learns the
    // records of the machines it expects back with their secrets).
    void AddPeer( int nId );
    void GetPeers( std::vector<int>& Out ) const { Out.insert( Out.end(), _Peers.begin(), _Peers.end() ); }
    const std::vector<int>& GetPeerList() const { return _Peers; }
    bool HasPeer( int nId ) const;
    // Removes every entry of the id (each one is noted as lost) and frees
    // the peer's record; returns the first remaining peer id, 0 when none.
    int RemovePeer( int nId );
    // The record of a client of the session (this machine's own too);
    // null when there is none: it never joined or it has gone.
    CClientRecord* FindClient( int nId );
    const CClientRecord* FindClient( int nId ) const;
    // No client plays the player any more, nor does one that comes back
    // after a take-over.
    void ReleasePlayer( const CString& PlayerName );
    // Every record, by client id.
    const std::map<int, CClientRecord>& GetClients() const { return _Clients; }
    std::map<int, CClientRecord>& GetClients() { return _Clients; }
    // The latest lost peers, oldest first: at most MAX_LOST_RECORDS.
    std::vector<int>& GetLostClients() { return _LostClients; }
    static constexpr std::size_t MAX_LOST_RECORDS = 64;
    // How many peers were ever noted as lost (the list keeps the latest):
    // the ones since an earlier count are the list's last
    // GetLostClientCount() - nEarlier entries.
    long GetLostClientCount() const { return _nLostDropped + long( _LostClients.size() ); }
    struct TConnection
    {
        std::uint32_t _nAddress;
        std::uint16_t _nPort;
    };
    void AddLostConnection( int nId, std::uint32_t nAddress, std::uint16_t nPort );
    bool TakeLostConnection( int nId, TConnection& Connection );
    // The address and port recorded for an accepted client (host and lobby
    // listener); false when the client is unknown.
    bool GetPeerAddress( int nId, TConnection& Connection ) const;
    void KickClient( int nId );
    // Bans the client's person: the seat key the host gave its machine, or
    // its address when the host has no key of it. The host's KickClient
    // then tells that client it was banned, not only removed.
    void BanClient( int nId );
    bool IsBanned( std::uint32_t nAddress ) const;
    bool IsSeatKeyBanned( const TSeatSecret& Key ) const;
    // Whether that client of this host is banned (by key or address).
    bool IsClientBanned( int nId ) const;
    // On a client: the seat key its host gave it, which it brings back
    // when it joins that host again.
    void SetSeatKey( const TSeatSecret& Key ) { _SeatKey = Key; }
    const std::optional<TSeatSecret>& GetSeatKey() const { return _SeatKey; }
    // On a client: the host removed this machine with a ban.
    void SetBannedByHost() { _bBannedByHost = true; }
    bool WasBannedByHost() const { return _bBannedByHost; }
    // The name a client plays under (learnt from the player list); the
    // host writes it into that client's chat messages. Only a peer of the
    // session has one; unknown ids give the id in digits.
    void SetPeerName( int nId, const CString& Name );
    CString GetPeerName( int nId ) const;
    // The name a client of the session plays under, or played under when
    // it was lost lately (the latest MAX_LOST_RECORDS); empty when unknown.
    CString GetClientName( int nId ) const;

    // Forwarders to the transport.
    std::uint32_t GetAddress() const;
    int GetPort() const;
    int GetServerType();
    std::vector<CSessionInfo> FindGames( int nType );
    void SendApplicationMessage( const CBlob& Message, int nClientId );
    bool HasIncomingCommands() const;
    std::vector<std::unique_ptr<CCommandPacket>> TakeIncomingCommands();
    bool HasReceivedPackets() const { return HasIncomingCommands(); }
    std::vector<std::unique_ptr<CCommandPacket>> TakeReceivedPackets() { return TakeIncomingCommands(); }

    // Application messages (control message 17).
    void AddApplicationMessage( const CBlob& Message );
    std::vector<CBlob>& GetApplicationMessages() { return _ApplicationMessages; }

    // Objects made known by name to every reader of this session's commands.
    void RegisterReaderObject( const CString& Name, void* pObject );
    void AddNamedObject( const CString& Name, void* pObject ) { RegisterReaderObject( Name, pObject ); }
    // The same, replacing an earlier object of that name.
    void SetNamedValue( const CString& Name, void* pObject ) { _ReaderObjects.Set( Name, pObject ); }
    // A number as a named value; readers take it back as the entry's value
    // (std::intptr_t( Symbols.Get( Name ) )).
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    void SetNamedValue( const CString& Name, T nValue )
    {
        SetNamedValue( Name, reinterpret_cast<void*>( static_cast<std::intptr_t>( nValue ) ) );
    }
    const CSymbolTable& GetReaderObjects() const { return _ReaderObjects; }

    // The command log. It keeps the latest MAX_LOGGED_CHAT lines of chat
    // and every other command.
    const std::vector<std::unique_ptr<COrder>>& GetExecutedOrders() const { return _ExecutedOrders; }
    static constexpr int MAX_LOGGED_CHAT = 100;
    // How many commands this session has carried out and logged, chat lines
    // that left the log included.
    long GetExecutedCount() const { return _nExecutedCount; }
    // The game state written from the log: `commandlist` = { ... }, or
    // nothing for an empty log.
    CBlob WriteGameState() const;
    void SetGameState( CBlob&& GameState );
    bool HasGameState() const { return _pGameState != nullptr; }

    // The lobby record of a game opened from the lobby (owned; the lobby's
    // hosted-game record, which the engine knows as a persistent object).
    void SetHostedGame( CPersistent* pRecord ) { _pHostedGame.reset( pRecord ); }
    CPersistent* GetHostedGame() const { return _pHostedGame.get(); }
    void SetGameRecord( CPersistent* pRecord ) { SetHostedGame( pRecord ); }
    CPersistent* GetGameRecord() const { return _pHostedGame.get(); }
    CPersistent* GetCurrentGame() const { return _pHostedGame.get(); }

    // The client id of the client accepted last (notification 6).
    int GetNewPeerIndex() const { return _nNewPeerIndex; }
    void SetNewPeerIndex( int nIndex ) { _nNewPeerIndex = nIndex; }

    // How many times Synchronize pumped the session (diagnostics).
    int GetReplayUpdateCount() const { return _nReplayUpdates; }

private:
    void CreateTransport( int nMode, std::uint32_t nAddress );
    void ExecuteAndLog( std::unique_ptr<COrder> pOrder );
    void HandleServerLost();
    void NoteLost( int nId, const CString& Name );
    // The one place a client's record is freed: the transport takes its
    // last look and the record goes. Gives the name it played under.
    CString ForgetClient( int nId );
    void PostAttachedCommands();

    bool _bServerLost = false;
    bool _bBannedByHost = false;
    CSymbolTable _ReaderObjects;
    int _nState = SESSION_DISCONNECTED;
    int _nSessionType = SESSION_TYPE_LOCAL;
    std::unique_ptr<CServer> _pServer;
    bool _bDesignatedHost = false;
    std::uint32_t _nTakeOverAddress = 0;
    int _nTick = 0;
    std::vector<int> _Peers;
    int _nNextClientId = 2;
    int _nClientId = HOST_CLIENT_ID;
    // The client id of the machine that hosts: the first host's, then the
    // machine's that took over.
    int _nHostId = HOST_CLIENT_ID;
    int _nDesignatedClient = 0;
    std::vector<int> _LostClients;
    long _nLostDropped = 0;
    std::map<int, CString> _LostNames;
    std::map<int, TConnection> _LostConnections;
    // One record per client, made when the peer is added (or its secret
    // learnt) and freed when it goes (ForgetClient); kept across a
    // take-over for the machines expected back.
    std::map<int, CClientRecord> _Clients;
    // After a take-over: what was kept of the machines that may come back
    // later (their records went when they were lost).
    std::map<int, CClientRecord> _AwaitedLate;
    int _nRejoinedClient = 0;
    std::uint32_t _nRejoinSecret = 0;
    std::optional<TSeatSecret> _SeatSecret;
    CString _HostName;
    int _nPort = 0;
    int _nMode = SESSION_MODE_LOCAL;
    int _nMaxPeers = 0;
    int _nIncomingBandwidth = 0;
    int _nOutgoingBandwidth = 0;
    std::vector<std::unique_ptr<COrder>> _ExecutedOrders;
    // The number of each logged command in the order carried out (1 for
    // the first), side by side with the log.
    std::vector<long> _ExecutedNumbers;
    int _nLoggedChat = 0;
    long _nExecutedCount = 0;
    long _nExecutedAtTakeOver = 0;
    bool _bRejoinRefusedAhead = false;
    std::vector<std::uint32_t> _BannedAddresses;
    std::vector<TSeatSecret> _BannedKeys;
    std::optional<TSeatSecret> _SeatKey;
    std::vector<CBlob> _ApplicationMessages;
    std::unique_ptr<CBlob> _pGameState;
    CSessionInfo _Info;
    std::unique_ptr<CPersistent> _pHostedGame;
    bool _bTakeOverAllowed = true;
    bool _bHostedByTakeOver = false;
    bool _bTakingOver = false;
    CVersion _Version;
    int _nNewPeerIndex = -1;
    int _nReplayUpdates = 0;
    std::vector<CAICommandList*> _CommandLists;
};

#endif
