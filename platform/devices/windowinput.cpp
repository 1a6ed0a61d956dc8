#include "platform/devices/windowinput.h"

CWindowKeyboard::CWindowKeyboard( TWindowHandle hWnd )
    : _hWnd( hWnd )
{
}

bool CWindowKeyboard::Update()
{
    if ( !PlatformIsWindow( _hWnd ) )
        return false;
    TWindowKeyEvent WindowEvents[EVENT_BUFFER];
    const int nCount = PlatformTakeKeyEvents( _hWnd, WindowEvents, EVENT_BUFFER );
    TKeyEvent Events[EVENT_BUFFER];
    for ( int i = 0; i < nCount; ++i )
        Events[i] = TKeyEvent{ WindowEvents[i].nKeyOffset, WindowEvents[i].bDown };
    // The events tell the listeners; the whole table is then rebuilt from
    // the window's, which holds the newest state.
    const bool bResult = ApplyEvents( Events, nCount );
    SetKeyTable( PlatformGetKeyTable( _hWnd ) );
    return bResult;
}

CWindowMouse::CWindowMouse( TWindowHandle hWnd )
    : _hWnd( hWnd )
{
}

bool CWindowMouse::Update()
{
    if ( !PlatformIsWindow( _hWnd ) )
        return false;
    TMouseState State;
    PlatformTakeMouseState( _hWnd, State.dx, State.dy, State.nWheel, State.Buttons );
    ApplyState( State );
    // The cursor stands where the system's pointer is: summing its
    // movements alone drifts away from it at the window's edges.
    int x = 0, y = 0;
    if ( PlatformTakePointerPosition( _hWnd, x, y ) )
        SetPosition( CPoint( int( float( x ) / GetPixelsPerUnit() ), int( float( y ) / GetPixelsPerUnit() ) ) );
    return true;
}
