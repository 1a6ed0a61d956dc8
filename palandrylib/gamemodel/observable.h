#ifndef PALANDRY_GAMEMODEL_OBSERVABLE_H
#define PALANDRY_GAMEMODEL_OBSERVABLE_H

// An object that tells a list of listeners about its changes, in the order in
// which they registered. It does not own its listeners. The listeners belong
// to the object, not to its value: a copy starts with none, and an
// assignment keeps the listeners of the object assigned to.

#include "foundation/listenerlist.h"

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
    CObservable() {}
    CObservable( const CObservable& ) : IObservable<TListener>() {}
    CObservable& operator=( const CObservable& ) { return *this; }
    ~CObservable() override {}

    // Appends the listener at the end of the list.
    void AddListener( TListener* pListener ) override { _Listeners.AddListener( pListener ); }
    // Removes the first entry holding the listener; one that is not in the
    // list is ignored. A listener may remove itself, or another, while it is
    // being told of a change.
    void RemoveListener( TListener* pListener ) override { _Listeners.RemoveListener( pListener ); }
    CRegistry* GetRegistry() override { return nullptr; }

    bool HasListener( TListener* pListener ) const { return _Listeners.Contains( pListener ); }

protected:
    // Calls f( listener ) for every live listener, oldest first.
    template <class F>
    void Notify( F f )
    {
        _Listeners.Notify( f );
    }

    CListenerList<TListener> _Listeners;
};

#endif
