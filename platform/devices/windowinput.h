#ifndef PLATFORM_DEVICES_WINDOWINPUT_H
#define PLATFORM_DEVICES_WINDOWINPUT_H

// The keyboard and mouse of a window: they read what the window's message
// pump gathered since their last update.

#include "platform/window/window.h"
#include "system/inputdevice.h"

// Reads the key events of its window, at most eight per update (the rest
// wait for the next one), after taking the window's whole key table.
class CWindowKeyboard : public CKeyboard
{
public:
    explicit CWindowKeyboard( TWindowHandle hWnd );
    bool Update() override;

private:
    TWindowHandle _hWnd;
};

// Reads its window's movement, wheel and buttons; consumes no message.
class CWindowMouse : public CMouse
{
public:
    explicit CWindowMouse( TWindowHandle hWnd );
    bool Update() override;

private:
    TWindowHandle _hWnd;
};

#endif
