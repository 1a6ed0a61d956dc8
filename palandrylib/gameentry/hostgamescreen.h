#ifndef PALANDRY_GAMEENTRY_HOSTGAMESCREEN_H
#define PALANDRY_GAMEENTRY_HOSTGAMESCREEN_H

// CHostGameScreen: the screen on which a networked game is set up before it
// starts, the same on the machine that hosts the game and on every machine
// that joins it. It shows the chosen scenario, the nations with the player
// chosen for each, the connected users, a chat and the rules (turn timer,
// computer players' difficulty). Everything shared changes only through
// commands posted in the game session; the screen redraws itself when the
// session objects report a change, on the posting machine too. The host
// decides: only its screen offers the scenario, the rules, kicking and
// banning, and it refuses those commands from clients.
//
// The menu that opened the screen (the LAN menu or the lobby) owns it
// through CHostGameScreenOwner and deletes it, before the game session,
// when the screen asks to go back.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/hostgamechatview.h"
#include "gameentry/hostgamecontext.h"
#include "gameentry/hostgameloadview.h"
#include "gameentry/hostgamerulesview.h"
#include "gameentry/hostgameseatsview.h"
#include "gameentry/hostgameuserlist.h"
#include "gameentry/hostgameviewhost.h"
#include "gameentry/screenwindow.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/setupuserlist.h"
#include "network/session.h"

class CAvatarSelectionOption;
class CClientApplication;
class CMainMenu;
class CSelectNationList;
class CSelectPlayerWindow;
class CTextBuffer;
class CWindow;
class Match;
class TPlayer;

class CHostGameScreenOwner
{
public:
    virtual ~CHostGameScreenOwner() {}
    virtual CMainMenu* GetMainMenu() = 0;
    // Deletes the host game screen and the game session and shows the
    // owner's windows again.
    virtual void CloseHostGameScreen() = 0;
    virtual CClientApplication* GetApplication() = 0;
    // The host kicked or banned the user of that name from the set-up.
    virtual void OnUserRemoved( const CString& Name ) { (void)Name; }
};

// The screen is made of parts, each with its own windows, that reach it
// through CHostGameViewHost: the chat (CHostGameChatView), the rules
// (CHostGameRulesView), the player slots (CHostGameSeatsView) and the saved
// games (CHostGameLoadView). The screen itself keeps the set-up session:
// its notifications, the users who come, go or are removed, the scenario,
// the start and the way back.
class CHostGameScreen : public CFrontEndScreen,
                        public CSessionListener,
                        public CUserRowListener,
                        private CHostGameViewHost,
                        private CMultiplayerConfigurationListener,
                        private CSetupUserListListener
{
public:
    // The most chat lines the screen shows; older lines leave.
    static constexpr int MAX_CHAT_ROWS = CHostGameChatView::MAX_CHAT_ROWS;
    static constexpr int SOUND_CHAT = CHostGameChatView::SOUND_CHAT;
    static constexpr int SOUND_LOST = 16;
    static constexpr const char* CONTEXT = "hostgamescreen";

    // The session is not owned (the main menu holds it).
    CHostGameScreen( CHostGameScreenOwner* pOwner, const THostGameContext& Context, CSession* pSession );
    // A stored game opened again: the host starts from it, with its
    // nations, players and settings, rather than from a scenario. The match
    // stays the caller's (the screen takes a copy); null is a new game.
    CHostGameScreen( CHostGameScreenOwner* pOwner, const THostGameContext& Context, CSession* pSession,
                     Match* pStored );
    ~CHostGameScreen() override;
    CHostGameScreen( const CHostGameScreen& ) = delete;
    CHostGameScreen& operator=( const CHostGameScreen& ) = delete;

    // CSessionListener
    void OnNetworkNotification( int nCode ) override;
    // CUserRowListener: the host removes a user (and refuses its address
    // from then on).
    void OnKickUser( int nPlayerNumber ) override;
    void OnBanUser( int nPlayerNumber ) override;

    // The handlers of the screen's controls.
    void OnBack();
    void OnStart();
    void OnSendChat() { _Chat.OnSendChat(); }
    void OnMapRight();
    void OnMapLeft();
    void OnRandomPlayers() { _Seats.OnRandomPlayers(); }
    void OnWarningOk();
    // The saved games: the host opens the load window, picks one row of
    // the folder "saves" and loads it for every machine.
    void OnLoadButton() { _Load.OnLoadButton(); }
    void OnLoadGame() { _Load.OnLoadGame(); }
    void OnLoadCancel() { _Load.OnLoadCancel(); }
    // What a click on the portrait of the nation row of the map's index
    // does: this machine's user plays that nation (the host trades it with
    // the player shown there; a client takes a nation no person holds).
    void ClaimNation( int nIndex ) { _Seats.ClaimNation( nIndex ); }

    // What the screen shows and holds.
    bool IsHost() const override { return _pSession && _pSession->IsHost(); }
    CSession* GetSession() const override { return _pSession; }
    Match* GetMatch() const override;
    CWindow* GetWindow( const char* pName ) const;
    std::vector<CHostGameUserOption*> GetUserRows() const;
    CHostGameUserOption* FindRow( int nPlayerNumber ) const;
    CHostGameUserList* GetUserList() const { return _pUserList; }
    int GetChatRowCount() const { return _Chat.GetChatRowCount(); }
    CString GetChatRowText( int nRow ) const { return _Chat.GetChatRowText( nRow ); }
    // The player slots: one row of the nation list per nation of the
    // match's map, in the map's order, and the window in which a row's
    // computer player is chosen (made anew with the rows).
    CSelectNationList* GetNationList() const { return _Seats.GetNationList(); }
    std::vector<CAvatarSelectionOption*> GetNationRows() const { return _Seats.GetNationRows(); }
    CSelectPlayerWindow* GetSelectPlayerWindow() const { return _Seats.GetSelectPlayerWindow(); }
    // The name of the player shown for the nation of the map's index.
    CString GetNationPlayerName( int nIndex ) const { return _Seats.GetNationPlayerName( nIndex ); }
    int GetNationCount() const { return int( GetNationRows().size() ); }
    int GetTurnTimerMode() const { return _Rules.GetTurnTimerMode(); }
    int GetDifficulty() const { return _Rules.GetDifficulty(); }
    const std::vector<CString>& GetScenarios() const { return _Scenarios; }
    int GetScenarioIndex() const { return _nScenario; }
    bool IsNameTaken() const { return _bNameTaken; }
    CString GetInfoText() const;
    CTextBuffer* GetChatEdit() const { return _Chat.GetChatEdit(); }
    CMultiplayerConfiguration* GetConfiguration() const override { return _pConfiguration.get(); }
    CSetupUserList* GetSetupUserList() const override { return _pSetupUserList.get(); }
    CScrollingFileListBox* GetFileList() const { return _Load.GetFileList(); }

private:
    // CHostGameViewHost
    const CString& GetSessionName() const override { return _SessionName; }
    const THostGameContext& GetContext() const override { return _Context; }
    CWindow* GetHostWindow() const override { return _HostGameWindow.Get(); }
    bool IsUserAdded() const override { return _bUserAdded; }
    bool IsStarted() const override { return _bStarted; }
    // Posts the match for every machine.
    void SelectMatch( Match& Game ) override;
    CString Localise( const char* pKey ) const override;
    void PlaySound( int nSound ) override;
    // CMultiplayerConfigurationListener
    void OnMatchChanged() override;
    void OnStartGame() override;
    void OnAIDifficultyChanged() override { _Rules.OnAIDifficultyChanged(); }
    // CSetupUserListListener
    void OnPlayerAdded( TPlayer* pPlayer ) override;
    void OnPlayerRemoved( TPlayer* pPlayer ) override;
    void OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation ) override
    {
        _Seats.OnPlayerSelected( Players, Nation );
    }

    // The screen's own windows and the session objects, made in the same
    // order on every machine.
    void MakeWindows();
    void MakeSessionObjects();
    void ReadScenarios();
    void HideWindows();
    void ShowInfo( const char* pKey );
    void SelectScenario();
    void ShowMatchInfo();
    // This machine's user has connected: the screen shows and the user
    // asks to join the set-up.
    void OnConnected();
    void ShowRemoved();
    // Takes the user out everywhere; nDeparture (EUserDeparture) says why.
    void RemoveUser( int nPlayerNumber, int nDeparture );
    // Takes the screen out of its session (listeners and named objects):
    // done once, before the session may go.
    void Detach();

    CHostGameScreenOwner* _pOwner;
    THostGameContext _Context;
    CGui* _pGui;
    CSession* _pSession;
    CString _SessionName;
    bool _bDetached = false;
    CScreenWindow _HostGameWindow, _KickedWindow, _PlayerNotSelectedWindow, _PlayerNotArrivedWindow, _NetworkInfoWindow;
    CHostGameChatView _Chat;
    CHostGameRulesView _Rules;
    CHostGameSeatsView _Seats;
    CHostGameLoadView _Load;
    std::unique_ptr<CMultiplayerConfiguration> _pConfiguration;
    std::unique_ptr<CSetupUserList> _pSetupUserList;
    // The users' rows, changed by `addplayer` and `removeplayer` on every
    // machine (the manager's object).
    CHostGameUserList* _pUserList = nullptr;
    // The users the host banned.
    std::vector<CString> _RemovedNames;
    std::vector<CString> _Scenarios;
    int _nScenario = 0;
    bool _bNameTaken = false;
    bool _bStarted = false;
    bool _bUserAdded = false;
    // On the host: what admits each set-up client to the game, made at the
    // start.
    std::map<TSeatSecret, std::vector<CString>> _GameSeats;
};

#endif
