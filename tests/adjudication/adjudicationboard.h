#ifndef PALANDRY_TESTS_ADJUDICATION_ADJUDICATIONBOARD_H
#define PALANDRY_TESTS_ADJUDICATION_ADJUDICATIONBOARD_H

// Test support: the default map, loaded once, and a board written as short
// order lines on it (the notation of gamemodel/orderlines.h).

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adjudication/adjudicator.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "foundation/string.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/orderlines.h"
#include "gamemodel/orderset.h"
#include "gamemodel/palandryorder.h"
#include "gamemodel/province.h"
#include "gamemodel/unit.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

// The default map, loaded on first use and kept for the whole run.
inline TMap* GetDefaultMap()
{
    static TMapDefinition* pDefinition = nullptr;
    if ( !pDefinition )
    {
        static CMsWinDxSysConfig Config;
        SetSystemConfig( &Config );
        pDefinition = LoadMapDefinition( CString( PALANDRY_DATA_DIR "/gfx/map/default" ), nullptr );
    }
    return pDefinition ? pDefinition->GetMap() : nullptr;
}

inline std::string Narrow( const CString& Text )
{
    return Text.GetCharPtr();
}

inline TLocation* FindLocation( TMap* pMap, const std::string& Name )
{
    return FindLocationNamed( pMap, Name );
}

inline TNation* FindNation( TMap* pMap, const std::string& Name )
{
    return FindNationNamed( pMap, Name );
}

// A board on the map, filled from order lines.
class CTestBoard
{
public:
    explicit CTestBoard( TMap* pMap ) : _Board( pMap ) {}

    // Places the unit of the line with its order; false when a name is
    // unknown.
    bool Add( const std::string& Line ) { return AddOrderLines( _Board, { Line } ); }
    bool AddAll( const std::vector<std::string>& Lines ) { return AddOrderLines( _Board, Lines ); }

    const std::vector<TUnit>& GetUnits() const { return _Board.GetUnitArray(); }
    TMap* GetMap() const { return _Board.GetMap(); }

private:
    TOrderSet _Board;
};

// The outcome of a resolved movement phase in the form of the tables.
struct TOutcome
{
    std::vector<std::string> Positions;
    std::vector<std::string> Dislodged;
    std::vector<std::string> Standoffs;
};

inline TOutcome ReadOutcome( const CAdjudicator& Adjudicator )
{
    TOutcome Outcome;
    for ( int i = 0; i < Adjudicator.GetNoOfStates(); ++i )
    {
        const CAdjudicatorState* pState = Adjudicator.GetState( i );
        if ( pState->IsEmpty() )
            continue;
        if ( pState->GetOrderType() == TPalandryOrder::MOVE && pState->GetMoveDecision().Succeeds() )
            Outcome.Positions.push_back( ShowUnit( pState->GetNation(), pState->GetOrder().GetDestination() ) );
        else if ( pState->GetSustainDecision().Fails() )
            Outcome.Dislodged.push_back( ShowUnit( pState->GetNation(), pState->GetLocation() ) );
        else
            Outcome.Positions.push_back( ShowUnit( pState->GetNation(), pState->GetLocation() ) );
    }
    const TProvinceSet Standoffs = Adjudicator.GetStandoffProvinces();
    for ( TProvince* pProvince : Adjudicator.GetMap()->GetProvinces() )
        if ( Standoffs.Contains( pProvince ) )
            Outcome.Standoffs.push_back( Narrow( pProvince->GetName() ) );
    std::sort( Outcome.Positions.begin(), Outcome.Positions.end() );
    std::sort( Outcome.Dislodged.begin(), Outcome.Dislodged.end() );
    return Outcome;
}

inline std::vector<std::string> Sorted( std::vector<std::string> List )
{
    std::sort( List.begin(), List.end() );
    return List;
}

// "England A lon" as a unit expression.
inline CUnitExpression Unit( const std::string& Text )
{
    TMap* pMap = GetDefaultMap();
    std::istringstream Stream( Text );
    std::string Nation, Type, Place;
    Stream >> Nation >> Type >> Place;
    return CUnitExpression( FindPlace( pMap, Type == "F", Place ), FindNation( pMap, Nation ) );
}

// The units of a world state, "Nation A loc", sorted.
inline std::vector<std::string> ShowUnits( const CExpressionSet& Set )
{
    std::vector<std::string> Result;
    for ( const CUnitExpression& Unit : Set.GetUnits() )
        Result.push_back( ShowUnit( Unit.GetNation(), Unit.GetLocation() ) );
    std::sort( Result.begin(), Result.end() );
    return Result;
}

// One row of a movement table: the orders of a board, and the positions,
// dislodged units and standoffs the rules give.
struct TMovementCase
{
    const char* Name;
    std::vector<std::string> Orders;
    std::vector<std::string> Positions;
    std::vector<std::string> Dislodged;
    std::vector<std::string> Standoffs;
};

inline void PrintTo( const TMovementCase& Case, std::ostream* pStream )
{
    *pStream << Case.Name;
}

inline std::string CaseName( const ::testing::TestParamInfo<TMovementCase>& Info )
{
    return Info.param.Name;
}

// Resolves the row's board as a spring movement phase and checks its result.
inline void ExpectRulesResult( const TMovementCase& Case )
{
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    CTestBoard Board( pMap );
    ASSERT_TRUE( Board.AddAll( Case.Orders ) );
    CAdjudicator Adjudicator( pMap, TPalandryTime( 1901, 0 ), Board.GetUnits() );
    Adjudicator.Resolve();
    for ( int i = 0; i < Adjudicator.GetNoOfStates(); ++i )
        ASSERT_FALSE( Adjudicator.GetState( i )->HasUndecided() ) << Adjudicator.GetState( i )->Print();
    const TOutcome Outcome = ReadOutcome( Adjudicator );
    EXPECT_EQ( Outcome.Positions, Sorted( Case.Positions ) );
    EXPECT_EQ( Outcome.Dislodged, Sorted( Case.Dislodged ) );
    EXPECT_EQ( Outcome.Standoffs, Case.Standoffs );
}

#endif
