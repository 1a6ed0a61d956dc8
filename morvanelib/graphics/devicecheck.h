#ifndef MORVANE_GRAPHICS_DEVICECHECK_H
#define MORVANE_GRAPHICS_DEVICECHECK_H

// Reports a failed device call through the assertion handler: the call's
// text, " returned:", a line break, the error's description and its
// symbolic name. The operation then goes on.

#include "platform/render/renderdevice.h"

void ReportDeviceFailure( const char* pCall, render::EResult Result, const char* pSourceFile, int nLine );

// Tests the result of a device call written out as text.
#define MORVANE_CHECK_DEVICE( pSource, Call )                                     \
    do                                                                             \
    {                                                                              \
        const render::EResult _Result = ( Call );                                  \
        if ( _Result != render::OK )                                               \
            ReportDeviceFailure( pSource, _Result, "graphics", __LINE__ );         \
    } while ( 0 )

#endif
