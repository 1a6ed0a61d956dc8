#ifndef PALANDRY_MARKERS_MARKERCONTROLLER_H
#define PALANDRY_MARKERS_MARKERCONTROLLER_H

// CMarkerController: the markers of the game screen and the command menu
// they open. It keeps the one dragged item, opens the menu at the cursor
// with the commands of a drop, posts the chosen command and, whenever the
// shown statements change, closes every marker and makes new ones (a marker
// whose unit, place or nation is gone is dropped, never shown or used).

#include <functional>
#include <utility>
#include <memory>
#include <vector>

#include "foundation/choice.h"
#include "gamemodel/orderset.h"
#include "gui/button.h"
#include "markers/currentorderrow.h"
#include "markers/draggableitem.h"
#include "markers/unitcommandmenu.h"

class CExpression;
class CExpressionSet;
class CInputDevice;
class CMapMarker;
class CNationFlagMarker;
class CResolutionDirector;

class CMarkerController : public CDragController,
                          public CChoiceListener<CArmyCommandOption>,
                          private CButtonListener,
                          private TOrderSetListener
{
public:
    // Posts a chosen command (through the session in a game).
    using TPoster = std::function<void( std::unique_ptr<CCommand> )>;

    CMarkerController( CGraphics* pGraphics, CGui* pGui, CGameWorld* pWorld, CGraphicalMap* pMap, CScene* pScene,
                       CScene* pOverlay, CDisplayWindow* pCamera, CInputDevice* pMouse, TPoster Poster );
    ~CMarkerController();
    CMarkerController( const CMarkerController& ) = delete;
    CMarkerController& operator=( const CMarkerController& ) = delete;

    // CDragController
    CDraggableItem* GetDraggedItem() const override { return _pDragged; }
    void SetDraggedItem( CDraggableItem* pItem ) override { _pDragged = pItem; }
    bool IsCommandMenuOpen() const override { return _Menu.Get() != nullptr; }
    bool IsPointerTaken() const override { return _PointerTaken && _PointerTaken(); }
    // Who says whether a window over the map takes the pointer.
    void SetPointerTaker( std::function<bool()> Taken ) { _PointerTaken = std::move( Taken ); }
    CDisplayWindow* GetCamera() const override { return _pCamera; }
    void OpenCommandMenu( TCommandList Commands ) override;
    CNationSet GetSpeakToNations() const override;
    CScene* GetSceneLayer() override { return _pScene; }
    CScene* GetOverlayLayer() override { return _pOverlay; }
    bool PlaceNationMarker( TNation* pNation, CGraphicalObject* pPicture ) override
    {
        return _Placer && _Placer( pNation, pPicture );
    }
    // Who hangs an agreement's picture on its nation's panel (the screen's
    // nation bar); without one the pictures stay out of sight.
    using TPlacer = std::function<bool( TNation*, CGraphicalObject* )>;
    void SetNationMarkerPlacer( TPlacer Placer ) { _Placer = std::move( Placer ); }
    // Who tells the player why a drop did nothing (the screen's notice).
    using TTeller = std::function<void( const CString& )>;
    void SetRefusalTeller( TTeller Teller ) { _Teller = std::move( Teller ); }
    void RefuseDrop( const CString& Why ) override
    {
        if ( _Teller )
            _Teller( Why );
    }
    // Who takes a nation into the player's conversation (the screen's
    // speak-to list); the nation is spoken to from now on in any case.
    using TSpeaker = std::function<void( TNation* )>;
    void SetSpeaker( TSpeaker Speaker ) { _Speaker = std::move( Speaker ); }
    void SpeakTo( TNation* pNation ) override;
    // The conversations whose suggestion the player chose to take back
    // since the last call.
    std::vector<CNationSet> TakeWithdrawals() { return std::exchange( _Withdrawals, {} ); }

    // The chosen row's command is posted, the menu closed, the drag ended.
    void OnChoiceChanged( CChoiceInterface<CArmyCommandOption>* pChoice ) override;
    // Cancel: the drag ends and the menu closes.
    void CloseCommandMenu();
    CUnitCommandMenu* GetCommandMenu() const { return _Menu.Get(); }

    // The mouse the menu opens at.
    void SetMouse( CInputDevice* pMouse ) { _pMouse = pMouse; }
    // Once a frame: the markers and rows are made again after the board
    // changed (a command executed), and stale ones are dropped.
    void Update();

    // The nations chosen in the speak-to list besides the local one.
    void SetSpokenTo( const CNationSet& Nations ) { _SpokenTo = Nations; }

    // Closes every marker and makes one per expression of the shown
    // statements: the board of the current turn and the local nation's
    // orders and imaginations.
    void RebuildMarkers();
    // Closes the markers of expressions that name something gone.
    void DropStaleMarkers();
    const std::vector<CWidgetRef<CMapMarker>>& GetMarkers() const { return _Markers; }
    std::vector<CMapMarker*> GetLiveMarkers() const;
    // The current-orders list of the local nation (or of every nation when
    // none plays here): a row per unit, its order's row when it has one.
    void RebuildOrderRows();
    CListBox<CCurrentOrderOption>* GetOrderList() const { return _OrderList.Get(); }
    // While a window stands where the rows are (the year's review), the
    // rows make way: hidden, and rows made anew stay hidden until it goes.
    void SetOrderRowsHidden( bool bHidden );
    bool AreOrderRowsHidden() const { return _bOrderRowsHidden; }

    // A marker made for an expression in a context and handed to the GUI.
    CMapMarker* AddMarker( const CExpression& Expression, const CDimension& Context );
    // The flag marker of an agreement (a debt, an alliance, an offensive
    // alliance or a non-aggression pact) in its context, handed to the GUI.
    CNationFlagMarker* AddFlagMarker( const CExpression& Agreement, const CDimension& Context );
    std::vector<CNationFlagMarker*> GetLiveFlagMarkers() const;
    // Closes every marker (ending a drag and closing the menu first).
    void CloseMarkers();

    // The playback of the phase just resolved: the markers of the board
    // give way to the playback's own, whose clock starts at the given
    // reading. The previous playback, if any, goes. An immediate playback
    // shows every order of the phase at once and stands until it is skipped
    // or its fixed length has passed.
    void StartPlayback( double fNow, bool bImmediate = false );
    // Runs the playback to the clock reading; a skip (or a clock past its
    // length) ends it. True once the playback has ended, or when there is
    // none; the board's markers are then made again.
    bool UpdatePlayback( double fNow, bool bSkip );
    CResolutionDirector* GetPlayback() const { return _pPlayback.get(); }
    bool IsPlaying() const;

private:
    void OnClick() override { CloseCommandMenu(); }
    void OnChanged() override { _bBoardChanged = true; }
    void OnReadyToResolve() override {}
    void OnReadyToResolveRetreats() override {}
    void AddMarkers( const CExpressionSet& Set, const CDimension& Context );
    void CloseMenuWidget();

    CGraphics* _pGraphics;
    CGui* _pGui;
    CGameWorld* _pWorld;
    CGraphicalMap* _pMap;
    CScene* _pScene;
    CScene* _pOverlay;
    CDisplayWindow* _pCamera;
    CInputDevice* _pMouse;
    TPoster _Poster;
    TPlacer _Placer;
    TTeller _Teller;
    TSpeaker _Speaker;
    std::function<bool()> _PointerTaken;
    std::vector<CNationSet> _Withdrawals;
    // Whether the left button was down at the last update.
    bool _bPressedBefore = false;
    CDraggableItem* _pDragged = nullptr;
    CWidgetRef<CUnitCommandMenu> _Menu;
    CNationSet _SpokenTo;
    std::vector<CWidgetRef<CMapMarker>> _Markers;
    std::vector<CWidgetRef<CNationFlagMarker>> _FlagMarkers;
    CWidgetRef<CListBox<CCurrentOrderOption>> _OrderList;
    bool _bBoardChanged = true;
    bool _bOrderRowsHidden = false;
    std::unique_ptr<CResolutionDirector> _pPlayback;
    double _fPlaybackStart = 0.0;
};

#endif
