#ifndef PALANDRY_GAMEENTRY_DELEGATES_H
#define PALANDRY_GAMEENTRY_DELEGATES_H

// Member-function delegates: small listener objects that pass the events of
// one listener interface to member functions of their owner (a screen, a
// list or a row). An event without a handler does nothing. The owner holds
// them by value and binds them in its constructor.
//
// A delegate does not leave its source's listener list by itself; the
// owner keeps its registrations in a CHookups and unhooks them all before
// it (or the widgets) goes, so no source ever calls a dead delegate.

#include <functional>
#include <vector>

#include "gui/button.h"
#include "gui/checkbox.h"
#include "gui/scrollbar.h"
#include "gamecommands/setupuserlist.h"

template <class TTarget>
class CMemberButtonDelegate : public CButtonListener
{
public:
    typedef void ( TTarget::*THandler )();

    CMemberButtonDelegate( TTarget* pTarget, THandler pClick, THandler pDrag = nullptr, THandler pPress = nullptr,
                     THandler pOut = nullptr, THandler pOver = nullptr )
        : _pTarget( pTarget ), _pClick( pClick ), _pDrag( pDrag ), _pPress( pPress ), _pOut( pOut ), _pOver( pOver )
    {
    }
    void OnClick() override { Call( _pClick ); }
    void OnDrag() override { Call( _pDrag ); }
    void OnPress() override { Call( _pPress ); }
    void OnOut() override { Call( _pOut ); }
    void OnOver() override { Call( _pOver ); }

private:
    void Call( THandler pHandler )
    {
        if ( pHandler )
            ( _pTarget->*pHandler )();
    }

    TTarget* _pTarget;
    THandler _pClick, _pDrag, _pPress, _pOut, _pOver;
};

template <class TTarget>
class CMemberCheckBoxDelegate : public CCheckBoxListener
{
public:
    typedef void ( TTarget::*THandler )();

    CMemberCheckBoxDelegate( TTarget* pTarget, THandler pCheck, THandler pUncheck = nullptr )
        : _pTarget( pTarget ), _pCheck( pCheck ), _pUncheck( pUncheck )
    {
    }
    void OnCheck() override { Call( _pCheck ); }
    void OnUncheck() override { Call( _pUncheck ); }

private:
    void Call( THandler pHandler )
    {
        if ( pHandler )
            ( _pTarget->*pHandler )();
    }

    TTarget* _pTarget;
    THandler _pCheck, _pUncheck;
};

template <class TTarget>
class CMemberScrollBarDelegate : public CScrollBarListener
{
public:
    typedef void ( TTarget::*THandler )();

    CMemberScrollBarDelegate( TTarget* pTarget, THandler pValueChanged ) : _pTarget( pTarget ), _pValueChanged( pValueChanged ) {}
    void OnChanged() override
    {
        if ( _pValueChanged )
            ( _pTarget->*_pValueChanged )();
    }

private:
    TTarget* _pTarget;
    THandler _pValueChanged;
};

// The set-up user list's three notifications; the owner binds the ones it
// wants (the nation list only the third).
template <class TTarget>
class CMemberSetupUserListDelegate : public CSetupUserListListener
{
public:
    typedef void ( TTarget::*TPlayerHandler )( TPlayer* );
    typedef void ( TTarget::*TSelectHandler )( CList<TPlayer*>&, const TNumericId& );

    CMemberSetupUserListDelegate( TTarget* pTarget, TPlayerHandler pAdded, TPlayerHandler pRemoved,
                                  TSelectHandler pSelected )
        : _pTarget( pTarget ), _pAdded( pAdded ), _pRemoved( pRemoved ), _pSelected( pSelected )
    {
    }
    void OnPlayerAdded( TPlayer* pPlayer ) override
    {
        if ( _pAdded )
            ( _pTarget->*_pAdded )( pPlayer );
    }
    void OnPlayerRemoved( TPlayer* pPlayer ) override
    {
        if ( _pRemoved )
            ( _pTarget->*_pRemoved )( pPlayer );
    }
    void OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation ) override
    {
        if ( _pSelected )
            ( _pTarget->*_pSelected )( Players, Nation );
    }

private:
    TTarget* _pTarget;
    TPlayerHandler _pAdded, _pRemoved;
    TSelectHandler _pSelected;
};

// The registrations of one owner's delegates. Unhook removes every one
// from its source; the destructor does it too, for owners that outlive
// nothing they listen to.
class CHookups
{
public:
    CHookups() = default;
    CHookups( const CHookups& ) = delete;
    CHookups& operator=( const CHookups& ) = delete;
    ~CHookups() { Unhook(); }

    // Adds the listener to the source and remembers it; a null source (a
    // widget the window does not have) is skipped.
    template <class TListener>
    void Hook( CListenerList<TListener>* pSource, TListener* pListener )
    {
        if ( !pSource )
            return;
        pSource->AddListener( pListener );
        _Unhooks.push_back( [pSource, pListener] { pSource->RemoveListener( pListener ); } );
    }
    void Unhook()
    {
        for ( auto& Unhook : _Unhooks )
            Unhook();
        _Unhooks.clear();
    }
    bool IsEmpty() const { return _Unhooks.empty(); }

private:
    std::vector<std::function<void()>> _Unhooks;
};

#endif
