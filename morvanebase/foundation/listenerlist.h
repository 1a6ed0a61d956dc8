#ifndef MORVANE_FOUNDATION_LISTENERLIST_H
#define MORVANE_FOUNDATION_LISTENERLIST_H

// CListenerList: the listeners of an observable object, told in registration
// order. It does not own its listeners. A listener may remove itself (or
// another) while the list is being notified: the entry is only marked then
// and dropped when the notification ends.

#include "foundation/list.h"

template <class TListener>
class CListenerList
{
public:
    typedef typename CList<TListener*>::CNode CNode;

    // A counted list adds every listener it is given to the count shared by
    // all lists of its listener type.
    explicit CListenerList( bool bCounted = false ) : _bCounted( bCounted ) {}
    // Frees the entries, not the listeners; a list being walked is reported.
    virtual ~CListenerList() {}

    CListenerList( const CListenerList& ) = delete;
    CListenerList& operator=( const CListenerList& ) = delete;

    // Appends the listener at the tail.
    virtual void AddListener( TListener* pListener )
    {
        _Listeners.AddTail( pListener );
        if ( _bCounted )
            ++AccessSharedCount();
    }

    // Removes the first entry of the listener (only marks it while the list
    // is locked); false when the listener is not in the list.
    virtual bool RemoveListener( TListener* pListener )
    {
        for ( CNode* pNode = _Listeners.GetHead(); pNode; pNode = pNode->_pNext )
        {
            if ( !pNode->_IsDeleted && pNode->_Value == pListener )
                return _Listeners.RemoveNode( pNode );
        }
        return false;
    }

    // The object shared by all lists of this listener type; none is set.
    virtual TListener* GetShared() const { return nullptr; }

    // Calls f( listener ) for every listener in registration order. The list
    // is locked meanwhile, so listeners may add or remove listeners.
    template <class F>
    void Notify( F f )
    {
        const bool bWasLocked = _Listeners.IsLocked();
        if ( !bWasLocked )
            _Listeners.Lock();
        for ( CNode* pNode = _Listeners.GetHead(); pNode; pNode = pNode->_pNext )
        {
            if ( !pNode->_IsDeleted )
                f( pNode->_Value );
        }
        if ( !bWasLocked )
            _Listeners.Unlock();
    }

    // Whether the listener is in the list (and not marked for removal).
    bool Contains( TListener* pListener ) const
    {
        for ( CNode* pNode = _Listeners.GetHead(); pNode; pNode = pNode->_pNext )
        {
            if ( !pNode->_IsDeleted && pNode->_Value == pListener )
                return true;
        }
        return false;
    }

    // The entries, marked ones included, for owners that walk them.
    CNode* GetHead() const { return _Listeners.GetHead(); }
    int GetSize() const { return _Listeners.GetSize(); }
    bool IsEmpty() const { return _Listeners.IsEmpty(); }
    void Lock() { _Listeners.Lock(); }
    void Unlock() { _Listeners.Unlock(); }
    bool IsLocked() const { return _Listeners.IsLocked(); }
    bool IsCounted() const { return _bCounted; }

    // Listeners ever added to counted lists of this listener type.
    static int GetSharedCount() { return AccessSharedCount(); }

private:
    static int& AccessSharedCount()
    {
        static int s_nCount = 0;
        return s_nCount;
    }

    CList<TListener*> _Listeners;
    bool _bCounted;
};

#endif
