#ifndef PALANDRY_AI_TACTIC_H
#define PALANDRY_AI_TACTIC_H

// Tactics turn one unit of the planning nation into one step of a plan, and
// the tactic set decides, phase by phase, which step to ask for: in the
// movement phase a random free unit and a random tactic (tried up to 60
// times), in the retreat and build phases the one kind of step the phase
// allows.

#include <memory>
#include <vector>

#include "ai/planrecords.h"
#include "foundation/string.h"

class CAIRandom;

class CTactic
{
public:
    // Numbers the tactic by the count of live tactics, this one included.
    explicit CTactic( const CString& Name );
    virtual ~CTactic();
    CTactic( const CTactic& ) = delete;
    CTactic& operator=( const CTactic& ) = delete;

    // One step for the nation's unit at the location, or null when the
    // tactic cannot make one. The board comes from the plan set's analysis.
    virtual std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                                     const TPalandryTime& Turn, const TPlanList& Deals,
                                                     CAIMemories& Memories, CPlanSet& PlanSet, const TMap& Map,
                                                     TNation* pNation, CAIRandom& Random ) = 0;
    // Whether a step made earlier may still be carried out with the deals
    // now confirmed.
    virtual bool IsApplicable( const CTacticResult& Result, const TPlanList& Deals ) const;

    int GetId() const { return _nId; }
    const CString& GetName() const { return _Name; }

private:
    CString _Name;
    int _nId;
};

class CTacticSet
{
public:
    static constexpr int MAX_TRIES = 60;

    CTacticSet();
    ~CTacticSet();
    CTacticSet( const CTacticSet& ) = delete;
    CTacticSet& operator=( const CTacticSet& ) = delete;

    // The next step for the nation in the phase of the turn, or null. The
    // second choice list serves the prediction of other nations.
    std::unique_ptr<CTacticResult> Generate( TNation* pNation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals,
                                             CAIMemories& Memories, CPlanSet& PlanSet, const TMap& Map,
                                             bool bSecondList, CAIRandom& Random );

    const std::vector<std::unique_ptr<CTactic>>& GetTactics() const { return _Tactics; }
    TNation* GetNation() const { return _pNation; }

private:
    std::unique_ptr<CTacticResult> GenerateMovement( const CExpressionSet& WorldState, const TPalandryTime& Turn,
                                                     const TPlanList& Deals, CAIMemories& Memories,
                                                     CPlanSet& PlanSet, const TMap& Map, bool bSecondList,
                                                     CAIRandom& Random );
    std::unique_ptr<CTacticResult> GenerateBuild( int nAdjustment, const CExpressionSet& WorldState,
                                                  CPlanSet& PlanSet, CAIRandom& Random );
    std::unique_ptr<CTacticResult> GenerateDisband( int nAdjustment, const CExpressionSet& WorldState,
                                                    CPlanSet& PlanSet, const TMap& Map, CAIRandom& Random );
    std::unique_ptr<CTacticResult> GenerateRetreat( const CExpressionSet& WorldState, const TPalandryTime& Turn,
                                                    CPlanSet& PlanSet, CAIRandom& Random );

    TNation* _pNation;
    // Owns the seven tactics in construction order.
    std::vector<std::unique_ptr<CTactic>> _Tactics;
    std::vector<CTactic*> _FirstChoices;
    std::vector<CTactic*> _SecondChoices;
};

// The seven tactics, in the order the tactic set builds them.

class CSupportMoveTactic : public CTactic
{
public:
    CSupportMoveTactic();
    std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals, CAIMemories& Memories,
                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                             CAIRandom& Random ) override;
};

class CSupportAttackTactic : public CTactic
{
public:
    CSupportAttackTactic();
    std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals, CAIMemories& Memories,
                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                             CAIRandom& Random ) override;
};

class CSupportHoldTactic : public CTactic
{
public:
    CSupportHoldTactic();
    std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals, CAIMemories& Memories,
                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                             CAIRandom& Random ) override;
};

class CMoveTactic : public CTactic
{
public:
    CMoveTactic();
    std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals, CAIMemories& Memories,
                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                             CAIRandom& Random ) override;
};

class CHoldTactic : public CTactic
{
public:
    CHoldTactic();
    std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals, CAIMemories& Memories,
                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                             CAIRandom& Random ) override;
};

class CMoveByConvoyTactic : public CTactic
{
public:
    CMoveByConvoyTactic();
    std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals, CAIMemories& Memories,
                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                             CAIRandom& Random ) override;
};

class CCooperative2StrAttackTactic : public CTactic
{
public:
    CCooperative2StrAttackTactic();
    std::unique_ptr<CTacticResult> Generate( TLocation* pLocation, const CExpressionSet& WorldState,
                                             const TPalandryTime& Turn, const TPlanList& Deals, CAIMemories& Memories,
                                             CPlanSet& PlanSet, const TMap& Map, TNation* pNation,
                                             CAIRandom& Random ) override;
    // True for a step without deal plans, and for one whose requested
    // support a confirmed deal of the same nations holds.
    bool IsApplicable( const CTacticResult& Result, const TPlanList& Deals ) const override;
};

#endif
