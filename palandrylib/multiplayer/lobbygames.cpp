#include "multiplayer/lobbygames.h"

#include <map>
#include <ostream>

#include "adjudication/match.h"
#include "clientbase/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/lexer.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamecommands/lobbygamerecord.h"
#include "gameentry/gamestart.h"
#include "gameentry/mainmenu.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/gui.h"
#include "gui/window.h"
#include "lobby/gamecommands.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbyids.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "multiplayer/lobbygameshost.h"
#include "network/clientserver.h"
#include "network/server.h"
#include "network/session.h"

CLobbyGames::CAnnounceHandler::CAnnounceHandler( const CString& SessionName, CLobbyGames& Games )
    : CAnnounceReceiver( METASERVER_SCREEN_ID, SessionName ), _Games( Games )
{
}

void CLobbyGames::CAnnounceHandler::OnSeatKey( const CString&, const CString& Key )
{
    CIngameLobbyConnection::SetSeatKeys( { { _Games._Host.GetIdentity().GetName(), Key } } );
}

CLobbyGames::CLaunchHandler::CLaunchHandler( const CString& SessionName, CLobbyGames& Games )
    : CGameLaunchReceiver( HOSTGAME_SCREEN_ID, SessionName ), _Games( Games )
{
}

void CLobbyGames::CLaunchHandler::OnSeatKeys( const std::vector<CString>& Users, const std::vector<CString>& Keys )
{
    std::map<CString, CString> ByUser;
    for ( size_t n = 0; n < Users.size() && n < Keys.size(); ++n )
        ByUser[Users[n]] = Keys[n];
    CIngameLobbyConnection::SetSeatKeys( ByUser );
}

CLobbyGames::CLobbyGames( CLobbyGamesHost& Host ) : _Host( Host ) {}

CLobbyGames::~CLobbyGames()
{
    Close();
}

void CLobbyGames::Close()
{
    if ( _pPendingStart )
        delete _pPendingStart->pMatch;
    _pPendingStart.reset();
    _pLaunchHandler.reset();
    DropGameSession();
    _pAnnounceHandler.reset();
    _CreateGameWindow.Close();
    _JoinPasswordWindow.Close();
}

void CLobbyGames::OpenWindows()
{
    CGui* pGui = _Host.GetGui();
    if ( !pGui )
        return;
    if ( _CreateGameWindow.Open( *pGui, CString( "CreateMetaGameWindow" ), _Host.GetScene() ) )
    {
        _CreateGameWindow.Wire( "StartGameButton", this, &CLobbyGames::OnStartGame );
        _CreateGameWindow.Wire( "BackButton", this, &CLobbyGames::OnCloseGameWindows );
        _CreateGameWindow->Hide();
        // A new game counts for the ladder unless its creator says otherwise.
        if ( CCheckBox* pLadder = _CreateGameWindow->GetCheckBox( CString( "UseLadderCheckBox" ) ) )
            pLadder->CheckSilently();
    }
    if ( _JoinPasswordWindow.Open( *pGui, CString( "JoinGamePassword" ), _Host.GetScene() ) )
    {
        _JoinPasswordWindow.Wire( "BackButton", this, &CLobbyGames::OnCloseGameWindows );
        _JoinPasswordWindow.Wire( "JoinGameButton", this, &CLobbyGames::OnJoinPassword );
        _JoinPasswordWindow->Hide();
    }
}

void CLobbyGames::HideWindows()
{
    for ( CWindow* pWindow : { _CreateGameWindow.Get(), _JoinPasswordWindow.Get() } )
        if ( pWindow )
            pWindow->Hide();
}

void CLobbyGames::OnLoggedIn()
{
    if ( CSession* pSession = _Host.GetSession() )
        _pAnnounceHandler = std::make_unique<CAnnounceHandler>( pSession->GetName(), *this );
}

void CLobbyGames::OnLoggedOut()
{
    _pAnnounceHandler.reset();
}

void CLobbyGames::Update()
{
    PollJoin();
    if ( !_bCloseHostScreen )
        return;
    _bCloseHostScreen = false;
    // A host leaves the lobby's list with its screen.
    const CString Me = _Host.GetIdentity().GetName();
    if ( _Host.CanSend() && _pGameRecord && _pGameRecord->GetCreator() == Me )
        _Host.GetSession()->PostOrder( new CRemoveGame( _pGameRecord->GetCreator(), Me ) );
    // The line that named the game goes with it.
    _Host.SetInfoText( CString() );
    DropGameSession();
    _Host.ShowMainWindows();
}

void CLobbyGames::OnUserRemoved( const CString& Name )
{
    const CString Me = _Host.GetIdentity().GetName();
    if ( _Host.CanSend() && _pGameRecord && _pGameRecord->GetCreator() == Me )
        _Host.GetSession()->PostOrder( CJoinGame::MakeKick( Me, Me, Name ) );
}

CMainMenu* CLobbyGames::GetMainMenu()
{
    return _Host.GetMainMenu();
}

CClientApplication* CLobbyGames::GetApplication()
{
    CMainMenu* pMenu = _Host.GetMainMenu();
    return pMenu ? pMenu->GetApplication() : nullptr;
}

int CLobbyGames::GetPlayPort() const
{
    // The game is played on the port after its set-up's: the host's own
    // setting on the host, the port of the host's set-up on a machine that
    // joined (its own setting may differ).
    return ( _pGameSession ? _pGameSession->GetPort() : _Host.Settings().GetLobbyGamePort() ) + 1;
}

// ---------------------------------------------------------------------------
// Creating a game

void CLobbyGames::OnCreateGame()
{
    if ( !_Host.CanSend() || !_CreateGameWindow )
        return;
    _CreateGameWindow->Show();
    _CreateGameWindow->BringToFront();
    if ( CEditBox* pName = _CreateGameWindow->GetEditBox( CString( "HostEditBox" ) ) )
        _Host.GetGui()->SetFocus( pName );
}

void CLobbyGames::OnStartGame()
{
    if ( !_Host.CanSend() || !_CreateGameWindow )
    {
        if ( _CreateGameWindow )
            _CreateGameWindow->Hide();
        return;
    }
    CEditBox* pName = _CreateGameWindow->GetEditBox( CString( "HostEditBox" ) );
    CEditBox* pPassword = _CreateGameWindow->GetEditBox( CString( "HostPassEditBox" ) );
    const CString Name = pName ? pName->GetUnwrappedText() : CString();
    if ( Name.Trim().IsEmpty() )
        return;
    // The game has a password when its box is ticked (a password typed
    // with the box clear is not used), and counts for the ladder when that
    // box is.
    CCheckBox* pUsePassword = _CreateGameWindow->GetCheckBox( CString( "UsePasswordCheckBox" ) );
    CCheckBox* pUseLadder = _CreateGameWindow->GetCheckBox( CString( "UseLadderCheckBox" ) );
    const bool bPassword = pPassword && ( !pUsePassword || pUsePassword->IsChecked() );
    const CString Password = bPassword ? pPassword->GetUnwrappedText() : CString();
    if ( pPassword )
    {
        pPassword->SetText( CString() );
        pPassword->RefreshText();
    }
    // The game's host admits only joiners who prove it.
    _NewGamePassword = Password;
    const TPlayerInfo Identity = _Host.GetIdentity();
    CSession* pLobby = _Host.GetSession();
    // The server takes the address the announcement comes from; the port
    // is the one the game is set up on.
    CHostedGameRecord Game( 1, pLobby->GetAddress(), uint16_t( _Host.Settings().GetLobbyGamePort() ), Name, Identity.GetName(),
                            !pUseLadder || pUseLadder->IsChecked(), Password, CDateTime() );
    pLobby->PostOrder( new CAnnounce( Game, Identity.GetName(), true ) );
}

void CLobbyGames::OnCloseGameWindows()
{
    HideWindows();
}

void CLobbyGames::OnAnnounceDone( CHostedGameRecord* pGame )
{
    _pHostedGame.reset( pGame );
    if ( _CreateGameWindow )
        _CreateGameWindow->Hide();
    if ( CSession* pLobby = _Host.GetSession(); pLobby && pGame )
        pLobby->SetGameRecord( new CHostedGameRecord( *pGame ) );
    _Host.SetInfoText( _Host.Text( "Your game is open:" ) + CString( " " ) + ( pGame ? pGame->GetName() : CString() ) );
    if ( pGame )
        OpenGame( *pGame );
}

// ---------------------------------------------------------------------------
// Joining a game

void CLobbyGames::JoinGame( const CHostedGameRecord& Game )
{
    if ( !_Host.CanSend() )
        return;
    _pAwaitingPassword = std::make_unique<CHostedGameRecord>( Game );
    _JoinPassword = CString();
    if ( !Game.HasPassword() )
    {
        _Host.GetSession()->PostOrder( new CJoinGame( Game.GetCreator(), _Host.GetIdentity().GetName(), true, CString() ) );
        return;
    }
    if ( !_JoinPasswordWindow )
        return;
    if ( CEditBox* pPassword = _JoinPasswordWindow->GetEditBox( CString( "HostEditBox" ) ) )
    {
        pPassword->SetText( CString() );
        pPassword->RefreshText();
        _Host.GetGui()->SetFocus( pPassword );
    }
    _JoinPasswordWindow->Show();
    _JoinPasswordWindow->BringToFront();
}

void CLobbyGames::OnJoinPassword()
{
    if ( !_Host.CanSend() || !_pAwaitingPassword || !_JoinPasswordWindow )
        return;
    CEditBox* pPassword = _JoinPasswordWindow->GetEditBox( CString( "HostEditBox" ) );
    if ( !pPassword )
        return;
    // The server checks the password; the client never sees the game's.
    const CString Typed = pPassword->GetUnwrappedText();
    pPassword->SetText( CString() );
    pPassword->RefreshText();
    // Kept until the game's host asks for it.
    _JoinPassword = Typed;
    _Host.GetSession()->PostOrder( new CJoinGame( _pAwaitingPassword->GetCreator(), _Host.GetIdentity().GetName(), true, Typed ) );
}

void CLobbyGames::OnJoinResult( const CString& Creator, bool bJoined )
{
    if ( !_pAwaitingPassword || _pAwaitingPassword->GetCreator() != Creator )
        return;
    if ( !bJoined )
    {
        // Said in a window of its own: the password box stays a password box.
        _Host.ShowConnectionFailed( "BAD PASSWORD" );
        return;
    }
    _pJoinedGame = std::move( _pAwaitingPassword );
    if ( CSession* pLobby = _Host.GetSession() )
        pLobby->SetGameRecord( new CHostedGameRecord( *_pJoinedGame ) );
    if ( _JoinPasswordWindow )
        _JoinPasswordWindow->Hide();
    _Host.SetInfoText( _Host.Text( "You have joined:" ) + CString( " " ) + _pJoinedGame->GetName() );
    ConnectToGame( *_pJoinedGame );
}

void CLobbyGames::ConnectToGame( const CHostedGameRecord& Game )
{
    DropGameSession();
    // The host is first asked what it is; the answer is awaited between
    // frames, so the lobby goes on being served meanwhile.
    _pPendingJoin = std::make_unique<CHostedGameRecord>( Game );
    _pTypeQuery = std::make_unique<CServerTypeQuery>( Game.GetAddress(), Game.GetPort() );
}

void CLobbyGames::PollJoin()
{
    if ( _pClosingQuery && _pClosingQuery->PollClosed() )
        _pClosingQuery.reset();
    if ( _pConnectingTo )
    {
        PollGameConnection();
        return;
    }
    if ( !_pTypeQuery || !_pTypeQuery->Poll() )
        return;
    const int nType = _pTypeQuery->GetType();
    _pTypeQuery->Close();
    _pClosingQuery = std::move( _pTypeQuery );
    const std::unique_ptr<CHostedGameRecord> pGame = std::move( _pPendingJoin );
    if ( nType != HOSTED_GAME_TYPE || !pGame )
    {
        _Host.ShowConnectionFailed( "Server Not Found" );
        return;
    }
    const CHostedGameRecord& Game = *pGame;
    CSessionInfo Info( CString( "LobbySession" ), CString(), Game.GetPort(), Game.GetName(), Game.GetAddress(),
                       SESSION_TYPE_CLIENT, SESSION_MODE_CLIENT, OPEN_GAME_STATUS, _Host.GetVersion() );
    // The game's password, typed in the join window, is proven to its host.
    Info.GetAdmission()._Password = _JoinPassword;
    _JoinPassword = CString();
    _pGameSession = new CSession( Info );
    _pGameSession->DisableHostTakeOver();
    // The handshake goes on between frames: the lobby stays served.
    _pConnectingTo = std::make_unique<CHostedGameRecord>( Game );
    if ( !_pGameSession->BeginConnect() )
        FinishGameConnection( false );
}

void CLobbyGames::PollGameConnection()
{
    const int nResult = _pGameSession ? _pGameSession->PollConnect() : CServer::CONNECT_FAILED;
    if ( nResult != CServer::CONNECT_PENDING )
        FinishGameConnection( nResult == CServer::CONNECT_DONE );
}

void CLobbyGames::FinishGameConnection( bool bConnected )
{
    const std::unique_ptr<CHostedGameRecord> pGame = std::move( _pConnectingTo );
    const int nState = _pGameSession->GetState();
    if ( !bConnected || nState == SESSION_BANNED || nState == SESSION_WRONG_VERSION )
    {
        _Host.ShowConnectionFailed( nState == SESSION_BANNED ? "You are banned by the game creator!" : "Connection failed!" );
        _pGameSession->Disconnect();
        return;
    }
    const CHostedGameRecord& Game = *pGame;
    _pGameRecord = std::make_unique<CHostedGameRecord>( Game );
    _bGameSessionGiven = true;
    _Host.GetMainMenu()->SetGameSession( _pGameSession );
    _Host.HideAll();
    _pHostGameScreen = std::make_unique<CHostGameScreen>( this, HostContext(), _pGameSession );
}

// ---------------------------------------------------------------------------
// The game session

void CLobbyGames::DropGameSession()
{
    // A join still asking its host is given up.
    _pTypeQuery.reset();
    _pPendingJoin.reset();
    _pConnectingTo.reset();
    // The screen first: it leaves the session it listens to.
    _pHostGameScreen.reset();
    if ( !_pGameSession )
        return;
    CMainMenu* pMenu = _Host.GetMainMenu();
    if ( pMenu && pMenu->GetGameSession() == _pGameSession )
        pMenu->SetGameSession( nullptr );
    else if ( _bGameSessionGiven )
    {
        // The main menu has let go of it already (a started game).
        _pGameSession = nullptr;
        _bGameSessionGiven = false;
        return;
    }
    _pGameSession->Disconnect();
    delete _pGameSession;
    _pGameSession = nullptr;
    _bGameSessionGiven = false;
}

THostGameContext CLobbyGames::HostContext()
{
    THostGameContext Context = THostGameContext::FromMainMenu( *_Host.GetMainMenu() );
    Context.nGamePort = GetPlayPort();
    Context.StartGame = [this]( Match* pMatch, CSessionInfo* pInfo, int nMode ) { StartLobbyGame( pMatch, pInfo, nMode ); };
    return Context;
}

std::unique_ptr<Match> CLobbyGames::RebuildStoredMatch( const CBlob& Data, TMapRepository* pMaps, TPlayerRepository* pPlayers,
                                                         const CString& SessionName )
{
    if ( Data.GetSize() == 0 || !pMaps || !pPlayers )
        return nullptr;
    // The reader takes the bytes from a copy: the record stays as it is.
    CBlob Copy( Data );
    auto pMatch = std::make_unique<Match>( pMaps, pPlayers );
    CString Errors;
    CParser Parser( new CBinaryLexer( new CMemoryFile( &Copy, false, FILE_MODE_BINARY ) ), SessionName );
    if ( !pMatch->GetDocument().Load( Parser, &Errors ) )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The stored game does not read: " << Errors << std::endl;
        return nullptr;
    }
    return pMatch;
}

void CLobbyGames::OpenGame( const CHostedGameRecord& Game )
{
    _Host.HideAll();
    DropGameSession();
    CEditBox* pName = _CreateGameWindow ? _CreateGameWindow->GetEditBox( CString( "HostEditBox" ) ) : nullptr;
    const CString Name = pName ? pName->GetUnwrappedText() : Game.GetName();
    CSessionInfo Info( CString( "LobbySession" ), CString( "localhost" ), _Host.Settings().GetLobbyGamePort(), Name, 0,
                       SESSION_TYPE_HOST, SESSION_MODE_HOST, OPEN_GAME_STATUS, _Host.GetVersion() );
    Info.GetAdmission()._Password = _NewGamePassword;
    _NewGamePassword = CString();
    auto pSession = std::make_unique<CSession>( Info );
    pSession->DisableHostTakeOver();
    // A port that cannot be opened (another program holds it) is said here:
    // the host game screen would wait for nobody. The lobby forgets the game.
    if ( pSession->GetState() == SESSION_FAILED || !pSession->Connect() )
    {
        if ( _Host.CanSend() )
            _Host.GetSession()->PostOrder( new CRemoveGame( Game.GetCreator(), _Host.GetIdentity().GetName() ) );
        _Host.ShowMainWindows();
        _Host.ShowConnectionFailed( "The game's port cannot be opened." );
        return;
    }
    _pGameRecord = std::make_unique<CHostedGameRecord>( Game );
    if ( CSession* pLobby = _Host.GetSession() )
        pLobby->SetGameRecord( new CHostedGameRecord( Game ) );
    _pGameSession = pSession.release();
    _bGameSessionGiven = true;
    _Host.GetMainMenu()->SetGameSession( _pGameSession );
    // A stored game is set up again as it was stored.
    const THostGameContext Context = HostContext();
    std::unique_ptr<Match> pStored;
    if ( const CBlob* pData = Game.GetGame() )
        pStored = RebuildStoredMatch( *pData, Context.pMaps, Context.pPlayers, _pGameSession->GetName() );
    _pHostGameScreen = std::make_unique<CHostGameScreen>( this, Context, _pGameSession, pStored.get() );
}

// ---------------------------------------------------------------------------
// The launch

void CLobbyGames::StartLobbyGame( Match* pMatch, CSessionInfo* pInfo, int nMode )
{
    if ( nMode == GAME_SCREEN_NETWORK )
        nMode = GAME_SCREEN_LOBBY;
    if ( pMatch && _pGameRecord )
    {
        // The game carries its lobby record: the game screen reports the
        // game's progress under its identity.
        pMatch->SetGameRecord( new CHostedGameRecord( *_pGameRecord ) );
        // The host tells the lobby that the game is under way, with the
        // game as it starts, and starts it when the lobby has stored it:
        // the lobby keeps no game whose host has gone before its launch.
        const CString Me = _Host.GetIdentity().GetName();
        if ( _Host.CanSend() && _pGameRecord->GetCreator() == Me )
        {
            auto* pData = new CBlob();
            {
                CWriter Writer( new CMemoryFile( pData, true, FILE_MODE_BINARY ) );
                pMatch->GetDocument().Save( Writer );
            }
            _pPendingStart = std::make_unique<TPendingStart>();
            _LaunchedUsers.clear();
            _pPendingStart->pMatch = pMatch;
            if ( pInfo )
                _pPendingStart->Info = *pInfo;
            _pPendingStart->nMode = nMode;
            CSession* pLobby = _Host.GetSession();
            if ( !_pLaunchHandler )
                _pLaunchHandler = std::make_unique<CLaunchHandler>( pLobby->GetName(), *this );
            // With the game's record as it begins: the turns a result is
            // played over count from there.
            auto* pLaunch = new CLaunch( _pGameRecord->GetIdentity(), pData, Me );
            pLaunch->SetRecord( CIngameLobbyConnection::MakeRecord( *pMatch, nullptr ) );
            pLobby->PostOrder( pLaunch );
            return;
        }
    }
    HandOverGame( pMatch, pInfo, nMode );
}

bool CLobbyGames::StartPendingGame()
{
    if ( !_pPendingStart )
        return false;
    const std::unique_ptr<TPendingStart> pStart = std::move( _pPendingStart );
    // The game's players as the lobby has them: the accounts the joiners
    // may name themselves as.
    if ( CHostedGameRecord* pRecord = pStart->pMatch ? LobbyGameRecordOf( *pStart->pMatch ) : nullptr )
        pRecord->SetUsers( _LaunchedUsers );
    HandOverGame( pStart->pMatch, &pStart->Info, pStart->nMode );
    return true;
}

void CLobbyGames::HandOverGame( Match* pMatch, CSessionInfo* pInfo, int nMode )
{
    // The game screen's lobby connection finds the game in its session.
    if ( pInfo )
        CIngameLobbyConnection::SetGameSessionName( pInfo->GetSessionName() );
    _Host.HandSessionToGame();
    // The main menu deletes the set-up session once the game has started.
    _pGameSession = nullptr;
    _bGameSessionGiven = false;
    _Host.GetMainMenu()->StartGame( pMatch, pInfo, nMode );
}
