#ifndef MORVANE_FOUNDATION_LIST_H
#define MORVANE_FOUNDATION_LIST_H

// CList: doubly linked list whose removals are deferred while it is locked,
// so that code walking the list may remove the element it stands on.

#include "foundation/exception.h"

#include <type_traits>

template <class T>
class CList
{
public:
    struct CNode
    {
        CNode( const T& Value, CNode* pPrev, CNode* pNext )
            : _Value( Value ), _pPrev( pPrev ), _pNext( pNext ), _IsDeleted( false )
        {
        }
        T _Value;
        CNode* _pPrev;
        CNode* _pNext;
        bool _IsDeleted;
    };

    class CIterator
    {
    public:
        explicit CIterator( CNode* pNode = nullptr ) : _pCurr( pNode ) {}
        T& GetCurrent() const
        {
            MORVANE_ASSERT( _pCurr );
            return _pCurr->_Value;
        }
        CNode* GetNode() const { return _pCurr; }
        bool IsValid() const { return _pCurr != nullptr; }
        CIterator& Next()
        {
            if ( _pCurr )
                _pCurr = _pCurr->_pNext;
            return *this;
        }
        bool operator==( const CIterator& Other ) const { return _pCurr == Other._pCurr; }

    private:
        CNode* _pCurr;
    };

    CList() : _pHead( nullptr ), _pTail( nullptr ), _nCount( 0 ), _bLocked( false ) {}

    CList( const CList& Other ) : CList()
    {
        CopyFrom( Other );
    }

    CList& operator=( const CList& Other )
    {
        if ( this != &Other )
        {
            RemoveAll();
            CopyFrom( Other );
        }
        return *this;
    }

    ~CList() { RemoveAll(); }

    CNode* AddTail( const T& Value )
    {
        CNode* pNode = new CNode( Value, _pTail, nullptr );
        if ( _pTail )
            _pTail->_pNext = pNode;
        else
            _pHead = pNode;
        _pTail = pNode;
        ++_nCount;
        return pNode;
    }

    // Appends a copy of the value at the tail.
    void PushBack( const T& Value ) { AddTail( Value ); }

    CNode* Find( const T& Value ) const { return Find( Value, _pHead ); }

    // The first node from pStart on whose value equals the value, or null;
    // a null start is reported.
    CNode* FindFrom( CNode* pStart, const T& Value ) const
    {
        CNode* _pCurr = pStart;
        MORVANE_ASSERT( _pCurr );
        return Find( Value, _pCurr );
    }

    CNode* Find( const T& Value, CNode* pStart ) const
    {
        for ( CNode* pNode = pStart; pNode; pNode = pNode->_pNext )
            if ( pNode->_Value == Value )
                return pNode;
        return nullptr;
    }

    bool RemoveNode( CNode* pNode )
    {
        if ( !pNode )
            return false;
        if ( _bLocked )
        {
            pNode->_IsDeleted = true;
            return true;
        }
        Unlink( pNode );
        return true;
    }

    bool Remove( const T& Value ) { return RemoveNode( Find( Value ) ); }

    void RemoveHead()
    {
        if ( !_pHead )
            return;
        if ( _bLocked )
        {
            MORVANE_ASSERT( _pHead->_IsDeleted == false );
            _pHead->_IsDeleted = true;
            return;
        }
        Unlink( _pHead );
    }

    T& Get( int n ) const
    {
        MORVANE_ASSERT( n >= 0 && n < GetSize() );
        CNode* pNode = _pHead;
        for ( int i = 0; i < n && pNode->_pNext; ++i )
            pNode = pNode->_pNext;
        return pNode->_Value;
    }

    int GetSize() const { return _nCount; }
    bool IsEmpty() const { return _nCount == 0; }

    // Frees every node, marked or not, with the value it holds; the objects
    // that pointer values point to are left alone (see DeleteAll).
    void RemoveAll()
    {
        MORVANE_ASSERT( IsLocked() == false );
        CNode* pNode = _pHead;
        while ( pNode )
        {
            CNode* pNext = pNode->_pNext;
            delete pNode;
            pNode = pNext;
        }
        _pHead = nullptr;
        _pTail = nullptr;
        _nCount = 0;
    }

    // For a list of owned pointers: deletes every object, then the nodes.
    void DeleteAll()
    {
        static_assert( std::is_pointer_v<T>, "DeleteAll needs a list of pointers" );
        for ( CNode* pNode = _pHead; pNode; pNode = pNode->_pNext )
        {
            delete pNode->_Value;
            pNode->_Value = nullptr;
        }
        RemoveAll();
    }

    void Lock()
    {
        MORVANE_ASSERT( IsLocked() == false );
        _bLocked = true;
    }

    // Clears the lock and purges the nodes marked while it was set.
    void Unlock()
    {
        MORVANE_ASSERT( IsLocked() );
        _bLocked = false;
        CNode* pNode = _pHead;
        while ( pNode )
        {
            CNode* pNext = pNode->_pNext;
            if ( pNode->_IsDeleted )
                RemoveNode( pNode );
            pNode = pNext;
        }
    }

    bool IsLocked() const { return _bLocked; }

    CNode* GetHead() const { return _pHead; }
    CNode* GetTail() const { return _pTail; }
    CIterator Begin() const { return CIterator( _pHead ); }

private:
    // Copies the values in order; nodes marked for removal are left out.
    void CopyFrom( const CList& Other )
    {
        for ( CNode* pNode = Other._pHead; pNode; pNode = pNode->_pNext )
            if ( !pNode->_IsDeleted )
                AddTail( pNode->_Value );
    }

    void Unlink( CNode* pNode )
    {
        if ( pNode->_pPrev )
            pNode->_pPrev->_pNext = pNode->_pNext;
        else
            _pHead = pNode->_pNext;
        if ( pNode->_pNext )
            pNode->_pNext->_pPrev = pNode->_pPrev;
        else
            _pTail = pNode->_pPrev;
        delete pNode;
        --_nCount;
    }

    CNode* _pHead;
    CNode* _pTail;
    int _nCount;
    bool _bLocked;
};

#endif
