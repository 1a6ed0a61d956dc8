#ifndef PALANDRY_MAPSCREEN_INGAMELOBBYCONNECTION_H
#define PALANDRY_MAPSCREEN_INGAMELOBBYCONNECTION_H

// CIngameLobbyConnection: a game started from the lobby stays logged in to
// the lobby while it is played. It logs in again over a session of its own
// with the ticket of the player's lobby login (the password itself is kept
// nowhere), keeps the login alive and tells when the lobby is gone. The
// game does not depend on it: a lobby that is unreachable or lost leaves a
// working game as it is.

#include <memory>

#include "foundation/string.h"
#include "network/session.h"

class CIngameLobbyConnection : public CSessionListener
{
public:
    static constexpr const char* SESSION_NAME = "METASERVER_INGAME_CLIENTSESSION";
    static constexpr double KEEPALIVE_INTERVAL = 10.0;
    static constexpr int LOBBY_PORT = 1634;

    // Name and ticket: the player's lobby identity.
    CIngameLobbyConnection( const CString& Host, const CString& Name, const CString& Ticket );
    ~CIngameLobbyConnection() override;
    CIngameLobbyConnection( const CIngameLobbyConnection& ) = delete;
    CIngameLobbyConnection& operator=( const CIngameLobbyConnection& ) = delete;

    // Connects and logs in; false when the lobby is not reached. Tried once.
    bool Connect( double fNow );
    // A keepalive when one is due, then the session's traffic.
    void Update( double fNow );
    // Whether the lobby was lost since the last call; true once per loss.
    bool TakeLost();
    bool IsLoggedIn() const { return _bLoggedIn; }
    int GetKeepAlivesSent() const { return _nKeepAlives; }
    CSession* GetSession() const { return _pSession.get(); }

    void OnNetworkNotification( int nCode ) override;

    // Where the lobby server is found; tests change it.
    static void SetServerPort( int nPort ) { s_nPort = nPort; }

private:
    std::unique_ptr<CSession> _pSession;
    CString _Name;
    CString _Ticket;
    double _fLastMessage = 0.0;
    int _nKeepAlives = 0;
    bool _bLoggedIn = false;
    bool _bLost = false;

    static inline int s_nPort = LOBBY_PORT;
};

#endif
