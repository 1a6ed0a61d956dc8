/*
 * Checks how a format text is split into plain text, @text|marks@ tags and $name:specifier$
 * placeholders, and how it is rendered for a grammar of number, case, gender and language. A
 * CTextDatabase supplies a text for a context and key, arguments are bound to it by name, and
 * GetText renders it in the wanted grammar. ToText goes the other way and writes the parsed parts
 * back as a format, which shows what the parser kept. Malformed formats count as ordinary input:
 * they must give some text without raising an assertion.
 */
#include "foundation/formatstring.h"
#include "foundation/grammar.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <string>
#include <vector>

namespace
{
    const CString CONTEXT( "test\\format" );

    // Turns the names into standard strings, so that they can be compared with plain literals.
    std::vector<std::string> Narrow( const std::vector<CString>& Texts )
    {
        std::vector<std::string> Result;
        for ( const CString& Text : Texts )
            Result.push_back( Text.GetCharPtr() );
        return Result;
    }
}

TEST( GrammarTest, MarksAndTheirTextForm )
{
    // The text form has a fixed order of number, gender and case, and leaves out singular,
    // masculine and subject because they are the defaults. In "PLURAL|SINGULAR|NEUTER" the second
    // keyword resets the number, so only NEUTER is written.
    struct SCase
    {
        const char* pMarks;
        const char* pText;
    };
    const SCase Cases[] = {
        { "PLURAL|FEMININE|DIRECT_OBJECT", "PLURAL|FEMININE|DIRECT_OBJECT" },
        { "INDIRECT_OBJECT|FEMININE", "FEMININE|INDIRECT_OBJECT" },
        { "DIRECT_OBJECT", "DIRECT_OBJECT" },
        { "SINGULAR|MASCULINE|SUBJECT", "" },
        { "", "" },
        // Keywords compare exactly; a later keyword of the same field wins.
        { "plural", "" },
        { " PLURAL", "" },
        { "PLURAL|SINGULAR|NEUTER", "NEUTER" },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pMarks );
        const CGrammar Grammar( ( CString( Case.pMarks ) ) );
        EXPECT_EQ( Grammar.ToText(), CString( Case.pText ) );
        EXPECT_EQ( Grammar.GetLanguage(), 0 );
    }
    // The arguments run number, case, gender, language.
    EXPECT_EQ( CGrammar( CString( "PLURAL|FEMININE|DIRECT_OBJECT" ) ), CGrammar( 1, 1, 1, 0 ) );
}

TEST( GrammarTest, ScoreWeighsLanguageThenNumberCaseGender )
{
    const CGrammar EnglishPlural( NUMBER_PLURAL, 0, 0, LANGUAGE_ENGLISH );
    EXPECT_EQ( EnglishPlural.GetScore( CGrammar( NUMBER_PLURAL, 0, 0, LANGUAGE_ENGLISH ) ), 1112 );
    EXPECT_EQ( EnglishPlural.GetScore( CGrammar() ), 1011 );
    // Only the language differs from the first check, and the score falls from 1112 to 112. The
    // last two scores, 999 and 1999, are the same 1000 apart, so a matching language outweighs
    // number, case and gender together.
    EXPECT_EQ( EnglishPlural.GetScore( CGrammar( NUMBER_PLURAL, 0, 0, LANGUAGE_GERMAN ) ), 112 );
    EXPECT_EQ( CGrammar().GetScore( CGrammar( 1, 1, 1, LANGUAGE_GERMAN ) ), 999 );
    EXPECT_EQ( CGrammar().GetScore( CGrammar( 1, 1, 1, 0 ) ), 1999 );

    EXPECT_EQ( GetLanguageName( 0 ), CString( "CODE" ) );
    EXPECT_EQ( GetLanguageName( 4 ), CString( "SWEDISH" ) );
    // Numbers past either end of the list give an empty name.
    EXPECT_EQ( GetLanguageName( 5 ), CString() );
    EXPECT_EQ( GetLanguageName( -1 ), CString() );
}

TEST( FormatStringTest, RendersPartsAndDelimiters )
{
    CExpectAssertions Provoked;
    // Backslashes are doubled once more by C++: the case written "a\\\\b" is the format a\\b and
    // renders as a\b. Only the plain conversions are accepted, so %5d with its width is reported
    // in the output as unknown, while "%d%%" gives the number and one percent sign.
    struct SCase
    {
        const char* pFormat;
        const char* pExpected;
    };
    // Each format is rendered with n = 5 and s = "txt" bound.
    const SCase Cases[] = {
        { "Cost \\$5", "Cost $5" },
        { "a\\\\b", "a\\b" },
        { "abc\\", "abc" },
        { "@Paris|FEMININE@", "Paris" },
        { "@Paris@", "Paris" },
        { "@Paris|PLURAL|@", "" },
        { "@@", "" },
        { "$n:%d$ units", "5 units" },
        { "$n:%5d$", "Unknown format: %5d" },
        { "$n:abc$", "UNKNOWN TEXT FORMAT" },
        { "$n:%$", "Unknown format: %" },
        { "$$", "" },
        { "Hello $name", "Hello name" },
        { "@tag|PLURAL", "PLURAL" },
        { "$s:%s$/$n:%d items$", "txt/5 items" },
        { "$n:%d%%$", "5%" },
        // Further conversions in the specifier are copied, never interpreted.
        { "$s:%s%s%n%x$", "txt%s%n%x" },
        // A placeholder whose argument is not bound shows itself.
        { "[$missing:%d$][$other$]", "[$missing:%d$][$other$]" },
        // A tag without text keeps no text of an earlier tag.
        { "@Rome@ @|FEMININE@.", "Rome ." },
        // In a placeholder "\" is an ordinary unit of the name.
        { "$n\\:%d$", "$n\\:%d$" },
    };
    CTextDatabase Db;
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pFormat );
        // A fresh text is taken for each case, so no binding carries over. Both arguments are
        // bound even where the format names neither, which must be harmless.
        CInternationalizedText Text = Db.GetText( CONTEXT, CString( Case.pFormat ) );
        Text.SetIntArgument( CString( "n" ), 5 );
        Text.SetStringArgument( CString( "s" ), CString( "txt" ) );
        EXPECT_EQ( Text.GetText( CGrammar() ), CString( Case.pExpected ) );
    }
    // Nothing is reported: what the text holds is input, and every case is
    // handled.
    EXPECT_EQ( Provoked.GetCount(), 0 );
}

TEST( FormatStringTest, DelimitersWithoutTheirPartnerAreTextWithoutAReport )
{
    // A screen name or a table row may hold a single "$" or "@", or a
    // placeholder without a name: the text reads as far as it goes, and
    // nothing is reported (an unexpected assertion fails the test).
    struct SCase
    {
        const char* pFormat;
        const char* pText;   // the format written back
    };
    // A delimiter without a partner disappears. In "x $n:%d" the name and colon go with it and
    // "%d" stays as text. In "$n:%d#m$" the reference to m wins over the specifier, which is not
    // written back.
    const SCase Cases[] = {
        { "Anna$", "Anna" },
        { "$", "" },
        { "@", "" },
        { "Bob@home", "Bobhome" },
        { "@tag|", "" },
        { "x $n:%d", "x %d" },
        { "$:%d$", "$:%d$" },
        { "$#n$", "$#n$" },
        { "$n:%d#m$", "$n#m$" },
        { "$n:%$", "$n:%$" },
    };
    CTextDatabase Db;
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pFormat );
        const CTextFormat Format( Db, CString( Case.pFormat ), CONTEXT );
        EXPECT_EQ( Format.ToText(), CString( Case.pText ) );
    }
    EXPECT_EQ( Db.GetText( CONTEXT, CString( "Anna$" ) ).GetText( CGrammar() ), CString( "Anna" ) );
}

TEST( FormatStringTest, PrintfOutputIsBounded )
{
    CTextDatabase Db;
    CInternationalizedText Text = Db.GetText( CONTEXT, CString( "$s:%s$" ) );
    std::string Long( 5000, 'x' );
    Text.SetStringArgument( CString( "s" ), CString( Long.c_str() ) );
    // The 5000 units are cut, not refused, so the result has exactly the length of the limit.
    EXPECT_EQ( Text.GetText( CGrammar() ).GetLength(), MAX_PRINTF_LENGTH );
}

TEST( FormatStringTest, GrammarVariableNamesAndTextForm )
{
    CTextDatabase Db;
    const CTextFormat Tag( Db, CString( "@Paris|FEMININE@" ), CONTEXT );
    EXPECT_EQ( Tag.GetGrammar(), CGrammar( 0, 0, GENDER_FEMININE, 0 ) );
    // The trailing blank is a second part. A format takes its grammar from a tag only when the tag
    // is the whole text, so this one has the default grammar.
    EXPECT_EQ( CTextFormat( Db, CString( "@Paris|FEMININE@ " ), CONTEXT ).GetGrammar(), CGrammar() );
    EXPECT_EQ( CTextFormat( Db, CString( "@Paris@" ), CONTEXT ).GetGrammar(), CGrammar() );

    // A placeholder with a "#" refers to another text and is not an argument, so neither "c" nor
    // "d" is listed.
    EXPECT_EQ( Narrow( CTextFormat( Db, CString( "$a$ and $b:%s$ and $c#d$" ), CONTEXT ).GetVariableNames() ),
               ( std::vector<std::string>{ "a", "b" } ) );
    // Names are listed once per placeholder, so repeated ones are not merged.
    EXPECT_EQ( Narrow( CTextFormat( Db, CString( "$a$$a$" ), CONTEXT ).GetVariableNames() ),
               ( std::vector<std::string>{ "a", "a" } ) );

    // The text form reads back as the same format, escapes included.
    const char* const Formats[] = {
        "\\$5 and \\@ a\\\\b",
        "@Paris|PLURAL|FEMININE@ and @Rome@",
        "@a\\\\b|NEUTER@",
        "$n:%d$ of $^unit~units#n$ to $where$",
    };
    // Each format already has its marks in the order ToText uses, PLURAL before FEMININE;
    // otherwise the first comparison would fail even though the meaning was kept.
    for ( const char* pFormat : Formats )
    {
        SCOPED_TRACE( pFormat );
        const CTextFormat Format( Db, CString( pFormat ), CONTEXT );
        EXPECT_EQ( Format.ToText(), CString( pFormat ) );
        const CTextFormat Again( Db, Format.ToText(), CONTEXT );
        EXPECT_EQ( Again.ToText(), Format.ToText() );
        EXPECT_EQ( Again.GetNoOfParts(), Format.GetNoOfParts() );
    }

    // Copies are deep and render alike.
    CTextFormat Copy = Tag;
    // Replaces the parts of the copy. Tag must keep its own, which the last check confirms.
    Copy = CTextFormat( Db, CString( "@Rome|NEUTER@" ), CONTEXT );
    EXPECT_EQ( Copy.GetGrammar(), CGrammar( 0, 0, GENDER_NEUTER, 0 ) );
    EXPECT_EQ( Tag.ToText(), CString( "@Paris|FEMININE@" ) );
}

TEST( FormatStringTest, AgreementPicksTheVariantOfTheArgument )
{
    CExpectAssertions Provoked;
    // A row holds context, key and the text of the first language. "~" separates the variants and
    // the byte A3 introduces the marks of a variant, so "apple" is singular and the counted form
    // plural.
    CTextDatabase Db( CTable( CString( "test\\format;fruit;apple~$count:%d$ apples\xa3PLURAL\n" ) ) );
    CInternationalizedText Text = Db.GetText( CONTEXT, CString( "I see $fruit#count$." ) );
    // Only 1 selects the singular. 0, 2 and -1 all take the plural variant, whose own $count:%d$
    // is filled from the same argument.
    const struct
    {
        int nCount;
        const char* pExpected;
    } Cases[] = { { 1, "I see apple." }, { 2, "I see 2 apples." }, { 0, "I see 0 apples." }, { -1, "I see -1 apples." } };
    for ( const auto& Case : Cases )
    {
        SCOPED_TRACE( Case.nCount );
        // Binding on a copy keeps Text itself unbound, which the check after the loop depends on.
        CInternationalizedText Bound = Text;
        Bound.SetIntArgument( CString( "count" ), Case.nCount );
        EXPECT_EQ( Bound.GetText( CGrammar( 0, 0, 0, LANGUAGE_ENGLISH ) ), CString( Case.pExpected ) );
    }
    // Without the argument the other text is shown in the singular.
    EXPECT_EQ( Text.GetText( CGrammar( 0, 0, 0, LANGUAGE_ENGLISH ) ), CString( "I see apple." ) );
    EXPECT_EQ( Provoked.GetCount(), 0 );
}
