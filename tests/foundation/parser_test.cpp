/*
 * Exercises the parser of the keyword data format through a record that has a member for each kind
 * of value. A test puts text or bytes into a blob, a memory file and a lexer feed them to the
 * parser, and the record's ReadToken picks the reader for each key. Faults do not throw: they are
 * recorded in the parser, reading goes on where it can, and the record's OnEnd is called after an
 * error-free read. Most checks therefore look at three things together: the values, the errors and
 * the OnEnd count.
 */
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/id.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/ref.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// A small record with a member of every kind the readers handle.
struct TRecord : public CPersistent
{
    // The starting values -1, "unset" and 7 do not occur as valid input for these members in the
    // tests, so a member that still holds one was not written by the parser.
    int _nYear = -1;
    CString _Name = CString("unset");
    CString _Text;
    float _Floats[3] = {7, 7, 7};
    std::vector<CString> _List;
    CBlob _Blob;
    CID _Id;
    std::unique_ptr<TRecord> _pChild;
    // Counts calls of OnEnd: 1 after a clean read, 0 once an error was recorded.
    int _nOnEnd = 0;
    int _nKeyword = 0;

    // Called once for each entry with the id of its key. A key without a case goes to the base
    // class, which records it as unexpected and skips its value.
    void ReadToken(CParser& Parser, int nKey) override
    {
        switch (nKey) {
        case KW_year:
            Parser.ReadInt(_nYear);
            break;
        case KW_name:
            Parser.ReadString(_Name);
            break;
        case KW_text:
            // The true allows line feeds in the string; the name above is read without it and
            // rejects them.
            Parser.ReadString(_Text, true);
            break;
        case KW_position:
            Parser.ReadFloat3(_Floats);
            break;
        case KW_filelist:
            Parser.ReadStringList(_List);
            break;
        case KW_data:
            Parser.ReadBlob(_Blob);
            break;
        case KW_id:
            Parser.ReadID(_Id);
            break;
        case KW_season:
            // Keeps the keyword id of the value itself, so "season = fall" stores KW_fall.
            _nKeyword = Parser.GetValueKind();
            break;
        case KW_map:
            // The child is created before its block is read, so it exists even if the block turns
            // out to be faulty. A second map entry in the same record replaces the first child.
            _pChild = std::make_unique<TRecord>();
            Parser.ReadObject(*_pChild);
            break;
        default:
            CPersistent::ReadToken(Parser, nKey);
        }
    }
    void OnEnd() override { ++_nOnEnd; }
};

// The memory file is given the address of the blob, so the blob belongs to the caller and must
// outlive the returned parser.
std::unique_ptr<CParser> ParserOf(const std::string& Text, CBlob& Blob)
{
    Blob = CBlob();
    // An empty text leaves the blob empty instead of appending zero bytes.
    if (!Text.empty())
        Blob.Append(Text.data(), int(Text.size()));
    return std::make_unique<CParser>(new CTextLexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT)),
                                     CString("UNNAMED_SESSION"));
}

// Reads a whole text in its constructor and keeps parser and record for inspection. Members are
// destroyed in reverse order, so the parser goes before the blob that its file reads from; keep
// _Blob declared first.
struct SRead
{
    CBlob _Blob;
    std::unique_ptr<CParser> _pParser;
    TRecord _Record;
    explicit SRead(const std::string& Text)
    {
        _pParser = ParserOf(Text, _Blob);
        _Record.Read(*_pParser);
    }
    std::string Errors() const { return _pParser->GetErrorText().GetCharPtr(); }
};
} // namespace

TEST(Parser, ReadsAWellFormedDocument)
{
    // Covers each notation once: quoted and bare strings, a hexadecimal number (0x10 is 16), a
    // nested object, a negative float and a list whose elements are all taken as strings, even the
    // number 12. The id keys come in a different order than the CID arguments, which are machine,
    // type and number.
    SRead Read("name = \"Europe\"\nyear=1901 season = fall\n"
               "map = { year = 0x10 name = inner }\n"
               "position = { 1 -2.5 3 }\nfilelist = { \"a b\" word 12 }\n"
               "id = { machineid = 70000 id = 5 idtype = 3 }\n");
    EXPECT_EQ(Read.Errors(), "");
    EXPECT_EQ(Read._Record._Name, CString("Europe"));
    EXPECT_EQ(Read._Record._nYear, 1901);
    EXPECT_EQ(Read._Record._nKeyword, KW_fall);
    ASSERT_TRUE(Read._Record._pChild);
    EXPECT_EQ(Read._Record._pChild->_nYear, 16);
    EXPECT_EQ(Read._Record._pChild->_Name, CString("inner"));
    // The nested object gets its own OnEnd call, separate from the one of the outer record.
    EXPECT_EQ(Read._Record._pChild->_nOnEnd, 1);
    EXPECT_FLOAT_EQ(Read._Record._Floats[1], -2.5f);
    EXPECT_EQ(Read._Record._List, (std::vector<CString>{CString("a b"), CString("word"), CString("12")}));
    EXPECT_EQ(Read._Record._Id, CID(70000, 3, 5));
    EXPECT_EQ(Read._Record._nOnEnd, 1);
}

TEST(Parser, EmptyDocumentCallsOnEndOnce)
{
    // Blanks and a comment make a valid document without entries, which still ends with OnEnd.
    SRead Read("  # nothing here\n");
    EXPECT_TRUE(Read._pParser->HasNoErrors());
    EXPECT_EQ(Read._Record._nOnEnd, 1);
}

TEST(Parser, MalformedValueIsRecordedAndSuppressesOnEnd)
{
    SRead Read("name = first\n\nyear = abc\nname = second\n");
    EXPECT_EQ(Read.Errors(), "Malformed token: abc, near line: 3\n");
    EXPECT_EQ(Read._Record._nYear, -1);
    EXPECT_EQ(Read._Record._Name, CString("second"));
    EXPECT_EQ(Read._Record._nOnEnd, 0);
}

TEST(Parser, UnknownKeysAreSkippedWhole)
{
    // A nested block, a list with an odd number of elements, a bare word and
    // a quoted key are each skipped, and reading goes on after them.
    SRead Read("unknownkey = { a = { b = { c = 1 } } d = 2 }\nyear = 5\n"
               "other = { x y z }\nname = kept\nbare = 3\n\"quoted key\" = 4\nfilelist = { }\n");
    EXPECT_EQ(Read._Record._nYear, 5);
    EXPECT_EQ(Read._Record._Name, CString("kept"));
    EXPECT_TRUE(Read._Record._List.empty());
    // Each unknown entry gives one error, with the key's name and the line it stands on. The keys
    // nested inside the first block are skipped with it and add no errors of their own.
    EXPECT_EQ(Read.Errors(), "Unexpected token: unknownkey, near line: 1\n"
                             "Unexpected token: other, near line: 3\n"
                             "Unexpected token: bare, near line: 5\n"
                             "Unexpected token: quoted key, near line: 6\n");
    EXPECT_EQ(Read._Record._nOnEnd, 0);
}

TEST(Parser, BrokenEntryHeadsNeverFeedStaleValues)
{
    // A key without "=", a value missing before "}", a block where a number
    // belongs and a keyless block: each is recorded, no earlier value is
    // used again, and the following entries are still read in their blocks.
    SRead Read("year = 7\nname year 9\nmap = { name = }\nyear = { 1 2 }\n{ name = lost }\nname = last\n");
    // The 7 comes from the first line: "year 9" lacks its equals sign, and "{ 1 2 }" is a block
    // where a number belongs, so neither changes it.
    EXPECT_EQ(Read._Record._nYear, 7);
    // The name "lost" is inside the keyless block, which is skipped as a whole.
    EXPECT_EQ(Read._Record._Name, CString("last"));
    ASSERT_TRUE(Read._Record._pChild);
    EXPECT_EQ(Read._Record._pChild->_Name, CString("unset"));
    EXPECT_FALSE(Read._pParser->HasNoErrors());
    EXPECT_EQ(Read._Record._nOnEnd, 0);
}

TEST(Parser, StringsWithLineFeeds)
{
    SRead Read("name = \"two\nlines\"\ntext = \"two\nlines\"\n");
    // A refused string is replaced by this fixed text instead of keeping the old value, and one
    // error is recorded. The same string read as text below is accepted.
    EXPECT_EQ(Read._Record._Name, CString("Unreadable String"));
    EXPECT_EQ(Read._Record._Text, CString("two\nlines"));
    EXPECT_EQ(Read._pParser->GetNoOfErrors(), 1);
    EXPECT_EQ(Read._pParser->GetError(0)._Message, CString("Malformed"));
    EXPECT_EQ(Read._Record._nOnEnd, 0);
}

TEST(Parser, LineFeedsAreFoundAtEveryPlaceOfTheText)
{
    // The search looks at several units at once; a line feed in any place,
    // and units that differ from it only in a few bits, must be told apart.
    for (int nPlace = 0; nPlace < 11; ++nPlace) {
        std::string Value = "abcdefghij";
        Value.insert(size_t(nPlace), "\n");
        SRead Read("name = \"" + Value + "\"\n");
        EXPECT_EQ(Read._Record._Name, CString("Unreadable String")) << nPlace;
        EXPECT_EQ(Read._pParser->GetNoOfErrors(), 1) << nPlace;
        EXPECT_EQ(Read._Record._nOnEnd, 0) << nPlace;
    }
    // The units 0x0b, 0x08, 0x0e and 0x2a each differ from the line feed 0x0a in a single bit. The
    // real line feed among them must still be found.
    SRead Near("name = \"\x0b\x08\x0e\x0a\x2a\"\n");
    EXPECT_EQ(Near._Record._Name, CString("Unreadable String"));
    EXPECT_EQ(Near._Record._nOnEnd, 0);
    // The same neighbours without a line feed, plus 0x8a, 0x0c, 0x09 and 0x0d. A search that
    // mistakes one of them for 0x0a would reject this valid string.
    SRead None("name = \"\x0b\x08\x0e\x0b\x2a\x8a\x0c\x09\x0d\"\n");
    EXPECT_EQ(None._Record._Name, CString("\x0b\x08\x0e\x0b\x2a\x8a\x0c\x09\x0d"));
    EXPECT_TRUE(None._pParser->HasNoErrors()) << None.Errors();
    EXPECT_EQ(None._Record._nOnEnd, 1);
}

TEST(Parser, BinaryStringsEndAtTheirFirstZeroUnit)
{
    // A string read as a text ends at its first zero unit; a line feed
    // anywhere in the stored units still makes it unreadable.
    struct SCase
    {
        std::u16string _Units;
        bool _bAllowNewLines;
        CString _Expected;
        bool _bRead;
    };
    // The lengths are given explicitly so that the zeros and what follows them are stored. In the
    // fourth case the text would be just "a", yet it is refused, because the line feed behind the
    // zero is looked for in all stored units.
    const SCase Cases[] = {
        {std::u16string(u"ab\0c", 4), false, CString("ab"), true},
        {std::u16string(u"abcdefg\0hij", 11), false, CString("abcdefg"), true},
        {std::u16string(u"\0xyzwv", 6), false, CString(), true},
        {std::u16string(u"a\0\n", 3), false, CString("Unreadable String"), false},
        {std::u16string(u"abcdefgh\0\n", 10), false, CString("Unreadable String"), false},
        {std::u16string(u"a\n\0b", 4), true, CString("a\n"), true},
        {std::u16string(u"abcdefgh"), false, CString("abcdefgh"), true},
    };
    for (const SCase& Case : Cases) {
        std::string Bytes;
        // Writes a 16-bit token id with the low byte first.
        auto Kind = [&](int nKind) { Bytes += char(nKind & 0xFF), Bytes += char(nKind >> 8); };
        Kind(KW_name);
        Kind(TOKEN_EQUALS);
        Kind(TOKEN_STRING);
        // The length counts 16-bit units, not bytes: "ab", zero and "c" give 4 and take 8 bytes.
        // The high byte is fixed at zero, so a case must stay below 256 units.
        Bytes += char(Case._Units.size()), Bytes += char(0);
        for (char16_t Unit : Case._Units)
            Bytes += char(Unit & 0xFF), Bytes += char(Unit >> 8);
        CBlob Blob;
        Blob.Append(Bytes.data(), int(Bytes.size()));
        CParser Parser(new CBinaryLexer(new CMemoryFile(&Blob, false, FILE_MODE_BINARY)), CString("test"));
        // Moves to the first entry, so that ReadString has a value to work on; here the reader is
        // called directly and not through a record.
        Parser.Advance();
        ASSERT_TRUE(Parser.HasEntry());
        CString Value("old");
        EXPECT_EQ(Parser.ReadString(Value, Case._bAllowNewLines), Case._bRead) << Case._Expected;
        EXPECT_EQ(Value, Case._Expected);
        // The length is checked on its own, so that units left over behind the zero would be
        // noticed.
        EXPECT_EQ(Value.GetLength(), Case._Expected.GetLength());
    }
}

TEST(Parser, FloatBlocksOfTheWrongLengthKeepTheirPlace)
{
    // The two values present are stored, the third float keeps its 7, and the missing one is a
    // single error.
    SRead TooShort("position = { 1 2 }\nyear = 3\n");
    EXPECT_FLOAT_EQ(TooShort._Record._Floats[1], 2);
    EXPECT_FLOAT_EQ(TooShort._Record._Floats[2], 7);
    EXPECT_EQ(TooShort._Record._nYear, 3);
    EXPECT_EQ(TooShort._pParser->GetNoOfErrors(), 1);

    // The surplus 4 and the nested block are skipped up to the matching brace, so that year is
    // read as an entry of the document. Both together count as one error.
    SRead TooLong("position = { 1 2 3 4 { 5 } }\nyear = 3\n");
    EXPECT_FLOAT_EQ(TooLong._Record._Floats[2], 3);
    EXPECT_EQ(TooLong._Record._nYear, 3);
    EXPECT_EQ(TooLong._pParser->GetNoOfErrors(), 1);

    // A plain value in place of the block changes none of the floats.
    SRead NotABlock("position = 1\nyear = 3\n");
    EXPECT_FLOAT_EQ(NotABlock._Record._Floats[0], 7);
    EXPECT_EQ(NotABlock._Record._nYear, 3);
    EXPECT_EQ(NotABlock._pParser->GetNoOfErrors(), 1);
    for (const SRead* pRead : {&TooShort, &TooLong, &NotABlock})
        EXPECT_EQ(pRead->_Record._nOnEnd, 0);
}

TEST(Parser, BlobsDecodeAndRejectBadBase64)
{
    // The line feeds between the pieces are ignored: "AAEC" gives the bytes 0, 1, 2 and "Aw=="
    // gives 3, so four bytes in all.
    SRead Good("data = {\nAAEC\nAw=\n=\n}\nyear = 1\n");
    EXPECT_EQ(Good.Errors(), "");
    EXPECT_EQ(Good._Record._nOnEnd, 1);
    ASSERT_EQ(Good._Record._Blob.GetSize(), 4);
    EXPECT_EQ(Good._Record._Blob.GetData()[3], 3);

    // Three ways to be wrong: a length that is no multiple of four, a character outside the
    // alphabet, and padding before the end. Each leaves the blob empty and the parser in place for
    // the next entry.
    for (const char* szBad : {"data = { AAE }\nyear = 1\n", "data = { A*EC }\nyear = 1\n", "data = { A=EC }\nyear = 1\n"}) {
        SRead Bad(szBad);
        EXPECT_EQ(Bad._Record._Blob.GetSize(), 0) << szBad;
        EXPECT_EQ(Bad._Record._nYear, 1) << szBad;
        ASSERT_EQ(Bad._pParser->GetNoOfErrors(), 1) << szBad;
        EXPECT_EQ(Bad._pParser->GetError(0)._Message, CString("Malformed"));
        EXPECT_EQ(Bad._Record._nOnEnd, 0) << szBad;
    }
}

TEST(Parser, DeepNestingIsLimited)
{
    std::string Text;
    // Deep enough that reading or skipping the blocks with one recursive call a level could
    // exhaust the stack. The parser has to stop descending, yet still find the brace that closes
    // the outermost block, or "name=after" would not be read as a top-level entry.
    const int nLevels = 100000;
    for (int i = 0; i < nLevels; ++i)
        Text += "map={";
    Text += "year=1";
    for (int i = 0; i < nLevels; ++i)
        Text += "}";
    Text += "\nname=after\n";
    SRead Read(Text);
    EXPECT_EQ(Read._Record._Name, CString("after"));
    EXPECT_EQ(Read._pParser->GetError(0)._Message, CString("Nested too deeply"));
    EXPECT_EQ(Read._Record._nOnEnd, 0);
}

TEST(Parser, ReferencesTakeTheSessionName)
{
    CBlob Blob;
    std::string Text = "id = { id = 9 idtype = 7000 }";
    Blob.Append(Text.data(), int(Text.size()));
    CParser Parser(new CTextLexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT)), CString("Game"));
    // Moves to the id entry by hand, since no object drives the reading here; a result of 0 would
    // mean that there is no entry.
    ASSERT_NE(Parser.Advance(), 0);
    CRef Ref;
    Parser.ReadRef(Ref);
    // The text gives no machineid, so the machine part is 0. The session name is not in the text
    // at all and comes from the parser.
    EXPECT_EQ(Ref.GetID(), CID(0, 7000, 9));
    EXPECT_EQ(Ref.GetSessionName(), CString("Game"));
    EXPECT_TRUE(Parser.AtBlockEnd());
}

namespace
{
// Makes a record for the key map and leaves every other key to the base class, which here yields
// no object.
struct CRecordCreator : public CCreator
{
    CPersistent* Create(CParser& Parser, int nKey) override
    {
        if (nKey == KW_map)
            return new TRecord;
        return CCreator::Create(Parser, nKey);
    }
};
} // namespace

TEST(Parser, CreateAndReadAsksTheCreator)
{
    CBlob Blob;
    auto pParser = ParserOf("map = { year = 3 }\nsprite = { a = b }\nmap = { year = 4 }\n", Blob);
    CRecordCreator Creator;
    TRecord* pRecord = nullptr;
    // This form stores the new object in the typed pointer, and the caller has to delete it.
    pParser->CreateAndRead(pRecord, Creator);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->_nYear, 3);
    delete pRecord;
    // The creator has nothing for sprite, so the result is null and the key is recorded as an
    // error. Its block is skipped, which lets the next call read the third entry.
    EXPECT_EQ(pParser->CreateAndRead(Creator), nullptr);
    EXPECT_EQ(pParser->GetError(0)._Token, CString("sprite"));
    std::unique_ptr<CPersistent> pLast(pParser->CreateAndRead(Creator));
    ASSERT_NE(pLast, nullptr);
    // The cast holds because the creator makes nothing but TRecord objects.
    EXPECT_EQ(static_cast<TRecord*>(pLast.get())->_nYear, 4);
}

TEST(Parser, SymbolsAreCopiedAndSearchedByName)
{
    CExpectAssertions Provoked;
    int Map = 0, Other = 0, Nation = 0;
    CSymbolTable Symbols;
    Symbols.Add(CString("Map"), &Map);
    Symbols.Add(CString("Map"), &Other); // asserts; lookups find the first
    CBlob Blob;
    // The parser copies the table, so the changes made through GetSymbols below leave Symbols with
    // its two entries.
    CParser Parser(new CTextLexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT)), CString("S"), Symbols);
    EXPECT_EQ(Parser.GetSymbols().GetObject<int>(CString("Map")), &Map);
    Parser.GetSymbols().Set(CString("LastNation"), &Nation);
    EXPECT_EQ(Parser.GetSymbols().Get(CString("LastNation")), &Nation);
    EXPECT_TRUE(Parser.GetSymbols().Remove(CString("Map")));
    // Of two entries with the same name, Remove takes out the later one, so &Map is still found.
    // Lookups also tell upper from lower case, as the search for "map" shows.
    EXPECT_EQ(Parser.GetSymbols().Get(CString("Map")), &Map);
    EXPECT_EQ(Symbols.GetSize(), 2);
    EXPECT_EQ(Parser.GetSymbols().Get(CString("map")), nullptr);
    EXPECT_TRUE(Provoked.Saw("!Contains( Key )"));
}

TEST(Parser, BinaryFaultsBecomeErrors)
{
    // The second entry claims 65535 units, but just the ten bytes of the third entry follow it.
    const unsigned char Bytes[] = {0x77, 0x00, 0x01, 0x00, 0x0C, 0x00, 5, 0, 0, 0, // year = 5
                                   0x1A, 0x00, 0x01, 0x00, 0x0F, 0x00, 0xFF, 0xFF, // name = <length 65535>
                                   0x77, 0x00, 0x01, 0x00, 0x0C, 0x00, 6, 0, 0, 0};
    CBlob Blob;
    Blob.Append(Bytes, sizeof(Bytes));
    CParser Parser(new CBinaryLexer(new CMemoryFile(&Blob, false, FILE_MODE_BINARY)), CString("S"));
    TRecord Record;
    Record.Read(Parser);
    // The value stays 5 and does not become 6: after the broken length there is no telling where
    // the next entry starts, so reading ends.
    EXPECT_EQ(Record._nYear, 5);
    EXPECT_EQ(Record._Name, CString("unset"));
    ASSERT_FALSE(Parser.HasNoErrors());
    EXPECT_EQ(Parser.GetError(0)._Message, CString("Malformed"));
    EXPECT_EQ(Record._nOnEnd, 0);
}

// A document cut off inside any block, or holding a closing brace that closes
// nothing, is an error whoever reads it; a whole document is not.
TEST(Parser, CutOffBlocksAndStrayBracesAreErrors)
{
    struct SCase
    {
        const char* _szText;
        bool _bError;
    };
    // The cut falls inside an object, a list, a float block, a blob, an id and a skipped unknown
    // block in turn, since each is consumed by different code that must notice the missing brace.
    // The stray braces stand at the end, at the start and in the middle of a document.
    const SCase Cases[] = {
        {"map = { year = 1 }", false},
        {"map = { year = 1 map = { name = a } }  # done\n", false},
        {"map = { year = 1", true},
        {"map = { year = 1 map = { name = a }", true},
        {"map = {", true},
        {"filelist = { a b", true},
        {"position = { 1 2", true},
        {"data = { QUJD", true},
        {"id = { id = 1", true},
        {"unknown = { a = { b = 1 }", true},
        {"name = a }", true},
        {"} name = a", true},
        {"name = a } year = 3", true},
        {"map = { year = 1 } }", true},
    };
    for (const SCase& Case : Cases) {
        SRead Read(Case._szText);
        EXPECT_EQ(!Read._pParser->HasNoErrors(), Case._bError) << Case._szText << "\n" << Read.Errors();
        // An error and the OnEnd call exclude each other: a faulty document gives 0, a whole one
        // exactly 1.
        EXPECT_EQ(Read._Record._nOnEnd, Case._bError ? 0 : 1) << Case._szText;
    }
}
