#ifndef PALANDRY_MAPSCREEN_MAPCONTROLLER_H
#define PALANDRY_MAPSCREEN_MAPCONTROLLER_H

// CMapController: the application state of a running game. It owns the
// game's session, the game world over the match, the computer players of
// this machine, the scenes and display windows, and the views the screen is
// made of (the button bar and banners, the game menu, the settings, the
// dialogs of the turn, the server's messages, saving, chat, tooltips, the
// orders window, the camera, the speak-to and avatar rows, the waiting
// room, the lost players and the draw offer), which reach the screen only
// through the host it gives them. Each frame it delivers the world's news
// to the views that subscribe to it (a phase begun, a resolution to play
// back, the end of the game) and runs the views.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <memory>
#include <vector>

#include "application/applicationstate.h"
#include "gameworld/gameworld.h"
#include "gameworld/gameworldevents.h"
#include "foundation/string.h"
#include "gamemodel/orderset.h"
#include "graphics/scene.h"
#include "gui/keyevent.h"
#include "mapscreen/gamescreenhost.h"
#include "mapscreen/gamescreenviews.h"
#include "mapscreen/gamescreenviewhost.h"
#include "mapscreen/mapstage.h"
#include "mapscreen/screenwindows.h"
#include "mapscreen/seasonmusic.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/cameraview.h"
#include "mapscreen/statuslineview.h"

class CAvatarOption;
class CClientApplication;
class CClock;
class CComputerPlayers;
class CDisplayWindow;
class CFixedWindow;
class CGraphicalMap;
class CGraphicalObject;
class CGraphics;
class CGui;
class CGuiObject;
class CHostConnection;
class CIngameLobbyConnection;
class CInGamePanels;
class CInputDevice;
class CInterfaceSettings;
class CKeyboard;
class CMarkerController;
class CMouse;
class CNationPanel;
class CSession;
class CSessionInfo;
class CTurnFlow;
class Match;
class TNation;
template <class T>
class CSpreadListBox;

class CMapController : public CApplicationState, public CApplicationListener
{
public:
    static constexpr int NO_OF_SCENES = CMapStage::NO_OF_SCENES;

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
    // IDLE_FRAME_INTERVAL; every frame (framepacing::ANIMATING) while a
    // playback goes on, its pauses between steps too, or is about to start,
    // and while the camera moves or something is dragged.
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

    // The views the screen is made of.
    // The chat (network games only).
    CGameChatView* GetChat() const { return _pViews->pChat.get(); }
    // Saving: the save window and the save files.
    CSavingView* GetSaving() const { return _pViews->pSaving.get(); }
    // The game menu and the quit question.
    CGameMenuView* GetGameMenu() const { return _pViews->pGameMenu.get(); }
    // The lost host and the lobby's news.
    CServerMessageView* GetServerMessages() const { return _pViews->pServerMessages.get(); }
    // The bars over and under the map, the banners and the phase timer.
    CButtonBarView* GetButtonBar() const { return _pViews->pButtonBar.get(); }
    // The end-of-turn confirmation and the review of the last year.
    CTurnDialogsView* GetTurnDialogs() const { return _pViews->pTurnDialogs.get(); }
    // The preferences and the settings screen over the game.
    CSettingsView* GetSettingsView() const { return _pViews->pSettings.get(); }
    // Whom the player speaks to, and the avatars of those nations.
    CAvatarsView* GetAvatars() const { return _pViews->pAvatars.get(); }
    // The waiting room of a network game.
    CWaitingRoomView* GetWaitingRoom() const { return _pViews->pWaitingRoom.get(); }
    // The players of a network game whose machines were lost.
    CLostPlayersView* GetLostPlayersView() const { return _pViews->pLostPlayers.get(); }
    // The acceptance of a draw.
    CDrawOfferView* GetDrawOffer() const { return _pViews->pDrawOffer.get(); }

    // The computer players of this machine.
    size_t GetNoOfAIControllers() const;

    // The orders window: the rows of the shown movement phase.
    COrdersWindowView* GetOrders() const { return _pViews->pOrders.get(); }

    CSpreadListBox<CAvatarOption>* GetAvatarRow() const { return _pViews ? _pViews->pAvatars->GetAvatarRow() : nullptr; }
    // The panel of a nation.
    CNationPanel* FindNationPanel( const TNation* pNation ) const;

    // Accessors for the parts of the screen.
    CSession* GetSession() const { return _pSession.get(); }
    CGameWorld* GetGameWorld() const { return _pGameWorld.get(); }
    // The world's news as the views hear it.
    CGameWorldEvents& GetWorldEvents() const { return *_pWorldEvents; }
    Match* GetMatch() const;
    int GetKind() const { return _nKind; }
    // A lobby game's connection to the lobby; null in other kinds.
    CIngameLobbyConnection* GetLobbyConnection() const { return _pLobby.get(); }
    // The map, the date and the rows are made again at the frame's news
    // delivery, after the news: once however often it is asked for.
    void RequestRefresh();
    void SetDraggedItem( CGuiObject* pItem ) { _pDraggedItem = pItem; }
    CGuiObject* GetDraggedItem() const { return _pDraggedItem; }
    // While the markers' order menu is open.
    bool IsCommandMenuOpen() const;
    CScene* GetSceneLayer() { return _pStage->GetScene( CMapStage::SCENE_MARKERS ); }
    CScene* GetOverlayLayer() { return _pStage->GetScene( CMapStage::SCENE_OVERLAY ); }
    CScene* GetScene( int nIndex ) { return _pStage->GetScene( nIndex ); }
    CDisplayWindow* GetCamera() const { return _pStage->GetMapView(); }
    // The view the avatars are drawn through.
    CDisplayWindow* GetAvatarView() const { return _pStage->GetAvatarView(); }
    CGraphicalMap* GetGraphicalMap() const { return _pStage->GetGraphicalMap(); }
    // The markers on the map, their command menu and the current orders.
    CMarkerController* GetMarkers() const { return _pMarkers.get(); }
    // The panels around the map: nations, conversations, briefings, the
    // end-of-year review and the tutorial.
    CInGamePanels* GetPanels() const { return _pPanels.get(); }
    // Closes the nation and conversation panels and makes them anew from
    // the match; a panel being dragged is let go first when bCloseDragged
    // is set, and otherwise stays until its drag ends.
    void LayoutNegotiationPanels( bool bCloseDragged );
    // The camera over the map.
    CCameraView* GetCameraView() const { return _pViews->pCamera.get(); }
    // The message line at the foot of the screen.
    CStatusLineView* GetStatusLine() const { return _pViews->pStatusLine.get(); }
    // The tooltips of what is no button (units, flags, talks, portraits).
    CObjectTooltipView* GetTooltips() const { return _pViews->pTooltips.get(); }
    CFixedWindow* GetWindow( const CString& TypeName ) const { return _Windows.Get( TypeName ); }
    bool HasLeft() const { return _bLeft; }
    // Whether the screen has asked for the main menu.
    bool IsLeaving() const { return _bLeaving; }
    // Whether a window of the screen is up, by its type name.
    bool IsWindowShown( const CString& TypeName ) const { return _Windows.IsShown( GetWindow( TypeName ) ); }
    bool IsPaused() const { return _bPaused; }
    bool IsPhaseClockStopped() const { return _pViews->pTurn->IsPhaseClockStopped( _bPaused ); }
    // The phase change, the end of the turn and the autosave.
    CTurnView* GetTurn() const { return _pViews->pTurn.get(); }
    // The windows the screen made, by their type names, in the order made.
    const std::vector<CString>& GetWindowNames() const { return _Windows.GetNames(); }

    void Refresh();
    // The settings chose another language over the game: the texts the
    // screen formats itself follow at once; the game's state stays.
    void OnLanguageChanged();
    void NotifyAIControllers();
    void CreateAIControllers();

    // Buttons.
    // The live interface settings: the application's, or the program's own
    // without one.
    CInterfaceSettings& GetInterfaceSettings() const;
    // The application's interface settings; null without an application.
    const CInterfaceSettings* GetPlayerPreferences() const;
    void ExitToMainMenu( int nArgument );


private:
    // Interface sounds of the screen, by their number in the sound bank.
    using enum CGameScreenView::EMapSound;
    static constexpr uint32_t PAUSE_KEY_CODE = 19;
    static bool IsNetworkKind( int nKind ) { return IsNetworkGameKind( nKind ); }

    // The last player waited for has arrived: the game starts.
    void OnAllPlayersHere();
    // The game ended: its briefing is shown, and the screen leaves for the
    // main menu once the player has closed it.
    void OnGameEnded();
    void PlaySound( int nSound );
    // What the interface puts over the map for good, as the screen's
    // windows and panels stand now (the camera's scroll limits and its
    // home view allow for it).
    SScreenCover CoveredByInterface() const;

    CGraphics* _pGraphics;
    CGui* _pGui;
    CClientApplication* _pApplication;
    int _nKind;
    // The scenes, the display windows and the map; goes after everything
    // drawn in them.
    std::unique_ptr<CMapStage> _pStage;
    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CGameWorld> _pGameWorld;
    // Who ends the turn and the phase clock; goes before the world.
    std::unique_ptr<CTurnFlow> _pTurnFlow;
    // The world's news for the views; goes after them and before the world.
    std::unique_ptr<CGameWorldEvents> _pWorldEvents;
    std::unique_ptr<CComputerPlayers> _pComputers;
    std::unique_ptr<CIngameLobbyConnection> _pLobby;
    CScreenWindows _Windows{ _pGraphics, _pGui };

    CInputDevice* _pMouse = nullptr;
    CInputDevice* _pKeyboard = nullptr;
    CKeyEvent _LastKeyEvent;
    std::unique_ptr<CClock> _pClock;

    CGraphicalObject* _pPointer = nullptr;
    CGuiObject* _pDraggedItem = nullptr;

    // A refresh waits for the next delivery of the news.
    bool _bRefreshRequested = false;
    bool _bGameStarted = false;
    // Set when the screen has asked for the main menu.
    bool _bLeaving = false;
    // The way to the game's host as the screen opens.
    std::unique_ptr<CHostConnection> _pHostConnection;
    bool _bPaused = false;
    bool _bLeft = false;
    bool _bEntered = false;
    CSeasonMusic _Music;

    // The markers on the map and the panels around it.
    std::unique_ptr<CMarkerController> _pMarkers;
    std::unique_ptr<CInGamePanels> _pPanels;

    // The world's news the screen itself hears: the changes of the orders
    // (an order, a proposal, an answer, a deal: the computer players hear
    // them, the screen refreshes), a new phase's music, and the end of the
    // game, whose briefing the screen leaves by.
    class CWorldNews : public CGameWorldListener
    {
    public:
        explicit CWorldNews( CMapController& Screen ) : _Screen( Screen ) {}
        void OnOrdersChanged() override { _Screen.NotifyAIControllers(); }
        void OnPhaseStarted( const TPalandryTime& Turn ) override;
        void OnGameEnded() override { _Screen.OnGameEnded(); }

    private:
        CMapController& _Screen;
    };
    CWorldNews _WorldNews{ *this };

    // What the screen gives its views.
    friend class CGameScreenViewHost;
    CGameScreenViewHost _ViewHost{ *this };
    // The views, made with the screen and gone before it.
    std::unique_ptr<CGameScreenViews> _pViews;
};

#endif
