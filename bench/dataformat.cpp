// Speed of the keyword data format: writing and reading a document shaped
// like a saved game (nested blocks, strings, numbers, truth values and
// keyword values), in the text and the binary encoding, through the writer,
// the lexers and the parser into objects.

#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds a made-up saved game as a tree of records and times its way through the data format. Each
// record's Write puts out keys and values, and its ReadToken takes the same keys back one at a
// time, leaving unknown ones to CPersistent. GetGame makes the tree once and GetDocument encodes
// it once per mode; Write repeats that encoding, while Read, Parse and Lex take the encoded
// document in. These three do less and less work on the same bytes, so the differences between
// their times show what the objects and the parser cost.
struct TUnitRecord : public CPersistent
{
    int _nType = KW_army;
    CString _Location;
    float _fHeading = 0;
    void Write(CWriter& Writer) const override
    {
        Writer.WriteKeyword(KW_type, _nType);
        Writer.WriteString(KW_location, _Location);
        Writer.WriteFloat(KW_direction, _fHeading);
    }
    void ReadToken(CParser& Parser, int nKey) override
    {
        switch (nKey) {
        // The value is itself a keyword, so it is the kind of the value that is stored, not a text
        // or a number.
        case KW_type: _nType = Parser.GetValueKind(); break;
        case KW_location: Parser.ReadString(_Location); break;
        case KW_direction: Parser.ReadFloat(_fHeading); break;
        default: CPersistent::ReadToken(Parser, nKey);
        }
    }
};

struct TProvinceRecord : public CPersistent
{
    CString _Name;
    int _nIndex = 0;
    unsigned int _nOwner = 0;
    bool _bSupplyCenter = false;
    int _nSeason = KW_spring;
    std::vector<CString> _Neighbors;
    std::vector<TUnitRecord> _Units;
    void Write(CWriter& Writer) const override
    {
        Writer.WriteString(KW_name, _Name);
        Writer.WriteInt(KW_nr, _nIndex);
        Writer.WriteUnsigned(KW_owner, _nOwner);
        Writer.WriteBool(KW_supply_center, _bSupplyCenter);
        Writer.WriteKeyword(KW_season, _nSeason);
        // The neighbors form a single block of bare strings without keys of their own, so the
        // block is opened and closed by hand here. ReadToken takes the whole list in one call.
        Writer.WriteKey(KW_neighbors);
        Writer.BeginBlock();
        for (const CString& Neighbor : _Neighbors) {
            Writer.Indent();
            Writer.WriteStringValue(Neighbor);
        }
        Writer.EndBlock();
        // Units have no enclosing list and no count: each is a block of its own under a repeated
        // key, and reading adds one unit for each block it meets.
        for (const TUnitRecord& Unit : _Units)
            Writer.WriteObject(KW_unit, Unit);
    }
    void ReadToken(CParser& Parser, int nKey) override
    {
        switch (nKey) {
        case KW_name: Parser.ReadString(_Name); break;
        case KW_nr: Parser.ReadInt(_nIndex); break;
        case KW_owner: Parser.ReadUnsigned(_nOwner); break;
        case KW_supply_center: Parser.ReadBool(_bSupplyCenter); break;
        case KW_season: _nSeason = Parser.GetValueKind(); break;
        case KW_neighbors: Parser.ReadStringList(_Neighbors); break;
        case KW_unit:
            // The element is added first and then filled in place, which saves a copy. Reading
            // into a record that already has units adds to them, so a fresh record is needed for a
            // fresh result.
            _Units.emplace_back();
            Parser.ReadObject(_Units.back());
            break;
        default: CPersistent::ReadToken(Parser, nKey);
        }
    }
};

struct TScenarioRecord : public CPersistent
{
    CString _Name;
    int _nYear = 0;
    std::vector<TProvinceRecord> _Provinces;
    void Write(CWriter& Writer) const override
    {
        Writer.WriteString(KW_name, _Name);
        Writer.WriteInt(KW_year, _nYear);
        for (const TProvinceRecord& Province : _Provinces)
            Writer.WriteObject(KW_province, Province);
    }
    void ReadToken(CParser& Parser, int nKey) override
    {
        switch (nKey) {
        case KW_name: Parser.ReadString(_Name); break;
        case KW_year: Parser.ReadInt(_nYear); break;
        case KW_province:
            // No count is known in advance, so the vector grows as it is read. That cost is part
            // of Read's time but not of Parse's.
            _Provinces.emplace_back();
            Parser.ReadObject(_Provinces.back());
            break;
        default: CPersistent::ReadToken(Parser, nKey);
        }
    }
};

struct TSavedGame : public CPersistent
{
    TScenarioRecord _Scenario;
    void Write(CWriter& Writer) const override { Writer.WriteObject(KW_scenario, _Scenario); }
    void ReadToken(CParser& Parser, int nKey) override
    {
        if (nKey == KW_scenario)
            Parser.ReadObject(_Scenario);
        else
            CPersistent::ReadToken(Parser, nKey);
    }
};

const TSavedGame& GetGame()
{
    // Built on the first call and kept until the process ends. The benchmarks reach it before
    // their loops, so building it is not timed.
    static TSavedGame* s_pGame = [] {
        auto* pGame = new TSavedGame;
        pGame->_Scenario._Name = CString("Europe 1901, a long campaign");
        pGame->_Scenario._nYear = 1901;
        const char* Names[] = {"Bohemia", "Galicia", "Vienna", "Trieste", "Tyrolia", "Budapest", "Gulf of Lyon"};
        for (int i = 0; i < 6000; ++i) {
            // Everything follows from i, so each run has the same document. For i = 10: a name
            // from Trieste, owner 2, no supply center, KW_spring_retreat, the neighbors Trieste,
            // Tyrolia, Budapest and Gulf of Lyon, and a navy in Gulf of Lyon heading 2.5.
            TProvinceRecord Province;
            Province._Name = CString(Names[i % 7]) + CString(i);
            Province._nIndex = i;
            Province._nOwner = unsigned(i % 8);
            Province._bSupplyCenter = i % 3 == 0;
            Province._nSeason = i % 2 ? KW_fall : KW_spring_retreat;
            for (int j = 0; j < 4; ++j)
                Province._Neighbors.push_back(CString(Names[(i + j) % 7]));
            TUnitRecord Unit;
            Unit._nType = i % 2 ? KW_army : KW_navy;
            Unit._Location = CString(Names[(i + 3) % 7]);
            // Quarters are exact in a float; the largest here is 5999 * 0.25 = 1499.75.
            Unit._fHeading = float(i) * 0.25f;
            Province._Units.push_back(Unit);
            pGame->_Scenario._Provinces.push_back(Province);
        }
        return pGame;
    }();
    return *s_pGame;
}

const CBlob& GetDocument(int nMode)
{
    static CBlob s_Documents[2];
    CBlob& Document = s_Documents[nMode == FILE_MODE_BINARY ? 0 : 1];
    // An empty blob means that this mode has not been encoded yet; later calls return the stored
    // bytes.
    if (Document.GetSize() == 0) {
        CWriter Writer(new CMemoryFile(&Document, true, nMode));
        GetGame().Write(Writer);
    }
    return Document;
}

void Write(benchmark::State& State, int nMode)
{
    const TSavedGame& Game = GetGame();
    int64_t nBytes = 0;
    for (auto _ : State) {
        // A new blob for each iteration, so making and freeing it is timed along with the writing.
        CBlob Blob(4 << 20);
        {
            // The inner block ends the writer before the blob's size is taken, so anything done in
            // its destructor is both timed and counted.
            CWriter Writer(new CMemoryFile(&Blob, true, nMode));
            Game.Write(Writer);
        }
        nBytes += Blob.GetSize();
        benchmark::DoNotOptimize(Blob.GetData());
    }
    State.SetBytesProcessed(nBytes);
    State.counters["document_bytes"] = double(GetDocument(nMode).GetSize());
}

void Read(benchmark::State& State, int nMode)
{
    // A copy, because the file wants a pointer to a blob that is not const, and the shared
    // document is const. It is made outside the timed loop.
    CBlob Document = GetDocument(nMode);
    int64_t nBytes = 0;
    for (auto _ : State) {
        CFile* pFile = new CMemoryFile(&Document, false, nMode);
        // The cast gives both branches a common type; pointers to two different lexer classes
        // would not compile here. Nothing in this function deletes the file or the lexer: the file
        // goes to the lexer and the lexer to the parser.
        CLexer* pLexer = nMode == FILE_MODE_BINARY ? static_cast<CLexer*>(new CBinaryLexer(pFile)) : new CTextLexer(pFile);
        CParser Parser(pLexer, CString("UNNAMED_SESSION"));
        TSavedGame Game;
        Game.Read(Parser);
        // The count also catches a document that ends early without a parse error. It has to match
        // the number of provinces made in GetGame. After SkipWithError the loop must be left by
        // hand.
        if (!Parser.HasNoErrors() || Game._Scenario._Provinces.size() != 6000) {
            State.SkipWithError("document did not read back");
            break;
        }
        nBytes += Document.GetSize();
    }
    State.SetBytesProcessed(nBytes);
    State.counters["document_bytes"] = double(Document.GetSize());
}
// Every value read through the parser's typed reads into reused fields, so
// that the time is the data format's and not that of building containers.
struct TValueVisitor : public CPersistent
{
    CString _Text;
    int _nInt = 0;
    unsigned int _nUnsigned = 0;
    float _fFloat = 0;
    bool _bBool = false;
    int _nKeyword = 0;
    // The only field that adds up instead of being overwritten; Parse checks it at the end.
    int _nStrings = 0;
    void ReadToken(CParser& Parser, int nKey) override
    {
        switch (nKey) {
        case KW_name:
        case KW_location: Parser.ReadString(_Text); break;
        case KW_nr:
        case KW_year: Parser.ReadInt(_nInt); break;
        case KW_owner: Parser.ReadUnsigned(_nUnsigned); break;
        case KW_supply_center: Parser.ReadBool(_bBool); break;
        case KW_direction: Parser.ReadFloat(_fFloat); break;
        case KW_season:
        case KW_type: _nKeyword = Parser.GetValueKind(); break;
        case KW_neighbors: {
            // Stands in for the vector of strings: each neighbor is still read and handed over,
            // but only counted, through the reference to _nStrings.
            struct SCounter
            {
                int& _nCount;
                void Add(const CString&) { ++_nCount; }
            } Counter{_nStrings};
            Parser.ReadStringList(Counter);
            break;
        }
        case KW_scenario:
        case KW_province:
        // Nested blocks come back to this same visitor, three levels deep. This works because a
        // key that occurs at several levels, such as KW_name, is read the same way at each.
        case KW_unit: Parser.ReadObject(*this); break;
        default: CPersistent::ReadToken(Parser, nKey);
        }
    }
};

void Parse(benchmark::State& State, int nMode)
{
    CBlob Document = GetDocument(nMode);
    int64_t nBytes = 0;
    for (auto _ : State) {
        CFile* pFile = new CMemoryFile(&Document, false, nMode);
        CLexer* pLexer = nMode == FILE_MODE_BINARY ? static_cast<CLexer*>(new CBinaryLexer(pFile)) : new CTextLexer(pFile);
        CParser Parser(pLexer, CString("UNNAMED_SESSION"));
        TValueVisitor Visitor;
        Visitor.Read(Parser);
        // The visitor keeps no provinces, so the strings serve as proof of a full read: 6000
        // provinces with 4 neighbors each make 24000.
        if (!Parser.HasNoErrors() || Visitor._nStrings != 4 * 6000) {
            State.SkipWithError("document did not read back");
            break;
        }
        nBytes += Document.GetSize();
    }
    State.SetBytesProcessed(nBytes);
}

// The token stream alone, without parser or objects.
void Lex(benchmark::State& State, int nMode)
{
    CBlob Document = GetDocument(nMode);
    int64_t nBytes = 0;
    for (auto _ : State) {
        CFile* pFile = new CMemoryFile(&Document, false, nMode);
        // No parser takes the lexer over here, so it is owned and freed by this loop.
        std::unique_ptr<CLexer> pLexer(nMode == FILE_MODE_BINARY ? static_cast<CLexer*>(new CBinaryLexer(pFile))
                                                                 : new CTextLexer(pFile));
        int nTokens = 0;
        while (pLexer->NextToken())
            ++nTokens;
        // Keeps the count in use, so that the compiler cannot drop it as a result nobody reads.
        benchmark::DoNotOptimize(nTokens);
        nBytes += Document.GetSize();
    }
    State.SetBytesProcessed(nBytes);
}
} // namespace

// BENCHMARK registers functions that take the state alone, so each pairing of a task with an
// encoding gets its own small function.
static void BM_ParseText(benchmark::State& State) { Parse(State, FILE_MODE_TEXT); }
static void BM_ParseBinary(benchmark::State& State) { Parse(State, FILE_MODE_BINARY); }
static void BM_LexText(benchmark::State& State) { Lex(State, FILE_MODE_TEXT); }
static void BM_LexBinary(benchmark::State& State) { Lex(State, FILE_MODE_BINARY); }
static void BM_WriteText(benchmark::State& State) { Write(State, FILE_MODE_TEXT); }
static void BM_WriteBinary(benchmark::State& State) { Write(State, FILE_MODE_BINARY); }
static void BM_ReadText(benchmark::State& State) { Read(State, FILE_MODE_TEXT); }
static void BM_ReadBinary(benchmark::State& State) { Read(State, FILE_MODE_BINARY); }

// The two encodings differ in size, so compare them by time per iteration; the bytes per second
// are relative to each encoding's own document.
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexBinary)->Unit(benchmark::kMillisecond);
