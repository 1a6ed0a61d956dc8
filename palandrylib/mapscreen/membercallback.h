#ifndef PALANDRY_MAPSCREEN_MEMBERCALLBACK_H
#define PALANDRY_MAPSCREEN_MEMBERCALLBACK_H

// Delegates that connect widget events to methods of their owner: each
// implements one listener interface and holds, per event, an optional
// pointer to a method; an event without a method is ignored.

#include "gui/button.h"

class CMemberCallback
{
public:
    virtual ~CMemberCallback() {}
};

template <class TOwner>
class CButtonCallback : public CMemberCallback, public CButtonListener
{
public:
    typedef void ( TOwner::*TMethod )();

    CButtonCallback( TOwner* pOwner, TMethod pClick, TMethod pPress = nullptr ) : _pOwner( pOwner ), _pClick( pClick ), _pPress( pPress ) {}

    void OnClick() override { Call( _pClick ); }
    void OnPress() override { Call( _pPress ); }

private:
    void Call( TMethod pMethod )
    {
        if ( pMethod )
            ( _pOwner->*pMethod )();
    }

    TOwner* _pOwner;
    TMethod _pClick;
    TMethod _pPress;
};

#endif
