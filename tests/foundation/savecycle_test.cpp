// Saving and reading again through disc files, in every encoding, gives back
// exactly what was saved, through any number of cycles.

#include "foundation/binarylexer.h"
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
struct TNote : public CPersistent
{
    CString _Text;
    // Write puts KW_text in front of the string and this method picks out the same key, so the two
    // must change together. A different key goes to the base class.
    void ReadToken(CParser& Parser, int nKey) override
    {
        if (nKey == KW_text)
            Parser.ReadString(_Text, true);
        else
            CPersistent::ReadToken(Parser, nKey);
    }
    void Write(CWriter& Writer) const override { Writer.WriteString(KW_text, _Text); }
};

struct SEncoding
{
    const char* _szName;
    bool _bWide;
    bool _bBinary;
};
const SEncoding ENCODINGS[] = {{"8-bit text", false, false}, {"UTF-16 text", true, false}, {"binary", false, true}};

std::filesystem::path TempPath(const char* szName)
{
    // The process id in the name keeps test programs that run at the same time from overwriting
    // each other's files.
    return std::filesystem::temp_directory_path() /
           (std::string("savecycle_") + std::to_string(getpid()) + "_" + szName);
}

// Writes the note to the file and reads it back; false on reading errors.
bool SaveAndRead(const TNote& Note, const SEncoding& Encoding, const std::filesystem::path& Path, TNote& Read)
{
    const CString FileName(Path.string().c_str());
    {
        // The inner block ends the writer's life before a lexer opens the same path, so the reader
        // does not meet a file that is still being written.
        CWriter Writer(FileName, Encoding._bWide, Encoding._bBinary);
        Note.Write(Writer);
    }
    // The cast gives both branches one pointer type, which the conditional needs. CTextLexer
    // receives only the file name, not _bWide, so it has to tell 8-bit from UTF-16 text by the
    // file itself.
    CLexer* pLexer = Encoding._bBinary ? static_cast<CLexer*>(new CBinaryLexer(new CDiscFile(FileName, FILE_MODE_BINARY, false)))
                                       : new CTextLexer(FileName);
    CParser Parser(pLexer, CString("UNNAMED_SESSION"));
    Read.Read(Parser);
    return Parser.HasNoErrors();
}
} // namespace

TEST(SaveCycle, LineBreaksInStringsSurviveEveryCycle)
{
    // Line feeds, CR LF pairs, lone returns and mixed runs are covered, and a return directly
    // before the closing quote, where a reader that joins line ends could swallow it.
    const char16_t* Texts[] = {u"first line\nsecond line\n\nlast", u"ends with a break\n", u"\r\nwritten on another system\r\n",
                               u"a lone \r return", u"\r\r\n\n\r", u"return before the quote\r"};
    for (const SEncoding& Encoding : ENCODINGS) {
        const std::filesystem::path Path = TempPath("lines.txt");
        for (const char16_t* szText : Texts) {
            TNote Note;
            Note._Text = CString(szText);
            for (int nCycle = 0; nCycle < 3; ++nCycle) {
                TNote Read;
                ASSERT_TRUE(SaveAndRead(Note, Encoding, Path, Read)) << Encoding._szName;
                // The comparison is with the first text, not with the note just saved, so small
                // losses cannot add up unseen over the cycles.
                ASSERT_EQ(std::u16string(Read._Text.GetTCharPtr()), std::u16string(szText))
                    << Encoding._szName << ", cycle " << nCycle;
                // What was read becomes the input of the next cycle.
                Note = Read;
            }
        }
        std::filesystem::remove(Path);
    }
}

// The longest string a reader takes is one the writer writes whole; one unit
// more is a reading error, not a string that loses a unit when saved.
TEST(SaveCycle, TheLongestStringReadIsSavedWhole)
{
    for (const SEncoding& Encoding : ENCODINGS) {
        const std::filesystem::path Path = TempPath("longest.txt");
        TNote Note;
        Note._Text = CString(std::string(MAX_TOKEN_TEXT_LENGTH, 'x').c_str());
        TNote Read;
        ASSERT_TRUE(SaveAndRead(Note, Encoding, Path, Read)) << Encoding._szName;
        EXPECT_EQ(Read._Text.GetLength(), MAX_TOKEN_TEXT_LENGTH) << Encoding._szName;
        std::filesystem::remove(Path);
    }
    for (bool bQuoted : {true, false}) {
        // The text is built by hand because the writer is not under test here. Quoted and bare
        // strings are both tried, as each must respect the limit.
        const std::string Long(MAX_TOKEN_TEXT_LENGTH + 1, 'x');
        const std::string Text = bQuoted ? "text = \"" + Long + "\"" : "text = " + Long;
        CBlob Blob;
        Blob.Append(Text.data(), int(Text.size()));
        CParser Parser(new CTextLexer(new CMemoryFile(&Blob, false, FILE_MODE_TEXT)), CString("UNNAMED_SESSION"));
        TNote Read;
        Read.Read(Parser);
        EXPECT_FALSE(Parser.HasNoErrors()) << bQuoted;
    }
}
