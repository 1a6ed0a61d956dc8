#ifndef MORVANE_LOBBY_LOBBYWRITER_H
#define MORVANE_LOBBY_LOBBYWRITER_H

// The lobby server's small frequent writes (who is logged in, login
// tickets) leave the network thread: a thread of their own runs them over a
// database connection of its own, a bounded batch to a transaction, in the
// order they were given. A durable commit costs milliseconds; thousands of
// logins at once would otherwise keep the network unserviced for seconds.
// Without a connection of its own the writer runs each write at once on the
// caller's thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CDatabase;
class CLobbyStore;

class CLobbyWriter
{
public:
    using TWrite = std::function<void( CLobbyStore& )>;

    // pOwn: an unconnected database that the writer connects and owns, or
    // null; Shared: the caller's connection, used when there is no own one
    // or it cannot connect.
    CLobbyWriter( std::unique_ptr<CDatabase> pOwn, CDatabase& Shared, int nBatch = 64 );
    // Runs every write given so far, then stops.
    ~CLobbyWriter();
    CLobbyWriter( const CLobbyWriter& ) = delete;
    CLobbyWriter& operator=( const CLobbyWriter& ) = delete;

    // Connects the own database (name as CDatabase::Connect) and starts the
    // thread; false when it cannot connect (the writes then run at once).
    bool Start( const char* pDatabaseName );
    // Queues a write; a failure is logged, never thrown.
    void Post( TWrite Write );
    // Queues a write whose answer, Then, runs on the caller's thread in
    // TakeFinished once the write is committed (or failed).
    void Post( TWrite Write, std::function<void()> Then );
    // Runs the answers of the writes done so far; gives how many ran.
    int TakeFinished();
    // Blocks until every write given so far has run.
    void Flush();
    // Writes given and not yet run.
    int GetWaiting() const;
    // Transactions committed so far.
    long GetBatches() const { return _nBatches.load(); }
    bool IsThreaded() const { return _Thread.joinable(); }

private:
    void Loop();
    void RunAlone( const TWrite& Write, CLobbyStore& Store );

    std::unique_ptr<CDatabase> _pOwn;
    CDatabase& _Shared;
    std::unique_ptr<CLobbyStore> _pOwnStore;
    std::unique_ptr<CLobbyStore> _pSharedStore;
    const int _nBatch;
    mutable std::mutex _Mutex;
    std::condition_variable _Wake;
    std::condition_variable _Done;
    struct CWaiting
    {
        TWrite Write;
        std::function<void()> Then;
    };
    std::deque<CWaiting> _Waiting;
    std::deque<std::function<void()>> _Finished;
    int _nRunning = 0;
    bool _bStop = false;
    std::atomic<long> _nBatches{ 0 };
    std::thread _Thread;
};

#endif
