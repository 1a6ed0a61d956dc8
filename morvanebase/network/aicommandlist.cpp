/*
 * Passes commands between lists that share one named lock, without making a poster or taker wait
 * for it. Post puts a command into the list's own _Pending; once TryLock succeeds, DeliverPending
 * clones it into the _Received of each partner, from where the partner's TakeReceived moves it
 * out. Links are recorded at both ends, in _Partners and _DeliveringLists, so that either list can
 * be destroyed first.
 */
#include "network/aicommandlist.h"

#include "foundation/log.h"
#include "system/systemconfig.h"
#include "system/thread.h"

#include <algorithm>

namespace
{
    // Holds a lock taken with TryLock until the scope ends.
    class TTakenLock
    {
    public:
        // The lock must already be held by this thread: the constructor does not take it, but the
        // destructor releases it.
        explicit TTakenLock( CMutex* pLock ) : _pLock( pLock ) {}
        ~TTakenLock() { _pLock->Unlock(); }
        TTakenLock( const TTakenLock& ) = delete;
        TTakenLock& operator=( const TTakenLock& ) = delete;

    private:
        CMutex* _pLock;
    };

    // Removes the list from the lists; whether it was there.
    bool Forget( std::vector<CAICommandList*>& Lists, const CAICommandList* pList )
    {
        const auto End = std::remove( Lists.begin(), Lists.end(), pList );
        const bool bFound = End != Lists.end();
        Lists.erase( End, Lists.end() );
        return bFound;
    }
}

CAICommandList::CAICommandList( const CString& LockName ) : _pLock( nullptr ), _LockName( LockName )
{
    _pLock = GetSystemConfig()->CreateMutex( LockName );
    // Without a configured system the named lock of the engine stands in:
    // the two sides must be guarded whatever the configuration.
    if ( !_pLock )
        _pLock = new CWinMutex( LockName );
    _pLock->Init();
}

CAICommandList::~CAICommandList()
{
    {
        // The guard's own scope ends before the lock is deleted below, because the guard still has
        // to unlock it.
        CMutexGuard Guard( _pLock );
        for ( CAICommandList* pPartner : _Partners )
            Forget( pPartner->_DeliveringLists, this );
        for ( CAICommandList* pSource : _DeliveringLists )
            Forget( pSource->_Partners, this );
        _Partners.clear();
        _DeliveringLists.clear();
        _Received.clear();
    }
    _Pending.clear();
    delete _pLock;
}

bool CAICommandList::Link( CAICommandList* pPartner )
{
    // The equal lock name matters because this list's lock also guards the changes made to the
    // partner's vectors.
    const bool bFits = pPartner && pPartner != this && pPartner->_LockName == _LockName;
    MORVANE_ASSERT( bFits );
    if ( !bFits )
        return false;
    CMutexGuard Guard( _pLock );
    // One link delivers one way only; for traffic in both directions each list links the other. A
    // second entry for the same partner would deliver every command twice.
    if ( std::find( _Partners.begin(), _Partners.end(), pPartner ) == _Partners.end() )
    {
        _Partners.push_back( pPartner );
        pPartner->_DeliveringLists.push_back( this );
    }
    return true;
}

void CAICommandList::Unlink( CAICommandList* pPartner )
{
    CMutexGuard Guard( _pLock );
    // The partner is touched only if it was found here, so a pointer that is not linked is never
    // followed.
    if ( Forget( _Partners, pPartner ) )
        Forget( pPartner->_DeliveringLists, this );
}

bool CAICommandList::IsLinkedTo( const CAICommandList* pPartner ) const
{
    CMutexGuard Guard( _pLock );
    return std::find( _Partners.begin(), _Partners.end(), pPartner ) != _Partners.end();
}

std::unique_ptr<COrder> CAICommandList::CopyOf( const COrder& Order )
{
    // The clone is made for an empty session name, as the receiving session is known only in
    // TakeReceived. Sender and seat are then set explicitly from the original.
    std::unique_ptr<COrder> pCopy( Order.Clone( CString() ) );
    if ( pCopy )
    {
        pCopy->SetSenderId( Order.GetSenderId() );
        pCopy->SetIssuingSeat( Order.GetIssuingSeat() );
    }
    return pCopy;
}

void CAICommandList::Deliver( std::unique_ptr<COrder> pCopy )
{
    _Received.push_back( std::move( pCopy ) );
}

bool CAICommandList::FlushPending()
{
    if ( !_pLock->TryLock() )
        return false;
    TTakenLock Taken( _pLock );
    DeliverPending();
    return true;
}

// Each partner gets a clone of its own, and the originals are freed at the end. A command whose
// Clone gives null is skipped; with no partner linked the commands are dropped, not kept for a
// later link.
void CAICommandList::DeliverPending()
{
    for ( std::unique_ptr<COrder>& pPosted : _Pending )
    {
        for ( CAICommandList* pPartner : _Partners )
            if ( std::unique_ptr<COrder> pTheirs = CopyOf( *pPosted ) )
                pPartner->Deliver( std::move( pTheirs ) );
        if ( _Partners.empty() )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Command list without partner: command " << pPosted->GetType()
                                               << " dropped";
    }
    _Pending.clear();
}

void CAICommandList::Post( COrder* pOrder )
{
    std::unique_ptr<COrder> pPosted( pOrder );
    MORVANE_ASSERT( pPosted );
    if ( !pPosted )
        return;
    // The seat in force when it was posted goes with the command, even when
    // the lock is busy and it goes out with a later call.
    pPosted->SetIssuingSeat( _nSeat );
    // Queued behind whatever is still waiting before the flush, so commands posted while the lock
    // was busy go out first and the order holds.
    _Pending.push_back( std::move( pPosted ) );
    FlushPending();
}

void CAICommandList::PostAll( TOrderList& Orders )
{
    // Post becomes the owner of each released command; what remains in the list are null pointers,
    // which the clear removes.
    for ( std::unique_ptr<COrder>& pOrder : Orders )
        Post( pOrder.release() );
    Orders.clear();
}

TOrderList CAICommandList::TakeReceived( const CString& SessionName )
{
    TOrderList Taken;
    if ( !_pLock->TryLock() )
        return Taken;
    TTakenLock Lock( _pLock );
    // This sends the list's own waiting commands to its partners; it adds nothing to what is taken
    // here. A side that only takes for a while thus still gets its earlier posts out.
    DeliverPending();
    Taken = std::move( _Received );
    _Received.clear();
    for ( std::unique_ptr<COrder>& pOrder : Taken )
        pOrder->SetSessionName( SessionName );
    return Taken;
}
