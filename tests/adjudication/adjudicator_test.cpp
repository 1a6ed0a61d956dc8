// Movement adjudication on the default map: each case is a board with its
// orders and the expected end positions, dislodged units and standoffs.

#include <gtest/gtest.h>

#include "adjudicationboard.h"
#include "gamemodel/orderset.h"

#include <random>

namespace
{

// Resolves boards written as short order lines and compares where the units end with the outcome
// the rules give. The tables supply rows to one parameterised test, which passes each row to
// ExpectRulesResult: it builds a fresh board and adjudicator, resolves, and reads positions,
// dislodged units and standoffs back as text. The fixture has no state of its own; the map from
// GetDefaultMap is shared by the tests, so a test must not change it. The plain tests after the
// tables work on the adjudicator directly: printed decisions, malformed input, building from an
// order set, assignment, and invariants on random boards. Decisions count only after Resolve,
// since construction and assignment leave them open.
class MovementTest : public ::testing::TestWithParam<TMovementCase>
{
};

// The body runs once for each row of each table instantiated below, so a new rule case needs only
// a new row. A row's orders must be readable on the default map: an unknown name makes AddAll
// return false, and the row fails before anything is resolved.
TEST_P( MovementTest, GivesTheRulesResult )
{
    // The ASSERT checks inside the helper leave only the helper, not this body. Code added after
    // this call would still run for a row that has already failed.
    ExpectRulesResult( GetParam() );
}

// Orders the rules do not allow are adjudicated as holds.
const TMovementCase IllegalOrders[] = {
    { "MoveToNonNeighbour", { "England F nth - pic" }, { "England F nth" }, {}, {} },
    { "ArmyToSea", { "England A lvp - iri" }, { "England A lvp" }, {}, {} },
    { "FleetInland", { "Germany F kie - mun" }, { "Germany F kie" }, {}, {} },
    { "ArmyConvoyedFromInland", { "Germany A mun - kie via" }, { "Germany A mun" }, {}, {} },
    { "FleetMovedViaConvoy", { "England F lon - bel via", "England F nth C A lon - bel" },
      { "England F lon", "England F nth" }, {}, {} },
    { "ConvoyFromCoast",
      { "Turkey A gre - sev via", "Turkey F aeg C A gre - sev", "Turkey F con C A gre - sev",
        "Turkey F bla C A gre - sev" },
      { "Turkey A gre", "Turkey F aeg", "Turkey F con", "Turkey F bla" }, {}, {} },
    // An illegal move still holds and can be supported to hold.
    { "ImpossibleMoveCanBeSupportedToHold",
      { "Austria A bud S F rum", "Russia F rum - hol", "Turkey F bla - rum", "Turkey A bul S F bla - rum" },
      { "Austria A bud", "Russia F rum", "Turkey F bla", "Turkey A bul" }, {}, {} },
    { "ImpossibleFleetMoveCannotBeSupported",
      { "Germany F kie - mun", "Germany A bur S F kie - mun", "Russia A mun - kie", "Russia A ber S A mun - kie" },
      { "Germany A bur", "Russia A kie", "Russia A ber" }, { "Germany F kie" }, {} },
    { "IllegalHeadToHeadStillDefends", { "England A lvp - edi", "Russia F edi - lvp" },
      { "England A lvp", "Russia F edi" }, {}, {} },
};
// CaseName puts the row's Name into the test name, as in
// IllegalOrders/MovementTest.GivesTheRulesResult/ArmyToSea, so a Name must be unique in its table
// and made of letters and digits. Traced: in ImpossibleMoveCanBeSupportedToHold the move rum - hol
// becomes a hold, bud raises it to 2, and bla - rum with 2 does not beat it. In
// ImpossibleFleetMoveCannotBeSupported the support from bur is for a move that cannot happen, so
// kie holds with 1 and falls to 2.
INSTANTIATE_TEST_SUITE_P( IllegalOrders, MovementTest, ::testing::ValuesIn( IllegalOrders ), CaseName );

// Strength is one for the unit plus one for each support that counts, and an attack must be
// strictly greater. SupportedMoveDislodges: ven - tri has 2 against a hold of 1.
// FailedMoveHoldsWithStrengthOne: mun and vie bounce 1 to 1 in boh, so mun stays with a hold of 1
// and bur - mun, also 1, fails. Only boh is a standoff there, because mun is still occupied.
// Positions and dislodged units may be listed in any order, but standoffs are compared unsorted: a
// row with two of them must give them in the order of the map's provinces.
const TMovementCase Basics[] = {
    { "EmptyBoardMoveSucceeds", { "Austria A vie - tyr" }, { "Austria A tyr" }, {}, {} },
    { "SimpleBounce", { "Austria A vie - tyr", "Italy A ven - tyr" }, { "Austria A vie", "Italy A ven" }, {},
      { "tyr" } },
    { "BounceOfThree", { "Austria A vie - tyr", "Germany A mun - tyr", "Italy A ven - tyr" },
      { "Austria A vie", "Germany A mun", "Italy A ven" }, {}, { "tyr" } },
    { "SupportedMoveDislodges", { "Italy A ven - tri", "Italy A tyr S A ven - tri", "Austria F tri H" },
      { "Italy A tri", "Italy A tyr" }, { "Austria F tri" }, {} },
    { "SupportedHoldPreventsDislodgement",
      { "Austria F adr S A tri - ven", "Austria A tri - ven", "Italy A ven H", "Italy A tyr S A ven" },
      { "Austria F adr", "Austria A tri", "Italy A ven", "Italy A tyr" }, {}, {} },
    { "UnitMovingOutIsNotDislodged",
      { "Germany A mun - boh", "France A bur - mun", "France A ruh S A bur - mun", "Austria A tyr - mun" },
      { "Germany A boh", "France A mun", "France A ruh", "Austria A tyr" }, {}, {} },
    { "FailedMoveHoldsWithStrengthOne",
      { "Germany A mun - boh", "Austria A vie - boh", "France A bur - mun" },
      { "Germany A mun", "Austria A vie", "France A bur" }, {}, { "boh" } },
    { "UnwantedSupportAllowed",
      { "Austria A ser - bud", "Austria A vie - bud", "Russia A gal S A ser - bud", "Turkey A bul - ser" },
      { "Austria A bud", "Austria A vie", "Russia A gal", "Turkey A ser" }, {}, {} },
};
// UnwantedSupportAllowed shows that a support can help against the supporter's own side: without
// gal, ser - bud and vie - bud would bounce 1 to 1. With it ser - bud has 2, so ser gets away and
// the Turkish move bul - ser finds the province empty.
INSTANTIATE_TEST_SUITE_P( Basics, MovementTest, ::testing::ValuesIn( Basics ), CaseName );

// A fleet's coast decides where it can go, while supports, cuts and battles look at the whole
// province. The fleet in mar may support a move to spa_nc although it could itself only reach the
// other coast, which gives 2 against the 1 of wes. The fleet on spa_nc cannot reach lyo at all, so
// its support there is void and mar - lyo fails 1 to 1. An attack on spa_sc cuts the support of
// the fleet standing on spa_nc.
const TMovementCase Coasts[] = {
    { "SupportToUnreachableCoastAllowed",
      { "France F gas - spa_nc", "France F mar S F gas - spa_nc", "Italy F wes - spa_sc" },
      { "France F spa_nc", "France F mar", "Italy F wes" }, {}, {} },
    { "SupportFromUnreachableCoastNotAllowed",
      { "France F mar - lyo", "France F spa_nc S F mar - lyo", "Italy F lyo H" },
      { "France F mar", "France F spa_nc", "Italy F lyo" }, {}, {} },
    { "SupportCutFromOtherCoast",
      { "England F iri S F nao - mao", "England F nao - mao", "France F spa_nc S F mao", "France F mao H",
        "Italy F lyo - spa_sc" },
      { "England F iri", "England F mao", "France F spa_nc", "Italy F lyo" }, { "France F mao" }, {} },
    { "FleetCannotLeaveByOtherCoast", { "France F spa_sc - gas" }, { "France F spa_sc" }, {}, {} },
    { "FleetCannotReachWrongCoast", { "France F gas - spa_sc" }, { "France F gas" }, {}, {} },
    { "CoastalCrawlIsHeadToHead", { "Turkey F bul_sc - con", "Turkey F con - bul_ec" },
      { "Turkey F bul_sc", "Turkey F con" }, {}, {} },
    { "ImpossibleCoastMoveCannotBeSupported",
      { "Italy F lyo - spa_sc", "Italy F wes S F lyo - spa_sc", "France F spa_nc - lyo",
        "France F mar S F spa_nc - lyo" },
      { "Italy F spa_sc", "Italy F wes", "France F mar" }, { "France F spa_nc" }, {} },
    { "ImpossibleArmyMoveCannotBeSupported",
      { "France A mar - lyo", "France F spa_sc S A mar - lyo", "Italy F lyo H", "Turkey F tys S F wes - lyo",
        "Turkey F wes - lyo" },
      { "France A mar", "France F spa_sc", "Turkey F tys", "Turkey F lyo" }, { "Italy F lyo" }, {} },
    { "MoveToImpossibleCoastHolds",
      { "Austria A bud S F rum", "Russia F rum - bul_sc", "Turkey F bla - rum", "Turkey A bul S F bla - rum" },
      { "Austria A bud", "Russia F rum", "Turkey F bla", "Turkey A bul" }, {}, {} },
};
// CoastalCrawlIsHeadToHead: bul_sc - con and con - bul_ec name different coasts but exchange the
// same two provinces, so the moves oppose each other 1 to 1 and both fail. Comparing locations
// instead of provinces would let them pass.
INSTANTIATE_TEST_SUITE_P( Coasts, MovementTest, ::testing::ValuesIn( Coasts ), CaseName );

// In a ring each move depends on the next unit leaving, so no single move can be settled first.
// With nobody interfering the whole ring moves. DisruptedCircle adds bul - con: ank - con has 1
// against 1, fails, and the failure travels round until all four units stay. Two units may
// exchange places only if at least one goes by convoy; SwapWithoutConvoyBounces has the same shape
// over land and fails.
const TMovementCase CircularMovement[] = {
    { "ThreeUnitCircle", { "Turkey F ank - con", "Turkey A con - smy", "Turkey A smy - ank" },
      { "Turkey F con", "Turkey A smy", "Turkey A ank" }, {}, {} },
    { "ThreeUnitCircleWithSupport",
      { "Turkey F ank - con", "Turkey A con - smy", "Turkey A smy - ank", "Turkey A bul S F ank - con" },
      { "Turkey F con", "Turkey A smy", "Turkey A ank", "Turkey A bul" }, {}, {} },
    { "DisruptedCircle",
      { "Turkey F ank - con", "Turkey A con - smy", "Turkey A smy - ank", "Turkey A bul - con" },
      { "Turkey F ank", "Turkey A con", "Turkey A smy", "Turkey A bul" }, {}, {} },
    { "CircleWithAttackedConvoy",
      { "Austria A tri - ser", "Austria A ser - bul", "Turkey A bul - tri via", "Turkey F aeg C A bul - tri",
        "Turkey F ion C A bul - tri", "Turkey F adr C A bul - tri", "Italy F nap - ion" },
      { "Austria A ser", "Austria A bul", "Turkey A tri", "Turkey F aeg", "Turkey F ion", "Turkey F adr",
        "Italy F nap" },
      {}, {} },
    { "DisruptedCircleWithConvoy",
      { "Austria A tri - ser", "Austria A ser - bul", "Turkey A bul - tri via", "Turkey F aeg C A bul - tri",
        "Turkey F ion C A bul - tri", "Turkey F adr C A bul - tri", "Italy F nap - ion",
        "Italy F tun S F nap - ion" },
      { "Austria A tri", "Austria A ser", "Turkey A bul", "Turkey F aeg", "Turkey F adr", "Italy F ion",
        "Italy F tun" },
      { "Turkey F ion" }, {} },
    { "SwapWithTwoConvoys",
      { "England F nth C A lon - bel", "England A lon - bel via", "France F eng C A bel - lon",
        "France A bel - lon via" },
      { "England F nth", "England A bel", "France F eng", "France A lon" }, {}, {} },
    { "DisruptedSwap",
      { "England F nth C A lon - bel", "England A lon - bel via", "France F eng C A bel - lon",
        "France A bel - lon via", "France A bur - bel" },
      { "England F nth", "England A lon", "France F eng", "France A bel", "France A bur" }, {}, {} },
    { "SwapByConvoyAgainstAdjacentMove",
      { "Russia A nwy - swe via", "Russia F ska C A nwy - swe", "Germany A swe - nwy" },
      { "Russia A swe", "Russia F ska", "Germany A nwy" }, {}, {} },
    { "SwapWithoutConvoyBounces", { "Germany A ber - pru", "Russia A pru - ber" },
      { "Germany A ber", "Russia A pru" }, {}, {} },
};
// The two convoy rings differ by one support. With nap - ion alone the fleet in ion holds 1 to 1,
// the army reaches tri, and the ring turns. With tun supporting, the attack has 2, ion is
// dislodged, the army has no route left, and bul, ser and tri keep their units.
INSTANTIATE_TEST_SUITE_P( CircularMovement, MovementTest, ::testing::ValuesIn( CircularMovement ), CaseName );

// A support counts only if it matches what the supported unit does and is not cut. A unit ordered
// to move cannot be supported to hold, even when it fails to leave: bal bounces in swe, holds with
// 1, and falls to lvn - bal with 2. An attack from the province the support is aimed at does not
// cut it: ank - con leaves the support for bla - ank standing, and ank falls 2 to 1.
const TMovementCase Supports[] = {
    { "MoveCutsSupportOnHold",
      { "Austria F adr S A tri - ven", "Austria A tri - ven", "Austria A vie - tyr", "Italy A ven H",
        "Italy A tyr S A ven" },
      { "Austria F adr", "Austria A ven", "Austria A vie", "Italy A tyr" }, { "Italy A ven" }, {} },
    { "MoveCutsSupportOnMove",
      { "Austria F adr S A tri - ven", "Austria A tri - ven", "Italy A ven H", "Italy F ion - adr" },
      { "Austria F adr", "Austria A tri", "Italy A ven", "Italy F ion" }, {}, {} },
    { "SupportToHoldOnSupportingUnit",
      { "Germany A ber S F kie", "Germany F kie S A ber", "Russia F bal S A pru - ber", "Russia A pru - ber" },
      { "Germany A ber", "Germany F kie", "Russia F bal", "Russia A pru" }, {}, {} },
    { "SupportToHoldOnConvoyingUnit",
      { "Germany A ber - swe via", "Germany F bal C A ber - swe", "Germany F pru S F bal",
        "Russia F lvn - bal", "Russia F bot S F lvn - bal" },
      { "Germany A swe", "Germany F bal", "Germany F pru", "Russia F lvn", "Russia F bot" }, {}, {} },
    { "SupportToHoldOnMovingUnitNotAllowed",
      { "Germany F bal - swe", "Germany F pru S F bal", "Russia F lvn - bal", "Russia F bot S F lvn - bal",
        "Russia A fin - swe" },
      { "Germany F pru", "Russia F bal", "Russia F bot", "Russia A fin" }, { "Germany F bal" }, { "swe" } },
    { "FailedConvoyCannotReceiveHoldSupport",
      { "Austria F ion H", "Austria A ser S A alb - gre", "Austria A alb - gre", "Turkey A gre - nap via",
        "Turkey A bul S A gre" },
      { "Austria F ion", "Austria A ser", "Austria A gre", "Turkey A bul" }, { "Turkey A gre" }, {} },
    { "SupportToMoveOnHoldingUnitNotAllowed",
      { "Italy A ven - tri", "Italy A tyr S A ven - tri", "Austria A alb S A tri - ser", "Austria A tri H" },
      { "Italy A tri", "Italy A tyr", "Austria A alb" }, { "Austria A tri" }, {} },
    { "DefenderCannotCutSupportForAttackOnItself",
      { "Russia F con S F bla - ank", "Russia F bla - ank", "Turkey F ank - con" },
      { "Russia F con", "Russia F ank" }, { "Turkey F ank" }, {} },
    { "DislodgementCutsSupport",
      { "Russia F con S F bla - ank", "Russia F bla - ank", "Turkey F ank - con", "Turkey A smy S F ank - con",
        "Turkey A arm - ank" },
      { "Russia F bla", "Turkey F con", "Turkey A smy", "Turkey A arm" }, { "Russia F con" }, { "ank" } },
    { "SurvivingUnitSustainsSupport",
      { "Russia F con S F bla - ank", "Russia F bla - ank", "Russia A bul S F con", "Turkey F ank - con",
        "Turkey A smy S F ank - con", "Turkey A arm - ank" },
      { "Russia F con", "Russia F ank", "Russia A bul", "Turkey A smy", "Turkey A arm" }, { "Turkey F ank" }, {} },
    { "OwnUnitCannotCutSupport",
      { "England F lon S F nth - eng", "England F nth - eng", "England A yor - lon", "France F eng H" },
      { "England F lon", "England F eng", "England A yor" }, { "France F eng" }, {} },
    { "DislodgedUnitStillCutsSupport",
      { "Austria F tri H", "Italy A ven - tri", "Italy A tyr S A ven - tri", "Germany A mun - tyr",
        "Russia A sil - mun", "Russia A ber S A sil - mun" },
      { "Austria F tri", "Italy A ven", "Italy A tyr", "Russia A mun", "Russia A ber" }, { "Germany A mun" }, {} },
    { "FailingHoldSupportCanBeSupported",
      { "Germany A ber S A pru", "Germany F kie S A ber", "Russia F bal S A pru - ber", "Russia A pru - ber" },
      { "Germany A ber", "Germany F kie", "Russia F bal", "Russia A pru" }, {}, {} },
    { "FailingConvoyCanBeSupported",
      { "England F swe - bal", "England F den S F swe - bal", "Germany A ber H", "Russia F bal C A ber - lvn",
        "Russia F pru S F bal" },
      { "England F swe", "England F den", "Germany A ber", "Russia F bal", "Russia F pru" }, {}, {} },
    { "SupportTargetingOwnProvinceNotAllowed",
      { "Germany A ber - pru", "Germany A sil S A ber - pru", "Germany F bal S A ber - pru",
        "Italy A pru S A lvn - pru", "Russia A war S A lvn - pru", "Russia A lvn - pru" },
      { "Germany A pru", "Germany A sil", "Germany F bal", "Russia A war", "Russia A lvn" }, { "Italy A pru" },
      {} },
};
// Dislodging the supporter does end its support, even from the province it is aimed at. In
// DislodgementCutsSupport ank - con has 2 against 1, con falls, and bla - ank is left with 1
// against the 1 of arm - ank, so ank, now empty, is a standoff. In SurvivingUnitSustainsSupport
// bul raises the hold of con to 2; it survives, and bla - ank wins 2 to 1.
INSTANTIATE_TEST_SUITE_P( Supports, MovementTest, ::testing::ValuesIn( Supports ), CaseName );

// A unit is never dislodged by its own nation, nor with the help of its own
// nation's supports; a unit that moves away is not "own" any more.
const TMovementCase SelfDislodgement[] = {
    { "SelfDislodgementProhibited", { "Germany A ber H", "Germany F kie - ber", "Germany A mun S F kie - ber" },
      { "Germany A ber", "Germany F kie", "Germany A mun" }, {}, {} },
    { "NoSelfDislodgementOfReturningUnit",
      { "Germany A ber - pru", "Germany F kie - ber", "Germany A mun S F kie - ber", "Russia A war - pru" },
      { "Germany A ber", "Germany F kie", "Germany A mun", "Russia A war" }, {}, { "pru" } },
    { "ForeignSupportToDislodgeOwnUnitDoesNotCount",
      { "Austria F tri H", "Austria A vie S A ven - tri", "Italy A ven - tri" },
      { "Austria F tri", "Austria A vie", "Italy A ven" }, {}, {} },
    { "ForeignSupportAgainstReturningOwnUnitDoesNotCount",
      { "Austria F tri - adr", "Austria A vie S A ven - tri", "Italy A ven - tri", "Italy F apu - adr" },
      { "Austria F tri", "Austria A vie", "Italy A ven", "Italy F apu" }, {}, { "adr" } },
    { "ForeignSupportNotEnoughToPreventDislodgement",
      { "Austria F tri H", "Austria A vie S A ven - tri", "Italy A ven - tri", "Italy A tyr S A ven - tri",
        "Italy F adr S A ven - tri" },
      { "Austria A vie", "Italy A tri", "Italy A tyr", "Italy F adr" }, { "Austria F tri" }, {} },
    // When the unit of the target moves away, its nation's supports count
    // towards the attack (here they beat the other attacker's prevent).
    { "SupportOfNationThatMovedAwayCounts",
      { "Germany A mun - sil", "Germany A tyr S A bur - mun", "France A bur - mun", "Austria A boh - mun" },
      { "Germany A sil", "Germany A tyr", "France A mun", "Austria A boh" }, {}, {} },
    { "AlmostSelfDislodgementWithBeleagueredGarrison",
      { "England F nth - nwg", "England F yor S F nwy - nth", "Germany F hol S F hel - nth", "Germany F hel - nth",
        "Russia F ska S F nwy - nth", "Russia F nwy - nth" },
      { "England F nwg", "England F yor", "Germany F hol", "Germany F hel", "Russia F ska", "Russia F nth" }, {},
      {} },
};
// Which supports count depends on whose unit is still in the target. With only vie helping, ven -
// tri has 1 against the Austrian unit and fails; with tyr and adr it has 3, vie still left out,
// and wins. In AlmostSelfDislodgementWithBeleagueredGarrison the English unit leaves nth, so the
// support from yor counts: the Russian move has 3 against the German 2 and goes in. The same board
// with that unit holding is in the BeleagueredGarrison table, where nobody gets in.
INSTANTIATE_TEST_SUITE_P( SelfDislodgement, MovementTest, ::testing::ValuesIn( SelfDislodgement ), CaseName );

// A unit beaten by the one it moves against has no effect on the province its opponent left: pru
// falls to ber - pru, so kie enters ber with strength 1. A loser that stays, or is dislodged by a
// third unit, still blocks its target. In LoserDislodgedByAnotherStillHasEffect nwg - nth has 4
// against the German 3 and dislodges the French fleet, yet that fleet's supported move to hol,
// with 2, still stops ruh - hol, also 2.
const TMovementCase HeadToHead[] = {
    { "DislodgedUnitHasNoEffectOnAttackersProvince",
      { "Germany A ber - pru", "Germany F kie - ber", "Germany A sil S A ber - pru", "Russia A pru - ber" },
      { "Germany A pru", "Germany F ber", "Germany A sil" }, { "Russia A pru" }, {} },
    { "NoSelfDislodgementInHeadToHead",
      { "Germany A ber - kie", "Germany F kie - ber", "Germany A mun S A ber - kie" },
      { "Germany A ber", "Germany F kie", "Germany A mun" }, {}, {} },
    { "NoHelpInDislodgingOwnUnit",
      { "Germany A ber - kie", "Germany A mun S F kie - ber", "England F kie - ber" },
      { "Germany A ber", "Germany A mun", "England F kie" }, {}, {} },
    { "NonDislodgedLoserStillHasEffect",
      { "Germany F hol - nth", "Germany F hel S F hol - nth", "Germany F ska S F hol - nth", "France F nth - hol",
        "France F bel S F nth - hol", "England F edi S F nwg - nth", "England F yor S F nwg - nth",
        "England F nwg - nth", "Austria A kie S A ruh - hol", "Austria A ruh - hol" },
      { "Germany F hol", "Germany F hel", "Germany F ska", "France F nth", "France F bel", "England F edi",
        "England F yor", "England F nwg", "Austria A kie", "Austria A ruh" },
      {}, {} },
    { "LoserDislodgedByAnotherStillHasEffect",
      { "Germany F hol - nth", "Germany F hel S F hol - nth", "Germany F ska S F hol - nth", "France F nth - hol",
        "France F bel S F nth - hol", "England F edi S F nwg - nth", "England F yor S F nwg - nth",
        "England F nwg - nth", "England F lon S F nwg - nth", "Austria A kie S A ruh - hol", "Austria A ruh - hol" },
      { "Germany F hol", "Germany F hel", "Germany F ska", "France F bel", "England F edi", "England F yor",
        "England F nth", "England F lon", "Austria A kie", "Austria A ruh" },
      { "France F nth" }, {} },
    { "FriendlyHeadToHeadBattle",
      { "England F hol S A ruh - kie", "England A ruh - kie", "France A kie - ber", "France A mun S A kie - ber",
        "France A sil S A kie - ber", "Germany A ber - kie", "Germany F den S A ber - kie",
        "Germany F hel S A ber - kie", "Russia F bal S A pru - ber", "Russia A pru - ber" },
      { "England F hol", "England A ruh", "France A kie", "France A mun", "France A sil", "Germany A ber",
        "Germany F den", "Germany F hel", "Russia F bal", "Russia A pru" },
      {}, {} },
    { "OwnSupportDoesNotDislodgeButStillDefends",
      { "Germany F hol - nth", "Germany F hel S F hol - nth", "France F nth - hol", "France F bel S F nth - hol",
        "France F eng S F hol - nth", "Austria A kie S A ruh - hol", "Austria A ruh - hol" },
      { "Germany F hol", "Germany F hel", "France F nth", "France F bel", "France F eng", "Austria A kie",
        "Austria A ruh" },
      {}, {} },
    { "StrongerHeadToHeadWins", { "Germany A ber - pru", "Germany A sil S A ber - pru", "Russia A pru - ber" },
      { "Germany A pru", "Germany A sil" }, { "Russia A pru" }, {} },
    { "SupportOnAttackOnOwnUnitUsedElsewhere",
      { "Austria A bud - rum", "Austria A ser S A vie - bud", "Italy A vie - bud", "Russia A gal - bud",
        "Russia A rum S A gal - bud" },
      { "Austria A bud", "Austria A ser", "Italy A vie", "Russia A gal", "Russia A rum" }, {}, {} },
};
// OwnSupportDoesNotDislodgeButStillDefends separates two strengths of one move. The French support
// from eng does not help hol - nth dislodge the French fleet, so the attack is 2 against that
// fleet's 2 and fails. The same support does count when hol - nth defends against nth - hol: 3
// against 2, so hol is not taken either.
INSTANTIATE_TEST_SUITE_P( HeadToHead, MovementTest, ::testing::ValuesIn( HeadToHead ), CaseName );

// Equal attacks cancel each other, and the unit between them survives although either alone would
// dislodge it: 2 against 2 over a hold of 1 leaves mun in place. No standoff is expected in these
// rows, because the contested province keeps its unit. When an English unit stands in nth, the
// support from yor must not help to throw it out, so the Russian attack is worth 2, not 3, and
// does not beat the German 2.
const TMovementCase BeleagueredGarrison[] = {
    { "TwoEqualAttacksLeaveGarrison",
      { "Germany A mun H", "France A bur - mun", "France A ruh S A bur - mun", "Austria A tyr - mun",
        "Austria A boh S A tyr - mun" },
      { "Germany A mun", "France A bur", "France A ruh", "Austria A tyr", "Austria A boh" }, {}, {} },
    { "NoSelfDislodgementWithBeleagueredGarrison",
      { "England F nth H", "England F yor S F nwy - nth", "Germany F hol S F hel - nth", "Germany F hel - nth",
        "Russia F ska S F nwy - nth", "Russia F nwy - nth" },
      { "England F nth", "England F yor", "Germany F hol", "Germany F hel", "Russia F ska", "Russia F nwy" }, {},
      {} },
    { "BeleagueredGarrisonInHeadToHead",
      { "England F nth - nwy", "England F yor S F nwy - nth", "Germany F hol S F hel - nth", "Germany F hel - nth",
        "Russia F ska S F nwy - nth", "Russia F nwy - nth" },
      { "England F nth", "England F yor", "Germany F hol", "Germany F hel", "Russia F ska", "Russia F nwy" }, {},
      {} },
    { "ThreeWayBeleagueredGarrison",
      { "England F edi S F yor - nth", "England F yor - nth", "France F bel - nth", "France F eng S F bel - nth",
        "Germany F nth H", "Russia F nwg - nth", "Russia F nwy S F nwg - nth" },
      { "England F edi", "England F yor", "France F bel", "France F eng", "Germany F nth", "Russia F nwg",
        "Russia F nwy" },
      {}, {} },
};
// BeleagueredGarrisonInHeadToHead orders the garrison to move against one of its attackers. The
// move nth - nwy fails, so the unit still counts as an English unit in nth and the support from
// yor stays without effect on it.
INSTANTIATE_TEST_SUITE_P( BeleagueredGarrison, MovementTest, ::testing::ValuesIn( BeleagueredGarrison ), CaseName );

// A convoyed move needs the via mark and an unbroken chain of fleets that name the same army and
// destination and are not dislodged; an attack that fails leaves the chain whole. Without a route
// the move has no effect on its target: in DislodgedConvoyCausesNoBounce nth falls 2 to 1, the
// army stays in lon, and bel - hol goes in unopposed. Only the loss of the last route matters: lon
// - bel survives the loss of eng because nth still carries it.
const TMovementCase Convoys[] = {
    { "ConvoyedArmyBounces", { "England F eng C A lon - bre", "England A lon - bre via", "France A par - bre" },
      { "England F eng", "England A lon", "France A par" }, {}, { "bre" } },
    { "ConvoyedArmyReceivesSupport",
      { "England F eng C A lon - bre", "England A lon - bre via", "England F mao S A lon - bre",
        "France A par - bre" },
      { "England F eng", "England A bre", "England F mao", "France A par" }, {}, {} },
    { "AttackedConvoyIsNotDisrupted",
      { "England F nth C A lon - hol", "England A lon - hol via", "Germany F ska - nth" },
      { "England F nth", "England A hol", "Germany F ska" }, {}, {} },
    { "BeleagueredConvoyIsNotDisrupted",
      { "England F nth C A lon - hol", "England A lon - hol via", "France F eng - nth", "France F bel S F eng - nth",
        "Germany F ska - nth", "Germany F den S F ska - nth" },
      { "England F nth", "England A hol", "France F eng", "France F bel", "Germany F ska", "Germany F den" }, {},
      {} },
    { "DislodgedConvoyDoesNotCutSupport",
      { "England F nth C A lon - hol", "England A lon - hol via", "Germany A hol S A bel", "Germany A bel S A hol",
        "Germany F hel S F ska - nth", "Germany F ska - nth", "France A pic - bel", "France A bur S A pic - bel" },
      { "England A lon", "Germany A hol", "Germany A bel", "Germany F hel", "Germany F nth", "France A pic",
        "France A bur" },
      { "England F nth" }, {} },
    { "DislodgedConvoyCausesNoStandoff",
      { "England F nth C A lon - hol", "England A lon - hol via", "Germany F hel S F ska - nth",
        "Germany F ska - nth" },
      { "England A lon", "Germany F hel", "Germany F nth" }, { "England F nth" }, {} },
    { "DislodgedConvoyCausesNoBounce",
      { "England F nth C A lon - hol", "England A lon - hol via", "Germany F hel S F ska - nth",
        "Germany F ska - nth", "Germany A bel - hol" },
      { "England A lon", "Germany F hel", "Germany F nth", "Germany A hol" }, { "England F nth" }, {} },
    { "MultiRouteConvoySurvivesOneDislodgement",
      { "England F eng C A lon - bel", "England F nth C A lon - bel", "England A lon - bel via",
        "France F bre S F mao - eng", "France F mao - eng" },
      { "England F nth", "England A bel", "France F bre", "France F eng" }, { "England F eng" }, {} },
    { "ConvoyThroughForeignFleets",
      { "England A lon - bel via", "Germany F eng C A lon - bel", "Russia F nth C A lon - bel",
        "France F bre S F mao - eng", "France F mao - eng" },
      { "England A bel", "Russia F nth", "France F bre", "France F eng" }, { "Germany F eng" }, {} },
    { "DislodgedFleetOffTheRouteIsHarmless",
      { "England F eng C A lon - bel", "England A lon - bel via", "England F iri C A lon - bel",
        "France F nao S F mao - iri", "France F mao - iri" },
      { "England F eng", "England A bel", "France F nao", "France F iri" }, { "England F iri" }, {} },
    { "ConvoyThroughSeveralFleets",
      { "England A lon - tun via", "England F eng C A lon - tun", "England F mao C A lon - tun",
        "England F wes C A lon - tun" },
      { "England A tun", "England F eng", "England F mao", "England F wes" }, {}, {} },
    { "ConvoyChainMustNameArmyAndDestination",
      { "England A lon - tun via", "England F eng C A lon - tun", "England F mao C A lon - naf",
        "England F wes C A lon - tun" },
      { "England A lon", "England F eng", "England F mao", "England F wes" }, {}, {} },
    { "ConvoyedArmyMayDislodgeConvoyingNationsUnit",
      { "England A lon H", "England F nth C A bel - lon", "France F eng S A bel - lon", "France A bel - lon via" },
      { "England F nth", "France F eng", "France A lon" }, { "England A lon" }, {} },
    { "MoveWithoutFlagNeverUsesConvoy", { "England A lon - bel", "England F nth C A lon - bel" },
      { "England A lon", "England F nth" }, {}, {} },
    // Every fleet that can carry the army is tried: a first fleet that leads
    // nowhere does not stop the search.
    { "ConvoySearchBacktracks",
      { "France A spa - tun via", "France F mao C A spa - tun", "France F lyo C A spa - tun",
        "France F tys C A spa - tun" },
      { "France A tun", "France F mao", "France F lyo", "France F tys" }, {}, {} },
    // A move without a route is no standoff.
    { "MoveWithoutRouteLeavesNoStandoff", { "England A lon - bel via" }, { "England A lon" }, {}, {} },
    { "ConvoyedAttackCutsSupport",
      { "England F nth C A lon - hol", "England A lon - hol via", "Germany A hol S A bel", "Germany A bel H",
        "France A pic - bel", "France A bur S A pic - bel" },
      { "England F nth", "England A lon", "Germany A hol", "France A bel", "France A bur" }, { "Germany A bel" },
      {} },
};
// Two rows differ in whether the convoyed attack cuts. If nth is dislodged, lon - hol has no
// route, the support from hol stands, and bel holds with 2 against 2. If nth survives, the attack
// cuts the support although it bounces in hol 1 to 1, and bel falls with 1 against 2.
INSTANTIATE_TEST_SUITE_P( Convoys, MovementTest, ::testing::ValuesIn( Convoys ), CaseName );

// A convoy paradox: every move in it fails and every unit of it stays.
const TMovementCase Paradoxes[] = {
    { "SimpleConvoyParadox",
      { "England F lon S F wal - eng", "England F wal - eng", "France A bre - lon via",
        "France F eng C A bre - lon" },
      { "England F lon", "England F wal", "France A bre", "France F eng" }, {}, {} },
    { "SimpleConvoyParadoxWithAdditionalConvoy",
      { "England F lon S F wal - eng", "England F wal - eng", "France A bre - lon via",
        "France F eng C A bre - lon", "Italy F iri C A naf - wal", "Italy F mao C A naf - wal",
        "Italy A naf - wal via" },
      { "England F lon", "England F wal", "France A bre", "France F eng", "Italy F iri", "Italy F mao",
        "Italy A naf" },
      {}, {} },
    { "PandinsParadox",
      { "England F lon S F wal - eng", "England F wal - eng", "France A bre - lon via",
        "France F eng C A bre - lon", "Germany F nth S F bel - eng", "Germany F bel - eng" },
      { "England F lon", "England F wal", "France A bre", "France F eng", "Germany F nth", "Germany F bel" }, {},
      {} },
    // Two routes, one of them certain: no paradox, the support is cut.
    { "MultiRouteConvoyWithoutParadox",
      { "France A tun - nap via", "France F tys C A tun - nap", "France F ion C A tun - nap",
        "Italy F nap S F rom - tys", "Italy F rom - tys" },
      { "France A tun", "France F tys", "France F ion", "Italy F nap", "Italy F rom" }, {}, {} },
    { "SecondOrderParadoxWithNoResolution",
      { "England F edi - nth", "England F lon S F edi - nth", "France A bre - lon via",
        "France F eng C A bre - lon", "Germany F bel S F pic - eng", "Germany F pic - eng",
        "Russia A nwy - bel via", "Russia F nth C A nwy - bel" },
      { "England F edi", "England F lon", "France A bre", "France F eng", "Germany F bel", "Germany F pic",
        "Russia A nwy", "Russia F nth" },
      {}, {} },
};
// In SimpleConvoyParadox wal - eng needs the support from lon to dislodge the convoying fleet,
// while the army that fleet carries would cut this very support. The expected answer stops the
// attack on the fleet as well as the convoyed move, so wal does not enter eng. In
// MultiRouteConvoyWithoutParadox nobody attacks ion, so the army has a route whatever happens in
// tys; it cuts nap, and rom - tys fails 1 to 1.
INSTANTIATE_TEST_SUITE_P( Paradoxes, MovementTest, ::testing::ValuesIn( Paradoxes ), CaseName );

// Fixes the exact text of the printed decisions: tabs between the fields, the wording for open and
// settled values, and the order of the seven lines of a state.
TEST( AdjudicatorTest, DecisionsPrintTheirState )
{
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    CTestBoard Board( pMap );
    ASSERT_TRUE( Board.AddAll( { "Austria A vie - tyr", "Italy A ven - tyr", "Italy A pie S A ven - tyr" } ) );
    CAdjudicator Adjudicator( pMap, TPalandryTime( 1901, 0 ), Board.GetUnits() );
    // The state is fetched before Resolve and read again after it, so Resolve has to settle
    // decisions in place; rebuilding the states would leave this pointer dangling.
    CAdjudicatorState* pVenice = Adjudicator.GetStateOf( CString( "ven" ) );
    ASSERT_NE( pVenice, nullptr );
    // Construction decides nothing: a strength starts as an open range and prints both ends until
    // they meet.
    EXPECT_EQ( pVenice->GetAttackDecision().Print(), "ATTACK\tundecided\tmin = 0\tmax = 9999" );
    Adjudicator.Resolve();
    EXPECT_EQ( pVenice->GetMoveDecision().Print(), "MOVE\tSUCCEEDS" );
    // The move of ven counts 1 and the support from pie 1.
    EXPECT_EQ( pVenice->GetAttackDecision().Print(), "ATTACK\tDECIDED: 2" );
    // The move from vie has 1 against the 2 with which ven - tyr prevents others from entering.
    EXPECT_EQ( Adjudicator.GetStateOf( CString( "vie" ) )->GetMoveDecision().Print(), "MOVE\tFAILS" );
    // The hold strength is 0 because the unit has left ven; a move that fails would leave a hold
    // of 1. The last line ends in a newline too.
    EXPECT_EQ( pVenice->Print(),
               "MOVE\tSUCCEEDS\nPATH\tSUCCEEDS\nSUSTAIN\tSUCCEEDS\nATTACK\tDECIDED: 2\nHOLD\tDECIDED: 0\n"
               "PREVENT\tDECIDED: 2\nDEFEND\tDECIDED: 2\n" );
}

// Malformed entries must become holds or empty places, and lookups that find nothing must return
// null. The test passes by reaching its end as much as by its checks.
TEST( AdjudicatorTest, BadInputNeverCrashes )
{
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    CTestBoard Board( pMap );
    ASSERT_TRUE( Board.Add( "England A lon H" ) );
    // A copy, because GetUnits gives only a const reference to the board's own array; the damage
    // below stays out of the board.
    std::vector<TUnit> Units = Board.GetUnits();
    TProvince* pLondon = pMap->GetProvince( CString( "lon" ) );
    TProvince* pAnkara = pMap->GetProvince( CString( "ank" ) );
    // An order naming the null province, a unit of a nation the map does not
    // know, a readiness marker in a province's entry, and a short array.
    static TStandardNation Stranger;
    // The array is indexed by province id, so this replaces the unit that the order line placed.
    // Stranger is static, so the pointer kept in the unit stays valid until the test is over.
    Units[ pLondon->GetId() ] = TUnit( &Stranger, pLondon->GetLocations()[ 0 ],
                                       TPalandryOrder::MakeMove( pLondon, TMap::GetNullLocation(), false ) );
    // A readiness marker is not an order for a unit. The unit must still be there after
    // construction, with a hold in its place, as checked below.
    Units[ pAnkara->GetId() ] = TUnit( FindNation( pMap, "England" ), pAnkara->GetLocations()[ 0 ],
                                     TPalandryOrder::MakeReadyToResolve( 3 ) );
    // Provinces with ids from 40 up lose their entries. The array must have at least 40 of them,
    // or begin() + 40 would point past its end.
    Units.erase( Units.begin() + 40, Units.end() );
    CAdjudicator Adjudicator( pMap, TPalandryTime( 1901, 0 ), Units );
    Adjudicator.Resolve();
    // The unit of the unknown nation still takes part: it is not dropped, and with no attack on
    // it, it stays.
    EXPECT_TRUE( Adjudicator.GetStateOf( pLondon )->GetSustainDecision().Succeeds() );
    EXPECT_EQ( Adjudicator.GetStateOf( pLondon )->GetOrderType(), TPalandryOrder::HOLD_ORDER );
    EXPECT_EQ( Adjudicator.GetStateOf( pAnkara )->GetOrderType(), TPalandryOrder::HOLD_ORDER );
    // The number of states follows the map, not the shortened array, so provinces without an entry
    // still get a state.
    EXPECT_EQ( Adjudicator.GetNoOfStates(), static_cast<int>( pMap->GetProvinces().size() ) );
    EXPECT_EQ( Adjudicator.GetStateOf( CString( "nowhere" ) ), nullptr );
    // An index past the last state gives null. This holds as long as the map has no more than 200
    // provinces.
    EXPECT_EQ( Adjudicator.GetState( 200 ), nullptr );

    // A default adjudicator has no map and no states; Resolve has to cope with that and leave it
    // empty.
    CAdjudicator Empty;
    Empty.Resolve();
    EXPECT_EQ( Empty.GetNoOfStates(), 0 );
}

// The constructor that takes an order set must draw map, time and units from it, with the same
// result as the constructor that takes them one by one.
TEST( AdjudicatorTest, BuildsFromTheBoardOfAnOrderSet )
{
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    CTestBoard Board( pMap );
    ASSERT_TRUE( Board.AddAll( { "Italy A ven - tri", "Italy A tyr S A ven - tri", "Austria F tri H" } ) );
    TOrderSet Orders( pMap );
    // Differs from the time used for the tables, so a constructor that ignored the set's time
    // would be noticed.
    Orders.SetTime( TPalandryTime( 1902, 4 ) );
    // The unit array also has entries for provinces without a unit; those are skipped, and only
    // the three real units are set.
    for ( const TUnit& Unit : Board.GetUnits() )
        if ( !Unit.IsEmpty() )
            Orders.SetUnit( Unit );
    CAdjudicator Adjudicator( Orders );
    Adjudicator.Resolve();
    EXPECT_EQ( Adjudicator.GetTime(), TPalandryTime( 1902, 4 ) );
    EXPECT_EQ( Adjudicator.GetMap(), pMap );
    // The attack on tri has 2 against 1, so a lost support order or a lost unit would change this
    // list.
    EXPECT_EQ( ReadOutcome( Adjudicator ).Dislodged, std::vector<std::string>{ "Austria F tri" } );
}

// Assignment takes over the board and its time but not the decisions: the target starts open and
// has to be resolved on its own.
TEST( AdjudicatorTest, AssignmentStartsUndecidedAndResolvesAlike )
{
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    CTestBoard Board( pMap );
    ASSERT_TRUE( Board.AddAll( { "Turkey F ank - con", "Turkey A con - smy", "Turkey A smy - ank" } ) );
    // A ring is used because its moves depend on one another, so the second adjudicator must work
    // through the mutual dependence again to arrive at the same positions.
    CAdjudicator First( pMap, TPalandryTime( 1901, 4 ), Board.GetUnits() );
    First.Resolve();
    CAdjudicator Second;
    // The target is a default adjudicator without map or states, so assignment has to build them,
    // not just overwrite existing ones.
    Second = First;
    EXPECT_EQ( Second.GetTime(), TPalandryTime( 1901, 4 ) );
    // The source is already resolved, so a decision copied along with the board would show up here
    // as decided.
    EXPECT_FALSE( Second.GetStateOf( CString( "ank" ) )->GetMoveDecision().IsDecided() );
    Second.Resolve();
    // ReadOutcome sorts the positions, so the lists can be compared directly.
    EXPECT_EQ( ReadOutcome( Second ).Positions, ReadOutcome( First ).Positions );
}

} // namespace

namespace
{

// Random boards (fixed seed): whatever the orders, every decision is
// decided, no two units end in one province, and every dislodged unit was
// dislodged by a move that ends in its province.
TEST( AdjudicatorTest, RandomBoardsKeepTheInvariants )
{
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    // The generator is made once, outside the loop, so the boards differ from one another while
    // the seed keeps the sequence repeatable. Each Pick draws one number: adding or removing a
    // call changes everything drawn after it.
    std::mt19937 Random( 1901 );
    const std::vector<TProvince*>& Provinces = pMap->GetProvinces();
    const std::vector<TNation*>& Nations = pMap->GetNations();
    // Gives 0 to n - 1. The remainder is taken unsigned, so it cannot be negative; n must be above
    // 0, which is why lists that may be empty are tested before Pick is called.
    auto Pick = [ & ]( int n ) { return static_cast<int>( Random() % static_cast<unsigned>( n ) ); };
    for ( int nBoard = 0; nBoard < 300; ++nBoard )
    {
        // One entry for each province, in the map's order, so that an index into Provinces is also
        // the index into Units. Empty provinces need their entry as well to keep the two in step.
        std::vector<TUnit> Units;
        for ( TProvince* pProvince : Provinces )
            Units.push_back( TUnit( TNation::Null(), pProvince->GetLocations()[ 0 ], TPalandryOrder::MakeNoOrder( pProvince ) ) );
        std::vector<int> Occupied;
        // Draws until 34 different provinces are found, so the map must have at least that many or
        // the loop would not end.
        while ( Occupied.size() < 34 )
        {
            const int nProvince = Pick( static_cast<int>( Provinces.size() ) );
            // A province drawn twice would have its first unit overwritten and would be given
            // orders twice.
            if ( std::find( Occupied.begin(), Occupied.end(), nProvince ) != Occupied.end() )
                continue;
            Occupied.push_back( nProvince );
            const std::vector<TLocation*>& Locations = Provinces[ nProvince ]->GetLocations();
            // The location settles both the coast and whether the unit is an army or a fleet.
            // Orders follow in a second pass.
            Units[ nProvince ] = TUnit( Nations[ Pick( static_cast<int>( Nations.size() ) ) ],
                                       Locations[ Pick( static_cast<int>( Locations.size() ) ) ] );
        }
        // Orders are given only after the whole board is filled, because they name other occupied
        // provinces.
        for ( int nProvince : Occupied )
        {
            TUnit& Unit = Units[ nProvince ];
            TProvince* pProvince = Provinces[ nProvince ];
            const std::vector<TLocation*>& Neighbours = Unit.GetLocation()->GetNeighbours();
            // May be the unit's own province, so a unit can be told to support or convoy itself;
            // the adjudicator has to settle that too.
            TProvince* pOther = Provinces[ Occupied[ Pick( static_cast<int>( Occupied.size() ) ) ] ];
            // With no neighbours the unit's own province stands in, which keeps Pick from being
            // called with 0 and gives an order aimed at itself.
            TProvince* pNear = Neighbours.empty() ? pProvince : Neighbours[ Pick( static_cast<int>( Neighbours.size() ) ) ]->GetProvince();
            TLocation* pAnywhere = pMap->GetLocations()[ Pick( static_cast<int>( pMap->GetLocations().size() ) ) ];
            // Seven equal chances: two of them (1 and 2) give a plain move, so that attacks are
            // frequent, and the default label takes the remaining value 6.
            switch ( Pick( 7 ) )
            {
            case 0:
                Unit.SetOrder( TPalandryOrder::MakeHold( pProvince ) );
                break;
            case 1:
            case 2:
                // A unit without neighbours keeps the order it was constructed with.
                if ( !Neighbours.empty() )
                    Unit.SetOrder( TPalandryOrder::MakeMove( pProvince, Neighbours[ Pick( static_cast<int>( Neighbours.size() ) ) ], false ) );
                break;
            case 3:
                // The destination is drawn from the whole map, so it may be out of reach, inland,
                // or the unit's own province. A route exists only if other units happen to have
                // been given matching convoy orders.
                Unit.SetOrder( TPalandryOrder::MakeMove( pProvince, pAnywhere, true ) );
                break;
            case 4:
                // The supported move is made up without looking at what pOther was ordered to do,
                // so supports that match no move occur as well as ones that do.
                Unit.SetOrder( TPalandryOrder::MakeOffensiveSupport( pProvince, pOther, pNear ) );
                break;
            case 5:
                Unit.SetOrder( TPalandryOrder::MakeDefensiveSupport( pProvince, pNear ) );
                break;
            default:
                // Given to armies and fleets alike, wherever they stand, so convoy orders that
                // cannot be carried out are part of the boards.
                Unit.SetOrder( TPalandryOrder::MakeConvoy( pProvince, pOther, pAnywhere->GetProvince() ) );
                break;
            }
        }
        CAdjudicator Adjudicator( pMap, TPalandryTime( 1901, 0 ), Units );
        Adjudicator.Resolve();
        std::vector<const TProvince*> Ends;
        for ( int i = 0; i < Adjudicator.GetNoOfStates(); ++i )
        {
            const CAdjudicatorState* pState = Adjudicator.GetState( i );
            // An open decision makes the checks below meaningless, so this ends the whole test;
            // the later checks only record a failure and go on. The board number tells which round
            // to stop at when debugging.
            ASSERT_FALSE( pState->HasUndecided() ) << "board " << nBoard;
            if ( pState->IsEmpty() )
                continue;
            // The move is looked at first, as in ReadOutcome: a unit that got away ends at its
            // target, and only one that stayed can be counted as dislodged.
            const bool bMoved = pState->GetOrderType() == TPalandryOrder::MOVE && pState->GetMoveDecision().Succeeds();
            if ( bMoved )
                Ends.push_back( pState->GetTargetState()->GetProvince() );
            else if ( pState->GetSustainDecision().Succeeds() )
                Ends.push_back( pState->GetProvince() );
            else
                EXPECT_TRUE( pState->AnyAttackSucceeds() ) << "board " << nBoard;
        }
        // Sorting brings equal provinces next to each other, which adjacent_find needs. The order
        // is that of the pointers and has no meaning beyond this.
        std::sort( Ends.begin(), Ends.end() );
        EXPECT_EQ( std::adjacent_find( Ends.begin(), Ends.end() ), Ends.end() ) << "board " << nBoard;
    }
}

} // namespace
