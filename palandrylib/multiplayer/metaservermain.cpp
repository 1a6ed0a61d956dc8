#include "multiplayer/metaservermain.h"
#include "clientbase/knownlobbies.h"

#include "clientbase/clientapplication.h"
#include "adjudication/match.h"
#include "clientbase/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/lexer.h"
#include "foundation/log.h"
#include "gamecommands/lobbygamerecord.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gameentry/gamestart.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/playerprofile.h"
#include "gui/button.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/gamecommands.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbyids.h"
#include "lobby/logincommands.h"
#include "lobby/usercommands.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "network/server.h"
#include "multiplayer/channelhandler.h"
#include "multiplayer/gamelisthandler.h"
#include "multiplayer/ladder.h"
#include "multiplayer/metaserveradmin.h"
#include "multiplayer/mygameshandler.h"
#include "system/clock.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{
const char* const CONTEXT = "multiplayer\\metaservermain.cpp";
const char* const SESSION_NAME = "METASERVER_CLIENTSESSION";
constexpr int SOUND_SERVER_LOST = 16;
} // namespace

CMetaserverMainScreen::CNoticeHandler::CNoticeHandler( const CString& SessionName, CMetaserverMainScreen& Screen )
    : CNoticeReceiver( MOTD_HANDLER_ID, SessionName ), _Screen( Screen )
{
}

CMetaserverMainScreen::CAnnounceHandler::CAnnounceHandler( const CString& SessionName, CMetaserverMainScreen& Screen )
    : CAnnounceReceiver( METASERVER_SCREEN_ID, SessionName ), _Screen( Screen )
{
}

void CMetaserverMainScreen::CAnnounceHandler::OnSeatKey( const CString&, const CString& Key )
{
    CIngameLobbyConnection::SetSeatKeys( { { _Screen.GetIdentity().GetName(), Key } } );
}

void CMetaserverMainScreen::CLaunchHandler::OnSeatKeys( const std::vector<CString>& Users,
                                                        const std::vector<CString>& Keys )
{
    std::map<CString, CString> ByUser;
    for ( size_t n = 0; n < Users.size() && n < Keys.size(); ++n )
        ByUser[ Users[ n ] ] = Keys[ n ];
    CIngameLobbyConnection::SetSeatKeys( ByUser );
}

CMetaserverMainScreen::CLaunchHandler::CLaunchHandler( const CString& SessionName, CMetaserverMainScreen& Screen )
    : CGameLaunchReceiver( HOSTGAME_SCREEN_ID, SessionName ), _Screen( Screen )
{
}

CString CMetaserverMainScreen::Text( const char* pKey ) const
{
    return _pGui->Localise( CONTEXT, CString( pKey ) );
}

CMetaserverMainScreen::CMetaserverMainScreen( CMainMenu* pMainMenu, CGui* pGui, CGraphics* pGraphics, CScene* pScene,
                                              CScene* pSecondScene )
    : _pMainMenu( pMainMenu ), _pGui( pGui ), _pGraphics( pGraphics ), _pScene( pScene ), _pSecondScene( pSecondScene ),
      _BackDelegate( this, &CMetaserverMainScreen::OnLogout ), _LoginDelegate( this, &CMetaserverMainScreen::Login ),
      _MainBackDelegate( this, &CMetaserverMainScreen::OnLogout ),
      _ChannelsDelegate( this, &CMetaserverMainScreen::OnChannels ),
      _CreateGameDelegate( this, &CMetaserverMainScreen::OnCreateGame ),
      _ListGamesDelegate( this, &CMetaserverMainScreen::OnListGames ),
      _AdminDelegate( this, &CMetaserverMainScreen::OnAdmin ), _NewsDelegate( this, &CMetaserverMainScreen::OnNews ),
      _LadderDelegate( this, &CMetaserverMainScreen::OnLadder ),
      _MyGamesDelegate( this, &CMetaserverMainScreen::OnMyGames ),
      _StartGameDelegate( this, &CMetaserverMainScreen::OnStartGame ),
      _CloseGameDelegate( this, &CMetaserverMainScreen::OnCloseGameWindows ),
      _JoinPasswordDelegate( this, &CMetaserverMainScreen::OnJoinPassword ),
      _ConnectionFailedDelegate( this, &CMetaserverMainScreen::OnConnectionFailedOk ),
      _NetworkInfoDelegate( this, &CMetaserverMainScreen::OnLogout ),
      // The lobby speaks one protocol per release: the version's name,
      // not the checksum of this machine's program file.
      _Version( CString( CClientApplication::VERSION_NAME ) )
{
    _pMainLoginWindow = MakeWindow( "MetaseverMainLoginWindow", true );
    _pLoginWindow = MakeWindow( "MetaserverLoginWindow", true );
    _pMainWindow = MakeWindow( "MetaseverMainWindow", false );
    _pCreateGameWindow = MakeWindow( "CreateMetaGameWindow", false );
    // A new game counts for the ladder unless its creator says otherwise.
    if ( CCheckBox* pLadder = _pCreateGameWindow ? _pCreateGameWindow->GetCheckBox( CString( "UseLadderCheckBox" ) ) : nullptr )
        pLadder->CheckSilently();
    _pJoinPasswordWindow = MakeWindow( "JoinGamePassword", false );
    _pConnectionFailedWindow = MakeWindow( "ConnectionFailedWindow", false );
    _pInfoWindow = MakeWindow( "Infowindow", false );
    _pNetworkInfoWindow = MakeWindow( "NetworkInfoWindow", false );
    _pWelcomeWindow = MakeWindow( "MetaserverWelcomeWindow", false );
    if ( CSystemConfig* pConfig = GetSystemConfig() )
    {
        _pClock.reset( pConfig->CreateClock() );
        if ( _pClock )
            _pClock->Start();
    }
    _pDefaultActionWindow = MakeWindow( "DefaultActionWindow", false );

    struct
    {
        CWindow* pWindow;
        const char* pButton;
        CButtonListener* pDelegate;
    } const Buttons[] = {
        { _pMainLoginWindow, "BackButton", &_BackDelegate },
        { _pLoginWindow, "LoginButton", &_LoginDelegate },
        { _pMainWindow, "Backbutton", &_MainBackDelegate },
        { _pMainWindow, "ChannelsButton", &_ChannelsDelegate },
        { _pMainWindow, "CreateGame", &_CreateGameDelegate },
        { _pMainWindow, "ListGames", &_ListGamesDelegate },
        { _pMainWindow, "Admin", &_AdminDelegate },
        { _pMainWindow, "NewsButton", &_NewsDelegate },
        { _pMainWindow, "Ladders", &_LadderDelegate },
        { _pMainWindow, "MyGames", &_MyGamesDelegate },
        { _pCreateGameWindow, "StartGameButton", &_StartGameDelegate },
        { _pCreateGameWindow, "BackButton", &_CloseGameDelegate },
        { _pJoinPasswordWindow, "BackButton", &_CloseGameDelegate },
        { _pJoinPasswordWindow, "JoinGameButton", &_JoinPasswordDelegate },
        { _pConnectionFailedWindow, "OK_Button", &_ConnectionFailedDelegate },
        { _pNetworkInfoWindow, "OK_Button", &_NetworkInfoDelegate },
    };
    for ( const auto& Button : Buttons )
        if ( Button.pWindow )
            _Hookups.Hook<CButtonListener>( Button.pWindow->GetButton( CString( Button.pButton ) ), Button.pDelegate );
    if ( _pLoginWindow )
        if ( CEditBox* pName = _pLoginWindow->GetEditBox( CString( "LoginNameEditbox" ) ) )
            _pGui->SetFocus( pName );
}

CMetaserverMainScreen::~CMetaserverMainScreen()
{
    _Hookups.Unhook();
    if ( _pPendingStart )
        delete _pPendingStart->pMatch;
    _pLaunchHandler.reset();
    DropGameSession();
    // The screens and handlers leave their sessions before the session goes.
    _pMyGames.reset();
    _pLadder.reset();
    _pAdmin.reset();
    _pGameList.reset();
    _pChannels.reset();
    _pAnnounceHandler.reset();
    _pNoticeHandler.reset();
    DropLoginHandler();
    DropSession();
    for ( CWindow* pWindow : { _pDefaultActionWindow, _pNetworkInfoWindow, _pWelcomeWindow, _pInfoWindow,
                               _pConnectionFailedWindow, _pMainLoginWindow, _pLoginWindow, _pCreateGameWindow,
                               _pJoinPasswordWindow, _pMainWindow } )
        if ( pWindow )
            pWindow->Close();
}

CWindow* CMetaserverMainScreen::MakeWindow( const char* pName, bool bShow )
{
    CFixedWindow* pWindow = _pGui->CreateFixedWindow( CString( pName ), _pScene );
    if ( pWindow )
    {
        if ( bShow )
            pWindow->Show();
        else
            pWindow->Hide();
    }
    return pWindow;
}

CWindow* CMetaserverMainScreen::GetWindow( const char* pName ) const
{
    const std::pair<const char*, CWindow*> Windows[] = {
        { "MetaseverMainLoginWindow", _pMainLoginWindow },
        { "MetaserverLoginWindow", _pLoginWindow },
        { "MetaseverMainWindow", _pMainWindow },
        { "CreateMetaGameWindow", _pCreateGameWindow },
        { "JoinGamePassword", _pJoinPasswordWindow },
        { "ConnectionFailedWindow", _pConnectionFailedWindow },
        { "Infowindow", _pInfoWindow },
        { "NetworkInfoWindow", _pNetworkInfoWindow },
        { "MetaserverWelcomeWindow", _pWelcomeWindow },
        { "DefaultActionWindow", _pDefaultActionWindow },
    };
    for ( const auto& [ pWindowName, pWindow ] : Windows )
        if ( std::string( pWindowName ) == pName )
            return pWindow;
    return nullptr;
}

TPlayerInfo CMetaserverMainScreen::GetIdentity() const
{
    return _pLoginHandler ? _pLoginHandler->GetPlayerInfo() : TPlayerInfo();
}

bool CMetaserverMainScreen::CanSend() const
{
    return _pSession && _pLoginHandler && _pLoginHandler->IsLoggedIn();
}

void CMetaserverMainScreen::SetLoginText( const CString& Text )
{
    if ( !_pLoginWindow )
        return;
    if ( CTextBox* pText = _pLoginWindow->GetTextBox( CString( "LoginResultText" ) ) )
        pText->SetText( Text );
}

void CMetaserverMainScreen::DropLoginHandler()
{
    if ( _pLoginHandler )
        _pLoginHandler->RemoveListener( this );
    _pLoginHandler.reset();
}

void CMetaserverMainScreen::HandSessionToGame()
{
    if ( !CanSend() )
        return;
    if ( _pMainMenu && _pMainMenu->GetMetaserverSession() == _pSession.get() )
        _pMainMenu->SetMetaserverSession( nullptr );
    _pSession->RemoveListener( this );
    CIngameLobbyConnection::HandOver( std::move( _pSession ) );
}

void CMetaserverMainScreen::DropSession()
{
    if ( _pMainMenu && _pMainMenu->GetMetaserverSession() == _pSession.get() )
        _pMainMenu->SetMetaserverSession( nullptr );
    if ( _pSession )
        _pSession->RemoveListener( this );
    _pSession.reset();
}

void CMetaserverMainScreen::Login()
{
    if ( !_pLoginWindow )
        return;
    CEditBox* pNameBox = _pLoginWindow->GetEditBox( CString( "LoginNameEditbox" ) );
    CEditBox* pPasswordBox = _pLoginWindow->GetEditBox( CString( "LoginPassEditbox" ) );
    if ( !pNameBox || !pPasswordBox )
        return;
    const CString Name = pNameBox->GetUnwrappedText().Trim();
    const CString Password = pPasswordBox->GetUnwrappedText().Trim();
    // The password box is emptied at once: the secret stays in no widget.
    pPasswordBox->SetText( CString() );
    pPasswordBox->RefreshText();

    // The earlier attempt goes, with everything made for it.
    _pMyGames.reset();
    _pLadder.reset();
    _pAdmin.reset();
    _pGameList.reset();
    _pChannels.reset();
    _pAnnounceHandler.reset();
    DropLoginHandler();
    _pNoticeHandler.reset();
    DropSession();

    CSessionInfo Info( CString( SESSION_NAME ), Settings().GetMetaserverHost(), Settings().GetLobbyPort(), CString(), 0,
                       SESSION_MODE_CLIENT, _Version );
    _pSession = std::make_unique<CSession>( Info );
    _bLoginEnded = false;
    _pMainMenu->SetMetaserverSession( _pSession.get() );
    _pNoticeHandler = std::make_unique<CNoticeHandler>( _pSession->GetName(), *this );
    _pSession->DisableHostTakeOver();
    _pSession->AddListener( this );
    // The login and everything after it travel encrypted, to a lobby that
    // proves the key it had at the player's first visit.
    _bLobbyKeyChanged = false;
    if ( _pSession->GetServer() )
        _pSession->GetServer()->RequireServerKey(
            CKnownLobbies::MakeCheck( Settings().GetMetaserverHost(), Settings().GetLobbyPort(), &_bLobbyKeyChanged ) );
    if ( _pSession->GetServerType() != 4 )
    {
        SetLoginText( Text( "Connection Failed." ) );
        return;
    }
    const bool bConnected = _pSession->Connect();
    if ( _bLobbyKeyChanged )
    {
        // As SSH does: a changed key may be someone in between.
        SetLoginText( Text( "Connection Failed." ) );
        ShowConnectionFailed( "The lobby's key has changed! Someone may be listening in. Ask its owner: the old key is in known_lobbies.txt." );
        _pMainMenu->SetMetaserverSession( nullptr );
        return;
    }
    if ( !bConnected || _pSession->GetState() == SESSION_WRONG_VERSION )
    {
        SetLoginText( Text( _pSession->GetState() == SESSION_WRONG_VERSION
                                ? "Wrong version. Please download the latest patch."
                                : "Connection Failed." ) );
        return;
    }
    // The lobby has no game state: its synchronisation ends at once.
    if ( _pSession->GetState() == SESSION_SYNCHRONISING )
        _pSession->Synchronize();
    _pLoginHandler = std::make_unique<CLoginHandler>( _pSession.get() );
    _pLoginHandler->AddListener( this );
    _pLoginHandler->Login( Name, Password );
}

void CMetaserverMainScreen::OnLoginResult()
{
    if ( !_pLoginHandler )
        return;
    switch ( _pLoginHandler->GetResult() )
    {
    case LOGIN_OK:
        break;
    // The server does not tell an unknown name from a wrong password.
    case LOGIN_BAD_PASSWORD:
    case LOGIN_BAD_USERNAME:
        SetLoginText( Text( "Wrong name or password!" ) );
        _pMainMenu->SetMetaserverSession( nullptr );
        return;
    case LOGIN_BANNED:
        SetLoginText( Text( "You have been banned!" ) );
        _pMainMenu->SetMetaserverSession( nullptr );
        return;
    default:
        _pMainMenu->SetMetaserverSession( nullptr );
        return;
    }
    SetLoginText( Text( "Login Successfull" ) );
    for ( CWindow* pWindow : { _pLoginWindow, _pMainLoginWindow } )
        if ( pWindow )
            pWindow->Hide();
    for ( CWindow* pWindow : { _pMainWindow, _pWelcomeWindow, _pInfoWindow, _pDefaultActionWindow } )
        if ( pWindow )
            pWindow->Show();
    // The profile keeps the login's ticket, with which the game screen of a
    // lobby game logs in; the password itself is kept nowhere.
    if ( TPlayerProfile* pProfile = _pMainMenu->GetApplication()->GetCurrentPlayer().Get() )
    {
        const TPlayerInfo& Identity = _pLoginHandler->GetPlayerInfo();
        pProfile->SetFromPair( TPlayerInfo( Identity.GetName(), _pLoginHandler->GetTicket(), Identity.GetUserId() ) );
    }
    _pAnnounceHandler = std::make_unique<CAnnounceHandler>( _pSession->GetName(), *this );
    if ( _pClock )
        _fLastKeepAlive = _pClock->GetTime();
    if ( _pMainWindow )
        if ( CButton* pAdmin = _pMainWindow->GetButton( CString( "Admin" ) ) )
        {
            const int nType = _pLoginHandler->GetUserType();
            if ( nType == LOBBY_USER_ADMIN || nType == LOBBY_USER_STAFF )
                pAdmin->Enable();
            else
                pAdmin->Disable();
        }
}

void CMetaserverMainScreen::Update()
{
    PollJoin();
    if ( _bCloseHostScreen )
    {
        _bCloseHostScreen = false;
        // A host leaves the lobby's list with its screen.
        if ( CanSend() && _pGameRecord && _pGameRecord->GetCreator() == GetIdentity().GetName() )
            _pSession->PostOrder( new CRemoveGame( _pGameRecord->GetCreator(), GetIdentity().GetName() ) );
        DropGameSession();
        ShowMainWindows();
    }
    // Only a login the server accepted is kept alive: after a refusal the
    // server has nobody to keep.
    if ( !CanSend() || !_pClock )
        return;
    if ( _pClock->GetTime() - _fLastKeepAlive > s_fKeepAliveInterval )
    {
        const TPlayerInfo Identity = GetIdentity();
        _pSession->PostOrder( new CKeepAlive( Identity.GetName() ) );
        ++_nKeepAlives;
        _fLastKeepAlive = _pClock->GetTime();
    }
}

void CMetaserverMainScreen::OnLogout()
{
    HideAll();
    if ( CanSend() )
    {
        const TPlayerInfo Identity = GetIdentity();
        _pSession->PostOrder( new CLogout( Identity.GetName() ) );
        // The logout leaves before the session goes.
        _pSession->Update();
    }
    DropGameSession();
    _pMyGames.reset();
    _pLadder.reset();
    _pAdmin.reset();
    _pGameList.reset();
    _pChannels.reset();
    _pAnnounceHandler.reset();
    _pNoticeHandler.reset();
    DropLoginHandler();
    DropSession();
    _pMainMenu->OnRequest( false );
}

void CMetaserverMainScreen::HideAll()
{
    if ( _pMyGames )
        _pMyGames->Hide();
    if ( _pLadder )
        _pLadder->Hide();
    if ( _pAdmin )
        _pAdmin->Hide();
    for ( CWindow* pWindow : { _pInfoWindow, _pMainLoginWindow, _pLoginWindow, _pMainWindow, _pWelcomeWindow } )
        if ( pWindow )
            pWindow->Hide();
    if ( _pChannels )
        _pChannels->Hide();
    if ( _pGameList )
        _pGameList->Hide();
    for ( CWindow* pWindow : { _pCreateGameWindow, _pConnectionFailedWindow, _pJoinPasswordWindow, _pDefaultActionWindow } )
        if ( pWindow )
            pWindow->Hide();
}

void CMetaserverMainScreen::ShowMainWindows()
{
    HideAll();
    for ( CWindow* pWindow : { _pMainWindow, _pInfoWindow, _pWelcomeWindow } )
        if ( pWindow )
            pWindow->Show();
}

void CMetaserverMainScreen::ShowMotd( const CString& Motd )
{
    if ( !_pWelcomeWindow )
        return;
    if ( CTextBox* pText = _pWelcomeWindow->GetTextBox( CString( "WelcomeWindowTextBox" ) ) )
        pText->SetText( Motd );
}

void CMetaserverMainScreen::OnNotConnected()
{
    // A game waiting for the lobby is played without it.
    if ( _pPendingStart )
    {
        StartPendingGame();
        return;
    }
    HideAll();
    if ( _pLoginWindow )
        _pLoginWindow->Show();
    if ( _pMainLoginWindow )
        _pMainLoginWindow->Show();
    SetLoginText( Text( "Connection Lost." ) );
}

void CMetaserverMainScreen::OnLoginEnded( int nReason )
{
    if ( _pPendingStart )
    {
        StartPendingGame();
        return;
    }
    HideAll();
    DropGameSession();
    if ( _pLoginWindow )
        _pLoginWindow->Show();
    if ( _pMainLoginWindow )
        _pMainLoginWindow->Show();
    SetLoginText( Text( nReason == NOTCONNECTED_BANNED       ? "An administrator banned you."
                        : nReason == NOTCONNECTED_LOBBY_FULL ? "The lobby is full."
                                                             : "You logged in elsewhere." ) );
    // The server closes the connection: nothing more is sent on it.
    _bLoginEnded = true;
}

void CMetaserverMainScreen::OnNetworkNotification( int nCode )
{
    if ( nCode != NOTIFY_SERVER_LOST && nCode != NOTIFY_TAKE_OVER_FAILED )
        return;
    if ( _pPendingStart )
    {
        StartPendingGame();
        return;
    }
    if ( CSound* pSound = GetSound() )
        pSound->Play( SOUND_SERVER_LOST );
    if ( !_pNetworkInfoWindow )
        return;
    // A login the server ended has said why already.
    if ( _bLoginEnded )
        return;
    if ( CTextBox* pText = _pNetworkInfoWindow->GetTextBox( CString( "Infotext" ) ) )
        pText->SetText( Text( "The lobby is lost." ) );
    _pNetworkInfoWindow->Show();
    _pNetworkInfoWindow->BringToFront();
}

void CMetaserverMainScreen::OnChannels()
{
    if ( !CanSend() )
        return;
    OpenScreen( _pChannels );
}

void CMetaserverMainScreen::OnListGames()
{
    if ( !CanSend() )
        return;
    OpenScreen( _pGameList );
}

void CMetaserverMainScreen::OnAdmin()
{
    if ( !CanSend() )
        return;
    const int nType = _pLoginHandler->GetUserType();
    if ( nType != LOBBY_USER_ADMIN && nType != LOBBY_USER_STAFF )
        return;
    OpenScreen( _pAdmin );
}

void CMetaserverMainScreen::OnLadder()
{
    if ( !CanSend() )
        return;
    OpenScreen( _pLadder );
}

void CMetaserverMainScreen::OnMyGames()
{
    if ( !CanSend() )
        return;
    // The games take the place of the news.
    HideAll();
    if ( _pMainWindow )
        _pMainWindow->Show();
    if ( !_pMyGames )
        _pMyGames = std::make_unique<CMyGamesHandler>( *this );
    _pMyGames->Show();
}

void CMetaserverMainScreen::OnNews()
{
    ShowMainWindows();
}

void CMetaserverMainScreen::OnCreateGame()
{
    if ( !CanSend() || !_pCreateGameWindow )
        return;
    _pCreateGameWindow->Show();
    _pCreateGameWindow->BringToFront();
    if ( CEditBox* pName = _pCreateGameWindow->GetEditBox( CString( "HostEditBox" ) ) )
        _pGui->SetFocus( pName );
}

void CMetaserverMainScreen::OnStartGame()
{
    if ( !CanSend() || !_pCreateGameWindow )
    {
        if ( _pCreateGameWindow )
            _pCreateGameWindow->Hide();
        return;
    }
    CEditBox* pName = _pCreateGameWindow->GetEditBox( CString( "HostEditBox" ) );
    CEditBox* pPassword = _pCreateGameWindow->GetEditBox( CString( "HostPassEditBox" ) );
    const CString Name = pName ? pName->GetUnwrappedText() : CString();
    if ( Name.Trim().IsEmpty() )
        return;
    // The game has a password when its box is ticked (a password typed
    // with the box clear is not used), and counts for the ladder when that
    // box is.
    CCheckBox* pUsePassword = _pCreateGameWindow->GetCheckBox( CString( "UsePasswordCheckBox" ) );
    CCheckBox* pUseLadder = _pCreateGameWindow->GetCheckBox( CString( "UseLadderCheckBox" ) );
    const bool bPassword = pPassword && ( !pUsePassword || pUsePassword->IsChecked() );
    const CString Password = bPassword ? pPassword->GetUnwrappedText() : CString();
    if ( pPassword )
    {
        pPassword->SetText( CString() );
        pPassword->RefreshText();
    }
    // The game's host admits only joiners who prove it.
    _NewGamePassword = Password;
    const TPlayerInfo Identity = GetIdentity();
    // The server takes the address the announcement comes from; the port
    // is the one the game is set up on.
    CHostedGameRecord Game( 1, _pSession->GetAddress(), uint16_t( Settings().GetLobbyGamePort() ), Name, Identity.GetName(),
                            !pUseLadder || pUseLadder->IsChecked(), Password, CDateTime() );
    _pSession->PostOrder( new CAnnounce( Game, Identity.GetName(), true ) );
}

void CMetaserverMainScreen::OnAnnounceDone( CHostedGameRecord* pGame )
{
    _pHostedGame.reset( pGame );
    if ( _pCreateGameWindow )
        _pCreateGameWindow->Hide();
    if ( _pSession && pGame )
        _pSession->SetGameRecord( new CHostedGameRecord( *pGame ) );
    if ( _pInfoWindow )
        if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "InfoText" ) ) )
            pText->SetText( Text( "Your game is open:" ) + CString( " " ) + ( pGame ? pGame->GetName() : CString() ) );
    if ( pGame )
        OpenGame( *pGame );
}

void CMetaserverMainScreen::JoinGame( const CHostedGameRecord& Game )
{
    if ( !CanSend() )
        return;
    _pAwaitingPassword = std::make_unique<CHostedGameRecord>( Game );
    _JoinPassword = CString();
    if ( !Game.HasPassword() )
    {
        const TPlayerInfo Identity = GetIdentity();
        _pSession->PostOrder(
            new CJoinGame( Game.GetCreator(), Identity.GetName(), true, CString() ) );
        return;
    }
    if ( !_pJoinPasswordWindow )
        return;
    if ( CEditBox* pPassword = _pJoinPasswordWindow->GetEditBox( CString( "HostEditBox" ) ) )
    {
        pPassword->SetText( CString() );
        pPassword->RefreshText();
        _pGui->SetFocus( pPassword );
    }
    _pJoinPasswordWindow->Show();
    _pJoinPasswordWindow->BringToFront();
}

void CMetaserverMainScreen::OnJoinPassword()
{
    if ( !CanSend() || !_pAwaitingPassword || !_pJoinPasswordWindow )
        return;
    CEditBox* pPassword = _pJoinPasswordWindow->GetEditBox( CString( "HostEditBox" ) );
    if ( !pPassword )
        return;
    // The server checks the password; the client never sees the game's.
    const CString Typed = pPassword->GetUnwrappedText();
    pPassword->SetText( CString() );
    pPassword->RefreshText();
    // Kept until the game's host asks for it.
    _JoinPassword = Typed;
    const TPlayerInfo Identity = GetIdentity();
    _pSession->PostOrder( new CJoinGame( _pAwaitingPassword->GetCreator(), Identity.GetName(), true, Typed ) );
}

void CMetaserverMainScreen::OnJoinResult( const CString& Creator, bool bJoined )
{
    if ( !_pAwaitingPassword || _pAwaitingPassword->GetCreator() != Creator )
        return;
    if ( !bJoined )
    {
        // Said in a window of its own: the password box stays a password box.
        if ( _pConnectionFailedWindow )
        {
            if ( CTextBox* pText = _pConnectionFailedWindow->GetTextBox( CString( "defalutTextBox" ) ) )
                pText->SetText( Text( "BAD PASSWORD" ) );
            _pConnectionFailedWindow->Show();
            _pConnectionFailedWindow->BringToFront();
        }
        return;
    }
    _pJoinedGame = std::move( _pAwaitingPassword );
    if ( _pSession )
        _pSession->SetGameRecord( new CHostedGameRecord( *_pJoinedGame ) );
    if ( _pJoinPasswordWindow )
        _pJoinPasswordWindow->Hide();
    if ( _pInfoWindow )
        if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "InfoText" ) ) )
            pText->SetText( Text( "You have joined:" ) + CString( " " ) + _pJoinedGame->GetName() );
    ConnectToGame( *_pJoinedGame );
}

CClientApplication* CMetaserverMainScreen::GetApplication()
{
    return _pMainMenu ? _pMainMenu->GetApplication() : nullptr;
}

int CMetaserverMainScreen::GetPlayPort() const
{
    // The game is played on the port after its set-up's: the host's own
    // setting on the host, the port of the host's set-up on a machine that
    // joined (its own setting may differ).
    return ( _pGameSession ? _pGameSession->GetPort() : Settings().GetLobbyGamePort() ) + 1;
}

const CGameSettings& CMetaserverMainScreen::Settings() const
{
    CClientApplication* pApplication = _pMainMenu ? _pMainMenu->GetApplication() : nullptr;
    CGameSettings* pSettings = pApplication ? pApplication->GetGameSettings() : nullptr;
    return pSettings ? *pSettings : *GetSettings();
}

void CMetaserverMainScreen::ShowConnectionFailed( const char* pKey )
{
    if ( !_pConnectionFailedWindow )
        return;
    if ( CTextBox* pText = _pConnectionFailedWindow->GetTextBox( CString( "defalutTextBox" ) ) )
        pText->SetText( Text( pKey ) );
    _pConnectionFailedWindow->Show();
    _pConnectionFailedWindow->BringToFront();
}

void CMetaserverMainScreen::DropGameSession()
{
    // A join still asking its host is given up.
    _pTypeQuery.reset();
    _pPendingJoin.reset();
    _pConnectingTo.reset();
    // The screen first: it leaves the session it listens to.
    _pHostGameScreen.reset();
    if ( !_pGameSession )
        return;
    if ( _pMainMenu && _pMainMenu->GetGameSession() == _pGameSession )
        _pMainMenu->SetGameSession( nullptr );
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

THostGameContext CMetaserverMainScreen::HostContext()
{
    THostGameContext Context = THostGameContext::FromMainMenu( *_pMainMenu );
    Context.nGamePort = GetPlayPort();
    Context.StartGame = [ this ]( Match* pMatch, CSessionInfo* pInfo, int nMode ) { StartLobbyGame( pMatch, pInfo, nMode ); };
    return Context;
}

std::unique_ptr<Match> CMetaserverMainScreen::RebuildStoredMatch( const CBlob& Data, TMapRepository* pMaps,
                                                                   TPlayerRepository* pPlayers,
                                                                   const CString& SessionName )
{
    if ( Data.GetSize() == 0 || !pMaps || !pPlayers )
        return nullptr;
    // The reader takes the bytes from a copy: the record stays as it is.
    CBlob Copy( Data );
    auto pMatch = std::make_unique<Match>( pMaps, pPlayers );
    CString Errors;
    CParser Parser( new CBinaryLexer( new CMemoryFile( &Copy, false, FILE_MODE_BINARY ) ), SessionName );
    if ( !pMatch->ReadDocument( Parser, &Errors ) )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The stored game does not read: " << Errors << std::endl;
        return nullptr;
    }
    return pMatch;
}

void CMetaserverMainScreen::OpenGame( const CHostedGameRecord& Game )
{
    HideAll();
    DropGameSession();
    CEditBox* pName = _pCreateGameWindow ? _pCreateGameWindow->GetEditBox( CString( "HostEditBox" ) ) : nullptr;
    const CString Name = pName ? pName->GetUnwrappedText() : Game.GetName();
    CSessionInfo Info( CString( "LobbySession" ), CString( "localhost" ), Settings().GetLobbyGamePort(), Name, 0, SESSION_TYPE_HOST,
                       SESSION_MODE_HOST, OPEN_GAME_STATUS, _Version );
    Info.GetAdmission()._Password = _NewGamePassword;
    _NewGamePassword = CString();
    auto pSession = std::make_unique<CSession>( Info );
    pSession->DisableHostTakeOver();
    // A port that cannot be opened (another program holds it) is said here:
    // the host game screen would wait for nobody. The lobby forgets the game.
    if ( pSession->GetState() == SESSION_FAILED || !pSession->Connect() )
    {
        if ( CanSend() )
            _pSession->PostOrder( new CRemoveGame( Game.GetCreator(), GetIdentity().GetName() ) );
        ShowMainWindows();
        ShowConnectionFailed( "The game's port cannot be opened." );
        return;
    }
    _pGameRecord = std::make_unique<CHostedGameRecord>( Game );
    if ( _pSession )
        _pSession->SetGameRecord( new CHostedGameRecord( Game ) );
    _pGameSession = pSession.release();
    _bGameSessionGiven = true;
    _pMainMenu->SetGameSession( _pGameSession );
    // A stored game is set up again as it was stored.
    const THostGameContext Context = HostContext();
    std::unique_ptr<Match> pStored;
    if ( const CBlob* pData = Game.GetGame() )
        pStored = RebuildStoredMatch( *pData, Context.pMaps, Context.pPlayers, _pGameSession->GetName() );
    _pHostGameScreen = std::make_unique<CHostGameScreen>( this, Context, _pGameSession, pStored.get() );
}

void CMetaserverMainScreen::ConnectToGame( const CHostedGameRecord& Game )
{
    DropGameSession();
    // The host is first asked what it is; the answer is awaited between
    // frames, so the lobby goes on being served meanwhile.
    _pPendingJoin = std::make_unique<CHostedGameRecord>( Game );
    _pTypeQuery = std::make_unique<CServerTypeQuery>( Game.GetAddress(), Game.GetPort() );
}

void CMetaserverMainScreen::PollJoin()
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
        ShowConnectionFailed( "Server Not Found" );
        return;
    }
    const CHostedGameRecord& Game = *pGame;
    CSessionInfo Info( CString( "LobbySession" ), CString(), Game.GetPort(), Game.GetName(), Game.GetAddress(),
                       SESSION_TYPE_CLIENT, SESSION_MODE_CLIENT, OPEN_GAME_STATUS, _Version );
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

void CMetaserverMainScreen::PollGameConnection()
{
    const int nResult = _pGameSession ? _pGameSession->PollConnect() : CServer::CONNECT_FAILED;
    if ( nResult != CServer::CONNECT_PENDING )
        FinishGameConnection( nResult == CServer::CONNECT_DONE );
}

void CMetaserverMainScreen::FinishGameConnection( bool bConnected )
{
    const std::unique_ptr<CHostedGameRecord> pGame = std::move( _pConnectingTo );
    const int nState = _pGameSession->GetState();
    if ( !bConnected || nState == SESSION_BANNED || nState == SESSION_WRONG_VERSION )
    {
        ShowConnectionFailed( nState == SESSION_BANNED ? "You are banned by the game creator!" : "Connection failed!" );
        _pGameSession->Disconnect();
        return;
    }
    const CHostedGameRecord& Game = *pGame;
    _pGameRecord = std::make_unique<CHostedGameRecord>( Game );
    _bGameSessionGiven = true;
    _pMainMenu->SetGameSession( _pGameSession );
    HideAll();
    _pHostGameScreen = std::make_unique<CHostGameScreen>( this, HostContext(), _pGameSession );
}

void CMetaserverMainScreen::StartLobbyGame( Match* pMatch, CSessionInfo* pInfo, int nMode )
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
        if ( CanSend() && _pGameRecord->GetCreator() == GetIdentity().GetName() )
        {
            auto* pData = new CBlob();
            {
                CWriter Writer( new CMemoryFile( pData, true, FILE_MODE_BINARY ) );
                pMatch->WriteDocument( Writer );
            }
            _pPendingStart = std::make_unique<TPendingStart>();
            _LaunchedUsers.clear();
            _pPendingStart->pMatch = pMatch;
            if ( pInfo )
                _pPendingStart->Info = *pInfo;
            _pPendingStart->nMode = nMode;
            if ( !_pLaunchHandler )
                _pLaunchHandler = std::make_unique<CLaunchHandler>( _pSession->GetName(), *this );
            _pSession->PostOrder( new CLaunch( _pGameRecord->GetIdentity(), pData, GetIdentity().GetName() ) );
            return;
        }
    }
    // The game screen's lobby connection finds the game in its session.
    if ( pInfo )
        CIngameLobbyConnection::SetGameSessionName( pInfo->GetSessionName() );
    HandSessionToGame();
    // The main menu deletes the set-up session once the game has started.
    _pGameSession = nullptr;
    _bGameSessionGiven = false;
    _pMainMenu->StartGame( pMatch, pInfo, nMode );
}

void CMetaserverMainScreen::StartPendingGame()
{
    if ( !_pPendingStart )
        return;
    const std::unique_ptr<TPendingStart> pStart = std::move( _pPendingStart );
    // The game's players as the lobby has them: the accounts the joiners
    // may name themselves as.
    if ( CHostedGameRecord* pRecord = pStart->pMatch ? LobbyGameRecordOf( *pStart->pMatch ) : nullptr )
        pRecord->SetUsers( _LaunchedUsers );
    CIngameLobbyConnection::SetGameSessionName( pStart->Info.GetSessionName() );
    HandSessionToGame();
    _pGameSession = nullptr;
    _bGameSessionGiven = false;
    _pMainMenu->StartGame( pStart->pMatch, &pStart->Info, pStart->nMode );
}

void CMetaserverMainScreen::OnCloseGameWindows()
{
    for ( CWindow* pWindow : { _pCreateGameWindow, _pJoinPasswordWindow } )
        if ( pWindow )
            pWindow->Hide();
}

void CMetaserverMainScreen::OnConnectionFailedOk()
{
    if ( _pConnectionFailedWindow )
        _pConnectionFailedWindow->Hide();
}
