/*
 * Holds the keyboard and mouse logic that the devices share, plus null versions that report
 * nothing. A platform device reads its hardware in Update and passes the result to ApplyEvents or
 * ApplyState, which store it for the getters and call the listeners on the way. The getters
 * therefore answer from stored state, not from the live hardware. A mouse also owns three clocks,
 * one per button, that time double clicks.
 */
#include "system/inputdevice.h"

#include <algorithm>
#include <cstring>

#include "system/clock.h"
#include "system/systemconfig.h"

CInputDevice::~CInputDevice() = default;

CPoint CInputDevice::GetPosition()
{
    return CPoint( 0, 0 );
}

bool CInputDevice::IsLeftButtonDown()
{
    return false;
}

bool CInputDevice::IsRightButtonDown()
{
    return false;
}

bool CInputDevice::IsMiddleButtonDown()
{
    return false;
}

bool CInputDevice::IsKeyDown( int )
{
    return false;
}

// ---------------------------------------------------------------- keyboard

CKeyboard::CKeyboard()
    : _Events{}, _nEvents( 0 )
{
    std::memset( _KeyTable, 0, sizeof( _KeyTable ) );
}

// Only the first event of the key counts: after a down and an up in one batch, asking for the down
// gives true and asking for the up gives false, although IsKeyDown already says false.
bool CKeyboard::IsKeyEvent( int nKey, bool bDown )
{
    for ( int i = 0; i < _nEvents; ++i )
    {
        if ( _Events[i].nKey == nKey )
            return _Events[i].bDown == bDown;
    }
    return false;
}

bool CKeyboard::IsKeyDown( int nKey )
{
    return nKey >= 0 && nKey < 256 && _KeyTable[nKey] != 0;
}

std::vector<int> CKeyboard::GetPressedKeys()
{
    return _PressedKeys;
}

// pState must hold 256 entries. Listeners are not told, and the pressed keys and stored events
// stay as they were.
void CKeyboard::SetKeyTable( const uint8_t* pState )
{
    for ( int i = 0; i < 256; ++i )
        _KeyTable[i] = pState[i] ? 1 : 0;
}

bool CKeyboard::ApplyEvents( const TKeyEvent* pEvents, int nCount )
{
    nCount = std::min( nCount, EVENT_BUFFER );
    if ( nCount <= 0 )
        return false;
    _PressedKeys.clear();
    // The whole batch is stored before any event is handled, so IsKeyEvent knows all of it even
    // when a listener asks midway.
    std::copy( pEvents, pEvents + nCount, _Events );
    _nEvents = nCount;
    for ( int i = 0; i < nCount; ++i )
    {
        const int nKey = pEvents[i].nKey;
        // Events before the bad offset have already taken effect and been announced; those after
        // it are not applied to the key table.
        if ( nKey < 0 || nKey > 255 )
            return false;
        if ( pEvents[i].bDown )
        {
            // The table changes before the listeners run, so IsKeyDown gives them the new state.
            _KeyTable[nKey] = 1;
            _PressedKeys.push_back( nKey );
            CListenerList<CKeyDownListener>::Notify( [nKey]( CKeyDownListener* p ) { p->OnKeyDown( nKey ); } );
        }
        else
        {
            _KeyTable[nKey] = 0;
            CListenerList<CKeyUpListener>::Notify( [nKey]( CKeyUpListener* p ) { p->OnKeyUp( nKey ); } );
        }
    }
    return true;
}

// Never calls ApplyEvents, so listeners added to a null keyboard hear nothing from it.
bool CNullKeyboard::Update()
{
    return false;
}

bool CNullKeyboard::IsKeyEvent( int, bool )
{
    return false;
}

bool CNullKeyboard::IsKeyDown( int )
{
    return false;
}

std::vector<int> CNullKeyboard::GetPressedKeys()
{
    return std::vector<int>();
}

// ------------------------------------------------------------------- mouse

CMouseButtonEvent CMouseButtonEvent::ForButton( int nButton, const CPoint& Position )
{
    CMouseButtonEvent Event{ CPoint( -1, -1 ), CPoint( -1, -1 ), CPoint( -1, -1 ) };
    if ( nButton == 0 )
        Event.Left = Position;
    else if ( nButton == 1 )
        Event.Right = Position;
    else
        Event.Middle = Position;
    return Event;
}

// The starting sensitivity of 5 lies outside what SetSensitivity takes and doubles movement until
// a call replaces it. The largest position starts at (0, 0), so the pointer is held there until
// SetArea is called.
CMouse::CMouse()
    : _dx( 0 ), _dy( 0 ), _nWheelDelta( 0 ), _x( 0 ), _y( 0 ), _nWheelTotal( 0 ),
      _bButtonDown{ false, false, false }, _pClocks{ nullptr, nullptr, nullptr },
      _nSensitivity( 5 ), _nWheelScale( 100 ), _nMaxX( 0 ), _nMaxY( 0 ),
      _fDoubleClickTime( 0.2 ), _nRemainderX( 0 ), _nRemainderY( 0 )
{
    // A null mouse runs this constructor too, so it also needs the system configuration to be in
    // place.
    for ( CClock*& pClock : _pClocks )
        pClock = GetSystemConfig()->CreateClock();
}

CMouse::~CMouse()
{
    for ( CClock* pClock : _pClocks )
        delete pClock;
}

bool CMouse::HandleWindowMessage( unsigned int, uintptr_t, intptr_t )
{
    return false;
}

void CMouse::SetSensitivity( int nSensitivity )
{
    if ( nSensitivity >= 1 && nSensitivity <= 4 )
        _nSensitivity = nSensitivity;
}

void CMouse::SetWheelScale( int nScale )
{
    _nWheelScale = nScale;
}

bool CMouse::IsRightButtonDown()
{
    return _bButtonDown[1];
}

bool CMouse::IsLeftButtonDown()
{
    return _bButtonDown[0];
}

bool CMouse::IsMiddleButtonDown()
{
    return _bButtonDown[2];
}

void CMouse::SetPosition( const CPoint& Position )
{
    _x = Position.x;
    _y = Position.y;
    ClampPosition();
}

// Does not move the pointer; a position outside the new area is pulled in by the next SetPosition
// or ApplyState.
void CMouse::SetArea( const CPoint& Area )
{
    _nMaxX = Area.x;
    _nMaxY = Area.y;
}

CPoint CMouse::GetMovement()
{
    return CPoint( _dx, _dy );
}

CPoint CMouse::GetPosition()
{
    return CPoint( _x, _y );
}

int CMouse::GetWheelTotal()
{
    return _nWheelScale * _nWheelTotal;
}

int CMouse::GetWheelDelta()
{
    return _nWheelScale * _nWheelDelta;
}

void CMouse::ClampPosition()
{
    // std::clamp needs its upper bound to be no less than the lower one, hence the inner max for a
    // negative area.
    _x = std::clamp( _x, 0, std::max( _nMaxX, 0 ) );
    _y = std::clamp( _y, 0, std::max( _nMaxY, 0 ) );
}

void CMouse::ApplyState( const TMouseState& State )
{
    // Adds what the last division left over, so slow movement is not lost.
    int dx = State.dx + _nRemainderX;
    int dy = State.dy + _nRemainderY;

    const int nPreviousWheel = _nWheelDelta;
    _nWheelDelta = State.nWheel;
    // Listeners hear changes of the delta, unscaled: readings of 120, 120 and 0 call OnWheel with
    // 120 once and then with 0, while the total grows by 240.
    if ( _nWheelDelta != nPreviousWheel )
    {
        const int nWheel = _nWheelDelta;
        CListenerList<CMouseWheelListener>::Notify( [nWheel]( CMouseWheelListener* p ) { p->OnWheel( nWheel ); } );
    }

    _nRemainderX = 0;
    _nRemainderY = 0;
    // Sensitivity 5 gives s = 2, so a movement of 3 becomes 6. Sensitivity 1 gives s = -2: a
    // movement of 5 becomes 2 with 1 left over, and a following 3 adds up to 4 and becomes 2.
    const int s = _nSensitivity - 3;
    if ( s > 0 )
    {
        dx *= s;
        dy *= s;
    }
    else if ( s < 0 )
    {
        _nRemainderX = dx % -s;
        _nRemainderY = dy % -s;
        dx /= -s;
        dy /= -s;
    }
    _dx = dx;
    _dy = dy;

    _nWheelTotal += _nWheelDelta;
    _x += dx;
    _y += dy;
    if ( dx != 0 || dy != 0 )
    {
        const CPoint Position( _x, _y );
        CListenerList<CMouseMoveListener>::Notify( [&Position]( CMouseMoveListener* p ) { p->OnMove( Position ); } );
    }
    // Comes before the button loop so that button events carry a position inside the area.
    ClampPosition();

    for ( int nButton = 0; nButton < 3; ++nButton )
    {
        const CMouseButtonEvent Event = CMouseButtonEvent::ForButton( nButton, CPoint( _x, _y ) );
        if ( State.Buttons[nButton] )
        {
            // Sent on each update while the button is held. The clock below looks only at the
            // first of them, when the stored state still says up.
            CListenerList<CMousePressListener>::Notify( [&Event]( CMousePressListener* p ) { p->OnPress( Event ); } );
            if ( !_bButtonDown[nButton] )
            {
                CClock* pClock = _pClocks[nButton];
                // A reading of 0 means no first click is pending. Presses at 0 and 0.15 seconds
                // make a double click, as 0.15 is within 0.2. The second press resets the clock
                // whether or not it came in time, so the press after it begins a new pair.
                if ( pClock->GetTime() == 0.0 )
                    pClock->Start();
                else
                {
                    if ( pClock->GetTime() <= _fDoubleClickTime )
                        CListenerList<CMouseDoubleClickListener>::Notify(
                            [&Event]( CMouseDoubleClickListener* p ) { p->OnDoubleClick( Event ); } );
                    pClock->Reset();
                }
            }
            _bButtonDown[nButton] = true;
        }
        else if ( _bButtonDown[nButton] )
        {
            // During OnRelease the button still reads as down, since the flag is cleared
            // afterwards.
            CListenerList<CMouseReleaseListener>::Notify( [&Event]( CMouseReleaseListener* p ) { p->OnRelease( Event ); } );
            _bButtonDown[nButton] = false;
        }
    }
}

bool CNullMouse::HandleWindowMessage( unsigned int, uintptr_t, intptr_t )
{
    return false;
}

// Never calls ApplyState, so no mouse listener is notified.
bool CNullMouse::Update()
{
    return false;
}

void CNullMouse::SetSensitivity( int )
{
}

void CNullMouse::SetWheelScale( int )
{
}

bool CNullMouse::IsRightButtonDown()
{
    return false;
}

bool CNullMouse::IsLeftButtonDown()
{
    return false;
}

bool CNullMouse::IsMiddleButtonDown()
{
    return false;
}

void CNullMouse::SetPosition( const CPoint& )
{
}

void CNullMouse::SetArea( const CPoint& )
{
}

CPoint CNullMouse::GetMovement()
{
    return CPoint( 0, 0 );
}

CPoint CNullMouse::GetPosition()
{
    return CPoint( 0, 0 );
}

int CNullMouse::GetWheelTotal()
{
    return 0;
}

int CNullMouse::GetWheelDelta()
{
    return 0;
}

void CNullMouse::ClampPosition()
{
}
