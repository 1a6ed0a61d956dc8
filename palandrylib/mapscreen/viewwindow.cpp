/*
 * Opens a window through the host and undoes that on closing; Open closes the earlier window
 * first, and a handle that was never opened has no host, so showing it does nothing.
 */
#include "mapscreen/viewwindow.h"

#include <ostream>

#include "foundation/log.h"

CFixedWindow* CViewWindow::Open( CGameScreenHost& Host, const CString& TypeName, int nScene )
{
    Close();
    _pHost = &Host;
    _pWindow = Host.MakeWindow( TypeName, nScene );
    return _pWindow;
}

void CViewWindow::Show( bool bShow )
{
    if ( _pHost )
        _pHost->ShowWindow( _pWindow, bShow );
}

bool CViewWindow::IsShown() const
{
    return _pHost && _pHost->IsShown( _pWindow );
}

CButton* FindWindowButton( CFixedWindow* pWindow, const char* pButton )
{
    if ( !pWindow )
        return nullptr;
    CButton* pWidget = pWindow->GetButton( CString( pButton ) );
    if ( !pWidget )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "No button " << pButton << std::endl;
    return pWidget;
}

void CViewWindow::Close()
{
    // The buttons hold plain pointers to the callbacks, so these come off before clear() frees
    // them.
    for ( auto& [pButton, pCallback] : _Callbacks )
        pButton->RemoveListener( static_cast<CButtonListener*>( pCallback.get() ) );
    _Callbacks.clear();
    if ( _pWindow )
        Show( false );
    _pWindow = nullptr;
}
