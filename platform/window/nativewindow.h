#ifndef PLATFORM_WINDOW_NATIVEWINDOW_H
#define PLATFORM_WINDOW_NATIVEWINDOW_H

// For platform code only: the library window behind a window handle, for
// making a rendering context on it.

#include <SDL.h>

#include "platform/window/window.h"

// Null for a null or destroyed handle.
SDL_Window* PlatformGetNativeWindow( TWindowHandle hWnd );

// What a rendering context that stays current on a library window between
// frames hangs on it (as the window's data of this name): the window calls
// it right before it is destroyed, so the context moves elsewhere first.
inline const char* const WINDOW_DESTROY_HOOK = "platform.destroyhook";
struct TWindowDestroyHook
{
    void ( *pFunction )( void* pContext, SDL_Window* pWindow );
    void* pContext;
};

#endif
