// The map: reading a definition, linking, the mutual-neighbour rule, lookups,
// precomputed sets and restricted maps.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "maptestsupport.h"

namespace
{
// Two land provinces Abc and Def with a coast each, a sea Sea between the
// coasts, and Ghi with two coasts (Ghi_nc, Ghi_sc) both on the sea.
const std::string SMALL_MAP = "locations = {\n" + Loc( "Abc", "Abc", false, "\"Def\"" ) +
                              Loc( "Abc_c", "Abc", true, "\"Sea\" \"Def_c\"" ) +
                              Loc( "Def", "Def", false, "\"Abc\" \"Ghi\"" ) +
                              Loc( "Def_c", "Def", true, "\"Sea\" \"Abc_c\"" ) +
                              Loc( "Sea", "Sea", true, "\"Abc_c\" \"Def_c\" \"Ghi_nc\" \"Ghi_sc\"" ) +
                              Loc( "Ghi", "Ghi", false, "\"Def\"" ) + Loc( "Ghi_nc", "Ghi", true, "\"Sea\"" ) +
                              Loc( "Ghi_sc", "Ghi", true, "\"Sea\"" ) + "}\n" + "provinces = {\n" + Prov( "Abc" ) +
                              Prov( "Def" ) + Prov( "Sea" ) + Prov( "Ghi" ) + "}\n" +
                              "nations = { nation = { name = \"Alpha\" provinces = { \"Abc\" } }\n"
                              "            nation = { name = \"Beta\" provinces = { \"Ghi\" } } }\n"
                              "supply_centers = { \"Abc\" \"Ghi\" }\n";

// Reads SMALL_MAP into a fresh map for every test. The expected numbers below follow from the
// order of the definition: the locations Abc, Abc_c, Def, Def_c, Sea, Ghi, Ghi_nc and Ghi_sc are 0
// to 7, the provinces Abc, Def, Sea and Ghi are 0 to 3. Armies can move only along Abc, Def, Ghi;
// fleets reach the sea from every coast.
class SmallMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reading and finishing are checked separately, since a map counts as finished only once
        // it is linked. Either failure is fatal and skips the test body.
        ASSERT_TRUE( ReadMapText( _Map, SMALL_MAP ) );
        ASSERT_TRUE( _Map.IsFinished() );
    }
    TLocation* L( const char* pName ) { return _Map.GetLocation( CString( pName ) ); }
    TProvince* P( const char* pName ) { return _Map.GetProvince( CString( pName ) ); }

    TStandardMap _Map;
};
}

TEST_F( SmallMapTest, NumbersAndLinksEverything )
{
    ASSERT_EQ( _Map.GetLocations().size(), 8u );
    for ( size_t i = 0; i < _Map.GetLocations().size(); ++i )
    {
        // In an unrestricted map the id of a location is also its position in the list, and the
        // lookup by number has to agree with both.
        EXPECT_EQ( _Map.GetLocations()[ i ]->GetId(), i );
        EXPECT_EQ( _Map.GetLocation( static_cast<uint16_t>( i ) ), _Map.GetLocations()[ i ] );
    }
    // Provinces are numbered from 0 in the order of their own block, so Def, the second, is 1.
    EXPECT_EQ( P( "Def" )->GetId(), 1 );
    EXPECT_EQ( L( "Def_c" )->GetProvince(), P( "Def" ) );

    // A province with a land location and two coasts is not sea; it lists
    // its locations in definition order.
    TProvince* pGhi = P( "Ghi" );
    EXPECT_FALSE( pGhi->IsSea() );
    EXPECT_TRUE( P( "Sea" )->IsSea() );
    ASSERT_EQ( pGhi->GetLocations().size(), 3u );
    EXPECT_EQ( pGhi->GetLocations()[ 0 ], L( "Ghi" ) );
    EXPECT_EQ( pGhi->GetArmyLocations(), std::vector<TLocation*>{ L( "Ghi" ) } );
    EXPECT_EQ( pGhi->GetFleetLocations(), ( std::vector<TLocation*>{ L( "Ghi_nc" ), L( "Ghi_sc" ) } ) );

    // Two coasts on one sea give it once; fleets reach it, armies do not.
    EXPECT_EQ( pGhi->GetAdjacentProvinces(), ( std::vector<TProvince*>{ P( "Def" ), P( "Sea" ) } ) );
    // Def borders Ghi as well, but by land, so only Sea is left in this list.
    EXPECT_EQ( pGhi->GetAdjacentSeaProvinces(), std::vector<TProvince*>{ P( "Sea" ) } );
    EXPECT_TRUE( pGhi->GetFleetAdjacentProvinceSet().Contains( P( "Sea" ) ) );
    EXPECT_FALSE( pGhi->GetArmyAdjacentProvinceSet().Contains( P( "Sea" ) ) );
    EXPECT_TRUE( pGhi->IsAdjacentTo( P( "Def" ) ) );
    // Abc and Ghi both lie on Sea and both border Def, yet that makes them two steps apart, not
    // adjacent.
    EXPECT_FALSE( pGhi->IsAdjacentTo( P( "Abc" ) ) );
    EXPECT_TRUE( L( "Ghi_nc" )->IsNeighbour( L( "Sea" ) ) );
    EXPECT_TRUE( L( "Def" )->HasNeighbourInProvince( P( "Ghi" ) ) );
    // The question is put to the army location Def, which borders Abc and Ghi. The sea is a
    // neighbour of Def_c only, although both belong to one province.
    EXPECT_FALSE( L( "Def" )->HasNeighbourInProvince( P( "Sea" ) ) );
}

TEST_F( SmallMapTest, NationsSupplyCentresAndDistances )
{
    ASSERT_EQ( _Map.GetNations().size(), 2u );
    // The null nation comes first in this list, and correspondingly numeric id 0 finds it, Alpha
    // is 1 and Beta 2.
    EXPECT_EQ( _Map.GetNationsWithNull().front(), TNation::Null() );
    TNation* pAlpha = _Map.GetNation( CString( "Alpha" ) );
    EXPECT_EQ( pAlpha->GetNumericId().GetId(), 1 );
    EXPECT_EQ( _Map.GetNation( TNumericId( 2 ) ), _Map.GetNation( CString( "Beta" ) ) );
    EXPECT_EQ( _Map.GetNation( TNumericId( 0 ) ), TNation::Null() );
    // The null nation can also be found by its name.
    EXPECT_EQ( _Map.GetNation( CString( "Null" ) ), TNation::Null() );
    EXPECT_EQ( pAlpha->GetMap(), &_Map );
    EXPECT_EQ( P( "Abc" )->GetHomeNation(), pAlpha );
    EXPECT_EQ( P( "Def" )->GetHomeNation(), TNation::Null() );

    EXPECT_TRUE( P( "Ghi" )->IsSupplyCenter() );
    EXPECT_FALSE( P( "Def" )->IsSupplyCenter() );
    // Supply centres have a numbering of their own, in the order of their block: Ghi is province 3
    // but centre 1.
    EXPECT_EQ( _Map.GetSupplyCenter( CString( "Ghi" ) )->GetId(), 1 );
    EXPECT_EQ( _Map.GetSupplyCenterProvinces().Count(), 2 );
    // All locations of a centre's province count: Abc and Abc_c, and Ghi, Ghi_nc and Ghi_sc, make
    // 5.
    EXPECT_EQ( _Map.GetSupplyCenterLocations().Count(), 5 );

    // Farthest group first, names ascending inside a group.
    const std::vector<TDistanceGroup>& Groups = pAlpha->GetProvincesByDistance();
    // Distances are counted from Alpha's home, Abc, over army and fleet links alike: Abc is 0, Def
    // and Sea are 1, and Ghi is 2 through either of them.
    ASSERT_EQ( Groups.size(), 3u );
    EXPECT_EQ( Groups[ 0 ]._nDistance, 2 );
    EXPECT_EQ( Groups[ 0 ]._Provinces, std::vector<TProvince*>{ P( "Ghi" ) } );
    EXPECT_EQ( Groups[ 1 ]._Provinces, ( std::vector<TProvince*>{ P( "Def" ), P( "Sea" ) } ) );
    EXPECT_EQ( Groups[ 2 ]._Provinces, std::vector<TProvince*>{ P( "Abc" ) } );
}

TEST_F( SmallMapTest, PrecomputedSetsAndReach )
{
    EXPECT_EQ( _Map.GetSeaProvinces().Count(), 1 );
    EXPECT_TRUE( _Map.GetSeaLocations().Contains( L( "Sea" ) ) );
    // Army locations are Abc, Def and Ghi; fleet locations are the four coasts and Sea itself,
    // which accounts for all 8.
    EXPECT_EQ( _Map.GetArmyLocations().Count(), 3 );
    EXPECT_EQ( _Map.GetFleetLocations().Count(), 5 );

    TProvinceSet Start;
    Start.Add( P( "Abc" ) );
    // Reach is a single step and leaves out the start: Abc_c leads to Sea and Def_c, hence to Sea
    // and Def, while the army in Abc can go only to Def.
    TProvinceSet FleetReach = _Map.GetFleetAdjacentProvinces( Start );
    EXPECT_EQ( FleetReach.GetText( _Map ), CString( "Def  Sea  " ) );
    TProvinceSet ArmyReach = _Map.GetArmyAdjacentProvinces( Start );
    EXPECT_EQ( ArmyReach.GetText( _Map ), CString( "Def  " ) );

    TLocationSet Coasts;
    // Ghi is added before Abc, but the text below names Abc first: the order of adding does not
    // matter to a set.
    Coasts.Add( L( "Ghi_sc" ) );
    Coasts.Add( L( "Abc_c" ) );
    EXPECT_EQ( _Map.GetProvincesOfLocations( Coasts ).GetText( _Map ), CString( "Abc  Ghi  " ) );

    // Every location of a neighbouring province is included, not just the one next door. Def
    // borders Abc with 2 locations and Ghi with 3, which makes 5.
    EXPECT_EQ( L( "Def" )->GetNeighbourProvinceLocations().Count(), 5 );
    // In contrast, this set has only the neighbours themselves, gathered over all locations of
    // Ghi: Def from the land, and Sea once from the two coasts. Def_c is not in it.
    EXPECT_EQ( P( "Ghi" )->GetAdjacentLocationSet().GetText( _Map ), CString( "Def  Sea  " ) );
}

TEST( MapTest, SecondRingDoesNotDependOnListOrder )
{
    // A chain X - Y - Z of one-location provinces, listed in two orders.
    const std::string Provinces = "provinces = {" + Prov( "X" ) + Prov( "Y" ) + Prov( "Z" ) + "}\n" + OneNation( "X" );
    const std::string X = Loc( "X", "X", false, "\"Y\"" );
    const std::string Y = Loc( "Y", "Y", false, "\"X\" \"Z\"" );
    const std::string Z = Loc( "Z", "Z", false, "\"Y\"" );
    // Reversing the list also reverses the numbering, so a ring built from neighbours that are not
    // yet complete would differ between the two runs.
    for ( const std::string& Locations : { X + Y + Z, Z + Y + X } )
    {
        TStandardMap Map;
        ASSERT_TRUE( ReadMapText( Map, "locations = {" + Locations + "}\n" + Provinces ) );
        // The second ring holds the neighbours of neighbours, the start included: X leads to Y,
        // and Y leads back to X and on to Z. Y itself is only in the first ring.
        EXPECT_EQ( Map.GetLocation( CString( "X" ) )->GetSecondRingProvinces().GetText( Map ), CString( "X  Z  " ) );
        EXPECT_EQ( Map.GetLocation( CString( "Y" ) )->GetSecondRingProvinces().GetText( Map ), CString( "Y  " ) );
        EXPECT_EQ( Map.GetLocation( CString( "Z" ) )->GetSecondRingProvinces().GetText( Map ), CString( "X  Z  " ) );
    }
}

TEST( MapTest, NeighboursMustBeMutual )
{
    const std::string Provinces = "provinces = {" + Prov( "A" ) + Prov( "B" ) + "}\n";
    // In the first case B does not list A at all, in the second it lists A twice. Both break the
    // rule that each neighbour links back exactly once.
    struct SCase
    {
        const char* pWhat;
        std::string _Locations;
    } Cases[] = {
        { "one-sided", Loc( "A", "A", false, "\"B\"" ) + Loc( "B", "B", false, "" ) },
        { "listed twice", Loc( "A", "A", false, "\"B\"" ) + Loc( "B", "B", false, "\"A\" \"A\"" ) },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pWhat );
        TStandardMap Map;
        try
        {
            ReadMapText( Map, "locations = {" + Case._Locations + "}\n" + Provinces );
            // FAIL returns from the whole test, so a missing exception ends it without trying the
            // remaining case.
            FAIL() << "no exception";
        }
        catch ( const CException& Exception )
        {
            // Only the end of the description is compared, so whatever precedes the message does
            // not matter to the test.
            EXPECT_TRUE( DescriptionEndsWith( Exception, "A and B has mismatching neighborlists." ) )
                << Narrow( Exception.GetDescription() );
        }
        EXPECT_FALSE( Map.IsFinished() );
    }
}

TEST( MapTest, UnknownNamesRaiseWhileFinishing )
{
    // A map file is input: what it names and lacks is refused with the
    // exception alone (the guard fails the test on any assertion).
    struct SCase
    {
        // The first four texts each use a name that is not defined, in a different place: the
        // province of a location, a neighbour, a supply centre and a nation's home.
        std::string _Text;
        const char* pExpected;
    } Cases[] = {
        { "locations = {" + Loc( "A", "Nowhere", false, "" ) + "} provinces = {" + Prov( "A" ) + "}",
          "Unknown province: Nowhere" },
        { "locations = {" + Loc( "A", "A", false, "\"Ghost\"" ) + "} provinces = {" + Prov( "A" ) + "}",
          "Unknown location: Ghost" },
        { "locations = {" + Loc( "A", "A", false, "" ) + "} provinces = {" + Prov( "A" ) +
              "} supply_centers = { \"Zzz\" }",
          "Unknown province: Zzz" },
        { "locations = {" + Loc( "A", "A", false, "" ) + "} provinces = {" + Prov( "A" ) +
              "} nations = { nation = { name = \"N\" provinces = { \"Q\" } } }",
          "Unknown province: Q" },
        // A province that no location names would leave its board entry
        // without a place to stand.
        { "locations = {" + Loc( "A", "A", false, "" ) + "} provinces = {" + Prov( "A" ) + Prov( "B" ) + "}",
          "Province without locations: B" },
    };
    for ( const SCase& Case : Cases )
    {
        // A new map for each case, so that nothing read from one text can satisfy or disturb the
        // next.
        TStandardMap Map;
        try
        {
            ReadMapText( Map, Case._Text );
            // ADD_FAILURE records the failure and goes on, so the other cases are still tried.
            ADD_FAILURE() << "no exception for " << Case.pExpected;
        }
        catch ( const CException& Exception )
        {
            EXPECT_TRUE( DescriptionEndsWith( Exception, Case.pExpected ) ) << Narrow( Exception.GetDescription() );
        }
    }
}

TEST( MapTest, ReadingErrorsLeaveTheMapUnfinished )
{
    // A smallest body that reads without error, so that in the cases built on it the added part
    // alone is to blame.
    const std::string Body = "locations = {" + Loc( "A", "A", false, "" ) + "} provinces = {" + Prov( "A" ) + "}\n";
    struct SCase
    {
        const char* pWhat;
        std::string _Text;
    } Cases[] = {
        { "unknown key at top level", Body + "colour = 5\n" },
        // An element of another kind inside a block is refused, not taken
        // for an element of the block's kind.
        { "province inside locations", "locations = {" + Loc( "A", "A", false, "" ) + Prov( "B" ) + "} provinces = {" +
                                           Prov( "A" ) + "}\n" },
        { "location inside provinces", "locations = {" + Loc( "A", "A", false, "" ) + "} provinces = {" + Prov( "A" ) +
                                           Loc( "B", "A", false, "" ) + "}\n" },
        { "nation inside provinces", Body + "provinces = { nation = { name = \"N\" } }\n" },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pWhat );
        TStandardMap Map;
        // Errors of form are reported by the return value, while names that cannot be resolved
        // raise an exception during linking.
        EXPECT_FALSE( ReadMapText( Map, Case._Text ) );
        EXPECT_FALSE( Map.IsFinished() );
        EXPECT_TRUE( Map.GetSupplyCenters().empty() );
        // What was read correctly stays in the map, and the refused element is not counted. In the
        // second case the province block after the error is still read: A is counted, B is not.
        EXPECT_EQ( Map.GetLocations().size(), 1u );
        EXPECT_EQ( Map.GetProvinces().size(), 1u );
    }
}

TEST( MapTest, LocationKindAndDuplicateNames )
{
    TStandardMap Map;
    // The four locations get the indices 0 to 3: A for an army, B for an army, C without a unit,
    // and a second A for a navy.
    ASSERT_TRUE( ReadMapText( Map, "locations = {" + Loc( "A", "A", false, "" ) +
                                       "location = { name = \"B\" province = \"A\" unit = army }\n"
                                       "location = { name = \"C\" province = \"A\" }\n"
                                       "location = { name = \"A\" province = \"A\" unit = navy } }\n"
                                       "provinces = {" +
                                       Prov( "A" ) + "}\n" + OneNation( "A" ) ) );
    // army, or no kind at all, makes an army location.
    EXPECT_FALSE( Map.GetLocations()[ 1 ]->IsFleetLocation() );
    EXPECT_FALSE( Map.GetLocations()[ 2 ]->IsFleetLocation() );
    // The later of two equal names wins.
    EXPECT_EQ( Map.GetLocation( CString( "A" ) ), Map.GetLocations()[ 3 ] );
    // The first A is an army location, so a fleet location here confirms that the name leads to
    // the second one.
    EXPECT_TRUE( Map.GetLocation( CString( "A" ) )->IsFleetLocation() );
}

TEST( MapTest, IndicesOutsideTheMapAreErrors )
{
    // Assertions normally fail a test here. This object has to exist before the first bad lookup,
    // as it lets them pass and records their texts for the checks at the end.
    CExpectAssertions Provoked;
    TStandardMap Map;
    ASSERT_TRUE( ReadMapText( Map, SMALL_MAP ) );
    // Counting the null nation, the valid numbers are 0 to 2, so 3 is the first one outside and
    // 200 lies far beyond.
    EXPECT_THROW( Map.GetNation( TNumericId( 3 ) ), CException );
    EXPECT_THROW( Map.GetNation( TNumericId( 200 ) ), CException );
    // With four provinces and eight locations the last valid numbers are 3 and 7. Each lookup is
    // tried right after the end and again well past it.
    EXPECT_THROW( Map.GetProvince( static_cast<uint8_t>( 4 ) ), CException );
    EXPECT_THROW( Map.GetProvince( static_cast<uint8_t>( 95 ) ), CException );
    EXPECT_THROW( Map.GetLocation( static_cast<uint16_t>( 8 ) ), CException );
    EXPECT_THROW( Map.GetLocation( static_cast<uint16_t>( 127 ) ), CException );
    // Def exists as a province but is no supply centre, and asking for it by name is an error just
    // like a number out of range.
    EXPECT_THROW( Map.GetSupplyCenter( CString( "Def" ) ), CException );
    EXPECT_TRUE( Provoked.Saw( "NULL" ) );
    // The expected text is the asserted condition itself, so renaming these members or rewording
    // the conditions means changing the strings here too.
    EXPECT_TRUE( Provoked.Saw( "nIndex < _LocationsLookup.size()" ) );
    EXPECT_TRUE( Provoked.Saw( "nIndex < _Nations.size()" ) );
    EXPECT_TRUE( Provoked.Saw( "nIndex < _Provinces.size()" ) );
}

TEST( MapTest, MoreObjectsThanAMapHoldsAreRefused )
{
    std::string Nations = "nations = {";
    // The shipped map has seven nations and loads, so eight is the first number to be refused.
    for ( int i = 0; i < 8; ++i )
        Nations += "nation = { name = \"N" + std::to_string( i ) + "\" provinces = { \"A\" } }\n";
    Nations += "}\n";
    TStandardMap Map;
    EXPECT_THROW( ReadMapText( Map, "locations = {" + Loc( "A", "A", false, "" ) + "} provinces = {" + Prov( "A" ) +
                                        "}\n" + Nations ),
                  CException );
    EXPECT_FALSE( Map.IsFinished() );

    std::string Locations = "locations = {", Provinces = "provinces = {";
    // One location to a province keeps the locations at 96, below their own limit of 127, so it is
    // the number of provinces that is refused.
    for ( int i = 0; i < 96; ++i )
    {
        std::string Name = "P" + std::to_string( i );
        Locations += Loc( Name, Name, false, "" );
        Provinces += Prov( Name );
    }
    TStandardMap Big;
    EXPECT_THROW( ReadMapText( Big, Locations + "}\n" + Provinces + "}\n" ), CException );
    EXPECT_FALSE( Big.IsFinished() );
}

TEST( MapTest, RestrictedMapKeepsListedProvinces )
{
    // The later province of the definition is listed first.
    TProvinceNameList List = { CString( "Ghi" ), CString( "Def" ) };
    TStandardMap Map( List );
    ASSERT_TRUE( ReadMapText( Map, SMALL_MAP ) );
    ASSERT_TRUE( Map.IsFinished() );
    ASSERT_EQ( Map.GetProvinces().size(), 2u );
    // The order of the list decides the numbering, not the order of the definition: Ghi becomes 0
    // and Def 1, although Def is defined first.
    EXPECT_EQ( Narrow( Map.GetProvinces()[ 0 ]->GetName() ), "Ghi" );
    EXPECT_EQ( Map.GetProvinces()[ 1 ]->GetId(), 1 );
    // A restricted map has no nations at all, not even Beta, whose home Ghi is kept. Only the null
    // nation is left.
    EXPECT_TRUE( Map.GetNations().empty() );
    EXPECT_EQ( Map.GetNationsWithNull().size(), 1u );
    // Of the two centres Abc and Ghi only the one in a kept province remains.
    ASSERT_EQ( Map.GetSupplyCenters().size(), 1u );
    EXPECT_EQ( Map.GetSupplyCenters()[ 0 ]->GetProvince(), Map.GetProvince( CString( "Ghi" ) ) );

    // Locations keep their index in the whole definition.
    TLocation* pCoast = Map.GetLocation( CString( "Ghi_sc" ) );
    // Ghi_sc is the eighth location of the definition and keeps number 7 here, although this map
    // holds only five locations.
    EXPECT_EQ( pCoast->GetId(), 7 );
    EXPECT_EQ( Map.GetLocation( static_cast<uint16_t>( 7 ) ), pCoast );
    // Number 0 belongs to Abc, which was not kept, so even a number below the count of locations
    // can be invalid.
    EXPECT_THROW( Map.GetLocation( static_cast<uint16_t>( 0 ) ), CException );
    // Neighbours outside the kept provinces are dropped.
    EXPECT_TRUE( pCoast->GetNeighbours().empty() );
    TLocation* pDef = Map.GetLocation( CString( "Def" ) );
    // Def has the neighbours Abc and Ghi in the definition, and only Ghi survives the restriction.
    ASSERT_EQ( pDef->GetNeighbours().size(), 1u );
    EXPECT_EQ( Narrow( pDef->GetNeighbours()[ 0 ]->GetName() ), "Ghi" );
    // Two locations of Def and three of Ghi.
    EXPECT_EQ( Map.GetLocations().size(), 5u );
}

TEST( MapTest, RestrictedLookupReachesIndicesBeyondFourPerProvince )
{
    // One kept province, whose locations have the indices 5, 6 and 7.
    TProvinceNameList List = { CString( "Ghi" ) };
    // A lookup table with four places for each kept province would end at index 3 here, short of
    // all three locations.
    TStandardMap Map( List );
    ASSERT_TRUE( ReadMapText( Map, SMALL_MAP ) );
    ASSERT_EQ( Map.GetLocations().size(), 3u );
    for ( TLocation* pLocation : Map.GetLocations() )
        EXPECT_EQ( Map.GetLocation( pLocation->GetId() ), pLocation );
    EXPECT_EQ( Map.GetLocation( static_cast<uint16_t>( 7 ) ), Map.GetLocation( CString( "Ghi_sc" ) ) );
    // The complement of the empty set also contains numbers that have no location in this map.
    // They must be passed over, leaving only Ghi.
    TLocationSet All = ~TLocationSet();
    EXPECT_EQ( Map.GetProvincesOfLocations( All ).Count(), 1 );
}

TEST( MapTest, NullObjectsAndSharedEmptyMap )
{
    // The null objects refer to one another, so code can follow a location to its province and on
    // to a nation without testing for null pointers.
    EXPECT_EQ( TMap::GetNullLocation()->GetProvince(), TMap::GetNullProvince() );
    EXPECT_TRUE( TMap::GetNullProvince()->GetLocations().empty() );
    EXPECT_EQ( TMap::GetNullProvince()->GetHomeNation(), TNation::Null() );
    // Repeated calls give the same map object, and it has no provinces.
    EXPECT_EQ( GetMap(), GetMap() );
    EXPECT_TRUE( GetMap()->GetProvinces().empty() );
}

// The location sets hold 127 locations: a map with more is refused before it
// is linked, one with exactly that many is read.
TEST( MapLimits, MoreLocationsThanTheSetsHoldAreRefused )
{
    InstallTestSystemConfig();
    // Tries both sides of the limit: 127 locations are read, 128 are refused.
    for ( int nLocations : { MAX_NO_OF_LOCATIONS, MAX_NO_OF_LOCATIONS + 1 } )
    {
        // Two locations (an army's and a fleet's) to a province.
        std::string Locations, Provinces;
        for ( int i = 0; i < nLocations; ++i )
        {
            // Integer division pairs the locations: L0 and L1 belong to P0, L2 and L3 to P1. Both
            // runs need 64 provinces, fewer than the shipped map has, so the number of locations
            // alone decides the result.
            const std::string Province = "P" + std::to_string( i / 2 );
            Locations += Loc( "L" + std::to_string( i ), Province, i % 2 == 1, "" );
            // The even index comes first in each pair, so every province is written exactly once,
            // even when the last has only an army location.
            if ( i % 2 == 0 )
                Provinces += Prov( Province );
        }
        const std::string Text = "locations = {" + Locations + "} provinces = {" + Provinces + "}\n" + OneNation( "P0" );
        TStandardMap Map;
        if ( nLocations == MAX_NO_OF_LOCATIONS )
        {
            EXPECT_TRUE( ReadMapText( Map, Text ) );
            EXPECT_TRUE( Map.IsFinished() );
            EXPECT_EQ( Map.GetLocations().size(), static_cast<size_t>( MAX_NO_OF_LOCATIONS ) );
            // The full map is done here; the rest of the loop body is for the refused one.
            continue;
        }
        try
        {
            ReadMapText( Map, Text );
            ADD_FAILURE() << "no exception";
        }
        catch ( const CException& Exception )
        {
            // The number in the message is built from the constant, so the test follows a change
            // of the limit.
            const std::string Expected =
                "More than a map holds: " + std::to_string( MAX_NO_OF_LOCATIONS ) + " location entries";
            EXPECT_TRUE( DescriptionEndsWith( Exception, Expected ) ) << Narrow( Exception.GetDescription() );
        }
        EXPECT_FALSE( Map.IsFinished() );
    }
}
