/*
 * Checks a listener list that may change while it notifies, the count shared between lists, and
 * searches in a linked list from a given node. The first test goes on with the list its walk left
 * behind, so its steps depend on their order.
 */
#include "foundation/listenerlist.h"
#include "foundation/list.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <vector>

namespace
{
    struct TListener
    {
        int _nId;
    };

    struct TCountedListener
    {
    };
}

TEST( ListenerListTest, ToldInOrderWhileListenersLeaveDuringTheWalk )
{
    TListener A{ 1 }, B{ 2 }, C{ 3 };
    CListenerList<TListener> Listeners;
    Listeners.AddListener( &A );
    Listeners.AddListener( &B );
    Listeners.AddListener( &C );

    // B takes itself and C out while it is being told: C is skipped, the
    // walk goes on safely, and both entries are gone once it has ended.
    std::vector<int> Told;
    Listeners.Notify( [&]( TListener* pListener ) {
        Told.push_back( pListener->_nId );
        if ( pListener == &B )
        {
            EXPECT_TRUE( Listeners.RemoveListener( &B ) );
            EXPECT_TRUE( Listeners.RemoveListener( &C ) );
            // C has not been reached yet, but its removal already counts, so a second one finds
            // nothing.
            EXPECT_FALSE( Listeners.RemoveListener( &C ) );
        }
    } );
    EXPECT_EQ( Told, ( std::vector<int>{ 1, 2 } ) );
    EXPECT_FALSE( Listeners.IsLocked() );
    EXPECT_EQ( Listeners.GetSize(), 1 );
    EXPECT_TRUE( Listeners.Contains( &A ) );
    EXPECT_FALSE( Listeners.RemoveListener( &B ) );
    EXPECT_EQ( Listeners.GetShared(), nullptr );

    // A notification inside a notification leaves the outer lock alone.
    Listeners.AddListener( &B );
    // A and B are in the list: 2 outer calls each start a walk over 2 listeners, which makes 4.
    int nInner = 0;
    Listeners.Notify( [&]( TListener* ) { Listeners.Notify( [&]( TListener* ) { ++nInner; } ); } );
    EXPECT_EQ( nInner, 4 );
    EXPECT_FALSE( Listeners.IsLocked() );
}

TEST( ListenerListTest, CountedListsShareOneCount )
{
    TCountedListener A, B;
    // Only the difference is checked, so entries from elsewhere do not matter. Plain is made
    // without true, so two of the three additions show up.
    const int nBefore = CListenerList<TCountedListener>::GetSharedCount();
    CListenerList<TCountedListener> Counted( true ), First( true ), Plain;
    Counted.AddListener( &A );
    First.AddListener( &B );
    Plain.AddListener( &A );
    EXPECT_EQ( CListenerList<TCountedListener>::GetSharedCount() - nBefore, 2 );
}

TEST( ListTest, PushBackAndFindFrom )
{
    CExpectAssertions Provoked;
    CList<int> List;
    for ( int n : { 7, 8, 7 } )
        List.PushBack( n );
    CList<int>::CNode* pFirst = List.Find( 7 );
    ASSERT_NE( pFirst, nullptr );
    // Starting behind the first 7 skips it and finds the last node.
    CList<int>::CNode* pSecond = List.FindFrom( pFirst->_pNext, 7 );
    EXPECT_EQ( pSecond, List.GetTail() );
    EXPECT_EQ( List.FindFrom( pFirst, 9 ), nullptr );
    EXPECT_EQ( List.FindFrom( nullptr, 7 ), nullptr );   // reported, and nothing found
    EXPECT_TRUE( Provoked.Saw( "_pCurr" ) );
}
