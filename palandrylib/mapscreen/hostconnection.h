#ifndef PALANDRY_MAPSCREEN_HOSTCONNECTION_H
#define PALANDRY_MAPSCREEN_HOSTCONNECTION_H

// CHostConnection: the game session's way to its host as the game screen
// opens. The handshake goes on between frames, a step each time it is
// polled, so that a frame never waits for the host; a client then replays
// what the host has done so far. A client of a network game whose host
// does not answer yet (it may still be making its own game screen) tries
// again for a while, unless the host has turned it away.

#include <chrono>

class CSession;

class CHostConnection
{
public:
    enum EState
    {
        CONNECTED,
        PENDING,
        FAILED
    };
    static constexpr int PATIENCE_SECONDS = 30;

    // bPatient: a client of a network game, which waits for its host.
    CHostConnection( CSession& Session, bool bPatient ) : _Session( Session ), _bPatient( bPatient ) {}

    // One step; bStarted: the game has begun (a lost connection is not
    // made again).
    EState Poll( bool bStarted );
    // The last step left the handshake under way.
    bool IsPending() const { return _bPending; }

private:
    CSession& _Session;
    const bool _bPatient;
    // A connection to the host under way, and since when it is awaited.
    bool _bConnecting = false;
    bool _bPending = false;
    std::chrono::steady_clock::time_point _Since;
};

#endif
