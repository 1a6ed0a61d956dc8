// Location and province sets, per-nation and per-province tables.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <stdexcept>

#include "gamemodel/mapset.h"
#include "gamemodel/nation.h"
#include "maptestsupport.h"

TEST( MapSetTest, ComplementCountAndAlgebra )
{
    // The complement covers positions 0 to 126 and, for provinces, 0 to 94. Counts of 128 or 96
    // would mean that spare bits beyond the set had been turned on.
    EXPECT_EQ( ( ~TLocationSet() ).Count(), 127 );
    EXPECT_EQ( ( ~TProvinceSet() ).Count(), 95 );
    EXPECT_TRUE( ( ~TLocationSet() ).Test( 126 ) );

    TLocationSet A, B;
    A.AddIndex( 1 );
    A.AddIndex( 40 );
    A.AddIndex( 100 );
    B.AddIndex( 40 );
    B.AddIndex( 3 );
    // A is {1, 40, 100} and B is {3, 40}: the union is {1, 3, 40, 100}, the intersection {40} and
    // the difference {1, 100}.
    EXPECT_EQ( ( A | B ).Count(), 4 );
    EXPECT_EQ( ( A & B ).Count(), 1 );
    TLocationSet Difference = A - B;
    EXPECT_EQ( A.Count(), 3 );
    EXPECT_EQ( Difference.Count(), 2 );
    EXPECT_FALSE( Difference.Test( 40 ) );
    TLocationSet C = A;
    // The set is its own argument, so Remove must cope with both being the same object.
    C.Remove( C );
    EXPECT_TRUE( C.IsEmpty() );

    EXPECT_EQ( A.GetNthIndex( 0 ), 1 );
    EXPECT_EQ( A.GetNthIndex( 2 ), 100 );
    // Members are counted from 0, so asking three members for number 3 gives -1.
    EXPECT_EQ( A.GetNthIndex( 3 ), -1 );
}

TEST( MapSetTest, Hashes )
{
    // The positions lie 32 apart and must still hash differently. A province set gives the same
    // value for position 64 as a location set does.
    struct SCase
    {
        int _nPosition;
        uint32_t _nHash;
    } Cases[] = { { 0, 1u }, { 32, 7841u }, { 64, 7853u }, { 96, 7867u } };
    EXPECT_EQ( TLocationSet().GetHash(), 0u );
    for ( const SCase& Case : Cases )
    {
        TLocationSet Set;
        Set.AddIndex( Case._nPosition );
        EXPECT_EQ( Set.GetHash(), Case._nHash ) << Case._nPosition;
    }
    TProvinceSet Provinces;
    Provinces.AddIndex( 64 );
    EXPECT_EQ( Provinces.GetHash(), 7853u );
}

TEST( MapSetTest, PositionsOutsideTheSetRaise )
{
    TLocationSet Locations;
    EXPECT_THROW( Locations.AddIndex( 127 ), std::out_of_range );
    EXPECT_THROW( Locations.Test( -1 ), std::out_of_range );
    TProvinceSet Provinces;
    EXPECT_THROW( Provinces.AddIndex( 95 ), std::out_of_range );
    try
    {
        Provinces.RemoveIndex( 200 );
    }
    catch ( const std::out_of_range& Error )
    {
        EXPECT_STREQ( Error.what(), "invalid bitset<N> position" );
    }
    // The refused calls must have left both sets unchanged.
    EXPECT_TRUE( Locations.IsEmpty() && Provinces.IsEmpty() );
}

TEST( MapSetTest, MembersComeBackInIndexOrder )
{
    TStandardMap Map;
    ASSERT_TRUE( ReadMapText( Map, "locations = {" + Loc( "A", "A", false, "" ) + Loc( "A_c", "A", true, "" ) +
                                       Loc( "B", "B", false, "" ) + "} provinces = {" + Prov( "A" ) + Prov( "B" ) +
                                       "}" + OneNation( "A" ) ) );
    // B goes in before A, yet the text and GetNth follow the map's order. GetText puts two spaces
    // after each name, the last included.
    TLocationSet Set;
    Set.Add( Map.GetLocation( CString( "B" ) ) );
    Set.Add( Map.GetLocation( CString( "A" ) ) );
    EXPECT_EQ( Set.GetText( Map ), CString( "A  B  " ) );
    EXPECT_EQ( Set.GetNth( 0, Map ), Map.GetLocation( CString( "A" ) ) );
    EXPECT_EQ( Set.GetNth( 2, Map ), nullptr );
    ASSERT_EQ( Set.GetLocations( Map ).size(), 2u );

    TLocationSet Province;
    // Given one coast, the call adds the locations of its whole province: here A and A_c.
    Province.AddProvinceLocations( Map.GetLocation( CString( "A_c" ) ) );
    EXPECT_EQ( Province.Count(), 2 );
    EXPECT_TRUE( Province.Contains( Map.GetLocation( CString( "A" ) ) ) );
}

TEST( MapSetTest, TablesRefuseIndicesOutsideThem )
{
    // A bad index both asserts and throws, so the guard has to be in place before the first one.
    CExpectAssertions Provoked;
    TNationArray<int> Nations;
    // The null nation has id 0, so it shares the entry that index 0 reads.
    Nations[ TNation::Null() ] = 5;
    EXPECT_EQ( Nations[ 0 ], 5 );
    EXPECT_THROW( Nations[ 8 ], std::out_of_range );
    TProvinceArray<float> Provinces;
    Provinces[ 94 ] = 1.0f;
    EXPECT_THROW( Provinces[ 95 ], std::out_of_range );
    EXPECT_THROW( Provinces[ -1 ], std::out_of_range );
    EXPECT_TRUE( Provoked.Saw( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS )" ) );
    EXPECT_TRUE( Provoked.Saw( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_PROVINCES )" ) );
}
