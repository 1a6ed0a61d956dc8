// meshgen: writes the game's own meshes as ".x" text files.
//
//     meshgen [data folder]
//
// It writes, below the data folder (default: the source tree's data folder):
//     gfx/units/army.x                  unit marker of an army: a drum with a block on top
//     gfx/units/navy.x                  unit marker of a navy: a hull with a mast
//     gfx/units/army_<nation>.x, navy_<nation>.x and their _dislodged forms
//                                       the pieces on the map: a soldier in his
//                                       infantry's headgear of 1901, dyed for the
//                                       nation's tint read from gfx/map/default/
//                                       colors.txt, and a ship
//     gfx/arrows/arrow.x                a flat arrow pointing along +x
//     gfx/white.tga, gfx/striped.tga    the ribbon textures of the order arrows:
//                                       plain white, and white with grey stripes
//     gfx/avatars/avatar.x              a figure skinned on five bones, holding still
//     gfx/avatars/avatar_animations.x   its skeleton with the animation sets "4" (idle)
//                                       and "45" to "50" (the reactions), one second
//                                       each, looping
//     gfx/avatars/<avatar>.x, uniform_<nation>.x
//                                       the figures: every avatar (head, neck, shirt
//                                       and plain coat, hands) and every nation's
//                                       uniform, skinned on one skeleton
//     gfx/avatars/busts/<avatar>.x, busts/uniform_<nation>.x
//                                       their portraits: head and shoulders, grown to
//                                       the figure's height, holding still
//
// Rerun with tools/art/rebuild.sh (which runs every art tool in order).
//
// Coordinates are left-handed with y up, front faces wound clockwise, and
// matrices written for row vectors, as the engine reads them. The
// animation sets give no tick rate, so they count 4800 ticks per second.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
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
    float Glow = 0;   // the share of the colour it gives off unlit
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

// Decimal places of the numbers written: the first meshes keep six, the
// game's figures and pieces four (enough at their size, and smaller files).
int g_nDigits = 6;

std::string F( float Value )
{
    char Buffer[32];
    const float Smallest = g_nDigits >= 6 ? 0.0f : 0.5e-4f;
    std::snprintf( Buffer, sizeof( Buffer ), "%.*f", g_nDigits, std::fabs( Value ) <= Smallest ? 0.0f : Value );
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
             << Indent << " " << F( m.Colour[0] * m.Glow ) << ";" << F( m.Colour[1] * m.Glow ) << ";" << F( m.Colour[2] * m.Glow ) << ";;\n";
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


// ---------------------------------------------------------------------------
// The game's pieces and figures: units of every nation with their dislodged
// forms, the order objects, the owner marks, and the avatars with their
// uniforms, all written with four decimal places.

const char* const Nations[] = { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" };

std::string Lower( std::string Text )
{
    for ( char& c : Text )
        c = static_cast<char>( std::tolower( static_cast<unsigned char>( c ) ) );
    return Text;
}

TVec Scale( TVec a, float s ) { return { a.x * s, a.y * s, a.z * s }; }
TVec Mul( TVec a, TVec b ) { return { a.x * b.x, a.y * b.y, a.z * b.z }; }

// Turns a vector by angles about z, then x, then y.
TVec Turn( TVec v, TVec Angles )
{
    float c = std::cos( Angles.z ), s = std::sin( Angles.z );
    v = { v.x * c - v.y * s, v.x * s + v.y * c, v.z };
    c = std::cos( Angles.x ), s = std::sin( Angles.x );
    v = { v.x, v.y * c - v.z * s, v.y * s + v.z * c };
    c = std::cos( Angles.y ), s = std::sin( Angles.y );
    return { v.x * c + v.z * s, v.y, -v.x * s + v.z * c };
}

int AddVertex( TMesh& m, TVec p, TVec n, float u, float v, const std::vector<TInfluence>& Weights )
{
    m.Positions.push_back( p );
    m.Normals.push_back( Normalised( n ) );
    m.TexCoords.push_back( { u, v } );
    m.Influences.push_back( Weights );
    return static_cast<int>( m.Positions.size() ) - 1;
}

// A triangle facing the way its corners' normals point; degenerate ones are
// left out.
void AddTriangle( TMesh& m, int a, int b, int c, int nMaterial )
{
    const TVec Facing = Cross( m.Positions[b] - m.Positions[a], m.Positions[c] - m.Positions[a] );
    if ( Dot( Facing, Facing ) < 1e-12f )
        return;
    const TVec Outward = m.Normals[a] + m.Normals[b] + m.Normals[c];
    if ( Dot( Facing, Outward ) < 0 )
        std::swap( b, c );
    m.Indices.insert( m.Indices.end(), { a, b, c } );
    m.FaceMaterials.push_back( nMaterial );
}

// A smooth ellipsoid, turned by the angles.
void AddEllipsoid( TMesh& m, TVec Centre, TVec Radii, int nMaterial, const std::vector<TInfluence>& Weights = {},
                   TVec Angles = { 0, 0, 0 }, int nLat = 6, int nLon = 10 )
{
    const int nFirst = static_cast<int>( m.Positions.size() );
    for ( int i = 0; i <= nLat; ++i )
        for ( int j = 0; j <= nLon; ++j )
        {
            const float Theta = 3.14159265f * i / nLat, Phi = 6.2831853f * j / nLon;
            const TVec Unit { std::sin( Theta ) * std::cos( Phi ), std::cos( Theta ), std::sin( Theta ) * std::sin( Phi ) };
            const TVec Normal { Unit.x / Radii.x, Unit.y / Radii.y, Unit.z / Radii.z };
            AddVertex( m, Centre + Turn( Mul( Unit, Radii ), Angles ), Turn( Normal, Angles ), float( j ) / nLon,
                       float( i ) / nLat, Weights );
        }
    for ( int i = 0; i < nLat; ++i )
        for ( int j = 0; j < nLon; ++j )
        {
            const int a = nFirst + i * ( nLon + 1 ) + j, b = a + 1, c = a + nLon + 1, d = c + 1;
            AddTriangle( m, a, b, d, nMaterial );
            AddTriangle( m, a, d, c, nMaterial );
        }
}

// A tube from a to b, radius r0 at a and r1 at b, with flat ends.
void AddTube( TMesh& m, TVec a, TVec b, float r0, float r1, int nMaterial, const std::vector<TInfluence>& Weights = {},
              int nSides = 8, bool bCaps = true )
{
    const TVec Axis = Normalised( b - a );
    const TVec Side = Normalised( Cross( Axis, std::fabs( Axis.y ) < 0.9f ? TVec { 0, 1, 0 } : TVec { 1, 0, 0 } ) );
    const TVec Up = Cross( Axis, Side );
    std::vector<TVec> Low, High;
    const int nFirst = static_cast<int>( m.Positions.size() );
    for ( int i = 0; i <= nSides; ++i )
    {
        const float Angle = 6.2831853f * i / nSides;
        const TVec Radial = Scale( Side, std::cos( Angle ) ) + Scale( Up, std::sin( Angle ) );
        const TVec Normal = Radial + Scale( Axis, ( r0 - r1 ) / std::max( 1e-4f, std::sqrt( Dot( b - a, b - a ) ) ) );
        AddVertex( m, a + Scale( Radial, r0 ), Normal, float( i ) / nSides, 1, Weights );
        AddVertex( m, b + Scale( Radial, r1 ), Normal, float( i ) / nSides, 0, Weights );
        if ( i < nSides )
        {
            Low.push_back( a + Scale( Radial, r0 ) );
            High.push_back( b + Scale( Radial, r1 ) );
        }
    }
    for ( int i = 0; i < nSides; ++i )
    {
        const int p = nFirst + 2 * i;
        AddTriangle( m, p, p + 2, p + 3, nMaterial );
        AddTriangle( m, p, p + 3, p + 1, nMaterial );
    }
    if ( bCaps && r0 > 0.002f )
        m.AddFace( Low, Scale( Axis, -1 ), nMaterial, Weights );
    if ( bCaps && r1 > 0.002f )
        m.AddFace( High, Axis, nMaterial, Weights );
}

// A flat outline (points in the plane of the two directions) given a
// thickness along their cross product.
void AddSlab( TMesh& m, TVec Origin, TVec U, TVec V, const std::vector<std::pair<float, float>>& Outline, float Thickness,
              int nMaterial, const std::vector<TInfluence>& Weights = {} )
{
    const TVec N = Scale( Normalised( Cross( U, V ) ), Thickness * 0.5f );
    std::vector<TVec> Front, Back;
    TVec Centre { 0, 0, 0 };
    for ( const auto& [u, v] : Outline )
    {
        const TVec p = Origin + Scale( U, u ) + Scale( V, v );
        Front.push_back( p - N );
        Back.push_back( p + N );
        Centre = Centre + p;
    }
    Centre = Scale( Centre, 1.0f / Outline.size() );
    m.AddFace( Front, Scale( N, -1 ), nMaterial, Weights );
    m.AddFace( Back, N, nMaterial, Weights );
    for ( std::size_t i = 0; i < Outline.size(); ++i )
    {
        const std::size_t j = ( i + 1 ) % Outline.size();
        const TVec Mid = Scale( Front[i] + Front[j], 0.5f ) + N;
        m.AddFace( { Front[i], Front[j], Back[j], Back[i] }, Mid - Centre, nMaterial, Weights );
    }
}

// A two-sided picture: a rectangle from Corner along U and V showing the
// whole texture (u from the corner along U, v from the top).
void AddCard( TMesh& m, TVec Corner, TVec U, TVec V, int nMaterial, const std::vector<TInfluence>& Weights = {} )
{
    const TVec N = Normalised( Cross( U, V ) );
    for ( float Side : { 1.0f, -1.0f } )
    {
        const TVec Normal = Scale( N, Side ), Lift = Scale( N, Side * 0.002f );
        const int a = AddVertex( m, Corner + Lift, Normal, 0, 1, Weights );
        const int b = AddVertex( m, Corner + U + Lift, Normal, 1, 1, Weights );
        const int c = AddVertex( m, Corner + U + V + Lift, Normal, 1, 0, Weights );
        const int d = AddVertex( m, Corner + V + Lift, Normal, 0, 0, Weights );
        AddTriangle( m, a, b, c, nMaterial );
        AddTriangle( m, a, c, d, nMaterial );
    }
}

// Turns the whole mesh by the angles and then lifts it to stand on y = 0,
// moved by the offset.
void TurnMesh( TMesh& m, TVec Angles, TVec Offset )
{
    float Lowest = 1e9f;
    for ( TVec& p : m.Positions )
    {
        p = Turn( p, Angles );
        Lowest = std::min( Lowest, p.y );
    }
    for ( TVec& p : m.Positions )
        p = p + Offset + TVec { 0, -Lowest, 0 };
    for ( TVec& n : m.Normals )
        n = Turn( n, Angles );
}

bool WriteMesh( const std::filesystem::path& Path, const TMesh& Mesh, const std::vector<TMaterial>& Materials )
{
    TFrame Root { Mesh.Name, Identity(), &Mesh, &Materials, nullptr, {} };
    return WriteFile( Path, Materials, &Root, {} );
}

// The headgear of each army's infantry in 1901: Austria's black shako,
// the British home-service helmet, the French and Italian kepis, the
// Prussian spiked helmet, the Russian peakless cap and the Ottoman fez.
enum TUniformHat { U_SHAKO, U_HELMET, U_KEPI, U_SPIKED, U_CAP, U_FEZ };

// An infantryman's uniform of 1901: the tunic, its facings (collar, cuffs,
// piping), the trousers, and the headgear in its own colour with its band.
struct TUniform
{
    const char* pNation;
    float Coat[3], Facing[3], Trousers[3], Hat[3], Band[3];
    TUniformHat Headgear;
};
const TUniform Uniforms[] = {
    // Dark blue tunic with red facings, light blue trousers, black shako.
    { "Austria", { 0.15f, 0.19f, 0.36f }, { 0.66f, 0.12f, 0.12f }, { 0.55f, 0.65f, 0.8f }, { 0.08f, 0.08f, 0.08f },
      { 0.85f, 0.68f, 0.22f }, U_SHAKO },
    // Scarlet tunic with blue facings, dark blue trousers, blue cloth helmet.
    { "England", { 0.72f, 0.1f, 0.1f }, { 0.12f, 0.16f, 0.35f }, { 0.1f, 0.12f, 0.22f }, { 0.1f, 0.12f, 0.24f },
      { 0.82f, 0.66f, 0.26f }, U_HELMET },
    // Dark blue tunic, red trousers, red kepi with a blue band.
    { "France", { 0.14f, 0.19f, 0.42f }, { 0.75f, 0.12f, 0.12f }, { 0.72f, 0.12f, 0.12f }, { 0.72f, 0.12f, 0.12f },
      { 0.14f, 0.19f, 0.42f }, U_KEPI },
    // Prussian blue tunic with red facings, black trousers, spiked helmet.
    { "Germany", { 0.11f, 0.13f, 0.25f }, { 0.72f, 0.14f, 0.12f }, { 0.1f, 0.1f, 0.12f }, { 0.07f, 0.07f, 0.07f },
      { 0.82f, 0.66f, 0.26f }, U_SPIKED },
    // Dark blue tunic with a red collar, grey-blue trousers, dark kepi.
    { "Italy", { 0.13f, 0.16f, 0.3f }, { 0.7f, 0.12f, 0.14f }, { 0.5f, 0.56f, 0.66f }, { 0.12f, 0.14f, 0.26f },
      { 0.72f, 0.12f, 0.12f }, U_KEPI },
    // Dark green tunic with red piping, dark green trousers, peakless cap.
    { "Russia", { 0.12f, 0.24f, 0.15f }, { 0.72f, 0.12f, 0.12f }, { 0.1f, 0.18f, 0.12f }, { 0.12f, 0.24f, 0.15f },
      { 0.72f, 0.12f, 0.12f }, U_CAP },
    // Dark blue tunic with red facings, dark blue trousers, red fez.
    { "Turkey", { 0.13f, 0.15f, 0.3f }, { 0.72f, 0.12f, 0.12f }, { 0.13f, 0.15f, 0.3f }, { 0.72f, 0.1f, 0.12f },
      { 0.06f, 0.05f, 0.05f }, U_FEZ },
};

std::vector<TMaterial> PieceMaterials( const std::string& Nation )
{
    return {
        // The body takes the nation's colour: it glows a little, so that the colour
        // shows as itself in the dimmest light of the year.
        { "PieceBody", { 1, 1, 1, 1 }, 8, "", 0.55f },
        { "PieceTrim", { 0.75f, 0.62f, 0.3f, 1 }, 30, "" },
        { "PieceDark", { 0.12f, 0.1f, 0.09f, 1 }, 12, "" },
        { "PieceWood", { 0.45f, 0.3f, 0.16f, 1 }, 6, "" },
        { "PieceFlag", { 1, 1, 1, 1 }, 4, "tex/flag_" + Lower( Nation ) + ".png" },
        { "PieceSail", { 0.95f, 0.93f, 0.86f, 1 }, 4, "" },
    };
}
enum { P_BODY, P_TRIM, P_DARK, P_WOOD, P_FLAG, P_SAIL };

// The pieces on the board. The map is seen almost from straight above, so
// each piece leans back towards the camera like a figure on a stand, its
// head to the north: the camera sees a soldier or a ship as a picture
// would show it. Every piece is drawn twice: once a little grown, dark and
// behind, so that a dark rim parts it from land of its own colour, and once
// itself. Everything tinted takes the nation's colour; the dark parts stay
// dark. The piece fits the place map3dgen keeps free of names (a round of
// 0.42 about its place and the same 0.15 and 0.3 north of it), so that a
// name beside it stays clear.
const float PIECE_LEAN = 1.13f;     // radians back from upright (65 degrees)
const float PIECE_RIM = 0.028f;     // the dark rim's width
const float PIECE_SOUTH = -0.38f;   // where its foot stands, south of its place

// Appends a copy of the piece's grown form in the dark material, pushed
// behind it (the piece's front faces -z while it stands).
void AddRim( TMesh& m, const std::function<void( TMesh&, float, int )>& Draw )
{
    TMesh Rim( "Rim" );
    Draw( Rim, PIECE_RIM, P_DARK );
    const int nFirst = static_cast<int>( m.Positions.size() );
    for ( std::size_t i = 0; i < Rim.Positions.size(); ++i )
    {
        m.Positions.push_back( Rim.Positions[i] + TVec { 0, 0, 0.06f } );
        m.Normals.push_back( Rim.Normals[i] );
        m.TexCoords.push_back( Rim.TexCoords[i] );
        m.Influences.push_back( Rim.Influences[i] );
    }
    for ( int Index : Rim.Indices )
        m.Indices.push_back( Index + nFirst );
    m.FaceMaterials.insert( m.FaceMaterials.end(), Rim.FaceMaterials.begin(), Rim.FaceMaterials.end() );
    Draw( m, 0.0f, -1 );
}

// Leans a standing piece back, brings it to its size on the board and sets
// it on its place, its foot the given way south of it.
void LeanBack( TMesh& m, float South = PIECE_SOUTH )
{
    const float Size = 0.85f;
    TurnMesh( m, { PIECE_LEAN, 0, 0 }, { 0, 0, 0 } );
    float Lowest = 1e9f;
    for ( TVec& p : m.Positions )
    {
        p = Scale( p, Size );
        Lowest = std::min( Lowest, p.z );
    }
    for ( TVec& p : m.Positions )
        p.z += South - Lowest;
}

// The map tints a whole piece with its nation's colour: every colour of the
// piece is multiplied by it. A part of an army piece that shows a colour of
// its nation's uniform of 1901 (the headgear, its band, the collar) is dyed
// that colour divided by the tint, so that the map shows the uniform's own
// colour as far as the tint lets it (no channel comes out brighter than the
// tint's). A dye the map could not tell from a colour the piece already has
// takes that colour's material: every material is a draw of its own.
struct TArmyDyes
{
    int nHat, nBand, nFacing;
};

std::vector<TMaterial> ArmyMaterials( const TUniform& U, TVec Tint, TArmyDyes& Dyes )
{
    std::vector<TMaterial> Materials = PieceMaterials( U.pNation );
    Materials.resize( 3 );   // the body, the trim and the dark parts
    const float t[3] = { std::max( Tint.x, 0.01f ), std::max( Tint.y, 0.01f ), std::max( Tint.z, 0.01f ) };
    const auto Dye = [&]( const char* pName, const float* pColour ) {
        float Shown[3];
        for ( int c = 0; c < 3; ++c )
            Shown[c] = std::min( pColour[c], t[c] );
        for ( std::size_t i = 0; i < Materials.size(); ++i )
        {
            float Apart = 0;
            for ( int c = 0; c < 3; ++c )
                Apart = std::max( Apart, std::fabs( Materials[i].Colour[c] * t[c] - Shown[c] ) );
            if ( Apart < 0.1f )
                return static_cast<int>( i );
        }
        Materials.push_back( { pName, { Shown[0] / t[0], Shown[1] / t[1], Shown[2] / t[2], 1 }, 12, "" } );
        return static_cast<int>( Materials.size() ) - 1;
    };
    Dyes.nHat = Dye( "PieceHat", U.Hat );
    Dyes.nBand = U.Headgear == U_KEPI || U.Headgear == U_CAP ? Dye( "PieceBand", U.Band ) : P_DARK;
    Dyes.nFacing = Dye( "PieceFacing", U.Facing );
    return Materials;
}

// The nations' colours on the map, as map3dgen writes them.
bool ReadNationTints( const std::filesystem::path& Folder, std::vector<TVec>& Tints )
{
    const std::filesystem::path Path = Folder / "gfx/map/default/colors.txt";
    std::ifstream In( Path );
    std::string Line;
    bool bNations = false;
    Tints.assign( std::size( Nations ), TVec { -1, -1, -1 } );
    while ( std::getline( In, Line ) )
    {
        if ( Line.find( "nationcolors" ) != std::string::npos )
            bNations = true;
        else if ( bNations && Line.find( '}' ) != std::string::npos && Line.find( '{' ) == std::string::npos )
            break;
        char Name[64];
        TVec Colour;
        if ( bNations && std::sscanf( Line.c_str(), " %63s = { %f %f %f }", Name, &Colour.x, &Colour.y, &Colour.z ) == 4 )
            for ( std::size_t n = 0; n < std::size( Nations ); ++n )
                if ( Name == std::string( Nations[n] ) )
                    Tints[n] = Colour;
    }
    for ( std::size_t n = 0; n < std::size( Nations ); ++n )
        if ( Tints[n].x < 0 )
        {
            std::cerr << "meshgen: " << Path.string() << " gives no colour for " << Nations[n] << "\n";
            return false;
        }
    return true;
}

// The headgear of an army piece, its foot at the forehead: the uniform's
// headgear cut down to what reads at a piece's size on the map (a shape
// and a colour or two). Only what makes its outline is grown for the rim;
// the details on its face are drawn once.
void AddPieceHeadgear( TMesh& t, TUniformHat Hat, float g, const std::function<int( int )>& M, const TArmyDyes& Dyes )
{
    const bool bDetails = g == 0.0f;
    const float y = 0.9f;
    // A peak over the eyes, sloping down from the headgear's front.
    const auto Peak = [&]( float z, float w, float Depth ) {
        AddSlab( t, { 0, y + 0.005f, z }, { 1, 0, 0 }, { 0, -0.35f, -1 },
                 { { -w - g, 0 }, { w + g, 0 }, { 0.75f * w + g, Depth + g }, { -0.75f * w - g, Depth + g } }, 0.012f + g,
                 M( P_DARK ) );
    };
    switch ( Hat )
    {
    case U_SHAKO:
        // Tall, a little wider at the top, a band of brass round its top, a
        // plate on its front and a pompon over it.
        AddTube( t, { 0, y - 0.01f, 0 }, { 0, y + 0.17f + g, 0.01f }, 0.086f + g, 0.096f + g, M( Dyes.nHat ), {}, 10 );
        Peak( -0.08f, 0.085f, 0.075f );
        AddEllipsoid( t, { 0, y + 0.15f, -0.085f }, { 0.028f + g, 0.028f + g, 0.028f + g }, M( P_TRIM ), {}, { 0, 0, 0 }, 3, 6 );
        if ( bDetails )
        {
            AddTube( t, { 0, y + 0.14f, 0.008f }, { 0, y + 0.17f, 0.01f }, 0.0945f, 0.0965f, P_TRIM, {}, 10, false );
            AddSlab( t, { 0, y + 0.075f, -0.09f }, { 1, 0, 0 }, { 0, 1, 0.06f },
                     { { 0, -0.04f }, { 0.035f, 0 }, { 0, 0.045f }, { -0.035f, 0 } }, 0.01f, P_TRIM );
        }
        break;
    case U_HELMET:
    case U_SPIKED:
    {
        // A round leather (or cloth) helmet with peaks before and behind and
        // a brass spike on its crown: the Prussian's tall, the British short.
        const bool bPrussian = Hat == U_SPIKED;
        const float Crown = bPrussian ? 0.085f : 0.1f;
        AddEllipsoid( t, { 0, y + 0.01f, 0.004f }, { 0.092f + g, Crown + g, 0.1f + g }, M( Dyes.nHat ), {}, { 0, 0, 0 }, 4, 8 );
        Peak( -0.085f, 0.08f, 0.07f );
        AddSlab( t, { 0, y + 0.005f, 0.09f }, { 1, 0, 0 }, { 0, -0.5f, 1 }, { { -0.07f - g, 0 }, { 0.07f + g, 0 }, { 0.05f + g, 0.05f + g }, { -0.05f - g, 0.05f + g } },
                 0.012f + g, M( Dyes.nHat ) );
        const float Top = y + 0.01f + Crown - 0.01f;
        const float Spike = bPrussian ? 0.13f : 0.06f;
        AddTube( t, { 0, Top - 0.01f, 0.004f }, { 0, Top + 0.02f, 0.004f }, 0.03f + g, 0.024f + g, M( P_TRIM ), {}, 6, false );
        AddTube( t, { 0, Top + 0.02f, 0.004f }, { 0, Top + 0.02f + Spike + g, 0.004f }, 0.02f + g, 0.002f, M( P_TRIM ), {}, 6 );
        if ( bDetails )
            AddSlab( t, { 0, y + 0.05f, -0.085f }, { 1, 0, 0 }, { 0, 1, 0.45f },
                     { { 0, -0.035f }, { 0.04f, 0 }, { 0.025f, 0.04f }, { -0.025f, 0.04f }, { -0.04f, 0 } }, 0.01f, P_TRIM );
        break;
    }
    case U_KEPI:
        // The band, the crown leaning forward to its flat top, the peak.
        AddTube( t, { 0, y - 0.01f, 0 }, { 0, y + 0.045f, 0 }, 0.087f + g, 0.086f + g, M( Dyes.nBand ), {}, 10, false );
        AddTube( t, { 0, y + 0.045f, 0 }, { 0, y + 0.14f + g, -0.02f }, 0.086f + g, 0.07f + g, M( Dyes.nHat ), {}, 10 );
        Peak( -0.08f, 0.08f, 0.07f );
        break;
    case U_CAP:
        // A flat cap without a peak: the band, the crown wider than it.
        AddTube( t, { 0, y - 0.01f, 0 }, { 0, y + 0.045f, 0 }, 0.085f + g, 0.088f + g, M( Dyes.nBand ), {}, 10, false );
        AddEllipsoid( t, { 0, y + 0.06f, 0 }, { 0.112f + g, 0.035f + g, 0.112f + g }, M( Dyes.nHat ), {}, { 0, 0, 0 }, 4, 8 );
        if ( bDetails )
            AddSlab( t, { 0, y + 0.02f, -0.087f }, { 1, 0, 0 }, { 0, 1, 0 },
                     { { 0, -0.014f }, { 0.014f, 0 }, { 0, 0.014f }, { -0.014f, 0 } }, 0.008f, P_TRIM );
        break;
    case U_FEZ:
        // A truncated cone with a flat top; its tassel falls to one side.
        AddTube( t, { 0, y - 0.01f, 0 }, { 0, y + 0.13f + g, 0.005f }, 0.084f + g, 0.066f + g, M( Dyes.nHat ), {}, 10 );
        AddTube( t, { 0, y + 0.13f, 0.005f }, { -0.075f - g, y + 0.06f - g, 0.01f }, 0.01f + g, 0.014f + g, M( P_DARK ), {}, 4 );
        break;
    }
}

// An army: a foot soldier of the nation standing at attention, musket on
// his shoulder, in his nation's headgear of 1901 and his tunic's collar.
TMesh ArmyPiece( const TUniform& U, const TArmyDyes& Dyes )
{
    TMesh m( "ArmyPiece" );
    AddRim( m, [&U, &Dyes]( TMesh& t, float g, int nOnly ) {
        const std::function<int( int )> M = [nOnly]( int n ) { return nOnly >= 0 ? nOnly : n; };
        // Rounds a few pixels wide on the board, with as few sides as keep
        // them round there: every piece is drawn, with its reflection, in
        // every moving frame of the map.
        auto AddEllipsoid = []( TMesh& e, TVec Centre, TVec Radii, int nMaterial ) {
            const bool bSmall = std::max( { Radii.x, Radii.y, Radii.z } ) < 0.12f;
            ::AddEllipsoid( e, Centre, Radii, nMaterial, {}, { 0, 0, 0 }, bSmall ? 4 : 5, bSmall ? 6 : 8 );
        };
        for ( float Side : { -1.0f, 1.0f } )
        {
            AddTube( t, { Side * 0.06f, 0.0f - g, -0.02f }, { Side * 0.06f, 0.15f, 0 }, 0.05f + g, 0.045f + g, M( P_DARK ) );
            AddTube( t, { Side * 0.055f, 0.13f, 0 }, { Side * 0.05f, 0.47f, 0 }, 0.055f + g, 0.062f + g, M( P_BODY ) );
        }
        // The coat, its skirts and its collar.
        AddTube( t, { 0, 0.42f, 0 }, { 0, 0.76f, 0 }, 0.125f + g, 0.145f + g, M( P_BODY ), {}, 10 );
        AddEllipsoid( t, { 0, 0.45f, 0.01f }, { 0.145f + g, 0.09f + g, 0.1f + g }, M( P_BODY ) );
        AddTube( t, { 0, 0.75f, 0 }, { 0, 0.79f, 0 }, 0.07f + g, 0.065f + g, M( Dyes.nFacing ), {}, 8 );
        // Arms at the sides; the right hand holds the musket's butt.
        AddTube( t, { -0.165f, 0.74f, 0 }, { -0.19f, 0.46f, 0 }, 0.042f + g, 0.036f + g, M( P_BODY ) );
        AddTube( t, { 0.165f, 0.74f, 0 }, { 0.2f, 0.5f, -0.03f }, 0.042f + g, 0.036f + g, M( P_BODY ) );
        AddEllipsoid( t, { -0.19f, 0.44f, 0 }, { 0.03f + g, 0.035f + g, 0.03f + g }, M( P_TRIM ) );
        AddEllipsoid( t, { 0.2f, 0.48f, -0.03f }, { 0.03f + g, 0.035f + g, 0.03f + g }, M( P_TRIM ) );
        // The musket on the right shoulder, its bayonet up.
        AddTube( t, { 0.21f, 0.42f - g, -0.06f }, { 0.23f, 1.0f, -0.06f }, 0.02f + g, 0.016f + g, M( P_DARK ), {}, 5 );
        AddTube( t, { 0.23f, 1.0f, -0.06f }, { 0.232f, 1.12f + g, -0.06f }, 0.008f + g, 0.002f + g, M( P_TRIM ), {}, 4 );
        // The head and the headgear, a fifth larger than life about the
        // neck, so that the headgear reads at the piece's size on the map.
        const std::size_t nHead = t.Positions.size();
        AddEllipsoid( t, { 0, 0.86f, 0 }, { 0.075f + g, 0.085f + g, 0.075f + g }, M( P_TRIM ) );
        AddPieceHeadgear( t, U.Headgear, g, M, Dyes );
        for ( std::size_t i = nHead; i < t.Positions.size(); ++i )
            t.Positions[i] = TVec { 0, 0.78f, 0 } + Scale( t.Positions[i] - TVec { 0, 0.78f, 0 }, 1.2f );
    } );
    LeanBack( m );
    return m;
}

// A fleet: a ship of the line seen from the side, three masts under sail,
// a row of gun ports along her hull.
TMesh NavyPiece( const std::string& )
{
    TMesh m( "NavyPiece" );
    AddRim( m, []( TMesh& t, float g, int nOnly ) {
        auto M = [nOnly]( int n ) { return nOnly >= 0 ? nOnly : n; };
        const auto Grown = [g]( std::vector<std::pair<float, float>> Outline ) {
            float cx = 0, cy = 0;
            for ( const auto& [x, y] : Outline )
                cx += x, cy += y;
            cx /= float( Outline.size() ), cy /= float( Outline.size() );
            for ( auto& [x, y] : Outline )
            {
                const float dx = x - cx, dy = y - cy, l = std::max( 1e-4f, std::sqrt( dx * dx + dy * dy ) );
                x += g * dx / l;
                y += g * dy / l;
            }
            return Outline;
        };
        // The hull, stern to the west, bow to the east.
        AddSlab( t, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 },
                 Grown( { { -0.36f, 0.22f }, { -0.33f, 0.03f }, { 0.24f, 0.02f }, { 0.38f, 0.17f }, { 0.16f, 0.16f }, { -0.24f, 0.2f } } ),
                 0.18f + 2 * g, M( P_BODY ) );
        // The gun deck's dark band with its ports.
        AddSlab( t, { 0, 0.09f, -0.005f }, { 1, 0, 0 }, { 0, 1, 0 },
                 Grown( { { -0.32f, 0 }, { 0.3f, 0 }, { 0.3f, 0.035f }, { -0.32f, 0.035f } } ), 0.185f + 2 * g, M( P_DARK ) );
        if ( g == 0.0f )
            for ( int i = 0; i < 7; ++i )
                AddSlab( t, { -0.27f + 0.085f * i, 0.1f, -0.1f }, { 1, 0, 0 }, { 0, 1, 0 },
                         { { 0, 0 }, { 0.03f, 0 }, { 0.03f, 0.015f }, { 0, 0.015f } }, 0.01f, M( P_TRIM ) );
        // The bowsprit.
        AddTube( t, { 0.32f, 0.17f, 0 }, { 0.43f + g, 0.25f + g, 0 }, 0.012f + g, 0.007f + g, M( P_DARK ), {}, 4 );
        // Masts and their sails, square sails set one over another.
        const float Masts[3][2] = { { -0.2f, 0.7f }, { 0.02f, 0.8f }, { 0.22f, 0.72f } };
        for ( const auto& Mast : Masts )
        {
            AddTube( t, { Mast[0], 0.15f, 0 }, { Mast[0], Mast[1] + g, 0 }, 0.012f + g, 0.008f + g, M( P_DARK ), {}, 5 );
            const float Span = ( Mast[1] - 0.3f ) / 2.0f;
            for ( int k = 0; k < 2; ++k )
            {
                const float Bottom = 0.27f + k * Span, Top = Bottom + Span * 0.86f;
                const float Half = 0.085f - k * 0.018f;
                AddSlab( t, { Mast[0], 0, -0.03f }, { 1, 0, 0 }, { 0, 1, 0 },
                         Grown( { { -Half - 0.01f, Bottom }, { Half + 0.01f, Bottom }, { Half, Top }, { -Half, Top } } ),
                         0.012f + 2 * g, M( P_BODY ) );
            }
        }
        // The ensign at the stern.
        AddTube( t, { -0.34f, 0.2f, 0 }, { -0.36f, 0.42f + g, 0 }, 0.007f + g, 0.006f + g, M( P_DARK ), {}, 4 );
        AddSlab( t, { -0.36f, 0.33f, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, Grown( { { -0.1f, 0 }, { 0, 0 }, { 0, 0.08f }, { -0.1f, 0.08f } } ),
                 0.01f + 2 * g, M( P_BODY ) );
    } );
    // Lower than a soldier, the ship stands further north, its broad hull
    // inside the place's round.
    LeanBack( m, -0.22f );
    return m;
}

bool WritePieces( const std::filesystem::path& Folder )
{
    std::vector<TVec> Tints;
    if ( !ReadNationTints( Folder, Tints ) )
        return false;
    for ( std::size_t n = 0; n < std::size( Nations ); ++n )
    {
        const char* pNation = Nations[n];
        const std::string Name = Lower( pNation );
        const std::vector<TMaterial> Materials = PieceMaterials( pNation );
        const TUniform& Uniform = *std::find_if( std::begin( Uniforms ), std::end( Uniforms ),
                                                 [&]( const TUniform& U ) { return Name == Lower( U.pNation ); } );
        TArmyDyes Dyes;
        const std::vector<TMaterial> ArmyColours = ArmyMaterials( Uniform, Tints[n], Dyes );
        TMesh Army = ArmyPiece( Uniform, Dyes ), Navy = NavyPiece( pNation );
        if ( !WriteMesh( Folder / ( "gfx/units/army_" + Name + ".x" ), Army, ArmyColours ) ||
             !WriteMesh( Folder / ( "gfx/units/navy_" + Name + ".x" ), Navy, Materials ) )
            return false;
        // Dislodged: the soldier reeling and the ship heeled over, each
        // turned a fifth of a right angle on the board.
        TurnMesh( Army, { 0, 0.35f, 0 }, { 0, 0, 0 } );
        TurnMesh( Navy, { 0, 0.35f, 0 }, { 0, 0, 0 } );
        if ( !WriteMesh( Folder / ( "gfx/units/army_" + Name + "_dislodged.x" ), Army, ArmyColours ) ||
             !WriteMesh( Folder / ( "gfx/units/navy_" + Name + "_dislodged.x" ), Navy, Materials ) )
            return false;
    }
    return true;
}

// The order objects, drawn at a fifth of their size: about two units tall.
bool WriteOrderObjects( const std::filesystem::path& Folder )
{
    const std::vector<TMaterial> Materials = {
        { "OrderBody", { 0.95f, 0.93f, 0.88f, 1 }, 8, "" },
        { "OrderGold", { 0.78f, 0.62f, 0.25f, 1 }, 30, "" },
        { "OrderDark", { 0.15f, 0.12f, 0.1f, 1 }, 10, "" },
        { "OrderWood", { 0.5f, 0.34f, 0.18f, 1 }, 6, "" },
        { "OrderRed", { 0.7f, 0.12f, 0.1f, 1 }, 10, "" },
        { "OrderBlue", { 0.15f, 0.22f, 0.5f, 1 }, 10, "" },
    };
    enum { BODY, GOLD, DARK, WOOD, RED, BLUE };
    const std::filesystem::path Orders = Folder / "gfx/orders";
    std::vector<std::pair<float, float>> Shield;
    for ( int i = 0; i <= 8; ++i )
    {
        const float a = 3.14159265f * i / 8;
        Shield.push_back( { 0.8f * std::cos( a ), -0.3f - 0.9f * std::sin( a ) } );
    }
    Shield.insert( Shield.begin(), { { -0.8f, 0.9f }, { 0.8f, 0.9f } } );
    std::reverse( Shield.begin() + 2, Shield.end() );
    {
        TMesh m( "HoldOrder" );
        AddTube( m, { 0, 0, 0 }, { 0, 1.0f, 0 }, 0.08f, 0.08f, WOOD );
        AddSlab( m, { 0, 1.9f, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, Shield, 0.2f, BLUE );
        std::vector<std::pair<float, float>> Inner;
        for ( auto [u, v] : Shield )
            Inner.push_back( { u * 0.8f, v * 0.8f + 0.08f } );
        AddSlab( m, { 0, 1.9f, -0.06f }, { 1, 0, 0 }, { 0, 1, 0 }, Inner, 0.16f, BODY );
        AddSlab( m, { 0, 1.9f, -0.1f }, { 1, 0, 0 }, { 0, 1, 0 }, { { -0.12f, -0.95f }, { 0.12f, -0.95f }, { 0.12f, 0.75f }, { -0.12f, 0.75f } },
                 0.14f, RED );
        AddSlab( m, { 0, 1.9f, -0.1f }, { 1, 0, 0 }, { 0, 1, 0 }, { { -0.6f, 0.05f }, { 0.6f, 0.05f }, { 0.6f, 0.29f }, { -0.6f, 0.29f } },
                 0.14f, RED );
        if ( !WriteMesh( Orders / "holdorder.x", m, Materials ) )
            return false;
    }
    auto Scaffold = []( TMesh& m ) {
        for ( float x : { -0.9f, 0.9f } )
            for ( float z : { -0.9f, 0.9f } )
                AddTube( m, { x, 0, z }, { x, 1.6f, z }, 0.05f, 0.05f, WOOD, {}, 6 );
        for ( float z : { -0.9f, 0.9f } )
            AddTube( m, { -0.95f, 1.55f, z }, { 0.95f, 1.55f, z }, 0.045f, 0.045f, WOOD, {}, 6 );
        for ( float x : { -0.9f, 0.9f } )
            AddTube( m, { x, 1.55f, -0.95f }, { x, 1.55f, 0.95f }, 0.045f, 0.045f, WOOD, {}, 6 );
        AddTube( m, { -0.9f, 0.1f, -0.9f }, { 0.9f, 1.5f, -0.9f }, 0.035f, 0.035f, WOOD, {}, 6 );
        AddTube( m, { 0.75f, 1.55f, -0.4f }, { 0.75f, 1.05f, -0.4f }, 0.01f, 0.01f, DARK, {}, 4 );
        AddEllipsoid( m, { 0.75f, 1.0f, -0.4f }, { 0.06f, 0.06f, 0.06f }, GOLD );
    };
    {
        TMesh m( "BuildArmyOrder" );
        Scaffold( m );
        m.AddPrism( { 0, 0, 0 }, 0.55f, 0.55f, 14, BODY );
        m.AddPrism( { 0, 0.55f, 0 }, 0.58f, 0.08f, 14, RED );
        m.AddPrism( { 0, -0.02f, 0 }, 0.58f, 0.08f, 14, RED );
        for ( int i = 0; i < 7; ++i )
        {
            const float a0 = 6.2831853f * i / 7, a1 = 6.2831853f * ( i + 0.5f ) / 7;
            AddTube( m, { 0.56f * std::cos( a0 ), 0.08f, 0.56f * std::sin( a0 ) }, { 0.56f * std::cos( a1 ), 0.52f, 0.56f * std::sin( a1 ) },
                     0.015f, 0.015f, GOLD, {}, 4 );
        }
        if ( !WriteMesh( Orders / "buildarmyorder.x", m, Materials ) )
            return false;
    }
    {
        TMesh m( "BuildNavyOrder" );
        Scaffold( m );
        AddSlab( m, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { { -0.85f, 0.6f }, { -0.7f, 0.05f }, { 0.5f, 0.05f }, { 0.9f, 0.6f } },
                 0.5f, BODY );
        for ( int i = 0; i < 5; ++i )
        {
            const float x = -0.6f + i * 0.3f;
            AddTube( m, { x, 0.55f, -0.26f }, { x, 0.95f, -0.32f }, 0.03f, 0.03f, WOOD, {}, 5 );
            AddTube( m, { x, 0.55f, 0.26f }, { x, 0.95f, 0.32f }, 0.03f, 0.03f, WOOD, {}, 5 );
        }
        m.AddBox( { -1.0f, -0.05f, -0.35f }, { 1.0f, 0.05f, 0.35f }, WOOD );
        if ( !WriteMesh( Orders / "buildnavyorder.x", m, Materials ) )
            return false;
    }
    {
        TMesh m( "DisbandOrder" );
        AddTube( m, { 0, 0, 0 }, { 0, 1.0f, 0 }, 0.07f, 0.07f, WOOD );
        AddTube( m, { 0.05f, 1.05f, 0 }, { 0.9f, 1.6f, 0 }, 0.06f, 0.06f, WOOD );
        AddSlab( m, { 0.3f, 1.05f, 0 }, { 1, 0.3f, 0 }, { 0, -1, 0 },
                 { { 0, 0 }, { 0.55f, 0 }, { 0.5f, 0.3f }, { 0.6f, 0.5f }, { 0.35f, 0.7f }, { 0.1f, 0.55f }, { 0, 0.7f } }, 0.03f, BODY );
        m.AddPrism( { 0, 0, 0 }, 0.5f, 0.1f, 12, DARK );
        AddSlab( m, { 0, 1.25f, -0.2f }, { 1, 0, 0 }, { 0, 1, 0 },
                 { { -0.5f, 0.4f }, { -0.35f, 0.55f }, { 0, 0.2f }, { 0.35f, 0.55f }, { 0.5f, 0.4f }, { 0.15f, 0.05f }, { 0.5f, -0.3f },
                   { 0.35f, -0.45f }, { 0, -0.1f }, { -0.35f, -0.45f }, { -0.5f, -0.3f }, { -0.15f, 0.05f } },
                 0.08f, RED );
        if ( !WriteMesh( Orders / "disbandorder.x", m, Materials ) )
            return false;
    }
    {
        TMesh m( "Bounce" );
        const std::vector<std::pair<float, float>> Wedge = { { -1.1f, -0.3f }, { -0.2f, -0.3f }, { -0.08f, 0.05f }, { -0.2f, 0.4f }, { -1.1f, 0.4f } };
        std::vector<std::pair<float, float>> Mirrored;
        for ( auto [u, v] : Wedge )
            Mirrored.push_back( { -u, v } );
        AddSlab( m, { 0, 0.3f, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, Wedge, 0.5f, RED );
        AddSlab( m, { 0, 0.3f, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, Mirrored, 0.5f, BLUE );
        for ( int i = 0; i < 6; ++i )
        {
            const float a = 6.2831853f * i / 6 + 0.5f;
            AddTube( m, { 0, 1.0f, 0 }, { 0.45f * std::cos( a ) * 0.6f, 1.0f + 0.45f * std::sin( a ), 0.45f * std::cos( a ) * 0.8f }, 0.06f,
                     0.005f, GOLD, {}, 5 );
        }
        if ( !WriteMesh( Orders / "bounce.x", m, Materials ) )
            return false;
    }
    {
        TMesh m( "Demilitarized" );
        for ( int i = 0; i < 10; ++i )
        {
            const float a = 6.2831853f * i / 10;
            const TVec Foot { 1.1f * std::cos( a ), 0, 1.1f * std::sin( a ) };
            AddTube( m, Foot, Foot + TVec { 0, 0.5f, 0 }, 0.06f, 0.06f, WOOD, {}, 5, false );
            AddTube( m, Foot + TVec { 0, 0.5f, 0 }, Foot + TVec { 0, 0.62f, 0 }, 0.06f, 0.001f, WOOD, {}, 5 );
        }
        AddTube( m, { 0, 0, 0 }, { 0, 2.0f, 0 }, 0.05f, 0.05f, WOOD, {}, 6 );
        AddSlab( m, { 0.03f, 1.3f, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { { 0, 0 }, { 0.8f, 0.1f }, { 0.75f, 0.4f }, { 0.85f, 0.68f }, { 0, 0.65f } },
                 0.03f, BODY );
        if ( !WriteMesh( Orders / "demilitarized.x", m, Materials ) )
            return false;
    }
    {
        // The mark of a dislodged unit, in the size of a piece: a red ring
        // on the ground round the upright piece and a red warning post
        // beside it.
        TMesh m( "DislodgedMark" );
        for ( int i = 0; i < 16; ++i )
        {
            const float a = 6.2831853f * i / 16, b = 6.2831853f * ( i + 1 ) / 16;
            AddTube( m, { 0.6f * std::cos( a ), 0.03f, 0.6f * std::sin( a ) }, { 0.6f * std::cos( b ), 0.03f, 0.6f * std::sin( b ) },
                     0.05f, 0.05f, RED, {}, 6 );
        }
        AddTube( m, { 0.6f, 0.45f, -0.45f }, { 0.6f, 1.0f, -0.45f }, 0.07f, 0.1f, RED, {}, 8 );
        AddTube( m, { 0.6f, 0.28f, -0.45f }, { 0.6f, 0.38f, -0.45f }, 0.07f, 0.07f, RED, {}, 8 );
        if ( !WriteMesh( Orders / "dislodgedmark.x", m, Materials ) )
            return false;
    }
    // The owner marks: a pennant of the nation's flag on a gilt pole.
    for ( const char* pNation : Nations )
    {
        const std::vector<TMaterial> Mark = {
            { "MarkPole", { 0.78f, 0.62f, 0.25f, 1 }, 30, "" },
            { "MarkFlag", { 1, 1, 1, 1 }, 4, "tex/flag_" + Lower( pNation ) + ".png" },
            { "MarkStone", { 0.8f, 0.78f, 0.72f, 1 }, 6, "" },
        };
        TMesh m( "OwnerMark" );
        m.AddPrism( { 0, 0, 0 }, 0.35f, 0.15f, 10, 2 );
        AddTube( m, { 0, 0.15f, 0 }, { 0, 2.6f, 0 }, 0.045f, 0.035f, 0, {}, 6 );
        AddEllipsoid( m, { 0, 2.65f, 0 }, { 0.08f, 0.08f, 0.08f }, 0 );
        AddCard( m, { 0.03f, 1.75f, 0 }, { 1.3f, 0, 0 }, { 0, 0.85f, 0 }, 1 );
        if ( !WriteMesh( Orders / ( "owner_" + Lower( pNation ) + ".x" ), m, Mark ) )
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The figures: every avatar and every uniform is skinned on one skeleton,
// so that an avatar's animation "a_<avatar>_<key>.x" and the uniform's
// "c_<key>.x" move the two together. The figure faces -z; +x is the
// viewer's right, which is the figure's left ("L").

namespace figure
{

enum TBoneId { HIPS, CHEST, HEAD, ARM_UP_L, ARM_LOW_L, ARM_UP_R, ARM_LOW_R, LEG_UP_L, LEG_LOW_L, LEG_UP_R, LEG_LOW_R, BONES };
const char* const FigureBones[BONES] = { "Hips", "Chest", "Head", "UpperArmL", "LowerArmL", "UpperArmR", "LowerArmR",
                                         "UpperLegL", "LowerLegL", "UpperLegR", "LowerLegR" };
const int FigureParent[BONES] = { -1, HIPS, CHEST, CHEST, ARM_UP_L, CHEST, ARM_UP_R, HIPS, LEG_UP_L, HIPS, LEG_UP_R };
const TVec FigureJoint[BONES] = { { 0, 0.95f, 0 }, { 0, 1.22f, 0 }, { 0, 1.52f, 0 }, { 0.22f, 1.45f, 0 }, { 0.24f, 1.17f, 0 },
                                  { -0.22f, 1.45f, 0 }, { -0.24f, 1.17f, 0 }, { 0.1f, 0.93f, 0 }, { 0.1f, 0.5f, 0 },
                                  { -0.1f, 0.93f, 0 }, { -0.1f, 0.5f, 0 } };
const TVec HeadCentre { 0, 1.67f, 0 };
// Where a bust is cut (a little below the epaulettes), and how much it is
// grown to stand as tall as the figure (2.24, the top of the plume).
const float BUST_FOOT = 1.2f, BUST_GROWTH = 2.24f / ( 2.24f - BUST_FOOT );

TVec FigureLocal( int b ) { return FigureParent[b] < 0 ? FigureJoint[b] : FigureJoint[b] - FigureJoint[FigureParent[b]]; }

std::vector<TInfluence> On( int nBone ) { return { { nBone, 1.0f } }; }

// The skeleton's frames under the root "Figure", with the skinned mesh (if
// any) as the root's first child.
TFrame FigureFrames( const TMesh* pMesh, const std::vector<TMaterial>* pMaterials, const std::vector<TBone>* pBones )
{
    std::vector<TFrame> Frames( BONES );
    for ( int b = 0; b < BONES; ++b )
        Frames[b] = { FigureBones[b], Translation( FigureLocal( b ) ), nullptr, nullptr, nullptr, {} };
    // Children before parents: the parent copies its finished children.
    for ( int b = BONES - 1; b > 0; --b )
        Frames[FigureParent[b]].Children.insert( Frames[FigureParent[b]].Children.begin(), Frames[b] );
    TFrame Root { "Figure", Identity(), nullptr, nullptr, nullptr, {} };
    if ( pMesh )
        Root.Children.push_back( { "FigureMesh", Identity(), pMesh, pMaterials, pBones, {} } );
    Root.Children.push_back( Frames[HIPS] );
    return Root;
}

std::vector<TBone> FigureSkin()
{
    std::vector<TBone> Bones;
    for ( int b = 0; b < BONES; ++b )
        Bones.push_back( { FigureBones[b], Translation( Scale( FigureJoint[b], -1 ) ) } );
    return Bones;
}

struct TAvatarLook
{
    const char* pName;
    float Fur[3], Light[3], Extra[3];
};
const TAvatarLook Avatars[] = {
    { "Bear", { 0.42f, 0.27f, 0.14f }, { 0.63f, 0.47f, 0.31f }, { 0.1f, 0.08f, 0.07f } },
    { "Bull", { 0.29f, 0.18f, 0.12f }, { 0.69f, 0.54f, 0.48f }, { 0.92f, 0.88f, 0.76f } },
    { "Dog", { 0.72f, 0.54f, 0.29f }, { 0.92f, 0.84f, 0.7f }, { 0.42f, 0.28f, 0.15f } },
    { "Dragon", { 0.25f, 0.48f, 0.23f }, { 0.7f, 0.75f, 0.4f }, { 0.92f, 0.88f, 0.76f } },
    { "Eagle", { 0.95f, 0.94f, 0.9f }, { 0.45f, 0.3f, 0.16f }, { 0.88f, 0.63f, 0.13f } },
    { "Elephant", { 0.54f, 0.54f, 0.56f }, { 0.66f, 0.64f, 0.64f }, { 0.95f, 0.92f, 0.84f } },
    { "Jackal", { 0.22f, 0.19f, 0.16f }, { 0.75f, 0.56f, 0.25f }, { 0.85f, 0.68f, 0.2f } },
    { "Lion", { 0.78f, 0.63f, 0.38f }, { 0.9f, 0.8f, 0.6f }, { 0.54f, 0.35f, 0.14f } },
    { "Monkey", { 0.42f, 0.29f, 0.19f }, { 0.85f, 0.69f, 0.56f }, { 0.3f, 0.2f, 0.13f } },
    { "Owl", { 0.48f, 0.42f, 0.33f }, { 0.9f, 0.85f, 0.72f }, { 0.95f, 0.6f, 0.12f } },
    { "Shark", { 0.42f, 0.48f, 0.55f }, { 0.93f, 0.93f, 0.9f }, { 0.2f, 0.22f, 0.26f } },
    { "Snake", { 0.29f, 0.48f, 0.17f }, { 0.78f, 0.75f, 0.35f }, { 0.75f, 0.12f, 0.12f } },
    { "Sphinx", { 0.85f, 0.69f, 0.44f }, { 0.17f, 0.29f, 0.54f }, { 0.85f, 0.68f, 0.2f } },
    { "Tiger", { 0.82f, 0.48f, 0.16f }, { 0.95f, 0.93f, 0.88f }, { 0.12f, 0.1f, 0.08f } },
};

// Where an avatar's mouth is, from the head's centre (its middle, its
// depth, its half width): none for the beaks and the shark's own teeth.
struct TMouth
{
    const char* pName;
    float y, z, w;
};
const TMouth Mouths[] = {
    { "Bear", -0.085f, -0.168f, 0.03f },    { "Bull", -0.125f, -0.162f, 0.045f }, { "Dog", -0.085f, -0.215f, 0.025f },
    { "Dragon", -0.095f, -0.27f, 0.035f },  { "Elephant", -0.11f, -0.125f, 0.03f }, { "Jackal", -0.085f, -0.2f, 0.02f },
    { "Lion", -0.092f, -0.165f, 0.035f },   { "Monkey", -0.09f, -0.163f, 0.035f }, { "Snake", -0.06f, -0.232f, 0.06f },
    { "Sphinx", -0.078f, -0.108f, 0.03f },  { "Tiger", -0.09f, -0.165f, 0.035f },
};

// The head of one avatar, with a neck, a shirt and a plain dark coat over
// the shoulders (all of it hidden under a uniform); the whole figure adds
// hands, and a tail for some. A bust stops at the chest: it is the
// portrait the set-up screens show.
TMesh AvatarMesh( const TAvatarLook& Look, std::vector<TMaterial>& Materials, bool bBust )
{
    Materials = {
        { "Fur", { Look.Fur[0], Look.Fur[1], Look.Fur[2], 1 }, 6, "" },
        { "Light", { Look.Light[0], Look.Light[1], Look.Light[2], 1 }, 6, "" },
        { "Extra", { Look.Extra[0], Look.Extra[1], Look.Extra[2], 1 }, 20, "" },
        { "Eye", { 0.05f, 0.04f, 0.04f, 1 }, 60, "" },
        { "EyeWhite", { 0.96f, 0.94f, 0.86f, 1 }, 30, "" },
        { "Mouth", { 0.32f, 0.08f, 0.08f, 1 }, 30, "" },
        { "Shirt", { 0.95f, 0.94f, 0.9f, 1 }, 10, "" },
        { "Frock", { 0.16f, 0.15f, 0.17f, 1 }, 12, "" },
    };
    enum { FUR, LIGHT, EXTRA, EYE, EYEWHITE, MOUTH, SHIRT, FROCK };
    const std::string Name = Look.pName;
    TMesh m( "AvatarSkin" );
    const auto H = On( HEAD );
    const TVec C = HeadCentre;
    auto Eyes = [&]( float x, float y, float z, float r, bool bWhite ) {
        for ( float s : { -1.0f, 1.0f } )
        {
            if ( bWhite )
                AddEllipsoid( m, C + TVec { s * x, y, z + 0.012f }, { r * 1.5f, r * 1.5f, r * 0.8f }, EYEWHITE, H, {}, 4, 8 );
            AddEllipsoid( m, C + TVec { s * x, y, z - 0.004f }, { r, r, r * 0.7f }, EYE, H, {}, 4, 8 );
        }
    };
    auto Pair = [&]( TVec Offset, TVec Radii, int nMaterial, TVec Angles = { 0, 0, 0 } ) {
        for ( float s : { -1.0f, 1.0f } )
            AddEllipsoid( m, C + TVec { s * Offset.x, Offset.y, Offset.z }, Radii, nMaterial, H,
                          { Angles.x, s * Angles.y, s * Angles.z } );
    };
    auto PairTube = [&]( TVec a, TVec b, float r0, float r1, int nMaterial ) {
        for ( float s : { -1.0f, 1.0f } )
            AddTube( m, C + TVec { s * a.x, a.y, a.z }, C + TVec { s * b.x, b.y, b.z }, r0, r1, nMaterial, H, 6 );
    };
    if ( Name == "Bear" )
    {
        AddEllipsoid( m, C, { 0.15f, 0.14f, 0.14f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.04f, -0.12f }, { 0.07f, 0.055f, 0.07f }, LIGHT, H );
        AddEllipsoid( m, C + TVec { 0, -0.01f, -0.19f }, { 0.028f, 0.022f, 0.02f }, EXTRA, H );
        Pair( { 0.11f, 0.11f, 0.01f }, { 0.045f, 0.045f, 0.025f }, FUR );
        Eyes( 0.06f, 0.04f, -0.125f, 0.018f, false );
    }
    else if ( Name == "Bull" )
    {
        AddEllipsoid( m, C, { 0.14f, 0.15f, 0.14f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.08f, -0.11f }, { 0.09f, 0.06f, 0.07f }, LIGHT, H );
        PairTube( { 0.11f, 0.07f, 0 }, { 0.24f, 0.12f, -0.02f }, 0.035f, 0.025f, EXTRA );
        PairTube( { 0.24f, 0.12f, -0.02f }, { 0.27f, 0.24f, -0.05f }, 0.025f, 0.004f, EXTRA );
        Pair( { 0.15f, 0.02f, 0.02f }, { 0.06f, 0.025f, 0.03f }, FUR );
        Pair( { 0.035f, -0.09f, -0.175f }, { 0.012f, 0.012f, 0.01f }, EYE );
        Eyes( 0.07f, 0.05f, -0.12f, 0.018f, true );
    }
    else if ( Name == "Dog" )
    {
        AddEllipsoid( m, C, { 0.14f, 0.14f, 0.14f }, FUR, H );
        AddTube( m, C + TVec { 0, -0.03f, -0.08f }, C + TVec { 0, -0.05f, -0.24f }, 0.065f, 0.045f, LIGHT, H, 8 );
        AddEllipsoid( m, C + TVec { 0, -0.03f, -0.25f }, { 0.03f, 0.025f, 0.02f }, EYE, H );
        Pair( { 0.14f, -0.03f, 0.01f }, { 0.035f, 0.11f, 0.06f }, EXTRA, { 0, 0, 0.25f } );
        Eyes( 0.055f, 0.05f, -0.12f, 0.02f, true );
    }
    else if ( Name == "Dragon" )
    {
        AddEllipsoid( m, C, { 0.13f, 0.13f, 0.15f }, FUR, H );
        AddTube( m, C + TVec { 0, -0.02f, -0.1f }, C + TVec { 0, -0.06f, -0.3f }, 0.085f, 0.05f, FUR, H, 8 );
        AddEllipsoid( m, C + TVec { 0, -0.1f, -0.2f }, { 0.07f, 0.025f, 0.09f }, LIGHT, H );
        PairTube( { 0.07f, 0.09f, 0.05f }, { 0.13f, 0.26f, 0.2f }, 0.035f, 0.003f, EXTRA );
        for ( int i = 0; i < 3; ++i )
            AddTube( m, C + TVec { 0, 0.12f - i * 0.05f, 0.05f + i * 0.05f }, C + TVec { 0, 0.19f - i * 0.05f, 0.12f + i * 0.06f }, 0.025f,
                     0.002f, LIGHT, H, 5 );
        Pair( { 0.03f, -0.03f, -0.3f }, { 0.012f, 0.012f, 0.01f }, EYE );
        Eyes( 0.075f, 0.05f, -0.12f, 0.022f, true );
    }
    else if ( Name == "Eagle" )
    {
        AddEllipsoid( m, C, { 0.13f, 0.14f, 0.14f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.13f, 0.01f }, { 0.14f, 0.06f, 0.13f }, LIGHT, H );
        AddTube( m, C + TVec { 0, -0.01f, -0.11f }, C + TVec { 0, -0.05f, -0.24f }, 0.05f, 0.02f, EXTRA, H, 8 );
        AddTube( m, C + TVec { 0, -0.05f, -0.24f }, C + TVec { 0, -0.1f, -0.25f }, 0.02f, 0.003f, EXTRA, H, 6 );
        Eyes( 0.065f, 0.04f, -0.11f, 0.02f, false );
    }
    else if ( Name == "Elephant" )
    {
        AddEllipsoid( m, C, { 0.16f, 0.16f, 0.15f }, FUR, H );
        Pair( { 0.18f, -0.01f, 0.03f }, { 0.02f, 0.15f, 0.13f }, LIGHT, { 0, 0.4f, 0 } );
        const TVec Trunk[] = { { 0, -0.03f, -0.13f }, { 0, -0.15f, -0.19f }, { 0, -0.29f, -0.21f }, { 0, -0.36f, -0.27f } };
        const float Radius[] = { 0.06f, 0.05f, 0.04f, 0.032f };
        for ( int i = 0; i < 3; ++i )
            AddTube( m, C + Trunk[i], C + Trunk[i + 1], Radius[i], Radius[i + 1], FUR, H, 8 );
        PairTube( { 0.065f, -0.08f, -0.11f }, { 0.1f, -0.2f, -0.22f }, 0.022f, 0.004f, EXTRA );
        Eyes( 0.085f, 0.04f, -0.125f, 0.016f, false );
    }
    else if ( Name == "Jackal" )
    {
        AddEllipsoid( m, C, { 0.12f, 0.13f, 0.13f }, FUR, H );
        AddTube( m, C + TVec { 0, -0.02f, -0.08f }, C + TVec { 0, -0.06f, -0.29f }, 0.06f, 0.03f, FUR, H, 8 );
        AddEllipsoid( m, C + TVec { 0, -0.055f, -0.29f }, { 0.022f, 0.02f, 0.015f }, EYE, H );
        PairTube( { 0.07f, 0.09f, 0.02f }, { 0.1f, 0.33f, 0.04f }, 0.05f, 0.004f, FUR );
        PairTube( { 0.07f, 0.1f, 0.008f }, { 0.095f, 0.28f, 0.02f }, 0.03f, 0.003f, LIGHT );
        AddTube( m, C + TVec { 0, -0.18f, 0 }, C + TVec { 0, -0.1f, 0 }, 0.15f, 0.13f, EXTRA, H, 12 );
        Eyes( 0.055f, 0.04f, -0.11f, 0.018f, true );
    }
    else if ( Name == "Lion" )
    {
        AddEllipsoid( m, C + TVec { 0, 0, 0.05f }, { 0.25f, 0.25f, 0.13f }, EXTRA, H, {}, 6, 14 );
        AddEllipsoid( m, C, { 0.14f, 0.14f, 0.14f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.05f, -0.12f }, { 0.075f, 0.06f, 0.06f }, LIGHT, H );
        AddEllipsoid( m, C + TVec { 0, -0.02f, -0.175f }, { 0.03f, 0.02f, 0.015f }, EYE, H );
        Pair( { 0.1f, 0.12f, -0.01f }, { 0.04f, 0.04f, 0.02f }, FUR );
        Eyes( 0.06f, 0.04f, -0.125f, 0.018f, true );
    }
    else if ( Name == "Monkey" )
    {
        AddEllipsoid( m, C, { 0.13f, 0.13f, 0.13f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.01f, -0.075f }, { 0.105f, 0.1f, 0.07f }, LIGHT, H );
        AddEllipsoid( m, C + TVec { 0, -0.07f, -0.13f }, { 0.065f, 0.045f, 0.04f }, LIGHT, H );
        Pair( { 0.145f, 0.01f, 0 }, { 0.025f, 0.05f, 0.045f }, LIGHT );
        Eyes( 0.045f, 0.025f, -0.14f, 0.018f, false );
    }
    else if ( Name == "Owl" )
    {
        AddEllipsoid( m, C, { 0.16f, 0.15f, 0.14f }, FUR, H );
        Pair( { 0.062f, 0.01f, -0.105f }, { 0.068f, 0.068f, 0.035f }, LIGHT );
        Pair( { 0.062f, 0.01f, -0.135f }, { 0.035f, 0.035f, 0.012f }, EXTRA );
        Pair( { 0.062f, 0.01f, -0.147f }, { 0.019f, 0.019f, 0.008f }, EYE );
        AddTube( m, C + TVec { 0, -0.02f, -0.12f }, C + TVec { 0, -0.09f, -0.155f }, 0.025f, 0.003f, EXTRA, H, 6 );
        PairTube( { 0.1f, 0.09f, 0 }, { 0.15f, 0.25f, 0.02f }, 0.045f, 0.004f, FUR );
    }
    else if ( Name == "Shark" )
    {
        AddEllipsoid( m, C + TVec { 0, 0, -0.04f }, { 0.13f, 0.13f, 0.21f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.06f, -0.06f }, { 0.11f, 0.075f, 0.19f }, LIGHT, H );
        AddSlab( m, C + TVec { 0, 0.1f, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { { -0.06f, 0 }, { 0.12f, 0 }, { 0.14f, 0.2f } }, 0.025f, FUR, H );
        AddTube( m, C + TVec { -0.08f, -0.07f, -0.19f }, C + TVec { 0.08f, -0.07f, -0.19f }, 0.01f, 0.01f, EXTRA, H, 4 );
        Pair( { 0.115f, 0.03f, -0.1f }, { 0.02f, 0.02f, 0.02f }, EYE );
    }
    else if ( Name == "Snake" )
    {
        AddEllipsoid( m, C + TVec { 0, 0, -0.04f }, { 0.15f, 0.115f, 0.2f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.07f, -0.05f }, { 0.13f, 0.06f, 0.18f }, LIGHT, H );
        AddTube( m, C + TVec { 0, -0.07f, -0.23f }, C + TVec { 0, -0.07f, -0.3f }, 0.008f, 0.008f, EXTRA, H, 4 );
        PairTube( { 0, -0.07f, -0.3f }, { 0.025f, -0.08f, -0.34f }, 0.007f, 0.003f, EXTRA );
        Pair( { 0.095f, 0.065f, -0.1f }, { 0.034f, 0.034f, 0.024f }, LIGHT );
        Pair( { 0.1f, 0.07f, -0.113f }, { 0.01f, 0.026f, 0.012f }, EYE );
        for ( int i = 0; i < 4; ++i )
            AddEllipsoid( m, C + TVec { 0, 0.1f, 0.05f - i * 0.06f }, { 0.035f, 0.014f, 0.022f }, EXTRA, H, {}, 3, 6 );
    }
    else if ( Name == "Sphinx" )
    {
        AddEllipsoid( m, C + TVec { 0, 0.03f, 0.07f }, { 0.16f, 0.15f, 0.13f }, LIGHT, H );
        AddEllipsoid( m, C, { 0.115f, 0.14f, 0.125f }, FUR, H );
        Pair( { 0.125f, -0.12f, -0.01f }, { 0.055f, 0.13f, 0.04f }, LIGHT );
        for ( float y : { -0.04f, -0.1f, -0.16f } )
            Pair( { 0.125f, y, -0.045f }, { 0.05f, 0.01f, 0.01f }, EXTRA );
        AddTube( m, C + TVec { -0.15f, 0.07f, -0.07f }, C + TVec { 0.15f, 0.07f, -0.07f }, 0.015f, 0.015f, EXTRA, H, 6 );
        AddTube( m, C + TVec { 0, 0.0f, -0.125f }, C + TVec { 0, -0.04f, -0.14f }, 0.018f, 0.012f, FUR, H, 5 );
        AddTube( m, C + TVec { 0, -0.12f, -0.1f }, C + TVec { 0, -0.22f, -0.08f }, 0.02f, 0.015f, EXTRA, H, 5 );
        Eyes( 0.045f, 0.02f, -0.11f, 0.014f, true );
    }
    else // Tiger
    {
        AddEllipsoid( m, C, { 0.15f, 0.14f, 0.14f }, FUR, H );
        AddEllipsoid( m, C + TVec { 0, -0.05f, -0.11f }, { 0.085f, 0.065f, 0.065f }, LIGHT, H );
        AddEllipsoid( m, C + TVec { 0, -0.02f, -0.175f }, { 0.025f, 0.018f, 0.015f }, EYE, H );
        Pair( { 0.1f, 0.115f, -0.01f }, { 0.04f, 0.045f, 0.02f }, FUR );
        for ( int i = 0; i < 3; ++i )
            AddTube( m, C + TVec { -0.03f + i * 0.03f, 0.14f, -0.04f + i * 0.0f }, C + TVec { -0.03f + i * 0.03f, 0.1f, -0.1f }, 0.01f,
                     0.008f, EXTRA, H, 4 );
        for ( float s : { -1.0f, 1.0f } )
            for ( int i = 0; i < 2; ++i )
                AddTube( m, C + TVec { s * 0.15f, 0.02f - i * 0.05f, 0.0f }, C + TVec { s * 0.12f, 0.0f - i * 0.05f, -0.07f }, 0.012f,
                         0.006f, EXTRA, H, 4 );
        Eyes( 0.06f, 0.04f, -0.125f, 0.018f, true );
    }
    for ( const TMouth& Mouth : Mouths )
        if ( Name == Mouth.pName )
            for ( float s : { -1.0f, 1.0f } )
                AddTube( m, C + TVec { 0, Mouth.y, Mouth.z }, C + TVec { s * Mouth.w, Mouth.y + 0.012f, Mouth.z + 0.012f }, 0.009f,
                         0.006f, MOUTH, H, 5 );
    // A forelock for the furred heads (the hat hides it on the figure).
    if ( Name == "Bear" || Name == "Bull" || Name == "Dog" || Name == "Monkey" || Name == "Tiger" || Name == "Elephant" ||
         Name == "Lion" || Name == "Jackal" )
        for ( int i = -1; i <= 1; ++i )
            AddTube( m, C + TVec { i * 0.035f, 0.125f, -0.02f }, C + TVec { i * 0.05f, 0.13f, -0.12f }, 0.028f, 0.006f,
                     Name == "Tiger" || Name == "Lion" ? EXTRA : FUR, H, 6 );
    // The neck, the shirt's collar and cravat, and a plain coat on the
    // shoulders: what a portrait shows below the head, a size smaller than
    // any uniform so that a uniform covers it.
    AddTube( m, { 0, 1.4f, 0.01f }, { 0, 1.62f, 0.0f }, 0.068f, 0.062f, FUR, On( CHEST ), 10 );
    AddTube( m, { 0, 1.43f, 0.005f }, { 0, 1.53f, 0.005f }, 0.078f, 0.074f, SHIRT, On( CHEST ), 12 );
    AddTube( m, { 0, 1.12f, 0 }, { 0, 1.45f, 0 }, 0.16f, 0.17f, FROCK, On( CHEST ), 12 );
    AddEllipsoid( m, { 0, 1.44f, 0 }, { 0.185f, 0.055f, 0.115f }, FROCK, On( CHEST ) );
    AddSlab( m, { 0, 1.27f, -0.172f }, { 1, 0, 0 }, { 0, 1, 0 }, { { -0.075f, 0.18f }, { 0.075f, 0.18f }, { 0, 0 } }, 0.008f,
             SHIRT, On( CHEST ) );
    for ( float s : { -1.0f, 1.0f } )
        AddEllipsoid( m, { s * 0.028f, 1.435f, -0.088f }, { 0.03f, 0.018f, 0.012f }, FROCK, On( CHEST ), { 0, 0, s * 0.3f }, 4, 8 );
    AddEllipsoid( m, { 0, 1.435f, -0.092f }, { 0.014f, 0.014f, 0.01f }, FROCK, On( CHEST ), {}, 3, 6 );
    for ( float s : { -1.0f, 1.0f } )
        AddTube( m, { 0.2f * s, 1.45f, 0 }, { 0.232f * s, 1.14f, 0 }, 0.058f, 0.054f, FROCK, On( s > 0 ? ARM_UP_L : ARM_UP_R ), 8 );
    if ( bBust )
        return m;
    // Hands, and a tail for the animals that have one.
    for ( int Side : { ARM_LOW_L, ARM_LOW_R } )
    {
        const float s = Side == ARM_LOW_L ? 1.0f : -1.0f;
        AddEllipsoid( m, { s * 0.255f, 0.87f, -0.01f }, { 0.05f, 0.065f, 0.045f }, Name == "Eagle" ? EXTRA : FUR, On( Side ) );
    }
    if ( Name == "Lion" || Name == "Tiger" || Name == "Monkey" || Name == "Dragon" || Name == "Dog" || Name == "Jackal" )
    {
        AddTube( m, { 0, 0.8f, 0.14f }, { 0, 0.55f, 0.35f }, 0.03f, 0.025f, FUR, On( HIPS ), 6 );
        AddTube( m, { 0, 0.55f, 0.35f }, { 0, 0.42f, 0.4f }, 0.025f, 0.01f, Name == "Lion" ? EXTRA : FUR, On( HIPS ), 6 );
    }
    return m;
}

// The headgear on the head, its band's foot at Base; s grows it to cover
// every avatar's head.
void AddUniformHat( TMesh& m, TUniformHat Hat, TVec Base, float s, int nHat, int nBand, int nLeather, int nBrass,
                    const std::vector<TInfluence>& W )
{
    const auto At = [&]( float x, float y, float z ) { return Base + TVec { x * s, y * s, z * s }; };
    // The leather peak over the eyes.
    const auto Peak = [&]( float y, float z, float w ) {
        AddSlab( m, At( 0, y, z ), { 1, 0, 0 }, { 0, 0.35f, -1 },
                 { { -w * s, 0 }, { w * s, 0 }, { 0.8f * w * s, 0.07f * s }, { -0.8f * w * s, 0.07f * s } }, 0.01f * s, nLeather, W );
    };
    switch ( Hat )
    {
    case U_SHAKO:
        AddTube( m, At( 0, 0, 0 ), At( 0, 0.2f, 0.01f ), 0.112f * s, 0.122f * s, nHat, W, 12 );
        AddTube( m, At( 0, 0.0f, 0 ), At( 0, 0.025f, 0 ), 0.114f * s, 0.115f * s, nLeather, W, 12, false );
        AddTube( m, At( 0, 0.17f, 0.01f ), At( 0, 0.2f, 0.01f ), 0.121f * s, 0.123f * s, nBand, W, 12, false );
        AddEllipsoid( m, At( 0, 0.1f, -0.116f ), { 0.045f * s, 0.05f * s, 0.01f * s }, nBand, W );
        AddEllipsoid( m, At( 0, 0.215f, -0.1f ), { 0.025f * s, 0.025f * s, 0.012f * s }, nBand, W );
        Peak( 0.01f, -0.1f, 0.1f );
        break;
    case U_HELMET:
    case U_SPIKED:
    {
        const bool bCloth = Hat == U_HELMET;
        AddEllipsoid( m, At( 0, 0.02f, 0.005f ), { 0.125f * s, 0.135f * s, 0.135f * s }, nHat, W, {}, 8, 14 );
        // Peaks before and behind, the front plate and the spike.
        Peak( 0.0f, -0.11f, 0.11f );
        AddSlab( m, At( 0, 0.0f, 0.11f ), { 1, 0, 0 }, { 0, 0.4f, 1 },
                 { { -0.1f * s, 0 }, { 0.1f * s, 0 }, { 0.08f * s, 0.06f * s }, { -0.08f * s, 0.06f * s } }, 0.01f * s,
                 bCloth ? nBrass : nHat, W );
        AddEllipsoid( m, At( 0, 0.07f, -0.125f ), { 0.05f * s, 0.055f * s, 0.012f * s }, nBrass, W, { -0.3f, 0, 0 } );
        AddTube( m, At( 0, 0.14f, 0.005f ), At( 0, 0.16f, 0.005f ), 0.03f * s, 0.026f * s, nBrass, W, 8 );
        AddTube( m, At( 0, 0.16f, 0.005f ), At( 0, bCloth ? 0.2f : 0.25f, 0.005f ), 0.018f * s, 0.003f * s, nBrass, W, 6 );
        break;
    }
    case U_KEPI:
        // The band, the crown leaning forward, the flat top and the peak.
        AddTube( m, At( 0, 0, 0 ), At( 0, 0.05f, 0 ), 0.112f * s, 0.11f * s, nBand, W, 12, false );
        AddTube( m, At( 0, 0.05f, 0 ), At( 0, 0.16f, -0.025f ), 0.11f * s, 0.09f * s, nHat, W, 12 );
        AddTube( m, At( 0, 0.12f, -0.018f ), At( 0, 0.13f, -0.02f ), 0.097f * s, 0.095f * s, nBrass, W, 12, false );
        Peak( 0.005f, -0.1f, 0.09f );
        break;
    case U_CAP:
        // A flat, peakless cap: the band, the crown wider than it, a cockade.
        AddTube( m, At( 0, 0, 0 ), At( 0, 0.055f, 0 ), 0.113f * s, 0.116f * s, nBand, W, 12 );
        AddEllipsoid( m, At( 0, 0.08f, 0 ), { 0.135f * s, 0.04f * s, 0.135f * s }, nHat, W, {}, 6, 14 );
        AddEllipsoid( m, At( 0, 0.03f, -0.115f ), { 0.02f * s, 0.014f * s, 0.008f * s }, nBrass, W );
        break;
    case U_FEZ:
        AddTube( m, At( 0, 0, 0 ), At( 0, 0.17f, 0.01f ), 0.108f * s, 0.088f * s, nHat, W, 12 );
        // The tassel from the top's middle down its back.
        AddTube( m, At( 0, 0.17f, 0.01f ), At( 0, 0.175f, 0.06f ), 0.008f * s, 0.008f * s, nBand, W, 4 );
        AddTube( m, At( 0, 0.175f, 0.06f ), At( 0, 0.08f, 0.1f ), 0.01f * s, 0.022f * s, nBand, W, 6 );
        break;
    }
}

// One nation's uniform of 1901: the tunic with its facings, stand collar,
// shoulder straps and buttons, the waist belt, and the headgear. A bust
// stops at the chest.
TMesh UniformMesh( const TUniform& U, std::vector<TMaterial>& Materials, bool bBust )
{
    Materials = {
        { "Coat", { U.Coat[0], U.Coat[1], U.Coat[2], 1 }, 8, "" },
        { "Facing", { U.Facing[0], U.Facing[1], U.Facing[2], 1 }, 8, "" },
        { "Trousers", { U.Trousers[0], U.Trousers[1], U.Trousers[2], 1 }, 6, "" },
        { "Leather", { 0.08f, 0.07f, 0.06f, 1 }, 40, "" },
        { "Gold", { 0.82f, 0.66f, 0.26f, 1 }, 60, "" },
        { "Hat", { U.Hat[0], U.Hat[1], U.Hat[2], 1 }, 12, "" },
        { "Band", { U.Band[0], U.Band[1], U.Band[2], 1 }, 20, "" },
    };
    enum { COAT, FACING, TROUSERS, LEATHER, GOLD, HAT, BAND };
    const std::string Nation = U.pNation;
    TMesh m( "UniformSkin" );
    for ( int s : { 1, -1 } )
    {
        const int ArmUp = s > 0 ? ARM_UP_L : ARM_UP_R, ArmLow = s > 0 ? ARM_LOW_L : ARM_LOW_R;
        AddTube( m, { 0.215f * s, 1.47f, 0 }, { 0.24f * s, 1.16f, 0 }, 0.068f, 0.06f, COAT, On( ArmUp ), 8 );
        // A private's shoulder strap in the facings' colour, with its button.
        AddEllipsoid( m, { 0.17f * s, 1.495f, 0 }, { 0.075f, 0.014f, 0.04f }, FACING, On( CHEST ) );
        AddEllipsoid( m, { 0.115f * s, 1.505f, -0.005f }, { 0.012f, 0.01f, 0.012f }, GOLD, On( CHEST ), {}, 3, 6 );
        if ( bBust )
            continue;
        AddTube( m, { 0.24f * s, 1.19f, 0 }, { 0.25f * s, 0.94f, 0 }, 0.06f, 0.055f, COAT, On( ArmLow ), 8 );
        AddTube( m, { 0.25f * s, 0.99f, 0 }, { 0.252f * s, 0.93f, 0 }, 0.066f, 0.066f, FACING, On( ArmLow ), 8 );
        const int Up = s > 0 ? LEG_UP_L : LEG_UP_R, Low = s > 0 ? LEG_LOW_L : LEG_LOW_R;
        const float x = 0.1f * s;
        AddTube( m, { x, 0.95f, 0 }, { x, 0.5f, 0 }, 0.078f, 0.066f, TROUSERS, On( Up ), 8 );
        AddTube( m, { x, 0.52f, 0 }, { x, 0.3f, 0 }, 0.064f, 0.056f, TROUSERS, On( Low ), 8 );
        AddTube( m, { x, 0.34f, 0 }, { x, 0.02f, 0 }, 0.066f, 0.06f, LEATHER, On( Low ), 8 );
        AddEllipsoid( m, { x, 0.045f, -0.06f }, { 0.06f, 0.045f, 0.11f }, LEATHER, On( Low ), {}, 4, 8 );
    }
    if ( !bBust )
    {
        AddEllipsoid( m, { 0, 0.95f, 0 }, { 0.18f, 0.09f, 0.12f }, TROUSERS, On( HIPS ) );
        AddSlab( m, { 0, 0.6f, 0.11f }, { 1, 0, 0 }, { 0, 1, 0 },
                 { { -0.16f, 0.38f }, { 0.16f, 0.38f }, { 0.12f, 0 }, { 0, 0.05f }, { -0.12f, 0 } }, 0.03f, COAT, On( HIPS ) );
    }
    AddTube( m, { 0, bBust ? 1.1f : 0.88f, 0 }, { 0, 1.49f, 0 }, bBust ? 0.182f : 0.175f, 0.195f, COAT, On( CHEST ), 12 );
    AddEllipsoid( m, { 0, 1.47f, 0 }, { 0.2f, 0.06f, 0.13f }, COAT, On( CHEST ) );
    AddTube( m, { 0, 1.44f, 0 }, { 0, 1.58f, 0 }, 0.105f, 0.098f, FACING, On( CHEST ), 12 );
    // The bust's coat is cut at its foot: nothing of the figure hangs below it.
    const float fFoot = bBust ? BUST_FOOT : 0.0f;
    // The tunic's front: a narrow piping down the buttons (no plastron: the
    // armies of 1901 wore single-breasted tunics), a row of buttons and the
    // leather waist belt with its brass clasp.
    const float fLow = std::max( 1.02f, fFoot );
    AddSlab( m, { 0, fLow, -0.19f }, { 1, 0, 0 }, { 0, 1, 0 },
             { { -0.012f, 1.46f - fLow }, { 0.012f, 1.46f - fLow }, { 0.012f, 0 }, { -0.012f, 0 } }, 0.012f, FACING, On( CHEST ) );
    for ( int i = 0; i < 6; ++i )
        if ( 1.06f + i * 0.07f > fFoot + 0.02f )
            AddEllipsoid( m, { 0, 1.06f + i * 0.07f, -0.199f }, { 0.013f, 0.013f, 0.008f }, GOLD, On( CHEST ), {}, 3, 6 );
    if ( !bBust )
    {
        AddTube( m, { 0, 0.88f, 0 }, { 0, 0.94f, 0 }, 0.182f, 0.182f, LEATHER, On( CHEST ), 12 );
        AddEllipsoid( m, { 0, 0.91f, -0.183f }, { 0.035f, 0.028f, 0.01f }, GOLD, On( CHEST ) );
    }
    AddUniformHat( m, U.Headgear, HeadCentre + TVec { 0, 0.1f, 0.0f }, 1.25f, HAT, BAND, LEATHER, GOLD, On( HEAD ) );
    return m;
}

// The man who wears a uniform in its portrait: a soldier of 1901, his
// moustache waxed, his hair cut short under the headgear, his neck in the
// collar. Only his head and neck: the uniform's bust covers the rest.
TMesh SoldierHead( std::vector<TMaterial>& Materials )
{
    Materials = {
        { "Skin", { 0.86f, 0.68f, 0.56f, 1 }, 8, "" },
        { "Hair", { 0.27f, 0.18f, 0.11f, 1 }, 6, "" },
        { "Eye", { 0.05f, 0.04f, 0.04f, 1 }, 60, "" },
        { "Lips", { 0.62f, 0.36f, 0.32f, 1 }, 12, "" },
    };
    enum { SKIN, HAIR, EYE, LIPS };
    TMesh m( "SoldierSkin" );
    const auto H = On( HEAD );
    const TVec C = HeadCentre;
    AddTube( m, { 0, 1.42f, 0.005f }, { 0, 1.62f, 0.0f }, 0.064f, 0.06f, SKIN, On( CHEST ), 10 );
    AddEllipsoid( m, C, { 0.098f, 0.122f, 0.112f }, SKIN, H, {}, 10, 14 );
    // The jaw, the short hair behind and above the ears, and the ears.
    AddEllipsoid( m, C + TVec { 0, -0.06f, -0.03f }, { 0.08f, 0.07f, 0.085f }, SKIN, H, {}, 8, 12 );
    AddEllipsoid( m, C + TVec { 0, 0.035f, 0.022f }, { 0.103f, 0.1f, 0.1f }, HAIR, H, {}, 8, 14 );
    for ( float s : { -1.0f, 1.0f } )
    {
        AddEllipsoid( m, C + TVec { s * 0.098f, -0.005f, 0.005f }, { 0.016f, 0.03f, 0.022f }, SKIN, H );
        // Eyes under dark brows.
        AddEllipsoid( m, C + TVec { s * 0.036f, 0.018f, -0.103f }, { 0.011f, 0.011f, 0.007f }, EYE, H, {}, 4, 8 );
        AddEllipsoid( m, C + TVec { s * 0.038f, 0.04f, -0.104f }, { 0.024f, 0.006f, 0.007f }, HAIR, H, { 0, 0, s * 0.12f } );
        // The moustache, its ends turned up.
        AddEllipsoid( m, C + TVec { s * 0.028f, -0.045f, -0.112f }, { 0.032f, 0.011f, 0.012f }, HAIR, H, { 0, 0, s * 0.3f } );
        AddEllipsoid( m, C + TVec { s * 0.058f, -0.034f, -0.104f }, { 0.014f, 0.007f, 0.008f }, HAIR, H, { 0, 0, s * 0.9f } );
    }
    AddEllipsoid( m, C + TVec { 0, -0.012f, -0.118f }, { 0.017f, 0.03f, 0.022f }, SKIN, H, { -0.2f, 0, 0 } );
    AddEllipsoid( m, C + TVec { 0, -0.072f, -0.107f }, { 0.025f, 0.007f, 0.008f }, LIPS, H );
    return m;
}

// A pose: per bone, turns about x, y and z and a move of its joint.
struct TBonePose
{
    float rx = 0, ry = 0, rz = 0;
    TVec Move { 0, 0, 0 };
};
typedef std::vector<std::pair<int, TBonePose>> TPose;
struct TKey
{
    float fSeconds;
    TPose Pose;
};

TMatrix PoseMatrix( int nBone, const TBonePose& p )
{
    // Rows of the turn (z first, then x, then y) for row vectors.
    const TVec X = Turn( { 1, 0, 0 }, { p.rx, p.ry, p.rz } ), Y = Turn( { 0, 1, 0 }, { p.rx, p.ry, p.rz } ),
               Z = Turn( { 0, 0, 1 }, { p.rx, p.ry, p.rz } );
    const TVec T = FigureLocal( nBone ) + p.Move;
    return { X.x, X.y, X.z, 0, Y.x, Y.y, Y.z, 0, Z.x, Z.y, Z.z, 0, T.x, T.y, T.z, 1 };
}

TAnimationSet Animation( const std::string& Name, const std::vector<TKey>& Keys )
{
    TAnimationSet Set { Name, {} };
    for ( int b = 0; b < BONES; ++b )
    {
        TTrackKeys Track { FigureBones[b], {} };
        for ( const TKey& Key : Keys )
        {
            TBonePose Pose;
            for ( const auto& [nBone, BonePose] : Key.Pose )
                if ( nBone == b )
                    Pose = BonePose;
            Track.Keys.push_back( { static_cast<int>( std::lround( Key.fSeconds * 4800 ) ), PoseMatrix( b, Pose ) } );
        }
        Set.Tracks.push_back( Track );
    }
    return Set;
}

// The keys the game plays: "4" standing (the normal mood), "41" to "44" the
// moods from triumph to despair, "45" to "50" the reactions to the turn.
std::vector<std::pair<std::string, std::vector<TKey>>> FigureAnimations()
{
    auto P = []( float rx, float ry, float rz, TVec Move = { 0, 0, 0 } ) { return TBonePose { rx, ry, rz, Move }; };
    const TPose Rest {};
    const TPose Breathe { { CHEST, P( -0.03f, 0, 0 ) }, { HEAD, P( 0.04f, 0, 0.05f ) }, { ARM_UP_L, P( 0, 0, 0.06f ) },
                          { ARM_UP_R, P( 0, 0, -0.06f ) } };
    const TPose ArmsUp { { ARM_UP_L, P( 0, 0, 2.7f ) }, { ARM_UP_R, P( 0, 0, -2.7f ) }, { ARM_LOW_L, P( 0, 0, 0.3f ) },
                         { ARM_LOW_R, P( 0, 0, -0.3f ) }, { HEAD, P( 0.25f, 0, 0 ) } };
    TPose ArmsUpJump = ArmsUp;
    ArmsUpJump.push_back( { HIPS, P( 0, 0, 0, { 0, 0.1f, 0 } ) } );
    ArmsUpJump.push_back( { LEG_LOW_L, P( -0.5f, 0, 0 ) } );
    ArmsUpJump.push_back( { LEG_LOW_R, P( -0.5f, 0, 0 ) } );
    auto Wave = [&]( float a ) {
        return TPose { { ARM_UP_L, P( 0, 0, 2.3f ) }, { ARM_LOW_L, P( 0, 0, 0.4f + a ) }, { HEAD, P( -0.1f, 0, -0.1f ) } };
    };
    auto Worried = [&]( float a ) {
        return TPose { { HEAD, P( -0.1f, a, 0 ) }, { ARM_UP_R, P( 1.0f, 0, -0.35f ) }, { ARM_LOW_R, P( 1.7f, 0, 0 ) },
                       { CHEST, P( -0.05f, 0, 0 ) } };
    };
    auto Despair = [&]( float a ) {
        return TPose { { CHEST, P( -0.35f, 0, 0 ) }, { HEAD, P( -0.3f, a, 0 ) }, { ARM_UP_L, P( 0.7f, 0, 2.2f ) },
                       { ARM_UP_R, P( 0.7f, 0, -2.2f ) }, { ARM_LOW_L, P( 0, 0, 1.6f ) }, { ARM_LOW_R, P( 0, 0, -1.6f ) },
                       { HIPS, P( 0, 0, 0, { 0, -0.06f, 0 } ) }, { LEG_UP_L, P( 0.3f, 0, 0 ) }, { LEG_UP_R, P( 0.3f, 0, 0 ) },
                       { LEG_LOW_L, P( -0.5f, 0, 0 ) }, { LEG_LOW_R, P( -0.5f, 0, 0 ) } };
    };
    auto Shake = [&]( float a ) {
        return TPose { { ARM_UP_R, P( 0.2f, 0, -2.5f ) }, { ARM_LOW_R, P( 0, 0, -0.3f - a ) }, { CHEST, P( -0.15f, 0, 0 ) },
                       { HEAD, P( -0.1f, 0, 0.1f ) } };
    };
    auto Point = [&]( float a ) {
        return TPose { { ARM_UP_L, P( 1.5f, 0, 0.1f + a ) }, { CHEST, P( 0, 0.2f, 0 ) }, { HEAD, P( 0.05f, 0.15f, 0 ) },
                       { ARM_UP_R, P( 0, 0, -0.25f ) }, { ARM_LOW_R, P( 0.8f, 0, -0.6f ) } };
    };
    auto Box = [&]( float l, float r ) {
        return TPose { { ARM_UP_L, P( 0.9f + l, 0, 0.15f ) }, { ARM_LOW_L, P( 1.3f - 1.1f * l, 0, 0 ) },
                       { ARM_UP_R, P( 0.9f + r, 0, -0.15f ) }, { ARM_LOW_R, P( 1.3f - 1.1f * r, 0, 0 ) }, { CHEST, P( -0.12f, 0, 0 ) } };
    };
    auto Clap = [&]( float a ) {
        return TPose { { ARM_UP_L, P( 1.1f, 0, 0.1f ) }, { ARM_UP_R, P( 1.1f, 0, -0.1f ) }, { ARM_LOW_L, P( 0.4f, -a, 0 ) },
                       { ARM_LOW_R, P( 0.4f, a, 0 ) }, { HEAD, P( 0.1f, 0, 0 ) } };
    };
    auto Salute = [&]( float a ) {
        return TPose { { ARM_UP_R, P( 0.3f, 0, -2.0f ) }, { ARM_LOW_R, P( 0, 0, -2.3f ) }, { HEAD, P( -0.1f - a, 0, 0 ) },
                       { CHEST, P( 0.05f, 0, 0 ) } };
    };
    auto Shrug = [&]( float a ) {
        return TPose { { CHEST, P( 0, 0, 0, { 0, 0.03f * a, 0 } ) }, { ARM_UP_L, P( 0, 0, 0.5f * a ) }, { ARM_UP_R, P( 0, 0, -0.5f * a ) },
                       { ARM_LOW_L, P( 1.3f * a, 0, 0 ) }, { ARM_LOW_R, P( 1.3f * a, 0, 0 ) }, { HEAD, P( 0, 0, 0.18f * a ) } };
    };
    return {
        { "4", { { 0, Rest }, { 1.5f, Breathe }, { 3.0f, Rest } } },
        { "41", { { 0, Rest }, { 0.4f, ArmsUp }, { 0.7f, ArmsUpJump }, { 1.0f, ArmsUp }, { 1.3f, ArmsUpJump }, { 1.6f, ArmsUp }, { 2.0f, Rest } } },
        { "42", { { 0, Rest }, { 0.4f, Wave( 0.4f ) }, { 0.7f, Wave( -0.4f ) }, { 1.0f, Wave( 0.4f ) }, { 1.3f, Wave( -0.4f ) }, { 2.0f, Rest } } },
        { "43", { { 0, Rest }, { 0.5f, Worried( 0.3f ) }, { 0.9f, Worried( -0.3f ) }, { 1.3f, Worried( 0.3f ) }, { 1.7f, Worried( 0 ) }, { 2.4f, Rest } } },
        { "44", { { 0, Rest }, { 0.6f, Despair( 0.2f ) }, { 1.2f, Despair( -0.2f ) }, { 1.8f, Despair( 0.2f ) }, { 2.6f, Rest } } },
        { "45", { { 0, Rest }, { 0.3f, Shake( 0 ) }, { 0.5f, Shake( 0.6f ) }, { 0.7f, Shake( 0 ) }, { 0.9f, Shake( 0.6f ) }, { 1.1f, Shake( 0 ) }, { 1.6f, Rest } } },
        { "46", { { 0, Rest }, { 0.4f, Point( 0 ) }, { 0.7f, Point( 0.2f ) }, { 1.0f, Point( -0.1f ) }, { 1.3f, Point( 0.2f ) }, { 2.0f, Rest } } },
        { "47", { { 0, Rest }, { 0.3f, Box( 0, 0 ) }, { 0.5f, Box( 0.6f, 0 ) }, { 0.7f, Box( 0, 0 ) }, { 0.9f, Box( 0, 0.6f ) }, { 1.1f, Box( 0, 0 ) }, { 1.6f, Rest } } },
        { "48", { { 0, Rest }, { 0.3f, Clap( 0.4f ) }, { 0.5f, Clap( 0 ) }, { 0.7f, Clap( 0.4f ) }, { 0.9f, Clap( 0 ) }, { 1.1f, Clap( 0.4f ) }, { 1.6f, Rest } } },
        { "49", { { 0, Rest }, { 0.4f, Salute( 0 ) }, { 0.8f, Salute( 0.15f ) }, { 1.4f, Salute( 0 ) }, { 2.0f, Rest } } },
        { "50", { { 0, Rest }, { 0.4f, Shrug( 1 ) }, { 0.9f, Shrug( 1 ) }, { 1.3f, Shrug( 0.3f ) }, { 1.6f, Shrug( 1 ) }, { 2.2f, Rest } } },
    };
}

// The figures glow a little, so that they keep their colours in a scene
// with no light of its own (the set-up screens' previews).
void Glowing( std::vector<TMaterial>& Materials )
{
    for ( TMaterial& Material : Materials )
        Material.Glow = 0.3f;
}

// A bust stands where the whole figure stands and is as tall: its chest
// from the foot up, grown to the figure's height, so that a portrait
// takes the figure's place on a screen; whatever reaches below the foot
// is cut there. It holds still: its mesh hangs from the root, on no bone.
TMesh AsBust( TMesh m )
{
    for ( TVec& p : m.Positions )
        p = Scale( TVec { p.x, std::max( p.y, BUST_FOOT ) - BUST_FOOT, p.z }, BUST_GROWTH );
    return m;
}

bool WriteFigures( const std::filesystem::path& Folder )
{
    const std::filesystem::path Folders = Folder / "gfx/avatars";
    const std::vector<TBone> Bones = FigureSkin();
    const TFrame Skeleton = FigureFrames( nullptr, nullptr, nullptr );
    std::vector<TAnimationSet> Sets;
    for ( const auto& [Key, Keys] : FigureAnimations() )
        Sets.push_back( Animation( Key, Keys ) );
    for ( const TAvatarLook& Look : figure::Avatars )
    {
        std::vector<TMaterial> Materials;
        const TMesh Mesh = AvatarMesh( Look, Materials, false );
        Glowing( Materials );
        const TFrame Root = FigureFrames( &Mesh, &Materials, &Bones );
        const std::string Name = Lower( Look.pName );
        if ( !WriteFile( Folders / ( Name + ".x" ), Materials, &Root, {} ) )
            return false;
        const TMesh Bust = AsBust( AvatarMesh( Look, Materials, true ) );
        Glowing( Materials );
        const TFrame BustRoot = FigureFrames( &Bust, &Materials, nullptr );
        if ( !WriteFile( Folders / "busts" / ( Name + ".x" ), Materials, &BustRoot, {} ) )
            return false;
        for ( const TAnimationSet& Set : Sets )
            if ( !WriteFile( Folders / "avatars_animation" / ( "a_" + std::string( Look.pName ) + "_" + Set.Name + ".x" ), {},
                             &Skeleton, { Set } ) )
                return false;
    }
    for ( const TUniform& Uniform : Uniforms )
    {
        std::vector<TMaterial> Materials;
        const TMesh Mesh = UniformMesh( Uniform, Materials, false );
        Glowing( Materials );
        const TFrame Root = FigureFrames( &Mesh, &Materials, &Bones );
        const std::string Name = Lower( Uniform.pNation );
        if ( !WriteFile( Folders / ( "uniform_" + Name + ".x" ), Materials, &Root, {} ) )
            return false;
        const TMesh Bust = AsBust( UniformMesh( Uniform, Materials, true ) );
        Glowing( Materials );
        const TFrame BustRoot = FigureFrames( &Bust, &Materials, nullptr );
        if ( !WriteFile( Folders / "busts" / ( "uniform_" + Name + ".x" ), Materials, &BustRoot, {} ) )
            return false;
    }
    {
        // The head that wears each uniform in its portrait.
        std::vector<TMaterial> Materials;
        const TMesh Bust = AsBust( SoldierHead( Materials ) );
        Glowing( Materials );
        const TFrame BustRoot = FigureFrames( &Bust, &Materials, nullptr );
        if ( !WriteFile( Folders / "busts" / "soldier.x", Materials, &BustRoot, {} ) )
            return false;
    }
    for ( const TAnimationSet& Set : Sets )
        if ( !WriteFile( Folders / "clothes_animation" / ( "c_" + Set.Name + ".x" ), {}, &Skeleton, { Set } ) )
            return false;
    return true;
}

} // namespace figure

} // namespace

int main( int argc, char** argv )
{
    const std::filesystem::path Folder = argc > 1 ? argv[1] : PALANDRY_DATA_DIR;
    bool bWritten = WriteArmy( Folder ) && WriteNavy( Folder ) && WriteArrow( Folder ) && WriteAvatar( Folder ) &&
                    WriteArrowTextures( Folder );
    g_nDigits = 4;
    bWritten = bWritten && WritePieces( Folder ) && WriteOrderObjects( Folder ) && figure::WriteFigures( Folder );
    return bWritten ? 0 : 1;
}
