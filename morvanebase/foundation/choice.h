#ifndef MORVANE_FOUNDATION_CHOICE_H
#define MORVANE_FOUNDATION_CHOICE_H

// The selection of a list of rows.
// - CListBoxListener hears a row being selected or deselected;
// - CListOption is the base of every list row: its selected flag and the
//   listeners it tells;
// - CChoice<T> keeps the rows of one list in insertion order, enforces single
//   or multiple choice and tells its CChoiceListener<T>s whenever the
//   selection changes. It never owns its rows.

#include <algorithm>
#include <vector>

#include "foundation/exception.h"
#include "foundation/listenerlist.h"

class CListOption;

class CListBoxListener
{
public:
    virtual ~CListBoxListener() {}
    virtual void OnSelected( CListOption* pOption ) = 0;
    virtual void OnDeselected( CListOption* pOption ) = 0;
};

// A row: its own list of listeners and a selected flag.
class CListOption : public CListenerList<CListBoxListener>
{
public:
    CListOption() = default;
    ~CListOption() override {}

    // Sets the flag and tells every listener, in registration order.
    virtual void Select()
    {
        _bSelected = true;
        Notify( [this]( CListBoxListener* pListener ) { pListener->OnSelected( this ); } );
    }
    virtual void Deselect()
    {
        _bSelected = false;
        Notify( [this]( CListBoxListener* pListener ) { pListener->OnDeselected( this ); } );
    }
    virtual bool IsSelected() const { return _bSelected; }
    // Changes the flag without telling anyone.
    virtual void SetSelected( bool bSelected ) { _bSelected = bSelected; }

private:
    bool _bSelected = false;
};

// Thrown when a choice is made single while several rows are selected.
class CChoiceException : public CException
{
public:
    using CException::CException;
};

template <class T>
class CChoiceInterface;

template <class T>
class CChoiceListener
{
public:
    virtual ~CChoiceListener() {}
    virtual void OnChoiceChanged( CChoiceInterface<T>* pChoice ) = 0;
};

template <class T>
class CChoiceInterface
{
public:
    virtual ~CChoiceInterface() {}
    virtual void AddListener( CChoiceListener<T>* pListener ) = 0;
    virtual void RemoveListener( CChoiceListener<T>* pListener ) = 0;
    virtual CChoiceListener<T>* GetShared() const = 0;
    virtual void AddItem( T* pItem ) = 0;
    virtual void RemoveItem( T* pItem ) = 0;
    virtual void RemoveAll() = 0;
    virtual int GetNoOfItems() const = 0;
    virtual std::vector<T*> GetItems() const = 0;
    virtual std::vector<T*> GetSelected() const = 0;
    virtual void SetSingleChoice( bool bSingle ) = 0;
    virtual bool IsSingleChoice() const = 0;
};

template <class T>
class CChoice : public CChoiceInterface<T>, public CListBoxListener
{
public:
    CChoice() { ++AccessLiveCount(); }
    ~CChoice() override
    {
        MORVANE_ASSERT( _Listeners.IsLocked() == false );
        --AccessLiveCount();
    }
    CChoice( const CChoice& ) = delete;
    CChoice& operator=( const CChoice& ) = delete;

    void AddListener( CChoiceListener<T>* pListener ) override { _Listeners.AddListener( pListener ); }
    void RemoveListener( CChoiceListener<T>* pListener ) override { _Listeners.RemoveListener( pListener ); }
    CChoiceListener<T>* GetShared() const override { return _Listeners.GetShared(); }

    // No duplicate check and no notification; a row that arrives selected
    // leaves the others as they are.
    void AddItem( T* pItem ) override
    {
        _Items.push_back( pItem );
        pItem->AddListener( this );
    }

    // Erases every entry of the row, except the second of two adjacent ones.
    void RemoveItem( T* pItem ) override
    {
        for ( size_t i = 0; i < _Items.size(); ++i )
        {
            if ( _Items[i] == pItem )
            {
                _Items.erase( _Items.begin() + static_cast<std::ptrdiff_t>( i ) );
                pItem->RemoveListener( this );
            }
        }
    }

    // The rows keep their selected flags.
    void RemoveAll() override
    {
        for ( T* pItem : _Items )
            pItem->RemoveListener( this );
        _Items.clear();
    }

    int GetNoOfItems() const override { return static_cast<int>( _Items.size() ); }
    std::vector<T*> GetItems() const override { return _Items; }
    std::vector<T*> GetSelected() const override
    {
        std::vector<T*> Selected;
        for ( T* pItem : _Items )
            if ( pItem->IsSelected() )
                Selected.push_back( pItem );
        return Selected;
    }

    void SetSingleChoice( bool bSingle ) override
    {
        if ( bSingle && GetSelected().size() > 1 )
            throw CChoiceException( __LINE__, __FILE__, "Error: Single Choice set while multiple choices selected." );
        _bSingleChoice = bSingle;
    }
    bool IsSingleChoice() const override { return _bSingleChoice; }

    // A held row was selected: in single choice every other row is cleared
    // quietly; the listeners hear of the change once.
    void OnSelected( CListOption* pOption ) override
    {
        if ( _bSingleChoice )
        {
            for ( T* pItem : _Items )
                pItem->SetSelected( false );
            pOption->SetSelected( true );
        }
        NotifyChanged();
    }
    void OnDeselected( CListOption* ) override { NotifyChanged(); }

    // Choices of this row type alive now.
    static int GetLiveCount() { return AccessLiveCount(); }

private:
    void NotifyChanged()
    {
        _Listeners.Notify( [this]( CChoiceListener<T>* pListener ) { pListener->OnChoiceChanged( this ); } );
    }
    static int& AccessLiveCount()
    {
        static int s_nLive = 0;
        return s_nLive;
    }

    std::vector<T*> _Items;
    bool _bSingleChoice = false;
    CListenerList<CChoiceListener<T>> _Listeners;
};

#endif
