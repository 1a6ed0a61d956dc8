#include "mapscreen/ingamelobbyconnection.h"

#include "adjudication/match.h"
#include "client/clientapplication.h"
#include "foundation/blob.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/ref.h"
#include "foundation/version.h"
#include "foundation/writer.h"
#include "gamecommands/lobbyaccounts.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "lobby/gamecommands.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/logincommands.h"
#include "lobby/usercommands.h"
#include "network/order.h"
#include "network/sessioninfo.h"

namespace
{
// A game the lobby shows as played to its end.
constexpr int GAME_STATUS_FINISHED = 2;
} // namespace

CIngameLobbyConnection::CIngameLobbyConnection( const CString& Host, int nPort, const CString& Name,
                                                const CString& Ticket )
    : _Name( Name ), _Ticket( Ticket )
{
    // The lobby speaks one protocol per release: the version's name.
    CSessionInfo Info( CString( SESSION_NAME ), Host, nPort, CString(), 0, SESSION_MODE_CLIENT,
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
    TellAccount( fNow );
    if ( _bLoggedIn )
        ReportProgress();
    _pSession->Update();
}

void CIngameLobbyConnection::ReportProgress()
{
    if ( _bResultSent )
        return;
    auto* pWorld = dynamic_cast<CGameWorld*>( CRef( GAME_WORLD_ID, s_GameSessionName ).Get() );
    Match* pGame = pWorld ? pWorld->GetMatch() : nullptr;
    const CHostedGameRecord* pRecord = pGame ? pGame->GetGameRecord() : nullptr;
    // Only the game's creator hosts it and reports it.
    if ( !pRecord || pRecord->GetCreator() != _Name )
        return;
    if ( !_pAccounts )
        _pAccounts = std::make_unique<CLobbyAccounts>( s_GameSessionName, _Name, pRecord->GetUsers() );
    if ( !_bTurnSeen )
    {
        // The lobby has the game as it started (sent with the launch).
        _bTurnSeen = true;
        _LastTurn = pGame->GetTurn();
    }
    else if ( pGame->GetTurn() != _LastTurn )
    {
        _LastTurn = pGame->GetTurn();
        SendGame( pRecord->GetIdentity(), *pGame );
    }
    if ( pWorld->HasGameEnded() )
    {
        _bResultSent = true;
        SendResult( pRecord->GetIdentity(), *pGame );
    }
}

void CIngameLobbyConnection::SendGame( int nIdentity, const Match& Game )
{
    auto* pData = new CBlob();
    {
        CWriter Writer( new CMemoryFile( pData, true, FILE_MODE_BINARY ) );
        Game.WriteDocument( Writer );
    }
    auto pUpdate = std::make_unique<CUpdateGame>( nIdentity, pData, _Name );
    // The lobby takes a command in one packet: a larger one would never
    // arrive, and the commands behind it on the connection (the keepalives,
    // the game's result) would wait for it until the connection is lost.
    // A game grown beyond that stays in the lobby as last sent.
    const int nSize = WriteCommandToBlob( *pUpdate ).GetSize();
    if ( nSize > MAX_COMMAND_PACKET_SIZE )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The game is too large for the lobby (" << nSize
                                             << " bytes): not sent." << std::endl;
        ++_nUpdatesTooLarge;
        return;
    }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Sending game update. Size: " << pData->GetSize() << std::endl;
    // Updates do not count as keeping the login alive.
    _pSession->PostOrder( pUpdate.release() );
    ++_nUpdates;
}

void CIngameLobbyConnection::SendResult( int nIdentity, Match& Game )
{
    // The lobby counts the result by account, never by the players' names.
    CString Winner;
    std::vector<CString> Drawers;
    if ( _pAccounts )
        _pAccounts->AccountsOfResult( Game, Winner, Drawers );
    _pSession->PostOrder( new CUpdateGameStatus( nIdentity, GAME_STATUS_FINISHED, _Name, Winner, Drawers ) );
}

void CIngameLobbyConnection::TellAccount( double fNow )
{
    if ( !_pGameSession || _pGameSession->IsHost() || !_pGameSession->IsConnected() )
        return;
    auto* pWorld = dynamic_cast<CGameWorld*>( CRef( GAME_WORLD_ID, s_GameSessionName ).Get() );
    Match* pGame = pWorld ? pWorld->GetMatch() : nullptr;
    if ( !pGame || pWorld->HasGameEnded() )
        return;
    if ( _nClaims > 0 && !( pGame->GetTurn() != _ClaimTurn ) && fNow - _fLastClaim < KEEPALIVE_INTERVAL )
        return;
    _ClaimTurn = pGame->GetTurn();
    _fLastClaim = fNow;
    ++_nClaims;
    _pGameSession->PostOrder( new CLobbyUserName( _Name, _pGameSession->GetName() ) );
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
