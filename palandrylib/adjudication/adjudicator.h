#ifndef PALANDRY_ADJUDICATION_ADJUDICATOR_H
#define PALANDRY_ADJUDICATION_ADJUDICATOR_H

// Adjudication of one phase. CAdjudicator decides every order of a movement
// phase together: one CAdjudicatorState per province of the map holds the
// unit there (or the mark that the province is empty), the states are linked
// by the orders that concern each other, and the decisions of every state
// are narrowed to a fixed point; dependency cycles are broken by forcing
// (circular movement succeeds, a convoy paradox fails as a whole).
//
// Orders the rules do not allow (a move to a place the unit can never reach,
// a support into a province the supporter cannot enter, a convoy by a unit
// that is not a fleet at sea, ...) are adjudicated as holds.
//
// Retreat and build phases need no decisions; three pure operations settle
// them (ResolveRetreats, ResolveAdjustments, UpdateSupplyCenterOwnership).

#include <cstdint>
#include <string>
#include <vector>

#include "adjudication/decision.h"
#include "gamemodel/mapset.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/unit.h"

class CAdjudicator;
class CDislodgedUnitExpression;
class CExpressionSet;
class CMoveExpression;
class TLocation;
class TMap;
class TNation;
class TOrderSet;
class TProvince;
class CString;

// The attackers or supporters of a state: a short list held in place (a
// longer one moves to the heap), so that building a board allocates little.
class CAdjudicatorStateList
{
public:
    static const int INLINE_CAPACITY = 8;

    CAdjudicatorStateList() : _nSize( 0 ) {}

    void push_back( CAdjudicatorState* pState )
    {
        if ( _nSize < INLINE_CAPACITY )
            _Inline[ _nSize ] = pState;
        else
        {
            if ( _Overflow.empty() )
                _Overflow.assign( _Inline, _Inline + INLINE_CAPACITY );
            _Overflow.push_back( pState );
        }
        ++_nSize;
    }
    CAdjudicatorState* const* begin() const { return _nSize <= INLINE_CAPACITY ? _Inline : _Overflow.data(); }
    CAdjudicatorState* const* end() const { return begin() + _nSize; }
    int size() const { return _nSize; }
    bool empty() const { return _nSize == 0; }
    CAdjudicatorState* operator[]( int i ) const { return begin()[ i ]; }

private:
    CAdjudicatorState* _Inline[ INLINE_CAPACITY ];
    std::vector<CAdjudicatorState*> _Overflow;
    int _nSize;
};

class CAdjudicatorState
{
public:
    enum EKind
    {
        MOVE_KIND,
        SUPPORT_KIND,
        PATH_KIND,
        SUSTAIN_KIND,
        ATTACK_KIND,
        HOLD_KIND,
        PREVENT_KIND,
        DEFEND_KIND,
        NO_OF_KINDS
    };

    CAdjudicatorState( CAdjudicator* pAdjudicator, const TUnit& Unit );
    ~CAdjudicatorState();
    CAdjudicatorState( const CAdjudicatorState& ) = delete;
    CAdjudicatorState& operator=( const CAdjudicatorState& ) = delete;

    CMoveDecision& GetMoveDecision() { return _Move; }
    CSupportDecision& GetSupportDecision() { return _Support; }
    CPathDecision& GetPathDecision() { return _Path; }
    CSustainDecision& GetSustainDecision() { return _Sustain; }
    CAttackDecision& GetAttackDecision() { return _Attack; }
    CHoldDecision& GetHoldDecision() { return _Hold; }
    CPreventDecision& GetPreventDecision() { return _Prevent; }
    CDefendDecision& GetDefendDecision() { return _Defend; }
    const CMoveDecision& GetMoveDecision() const { return _Move; }
    const CSupportDecision& GetSupportDecision() const { return _Support; }
    const CPathDecision& GetPathDecision() const { return _Path; }
    const CSustainDecision& GetSustainDecision() const { return _Sustain; }
    const CAttackDecision& GetAttackDecision() const { return _Attack; }
    const CHoldDecision& GetHoldDecision() const { return _Hold; }
    const CPreventDecision& GetPreventDecision() const { return _Prevent; }
    const CDefendDecision& GetDefendDecision() const { return _Defend; }
    // The decision of a kind, in kind order.
    CDecision& GetDecision( int nKind );

    // The unit record; an order the rules do not allow has already been
    // replaced by a hold.
    const TUnit& GetUnit() const { return _Unit; }
    TNation* GetNation() const { return _Unit.GetNation(); }
    TLocation* GetLocation() const { return _Unit.GetLocation(); }
    TProvince* GetProvince() const { return _pProvince; }
    const TPalandryOrder& GetOrder() const { return _Unit.GetOrder(); }
    int GetOrderType() const { return _Unit.GetOrder().GetType(); }
    // True when the province holds no unit.
    bool IsEmpty() const { return _bEmpty; }
    CAdjudicator* GetAdjudicator() const { return _pAdjudicator; }

    void AddAttacker( CAdjudicatorState* pState ) { _Attackers.push_back( pState ); }
    void AddSupporter( CAdjudicatorState* pState ) { _Supporters.push_back( pState ); }
    const CAdjudicatorStateList& GetAttackers() const { return _Attackers; }
    const CAdjudicatorStateList& GetSupporters() const { return _Supporters; }

    // The state of the province of the move's destination (moves only).
    CAdjudicatorState* GetTargetState() const { return _pTarget; }
    // This move and the target's move go into each other's province, and
    // neither is carried by convoy (settled when the board is linked).
    bool IsHeadToHead() const { return _bHeadToHead; }

    // Queries read by the decisions. "Prevent" values are those of the
    // attackers of this province other than the given state.
    int GetMaxPreventMax( const CAdjudicatorState* pExcept ) const;
    int GetMaxPreventMin( const CAdjudicatorState* pExcept ) const;
    // The attacks that may cut this unit's support.
    int GetMaxCuttingAttackMin() const;
    int GetMaxCuttingAttackMax() const;
    bool AllAttacksFail() const;
    bool AnyAttackSucceeds() const;
    int CountSupportsSucceeding() const;
    int CountSupportsNotFailing() const;
    // Only supports whose nation is not the given one (null: all count).
    int CountSupportsSucceedingForAttack( const TNation* pExcluded ) const;
    int CountSupportsNotFailingForAttack( const TNation* pExcluded ) const;

    void RegisterPrevents( std::vector<CDecision*>& List, const CAdjudicatorState* pExcept ) const;
    void RegisterCuttingAttacks( std::vector<CDecision*>& List ) const;
    void RegisterAttackMoves( std::vector<CDecision*>& List ) const;
    void RegisterSupports( std::vector<CDecision*>& List ) const;
    void RegisterSupportsForAttack( std::vector<CDecision*>& List, const TNation* pExcluded ) const;

    // Convoy route of this state's move: a chain of fleets ordered to convoy
    // exactly this army to exactly this destination, each adjacent to the
    // next, the first adjacent to the army and the last to the destination.
    // "Certain": every fleet of the chain is certainly not dislodged;
    // "possible": no fleet of it is certainly dislodged. Every matching
    // fleet is tried (the search backtracks), so the order of the map's
    // neighbour lists never changes the outcome.
    bool HasCertainConvoyPath() const;
    bool HasPossibleConvoyPath() const;
    // Registers the SUSTAIN decisions of the fleets that lie on some
    // possible route.
    void RegisterConvoyPath( std::vector<CDecision*>& List ) const;
    // True only while a convoy search stands on this state.
    bool IsVisited() const { return _bVisited; }

    // One evaluation pass over the applicable undecided decisions; returns
    // the number of bound changes.
    int Evaluate();
    void CollectUndecided( std::vector<CDecision*>& List );
    bool HasUndecided() const { return _nNoOfPending > 0; }

    // After resolution: the move that dislodged this unit. The via-convoy
    // flag is set exactly when that move was carried by convoy.
    CMoveExpression MakeDislodgingMove() const;
    // This unit's move as a move expression (an empty set without a move).
    CExpressionSet GetMoveResults() const;

    // The text forms of every applicable decision, one a line.
    std::string Print() const;

private:
    friend class CAdjudicator;

    bool SearchConvoyPath( bool bCertain ) const;
    bool FindHeadToHead() const;

    TUnit _Unit;
    CAdjudicator* _pAdjudicator;
    CAdjudicatorStateList _Attackers;
    CAdjudicatorStateList _Supporters;
    CMoveDecision _Move;
    CSupportDecision _Support;
    CPathDecision _Path;
    CSustainDecision _Sustain;
    CAttackDecision _Attack;
    CHoldDecision _Hold;
    CPreventDecision _Prevent;
    CDefendDecision _Defend;
    mutable bool _bVisited;

    TProvince* _pProvince;
    CAdjudicatorState* _pTarget;
    bool _bEmpty;
    bool _bHeadToHead;
    // The applicable decisions in kind order, and those of them that are
    // still undecided.
    CDecision* _Applicable[ NO_OF_KINDS ];
    int _nNoOfApplicable;
    CDecision* _Pending[ NO_OF_KINDS ];
    int _nNoOfPending;
};

class CAdjudicator
{
public:
    // No map and no states; assign a real adjudicator before use.
    CAdjudicator();
    // Over a board: one entry per province, in province-index order.
    explicit CAdjudicator( const TOrderSet& Orders );
    // Over the board of a world state: units hold unless a move, support or
    // convoy expression gives them an order.
    CAdjudicator( const CExpressionSet& WorldState, TMap* pMap, const TPalandryTime& Time );
    // Over a unit array (one entry per province of the map, in index order).
    CAdjudicator( TMap* pMap, const TPalandryTime& Time, const std::vector<TUnit>& Units );
    // Fresh undecided states over the other's unit records.
    CAdjudicator( const CAdjudicator& Other );
    CAdjudicator& operator=( const CAdjudicator& Other );
    ~CAdjudicator();

    // The movement results as plain records, in province order: where every
    // unit ends up or, for a dislodged unit, the move that dislodged it; and
    // the provinces left empty by a standoff.
    struct SMovementResults
    {
        struct SUnit
        {
            TLocation* pLocation = nullptr;
            TNation* pNation = nullptr;
            bool bDislodged = false;
            // The dislodging move (the last successful attack), when known.
            bool bAttacked = false;
            TLocation* pAttacker = nullptr;
            TNation* pAttackerNation = nullptr;
            TLocation* pAttackerDestination = nullptr;
            bool bViaConvoy = false;
        };

        // Adds the results to a world state as Apply does.
        void AddTo( CExpressionSet& WorldState ) const;

        std::vector<SUnit> Units;
        std::vector<TProvince*> Bounces;
    };

    // Decides every applicable decision. Harmless when called again.
    void Resolve();
    // Adds the movement results to the world state: a unit expression for
    // every unit where it ends up, a dislodged-unit expression for every
    // dislodged unit and a bounce for every province left empty by a
    // standoff.
    void Apply( CExpressionSet& WorldState ) const;
    // After Resolve: the same results as records.
    void GetMovementResults( SMovementResults& Results ) const;

    // After Resolve: the provinces left empty by a standoff: a move into
    // them failed with some strength to keep others out (so not a move
    // without a route, nor the loser of a head-to-head battle), and no unit
    // ends there.
    TProvinceSet GetStandoffProvinces() const;

    // The order given to the unit of a province, before an order the rules
    // do not allow became a hold (index as GetState).
    const TPalandryOrder& GetGivenOrder( int nProvinceIndex ) const { return _Given[ nProvinceIndex ]; }

    CAdjudicatorState* GetState( int nProvinceIndex ) const;
    CAdjudicatorState* GetStateOf( const TProvince* pProvince ) const;
    // By province name; none for a name the map does not hold.
    CAdjudicatorState* GetStateOf( const CString& Name ) const;
    int GetNoOfStates() const { return static_cast<int>( _States.size() ); }
    TMap* GetMap() const { return _pMap; }
    TPalandryTime GetTime() const { return _Time; }

    // True when the province is a province of this adjudicator's map.
    bool IsOwnProvince( const TProvince* pProvince ) const;
    bool IsOwnLocation( const TLocation* pLocation ) const;
    // The same for any map.
    static bool IsProvinceOf( const TMap& Map, const TProvince* pProvince );
    static bool IsLocationOf( const TMap& Map, const TLocation* pLocation );

    // The board of a world state as the constructor over a world state reads
    // it: one entry per province of the map, in index order; units hold
    // unless a move, support or convoy expression gives them an order.
    static void ReadBoard( const CExpressionSet& WorldState, const TMap& Map, std::vector<TUnit>& Units );
    // The two steps of it: the board with every province empty, and the
    // world state's units and orders put on such a board.
    static void MakeEmptyBoard( const TMap& Map, std::vector<TUnit>& Units );
    static void PlaceUnits( const CExpressionSet& WorldState, const TMap& Map, std::vector<TUnit>& Units );

    // The retreat and build phases need no adjudicator object: these three
    // work on the world state alone.
    //
    // Retreat phase: retreats into a province that no other retreat names
    // succeed; retreats the rules do not allow are ignored; every dislodged
    // unit without a successful retreat is disbanded. The result holds only
    // units and supply-centre ownerships.
    static CExpressionSet ResolveRetreats( const CExpressionSet& WorldState );
    // The locations the rules let a dislodged unit of the world state
    // retreat to: next to it, in no province that holds a unit or was left
    // empty by a standoff, and not where its attacker came from (unless the
    // attacker came by convoy).
    static std::vector<TLocation*> GetRetreatOptions( const CExpressionSet& WorldState,
                                                      const CDislodgedUnitExpression& Unit, const TMap& Map );
    // Build phase: valid builds are added, disbands remove their units, and
    // a nation that still has more units than centres loses its units
    // farthest from home (civil disorder).
    static CExpressionSet ResolveAdjustments( const CExpressionSet& WorldState );
    // Every occupied supply centre passes to the occupier.
    static CExpressionSet UpdateSupplyCenterOwnership( const CExpressionSet& WorldState );

private:
    void Build( const std::vector<TUnit>& Units );
    void DeleteStates();
    void Link();
    int EvaluateAll();
    void CollectUndecided( std::vector<CDecision*>& List );
    // The smallest dependency closure among the undecided decisions: the
    // first (in list order) of the smallest cycles that wait on nothing
    // else undecided.
    static void FindSmallestClosure( const std::vector<CDecision*>& Undecided, std::vector<CDecision*>& Closure );
    // Makes an order the rules do not allow into a hold.
    TUnit Sanitise( const TUnit& Unit, TProvince* pProvince ) const;

    TMap* _pMap;
    TPalandryTime _Time;
    // Entry i belongs to the province whose index is i; the states live in
    // one block.
    std::vector<CAdjudicatorState*> _States;
    // The orders as given, index as _States.
    std::vector<TPalandryOrder> _Given;
    CAdjudicatorState* _pBlock;
    // While resolving: the states that still have undecided decisions, in
    // province-index order.
    CAdjudicatorState* _Active[ MAX_NO_OF_PROVINCES ];
    int _nNoOfActive;
    bool _bResolved;
};

#endif
