// The device's context on a window of the application (SDL), for the screen.
//
// The device draws into its own framebuffer and needs the application's
// window only to show a frame. The context starts current on a small hidden
// window of its own and stays on the application's window once it has shown
// a frame there: moving between the two at every frame makes the software
// renderer build the window's buffers anew each time, which costs more than
// drawing the frame. The application may destroy its window (the player
// closed it) before the device goes, which must then still find a current
// context: the window calls back right before it goes, and the context
// moves back to its own.

#include <SDL.h>

#include <algorithm>
#include <functional>

#include "platform/render/gl/glcontext.h"
#include "platform/render/gl/gldevice.h"
#include "platform/window/nativewindow.h"

namespace render
{
namespace
{
void AskForCoreContext()
{
    SDL_GL_SetAttribute( SDL_GL_CONTEXT_MAJOR_VERSION, 3 );
    SDL_GL_SetAttribute( SDL_GL_CONTEXT_MINOR_VERSION, 3 );
    SDL_GL_SetAttribute( SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE );
}

class CSDLContext : public IGLContext
{
public:
    // GetWindow answers the window while it exists, then null. An owned
    // window is destroyed with the context.
    CSDLContext( std::function<SDL_Window*()> GetWindow, SDL_Window* pOwnedWindow )
        : _GetWindow( std::move( GetWindow ) ), _pOwnedWindow( pOwnedWindow )
    {
    }
    ~CSDLContext() override
    {
        LeaveWindow();
        if ( _Context )
        {
            SDL_GL_MakeCurrent( _pOffscreen, nullptr );
            SDL_GL_DeleteContext( _Context );
        }
        if ( _pOffscreen )
            SDL_DestroyWindow( _pOffscreen );
        if ( _pOwnedWindow )
            SDL_DestroyWindow( _pOwnedWindow );
        // The owner of a window of its own started the video once for it.
        if ( _pOwnedWindow || _bStartedVideo )
            SDL_QuitSubSystem( SDL_INIT_VIDEO );
    }
    bool Create( std::string& Error )
    {
        SDL_Window* pWindow = _GetWindow();
        if ( !pWindow )
        {
            Error = "no window for the device";
            return false;
        }
        if ( !_pOwnedWindow )
        {
            if ( SDL_InitSubSystem( SDL_INIT_VIDEO ) != 0 )
            {
                Error = SDL_GetError();
                return false;
            }
            _bStartedVideo = true;
        }
        AskForCoreContext();
        _pOffscreen = SDL_CreateWindow( "", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN );
        if ( !_pOffscreen )
        {
            Error = SDL_GetError();
            return false;
        }
        _Context = SDL_GL_CreateContext( pWindow );
        if ( !_Context )
        {
            Error = SDL_GetError();
            return false;
        }
        // One frame per display refresh, as the device presents.
        SDL_GL_SetSwapInterval( 1 );
        if ( !MakeCurrent() )
        {
            Error = SDL_GetError();
            return false;
        }
        return true;
    }
    bool MakeCurrent() override
    {
        LeaveWindow();
        return SDL_GL_MakeCurrent( _pOffscreen, _Context ) == 0;
    }
    bool BindWindow() override
    {
        SDL_Window* pWindow = _GetWindow();
        if ( !pWindow )
        {
            // Gone without a word: the context must not stay on it.
            if ( _pOnWindow )
                MakeCurrent();
            return false;
        }
        if ( pWindow == _pOnWindow )
            return true;
        LeaveWindow();
        if ( SDL_GL_MakeCurrent( pWindow, _Context ) != 0 )
        {
            MakeCurrent();
            return false;
        }
        _pOnWindow = pWindow;
        SDL_SetWindowData( pWindow, WINDOW_DESTROY_HOOK, &_Hook );
        return true;
    }
    void SwapBuffers() override
    {
        if ( _pOnWindow && _pOnWindow == _GetWindow() )
            SDL_GL_SwapWindow( _pOnWindow );
    }
    void GetDrawableSize( int& nWidth, int& nHeight ) const override
    {
        nWidth = nHeight = 0;
        if ( SDL_Window* pWindow = _GetWindow() )
            SDL_GL_GetDrawableSize( pWindow, &nWidth, &nHeight );
    }

private:
    // Off the application's window, whose hook goes with it.
    void LeaveWindow()
    {
        if ( !_pOnWindow )
            return;
        if ( _pOnWindow == _GetWindow() )
            SDL_SetWindowData( _pOnWindow, WINDOW_DESTROY_HOOK, nullptr );
        _pOnWindow = nullptr;
    }
    static void BeforeWindowGoes( void* pContext, SDL_Window* pWindow )
    {
        CSDLContext* pThis = static_cast<CSDLContext*>( pContext );
        if ( pThis->_pOnWindow != pWindow )
            return;
        SDL_SetWindowData( pWindow, WINDOW_DESTROY_HOOK, nullptr );
        pThis->_pOnWindow = nullptr;
        SDL_GL_MakeCurrent( pThis->_pOffscreen, pThis->_Context );
    }

    std::function<SDL_Window*()> _GetWindow;
    SDL_Window* _pOwnedWindow;
    SDL_Window* _pOffscreen = nullptr;
    SDL_GLContext _Context = nullptr;
    bool _bStartedVideo = false;
    SDL_Window* _pOnWindow = nullptr; // the application's window, while the context is current on it
    TWindowDestroyHook _Hook = { &CSDLContext::BeforeWindowGoes, this };
};
} // namespace

CGLDevice* CreateWindowDevice( std::function<SDL_Window*()> GetWindow, uint32_t nWidth, uint32_t nHeight,
                               std::string& Error )
{
    auto pContext = std::make_unique<CSDLContext>( std::move( GetWindow ), nullptr );
    if ( !pContext->Create( Error ) )
        return nullptr;
    if ( nWidth == 0 || nHeight == 0 )
    {
        // Windowed: a back buffer of the window's client size.
        int w = 0, h = 0;
        pContext->GetDrawableSize( w, h );
        nWidth = uint32_t( std::max( w, 1 ) );
        nHeight = uint32_t( std::max( h, 1 ) );
    }
    return CGLDevice::Create( std::move( pContext ), nWidth, nHeight, Error );
}

CGLDevice* CreateDeviceWithWindow( const char* pTitle, uint32_t nWidth, uint32_t nHeight, std::string& Error )
{
    if ( SDL_InitSubSystem( SDL_INIT_VIDEO ) != 0 )
    {
        Error = SDL_GetError();
        return nullptr;
    }
    AskForCoreContext();
    SDL_Window* pWindow = SDL_CreateWindow( pTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int( nWidth ),
                                            int( nHeight ), SDL_WINDOW_OPENGL );
    if ( !pWindow )
    {
        Error = SDL_GetError();
        SDL_QuitSubSystem( SDL_INIT_VIDEO );
        return nullptr;
    }
    auto pContext = std::make_unique<CSDLContext>( [pWindow] { return pWindow; }, pWindow );
    if ( !pContext->Create( Error ) )
        return nullptr;
    return CGLDevice::Create( std::move( pContext ), nWidth, nHeight, Error );
}
} // namespace render
