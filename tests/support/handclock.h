#ifndef PALANDRY_TESTS_HANDCLOCK_H
#define PALANDRY_TESTS_HANDCLOCK_H

// A clock that reads a time the test moves by hand; it starts, stops and
// resumes like a stopwatch.

#include "system/clock.h"
#include "system/systemconfig.h"

class CHandClock : public CClock
{
public:
    explicit CHandClock( const double* pNow ) : _pNow( pNow ) {}
    int Start() override
    {
        if ( !_bRunning )
            _fStart = *_pNow - _fHeld;
        _bRunning = true;
        return 1;
    }
    void Reset() override
    {
        _bRunning = false;
        _fHeld = 0.0;
    }
    void Pause() override
    {
        _fHeld = GetTime();
        _bRunning = false;
    }
    void Resume() override { Start(); }
    double GetTime() override { return _bRunning ? *_pNow - _fStart : _fHeld; }
    bool IsRunning() override { return _bRunning; }

private:
    const double* _pNow;
    double _fStart = 0.0;
    double _fHeld = 0.0;
    bool _bRunning = false;
};

// A system configuration whose clocks all read the one time the test moves.
class CHandClockConfig : public CNullSystemConfig
{
public:
    CClock* CreateClock() override { return new CHandClock( &_fNow ); }
    double _fNow = 0.0;
};

#endif
