#ifndef MORVANE_NETWORK_SERVER_H
#define MORVANE_NETWORK_SERVER_H

// CServer: the transport a session owns and drives once per frame. The game
// host (CHostServer), the client (CClientServer), the network-free local
// transport (CLocalServer) and the lobby listener (CMetaServer) derive from
// it.
//
// What a session relies on, each frame: Update services the network and
// turns received command packets into commands; GetReceivedOrders gives the
// commands to execute now, in order; ClearOrders empties that list.
// PostOrder may be called at any time between updates: the transport stamps
// the command with the session tick and sends, queues or delivers it.

#include "network/clientrecord.h"
#include "network/order.h"
#include "network/securechannel.h"
#include "network/sessioninfo.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CSession;

typedef std::vector<std::unique_ptr<COrder>> TOrderList;

// Server types reported by GetServerType.
constexpr int SERVER_TYPE_GAME = 3;
constexpr int SERVER_TYPE_LOBBY = 4;
constexpr int SERVER_TYPE_LINKED = 5;

class CServer
{
public:
    CServer( CSession* pSession, int nPort );
    virtual ~CServer();
    CServer( const CServer& ) = delete;
    CServer& operator=( const CServer& ) = delete;

    virtual bool Connect( bool bRejoin );
    // A connection made between frames: BeginConnect starts it (false when
    // it cannot start), PollConnect goes on with it without waiting and
    // says where it stands. A transport that connects at once is done (or
    // failed) after BeginConnect.
    enum EConnectResult
    {
        CONNECT_PENDING = 0,
        CONNECT_DONE = 1,
        CONNECT_FAILED = 2
    };
    virtual bool BeginConnect( bool bRejoin )
    {
        _nConnectResult = Connect( bRejoin ) ? CONNECT_DONE : CONNECT_FAILED;
        return _nConnectResult == CONNECT_DONE;
    }
    virtual int PollConnect() { return _nConnectResult; }
    virtual void Disconnect() {}
    // Takes ownership of the command.
    virtual void PostOrder( COrder* pOrder ) = 0;
    // Never waits for the network.
    virtual void Update( bool bAcceptingRejoins ) = 0;
    virtual TOrderList& GetReceivedOrders() { return _OrderList; }
    virtual int GetServerType() = 0;
    virtual std::vector<CSessionInfo> FindGames() { return {}; }
    virtual void ClearOrders() { _OrderList.clear(); }
    virtual void KickClient( int nClientId ) { (void)nClientId; }
    // The client's IPv4 address, -1 when unknown.
    virtual std::int64_t GetClientAddress( int nClientId ) { (void)nClientId; return -1; }
    // The seat key a host gave the client; false when it gave none.
    virtual bool GetClientSeatKey( int nClientId, TSeatSecret& Key ) const
    {
        (void)nClientId;
        (void)Key;
        return false;
    }
    // The record of an accepted client; false when there is none.
    virtual bool GetClientRecord( int nClientId, CClientAddress& Record ) const { (void)nClientId; (void)Record; return false; }
    virtual bool IsTickDue( std::uint16_t nTickStamp ) { (void)nTickStamp; return true; }
    virtual std::uint32_t GetAddress() { return 0; }
    virtual int GetPort() const { return _nPort; }
    // Sends the session's command log to the peer of that client id.
    virtual void SendGameState( int nClientId ) { (void)nClientId; }
    // {17, 0} followed by the message, to that client.
    virtual void SendApplicationMessage( const CBlob& Message, int nClientId ) { (void)Message; (void)nClientId; }
    // To that client only: the secret that admits it to the game its set-up
    // starts.
    virtual bool SendSeatSecret( int nClientId, const TSeatSecret& Secret )
    {
        (void)nClientId;
        (void)Secret;
        return false;
    }
    // Seconds since anything came from the server this client is connected
    // to (0 for a transport that has none).
    virtual double GetServerSilence() const { return 0.0; }
    // Clients re-admitted during a take-over.
    virtual int GetRejoinCount() const { return 0; }
    // False when the transport could not open its network endpoint.
    virtual bool IsReady() const { return true; }
    // Blocks until traffic arrives or nMaxMs have passed (a listening
    // server's idle loop); the base only sleeps.
    virtual void WaitForTraffic( int nMaxMs );
    // What a listening transport allows each peer (CNetEndpoint::SetPeerLimits).
    virtual void SetPeerLimits( int nConnectionsPerAddress, double fAdmissionSeconds )
    {
        (void)nConnectionsPerAddress;
        (void)fAdmissionSeconds;
    }
    // A client of the lobby: the connection is encrypted, and admitted only
    // once the server proved the long-term key that Check accepts. Set it
    // before connecting; transports that never reach a lobby ignore it.
    virtual void RequireServerKey( TServerKeyCheck Check ) { (void)Check; }
    // How many chat lines a client may send in a burst, and how many per
    // second after it; the host drops the lines beyond.
    void SetChatRate( double fBurst, double fPerSecond )
    {
        _fChatBurst = fBurst;
        _fChatPerSecond = fPerSecond;
    }
    static constexpr double DEFAULT_CHAT_BURST = 10.0;
    static constexpr double DEFAULT_CHAT_PER_SECOND = 2.0;

    // Commands held back until the session has replayed the game state, in
    // arrival order.
    TOrderList& GetAsynchronousOrders() { return _AsynchronousOrders; }
    // Asynchronous commands that arrived while synchronising.
    TOrderList& GetEarlyOrders() { return _EarlyOrders; }

    // Lobby command packets received by the lobby listener, still unread.
    void TakeReceivedMessages( std::vector<std::unique_ptr<CCommandPacket>>& Out );
    int GetReceivedMessageCount() const { return int( _ReceivedMessages.size() ); }

    CSession* GetSession() const { return _pSession; }

    // Called by the session right before it carries out a command this
    // transport released; false drops the command. A client's command the
    // host took in (TakeInClientCommand) is checked again here, against
    // the state the commands before it left: two clients cannot both take
    // what only one may have in one update.
    virtual bool ConfirmOrder( COrder& Order );
    // The session is about to free the record of a client that went: the
    // transport's last look at it (the host keeps what it had left of its
    // allowances and names another machine to take over).
    virtual void OnClientGone( const CClientRecord& Client ) { (void)Client; }

protected:
    // The host's checks of a command read from an accepted client: a
    // command claiming another sender, a host-only command and an invalid
    // one are refused (false, logged); an admitted one is stamped with the
    // client's id and has seen OnAcceptedByHost.
    bool AdmitClientCommand( COrder& Order, int nClientId );
    // The same checks without OnAcceptedByHost: the command is to be
    // checked again and accepted when it is carried out (ConfirmOrder).
    bool TakeInClientCommand( COrder& Order, int nClientId );
    // Forgets the commands awaiting their second check that the session
    // has taken (they are carried out or dropped by now): called at the
    // start of an update, while the released list holds those it has not.
    void ForgetCheckedCommands();
    // What the host does with a client's command that passed its second
    // check, before it is carried out (the game host sends it on).
    virtual void OnClientCommandConfirmed( COrder& Order ) { (void)Order; }

    // Whether the client may send one more chat line now (and counts it).
    virtual bool TakeChatAllowance( int nClientId );

    CSession* _pSession;
    int _nPort;
    int _nConnectResult = CONNECT_FAILED;
    double _fChatBurst = DEFAULT_CHAT_BURST;
    double _fChatPerSecond = DEFAULT_CHAT_PER_SECOND;
    // Clients' commands taken in and not yet checked a second time.
    std::vector<const COrder*> _AwaitingCheck;
    TOrderList _AsynchronousOrders;
    TOrderList _EarlyOrders;
    std::vector<std::unique_ptr<CCommandPacket>> _ReceivedMessages;
    TOrderList _OrderList;
};

#endif
