#include <gtest/gtest.h>

#include "graphicstypes/animationcontroller.h"
#include "platform/mesh/xfile.h"

#include <cmath>

using namespace graphicstypes;

namespace
{

// A set that moves its one output "Bone" along x from 0 to Distance over
// Seconds (keys at 0 and at the end, 4800 ticks per second).
std::shared_ptr<CKeyframedAnimationSet> Slide( const char* pName, float Distance, double Seconds,
                                               EPlayback Playback = EPlayback::Loop )
{
    auto pSet = std::make_shared<CKeyframedAnimationSet>( pName, 0.0, Playback );
    CKeyframedAnimationSet::TOutput Output;
    Output.Name = "Bone";
    Output.Translations = { { 0.0, { 0, 0, 0 } }, { Seconds * DEFAULT_TICKS_PER_SECOND, { Distance, 0, 0 } } };
    pSet->AddOutput( Output );
    return pSet;
}

struct TRig
{
    TMatrix4 Bone;
    CAnimationController Controller { 4, 4, 2, 16 };

    TRig()
    {
        Controller.RegisterAnimationOutput( "Bone", &Bone );
    }
    float X() const { return Bone.m[12]; }
};

TEST( AnimationSet, PeriodsComeFromTheKeysAndTheTickRate )
{
    platform::TXAnimationSet Source;
    Source.Name = "Walk";
    Source.Animations.resize( 1 );
    Source.Animations[0].FrameName = "Bone";
    Source.Animations[0].Translations = { { 0, { 0, 0, 0 } }, { 9600, { 1, 0, 0 } } };
    // A file without a tick rate counts 4800 ticks per second.
    EXPECT_DOUBLE_EQ( CKeyframedAnimationSet::FromXFile( Source )->GetPeriod(), 2.0 );
    Source.TicksPerSecond = 30;
    EXPECT_DOUBLE_EQ( CKeyframedAnimationSet::FromXFile( Source )->GetPeriod(), 320.0 );
    // The file's duration counts when it is longer than the keys.
    Source.Duration = 12000;
    EXPECT_DOUBLE_EQ( CKeyframedAnimationSet::FromXFile( Source )->GetPeriod(), 400.0 );

    const auto pLoop = Slide( "Loop", 1, 2.0 );
    const auto pOnce = Slide( "Once", 1, 2.0, EPlayback::Once );
    const CKeyframedAnimationSet Empty( "Empty", 4800 );
    const struct
    {
        const CKeyframedAnimationSet* pSet;
        double Position;
        double Expected;
    } Cases[] = {
        { pLoop.get(), 0.5, 0.5 }, { pLoop.get(), 2.5, 0.5 }, { pLoop.get(), -0.001, 1.999 },
        { pOnce.get(), 2.5, 2.0 }, { pOnce.get(), -1.0, 0.0 },
        // A set without keys has no length, and every position is its start.
        { &Empty, 3.0, 0.0 }, { &Empty, -1.0, 0.0 },
    };
    for ( const auto& Case : Cases )
        EXPECT_NEAR( Case.pSet->GetPeriodicPosition( Case.Position ), Case.Expected, 1e-9 )
            << Case.pSet->GetName() << " " << Case.Position;
}

TEST( AnimationSet, SamplesInterpolateBetweenKeys )
{
    CKeyframedAnimationSet Set( "Turn", 1.0 );
    CKeyframedAnimationSet::TOutput Output;
    Output.Name = "Bone";
    const float Half = std::sqrt( 0.5f );
    // A quarter turn about y over one second; keys given out of order.
    Output.Rotations = { { 1.0, { 0, Half, 0, Half } }, { 0.0, { 0, 0, 0, 1 } } };
    Output.Scales = { { 0.0, { 1, 1, 1 } }, { 1.0, { 3, 3, 3 } } };
    Set.AddOutput( Output );
    const TPose Pose = Set.Sample( 0, 0.5 );
    EXPECT_FLOAT_EQ( Pose.Scale[0], 2 );
    // Half-way is an eighth turn: x goes to (cos 45, 0, -sin 45) with row
    // vectors in a left-handed frame.
    const TMatrix4 M = TPose { { 1, 1, 1 }, Pose.Rotation, { 0, 0, 0 } }.ToMatrix();
    EXPECT_NEAR( M( 0, 0 ), Half, 1e-5 );
    EXPECT_NEAR( M( 0, 2 ), -Half, 1e-5 );
    // Before the first key and after the last, the end keys hold.
    EXPECT_FLOAT_EQ( Set.Sample( 0, -1.0 ).Scale[1], 1 );
    EXPECT_FLOAT_EQ( Set.Sample( 0, 5.0 ).Scale[1], 3 );
}

TEST( AnimationController, TracksMoveBySpeedAndBlendByWeight )
{
    TRig Rig;
    ASSERT_TRUE( Rig.Controller.RegisterAnimationSet( Slide( "A", 10, 1.0 ) ) );
    ASSERT_TRUE( Rig.Controller.RegisterAnimationSet( Slide( "B", -10, 1.0 ) ) );
    Rig.Controller.SetTrackAnimationSet( 0, Rig.Controller.GetAnimationSet( 0 ) );
    Rig.Controller.AdvanceTime( 0.25 );
    EXPECT_FLOAT_EQ( Rig.X(), 2.5f );
    Rig.Controller.SetTrackSpeed( 0, 2.0f );
    Rig.Controller.AdvanceTime( 0.25 );
    EXPECT_FLOAT_EQ( Rig.X(), 7.5f );
    // Looping: 1.25 s is a quarter into the second round.
    Rig.Controller.AdvanceTime( 0.25 );
    EXPECT_NEAR( Rig.X(), 2.5f, 1e-4 );
    EXPECT_DOUBLE_EQ( Rig.Controller.GetTime(), 0.75 );

    // A second track, weighted 1 : 3 against the first, at the same place.
    Rig.Controller.SetTrackAnimationSet( 1, Rig.Controller.GetAnimationSet( 1 ) );
    Rig.Controller.SetTrackEnable( 1, true );
    Rig.Controller.SetTrackPosition( 1, 0.25 );
    Rig.Controller.SetTrackWeight( 1, 3.0f );
    Rig.Controller.SetTrackSpeed( 0, 0.0f );
    Rig.Controller.SetTrackSpeed( 1, 0.0f );
    Rig.Controller.AdvanceTime( 0 );
    EXPECT_NEAR( Rig.X(), ( 2.5f * 1 + -2.5f * 3 ) / 4, 1e-4 );

    // Disabled tracks neither move nor count; with none left the output
    // keeps its last matrix.
    Rig.Controller.SetTrackEnable( 1, false );
    Rig.Controller.AdvanceTime( 0 );
    EXPECT_NEAR( Rig.X(), 2.5f, 1e-4 );
    Rig.Controller.SetTrackEnable( 0, false );
    Rig.Bone.m[12] = 42;
    Rig.Controller.AdvanceTime( 1.0 );
    EXPECT_FLOAT_EQ( Rig.X(), 42 );
}

TEST( AnimationController, CrossFadeHandsOverBetweenTracksInOneSecond )
{
    TRig Rig;
    Rig.Controller.RegisterAnimationSet( Slide( "Idle", 0, 1.0 ) );
    Rig.Controller.RegisterAnimationSet( Slide( "Walk", 4, 4.0 ) );
    Rig.Controller.SetTrackAnimationSet( 0, Rig.Controller.GetAnimationSet( 0 ) );
    Rig.Controller.AdvanceTime( 2.0 );

    // The switch the animated meshes make: the old track slows and fades
    // out and is switched off after a second; the new one comes in.
    const double Now = Rig.Controller.GetTime();
    ASSERT_TRUE( Rig.Controller.SetTrackAnimationSet( 1, Rig.Controller.GetAnimationSet( 1 ) ) );
    Rig.Controller.SetTrackSpeed( 1, 0.0f );
    Rig.Controller.SetTrackWeight( 1, 0.0f );
    ASSERT_TRUE( Rig.Controller.KeyTrackEnable( 0, false, Now + 1.0 ) );
    ASSERT_TRUE( Rig.Controller.KeyTrackSpeed( 0, 0.0f, Now, 1.0, ETransition::Linear ) );
    ASSERT_TRUE( Rig.Controller.KeyTrackWeight( 0, 0.0f, Now, 1.0, ETransition::Linear ) );
    ASSERT_TRUE( Rig.Controller.SetTrackEnable( 1, true ) );
    ASSERT_TRUE( Rig.Controller.KeyTrackSpeed( 1, 1.0f, Now, 1.0, ETransition::Linear ) );
    ASSERT_TRUE( Rig.Controller.KeyTrackWeight( 1, 1.0f, Now, 1.0, ETransition::Linear ) );

    Rig.Controller.AdvanceTime( 0.5 );
    TTrackDesc Old, New;
    Rig.Controller.GetTrackDesc( 0, Old );
    Rig.Controller.GetTrackDesc( 1, New );
    EXPECT_TRUE( Old.bEnable );
    EXPECT_FLOAT_EQ( Old.Weight, 0.5f );
    EXPECT_FLOAT_EQ( Old.Speed, 0.5f );
    EXPECT_FLOAT_EQ( New.Weight, 0.5f );
    EXPECT_DOUBLE_EQ( New.Position, 0.25 );
    // Half of Walk at 0.25 s (x = 0.25) and half of Idle (x = 0).
    EXPECT_NEAR( Rig.X(), 0.125f, 1e-5 );

    Rig.Controller.AdvanceTime( 0.5 );
    Rig.Controller.GetTrackDesc( 0, Old );
    Rig.Controller.GetTrackDesc( 1, New );
    EXPECT_FALSE( Old.bEnable );
    EXPECT_FLOAT_EQ( New.Weight, 1.0f );
    EXPECT_FLOAT_EQ( New.Speed, 1.0f );
    EXPECT_EQ( Rig.Controller.GetNumPendingEvents(), 0 );
    EXPECT_NEAR( Rig.X(), 0.75f, 1e-5 );
}

TEST( AnimationController, EventsAndTablesRefuseWhatDoesNotFit )
{
    CAnimationController Controller( 1, 1, 2, 2 );
    TMatrix4 A, B;
    EXPECT_TRUE( Controller.RegisterAnimationOutput( "A", &A ) );
    EXPECT_FALSE( Controller.RegisterAnimationOutput( "B", &B ) );
    EXPECT_FALSE( Controller.RegisterAnimationOutput( "A", nullptr ) );
    EXPECT_TRUE( Controller.RegisterAnimationSet( Slide( "One", 1, 1 ) ) );
    EXPECT_FALSE( Controller.RegisterAnimationSet( Slide( "Two", 1, 1 ) ) );
    EXPECT_EQ( Controller.GetAnimationSet( 1 ), nullptr );
    EXPECT_EQ( Controller.GetAnimationSet( -1 ), nullptr );
    EXPECT_FALSE( Controller.SetTrackEnable( 2, true ) );
    EXPECT_FALSE( Controller.KeyTrackSpeed( 5, 1, 0, 1, ETransition::Linear ) );
    EXPECT_FALSE( Controller.AdvanceTime( -1.0 ) );
    EXPECT_FALSE( Controller.AdvanceTime( std::nan( "" ) ) );

    EXPECT_TRUE( Controller.KeyTrackEnable( 0, false, 5.0 ) );
    EXPECT_TRUE( Controller.KeyTrackPosition( 1, 2.0, 1.0 ) );
    EXPECT_FALSE( Controller.KeyTrackWeight( 0, 0, 1.0, 1.0, ETransition::Linear ) );
    EXPECT_TRUE( Controller.UnkeyAllTrackEvents( 0 ) );
    EXPECT_EQ( Controller.GetNumPendingEvents(), 1 );

    // A position keyed at 1.0 s on an enabled track moves on from there.
    Controller.SetTrackEnable( 1, true );
    Controller.AdvanceTime( 1.5 );
    TTrackDesc Desc;
    Controller.GetTrackDesc( 1, Desc );
    EXPECT_DOUBLE_EQ( Desc.Position, 2.5 );
}

TEST( AnimationController, ClonesPlayOnTheirOwn )
{
    TRig Rig;
    Rig.Controller.RegisterAnimationSet( Slide( "A", 10, 1.0 ) );
    Rig.Controller.SetTrackAnimationSet( 0, Rig.Controller.GetAnimationSet( 0 ) );
    Rig.Controller.KeyTrackSpeed( 0, 3.0f, 1.0, 0.0, ETransition::Linear );
    Rig.Controller.AdvanceTime( 0.1 );

    std::unique_ptr<CAnimationController> pClone = Rig.Controller.Clone( 4, 6, 2, 16 );
    ASSERT_TRUE( pClone );
    EXPECT_EQ( pClone->GetMaxNumAnimationSets(), 6 );
    EXPECT_EQ( pClone->GetNumAnimationSets(), 1 );
    EXPECT_DOUBLE_EQ( pClone->GetTime(), 0.1 );
    EXPECT_EQ( pClone->GetNumPendingEvents(), 1 );
    // Each copy moves its own tracks; both write the shared output.
    pClone->AdvanceTime( 0.2 );
    EXPECT_NEAR( Rig.X(), 3.0f, 1e-4 );
    Rig.Controller.AdvanceTime( 0.1 );
    EXPECT_NEAR( Rig.X(), 2.0f, 1e-4 );
    pClone->AdvanceTime( 1.0 );
    TTrackDesc Desc;
    pClone->GetTrackDesc( 0, Desc );
    EXPECT_FLOAT_EQ( Desc.Speed, 3.0f );

    // A copy too small for what is in use is refused.
    EXPECT_FALSE( Rig.Controller.Clone( 0, 6, 2, 16 ) );
    EXPECT_FALSE( Rig.Controller.Clone( 4, 0, 2, 16 ) );
    EXPECT_FALSE( Rig.Controller.Clone( 4, 6, 2, 0 ) );
}

} // namespace
