/*
 * Opens and closes the one window a handle holds; opening closes first, so the listeners kept
 * belong to the current window.
 */
#include "gameentry/screenwindow.h"

#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/window.h"

CWindow* CScreenWindow::Open( CGui& Gui, const CString& TypeName, CScene* pScene )
{
    Close();
    _pWindow = Gui.CreateFixedWindow( TypeName, pScene );
    return _pWindow;
}

CButton* CScreenWindow::FindButton( const char* pButton ) const
{
    return _pWindow ? _pWindow->GetButton( CString( pButton ) ) : nullptr;
}

void CScreenWindow::Unwire()
{
    // Each listener leaves its button before the clear destroys it.
    for ( auto& [pButton, pListener] : _Listeners )
        pButton->RemoveListener( pListener.get() );
    _Listeners.clear();
}

void CScreenWindow::Close()
{
    // Comes before the window closes, while its buttons can still be reached.
    Unwire();
    if ( _pWindow )
        _pWindow->Close();
    _pWindow = nullptr;
}
