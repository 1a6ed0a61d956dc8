// The classic tricky situations of the standard rules, each a board on the
// default map with its orders and the result the rules give: a movement
// table, a table of movement phases followed by their retreats, and the
// build phase with civil disorder.

#include <gtest/gtest.h>

#include "foundation/file.h"
#include "foundation/localisation.h"
#include "adjudicationboard.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

namespace
{

using TRuleCase = TMovementCase;

class RuleCaseTest : public ::testing::TestWithParam<TRuleCase>
{
};

TEST_P( RuleCaseTest, GivesTheRulesResult )
{
    ExpectRulesResult( GetParam() );
}

const TRuleCase BasicChecks[] = {
    { "MoveToOwnProvinceIsAHold", { "Germany F kie - kie", "Germany A ber S F kie" }, { "Germany F kie", "Germany A ber" },
      {}, {} },
    // The army's move and the convoy name one province twice: both are
    // holds, the support of the move matches nothing, and the army falls.
    { "MoveToOwnProvinceByConvoy",
      { "England F nth C A yor - yor", "England A yor - yor via", "England A lvp S A yor - yor", "Germany F lon - yor",
        "Germany A wal S F lon - yor" },
      { "England F nth", "England A lvp", "Germany F yor", "Germany A wal" }, { "England A yor" }, {} },
    { "SupportToHoldOneselfIsNoSupport",
      { "Italy A ven - tri", "Italy A tyr S A ven - tri", "Austria F tri S F tri" }, { "Italy A tri", "Italy A tyr" },
      { "Austria F tri" }, {} },
    { "FleetFollowsTheCoast", { "Italy F rom - ven" }, { "Italy F rom" }, {}, {} },
    { "SupportNeedsReachOfTheTarget",
      { "Austria A ven H", "Italy F rom S A apu - ven", "Italy A apu - ven" },
      { "Austria A ven", "Italy F rom", "Italy A apu" }, {}, {} },
    // A province left by its unit is still a standoff when two moves bounce
    // there.
    { "StandoffInVacatedProvince", { "Germany A mun - boh", "France A bur - mun", "Austria A tyr - mun" },
      { "Germany A boh", "France A bur", "Austria A tyr" }, {}, { "mun" } },
};
INSTANTIATE_TEST_SUITE_P( BasicChecks, RuleCaseTest, ::testing::ValuesIn( BasicChecks ), CaseName );

const TRuleCase CoastalIssues[] = {
    // A fleet move to a split-coast province must name a coast: without one
    // it is a hold, and a hold can be supported.
    { "MoveWithoutCoastIsAHoldAndCanBeSupported",
      { "Italy F aeg S F con", "Russia F con - bul", "Turkey F bla - con", "Turkey A bul S F bla - con" },
      { "Italy F aeg", "Russia F con", "Turkey F bla", "Turkey A bul" }, {}, {} },
};
INSTANTIATE_TEST_SUITE_P( CoastalIssues, RuleCaseTest, ::testing::ValuesIn( CoastalIssues ), CaseName );

const TRuleCase Circles[] = {
    { "NoSelfDislodgementInDisruptedCircle",
      { "Turkey F con - bla", "Turkey A bul - con", "Turkey A smy S A bul - con", "Russia F bla - bul_ec",
        "Austria A ser - bul" },
      { "Turkey F con", "Turkey A bul", "Turkey A smy", "Russia F bla", "Austria A ser" }, {}, {} },
    { "NoHelpDislodgingOwnUnitInDisruptedCircle",
      { "Turkey F con - bla", "Turkey A smy S A bul - con", "Russia F bla - bul_ec", "Austria A ser - bul",
        "Austria A bul - con" },
      { "Turkey F con", "Turkey A smy", "Russia F bla", "Austria A ser", "Austria A bul" }, {}, {} },
    { "CircleOfFour",
      { "Germany A ber - mun", "Germany A mun - sil", "Germany A sil - pru", "Germany A pru - ber" },
      { "Germany A mun", "Germany A sil", "Germany A pru", "Germany A ber" }, {}, {} },
    // A circle whose last step is a convoy the circle does not touch.
    { "CircleThroughAConvoy",
      { "England A lon - bel via", "England F nth C A lon - bel", "France A bel - pic", "France A pic - lon via",
        "France F eng C A pic - lon" },
      { "England A bel", "England F nth", "France A pic", "France A lon", "France F eng" }, {}, {} },
    // Only if Silesia's army leaves do Austria's supports count for the
    // attack on it, and only with them does the attack beat Warsaw's: the
    // circle carries itself.
    { "CircleCarriedBySupportsOfTheNationMovingAway",
      { "Germany A ber - sil", "Austria A sil - mun", "Germany A mun - ber", "Austria A boh S A ber - sil",
        "Austria A pru S A ber - sil", "Austria A tyr S A sil - mun", "Russia A war - sil", "Russia A gal S A war - sil" },
      { "Germany A sil", "Austria A mun", "Germany A ber", "Austria A boh", "Austria A pru", "Austria A tyr",
        "Russia A war", "Russia A gal" },
      {}, {} },
};
INSTANTIATE_TEST_SUITE_P( Circles, RuleCaseTest, ::testing::ValuesIn( Circles ), CaseName );

const TRuleCase SupportsAndDislodges[] = {
    { "HoldSupportOnUnitSupportingAMove",
      { "Germany A ber S A mun - sil", "Germany F kie S A ber", "Germany A mun - sil", "Russia F bal S A pru - ber",
        "Russia A pru - ber" },
      { "Germany A ber", "Germany F kie", "Germany A sil", "Russia F bal", "Russia A pru" }, {}, {} },
    { "FailingMoveSupportCanBeSupported",
      { "Germany A ber S A pru - sil", "Germany F kie S A ber", "Russia F bal S A pru - ber", "Russia A pru - ber" },
      { "Germany A ber", "Germany F kie", "Russia F bal", "Russia A pru" }, {}, {} },
    // The support against Constantinople is Russian and so does not count;
    // the Russian support of the attack on Ankara survives.
    { "SupportOfOwnNationAgainstOwnUnitDoesNotCount",
      { "Russia F con S F bla - ank", "Russia F bla - ank", "Russia A smy S F ank - con", "Turkey F ank - con" },
      { "Russia F con", "Russia F ank", "Russia A smy" }, { "Turkey F ank" }, {} },
    // An army ordered to be convoyed with no fleet moves nowhere, yet it
    // was ordered to move: a support to hold does not reach it.
    { "ConvoyWithoutFleetsVoidsHoldSupport",
      { "England F edi S A lvp - yor", "England A lvp - yor", "France F lon S A yor", "Germany A yor - hol via" },
      { "England F edi", "England A yor", "France F lon" }, { "Germany A yor" }, {} },
    // An attack of strength 0 cuts nothing.
    { "MoveWithoutRouteDoesNotCutSupport",
      { "France A pic - bel", "France A bur S A pic - bel", "Germany A bel H", "Germany A hol S A bel",
        "England A lon - hol via" },
      { "France A pic", "France A bur", "Germany A bel", "Germany A hol", "England A lon" }, {}, {} },
};
INSTANTIATE_TEST_SUITE_P( SupportsAndDislodges, RuleCaseTest, ::testing::ValuesIn( SupportsAndDislodges ),
                          CaseName );

const TRuleCase HeadToHeadAndBeleaguered[] = {
    { "AlmostCircleWithBeleagueredGarrison",
      { "England F nth - den", "England F yor S F nwy - nth", "Germany F hol S F hel - nth", "Germany F hel - nth",
        "Germany F den - hel", "Russia F ska S F nwy - nth", "Russia F nwy - nth" },
      { "England F nth", "England F yor", "Germany F hol", "Germany F hel", "Germany F den", "Russia F ska",
        "Russia F nwy" },
      {}, {} },
    // The army leaves Spain by convoy, so the fleet from Portugal may enter
    // with every support, France's included, and beats the German attack.
    { "SwapWithAdjacentConvoyAndTwoCoasts",
      { "France A spa - por via", "France F mao C A spa - por", "France F lyo S F por - spa_nc",
        "Germany A mar S A gas - spa", "Germany A gas - spa", "Italy F por - spa_nc", "Italy F wes S F por - spa_nc" },
      { "France A por", "France F mao", "France F lyo", "Germany A mar", "Germany A gas", "Italy F spa_nc",
        "Italy F wes" },
      {}, {} },
    // A head-to-head loser that is dislodged keeps nobody out of the
    // winner's province.
    { "DislodgedLoserLeavesNoStandoff",
      { "Germany A ber - pru", "Germany A sil S A ber - pru", "Russia A pru - ber", "Germany F kie - ber" },
      { "Germany A pru", "Germany A sil", "Germany F ber" }, { "Russia A pru" }, {} },
    // Head-to-head battle decided by a support that is cut from elsewhere.
    { "HeadToHeadWithCutSupport",
      { "Germany A ber - pru", "Germany A sil S A ber - pru", "Russia A pru - ber", "Russia A war - sil" },
      { "Germany A ber", "Germany A sil", "Russia A pru", "Russia A war" }, {}, {} },
};
INSTANTIATE_TEST_SUITE_P( HeadToHeadAndBeleaguered, RuleCaseTest, ::testing::ValuesIn( HeadToHeadAndBeleaguered ),
                          CaseName );

const TRuleCase ConvoysAndParadoxes[] = {
    // A convoyed attack from the province the support attacks does not cut it.
    { "ConvoyedAttackFromTargetDoesNotCut",
      { "Austria F adr C A tri - ven", "Austria A tri - ven via", "Italy A ven S F alb - tri", "Italy F alb - tri" },
      { "Austria F adr", "Italy A ven", "Italy F tri" }, { "Austria A tri" }, {} },
    // A convoy that is not there: the army stays without making a standoff,
    // so the province it aimed at can be entered.
    { "ExplicitConvoyThatIsNotThere",
      { "France A bel - hol via", "England F nth - hol", "England A hol - kie" },
      { "France A bel", "England F hol", "England A kie" }, {}, {} },
    // Not a head-to-head battle, so the dislodged army still keeps
    // Yorkshire's army out of the London it could not enter.
    { "BounceAndDislodgeWithDoubleConvoy",
      { "England F nth C A lon - bel", "England A hol S A lon - bel", "England A yor - lon", "England A lon - bel via",
        "France F eng C A bel - lon", "France A bel - lon via" },
      { "England F nth", "England A hol", "England A yor", "England A bel", "France F eng" }, { "France A bel" },
      { "lon" } },
    // The convoyed army and the army going over land swap; the third
    // attacker on Norway is beaten.
    { "SwapByConvoyAgainstSupportedThirdAttack",
      { "England A nwy - swe", "England A den S A nwy - swe", "England F bal S A nwy - swe", "England F nth - nwy",
        "Russia A swe - nwy via", "Russia F ska C A swe - nwy", "Russia F nwg S A swe - nwy" },
      { "England A swe", "England A den", "England F bal", "England F nth", "Russia A nwy", "Russia F ska",
        "Russia F nwg" },
      {}, {} },
    // Both armies swap by convoy; the third attacker on London bounces and
    // nobody is left sharing a province.
    { "SwapByTwoConvoysAgainstThirdAttack",
      { "England F nth C A lon - bel", "England A hol S A lon - bel", "England A yor - lon", "England A lon - bel via",
        "England A ruh S A lon - bel", "France F eng C A bel - lon", "France A bel - lon via", "France A wal S A bel - lon" },
      { "England F nth", "England A hol", "England A yor", "England A bel", "England A ruh", "France F eng",
        "France A lon", "France A wal" },
      {}, {} },
    // A paradox of a convoy to a neighbouring province: both moves fail.
    { "ConvoyToNeighbourWithParadox",
      { "England F nwy S F nth - ska", "England F nth - ska", "Russia A swe - nwy via", "Russia F ska C A swe - nwy",
        "Russia F bar S A swe - nwy" },
      { "England F nwy", "England F nth", "Russia A swe", "Russia F ska", "Russia F bar" }, {}, {} },
    { "PandinsExtendedParadox",
      { "England F lon S F wal - eng", "England F wal - eng", "France A bre - lon via", "France F eng C A bre - lon",
        "France F yor S A bre - lon", "Germany F nth S F bel - eng", "Germany F bel - eng" },
      { "England F lon", "England F wal", "France A bre", "France F eng", "France F yor", "Germany F nth",
        "Germany F bel" },
      {}, {} },
    { "BetrayalParadox",
      { "England F nth C A lon - bel", "England A lon - bel via", "England F eng S A lon - bel", "France F bel S F nth",
        "Germany F hel S F ska - nth", "Germany F ska - nth" },
      { "England F nth", "England A lon", "England F eng", "France F bel", "Germany F hel", "Germany F ska" }, {}, {} },
    // One route does not depend on the attacked fleet, so there is no
    // paradox: the support of Naples is cut and the Ionian fleet falls.
    { "UnwantedMultiRouteConvoy",
      { "France A tun - nap via", "France F tys C A tun - nap", "Italy F nap S F ion", "Italy F ion C A tun - nap",
        "Turkey F aeg S F eas - ion", "Turkey F eas - ion" },
      { "France A tun", "France F tys", "Italy F nap", "Turkey F aeg", "Turkey F ion" }, { "Italy F ion" }, {} },
    { "DadsArmyConvoy",
      { "Russia A edi S A nwy - cly", "Russia F nwg C A nwy - cly", "Russia A nwy - cly via",
        "France F iri S F mao - nao", "France F mao - nao", "England A lvp - cly via", "England F nao C A lvp - cly",
        "England F cly S F nao" },
      { "Russia A edi", "Russia F nwg", "Russia A cly", "France F iri", "France F nao", "England A lvp" },
      { "England F nao", "England F cly" }, {} },
    { "SecondOrderParadoxWithTwoExclusiveConvoys",
      { "England F edi S F yor - nth", "England F yor - nth", "France A bre - lon via", "France F eng C A bre - lon",
        "Germany F bel S F eng", "Germany F lon S F nth", "Italy F mao - eng", "Italy F iri S F mao - eng",
        "Russia A nwy - bel via", "Russia F nth C A nwy - bel" },
      { "England F edi", "England F yor", "France A bre", "France F eng", "Germany F bel", "Germany F lon",
        "Italy F mao", "Italy F iri", "Russia A nwy", "Russia F nth" },
      {}, {} },
    // No consistent outcome exists; every move of the paradox fails.
    { "SecondOrderParadoxWithoutResolution",
      { "England F edi - nth", "England F lon S F edi - nth", "England F iri - eng", "England F mao S F iri - eng",
        "France A bre - lon via", "France F eng C A bre - lon", "France F bel S F eng", "Russia A nwy - bel via",
        "Russia F nth C A nwy - bel" },
      { "England F edi", "England F lon", "England F iri", "England F mao", "France A bre", "France F eng",
        "France F bel", "Russia A nwy", "Russia F nth" },
      {}, {} },
};
INSTANTIATE_TEST_SUITE_P( ConvoysAndParadoxes, RuleCaseTest, ::testing::ValuesIn( ConvoysAndParadoxes ),
                          CaseName );

// ---------------------------------------------------------------------------
// A movement phase, then its retreats.

struct TRetreatRuleCase
{
    const char* Name;
    std::vector<std::string> Orders;
    std::vector<std::pair<std::string, std::string>> Retreats; // dislodged unit, destination
    std::vector<std::string> Expected;                        // units after the retreats
};

void PrintTo( const TRetreatRuleCase& Case, std::ostream* pStream )
{
    *pStream << Case.Name;
}

class RetreatRuleCaseTest : public ::testing::TestWithParam<TRetreatRuleCase>
{
};

TEST_P( RetreatRuleCaseTest, GivesTheRulesResult )
{
    const TRetreatRuleCase& Case = GetParam();
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    CTestBoard Board( pMap );
    ASSERT_TRUE( Board.AddAll( Case.Orders ) );
    CAdjudicator Adjudicator( pMap, TPalandryTime( 1901, 0 ), Board.GetUnits() );
    Adjudicator.Resolve();
    CExpressionSet World;
    Adjudicator.Apply( World );
    for ( const auto& Retreat : Case.Retreats )
    {
        const CDislodgedUnitExpression* pDislodged = nullptr;
        for ( const CDislodgedUnitExpression& Dislodged : World.GetDislodgedUnits() )
            if ( ShowUnit( Dislodged.GetNation(), Dislodged.GetLocation() ) == Retreat.first )
                pDislodged = &Dislodged;
        ASSERT_NE( pDislodged, nullptr ) << Retreat.first;
        TLocation* pTo = FindPlace( pMap, pDislodged->GetLocation()->IsFleetLocation(), Retreat.second );
        ASSERT_NE( pTo, nullptr ) << Retreat.second;
        World.AddRetreat( CRetreatExpression( *pDislodged, pTo ) );
    }
    EXPECT_EQ( ShowUnits( CAdjudicator::ResolveRetreats( World ) ), Sorted( Case.Expected ) );
}

const TRetreatRuleCase RetreatCases[] = {
    // Kiel's army may not go back to Berlin, where its attacker came from;
    // that does not close Berlin to the army dislodged from Prussia.
    { "AttackersOriginIsNotContested",
      { "England A kie H", "Germany A ber - kie", "Germany A mun S A ber - kie", "Germany A pru H", "Russia A war - pru",
        "Russia A sil S A war - pru" },
      { { "Germany A pru", "ber" } },
      { "Germany A kie", "Germany A mun", "Germany A ber", "Russia A pru", "Russia A sil" } },
    { "NoRetreatIntoAttackersOrigin",
      { "England A kie H", "Germany A ber - kie", "Germany A mun S A ber - kie" },
      { { "England A kie", "ber" } },
      { "Germany A kie", "Germany A mun" } },
    // The army dislodged in its head-to-head battle keeps nobody out of
    // Berlin, so the fleet from Kiel may retreat there.
    { "HeadToHeadLoserLeavesAttackersOriginOpen",
      { "England F hel - kie", "England F den S F hel - kie", "Germany A ber - pru", "Germany F kie H",
        "Germany A sil S A ber - pru", "Russia A pru - ber" },
      { { "Germany F kie", "ber" } },
      { "England F kie", "England F den", "Germany A pru", "Germany A sil", "Germany F ber" } },
    // Munich was left by its army and then bounced over: closed to retreats.
    { "NoRetreatIntoVacatedStandoffProvince",
      { "Germany A mun - boh", "France A bur - mun", "Austria A tyr - mun", "Germany A kie H", "England F hel - kie",
        "England F den S F hel - kie" },
      { { "Germany A kie", "mun" } },
      { "Germany A boh", "France A bur", "Austria A tyr", "England F kie", "England F den" } },
    { "NoCoastalCrawlInRetreat",
      { "England F por H", "France F spa_sc - por", "France F mao S F spa_sc - por" },
      { { "England F por", "spa_nc" } },
      { "France F por", "France F mao" } },
    { "StandoffClosesBothCoasts",
      { "France F mao - spa_nc", "France F gas - spa_nc", "France F wes H", "Italy F tun S F tys - wes",
        "Italy F tys - wes" },
      { { "France F wes", "spa_sc" } },
      { "France F mao", "France F gas", "Italy F tun", "Italy F wes" } },
    // Dislodged by an army that came by convoy from next door, a unit may
    // retreat to where the attack came from, even one whose own convoy
    // there was disrupted.
    { "RetreatIntoOriginOfConvoyedAttack",
      { "England A lvp - edi via", "England F iri C A lvp - edi", "England F eng C A lvp - edi",
        "England F nth C A lvp - edi", "France F bre - eng", "France F mao S F bre - eng", "Russia A edi - lvp via",
        "Russia F nwg C A edi - lvp", "Russia F nao C A edi - lvp", "Russia A cly S A edi - lvp" },
      { { "England A lvp", "edi" } },
      { "England A edi", "England F iri", "England F nth", "France F eng", "France F mao", "Russia A lvp",
        "Russia F nwg", "Russia F nao", "Russia A cly" } },
    { "RetreatIntoOriginOfAdjacentConvoy",
      { "Italy A mar H", "France A gas - mar via", "France F lyo C A gas - mar", "France F wes C A gas - mar",
        "France F mao C A gas - mar", "France A bur S A gas - mar" },
      { { "Italy A mar", "gas" } },
      { "Italy A gas", "France A mar", "France F lyo", "France F wes", "France F mao", "France A bur" } },
};
std::string RetreatCaseName( const ::testing::TestParamInfo<TRetreatRuleCase>& Info )
{
    return Info.param.Name;
}

INSTANTIATE_TEST_SUITE_P( Retreats, RetreatRuleCaseTest, ::testing::ValuesIn( RetreatCases ),
                          RetreatCaseName );

// ---------------------------------------------------------------------------
// Builds and civil disorder.

CExpressionSet Owning( const std::string& Nation, const std::vector<std::string>& Centres,
                       const std::vector<std::string>& Units )
{
    TMap* pMap = GetDefaultMap();
    CExpressionSet World;
    for ( const std::string& Centre : Centres )
        World.AddSupplyCenterOwnership(
            CSupplyCenterOwnershipExpression( pMap->GetProvince( CString( Centre.c_str() ) ), FindNation( pMap, Nation ) ) );
    for ( const std::string& Text : Units )
        World.AddUnit( Unit( Text ) );
    return World;
}

TEST( BuildRuleCaseTest, OneBuildPerProvinceWhicheverCoast )
{
    ASSERT_NE( GetDefaultMap(), nullptr );
    CExpressionSet World = Owning( "Russia", { "stp", "mos", "war", "sev", "rum" }, { "Russia F stp_nc", "Russia A mos" } );
    World.AddBuild( CBuildExpression( Unit( "Russia F stp_sc" ) ) ); // the other coast is taken
    World.AddBuild( CBuildExpression( Unit( "Russia F sev" ) ) );
    World.AddBuild( CBuildExpression( Unit( "Russia A sev" ) ) ); // Sevastopol again
    World.AddBuild( CBuildExpression( Unit( "Russia A rum" ) ) ); // not a home centre
    EXPECT_EQ( ShowUnits( CAdjudicator::ResolveAdjustments( World ) ),
               Sorted( { "Russia F stp_nc", "Russia A mos", "Russia F sev" } ) );
}

TEST( BuildRuleCaseTest, CivilDisorderAfterRepeatedDisband )
{
    ASSERT_NE( GetDefaultMap(), nullptr );
    // One centre, three units: two disbands owed. Disbanding Paris twice
    // counts once, so the unit farthest from home goes as well.
    CExpressionSet World = Owning( "France", { "par" }, { "France A par", "France A pic", "France A ruh" } );
    World.AddDisband( CDisbandExpression( Unit( "France A par" ) ) );
    World.AddDisband( CDisbandExpression( Unit( "France A par" ) ) );
    EXPECT_EQ( ShowUnits( CAdjudicator::ResolveAdjustments( World ) ), std::vector<std::string>{ "France A pic" } );
}

TEST( BuildRuleCaseTest, CivilDisorderBreaksTiesByFleetThenName )
{
    ASSERT_NE( GetDefaultMap(), nullptr );
    // Two centres, four units, nothing disbanded: the three units one step
    // from home tie; the fleet goes first, then Livonia before the Ukraine.
    CExpressionSet World =
        Owning( "Russia", { "mos", "war" }, { "Russia A mos", "Russia A ukr", "Russia A lvn", "Russia F bla" } );
    EXPECT_EQ( ShowUnits( CAdjudicator::ResolveAdjustments( World ) ), Sorted( { "Russia A mos", "Russia A ukr" } ) );
}

// Ties at the same distance from home go by the provinces' English names,
// the same in the adjudication and in the disbands the match supplies.
TEST( BuildRuleCaseTest, CivilDisorderTiesGoByEnglishNames )
{
    ASSERT_NE( GetDefaultMap(), nullptr );
    {
        CDiscFile File( CString( PALANDRY_DATA_DIR "/interface/text.csv" ), FILE_MODE_TEXT, false );
        LoadTextDatabase( File );
    }
    struct SCase
    {
        std::vector<std::string> Centres;
        std::vector<std::string> Units;
        std::string Disbanded;
    };
    const SCase Cases[] = {
        // Finland before the Gulf of Bothnia, whose code "bot" comes first.
        { { "mos", "war" }, { "Russia A mos", "Russia A war", "Russia F bot", "Russia F fin" }, "Russia F fin" },
        // A fleet before an army at the same distance.
        { { "mos", "war" }, { "Russia A mos", "Russia A war", "Russia A arm", "Russia F bla" }, "Russia F bla" },
        // Galicia before Livonia before the Ukraine.
        { { "mos" }, { "Russia A mos", "Russia A ukr", "Russia A lvn", "Russia A gal" }, "Russia A gal" },
    };
    for ( const SCase& Case : Cases )
    {
        const CExpressionSet World = Owning( "Russia", Case.Centres, Case.Units );
        const CExpressionSet Disbands = World.MakeAutomaticDisbands( FindNation( GetDefaultMap(), "Russia" ) );
        ASSERT_FALSE( Disbands.GetDisbands().IsEmpty() );
        const CUnitExpression& First = Disbands.GetDisbands()[ 0 ].GetUnit();
        EXPECT_EQ( ShowUnit( First.GetNation(), First.GetLocation() ), Case.Disbanded );

        std::vector<std::string> Kept = ShowUnits( World );
        for ( const CDisbandExpression& Disband : Disbands.GetDisbands() )
            Kept.erase( std::find( Kept.begin(), Kept.end(),
                                   ShowUnit( Disband.GetUnit().GetNation(), Disband.GetUnit().GetLocation() ) ) );
        EXPECT_EQ( ShowUnits( CAdjudicator::ResolveAdjustments( World ) ), Kept ) << Case.Disbanded;
    }
    SetTextDatabase( nullptr );
}

TEST( BuildRuleCaseTest, NationWithoutCentresLosesEveryUnit )
{
    ASSERT_NE( GetDefaultMap(), nullptr );
    CExpressionSet World = Owning( "Turkey", { "con", "ank", "smy", "bul" }, { "Turkey A con", "Turkey F ank" } );
    World.AddUnit( Unit( "Italy A bul" ) ); // a unit in another nation's centre
    World.AddUnit( Unit( "Italy F aeg" ) );
    EXPECT_EQ( ShowUnits( CAdjudicator::ResolveAdjustments( World ) ), Sorted( { "Turkey A con", "Turkey F ank" } ) );
}

} // namespace
