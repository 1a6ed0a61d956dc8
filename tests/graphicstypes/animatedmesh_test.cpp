// The animated mesh type and its objects, on the game's own avatar.
#include <gtest/gtest.h>

#include "assertionguard.h"

#include "graphics/animationhandler.h"
#include "platform/render/d3dxmath.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/animatedmeshtype.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphicstypes/readblock.h"

#include <cmath>
#include <memory>

using graphicstypes::TTrackDesc;

namespace
{

const char AVATAR[] = "gfx/avatars/avatar.x";
const char ANIMATIONS[] = "gfx/avatars/avatar_animations.x";

class AnimatedMeshTest : public ::testing::Test
{
protected:
    AnimatedMeshTest() : _pDevice( new render::CRecordingDevice( 64, 64 ) )
    {
        _Textures.SetDevice( _pDevice );
        _Animations.SetDevice( _pDevice, nullptr );
    }
    ~AnimatedMeshTest() override
    {
        _Textures.Clear();
        _pDevice->Release();
    }
    std::unique_ptr<CAnimatedMeshType> Load( const std::string& Block )
    {
        auto pType = std::make_unique<CAnimatedMeshType>( nullptr, &_Animations );
        ReadBlock( *pType, Block );
        pType->Load( _pDevice, _Textures );
        return pType;
    }
    std::unique_ptr<CAnimatedObject> Make( CAnimatedMeshType& Type )
    {
        return std::unique_ptr<CAnimatedObject>( dynamic_cast<CAnimatedObject*>( Type.CreateInstance() ) );
    }

    render::CRecordingDevice* _pDevice;
    CTextureHandler _Textures;
    CAnimationHandler _Animations;
};

TEST_F( AnimatedMeshTest, AvatarLoadsItsHierarchyAndSkin )
{
    auto pType = Load( std::string( "name = \"avatar\" xFile = \"" ) + AVATAR + "\"" );
    ASSERT_TRUE( pType->GetRoot() );
    EXPECT_TRUE( pType->IsAnimated() );
    EXPECT_TRUE( pType->FindFrame( "ArmRight" ) );
    ASSERT_TRUE( pType->GetAnimationController() );
    EXPECT_EQ( pType->GetAnimationController()->GetNumAnimationSets(), 0 );
    // Picking is not offered by the type.
    {
        CExpectAssertions Expected;
        EXPECT_EQ( pType->Intersect( CVector3(), CVector3( 0, 0, 1 ), nullptr, false ), 0.0f );
        EXPECT_TRUE( Expected.Saw( "false" ) );
    }

    auto pObject = Make( *pType );
    ASSERT_TRUE( pObject );
    _pDevice->BeginScene();
    pObject->Render( nullptr, _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    // One draw per material of the skin.
    EXPECT_EQ( _pDevice->GetDrawCount(), 2 );
}

TEST_F( AnimatedMeshTest, ObjectsArePickedOnTheirMeshes )
{
    auto pType = Load( std::string( "xFile = \"" ) + AVATAR + "\"" );
    auto pObject = Make( *pType );
    // Looking at the body from 5 in front of it, and past its side.
    const CMatrix AtBody = d3dx::LookAtLH( CVector3( 0, 0.9f, -5 ), CVector3( 0, 0.9f, 0 ), CVector3( 0, 1, 0 ) );
    EXPECT_NEAR( pObject->HitTest( 0, 0, &AtBody, CVector3( 0, 0, 1 ), nullptr, false ), 5.0f - 0.12f, 1e-3 );
    const CMatrix Beside = d3dx::LookAtLH( CVector3( 3, 0.9f, -5 ), CVector3( 3, 0.9f, 0 ), CVector3( 0, 1, 0 ) );
    EXPECT_EQ( pObject->HitTest( 0, 0, &Beside, CVector3( 0, 0, 1 ), nullptr, false ), -1.0f );
    // Moved 3 to the right, it is hit from there.
    pObject->SetWorldMatrix( d3dx::Translation( 3, 0, 0 ) );
    EXPECT_NEAR( pObject->HitTest( 0, 0, &Beside, CVector3( 0, 0, 1 ), nullptr, false ), 5.0f - 0.12f, 1e-3 );
}

TEST_F( AnimatedMeshTest, OrthographicPicksFollowTheViewsRayInViewUnits )
{
    auto pType = Load( std::string( "xFile = \"" ) + AVATAR + "\"" );
    auto pObject = Make( *pType );
    // The front end's camera: 3.6 before the plane the figures stand on; the
    // picked point is given on the view plane and the ray starts 10 before
    // the camera.
    const CMatrix Front = d3dx::LookAtLH( CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ) );
    pObject->SetWorldMatrix( d3dx::Scaling( 0.5f, 0.5f, 0.5f ) * d3dx::Translation( 1, -0.5f, 0 ) );
    // The distance is the view's, not the half-sized figure's own.
    EXPECT_NEAR( pObject->HitTest( 0, 0, &Front, CVector3( 1, -0.05f, 1 ), nullptr, true ), 10 + 3.6f - 0.12f * 0.5f, 1e-3 );
    EXPECT_EQ( pObject->HitTest( 0, 0, &Front, CVector3( 1.5f, -0.05f, 1 ), nullptr, true ), -1.0f );
    EXPECT_EQ( pObject->HitTest( 0, 0, &Front, CVector3( 1, 0.5f, 1 ), nullptr, true ), -1.0f ) << "above the head";

    // Seen from its side the ray runs along the world's x axis: the figure
    // is hit at its middle and missed beside it.
    pObject->SetWorldMatrix( d3dx::Translation( 0, 0, 0 ) );
    const CMatrix Side = d3dx::LookAtLH( CVector3( -3.6f, 0.9f, 0 ), CVector3( 0, 0.9f, 0 ), CVector3( 0, 1, 0 ) );
    const float fHit = pObject->HitTest( 0, 0, &Side, CVector3( 0, 0, 1 ), nullptr, true );
    EXPECT_GT( fHit, 10.0f );
    EXPECT_LT( fHit, 13.6f );
    EXPECT_EQ( pObject->HitTest( 0, 0, &Side, CVector3( 2, 0, 1 ), nullptr, true ), -1.0f );
}

TEST_F( AnimatedMeshTest, AddedAnimationsGrowTheControllerAndCrossFade )
{
    auto pType = Load( std::string( "xFile = \"" ) + AVATAR + "\"" );
    auto pObject = Make( *pType );
    ASSERT_TRUE( pObject->GetController() );
    ASSERT_TRUE( pObject->SetAnimation( CString( ANIMATIONS ), 0 ) );
    graphicstypes::CAnimationController& Controller = *pObject->GetController();
    EXPECT_EQ( pObject->GetFilesAdded(), 1 );
    EXPECT_EQ( Controller.GetNumAnimationSets(), 7 );
    EXPECT_EQ( Controller.GetMaxNumAnimationSets(), 7 );
    EXPECT_EQ( pObject->GetCurrentTrack(), 1 );
    // The set played is the one numbered by the files added: "45", the wave.
    EXPECT_EQ( Controller.GetTrackAnimationSet( 1 )->GetName(), "45" );
    // The file is read once, by the handler, and its sets are shared.
    EXPECT_EQ( _Animations.GetCount(), 1u );
    auto pOther = Make( *pType );
    ASSERT_TRUE( pOther->SetAnimation( CString( "avatar_animations.x" ), 0 ) );
    EXPECT_EQ( _Animations.GetCount(), 1u );
    EXPECT_EQ( pOther->GetController()->GetAnimationSet( 3 ), Controller.GetAnimationSet( 3 ) );

    // Half-way through the one-second fade both tracks weigh half.
    pObject->AdvanceTime( 0.25 );
    pObject->Update();
    pObject->AdvanceTime( 0.25 );
    pObject->Update();
    TTrackDesc Old, New;
    Controller.GetTrackDesc( 0, Old );
    Controller.GetTrackDesc( 1, New );
    EXPECT_NEAR( New.Weight, 0.5f, 1e-5 );
    EXPECT_NEAR( Old.Weight, 0.5f, 1e-5 );
    // Well into the wave the right arm is turned up.
    pObject->AdvanceTime( 1.0 );
    pObject->Update();
    const auto* pArm = pType->FindFrame( "ArmRight" );
    ASSERT_TRUE( pArm );
    EXPECT_GT( pArm->Transform( 0, 1 ), 0.3f ) << pArm->Transform( 0, 0 ) << " " << pArm->Transform( 0, 1 );

    // An animation file that cannot be read changes nothing.
    {
        CExpectAssertions Expected;
        EXPECT_FALSE( pObject->SetAnimation( CString( "gfx/avatars/none.x" ), 0 ) );
        EXPECT_TRUE( Expected.Saw( "NULL" ) );
    }
    EXPECT_EQ( pObject->GetFilesAdded(), 1 );
}

TEST_F( AnimatedMeshTest, ClockFrameRequestsAndSinglePlays )
{
    auto pType = Load( std::string( "xFile = \"" ) + AVATAR + "\" xAnimationFile = \"" + ANIMATIONS + "\"" );
    auto pObject = Make( *pType );
    // The first step starts the clock at twice the step.
    pObject->AdvanceTime( 0.1 );
    EXPECT_NEAR( pObject->GetAnimationTime(), 0.2f, 1e-6 );
    pObject->AdvanceTime( 0.1 );
    EXPECT_NEAR( pObject->GetAnimationTime(), 0.3f, 1e-6 );
    pObject->Update();
    const double Time = pObject->GetController()->GetTime();
    pObject->SetAnimationTime( 0.3f );
    pObject->Update();
    EXPECT_NEAR( pObject->GetController()->GetTime(), Time, 1e-6 );

    // A frame request of 0 holds the pose just before the set's start.
    pObject->SetFrame( 0 );
    pObject->Update();
    TTrackDesc Desc;
    pObject->GetController()->GetTrackDesc( pObject->GetCurrentTrack(), Desc );
    EXPECT_NEAR( Desc.Position, -0.001, 1e-9 );

    // Set 0 once: switched off after its period.
    pObject = Make( *pType );
    pObject->SetAnimationSet( 0 );
    pObject->GetController()->GetTrackDesc( pObject->GetCurrentTrack(), Desc );
    EXPECT_TRUE( Desc.bEnable );
    EXPECT_DOUBLE_EQ( Desc.Position, 0.0 );
    pObject->AdvanceTime( 1.2 );
    pObject->Update();
    pObject->GetController()->GetTrackDesc( pObject->GetCurrentTrack(), Desc );
    EXPECT_FALSE( Desc.bEnable );
}

TEST_F( AnimatedMeshTest, AHierarchyThatDoesNotLoadDrawsNothing )
{
    CExpectAssertions Expected;
    auto pType = Load( "xFile = \"gfx/avatars/missing.x\"" );
    EXPECT_TRUE( Expected.Saw( "SUCCEEDED( hr )" ) );
    EXPECT_FALSE( pType->GetRoot() );
    auto pObject = Make( *pType );
    ASSERT_TRUE( pObject );
    EXPECT_FALSE( pObject->GetController() );
    EXPECT_FALSE( pObject->SetAnimation( CString( ANIMATIONS ), 0 ) );
    pObject->SetAnimationSet( 0 );
    _pDevice->BeginScene();
    pObject->AdvanceTime( 0.5 );
    pObject->Render( nullptr, _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_EQ( _pDevice->GetDrawCount(), 0 );
}

} // namespace
