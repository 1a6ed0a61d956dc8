#include "mapscreen/mapcontroller.h"

#include <memory>
#include <utility>

#include "adjudication/match.h"
#include "application/framepacing.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/playerrepository.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "map3d/graphicalmap.h"
#include "mapscreen/gamescreenviews.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/computerplayers.h"
#include "mapscreen/drawofferview.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/hostconnection.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/lostplayersview.h"
#include "mapscreen/objecttooltipview.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/playbackview.h"
#include "mapscreen/savingview.h"
#include "mapscreen/servermessageview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/turndialogsview.h"
#include "mapscreen/turnview.h"
#include "mapscreen/waitingroomview.h"
#include "markers/markercontroller.h"
#include "markers/resolutiondirector.h"
#include "network/session.h"
#include "panels/endofyeardialog.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/sound.h"
#include "system/systemconfig.h"
#include "turnflow/turnflow.h"

CMapController::CMapController( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication, Match* pMatch,
                                const CSessionInfo* pSessionInfo, int nKind )
    : _pGraphics( pGraphics ), _pGui( pGui ), _pApplication( pApplication ), _nKind( nKind )
{
    _pSession = std::make_unique<CSession>( *pSessionInfo );
    _pHostConnection = std::make_unique<CHostConnection>( *_pSession, IsNetworkKind( nKind ) );
    CSystemConfig* pConfig = _pApplication ? _pApplication->GetSystemConfig() : nullptr;
    if ( pConfig )
        pConfig->SetThreadString( CString( "SessionName" ), _pSession->GetName() );
    // The sandbox plays on a clone: the setup's match stays as it was.
    if ( nKind == GAME_WORLD_SANDBOX )
        pMatch = pMatch->GetDocument().Clone();
    _pGameWorld = std::make_unique<CGameWorld>( pMatch, _pSession->GetName(), nKind );
    _pStage = std::make_unique<CMapStage>( _pGraphics, _pGameWorld.get() );
    _pTurnFlow = std::make_unique<CTurnFlow>( *_pGameWorld, nKind );
    _pWorldEvents = std::make_unique<CGameWorldEvents>( *_pGameWorld );
    // The screen's first frame hears of the phase the game stands in, and
    // makes the map, the date and the rows.
    _pWorldEvents->AnnounceCurrentPhase();
    _pWorldEvents->Subscribe( &_WorldNews );
    RequestRefresh();
    _pComputers = std::make_unique<CComputerPlayers>( *_pSession, *_pGameWorld, *_pTurnFlow, nKind );
    _pClock.reset( pConfig ? pConfig->CreateClock() : nullptr );
    const CGameScreenViews::SScreenDoings Doings{ [this] { OnAllPlayersHere(); }, [this] { NotifyAIControllers(); },
                                                  // A machine that took over hosting runs the computer players
                                                  // from now on.
                                                  [this] {
                                                      if ( _bGameStarted && _pComputers->GetCount() == 0 )
                                                      {
                                                          CreateAIControllers();
                                                          NotifyAIControllers();
                                                      }
                                                  } };
    _pViews = std::make_unique<CGameScreenViews>( _ViewHost, _pApplication ? &_pApplication->GetAvatarRepository() : nullptr,
                                                  Doings );
    // A lobby game logs in to the lobby with the ticket of the player's login.
    if ( nKind == GAME_WORLD_LOBBY && _pApplication && _pApplication->GetCurrentPlayer().Get() )
    {
        const TPlayerInfo& Identity = _pApplication->GetCurrentPlayer().Get()->GetNameRecord();
        const CGameSettings* pSettings = _pApplication->GetGameSettings();
        _pLobby = std::make_unique<CIngameLobbyConnection>( pSettings->GetMetaserverHost(), pSettings->GetLobbyPort(),
                                                            Identity.GetName(), Identity.GetPassword() );
        _pLobby->SetGameSession( _pSession.get() );
    }
}

CMapController::~CMapController()
{
    Leave();
    _pPanels.reset();
    // The views let go of what they hold before the session and the world go.
    _pViews.reset();
    if ( _pWorldEvents )
        _pWorldEvents->Unsubscribe( &_WorldNews );
    _pWorldEvents.reset();
    _pLobby.reset();
    _pMarkers.reset();
    if ( _pStage )
        _pStage->ReleaseMap();
    _pComputers.reset();
    _pTurnFlow.reset();
    _pGameWorld.reset();
    _pHostConnection.reset();
    _pSession.reset();
}

Match* CMapController::GetMatch() const
{
    return _pGameWorld->GetMatch();
}

void CMapController::SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard )
{
    UseInputDevices( pMouse, pKeyboard );
}

void CMapController::UseInputDevices( CInputDevice* pMouse, CInputDevice* pKeyboard )
{
    _pMouse = pMouse;
    if ( _pMarkers )
        _pMarkers->SetMouse( pMouse );
    _pKeyboard = pKeyboard;
}

void CMapController::PlaySound( int nSound )
{
    if ( CSound* pSound = GetSound() )
        pSound->Play( nSound );
}

bool CMapController::IsCommandMenuOpen() const
{
    return _pMarkers && _pMarkers->IsCommandMenuOpen();
}

// The settings screen over the game is done: it goes at the next frame.
void CMapController::OnRequest( int )
{
    _pViews->pSettings->OnSettingsClosed();
}

void CMapController::OnKeyMessage( uint32_t nMessage, uintptr_t wParam )
{
    if ( nMessage == CKeyEvent::MESSAGE_KEYDOWN || nMessage == CKeyEvent::MESSAGE_CHAR )
    {
        _LastKeyEvent = CKeyEvent( uint32_t( wParam ), nMessage );
        // Every key joins the manager's queue: keys typed between two
        // frames (a save name typed quickly) all reach the edit box.
        if ( _pGui )
            _pGui->PostKeyEvent( _LastKeyEvent );
    }
}

void CMapController::OnApplicationEnd()
{
    Leave();
    if ( _pGui )
        _pGui->Clear();
}

void CMapController::Leave()
{
    if ( _bLeft )
        return;
    _bLeft = true;
    if ( !_bEntered )
        return;
    _pGui->RemoveLanguageHandlers( this );
    _pViews->Close();
    _Windows.HideAll();
    _pStage->CloseViews();
    _Windows.DeleteSprites();
    _pPointer = nullptr;
    _pGui->Clear();
    _Windows.Forget();
}

void CMapController::ExitToMainMenu( int nArgument )
{
    _bLeaving = true;
    if ( _pSession )
        _pSession->Disconnect();
    if ( _pApplication )
    {
        _pApplication->GetPlayerRepository().RemoveTransientPlayers();
        _pApplication->StartMainMenu( nArgument, 0 );
    }
}

void CMapController::Update()
{
    // On the way back to the menu the players this game named are gone:
    // nothing of the game runs (or is saved) any more.
    if ( _bLeaving )
        return;
    if ( _pHostConnection->IsPending() )
    {
        OnEntered();
        return;
    }
    _pViews->pSettings->Update();
    // What happened reaches the views as news, not as state they compare
    // each frame. The computer players think first, so that the news of
    // their commands comes with this frame's; then the news of every command
    // run since the last frame (the network's ran at its end) goes to the
    // subscribing views, before any of them shows this frame. A change of
    // orders among it hands the proposals to the computer players and asks
    // for a refresh, which the delivery runs after the news: one refresh for
    // all the changes (and a change of language, a click) of a frame. The
    // end of a game without a briefing to show leaves at once.
    _pComputers->Think();
    _pWorldEvents->Deliver();
    if ( _bLeaving )
        return;

    // From here on, only what runs every frame whatever happened: the
    // views that follow the clock or the readiness of the players (the bar,
    // the phase timer, the playback), the markers and panels, then the
    // input, the camera and the widgets (after the views, so that a click
    // acts on what this frame shows), then the drawing, and last the
    // network, whose commands make the news of the next frame.
    _pViews->pButtonBar->Update();
    if ( !( _pViews->pWaitingRoom->AreAllPlayersHere() && !GetMatch()->GetTurn().IsResolutionPhase() ) )
        _pViews->pTurn->ResetPhaseTimer();
    _pViews->pButtonBar->UpdatePhaseTimer( _bPaused, !_bPaused && _pViews->pTurn->IsPhaseClockStopped( _bPaused ), _pViews->pWaitingRoom->AreAllPlayersHere() );
    _pViews->pPlayback->Update();
    if ( _pMarkers )
    {
        // The turn's order rows are made anew when the board changes, and a
        // new list stands over every window: the menus and dialogs open now
        // are raised over it again.
        const auto* pRowsBefore = _pMarkers->GetOrderList();
        _pMarkers->Update();
        if ( _pMarkers->GetOrderList() != pRowsBefore )
            _pViews->pGameMenu->RaiseOpenMenus();
        // The year's review covers the rows' place (its rank column at
        // 1024x768): they make way while it is open.
        const CEndOfYearDialog* pReview = _pPanels ? _pPanels->GetEndOfYearDialog() : nullptr;
        _pMarkers->SetOrderRowsHidden( pReview && pReview->IsShown() );
    }
    if ( _pPanels )
    {
        const STutorialHost Host{ _pGameWorld->GetFirstLocalPlayer(), _pGameWorld.get(),
                                  [ this ]( std::unique_ptr<CCommand> pCommand ) { _pSession->PostOrder( pCommand.release() ); } };
        const int nRebuilds = _pPanels->GetRebuildCount();
        if ( _pPanels->Update( Host ) )
        {
            // The lesson is over: the list of lessons marks it, and the
            // game goes back there.
            if ( CTutorialChapter* pLesson = _pPanels->GetTutorial() )
                if ( _pApplication && _pApplication->GetGameSettings() )
                    _pApplication->GetGameSettings()->SetLessonFinished( pLesson->GetName() );
            ExitToMainMenu( 1 );
            return;
        }
        // Panels made anew (a new board, another language) stand over every
        // window: the menus and the settings open now are raised over them.
        if ( _pPanels->GetRebuildCount() != nRebuilds )
            _pViews->pGameMenu->RaiseOpenMenus();
        CFixedWindow* pButtomWindow = _pViews->pButtonBar->GetButtomWindow();
        _pPanels->UpdateResolveButton( pButtomWindow ? pButtomWindow->GetButton( CString( "ResolveButton" ) ) : nullptr );
    }
    if ( _pMouse )
        _pMouse->Update();
    if ( _pKeyboard )
        _pKeyboard->Update();
    _Music.Update( GetMatch()->GetTurn(), false );

    if ( _pMouse && _pPointer )
    {
        const CPoint Mouse = _pMouse->GetPosition();
        _pPointer->SetPosition( Mouse );
    }
    const float fNow = float( _pClock ? _pClock->GetTime() : 0.0 );
    {
        // The speeds the player set on the settings screen.
        const CGameSettings* pSettings =
            _pApplication && _pApplication->GetGameSettings() ? _pApplication->GetGameSettings() : GetSettings();
        // The wheel over the orders window's list scrolls the list, not the
        // map.
        _pViews->pCamera->Update( fNow, SCameraSpeeds( pSettings->scroll_speed, pSettings->camera_rotation_speed, pSettings->zoom_speed ),
                          _pKeyboard, _pViews->pOrders->TakesWheel( _pMouse ) ? nullptr : _pMouse, _pPointer );
    }
    _pStage->SelectSeasonLight( fNow );
    if ( _pMouse && _pKeyboard )
    {
        _pGui->Update( *_pMouse, *_pKeyboard, CKeyEvent() );
        _pViews->pTooltips->UpdateObjectTooltip( [this]( CPoint At ) {
            return GetGraphicalMap() ? GetGraphicalMap()->PickProvince( float( At.x ), float( At.y ), GetCamera() ) : nullptr;
        } );
        // Esc that no dialog took: the order menu closes, or else the
        // game menu opens (or closes).
        if ( _pGui->WasEscapeUnused() )
        {
            if ( _pMarkers && _pMarkers->IsCommandMenuOpen() )
                _pMarkers->CloseCommandMenu();
            else
                _pViews->pGameMenu->ToggleMenuWindow();
        }
    }

    if ( !IsNetworkKind( _nKind ) && _LastKeyEvent.IsKeyDown() && _LastKeyEvent.GetKey() == PAUSE_KEY_CODE )
    {
        _bPaused = !_bPaused;
        _pViews->pButtonBar->ShowPaused( _bPaused );
    }
    _LastKeyEvent.Clear();
    if ( _pPointer )
        _pGraphics->SetParent( _pPointer, nullptr );

    // The water moves.
    const double t = _pClock ? _pClock->GetTime() : 0.0;
    _pStage->MoveWater( t );
    // No name of the map is drawn cut by a window or panel over it.
    if ( GetGraphicalMap() && GetCamera() )
        _pStage->HideLabelsUnder( _pGui->GetCoveredRects() );
    _pStage->Render();
    _pSession->Update();
    _pViews->pStatusLine->UpdateHostSilence( _bGameStarted );
    _pViews->pServerMessages->UpdateLobby( t );
    _pComputers->Update( _pViews->pLostPlayers->GetLostHandler() );
    // A quit answered in this frame has let the game's players go: no draw
    // is looked for among them any more.
    if ( _bLeaving )
        return;
    _pViews->pDrawOffer->EndAgreedDraw();
    _pViews->pChat->UpdateChatExpiry();
    _pViews->pStatusLine->UpdateNotice( t, IsCommandMenuOpen() );
}

// A new order phase plays a track of its season.
void CMapController::CWorldNews::OnPhaseStarted( const TPalandryTime& )
{
    const TPalandryTime& Turn = _Screen.GetMatch()->GetTurn();
    if ( !Turn.IsResolutionPhase() )
        _Screen._Music.Update( Turn, true );
}

std::chrono::milliseconds CMapController::GetIdleFrameInterval() const
{
    // A playback goes on through its pauses, and news of the world waiting
    // to be delivered (a resolution that has come starts its playback) is
    // delivered with the next frame.
    const bool bPlayback = ( _pMarkers && _pMarkers->GetPlayback() && !_pMarkers->GetPlayback()->IsEnded() ) ||
                           ( _pWorldEvents && _pWorldEvents->HasNews() );
    if ( _bLeaving || _pHostConnection->IsPending() || bPlayback || _pViews->pCamera->HasViewMoved() || _pDraggedItem )
        return framepacing::ANIMATING;
    return IDLE_FRAME_INTERVAL;
}

CInterfaceSettings& CMapController::GetInterfaceSettings() const
{
    if ( _pApplication && _pApplication->GetGameSettings() )
        return _pApplication->GetGameSettings()->GetInterfaceSettings();
    return GetSettings()->GetInterfaceSettings();
}

const CInterfaceSettings* CMapController::GetPlayerPreferences() const
{
    return _pApplication ? &_pApplication->GetGameSettings()->GetInterfaceSettings() : nullptr;
}

void CMapController::OnLanguageChanged()
{
    // The windows' own texts were looked up again by the manager; the date,
    // the orders window and the panels are made again at the next update.
    RequestRefresh();
    if ( _pPanels )
        _pPanels->OnLanguageChanged();
    if ( CGraphicalMap* pMap = GetGraphicalMap() )
        pMap->RenameLabels( GetScreenLanguage() );
}

void CMapController::Refresh()
{
    _bRefreshRequested = false;
    CGraphicalMap* pMap = GetGraphicalMap();
    if ( pMap && _pApplication && _pApplication->GetGameSettings()->GetInterfaceSettings().GetShowTerritorialColorsOnMap() )
        pMap->ShowTerritorialColors( *GetMatch() );
    if ( pMap )
        pMap->ShowSupplyCenterOwners( *GetMatch() );
    _pViews->pButtonBar->UpdatePhaseDisplay();
    _pViews->pAvatars->UpdateSpeakToRow();
    if ( _pViews->pOrders->IsOrdersWindowOpen() )
        _pViews->pOrders->FillOrdersWindow();
}

void CMapController::OnAllPlayersHere()
{
    _bGameStarted = true;
    if ( _bEntered && !_bLeft )
    {
        LayoutNegotiationPanels( false );
        _pViews->pAvatars->ShowAvatars( {} );
        _pViews->pAvatars->BuildSpeakToRow();
    }
}

void CMapController::LayoutNegotiationPanels( bool bCloseDragged )
{
    if ( !_pPanels )
        return;
    if ( bCloseDragged && _pMarkers )
        _pMarkers->SetDraggedItem( nullptr );
    _pPanels->Rebuild();
}

size_t CMapController::GetNoOfAIControllers() const
{
    return _pComputers->GetCount();
}

CNationPanel* CMapController::FindNationPanel( const TNation* pNation ) const
{
    CNationPanel* pPanel = _pPanels ? _pPanels->FindNationPanel( pNation ) : nullptr;
    if ( !pPanel )
        MORVANE_ASSERT( false ); // callers skip a nation without a panel
    return pPanel;
}

void CMapController::CreateAIControllers()
{
    if ( _pComputers->Create() && _nKind == GAME_WORLD_LOCAL )
        _bGameStarted = true;
}

void CMapController::NotifyAIControllers()
{
    RequestRefresh();
    _pComputers->ReceiveProposals();
}

void CMapController::RequestRefresh()
{
    if ( !std::exchange( _bRefreshRequested, true ) )
        _pWorldEvents->Post( [ this ] { Refresh(); } );
}

// The player's closing of the briefing leaves as a quit does, in the click;
// without a briefing to show the game leaves at once.
void CMapController::OnGameEnded()
{
    if ( _pPanels )
        _pPanels->ShowEndBriefing( [ this ] { ExitToMainMenu( 0 ); } );
    else
        ExitToMainMenu( 0 );
}

