#ifndef MORVANE_SYSTEM_INPUTDEVICE_H
#define MORVANE_SYSTEM_INPUTDEVICE_H

// The keyboard and the mouse. The application owns one of each and hands
// them to the current state, which updates them once per frame before its
// widgets read keys, positions and buttons.
//
// Key codes are keyboard scan offsets (0 to 255, see KEY_* below), not the
// virtual-key codes of window messages. The platform layer turns its own
// events into raw states and hands them to the shared logic of the base
// classes (CKeyboard::ApplyEvents, CMouse::ApplyState), so every device
// behaves alike.

#include <cstdint>
#include <vector>

#include "foundation/listenerlist.h"
#include "foundation/point.h"

class CClock;

// Keyboard scan offsets of the keys the game and its tests name.
enum EKeyOffset
{
    KEY_ESCAPE = 0x01, KEY_1 = 0x02, KEY_0 = 0x0B, KEY_BACK = 0x0E, KEY_TAB = 0x0F,
    KEY_Q = 0x10, KEY_W = 0x11, KEY_E = 0x12, KEY_R = 0x13, KEY_RETURN = 0x1C,
    KEY_LCONTROL = 0x1D, KEY_A = 0x1E, KEY_S = 0x1F, KEY_D = 0x20, KEY_LSHIFT = 0x2A,
    KEY_Z = 0x2C, KEY_RSHIFT = 0x36, KEY_LMENU = 0x38, KEY_SPACE = 0x39, KEY_F1 = 0x3B,
    KEY_NUMPADENTER = 0x9C, KEY_RCONTROL = 0x9D, KEY_RMENU = 0xB8, KEY_PAUSE = 0xC5,
    KEY_HOME = 0xC7, KEY_UP = 0xC8, KEY_PRIOR = 0xC9, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD,
    KEY_END = 0xCF, KEY_DOWN = 0xD0, KEY_NEXT = 0xD1, KEY_INSERT = 0xD2, KEY_DELETE = 0xD3
};

// What every input device answers; a device answers what concerns it and
// false or (0, 0) for the rest.
class CInputDevice
{
public:
    virtual ~CInputDevice();
    // Reads the device once; false when nothing could be read.
    virtual bool Update() = 0;
    bool Poll() { return Update(); }

    virtual CPoint GetPosition();
    virtual bool IsLeftButtonDown();
    virtual bool IsRightButtonDown();
    virtual bool IsMiddleButtonDown();
    virtual bool IsKeyDown( int nKey );
};

class CKeyDownListener
{
public:
    virtual ~CKeyDownListener() {}
    virtual void OnKeyDown( int nKey ) = 0;
};

class CKeyUpListener
{
public:
    virtual ~CKeyUpListener() {}
    virtual void OnKeyUp( int nKey ) = 0;
};

// One buffered key event: the key's scan offset and whether it went down.
struct TKeyEvent
{
    int nKey;
    bool bDown;
};

class CKeyboard : public CInputDevice,
                  public CListenerList<CKeyDownListener>,
                  public CListenerList<CKeyUpListener>
{
public:
    // The most events one update takes from the device.
    static constexpr int EVENT_BUFFER = 8;

    CKeyboard();
    using CListenerList<CKeyDownListener>::AddListener;
    using CListenerList<CKeyDownListener>::RemoveListener;
    using CListenerList<CKeyUpListener>::AddListener;
    using CListenerList<CKeyUpListener>::RemoveListener;

    // Whether the first event of the last update that delivered events for
    // the key was a key-down (bDown) or a key-up (!bDown).
    virtual bool IsKeyEvent( int nKey, bool bDown );
    bool IsKeyDown( int nKey ) override;
    // The keys that went down in the last update that delivered events, in
    // event order.
    virtual std::vector<int> GetPressedKeys();

protected:
    // Rebuilds the whole key table from a 256-entry state (nonzero = down).
    void SetKeyTable( const uint8_t* pState );
    // Handles up to EVENT_BUFFER events: marks keys, fills the pressed keys
    // and tells the listeners. An offset above 255 ends it with false. No
    // events: false, and the last delivered events stay.
    bool ApplyEvents( const TKeyEvent* pEvents, int nCount );

private:
    std::vector<int> _PressedKeys;
    TKeyEvent _Events[EVENT_BUFFER];
    int _nEvents;
    uint8_t _KeyTable[256];
};

// No keyboard: nothing is ever down.
class CNullKeyboard : public CKeyboard
{
public:
    bool Update() override;
    bool IsKeyEvent( int nKey, bool bDown ) override;
    bool IsKeyDown( int nKey ) override;
    std::vector<int> GetPressedKeys() override;
};

// The three button positions of a mouse event: left, right, middle. The
// button concerned holds the mouse position, the others (-1, -1).
struct CMouseButtonEvent
{
    CPoint Left;
    CPoint Right;
    CPoint Middle;
    // An event of button 0 (left), 1 (right) or 2 (middle) at the position.
    static CMouseButtonEvent ForButton( int nButton, const CPoint& Position );
};

class CMousePressListener
{
public:
    virtual ~CMousePressListener() {}
    virtual void OnPress( const CMouseButtonEvent& Event ) = 0;
};

class CMouseReleaseListener
{
public:
    virtual ~CMouseReleaseListener() {}
    virtual void OnRelease( const CMouseButtonEvent& Event ) = 0;
};

class CMouseDoubleClickListener
{
public:
    virtual ~CMouseDoubleClickListener() {}
    virtual void OnDoubleClick( const CMouseButtonEvent& Event ) = 0;
};

class CMouseMoveListener
{
public:
    virtual ~CMouseMoveListener() {}
    virtual void OnMove( CPoint Position ) = 0;
};

class CMouseWheelListener
{
public:
    virtual ~CMouseWheelListener() {}
    virtual void OnWheel( int nWheel ) = 0;
};

// The raw state a mouse reads once per update: movement since the last
// read, wheel movement (120 a notch) and the three buttons.
struct TMouseState
{
    int dx = 0;
    int dy = 0;
    int nWheel = 0;
    bool Buttons[3] = { false, false, false };
};

class CMouse : public CInputDevice,
               public CListenerList<CMousePressListener>,
               public CListenerList<CMouseReleaseListener>,
               public CListenerList<CMouseDoubleClickListener>,
               public CListenerList<CMouseMoveListener>,
               public CListenerList<CMouseWheelListener>
{
public:
    // Makes the three double-click clocks through the system configuration.
    CMouse();
    ~CMouse() override;
    CMouse( const CMouse& ) = delete;
    CMouse& operator=( const CMouse& ) = delete;

    using CListenerList<CMousePressListener>::AddListener;
    using CListenerList<CMousePressListener>::RemoveListener;
    using CListenerList<CMouseReleaseListener>::AddListener;
    using CListenerList<CMouseReleaseListener>::RemoveListener;
    using CListenerList<CMouseDoubleClickListener>::AddListener;
    using CListenerList<CMouseDoubleClickListener>::RemoveListener;
    using CListenerList<CMouseMoveListener>::AddListener;
    using CListenerList<CMouseMoveListener>::RemoveListener;
    using CListenerList<CMouseWheelListener>::AddListener;
    using CListenerList<CMouseWheelListener>::RemoveListener;

    // A window message offered by the application; true when consumed.
    virtual bool HandleWindowMessage( unsigned int nMessage, uintptr_t wParam, intptr_t lParam );
    // Only 1 to 4 are taken; other values are ignored.
    virtual void SetSensitivity( int nSensitivity );
    virtual void SetWheelScale( int nScale );
    bool IsRightButtonDown() override;
    bool IsLeftButtonDown() override;
    bool IsMiddleButtonDown() override;
    virtual void SetPosition( const CPoint& Position );
    // The largest x and y the position may take (inclusive).
    virtual void SetArea( const CPoint& Area );
    // How many of the window's pixels one unit of the position is: the
    // pointer's place in the window is divided by it.
    void SetPixelsPerUnit( float fPixels ) { _fPixelsPerUnit = fPixels > 0.0f ? fPixels : 1.0f; }
    float GetPixelsPerUnit() const { return _fPixelsPerUnit; }
    virtual CPoint GetMovement();
    CPoint GetPosition() override;
    // Wheel scale times the sum of all wheel movements.
    virtual int GetWheelTotal();
    // Wheel scale times the wheel movement of the last update.
    virtual int GetWheelDelta();
    virtual void ClampPosition();

    int GetSensitivity() const { return _nSensitivity; }

protected:
    // One update from a raw state: sensitivity, wheel, movement, clamping,
    // buttons, double clicks and every notification.
    void ApplyState( const TMouseState& State );

    int _dx, _dy;
    int _nWheelDelta;
    int _x, _y;
    int _nWheelTotal;
    bool _bButtonDown[3];
    CClock* _pClocks[3];
    int _nSensitivity;
    int _nWheelScale;
    int _nMaxX, _nMaxY;
    double _fDoubleClickTime;
    int _nRemainderX, _nRemainderY;
    float _fPixelsPerUnit = 1.0f;
};

// No mouse: nothing moves, nothing is pressed, no message is consumed.
class CNullMouse : public CMouse
{
public:
    bool HandleWindowMessage( unsigned int nMessage, uintptr_t wParam, intptr_t lParam ) override;
    bool Update() override;
    void SetSensitivity( int nSensitivity ) override;
    void SetWheelScale( int nScale ) override;
    bool IsRightButtonDown() override;
    bool IsLeftButtonDown() override;
    bool IsMiddleButtonDown() override;
    void SetPosition( const CPoint& Position ) override;
    void SetArea( const CPoint& Area ) override;
    CPoint GetMovement() override;
    CPoint GetPosition() override;
    int GetWheelTotal() override;
    int GetWheelDelta() override;
    void ClampPosition() override;
};

#endif
