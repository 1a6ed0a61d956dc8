#ifndef MORVANE_FOUNDATION_ARRAY_H
#define MORVANE_FOUNDATION_ARRAY_H

// CArray: growable array whose iterators know the array they belong to.

#include "foundation/exception.h"

#include <algorithm>
#include <type_traits>
#include <vector>

template <class T>
class CArray
{
public:
    // Iterator bound to one array for its whole life. Its position is kept
    // as an index, so it stays meaningful when the array grows.
    template <class TArray, class TElement>
    class TIterator
    {
    public:
        TIterator( TArray& Array, int nPos ) : _nPos( nPos ), _Vector( Array ) {}
        TIterator( const TIterator& Other ) = default;

        // Takes over the other iterator's position only; stays bound to its
        // own array.
        TIterator& operator=( const TIterator& i )
        {
            MORVANE_ASSERT( &_Vector == &i._Vector );
            _nPos = i._nPos;
            return *this;
        }

        // The position lies inside that array (an iterator of another array
        // never does).
        bool IsValid( const CArray& Array ) const
        {
            return &Array == &_Vector && _nPos >= 0 && _nPos < Array.GetSize();
        }
        bool IsValid() const { return IsValid( _Vector ); }

        TIterator& Next()
        {
            ++_nPos;
            return *this;
        }
        TIterator& operator++() { return Next(); }
        TIterator operator++( int )
        {
            TIterator Old( *this );
            ++_nPos;
            return Old;
        }

        bool operator==( const TIterator& Other ) const { return _nPos == Other._nPos; }

        TElement& GetCurrent() const { return _Vector._data[static_cast<std::size_t>( _nPos )]; }
        TElement& operator*() const { return GetCurrent(); }
        TElement* operator->() const { return &GetCurrent(); }

        int GetIndex() const { return _nPos; }
        TArray& GetArray() const { return _Vector; }

    private:
        int _nPos;
        TArray& _Vector;
    };

    typedef TIterator<CArray, T> CIterator;
    typedef TIterator<const CArray, const T> CConstIterator;

    CArray() = default;
    CArray( const CArray& Other ) = default;
    CArray( CArray&& Other ) noexcept = default;
    CArray& operator=( const CArray& Other ) = default;
    CArray& operator=( CArray&& Other ) noexcept = default;
    ~CArray() = default;

    void Add( const T& Value ) { _data.push_back( Value ); }

    // Room for at least n elements without moving them again. Grows at
    // least twofold, as adding one at a time does, so that a run of calls
    // each asking for a little more stays linear.
    void Reserve( int n )
    {
        const std::size_t nWanted = n > 0 ? static_cast<std::size_t>( n ) : 0;
        if ( nWanted > _data.capacity() )
            _data.reserve( std::max( nWanted, 2 * _data.capacity() ) );
    }

    int GetSize() const { return static_cast<int>( _data.size() ); }
    bool IsEmpty() const { return _data.empty(); }

    // Unchecked access.
    T& operator[]( int n ) { return _data[static_cast<std::size_t>( n )]; }
    const T& operator[]( int n ) const { return _data[static_cast<std::size_t>( n )]; }
    T& GetAt( int n ) { return _data[static_cast<std::size_t>( n )]; }
    const T& GetAt( int n ) const { return _data[static_cast<std::size_t>( n )]; }

    T& GetHead()
    {
        MORVANE_ASSERT( _data.size() != 0 );
        return _data.front();
    }
    const T& GetHead() const
    {
        MORVANE_ASSERT( _data.size() != 0 );
        return _data.front();
    }
    T& GetLast()
    {
        MORVANE_ASSERT( _data.size() != 0 );
        return _data.back();
    }
    const T& GetLast() const
    {
        MORVANE_ASSERT( _data.size() != 0 );
        return _data.back();
    }

    // Walks: for ( auto i = a.Begin(); i.IsValid(); ++i ).
    CIterator Begin() { return CIterator( *this, 0 ); }
    CConstIterator Begin() const { return CConstIterator( *this, 0 ); }
    CIterator End() { return CIterator( *this, GetSize() ); }
    CConstIterator End() const { return CConstIterator( *this, GetSize() ); }

    CIterator Find( const T& Value ) { return Find( Value, Begin() ); }
    CConstIterator Find( const T& Value ) const { return Find( Value, Begin() ); }

    CIterator Find( const T& Value, CIterator From )
    {
        return CIterator( *this, FindIndex( Value, From.GetIndex() ) );
    }
    CConstIterator Find( const T& Value, CConstIterator From ) const
    {
        return CConstIterator( *this, FindIndex( Value, From.GetIndex() ) );
    }

    bool Contains( const T& Value ) const { return FindIndex( Value, 0 ) < GetSize(); }

    // Removes the element at the iterator; the following elements move down
    // one place. False on an empty array.
    template <class TArray, class TElement>
    bool Remove( const TIterator<TArray, TElement>& i )
    {
        if ( _data.empty() )
            return false;
        MORVANE_ASSERT( i.IsValid( *this ) );
        MORVANE_ASSERT( _data.size() != 0 );
        if ( !i.IsValid( *this ) )
            return false;
        _data.erase( _data.begin() + i.GetIndex() );
        return true;
    }

    void RemoveAll() { _data.clear(); }

    // For an array of owned pointers: deletes the object pointed to.
    static void DeleteElement( T Element )
    {
        static_assert( std::is_pointer_v<T>, "DeleteElement needs an array of pointers" );
        delete Element;
    }

    // Standard iteration, for range-based loops.
    typename std::vector<T>::iterator begin() { return _data.begin(); }
    typename std::vector<T>::iterator end() { return _data.end(); }
    typename std::vector<T>::const_iterator begin() const { return _data.begin(); }
    typename std::vector<T>::const_iterator end() const { return _data.end(); }

private:
    int FindIndex( const T& Value, int nFrom ) const
    {
        if ( nFrom < 0 )
            nFrom = 0;
        for ( int n = nFrom; n < GetSize(); ++n )
            if ( _data[static_cast<std::size_t>( n )] == Value )
                return n;
        return GetSize();
    }

    std::vector<T> _data;
};

#endif
