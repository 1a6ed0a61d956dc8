/*
 * Implements the device factory: each call makes a new object and keeps no pointer to it. Keyboard
 * and mouse depend on a valid window, sound and music on an audio device, and a null object takes
 * the place of whatever cannot work.
 */
#include "platform/devices/devices.h"

#include "platform/devices/openalsound.h"
#include "platform/devices/streammusic.h"
#include "platform/devices/windowinput.h"
#include "platform/window/window.h"

CKeyboard* CPlatformDevices::CreateKeyboard()
{
    const TWindowHandle hWnd = PlatformGetMainWindow();
    if ( !PlatformIsWindow( hWnd ) )
        return new CNullKeyboard;
    return new CWindowKeyboard( hWnd );
}

CMouse* CPlatformDevices::CreateMouse( TWindowHandle hWnd )
{
    if ( !PlatformIsWindow( hWnd ) )
        return new CNullMouse;
    return new CWindowMouse( hWnd );
}

CSound* CPlatformDevices::CreateSound()
{
    COpenALSound* pSound = new COpenALSound;
    if ( pSound->HasDevice() )
        return pSound;
    delete pSound;
    return new CNullSound;
}

CMusic* CPlatformDevices::CreateMusic()
{
    // HasDevice can be asked only of a finished object, so the player is built first and replaced
    // by the null one if it has none.
    CStreamMusic* pMusic = new CStreamMusic;
    if ( pMusic->HasDevice() )
        return pMusic;
    delete pMusic;
    return new CNullMusic;
}
