/*
 * Screens what clients send before the game may use it, and hands over packets that have arrived.
 * An admitted order leaves here stamped with the id of the client it came from, whatever it
 * claimed before.
 */
#include "network/server.h"

#include "foundation/log.h"
#include "network/session.h"

CServer::CServer( CSession* pSession, int nPort ) : _pSession( pSession ), _nPort( nPort ) {}

CServer::~CServer() {}

bool CServer::Connect( bool )
{
    return false;
}

void CServer::TakeReceivedMessages( std::vector<std::unique_ptr<CCommandPacket>>& Out )
{
    // The caller takes ownership, and packets are appended behind whatever Out already holds.
    // Clearing afterwards drops the emptied pointers, so a second call delivers nothing twice.
    for ( std::unique_ptr<CCommandPacket>& pPacket : _ReceivedMessages )
        Out.push_back( std::move( pPacket ) );
    _ReceivedMessages.clear();
}

bool CServer::AdmitClientCommand( COrder& Order, int nClientId )
{
    // An order without a sender passes here, but client 3 claiming client 5 is dropped with the
    // order unchanged.
    if ( Order.GetSenderId() != NO_CLIENT_ID && Order.GetSenderId() != nClientId )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command of client " << nClientId << " that claims client "
                                           << Order.GetSenderId();
        return false;
    }
    Order.SetSenderId( nClientId );
    // Only the host speaks for a computer player.
    Order.SetIssuingSeat( NO_SEAT );
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Sent on tick " << Order.GetTickStamp() << " and its now " << _pSession->GetTick();
    if ( Order.IsHostOnly() )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused host command " << Order.GetType() << " from client " << nClientId;
        return false;
    }
    if ( !Order.IsValid() )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "COMMAND LOST! " << Order.GetType() << "; Sent: " << Order.GetTickStamp()
                                           << "; Received: " << _pSession->GetTick();
        return false;
    }
    // Reached once all checks have passed, so refused orders cause no effect.
    Order.OnAcceptedByHost( *_pSession );
    return true;
}
