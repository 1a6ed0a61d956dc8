/*
 * Collects the steps of a plan into a set and scores the set as a whole. Each CTacticResult
 * carries its orders, its deal plans and what it claims; CPlanSet takes ownership of the steps and
 * keeps running unions of their claims and a merged deal list, so these can be read without going
 * through the steps again. Evaluate puts the orders of this set and of the other nations' sets on
 * one board and has it looked ahead.
 */
#include "ai/planrecords.h"

#include "adjudication/resolver.h"
#include "ai/boardanalysis.h"
#include "ai/planevaluator.h"
#include "ai/tactic.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/province.h"

// ---------------------------------------------------------------------------
// CTacticResult

void CTacticResult::ClaimProvinceOf( const TLocation* pLocation )
{
    // A missing location, or one without a province, claims nothing.
    if ( !pLocation || !pLocation->GetProvince() )
        return;
    _Provinces.Add( pLocation->GetProvince() );
    _ProvinceLocations.AddProvince( pLocation->GetProvince() );
}

void CTacticResult::ComputeKey()
{
    const uint32_t nTactic = _pTactic ? static_cast<uint32_t>( _pTactic->GetId() ) : 0u;
    // With tactic id 3 and hashes 1, 2 and 1 the key is 3 + 16 + 512 + 1024 = 1555. Equal steps
    // get equal keys, but an equal key alone does not prove equal steps.
    _nKey = nTactic + 16u * _Provinces.GetHash() + 256u * _UnitLocations.GetHash() +
            1024u * _ProvinceLocations.GetHash();
}

// Only an equal nation set merges: a plan for nations A and B extends the entry for A and B, while
// one for A, B and C gets its own entry.
void MergeDealPlan( TPlanList& Deals, const CPlan& Plan )
{
    for ( CPlan& Deal : Deals )
        if ( Deal.GetNations().Equals( Plan.GetNations() ) )
        {
            CExpressionSet Terms( Deal.GetExpressionSet() );
            Terms.AddSet( Plan.GetExpressionSet() );
            Deal = CPlan( Deal.GetNations(), Terms );
            return;
        }
    Deals.push_back( Plan );
}

// ---------------------------------------------------------------------------
// CPlanSet

CPlanSet::CPlanSet() : _fScore( 0.0f ), _bInvalid( false ) {}

// Defined here because destroying _pAnalysis needs the full CBoardAnalysis type, which the header
// only forward-declares.
CPlanSet::~CPlanSet() {}

bool CPlanSet::HasUsedKey( uint32_t nKey ) const
{
    for ( uint32_t nUsed : _UsedKeys )
        if ( nUsed == nKey )
            return true;
    return false;
}

void CPlanSet::SetAnalysis( std::unique_ptr<CBoardAnalysis> pAnalysis )
{
    _pAnalysis = std::move( pAnalysis );
}

void CPlanSet::AddResult( std::unique_ptr<CTacticResult> pResult )
{
    if ( !pResult )
        return;
    _Provinces |= pResult->GetProvinces();
    _ProvinceLocations |= pResult->GetProvinceLocations();
    _UnitLocations |= pResult->GetUnitLocations();
    for ( const CPlan& Plan : pResult->GetDealPlans() )
        MergeDealPlan( _Deals, Plan );
    // The move comes last, since pResult is null afterwards and the lines above still read from
    // it.
    _Results.push_back( std::move( pResult ) );
}

// The used keys are cleared even when the result is null and nothing is added.
void CPlanSet::CommitResult( std::unique_ptr<CTacticResult> pResult )
{
    AddResult( std::move( pResult ) );
    _UsedKeys.clear();
}

// The assumed suggestions and the invalid mark stay as they are too.
void CPlanSet::Empty()
{
    _UsedKeys.clear();
    _Results.clear();
    _fScore = 0.0f;
    _Provinces = TProvinceSet();
    _ProvinceLocations = TLocationSet();
    _UnitLocations = TLocationSet();
    _Deals.clear();
}

// This set keeps its score, claims and deals although its steps have moved to the copy, so Empty
// is needed before it can start afresh. The assumed suggestions are not carried over.
std::unique_ptr<CPlanSet> CPlanSet::TakeCopy()
{
    auto pCopy = std::make_unique<CPlanSet>();
    pCopy->_Results = std::move( _Results );
    _Results.clear();
    pCopy->_fScore = _fScore;
    pCopy->_Provinces = _Provinces;
    pCopy->_ProvinceLocations = _ProvinceLocations;
    pCopy->_UnitLocations = _UnitLocations;
    pCopy->_Deals = _Deals;
    if ( _pAnalysis )
        pCopy->_pAnalysis = std::make_unique<CBoardAnalysis>( *_pAnalysis );
    return pCopy;
}

CExpressionSet CPlanSet::GetOrdersFor( const TNation* pNation ) const
{
    CExpressionSet Orders;
    for ( const auto& pResult : _Results )
        Orders.AddSet( MergePlannedOrders( pResult->GetOrders(), pResult->GetDealPlans(), pNation ) );
    return Orders;
}

// WorldState is taken by value, so the orders added here do not reach the caller's board. The
// result is added to the score already there: 12 and a look-ahead of 30 give 42, and a second call
// would add again.
void CPlanSet::Evaluate( TNation* pNation, const TAiParameters& Parameters, TMap* pMap, const TPalandryTime& Turn,
                         CExpressionSet WorldState, const TPlanList& Deals, CAIMemories& Memories,
                         const std::vector<const CPlanSet*>& Others )
{
    WorldState.AddSet( GetOrdersFor( pNation ) );
    for ( const CPlanSet* pOther : Others )
        if ( pOther )
            WorldState.AddSet( pOther->GetOrdersFor( pNation ) );
    _fScore += ScoreLookAhead( Parameters, pNation, pMap, Turn, WorldState, Deals, Memories );
}

CString CPlanSet::Describe() const
{
    // Without an analysis there is no nation to see the deal plans for, and null is passed on to
    // MergePlannedOrders.
    TNation* pNation = _pAnalysis ? _pAnalysis->GetNation() : nullptr;
    std::string Text = "Total: " + std::to_string( _Results.size() ) + " plans.\n";
    for ( const auto& pResult : _Results )
    {
        if ( pResult->GetTactic() )
            Text += std::string( "Type: " ) + pResult->GetTactic()->GetName().GetCharPtr();
        else
            Text += "Type NULL (compliance)";
        Text += "\n";
        CExpressionSet Orders = MergePlannedOrders( pResult->GetOrders(), pResult->GetDealPlans(), pNation );
        bool bFirst = true;
        for ( const CExpression* pExpression : Orders.GetAll() )
        {
            if ( !bFirst )
                Text += " ";
            Text += pExpression->ToText().GetCharPtr();
            bFirst = false;
        }
        Text += "\n\n";
    }
    return CString( Text.c_str() );
}
