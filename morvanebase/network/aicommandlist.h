#ifndef MORVANE_NETWORK_AICOMMANDLIST_H
#define MORVANE_NETWORK_AICOMMANDLIST_H

// CAICommandList: hands commands between two sides of one process that may
// run on different threads (a computer player planning on a worker thread and
// the session it plays in, or the two ends of a linked transport).
//
// Each side owns one list; Link makes a list deliver to another. Post copies
// a command into every partner's received list; TakeReceived, called by the
// partner on its own thread, hands out what arrived, in posting order. Both
// only ever try the shared lock: when the other side holds it, posting keeps
// the copy pending (delivered with the next post or take) and taking gives
// nothing this time, so neither side waits for the other.
//
// Linked lists share one named lock (locks made with the same name are one
// lock), so every list of a link is made with the same lock name. A list
// unlinks itself from its partners when it is destroyed; copies it still
// holds are freed with it.
//
// A computer player on the host posts through a pair of lists:
//     CAICommandList Player( "AI_2" ), Host( "AI_2" );
//     Player.Link( &Host );
//     Player.SetSeat( 2 );
//     Session.AttachCommandList( &Host );  // the host's session, main thread
//     Player.Post( pCommand );              // the player's thread, any time
//     Player.FlushPending();                // when it stops posting for now
// The session posts what arrives as the host's own commands
// (CSession::AttachCommandList).

#include "foundation/string.h"
#include "network/server.h"

#include <memory>
#include <vector>

class CMutex;

class CAICommandList
{
public:
    explicit CAICommandList( const CString& LockName );
    ~CAICommandList();
    CAICommandList( const CAICommandList& ) = delete;
    CAICommandList& operator=( const CAICommandList& ) = delete;

    // Delivers to the partner from now on (once, however often linked).
    // Refused (false, with an assertion) for the list itself and for a
    // list with another lock name.
    bool Link( CAICommandList* pPartner );
    // Stops delivering to the partner; copies already delivered stay there.
    void Unlink( CAICommandList* pPartner );
    bool IsLinkedTo( const CAICommandList* pPartner ) const;

    // Takes ownership of the command and delivers one copy to each partner.
    void Post( COrder* pOrder );
    // Post for each command in order; the list is emptied.
    void PostAll( TOrderList& Orders );
    // The commands delivered since the last take, in order, bound to the
    // session name; empty when the lock is busy (they come next time).
    TOrderList TakeReceived( const CString& SessionName );
    // Delivers the commands posted while the lock was busy, when the lock is
    // free now (false otherwise). Posting and taking flush as well; a side
    // that stops posting flushes once more so that nothing stays behind.
    bool FlushPending();

    // The seat (for example the nation index of a computer player) that the
    // commands posted through this list act for; the copies carry it
    // (COrder::GetIssuingSeat).
    void SetSeat( int nSeat ) { _nSeat = nSeat; }
    int GetSeat() const { return _nSeat; }

    const CString& GetLockName() const { return _LockName; }
    // Commands posted while the lock was busy, not yet delivered.
    int GetPendingCount() const { return int( _Pending.size() ); }

private:
    // Both with the lock held.
    void Deliver( std::unique_ptr<COrder> pCopy );
    void DeliverPending();
    static std::unique_ptr<COrder> CopyOf( const COrder& Order );

    // Touched only with the lock held (partners and received are read and
    // written by both sides).
    std::vector<CAICommandList*> _Partners;
    // The lists that deliver to this one, so that each forgets the other
    // when one of them goes first.
    std::vector<CAICommandList*> _DeliveringLists;
    TOrderList _Received;
    // Owned by the posting side's thread.
    TOrderList _Pending;
    CMutex* _pLock;
    CString _LockName;
    int _nSeat = NO_SEAT;
};

#endif
