#include "platform/render/gl/windowhandledevice.h"

#include "platform/render/gl/gldevice.h"
#include "platform/window/nativewindow.h"

namespace render
{
IRenderDevice* CreateWindowDevice( TWindowHandle hWnd, uint32_t nWidth, uint32_t nHeight, std::string& Error )
{
    // The handle is asked again at every frame: a closed window is gone.
    return CreateWindowDevice( [hWnd] { return PlatformGetNativeWindow( hWnd ); }, nWidth, nHeight, Error );
}
} // namespace render
