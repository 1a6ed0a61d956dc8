#ifndef MORVANE_SYSTEM_PLATFORMEXCEPTIONS_H
#define MORVANE_SYSTEM_PLATFORMEXCEPTIONS_H

// Exceptions of the platform objects; thrown by value.

#include "foundation/exception.h"

// "Could not find clock!", "Clock rate is zero!", "Failed to get value of clock!"
class CClockException : public CException
{
public:
    using CException::CException;
};

// "Thread Creation failed!"
class CThreadException : public CException
{
public:
    using CException::CException;
};

#endif
