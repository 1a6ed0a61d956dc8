#ifndef PALANDRY_MULTIPLAYER_MULTIPLAYERMENU_H
#define PALANDRY_MULTIPLAYER_MULTIPLAYERMENU_H

// CMultiplayerMenu: the screen for games on the local network. It lists the
// games that hosts on the probed addresses offer (the search runs over
// frames, never holding one up), hosts a new game under the name the player
// types, or joins a listed game, and then hands over to the host game
// screen; when the player leaves that screen the menu takes over again.
//
// The menu owns the game session it makes until it gives it to the main
// menu, which pumps it every frame.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/hostgamescreen.h"
#include "multiplayer/langamefinder.h"
#include "network/sessioninfo.h"

class CCheckBox;
class CMainMenu;
class CSession;
class CTextBox;
class CWindow;

// What the menu works with: the main menu's in the game; a test gives each
// of its machines its own.
struct TLanMenuContext
{
    THostGameContext Host;
    // The main menu's game session: stored there it is pumped every frame.
    std::function<void( CSession* )> SetGameSession;
    std::function<CSession*()> GetGameSession;
    // Back to the main menu (which deletes this screen at the end of the
    // frame).
    std::function<void()> Leave;
    // The addresses a refresh asks (CLanGameFinder), the game port and how
    // long a refresh listens.
    std::vector<CString> ProbeList;
    int nPort = 1632;
    double fSearchSeconds = 1.5;
    // The player's name, for the default game name.
    CString PlayerName;
    // The game session's name ("LobbySession" when empty); machines that
    // share a process need names of their own.
    CString SessionName;

    static TLanMenuContext FromMainMenu( CMainMenu& Menu );
};

class CMultiplayerMenu : public CFrontEndScreen, public CHostGameScreenOwner
{
public:
    static constexpr const char* CONTEXT = "muliplayermenu";
    // Session types and the status of a game open for joining.
    static constexpr int HOSTED_GAME_TYPE = 3;
    static constexpr int OPEN_GAME_STATUS = 1;

    explicit CMultiplayerMenu( const TLanMenuContext& Context, CMainMenu* pMainMenu = nullptr );
    ~CMultiplayerMenu() override;
    CMultiplayerMenu( const CMultiplayerMenu& ) = delete;
    CMultiplayerMenu& operator=( const CMultiplayerMenu& ) = delete;

    // Takes the answers of a refresh under way; closes a host game screen
    // that asked to go.
    void Update() override;

    // CHostGameScreenOwner
    CMainMenu* GetMainMenu() override { return _pMainMenu; }
    // The screen goes at the menu's next update, then the session.
    void CloseHostGameScreen() override;
    CClientApplication* GetApplication() override;

    // The buttons.
    void OnRefresh();
    void OnJoinGame();
    // Starts joining the game; the join ends in a later frame (IsJoining).
    void JoinGame( const CSessionInfo& Game );
    bool IsJoining() const { return _bJoining; }
    void OnCreateGame();
    void OnCloseCreateGame();
    void OnStartGame();
    void OnBack();
    void OnNetworkConnectionOk();
    void OnConnectionFailedOk();
    void OnBannedOk();
    // A game row was checked: the others are unchecked.
    void OnRowChecked( int nRow );

    // What the menu shows and holds.
    CWindow* GetWindow( const char* pName ) const;
    bool IsSearching() const { return _Finder.IsSearching(); }
    const std::vector<CSessionInfo>& GetFoundGames() const { return _FoundGames; }
    // The texts of the rows, in order (the hint row's too).
    std::vector<CString> GetRowTexts() const;
    // The box and the name of a row, or nulls past the rows.
    std::pair<CCheckBox*, CTextBox*> GetRowWidgets( int nRow ) const;
    void SelectRow( int nRow );
    CHostGameScreen* GetHostGameScreen() const { return _pHostGameScreen.get(); }
    CSession* GetSession() const { return _pSession; }
    CString GetMessageText() const;

private:
    struct TRow
    {
        CSessionInfo Info;
        CCheckBox* pBox = nullptr;
        CTextBox* pText = nullptr;
    };
    struct TRowDelegate : CCheckBoxListener
    {
        CMultiplayerMenu* pMenu = nullptr;
        int nRow = 0;
        void OnCheck() override { pMenu->OnRowChecked( nRow ); }
    };

    CWindow* MakeWindow( const char* pName, bool bShown );
    void Hook( CWindow* pWindow, const char* pButton, CMemberButtonDelegate<CMultiplayerMenu>* pDelegate );
    CString Localise( const char* pKey ) const;
    void ShowMessage( CWindow* pWindow, const char* pTextKey );
    void HideWindows();
    void ShowLocalNetworkWindow();
    void ClearRows();
    void AddRow( const CSessionInfo& Info, const CString& Text );
    void FillRows();
    void DiscardSession();
    // The join's handshake has ended: the set-up screen, or why not.
    void FinishJoin( bool bConnected );
    CString GameName() const;
    void OpenHostGameScreen();
    void GiveSession();
    bool IsSessionWithMainMenu() const;

    TLanMenuContext _Context;
    CMainMenu* _pMainMenu;
    CGui* _pGui;
    CHookups _Hookups;
    CHookups _RowHookups;
    CMemberButtonDelegate<CMultiplayerMenu> _NetworkOkDelegate, _FailedOkDelegate, _BannedOkDelegate, _RefreshDelegate,
        _JoinDelegate, _CreateDelegate, _BackDelegate, _StartGameDelegate, _CloseCreateDelegate;
    std::vector<CWindow*> _Windows;
    CWindow* _pNetworkConnectionWindow = nullptr;
    CWindow* _pConnectionFailedWindow = nullptr;
    CWindow* _pBannedWindow = nullptr;
    CWindow* _pLocalNetworkWindow = nullptr;
    CWindow* _pCreateGameWindow = nullptr;
    CWindow* _pJoinGameWindow = nullptr;
    CSession* _pSession = nullptr;
    bool _bSessionGiven = false;
    // A join whose handshake goes on between frames.
    bool _bJoining = false;
    // The host name of the game being joined.
    CString _JoinedHost;
    std::unique_ptr<CHostGameScreen> _pHostGameScreen;
    bool _bCloseScreen = false;
    CLanGameFinder _Finder;
    std::vector<CSessionInfo> _FoundGames;
    std::vector<TRow> _Rows;
    std::vector<std::unique_ptr<TRowDelegate>> _RowDelegates;
};

#endif
