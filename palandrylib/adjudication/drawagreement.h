#ifndef PALANDRY_ADJUDICATION_DRAWAGREEMENT_H
#define PALANDRY_ADJUDICATION_DRAWAGREEMENT_H

// When a game ends in a draw, and whose draw it is. A draw is the people's:
// it is agreed once every person still in the game (a person's nation that
// owns a supply centre) accepts one, and it is shared by those people's
// nations. Computer players go along with it; a nation that a computer
// player took over from a person who left is no longer a person's, and a
// game without a person in it, or one a nation has won, has no draw.

#include <vector>

class Match;
class TNation;

bool IsDrawAgreed( Match& Game );
// The nations of the agreed draw, in the participants' order; empty when
// no draw is agreed.
std::vector<TNation*> GetDrawNations( Match& Game );

#endif
