/*
 * Checks that a thread runs its work once, that its priority is mapped, and that named locks
 * exclude, nest and share. A gate object serves as the work: it counts its runs and can hold the
 * thread inside Run, which lets a test look at a running thread without relying on sleeps. The
 * lock tests try each lock from a second thread, since its holder may take it again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "system/thread.h"

namespace
{

// Counts its runs and, when asked, blocks until released.
class CGate : public CRunnable
{
public:
    // A gate made without blocking starts open, so Run passes straight through.
    explicit CGate( bool bBlock ) : _bOpen( !bBlock ) {}
    void Run() override
    {
        // The count is atomic because the tests read it without taking the gate's lock.
        ++nRuns;
        std::unique_lock<std::mutex> Lock( _Lock );
        _bEntered = true;
        _Changed.notify_all();
        // Waiting releases the lock, which lets WaitEntered and Open take it while Run is held
        // here. The condition also covers a gate opened before this point.
        _Changed.wait( Lock, [this]() { return _bOpen; } );
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> Lock( _Lock );
        // The flag stays set, so this returns at once if Run has already got there.
        _Changed.wait( Lock, [this]() { return _bEntered; } );
    }
    void Open()
    {
        std::lock_guard<std::mutex> Lock( _Lock );
        _bOpen = true;
        // Run and WaitEntered wait on the same condition variable, so all waiters are woken and
        // each checks its own flag.
        _Changed.notify_all();
    }
    std::atomic<int> nRuns{ 0 };

private:
    std::mutex _Lock;
    std::condition_variable _Changed;
    bool _bOpen;
    bool _bEntered = false;
};

TEST( WinThread, RunsItsWorkOnceOnAnotherThread )
{
    CGate Gate( true );
    CWinThread Thread;
    Thread.SetRunnable( &Gate );
    EXPECT_FALSE( Thread.IsRunning() );
    // Before a start there is nothing to wait for, and Wait says so instead of blocking.
    EXPECT_EQ( Thread.Wait(), THREAD_WAIT_FAILED );

    const CThread::Handle hFirst = Thread.Start();
    // A second start while the work is under way returns the same handle and adds no run, as the
    // count of 1 confirms at the end.
    const CThread::Handle hSecond = Thread.Start();
    EXPECT_EQ( hFirst, hSecond );
    Gate.WaitEntered();
    EXPECT_TRUE( Thread.IsRunning() );

    // The gate has to open before Wait, or both threads would wait forever.
    Gate.Open();
    EXPECT_EQ( Thread.Wait(), THREAD_WAIT_OBJECT_0 );
    EXPECT_FALSE( Thread.IsRunning() );
    EXPECT_EQ( Gate.nRuns, 1 );
}

TEST( WinThread, RunOnTheCreatingThreadDoesNothing )
{
    CGate Gate( false );
    CWinThread Thread;
    Thread.SetRunnable( &Gate );
    // Called directly on the creating thread, Run returns 0 and leaves the work alone. The gate is
    // open, so even a wrong call would not hang.
    EXPECT_EQ( Thread.Run(), 0 );
    EXPECT_EQ( Gate.nRuns, 0 );
}

TEST( WinThread, DestructionWaitsForTheWork )
{
    // The gate is declared outside the block so that it outlives the thread using it. The
    // destructor must wait for the work, otherwise the count could still be 0.
    CGate Gate( false );
    {
        CWinThread Thread;
        Thread.SetRunnable( &Gate );
        Thread.Start();
    }
    EXPECT_EQ( Gate.nRuns, 1 );
}

TEST( WinThread, PriorityStoredBeforeTheStartIsMapped )
{
    struct SCase
    {
        int nStored;
        bool bSet;
        int nExpected;
    };
    // Before the start, 1 maps to normal and 2 to above normal. Anything else, such as 7 or a
    // priority never set, falls back to below normal.
    const SCase Cases[] = {
        { 0, false, THREAD_PRIORITY_BELOW_NORMAL },
        { 1, true, THREAD_PRIORITY_NORMAL },
        { 2, true, THREAD_PRIORITY_ABOVE_NORMAL },
        { 7, true, THREAD_PRIORITY_BELOW_NORMAL },
    };
    for ( const SCase& Case : Cases )
    {
        CGate Gate( false );
        CWinThread Thread;
        Thread.SetRunnable( &Gate );
        if ( Case.bSet )
        {
            // False means the value was only stored for the coming start.
            EXPECT_FALSE( Thread.SetPriority( Case.nStored ) );
        }
        Thread.Start();
        EXPECT_EQ( Thread.GetSystemPriority(), Case.nExpected ) << Case.nStored;
        // A running thread takes the value as it is.
        EXPECT_TRUE( Thread.SetPriority( 1 ) );
        // The same 1 that meant normal before the start now gives above normal, because it is no
        // longer mapped.
        EXPECT_EQ( Thread.GetSystemPriority(), THREAD_PRIORITY_ABOVE_NORMAL );
        Thread.Wait();
    }
}

// ---------------------------------------------------------------------------
// Named locks

bool TryLockElsewhere( CMutex& Lock )
{
    bool bGot = false;
    // A separate thread is needed because the holder's own TryLock would succeed. A lock that was
    // obtained is released again, so the probe leaves it as it was.
    std::thread Other( [&]() {
        bGot = Lock.TryLock();
        if ( bGot )
            Lock.Unlock();
    } );
    Other.join();
    return bGot;
}

TEST( WinMutex, LocksOfOneNameExcludeEachOther )
{
    CWinMutex First( "TEST_SHARED_LOCK" );
    CWinMutex Second( "TEST_SHARED_LOCK" );
    CWinMutex Unrelated( "TEST_OTHER_LOCK" );
    EXPECT_STREQ( Second.GetName().GetCharPtr(), "TEST_SHARED_LOCK" );

    First.Lock();
    EXPECT_FALSE( TryLockElsewhere( Second ) );
    EXPECT_TRUE( TryLockElsewhere( Unrelated ) );
    First.Unlock();
    EXPECT_TRUE( TryLockElsewhere( Second ) );
}

TEST( WinMutex, IsReentrantForItsHolder )
{
    CWinMutex Lock( "TEST_REENTRANT_LOCK" );
    Lock.Lock();
    Lock.Lock();
    // This is the third hold, so three unlocks are needed. After two the lock is still closed to
    // others.
    EXPECT_TRUE( Lock.TryLock() );
    Lock.Unlock();
    Lock.Unlock();
    EXPECT_FALSE( TryLockElsewhere( Lock ) );
    Lock.Unlock();
    EXPECT_TRUE( TryLockElsewhere( Lock ) );
}

TEST( WinMutex, TheSharedLockLivesWhileOneObjectUsesIt )
{
    const CString Name( "TEST_COUNTED_LOCK" );
    CWinMutex* pFirst = new CWinMutex( Name );
    {
        CWinMutex Second( Name );
        EXPECT_EQ( CWinMutex::GetUseCount( Name ), 2 );
        Second.Lock();
        // The first object goes while the lock is held through the second. The use count falls
        // from 2 to 1 and the hold is kept.
        delete pFirst;
        EXPECT_EQ( CWinMutex::GetUseCount( Name ), 1 );
        // Still held through the survivor.
        EXPECT_FALSE( TryLockElsewhere( Second ) );
        Second.Unlock();
    }
    EXPECT_EQ( CWinMutex::GetUseCount( Name ), 0 );

    // With the count back at 0, the name starts again with one user and a free lock.
    CWinMutex Fresh( Name );
    EXPECT_EQ( CWinMutex::GetUseCount( Name ), 1 );
    EXPECT_TRUE( TryLockElsewhere( Fresh ) );
}

TEST( WinMutex, GuardsCountersAcrossThreads )
{
    CWinMutex Lock( "TEST_COUNTER_LOCK" );
    int nCounter = 0;
    std::vector<std::thread> Threads;
    for ( int t = 0; t < 4; ++t )
    {
        Threads.emplace_back( [&]() {
            // Each thread makes its own object, so only the shared name protects the plain int.
            // Four threads with 10000 steps each must give exactly 40000; a lost increment would
            // show as less.
            CWinMutex Mine( "TEST_COUNTER_LOCK" );
            for ( int i = 0; i < 10000; ++i )
            {
                CMutexGuard Guard( &Mine );
                ++nCounter;
            }
        } );
    }
    for ( std::thread& Thread : Threads )
        Thread.join();
    EXPECT_EQ( nCounter, 40000 );
}

} // namespace
