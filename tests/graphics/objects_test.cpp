/*
 * Exercises the graphics object tree, placement matrices, camera, lights, scenes and display
 * window through their public calls, comparing results with values worked out by hand. The chain
 * tests share one view of the tree: a parent points at its first child, children are joined by
 * sibling links, and GetParent returns whichever object comes just before in the chain. Matrix
 * tests read the translation from row 3. The scene tests call Update before reading world
 * matrices, because moving an object changes its local matrix first.
 */
#include <gtest/gtest.h>

#include "assertionguard.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#include <numbers>

#include "graphics/camera.h"
#include "graphics/gfxtype.h"
#include "graphics/scene.h"
#include "platform/render/recordingdevice.h"

namespace
{
// Walks the sibling links from the first child. The limit of 10 ends the walk if a faulty link
// makes a loop, so the comparison fails instead of hanging; it must stay above the longest chain a
// test builds, which is 8.
std::vector<CGraphicalObjectInterface*> Chain( CGraphicalObjectInterface& Parent )
{
    std::vector<CGraphicalObjectInterface*> Result;
    for ( CGraphicalObjectInterface* p = Parent.GetFirstChild(); p && Result.size() < 10; p = p->GetNextSibling() )
        Result.push_back( p );
    return Result;
}

// A sprite type with one 4 x 4 frame whose left column is transparent.
class CTestSpriteType : public CGfxType
{
public:
    CPoint GetImageSize() const override { return CPoint( 4, 64 ); }
    // All four bounds are strict, so a point on the left or top edge is outside: with pos.x at
    // 100, x from 101 to 103 is inside while 100 and 104 are not. The 16-bit values widen to int
    // before 4 or 64 is added, so the sum cannot wrap.
    bool Contains( CPoint16 m, CPoint16 pos ) const override
    {
        return uint16_t( pos.x ) < uint16_t( m.x ) && uint16_t( m.x ) < uint16_t( pos.x ) + 4 &&
               uint16_t( pos.y ) < uint16_t( m.y ) && uint16_t( m.y ) < uint16_t( pos.y ) + 64;
    }
    // Column 1 is the first one Contains lets through, since it rejects the left edge itself.
    bool IsTransparentAt( CPoint16 p, uint16_t ) const override { return p.x == 1; }
};

class CTestSprite : public CSpriteBase
{
public:
    // The type is borrowed, not owned, so it must outlive the sprite. The 1024 x 768 size enters
    // the expected translation in the sprite test.
    CTestSprite( CGfxType* pType ) : CSpriteBase( 1024, 768 ), _pType( pType ) {}
    CGfxType* GetType() const override { return _pType; }

private:
    CGfxType* _pType;
};
} // namespace

TEST( GraphicalObject, ChainAttachDetach )
{
    C3dObject Parent, a, b, c;
    a.AttachTo( &Parent );
    b.AttachTo( &Parent );
    c.AttachTo( &Parent );
    EXPECT_EQ( Chain( Parent ), ( std::vector<CGraphicalObjectInterface*>{ &a, &b, &c } ) );

    b.Detach(); // the middle joins first and third
    EXPECT_EQ( Chain( Parent ), ( std::vector<CGraphicalObjectInterface*>{ &a, &c } ) );
    // GetParent on a later child gives the sibling before it, not the object it was attached to;
    // only the first child sees the real parent.
    EXPECT_EQ( c.GetParent(), &a );
    a.Detach(); // the next becomes first child and points at the parent
    EXPECT_EQ( Parent.GetFirstChild(), &c );
    EXPECT_EQ( c.GetParent(), &Parent );
    // Detaching an object that was never attached must be harmless.
    C3dObject Loose;
    Loose.Detach();
    EXPECT_EQ( Loose.GetParent(), nullptr );
}

TEST( GraphicalObject, ReattachingMovesAndCyclesAreRefused )
{
    C3dObject p1, p2, a, b;
    a.AttachTo( &p1 );
    b.AttachTo( &a );
    a.AttachTo( &p2 ); // leaves p1 first, keeps its subtree
    EXPECT_EQ( p1.GetFirstChild(), nullptr );
    EXPECT_EQ( Chain( p2 ), ( std::vector<CGraphicalObjectInterface*>{ &a } ) );
    EXPECT_EQ( a.GetFirstChild(), &b );
    a.AttachTo( &p2 ); // again into the same chain: still once
    EXPECT_EQ( Chain( p2 ), ( std::vector<CGraphicalObjectInterface*>{ &a } ) );
    // Must exist before the refused calls, so that their assertions are caught here and can be
    // looked up with Saw.
    CExpectAssertions Expected;
    p2.AttachTo( &b ); // below itself: refused
    EXPECT_EQ( b.GetFirstChild(), nullptr );
    a.AttachTo( &a );
    EXPECT_EQ( a.GetParent(), &p2 );
    EXPECT_TRUE( Expected.Saw( "pParent != this" ) );
}

TEST( GraphicalObject, DestroyingLeavesChildrenChained )
{
    C3dObject a, b;
    {
        // The inner scope destroys the parent while both children live on. The first child then
        // has nothing before it, but its link to the next one stays.
        C3dObject Parent;
        a.AttachTo( &Parent );
        b.AttachTo( &Parent );
    }
    EXPECT_EQ( a.GetParent(), nullptr );
    EXPECT_EQ( a.GetNextSibling(), &b );
}

// Attaching appends at the end of the parent's chain however that chain
// changed before: a model of every chain is kept beside the objects through
// a long mixed run of attaches, detaches, moves, deleted children and a
// parent deleted under its children.
TEST( GraphicalObject, AttachingAppendsAfterEveryKindOfChange )
{
    constexpr size_t KIDS = 8;
    C3dObject p0, p1;
    auto pP2 = std::make_unique<C3dObject>();
    std::vector<std::unique_ptr<C3dObject>> Kids;
    for ( size_t i = 0; i < KIDS; ++i )
        Kids.push_back( std::make_unique<C3dObject>() );
    // Chains 0 to 2 belong to the parents; chain 3 is what a deleted parent left.
    std::vector<CGraphicalObjectInterface*> Model[4];
    // Looks the parent up on every call, because pP2 is replaced during the run and a stored
    // pointer would go stale.
    auto Parent = [&]( size_t j ) -> CGraphicalObjectInterface* { return j == 0 ? &p0 : j == 1 ? &p1 : pP2.get(); };
    auto Forget = [&]( CGraphicalObjectInterface* p ) {
        for ( auto& Chain : Model )
            std::erase( Chain, p );
    };
    // The fixed seed makes every run take the same steps, so a reported step number can be
    // reproduced. Unsigned arithmetic wraps by definition, and the upper bits are used because the
    // low bits of such a generator repeat quickly.
    uint32_t nSeed = 12345;
    auto Next = [&]( uint32_t n ) {
        nSeed = nSeed * 1103515245u + 12345u;
        return ( nSeed >> 16 ) % n;
    };
    for ( int nStep = 0; nStep < 2000; ++nStep )
    {
        const size_t k = Next( KIDS );
        // Three of the eight values detach, remake or delete a parent; the other five attach,
        // which keeps the chains populated.
        switch ( Next( 8 ) )
        {
        case 0: // detached
            Kids[k]->Detach();
            Forget( Kids[k].get() );
            break;
        case 1: // deleted and made again
            // The model must drop the old address before the child is replaced, as get() returns a
            // different one afterwards.
            Forget( Kids[k].get() );
            Kids[k] = std::make_unique<C3dObject>();
            break;
        case 2: // the third parent deleted under its children
            // The model has room for one orphaned chain. Another parent may be deleted only once
            // detaches, deletions and moves have emptied it.
            if ( !Model[3].empty() )
                break;
            pP2 = std::make_unique<C3dObject>();
            // Model[3] is empty here, so the swap also leaves the new third parent with an empty
            // chain.
            Model[3].swap( Model[2] );
            break;
        default:
        {
            const size_t j = Next( 3 );
            Kids[k]->AttachTo( Parent( j ) );
            // Forgetting before appending models a move to the end, even within the same chain:
            // attaching a again to a, b, c gives b, c, a.
            Forget( Kids[k].get() );
            Model[j].push_back( Kids[k].get() );
        }
        }
        for ( size_t j = 0; j < 4; ++j )
        {
            const std::vector<CGraphicalObjectInterface*>& Expected = Model[j];
            if ( j < 3 )
            {
                // Chain needs a parent to start from, so the orphaned chain is checked only
                // through the links below.
                ASSERT_EQ( Chain( *Parent( j ) ), Expected ) << "step " << nStep << ", parent " << j;
            }
            for ( size_t i = 0; i < Expected.size(); ++i )
            {
                CGraphicalObjectInterface* pBefore =
                    i > 0 ? Expected[i - 1] : ( j < 3 ? Parent( j ) : nullptr );
                ASSERT_EQ( Expected[i]->GetParent(), pBefore ) << "step " << nStep << ", chain " << j;
                ASSERT_EQ( Expected[i]->GetNextSibling(), i + 1 < Expected.size() ? Expected[i + 1] : nullptr );
            }
        }
    }
}

TEST( GraphicalObject, ColourSetsTransparencyAndNullObjectIsInert )
{
    CMeshObject Mesh( nullptr );
    // Any alpha below 1 is meant to count as transparent, so 0.99 sits just under the limit;
    // setting alpha 1 afterwards must clear the state again.
    Mesh.SetColor( CColor( 1, 1, 1, 0.99f ), false );
    EXPECT_TRUE( Mesh.IsTransparent() );
    EXPECT_FALSE( Mesh.GetColorMode() );
    Mesh.SetColor( CColor( 1, 1, 1, 1 ), true );
    EXPECT_FALSE( Mesh.IsTransparent() );

    CGraphicalObject* pNull = GetNullGraphicalObject();
    C3dObject Parent;
    // Show, AttachTo and SetColor are called first so that the checks below prove they had no
    // effect.
    pNull->Show();
    pNull->AttachTo( &Parent );
    pNull->SetColor( CColor( 0, 0, 0, 0 ), false );
    EXPECT_FALSE( pNull->IsVisible() );
    EXPECT_FALSE( pNull->IsInView( nullptr ) );
    EXPECT_EQ( Parent.GetFirstChild(), nullptr );
    EXPECT_TRUE( pNull->GetColor().IsFullWhite() );
    EXPECT_EQ( pNull->GetLocalMatrix(), CMatrix() );
}

TEST( Placement, ThreeDimensionalMatrices )
{
    C3dObject o;
    o.SetTransform( 0, 0, 0, CVector3( 1, 2, 3 ) );
    EXPECT_EQ( o.GetLocalMatrix().Row( 3 ), CVector4( 1, 2, 3, 1 ) );
    // A quarter turn in radians. The translation in row 3 must survive both this and the later
    // scaling, so neither may act about the world origin.
    o.RotateXYZ( 0, 0, std::numbers::pi_v<float> / 2 );
    EXPECT_NEAR( o.GetLocalMatrix().m[0][1], 1.0f, 1e-6f ); // x axis onto y
    EXPECT_NEAR( o.GetLocalMatrix().m[0][0], 0.0f, 1e-6f );
    EXPECT_EQ( o.GetLocalMatrix().Row( 3 ), CVector4( 1, 2, 3, 1 ) );
    o.Scale( 2 );
    EXPECT_NEAR( o.GetLocalMatrix().m[0][1], 2.0f, 1e-6f );
    EXPECT_EQ( o.GetLocalMatrix().Row( 3 ), CVector4( 1, 2, 3, 1 ) );
    o.SetHighlightColor( 0xFF00FF00 );
    EXPECT_EQ( o.GetHighlightColor(), 0xFF00FF00u );
}

TEST( Placement, SpritePositionAndOpaquePixelHit )
{
    CTestSpriteType Type;
    CTestSprite Sprite( &Type );
    Sprite.SetPosition( CPoint( 100, 50 ) );
    // x is 100 - 1024 / 2 = -412. y is flipped and allows for the image height: 768 / 2 - 50 - 64
    // = 270.
    EXPECT_EQ( Sprite.GetLocalMatrix().Row( 3 ), CVector4( -412, 270, -1, 1 ) );
    // No scene updates this sprite, so its world matrix is set by hand.
    Sprite.SetWorldMatrix( Sprite.GetLocalMatrix() );
    EXPECT_FLOAT_EQ( Sprite.GetPosition().x, 100 );
    EXPECT_FLOAT_EQ( Sprite.GetPosition().y, 50 );
    // Unlike the 3D object above, a sprite ignores the highlight colour and keeps reporting 0.
    Sprite.SetHighlightColor( 5 );
    EXPECT_EQ( Sprite.GetHighlightColor(), 0u );

    struct
    {
        float x, y, fExpected;
    } Cases[] = { { 102, 60, 1.0f }, { 101, 60, 0.0f } /* transparent column */, { 100, 60, 0.0f } /* left edge */,
                  { 102, 50, 0.0f } /* top edge */, { 105, 60, 0.0f } };
    for ( const auto& Case : Cases )
        EXPECT_EQ( Sprite.HitTest( Case.x, Case.y, nullptr, CVector3(), nullptr, false ), Case.fExpected )
            << Case.x << "," << Case.y;
}

TEST( Camera, ZoomLookAndProjection )
{
    CCamera Camera( false, std::numbers::pi_v<float> / 4, 4.0f / 3.0f, 1, 100 );
    const CMatrix View = Camera.GetViewMatrix();
    const CVector4 Eye = View.Transform( 5, 0, 5, 1 );
    EXPECT_NEAR( Eye.x, 0, 1e-5f );
    EXPECT_NEAR( Eye.z, 0, 1e-5f );

    const CVector3 Home( 0, 10, -10 ), Origin;
    Camera.SetEye( &Home );
    Camera.SetLookAt( &Origin );
    Camera.Zoom( 0.5f );
    // The factor applies to the eye as set, not to the last zoomed one: two calls with 0.5 give
    // (0, 5, -5), not (0, 2.5, -2.5), and a factor of 1 restores it.
    Camera.Zoom( 0.5f );
    EXPECT_EQ( Camera.GetEye(), CVector3( 0, 5, -5 ) );
    Camera.Zoom( 1 );
    EXPECT_EQ( Camera.GetEye(), Home );
    const CVector3 Zero;
    // A zero direction must leave the look-at point alone.
    Camera.Look( &Zero );
    EXPECT_EQ( Camera.GetLookAt(), Origin );

    Camera.SetProjection( true, 4, 3 );
    const CMatrix& P = Camera.GetProjectionMatrix();
    EXPECT_FLOAT_EQ( P.m[0][0], 0.5f );
    EXPECT_FLOAT_EQ( P.m[1][1], 2.0f / 3.0f );
    // The expected depth terms fit a range from -40 to 40, not the 1 to 100 given above: 1 / 80 =
    // 0.0125, and 40 / 80 = 0.5 maps the middle to half depth.
    EXPECT_FLOAT_EQ( P.m[2][2], 0.0125f );
    EXPECT_FLOAT_EQ( P.m[3][2], 0.5f );
    Camera.SetAspect( 2 );
    // The perspective projection takes its shape from the aspect, so the zero sizes do not matter;
    // with aspect 2 the horizontal scale is half the vertical one.
    Camera.SetProjection( false, 0, 0 );
    EXPECT_FLOAT_EQ( Camera.GetProjectionMatrix().m[0][0] * 2, Camera.GetProjectionMatrix().m[1][1] );
}

TEST( Light, DefaultsAndShadowMatrices )
{
    CLight Light;
    EXPECT_EQ( Light.GetLight().Type, render::LIGHT_SPOT );
    EXPECT_FALSE( Light.IsVisible() );
    Light.SetDiffuse( 0.2f, 0.4f, 0.6f, 0.8f );
    EXPECT_FLOAT_EQ( Light.GetLight().Diffuse.a, 0.8f );
    Light.SetDirection( 0, -1, 0 );
    // Must follow SetDirection, since the shadow view depends on it: for a light pointing straight
    // down, the eye lies 15 units up, against the direction.
    Light.UpdateShadowMatrices();
    EXPECT_FLOAT_EQ( Light.GetShadowProjectionMatrix().m[0][0], 2.0f / 22.0f );
    EXPECT_FLOAT_EQ( Light.GetShadowProjectionMatrix().m[1][1], 2.0f / 22.0f );
    // The eye at (0, 15, 0) maps to the view origin.
    const CVector4 Eye = Light.GetShadowViewMatrix().Transform( 0, 15, 0, 1 );
    EXPECT_NEAR( Eye.x, 0, 1e-5f );
    EXPECT_NEAR( Eye.y, 0, 1e-5f );
    EXPECT_NEAR( Eye.z, 0, 1e-5f );
}

TEST( Scene, WorldMatricesAndRemoval )
{
    CScene Scene;
    auto* a = new C3dObject;
    auto* b = new C3dObject;
    a->Translate( CVector3( 1, 0, 0 ) );
    b->Translate( CVector3( 0, 2, 0 ) );
    Scene.AddObject( a );
    Scene.AddObject( b );
    C3dObject Child;
    Child.Translate( CVector3( 0, 0, 3 ) );
    Child.AttachTo( a );
    Scene.Update();
    EXPECT_EQ( a->GetWorldMatrix(), a->GetLocalMatrix() );
    // The parent's (1, 0, 0) and the child's own (0, 0, 3) add up.
    EXPECT_EQ( Child.GetWorldMatrix().Row( 3 ), CVector4( 1, 0, 3, 1 ) );
    Child.Detach();

    Scene.RemoveObject( b );
    b->Translate( CVector3( 0, 2, 0 ) );
    Scene.Update();
    // The removed object keeps the world matrix of the first Update, as the second no longer
    // reaches it. The test now owns it and deletes it.
    EXPECT_EQ( b->GetWorldMatrix().Row( 3 ), CVector4( 0, 2, 0, 1 ) );
    EXPECT_EQ( Scene.GetObjects().GetSize(), 1 );
    delete b;

    CFlatScene Flat;
    auto* f = new C3dObject;
    f->Translate( CVector3( 1, 1, 1 ) );
    Flat.AddObject( f );
    Flat.Update();
    Flat.ClearObjects();
    // A flat scene's Update leaves world matrices untouched, and its ClearObjects keeps the object
    // in the list.
    EXPECT_EQ( f->GetWorldMatrix(), CMatrix() );
    EXPECT_EQ( Flat.GetObjects().GetSize(), 1 );
}

TEST( Scene, LightsTakeIndicesWithoutGapsAndLeaveWhenDeleted )
{
    render::CRecordingDevice Device( 64, 64 );
    CScene Scene;
    CLight a, b, c;
    a.Show();
    c.Show();
    Scene.AddLight( &a );
    Scene.AddLight( &b );
    Scene.AddLight( &c );
    EXPECT_EQ( Scene.ApplyLights( &Device ), 2 );
    EXPECT_EQ( Device.Calls( "SetLight" ), ( std::vector<std::string>{ "SetLight 0", "SetLight 1" } ) );
    const auto Enables = Device.Calls( "LightEnable" );
    // The first light takes one call. The hidden one switches index 1 off without using it up, the
    // third switches the same index on, and indices 2 to 7 are switched off: 1 + 1 + 1 + 6 = 9.
    ASSERT_EQ( Enables.size(), 9u );
    EXPECT_EQ( Enables[1], "LightEnable 1 0" );
    EXPECT_EQ( Enables[2], "LightEnable 1 1" );
    EXPECT_EQ( Enables.back(), "LightEnable 7 0" );

    {
        auto* pGone = new CLight;
        Scene.AddLight( pGone );
        delete pGone; // the scene forgets it
    }
    EXPECT_EQ( Scene.GetLights().GetSize(), 3 );
    CScene Empty;
    EXPECT_EQ( Empty.ApplyLights( &Device ), 0 );
}

TEST( DisplayWindow, ViewportAndPlane )
{
    const CVector3 Eye( 0, 0, -3.6f ), At, Up( 0, 1, 0 );
    CDisplayWindow Window( CRect16( CPoint16( 10, 20 ), CPoint16( 400, 300 ) ), &Eye, &At, &Up, true, 4, 3, 10, -10,
                           true );
    EXPECT_EQ( Window.GetY(), 20 );
    EXPECT_EQ( Window.GetCamera()->GetEye(), Eye );
    // Points are relative to the window, not the screen. The 4 x 3 view is centred on the origin
    // with y upwards, so the top left corner is (-4 / 2, 3 / 2).
    EXPECT_EQ( Window.ScreenToPlane( CPoint16( 0, 0 ) ), CVector3( -2, 1.5f, 0 ) );
    EXPECT_EQ( Window.ScreenToPlane( CPoint16( 400, 300 ) ), CVector3( 2, -1.5f, 0 ) );
    EXPECT_EQ( Window.ScreenToPlane( CPoint16( 200, 150 ) ), CVector3( 0, 0, 0 ) );
    // Contains takes screen coordinates and includes the far edge: 10 + 400 = 410 is inside, 411
    // is not.
    EXPECT_TRUE( Window.Contains( 410, 320 ) );
    EXPECT_FALSE( Window.Contains( 411, 320 ) );
}
