#ifndef PALANDRY_MULTIPLAYER_LOGINHANDLER_H
#define PALANDRY_MULTIPLAYER_LOGINHANDLER_H

// CLoginHandler: the client end of the lobby login. The lobby screen makes
// one for every login attempt; it posts the login request with a reference
// to itself, receives the server's answer through that reference, keeps the
// result and tells its listeners.
//
// The password leaves the client once, in the login request: the server
// ties the logged-in user to the connection, so the identity the lobby
// screens sign their later requests with holds the user name and no
// password. A good login also brings a ticket from the server, which the
// game screen of a lobby game logs in with instead of the password. There is
// no login without a server.

#include "foundation/listenerlist.h"
#include "gamemodel/playerinfo.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/lobbystore.h"

class CSession;

class CLoginListener
{
public:
    virtual void OnLoginResult() = 0;

protected:
    ~CLoginListener() = default;
};

// User types of the login reply.
enum ELobbyUserType
{
    LOBBY_USER_NORMAL = 0,
    LOBBY_USER_STAFF = 1,
    LOBBY_USER_ADMIN = 2
};

class CLoginHandler : public CLoginReceiver, public CListenerList<CLoginListener>
{
public:
    // Registers in the session under a new identifier; without a session
    // the handler cannot be reached and sends nothing.
    explicit CLoginHandler( CSession* pSession );
    ~CLoginHandler() override;

    // Posts the login request; the password goes with it and is not kept.
    void Login( const CString& Name, const CString& Password );
    void OnLoginResult( int nResult, unsigned int nUserId, int nUserType ) override;
    void OnLoginTicket( const CString& Ticket ) override { _Ticket = Ticket; }
    // The account's own spelling of the name, which the requests are signed
    // with from now on.
    void OnLoginName( const CString& Name ) override { _Identity = TPlayerInfo( Name, CString(), 0 ); }

    int GetResult() const { return _nResult; }
    int GetUserType() const { return _nUserType; }
    // Whether an answer has arrived.
    bool HasResult() const { return _bAnswered; }
    // The server accepted the login.
    bool IsLoggedIn() const { return _bAnswered && _nResult == LOGIN_OK; }
    // The identity the lobby requests are signed with: the user name and
    // the lobby user id, never the password.
    const TPlayerInfo& GetPlayerInfo() const { return _Identity; }
    // The ticket of the accepted login (empty before one).
    const CString& GetTicket() const { return _Ticket; }

private:
    void NotifyListeners();

    int _nResult = LOGIN_ERROR;
    int _nUserType = LOBBY_USER_NORMAL;
    bool _bAnswered = false;
    CSession* _pSession;
    TPlayerInfo _Identity;
    CString _Ticket;
};

#endif
