#ifndef PALANDRY_AI_TREATIES_H
#define PALANDRY_AI_TREATIES_H

// Who a nation is bound to by treaty, and which moves would go against a
// treaty partner. A treaty is a confirmed alliance, offensive alliance or
// non-aggression pact of the turn; it ends when a member breaks the deal
// that holds it or declares its end.

#include "gamemodel/mapset.h"
#include "gamemodel/palandrytime.h"

class CExpressionSet;
class CMoveExpression;
class Match;
class TNation;

// The nations that share a conversation with the nation whose confirmed
// deal of the turn holds a treaty.
TNationArray<bool> FindTreatyPartners( Match& Game, const TNation* pNation, const TPalandryTime& Turn );

// Whether the move enters a province where a unit of one of the marked
// nations stands, or a supply centre one of them owns, on the board before
// the phase.
bool IsMoveAgainst( const CMoveExpression& Move, const CExpressionSet& World, const TNationArray<bool>& Nations );

#endif
