#ifndef MORVANE_NETWORK_CLIENTSERVER_H
#define MORVANE_NETWORK_CLIENTSERVER_H

// CClientServer: the transport of a machine that joins a game host or logs
// in to the lobby server. It connects to one server, asks for admission (or
// re-admission after a take-over), applies the server's control messages,
// turns the server's command packets into commands according to the
// session's state, and sends its machine's commands: asynchronous ones at
// once, all others in one batch at the end of each update. It also browses
// the local network for hosted games and asks a server for its type.
//
// Only the server's connection is listened to; everything else is dropped.

#include "network/netendpoint.h"
#include "network/server.h"
#include "network/wireformat.h"
#include "system/clock.h"

#include <map>
#include <memory>
#include <vector>

// Asks a server for its type without holding up its caller: each Poll
// services the question for at most the time given. A server that does not
// answer within TYPE_QUERY_WAIT seconds has type 0. Once answered, Close
// says goodbye without waiting: the closing service of the network layer
// sees the connection off. Dropped unclosed, the connection is reset.
class CServerTypeQuery
{
public:
    static constexpr double TYPE_QUERY_WAIT = 5.0;

    CServerTypeQuery( std::uint32_t nAddress, int nPort );
    ~CServerTypeQuery();
    CServerTypeQuery( const CServerTypeQuery& ) = delete;
    CServerTypeQuery& operator=( const CServerTypeQuery& ) = delete;

    // True once the type is known or the wait is over.
    bool Poll( int nTimeoutMs = 0 );
    int GetType() const { return _nType; }
    void Close();
    // True once closed (the time is not used: closing does not wait).
    bool PollClosed( int nTimeoutMs = 0 );

private:
    CNetEndpoint _Query;
    TPeerHandle _pPeer = nullptr;
    std::unique_ptr<CClock> _pClock;
    int _nType = 0;
    bool _bDone = false;
    bool _bClosed = false;
};

// What the LAN browse makes of the packets the hosts it asked send back:
// each host tells its session type and status, then its game's display
// name; a name that follows a status other than 0 lists the game, once per
// host. Each host's answers are its own (keyed by its address).
class CBrowseAnswers
{
public:
    // One packet of the control channel from the host at that address; a
    // game it completes is appended to Games (session name, port and host
    // text as given).
    void Take( std::uint32_t nSender, const std::vector<std::uint8_t>& Packet, const CString& SessionName, int nPort,
               const CString& HostText, std::vector<CSessionInfo>& Games );

private:
    struct TAnswer
    {
        int _nType = 0;
        int _nStatus = 0;
        // A host offers one game: what it sends after it is not read.
        bool _bListed = false;
    };
    std::map<std::uint32_t, TAnswer> _Answers;
};

class CClientServer : public CServer
{
public:
    // nFromAddress: the local address to send from (0: the system's choice).
    CClientServer( CSession* pSession, const CString& HostName, int nPort, int nMaxPeers, int nIncoming, int nOutgoing,
                   std::uint32_t nFromAddress = 0 );
    // Aims at the address; it also becomes the session's take-over value.
    CClientServer( CSession* pSession, std::uint32_t nAddress, int nPort, int nMaxPeers, int nIncoming, int nOutgoing,
                   std::uint32_t nFromAddress = 0 );
    ~CClientServer() override;

    // Waits for the connection (up to 3 s) and for admission (up to 30 s).
    bool Connect( bool bRejoin ) override;
    // The same between frames: BeginConnect starts it and each PollConnect
    // goes on with it without waiting (it updates the session while
    // admission is awaited).
    bool BeginConnect( bool bRejoin ) override;
    int PollConnect() override;
    void Disconnect() override;
    // The connection ends here without a word to the host, as when the
    // machine loses its network: the host notices by its time-out.
    void DropConnection();
    void PostOrder( COrder* pOrder ) override;
    void Update( bool bAcceptingRejoins ) override;
    int GetServerType() override;
    std::vector<CSessionInfo> FindGames() override;
    bool IsTickDue( std::uint16_t nTickStamp ) override;
    std::uint32_t GetAddress() override { return _nServerAddress; }
    double GetServerSilence() const override;
    bool IsReady() const override { return _Endpoint.IsOpen(); }
    void RequireServerKey( TServerKeyCheck Check ) override { _KeyCheck = std::move( Check ); }
    // Whether the commands travel encrypted.
    bool IsEncrypted() const { return _Channel.IsOpen(); }

    // What the LAN browse searches: the /24 networks of these addresses
    // (default: this machine's interface addresses), for this long.
    void SetBrowseAddresses( const std::vector<std::uint32_t>& Addresses ) { _BrowseAddresses = Addresses; }
    void SetBrowseTime( double fSeconds ) { _fBrowseTime = fSeconds; }

    static constexpr int MAX_EVENTS_PER_UPDATE = 4096;

    // A control message as if it came from the server (its fuzz target's
    // door).
    void ReceiveControl( const std::vector<std::uint8_t>& Data ) { HandleControl( Data ); }
    // How much of a payload in pieces this client holds now.
    std::size_t GetPiecesSize() const { return _Pieces.GetSize(); }
    // A packet of the commands channel, as if from the server.
    void ReceiveCommand( const std::vector<std::uint8_t>& Data ) { HandleCommand( Data ); }

private:
    void Open( int nIncoming, int nOutgoing, std::uint32_t nFromAddress = 0 );
    void SendControl( std::uint32_t nType, std::uint32_t nValue );
    void HandleControl( const std::vector<std::uint8_t>& Data );
    void HandleCommand( const std::vector<std::uint8_t>& Data );
    void SendQueuedOrders();
    // Sends the request for admission once the connection is made.
    void AskForAdmission();
    // Sends one packet of the commands channel, sealed when the lobby's
    // channel is required.
    void SendCommandPacket( const std::uint8_t* pData, std::size_t nSize );
    void FinishKeyExchange( const std::vector<std::uint8_t>& Data );
    // Ends the connection to a lobby that did not prove the key expected.
    void RefuseLobby();

    CNetEndpoint _Endpoint;
    int _nLastTick = 0;
    CString _HostName;
    TPeerHandle _pPeer = nullptr;
    TOrderList _SendQueue;
    int _nLastSentTick = 0;
    bool _bSentSincePost = true;
    std::uint32_t _nServerAddress = 0;
    std::unique_ptr<CClock> _pUpdateClock;
    bool _bRemoved = false;
    // Set once admission was asked for: commands may then overtake the
    // admission on the other channel and are held until the replay.
    bool _bAdmissionAsked = false;
    // The connection under way: waiting for the transport, then for
    // admission (or CONNECT_DONE, CONNECT_FAILED).
    static constexpr int CONNECT_PHASE_TRANSPORT = 10;
    static constexpr int CONNECT_PHASE_ADMISSION = 11;
    int _eConnectPhase = CONNECT_FAILED;
    bool _bRejoin = false;
    int _nConnectPolls = 0;
    std::unique_ptr<CClock> _pConnectClock;
    std::vector<std::uint32_t> _BrowseAddresses;
    double _fBrowseTime = 1.0;
    // A long game state or application message arriving in pieces.
    CControlPieces _Pieces{ std::size_t( MAX_GAME_STATE_SIZE ) };
    // A long command arriving in pieces.
    CCommandPieces _CommandPieces;
    // The lobby's encrypted channel: the check of the server's key, the
    // exchange under way, the open channel, and sealed packets that overtook
    // the server's reply on the other channel.
    TServerKeyCheck _KeyCheck;
    std::unique_ptr<CKeyExchange> _pKeyExchange;
    CSecureChannel _Channel;
    std::vector<std::vector<std::uint8_t>> _EarlySealed;
};

#endif
