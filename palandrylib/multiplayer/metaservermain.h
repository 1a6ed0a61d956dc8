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
#include "gameentry/hostgamescreen.h"
#include "lobby/lobbyreceivers.h"
#include "multiplayer/loginhandler.h"
#include "network/clientserver.h"
#include "network/session.h"
#include "network/sessioninfo.h"

class CBlob;
class CChannelHandler;
class CClock;
class CGameSettings;
class CGameListHandler;
class CGraphics;
class CGui;
class CHostedGameRecord;
class CLadder;
class CMainMenu;
class CMetaserverAdmin;
class CMyGamesHandler;
class CScene;
class CWindow;

class CMetaserverMainScreen : public CFrontEndScreen,
                              public CLoginListener,
                              public CSessionListener,
                              public CHostGameScreenOwner
{
public:
    static constexpr int HOSTED_GAME_TYPE = 3;
    static constexpr int OPEN_GAME_STATUS = 1;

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
    void OnCreateGame();
    void OnListGames();
    void OnAdmin();
    void OnNews();
    void OnLadder();
    void OnMyGames();
    void OnStartGame();
    void OnJoinPassword();
    void OnCloseGameWindows();
    void OnConnectionFailedOk();

    // Hides every window of the lobby and its screens.
    void HideAll();
    // Back to the lobby's main window from a screen.
    void ShowMainWindows();
    void ShowMotd( const CString& Text );
    void OnNotConnected();
    // The server ended the login (logged in elsewhere, banned, full) and
    // closes the connection: the login window says why.
    void OnLoginEnded( int nReason );
    // The server confirmed the announced game.
    void OnAnnounceDone( CHostedGameRecord* pGame );
    // Asks for the game's password when it has one; the server checks it.
    void JoinGame( const CHostedGameRecord& Game );
    // The server's answer to a join: refused for a wrong password; an
    // accepted join connects to the game's host.
    void OnJoinResult( const CString& Creator, bool bJoined );
    // Hosts the game and opens the host game screen for it.
    void OpenGame( const CHostedGameRecord& Game );
    // Connects to the host of the game and opens the host game screen.
    void ConnectToGame( const CHostedGameRecord& Game );
    // The game the player has joined, if any.
    const CHostedGameRecord* GetJoinedGame() const { return _pJoinedGame.get(); }
    CHostGameScreen* GetHostGameScreen() const { return _pHostGameScreen.get(); }
    // The match of a stored lobby game (the binary document a host sent
    // with its launch or updates); null when there is none or it does not
    // read.
    static std::unique_ptr<Match> RebuildStoredMatch( const CBlob& Data, TMapRepository* pMaps,
                                                      TPlayerRepository* pPlayers, const CString& SessionName );
    // A join is waiting for its host's answer.
    bool IsJoining() const { return _pTypeQuery != nullptr || _pConnectingTo != nullptr; }
    CSession* GetGameSession() const { return _pGameSession; }
    // The port the game being set up is played on once it starts.
    int GetPlayPort() const;

    // CHostGameScreenOwner: the host game screen goes at the next update,
    // then its session, and the lobby's main windows come back.
    CMainMenu* GetMainMenu() override { return _pMainMenu; }
    void CloseHostGameScreen() override { _bCloseHostScreen = true; }
    CClientApplication* GetApplication() override;

    // The lobby client session, or null before the first attempt.
    CSession* GetSession() const { return _pSession.get(); }
    CLoginHandler* GetLoginHandler() const { return _pLoginHandler.get(); }
    // The identity every request after the login is signed with.
    TPlayerInfo GetIdentity() const;
    CGui* GetGui() const { return _pGui; }
    CGraphics* GetGraphics() const { return _pGraphics; }
    CScene* GetScene() const { return _pScene; }
    CWindow* GetWindow( const char* pName ) const;
    CChannelHandler* GetChannelHandler() const { return _pChannels.get(); }
    CGameListHandler* GetGameListHandler() const { return _pGameList.get(); }
    CMetaserverAdmin* GetAdmin() const { return _pAdmin.get(); }
    CLadder* GetLadder() const { return _pLadder.get(); }
    CMyGamesHandler* GetMyGames() const { return _pMyGames.get(); }
    // The game this player announced and the server confirmed, if any.
    const CHostedGameRecord* GetHostedGame() const { return _pHostedGame.get(); }
    int GetKeepAlivesSent() const { return _nKeepAlives; }
    // Localised text of this screen, in the interface's language.
    CString Text( const char* pKey ) const;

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
    // The server's answers about games: a confirmed announcement and the
    // answer to a join.
    struct CAnnounceHandler : CAnnounceReceiver, CJoinGameReceiver
    {
        CAnnounceHandler( const CString& SessionName, CMetaserverMainScreen& Screen );
        void OnAnnounceDone( CHostedGameRecord* pGame ) override { _Screen.OnAnnounceDone( pGame ); }
        void OnJoinGameResult( const CString& Creator, bool bJoined ) override { _Screen.OnJoinResult( Creator, bJoined ); }
        // The key with which this machine proves its account to the host.
        void OnSeatKey( const CString& Creator, const CString& Key ) override;
        CMetaserverMainScreen& _Screen;
    };

    // The lobby's confirmation of a launch: the host's game starts then.
    struct CLaunchHandler : CGameLaunchReceiver
    {
        CLaunchHandler( const CString& SessionName, CMetaserverMainScreen& Screen );
        void OnGameUsers( const std::vector<CString>& Users ) override { _Screen._LaunchedUsers = Users; }
        // The keys with which the players' machines prove their accounts.
        void OnSeatKeys( const std::vector<CString>& Users, const std::vector<CString>& Keys ) override;
        void SendStartGame() override { _Screen.StartPendingGame(); }
        CMetaserverMainScreen& _Screen;
    };
    // A started game that waits for the lobby to confirm its launch.
    struct TPendingStart
    {
        Match* pMatch = nullptr;
        CSessionInfo Info;
        int nMode = 0;
    };
    void StartPendingGame();

    CWindow* MakeWindow( const char* pName, bool bShow );
    void SetLoginText( const CString& Text );
    void DropLoginHandler();
    void DropSession();
    // As a lobby game starts: the connection goes to the game, which keeps
    // it open until its own login is answered.
    void HandSessionToGame();
    bool CanSend() const;
    void ShowConnectionFailed( const char* pKey );
    // Ends the game session this screen made, and its host game screen.
    void DropGameSession();
    // Carries a join on once its host has said what it is.
    void PollJoin();
    // The joining game session's handshake, between frames.
    void PollGameConnection();
    void FinishGameConnection( bool bConnected );
    // What the host game screen works with; its game starts as a lobby game.
    THostGameContext HostContext();
    void StartLobbyGame( Match* pMatch, CSessionInfo* pInfo, int nMode );

    // The player's settings: the lobby's place and the lobby games' ports.
    const CGameSettings& Settings() const;

    CMainMenu* _pMainMenu;
    CGui* _pGui;
    CGraphics* _pGraphics;
    CScene* _pScene;
    CScene* _pSecondScene;
    CMemberButtonDelegate<CMetaserverMainScreen> _BackDelegate, _LoginDelegate, _MainBackDelegate, _ChannelsDelegate,
        _CreateGameDelegate, _ListGamesDelegate, _AdminDelegate, _NewsDelegate, _LadderDelegate, _MyGamesDelegate, _StartGameDelegate,
        _CloseGameDelegate, _JoinPasswordDelegate, _ConnectionFailedDelegate, _NetworkInfoDelegate;
    CHookups _Hookups;
    CWindow* _pMainLoginWindow = nullptr;
    CWindow* _pLoginWindow = nullptr;
    CWindow* _pMainWindow = nullptr;
    CWindow* _pCreateGameWindow = nullptr;
    CWindow* _pJoinPasswordWindow = nullptr;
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
    std::unique_ptr<CAnnounceHandler> _pAnnounceHandler;
    std::unique_ptr<CChannelHandler> _pChannels;
    std::unique_ptr<CGameListHandler> _pGameList;
    std::unique_ptr<CMetaserverAdmin> _pAdmin;
    std::unique_ptr<CLadder> _pLadder;
    std::unique_ptr<CMyGamesHandler> _pMyGames;
    std::unique_ptr<CHostedGameRecord> _pHostedGame;
    std::unique_ptr<CHostedGameRecord> _pAwaitingPassword;
    std::unique_ptr<CHostedGameRecord> _pJoinedGame;
    // A join under way: the game and the question to its host; a finished
    // question says goodbye in the frames after.
    std::unique_ptr<CHostedGameRecord> _pPendingJoin;
    std::unique_ptr<CServerTypeQuery> _pTypeQuery, _pClosingQuery;
    // The game whose host the game session is connecting to.
    std::unique_ptr<CHostedGameRecord> _pConnectingTo;
    // The password of the game being created or joined, until its game
    // session is made (then it lives in the session's admission only).
    CString _NewGamePassword, _JoinPassword;
    std::unique_ptr<CClock> _pClock;
    // The game session: given to the main menu while a host game screen
    // is open, this screen's after a failed join.
    CSession* _pGameSession = nullptr;
    bool _bGameSessionGiven = false;
    std::unique_ptr<CHostGameScreen> _pHostGameScreen;
    // The record of the game the host game screen sets up.
    std::unique_ptr<CHostedGameRecord> _pGameRecord;
    bool _bCloseHostScreen = false;
    std::unique_ptr<CLaunchHandler> _pLaunchHandler;
    std::unique_ptr<TPendingStart> _pPendingStart;
    // The lobby's list of who joined the game, told with the launch.
    std::vector<CString> _LaunchedUsers;
    double _fLastKeepAlive = 0.0;
    int _nKeepAlives = 0;
    CVersion _Version;

    static inline double s_fKeepAliveInterval = KEEPALIVE_INTERVAL;
};

#endif
