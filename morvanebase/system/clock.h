#ifndef MORVANE_SYSTEM_CLOCK_H
#define MORVANE_SYSTEM_CLOCK_H

// CClock: a stopwatch reading seconds as a double, made by
// CSystemConfig::CreateClock and owned by the caller.

#include <cstdint>

#include "system/platformexceptions.h"

class CClock
{
public:
    virtual ~CClock();
    // Runs from the time already held; on a running clock the running part
    // starts again. Returns nonzero.
    virtual int Start() = 0;
    // Stops and sets the time to 0.
    virtual void Reset() = 0;
    // Stops and keeps the current reading.
    virtual void Pause() = 0;
    // The same as Start.
    virtual void Resume() = 0;
    // The reading in seconds.
    virtual double GetTime() = 0;
    virtual bool IsRunning() = 0;

    // Stops the clock; it reads 0 until started again (Reset).
    void Stop() { Reset(); }
};

// Never runs; always reads 0.
class CNullClock : public CClock
{
public:
    int Start() override;
    void Reset() override;
    void Pause() override;
    void Resume() override;
    double GetTime() override;
    bool IsRunning() override;
};

// The monotonic high-resolution clock of the system.
class CWinClock : public CClock
{
public:
    // Throws CClockException when the system has no usable monotonic clock.
    CWinClock();
    int Start() override;
    void Reset() override;
    void Pause() override;
    void Resume() override;
    double GetTime() override;
    bool IsRunning() override;

private:
    // The counter in nanoseconds; false when it cannot be read.
    static bool ReadCounter( int64_t& nCount );

    int64_t _nStartCount;
    double _fAccumulatedTime;   // the reading while stopped, in seconds
    double _fSecondsPerCount;
    bool _bStopped;
};

#endif
