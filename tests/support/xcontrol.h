/*
 * Looks up the Xlib calls with dlsym and opens a display connection of its own. A failure on the
 * way leaves _pDisplay null, so callers check IsOpen() before Resize() or MovePointer(), which
 * don't check it themselves.
 */
#ifndef PALANDRY_TESTS_SUPPORT_XCONTROL_H
#define PALANDRY_TESTS_SUPPORT_XCONTROL_H

// What a test asks of the X server beyond reading pixels: resizing a window
// and moving the pointer, as a window manager and a person's hand do.

#include <X11/Xlib.h>
#include <dlfcn.h>

// Loaded at run time, as the pixel reader is.
class CXControl
{
public:
    CXControl()
    {
        _pLibrary = dlopen( "libX11.so.6", RTLD_NOW | RTLD_LOCAL );
        if ( !_pLibrary )
            return;
        _Open = reinterpret_cast<decltype( _Open )>( dlsym( _pLibrary, "XOpenDisplay" ) );
        _Close = reinterpret_cast<decltype( _Close )>( dlsym( _pLibrary, "XCloseDisplay" ) );
        _Resize = reinterpret_cast<decltype( _Resize )>( dlsym( _pLibrary, "XResizeWindow" ) );
        _Warp = reinterpret_cast<decltype( _Warp )>( dlsym( _pLibrary, "XWarpPointer" ) );
        _Sync = reinterpret_cast<decltype( _Sync )>( dlsym( _pLibrary, "XSync" ) );
        // All five or nothing: an open display implies that every pointer is set. The null name
        // makes Xlib use DISPLAY, which must be set by now.
        if ( _Open && _Close && _Resize && _Warp && _Sync )
            _pDisplay = _Open( nullptr );
    }
    ~CXControl()
    {
        // The connection goes first, since _Close points into the library.
        if ( _pDisplay )
            _Close( _pDisplay );
        if ( _pLibrary )
            dlclose( _pLibrary );
    }
    CXControl( const CXControl& ) = delete;
    CXControl& operator=( const CXControl& ) = delete;
    bool IsOpen() const { return _pDisplay != nullptr; }
    void Resize( Window hWindow, int w, int h )
    {
        _Resize( _pDisplay, hWindow, unsigned( w ), unsigned( h ) );
        // Xlib buffers requests; XSync sends them and waits until the server has processed them.
        // False keeps queued events.
        _Sync( _pDisplay, False );
    }
    void MovePointer( Window hWindow, int x, int y )
    {
        // With no source window the move is unconditional, and x and y count from hWindow's
        // origin.
        _Warp( _pDisplay, 0, hWindow, 0, 0, 0, 0, x, y );
        _Sync( _pDisplay, False );
    }

private:
    void* _pLibrary = nullptr;
    Display* _pDisplay = nullptr;
    Display* ( *_Open )( const char* ) = nullptr;
    int ( *_Close )( Display* ) = nullptr;
    int ( *_Resize )( Display*, Window, unsigned, unsigned ) = nullptr;
    int ( *_Warp )( Display*, Window, Window, int, int, unsigned, unsigned, int, int ) = nullptr;
    int ( *_Sync )( Display*, Bool ) = nullptr;
};

#endif
