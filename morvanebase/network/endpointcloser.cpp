#include "network/endpointcloser.h"

#include <enet/enet.h>

#include <pthread.h>

namespace
{
    // How often a closing host is serviced.
    constexpr std::chrono::milliseconds SERVICE_PAUSE( 1 );
    // Events taken from one closing host per pass.
    constexpr int MAX_EVENTS_PER_STEP = 256;

    bool IsDone( const ENetPeer* pPeer )
    {
        return pPeer->state == ENET_PEER_STATE_DISCONNECTED || pPeer->state == ENET_PEER_STATE_ZOMBIE;
    }
}

CEndpointCloser& CEndpointCloser::Get()
{
    // Never destroyed: an endpoint may be closed by a static object's
    // destructor after the exit's finish; such a close runs on its caller's
    // thread.
    static CEndpointCloser* const s_pCloser = [] {
        auto* pCloser = new CEndpointCloser;
        pthread_atfork( [] { Get().OnForking(); }, [] { Get()._Mutex.unlock(); }, [] { Get().OnForked(); } );
        return pCloser;
    }();
    return *s_pCloser;
}

void CEndpointCloser::OnForking()
{
    // A fork copies every lock as it stands, the memory allocator's among
    // them, and a lock another thread held then is never released in the
    // child. A thread that is starting or ending takes such locks outside our
    // own: the fork waits until the closing thread runs its loop, or has
    // ended. In its loop the thread holds nothing but our lock, or waits
    // for it.
    std::unique_lock<std::mutex> Lock( _Mutex );
    _Wake.wait( Lock, [this] { return !_bRunning || _bStarted; } );
    if ( !_bRunning && _Thread.joinable() )
        _Thread.join();
    Lock.release();
}

void CEndpointCloser::OnForked()
{
    // A child has no thread of the service, and the closing hosts' sockets
    // are its parent's: it leaves them alone, and closes its own endpoints
    // on the closing thread.
    _bForked = true;
    _bInline = true;
    _bRunning = false;
    _Mutex.unlock();
}

void CEndpointCloser::FinishAtExit()
{
    CEndpointCloser& Closer = Get();
    {
        std::lock_guard<std::mutex> Lock( Closer._Mutex );
        Closer._bInline = true;
    }
    Closer.Finish();
}

void CEndpointCloser::Close( _ENetHost* pHost, int nPort )
{
    if ( !pHost )
        return;
    // What was sent before the close still reaches the peers: a peer that has
    // not yet acknowledged everything is told to go once it has. The others
    // are told at once, so that they notice the loss now rather than after
    // ENet's time-out. (A peer that reads a packet and the disconnect in one
    // pass drops the packet.) A peer already told to go gracefully is given
    // the same time.
    for ( ENetPeer* pPeer = pHost->peers; pPeer < &pHost->peers[pHost->peerCount]; ++pPeer )
    {
        if ( pPeer->state != ENET_PEER_STATE_CONNECTED )
            continue;
        if ( !enet_list_empty( &pPeer->outgoingCommands ) || !enet_list_empty( &pPeer->sentReliableCommands ) )
            enet_peer_disconnect_later( pPeer, 0 );
        else
            enet_peer_disconnect_now( pPeer, 0 );
    }
    if ( !IsAnyPeerLeaving( pHost ) )
    {
        Destroy( pHost );
        return;
    }
    // A closing host takes nobody in: a connection request goes unanswered,
    // and ENet sends it again, to whoever holds the port next (a take-over
    // in this process, say).
    pHost->duplicatePeers = 0;
    enet_host_flush( pHost );
    const TClock::time_point Deadline = TClock::now() + CLOSE_WAIT;
    std::unique_lock<std::mutex> Lock( _Mutex );
    if ( _bInline )
    {
        Lock.unlock();
        while ( !Step( pHost, Deadline ) )
            std::this_thread::sleep_for( SERVICE_PAUSE );
        Destroy( pHost );
        return;
    }
    _Closing.push_back( TClosing{ pHost, nPort, Deadline } );
    if ( !_bRunning )
    {
        // A thread that ran out of closes has left its loop (it clears the
        // flag last, under the lock): joining it takes no time.
        if ( _Thread.joinable() )
            _Thread.join();
        _bRunning = true;
        _bStarted = false;
        _Thread = std::thread( &CEndpointCloser::Run, this );
    }
}

void CEndpointCloser::CutShort( int nPort )
{
    std::lock_guard<std::mutex> Lock( _Mutex );
    if ( nPort == 0 || _bForked )
        return;
    for ( auto It = _Closing.begin(); It != _Closing.end(); )
    {
        if ( It->_nPort == nPort )
        {
            Destroy( It->_pHost );
            It = _Closing.erase( It );
        }
        else
            ++It;
    }
}

void CEndpointCloser::Finish()
{
    std::thread Ended;
    {
        std::unique_lock<std::mutex> Lock( _Mutex );
        _Wake.wait( Lock, [this] { return !_bRunning; } );
        if ( _bForked )
            return;
        Ended = std::move( _Thread );
    }
    if ( Ended.joinable() )
        Ended.join();
}

void CEndpointCloser::Run()
{
    // The hosts are touched under the lock only, so a cut-short from another
    // thread never meets one in service.
    std::unique_lock<std::mutex> Lock( _Mutex );
    _bStarted = true;
    _Wake.notify_all();
    while ( !_Closing.empty() )
    {
        for ( auto It = _Closing.begin(); It != _Closing.end(); )
        {
            if ( Step( It->_pHost, It->_Deadline ) )
            {
                Destroy( It->_pHost );
                It = _Closing.erase( It );
            }
            else
                ++It;
        }
        if ( !_Closing.empty() )
            _Wake.wait_for( Lock, SERVICE_PAUSE );
    }
    _bRunning = false;
    _Wake.notify_all();
}

bool CEndpointCloser::Step( _ENetHost* pHost, TClock::time_point Deadline )
{
    if ( TClock::now() >= Deadline )
        return true;
    ENetEvent Event;
    for ( int nEvents = 0; nEvents < MAX_EVENTS_PER_STEP; ++nEvents )
    {
        const int nResult = enet_host_service( pHost, &Event, 0 );
        if ( nResult < 0 )
            return true;
        if ( nResult == 0 )
            break;
        if ( Event.type == ENET_EVENT_TYPE_RECEIVE )
            enet_packet_destroy( Event.packet );
    }
    return !IsAnyPeerLeaving( pHost );
}

bool CEndpointCloser::IsAnyPeerLeaving( _ENetHost* pHost )
{
    for ( ENetPeer* pPeer = pHost->peers; pPeer < &pHost->peers[pHost->peerCount]; ++pPeer )
        if ( pPeer->state == ENET_PEER_STATE_DISCONNECT_LATER || pPeer->state == ENET_PEER_STATE_DISCONNECTING )
            return true;
    return false;
}

void CEndpointCloser::Destroy( _ENetHost* pHost )
{
    for ( ENetPeer* pPeer = pHost->peers; pPeer < &pHost->peers[pHost->peerCount]; ++pPeer )
        if ( !IsDone( pPeer ) )
            enet_peer_disconnect_now( pPeer, 0 );
    enet_host_destroy( pHost );
}
