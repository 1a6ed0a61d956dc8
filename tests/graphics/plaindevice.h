#ifndef PALANDRY_TESTS_GRAPHICS_PLAINDEVICE_H
#define PALANDRY_TESTS_GRAPHICS_PLAINDEVICE_H

// A headless GL device for flat test pictures: no lighting, no culling and
// no depth test, so every draw lands as it is given.

#include <cstdint>
#include <string>

#include "platform/render/gl/gldevice.h"

namespace plaindevice
{

// Null with the reason in Error when no device can be made.
inline render::CGLDevice* Make( uint32_t nSize, std::string& Error )
{
    render::CGLDevice* p = render::CGLDevice::CreateHeadless( nSize, nSize, Error );
    if ( p )
    {
        p->SetRenderState( render::RS_LIGHTING, 0 );
        p->SetRenderState( render::RS_CULLMODE, render::CULL_NONE );
        p->SetRenderState( render::RS_ZENABLE, 0 );
    }
    return p;
}

} // namespace plaindevice

#endif
