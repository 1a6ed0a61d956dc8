// The default map: loading it, and the adjacency questions that the
// adjudicator and the computer players ask often.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/province.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

namespace
{
const char* MapFolder()
{
    return PALANDRY_DATA_DIR "/gfx/map/default";
}

// Loads the map on the first call and hands that same definition to later callers. It is not
// deleted, so the map pointers the benchmarks take from it stay valid. A failed load ends the
// process, because callers use the result without a null check.
TMapDefinition* DefaultMap()
{
    static CMsWinDxSysConfig Config;
    SetSystemConfig( &Config );
    static TMapDefinition* pDefinition = LoadMapDefinition( CString( MapFolder() ), nullptr );
    if ( !pDefinition )
        std::abort();
    return pDefinition;
}

// Definition, setup and the starting position.
void BM_LoadDefaultMap( benchmark::State& State )
{
    // Static, so the address passed on stays valid after the benchmark returns.
    static CMsWinDxSysConfig Config;
    SetSystemConfig( &Config );
    for ( auto _ : State )
    {
        TMapDefinition* pDefinition = LoadMapDefinition( CString( MapFolder() ), nullptr );
        // The null test comes first and guards the variant count; after a failed load the delete
        // below gets null and does nothing.
        if ( !pDefinition || pDefinition->GetVariants().size() != 1 )
            State.SkipWithError( "the default map did not load" );
        // Freed inside the timed loop, so a pass measures the load and the release together.
        delete pDefinition;
    }
}
BENCHMARK( BM_LoadDefaultMap )->Unit( benchmark::kMillisecond );

// Every location's neighbour set, tested against one location each.
void BM_NeighbourLocations( benchmark::State& State )
{
    TMap* pMap = DefaultMap()->GetMap();
    const std::vector<TLocation*>& Locations = pMap->GetLocations();
    for ( auto _ : State )
    {
        int nCount = 0;
        // Adds one for each location whose set has bit 50, so the count runs from 0 to the number
        // of locations.
        for ( TLocation* pLocation : Locations )
            nCount += pLocation->GetNeighbourLocations().Test( 50 ) ? 1 : 0;
        benchmark::DoNotOptimize( nCount );
    }
    // One item is one location tested: 1000 passes over 80 locations would give 80000.
    State.SetItemsProcessed( State.iterations() * static_cast<int64_t>( Locations.size() ) );
}
BENCHMARK( BM_NeighbourLocations );

// Fleet and army reach of the supply-centre provinces.
void BM_ReachOfProvinceSet( benchmark::State& State )
{
    TMap* pMap = DefaultMap()->GetMap();
    // Fetched before the loop, so only the two reach queries are timed.
    TProvinceSet Start = pMap->GetSupplyCenterProvinces();
    for ( auto _ : State )
    {
        TProvinceSet Fleet = pMap->GetFleetAdjacentProvinces( Start );
        TProvinceSet Army = pMap->GetArmyAdjacentProvinces( Start );
        benchmark::DoNotOptimize( Fleet );
        benchmark::DoNotOptimize( Army );
    }
}
BENCHMARK( BM_ReachOfProvinceSet );

// Sea provinces and supply-centre locations combined with a location set.
void BM_SeaAndSupplyCentreSets( benchmark::State& State )
{
    TMap* pMap = DefaultMap()->GetMap();
    // Index 10 needs a map of at least eleven provinces.
    TLocationSet Around = pMap->GetProvinces()[ 10 ]->GetAdjacentLocationSet();
    for ( auto _ : State )
    {
        TLocationSet Centres = Around & pMap->GetSupplyCenterLocations();
        // The locations become provinces first, so that both sides of the intersection are
        // province sets.
        TProvinceSet Seas = pMap->GetProvincesOfLocations( Around ) & pMap->GetSeaProvinces();
        benchmark::DoNotOptimize( Centres );
        benchmark::DoNotOptimize( Seas );
    }
}
BENCHMARK( BM_SeaAndSupplyCentreSets );
}
