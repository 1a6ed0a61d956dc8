/*
 * Pins down the observable behaviour of CString: conversion from and to 8-bit text and numbers,
 * comparison, searching, cutting and splitting. Expected results are mostly compared as 8-bit text
 * through GetCharPtr or as another CString, so the conversion and equality tests support the later
 * ones. Positions count from 0, end positions are exclusive, and -1 stands for "not found". Misuse
 * that trips an assertion is provoked only while a CExpectAssertions object is alive.
 */
#include "foundation/string.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // Turns the pieces into std::string lists that the test macros can compare and print. A piece
    // holding a zero unit would be cut there.
    std::vector<std::string> Narrow( const std::vector<CString>& Pieces )
    {
        std::vector<std::string> Result;
        for ( const CString& Piece : Pieces )
            Result.push_back( Piece.GetCharPtr() );
        return Result;
    }
}

// A default text, one built from "" and the shared empty text must be indistinguishable, down to
// the hash of 0 and readable, zero-terminated buffers instead of null pointers.
TEST( StringTest, EmptyTextsAgree )
{
    const CString Default;
    const CString FromEmpty( "" );
    for ( const CString* p : { &Default, &FromEmpty, &GetEmptyString() } )
    {
        EXPECT_EQ( *p, GetEmptyString() );
        EXPECT_EQ( p->GetLength(), 0 );
        EXPECT_TRUE( p->IsEmpty() );
        EXPECT_EQ( p->GetHash(), 0u );
        ASSERT_NE( p->GetTCharPtr(), nullptr );
        EXPECT_EQ( p->GetTCharPtr()[0], 0 );
        ASSERT_NE( p->GetCharPtr(), nullptr );
        EXPECT_STREQ( p->GetCharPtr(), "" );
    }
}

TEST( StringTest, EightBitConversionKeepsLowByte )
{
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow:
    // "\xE9A" would be one escape, not two characters.
    const CString Latin( "\xE9" "A" );
    ASSERT_EQ( Latin.GetLength(), 2 );
    EXPECT_EQ( Latin.GetAt( 0 ), 0x00E9 );
    EXPECT_EQ( Latin.GetAt( 1 ), 0x0041 );
    EXPECT_STREQ( Latin.GetCharPtr(), "\xE9" "A" );

    // Only the low byte of a unit is kept: 0x20AC becomes 0xAC. In the next case 0x0100 becomes 0,
    // which ends the C string after "a".
    EXPECT_STREQ( CString( u"\u20AC" ).GetCharPtr(), "\xAC" );
    EXPECT_STREQ( CString( u"a\u0100b" ).GetCharPtr(), "a" );

    // The length constructor keeps zero bytes.
    const CString WithZero( "a\0b", 3 );
    EXPECT_EQ( WithZero.GetLength(), 3 );
    EXPECT_EQ( WithZero.GetAt( 2 ), u'b' );

    // The narrow copy follows later changes.
    CString Changing( "ab" );
    // Asking for the narrow text before the change matters: a copy made now must not be handed out
    // again after the append.
    EXPECT_STREQ( Changing.GetCharPtr(), "ab" );
    Changing += "cd";
    EXPECT_STREQ( Changing.GetCharPtr(), "abcd" );
}

TEST( StringTest, NumberConstructors )
{
    // Floats come out with six significant digits, without trailing zeros, and with a three-digit
    // exponent: 1234567 gives 1.23457e+006. The largest unsigned value must not appear as -1.
    const struct
    {
        CString Text;
        const char* pExpected;
    } Cases[] = {
        { CString( -42 ), "-42" },
        { CString( 0 ), "0" },
        { CString( 4294967295u ), "4294967295" },
        { CString( 1.5f ), "1.5" },
        { CString( 100.0f ), "100" },
        { CString( 0.1f ), "0.1" },
        { CString( 1234567.0f ), "1.23457e+006" },
        { CString( 0.00001f ), "1e-005" },
        { CString( u'x' ), "x" },
    };
    for ( const auto& Case : Cases )
        EXPECT_STREQ( Case.Text.GetCharPtr(), Case.pExpected );
}

TEST( StringTest, ToNumbers )
{
    // Leading blanks are skipped and reading stops at the first unit that does not fit, so "
    // 42abc" gives 42. A number outside the int range gives 0 instead of the nearest limit, and a
    // blank after the sign gives 0 too.
    const struct
    {
        const char* pText;
        int nExpected;
    } Cases[] = {
        { "  42abc", 42 }, { "-7", -7 }, { "+5", 5 }, { "abc", 0 }, { "", 0 },
        { "99999999999", 0 }, { "2147483647", 2147483647 }, { "-2147483648", -2147483647 - 1 },
        { "2147483648", 0 }, { "\t\r\n 12", 12 }, { "- 3", 0 },
    };
    for ( const auto& Case : Cases )
        EXPECT_EQ( CString( Case.pText ).ToInt(), Case.nExpected ) << Case.pText;

    EXPECT_DOUBLE_EQ( CString( " 2.5e2x" ).ToDouble(), 250.0 );
    EXPECT_FLOAT_EQ( CString( "-0.25" ).ToFloat(), -0.25f );
    // The word nan is not taken as a number, so no NaN can come from it.
    EXPECT_EQ( CString( "nan" ).ToDouble(), 0.0 );
    EXPECT_EQ( CString( "x1" ).ToFloat(), 0.0f );
}

TEST( StringTest, HashAndOrder )
{
    // The values fit a hash that starts at 0, adds a unit and multiplies by 61: 65 * 61 = 3965,
    // then (3965 + 66) * 61 = 245891.
    EXPECT_EQ( CString( "A" ).GetHash(), 3965u );
    EXPECT_EQ( CString( "AB" ).GetHash(), 245891u );

    EXPECT_LT( CString( "abc" ), CString( "abd" ) );
    EXPECT_LT( CString( "ab" ), CString( "abc" ) );
    EXPECT_FALSE( CString( "abc" ) < CString( "ab" ) );
    // Units compare unsigned: 0x7A is below 0xE9, whereas a signed byte would put \xE9 first.
    EXPECT_LT( CString( "z" ), CString( "\xE9" ) );
    EXPECT_NE( CString( "Abc" ), CString( "abc" ) );
}

TEST( StringTest, Concatenation )
{
    CString Text( "ab" );
    EXPECT_EQ( Text + "cd", CString( "abcd" ) );
    EXPECT_EQ( "x" + Text, CString( "xab" ) );
    // Source and target are the same object, so growing the buffer must not lose the text still to
    // be appended. The assignment through Same checks the like for copying.
    Text += Text;
    EXPECT_EQ( Text, CString( "abab" ) );
    const CString& Same = Text;
    Text = Same;
    EXPECT_EQ( Text, CString( "abab" ) );
}

TEST( StringTest, SearchInHello )
{
    const CString Hello( "hello" );
    EXPECT_EQ( Hello.Find( u'l', 0 ), 2 );
    EXPECT_EQ( Hello.Find( u'l', 4 ), -1 );
    EXPECT_EQ( Hello.Find( u'h', 5 ), -1 );
    // For ReverseFind, -1 means from the end, and another position is an exclusive upper limit:
    // with 3 the l at index 3 no longer counts and index 2 is found. A limit past the end is cut
    // to the length.
    EXPECT_EQ( Hello.ReverseFind( u'l', -1 ), 3 );
    EXPECT_EQ( Hello.ReverseFind( u'l', 3 ), 2 );
    EXPECT_EQ( Hello.ReverseFind( u'h', 0 ), -1 );
    EXPECT_EQ( Hello.ReverseFind( u'o', 100 ), 4 );
    EXPECT_EQ( Hello.FindString( "lo", 0 ), 3 );
    // An empty pattern is found at the start position itself, up to and including the length; 6
    // lies beyond it.
    EXPECT_EQ( Hello.FindString( "", 5 ), 5 );
    EXPECT_EQ( Hello.FindString( "", 6 ), -1 );
    EXPECT_EQ( Hello.FindString( "lx", 0 ), -1 );
    EXPECT_EQ( Hello.SubString( 2, 100 ), CString( "llo" ) );
    EXPECT_EQ( Hello.SubString( 5, 5 ), CString() );
    EXPECT_EQ( Hello.SubString( 1, 3 ), CString( "el" ) );
}

TEST( StringTest, BadPositionsAreReportedAndHarmless )
{
    CExpectAssertions Provoked;
    CString Hello( "hello" );
    // A start past the end gives the empty text instead of ending the program.
    EXPECT_EQ( Hello.SubString( 9, 12 ), CString() );
    // An end before the start gives the empty text, not the rest of the text.
    EXPECT_EQ( Hello.SubString( 3, 1 ), CString() );
    // A negative start is reported and then treated as 0, while Find with a negative start gives
    // up, although h stands at index 0.
    EXPECT_EQ( Hello.SubString( -2, 2 ), CString( "he" ) );
    EXPECT_EQ( Hello.Find( u'h', -1 ), -1 );
    // Indexing is checked against the length, not the storage capacity.
    Hello.GetTCharPtr();
    EXPECT_EQ( Hello.GetAt( 5 ), 0 );
    // Writing past the end must leave the text as it was; the valid write to index 0 below must
    // still take effect.
    Hello[7] = u'x';
    EXPECT_EQ( Hello, CString( "hello" ) );

    Hello[0] = u'j';
    EXPECT_EQ( Hello, CString( "jello" ) );
    // These strings repeat the asserted conditions, so rewording a condition in the string class
    // needs the same change here.
    EXPECT_TRUE( Provoked.Saw( "index >= 0 && index < GetLength()" ) );
    EXPECT_TRUE( Provoked.Saw( "nEndPos >= nStartPos" ) );
    EXPECT_TRUE( Provoked.Saw( "nStartPos >= 0" ) );
}

TEST( StringTest, Trim )
{
    EXPECT_EQ( CString( " \ta b\n" ).Trim(), CString( "a b" ) );
    // A text of nothing but blanks comes back untouched, not empty. Carriage returns are not
    // trimmed, unlike blanks, tabs and line feeds.
    EXPECT_EQ( CString( "   " ).Trim(), CString( "   " ) );
    EXPECT_EQ( CString().Trim(), CString() );
    EXPECT_EQ( CString( "x" ).Trim(), CString( "x" ) );
    EXPECT_EQ( CString( "\rx\r" ).Trim(), CString( "\rx\r" ) );
}

TEST( StringTest, Split )
{
    using V = std::vector<std::string>;
    // There is one piece more than there are separators, so empty pieces are kept and even an
    // empty text gives one piece.
    EXPECT_EQ( Narrow( CString( "a,,b" ).Split( u',' ) ), ( V{ "a", "", "b" } ) );
    EXPECT_EQ( Narrow( CString( "a," ).Split( u',' ) ), ( V{ "a", "" } ) );
    EXPECT_EQ( Narrow( CString( "" ).Split( u',' ) ), ( V{ "" } ) );
    EXPECT_EQ( Narrow( CString( "abc" ).Split( u',' ) ), ( V{ "abc" } ) );
    EXPECT_EQ( Narrow( CString( "," ).Split( u',' ) ), ( V{ "", "" } ) );
}

TEST( StringTest, FindAndSplitOutsideBrackets )
{
    using V = std::vector<std::string>;
    // A unit in both sets opens when outside and closes when inside. Here the separators at 1 and
    // 7 split, while the one at 4 lies between the two $ units.
    EXPECT_EQ( Narrow( CString( "a~$b~c$~d" ).SplitOutside( u'~', "$@", "$@" ) ), ( V{ "a", "$b~c$", "d" } ) );
    EXPECT_EQ( Narrow( CString( "@x~y@~z" ).SplitOutside( u'~', "$@", "$@" ) ), ( V{ "@x~y@", "z" } ) );
    EXPECT_EQ( CString( "(a,b),c" ).FindOutside( u',', 0, "(", ")" ), 5 );
    // The unmatched closing bracket takes the depth away from 0, so the comma at 2 does not count
    // as outside.
    EXPECT_EQ( CString( ")a,b" ).FindOutside( u',', 0, "(", ")" ), -1 );
    EXPECT_EQ( CString( "((a,b),c),d" ).FindOutside( u',', 0, "(", ")" ), 9 );
    // A separator that is also an opening unit is found at depth 0.
    EXPECT_EQ( CString( "a$b" ).FindOutside( u'$', 0, "$", "$" ), 1 );
}

TEST( StringTest, ReplaceChangesOnlyItsOwnText )
{
    const CString Original( "a/b/c" );
    CString Copy( Original );
    // Copy and original must part on the first write, whether it comes through Replace or through
    // the index operator below.
    Copy.Replace( u'/', u'\\' );
    EXPECT_EQ( Copy, CString( "a\\b\\c" ) );
    EXPECT_EQ( Original, CString( "a/b/c" ) );

    CString Indexed( Original );
    Indexed[0] = u'z';
    EXPECT_EQ( Original, CString( "a/b/c" ) );
}

TEST( StringTest, Streams )
{
    std::ostringstream Narrow;
    Narrow << CString( "abc" ) << 1;
    EXPECT_EQ( Narrow.str(), "abc1" );

    std::wostringstream Wide;
    // The wide stream keeps U+0100 whole, where the narrow text would end at it.
    Wide << CString( u"a\u0100" );
    EXPECT_EQ( Wide.str(), std::wstring( L"a\u0100" ) );
}
