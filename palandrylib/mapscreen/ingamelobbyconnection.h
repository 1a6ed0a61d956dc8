#ifndef PALANDRY_MAPSCREEN_INGAMELOBBYCONNECTION_H
#define PALANDRY_MAPSCREEN_INGAMELOBBYCONNECTION_H

// CIngameLobbyConnection: a game started from the lobby stays logged in to
// the lobby while it is played. It logs in again over a session of its own
// with the ticket of the player's lobby login (the password itself is kept
// nowhere), keeps the login alive and tells when the lobby is gone. The
// game does not depend on it: a lobby that is unreachable or lost leaves a
// working game as it is. A lost lobby is looked for again, at a slowing
// pace, between frames (a frame never waits for a lobby that is down); once
// it answers, the game logs in again with the same ticket and sends what
// waited. A login the lobby ended (logged in elsewhere, banned) is not
// tried again.
//
// On the machine that hosts the game (its lobby creator's, or after a
// take-over the machine that took the game over), the connection reports
// the game's progress to the lobby: after every phase the game as it
// stands (`updategame`, in pieces once it outgrows a packet). On every
// player's machine, once the game has ended, it reports the result for the
// player's own account (`gameresult`: the turn, the winning nation or the
// nations of a draw, and the nations this machine's people played), which
// waits for the lobby if it is away; the lobby counts it once the players'
// reports agree. A host that quits its game reports no result (nobody
// reached one; a ladder player who stayed loses nothing), unless every
// person agreed to a draw. It finds the game through the game world of the
// game's session. Each joining machine tells the host its lobby account in
// the game's session, and the host believes only what its lobby accounts
// (CLobbyAccounts) allow.

#include <map>
#include <memory>

#include "foundation/string.h"
#include "gamemodel/palandrytime.h"
#include "gameworld/gameworld.h"
#include "lobby/gamecommands.h"
#include "network/session.h"

class CLobbyAccounts;
class CServerTypeQuery;
class COrder;
class Match;

class CIngameLobbyConnection : public CSessionListener, private CGameWorldListener
{
public:
    static constexpr const char* SESSION_NAME = "METASERVER_INGAME_CLIENTSESSION";
    static constexpr double KEEPALIVE_INTERVAL = 10.0;
    // The first look for a lost lobby, doubling up to the last.
    static constexpr double FIRST_RETRY = 2.0;
    static constexpr double LAST_RETRY = 60.0;
    // A lobby game's update is never larger.
    static constexpr int MAX_UPDATE_SIZE = 4 * 1024 * 1024;

    // What the game screen tells the player about the lobby (localisation
    // keys); none while all is well.
    enum EMessage
    {
        MESSAGE_NONE,
        MESSAGE_LOBBY_LOST,
        MESSAGE_LOGGED_IN_ELSEWHERE,
        MESSAGE_BANNED,
        MESSAGE_LOBBY_FULL,
        MESSAGE_LOGIN_REFUSED
    };

    // The lobby server's host and port (the game settings'); name and
    // ticket: the player's lobby identity.
    CIngameLobbyConnection( const CString& Host, int nPort, const CString& Name, const CString& Ticket );
    ~CIngameLobbyConnection() override;
    CIngameLobbyConnection( const CIngameLobbyConnection& ) = delete;
    CIngameLobbyConnection& operator=( const CIngameLobbyConnection& ) = delete;

    // Connects and logs in; false when the lobby is not reached (it is
    // looked for again later).
    bool Connect( double fNow );
    // A keepalive when one is due, the host's reports of its game, a look
    // for a lost lobby when one is due, then the session's traffic.
    void Update( double fNow );
    // What to tell the player since the last call, once per event.
    EMessage TakeMessage();
    // The localisation key of a message.
    static const char* GetMessageKey( EMessage eMessage );
    // Logged in, or the login sent and not refused.
    bool IsLoggedIn() const { return _bLoggedIn; }
    // The lobby answered the login.
    bool IsLoginConfirmed() const { return _bConfirmed; }
    int GetKeepAlivesSent() const { return _nKeepAlives; }
    int GetUpdatesSent() const { return _nUpdates; }
    // Updates not sent since the game had outgrown what the lobby takes.
    int GetUpdatesTooLarge() const { return _nUpdatesTooLarge; }
    // Logins after the first, once the lobby was lost.
    int GetReconnects() const { return _nReconnects; }
    bool IsResultSent() const { return _bResultSent; }
    CSession* GetSession() const { return _pSession.get(); }
    // The session the game is played in: a joining machine tells the host
    // its lobby account through it.
    void SetGameSession( CSession* pGameSession ) { _pGameSession = pGameSession; }
    // On the host, once the game has been seen: whose account each player is.
    CLobbyAccounts* GetAccounts() const { return _pAccounts.get(); }
    int GetAccountClaimsSent() const { return _nClaims; }
    // The host quits its game: a departure, and the lobby gets no result of
    // it, unless a nation has won it or every person in the game accepts
    // the draw it ends in.
    void OnHostQuits();

    void OnNetworkNotification( int nCode ) override;

    // The session the lobby game is played in (the lobby screen names it
    // when the game starts); a connection made afterwards reports that
    // session's game.
    static void SetGameSessionName( const CString& Name ) { s_GameSessionName = Name; }
    static const CString& GetGameSessionName() { return s_GameSessionName; }
    // The seat keys of the game, as the lobby gave them: on the host every
    // player's (the lobby's launch answer), on a joining machine its own.
    static void SetSeatKeys( const std::map<CString, CString>& Keys ) { s_SeatKeys = Keys; }
    static const std::map<CString, CString>& GetSeatKeys() { return s_SeatKeys; }
    // The lobby screen's own connection, handed over as the game starts: it
    // stays open until the game's login is answered, so that the login the
    // ticket belongs to lives on meanwhile.
    static void HandOver( std::unique_ptr<CSession> pSession );

    // Answers of the lobby (its receivers call these).
    void OnLoginAnswer( int nResult );
    void OnLoginEnded( int nReason );

private:
    class CReceivers;

    // Makes the session, connects it and logs in; false when the lobby is
    // not there. bAsk: asks the server's type first (blocking).
    bool Open( double fNow, bool bAsk );
    void Lose( double fNow, EMessage eMessage );
    void LookAgain( double fNow );
    void Send( COrder* pOrder );
    // The reports of a host: the game after a new phase, the result once.
    void ReportProgress();
    // On the host, the game after a new phase (with bAgain, as it stands
    // whatever was sent); gives the game, or null when there is none.
    Match* SendProgress( bool bAgain = false );
    // A joining machine's account, told to the host when the game is first
    // seen and again after every phase and every keepalive interval (a host
    // that had not set up its accounts yet dropped the earlier one).
    void TellAccount( double fNow );
    void SendGame( int nIdentity, Match& Game );
    void SendResult( int nIdentity, Match& Game );
    // The world of the game's session, which tells when the game ends;
    // null when there is none.
    CGameWorld* WatchWorld();
    void OnGameEnded() override { _bGameEnded = true; }

public:
    // The game's record as it goes with each update: its turn, the centres
    // that win, and each nation's centres and player's lobby account (as
    // far as the accounts tell it).
    static CGameRecordSummary MakeRecord( Match& Game, const CLobbyAccounts* pAccounts );
    // The report of an ended game's result for the account: the result in
    // nations and the nations this machine's people played; null when the
    // game ended without a winner or a draw, or no person played here.
    static COrder* MakeResult( int nIdentity, Match& Game, const CString& Account );

private:

    CString _Host;
    int _nPort;
    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CReceivers> _pReceivers;
    std::unique_ptr<CSession> _pHandedOver;
    std::unique_ptr<CServerTypeQuery> _pQuery;
    CSession* _pGameSession = nullptr;
    // The session the game is played in, as named when the connection was
    // made.
    CString _WorldSessionName;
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
    int _nReconnects = 0;
    bool _bLoggedIn = false;
    bool _bConfirmed = false;
    // The login ended for good: no more looks for the lobby.
    bool _bEnded = false;
    double _fNextLook = 0.0;
    double _fRetry = FIRST_RETRY;
    bool _bTurnSeen = false;
    bool _bResultSent = false;
    // The result, when the lobby was away as the game ended.
    std::unique_ptr<COrder> _pWaitingResult;
    TPalandryTime _LastTurn;
    // The world this connection listens to, and whether it told the end of
    // its game (a world loaded after its end is ended from the start).
    CGameWorld* _pWatchedWorld = nullptr;
    bool _bGameEnded = false;
    // The session is to be closed after this update.
    bool _bClose = false;
    double _fNow = 0.0;
    EMessage _eMessage = MESSAGE_NONE;

    static inline CString s_GameSessionName = CString( "MapControllerSession" );
    static inline std::unique_ptr<CSession> s_pHandedOver;
    static inline std::map<CString, CString> s_SeatKeys;
};

#endif
