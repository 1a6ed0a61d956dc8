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

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/hostgamecommands.h"
#include "gameentry/hostgameuserlist.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/setupuserlist.h"
#include "gui/radiobuttongroup.h"
#include "gui/textbuffer.h"
#include "network/chatbuffer.h"
#include "network/session.h"

class C3dIcon;
class CAvatarSelectionOption;
class CClientApplication;
class CDisplayWindow;
class CGraphics;
class CGui;
class CMainMenu;
class CScene;
class CSelectNationList;
class CSelectPlayerWindow;
class CSessionInfo;
class CSystemConfig;
class CTextBox;
class CWindow;
class Match;
class TAvatarRepository;
class TMapRepository;
class TPlayer;
class TPlayerProfile;
class TPlayerRepository;

class CHostGameScreenOwner
{
public:
    virtual ~CHostGameScreenOwner() {}
    virtual CMainMenu* GetMainMenu() = 0;
    // Deletes the host game screen and the game session and shows the
    // owner's windows again.
    virtual void CloseHostGameScreen() = 0;
    virtual CClientApplication* GetApplication() = 0;
};

// What the screen works with besides its session: the main menu's in the
// game; a test gives each of its machines its own.
struct THostGameContext
{
    CGui* pGui = nullptr;
    CGraphics* pGraphics = nullptr;
    CScene* pBackgroundScene = nullptr;
    CScene* pAvatarScene = nullptr;
    CDisplayWindow* pView = nullptr;
    TMapRepository* pMaps = nullptr;
    TPlayerRepository* pPlayers = nullptr;
    TAvatarRepository* pAvatars = nullptr;
    // The user of this machine (its name is the user's name in the game).
    TPlayerProfile* pUser = nullptr;
    CSystemConfig* pConfig = nullptr;
    // The port the game itself is played on once it starts.
    int nGamePort = 1633;
    // Where the host's saved games lie.
    std::string SavesFolder = "saves";
    // Hands the started game over (the main menu's StartGame): the match
    // is the receiver's from then on.
    std::function<void( Match*, CSessionInfo*, int )> StartGame;

    static THostGameContext FromMainMenu( CMainMenu& Menu );
};

class CHostGameScreen : public CFrontEndScreen,
                        public CSessionListener,
                        public CUserRowListener,
                        public CTurnTimerListener,
                        private CMultiplayerConfigurationListener,
                        private CSetupUserListListener,
                        private CChatBufferListener,
                        private CChatTextListener
{
public:
    // The most chat lines the screen shows; older lines leave.
    static constexpr int MAX_CHAT_ROWS = 40;
    static constexpr int SOUND_CHAT = 15;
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
    // CTurnTimerListener: a `change_timer` has executed.
    void OnTurnTimerChanged( int nPhaseSize ) override;

    // The handlers of the screen's controls.
    void OnBack();
    void OnStart();
    void OnSendChat();
    void OnMapRight();
    void OnMapLeft();
    void OnRandomPlayers();
    void OnWarningOk();
    void OnTurnTimerButton();
    void OnAIDifficultyButton();
    // The saved games: the host opens the load window, picks one row of
    // the folder "saves" and loads it for every machine.
    void OnLoadButton();
    void OnLoadGame();
    void OnLoadCancel();
    // What a click on the portrait of the nation row of the map's index
    // does: this machine's user plays that nation (the host trades it with
    // the player shown there; a client takes a nation no person holds).
    void ClaimNation( int nIndex );

    // What the screen shows and holds.
    bool IsHost() const { return _pSession && _pSession->IsHost(); }
    CSession* GetSession() const { return _pSession; }
    Match* GetMatch() const;
    CWindow* GetWindow( const char* pName ) const;
    std::vector<CHostGameUserOption*> GetUserRows() const;
    CHostGameUserOption* FindRow( int nPlayerNumber ) const;
    CHostGameUserList* GetUserList() const { return _pUserList; }
    int GetChatRowCount() const { return int( _ChatRows.size() ); }
    CString GetChatRowText( int nRow ) const;
    // The player slots: one row of the nation list per nation of the
    // match's map, in the map's order, and the window in which a row's
    // computer player is chosen (made anew with the rows).
    CSelectNationList* GetNationList() const { return _pNationList; }
    std::vector<CAvatarSelectionOption*> GetNationRows() const;
    CSelectPlayerWindow* GetSelectPlayerWindow() const { return _pSelectPlayerWindow.get(); }
    // The name of the player shown for the nation of the map's index.
    CString GetNationPlayerName( int nIndex ) const;
    int GetNationCount() const { return int( GetNationRows().size() ); }
    int GetTurnTimerMode() const { return _nTurnTimer; }
    int GetDifficulty() const { return _nDifficulty; }
    const std::vector<CString>& GetScenarios() const { return _Scenarios; }
    int GetScenarioIndex() const { return _nScenario; }
    bool IsNameTaken() const { return _bNameTaken; }
    CString GetInfoText() const;
    CTextBuffer* GetChatEdit() const;
    CMultiplayerConfiguration* GetConfiguration() const { return _pConfiguration.get(); }
    CSetupUserList* GetSetupUserList() const { return _pSetupUserList.get(); }
    CScrollingFileListBox* GetFileList() const { return _pFileList; }

private:
    // CMultiplayerConfigurationListener
    void OnMatchChanged() override;
    void OnStartGame() override;
    void OnAIDifficultyChanged() override;
    // CSetupUserListListener
    void OnPlayerAdded( TPlayer* pPlayer ) override;
    void OnPlayerRemoved( TPlayer* pPlayer ) override;
    void OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation ) override;
    // CChatBufferListener, CChatTextListener
    void OnChatMessage( const CStandardChatMessage& Message ) override;
    void OnChatTextChanged() override;
    // A person came (nDeparture -1) or went: a line of the chat says so.
    void OnUserEvent( const CString& Name, int nDeparture );
    void AddChatRow( const CString& Line );

    CWindow* MakeWindow( const char* pName );
    void Hook( CWindow* pWindow, const char* pButton, CMemberButtonDelegate<CHostGameScreen>* pDelegate );
    void HideWindows();
    void ShowInfo( const char* pKey );
    CString Localise( const char* pKey ) const;
    void PlaySound( int nSound );
    void SelectScenario();
    // Posts the match for every machine.
    void SelectMatch( Match& Game );
    void HideLoadWindow();
    void UpdatePlayerSlots();
    void ShowMatchInfo();
    void RebuildNationRows();
    void RefreshNationRows();
    // The human players of the set-up user list join and leave the nation
    // list's users.
    void OnSetupUserAdded( TPlayer* pPlayer );
    void OnSetupUserChanged( TPlayer* pPlayer );
    void CloseNationRows();
    // A joining machine's click on a row's figure: the host takes a
    // client's person to another nation only after the nation it held has
    // gone to the row's computer player, so the claim waits for that.
    void TakeNation( CAvatarSelectionOption& Row );
    TPlayer* OwnPlayer() const;
    void ReplaceLeavingPlayer( const CString& Name );
    // Takes the user out everywhere; nDeparture (EUserDeparture) says why.
    void RemoveUser( int nPlayerNumber, int nDeparture );
    // The player shown for the nation of the row: the set-up user list's
    // choice, else the row's own.
    TPlayer* PlayerOfNation( size_t nIndex ) const;
    TPlayer* PlayerOfNation( const TNation* pNation ) const;
    // Until the set-up chooses, a nation shows the computer player of its
    // place in the repository.
    TPlayer* DefaultPlayer( size_t nIndex ) const;
    std::vector<TPlayer*> FreeComputerPlayers() const;
    void PostSelect( TPlayer* pPlayer, TNation* pNation );
    // The participant records of the nations, in the map's order.
    void ApplyNationChoices( Match& Game ) const;
    // Takes the screen out of its session (listeners and named objects):
    // done once, before the session may go.
    void Detach();

    CHostGameScreenOwner* _pOwner;
    THostGameContext _Context;
    CGui* _pGui;
    CSession* _pSession;
    CString _SessionName;
    bool _bDetached = false;
    CHookups _Hookups;
    CMemberButtonDelegate<CHostGameScreen> _BackDelegate, _StartDelegate, _ChatSendDelegate, _RightDelegate,
        _LeftDelegate, _RandomDelegate, _WarningDelegate, _OpenLoadDelegate, _LoadGameDelegate, _CancelLoadDelegate;
    struct TChatEditDelegate : CTextBufferListener
    {
        CHostGameScreen* _pScreen = nullptr;
        void OnReturn() override { _pScreen->OnSendChat(); }
        bool TakesReturn() const override { return true; }
    } _ChatEditDelegate;
    struct TRadioDelegate : CRadioButtonGroupListener
    {
        CHostGameScreen* _pScreen = nullptr;
        void ( CHostGameScreen::*_pHandler )() = nullptr;
        void OnSelect() override { ( _pScreen->*_pHandler )(); }
    } _TimerDelegate, _DifficultyDelegate;
    std::vector<CWindow*> _Windows;
    CWindow* _pHostGameWindow = nullptr;
    CWindow* _pChatWindow = nullptr;
    CWindow* _pKickedWindow = nullptr;
    CWindow* _pPlayerNotSelectedWindow = nullptr;
    CWindow* _pPlayerNotArrivedWindow = nullptr;
    CWindow* _pNetworkInfoWindow = nullptr;
    CWindow* _pLoadWindow = nullptr;
    CScrollingFileListBox* _pFileList = nullptr;
    CRadioButtonGroup* _pTurnTimerGroup = nullptr;
    CRadioButtonGroup* _pDifficultyGroup = nullptr;
    std::unique_ptr<CChatBuffer> _pChatBuffer;
    std::unique_ptr<CMultiplayerConfiguration> _pConfiguration;
    std::unique_ptr<CSetupUserList> _pSetupUserList;
    // The users' rows, changed by `addplayer` and `removeplayer` on every
    // machine (the manager's object).
    CHostGameUserList* _pUserList = nullptr;
    std::deque<CTextBox*> _ChatRows;
    // Closed (not deleted) by the screen: the manager deletes it.
    CSelectNationList* _pNationList = nullptr;
    std::unique_ptr<CSelectPlayerWindow> _pSelectPlayerWindow;
    CString _ShownMatchName;
    // The users the host banned.
    std::vector<CString> _RemovedNames;
    std::vector<CString> _Scenarios;
    int _nScenario = 0;
    // The rules as the commands set them; a newly chosen match takes them.
    int _nTurnTimer = 2;
    int _nDifficulty = 0;
    bool _bNameTaken = false;
    bool _bStarted = false;
    bool _bUserAdded = false;
    // On the host: what admits each set-up client to the game, made at the
    // start.
    std::map<TSeatSecret, std::vector<CString>> _GameSeats;
    // On a joining machine: the nation its person moves to once the nation
    // held before has a computer player.
    TNation* _pPendingNation = nullptr;
    // The host chose a match whose players it has not posted yet.
    bool _bMatchChosen = false;
};

#endif
