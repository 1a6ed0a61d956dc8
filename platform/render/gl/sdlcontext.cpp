// The device's context on a window of the application (SDL), for the screen.

#include <SDL.h>

#include <algorithm>

#include "platform/render/gl/glcontext.h"
#include "platform/render/gl/gldevice.h"

namespace render
{
namespace
{
class CSDLContext : public IGLContext
{
public:
    CSDLContext( SDL_Window* pWindow, bool bOwnsWindow ) : _pWindow( pWindow ), _bOwnsWindow( bOwnsWindow ) {}
    ~CSDLContext() override
    {
        if ( _Context )
            SDL_GL_DeleteContext( _Context );
        if ( _bOwnsWindow )
        {
            SDL_DestroyWindow( _pWindow );
            SDL_QuitSubSystem( SDL_INIT_VIDEO );
        }
    }
    bool Create( std::string& Error )
    {
        SDL_GL_SetAttribute( SDL_GL_CONTEXT_MAJOR_VERSION, 3 );
        SDL_GL_SetAttribute( SDL_GL_CONTEXT_MINOR_VERSION, 3 );
        SDL_GL_SetAttribute( SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE );
        _Context = SDL_GL_CreateContext( _pWindow );
        if ( !_Context )
        {
            Error = SDL_GetError();
            return false;
        }
        // One frame per display refresh, as the device presents.
        SDL_GL_SetSwapInterval( 1 );
        return MakeCurrent();
    }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent( _pWindow, _Context ) == 0; }
    void SwapBuffers() override { SDL_GL_SwapWindow( _pWindow ); }
    bool HasWindow() const override { return true; }
    void GetDrawableSize( int& nWidth, int& nHeight ) const override
    {
        SDL_GL_GetDrawableSize( _pWindow, &nWidth, &nHeight );
    }

private:
    SDL_Window* _pWindow;
    bool _bOwnsWindow;
    SDL_GLContext _Context = nullptr;
};
} // namespace

IRenderDevice* CreateWindowDevice( SDL_Window* pWindow, uint32_t nWidth, uint32_t nHeight, std::string& Error )
{
    auto pContext = std::make_unique<CSDLContext>( pWindow, false );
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
    SDL_GL_SetAttribute( SDL_GL_CONTEXT_MAJOR_VERSION, 3 );
    SDL_GL_SetAttribute( SDL_GL_CONTEXT_MINOR_VERSION, 3 );
    SDL_GL_SetAttribute( SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE );
    SDL_Window* pWindow = SDL_CreateWindow( pTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int( nWidth ),
                                            int( nHeight ), SDL_WINDOW_OPENGL );
    if ( !pWindow )
    {
        Error = SDL_GetError();
        SDL_QuitSubSystem( SDL_INIT_VIDEO );
        return nullptr;
    }
    auto pContext = std::make_unique<CSDLContext>( pWindow, true );
    if ( !pContext->Create( Error ) )
        return nullptr;
    return CGLDevice::Create( std::move( pContext ), nWidth, nHeight, Error );
}
} // namespace render
