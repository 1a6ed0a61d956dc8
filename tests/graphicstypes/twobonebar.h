#ifndef PALANDRY_TESTS_GRAPHICSTYPES_TWOBONEBAR_H
#define PALANDRY_TESTS_GRAPHICSTYPES_TWOBONEBAR_H

// A skinned bar two units tall and half a unit wide, standing on the
// origin, with two bones: "Lower" holds its foot, "Upper" (one unit up)
// its top, and the vertices of its middle weigh half on each. Its own set
// "Still" keeps "Upper" in place; the set "Shift" of a second file moves it
// two units along x. Seen from the front through a 4 x 4 orthographic view
// on a 64 x 64 screen, a world point (x, y) is the pixel (32 + 16 x,
// 48 - 16 y).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/render/d3dxmath.h"
#include "graphics/graphics.h"
#include "tests/graphicstypes/glpixels.h"

namespace twobonebar
{

// A translation matrix as the files write it.
inline std::string Moved( float x, float y )
{
    char Text[160];
    std::snprintf( Text, sizeof( Text ),
                   "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,"
                   "0.000000,%f,%f,0.000000,1.000000;;",
                   x, y );
    return Text;
}

inline std::string Frames()
{
    return "Frame Root {\n FrameTransformMatrix {\n  " + Moved( 0, 0 ) + "\n }\n Frame Lower {\n  FrameTransformMatrix {\n   " +
           Moved( 0, 0 ) + "\n  }\n  Frame Upper {\n   FrameTransformMatrix {\n    " + Moved( 0, 1 ) + "\n   }\n  }\n }\n";
}

inline std::string UpperAt( const char* pSet, const char* pX )
{
    return std::string( "AnimationSet " ) + pSet + " {\n Animation {\n  {Upper}\n  AnimationKey {\n   2;\n   2;\n   0;3;" + pX +
           ",1.000000,0.000000;;,\n   4800;3;" + pX + ",1.000000,0.000000;;;\n  }\n }\n}\n";
}

inline void WriteFiles( const std::string& MeshFile, const std::string& AnimationFile )
{
    std::ofstream Mesh( MeshFile, std::ios::binary );
    Mesh << "xof 0303txt 0032\n" << Frames() << R"( Mesh Bar {
  6;
  -0.250000;0.000000;0.000000;,
  0.250000;0.000000;0.000000;,
  -0.250000;1.000000;0.000000;,
  0.250000;1.000000;0.000000;,
  -0.250000;2.000000;0.000000;,
  0.250000;2.000000;0.000000;;
  4;
  3;0,2,1;,
  3;1,2,3;,
  3;2,4,3;,
  3;3,4,5;;
  MeshNormals { 1; 0.000000;0.000000;-1.000000;; 4; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }
  MeshMaterialList { 1; 4; 0,0,0,0;; Material { 1.000000;1.000000;1.000000;1.000000;; 0.000000; 0.000000;0.000000;0.000000;; 1.000000;1.000000;1.000000;; } }
  XSkinMeshHeader { 2; 2; 2; }
  SkinWeights { "Lower"; 4; 0,1,2,3; 1.000000,1.000000,0.500000,0.500000; )"
         << Moved( 0, 0 ) << R"( }
  SkinWeights { "Upper"; 4; 2,3,4,5; 0.500000,0.500000,1.000000,1.000000; )"
         << Moved( 0, -1 ) << R"( }
 }
}
)" << UpperAt( "Still", "0.000000" );
    std::ofstream Animation( AnimationFile, std::ios::binary );
    Animation << "xof 0303txt 0032\n" << Frames() << "}\n" << UpperAt( "Shift", "2.000000" );
}

// Draws the object from the front, unlit, on black.
inline void DrawFront( render::IRenderDevice* pDevice, CGraphicalObject& Bar, CGraphics& Graphics )
{
    pDevice->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 );
    Graphics.BeginScene( false );
    pDevice->SetTransform( render::TS_VIEW, d3dx::LookAtLH( CVector3( 0, 1, -5 ), CVector3( 0, 1, 0 ), CVector3( 0, 1, 0 ) ) );
    pDevice->SetTransform( render::TS_PROJECTION, d3dx::OrthoLH( 4, 4, 1, 10 ) );
    pDevice->SetRenderState( render::RS_LIGHTING, 0 );
    pDevice->SetRenderState( render::RS_CULLMODE, render::CULL_NONE );
    pDevice->SetTexture( 0, nullptr );
    Bar.Render( &Graphics, pDevice, nullptr, 0, 0, 0 );
    Graphics.EndScene();
}

inline bool Lit( render::IRenderDevice* pDevice, float x, float y )
{
    const uint32_t p = glpixels::BackPixel( pDevice, uint32_t( 32 + 16 * x ), uint32_t( 48 - 16 * y ) );
    return glpixels::Channel( p, 1 ) > 0x80;
}

// The bar with its top moved by Shift and its middle by half of it.
inline void ExpectPose( render::IRenderDevice* pDevice, float Shift )
{
    const struct
    {
        float y, x;
    } Centres[] = { { 0.1f, 0.0f }, { 1.0f, Shift / 2 }, { 1.9f, Shift * 0.95f } };
    for ( const auto& Centre : Centres )
    {
        EXPECT_TRUE( Lit( pDevice, Centre.x, Centre.y ) ) << Centre.x << ", " << Centre.y;
        EXPECT_FALSE( Lit( pDevice, Centre.x - 0.6f, Centre.y ) ) << Centre.x << ", " << Centre.y;
        EXPECT_FALSE( Lit( pDevice, Centre.x + 0.6f, Centre.y ) ) << Centre.x << ", " << Centre.y;
    }
}

} // namespace twobonebar

#endif
