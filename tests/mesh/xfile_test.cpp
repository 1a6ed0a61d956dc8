#include <gtest/gtest.h>

#include "platform/mesh/xfile.h"
#include "platform/mesh/xfilecheck.h"
#include "scratchpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

using namespace platform;

namespace
{

// Two triangles of a unit square at z = 1 under a child frame moved 2 up
// from a root moved to (5, 6, 7); the triangles use two materials, and the
// root frame's bone moves all four corners, the upper two by half.
const char SquareFile[] = R"(xof 0303txt 0032
Material Red {
 1.000000;0.000000;0.000000;0.500000;;
 10.000000;
 0.250000;0.250000;0.250000;;
 0.000000;0.100000;0.000000;;
 TextureFilename { "tex\\red.png"; }
}
Frame Root {
 FrameTransformMatrix {
  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,5.000000,6.000000,7.000000,1.000000;;
 }
 Frame Child {
  FrameTransformMatrix {
   1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,2.000000,0.000000,1.000000;;
  }
  Mesh Square {
   4;
   0.000000;0.000000;1.000000;,
   1.000000;0.000000;1.000000;,
   0.000000;1.000000;1.000000;,
   1.000000;1.000000;1.000000;;
   2;
   3;0,1,2;,
   3;1,3,2;;
   MeshNormals { 1; 0.000000;0.000000;-1.000000;; 2; 3;0,0,0;, 3;0,0,0;; }
   MeshTextureCoords { 4; 0.000000;0.000000;, 1.000000;0.000000;, 0.000000;1.000000;, 1.000000;1.000000;; }
   MeshMaterialList { 2; 2; 0, 1;; {Red} Material Blue { 0.000000;0.000000;1.000000;1.000000;; 1.000000; 0.000000;0.000000;0.000000;; 0.000000;0.000000;0.000000;; TextureFilename { "..\\..\\etc\\passwd"; } } }
   XSkinMeshHeader { 1; 2; 1; }
   SkinWeights { "Root"; 4; 0,1,2,3; 1.000000,1.000000,0.500000,0.500000; 1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,-5.000000,-6.000000,-7.000000,1.000000;; }
  }
 }
}
AnimTicksPerSecond { 30; }
AnimationSet Walk {
 Animation { {Child} AnimationKey { 2; 2; 0;3;0.000000,2.000000,0.000000;;, 100;3;0.000000,4.000000,0.000000;;; } }
}
)";

TXFile ReadText( const std::string& Text )
{
    TXFile File;
    std::string Error;
    EXPECT_TRUE( ReadXMemory( Text.data(), Text.size(), File, Error ) ) << Error;
    return File;
}

TEST( XFile, KeepsTheFilesPositionsWindingAndTextureRows )
{
    const TXFile File = ReadText( SquareFile );
    ASSERT_EQ( File.Root.Name, "Root" );
    EXPECT_FLOAT_EQ( File.Root.Transform.m[12], 5 );
    EXPECT_FLOAT_EQ( File.Root.Transform.m[13], 6 );
    EXPECT_FLOAT_EQ( File.Root.Transform.m[14], 7 );
    ASSERT_EQ( File.Root.Children.size(), 1u );
    const TXFrame& Child = File.Root.Children[0];
    EXPECT_EQ( Child.Name, "Child" );
    EXPECT_FLOAT_EQ( Child.Transform.m[13], 2 );
    ASSERT_EQ( Child.Meshes.size(), 1u );
    const TXMesh& Mesh = Child.Meshes[0];

    // Every triangle, as corner positions with their texture coordinates,
    // in the file's order of corners (clockwise seen from -z).
    ASSERT_EQ( Mesh.GetTriangleCount(), 2u );
    ASSERT_EQ( Mesh.Normals.size(), Mesh.Positions.size() );
    ASSERT_EQ( Mesh.TexCoords.size() / 2, Mesh.GetVertexCount() );
    const float Expected[2][3][5] = {
        { { 0, 0, 1, 0, 0 }, { 1, 0, 1, 1, 0 }, { 0, 1, 1, 0, 1 } },
        { { 1, 0, 1, 1, 0 }, { 1, 1, 1, 1, 1 }, { 0, 1, 1, 0, 1 } },
    };
    for ( std::size_t t = 0; t < 2; ++t )
    {
        EXPECT_EQ( Mesh.Attributes[t], t );
        for ( std::size_t c = 0; c < 3; ++c )
        {
            const std::uint32_t v = Mesh.Indices[t * 3 + c];
            ASSERT_LT( v, Mesh.GetVertexCount() );
            for ( int k = 0; k < 3; ++k )
                EXPECT_FLOAT_EQ( Mesh.Positions[v * 3 + k], Expected[t][c][k] ) << t << c << k;
            EXPECT_FLOAT_EQ( Mesh.TexCoords[v * 2], Expected[t][c][3] );
            EXPECT_FLOAT_EQ( Mesh.TexCoords[v * 2 + 1], Expected[t][c][4] );
            EXPECT_FLOAT_EQ( Mesh.Normals[v * 3 + 2], -1 );
        }
    }

    ASSERT_EQ( Mesh.Materials.size(), 2u );
    EXPECT_FLOAT_EQ( Mesh.Materials[0].Diffuse[0], 1 );
    EXPECT_FLOAT_EQ( Mesh.Materials[0].Diffuse[3], 0.5f );
    EXPECT_FLOAT_EQ( Mesh.Materials[0].Power, 10 );
    EXPECT_FLOAT_EQ( Mesh.Materials[0].Specular[0], 0.25f );
    EXPECT_FLOAT_EQ( Mesh.Materials[0].Emissive[1], 0.1f );
    EXPECT_EQ( Mesh.Materials[0].TextureFile, "tex/red.png" );
    EXPECT_FLOAT_EQ( Mesh.Materials[1].Diffuse[2], 1 );
    // A texture name that climbs out of the mesh's folder is not followed.
    EXPECT_EQ( Mesh.Materials[1].TextureFile, "" );
}

TEST( XFile, CornersAreOneVertexUnlessTheirNormalsDiffer )
{
    // The square in one material. The reader gives every corner of a face
    // a vertex of its own; the two corners the triangles share are one
    // vertex each again, unless the file gives the second triangle normals
    // of its own (a file gives normals per corner of a face).
    std::string OneMaterial = SquareFile;
    const std::string Materials = "MeshMaterialList { 2; 2; 0, 1;;";
    const std::size_t nMaterials = OneMaterial.find( Materials );
    ASSERT_NE( nMaterials, std::string::npos );
    OneMaterial.replace( nMaterials, Materials.size(), "MeshMaterialList { 2; 2; 0, 0;;" );
    std::string OwnNormals = OneMaterial;
    const std::string Normals = "MeshNormals { 1; 0.000000;0.000000;-1.000000;; 2; 3;0,0,0;, 3;0,0,0;; }";
    const std::size_t nNormals = OwnNormals.find( Normals );
    ASSERT_NE( nNormals, std::string::npos );
    OwnNormals.replace( nNormals, Normals.size(),
                        "MeshNormals { 2; 0.000000;0.000000;-1.000000;, 0.000000;0.000000;1.000000;; 2; 3;0,0,0;, 3;1,1,1;; }" );
    const std::pair<const std::string*, std::size_t> Cases[] = { { &OneMaterial, 4 }, { &OwnNormals, 6 } };
    for ( const auto& [pText, nVertices] : Cases )
    {
        const TXFile File = ReadText( *pText );
        const TXMesh& Mesh = File.Root.Children.at( 0 ).Meshes.at( 0 );
        EXPECT_EQ( Mesh.GetVertexCount(), nVertices );
        ASSERT_EQ( Mesh.GetTriangleCount(), 2u );
        ASSERT_EQ( Mesh.Normals.size(), Mesh.Positions.size() );
        for ( std::size_t c = 0; c < 3; ++c )
            EXPECT_FLOAT_EQ( Mesh.Normals[Mesh.Indices[3 + c] * 3 + 2], nVertices == 4 ? -1.0f : 1.0f ) << c;
        // Each vertex has its skin weight once.
        ASSERT_EQ( Mesh.Bones.size(), 1u );
        EXPECT_EQ( Mesh.Bones[0].Vertices.size(), nVertices );
    }
}

TEST( XFile, SkinWeightsFollowTheirVertices )
{
    const TXFile File = ReadText( SquareFile );
    const TXMesh& Mesh = File.Root.Children.at( 0 ).Meshes.at( 0 );
    ASSERT_EQ( Mesh.Bones.size(), 1u );
    const TXBone& Bone = Mesh.Bones[0];
    EXPECT_EQ( Bone.Name, "Root" );
    EXPECT_FLOAT_EQ( Bone.Offset.m[12], -5 );
    EXPECT_FLOAT_EQ( Bone.Offset.m[14], -7 );
    ASSERT_EQ( Bone.Vertices.size(), Bone.Weights.size() );
    // Each vertex's weight, by its position: the upper corners weigh half.
    std::map<std::pair<float, float>, float> Weights;
    for ( std::size_t i = 0; i < Bone.Vertices.size(); ++i )
        Weights[{ Mesh.Positions[Bone.Vertices[i] * 3], Mesh.Positions[Bone.Vertices[i] * 3 + 1] }] = Bone.Weights[i];
    const std::map<std::pair<float, float>, float> Expected = {
        { { 0.f, 0.f }, 1.f }, { { 1.f, 0.f }, 1.f }, { { 0.f, 1.f }, 0.5f }, { { 1.f, 1.f }, 0.5f } };
    EXPECT_EQ( Weights, Expected );
}

TEST( XFile, AnimationSetsKeepTheirKeysAndTickRate )
{
    const TXFile File = ReadText( SquareFile );
    ASSERT_EQ( File.AnimationSets.size(), 1u );
    const TXAnimationSet& Set = File.AnimationSets[0];
    EXPECT_EQ( Set.Name, "Walk" );
    EXPECT_DOUBLE_EQ( Set.TicksPerSecond, 30 );
    EXPECT_DOUBLE_EQ( Set.Duration, 100 );
    ASSERT_EQ( Set.Animations.size(), 1u );
    EXPECT_EQ( Set.Animations[0].FrameName, "Child" );
    ASSERT_EQ( Set.Animations[0].Translations.size(), 2u );
    EXPECT_DOUBLE_EQ( Set.Animations[0].Translations[1].Time, 100 );
    EXPECT_FLOAT_EQ( Set.Animations[0].Translations[1].Value[1], 4 );

    // Without a tick rate in the file, none is given.
    std::string Text = SquareFile;
    Text.erase( Text.find( "AnimTicksPerSecond" ), std::strlen( "AnimTicksPerSecond { 30; }" ) );
    EXPECT_DOUBLE_EQ( ReadText( Text ).AnimationSets.at( 0 ).TicksPerSecond, 0 );
}

TEST( XFile, TextureNamesStayInsideTheMeshFolder )
{
    const struct
    {
        const char* pName;
        const char* pClean;
    } Cases[] = {
        { "red.png", "red.png" },
        { "tex\\sub\\red.png", "tex/sub/red.png" },
        { "..name.png", "..name.png" },
        { "", "" },
        { "/etc/passwd", "" },
        { "\\\\server\\share\\a.png", "" },
        { "C:\\textures\\a.png", "" },
        { "..\\a.png", "" },
        { "tex/../../a.png", "" },
        { "tex/..", "" },
    };
    for ( const auto& Case : Cases )
        EXPECT_EQ( CleanTextureName( Case.pName ), Case.pClean ) << Case.pName;
}

TEST( XFile, UnreadableInputIsRefused )
{
    TXFile File;
    std::string Error;
    const char Junk[] = "xof 0303txt 0032\nFrame { Mesh { 3; 1;2;";
    EXPECT_FALSE( ReadXMemory( Junk, sizeof( Junk ) - 1, File, Error ) );
    EXPECT_FALSE( Error.empty() );
    EXPECT_FALSE( ReadXMemory( Junk, 0, File, Error ) );
    EXPECT_FALSE( ReadXFile( "/nonexistent/mesh.x", File, Error ) );
    EXPECT_FALSE( ReadXFile( std::filesystem::temp_directory_path().string(), File, Error ) );

}

// Types that share a mesh file read it in a row, and the last file read is
// kept: a file rewritten at once with as many bytes, and the same bytes
// under another name, still read as what they hold.
TEST( XFile, AFileReadAgainGivesWhatItHoldsNow )
{
    const std::filesystem::path First = UniqueScratchPath( "square.x" ), Second = UniqueScratchPath( "square.x" );
    const auto Write = []( const std::filesystem::path& Path, const std::string& Text ) {
        std::ofstream( Path, std::ios::binary | std::ios::trunc ) << Text;
    };
    // How far the square's corners reach from its plane's origin: 1, or 2
    // once a corner is moved.
    const auto Reach = []( const std::filesystem::path& Path ) {
        TXFile File;
        std::string Error;
        EXPECT_TRUE( ReadXFile( Path.string(), File, Error ) ) << Error;
        float fReach = 0;
        if ( !File.Root.Children.empty() && !File.Root.Children[0].Meshes.empty() )
            for ( float f : File.Root.Children[0].Meshes[0].Positions )
                fReach = std::max( fReach, std::fabs( f ) );
        return fReach;
    };
    std::string Moved = SquareFile;
    const std::string Corner = "1.000000;1.000000;1.000000;;";
    Moved.replace( Moved.find( Corner ), Corner.size(), "1.000000;1.000000;2.000000;;" );

    Write( First, SquareFile );
    EXPECT_EQ( Reach( First ), 1.0f );
    EXPECT_EQ( Reach( First ), 1.0f );
    Write( First, Moved );
    EXPECT_EQ( Reach( First ), 2.0f );
    Write( Second, SquareFile );
    EXPECT_EQ( Reach( Second ), 1.0f );
    Write( Second, "xof 0303txt 0032\nFrame { Mesh { 3; 1;2;" );
    TXFile File;
    std::string Error;
    EXPECT_FALSE( ReadXFile( Second.string(), File, Error ) );
    EXPECT_EQ( Reach( First ), 2.0f );
    std::filesystem::remove( First );
    std::filesystem::remove( Second );
}

TEST( XFile, DamagedFilesAreRefusedBeforeTheyAreRead )
{
    // Each a small change to a good file.
    const struct
    {
        const char* pFind;
        const char* pReplace;
    } Cases[] = {
        { "3;1,3,2;;", "3;1,9,2;;" },                        // a face names a vertex the mesh lacks
        { "3;1,3,2;;", "3;1,4000000000,2;;" },               // far beyond
        { "   4;\n   0.000000;0.000000;1.000000;,", "   4000000000;\n   0.000000;0.000000;1.000000;," },  // counts more than it holds
        { "MeshMaterialList { 2; 2; 0, 1;;", "MeshMaterialList { 3; 2; 0, 1;;" },  // counts more materials than it gives
        { "2; 2; 0, 1;;", "0; 2; 0, 1;;" },                  // a material list without materials
        { "{Red}", "{Green}" },                              // names a material the file lacks
        { "3;0,0,0;, 3;0,0,0;;", "3;0,0,0;, 3;0,7,0;;" },    // a normal the list lacks
        { "4; 0,1,2,3;", "4; 0,1,2,8;" },                    // a skin weight for a vertex the mesh lacks
        { "0303txt", "0303bin" },                            // the binary form
        { "2; 2; 0;3;", "2; 2; 0;5;" },                      // an animation key of the wrong size
    };
    for ( const auto& Case : Cases )
    {
        std::string Text = SquareFile;
        const std::size_t nAt = Text.find( Case.pFind );
        ASSERT_NE( nAt, std::string::npos ) << Case.pFind;
        Text.replace( nAt, std::strlen( Case.pFind ), Case.pReplace );
        TXFile File;
        std::string Error;
        EXPECT_FALSE( ReadXMemory( Text.data(), Text.size(), File, Error ) ) << Case.pReplace;
        EXPECT_FALSE( Error.empty() ) << Case.pReplace;
    }
    // A file cut anywhere inside its objects.
    const std::string Whole = SquareFile;
    for ( std::size_t nCut = 17; nCut < Whole.rfind( '}' ); nCut += 41 )
    {
        const std::string Head = Whole.substr( 0, nCut );
        if ( std::count( Head.begin(), Head.end(), '{' ) == std::count( Head.begin(), Head.end(), '}' ) )
            continue;
        TXFile File;
        std::string Error;
        EXPECT_FALSE( ReadXMemory( Whole.data(), nCut, File, Error ) ) << nCut;
    }
}

TEST( XFile, ObjectsNestedInAnyObjectAreChecked )
{
    // A mesh that counts four thousand million vertices and holds none,
    // wrapped in objects whose own data the check does not read; the mesh
    // library reads the mesh wherever it stands and asks for the memory.
    const struct
    {
        const char* pWhere;
        const char* pText;
    } Cases[] = {
        { "in an object of unknown kind", "xof 0;03txt 0032F {\n Mesh M {\n  4000000000;;\n }\n}\n" },
        { "in a named object of unknown kind", "xof 0303txt 0032\nWrapper W { 1; 2.5; \"text\"; Mesh M { 4000000000;; } }\n" },
        { "in a template", "xof 0303txt 0032\ntemplate Box {\n <3D82AB44-62DA-11CF-AB39-0020AF71E433>\n DWORD nCount;\n"
                           " array Vector v[nCount];\n [...]\n Mesh M { 4000000000;; }\n}\n" },
        { "two levels deep", "xof 0303txt 0032\nOuter {\n Inner Named {\n  Mesh M {\n   4000000000;;\n  }\n }\n}\n" },
        { "in a group of values", "xof 0303txt 0032\nOuter { 1; { Mesh M { 4000000000;; } } }\n" },
        { "in an unknown object inside a frame", "xof 0303txt 0032\nFrame R { Extra { Mesh M { 4000000000;; } } }\n" },
        { "in an unknown object inside a mesh",
          "xof 0303txt 0032\nMesh A { 1; 0;0;0;; 1; 1;0;; XSkinMeshHeader { 1; 1; 1; Mesh M { 4000000000;; } } }\n" },
    };
    for ( const auto& Case : Cases )
    {
        const std::string Text = Case.pText;
        std::string Error;
        EXPECT_FALSE( CheckXText( Text.data(), Text.size(), Error ) ) << Case.pWhere;
        EXPECT_EQ( Error, "missing numbers in the vertices" ) << Case.pWhere;
    }
    // Values, references and well-formed objects inside objects of unknown
    // kind still pass.
    const std::string Good = "xof 0303txt 0032\nHeader { 1; 0; 1; }\n"
                             "template Box {\n <3D82AB44-62DA-11CF-AB39-0020AF71E433>\n DWORD n;\n [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>]\n}\n"
                             "Outer { 2; \"a\"; {Ref} Inner { Frame F { Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } } } }\n";
    std::string Error;
    EXPECT_TRUE( CheckXText( Good.data(), Good.size(), Error ) ) << Error;
    // A group that never closes.
    const std::string Open = "xof 0303txt 0032\nOuter { 1; { 2;\n";
    EXPECT_FALSE( CheckXText( Open.data(), Open.size(), Error ) );
}

TEST( XFile, EveryMeshOfTheGamePassesTheCheck )
{
    int nFiles = 0;
    for ( const auto& Entry : std::filesystem::recursive_directory_iterator( PALANDRY_DATA_DIR "/gfx" ) )
        if ( Entry.path().extension() == ".x" )
        {
            TXFile File;
            std::string Error;
            EXPECT_TRUE( ReadXFile( Entry.path().string(), File, Error ) ) << Entry.path() << ": " << Error;
            ++nFiles;
        }
    EXPECT_GT( nFiles, 0 );
}

} // namespace
