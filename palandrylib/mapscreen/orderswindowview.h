#ifndef PALANDRY_MAPSCREEN_ORDERSWINDOWVIEW_H
#define PALANDRY_MAPSCREEN_ORDERSWINDOWVIEW_H

// COrdersWindowView: the game screen's orders window, opened from the
// bottom bar: the rows of one movement phase (the player's own units in the
// phase being played, every power's units in a phase before), paged back
// and forth by phase.

#include <functional>
#include <utility>

#include "gamemodel/palandrytime.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CCurrentOrderOption;
class CInputDevice;
template <class T>
class CScrollingListBox;

class COrdersWindowView : public CGameScreenView
{
public:
    explicit COrdersWindowView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}

    // The window, hidden, with its list.
    void BuildOrdersWindow();
    // Before the screen's GUI goes.
    void Close();
    // The bottom bar's button: the window opens, or closes.
    void ToggleOrdersWindow();
    bool IsOrdersWindowOpen() const { return _bOrdersWindowOpen; }
    // Called with the window's new state each time the button opens or
    // closes it.
    void SetOnWindowToggled( std::function<void( bool )> OnToggled ) { _OnToggled = std::move( OnToggled ); }

    // The rows of the shown movement phase.
    void ShowOrdersWindow( bool bShow );
    void FillOrdersWindow();
    void ShowNextOrdersTurn();
    void ShowPreviousOrdersTurn();
    void ClearOrdersList();
    const TPalandryTime& GetOrdersTime() const { return _OrdersTime; }
    CScrollingListBox<CCurrentOrderOption>* GetOrdersList() const { return _pOrdersList; }
    // Whether the mouse's wheel turns over the open window's list while it
    // has rows to scroll: the list takes it, the map does not zoom.
    bool TakesWheel( CInputDevice* pMouse ) const;

private:
    // A handle that acts as the window pointer it was.
    CViewWindow _pOrdersWindow;
    bool _bOrdersWindowOpen = false;
    std::function<void( bool )> _OnToggled;
    // The orders window's list and the phase it shows.
    CScrollingListBox<CCurrentOrderOption>* _pOrdersList = nullptr;
    TPalandryTime _OrdersTime;
};

#endif
