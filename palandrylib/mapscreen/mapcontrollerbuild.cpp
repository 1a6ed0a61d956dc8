// The game screen's entering: the windows, banners, texts and rows it makes,
// the map, and the connection to the game's host.

#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <memory>

#include "graphics/graphicalobject.h"
#include "gui/buttonstandard.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/screencorner.h"
#include "mapscreen/avatarsview.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/drawofferview.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/hostconnection.h"
#include "mapscreen/lostplayersview.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/playbackview.h"
#include "mapscreen/savingview.h"
#include "mapscreen/servermessageview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/speaktooption.h"
#include "mapscreen/statuslineview.h"
#include "mapscreen/turndialogsview.h"
#include "mapscreen/waitingroomview.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
#include "panels/nationpanel.h"
#include "system/clock.h"

void CMapController::Enter()
{
    if ( _bEntered )
        return;
    _bEntered = true;
    const CPoint Screen = _pGraphics->GetScreenSize();
    _pGui->AddLanguageHandler( this, [this] { OnLanguageChanged(); } );

    // Dialogs of the whole game.
    _pViews->pLostPlayers->BuildLostWindow();
    _pViews->pDrawOffer->Build();
    _pViews->pGameMenu->BuildQuitDialog();
    _pViews->pLostPlayers->BuildDecisionWindow();
    _pViews->pServerMessages->Build();

    // Display windows: the map view, the avatars and the interface. The
    // loading picture stands while the map and its meshes load.
    _pStage->OpenViews( Screen );
    CGraphicalObject* pLoading = _pStage->ShowLoadingPicture();

    _pViews->pButtonBar->BuildBanners();

    // The map, the camera over it and the markers on it.
    _pStage->BuildMap();
    _pViews->pCamera->Attach( GetCamera(), GetGraphicalMap() );
    if ( GetGraphicalMap() )
    {
        _pMarkers = std::make_unique<CMarkerController>(
            _pGraphics, _pGui, _pGameWorld.get(), GetGraphicalMap(), GetSceneLayer(), GetOverlayLayer(), GetCamera(), _pMouse,
            [this]( std::unique_ptr<CCommand> pCommand ) { _pSession->PostOrder( pCommand.release() ); } );
        _pMarkers->SetRefusalTeller( [this]( const CString& Why ) { _pViews->pStatusLine->ShowNotice( Why ); } );
        // A menu over the map takes the pointer: nothing on the map or the
        // panels is picked up under it.
        _pMarkers->SetPointerTaker( [this] { return _pViews->pTurn->IsMenuOverMap(); } );
    }
    // A flag dropped on the panel of a nation not spoken to yet ticks that
    // nation in the speak-to list.
    if ( _pMarkers )
        _pMarkers->SetSpeaker( [this]( TNation* pNation ) {
            CNationSet Nations = _pViews->pAvatars->GetSpeakToNations();
            if ( !Nations.Contains( pNation ) )
                Nations.Add( pNation );
            _pViews->pAvatars->SetSpeakToNations( Nations );
        } );

    // Game menus and the save window.
    _pViews->pGameMenu->BuildSandboxMenu();
    _pViews->pSaving->Build();
    _pViews->pSettings->BuildPreferencesDialog();
    _pViews->pOrders->BuildOrdersWindow();
    _pViews->pTurnDialogs->BuildEndOfTurnDialog();
    _pViews->pGameMenu->BuildSinglePlayerMenu();
    _pViews->pButtonBar->BuildHeadUpWindow();
    _pViews->pGameMenu->BuildMultiPlayerMenu();
    _pPointer = _Windows.MakeSprite( CString( "SmallSquarePointer" ) );
    if ( _pPointer )
        _pPointer->Show();

    // The bottom bar.
    _pViews->pButtonBar->BuildButtomWindow();
    CFixedWindow* pButtomWindow = _pViews->pButtonBar->GetButtomWindow();
    _pViews->pDrawOffer->Attach( pButtomWindow ? pButtomWindow->GetCheckBox( CString( "acceptdraw" ) ) : nullptr );
    _pViews->pButtonBar->BuildTexts();

    _pViews->pPlayback->BuildWaitingDialog();
    _pViews->pStatusLine->Build();
    _pViews->pGameMenu->RaiseMenusOverStatusLine();
    _pViews->pPlayback->BuildDoneDialog();

    if ( IsNetworkKind( _nKind ) )
    {
        // The waiting room, while players are missing, and the chat.
        _pViews->pWaitingRoom->Build();
        _pViews->pChat->Build();
    }
    _pViews->pAvatars->BuildAvatarRow();
    if ( _pViews->pWaitingRoom->AreAllPlayersHere() )
    {
        _pViews->pAvatars->ShowAvatars( {} );
        _pViews->pAvatars->BuildSpeakToRow();
    }

    if ( _pClock )
        _pClock->Start();
    _pViews->pButtonBar->UpdatePhaseDisplay();
    _pViews->pCamera->PlaceHomeView();
    _pPanels = std::make_unique<CInGamePanels>( _pGraphics, _pGui, GetScene( CMapStage::SCENE_INTERFACE ), _pGameWorld.get(), GetGraphicalMap(),
                                                _pMarkers.get() );
    // Every step of the player's talks is told on the message line.
    _pPanels->SetNewsTeller( [this]( const CString& Text ) { _pViews->pStatusLine->ShowMessage( Text ); } );
    // Once an offer is made its ticks are cleared: what is dragged next
    // speaks to the player's own nation again.
    _pPanels->SetOfferEnder( [this] { _pViews->pAvatars->SetSpeakToNations( CNationSet() ); } );
    // A tutorial's marker points at a button where its window put it.
    _pPanels->SetButtonFinder( [this]( const CString& Window, const CString& Button, CPoint& Corner, CPoint& Size ) {
        CFixedWindow* pWindow = GetWindow( Window );
        auto* pButton = pWindow && _Windows.IsShown( pWindow ) ? dynamic_cast<CButtonStandard*>( pWindow->GetButton( Button ) ) : nullptr;
        if ( !pButton || !pButton->GetSprite() )
            return false;
        const CShortPair At = ScreenCorner( pButton->GetSprite() );
        const SSize16 Extent = pButton->GetSprite()->GetSize();
        Corner = CPoint( At.GetFirst(), At.GetSecond() );
        Size = CPoint( Extent.nWidth, Extent.nHeight );
        return true;
    } );
    // The scroll limits and the home view allow for the panels over the
    // map, where the screen's GUI files lay them out.
    _pViews->pCamera->SetCoverFinder( [this] { return CoveredByInterface(); } );
    _pPanels->Start();
    _pStage->RemoveLoadingPicture( pLoading );
}

SScreenCover CMapController::CoveredByInterface() const
{
    SScreenCover Cover;
    const int nHeight = _pGraphics->GetScreenSize().y;
    // Along the top: the nation panels and the speak-to tabs under them.
    std::vector<CRect16> Top;
    if ( _pPanels )
        for ( const CNationPanel* pPanel : _pPanels->GetNationPanels() )
            pPanel->AddCoveredRects( Top );
    if ( const auto* pSpeakTo = _pViews->pAvatars->GetSpeakToList() )
        pSpeakTo->AddCoveredRects( Top );
    for ( const CRect16& Box : Top )
        Cover.nTop = std::max( Cover.nTop, Box._Position.y + Box._Size.y );
    // Along the bottom: the bottom bar and the phase's banners over it.
    std::vector<CRect16> Bottom;
    _pViews->pButtonBar->AddBarRects( Bottom );
    for ( const CRect16& Box : Bottom )
        Cover.nBottom = std::max( Cover.nBottom, nHeight - Box._Position.y );
    // The talks' panels, and the orders list's place even while it is
    // hidden.
    if ( _pPanels )
        for ( const CGraphicalConversation* pPanel : _pPanels->GetConversationPanels() )
            pPanel->AddCoveredRects( Cover.Others );
    if ( const auto* pList = _pMarkers ? _pMarkers->GetOrderList() : nullptr; pList && pList->GetBackground() )
        Cover.Others.push_back( CGuiObject::SpriteRect( *pList->GetBackground() ) );
    return Cover;
}

void CMapController::OnEntered()
{
    // The handshake goes on between frames (Update comes back here while
    // it does); a session that is not connected in the end sends the
    // player back to the main menu.
    const CHostConnection::EState eState = _pHostConnection->Poll( _bGameStarted );
    if ( eState == CHostConnection::FAILED )
        ExitToMainMenu( 0 );
    if ( eState != CHostConnection::CONNECTED )
        return;
    if ( IsNetworkKind( _nKind ) && !_bGameStarted )
    {
        _pViews->pChat->StartBuffer();
        // This machine's player announces itself to every machine.
        _pViews->pWaitingRoom->AnnounceLocalPlayer();
    }
    _pViews->pServerMessages->ConnectToLobby();
    if ( !_bGameStarted && ( _pSession->IsHost() || !IsNetworkKind( _nKind ) ) )
        CreateAIControllers();
    NotifyAIControllers();
}
