#ifndef MORVANE_NETWORK_LOCALSERVER_H
#define MORVANE_NETWORK_LOCALSERVER_H

// CLocalServer: the transport of sessions that need no network. A posted
// command is delivered, through its binary encoding, to every local session
// of the process, each reading its own copy under its own name.

#include "network/server.h"

class CLocalServer : public CServer
{
public:
    explicit CLocalServer( CSession* pSession );
    ~CLocalServer() override;

    bool Connect( bool bRejoin ) override;
    void Disconnect() override;
    void PostOrder( COrder* pOrder ) override;
    // Advances the session tick.
    void Update( bool bAcceptingRejoins ) override;
    int GetServerType() override { return SERVER_TYPE_GAME; }
};

#endif
