#ifndef PALANDRY_MAPSCREEN_MAPCONTROLLER_H
#define PALANDRY_MAPSCREEN_MAPCONTROLLER_H

// CMapController: the application state of a running game. It owns the
// game's session, the game world over the match, the computer players of
// this machine, the scenes and display windows, and the views the screen is
// made of (the button bar and banners, the game menu, the settings, the
// dialogs of the turn, the server's messages, saving, chat, tooltips, the
// orders window and the camera), which reach the screen only through the
// host it gives them. Each frame it runs the views and drives the turn: the
// phase change and its sounds, the autosave at the start of a year, the
// playback of a resolved phase and the season music.

#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "application/applicationstate.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gameworld/gameworld.h"
#include "foundation/string.h"
#include "gamemodel/orderset.h"
#include "graphics/scene.h"
#include "gui/checkbox.h"
#include "gui/keyevent.h"
#include "foundation/choice.h"
#include "network/session.h"
#include "mapscreen/gamescreenhost.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/cameraview.h"
#include "mapscreen/membercallback.h"
#include "mapscreen/statuslineview.h"
#include "mapscreen/viewwindow.h"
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
class CHoverTooltip;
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

class CGameChatView;
class CGameMenuView;
class CButtonBarView;
class CCameraView;
class CServerMessageView;
class CTurnDialogsView;
class CSettingsView;
class CSavingView;
class CObjectTooltipView;
class COrdersWindowView;
class CTurnFlow;
class CIngameConnectionListOption;
class CNationSet;
class CSpeakToOption;
class CAvatarOption;
class CNationPanel;
class TNation;
template <class T>
class CListBox;
template <class T>
class CSpreadListBox;

class CMapController : public CApplicationState,
                       public CApplicationListener,
                       public CIngameMultiplayerListListener,
                       public CPlayerLostListener,
                       public CSessionListener,
                       public CChoiceListener<CSpeakToOption>
{
public:
    static constexpr int NO_OF_SCENES = 8;

    // Owns the match from now on (in the sandbox a clone of it, and the
    // given match stays its maker's). The session is made from the
    // description, which is not kept.
    CMapController( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication, Match* pMatch,
                    const CSessionInfo* pSessionInfo, int nKind );
    ~CMapController() override;
    CMapController( const CMapController& ) = delete;
    CMapController& operator=( const CMapController& ) = delete;

    // CApplicationState
    void Update() override;
    // With nothing moving but the water and the figures, a frame every
    // IDLE_FRAME_INTERVAL; none of that wait while a playback, a camera move
    // or a drag goes on.
    std::chrono::milliseconds GetIdleFrameInterval() const override;
    static constexpr std::chrono::milliseconds IDLE_FRAME_INTERVAL{ 250 };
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

    // The views the screen is made of.
    // The chat (network games only).
    CGameChatView* GetChat() const { return _pChat.get(); }
    // Saving: the save window and the save files.
    CSavingView* GetSaving() const { return _pSaving.get(); }
    // The game menu and the quit question.
    CGameMenuView* GetGameMenu() const { return _pGameMenu.get(); }
    // The lost host and the lobby's news.
    CServerMessageView* GetServerMessages() const { return _pServerMessages.get(); }
    // The bars over and under the map, the banners and the phase timer.
    CButtonBarView* GetButtonBar() const { return _pButtonBar.get(); }
    // The end-of-turn confirmation and the review of the last year.
    CTurnDialogsView* GetTurnDialogs() const { return _pTurnDialogs.get(); }
    // The preferences and the settings screen over the game.
    CSettingsView* GetSettingsView() const { return _pSettingsView.get(); }

    // Lost players (network games): what the lost-player handler tells.
    void OnHostSavedGame() override;
    void OnPlayerTakenOver( const CString& PlayerName ) override;
    void OnPlayerLost( const CString& PlayerName ) override;
    void OnPlayerHandedBack( const CString& PlayerName ) override;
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
    // The text, after a line saying the host left when the lost players
    // include the player of the host that left.
    CString AfterHostLeft( const CString& Text, const std::vector<CString>& Lost ) const;
    // On a client the message line says at once that the host has not
    // answered for HOST_SILENCE_SECONDS, and clears it once it answers.
    static constexpr double HOST_SILENCE_SECONDS = CStatusLineView::HOST_SILENCE_SECONDS;
    bool IsHostSilent() const { return _pStatusLine->IsHostSilent(); }
    CTextBox* GetStatusBar() const { return _pStatusLine->GetStatusBar(); }
    // The host's choice: computer players take the lost players' nations.
    void UseAIForLostPlayers();
    const std::vector<CString>& GetLostPlayers() const { return _LostPlayers; }
    // On the host: a machine lost in a take-over came back; its player
    // plays the nation again, taken back from the computer player.
    void HandBackRejoinedClient( int nClientId );
    // The "acceptdraw" box of the bottom bar was checked or cleared.
    void OnAcceptDrawChanged();
    CCheckBox* GetAcceptDrawBox() const;

    // The orders window: the rows of the shown movement phase.
    COrdersWindowView* GetOrders() const { return _pOrders.get(); }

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
    // While the markers' order menu is open.
    bool IsCommandMenuOpen() const;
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
    // Closes the nation and conversation panels and makes them anew from
    // the match; a panel being dragged is let go first when bCloseDragged
    // is set, and otherwise stays until its drag ends.
    void LayoutNegotiationPanels( bool bCloseDragged );
    CMapCamera& GetMapCamera() { return _pCamera->GetMapCamera(); }
    // The camera over the map.
    CCameraView* GetCameraView() const { return _pCamera.get(); }
    // The message line at the foot of the screen.
    CStatusLineView* GetStatusLine() const { return _pStatusLine.get(); }
    void SetStatusText( const CString& Text ) { _pStatusLine->SetStatusText( Text ); }
    // A notice on the status line that goes by itself after a few seconds.
    void ShowNotice( const CString& Text ) { _pStatusLine->ShowNotice( Text ); }
    void ShowMessage( const CString& Text ) { _pStatusLine->ShowMessage( Text ); }
    CString GetStatusText() const { return _pStatusLine->GetStatusText(); }
    // The tooltips of what is no button (units, flags, talks, portraits).
    CObjectTooltipView* GetTooltips() const { return _pTooltips.get(); }
    CFixedWindow* GetWindow( const CString& TypeName ) const;
    bool HasLeft() const { return _bLeft; }
    // Whether the screen has asked for the main menu.
    bool IsLeaving() const { return _bLeaving; }
    // Whether a window of the screen is up, by its type name.
    bool IsWindowShown( const CString& TypeName ) const { return IsShown( GetWindow( TypeName ) ); }
    bool IsPaused() const { return _bPaused; }
    bool IsPhaseClockStopped() const;
    // The windows the screen made, by their type names, in the order made.
    const std::vector<CString>& GetWindowNames() const { return _WindowNames; }

    // Turn flow.
    void ResetPhaseTimer();
    void EndTurn();
    void PostResolveDone();
    void OnNewYear();
    void Refresh();
    // The settings chose another language over the game: the texts the
    // screen formats itself follow at once; the game's state stays.
    void OnLanguageChanged();
    void NotifyAIControllers();
    void CreateAIControllers();

    // Buttons.
    // The game's session from its description, before the game world.
    void CreateSessions( int nKind, const CSessionInfo& Info );
    // A new resolution's playback starts.
    void ResolveStep();
    void SkipPlayback();
    // The live interface settings: the application's, or the program's own
    // without one.
    CInterfaceSettings& GetInterfaceSettings() const;
    // The application's interface settings; null without an application.
    const CInterfaceSettings* GetPlayerPreferences() const;
    void ExitToMainMenu( int nArgument );

    // How often the after-turn block has run (once per played turn).
    int GetAfterTurnCount() const { return _nAfterTurnCount; }

private:
    static constexpr const char* INGAME_LAYOUT = CGameScreenView::INGAME_LAYOUT;
    // The context of the screen's texts.
    static constexpr const char* CONTEXT = "mapscreen\\mapcontroller.cpp";
    // Interface sounds of the screen, by their number in the sound bank.
    using enum CGameScreenView::EMapSound;
    static constexpr uint32_t PAUSE_KEY_CODE = 19;
    static bool IsNetworkKind( int nKind ) { return IsNetworkGameKind( nKind ); }

    // The host's button of the lost-player window.
    void SaveMultiplayerGameButton();
    void BuildNetworkWindows();
    void BuildMap();
    void UpdateChangedParticipants();
    CString LocaliseName( const char* pKey, const CString& Name ) const;
    CFixedWindow* MakeWindow( const CString& TypeName, int nScene );
    void Wire( CFixedWindow* pWindow, const char* pButton, void ( CMapController::*pMethod )() );
    // A button of a window of the screen calls a method of one of its views.
    template <class TView>
    void Wire( CFixedWindow* pWindow, const char* pButton, TView* pView, void ( TView::*pMethod )() )
    {
        if ( CButton* pWidget = FindWindowButton( pWindow, pButton ) )
        {
            _Callbacks.push_back( std::make_unique<CButtonCallback<TView>>( pView, pMethod ) );
            pWidget->AddListener( static_cast<CButtonCallback<TView>*>( _Callbacks.back().get() ) );
        }
    }
    CTextBox* MakeTextBox( const CString& TypeName );
    CGraphicalObject* MakeSprite( const CString& TypeName );
    void SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text );
    void ShowWindow( CFixedWindow* pWindow, bool bShow );
    // As far as ShowWindow has set it.
    bool IsShown( CFixedWindow* pWindow ) const;
    void PlaySound( int nSound );
    CString Localise( const char* pKey ) const;

    // True when a new phase began since the last frame.
    bool UpdatePhaseChange();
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
    // Who ends the turn, the phase clock and the world's news; goes before
    // the world.
    std::unique_ptr<CTurnFlow> _pTurnFlow;
    std::unique_ptr<CIngameLobbyConnection> _pLobby;
    // The host of the game was lost (this machine or another took over).
    bool _bHostLeft = false;
    // The player of the host that left, if known.
    CString _HostLeftName;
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
    CFixedWindow* _pWaitingDialog = nullptr;
    CFixedWindow* _pDoneWithResolveDialog = nullptr;
    CGraphicalObject* _pPointer = nullptr;
    CGraphicalObject* _pWaterPlanes[2] = { nullptr, nullptr };
    CGuiObject* _pDraggedItem = nullptr;

    bool _bRefreshRequested = true;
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
    bool _bSkipRequested = false;
    int _nAfterTurnCount = 0;
    CString _LastTrack;

    // The map, its light and the camera over it.
    std::unique_ptr<CGraphicalMap> _pGraphicalMap;
    std::unique_ptr<CMarkerController> _pMarkers;
    std::unique_ptr<CInGamePanels> _pPanels;
    std::vector<CString> _MeshTypeNames;
    std::unique_ptr<CMapLightRig> _pLightRig;
    CLight* _pMapLight = nullptr;
    CGraphicalObject* _pBackdrop = nullptr;

    // Lost players.
    std::unique_ptr<CPlayerLostHandler> _pLostHandler;
    CFixedWindow* _pPlayerLostWindow = nullptr;
    CFixedWindow* _pDecisionWindow = nullptr;
    CFixedWindow* _pAcceptDrawDialog = nullptr;

    // Network games.
    std::unique_ptr<CIngameMultiplayerList> _pArrivals;
    std::vector<SWaitingPlayer> _WaitingPlayers;
    std::vector<std::pair<int, std::uint32_t>> _PendingArrivals;
    bool _bWaitingListBuilt = false;
    CFixedWindow* _pUserListWindow = nullptr;
    // The list "WaitingForUsersListbox" of the waiting room, of the list-box
    // type "WaitingForplayersList".
    CListBox<CIngameConnectionListOption>* _pWaitingList = nullptr;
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

    // The world's news the screen waits for: the end of the game, told
    // while the command that ended it runs and acted on at the next frame.
    class CWorldNews : public CGameWorldListener
    {
    public:
        void OnGameEnded() override { _bGameEnded = true; }
        bool HasGameEnded() const { return _bGameEnded; }
        // A game loaded after its end is ended from the start.
        void SetGameEnded( bool bEnded ) { _bGameEnded = bEnded; }

    private:
        bool _bGameEnded = false;
    };
    CWorldNews _WorldNews;


    // The speak-to row.
    CSpreadListBox<CSpeakToOption>* _pSpeakToList = nullptr;
    std::vector<bool> _StillInGame;
    CSpreadListBox<CAvatarOption>* _pAvatarRow = nullptr;
    std::map<CAvatarOption*, TNation*> _AvatarNations;
    // The avatar row shows a playback's reactions.
    bool _bAvatarsReacting = false;
    std::vector<TNation*> _AddressedNations;

    // What the screen gives its views.
    class CViewHost : public CGameScreenHost
    {
    public:
        explicit CViewHost( CMapController& Screen ) : _Screen( Screen ) {}
        CGraphics* GetGraphics() const override { return _Screen._pGraphics; }
        CGui* GetGui() const override { return _Screen._pGui; }
        CSession* GetSession() const override { return _Screen._pSession.get(); }
        CGameWorld* GetGameWorld() const override { return _Screen._pGameWorld.get(); }
        CClock* GetClock() const override { return _Screen._pClock.get(); }
        int GetKind() const override { return _Screen._nKind; }
        CFixedWindow* MakeWindow( const CString& TypeName, int nScene ) override { return _Screen.MakeWindow( TypeName, nScene ); }
        CFixedWindow* GetWindow( const CString& TypeName ) const override { return _Screen.GetWindow( TypeName ); }
        CGraphicalObject* MakeSprite( const CString& TypeName ) override { return _Screen.MakeSprite( TypeName ); }
        void ShowWindow( CFixedWindow* pWindow, bool bShow ) override { _Screen.ShowWindow( pWindow, bShow ); }
        bool IsShown( CFixedWindow* pWindow ) const override { return _Screen.IsShown( pWindow ); }
        void SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text ) override
        {
            _Screen.SetWindowText( pWindow, pBox, Text );
        }
        void PlaySound( int nSound ) override { _Screen.PlaySound( nSound ); }
        void SetStatusText( const CString& Text ) override { _Screen.SetStatusText( Text ); }
        CInputDevice* GetMouse() const override { return _Screen._pMouse; }
        CSpreadListBox<CAvatarOption>* GetAvatarRow() const override { return _Screen._pAvatarRow; }
        TNation* GetAvatarNation( CAvatarOption* pRow ) const override { return _Screen.GetAvatarNation( pRow ); }
        CPlayerLostHandler* GetLostHandler() const override { return _Screen._pLostHandler.get(); }
        CMarkerController* GetMarkers() const override { return _Screen._pMarkers.get(); }
        CInGamePanels* GetPanels() const override { return _Screen._pPanels.get(); }
        CIngameLobbyConnection* GetLobbyConnection() const override { return _Screen._pLobby.get(); }
        CScene* GetScene( int nIndex ) override { return &_Screen._Scenes[nIndex]; }
        CInterfaceSettings& GetInterfaceSettings() const override { return _Screen.GetInterfaceSettings(); }
        const CInterfaceSettings* GetPlayerPreferences() const override { return _Screen.GetPlayerPreferences(); }
        CTurnFlow* GetTurnFlow() const override { return _Screen._pTurnFlow.get(); }
        void EndTurn() override { _Screen.EndTurn(); }
        void ExitToMainMenu( int nArgument ) override { _Screen.ExitToMainMenu( nArgument ); }
        void RequestRefresh() override { _Screen.RequestRefresh(); }
        void SetTopDownView() override { _Screen._pCamera->SetTopDownView(); }
        void SetPerspectiveView() override { _Screen._pCamera->SetPerspectiveView(); }

    private:
        CMapController& _Screen;
    };
    CViewHost _ViewHost{ *this };
    // The views, made with the screen and gone before it.
    std::unique_ptr<CGameChatView> _pChat;
    std::unique_ptr<CSavingView> _pSaving;
    std::unique_ptr<CObjectTooltipView> _pTooltips;
    std::unique_ptr<COrdersWindowView> _pOrders;
    std::unique_ptr<CSettingsView> _pSettingsView;
    std::unique_ptr<CGameMenuView> _pGameMenu;
    std::unique_ptr<CServerMessageView> _pServerMessages;
    std::unique_ptr<CTurnDialogsView> _pTurnDialogs;
    std::unique_ptr<CCameraView> _pCamera;
    std::unique_ptr<CButtonBarView> _pButtonBar;
    std::unique_ptr<CStatusLineView> _pStatusLine;
};

#endif
