#ifndef PALANDRY_AI_PLANEVALUATOR_H
#define PALANDRY_AI_PLANEVALUATOR_H

// The score of a board for one nation: weighted counts of what the board
// analysis finds (centres held, units on and next to targets, cohesion,
// neighbours, agreements, contested centres, the army and fleet mix in the
// build phase). The weights are the player's `ai_weights`.

#include "ai/boardanalysis.h"

class TAiParameters;

class CPlanEvaluator
{
public:
    CPlanEvaluator( const TAiParameters* pParameters, TNation* pNation, CAIMemories* pMemories, const TPlanList* pDeals,
                    const TPalandryTime& Turn, const CExpressionSet* pWorldState );

    // The nations of the set do not count as partners in this score.
    float Evaluate( const CNationSet& Excluded );

    // Holds the tables the score reads (CBoardAnalysis::SCORE_TABLES).
    const CBoardAnalysis& GetAnalysis() const { return _Analysis; }

private:
    float Weight( int k ) const;

    const TAiParameters* _pParameters;
    CBoardAnalysis _Analysis;
};

class CResolver;

// The board a resolved phase leaves, as the score should see it: after the
// fall moves or retreats, with the centres owned by whoever stands on them
// at the end of the year.
CExpressionSet LookAheadWorld( const CResolver& Resolver, const TPalandryTime& Turn );
// The same without copying the resolver's world state where it serves as it
// is: the answer is that state or the storage, filled.
const CExpressionSet& LookAheadWorld( const CResolver& Resolver, const TPalandryTime& Turn, CExpressionSet& Storage );

// Resolves the phase of the turn on the board with the deals and scores the
// board that follows for the nation, with no nation excluded.
float ScoreLookAhead( const TAiParameters& Parameters, TNation* pNation, TMap* pMap, const TPalandryTime& Turn,
                      const CExpressionSet& Board, const TPlanList& Deals, CAIMemories& Memories );

#endif
