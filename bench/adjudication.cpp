// Speed of movement adjudication on the default map: building the
// adjudicator over a board and resolving it, on three boards (the opening
// with every unit ordered, a crowded midgame with supports and a convoy, and
// a board with a circle of moves and a convoy paradox), and the look-ahead
// resolver on the midgame given as a world state, first resolved and then
// resolved again (from the resolver's cache).
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "adjudication/adjudicator.h"
#include "adjudication/resolutioncache.h"
#include "adjudication/resolver.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/orderlines.h"
#include "gamemodel/orderset.h"
#include "gamemodel/province.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

namespace
{

const std::vector<std::string> OPENING = {
    "Austria A vie - gal",   "Austria A bud - ser",   "Austria F tri - alb",   "England F edi - nth",
    "England F lon - eng",   "England A lvp - yor",   "France F bre - mao",    "France A par - bur",
    "France A mar - spa",    "Germany F kie - den",   "Germany A ber - kie",   "Germany A mun - ruh",
    "Italy F nap - ion",     "Italy A rom - apu",     "Italy A ven H",         "Russia A mos - ukr",
    "Russia F sev - bla",    "Russia F stp_sc - bot", "Russia A war - gal",    "Turkey F ank - bla",
    "Turkey A con - bul",    "Turkey A smy - con",
};

const std::vector<std::string> MIDGAME = {
    "England F nth C A yor - nwy", "England A yor - nwy via",     "England F nwg S A yor - nwy",
    "England F eng - bel",         "England F lon H",             "England A lvp - yor",
    "France A bur - bel",          "France A pic S A bur - bel",  "France F mao - eng",
    "France F bre S F mao - eng",  "France A par - bur",          "France A mar - pie",
    "Germany A hol H",             "Germany A ruh S A hol",       "Germany A kie - den",
    "Germany F hel S A kie - den", "Germany A mun - tyr",         "Germany A ber - sil",
    "Russia A nwy H",              "Russia F swe - den",          "Russia F ska S F swe - den",
    "Russia A war - gal",          "Russia A mos - ukr",          "Russia F sev - bla",
    "Austria A vie - tyr",         "Austria A tri S A vie - tyr", "Austria A bud - gal",
    "Austria A rum S A bud - gal", "Italy A ven - tyr",           "Italy A pie S A ven - tyr",
    "Italy F ion - tun",           "Turkey F bla - sev",          "Turkey A bul - rum",
    "Turkey A smy - arm",
};

const std::vector<std::string> CYCLES = {
    "Turkey F ank - con",          "Turkey A con - smy",          "Turkey A smy - ank",
    "England F lon S F wal - eng", "England F wal - eng",         "France A bre - lon via",
    "France F eng C A bre - lon",  "Germany A mun - bur",         "Germany A ruh S A mun - bur",
    "France A bur - mun",          "Austria A vie H",             "Italy A ven - tri",
    "Austria F tri - ven",
};

TMap* RequireMap()
{
    static CMsWinDxSysConfig Config;
    SetSystemConfig( &Config );
    static TMapDefinition* pDefinition = LoadMapDefinition( CString( PALANDRY_DATA_DIR "/gfx/map/default" ), nullptr );
    TMap* pMap = pDefinition ? pDefinition->GetMap() : nullptr;
    if ( !pMap )
    {
        std::cerr << "The default map did not load from " PALANDRY_DATA_DIR "/gfx/map/default\n";
        std::exit( 1 );
    }
    return pMap;
}

TOrderSet MakeBoard( const std::vector<std::string>& Orders )
{
    TOrderSet Board( RequireMap() );
    if ( !AddOrderLines( Board, Orders ) )
    {
        std::cerr << "A board line names an unknown place\n";
        std::exit( 1 );
    }
    return Board;
}

void AdjudicateBoard( benchmark::State& State, const std::vector<std::string>& Orders )
{
    const TOrderSet Board = MakeBoard( Orders );
    const TPalandryTime Time( 1901, 0 );
    for ( auto _ : State )
    {
        CAdjudicator Adjudicator( Board.GetMap(), Time, Board.GetUnitArray() );
        Adjudicator.Resolve();
        benchmark::DoNotOptimize( Adjudicator.GetState( 0 )->GetHoldDecision().GetMin() );
    }
}

// Evaluation alone: the passes over an already linked board (no
// construction; the copy is made with the clock paused). That they allocate
// nothing is a test of the adjudication tests, not a figure here.
void ResolveLinkedBoard( benchmark::State& State, const std::vector<std::string>& Orders )
{
    const TOrderSet Board = MakeBoard( Orders );
    const CAdjudicator Template( Board.GetMap(), TPalandryTime( 1901, 0 ), Board.GetUnitArray() );
    for ( auto _ : State )
    {
        State.PauseTiming();
        auto pAdjudicator = std::make_unique<CAdjudicator>( Template );
        State.ResumeTiming();
        pAdjudicator->Resolve();
        benchmark::DoNotOptimize( pAdjudicator->GetState( 0 )->GetHoldDecision().GetMin() );
        State.PauseTiming();
        pAdjudicator.reset();
        State.ResumeTiming();
    }
}

void BM_AdjudicateOpening( benchmark::State& State ) { AdjudicateBoard( State, OPENING ); }
void BM_AdjudicateMidgame( benchmark::State& State ) { AdjudicateBoard( State, MIDGAME ); }
void BM_AdjudicateCycles( benchmark::State& State ) { AdjudicateBoard( State, CYCLES ); }
void BM_ResolveLinkedMidgame( benchmark::State& State ) { ResolveLinkedBoard( State, MIDGAME ); }

// The midgame as a world state of expressions, through the look-ahead
// resolver (board from expressions, adjudication, results as expressions).
void ResolveWorld( benchmark::State& State, bool bAgain )
{
    const TOrderSet Board = MakeBoard( MIDGAME );
    TMap* pMap = Board.GetMap();
    CExpressionSet World;
    for ( const TUnit& Unit : Board.GetUnitArray() )
    {
        if ( Unit.IsEmpty() )
            continue;
        const CUnitExpression UnitExpression( Unit.GetLocation(), Unit.GetNation() );
        World.AddUnit( UnitExpression );
        const TPalandryOrder& Order = Unit.GetOrder();
        auto UnitIn = [ & ]( const TProvince* pProvince ) {
            const TUnit& Other = Board.GetUnitArray()[ pProvince->GetId() ];
            return CUnitExpression( Other.GetLocation(), Other.GetNation() );
        };
        auto MoveOf = [ & ]( const TProvince* pFrom, const TProvince* pTo ) {
            const TUnit& Other = Board.GetUnitArray()[ pFrom->GetId() ];
            TLocation* pDestination = Other.GetOrder().GetType() == TPalandryOrder::MOVE
                                          ? Other.GetOrder().GetDestination()
                                          : pTo->GetLocations()[ 0 ];
            return CMoveExpression( UnitIn( pFrom ), pDestination, Other.GetOrder().GetType() == TPalandryOrder::MOVE &&
                                                                       Other.GetOrder().IsViaConvoy() );
        };
        switch ( Order.GetType() )
        {
        case TPalandryOrder::MOVE:
            World.AddMove( CMoveExpression( UnitExpression, Order.GetDestination(), Order.IsViaConvoy() ) );
            break;
        case TPalandryOrder::OFFENSIVE_SUPPORT:
            World.AddOffensiveSupport(
                COffensiveSupportExpression( UnitExpression, MoveOf( Order.GetSupportedUnit(), Order.GetTarget() ) ) );
            break;
        case TPalandryOrder::DEFENSIVE_SUPPORT:
            World.AddDefensiveSupport(
                CDefensiveSupportExpression( UnitExpression, UnitIn( Order.GetDefensivelySupportedUnit() ) ) );
            break;
        case TPalandryOrder::CONVOY:
            World.AddConvoy( CConvoyExpression( UnitExpression, MoveOf( Order.GetSupportedUnit(), Order.GetTarget() ) ) );
            break;
        default:
            break;
        }
    }
    CResolutionCache& Cache = CResolutionCache::ForThread();
    for ( auto _ : State )
    {
        if ( !bAgain )
        {
            // A board not resolved before: the cache keeps the map's empty
            // board and nothing else.
            State.PauseTiming();
            Cache.Clear();
            Cache.UseMap( *pMap );
            State.ResumeTiming();
        }
        CResolver Resolver( pMap, TPalandryTime( 1901, 0 ), &World, nullptr );
        Resolver.Resolve();
        benchmark::DoNotOptimize( Resolver.GetWorldState().GetSize() );
    }
    if ( bAgain && Cache.GetSize() != 1 )
    {
        std::cerr << "The board was not kept for the next resolution\n";
        std::exit( 1 );
    }
}

void BM_ResolverMidgame( benchmark::State& State ) { ResolveWorld( State, false ); }
// The same board again, as the computer player resolves a candidate against
// the same guesses more than once in a phase.
void BM_ResolverMidgameAgain( benchmark::State& State ) { ResolveWorld( State, true ); }

} // namespace

BENCHMARK( BM_AdjudicateOpening );
BENCHMARK( BM_AdjudicateMidgame );
BENCHMARK( BM_AdjudicateCycles );
BENCHMARK( BM_ResolveLinkedMidgame );
BENCHMARK( BM_ResolverMidgame );
BENCHMARK( BM_ResolverMidgameAgain );
