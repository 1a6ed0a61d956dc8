#ifndef PALANDRY_MAPSCREEN_MAPCONTROLLER_H
#define PALANDRY_MAPSCREEN_MAPCONTROLLER_H

// CMapController: the application state of a running game. It owns the
// game's session, the game world over the match, the computer players of
// this machine, the scenes and display windows and every window of the
// in-game interface, and drives the turn each frame: the resolve button,
// the phase banners and timer, the sounds of a phase change, the autosave
// at the start of a year, the playback of a resolved phase and the season
// music.

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "application/applicationstate.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gui/textbuffer.h"
#include "network/chatbuffer.h"
#include "foundation/string.h"
#include "gamemodel/orderset.h"
#include "gamemodel/palandrytime.h"
#include "graphics/scene.h"
#include "gui/checkbox.h"
#include "gui/keyevent.h"
#include "foundation/choice.h"
#include "network/session.h"
#include "mapscreen/mapcamera.h"
#include "mapscreen/membercallback.h"
#include "panels/avataroption.h"
#include "panels/yearrecord.h"

class CAIController;
class CAISessionHost;
class CIngameLobbyConnection;
class CButton;
class CClientApplication;
class CClock;
class CDisplayWindow;
class CFixedWindow;
class CGameWorld;
class CGraphicalMap;
class CInGamePanels;
class CInterfaceSettings;
class CPreferencesDialog;
class CSettingsScreen;
class CMarkerController;
class CLight;
class CMapLightRig;
class CGraphicalObject;
class CGraphics;
class CGui;
class CGuiObject;
class CInputDevice;
class CKeyboard;
class CMouse;
class CSession;
class CSessionInfo;
class CTextBox;
class Match;
class TParticipant;
class TPlayer;

// Game kinds, as the client application gives them.
enum EGameKind
{
    GAME_KIND_LOCAL = 0,
    GAME_KIND_NETWORK = 1,
    GAME_KIND_SANDBOX = 2,
    GAME_KIND_TUTORIAL = 3,
    GAME_KIND_LOBBY = 4
};

class CChatMemberOption;
class CIngameConnectionListOption;
class CCurrentOrderOption;
class CNationSet;
class CSaveFileOption;
class CSpeakToOption;
class CAvatarOption;
class CNationPanel;
class TNation;
template <class T>
class CListBox;
template <class T>
class CScrollingListBox;
template <class T>
class CSpreadListBox;

class CMapController : public CApplicationState,
                       public CApplicationListener,
                       public CIngameMultiplayerListListener,
                       public CChatBufferListener,
                       public CChatTextListener,
                       public CPlayerLostListener,
                       public CSessionListener,
                       public CChoiceListener<CSpeakToOption>,
                       private CTextBufferListener
{
public:
    static constexpr int NO_OF_SCENES = 8;
    // Where the saves go, beside the working directory.
    static constexpr const char* SAVE_FOLDER = "saves";
    // The player type of a computer player.
    static constexpr int PLAYER_TYPE_COMPUTER = 3;

    // Owns the match from now on (in the sandbox a clone of it, and the
    // given match stays its maker's). The session is made from the
    // description, which is not kept.
    CMapController( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication, Match* pMatch,
                    const CSessionInfo* pSessionInfo, int nKind, int nReserved );
    ~CMapController() override;
    CMapController( const CMapController& ) = delete;
    CMapController& operator=( const CMapController& ) = delete;

    // CApplicationState
    void Update() override;
    void SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard ) override;
    void Enter() override;
    void Leave() override;
    void OnEntered() override;
    void OnRequest( int nRequest ) override;
    void OnKeyMessage( uint32_t nMessage, uintptr_t wParam ) override;
    // Any pair of devices (a hand-moved test mouse among them).
    void UseInputDevices( CInputDevice* pMouse, CInputDevice* pKeyboard );
    // CApplicationListener
    void OnApplicationEnd() override;
    // A machine's game screen has announced itself (network games).
    void OnPlayerArrived( int nParticipant, std::uint32_t nClientId ) override;

    // Network games: the players this machine waits for, in participant
    // order, and whether each has arrived.
    struct SWaitingPlayer
    {
        CString Name;
        bool bReady = false;
    };
    const std::vector<SWaitingPlayer>& GetWaitingPlayers() const { return _WaitingPlayers; }
    // The rows of the waiting room: each expected player, here or awaited.
    CListBox<CIngameConnectionListOption>* GetWaitingList() const { return _pWaitingList; }
    // One expected player has arrived. A row outside the waiting list or a
    // client id seen before is refused (false) and counts for nothing.
    bool ProcessPlayerArrival( int nRow, std::uint32_t nClientId );
    bool AreAllPlayersHere() const { return _bAllPlayersHere; }

    // Chat (network games only).
    void OnChatEnter();
    bool RunChatCommand( const CString& Command );
    void OnChatMessage( const CStandardChatMessage& Message ) override;
    void OnChatTextChanged() override;
    CChatBuffer* GetChatBuffer() const { return _pChatBuffer.get(); }
    // The lines of the chat list, oldest first.
    std::vector<CString> GetChatLines() const;
    static constexpr int MAX_CHAT_ROWS = 10;

    // Lost players (network games): what the lost-player handler tells.
    void OnHostSavedGame() override;
    void OnPlayerTakenOver( const CString& PlayerName ) override;
    void OnPlayerLost( const CString& PlayerName ) override;
    void CloseDecisionWindow();
    // Draws: the accept-draw confirmation.
    void ConfirmAcceptDraw();
    void CancelAcceptDraw();
    CPlayerLostHandler* GetLostHandler() const { return _pLostHandler.get(); }
    // The computer players of this machine.
    size_t GetNoOfAIControllers() const { return _AIControllers.size(); }

    // Notifications of the game session: lost clients, a new client (host),
    // the host lost for good.
    void OnNetworkNotification( int nCode ) override;
    // The host: a client's connection is gone during the game.
    void OnClientLost( std::uint32_t nClientId );
    // The text, after a line saying the host left when it did.
    CString AfterHostLeft( const CString& Text ) const;
    // The host's choice: computer players take the lost players' nations.
    void UseAIForLostPlayers();
    const std::vector<CString>& GetLostPlayers() const { return _LostPlayers; }
    // The "acceptdraw" box of the bottom bar was checked or cleared.
    void OnAcceptDrawChanged();
    CCheckBox* GetAcceptDrawBox() const;

    // The orders window: the rows of the shown movement phase.
    void BuildOrdersWindow();
    void ShowOrdersWindow( bool bShow );
    void FillOrdersWindow();
    void ShowNextOrdersTurn();
    void ShowPreviousOrdersTurn();
    void ClearOrdersList();
    const TPalandryTime& GetOrdersTime() const { return _OrdersTime; }
    CScrollingListBox<CCurrentOrderOption>* GetOrdersList() const { return _pOrdersList; }

    // Whom the player speaks to: the local nation and the checked nations.
    CNationSet GetSpeakToNations() const;
    void SetSpeakToNations( const CNationSet& Nations );
    void OnChoiceChanged( CChoiceInterface<CSpeakToOption>* pChoice ) override;
    void BuildSpeakToRow();
    CSpreadListBox<CSpeakToOption>* GetSpeakToList() const { return _pSpeakToList; }
    // The nations the speak-to row addresses now (the avatars show them).
    const std::vector<TNation*>& GetAddressedNations() const { return _AddressedNations; }
    // After a turn: the rows follow who still holds centres, a power that
    // lost its last one is announced once, and the row stands aside while
    // a phase resolves.
    void UpdateSpeakToRow();
    // Whether each participant still held a centre when last looked at.
    const std::vector<bool>& GetStillInGame() const { return _StillInGame; }
    // The nation panel under the mouse, or null; the panel of a nation.
    TNation* GetActivePanelNation() const;
    CNationPanel* FindNationPanel( const TNation* pNation ) const;

    // The avatar row: the moods of the participants, and a figure for
    // exactly the given nations.
    void ShowAvatars( std::vector<TNation*> Nations );
    // The avatars of the nations in the pairs play their reactions to a
    // step of the playback; reactions still playing are kept when the
    // same nation has one again.
    void ShowReactions( std::vector<std::pair<TNation*, CReaction>> Reactions );
    void ClearAvatars();
    CSpreadListBox<CAvatarOption>* GetAvatarRow() const { return _pAvatarRow; }
    // The nations of the avatar row, in its order.
    std::vector<TNation*> GetAvatarNations() const;

    // The records of the finished years, as the end-of-year review shows
    // them: the panels keep them and build each year once.
    const TYearRecords& GetYearRecords() const;

    // The saved games the save window lists, by name without ".txt".
    void BuildSaveList();
    void FillSaveList();
    std::vector<CString> GetSaveListNames() const;
    CScrollingListBox<CSaveFileOption>* GetSaveList() const { return _pSaveList; }
    // A row of the list was chosen: its name goes into the edit box.
    void ChooseSaveFile( const CString& Name );

    // The end-of-turn check behind the resolve button: shows the
    // confirmation when needed; true when the turn waits for the player.
    bool PrepareEndOfTurn();

    // Accessors for the parts of the screen.
    CSession* GetSession() const { return _pSession.get(); }
    CGameWorld* GetGameWorld() const { return _pGameWorld.get(); }
    Match* GetMatch() const;
    int GetKind() const { return _nKind; }
    // A lobby game's connection to the lobby; null in other kinds.
    CIngameLobbyConnection* GetLobbyConnection() const { return _pLobby.get(); }
    void RequestRefresh() { _bRefreshRequested = true; }
    void SetDraggedItem( CGuiObject* pItem ) { _pDraggedItem = pItem; }
    CGuiObject* GetDraggedItem() const { return _pDraggedItem; }
    bool IsCommandMenuOpen() const { return false; }
    CScene* GetSceneLayer() { return &_Scenes[0]; }
    CScene* GetOverlayLayer() { return &_Scenes[NO_OF_SCENES - 1]; }
    CScene* GetScene( int nIndex ) { return &_Scenes[nIndex]; }
    CDisplayWindow* GetCamera() const { return _pDisplayWindows[0]; }
    // The view the avatars are drawn through.
    CDisplayWindow* GetAvatarView() const { return _pDisplayWindows[1]; }
    CGraphicalMap* GetGraphicalMap() const { return _pGraphicalMap.get(); }
    // The markers on the map, their command menu and the current orders.
    CMarkerController* GetMarkers() const { return _pMarkers.get(); }
    // The panels around the map: nations, conversations, briefings, the
    // end-of-year review and the tutorial.
    CInGamePanels* GetPanels() const { return _pPanels.get(); }
    // The "openeyr" button: the review of the last year opens, or closes
    // when it is up.
    void ToggleEndOfYearDialog();
    // Shows the review of the last year (none before the first year has
    // ended), or hides it.
    void ShowEndOfYearDialog( bool bShow );
    // Closes the nation and conversation panels and makes them anew from
    // the match; a panel being dragged is let go first when bCloseDragged
    // is set, and otherwise stays until its drag ends.
    void LayoutNegotiationPanels( bool bCloseDragged );
    CMapCamera& GetMapCamera() { return _MapCamera; }
    void SetStatusText( const CString& Text );
    // A notice on the status line that goes by itself after a few seconds.
    void ShowNotice( const CString& Text );
    CFixedWindow* GetWindow( const CString& TypeName ) const;
    bool HasLeft() const { return _bLeft; }
    // Whether a window of the screen is up, by its type name.
    bool IsWindowShown( const CString& TypeName ) const { return IsShown( GetWindow( TypeName ) ); }
    bool IsPaused() const { return _bPaused; }
    // The text the phase timer shows.
    const CString& GetPhaseTimerText() const { return _PhaseTimerText; }
    bool IsMenuWindowOpen() const { return _bMenuWindowOpen; }
    // The windows the screen made, by their type names, in the order made.
    const std::vector<CString>& GetWindowNames() const { return _WindowNames; }

    // Turn flow.
    void UpdatePhaseDisplay();
    void ResetPhaseTimer();
    void EndTurn();
    void PostResolveDone();
    void OnNewYear();
    void HidePhaseBanners();
    void Refresh();
    void NotifyAIControllers();
    void CreateAIControllers();
    // The text of the phase timer for a number of seconds left ("5:05").
    static CString FormatPhaseTime( int nSeconds );

    // Buttons.
    void OnResolveButton();
    void ShowQuitDialog();
    void ConfirmQuit();
    void CancelQuit();
    void ConfirmEndOfTurn();
    void CancelEndOfTurn();
    void OpenSaveWindow();
    void CloseSaveWindow();
    void SaveGame();
    void ToggleMenuWindow();
    void ToggleOrdersWindow();
    void OnServerLostConfirmed();
    // The lobby's news in the server window: the game goes on.
    void ShowLobbyMessage( const char* pKey );
    // The game's session from its description, before the game world.
    void CreateSessions( int nKind, const CSessionInfo& Info );
    // A lobby game logs in to the lobby once the screen is entered.
    void ConnectToLobby();
    // What the lobby connection reports (a CIngameLobbyConnection::EMessage),
    // taken once per frame: the player is told, and the game goes on.
    void OnLobbyNotification( int nCode );
    // A new resolution's playback starts.
    void ResolveStep();
    void CancelGame();
    void SkipPlayback();
    void BuildPreferencesDialog();
    // The end-of-turn confirmation, hidden until the turn ends with
    // warnings.
    void BuildEndOfTurnDialog();
    void ShowPreferences();
    void ClosePreferences();
    CPreferencesDialog* GetPreferences() const { return _pPreferences.get(); }
    // The player's settings over the game: the settings window closes
    // itself through OnRequest and goes at the next frame.
    void OpenSettingsWindow();
    CSettingsScreen* GetSettingsWindow() const { return _pSettingsWindow.get(); }
    // The live interface settings: the application's, or the program's own
    // without one.
    CInterfaceSettings& GetInterfaceSettings() const;
    // The map camera's two views.
    void SetTopDownView();
    void SetPerspectiveView();
    // The camera swings to the provinces (the map's centre for none), as a
    // resolution's playback shows its steps.
    void PlaceCameraOn( const std::vector<TProvince*>& Provinces );
    void SaveMultiplayerGameButton();

    // Saving. A save name is a plain name: no folder separator, no "..",
    // no control character; the whole file is replaced at once, the save
    // folder is made when missing, and a failure is told to the player
    // (false) instead of leaving the frame.
    static bool IsValidSaveName( const CString& Name );
    bool SaveNamed( const CString& Name );
    bool AutoSave();
    bool QuickSave();
    bool SaveMultiplayerGame();
    bool WriteMatch( const CString& FileName );
    void ExitToMainMenu( int nArgument );

    // How often the after-turn block has run (once per played turn).
    int GetAfterTurnCount() const { return _nAfterTurnCount; }

private:
    // The layout that places what the screen puts up itself (banners, the
    // flag, the negotiation panels).
    static constexpr const char* INGAME_LAYOUT = "IngameLayout";
    // The context of the screen's texts.
    static constexpr const char* CONTEXT = "mapscreen\\mapcontroller.cpp";
    // Interface sounds of the screen, by their number in the sound bank.
    enum EMapSound
    {
        SOUND_RESOLVE_BUTTON = 14,
        SOUND_CHAT = 15,
        SOUND_PLAYER_EVENT = 16,
        SOUND_ELIMINATION = 50,
        SOUND_PHASE_BUILD = 51,
        SOUND_PHASE_RETREAT = 52,
        SOUND_PHASE_RESOLVE = 53,
        SOUND_PHASE_FALL = 54,
        SOUND_PHASE_SPRING = 55,
        SOUND_OWN_ELIMINATION = 56,
        SOUND_TIMER_WARNING = 80,
        SOUND_WINDOW_CLOSE = 81,
        SOUND_WINDOW_OPEN = 82
    };
    static constexpr uint32_t PAUSE_KEY_CODE = 19;
    static constexpr double NOTICE_SECONDS = 4.0;
    static bool IsNetworkKind( int nKind ) { return nKind == GAME_KIND_NETWORK || nKind == GAME_KIND_LOBBY; }

    // The chat edit box's Enter.
    void OnReturn() override { OnChatEnter(); }
    void BuildNetworkWindows();
    void BuildMap();
    void PlaceHomeView();
    void UpdateChatExpiry();
    void UpdateChangedParticipants();
    CString LocaliseName( const char* pKey, const CString& Name ) const;
    CFixedWindow* MakeWindow( const CString& TypeName, int nScene );
    void Wire( CFixedWindow* pWindow, const char* pButton, void ( CMapController::*pMethod )() );
    CTextBox* MakeTextBox( const CString& TypeName );
    CGraphicalObject* MakeSprite( const CString& TypeName );
    void SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text );
    void ShowWindow( CFixedWindow* pWindow, bool bShow );
    // As far as ShowWindow has set it.
    bool IsShown( CFixedWindow* pWindow ) const;
    void PlaySound( int nSound );
    CString Localise( const char* pKey ) const;

    void UpdateResolveButton();
    void UpdateYearButton();
    void UpdatePhaseBanners();
    void UpdatePhaseTimer();
    void UpdatePhaseChange();
    void UpdatePlayback();
    // The avatar row around a playback: hidden when it starts, and back to
    // the nations the player speaks to, in their moods, when it is over.
    void HideAvatars();
    void RestAvatars();
    // The participants' moods: their centres now against the last movement
    // phase of an earlier year, or against the phase just before.
    void UpdateMoods( bool bAgainstLastYear );
    CAvatarOption* MakeAvatar( TParticipant* pParticipant, CReaction* pReaction );
    void DeleteAvatar( CAvatarOption* pRow );
    TNation* GetAvatarNation( CAvatarOption* pRow ) const;
    void UpdateAfterTurn();
    void UpdateMusic( bool bPhaseChanged );
    void RenderFrame();
    TPlayer* GetTurnPlayer() const;

    CGraphics* _pGraphics;
    CGui* _pGui;
    CClientApplication* _pApplication;
    int _nKind;
    CScene _Scenes[NO_OF_SCENES];
    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CGameWorld> _pGameWorld;
    std::unique_ptr<CIngameLobbyConnection> _pLobby;
    bool _bLobbyTried = false;
    // The server window shows the lobby's news, not the game server's loss.
    bool _bLobbyMessage = false;
    // The host of the game was lost (this machine or another took over).
    bool _bHostLeft = false;
    CString _ServerLostText;
    std::unique_ptr<CAISessionHost> _pAIHost;
    std::list<std::unique_ptr<CAIController>> _AIControllers;
    std::vector<std::unique_ptr<CMemberCallback>> _Callbacks;
    std::vector<CFixedWindow*> _Windows;
    std::vector<CString> _WindowNames;
    std::map<CFixedWindow*, bool> _Shown;
    CDisplayWindow* _pDisplayWindows[3] = { nullptr, nullptr, nullptr };
    std::vector<CGraphicalObject*> _Sprites;
    std::vector<CGraphicalObject*> _SceneObjects;

    CInputDevice* _pMouse = nullptr;
    CInputDevice* _pKeyboard = nullptr;
    CKeyEvent _LastKeyEvent;
    std::unique_ptr<CClock> _pClock;

    // Widgets the turn flow drives (owned by the GUI manager).
    CFixedWindow* _pHeadUpWindow = nullptr;
    CFixedWindow* _pButtomWindow = nullptr;
    CFixedWindow* _pSandboxFloater = nullptr;
    CFixedWindow* _pSinglePlayerFloater = nullptr;
    CFixedWindow* _pMultiPlayerFloater = nullptr;
    CFixedWindow* _pSaveWindow = nullptr;
    CFixedWindow* _pQuitDialog = nullptr;
    CFixedWindow* _pEndOfTurnDialog = nullptr;
    CFixedWindow* _pWaitingDialog = nullptr;
    CFixedWindow* _pDoneWithResolveDialog = nullptr;
    CFixedWindow* _pServerLost = nullptr;
    CFixedWindow* _pOrdersWindow = nullptr;
    CTextBox* _pResolveText = nullptr;
    CTextBox* _pRetreatText = nullptr;
    CTextBox* _pBuildText = nullptr;
    CTextBox* _pPauseText = nullptr;
    CTextBox* _pPhaseTimer = nullptr;
    CTextBox* _pStatusBar = nullptr;
    CGraphicalObject* _pResolveBanner = nullptr;
    CGraphicalObject* _pRetreatBar = nullptr;
    CGraphicalObject* _pBuildBar = nullptr;
    CGraphicalObject* _pPointer = nullptr;
    CGraphicalObject* _pWaterPlanes[2] = { nullptr, nullptr };
    CGuiObject* _pDraggedItem = nullptr;

    bool _bRefreshRequested = true;
    bool _bRequestPending = false;
    bool _bAllPlayersHere = false;
    bool _bGameStarted = false;
    // Set when the screen has asked for the main menu.
    bool _bLeaving = false;
    // A client whose host has not answered yet tries again each frame,
    // for a bounded time from its first attempt.
    static constexpr int CONNECT_PATIENCE_SECONDS = 30;
    bool _bConnectPending = false;
    // A connection to the game's host under way.
    bool _bConnecting = false;
    std::chrono::steady_clock::time_point _ConnectSince;
    bool _bPaused = false;
    bool _bLeft = false;
    bool _bEntered = false;
    bool _bMenuWindowOpen = false;
    bool _bOrdersWindowOpen = false;
    bool _bEndTurnGuard = true;
    bool _bResolveDonePosted = false;
    bool _bSkipRequested = false;
    int _nPreviousRemaining = 0;
    int _nAfterTurnCount = 0;
    double _fPhaseStart = 0.0;
    // When the notice on the status line goes; 0 without one.
    double _fNoticeUntil = 0.0;
    CString _PhaseTimerText;
    CString _LastTrack;
    TPalandryTime _LastPlaybackTime;
    TPalandryTime _LastPhaseChange;
    // The time whose after-turn work has been done, so that it runs once
    // per played turn.
    TPalandryTime _LastAfterTurn;
    bool _bAfterTurnDone = false;

    // The map, its light and the camera over it.
    std::unique_ptr<CGraphicalMap> _pGraphicalMap;
    std::unique_ptr<CMarkerController> _pMarkers;
    std::unique_ptr<CInGamePanels> _pPanels;
    std::vector<CString> _MeshTypeNames;
    std::unique_ptr<CMapLightRig> _pLightRig;
    CLight* _pMapLight = nullptr;
    CGraphicalObject* _pBackdrop = nullptr;
    CMapCamera _MapCamera;
    bool _bHomeViewPlaced = false;

    // Lost players.
    std::unique_ptr<CPlayerLostHandler> _pLostHandler;
    CFixedWindow* _pPlayerLostWindow = nullptr;
    CFixedWindow* _pDecisionWindow = nullptr;
    CFixedWindow* _pAcceptDrawDialog = nullptr;

    // Network games.
    std::unique_ptr<CIngameMultiplayerList> _pArrivals;
    std::vector<SWaitingPlayer> _WaitingPlayers;
    std::vector<std::pair<int, std::uint32_t>> _PendingArrivals;
    std::map<std::uint32_t, CString> _ClientNames;
    bool _bWaitingListBuilt = false;
    std::unique_ptr<CChatBuffer> _pChatBuffer;
    CFixedWindow* _pChatWindow = nullptr;
    CFixedWindow* _pUserListWindow = nullptr;
    // The list "WaitingForUsersListbox" of the waiting room, of the list-box
    // type "WaitingForplayersList".
    CListBox<CIngameConnectionListOption>* _pWaitingList = nullptr;
    CListBox<CChatMemberOption>* _pChatList = nullptr;
    std::vector<CString> _LostPlayers;
    // How many entries of the session's lost-client list are handled.
    size_t _nLostClientsHandled = 0;

    // The accept-draw box of the bottom bar tells its changes here.
    class CAcceptDrawListener : public CCheckBoxListener
    {
    public:
        explicit CAcceptDrawListener( CMapController* pScreen ) : _pScreen( pScreen ) {}
        void OnCheck() override { _pScreen->OnAcceptDrawChanged(); }
        void OnUncheck() override { _pScreen->OnAcceptDrawChanged(); }

    private:
        CMapController* _pScreen;
    };
    CAcceptDrawListener _AcceptDrawListener{ this };
    CCheckBox* _pAcceptDrawBox = nullptr;

    // Every change of the match's order set (an order, a proposal, an
    // answer, a deal) is handed to the computer players at the next frame.
    class COrderSetChanges : public TOrderSetListener
    {
    public:
        void OnChanged() override { _bChanged = true; }
        void OnReadyToResolve() override {}
        void OnReadyToResolveRetreats() override {}
        bool Take() { return std::exchange( _bChanged, false ); }

    private:
        bool _bChanged = false;
    };
    COrderSetChanges _OrderSetChanges;

    // The orders window's list and the phase it shows.
    CScrollingListBox<CCurrentOrderOption>* _pOrdersList = nullptr;
    TPalandryTime _OrdersTime;

    // The speak-to row.
    CSpreadListBox<CSpeakToOption>* _pSpeakToList = nullptr;
    std::vector<bool> _StillInGame;
    CSpreadListBox<CAvatarOption>* _pAvatarRow = nullptr;
    std::map<CAvatarOption*, TNation*> _AvatarNations;
    // The avatar row shows a playback's reactions.
    bool _bAvatarsReacting = false;
    std::vector<TNation*> _AddressedNations;


    // The save window's list of saved games.
    CScrollingListBox<CSaveFileOption>* _pSaveList = nullptr;

    std::unique_ptr<CPreferencesDialog> _pPreferences;
    std::unique_ptr<CSettingsScreen> _pSettingsWindow;
};

#endif
