#ifndef PLATFORM_DEVICES_HARDWAREPROBE_H
#define PLATFORM_DEVICES_HARDWAREPROBE_H

// The hardware detection's probe on OpenGL: a small device of its own,
// made without a window, tells what the renderer offers.

#include "application/graphicssettings.h"

namespace render
{
class CGLHardwareProbe : public CHardwareProbe
{
public:
    // No vertex processing mode at all when no OpenGL 3.3 device can be made.
    THardwareCaps Probe() override;
};
} // namespace render

#endif
