#ifndef PALANDRY_MAPSCREEN_INGAMELOBBYCONNECTION_H
#define PALANDRY_MAPSCREEN_INGAMELOBBYCONNECTION_H

// CIngameLobbyConnection: a game started from the lobby stays logged in to
// the lobby while it is played. It logs in again over a session of its own
// with the ticket of the player's lobby login (the password itself is kept
// nowhere), keeps the login alive and tells when the lobby is gone. The
// game does not depend on it: a lobby that is unreachable or lost leaves a
// working game as it is.
//
// On the machine that hosts the game (its lobby creator), the connection
// reports the game's progress to the lobby: after every phase the game as
// it stands (`updategame`), and once the game has ended its result
// (`updategamestatus`: the winner, or the players of a draw). It finds the
// game through the game world of the game's session. The players of the
// result are named by their lobby accounts: each joining machine tells the
// host its account in the game's session, and the host believes only what
// its lobby accounts (CLobbyAccounts) allow.

#include <memory>

#include "foundation/string.h"
#include "gamemodel/palandrytime.h"
#include "network/session.h"

class CGameWorld;
class CLobbyAccounts;
class Match;

class CIngameLobbyConnection : public CSessionListener
{
public:
    static constexpr const char* SESSION_NAME = "METASERVER_INGAME_CLIENTSESSION";
    static constexpr double KEEPALIVE_INTERVAL = 10.0;

    // The lobby server's host and port (the game settings'); name and
    // ticket: the player's lobby identity.
    CIngameLobbyConnection( const CString& Host, int nPort, const CString& Name, const CString& Ticket );
    ~CIngameLobbyConnection() override;
    CIngameLobbyConnection( const CIngameLobbyConnection& ) = delete;
    CIngameLobbyConnection& operator=( const CIngameLobbyConnection& ) = delete;

    // Connects and logs in; false when the lobby is not reached. Tried once.
    bool Connect( double fNow );
    // A keepalive when one is due, the host's reports of its game, then the
    // session's traffic.
    void Update( double fNow );
    // Whether the lobby was lost since the last call; true once per loss.
    bool TakeLost();
    bool IsLoggedIn() const { return _bLoggedIn; }
    int GetKeepAlivesSent() const { return _nKeepAlives; }
    int GetUpdatesSent() const { return _nUpdates; }
    // Updates not sent since the game had outgrown what the lobby takes.
    int GetUpdatesTooLarge() const { return _nUpdatesTooLarge; }
    bool IsResultSent() const { return _bResultSent; }
    CSession* GetSession() const { return _pSession.get(); }
    // The session the game is played in: a joining machine tells the host
    // its lobby account through it.
    void SetGameSession( CSession* pGameSession ) { _pGameSession = pGameSession; }
    // On the host, once the game has been seen: whose account each player is.
    CLobbyAccounts* GetAccounts() const { return _pAccounts.get(); }
    int GetAccountClaimsSent() const { return _nClaims; }

    void OnNetworkNotification( int nCode ) override;

    // The session the lobby game is played in (the lobby screen names it
    // when the game starts).
    static void SetGameSessionName( const CString& Name ) { s_GameSessionName = Name; }
    static const CString& GetGameSessionName() { return s_GameSessionName; }

private:
    // The reports of a host: the game after a new phase, the result once.
    void ReportProgress();
    // A joining machine's account, told to the host when the game is first
    // seen and again after every phase and every keepalive interval (a host
    // that had not set up its accounts yet dropped the earlier one).
    void TellAccount( double fNow );
    void SendGame( int nIdentity, const Match& Game );
    void SendResult( int nIdentity, Match& Game );

    std::unique_ptr<CSession> _pSession;
    CSession* _pGameSession = nullptr;
    std::unique_ptr<CLobbyAccounts> _pAccounts;
    TPalandryTime _ClaimTurn;
    double _fLastClaim = 0.0;
    int _nClaims = 0;
    CString _Name;
    CString _Ticket;
    double _fLastMessage = 0.0;
    int _nKeepAlives = 0;
    int _nUpdates = 0;
    int _nUpdatesTooLarge = 0;
    bool _bLoggedIn = false;
    bool _bTurnSeen = false;
    bool _bResultSent = false;
    TPalandryTime _LastTurn;
    bool _bLost = false;

    static inline CString s_GameSessionName = CString( "MapControllerSession" );
};

#endif
