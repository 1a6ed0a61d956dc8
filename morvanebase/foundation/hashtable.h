#ifndef MORVANE_FOUNDATION_HASHTABLE_H
#define MORVANE_FOUNDATION_HASHTABLE_H

// CHashTable: fixed 511-bucket hash table of element pointers whose key is
// read from the element. It never owns or frees the elements.
//
// The key is read by TKeyOf, a functor called with the element pointer; by
// default it calls the element's GetKey(). A number key is its own hash; a
// CString key hashes with CString::GetHash.

#include "foundation/string.h"

#include <cstdint>
#include <type_traits>

inline std::uint32_t HashTableKey( const CString& Key )
{
    return Key.GetHash();
}

template <class TNumber, class = std::enable_if_t<std::is_integral_v<TNumber> || std::is_enum_v<TNumber>>>
inline std::uint32_t HashTableKey( TNumber Key )
{
    return static_cast<std::uint32_t>( Key );
}

template <class T, class K>
struct THashKeyOfElement
{
    K operator()( const T* pElement ) const { return pElement->GetKey(); }
};

template <class T, class K = CString, class TKeyOf = THashKeyOfElement<T, K>>
class CHashTable
{
public:
    static constexpr std::uint32_t BUCKET_COUNT = 511;

    CHashTable() : _nCount( 0 ), _nBucketCount( BUCKET_COUNT ), _ppBuckets( new CNode*[BUCKET_COUNT]() ) {}

    CHashTable( const CHashTable& ) = delete;
    CHashTable& operator=( const CHashTable& ) = delete;

    ~CHashTable()
    {
        RemoveAll();
        delete[] _ppBuckets;
    }

    // The new element becomes the head of its bucket's chain (newest first).
    // An element with a key already present is added all the same.
    void Add( T* pElement )
    {
        CNode*& pHead = _ppBuckets[BucketOf( TKeyOf()( pElement ) )];
        pHead = new CNode{ pElement, pHead };
        ++_nCount;
    }

    // The first element of the key's chain whose key is equal, or null.
    T* Find( const K& Key ) const
    {
        for ( CNode* pNode = _ppBuckets[BucketOf( Key )]; pNode; pNode = pNode->_pNext )
            if ( TKeyOf()( pNode->_pElement ) == Key )
                return pNode->_pElement;
        return nullptr;
    }

    int GetCount() const { return _nCount; }
    int GetSize() const { return _nCount; }

    // Forgets every element (the elements themselves are left alone).
    void RemoveAll()
    {
        for ( std::uint32_t i = 0; i < _nBucketCount; ++i )
        {
            CNode* pNode = _ppBuckets[i];
            while ( pNode )
            {
                CNode* pNext = pNode->_pNext;
                delete pNode;
                pNode = pNext;
            }
            _ppBuckets[i] = nullptr;
        }
        _nCount = 0;
    }

private:
    struct CNode
    {
        T* _pElement;
        CNode* _pNext;
    };

    std::uint32_t BucketOf( const K& Key ) const { return HashTableKey( Key ) % _nBucketCount; }

    int _nCount;
    std::uint32_t _nBucketCount;
    CNode** _ppBuckets;
};

#endif
