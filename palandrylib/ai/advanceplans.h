#ifndef PALANDRY_AI_ADVANCEPLANS_H
#define PALANDRY_AI_ADVANCEPLANS_H

// Whole order sets for one nation's movement phase, made by rules of thumb
// rather than step by step: every unit heads for the nearest supply centre
// that is still to be taken, units next to a contested move support it,
// units next to a threatened own centre back its holder, and an army far
// from any target goes by sea when one of the nation's fleets can carry it.
// Noise in the values and a shuffled unit order give different sets for
// different draws; the first set has no noise.
//
// The greedy guess (every unit straight for its nearest target, never two
// into one province) is the simplest such set, used as a guess of what a
// nation will do.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "gamemodel/mapset.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/expressionset.h"

class CAIRandom;
class TLocation;
class TMap;
class TNation;
class TProvince;

typedef std::set<const TProvince*> TProvinceRefs;

// Whether a unit at the location may move into the province.
bool IsNextTo( const TLocation* pLocation, const TProvince* pProvince );

// Where the unit ends the phase by the orders: its move's destination, or
// where it stands.
const TLocation* EndOf( const CUnitExpression& Unit, const CExpressionSet& Orders );

// The supply centres the nation owns on the board.
TProvinceRefs OwnedCentres( const CExpressionSet& World, const TNation* pNation );
// The same as a set of provinces.
TProvinceSet OwnedCentreSet( const CExpressionSet& World, const TNation* pNation );

// Steps from the location to the nearest location whose province answers
// the test, over the neighbours a unit there may move to; -1 when none lies
// nearer than nHorizon steps (at any distance when nHorizon is negative).
int StepsToNearest( const TLocation* pFrom, const std::function<bool( const TProvince* )>& IsWanted, int nHorizon = -1 );

// Steps from the location to the nearest supply centre outside the set,
// over the neighbours a unit there may move to; -1 when none is reachable.
int DistanceToTarget( const TLocation* pFrom, const TProvinceRefs& NotTargets );

// The orders a unit may be given in the movement phase of the turn: hold,
// supports and the moves into its neighbours.
CExpressionSet OfferedOrders( const TPalandryTime& Turn, const CUnitExpression& Unit, const CExpressionSet& World );

// Adds the greedy guess of the nation's movement orders.
void AddGreedyMovements( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                         CExpressionSet& Orders );

// The advance planner's set without noise for the nation: a guess of what
// a nation that plays by these rules of thumb will order.
CExpressionSet GuessMovements( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation );

// The nation's reply to a guess of the other nations' orders (Others): of
// the advance planner's first sets for it (the set without noise and
// nCandidates - 1 drawn ones, from a generator of its own), the one that
// leaves it the best plain board after the phase. A guess of what a nation
// that looks one phase ahead will order.
CExpressionSet GuessReply( TMap* pMap, const TPalandryTime& Turn, const CExpressionSet& World, TNation* pNation,
                           const CExpressionSet& Others, int nCandidates );

// A plain score of the board a phase leaves, for the nation: 100 a centre,
// 30 a unit, 40 more for a unit on a centre the nation did not own before
// the phase (Own), up to 16 for a unit near a centre to take, -25 for a
// dislodged unit.
float PlainBoardScore( const CExpressionSet& After, const TNation* pNation, const TProvinceRefs& Own );

// The centres of the set on which a unit of another nation stands on the
// board.
int CountOccupiedCentres( const CExpressionSet& Board, const TNation* pNation, const TProvinceRefs& Centres );

// The centres of the set that a unit of a nation neither the nation nor
// spared stands in or next to, while no unit of the nation does: open to
// the next phase.
int CountExposedCentres( const CExpressionSet& Board, const TNation* pNation, const TProvinceRefs& Centres,
                         const TNationArray<bool>& Spared );

// The others' guessed orders (Others) with raids on the nation's centres that
// its own orders (Own) leave empty: each such centre that no unit of the
// guess enters is entered by the first unit next to it, of a nation that is
// not spared, that has no raid yet, in place of its guessed order. Empty
// when the orders leave no centre open to a raid.
CExpressionSet RaidGuess( const CExpressionSet& World, const CExpressionSet& Own, const CExpressionSet& Others,
                          const TNation* pNation, const TNationArray<bool>& Spared );

// The same orders with the unit's order replaced; the supports of its old
// move become holds.
CExpressionSet ReplaceOrder( const CExpressionSet& Orders, const CUnitExpression& Unit, const CExpression& Order );

// Whether the nation's unit in the centre moves, by the orders, into the
// province of the only unit of another nation that stands next to the
// centre. No unit can enter the centre in the phase then: that one either
// meets the move head on or stays where it is, and no other can back it in.
bool MeetsLoneThreat( const CExpressionSet& World, const TNation* pNation, const CExpressionSet& Orders,
                      const TProvince* pCentre );

// Sets made from the orders, one for each centre of the set in which a unit
// of the nation stands with only one unit of another nation next to it: the
// unit in the centre moves into that unit's province, backed by a unit of
// the nation that stands next to it and by the orders neither takes a
// centre nor ends in one of the set's. No bound unit changes its order and
// no move goes into a barred province.
std::vector<CExpressionSet> StrikeSets( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                                        const CExpressionSet& Orders, const TProvinceRefs& Centres,
                                        const TProvinceRefs& Barred, const TLocationSet& Bound );

// The nation's orders with backing for its units that end the phase in a
// home centre of the set: where a nation that is not spared has two units
// or more next to the home and one of the guesses of its orders sends a
// unit in, free units of the nation next to the home (not bound, not
// moving into another home) support the one that ends there, one for each
// supporter the attack can have.
CExpressionSet BackHomeGuards( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                               const CExpressionSet& Orders, const TProvinceRefs& Homes,
                               const std::vector<const TNationArray<CExpressionSet>*>& Guesses,
                               const TNationArray<bool>& Spared, const TLocationSet& Bound );

// The nation's orders with one more unit ending the phase next to each home
// of the set that, by a guess, a nation that is not spared ends with two
// units in or next to while only one of the nation's own does: a free unit
// that ends near no home and on no centre moves next to it.
CExpressionSet GatherAtHomes( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                             const CExpressionSet& Orders, const TProvinceRefs& Homes,
                             const std::vector<const TNationArray<CExpressionSet>*>& Guesses,
                             const TNationArray<bool>& Spared, const TLocationSet& Bound );

// The nation's fall orders with as many of the homes of the set that a unit
// of a nation that is not spared stands next to ending the phase with a unit
// of the nation in them as its units can fill: where one unit could enter
// either of two such homes, another that can enter only the one goes there
// and the first to the other. Units bound by deals keep their orders; one
// that holds or supports is called in before one that moves elsewhere, and
// that before one that would take a centre. Other phases' orders stay.
CExpressionSet MatchHomeGuards( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                                const CExpressionSet& Orders, const TProvinceRefs& Homes,
                                const TNationArray<bool>& Spared, const TLocationSet& Bound );

class CAdvancePlanner
{
public:
    // The board of the movement phase of the turn, for the nation. Centres
    // in the spared set (besides the nation's own) are not targets; no unit
    // moves into a province of the barred set.
    CAdvancePlanner( const TPalandryTime& Turn, const CExpressionSet& World, const TNation* pNation,
                     const TProvinceRefs& Spared = TProvinceRefs(), const TProvinceRefs& Barred = TProvinceRefs() );

    bool HasUnits() const { return !_Plans.empty(); }
    // The k-th order set: without noise for k = 0, drawn for the others.
    CExpressionSet MakeCandidate( int k, CAIRandom& Random );

private:
    struct CUnitPlan
    {
        CUnitExpression Unit;
        std::vector<CMoveExpression> Moves;
        bool bCanHold = false;
    };

    bool IsTarget( const TProvince* pProvince ) const;
    bool IsThreatened( const TProvince* pProvince ) const;
    static bool CanReach( const CUnitPlan& Plan, const TProvince* pProvince );
    bool ConvoyStranded( size_t i, std::vector<bool>& Holding, std::vector<bool>& Supporting,
                         TProvinceRefs& Claimed, CExpressionSet& Orders ) const;

    bool _bFall;
    TProvinceRefs _Own;
    TProvinceRefs _NotTargets;
    TProvinceRefs _Barred;
    TProvinceRefs _Occupied;
    TProvinceRefs _Enemy;
    std::map<const TProvince*, int> _EnemyReach;
    std::vector<CUnitPlan> _Plans;
};

#endif
