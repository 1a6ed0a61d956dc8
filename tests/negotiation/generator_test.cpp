/*
 * Checks which orders, retreats, builds and deals a generator offers on small hand-made boards.
 * Each test fixes a phase and stage in a generator, fills a CExpressionSet that serves as the
 * world, asks about one unit or nation and one target, and counts the returned expressions by
 * kind. The world is passed in with each call and the generator is const, so a test can add units,
 * moves, convoys or ownership between calls and see the answer change. An empty result is as much
 * a part of the contract as a filled one.
 */
#include "negotiationfixture.h"

#include "negotiation/expressiongenerator.h"

using namespace negtest;

namespace
{
// Phase indexes, given to TPalandryTime as its second argument. The tests count on the generator
// treating 0 as an order phase, 2 as a retreat phase and 8 as a build phase.
const int SPRING = 0;
const int SPRING_RETREAT = 2;
const int BUILD = 8;

// The year is fixed at 1901 and the recipients are left empty, so phase and stage are what varies
// between tests. A draft needs an initiator, here England; the other stages get none.
CExpressionGenerator Generator( int nPhase, int nStage = TRUTH )
{
    return CExpressionGenerator( nullptr, CDimension( TPalandryTime( 1901, nPhase ),
                                                      CStage( nStage, nStage == DRAFT ? Nat( "England" ) : nullptr ),
                                                      CNationSet() ) );
}

// Units go in following the order of the list. The order matters: Supports below expects the first
// unit listed in a province to be the one supported.
CExpressionSet Board( std::initializer_list<CUnitExpression> Units )
{
    CExpressionSet Set;
    for ( const CUnitExpression& Unit : Units )
        Set.AddUnit( Unit );
    return Set;
}
} // namespace

TEST( Generator, HoldsAndMovesOnOwnAndNeighbouringProvinces )
{
    const CExpressionSet World = Board( { U( "lon_c", "England" ), U( "stp_sc", "Russia" ) } );
    const CExpressionGenerator Gen = Generator( SPRING );
    // Asking for the unit's own province yields the hold and no move.
    CExpressionSet Own = Gen.GenerateOrders( U( "lon_c", "England" ), Prov( "lon" ), World );
    EXPECT_EQ( Own.GetHolds().GetSize(), 1 );
    EXPECT_EQ( Own.GetMoves().GetSize(), 0 );

    // A coast gets a move per coast of the target that neighbours it.
    CExpressionSet ToBot = Gen.GenerateOrders( U( "stp_sc", "Russia" ), Prov( "bot" ), World );
    // The Gulf of Bothnia has a single location, so the fleet on the south coast gets exactly one
    // move. The hold belongs to the unit's own province and must not appear here.
    ASSERT_EQ( ToBot.GetMoves().GetSize(), 1 );
    EXPECT_TRUE( ToBot.GetMoves()[0].Equals( Mv( "stp_sc", "Russia", "bot" ) ) );
    EXPECT_EQ( ToBot.GetHolds().GetSize(), 0 );
    // The same request that gave a hold in spring gives nothing in a retreat phase.
    EXPECT_EQ( Generator( SPRING_RETREAT ).GenerateOrders( U( "lon_c", "England" ), Prov( "lon" ), World ).GetSize(), 0 );
}

// A convoyed move goes only over seas that hold a unit, and a convoy is
// offered only over fleets: never across an empty sea or a land province.
TEST( Generator, ConvoysOnlyOverExistingFleets )
{
    const CExpressionGenerator Gen = Generator( SPRING );
    CExpressionSet World = Board( { U( "lon", "England" ), U( "eng", "England" ), U( "mao", "France" ) } );
    // The chain is lon, eng, mao, por. The fleet in mao is French, so the carrying fleets need not
    // belong to the army's nation.
    CExpressionSet ToPortugal = Gen.GenerateForUnit( U( "lon", "England" ), Prov( "por" ), World );
    ASSERT_EQ( ToPortugal.GetMoves().GetSize(), 1 );
    // The last argument marks the move as going by convoy; the generator has to set it, as London
    // and Portugal do not touch.
    EXPECT_TRUE( ToPortugal.GetMoves()[0].Equals( Mv( "lon", "England", "por", true ) ) );
    // Spain: one move per army location, none to its coasts.
    CExpressionSet ToSpain = Gen.GenerateForUnit( U( "lon", "England" ), Prov( "spa" ), World );
    ASSERT_EQ( ToSpain.GetMoves().GetSize(), 1 );
    EXPECT_EQ( ToSpain.GetMoves()[0].GetDestination(), Loc( "spa" ) );
    // London touches the Channel, so a loop over the fleet there would lead back home.
    // GenerateForUnit must offer neither that nor a hold; the hold comes from GenerateOrders.
    EXPECT_EQ( Gen.GenerateForUnit( U( "lon", "England" ), Prov( "lon" ), World ).GetSize(), 0 );

    const CExpressionSet NoMid = Board( { U( "lon", "England" ), U( "eng", "England" ) } );
    // Without a unit in mao the chain stops at eng, which does not touch Portugal.
    EXPECT_EQ( Gen.GenerateForUnit( U( "lon", "England" ), Prov( "por" ), NoMid ).GetSize(), 0 );

    // Fleets convoy only moves marked for convoy, and only along fleets.
    CExpressionSet Moves = Board( { U( "lon", "England" ), U( "nth", "England" ), U( "bal", "Russia" ), U( "den", "Germany" ) } );
    Moves.AddMove( Mv( "lon", "England", "swe", true ) );
    // This move and the next differ only in the convoy mark. The North Sea fleet could carry
    // either by position, so a count of 1 shows that the unmarked one was passed over.
    Moves.AddMove( Mv( "lon", "England", "nwy", false ) );
    Moves.AddMove( Mv( "lon", "England", "nwy", true ) );
    CExpressionSet North = Gen.GenerateOrders( U( "nth", "England" ), Prov( "nwy" ), Moves );
    ASSERT_EQ( North.GetConvoys().GetSize(), 1 );
    EXPECT_TRUE( North.GetConvoys()[0].GetMove().GetMayMoveByConvoy() );
    // The Baltic fleet would need the army in Denmark as a link.
    EXPECT_EQ( Gen.GenerateOrders( U( "bal", "Russia" ), Prov( "swe" ), Moves ).GetConvoys().GetSize(), 0 );
    Moves.AddUnit( U( "ska", "Germany" ) );
    EXPECT_EQ( Gen.GenerateOrders( U( "bal", "Russia" ), Prov( "swe" ), Moves ).GetConvoys().GetSize(), 0 )
        << "the Skagerrak does not touch the Baltic either";
    Moves.AddUnit( U( "bot", "Russia" ) );
    // The North Sea does not touch Sweden itself. The convoy is offered because the chain lon,
    // nth, ska, swe is now complete.
    EXPECT_EQ( Gen.GenerateOrders( U( "nth", "England" ), Prov( "swe" ), Moves ).GetConvoys().GetSize(), 1 );

    // The two ends do not touch, so with no province allowed between them the path is empty.
    EXPECT_TRUE( FindConvoyPath( Prov( "mao" ), Prov( "lon" ), TProvinceSet() ).IsEmpty() );
    TProvinceSet Allowed;
    Allowed.Add( Prov( "eng" ) );
    // The count includes both ends: mao, eng, lon makes 3.
    EXPECT_EQ( FindConvoyPath( Prov( "mao" ), Prov( "lon" ), Allowed ).Count(), 3 );
}

TEST( Generator, Supports )
{
    const CExpressionGenerator Gen = Generator( SPRING );
    // Only the first unit listed in the province gets a defensive support.
    CExpressionSet World = Board( { U( "lvn", "Russia" ), U( "stp_nc", "Russia" ), U( "stp_sc", "Turkey" ), U( "bur", "France" ),
                                    U( "par", "France" ) } );
    // Livonia can reach St. Petersburg, where the Russian unit was listed before the Turkish one.
    // Swapping them in the list would change the expected nation.
    CExpressionSet Defend = Gen.GenerateOrders( U( "lvn", "Russia" ), Prov( "stp" ), World );
    ASSERT_EQ( Defend.GetDefensiveSupports().GetSize(), 1 );
    EXPECT_EQ( Defend.GetDefensiveSupports()[0].GetSupported().GetNation(), Nat( "Russia" ) );

    // No support for a move by a unit standing in the supporter's province.
    World.AddMove( Mv( "bur", "France", "pic" ) );
    World.AddMove( Mv( "par", "France", "pic" ) );
    CExpressionSet Attack = Gen.GenerateOrders( U( "bur", "France" ), Prov( "pic" ), World );
    ASSERT_EQ( Attack.GetOffensiveSupports().GetSize(), 1 );
    EXPECT_TRUE( Attack.GetOffensiveSupports()[0].GetMove().Equals( Mv( "par", "France", "pic" ) ) );
    // Munich does not touch Picardy, and a unit can support only into a province it could move to.
    EXPECT_EQ( Gen.GenerateOrders( U( "mun", "Germany" ), Prov( "pic" ), World ).GetOffensiveSupports().GetSize(), 0 );
}

// A dislodged unit never retreats into a province with a unit or a bounce,
// nor into the attacker's province unless the attack came by convoy.
TEST( Generator, Retreats )
{
    const CExpressionGenerator Gen = Generator( SPRING_RETREAT );
    const CMoveExpression Attack = Mv( "hol", "Germany", "bel" );
    const CDislodgedUnitExpression Dislodged( Loc( "bel" ), Nat( "England" ), Attack );
    // The attacker already stands in Belgium, as on a board after the moves were resolved. Holland
    // is therefore empty, and the first check below fails on the origin of the attack, not on
    // occupation.
    CExpressionSet World = Board( { U( "bel", "Germany" ), U( "ruh", "France" ) } );
    World.AddBounce( CBounceExpression( Prov( "pic" ) ) );

    EXPECT_EQ( Gen.GenerateForDislodgedUnit( Dislodged, Prov( "hol" ), World ).GetSize(), 0 );
    EXPECT_EQ( Gen.GenerateForDislodgedUnit( Dislodged, Prov( "ruh" ), World ).GetSize(), 0 );
    // Picardy holds no unit; the bounce alone closes it.
    EXPECT_EQ( Gen.GenerateForDislodgedUnit( Dislodged, Prov( "pic" ), World ).GetSize(), 0 );
    CExpressionSet ToBurgundy = Gen.GenerateForDislodgedUnit( Dislodged, Prov( "bur" ), World );
    ASSERT_EQ( ToBurgundy.GetRetreats().GetSize(), 1 );
    EXPECT_EQ( ToBurgundy.GetRetreats()[0].GetDestination(), Loc( "bur" ) );
    // The dislodged unit's own province stands for giving up: it yields a disband, even though the
    // German unit is there now.
    CExpressionSet Stay = Gen.GenerateForDislodgedUnit( Dislodged, Prov( "bel" ), World );
    ASSERT_EQ( Stay.GetDisbands().GetSize(), 1 );
    EXPECT_TRUE( Stay.GetDisbands()[0].Equals( CDisbandExpression( U( "bel", "England" ) ) ) );

    // A convoy of some other move does not open the attacker's province;
    // a convoy of exactly that move does.
    World.AddConvoy( CConvoyExpression( U( "nth", "Germany" ), Mv( "hol", "Germany", "bel", true ) ) );
    EXPECT_EQ( Gen.GenerateForDislodgedUnit( Dislodged, Prov( "hol" ), World ).GetSize(), 0 );
    World.AddConvoy( CConvoyExpression( U( "nth", "Germany" ), Attack ) );
    EXPECT_EQ( Gen.GenerateForDislodgedUnit( Dislodged, Prov( "hol" ), World ).GetRetreats().GetSize(), 1 );
    // Burgundy gave a retreat above; in an order phase the same request gives nothing.
    EXPECT_EQ( Generator( SPRING ).GenerateForDislodgedUnit( Dislodged, Prov( "bur" ), World ).GetSize(), 0 );
}

// Builds only on owned, empty home centres, while builds are open.
TEST( Generator, BuildsAndAdjustmentDisbands )
{
    const CExpressionGenerator Gen = Generator( BUILD );
    CExpressionSet World = Board( { U( "mar", "France" ), U( "bur", "France" ) } );
    // France has 4 centres and 2 units, so its adjustment is 4 - 2 = 2 and builds are open.
    for ( const char* pCentre : { "par", "mar", "bre", "bel" } )
        World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( pCentre ), Nat( "France" ) ) );
    ASSERT_EQ( World.GetAdjustment( Nat( "France" ) ), 2 );

    CExpressionSet Brest = Gen.GenerateForNation( Nat( "France" ), Prov( "bre" ), World );
    ASSERT_EQ( Brest.GetBuilds().GetSize(), 2 ) << "army and coast";
    // The order of the builds is checked as well: the army location comes before the coast.
    EXPECT_EQ( Brest.GetBuilds()[0].GetUnit().GetLocation(), Loc( "bre" ) );
    EXPECT_EQ( Brest.GetBuilds()[1].GetUnit().GetLocation(), Loc( "bre_c" ) );
    // Paris is inland, so the army is the one possible build.
    EXPECT_EQ( Gen.GenerateForNation( Nat( "France" ), Prov( "par" ), World ).GetBuilds().GetSize(), 1 );
    EXPECT_EQ( Gen.GenerateForNation( Nat( "France" ), Prov( "mar" ), World ).GetSize(), 0 ) << "occupied";
    EXPECT_EQ( Gen.GenerateForNation( Nat( "France" ), Prov( "bel" ), World ).GetSize(), 0 ) << "not a home centre";
    EXPECT_EQ( Gen.GenerateForNation( Nat( "Germany" ), Prov( "par" ), World ).GetSize(), 0 ) << "not its home";

    // The last ownership record decides who owns a centre.
    CExpressionSet Taken = World;
    Taken.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( "par" ), Nat( "Germany" ) ) );
    // Berlin makes up for the loss of Paris: France still has 4 centres and 2 units. The refusal
    // below thus comes from the ownership of Paris and not from a lack of builds.
    Taken.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( "ber" ), Nat( "France" ) ) );
    EXPECT_EQ( Gen.GenerateForNation( Nat( "France" ), Prov( "par" ), Taken ).GetSize(), 0 );

    // Adjustment 0: nothing; and the builds already made count.
    World.AddBuild( CBuildExpression( U( "par", "France" ) ) );
    World.AddBuild( CBuildExpression( U( "bre", "France" ) ) );
    // The adjustment is now 4 centres - 2 units - 2 builds = 0.
    EXPECT_EQ( Gen.GenerateForNation( Nat( "France" ), Prov( "bre" ), World ).GetSize(), 0 );
    EXPECT_EQ( Generator( SPRING ).GenerateForNation( Nat( "France" ), Prov( "bre" ), Board( {} ) ).GetBuilds().GetSize(), 0 );

    // A nation owing disbands is offered the disband of each unit.
    CExpressionSet Over = Board( { U( "kie", "Germany" ), U( "ruh", "Germany" ) } );
    Over.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( "kie" ), Nat( "Germany" ) ) );
    CExpressionSet Offered = Gen.GenerateOrders( U( "ruh", "Germany" ), Prov( "ruh" ), Over );
    ASSERT_EQ( Offered.GetDisbands().GetSize(), 1 );
    // The disband is the whole answer: the unit's own province gives no hold in the build phase.
    EXPECT_EQ( Offered.GetSize(), 1 );
}

TEST( Generator, DemilitarizedZonesAndDeals )
{
    // The zone is offered in a draft, with England owning nothing in the empty world; the same
    // request as a suggestion gives nothing.
    EXPECT_EQ( Generator( SPRING, DRAFT ).GenerateForNation( Nat( "England" ), Prov( "bel" ), CExpressionSet() ).GetDemilitarizedZones().GetSize(), 1 );
    EXPECT_EQ( Generator( SPRING, SUGGESTION ).GenerateForNation( Nat( "England" ), Prov( "bel" ), CExpressionSet() ).GetSize(), 0 );

    const CExpressionGenerator Gen = Generator( SPRING );
    TNation* pEngland = Nat( "England" );
    TNation* pFrance = Nat( "France" );
    const CNationSet Group( pEngland, pFrance );
    // With the same nation on both sides the answer is a single debt, and no pact or alliance with
    // itself.
    CExpressionSet Debt = Gen.GenerateDeals( DefaultMap(), Group, pEngland, pEngland, CExpressionSet() );
    EXPECT_EQ( Debt.GetSize(), 1 );
    EXPECT_EQ( Debt.GetDebts().GetSize(), 1 );
    // Italy is not in the group, so there is no deal to offer it.
    EXPECT_EQ( Gen.GenerateDeals( DefaultMap(), Group, pEngland, Nat( "Italy" ), CExpressionSet() ).GetSize(), 0 );

    CExpressionSet Fresh = Gen.GenerateDeals( DefaultMap(), Group, pEngland, pFrance, CExpressionSet() );
    EXPECT_EQ( Fresh.GetAlliances().GetSize(), 2 );
    EXPECT_EQ( Fresh.GetNonAggressionPacts().GetSize(), 2 );
    // The map has 7 nations; leaving out the 2 in the group gives 5 possible targets.
    EXPECT_EQ( Fresh.GetOffensiveAlliances().GetSize(), 5 );

    CExpressionSet Existing;
    // One existing alliance suppresses both alliance variants, whereas an offensive alliance
    // suppresses just its own target: 5 - 1 = 4 remain. The pacts are not affected by either.
    Existing.AddAlliance( CAllianceExpression( false, false ) );
    Existing.AddOffensiveAlliance( COffensiveAllianceExpression( Nat( "Germany" ), false, false ) );
    CExpressionSet Rest = Gen.GenerateDeals( DefaultMap(), Group, pEngland, pFrance, Existing );
    EXPECT_EQ( Rest.GetAlliances().GetSize(), 0 );
    EXPECT_EQ( Rest.GetNonAggressionPacts().GetSize(), 2 );
    EXPECT_EQ( Rest.GetOffensiveAlliances().GetSize(), 4 );
}
