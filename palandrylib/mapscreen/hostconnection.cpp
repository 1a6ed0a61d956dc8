/*
 * Poll runs the handshake, then a client's replay, then gives the verdict; a failed try may still
 * count as pending, and the next Poll then begins another.
 */
#include "mapscreen/hostconnection.h"

#include "network/server.h"
#include "network/session.h"

CHostConnection::EState CHostConnection::Poll( bool bStarted )
{
    if ( !bStarted && !_Session.IsConnected() )
    {
        if ( !_bConnecting )
            _bConnecting = _Session.BeginConnect();
        if ( _bConnecting && _Session.PollConnect() == CServer::CONNECT_PENDING )
        {
            // Only the first pending step starts the clock, so handshake and retries share one
            // span: a try failing after 12 seconds leaves 18.
            if ( !_bPending )
                _Since = std::chrono::steady_clock::now();
            _bPending = true;
            return PENDING;
        }
        // Cleared on success and failure alike, so a later Poll can begin anew.
        _bConnecting = false;
    }
    // A client replays what the host has done so far.
    if ( !bStarted && _Session.GetState() == SESSION_SYNCHRONISING )
        _Session.Synchronize();
    if ( !_Session.IsConnected() )
    {
        const auto Now = std::chrono::steady_clock::now();
        if ( !_bPending )
            _Since = Now;
        const int nState = _Session.GetState();
        const bool bTurnedAway = nState == SESSION_BANNED || nState == SESSION_WRONG_VERSION || nState == SESSION_REFUSED;
        _bPending = _bPatient && !_Session.IsHost() && !bTurnedAway && !bStarted &&
                    Now - _Since < std::chrono::seconds( PATIENCE_SECONDS );
        return _bPending ? PENDING : FAILED;
    }
    _bPending = false;
    return CONNECTED;
}
