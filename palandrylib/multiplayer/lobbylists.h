#ifndef PALANDRY_MULTIPLAYER_LOBBYLISTS_H
#define PALANDRY_MULTIPLAYER_LOBBYLISTS_H

// The list boxes of the lobby screens, laid out by their list-box types;
// the GUI manager owns them and deletes them after Close.

#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"

// A list that, while a batch of changes is made, lays its rows out once
// at the end rather than after every row: filling it takes time in
// proportion to its rows, not to their square.
template <class TList>
class CBatchLayoutList : public TList
{
public:
    using TList::TList;
    void Layout() override
    {
        if ( !_bHeld )
            TList::Layout();
    }
    template <class F>
    void Batch( F Change )
    {
        _bHeld = true;
        Change();
        _bHeld = false;
        Layout();
    }

private:
    bool _bHeld = false;
};

template <class T>
CBatchLayoutList<CListBox<T>>* MakeLobbyList( CGui* pGui, CGraphics* pGraphics, const char* pType )
{
    CListBoxType* pListType = pGui ? pGui->GetTypeOf<CListBoxType>( CString( pType ) ) : nullptr;
    if ( !pListType )
        return nullptr;
    auto* pList = new CBatchLayoutList<CListBox<T>>( pGraphics, pGui, pListType->GetBackground(),
                                                     pListType->GetPosition(), pListType->GetSize(), 94.0f, CString(),
                                                     pListType->GetStep(), pListType->GetBorderSize().x,
                                                     pListType->GetOrientation() );
    pGui->AddObject( pList );
    pList->Hide();
    return pList;
}

// A list with a scroll bar against its right edge: rows beyond its height
// are reached by the bar.
template <class T>
CBatchLayoutList<CScrollingListBox<T>>* MakeScrollingLobbyList( CGui* pGui, CGraphics* pGraphics, const char* pType,
                                                                const char* pScrollBar )
{
    CListBoxType* pListType = pGui ? pGui->GetTypeOf<CListBoxType>( CString( pType ) ) : nullptr;
    if ( !pListType )
        return nullptr;
    auto* pList = new CBatchLayoutList<CScrollingListBox<T>>(
        pGraphics, pGui, pListType->GetBackground(), pListType->GetPosition(), pListType->GetSize(), 94.0f, CString(),
        pListType->GetStep(), pListType->GetBorderSize().x, pListType->GetOrientation(), CString( pScrollBar ) );
    pGui->AddObject( pList );
    pList->Hide();
    return pList;
}

// Deletes every row of the list.
template <class T>
void ClearLobbyList( CListBox<T>* pList )
{
    if ( pList )
        pList->DeleteAll();
}

#endif
