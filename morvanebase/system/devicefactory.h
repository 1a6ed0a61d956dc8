#ifndef MORVANE_SYSTEM_DEVICEFACTORY_H
#define MORVANE_SYSTEM_DEVICEFACTORY_H

// CDeviceFactory: makes the keyboard, mouse, sound bank and music player of
// the platform the program runs on. The program installs one at start-up;
// the system configuration makes its devices through it, and makes the
// null ones while none is installed. The engine itself never names a
// platform device.

#include "system/windowhandle.h"

class CKeyboard;
class CMouse;
class CSound;
class CMusic;

class CDeviceFactory
{
public:
    virtual ~CDeviceFactory();
    // Each device is new and owned by the caller; each falls back to its
    // null stand-in when the hardware is missing.
    virtual CKeyboard* CreateKeyboard() = 0;
    virtual CMouse* CreateMouse( TWindowHandle hWnd ) = 0;
    virtual CSound* CreateSound() = 0;
    virtual CMusic* CreateMusic() = 0;
};

// The installed factory, or null when none is.
CDeviceFactory* GetDeviceFactory();
// Installs the factory (not owned); null goes back to the null devices.
void SetDeviceFactory( CDeviceFactory* pFactory );

#endif
