// meshgen: writes the game's own meshes as ".x" text files.
//
//     meshgen [data folder]
//
// It writes, below the data folder (default: the source tree's data folder):
//     gfx/units/army.x                  unit marker of an army: a drum with a block on top
//     gfx/units/navy.x                  unit marker of a navy: a hull with a mast
//     gfx/arrows/arrow.x                a flat arrow pointing along +x
//     gfx/white.tga, gfx/striped.tga    the ribbon textures of the order arrows:
//                                       plain white, and white with grey stripes
//     gfx/avatars/avatar.x              a figure skinned on five bones, holding still
//     gfx/avatars/avatar_animations.x   its skeleton with the animation sets "4" (idle)
//                                       and "45" to "50" (the reactions), one second
//                                       each, looping
//
// Coordinates are left-handed with y up, front faces wound clockwise, and
// matrices written for row vectors, as the engine reads them. The
// animation sets give no tick rate, so they count 4800 ticks per second.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{

struct TVec
{
    float x, y, z;
};

TVec operator-( TVec a, TVec b ) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
TVec operator+( TVec a, TVec b ) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
TVec Cross( TVec a, TVec b ) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
float Dot( TVec a, TVec b ) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVec Normalised( TVec a )
{
    const float l = std::sqrt( Dot( a, a ) );
    return l > 0 ? TVec { a.x / l, a.y / l, a.z / l } : TVec { 0, 1, 0 };
}

typedef std::vector<float> TMatrix;   // 16 floats, row by row, for row vectors

TMatrix Identity() { return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }; }
TMatrix Translation( TVec t ) { return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1 }; }

// A turn by the angle about an axis (x, y or z), then a move.
TMatrix TurnThenMove( char Axis, float Angle, TVec Move )
{
    const float c = std::cos( Angle ), s = std::sin( Angle );
    TMatrix M = Translation( Move );
    if ( Axis == 'x' )
    {
        M[5] = c; M[6] = s; M[9] = -s; M[10] = c;
    }
    else if ( Axis == 'y' )
    {
        M[0] = c; M[2] = -s; M[8] = s; M[10] = c;
    }
    else
    {
        M[0] = c; M[1] = s; M[4] = -s; M[5] = c;
    }
    return M;
}

struct TMaterial
{
    std::string Name;
    float Colour[4];
    float Power;
    std::string Texture;
};

struct TInfluence
{
    int nBone;
    float Weight;
};

// A mesh of flat-shaded faces: every face has its own corners.
struct TMesh
{
    explicit TMesh( std::string MeshName ) : Name( std::move( MeshName ) ) {}

    std::string Name;
    std::vector<TVec> Positions, Normals;
    std::vector<std::pair<float, float>> TexCoords;
    std::vector<int> Indices;
    std::vector<int> FaceMaterials;
    std::vector<std::vector<TInfluence>> Influences;   // per vertex (skinned meshes)

    // A convex polygon's corners, with the outward direction; the winding is
    // made clockwise as seen from outside.
    void AddFace( std::vector<TVec> Corners, TVec Outward, int nMaterial, std::vector<TInfluence> Weights = {} )
    {
        const TVec Normal = Normalised( Cross( Corners[1] - Corners[0], Corners[2] - Corners[0] ) );
        if ( Dot( Normal, Outward ) < 0 )
            std::reverse( Corners.begin(), Corners.end() );
        const TVec Facing = Normalised( Cross( Corners[1] - Corners[0], Corners[2] - Corners[0] ) );
        const int nFirst = static_cast<int>( Positions.size() );
        for ( std::size_t i = 0; i < Corners.size(); ++i )
        {
            Positions.push_back( Corners[i] );
            Normals.push_back( Facing );
            const float Angle = 6.2831853f * static_cast<float>( i ) / static_cast<float>( Corners.size() );
            TexCoords.push_back( { 0.5f + 0.5f * std::cos( Angle ), 0.5f - 0.5f * std::sin( Angle ) } );
            Influences.push_back( Weights );
        }
        for ( std::size_t i = 1; i + 1 < Corners.size(); ++i )
        {
            Indices.insert( Indices.end(), { nFirst, nFirst + static_cast<int>( i ), nFirst + static_cast<int>( i ) + 1 } );
            FaceMaterials.push_back( nMaterial );
        }
    }

    // An upright prism of n sides around the centre of its base.
    void AddPrism( TVec Base, float Radius, float Height, int nSides, int nMaterial, std::vector<TInfluence> Weights = {},
                   float StretchX = 1.0f )
    {
        std::vector<TVec> Bottom, Top;
        for ( int i = 0; i < nSides; ++i )
        {
            const float Angle = 6.2831853f * ( i + 0.5f ) / nSides;
            const TVec Offset { Radius * StretchX * std::cos( Angle ), 0, Radius * std::sin( Angle ) };
            Bottom.push_back( Base + Offset );
            Top.push_back( Base + Offset + TVec { 0, Height, 0 } );
        }
        AddFace( Bottom, { 0, -1, 0 }, nMaterial, Weights );
        AddFace( Top, { 0, 1, 0 }, nMaterial, Weights );
        for ( int i = 0; i < nSides; ++i )
        {
            const int j = ( i + 1 ) % nSides;
            const TVec Middle = ( Bottom[i] + Bottom[j] ) - Base - Base;
            AddFace( { Bottom[i], Bottom[j], Top[j], Top[i] }, Middle, nMaterial, Weights );
        }
    }

    void AddBox( TVec Low, TVec High, int nMaterial, std::vector<TInfluence> Weights = {} )
    {
        const TVec c[8] = {
            { Low.x, Low.y, Low.z }, { High.x, Low.y, Low.z }, { High.x, High.y, Low.z }, { Low.x, High.y, Low.z },
            { Low.x, Low.y, High.z }, { High.x, Low.y, High.z }, { High.x, High.y, High.z }, { Low.x, High.y, High.z },
        };
        AddFace( { c[0], c[1], c[2], c[3] }, { 0, 0, -1 }, nMaterial, Weights );
        AddFace( { c[4], c[5], c[6], c[7] }, { 0, 0, 1 }, nMaterial, Weights );
        AddFace( { c[0], c[4], c[7], c[3] }, { -1, 0, 0 }, nMaterial, Weights );
        AddFace( { c[1], c[5], c[6], c[2] }, { 1, 0, 0 }, nMaterial, Weights );
        AddFace( { c[0], c[1], c[5], c[4] }, { 0, -1, 0 }, nMaterial, Weights );
        AddFace( { c[3], c[2], c[6], c[7] }, { 0, 1, 0 }, nMaterial, Weights );
    }
};

struct TBone
{
    std::string Name;
    TMatrix Offset;
};

struct TFrame
{
    std::string Name;
    TMatrix Transform;
    const TMesh* pMesh = nullptr;
    const std::vector<TMaterial>* pMaterials = nullptr;
    const std::vector<TBone>* pBones = nullptr;
    std::vector<TFrame> Children;
};

// One animation: per frame, matrix keys at tick times.
struct TTrackKeys
{
    std::string Frame;
    std::vector<std::pair<int, TMatrix>> Keys;
};
struct TAnimationSet
{
    std::string Name;
    std::vector<TTrackKeys> Tracks;
};

std::string F( float Value )
{
    char Buffer[32];
    std::snprintf( Buffer, sizeof( Buffer ), "%.6f", Value == 0.0f ? 0.0f : Value );
    return Buffer;
}

std::string Matrix( const TMatrix& M )
{
    std::string Text;
    for ( std::size_t i = 0; i < 16; ++i )
        Text += F( M[i] ) + ( i < 15 ? "," : "" );
    return Text;
}

class CXWriter
{
public:
    explicit CXWriter( std::ostream& Out ) : _Out( Out ) { _Out << "xof 0303txt 0032\n"; }

    void Material( const TMaterial& m, const std::string& Indent )
    {
        _Out << Indent << "Material " << m.Name << " {\n"
             << Indent << " " << F( m.Colour[0] ) << ";" << F( m.Colour[1] ) << ";" << F( m.Colour[2] ) << ";" << F( m.Colour[3] ) << ";;\n"
             << Indent << " " << F( m.Power ) << ";\n"
             << Indent << " 0.200000;0.200000;0.200000;;\n"
             << Indent << " 0.000000;0.000000;0.000000;;\n";
        if ( !m.Texture.empty() )
            _Out << Indent << " TextureFilename { \"" << m.Texture << "\"; }\n";
        _Out << Indent << "}\n";
    }

    void Mesh( const TMesh& m, const std::vector<TMaterial>& Materials, const std::vector<TBone>* pBones, const std::string& Indent )
    {
        const std::size_t nv = m.Positions.size(), nf = m.Indices.size() / 3;
        _Out << Indent << "Mesh " << m.Name << " {\n" << Indent << " " << nv << ";\n";
        for ( std::size_t i = 0; i < nv; ++i )
            _Out << Indent << " " << F( m.Positions[i].x ) << ";" << F( m.Positions[i].y ) << ";" << F( m.Positions[i].z ) << ";"
                 << ( i + 1 < nv ? "," : ";" ) << "\n";
        Faces( m, Indent + " " );
        _Out << Indent << " MeshNormals {\n" << Indent << "  " << nv << ";\n";
        for ( std::size_t i = 0; i < nv; ++i )
            _Out << Indent << "  " << F( m.Normals[i].x ) << ";" << F( m.Normals[i].y ) << ";" << F( m.Normals[i].z ) << ";"
                 << ( i + 1 < nv ? "," : ";" ) << "\n";
        Faces( m, Indent + "  " );
        _Out << Indent << " }\n" << Indent << " MeshTextureCoords {\n" << Indent << "  " << nv << ";\n";
        for ( std::size_t i = 0; i < nv; ++i )
            _Out << Indent << "  " << F( m.TexCoords[i].first ) << ";" << F( m.TexCoords[i].second ) << ";"
                 << ( i + 1 < nv ? "," : ";" ) << "\n";
        _Out << Indent << " }\n" << Indent << " MeshMaterialList {\n"
             << Indent << "  " << Materials.size() << ";\n" << Indent << "  " << nf << ";\n" << Indent << "  ";
        for ( std::size_t f = 0; f < nf; ++f )
            _Out << m.FaceMaterials[f] << ( f + 1 < nf ? "," : ";;\n" );
        for ( const TMaterial& Material : Materials )
            _Out << Indent << "  {" << Material.Name << "}\n";
        _Out << Indent << " }\n";
        if ( pBones )
            Skin( m, *pBones, Indent + " " );
        _Out << Indent << "}\n";
    }

    void Frame( const TFrame& f, const std::string& Indent = "" )
    {
        _Out << Indent << "Frame " << f.Name << " {\n"
             << Indent << " FrameTransformMatrix {\n" << Indent << "  " << Matrix( f.Transform ) << ";;\n" << Indent << " }\n";
        if ( f.pMesh )
            Mesh( *f.pMesh, *f.pMaterials, f.pBones, Indent + " " );
        for ( const TFrame& Child : f.Children )
            Frame( Child, Indent + " " );
        _Out << Indent << "}\n";
    }

    void AnimationSet( const TAnimationSet& Set )
    {
        _Out << "AnimationSet " << Set.Name << " {\n";
        for ( const TTrackKeys& Track : Set.Tracks )
        {
            _Out << " Animation {\n  {" << Track.Frame << "}\n  AnimationKey {\n   4;\n   " << Track.Keys.size() << ";\n";
            for ( std::size_t k = 0; k < Track.Keys.size(); ++k )
                _Out << "   " << Track.Keys[k].first << ";16;" << Matrix( Track.Keys[k].second ) << ";;"
                     << ( k + 1 < Track.Keys.size() ? "," : ";" ) << "\n";
            _Out << "  }\n }\n";
        }
        _Out << "}\n";
    }

private:
    void Faces( const TMesh& m, const std::string& Indent )
    {
        const std::size_t nf = m.Indices.size() / 3;
        _Out << Indent << nf << ";\n";
        for ( std::size_t f = 0; f < nf; ++f )
            _Out << Indent << "3;" << m.Indices[f * 3] << "," << m.Indices[f * 3 + 1] << "," << m.Indices[f * 3 + 2] << ";"
                 << ( f + 1 < nf ? "," : ";" ) << "\n";
    }

    void Skin( const TMesh& m, const std::vector<TBone>& Bones, const std::string& Indent )
    {
        std::size_t nMost = 0;
        for ( const auto& Weights : m.Influences )
            nMost = std::max( nMost, Weights.size() );
        _Out << Indent << "XSkinMeshHeader {\n" << Indent << " " << nMost << ";\n" << Indent << " " << nMost * 3 << ";\n"
             << Indent << " " << Bones.size() << ";\n" << Indent << "}\n";
        for ( std::size_t b = 0; b < Bones.size(); ++b )
        {
            std::vector<std::pair<std::size_t, float>> Weights;
            for ( std::size_t v = 0; v < m.Influences.size(); ++v )
                for ( const TInfluence& Influence : m.Influences[v] )
                    if ( Influence.nBone == static_cast<int>( b ) )
                        Weights.push_back( { v, Influence.Weight } );
            _Out << Indent << "SkinWeights {\n" << Indent << " \"" << Bones[b].Name << "\";\n" << Indent << " " << Weights.size() << ";\n" << Indent << " ";
            for ( std::size_t i = 0; i < Weights.size(); ++i )
                _Out << Weights[i].first << ( i + 1 < Weights.size() ? "," : ";\n" );
            _Out << Indent << " ";
            for ( std::size_t i = 0; i < Weights.size(); ++i )
                _Out << F( Weights[i].second ) << ( i + 1 < Weights.size() ? "," : ";\n" );
            _Out << Indent << " " << Matrix( Bones[b].Offset ) << ";;\n" << Indent << "}\n";
        }
    }

    std::ostream& _Out;
};

bool WriteFile( const std::filesystem::path& Path, const std::vector<TMaterial>& Materials, const TFrame* pRoot,
                const std::vector<TAnimationSet>& Sets )
{
    std::filesystem::create_directories( Path.parent_path() );
    std::ofstream Out( Path, std::ios::binary );
    if ( !Out )
    {
        std::cerr << "meshgen: cannot write " << Path << "\n";
        return false;
    }
    CXWriter Writer( Out );
    for ( const TMaterial& Material : Materials )
        Writer.Material( Material, "" );
    if ( pRoot )
        Writer.Frame( *pRoot );
    for ( const TAnimationSet& Set : Sets )
        Writer.AnimationSet( Set );
    std::cout << "wrote " << Path.string() << "\n";
    return static_cast<bool>( Out );
}

// Unit markers are white, so that the nation's colour tints them whole.
const std::vector<TMaterial> MarkerMaterials = {
    { "MarkerBody", { 1, 1, 1, 1 }, 8, "" },
    { "MarkerTrim", { 0.6f, 0.6f, 0.6f, 1 }, 20, "" },
};

bool WriteArmy( const std::filesystem::path& Folder )
{
    TMesh Mesh( "Army" );
    Mesh.AddPrism( { 0, 0, 0 }, 0.5f, 0.25f, 12, 0 );
    Mesh.AddPrism( { 0, 0.25f, 0 }, 0.4f, 0.05f, 12, 1 );
    Mesh.AddBox( { -0.15f, 0.3f, -0.15f }, { 0.15f, 0.6f, 0.15f }, 0 );
    TFrame Root { "Army", Identity(), &Mesh, &MarkerMaterials, nullptr, {} };
    return WriteFile( Folder / "gfx/units/army.x", MarkerMaterials, &Root, {} );
}

bool WriteNavy( const std::filesystem::path& Folder )
{
    TMesh Mesh( "Navy" );
    Mesh.AddPrism( { 0, 0, 0 }, 0.35f, 0.2f, 6, 0, {}, 1.8f );
    Mesh.AddBox( { -0.04f, 0.2f, -0.04f }, { 0.04f, 0.75f, 0.04f }, 1 );
    Mesh.AddBox( { 0.04f, 0.35f, -0.01f }, { 0.35f, 0.7f, 0.01f }, 0 );
    TFrame Root { "Navy", Identity(), &Mesh, &MarkerMaterials, nullptr, {} };
    return WriteFile( Folder / "gfx/units/navy.x", MarkerMaterials, &Root, {} );
}

bool WriteArrow( const std::filesystem::path& Folder )
{
    TMesh Mesh( "Arrow" );
    const float t = 0.05f;   // thickness
    // Shaft and head as two prisms of their outlines, seen from above.
    const std::vector<TVec> Shaft = { { 0, 0, -0.1f }, { 0.6f, 0, -0.1f }, { 0.6f, 0, 0.1f }, { 0, 0, 0.1f } };
    const std::vector<TVec> Head = { { 0.6f, 0, -0.3f }, { 1.0f, 0, 0 }, { 0.6f, 0, 0.3f } };
    for ( const auto* pOutline : { &Shaft, &Head } )
    {
        std::vector<TVec> Bottom = *pOutline, Top = *pOutline;
        for ( TVec& v : Top )
            v.y = t;
        Mesh.AddFace( Bottom, { 0, -1, 0 }, 0 );
        Mesh.AddFace( Top, { 0, 1, 0 }, 0 );
        TVec Centre { 0, 0, 0 };
        for ( const TVec& v : Bottom )
            Centre = Centre + v;
        Centre = { Centre.x / Bottom.size(), 0, Centre.z / Bottom.size() };
        for ( std::size_t i = 0; i < Bottom.size(); ++i )
        {
            const std::size_t j = ( i + 1 ) % Bottom.size();
            Mesh.AddFace( { Bottom[i], Bottom[j], Top[j], Top[i] }, ( Bottom[i] + Bottom[j] ) - Centre - Centre, 0 );
        }
    }
    const std::vector<TMaterial> Materials = { { "ArrowBody", { 1, 1, 1, 1 }, 8, "" } };
    TFrame Root { "Arrow", Identity(), &Mesh, &Materials, nullptr, {} };
    return WriteFile( Folder / "gfx/arrows/arrow.x", Materials, &Root, {} );
}

// The avatar's bones, with where each sits in the figure at rest.
enum { BODY, HEAD, ARM_LEFT, ARM_RIGHT, LEGS };
const char* BoneNames[] = { "Body", "Head", "ArmLeft", "ArmRight", "Legs" };
const TVec BoneRest[] = { { 0, 0.6f, 0 }, { 0, 1.3f, 0 }, { -0.3f, 1.2f, 0 }, { 0.3f, 1.2f, 0 }, { 0, 0.6f, 0 } };
// Each bone's place relative to its parent: the body and legs under the
// root, the others under the body.
TVec BoneLocal( int b ) { return b == BODY || b == LEGS ? BoneRest[b] : BoneRest[b] - BoneRest[BODY]; }

bool WriteAvatar( const std::filesystem::path& Folder )
{
    TMesh Mesh( "AvatarSkin" );
    const std::vector<TMaterial> Materials = {
        { "AvatarCloth", { 0.8f, 0.8f, 0.8f, 1 }, 10, "" },
        { "AvatarFace", { 1.0f, 0.85f, 0.7f, 1 }, 4, "" },
    };
    Mesh.AddBox( { -0.15f, 0.0f, -0.1f }, { 0.15f, 0.6f, 0.1f }, 0, { { LEGS, 1.0f } } );
    Mesh.AddBox( { -0.25f, 0.6f, -0.12f }, { 0.25f, 1.25f, 0.12f }, 0, { { BODY, 1.0f } } );
    Mesh.AddBox( { -0.15f, 1.25f, -0.15f }, { 0.15f, 1.55f, 0.15f }, 1, { { HEAD, 0.8f }, { BODY, 0.2f } } );
    Mesh.AddBox( { -0.6f, 1.12f, -0.06f }, { -0.25f, 1.24f, 0.06f }, 0, { { ARM_LEFT, 0.9f }, { BODY, 0.1f } } );
    Mesh.AddBox( { 0.25f, 1.12f, -0.06f }, { 0.6f, 1.24f, 0.06f }, 0, { { ARM_RIGHT, 0.9f }, { BODY, 0.1f } } );
    std::vector<TBone> Bones;
    for ( int b = 0; b <= LEGS; ++b )
        Bones.push_back( { BoneNames[b], Translation( { -BoneRest[b].x, -BoneRest[b].y, -BoneRest[b].z } ) } );

    TFrame Body { "Body", Translation( BoneLocal( BODY ) ), nullptr, nullptr, nullptr, {} };
    for ( int b : { HEAD, ARM_LEFT, ARM_RIGHT } )
        Body.Children.push_back( { BoneNames[b], Translation( BoneLocal( b ) ), nullptr, nullptr, nullptr, {} } );
    TFrame Root { "Avatar", Identity(), nullptr, nullptr, nullptr, {} };
    Root.Children.push_back( { "AvatarMesh", Identity(), &Mesh, &Materials, &Bones, {} } );
    Root.Children.push_back( Body );
    Root.Children.push_back( { BoneNames[LEGS], Translation( BoneLocal( LEGS ) ), nullptr, nullptr, nullptr, {} } );
    if ( !WriteFile( Folder / "gfx/avatars/avatar.x", Materials, &Root, {} ) )
        return false;

    // One second each (4800 ticks), keys at the start, the middle and the
    // end; the end repeats the start so that the loop is seamless.
    auto Swing = [&]( int nBone, char Axis, float Angle, TVec Lift = { 0, 0, 0 } ) {
        TTrackKeys Track { BoneNames[nBone], {} };
        Track.Keys.push_back( { 0, TurnThenMove( Axis, 0, BoneLocal( nBone ) ) } );
        Track.Keys.push_back( { 2400, TurnThenMove( Axis, Angle, BoneLocal( nBone ) + Lift ) } );
        Track.Keys.push_back( { 4800, TurnThenMove( Axis, 0, BoneLocal( nBone ) ) } );
        return Track;
    };
    const std::vector<TAnimationSet> Sets = {
        { "4", { Swing( HEAD, 'z', 0.08f ), Swing( BODY, 'y', 0.05f ) } },                        // idle
        { "45", { Swing( ARM_RIGHT, 'z', 1.2f ), Swing( HEAD, 'z', -0.2f ) } },                   // wave
        { "46", { Swing( HEAD, 'x', 0.35f ) } },                                                  // nod
        { "47", { Swing( HEAD, 'y', 0.6f ) } },                                                   // shake
        { "48", { Swing( ARM_LEFT, 'z', -1.3f ), Swing( ARM_RIGHT, 'z', 1.3f ) } },               // cheer
        { "49", { Swing( BODY, 'x', 0.0f, { 0, 0.2f, 0 } ), Swing( LEGS, 'x', 0.0f, { 0, 0.2f, 0 } ) } },  // jump
        { "50", { Swing( ARM_LEFT, 'z', -0.4f ), Swing( ARM_RIGHT, 'z', 0.4f ), Swing( HEAD, 'x', -0.15f ) } },  // shrug
    };
    // The animation file carries the skeleton the sets animate.
    TFrame Skeleton = Root;
    Skeleton.Children.erase( Skeleton.Children.begin() );
    return WriteFile( Folder / "gfx/avatars/avatar_animations.x", {}, &Skeleton, Sets );
}

// An uncompressed 32-bit TGA, rows from the top.
bool WriteTga( const std::filesystem::path& Path, int nWidth, int nHeight, const std::function<std::uint32_t( int, int )>& Pixel )
{
    std::filesystem::create_directories( Path.parent_path() );
    std::ofstream Out( Path, std::ios::binary );
    const unsigned char Header[18] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       static_cast<unsigned char>( nWidth & 0xFF ), static_cast<unsigned char>( nWidth >> 8 ),
                                       static_cast<unsigned char>( nHeight & 0xFF ), static_cast<unsigned char>( nHeight >> 8 ),
                                       32, 0x28 };
    Out.write( reinterpret_cast<const char*>( Header ), sizeof( Header ) );
    for ( int y = 0; y < nHeight; ++y )
        for ( int x = 0; x < nWidth; ++x )
        {
            const std::uint32_t c = Pixel( x, y );
            const unsigned char Bgra[4] = { static_cast<unsigned char>( c ), static_cast<unsigned char>( c >> 8 ),
                                            static_cast<unsigned char>( c >> 16 ), static_cast<unsigned char>( c >> 24 ) };
            Out.write( reinterpret_cast<const char*>( Bgra ), 4 );
        }
    std::cout << "wrote " << Path.string() << "\n";
    return static_cast<bool>( Out );
}

bool WriteArrowTextures( const std::filesystem::path& Folder )
{
    return WriteTga( Folder / "gfx/white.tga", 8, 8, []( int, int ) { return 0xFFFFFFFFu; } ) &&
           WriteTga( Folder / "gfx/striped.tga", 16, 16,
                     []( int x, int y ) { return ( ( x + y ) / 4 ) % 2 ? 0xFF909090u : 0xFFFFFFFFu; } );
}

} // namespace

int main( int argc, char** argv )
{
    const std::filesystem::path Folder = argc > 1 ? argv[1] : PALANDRY_DATA_DIR;
    const bool bWritten = WriteArmy( Folder ) && WriteNavy( Folder ) && WriteArrow( Folder ) && WriteAvatar( Folder ) &&
                          WriteArrowTextures( Folder );
    return bWritten ? 0 : 1;
}
