#ifndef MORVANE_LOBBY_PASSWORDHASH_H
#define MORVANE_LOBBY_PASSWORDHASH_H

// Passwords are kept only as Argon2id hashes (libsodium's self-describing
// "$argon2id$..." text, salt and strength included), never in the clear.
// Hashing is slow on purpose, so the server hands it to a worker thread and
// collects the answers in its loop.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/string.h"

// How much work one hash costs; a setting of the server.
struct CPasswordStrength
{
    unsigned long long nOperations;
    size_t nMemoryBytes;

    // libsodium's interactive strength, the server's default.
    static CPasswordStrength Interactive();
    static CPasswordStrength Moderate();
    // The least libsodium allows: for tests and benchmarks only.
    static CPasswordStrength Minimum();
    // "interactive", "moderate" or "minimum"; nothing for any other name.
    static std::optional<CPasswordStrength> FromName( const std::string& Name );
};

// The hash of the password (UTF-8) at that strength. Throws
// std::runtime_error when libsodium cannot start or runs out of memory.
std::string HashPassword( const CString& Password, const CPasswordStrength& Strength );
// True when the password is the one the hash was made from. A text that is
// no Argon2id hash matches nothing.
bool VerifyPassword( const std::string& Hash, const CString& Password );
// The strength a hash was made at; nothing for a text that is no Argon2id
// hash.
std::optional<CPasswordStrength> StrengthOf( const std::string& Hash );
// True when the hash was made at another strength than the one asked for.
bool NeedsRehash( const std::string& Hash, const CPasswordStrength& Strength );

// The password checks a server runs at once by default: one per core,
// at most 16 (each check at the interactive strength holds 64 MiB).
int DefaultPasswordChecks();

// Worker threads that verify and hash. Jobs start in the order given (with
// one thread they also finish in it); their answers wait until the owner's
// thread collects them with TakeFinished, so answers are always handled on
// the owner's thread.
class CPasswordWorker
{
public:
    using TAnswer = std::function<void()>;

    explicit CPasswordWorker( int nThreads = 1 );
    // Lets the running job finish, drops the waiting ones and their answers.
    ~CPasswordWorker();
    CPasswordWorker( const CPasswordWorker& ) = delete;
    CPasswordWorker& operator=( const CPasswordWorker& ) = delete;

    // Checks the password against the hash on the worker; OnAnswer(match)
    // runs later inside TakeFinished.
    void Verify( std::string Hash, CString Password, std::function<void( bool )> OnAnswer );
    // Runs any work on the worker; OnAnswer runs inside TakeFinished.
    void Run( std::function<void()> Work, TAnswer OnAnswer );

    // Adds threads until there are nThreads.
    void EnsureThreads( int nThreads );
    int GetThreadCount() const { return static_cast<int>( _Threads.size() ); }
    // Runs the answers of the finished jobs, at most nMost of them; returns
    // how many ran.
    int TakeFinished( int nMost = 1 << 30 );
    // Jobs given and not yet answered.
    int GetPending() const;
    // Blocks until every job given so far has finished (not answered).
    void WaitIdle();

private:
    void Loop();

    mutable std::mutex _Mutex;
    std::condition_variable _Wake;
    std::condition_variable _Idle;
    std::deque<std::pair<std::function<void()>, TAnswer>> _Jobs;
    std::deque<TAnswer> _Finished;
    int _nRunning = 0;
    bool _bStop = false;
    std::vector<std::thread> _Threads;
};

#endif
