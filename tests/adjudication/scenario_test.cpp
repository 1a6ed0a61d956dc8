// The scenarios shipped in the data folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "adjudication/standardvictorycondition.h"
#include "matchtestsupport.h"

using namespace matchtest;

// Three independent tests each load the shipped standard scenario afresh and check one side of it:
// the starting position, the picture file it names, and the text form it is saved in. The first
// also compares two views of the same position, the world state and the match's order set. Each
// stops at once if loading fails, because everything after it dereferences the match.
TEST( StandardScenario, HoldsTheSevenPowersInTheirStartingPosition )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    EXPECT_EQ( pMatch->GetMap(), DefaultMap() );
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 0, 0 ) );
    EXPECT_EQ( pMatch->GetVisualStartYear(), 1901 );
    ASSERT_TRUE( pMatch->GetVictoryCondition() );
    EXPECT_EQ( pMatch->GetVictoryCondition()->GetCentersForVictory(), 18 );

    const CExpressionSet& World = pMatch->GetTruth();
    ASSERT_EQ( DefaultMap()->GetNations().size(), 7u );
    for ( TNation* pNation : DefaultMap()->GetNations() )
    {
        // Every home centre owned, one unit on each of them.
        const size_t nHomes = pNation->GetHomeProvinces().size();
        EXPECT_EQ( World.GetNoOfSupplyCenters( pNation ), static_cast<int>( nHomes ) ) << pNation->GetName();
        EXPECT_EQ( World.GetNoOfUnits( pNation ), static_cast<int>( nHomes ) ) << pNation->GetName();
        for ( TProvince* pHome : pNation->GetHomeProvinces() )
            EXPECT_TRUE( World.HasUnitInProvince( pHome, pNation ) ) << pHome->GetName();
        EXPECT_EQ( World.GetAdjustment( pNation ), 0 );
    }
    // Catches units the loop cannot see, such as those of no listed nation: six powers with three
    // homes and one with four give 6 * 3 + 4 = 22.
    EXPECT_EQ( World.GetUnits().GetSize(), 22 );

    // The board follows the world state.
    int nUnits = 0;
    // Entries with no nation, whether a null pointer or the null nation, are not counted.
    for ( const TUnit& Unit : pMatch->GetOrderSet().GetUnitArray() )
        if ( Unit.GetNation() && Unit.GetNation() != TNation::Null() )
            ++nUnits;
    EXPECT_EQ( nUnits, 22 );
    EXPECT_FALSE( pMatch->TestVictoryCondition() );
}

TEST( StandardScenario, PictureIsAReadableImage )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    // Binary mode keeps the line-end bytes inside the signature from being translated.
    std::ifstream File( PathOf( pMatch->GetPicture().GetCharPtr() ), std::ios::binary );
    ASSERT_TRUE( File.good() ) << pMatch->GetPicture().GetCharPtr();
    std::string Data( ( std::istreambuf_iterator<char>( File ) ), std::istreambuf_iterator<char>() );
    // A PNG of the map, not a placeholder: the signature, then the header
    // chunk with its width and height.
    ASSERT_GE( Data.size(), 24u );
    EXPECT_EQ( Data.substr( 0, 8 ), std::string( "\x89PNG\r\n\x1a\n", 8 ) );
    EXPECT_EQ( Data.substr( 12, 4 ), "IHDR" );
    // Big-endian: bytes 0, 0, 4, 0 give 1024. The unsigned casts stop bytes above 127 from
    // sign-extending.
    auto Word = [ & ]( size_t n ) {
        return ( static_cast<unsigned char>( Data[ n ] ) << 24 ) | ( static_cast<unsigned char>( Data[ n + 1 ] ) << 16 ) |
               ( static_cast<unsigned char>( Data[ n + 2 ] ) << 8 ) | static_cast<unsigned char>( Data[ n + 3 ] );
    };
    EXPECT_GE( Word( 16 ), 64 );
    EXPECT_GE( Word( 20 ), 48 );
}

TEST( StandardScenario, SavesAndReloadsToTheSameText )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    const std::string Saved = WriteText( *pMatch );
    std::string Errors;
    auto pReloaded = ReadText( Saved, &Errors );
    ASSERT_TRUE( pReloaded ) << Errors;
    EXPECT_EQ( WriteText( *pReloaded ), Saved );
    // Equal texts alone would not show units lost in both savings.
    EXPECT_EQ( pReloaded->GetTruth().GetUnits().GetSize(), 22 );
}
