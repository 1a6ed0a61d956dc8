/*
 * Checks how text and binary data are cut into tokens, and that two ways of reading agree. Helpers
 * put the input into a blob, run a lexer over a memory file on it and collect pairs of kind and
 * narrow text until NextToken returns 0. Small tests compare these lists with results written out
 * by hand. The larger ones also write their bytes to a scratch file and step a memory-backed and a
 * disc-backed lexer side by side, comparing after each token.
 */
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"

#include <gtest/gtest.h>
#include "scratchpath.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using TTokens = std::vector<std::pair<int, std::string>>;

// Keeps the low byte of each unit, which is enough for these 8-bit inputs. Going by GetLength and
// not by a terminator keeps zero units inside a text.
std::string Narrow(const CToken& Token)
{
    std::string Text;
    for (int i = 0; i < Token.GetLength(); ++i)
        Text += char(Token.GetText()[i]);
    return Text;
}

TTokens LexAll(CLexer& Lexer)
{
    TTokens Tokens;
    while (Lexer.NextToken())
        Tokens.emplace_back(Lexer.GetToken().GetKind(), Narrow(Lexer.GetToken()));
    return Tokens;
}

TTokens LexText(const std::string& Text)
{
    // Blob is declared before Lexer and so destroyed after it; the bytes stay there for as long as
    // the file can read them.
    CBlob Blob;
    Blob.Append(Text.data(), int(Text.size()));
    CTextLexer Lexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT));
    return LexAll(Lexer);
}

std::vector<int> Kinds(const TTokens& Tokens)
{
    std::vector<int> Result;
    for (const auto& Token : Tokens)
        Result.push_back(Token.first);
    return Result;
}
} // namespace

TEST(TextLexer, SplitsTokensWithoutBlanks)
{
    // A word without a kind of its own, such as a, comes out as 15, whereas x in the last check
    // has the kind 31. The others are 1 for =, 3 and 4 for the braces and 12 for a number.
    EXPECT_EQ(Kinds(LexText("a={b=1}")), (std::vector<int>{15, 1, 3, 15, 1, 12, 4}));
    // Blanks, tabs and line breaks between the tokens change nothing.
    EXPECT_EQ(LexText(" a \t=\r\n{ b\n=\t1 } "), LexText("a={b=1}"));
    EXPECT_EQ(Kinds(LexText("(x),")), (std::vector<int>{5, 31, 6, 8}));
}

TEST(TextLexer, CommentsEndWordsAndProduceNothing)
{
    TTokens Expected = {{46, "size"}, {1, "="}, {12, "12"}, {31, "x"}, {1, "="}, {12, "3"}};
    EXPECT_EQ(LexText("size=12#comment\nx=3"), Expected);
    EXPECT_EQ(LexText("size=12;comment = 5\nx=3"), Expected);
    EXPECT_EQ(LexText("size=12! comment\nx=3"), Expected);
    EXPECT_TRUE(LexText("  # only\n; comments\n\t").empty());
}

TEST(TextLexer, ClassifiesBareWords)
{
    // Quotes decide the kind: NAME in quotes is a plain 15, bare it is 26. Words of digits, dots
    // and minus signs are 12, even - and ... alone, while the letter in 1e5 makes it a 15. A
    // keyword is recognised as a whole, so 3dbuttontype has its own kind despite the leading
    // digit.
    TTokens Expected = {{26, "NAME"}, {15, "NAME"}, {15, "yes"}, {12, "-"},  {12, "1.2.3"},
                        {12, "..."},  {12, "007"},  {15, "1e5"}, {15, "0x10"}, {168, "3dbuttontype"}};
    EXPECT_EQ(LexText("NAME \"NAME\" yes - 1.2.3 ... 007 1e5 0x10 3dbuttontype"), Expected);
}

TEST(TextLexer, QuotedStringsKeepSpecialCharactersAndLineFeeds)
{
    CBlob Blob;
    std::string Text = "a=\"x # ; { !\ny\" b";
    Blob.Append(Text.data(), int(Text.size()));
    CTextLexer Lexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT));
    TTokens Tokens = LexAll(Lexer);
    ASSERT_EQ(Tokens.size(), 4u);
    EXPECT_EQ(Tokens[2], (std::pair<int, std::string>(15, "x # ; { !\ny")));
    // Lines count from 1, and the line feed inside the quoted text counts too, hence 2.
    EXPECT_EQ(Lexer.GetLine(), 2);
    EXPECT_EQ(LexText("\"\""), (TTokens{{15, ""}}));
    EXPECT_EQ(LexText("x=\"open to the end"), (TTokens{{31, "x"}, {1, "="}, {15, "open to the end"}}));
}

TEST(TextLexer, LastWordWithoutLineFeedIsDelivered)
{
    EXPECT_EQ(LexText("x=abc"), (TTokens{{31, "x"}, {1, "="}, {15, "abc"}}));
    EXPECT_EQ(LexText("x"), (TTokens{{31, "x"}}));
}

TEST(TextLexer, PeekKeepsTheTokenUntilConsumed)
{
    CBlob Blob;
    Blob.Append("a b", 3);
    CTextLexer Lexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT));
    EXPECT_EQ(Narrow(Lexer.Peek()), "a");
    EXPECT_EQ(Narrow(Lexer.Peek()), "a");
    // The first NextToken after a Peek delivers the peeked token; if it read on instead, b would
    // come here.
    EXPECT_EQ(Lexer.NextToken(), 1);
    EXPECT_EQ(Narrow(Lexer.GetToken()), "a");
    EXPECT_EQ(Lexer.NextToken(), 1);
    EXPECT_EQ(Narrow(Lexer.GetToken()), "b");
    EXPECT_EQ(Lexer.Peek().GetKind(), TOKEN_EOF);
    EXPECT_EQ(Lexer.Peek().GetKind(), TOKEN_EOF);
    EXPECT_EQ(Lexer.NextToken(), 0);
}

TEST(TextLexer, OverlongTextsAreCutAndReported)
{
    for (bool bQuoted : {false, true}) {
        // Both forms are 500 units over MAX_TOKEN_SIZE. The cut token is still delivered along
        // with the fault, and the rest of the long text is skipped: the following token is next,
        // not a tail of w's.
        std::string Long(MAX_TOKEN_SIZE + 500, 'w');
        std::string Text = bQuoted ? "\"" + Long + "\" next" : Long + " next";
        CBlob Blob;
        Blob.Append(Text.data(), int(Text.size()));
        CTextLexer Lexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT));
        ASSERT_EQ(Lexer.NextToken(), 1);
        EXPECT_EQ(Lexer.GetToken().GetLength(), MAX_TOKEN_TEXT_LENGTH);
        EXPECT_TRUE(Lexer.HasFault());
        Lexer.ClearFault();
        ASSERT_EQ(Lexer.NextToken(), 1);
        EXPECT_EQ(Narrow(Lexer.GetToken()), "next");
    }
}

// The buffered reading of a memory file must give exactly what reading a
// disc file unit by unit gives: kinds, texts, faults and line numbers, also
// where tokens, line feeds and cut texts cross the buffer's pieces.
TEST(TextLexer, BufferedReadingMatchesUnitByUnitReading)
{
    std::vector<std::string> Inputs = {"a={b=1}", "\n\n x \n= \"q\nr\"\n# c\n\n", "w\n", "\"open\nquote",
                                       "x=y#\n\n}\n", "\xe9t\xe9=\"\xff\"", ""};
    std::mt19937 Random(7);
    const char Alphabet[] = " \t\n\n\r\"{}=#(),;!abcXY09.-\xe9";
    for (int nInput = 0; nInput < 40; ++nInput) {
        std::string Text;
        // The first 8 inputs grow by 3 bytes each, from 20000 to 20021, and the others aim at 0 to
        // 199. These are lower limits, since a long run may overshoot them.
        int nSize = nInput < 8 ? 20000 + nInput * 3 : int(Random() % 200);
        while (int(Text.size()) < nSize) {
            // About one step in 50 adds a run of MAX_TOKEN_SIZE to MAX_TOKEN_SIZE + 19 equal
            // bytes, which gives overlong words or large jumps in the line number.
            if (Random() % 50 == 0)
                Text += std::string(MAX_TOKEN_SIZE + int(Random() % 20), Random() % 2 ? 'w' : '\n');
            Text += Alphabet[Random() % (sizeof(Alphabet) - 1)];
        }
        Inputs.push_back(Text);
    }
    const std::filesystem::path Path = UniqueScratchPath("textlexer_units.txt");
    for (const std::string& Text : Inputs) {
        {
            std::ofstream Out(Path, std::ios::binary);
            Out << Text;
        }
        CBlob Blob;
        Blob.Append(Text.data(), int(Text.size()));
        CTextLexer Buffered(new CMemoryFile(&Blob, false, FILE_MODE_TEXT));
        CTextLexer UnitByUnit(CString(Path.string().c_str()));
        for (int nToken = 0;; ++nToken) {
            int nResult = UnitByUnit.NextToken();
            ASSERT_EQ(Buffered.NextToken(), nResult) << "token " << nToken;
            ASSERT_EQ(Buffered.GetLine(), UnitByUnit.GetLine()) << "token " << nToken;
            ASSERT_EQ(Buffered.HasFault(), UnitByUnit.HasFault()) << "token " << nToken;
            // Both faults are cleared after each token; otherwise the first one would hide whether
            // later ones come at the same token.
            Buffered.ClearFault();
            UnitByUnit.ClearFault();
            if (nResult == 0)
                break;
            ASSERT_EQ(Buffered.GetToken().GetKind(), UnitByUnit.GetToken().GetKind()) << "token " << nToken;
            // An 8-bit text file on disc stores each line feed as carriage
            // return and line feed; inside a string the pair reads back as
            // the line feed that was written.
            std::u16string Expected(Buffered.GetToken().GetText());
            // Takes out one carriage return for each line feed. With \r\r\n the pair is found at
            // 1, the erase leaves \r\n, and ++nAt steps past the line feed, so the first carriage
            // return stays.
            if (Buffered.GetToken().GetKind() == TOKEN_STRING)
                for (size_t nAt = 0; (nAt = Expected.find(u"\r\n", nAt)) != std::u16string::npos; ++nAt)
                    Expected.erase(nAt, 1);
            ASSERT_EQ(std::u16string(UnitByUnit.GetToken().GetText()), Expected);
        }
    }
    std::filesystem::remove(Path);
}

// Long bare words are scanned many bytes at a time: every byte value inside
// or right after such a word must end it (or not) exactly as unit by unit.
TEST(TextLexer, EveryByteInLongWordsReadsAsUnitByUnit)
{
    std::string Text;
    // Gives 256 * 6 = 1536 lines. The places 15, 16 and 17 lie around a 16-byte step and 31 is the
    // last byte of a second one; with 40 letters there is more word after each place.
    for (int nByte = 0; nByte < 256; ++nByte)
        for (int nAt : {0, 5, 15, 16, 17, 31}) {
            std::string Word(40, 'k');
            Word[size_t(nAt)] = char(nByte);
            Text += Word + " x=\n";
        }
    const std::filesystem::path Path = UniqueScratchPath("textlexer_bytes.txt");
    {
        std::ofstream Out(Path, std::ios::binary);
        Out << Text;
    }
    CBlob Blob;
    Blob.Append(Text.data(), int(Text.size()));
    CTextLexer Buffered(new CMemoryFile(&Blob, false, FILE_MODE_TEXT));
    CTextLexer UnitByUnit(CString(Path.string().c_str()));
    for (int nToken = 0;; ++nToken) {
        int nResult = UnitByUnit.NextToken();
        ASSERT_EQ(Buffered.NextToken(), nResult) << "token " << nToken;
        ASSERT_EQ(Buffered.GetLine(), UnitByUnit.GetLine()) << "token " << nToken;
        if (nResult == 0)
            break;
        ASSERT_EQ(Buffered.GetToken().GetKind(), UnitByUnit.GetToken().GetKind()) << "token " << nToken;
        // The length is passed along because the data contains zero bytes: a string built from the
        // pointer alone would stop at the first zero unit.
        ASSERT_EQ(std::u16string(Buffered.GetToken().GetText(), Buffered.GetToken().GetLength()),
                  std::u16string(UnitByUnit.GetToken().GetText(), UnitByUnit.GetToken().GetLength()))
            << "token " << nToken;
    }
    std::filesystem::remove(Path);
}

TEST(TextLexer, LongRunsOfCommentsDoNotRecurse)
{
    std::string Text;
    // With one nested call for each comment, 200000 of them could exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        Text += "#\n";
    Text += "x";
    EXPECT_EQ(LexText(Text), (TTokens{{31, "x"}}));
}

namespace
{
// Stores in pFault, if given, whether the reading ended in a fault. The extra NextToken is checked
// with EXPECT because googletest allows ASSERT only in functions returning void.
TTokens LexBytes(const std::vector<unsigned char>& Bytes, bool* pFault = nullptr)
{
    CBlob Blob;
    if (!Bytes.empty())
        Blob.Append(Bytes.data(), int(Bytes.size()));
    CBinaryLexer Lexer(new CMemoryFile(&Blob, false, FILE_MODE_BINARY));
    TTokens Tokens = LexAll(Lexer);
    if (pFault)
        *pFault = Lexer.HasFault();
    EXPECT_EQ(Lexer.NextToken(), 0); // stays at the end
    return Tokens;
}
} // namespace

TEST(BinaryLexer, ReadsEveryPayloadKind)
{
    TTokens Expected = {{12, "-1"}, {12, "-1"}, {26, "name"}, {1, "="}, {15, "Foo"}, {14, "yes"}, {14, "no"},
                        {13, "0.5"}, {13, "1e+006"}, {15, ""},    {11, "id"}};
    bool bFault = true;
    // Kinds and lengths are two bytes, low byte first: 0x0F, 0, 3, 0 announces a string of 3 units
    // of two bytes each. A truth value has one byte, integers and floats have four. The leading
    // kind 0x14 is delivered as 12, just like the 0x0C after it.
    EXPECT_EQ(LexBytes({0x14, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x1A, 0, 1, 0, 0x0F, 0,
                        3,    0, 'F', 0,    'o',  0,    'o',  0,    0x0E, 0, 1,    0x0E, 0,    0,    0x0D, 0,
                        0,    0, 0,   0x3F, 0x0D, 0,    0,    0x24, 0x74, 0x49, 0x0F, 0, 0, 0, 0x0B, 0},
                       &bFault),
              Expected);
    EXPECT_FALSE(bFault);
    EXPECT_TRUE(LexBytes({}).empty());
}

TEST(BinaryLexer, FaultsStopTheReadingCleanly)
{
    // Each input ends in a valid token that must not be delivered after the
    // fault.
    const std::vector<std::vector<unsigned char>> Inputs = {
        {0x0F, 0, 0x00, 0x10, 0x1A, 0},                   // string length 4096
        {0x0F, 0, 0xFF, 0xFF, 0x1A, 0},                   // string length 65535
        {0x0F, 0, 0x05, 0x00, 'a', 0, 0x1A, 0},           // string beyond the data
        {0x0C, 0, 1, 2},                                  // truncated integer
        {0x0D, 0, 1},                                     // truncated float
        {0x0E, 0, 2, 0x1A, 0},                            // truth byte 2
        {0x0E, 0},                                        // truth byte missing
        {0x07, 0, 0x1A, 0},                               // unused kind
        {0x13, 0, 0x1A, 0},                               // end-of-file kind
        {0x10, 0, 0x1A, 0},                               // line break kind
        {0xC2, 0, 0x1A, 0},                               // 194, the keyword without text
        {0xE5, 0, 0x1A, 0},                               // 229, no keyword
        {0x1B, 0x02, 0x1A, 0},                            // 539, past the last keyword
        {0x1A},                                           // a single stray byte
    };
    for (const auto& Input : Inputs) {
        bool bFault = false;
        TTokens Tokens = LexBytes(Input, &bFault);
        EXPECT_TRUE(bFault) << Input.size();
        EXPECT_TRUE(Tokens.empty()) << Input.size();
    }
    // The longest string is the longest the writer writes; one unit more is
    // a fault.
    bool bFault = false;
    // 0xFE, 0x0F is 0x0FFE = 4094 units. The data needs 4 bytes for kind and length and 2 for each
    // unit, so 4 + 8188 = 8192 in all.
    std::vector<unsigned char> LongestString = {0x0F, 0, 0xFE, 0x0F};
    LongestString.resize(4 + 2 * 4094, 'z');
    TTokens Tokens = LexBytes(LongestString, &bFault);
    EXPECT_FALSE(bFault);
    ASSERT_EQ(Tokens.size(), 1u);
    EXPECT_EQ(Tokens[0].second.size(), 4094u);
    // All 4095 units are present, so the fault comes from the length itself and not from data that
    // ends too early.
    std::vector<unsigned char> TooLong = {0x0F, 0, 0xFF, 0x0F};
    TooLong.resize(4 + 2 * 4095, 'z');
    bFault = false;
    EXPECT_TRUE(LexBytes(TooLong, &bFault).empty());
    EXPECT_TRUE(bFault);
}

// The buffered fast path over a memory file must read binary data exactly as
// reading a disc file field by field does, faults included.
TEST(BinaryLexer, BufferedReadingMatchesFieldByFieldReading)
{
    std::mt19937 Random(11);
    const std::filesystem::path Path = UniqueScratchPath("binarylexer_fields.bin");
    for (int nInput = 0; nInput < 60; ++nInput) {
        std::string Bytes;
        auto Kind = [&](int nKind) { Bytes += char(nKind & 0xFF), Bytes += char(nKind >> 8); };
        int nSize = nInput < 4 ? 40000 : int(Random() % 300);
        while (int(Bytes.size()) < nSize) {
            switch (Random() % 8) {
            // A kind from 0 to 529 without payload. An unused one raises a fault; one that needs a
            // payload takes the bytes of the next field for it, which shifts the reading.
            case 0: Kind(int(Random() % 530)); break;
            // The braces keep nLength local, since C++ forbids jumping to a later case past its
            // initialisation. One length in 40 lies between MAX_TOKEN_SIZE - 2 and MAX_TOKEN_SIZE,
            // around the limit.
            case 1: Kind(TOKEN_STRING); {
                int nLength = Random() % 40 == 0 ? MAX_TOKEN_SIZE + int(Random() % 3) - 2 : int(Random() % 12);
                Bytes += char(nLength & 0xFF), Bytes += char(nLength >> 8);
                for (int i = 0; i < nLength; ++i)
                    Bytes += char(Random() % 2 ? '\n' : 'a' + Random() % 26), Bytes += char(Random() % 9 == 0);
                break;
            }
            case 2: Kind(Random() % 2 ? TOKEN_NUMBER : TOKEN_UNSIGNED); Bytes += "\x01\x02\x03\x84"; break;
            case 3: Kind(TOKEN_FLOAT); Bytes += "\x00\x00\xc0\x3f"; break;
            case 4: Kind(TOKEN_BOOL); Bytes += char(nInput % 5 == 0 ? 2 : Random() % 2); break;
            default: Kind(int(KW_province + Random() % 3)); break;
            }
        }
        // Every third input loses its last byte, so the last field written is incomplete.
        if (nInput % 3 == 0 && !Bytes.empty())
            Bytes.pop_back(); // cut short
        {
            std::ofstream Out(Path, std::ios::binary);
            Out << Bytes;
        }
        CBlob Blob;
        Blob.Append(Bytes.data(), int(Bytes.size()));
        CBinaryLexer Buffered(new CMemoryFile(&Blob, false, FILE_MODE_BINARY));
        CBinaryLexer FieldByField(new CDiscFile(CString(Path.string().c_str()), FILE_MODE_BINARY, false));
        for (int nToken = 0;; ++nToken) {
            int nResult = FieldByField.NextToken();
            ASSERT_EQ(Buffered.NextToken(), nResult) << "input " << nInput << " token " << nToken;
            // Faults are not cleared here, as a fault already makes NextToken return 0. Comparing
            // before the end check shows whether both readers stopped for the same reason.
            ASSERT_EQ(Buffered.HasFault(), FieldByField.HasFault()) << "input " << nInput << " token " << nToken;
            if (nResult == 0)
                break;
            ASSERT_EQ(Buffered.GetToken().GetKind(), FieldByField.GetToken().GetKind());
            ASSERT_EQ(std::u16string(Buffered.GetToken().GetText()), std::u16string(FieldByField.GetToken().GetText()));
        }
    }
    std::filesystem::remove(Path);
}
