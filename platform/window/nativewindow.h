#ifndef PLATFORM_WINDOW_NATIVEWINDOW_H
#define PLATFORM_WINDOW_NATIVEWINDOW_H

// For platform code only: the library window behind a window handle, for
// making a rendering context on it.

#include <SDL.h>

#include "platform/window/window.h"

// Null for a null or destroyed handle.
SDL_Window* PlatformGetNativeWindow( TWindowHandle hWnd );

#endif
