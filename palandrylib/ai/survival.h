#ifndef PALANDRY_AI_SURVIVAL_H
#define PALANDRY_AI_SURVIVAL_H

// A nation down to its last few supply centres plays to stay in the game:
// every centre it still owns is guarded, backed and scored as its home
// centres are while it is strong, so that its units stay on them and come
// back to them rather than advance abroad while they fall one by one.

#include <vector>

#include "ai/advanceplans.h"

class CExpressionSet;
class TNation;
class TProvince;

// The most centres a nation that has lost a home may own for all of them to
// count as its last.
const int LAST_CENTRES = 5;

// The centres the nation guards as it guards its homes: the home centres it
// owns, in the nation's order of its homes; once it has lost a home and owns
// no more than LAST_CENTRES, the other centres it owns too, after the homes,
// by province.
std::vector<const TProvince*> GuardedCentres( const CExpressionSet& World, const TNation* pNation );

#endif
