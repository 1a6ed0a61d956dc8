/*
 * Hashes and checks passwords with libsodium's Argon2id, and runs such slow work on threads of its
 * own. A job goes from Run into _Jobs, is worked off by a thread in Loop, and leaves its answer in
 * _Finished. The answers run only inside TakeFinished, on the thread that calls it, so that call
 * has to be made regularly. _Mutex guards both queues, the stop flag and the count of running
 * jobs.
 */
#include "lobby/passwordhash.h"

#include <cstdlib>

#include <sodium.h>

#include <algorithm>

#include <stdexcept>

#include "foundation/utf8.h"

namespace
{
void StartSodium()
{
    // Initialised once, even when several workers arrive together. sodium_init gives 1 when the
    // library was already started, so only a negative result is a failure.
    static const bool bStarted = sodium_init() >= 0;
    if ( !bStarted )
        throw std::runtime_error( "libsodium cannot start" );
}

// Overwrites a copy of a password before its memory is given back.
struct CWipedText
{
    std::string Text;
    ~CWipedText()
    {
        // A plain memset just before the memory is freed could be optimised away; sodium_memzero
        // is not.
        if ( !Text.empty() )
            sodium_memzero( Text.data(), Text.size() );
    }
};
}

CPasswordStrength CPasswordStrength::Interactive()
{
    return { crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE };
}

CPasswordStrength CPasswordStrength::Moderate()
{
    return { crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE };
}

CPasswordStrength CPasswordStrength::Minimum()
{
    return { crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN };
}

std::optional<CPasswordStrength> CPasswordStrength::FromName( const std::string& Name )
{
    if ( Name == "interactive" )
        return Interactive();
    if ( Name == "moderate" )
        return Moderate();
    if ( Name == "minimum" )
        return Minimum();
    return std::nullopt;
}

std::string HashPassword( const CString& Password, const CPasswordStrength& Strength )
{
    StartSodium();
    CWipedText Clear{ ToUtf8( Password ) };
    char Hash[ crypto_pwhash_argon2id_STRBYTES ];
    // Salt and strength are written into the text of the hash, so verifying needs nothing else.
    // The call fails when the memory asked for can't be had.
    if ( crypto_pwhash_argon2id_str( Hash, Clear.Text.data(), Clear.Text.size(), Strength.nOperations,
                                     Strength.nMemoryBytes ) != 0 )
        throw std::runtime_error( "Out of memory while hashing a password" );
    return std::string( Hash );
}

bool VerifyPassword( const std::string& Hash, const CString& Password )
{
    StartSodium();
    // A valid hash has to fit into STRBYTES together with its closing zero, so a text of that size
    // or more is refused. The prefix is compared without its own zero, hence the minus 1; an empty
    // or shorter text simply differs.
    if ( Hash.size() >= crypto_pwhash_argon2id_STRBYTES ||
         Hash.compare( 0, sizeof( crypto_pwhash_argon2id_STRPREFIX ) - 1, crypto_pwhash_argon2id_STRPREFIX ) != 0 )
        return false;
    CWipedText Clear{ ToUtf8( Password ) };
    return crypto_pwhash_argon2id_str_verify( Hash.c_str(), Clear.Text.data(), Clear.Text.size() ) == 0;
}

std::optional<CPasswordStrength> StrengthOf( const std::string& Hash )
{
    // "$argon2id$v=19$m=65536,t=2,p=1$salt$hash", memory in KiB.
    if ( Hash.compare( 0, sizeof( crypto_pwhash_argon2id_STRPREFIX ) - 1, crypto_pwhash_argon2id_STRPREFIX ) != 0 )
        return std::nullopt;
    const std::size_t nMemory = Hash.find( "$m=" );
    const std::size_t nTime = Hash.find( ",t=" );
    if ( nMemory == std::string::npos || nTime == std::string::npos || nTime < nMemory )
        return std::nullopt;
    // The 3 steps over "$m=" or ",t=". In the example above, 65536 KiB become 67108864 bytes, with
    // 2 operations.
    const unsigned long long nKiB = std::strtoull( Hash.c_str() + nMemory + 3, nullptr, 10 );
    const unsigned long long nOperations = std::strtoull( Hash.c_str() + nTime + 3, nullptr, 10 );
    // strtoull gives 0 where no number stands, so 0 means unreadable. The upper bound keeps the
    // multiplication by 1024 from overflowing 64 bits.
    if ( nKiB == 0 || nOperations == 0 || nKiB > ( 1ull << 32 ) )
        return std::nullopt;
    return CPasswordStrength{ nOperations, size_t( nKiB * 1024 ) };
}

bool NeedsRehash( const std::string& Hash, const CPasswordStrength& Strength )
{
    StartSodium();
    // The library gives -1 for a text it can't read, so such a hash counts as needing a new one
    // too.
    return crypto_pwhash_argon2id_str_needs_rehash( Hash.c_str(), Strength.nOperations, Strength.nMemoryBytes ) != 0;
}

CPasswordWorker::CPasswordWorker( int nThreads )
{
    for ( int i = 0; i < std::max( 1, nThreads ); ++i )
        _Threads.emplace_back( [ this ] { Loop(); } );
}

int DefaultPasswordChecks()
{
    // hardware_concurrency may give 0 when the number is unknown, which becomes 1; 32 becomes 16.
    return std::clamp( static_cast<int>( std::thread::hardware_concurrency() ), 1, 16 );
}

void CPasswordWorker::EnsureThreads( int nThreads )
{
    // Only ever adds threads. _Threads is not under the mutex, so calls must not overlap with each
    // other or with the destructor.
    while ( static_cast<int>( _Threads.size() ) < nThreads )
        _Threads.emplace_back( [ this ] { Loop(); } );
}

// Jobs not yet begun are dropped and their answers never come. A job already running is finished
// first, because join waits for it.
CPasswordWorker::~CPasswordWorker()
{
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        _bStop = true;
        _Jobs.clear();
    }
    _Wake.notify_all();
    for ( std::thread& Thread : _Threads )
        Thread.join();
}

void CPasswordWorker::Verify( std::string Hash, CString Password, std::function<void( bool )> OnAnswer )
{
    // Shared by the work and its answer. It starts as false, so a check that throws is answered as
    // a wrong password. OnAnswer is called without a test and must not be empty.
    auto pMatch = std::make_shared<bool>( false );
    Run(
        [ pMatch, Hash = std::move( Hash ), Password = std::move( Password ) ] {
            *pMatch = VerifyPassword( Hash, Password );
        },
        [ pMatch, OnAnswer = std::move( OnAnswer ) ] { OnAnswer( *pMatch ); } );
}

void CPasswordWorker::Run( std::function<void()> Work, TAnswer OnAnswer )
{
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        _Jobs.emplace_back( std::move( Work ), std::move( OnAnswer ) );
    }
    _Wake.notify_one();
}

int CPasswordWorker::TakeFinished( int nMost )
{
    int nRan = 0;
    while ( nRan < nMost )
    {
        // The answer is moved out and the lock given back before it runs, so an answer may itself
        // call Run. nMost bounds one call even when answers keep adding work.
        TAnswer Answer;
        {
            std::lock_guard<std::mutex> Lock( _Mutex );
            if ( _Finished.empty() )
                break;
            Answer = std::move( _Finished.front() );
            _Finished.pop_front();
        }
        ++nRan;
        if ( Answer )
            Answer();
    }
    return nRan;
}

int CPasswordWorker::GetPending() const
{
    std::lock_guard<std::mutex> Lock( _Mutex );
    // Answers not yet taken count as well: two jobs waiting, one running and one finished give 4.
    return static_cast<int>( _Jobs.size() + _Finished.size() ) + _nRunning;
}

void CPasswordWorker::WaitIdle()
{
    std::unique_lock<std::mutex> Lock( _Mutex );
    // Waits for the work only; the answers may still lie in _Finished for TakeFinished to run.
    _Idle.wait( Lock, [ this ] { return _Jobs.empty() && _nRunning == 0; } );
}

void CPasswordWorker::Loop()
{
    std::unique_lock<std::mutex> Lock( _Mutex );
    for ( ;; )
    {
        // The condition is tested under the lock before sleeping, so a job added earlier is not
        // missed.
        _Wake.wait( Lock, [ this ] { return _bStop || !_Jobs.empty(); } );
        if ( _bStop )
            return;
        auto Job = std::move( _Jobs.front() );
        _Jobs.pop_front();
        // Counted before the lock is released, so WaitIdle can't see an empty queue while this job
        // is still in hand.
        ++_nRunning;
        Lock.unlock();
        try
        {
            if ( Job.first )
                Job.first();
        }
        catch ( ... )
        {
            // The answer still comes; the work reports its own failure
            // through what it captured.
        }
        Lock.lock();
        --_nRunning;
        // Queued under the same lock as the count above, so GetPending sees the job either as
        // running or as finished, never as neither.
        _Finished.push_back( std::move( Job.second ) );
        if ( _Jobs.empty() && _nRunning == 0 )
            _Idle.notify_all();
    }
}
