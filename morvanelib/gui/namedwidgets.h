#ifndef MORVANE_GUI_NAMEDWIDGETS_H
#define MORVANE_GUI_NAMEDWIDGETS_H

// The widgets a compound widget keeps by name (names compared without
// regard to the case of A to Z, as the type registry compares them), in the
// order they were entered. The widgets are not owned: an entry whose widget
// has been deleted is skipped and reads as missing.

#include <utility>
#include <vector>

#include "foundation/string.h"
#include "gui/guiobject.h"

bool IsSameGuiName( const CString& a, const CString& b );

template <class T>
class CNamedWidgets
{
public:
    // The widget of the name, or null.
    T* Find( const CString& Name ) const
    {
        for ( const auto& Entry : _Entries )
            if ( IsSameGuiName( Entry.first, Name ) )
                return Entry.second.Get();
        return nullptr;
    }
    // Enters the widget; an entry of the same name is replaced, and the
    // widget it held is returned (null when there was none).
    T* Insert( const CString& Name, T* pWidget )
    {
        for ( auto& Entry : _Entries )
            if ( IsSameGuiName( Entry.first, Name ) )
            {
                T* pOld = Entry.second.Get();
                Entry.second.Reset( pWidget );
                return pOld;
            }
        _Entries.emplace_back( Name, CWidgetRef<T>( pWidget ) );
        return nullptr;
    }
    void Remove( const T* pWidget )
    {
        for ( auto It = _Entries.begin(); It != _Entries.end(); ++It )
            if ( It->second.Get() == pWidget )
            {
                _Entries.erase( It );
                return;
            }
    }
    // Calls f( widget ) for every live widget in entry order.
    template <class F>
    void ForEach( F f ) const
    {
        const auto Entries = _Entries; // a call may change the entries
        for ( const auto& Entry : Entries )
            if ( T* pWidget = Entry.second.Get() )
                f( pWidget );
    }
    int GetCount() const { return int( _Entries.size() ); }

private:
    std::vector<std::pair<CString, CWidgetRef<T>>> _Entries;
};

#endif
