/*
 * Checks the bytes a CWriter produces in the text and the binary encoding, and how
 * WriteFileInPlace treats the file on disk. The encoding tests pass a lambda to WriteText or
 * WriteBinary, which runs it on a writer over a memory file and returns what the blob holds
 * afterwards. Small CPersistent types supply the nested and empty objects for the layout test. The
 * last two tests go without these helpers: one watches the blob grow while its writer is alive,
 * the other looks at a scratch folder after successful and failed writes.
 */
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/memoryfile.h"
#include "foundation/persistent.h"
#include "foundation/writer.h"

#include <gtest/gtest.h>
#include "assertionguard.h"
#include "scratchpath.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
std::string WriteText(const std::function<void(CWriter&)>& Write)
{
    CBlob Blob;
    {
        // The inner scope ends the writer before the blob is read, so the result also covers
        // anything written out as late as its destruction.
        CWriter Writer(new CMemoryFile(&Blob, true, FILE_MODE_TEXT));
        Write(Writer);
    }
    // The length is passed explicitly because the blob holds the bare characters, with no
    // terminating zero.
    return std::string(reinterpret_cast<const char*>(Blob.GetData()), size_t(Blob.GetSize()));
}

std::vector<unsigned char> WriteBinary(const std::function<void(CWriter&)>& Write)
{
    CBlob Blob;
    {
        CWriter Writer(new CMemoryFile(&Blob, true, FILE_MODE_BINARY));
        // The writer takes its encoding from the mode of the file it is given; nothing else tells
        // it to write binary.
        EXPECT_TRUE(Writer.IsBinary());
        Write(Writer);
    }
    return std::vector<unsigned char>(Blob.GetData(), Blob.GetData() + Blob.GetSize());
}

struct TLocations : public CPersistent
{
    void Write(CWriter& Writer) const override { Writer.WriteString(KW_location, CString("Paris")); }
};

// Gives the layout test its second level: WriteObject calls this Write between the braces of map,
// and the inner WriteObject does the same for TLocations one level deeper.
struct TMapPart : public CPersistent
{
    void Write(CWriter& Writer) const override
    {
        Writer.WriteInt(KW_noOfNations, 7);
        Writer.WriteObject(KW_locations, TLocations());
    }
};

// Leaves Write to the base class, which adds nothing between the braces.
struct TEmpty : public CPersistent
{
};
} // namespace

TEST(Writer, TextLayoutIndentsFromTheSecondLevel)
{
    std::string Text = WriteText([](CWriter& Writer) {
        Writer.WriteString(KW_name, CString("Europe"));
        Writer.WriteInt(KW_year, 1901);
        Writer.WriteObject(KW_map, TMapPart());
        // WriteObject closes the block it opens, so the depth is back at zero without a call of
        // EndBlock.
        EXPECT_EQ(Writer.GetDepth(), 0);
    });
    // Members of map, at depth one, start at the margin; location, at depth two, gets four spaces.
    // A closing brace lines up with the key that opened its block.
    EXPECT_EQ(Text, "name=\"Europe\"\nyear=1901\nmap={\nnoOfNations=7\nlocations={\n    location=\"Paris\"\n}\n}\n");
    EXPECT_EQ(WriteText([](CWriter& Writer) { Writer.WriteObject(KW_map, TEmpty()); }), "map={\n}\n");
}

TEST(Writer, ValuesInBothEncodings)
{
    // A row pairs one write with its expected form in both encodings. In binary a number's value
    // comes low byte first, so -2 ends in 0xFE, 0xFF, 0xFF, 0xFF, and a string has a two-byte
    // character count before two bytes per character: "Foo" gives 3, 0 and then six bytes. The
    // last row writes layout tokens, which leave no bytes in binary; in text an indent of 2 is
    // eight spaces.
    struct
    {
        std::function<void(CWriter&)> Write;
        std::string Text;
        std::vector<unsigned char> Bytes;
    } Cases[] = {
        {[](CWriter& W) { W.WriteFloat(KW_x, 0.5f); }, "x=0.500000\n", {31, 0, 1, 0, 13, 0, 0, 0, 0, 0x3F}},
        {[](CWriter& W) { W.WriteUnsigned(KW_x, 4294967295u); }, "x=4294967295\n", {31, 0, 1, 0, 20, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {[](CWriter& W) { W.WriteInt(KW_x, -2); }, "x=-2\n", {31, 0, 1, 0, 12, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {[](CWriter& W) { W.WriteBool(KW_x, true); }, "x=yes\n", {31, 0, 1, 0, 14, 0, 1}},
        {[](CWriter& W) { W.WriteBool(KW_x, false); }, "x=no\n", {31, 0, 1, 0, 14, 0, 0}},
        {[](CWriter& W) { W.WriteString(KW_x, CString("")); }, "x=\"\"\n", {31, 0, 1, 0, 15, 0, 0, 0}},
        {[](CWriter& W) { W.WriteString(KW_name, CString("Foo")); }, "name=\"Foo\"\n",
         {0x1A, 0, 1, 0, 0x0F, 0, 3, 0, 'F', 0, 'o', 0, 'o', 0}},
        {[](CWriter& W) { W.WriteKeyword(KW_season, KW_fall); }, "season=fall\n", {0x4E, 1, 1, 0, 0x49, 1}},
        {[](CWriter& W) { W.WriteIDFields(5u, 3, 0u); }, "id=5\nidtype=3\nmachineid=0\n",
         {11, 0, 1, 0, 20, 0, 5, 0, 0, 0, 21, 0, 1, 0, 12, 0, 3, 0, 0, 0, 22, 0, 1, 0, 20, 0, 0, 0, 0, 0}},
        {[](CWriter& W) { W.WriteKind(TOKEN_NEWLINE); W.WriteKind(TOKEN_INDENT, 2); }, "\n        ", {}},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(WriteText(Case.Write), Case.Text);
        EXPECT_EQ(WriteBinary(Case.Write), Case.Bytes) << Case.Text;
    }
}

TEST(Writer, StringsThatTheTextEncodingCannotHoldAreMended)
{
    // Must exist before the writes below, because Saw asks it at the end for the text of an
    // assertion they raised.
    CExpectAssertions Provoked;
    // A double quote would end the string early: it becomes an apostrophe.
    EXPECT_EQ(WriteText([](CWriter& W) { W.WriteString(KW_name, CString("say \"hi\"")); }), "name=\"say 'hi'\"\n");
    // A bare string token that is not one word is quoted.
    EXPECT_EQ(WriteText([](CWriter& W) {
                  CToken Token;
                  Token.SetString(CString("two words"));
                  W.WriteToken(Token);
                  Token.SetString(CString("word"));
                  // The 2 is a repeat count, and nothing separates bare tokens, hence "wordword".
                  W.WriteToken(Token, 2);
              }),
              "\"two words\"wordword");
    // An overlong string is cut to what one token holds.
    std::u16string Long(5000, u'a');
    std::string Text = WriteText([&](CWriter& W) { W.WriteString(KW_name, CString(Long.c_str())); });
    // The assertion named below demands a length under MAX_TOKEN_SIZE - 1, so MAX_TOKEN_SIZE - 2
    // characters is the longest that passes; the rest of the 5000 is dropped.
    EXPECT_EQ(Text, "name=\"" + std::string(MAX_TOKEN_SIZE - 2, 'a') + "\"\n");
    EXPECT_TRUE(Provoked.Saw("_tcslen( str.GetTCharPtr() ) < MAX_TOKEN_SIZE - 1"));
}

TEST(Writer, BlobsAreCutIntoPieces)
{
    // 3069 bytes give 4092 Base64 units, 3070 give 4096 (two pieces: 4094 and 2).
    for (int nBytes : {0, 3069, 3070}) {
        // Base64 turns three bytes into four characters: 3069 / 3 * 4 = 4092. The one byte left
        // over in 3070 still takes a full group of four, which makes 4096.
        CBlob Blob;
        for (int i = 0; i < nBytes; ++i)
            Blob.AppendByte(uint8_t(i * 7));
        std::vector<unsigned char> Bytes = WriteBinary([&](CWriter& W) { W.WriteBlob(KW_data, Blob); });
        std::vector<int> Pieces;
        // Key, equals sign and opening brace take two bytes each, so the pieces start at 6. With
        // no data there are 8 bytes in all, 6 + 4 exceeds that, and the loop does not start.
        for (size_t i = 6; i + 4 <= Bytes.size() && Bytes[i] == 15;) {
            // The length is stored low byte first: 4092 is 0xFC, 0x0F, and 0xFC | (0x0F << 8)
            // gives it back.
            int nLength = Bytes[i + 2] | (Bytes[i + 3] << 8);
            Pieces.push_back(nLength);
            i += 4 + 2 * size_t(nLength);
        }
        std::vector<int> Expected;
        if (nBytes == 3069)
            Expected = {4092};
        if (nBytes == 3070)
            Expected = {4094, 2};
        EXPECT_EQ(Pieces, Expected) << nBytes;
        EXPECT_EQ(Bytes.back(), 0);
        EXPECT_EQ(Bytes[Bytes.size() - 2], 4); // the closing brace
    }
    EXPECT_EQ(WriteText([](CWriter& W) { W.WriteBlob(KW_data, CBlob()); }), "data={\n}\n");
}

TEST(Writer, FinishedTopLevelEntriesReachTheFile)
{
    CBlob Blob;
    CWriter Writer(new CMemoryFile(&Blob, true, FILE_MODE_TEXT));
    Writer.WriteInt(KW_year, 1);
    // The writer is still alive, so "year=1" and its newline, 7 bytes, arrived without waiting for
    // its destruction.
    EXPECT_EQ(Blob.GetSize(), 7);
    Writer.WriteKey(KW_map);
    Writer.BeginBlock();
    Writer.WriteInt(KW_year, 2);
    Writer.EndBlock();
    EXPECT_EQ(Blob.GetSize(), 7 + 15);
}

TEST(Writer, WritingInPlaceReplacesTheFileWholeOrNotAtAll)
{
    const std::filesystem::path Folder = UniqueScratchPath("inplace");
    std::filesystem::create_directories(Folder);
    const std::string Path = (Folder / "data.txt").string();
    const std::string TempPath = Path + ".tmp";
    const CString Name(Path.c_str());
    const auto Read = [&Path]() {
        std::ifstream In(Path);
        std::stringstream Text;
        Text << In.rdbuf();
        return Text.str();
    };
    // The year is captured by value because the inner lambda runs after this one has returned.
    const auto WriteYear = [](int nYear) {
        return [nYear](CWriter& Writer) { Writer.WriteInt(KW_year, nYear); };
    };

    // Only the file itself is left in its folder, whatever the temporary
    // file was called.
    const auto Names = [&Folder]() {
        std::vector<std::string> List;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
            List.push_back(Entry.path().filename().string());
        // A directory_iterator promises no order, and the comparisons below need a fixed one.
        std::sort(List.begin(), List.end());
        return List;
    };

    WriteFileInPlace(Name, WriteYear(1901));
    EXPECT_EQ(Read(), "year=1901\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.txt"});

    // A file that happens to be called like a temporary one belongs to
    // someone else: it stays as it was.
    std::ofstream(TempPath) << "not ours";
    WriteFileInPlace(Name, WriteYear(1902));
    EXPECT_EQ(Read(), "year=1902\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"data.txt", "data.txt.tmp"}));
    {
        std::ifstream In(TempPath);
        std::string Text;
        std::getline(In, Text);
        EXPECT_EQ(Text, "not ours");
    }
    // Removed so that the later listings of the folder show leftovers of WriteFileInPlace and
    // nothing else.
    std::filesystem::remove(TempPath);

    // No temporary file can be made: a plain file stands where the folder
    // should be.
    std::ofstream((Folder / "plain").string()) << "x";
    EXPECT_THROW(WriteFileInPlace(CString((Folder / "plain" / "data.txt").string().c_str()), WriteYear(1902)),
                 CFileException);
    std::filesystem::remove(Folder / "plain");

    // The writing code fails: its exception passes and the temporary file goes.
    EXPECT_THROW(WriteFileInPlace(Name, [](CWriter& Writer) {
                     // A whole entry is written before the throw, so the failure comes with output
                     // already under way.
                     Writer.WriteInt(KW_year, 1903);
                     throw std::runtime_error("stop");
                 }),
                 std::runtime_error);
    EXPECT_EQ(Read(), "year=1902\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.txt"});

    // The temporary file is written but cannot take the place of a folder.
    const std::string FolderTarget = (Folder / "taken").string();
    std::filesystem::create_directories(std::filesystem::path(FolderTarget) / "inside");
    EXPECT_THROW(WriteFileInPlace(CString(FolderTarget.c_str()), WriteYear(1904)), CFileException);
    EXPECT_TRUE(std::filesystem::is_directory(FolderTarget));
    EXPECT_EQ(Names(), (std::vector<std::string>{"data.txt", "taken"}));

    std::filesystem::remove_all(Folder);
}
