#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/endofturnwarning.h"
#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "client/clientapplication.h"
#include "client/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywords.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gameentry/settingsscreen.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/light.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/chatmemberoption.h"
#include "mapscreen/graphicalmap.h"
#include "mapscreen/ingameconnectionlistoption.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "mapscreen/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

CMapController::CMapController( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication, Match* pMatch,
                                const CSessionInfo* pSessionInfo, int nKind, int )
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
    _LastPlaybackTime = pMatch->GetTurn();
    _LastPhaseChange = TPalandryTime( -1, 0 );
    _LastAfterTurn = pMatch->GetTurn();
    _bAfterTurnDone = true;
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
    if ( _pChatBuffer )
    {
        _pChatBuffer->RemoveTextListener( this );
        _pChatBuffer->GetListeners().RemoveListener( this );
    }
    _pChatBuffer.reset();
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
    if ( !pWindow )
        return;
    CButton* pWidget = pWindow->GetButton( CString( pButton ) );
    if ( !pWidget )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "No button " << pButton << std::endl;
        return;
    }
    _Callbacks.push_back( std::make_unique<CButtonCallback<CMapController>>( this, pMethod ) );
    pWidget->AddListener( static_cast<CButtonCallback<CMapController>*>( _Callbacks.back().get() ) );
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

void CMapController::OnRequest( int )
{
    _bRequestPending = true;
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
    HidePhaseBanners();
    _pSettingsWindow.reset();
    if ( _pChatWindow )
        if ( CEditBox* pEdit = _pChatWindow->GetEditBox( CString( "ChatWindowEditBox" ) ) )
            pEdit->CTextBuffer::RemoveListener( static_cast<CTextBufferListener*>( this ) );
    if ( _pChatList )
        _pChatList->Close();
    _pChatList = nullptr;
    _pChatWindow = nullptr;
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
    ClearOrdersList();
    if ( _pOrdersList )
        _pOrdersList->Close();
    _pOrdersList = nullptr;
    if ( _pSaveList )
    {
        _pSaveList->DeleteAll();
        _pSaveList->Close();
    }
    _pSaveList = nullptr;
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
    _pResolveBanner = _pRetreatBar = _pBuildBar = _pPointer = nullptr;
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

void CMapController::SetStatusText( const CString& Text )
{
    if ( !_pStatusBar )
        return;
    if ( Text.IsEmpty() )
    {
        _pStatusBar->Hide();
        return;
    }
    _pStatusBar->SetTextEx( Text, 0, true );
    _pStatusBar->Show();
}

void CMapController::ShowNotice( const CString& Text )
{
    SetStatusText( Text );
    _fNoticeUntil = ( _pClock ? _pClock->GetTime() : 0.0 ) + NOTICE_SECONDS;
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
    if ( _bRequestPending )
    {
        _bRequestPending = false;
        _pSettingsWindow.reset();
    }
    if ( _OrderSetChanges.Take() )
        NotifyAIControllers();
    for ( auto& pAI : _AIControllers )
        pAI->Think();
    if ( _bRefreshRequested )
        Refresh();

    UpdateResolveButton();
    UpdatePhaseBanners();
    UpdateYearButton();
    if ( !( _bAllPlayersHere && !GetMatch()->GetTurn().IsResolutionPhase() ) )
        ResetPhaseTimer();
    UpdatePhaseTimer();
    const TPalandryTime Before = _LastPhaseChange;
    UpdatePhaseChange();
    UpdatePlayback();
    if ( _pMarkers )
        _pMarkers->Update();
    if ( _pPanels )
    {
        const STutorialHost Host{ _pGameWorld->GetFirstLocalPlayer(), _pGameWorld.get(),
                                  [ this ]( std::unique_ptr<CCommand> pCommand ) { _pSession->PostOrder( pCommand.release() ); } };
        if ( _pPanels->Update( Host ) )
        {
            // The lesson is over: back to the lessons.
            ExitToMainMenu( 1 );
            return;
        }
        _pPanels->UpdateResolveButton( _pButtomWindow ? _pButtomWindow->GetButton( CString( "ResolveButton" ) ) : nullptr );
    }
    UpdateAfterTurn();
    if ( _pMouse )
        _pMouse->Update();
    if ( _pKeyboard )
        _pKeyboard->Update();
    UpdateMusic( Before != _LastPhaseChange && !GetMatch()->GetTurn().IsResolutionPhase() );

    if ( _pMouse && _pPointer )
    {
        const CPoint Mouse = _pMouse->GetPosition();
        _pPointer->SetPosition( Mouse );
    }
    const float fNow = float( _pClock ? _pClock->GetTime() : 0.0 );
    if ( _pGraphicalMap )
    {
        if ( _MapCamera.IsCameraMovePlaying() )
            _MapCamera.UpdateCameraMove( fNow, _pDisplayWindows[0]->GetCamera(), *_pGraphicalMap );
        else
            _MapCamera.Update( fNow, SCameraSpeeds( 50.0f, 50.0f, 50.0f ), dynamic_cast<CKeyboard*>( _pKeyboard ),
                               dynamic_cast<CMouse*>( _pMouse ), _pPointer );
    }
    if ( _pLightRig && _pDisplayWindows[0] )
        _pLightRig->SelectForSeason( _pDisplayWindows[0]->GetCamera() );
    if ( _pMouse && _pKeyboard )
    {
        _pGui->Update( *_pMouse, *_pKeyboard, CKeyEvent() );
        // Esc that no dialog took: the order menu closes, or else the
        // game menu opens (or closes).
        if ( _pGui->WasEscapeUnused() )
        {
            if ( _pMarkers && _pMarkers->IsCommandMenuOpen() )
                _pMarkers->CloseCommandMenu();
            else
                ToggleMenuWindow();
        }
    }

    if ( !IsNetworkKind( _nKind ) && _LastKeyEvent.IsKeyDown() && _LastKeyEvent.GetKey() == PAUSE_KEY_CODE )
    {
        _bPaused = !_bPaused;
        if ( _pPauseText )
        {
            if ( _bPaused )
                _pPauseText->Show();
            else
                _pPauseText->Hide();
        }
    }
    _LastKeyEvent.Clear();
    if ( _pPointer )
        _pGraphics->SetParent( _pPointer, nullptr );

    // A finished game shows its briefing and leaves once it is closed.
    if ( _pGameWorld->HasGameEnded() && ( !_pPanels || _pPanels->MayLeaveAfterGameEnd() ) )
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

    RenderFrame();
    _pSession->Update();
    if ( _pLobby )
    {
        _pLobby->Update( t );
        // What happened to the lobby, once; the game goes on in any case.
        if ( const CIngameLobbyConnection::EMessage eMessage = _pLobby->TakeMessage() )
            OnLobbyNotification( eMessage );
    }
    UpdateChangedParticipants();
    UpdateChatExpiry();
    if ( _fNoticeUntil > 0.0 && t >= _fNoticeUntil )
    {
        _fNoticeUntil = 0.0;
        SetStatusText( CString() );
    }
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

void CMapController::RenderFrame()
{
    if ( !_pGraphics->IsDeviceReady() || !_pDisplayWindows[0] )
        return;
    for ( CScene& Scene : _Scenes )
        Scene.Update();
    _pGraphics->RenderAllDisplayWindows();
}

void CMapController::Refresh()
{
    _bRefreshRequested = false;
    if ( _pGraphicalMap && _pApplication &&
         _pApplication->GetGameSettings()->GetInterfaceSettings().GetShowTerritorialColorsOnMap() )
        _pGraphicalMap->ShowTerritorialColors( *GetMatch() );
    if ( _pGraphicalMap )
        _pGraphicalMap->ShowSupplyCenterOwners( *GetMatch() );
    UpdatePhaseDisplay();
    UpdateSpeakToRow();
    if ( _bOrdersWindowOpen )
        FillOrdersWindow();
}
