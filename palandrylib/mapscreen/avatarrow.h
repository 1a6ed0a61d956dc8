#ifndef PALANDRY_MAPSCREEN_AVATARROW_H
#define PALANDRY_MAPSCREEN_AVATARROW_H

// The game screen's row of avatars: a spread list of avatar rows that lays
// its figures out in 3D. Figures whose reaction is done stand from the
// left, the others from the right; the depth flag brings the row nearer
// to the camera.

#include <vector>

#include "gui/listbox.h"
#include "panels/avataroption.h"

template <>
struct CSpreadLayoutTraits<CAvatarOption>
{
    static constexpr bool IS_AVATAR = true;
    static void Layout3D( const std::vector<CAvatarOption*>& Rows, bool bDepth )
    {
        const float fZ = bDepth ? -1.6f : -1.395f;
        float fLeft = 0.0f;
        float fRight = 0.0f;
        for ( CAvatarOption* pRow : Rows )
        {
            if ( pRow->IsReactionDone() )
            {
                pRow->Place3D( CVector3( fLeft - 1.41f, fZ, fLeft ) );
                fLeft += 0.4f;
            }
            else
            {
                pRow->Place3D( CVector3( 1.4f - fRight, fZ, -fRight ) );
                fRight -= 0.4f;
            }
        }
    }
};

typedef CSpreadListBox<CAvatarOption> CAvatarRow;

#endif
