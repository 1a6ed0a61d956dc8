#ifndef PLATFORM_DEVICES_DEVICES_H
#define PLATFORM_DEVICES_DEVICES_H

// The devices this platform makes for the engine's system configuration;
// the program installs them at start-up (SetDeviceFactory). Each falls back
// to its silent or null stand-in when the hardware is missing: no window
// gives the null keyboard and mouse, no audio device the silent sound bank
// and music player.

#include "system/devicefactory.h"

class CPlatformDevices : public CDeviceFactory
{
public:
    // The keyboard of the main window.
    CKeyboard* CreateKeyboard() override;
    CMouse* CreateMouse( TWindowHandle hWnd ) override;
    // On the audio device.
    CSound* CreateSound() override;
    CMusic* CreateMusic() override;
};

#endif
