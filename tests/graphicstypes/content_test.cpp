// The game's own meshes under data/ (written by tools/meshgen) read back
// with the conventions the engine draws with, and the avatar poses through
// the animation controller and the skinning.
#include <gtest/gtest.h>

#include "graphicstypes/animationcontroller.h"
#include "graphicstypes/skinning.h"
#include "platform/mesh/xfile.h"

#include <algorithm>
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
