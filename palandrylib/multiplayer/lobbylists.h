#ifndef PALANDRY_MULTIPLAYER_LOBBYLISTS_H
#define PALANDRY_MULTIPLAYER_LOBBYLISTS_H

// The list boxes of the lobby screens, laid out by their list-box types;
// the GUI manager owns them and deletes them after Close.

#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"

template <class T>
CListBox<T>* MakeLobbyList( CGui* pGui, CGraphics* pGraphics, const char* pType )
{
    CListBoxType* pListType = pGui ? pGui->GetTypeOf<CListBoxType>( CString( pType ) ) : nullptr;
    if ( !pListType )
        return nullptr;
    auto* pList = new CListBox<T>( pGraphics, pGui, pListType->GetBackground(), pListType->GetPosition(),
                                   pListType->GetSize(), 94.0f, CString(), pListType->GetStep(),
                                   pListType->GetBorderSize().x, pListType->GetOrientation() );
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
