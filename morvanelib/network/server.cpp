#include "network/server.h"

CServer::CServer( CSession* pSession, int nPort ) : _pSession( pSession ), _nPort( nPort ) {}

CServer::~CServer() {}

bool CServer::Connect( bool )
{
    return false;
}

void CServer::TakeReceivedMessages( std::vector<std::unique_ptr<CCommandPacket>>& Out )
{
    for ( std::unique_ptr<CCommandPacket>& pPacket : _ReceivedMessages )
        Out.push_back( std::move( pPacket ) );
    _ReceivedMessages.clear();
}
