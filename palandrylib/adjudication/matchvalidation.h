#ifndef PALANDRY_ADJUDICATION_MATCHVALIDATION_H
#define PALANDRY_ADJUDICATION_MATCHVALIDATION_H

// Checks of a match read from a scenario, a saved game or the network: what
// the document holds must be a game that can be played on. A document read
// without errors can still describe a world that cannot be: a unit without a
// place or a nation, two units in one province, supply centres owned twice
// or provinces owned that are no centres, more units than centres, two
// participants for one nation.

#include "foundation/string.h"

class CParser;
class Match;

// Records each fault of the match's world state and participants as an
// error of the parser that read it.
void CheckMatchWorld( Match& Game, CParser& Parser );

// A scenario or saved-game file names its map: one that does not (an empty
// file among them) is no game. False, with the reason in pErrors, for such a
// match.
bool CheckMatchHasMap( const Match& Game, CString* pErrors );

#endif
