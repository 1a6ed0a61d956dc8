/*
 * Keeps the installed factory in one file-local pointer; replacing it deletes nothing.
 */
#include "system/devicefactory.h"

namespace
{
CDeviceFactory* s_pDeviceFactory = nullptr;
}

CDeviceFactory::~CDeviceFactory() = default;

CDeviceFactory* GetDeviceFactory()
{
    return s_pDeviceFactory;
}

void SetDeviceFactory( CDeviceFactory* pFactory )
{
    s_pDeviceFactory = pFactory;
}
