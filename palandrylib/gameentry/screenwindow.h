#ifndef PALANDRY_GAMEENTRY_SCREENWINDOW_H
#define PALANDRY_GAMEENTRY_SCREENWINDOW_H

// CScreenWindow: a front-end screen's (or one of its parts') handle on one
// window. The window is made in the GUI by its type name and stays the
// GUI's; the handle wires the window's buttons to its owner and, when it
// closes or goes, takes its listeners off the buttons and closes the
// window, so no button ever calls an owner that has gone.

#include <memory>
#include <utility>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gui/button.h"

class CGui;
class CScene;
class CWindow;

class CScreenWindow
{
public:
    CScreenWindow() = default;
    ~CScreenWindow() { Close(); }
    CScreenWindow( const CScreenWindow& ) = delete;
    CScreenWindow& operator=( const CScreenWindow& ) = delete;

    // Makes the window in the scene; an earlier window of the handle closes.
    CWindow* Open( CGui& Gui, const CString& TypeName, CScene* pScene );
    CWindow* Get() const { return _pWindow; }
    CWindow* operator->() const { return _pWindow; }
    explicit operator bool() const { return _pWindow != nullptr; }

    // The button of the window calls the owner's method when clicked; a
    // button the window lacks is skipped.
    template <class TOwner>
    void Wire( const char* pButton, TOwner* pOwner, void ( TOwner::*pMethod )() )
    {
        CButton* pWidget = FindButton( pButton );
        if ( !pWidget )
            return;
        auto pListener = std::make_unique<CMemberButtonDelegate<TOwner>>( pOwner, pMethod );
        pWidget->AddListener( pListener.get() );
        _Listeners.emplace_back( pWidget, std::move( pListener ) );
    }
    // The owner's methods leave the window's buttons.
    void Unwire();
    // Unwires and closes the window; the handle lets go of it.
    void Close();

private:
    CButton* FindButton( const char* pButton ) const;

    CWindow* _pWindow = nullptr;
    std::vector<std::pair<CButton*, std::unique_ptr<CButtonListener>>> _Listeners;
};

#endif
