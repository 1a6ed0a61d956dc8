// The game screen's interface: the windows, banners, texts and rows it
// makes on entering, and the buttons they are wired to.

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
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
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
#include "gui/screencorner.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "gameentry/chatmemberoption.h"
#include "map3d/graphicalmap.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "map3d/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "markers/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/savingview.h"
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

void CMapController::Enter()
{
    if ( _bEntered )
        return;
    _bEntered = true;
    const CPoint Screen = _pGraphics->GetScreenSize();
    _pGui->AddLanguageHandler( this, [this] { OnLanguageChanged(); } );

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
        // The avatars' view is as wide as the screen's shape asks, so that
        // a figure keeps its own.
        _pDisplayWindows[1] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                               true, 3.0f * fAspect, 3.0f, 10.0f, -10.0f, false );
        _pDisplayWindows[2] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                               true, 4.0f, 3.0f, 10.0f, -10.0f, false );
        _pDisplayWindows[1]->AddScene( &_Scenes[3] );
        _pDisplayWindows[2]->AddScene( &_Scenes[4] );
        _pDisplayWindows[0]->GetCamera()->Show();
        _pDisplayWindows[2]->GetCamera()->Show();
    }

    // The loading picture stands while the map and its meshes load.
    CGraphicalObject* pLoading = nullptr;
    if ( _pDisplayWindows[2] && _pGraphics->FindObjectType( CString( "LoadingScreen" ) ) )
    {
        pLoading = _pGraphics->Create3dObject( CString( "LoadingScreen" ), &_Scenes[4] );
        if ( pLoading )
        {
            pLoading->Show();
            _Scenes[4].Update();
            _pGraphics->RenderAndPresent( _pDisplayWindows[2] );
        }
    }

    // Banners of the phases.
    _pResolveBanner = MakeSprite( CString( "ResolveBanner" ) );
    _pRetreatBar = MakeSprite( CString( "RetreatBar" ) );
    _pBuildBar = MakeSprite( CString( "BuildBar" ) );
    _pOrdersBar = MakeSprite( CString( "OrdersBar" ) );
    // Where the banners and the flag stand comes from the layout of the
    // screen alone: a missing point is a fault of the GUI files.
    CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( INGAME_LAYOUT ) );
    MORVANE_ASSERT( pLayout );
    auto Place = [&]( const char* pPoint ) { return pLayout ? pLayout->Place( CString( pPoint ), Screen ) : CPoint(); };
    if ( _pResolveBanner )
        _pResolveBanner->SetPosition( Place( "ResolveBanner" ) );
    for ( CGraphicalObject* pBar : { _pRetreatBar, _pBuildBar, _pOrdersBar } )
        if ( pBar )
            pBar->SetPosition( Place( "PhaseBar" ) );
    HidePhaseBanners();

    BuildMap();
    // A flag dropped on the panel of a nation not spoken to yet ticks that
    // nation in the speak-to list.
    if ( _pMarkers )
        _pMarkers->SetSpeaker( [this]( TNation* pNation ) {
            CNationSet Nations = GetSpeakToNations();
            if ( !Nations.Contains( pNation ) )
                Nations.Add( pNation );
            SetSpeakToNations( Nations );
        } );

    // Game menus and the save window.
    _pSandboxFloater = MakeWindow( CString( "SandboxFloater" ), 0 );
    Wire( _pSandboxFloater, "QuitButton", &CMapController::ShowQuitDialog );
    Wire( _pSandboxFloater, "QuitButton", &CMapController::ToggleMenuWindow );
    Wire( _pSandboxFloater, "CloseButton", &CMapController::ToggleMenuWindow );
    Wire( _pSandboxFloater, "SaveButton", _pSaving.get(), &CSavingView::OpenSaveWindow );
    Wire( _pSandboxFloater, "SaveButton", &CMapController::ToggleMenuWindow );
    ShowWindow( _pSandboxFloater, false );
    _pSaving->Build();
    BuildPreferencesDialog();
    Wire( _pSandboxFloater, "SettingsButton", &CMapController::OpenSettingsWindow );
    _pOrders->BuildOrdersWindow();
    BuildEndOfTurnDialog();
    _pSinglePlayerFloater = MakeWindow( CString( "SinglePlayerFloater" ), 4 );
    Wire( _pSinglePlayerFloater, "QuitButton", &CMapController::ShowQuitDialog );
    Wire( _pSinglePlayerFloater, "SaveButton", _pSaving.get(), &CSavingView::OpenSaveWindow );
    // The save window replaces the menu: the menu button works again.
    Wire( _pSinglePlayerFloater, "SaveButton", &CMapController::ToggleMenuWindow );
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
    Wire( _pButtomWindow, "orderwindowtogglebutton", _pOrders.get(), &COrdersWindowView::ToggleOrdersWindow );
    _pAcceptDrawBox = _pButtomWindow ? _pButtomWindow->GetCheckBox( CString( "acceptdraw" ) ) : nullptr;
    if ( _pAcceptDrawBox )
        _pAcceptDrawBox->AddListener( &_AcceptDrawListener );
    ShowWindow( _pButtomWindow, true );
    // The date stands on the bar.
    if ( _pHeadUpWindow )
        _pHeadUpWindow->BringToFront();

    _pResolveText = MakeTextBox( CString( "ResolveText" ) );
    _pResolveText->SetText( LocaliseKey( "Resolving" ) );
    _pBuildText = MakeTextBox( CString( "BuildText" ) );
    _pBuildText->SetText( LocaliseKey( "Build Phase" ) );
    _pRetreatText = MakeTextBox( CString( "RetreatText" ) );
    _pRetreatText->SetText( LocaliseKey( "Retreat Phase" ) );
    _pOrdersText = MakeTextBox( CString( "OrdersText" ) );
    _pOrdersText->SetText( LocaliseKey( "Orders Phase" ) );

    // The flag of the local nation.
    if ( TNation* pNation = _pGameWorld->GetFirstLocalNation(); pNation && pNation != TNation::Null() )
    {
        CButton* pFlag = _pGui->CreateButton( CString( "Flag" ) + pNation->GetName() );
        const CPoint At = Place( "Flag" );
        pFlag->SetPosition( CShortPair( int16_t( At.x ), int16_t( At.y ) ) );
        pFlag->Show();
    }

    _pPauseText = MakeTextBox( CString( "PauseText" ) );
    _pPauseText->SetText( LocaliseKey( "Paused" ) );
    _pPauseText->Hide();
    _pPhaseTimer = MakeTextBox( CString( "PhaseTimer" ) );
    _pPhaseTimer->SetText( CString( "xx:yy" ) );
    _pPhaseTimer->Show();

    _pWaitingDialog = MakeWindow( CString( "WaitingForNationsDialog" ), 4 );
    ShowWindow( _pWaitingDialog, false );
    _pStatusBar = MakeTextBox( CString( "StatusBar" ) );
    _pStatusBar->Show();
    SetStatusText( CString() );
    // The menus draw above the rest, the message line included.
    for ( CFixedWindow* pMenu : { _pSandboxFloater, _pSinglePlayerFloater } )
        if ( pMenu )
            _pGraphics->SetParent( pMenu->GetRoot(), nullptr );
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
    UpdatePhaseDisplay();
    if ( !_bHomeViewPlaced )
    {
        _bHomeViewPlaced = true;
        PlaceHomeView();
    }
    _pPanels = std::make_unique<CInGamePanels>( _pGraphics, _pGui, &_Scenes[4], _pGameWorld.get(), _pGraphicalMap.get(),
                                                _pMarkers.get() );
    Wire( _pButtomWindow, "openeyr", &CMapController::ToggleEndOfYearDialog );
    // Every step of the player's talks is told on the message line.
    _pPanels->SetNewsTeller( [this]( const CString& Text ) { ShowMessage( Text ); } );
    // A tutorial's marker points at a button where its window put it.
    _pPanels->SetButtonFinder( [this]( const CString& Window, const CString& Button, CPoint& Corner, CPoint& Size ) {
        CFixedWindow* pWindow = GetWindow( Window );
        auto* pButton = pWindow && IsShown( pWindow ) ? dynamic_cast<CButtonStandard*>( pWindow->GetButton( Button ) ) : nullptr;
        if ( !pButton || !pButton->GetSprite() )
            return false;
        const CShortPair At = ScreenCorner( pButton->GetSprite() );
        const SSize16 Extent = pButton->GetSprite()->GetSize();
        Corner = CPoint( At.GetFirst(), At.GetSecond() );
        Size = CPoint( Extent.nWidth, Extent.nHeight );
        return true;
    } );
    _pPanels->Start();
    if ( pLoading )
        _pGraphics->DeleteSceneObject( pLoading, &_Scenes[4] );
}
