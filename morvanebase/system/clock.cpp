/*
 * Measures elapsed seconds with a clock that can be paused, and offers a null clock that stays at
 * zero. CWinClock adds the stretch since the last Start to the time saved by earlier pauses.
 */
#include "system/clock.h"

#include <time.h>

#include "foundation/log.h"

CClock::~CClock() = default;

int CNullClock::Start()
{
    return 1;
}

void CNullClock::Reset()
{
}

void CNullClock::Pause()
{
}

void CNullClock::Resume()
{
}

double CNullClock::GetTime()
{
    return 0.0;
}

bool CNullClock::IsRunning()
{
    return false;
}

CWinClock::CWinClock()
    : _nStartCount( 0 )
    , _fAccumulatedTime( 0.0 )
    , _fSecondsPerCount( 0.0 )
    , _bStopped( true )
{
    struct timespec Resolution;
    if ( ::clock_getres( CLOCK_MONOTONIC, &Resolution ) != 0 )
    {
        MORVANE_LOG( LOG_CLOCK_COARSE ) << "No clock found!" << std::endl;
        throw CClockException( __LINE__, __FILE__, "Could not find clock!" );
    }
    // The counter counts nanoseconds.
    _fSecondsPerCount = 1.0e-9;
}

bool CWinClock::ReadCounter( int64_t& nCount )
{
    struct timespec Now;
    if ( ::clock_gettime( CLOCK_MONOTONIC, &Now ) != 0 )
        return false;
    // Widened before multiplying; 2 s and 5 ns give 2000000005.
    nCount = static_cast<int64_t>( Now.tv_sec ) * 1000000000 + Now.tv_nsec;
    return true;
}

// Saved time is kept, which lets Resume simply call this.
int CWinClock::Start()
{
    _bStopped = false;
    if ( !ReadCounter( _nStartCount ) )
    {
        MORVANE_LOG( LOG_CLOCK_COARSE ) << "Failed to get value of clock!" << std::endl;
        throw CClockException( __LINE__, __FILE__, "Failed to get value of clock!" );
    }
    return 1;
}

void CWinClock::Reset()
{
    _bStopped = true;
    _fAccumulatedTime = 0.0;
}

void CWinClock::Pause()
{
    // The reading is kept whole, fractions of a second included.
    _fAccumulatedTime = GetTime();
    // Set only after GetTime, which on a stopped clock would return the old total without the
    // current stretch.
    _bStopped = true;
}

void CWinClock::Resume()
{
    Start();
}

double CWinClock::GetTime()
{
    if ( _bStopped )
        return _fAccumulatedTime;
    // If the read fails, the difference is zero and the saved time is returned. With 1.5 s saved
    // and 2000000000 counts since Start, the result is 3.5.
    int64_t nNow = _nStartCount;
    ReadCounter( nNow );
    return static_cast<double>( nNow - _nStartCount ) * _fSecondsPerCount + _fAccumulatedTime;
}

bool CWinClock::IsRunning()
{
    return !_bStopped;
}
