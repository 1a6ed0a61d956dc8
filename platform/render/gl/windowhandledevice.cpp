#include "platform/render/gl/windowhandledevice.h"

#include <algorithm>
#include <vector>

#include "platform/render/gl/gldevice.h"
#include "platform/window/nativewindow.h"

namespace render
{
IRenderDevice* CreateWindowDevice( TWindowHandle hWnd, uint32_t nWidth, uint32_t nHeight, std::string& Error )
{
    // The handle is asked again at every frame: a closed window is gone.
    CGLDevice* pDevice =
        CreateWindowDevice( [hWnd] { return PlatformGetNativeWindow( hWnd ); }, nWidth, nHeight, Error );
    if ( pDevice )
    {
        // The window shows on the main display: its modes are the adapter's.
        std::vector<SDisplayMode> Modes;
        for ( const TDisplayModeInfo& Mode : PlatformListDisplayModes() )
            Modes.push_back( SDisplayMode{ uint32_t( Mode.nWidth ), uint32_t( Mode.nHeight ),
                                           uint32_t( std::max( Mode.nRefreshRate, 0 ) ) } );
        pDevice->SetAdapterModes( std::move( Modes ) );
    }
    return pDevice;
}
} // namespace render
