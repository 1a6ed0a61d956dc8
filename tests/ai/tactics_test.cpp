// Board analysis, plan scoring, the tactic set's dispatch and the tactics,
// on small boards of the default map.

#include <gtest/gtest.h>

#include "adjudication/resolver.h"
#include "ai/advanceplans.h"
#include "ai/airandom.h"
#include "ai/boardanalysis.h"
#include "ai/planevaluator.h"
#include "ai/tactic.h"
#include "aitestsupport.h"
#include "ai/aicontroller.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"

using namespace aitest;

namespace
{
// A board of units ("France A par", "England F nth") and centres
// ("France par") with one plan set analysed for a nation.
struct CBoard
{
    CBoard( const char* pNation, const std::vector<std::string>& Units, const std::vector<std::string>& Centres,
            const TPalandryTime& Turn = TPalandryTime( 0, 0 ) )
        : pNation( Nation( pNation ) ), Turn( Turn ), Memories( Nation( pNation ) )
    {
        for ( const std::string& Text : Units )
        {
            char szNation[ 32 ], szType[ 4 ], szPlace[ 32 ];
            sscanf( Text.c_str(), "%31s %3s %31s", szNation, szType, szPlace );
            World.AddUnit( Unit( szNation, szPlace ) );
        }
        for ( const std::string& Text : Centres )
        {
            char szNation[ 32 ], szPlace[ 32 ];
            sscanf( Text.c_str(), "%31s %31s", szNation, szPlace );
            World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( szPlace ), Nation( szNation ) ) );
        }
        Analyse();
    }

    void Analyse()
    {
        PlanSet.SetAnalysis( std::make_unique<CBoardAnalysis>( pNation, &Memories, &Deals, Turn, &World ) );
    }
    const CBoardAnalysis& Analysis() const { return *PlanSet.GetAnalysis(); }
    std::unique_ptr<CTacticResult> Generate( CTactic& Tactic, const char* pLocation )
    {
        return Tactic.Generate( Location( pLocation ), World, Turn, Deals, Memories, PlanSet, *DefaultMap(), pNation,
                                Random );
    }

    TNation* pNation;
    TPalandryTime Turn;
    CExpressionSet World;
    TPlanList Deals;
    CAIMemories Memories;
    CPlanSet PlanSet;
    CAIRandom Random;
};

const std::vector<std::string> STANDARD_FRENCH_CENTRES = { "France par", "France mar", "France bre" };

// Every centre of the map owned by the nation, but one.
std::vector<std::string> EveryCentreBut( const char* pNation, const char* pExcept )
{
    std::vector<std::string> Centres;
    for ( TProvince* pProvince : DefaultMap()->GetProvinces() )
        if ( pProvince->IsSupplyCenter() && pProvince != Province( pExcept ) )
            Centres.push_back( std::string( pNation ) + " " + pProvince->GetName().GetCharPtr() );
    return Centres;
}

// How many orders each unit is given in the set.
std::map<const TLocation*, int> OrdersPerUnit( const CExpressionSet& Orders )
{
    std::map<const TLocation*, int> PerUnit;
    for ( const CExpression* pOrder : Orders.GetAll() )
        if ( auto* pUnitOrder = dynamic_cast<const COrderExpression*>( pOrder ) )
            ++PerUnit[ pUnitOrder->GetUnit().GetLocation() ];
    return PerUnit;
}

// Calls the test with every computer player of the data folder and its
// weights as the controller uses them; there must be one at least.
template <class F>
void ForEachShippedComputerPlayer( F Test )
{
    TPlayerRepository Players;
    Players.Load( CString( PathOf( "players" ).c_str() ), DefaultMap() );
    int nPlayers = 0;
    for ( CList<TPlayer*>::CIterator i = Players.GetPlayers().Begin(); i.IsValid(); i.Next() )
    {
        if ( i.GetCurrent()->GetType() != PLAYERTYPE_COMPUTER )
            continue;
        ++nPlayers;
        Test( *i.GetCurrent(), SanitizeAiParameters( i.GetCurrent()->GetAiParameters() ) );
    }
    EXPECT_GT( nPlayers, 0 );
}
}

TEST( BoardAnalysisTest, DealsWithTermsMakePartnersAndTargetsFollow )
{
    Env();
    CBoard Board( "France", { "France A par", "Germany A mun", "Italy A ven" },
                  { "France par", "France mar", "Germany mun", "Germany ber", "Italy ven" } );
    const int nCentres = DefaultMap()->GetSupplyCenterProvinces().Count();
    EXPECT_FALSE( Board.Analysis().IsPartner( Nation( "Germany" ) ) );
    EXPECT_EQ( Board.Analysis().GetTargetCenters().Count(), nCentres - 2 );
    EXPECT_EQ( Board.Analysis().GetEnemyUnitLocations().Count(), 2 );

    // A deal without terms makes nobody a partner.
    Board.Deals.push_back( CPlan( CNationSet( Nation( "France" ), Nation( "Germany" ) ), CExpressionSet() ) );
    Board.Analyse();
    EXPECT_FALSE( Board.Analysis().IsPartner( Nation( "Germany" ) ) );

    CExpressionSet Terms;
    Terms.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    Board.Deals = { CPlan( CNationSet( Nation( "France" ), Nation( "Germany" ) ), Terms ) };
    Board.Analyse();
    CBoardAnalysis& A = *Board.PlanSet.GetAnalysis();
    EXPECT_TRUE( A.IsPartner( Nation( "Germany" ) ) );
    EXPECT_TRUE( A.IsPartner( Nation( "France" ) ) );
    EXPECT_FALSE( A.GetTargetCenters().Contains( Province( "ber" ) ) );
    EXPECT_TRUE( A.GetTargetCenters().Contains( Province( "ven" ) ) );
    EXPECT_EQ( A.GetTargetCenters().Count(), nCentres - 4 );
    EXPECT_TRUE( A.GetPartnerUnitLocations().Contains( Location( "mun" ) ) );
    EXPECT_EQ( A.GetPartnerPacts(), 1 );

    A.ExcludePartners( CNationSet( Nation( "Germany" ) ) );
    EXPECT_FALSE( A.IsPartner( Nation( "Germany" ) ) );
    EXPECT_TRUE( A.GetEnemyUnitLocations().Contains( Location( "mun" ) ) );
    EXPECT_EQ( A.GetTargetCenters().Count(), nCentres - 2 );
    A.ExcludePartners( CNationSet() );
    EXPECT_EQ( A.GetTargetCenters().Count(), nCentres - 4 );

    // A copy is a fresh analysis of the same inputs.
    const CBoardAnalysis Copy( A );
    EXPECT_EQ( Copy.GetTargetCenters(), A.GetTargetCenters() );
}

TEST( BoardAnalysisTest, ScoreTablesAndClonesMatchTheFullAnalysis )
{
    Env();
    CBoard Board( "France",
                  { "France A par", "France F bre", "France A bur", "Germany A mun", "Germany F kie", "England F eng",
                    "England A wal", "Italy A pie" },
                  { "France par", "France bre", "France mar", "Germany mun", "Germany kie", "England lon" },
                  TPalandryTime( 0, 2 ) );
    CExpressionSet Terms;
    Terms.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    Board.Deals = { CPlan( CNationSet( Nation( "France" ), Nation( "Germany" ) ), Terms ) };
    Board.World.AddDislodgedUnit( CDislodgedUnitExpression( Location( "gas" ), Nation( "France" ), CMoveExpression() ) );
    Board.Analyse();
    const CBoardAnalysis& Full = Board.Analysis();
    for ( const CNationSet& Excluded : { CNationSet(), CNationSet( Nation( "Germany" ) ) } )
    {
        CBoardAnalysis Score( Board.pNation, &Board.Memories, &Board.Deals, Board.Turn, &Board.World,
                              CBoardAnalysis::SCORE_TABLES );
        CBoardAnalysis Whole( Full );
        Score.ExcludePartners( Excluded );
        Whole.ExcludePartners( Excluded );
        // Every table the plan score reads.
        TNation* pFrance = Board.pNation;
        EXPECT_EQ( Score.GetCenterCount( pFrance ), Whole.GetCenterCount( pFrance ) );
        EXPECT_EQ( Score.GetCohesion(), Whole.GetCohesion() );
        EXPECT_EQ( Score.GetFleetProvinces( pFrance ), Whole.GetFleetProvinces( pFrance ) );
        EXPECT_EQ( Score.GetArmyProvinces( pFrance ), Whole.GetArmyProvinces( pFrance ) );
        EXPECT_EQ( Score.GetUnitProvinces( pFrance ), Whole.GetUnitProvinces( pFrance ) );
        EXPECT_EQ( Score.GetDislodgedFleetProvinces( pFrance ), Whole.GetDislodgedFleetProvinces( pFrance ) );
        EXPECT_EQ( Score.GetDislodgedArmyProvinces( pFrance ), Whole.GetDislodgedArmyProvinces( pFrance ) );
        EXPECT_EQ( Score.GetTargetCenters(), Whole.GetTargetCenters() );
        EXPECT_EQ( Score.GetTargetFleetReach(), Whole.GetTargetFleetReach() );
        EXPECT_EQ( Score.GetTargetArmyReach(), Whole.GetTargetArmyReach() );
        EXPECT_EQ( Score.GetFreeTargetFleetReach(), Whole.GetFreeTargetFleetReach() );
        EXPECT_EQ( Score.GetFreeTargetArmyReach(), Whole.GetFreeTargetArmyReach() );
        EXPECT_EQ( Score.GetEnemyFleetReach(), Whole.GetEnemyFleetReach() );
        EXPECT_EQ( Score.GetEnemyArmyReach(), Whole.GetEnemyArmyReach() );
        EXPECT_EQ( Score.GetPartnerFleetReach(), Whole.GetPartnerFleetReach() );
        EXPECT_EQ( Score.GetPartnerArmyReach(), Whole.GetPartnerArmyReach() );
        EXPECT_EQ( Score.GetHostileOffensiveAlliances(), Whole.GetHostileOffensiveAlliances() );
        EXPECT_EQ( Score.GetPartnerPacts(), Whole.GetPartnerPacts() );
        EXPECT_EQ( Score.GetReach( pFrance ), Whole.GetReach( pFrance ) );
        EXPECT_EQ( Score.GetSecondRing( pFrance ), Whole.GetSecondRing( pFrance ) );
        EXPECT_EQ( Score.GetEnemyThreat(), Whole.GetEnemyThreat() );
    }

    // A clone holds the tables as they stand; the copy reads the inputs
    // again, so only it sees a unit added since.
    const std::unique_ptr<CBoardAnalysis> pClone = Full.Clone();
    EXPECT_EQ( pClone->GetMaxEnemyReach(), Full.GetMaxEnemyReach() );
    EXPECT_EQ( pClone->GetOccupiedProvinceLocations(), Full.GetOccupiedProvinceLocations() );
    EXPECT_EQ( pClone->GetPartnerPacts(), 1 );
    Board.World.AddUnit( Unit( "Italy", "ven" ) );
    const CBoardAnalysis Copy( Full );
    EXPECT_FALSE( pClone->GetEnemyUnitProvinces().Contains( Province( "ven" ) ) );
    EXPECT_TRUE( Copy.GetEnemyUnitProvinces().Contains( Province( "ven" ) ) );
}

TEST( BoardAnalysisTest, CohesionCountsAdjacentPairsAndFleetsReachBySea )
{
    Env();
    struct CCase
    {
        std::vector<std::string> Units;
        int nCohesion;
    };
    const CCase Cases[] = {
        { { "France A par", "France A bur" }, 1 },
        { { "France A par", "France A bur", "France A mun" }, 2 },
        { { "France A par", "France A bur", "France A pic" }, 3 },
        { { "France A par", "France A mar" }, 0 },
    };
    for ( const CCase& Case : Cases )
        EXPECT_EQ( CBoard( "France", Case.Units, {} ).Analysis().GetCohesion(), Case.nCohesion );

    CBoard Board( "England", { "England F nth" }, {} );
    const TProvinceCounts& Reach = Board.Analysis().GetReach( Nation( "England" ) );
    EXPECT_EQ( Reach[ Province( "nth" )->GetId() ], 1 );
    EXPECT_EQ( Reach[ Province( "hol" )->GetId() ], 1 );
    EXPECT_EQ( Reach[ Province( "ruh" )->GetId() ], 0 );
    EXPECT_TRUE( Board.Analysis().GetFleetProvinces( Nation( "England" ) ).Contains( Province( "nth" ) ) );
}

TEST( PlanEvaluatorTest, BuildPreferenceRewardsTheAskedMixOfArmiesAndFleets )
{
    Env();
    // Scored after the builds: the turn that follows them.
    const TPalandryTime AfterBuilds( 1, 0 );
    auto Score = []( const TPalandryTime& Turn, const std::vector<std::string>& Units, const char* pPreference ) {
        CBoard Board( "France", Units, STANDARD_FRENCH_CENTRES, Turn );
        TAiParameters Parameters;
        Parameters.GetBuildPreferences()[ Nation( "France" ) ] = CString( pPreference );
        CPlanEvaluator Evaluator( &Parameters, Nation( "France" ), &Board.Memories, &Board.Deals, Turn, &Board.World );
        return Evaluator.Evaluate( CNationSet() );
    };
    const std::vector<std::string> TwoArmies = { "France A par", "France A mar" };
    EXPECT_FLOAT_EQ( Score( AfterBuilds, TwoArmies, "AA" ) - Score( AfterBuilds, TwoArmies, "FF" ), 75.0f );
    EXPECT_FLOAT_EQ( Score( AfterBuilds, TwoArmies, "" ), Score( AfterBuilds, TwoArmies, "FF" ) );
    EXPECT_FLOAT_EQ( Score( AfterBuilds, {}, "FF" ) - Score( AfterBuilds, {}, "AA" ), 0.0f );
    // Outside the build phase the preference plays no part.
    const TPalandryTime AfterSpring( 0, 2 );
    EXPECT_FLOAT_EQ( Score( AfterSpring, TwoArmies, "AA" ), Score( AfterSpring, TwoArmies, "FF" ) );
}

TEST( TacticSetTest, BuildsStopAtTheAdjustmentInDifferentHomeCentres )
{
    Env();
    CBoard Board( "France", { "France A bur" }, STANDARD_FRENCH_CENTRES, TPalandryTime( 0, 8 ) );
    CTacticSet Tactics;
    TProvinceSet Built;
    for ( int i = 0; i < 2; ++i )
    {
        auto pStep = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                       Board.PlanSet, *DefaultMap(), false, Board.Random );
        ASSERT_TRUE( pStep );
        ASSERT_EQ( pStep->GetOrders().GetBuilds().GetSize(), 1 );
        EXPECT_FALSE( Built.Contains( pStep->GetOrders().GetBuilds()[ 0 ].GetUnitProvince() ) );
        Built |= pStep->GetProvinces();
        Board.PlanSet.AddResult( std::move( pStep ) );
    }
    EXPECT_FALSE( Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories, Board.PlanSet,
                                    *DefaultMap(), false, Board.Random ) );
}

TEST( TacticSetTest, OneDisbandForAnAdjustmentOfMinusOne )
{
    Env();
    CBoard Board( "France", { "France A par", "France A bur" }, { "France par" }, TPalandryTime( 0, 8 ) );
    CTacticSet Tactics;
    auto pStep = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories, Board.PlanSet,
                                   *DefaultMap(), false, Board.Random );
    ASSERT_TRUE( pStep );
    EXPECT_EQ( pStep->GetOrders().GetDisbands().GetSize(), 1 );
    Board.PlanSet.AddResult( std::move( pStep ) );
    EXPECT_FALSE( Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories, Board.PlanSet,
                                    *DefaultMap(), false, Board.Random ) );
}

// Units are disbanded farthest from the homes the nation still owns first,
// whatever the draw: those near a home are its guards.
TEST( TacticSetTest, DisbandsTakeTheUnitsFarthestFromTheHomesFirst )
{
    Env();
    for ( int nSeed = 1; nSeed <= 8; ++nSeed )
    {
        SCOPED_TRACE( nSeed );
        CBoard Board( "France", { "France A par", "France A gas", "France A mun" }, { "France par" },
                      TPalandryTime( 0, 8 ) );
        CAIRandom Random( nSeed );
        CTacticSet Tactics;
        for ( const char* pExpected : { "mun", "gas" } )
        {
            auto pStep = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                           Board.PlanSet, *DefaultMap(), false, Random );
            ASSERT_TRUE( pStep );
            ASSERT_EQ( pStep->GetOrders().GetDisbands().GetSize(), 1 );
            EXPECT_EQ( pStep->GetOrders().GetDisbands()[ 0 ].GetUnitProvince(), Province( pExpected ) );
            Board.PlanSet.AddResult( std::move( pStep ) );
        }
    }
}

TEST( TacticSetTest, NothingInResolutionPhasesOrForUnitsAlreadyOrdered )
{
    Env();
    CTacticSet Tactics;
    {
        CBoard Board( "France", { "France A par" }, STANDARD_FRENCH_CENTRES, TPalandryTime( 0, 1 ) );
        EXPECT_FALSE( Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                        Board.PlanSet, *DefaultMap(), false, Board.Random ) );
    }
    CBoard Board( "France", { "France A par" }, STANDARD_FRENCH_CENTRES );
    auto pHold = std::make_unique<CTacticResult>();
    pHold->AddUnitLocation( Location( "par" ) );
    Board.PlanSet.AddResult( std::move( pHold ) );
    const uint32_t nState = Board.Random.GetState();
    EXPECT_FALSE( Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories, Board.PlanSet,
                                    *DefaultMap(), false, Board.Random ) );
    EXPECT_EQ( Board.Random.GetState(), nState ) << "no unit drawn, no tactic asked";
}

TEST( TacticSetTest, AStepAlreadyHandedOutIsRefusedByItsKey )
{
    Env();
    // A lone army in Paris with every neighbour claimed can only hold.
    CBoard Board( "France", { "France A par" }, STANDARD_FRENCH_CENTRES );
    auto pClaims = std::make_unique<CTacticResult>();
    for ( const char* pProvince : { "bre", "pic", "bur", "gas" } )
        pClaims->ClaimProvinceOf( Location( pProvince ) );
    Board.PlanSet.AddResult( std::move( pClaims ) );
    CTacticSet Tactics;
    auto pHold = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories, Board.PlanSet,
                                   *DefaultMap(), false, Board.Random );
    ASSERT_TRUE( pHold );
    EXPECT_EQ( pHold->GetOrders().GetHolds().GetSize(), 1 );
    EXPECT_TRUE( Board.PlanSet.HasUsedKey( pHold->GetKey() ) );
    EXPECT_FALSE( Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories, Board.PlanSet,
                                    *DefaultMap(), false, Board.Random ) );
}

TEST( TacticsTest, SupportHoldRingMatchesTheEnemiesAround )
{
    Env();
    CSupportHoldTactic Tactic;
    {
        CBoard Board( "France", { "France A bur", "France A par", "Germany A mun", "Germany A ruh" }, {} );
        auto pStep = Board.Generate( Tactic, "bur" );
        ASSERT_TRUE( pStep );
        const CArray<CDefensiveSupportExpression>& Supports = pStep->GetOrders().GetDefensiveSupports();
        ASSERT_EQ( Supports.GetSize(), 2 );
        EXPECT_EQ( Supports[ 0 ].GetUnit().GetLocation(), Location( "par" ) );
        EXPECT_EQ( Supports[ 0 ].GetSupported().GetLocation(), Location( "bur" ) );
        EXPECT_EQ( Supports[ 1 ].GetUnit().GetLocation(), Location( "bur" ) );
        EXPECT_EQ( Supports[ 1 ].GetSupported().GetLocation(), Location( "par" ) );
    }
    // Three enemies need two backers; one is not enough.
    CBoard Board( "France", { "France A bur", "France A par", "Germany A mun", "Germany A ruh", "Italy A mar" }, {} );
    EXPECT_FALSE( Board.Generate( Tactic, "bur" ) );
    // One enemy is no threat to ring against.
    CBoard Calm( "France", { "France A bur", "France A par", "Germany A mun" }, {} );
    EXPECT_FALSE( Calm.Generate( Tactic, "bur" ) );
}

TEST( TacticsTest, StepsThatCannotBeMadeGiveNothing )
{
    Env();
    CSupportAttackTactic SupportAttack;
    CMoveByConvoyTactic Convoy;
    CSupportMoveTactic SupportMove;
    for ( uint32_t nSeed = 1; nSeed <= 20; ++nSeed )
    {
        // The only own unit next to the target is the attacker itself.
        CBoard Alone( "France", { "France A par", "Germany A bur" }, {} );
        Alone.Random.Seed( nSeed );
        EXPECT_FALSE( Alone.Generate( SupportAttack, "par" ) );
        // A fleet on the Dutch coast cannot enter the Ruhr, so it cannot support an attack there.
        CBoard Inland( "France", { "France A bur", "France F hol_c", "Germany A ruh" }, {} );
        Inland.Random.Seed( nSeed );
        EXPECT_FALSE( Inland.Generate( SupportAttack, "bur" ) );
        // A fleet is not carried; an army without a fleet at sea next to it is not either.
        CBoard Coast( "England", { "England F lon_c", "England A yor", "England F edi_c" }, {} );
        Coast.Random.Seed( nSeed );
        EXPECT_FALSE( Coast.Generate( Convoy, "lon_c" ) );
        EXPECT_FALSE( Coast.Generate( Convoy, "yor" ) );
        // No enemy can reach anything around: a plain move is the Move tactic's business.
        CBoard Quiet( "France", { "France A par", "France A bre" }, {} );
        Quiet.Random.Seed( nSeed );
        EXPECT_FALSE( Quiet.Generate( SupportMove, "par" ) );
    }
}

TEST( TacticsTest, MoveNeverEntersAClaimedProvince )
{
    Env();
    CMoveTactic Tactic;
    for ( uint32_t nSeed = 1; nSeed <= 30; ++nSeed )
    {
        CBoard Board( "France", { "France A par" }, {} );
        Board.Random.Seed( nSeed );
        auto pClaims = std::make_unique<CTacticResult>();
        pClaims->ClaimProvinceOf( Location( "bur" ) );
        pClaims->ClaimProvinceOf( Location( "pic" ) );
        Board.PlanSet.AddResult( std::move( pClaims ) );
        auto pStep = Board.Generate( Tactic, "par" );
        ASSERT_TRUE( pStep );
        const TProvince* pTarget = pStep->GetOrders().GetMoves()[ 0 ].GetDestination()->GetProvince();
        EXPECT_NE( pTarget, Province( "bur" ) );
        EXPECT_NE( pTarget, Province( "pic" ) );
    }
}

TEST( TacticsTest, ConvoyLandsAnArmyAcrossTheSea )
{
    Env();
    CMoveByConvoyTactic Tactic;
    CBoard Board( "England", { "England A yor", "England F nth" }, {} );
    auto pStep = Board.Generate( Tactic, "yor" );
    ASSERT_TRUE( pStep );
    ASSERT_EQ( pStep->GetOrders().GetMoves().GetSize(), 1 );
    const CMoveExpression& Landing = pStep->GetOrders().GetMoves()[ 0 ];
    EXPECT_TRUE( Landing.GetMayMoveByConvoy() );
    EXPECT_FALSE( Landing.GetDestination()->IsFleetLocation() );
    ASSERT_EQ( pStep->GetOrders().GetConvoys().GetSize(), 1 );
    EXPECT_EQ( pStep->GetOrders().GetConvoys()[ 0 ].GetUnit().GetLocation(), Location( "nth" ) );
    EXPECT_TRUE( pStep->GetUnitLocations().Contains( Location( "nth" ) ) );
}

TEST( TacticSetTest, AUnitWithNothingNewToTryLeavesTheStepToAnotherFreeUnit )
{
    Env();
    // Paris can only hold, and its hold is already waiting in the pool;
    // Marseilles is free to move. Whichever unit is drawn first, a step
    // comes, for Marseilles.
    for ( uint32_t nSeed = 1; nSeed <= 8; ++nSeed )
    {
        CBoard Board( "France", { "France A par", "France A mar" }, STANDARD_FRENCH_CENTRES );
        Board.Random.Seed( nSeed );
        auto pClaims = std::make_unique<CTacticResult>();
        for ( const char* pProvince : { "bre", "pic", "bur", "gas" } )
            pClaims->ClaimProvinceOf( Location( pProvince ) );
        Board.PlanSet.AddResult( std::move( pClaims ) );
        CTacticSet Tactics;
        // Paris's hold, drawn for a plan set in which Marseilles has orders.
        CBoard Alone( "France", { "France A par", "France A mar" }, STANDARD_FRENCH_CENTRES );
        auto pClaimsAlone = std::make_unique<CTacticResult>();
        for ( const char* pProvince : { "bre", "pic", "bur", "gas" } )
            pClaimsAlone->ClaimProvinceOf( Location( pProvince ) );
        pClaimsAlone->AddUnitLocation( Location( "mar" ) );
        Alone.PlanSet.AddResult( std::move( pClaimsAlone ) );
        auto pParisHold = Tactics.Generate( Alone.pNation, Alone.World, Alone.Turn, Alone.Deals, Alone.Memories,
                                            Alone.PlanSet, *DefaultMap(), false, Alone.Random );
        ASSERT_TRUE( pParisHold );
        ASSERT_EQ( pParisHold->GetOrders().GetHolds().GetSize(), 1 );
        Board.PlanSet.AddUsedKey( pParisHold->GetKey() );
        auto pStep = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                       Board.PlanSet, *DefaultMap(), false, Board.Random );
        ASSERT_TRUE( pStep ) << "seed " << nSeed;
        EXPECT_TRUE( pStep->GetUnitLocations().Contains( Location( "mar" ) ) ) << "seed " << nSeed;
    }
}

TEST( TacticSetTest, EveryDislodgedUnitWithAnOpenRetreatRetreats )
{
    Env();
    // The army dislodged from the Ruhr has nowhere to go (Munich is where
    // its attacker came from); the one dislodged from Tuscany may go to
    // Piedmont.
    for ( uint32_t nSeed = 1; nSeed <= 8; ++nSeed )
    {
        CBoard Board( "France",
                      { "Germany A ruh", "Germany A bel", "Germany A hol", "Germany A kie", "Germany A bur",
                        "Italy A tus", "Italy A ven" },
                      STANDARD_FRENCH_CENTRES, TPalandryTime( 0, 2 ) );
        Board.World.AddDislodgedUnit(
            CDislodgedUnitExpression( Location( "ruh" ), Nation( "France" ), Move( "Germany", "mun", "ruh" ) ) );
        Board.World.AddDislodgedUnit(
            CDislodgedUnitExpression( Location( "tus" ), Nation( "France" ), Move( "Italy", "rom", "tus" ) ) );
        Board.Analyse();
        Board.Random.Seed( nSeed );
        CTacticSet Tactics;
        auto pStep = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                       Board.PlanSet, *DefaultMap(), false, Board.Random );
        ASSERT_TRUE( pStep ) << "seed " << nSeed;
        ASSERT_EQ( pStep->GetOrders().GetRetreats().GetSize(), 1 );
        EXPECT_EQ( pStep->GetOrders().GetRetreats()[ 0 ].GetDestination(), Location( "pie" ) );
        Board.PlanSet.AddResult( std::move( pStep ) );
        // The army in the Ruhr is disbanded on purpose; then nothing is left.
        auto pDisband = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                          Board.PlanSet, *DefaultMap(), false, Board.Random );
        ASSERT_TRUE( pDisband );
        ASSERT_EQ( pDisband->GetOrders().GetDisbands().GetSize(), 1 );
        EXPECT_EQ( pDisband->GetOrders().GetDisbands()[ 0 ].GetUnitProvince(), Province( "ruh" ) );
        Board.PlanSet.AddResult( std::move( pDisband ) );
        EXPECT_FALSE( Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                        Board.PlanSet, *DefaultMap(), false, Board.Random ) );
    }
}

TEST( LookAheadTest, CentresChangeHandsInTheLookAheadOfTheFallOnly )
{
    Env();
    // A German army walks into an empty Paris.
    struct CCase
    {
        int nPhase;
        const char* pOwner;
    };
    for ( const CCase& Case : { CCase{ 0, "France" }, CCase{ 4, "Germany" } } )
    {
        CExpressionSet Board;
        Board.AddUnit( Unit( "Germany", "bur" ) );
        Board.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "par" ), Nation( "France" ) ) );
        Board.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "mun" ), Nation( "Germany" ) ) );
        Board.AddMove( Move( "Germany", "bur", "par" ) );
        const TPalandryTime Turn( 0, Case.nPhase );
        TPlanList Deals;
        CResolver Resolver( DefaultMap(), Turn, &Board, &Deals );
        Resolver.Resolve();
        const CExpressionSet World = LookAheadWorld( Resolver, Turn );
        EXPECT_TRUE( World.Contains( CSupplyCenterOwnershipExpression( Province( "par" ), Nation( Case.pOwner ) ) ) )
            << "phase " << Case.nPhase;
        EXPECT_TRUE( World.Contains( CSupplyCenterOwnershipExpression( Province( "mun" ), Nation( "Germany" ) ) ) );
    }
}

// The advance planner's plain set (no noise): every unit gets one order;
// units head for centres their nation does not own; a home centre an enemy
// can walk into is held in the fall.
TEST( AdvancePlannerTest, UnitsHeadForCentresToTakeAndKeepThreatenedHomesInTheFall )
{
    Env();
    struct CCase
    {
        const char* Name;
        std::vector<std::string> Units;
        TPalandryTime Turn;
        const char* pUnit;
        // The province the unit's move goes to (or, when bElsewhere, does
        // not go to), or null for a hold.
        const char* pExpected;
        bool bElsewhere;
    };
    const CCase Cases[] = {
        { "next to a neutral centre", { "France A gas" }, TPalandryTime( 0, 0 ), "gas", "spa", false },
        { "two units do not take the same way",
          { "France A gas", "France A mar" },
          TPalandryTime( 0, 0 ),
          "mar",
          "spa",
          true },
        { "a threatened home centre is held in the fall",
          { "France A par", "Germany A bur" },
          TPalandryTime( 0, 4 ),
          "par",
          nullptr,
          false },
    };
    for ( const CCase& Case : Cases )
    {
        CBoard Board( "France", Case.Units, STANDARD_FRENCH_CENTRES, Case.Turn );
        CAdvancePlanner Planner( Case.Turn, Board.World, Board.pNation );
        const CExpressionSet Orders = Planner.MakeCandidate( 0, Board.Random );
        std::map<const TLocation*, int> PerUnit = OrdersPerUnit( Orders );
        for ( const CUnitExpression& Unit : Board.World.GetUnits() )
            if ( Unit.GetNation() == Board.pNation )
            {
                EXPECT_EQ( PerUnit[ Unit.GetLocation() ], 1 ) << Case.Name;
            }
        const CMoveExpression* pMove = nullptr;
        for ( const CMoveExpression& Move : Orders.GetMoves() )
            if ( Move.GetUnit().GetLocation() == Location( Case.pUnit ) )
                pMove = &Move;
        if ( !Case.pExpected )
            EXPECT_EQ( pMove, nullptr ) << Case.Name;
        else
        {
            ASSERT_NE( pMove, nullptr ) << Case.Name;
            EXPECT_EQ( pMove->GetDestination()->GetProvince() == Province( Case.pExpected ), !Case.bElsewhere )
                << Case.Name;
        }
    }
}

// A stranded army goes by sea only with a fleet that has no order yet: a
// fleet listed before the army has already held, and must not be given a
// convoy as a second order. Every draw gives every unit one order.
TEST( AdvancePlannerTest, AFleetThatAlreadyHeldConvoysNoOne )
{
    Env();
    // Turkey owns every centre but Norway: the army in Constantinople is far
    // from any target, and the fleet in the Black Sea could land it in Rumania.
    CBoard Board( "Turkey", { "Turkey F bla", "Turkey A con" }, EveryCentreBut( "Turkey", "nwy" ) );
    CAdvancePlanner Planner( Board.Turn, Board.World, Board.pNation );
    for ( int k = 0; k < 12; ++k )
    {
        const CExpressionSet Orders = Planner.MakeCandidate( k, Board.Random );
        std::map<const TLocation*, int> PerUnit = OrdersPerUnit( Orders );
        for ( const CUnitExpression& Unit : Board.World.GetUnits() )
            EXPECT_EQ( PerUnit[ Unit.GetLocation() ], 1 )
                << "draw " << k << " " << Unit.GetLocation()->GetName().GetCharPtr();
    }
}

// With every shipped computer player's weights, the fall look-ahead values
// taking a centre well above standing next to it: a centre in reach must
// not count almost as much as a centre owned, or units sit beside their
// targets year after year.
TEST( PlanEvaluatorTest, ShippedPlayersValueTakingACentreInTheFallOverStandingBesideIt )
{
    Env();
    // France owns every centre but Spain, and an army in Gascony can walk in.
    const std::vector<std::string> Centres = EveryCentreBut( "France", "spa" );
    const TPalandryTime Fall( 0, 4 );
    ForEachShippedComputerPlayer( [ & ]( const TPlayer& Player, const TAiParameters& Parameters ) {
        CBoard Board( "France", { "France A gas" }, Centres, Fall );
        auto Score = [ & ]( const CExpression& Order ) {
            CExpressionSet Orders( Board.World );
            CExpressionInserter Inserter( &Orders );
            Order.Accept( Inserter );
            return ScoreLookAhead( Parameters, Board.pNation, DefaultMap(), Fall, Orders, Board.Deals, Board.Memories );
        };
        const float fTake = Score( Move( "France", "gas", "spa" ) );
        const float fStay = Score( CHoldExpression( Unit( "France", "gas" ) ) );
        EXPECT_GT( fTake - fStay, 0.5f * Parameters.GetWeight( 0 ) ) << Player.GetName().GetCharPtr();
    } );
}

// With every shipped computer player's weights, a unit that the look-ahead
// sees dislodged scores below the same unit holding its ground, next to a
// free centre to take or not: a lost unit is never a gain.
TEST( PlanEvaluatorTest, ShippedPlayersScoreADislodgedUnitBelowOneThatHolds )
{
    Env();
    ForEachShippedComputerPlayer( [ & ]( const TPlayer& Player, const TAiParameters& Parameters ) {
        for ( const TPalandryTime& Turn : { TPalandryTime( 0, 0 ), TPalandryTime( 0, 4 ) } )
        {
            // A French army in Gascony, next to an empty Spain, attacked
            // from Burgundy, with and without support from Marseilles.
            CBoard Board( "France", { "France A gas", "Germany A bur", "Germany A mar" }, STANDARD_FRENCH_CENTRES,
                          Turn );
            auto Score = [ & ]( bool bSupported ) {
                CExpressionSet Orders( Board.World );
                Orders.AddHold( CHoldExpression( Unit( "France", "gas" ) ) );
                Orders.AddMove( Move( "Germany", "bur", "gas" ) );
                if ( bSupported )
                    Orders.AddOffensiveSupport(
                        COffensiveSupportExpression( Unit( "Germany", "mar" ), Move( "Germany", "bur", "gas" ) ) );
                else
                    Orders.AddHold( CHoldExpression( Unit( "Germany", "mar" ) ) );
                return ScoreLookAhead( Parameters, Board.pNation, DefaultMap(), Turn, Orders, Board.Deals,
                                       Board.Memories );
            };
            EXPECT_LT( Score( true ), Score( false ) )
                << Player.GetName().GetCharPtr() << " phase " << Turn.GetPhase();
        }
    } );
}

// A centre is open to the next phase when a unit of a nation that is not
// spared stands in or next to it and none of the nation's own does.
TEST( AdvancePlannerTest, ACentreWithAForeignUnitNextToItAndNoneOfItsOwnIsOpen )
{
    Env();
    struct CCase
    {
        const char* Name;
        std::vector<std::string> Units;
        bool bGermanySpared;
        int nOpen;
    };
    const CCase Cases[] = {
        { "nobody near", { "France A gas" }, false, 0 },
        { "a foreign unit next to it", { "Germany A bur" }, false, 1 },
        { "a foreign unit in it", { "Germany A par" }, false, 1 },
        { "an own unit next to it as well", { "Germany A bur", "France A pic" }, false, 0 },
        { "a spared nation's unit", { "Germany A bur" }, true, 0 },
        { "a fleet offshore cannot reach it", { "Germany F eng" }, false, 0 },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        const CBoard Board( "France", Case.Units, { "France par" } );
        TNationArray<bool> Spared;
        Spared[ Nation( "Germany" ) ] = Case.bGermanySpared;
        EXPECT_EQ( CountExposedCentres( Board.World, Nation( "France" ), { Province( "par" ) }, Spared ), Case.nOpen );
    }
}

// A home that a neighbour has massed two units next to gets a free unit
// next to it backing the one that ends the phase in it: one that holds
// anyway, or, when a guess of that neighbour's orders enters the home, one
// on its way elsewhere. A lone neighbour, a spared one, or a unit on its
// way into another home change nothing.
TEST( AdvancePlannerTest, AHomeAGuessAttacksFromTwoSidesIsBacked )
{
    Env();
    struct CCase
    {
        const char* Name;
        std::vector<std::string> Units;
        std::vector<CMoveExpression> OwnMoves;
        std::vector<CMoveExpression> Guessed;
        bool bTurkeySpared;
        // The unit that is to back the home, or null when the orders stay.
        const char* pBacker;
        const char* pHome = "sev";
    };
    const std::vector<std::string> Massed = { "Russia A sev", "Russia A ukr", "Turkey A arm", "Turkey F bla" };
    const CCase Cases[] = {
        { "a guessed attack from two sides", Massed, {}, { Move( "Turkey", "arm", "sev" ) }, false, "ukr" },
        { "the guess stays away from a unit on its way elsewhere",
          Massed,
          { Move( "Russia", "ukr", "rum" ) },
          { Move( "Turkey", "arm", "ank" ) },
          false,
          nullptr },
        { "a guessed attack calls back a unit on its way elsewhere",
          Massed,
          { Move( "Russia", "ukr", "rum" ) },
          { Move( "Turkey", "arm", "sev" ) },
          false,
          "ukr" },
        { "a unit that holds anyway backs the home the guess stays away from",
          Massed,
          {},
          { Move( "Turkey", "arm", "ank" ) },
          false,
          "ukr" },
        { "one foreign unit next to it",
          { "Russia A sev", "Russia A ukr", "Turkey A arm" },
          {},
          { Move( "Turkey", "arm", "sev" ) },
          false,
          nullptr },
        { "a spared neighbour", Massed, {}, { Move( "Turkey", "arm", "sev" ) }, true, nullptr },
        { "the guard moves in and is backed",
          { "Russia A mos", "Russia A ukr", "Turkey A arm", "Turkey F bla" },
          { Move( "Russia", "mos", "sev" ) },
          { Move( "Turkey", "arm", "sev" ) },
          false,
          "ukr" },
        { "three attackers call for two units backing the one that moves in",
          { "Russia A mos", "Russia A ukr", "Russia A lvn", "Germany A pru", "Germany A sil", "Germany A gal" },
          { Move( "Russia", "mos", "war" ), Move( "Russia", "ukr", "rum" ), Move( "Russia", "lvn", "stp" ) },
          { Move( "Germany", "sil", "war" ) },
          false,
          "lvn",
          "war" },
        { "a unit on its way into another home stays on it",
          Massed,
          { Move( "Russia", "ukr", "war" ) },
          { Move( "Turkey", "arm", "sev" ) },
          false,
          nullptr },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        CBoard Board( "Russia", Case.Units, { "Russia sev", "Russia mos", "Russia war", "Russia stp" },
                      TPalandryTime( 1, 4 ) );
        CExpressionSet Orders;
        for ( const CMoveExpression& Move : Case.OwnMoves )
            Orders.AddMove( Move );
        for ( const CUnitExpression& Unit : Board.World.GetUnits() )
            if ( Unit.GetNation() == Board.pNation && !Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) )
                Orders.AddHold( CHoldExpression( Unit ) );
        TNationArray<CExpressionSet> Guess;
        for ( const CMoveExpression& Move : Case.Guessed )
            Guess[ Move.GetUnit().GetNation() ].AddMove( Move );
        TNationArray<bool> Spared;
        Spared[ Nation( "Turkey" ) ] = Case.bTurkeySpared;
        const TProvinceRefs Homes = { Province( "sev" ), Province( "war" ) };
        const CExpressionSet Backed =
            BackHomeGuards( Board.Turn, Board.World, Board.pNation, Orders, Homes, { &Guess }, Spared, TLocationSet() );
        for ( const auto& [ pLocation, nOrders ] : OrdersPerUnit( Backed ) )
            EXPECT_EQ( nOrders, 1 ) << pLocation->GetName().GetCharPtr();
        if ( !Case.pBacker )
        {
            EXPECT_TRUE( Backed.Includes( Orders ) && Orders.Includes( Backed ) );
            continue;
        }
        const CExpression* pOrder = Backed.FindOrderInProvince( Province( Case.pBacker ) );
        const auto* pHold = dynamic_cast<const CDefensiveSupportExpression*>( pOrder );
        const auto* pMove = dynamic_cast<const COffensiveSupportExpression*>( pOrder );
        ASSERT_TRUE( pHold || pMove );
        const TProvince* pBacked = pHold ? pHold->GetSupported().GetLocation()->GetProvince()
                                         : pMove->GetMove().GetDestination()->GetProvince();
        EXPECT_EQ( pBacked, Province( Case.pHome ) );
    }
}

// Where a guess brings two units of one neighbour next to a home that only
// one of the nation's units stands by, a free unit that stands on no centre
// moves next to the home; otherwise the orders stay.
TEST( AdvancePlannerTest, AHomeAGuessMassesAgainstGetsASecondUnitNearIt )
{
    Env();
    struct CCase
    {
        const char* Name;
        std::vector<std::string> Units;
        std::vector<CMoveExpression> Guessed;
        bool bTurkeySpared;
        bool bGathers;
    };
    const std::vector<CMoveExpression> TwoComing = { Move( "Turkey", "ank", "bla" ), Move( "Turkey", "smy", "arm" ) };
    const std::vector<std::string> Far = { "Russia A sev", "Russia A gal", "Turkey F ank", "Turkey A smy" };
    const CCase Cases[] = {
        { "two units of a neighbour come", Far, TwoComing, false, true },
        { "one comes", Far, { Move( "Turkey", "smy", "arm" ) }, false, false },
        { "a spared neighbour", Far, TwoComing, true, false },
        { "a second unit stands by already",
          { "Russia A sev", "Russia A ukr", "Russia A gal", "Turkey F ank", "Turkey A smy" },
          TwoComing,
          false,
          false },
        { "the free unit stands on a centre",
          { "Russia A sev", "Russia A bud", "Turkey F ank", "Turkey A smy" },
          TwoComing,
          false,
          false },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        CBoard Board( "Russia", Case.Units, { "Russia sev", "Russia mos", "Russia war", "Russia stp" },
                      TPalandryTime( 1, 0 ) );
        CExpressionSet Orders;
        for ( const CUnitExpression& Unit : Board.World.GetUnits() )
            if ( Unit.GetNation() == Board.pNation )
                Orders.AddHold( CHoldExpression( Unit ) );
        TNationArray<CExpressionSet> Guess;
        for ( const CMoveExpression& Move : Case.Guessed )
            Guess[ Nation( "Turkey" ) ].AddMove( Move );
        TNationArray<bool> Spared;
        Spared[ Nation( "Turkey" ) ] = Case.bTurkeySpared;
        const CExpressionSet Gathered = GatherAtHomes( Board.Turn, Board.World, Board.pNation, Orders,
                                                       { Province( "sev" ) }, { &Guess }, Spared, TLocationSet() );
        for ( const auto& [ pLocation, nOrders ] : OrdersPerUnit( Gathered ) )
            EXPECT_EQ( nOrders, 1 ) << pLocation->GetName().GetCharPtr();
        if ( !Case.bGathers )
        {
            EXPECT_TRUE( Gathered.Includes( Orders ) && Orders.Includes( Gathered ) );
            continue;
        }
        ASSERT_EQ( Gathered.GetMoves().GetSize(), 1 );
        const CMoveExpression& Moved = Gathered.GetMoves()[ 0 ];
        EXPECT_EQ( Moved.GetUnit().GetLocation(), Location( "gal" ) );
        bool bNext = false;
        for ( const TLocation* pNeighbour : Moved.GetDestination()->GetNeighbours() )
            bNext = bNext || pNeighbour->GetProvince() == Province( "sev" );
        EXPECT_TRUE( bNext );
    }
}

// In the fall, where the one unit that can enter either of two homes a
// neighbour stands next to would stay in the one, another unit that can
// enter only that one goes there, and the first moves into the other, even
// off a centre to take. A spared neighbour, the spring, a bound unit or
// homes already filled change nothing.
TEST( AdvancePlannerTest, TwoThreatenedHomesAreFilledByTwoUnitsInTheFall )
{
    Env();
    struct CCase
    {
        const char* Name;
        std::vector<std::string> Units;
        bool bRussiaSpared;
        TPalandryTime Turn;
        const char* pBound;
        bool bFilled;
    };
    const TPalandryTime Spring( 1, 0 ), Fall( 1, 4 );
    const std::vector<std::string> Shared = { "Germany A mun", "Germany A ruh", "Russia A sil" };
    const CCase Cases[] = {
        { "one unit could fill either home", Shared, false, Fall, nullptr, true },
        { "a spared neighbour", Shared, true, Fall, nullptr, false },
        { "the spring", Shared, false, Spring, nullptr, false },
        { "the other unit is bound", Shared, false, Fall, "ruh", false },
        { "the unit in the home is bound", Shared, false, Fall, "mun", false },
        { "each home is filled already",
          { "Germany A mun", "Germany A ber", "Germany A ruh", "Russia A sil" },
          false,
          Fall,
          nullptr,
          false },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        CBoard Board( "Germany", Case.Units, { "Germany ber", "Germany kie", "Germany mun" }, Case.Turn );
        CExpressionSet Orders;
        Orders.AddMove( Move( "Germany", "ruh", "bel" ) );
        for ( const CUnitExpression& Unit : Board.World.GetUnits() )
            if ( Unit.GetNation() == Board.pNation && !Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) )
                Orders.AddHold( CHoldExpression( Unit ) );
        TNationArray<bool> Spared;
        Spared[ Nation( "Russia" ) ] = Case.bRussiaSpared;
        TLocationSet Bound;
        if ( Case.pBound )
            Bound.Add( Location( Case.pBound ) );
        const TProvinceRefs Homes = { Province( "ber" ), Province( "kie" ), Province( "mun" ) };
        const CExpressionSet Matched =
            MatchHomeGuards( Case.Turn, Board.World, Board.pNation, Orders, Homes, Spared, Bound );
        for ( const auto& [ pLocation, nOrders ] : OrdersPerUnit( Matched ) )
            EXPECT_EQ( nOrders, 1 ) << pLocation->GetName().GetCharPtr();
        if ( !Case.bFilled )
        {
            EXPECT_TRUE( Matched.Includes( Orders ) && Orders.Includes( Matched ) );
            continue;
        }
        for ( const auto& [ pFrom, pTo ] : { std::pair( "mun", "ber" ), std::pair( "ruh", "mun" ) } )
        {
            const auto* pMove = dynamic_cast<const CMoveExpression*>( Matched.FindOrderInProvince( Province( pFrom ) ) );
            ASSERT_TRUE( pMove ) << pFrom;
            EXPECT_EQ( pMove->GetDestination()->GetProvince(), Province( pTo ) );
        }
    }
}

// Down to its last centres, a nation keeps the units near any of them: the
// army in Munich, two moves from Belgium and from Marseilles, goes before
// the one in Holland, next to Belgium but three moves from the home.
TEST( TacticSetTest, DisbandsWithFewCentresKeepTheUnitsNearTheLastOnes )
{
    Env();
    for ( int nSeed = 1; nSeed <= 8; ++nSeed )
    {
        SCOPED_TRACE( nSeed );
        CBoard Board( "France", { "France A hol", "France A mun", "France A gas" }, { "France mar", "France bel" },
                      TPalandryTime( 0, 8 ) );
        CAIRandom Random( nSeed );
        CTacticSet Tactics;
        auto pStep = Tactics.Generate( Board.pNation, Board.World, Board.Turn, Board.Deals, Board.Memories,
                                       Board.PlanSet, *DefaultMap(), false, Random );
        ASSERT_TRUE( pStep );
        ASSERT_EQ( pStep->GetOrders().GetDisbands().GetSize(), 1 );
        EXPECT_EQ( pStep->GetOrders().GetDisbands()[ 0 ].GetUnitProvince(), Province( "mun" ) );
    }
}

// The unit in a home with one foreign unit next to it may move against that
// unit, backed by a free neighbour: the home cannot be entered whatever the
// foreign unit does. A backer off to take a centre, a second foreign unit
// next to the home, a barred province or a bound unit in the home give no
// such set.
TEST( AdvancePlannerTest, AHomesUnitStrikesTheLoneNeighbourBackedAndKeepsTheHome )
{
    Env();
    struct CCase
    {
        const char* Name;
        std::vector<std::string> Units;
        const char* pPicardyTo;
        bool bBarred;
        bool bBound;
        bool bStrike;
    };
    const std::vector<std::string> Shared = { "France A par", "France A pic", "Germany A bur" };
    const CCase Cases[] = {
        { "a lone neighbour", Shared, nullptr, false, false, true },
        { "a backer that moves on without taking a centre", Shared, "bre", false, false, true },
        { "the backer is off to take a centre", Shared, "bel", false, false, false },
        { "two neighbours", { "France A par", "France A pic", "Germany A bur", "Germany A gas" }, nullptr, false,
          false, false },
        { "the neighbour's province is barred", Shared, nullptr, true, false, false },
        { "the unit in the home is bound", Shared, nullptr, false, true, false },
    };
    const TPalandryTime Fall( 1, 4 );
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        const CBoard Board( "France", Case.Units, { "France par", "France bre", "France mar", "Germany mun" }, Fall );
        CExpressionSet Orders;
        for ( const CUnitExpression& Unit : Board.World.GetUnits() )
            if ( Unit.GetNation() == Board.pNation )
            {
                if ( Case.pPicardyTo && Unit.GetLocation() == Location( "pic" ) )
                    Orders.AddMove( Move( "France", "pic", Case.pPicardyTo ) );
                else
                    Orders.AddHold( CHoldExpression( Unit ) );
            }
        TProvinceRefs Barred;
        if ( Case.bBarred )
            Barred.insert( Province( "bur" ) );
        TLocationSet Bound;
        if ( Case.bBound )
            Bound.Add( Location( "par" ) );
        const std::vector<CExpressionSet> Sets =
            StrikeSets( Fall, Board.World, Board.pNation, Orders, { Province( "par" ) }, Barred, Bound );
        EXPECT_FALSE( MeetsLoneThreat( Board.World, Board.pNation, Orders, Province( "par" ) ) );
        if ( !Case.bStrike )
        {
            EXPECT_TRUE( Sets.empty() );
            continue;
        }
        ASSERT_EQ( Sets.size(), 1u );
        const CExpressionSet& Strike = Sets[ 0 ];
        const CMoveExpression Into = Move( "France", "par", "bur" );
        EXPECT_TRUE( Strike.Contains( Into ) );
        EXPECT_TRUE( Strike.Contains( COffensiveSupportExpression( Unit( "France", "pic" ), Into ) ) );
        for ( const auto& [ pLocation, nOrders ] : OrdersPerUnit( Strike ) )
            EXPECT_EQ( nOrders, 1 ) << pLocation->GetName().GetCharPtr();
        EXPECT_TRUE( MeetsLoneThreat( Board.World, Board.pNation, Strike, Province( "par" ) ) );
        // Whatever the German army does, Paris stays French.
        for ( const char* pGerman : std::vector<const char*>{ "par", "mun", "pic", nullptr } )
        {
            SCOPED_TRACE( pGerman ? pGerman : "hold" );
            CExpressionSet Played( Board.World );
            Played.AddSet( Strike );
            if ( pGerman )
                Played.AddMove( Move( "Germany", "bur", pGerman ) );
            else
                Played.AddHold( CHoldExpression( Unit( "Germany", "bur" ) ) );
            const TPlanList NoDeals;
            CResolver Resolver( DefaultMap(), Fall, &Played, &NoDeals );
            Resolver.Resolve();
            const CExpressionSet After = LookAheadWorld( Resolver, Fall );
            EXPECT_EQ( OwnedCentres( After, Board.pNation ).count( Province( "par" ) ), 1u );
        }
    }
}
