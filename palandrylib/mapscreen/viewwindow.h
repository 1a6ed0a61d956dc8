#ifndef PALANDRY_MAPSCREEN_VIEWWINDOW_H
#define PALANDRY_MAPSCREEN_VIEWWINDOW_H

// CViewWindow: a view's handle on one window of the game screen. The window
// is made through the screen (which knows it by its type name) and stays the
// GUI's; the handle wires the window's buttons to its view and, when it
// closes or goes, takes its callbacks off the buttons, hides the window and
// lets go of it.

#include <memory>
#include <utility>
#include <vector>

#include "foundation/string.h"
#include "gui/button.h"
#include "gui/fixedwindow.h"
#include "mapscreen/gamescreenhost.h"
#include "mapscreen/membercallback.h"

// The button of the window by its name; a window without it (or no window)
// gives null, and a missing button is logged.
CButton* FindWindowButton( CFixedWindow* pWindow, const char* pButton );

class CViewWindow
{
public:
    CViewWindow() = default;
    ~CViewWindow() { Close(); }
    CViewWindow( const CViewWindow& ) = delete;
    CViewWindow& operator=( const CViewWindow& ) = delete;

    // Makes the window in the scene; an earlier window of the handle closes.
    CFixedWindow* Open( CGameScreenHost& Host, const CString& TypeName, int nScene );
    CFixedWindow* Get() const { return _pWindow; }
    CFixedWindow* operator->() const { return _pWindow; }
    explicit operator bool() const { return _pWindow != nullptr; }
    // Shows or hides the window as the screen keeps it.
    void Show( bool bShow );
    bool IsShown() const;

    // The button of the window calls the owner's method when clicked; a
    // button the window lacks is logged and skipped.
    template <class TOwner>
    void Wire( const char* pButton, TOwner* pOwner, void ( TOwner::*pMethod )() )
    {
        CButton* pWidget = FindWindowButton( _pWindow, pButton );
        if ( !pWidget )
            return;
        auto pCallback = std::make_unique<CButtonCallback<TOwner>>( pOwner, pMethod );
        pWidget->AddListener( pCallback.get() );
        _Callbacks.emplace_back( pWidget, std::move( pCallback ) );
    }

    // Hides the window and lets go of it; the callbacks leave its buttons.
    void Close();

private:
    CGameScreenHost* _pHost = nullptr;
    CFixedWindow* _pWindow = nullptr;
    std::vector<std::pair<CButton*, std::unique_ptr<CButtonListener>>> _Callbacks;
};

#endif
