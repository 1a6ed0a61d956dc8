#ifndef PALANDRY_TESTS_CLIENT_XWINDOWPIXELS_H
#define PALANDRY_TESTS_CLIENT_XWINDOWPIXELS_H

// Reads what the X server shows in a top-level window, by its title: the
// pixels a player sees, not the drawing device's buffers. Xlib is loaded
// at run time, so the tests need no link of their own to it.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/image.h"

namespace xpixels
{

struct SShot
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> Pixels; // 0x00RRGGBB, rows from the top

    uint32_t At( int x, int y ) const { return Pixels[size_t( y ) * size_t( nWidth ) + size_t( x )]; }
    // The mean of each channel over a rectangle.
    uint32_t Mean( int x0, int y0, int x1, int y1 ) const
    {
        uint64_t r = 0, g = 0, b = 0, n = 0;
        for ( int y = y0; y < y1; ++y )
            for ( int x = x0; x < x1; ++x, ++n )
            {
                const uint32_t p = At( x, y );
                r += ( p >> 16 ) & 0xFF;
                g += ( p >> 8 ) & 0xFF;
                b += p & 0xFF;
            }
        if ( !n )
            return 0;
        return uint32_t( ( r / n ) << 16 | ( g / n ) << 8 | ( b / n ) );
    }
};

// Keeps a shot as a PNG picture; false when it cannot be written.
inline bool SaveShot( const SShot& Shot, const std::filesystem::path& File )
{
    SImage Image;
    Image.nWidth = uint32_t( Shot.nWidth );
    Image.nHeight = uint32_t( Shot.nHeight );
    Image.Pixels = Shot.Pixels;
    for ( uint32_t& Pixel : Image.Pixels )
        Pixel |= 0xFF000000;
    std::filesystem::create_directories( File.parent_path() );
    std::string Error;
    return image::WritePNG( File.string(), Image, Error );
}

// Within the tolerance on every channel.
inline bool Near( uint32_t a, uint32_t b, int nTolerance )
{
    for ( int nShift : { 0, 8, 16 } )
        if ( std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) > nTolerance )
            return false;
    return true;
}

class CXDisplay
{
public:
    CXDisplay()
    {
        _pLibrary = dlopen( "libX11.so.6", RTLD_NOW | RTLD_LOCAL );
        if ( !_pLibrary )
            return;
        Load( _OpenDisplay, "XOpenDisplay" );
        Load( _CloseDisplay, "XCloseDisplay" );
        Load( _QueryTree, "XQueryTree" );
        Load( _FetchName, "XFetchName" );
        Load( _Free, "XFree" );
        Load( _GetWindowAttributes, "XGetWindowAttributes" );
        Load( _GetImage, "XGetImage" );
        Load( _Sync, "XSync" );
        Load( _SetErrorHandler, "XSetErrorHandler" );
        if ( _OpenDisplay )
            _pDisplay = _OpenDisplay( nullptr );
    }
    ~CXDisplay()
    {
        if ( _pDisplay )
            _CloseDisplay( _pDisplay );
        if ( _pLibrary )
            dlclose( _pLibrary );
    }
    CXDisplay( const CXDisplay& ) = delete;
    CXDisplay& operator=( const CXDisplay& ) = delete;

    bool IsOpen() const { return _pDisplay != nullptr; }

    // The viewable window of the title, searched from the root; 0 when none.
    Window FindWindow( const std::string& Title )
    {
        if ( !_pDisplay )
            return 0;
        const CQuietErrors Quiet( *this );
        _Sync( _pDisplay, False );
        return Find( DefaultRootWindow( _pDisplay ), Title );
    }

    // The window's pixels as the server shows them; false when it is not
    // viewable (unmapped) or cannot be read.
    bool Grab( Window hWindow, SShot& Shot )
    {
        if ( !_pDisplay )
            return false;
        const CQuietErrors Quiet( *this );
        XWindowAttributes Attributes;
        if ( !hWindow || !_GetWindowAttributes( _pDisplay, hWindow, &Attributes ) ||
             Attributes.map_state != IsViewable )
            return false;
        XImage* pImage = _GetImage( _pDisplay, hWindow, 0, 0, unsigned( Attributes.width ),
                                    unsigned( Attributes.height ), AllPlanes, ZPixmap );
        if ( !pImage || Quiet.Failed() )
        {
            if ( pImage )
                pImage->f.destroy_image( pImage );
            return false;
        }
        Shot.nWidth = Attributes.width;
        Shot.nHeight = Attributes.height;
        Shot.Pixels.resize( size_t( Shot.nWidth ) * size_t( Shot.nHeight ) );
        for ( int y = 0; y < Shot.nHeight; ++y )
            for ( int x = 0; x < Shot.nWidth; ++x )
                Shot.Pixels[size_t( y ) * size_t( Shot.nWidth ) + size_t( x )] =
                    uint32_t( pImage->f.get_pixel( pImage, x, y ) ) & 0xFFFFFF;
        pImage->f.destroy_image( pImage );
        return true;
    }

private:
    // Windows of another process come and go while they are searched and
    // read (a window gone between listing and reading is a BadWindow): the
    // errors are counted instead of ending the program, as Xlib's default
    // handler does.
    class CQuietErrors
    {
    public:
        explicit CQuietErrors( CXDisplay& X ) : _X( X ), _nErrorsBefore( ErrorCount() )
        {
            if ( _X._SetErrorHandler )
                _pPrevious = _X._SetErrorHandler( &CountError );
        }
        ~CQuietErrors()
        {
            if ( !_X._SetErrorHandler )
                return;
            _X._Sync( _X._pDisplay, False );
            _X._SetErrorHandler( _pPrevious );
        }
        CQuietErrors( const CQuietErrors& ) = delete;
        CQuietErrors& operator=( const CQuietErrors& ) = delete;
        bool Failed() const
        {
            _X._Sync( _X._pDisplay, False );
            return ErrorCount() != _nErrorsBefore;
        }

    private:
        static int& ErrorCount()
        {
            static int nErrors = 0;
            return nErrors;
        }
        static int CountError( Display*, XErrorEvent* )
        {
            ++ErrorCount();
            return 0;
        }
        CXDisplay& _X;
        int _nErrorsBefore;
        int ( *_pPrevious )( Display*, XErrorEvent* ) = nullptr;
    };

    template <class F>
    void Load( F& Function, const char* pName )
    {
        Function = reinterpret_cast<F>( dlsym( _pLibrary, pName ) );
    }
    Window Find( Window hWindow, const std::string& Title )
    {
        char* pName = nullptr;
        if ( _FetchName( _pDisplay, hWindow, &pName ) && pName )
        {
            const bool bMatch = Title == pName;
            _Free( pName );
            XWindowAttributes Attributes;
            if ( bMatch && _GetWindowAttributes( _pDisplay, hWindow, &Attributes ) && Attributes.map_state == IsViewable )
                return hWindow;
        }
        Window hRoot = 0, hParent = 0;
        Window* pChildren = nullptr;
        unsigned int nChildren = 0;
        if ( !_QueryTree( _pDisplay, hWindow, &hRoot, &hParent, &pChildren, &nChildren ) )
            return 0;
        Window hFound = 0;
        for ( unsigned int i = 0; i < nChildren && !hFound; ++i )
            hFound = Find( pChildren[i], Title );
        if ( pChildren )
            _Free( pChildren );
        return hFound;
    }

    void* _pLibrary = nullptr;
    Display* _pDisplay = nullptr;
    Display* ( *_OpenDisplay )( const char* ) = nullptr;
    int ( *_CloseDisplay )( Display* ) = nullptr;
    Status ( *_QueryTree )( Display*, Window, Window*, Window*, Window**, unsigned int* ) = nullptr;
    Status ( *_FetchName )( Display*, Window, char** ) = nullptr;
    int ( *_Free )( void* ) = nullptr;
    Status ( *_GetWindowAttributes )( Display*, Window, XWindowAttributes* ) = nullptr;
    XImage* ( *_GetImage )( Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int ) = nullptr;
    int ( *_Sync )( Display*, Bool ) = nullptr;
    using FErrorHandler = int ( * )( Display*, XErrorEvent* );
    FErrorHandler ( *_SetErrorHandler )( FErrorHandler ) = nullptr;
};

} // namespace xpixels

#endif
