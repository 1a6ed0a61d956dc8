#ifndef PALANDRY_ADJUDICATION_DECISION_H
#define PALANDRY_ADJUDICATION_DECISION_H

// The decisions of movement adjudication. Every unit (every province) owns
// one decision of each of eight kinds; each decision keeps a lower and an
// upper bound that are narrowed from both sides until they meet.
//
// Two-valued kinds (MOVE, SUPPORT, PATH, SUSTAIN) take only 0 and 9999:
// success raises the minimum to 9999, failure lowers the maximum to 0.
// Strength kinds (ATTACK, HOLD, PREVENT, DEFEND) carry 1 plus a number of
// supports, or 0.

#include <cstddef>
#include <string>
#include <vector>

class CAdjudicatorState;

class CDecision
{
public:
    static const int MAX_BOUND = 9999;

    CDecision();

    // Whether the decision exists for the owner's order.
    virtual bool IsApplicable() const = 0;
    virtual void RaiseMin() = 0;
    virtual void LowerMax() = 0;
    // True for a move into the province of a unit ordered to convoy: a
    // dependency cycle through such a move is a convoy paradox.
    virtual bool IsContradictory() const { return false; }
    virtual void ForceFail() {}
    virtual void ForceSucceed() {}
    // Diagnostic text: the kind's tag, then the outcome or the bounds.
    virtual std::string Print() const = 0;
    // Adds (through AddToClosure) every decision this one reads directly.
    virtual void RegisterDependencies( std::vector<CDecision*>& List ) = 0;

    void Reset()
    {
        _nMin = 0;
        _nMax = MAX_BOUND;
    }
    void SetState( CAdjudicatorState* pState ) { _pState = pState; }

    bool IsDecided() const { return _nMin == _nMax; }
    int GetMin() const { return _nMin; }
    int GetMax() const { return _nMax; }
    bool Succeeds() const { return _nMin > 0; }
    bool Fails() const { return _nMax == 0; }

    // One narrowing step; true when the bound moved. Nothing happens to a
    // decided decision.
    bool TryRaiseMin()
    {
        if ( IsDecided() )
            return false;
        const int nOld = _nMin;
        RaiseMin();
        return _nMin != nOld;
    }
    bool TryLowerMax()
    {
        if ( IsDecided() )
            return false;
        const int nOld = _nMax;
        LowerMax();
        return _nMax != nOld;
    }

    // Settles the decision at its lower bound (last resort of cycle
    // resolution).
    void Settle() { _nMax = _nMin; }

    // Appends this decision to the list being collected (nothing when it is
    // decided or already there).
    void AddToClosure( std::vector<CDecision*>& List );
    // The undecided decisions this one reads directly (not transitively).
    void CollectDirectDependencies( std::vector<CDecision*>& List );
    // Scratch number for the adjudicator's cycle search.
    int GetSearchIndex() const { return _nSearchIndex; }
    void SetSearchIndex( int nIndex ) { _nSearchIndex = nIndex; }

    int GetOrderType() const;
    CAdjudicatorState* GetState() const { return _pState; }
    CAdjudicatorState* GetTargetState() const;

    // "SUCCEEDS", "FAILS" or "undecided".
    std::string PrintOutcome() const;
    // "DECIDED: <min>" or "undecided\tmin = <min>\tmax = <max>".
    std::string PrintBounds() const;

protected:
    // Decisions are members of their state and never deleted through a
    // base pointer.
    ~CDecision() = default;

    // The bounds only move towards each other; a value past the other bound
    // settles the decision at that bound.
    void RaiseMinTo( int nValue );
    void LowerMaxTo( int nValue );

    CAdjudicatorState* _pState;
    // Marks membership of the list being collected.
    unsigned _nClosureMark;
    int _nSearchIndex;
    int _nMin;
    int _nMax;
};

// The move succeeds.
class CMoveDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    bool IsContradictory() const override;
    void ForceFail() override;
    void ForceSucceed() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

// The support is given.
class CSupportDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

// The move has a route: adjacency, or a chain of convoying fleets.
class CPathDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    void ForceFail() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

// The unit is not dislodged.
class CSustainDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

// Strength of the move against its target province.
class CAttackDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    void ForceFail() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

// Strength with which the province resists entry.
class CHoldDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

// Strength with which the move keeps other units out of its target.
class CPreventDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    void ForceFail() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

// Strength of the move in a head-to-head battle.
class CDefendDecision final : public CDecision
{
public:
    bool IsApplicable() const override;
    void RaiseMin() override;
    void LowerMax() override;
    std::string Print() const override;
    void RegisterDependencies( std::vector<CDecision*>& List ) override;
};

#endif
