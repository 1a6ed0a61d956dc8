#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/internationalizedtext.h"
#include "foundation/parser.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/participant.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/textbox.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/gamemenuview.h"
#include "map3d/graphicalmap.h"
#include "mapscreen/ingameconnectionlistoption.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "map3d/maplightrig.h"
#include "mapscreen/objecttooltipview.h"
#include "mapscreen/orderswindowview.h"
#include "markers/resolutiondirector.h"
#include "mapscreen/savingview.h"
#include "mapscreen/servermessageview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/speaktooption.h"
#include "mapscreen/turndialogsview.h"
#include "markers/markercontroller.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/inputdevice.h"
#include "system/sound.h"
#include "system/systemconfig.h"
#include "turnflow/turnflow.h"

CMapController::CMapController( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication, Match* pMatch,
                                const CSessionInfo* pSessionInfo, int nKind )
    : _pGraphics( pGraphics ), _pGui( pGui ), _pApplication( pApplication ), _nKind( nKind )
{
    CreateSessions( nKind, *pSessionInfo );
    CSystemConfig* pConfig = _pApplication ? _pApplication->GetSystemConfig() : nullptr;
    if ( pConfig )
        pConfig->SetThreadString( CString( "SessionName" ), _pSession->GetName() );
    // The sandbox plays on a clone: the setup's match stays as it was.
    if ( nKind == GAME_KIND_SANDBOX )
        pMatch = pMatch->Clone();
    _pGameWorld = std::make_unique<CGameWorld>( pMatch, _pSession->GetName(), nKind );
    _pTurnFlow = std::make_unique<CTurnFlow>( *_pGameWorld, nKind );
    _WorldNews.SetGameEnded( _pGameWorld->HasGameEnded() );
    _pGameWorld->AddListener( &_WorldNews );
    _pAIHost = std::make_unique<CAISessionHost>( *_pSession, *_pGameWorld, 1 );
    pMatch->GetOrderSetObservable().AddListener( &_OrderSetChanges );
    _pLostHandler = std::make_unique<CPlayerLostHandler>( _pSession->GetName() );
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
        _StillInGame.push_back( _pGameWorld->GetNoOfSupplyCenters( pParticipant->GetNation(), _pGameWorld->GetTurn() ) != 0 );
    _pLostHandler->GetListeners().AddListener( this );
    _pSession->AddListener( this );
    if ( IsNetworkKind( nKind ) )
    {
        _pArrivals = std::make_unique<CIngameMultiplayerList>( _pSession->GetName() );
        _pArrivals->GetListeners().AddListener( this );
    }
    _pClock.reset( pConfig ? pConfig->CreateClock() : nullptr );
    _pChat = std::make_unique<CGameChatView>( _ViewHost );
    _pSaving = std::make_unique<CSavingView>( _ViewHost );
    _pTooltips = std::make_unique<CObjectTooltipView>( _ViewHost );
    _pOrders = std::make_unique<COrdersWindowView>( _ViewHost );
    _pSettingsView = std::make_unique<CSettingsView>( _ViewHost );
    _pGameMenu = std::make_unique<CGameMenuView>( _ViewHost, *_pSaving, *_pSettingsView );
    _pServerMessages = std::make_unique<CServerMessageView>( _ViewHost, *_pSaving );
    _pTurnDialogs = std::make_unique<CTurnDialogsView>( _ViewHost );
    _pCamera = std::make_unique<CCameraView>( _ViewHost );
    _pButtonBar = std::make_unique<CButtonBarView>( _ViewHost, *_pTurnDialogs, *_pGameMenu, *_pOrders );
    _pStatusLine = std::make_unique<CStatusLineView>( _ViewHost );
    // A lobby game logs in to the lobby with the ticket of the player's login.
    if ( nKind == GAME_KIND_LOBBY && _pApplication && _pApplication->GetCurrentPlayer().Get() )
    {
        const TPlayerInfo& Identity = _pApplication->GetCurrentPlayer().Get()->GetNameRecord();
        const CGameSettings* pSettings = _pApplication->GetGameSettings();
        _pLobby = std::make_unique<CIngameLobbyConnection>( pSettings->GetMetaserverHost(), pSettings->GetLobbyPort(),
                                                            Identity.GetName(), Identity.GetPassword() );
        _pLobby->SetGameSession( _pSession.get() );
    }
}

void CMapController::CreateSessions( int nKind, const CSessionInfo& Info )
{
    // A network game waits for its players; the others have them all.
    _bAllPlayersHere = !IsNetworkKind( nKind );
    _pSession = std::make_unique<CSession>( Info );
}

CMapController::~CMapController()
{
    Leave();
    if ( _pGameWorld && _pGameWorld->GetMatch() )
        _pGameWorld->GetMatch()->GetOrderSetObservable().RemoveListener( &_OrderSetChanges );
    if ( _pSession )
        _pSession->RemoveListener( this );

    _pPanels.reset();
    if ( _pArrivals )
        _pArrivals->GetListeners().RemoveListener( this );
    if ( _pLostHandler )
        _pLostHandler->GetListeners().RemoveListener( this );
    // The views let go of what they hold before the session and the world go.
    _pStatusLine.reset();
    _pButtonBar.reset();
    _pCamera.reset();
    _pTurnDialogs.reset();
    _pServerMessages.reset();
    _pGameMenu.reset();
    _pSettingsView.reset();
    _pChat.reset();
    _pSaving.reset();
    _pTooltips.reset();
    _pOrders.reset();
    _pArrivals.reset();
    _pLostHandler.reset();
    _pLightRig.reset();
    _pMarkers.reset();
    _pGraphicalMap.reset();
    // The map's meshes went with the map: its scene only lets go of them.
    // The other scenes delete what is left in them (the supply-centre
    // markers the map put into the marker layer among it).
    _Scenes[6].ClearObjects();
    if ( !_MeshTypeNames.empty() )
        _pGraphics->RemoveObjectTypes( _MeshTypeNames );
    _AIControllers.clear();
    _pAIHost.reset();
    _pTurnFlow.reset();
    if ( _pGameWorld )
        _pGameWorld->RemoveListener( &_WorldNews );
    _pGameWorld.reset();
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

CString CMapController::Localise( const char* pKey ) const
{
    return CString( CONTEXT ).Localise( CString( pKey ) ).GetText( GetScreenLanguage() );
}

void CMapController::PlaySound( int nSound )
{
    if ( CSound* pSound = GetSound() )
        pSound->Play( nSound );
}

CFixedWindow* CMapController::MakeWindow( const CString& TypeName, int nScene )
{
    CFixedWindow* pWindow = _pGui->CreateFixedWindow( TypeName, &_Scenes[nScene] );
    _Windows.push_back( pWindow );
    _WindowNames.push_back( TypeName );
    return pWindow;
}

CFixedWindow* CMapController::GetWindow( const CString& TypeName ) const
{
    for ( size_t i = 0; i < _WindowNames.size(); ++i )
        if ( _WindowNames[i] == TypeName )
            return _Windows[i];
    return nullptr;
}

void CMapController::Wire( CFixedWindow* pWindow, const char* pButton, void ( CMapController::*pMethod )() )
{
    Wire( pWindow, pButton, this, pMethod );
}

void CMapController::SaveMultiplayerGameButton()
{
    _pSaving->SaveMultiplayerGame();
}

CTextBox* CMapController::MakeTextBox( const CString& TypeName )
{
    return _pGui->CreateTextBox( TypeName );
}

// Pictures that other parts of the game define (the pointer, the water of
// the map) are made only once their types are there: nothing stands in.
CGraphicalObject* CMapController::MakeSprite( const CString& TypeName )
{
    if ( !_pGraphics->FindSpriteType( TypeName ) )
        return nullptr;
    CGraphicalObject* pSprite = _pGraphics->CreateObject( TypeName, nullptr, false );
    if ( pSprite )
        _Sprites.push_back( pSprite );
    return pSprite;
}

bool CMapController::IsCommandMenuOpen() const
{
    return _pMarkers && _pMarkers->IsCommandMenuOpen();
}

void CMapController::ShowWindow( CFixedWindow* pWindow, bool bShow )
{
    if ( !pWindow )
        return;
    _Shown[pWindow] = bShow;
    if ( bShow )
        pWindow->Show();
    else
        pWindow->Hide();
}

bool CMapController::IsShown( CFixedWindow* pWindow ) const
{
    auto Found = _Shown.find( pWindow );
    return Found != _Shown.end() && Found->second;
}

void CMapController::SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text )
{
    if ( !pWindow )
        return;
    if ( CTextBox* pText = pWindow->GetTextBox( CString( pBox ) ) )
        if ( pText->GetText() != Text )
            pText->SetText( Text );
}

// The settings screen over the game is done: it goes at the next frame.
void CMapController::OnRequest( int )
{
    _pSettingsView->OnSettingsClosed();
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
    _pButtonBar->Close();
    _pGui->RemoveLanguageHandlers( this );
    _pSettingsView->Close();
    _pGameMenu->Close();
    _pServerMessages->Close();
    _pTurnDialogs->Close();
    _pCamera->Close();
    _pStatusLine->Close();
    _pChat->Close();
    _pPlayerLostWindow = _pDecisionWindow = _pAcceptDrawDialog = nullptr;
    if ( _pAcceptDrawBox )
        _pAcceptDrawBox->RemoveListener( &_AcceptDrawListener );
    _pAcceptDrawBox = nullptr;
    if ( _pSpeakToList )
    {
        _pSpeakToList->RemoveListener( this );
        _pSpeakToList->DeleteAll();
        _pSpeakToList->Close();
    }
    _pSpeakToList = nullptr;
    if ( _pAvatarRow )
    {
        ClearAvatars();
        _pAvatarRow->Close();
    }
    _pAvatarRow = nullptr;
    _pOrders->Close();
    _pSaving->Close();
    _pUserListWindow = nullptr;
    if ( _pWaitingList )
    {
        _pWaitingList->DeleteAll();
        _pWaitingList->Close();
    }
    _pWaitingList = nullptr;
    for ( CFixedWindow* pWindow : _Windows )
        if ( pWindow )
            pWindow->Hide();
    for ( CDisplayWindow*& pWindow : _pDisplayWindows )
    {
        if ( pWindow )
            _pGraphics->DeleteDisplayWindow( pWindow );
        pWindow = nullptr;
    }
    for ( CGraphicalObject* pSprite : _Sprites )
        _pGraphics->DeleteObject( pSprite );
    _Sprites.clear();
    for ( CGraphicalObject*& pWater : _pWaterPlanes )
    {
        if ( pWater )
            _pGraphics->DeleteSceneObject( pWater, &_Scenes[1] );
        pWater = nullptr;
    }
    if ( _pBackdrop )
        _pGraphics->DeleteSceneObject( _pBackdrop, &_Scenes[5] );
    _pBackdrop = nullptr;
    _pPointer = nullptr;
    _pGui->Clear();
    _Windows.clear();
    _WindowNames.clear();
    _Shown.clear();
    _Callbacks.clear();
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
    if ( _bConnectPending )
    {
        OnEntered();
        return;
    }
    _pSettingsView->Update();
    if ( _OrderSetChanges.Take() )
        NotifyAIControllers();
    for ( auto& pAI : _AIControllers )
        pAI->Think();
    if ( _bRefreshRequested )
        Refresh();

    _pButtonBar->Update();
    if ( !( _bAllPlayersHere && !GetMatch()->GetTurn().IsResolutionPhase() ) )
        ResetPhaseTimer();
    _pButtonBar->UpdatePhaseTimer( _bPaused, !_bPaused && IsPhaseClockStopped(), _bAllPlayersHere );
    const bool bPhaseChanged = UpdatePhaseChange();
    UpdatePlayback();
    if ( _pMarkers )
    {
        // The turn's order rows are made anew when the board changes, and a
        // new list stands over every window: the menus and dialogs open now
        // are raised over it again.
        const auto* pRowsBefore = _pMarkers->GetOrderList();
        _pMarkers->Update();
        if ( _pMarkers->GetOrderList() != pRowsBefore )
            _pGameMenu->RaiseOpenMenus();
    }
    if ( _pPanels )
    {
        const STutorialHost Host{ _pGameWorld->GetFirstLocalPlayer(), _pGameWorld.get(),
                                  [ this ]( std::unique_ptr<CCommand> pCommand ) { _pSession->PostOrder( pCommand.release() ); } };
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
        CFixedWindow* pButtomWindow = _pButtonBar->GetButtomWindow();
        _pPanels->UpdateResolveButton( pButtomWindow ? pButtomWindow->GetButton( CString( "ResolveButton" ) ) : nullptr );
    }
    UpdateAfterTurn();
    if ( _pMouse )
        _pMouse->Update();
    if ( _pKeyboard )
        _pKeyboard->Update();
    UpdateMusic( bPhaseChanged && !GetMatch()->GetTurn().IsResolutionPhase() );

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
        _pCamera->Update( fNow, SCameraSpeeds( pSettings->scroll_speed, pSettings->camera_rotation_speed, pSettings->zoom_speed ),
                          _pKeyboard, _pMouse, _pPointer );
    }
    if ( _pLightRig && _pDisplayWindows[0] )
        _pLightRig->SelectForSeason( _pDisplayWindows[0]->GetCamera() );
    if ( _pMouse && _pKeyboard )
    {
        _pGui->Update( *_pMouse, *_pKeyboard, CKeyEvent() );
        _pTooltips->UpdateObjectTooltip();
        // Esc that no dialog took: the order menu closes, or else the
        // game menu opens (or closes).
        if ( _pGui->WasEscapeUnused() )
        {
            if ( _pMarkers && _pMarkers->IsCommandMenuOpen() )
                _pMarkers->CloseCommandMenu();
            else
                _pGameMenu->ToggleMenuWindow();
        }
    }

    if ( !IsNetworkKind( _nKind ) && _LastKeyEvent.IsKeyDown() && _LastKeyEvent.GetKey() == PAUSE_KEY_CODE )
    {
        _bPaused = !_bPaused;
        _pButtonBar->ShowPaused( _bPaused );
    }
    _LastKeyEvent.Clear();
    if ( _pPointer )
        _pGraphics->SetParent( _pPointer, nullptr );

    // A finished game shows its briefing and leaves once it is closed.
    if ( _WorldNews.HasGameEnded() && ( !_pPanels || _pPanels->MayLeaveAfterGameEnd() ) )
    {
        ExitToMainMenu( 0 );
        return;
    }

    // The water moves.
    const double t = _pClock ? _pClock->GetTime() : 0.0;
    if ( _pWaterPlanes[0] )
        _pWaterPlanes[0]->SetTransform( 0.0f, 3.14f, 0.0f,
                                        CVector3( float( 0.5 * std::cos( 0.2 * t ) ), 0.0f, float( 0.74 * std::cos( 0.5 * t ) + 0.25 ) ) );
    if ( _pWaterPlanes[1] )
        _pWaterPlanes[1]->SetTransform( 0.0f, 0.0f, 0.0f,
                                        CVector3( float( 0.5 * std::sin( t / 3.0 ) ), 0.0f, float( 0.3 * std::cos( 0.25 * t ) + 0.25 ) ) );
    _Scenes[1].Invalidate();

    // No name of the map is drawn cut by a window or panel over it.
    if ( _pGraphicalMap && _pDisplayWindows[0] )
        _pGraphicalMap->HideLabelsUnder( _pGui->GetCoveredRects(), _pDisplayWindows[0] );
    RenderFrame();
    _pSession->Update();
    _pStatusLine->UpdateHostSilence( _bGameStarted );
    _pServerMessages->UpdateLobby( t );
    UpdateChangedParticipants();
    _pChat->UpdateChatExpiry();
    _pStatusLine->UpdateNotice( t );
}

std::chrono::milliseconds CMapController::GetIdleFrameInterval() const
{
    const bool bPlayback = _pMarkers && _pMarkers->GetPlayback() && !_pMarkers->GetPlayback()->IsEnded();
    if ( _bLeaving || _bConnectPending || bPlayback || _pCamera->HasViewMoved() || _pDraggedItem )
        return std::chrono::milliseconds( 0 );
    return IDLE_FRAME_INTERVAL;
}

CString CMapController::LocaliseName( const char* pKey, const CString& Name ) const
{
    CInternationalizedText Text = CString( CONTEXT ).Localise( CString( pKey ) );
    Text.SetStringArgument( CString( "Name" ), Name );
    return Text.GetText( GetScreenLanguage() );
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

void CMapController::RenderFrame()
{
    if ( !_pGraphics->IsDeviceReady() || !_pDisplayWindows[0] )
        return;
    for ( CScene& Scene : _Scenes )
        Scene.Update();
    _pGraphics->RenderAllDisplayWindows();
}

void CMapController::OnLanguageChanged()
{
    // The windows' own texts were looked up again by the manager; the date,
    // the orders window and the panels are made again at the next update.
    _bRefreshRequested = true;
    if ( _pPanels )
        _pPanels->OnLanguageChanged();
    if ( _pGraphicalMap )
        _pGraphicalMap->RenameLabels( GetScreenLanguage() );
}

void CMapController::Refresh()
{
    _bRefreshRequested = false;
    if ( _pGraphicalMap && _pApplication &&
         _pApplication->GetGameSettings()->GetInterfaceSettings().GetShowTerritorialColorsOnMap() )
        _pGraphicalMap->ShowTerritorialColors( *GetMatch() );
    if ( _pGraphicalMap )
        _pGraphicalMap->ShowSupplyCenterOwners( *GetMatch() );
    _pButtonBar->UpdatePhaseDisplay();
    UpdateSpeakToRow();
    if ( _pOrders->IsOrdersWindowOpen() )
        _pOrders->FillOrdersWindow();
}
