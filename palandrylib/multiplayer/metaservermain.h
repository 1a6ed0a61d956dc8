#ifndef PALANDRY_MULTIPLAYER_METASERVERMAIN_H
#define PALANDRY_MULTIPLAYER_METASERVERMAIN_H

// CMetaserverMainScreen: the lobby as the main menu opens it. It shows the
// login windows, connects to the lobby server, logs the player in through a
// CLoginHandler and then shows the lobby's main window, from which the chat,
// the open games, the administration and the ladder are opened and games
// are created and joined. While logged in it sends a keepalive every ten
// seconds; it logs out when the player leaves.

#include <memory>

#include "foundation/string.h"
#include "foundation/version.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "lobby/lobbyreceivers.h"
#include "multiplayer/lobbygames.h"
#include "multiplayer/lobbygameshost.h"
#include "multiplayer/loginhandler.h"
#include "network/session.h"

class CBlob;
class CChannelHandler;
class CClock;
class CGameSettings;
class CGameListHandler;
class CGraphics;
class CGui;
class CHostGameScreen;
class CHostedGameRecord;
class CLadder;
class CMainMenu;
class CMetaserverAdmin;
class CMyGamesHandler;
class CScene;
class CWindow;
class Match;
class TMapRepository;
class TPlayerRepository;

// The lobby's games (creating, joining, the game session and its host game
// screen, the launch) are its part CLobbyGames; the channels, the games
// list, the ladder, the administration and the player's games are screens
// of their own that the main window opens.
class CMetaserverMainScreen : public CFrontEndScreen,
                              public CLoginListener,
                              public CSessionListener,
                              private CLobbyGamesHost
{
public:
    static constexpr int HOSTED_GAME_TYPE = CLobbyGames::HOSTED_GAME_TYPE;
    static constexpr int OPEN_GAME_STATUS = CLobbyGames::OPEN_GAME_STATUS;

    CMetaserverMainScreen( CMainMenu* pMainMenu, CGui* pGui, CGraphics* pGraphics, CScene* pScene,
                           CScene* pSecondScene );
    ~CMetaserverMainScreen() override;

    // The keepalive.
    void Update() override;
    void OnLoginResult() override;
    void OnNetworkNotification( int nCode ) override;

    // Buttons.
    void Login();
    void OnLogout();
    void OnChannels();
    void OnCreateGame() { _Games.OnCreateGame(); }
    void OnListGames();
    void OnAdmin();
    void OnNews();
    void OnLadder();
    void OnMyGames();
    void OnStartGame() { _Games.OnStartGame(); }
    void OnJoinPassword() { _Games.OnJoinPassword(); }
    void OnCloseGameWindows() { _Games.OnCloseGameWindows(); }
    void OnConnectionFailedOk();
    // The OK of "The lobby is lost.": back to the login, the name kept.
    void OnLobbyLostOk();

    // Hides every window of the lobby and its screens.
    void HideAll() override;
    // Back to the lobby's main window from a screen.
    void ShowMainWindows() override;
    void ShowMotd( const CString& Text );
    void OnNotConnected();
    // The server ended the login (logged in elsewhere, banned, full) and
    // closes the connection: the login window says why.
    void OnLoginEnded( int nReason );

    // The lobby's games.
    CLobbyGames& GetGames() { return _Games; }
    void JoinGame( const CHostedGameRecord& Game ) { _Games.JoinGame( Game ); }
    void OpenGame( const CHostedGameRecord& Game ) { _Games.OpenGame( Game ); }
    const CHostedGameRecord* GetJoinedGame() const { return _Games.GetJoinedGame(); }
    const CHostedGameRecord* GetHostedGame() const { return _Games.GetHostedGame(); }
    CHostGameScreen* GetHostGameScreen() const { return _Games.GetHostGameScreen(); }
    bool IsJoining() const { return _Games.IsJoining(); }
    CSession* GetGameSession() const { return _Games.GetGameSession(); }
    int GetPlayPort() const { return _Games.GetPlayPort(); }
    // The match of a stored lobby game (CLobbyGames::RebuildStoredMatch).
    static std::unique_ptr<Match> RebuildStoredMatch( const CBlob& Data, TMapRepository* pMaps,
                                                      TPlayerRepository* pPlayers, const CString& SessionName );

    CMainMenu* GetMainMenu() override { return _pMainMenu; }
    // The lobby client session, or null before the first attempt.
    CSession* GetSession() const override { return _pSession.get(); }
    CLoginHandler* GetLoginHandler() const { return _pLoginHandler.get(); }
    // The identity every request after the login is signed with.
    TPlayerInfo GetIdentity() const override;
    CGui* GetGui() const override { return _pGui; }
    CGraphics* GetGraphics() const { return _pGraphics; }
    CScene* GetScene() const override { return _pScene; }
    CWindow* GetWindow( const char* pName ) const;
    CChannelHandler* GetChannelHandler() const { return _pChannels.get(); }
    CGameListHandler* GetGameListHandler() const { return _pGameList.get(); }
    CMetaserverAdmin* GetAdmin() const { return _pAdmin.get(); }
    CLadder* GetLadder() const { return _pLadder.get(); }
    CMyGamesHandler* GetMyGames() const { return _pMyGames.get(); }
    int GetKeepAlivesSent() const { return _nKeepAlives; }
    // Localised text of this screen, in the interface's language.
    CString Text( const char* pKey ) const override;

    // How often a login is kept alive; tests change it. Where the lobby
    // server is found and the ports a hosted lobby game listens on come
    // from the game settings.
    static void SetKeepAliveInterval( double fSeconds ) { s_fKeepAliveInterval = fSeconds; }
    static constexpr double KEEPALIVE_INTERVAL = 10.0;

private:
    // Hides the lobby's windows and shows one of its screens, made the first
    // time it is opened.
    template <class TScreen>
    void OpenScreen( std::unique_ptr<TScreen>& pScreen )
    {
        HideAll();
        if ( !pScreen )
            pScreen = std::make_unique<TScreen>( *this );
        pScreen->Show();
    }

    struct CNoticeHandler : CNoticeReceiver
    {
        CNoticeHandler( const CString& SessionName, CMetaserverMainScreen& Screen );
        void OnNotConnected() override { _Screen.OnNotConnected(); }
        void OnLoginEnded( int nReason ) override { _Screen.OnLoginEnded( nReason ); }
        void OnMotd( const CString& Text ) override { _Screen.ShowMotd( Text ); }
        CMetaserverMainScreen& _Screen;
    };

    // CLobbyGamesHost
    bool CanSend() const override;
    const CGameSettings& Settings() const override;
    const CVersion& GetVersion() const override { return _Version; }
    void ShowConnectionFailed( const char* pKey ) override;
    void SetInfoText( const CString& Text ) override;
    // As a lobby game starts: the connection goes to the game, which keeps
    // it open until its own login is answered.
    void HandSessionToGame() override;

    CWindow* MakeWindow( const char* pName, bool bShow );
    void SetLoginText( const CString& Text );
    // The lobby's screens and handlers go, then the login and the session.
    void DropLogin();
    void DropLoginHandler();
    void DropSession();
    // The login window again, saying why.
    void ShowLogin( const CString& Why );

    CMainMenu* _pMainMenu;
    CGui* _pGui;
    CGraphics* _pGraphics;
    CScene* _pScene;
    CScene* _pSecondScene;
    CMemberButtonDelegate<CMetaserverMainScreen> _BackDelegate, _LoginDelegate, _MainBackDelegate, _ChannelsDelegate,
        _CreateGameDelegate, _ListGamesDelegate, _AdminDelegate, _NewsDelegate, _LadderDelegate, _MyGamesDelegate,
        _ConnectionFailedDelegate, _NetworkInfoDelegate;
    CHookups _Hookups;
    CWindow* _pMainLoginWindow = nullptr;
    CWindow* _pLoginWindow = nullptr;
    CWindow* _pMainWindow = nullptr;
    CWindow* _pConnectionFailedWindow = nullptr;
    CWindow* _pInfoWindow = nullptr;
    CWindow* _pNetworkInfoWindow = nullptr;
    CWindow* _pWelcomeWindow = nullptr;
    CWindow* _pDefaultActionWindow = nullptr;
    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CLoginHandler> _pLoginHandler;
    std::unique_ptr<CNoticeHandler> _pNoticeHandler;
    bool _bLoginEnded = false;
    // The last login's lobby showed another key than at the first visit.
    bool _bLobbyKeyChanged = false;
    CLobbyGames _Games;
    std::unique_ptr<CChannelHandler> _pChannels;
    std::unique_ptr<CGameListHandler> _pGameList;
    std::unique_ptr<CMetaserverAdmin> _pAdmin;
    std::unique_ptr<CLadder> _pLadder;
    std::unique_ptr<CMyGamesHandler> _pMyGames;
    std::unique_ptr<CClock> _pClock;
    double _fLastKeepAlive = 0.0;
    int _nKeepAlives = 0;
    CVersion _Version;

    static inline double s_fKeepAliveInterval = KEEPALIVE_INTERVAL;
};

#endif
