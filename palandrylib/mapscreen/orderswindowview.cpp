// The game screen's orders window: the rows of one movement phase, paged
// back and forth.

#include "mapscreen/orderswindowview.h"

#include <vector>

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gameworld/gameworld.h"
#include "gui/button.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "markers/currentorderrow.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "system/inputdevice.h"

// The rows go first, while the list can still be reached, then the list, then the window it was
// added to. The pointer is cleared because the other methods test it to learn whether there is a
// list.
void COrdersWindowView::Close()
{
    ClearOrdersList();
    if ( _pOrdersList )
        _pOrdersList->Close();
    _pOrdersList = nullptr;
    _pOrdersWindow.Close();
}

// The one place that changes _bOrdersWindowOpen. The flag turns before the callback runs, so a
// listener that asks IsOrdersWindowOpen already gets the new state. ShowOrdersWindow leaves the
// flag alone, and TakesWheel depends on it.
void COrdersWindowView::ToggleOrdersWindow()
{
    _bOrdersWindowOpen = !_bOrdersWindowOpen;
    if ( _OnToggled )
        _OnToggled( _bOrdersWindowOpen );
    PlaySound( _bOrdersWindowOpen ? SOUND_WINDOW_OPEN : SOUND_WINDOW_CLOSE );
    ShowOrdersWindow( _bOrdersWindowOpen );
}

// Needs the GUI and a world with a match, whose turn becomes the first phase shown. If the list's
// type or the window is missing, no list is made and the other methods pass over it.
void COrdersWindowView::BuildOrdersWindow()
{
    _pOrdersWindow.Open( _Host, CString( "OrderMoveWindow" ), 4 );
    _pOrdersWindow.Wire( "CloseButton", this, &COrdersWindowView::ToggleOrdersWindow );
    _pOrdersWindow.Wire( "nextturn", this, &COrdersWindowView::ShowNextOrdersTurn );
    _pOrdersWindow.Wire( "prevturn", this, &COrdersWindowView::ShowPreviousOrdersTurn );
    CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "CurrentOrdersList" ) );
    MORVANE_ASSERT( pType );
    if ( pType && _pOrdersWindow )
    {
        // The rows stand inside the window (at screen positions, as the
        // window's own widgets do): drawn with it and brought to the front
        // with it.
        _pOrdersList = new CScrollingListBox<CCurrentOrderOption>(
            _pGraphics, _pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(), 94.0f,
            CString( "OrderMoveWindow" ), pType->GetStep(), pType->GetBorderSize().x, pType->GetOrientation(),
            CString( "CurrentOrdersListScrollbar" ) );
        _pGui->AddObject( _pOrdersList );
        _pOrdersWindow->AddObject( CString( "OrderMoveWindow" ), _pOrdersList );
    }
    _OrdersTime = _pGameWorld->GetMatch()->GetTurn();
    _pOrdersWindow.Show( false );
    if ( _pOrdersList )
        _pOrdersList->Hide();
}

void COrdersWindowView::ShowOrdersWindow( bool bShow )
{
    if ( bShow )
    {
        // Each opening starts at the match's present turn, whatever phase was paged to before.
        _OrdersTime = _pGameWorld->GetMatch()->GetTurn();
        PlaySound( SOUND_WINDOW_OPEN );
        _pOrdersWindow.Show( true );
        // The window first, then its rows above it: rows made before the
        // window came to the front were drawn under its ground.
        if ( _pOrdersWindow )
            _pOrdersWindow->BringToFront();
        if ( _pOrdersList )
            _pOrdersList->ScrollToTop();
        FillOrdersWindow();
        if ( _pOrdersList )
        {
            _pOrdersList->Show();
            _pOrdersList->AttachToLayer();
        }
        return;
    }
    PlaySound( SOUND_WINDOW_CLOSE );
    _pOrdersWindow.Show( false );
    // The rows do not outlive a closing; the next opening makes them anew.
    ClearOrdersList();
    if ( _pOrdersList )
        _pOrdersList->Hide();
}

void COrdersWindowView::ClearOrdersList()
{
    if ( _pOrdersList )
        _pOrdersList->DeleteAll();
}

// Builds everything again for _OrdersTime: the heading, then nation by nation a row for each unit
// and the rows of orders that belong to no unit. Opening and paging both end here, so they set
// _OrdersTime first.
void COrdersWindowView::FillOrdersWindow()
{
    ClearOrdersList();
    Match& TheMatch = *_pGameWorld->GetMatch();
    const TPalandryTime Shown = _OrdersTime;
    // The stored year counts from the match's visual start year: year 2 with a start of 1901 is
    // shown as 1903.
    SetWindowText( _pOrdersWindow.Get(), "CurrentOrders",
                   Shown.GetSeasonName() + CString( " " ) + CString( Shown.GetYear() + TheMatch.GetVisualStartYear() ) );
    if ( !_pOrdersList )
        return;
    const CStage Truth( TRUTH, nullptr );
    // World covers the nations of the whole map and supplies the units; Orders, in the loop below,
    // holds the orders of a single nation.
    const CExpressionSet World = TheMatch.GetConversations().GetExpressionSet( Shown, Truth, CNationSet( *TheMatch.GetMap() ) );
    const bool bCurrent = Shown == _pGameWorld->GetTurn();
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    std::vector<TNation*> Nations;
    // In the turn being played only the first local nation is listed, so the orders of the others
    // stay hidden until the phase is past. Without a local nation there are no rows.
    if ( bCurrent )
    {
        if ( pLocal && pLocal != TNation::Null() )
            Nations.push_back( pLocal );
    }
    else
        for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
            Nations.push_back( pParticipant->GetNation() );
    const CArray<CUnitExpression>& Units = World.GetUnits();
    // What came of each order, for the movement phase the match resolved
    // last.
    const CResolution& Resolution = TheMatch.GetResolution();
    // Phases that this resolution does not cover get rows without a result.
    const bool bResolved = !bCurrent && Resolution.Resolves( Shown );
    for ( TNation* pNation : Nations )
    {
        const CExpressionSet Orders = TheMatch.GetConversations().GetExpressionSet( Shown, Truth, CNationSet( pNation ) );
        for ( int i = 0; i < Units.GetSize(); ++i )
        {
            const CUnitExpression& Unit = Units[i];
            // Units of other nations get their rows in their own nation's pass. A unit without a
            // location has no province to look an order up by.
            if ( Unit.GetNation() != pNation || !Unit.GetLocation() )
                continue;
            COrderItemFactory Factory( _pGui );
            // The factory visits the order, or the unit itself when it has none, so a unit left
            // without orders can still get a row.
            const CExpression* pOrder = Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
            ( pOrder ? *pOrder : static_cast<const CExpression&>( Unit ) ).Accept( Factory );
            CCurrentOrderOption* pRow = Factory.GetItem();
            if ( !pRow )
                continue;
            if ( pOrder )
                pRow->SetOrder2( _pGui, _pGraphics, *pOrder, pNation );
            else
                pRow->SetOrder( _pGui, _pGraphics, &Unit );
            // Dislodgement is tested before success: a unit whose order succeeded but which was
            // driven out reads "Dislodged", not "Succeeded".
            if ( const CResolution::SOrder* pOutcome =
                     bResolved ? Resolution.FindOrder( Unit.GetLocation()->GetProvince() ) : nullptr )
                pRow->SetResult( CString( CONTEXT ).Localise(
                    CString( pOutcome->bDislodged ? "Dislodged" : pOutcome->Succeeded() ? "Succeeded" : "Failed" ) ) );
            _pOrdersList->AddItem( pRow );
        }
        // Builds and retreats follow the units' rows as soon as they are
        // given.
        for ( CCurrentOrderOption* pRow : MakeUnitlessOrderRows( _pGui, _pGraphics, World, Orders, pNation ) )
            _pOrdersList->AddItem( pRow );
    }
    // Only for a window in view: filling a hidden one must not bring the list to the screen
    // without it.
    if ( _pOrdersWindow.IsShown() )
    {
        _pOrdersList->Show();
        _pOrdersList->AttachToLayer();
    }
}

// The cast gives null for a null pointer and for any device that is not a CMouse, and the answer
// is then no. With the right button held the wheel is not taken either.
bool COrdersWindowView::TakesWheel( CInputDevice* pMouse ) const
{
    auto* pWheel = dynamic_cast<CMouse*>( pMouse );
    return pWheel && _bOrdersWindowOpen && _pOrdersList && !_pOrdersList->GetHiddenRows().empty() &&
           pWheel->GetWheelDelta() != 0 && !pWheel->IsRightButtonDown() && _pOrdersList->IsUnder( pWheel->GetPosition() );
}

// Steps on to the next movement phase, but not past the present turn. If the present turn is a
// later phase of another kind, the search runs beyond it and is set back, so the last page is the
// present turn even when that is no movement phase.
void COrdersWindowView::ShowNextOrdersTurn()
{
    const TPalandryTime Now = _pGameWorld->GetTurn();
    if ( _OrdersTime < Now )
    {
        _OrdersTime = _OrdersTime.GetNext();
        while ( !_OrdersTime.IsMovementPhase() )
            _OrdersTime = _OrdersTime.GetNext();
    }
    if ( _OrdersTime > Now )
        _OrdersTime = Now;
    if ( _pOrdersList )
        _pOrdersList->ScrollToTop();
    FillOrdersWindow();
}

void COrdersWindowView::ShowPreviousOrdersTurn()
{
    // A default-constructed time is the lower bound. The loop tests it as well, so a search that
    // meets no earlier movement phase stops there instead of running on backwards.
    if ( _OrdersTime > TPalandryTime() )
    {
        _OrdersTime = _OrdersTime.GetPrevious();
        while ( !_OrdersTime.IsMovementPhase() && _OrdersTime > TPalandryTime() )
            _OrdersTime = _OrdersTime.GetPrevious();
    }
    if ( _pOrdersList )
        _pOrdersList->ScrollToTop();
    FillOrdersWindow();
}
