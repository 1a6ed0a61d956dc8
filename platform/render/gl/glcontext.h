#ifndef PALANDRY_PLATFORM_RENDER_GL_GLCONTEXT_H
#define PALANDRY_PLATFORM_RENDER_GL_GLCONTEXT_H

// An OpenGL 3.3 core context the device draws with: headless through EGL
// (Mesa's software renderer, no display server), or on a window.

#include <memory>
#include <string>

namespace render
{
class IGLContext
{
public:
    virtual ~IGLContext() {}
    virtual bool MakeCurrent() = 0;
    // Makes the window's default framebuffer the one drawn into, for the
    // copy that shows a frame; false when there is no window (any more).
    virtual bool BindWindow() { return false; }
    // Shows what was drawn into the window's default framebuffer; a
    // headless context has none and does nothing.
    virtual void SwapBuffers() = 0;
    virtual void GetDrawableSize( int& nWidth, int& nHeight ) const = 0;
};

// Null, with the reason, when no context can be made.
std::unique_ptr<IGLContext> CreateHeadlessContext( std::string& Error );
} // namespace render

#endif
