/*
 * Lists the centres a nation should guard, widening the list from its homes to everything it owns
 * once it is small and has lost a home.
 */
#include "ai/survival.h"

#include <algorithm>

#include "gamemodel/nation.h"
#include "gamemodel/province.h"

std::vector<const TProvince*> GuardedCentres( const CExpressionSet& World, const TNation* pNation )
{
    TProvinceRefs Owned = OwnedCentres( World, pNation );
    std::vector<const TProvince*> Guarded;
    // Erasing each home leaves only the other centres in Owned, so the two sizes add up to all
    // centres owned. With 2 of 3 homes, 3 others make 5 and all are guarded; 4 others make 6 and
    // only the homes are.
    for ( const TProvince* pHome : pNation->GetHomeProvinces() )
        if ( Owned.erase( pHome ) )
            Guarded.push_back( pHome );
    // A nation that still owns every home is growing, not falling.
    if ( static_cast<int>( Guarded.size() + Owned.size() ) > LAST_CENTRES ||
         Guarded.size() == pNation->GetHomeProvinces().size() )
        return Guarded;
    const size_t nHomes = Guarded.size();
    Guarded.insert( Guarded.end(), Owned.begin(), Owned.end() );
    // Sorts only the part after the homes, which keep their own order.
    std::sort( Guarded.begin() + static_cast<std::ptrdiff_t>( nHomes ), Guarded.end(),
               []( const TProvince* a, const TProvince* b ) { return a->GetId() < b->GetId(); } );
    return Guarded;
}
