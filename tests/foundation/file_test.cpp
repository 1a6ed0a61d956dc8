/*
 * Runs CDiscFile against real files in a temporary folder that is made for each test and removed
 * after it. Many tests write raw bytes and read them through the class, or write through the class
 * and compare the raw bytes, so a mistake in one direction cannot hide behind the same mistake in
 * the other. Where a file is written and then inspected, the writer lives in an inner block,
 * because its destructor has to finish the file first. The tests also fix how lines are counted,
 * how names are matched to the disc and which failures raise CFileException.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"

namespace
{

typedef std::vector<uint8_t> TBytes;

class DiscFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char Template[] = "/tmp/discfiletestXXXXXX";
        // A fatal failure here leaves SetUp before _Root is set, and googletest then skips the
        // test body.
        ASSERT_NE( ::mkdtemp( Template ), nullptr );
        _Root = Template;
    }
    void TearDown() override { std::filesystem::remove_all( _Root ); }

    std::string PathOf( const std::string& Name ) const { return _Root + "/" + Name; }

    // Goes around CDiscFile on purpose. The stream closes on return, so the file is complete when
    // a test opens it.
    void WriteRaw( const std::string& Name, const TBytes& Bytes )
    {
        std::ofstream Out( PathOf( Name ), std::ios::binary );
        Out.write( reinterpret_cast<const char*>( Bytes.data() ), static_cast<std::streamsize>( Bytes.size() ) );
    }
    TBytes ReadRaw( const std::string& Name )
    {
        std::ifstream In( PathOf( Name ), std::ios::binary );
        return TBytes( std::istreambuf_iterator<char>( In ), std::istreambuf_iterator<char>() );
    }
    // Every unit up to and including the end marker.
    static std::vector<TCHAR> ReadAll( CFile& File )
    {
        std::vector<TCHAR> Units;
        // The limit of 64 units keeps a reader that never returns the end marker from looping
        // forever. The marker is stored too, so the expected lists end in 0xFFFF.
        for ( int i = 0; i < 64; ++i )
        {
            Units.push_back( File.ReadChar() );
            if ( Units.back() == CFile::END_OF_DATA )
                break;
        }
        return Units;
    }

    std::string _Root;
};

TEST_F( DiscFileTest, TextModeStoresLineFeedAsCarriageReturnLineFeedAndReadsRaw )
{
    {
        CDiscFile File( PathOf( "a.txt" ).c_str(), FILE_MODE_TEXT, true );
        File.WriteString( "a\n" );
    }
    EXPECT_EQ( ReadRaw( "a.txt" ), ( TBytes{ 0x61, 0x0D, 0x0A } ) );

    CDiscFile File( PathOf( "a.txt" ).c_str(), FILE_MODE_TEXT, false );
    EXPECT_TRUE( File.IsValid() );
    // Reading does not fold the pair back into one line feed: the two characters written come back
    // as three units and the marker. Having read the marker, the file is no longer valid.
    EXPECT_EQ( ReadAll( File ), ( std::vector<TCHAR>{ 0x61, 0x0D, 0x0A, 0xFFFF } ) );
    EXPECT_FALSE( File.IsValid() );
}

TEST_F( DiscFileTest, BinaryModeWritesBytesUnchanged )
{
    {
        CDiscFile File( PathOf( "b.bin" ).c_str(), FILE_MODE_BINARY, true );
        File.WriteByte( 0x0A );
        // A long takes four bytes, lowest first, so -2 becomes FE FF FF FF. The line feeds around
        // it get no carriage return in this mode.
        File.WriteLong( -2 );
        File.WriteString( "x\n" );
        const uint8_t Data[2] = { 1, 2 };
        File.WriteData( Data, 2 );
    }
    EXPECT_EQ( ReadRaw( "b.bin" ), ( TBytes{ 0x0A, 0xFE, 0xFF, 0xFF, 0xFF, 'x', 0x0A, 1, 2 } ) );
}

TEST_F( DiscFileTest, CharacterReadsByModeAndByteOrderMark )
{
    struct SCase
    {
        int nMode;
        TBytes Bytes;
        std::vector<TCHAR> Units;
    };
    // In UTF-16 mode the first two bytes decide: FF FE means low byte first, FE FF high byte
    // first, and anything else means one byte per unit. So 41 42 without a mark reads as two units
    // and not as 0x4241, and a lone E9 is still a character.
    const SCase Cases[] = {
        { FILE_MODE_UTF16, { 0xFF, 0xFE, 0x41, 0x00 }, { 0x41, 0xFFFF } },
        { FILE_MODE_UTF16, { 0xFE, 0xFF, 0x00, 0x41 }, { 0x41, 0xFFFF } },
        { FILE_MODE_UTF16, { 0x41, 0x42 }, { 0x41, 0x42, 0xFFFF } },
        { FILE_MODE_UTF16, { 0xE9 }, { 0xE9, 0xFFFF } },
        { FILE_MODE_UTF16, { 0xFF, 0xFE, 0x41 }, { 0xFFFF } },   // half a unit is the end
        { FILE_MODE_TEXT, { 0xE9 }, { 0xE9, 0xFFFF } },
        { FILE_MODE_TEXT, { 0xFF }, { 0xFF, 0xFFFF } },          // a byte FF is no end marker
        { FILE_MODE_TEXT, {}, { 0xFFFF } },
    };
    for ( const SCase& Case : Cases )
    {
        WriteRaw( "c.txt", Case.Bytes );
        CDiscFile File( PathOf( "c.txt" ).c_str(), Case.nMode, false );
        EXPECT_EQ( ReadAll( File ), Case.Units ) << "mode " << Case.nMode << ", " << Case.Bytes.size() << " bytes";
    }
}

TEST_F( DiscFileTest, Utf16WriterWritesMarkAndLittleEndianUnits )
{
    {
        CDiscFile File( PathOf( "u.txt" ).c_str(), FILE_MODE_UTF16, true );
        File.WriteString( "Hi" );
        // The unit 0x20AC is stored low byte first as AC 20. The mark appears once, before the
        // first string, and not again before this one.
        File.WriteString( CString( u"\u20AC" ) );
    }
    EXPECT_EQ( ReadRaw( "u.txt" ), ( TBytes{ 0xFF, 0xFE, 0x48, 0x00, 0x69, 0x00, 0xAC, 0x20 } ) );
    CDiscFile File( PathOf( "u.txt" ).c_str(), FILE_MODE_UTF16, false );
    EXPECT_EQ( ReadAll( File ), ( std::vector<TCHAR>{ 'H', 'i', 0x20AC, 0xFFFF } ) );
}

TEST_F( DiscFileTest, LineNumbersFollowLineFeedsAndPushBack )
{
    // A line feed still belongs to the line it ends, so the number rises only when the unit after
    // it is read: 1 for "a", 1 for the line feed, 2 for "b". Pushing a unit back and reading it
    // again must not count the line twice.
    WriteRaw( "l.txt", { 'a', '\n', 'b' } );
    CDiscFile File( PathOf( "l.txt" ).c_str(), FILE_MODE_TEXT, false );
    EXPECT_EQ( File.ReadChar(), 'a' );
    EXPECT_EQ( File.GetLine(), 1 );
    EXPECT_EQ( File.ReadChar(), '\n' );
    EXPECT_EQ( File.GetLine(), 1 );
    File.UngetChar();
    EXPECT_EQ( File.ReadChar(), '\n' );
    EXPECT_EQ( File.GetLine(), 1 );
    EXPECT_EQ( File.ReadChar(), 'b' );
    EXPECT_EQ( File.GetLine(), 2 );
    File.UngetChar();
    EXPECT_EQ( File.ReadChar(), 'b' );
    EXPECT_EQ( File.GetLine(), 2 );
}

TEST_F( DiscFileTest, GetSizeKeepsThePosition )
{
    WriteRaw( "s.txt", { 'a', 'b', 'c', 'd' } );
    CDiscFile File( PathOf( "s.txt" ).c_str(), FILE_MODE_TEXT, false );
    EXPECT_EQ( File.ReadChar(), 'a' );
    // The size is that of the whole file, 4, and not the 3 bytes left. The next read must give
    // "b", so the position survives the call.
    EXPECT_EQ( File.GetSize(), 4 );
    EXPECT_EQ( File.ReadChar(), 'b' );
    EXPECT_TRUE( File.Seek( 3 ) );
    EXPECT_EQ( File.ReadChar(), 'd' );
    EXPECT_TRUE( File.Rewind() );
    EXPECT_EQ( File.ReadChar(), 'a' );
}

TEST_F( DiscFileTest, ReadDataAndReadBlobStopAtTheEnd )
{
    WriteRaw( "r.bin", { 1, 2, 3, 4, 5 } );
    CDiscFile File( PathOf( "r.bin" ).c_str(), FILE_MODE_BINARY, false );
    uint8_t Buffer[8] = {};
    EXPECT_TRUE( File.ReadData( Buffer, 2 ) );
    EXPECT_EQ( Buffer[1], 2 );

    // The rest of the file, from the current position.
    CBlob Blob;
    // Two of the five bytes are consumed, so the blob gets 3, 4 and 5. Reaching the end this way
    // is a success; only the next read, which finds nothing, fails and makes the file invalid.
    EXPECT_TRUE( File.ReadBlob( Blob ) );
    ASSERT_EQ( Blob.GetSize(), 3 );
    EXPECT_EQ( Blob.GetData()[0], 3 );

    EXPECT_FALSE( File.ReadData( Buffer, 1 ) );
    EXPECT_FALSE( File.IsValid() );
}

TEST_F( DiscFileTest, ReadBlobOfAUtf16FileHoldsTheUnitsAfterTheMark )
{
    // Six bytes on disc: the mark is dropped and the other four form two units, which ToText( true
    // ) reads as 16-bit text.
    WriteRaw( "t.txt", { 0xFF, 0xFE, 'o', 0, 'k', 0 } );
    CDiscFile File( PathOf( "t.txt" ).c_str(), FILE_MODE_UTF16, false );
    CBlob Blob;
    EXPECT_TRUE( File.ReadBlob( Blob ) );
    EXPECT_TRUE( File.Is16BitUnits() );
    EXPECT_TRUE( Blob.ToText( true ) == CString( "ok" ) );
}

TEST_F( DiscFileTest, MissingFileRaisesWithItsName )
{
    const CString Name = PathOf( "missing.txt" ).c_str();
    try
    {
        CDiscFile File( Name, FILE_MODE_TEXT, false );
        FAIL() << "no exception";
    }
    catch ( const CFileException& Error )
    {
        const std::string Text = Error.GetDescription().GetCharPtr();
        EXPECT_NE( Text.find( std::string( "Could not open file: " ) + Name.GetCharPtr() ), std::string::npos ) << Text;
    }
}

TEST_F( DiscFileTest, AFolderIsNoFile )
{
    // The constructor itself has to refuse, since Linux lets a folder be opened for reading and
    // fails only the later read.
    EXPECT_THROW( CDiscFile( _Root.c_str(), FILE_MODE_TEXT, false ), CFileException );
}

TEST_F( DiscFileTest, WritingCreatesTheFoldersOfThePath )
{
    const std::string Names[] = {
        "outer/inner/file.txt",
        "/two//slashes/file.txt",
        "back\\slash\\file.txt",
    };
    for ( const std::string& Name : Names )
    {
        // The second name brings its own leading slash, so none is added. Its doubled slash inside
        // must not produce a folder without a name.
        const std::string Path = _Root + ( Name[0] == '/' ? "" : "/" ) + Name;
        {
            CDiscFile File( Path.c_str(), FILE_MODE_TEXT, true );
            File.WriteString( "x" );
        }
        // Backslashes must have acted as separators, so the file is looked for under forward
        // slashes. Doubled slashes can stay, as the file system treats them as one.
        std::string Expected = Path;
        for ( char& c : Expected )
            if ( c == '\\' )
                c = '/';
        EXPECT_TRUE( std::filesystem::is_regular_file( Expected ) ) << Name;
    }
    EXPECT_TRUE( std::filesystem::is_directory( PathOf( "two/slashes" ) ) );
}

TEST_F( DiscFileTest, NamesAreFoundWithoutRegardToCaseOrSeparator )
{
    std::filesystem::create_directories( PathOf( "Gfx/Map" ) );
    WriteRaw( "Gfx/Map/Definition.txt", { 'o', 'k' } );

    // Differs from the stored path in the case of its folders and file, in its backslashes and in
    // a doubled slash, all at once.
    CDiscFile File( ( _Root + "\\gfx//map\\DEFINITION.TXT" ).c_str(), FILE_MODE_TEXT, false );
    EXPECT_EQ( File.ReadChar(), 'o' );

    // A writer finds the existing folder too, rather than making a second one.
    {
        CDiscFile Writer( ( _Root + "/GFX/MAP/new.txt" ).c_str(), FILE_MODE_TEXT, true );
        Writer.WriteString( "n" );
    }
    EXPECT_TRUE( std::filesystem::is_regular_file( PathOf( "Gfx/Map/new.txt" ) ) );
    // This holds only on a file system that tells upper from lower case; elsewhere GFX and Gfx
    // name the same folder.
    EXPECT_FALSE( std::filesystem::exists( PathOf( "GFX" ) ) );
}

TEST_F( DiscFileTest, WritingNothingSucceeds )
{
    {
        CDiscFile File( PathOf( "e.txt" ).c_str(), FILE_MODE_TEXT, true );
        EXPECT_NO_THROW( File.WriteData( "", 0 ) );
        EXPECT_NO_THROW( File.WriteString( CString() ) );
        EXPECT_TRUE( File.Flush() );
    }
    EXPECT_TRUE( ReadRaw( "e.txt" ).empty() );
}

TEST_F( DiscFileTest, FailedWritesRaise )
{
    if ( !std::filesystem::exists( "/dev/full" ) )
        GTEST_SKIP() << "no /dev/full";
    CDiscFile File( "/dev/full", FILE_MODE_BINARY, true );
    // At 65536 bytes the write is larger than a usual stream buffer, so the error of the full
    // device shows up in this call and not only when the file is closed.
    std::vector<uint8_t> Big( 1 << 16, 0x55 );
    EXPECT_THROW( File.WriteData( Big.data(), static_cast<int>( Big.size() ) ), CFileException );
}

} // namespace
