#ifndef MORVANE_SYSTEM_THREAD_H
#define MORVANE_SYSTEM_THREAD_H

// Threads (CThread running a CRunnable) and named locks (CMutex), made by
// the system configuration and owned by the caller.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "foundation/string.h"
#include "system/platformexceptions.h"

// The work a thread executes.
class CRunnable
{
public:
    virtual ~CRunnable();
    virtual void Run() = 0;
};

// Thread priorities as the system names them.
enum EThreadPriority
{
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1
};

// Results of CThread::Wait.
constexpr uint32_t THREAD_WAIT_OBJECT_0 = 0;
constexpr uint32_t THREAD_WAIT_FAILED = 0xFFFFFFFF;

class CThread
{
public:
    typedef std::thread::native_handle_type Handle;

    // Starts the thread once and returns its handle; later calls return the
    // same handle.
    virtual Handle Start() = 0;
    // The work to run; not owned; must be set before the start.
    virtual void SetRunnable( CRunnable* pRunnable ) = 0;
    // Waits without a time limit until the thread has ended.
    virtual uint32_t Wait() = 0;
    virtual bool SetPriority( int nPriority ) = 0;
    // True while the thread's work runs.
    virtual bool IsRunning() = 0;
    // The thread's body: runs the work and returns 1; on the thread that
    // made the object it does nothing and returns 0.
    virtual int Run() = 0;
    virtual ~CThread();
};

class CWinThread : public CThread
{
public:
    CWinThread();
    // Waits for a started thread to end before the object goes away.
    ~CWinThread() override;
    CWinThread( const CWinThread& ) = delete;
    CWinThread& operator=( const CWinThread& ) = delete;

    // Throws CThreadException "Thread Creation failed!" when no thread can be made.
    Handle Start() override;
    void SetRunnable( CRunnable* pRunnable ) override;
    uint32_t Wait() override;
    // Stores the priority; a running thread takes the value as a system
    // priority, a thread not yet started maps it when it starts (1 normal,
    // 2 above normal, anything else below normal).
    bool SetPriority( int nPriority ) override;
    bool IsRunning() override;
    int Run() override;

    // The system priority the thread was last given (an EThreadPriority value).
    int GetSystemPriority() const { return _nSystemPriority; }

private:
    std::thread _Thread;
    std::mutex _StartLock;
    std::atomic<bool> _bRunning;
    bool _bStarted;
    Handle _hThread;
    std::thread::id _CreatorThreadId;
    [[maybe_unused]] uint32_t _nWaitAtDestruction;   // milliseconds
    CRunnable* _pRunnable;
    int _nPriority;
    std::atomic<int> _nSystemPriority;
};

// A named recursive lock: lock objects with the same name share one lock
// while their lifetimes overlap. Works inside one process.
class CMutex
{
public:
    virtual ~CMutex();
    virtual void Init() = 0;
    // Enters when the lock is free or held by this thread; never waits.
    virtual bool TryLock() = 0;
    // Enters, waiting while another thread holds the lock; re-entrant.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual const CString& GetName() const = 0;
};

class CWinMutex : public CMutex
{
public:
    explicit CWinMutex( const CString& Name );
    ~CWinMutex() override;
    CWinMutex( const CWinMutex& ) = delete;
    CWinMutex& operator=( const CWinMutex& ) = delete;

    void Init() override;
    bool TryLock() override;
    void Lock() override;
    void Unlock() override;
    const CString& GetName() const override;

    // Number of living lock objects with the name (0 when none).
    static int GetUseCount( const CString& Name );

private:
    CString _Name;
    std::recursive_mutex* _pSection;   // shared by every lock of the name
};

// Holds a lock for a scope; does nothing for a null lock.
class CMutexGuard
{
public:
    explicit CMutexGuard( CMutex* pMutex ) : _pMutex( pMutex ) { if ( _pMutex ) _pMutex->Lock(); }
    ~CMutexGuard() { if ( _pMutex ) _pMutex->Unlock(); }
    CMutexGuard( const CMutexGuard& ) = delete;
    CMutexGuard& operator=( const CMutexGuard& ) = delete;

private:
    CMutex* _pMutex;
};

#endif
