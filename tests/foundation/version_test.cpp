/*
 * Checks CVersion, a name with checksums that are summed from file bytes, shown as four letters
 * and saved as a record. Scratch files supply known bytes for the sums. For saving and reading,
 * TVersionDocument wraps a version under one key, and ReadDocument parses it from memory in text
 * or binary form. A version must come back equal from both forms.
 */
#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/version.h"
#include "foundation/writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
    // A scratch file with the given bytes, removed at the end of the test.
    class TScratchFile
    {
    public:
        // The process id and a running number make the name unique, so one test can hold several
        // files and parallel runs do not meet. Binary mode keeps the bytes as given.
        explicit TScratchFile( const std::string& Bytes )
            : _Path( std::string( "/tmp/versiontest_" ) + std::to_string( getpid() ) + "_" + std::to_string( s_nNext++ ) )
        {
            std::FILE* pFile = std::fopen( _Path.c_str(), "wb" );
            std::fwrite( Bytes.data(), 1, Bytes.size(), pFile );
            std::fclose( pFile );
        }
        // Removal is tied to the object's life, so the file goes even when an assertion leaves the
        // test early.
        ~TScratchFile() { std::remove( _Path.c_str() ); }
        CString GetPath() const { return CString( _Path.c_str() ); }

    private:
        static int s_nNext;
        std::string _Path;
    };
    int TScratchFile::s_nNext = 0;
}

TEST( VersionTest, ByteSumsOfFiles )
{
    const TScratchFile Empty( "" );
    const TScratchFile Three( std::string( "\x01\x02\xFF", 3 ) );
    EXPECT_EQ( CVersion::GetFileByteSum( Empty.GetPath() ), 0 );
    // Bytes count unsigned: 1 + 2 + 255 = 258, where signed bytes would give 2. A file that cannot
    // be found gives 0, just as an empty one does.
    EXPECT_EQ( CVersion::GetFileByteSum( Three.GetPath() ), 258 );
    EXPECT_EQ( CVersion::GetFileByteSum( "/nonexistent/Palandry.exe" ), 0 );

    CVersion Version( "Release" );
    // The call returns the sum of this file alone, while the version adds it to its total. The
    // same file given twice therefore counts twice: 258 + 258 = 516.
    EXPECT_EQ( Version.AddFileChecksum( Three.GetPath() ), 258 );
    EXPECT_EQ( Version.AddFileChecksum( Three.GetPath() ), 258 );
    EXPECT_EQ( Version.GetExecutableChecksum(), 516 );
    EXPECT_EQ( Version.AddFileChecksum( "/nonexistent/Palandry.exe" ), 0 );
    EXPECT_EQ( Version.GetExecutableChecksum(), 516 );
}

TEST( VersionTest, DisplayLetters )
{
    EXPECT_STREQ( CVersion( "Release" ).GetText().GetCharPtr(), "Release (AAAA)" );

    const TScratchFile Hundred( std::string( 100, '\x01' ) );
    CVersion Version( "Release" );
    Version.AddFileChecksum( Hundred.GetPath() );
    // The letters fit a rule of shifting by 4 bits and taking the remainder by 26: 100 gives 22,
    // which is W, 100 >> 4 gives 6, which is G, and the higher shifts give 0, which is A.
    EXPECT_STREQ( Version.GetText().GetCharPtr(), "Release (WGAA)" );
}

TEST( VersionTest, EqualityCoversChecksumsAndNameCase )
{
    const TScratchFile One( "\x01" );
    CVersion A( "Build" ), B( "Build" ), Lower( "build" );
    EXPECT_TRUE( A == B );
    EXPECT_FALSE( A == Lower );
    // The names still match, so the checksum of 1 alone makes the difference. Copying and
    // assigning must carry it along.
    B.AddFileChecksum( One.GetPath() );
    EXPECT_FALSE( A == B );
    CVersion Copy( B );
    EXPECT_TRUE( Copy == B );
    A = B;
    EXPECT_TRUE( A == B );
}

namespace
{
    // A document holding one record under the key version.
    class TVersionDocument : public CPersistent
    {
    public:
        explicit TVersionDocument( const CVersion& Version ) : _Version( Version ) {}
        void Write( CWriter& Writer ) const override { Writer.WriteObject( KW_version, _Version ); }
        // Reading replaces the version given to the constructor; keys other than KW_version go to
        // the base class.
        void ReadToken( CParser& Parser, int nKey ) override
        {
            if ( nKey == KW_version )
                Parser.ReadObject( _Version );
            else
                CPersistent::ReadToken( Parser, nKey );
        }
        CVersion _Version;
    };

    // The mode chooses the lexer and is also given to the memory file, so it must be the mode in
    // which the blob was written.
    bool ReadDocument( CBlob& Blob, int nMode, CPersistent& Document )
    {
        CLexer* pLexer = nMode == FILE_MODE_BINARY ? static_cast<CLexer*>( new CBinaryLexer( new CMemoryFile( &Blob, false, nMode ) ) )
                                                   : new CTextLexer( new CMemoryFile( &Blob, false, nMode ) );
        CParser Parser( pLexer, "UNNAMED_SESSION" );
        Document.Read( Parser );
        return Parser.HasNoErrors();
    }

    CVersion ReadVersionText( const char* pText )
    {
        CBlob Blob;
        Blob.Append( reinterpret_cast<const uint8_t*>( pText ), static_cast<int>( std::strlen( pText ) ) );
        // Braces are needed: with parentheses this line would declare a function. EXPECT_TRUE is
        // used below because the ASSERT macros work only in functions returning void.
        TVersionDocument Document{ CVersion() };
        EXPECT_TRUE( ReadDocument( Blob, FILE_MODE_TEXT, Document ) );
        return Document._Version;
    }
}

TEST( VersionTest, WrittenRecordReadsBackEqual )
{
    const TScratchFile Three( std::string( "\x01\x02\xFF", 3 ) );
    // The byte \xE9 checks that a name beyond ASCII survives both forms.
    CVersion Written( "Release \xE9" );
    Written.AddFileChecksum( Three.GetPath() );
    for ( int nMode : { FILE_MODE_TEXT, FILE_MODE_BINARY } )
    {
        CBlob Blob;
        {
            // The block ends the writer before the blob is read, so the record is complete by
            // then.
            CWriter Writer( new CMemoryFile( &Blob, true, nMode ) );
            TVersionDocument( Written ).Write( Writer );
        }
        // Starting from a default version means that equality can only come from what was read.
        TVersionDocument Read{ CVersion() };
        EXPECT_TRUE( ReadDocument( Blob, nMode, Read ) );
        EXPECT_TRUE( Read._Version == Written ) << Read._Version.GetText().GetCharPtr();
    }
}

TEST( VersionTest, ReadRecordsAndNegativeSums )
{
    const CVersion Negative = ReadVersionText( "version = { executable = -1 data = 0 name = \"Beta\" }" );
    EXPECT_EQ( Negative.GetExecutableChecksum(), -1 );
    // A negative sum is kept and still gives letters. By the shifting rule -1 stays -1 at each
    // step, and its remainder without the sign is 1, hence B four times.
    EXPECT_STREQ( Negative.GetText().GetCharPtr(), "Beta (BBBB)" );

    // Both checksums count: 60 + 40 gives the letters of 100.
    const CVersion Both = ReadVersionText( "version = { executable = 60 data = 40 name = \"X\" }" );
    EXPECT_EQ( Both.GetDataChecksum(), 40 );
    EXPECT_STREQ( Both.GetText().GetCharPtr(), "X (WGAA)" );
}
