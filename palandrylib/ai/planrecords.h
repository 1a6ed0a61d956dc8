#ifndef PALANDRY_AI_PLANRECORDS_H
#define PALANDRY_AI_PLANRECORDS_H

// The records the computer player's planning passes around: a suggestion
// seen in a conversation, one step of a plan made by a tactic, and the plan
// set that collects compatible steps for one nation. Agreements among
// nations are CPlan values (adjudication/plan.h), shared with the resolver.

#include <cstdint>
#include <memory>
#include <vector>

#include "adjudication/plan.h"
#include "gamemodel/mapset.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

class CAIMemories;
class CBoardAnalysis;
class CTactic;
class TAiParameters;
class TLocation;
class TMap;
class TNation;

typedef std::vector<CPlan> TPlanList;

// A suggestion addressed to the nation, as the controller first saw it.
class CSuggestionRecord
{
public:
    CSuggestionRecord() : _bAcceptedByUs( false ), _nSeenAt( 0 ) {}
    CSuggestionRecord( const CNationSet& Nations, const CExpressionSet& Terms, bool bAcceptedByUs,
                       const TPalandryTime& Turn, int nSeenAt )
        : _Nations( Nations ), _Terms( Terms ), _Turn( Turn ), _bAcceptedByUs( bAcceptedByUs ), _nSeenAt( nSeenAt )
    {
    }

    const CNationSet& GetNations() const { return _Nations; }
    const CExpressionSet& GetExpressionSet() const { return _Terms; }
    const TPalandryTime& GetTurn() const { return _Turn; }
    bool IsAcceptedByUs() const { return _bAcceptedByUs; }
    // Seconds already spent in the phase when the suggestion was first seen.
    int GetSeenAt() const { return _nSeenAt; }

private:
    CNationSet _Nations;
    CExpressionSet _Terms;
    TPalandryTime _Turn;
    bool _bAcceptedByUs;
    int _nSeenAt;
};

// One step of a plan: orders for one or a few units of the planning nation,
// what it needs other nations to agree to, and what it claims on the board.
class CTacticResult
{
public:
    CTacticResult() {}
    explicit CTacticResult( CTactic* pTactic ) : _pTactic( pTactic ) {}

    CExpressionSet& GetOrders() { return _Orders; }
    const CExpressionSet& GetOrders() const { return _Orders; }
    TPlanList& GetDealPlans() { return _DealPlans; }
    const TPlanList& GetDealPlans() const { return _DealPlans; }
    const TProvinceSet& GetProvinces() const { return _Provinces; }
    const TLocationSet& GetProvinceLocations() const { return _ProvinceLocations; }
    const TLocationSet& GetUnitLocations() const { return _UnitLocations; }
    float GetScore() const { return _fScore; }
    void SetScore( float fScore ) { _fScore = fScore; }
    CTactic* GetTactic() const { return _pTactic; }
    uint32_t GetKey() const { return _nKey; }

    // Claims the province of the location and every location of it.
    void ClaimProvinceOf( const TLocation* pLocation );
    // Records a unit the step orders or asks a partner to use.
    void AddUnitLocation( const TLocation* pLocation ) { _UnitLocations.Add( pLocation ); }
    // The key, from the tactic and the three sets; call once the step is
    // complete. Unsigned arithmetic, so the sum simply wraps.
    void ComputeKey();

private:
    CExpressionSet _Orders;
    TPlanList _DealPlans;
    TProvinceSet _Provinces;
    TLocationSet _ProvinceLocations;
    TLocationSet _UnitLocations;
    float _fScore = 0.0f;
    CTactic* _pTactic = nullptr;
    uint32_t _nKey = 0;
};

// Adds a deal plan to a list: into the entry with an equal nation set, or
// appended when there is none.
void MergeDealPlan( TPlanList& Deals, const CPlan& Plan );

// A compatible collection of steps for one nation.
class CPlanSet
{
public:
    CPlanSet();
    ~CPlanSet();
    CPlanSet( const CPlanSet& ) = delete;
    CPlanSet& operator=( const CPlanSet& ) = delete;

    const std::vector<uint32_t>& GetUsedKeys() const { return _UsedKeys; }
    bool HasUsedKey( uint32_t nKey ) const;
    void AddUsedKey( uint32_t nKey ) { _UsedKeys.push_back( nKey ); }
    const std::vector<std::unique_ptr<CTacticResult>>& GetResults() const { return _Results; }
    float GetScore() const { return _fScore; }
    void SetScore( float fScore ) { _fScore = fScore; }
    const TProvinceSet& GetProvinces() const { return _Provinces; }
    const TLocationSet& GetProvinceLocations() const { return _ProvinceLocations; }
    const TLocationSet& GetUnitLocations() const { return _UnitLocations; }
    const TPlanList& GetDeals() const { return _Deals; }
    CBoardAnalysis* GetAnalysis() const { return _pAnalysis.get(); }
    void SetAnalysis( std::unique_ptr<CBoardAnalysis> pAnalysis );
    std::vector<const CSuggestionRecord*>& GetAssumedSuggestions() { return _AssumedSuggestions; }
    const std::vector<const CSuggestionRecord*>& GetAssumedSuggestions() const { return _AssumedSuggestions; }
    bool IsInvalid() const { return _bInvalid; }
    void SetInvalid( bool bInvalid ) { _bInvalid = bInvalid; }

    // Takes the result: unites its sets with the set's, appends it and
    // merges its deal plans into the deals.
    void AddResult( std::unique_ptr<CTacticResult> pResult );
    // The same, then forgets the used keys: the best pooled step is kept.
    void CommitResult( std::unique_ptr<CTacticResult> pResult );
    // Forgets keys, results, score, sets and deals; the analysis stays.
    void Empty();
    // A new set holding this set's results (moved out of it), score, sets,
    // deals and a copy of its analysis; no used keys, not invalid.
    std::unique_ptr<CPlanSet> TakeCopy();

    // Everything the set needs to happen, seen for that nation: the orders
    // of every step plus, from its deal plans, what they ask of every other
    // nation's units.
    CExpressionSet GetOrdersFor( const TNation* pNation ) const;

    // Plays the set out against the plan sets predicted for other nations
    // and adds the score of the board that follows to the set's score.
    void Evaluate( TNation* pNation, const TAiParameters& Parameters, TMap* pMap, const TPalandryTime& Turn,
                   CExpressionSet WorldState, const TPlanList& Deals, CAIMemories& Memories,
                   const std::vector<const CPlanSet*>& Others );

    // "Total: <n> plans." then per step its tactic and its orders as text.
    CString Describe() const;

private:
    std::vector<uint32_t> _UsedKeys;
    std::vector<std::unique_ptr<CTacticResult>> _Results;
    float _fScore;
    TProvinceSet _Provinces;
    TLocationSet _ProvinceLocations;
    TLocationSet _UnitLocations;
    TPlanList _Deals;
    std::unique_ptr<CBoardAnalysis> _pAnalysis;
    std::vector<const CSuggestionRecord*> _AssumedSuggestions;
    bool _bInvalid;
};

#endif
