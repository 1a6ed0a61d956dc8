#ifndef MORVANE_SYSTEM_COM_H
#define MORVANE_SYSTEM_COM_H

// The component-library token that the sound bank and the music player ask
// for before they create their objects. This platform needs no such library
// set up, so the token only marks that it was asked for.

#include "system/platformexceptions.h"

class CComInitializer
{
public:
    CComInitializer() = default;
    ~CComInitializer() = default;
    CComInitializer( const CComInitializer& ) = delete;
    CComInitializer& operator=( const CComInitializer& ) = delete;
};

// The process-wide token, made on first use; the same object afterwards.
CComInitializer* GetComInitializer();

#endif
