// Sprites, text, skinned meshes and arrows drawn by the OpenGL device,
// headless on Mesa's software renderer through EGL; pixels are compared
// with tolerances.

#include <gtest/gtest.h>

#include "assertionguard.h"

#include "application/graphicssettings.h"

#include "graphics/animationhandler.h"
#include "platform/render/d3dxmath.h"
#include "graphics/graphics.h"
#include "graphicstypes/animatedmeshtype.h"
#include "graphicstypes/arrowtype.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/meshtype.h"
#include "graphicstypes/textsprite.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/glpixels.h"
#include "tests/graphicstypes/readblock.h"
#include "tests/graphicstypes/twobonebar.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace
{

// Settings as the hardware detection leaves them on a device that can, or
// cannot, blend vertices.
void UseVertexProcessing( CGraphicsSettings& Settings, bool bHardware )
{
    THardwareCaps Caps;
    Caps.bHardwareVertexProcessing = bHardware;
    Caps.bSoftwareVertexProcessing = true;
    Caps.nMaxVertexBlendMatrices = 4;
    Settings.ApplyHardwareCaps( Caps );
}

class GLTypesTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallGfxTypeFactory(); }
    void TearDown() override
    {
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    CGraphics& Make( uint32_t w, uint32_t h )
    {
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( w, h, Error );
        if ( !_pDevice )
            throw std::runtime_error( Error );
        _Settings.SetSize( CPoint( int( w ), int( h ) ) );
        _Settings.SetShadows( false );
        UseVertexProcessing( _Settings, true );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        return *_pGraphics;
    }
    uint32_t Pixel( uint32_t x, uint32_t y ) const { return glpixels::BackPixel( _pDevice, x, y ); }
    void ClearTo( uint32_t nColor )
    {
        _pDevice->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, nColor, 1.0f, 0 );
    }

    CDataFolder _Folder;
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
};

using glpixels::Near;

// A strip of four 16 x 16 frames: red; green with a blue top-left
// quarter; white; and one whose left half is white at an alpha just below
// the sprites' cut and whose right half just above it.
void WriteStrip( const std::string& Name )
{
    SImage Image;
    Image.nWidth = 64;
    Image.nHeight = 16;
    Image.Pixels.resize( 64 * 16 );
    for ( uint32_t y = 0; y < 16; ++y )
        for ( uint32_t x = 0; x < 64; ++x )
        {
            uint32_t& p = Image.Pixels[y * 64 + x];
            const uint32_t fx = x % 16;
            switch ( x / 16 )
            {
            case 0: p = 0xFFFF0000; break;
            case 1: p = fx < 8 && y < 8 ? 0xFF0000FF : 0xFF00FF00; break;
            case 2: p = 0xFFFFFFFF; break;
            default: p = fx < 8 ? 0x07FFFFFF : 0x40FFFFFF; break;
            }
        }
    std::string Error;
    ASSERT_TRUE( image::WritePNG( Name, Image, Error ) ) << Error;
}

TEST_F( GLTypesTest, SpriteStripShowsTheAskedFrameTurnedCroppedAndTinted )
{
    WriteStrip( "strip.png" );
    CGraphics& Graphics = Make( 64, 64 );
    ReadBlock( Graphics, "spriteTypes = { spriteType = { name = \"Strip\" textureFile = \"strip.png\" noOfFrames = 4 } }" );
    CGraphicalObject* pSprite = Graphics.CreateObject( CString( "Strip" ), nullptr, false );
    ASSERT_TRUE( pSprite );
    pSprite->SetPosition( CPoint( 20, 30 ) );
    pSprite->Show();
    auto Draw = [&]() {
        ClearTo( 0xFF000000 );
        // As every frame starts.
        _pDevice->SetRenderState( render::RS_SRCBLEND, render::BLEND_SRCALPHA );
        _pDevice->SetRenderState( render::RS_DESTBLEND, render::BLEND_INVSRCALPHA );
        Graphics.RenderSpriteLayer();
    };
    // Inside the frame: its top-left and bottom-left quarters; and beside it.
    auto TopLeft = [&]() { return Pixel( 24, 34 ); };
    auto BottomLeft = [&]() { return Pixel( 24, 42 ); };
    auto Right = [&]() { return Pixel( 32, 42 ); };

    const struct
    {
        uint16_t nFrame;
        uint32_t nTopLeft, nBottomLeft;
    } Frames[] = { { 1, 0xFF0000, 0xFF0000 }, { 2, 0x0000FF, 0x00FF00 }, { 3, 0xFFFFFF, 0xFFFFFF },
                   // Beyond the strip: its last frame, whose left half is cut.
                   { 9, 0x000000, 0x000000 } };
    for ( const auto& Frame : Frames )
    {
        pSprite->SetFrame( Frame.nFrame );
        Draw();
        EXPECT_TRUE( Near( TopLeft(), Frame.nTopLeft ) ) << Frame.nFrame;
        EXPECT_TRUE( Near( BottomLeft(), Frame.nBottomLeft ) ) << Frame.nFrame;
        EXPECT_TRUE( Near( Pixel( 40, 34 ), 0x000000 ) ) << Frame.nFrame; // beside the sprite
    }
    // The last frame's right half is above the cut: blended in, faintly.
    EXPECT_TRUE( Near( Right(), 0x404040, 3 ) );

    // A quarter turn brings the blue quarter to the bottom left.
    pSprite->SetFrame( 2 );
    pSprite->SetSpriteRotation( 1.0f );
    Draw();
    EXPECT_TRUE( Near( TopLeft(), 0x00FF00 ) );
    EXPECT_TRUE( Near( BottomLeft(), 0x0000FF ) );
    pSprite->SetSpriteRotation( 0.0f );

    // A left crop of half the frame leaves the right half where it was.
    pSprite->SetCropLeftTop( 8, 0 );
    Draw();
    EXPECT_TRUE( Near( TopLeft(), 0x000000 ) );
    EXPECT_TRUE( Near( Right(), 0x00FF00 ) );
    pSprite->SetCropLeftTop( 0, 0 );

    // A tint multiplies the picture.
    pSprite->SetColor( CColor( 0.5f, 0.5f, 0.5f, 1.0f ), true );
    Draw();
    EXPECT_TRUE( Near( BottomLeft(), 0x008000, 3 ) );
    EXPECT_TRUE( Near( TopLeft(), 0x000080, 3 ) );
}

TEST_F( GLTypesTest, TextLandsInPowerOfTwoTexturesAndDrawsWhereItStands )
{
    CGraphics& Graphics = Make( 256, 64 );
    ReadBlock( Graphics, "fonts = { font = { name = \"caption\" fontName = \"Arial\" height = 20 color = 0xFFFFFFFF } }\n"
                         "spriteTypes = { textSpriteType = { name = \"label\" } }" );
    STextArguments Arguments;
    Arguments.Text = CString( "Hold in Vienna" );
    Arguments.FontName = CString( "caption" );
    CTextSprite* pText = dynamic_cast<CTextSprite*>( Graphics.CreateTextObject( CString( "label" ), nullptr, Arguments ) );
    ASSERT_TRUE( pText );
    pText->SetPosition( CPoint( 30, 20 ) );
    pText->Show();
    ClearTo( 0xFF000000 );
    Graphics.RenderSpriteLayer();
    ASSERT_TRUE( pText->GetTexture() );
    for ( uint32_t n : { pText->GetTexture()->GetWidth(), pText->GetTexture()->GetHeight() } )
        EXPECT_EQ( n & ( n - 1 ), 0u ) << n;
    const CPoint Size = pText->GetTextSize();
    EXPECT_GE( pText->GetTexture()->GetWidth(), uint32_t( Size.x ) );

    // The ink lies inside the text's box at its position, and fills it
    // across from near its left edge to near its right.
    const glpixels::TBox Ink = glpixels::InkBox( _pDevice, 256, 64, 0x80 );
    ASSERT_TRUE( Ink.IsValid() );
    EXPECT_GE( Ink.nLeft, 30 );
    EXPECT_LE( Ink.nLeft, 33 );
    EXPECT_GE( Ink.nTop, 20 );
    EXPECT_LE( Ink.nRight, 30 + Size.x );
    EXPECT_GE( Ink.nRight, 30 + Size.x - 4 );
    EXPECT_LE( Ink.nBottom, 20 + Size.y );
}

TEST_F( GLTypesTest, MapTextIsCentredOnItsPlace )
{
    CGraphics& Graphics = Make( 128, 128 );
    ReadBlock( Graphics, "objectTypes = { mapTextType = { name = \"MapText\" } }" );
    CDisplayWindow* pWindow =
        Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 128, 128 ) ), CVector3( 0, 2, -0.001f ),
                                      CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false, 0.8f, 1.0f, 0.5f, 10, true );
    pWindow->GetCamera()->Show();
    CScene Scene;
    CGraphicalObject* pText = Graphics.CreateMapText( CString( "MapText" ), &Scene, CMatrix(), CString( "Vienna" ) );
    ASSERT_TRUE( pText );
    pText->Show();
    Scene.Update();
    ClearTo( 0xFFFFFFFF );
    Graphics.RenderDisplayWindow( pWindow, &Scene );
    // Dark letters on white, centred on the window's middle.
    const glpixels::TBox Ink = glpixels::InkBox( _pDevice, 128, 128, 0xE0, true );
    ASSERT_TRUE( Ink.IsValid() );
    EXPECT_NEAR( ( Ink.nLeft + Ink.nRight ) / 2.0, 64.0, 3.0 );
    EXPECT_NEAR( ( Ink.nTop + Ink.nBottom ) / 2.0, 64.0, 4.0 );
    EXPECT_GT( Ink.nRight - Ink.nLeft, 20 );
    Graphics.DeleteDisplayWindow( pWindow );
}

TEST_F( GLTypesTest, SkinnedBarIsPosedHalfWayThroughACrossFadeByTheDeviceAndByTheProcessor )
{
    twobonebar::WriteFiles( "bar.x", "shift.x" );
    CGraphics& Graphics = Make( 64, 64 );
    ReadBlock( Graphics, "objectTypes = { animatedMeshType = { name = \"Bar\" xFile = \"bar.x\" } }" );
    CAnimatedMeshType* pType = dynamic_cast<CAnimatedMeshType*>( Graphics.FindObjectType( CString( "Bar" ) ) );
    ASSERT_TRUE( pType && pType->GetRoot() );
    std::unique_ptr<CGraphicalObject> pBar( pType->CreateInstance() );
    ASSERT_TRUE( pBar->SetAnimation( CString( "shift.x" ), 0 ) );
    // Half-way through the one-second fade from "Still" to "Shift".
    pBar->AdvanceTime( 0.25 );
    pBar->Update();
    pBar->AdvanceTime( 0.25 );

    // Blended by the device's vertex program: the upper bone's matrix is
    // in its palette.
    twobonebar::DrawFront( _pDevice, *pBar, Graphics );
    twobonebar::ExpectPose( _pDevice, 1.0f );
    CMatrix Upper;
    _pDevice->GetTransform( render::TS_WORLDMATRIX( 1 ), Upper );
    EXPECT_NEAR( Upper( 3, 0 ), 1.0f, 1e-4f );
    const std::vector<uint32_t> ByDevice = glpixels::BackBuffer( _pDevice, 64, 64 );

    // With software vertex processing the processor poses it the same.
    UseVertexProcessing( _Settings, false );
    _pDevice->SetTransform( render::TS_WORLDMATRIX( 1 ), CMatrix() );
    twobonebar::DrawFront( _pDevice, *pBar, Graphics );
    twobonebar::ExpectPose( _pDevice, 1.0f );
    _pDevice->GetTransform( render::TS_WORLDMATRIX( 1 ), Upper );
    EXPECT_FLOAT_EQ( Upper( 3, 0 ), 0.0f );
    EXPECT_LE( glpixels::CountDifferent( ByDevice, glpixels::BackBuffer( _pDevice, 64, 64 ), 8 ), 4 );
}

// The floats of blended vertices a skinned type holds for the device.
size_t BlendedFloats( const CAnimatedMeshType::SFrame& Frame )
{
    size_t n = 0;
    for ( const auto& pMesh : Frame.Meshes )
        for ( const std::vector<float>& Vertices : pMesh->BlendedByMaterial )
            n += Vertices.size();
    for ( const auto& pChild : Frame.Children )
        n += BlendedFloats( *pChild );
    return n;
}

// Leaving a screen lets every skinned type's blended vertices go, also a
// type loaded before the screen came (a game's figures, left by the second
// game as by the first), and the next draw builds them again the same.
TEST_F( GLTypesTest, LeavingAScreenLetsTheBlendedVerticesGoAndTheNextDrawBuildsThem )
{
    twobonebar::WriteFiles( "bar.x", "shift.x" );
    CGraphics& Graphics = Make( 64, 64 );
    ReadBlock( Graphics, "objectTypes = { animatedMeshType = { name = \"Bar\" xFile = \"bar.x\" } }" );
    CAnimatedMeshType* pType = dynamic_cast<CAnimatedMeshType*>( Graphics.FindObjectType( CString( "Bar" ) ) );
    ASSERT_TRUE( pType && pType->GetRoot() );
    std::unique_ptr<CGraphicalObject> pBar( pType->CreateInstance() );
    for ( int nScreen = 0; nScreen < 2; ++nScreen )
    {
        const size_t nMark = Graphics.MarkLoadedTypes();
        twobonebar::DrawFront( _pDevice, *pBar, Graphics );
        twobonebar::ExpectPose( _pDevice, 0.0f );
        const size_t nBuilt = BlendedFloats( *pType->GetRoot() );
        EXPECT_GT( nBuilt, 0u ) << "drawn by the device's vertex program";
        Graphics.UnloadTypesSince( nMark );
        EXPECT_EQ( BlendedFloats( *pType->GetRoot() ), 0u ) << "screen " << nScreen;
    }
}

// Leaving a screen lets the meshes of the object types it loaded go with
// their blocks, and the types loaded before it keep theirs. The next
// screen's lookup reads a mesh again into the same places of the list of
// blocks, so that three games in a row leave the list as one did.
TEST_F( GLTypesTest, LeavingAScreenLetsItsMeshesGoAndTheNextLookupReadsThemAgain )
{
    const std::filesystem::path Data( PALANDRY_DATA_DIR );
    std::filesystem::create_directories( "gfx/units" );
    for ( const char* pFile : { "army_france.x", "navy_france.x" } )
        std::filesystem::copy_file( Data / "gfx" / "units" / pFile, std::filesystem::path( "gfx/units" ) / pFile );
    CGraphics& Graphics = Make( 64, 64 );
    Graphics.SetLoadOnFirstUse( true );
    ReadBlock( Graphics, "objectTypes = { meshType = { name = \"Menu\" xFile = \"gfx/units/navy_france.x\" } "
                         "meshType = { name = \"Game\" xFile = \"gfx/units/army_france.x\" } }" );
    auto* pMenu = dynamic_cast<CMeshType*>( Graphics.FindObjectType( CString( "Menu" ) ) );
    ASSERT_TRUE( pMenu && pMenu->GetMesh() );
    const size_t nMenuBlocks = Graphics.GetRenderBlocks().size();
    ASSERT_GT( nMenuBlocks, 0u );
    size_t nFirstGameBlocks = 0;
    for ( int nGame = 0; nGame < 3; ++nGame )
    {
        const size_t nMark = Graphics.MarkLoadedTypes();
        auto* pGame = dynamic_cast<CMeshType*>( Graphics.FindObjectType( CString( "Game" ) ) );
        ASSERT_TRUE( pGame && pGame->GetMesh() && pGame->GetMesh()->GetVertexCount() > 0 ) << "game " << nGame;
        const TRenderBlocks& Blocks = *pGame->GetRenderBlocks();
        ASSERT_FALSE( Blocks.empty() );
        EXPECT_EQ( Graphics.GetRenderBlocks().size(), nMenuBlocks + Blocks.size() ) << "game " << nGame;
        for ( CRenderBlock* pBlock : Blocks )
        {
            EXPECT_GE( pBlock->GetIndex(), nMenuBlocks );
            EXPECT_EQ( Graphics.GetRenderBlocks()[pBlock->GetIndex()], pBlock );
        }
        if ( nGame == 0 )
            nFirstGameBlocks = Blocks.size();
        EXPECT_EQ( Blocks.size(), nFirstGameBlocks );

        Graphics.UnloadTypesSince( nMark );
        EXPECT_FALSE( pGame->GetMesh() ) << "game " << nGame;
        EXPECT_TRUE( pGame->GetRenderBlocks()->empty() );
        EXPECT_EQ( Graphics.GetRenderBlocks().size(), nMenuBlocks );
        EXPECT_TRUE( pMenu->GetMesh() );
        EXPECT_EQ( Graphics.GetUnloadedTypeCount(), 1u );
    }
}

// A game's figures go with the game as its other meshes do: leaving the
// screen that first looked a skinned type up lets its hierarchy and
// controller go once no object of it is left (while one is, the type keeps
// them: the object poses them), and the next game's lookup reads the type
// again, whose objects are posed and drawn as the first game's were.
TEST_F( GLTypesTest, LeavingAScreenLetsItsFiguresGoOnceTheirObjectsAreGone )
{
    twobonebar::WriteFiles( "bar.x", "shift.x" );
    CGraphics& Graphics = Make( 64, 64 );
    Graphics.SetLoadOnFirstUse( true );
    ReadBlock( Graphics, "objectTypes = { animatedMeshType = { name = \"Figure\" xFile = \"bar.x\" } }" );
    for ( int nGame = 0; nGame < 2; ++nGame )
    {
        const size_t nMark = Graphics.MarkLoadedTypes();
        auto* pType = dynamic_cast<CAnimatedMeshType*>( Graphics.FindObjectType( CString( "Figure" ) ) );
        ASSERT_TRUE( pType && pType->GetRoot() && pType->GetAnimationController() ) << "game " << nGame;
        std::unique_ptr<CGraphicalObject> pFigure( pType->CreateInstance() );
        ASSERT_TRUE( pFigure->SetAnimation( CString( "shift.x" ), 0 ) );
        // Past the fade from "Still" to "Shift".
        pFigure->AdvanceTime( 0.25 );
        pFigure->Update();
        pFigure->AdvanceTime( 2.0 );
        twobonebar::DrawFront( _pDevice, *pFigure, Graphics );
        twobonebar::ExpectPose( _pDevice, 2.0f );

        // An object still alive holds its type.
        EXPECT_FALSE( pType->Unload() );
        EXPECT_TRUE( pType->GetRoot() );

        pFigure.reset();
        Graphics.UnloadTypesSince( nMark );
        EXPECT_FALSE( pType->IsLoaded() ) << "game " << nGame;
        EXPECT_FALSE( pType->GetRoot() );
        EXPECT_FALSE( pType->GetAnimationController() );
        EXPECT_EQ( Graphics.GetUnloadedTypeCount(), 1u );
    }
}

TEST_F( GLTypesTest, LitAvatarLooksTheSameSkinnedByTheDeviceOrTheProcessor )
{
    const std::filesystem::path Data( PALANDRY_DATA_DIR );
    std::filesystem::create_directories( "gfx/avatars" );
    for ( const auto& Entry : std::filesystem::directory_iterator( Data / "gfx" / "avatars" ) )
        if ( Entry.is_regular_file() )
            std::filesystem::copy_file( Entry.path(), std::filesystem::path( "gfx/avatars" ) / Entry.path().filename() );
    CGraphics& Graphics = Make( 96, 96 );
    ReadBlock( Graphics, "objectTypes = { animatedMeshType = { name = \"Avatar\" xFile = \"gfx/avatars/avatar.x\" "
                         "xAnimationFile = \"gfx/avatars/avatar_animations.x\" } }" );
    CGfxType* pType = Graphics.FindObjectType( CString( "Avatar" ) );
    ASSERT_TRUE( pType );
    std::unique_ptr<CGraphicalObject> pAvatar( pType->CreateInstance() );
    pAvatar->AdvanceTime( 0.7 );
    render::SLight Light;
    Light.Type = render::LIGHT_DIRECTIONAL;
    Light.Diffuse = { 1, 1, 1, 1 };
    Light.Direction = CVector3( 0.3f, -0.5f, 1 );
    auto Draw = [&]() {
        ClearTo( 0xFF000000 );
        Graphics.BeginScene( false );
        _pDevice->SetTransform( render::TS_VIEW, d3dx::LookAtLH( CVector3( 0, 0.9f, -3 ), CVector3( 0, 0.9f, 0 ), CVector3( 0, 1, 0 ) ) );
        _pDevice->SetTransform( render::TS_PROJECTION, d3dx::PerspectiveFovLH( 0.8f, 1, 0.5f, 10 ) );
        _pDevice->SetRenderState( render::RS_LIGHTING, 1 );
        _pDevice->SetRenderState( render::RS_AMBIENT, 0xFF303030 );
        _pDevice->SetLight( 0, Light );
        _pDevice->LightEnable( 0, true );
        pAvatar->Render( &Graphics, _pDevice, nullptr, 0, 0, 0 );
        Graphics.EndScene();
        return glpixels::BackBuffer( _pDevice, 96, 96 );
    };
    const std::vector<uint32_t> ByDevice = Draw();
    UseVertexProcessing( _Settings, false );
    const std::vector<uint32_t> ByProcessor = Draw();
    const glpixels::TBox Drawn = glpixels::InkBox( _pDevice, 96, 96, 0x20 );
    ASSERT_TRUE( Drawn.IsValid() );
    EXPECT_GT( ( Drawn.nRight - Drawn.nLeft ) * ( Drawn.nBottom - Drawn.nTop ), 300 );
    EXPECT_LE( glpixels::CountDifferent( ByDevice, ByProcessor, 8 ), 10 );
}

TEST_F( GLTypesTest, ArrowSpansItsLengthSeenFromAbove )
{
    const std::filesystem::path Data( PALANDRY_DATA_DIR );
    for ( const char* pFile : { "white.tga", "striped.tga" } )
        std::filesystem::copy_file( Data / "gfx" / pFile, std::filesystem::path( "gfx" ) / pFile );
    CGraphics& Graphics = Make( 128, 128 );
    ReadBlock( Graphics, "objectTypes = { arrowType = { name = \"moveArrow\" size = 0.1 endAt = 1.0 height = 0.3 "
                         "type = 1 textureFile = \"gfx/white.tga\" } }" );
    CScene Scene;
    CMatrix Start, End;
    Start( 3, 0 ) = -1.0f;
    End( 3, 0 ) = 1.0f;
    CArrowObject* pArrow = dynamic_cast<CArrowObject*>( Graphics.CreateArrow( CString( "moveArrow" ), &Scene, Start, End ) );
    ASSERT_TRUE( pArrow );
    // As the map places its arrows.
    pArrow->Show();
    pArrow->SetLocalMatrix( Start );
    Scene.Update();

    // Straight down from above, 4 world units across the 128 pixels.
    _pDevice->SetRenderState( render::RS_LIGHTING, 0 );
    _pDevice->SetTransform( render::TS_VIEW, d3dx::LookAtLH( CVector3( 0, 5, 0 ), CVector3(), CVector3( 0, 0, 1 ) ) );
    _pDevice->SetTransform( render::TS_PROJECTION, d3dx::OrthoLH( 4, 4, 0.5f, 10 ) );
    ClearTo( 0xFF000000 );
    Graphics.BeginScene( false );
    _pDevice->SetRenderState( render::RS_LIGHTING, 0 );
    _pDevice->SetRenderState( render::RS_CULLMODE, render::CULL_NONE );
    _pDevice->SetTransform( render::TS_WORLD, pArrow->GetWorldMatrix() );
    pArrow->Render( &Graphics, _pDevice, nullptr, 0, 0, 0 );
    Graphics.EndScene();
    const glpixels::TBox Ink = glpixels::InkBox( _pDevice, 128, 128, 0x80 );
    ASSERT_TRUE( Ink.IsValid() );
    // From x = -1 to x = 1: pixels 32 to 96.
    EXPECT_NEAR( Ink.nLeft, 32, 2 );
    EXPECT_NEAR( Ink.nRight, 96, 2 );
    EXPECT_NEAR( ( Ink.nTop + Ink.nBottom ) / 2.0, 64.0, 2.0 );
}

} // namespace
