/*
 * Gives hosts without their own clock one made by the system configuration.
 */
#include "ai/aihost.h"

#include "system/clock.h"
#include "system/systemconfig.h"

CClock* CAIHost::CreateClock()
{
    return GetSystemConfig()->CreateClock();
}
