// The shipped default map: loaded from the data folder as the game loads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "foundation/file.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/orderset.h"
#include "gamemodel/province.h"
#include "maptestsupport.h"

namespace
{
// Checks the shipped map definition against literal values: counts, adjacencies, home centres,
// starting position and screen names. The suite loads the definition once into a static pointer;
// before each test SetUp takes the map from it, and the tests find locations and provinces by name
// through L and P. Since the tests share that one definition, a test must leave it as it found it.
// The text table is the exception to this set-up: the screen name test loads it for itself and
// removes it at the end.
class DefaultMapTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstallTestSystemConfig();
        // PALANDRY_DATA_DIR is joined to the path by literal concatenation, so it has to be a
        // macro that expands to a string literal.
        s_pDefinition = LoadMapDefinition( CString( PALANDRY_DATA_DIR "/gfx/map/default" ), nullptr );
    }
    static void TearDownTestSuite()
    {
        // The suite owns the definition that the loader returned. Clearing the pointer afterwards
        // keeps the static from pointing at freed memory.
        delete s_pDefinition;
        s_pDefinition = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use _pMap
        // without checking that the load succeeded.
        ASSERT_NE( s_pDefinition, nullptr );
        _pMap = s_pDefinition->GetMap();
    }
    TLocation* L( const char* pName ) { return _pMap->GetLocation( CString( pName ) ); }
    TProvince* P( const char* pName ) { return _pMap->GetProvince( CString( pName ) ); }
    // Sorting makes the comparison independent of the order in which the map lists its locations,
    // so expected lists must be written in ascending order. Duplicates are kept and make a
    // comparison fail.
    std::vector<std::string> Names( const std::vector<TLocation*>& Locations )
    {
        std::vector<std::string> Result;
        for ( TLocation* pLocation : Locations )
            Result.push_back( Narrow( pLocation->GetName() ) );
        std::sort( Result.begin(), Result.end() );
        return Result;
    }

    static TMapDefinition* s_pDefinition;
    TStandardMap* _pMap = nullptr;
};

TMapDefinition* DefaultMapTest::s_pDefinition = nullptr;
}

TEST_F( DefaultMapTest, Counts )
{
    EXPECT_EQ( Narrow( s_pDefinition->GetName() ), "default" );
    EXPECT_EQ( _pMap->GetProvinces().size(), 75u );
    EXPECT_EQ( _pMap->GetLocations().size(), 120u );
    EXPECT_EQ( _pMap->GetSupplyCenters().size(), 34u );
    EXPECT_EQ( _pMap->GetSeaProvinces().Count(), 19 );
    // Army and fleet locations together give the 120 of the whole map; a single location counted
    // as both would make 121.
    EXPECT_EQ( _pMap->GetArmyLocations().Count() + _pMap->GetFleetLocations().Count(), 120 );
    const char* const NATIONS[] = { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" };
    // Fatal, because the loop below indexes the nations up to 6.
    ASSERT_EQ( _pMap->GetNations().size(), 7u );
    for ( int i = 0; i < 7; ++i )
    {
        EXPECT_EQ( Narrow( _pMap->GetNations()[ i ]->GetName() ), NATIONS[ i ] );
        // Numeric ids start at 1, as 0 stands for the null nation: Austria at index 0 has id 1,
        // Turkey at index 6 has id 7.
        EXPECT_EQ( _pMap->GetNations()[ i ]->GetNumericId().GetId(), i + 1 );
    }
}

TEST_F( DefaultMapTest, Adjacencies )
{
    // Army and fleet neighbours of one coastal province stay apart.
    EXPECT_EQ( Names( L( "lon" )->GetNeighbours() ), ( std::vector<std::string>{ "wal", "yor" } ) );
    EXPECT_EQ( Names( L( "lon_c" )->GetNeighbours() ), ( std::vector<std::string>{ "eng", "nth", "wal_c", "yor_c" } ) );
    // The North Sea touches only the fleet location lon_c, so it appears in the fleet set of the
    // province and not in the army set.
    EXPECT_TRUE( P( "lon" )->GetFleetAdjacentProvinceSet().Contains( P( "nth" ) ) );
    EXPECT_FALSE( P( "lon" )->GetArmyAdjacentProvinceSet().Contains( P( "nth" ) ) );
    EXPECT_TRUE( P( "mun" )->GetArmyAdjacentProvinceSet().Contains( P( "boh" ) ) );
    EXPECT_TRUE( P( "mun" )->GetFleetAdjacentProvinceSet().IsEmpty() );

    // Split coasts: each coast has its own neighbours; the province has both.
    EXPECT_EQ( Names( P( "spa" )->GetFleetLocations() ), ( std::vector<std::string>{ "spa_nc", "spa_sc" } ) );
    EXPECT_TRUE( L( "spa_nc" )->IsNeighbour( L( "gas_c" ) ) );
    EXPECT_FALSE( L( "spa_sc" )->IsNeighbour( L( "gas_c" ) ) );
    EXPECT_TRUE( L( "spa_sc" )->IsNeighbour( L( "lyo" ) ) );
    EXPECT_TRUE( L( "stp_nc" )->IsNeighbour( L( "bar" ) ) );
    EXPECT_TRUE( L( "stp_sc" )->IsNeighbour( L( "bot" ) ) );
    EXPECT_TRUE( L( "bul_ec" )->IsNeighbour( L( "bla" ) ) );
    EXPECT_TRUE( L( "bul_sc" )->IsNeighbour( L( "aeg" ) ) );
    // Asked from the sea side with a province instead of a coast: one neighbouring location in
    // Spain is enough.
    EXPECT_TRUE( L( "mao" )->HasNeighbourInProvince( P( "spa" ) ) );
    // Both coasts of Spain border the Mid-Atlantic; it is listed once.
    const std::vector<TProvince*>& Adjacent = P( "spa" )->GetAdjacentProvinces();
    EXPECT_EQ( std::count( Adjacent.begin(), Adjacent.end(), P( "mao" ) ), 1 );
}

TEST_F( DefaultMapTest, EveryNeighbourhoodIsMutualAndOfOneKind )
{
    for ( TLocation* pLocation : _pMap->GetLocations() )
        for ( TLocation* pNeighbour : pLocation->GetNeighbours() )
        {
            const std::vector<TLocation*>& Back = pNeighbour->GetNeighbours();
            // Counting tells both faults apart from a good link: 0 means the neighbour does not
            // link back, 2 that it lists this location twice.
            EXPECT_EQ( std::count( Back.begin(), Back.end(), pLocation ), 1 )
                << Narrow( pLocation->GetName() ) << " " << Narrow( pNeighbour->GetName() );
            // A coastal province has separate army and fleet locations, such as lon and lon_c. A
            // link between the two kinds would let a unit cross from one network into the other.
            EXPECT_EQ( pLocation->IsFleetLocation(), pNeighbour->IsFleetLocation() );
        }
}

TEST_F( DefaultMapTest, HomeCentresAndStartingPosition )
{
    TNation* pRussia = _pMap->GetNation( CString( "Russia" ) );
    ASSERT_EQ( pRussia->GetHomeProvinces().size(), 4u );
    for ( TNation* pNation : _pMap->GetNations() )
        for ( TProvince* pHome : pNation->GetHomeProvinces() )
        {
            // The link is checked from both ends: the nation lists the province, and the province
            // names the same nation as its home.
            EXPECT_TRUE( pHome->IsSupplyCenter() );
            EXPECT_EQ( pHome->GetHomeNation(), pNation );
        }
    EXPECT_TRUE( P( "nwy" )->IsSupplyCenter() );
    // Norway is a centre that is nobody's home. That is expressed by the null nation object, not
    // by a null pointer.
    EXPECT_EQ( P( "nwy" )->GetHomeNation(), TNation::Null() );

    std::vector<TMapVariant*> Variants = s_pDefinition->GetVariants();
    ASSERT_EQ( Variants.size(), 1u );
    EXPECT_EQ( Narrow( Variants[ 0 ]->GetName() ), "standard" );
    const TOrderSet& Board = Variants[ 0 ]->GetSetup()->GetOrderSet();
    int nUnits = 0;
    // The unit array can hold empty entries, so its size is not the number of units. Six nations
    // with three units and Russia with four give 6 * 3 + 4 = 22.
    for ( const TUnit& Unit : Board.GetUnitArray() )
        nUnits += Unit.IsEmpty() ? 0 : 1;
    EXPECT_EQ( nUnits, 22 );
    // Units stand on locations, not provinces: the fleet on the south coast of St. Petersburg
    // leaves the army location stp empty.
    EXPECT_TRUE( Board.HasUnitAt( L( "stp_sc" ) ) );
    EXPECT_EQ( Board.GetUnitNationAt( L( "stp_sc" ) ), pRussia );
    EXPECT_FALSE( Board.HasUnitAt( L( "stp" ) ) );
    // One owner entry for each owned centre: 22 of the 34 centres are owned at the start, which
    // leaves 12 without an owner.
    EXPECT_EQ( Variants[ 0 ]->GetSetup()->GetOwners().size(), 22u );
}

TEST_F( DefaultMapTest, ScreenNamesComeFromTheTextTable )
{
    {
        CDiscFile File( CString( PALANDRY_DATA_DIR "/interface/text.csv" ), FILE_MODE_TEXT, false );
        LoadTextDatabase( File );
    }
    CGrammar English( 0, 0, 0, 1 );
    EXPECT_EQ( Narrow( P( "stp" )->GetScreenName().GetText( English ) ), "St. Petersburg" );
    EXPECT_EQ( Narrow( P( "mao" )->GetLocalisedText().GetText( English ) ), "Mid-Atlantic Ocean" );
    EXPECT_EQ( Narrow( L( "spa_nc" )->GetScreenName().GetText( English ) ), "Spain (north coast)" );
    // A province with a single coast shows its plain name for the fleet location too; only split
    // coasts add the coast in brackets.
    EXPECT_EQ( Narrow( L( "lon_c" )->GetScreenName().GetText( English ) ), "London" );
    EXPECT_EQ( Narrow( _pMap->GetNation( CString( "Turkey" ) )->GetScreenName().GetText( English ) ), "Turkey" );
    // The text table is global and not part of the fixture, so it is taken out again for the tests
    // that follow. The checks above are non-fatal, so this line is still reached when one of them
    // fails.
    SetTextDatabase( nullptr );
}
