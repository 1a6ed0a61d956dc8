/*
 * Checks texts that carry bound arguments: how values are converted, how nested texts agree with
 * each other, and how rendering ends when texts refer to themselves. CString::Localise makes a
 * text from a context and key, the Set...Argument methods bind values to it by name, and GetText
 * looks up the row for the language and fills it in. The fixture installs a database that all
 * texts share until TearDown removes it. Where there is no row for a key, the key itself serves as
 * the text, so several tests work without any table.
 */
#include "foundation/internationalizedtext.h"

#include "foundation/localisation.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <string>
#include <vector>

namespace
{
    const CGrammar ENGLISH( 0, 0, 0, LANGUAGE_ENGLISH );
    const CString CONTEXT( "test\\texts" );

    std::vector<std::string> Narrow( const std::vector<CString>& Texts )
    {
        std::vector<std::string> Result;
        for ( const CString& Text : Texts )
            Result.push_back( Text.GetCharPtr() );
        return Result;
    }

    // Installs a database built from table text for the test's duration.
    class InternationalizedTextTest : public ::testing::Test
    {
    protected:
        // The new database is handed over to SetTextDatabase; nothing here deletes it.
        void Install( const char* pTable ) { SetTextDatabase( new CTextDatabase( CTable( CString( pTable ) ) ) ); }
        CInternationalizedText Localise( const char* pKey ) { return CONTEXT.Localise( CString( pKey ) ); }
        // Without this the table of one test would answer the lookups of the next.
        void TearDown() override { SetTextDatabase( nullptr ); }
    };
}

TEST_F( InternationalizedTextTest, LatestBindingWinsAndCopiesKeepIt )
{
    CExpectAssertions Provoked;
    CInternationalizedText Text = Localise( "$count:%d$ left" );
    Text.SetIntArgument( CString( "count" ), 3 );
    // A second value under the same name replaces the first and is not added beside it.
    Text.SetIntArgument( CString( "count" ), 4 );
    EXPECT_EQ( Text.GetText( ENGLISH ), CString( "4 left" ) );
    const CInternationalizedText Copy( Text );
    EXPECT_EQ( Copy.GetText( ENGLISH ), CString( "4 left" ) );

    // Assignment takes the other's bindings; a text of another key becomes
    // that text entirely.
    CInternationalizedText Other = Localise( "$count:%d$ left" );
    Other = Text;
    EXPECT_EQ( Other.GetText( ENGLISH ), CString( "4 left" ) );
    CInternationalizedText Different = Localise( "Something else" );
    // Assigning between texts of different keys raises the assertion looked for at the end of the
    // test, but the assignment is still carried out in full.
    Different = Text;
    EXPECT_EQ( Different.GetText( ENGLISH ), CString( "4 left" ) );

    // The copies must be independent: changing the first to 9 leaves the second at 4. Adding an
    // element of the vector to itself will usually move the storage, so the bindings also have to
    // survive being copied there.
    std::vector<CInternationalizedText> Texts( 20, Text );
    Texts[0].SetIntArgument( CString( "count" ), 9 );
    Texts.push_back( Texts[0] );
    EXPECT_EQ( Texts.back().GetText( ENGLISH ), CString( "9 left" ) );
    EXPECT_EQ( Texts[1].GetText( ENGLISH ), CString( "4 left" ) );
    EXPECT_TRUE( Provoked.Saw( "_pFormat == Other._pFormat" ) );
}

TEST_F( InternationalizedTextTest, ArgumentKindsConvert )
{
    CExpectAssertions Provoked;
    // An integer printed with %s gives its digits. A string printed with %d is read as a number,
    // skipping leading blanks and stopping at the first other character, so "  42abc" gives 42.
    CInternationalizedText Text = Localise( "[$count:%s$][$name:%d$][$who$][$nested:%s$]" );
    CInternationalizedText Nested = Localise( "12 apples" );
    Text.SetIntArgument( CString( "count" ), 7 );
    Text.SetStringArgument( CString( "name" ), CString( "  42abc" ) );
    Text.SetStringArgument( CString( "who" ), CString( "Anna" ) );
    Text.SetTextArgument( CString( "nested" ), Nested );
    // A nested placeholder bound to a non-text shows the fallback text.
    EXPECT_EQ( Text.GetText( ENGLISH ), CString( "[7][42][Hej][12 apples]" ) );

    // The fallback text is itself localised, under the context "localisation" and the key "Hej",
    // so a table can replace it. An integer under a nested placeholder leads there just as a
    // string does.
    Install( "localisation;Hej;(fallback)\n" );
    CInternationalizedText Translated = Localise( "$who$" );
    Translated.SetIntArgument( CString( "who" ), 1 );
    EXPECT_EQ( Translated.GetText( ENGLISH ), CString( "(fallback)" ) );
    EXPECT_TRUE( Provoked.Saw( "false" ) );
}

TEST_F( InternationalizedTextTest, AgreementWithTheTableLackingBothTexts )
{
    const char* const KEY = "You need to disband $no:%d$ of your $^unit~units\xa3PLURAL#no$. ";
    // No table is installed, so each language reads the key. The piece before "#no" is a text with
    // its own variants and is also read from its key: 1 gives "unit" and 3 gives "units".
    for ( int nLanguage : { 0, 1, 3 } )
    {
        SCOPED_TRACE( nLanguage );
        CInternationalizedText One = Localise( KEY );
        One.SetIntArgument( CString( "no" ), 1 );
        EXPECT_EQ( One.GetText( CGrammar( 0, 0, 0, nLanguage ) ), CString( "You need to disband 1 of your unit. " ) );
        CInternationalizedText Three = Localise( KEY );
        Three.SetIntArgument( CString( "no" ), 3 );
        EXPECT_EQ( Three.GetText( CGrammar( 0, 0, 0, nLanguage ) ), CString( "You need to disband 3 of your units. " ) );
    }
    // The name appears twice in the key, but the use after "#" is a reference and adds no second
    // entry.
    EXPECT_EQ( Narrow( Localise( KEY ).GetVariableNames() ), ( std::vector<std::string>{ "no" } ) );
}

TEST_F( InternationalizedTextTest, NestedTextsAgreeInGender )
{
    // The literal is split after the escape in the last row because F is a hexadecimal digit and
    // would otherwise be read as part of it.
    Install( "test\\texts;Paris;@Paris|FEMININE@\n"
             "test\\texts;London;London\n"
             "test\\texts;big;big~grande\xa3""FEMININE\n" );
    // The Paris row is one tag marked FEMININE, so the bound city has that gender, and
    // "$big#city$" picks the variant of "big" with the same mark, "grande".
    CInternationalizedText Sentence = Localise( "$big#city$ $city$" );
    CInternationalizedText City = Localise( "Paris" );
    Sentence.SetTextArgument( CString( "city" ), City );
    EXPECT_EQ( Sentence.GetText( ENGLISH ), CString( "grande Paris" ) );

    // The bound text is a copy: the other text does not follow later changes.
    CInternationalizedText Outer = Localise( "<$inner$>" );
    CInternationalizedText Inner = Localise( "$n:%d$" );
    Inner.SetIntArgument( CString( "n" ), 1 );
    Outer.SetTextArgument( CString( "inner" ), Inner );
    Inner.SetIntArgument( CString( "n" ), 2 );
    EXPECT_EQ( Outer.GetText( ENGLISH ), CString( "<1>" ) );
    // The argument is a temporary that is gone before the rendering, so the binding cannot merely
    // point to it. It also replaces the earlier nested text.
    Outer.SetTextArgument( CString( "inner" ), Localise( "London" ) );
    EXPECT_EQ( Outer.GetText( ENGLISH ), CString( "<London>" ) );
}

TEST_F( InternationalizedTextTest, VariableNamesComeFromTheKeysOwnText )
{
    // The translated row names three placeholders, the key only one. Callers bind by the names in
    // the key, so a translation must not change the list.
    Install( "test\\texts;Player $Name:%s$ dropped. Select Action!;$Other$ $Name:%s$ $Third:%d$\n" );
    CInternationalizedText Text = Localise( "Player $Name:%s$ dropped. Select Action!" );
    EXPECT_EQ( Narrow( Text.GetVariableNames() ), ( std::vector<std::string>{ "Name" } ) );
}

TEST_F( InternationalizedTextTest, LocaliseWithValues )
{
    CExpectAssertions Provoked;
    // The row swaps the two placeholders, so the order in the key and the order in the translation
    // can be told apart further down.
    Install( "test\\texts;$a$ before $b$;$b$ after $a$\n" );
    EXPECT_EQ( LocaliseWithValue( CONTEXT, CString( "Versus $enemy$" ), Localise( "France" ) ).GetText( ENGLISH ),
               CString( "Versus France" ) );
    EXPECT_EQ( LocaliseWithValue( CONTEXT, CString( "$name:%s$'s Game" ), CString( "Ola" ) ).GetText( ENGLISH ),
               CString( "Ola's Game" ) );
    // A bare language number is accepted in place of a grammar.
    EXPECT_EQ( CInternationalizedText::Format( CONTEXT, CString( "Player $Name:%s$ dropped." ), CString( "Ola" ) )
                   .GetText( LANGUAGE_ENGLISH ),
               CString( "Player Ola dropped." ) );
    // More than one placeholder binds the first; none binds nothing.
    EXPECT_EQ( LocaliseWithValue( CONTEXT, CString( "$x:%s$ and $y:%s$" ), CString( "1" ) ).GetText( ENGLISH ),
               CString( "1 and $y:%s$" ) );
    EXPECT_EQ( LocaliseWithValue( CONTEXT, CString( "No placeholder" ), CString( "1" ) ).GetText( ENGLISH ),
               CString( "No placeholder" ) );

    // Two values go to the placeholders in the order the key's text names them.
    const CInternationalizedText Pair =
        LocaliseText2( CONTEXT, CString( "$a$ before $b$" ), Localise( "one" ), Localise( "two" ) );
    // The default grammar has language 0, which renders the key; English renders the row. Values
    // are bound by name, so "one" stays with $a$ when the row puts it last.
    EXPECT_EQ( Pair.GetText( CGrammar() ), CString( "one before two" ) );
    EXPECT_EQ( Pair.GetText( ENGLISH ), CString( "two after one" ) );
    // Comes from the calls above whose key does not hold exactly one placeholder.
    EXPECT_TRUE( Provoked.Saw( "Names.size() == nExpected" ) );
    // An unbound placeholder shows itself without a report.
    EXPECT_FALSE( Provoked.Saw( "pPart" ) );
}

TEST_F( InternationalizedTextTest, TextsReferringToThemselvesEnd )
{
    CExpectAssertions Provoked;
    // "loop" calls itself once per level, so a limit on depth ends it. "twice" doubles at each
    // level, and only a limit on the number of parts keeps that small. "ping" and "pong" form a
    // circle over two rows, which a check for direct self-reference would miss.
    Install( "test\\texts;loop;x$loop#n$\n"
             "test\\texts;twice;$twice#n$$twice#n$.\n"
             "test\\texts;ping;<$pong#n$>\n"
             "test\\texts;pong;($ping#n$)\n" );
    for ( const char* pKey : { "loop", "twice", "ping" } )
    {
        SCOPED_TRACE( pKey );
        CInternationalizedText Text = Localise( pKey );
        Text.SetIntArgument( CString( "n" ), 2 );
        const CString Rendered = Text.GetText( ENGLISH );
        // Allows two units of text for each rendered part; the exact output matters less than that
        // the rendering ends.
        EXPECT_LE( Rendered.GetLength(), MAX_RENDERED_PARTS * 2 );
        // A later rendering is not cut short by an earlier one.
        EXPECT_EQ( Localise( "fine $n:%d$" ).GetText( ENGLISH ), CString( "fine $n:%d$" ) );
    }
    CInternationalizedText Loop = Localise( "loop" );
    // Each level adds one "x" before going deeper, so the length equals the number of levels
    // entered. The circle is cut in the same way when "n" is not bound.
    EXPECT_EQ( Loop.GetText( ENGLISH ), CString( std::string( MAX_TEXT_NESTING_DEPTH, 'x' ).c_str() ) );
    // The table is input: a circle in it is logged, not asserted.
    EXPECT_EQ( Provoked.GetCount(), 0 );
}
