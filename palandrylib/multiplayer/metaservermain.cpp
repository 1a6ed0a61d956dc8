/*
 * Runs the lobby screen from the login window to logout or the loss of the connection. Login
 * replaces the earlier attempt with a new session and login handler, and the answer returns to
 * OnLoginResult, which opens the main windows or says why it was refused. After that CanSend
 * guards the orders, Update sends the keep-alives and the buttons open the lobby's views. Views
 * and receivers depend on the session, so DropLogin removes them first and the session last.
 * OnNotConnected, OnLoginEnded and OnNetworkNotification deal with a lost lobby, and let a waiting
 * game start before they show anything.
 */
#include "multiplayer/metaservermain.h"

#include "adjudication/match.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "clientbase/knownlobbies.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/playerprofile.h"
#include "gui/button.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/lobbyids.h"
#include "lobby/logincommands.h"
#include "lobby/usercommands.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "network/server.h"
#include "network/sessioninfo.h"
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
      _ConnectionFailedDelegate( this, &CMetaserverMainScreen::OnConnectionFailedOk ),
      _NetworkInfoDelegate( this, &CMetaserverMainScreen::OnLobbyLostOk ),
      // The lobby speaks one protocol per release: the version's name,
      // not the checksum of this machine's program file.
      _Games( *this ), _Version( CString( CClientApplication::VERSION_NAME ) )
{
    _pMainLoginWindow = MakeWindow( "MetaseverMainLoginWindow", true );
    _pLoginWindow = MakeWindow( "MetaserverLoginWindow", true );
    _pMainWindow = MakeWindow( "MetaseverMainWindow", false );
    _Games.OpenWindows();
    _pConnectionFailedWindow = MakeWindow( "ConnectionFailedWindow", false );
    _pInfoWindow = MakeWindow( "Infowindow", false );
    _pNetworkInfoWindow = MakeWindow( "NetworkInfoWindow", false );
    _pWelcomeWindow = MakeWindow( "MetaserverWelcomeWindow", false );
    if ( CSystemConfig* pConfig = GetSystemConfig() )
    {
        // Without a configuration or a clock the screen still works, but Update sends no
        // keep-alives.
        _pClock.reset( pConfig->CreateClock() );
        if ( _pClock )
            _pClock->Start();
    }
    _pDefaultActionWindow = MakeWindow( "DefaultActionWindow", false );

    // Pairs each button with its delegate. Both Back buttons lead to OnLogout, one from the login
    // window and one from the main window; rows whose window could not be made are skipped below.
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
    // The delegates are members of this screen, so the buttons drop them before anything else is
    // taken down.
    _Hookups.Unhook();
    // The games and the screens and handlers leave their sessions before
    // the session goes.
    _Games.Close();
    DropLogin();
    for ( CWindow* pWindow : { _pDefaultActionWindow, _pNetworkInfoWindow, _pWelcomeWindow, _pInfoWindow,
                               _pConnectionFailedWindow, _pMainLoginWindow, _pLoginWindow, _pMainWindow } )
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
    // Null when the GUI could not make the window, so the users of these pointers test them first.
    return pWindow;
}

CWindow* CMetaserverMainScreen::GetWindow( const char* pName ) const
{
    const std::pair<const char*, CWindow*> Windows[] = {
        { "MetaseverMainLoginWindow", _pMainLoginWindow },
        { "MetaserverLoginWindow", _pLoginWindow },
        { "MetaseverMainWindow", _pMainWindow },
        { "CreateMetaGameWindow", _Games.GetCreateGameWindow() },
        { "JoinGamePassword", _Games.GetJoinPasswordWindow() },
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
    // Before a login attempt and after DropLogin there is no handler, and the identity is an empty
    // one.
    return _pLoginHandler ? _pLoginHandler->GetPlayerInfo() : TPlayerInfo();
}

bool CMetaserverMainScreen::CanSend() const
{
    // True only while the session is still owned here and the server has accepted the login; a
    // handler that waits for its answer or was refused does not count.
    return _pSession && _pLoginHandler && _pLoginHandler->IsLoggedIn();
}

void CMetaserverMainScreen::SetLoginText( const CString& Text )
{
    if ( !_pLoginWindow )
        return;
    if ( CTextBox* pText = _pLoginWindow->GetTextBox( CString( "LoginResultText" ) ) )
        pText->SetText( Text );
}

void CMetaserverMainScreen::DropLogin()
{
    // The views and the notice handler are bound to the session, and the login handler holds a
    // pointer to it, so the session has to be the last to go. Resetting a pointer that is already
    // empty does nothing, so an attempt that stopped halfway can be dropped too.
    _pMyGames.reset();
    _pLadder.reset();
    _pAdmin.reset();
    _pGameList.reset();
    _pChannels.reset();
    _Games.OnLoggedOut();
    _pNoticeHandler.reset();
    DropLoginHandler();
    DropSession();
}

void CMetaserverMainScreen::DropLoginHandler()
{
    // The listener is taken off first, so the handler holds no pointer to this screen when it is
    // destroyed.
    if ( _pLoginHandler )
        _pLoginHandler->RemoveListener( this );
    _pLoginHandler.reset();
}

void CMetaserverMainScreen::HandSessionToGame()
{
    // Only an accepted login is worth handing over; otherwise the session stays here.
    if ( !CanSend() )
        return;
    // The menu is cleared only if it points at this very session, so another one set there
    // meanwhile is left alone.
    if ( _pMainMenu && _pMainMenu->GetMetaserverSession() == _pSession.get() )
        _pMainMenu->SetMetaserverSession( nullptr );
    // The session lives on under another owner, so this screen has to stop listening before it
    // lets go.
    _pSession->RemoveListener( this );
    // With _pSession given away CanSend is false, which stops this screen's keep-alives and closes
    // the buttons that need the lobby.
    CIngameLobbyConnection::HandOver( std::move( _pSession ) );
}

void CMetaserverMainScreen::DropSession()
{
    // The menu holds a bare pointer, so it is cleared before the session is destroyed. With no
    // session both sides can be null, and the menu is then merely set to null again.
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
    // Both boxes are read before the password box is emptied below. Blanks at either end are cut
    // from the name and the password alike.
    const CString Name = pNameBox->GetUnwrappedText().Trim();
    const CString Password = pPasswordBox->GetUnwrappedText().Trim();
    // The password box is emptied at once: the secret stays in no widget.
    pPasswordBox->SetText( CString() );
    pPasswordBox->RefreshText();

    // The earlier attempt goes, with everything made for it.
    DropLogin();

    CSessionInfo Info( CString( SESSION_NAME ), Settings().GetMetaserverHost(), Settings().GetLobbyPort(), CString(), 0,
                       SESSION_MODE_CLIENT, _Version );
    _pSession = std::make_unique<CSession>( Info );
    // The flag belongs to the previous session; left set, it would silence the notice when this
    // new one is lost.
    _bLoginEnded = false;
    _pMainMenu->SetMetaserverSession( _pSession.get() );
    // The receiver needs the session's name, so it follows the session; it precedes Connect so
    // that it is already there when the first notices arrive.
    _pNoticeHandler = std::make_unique<CNoticeHandler>( _pSession->GetName(), *this );
    _pSession->DisableHostTakeOver();
    _pSession->AddListener( this );
    // The login and everything after it travel encrypted, to a lobby that
    // proves the key it had at the player's first visit.
    _bLobbyKeyChanged = false;
    // The check has to be in place before Connect, which is when it can judge the key. It reports
    // through the address of _bLobbyKeyChanged, so that member has to outlive the check.
    if ( _pSession->GetServer() )
        _pSession->GetServer()->RequireServerKey(
            CKnownLobbies::MakeCheck( Settings().GetMetaserverHost(), Settings().GetLobbyPort(), &_bLobbyKeyChanged ) );
    if ( _pSession->GetServerType() != 4 )
    {
        SetLoginText( Text( "Connection Failed." ) );
        return;
    }
    // The result is kept and judged only after the key flag, so a changed key gets its own warning
    // and not just the plain failure text.
    const bool bConnected = _pSession->Connect();
    if ( _bLobbyKeyChanged )
    {
        // As SSH does: a changed key may be someone in between.
        SetLoginText( Text( "Connection Failed." ) );
        ShowConnectionFailed( "The lobby's key has changed! Someone may be listening in. Ask its owner: the old key is in known_lobbies.txt." );
        // The menu forgets the session here, while _pSession itself stays until the next
        // DropLogin.
        _pMainMenu->SetMetaserverSession( nullptr );
        return;
    }
    // The version is tested besides the result, so a connection that came about with the wrong
    // version ends here as well.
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
    // Made only once the connection stands. From here on GetIdentity has a name, but CanSend stays
    // false until the answer arrives.
    _pLoginHandler = std::make_unique<CLoginHandler>( _pSession.get() );
    // Listening starts before the request is posted, so the answer cannot come before there is
    // somebody to hear it.
    _pLoginHandler->AddListener( this );
    _pLoginHandler->Login( Name, Password );
}

void CMetaserverMainScreen::OnLoginResult()
{
    // The handler calls this from its own notification, so the paths below must not destroy it. A
    // refusal clears the menu's pointer and leaves the handler and the session to the next Login,
    // which drops them.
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
        // Other results, LOGIN_ERROR among them, leave the login text as it was.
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
        // The ticket takes the place of the password in the profile's record. It is read at this
        // moment, so one that came after the login result would not reach the profile.
        pProfile->SetFromPair( TPlayerInfo( Identity.GetName(), _pLoginHandler->GetTicket(), Identity.GetUserId() ) );
    }
    _Games.OnLoggedIn();
    // The interval is counted from the login, so the first keep-alive leaves one interval later
    // and not at the next Update.
    if ( _pClock )
        _fLastKeepAlive = _pClock->GetTime();
    if ( _pMainWindow )
        if ( CButton* pAdmin = _pMainWindow->GetButton( CString( "Admin" ) ) )
        {
            // Staff and administrators get the button; for the other user types it is switched
            // off, also when an earlier login had switched it on.
            const int nType = _pLoginHandler->GetUserType();
            if ( nType == LOBBY_USER_ADMIN || nType == LOBBY_USER_STAFF )
                pAdmin->Enable();
            else
                pAdmin->Disable();
        }
}

void CMetaserverMainScreen::Update()
{
    // The games are updated before the login test, so they go on while nobody is logged in.
    _Games.Update();
    // Only a login the server accepted is kept alive: after a refusal the
    // server has nobody to keep.
    if ( !CanSend() || !_pClock )
        return;
    // The interval has to be exceeded, not just reached. If it were 60 and the last one left at
    // 100, an update at 160 sends nothing and one at 161 does.
    if ( _pClock->GetTime() - _fLastKeepAlive > s_fKeepAliveInterval )
    {
        const TPlayerInfo Identity = GetIdentity();
        _pSession->PostOrder( new CKeepAlive( Identity.GetName() ) );
        ++_nKeepAlives;
        // Counted from now and not from when it was due, so a long pause between updates is
        // followed by one keep-alive and not by several in a row.
        _fLastKeepAlive = _pClock->GetTime();
    }
}

void CMetaserverMainScreen::OnLogout()
{
    HideAll();
    // Back from the login window comes here too; without an accepted login there is nobody to log
    // out, and the screen just closes.
    if ( CanSend() )
    {
        const TPlayerInfo Identity = GetIdentity();
        _pSession->PostOrder( new CLogout( Identity.GetName() ) );
        // The logout leaves before the session goes.
        _pSession->Update();
    }
    _Games.DropGameSession();
    DropLogin();
    // Comes last, when the sessions are gone and the windows hidden, as control passes back to the
    // main menu.
    _pMainMenu->OnRequest( false );
}

void CMetaserverMainScreen::OnLobbyLostOk()
{
    // The player may log in again at once: the login window keeps the name
    // typed in it and says what happened.
    if ( _pNetworkInfoWindow )
        _pNetworkInfoWindow->Hide();
    _Games.DropGameSession();
    // The dead session goes before the login window returns. ShowLogin hides the other windows
    // itself and then writes the reason.
    DropLogin();
    ShowLogin( Text( "The lobby is lost." ) );
}

void CMetaserverMainScreen::HideAll()
{
    // The views are hidden and not destroyed, so they keep their contents until DropLogin. The
    // network notice is left out on purpose of this list's callers: it stays up until its own OK
    // button is pressed.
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
    _Games.HideWindows();
    for ( CWindow* pWindow : { _pConnectionFailedWindow, _pDefaultActionWindow } )
        if ( pWindow )
            pWindow->Hide();
}

void CMetaserverMainScreen::ShowMainWindows()
{
    // Hiding everything first closes whichever view was open, so a view's Back button needs no
    // knowledge of the others.
    HideAll();
    for ( CWindow* pWindow : { _pMainWindow, _pInfoWindow, _pWelcomeWindow } )
        if ( pWindow )
            pWindow->Show();
}

void CMetaserverMainScreen::ShowMotd( const CString& Motd )
{
    if ( !_pWelcomeWindow )
        return;
    // The text is set whether or not the window is visible, so a message that comes before the
    // login result is there when the window opens.
    if ( CTextBox* pText = _pWelcomeWindow->GetTextBox( CString( "WelcomeWindowTextBox" ) ) )
        pText->SetText( Motd );
}

void CMetaserverMainScreen::OnNotConnected()
{
    // A game waiting for the lobby is played without it.
    if ( _Games.StartPendingGame() )
        return;
    ShowLogin( Text( "Connection Lost." ) );
}

void CMetaserverMainScreen::ShowLogin( const CString& Why )
{
    // The session and the handler are not touched here; callers that want them gone drop them
    // first, and the next Login does so in any case.
    HideAll();
    if ( _pLoginWindow )
        _pLoginWindow->Show();
    if ( _pMainLoginWindow )
        _pMainLoginWindow->Show();
    SetLoginText( Why );
}

void CMetaserverMainScreen::OnLoginEnded( int nReason )
{
    if ( _Games.StartPendingGame() )
        return;
    _Games.DropGameSession();
    // Only a ban and a full lobby are told apart; the remaining reasons are reported as a login
    // elsewhere.
    ShowLogin( Text( nReason == NOTCONNECTED_BANNED       ? "An administrator banned you."
                        : nReason == NOTCONNECTED_LOBBY_FULL ? "The lobby is full."
                                                             : "You logged in elsewhere." ) );
    // The server closes the connection: nothing more is sent on it.
    _bLoginEnded = true;
}

void CMetaserverMainScreen::OnNetworkNotification( int nCode )
{
    // Notifications other than these two do not concern the lobby screen and are ignored.
    if ( nCode != NOTIFY_SERVER_LOST && nCode != NOTIFY_TAKE_OVER_FAILED )
        return;
    if ( _Games.StartPendingGame() )
        return;
    // The sound plays before the tests below, so it is heard even when no window follows.
    if ( CSound* pSound = GetSound() )
        pSound->Play( SOUND_SERVER_LOST );
    if ( !_pNetworkInfoWindow )
        return;
    // A login the server ended has said why already.
    if ( _bLoginEnded )
        return;
    // Pressing OK in this window leads to OnLobbyLostOk, which drops the login; until then the
    // session and the views stay as they are.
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
    // The type is checked again here, so opening the administration does not rest on the button
    // being disabled. CanSend has already made sure that there is a handler to ask.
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
    // Only the main window returns after HideAll; the welcome and information windows stay hidden
    // to leave room for the games.
    if ( _pMainWindow )
        _pMainWindow->Show();
    // Made at the first opening and reused afterwards, until DropLogin destroys it together with
    // the session it belongs to.
    if ( !_pMyGames )
        _pMyGames = std::make_unique<CMyGamesHandler>( *this );
    _pMyGames->Show();
}

void CMetaserverMainScreen::OnNews()
{
    // The news is the welcome window with the text ShowMotd last put there; nothing is asked of
    // the server.
    ShowMainWindows();
}

std::unique_ptr<Match> CMetaserverMainScreen::RebuildStoredMatch( const CBlob& Data, TMapRepository* pMaps,
                                                                   TPlayerRepository* pPlayers, const CString& SessionName )
{
    return CLobbyGames::RebuildStoredMatch( Data, pMaps, pPlayers, SessionName );
}

const CGameSettings& CMetaserverMainScreen::Settings() const
{
    CClientApplication* pApplication = _pMainMenu ? _pMainMenu->GetApplication() : nullptr;
    CGameSettings* pSettings = pApplication ? pApplication->GetGameSettings() : nullptr;
    // The application's own settings come first, and the global ones serve when the menu, the
    // application or its settings are missing. A reference is returned, so GetSettings must not
    // give null in that case.
    return pSettings ? *pSettings : *GetSettings();
}

void CMetaserverMainScreen::ShowConnectionFailed( const char* pKey )
{
    if ( !_pConnectionFailedWindow )
        return;
    // pKey is the untranslated text, looked up in this screen's context; the previous message is
    // overwritten.
    if ( CTextBox* pText = _pConnectionFailedWindow->GetTextBox( CString( "defalutTextBox" ) ) )
        pText->SetText( Text( pKey ) );
    _pConnectionFailedWindow->Show();
    _pConnectionFailedWindow->BringToFront();
}

void CMetaserverMainScreen::SetInfoText( const CString& Line )
{
    if ( !_pInfoWindow )
        return;
    if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "InfoText" ) ) )
        pText->SetText( Line );
}

void CMetaserverMainScreen::OnConnectionFailedOk()
{
    // Only the notice goes away. The login window is not touched, so the player can correct the
    // entries and try again.
    if ( _pConnectionFailedWindow )
        _pConnectionFailedWindow->Hide();
}
