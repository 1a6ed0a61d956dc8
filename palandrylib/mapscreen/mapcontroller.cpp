#include "mapscreen/mapcontroller.h"
#include "mapscreen/resolutiondirector.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "client/clientapplication.h"
#include "client/gamesettings.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamemodel/location.h"
#include "gamemodel/province.h"
#include "gui/listboxtype.h"
#include "mapscreen/chatmemberoption.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/preferencesdialog.h"
#include "mapscreen/savefileoption.h"
#include "gameentry/settingsscreen.h"
#include "gameworld/interfacesettings.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "gui/layout.h"
#include "mapscreen/graphicalmap.h"
#include "markers/markercontroller.h"
#include "mapscreen/maplightrig.h"
#include "gamemodel/mapdefinition.h"
#include "graphics/light.h"
#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "adjudication/endofturnwarning.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "graphics/camera.h"
#include "graphics/graphics.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"

namespace
{
const char* const CONTEXT = "mapscreen\\mapcontroller.cpp";

// Interface sounds of the screen, by their number in the sound bank.
enum EMapSound
{
    SOUND_RESOLVE_BUTTON = 14,
    SOUND_CHAT = 15,
    SOUND_PHASE_BUILD = 51,
    SOUND_PHASE_RETREAT = 52,
    SOUND_PHASE_RESOLVE = 53,
    SOUND_PHASE_FALL = 54,
    SOUND_PHASE_SPRING = 55,
    SOUND_TIMER_WARNING = 80,
    SOUND_WINDOW_CLOSE = 81,
    SOUND_WINDOW_OPEN = 82
};

constexpr int PLAYER_TYPE_COMPUTER = 3;
constexpr uint32_t PAUSE_KEY_CODE = 19;

bool IsNetworkKind( int nKind )
{
    return nKind == GAME_KIND_NETWORK || nKind == GAME_KIND_LOBBY;
}

// Tracks of the season music per pair of phases.
const std::vector<const char*>& TracksOfPhase( int nPhase )
{
    static const std::vector<const char*> Spring = { "spring_hold.mp3", "spring_life.mp3", "spring_may.mp3",
                                                     "spring_seasonsoverture.mp3", "spring_seed.mp3",
                                                     "spring_ulvospringtune.mp3" };
    static const std::vector<const char*> Summer = { "summer_summervariation.mp3", "summer_swedishsummer.mp3" };
    static const std::vector<const char*> Finale = { "seasons_finale.mp3" };
    static const std::vector<const char*> Fall = { "fall_autumnsagapt1.mp3", "fall_autumnsagapt2.mp3",
                                                   "fall_autumnsagapt3.mp3", "fall_intro_darkertimes.mp3" };
    static const std::vector<const char*> Winter = { "winter_northwind.mp3", "winter_silence.mp3" };
    switch ( nPhase / 2 )
    {
    case 0: return Spring;
    case 1: return Summer;
    case 2: return Finale;
    case 3: return Fall;
    default: return Winter;
    }
}
} // namespace

CMapController::CMapController( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication, Match* pMatch,
                                const CSessionInfo* pSessionInfo, int nKind, int )
    : _pGraphics( pGraphics ), _pGui( pGui ), _pApplication( pApplication ), _nKind( nKind )
{
    _bAllPlayersHere = !IsNetworkKind( nKind );
    _pSession = std::make_unique<CSession>( *pSessionInfo );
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

void CMapController::Enter()
{
    if ( _bEntered )
        return;
    _bEntered = true;
    const CPoint Screen = _pGraphics->GetScreenSize();

    // Dialogs of the whole game.
    const bool bHost = _pSession->IsHost() && IsNetworkKind( _nKind );
    _pPlayerLostWindow = MakeWindow( CString( bHost ? "PlayerLostwindowHost" : "PlayerLostwindowClient" ), 0 );
    if ( bHost )
    {
        Wire( _pPlayerLostWindow, "SaveAndQuit", &CMapController::SaveMultiplayerGameButton );
        Wire( _pPlayerLostWindow, "UseAI", &CMapController::UseAIForLostPlayers );
    }
    _pAcceptDrawDialog = MakeWindow( CString( "AcceptDrawConfirmDialog" ), 0 );
    Wire( _pAcceptDrawDialog, "OKButton", &CMapController::ConfirmAcceptDraw );
    Wire( _pAcceptDrawDialog, "CancelButton", &CMapController::CancelAcceptDraw );
    ShowWindow( _pAcceptDrawDialog, false );
    _pQuitDialog = MakeWindow( CString( "QuitGameConfirmDialog" ), 0 );
    ShowWindow( _pQuitDialog, false );
    Wire( _pQuitDialog, "OKButton", &CMapController::ConfirmQuit );
    Wire( _pQuitDialog, "CancelButton", &CMapController::CancelQuit );
    _pDecisionWindow = MakeWindow( CString( "PlayerLostwindowClientDone" ), 0 );
    Wire( _pDecisionWindow, "OKButton", &CMapController::CloseDecisionWindow );
    ShowWindow( _pPlayerLostWindow, false );
    ShowWindow( _pDecisionWindow, false );
    _pServerLost = MakeWindow( CString( "ServerLost" ), 0 );
    ShowWindow( _pServerLost, false );
    Wire( _pServerLost, "OKButton", &CMapController::OnServerLostConfirmed );

    // Display windows: the map view, the avatars and the interface.
    if ( !_pDisplayWindows[0] )
    {
        const CRect16 Rect( CPoint16( 0, 0 ), CPoint16( int16_t( Screen.x ), int16_t( Screen.y ) ) );
        const float fAspect = Screen.y ? float( Screen.x ) / float( Screen.y ) : 1.0f;
        _pDisplayWindows[0] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 20, -2 ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                               false, 0.785f, fAspect, 1.0f, 50.0f, true );
        _pDisplayWindows[1] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                               true, 4.0f, 3.0f, 10.0f, -10.0f, false );
        _pDisplayWindows[2] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                               true, 4.0f, 3.0f, 10.0f, -10.0f, false );
        _pDisplayWindows[1]->AddScene( &_Scenes[3] );
        _pDisplayWindows[2]->AddScene( &_Scenes[4] );
        _pDisplayWindows[0]->GetCamera()->Show();
        _pDisplayWindows[2]->GetCamera()->Show();
    }

    // Banners of the phases.
    _pResolveBanner = MakeSprite( CString( "ResolveBanner" ) );
    _pRetreatBar = MakeSprite( CString( "RetreatBar" ) );
    _pBuildBar = MakeSprite( CString( "BuildBar" ) );
    if ( _pResolveBanner )
        _pResolveBanner->SetPosition( CPoint( Screen.x / 2 - 300, 8 ) );
    for ( CGraphicalObject* pBar : { _pRetreatBar, _pBuildBar } )
        if ( pBar )
            pBar->SetPosition( CPoint( 0, Screen.y - 70 ) );
    HidePhaseBanners();

    BuildMap();

    // Game menus and the save window.
    _pSandboxFloater = MakeWindow( CString( "SandboxFloater" ), 0 );
    Wire( _pSandboxFloater, "QuitButton", &CMapController::ShowQuitDialog );
    Wire( _pSandboxFloater, "QuitButton", &CMapController::ToggleMenuWindow );
    Wire( _pSandboxFloater, "CloseButton", &CMapController::ToggleMenuWindow );
    Wire( _pSandboxFloater, "SaveButton", &CMapController::OpenSaveWindow );
    Wire( _pSandboxFloater, "SaveButton", &CMapController::ToggleMenuWindow );
    ShowWindow( _pSandboxFloater, false );
    _pSaveWindow = MakeWindow( CString( "SaveWindow" ), 0 );
    Wire( _pSaveWindow, "CancelButton", &CMapController::CloseSaveWindow );
    Wire( _pSaveWindow, "CloseButton", &CMapController::CloseSaveWindow );
    Wire( _pSaveWindow, "SaveButton", &CMapController::SaveGame );
    ShowWindow( _pSaveWindow, false );
    BuildSaveList();
    BuildPreferencesDialog();
    Wire( _pSandboxFloater, "PreferencesButton", &CMapController::ShowPreferences );
    Wire( _pSandboxFloater, "SettingsButton", &CMapController::OpenSettingsWindow );
    BuildOrdersWindow();
    _pEndOfTurnDialog = MakeWindow( CString( "EndOfTurnConfirmDialog" ), 4 );
    Wire( _pEndOfTurnDialog, "OKButton", &CMapController::ConfirmEndOfTurn );
    Wire( _pEndOfTurnDialog, "CancelButton", &CMapController::CancelEndOfTurn );
    ShowWindow( _pEndOfTurnDialog, false );
    _pSinglePlayerFloater = MakeWindow( CString( "SinglePlayerFloater" ), 4 );
    Wire( _pSinglePlayerFloater, "QuitButton", &CMapController::ShowQuitDialog );
    Wire( _pSinglePlayerFloater, "SaveButton", &CMapController::OpenSaveWindow );
    // The save window replaces the menu: the menu button works again.
    Wire( _pSinglePlayerFloater, "SaveButton", &CMapController::ToggleMenuWindow );
    Wire( _pSinglePlayerFloater, "PreferencesButton", &CMapController::ShowPreferences );
    Wire( _pSinglePlayerFloater, "SettingsButton", &CMapController::OpenSettingsWindow );
    for ( const char* pClose : { "CloseButton", "WinCloseButton", "QuitButton" } )
        Wire( _pSinglePlayerFloater, pClose, &CMapController::ToggleMenuWindow );
    ShowWindow( _pSinglePlayerFloater, false );
    _pHeadUpWindow = MakeWindow( CString( "HeadUpWindow" ), 4 );
    ShowWindow( _pHeadUpWindow, true );
    _pMultiPlayerFloater = MakeWindow( CString( "MultiPlayerFloater" ), 4 );
    Wire( _pMultiPlayerFloater, "QuitButton", &CMapController::ShowQuitDialog );
    ShowWindow( _pMultiPlayerFloater, false );
    _pPointer = MakeSprite( CString( "SmallSquarePointer" ) );
    if ( _pPointer )
        _pPointer->Show();

    // The bottom bar.
    _pButtomWindow = MakeWindow( CString( "ButtomWindow" ), 4 );
    Wire( _pButtomWindow, "ResolveButton", &CMapController::OnResolveButton );
    Wire( _pButtomWindow, "sandboxwindowtogglebutton", &CMapController::ToggleMenuWindow );
    Wire( _pButtomWindow, "orderwindowtogglebutton", &CMapController::ToggleOrdersWindow );
    _pAcceptDrawBox = _pButtomWindow ? _pButtomWindow->GetCheckBox( CString( "acceptdraw" ) ) : nullptr;
    if ( _pAcceptDrawBox )
        _pAcceptDrawBox->AddListener( &_AcceptDrawListener );
    ShowWindow( _pButtomWindow, true );

    _pResolveText = MakeTextBox( CString( "ResolveText" ) );
    _pResolveText->SetText( Localise( "Resolving" ) );
    _pResolveText->SetPosition( CShortPair( int16_t( Screen.x / 2 - _pResolveText->GetSize().GetFirst() / 2 ), 8 ) );
    _pBuildText = MakeTextBox( CString( "BuildText" ) );
    _pBuildText->SetText( Localise( "Build Phase" ) );
    _pRetreatText = MakeTextBox( CString( "RetreatText" ) );
    _pRetreatText->SetText( Localise( "Retreat Phase" ) );
    for ( CTextBox* pText : { _pBuildText, _pRetreatText } )
        pText->SetPosition( CShortPair( 10, int16_t( Screen.y - 60 ) ) );

    // The flag of the local nation.
    if ( TNation* pNation = _pGameWorld->GetFirstLocalNation(); pNation && pNation != TNation::Null() )
    {
        CButton* pFlag = _pGui->CreateButton( CString( "Flag" ) + pNation->GetName() );
        pFlag->SetPosition( CShortPair( 8, int16_t( Screen.y - 33 ) ) );
        pFlag->Show();
    }

    _pPauseText = MakeTextBox( CString( "PauseText" ) );
    _pPauseText->SetText( Localise( "Paused" ) );
    _pPauseText->Hide();
    _pPhaseTimer = MakeTextBox( CString( "PhaseTimer" ) );
    _pPhaseTimer->SetText( CString( "xx:yy" ) );
    _pPhaseTimer->Show();

    // The menus draw above the rest.
    for ( CFixedWindow* pMenu : { _pSandboxFloater, _pSinglePlayerFloater } )
        if ( pMenu )
            _pGraphics->SetParent( pMenu->GetRoot(), nullptr );

    _pWaitingDialog = MakeWindow( CString( "WaitingForNationsDialog" ), 4 );
    ShowWindow( _pWaitingDialog, false );
    _pStatusBar = MakeTextBox( CString( "StatusBar" ) );
    _pStatusBar->Show();
    SetStatusText( CString() );
    _pDoneWithResolveDialog = MakeWindow( CString( "DoneWithResolveDialog" ), 4 );
    Wire( _pDoneWithResolveDialog, "OKButton", &CMapController::SkipPlayback );
    ShowWindow( _pDoneWithResolveDialog, false );

    if ( IsNetworkKind( _nKind ) )
        BuildNetworkWindows();
    {
        const CPoint Screen = _pGraphics->GetScreenSize();
        _pAvatarRow = new CAvatarRow( _pGui, 10.0f, 10.0f, CPoint16( int16_t( Screen.x ), int16_t( Screen.y ) ), false,
                                      true, false, true );
        _pGui->AddObject( _pAvatarRow );
    }
    if ( _bAllPlayersHere )
    {
        ShowAvatars( {} );
        BuildSpeakToRow();
    }

    if ( _pClock )
        _pClock->Start();
    _bMenuWindowOpen = false;
    _bOrdersWindowOpen = false;
    UpdatePhaseDisplay();
    if ( !_bHomeViewPlaced )
    {
        _bHomeViewPlaced = true;
        PlaceHomeView();
    }
    _pPanels = std::make_unique<CInGamePanels>( _pGraphics, _pGui, &_Scenes[4], _pGameWorld.get(), _pGraphicalMap.get(),
                                                _pMarkers.get() );
    Wire( _pButtomWindow, "openeyr", &CMapController::ToggleEndOfYearDialog );
    _pPanels->Start();
}

void CMapController::ToggleEndOfYearDialog()
{
    if ( _pPanels )
        _pPanels->ToggleEndOfYearDialog();
}

// The map of the match, its water and backdrop, its light and the camera
// bounds. Objects whose types are not defined are left out.
void CMapController::BuildMap()
{
    if ( _pGraphics->FindObjectType( CString( "Backdrop" ) ) )
    {
        _pBackdrop = _pGraphics->Create3dObject( CString( "Backdrop" ), &_Scenes[5] );
        _pBackdrop->Show();
    }
    const char* WaterNames[2] = { "WaterPlane", "WaterPlane2" };
    for ( int i = 0; i < 2; ++i )
        if ( _pGraphics->FindObjectType( CString( WaterNames[i] ) ) )
        {
            _pWaterPlanes[i] = _pGraphics->Create3dObject( CString( WaterNames[i] ), &_Scenes[1] );
            _pWaterPlanes[i]->Show();
            _pWaterPlanes[i]->SetTransparent( true );
        }

    TMapDefinition* pDefinition = GetMatch()->GetMapDefinition();
    if ( pDefinition )
    {
        const CString Types = MakeProvinceMeshTypes( *pDefinition );
        const std::string Text( Types.GetCharPtr() );
        CBlob Blob;
        Blob.Append( Text.data(), int( Text.size() ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        _MeshTypeNames = _pGraphics->AddObjectTypes( Parser );
        _pGraphicalMap = std::make_unique<CGraphicalMap>( _pGraphics, &_Scenes[6], &_Scenes[0], _pGameWorld->GetMap(),
                                                          pDefinition->GetPath(), _MeshTypeNames,
                                                          _pGameWorld->GetFirstLocalNation(), this );
    }
    // The map view, back to front: the reflections of the markers, the
    // water, the map's sea and land, the markers and the map's labels. The
    // map scene itself is drawn through the map's own layers. The
    // reflections go first: drawn later, they would cover the markers.
    if ( _pDisplayWindows[0] && _pDisplayWindows[0]->GetScenes().empty() )
    {
        CDisplayWindow* pView = _pDisplayWindows[0];
        pView->AddScene( &_Scenes[NO_OF_SCENES - 1] );
        pView->AddScene( &_Scenes[1] );
        if ( _pGraphicalMap )
        {
            pView->AddScene( _pGraphicalMap->GetSeaScene() );
            pView->AddScene( _pGraphicalMap->GetLandScene() );
        }
        pView->AddScene( &_Scenes[0] );
        if ( _pGraphicalMap )
            pView->AddScene( _pGraphicalMap->GetLabelScene() );
    }

    _pGraphics->DeleteLights();
    _pMapLight = _pGraphics->CreateLight( CString( "MapLight" ), &_Scenes[0] );
    if ( _pMapLight )
    {
        _pLightRig = std::make_unique<CMapLightRig>( _pGameWorld.get(), _pMapLight );
        try
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\lights.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            _pLightRig->Read( Parser );
        }
        catch ( const CException& Error )
        {
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
        }
        for ( int nScene : { 1, 2, 6, 7 } )
            _Scenes[nScene].AddLight( _pMapLight );
        if ( _pGraphicalMap )
            for ( CScene* pScene : { _pGraphicalMap->GetSeaScene(), _pGraphicalMap->GetLandScene() } )
                if ( pScene )
                    pScene->AddLight( _pMapLight );
    }

    _MapCamera.Attach( _pDisplayWindows[0], _pGraphics->GetScreenSize() );
    if ( _pGraphicalMap )
    {
        _MapCamera.FitToMap( *_pGraphicalMap );
        _pGraphicalMap->ResetProvinceColors();
        _pGraphicalMap->ShowTerritorialColors( *GetMatch() );
        _pGraphicalMap->ShowSupplyCenterOwners( *GetMatch() );
        _pMarkers = std::make_unique<CMarkerController>(
            _pGraphics, _pGui, _pGameWorld.get(), _pGraphicalMap.get(), &_Scenes[0], &_Scenes[NO_OF_SCENES - 1],
            _pDisplayWindows[0], _pMouse, [this]( std::unique_ptr<CCommand> pCommand ) { _pSession->PostOrder( pCommand.release() ); } );
    }
}

// The look-at point over the home provinces of the player's nation, the eye
// 20 above and 2 behind it.
void CMapController::PlaceHomeView()
{
    if ( !_pGraphicalMap )
        return;
    CVector3 LookAt = _MapCamera.GetLookAt();
    TNation* pNation = _pGameWorld->GetFirstLocalNation();
    if ( pNation && pNation != TNation::Null() && !pNation->GetHomeProvinces().empty() )
    {
        CVector3 Sum( 0, 0, 0 );
        int nCount = 0;
        for ( TProvince* pProvince : pNation->GetHomeProvinces() )
        {
            MORVANE_ASSERT( !pProvince->GetLocations().empty() );
            if ( pProvince->GetLocations().empty() )
                continue;
            const CMatrix Frame = _pGraphicalMap->GetFrameMatrix( pProvince->GetLocations()[0]->GetName() );
            Sum.x += Frame.m[3][0];
            Sum.y += Frame.m[3][1];
            Sum.z += Frame.m[3][2];
            ++nCount;
        }
        if ( nCount )
            LookAt = CVector3( Sum.x / float( nCount ), Sum.y / float( nCount ), Sum.z / float( nCount ) );
    }
    _MapCamera.PlaceCamera( LookAt, CVector3( LookAt.x, LookAt.y + 20.0f, LookAt.z - 2.0f ) );
}

void CMapController::OnEntered()
{
    // One attempt per frame at most: a session that is not connected now
    // sends the player back to the main menu instead of holding the frame.
    if ( !_bGameStarted && !_pSession->IsConnected() )
        _pSession->Connect();
    // A client replays what the host has done so far.
    if ( !_bGameStarted && _pSession->GetState() == SESSION_SYNCHRONISING )
        _pSession->Synchronize();
    if ( !_pSession->IsConnected() )
    {
        // A host still making its own game screen may not answer yet: a
        // client of a network game tries again on the next frames, for a
        // while, unless the host has turned it away.
        const auto Now = std::chrono::steady_clock::now();
        if ( !_bConnectPending )
            _ConnectSince = Now;
        const int nState = _pSession->GetState();
        const bool bTurnedAway = nState == SESSION_BANNED || nState == SESSION_WRONG_VERSION || nState == SESSION_REFUSED;
        _bConnectPending = IsNetworkKind( _nKind ) && !_pSession->IsHost() && !bTurnedAway && !_bGameStarted &&
                           Now - _ConnectSince < std::chrono::seconds( CONNECT_PATIENCE_SECONDS );
        if ( !_bConnectPending )
            ExitToMainMenu( 0 );
        return;
    }
    _bConnectPending = false;
    if ( IsNetworkKind( _nKind ) && !_bGameStarted )
    {
        if ( !_pChatBuffer )
        {
            _pChatBuffer = std::make_unique<CChatBuffer>( new CChatLines, _pSession->GetName() );
            _pChatBuffer->AddTextListener( this );
            _pChatBuffer->GetListeners().AddListener( this );
            _pChatBuffer->SetTimeBase( float( _pClock ? _pClock->GetTime() : 0.0 ) );
        }
        // This machine's player announces itself to every machine.
        int nIndex = 0, nLocal = -1;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        {
            if ( pParticipant->GetPlayer()->GetType() == PLAYER_TYPE_COMPUTER )
                continue;
            if ( pParticipant->IsLocalPlayer() && nLocal < 0 )
                nLocal = nIndex;
            ++nIndex;
        }
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Letting all know Im here..." << std::endl;
        if ( nLocal >= 0 )
            _pSession->PostOrder( new CPlayerArrived( _pArrivals.get(), nLocal, uint32_t( _pSession->GetClientId() ), _pSession->GetName() ) );
    }
    if ( _pLobby && !_bLobbyTried )
    {
        _bLobbyTried = true;
        if ( !_pLobby->Connect( _pClock ? _pClock->GetTime() : 0.0 ) )
            ShowLobbyMessage( "Connection to metaserver failed" );
    }
    if ( !_bGameStarted && ( _pSession->IsHost() || !IsNetworkKind( _nKind ) ) )
        CreateAIControllers();
    NotifyAIControllers();
}

void CMapController::BuildNetworkWindows()
{
    // The waiting room, while players are missing.
    _WaitingPlayers.clear();
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer()->GetType() != PLAYER_TYPE_COMPUTER )
            _WaitingPlayers.push_back( SWaitingPlayer{ pParticipant->GetPlayer()->GetName(), false } );
    _bWaitingListBuilt = true;
    if ( !_bAllPlayersHere )
    {
        _pUserListWindow = MakeWindow( CString( "MultiPlayerUserList" ), 0 );
        Wire( _pUserListWindow, "CancelGameButton", &CMapController::CancelGame );
        ShowWindow( _pUserListWindow, true );
    }
    std::vector<std::pair<int, std::uint32_t>> Pending;
    Pending.swap( _PendingArrivals );
    for ( const auto& [nRow, nClientId] : Pending )
        ProcessPlayerArrival( nRow, nClientId );

    // The chat.
    _pChatWindow = MakeWindow( CString( "InGameChatWindow" ), 4 );
    if ( CEditBox* pEdit = _pChatWindow->GetEditBox( CString( "ChatWindowEditBox" ) ) )
    {
        pEdit->CTextBuffer::AddListener( static_cast<CTextBufferListener*>( this ) );
        pEdit->SetFocusedFlag();
    }
    ShowWindow( _pChatWindow, true );
    if ( CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "LobbyChat" ) ) )
    {
        _pChatList = new CChatListBox( _pGraphics, _pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(),
                                       94.0f, CString(), pType->GetStep(), pType->GetBorderSize().x, pType->GetOrientation() );
        _pGui->AddObject( _pChatList );
        _pChatList->Show();
    }
}

void CMapController::OnPlayerArrived( int nParticipant, std::uint32_t nClientId )
{
    if ( _bWaitingListBuilt )
        ProcessPlayerArrival( nParticipant, nClientId );
    else
        _PendingArrivals.emplace_back( nParticipant, nClientId );
}

bool CMapController::ProcessPlayerArrival( int nRow, std::uint32_t nClientId )
{
    const bool bInList = nRow >= 0 && size_t( nRow ) < _WaitingPlayers.size();
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Player  " << ( bInList ? _WaitingPlayers[size_t( nRow )].Name : CString() )
                                         << " with id " << nClientId << std::endl;
    if ( _ClientNames.count( nClientId ) )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Two!?" << nClientId << std::endl;
        return false;
    }
    // A row nobody waits for is no arrival at all, let alone the last one.
    if ( !bInList )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Refused an arrival for row " << nRow << std::endl;
        return false;
    }
    if ( _WaitingPlayers[size_t( nRow )].bReady )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Refused a second arrival for row " << nRow << std::endl;
        return false;
    }
    const CString& Name = _WaitingPlayers[size_t( nRow )].Name;
    _ClientNames[nClientId] = Name;
    _WaitingPlayers[size_t( nRow )].bReady = true;
    // The host now knows which machine plays the player: the chat names it
    // by that player, and its commands may speak for that player alone.
    if ( _pSession->IsHost() && int( nClientId ) != _pSession->GetClientId() )
    {
        _pSession->SetPeerName( int( nClientId ), Name );
        _pGameWorld->BindClient( int( nClientId ), Name );
    }
    for ( const SWaitingPlayer& Player : _WaitingPlayers )
        if ( !Player.bReady )
            return true;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "All players are here. GO!" << std::endl;
    _bGameStarted = true;
    _bAllPlayersHere = true;
    if ( _bEntered && !_bLeft )
    {
        ShowAvatars( {} );
        BuildSpeakToRow();
    }
    ShowWindow( _pUserListWindow, false );
    return true;
}

// ---------------------------------------------------------------------------
// Chat

void CMapController::OnChatEnter()
{
    if ( !IsNetworkKind( _nKind ) || !_pChatWindow )
        return;
    CEditBox* pEdit = _pChatWindow->GetEditBox( CString( "ChatWindowEditBox" ) );
    if ( !pEdit )
        return;
    // The line without the line break that Enter put at its end.
    CString Text = static_cast<CTextBuffer*>( pEdit )->GetText();
    while ( Text.GetLength() > 0 && ( Text.SubString( Text.GetLength() - 1, Text.GetLength() ) == CString( "\n" ) ||
                                      Text.SubString( Text.GetLength() - 1, Text.GetLength() ) == CString( "\r" ) ) )
        Text = Text.SubString( 0, Text.GetLength() - 1 );
    if ( Text.GetLength() > 0 && Text.SubString( 0, 1 ) == CString( "/" ) )
    {
        pEdit->SetText( RunChatCommand( Text.SubString( 1, Text.GetLength() ) ) ? CString() : CString( "Failed" ) );
        return;
    }
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( !_pChatBuffer || !pLocal || pLocal == TPlayer::Null() )
        return;
    CStandardChatMessage* pMessage = new CStandardChatMessage;
    pMessage->SetMessage( Text );
    pMessage->SetUser( pLocal->GetName() );
    _pSession->PostOrder( new CChatMessage( pMessage, _pChatBuffer.get(), _pSession->GetName() ) );
    pEdit->SetText( CString() );
}

bool CMapController::RunChatCommand( const CString& Command )
{
    if ( Command.GetLength() > 9 && Command.SubString( 0, 7 ) == CString( "stance " ) )
    {
        // A digit naming no row of the avatar row fails like an unknown key.
        const int nRow = Command.SubString( 7, 8 ).ToInt();
        if ( !_pAvatarRow || nRow < 0 || nRow >= int( _pAvatarRow->GetNoOfItems() ) )
            return false;
        return _pAvatarRow->GetItems()[size_t( nRow )]->PlayAnimation( Command.SubString( 9, Command.GetLength() ) );
    }
    if ( Command.SubString( 0, 4 ) == CString( "gfx_" ) )
    {
        const CString Mode = Command.SubString( 4, 8 );
        if ( Mode == CString( "wire" ) || Mode == CString( "fill" ) )
        {
            _pGraphics->SetWireframe( Mode == CString( "wire" ) );
            return true;
        }
    }
    return false;
}

void CMapController::OnChatMessage( const CStandardChatMessage& Message )
{
    if ( !_pChatList )
        return;
    _pChatList->AddItem( new CChatMemberOption( CString( "ChatMemberText" ), Message.GetUser(), Message.GetMessage(), _pGui ) );
    while ( _pChatList->GetNoOfItems() > MAX_CHAT_ROWS )
    {
        CChatMemberOption* pOldest = _pChatList->GetItems().front();
        _pChatList->RemoveItem( pOldest );
        delete pOldest;
    }
    _pChatList->Show();
    PlaySound( SOUND_CHAT );
}

void CMapController::OnChatTextChanged()
{
    if ( !_pChatWindow || !_pChatBuffer )
        return;
    if ( CTextBox* pText = _pChatWindow->GetTextBox( CString( "ChatWindowTextBox" ) ) )
        pText->SetText( _pChatBuffer->GetVisibleText() );
    PlaySound( SOUND_CHAT );
}

std::vector<CString> CMapController::GetChatLines() const
{
    std::vector<CString> Lines;
    if ( _pChatList )
        for ( CChatMemberOption* pRow : _pChatList->GetItems() )
            Lines.push_back( pRow->GetText() );
    return Lines;
}

void CMapController::UpdateChatExpiry()
{
    if ( !_pChatBuffer )
        return;
    if ( _pChatBuffer->TakeExpired() )
    {
        _pChatBuffer->RestartExpiry();
        if ( _pChatList && _pChatList->GetNoOfItems() > 0 )
        {
            CChatMemberOption* pOldest = _pChatList->GetItems().front();
            _pChatList->RemoveItem( pOldest );
            delete pOldest;
            _pChatList->Show();
        }
    }
    _pChatBuffer->Advance( float( _pClock ? _pClock->GetTime() : 0.0 ) );
}

namespace
{
// Whether this machine runs the computer players: the host of a network
// game, or the one machine of a local game or a lesson (whose other nations
// play too).
bool RunsComputerPlayers( const CSession& Session, int nKind )
{
    return Session.IsHost() || nKind == GAME_KIND_LOCAL || nKind == GAME_KIND_TUTORIAL;
}
}

void CMapController::CreateAIControllers()
{
    if ( !RunsComputerPlayers( *_pSession, _nKind ) || ( _nKind == GAME_KIND_TUTORIAL && !_AIControllers.empty() ) )
        return;
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYER_TYPE_COMPUTER )
            _AIControllers.push_back( std::make_unique<CAIController>( *_pAIHost, pParticipant ) );
    if ( _nKind == GAME_KIND_LOCAL )
        _bGameStarted = true;
}

void CMapController::NotifyAIControllers()
{
    _bRefreshRequested = true;
    for ( auto& pAI : _AIControllers )
        pAI->ReceiveProposals();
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

// ---------------------------------------------------------------------------
// The frame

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
        _pGui->Update( *_pMouse, *_pKeyboard, CKeyEvent() );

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
        // A lost lobby leaves the game as it is.
        if ( _pLobby->TakeLost() )
            ShowLobbyMessage( "The lobby is lost. The game goes on." );
    }
    UpdateChangedParticipants();
    UpdateChatExpiry();
}

// Players that left and were taken over by the computer: on the host a
// computer player starts for each of their nations and every machine is
// told.
void CMapController::UpdateChangedParticipants()
{
    if ( _nKind == GAME_KIND_SANDBOX || _nKind == GAME_KIND_TUTORIAL )
        return;
    if ( !_pGameWorld->HasChangedParticipants() || !_pGameWorld->HasChangedParticipants() )
        return;
    CList<TParticipant*> Changed = _pGameWorld->TakeChangedParticipants();
    if ( !_pSession->IsHost() )
        return;
    for ( CList<TParticipant*>::CNode* pNode = Changed.GetHead(); pNode; pNode = pNode->_pNext )
    {
        TParticipant* pFound = nullptr;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
            if ( pParticipant->GetNation() == pNode->_Value->GetNation() )
            {
                pFound = pParticipant;
                break;
            }
        MORVANE_ASSERT( pFound );
        if ( !pFound )
            continue;
        _AIControllers.push_back( std::make_unique<CAIController>( *_pAIHost, pFound ) );
        _pSession->PostOrder( new CPlayerLostHandled( _pLostHandler.get(), PLAYER_LOST_TAKEN_OVER,
                                                      pFound->GetPlayer()->GetName(), _pSession->GetName() ) );
    }
}

CString CMapController::LocaliseName( const char* pKey, const CString& Name ) const
{
    CInternationalizedText Text = CString( CONTEXT ).Localise( CString( pKey ) );
    Text.SetStringArgument( CString( "Name" ), Name );
    return Text.GetText( GetScreenLanguage() );
}

void CMapController::OnPlayerLost( const CString& PlayerName )
{
    const bool bHost = _pSession->IsHost() && IsNetworkKind( _nKind );
    // The host names every player still waiting for its decision.
    CString Names = PlayerName;
    if ( bHost )
    {
        Names = CString();
        for ( const CString& Lost : _LostPlayers )
            Names = Names.IsEmpty() ? Lost : Names + CString( " " ) + Lost;
    }
    SetWindowText( _pPlayerLostWindow, "Infotext",
                   LocaliseName( bHost ? "Player $Name:%s$ dropped. Select Action!"
                                       : "Player $Name:%s$ lost. Waiting for host to take action.",
                                 Names ) );
    ShowWindow( _pPlayerLostWindow, true );
}

void CMapController::OnPlayerTakenOver( const CString& PlayerName )
{
    ShowWindow( _pPlayerLostWindow, false );
    SetWindowText( _pDecisionWindow, "Infotext", LocaliseName( "$Name:%s$ has taken over", PlayerName ) );
    ShowWindow( _pDecisionWindow, true );
}

void CMapController::OnGameSavedByHost()
{
    ShowWindow( _pPlayerLostWindow, false );
    SetWindowText( _pDecisionWindow, "Infotext", Localise( "Host has saved game. Game will end..." ) );
    // The host's OK leads on to the quit confirmation.
    if ( _pSession->IsHost() && _pDecisionWindow )
        Wire( _pDecisionWindow, "OKButton", &CMapController::ShowQuitDialog );
    ShowWindow( _pDecisionWindow, true );
}

void CMapController::CloseDecisionWindow()
{
    ShowWindow( _pDecisionWindow, false );
}

void CMapController::ConfirmAcceptDraw()
{
    ShowWindow( _pAcceptDrawDialog, false );
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() )
        _pSession->PostOrder( new CAcceptDraw( pLocal->GetName(), true ) );
}

void CMapController::CancelAcceptDraw()
{
    // Cleared without a word: nothing was offered, so nothing is withdrawn.
    if ( _pAcceptDrawBox )
        _pAcceptDrawBox->SetUnchecked();
    ShowWindow( _pAcceptDrawDialog, false );
}

void CMapController::BuildPreferencesDialog()
{
    CFixedWindow* pPreferences = MakeWindow( CString( "PreferencesDialog" ), 4 );
    _pPreferences = std::make_unique<CPreferencesDialog>( _pGui );
    if ( pPreferences )
        _pPreferences->Show( pPreferences, this );
    Wire( pPreferences, "OKPreferencesButton", &CMapController::ClosePreferences );
    Wire( pPreferences, "CloseButton", &CMapController::ClosePreferences );
    ShowWindow( pPreferences, false );
}

void CMapController::ShowPreferences()
{
    if ( CFixedWindow* pWindow = GetWindow( CString( "PreferencesDialog" ) ) )
    {
        ShowWindow( pWindow, true );
        pWindow->BringToFront();
    }
}

void CMapController::ClosePreferences()
{
    ShowWindow( GetWindow( CString( "PreferencesDialog" ) ), false );
}

void CMapController::OpenSettingsWindow()
{
    _pSettingsWindow.reset();
    _pSettingsWindow = std::make_unique<CSettingsScreen>( this, _pGui, _pGraphics, &_Scenes[4] );
}

CInterfaceSettings& CMapController::GetInterfaceSettings() const
{
    if ( _pApplication && _pApplication->GetGameSettings() )
        return _pApplication->GetGameSettings()->GetInterfaceSettings();
    return GetSettings()->GetInterfaceSettings();
}

void CMapController::SetTopDownView()
{
    _MapCamera.SetTopDownView();
}

void CMapController::SetPerspectiveView()
{
    if ( _pGraphicalMap )
        _MapCamera.SetPerspectiveView( *_pGraphicalMap );
}

void CMapController::SaveMultiplayerGameButton()
{
    SaveMultiplayerGame();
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

// ---------------------------------------------------------------------------
// Turn flow

void CMapController::UpdatePhaseDisplay()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    SetWindowText( _pHeadUpWindow, "YearDisplay", CString( Turn.GetYear() + GetMatch()->GetVisualStartYear() ) );
    SetWindowText( _pHeadUpWindow, "SeasonDisplay", Turn.GetShortSeasonName() );
}

void CMapController::UpdateResolveButton()
{
    CButton* pResolve = _pButtomWindow ? _pButtomWindow->GetButton( CString( "ResolveButton" ) ) : nullptr;
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( GetMatch()->IsReadyToResolve( pLocal ) )
    {
        if ( pResolve )
            pResolve->Disable();
        if ( _pWaitingDialog )
            for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
                if ( CButton* pFlag = _pWaitingDialog->GetButton( CString( "Flag" ) + pParticipant->GetNation()->GetName() ) )
                {
                    if ( GetMatch()->IsReadyToResolve( pParticipant->GetPlayer() ) )
                        pFlag->Enable();
                    else
                        pFlag->Disable();
                }
    }
    else if ( pResolve && pResolve->GetState() == CButton::STATE_DISABLED )
        pResolve->Enable();
}

// The end-of-year button has nothing to show in the first year.
void CMapController::UpdateYearButton()
{
    if ( !_pButtomWindow || !IsShown( _pButtomWindow ) )
        return;
    const bool bShow = GetMatch()->GetTurn().GetYear() != 0;
    if ( CButton* pYear = _pButtomWindow->GetButton( CString( "openeyr" ) ) )
    {
        if ( bShow )
            pYear->Show();
        else
            pYear->Hide();
    }
    if ( CTextBox* pLabel = _pButtomWindow->GetTextBox( CString( "openeyrLabel" ) ) )
    {
        if ( bShow )
            pLabel->Show();
        else
            pLabel->Hide();
    }
}

void CMapController::HidePhaseBanners()
{
    for ( CGraphicalObject* pBanner : { _pResolveBanner, _pRetreatBar, _pBuildBar } )
        if ( pBanner )
            pBanner->Hide();
}

void CMapController::UpdatePhaseBanners()
{
    for ( CFixedWindow* pWindow : { _pHeadUpWindow, _pButtomWindow } )
        if ( pWindow && !IsShown( pWindow ) )
            ShowWindow( pWindow, true );
    for ( CTextBox* pText : { _pResolveText, _pBuildText, _pRetreatText } )
        if ( pText )
            pText->Hide();
    HidePhaseBanners();
    const int nPhase = GetMatch()->GetTurn().GetPhase();
    if ( nPhase % 2 == 1 )
    {
        if ( _pResolveBanner )
            _pResolveBanner->Show();
        if ( _pResolveText )
            _pResolveText->Show();
        for ( CFixedWindow* pWindow : { _pHeadUpWindow, _pButtomWindow } )
            if ( pWindow && IsShown( pWindow ) )
                ShowWindow( pWindow, false );
    }
    else if ( nPhase == 2 || nPhase == 6 )
    {
        if ( _pRetreatBar )
            _pRetreatBar->Show();
        if ( _pRetreatText )
            _pRetreatText->Show();
    }
    else if ( nPhase == 8 )
    {
        if ( _pBuildBar )
            _pBuildBar->Show();
        if ( _pBuildText )
            _pBuildText->Show();
    }
}

void CMapController::ResetPhaseTimer()
{
    _fPhaseStart = _pClock ? _pClock->GetTime() : 0.0;
    GetMatch()->SetSecondsInPhase( 0 );
}

CString CMapController::FormatPhaseTime( int nSeconds )
{
    if ( nSeconds < 0 )
        nSeconds = 0;
    const int nMinutes = nSeconds / 60;
    const int nRest = nSeconds % 60;
    return CString( nMinutes ) + CString( nRest < 10 ? ":0" : ":" ) + CString( nRest );
}

void CMapController::UpdatePhaseTimer()
{
    if ( !_pPhaseTimer )
        return;
    if ( _nKind != GAME_KIND_LOCAL && _nKind != GAME_KIND_NETWORK )
    {
        _pPhaseTimer->Hide();
        return;
    }
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    const double fElapsed = fNow - _fPhaseStart;
    if ( _bPaused )
        _fPhaseStart = fNow - GetMatch()->GetSecondsInPhase();
    else
        GetMatch()->SetSecondsInPhase( int( std::lround( fElapsed ) ) );
    const double fShownElapsed = _bPaused ? GetMatch()->GetSecondsInPhase() : fElapsed;
    int nRemaining = int( GetMatch()->GetPhaseTimeLimit() - fShownElapsed );
    if ( nRemaining < 0 )
        nRemaining = 0;
    if ( nRemaining < _nPreviousRemaining &&
         ( ( nRemaining < 61 && _nPreviousRemaining >= 61 ) || ( nRemaining < 31 && _nPreviousRemaining >= 31 ) || nRemaining < 11 ) )
        PlaySound( SOUND_TIMER_WARNING );
    if ( _nPreviousRemaining >= 0 && nRemaining == 0 && _bEndTurnGuard && _bAllPlayersHere &&
         !GetMatch()->GetTurn().IsResolutionPhase() && !GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) )
    {
        ShowWindow( _pEndOfTurnDialog, false );
        EndTurn();
        _bEndTurnGuard = false;
    }
    else
        _bEndTurnGuard = true;
    _nPreviousRemaining = nRemaining;
    const CString Text = FormatPhaseTime( nRemaining );
    if ( Text != _PhaseTimerText )
    {
        _PhaseTimerText = Text;
        _pPhaseTimer->SetText( Text );
    }
}

void CMapController::UpdatePhaseChange()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    if ( Turn == _LastPhaseChange )
        return;
    switch ( Turn.GetPhase() )
    {
    case 0:
        OnNewYear();
        PlaySound( SOUND_PHASE_SPRING );
        break;
    case 2:
    case 6: PlaySound( SOUND_PHASE_RETREAT ); break;
    case 4: PlaySound( SOUND_PHASE_FALL ); break;
    case 8: PlaySound( SOUND_PHASE_BUILD ); break;
    default: PlaySound( SOUND_PHASE_RESOLVE ); break;
    }
    ResetPhaseTimer();
    _LastPhaseChange = Turn;
    UpdatePhaseDisplay();
    // The row stands aside while a phase resolves and comes back after it.
    UpdateSpeakToRow();
}

void CMapController::OnNewYear()
{
    if ( _pPanels )
        _pPanels->OnNewYear();
    if ( _nKind == GAME_KIND_TUTORIAL )
        return;
    if ( _pApplication && _pApplication->GetGameSettings()->GetInterfaceSettings().GetAutoSave() )
        AutoSave();
}

// The playback of a resolved phase: a new resolution builds its playback,
// each frame runs it to the screen's clock, and once it has played out (or
// was skipped) the screen tells, once, that the player has seen it.
void CMapController::UpdatePlayback()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    if ( !Turn.IsResolutionPhase() || !_pGameWorld->IsResolutionPending() )
    {
        // The game went on before this playback ran out: it ends now, and
        // the board's markers come back.
        if ( _pMarkers && _pMarkers->IsPlaying() )
            ShowWindow( _pDoneWithResolveDialog, false );
        if ( _pMarkers )
            _pMarkers->UpdatePlayback( fNow, true );
        RestAvatars();
        return;
    }
    if ( _LastPlaybackTime != Turn )
    {
        // A new resolution: its playback starts.
        _LastPlaybackTime = Turn;
        _bResolveDonePosted = false;
        _bSkipRequested = false;
        _bAfterTurnDone = false;
        NotifyAIControllers();
        HideAvatars();
        // With the immediate turn resolver (never in a tutorial) every
        // order shows at once and the player dismisses them.
        const bool bImmediate = _nKind != GAME_KIND_TUTORIAL && _pApplication &&
                                _pApplication->GetGameSettings()->GetInterfaceSettings().GetImmidiateTurnResolver();
        if ( bImmediate )
            ShowWindow( _pDoneWithResolveDialog, true );
        if ( _pMarkers )
        {
            _pMarkers->StartPlayback( fNow, bImmediate );
            if ( CResolutionDirector* pPlayback = _pMarkers->GetPlayback() )
                pPlayback->SetReactionSink( [this]( const TReactionTable& Reactions ) { ShowReactions( Reactions ); } );
        }
    }
    // Without a clock the playback could never run out: it ends at once.
    if ( _pMarkers && !_pMarkers->UpdatePlayback( fNow, _bSkipRequested || !_pClock ) )
        return;
    ShowWindow( _pDoneWithResolveDialog, false );
    RestAvatars();
    if ( !_bResolveDonePosted )
    {
        _bResolveDonePosted = true;
        PostResolveDone();
    }
}

void CMapController::HideAvatars()
{
    if ( !_pAvatarRow )
        return;
    _pAvatarRow->Hide();
    _bAvatarsReacting = true;
}

void CMapController::RestAvatars()
{
    if ( !_bAvatarsReacting )
        return;
    _bAvatarsReacting = false;
    ClearAvatars();
    ShowAvatars( _AddressedNations );
}

void CMapController::SkipPlayback()
{
    _bSkipRequested = true;
    ShowWindow( _pDoneWithResolveDialog, false );
}

TPlayer* CMapController::GetTurnPlayer() const
{
    TPlayer* pPlayer = _pGameWorld->GetFirstLocalPlayer();
    if ( pPlayer && pPlayer != TPlayer::Null() )
        return pPlayer;
    if ( _nKind == GAME_KIND_SANDBOX && !GetMatch()->GetParticipants().empty() )
        return GetMatch()->GetParticipants().front()->GetPlayer();
    MORVANE_ASSERT( false );
    return nullptr;
}

namespace
{
// In the sandbox and in a lesson this machine ends the turn for the
// computer players; in a lesson also for its player, whose turn it is.
bool EndsTurnAlone( const TParticipant& Participant, int nKind )
{
    return Participant.GetPlayer()->GetType() == PLAYER_TYPE_COMPUTER ||
           ( nKind == GAME_KIND_TUTORIAL && Participant.IsLocalPlayer() );
}
}

void CMapController::EndTurn()
{
    SetSpeakToNations( CNationSet() );
    if ( _nKind != GAME_KIND_SANDBOX && _nKind != GAME_KIND_TUTORIAL )
    {
        TPlayer* pPlayer = GetTurnPlayer();
        MORVANE_ASSERT( pPlayer );
        if ( !pPlayer )
            return;
        int nReady = 0;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
            if ( GetMatch()->IsReadyToResolve( pParticipant->GetPlayer() ) )
                ++nReady;
        if ( nReady < 6 )
            ShowWindow( _pWaitingDialog, true );
        _pSession->PostOrder( new CSetResolveReadiness( pPlayer->GetName(), true ) );
        return;
    }
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( EndsTurnAlone( *pParticipant, _nKind ) )
            _pSession->PostOrder( new CSetResolveReadiness( pParticipant->GetPlayer()->GetName(), true ) );
}

void CMapController::PostResolveDone()
{
    if ( _nKind != GAME_KIND_SANDBOX && _nKind != GAME_KIND_TUTORIAL )
    {
        TPlayer* pPlayer = GetTurnPlayer();
        MORVANE_ASSERT( pPlayer );
        if ( !pPlayer )
            return;
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Posting resolve done." << std::endl;
        _pSession->PostOrder( new CSetResolveDone( pPlayer->GetName(), true ) );
        return;
    }
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( EndsTurnAlone( *pParticipant, _nKind ) )
            _pSession->PostOrder( new CSetResolveDone( pParticipant->GetPlayer()->GetName(), true ) );
}

// Runs once per played turn: when the game has left the resolution phase
// whose playback was shown.
void CMapController::UpdateAfterTurn()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    if ( _bAfterTurnDone || Turn.IsResolutionPhase() || Turn == _LastAfterTurn )
        return;
    _bAfterTurnDone = true;
    _LastAfterTurn = Turn;
    ++_nAfterTurnCount;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Turn " << Turn.GetYear() << "/" << Turn.GetPhase() << " begins." << std::endl;
    ShowWindow( _pWaitingDialog, false );
    _LastPlaybackTime = Turn;
    if ( GetMatch()->TestVictoryCondition() )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The game is decided." << std::endl;
}

void CMapController::UpdateMusic( bool bPhaseChanged )
{
    CMusic* pMusic = GetMusic();
    if ( !pMusic )
        return;
    if ( !bPhaseChanged && pMusic->IsPlaying() )
        return;
    const int nPhase = GetMatch()->GetTurn().GetPhase();
    const std::vector<const char*>& Tracks = TracksOfPhase( nPhase );
    CString Name;
    int nTries = 0;
    do
    {
        Name = CString( "music\\" ) + CString( Tracks[size_t( std::rand() ) % Tracks.size()] );
    } while ( Tracks.size() > 1 && Name == _LastTrack && ++nTries < 32 );
    _LastTrack = Name;
    pMusic->Stop();
    pMusic->PlayFile( Name );
}

// ---------------------------------------------------------------------------
// Buttons

void CMapController::OnResolveButton()
{
    if ( GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) )
        return;
    PlaySound( SOUND_RESOLVE_BUTTON );
    const bool bConfirm = _pApplication && _pApplication->GetGameSettings()->GetInterfaceSettings().GetConfirmEndOfTurnDialog();
    if ( !PrepareEndOfTurn() && !bConfirm )
    {
        ShowWindow( _pEndOfTurnDialog, false );
        EndTurn();
    }
}

bool CMapController::PrepareEndOfTurn()
{
    const bool bConfirm = _pApplication && _pApplication->GetGameSettings()->GetInterfaceSettings().GetConfirmEndOfTurnDialog();
    TNation* pNation = _pGameWorld->GetFirstLocalNation();
    CEndOfTurnWarning Warning;
    if ( pNation && pNation != TNation::Null() )
        GetMatch()->CollectNationOrders( Warning, pNation );
    const bool bWarnings = !Warning.IsEmpty() || Warning.HasUnusedBuilds() || !Warning.GetAgreementConflicts().empty() ||
                           !Warning.GetAutomaticDisbands().IsEmpty();
    if ( bConfirm || bWarnings )
    {
        // The warning names the broken agreements' nations and the units
        // left without orders.
        const CString Text = Warning.ComposeText();
        CTextBox* pText = _pEndOfTurnDialog ? _pEndOfTurnDialog->GetTextBox( CString( "Text" ) ) : nullptr;
        MORVANE_ASSERT( pText );
        if ( pText )
            pText->SetText( Text );
        if ( _pEndOfTurnDialog )
        {
            ShowWindow( _pEndOfTurnDialog, true );
            _pEndOfTurnDialog->BringToFront();
        }
    }
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    switch ( Turn.GetPhase() )
    {
    case 2:
    case 3:
    case 6:
    case 7: return !Warning.GetAutomaticDisbands().IsEmpty() || !Warning.GetDislodgedUnits().IsEmpty();
    case 8:
    case 9: return Warning.HasUnusedBuilds() || !Warning.GetAutomaticDisbands().IsEmpty();
    default: break;
    }
    if ( !pNation || pNation == TNation::Null() )
        return bConfirm;
    const CNationSet All( *GetMatch()->GetMap() );
    const CExpressionSet& World = GetMatch()->GetExpressionSet( Turn, CStage(), All );
    const CExpressionSet& Orders = GetMatch()->GetExpressionSet( Turn, CStage(), CNationSet( pNation ) );
    const CArray<CUnitExpression>& Units = World.GetUnits();
    for ( int i = 0; i < Units.GetSize(); ++i )
    {
        const CUnitExpression& Unit = Units[i];
        if ( Unit.GetNation() && Unit.GetNation()->GetName() == pNation->GetName() && Unit.GetLocation() &&
             !Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) )
            return true;
    }
    return bConfirm;
}

void CMapController::ConfirmEndOfTurn()
{
    ShowWindow( _pEndOfTurnDialog, false );
    EndTurn();
}

void CMapController::CancelEndOfTurn()
{
    PlaySound( SOUND_WINDOW_CLOSE );
    ShowWindow( _pEndOfTurnDialog, false );
}

void CMapController::ShowQuitDialog()
{
    if ( !_pQuitDialog )
        return;
    // Through the screen, which then knows it stands open.
    ShowWindow( _pQuitDialog, true );
    _pQuitDialog->BringToFront();
}

// The host ends the game for everybody; anyone else leaves alone.
void CMapController::ConfirmQuit()
{
    ShowWindow( _pQuitDialog, false );
    if ( IsNetworkKind( _nKind ) && _pSession->IsHost() )
    {
        _pSession->PostOrder( new CEndGame );
        return;
    }
    ExitToMainMenu( 0 );
}

void CMapController::CancelQuit()
{
    ShowWindow( _pQuitDialog, false );
}

void CMapController::ShowLobbyMessage( const char* pKey )
{
    // The game server's loss has the window already and says more.
    if ( !_pServerLost || ( IsShown( _pServerLost ) && !_bLobbyMessage ) )
        return;
    CTextBox* pText = _pServerLost->GetTextBox( CString( "Infotext" ) );
    if ( pText && !_bLobbyMessage )
        _ServerLostText = pText->GetText();
    SetWindowText( _pServerLost, "Infotext", Localise( pKey ) );
    _bLobbyMessage = true;
    ShowWindow( _pServerLost, true );
    _pServerLost->BringToFront();
}

void CMapController::OnServerLostConfirmed()
{
    if ( _bLobbyMessage )
    {
        _bLobbyMessage = false;
        SetWindowText( _pServerLost, "Infotext", _ServerLostText );
        ShowWindow( _pServerLost, false );
        return;
    }
    QuickSave();
    CancelGame();
}

void CMapController::CancelGame()
{
    _pSession->Disconnect();
    ExitToMainMenu( 0 );
}

void CMapController::ToggleMenuWindow()
{
    CButton* pToggle = _pButtomWindow ? _pButtomWindow->GetButton( CString( "sandboxwindowtogglebutton" ) ) : nullptr;
    CFixedWindow* pMenu = _pGameWorld->GetState() == GAME_KIND_SANDBOX ? _pSandboxFloater : _pSinglePlayerFloater;
    if ( !_bMenuWindowOpen )
    {
        if ( pToggle )
            pToggle->Disable();
        PlaySound( SOUND_WINDOW_OPEN );
        ShowWindow( pMenu, true );
        _bMenuWindowOpen = true;
    }
    else
    {
        if ( pToggle )
            pToggle->Enable();
        PlaySound( SOUND_WINDOW_CLOSE );
        ShowWindow( pMenu, false );
        _bMenuWindowOpen = false;
    }
}

void CMapController::ToggleOrdersWindow()
{
    CButton* pToggle = _pButtomWindow ? _pButtomWindow->GetButton( CString( "orderwindowtogglebutton" ) ) : nullptr;
    _bOrdersWindowOpen = !_bOrdersWindowOpen;
    if ( pToggle )
    {
        if ( _bOrdersWindowOpen )
            pToggle->Disable();
        else
            pToggle->Enable();
    }
    PlaySound( _bOrdersWindowOpen ? SOUND_WINDOW_OPEN : SOUND_WINDOW_CLOSE );
    ShowOrdersWindow( _bOrdersWindowOpen );
}

// ---------------------------------------------------------------------------
// Saving

bool CMapController::IsValidSaveName( const CString& Name )
{
    const std::string Text( Name.GetCharPtr() );
    if ( Text.empty() || Text == "." || Text.find( ".." ) != std::string::npos )
        return false;
    for ( unsigned char c : Text )
        if ( c == '/' || c == '\\' || c == ':' || c < 32 )
            return false;
    return true;
}

bool CMapController::WriteMatch( const CString& FileName )
{
    try
    {
        const std::filesystem::path Folder = std::filesystem::path( FileName.GetCharPtr() ).parent_path();
        if ( !Folder.empty() )
        {
            std::error_code Error;
            std::filesystem::create_directories( Folder, Error );
        }
        const Match* pMatch = GetMatch();
        WriteFileInPlace( FileName, [pMatch]( CWriter& Writer ) { pMatch->WriteDocument( Writer ); } );
        return true;
    }
    catch ( const CException& Error )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
    }
    CInternationalizedText Failure = CString( CONTEXT ).Localise( CString( "SaveFailed" ) );
    Failure.SetStringArgument( CString( "File" ), FileName );
    SetStatusText( Failure.GetText( GetScreenLanguage() ) );
    return false;
}

bool CMapController::SaveNamed( const CString& Name )
{
    const CString Trimmed = Name.Trim();
    if ( !IsValidSaveName( Trimmed ) )
    {
        if ( !Trimmed.IsEmpty() )
            SetStatusText( Localise( "BadSaveName" ) );
        return false;
    }
    return WriteMatch( CString( SAVE_FOLDER ) + CString( "/" ) + Trimmed + CString( ".txt" ) );
}

bool CMapController::AutoSave()
{
    return WriteMatch( CString( SAVE_FOLDER ) + CString( "/autosave.txt" ) );
}

bool CMapController::QuickSave()
{
    return WriteMatch( CString( "quicksave.txt" ) );
}

// The host's decision when a player is lost: the game is saved and ends on
// every machine. Nothing is announced when the save failed.
bool CMapController::SaveMultiplayerGame()
{
    if ( !WriteMatch( CString( MULTIPLAYER_SAVE_FILE ) ) )
        return false;
    if ( _pSession->IsHost() )
        _pSession->PostOrder( new CPlayerLostHandled( _pLostHandler.get(), PLAYER_LOST_GAME_SAVED, CString(), _pSession->GetName() ) );
    return true;
}

void CMapController::OpenSaveWindow()
{
    PlaySound( SOUND_WINDOW_OPEN );
    ShowWindow( _pSinglePlayerFloater, false );
    if ( _pSaveWindow )
    {
        _pSaveWindow->Show();
        _pSaveWindow->BringToFront();
    }
    FillSaveList();
    ShowWindow( _pChatWindow, false );
}

void CMapController::CloseSaveWindow()
{
    PlaySound( SOUND_WINDOW_CLOSE );
    if ( _pButtomWindow )
        if ( CButton* pToggle = _pButtomWindow->GetButton( CString( "sandboxwindowtogglebutton" ) ) )
            pToggle->Enable();
    ShowWindow( _pSaveWindow, false );
    if ( _pSaveList )
    {
        _pSaveList->DeleteAll();
        _pSaveList->Hide();
    }
}

void CMapController::SaveGame()
{
    CEditBox* pEdit = _pSaveWindow ? _pSaveWindow->GetEditBox( CString( "SaveWindowEditBox" ) ) : nullptr;
    if ( !pEdit )
        return;
    const CString Name = static_cast<CTextBuffer*>( pEdit )->GetText().Trim();
    if ( Name.IsEmpty() )
        return;
    if ( !SaveNamed( Name ) )
        return;
    pEdit->SetText( CString() );
    CloseSaveWindow();
}

// The list of saved games inside the save window.
void CMapController::BuildSaveList()
{
    CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "SaveListing" ) );
    MORVANE_ASSERT( pType );
    if ( !pType || !_pSaveWindow )
        return;
    CPoint Place( 16, 96 );
    if ( CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "SaveWindowLayout" ) ) )
        if ( CPositionType* pPoint = pLayout->GetPosition( CString( "FileList" ) ) )
            Place = pPoint->GetPosition();
    const CShortPair Origin = _pSaveWindow->CFixedWindow::GetPosition();
    const CPoint16 Position( int16_t( Origin.GetFirst() + Place.x ), int16_t( Origin.GetSecond() + Place.y ) );
    _pSaveList = new CScrollingListBox<CSaveFileOption>( _pGraphics, _pGui, pType->GetBackground(), Position, pType->GetSize(),
                                                         94.0f, CString( "FileList" ), pType->GetStep(),
                                                         pType->GetBorderSize().x, pType->GetOrientation(),
                                                         CString( "SaveListScrollbar" ) );
    _pGui->AddObject( _pSaveList );
    _pSaveList->Hide();
}
