/*
 * Exercises single negotiation expressions of the 17 kinds: writing and reading, visiting,
 * comparing, order records and displayed texts. OneOfEachKind supplies a filled-in sample list
 * that several tests walk, so a new kind needs an entry there and a slot in CountingVisitor. In
 * the round trip an expression goes through WriteKeyed into a blob, ReadExpression builds a second
 * object from it, and Equals and a second writing compare the two. The reading tests feed
 * handwritten text instead, to pin what is tolerated and what throws. The last tests check what an
 * expression does to a TOrderSet and which wording it gives for a stage.
 */
#include "negotiationfixture.h"
#include "assertionguard.h"

#include <functional>
#include <vector>

#include "foundation/keywordids.h"
#include "gamemodel/orderset.h"

using namespace negtest;

namespace
{
// One filled-in expression of every kind, with coasts, flags and nesting.
std::vector<std::unique_ptr<CExpression>> OneOfEachKind()
{
    // The tests below rely on exactly one entry per kind: the visitor test expects 17 counters at
    // 1, and the round trip test rejects a keyword that comes up twice.
    std::vector<std::unique_ptr<CExpression>> All;
    const CMoveExpression Attack = Mv( "bre_c", "France", "eng", false );
    // Used for the dislodged unit and again inside the retreat. The retreat is the deepest sample:
    // it holds a dislodged unit, which holds the attacking move, which holds a unit.
    const CDislodgedUnitExpression Dislodged( Loc( "eng" ), Nat( "England" ), Attack );
    All.push_back( std::make_unique<CUnitExpression>( U( "stp_sc", "Russia" ) ) );
    All.push_back( std::make_unique<CHoldExpression>( U( "vie", "Austria" ) ) );
    // The convoy flag is set here because false is also what a missing key reads as; a flag lost
    // in writing would otherwise go unnoticed.
    All.push_back( std::make_unique<CMoveExpression>( Mv( "lon", "England", "bel", true ) ) );
    All.push_back( std::make_unique<COffensiveSupportExpression>( U( "bur", "France" ), Mv( "par", "France", "pic" ) ) );
    All.push_back( std::make_unique<CDefensiveSupportExpression>( U( "mun", "Germany" ), U( "ber", "Germany" ) ) );
    All.push_back( std::make_unique<CConvoyExpression>( U( "nth", "England" ), Mv( "lon", "England", "nwy", true ) ) );
    All.push_back( std::make_unique<CDislodgedUnitExpression>( Dislodged ) );
    All.push_back( std::make_unique<CRetreatExpression>( Dislodged, Loc( "iri" ) ) );
    All.push_back( std::make_unique<CBuildExpression>( U( "bul_ec", "Turkey" ) ) );
    All.push_back( std::make_unique<CDisbandExpression>( U( "nap", "Italy" ) ) );
    All.push_back( std::make_unique<CBounceExpression>( Prov( "gal" ) ) );
    All.push_back( std::make_unique<CSupplyCenterOwnershipExpression>( Prov( "bel" ), Nat( "France" ) ) );
    All.push_back( std::make_unique<CDemilitarizedExpression>( Prov( "tyr" ) ) );
    All.push_back( std::make_unique<CInDebtExpression>( Nat( "Italy" ) ) );
    // The three agreements carry different flag pairs (true/false, false/true, true/true), so a
    // flag that is lost or lands in the other one's place makes the copy differ.
    All.push_back( std::make_unique<CAllianceExpression>( true, false ) );
    All.push_back( std::make_unique<COffensiveAllianceExpression>( Nat( "Turkey" ), false, true ) );
    All.push_back( std::make_unique<CNonAggressionPactExpression>( true, true ) );
    return All;
}

// Gives every Visit overload its own counter. Which index belongs to which kind does not matter,
// only that no two overloads share one, because the test compares the whole vector with ones.
class CountingVisitor : public CExpressionVisitor
{
public:
    // A default member initializer cannot use plain parentheses, and braces around 17 and 0 would
    // make a vector of two elements, hence the copy form that yields 17 zeros.
    std::vector<int> Calls = std::vector<int>( 17, 0 );
    void Visit( const CNonAggressionPactExpression& ) override { ++Calls[0]; }
    void Visit( const COffensiveAllianceExpression& ) override { ++Calls[1]; }
    void Visit( const CAllianceExpression& ) override { ++Calls[2]; }
    void Visit( const CInDebtExpression& ) override { ++Calls[3]; }
    void Visit( const CSupplyCenterOwnershipExpression& ) override { ++Calls[4]; }
    void Visit( const CBounceExpression& ) override { ++Calls[5]; }
    void Visit( const CDemilitarizedExpression& ) override { ++Calls[6]; }
    void Visit( const CDisbandExpression& ) override { ++Calls[7]; }
    void Visit( const CBuildExpression& ) override { ++Calls[8]; }
    void Visit( const CRetreatExpression& ) override { ++Calls[9]; }
    void Visit( const CConvoyExpression& ) override { ++Calls[10]; }
    void Visit( const CHoldExpression& ) override { ++Calls[11]; }
    void Visit( const CDefensiveSupportExpression& ) override { ++Calls[12]; }
    void Visit( const COffensiveSupportExpression& ) override { ++Calls[13]; }
    void Visit( const CMoveExpression& ) override { ++Calls[14]; }
    void Visit( const CDislodgedUnitExpression& ) override { ++Calls[15]; }
    void Visit( const CUnitExpression& ) override { ++Calls[16]; }
};
} // namespace

// Every kind: created by its keyword, written in both encodings, read back
// equal, and written again to the same bytes.
TEST( ExpressionKinds, RoundTripInBothEncodings )
{
    // Collects the keyword of each sample so that the check after the loop can find two kinds
    // answering with the same one.
    std::vector<int> Seen;
    for ( const auto& pOriginal : OneOfEachKind() )
    {
        const int nKind = pOriginal->GetTypeKeyword();
        // All kinds run through the same assertions, so the keyword in the trace is what tells
        // which one failed.
        SCOPED_TRACE( nKind );
        std::unique_ptr<CExpression> pEmpty( CreateExpression( nKind ) );
        // Must be an ASSERT: the next line dereferences the pointer, and an EXPECT would carry on
        // with null.
        ASSERT_TRUE( pEmpty );
        EXPECT_EQ( pEmpty->GetTypeKeyword(), nKind );
        Seen.push_back( nKind );
        for ( bool bBinary : { false, true } )
        {
            CBlob Written = WriteKeyed( nKind, *pOriginal, bBinary );
            auto pRead = ReadExpression( Written, bBinary );
            ASSERT_TRUE( pRead );
            EXPECT_EQ( pRead->GetTypeKeyword(), nKind );
            // Equality is asked from both sides because each call runs the Equals of the object on
            // its left.
            EXPECT_TRUE( pRead->Equals( *pOriginal ) );
            EXPECT_TRUE( pOriginal->Equals( *pRead ) );
            CBlob Again = WriteKeyed( nKind, *pRead, bBinary );
            // Comparing the bytes does not depend on Equals, so a field that Equals overlooks but
            // the writer emits still shows up here.
            EXPECT_TRUE( Again == Written ) << Text( Written ) << "\n--- again ---\n" << Text( Again );
        }
        std::unique_ptr<CExpression> pClone( pOriginal->Clone() );
        // A clone has to be a separate object, since pClone and the list each own and delete
        // theirs.
        EXPECT_NE( pClone.get(), pOriginal.get() );
        EXPECT_TRUE( pClone->Equals( *pOriginal ) );
    }
    // std::unique only detects equal neighbours, so the keywords are sorted first. It returns the
    // end iterator exactly when it dropped nothing.
    std::sort( Seen.begin(), Seen.end() );
    EXPECT_EQ( std::unique( Seen.begin(), Seen.end() ), Seen.end() ) << "each kind once";
    // Keywords that name no single expression give null instead of an exception: the key of a
    // whole set, the key of a field, and zero.
    EXPECT_EQ( CreateExpression( KW_expression ), nullptr );
    EXPECT_EQ( CreateExpression( KW_location ), nullptr );
    EXPECT_EQ( CreateExpression( 0 ), nullptr );
}

TEST( ExpressionKinds, EachKindReachesItsOwnVisit )
{
    // One visitor collects over the whole list. If a kind passed itself on as another one, its own
    // counter would stay 0 and the other would reach 2.
    CountingVisitor Visitor;
    for ( const auto& pExpression : OneOfEachKind() )
        pExpression->Accept( Visitor );
    EXPECT_EQ( Visitor.Calls, std::vector<int>( 17, 1 ) );
}

// The fields are written in the fixed order, nested blocks under role keys.
TEST( ExpressionText, FieldOrderAndNesting )
{
    // ToText gives the bare block without the kind's keyword. Each nested level is indented by
    // four spaces, but the outermost fields are not.
    const COffensiveSupportExpression Support( U( "bur", "France" ), Mv( "par", "France", "pic" ) );
    EXPECT_EQ( Narrow( Support.ToText() ),
               "{\n"
               "unit={\n"
               "    location=\"bur\"\n"
               "    nation=\"France\"\n"
               "}\n"
               "move={\n"
               "    unit={\n"
               "        location=\"par\"\n"
               "        nation=\"France\"\n"
               "    }\n"
               "    destination=\"pic\"\n"
               "    maymovebyconvoy=no\n"
               "}\n"
               "}\n" );
    // The constructor takes the target first, yet the text puts it last, after the two flags.
    const COffensiveAllianceExpression Alliance( Nat( "Turkey" ), true, false );
    EXPECT_EQ( Narrow( Alliance.ToText() ), "{\npermanent=yes\nending=no\ntarget=\"Turkey\"\n}\n" );
}

// Equals answers exactly what comparing the written texts answers.
TEST( ExpressionEquals, AgreesWithTextComparison )
{
    // With the eight additions the list has 25 entries, and the loops compare all 625 ordered
    // pairs, including each entry with itself.
    std::vector<std::unique_ptr<CExpression>> All = OneOfEachKind();
    // Differs from the sample move only in the convoy flag, while the next entry equals that
    // sample in every field. So the list holds a near miss as well as two separate objects that
    // must compare equal.
    All.push_back( std::make_unique<CMoveExpression>( Mv( "lon", "England", "bel", false ) ) );
    All.push_back( std::make_unique<CMoveExpression>( Mv( "lon", "England", "bel", true ) ) );
    All.push_back( std::make_unique<CHoldExpression>( U( "lon", "England" ) ) );
    // These two units differ from the sample stp_sc unit of Russia in one field each, first the
    // coast and then the nation.
    All.push_back( std::make_unique<CUnitExpression>( U( "stp_nc", "Russia" ) ) );
    All.push_back( std::make_unique<CUnitExpression>( U( "stp_sc", "Turkey" ) ) );
    All.push_back( std::make_unique<CAllianceExpression>( true, true ) );
    // Default-built expressions have no location or nation, so Equals and the writer must both
    // cope with null fields.
    All.push_back( std::make_unique<CUnitExpression>() );
    All.push_back( std::make_unique<CMoveExpression>() );
    // The keyed text is needed for the comparison: a hold and a disband of one unit have the same
    // inner block, and only the keyword in front tells them apart.
    for ( const auto& pA : All )
        for ( const auto& pB : All )
            EXPECT_EQ( pA->Equals( *pB ), pA->ToKeyedText() == pB->ToKeyedText() )
                << Narrow( pA->ToKeyedText() ) << " vs " << Narrow( pB->ToKeyedText() );

    // Separately built moves with the same fields are equal; a hold and a
    // move of the same unit are not; the convoy flag matters.
    EXPECT_TRUE( Mv( "lon", "England", "bel" ).Equals( Mv( "lon", "England", "bel" ) ) );
    EXPECT_FALSE( Mv( "lon", "England", "bel" ).Equals( Mv( "lon", "England", "bel", true ) ) );
    EXPECT_FALSE( CHoldExpression( U( "lon", "England" ) ).Equals( Mv( "lon", "England", "bel" ) ) );
}

// A block without some keys keeps the defaults: null nation, flags false;
// keys nobody knows, also nested blocks, are passed over without an error;
// a key given twice keeps the value read last.
TEST( ExpressionRead, MissingUnknownAndRepeatedKeys )
{
    CBlob Unit = TextBlob( "unit = { location = \"lon\" }" );
    auto pUnit = ReadExpression( Unit, false );
    // The cast is unchecked. It relies on the unit key having made ReadExpression build a
    // CUnitExpression.
    EXPECT_EQ( static_cast<CUnitExpression&>( *pUnit ).GetNation(), TNation::Null() );

    CBlob Move = TextBlob( "move = { unit = { location = \"lon\" nation = \"England\" } destination = \"wal\" }" );
    auto pMove = ReadExpression( Move, false );
    EXPECT_FALSE( static_cast<CMoveExpression&>( *pMove ).GetMayMoveByConvoy() );
    CBlob Pact = TextBlob( "non_aggression_pact = { }" );
    auto pPact = ReadExpression( Pact, false );
    EXPECT_FALSE( static_cast<CNonAggressionPactExpression&>( *pPact ).IsPermanent() );
    EXPECT_FALSE( static_cast<CNonAggressionPactExpression&>( *pPact ).IsEnding() );

    // The unknown entries are a plain value, a nested block inside unit, and one beside it. If
    // skipping stopped at the first closing brace, the later keys would be read at the wrong level
    // and the destination would be lost.
    CBlob Odd = TextBlob( "move = { colour = 5 unit = { location = \"lon\" nation = \"England\" junk = { a = { b = 1 } c = { } } }"
                          " mystery = { x = { y = { } } } destination = \"wal\" destination = \"yor\""
                          " maymovebyconvoy = no maymovebyconvoy = yes }" );
    // Uses the parser directly instead of ReadExpression so that its error state can be asked
    // afterwards.
    auto pParser = MakeParser( Odd, false );
    // Steps onto the first entry, the move, before ReadObject fills Read from its block.
    pParser->Advance();
    CMoveExpression Read;
    pParser->ReadObject( Read );
    EXPECT_TRUE( pParser->HasNoErrors() ) << Narrow( pParser->GetErrorText() );
    EXPECT_TRUE( Read.Equals( Mv( "lon", "England", "yor", true ) ) ) << Narrow( Read.ToText() );

    // A repeated embedded block replaces the whole member.
    CBlob Twice = TextBlob( "hold = { unit = { location = \"lon\" nation = \"England\" } unit = { location = \"par\" } }" );
    // The second unit block names no nation. The result has the null nation and not England left
    // over from the first block, so the two are not merged.
    auto pHold = ReadExpression( Twice, false );
    EXPECT_TRUE( pHold->Equals( CHoldExpression( CUnitExpression( Loc( "par" ), TNation::Null() ) ) ) );
}

// Unlike unknown keys, which are skipped, a name that cannot be resolved ends the read with a
// CException.
TEST( ExpressionRead, NamesTheMapLacksOrNoMapFailTheRead )
{
    CBlob Unknown = TextBlob( "unit = { location = \"lon\" nation = \"Atlantis\" }" );
    // Written as try and catch instead of EXPECT_THROW because the message has to name the nation
    // that was not found.
    try
    {
        ReadExpression( Unknown, false );
        FAIL() << "no exception";
    }
    catch ( const CException& e )
    {
        EXPECT_NE( Narrow( e.GetDescription() ).find( "Unknown nation: Atlantis" ), std::string::npos );
    }
    // The escape puts a real line break inside the quoted name; the bounce below has a quote in
    // the middle of its name. Neither may pass as a province or location.
    CBlob BadLocation = TextBlob( "move = { destination = \"lon\ndon\" }" );
    EXPECT_THROW( ReadExpression( BadLocation, false ), CException );
    CBlob Quoted = TextBlob( "bounce = { province = \"lo\"n\" }" );
    EXPECT_THROW( ReadExpression( Quoted, false ), CException );

    // The names are ones the default map knows, so the failure comes from passing null as the map.
    CBlob NoMap = TextBlob( "unit = { location = \"lon\" nation = \"England\" }" );
    EXPECT_THROW( ReadExpression( NoMap, false, nullptr ), CException );
}

TEST( ExpressionAccessors, UnitProvinceAndOrderRecords )
{
    // A bare unit is no order and answers null although it has a location. Orders answer with the
    // province the unit stands in: stp for a move from stp_sc, and eng, not iri, for the retreat.
    EXPECT_EQ( U( "lon", "England" ).GetUnitProvince(), nullptr );
    EXPECT_EQ( Mv( "stp_sc", "Russia", "bot" ).GetUnitProvince(), Prov( "stp" ) );
    const CDislodgedUnitExpression Dislodged( Loc( "eng" ), Nat( "England" ), Mv( "bre_c", "France", "eng" ) );
    EXPECT_EQ( CRetreatExpression( Dislodged, Loc( "iri" ) ).GetUnitProvince(), Prov( "eng" ) );
    EXPECT_EQ( CBounceExpression( Prov( "gal" ) ).GetUnitProvince(), nullptr );

    // The units are put on the board first, since the orders added below are looked up through the
    // unit in its province.
    TOrderSet Board( &DefaultMap() );
    Board.SetUnit( TUnit( Nat( "France" ), Loc( "bur" ) ) );
    Board.SetUnit( TUnit( Nat( "Russia" ), Loc( "stp_sc" ) ) );
    COffensiveSupportExpression( U( "bur", "France" ), Mv( "par", "France", "pic" ) ).AddToOrderSet( Board );
    const TPalandryOrder& Support = Board.GetUnit( Prov( "bur" ) ).GetOrder();
    EXPECT_EQ( Support.GetType(), TPalandryOrder::OFFENSIVE_SUPPORT );
    // No unit was placed in par, and the support still records it as the supported province.
    EXPECT_EQ( Support.GetSupportedUnit(), Prov( "par" ) );
    EXPECT_EQ( Support.GetTarget(), Prov( "pic" ) );
    Mv( "stp_sc", "Russia", "bot", true ).AddToOrderSet( Board );
    const TPalandryOrder& Move = Board.GetUnit( Prov( "stp" ) ).GetOrder();
    EXPECT_EQ( Move.GetType(), TPalandryOrder::MOVE );
    // A move keeps its destination as a location, so a coast can be told apart, whereas the
    // support target above is only a province.
    EXPECT_EQ( Move.GetDestination(), Loc( "bot" ) );
    EXPECT_TRUE( Move.IsViaConvoy() );
    // A build gives no order to a unit on the board, so par still reads as NO_ORDER afterwards.
    CBuildExpression( U( "par", "France" ) ).AddToOrderSet( Board );
    EXPECT_EQ( Board.GetUnit( Prov( "par" ) ).GetOrder().GetType(), TPalandryOrder::NO_ORDER );
}

TEST( ExpressionTexts, StageDependentTitlesAndArguments )
{
    // Has to exist before the first text is asked for: the unknown-stage cases below raise an
    // assertion, which this object records for the check at the end.
    CExpectAssertions Provoked;
    const CMoveExpression Convoyed = Mv( "lon", "England", "bel", true );
    EXPECT_EQ( Render( Convoyed.GetTitle( Context( DRAFT ) ) ), "DRAFT MOVE (by convoy)" );
    EXPECT_EQ( Render( Mv( "lon", "England", "bel" ).GetTitle( Context( IMAGINATION ) ) ), "IMAGINE MOVE" );
    EXPECT_EQ( Render( Mv( "lon", "England", "bel" ).GetExplanation( Context( DRAFT ) ) ), "This will draft a move from lon to bel." );
    // A move has a title for the imagination stage, but a hold has none and falls back to the
    // unknown-stage text.
    EXPECT_EQ( Render( CHoldExpression( U( "lon", "England" ) ).GetTitle( Context( IMAGINATION ) ) ),
               "Unknown stage, report to Ostrell support" );
    const CDefensiveSupportExpression Defend( U( "mun", "Germany" ), U( "ber", "Germany" ) );
    // A real order says it orders; only a draft says it drafts.
    EXPECT_EQ( Render( Defend.GetExplanation( Context( TRUTH ) ) ), "This will order the unit in mun to support the defense of ber." );
    EXPECT_EQ( Render( Defend.GetExplanation( Context( DRAFT ) ) ), "This will draft the unit in mun to support the defense of ber." );
    // Whether a fleet or an army is built follows from the location: bre_c is the coast and gives
    // a fleet, bre gives an army in the same province.
    EXPECT_EQ( Render( CBuildExpression( U( "bre_c", "France" ) ).GetTitle( Context( TRUTH ) ) ), "BUILD FLEET" );
    EXPECT_EQ( Narrow( CBuildExpression( U( "bre", "France" ) ).GetIconName() ), "BuildArmyIcon" );
    EXPECT_EQ( Render( CBuildExpression( U( "bre", "France" ) ).GetExplanation( Context( TRUTH ) ) ),
               "This will order the construction of a army at bre." );
    EXPECT_EQ( Render( CNonAggressionPactExpression( true, false ).GetTitle( Context( TRUTH ) ) ), "NON-AGRESSION PACT (permanent)" );
    EXPECT_EQ( Render( COffensiveAllianceExpression( Nat( "Turkey" ), false, false ).GetSubtitle( Context( TRUTH ) ) ), "Versus Turkey" );
    EXPECT_EQ( Narrow( CInDebtExpression( Nat( "Italy" ) ).GetIconName() ), "" );
    EXPECT_EQ( Render( U( "lon", "England" ).GetTitle( Context( TRUTH ) ) ), "UNKNOWN" );

    // A draft by England addressed to France and Germany. The sentence lists the addressed nations
    // joined by "and" and leaves out the drafting one.
    CDimension ToTwo( TPalandryTime( 1901, 0 ), CStage( DRAFT, Nat( "England" ) ), CNationSet( Nat( "France" ), Nat( "Germany" ) ) );
    EXPECT_EQ( Render( CDemilitarizedExpression( Prov( "bel" ) ).GetExplanation( ToTwo ) ),
               "This will draft a demilitarized zone bel forbidding any unit from France and Germany to move there." );
    EXPECT_EQ( Render( CDemilitarizedExpression( Prov( "bel" ) ).GetTitle( Context( TRUTH ) ) ),
               "Unknown stage, report to Ostrell support" );
    // The recorded text is the asserted condition itself, a negated string literal, which is why
    // it starts with an exclamation mark and a quote.
    EXPECT_TRUE( Provoked.Saw( "!\"Unknown stage\"" ) );
}
