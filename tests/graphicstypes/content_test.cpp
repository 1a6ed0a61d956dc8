// The game's own meshes under data/ (written by tools/meshgen) read back
// with the conventions the engine draws with, and the avatar poses through
// the animation controller and the skinning.
#include <gtest/gtest.h>

#include "graphicstypes/animationcontroller.h"
#include "graphicstypes/skinning.h"
#include "platform/mesh/xfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>
#include <cmath>
#include <string>
#include <functional>
#include <map>

using namespace graphicstypes;

namespace
{

platform::TXFile Read( const char* pPath )
{
    platform::TXFile File;
    std::string Error;
    EXPECT_TRUE( platform::ReadXFile( pPath, File, Error ) ) << pPath << ": " << Error;
    return File;
}

void ForEachFrame( platform::TXFrame& Frame, const std::function<void( platform::TXFrame& )>& Visit )
{
    Visit( Frame );
    for ( platform::TXFrame& Child : Frame.Children )
        ForEachFrame( Child, Visit );
}

TMatrix4 ToMatrix( const platform::TXMatrix& Source )
{
    TMatrix4 M;
    std::copy( Source.m, Source.m + 16, M.m );
    return M;
}

TEST( Content, MarkerMeshesFaceOutwardsClockwise )
{
    for ( const char* pPath : { "gfx/units/army.x", "gfx/units/navy.x", "gfx/arrows/arrow.x", "gfx/avatars/avatar.x" } )
    {
        platform::TXFile File = Read( pPath );
        int nMeshes = 0;
        ForEachFrame( File.Root, [&]( platform::TXFrame& Frame ) {
            for ( const platform::TXMesh& Mesh : Frame.Meshes )
            {
                ++nMeshes;
                ASSERT_EQ( Mesh.Normals.size(), Mesh.Positions.size() );
                EXPECT_EQ( Mesh.Attributes.size(), Mesh.GetTriangleCount() );
                for ( std::size_t t = 0; t < Mesh.GetTriangleCount(); ++t )
                {
                    const float* p[3];
                    for ( int c = 0; c < 3; ++c )
                        p[c] = &Mesh.Positions[Mesh.Indices[t * 3 + c] * 3];
                    const float e1[3] = { p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2] };
                    const float e2[3] = { p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2] };
                    const float n[3] = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0] };
                    const float* pNormal = &Mesh.Normals[Mesh.Indices[t * 3] * 3];
                    // Clockwise seen from the side the normal points to.
                    EXPECT_GT( n[0] * pNormal[0] + n[1] * pNormal[1] + n[2] * pNormal[2], 0 ) << pPath << " triangle " << t;
                    EXPECT_LT( Mesh.Attributes[t], Mesh.Materials.size() );
                }
            }
        } );
        EXPECT_EQ( nMeshes, 1 ) << pPath;
    }
}

// Every piece on the board is drawn, with its reflection, in every moving
// frame of the map: each nation's army and fleet, standing and dislodged,
// keeps within the triangles that let two cores draw a board full of them
// at the map's frame rate.
TEST( Content, EveryPieceKeepsWithinItsTriangles )
{
    const size_t MAX_TRIANGLES = 1200;
    for ( const char* pNation : { "austria", "england", "france", "germany", "italy", "russia", "turkey" } )
        for ( const char* pKind : { "army_", "navy_" } )
            for ( const char* pForm : { ".x", "_dislodged.x" } )
            {
                const std::string Path = std::string( "gfx/units/" ) + pKind + pNation + pForm;
                platform::TXFile File = Read( Path.c_str() );
                size_t nTriangles = 0;
                ForEachFrame( File.Root, [&]( platform::TXFrame& Frame ) {
                    for ( const platform::TXMesh& Mesh : Frame.Meshes )
                        nTriangles += Mesh.GetTriangleCount();
                } );
                EXPECT_GT( nTriangles, 0u ) << Path;
                EXPECT_LE( nTriangles, MAX_TRIANGLES ) << Path;
            }
}

// A colour of a file's material by name, as the file writes it.
std::array<float, 3> MaterialColour( const std::string& Path, const std::string& Name )
{
    std::ifstream In( Path );
    std::stringstream Text;
    Text << In.rdbuf();
    const std::string All = Text.str();
    const std::size_t At = All.find( "Material " + Name + " {" );
    std::array<float, 3> Colour { -1, -1, -1 };
    if ( At != std::string::npos )
        std::sscanf( All.c_str() + All.find( '\n', At ) + 1, " %f;%f;%f;", &Colour[0], &Colour[1], &Colour[2] );
    return Colour;
}

// A nation's colour on the map, by which the map tints its pieces.
std::array<float, 3> NationTint( std::string Nation )
{
    std::ifstream In( "gfx/map/default/colors.txt" );
    std::string Line;
    std::array<float, 3> Tint { -1, -1, -1 };
    Nation[0] = char( std::toupper( Nation[0] ) );
    while ( std::getline( In, Line ) )
        if ( std::sscanf( Line.c_str(), ( " " + Nation + " = { %f %f %f }" ).c_str(), &Tint[0], &Tint[1], &Tint[2] ) == 3 )
            break;
    return Tint;
}

// A piece standing on the board, looked at from the front with its lean
// taken off: the material seen at each point, 400 points to the unit
// across (x) and up, the piece's foot a quarter unit above the bottom.
struct SFrontView
{
    static constexpr float CELL = 0.0025f;
    static constexpr int W = 200, H = 600;
    std::vector<int> Material = std::vector<int>( W * H, -1 );
    int At( int x, int y ) const { return Material[y * W + x]; }
};

SFrontView FrontView( const platform::TXMesh& Mesh )
{
    const size_t nVertices = Mesh.GetVertexCount();
    // The piece leans back about its across axis (x): its up axis is the
    // long axis of its middle in the y-z plane.
    double my = 0, mz = 0, syy = 0, szz = 0, syz = 0;
    int n = 0;
    for ( size_t v = 0; v < nVertices; ++v )
        if ( std::fabs( Mesh.Positions[v * 3] ) < 0.12f )
            my += Mesh.Positions[v * 3 + 1], mz += Mesh.Positions[v * 3 + 2], ++n;
    my /= n, mz /= n;
    for ( size_t v = 0; v < nVertices; ++v )
        if ( std::fabs( Mesh.Positions[v * 3] ) < 0.12f )
        {
            const double dy = Mesh.Positions[v * 3 + 1] - my, dz = Mesh.Positions[v * 3 + 2] - mz;
            syy += dy * dy, szz += dz * dz, syz += dy * dz;
        }
    const double Lean = 0.5 * std::atan2( 2 * syz, syy - szz );
    const float Up[2] = { float( std::cos( Lean ) ), float( std::sin( Lean ) ) };
    // Across, up, and towards the viewer.
    std::vector<std::array<float, 3>> Seen( nVertices );
    for ( size_t v = 0; v < nVertices; ++v )
    {
        const float* p = &Mesh.Positions[v * 3];
        Seen[v] = { p[0] / SFrontView::CELL + SFrontView::W / 2, p[1] * Up[0] + p[2] * Up[1], p[1] * Up[1] - p[2] * Up[0] };
        Seen[v][1] = Seen[v][1] / SFrontView::CELL + 100;
    }
    SFrontView View;
    std::vector<float> Depth( View.Material.size(), -1e9f );
    for ( size_t t = 0; t < Mesh.GetTriangleCount(); ++t )
    {
        const auto& a = Seen[Mesh.Indices[t * 3]];
        const auto& b = Seen[Mesh.Indices[t * 3 + 1]];
        const auto& c = Seen[Mesh.Indices[t * 3 + 2]];
        const float Area = ( b[0] - a[0] ) * ( c[1] - a[1] ) - ( c[0] - a[0] ) * ( b[1] - a[1] );
        if ( std::fabs( Area ) < 1e-6f )
            continue;
        const int x0 = std::max( 0, int( std::min( { a[0], b[0], c[0] } ) ) );
        const int x1 = std::min( SFrontView::W - 1, int( std::max( { a[0], b[0], c[0] } ) ) + 1 );
        const int y0 = std::max( 0, int( std::min( { a[1], b[1], c[1] } ) ) );
        const int y1 = std::min( SFrontView::H - 1, int( std::max( { a[1], b[1], c[1] } ) ) + 1 );
        for ( int y = y0; y <= y1; ++y )
            for ( int x = x0; x <= x1; ++x )
            {
                const float px = x + 0.5f, py = y + 0.5f;
                const float u = ( ( b[0] - px ) * ( c[1] - py ) - ( c[0] - px ) * ( b[1] - py ) ) / Area;
                const float w = ( ( a[0] - px ) * ( b[1] - py ) - ( b[0] - px ) * ( a[1] - py ) ) / Area;
                const float s = 1 - u - w;
                if ( u < 0 || w < 0 || s < 0 )
                    continue;
                const float d = u * a[2] + s * b[2] + w * c[2];
                if ( d > Depth[y * SFrontView::W + x] )
                    Depth[y * SFrontView::W + x] = d, View.Material[y * SFrontView::W + x] = int( Mesh.Attributes[t] );
            }
    }
    return View;
}

// Each army piece on the map wears its nation's headgear of 1901 as the
// uniform of its portraits does. Seen from the front, above the face, the headgear shows the uniform's headgear
// colour as far as the map's tint of the nation lets it, never the
// piece's plain nation colour (the old pieces' plumes and cockades), and
// the spiked helmets end in a point where the other headgear is flat.
TEST( Content, EveryArmyWearsItsNationsHeadgear )
{
    const struct
    {
        const char* pNation;
        bool bSpike;
    } Armies[] = { { "austria", false }, { "england", true }, { "france", false }, { "germany", true },
                   { "italy", false },   { "russia", false }, { "turkey", false } };
    for ( const auto& Army : Armies )
    {
        SCOPED_TRACE( Army.pNation );
        const std::string Nation = Army.pNation;
        const std::array<float, 3> Tint = NationTint( Nation );
        const std::array<float, 3> Hat = MaterialColour( "gfx/avatars/uniform_" + Nation + ".x", "Hat" );
        ASSERT_GE( Tint[0], 0 );
        ASSERT_GE( Hat[0], 0 );
        const platform::TXFile File = Read( ( "gfx/units/army_" + Nation + ".x" ).c_str() );
        ASSERT_EQ( File.Root.Meshes.size(), 1u );
        const platform::TXMesh& Mesh = File.Root.Meshes[0];
        const SFrontView View = FrontView( Mesh );
        const int W = SFrontView::W, H = SFrontView::H;
        // Up the middle: the coat (the longest run of the plain colour), the
        // collar, the face; the headgear is whatever is seen above the face.
        const auto IsPlain = [&]( int m ) {
            const float* c = Mesh.Materials[m].Diffuse;
            return m >= 0 && c[0] == 1 && c[1] == 1 && c[2] == 1;
        };
        std::vector<std::pair<int, int>> Runs;   // material, top row
        for ( int y = 0; y < H; ++y )
            if ( const int m = View.At( W / 2, y ); m >= 0 )
            {
                if ( Runs.empty() || Runs.back().first != m )
                    Runs.push_back( { m, y } );
                Runs.back().second = y;
            }
        size_t nCoat = 0;
        for ( size_t r = 1, nLongest = 0; r < Runs.size(); ++r )
            if ( IsPlain( Runs[r].first ) && size_t( Runs[r].second - Runs[r - 1].second ) > nLongest )
                nCoat = r, nLongest = size_t( Runs[r].second - Runs[r - 1].second );
        ASSERT_LT( nCoat + 2, Runs.size() );
        const int nFaceTop = Runs[nCoat + 2].second;
        std::map<int, int> Counts;
        int nTop = nFaceTop, nWidest = 0, nPlain = 0;
        std::map<int, int> Widths;
        for ( int y = nFaceTop + 1; y < H; ++y )
            for ( int x = W / 2 - int( 0.12f / SFrontView::CELL ); x <= W / 2 + int( 0.12f / SFrontView::CELL ); ++x )
                if ( const int m = View.At( x, y ); m >= 0 )
                {
                    ++Counts[m];
                    ++Widths[y];
                    nTop = std::max( nTop, y );
                    nPlain += IsPlain( m ) ? 1 : 0;
                }
        EXPECT_EQ( nPlain, 0 ) << "points of the headgear in the piece's plain nation colour";
        for ( const auto& [y, nWidth] : Widths )
            nWidest = std::max( nWidest, nWidth );
        ASSERT_GT( nTop, nFaceTop + 10 );
        // A good part of the headgear seen shows the uniform's headgear
        // colour, tinted as the map tints the piece (the rest: its dark
        // outline, the peak, the band, the brass, the back of the head).
        int nAll = 0, nHatColoured = 0;
        for ( const auto& [m, nCount] : Counts )
        {
            float Apart = 0;
            for ( int c = 0; c < 3; ++c )
                Apart = std::max( Apart, std::fabs( Mesh.Materials[m].Diffuse[c] * Tint[c] - std::min( Hat[c], Tint[c] ) ) );
            nAll += nCount;
            nHatColoured += Apart < 0.1f ? nCount : 0;
        }
        EXPECT_GE( 5 * nHatColoured, nAll ) << nHatColoured << " of " << nAll << " points of the headgear in its colour";
        // A spike: a tenth of the headgear's height below its top, the
        // headgear is a point; flat headgear keeps a good part of its width there.
        const int nTenth = nTop - ( nTop - nFaceTop ) / 10;
        const float Share = float( Widths[nTenth] ) / float( nWidest );
        if ( Army.bSpike )
            EXPECT_LT( Share, 0.25f );
        else
            EXPECT_GT( Share, 0.4f );
    }
}

TEST( Content, AvatarWavesItsRightArm )
{
    platform::TXFile Avatar = Read( "gfx/avatars/avatar.x" );
    const platform::TXFile Animations = Read( "gfx/avatars/avatar_animations.x" );
    std::map<std::string, std::shared_ptr<CKeyframedAnimationSet>> Sets;
    for ( const platform::TXAnimationSet& Set : Animations.AnimationSets )
        Sets[Set.Name] = CKeyframedAnimationSet::FromXFile( Set );
    for ( const char* pName : { "4", "45", "46", "47", "48", "49", "50" } )
    {
        ASSERT_TRUE( Sets.count( pName ) ) << pName;
        EXPECT_DOUBLE_EQ( Sets[pName]->GetPeriod(), 1.0 ) << pName;
    }

    // Every frame an output of the controller; the wave played half-way.
    std::map<std::string, TMatrix4> Locals;
    std::map<std::string, TMatrix4> Combined;
    ForEachFrame( Avatar.Root, [&]( platform::TXFrame& Frame ) { Locals[Frame.Name] = ToMatrix( Frame.Transform ); } );
    CAnimationController Controller( static_cast<int>( Locals.size() ), 8, 2, 8 );
    for ( auto& [Name, Matrix] : Locals )
        ASSERT_TRUE( Controller.RegisterAnimationOutput( Name, &Matrix ) );
    Controller.RegisterAnimationSet( Sets["45"] );
    Controller.SetTrackAnimationSet( 0, Sets["45"] );
    Controller.AdvanceTime( 0.5 );
    std::function<void( const platform::TXFrame&, const TMatrix4& )> Combine = [&]( const platform::TXFrame& Frame, const TMatrix4& Parent ) {
        Combined[Frame.Name] = Multiply( Locals[Frame.Name], Parent );
        for ( const platform::TXFrame& Child : Frame.Children )
            Combine( Child, Combined[Frame.Name] );
    };
    Combine( Avatar.Root, TMatrix4() );

    const platform::TXMesh* pMesh = nullptr;
    ForEachFrame( Avatar.Root, [&]( platform::TXFrame& Frame ) {
        if ( !Frame.Meshes.empty() )
            pMesh = &Frame.Meshes[0];
    } );
    ASSERT_TRUE( pMesh );
    CSkin Skin( pMesh->GetVertexCount(), pMesh->Bones.size() );
    std::vector<TMatrix4> Bones;
    std::vector<float> WeightSums( pMesh->GetVertexCount(), 0.0f );
    for ( std::size_t b = 0; b < pMesh->Bones.size(); ++b )
    {
        const platform::TXBone& Bone = pMesh->Bones[b];
        ASSERT_TRUE( Combined.count( Bone.Name ) ) << Bone.Name;
        Bones.push_back( Multiply( ToMatrix( Bone.Offset ), Combined[Bone.Name] ) );
        for ( std::size_t i = 0; i < Bone.Vertices.size(); ++i )
        {
            Skin.AddInfluence( Bone.Vertices[i], static_cast<std::uint32_t>( b ), Bone.Weights[i] );
            WeightSums[Bone.Vertices[i]] += Bone.Weights[i];
        }
    }
    for ( float Sum : WeightSums )
        EXPECT_NEAR( Sum, 1.0f, 1e-5 );
    std::vector<float> Posed( pMesh->Positions.size() );
    Skin.Apply( Bones.data(), pMesh->Positions.data(), Posed.data() );

    // The right hand (the vertices furthest along +x) rises; the feet stay.
    float HandAtRest = -1, HandPosed = -1, LowestPosed = 1e9f;
    std::size_t nHand = 0;
    for ( std::size_t v = 0; v < pMesh->GetVertexCount(); ++v )
        if ( pMesh->Positions[v * 3] > pMesh->Positions[nHand * 3] )
            nHand = v;
    HandAtRest = pMesh->Positions[nHand * 3 + 1];
    HandPosed = Posed[nHand * 3 + 1];
    for ( std::size_t v = 0; v < pMesh->GetVertexCount(); ++v )
        LowestPosed = std::min( LowestPosed, Posed[v * 3 + 1] );
    EXPECT_GT( HandPosed, HandAtRest + 0.2f );
    EXPECT_NEAR( LowestPosed, 0.0f, 1e-5 );
}

} // namespace

// Every nation's hat sits on every avatar's head: the crown of each head
// (its highest point near the middle) reaches the hat's foot, so that no
// hat floats above a head in the game. The figures stand at rest in their
// files (their bones only carry them), so the files' points are where the
// game draws them before any animation.
TEST( Content, EveryHatSitsOnEveryAvatarsHead )
{
    // The highest, or lowest, y of a file's points above the given height
    // within the given distance across the figure's middle line.
    auto Extreme = []( const std::string& Path, float fAbove, float fAcross, bool bHighest ) {
        platform::TXFile File = Read( Path.c_str() );
        float fBest = bHighest ? -1e9f : 1e9f;
        ForEachFrame( File.Root, [&]( platform::TXFrame& Frame ) {
            for ( const platform::TXMesh& Mesh : Frame.Meshes )
                for ( std::size_t v = 0; v < Mesh.GetVertexCount(); ++v )
                {
                    const float x = Mesh.Positions[v * 3], y = Mesh.Positions[v * 3 + 1], z = Mesh.Positions[v * 3 + 2];
                    if ( std::fabs( x ) < fAcross && std::fabs( z ) < fAcross && y > fAbove )
                        fBest = bHighest ? std::max( fBest, y ) : std::min( fBest, y );
                }
        } );
        return fBest;
    };
    for ( const char* pNation : { "austria", "england", "france", "germany", "italy", "russia", "turkey" } )
    {
        // The hat's foot: the lowest of the uniform above the face (the
        // chin strap runs down outside the hat's round).
        const float fHatFoot = Extreme( std::string( "gfx/avatars/uniform_" ) + pNation + ".x", 1.7f, 0.14f, false );
        for ( const char* pAvatar : { "bear", "bull", "dog", "dragon", "eagle", "elephant", "jackal", "lion", "monkey", "owl",
                                      "shark", "snake", "sphinx", "tiger" } )
            EXPECT_GE( Extreme( std::string( "gfx/avatars/" ) + pAvatar + ".x", 1.6f, 0.08f, true ), fHatFoot - 0.005f )
                << pNation << "'s hat floats above the " << pAvatar << "'s head";
    }
}
