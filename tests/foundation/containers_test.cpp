/*
 * Checks the order, ownership and misuse rules of the list, array, associative array and hash
 * table. Values flattens a list or array through its iterators, so one comparison covers both
 * order and content, and a counter of living objects shows what a list frees. Tests that break a
 * rule on purpose first create a CExpectAssertions, go on using the container, and ask at the end
 * whether the expected condition was reported.
 */
#include "foundation/array.h"
#include "foundation/associativearray.h"
#include "foundation/hashtable.h"
#include "foundation/list.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <string>
#include <vector>

namespace
{
    template <class T>
    std::vector<T> Values( const CList<T>& List )
    {
        std::vector<T> Result;
        for ( auto i = List.Begin(); i.IsValid(); i.Next() )
            Result.push_back( i.GetCurrent() );
        return Result;
    }

    template <class T>
    std::vector<T> Values( const CArray<T>& Array )
    {
        std::vector<T> Result;
        for ( auto i = Array.Begin(); i.IsValid(); ++i )
            Result.push_back( *i );
        return Result;
    }

    // Counts its living instances, to see which containers free what.
    struct TCounted
    {
        // Every constructor counts up, the copying one included. Without that, copies made by a
        // container would only count down when destroyed and the total would come out too low.
        static int s_nAlive;
        TCounted() { ++s_nAlive; }
        TCounted( const TCounted& ) { ++s_nAlive; }
        virtual ~TCounted() { --s_nAlive; }
        bool operator==( const TCounted& ) const { return false; }
    };
    int TCounted::s_nAlive = 0;
}

TEST( ListTest, RemovalWhileLockedIsDeferredToUnlock )
{
    CList<int> List;
    for ( int n : { 1, 2, 3, 4 } )
        List.AddTail( n );

    std::vector<int> Visited;
    // While the list is locked, RemoveNode only marks a node and leaves it linked, so i.Next() can
    // still step on from the node just removed.
    List.Lock();
    for ( auto i = List.Begin(); i.IsValid(); i.Next() )
    {
        Visited.push_back( i.GetCurrent() );
        // One node from the middle and the tail: Unlock then has to join 1 to 3 as well as move
        // the tail back to 3.
        if ( i.GetCurrent() == 2 || i.GetCurrent() == 4 )
        {
            EXPECT_TRUE( List.RemoveNode( i.GetNode() ) );
        }
    }
    EXPECT_EQ( Visited, ( std::vector<int>{ 1, 2, 3, 4 } ) );
    EXPECT_EQ( List.GetSize(), 4 );
    EXPECT_EQ( List.Get( 1 ), 2 );   // marked nodes still count while locked
    List.Unlock();

    EXPECT_EQ( List.GetSize(), 2 );
    EXPECT_EQ( Values( List ), ( std::vector<int>{ 1, 3 } ) );
    EXPECT_EQ( List.GetTail()->_Value, 3 );
    EXPECT_EQ( List.GetTail()->_pNext, nullptr );

    // The head, marked while locked, goes at the unlock too.
    List.Lock();
    List.RemoveHead();
    EXPECT_EQ( List.GetSize(), 2 );
    List.Unlock();
    EXPECT_EQ( Values( List ), ( std::vector<int>{ 3 } ) );
}

TEST( ListTest, RemovingNodes )
{
    CList<int> List;
    // A null node and a value that is not in the list are both answered with false and need no
    // check by the caller.
    EXPECT_FALSE( List.RemoveNode( nullptr ) );
    EXPECT_FALSE( List.Remove( 5 ) );
    List.RemoveHead();   // empty: nothing happens
    EXPECT_TRUE( List.IsEmpty() );

    List.AddTail( 5 );
    EXPECT_TRUE( List.Remove( 5 ) );
    // Removing the only node has to clear head and tail together, or one of them would point to a
    // freed node.
    EXPECT_EQ( List.GetHead(), nullptr );
    EXPECT_EQ( List.GetTail(), nullptr );
    EXPECT_EQ( List.GetSize(), 0 );

    for ( int n : { 1, 2, 1, 3 } )
        List.AddTail( n );
    EXPECT_TRUE( List.Remove( 1 ) );   // the first 1
    EXPECT_EQ( Values( List ), ( std::vector<int>{ 2, 1, 3 } ) );
    List.RemoveHead();
    EXPECT_EQ( Values( List ), ( std::vector<int>{ 1, 3 } ) );
    EXPECT_EQ( List.GetHead()->_pPrev, nullptr );
    auto* pLast = List.Find( 3 );
    ASSERT_NE( pLast, nullptr );
    // The second argument is the node where the search starts, and it runs towards the tail: the 1
    // lies before the 3, so it is not found.
    EXPECT_EQ( List.Find( 1, pLast ), nullptr );
    EXPECT_TRUE( List.RemoveNode( pLast ) );
    EXPECT_EQ( List.GetTail(), List.GetHead() );
}

TEST( ListTest, RemoveAllFreesValuesButNotPointees )
{
    {
        CList<TCounted> Owned;
        Owned.AddTail( TCounted() );
        Owned.AddTail( TCounted() );
        // The temporaries passed to AddTail are gone by the end of their statements, so the 2 left
        // are the list's own copies.
        EXPECT_EQ( TCounted::s_nAlive, 2 );
        Owned.RemoveAll();
        EXPECT_EQ( TCounted::s_nAlive, 0 );
        EXPECT_TRUE( Owned.IsEmpty() );
    }

    TCounted Kept;
    CList<TCounted*> Pointers;
    Pointers.AddTail( &Kept );
    // Drops the pointers without deleting what they point to. Kept lives on the stack, so it must
    // be out of the list before DeleteAll runs below.
    Pointers.RemoveAll();
    EXPECT_EQ( TCounted::s_nAlive, 1 );

    Pointers.AddTail( new TCounted );
    Pointers.AddTail( nullptr );
    // DeleteAll also deletes the objects pointed to, and a null entry does no harm. The count
    // returns to 1, which is Kept.
    Pointers.DeleteAll();
    EXPECT_EQ( TCounted::s_nAlive, 1 );
    EXPECT_EQ( Pointers.GetSize(), 0 );
}

TEST( ListTest, MisuseIsReportedAndTheListStaysUsable )
{
    CExpectAssertions Provoked;
    CList<int> List;
    List.AddTail( 1 );
    List.Unlock();                 // not locked
    List.Lock();
    List.Lock();                   // locked twice
    List.RemoveAll();              // locked: still frees every node
    EXPECT_EQ( List.GetSize(), 0 );
    // RemoveAll empties the list but does not end the lock, so the caller still has to unlock.
    EXPECT_TRUE( List.IsLocked() );
    List.Unlock();

    // A copy leaves out nodes marked for removal.
    List.AddTail( 1 );
    List.AddTail( 2 );
    List.Lock();
    List.Remove( 1 );
    CList<int> Copy( List );
    List.Unlock();
    EXPECT_EQ( Values( Copy ), ( std::vector<int>{ 2 } ) );
    EXPECT_TRUE( Provoked.Saw( "IsLocked()" ) );
    EXPECT_TRUE( Provoked.Saw( "IsLocked() == false" ) );
}

TEST( ArrayTest, RemoveKeepsOrder )
{
    CExpectAssertions Provoked;
    CArray<int> Array;
    // In an empty array Begin is already invalid, so there is nothing to remove and the call
    // returns false.
    EXPECT_FALSE( Array.Remove( Array.Begin() ) );

    for ( int n : { 1, 2, 3 } )
        Array.Add( n );
    EXPECT_TRUE( Array.Remove( Array.Find( 3 ) ) );
    EXPECT_EQ( Values( Array ), ( std::vector<int>{ 1, 2 } ) );

    Array.Add( 3 );
    // Removing the first element moves the others up without changing their order: 1 2 3 becomes 2
    // 3.
    EXPECT_TRUE( Array.Remove( Array.Begin() ) );
    EXPECT_EQ( Values( Array ), ( std::vector<int>{ 2, 3 } ) );
    EXPECT_EQ( Array.GetLast(), 3 );
    EXPECT_EQ( Array.GetHead(), 2 );

    // An iterator outside the array is reported and removes nothing.
    EXPECT_FALSE( Array.Remove( Array.End() ) );
    EXPECT_EQ( Array.GetSize(), 2 );
    EXPECT_TRUE( Provoked.Saw( "i.IsValid( *this )" ) );
}

TEST( ArrayTest, IteratorsWalkAndKnowTheirArray )
{
    CExpectAssertions Provoked;
    CArray<int> Empty;
    EXPECT_FALSE( Empty.Begin().IsValid() );
    EXPECT_TRUE( Values( Empty ).empty() );

    CArray<int> Array;
    for ( int n : { 10, 20, 30 } )
        Array.Add( n );
    int nSteps = 0;
    for ( auto i = Array.Begin(); i.IsValid(); ++i )
        ++nSteps;
    EXPECT_EQ( nSteps, 3 );

    auto a = Array.Find( 20 );
    auto b = Array.Begin();
    EXPECT_FALSE( a == b );
    b = a;
    EXPECT_TRUE( a == b );
    EXPECT_EQ( *b, 20 );
    // The increment moves b itself from 20 to 30, and the search begins at that element, so the
    // earlier 20 is not seen.
    EXPECT_FALSE( Array.Find( 20, ++b ).IsValid() );   // no 20 from 30 on
    // A failed search returns the end iterator, so callers can test it with IsValid or compare it
    // with End.
    EXPECT_TRUE( Array.Find( 99 ) == Array.End() );
    EXPECT_TRUE( Array.Contains( 30 ) );
    EXPECT_FALSE( Array.Contains( 31 ) );

    // Assigning an iterator of another array is reported; the target stays
    // bound to its own array.
    auto c = Empty.Begin();
    c = a;
    // An iterator is tied to one array for its whole life; assignment can change its position only
    // within that array.
    EXPECT_EQ( &c.GetArray(), &Empty );
    EXPECT_FALSE( a.IsValid( Empty ) );
    CArray<int> Other( Array );
    // Other holds equal elements, yet the iterator is not valid for it: what counts is which array
    // it belongs to, not the content.
    EXPECT_FALSE( a.IsValid( Other ) );
    EXPECT_FALSE( Other.Remove( a ) );   // an iterator of another array
    EXPECT_EQ( Other.GetSize(), 3 );

    // Copies are element by element and independent.
    CArray<int> Copy( Array );
    Copy[0] = 11;
    EXPECT_EQ( Array[0], 10 );
    EXPECT_TRUE( Provoked.Saw( "&_Vector == &i._Vector" ) );
    EXPECT_TRUE( Provoked.Saw( "i.IsValid( *this )" ) );
}

TEST( AssociativeArrayTest, AddFindRemoveInInsertionOrder )
{
    CExpectAssertions Provoked;
    CAssociativeArray<CString, int> Map;
    EXPECT_EQ( Map.Find( "missing" ), nullptr );
    EXPECT_FALSE( Map.Remove( "missing" ) );

    Map.Add( "b", 2 );
    Map.Add( "a", 1 );
    ASSERT_NE( Map.Find( "a" ), nullptr );
    EXPECT_EQ( *Map.Find( "a" ), 1 );
    // Pairs keep the order in which they were added and are not sorted by key, so "b" stays at
    // index 0.
    EXPECT_EQ( Map.GetAt( 0 )._Key, CString( "b" ) );

    // A duplicate key is reported and still appended; lookups find the first.
    Map.Add( "a", 10 );
    EXPECT_EQ( Map.GetSize(), 3 );
    EXPECT_EQ( *Map.Find( "a" ), 1 );

    // Remove takes the last equal pair.
    EXPECT_TRUE( Map.Remove( "a" ) );
    // The pairs were b=2, a=1, a=10. Removing the last "a" takes the 10, so the lookup still gives
    // 1; a second removal is needed before the key is gone.
    EXPECT_EQ( *Map.Find( "a" ), 1 );
    EXPECT_TRUE( Map.Remove( "a" ) );
    EXPECT_FALSE( Map.Contains( "a" ) );
    EXPECT_TRUE( Map.Contains( "b" ) );
    EXPECT_TRUE( Provoked.Saw( "!Contains( Key )" ) );
}

namespace
{
    struct TNumbered
    {
        unsigned int _nKey;
        // The table has no separate key argument in Add; it gets the key from the object through
        // GetKey.
        int GetKey() const { return static_cast<int>( _nKey ); }
    };
    struct TNamed
    {
        CString _Name;
        CString GetKey() const { return _Name; }
    };
}

TEST( HashTableTest, SharedBucketsAndNewestFirst )
{
    // The table holds the addresses of these stack objects and is declared before them, so they
    // are destroyed first. Its destructor must neither delete nor touch them.
    CHashTable<TNumbered, int> Table;
    TNumbered One{ 1 }, Other{ 512 }, NewOne{ 1 };
    EXPECT_EQ( Table.Find( 1 ), nullptr );
    Table.Add( &One );
    Table.Add( &Other );   // 512 mod 511 = 1: same bucket
    // Both objects share a bucket, so Find has to compare the keys themselves and cannot rely on
    // the bucket alone.
    EXPECT_EQ( Table.Find( 1 ), &One );
    EXPECT_EQ( Table.Find( 512 ), &Other );
    Table.Add( &NewOne );
    // An equal key is accepted, and the newer object hides the older one. Both stay in the table,
    // hence the count of 3.
    EXPECT_EQ( Table.Find( 1 ), &NewOne );
    EXPECT_EQ( Table.GetCount(), 3 );

    CHashTable<TNamed> ByName;
    TNamed Paris{ "Paris" }, Vienna{ "Vienna" };
    ByName.Add( &Paris );
    ByName.Add( &Vienna );
    EXPECT_EQ( ByName.Find( "Vienna" ), &Vienna );
    // Text keys are compared with regard to case.
    EXPECT_EQ( ByName.Find( "vienna" ), nullptr );
}
