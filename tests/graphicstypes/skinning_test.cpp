#include <gtest/gtest.h>

#include "graphicstypes/animationcontroller.h"
#include "graphicstypes/skinning.h"

#include <cmath>

using namespace graphicstypes;

namespace
{

TMatrix4 Translation( float x, float y, float z )
{
    TMatrix4 M;
    M( 3, 0 ) = x;
    M( 3, 1 ) = y;
    M( 3, 2 ) = z;
    return M;
}

// A two-bone arm along +x: the root bone at the origin, the forearm bone at
// x = 1. Vertices at x = 0, 1 (shared half and half) and 2.
TEST( Skinning, TwoBonesPoseTheirVerticesByWeight )
{
    const float Positions[] = { 0, 0, 0, 1, 0, 0, 2, 0, 0, 5, 5, 5 };
    const float Normals[] = { 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1 };
    CSkin Skin( 4, 2 );
    Skin.AddInfluence( 0, 0, 1.0f );
    Skin.AddInfluence( 1, 0, 0.5f );
    Skin.AddInfluence( 1, 1, 0.5f );
    Skin.AddInfluence( 2, 1, 1.0f );
    // Out of range and zero influences are left out; vertex 3 keeps its place.
    Skin.AddInfluence( 9, 0, 1.0f );
    Skin.AddInfluence( 3, 7, 1.0f );
    Skin.AddInfluence( 3, 0, 0.0f );
    EXPECT_EQ( Skin.GetMaxInfluences(), 2u );

    // The forearm turned a quarter about z (x goes to y), at the elbow.
    TMatrix4 Turn;
    Turn( 0, 0 ) = 0;
    Turn( 0, 1 ) = 1;
    Turn( 1, 0 ) = -1;
    Turn( 1, 1 ) = 0;
    const TMatrix4 Bones[2] = { TMatrix4(), Multiply( Multiply( Translation( -1, 0, 0 ), Turn ), Translation( 1, 0, 0 ) ) };
    float Out[12], OutNormals[12];
    Skin.Apply( Bones, Positions, Out, Normals, OutNormals );
    const float Expected[12] = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 5, 5, 5 };
    for ( int i = 0; i < 12; ++i )
        EXPECT_NEAR( Out[i], Expected[i], 1e-5 ) << i;
    // The shared vertex's normal is the unit half-way of up and left.
    EXPECT_NEAR( OutNormals[3], -std::sqrt( 0.5f ), 1e-5 );
    EXPECT_NEAR( OutNormals[4], std::sqrt( 0.5f ), 1e-5 );
    EXPECT_NEAR( OutNormals[8 - 1], 0, 1e-5 );
    EXPECT_FLOAT_EQ( OutNormals[11], 1 );
}

TEST( Skinning, MoreBonesThanAShaderPaletteStillPose )
{
    const std::size_t nBones = 300;
    std::vector<float> Positions( nBones * 3, 0.0f );
    CSkin Skin( nBones, nBones );
    std::vector<TMatrix4> Bones( nBones );
    for ( std::size_t b = 0; b < nBones; ++b )
    {
        Skin.AddInfluence( static_cast<std::uint32_t>( b ), static_cast<std::uint32_t>( b ), 1.0f );
        Bones[b] = Translation( static_cast<float>( b ), 0, 0 );
    }
    std::vector<float> Out( Positions.size() );
    Skin.Apply( Bones.data(), Positions.data(), Out.data() );
    EXPECT_FLOAT_EQ( Out[299 * 3], 299.0f );
}

// A skinned two-bone mesh half-way through a one-second cross-fade from a
// set that holds the forearm straight to one that turns it a quarter.
TEST( Skinning, TwoBoneMeshHalfWayThroughACrossFade )
{
    TMatrix4 Root, Forearm = Translation( 1, 0, 0 );
    CAnimationController Controller( 2, 2, 2, 8 );
    Controller.RegisterAnimationOutput( "Root", &Root );
    Controller.RegisterAnimationOutput( "Forearm", &Forearm );
    auto Pose = [&]( const char* pName, TQuaternion Rotation ) {
        auto pSet = std::make_shared<CKeyframedAnimationSet>( pName, 0.0 );
        CKeyframedAnimationSet::TOutput Output;
        Output.Name = "Forearm";
        Output.Rotations = { { 0.0, Rotation }, { 4800.0, Rotation } };
        Output.Translations = { { 0.0, { 1, 0, 0 } }, { 4800.0, { 1, 0, 0 } } };
        pSet->AddOutput( Output );
        Controller.RegisterAnimationSet( pSet );
        return pSet;
    };
    const float Half = std::sqrt( 0.5f );
    Controller.SetTrackAnimationSet( 0, Pose( "Straight", { 0, 0, 0, 1 } ) );
    Controller.SetTrackAnimationSet( 1, Pose( "Bent", { 0, 0, Half, Half } ) );
    Controller.SetTrackWeight( 1, 0.0f );
    Controller.SetTrackEnable( 1, true );
    Controller.KeyTrackWeight( 0, 0.0f, 0.0, 1.0, ETransition::Linear );
    Controller.KeyTrackWeight( 1, 1.0f, 0.0, 1.0, ETransition::Linear );
    Controller.AdvanceTime( 0.5 );

    // Bone matrices: offset (into the bone's space) times the combined
    // matrix (the forearm hangs under the root).
    const TMatrix4 Bones[2] = { Root, Multiply( Translation( -1, 0, 0 ), Multiply( Forearm, Root ) ) };
    const float Hand[3] = { 2, 0, 0 };
    float Out[3];
    CSkin Skin( 1, 2 );
    Skin.AddInfluence( 0, 1, 1.0f );
    Skin.Apply( Bones, Hand, Out );
    // Half-way the forearm is turned an eighth: the hand sits at the elbow
    // plus (cos 45, sin 45).
    EXPECT_NEAR( Out[0], 1 + Half, 1e-4 );
    EXPECT_NEAR( Out[1], Half, 1e-4 );
    EXPECT_NEAR( Out[2], 0, 1e-4 );
}

} // namespace
