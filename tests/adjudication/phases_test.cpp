// The adjudicator on world states: a board read from expressions, movement
// results written as expressions, and the retreat and build phases.

#include <gtest/gtest.h>

#include "adjudicationboard.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

namespace
{

// Builds a move from a unit text such as "Germany A ber" and a place name. The destination is
// looked up for the mover's own kind, fleet or not, which is read from the location the unit
// stands on.
CMoveExpression Move( const std::string& UnitText, const std::string& To, bool bViaConvoy = false )
{
    const CUnitExpression Mover = Unit( UnitText );
    return CMoveExpression( Mover, FindPlace( GetDefaultMap(), Mover.GetLocation()->IsFleetLocation(), To ), bViaConvoy );
}

TProvince* Province( const std::string& Name )
{
    return GetDefaultMap()->GetProvince( CString( Name.c_str() ) );
}

// Gives entries such as "par Germany", sorted, so that a comparison does not depend on the order
// within the set; expected lists have to be sorted as well. Repeated entries are kept, so a centre
// written twice shows up as a difference.
std::vector<std::string> ShowOwners( const CExpressionSet& Set )
{
    std::vector<std::string> Result;
    for ( const CSupplyCenterOwnershipExpression& Owner : Set.GetSupplyCenterOwnerships() )
        Result.push_back( Narrow( Owner.GetProvince()->GetName() ) + " " + Narrow( Owner.GetNation()->GetName() ) );
    std::sort( Result.begin(), Result.end() );
    return Result;
}

class PhasesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _pMap = GetDefaultMap();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use _pMap
        // without checking it again.
        ASSERT_NE( _pMap, nullptr );
    }

    // Adjudicates a movement phase given as a world state and applies it.
    CExpressionSet Adjudicate( const CExpressionSet& WorldState )
    {
        // The order is fixed: Resolve decides the orders, and Apply then writes the outcome. The
        // result set starts empty, so whatever a test finds in it was put there by Apply and is
        // not left over from the world state.
        CAdjudicator Adjudicator( WorldState, _pMap, TPalandryTime( 1901, 0 ) );
        Adjudicator.Resolve();
        CExpressionSet Result;
        Adjudicator.Apply( Result );
        return Result;
    }

    TMap* _pMap = nullptr;
};

TEST_F( PhasesTest, WorldStateBoardIsAdjudicatedAndApplied )
{
    CExpressionSet World;
    for ( const char* Text : { "Germany A ber", "Germany A sil", "Russia A pru", "Russia A war", "France A par" } )
        World.AddUnit( Unit( Text ) );
    World.AddMove( Move( "Germany A ber", "pru" ) );
    // Makes the attack on Prussia 2 strong. Prussia's own move to Berlin has strength 1 and meets
    // it head-on, so it fails and Prussia is dislodged instead of the two armies changing places.
    World.AddOffensiveSupport( COffensiveSupportExpression( Unit( "Germany A sil" ), Move( "Germany A ber", "pru" ) ) );
    World.AddMove( Move( "Russia A pru", "ber" ) );
    // Two moves into Galicia from Warsaw and from a unit that is not on the
    // board: the phantom is not adjudicated, so Warsaw moves.
    World.AddMove( Move( "Russia A war", "gal" ) );
    World.AddMove( Move( "Austria A bud", "gal" ) );
    // Two moves of one unit: the later kind of order wins, as given.
    World.AddMove( Move( "France A par", "bur" ) );
    // This support replaces the move to Burgundy given just before, so the army is expected to be
    // still in Paris. That Paris does not border Berlin makes the support useless, but does not
    // bring the move back.
    World.AddDefensiveSupport( CDefensiveSupportExpression( Unit( "France A par" ), Unit( "Germany A ber" ) ) );

    const CExpressionSet Result = Adjudicate( World );
    // Four of the five units are listed here. The fifth, the Russian army beaten in Prussia, has
    // to be among the dislodged units and not among the units.
    EXPECT_EQ( ShowUnits( Result ), Sorted( { "Germany A pru", "Germany A sil", "Russia A gal", "France A par" } ) );
    // Fatal, because the next line takes element 0.
    ASSERT_EQ( Result.GetDislodgedUnits().GetSize(), 1 );
    const CDislodgedUnitExpression& Dislodged = Result.GetDislodgedUnits()[ 0 ];
    EXPECT_EQ( ShowUnit( Dislodged.GetNation(), Dislodged.GetLocation() ), "Russia A pru" );
    // The dislodging move is kept with the unit because the retreat phase needs its origin: the
    // army may not retreat to Berlin, where the attack came from.
    EXPECT_EQ( ShowLocation( Dislodged.GetDislodgingMove().GetUnit().GetLocation() ), "ber" );
    EXPECT_EQ( ShowLocation( Dislodged.GetDislodgingMove().GetDestination() ), "pru" );
    EXPECT_FALSE( Dislodged.GetDislodgingMove().GetMayMoveByConvoy() );
    // Had the order of the absent Budapest army counted, Galicia would have been a standoff of 1
    // against 1 and would be listed here.
    EXPECT_EQ( Result.GetBounces().GetSize(), 0 );
}

// Three unsupported moves meet in Tyrolia with strength 1 each, so none gets in. The standoff
// belongs to the province: one bounce is expected, not one per mover or per pair of movers.
TEST_F( PhasesTest, StandoffIsWrittenOnceAndMovesAreReported )
{
    CExpressionSet World;
    for ( const char* Text : { "Austria A vie", "Germany A mun", "Italy A ven" } )
    {
        World.AddUnit( Unit( Text ) );
        World.AddMove( Move( Text, "tyr" ) );
    }
    // Does by hand what the fixture's Adjudicate does, because the adjudicator is still needed
    // afterwards for the state of single provinces.
    CAdjudicator Adjudicator( World, _pMap, TPalandryTime( 1901, 0 ) );
    Adjudicator.Resolve();
    CExpressionSet Result;
    Adjudicator.Apply( Result );
    ASSERT_EQ( Result.GetBounces().GetSize(), 1 );
    EXPECT_EQ( Result.GetBounces()[ 0 ].GetProvince(), Province( "tyr" ) );
    // The three armies stay where they were, so a failed move neither loses nor doubles a unit.
    EXPECT_EQ( Result.GetUnits().GetSize(), 3 );

    // Results of moves are kept with the province a move starts from. Vienna therefore reports its
    // failed move, while Tyrolia, which was just a target, reports nothing.
    EXPECT_EQ( Adjudicator.GetStateOf( Province( "vie" ) )->GetMoveResults().GetMoves().GetSize(), 1 );
    EXPECT_EQ( Adjudicator.GetStateOf( Province( "tyr" ) )->GetMoveResults().GetSize(), 0 );
}

// The dislodging move carries the convoy flag only when the attack really
// travelled by convoy, so that the retreat rule can tell the two apart.
TEST_F( PhasesTest, DislodgingMoveRecordsConvoyOnlyWhenUsed )
{
    CExpressionSet World;
    for ( const char* Text : { "England A lon", "England F nth", "England F eng", "Germany A bel" } )
        World.AddUnit( Unit( Text ) );
    // London does not border Belgium, so the convoy through the North Sea is the one way there.
    // With the support from the Channel the attack is 2 against 1. Convoy and support name the
    // same move, flag included.
    World.AddMove( Move( "England A lon", "bel", true ) );
    World.AddConvoy( CConvoyExpression( Unit( "England F nth" ), Move( "England A lon", "bel", true ) ) );
    World.AddOffensiveSupport( COffensiveSupportExpression( Unit( "England F eng" ), Move( "England A lon", "bel", true ) ) );

    const CExpressionSet Result = Adjudicate( World );
    ASSERT_EQ( Result.GetDislodgedUnits().GetSize(), 1 );
    EXPECT_TRUE( Result.GetDislodgedUnits()[ 0 ].GetDislodgingMove().GetMayMoveByConvoy() );

    CExpressionSet Overland;
    for ( const char* Text : { "Italy A ven", "Italy A tyr", "Austria F tri" } )
        Overland.AddUnit( Unit( Text ) );
    // Venice borders Trieste, so this attack, again 2 against 1, goes by land and must come back
    // without the flag.
    Overland.AddMove( Move( "Italy A ven", "tri" ) );
    Overland.AddOffensiveSupport( COffensiveSupportExpression( Unit( "Italy A tyr" ), Move( "Italy A ven", "tri" ) ) );
    const CExpressionSet OverlandResult = Adjudicate( Overland );
    ASSERT_EQ( OverlandResult.GetDislodgedUnits().GetSize(), 1 );
    EXPECT_FALSE( OverlandResult.GetDislodgedUnits()[ 0 ].GetDislodgingMove().GetMayMoveByConvoy() );
}

// Retreats, each case on a board after the movement phase: Italy's army
// from Venice has dislodged Austria's fleet in Trieste.
struct TRetreatCase
{
    // Also becomes part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Retreats; // dislodged unit, destination
    // Provinces where the movement phase ended in a standoff; a retreat into one of them fails.
    std::vector<std::string> Bounces;
    // Applies to the attack on Trieste; the attack on Serbia is by land in every case.
    bool bByConvoy;
    std::vector<std::string> Expected; // units after the phase
};

// The board fixture supplies SetUp and _pMap, the second base supplies the case.
class RetreatTest : public PhasesTest, public ::testing::WithParamInterface<TRetreatCase>
{
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo( const TRetreatCase& Case, std::ostream* pStream )
{
    *pStream << Case.Name;
}

TEST_P( RetreatTest, FollowsTheRules )
{
    const TRetreatCase& Case = GetParam();
    CExpressionSet World;
    for ( const char* Text : { "Italy A tri", "Italy A tyr", "Turkey A bud" } )
        World.AddUnit( Unit( Text ) );
    // The Unit call here just finds the army location in Trieste. The attacker is named at its
    // origin, Venice, although the board already shows it in Trieste, because the ban on
    // retreating looks at where the attack came from.
    World.AddDislodgedUnit( CDislodgedUnitExpression( Unit( "Austria A tri" ).GetLocation(), FindNation( _pMap, "Austria" ),
                                                      Move( "Italy A ven", "tri", Case.bByConvoy ) ) );
    // A second dislodged army, so that two retreats can compete for one province: Trieste and
    // Serbia both border Albania.
    World.AddDislodgedUnit( CDislodgedUnitExpression( Unit( "Austria A ser" ).GetLocation(), FindNation( _pMap, "Austria" ),
                                                      Move( "Turkey A bul", "ser" ) ) );
    World.AddUnit( Unit( "Turkey A ser" ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "tri" ), FindNation( _pMap, "Austria" ) ) );
    for ( const std::string& Bounce : Case.Bounces )
        World.AddBounce( CBounceExpression( Province( Bounce ) ) );
    for ( const auto& Retreat : Case.Retreats )
    {
        const CUnitExpression Retreating = Unit( Retreat.first );
        // The dislodging move is left empty on purpose of the lookup: origin and convoy flag stand
        // just in the world's own dislodged units. The two cases that retreat to Venice can
        // therefore pass only if ResolveRetreats finds the unit there and does not rely on the
        // order's copy.
        CDislodgedUnitExpression Dislodged( Retreating.GetLocation(), Retreating.GetNation(), CMoveExpression() );
        // The false asks for an army's place, as the table's retreating units are armies.
        World.AddRetreat( CRetreatExpression( Dislodged, FindPlace( _pMap, false, Retreat.second ) ) );
    }
    const CExpressionSet Result = CAdjudicator::ResolveRetreats( World );
    EXPECT_EQ( ShowUnits( Result ), Sorted( Case.Expected ) );
    // Trieste stays Austrian although an Italian army stands in it. Retreats carry ownership over
    // unchanged; UpdateSupplyCenterOwnership is what passes centres on.
    EXPECT_EQ( ShowOwners( Result ), std::vector<std::string>{ "tri Austria" } );
    // Dislodged units and standoffs end with this phase. A unit without a successful retreat is
    // gone, and a bounce given in the input must not be carried into the result.
    EXPECT_EQ( Result.GetDislodgedUnits().GetSize(), 0 );
    EXPECT_EQ( Result.GetBounces().GetSize(), 0 );
}

// The units the test puts on the board, none of which a retreat may move or remove. Has to stay
// above RetreatCases, which copies it while the constants of this file are initialised from top to
// bottom.
const std::vector<std::string> Stayers = { "Italy A tri", "Italy A tyr", "Turkey A bud", "Turkey A ser" };

// Takes the list by value, so Stayers itself is not changed and calls can be nested to add two
// units.
std::vector<std::string> With( std::vector<std::string> List, const std::string& Extra )
{
    List.push_back( Extra );
    return List;
}

// Neighbouring cases differ in one point. The retreat from Trieste to Venice fails after an attack
// by land and succeeds after a convoyed one. In InvalidRetreatDoesNotContest Serbia's later order
// to Venice takes the place of its order to Albania and then fails, as Venice is no neighbour, so
// Albania is no longer contested and one army arrives.
const TRetreatCase RetreatCases[] = {
    { "NoRetreatMeansDisband", {}, {}, false, Stayers },
    { "RetreatToEmptyNeighbour", { { "Austria A tri", "vie" } }, {}, false, With( Stayers, "Austria A vie" ) },
    { "TwoRetreatsIntoOneProvinceBothFail", { { "Austria A tri", "alb" }, { "Austria A ser", "alb" } }, {}, false,
      Stayers },
    { "OtherRetreatSurvivesContest", { { "Austria A tri", "vie" }, { "Austria A ser", "gre" } }, {}, false,
      With( With( Stayers, "Austria A vie" ), "Austria A gre" ) },
    { "NotIntoOccupiedProvince", { { "Austria A tri", "tyr" } }, {}, false, Stayers },
    { "NotIntoStandoffProvince", { { "Austria A tri", "vie" } }, { "vie" }, false, Stayers },
    { "NotToNonNeighbour", { { "Austria A tri", "gal" } }, {}, false, Stayers },
    { "NotWhereTheAttackCameFrom", { { "Austria A tri", "ven" } }, {}, false, Stayers },
    { "WhereAConvoyedAttackCameFrom", { { "Austria A tri", "ven" } }, {}, true, With( Stayers, "Austria A ven" ) },
    { "InvalidRetreatDoesNotContest", { { "Austria A tri", "alb" }, { "Austria A ser", "alb" }, { "Austria A ser", "ven" } },
      {}, false, With( Stayers, "Austria A alb" ) },
    { "UnknownUnitDoesNotRetreat", { { "Russia A gal", "vie" } }, {}, false, Stayers },
};
// The lambda names the tests after their cases, as in
// Retreats/RetreatTest.FollowsTheRules/NotToNonNeighbour, where the default would be an index.
INSTANTIATE_TEST_SUITE_P( Retreats, RetreatTest, ::testing::ValuesIn( RetreatCases ),
                          []( const ::testing::TestParamInfo<TRetreatCase>& Info ) { return Info.param.Name; } );

TEST_F( PhasesTest, BuildsAreCheckedAndDisbandsApplied )
{
    TNation* pAustria = FindNation( _pMap, "Austria" );
    TNation* pItaly = FindNation( _pMap, "Italy" );
    CExpressionSet World;
    // Austria: 5 centres, 3 units: two builds allowed.
    for ( const char* Centre : { "vie", "bud", "tri", "ser", "gre" } )
        World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( Centre ), pAustria ) );
    for ( const char* Text : { "Austria A vie", "Austria A ser", "Austria A gre" } )
        World.AddUnit( Unit( Text ) );
    // Italy: 1 centre, 2 units: one disband owed.
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "rom" ), pItaly ) );
    World.AddUnit( Unit( "Italy A rom" ) );
    World.AddUnit( Unit( "Italy F nap" ) );

    // The order of the builds matters: they are taken as given, so the fleet for Trieste comes
    // before the army that wants the same province.
    World.AddBuild( CBuildExpression( Unit( "Austria A vie" ) ) );  // occupied
    World.AddBuild( CBuildExpression( Unit( "Austria A ser" ) ) );  // not a home centre
    World.AddBuild( CBuildExpression( Unit( "Austria F tri" ) ) );  // fine
    World.AddBuild( CBuildExpression( Unit( "Austria A tri" ) ) );  // same province again
    World.AddBuild( CBuildExpression( Unit( "Italy A ven" ) ) );    // Italy owes a disband
    // Comes after three refused Austrian builds and is still accepted, so a refused build does not
    // use up the balance: 5 - 3 = 2 is spent on Trieste and Budapest.
    World.AddBuild( CBuildExpression( Unit( "Austria A bud" ) ) );  // fine
    // Italy owes 2 - 1 = 1. The disband given first is carried out, and the one for Rome finds
    // nothing owed any more.
    World.AddDisband( CDisbandExpression( Unit( "Italy F nap" ) ) );
    World.AddDisband( CDisbandExpression( Unit( "Italy A rom" ) ) ); // more than owed

    const CExpressionSet Result = CAdjudicator::ResolveAdjustments( World );
    // Both nations end level: Austria has 5 units for 5 centres and Italy 1 for 1.
    EXPECT_EQ( ShowUnits( Result ), Sorted( { "Austria A vie", "Austria A ser", "Austria A gre", "Austria F tri",
                                               "Austria A bud", "Italy A rom" } ) );
    // The 5 Austrian centres and the Italian one pass through the phase unchanged.
    EXPECT_EQ( Result.GetSupplyCenterOwnerships().GetSize(), 6 );
}

TEST_F( PhasesTest, BuildsNeedOwnershipAndStayWithinTheBalance )
{
    TNation* pAustria = FindNation( _pMap, "Austria" );
    TNation* pRussia = FindNation( _pMap, "Russia" );
    CExpressionSet World;
    // Austria: 2 centres (Budapest was taken), 1 unit: one build.
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "vie" ), pAustria ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "tri" ), pAustria ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "bud" ), pRussia ) );
    World.AddUnit( Unit( "Austria A gal" ) );
    // Budapest is an Austrian home centre, but that is not enough without owning it. The refusal
    // leaves the one build, 2 - 1, to Vienna, and Trieste then comes too late.
    World.AddBuild( CBuildExpression( Unit( "Austria A bud" ) ) ); // owned by Russia now
    World.AddBuild( CBuildExpression( Unit( "Austria A vie" ) ) );
    World.AddBuild( CBuildExpression( Unit( "Austria A tri" ) ) ); // beyond the balance
    const CExpressionSet Result = CAdjudicator::ResolveAdjustments( World );
    EXPECT_EQ( ShowUnits( Result ), Sorted( { "Austria A gal", "Austria A vie" } ) );
}

// A nation that does not disband what it owes loses its units farthest
// from home, fleets before armies at the same distance.
TEST_F( PhasesTest, CivilDisorderDisbandsFarthestUnits )
{
    TNation* pEngland = FindNation( _pMap, "England" );
    CExpressionSet World;
    // One centre for four units leaves three disbands owed, while the single order below covers
    // one of them.
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "lon" ), pEngland ) );
    for ( const char* Text : { "England A lon", "England A bre", "England F mao", "England A mos" } )
        World.AddUnit( Unit( Text ) );
    // London stands on a home centre, at distance 0, and without this order would be the unit that
    // stays. Orders are thus carried out before the rule of distance picks the rest.
    World.AddDisband( CDisbandExpression( Unit( "England A lon" ) ) );
    const CExpressionSet Result = CAdjudicator::ResolveAdjustments( World );
    // Owed 3: London by order, then Moscow (farthest), then of Brest and the
    // Mid-Atlantic (both two steps from home) the fleet.
    EXPECT_EQ( ShowUnits( Result ), std::vector<std::string>{ "England A bre" } );
}

TEST_F( PhasesTest, SupplyCentresPassToOccupiers )
{
    TNation* pFrance = FindNation( _pMap, "France" );
    TNation* pGermany = FindNation( _pMap, "Germany" );
    CExpressionSet World;
    World.AddUnit( Unit( "Germany A par" ) );  // foreign centre taken
    World.AddUnit( Unit( "France A mar" ) );   // own centre, written anew
    World.AddUnit( Unit( "France A bur" ) );   // no centre
    // A dislodged unit does not occupy its province, and the attacker from Picardy is not on this
    // board as a unit. Brest therefore counts as empty and keeps its owner.
    World.AddDislodgedUnit( CDislodgedUnitExpression( Unit( "France A bre" ).GetLocation(), pFrance,
                                                      Move( "Germany A pic", "bre" ) ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "par" ), pFrance ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "mar" ), pFrance ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "bre" ), pFrance ) ); // left empty
    // An order left in the input. It must not make Burgundy's army count as being in Paris, nor
    // reach the result.
    World.AddMove( Move( "France A bur", "par" ) );
    const CExpressionSet Result = CAdjudicator::UpdateSupplyCenterOwnership( World );
    // Exactly three entries: Paris has its new owner in place of the old one, Marseilles is not
    // listed twice, and Burgundy, which is no centre, gets no owner.
    EXPECT_EQ( ShowOwners( Result ), Sorted( { "par Germany", "mar France", "bre France" } ) );
    EXPECT_EQ( ShowUnits( Result ), Sorted( { "Germany A par", "France A mar", "France A bur" } ) );
    // The result starts the next phase afresh with units and ownership; the dislodged unit and the
    // move given above are dropped.
    EXPECT_EQ( Result.GetDislodgedUnits().GetSize(), 0 );
    EXPECT_EQ( Result.GetMoves().GetSize(), 0 );
    (void)pGermany;
}

} // namespace
