#include <gtest/gtest.h>

#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/maptext.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphicstypes/readblock.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <memory>

namespace
{

// {left, top, right, bottom} of the ink, right and bottom exclusive.
std::array<int, 4> Ink( const platform::CTextImage& Image )
{
    std::array<int, 4> Box { Image.GetWidth(), Image.GetHeight(), 0, 0 };
    for ( int y = 0; y < Image.GetHeight(); ++y )
        for ( int x = 0; x < Image.GetWidth(); ++x )
            if ( Image.GetPixel( x, y ) >> 24 )
                Box = { std::min( Box[0], x ), std::min( Box[1], y ), std::max( Box[2], x + 1 ), std::max( Box[3], y + 1 ) };
    return Box;
}

// A graphics object on a recording device of 64 x 64 pixels that knows
// the map text type, for the length of a test.
struct SMapTextGraphics
{
    SMapTextGraphics()
    {
        InstallGfxTypeFactory();
        Settings.SetSize( CPoint( 64, 64 ) );
        pGraphics = std::make_unique<CGraphics>( pDevice, &Settings );
        ReadBlock( *pGraphics, "objectTypes = { mapTextType = { name = \"MapText\" } }" );
    }
    ~SMapTextGraphics()
    {
        pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    SMapTextGraphics( const SMapTextGraphics& ) = delete;
    SMapTextGraphics& operator=( const SMapTextGraphics& ) = delete;

    render::CRecordingDevice* pDevice = new render::CRecordingDevice( 64, 64 );
    CGraphicsSettings Settings;
    std::unique_ptr<CGraphics> pGraphics;
};

TEST( MapText, FontHeightsShrinkForLongWords )
{
    const struct
    {
        const char* pText;
        int nHeight;
    } Cases[] = {
        { "Vienna", 25 },
        // Words as wide as the picture are written smaller until they fit.
        { "Aaaaaaaaaaaa", 23 },
        { "Constantinople", 22 },
        { "Konstantinopel", 22 },
        { "Aaaaaaaaaaaaa Bbbbbbbbbbbbb", 20 },
        { "North Atlantic Ocean", 25 },
    };
    for ( const auto& Case : Cases )
        EXPECT_EQ( MapTextFontHeight( CString( Case.pText ), 128 ), Case.nHeight ) << Case.pText;
}

TEST( MapText, TextIsCentredAndWrapsInItsPicture )
{
    const platform::CTextImage One = RenderMapText( CString( "Vienna" ), 128, 64 );
    const auto Box = Ink( One );
    ASSERT_LT( Box[0], Box[2] );
    EXPECT_NEAR( ( Box[0] + Box[2] ) / 2.0, 64.0, 2.0 );
    EXPECT_NEAR( ( Box[1] + Box[3] ) / 2.0, 32.0, 4.0 );
    // Dark grey at 60 %: no pixel more opaque than the text colour.
    for ( int y = 0; y < 64; ++y )
        for ( int x = 0; x < 128; ++x )
            EXPECT_LE( One.GetPixel( x, y ) >> 24, 0x99u );

    const auto Two = Ink( RenderMapText( CString( "Gulf of Bothnia and the Sea" ), 128, 64 ) );
    EXPECT_GT( Two[3] - Two[1], 25 );
    EXPECT_NEAR( ( Two[1] + Two[3] ) / 2.0, 32.0, 4.0 );
}

// No province's name loses letters at its picture's edges in any language
// (a word is never broken: one as wide as the picture, "Konstantinopel",
// is written smaller instead).
TEST( MapText, EveryProvinceNameFitsItsPictureInEveryLanguage )
{
    std::ifstream In( PALANDRY_DATA_DIR "/interface/text.csv", std::ios::binary );
    ASSERT_TRUE( In );
    std::string Line;
    int nNames = 0;
    while ( std::getline( In, Line ) )
    {
        if ( !Line.empty() && Line.back() == '\r' )
            Line.pop_back();
        std::vector<std::string> Cells;
        std::istringstream Stream( Line );
        for ( std::string Cell; std::getline( Stream, Cell, ';' ); )
            Cells.push_back( Cell );
        // Provinces only: the map writes no coast's name.
        if ( Cells.size() < 6 || Cells[0] != "gamemodel\\map.cpp" || Cells[2].find( '(' ) != std::string::npos )
            continue;
        for ( size_t c = 2; c < 6; ++c )
        {
            const auto Box = Ink( RenderMapText( CString( Cells[c].c_str() ), 128, 64 ) );
            ++nNames;
            EXPECT_GT( Box[0], 0 ) << Cells[c] << " is cut on the left";
            EXPECT_LT( Box[2], 128 ) << Cells[c] << " is cut on the right";
        }
    }
    EXPECT_GE( nNames, 4 * 75 );
}

// The faces the map's names were written in go when a screen is left (the
// graphics object lets every object type's drawing caches go), and the next
// name written opens its face again and looks the same.
TEST( MapText, LeavingAScreenLetsTheFacesGoAndTheNextNameOpensItsFaceAgain )
{
    SMapTextGraphics Fixture;
    {
        CGraphics& Graphics = *Fixture.pGraphics;
        ASSERT_TRUE( Graphics.FindObjectType( CString( "MapText" ) ) );
        const CString Text( "Vienna" );
        const platform::CTextImage First = RenderMapText( Text, 128, 64 );
        EXPECT_GE( GetMapTextFontCount(), 1u );
        Graphics.UnloadTypesSince( Graphics.MarkLoadedTypes() );
        EXPECT_EQ( GetMapTextFontCount(), 0u );
        const platform::CTextImage Again = RenderMapText( Text, 128, 64 );
        EXPECT_EQ( GetMapTextFontCount(), 1u );
        for ( int y = 0; y < 64; ++y )
            for ( int x = 0; x < 128; ++x )
                ASSERT_EQ( Again.GetPixel( x, y ), First.GetPixel( x, y ) ) << x << ", " << y;
    }
}

TEST( MapText, ObjectsShareTheTextureOfTheirTextAndKeepTheDepthStates )
{
    SMapTextGraphics Fixture;
    render::CRecordingDevice* pDevice = Fixture.pDevice;
    {
        CGraphics& Graphics = *Fixture.pGraphics;
        CMapTextType* pType = dynamic_cast<CMapTextType*>( Graphics.FindObjectType( CString( "MapText" ) ) );
        ASSERT_TRUE( pType );
        const CString Text( "Berlin" );
        const CMatrix Placement;
        const uint16_t nBefore = Graphics.GetTextureHandler().GetCount();
        std::unique_ptr<CMapTextObject> pFirst( pType->CreateMapText( &Placement, &Text ) );
        // The graphics object makes the second one into a scene.
        CScene Scene;
        CGraphicalObject* pSecond = Graphics.CreateMapText( CString( "MapText" ), &Scene, Placement, Text );
        EXPECT_TRUE( dynamic_cast<CMapTextObject*>( pSecond ) );
        EXPECT_TRUE( Scene.GetObjects().Find( pSecond ) );
        EXPECT_EQ( Graphics.GetTextureHandler().GetCount(), nBefore + 1 );
        EXPECT_TRUE( Graphics.GetTextureHandler().FindTexture( CString( "Berlin_MapText" ) ) );
        ASSERT_TRUE( pFirst->GetPrimitive() );
        EXPECT_EQ( pFirst->GetRenderBlocks(), nullptr );

        pDevice->BeginScene();
        pDevice->SetRenderState( render::RS_ZENABLE, 1 );
        pDevice->SetRenderState( render::RS_ZWRITEENABLE, 1 );
        pDevice->GetLog().clear();
        pFirst->Render( &Graphics, pDevice, nullptr, 0, 0, 0 );
        pDevice->EndScene();
        EXPECT_EQ( pDevice->Calls( "DrawPrimitive 4 2" ).size(), 1u );
        EXPECT_EQ( pDevice->Calls( "SetTexture 0 set" ).size(), 1u );
        EXPECT_EQ( pDevice->GetState( render::RS_ZENABLE ), 1u );
        EXPECT_EQ( pDevice->GetState( render::RS_ZWRITEENABLE ), 1u );
    }
}

} // namespace

TEST( MapText, NamesWhollyOutsideTheViewAreNotDrawnAndThoseReachingIntoItAre )
{
    SMapTextGraphics Fixture;
    render::CRecordingDevice* pDevice = Fixture.pDevice;
    {
        CGraphics& Graphics = *Fixture.pGraphics;
        // The map's view: looking down on the map from above its middle.
        CDisplayWindow* pView =
            Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 64, 64 ) ), CVector3( 0, 20, -2 ),
                                          CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false, 0.785f, 1.0f, 1.0f, 50.0f, true );
        CCamera* pCamera = pView->GetCamera();
        const CMatrix ToClip = pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix();
        // The first place to the right whose name's middle is off the view
        // while its left end still reaches into it.
        float fEdge = 0.0f;
        for ( ; fEdge < 40.0f; fEdge += 0.05f )
        {
            const CVector4 p = ToClip.Transform( fEdge, 0.0f, 0.0f, 1.0f );
            if ( p.x > p.w )
                break;
        }
        ASSERT_LT( fEdge, 40.0f );
        const CVector4 Left = ToClip.Transform( fEdge - 0.6f, 0.0f, 0.0f, 1.0f );
        ASSERT_LT( Left.x, Left.w );

        struct SCase
        {
            const char* pText;
            CVector3 At;
            bool bDrawn;
        };
        const SCase Cases[] = {
            { "Middle", { 0, 0, 0 }, true },       { "Edge", { fEdge, 0, 0 }, true },
            { "Right", { 30, 0, 0 }, false },      { "Left", { -30, 0, 0 }, false },
            { "Far", { 0, 0, 40 }, false },        { "Near", { 0, 0, -30 }, false },
        };
        for ( const SCase& Case : Cases )
        {
            CScene Scene;
            CMatrix Placement;
            Placement.m[3][0] = Case.At.x;
            Placement.m[3][1] = Case.At.y;
            Placement.m[3][2] = Case.At.z;
            CGraphicalObject* pName = Graphics.CreateMapText( CString( "MapText" ), &Scene, Placement, CString( Case.pText ) );
            ASSERT_TRUE( pName );
            pName->SetLocalMatrix( Placement );
            pName->SetWorldMatrix( Placement );
            pName->Show();
            pDevice->GetLog().clear();
            pDevice->BeginScene();
            Graphics.RenderScene( pView, &Scene );
            pDevice->EndScene();
            EXPECT_EQ( pDevice->Calls( "DrawPrimitive 4 2" ).size(), Case.bDrawn ? 1u : 0u ) << Case.pText;
            Graphics.DeleteSceneObject( pName, &Scene );
        }
        Graphics.DeleteDisplayWindow( pView );
    }
}

