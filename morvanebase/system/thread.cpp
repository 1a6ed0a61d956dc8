/*
 * Runs a CRunnable on a std::thread and provides named recursive locks. A thread object gets its
 * runnable and priority first, then Start launches Run on the new thread and Wait joins it. Lock
 * objects look up their name in a process-wide registry of counted sections, so equal names meet
 * at one mutex, which goes when its last user does.
 */
#include "system/thread.h"

#include <map>
#include <system_error>

#include "foundation/exception.h"

CRunnable::~CRunnable() = default;
CThread::~CThread() = default;
CMutex::~CMutex() = default;

// ---------------------------------------------------------------------------
// Threads

CWinThread::CWinThread()
    : _bRunning( false )
    , _bStarted( false )
    , _hThread()
    , _CreatorThreadId( std::this_thread::get_id() )
    , _nWaitAtDestruction( 2000 )
    , _pRunnable( nullptr )
    , _nPriority( 0 )
    , _nSystemPriority( THREAD_PRIORITY_NORMAL )
{
}

CWinThread::~CWinThread()
{
    // The thread runs on this object, so it must end before the object goes
    // away: wait for it however long it takes. A thread that deletes its own
    // object is left to end on its own.
    if ( _Thread.joinable() && _Thread.get_id() == std::this_thread::get_id() )
        _Thread.detach();
    else
        Wait();
}

CThread::Handle CWinThread::Start()
{
    // Shared with Wait, so two callers cannot both launch a thread and Wait does not see _Thread
    // half assigned.
    std::lock_guard<std::mutex> Guard( _StartLock );
    if ( _bStarted )
        return _hThread;

    // Priority 2 becomes THREAD_PRIORITY_ABOVE_NORMAL (1); an untouched 0 falls to the default and
    // becomes -1.
    switch ( _nPriority )
    {
    case 1:  _nSystemPriority = THREAD_PRIORITY_NORMAL; break;
    case 2:  _nSystemPriority = THREAD_PRIORITY_ABOVE_NORMAL; break;
    default: _nSystemPriority = THREAD_PRIORITY_BELOW_NORMAL; break;
    }

    // Set before the launch: a short job may clear the flag before Start continues, and setting it
    // afterwards would leave it true for good.
    _bRunning = true;
    try
    {
        _Thread = std::thread( [this]() {
            Run();
            _bRunning = false;
        } );
    }
    catch ( const std::system_error& )
    {
        _bRunning = false;
        throw CThreadException( __LINE__, __FILE__, "Thread Creation failed!" );
    }
    _hThread = _Thread.native_handle();
    _bStarted = true;
    return _hThread;
}

void CWinThread::SetRunnable( CRunnable* pRunnable )
{
    _pRunnable = pRunnable;
}

uint32_t CWinThread::Wait()
{
    std::lock_guard<std::mutex> Guard( _StartLock );
    // A thread that has finished but was not joined is still joinable, so this means either never
    // started (failed) or already joined (success); _bStarted tells them apart.
    if ( !_Thread.joinable() )
        return _bStarted ? THREAD_WAIT_OBJECT_0 : THREAD_WAIT_FAILED;
    // A thread joining itself could never finish.
    if ( _Thread.get_id() == std::this_thread::get_id() )
        return THREAD_WAIT_FAILED;
    _Thread.join();
    return THREAD_WAIT_OBJECT_0;
}

bool CWinThread::SetPriority( int nPriority )
{
    _nPriority = nPriority;
    if ( !_bStarted )
        return false;
    _nSystemPriority = nPriority;
    return true;
}

bool CWinThread::IsRunning()
{
    return _bRunning;
}

int CWinThread::Run()
{
    if ( std::this_thread::get_id() == _CreatorThreadId )
        return 0;
    MORVANE_ASSERT( _pRunnable );
    if ( _pRunnable )
        _pRunnable->Run();
    return 1;
}

// ---------------------------------------------------------------------------
// Named locks

namespace
{

struct SSection
{
    std::recursive_mutex Lock;
    // Counts lock objects, not lock holders; read and changed only under the registry's guard.
    int nUseCount = 0;
};

// The sections by name, with their own guard. Never freed: locks may be
// destroyed during the exit of the process.
struct SSectionRegistry
{
    std::mutex Guard;
    std::map<CString, SSection*> Sections;
};

SSectionRegistry& AccessSections()
{
    static SSectionRegistry* s_pRegistry = new SSectionRegistry;
    return *s_pRegistry;
}

} // namespace

CWinMutex::CWinMutex( const CString& Name )
    : _Name( Name )
    , _pSection( nullptr )
{
    SSectionRegistry& Registry = AccessSections();
    std::lock_guard<std::mutex> Guard( Registry.Guard );
    // For a new name operator[] inserts a null pointer, which the next lines fill through the
    // reference.
    SSection*& pSection = Registry.Sections[Name];
    if ( !pSection )
        pSection = new SSection;
    ++pSection->nUseCount;
    _pSection = &pSection->Lock;
}

CWinMutex::~CWinMutex()
{
    SSectionRegistry& Registry = AccessSections();
    std::lock_guard<std::mutex> Guard( Registry.Guard );
    auto it = Registry.Sections.find( _Name );
    if ( it == Registry.Sections.end() )
        return;
    // Two locks of one name count 2; the first destruction leaves 1 and keeps the section, the
    // second reaches 0 and frees it.
    if ( --it->second->nUseCount <= 0 )
    {
        delete it->second;
        Registry.Sections.erase( it );
    }
}

void CWinMutex::Init()
{
}

bool CWinMutex::TryLock()
{
    return _pSection->try_lock();
}

void CWinMutex::Lock()
{
    // Needs no registry guard, since this object's own use count keeps the section alive; waiting
    // here therefore does not block other names.
    _pSection->lock();
}

void CWinMutex::Unlock()
{
    _pSection->unlock();
}

const CString& CWinMutex::GetName() const
{
    return _Name;
}

int CWinMutex::GetUseCount( const CString& Name )
{
    SSectionRegistry& Registry = AccessSections();
    std::lock_guard<std::mutex> Guard( Registry.Guard );
    // Uses find because operator[] would add an empty entry for an unknown name.
    auto it = Registry.Sections.find( Name );
    return it == Registry.Sections.end() ? 0 : it->second->nUseCount;
}
