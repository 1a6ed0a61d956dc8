#ifndef PALANDRY_ADJUDICATION_STANDARDVICTORYCONDITION_H
#define PALANDRY_ADJUDICATION_STANDARDVICTORYCONDITION_H

// The victory condition of a match: a number of supply centres that wins the
// game, a set of facts (a scenario objective) that wins it when all of them
// hold, and draws that every participant accepts.
//
// A centre count of 0 means that there is no centre goal (not that every
// nation has already reached it), and an empty objective means that there
// is no objective: a condition with neither ends the game only by a draw.

#include <vector>

#include "foundation/list.h"
#include "foundation/persistent.h"
#include "negotiation/expressionset.h"

class TMap;
class TNation;
class TParticipant;

class TStandardVictoryCondition : public CPersistent
{
public:
    // No centre goal, no objective, draws allowed.
    TStandardVictoryCondition();
    TStandardVictoryCondition( int nCentersForVictory, bool bAllowDraw, const CExpressionSet& Objective );
    ~TStandardVictoryCondition() override;

    // supply_centers_for_victory = <n>, truth = { the objective }.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void OnEnd() override {}

    int GetCentersForVictory() const { return _nCentersForVictory; }
    bool IsDrawAllowed() const { return _bAllowDraw; }
    const CExpressionSet& GetObjective() const { return _ExpressionSet; }

    // The game is over: the objective holds, a nation owns the centres it
    // needs, or every participant accepts a draw (when draws are allowed).
    bool IsMet( const std::vector<TParticipant*>& Participants, const CExpressionSet& WorldState ) const;
    // The first nation of the map (in map order) that owns the centres it
    // needs; none without a centre goal or when nobody has them.
    TNation* GetWinner( TMap* pMap, const CExpressionSet& WorldState ) const;
    // The participants that accept a draw and own at least one centre.
    CList<TParticipant*> GetDrawParticipants( const std::vector<TParticipant*>& Participants,
                                              const CExpressionSet& WorldState ) const;

    // The same questions asked with the match itself, which gives its
    // participants and its map.
    template <class TMatch>
    bool IsMet( const TMatch& Match, const CExpressionSet& WorldState ) const
    {
        return IsMet( Match.GetParticipants(), WorldState );
    }
    template <class TMatch>
    TNation* GetWinner( const TMatch& Match, const CExpressionSet& WorldState ) const
    {
        return GetWinner( Match.GetMap(), WorldState );
    }
    template <class TMatch>
    CList<TParticipant*> GetDrawParticipants( const TMatch& Match, const CExpressionSet& WorldState ) const
    {
        return GetDrawParticipants( Match.GetParticipants(), WorldState );
    }

private:
    bool HasCenterGoal() const { return _nCentersForVictory > 0; }
    bool IsObjectiveMet( const CExpressionSet& WorldState ) const;

    bool _bAllowDraw;
    int _nCentersForVictory;
    CExpressionSet _ExpressionSet;
};

#endif
