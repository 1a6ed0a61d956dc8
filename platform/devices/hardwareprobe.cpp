#include "platform/devices/hardwareprobe.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/log.h"
#include "platform/render/gl/gldevice.h"

namespace render
{
namespace
{
// The dedicated video memory, in KiB, of drivers that tell it (NVIDIA's and
// several of Mesa's).
constexpr GLenum GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX = 0x9047;
// The free memory of the texture pool, in KiB (AMD's and Mesa's radeon
// drivers): the first of its four numbers is the total free.
constexpr GLenum TEXTURE_FREE_MEMORY_ATI = 0x87FC;
// What a device of the Direct3D 9 kind holds at most: texture stages and
// the fixed-function stages of our shader.
constexpr int MAX_TEXTURE_STAGES = 8;
} // namespace

THardwareCaps CGLHardwareProbe::Probe()
{
    THardwareCaps Caps;
    std::string Error;
    // The size of the detection's own small window.
    std::unique_ptr<CGLDevice, void ( * )( CGLDevice* )> pDevice( CGLDevice::CreateHeadless( 128, 128, Error ),
                                                                  []( CGLDevice* p ) { p->Release(); } );
    if ( !pDevice )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "No OpenGL device for the hardware detection: " << Error << std::endl;
        return Caps;
    }
    // The device draws every vertex through its own shaders.
    Caps.bHardwareVertexProcessing = Caps.bMixedVertexProcessing = Caps.bSoftwareVertexProcessing = true;
    Caps.bTransformAndLighting = true;
    // GLSL 3.30 does what shader model 3.0 does.
    Caps.nVertexShaderVersion = Caps.nPixelShaderVersion = 0x300;
    GLint nUnits = 0;
    glGetIntegerv( GL_MAX_TEXTURE_IMAGE_UNITS, &nUnits );
    Caps.nMaxSimultaneousTextures = std::min( int( nUnits ), MAX_TEXTURE_STAGES );
    Caps.nMaxTextureBlendStages = MAX_TEXTURE_STAGES;
    // Blending is what the device's own program does.
    SCaps DeviceCaps;
    pDevice->GetDeviceCaps( DeviceCaps );
    Caps.nMaxVertexBlendMatrices = int( DeviceCaps.nMaxVertexBlendMatrices );
    Caps.nMaxVertexBlendMatrixIndex = int( DeviceCaps.nMaxVertexBlendMatrixIndex );
    if ( epoxy_gl_version() >= 46 || epoxy_has_gl_extension( "GL_EXT_texture_filter_anisotropic" ) ||
         epoxy_has_gl_extension( "GL_ARB_texture_filter_anisotropic" ) )
    {
        GLfloat fMax = 0;
        glGetFloatv( GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fMax );
        Caps.nMaxAnisotropy = int( fMax );
    }
    // Drivers that tell nothing (Mesa's software renderer among them) leave
    // the amount unknown, and the settings assume one.
    GLint nKiB = 0;
    if ( epoxy_has_gl_extension( "GL_NVX_gpu_memory_info" ) )
        glGetIntegerv( GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &nKiB );
    if ( nKiB <= 0 && epoxy_has_gl_extension( "GL_ATI_meminfo" ) )
    {
        GLint Free[4] = {};
        glGetIntegerv( TEXTURE_FREE_MEMORY_ATI, Free );
        nKiB = Free[0];
    }
    if ( nKiB > 0 )
    {
        Caps.bVideoMemoryKnown = true;
        Caps.nVideoMemoryBytes = uint64_t( nKiB ) * 1024;
    }
    return Caps;
}
} // namespace render
