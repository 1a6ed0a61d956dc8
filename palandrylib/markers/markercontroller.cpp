/*
 * Runs the markers, order rows, command menu and playback of the game screen against one game
 * world. Changes in the order set only raise a flag; Update, called once a frame, rebuilds markers
 * and rows from the match when no menu, drag or playback is in the way. A drop leads to
 * OpenCommandMenu, the chosen row comes back through OnChoiceChanged, and its command goes to the
 * poster. StartPlayback clears the board's markers, UpdatePlayback moves the director along, and
 * its completion raises the same flag. Widgets are handed to the GUI and followed here through
 * references that can turn up null.
 */
#include "markers/markercontroller.h"

#include <algorithm>

#include "adjudication/match.h"
#include "foundation/keywords.h"
#include "gamecommands/commands.h"
#include "gamecommands/dealcommands.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "markers/mapmarker.h"
#include "markers/markerfactory.h"
#include "markers/nationflagmarker.h"
#include "markers/playbackbuilder.h"
#include "negotiation/expressionset.h"
#include "negotiation/expressions.h"
#include "system/inputdevice.h"

CMarkerController::CMarkerController( CGraphics* pGraphics, CGui* pGui, CGameWorld* pWorld, CGraphicalMap* pMap,
                                      CScene* pScene, CScene* pOverlay, CDisplayWindow* pCamera, CInputDevice* pMouse,
                                      TPoster Poster )
    : _pGraphics( pGraphics ), _pGui( pGui ), _pWorld( pWorld ), _pMap( pMap ), _pScene( pScene ), _pOverlay( pOverlay ),
      _pCamera( pCamera ), _pMouse( pMouse ), _Poster( std::move( Poster ) )
{
    if ( _pWorld )
        _pWorld->GetOrderSet().AddListener( this );
}

void CMarkerController::Update()
{
    // A press beside the open menu closes it, as its cancel button does.
    const bool bPressed = _pMouse && _pMouse->IsLeftButtonDown();
    // Only the frame in which the button goes down counts, so a button held since an earlier frame
    // does not close the menu, even when the pointer leaves it.
    if ( CUnitCommandMenu* pMenu = _Menu.Get(); pMenu && bPressed && !_bPressedBefore &&
                                                !pMenu->Contains( _pMouse->GetPosition() ) )
        CloseCommandMenu();
    _bPressedBefore = bPressed;
    // The flag stays set while any of these holds, so a change that arrives during a drag or a
    // playback is caught up in the first free frame.
    if ( !_bBoardChanged || IsCommandMenuOpen() || _pDragged || IsPlaying() )
        return;
    // Cleared before rebuilding, so a change reported in the middle of it is kept for the next
    // frame.
    _bBoardChanged = false;
    RebuildMarkers();
    RebuildOrderRows();
}

CMarkerController::~CMarkerController()
{
    // The playback goes first: it was built with this controller, and its callback writes to
    // _bBoardChanged.
    _pPlayback.reset();
    if ( _pWorld )
        _pWorld->GetOrderSet().RemoveListener( this );
    CloseMenuWidget();
    if ( CListBox<CCurrentOrderOption>* pList = _OrderList.Get() )
        pList->Close();
    for ( const CWidgetRef<CMapMarker>& Ref : _Markers )
        if ( CMapMarker* pMarker = Ref.Get() )
        {
            if ( _pDragged == pMarker )
                _pDragged = nullptr;
            pMarker->Close();
            // The GUI was handed these markers and may keep them longer than the controller lives,
            // so their tie back to it is cut.
            pMarker->DetachController();
        }
    for ( const CWidgetRef<CNationFlagMarker>& Ref : _FlagMarkers )
        if ( CNationFlagMarker* pMarker = Ref.Get() )
        {
            pMarker->Close();
            pMarker->DetachController();
        }
    _pDragged = nullptr;
}

CNationSet CMarkerController::GetSpeakToNations() const
{
    CNationSet Nations;
    TNation* pLocal = _pWorld ? _pWorld->GetFirstLocalNation() : nullptr;
    if ( pLocal && pLocal != TNation::Null() )
        Nations.Add( pLocal );
    // The local nation may also be among the nations spoken to; the check keeps it from being
    // added twice. References that resolve to null are passed over.
    for ( const CNationRef& Ref : _SpokenTo.GetNations() )
        if ( Ref.Get() && !Nations.Contains( Ref.Get() ) )
            Nations.Add( Ref.Get() );
    return Nations;
}

void CMarkerController::SpeakTo( TNation* pNation )
{
    if ( !pNation || pNation == TNation::Null() )
        return;
    if ( _Speaker )
        _Speaker( pNation );
    TNation* pLocal = _pWorld ? _pWorld->GetFirstLocalNation() : nullptr;
    // The local nation is left out because GetSpeakToNations adds it anyway; the speaker callback
    // has been told in either case.
    if ( pNation != pLocal && !_SpokenTo.Contains( pNation ) )
        _SpokenTo.Add( pNation );
}

void CMarkerController::OpenCommandMenu( TCommandList Commands )
{
    // Nothing to choose: no menu, and nothing read from the empty list.
    if ( Commands.empty() || IsCommandMenuOpen() )
        return;
    const CPoint Cursor = _pMouse ? _pMouse->GetPosition() : CPoint();
    auto* pMenu = new CUnitCommandMenu( _pGraphics, _pGui, CShortPair( int16_t( Cursor.x ), int16_t( Cursor.y ) ) );
    pMenu->AddListener( this );
    if ( CButtonStandard* pCancel = pMenu->GetCancelButton() )
        pCancel->AddListener( this );
    _pGui->AddObject( pMenu );
    _Menu.Reset( pMenu );
    for ( std::unique_ptr<CCommand>& pCommand : Commands )
        pMenu->AddItem( new CArmyCommandOption( _pMap, _pGraphics, _pGui, std::move( pCommand ), _pScene, pMenu ) );

    // Keep the whole menu on the screen.
    const CPoint Screen = _pGraphics->GetScreenSize();
    int x = Cursor.x;
    int y = Cursor.y;
    const int w = pMenu->GetRows().front()->GetSize().x;
    // (The information box stands beside the rows and keeps to the screen
    // by itself.)
    const int s = pMenu->GetRowsHeight();
    // x is the centre of the rows. On a screen 1024 wide, with rows 200 wide and the cursor at
    // 1000, 1000 + 100 + 25 passes the edge and x becomes 899.
    if ( x + w / 2 + 25 > Screen.x )
        x = Screen.x - w / 2 - 25;
    // The cancel button stands right of the rows: it stays on the screen too.
    if ( CButtonStandard* pCancel = pMenu->GetCancelButton() )
    {
        // Centred once just to learn where the button lands. A right edge at 1030 on a screen 1024
        // wide moves x left by 1030 + 5 - 1024 = 11.
        pMenu->CenterAt( CPoint16( int16_t( x ), int16_t( y ) ) );
        const int nRight = pCancel->GetPosition().GetFirst() + pCancel->GetSpriteSize().GetFirst();
        if ( nRight + 5 > Screen.x )
            x -= nRight + 5 - Screen.x;
    }
    if ( x - w / 2 < 5 )
        x = w / 2 + 5;
    if ( y + s / 2 + CUnitCommandMenu::INFO_GAP + 2 > Screen.y )
        y = Screen.y - s / 2 - CUnitCommandMenu::INFO_GAP - 2;
    // The left and top limits are checked last and so win when the menu does not fit: it runs over
    // at the right or bottom instead. With rows 200 high and y at 50, y becomes 115.
    if ( y - s / 2 < 15 )
        y = s / 2 + 15;
    pMenu->CenterAt( CPoint16( int16_t( x ), int16_t( y ) ) );
    pMenu->Show();
}

void CMarkerController::CloseMenuWidget()
{
    CUnitCommandMenu* pMenu = _Menu.Get();
    // Forgotten before the widget closes, so IsCommandMenuOpen is already false during Hide and
    // Close, and a nested call returns early.
    _Menu.Reset( nullptr );
    if ( !pMenu )
        return;
    pMenu->RemoveListener( this );
    if ( CButtonStandard* pCancel = pMenu->GetCancelButton() )
        pCancel->RemoveListener( this );
    pMenu->Hide();
    pMenu->Close();
}

void CMarkerController::OnChoiceChanged( CChoiceInterface<CArmyCommandOption>* )
{
    CUnitCommandMenu* pMenu = _Menu.Get();
    if ( !pMenu )
        return;
    std::unique_ptr<CCommand> pChosen;
    // The first selected row that still holds a command wins. Taking the command out of its row
    // lets it outlive the menu, which closes before posting; with none found, the menu stays open.
    for ( CArmyCommandOption* pRow : pMenu->GetSelected() )
        if ( pRow->GetCommand() )
        {
            pChosen = pRow->TakeCommand();
            break;
        }
    if ( !pChosen )
        return;
    // The player's own nation turning a suggestion down takes it back when
    // it was his.
    if ( auto* pStep = dynamic_cast<CConversationCommand*>( pChosen.get() ); pStep && pStep->GetType() == KW_reject_suggestion )
        _Withdrawals.push_back( pStep->GetNations() );
    CloseMenuWidget();
    if ( _Poster )
        _Poster( std::move( pChosen ) );
    // The drag is cancelled only after posting. A board change reported meanwhile merely sets the
    // flag, so it does not close the dragged marker in between.
    if ( CDraggableItem* pItem = _pDragged )
    {
        pItem->SetHighlight( false );
        pItem->CancelDrag();
    }
}

// Ends the drag even when no menu is open. The cancel button, a press beside the menu and the
// closing of markers all come through here.
void CMarkerController::CloseCommandMenu()
{
    if ( CDraggableItem* pItem = _pDragged )
    {
        pItem->SetHighlight( false );
        pItem->CancelDrag();
    }
    CloseMenuWidget();
}

std::vector<CMapMarker*> CMarkerController::GetLiveMarkers() const
{
    // A separate list rather than a view of _Markers, so callers can close markers while walking
    // it. Closed markers and references gone null are left out.
    std::vector<CMapMarker*> Live;
    for ( const CWidgetRef<CMapMarker>& Ref : _Markers )
        if ( CMapMarker* pMarker = Ref.Get(); pMarker && !pMarker->IsClosed() )
            Live.push_back( pMarker );
    return Live;
}

CMapMarker* CMarkerController::AddMarker( const CExpression& Expression, const CDimension& Context )
{
    CMarkerFactory Factory( _pGui );
    std::unique_ptr<CMapMarker> pMarker( Factory.Create( Expression ) );
    // The factory may return null, and an invalid marker dies here with its unique_ptr, before the
    // GUI or _Markers has seen it.
    if ( !pMarker || !pMarker->IsValid() )
        return nullptr;
    pMarker->Attach( _pGraphics, _pWorld, _pMap, this, Context );
    CMapMarker* pAdded = pMarker.release();
    _pGui->AddObject( pAdded );
    _Markers.emplace_back( pAdded );
    return pAdded;
}

void CMarkerController::AddMarkers( const CExpressionSet& Set, const CDimension& Context )
{
    for ( const CExpression* pExpression : Set.GetAll() )
        AddMarker( *pExpression, Context );
}

void CMarkerController::DropStaleMarkers()
{
    for ( CMapMarker* pMarker : GetLiveMarkers() )
        if ( !pMarker->IsValid() )
        {
            // The drag ends before its marker closes. The closed marker's entry stays in _Markers
            // until CloseMarkers clears the list.
            if ( _pDragged == pMarker )
                CloseCommandMenu();
            pMarker->Close();
        }
}

void CMarkerController::CloseMarkers()
{
    if ( _pDragged || IsCommandMenuOpen() )
        CloseCommandMenu();
    for ( CMapMarker* pMarker : GetLiveMarkers() )
        pMarker->Close();
    _Markers.clear();
    // Flag markers go too, and RebuildMarkers does not bring them back: they are made through
    // AddFlagMarker.
    for ( CNationFlagMarker* pMarker : GetLiveFlagMarkers() )
        pMarker->Close();
    _FlagMarkers.clear();
}

CNationFlagMarker* CMarkerController::AddFlagMarker( const CExpression& Agreement, const CDimension& Context )
{
    std::unique_ptr<CNationFlagMarker> pMarker = MakeNationFlagMarker( _pGui, Agreement );
    if ( !pMarker )
        return nullptr;
    pMarker->Attach( _pGraphics, _pWorld, _pMap, this, Context );
    CNationFlagMarker* pAdded = pMarker.release();
    _pGui->AddObject( pAdded );
    _FlagMarkers.emplace_back( pAdded );
    return pAdded;
}

std::vector<CNationFlagMarker*> CMarkerController::GetLiveFlagMarkers() const
{
    std::vector<CNationFlagMarker*> Live;
    for ( const CWidgetRef<CNationFlagMarker>& Ref : _FlagMarkers )
        if ( CNationFlagMarker* pMarker = Ref.Get(); pMarker && !pMarker->IsClosed() )
            Live.push_back( pMarker );
    return Live;
}

void CMarkerController::RebuildMarkers()
{
    CloseMarkers();
    if ( !_pWorld )
        return;
    Match& TheMatch = *_pWorld->GetMatch();
    const TPalandryTime Turn = TheMatch.GetTurn();
    const CStage Truth( TRUTH, nullptr );
    const CNationSet All( *_pWorld->GetMap() );
    AddMarkers( TheMatch.GetConversations().GetExpressionSet( Turn, Truth, All ), CDimension( Turn, Truth, All ) );
    TNation* pLocal = _pWorld->GetFirstLocalNation();
    std::vector<TNation*> Shown;
    if ( pLocal && pLocal != TNation::Null() )
        Shown.push_back( pLocal );
    else
        Shown = _pWorld->GetMap()->GetNations();
    // Each nation adds two sets to the board's one: three in all with a local nation, or 15 when
    // none plays here and the map has seven.
    for ( TNation* pNation : Shown )
        for ( int nStage : { TRUTH, IMAGINATION } )
        {
            const CStage Stage( nStage, nullptr );
            const CNationSet Recipients( pNation );
            AddMarkers( TheMatch.GetConversations().GetExpressionSet( Turn, Stage, Recipients ), CDimension( Turn, Stage, Recipients ) );
        }
}

void CMarkerController::RebuildOrderRows()
{
    if ( CListBox<CCurrentOrderOption>* pOld = _OrderList.Get() )
        pOld->Close();
    _OrderList.Reset( nullptr );
    if ( !_pWorld )
        return;
    // Where the rows stand comes from the GUI data: under the first nation
    // panel's avatar and the phase's banner.
    const CListBoxType* pType = _pGui ? _pGui->GetTypeOf<CListBoxType>( CString( "CurrentOrderRows" ) ) : nullptr;
    MORVANE_ASSERT( pType );
    // Without the list's type in the GUI data, fixed measures stand in, so there is still a list
    // if the assert lets execution go on.
    auto* pList = pType ? new CListBox<CCurrentOrderOption>( _pGraphics, _pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(),
                                                             94.0f, CString( "CurrentOrderRows" ), pType->GetStep(),
                                                             pType->GetBorderSize().x, pType->GetOrientation() )
                        : new CListBox<CCurrentOrderOption>( _pGraphics, _pGui, CString(), CPoint16( 12, 120 ), CPoint16( 300, 400 ),
                                                             94.0f, CString( "CurrentOrderRows" ), 2, 4, LISTBOX_UPPER_LEFT );
    _pGui->AddObject( pList );
    _OrderList.Reset( pList );
    Match& TheMatch = *_pWorld->GetMatch();
    const TPalandryTime Turn = TheMatch.GetTurn();
    TNation* pLocal = _pWorld->GetFirstLocalNation();
    std::vector<TNation*> Listed;
    if ( pLocal && pLocal != TNation::Null() )
        Listed.push_back( pLocal );
    else
        Listed = _pWorld->GetMap()->GetNations();
    const CExpressionSet& Truth = TheMatch.GetTruth();
    COrderItemFactory Factory( _pGui );
    for ( TNation* pNation : Listed )
    {
        const CExpressionSet& Orders = TheMatch.GetConversations().GetExpressionSet( Turn, CStage( TRUTH, nullptr ), CNationSet( pNation ) );
        for ( const CUnitExpression& Unit : Truth.GetUnits() )
        {
            if ( Unit.GetNation() != pNation )
                continue;
            const CExpression* pOrder = nullptr;
            // Matching goes by province, not by exact location. There is no break, so when several
            // orders name the province, the last one in the set is shown.
            for ( const CExpression* pCandidate : Orders.GetAll() )
                if ( pCandidate->GetUnitProvince() && Unit.GetLocation() &&
                     pCandidate->GetUnitProvince() == Unit.GetLocation()->GetProvince() )
                    pOrder = pCandidate;
            ( pOrder ? *pOrder : static_cast<const CExpression&>( Unit ) ).Accept( Factory );
            // The factory has visited the order or, failing one, the unit itself, so a unit
            // without orders can still get a row.
            CCurrentOrderOption* pRow = Factory.GetItem();
            if ( !pRow )
                continue;
            if ( pOrder )
                pRow->SetOrder2( _pGui, _pGraphics, *pOrder, pNation );
            else
                pRow->SetOrder( _pGui, _pGraphics, &Unit );
            pList->AddItem( pRow );
        }
        // Builds and retreats stand in the list as soon as they are given.
        for ( CCurrentOrderOption* pRow : MakeUnitlessOrderRows( _pGui, _pGraphics, Truth, Orders, pNation ) )
            pList->AddItem( pRow );
    }
    if ( _bOrderRowsHidden )
        pList->Hide();
    else
        pList->Show();
}

void CMarkerController::SetOrderRowsHidden( bool bHidden )
{
    if ( bHidden == _bOrderRowsHidden )
        return;
    // Kept even when no list exists yet; RebuildOrderRows applies it to each list it makes.
    _bOrderRowsHidden = bHidden;
    if ( CListBox<CCurrentOrderOption>* pList = _OrderList.Get() )
    {
        if ( bHidden )
            pList->Hide();
        else
            pList->Show();
    }
}

bool CMarkerController::IsPlaying() const
{
    return _pPlayback && !_pPlayback->IsEnded();
}

void CMarkerController::StartPlayback( double fNow, bool bImmediate )
{
    _pPlayback.reset();
    CloseMarkers();
    _fPlaybackStart = fNow;
    CResolutionDirectorFactory Factory( _pWorld ? _pWorld->GetMatch() : nullptr, this );
    // Only sets the flag: the board's markers come back in an Update that finds the playback
    // ended, not inside the callback.
    auto Done = [this] { _bBoardChanged = true; };
    if ( !bImmediate )
    {
        _pPlayback = Factory.BuildPlayback( Done );
        return;
    }
    _pPlayback = Factory.BuildImmediatePlayback( Done );
    _pPlayback->Finish();
}

bool CMarkerController::UpdatePlayback( double fNow, bool bSkip )
{
    if ( !_pPlayback )
        return true;
    if ( _pPlayback->IsEnded() )
        return true;
    // Playback time counts from the start reading: started at 100.0 and now at 103.5, t is 3.5.
    // With a length of 10 that leads to SetTime( 3.5 ), while a reading of 112.0 gives 12 and ends
    // it.
    const float t = float( fNow - _fPlaybackStart );
    if ( bSkip )
        _pPlayback->RequestSkip( true );
    if ( _pPlayback->GetLength() > t && !bSkip )
        _pPlayback->SetTime( t );
    // When t equals the length exactly and nothing is skipped, neither branch acts, and a later
    // reading ends the playback.
    if ( _pPlayback->GetLength() < t || bSkip )
        _pPlayback->EndPlayback();
    return _pPlayback->IsEnded();
}
