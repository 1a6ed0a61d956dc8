/*
 * Checks the parts a negotiation message is made of, from sets of nations up to whole
 * conversations. A dimension joins turn, stage and recipients; a statement joins a dimension with
 * an expression set; a conversation keeps one expression set per turn and stage and writes the
 * filled ones as statements. Most format tests write a value with WriteKeyed, read it back and
 * compare. The conversation tests share one object from top to bottom, so their checks depend on
 * the order of the calls before them.
 */
#include "negotiationfixture.h"
#include "assertionguard.h"

#include "foundation/keywordids.h"
#include "negotiation/conversation.h"
#include "negotiation/statement.h"

using namespace negtest;

namespace
{
// Makes the order of the members comparable. CNationSet::Equals ignores order, so it could not
// show a member in the wrong place.
std::vector<TNation*> Members( const CNationSet& Set )
{
    std::vector<TNation*> Result;
    for ( const CNationRef& Nation : Set.GetNations() )
        Result.push_back( Nation.Get() );
    return Result;
}
} // namespace

TEST( NationSet, MembershipOrderAndRemoval )
{
    TNation* a = Nat( "Austria" );
    TNation* b = Nat( "England" );
    TNation* c = Nat( "France" );
    EXPECT_EQ( CNationSet( a, a ).GetSize(), 1 );
    CNationSet Set( a );
    // The a at the end is a duplicate: it is dropped and keeps its first place, which gives a, b,
    // c.
    for ( TNation* p : { b, c, a } )
        Set.Add( p );
    EXPECT_EQ( Members( Set ), ( std::vector<TNation*>{ a, b, c } ) );
    EXPECT_TRUE( CNationSet( a, b ).Equals( CNationSet( b, a ) ) );
    EXPECT_FALSE( CNationSet( a ).Equals( CNationSet( a, b ) ) );
    EXPECT_TRUE( CNationSet().Equals( CNationSet() ) );

    // Removing a nation that is not a member removes nothing.
    Set.Remove( Nat( "Italy" ) );
    EXPECT_EQ( Members( Set ), ( std::vector<TNation*>{ a, b, c } ) );
    // Removing the first and then the last member must leave the others in their order.
    Set.Remove( a );
    EXPECT_EQ( Members( Set ), ( std::vector<TNation*>{ b, c } ) );
    Set.Remove( c );
    EXPECT_EQ( Members( Set ), ( std::vector<TNation*>{ b } ) );
    CNationSet Empty;
    Empty.Remove( a );
    EXPECT_EQ( Empty.GetSize(), 0 );

    // A set of one returns its member, whoever asks. A set of two returns the other one, and null
    // for an outsider. With all seven nations there is no single counterpart, so the result is
    // null even for a member.
    EXPECT_EQ( CNationSet( a ).GetCounterpart( c ), a );
    EXPECT_EQ( CNationSet( a, b ).GetCounterpart( a ), b );
    EXPECT_EQ( CNationSet( a, b ).GetCounterpart( b ), a );
    EXPECT_EQ( CNationSet( a, b ).GetCounterpart( c ), nullptr );
    EXPECT_EQ( CNationSet( DefaultMap() ).GetCounterpart( a ), nullptr );
    EXPECT_EQ( CNationSet( DefaultMap() ).GetSize(), 7 );
}

TEST( NationSet, TextFormAndPhrase )
{
    // An empty set writes its block without a nations entry.
    EXPECT_EQ( Text( WriteKeyed( KW_recipient, CNationSet(), false ) ), "recipient={\n}\n" );
    // Reading drops duplicates just as Add does: the second France is ignored and the first keeps
    // its place.
    CBlob Repeated = TextBlob( "recipient = { nations = { \"France\" \"Italy\" \"France\" } }" );
    CNationSet Read;
    ReadKeyed( Repeated, false, Read );
    EXPECT_EQ( Members( Read ), ( std::vector<TNation*>{ Nat( "France" ), Nat( "Italy" ) } ) );
    CNationSet FromBinary;
    CBlob Binary = WriteKeyed( KW_recipient, Read, true );
    ReadKeyed( Binary, true, FromBinary );
    EXPECT_TRUE( FromBinary.Equals( Read ) );

    EXPECT_EQ( Render( CNationSet().GetPhrase() ), "" );
    EXPECT_EQ( Render( CNationSet( Nat( "England" ) ).GetPhrase() ), "England" );
    EXPECT_EQ( Render( CNationSet( Nat( "England" ), Nat( "France" ) ).GetPhrase() ), "England and France" );
    // Names appear in the order they were added, not sorted. Unlike the pair above, the longer
    // list has a comma before "and".
    CNationSet Five;
    for ( const char* pName : { "Turkey", "Austria", "England", "France", "Germany" } )
        Five.Add( Nat( pName ) );
    EXPECT_EQ( Render( Five.GetPhrase() ), "Turkey, Austria, England, France, and Germany" );
}

TEST( StageAndDimension, EqualityAndTextForm )
{
    // Stands before the calls it watches; the last line of the test asks it whether the assertion
    // was seen.
    CExpectAssertions Provoked;
    TNation* a = Nat( "Austria" );
    EXPECT_TRUE( CStage( DRAFT, a ) == CStage( DRAFT, a ) );
    EXPECT_FALSE( CStage( DRAFT, a ) == CStage( DRAFT, Nat( "Italy" ) ) );
    EXPECT_FALSE( CStage( DRAFT, a ) == CStage( SUGGESTION, nullptr ) );
    // A default stage is truth without an initiator.
    EXPECT_TRUE( CStage( TRUTH, nullptr ) == CStage() );
    // The initiator is written when there is one and left out otherwise, as the next line shows.
    EXPECT_EQ( Text( WriteKeyed( KW_stage, CStage( DRAFT, a ), false ) ), "stage={\nstage=draft\ninitiator=\"Austria\"\n}\n" );
    EXPECT_EQ( Text( WriteKeyed( KW_stage, CStage( CONFIRMED, nullptr ), false ) ), "stage={\nstage=confirmed\n}\n" );
    EXPECT_EQ( StageToKeyword( 9 ), KW_truth );

    const CDimension Default;
    EXPECT_EQ( Text( WriteKeyed( KW_dimension, Default, false ) ),
               "dimension={\nrecipient={\n}\nturn={\n    year=0\n    season=spring\n}\nstage={\n    stage=truth\n}\n}\n" );
    // Turn, stage and recipients all differ from the defaults, so a part lost on the way through
    // either encoding would show up.
    const CDimension Draft( TPalandryTime( 1902, 6 ), CStage( DRAFT, a ), CNationSet( a, Nat( "Russia" ) ) );
    for ( bool bBinary : { false, true } )
    {
        CBlob Blob = WriteKeyed( KW_dimension, Draft, bBinary );
        CDimension Read;
        ReadKeyed( Blob, bBinary, Read );
        EXPECT_TRUE( Read.GetTurn() == Draft.GetTurn() );
        EXPECT_TRUE( Read.GetStage() == Draft.GetStage() );
        EXPECT_TRUE( Read.GetRecipients().Equals( Draft.GetRecipients() ) );
    }
    // The older form has the stage keyword directly in the dimension instead of a stage block. It
    // is still read, and leaves the initiator null.
    CBlob Old = TextBlob( "dimension = { deprecated_stage = ultimatum }" );
    CDimension Read;
    ReadKeyed( Old, false, Read );
    EXPECT_TRUE( Read.GetStage() == CStage( ULTIMATUM, nullptr ) );
    EXPECT_TRUE( Provoked.Saw( "false" ) );
}

TEST( Statement, TextFormAndErrors )
{
    CExpressionSet Set;
    Set.AddMove( Mv( "par", "France", "bur" ) );
    const CStatement Statement( CDimension( TPalandryTime( 1901, 4 ), CStage( SUGGESTION, nullptr ), CNationSet( Nat( "France" ) ) ), Set );
    CBlob Blob = WriteKeyed( KW_expression, Statement, false );
    CStatement Read;
    // Starts at -1 so that a 0 afterwards proves the read has set it.
    int nErrors = -1;
    ReadKeyed( Blob, false, Read, &DefaultMap(), &nErrors );
    EXPECT_EQ( nErrors, 0 );
    EXPECT_TRUE( Read.GetExpressionSet().Includes( Set ) );
    EXPECT_TRUE( Read.GetDimension().GetStage() == CStage( SUGGESTION, nullptr ) );

    // The inner block has the same key as the statement itself. The unknown block after it counts
    // as one error but does not cost the hold already read, and with no dimension given the stage
    // stays at its default.
    CBlob Extra = TextBlob( "expression = { expression = { hold = { unit = { location = \"mun\" nation = \"Germany\" } } } bogus = { a = 1 } }" );
    CStatement WithExtra;
    ReadKeyed( Extra, false, WithExtra, &DefaultMap(), &nErrors );
    EXPECT_EQ( nErrors, 1 );
    EXPECT_EQ( WithExtra.GetExpressionSet().GetSize(), 1 );
    EXPECT_TRUE( WithExtra.GetDimension().GetStage() == CStage() );
}

TEST( Conversation, LookupsVisibilityAndMerge )
{
    TNation* a = Nat( "Austria" );
    TNation* b = Nat( "Italy" );
    CConversation Talk( CNationSet( a, b ) );
    const TPalandryTime Spring( 1901, 0 );
    EXPECT_FALSE( Talk.HasTurn( Spring ) );
    EXPECT_FALSE( Talk.HasTurn( Spring ) ) << "asking creates nothing";
    // Unlike HasTurn, this creates the set when it is missing. It returns a reference to the
    // stored set, so asking again for the same turn and stage gives the same object.
    CExpressionSet& DraftA = Talk.GetExpressionSet( Spring, CStage( DRAFT, a ) );
    EXPECT_EQ( &DraftA, &Talk.GetExpressionSet( Spring, CStage( DRAFT, a ) ) );
    EXPECT_NE( &DraftA, &Talk.GetExpressionSet( Spring, CStage( DRAFT, b ) ) );
    // The draft of b exists merely because the line above asked for it: an empty set counts as a
    // statement here.
    EXPECT_TRUE( Talk.HasStatement( Spring, CStage( DRAFT, b ) ) );
    EXPECT_FALSE( Talk.HasStatement( Spring, CStage( SUGGESTION, nullptr ) ) );

    Talk.AddExpression( CDemilitarizedExpression( Prov( "tyr" ) ), Spring, CStage( DRAFT, a ) );
    EXPECT_TRUE( Talk.HasExpressionsFor( Spring, a ) );
    // The draft of b exists but is empty, and the draft of a does not count for b.
    EXPECT_FALSE( Talk.HasExpressionsFor( Spring, b ) );
    Talk.AddExpression( CDemilitarizedExpression( Prov( "tyr" ) ), Spring, CStage( SUGGESTION, nullptr ) );
    // A suggestion has no initiator, so its content counts for both nations.
    EXPECT_TRUE( Talk.HasExpressionsFor( Spring, b ) );
    // Removal goes by equality: this is a new object, not the one added. The set is empty
    // afterwards, so b has nothing again.
    Talk.RemoveExpression( CDemilitarizedExpression( Prov( "tyr" ) ), Spring, CStage( SUGGESTION, nullptr ) );
    EXPECT_FALSE( Talk.HasExpressionsFor( Spring, b ) );
    // With a single member the answer is true although nothing was stored.
    EXPECT_TRUE( CConversation( CNationSet( a ) ).HasExpressionsFor( Spring, b ) );

    // The confirmed deal of the previous order phase carries its lasting terms.
    const CStage Confirmed( CONFIRMED, nullptr );
    CExpressionSet& Deal = Talk.GetExpressionSet( Spring, Confirmed );
    Deal.AddAlliance( CAllianceExpression( false, true ) );
    Deal.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    const TPalandryTime Fall( 1901, 4 );
    // This move must be gone after the merge: Merge replaces the confirmed set of the turn instead
    // of adding to it.
    Talk.GetExpressionSet( Fall, Confirmed ).AddMove( Mv( "par", "France", "bur" ) );
    Talk.Merge( Fall );
    EXPECT_EQ( Talk.GetExpressionSet( Fall, Confirmed ).GetSize(), 0 ) << "fall's previous order phase is the spring retreat";
    Talk.Merge( TPalandryTime( 1901, 2 ) );
    // The deal had two terms and one arrives, the non-aggression pact. The alliance, as flagged
    // here, is not carried over.
    EXPECT_EQ( Talk.GetExpressionSet( TPalandryTime( 1901, 2 ), Confirmed ).GetSize(), 1 );
    EXPECT_EQ( Talk.GetExpressionSet( TPalandryTime( 1901, 2 ), Confirmed ).GetNonAggressionPacts().GetSize(), 1 );
}

// Non-empty sets are written as statements with the members as recipients.
TEST( Conversation, WrittenAsStatements )
{
    CConversation Talk( CNationSet( Nat( "Austria" ), Nat( "Italy" ) ) );
    // Creates an empty set on purpose, to show that Write skips it.
    Talk.GetExpressionSet( TPalandryTime( 1901, 0 ), CStage( SUGGESTION, nullptr ) );
    CBlob Empty;
    {
        // The inner block ends the writer's life before the blob is measured, so the blob is
        // looked at once writing is over.
        CWriter Writer( new CMemoryFile( &Empty, true, FILE_MODE_TEXT ) );
        Talk.Write( Writer );
    }
    EXPECT_EQ( Empty.GetSize(), 0 );

    // The empty suggestion is still there, so the blob should hold this draft alone, which
    // ReadKeyed can then read as one statement.
    Talk.AddExpression( CInDebtExpression( Nat( "Italy" ) ), TPalandryTime( 1901, 0 ), CStage( DRAFT, Nat( "Austria" ) ) );
    CBlob Blob;
    {
        CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
        Talk.Write( Writer );
    }
    CStatement Read;
    ReadKeyed( Blob, false, Read );
    EXPECT_TRUE( Read.GetDimension().GetRecipients().Equals( Talk.GetNations() ) );
    EXPECT_TRUE( Read.GetDimension().GetStage() == CStage( DRAFT, Nat( "Austria" ) ) );
    EXPECT_EQ( Read.GetExpressionSet().GetDebts().GetSize(), 1 );
}
