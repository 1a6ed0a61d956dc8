#ifndef MORVANE_NETWORK_ENDPOINTCLOSER_H
#define MORVANE_NETWORK_ENDPOINTCLOSER_H

// CEndpointCloser: the process's one closing service for network endpoints.
// Closing an endpoint must not hold up its caller (a frame), yet a peer still
// owed packets must get them before its disconnect. A close whose peers are
// all done ends at once; any other is handed over here, and a thread of the
// service keeps the host going until every leaving peer has gone or the close
// wait is over, then destroys it. After the hand-over only the service touches
// the host. The thread runs only while a close is pending; at exit every
// pending close is finished (within its wait) before the network layer goes.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct _ENetHost;

class CEndpointCloser
{
public:
    using TClock = std::chrono::steady_clock;
    // How long a close waits for its peers to take what was sent to them:
    // a peer on a busy machine may not read for a second or more.
    static constexpr std::chrono::milliseconds CLOSE_WAIT{ 5000 };

    static CEndpointCloser& Get();

    // Closes the host, bound to nPort (0: none): a peer still owed packets is
    // told to go once it has them, any other is disconnected at once. The
    // caller must not touch the host afterwards.
    void Close( _ENetHost* pHost, int nPort );
    // Ends every pending close of a host bound to the port at once (its peers
    // are disconnected now), so that the port can be bound again.
    void CutShort( int nPort );
    // Waits until every pending close has ended.
    void Finish();

    // Registered with atexit once the network is initialised: finishes the
    // pending closes; later closes run on their caller's thread.
    static void FinishAtExit();

private:
    struct TClosing
    {
        _ENetHost* _pHost;
        int _nPort;
        TClock::time_point _Deadline;
    };

    CEndpointCloser() = default;
    void Run();
    // Services the host once; true when its close is over.
    static bool Step( _ENetHost* pHost, TClock::time_point Deadline );
    static bool IsAnyPeerLeaving( _ENetHost* pHost );
    static void Destroy( _ENetHost* pHost );
    // Before a fork: takes the lock once the closing thread is at a point
    // where it holds nothing else.
    void OnForking();
    // In the child of a fork, with the lock held since the fork.
    void OnForked();

    std::mutex _Mutex;
    std::condition_variable _Wake;
    std::vector<TClosing> _Closing;
    std::thread _Thread;
    bool _bRunning = false;
    // Set by the thread once it runs its loop.
    bool _bStarted = false;
    // Set at exit: no thread is started any more.
    bool _bInline = false;
    // Set in the child of a fork: the thread and the closing hosts are the
    // parent's.
    bool _bForked = false;
};

#endif
