#ifndef PLATFORM_RENDER_GL_WINDOWHANDLEDEVICE_H
#define PLATFORM_RENDER_GL_WINDOWHANDLEDEVICE_H

// The OpenGL device on a window of the platform layer, known by its handle,
// for code that must not see the window library.

#include <cstdint>
#include <string>

#include "platform/render/renderdevice.h"
#include "platform/window/window.h"

namespace render
{
// Null with the reason in Error when the handle names no window or no
// context can be made on it; a size of 0 takes the window's client size.
IRenderDevice* CreateWindowDevice( TWindowHandle hWnd, uint32_t nWidth, uint32_t nHeight, std::string& Error );
} // namespace render

#endif
