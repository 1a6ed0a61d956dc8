/*
 * Checks the lists that hand orders from one side of a link to another under a shared named lock.
 * Each test links a sender to its receivers, posts numbered orders and compares the numbers taken
 * out, so a lost, doubled or misplaced order shows up in one vector comparison. A link works one
 * way, from the list that calls Link to its argument. The last test runs the posting on a second
 * thread while a session's Update takes the orders and executes them.
 */
#include "networktestsupport.h"

#include "assertionguard.h"
#include "network/aicommandlist.h"
#include "system/thread.h"

#include <atomic>
#include <thread>

namespace
{
    // The cast is unchecked, so the list may hold nothing but TRecordedOrder objects. The orders
    // stay owned by the list.
    std::vector<int> NumbersOf( const TOrderList& Orders )
    {
        std::vector<int> Numbers;
        for ( const std::unique_ptr<COrder>& pOrder : Orders )
            Numbers.push_back( static_cast<const TRecordedOrder&>( *pOrder ).GetNumber() );
        return Numbers;
    }

    // Holds the named lock on another thread until released, as the other
    // side of a link does while it posts or takes.
    class TLockHolder
    {
    public:
        explicit TLockHolder( const CString& Name )
        {
            // Started in the body because _Thread is declared before the two flags, which would
            // not be initialised yet in the initialiser list. The lambda keeps this, so the holder
            // must stay in place until the join.
            _Thread = std::thread( [this, Name] {
                CWinMutex Lock( Name );
                Lock.Lock();
                _bHeld = true;
                while ( !_bRelease )
                    std::this_thread::yield();
                Lock.Unlock();
            } );
            // Returning only once the lock is held makes sure that the next post really meets a
            // busy lock.
            while ( !_bHeld )
                std::this_thread::yield();
        }
        ~TLockHolder() { Release(); }
        // Can be called twice: after the first join the thread is no longer joinable. The
        // destructor relies on this, and must join because destroying a joinable std::thread
        // terminates the program.
        void Release()
        {
            _bRelease = true;
            if ( _Thread.joinable() )
                _Thread.join();
        }

    private:
        std::thread _Thread;
        std::atomic<bool> _bHeld{ false };
        std::atomic<bool> _bRelease{ false };
    };
}

TEST_F( TNetworkFixture, CommandListDeliversEachPostOnceToEachPartnerInOrder )
{
    CAICommandList Own( "LINK" ), Partner( "LINK" ), Other( "LINK" );
    // The repeated link to Partner succeeds but must not double the delivery: Partner still takes
    // 1, 2, 3, 4 below.
    ASSERT_TRUE( Own.Link( &Partner ) && Own.Link( &Other ) && Own.Link( &Partner ) );
    Own.SetSeat( 4 );
    TOrderList Batch;
    for ( int n = 1; n <= 3; ++n )
        Batch.push_back( std::make_unique<TRecordedOrder>( n ) );
    Own.PostAll( Batch );
    Own.Post( new TRecordedOrder( 4 ) );
    EXPECT_TRUE( Batch.empty() );

    TOrderList Taken = Partner.TakeReceived( "Game" );
    EXPECT_EQ( NumbersOf( Taken ), ( std::vector<int>{ 1, 2, 3, 4 } ) );
    for ( const std::unique_ptr<COrder>& pOrder : Taken )
    {
        EXPECT_EQ( pOrder->GetSessionName(), CString( "Game" ) );
        EXPECT_EQ( pOrder->GetIssuingSeat(), 4 );
    }
    // Each partner has its own copies, so emptying Partner takes nothing from Other.
    EXPECT_EQ( NumbersOf( Other.TakeReceived( "Other" ) ).size(), 4u );
    // Delivered once: nothing is left, and nothing travels back.
    EXPECT_TRUE( Partner.TakeReceived( "Game" ).empty() );
    EXPECT_TRUE( Own.TakeReceived( "Own" ).empty() );
}

TEST_F( TNetworkFixture, CommandListNeverWaitsForABusyLockAndLosesNothing )
{
    CAICommandList Own( "BUSY" ), Partner( "BUSY" );
    Own.Link( &Partner );
    Own.Post( new TRecordedOrder( 1 ) );
    {
        TLockHolder Busy( "BUSY" );
        Own.Post( new TRecordedOrder( 2 ) );
        Own.Post( new TRecordedOrder( 3 ) );
        // Order 1 went out before the lock was taken; 2 and 3 wait on the sender's side.
        EXPECT_EQ( Own.GetPendingCount(), 2 );
        EXPECT_TRUE( Partner.TakeReceived( "Game" ).empty() );
    }
    // The holder is gone at the closing brace above, so this post first sends the waiting 2 and 3,
    // then 4.
    Own.Post( new TRecordedOrder( 4 ) );
    EXPECT_EQ( Own.GetPendingCount(), 0 );
    EXPECT_EQ( NumbersOf( Partner.TakeReceived( "Game" ) ), ( std::vector<int>{ 1, 2, 3, 4 } ) );
}

TEST_F( TNetworkFixture, CommandListsForgetEachOtherWhicheverGoesFirst )
{
    auto pOwn = std::make_unique<CAICommandList>( "GONE" );
    auto pPartner = std::make_unique<CAICommandList>( "GONE" );
    pOwn->Link( pPartner.get() );
    pPartner->Link( pOwn.get() );
    pOwn->Post( new TRecordedOrder( 1 ) );
    // The partner goes with a copy untaken; posting afterwards reaches nobody.
    pPartner.reset();
    pOwn->Post( new TRecordedOrder( 2 ) );
    EXPECT_FALSE( pOwn->IsLinkedTo( nullptr ) );

    auto pThird = std::make_unique<CAICommandList>( "GONE" );
    pThird->Link( pOwn.get() );
    // Now the receiver of a one-way link goes; a link left behind in pThird would make the next
    // post use a deleted list.
    pOwn.reset();
    pThird->Post( new TRecordedOrder( 3 ) );
}

TEST_F( TNetworkFixture, CommandListRefusesToLinkToItselfOrAcrossLocks )
{
    CAICommandList Own( "ONE" ), Stranger( "TWO" );
    // Must exist before the refused links, as each of the three raises an assertion that it
    // counts.
    CExpectAssertions Expected;
    EXPECT_FALSE( Own.Link( &Own ) );
    EXPECT_FALSE( Own.Link( &Stranger ) );
    EXPECT_FALSE( Own.Link( nullptr ) );
    EXPECT_EQ( Expected.GetCount(), 3 );
    EXPECT_FALSE( Own.IsLinkedTo( &Stranger ) );
}

TEST_F( TNetworkFixture, HostTakesAComputerPlayersCommandsFromAnotherThreadAsItsOwn )
{
    TRecordedOrder::Register();
    CSession Local( "AIGame", "local", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion( "test" ) );
    CAICommandList HostSide( "AI_LOCK" ), PlayerSide( "AI_LOCK" );
    PlayerSide.Link( &HostSide );
    PlayerSide.SetSeat( 2 );
    Local.AttachCommandList( &HostSide );

    constexpr int COUNT = 2000;
    std::atomic<bool> bPosted{ false };
    std::thread Player( [&PlayerSide, &bPosted] {
        for ( int n = 0; n < COUNT; ++n )
        {
            TRecordedOrder* pOrder = new TRecordedOrder( n );
            pOrder->SetSenderId( 5 ); // a claim the host does not honour
            PlayerSide.Post( pOrder );
        }
        bPosted = true;
    } );
    // Taking and posting compete for the lock here. Orders may still be waiting when bPosted turns
    // true, hence the flush and the last Update.
    while ( !bPosted )
        Local.Update();
    Player.join();
    // What the player posted while the host held the lock goes out when the
    // player flushes.
    EXPECT_TRUE( PlayerSide.FlushPending() );
    PlayerSide.Post( new TRecordedOrder( COUNT ) );
    Local.Update();
    // HostSide is declared after Local and destroyed before it, so the session must let go of the
    // list first.
    Local.DetachCommandList( &HostSide );

    std::vector<int> Expected;
    for ( int n = 0; n <= COUNT; ++n )
        Expected.push_back( n );
    EXPECT_EQ( TRecordedOrder::NumbersIn( "AIGame" ), Expected );
    for ( const TRecordedOrder::TExecution& Execution : TRecordedOrder::Executions() )
    {
        // The sender is the host's id despite the claimed 5, while the seat is the one set on the
        // player's list.
        ASSERT_EQ( Execution._nSender, HOST_CLIENT_ID );
        ASSERT_EQ( Execution._nSeat, 2 );
    }
}
