/*
 * Creates the input and sound devices, choosing a null object when the window or audio device is
 * missing, so callers get an object either way. Each call makes a new object and keeps no pointer
 * to it.
 */
#include "platform/devices.h"

#include "platform/input/windowinput.h"
#include "platform/sound/openalsound.h"
#include "platform/sound/streammusic.h"

CKeyboard* PlatformCreateKeyboard()
{
    const TWindowHandle hWnd = PlatformGetMainWindow();
    if ( !PlatformIsWindow( hWnd ) )
        return new CNullKeyboard;
    return new CWindowKeyboard( hWnd );
}

CMouse* PlatformCreateMouse( TWindowHandle hWnd )
{
    if ( !PlatformIsWindow( hWnd ) )
        return new CNullMouse;
    return new CWindowMouse( hWnd );
}

CSound* PlatformCreateSound()
{
    // Only a constructed sound object can tell whether it got a device, so it is made first and
    // thrown away if not.
    COpenALSound* pSound = new COpenALSound;
    if ( pSound->HasDevice() )
        return pSound;
    delete pSound;
    return new CNullSound;
}

CMusic* PlatformCreateMusic()
{
    CStreamMusic* pMusic = new CStreamMusic;
    if ( pMusic->HasDevice() )
        return pMusic;
    delete pMusic;
    return new CNullMusic;
}
