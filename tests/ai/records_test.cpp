// The computer player's small records: the random generator, step keys,
// plan sets, the memories' per-turn tables and the parameter bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/aicontroller.h"
#include "ai/airandom.h"
#include "ai/boardanalysis.h"
#include "ai/planrecords.h"
#include "ai/tactic.h"
#include "aitestsupport.h"

using namespace aitest;

// First and Second share seed 42 and must agree on each of 1000 draws, so a seed makes the
// sequence repeatable. Other, seeded 43, has to differ at least once, not at every draw.
TEST( AIRandomTest, SameSeedSameSequenceInRange )
{
    CAIRandom First( 42 ), Second( 42 ), Other( 43 );
    bool bDiffers = false;
    for ( int i = 0; i < 1000; ++i )
    {
        const int n = First.Next();
        ASSERT_GE( n, 0 );
        ASSERT_LE( n, CAIRandom::MAX_VALUE );
        ASSERT_EQ( n, Second.Next() );
        // Once a difference is found, the || skips Other.Next() and Other stops advancing. Until
        // then both have made equally many draws, so the values compared stand at the same
        // position.
        bDiffers = bDiffers || n != Other.Next();
    }
    EXPECT_TRUE( bDiffers );
}

// For zero or a negative bound, Below returns 0 and leaves the state as it was, so a choice from
// an empty list does not shift later draws. That 0 is no valid index into an empty list; callers
// have to check for one first.
TEST( AIRandomTest, EmptyChoiceDrawsNothing )
{
    CAIRandom Random( 7 );
    const uint32_t nState = Random.GetState();
    EXPECT_EQ( Random.Below( 0 ), 0 );
    EXPECT_EQ( Random.Below( -3 ), 0 );
    EXPECT_EQ( Random.GetState(), nState );
    for ( int i = 0; i < 100; ++i )
        EXPECT_LT( Random.Below( 3 ), 3 );
}

// The key is a sum of the tactic's id and weighted hashes of the sets. With equal sets the hash
// part cancels, so First minus Untacticed leaves just the id of Hold, even after a wrap, as the
// subtraction is modulo 2^32 too.
TEST( TacticResultTest, KeyFollowsTacticAndSetsAndWraps )
{
    Env();
    CHoldTactic Hold;
    CTacticResult First( &Hold ), Same( &Hold ), Untacticed;
    for ( CTacticResult* pResult : { &First, &Same, &Untacticed } )
    {
        pResult->ClaimProvinceOf( Location( "par" ) );
        pResult->AddUnitLocation( Location( "par" ) );
        // The sets are filled first, because ComputeKey works from what they hold when it is
        // called.
        pResult->ComputeKey();
    }
    EXPECT_EQ( First.GetKey(), Same.GetKey() );
    EXPECT_EQ( First.GetKey() - Untacticed.GetKey(), static_cast<uint32_t>( Hold.GetId() ) );

    // Sets of high locations make the sum wrap; unsigned arithmetic keeps it defined.
    CTacticResult Wide;
    for ( TLocation* pLocation : DefaultMap()->GetLocations() )
    {
        Wide.ClaimProvinceOf( pLocation );
        Wide.AddUnitLocation( pLocation );
    }
    Wide.ComputeKey();
    // Wide has no tactic, so no id enters this sum. The factors repeat those of the key and have
    // to change together with them.
    const uint32_t nExpected = 16u * Wide.GetProvinces().GetHash() + 256u * Wide.GetUnitLocations().GetHash() +
                               1024u * Wide.GetProvinceLocations().GetHash();
    EXPECT_EQ( Wide.GetKey(), nExpected );
}

// One deal names France and Germany, the other Germany and France. The order of the nations does
// not matter, so the two become one deal whose terms hold both moves. The results are moved in:
// the plan set owns them and First and Second are null afterwards.
TEST( PlanSetTest, AddingResultsUnitesSetsAndMergesDealsByNations )
{
    Env();
    CNationSet FranceGermany( Nation( "France" ), Nation( "Germany" ) );
    CNationSet GermanyFrance( Nation( "Germany" ), Nation( "France" ) );
    auto First = std::make_unique<CTacticResult>();
    First->ClaimProvinceOf( Location( "bur" ) );
    First->AddUnitLocation( Location( "par" ) );
    CExpressionSet Terms;
    Terms.AddMove( Move( "France", "par", "bur" ) );
    First->GetDealPlans().push_back( CPlan( FranceGermany, Terms ) );
    auto Second = std::make_unique<CTacticResult>();
    Second->ClaimProvinceOf( Location( "pic" ) );
    CExpressionSet MoreTerms;
    MoreTerms.AddMove( Move( "Germany", "mun", "ruh" ) );
    Second->GetDealPlans().push_back( CPlan( GermanyFrance, MoreTerms ) );

    CPlanSet Set;
    Set.AddUsedKey( 5 );
    Set.AddResult( std::move( First ) );
    // AddResult leaves the used keys alone; CommitResult also forgets them, so key 5 no longer
    // bars a step.
    EXPECT_TRUE( Set.HasUsedKey( 5 ) );
    Set.CommitResult( std::move( Second ) );
    EXPECT_FALSE( Set.HasUsedKey( 5 ) );
    ASSERT_EQ( Set.GetResults().size(), 2u );
    EXPECT_TRUE( Set.GetProvinces().Contains( Province( "bur" ) ) );
    EXPECT_TRUE( Set.GetProvinces().Contains( Province( "pic" ) ) );
    EXPECT_TRUE( Set.GetUnitLocations().Contains( Location( "par" ) ) );
    ASSERT_EQ( Set.GetDeals().size(), 1u );
    EXPECT_EQ( Set.GetDeals()[ 0 ].GetExpressionSet().GetMoves().GetSize(), 2 );

    // A stored copy takes the results; the original keeps the rest until emptied.
    std::unique_ptr<CPlanSet> pCopy = Set.TakeCopy();
    EXPECT_EQ( pCopy->GetResults().size(), 2u );
    EXPECT_TRUE( Set.GetResults().empty() );
    Set.Empty();
    EXPECT_TRUE( Set.GetProvinces().IsEmpty() );
    EXPECT_TRUE( Set.GetDeals().empty() );
}

TEST( PlanSetTest, OrdersForANationLeaveOutWhatOthersAskOfIt )
{
    Env();
    // Germany's predicted step asks France to support it: seen for France,
    // only Germany's own orders count.
    auto pStep = std::make_unique<CTacticResult>();
    const CMoveExpression Attack = Move( "Germany", "mun", "bur" );
    pStep->GetOrders().AddMove( Attack );
    CExpressionSet Terms;
    Terms.AddMove( Attack );
    // The support is an order for a French unit, but it stands only in the deal's terms, not among
    // the step's own orders. That is why it counts for Germany and not for France.
    Terms.AddOffensiveSupport( COffensiveSupportExpression( Unit( "France", "par" ), Attack ) );
    pStep->GetDealPlans().push_back( CPlan( CNationSet( Nation( "Germany" ), Nation( "France" ) ), Terms ) );
    CPlanSet Set;
    Set.AddResult( std::move( pStep ) );
    EXPECT_EQ( Set.GetOrdersFor( Nation( "France" ) ).GetOffensiveSupports().GetSize(), 0 );
    EXPECT_EQ( Set.GetOrdersFor( Nation( "Germany" ) ).GetOffensiveSupports().GetSize(), 1 );
}

// The 1 stored for spring is found again by a second call for spring, while the fall starts from
// zero. Trust takes no turn. Clear resets both kinds of table but keeps the nation.
TEST( AIMemoriesTest, PerTurnTablesBelongToTheirTurnAndClearEmptiesAll )
{
    Env();
    CAIMemories Memories( Nation( "France" ) );
    const TPalandryTime Spring( 0, 0 ), Fall( 0, 4 );
    Memories.GetDroppedAcceptances( Spring )[ Nation( "Italy" ) ] += 1.0f;
    EXPECT_EQ( Memories.GetDroppedAcceptances( Spring )[ Nation( "Italy" ) ], 1.0f );
    EXPECT_EQ( Memories.GetDroppedAcceptances( Fall )[ Nation( "Italy" ) ], 0.0f );

    Memories.GetTrust()[ Nation( "Italy" ) ] = 2.0f;
    Memories.GetRejections( Fall )[ Nation( "Italy" ) ] = 3.0f;
    Memories.Clear();
    EXPECT_EQ( Memories.GetTrust()[ Nation( "Italy" ) ], 0.0f );
    // This asks for the same turn the 3 was stored under, so the zero comes from Clear and not
    // from a change of turn.
    EXPECT_EQ( Memories.GetRejections( Fall )[ Nation( "Italy" ) ], 0.0f );
    EXPECT_EQ( Memories.GetNation(), Nation( "France" ) );
}

// Each count is bounded on its own: -4 sets become 1 while the 35 plans beside them stay 35.
// Weights that are not finite fall back to the default of their own index.
TEST( AiParametersTest, PlayerFileValuesAreBounded )
{
    struct CCase
    {
        int nSets;
        int nPlans;
        int nExpectedSets;
        int nExpectedPlans;
    };
    const CCase Cases[] = {
        { 0, 0, 1, 1 },                                       // no orders would ever be chosen
        { -4, 35, 1, 35 },
        { 1000000, 1000000, CAIController::MAX_COMPLETE_PLAN_SETS, CAIController::MAX_PLANS_PER_SET }, // endless
        { 2, 35, 2, 35 },
    };
    for ( const CCase& Case : Cases )
    {
        TAiParameters Parameters;
        Parameters.SetNoOfCompletePlansetsConsidered( Case.nSets );
        Parameters.SetNoOfPlansPerSetConsidered( Case.nPlans );
        const TAiParameters Safe = SanitizeAiParameters( Parameters );
        EXPECT_EQ( Safe.GetNoOfCompletePlansetsConsidered(), Case.nExpectedSets );
        EXPECT_EQ( Safe.GetNoOfPlansPerSetConsidered(), Case.nExpectedPlans );
    }
    TAiParameters Parameters;
    // NaN compares false with everything, so a plain range check can let it through. It would also
    // fail the equality with the default below.
    Parameters.SetWeight( 0, std::numeric_limits<float>::quiet_NaN() );
    Parameters.SetWeight( 1, std::numeric_limits<float>::infinity() );
    Parameters.SetWeight( 2, 1.0e30f );
    const TAiParameters Safe = SanitizeAiParameters( Parameters );
    EXPECT_EQ( Safe.GetWeight( 0 ), TAiParameters().GetWeight( 0 ) );
    EXPECT_EQ( Safe.GetWeight( 1 ), TAiParameters().GetWeight( 1 ) );
    EXPECT_TRUE( std::isfinite( Safe.GetWeight( 2 ) ) );
}
