/*
 * Hands each posted command to every CLocalServer alive in the process, the poster's own included.
 * The transports find each other through one shared list, which the constructor joins and the
 * destructor leaves. PostOrder writes straight into the _OrderList of each target, so delivery
 * does not wait for an Update.
 */
#include "network/localserver.h"

#include "foundation/log.h"
#include "network/session.h"

#include <algorithm>

namespace
{
    // Every local transport, in order of construction.
    std::vector<CLocalServer*>& AccessLocalServers()
    {
        // Built at the first call, so even a transport constructed during static initialization
        // finds it ready.
        static std::vector<CLocalServer*> Servers;
        return Servers;
    }
}

CLocalServer::CLocalServer( CSession* pSession ) : CServer( pSession, 0 )
{
    AccessLocalServers().push_back( this );
}

CLocalServer::~CLocalServer()
{
    std::vector<CLocalServer*>& Servers = AccessLocalServers();
    // The remaining transports keep their order, and with it the order of delivery.
    Servers.erase( std::remove( Servers.begin(), Servers.end(), this ), Servers.end() );
}

bool CLocalServer::Connect( bool )
{
    _pSession->SetState( SESSION_CONNECTED );
    return true;
}

void CLocalServer::Disconnect()
{
    _pSession->SetState( SESSION_DISCONNECTED );
}

void CLocalServer::PostOrder( COrder* pOrder )
{
    std::unique_ptr<COrder> pPosted( pOrder );
    pPosted->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
    if ( pPosted->GetSenderId() == NO_CLIENT_ID )
        pPosted->SetSenderId( _pSession->GetClientId() );
    const CBlob Data = WriteCommandToBlob( *pPosted );
    for ( CLocalServer* pServer : AccessLocalServers() )
    {
        CSession* pTarget = pServer->_pSession;
        const char* szReason = nullptr;
        // Each target gets an object of its own; a failed read skips that target and the loop goes
        // on.
        COrder* pCopy = ReadCommandFromBytes( Data.GetData(), Data.GetSize(), pTarget->GetName(),
                                              &_pSession->GetReaderObjects(), &szReason );
        if ( pCopy )
        {
            // The seat stays on this machine, so with every local copy.
            pCopy->SetIssuingSeat( pPosted->GetIssuingSeat() );
            pServer->_OrderList.emplace_back( pCopy );
        }
        else
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Local command not delivered: " << szReason;
    }
}

void CLocalServer::Update( bool )
{
    _pSession->SetTick( _pSession->GetTick() + 1 );
}
