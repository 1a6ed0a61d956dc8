#ifndef PALANDRY_TESTS_ADJUDICATION_ADJUDICATIONBOARD_H
#define PALANDRY_TESTS_ADJUDICATION_ADJUDICATIONBOARD_H

// Test support: the default map, loaded once, and a board written as short
// order lines on it.
//
// An order line is "<Nation> <A|F> <place> [order]", where the order is
//   (nothing) or "H"             hold
//   "- <place> [via]"            move ("via": carried by convoy)
//   "S <A|F> <place>"            support to hold
//   "S <A|F> <place> - <place>"  support of a move
//   "C A <place> - <place>"      convoy
// and a place is a province code ("lon"), for a fleet the code of a sea or
// of a one-coast province ("lon" stands for the coast "lon_c"), or a coast
// ("spa_nc"). Units are shown the same way: "England F lon", "France F
// spa_nc".

#include <algorithm>
#include <ostream>
#include <sstream>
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
    for ( TLocation* pLocation : pMap->GetLocations() )
        if ( Narrow( pLocation->GetName() ) == Name )
            return pLocation;
    return nullptr;
}

inline TNation* FindNation( TMap* pMap, const std::string& Name )
{
    for ( TNation* pNation : pMap->GetNationsWithNull() )
        if ( Narrow( pNation->GetName() ) == Name )
            return pNation;
    return nullptr;
}

// "lon" for a fleet is the coast "lon_c"; sea provinces and named coasts
// stand for themselves.
inline TLocation* FindPlace( TMap* pMap, bool bFleet, const std::string& Place )
{
    if ( bFleet )
    {
        TLocation* pLocation = FindLocation( pMap, Place );
        if ( pLocation && pLocation->IsFleetLocation() )
            return pLocation;
        if ( TLocation* pCoast = FindLocation( pMap, Place + "_c" ) )
            return pCoast;
        return pLocation;
    }
    return FindLocation( pMap, Place );
}

inline std::string ShowLocation( const TLocation* pLocation )
{
    std::string Name = Narrow( pLocation->GetName() );
    if ( Name.size() > 2 && Name.compare( Name.size() - 2, 2, "_c" ) == 0 )
        Name.resize( Name.size() - 2 );
    return Name;
}

inline std::string ShowUnit( const TNation* pNation, const TLocation* pLocation )
{
    return Narrow( pNation->GetName() ) + ( pLocation->IsFleetLocation() ? " F " : " A " ) + ShowLocation( pLocation );
}

class CTestBoard
{
public:
    explicit CTestBoard( TMap* pMap ) : _pMap( pMap )
    {
        for ( TProvince* pProvince : pMap->GetProvinces() )
            _Units.push_back( TUnit( TNation::Null(), pProvince->GetLocations()[ 0 ],
                                     TPalandryOrder::MakeNoOrder( pProvince ) ) );
    }

    // Places the unit of the line with its order; false when a name is
    // unknown.
    bool Add( const std::string& Line )
    {
        std::istringstream Stream( Line );
        std::string NationName, Type, Place;
        Stream >> NationName >> Type >> Place;
        TNation* pNation = FindNation( _pMap, NationName );
        TLocation* pLocation = FindPlace( _pMap, Type == "F", Place );
        if ( !pNation || !pLocation )
            return false;
        TProvince* pProvince = pLocation->GetProvince();
        TPalandryOrder Order = TPalandryOrder::MakeHold( pProvince );
        std::string Word;
        if ( Stream >> Word )
        {
            if ( Word == "-" )
            {
                std::string To, Via;
                Stream >> To >> Via;
                TLocation* pTo = FindPlace( _pMap, Type == "F", To );
                if ( !pTo )
                    return false;
                Order = TPalandryOrder::MakeMove( pProvince, pTo, Via == "via" );
            }
            else if ( Word == "S" || Word == "C" )
            {
                std::string OtherType, OtherPlace, Dash, To;
                Stream >> OtherType >> OtherPlace >> Dash >> To;
                TLocation* pOther = FindPlace( _pMap, OtherType == "F", OtherPlace );
                if ( !pOther )
                    return false;
                if ( Dash == "-" )
                {
                    TLocation* pTo = FindPlace( _pMap, OtherType == "F", To );
                    if ( !pTo )
                        return false;
                    Order = Word == "S"
                                ? TPalandryOrder::MakeOffensiveSupport( pProvince, pOther->GetProvince(), pTo->GetProvince() )
                                : TPalandryOrder::MakeConvoy( pProvince, pOther->GetProvince(), pTo->GetProvince() );
                }
                else if ( Word == "S" )
                    Order = TPalandryOrder::MakeDefensiveSupport( pProvince, pOther->GetProvince() );
                else
                    return false;
            }
            else if ( Word != "H" )
                return false;
        }
        _Units[ pProvince->GetId() ] = TUnit( pNation, pLocation, Order );
        return true;
    }

    bool AddAll( const std::vector<std::string>& Lines )
    {
        for ( const std::string& Line : Lines )
            if ( !Add( Line ) )
                return false;
        return true;
    }

    const std::vector<TUnit>& GetUnits() const { return _Units; }
    TMap* GetMap() const { return _pMap; }

private:
    TMap* _pMap;
    std::vector<TUnit> _Units;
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
