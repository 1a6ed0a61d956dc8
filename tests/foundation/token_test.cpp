#include "foundation/token.h"

#include <gtest/gtest.h>

namespace
{
CToken TokenOf(const char* szText)
{
    CToken Token;
    Token.Set(TOKEN_STRING, CString(szText));
    return Token;
}
} // namespace

TEST(Token, IntegerGettersFollowScanfConversions)
{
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
        int nValue = 99;
        EXPECT_EQ(TokenOf(Case.szText).GetInt(nValue), Case.bOk) << Case.szText;
        EXPECT_EQ(nValue, Case.nValue) << Case.szText;
    }
}

TEST(Token, UnsignedAndShortGetters)
{
    unsigned int nValue = 0;
    EXPECT_TRUE(TokenOf("-1").GetUnsigned(nValue));
    EXPECT_EQ(nValue, 4294967295u);
    EXPECT_TRUE(TokenOf("010").GetUnsigned(nValue)); // "%u" is decimal only
    EXPECT_EQ(nValue, 10u);

    unsigned short nShort = 7;
    EXPECT_TRUE(TokenOf("70000").GetUShort(nShort));
    EXPECT_EQ(nShort, 4464);
    EXPECT_FALSE(TokenOf("abc").GetUShort(nShort));
    EXPECT_EQ(nShort, 0);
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
    fValue = 3;
    EXPECT_FALSE(TokenOf("x1").GetFloat(fValue));
    EXPECT_FALSE(TokenOf("--1").GetFloat(fValue));
    EXPECT_FLOAT_EQ(fValue, 3);

    bool bValue = false;
    EXPECT_TRUE(TokenOf("YES").GetBool(bValue));
    EXPECT_TRUE(bValue);
    EXPECT_TRUE(TokenOf("No").GetBool(bValue));
    EXPECT_FALSE(bValue);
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
    std::u16string Long(MAX_TOKEN_SIZE + 100, u'x');
    CToken Token;
    Token.SetString(CString(Long.c_str()));
    EXPECT_EQ(Token.GetKind(), TOKEN_STRING);
    EXPECT_EQ(Token.GetLength(), MAX_TOKEN_SIZE - 2);
    EXPECT_EQ(Token.GetText()[MAX_TOKEN_SIZE - 2], 0);

    // A copy carries kind and text.
    CToken Copy;
    Copy.SetInt(5);
    Copy = Token;
    EXPECT_EQ(Copy.GetLength(), MAX_TOKEN_SIZE - 2);
    Token.SetInt(12);
    Copy = Token;
    EXPECT_EQ(Copy.GetString(), CString("12"));
    EXPECT_EQ(Copy.GetKind(), TOKEN_NUMBER);
}
