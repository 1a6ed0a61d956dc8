#ifndef PALANDRY_GAMEMODEL_OBSERVABLE_H
#define PALANDRY_GAMEMODEL_OBSERVABLE_H

// An object that tells a list of listeners about its changes, in the order in
// which they registered. It does not own its listeners.

#include "foundation/list.h"

class CRegistry;

template <class TListener>
class IObservable
{
public:
    virtual ~IObservable() {}
    virtual void AddListener( TListener* pListener ) = 0;
    virtual void RemoveListener( TListener* pListener ) = 0;
    virtual CRegistry* GetRegistry() = 0;
};

template <class TListener>
class CObservable : public IObservable<TListener>
{
public:
    ~CObservable() override {}

    // Appends the listener at the end of the list.
    void AddListener( TListener* pListener ) override { _Listeners.AddTail( pListener ); }
    // Removes the first entry holding the listener; one that is not in the
    // list is ignored. While the list is locked the entry is only marked.
    void RemoveListener( TListener* pListener ) override { _Listeners.Remove( pListener ); }
    CRegistry* GetRegistry() override { return nullptr; }

protected:
    // Calls f( listener ) for every live listener, oldest first.
    template <class F>
    void Notify( F f ) const
    {
        for ( auto* pNode = _Listeners.GetHead(); pNode; pNode = pNode->_pNext )
            if ( !pNode->_IsDeleted )
                f( pNode->_Value );
    }

    CList<TListener*> _Listeners;
};

#endif
