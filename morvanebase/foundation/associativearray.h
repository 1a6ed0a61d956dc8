#ifndef MORVANE_FOUNDATION_ASSOCIATIVEARRAY_H
#define MORVANE_FOUNDATION_ASSOCIATIVEARRAY_H

// CAssociativeArray: a small map kept as an array of (key, value) pairs in
// insertion order and searched linearly by key equality.

#include "foundation/array.h"

template <class K, class V>
struct TAssociativePair
{
    K _Key;
    V _Value;

    bool operator==( const TAssociativePair& Other ) const
    {
        return _Key == Other._Key && _Value == Other._Value;
    }
};

template <class K, class V>
class CAssociativeArray
{
public:
    typedef TAssociativePair<K, V> TPair;
    typedef CArray<TPair> TPairArray;
    typedef typename TPairArray::CIterator CIterator;
    typedef typename TPairArray::CConstIterator CConstIterator;

    // A key already present is reported; the pair is appended all the same.
    void Add( const K& Key, const V& Value )
    {
        MORVANE_ASSERT( !Contains( Key ) );
        _Pairs.Add( TPair{ Key, Value } );
    }

    bool Contains( const K& Key ) const { return FindPair( Key ) != nullptr; }

    // The value of the first pair with an equal key, or null.
    V* Find( const K& Key )
    {
        TPair* pPair = const_cast<TPair*>( FindPair( Key ) );
        return pPair ? &pPair->_Value : nullptr;
    }
    const V* Find( const K& Key ) const
    {
        const TPair* pPair = FindPair( Key );
        return pPair ? &pPair->_Value : nullptr;
    }

    // Removes the last pair with an equal key; false when there is none.
    bool Remove( const K& Key )
    {
        CIterator Match = _Pairs.End();
        for ( CIterator i = _Pairs.Begin(); i.IsValid(); ++i )
            if ( i->_Key == Key )
                Match = i;
        if ( !Match.IsValid() )
            return false;
        return _Pairs.Remove( Match );
    }

    void RemoveAll() { _Pairs.RemoveAll(); }

    int GetSize() const { return _Pairs.GetSize(); }
    bool IsEmpty() const { return _Pairs.IsEmpty(); }

    // The pairs, in insertion order.
    TPair& GetAt( int n ) { return _Pairs[n]; }
    const TPair& GetAt( int n ) const { return _Pairs[n]; }

    CIterator Begin() { return _Pairs.Begin(); }
    CConstIterator Begin() const { return _Pairs.Begin(); }
    CIterator End() { return _Pairs.End(); }
    CConstIterator End() const { return _Pairs.End(); }

    auto begin() { return _Pairs.begin(); }
    auto end() { return _Pairs.end(); }
    auto begin() const { return _Pairs.begin(); }
    auto end() const { return _Pairs.end(); }

private:
    const TPair* FindPair( const K& Key ) const
    {
        for ( const TPair& Pair : _Pairs )
            if ( Pair._Key == Key )
                return &Pair;
        return nullptr;
    }

    TPairArray _Pairs;
};

#endif
