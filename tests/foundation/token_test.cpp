/*
 * Checks how CToken turns its text into numbers and truth values, and how its setters turn values
 * into a kind and a text. Getters return whether the conversion worked and deliver the value
 * through a reference, so the tests preset that variable to see what a refusal leaves in it.
 * Integer reading follows the scanf conversions but refuses values that do not fit. Float reading
 * is held, bit for bit, against std::from_chars.
 */
#include "foundation/token.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
// The token is a string whatever its text looks like, so the getters have to convert from text and
// cannot rely on a number kind.
CToken TokenOf(const char* szText)
{
    CToken Token;
    Token.Set(TOKEN_STRING, CString(szText));
    return Token;
}
} // namespace

TEST(Token, IntegerGettersFollowScanfConversions)
{
    // The base follows the prefix: 010 is octal 8 and 0x10 is 16. In "08" the octal number ends
    // before the 8, leaving 0, and "0xZ" likewise succeeds with 0.
    struct
    {
        const char* szText;
        bool bOk;
        int nValue;
    } Cases[] = {
        {"010", true, 8},    {"0x10", true, 16}, {"-5", true, -5},  {"  42abc", true, 42}, {"+7", true, 7},
        {"08", true, 0},     {"1.5", true, 1},   {"abc", false, 99}, {"", false, 99},       {"-", false, 99},
        {"0xZ", true, 0},
    };
    for (const auto& Case : Cases) {
        // The preset 99 shows that a failed read leaves the target alone.
        int nValue = 99;
        EXPECT_EQ(TokenOf(Case.szText).GetInt(nValue), Case.bOk) << Case.szText;
        EXPECT_EQ(nValue, Case.nValue) << Case.szText;
    }
}

TEST(Token, UnsignedAndShortGetters)
{
    unsigned int nValue = 0;
    // As with "%u", the minus is accepted and applied modulo 2^32, so -1 becomes 4294967295.
    EXPECT_TRUE(TokenOf("-1").GetUnsigned(nValue));
    EXPECT_EQ(nValue, 4294967295u);
    EXPECT_TRUE(TokenOf("010").GetUnsigned(nValue)); // "%u" is decimal only
    EXPECT_EQ(nValue, 10u);

    unsigned short nShort = 7;
    EXPECT_TRUE(TokenOf("65535").GetUShort(nShort));
    EXPECT_EQ(nShort, 65535);
    // Cutting to 16 bits would give 70000 - 65536 = 4464. Unlike GetInt and GetUnsigned, a refusal
    // here overwrites the target, with 0 instead of the earlier 65535.
    EXPECT_FALSE(TokenOf("70000").GetUShort(nShort)); // out of range, not cut
    EXPECT_EQ(nShort, 0);
    EXPECT_FALSE(TokenOf("abc").GetUShort(nShort));
    EXPECT_EQ(nShort, 0);
}

// A number beyond the range of its target is refused: it never wraps into
// another value.
TEST(Token, NumbersOutOfRangeAreRefused)
{
    struct SCase
    {
        const char* _szText;
        bool _bInt;
        int _nInt;
        bool _bUnsigned;
        unsigned int _nUnsigned;
    };
    // The same text can suit one getter and not the other. -2147483648 fits an int and, modulo
    // 2^32, reads as unsigned 2147483648; one less is refused by both. As a bit pattern 0xFF00FF00
    // is 4278255360 - 4294967296 = -16711936. Leading zeros do not count towards the size, but
    // make the int octal: 17 gives 15, while unsigned reading gives 17.
    const SCase Cases[] = {
        {"2147483647", true, 2147483647, true, 2147483647u},
        {"-2147483648", true, -2147483647 - 1, true, 2147483648u},
        {"2147483648", false, 0, true, 2147483648u},
        {"-2147483649", false, 0, false, 0},
        {"4294967295", false, 0, true, 4294967295u},
        {"4294967296", false, 0, false, 0},
        {"4294967297", false, 0, false, 0},
        {"99999999999999999999999", false, 0, false, 0},
        {"0x7fffffff", true, 2147483647, true, 0}, // "%u" stops at the x
        // Hexadecimal numbers are 32-bit patterns (colours as 0xAARRGGBB).
        {"0x80000000", true, -2147483647 - 1, true, 0},
        {"0xFF00FF00", true, -16711936, true, 0},
        {"0x100000000", false, 0, true, 0},
        {"0000000000000000000000000017", true, 15, true, 17u},
    };
    for (const SCase& Case : Cases) {
        int nInt = 5;
        unsigned int nUnsigned = 5;
        EXPECT_EQ(TokenOf(Case._szText).GetInt(nInt), Case._bInt) << Case._szText;
        // The expected number matters only on success; after a refusal the preset 5 must still be
        // there.
        EXPECT_EQ(nInt, Case._bInt ? Case._nInt : 5) << Case._szText;
        EXPECT_EQ(TokenOf(Case._szText).GetUnsigned(nUnsigned), Case._bUnsigned) << Case._szText;
        EXPECT_EQ(nUnsigned, Case._bUnsigned ? Case._nUnsigned : 5u) << Case._szText;
    }
}

TEST(Token, FloatAndBoolGetters)
{
    float fValue = 3;
    EXPECT_TRUE(TokenOf("0.5").GetFloat(fValue));
    EXPECT_FLOAT_EQ(fValue, 0.5f);
    EXPECT_TRUE(TokenOf("1e+006").GetFloat(fValue));
    EXPECT_FLOAT_EQ(fValue, 1e6f);
    EXPECT_TRUE(TokenOf("-2.25").GetFloat(fValue));
    EXPECT_FLOAT_EQ(fValue, -2.25f);
    // Set again so that the two refused texts can be seen to leave it unchanged.
    fValue = 3;
    EXPECT_FALSE(TokenOf("x1").GetFloat(fValue));
    EXPECT_FALSE(TokenOf("--1").GetFloat(fValue));
    EXPECT_FLOAT_EQ(fValue, 3);

    bool bValue = false;
    EXPECT_TRUE(TokenOf("YES").GetBool(bValue));
    EXPECT_TRUE(bValue);
    EXPECT_TRUE(TokenOf("No").GetBool(bValue));
    EXPECT_FALSE(bValue);
    // Starting from true exposes a refusal that would write false. Letter case is ignored, but the
    // whole word must match, so "yess" is refused, as is "1".
    bValue = true;
    EXPECT_FALSE(TokenOf("1").GetBool(bValue));
    EXPECT_FALSE(TokenOf("yess").GetBool(bValue));
    EXPECT_TRUE(bValue);
}

TEST(Token, SettersWriteKindAndText)
{
    CToken Token;
    Token.SetFloat(0.5f);
    EXPECT_EQ(Token.GetKind(), TOKEN_FLOAT);
    // Six decimals are written, so the text is longer than the shortest form 0.5.
    EXPECT_EQ(Token.GetString(), CString("0.500000"));
    Token.SetUnsigned(4294967295u);
    EXPECT_EQ(Token.GetKind(), TOKEN_UNSIGNED);
    EXPECT_EQ(Token.GetString(), CString("4294967295"));
    Token.SetInt(-2147483647 - 1);
    EXPECT_EQ(Token.GetKind(), TOKEN_NUMBER);
    EXPECT_EQ(Token.GetString(), CString("-2147483648"));
    Token.SetBool(false);
    EXPECT_EQ(Token.GetKind(), TOKEN_BOOL);
    EXPECT_EQ(Token.GetString(), CString("no"));
}

TEST(Token, OverlongStringIsCutInsideTheBuffer)
{
    CExpectAssertions Provoked;
    std::u16string Long(MAX_TOKEN_SIZE + 100, u'x');
    CToken Token;
    Token.SetString(CString(Long.c_str()));
    EXPECT_EQ(Token.GetKind(), TOKEN_STRING);
    // The asserted condition allows at most MAX_TOKEN_SIZE - 2 units. A longer text is reported
    // and cut to that length, with the terminating zero right behind it.
    EXPECT_EQ(Token.GetLength(), MAX_TOKEN_SIZE - 2);
    EXPECT_EQ(Token.GetText()[MAX_TOKEN_SIZE - 2], 0);

    // A copy carries kind and text.
    CToken Copy;
    Copy.SetInt(5);
    Copy = Token;
    EXPECT_EQ(Copy.GetLength(), MAX_TOKEN_SIZE - 2);
    Token.SetInt(12);
    // A short token is copied over a long one, so nothing of the old text may show behind the 12.
    Copy = Token;
    EXPECT_EQ(Copy.GetString(), CString("12"));
    EXPECT_EQ(Copy.GetKind(), TOKEN_NUMBER);
    EXPECT_TRUE(Provoked.Saw("_tcslen( str.GetTCharPtr() ) < MAX_TOKEN_SIZE - 1"));
}

// Float reading takes shortcuts for plain decimals, for floats held as values
// and for integers; each must give the bits of the general conversion.
TEST(Token, FloatShortcutsGiveTheCorrectlyRoundedValue)
{
    // The minus is taken off before the conversion and applied afterwards, which gives "-0" its
    // sign bit.
    auto Reference = [](const std::string& Text) {
        float fValue = 0;
        std::string Digits = Text[0] == '-' ? Text.substr(1) : Text;
        std::from_chars(Digits.data(), Digits.data() + Digits.size(), fValue);
        return Text[0] == '-' ? -fValue : fValue;
    };
    // Several integers lie beyond 2^24, where floats are 2 apart: 16777217 is a tie and goes to
    // the even 16777216, while 16777219 goes up to 16777220.
    std::vector<std::string> Texts = {"0", "-0", "0.250000", "16777216", "16777217", "16777219", "0.1", "1.000000001",
                                      "0.0000000001", "0.00000000001", "123456.789", "-3.3", "9999999999999999999",
                                      "1.5e3", "33554435", "0.3000000119"};
    // The fixed seed repeats the same texts on the next run, so a failure can be reproduced.
    std::mt19937 Random(3);
    for (int i = 0; i < 2000; ++i)
        Texts.push_back(std::to_string(Random() % 100000000) + "." + std::to_string(Random() % 1000000));
    for (const std::string& Text : Texts) {
        float fValue = 7;
        ASSERT_TRUE(TokenOf(Text.c_str()).GetFloat(fValue)) << Text;
        // Bits are compared because 0 and -0 are equal as floats.
        EXPECT_EQ(std::bit_cast<uint32_t>(fValue), std::bit_cast<uint32_t>(Reference(Text))) << Text;
    }
    for (int nValue : {0, -1, 16777217, 2147483647, -2147483647 - 1}) {
        CToken Token;
        Token.SetInt(nValue);
        float fValue = 0;
        EXPECT_TRUE(Token.GetFloat(fValue));
        EXPECT_EQ(fValue, Reference(std::to_string(nValue))) << nValue;
    }
    CToken Unsigned;
    Unsigned.SetUnsigned(4294967295u);
    float fValue = 0;
    EXPECT_TRUE(Unsigned.GetFloat(fValue));
    // The nearest float to 4294967295 is 2^32; reading the value as signed would give -1.
    EXPECT_EQ(fValue, 4294967296.0f);
}
