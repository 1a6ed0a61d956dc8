// The resolution of a movement phase as a value: each order's outcome and
// why, the dislodged units with their attackers and retreats, the
// standoffs, and the match keeping it from Resolve to ApplyResolve.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "adjudication/resolution.h"
#include "adjudicationboard.h"
#include "matchtestsupport.h"

namespace
{

CResolution Resolve( const std::vector<std::string>& Lines )
{
    CTestBoard Board( GetDefaultMap() );
    EXPECT_TRUE( Board.AddAll( Lines ) );
    CAdjudicator Adjudicator( Board.GetMap(), TPalandryTime( 1901, TPalandryTime::SPRING ), Board.GetUnits() );
    Adjudicator.Resolve();
    return CResolution( Adjudicator );
}

TProvince* ProvinceNamed( const char* pName )
{
    return GetDefaultMap()->GetProvince( CString( pName ) );
}

} // namespace

TEST( Resolution, EachOrderSaysWhetherItSucceededAndWhy )
{
    const CResolution Resolution = Resolve( {
        "Italy A ven - tri", "Italy A tyr S A ven - tri", "Austria F tri H", // a dislodgement
        "Austria A vie - gal", "Russia A war - gal",                          // a standoff
        "England F nth S F lon - eng", "England F lon - eng", "Germany F hel - nth", // a cut support
        "England F edi - pic",                                                // not a neighbour
        "Turkey A smy - sev via",                                             // no fleet to carry it
    } );
    ASSERT_FALSE( Resolution.IsEmpty() );
    EXPECT_TRUE( Resolution.Resolves( TPalandryTime( 1901, TPalandryTime::SPRING ) ) );
    EXPECT_FALSE( Resolution.Resolves( TPalandryTime( 1901, TPalandryTime::FALL ) ) );

    const struct
    {
        const char* pProvince;
        CResolution::EReason eReason;
        int nAdjudicated;
    } Cases[] = {
        { "ven", CResolution::REASON_NONE, TPalandryOrder::MOVE },
        { "tyr", CResolution::REASON_NONE, TPalandryOrder::OFFENSIVE_SUPPORT },
        { "tri", CResolution::REASON_DISLODGED, TPalandryOrder::HOLD_ORDER },
        { "vie", CResolution::REASON_BOUNCED, TPalandryOrder::MOVE },
        { "war", CResolution::REASON_BOUNCED, TPalandryOrder::MOVE },
        { "nth", CResolution::REASON_CUT, TPalandryOrder::OFFENSIVE_SUPPORT },
        { "lon", CResolution::REASON_NONE, TPalandryOrder::MOVE },
        { "hel", CResolution::REASON_BOUNCED, TPalandryOrder::MOVE },
        { "edi", CResolution::REASON_NOT_ALLOWED, TPalandryOrder::HOLD_ORDER },
        { "smy", CResolution::REASON_NO_ROUTE, TPalandryOrder::MOVE },
    };
    for ( const auto& Case : Cases )
    {
        const CResolution::SOrder* pOrder = Resolution.FindOrder( ProvinceNamed( Case.pProvince ) );
        ASSERT_NE( pOrder, nullptr ) << Case.pProvince;
        EXPECT_EQ( pOrder->eReason, Case.eReason ) << Case.pProvince;
        EXPECT_EQ( pOrder->Succeeded(), Case.eReason == CResolution::REASON_NONE ) << Case.pProvince;
        EXPECT_EQ( pOrder->Adjudicated.GetType(), Case.nAdjudicated ) << Case.pProvince;
        EXPECT_EQ( pOrder->bDislodged, Case.eReason == CResolution::REASON_DISLODGED ) << Case.pProvince;
    }
    // The refused order is kept as it was given.
    EXPECT_EQ( Resolution.FindOrder( ProvinceNamed( "edi" ) )->Given.GetType(), int( TPalandryOrder::MOVE ) );
    // Provinces without a unit have no entry.
    EXPECT_EQ( Resolution.FindOrder( ProvinceNamed( "bur" ) ), nullptr );
    EXPECT_EQ( Resolution.GetOrders().size(), std::size( Cases ) );

    // Only Galicia was left empty by a standoff (the beaten attack on the
    // North Sea kept nobody out of an occupied province).
    EXPECT_TRUE( Resolution.GetStandoffs().Contains( ProvinceNamed( "gal" ) ) );
    EXPECT_EQ( Resolution.GetStandoffs().Count(), 1 );

    // The fleet of Trieste was dislodged from Venice, not by convoy: it may
    // retreat to the Adriatic or Albania, never back into Venice where the
    // attack came from.
    ASSERT_EQ( Resolution.GetDislodgements().size(), 1u );
    const CResolution::SDislodgement& Dislodged = Resolution.GetDislodgements()[ 0 ];
    EXPECT_EQ( Dislodged.Unit.GetLocation()->GetProvince(), ProvinceNamed( "tri" ) );
    EXPECT_EQ( Dislodged.Unit.GetDislodgingMove().GetUnit().GetLocation()->GetProvince(), ProvinceNamed( "ven" ) );
    std::vector<std::string> Retreats;
    for ( const TLocation* pLocation : Dislodged.RetreatOptions )
        Retreats.push_back( pLocation->GetProvince()->GetName().GetCharPtr() );
    std::sort( Retreats.begin(), Retreats.end() );
    EXPECT_EQ( Retreats, ( std::vector<std::string>{ "adr", "alb" } ) );
}

TEST( Resolution, AppliesTheSameResultsAsTheAdjudicator )
{
    CTestBoard Board( GetDefaultMap() );
    ASSERT_TRUE( Board.AddAll( { "Italy A ven - tri", "Italy A tyr S A ven - tri", "Austria F tri H",
                                 "Austria A vie - gal", "Russia A war - gal" } ) );
    CAdjudicator Adjudicator( Board.GetMap(), TPalandryTime( 1901, TPalandryTime::SPRING ), Board.GetUnits() );
    Adjudicator.Resolve();
    CExpressionSet FromAdjudicator, FromResolution;
    Adjudicator.Apply( FromAdjudicator );
    CResolution( Adjudicator ).Apply( FromResolution );
    EXPECT_TRUE( FromResolution.Includes( FromAdjudicator ) && FromAdjudicator.Includes( FromResolution ) );
    EXPECT_EQ( FromResolution.GetDislodgedUnits().GetSize(), 1 );
    EXPECT_EQ( FromResolution.GetBounces().GetSize(), 1 );
}

// The match keeps the resolution of the movement phase from Resolve through
// the phases that follow it, a copy of a game saved while it is played back
// gets it again, and the next movement phase replaces it.
TEST( Resolution, TheMatchKeepsItUntilTheNextMovementPhase )
{
    using namespace matchtest;
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    EXPECT_TRUE( pMatch->GetResolution().IsEmpty() );
    const TPalandryTime Spring = pMatch->GetTurn();
    auto Give = [ & ]( const char* pNation, const CExpression& Order ) {
        Order.AddToOrderSet( pMatch->GetOrderSet() );
        pMatch->GetConversations().AddExpression( Order, pMatch->GetTurn(), CStage( CStage::TRUTH, nullptr ),
                               CNationSet( Nation( pNation ) ) );
    };
    Give( "France", Move( "France", "par", "bur" ) );
    Give( "Germany", Move( "Germany", "mun", "bur" ) );
    pMatch->Resolve();
    ASSERT_TRUE( pMatch->GetResolution().Resolves( Spring ) );
    EXPECT_EQ( pMatch->GetResolution().FindOrder( Province( "par" ) )->eReason, CResolution::REASON_BOUNCED );
    EXPECT_TRUE( pMatch->GetResolution().GetStandoffs().Contains( Province( "bur" ) ) );

    std::unique_ptr<Match> pCopy( pMatch->GetDocument().Clone() );
    ASSERT_TRUE( pCopy );
    ASSERT_TRUE( pCopy->GetResolution().Resolves( Spring ) );
    EXPECT_EQ( pCopy->GetResolution().GetOrders().size(), pMatch->GetResolution().GetOrders().size() );
    EXPECT_TRUE( pCopy->GetResolution().GetStandoffs().Contains( Province( "bur" ) ) );

    pMatch->ApplyResolve();
    EXPECT_TRUE( pMatch->GetTruth().HasBounceInProvince( Province( "bur" ) ) );
    pMatch->ResolveRetreat();
    ASSERT_EQ( pMatch->GetTurn().GetPhase(), int( TPalandryTime::FALL ) );
    EXPECT_TRUE( pMatch->GetResolution().Resolves( Spring ) );
    pMatch->Resolve();
    EXPECT_TRUE( pMatch->GetResolution().Resolves( TPalandryTime( Spring.GetYear(), TPalandryTime::FALL ) ) );
}
