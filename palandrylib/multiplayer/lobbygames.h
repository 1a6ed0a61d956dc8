#ifndef PALANDRY_MULTIPLAYER_LOBBYGAMES_H
#define PALANDRY_MULTIPLAYER_LOBBYGAMES_H

// CLobbyGames: the lobby's games from this machine's side. It creates and
// announces a game (the create window), joins one (the password window,
// the question to its host and the handshake, carried on between frames so
// that the lobby stays served), owns the game session and the host game
// screen set up on it, and starts the game when the lobby has stored its
// launch. It reaches the lobby's main screen through CLobbyGamesHost.

#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gameentry/hostgamescreen.h"
#include "gameentry/screenwindow.h"
#include "lobby/lobbyreceivers.h"
#include "network/sessioninfo.h"

class CBlob;
class CHostedGameRecord;
class CLobbyGamesHost;
class CServerTypeQuery;
class CSession;
class Match;
class TMapRepository;
class TPlayerRepository;

class CLobbyGames : public CHostGameScreenOwner
{
public:
    static constexpr int HOSTED_GAME_TYPE = 3;
    static constexpr int OPEN_GAME_STATUS = 1;

    explicit CLobbyGames( CLobbyGamesHost& Host );
    ~CLobbyGames() override;
    CLobbyGames( const CLobbyGames& ) = delete;
    CLobbyGames& operator=( const CLobbyGames& ) = delete;

    // The create and password windows, hidden, wired to this part.
    void OpenWindows();
    // Before the lobby session goes: a game waiting for its launch, the
    // game session, the lobby's answers and the windows go.
    void Close();
    void HideWindows();
    // Each frame: a join goes on, a closed host game screen goes.
    void Update();
    // The login is accepted: the lobby's answers about games are heard;
    // before another login or the logout they are not.
    void OnLoggedIn();
    void OnLoggedOut();

    // The create window's buttons.
    void OnCreateGame();
    void OnStartGame();
    void OnCloseGameWindows();
    // Asks for the game's password when it has one; the server checks it.
    void JoinGame( const CHostedGameRecord& Game );
    void OnJoinPassword();
    // The server confirmed the announced game.
    void OnAnnounceDone( CHostedGameRecord* pGame );
    // The server's answer to a join: refused for a wrong password; an
    // accepted join connects to the game's host.
    void OnJoinResult( const CString& Creator, bool bJoined );
    // Hosts the game and opens the host game screen for it.
    void OpenGame( const CHostedGameRecord& Game );
    // Connects to the host of the game and opens the host game screen.
    void ConnectToGame( const CHostedGameRecord& Game );
    // Ends the game session this part made, and its host game screen.
    void DropGameSession();
    // A game waiting for the lobby's word on its launch starts without it
    // (the lobby is lost); says whether there was one.
    bool StartPendingGame();

    // The match of a stored lobby game (the binary document a host sent
    // with its launch or updates); null when there is none or it does not
    // read.
    static std::unique_ptr<Match> RebuildStoredMatch( const CBlob& Data, TMapRepository* pMaps,
                                                      TPlayerRepository* pPlayers, const CString& SessionName );

    // The game the player has joined, if any.
    const CHostedGameRecord* GetJoinedGame() const { return _pJoinedGame.get(); }
    // The game this player announced and the server confirmed, if any.
    const CHostedGameRecord* GetHostedGame() const { return _pHostedGame.get(); }
    CHostGameScreen* GetHostGameScreen() const { return _pHostGameScreen.get(); }
    // A join is waiting for its host's answer.
    bool IsJoining() const { return _pTypeQuery != nullptr || _pConnectingTo != nullptr; }
    CSession* GetGameSession() const { return _pGameSession; }
    // The port the game being set up is played on once it starts.
    int GetPlayPort() const;
    CWindow* GetCreateGameWindow() const { return _CreateGameWindow.Get(); }
    CWindow* GetJoinPasswordWindow() const { return _JoinPasswordWindow.Get(); }

    // CHostGameScreenOwner: the host game screen goes at the next update,
    // then its session, and the lobby's main windows come back.
    CMainMenu* GetMainMenu() override;
    void CloseHostGameScreen() override { _bCloseHostScreen = true; }
    CClientApplication* GetApplication() override;
    // The lobby hears of a kick from the game's creator.
    void OnUserRemoved( const CString& Name ) override;

private:
    // The server's answers about games: a confirmed announcement and the
    // answer to a join.
    struct CAnnounceHandler : CAnnounceReceiver, CJoinGameReceiver
    {
        CAnnounceHandler( const CString& SessionName, CLobbyGames& Games );
        void OnAnnounceDone( CHostedGameRecord* pGame ) override { _Games.OnAnnounceDone( pGame ); }
        void OnJoinGameResult( const CString& Creator, bool bJoined ) override { _Games.OnJoinResult( Creator, bJoined ); }
        // The key with which this machine proves its account to the host.
        void OnSeatKey( const CString& Creator, const CString& Key ) override;
        CLobbyGames& _Games;
    };
    // The lobby's confirmation of a launch: the host's game starts then.
    struct CLaunchHandler : CGameLaunchReceiver
    {
        CLaunchHandler( const CString& SessionName, CLobbyGames& Games );
        void OnGameUsers( const std::vector<CString>& Users ) override { _Games._LaunchedUsers = Users; }
        // The keys with which the players' machines prove their accounts.
        void OnSeatKeys( const std::vector<CString>& Users, const std::vector<CString>& Keys ) override;
        void SendStartGame() override { _Games.StartPendingGame(); }
        CLobbyGames& _Games;
    };
    // A started game that waits for the lobby to confirm its launch.
    struct TPendingStart
    {
        Match* pMatch = nullptr;
        CSessionInfo Info;
        int nMode = 0;
    };

    // Carries a join on once its host has said what it is.
    void PollJoin();
    // The joining game session's handshake, between frames.
    void PollGameConnection();
    void FinishGameConnection( bool bConnected );
    // What the host game screen works with; its game starts as a lobby game.
    THostGameContext HostContext();
    void StartLobbyGame( Match* pMatch, CSessionInfo* pInfo, int nMode );
    // The game goes to the main menu: the lobby connection with it.
    void HandOverGame( Match* pMatch, CSessionInfo* pInfo, int nMode );

    CLobbyGamesHost& _Host;
    CScreenWindow _CreateGameWindow, _JoinPasswordWindow;
    std::unique_ptr<CAnnounceHandler> _pAnnounceHandler;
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
    // The game session: given to the main menu while a host game screen
    // is open, this part's after a failed join.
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
};

#endif
