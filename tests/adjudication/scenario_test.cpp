// The scenarios shipped in the data folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "adjudication/standardvictorycondition.h"
#include "matchtestsupport.h"

using namespace matchtest;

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
    EXPECT_EQ( World.GetUnits().GetSize(), 22 );

    // The board follows the world state.
    int nUnits = 0;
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
    std::ifstream File( PathOf( pMatch->GetPicture().GetCharPtr() ), std::ios::binary );
    ASSERT_TRUE( File.good() ) << pMatch->GetPicture().GetCharPtr();
    std::string Data( ( std::istreambuf_iterator<char>( File ) ), std::istreambuf_iterator<char>() );
    // An uncompressed true-colour TGA: 18-byte header, then width x height
    // pixels of 3 bytes.
    ASSERT_GE( Data.size(), 18u );
    EXPECT_EQ( Data[ 2 ], 2 );
    const int nWidth = static_cast<unsigned char>( Data[ 12 ] ) | ( static_cast<unsigned char>( Data[ 13 ] ) << 8 );
    const int nHeight = static_cast<unsigned char>( Data[ 14 ] ) | ( static_cast<unsigned char>( Data[ 15 ] ) << 8 );
    EXPECT_EQ( Data[ 16 ], 24 );
    EXPECT_EQ( Data.size(), 18u + static_cast<size_t>( nWidth * nHeight * 3 ) );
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
    EXPECT_EQ( pReloaded->GetTruth().GetUnits().GetSize(), 22 );
}
