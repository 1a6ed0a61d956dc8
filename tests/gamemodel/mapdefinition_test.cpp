// Loading a map folder and the graphics definitions generated for it.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/memoryfile.h"
#include "gamemodel/mapdefinition.h"
#include "maptestsupport.h"

namespace
{
// Abc and Def name each other as neighbours, since a one-sided list is refused. Alpha is at home
// in Abc, the one supply centre. Tests that need a loadable folder start from this text and spoil
// or extend it.
const std::string DEFINITION = "locations = {" + Loc( "Abc", "Abc", false, "\"Def\"" ) +
                               Loc( "Def", "Def", false, "\"Abc\"" ) + "}\nprovinces = {" + Prov( "Abc" ) +
                               Prov( "Def" ) + "}\nnations = { nation = { name = \"Alpha\" provinces = { \"Abc\" } } }\n"
                               "supply_centers = { \"Abc\" }\n";

class MapDefinitionTest : public ::testing::Test
{
protected:
    // The installed object is a function-local static, so its address stays good after SetUp
    // returns, and each test installs the same one.
    void SetUp() override { InstallTestSystemConfig(); }

    // A folder named north inside the scratch folder.
    std::string MakeFolder( const std::string& Definition, bool bSetup = true )
    {
        // The last part of the path matters: the loader takes the map's name from it, which is why
        // LoadsAFolder expects "north".
        std::string Path = _Scratch.GetPath() + "/north";
        std::filesystem::create_directories( Path );
        // An empty string writes no file at all. A definition.txt left by an earlier call in the
        // same test would then still be there.
        if ( !Definition.empty() )
            Write( "definition.txt", Definition );
        // An empty setup.txt is enough to make the folder loadable; without the file the loader
        // gives no definition.
        if ( bSetup )
            Write( "setup.txt", "" );
        return Path;
    }
    void Write( const std::string& Name, const std::string& Text )
    {
        // Opening truncates, so a second call with the same name replaces the file. The north
        // folder must exist already, or the stream fails to open and the text is silently lost.
        std::ofstream Out( _Scratch.GetPath() + "/north/" + Name, std::ios::binary );
        Out << Text;
    }
    // The unique_ptr takes over the raw pointer from the loader; a refused folder shows up as
    // null. A null pList loads the whole map.
    std::unique_ptr<TMapDefinition> Load( const std::string& Path, const TProvinceNameList* pList = nullptr )
    {
        return std::unique_ptr<TMapDefinition>( LoadMapDefinition( CString( Path.c_str() ), pList ) );
    }

    // Each test runs on its own fixture object and so gets its own folder, removed when the
    // fixture is destroyed after the test body.
    CScratchFolder _Scratch;
};

// The names are sorted so that the comparisons do not depend on the order in which the loader
// found the files.
std::vector<std::string> VariantNames( const TMapDefinition& Definition )
{
    std::vector<std::string> Names;
    for ( TMapVariant* pVariant : Definition.GetVariants() )
        Names.push_back( Narrow( pVariant->GetName() ) );
    std::sort( Names.begin(), Names.end() );
    return Names;
}
}

TEST_F( MapDefinitionTest, LoadsAFolder )
{
    std::string Path = MakeFolder( DEFINITION );
    // Loaded before a variant file exists: setup.txt alone must not count as a variant.
    std::unique_ptr<TMapDefinition> pEmpty = Load( Path );
    ASSERT_NE( pEmpty, nullptr );
    EXPECT_TRUE( pEmpty->GetVariants().empty() );
    EXPECT_EQ( Narrow( pEmpty->GetName() ), "north" );
    EXPECT_EQ( Narrow( pEmpty->GetPath() ), Path );
    EXPECT_TRUE( pEmpty->GetMap()->IsFinished() );

    const std::string Presence = "presences = { presence = { location = \"Abc\" nation = \"Alpha\" } }\n";
    // The first three names start with "variant_" and count; the name is what follows, without
    // ".txt", so "variant_a_b.txt" gives "a_b" and "variant_x" needs no extension. The last two
    // differ in the prefix, and accepting either would lengthen the list expected below.
    for ( const char* pFile : { "variant_spring.txt", "variant_a_b.txt", "variant_x", "variants_x.txt",
                                "myvariant_x.txt" } )
        Write( pFile, Presence );
    std::unique_ptr<TMapDefinition> pDefinition = Load( Path );
    ASSERT_NE( pDefinition, nullptr );
    EXPECT_EQ( VariantNames( *pDefinition ), ( std::vector<std::string>{ "a_b", "spring", "x" } ) );
    // Element 0 may be whichever variant was found first. That does no harm, because the files
    // share one text and each places Alpha in Abc.
    TMapSetup* pSetup = pDefinition->GetVariants()[ 0 ]->GetSetup();
    EXPECT_FALSE( pSetup->GetOrderSet().GetUnit( pDefinition->GetMap()->GetProvince( CString( "Abc" ) ) ).IsEmpty() );

    TProvinceNameList List = { CString( "Abc" ), CString( "Def" ) };
    std::unique_ptr<TMapDefinition> pRestricted = Load( Path, &List );
    ASSERT_NE( pRestricted, nullptr );
    // The restricted map's name is the folder name followed by the listed provinces: "north" +
    // "Abc" + "Def".
    EXPECT_EQ( Narrow( pRestricted->GetName() ), "northAbcDef" );
    EXPECT_EQ( VariantNames( *pRestricted ).size(), 3u );
}

TEST_F( MapDefinitionTest, FoldersThatCannotBePlayedGiveNoDefinition )
{
    CExpectAssertions Provoked;
    // An empty _Definition leaves definition.txt out and a false _bSetup leaves setup.txt out, so
    // the first two rows lack one file each. The other rows have both files and fail on their
    // content.
    struct SCase
    {
        const char* pWhat;
        std::string _Definition;
        bool _bSetup;
    } Cases[] = {
        { "no definition", "", true },
        { "no setup", DEFINITION, false },
        { "reading error", DEFINITION + "colour = 1\n", true },
        { "unknown neighbour", "locations = {" + Loc( "Abc", "Abc", false, "\"Xyz\"" ) + "} provinces = {" +
                                   Prov( "Abc" ) + "}",
          true },
        { "neighbours not mutual", "locations = {" + Loc( "Abc", "Abc", false, "\"Def\"" ) +
                                       Loc( "Def", "Def", false, "" ) + "} provinces = {" + Prov( "Abc" ) +
                                       Prov( "Def" ) + "}",
          true },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pWhat );
        // A new folder for each row rather than the fixture's: the setup.txt written for the first
        // row would otherwise still be there for the row that must lack it.
        CScratchFolder Scratch;
        std::string Path = Scratch.GetPath() + "/north";
        std::filesystem::create_directories( Path );
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before Load reads it.
        if ( !Case._Definition.empty() )
            std::ofstream( Path + "/definition.txt", std::ios::binary ) << Case._Definition;
        if ( Case._bSetup )
            std::ofstream( Path + "/setup.txt", std::ios::binary ) << "";
        EXPECT_EQ( Load( Path ), nullptr );
    }
    EXPECT_FALSE( Provoked.Saw( "NULL" ) ) << "a file is input: nothing is asserted";
}

TEST_F( MapDefinitionTest, VariantsThatCannotBeReadAreLeftOut )
{
    CExpectAssertions Provoked;
    std::string Path = MakeFolder( DEFINITION );
    Write( "variant_good.txt", "presences = { presence = { location = \"Abc\" nation = \"Alpha\" } }\n" );
    // Two different failures: this file parses but names a location the map lacks, while the next
    // has a valid presence followed by an unknown key. Either costs just that variant, whereas an
    // error in definition.txt costs the whole map.
    Write( "variant_unknown.txt", "presences = { presence = { location = \"Zzz\" nation = \"Alpha\" } }\n" );
    Write( "variant_broken.txt", "presences = { presence = { location = \"Abc\" nation = \"Alpha\" } }\nx = 1\n" );
    std::unique_ptr<TMapDefinition> pDefinition = Load( Path );
    ASSERT_NE( pDefinition, nullptr );
    EXPECT_EQ( VariantNames( *pDefinition ), std::vector<std::string>{ "good" } );
    EXPECT_FALSE( Provoked.Saw( "NULL" ) ) << "a file is input: nothing is asserted";
}

TEST_F( MapDefinitionTest, GeneratedGraphicsDefinitions )
{
    std::string Path = MakeFolder( DEFINITION );
    std::unique_ptr<TMapDefinition> pDefinition = Load( Path );
    ASSERT_NE( pDefinition, nullptr );
    // The sprite's name comes from the argument and the texture path from the definition's folder.
    // No preview.tga has been written, so the block does not depend on the file being there.
    EXPECT_EQ( Narrow( MakeMapPreviewSpriteType( *pDefinition, CString( "north" ) ) ),
               "spriteType = {\n\tname = \"northMapPreview\"\n\ttexturefile = \"" + Path +
                   "/preview.tga\"\n\tnoOfFrames = 1}\n" );
    EXPECT_TRUE( MakeProvinceMeshTypes( *pDefinition ).IsEmpty() );

    // These files are written after the load, yet the call below finds them: the folder is listed
    // when the mesh types are made. "province_12" gives no block because it has no extension,
    // unlike "variant_x" among the variants.
    Write( "province_7.x", "" );
    Write( "province_12", "" );
    std::string Block = "meshType = {\n\tname = \"7\"\n\txfile = \"" + Path +
                        "/province_7.x\"\n\teffectFile = \"gfx\\fx\\dot.fx\" \n\teffect = \"mapBump\" \n}\n";
    EXPECT_EQ( Narrow( MakeProvinceMeshTypes( *pDefinition ) ), Block );
    // Every qualifying file gives a block; the name may be empty.
    Write( "province_7.dds", "" );
    // Nothing stands between the prefix and the dot, so the name is empty. The three blocks
    // counted below come from province_7.x, province_7.dds and this file.
    Write( "province_.x", "" );
    std::string Text = Narrow( MakeProvinceMeshTypes( *pDefinition ) );
    size_t nBlocks = 0;
    // The search resumes at i + 1 to get past the hit just counted; "meshType" occurs once in each
    // block, so hits equal blocks.
    for ( size_t i = Text.find( "meshType" ); i != std::string::npos; i = Text.find( "meshType", i + 1 ) )
        ++nBlocks;
    EXPECT_EQ( nBlocks, 3u );
    EXPECT_NE( Text.find( "name = \"\"" ), std::string::npos );
}

// The definitions put names between quotes and know no escapes: a name
// that would end the quotes early is left out, never read as definitions.
TEST_F( MapDefinitionTest, NamesThatWouldBreakOutOfTheirQuotesAreLeftOut )
{
    std::string Path = MakeFolder( DEFINITION );
    std::unique_ptr<TMapDefinition> pDefinition = Load( Path );
    ASSERT_NE( pDefinition, nullptr );
    // One good name among the bad ones, so that leaving out the bad names can be told from giving
    // no text at all.
    Write( "province_7.x", "" );
    // The first name would close its quotes and open a whole block of its own; the others hold
    // just a line break or just a quote. Such names need a file system that allows them, as POSIX
    // ones do.
    for ( const char* pBad : { "province_a\"\nmeshType = { name = \"b.x", "province_c\nd.x", "province_e\"f.x" } )
        Write( pBad, "" );
    const std::string Text = Narrow( MakeProvinceMeshTypes( *pDefinition ) );
    // Equal first and last positions mean at most one block. They are also equal when there is
    // none, so the check for name "7" below is needed as well.
    EXPECT_EQ( Text.find( "meshType" ), Text.rfind( "meshType" ) ) << Text;
    EXPECT_NE( Text.find( "name = \"7\"" ), std::string::npos );
    // The folder's path is harmless here, so the quote in the argument alone empties the result.
    EXPECT_TRUE( MakeMapPreviewSpriteType( *pDefinition, CString( "no\"rth" ) ).IsEmpty() );

    // A folder whose own name would break out gives nothing at all.
    const std::string Odd = _Scratch.GetPath() + "/so\"uth";
    // Renaming takes province_7.x and the definition along, so the empty results below cannot come
    // from missing files. The old pDefinition still holds the former path and is not used again.
    std::filesystem::rename( Path, Odd );
    std::unique_ptr<TMapDefinition> pOdd = Load( Odd );
    // The loader accepts such a folder; the refusal happens where the texts are made.
    ASSERT_NE( pOdd, nullptr );
    EXPECT_TRUE( MakeProvinceMeshTypes( *pOdd ).IsEmpty() );
    EXPECT_TRUE( MakeMapPreviewSpriteType( *pOdd, CString( "south" ) ).IsEmpty() );
}

TEST( MapFolderNameTest, OnlyPlainNamesBecomePaths )
{
    // A dot inside a name is allowed, as in "map.v2"; the names "." and ".." are not.
    for ( const char* pName : { "default", "north_sea", "map.v2" } )
        EXPECT_TRUE( IsPlainMapFolderName( CString( pName ) ) ) << pName;
    // The backslash and the colon are refused too, though POSIX paths treat both as ordinary
    // characters.
    for ( const char* pName : { "", ".", "..", "../secret", "a/b", "a\\b", "c:evil", "/etc" } )
        EXPECT_FALSE( IsPlainMapFolderName( CString( pName ) ) ) << pName;
}

// Definitions that are no playable map are refused whole: the loader gives
// no map at all.
TEST_F( MapDefinitionTest, DefinitionsThatAreNoMapAreRefused )
{
    // The text is kept in pieces so that a row can drop or replace one of them and keep the others
    // intact.
    const std::string Locations = "locations = {" + Loc( "Abc", "Abc", false, "\"Def\"" ) +
                                  Loc( "Def", "Def", false, "\"Abc\"" ) + "}\n";
    const std::string Provinces = "provinces = {" + Prov( "Abc" ) + Prov( "Def" ) + "}\n";
    const std::string Body = Locations + Provinces;
    // Homes is pasted in as it stands, quotes included, so a row can pass an empty list or the
    // same home twice.
    auto Nation = []( const std::string& Name, const std::string& Homes ) {
        return "nation = { name = \"" + Name + "\" provinces = { " + Homes + " } }\n";
    };
    const std::string Centers = "supply_centers = { \"Abc\" \"Def\" }\n";
    struct SCase
    {
        const char* _pWhat;
        std::string _Text;
    };
    // The declared counts lie just past what mapset_test.cpp shows: 128 against 127 locations, 96
    // against 95 provinces, and 8 nations, an index the nation table refuses. 4294967296 is 2 to
    // the 32nd and would become 0 if cut to 32 bits, so it must be refused before such a cut.
    const SCase Cases[] = {
        { "an empty file", "" },
        { "only comments", "# a map\n; nothing more\n" },
        { "no provinces", Locations + "nations = { " + Nation( "A", "\"Abc\"" ) + "}" },
        { "a location its own neighbour",
          "locations = {" + Loc( "Abc", "Abc", false, "\"Abc\"" ) + Loc( "Def", "Def", false, "" ) + "}\n" + Provinces +
              Centers },
        { "a centre listed twice", Body + "supply_centers = { \"Abc\" \"Def\" \"Abc\" }\n" },
        { "two nations of one name", Body + Centers + "nations = { " + Nation( "A", "\"Abc\"" ) + Nation( "A", "\"Def\"" ) + "}" },
        { "a home of two nations", Body + Centers + "nations = { " + Nation( "A", "\"Abc\"" ) + Nation( "B", "\"Abc\"" ) + "}" },
        { "a home listed twice", Body + Centers + "nations = { " + Nation( "A", "\"Abc\" \"Abc\"" ) + "}" },
        { "a nation without a home", Body + Centers + "nations = { " + Nation( "A", "" ) + "}" },
        { "a home that is no centre", Body + "supply_centers = { \"Def\" }\nnations = { " + Nation( "A", "\"Abc\"" ) + "}" },
        { "a unit kind that is neither army nor navy",
          "locations = { location = { name = \"Abc\" province = \"Abc\" unit = tank } }\nprovinces = {" + Prov( "Abc" ) +
              "}" },
        { "a unit kind in quotes",
          "locations = { location = { name = \"Abc\" province = \"Abc\" unit = \"navy\" } }\nprovinces = {" +
              Prov( "Abc" ) + "}" },
        { "more nations declared than a map holds", "noOfNations = 8\n" + Body },
        { "more locations declared than a map holds", "noOfLocations = 128\n" + Body },
        { "more provinces declared than a map holds", "noOfProvinces = 4294967296\n" + Body },
        { "more centres declared than a map holds", "noOfSupplyCenters = 96\n" + Body },
        { "cut off inside a block", Body + "nations = { " + Nation( "A", "\"Abc\"" ) },
        { "a stray closing brace", Locations + "}\n" + Provinces },
    };
    // The rows share one folder, each text overwriting the last. The row with empty text must stay
    // first: MakeFolder writes no file for it, and further down the previous row's definition
    // would be read instead.
    for ( const SCase& Case : Cases )
        EXPECT_EQ( Load( MakeFolder( Case._Text ) ), nullptr ) << Case._pWhat;
    // The counter-check: the same pieces with one home for each nation do load, so the helper
    // texts themselves are not what gets refused.
    EXPECT_NE( Load( MakeFolder( Body + Centers + "nations = { " + Nation( "A", "\"Abc\"" ) + Nation( "B", "\"Def\"" ) + "}" ) ),
               nullptr );
}

// A definition longer than any map can be is refused before it is read: one
// list longer than a map holds stops the reading at once, and a file larger
// than a map file can be is not read at all.
TEST_F( MapDefinitionTest, HugeDefinitionsAreRefusedEarly )
{
    std::string Locations = "locations = {";
    // 200 locations are more than the 127 a location set holds. The names run from L0 to L199
    // without repeats, so a duplicate name cannot be the reason for the refusal.
    for ( int i = 0; i < 200; ++i )
        Locations += Loc( "L" + std::to_string( i ), "P", false, "" );
    TStandardMap Map;
    // ReadMapText lets exceptions through, so the early stop is visible here; through Load a
    // refusal would just be null.
    EXPECT_THROW( ReadMapText( Map, Locations + "}\n" ), CException );

    std::string Huge = "# padding\n";
    // 2 << 20 is 2097152 spaces. They follow a definition that loads in the other tests and add
    // only a comment and blanks, so the size is what gets it refused.
    Huge += std::string( 2 << 20, ' ' );
    EXPECT_EQ( Load( MakeFolder( DEFINITION + Huge ) ), nullptr );
}

// The shipped definition cut off anywhere inside one of its blocks, or
// before its supply centres, is no map.
TEST( MapDefinitionPrefixes, EveryCutOffDefinitionIsRefused )
{
    std::ifstream In( PALANDRY_DATA_DIR "/gfx/map/default/definition.txt", std::ios::binary );
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string Whole( ( std::istreambuf_iterator<char>( In ) ), std::istreambuf_iterator<char>() );
    // A file that failed to open gives an empty string. Stopping here matters, because nLast would
    // then be npos and the loop would index far past the end.
    ASSERT_GT( Whole.size(), 1000u );
    // Tries the first nLength bytes as a definition, from memory so that no cut needs a file on
    // disk. Blob is declared before Parser because the memory file is given its address; it is
    // destroyed after the parser.
    auto Loads = [ & ]( size_t nLength ) {
        CBlob Blob;
        Blob.Append( Whole.data(), static_cast<int>( nLength ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        TStandardMap Map;
        try
        {
            Map.Read( Parser );
        }
        catch ( const CException& )
        {
            return false;
        }
        // A refusal may be an exception, a parser error or a map left unfinished. The last matters
        // for cuts between top-level entries, where the braces still balance.
        return Parser.HasNoErrors() && Map.IsFinished();
    };
    // Without this check a loader that refused everything would pass the loop below.
    ASSERT_TRUE( Loads( Whole.size() ) );
    // Every line end around the top-level entries (where a cut leaves the
    // braces balanced), every fifth line end elsewhere, and points inside
    // the lines.
    const size_t nLast = Whole.find_last_not_of( " \t\r\n" );
    int nLine = 0;
    size_t nLineStart = 0;
    for ( size_t nLength = 0; nLength <= nLast; ++nLength )
    {
        const bool bLineEnd = Whole[ nLength ] == '\n';
        // Top level is told by indentation: the line ending here, or the one after it, does not
        // start with a space. nLineStart must still be that of the ending line, so this comes
        // before the update below. Reading one further is in range, as a line end lies before
        // nLast.
        const bool bTopLevel = bLineEnd && ( Whole[ nLineStart ] != ' ' || Whole[ nLength + 1 ] != ' ' );
        if ( bLineEnd )
        {
            ++nLine;
            nLineStart = nLength + 1;
        }
        // Trying each byte would parse the text once per byte. Multiples of 211 are tried wherever
        // they fall, starting with 0, the empty text.
        if ( !( bLineEnd && ( nLine % 5 == 0 || bTopLevel ) ) && nLength % 211 != 0 )
            continue;
        EXPECT_FALSE( Loads( nLength ) ) << "cut after " << nLength << " bytes";
    }
}
