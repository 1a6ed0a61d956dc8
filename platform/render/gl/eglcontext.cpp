/*
 * Makes an OpenGL 3.3 core context through EGL that needs no window. CreateHeadlessContext builds
 * the object, and its Create picks a display, a configuration, a context and, without surfaceless
 * support, a tiny surface, then makes the context current on the calling thread. A step that fails
 * sets Error and returns false, leaving whatever was made for the destructor to release.
 * MakeCurrent has to be called again before drawing once another context took over the thread.
 */
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/render/gl/glcontext.h"

namespace render
{
namespace
{
class CEGLContext : public IGLContext
{
public:
    ~CEGLContext() override
    {
        if ( _Display != EGL_NO_DISPLAY )
        {
            // Another device's context, current on this thread, stays so.
            eglBindAPI( EGL_OPENGL_API );
            // EGL only marks a context for deletion while it is current, so it is unbound first.
            if ( eglGetCurrentContext() == _Context )
                eglMakeCurrent( _Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT );
            if ( _Context != EGL_NO_CONTEXT )
                eglDestroyContext( _Display, _Context );
            if ( _Surface != EGL_NO_SURFACE )
                eglDestroySurface( _Display, _Surface );
            // The display stays initialised: it is one per process, shared
            // by every context made on it.
        }
    }

    bool Create( std::string& Error )
    {
        // Surfaceless Mesa first (no display server at all), then the default
        // display with a small pbuffer.
        if ( epoxy_has_egl_extension( EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless" ) )
            _Display = eglGetPlatformDisplayEXT( EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr );
        // The fallback also serves when a surfaceless display was found but does not initialise.
        if ( _Display == EGL_NO_DISPLAY || !eglInitialize( _Display, nullptr, nullptr ) )
        {
            _Display = eglGetDisplay( EGL_DEFAULT_DISPLAY );
            if ( _Display == EGL_NO_DISPLAY || !eglInitialize( _Display, nullptr, nullptr ) )
            {
                // Tells the destructor that there is no display to make calls on.
                _Display = EGL_NO_DISPLAY;
                Error = "no EGL display";
                return false;
            }
        }
        if ( !eglBindAPI( EGL_OPENGL_API ) )
        {
            Error = "EGL cannot bind OpenGL";
            return false;
        }
        // The device draws into its own framebuffer: any configuration that
        // renders OpenGL will do (surfaceless ones have no surface type).
        const bool bSurfaceless = epoxy_has_egl_extension( _Display, "EGL_KHR_surfaceless_context" );
        // A surface type of 0 asks for no surface bits, so configurations without any still match.
        const EGLint ConfigAttributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                            bSurfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE };
        EGLConfig Config = nullptr;
        EGLint nConfigs = 0;
        if ( !eglChooseConfig( _Display, ConfigAttributes, &Config, 1, &nConfigs ) || nConfigs < 1 )
        {
            Error = "no EGL configuration for OpenGL";
            return false;
        }
        // CGLDevice::Initialise turns down anything below 3.3, and the fixed-function shaders
        // start with "#version 330 core".
        const EGLint ContextAttributes[] = { EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                             EGL_NONE };
        _Context = eglCreateContext( _Display, Config, EGL_NO_CONTEXT, ContextAttributes );
        if ( _Context == EGL_NO_CONTEXT )
        {
            Error = "no OpenGL 3.3 core context";
            return false;
        }
        // Without the extension the context is given a surface to be current on; one pixel is
        // enough, as the device draws into framebuffer objects.
        if ( !bSurfaceless )
        {
            const EGLint PbufferAttributes[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
            _Surface = eglCreatePbufferSurface( _Display, Config, PbufferAttributes );
        }
        if ( !MakeCurrent() )
        {
            Error = "the OpenGL context cannot be made current";
            return false;
        }
        return true;
    }

    bool MakeCurrent() override
    {
        // What is current is asked of this thread's OpenGL binding.
        eglBindAPI( EGL_OPENGL_API );
        // Skips a needless switch, since eglMakeCurrent can flush the current context. Asking for
        // the draw surface is enough, because the same surface is given for reading.
        if ( eglGetCurrentContext() == _Context && eglGetCurrentSurface( EGL_DRAW ) == _Surface )
            return true;
        return eglMakeCurrent( _Display, _Surface, _Surface, _Context ) == EGL_TRUE;
    }
    void SwapBuffers() override {}
    // No size is needed: BindWindow stays false for this class, so CGLDevice::Present never
    // reaches ShowInWindow, which asks for it.
    void GetDrawableSize( int& nWidth, int& nHeight ) const override { nWidth = nHeight = 0; }

private:
    EGLDisplay _Display = EGL_NO_DISPLAY;
    EGLContext _Context = EGL_NO_CONTEXT;
    EGLSurface _Surface = EGL_NO_SURFACE;
};
} // namespace

std::unique_ptr<IGLContext> CreateHeadlessContext( std::string& Error )
{
    auto pContext = std::make_unique<CEGLContext>();
    if ( !pContext->Create( Error ) )
        return nullptr;
    return pContext;
}
} // namespace render
