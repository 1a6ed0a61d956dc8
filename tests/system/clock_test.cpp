#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "system/clock.h"

namespace
{

void SleepMs( int nMilliseconds )
{
    std::this_thread::sleep_for( std::chrono::milliseconds( nMilliseconds ) );
}

TEST( WinClock, NewClockIsStoppedAtZero )
{
    CWinClock Clock;
    EXPECT_EQ( Clock.GetTime(), 0.0 );
    EXPECT_FALSE( Clock.IsRunning() );
}

TEST( WinClock, StartPauseResumeReset )
{
    CWinClock Clock;
    EXPECT_NE( Clock.Start(), 0 );
    EXPECT_TRUE( Clock.IsRunning() );
    SleepMs( 30 );
    const double fRunning = Clock.GetTime();
    EXPECT_GE( fRunning, 0.025 );

    // Pausing keeps the whole reading, fractions of a second included.
    Clock.Pause();
    EXPECT_FALSE( Clock.IsRunning() );
    const double fPaused = Clock.GetTime();
    EXPECT_GE( fPaused, fRunning );
    SleepMs( 10 );
    EXPECT_EQ( Clock.GetTime(), fPaused );

    Clock.Resume();
    EXPECT_TRUE( Clock.IsRunning() );
    SleepMs( 10 );
    EXPECT_GE( Clock.GetTime(), fPaused + 0.008 );

    // Starting again drops the running part back to the held time.
    Clock.Start();
    EXPECT_LT( Clock.GetTime(), fPaused + 0.008 );
    EXPECT_GE( Clock.GetTime(), fPaused );

    Clock.Reset();
    EXPECT_FALSE( Clock.IsRunning() );
    EXPECT_EQ( Clock.GetTime(), 0.0 );

    // Stop is a reset: the clock reads 0 until started again.
    Clock.Start();
    SleepMs( 2 );
    Clock.Stop();
    EXPECT_EQ( Clock.GetTime(), 0.0 );
}

TEST( WinClock, StartFromZeroAfterReset )
{
    CWinClock Clock;
    Clock.Start();
    SleepMs( 20 );
    Clock.Reset();
    Clock.Start();
    EXPECT_LT( Clock.GetTime(), 0.015 );
}

} // namespace
