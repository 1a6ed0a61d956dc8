#ifndef PLATFORM_DEVICES_H
#define PLATFORM_DEVICES_H

// The devices this platform makes for the system configuration. Each falls
// back to its silent or null stand-in when the hardware is missing: no
// window gives the null keyboard and mouse, no audio device the silent
// sound bank and music player.

#include "platform/window/window.h"

class CKeyboard;
class CMouse;
class CSound;
class CMusic;

// The keyboard of the main window.
CKeyboard* PlatformCreateKeyboard();
CMouse* PlatformCreateMouse( TWindowHandle hWnd );
CSound* PlatformCreateSound();
CMusic* PlatformCreateMusic();

#endif
