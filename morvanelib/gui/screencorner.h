#ifndef MORVANE_GUI_SCREENCORNER_H
#define MORVANE_GUI_SCREENCORNER_H

// Where a 2D object stands on the screen (its upper left corner, in
// pixels), from its own placement and that of the objects it hangs under:
// right after a widget is placed, before anything is drawn.

#include "foundation/point.h"
#include "gui/guiobject.h"
#include "graphics/graphicalobject.h"
#include "graphics/placement.h"

inline CShortPair ScreenCorner( const CGraphicalObjectInterface* pObject )
{
    const auto* pPlaced = dynamic_cast<const C2dObject*>( pObject );
    if ( !pPlaced )
        return CShortPair();
    float x = 0.0f, y = 0.0f;
    for ( const CGraphicalObjectInterface* p = pObject; p; )
    {
        x += p->GetLocalMatrix().m[3][0];
        y += p->GetLocalMatrix().m[3][1];
        // The back link leads through the earlier siblings to the parent,
        // whose first child starts the row.
        const CGraphicalObjectInterface* pCurrent = p;
        const CGraphicalObjectInterface* pUp = p->GetParent();
        while ( pUp && pUp->GetFirstChild() != pCurrent )
        {
            pCurrent = pUp;
            pUp = pUp->GetParent();
        }
        p = pUp;
    }
    const float W = float( pPlaced->GetReferenceWidth() ), H = float( pPlaced->GetReferenceHeight() );
    const float h = float( pObject->GetSize().nHeight );
    return CShortPair( int16_t( x + W / 2.0f ), int16_t( -( y - H / 2.0f + h ) ) );
}

#endif
