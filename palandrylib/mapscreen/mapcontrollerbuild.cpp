// The game screen's interface: the windows, banners, texts and rows it
// makes on entering, and the buttons they are wired to.

#include "mapscreen/buttonbarview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "gamemodel/nation.h"
#include "graphics/graphicalobject.h"
#include "gui/buttonstandard.h"
#include "gui/fixedwindow.h"
#include "gui/listbox.h"
#include "gui/screencorner.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/savingview.h"
#include "mapscreen/servermessageview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/turndialogsview.h"
#include "markers/markercontroller.h"
#include "negotiation/language.h"
#include "panels/ingamepanels.h"
#include "system/clock.h"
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
    _pGameMenu->BuildQuitDialog();
    _pDecisionWindow = MakeWindow( CString( "PlayerLostwindowClientDone" ), 0 );
    Wire( _pDecisionWindow, "OKButton", &CMapController::CloseDecisionWindow );
    ShowWindow( _pPlayerLostWindow, false );
    ShowWindow( _pDecisionWindow, false );
    _pServerMessages->Build();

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

    _pButtonBar->BuildBanners();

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
    _pGameMenu->BuildSandboxMenu();
    _pSaving->Build();
    _pSettingsView->BuildPreferencesDialog();
    _pOrders->BuildOrdersWindow();
    _pTurnDialogs->BuildEndOfTurnDialog();
    _pGameMenu->BuildSinglePlayerMenu();
    _pButtonBar->BuildHeadUpWindow();
    _pGameMenu->BuildMultiPlayerMenu();
    _pPointer = MakeSprite( CString( "SmallSquarePointer" ) );
    if ( _pPointer )
        _pPointer->Show();

    // The bottom bar.
    _pButtonBar->BuildButtomWindow();
    CFixedWindow* pButtomWindow = _pButtonBar->GetButtomWindow();
    _pAcceptDrawBox = pButtomWindow ? pButtomWindow->GetCheckBox( CString( "acceptdraw" ) ) : nullptr;
    if ( _pAcceptDrawBox )
        _pAcceptDrawBox->AddListener( &_AcceptDrawListener );
    _pButtonBar->BuildTexts();

    _pWaitingDialog = MakeWindow( CString( "WaitingForNationsDialog" ), 4 );
    ShowWindow( _pWaitingDialog, false );
    _pStatusLine->Build();
    _pGameMenu->RaiseMenusOverStatusLine();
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
    _pButtonBar->UpdatePhaseDisplay();
    _pCamera->PlaceHomeView();
    _pPanels = std::make_unique<CInGamePanels>( _pGraphics, _pGui, &_Scenes[4], _pGameWorld.get(), _pGraphicalMap.get(),
                                                _pMarkers.get() );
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
