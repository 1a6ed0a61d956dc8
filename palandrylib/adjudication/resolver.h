#ifndef PALANDRY_ADJUDICATION_RESOLVER_H
#define PALANDRY_ADJUDICATION_RESOLVER_H

// Look-ahead for the computer player: plays one phase through on a copy of
// the board with the match's own rules, gives the world state and game time
// that follow, and lists the plans whose terms the resolved orders honour.
// It changes nothing outside itself.

#include <vector>

#include "adjudication/plan.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/expressionset.h"

class TMap;
class TNation;

class CResolver
{
public:
    // The world state holds the board and the orders of every nation. It
    // and the plans must outlive the resolver. The context is not used.
    CResolver( TMap* pMap, const TPalandryTime& Time, const CExpressionSet* pWorldState,
               const std::vector<CPlan>* pPlans, const void* pContext = nullptr );
    virtual ~CResolver();

    CResolver( const CResolver& ) = delete;
    CResolver& operator=( const CResolver& ) = delete;

    // Resolves the phase of the game time: movement, retreat or build. Any
    // other phase is a programming error and resolves nothing. Call once.
    void Resolve();

    const CExpressionSet& GetWorldState() const { return _ResultWorldState; }
    TPalandryTime GetResultTime() const { return _ResultTime; }
    // One entry per plan and per nation of it that honours it.
    const std::vector<CPlan>& GetResultTable() const { return _KeptPlans; }

protected:
    // Called at the end of each phase operation; does nothing here.
    virtual void OnResolved();

private:
    void ResolveMovement();
    void ResolveRetreatPhase();
    void ResolveBuildPhase();
    void CheckPlans();

    TMap* _pMap;
    TPalandryTime _Time;
    const CExpressionSet* _pWorldState;
    const std::vector<CPlan>* _pPlans;
    TPalandryTime _ResultTime;
    CExpressionSet _ResultWorldState;
    std::vector<CPlan> _KeptPlans;
};

// The candidate's own expressions plus, from its plans, every expression of
// the units of every other nation of the map.
CExpressionSet MergePlannedOrders( const CExpressionSet& Candidate, const std::vector<CPlan>& Plans,
                                   const TNation* pNation );

#endif
