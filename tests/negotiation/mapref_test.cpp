/*
 * Checks how expressions refer to map objects by name: a location, province or nation is written
 * as its name and looked up in a map on reading. One test uses a small map whose names clash once
 * written as text, the others the default map. Covered are quotes in names, the null objects,
 * failed lookups and the session lookup that steps in when no map is passed.
 */
#include "negotiationfixture.h"

#include "foundation/keywordids.h"
#include "negotiation/mapref.h"

using namespace negtest;

namespace
{
// A two-province map read from the binary encoding, which carries names
// the text encoding cannot: "q\"x" and "q'x" both write as q'x in text.
TStandardMap* MakeQuotedMap()
{
    CBlob Blob;
    {
        // The writer lives in its own block so that it is gone before the parser reads the blob.
        CWriter W( new CMemoryFile( &Blob, true, FILE_MODE_BINARY ) );
        // Writes one army location with a single neighbour, enough to link the two locations to
        // each other.
        auto Location = [&]( const char* pName, const char* pProvince, const char* pNeighbour ) {
            W.WriteKey( KW_location );
            W.BeginBlock();
            W.WriteString( KW_name, CString( pName ) );
            W.WriteString( KW_province, CString( pProvince ) );
            W.WriteKeyword( KW_unit, KW_army );
            W.WriteKey( KW_neighbors );
            W.BeginBlock();
            W.WriteStringValue( CString( pNeighbour ) );
            W.EndBlock();
            W.EndBlock();
        };
        W.WriteKey( KW_locations );
        W.BeginBlock();
        Location( "q\"x", "p\"p", "q'x" );
        Location( "q'x", "pp", "q\"x" );
        W.EndBlock();
        W.WriteKey( KW_provinces );
        W.BeginBlock();
        for ( const char* pName : { "p\"p", "pp" } )
        {
            W.WriteKey( KW_province );
            W.BeginBlock();
            W.WriteString( KW_name, CString( pName ) );
            W.EndBlock();
        }
        W.EndBlock();
        W.WriteKey( KW_nations );
        W.BeginBlock();
        W.WriteKey( KW_nation );
        W.BeginBlock();
        // No other nation is written as Ga'llia, so this one can still be found from text, unlike
        // the two locations, which share one written form.
        W.WriteString( KW_name, CString( "Ga\"llia" ) );
        W.WriteKey( KW_provinces );
        W.BeginBlock();
        W.WriteStringValue( CString( "pp" ) );
        W.EndBlock();
        W.EndBlock();
        W.EndBlock();
        W.WriteKey( KW_supply_centers );
        W.BeginBlock();
        W.WriteStringValue( CString( "pp" ) );
        W.EndBlock();
    }
    TStandardMap* pMap = new TStandardMap();
    auto pParser = MakeParser( Blob, true, nullptr );
    pMap->Read( *pParser );
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE( pMap->IsFinished() ) << Narrow( pParser->GetErrorText() );
    return pMap;
}
} // namespace

TEST( MapReferences, NamesWithQuotesRoundTrip )
{
    // MakeQuotedMap returns a raw pointer that the caller owns. The map is declared first and so
    // outlives the expressions below that refer to its objects.
    std::unique_ptr<TStandardMap> pMap( MakeQuotedMap() );
    TLocation* pQuote = pMap->GetLocation( CString( "q\"x" ) );
    TLocation* pApostrophe = pMap->GetLocation( CString( "q'x" ) );
    TNation* pNation = pMap->GetNation( CString( "Ga\"llia" ) );
    const CMoveExpression Move( CUnitExpression( pQuote, pNation ), pApostrophe, false );

    // Binary keeps every name exactly.
    CBlob Binary = WriteKeyed( KW_move, Move, true );
    auto pFromBinary = ReadExpression( Binary, true, pMap.get() );
    // The cast relies on ReadExpression choosing the type from the key, which was written as
    // KW_move.
    const CMoveExpression& Exact = static_cast<const CMoveExpression&>( *pFromBinary );
    EXPECT_EQ( Exact.GetUnit().GetLocation(), pQuote );
    EXPECT_EQ( Exact.GetDestination(), pApostrophe );
    EXPECT_EQ( Exact.GetUnit().GetNation(), pNation );

    // Text writes a quote as an apostrophe and stays readable; a name only
    // the quoted object can have been written from still finds it.
    CBlob Text = WriteKeyed( KW_move, Move, false );
    // The local variable Text hides the helper of the same name, hence the qualified call.
    EXPECT_NE( negtest::Text( Text ).find( "nation=\"Ga'llia\"" ), std::string::npos );
    auto pFromText = ReadExpression( Text, false, pMap.get() );
    const CMoveExpression& Read = static_cast<const CMoveExpression&>( *pFromText );
    EXPECT_EQ( Read.GetUnit().GetNation(), pNation );
    // The text q'x fits both locations, and the one with exactly that name is chosen. The unit's
    // location has the same ambiguity, so it is left to Equals, which compares written forms.
    EXPECT_EQ( Read.GetDestination(), pApostrophe );
    EXPECT_TRUE( Read.Equals( Move ) );

    // Both spellings write the same text, so they are equal expressions.
    EXPECT_TRUE( CUnitExpression( pQuote, pNation ).Equals( CUnitExpression( pApostrophe, pNation ) ) );
    EXPECT_FALSE( CUnitExpression( pQuote, pNation ).Equals( CUnitExpression( pQuote, TNation::Null() ) ) );
}

TEST( MapReferences, NullObjectsAndLookups )
{
    // The null nation writes "Null" and reads back as itself.
    CInDebtExpression Debt( TNation::Null() );
    // The null nation is a real object with a name of its own, not a null pointer.
    CBlob Written = WriteKeyed( KW_in_debt, Debt, false );
    EXPECT_NE( Text( Written ).find( "nation=\"Null\"" ), std::string::npos );
    auto pRead = ReadExpression( Written, false );
    EXPECT_EQ( static_cast<CInDebtExpression&>( *pRead ).GetNation(), TNation::Null() );

    // A default expression (null location) reads back as written.
    CUnitExpression Empty;
    CBlob EmptyText = WriteKeyed( KW_unit, Empty, false );
    auto pEmpty = ReadExpression( EmptyText, false );
    EXPECT_EQ( static_cast<CUnitExpression&>( *pEmpty ).GetLocation(), TMap::GetNullLocation() );

    // Lookups name what they miss, and references compare objects.
    try
    {
        LookupProvince( DefaultMap(), CString( "Atlantis" ) );
        // Reached only if the lookup did not throw, which would be a failure in itself.
        FAIL();
    }
    catch ( const CException& e )
    {
        EXPECT_NE( Narrow( e.GetDescription() ).find( "Unknown province: Atlantis" ), std::string::npos );
    }
    // The two references are built separately and are equal because both point to the same nation.
    EXPECT_TRUE( CNationRef( Nat( "France" ) ) == CNationRef( Nat( "France" ) ) );
    EXPECT_FALSE( CNationRef( Nat( "France" ) ) == CNationRef( Nat( "Italy" ) ) );
}

TEST( MapReferences, SessionLookupIsTheFallbackMap )
{
    CBlob Blob = TextBlob( "unit = { location = \"lon\" nation = \"England\" }" );
    // The lookup ignores the name it is given and returns the default map.
    SetSessionMapLookup( []( const CString& ) -> TMap* { return &DefaultMap(); } );
    auto pRead = ReadExpression( Blob, false, nullptr );
    // The lookup is shared state, so it is reset before the check to keep it from reaching other
    // tests.
    SetSessionMapLookup( nullptr );
    EXPECT_EQ( static_cast<CUnitExpression&>( *pRead ).GetLocation(), Loc( "lon" ) );
}
