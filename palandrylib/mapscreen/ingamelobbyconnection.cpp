#include "mapscreen/ingamelobbyconnection.h"

#include "client/clientapplication.h"
#include "foundation/log.h"
#include "foundation/version.h"
#include "lobby/logincommands.h"
#include "lobby/usercommands.h"
#include "network/sessioninfo.h"

CIngameLobbyConnection::CIngameLobbyConnection( const CString& Host, const CString& Name, const CString& Ticket )
    : _Name( Name ), _Ticket( Ticket )
{
    // The lobby speaks one protocol per release: the version's name.
    CSessionInfo Info( CString( SESSION_NAME ), Host, s_nPort, CString(), 0, SESSION_MODE_CLIENT,
                       CVersion( CString( CClientApplication::VERSION_NAME ) ) );
    _pSession = std::make_unique<CSession>( Info );
    _pSession->DisableHostTakeOver();
    _pSession->AddListener( this );
}

CIngameLobbyConnection::~CIngameLobbyConnection()
{
    _pSession->RemoveListener( this );
    _pSession->Disconnect();
}

bool CIngameLobbyConnection::Connect( double fNow )
{
    _fLastMessage = fNow;
    if ( _pSession->GetServerType() != 4 )
        return false;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Establishing metaserver connection..." << std::endl;
    if ( !_pSession->Connect() || _pSession->GetState() == SESSION_WRONG_VERSION )
        return false;
    // The lobby has no game state: its synchronisation ends at once.
    if ( _pSession->GetState() == SESSION_SYNCHRONISING )
        _pSession->Synchronize();
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Logging on" << std::endl;
    _pSession->PostOrder( new CIngameLogin( _Name, _Ticket ) );
    _bLoggedIn = true;
    return true;
}

void CIngameLobbyConnection::Update( double fNow )
{
    if ( _bLoggedIn && fNow - _fLastMessage > KEEPALIVE_INTERVAL )
    {
        _pSession->PostOrder( new CKeepAlive( _Name ) );
        ++_nKeepAlives;
        _fLastMessage = fNow;
    }
    _pSession->Update();
}

bool CIngameLobbyConnection::TakeLost()
{
    const bool bLost = _bLost;
    _bLost = false;
    return bLost;
}

void CIngameLobbyConnection::OnNetworkNotification( int nCode )
{
    if ( ( nCode != NOTIFY_SERVER_LOST && nCode != NOTIFY_TAKE_OVER_FAILED ) || !_bLoggedIn )
        return;
    // Nothing more goes to a lobby that is gone.
    _bLoggedIn = false;
    _bLost = true;
}
