// Loading a map folder and the graphics definitions generated for it.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <algorithm>
#include <memory>
#include <string>

#include "gamemodel/mapdefinition.h"
#include "maptestsupport.h"

namespace
{
const std::string DEFINITION = "locations = {" + Loc( "Abc", "Abc", false, "\"Def\"" ) +
                               Loc( "Def", "Def", false, "\"Abc\"" ) + "}\nprovinces = {" + Prov( "Abc" ) +
                               Prov( "Def" ) + "}\nnations = { nation = { name = \"Alpha\" } }\n";

class MapDefinitionTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallTestSystemConfig(); }

    // A folder named north inside the scratch folder.
    std::string MakeFolder( const std::string& Definition, bool bSetup = true )
    {
        std::string Path = _Scratch.GetPath() + "/north";
        std::filesystem::create_directories( Path );
        if ( !Definition.empty() )
            Write( "definition.txt", Definition );
        if ( bSetup )
            Write( "setup.txt", "" );
        return Path;
    }
    void Write( const std::string& Name, const std::string& Text )
    {
        std::ofstream Out( _Scratch.GetPath() + "/north/" + Name, std::ios::binary );
        Out << Text;
    }
    std::unique_ptr<TMapDefinition> Load( const std::string& Path, const TProvinceNameList* pList = nullptr )
    {
        return std::unique_ptr<TMapDefinition>( LoadMapDefinition( CString( Path.c_str() ), pList ) );
    }

    CScratchFolder _Scratch;
};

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
    std::unique_ptr<TMapDefinition> pEmpty = Load( Path );
    ASSERT_NE( pEmpty, nullptr );
    EXPECT_TRUE( pEmpty->GetVariants().empty() );
    EXPECT_EQ( Narrow( pEmpty->GetName() ), "north" );
    EXPECT_EQ( Narrow( pEmpty->GetPath() ), Path );
    EXPECT_TRUE( pEmpty->GetMap()->IsFinished() );

    const std::string Presence = "presences = { presence = { location = \"Abc\" nation = \"Alpha\" } }\n";
    for ( const char* pFile : { "variant_spring.txt", "variant_a_b.txt", "variant_x", "variants_x.txt",
                                "myvariant_x.txt" } )
        Write( pFile, Presence );
    std::unique_ptr<TMapDefinition> pDefinition = Load( Path );
    ASSERT_NE( pDefinition, nullptr );
    EXPECT_EQ( VariantNames( *pDefinition ), ( std::vector<std::string>{ "a_b", "spring", "x" } ) );
    TMapSetup* pSetup = pDefinition->GetVariants()[ 0 ]->GetSetup();
    EXPECT_FALSE( pSetup->GetOrderSet().GetUnit( pDefinition->GetMap()->GetProvince( CString( "Abc" ) ) ).IsEmpty() );

    TProvinceNameList List = { CString( "Abc" ), CString( "Def" ) };
    std::unique_ptr<TMapDefinition> pRestricted = Load( Path, &List );
    ASSERT_NE( pRestricted, nullptr );
    EXPECT_EQ( Narrow( pRestricted->GetName() ), "northAbcDef" );
    EXPECT_EQ( VariantNames( *pRestricted ).size(), 3u );
}

TEST_F( MapDefinitionTest, FoldersThatCannotBePlayedGiveNoDefinition )
{
    CExpectAssertions Provoked;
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
        CScratchFolder Scratch;
        std::string Path = Scratch.GetPath() + "/north";
        std::filesystem::create_directories( Path );
        if ( !Case._Definition.empty() )
            std::ofstream( Path + "/definition.txt", std::ios::binary ) << Case._Definition;
        if ( Case._bSetup )
            std::ofstream( Path + "/setup.txt", std::ios::binary ) << "";
        EXPECT_EQ( Load( Path ), nullptr );
    }
    EXPECT_TRUE( Provoked.Saw( "NULL" ) );
}

TEST_F( MapDefinitionTest, VariantsThatCannotBeReadAreLeftOut )
{
    CExpectAssertions Provoked;
    std::string Path = MakeFolder( DEFINITION );
    Write( "variant_good.txt", "presences = { presence = { location = \"Abc\" nation = \"Alpha\" } }\n" );
    Write( "variant_unknown.txt", "presences = { presence = { location = \"Zzz\" nation = \"Alpha\" } }\n" );
    Write( "variant_broken.txt", "presences = { presence = { location = \"Abc\" nation = \"Alpha\" } }\nx = 1\n" );
    std::unique_ptr<TMapDefinition> pDefinition = Load( Path );
    ASSERT_NE( pDefinition, nullptr );
    EXPECT_EQ( VariantNames( *pDefinition ), std::vector<std::string>{ "good" } );
    EXPECT_TRUE( Provoked.Saw( "NULL" ) );
}

TEST_F( MapDefinitionTest, GeneratedGraphicsDefinitions )
{
    std::string Path = MakeFolder( DEFINITION );
    std::unique_ptr<TMapDefinition> pDefinition = Load( Path );
    ASSERT_NE( pDefinition, nullptr );
    EXPECT_EQ( Narrow( MakeMapPreviewSpriteType( *pDefinition, CString( "north" ) ) ),
               "spriteType = {\n\tname = \"northMapPreview\"\n\ttexturefile = \"" + Path +
                   "/preview.tga\"\n\tnoOfFrames = 1}\n" );
    EXPECT_TRUE( MakeProvinceMeshTypes( *pDefinition ).IsEmpty() );

    Write( "province_7.x", "" );
    Write( "province_12", "" );
    std::string Block = "meshType = {\n\tname = \"7\"\n\txfile = \"" + Path +
                        "/province_7.x\"\n\teffectFile = \"gfx\\fx\\dot.fx\" \n\teffect = \"mapBump\" \n}\n";
    EXPECT_EQ( Narrow( MakeProvinceMeshTypes( *pDefinition ) ), Block );
    // Every qualifying file gives a block; the name may be empty.
    Write( "province_7.dds", "" );
    Write( "province_.x", "" );
    std::string Text = Narrow( MakeProvinceMeshTypes( *pDefinition ) );
    size_t nBlocks = 0;
    for ( size_t i = Text.find( "meshType" ); i != std::string::npos; i = Text.find( "meshType", i + 1 ) )
        ++nBlocks;
    EXPECT_EQ( nBlocks, 3u );
    EXPECT_NE( Text.find( "name = \"\"" ), std::string::npos );
}

TEST( MapFolderNameTest, OnlyPlainNamesBecomePaths )
{
    for ( const char* pName : { "default", "north_sea", "map.v2" } )
        EXPECT_TRUE( IsPlainMapFolderName( CString( pName ) ) ) << pName;
    for ( const char* pName : { "", ".", "..", "../secret", "a/b", "a\\b", "c:evil", "/etc" } )
        EXPECT_FALSE( IsPlainMapFolderName( CString( pName ) ) ) << pName;
}
