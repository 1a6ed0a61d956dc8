/*
 * Exercises CExpressionSet, the container that keeps negotiation expressions in one list per kind.
 * The first tests fix the rules for adding, removing and comparing, where duplicates are kept and
 * a retreat and a disband of one unit exclude each other. Others write a set and read it back, or
 * read damaged text and count the errors. The query tests derive numbers, orders, continuing terms
 * and disbands from the lists, and the last ones turn a set into a TOrderSet and back. Because
 * Includes ignores how often something is held, checks for equal content use it in both directions
 * or together with GetSize.
 */
#include "negotiationfixture.h"
#include "assertionguard.h"

#include <functional>

#include "foundation/keywordids.h"
#include "gamemodel/orderset.h"

using namespace negtest;

namespace
{
CDisbandExpression Disband( const char* pLocation, const char* pNation ) { return CDisbandExpression( U( pLocation, pNation ) ); }

// The dislodging move is always the French one from bur into pFrom, so two retreats built here are
// equal exactly when the three arguments match. pFrom is used twice, as the place the unit is
// driven from and as the attacker's destination.
CRetreatExpression Retreat( const char* pFrom, const char* pNation, const char* pTo )
{
    return CRetreatExpression( CDislodgedUnitExpression( Loc( pFrom ), Nat( pNation ), Mv( "bur", "France", pFrom ) ), Loc( pTo ) );
}

// Writes the set under the expression key and reads it into a fresh one. With pErrors the caller
// gets the number of read errors; without it the count is not reported.
CExpressionSet RoundTrip( const CExpressionSet& Set, bool bBinary, int* pErrors = nullptr )
{
    CBlob Blob = WriteKeyed( KW_expression, Set, bBinary );
    CExpressionSet Read;
    ReadKeyed( Blob, bBinary, Read, &DefaultMap(), pErrors );
    return Read;
}
} // namespace

TEST( ExpressionSet, AddRemoveAndDuplicates )
{
    CExpressionSet Set;
    EXPECT_EQ( Set.GetSize(), 0 );
    EXPECT_EQ( Set.GetOwner(), nullptr );
    // An empty set still writes its key and an empty block.
    EXPECT_EQ( Text( WriteKeyed( KW_expression, Set, false ) ), "expression={\n}\n" );

    Set.AddMove( Mv( "par", "France", "bur" ) );
    Set.AddMove( Mv( "par", "France", "bur" ) );
    Set.AddHold( CHoldExpression( U( "mun", "Germany" ) ) );
    // Adding does not merge equal expressions: two identical moves and one hold make three.
    EXPECT_EQ( Set.GetSize(), 3 );
    // The argument is a newly built move, so removal goes by value and not by address, and it
    // takes out one of the two equal moves.
    EXPECT_TRUE( Set.RemoveMove( Mv( "par", "France", "bur" ) ) );
    EXPECT_EQ( Set.GetMoves().GetSize(), 1 );

    // Removing what the set does not hold leaves it unchanged.
    const CExpressionSet Before( Set );
    EXPECT_FALSE( Set.RemoveMove( Mv( "par", "France", "pic" ) ) );
    EXPECT_FALSE( Set.RemoveAlliance( CAllianceExpression( false, false ) ) );
    // Works on Set through a pointer, and is used again further down after Set has changed.
    CExpressionRemover Remover( &Set );
    Mv( "mar", "France", "bur" ).Accept( Remover );
    EXPECT_EQ( Set.GetSize(), 2 );
    // Includes in one direction would miss an expression that only the other set has, so both
    // directions are asked.
    EXPECT_TRUE( Set.Includes( Before ) && Before.Includes( Set ) );

    // The remover takes one copy of an expression held twice.
    Set.AddMove( Mv( "par", "France", "bur" ) );
    Mv( "par", "France", "bur" ).Accept( Remover );
    EXPECT_EQ( Set.GetMoves().GetSize(), 1 );

    // Copies and assignment keep the owner; the text form does not carry it.
    Set.SetOwner( Nat( "France" ) );
    // Copy construction and assignment are separate operations, and either could drop the owner on
    // its own, so both are checked.
    CExpressionSet Copy( Set );
    CExpressionSet Assigned;
    Assigned = Set;
    EXPECT_EQ( Copy.GetOwner(), Nat( "France" ) );
    EXPECT_EQ( Assigned.GetOwner(), Nat( "France" ) );
    EXPECT_EQ( RoundTrip( Set, false ).GetOwner(), nullptr );
}

// A dislodged unit either retreats or disbands: the later of the two wins.
TEST( ExpressionSet, RetreatAndDisbandReplaceEachOther )
{
    CExpressionSet Set;
    // The disband and the retreat name the same English unit in bel, so adding the retreat takes
    // the disband out.
    Set.AddDisband( Disband( "bel", "England" ) );
    Set.AddRetreat( Retreat( "bel", "England", "hol" ) );
    EXPECT_EQ( Set.GetDisbands().GetSize(), 0 );
    EXPECT_EQ( Set.GetRetreats().GetSize(), 1 );

    // Retreats do not replace one another: after this line the set holds two for the same unit, to
    // hol and to pic.
    Set.AddRetreat( Retreat( "bel", "England", "pic" ) );
    Set.AddDisband( Disband( "bel", "England" ) );
    EXPECT_EQ( Set.GetRetreats().GetSize(), 1 ) << "one of the two retreats goes";
    // The single disband removed only one retreat, the one added last. The one to hol is still
    // there and is now the only entry.
    EXPECT_TRUE( Set.GetRetreats()[0].Equals( Retreat( "bel", "England", "hol" ) ) );
    EXPECT_EQ( Set.GetDisbands().GetSize(), 1 );

    // Reading goes through the adds, so the text keeps the later one.
    CBlob Blob = TextBlob( "expression = { retreat = { dislodged_unit = { location = \"ruh\" nation = \"Germany\" } destination = \"kie\" }"
                           " disband = { unit = { location = \"ruh\" nation = \"Germany\" } } }" );
    // The retreat in this text gives no dislodging move, so the disband is matched to it by the
    // unit alone.
    CExpressionSet Read;
    ReadKeyed( Blob, false, Read );
    EXPECT_EQ( Read.GetRetreats().GetSize(), 0 );
    EXPECT_EQ( Read.GetDisbands().GetSize(), 1 );
}

TEST( ExpressionSet, IntersectIncludesSubsetContains )
{
    CExpressionSet Twice;
    Twice.AddMove( Mv( "par", "France", "bur" ) );
    Twice.AddMove( Mv( "par", "France", "bur" ) );
    Twice.AddHold( CHoldExpression( U( "mun", "Germany" ) ) );
    CExpressionSet OneMove;
    OneMove.AddMove( Mv( "par", "France", "bur" ) );

    // Intersect keeps those expressions of Twice that OneMove also holds, without pairing them
    // off. Both copies of the move stay and the hold goes, which makes two and not one.
    EXPECT_EQ( Twice.Intersect( OneMove ).GetSize(), 2 );
    // Every expression of the argument is held: duplicates on either side
    // do not make it false.
    EXPECT_TRUE( Twice.Includes( OneMove ) );
    EXPECT_FALSE( Twice.IsMissingAnyOf( OneMove ) );
    EXPECT_TRUE( Twice.Includes( Twice ) );
    // Here the hold is what is missing; the second copy of the move would not matter.
    EXPECT_FALSE( OneMove.Includes( Twice ) );
    EXPECT_TRUE( Twice.Contains( CHoldExpression( U( "mun", "Germany" ) ) ) );
    EXPECT_FALSE( Twice.Contains( CHoldExpression( U( "par", "France" ) ) ) );
    // Contains looks for an expression in its own right. The French unit in par occurs inside the
    // moves, but no unit expression was added.
    EXPECT_FALSE( Twice.Contains( U( "par", "France" ) ) );

    // IsSubset leaves out debts and alliance-like agreements only.
    CExpressionSet Required = OneMove;
    // The debt and the alliance are not in Twice, and IsSubset must pass over them.
    Required.AddInDebt( CInDebtExpression( Nat( "Italy" ) ) );
    Required.AddAlliance( CAllianceExpression( true, false ) );
    // The call asks whether Twice holds what Required lists, not the reverse: Twice also has a
    // hold that Required lacks, and the answer is still true.
    EXPECT_TRUE( Twice.IsSubset( Required ) );
    Required.AddDemilitarized( CDemilitarizedExpression( Prov( "bel" ) ) );
    EXPECT_FALSE( Twice.IsSubset( Required ) );
    // An empty set requires nothing, so the answer is true.
    EXPECT_TRUE( Twice.IsSubset( CExpressionSet() ) );

    CExpressionSet United = OneMove.Union( Twice );
    // Union adds the lists without removing equal entries: one move plus two moves and a hold give
    // four.
    EXPECT_EQ( United.GetSize(), 4 );
}

// The text form lists kinds in listing order (disband before build,
// demilitarized before ownership) and reads back into the same kinds.
TEST( ExpressionSet, TextFormOrderAndRoundTrip )
{
    // The kinds are added in an order that differs from the listing order, with the unit last, so
    // text written in order of adding would fail the checks below.
    CExpressionSet Set;
    Set.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( "bel" ), Nat( "France" ) ) );
    Set.AddBuild( CBuildExpression( U( "par", "France" ) ) );
    Set.AddDemilitarized( CDemilitarizedExpression( Prov( "ruh" ) ) );
    Set.AddDisband( Disband( "mun", "Germany" ) );
    Set.AddUnit( U( "lon", "England" ) );
    const std::string Written = Text( WriteKeyed( KW_expression, Set, false ) );
    // The disband block contains a nested unit key too, but that comes after "disband=". The check
    // therefore holds only if the standalone unit is written first.
    EXPECT_LT( Written.find( "unit=" ), Written.find( "disband=" ) );
    EXPECT_LT( Written.find( "disband=" ), Written.find( "build=" ) );
    EXPECT_LT( Written.find( "demilitarized=" ), Written.find( "supply_center_ownership=" ) );
    for ( bool bBinary : { false, true } )
    {
        // Starts at -1 so that a count that was never filled in cannot pass for zero errors.
        int nErrors = -1;
        CExpressionSet Read = RoundTrip( Set, bBinary, &nErrors );
        EXPECT_EQ( nErrors, 0 );
        EXPECT_EQ( Read.GetSize(), 5 );
        EXPECT_TRUE( Read.Includes( Set ) && Set.Includes( Read ) );
        EXPECT_EQ( Read.GetBuilds().GetSize(), 1 );
        EXPECT_EQ( Read.GetUnits().GetSize(), 1 );
    }

    // A key that is no kind is dropped with its nested block; reading goes on.
    CBlob Odd = TextBlob( "expression = { weird = { unit = { location = \"par\" } } hold = { unit = { location = \"mun\" nation = \"Germany\" } } "
                          "move = 3 }" );
    CExpressionSet Read;
    int nOddErrors = 0;
    ReadKeyed( Odd, false, Read, &DefaultMap(), &nOddErrors );
    // One error is for the unknown key weird, the other for move, which has a number where a block
    // belongs.
    EXPECT_EQ( nOddErrors, 2 );
    // Only the hold remains: the unit inside weird does not slip into the set, and "move = 3" does
    // not leave an empty move behind.
    EXPECT_EQ( Read.GetSize(), 1 );
    EXPECT_EQ( Read.GetHolds().GetSize(), 1 );

    // Values of the wrong shape are recorded and passed over; the entries
    // after them are still read.
    CBlob Garbled = TextBlob( "expression = { unit = { location = } move = { destination = { x = { } } maymovebyconvoy = { } }"
                              " hold = { unit = { location = \"mun\" nation = \"Germany\" } } }"
                              " after = 1" );
    CExpressionSet FromGarbled;
    int nErrors = 0;
    ReadKeyed( Garbled, false, FromGarbled, &DefaultMap(), &nErrors );
    // Only the presence of errors is fixed here, since one damaged value may be counted more than
    // once.
    EXPECT_GT( nErrors, 0 );
    EXPECT_EQ( FromGarbled.GetHolds().GetSize(), 1 );
    // A unit or move whose block was opened is added even though its fields could not be read; the
    // bad fields keep their defaults. This differs from "move = 3" above, which has no block and
    // adds nothing.
    EXPECT_EQ( FromGarbled.GetUnits().GetSize(), 1 );
    EXPECT_EQ( FromGarbled.GetMoves().GetSize(), 1 );
}

TEST( ExpressionSetQueries, CountsAndAdjustment )
{
    CExpressionSet Set;
    for ( const char* pCentre : { "ber", "kie", "mun" } )
        Set.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( pCentre ), Nat( "Germany" ) ) );
    for ( const char* pLocation : { "ber", "kie_c", "mun", "ruh" } )
        Set.AddUnit( U( pLocation, "Germany" ) );
    Set.AddDislodgedUnit( CDislodgedUnitExpression( Loc( "hol" ), Nat( "Germany" ), Mv( "bel", "France", "hol" ) ) );
    // Centres minus units, with dislodged units counted too: 3 - (4 + 1) = -2. A negative result
    // is the number of units to disband.
    EXPECT_EQ( Set.GetAdjustment( Nat( "Germany" ) ), -2 );
    Set.AddDisband( Disband( "ruh", "Germany" ) );
    // A disband already in the set pays off one of the two owed, so -2 becomes -1.
    EXPECT_EQ( Set.GetAdjustment( Nat( "Germany" ) ), -1 );
    EXPECT_EQ( Set.GetAdjustment( Nat( "Italy" ) ), 0 );

    // The first unit found in a province decides.
    CExpressionSet Board;
    Board.AddUnit( U( "bel", "France" ) );
    Board.AddDislodgedUnit( CDislodgedUnitExpression( Loc( "bel" ), Nat( "England" ), Mv( "bur", "France", "bel" ) ) );
    EXPECT_TRUE( Board.HasUnitInProvince( Prov( "bel" ) ) );
    // The dislodged English unit is in bel as well, but the French one is found first, so asking
    // for England gives false.
    EXPECT_FALSE( Board.HasUnitInProvince( Prov( "bel" ), Nat( "England" ) ) );
    EXPECT_TRUE( Board.HasUnitAtLocation( Loc( "bel" ), Nat( "France" ) ) );
    EXPECT_FALSE( Board.HasUnitInProvince( Prov( "hol" ) ) );
}

TEST( ExpressionSetQueries, OrdersByProvinceAreTheSameEverywhere )
{
    CExpressionSet Set;
    Set.AddHold( CHoldExpression( U( "par", "France" ) ) );
    Set.AddMove( Mv( "par", "France", "bur" ) );
    Set.AddMove( Mv( "mun", "Germany", "ruh" ) );
    Set.AddRetreat( Retreat( "hol", "Germany", "kie" ) );
    // The move wins over the hold although the hold was added first. Comparing addresses also
    // shows that the result points to the set's own expression and not to a copy.
    EXPECT_EQ( Set.FindOrderInProvince( Prov( "par" ) ), &Set.GetMoves()[0] );

    // However often it is asked, a province with two orders gives the one
    // FindOrderInProvince gives.
    for ( int nTry = 0; nTry < 20; ++nTry )
    {
        TProvinceArray<const CExpression*> Orders = Set.GetOrdersByProvince();
        EXPECT_EQ( Orders[Prov( "par" )], &Set.GetMoves()[0] );
        EXPECT_EQ( Orders[Prov( "mun" )], &Set.GetMoves()[1] );
        // A retreat is filed under the province the unit has to leave, not under the one it goes
        // to.
        EXPECT_EQ( Orders[Prov( "hol" )], &Set.GetRetreats()[0] );
        // A province that is only the destination of a move has no order of its own.
        EXPECT_EQ( Orders[Prov( "bur" )], nullptr );
    }
}

TEST( ExpressionSetQueries, ContinuingTerms )
{
    // Five terms go in and two come out. The pact, which is not ending, and the centre ownership
    // continue; the move does not.
    CExpressionSet Set;
    // Permanent and ending at once: the ending flag decides, so this alliance is dropped.
    Set.AddAlliance( CAllianceExpression( true, true ) );
    Set.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    Set.AddMove( Mv( "par", "France", "bur" ) );
    Set.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( "bel" ), Nat( "France" ) ) );
    Set.AddOffensiveAlliance( COffensiveAllianceExpression( Nat( "Italy" ), false, true ) );
    Set.SetOwner( Nat( "France" ) );
    CExpressionSet Terms = Set.GetContinuingTerms();
    EXPECT_EQ( Terms.GetSize(), 2 );
    EXPECT_EQ( Terms.GetNonAggressionPacts().GetSize(), 1 );
    EXPECT_EQ( Terms.GetSupplyCenterOwnerships().GetSize(), 1 );
    // The owner was set on Set, but the returned terms start without one.
    EXPECT_EQ( Terms.GetOwner(), nullptr );
}

// Farthest from home first, fleets before armies at one distance; never
// more than owed, never a unit twice.
TEST( ExpressionSetQueries, AutomaticDisbands )
{
    CExpressionSet Set;
    Set.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( "lon" ), Nat( "England" ) ) );
    Set.AddUnit( U( "lon", "England" ) );
    // One centre and one unit balance, so nothing is owed and the result is empty.
    EXPECT_EQ( Set.MakeAutomaticDisbands( Nat( "England" ) ).GetSize(), 0 );

    // One fleet and one army both two steps from home: the fleet goes.
    Set.AddUnit( U( "hel", "England" ) );
    Set.AddUnit( U( "bel", "England" ) );
    // One centre against three units, 1 - 3 = -2. The next line must owe exactly two for the order
    // of the disbands to mean anything.
    ASSERT_EQ( Set.GetAdjustment( Nat( "England" ) ), -2 );
    CExpressionSet Disbands = Set.MakeAutomaticDisbands( Nat( "England" ) );
    ASSERT_EQ( Disbands.GetSize(), 2 );
    // Both hel and bel have to go and lon stays, as it is at home; the fleet in hel comes first in
    // the list.
    EXPECT_TRUE( Disbands.GetDisbands()[0].Equals( Disband( "hel", "England" ) ) ) << Narrow( Disbands.GetDisbands()[0].ToText() );

    // An army farther away goes before the fleet.
    Set.AddUnit( U( "mos", "England" ) );
    Disbands = Set.MakeAutomaticDisbands( Nat( "England" ) );
    // The fourth unit raises the debt to three, 1 - 4 = -3, which again leaves only lon.
    ASSERT_EQ( Disbands.GetSize(), 3 );
    EXPECT_TRUE( Disbands.GetDisbands()[0].Equals( Disband( "mos", "England" ) ) );

    // A unit that already has its disband is not disbanded again, and no
    // more than the eligible units are returned.
    Set.AddDisband( Disband( "mos", "England" ) );
    Disbands = Set.MakeAutomaticDisbands( Nat( "England" ) );
    // The disband for mos counts as paid, 1 - 4 + 1 = -2, and the two still owed fall on hel and
    // bel.
    EXPECT_EQ( Disbands.GetSize(), 2 );
    EXPECT_FALSE( Disbands.Contains( Disband( "mos", "England" ) ) );
    Set.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Prov( "edi" ), Nat( "Russia" ) ) );
    // The centre in edi belongs to Russia, so England still has one. With three dislodged units it
    // owes five, 1 - (4 + 3) + 1 = -5, more than there are units left to choose from.
    for ( int i = 0; i < 3; ++i )
        Set.AddDislodgedUnit( CDislodgedUnitExpression( Loc( "hol" ), Nat( "England" ), Mv( "bel", "France", "hol" ) ) );
    Disbands = Set.MakeAutomaticDisbands( Nat( "England" ) );
    EXPECT_EQ( Disbands.GetSize(), 3 ) << "lon, hel, bel: dislodged units are not disbanded here";
}

TEST( ExpressionSetBoard, MakeOrderSetAndResults )
{
    CExpressionSet Set;
    Set.AddUnit( U( "par", "France" ) );
    Set.AddUnit( U( "bre_c", "France" ) );
    Set.AddMove( Mv( "par", "France", "bur" ) );
    Set.AddRetreat( Retreat( "bre_c", "France", "mao" ) );
    // Units are placed and orders attached to them. The move reaches par, while the retreat leaves
    // the unit in bre without an order.
    TOrderSet Board = Set.MakeOrderSet( &DefaultMap() );
    EXPECT_EQ( Board.GetUnit( Prov( "par" ) ).GetOrder().GetType(), TPalandryOrder::MOVE );
    EXPECT_EQ( Board.GetUnit( Prov( "bre" ) ).GetOrder().GetType(), TPalandryOrder::NO_ORDER );
    EXPECT_EQ( Board.GetUnit( Prov( "bre" ) ).GetNation(), Nat( "France" ) );

    // A unit that stands nowhere (a block without its location) has no
    // entry: it must not take the place of the map's first province.
    TProvince* pFirst = DefaultMap().GetProvinces().front();
    // The check below depends on this: the first province has the same id as the null province, so
    // a unit without a location would land in its slot if it were entered by id.
    ASSERT_EQ( pFirst->GetId(), TMap::GetNullProvince()->GetId() );
    TLocation* pFirstLocation = pFirst->GetLocations().front();
    CExpressionSet WithNowhere;
    WithNowhere.AddUnit( CUnitExpression( pFirstLocation, Nat( "Italy" ) ) );
    // Added after the Italian unit on purpose: if it were entered, it would overwrite that unit
    // with the null nation.
    WithNowhere.AddUnit( CUnitExpression() );
    WithNowhere.AddHold( CHoldExpression( CUnitExpression( pFirstLocation, Nat( "Italy" ) ) ) );
    // A move without a unit location. Moves win over holds in one province, so it would push out
    // the Italian hold if it were filed under the first province.
    WithNowhere.AddMove( CMoveExpression() );
    TOrderSet FirstBoard = WithNowhere.MakeOrderSet( &DefaultMap() );
    EXPECT_EQ( FirstBoard.GetUnit( pFirst ).GetNation(), Nat( "Italy" ) );
    EXPECT_EQ( FirstBoard.GetUnit( pFirst ).GetOrder().GetType(), TPalandryOrder::HOLD_ORDER );
    // The lookup by province must leave out the same move, so the hold is what it finds.
    EXPECT_EQ( WithNowhere.GetOrdersByProvince()[pFirst], &WithNowhere.GetHolds()[0] );

    // Builds a new set from the board. Units and the move come back as expressions, equal to those
    // that went in.
    CExpressionSet Results = CExpressionSet::AddOrderSetResults( Board );
    EXPECT_EQ( Results.GetUnits().GetSize(), 2 );
    ASSERT_EQ( Results.GetMoves().GetSize(), 1 );
    EXPECT_TRUE( Results.GetMoves()[0].Equals( Mv( "par", "France", "bur" ) ) );
    // No ownership was ever added to Set, so these counts come from the board made for the default
    // map.
    EXPECT_EQ( Results.GetNoOfSupplyCenters( Nat( "France" ) ), 3 );
    EXPECT_EQ( Results.GetNoOfSupplyCenters( Nat( "Russia" ) ), 4 );

}

// An order described by names: the unit and its order. Targets of supports
// and convoys are provinces (their first location); the move they name may
// go by convoy; the flag is the plain move's.
TEST( ExpressionSetBoard, AddOrderByType )
{
    // One order described by names, with the set it should produce. For supports and convoys
    // pTarget1 is where the other unit stands and pTarget2 where it is going; a plain move uses
    // only pTarget1.
    struct SCase
    {
        int nType;
        const char* pLocation;
        const char* pTarget1;
        const char* pTarget2;
        bool bByConvoy;
        // A function, so that the set is built when its case runs. It returns the order alone, and
        // the loop adds the unit.
        std::function<CExpressionSet()> Expected;
    };
    // Supports and convoys pass false for bByConvoy, yet the move inside the offensive support and
    // the convoy is expected with the flag set. Only the MOVE case hands its own flag on. The last
    // type, 0, stands for no order at all.
    const SCase Cases[] = {
        { TPalandryOrder::HOLD_ORDER, "mun", "", "", false,
          [] { CExpressionSet S; S.AddHold( CHoldExpression( U( "mun", "Germany" ) ) ); return S; } },
        { TPalandryOrder::MOVE, "kie_c", "den_c", "", true,
          [] { CExpressionSet S; S.AddMove( Mv( "kie_c", "Germany", "den_c", true ) ); return S; } },
        { TPalandryOrder::OFFENSIVE_SUPPORT, "mun", "ber", "sil", false,
          [] { CExpressionSet S; S.AddOffensiveSupport( COffensiveSupportExpression( U( "mun", "Germany" ), Mv( "ber", "Germany", "sil", true ) ) ); return S; } },
        { TPalandryOrder::DEFENSIVE_SUPPORT, "mun", "ber", "", false,
          [] { CExpressionSet S; S.AddDefensiveSupport( CDefensiveSupportExpression( U( "mun", "Germany" ), U( "ber", "Germany" ) ) ); return S; } },
        { TPalandryOrder::CONVOY, "hel", "kie", "den", false,
          [] { CExpressionSet S; S.AddConvoy( CConvoyExpression( U( "hel", "Germany" ), Mv( "kie", "Germany", "den", true ) ) ); return S; } },
        { 0, "mun", "", "", false, [] { return CExpressionSet(); } },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.nType );
        CExpressionSet ByName;
        // Only one nation is passed, so the supported or convoyed unit is taken to be German as
        // well.
        ByName.AddOrderByType( &DefaultMap(), CString( "Germany" ), CString( Case.pLocation ), Case.nType, CString( Case.pTarget1 ),
                               CString( Case.pTarget2 ), Case.bByConvoy );
        CExpressionSet Expected = Case.Expected();
        // The unit is expected in every case; for type 0 it is the whole result.
        Expected.AddUnit( U( Case.pLocation, "Germany" ) );
        // Includes does not notice extra expressions in ByName, so the sizes have to agree as
        // well.
        EXPECT_EQ( ByName.GetSize(), Expected.GetSize() );
        EXPECT_TRUE( ByName.Includes( Expected ) ) << Narrow( Expected.GetAll().back()->ToText() );
    }
}
