#ifndef PALANDRY_MAPSCREEN_NEWCOMERBRIEFING_H
#define PALANDRY_MAPSCREEN_NEWCOMERBRIEFING_H

// What the host of a game tells a machine that joins it: the people who play
// (for the newcomer's lists) and how the game is set up.

class CSession;
class Match;

// Sends both to the peer; a failure to write them is logged.
void BriefNewcomer( CSession& Session, const Match& Game, int nPeer );

#endif
