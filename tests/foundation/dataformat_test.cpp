/*
 * Checks that what CWriter writes, the lexers and CParser read back unchanged, in binary, text and
 * UTF-16 form, in memory and on disc. TSample has an entry of each kind; MakeSample fills it with
 * awkward values, and ExpectSame compares the copy that was read with the original. Each trip
 * first destroys the writer, then gives a lexer to a parser and lets the object read itself, with
 * ReadToken called for its keys. The last test looks at single binary number tokens instead.
 */
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

#include <gtest/gtest.h>
#include "scratchpath.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An object that writes one entry of every kind, including a nested list of
// child objects, and reads them all back.
struct TSample : public CPersistent
{
    int _nInt = 0;
    unsigned int _nUnsigned = 0;
    float _fFloat = 0;
    bool _bBool = false;
    int _nKeyword = KW_spring;
    CString _String;
    CString _Long;
    CBlob _Blob;
    std::vector<CString> _List;
    std::vector<TSample> _Children;
    int _nOnEnd = 0;

    // Each key written here needs its own case in ReadToken with the matching read call; a key
    // without one goes to the base class and its value is not restored.
    void Write(CWriter& Writer) const override
    {
        Writer.WriteInt(KW_year, _nInt);
        Writer.WriteUnsigned(KW_value, _nUnsigned);
        Writer.WriteFloat(KW_scale, _fFloat);
        Writer.WriteBool(KW_locked, _bBool);
        Writer.WriteKeyword(KW_season, _nKeyword);
        Writer.WriteString(KW_name, _String);
        Writer.WriteString(KW_description, _Long);
        Writer.WriteBlob(KW_data, _Blob);
        // The list is written by hand as a key, a block and one indented string per element, which
        // ReadStringList then reads back in a single call.
        Writer.WriteKey(KW_filelist);
        Writer.BeginBlock();
        for (const CString& Element : _List) {
            Writer.Indent();
            Writer.WriteStringValue(Element);
        }
        Writer.EndBlock();
        // Children are not put in a list of their own: the same key is repeated for each, and
        // every occurrence makes ReadToken add one more child.
        for (const TSample& Child : _Children)
            Writer.WriteObject(KW_unit, Child);
    }
    void ReadToken(CParser& Parser, int nKey) override
    {
        switch (nKey) {
        case KW_year: Parser.ReadInt(_nInt); break;
        case KW_value: Parser.ReadUnsigned(_nUnsigned); break;
        case KW_scale: Parser.ReadFloat(_fFloat); break;
        case KW_locked: Parser.ReadBool(_bBool); break;
        // A keyword has no text to convert, so the kind of the value token is itself the value.
        case KW_season: _nKeyword = Parser.GetValueKind(); break;
        case KW_name: Parser.ReadString(_String); break;
        case KW_description: Parser.ReadString(_Long); break;
        case KW_data: Parser.ReadBlob(_Blob); break;
        case KW_filelist: Parser.ReadStringList(_List); break;
        case KW_unit:
            // The child is added first and then read in place. Its own children go into its own
            // vector, so the reference to it stays valid during the read.
            _Children.emplace_back();
            Parser.ReadObject(_Children.back());
            break;
        default: CPersistent::ReadToken(Parser, nKey);
        }
    }
    void OnEnd() override { ++_nOnEnd; }
};

TSample MakeSample()
{
    TSample Sample;
    Sample._nInt = -123456;
    // Too large for a signed int, so a reader that went through signed numbers and failed to
    // convert back would show up here.
    Sample._nUnsigned = 4000000000u;
    Sample._fFloat = 16777215.0f; // eight significant digits
    Sample._bBool = true;
    Sample._nKeyword = KW_fall_retreat;
    // The text contains a semicolon, a hash sign and braces, so it survives only if the text form
    // keeps such characters inside the string.
    Sample._String = CString("Gulf of Lyon; #1 {north} !");
    std::u16string Long(4094, u'L');
    Sample._Long = CString(Long.c_str());
    // As 31 is odd, the low byte of i * 31 + 5 runs through all 256 values, zero and line breaks
    // included.
    for (int i = 0; i < 10000; ++i)
        Sample._Blob.AppendByte(uint8_t(i * 31 + 5));
    // Strings that look like a number or a bare word must come back as strings, and the empty one
    // must not be lost from the list.
    Sample._List = {CString("two words"), CString("map"), CString("-1.5"), CString("")};
    for (int i = 0; i < 3; ++i) {
        TSample Child;
        Child._nInt = i;
        Child._String = CString("child");
        Sample._Children.push_back(Child);
    }
    return Sample;
}

void ExpectSame(const TSample& Read, const TSample& Written)
{
    EXPECT_EQ(Read._nInt, Written._nInt);
    EXPECT_EQ(Read._nUnsigned, Written._nUnsigned);
    EXPECT_FLOAT_EQ(Read._fFloat, Written._fFloat);
    EXPECT_EQ(Read._bBool, Written._bBool);
    EXPECT_EQ(Read._nKeyword, Written._nKeyword);
    EXPECT_EQ(Read._String, Written._String);
    EXPECT_EQ(Read._Long, Written._Long);
    EXPECT_TRUE(Read._Blob == Written._Blob);
    EXPECT_EQ(Read._List, Written._List);
    // An assertion that leaves the function, since the loop below would index past the end of the
    // written children if the counts differed.
    ASSERT_EQ(Read._Children.size(), Written._Children.size());
    for (size_t i = 0; i < Read._Children.size(); ++i) {
        EXPECT_EQ(Read._Children[i]._nInt, Written._Children[i]._nInt);
        // OnEnd has to run exactly once for each object read. The written objects still have 0, so
        // this is compared with 1 and not with them.
        EXPECT_EQ(Read._Children[i]._nOnEnd, 1);
    }
    EXPECT_EQ(Read._nOnEnd, 1);
}

TSample RoundTrip(int nMode, const TSample& Written, std::string* pErrors)
{
    // The blob is declared first because the writer, and later the lexer's file, work on it until
    // they are destroyed.
    CBlob Blob;
    {
        CWriter Writer(new CMemoryFile(&Blob, true, nMode));
        Written.Write(Writer);
    }
    // The cast gives both branches of the conditional a common type, as neither lexer pointer
    // converts to the other. Text and UTF-16 share one lexer; only the mode of the file differs.
    CLexer* pLexer = nMode == FILE_MODE_BINARY ? static_cast<CLexer*>(new CBinaryLexer(new CMemoryFile(&Blob, false, nMode)))
                                               : new CTextLexer(new CMemoryFile(&Blob, false, nMode));
    CParser Parser(pLexer, CString("UNNAMED_SESSION"));
    TSample Read;
    Read.Read(Parser);
    *pErrors = Parser.GetErrorText().GetCharPtr();
    return Read;
}
} // namespace

TEST(DataFormat, EveryValueRoundTripsInEveryEncoding)
{
    TSample Written = MakeSample();
    for (int nMode : {FILE_MODE_BINARY, FILE_MODE_TEXT, FILE_MODE_UTF16}) {
        std::string Errors;
        TSample Read = RoundTrip(nMode, Written, &Errors);
        // The parser's messages are checked before the values, so a failed read shows its cause
        // first.
        EXPECT_EQ(Errors, "") << nMode;
        ExpectSame(Read, Written);
    }
}

TEST(DataFormat, DiscFilesRoundTrip)
{
    const std::filesystem::path Folder = UniqueScratchPath("dataformat");
    // The test does not create the folder "sub" itself, so opening the writer has to do it.
    std::string Path = (Folder / "sub" / "sample.txt").string();
    TSample Written = MakeSample();
    for (bool bBinary : {false, true}) {
        {
            CWriter Writer(CString(Path.c_str()), false, bBinary);
            Written.Write(Writer);
        }
        CLexer* pLexer = bBinary ? static_cast<CLexer*>(new CBinaryLexer(new CDiscFile(CString(Path.c_str()), FILE_MODE_BINARY, false)))
                                 : new CTextLexer(CString(Path.c_str()));
        CParser Parser(pLexer, CString("UNNAMED_SESSION"));
        TSample Read;
        Read.Read(Parser);
        EXPECT_TRUE(Parser.HasNoErrors()) << Parser.GetErrorText().GetCharPtr();
        ExpectSame(Read, Written);
        // Both passes use the same path; removing the file makes the binary pass start without the
        // text one.
        std::remove(Path.c_str());
    }
    // With an error code remove_all reports a failure there instead of throwing, so a failed
    // cleanup does not fail the test.
    std::error_code Error;
    std::filesystem::remove_all(Folder, Error);
}

TEST(DataFormat, BinaryNumbersReadAsTheirTexts)
{
    // An unsigned 4294967295 and an integer -1 give the same token; "%u"
    // gives the unsigned value back.
    CBlob Blob;
    {
        CWriter Writer(new CMemoryFile(&Blob, true, FILE_MODE_BINARY));
        Writer.WriteUnsigned(KW_value, 4294967295u);
        Writer.WriteInt(KW_year, -1);
    }
    CParser Parser(new CBinaryLexer(new CMemoryFile(&Blob, false, FILE_MODE_BINARY)), CString("S"));
    // Advance has to come first, as it moves the parser to an entry whose value can then be looked
    // at; the second call moves on to the year.
    Parser.Advance();
    EXPECT_EQ(Parser.GetValueToken().GetKind(), TOKEN_NUMBER);
    EXPECT_EQ(Parser.GetValueToken().GetString(), CString("-1"));
    unsigned int nValue = 0;
    // Both numbers are stored as the 32 bits FFFFFFFF, and the token shows them as signed text.
    // Reading "-1" as unsigned wraps round to 4294967295, so the value written is recovered.
    EXPECT_TRUE(Parser.ReadUnsigned(nValue));
    EXPECT_EQ(nValue, 4294967295u);
    Parser.Advance();
    EXPECT_EQ(Parser.GetValueToken().GetString(), CString("-1"));
}
