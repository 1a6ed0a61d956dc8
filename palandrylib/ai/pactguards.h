#ifndef PALANDRY_AI_PACTGUARDS_H
#define PALANDRY_AI_PACTGUARDS_H

// Keeping the centres a pact partner stands next to occupied. A partner
// that makes pacts with all its neighbours and takes a centre it finds
// empty next to its units keeps its pacts while every centre of its
// partners next to it is occupied.

#include "ai/advanceplans.h"
#include "gamemodel/mapset.h"

class CExpressionSet;
class TLocationSet;

// The movement orders (Orders, on the board World in the turn) with every
// centre the nation owns that a unit of a partner stands next to ending
// the phase with a unit of the nation in it: the unit in the centre holds,
// or else one next to it moves in, one that holds or supports before one
// that moves elsewhere; a centre another nation's unit stands in is left
// as it is. A unit that convoys, one that ends the phase in a centre (the
// nation's or one it takes) and a bound one keep their orders.
CExpressionSet KeepPartnerCentres( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                                   const CExpressionSet& Orders, const TNationArray<bool>& Partners,
                                   const TLocationSet& Bound );

#endif
