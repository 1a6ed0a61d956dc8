// Speed of the negotiation language: expression comparison, set lookups and
// the expression generator on a crowded board of the default map.

#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/lexer.h"
#include "foundation/parser.h"
#include "gamemodel/map.h"
#include "negotiation/expressiongenerator.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

namespace
{
TStandardMap& Map()
{
    static TStandardMap* pMap = [] {
        TStandardMap* p = new TStandardMap();
        CParser Parser( new CTextLexer( CString( PALANDRY_DATA_DIR "/gfx/map/default/definition.txt" ) ), CString( "BENCH" ) );
        p->Read( Parser );
        return p;
    }();
    return *pMap;
}

TLocation* Loc( const char* pName ) { return Map().GetLocation( CString( pName ) ); }
TNation* Nat( const char* pName ) { return Map().GetNation( CString( pName ) ); }

CMoveExpression Move( const char* pFrom, const char* pTo, bool bConvoy )
{
    return CMoveExpression( CUnitExpression( Loc( pFrom ), Nat( "France" ) ), Loc( pTo ), bConvoy );
}

// 34 units: a fleet in every sea (so every convoy route is open, the worst
// case for the convoy searches), armies on coastal land provinces for the
// rest, and for every army a move by convoy to a far coast.
CExpressionSet CrowdedBoard( bool bEveryConvoy = false )
{
    CExpressionSet World;
    const std::vector<TNation*>& Nations = Map().GetNations();
    std::vector<TProvince*> Coasts;
    int nUnits = 0;
    for ( TProvince* pProvince : Map().GetProvinces() )
    {
        if ( pProvince->IsSea() && nUnits < 34 )
        {
            World.AddUnit( CUnitExpression( pProvince->GetLocations().front(), Nations[nUnits % Nations.size()] ) );
            ++nUnits;
        }
        else if ( !pProvince->IsSea() && !pProvince->GetFleetLocations().empty() )
            Coasts.push_back( pProvince );
    }
    for ( size_t i = 0; i < Coasts.size() && nUnits < 34; ++i, ++nUnits )
    {
        TLocation* pArmy = Coasts[i]->GetArmyLocations().front();
        CUnitExpression Army( pArmy, Nations[nUnits % Nations.size()] );
        World.AddUnit( Army );
        TProvince* pFar = Coasts[( i + Coasts.size() / 2 ) % Coasts.size()];
        World.AddMove( CMoveExpression( Army, pFar->GetArmyLocations().front(), true ) );
        World.AddMove( CMoveExpression( Army, pArmy->GetNeighbours().front(), false ) );
        if ( bEveryConvoy )
            for ( TProvince* pCoast : Coasts )
                if ( pCoast != Coasts[i] )
                    World.AddMove( CMoveExpression( Army, pCoast->GetArmyLocations().front(), true ) );
    }
    return World;
}
} // namespace

static void BM_EqualsOrders( benchmark::State& State )
{
    const COffensiveSupportExpression A( CUnitExpression( Loc( "bur" ), Nat( "France" ) ), Move( "par", "pic", false ) );
    const COffensiveSupportExpression B( CUnitExpression( Loc( "bur" ), Nat( "France" ) ), Move( "par", "pic", false ) );
    const COffensiveSupportExpression C( CUnitExpression( Loc( "bur" ), Nat( "France" ) ), Move( "par", "pic", true ) );
    for ( auto _ : State )
    {
        benchmark::DoNotOptimize( A.Equals( B ) );
        benchmark::DoNotOptimize( A.Equals( C ) );
    }
    State.SetItemsProcessed( State.iterations() * 2 );
}
BENCHMARK( BM_EqualsOrders );

// The same two answers by writing the texts, for comparison.
static void BM_EqualsByText( benchmark::State& State )
{
    const COffensiveSupportExpression A( CUnitExpression( Loc( "bur" ), Nat( "France" ) ), Move( "par", "pic", false ) );
    const COffensiveSupportExpression B( CUnitExpression( Loc( "bur" ), Nat( "France" ) ), Move( "par", "pic", false ) );
    const COffensiveSupportExpression C( CUnitExpression( Loc( "bur" ), Nat( "France" ) ), Move( "par", "pic", true ) );
    for ( auto _ : State )
    {
        benchmark::DoNotOptimize( A.ToKeyedText() == B.ToKeyedText() );
        benchmark::DoNotOptimize( A.ToKeyedText() == C.ToKeyedText() );
    }
    State.SetItemsProcessed( State.iterations() * 2 );
}
BENCHMARK( BM_EqualsByText );

// A set of 100 moves, asked for a move it does not hold (every entry of the
// kind compared).
static void BM_Contains100( benchmark::State& State )
{
    CExpressionSet Set;
    const std::vector<TLocation*>& Locations = Map().GetLocations();
    for ( int i = 0; i < 100; ++i )
        Set.AddMove( CMoveExpression( CUnitExpression( Locations[i % Locations.size()], Nat( "France" ) ),
                                      Locations[( i * 7 + 3 ) % Locations.size()], i % 2 == 0 ) );
    const CMoveExpression Missing = Move( "par", "pic", true );
    const CMoveExpression Last = Set.GetMoves().GetLast();
    for ( auto _ : State )
    {
        benchmark::DoNotOptimize( Set.Contains( Missing ) );
        benchmark::DoNotOptimize( Set.Contains( Last ) );
    }
    State.SetItemsProcessed( State.iterations() * 2 );
}
BENCHMARK( BM_Contains100 );

// Every order of every unit on the crowded board: each unit asked for every
// province of the map.
// Arg 0: one move by convoy and one plain move per army (34 orders in all);
// arg 1: every army also offers a move by convoy to every coast (hundreds of
// moves in the world state).
static void BM_GenerateAllOrders34Units( benchmark::State& State )
{
    const CExpressionSet World = CrowdedBoard( State.range( 0 ) != 0 );
    const CExpressionGenerator Generator( nullptr, CDimension( TPalandryTime( 1901, 0 ), CStage( TRUTH, nullptr ), CNationSet() ) );
    int nCandidates = 0;
    for ( auto _ : State )
    {
        nCandidates = 0;
        for ( const CUnitExpression& Unit : World.GetUnits() )
            for ( TProvince* pProvince : Map().GetProvinces() )
                nCandidates += Generator.GenerateOrders( Unit, pProvince, World ).GetSize();
        benchmark::DoNotOptimize( nCandidates );
    }
    State.counters["units"] = World.GetUnits().GetSize();
    State.counters["candidates"] = nCandidates;
    State.counters["moves"] = World.GetMoves().GetSize();
}
BENCHMARK( BM_GenerateAllOrders34Units )->Arg( 0 )->Arg( 1 )->Unit( benchmark::kMillisecond );

// The convoy path search between the two ends of the map with every sea
// allowed, and with no path at all.
static void BM_ConvoyPathWorst( benchmark::State& State )
{
    TProvinceSet Allowed = Map().GetSeaProvinces();
    TProvince* pFrom = Map().GetProvince( CString( "bar" ) );
    TProvince* pTo = Map().GetProvince( CString( "syr" ) );
    TProvince* pInland = Map().GetProvince( CString( "mos" ) );
    for ( auto _ : State )
    {
        benchmark::DoNotOptimize( FindConvoyPath( pFrom, pTo, Allowed ) );
        benchmark::DoNotOptimize( FindConvoyPath( pFrom, pInland, Allowed ) );
    }
}
BENCHMARK( BM_ConvoyPathWorst );
