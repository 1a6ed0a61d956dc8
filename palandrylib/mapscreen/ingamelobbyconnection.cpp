#include "mapscreen/ingamelobbyconnection.h"
#include "clientbase/knownlobbies.h"
#include "network/server.h"

#include "adjudication/drawagreement.h"
#include "adjudication/match.h"
#include "adjudication/standardvictorycondition.h"
#include "clientbase/clientapplication.h"
#include "foundation/blob.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/ref.h"
#include "foundation/version.h"
#include "foundation/writer.h"
#include "gamecommands/lobbyaccounts.h"
#include "gamecommands/lobbygamerecord.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "lobby/gamecommands.h"
#include "lobby/gameresults.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbystore.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/logincommands.h"
#include "lobby/usercommands.h"
#include "network/clientserver.h"
#include "network/netendpoint.h"
#include "network/order.h"
#include "network/sessioninfo.h"

// The receivers of the lobby's answers in the connection's session.
class CIngameLobbyConnection::CReceivers
{
public:
    CReceivers( CIngameLobbyConnection& Owner, const CString& SessionName )
        : _Login( Owner, SessionName ), _Notices( Owner, SessionName )
    {
    }
    CRef GetLogin() { return CRef( &_Login ); }

private:
    struct CLogin : CLoginReceiver
    {
        CLogin( CIngameLobbyConnection& Owner, const CString& SessionName )
            : CLoginReceiver( CID( 0, NewIDNumber( SessionName ) ), SessionName ), _Owner( Owner )
        {
        }
        void OnLoginResult( int nResult, unsigned int, int ) override { _Owner.OnLoginAnswer( nResult ); }
        CIngameLobbyConnection& _Owner;
    };
    struct CNotices : CNoticeReceiver
    {
        CNotices( CIngameLobbyConnection& Owner, const CString& SessionName )
            : CNoticeReceiver( MOTD_HANDLER_ID, SessionName ), _Owner( Owner )
        {
        }
        void OnNotConnected() override {}
        void OnLoginEnded( int nReason ) override { _Owner.OnLoginEnded( nReason ); }
        void OnMotd( const CString& ) override {}
        CIngameLobbyConnection& _Owner;
    };
    CLogin _Login;
    CNotices _Notices;
};

CIngameLobbyConnection::CIngameLobbyConnection( const CString& Host, int nPort, const CString& Name,
                                                const CString& Ticket )
    : _Host( Host ),
      _nPort( nPort ),
      _pHandedOver( std::move( s_pHandedOver ) ),
      _WorldSessionName( s_GameSessionName ),
      _Name( Name ),
      _Ticket( Ticket )
{
}

CIngameLobbyConnection::~CIngameLobbyConnection()
{
    // A world gone before the connection has no listeners left to leave.
    if ( _pWatchedWorld && FindObjectByID( GAME_WORLD_ID, _WorldSessionName ) == _pWatchedWorld )
        _pWatchedWorld->RemoveListener( this );
    _pReceivers.reset();
    if ( _pSession )
    {
        _pSession->RemoveListener( this );
        _pSession->Disconnect();
    }
    if ( _pHandedOver )
        _pHandedOver->Disconnect();
}

void CIngameLobbyConnection::HandOver( std::unique_ptr<CSession> pSession )
{
    s_pHandedOver = std::move( pSession );
}

const char* CIngameLobbyConnection::GetMessageKey( EMessage eMessage )
{
    switch ( eMessage )
    {
    case MESSAGE_LOBBY_LOST: return "The lobby is lost. The game goes on.";
    case MESSAGE_LOGGED_IN_ELSEWHERE: return "You logged in to the lobby elsewhere. The game goes on.";
    case MESSAGE_BANNED: return "An administrator banned you from the lobby. The game goes on.";
    case MESSAGE_LOBBY_FULL: return "The lobby is full. The game goes on.";
    case MESSAGE_LOGIN_REFUSED: return "The lobby did not take the game's login. The game goes on.";
    case MESSAGE_NONE: break;
    }
    return "";
}

bool CIngameLobbyConnection::Open( double fNow, bool bAsk )
{
    _fLastMessage = fNow;
    _pReceivers.reset();
    if ( _pSession )
    {
        _pSession->RemoveListener( this );
        _pSession->Disconnect();
    }
    // The lobby speaks one protocol per release: the version's name.
    CSessionInfo Info( CString( SESSION_NAME ), _Host, _nPort, CString(), 0, SESSION_MODE_CLIENT,
                       CVersion( CString( CClientApplication::VERSION_NAME ) ) );
    _pSession = std::make_unique<CSession>( Info );
    _pSession->DisableHostTakeOver();
    _pSession->AddListener( this );
    // The ticket travels only over the encrypted channel of the lobby the
    // player logged in to.
    if ( _pSession->GetServer() )
        _pSession->GetServer()->RequireServerKey( CKnownLobbies::MakeCheck( _Host, _nPort, nullptr ) );
    if ( bAsk && _pSession->GetServerType() != SESSION_TYPE_LOBBY_SERVER )
        return false;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Establishing metaserver connection..." << std::endl;
    if ( !_pSession->Connect() || _pSession->GetState() == SESSION_WRONG_VERSION )
        return false;
    // The lobby has no game state: its synchronisation ends at once.
    if ( _pSession->GetState() == SESSION_SYNCHRONISING )
        _pSession->Synchronize();
    _pReceivers = std::make_unique<CReceivers>( *this, _pSession->GetName() );
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Logging on" << std::endl;
    _pSession->PostOrder( new CIngameLogin( _Name, _Ticket, _pReceivers->GetLogin() ) );
    _bLoggedIn = true;
    _bConfirmed = false;
    _bClose = false;
    return true;
}

bool CIngameLobbyConnection::Connect( double fNow )
{
    _fNow = fNow;
    if ( !_Ticket.IsEmpty() && Open( fNow, true ) )
        return true;
    _bClose = true;
    _fNextLook = fNow + _fRetry;
    return false;
}

void CIngameLobbyConnection::Lose( double fNow, EMessage eMessage )
{
    _bLoggedIn = false;
    _bConfirmed = false;
    _bClose = true;
    _eMessage = eMessage;
    _fRetry = FIRST_RETRY;
    _fNextLook = fNow + _fRetry;
}

void CIngameLobbyConnection::LookAgain( double fNow )
{
    if ( _bLoggedIn || _bEnded || _Ticket.IsEmpty() )
        return;
    if ( !_pQuery )
    {
        if ( fNow < _fNextLook )
            return;
        // Asked between frames: a lobby that is down costs no frame.
        _pQuery = std::make_unique<CServerTypeQuery>( ResolveHostName( _Host ), _nPort );
    }
    if ( !_pQuery->Poll() )
        return;
    const int nType = _pQuery->GetType();
    _pQuery->Close();
    _pQuery.reset();
    _fNextLook = fNow + _fRetry;
    _fRetry = std::min( LAST_RETRY, _fRetry * 2.0 );
    if ( nType != SESSION_TYPE_LOBBY_SERVER || !Open( fNow, false ) )
    {
        _bClose = true;
        return;
    }
    ++_nReconnects;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The lobby is back: logged in again" << std::endl;
}

void CIngameLobbyConnection::OnLoginAnswer( int nResult )
{
    if ( nResult == LOGIN_OK )
    {
        _bConfirmed = true;
        _fRetry = FIRST_RETRY;
        // The lobby screen's connection has done its part.
        if ( _pHandedOver )
        {
            _pHandedOver->Disconnect();
            _pHandedOver.reset();
        }
        // A lobby found again gets the game as it stands (what was sent
        // as it went may be lost), before a result that waited for it: the
        // lobby counts a result only as far as the game's record reaches.
        if ( _nReconnects > 0 && !_bResultSent )
            SendProgress( true );
        if ( _pWaitingResult )
        {
            Send( _pWaitingResult.release() );
            _bResultSent = true;
        }
        return;
    }
    // The ticket died (a logout, a restart that lost it) or the account is
    // banned: the game goes on without the lobby.
    _bLoggedIn = false;
    _bEnded = true;
    _bClose = true;
    _eMessage = nResult == LOGIN_BANNED ? MESSAGE_BANNED : MESSAGE_LOGIN_REFUSED;
    _pHandedOver.reset();
}

void CIngameLobbyConnection::OnLoginEnded( int nReason )
{
    _bLoggedIn = false;
    _bEnded = true;
    _bClose = true;
    _fNextLook = _fNow + _fRetry;
    _eMessage = nReason == NOTCONNECTED_BANNED       ? MESSAGE_BANNED
                : nReason == NOTCONNECTED_LOBBY_FULL ? MESSAGE_LOBBY_FULL
                                                     : MESSAGE_LOGGED_IN_ELSEWHERE;
    // A full lobby may have room later.
    if ( nReason == NOTCONNECTED_LOBBY_FULL )
        _bEnded = false;
}

void CIngameLobbyConnection::Send( COrder* pOrder )
{
    std::unique_ptr<COrder> pOwned( pOrder );
    if ( _pSession && _bLoggedIn )
        _pSession->PostOrder( pOwned.release() );
}

void CIngameLobbyConnection::Update( double fNow )
{
    _fNow = fNow;
    if ( _pHandedOver )
        _pHandedOver->Update();
    if ( _bLoggedIn && fNow - _fLastMessage > KEEPALIVE_INTERVAL )
    {
        Send( new CKeepAlive( _Name ) );
        ++_nKeepAlives;
        _fLastMessage = fNow;
    }
    TellAccount( fNow );
    ReportProgress();
    if ( _pSession )
        _pSession->Update();
    // A loss seen in this update closes the session; a look for the lobby
    // follows later.
    if ( _bClose && _pSession )
    {
        _pReceivers.reset();
        _pSession->RemoveListener( this );
        _pSession->Disconnect();
        _pSession.reset();
    }
    LookAgain( fNow );
}

CGameWorld* CIngameLobbyConnection::WatchWorld()
{
    auto* pWorld = dynamic_cast<CGameWorld*>( FindObjectByID( GAME_WORLD_ID, _WorldSessionName ) );
    if ( !pWorld )
        _pWatchedWorld = nullptr;
    else if ( pWorld != _pWatchedWorld )
    {
        _pWatchedWorld = pWorld;
        _bGameEnded = pWorld->HasGameEnded();
        pWorld->AddListener( this );
    }
    return pWorld;
}

void CIngameLobbyConnection::ReportProgress()
{
    if ( _bResultSent || _pWaitingResult )
        return;
    Match* pGame = SendProgress();
    if ( pGame && _bGameEnded )
        SendResult( LobbyGameRecordOf( *pGame )->GetIdentity(), *pGame );
}

Match* CIngameLobbyConnection::SendProgress( bool bAgain )
{
    CGameWorld* pWorld = WatchWorld();
    Match* pGame = pWorld ? pWorld->GetMatch() : nullptr;
    const CHostedGameRecord* pRecord = pGame ? LobbyGameRecordOf( *pGame ) : nullptr;
    if ( !pRecord )
        return nullptr;
    // Every player's machine reports the result for its own account; the
    // machine that hosts the game (its creator's, or after a take-over the
    // one that hosts it now) also sends the game after each phase.
    const bool bHosting = _pGameSession ? _pGameSession->IsHost() : SameUserName( pRecord->GetCreator(), _Name );
    if ( bHosting )
    {
        if ( !_pAccounts )
            _pAccounts = std::make_unique<CLobbyAccounts>( _WorldSessionName, _Name, pRecord->GetUsers(), s_SeatKeys );
        if ( !_bTurnSeen )
        {
            // The lobby has the game as it started (sent with the launch).
            _bTurnSeen = true;
            _LastTurn = pGame->GetTurn();
        }
        else if ( ( bAgain || pGame->GetTurn() != _LastTurn ) && _bLoggedIn )
        {
            _LastTurn = pGame->GetTurn();
            SendGame( pRecord->GetIdentity(), *pGame );
        }
    }
    return pGame;
}

void CIngameLobbyConnection::SendGame( int nIdentity, Match& Game )
{
    auto* pData = new CBlob();
    {
        CWriter Writer( new CMemoryFile( pData, true, FILE_MODE_BINARY ) );
        Game.GetDocument().Save( Writer );
    }
    auto pUpdate = std::make_unique<CUpdateGame>( nIdentity, pData, _Name );
    pUpdate->SetRecord( MakeRecord( Game, _pAccounts.get() ) );
    // A game longer than a packet goes in pieces, up to what the lobby
    // takes; a game grown beyond that stays in the lobby as last sent.
    const int nSize = WriteCommandToBlob( *pUpdate ).GetSize();
    if ( nSize > MAX_UPDATE_SIZE )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The game is too large for the lobby (" << nSize
                                             << " bytes): not sent." << std::endl;
        ++_nUpdatesTooLarge;
        return;
    }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Sending game update. Size: " << pData->GetSize() << std::endl;
    // Updates do not count as keeping the login alive.
    Send( pUpdate.release() );
    ++_nUpdates;
}

CGameRecordSummary CIngameLobbyConnection::MakeRecord( Match& Game, const CLobbyAccounts* pAccounts )
{
    CGameRecordSummary Record;
    const TPalandryTime& Turn = Game.GetTurn();
    Record.nTurn = Turn.GetYear() * TPalandryTime::NO_OF_PHASES + Turn.GetPhase();
    if ( const TStandardVictoryCondition* pCondition = Game.GetVictoryCondition() )
        Record.nGoal = pCondition->GetCentersForVictory();
    // The map the winner is looked for on.
    TMap* pMap = Game.HasMap() ? Game.GetMap() : Game.GetOrderSet().GetMap();
    if ( !pMap )
        return Record;
    const CExpressionSet World( Game.GetTruth() );
    for ( TNation* pNation : pMap->GetNations() )
    {
        CString Account;
        for ( TParticipant* pParticipant : Game.GetParticipants() )
            if ( pAccounts && pParticipant->GetNation() == pNation )
                Account = pAccounts->AccountOf( *pParticipant );
        Record.Nations.push_back( pNation->GetName() );
        Record.Centres.push_back( World.GetNoOfSupplyCenters( pNation ) );
        Record.Accounts.push_back( Account );
    }
    return Record;
}

COrder* CIngameLobbyConnection::MakeResult( int nIdentity, Match& Game, const CString& Account )
{
    // The result as every machine sees it, in nations, and the nations this
    // machine's own people played: the lobby counts it for this account
    // only, once the players' reports agree.
    CString Winner;
    std::vector<CString> Drawers;
    std::vector<CString> Nations;
    if ( TNation* pWinner = Game.GetWinner() )
        Winner = pWinner->GetName();
    else
    {
        // A draw is the people's still in the game, once all of them
        // accept it; a game that merely ended has no result.
        for ( const TNation* pNation : GetDrawNations( Game ) )
            Drawers.push_back( pNation->GetName() );
    }
    for ( TParticipant* pParticipant : Game.GetParticipants() )
    {
        const TPlayer* pPlayer = pParticipant->GetPlayer();
        const bool bPerson = pPlayer && pPlayer != TPlayer::Null() && pPlayer->GetType() != PLAYERTYPE_COMPUTER;
        if ( bPerson && pParticipant->IsLocalPlayer() && pParticipant->GetNation() )
            Nations.push_back( pParticipant->GetNation()->GetName() );
    }
    if ( ( Winner.IsEmpty() && Drawers.empty() ) || Nations.empty() )
        return nullptr;
    const TPalandryTime& Turn = Game.GetTurn();
    return new CGameResult( nIdentity, Turn.GetYear() * TPalandryTime::NO_OF_PHASES + Turn.GetPhase(), Winner,
                            Drawers, Nations, Account );
}

void CIngameLobbyConnection::SendResult( int nIdentity, Match& Game )
{
    std::unique_ptr<COrder> pResult( MakeResult( nIdentity, Game, _Name ) );
    if ( !pResult )
    {
        // Nobody reached a result, or none of this machine's people played.
        _bResultSent = true;
        return;
    }
    // A lobby that is away gets it once the game is logged in again.
    if ( !_bConfirmed )
    {
        _pWaitingResult = std::move( pResult );
        return;
    }
    Send( pResult.release() );
    _bResultSent = true;
}

void CIngameLobbyConnection::OnHostQuits()
{
    auto* pWorld = dynamic_cast<CGameWorld*>( FindObjectByID( GAME_WORLD_ID, _WorldSessionName ) );
    Match* pGame = pWorld ? pWorld->GetMatch() : nullptr;
    // A game that a nation has won keeps its result.
    if ( !pGame || pWorld->HasGameEnded() || pGame->GetWinner() )
        return;
    if ( !IsDrawAgreed( *pGame ) )
    {
        _bResultSent = true;
        // The machine that hosts the game tells the lobby that it ended
        // undecided, before the game closes.
        const CHostedGameRecord* pRecord = LobbyGameRecordOf( *pGame );
        const bool bHosting = _pGameSession ? _pGameSession->IsHost()
                                            : pRecord && SameUserName( pRecord->GetCreator(), _Name );
        if ( pRecord && bHosting && _bLoggedIn && _pSession )
        {
            Send( new CUpdateGameStatus( pRecord->GetIdentity(), GAME_STATUS_ENDED, _Name, CString(), {} ) );
            _pSession->Update();
        }
    }
}

void CIngameLobbyConnection::TellAccount( double fNow )
{
    if ( !_pGameSession || _pGameSession->IsHost() || !_pGameSession->IsConnected() )
        return;
    CGameWorld* pWorld = WatchWorld();
    Match* pGame = pWorld ? pWorld->GetMatch() : nullptr;
    if ( !pGame || _bGameEnded )
        return;
    if ( _nClaims > 0 && !( pGame->GetTurn() != _ClaimTurn ) && fNow - _fLastClaim < KEEPALIVE_INTERVAL )
        return;
    _ClaimTurn = pGame->GetTurn();
    _fLastClaim = fNow;
    ++_nClaims;
    const auto Key = s_SeatKeys.find( _Name );
    _pGameSession->PostOrder(
        new CLobbyUserName( _Name, _pGameSession->GetName(), Key == s_SeatKeys.end() ? CString() : Key->second ) );
}

CIngameLobbyConnection::EMessage CIngameLobbyConnection::TakeMessage()
{
    const EMessage eMessage = _eMessage;
    _eMessage = MESSAGE_NONE;
    return eMessage;
}

void CIngameLobbyConnection::OnNetworkNotification( int nCode )
{
    if ( ( nCode != NOTIFY_SERVER_LOST && nCode != NOTIFY_TAKE_OVER_FAILED ) || !_bLoggedIn )
        return;
    // Nothing more goes to a lobby that is gone; it is looked for again.
    Lose( _fNow, MESSAGE_LOBBY_LOST );
}
