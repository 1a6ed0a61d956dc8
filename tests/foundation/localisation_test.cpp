/*
 * Checks the text database: loading tables, finding an entry by context and key, choosing a
 * variant by grammar, and writing the table back. A row holds a context, a key and one cell for
 * each language; a lookup that finds no entry adds one, and a text without a translation shows its
 * key. Many tests go through one global database that loading replaces, so the fixture resets it
 * after each test. The last test reads the game's table as plain text and does not use the
 * database.
 */
#include "foundation/localisation.h"

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/internationalizedtext.h"
#include "foundation/memoryfile.h"

#include <gtest/gtest.h>
#include "assertionguard.h"
#include "scratchpath.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
    const CGrammar CODE;
    const CGrammar ENGLISH( 0, 0, 0, LANGUAGE_ENGLISH );
    const CGrammar ENGLISH_PLURAL( NUMBER_PLURAL, 0, 0, LANGUAGE_ENGLISH );
    const CGrammar GERMAN( 0, 0, 0, LANGUAGE_GERMAN );
    const CGrammar GERMAN_PLURAL( NUMBER_PLURAL, 0, 0, LANGUAGE_GERMAN );

    // Takes the context before the key, the other way round from Lookup, which wants the key
    // first.
    CString Render( CTextDatabase& Db, const char* pContext, const char* pKey, const CGrammar& Grammar )
    {
        return Db.GetText( CString( pContext ), CString( pKey ) ).GetText( Grammar );
    }

    // Leaves no global database behind.
    class LocalisationTest : public ::testing::Test
    {
    protected:
        // googletest calls this after a failed test body too, so an installed database does not
        // reach the next test.
        void TearDown() override { SetTextDatabase( nullptr ); }
    };
}

TEST_F( LocalisationTest, LoadsTheTableFile )
{
    {
        CDiscFile File( CString( PALANDRY_TEST_DIR "/data/text.csv" ), FILE_MODE_TEXT, false );
        LoadTextDatabase( File );
    }
    CTextDatabase& Db = GetTextDatabase();
    EXPECT_EQ( Render( Db, "time", "Spring", GERMAN ), CString( "Fr\xfchling" ) );
    EXPECT_EQ( Render( Db, "time", "Spring", CGrammar( 0, 0, 0, LANGUAGE_SWEDISH ) ), CString( "V\xe5r" ) );
    // An empty translation cell shows the key.
    EXPECT_EQ( Render( Db, "time", "Spring Retreat", ENGLISH ), CString( "Spring Retreat" ) );
    EXPECT_EQ( Render( Db, "", "Empty context", ENGLISH ), CString( "Loaded" ) );
    EXPECT_EQ( Render( Db, "#x", "not loaded", ENGLISH ), CString( "not loaded" ) );
    EXPECT_EQ( Render( Db, "game", "Cost", ENGLISH ), CString( "\"Cost\" $5" ) );
    EXPECT_EQ( Render( Db, "game", "Short row", GERMAN ), CString( "Short row" ) );

    // The argument n only fills the placeholder; Armeen or Armee follows from the grammar passed
    // in, even with 3. Without a French cell the key's own text is used, with its placeholder
    // filled as well.
    CInternationalizedText Armies = Db.GetText( CString( "game" ), CString( "$n:%d$ armies" ) );
    Armies.SetIntArgument( CString( "n" ), 3 );
    EXPECT_EQ( Armies.GetText( GERMAN_PLURAL ), CString( "3 Armeen" ) );
    EXPECT_EQ( Armies.GetText( GERMAN ), CString( "3 Armee" ) );
    EXPECT_EQ( Armies.GetText( CGrammar( 0, 0, 0, LANGUAGE_FRENCH ) ), CString( "3 armies" ) );

    // The carriage returns of the file are gone before the cells are cut.
    const CTable Exported = Db.Export();
    for ( int r = 0; r < Exported.GetNoOfRows(); ++r )
        for ( int c = 0; c < Exported.GetNoOfColumns(); ++c )
            EXPECT_LT( Exported.Get( c, r ).Find( u'\r', 0 ), 0 );
}

TEST_F( LocalisationTest, MissingFileFailsInTheFileLayerAndTextsShowTheirKeys )
{
    EXPECT_THROW( CDiscFile( CString( PALANDRY_TEST_DIR "/data/no such table.csv" ), FILE_MODE_TEXT, false ),
                  CFileException );
    EXPECT_EQ( CString( "time" ).Localise( CString( "Spring" ) ).GetText( ENGLISH ), CString( "Spring" ) );
}

TEST_F( LocalisationTest, OddTablesLoadWithoutFailing )
{
    CExpectAssertions Provoked;
    const char* const Texts[] = {
        "",
        "only one column\nanother\n",
        "ctx;key;a~b\xa3PLURAL;$x$~@;;;;\n;;\n\"\";\"\n",
        "ctx;key;\xff\xfe\x01\x7f;$$$@@@\\;\\\n",
        "ctx;$a#$:#$#:$;@|@|||@;~~~\xa3\xa3\xa3\n",
    };
    for ( const char* pText : Texts )
    {
        SCOPED_TRACE( pText );
        // The extra parentheses matter: without them C++ would read the line as the declaration of
        // a function Db and not as an object.
        CTextDatabase Db( ( CTable( CString( pText ) ) ) );
        const CTable Exported = Db.Export();
        // Even an empty text exports the context and key columns. The texts rendered below are
        // thrown away, as the test is only about getting through without an assertion.
        EXPECT_GE( Exported.GetNoOfColumns(), 2 );
        for ( int nLanguage = 0; nLanguage <= 5; ++nLanguage )
            Render( Db, "ctx", "key", CGrammar( 0, 0, 0, nLanguage ) );
    }
    CTextDatabase Narrow( ( CTable( CString( "only one column\n" ) ) ) );
    EXPECT_EQ( Narrow.GetNoOfEntries(), 0 );
    // A table is input: its broken rows are handled, never asserted.
    EXPECT_EQ( Provoked.GetCount(), 0 );
}

TEST_F( LocalisationTest, ContextsReduceToFolderAndFile )
{
    CTextDatabase Db;
    // Lookup adds the missing entry and cuts its context down to the last folder and the file. The
    // address is compared again after more entries have been added, so entries must not move in
    // memory.
    const CTextEntry& Entry = Db.Lookup( CString( "Spring" ), CString( "D:\\top\\lib\\time" ) );
    EXPECT_EQ( Entry.GetContext(), CString( "lib\\time" ) );
    // "/" separates folders as "\\" does: a path as the build records it
    // reduces the same way.
    for ( const char* pContext : { "x\\lib\\time", "lib\\time", "lib/time", "D:/top/lib/time", "/work/src/lib\\time" } )
        EXPECT_EQ( &Db.Lookup( CString( "Spring" ), CString( pContext ) ), &Entry ) << pContext;
    EXPECT_EQ( Db.Lookup( CString( "Spring" ), CString( "time" ) ).GetContext(), CString( "time" ) );

    // Contexts and keys compare exactly.
    EXPECT_NE( &Db.Lookup( CString( "Spring" ), CString( "LIB\\time" ) ), &Entry );
    EXPECT_NE( &Db.Lookup( CString( "spring" ), CString( "lib\\time" ) ), &Entry );

    // A global key ignores the context and shares the entry of the empty context.
    const CTextEntry& Global = Db.Lookup( CString( "^Spring" ), CString( "lib\\time" ) );
    EXPECT_EQ( &Db.Lookup( CString( "Spring" ), CString() ), &Global );
    EXPECT_EQ( &Db.Lookup( CString( "^Spring" ), CString( "other" ) ), &Global );
    EXPECT_EQ( Global.GetContext(), CString() );
    // The five entries are Spring under lib\time, time, LIB\time and the empty context, and spring
    // under lib\time. Looking up the empty key below adds nothing to the count.
    EXPECT_EQ( Db.GetNoOfEntries(), 5 );

    // The empty key is the default entry, which renders nothing.
    EXPECT_EQ( &Db.Lookup( CString(), CString( "lib\\time" ) ), &Db.Lookup( CString(), CString() ) );
    EXPECT_EQ( Render( Db, "lib\\time", "", ENGLISH ), CString() );
    EXPECT_EQ( Db.GetNoOfEntries(), 5 );
}

TEST_F( LocalisationTest, VariantSelection )
{
    CExpectAssertions Provoked;
    // In a cell, ~ separates variants and the byte 0xA3 puts the grammar behind one: the German
    // cell of k gives A and, for the plural, B. The two rows with the key two are merged into one
    // entry.
    CTextDatabase Db( CTable( CString( "c;k;B\xa3PLURAL;A~B\xa3PLURAL\n"
                                       "c;two;first~also first;\n"
                                       "c;two;second;\n"
                                       "c;x$a~b$y;X$a~b$Y;\n"
                                       "c;esc;\\$a~b$;\n" ) ) );
    // Language 1 has only a plural variant: the singular shows the key.
    EXPECT_EQ( Render( Db, "c", "k", ENGLISH ), CString( "k" ) );
    EXPECT_EQ( Render( Db, "c", "k", ENGLISH_PLURAL ), CString( "B" ) );
    EXPECT_EQ( Render( Db, "c", "k", GERMAN ), CString( "A" ) );
    EXPECT_EQ( Render( Db, "c", "k", GERMAN_PLURAL ), CString( "B" ) );
    EXPECT_EQ( Render( Db, "c", "k", CODE ), CString( "k" ) );
    // No French translation: the key's own text, not another language.
    EXPECT_EQ( Render( Db, "c", "k", CGrammar( 1, 0, 0, LANGUAGE_FRENCH ) ), CString( "k" ) );

    const CTextEntry& Two = Db.Lookup( CString( "two" ), CString( "c" ) );
    // The key's own text counts as a variant: two, first, also first and second make 4. Among
    // variants that fit equally, the earliest is rendered.
    EXPECT_EQ( Two.GetNoOfVariants(), 4 );
    EXPECT_EQ( Two.ExportLanguage( 1 ), CString( "first~also first~second" ) );
    EXPECT_EQ( Render( Db, "c", "two", ENGLISH ), CString( "first" ) );

    // "~" between two "$" does not split, not even after an escaped "$".
    EXPECT_EQ( Db.Lookup( CString( "x$a~b$y" ), CString( "c" ) ).GetNoOfVariants(), 2 );
    // One variant is the key's own text and the other the whole cell; a split at ~ would make 3.
    EXPECT_EQ( Db.Lookup( CString( "esc" ), CString( "c" ) ).GetNoOfVariants(), 2 );
    EXPECT_EQ( Render( Db, "c", "esc", ENGLISH ), CString( "$a~b" ) );
    // The unterminated placeholder of "esc" is text, not a report.
    EXPECT_EQ( Provoked.GetCount(), 0 );
}

TEST_F( LocalisationTest, ExportWritesHeaderCommentsAndSortedRows )
{
    CTextDatabase Db( CTable( CString( "#FILE;CODE;ENGLISH\n"
                                       "#note;;\n"
                                       "D:\\x\\y\\ctx;key;A~B\xa3PLURAL\n"
                                       "a;esc;Cost \\$5 @Paris|FEMININE@\n" ) ) );
    Db.Lookup( CString( "^Global" ), CString( "somewhere" ) );
    // Rows come out sorted by context, so the empty context of ^Global, added by the lookup above,
    // stands first and y\ctx last. Global keys keep their ^, and escapes such as \$ are written as
    // they were read, so that the result can be loaded again.
    EXPECT_EQ( Db.Export().ToText(), CString( "#FILE;CODE;ENGLISH\n"
                                              "#note;;\n"
                                              ";^Global;\n"
                                              "a;esc;Cost \\$5 @Paris|FEMININE@\n"
                                              "y\\ctx;key;A~B\xa3PLURAL\n" ) );
    EXPECT_EQ( CTextDatabase().Export().ToText(), CString( "#FILE;CODE\n" ) );
}

TEST_F( LocalisationTest, SavedTableReadsBackTheSame )
{
    SetTextDatabase( new CTextDatabase( CTable( CString( "#FILE;CODE;ENGLISH;GERMAN\n"
                                                         ";;default text;\n"
                                                         "ctx;Cost;\\$5 \\\\ @a|PLURAL@;\\@\\@\xa3NEUTER\n"
                                                         "ctx;$n:%d$ x;$n:%d$ y~$n:%d$ ys\xa3PLURAL;\n" ) ) ) );
    GetTextDatabase().Lookup( CString( "Added at run time" ), CString( "ctx" ) );

    CBlob Blob;
    {
        CMemoryFile File( &Blob, true, FILE_MODE_TEXT );
        SaveTextDatabase( File );
    }
    // Taken before the load, which replaces the global database, so that the old contents are
    // still there to compare with.
    const CTable Saved = GetTextDatabase().Export();
    {
        CMemoryFile File( &Blob, false, FILE_MODE_TEXT );
        LoadTextDatabase( File );
    }
    EXPECT_EQ( GetTextDatabase().Export(), Saved );
    EXPECT_EQ( Render( GetTextDatabase(), "ctx", "Cost", ENGLISH ), CString( "$5 \\ a" ) );
    EXPECT_EQ( Render( GetTextDatabase(), "ctx", "Cost", CGrammar( 0, 0, GENDER_NEUTER, LANGUAGE_GERMAN ) ),
               CString( "@@" ) );
    EXPECT_EQ( Render( GetTextDatabase(), "", "", ENGLISH ), CString( "default text" ) );
}

TEST_F( LocalisationTest, GlobalDatabaseOwnership )
{
    CTextDatabase& Created = GetTextDatabase();
    EXPECT_EQ( &GetTextDatabase(), &Created );

    // SetTextDatabase takes over pDb, so the test must not delete it. Created refers to a
    // destroyed database after the next line and is not used again.
    CTextDatabase* pDb = new CTextDatabase( CTable( CString( "ctx;Hello;Hallo;\n" ) ) );
    SetTextDatabase( pDb );   // the created one is destroyed
    SetTextDatabase( pDb );   // installing it again changes nothing
    EXPECT_EQ( &GetTextDatabase(), pDb );
    EXPECT_EQ( CString( "ctx" ).Localise( CString( "Hello" ) ).GetText( ENGLISH ), CString( "Hallo" ) );
    SetTextDatabase( nullptr );   // destroys it
    EXPECT_EQ( CString( "ctx" ).Localise( CString( "Hello" ) ).GetText( ENGLISH ), CString( "Hello" ) );
}

TEST_F( LocalisationTest, UnicodeTableFileKeepsWideUnits )
{
    const std::string Path = UniqueScratchPath( "localisation_utf16.csv" ).string();
    // 0x20AC does not fit in 8 bits, so it is added as one TCHAR; an 8-bit step on the way to the
    // file and back would lose it.
    const CString Row = CString( "c;Price;" ) + CString( static_cast<TCHAR>( 0x20AC ) ) + CString( "5\n" );
    {
        CDiscFile File( CString( Path.c_str() ), FILE_MODE_UTF16, true );
        File.WriteString( Row );
    }
    {
        CDiscFile File( CString( Path.c_str() ), FILE_MODE_UTF16, false );
        LoadTextDatabase( File );
    }
    std::remove( Path.c_str() );
    EXPECT_EQ( Render( GetTextDatabase(), "c", "Price", ENGLISH ),
               CString( static_cast<TCHAR>( 0x20AC ) ) + CString( "5" ) );
}

// A table handed to us may repeat rows and variants without end: repeats add
// nothing, and one entry keeps a bounded number of variants.
TEST_F( LocalisationTest, RepeatedRowsAndVariantsCostNothingMore )
{
    std::string Text;
    for ( int i = 0; i < 2000; ++i )
        Text += "c;k;same~same~same;\n";
    // 100000 separators make 100001 empty variants, which are all the same and so count as one
    // beside the key's own text.
    Text += "c;many;" + std::string( 100000, '~' ) + "\n";
    Text += "c;distinct;";
    for ( int i = 0; i < 1000; ++i )
        Text += std::to_string( i ) + "~";
    Text += "\n";
    CTextDatabase Db( ( CTable( CString( Text.c_str() ) ) ) );
    // The key's own text and one English variant.
    EXPECT_EQ( Db.Lookup( CString( "k" ), CString( "c" ) ).GetNoOfVariants(), 2 );
    EXPECT_EQ( Render( Db, "c", "k", ENGLISH ), CString( "same" ) );
    EXPECT_EQ( Db.Lookup( CString( "many" ), CString( "c" ) ).GetNoOfVariants(), 2 );
    // 1000 different numbers exceed the limit. The earliest are kept, which is why 0 is still
    // rendered.
    EXPECT_EQ( Db.Lookup( CString( "distinct" ), CString( "c" ) ).GetNoOfVariants(),
               static_cast<int>( MAX_VARIANTS_PER_ENTRY ) );
    EXPECT_EQ( Render( Db, "c", "distinct", ENGLISH ), CString( "0" ) );
    EXPECT_EQ( Db.GetNoOfEntries(), 3 );
}

// The table is rectangular: a single line with a great many cells must not
// make every other row that wide. Cells beyond the languages are dropped as
// the file is read.
TEST_F( LocalisationTest, OneVeryWideLineCostsOnlyItsOwnText )
{
    std::string Text = "c;wide;W;" + std::string( 4000, ';' ) + "\n";
    // Seven cells, one more than context, key and four languages need. If each of the 4001 rows
    // were as wide as the first with its 4004 cells, the table would hold about 16 million.
    for ( int i = 0; i < 4000; ++i )
        Text += "c;k" + std::to_string( i ) + ";E" + std::to_string( i ) + ";G;F;S;beyond\n";
    CBlob Blob;
    Blob.Append( Text.data(), static_cast<int>( Text.size() ) );
    CMemoryFile File( &Blob, false, FILE_MODE_TEXT );
    LoadTextDatabase( File );
    CTextDatabase& Db = GetTextDatabase();
    EXPECT_EQ( Render( Db, "c", "wide", ENGLISH ), CString( "W" ) );
    EXPECT_EQ( Render( Db, "c", "k3999", ENGLISH ), CString( "E3999" ) );
    EXPECT_EQ( Render( Db, "c", "k3999", CGrammar( 0, 0, 0, LANGUAGE_SWEDISH ) ), CString( "S" ) );
    EXPECT_EQ( Db.Lookup( CString( "k0" ), CString( "c" ) ).GetMaxLanguage(), LANGUAGE_SWEDISH );
}

// The game's own table: every row carries its text in each language column
// of the header, and a key (context and code) stands once. A row short of a
// column shifts every language one place, so the English screen shows the
// German text.
TEST( GameLocalisationTable, EveryRowHasEveryLanguageAndKeysStandOnce )
{
    // Read with plain streams because the database would hide these errors: it shows the key for a
    // missing cell and merges rows with the same key.
    std::ifstream File( PALANDRY_DATA_DIR "/interface/text.csv", std::ios::binary );
    ASSERT_TRUE( File.good() );
    const auto Split = []( const std::string& Line ) {
        std::vector<std::string> Cells;
        std::stringstream Stream( Line );
        std::string Cell;
        while ( std::getline( Stream, Cell, ';' ) )
            Cells.push_back( Cell );
        // getline gives no empty cell after a last semicolon: a;b; yields only a and b, so the
        // third cell is added here.
        if ( !Line.empty() && Line.back() == ';' )
            Cells.emplace_back();
        return Cells;
    };
    std::string Line;
    ASSERT_TRUE( std::getline( File, Line ) );
    const std::size_t nColumns = Split( Line ).size();
    ASSERT_EQ( nColumns, 6u ) << Line;
    std::set<std::pair<std::string, std::string>> Keys;
    // Lowers only ASCII letters. Two keys that differ just in the case of such letters count as a
    // repeat here, although Lookup would tell them apart.
    const auto Lower = []( std::string Text ) {
        for ( char& c : Text )
            if ( c >= 'A' && c <= 'Z' )
                c = static_cast<char>( c - 'A' + 'a' );
        return Text;
    };
    // Starts at 1 for the header, and comment and empty lines are counted too, so a reported row
    // is the line number in the table file.
    int nRow = 1;
    while ( std::getline( File, Line ) )
    {
        ++nRow;
        if ( !Line.empty() && Line.back() == '\r' )
            Line.pop_back();
        if ( Line.empty() || Line[0] == '#' )
            continue;
        const std::vector<std::string> Cells = Split( Line );
        // This has to be an ASSERT, because the loop below indexes up to nColumns and would read
        // past the end of a short row.
        ASSERT_EQ( Cells.size(), nColumns ) << "row " << nRow << ": " << Line;
        for ( std::size_t c = 2; c < nColumns; ++c )
            EXPECT_FALSE( Cells[c].empty() ) << "row " << nRow << " column " << c << ": " << Line;
        EXPECT_TRUE( Keys.emplace( Lower( Cells[0] ), Lower( Cells[1] ) ).second ) << "row " << nRow << ": " << Line;
    }
}
