// The game's own graphics definitions on the OpenGL device (Mesa's software
// renderer through EGL): every type of interface/graphics.txt loads with the
// pictures, meshes and animations it names, and the figures play every
// animation the game asks of them without a missing bone or frame.

#include <gtest/gtest.h>

#include "assertionguard.h"

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/animationhandler.h"
#include "graphics/graphics.h"
#include "graphicstypes/animatedmeshtype.h"
#include "graphicstypes/animationcontroller.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/meshtype.h"
#include "graphicstypes/spritetype.h"
#include "graphicstypes/staticmesh.h"
#include "graphicstypes/tiledsprites.h"
#include "platform/mesh/xfile.h"
#include "platform/render/gl/gldevice.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace
{

// One type of the definitions: its kind, its name and the text of its block.
struct SEntry
{
    // Block keeps both of its braces, and Name stays empty when the block has no quoted name key.
    std::string Kind, Name, Block;
};

// Walks the text once with two flags: a # outside quotes drops the rest of its line, while a #
// inside quotes is kept. The line a = "x#1" # note comes out as a = "x#1" with its line break.
std::string WithoutComments( const std::string& Text )
{
    std::string Out;
    bool bQuoted = false, bComment = false;
    for ( char c : Text )
    {
        // The line break ends a comment before the append below is decided, so it is kept and the
        // words of two lines never run together. Quotes inside a comment don't reach the toggle,
        // so an odd quote in a remark can't upset the lines after it.
        if ( c == '\n' )
            bComment = false;
        else if ( !bComment && c == '"' )
            bQuoted = !bQuoted;
        else if ( !bQuoted && c == '#' )
            bComment = true;
        if ( !bComment )
            Out += c;
    }
    return Out;
}

// The entries of every top-level list of types (spriteTypes, objectTypes,
// lightTypes): each child block "kind = { ... }".
std::vector<SEntry> ReadEntries( const std::string& Path )
{
    std::ifstream In( Path );
    std::stringstream Buffer;
    Buffer << In.rdbuf();
    const std::string Text = WithoutComments( Buffer.str() );
    std::vector<SEntry> Entries;
    // The match ends on the opening brace itself, which the position sums below rely on.
    const std::regex Word( R"((\w+)\s*=\s*\{)" );
    // The word boundary keeps the search from matching the tail of a longer key that ends in name.
    // The last quote is escaped because a bracket followed by a bare quote would end the raw
    // string there.
    const std::regex Name( R"(\bname\s*=\s*"([^"]*)\")" );
    // Counts braces from the one at nOpen, which takes the depth to 1, and returns the index of
    // the brace that brings it back to 0. Nested blocks are thus stepped over whole.
    auto BlockEnd = [&]( std::size_t nOpen ) {
        int nDepth = 0;
        for ( std::size_t i = nOpen; i < Text.size(); ++i )
            if ( Text[i] == '{' )
                ++nDepth;
            else if ( Text[i] == '}' && --nDepth == 0 )
                return i;
        // A block that is never closed reaches to the end of the text; the callers then continue
        // past that end and both loops stop.
        return Text.size();
    };
    for ( std::size_t nAt = 0; nAt < Text.size(); )
    {
        std::smatch Top;
        // The match results point into the searched string, so the remainder needs a name and must
        // live as long as Top is read. Positions in Top count from nAt, not from the start of
        // Text.
        const std::string Rest = Text.substr( nAt );
        if ( !std::regex_search( Rest, Top, Word ) )
            break;
        // For "spriteTypes = {" at the very start, position 0 plus length 15 minus 1 gives 14, the
        // index of the brace.
        const std::size_t nOpen = nAt + Top.position( 0 ) + Top.length( 0 ) - 1, nClose = BlockEnd( nOpen );
        const std::string List = Top[1];
        if ( List == "spriteTypes" || List == "objectTypes" || List == "lightTypes" )
            for ( std::size_t i = nOpen + 1; i < nClose; )
            {
                std::smatch Child;
                // Cut off at the list's closing brace, so the search can't run on into the next
                // list.
                const std::string Inner = Text.substr( i, nClose - i );
                if ( !std::regex_search( Inner, Child, Word ) )
                    break;
                const std::size_t nChildOpen = i + Child.position( 0 ) + Child.length( 0 ) - 1;
                const std::size_t nChildClose = BlockEnd( nChildOpen );
                SEntry Entry { Child[1], "", Text.substr( nChildOpen, nChildClose - nChildOpen + 1 ) };
                std::smatch Found;
                // The first name key in the block wins, even if it stands in a nested block.
                if ( std::regex_search( Entry.Block, Found, Name ) )
                    Entry.Name = Found[1];
                Entries.push_back( Entry );
                // Continues after the child's closing brace, so blocks nested inside a type don't
                // become entries of their own.
                i = nChildClose + 1;
            }
        // Any top-level block is skipped whole, whether it was a wanted list or not; a list nested
        // in some other block is therefore not read.
        nAt = nClose + 1;
    }
    return Entries;
}

// The quoted value of the first Key in the block. A missing key and an empty value both give an
// empty string, so callers can't tell them apart. Key goes into the expression unescaped and must
// be a plain word.
std::string Value( const std::string& Block, const std::string& Key )
{
    std::smatch Found;
    return std::regex_search( Block, Found, std::regex( "\\b" + Key + R"(\s*=\s*"([^"]*)\")" ) ) ? std::string( Found[1] )
                                                                                                   : std::string();
}

class GameGraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game's own system configuration, which lists folders for the
        // preloading of animations.
        SetSystemConfig( &_Config );
        InstallGfxTypeFactory();
        std::string Error;
        // When this fails, the assertion below ends SetUp and the test body is skipped, but
        // TearDown still runs, with _pGraphics null.
        _pDevice = render::CGLDevice::CreateHeadless( 128, 128, Error );
        ASSERT_TRUE( _pDevice ) << Error;
        _Settings.SetSize( CPoint( 128, 128 ) );
        _Settings.SetShadows( false );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        // The path is relative, like the others in these tests, so they must run from the folder
        // that holds interface and gfx.
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        _pGraphics->Read( Parser );
        ASSERT_TRUE( Parser.HasNoErrors() ) << Parser.GetErrorText();
        // The same file is read a second time by the simple reader above, so the tests compare
        // what the text names with what the graphics loaded, without relying on CParser for both
        // sides.
        _Entries = ReadEntries( "interface/graphics.txt" );
    }
    void TearDown() override
    {
        // The graphics go first, while the type factory and the configuration they were set up
        // with are still in place.
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
        // The configuration is a member of this fixture, so the global pointer to it has to be
        // cleared before the fixture is destroyed.
        SetSystemConfig( nullptr );
    }

    const SEntry* Find( const std::string& Name ) const
    {
        for ( const SEntry& Entry : _Entries )
            if ( Entry.Name == Name )
                return &Entry;
        return nullptr;
    }

    CMsWinDxSysConfig _Config;
    // Declared before _pGraphics, which is given its address: members are destroyed in reverse
    // order, so the settings outlive the graphics.
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
    std::vector<SEntry> _Entries;
};

// Every name of a frame of the hierarchy.
void CollectFrames( const CAnimatedMeshType::SFrame& Frame, std::set<std::string>& Names )
{
    // Adds the frame itself, then its children at any depth. The set merges equal names, which is
    // enough for the membership checks the tests make.
    Names.insert( Frame.Name );
    for ( const auto& pChild : Frame.Children )
        CollectFrames( *pChild, Names );
}

TEST_F( GameGraphicsTest, EveryTypeLoadsWithThePicturesMeshesAndAnimationsItNames )
{
    // Without this floor, a list that came back empty would let the loop below pass with nothing
    // checked.
    ASSERT_GT( _Entries.size(), 100u );
    CTextureHandler& Textures = _pGraphics->GetTextureHandler();
    // The ASSERT returns from this lambda alone: a missing file skips its own texture lookups,
    // while the loop over the types goes on. An ASSERT written directly in the loop ends the whole
    // test.
    auto ExpectPicture = [&]( const std::string& File, const std::string& Type ) {
        ASSERT_TRUE( std::filesystem::is_regular_file( File ) ) << Type << ": " << File;
        EXPECT_NE( Textures.FindTexture( CString( File.c_str() ) ), nullptr ) << Type << ": " << File;
        const STextureSize Size = Textures.GetTextureSize( CString( File.c_str() ) );
        EXPECT_TRUE( Size.nWidth > 0 && Size.nHeight > 0 ) << Type << ": " << File;
    };
    // Each entry goes to the branch for its kind; a kind that matches no branch is passed over.
    for ( const SEntry& Entry : _Entries )
    {
        SCOPED_TRACE( Entry.Kind + " " + Entry.Name );
        const CString Name( Entry.Name.c_str() );
        if ( Entry.Kind == "spriteType" || Entry.Kind == "corneredTileSpriteType" || Entry.Kind == "resizeableSpriteType" )
        {
            // Sprites load their pictures themselves, not through the cache.
            auto* pType = dynamic_cast<CSpriteTypeBase*>( _pGraphics->FindSpriteType( Name ) );
            // The cast gives null for an unknown name as well as for a type of the wrong class, so
            // this covers both.
            ASSERT_NE( pType, nullptr );
            const std::string Texture = Value( Entry.Block, "textureFile" );
            EXPECT_TRUE( std::filesystem::is_regular_file( Texture ) ) << Texture;
            EXPECT_TRUE( pType->GetTextureSize().x > 0 && pType->GetTextureSize().y > 0 ) << Texture;
            // The three kinds share the size check above; the texture itself is asked for only
            // where the type is a CSpriteType.
            if ( auto* pSprite = dynamic_cast<CSpriteType*>( pType ) )
            {
                EXPECT_NE( pSprite->GetTexture(), nullptr ) << Texture;
            }
        }
        else if ( Entry.Kind == "meshType" )
        {
            auto* pType = dynamic_cast<CMeshType*>( _pGraphics->FindObjectType( Name ) );
            ASSERT_NE( pType, nullptr );
            // Has to hold before the mesh is used below, hence an ASSERT and not an EXPECT.
            ASSERT_TRUE( pType->IsLoaded() && pType->GetMesh() ) << Value( Entry.Block, "xFile" );
            EXPECT_GT( pType->GetMesh()->GetVertexCount(), 0u );
            // An xFile of gfx/units/army.x gives gfx/units, the folder in which a bare picture
            // name is then looked for.
            const std::filesystem::path Folder = std::filesystem::path( Value( Entry.Block, "xFile" ) ).parent_path();
            for ( std::size_t i = 0; i < pType->GetMesh()->GetSubsetCount(); ++i )
                if ( const std::string& Texture = pType->GetMesh()->GetMaterial( i ).TextureFile; !Texture.empty() )
                {
                    // As the mesh type looks it up: the stored path from the
                    // working folder first, then beside the mesh file.
                    const bool bStored = std::filesystem::is_regular_file( Texture );
                    ExpectPicture( bStored ? Texture : ( Folder / Texture ).string(), Entry.Name );
                }
        }
        else if ( Entry.Kind == "animatedMeshType" )
        {
            auto* pType = dynamic_cast<CAnimatedMeshType*>( _pGraphics->FindObjectType( Name ) );
            ASSERT_NE( pType, nullptr );
            ASSERT_NE( pType->GetRoot(), nullptr ) << Value( Entry.Block, "xFile" );
            // All frame names are gathered before any mesh is visited, because a bone may name a
            // frame that comes later in the hierarchy than its mesh.
            std::set<std::string> Frames;
            CollectFrames( *pType->GetRoot(), Frames );
            std::size_t nMeshes = 0;
            // A std::function, since the lambda calls itself by name for the children.
            std::function<void( const CAnimatedMeshType::SFrame& )> Visit = [&]( const CAnimatedMeshType::SFrame& Frame ) {
                for ( const auto& pMesh : Frame.Meshes )
                {
                    ++nMeshes;
                    EXPECT_FALSE( pMesh->Positions.empty() );
                    for ( const std::string& Bone : pMesh->BoneNames )
                        EXPECT_TRUE( Frames.count( Bone ) ) << "bone " << Bone;
                }
                for ( const auto& pChild : Frame.Children )
                    Visit( *pChild );
            };
            Visit( *pType->GetRoot() );
            // The meshes are summed over the whole hierarchy, so single frames without a mesh are
            // fine.
            EXPECT_GT( nMeshes, 0u );
            const std::string Animation = Value( Entry.Block, "xAnimationFile" );
            if ( !Animation.empty() )
            {
                // Index 0 is taken to mean that the handler doesn't know the file.
                EXPECT_NE( _pGraphics->GetAnimationHandler().GetIndex( CString( Animation.c_str() ) ), 0u ) << Animation;
            }
        }
        else if ( Entry.Kind == "arrowType" )
        {
            EXPECT_NE( _pGraphics->FindObjectType( Name ), nullptr );
            if ( !Value( Entry.Block, "textureFile" ).empty() )
                ExpectPicture( Value( Entry.Block, "textureFile" ), Entry.Name );
        }
    }
}

// The names the screens build from the nations, the avatars and the keys.
TEST_F( GameGraphicsTest, TheNamesTheScreensBuildAreDefined )
{
    const char* const Nations[] = { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" };
    const char* const Avatars[] = { "Bear", "Bull", "Dog", "Dragon", "Eagle", "Elephant", "Jackal",
                                    "Lion", "Monkey", "Owl", "Shark", "Snake", "Sphinx", "Tiger" };
    // Copying each name into a std::string lets the sums below join it with literals: Austria
    // gives FlagAustria and also AustriaFlag, two separate definitions.
    for ( const std::string Nation : Nations )
    {
        for ( const std::string& Sprite : { "Flag" + Nation, Nation + "Flag", "SmallFlag" + Nation, "EndOfYearFlag" + Nation,
                                            "Icon" + Nation, Nation + "_uniform2D" } )
            EXPECT_NE( _pGraphics->FindSpriteType( CString( Sprite.c_str() ) ), nullptr ) << Sprite;
        for ( const std::string& Object : { "armyUnit" + Nation, "navyUnit" + Nation, "armyUnit" + Nation + "Dislodged",
                                            "navyUnit" + Nation + "Dislodged", Nation, Nation + "_uniform", Nation + "_Clothes",
                                            Nation + "_Clothes2D" } )
            EXPECT_NE( _pGraphics->FindObjectType( CString( Object.c_str() ) ), nullptr ) << Object;
    }
    for ( const std::string Avatar : Avatars )
    {
        EXPECT_NE( _pGraphics->FindObjectType( CString( ( Avatar + "3D" ).c_str() ) ), nullptr ) << Avatar;
        // Bear2D must exist twice, here as an object type and below as a sprite type.
        EXPECT_NE( _pGraphics->FindObjectType( CString( ( Avatar + "2D" ).c_str() ) ), nullptr ) << Avatar;
        EXPECT_NE( _pGraphics->FindSpriteType( CString( ( Avatar + "2D" ).c_str() ) ), nullptr ) << Avatar;
    }
    for ( const char* pObject : { "holdOrder", "buildArmyOrder", "buildNavyOrder", "disbandOrder", "Bounce", "demilitarized",
                                  "moveArrow", "offensiveSupportArrow", "defensiveSupportArrow", "convoyArrow" } )
        EXPECT_NE( _pGraphics->FindObjectType( CString( pObject ) ), nullptr ) << pObject;
}

// The avatar rows ask the animation handler for "a_" + avatar + "_" + key +
// ".x" and "c_" + key + ".x" by their base names, which the start-up's
// preloading of the two folders registers. Every avatar and every uniform
// plays every key: the figure gains the set, and every frame the set moves
// is a frame of the figure.
TEST_F( GameGraphicsTest, FiguresPlayEveryKeyWithoutAMissingBoneOrFrame )
{
    CAnimationHandler& Animations = _pGraphics->GetAnimationHandler();
    // As the start-up preloads them: every file of the two folders is then
    // known by its base name.
    for ( const char* pFolder : { "gfx/avatars/avatars_animation", "gfx/avatars/clothes_animation" } )
    {
        _pGraphics->PreloadAnimation( CString( pFolder ) );
        // Asks by file name alone, such as a_Bear_4.x, so that a failed preload shows up here and
        // not as a failed SetAnimation further down.
        for ( const auto& File : std::filesystem::directory_iterator( pFolder ) )
            ASSERT_NE( Animations.GetAnimation( CString( File.path().filename().string().c_str() ) ), nullptr ) << File.path();
    }
    const char* const Keys[] = { "4", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50" };
    struct SFigure
    {
        // FilePrefix is relative to gfx/avatars and stops just before the key.
        std::string Type, FilePrefix;
    };
    std::vector<SFigure> Figures;
    for ( const char* pAvatar : { "Bear", "Bull", "Dog", "Dragon", "Eagle", "Elephant", "Jackal", "Lion", "Monkey", "Owl",
                                  "Shark", "Snake", "Sphinx", "Tiger" } )
        Figures.push_back( { std::string( pAvatar ) + "3D", std::string( "avatars_animation/a_" ) + pAvatar + "_" } );
    // Uniforms and clothes of all nations share the same c_ files, whereas each avatar has its
    // own. That makes 14 avatars and 7 times 2 outfits, 28 figures in all.
    for ( const char* pNation : { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" } )
        for ( const char* pSuffix : { "_uniform", "_Clothes" } )
            Figures.push_back( { std::string( pNation ) + pSuffix, "clothes_animation/c_" } );
    for ( const SFigure& Figure : Figures )
    {
        SCOPED_TRACE( Figure.Type );
        auto* pType = dynamic_cast<CAnimatedMeshType*>( _pGraphics->FindObjectType( CString( Figure.Type.c_str() ) ) );
        ASSERT_NE( pType, nullptr );
        std::set<std::string> Frames;
        CollectFrames( *pType->GetRoot(), Frames );
        // The instance is owned here and pFigure only borrows it. One instance serves all keys of
        // a figure, which the count at the end depends on.
        std::unique_ptr<CGraphicalObject> pObject( pType->CreateInstance() );
        auto* pFigure = dynamic_cast<CAnimatedObject*>( pObject.get() );
        ASSERT_NE( pFigure, nullptr );
        for ( const char* pKey : Keys )
        {
            const std::string File = "gfx/avatars/" + Figure.FilePrefix + pKey + ".x";
            // For Bear3D and key 4, File is gfx/avatars/avatars_animation/a_Bear_4.x and Base is
            // a_Bear_4.x, the name known from the preloading.
            const std::string Base = std::filesystem::path( File ).filename().string();
            platform::TXFile Read;
            std::string Error;
            // The file is read directly, apart from the animation handler, to get at the frame
            // names of its tracks.
            ASSERT_TRUE( platform::ReadXFile( File, Read, Error ) ) << File << ": " << Error;
            // Guards the access to the first set below, and makes sure no further set goes
            // unchecked.
            ASSERT_EQ( Read.AnimationSets.size(), 1u ) << File;
            for ( const platform::TXAnimation& Track : Read.AnimationSets[0].Animations )
                EXPECT_TRUE( Frames.count( Track.FrameName ) ) << File << " moves the missing frame " << Track.FrameName;
            ASSERT_TRUE( pFigure->SetAnimation( CString( Base.c_str() ), 0 ) ) << Base;
            // Four steps of 0.4 bring the time forward by 1.6 for each key, with an update after
            // every step; no pose is compared.
            for ( int i = 0; i < 4; ++i )
            {
                pFigure->AdvanceTime( 0.4 );
                pFigure->Update();
            }
        }
        // The keys are 11 different files, so the instance must have gained 11; a file not added
        // would leave the count short. The cast matches the signed count.
        EXPECT_EQ( pFigure->GetFilesAdded(), int( std::size( Keys ) ) );
    }
}

} // namespace
