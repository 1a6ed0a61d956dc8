/*
 * Drives CGraphics headless against a recording device that keeps render states, a log of calls, a
 * readable back buffer and readable vertex memory, so a test can check what reached the device as
 * well as what a method returned. The fixture installs the type factory, makes the device and the
 * settings, and hands both to the graphics object under test. Types come in as script text through
 * ReadText or are made directly, objects are then created from them, and rendering or picking runs
 * on the result. Failures that the code reports by assertion are caught by a guard that is asked
 * afterwards for the text it saw. Order matters in many cases: the sprite layer is rendered before
 * sprites are picked, and the device log is cleared just before the calls that are to be counted.
 */
#include <gtest/gtest.h>

#include "application/graphicssettings.h"
#include "assertionguard.h"

#include <algorithm>

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/textlexer.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/graphicsfixture.h"

using namespace testtypes;

namespace
{
// Builds the body of an objectTypes block, one meshType entry a line, numbered from nFirst to
// nFirst + nCount - 1. BoxTypes( 100, 18 ) gives Box100 to Box117, so it continues BoxTypes( 0,
// 100 ) without repeating a name, while calling it twice with the same range makes duplicates on
// purpose.
std::string BoxTypes( int nFirst, int nCount, const char* pPrefix = "Box" )
{
    std::string Text;
    for ( int i = nFirst; i < nFirst + nCount; ++i )
        Text += std::string( "    meshType = { name = \"" ) + pPrefix + std::to_string( i ) + "\" }\n";
    return Text;
}

// Feeds script text to the graphics object as if it came from a file. The memory file reads the
// blob through a pointer, so the blob is declared before the parser and is destroyed after it.
void ReadText( CGraphics& Graphics, const std::string& Text )
{
    CBlob Blob;
    Blob.Append( Text.data(), int( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    Graphics.Read( Parser );
}

class GraphicsTest : public ::testing::Test
{
protected:
    // The factory is static, shared by all graphics objects, so it has to be in place before a
    // test reads types and is taken away again afterwards, so that it does not carry over into the
    // next test.
    void SetUp() override { CGraphics::SetTypeFactory( Factory ); }
    void TearDown() override { CGraphics::SetTypeFactory( nullptr ); }

    // The device stays alive as long as the graphics object holds it.
    std::unique_ptr<CGraphics> Make( uint32_t w = 1024, uint32_t h = 768 )
    {
        _pDevice = new render::CRecordingDevice( w, h );
        // The graphics object takes its pixel size from the settings and not from the device, so
        // both are given the same size here.
        _Settings.SetSize( CPoint( int( w ), int( h ) ) );
        return std::make_unique<CGraphics>( _pDevice, &_Settings );
    }

    CDataFolder _Folder;
    CGraphicsSettings _Settings;
    // Not owned by the fixture. It is valid only while the graphics object that was given the
    // device is alive, and it is replaced each time a test makes another device.
    render::CRecordingDevice* _pDevice = nullptr;
};

// A 3D or 2D object whose hit test answers a fixed value.
class CFixedHit : public C3dObject
{
public:
    // Shows itself at once, because a hidden object is left out of picking and its hit test would
    // not count.
    explicit CFixedHit( float f, float fDepth = 0 ) : _f( f ), _fDepth( fDepth ) { Show(); }
    float HitTest( float, float, const CMatrix*, CVector3, CVector3*, bool ) override { return _f; }
    float GetDepth() const override { return _fDepth; }

private:
    float _f, _fDepth;
};

// Counts its activations instead of setting a flag, so a test can tell a pick repeated in a later
// call from one that happened once, and can see that a widget was left alone.
struct SWidget : CPickTarget
{
    int nActivations = 0;
    void Activate() override { ++nActivations; }
};
} // namespace

// Checks what the constructor alone leaves on the device, before anything is loaded or drawn.
TEST_F( GraphicsTest, CreationSetsStatesGammaAndShadows )
{
    auto pGraphics = Make();
    EXPECT_EQ( _pDevice->GetState( render::RS_ALPHABLENDENABLE ), 1u );
    EXPECT_EQ( _pDevice->GetState( render::RS_CULLMODE ), uint32_t( render::CULL_NONE ) );
    EXPECT_EQ( _pDevice->GetState( render::RS_FILLMODE ), uint32_t( render::FILL_SOLID ) );
    render::SGammaRamp Ramp;
    _pDevice->GetGammaRamp( Ramp );
    // With a factor of 1 entry i is i * 65535 / 255 = i * 257, so the ramp climbs from 0 to
    // exactly 65535 at entry 255.
    EXPECT_EQ( Ramp.red[1], 257 );
    EXPECT_EQ( Ramp.blue[255], 65535 );
    EXPECT_TRUE( pGraphics->AreShadowsAvailable() );

    // A null device makes the constructor throw a pointer. The catcher owns it, so it is kept
    // outside the try block, checked, and then deleted.
    CD3DException* pThrown = nullptr;
    try
    {
        CGraphics Without( nullptr, &_Settings );
    }
    catch ( CD3DException* pException )
    {
        pThrown = pException;
    }
    ASSERT_NE( pThrown, nullptr );
    delete pThrown;
}

// Uses a device of its own instead of Make, because the adapter modes and the settings must be
// filled in before the constructor reads them.
TEST_F( GraphicsTest, CreationReadsTheGameSettingsAndRecordsTheAdapterModes )
{
    _pDevice = new render::CRecordingDevice( 1024, 768 );
    _pDevice->SetAdapterModes( { { 800, 600, 60 }, { 1024, 768, 60 }, { 1024, 768, 75 }, { 1024, 768, 85 },
                                 { 1280, 1024, 59 } } );
    _Settings.SetSize( CPoint( 1280, 960 ) );
    _Settings.SetGamma( 95.0f );
    _Settings.SetShadows( false );
    CGraphics Graphics( _pDevice, &_Settings );
    EXPECT_EQ( Graphics.GetGraphicsSettings(), &_Settings );
    // The interface is laid out in 1.25 times larger units at 960 lines.
    EXPECT_EQ( Graphics.GetPixelSize(), CPoint( 1280, 960 ) );
    // The size comes from the settings, not from the 1024 x 768 device: 960 / 768 = 1.25, and 1280
    // / 1.25 = 1024 interface units across.
    EXPECT_FLOAT_EQ( Graphics.GetInterfaceScale(), 1.25f );
    EXPECT_EQ( Graphics.GetScreenSize(), CPoint( 1024, 768 ) );
    EXPECT_FALSE( Graphics.AreShadowsAvailable() );
    render::SGammaRamp Ramp;
    _pDevice->GetGammaRamp( Ramp );
    render::SGammaRamp Expected;
    // 1.9 is the highest factor the ramp keeps, so entry 128 is 128 * 124516 / 255 = 62502, well
    // apart from the 32896 that a factor of 1 gives.
    CGraphics::MakeGammaRamp( 1.9f, Expected );
    EXPECT_EQ( Ramp.green[128], Expected.green[128] );
    // Five adapter modes leave one entry: the three at 1024 x 768 are merged into it with their
    // refresh rates in order, while 800 x 600 and 1280 x 1024 at 59 Hz leave none.
    ASSERT_EQ( _Settings.GetDisplayModes().size(), 1u );
    EXPECT_EQ( _Settings.GetDisplayModes()[0].nWidth, 1024 );
    EXPECT_EQ( _Settings.GetDisplayModes()[0].RefreshRates, ( std::vector<int>{ 60, 75, 85 } ) );
}

TEST_F( GraphicsTest, ShadowsNeedShaderModelOnePointOneAndTheEffect )
{
    struct
    {
        uint32_t nMajor, nMinor;
        bool bEffect, bExpected;
    } Cases[] = { { 1, 1, true, true }, { 1, 0, true, false }, { 3, 0, false, false } };
    for ( const auto& Case : Cases )
    {
        // The file is not put back, so a case without the effect has to come after those that need
        // it.
        if ( !Case.bEffect )
            std::filesystem::remove( "gfx/fx/shadowmap.fx" );
        // The shader version is set before the graphics object is made, so that its constructor
        // already sees it. Each case needs a new device and a new graphics object for that reason.
        auto* pDevice = new render::CRecordingDevice( 64, 64 );
        pDevice->SetPixelShaderVersion( Case.nMajor, Case.nMinor );
        CGraphics Graphics( pDevice, &_Settings );
        EXPECT_EQ( Graphics.AreShadowsAvailable(), Case.bExpected ) << Case.nMajor << "." << Case.nMinor;
    }
}

// Factors are held between 0.1 and 1.9, so 0 gives the ramp of 0.1 and 2 that of 1.9. Entry i is i
// times the whole part of 65535 * factor, divided by 255 and cut off at 65535.
TEST_F( GraphicsTest, GammaRampIsClampedAndScaled )
{
    render::SGammaRamp Low, Floor, High, Ceiling;
    CGraphics::MakeGammaRamp( 0.0f, Low );
    CGraphics::MakeGammaRamp( 0.1f, Floor );
    CGraphics::MakeGammaRamp( 2.0f, High );
    CGraphics::MakeGammaRamp( 1.9f, Ceiling );
    EXPECT_TRUE( std::equal( Low.red, Low.red + 256, Floor.red ) );
    EXPECT_TRUE( std::equal( High.red, High.red + 256, Ceiling.red ) );
    // 65535 * 0.1 = 6553.5, of which the whole part is kept; at entry 255 the division by 255
    // cancels out.
    EXPECT_EQ( Floor.red[255], 6553 );
    // The ramp of 1.9 reaches the top between these two entries: 134 * 124516 / 255 is about
    // 65431, while 135 gives about 65920, more than 16 bits hold, and is cut to 65535 instead of
    // wrapping round.
    EXPECT_LT( Ceiling.red[134], 65535 );
    EXPECT_EQ( Ceiling.red[135], 65535 );
    EXPECT_EQ( Ceiling.red[128], 128 * 124516 / 255 );
}

TEST_F( GraphicsTest, LoadingScreenBarFollowsTheTypesLoaded )
{
    CDataFolder::WriteText( "loadingscreen.txt",
                            "objectTypes = {\n    meshType = { name = \"FirstLoadingScreen\" }\n}\n" );
    auto pGraphics = Make();
    pGraphics->ShowLoadingScreen( CString( "loadingscreen.txt" ), 40, 60, 20, 0xFFFF3333 );
    EXPECT_TRUE( pGraphics->IsLoadingScreenUp() );
    EXPECT_EQ( _pDevice->GetPresentCount(), 2 );

    // 120 types with the loading screen's own: the bar every second type.
    {
        // The guard covers only this read, in which the sprite's picture cannot be loaded. The
        // failed picture is reported, but its type still counts as one of the 120 and the bar
        // still reaches its end.
        CExpectAssertions Expected;
        ReadText( *pGraphics, "objectTypes = {\n" + BoxTypes( 0, 100 ) + "}\nspriteTypes = {\n" +
                                  "    spriteType = { name = \"Missing\" textureFile = \"none.png\" }\n" +
                                  std::string( "}\nobjectTypes = {\n" ) + BoxTypes( 100, 18 ) + "}\n" );
        EXPECT_TRUE( Expected.Saw( "D3DXCreateTextureFromFileEx" ) );
    }
    EXPECT_FALSE( pGraphics->IsLoadingScreenUp() );
    // Two presents come from showing the screen, then 120 / 2 = 60 from the bar.
    EXPECT_EQ( _pDevice->GetPresentCount(), 2 + 60 );
    EXPECT_TRUE( pGraphics->GetDisplayWindows().IsEmpty() );

    // The bar is inset 40 pixels on both sides, ends 60 above the bottom and is 20 high, so once
    // full it covers x from 40 to 1024 - 40 - 1 = 983 and y from 768 - 60 - 20 = 688 to 707. The
    // cases take its corners and the first pixels outside it.
    const render::CMemorySurface* pBack = _pDevice->GetBackBufferSurface();
    struct
    {
        uint32_t x, y;
        bool bBar;
    } Pixels[] = { { 40, 688, true }, { 983, 707, true }, { 500, 700, true }, { 39, 700, false } /* margin */, { 984, 700, false } /* right edge */,
                   { 500, 687, false }, { 500, 708, false } };
    for ( const auto& p : Pixels )
        EXPECT_EQ( pBack->GetPixel( p.x, p.y ) == 0xFFFF3333, p.bBar ) << p.x << "," << p.y;
    // Every type loaded once; the render blocks of all 119 object types exist.
    EXPECT_EQ( pGraphics->GetRenderBlocks().size(), 119u );
}

// The other end of the bar's step: with few types it is not redrawn every second type but after
// each.
TEST_F( GraphicsTest, FewTypesDrawTheBarAfterEachType )
{
    CDataFolder::WriteText( "loadingscreen.txt", "objectTypes = {\n    meshType = { name = \"FirstLoadingScreen\" }\n}\n" );
    auto pGraphics = Make();
    pGraphics->ShowLoadingScreen( CString( "loadingscreen.txt" ), 40, 60, 20, 0xFFFF3333 );
    ReadText( *pGraphics, "objectTypes = {\n" + BoxTypes( 0, 9 ) + "}\n" );
    // Nine boxes and the loading screen's own type make 10 types, hence 10 presents after the
    // first two. The bar's last column must then be lit.
    EXPECT_EQ( _pDevice->GetPresentCount(), 2 + 10 );
    EXPECT_EQ( _pDevice->GetBackBufferSurface()->GetPixel( 983, 700 ), 0xFFFF3333u );
}

// A duplicate name is reported but not thrown away: looking up the name finds one type, and once
// that is removed the other is found. Creating by an unknown name is reported too, yet still
// returns an object, so callers get something they can show, move and delete.
TEST_F( GraphicsTest, RegistriesKeepTheFirstOfANameAndUnknownNamesGiveInertObjects )
{
    auto pGraphics = Make();
    {
        CExpectAssertions Expected;
        ReadText( *pGraphics, "objectTypes = {\n" + BoxTypes( 0, 1 ) + BoxTypes( 0, 1 ) + "}\n" );
        EXPECT_TRUE( Expected.Saw( "!Contains( Key )" ) );
    }
    CScene Scene;
    CGraphicalObject* pBox = pGraphics->Create3dObject( CString( "Box0" ), &Scene );
    EXPECT_EQ( static_cast<CMeshObject*>( pBox )->GetType(), pGraphics->FindObjectType( CString( "Box0" ) ) );

    CGraphicalObject* pInert = nullptr;
    CGraphicalObject* pInert3d = nullptr;
    CLight* pLight = nullptr;
    {
        // One guard spans all the lookups that must fail, and the two texts it saw are checked at
        // the end: one from creating by an unknown name, one from removing by an unknown name. The
        // unknown name is first in the removal list, so the check after it also shows that the
        // removal goes on to Box0.
        CExpectAssertions Expected;
        pInert = pGraphics->CreateObject( CString( "NoSuchType" ), nullptr, false );
        pInert3d = pGraphics->Create3dObject( CString( "NoSuchType" ), &Scene );
        pLight = pGraphics->CreateLight( CString( "NoSuchLight" ), &Scene );
        // A box type is no arrow: an inert object, not a wrong cast.
        CGraphicalObject* pArrow = pGraphics->CreateArrow( CString( "Box0" ), &Scene, CMatrix(), CMatrix() );
        EXPECT_EQ( pArrow->GetRenderBlocks(), nullptr );
        pGraphics->RemoveObjectTypes( { CString( "NoSuchType" ), CString( "Box0" ) } );
        EXPECT_TRUE( Expected.Saw( "pType" ) );
        EXPECT_TRUE( Expected.Saw( "_3dObjectTypes.Get( *i )" ) );
    }
    ASSERT_NE( pInert, nullptr );
    pInert->Show();
    pInert->SetPosition( CPoint( 1, 2 ) );
    // Without a parent an object is attached to the sprite layer, and an inert one is no
    // exception.
    EXPECT_EQ( pInert->GetParent(), &pGraphics->GetSpriteLayer() );
    ASSERT_NE( pInert3d, nullptr );
    EXPECT_NE( pLight, nullptr );
    // The second Box0 remains; the first one's render block is never drawn.
    EXPECT_NE( pGraphics->FindObjectType( CString( "Box0" ) ), nullptr );
    // Removing a type leaves a null in the render block list instead of closing the gap, so the
    // positions of the blocks behind it do not shift. Code that walks the list must expect null
    // entries.
    EXPECT_EQ( pGraphics->GetRenderBlocks()[0], nullptr );
    pGraphics->DeleteObject( pInert );
    pGraphics->DeleteSceneObject( pInert3d, &Scene );
}

// Where a new object is attached depends on its arguments: the overlay flag wins over a given
// parent, otherwise the parent is used. Registering a sprite or text type under a name already
// taken keeps the type that is there.
TEST_F( GraphicsTest, ObjectsGoToTheirLayersAndTextTypesAreMadeOnce )
{
    CDataFolder::WritePicture( "p.png", 8, 8, 0xFF00FF00 );
    auto pGraphics = Make();
    pGraphics->CreateSpriteType( CString( "Pic" ), CString( "p.png" ) );
    pGraphics->CreateSpriteType( CString( "Pic" ), CString( "other.png" ) );
    // The second call names a picture that does not exist. The count of 1 shows that the name was
    // found first and no second picture was looked up.
    EXPECT_EQ( pGraphics->GetTextureHandler().GetCount(), 1 );
    C2dObject Parent( 1024, 768 );
    CGraphicalObject* pOverlay = pGraphics->CreateObject( CString( "Pic" ), &Parent, true );
    EXPECT_EQ( pOverlay->GetParent(), &pGraphics->GetOverlayLayer() );
    CGraphicalObject* pChild = pGraphics->CreateObject( CString( "Pic" ), &Parent, false );
    EXPECT_EQ( pChild->GetParent(), &Parent );
    pGraphics->CreateTextObject( CString( "Label" ), nullptr, STextArguments() );
    const CGfxType* pLabel = pGraphics->FindSpriteType( CString( "Label" ) );
    ASSERT_NE( pLabel, nullptr );
    pGraphics->CreateTextObject( CString( "Label" ), nullptr, STextArguments() );
    EXPECT_EQ( pGraphics->FindSpriteType( CString( "Label" ) ), pLabel );
    // The overlay sprite, the child sprite and the two labels; both labels share one type but are
    // objects of their own.
    EXPECT_EQ( pGraphics->GetRenderList().size(), 4u );
    // Deleting the child also takes it out of its parent's list. The parent is a local object, so
    // the child has to go before it.
    pGraphics->DeleteObject( pChild );
    EXPECT_EQ( Parent.GetFirstChild(), nullptr );
    // An object never in the render list is still deleted.
    pGraphics->DeleteObject( new C2dObject( 10, 10 ) );
}

// Hiding a sprite stops only its own drawing: its visible child still draws, and sprites that are
// not drawn still get a depth.
TEST_F( GraphicsTest, SpriteLayerDepthsAndHiddenParents )
{
    auto pGraphics = Make();
    C2dObject& Layer = pGraphics->GetSpriteLayer();
    CPictureType Type;
    // Declared after the graphics object and the type, so they are destroyed before the layer they
    // hang on and the type they point to.
    CPictureSprite s1( &Type, 1024, 768 ), s2( &Type, 1024, 768 ), s3( &Type, 1024, 768 ), s4( &Type, 1024, 768 );
    for ( CPictureSprite* p : { &s1, &s2, &s3 } )
        p->AttachTo( &Layer );
    s4.AttachTo( &s1 );
    // s2 and s3 are not shown either, so s4 is the only sprite that can draw.
    s1.Hide();
    s4.Show();
    // Cleared here so that the count of draws below holds only those of this one call.
    _pDevice->GetLog().clear();
    pGraphics->RenderSpriteLayer();
    // Depth follows the drawing order, children between their parent and
    // its next sibling, so that what is drawn on top is picked first.
    EXPECT_LT( s1.GetDepth(), s4.GetDepth() );
    EXPECT_LT( s4.GetDepth(), s2.GetDepth() );
    EXPECT_LT( s2.GetDepth(), s3.GetDepth() );
    // Only the visible child drew.
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitiveUP" ).size(), 1u );
}

// Picking looks at sprites first and at the 3D objects only if no opaque sprite pixel lies under
// the point; among 3D hits the smallest distance wins.
TEST_F( GraphicsTest, PickingPrefersOpaqueSpritesThenNearest3dObjects )
{
    CDataFolder::WritePicture( "button.png", 32, 32, 0xFFFFFFFF, 5 );
    auto pGraphics = Make();
    pGraphics->CreateSpriteType( CString( "Button" ), CString( "button.png" ) );
    const CVector3 Eye( 0, 0, -10 ), At, Up( 0, 1, 0 );
    CDisplayWindow* pWindow = pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ), Eye, At,
                                                              Up, false, 0.785f, 4.0f / 3.0f, 1, 100, true );
    pWindow->GetCamera()->Show();

    CGraphicalObject* pButton = pGraphics->CreateObject( CString( "Button" ), nullptr, false );
    pButton->SetPosition( CPoint( 100, 100 ) );
    pButton->Show();
    pGraphics->RenderSpriteLayer(); // world matrices and depths
    SWidget Sprite, Near, Far;
    CFixedHit NearHit( 5.0f ), FarHit( 7.0f );
    // The farther object is registered first, so a pick that took the first hit instead of the
    // nearest would activate the wrong widget.
    pGraphics->Register3dWidget( &FarHit, &Far );
    pGraphics->Register3dWidget( &NearHit, &Near );
    pGraphics->RegisterWidget( pButton, &Sprite );

    // The button stands at 100, 100, so this reads its texel 10, 10, and the next pick reads
    // column 5, the one the picture was written with as transparent.
    pGraphics->PickAt( 110, 110 ); // opaque pixel: the sprite wins over 3D
    EXPECT_EQ( Sprite.nActivations, 1 );
    pGraphics->PickAt( 105, 110 ); // the transparent column: the nearest 3D
    EXPECT_EQ( Sprite.nActivations, 1 );
    EXPECT_EQ( Near.nActivations, 1 );
    EXPECT_EQ( Far.nActivations, 0 );

    // Distances count only strictly between 1 and 100000.
    pGraphics->Clear3dWidgets();
    pGraphics->ClearWidgets();
    struct
    {
        float fDistance;
        bool bPicked;
    } Cases[] = { { 1.0f, false }, { 99999.0f, true }, { 100000.0f, false }, { -1.0f, false } };
    for ( const auto& Case : Cases )
    {
        SWidget Widget;
        CFixedHit Hit( Case.fDistance );
        pGraphics->Register3dWidget( &Hit, &Widget );
        pGraphics->PickAt( 500, 400 );
        EXPECT_EQ( Widget.nActivations == 1, Case.bPicked ) << Case.fDistance;
        // The hit object and the widget live for one turn of the loop only, and the lists hold
        // pointers to them, so they are taken out before the turn ends.
        pGraphics->Unregister3dWidget( &Hit, &Widget );
    }
    // A hidden camera keeps its window out of picking.
    SWidget Widget;
    CFixedHit Hit( 5.0f );
    pGraphics->Register3dWidget( &Hit, &Widget );
    pWindow->GetCamera()->Hide();
    pGraphics->PickAt( 500, 400 );
    EXPECT_EQ( Widget.nActivations, 0 );
    pGraphics->Unregister3dWidget( &Hit, &Widget );
    pGraphics->DeleteDisplayWindow( pWindow );
    pGraphics->DeleteDisplayWindow( pWindow ); // already gone: nothing
}

namespace pickmemo
{
// A 3D object hit at its distance while its world matrix leaves it at the
// origin, missed once moved off; it counts the hit tests it answers.
class CCountingHit : public C3dObject
{
public:
    explicit CCountingHit( float f ) : _f( f ) { Show(); }
    float HitTest( float, float, const CMatrix*, CVector3, CVector3*, bool ) override
    {
        ++nTests;
        // The x translation stands in the last row of the matrix. -1 is a miss, since picking
        // counts only distances above 1.
        return GetWorldMatrix().m[3][0] == 0.0f ? _f : -1.0f;
    }
    // Counts misses as well as hits, because the tests ask how often the object was tested, not
    // what it answered.
    int nTests = 0;

private:
    float _f;
};
} // namespace pickmemo

// The chosen 3D object is remembered between picks, and the hit test counts show when that choice
// is dropped. Activation goes on in every pick, remembered or not, so the activation count rises
// even where the test count stands still.
TEST_F( GraphicsTest, MeshesAreHitTestedOnceAndAgainOnlyWhenThePointTheCameraOrTheyMove )
{
    CDataFolder::WritePicture( "button.png", 32, 32, 0xFFFFFFFF );
    auto pGraphics = Make();
    pGraphics->CreateSpriteType( CString( "Button" ), CString( "button.png" ) );
    const CVector3 Eye( 0, 0, -10 ), At, Up( 0, 1, 0 );
    CDisplayWindow* pWindow = pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ), Eye, At,
                                                              Up, false, 0.785f, 4.0f / 3.0f, 1, 100, true );
    pWindow->GetCamera()->Show();
    pickmemo::CCountingHit Far( 7.0f ), Near( 5.0f );
    SWidget FarWidget, NearWidget;
    pGraphics->Register3dWidget( &Far, &FarWidget );
    pGraphics->Register3dWidget( &Near, &NearWidget );

    // A nearer hit found after another is not tested a second time.
    pGraphics->PickAt( 500, 400 );
    EXPECT_EQ( Far.nTests, 1 );
    EXPECT_EQ( Near.nTests, 1 );
    EXPECT_EQ( NearWidget.nActivations, 1 );

    // Nothing moved: the choice stands (the widget still hears it every
    // frame) without a test.
    pGraphics->PickAt( 500, 400 );
    EXPECT_EQ( Near.nTests, 1 );
    EXPECT_EQ( NearWidget.nActivations, 2 );

    // The point, the camera, or an object moves: tested again.
    pGraphics->PickAt( 501, 400 );
    EXPECT_EQ( Near.nTests, 2 );
    // Only the eye moves, by one unit to the side; the point and the objects stay as they were, so
    // the new test can come from the camera alone.
    const CVector3 Aside( 1, 0, -10 );
    pWindow->GetCamera()->SetEye( &Aside );
    pGraphics->PickAt( 501, 400 );
    EXPECT_EQ( Near.nTests, 3 );
    EXPECT_EQ( NearWidget.nActivations, 4 );
    CMatrix Moved;
    Moved.m[3][0] = 2.0f;
    Near.SetWorldMatrix( Moved ); // it moved away from under the pointer
    pGraphics->PickAt( 501, 400 );
    // Near was tested a fourth time but answered with a miss, so its activations stay at 4 and the
    // pick falls to Far. A remembered choice must not outlive the object's move.
    EXPECT_EQ( Near.nTests, 4 );
    EXPECT_EQ( NearWidget.nActivations, 4 );
    EXPECT_EQ( FarWidget.nActivations, 1 );
    Near.SetWorldMatrix( CMatrix() ); // and back
    pGraphics->PickAt( 501, 400 );
    EXPECT_EQ( NearWidget.nActivations, 5 );

    // Hidden, gone, or one more: tested again.
    Near.Hide();
    pGraphics->PickAt( 501, 400 );
    EXPECT_EQ( FarWidget.nActivations, 2 );
    // Shown again before it is unregistered, so that Far's next activation is due to the
    // registration being gone and not to Near being hidden.
    Near.Show();
    pGraphics->Unregister3dWidget( &Near, &NearWidget );
    pGraphics->PickAt( 501, 400 );
    EXPECT_EQ( FarWidget.nActivations, 3 );
    pGraphics->Register3dWidget( &Near, &NearWidget );
    pGraphics->PickAt( 501, 400 );
    EXPECT_EQ( NearWidget.nActivations, 6 );

    // A sprite under the pointer takes it: no mesh is tested.
    CGraphicalObject* pButton = pGraphics->CreateObject( CString( "Button" ), nullptr, false );
    // The pointer at 500, 400 falls on texel 10, 10 of the button, which is opaque all over in
    // this test.
    pButton->SetPosition( CPoint( 490, 390 ) );
    pButton->Show();
    pGraphics->RenderSpriteLayer();
    SWidget Sprite;
    pGraphics->RegisterWidget( pButton, &Sprite );
    // The total is taken just before the pick, so the comparison below proves that this one pick
    // ran no hit test at all.
    const int nTests = Near.nTests + Far.nTests;
    pGraphics->PickAt( 500, 400 );
    EXPECT_EQ( Sprite.nActivations, 1 );
    EXPECT_EQ( Near.nTests + Far.nTests, nTests );
    EXPECT_EQ( NearWidget.nActivations, 6 );
    pGraphics->UnregisterWidget( pButton, &Sprite );
    // The hit objects and widgets are locals that are destroyed before the graphics object, so
    // their pointers leave its lists first.
    pGraphics->Unregister3dWidget( &Near, &NearWidget );
    pGraphics->Unregister3dWidget( &Far, &FarWidget );
    pGraphics->DeleteDisplayWindow( pWindow );
}

// Checks the ray through a pixel against a distance that can be worked out by hand.
TEST_F( GraphicsTest, ACubeIsHitAtItsAnalyticDistance )
{
    auto pGraphics = Make();
    const CVector3 Eye( 0, 0, -10 ), At, Up( 0, 1, 0 );
    CDisplayWindow* pWindow = pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ), Eye, At,
                                                              Up, false, 0.785f, 4.0f / 3.0f, 1, 100, true );
    CBoxType Type;
    CMeshObject Cube( &Type );
    Cube.Translate( CVector3( 0, 0, 2 ) );
    // Nothing is rendered here, so the world matrix is set by hand; without it the cube would be
    // tested without its move to z = 2.
    Cube.SetWorldMatrix( Cube.GetLocalMatrix() );
    // Through the centre: from z = -10 to the face at z = 1.
    EXPECT_NEAR( pGraphics->IntersectObject( &Cube, 512, 384, pWindow ), 11.0f, 1e-4f );
    EXPECT_LT( pGraphics->IntersectObject( &Cube, 5, 5, pWindow ), 0.0f );
    pGraphics->DeleteDisplayWindow( pWindow );
}

// Follows a loss through its stages: noticed by Present, still lost, a reset that fails, and a
// reset that succeeds. Until the last one the device counts as not ready, and a failed reset must
// leave everything fit for another try.
TEST_F( GraphicsTest, LostDeviceRecoversInOrderAndRetriesAFailedReset )
{
    auto pGraphics = Make( 64, 64 );
    // Wireframe and gamma are set away from their defaults, so that the checks after the reset can
    // tell restored settings from fresh ones.
    pGraphics->SetWireframe( true );
    pGraphics->SetGamma( 1.9f );
    EXPECT_TRUE( pGraphics->CheckDevice() );

    _pDevice->LoseDevice( false );
    pGraphics->Present();
    EXPECT_FALSE( pGraphics->IsDeviceReady() );
    const int nPresents = int( _pDevice->Calls( "Present" ).size() );
    pGraphics->Present(); // not ready: nothing reaches the device
    EXPECT_EQ( int( _pDevice->Calls( "Present" ).size() ), nPresents );
    EXPECT_FALSE( pGraphics->CheckDevice() ); // still lost: at once
    EXPECT_TRUE( _pDevice->Calls( "Reset" ).empty() );

    // The next reset is made to fail once; the log is cleared so that exactly one attempt can be
    // counted in the call that follows.
    _pDevice->MakeResettable();
    _pDevice->FailResets( 1 );
    _pDevice->GetLog().clear();
    EXPECT_FALSE( pGraphics->CheckDevice() );
    EXPECT_EQ( _pDevice->Calls( "Reset" ).size(), 1u );
    EXPECT_FALSE( pGraphics->AreShadowsAvailable() && _pDevice->Calls( "CreateEffect" ).size() > 0 );

    _pDevice->GetLog().clear();
    EXPECT_TRUE( pGraphics->CheckDevice() );
    EXPECT_TRUE( pGraphics->IsDeviceReady() );
    // Released, reset, restored: the shadow effect is told, then made anew.
    std::vector<std::string> Order;
    for ( const std::string& Line : _pDevice->GetLog() )
        if ( Line == "Effect.OnLostDevice" || Line == "Reset" || Line == "CreateEffect" ||
             Line.rfind( "CreateTexture", 0 ) == 0 )
            Order.push_back( Line );
    // The shadow texture and effect may be made only after the reset has succeeded. The filter
    // also lets Effect.OnLostDevice through, so the list shows that this second attempt starts
    // with the reset itself.
    EXPECT_EQ( Order, ( std::vector<std::string>{ "Reset", "CreateTexture 2048x2048", "CreateEffect" } ) );
    EXPECT_TRUE( pGraphics->AreShadowsAvailable() );
    // States, fill mode and gamma are applied again after the reset.
    EXPECT_EQ( _pDevice->GetState( render::RS_FILLMODE ), uint32_t( render::FILL_WIREFRAME ) );
    EXPECT_EQ( _pDevice->GetState( render::RS_CULLMODE ), uint32_t( render::CULL_NONE ) );
    render::SGammaRamp Ramp;
    _pDevice->GetGammaRamp( Ramp );
    // With the factor of 1.9 entry 200 is far over the limit and is cut to 65535; a ramp at factor
    // 1 would hold 200 * 257 = 51400.
    EXPECT_EQ( Ramp.red[200], 65535 );
}

// No Present comes between the loss and the check, so CheckDevice is the first to find the loss,
// and it waits for about a second before it gives up. The steady clock keeps the measured time
// clear of changes to the system clock.
TEST_F( GraphicsTest, FirstLossWaitsOnce )
{
    auto pGraphics = Make( 64, 64 );
    _pDevice->LoseDevice( false );
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE( pGraphics->CheckDevice() );
    EXPECT_GE( std::chrono::steady_clock::now() - Start, std::chrono::milliseconds( 900 ) );
    EXPECT_FALSE( pGraphics->IsDeviceReady() );
}

TEST_F( GraphicsTest, VertexBuffersRefuseWhatSixteenBitsCannotCount )
{
    auto pGraphics = Make( 64, 64 );
    // The caller owns the strips made by these two methods, unlike line buffers. They are declared
    // after the graphics object and so are destroyed while it still exists.
    std::unique_ptr<CTriangleStripPrimitive> pStrip( pGraphics->CreateTexturedVertexBuffer(
        { CVector3( 0, 0, 0 ), CVector3( 1, 0, 0 ), CVector3( 0, 1, 0 ) }, { { 0, 0 }, { 1, 0 }, { 0, 1 } }, CMatrix() ) );
    ASSERT_NE( pStrip, nullptr );
    EXPECT_EQ( pStrip->_nNrOfParameters, 3 );
    // Three floats of position, three of normal and two of texture coordinates: 8 * 4 = 32 bytes.
    // Adding 32 to the data below therefore lands on the second vertex, and index 6 on its u.
    EXPECT_EQ( pStrip->_nSizeOfFVF, 32 );
    const float* pVertex = reinterpret_cast<const float*>(
        static_cast<render::CMemoryVertexBuffer*>( pStrip->_pVB )->Data() + 32 );
    EXPECT_EQ( pVertex[0], 1.0f );
    EXPECT_EQ( pVertex[3], 1.0f ); // normal (1, 1, 1)
    EXPECT_EQ( pVertex[6], 1.0f ); // u

    std::unique_ptr<CTexturedStripPrimitive> pColoured( pGraphics->CreateVertexBuffer(
        { CVector3(), CVector3() }, {}, CMatrix(), 0xFF112233, CString(), CString( "second.png" ), {} ) );
    ASSERT_NE( pColoured, nullptr );
    EXPECT_EQ( pColoured->_nSizeOfFVF, 28 );
    std::unique_ptr<CTexturedStripPrimitive> pTwo( pGraphics->CreateVertexBuffer(
        { CVector3() }, { CVector3() }, CMatrix(), 0, CString( "a.png" ), CString( "b.png" ), { { { 1, 2 }, { 3, 4 } } } ) );
    EXPECT_EQ( pTwo->_nSizeOfFVF, 40 );

    CExpectAssertions Expected;
    // 70000 vertices are more than 0xFFFF = 65535. The request is reported and answered with null
    // instead of being cut to 16 bits, so callers have to check the result.
    EXPECT_EQ( pGraphics->CreateTexturedVertexBuffer( std::vector<CVector3>( 70000 ), {}, CMatrix() ), nullptr );
    EXPECT_TRUE( Expected.Saw( "0xFFFF" ) );
}

// Line buffers stay with the graphics object, which keeps them under a key given by the caller; a
// key may be used for several buffers and removes them all together.
TEST_F( GraphicsTest, LineBuffersCarryTriangleNormalsAndGoByKey )
{
    auto pGraphics = Make( 64, 64 );
    CTriangleStripPrimitive* pStrip = pGraphics->CreateLineBuffer(
        { CVector3( 0, 0, 0 ), CVector3( 2, 0, 0 ), CVector3( 0, 3, 0 ), CVector3( 1, 1, 1 ) }, 0, 7, CMatrix() );
    ASSERT_NE( pStrip, nullptr );
    EXPECT_EQ( pStrip->_FVF, 0x52u );
    // Position at 0, normal at 12 and two colours of four bytes at 24 and 28 make 32 bytes. The
    // offsets used below rest on this layout.
    EXPECT_EQ( pStrip->_nSizeOfFVF, 32 );
    EXPECT_EQ( pStrip->_nNrOfParameters, 4 );
    const unsigned char* pData = static_cast<render::CMemoryVertexBuffer*>( pStrip->_pVB )->Data();
    auto Normal = [pData]( int i ) {
        const float* f = reinterpret_cast<const float*>( pData + 32 * i + 12 );
        return CVector3( f[0], f[1], f[2] );
    };
    // A normal needs the two vertices before its own. The first two vertices do not have them, so
    // they carry a fixed one; from the third on, vertex i takes ( v[i] - v[i-2] ) x ( v[i-1] -
    // v[i-2] ).
    EXPECT_EQ( Normal( 0 ), CVector3( 1, 1, 0 ) );
    EXPECT_EQ( Normal( 1 ), CVector3( 1, 1, 0 ) );
    // (v2 - v0) x (v1 - v0) = (0, 3, 0) x (2, 0, 0), not normalised.
    EXPECT_EQ( Normal( 2 ), CVector3( 0, 0, -6 ) );
    // (v3 - v1) x (v2 - v1) = (-1, 1, 1) x (-2, 3, 0).
    EXPECT_EQ( Normal( 3 ), CVector3( -3, -2, -1 ) );
    const uint32_t* pColors = reinterpret_cast<const uint32_t*>( pData + 24 );
    EXPECT_EQ( pColors[0], 0xFF00F0FFu );
    EXPECT_EQ( pColors[1], 0xFFFFF000u );

    pGraphics->CreateLineBuffer( { CVector3(), CVector3() }, 0, 8, CMatrix() );
    pGraphics->CreateLineBuffer( { CVector3() }, 0, 7, CMatrix() );
    // The keys are now 7, 8 and 7: the repeated key adds a buffer and does not replace the first.
    // Removing 7 takes two of them and leaves the one under 8.
    EXPECT_EQ( pGraphics->GetLineBufferCount(), 3u );
    pGraphics->RemoveLineBuffers( 7 );
    EXPECT_EQ( pGraphics->GetLineBufferCount(), 1u );

    CExpectAssertions Expected;
    EXPECT_EQ( pGraphics->CreateLineBuffer( std::vector<CVector3>( 70000 ), 0, 9, CMatrix() ), nullptr );
    EXPECT_TRUE( Expected.Saw( "0xFFFF" ) );
    // A refused buffer must not leave an entry under its key.
    EXPECT_EQ( pGraphics->GetLineBufferCount(), 1u );
}

// Textures are numbered from 1 in the order their names are first asked for. A name whose file
// cannot be loaded keeps its number too, with a null texture and an empty size.
TEST_F( GraphicsTest, TextureCacheLoadsOnceAndKeepsFailedNames )
{
    CDataFolder::WritePicture( "a.png", 20, 10, 0xFF0000FF );
    auto pGraphics = Make( 64, 64 );
    CTextureHandler& Cache = pGraphics->GetTextureHandler();
    EXPECT_EQ( Cache.GetIndex( CString( "a.png" ) ), 1 );
    // Names are case-sensitive: a second entry and a second load (the file
    // is found as every data file is, whatever the case of its letters).
    EXPECT_EQ( Cache.GetIndex( CString( "A.png" ) ), 2 );
    EXPECT_NE( Cache.GetTexture( 2 ), Cache.GetTexture( 1 ) );
    EXPECT_EQ( Cache.GetIndex( CString( "a.png" ) ), 1 );
    {
        CExpectAssertions Expected;
        EXPECT_EQ( Cache.GetIndex( CString( "missing.png" ) ), 3 );
        // The second request for the failed name gets the same number instead of a fourth entry.
        EXPECT_EQ( Cache.GetIndex( CString( "missing.png" ) ), 3 );
        EXPECT_TRUE( Expected.Saw( "D3DXCreateTextureFromFileEx" ) );
    }
    EXPECT_EQ( Cache.GetTexture( 3 ), nullptr );
    EXPECT_EQ( Cache.GetTextureSize( 3 ), STextureSize() );
    // The size is that of the picture, not of the padded texture, so texture coordinates can be
    // worked out from both.
    EXPECT_EQ( Cache.GetTextureSize( CString( "a.png" ) ), ( STextureSize{ 20, 10 } ) );
    EXPECT_EQ( Cache.GetTexture( 1 )->GetWidth(), 32u ); // padded to a power of two
    EXPECT_EQ( Cache.GetTexture( 999 ), nullptr );
    // 19, 9 is the picture's last pixel; 20, 9 is the first column of the padding, which must be
    // transparent.
    EXPECT_EQ( TexelAt( Cache.GetTexture( 1 ), 19, 9 ), 0xFF0000FFu );
    EXPECT_EQ( TexelAt( Cache.GetTexture( 1 ), 20, 9 ), 0u );
    // Names are counted from 0 while textures are counted from 1, so 1 is the second name here.
    // With three names the last valid number is 2, and 3 gives the fixed text.
    EXPECT_EQ( Cache.GetTextureName( 1 ), CString( "A.png" ) );
    EXPECT_EQ( Cache.GetTextureName( 3 ), CString( "Texture dosn't exict" ) );

    STextureSize Size;
    // Loading by name goes through the same cache, so a picture already there is shared and not
    // loaded again.
    render::ITexture* pTexture = pGraphics->LoadTexture( CString( "a.png" ), Size );
    EXPECT_EQ( pTexture, Cache.GetTexture( 1 ) );
    // Outside the data folder nothing is opened.
    {
        CExpectAssertions Expected;
        EXPECT_EQ( pGraphics->LoadTexture( CString( "../a.png" ), Size ), nullptr );
        EXPECT_EQ( pGraphics->LoadTexture( CString( "/etc/passwd" ), Size ), nullptr );
        // One report for each of the two refused paths, the relative one that climbs out and the
        // absolute one.
        EXPECT_EQ( Expected.GetCount(), 2 );
    }
    Cache.Clear();
    // Clearing starts the numbering again, so numbers kept from before it no longer fit.
    EXPECT_EQ( Cache.GetIndex( CString( "a.png" ) ), 1 );
}

TEST_F( GraphicsTest, ScreenshotAndPixelPlots )
{
    auto pGraphics = Make( 16, 8 );
    pGraphics->PlotPixel( 3, 2, CColor( 1, 0, 0, 1 ) );
    // x is valid from 0 to 15 at a width of 16, so 16 is the first column outside.
    pGraphics->PlotPixel( 16, 2, CColor( 1, 0, 0, 1 ) ); // outside: nothing
    pGraphics->PlotPixel( -1, 0, CColor( 1, 0, 0, 1 ) );
    ASSERT_TRUE( pGraphics->SaveScreenshot( CString( "shot.png" ) ) );
    SImage Image;
    std::string Error;
    ASSERT_TRUE( image::Load( "shot.png", Image, Error ) ) << Error;
    EXPECT_EQ( Image.nWidth, 16u );
    // The colour's red, green, blue and alpha come back as alpha, red, green, blue from the top
    // byte down; the pixel next to it is still opaque black.
    EXPECT_EQ( Image.At( 3, 2 ), 0xFFFF0000u );
    EXPECT_EQ( Image.At( 4, 2 ), 0xFF000000u );
}

namespace
{
// A render block that notes its draws and technique selections.
class CNotingBlock : public CRenderBlock
{
public:
    CNotingBlock( uint16_t nIndex, uint32_t nTexture, int32_t nEffect, std::vector<std::string>& Notes,
                  render::CRecordingDevice*& pDevice )
        : _nIndex( nIndex ), _nTexture( nTexture ), _nEffect( nEffect ), _Notes( Notes ), _pDevice( pDevice )
    {
    }
    uint16_t GetIndex() const override { return _nIndex; }
    uint32_t GetTextureIndex() const override { return _nTexture; }
    int32_t GetEffectIndex() const override { return _nEffect; }
    void SelectTechnique( render::IRenderDevice*, CTextureHandler&, CRenderContext* ) override
    {
        // Noted apart from the draws, so the list shows which blocks are drawn without a selection
        // of their own.
        _Notes.push_back( "select " + std::to_string( _nIndex ) );
    }
    void Render( CGraphics*, render::IRenderDevice*, CTextureHandler&, CRenderContext*, const CColor&, bool ) override
    {
        // The states are read at the moment of the draw, because later passes change them again
        // and the device only holds the last values.
        _Notes.push_back( "draw " + std::to_string( _nIndex ) + " blend " +
                          std::to_string( _pDevice->GetState( render::RS_ALPHABLENDENABLE ) ) + " z " +
                          std::to_string( _pDevice->GetState( render::RS_ZENABLE ) ) );
    }

private:
    uint16_t _nIndex;
    uint32_t _nTexture;
    int32_t _nEffect;
    // One list is shared by all the blocks of a test, which is what records their order among each
    // other. It has to outlive them.
    std::vector<std::string>& _Notes;
    render::CRecordingDevice*& _pDevice;
};

// A type with a single block, which it points to but does not own, so that the block has to live
// longer than the type's use.
class CBlockType : public CGfxType
{
public:
    explicit CBlockType( CRenderBlock* pBlock ) : _Blocks{ pBlock } {}
    const TRenderBlocks* GetRenderBlocks() const override { return &_Blocks; }

private:
    TRenderBlocks _Blocks;
};
} // namespace

// One object is made for each block, and the notes of all of them then give the order of the three
// passes.
TEST_F( GraphicsTest, SceneDrawsOpaqueBlocksByTextureThenTransparentThenOnTop )
{
    for ( const char* pName : { "t1.png", "t2.png", "t3.png" } )
        CDataFolder::WritePicture( pName, 4, 4, 0xFFFFFFFF );
    auto pGraphics = Make( 64, 64 );
    // Asked for in this order in an empty cache, the pictures get the numbers 1, 2 and 3 that the
    // blocks refer to.
    for ( const char* pName : { "t1.png", "t2.png", "t3.png" } )
        pGraphics->GetTextureHandler().GetIndex( CString( pName ) );
    std::vector<std::string> Notes;
    // Blocks 0 to 4: texture 3, texture 1, texture 1 with the same effect,
    // a transparent one and an on-top one.
    std::vector<std::unique_ptr<CNotingBlock>> Blocks;
    const uint32_t Textures[] = { 3, 1, 1, 2, 2 };
    const int32_t Effects[] = { 7, 7, 7, 7, 7 };
    // The blocks are put straight into the graphics object's list. No types were read, so the list
    // starts empty and block i stands at position i, the same as the index it reports.
    TRenderBlocks& All = const_cast<TRenderBlocks&>( pGraphics->GetRenderBlocks() );
    std::vector<std::unique_ptr<CBlockType>> Types;
    CScene Scene;
    for ( uint16_t i = 0; i < 5; ++i )
    {
        Blocks.push_back( std::make_unique<CNotingBlock>( i, Textures[i], Effects[i], Notes, _pDevice ) );
        All.push_back( Blocks.back().get() );
        Types.push_back( std::make_unique<CBlockType>( Blocks.back().get() ) );
        CMeshObject* pObject = new CMeshObject( Types.back().get() );
        pObject->Show();
        if ( i == 3 )
            pObject->SetTransparent( true );
        if ( i == 4 )
            pObject->SetOnTop( true );
        Scene.AddObject( pObject );
    }
    // Shares block 0 with the first object but is not shown; were it drawn, the notes would hold a
    // second draw of block 0.
    CMeshObject* pHidden = new CMeshObject( Types[0].get() );
    Scene.AddObject( pHidden );
    const CVector3 Eye( 0, 0, -5 ), At, Up( 0, 1, 0 );
    CDisplayWindow* pWindow = pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 64, 64 ) ), Eye, At,
                                                              Up, false, 0.8f, 1, 1, 50, true );
    pGraphics->RenderDisplayWindow( pWindow, &Scene );
    // Opaque blocks are sorted by texture, so 1 and 2 come before 0, and block 2 needs no
    // selection since it shares texture and effect with 1. Block 4 shares both with block 3 but is
    // selected again, as it belongs to another pass. Blending is on only for the transparent
    // block, the depth test off only for the one on top.
    EXPECT_EQ( Notes, ( std::vector<std::string>{ "select 1", "draw 1 blend 0 z 1", "draw 2 blend 0 z 1", "select 0",
                                                  "draw 0 blend 0 z 1", "select 3", "draw 3 blend 1 z 1", "select 4",
                                                  "draw 4 blend 0 z 0" } ) );
    // The on-top pass switches the depth test off and has to put it back for whatever is drawn
    // next.
    EXPECT_EQ( _pDevice->GetState( render::RS_ZENABLE ), 1u );
    pGraphics->DeleteDisplayWindow( pWindow );
}

// The two caches treat a failed load differently: an animation that was not found takes no entry
// and is tried again, while an effect name keeps its number even without an effect.
TEST_F( GraphicsTest, AnimationCacheKeysByBaseNameAndRetriesMissingFiles )
{
    std::filesystem::create_directories( "a" );
    std::filesystem::create_directories( "b" );
    std::filesystem::copy_file( PALANDRY_TEST_DIR "/data/walk.x", "a/walk.x" );
    std::filesystem::copy_file( PALANDRY_TEST_DIR "/data/walk.x", "b/walk.x" );
    auto pGraphics = Make( 64, 64 );
    CAnimationHandler& Animations = pGraphics->GetAnimationHandler();
    // 0 means no animation, and the count stays 0 after both tries.
    EXPECT_EQ( Animations.GetIndex( CString( "missing.x" ) ), 0u );
    EXPECT_EQ( Animations.GetIndex( CString( "missing.x" ) ), 0u );
    EXPECT_EQ( Animations.GetCount(), 0u );
    EXPECT_EQ( Animations.GetIndex( CString( "a\\walk.x" ) ), 1u );
    // Only the base name is the key, so the file in the second folder is not loaded: two
    // animations with the same file name in different folders share one entry.
    EXPECT_EQ( Animations.GetIndex( CString( "b/walk.x" ) ), 1u ); // the same base name
    ASSERT_NE( Animations.GetAnimation( CString( "walk.x" ) ), nullptr );
    EXPECT_EQ( Animations.GetAnimation( 1 )->GetAnimationSet( 0 )->GetName(), "walk" );
    // Names count from 0 here and animations from 1, as in the texture cache.
    EXPECT_EQ( Animations.GetName( 0 ), CString( "walk.x" ) );
    EXPECT_EQ( Animations.GetName( 1 ), CString( "Animation dosn't exict" ) );
    // Only what follows the last backslash is kept when there is one, even if a slash remains in
    // it; a path with slashes alone is cut at the slash, as b/walk.x above shows.
    EXPECT_EQ( CAnimationHandler::BaseFileName( CString( "a\\b/walk.x" ) ), CString( "b/walk.x" ) );
    EXPECT_EQ( CAnimationHandler::BaseFileName( CString( "walk.x" ) ), CString( "walk.x" ) );

    CEffectHandler& Effects = pGraphics->GetEffectHandler();
    {
        CExpectAssertions Expected;
        EXPECT_EQ( Effects.GetIndex( CString( "gfx/fx/none.fx" ), CString( "None" ), _pDevice ), 1 );
        EXPECT_TRUE( Expected.Saw( "NULL" ) );
    }
    // The file exists this time, but the name None is already taken by the failed load, so the old
    // number comes back and nothing is loaded. The name is the key, not the file: the same file
    // under the name Shadow gets a new entry.
    EXPECT_EQ( Effects.GetIndex( CString( "gfx/fx/shadowmap.fx" ), CString( "None" ), _pDevice ), 1 );
    EXPECT_EQ( Effects.GetEffect( 1 ), nullptr ); // registered, without an effect
    EXPECT_EQ( Effects.GetIndex( CString( "gfx/fx/shadowmap.fx" ), CString( "Shadow" ), _pDevice ), 2 );
    EXPECT_NE( Effects.GetEffect( CString( "Shadow" ) ), nullptr );
    EXPECT_EQ( Effects.GetName( 2 ), CString( "Effect dosn't exict" ) );
}
