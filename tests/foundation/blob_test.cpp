/*
 * Pins down, byte for byte, how blobs store values, how Base64 text is made and parsed, and how a
 * file that lives in a blob reads and writes. Most tests build a blob with MakeBlob, run one
 * operation and compare BytesOf the result with a literal list. In the file tests a CMemoryFile
 * works on a blob that the test owns, so the blob must outlive it. Written files sit in an inner
 * scope, so they are destroyed before the blob is examined or read back through a second file.
 */
#include <gtest/gtest.h>
#include "assertionguard.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/memoryfile.h"

namespace
{

typedef std::vector<uint8_t> TBytes;

// An empty list is a legal argument: the first Base64 case passes one. Its data() may be null, so
// Append has to accept a size of 0 with such a pointer.
CBlob MakeBlob( const TBytes& Bytes )
{
    CBlob Blob;
    Blob.Append( Bytes.data(), static_cast<int>( Bytes.size() ) );
    return Blob;
}

// Copies the bytes out, so the result stays valid when the blob is changed or was a temporary, as
// with SubRange.
TBytes BytesOf( const CBlob& Blob )
{
    return TBytes( Blob.GetData(), Blob.GetData() + Blob.GetSize() );
}

// Returns a copy because callers pass temporaries such as the result of ToBase64, whose character
// pointer must not be used once the statement ends.
std::string Narrow( const CString& Text )
{
    return std::string( Text.GetCharPtr() );
}

TEST( Blob, AppendsNumbersAndStringsLowByteFirst )
{
    CBlob Blob;
    Blob.AppendString( "ab" );
    Blob.AppendInt( 1 );
    Blob.AppendInt( -2 );
    Blob.AppendByte( 7 );
    // The string takes 6 bytes: two 16-bit units, 61 00 and 62 00, then a 16-bit zero that ends
    // it. Each int takes 4 bytes, -2 in two's complement as FE FF FF FF. With the single byte 7
    // that makes 15.
    EXPECT_EQ( BytesOf( Blob ), ( TBytes{ 0x61, 0, 0x62, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 7 } ) );
    EXPECT_GE( Blob.GetCapacity(), Blob.GetSize() );

    // Appending a piece of itself.
    Blob.Append( Blob.GetData(), 4 );
    // 15 bytes plus 4 give 19, and index 15 holds the first copied byte. The source pointer lies
    // in the blob's own buffer, so if growing moves that buffer, the old one must stay alive until
    // the 4 bytes are copied.
    EXPECT_EQ( Blob.GetSize(), 19 );
    EXPECT_EQ( Blob.GetData()[15], 0x61 );
}

TEST( Blob, IsAValue )
{
    CBlob A = MakeBlob( { 1, 2, 3 } );
    CBlob B = A;
    // Writing through B must not reach A, so a copy needs a buffer of its own.
    B.GetData()[0] = 9;
    EXPECT_EQ( A.GetData()[0], 1 );
    A = B;
    EXPECT_EQ( A.GetData()[0], 9 );
    A.Resize( 5 );
    // Growing fills the new bytes with zeros and keeps the old ones; shrinking below keeps the
    // front.
    EXPECT_EQ( BytesOf( A ), ( TBytes{ 9, 2, 3, 0, 0 } ) );
    A.Resize( 1 );
    EXPECT_EQ( BytesOf( A ), ( TBytes{ 9 } ) );
}

TEST( Blob, SubRange )
{
    const CBlob Blob = MakeBlob( { 1, 2, 3, 4 } );
    // The second argument is the end, not a length, and is exclusive: 1 to 3 takes the bytes at 1
    // and 2. A range that runs past the end, is reversed or starts below 0 gives an empty blob and
    // is not clamped.
    EXPECT_EQ( BytesOf( Blob.SubRange( 1, 3 ) ), ( TBytes{ 2, 3 } ) );
    EXPECT_EQ( BytesOf( Blob.SubRange( 0, 4 ) ), ( TBytes{ 1, 2, 3, 4 } ) );
    EXPECT_EQ( Blob.SubRange( 2, 5 ).GetSize(), 0 );
    EXPECT_EQ( Blob.SubRange( 3, 1 ).GetSize(), 0 );
    EXPECT_EQ( Blob.SubRange( -1, 2 ).GetSize(), 0 );
}

TEST( Blob, ToText )
{
    // The flag selects 16-bit units instead of single bytes. With single bytes the pair 0D 0A
    // becomes one line break, while the 16-bit case below expects one for each of the two units.
    EXPECT_TRUE( MakeBlob( { 0x41, 0x0D, 0x0A, 0x42 } ).ToText( false ) == CString( "A\nB" ) );
    EXPECT_TRUE( MakeBlob( { 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00 } ).ToText( true ) == CString( "A\n\n" ) );
    EXPECT_TRUE( MakeBlob( { 0x41, 0x00, 0x42 } ).ToText( false ) == CString( "A" ) );
    EXPECT_TRUE( MakeBlob( { 0xE9 } ).ToText( false ) == CString( "\xE9" ) );
    // AC 20 is the unit 0x20AC, low byte first. The zero unit after it ends the text, so the 'A'
    // behind it is not taken.
    EXPECT_TRUE( MakeBlob( { 0xAC, 0x20, 0x00, 0x00, 0x41, 0x00 } ).ToText( true ) == CString( u"\u20AC" ) );
    EXPECT_TRUE( MakeBlob( { 0x41, 0x00, 0x42 } ).ToText( true ) == CString( "A" ) );   // odd byte ignored
    EXPECT_TRUE( MakeBlob( { 0x41 } ).ToText( true ).IsEmpty() );
}

TEST( Base64, EncodesWithPadding )
{
    struct SCase
    {
        TBytes Bytes;
        const char* pText;
    };
    // The cases cover two, one and no padding signs. The last one is a full group of three bytes,
    // "//79", plus a single byte that needs "AA==".
    const SCase Cases[] = {
        { {}, "" },
        { { 'M' }, "TQ==" },
        { { 'M', 'a' }, "TWE=" },
        { { 'M', 'a', 'n' }, "TWFu" },
        { { 0xFF, 0xFE, 0xFD, 0x00 }, "//79AA==" },
    };
    for ( const SCase& Case : Cases )
    {
        EXPECT_EQ( Narrow( MakeBlob( Case.Bytes ).ToBase64() ), Case.pText );
        // The predicted length counts the padding but no terminator: 4 bytes make two groups,
        // hence 8 characters.
        EXPECT_EQ( Base64EncodedLength( static_cast<int>( Case.Bytes.size() ) ), static_cast<int>( std::string( Case.pText ).size() ) );
    }
}

TEST( Base64, RoundTripsEveryLength )
{
    TBytes Bytes;
    // A byte is added only after the check, so Bytes holds exactly n bytes in each pass and the
    // lengths run from 0 to 299, through all three padding cases. As 37 is odd, n * 37 + 11 cut to
    // a byte takes all 256 values.
    for ( int n = 0; n < 300; ++n )
    {
        CBlob Decoded;
        Decoded.AppendBase64( MakeBlob( Bytes ).ToBase64() );
        ASSERT_EQ( BytesOf( Decoded ), Bytes ) << n << " bytes";
        Bytes.push_back( static_cast<uint8_t>( n * 37 + 11 ) );
    }
}

TEST( Base64, AppendsToWhatIsThere )
{
    CBlob Blob = MakeBlob( { 9 } );
    Blob.AppendBase64( "TQ==" );
    EXPECT_EQ( BytesOf( Blob ), ( TBytes{ 9, 'M' } ) );
    EXPECT_TRUE( Blob.TryAppendBase64( "TWFu" ) );
    EXPECT_TRUE( Blob.TryAppendBase64( "" ) );
    EXPECT_EQ( BytesOf( Blob ), ( TBytes{ 9, 'M', 'M', 'a', 'n' } ) );
}

TEST( Base64, MalformedTextIsRefusedAndLeavesTheBlobAlone )
{
    struct SCase
    {
        CString Text;
        const char* pError;
    };
    // Padding counts as a bad character unless it closes the text, and a group needs at least two
    // letters before it, so "T=Fu", "TW=u" and "====" are all refused.
    const SCase Cases[] = {
        { "TWF", "Invalid source, size is not a multiple of 4" },
        { "TWFuT", "Invalid source, size is not a multiple of 4" },
        { "TW!u", "Invalid source, bad character" },
        { "TW u", "Invalid source, bad character" },
        { "T=Fu", "Invalid source, bad character" },
        { "TW=u", "Invalid source, bad character" },
        { "====", "Invalid source, bad character" },
        { "TQ==TWFu", "Invalid source, bad character" },   // padding inside the text
        { CString( u"TW\u0146u" ), "Invalid source, bad character" },   // low byte 'F', not a letter
    };
    for ( const SCase& Case : Cases )
    {
        // The one byte put in first shows that a refusal neither adds nor removes anything. That
        // matters for "TQ==TWFu", where the first group on its own would decode.
        CBlob Blob = MakeBlob( { 1 } );
        EXPECT_FALSE( Blob.TryAppendBase64( Case.Text ) ) << Narrow( Case.Text );
        EXPECT_EQ( BytesOf( Blob ), ( TBytes{ 1 } ) );
        try
        {
            Blob.AppendBase64( Case.Text );
            // Reached only when AppendBase64 fails to throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << Narrow( Case.Text );
        }
        catch ( const std::runtime_error& Error )
        {
            EXPECT_STREQ( Error.what(), Case.pError );
        }
        EXPECT_EQ( BytesOf( Blob ), ( TBytes{ 1 } ) );
    }
}

TEST( Base64, DecoderChecksItsParameters )
{
    // Four characters decode to at most three bytes. The return value is the number decoded:
    // "TWE=" has one padding sign and gives 2.
    uint8_t Out[3];
    EXPECT_THROW( Base64Decode( nullptr, "TWFu", 4 ), std::runtime_error );
    EXPECT_THROW( Base64Decode( Out, nullptr, 4 ), std::runtime_error );
    EXPECT_EQ( Base64Decode( Out, "TWE=", 4 ), 2 );
    EXPECT_EQ( Out[1], 'a' );
}

// ---------------------------------------------------------------------------
// Memory files

std::vector<TCHAR> ReadAll( CFile& File )
{
    // The end marker is stored too, which is why the expected lists finish with 0xFFFF. The limit
    // of 64 reads stops a file that never reports its end from looping forever.
    std::vector<TCHAR> Units;
    for ( int i = 0; i < 64; ++i )
    {
        Units.push_back( File.ReadChar() );
        if ( Units.back() == CFile::END_OF_DATA )
            break;
    }
    return Units;
}

TEST( MemoryFile, CharacterReadsByModeAndByteOrderMark )
{
    struct SCase
    {
        int nMode;
        TBytes Bytes;
        std::vector<TCHAR> Units;
    };
    // In text mode a leading byte order mark switches to 16-bit units and is not returned; a lone
    // 0xFF is no mark and arrives as a character. In UTF-16 mode the mark is optional, and a
    // single byte left at the end is dropped.
    const SCase Cases[] = {
        { FILE_MODE_TEXT, { 0xFF, 0xFE, 0x41, 0x00 }, { 0x41, 0xFFFF } },
        { FILE_MODE_TEXT, { 0xFE, 0xFF, 0x41, 0x00 }, { 0x41, 0xFFFF } },
        { FILE_MODE_TEXT, { 0x41, 0x42 }, { 0x41, 0x42, 0xFFFF } },
        { FILE_MODE_TEXT, { 0xFF }, { 0xFF, 0xFFFF } },
        { FILE_MODE_UTF16, { 0x41, 0x00, 0x42, 0x00 }, { 0x41, 0x42, 0xFFFF } },
        { FILE_MODE_UTF16, { 0xFF, 0xFE, 0xAC, 0x20, 0x41 }, { 0x20AC, 0xFFFF } },
    };
    for ( const SCase& Case : Cases )
    {
        CBlob Blob = MakeBlob( Case.Bytes );
        CMemoryFile File( &Blob, false, Case.nMode );
        EXPECT_EQ( ReadAll( File ), Case.Units );
        EXPECT_FALSE( File.IsValid() );
    }
}

TEST( MemoryFile, ValidUntilAReadRunsPastTheEnd )
{
    CBlob Blob = MakeBlob( { 'a', '\n', 'b' } );
    CMemoryFile File( &Blob, false, FILE_MODE_TEXT );
    EXPECT_EQ( File.ReadChar(), 'a' );
    EXPECT_EQ( File.ReadChar(), '\n' );
    File.UngetChar();
    EXPECT_EQ( File.ReadChar(), '\n' );
    // A line break belongs to the line it ends, so the count is still 1 after reading it and
    // becomes 2 with 'b'. Ungetting and rereading the break must not count it twice.
    EXPECT_EQ( File.GetLine(), 1 );
    EXPECT_EQ( File.ReadChar(), 'b' );
    EXPECT_EQ( File.GetLine(), 2 );
    // Reading the last character leaves the file valid. Only the read after it, which returns
    // END_OF_DATA, makes it invalid, and Rewind undoes that.
    EXPECT_TRUE( File.IsValid() );
    EXPECT_EQ( File.ReadChar(), CFile::END_OF_DATA );
    EXPECT_FALSE( File.IsValid() );
    EXPECT_TRUE( File.Rewind() );
    EXPECT_TRUE( File.IsValid() );
    EXPECT_FALSE( File.Seek( 1 ) );
    EXPECT_FALSE( File.Flush() );
}

TEST( MemoryFile, ReadDataNeedsAllBytes )
{
    CBlob Blob = MakeBlob( { 1, 2, 3 } );
    CMemoryFile File( &Blob, false, FILE_MODE_BINARY );
    EXPECT_TRUE( File.IsBinary() );
    uint8_t Buffer[4] = {};
    // A read that asks for too much must not move the position: the next call still gets all three
    // bytes from the start.
    EXPECT_FALSE( File.ReadData( Buffer, 4 ) );
    EXPECT_TRUE( File.ReadData( Buffer, 3 ) );
    EXPECT_EQ( Buffer[2], 3 );
    EXPECT_TRUE( File.ReadData( Buffer, 0 ) );

    CBlob Copy;
    // The read above used up all bytes, so ReadBlob needs the position back at the start to copy
    // the whole content.
    File.Rewind();
    EXPECT_TRUE( File.ReadBlob( Copy ) );
    EXPECT_EQ( BytesOf( Copy ), ( TBytes{ 1, 2, 3 } ) );
    EXPECT_EQ( File.GetSize(), 3 );
}

TEST( MemoryFile, WritesAppend )
{
    CBlob Blob = MakeBlob( { 9 } );
    {
        CMemoryFile File( &Blob, true, FILE_MODE_TEXT );
        File.WriteString( CString( u"a\u20AC\n" ) );
        File.WriteLong( 258 );
        File.WriteByte( 5 );
        File.WriteData( "xy", 2 );
        File.WriteData( "", 0 );
    }
    // Writing goes on behind the 9 already there. Text mode keeps only the low byte of a unit, so
    // 0x20AC becomes AC, and 258, or 0x0102, is stored as 2 1 0 0.
    EXPECT_EQ( BytesOf( Blob ), ( TBytes{ 9, 'a', 0xAC, '\n', 2, 1, 0, 0, 5, 'x', 'y' } ) );
}

TEST( MemoryFile, Utf16TextIsReadBackByMemoryAndDiscReaders )
{
    const CString Text( u"Hi \u00E9\u20AC\n" );
    CBlob Blob;
    {
        CMemoryFile File( &Blob, true, FILE_MODE_UTF16 );
        File.WriteString( Text );
    }
    ASSERT_GE( Blob.GetSize(), 2 );
    EXPECT_EQ( Blob.GetData()[0], 0xFF );
    EXPECT_EQ( Blob.GetData()[1], 0xFE );

    std::vector<TCHAR> Expected( Text.GetTCharPtr(), Text.GetTCharPtr() + Text.GetLength() );
    Expected.push_back( CFile::END_OF_DATA );
    {
        CMemoryFile File( &Blob, false, FILE_MODE_UTF16 );
        EXPECT_EQ( ReadAll( File ), Expected );
    }
    {
        // The mode asks for plain text here, but the mark at the front of the blob makes the
        // reader take 16-bit units all the same.
        CMemoryFile File( &Blob, false, FILE_MODE_TEXT );
        EXPECT_EQ( ReadAll( File ), Expected );
    }

    // mkdtemp replaces the X characters in place, so this has to be a writable array; afterwards
    // it holds the folder's real name.
    char Template[] = "/tmp/memfiletestXXXXXX";
    ASSERT_NE( ::mkdtemp( Template ), nullptr );
    const std::string Path = std::string( Template ) + "/u.txt";
    {
        // The scope closes the stream, so that all bytes are on disc before CDiscFile opens the
        // path.
        std::ofstream Out( Path, std::ios::binary );
        Out.write( reinterpret_cast<const char*>( Blob.GetData() ), Blob.GetSize() );
    }
    {
        CDiscFile File( Path.c_str(), FILE_MODE_UTF16, false );
        EXPECT_EQ( ReadAll( File ), Expected );
    }
    std::filesystem::remove_all( Template );
}

TEST( MemoryFile, Utf16WithoutABufferCannotOpen )
{
    CExpectAssertions Provoked;
    // Without a blob a UTF-16 writer throws, whereas a text reader can still be built: it is
    // invalid, has size 0 and reports the end at once.
    EXPECT_THROW( CMemoryFile( nullptr, true, FILE_MODE_UTF16 ), CFileException );
    CMemoryFile File( nullptr, false, FILE_MODE_TEXT );
    EXPECT_FALSE( File.IsValid() );
    EXPECT_EQ( File.GetSize(), 0 );
    EXPECT_EQ( File.ReadChar(), CFile::END_OF_DATA );
    EXPECT_TRUE( Provoked.Saw( "pBlob" ) );
}

} // namespace
