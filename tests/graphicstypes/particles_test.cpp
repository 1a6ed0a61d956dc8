/*
 * Exercises moving points and their textured triangles on a recording device, whose log of draw
 * calls the first test counts. Render carries a point on by its velocity, stores the result as the
 * particle's centre and draws it; a point beyond the range starts again at the origin. The flare
 * test only loads its types and looks at the number and colour of their points.
 */
#include <gtest/gtest.h>

#include "assertionguard.h"

#include "graphics/texturehandler.h"
#include "graphicstypes/particles.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/graphicsfixture.h"
#include "tests/graphicstypes/readblock.h"

#include <cmath>

namespace
{

class ParticleTest : public ::testing::Test
{
protected:
    ParticleTest() : _pDevice( new render::CRecordingDevice( 64, 64 ) ) { _Textures.SetDevice( _pDevice ); }
    ~ParticleTest() override
    {
        // Textures go first, while the device they were made on still exists.
        _Textures.Clear();
        _pDevice->Release();
    }

    CDataFolder _Folder;
    render::CRecordingDevice* _pDevice;
    CTextureHandler _Textures;
};

TEST_F( ParticleTest, PointsFlyOutAndStartAgainBeyondTheRange )
{
    CDataFolder::WritePicture( "spark.png", 8, 8, 0xFFFFFFFF );
    CParticleType Type;
    ReadBlock( Type, "name = \"sparks\" textureFile = \"spark.png\"" );
    Type.Load( _pDevice, _Textures );
    for ( int i = 0; i < PARTICLE_COUNT; ++i )
    {
        const SMovingPoint& Point = Type.GetPoint( i );
        EXPECT_GE( Point.Velocity[0], -0.05f );
        EXPECT_LE( Point.Velocity[0], 0.05f );
        EXPECT_GE( Point.Velocity[1], 0.0f );
        EXPECT_LE( Point.Velocity[1], 0.1f );
    }
    // Point 0 just short of the range: drawn there once, then from the origin.
    SMovingPoint& Point = Type.GetPoint( 0 );
    // Point refers to the type's own point, so these writes steer the next Render. The first one
    // stores 100 + 0.5 = 100.5 as the centre and puts the position back to 0; the second stores 0
    // + 0.5 = 0.5.
    Point.Position[0] = 100.0f;
    Point.Velocity[0] = 0.5f;
    Point.Velocity[1] = Point.Velocity[2] = 0;
    _pDevice->BeginScene();
    Type.Render( nullptr, _pDevice, nullptr, 0, 0, 0 );
    EXPECT_FLOAT_EQ( Type.GetParticle( 0 ).CentreX, 100.5f );
    EXPECT_FLOAT_EQ( Point.Position[0], 0.0f );
    Type.Render( nullptr, _pDevice, nullptr, 0, 0, 0 );
    _pDevice->EndScene();
    EXPECT_FLOAT_EQ( Type.GetParticle( 0 ).CentreX, 0.5f );
    // Two calls of Render, each drawing every particle as a fan of one triangle.
    EXPECT_EQ( _pDevice->Calls( "DrawPrimitiveUP 6 1" ).size(), 2u * PARTICLE_COUNT );
    EXPECT_EQ( _pDevice->GetState( render::RS_ZWRITEENABLE ), 1u );
}

TEST_F( ParticleTest, ParticlesAreUprightTrianglesWithATurningWindow )
{
    SParticle Particle;
    Particle.CentreX = 5;
    Particle.CentreY = 2;
    Particle.HalfWidth = Particle.Height = 10;
    CParticleType::ShapeParticle( Particle );
    // The corners fit a middle of (6, 3), 1 more than the centre in x and y: 6 + 10 = 16 and 6 -
    // 10 = -4 across, 3 + 10 = 13 and 3 - 10 = -7 upwards.
    EXPECT_FLOAT_EQ( Particle.Vertices[0].x, 6 );
    EXPECT_FLOAT_EQ( Particle.Vertices[0].y, 13 );
    EXPECT_FLOAT_EQ( Particle.Vertices[1].x, 16 );
    EXPECT_FLOAT_EQ( Particle.Vertices[2].x, -4 );
    EXPECT_FLOAT_EQ( Particle.Vertices[2].y, -7 );
    // The window's corners lie on the texture's inscribed circle.
    for ( const SParticleVertex& v : Particle.Vertices )
        EXPECT_NEAR( std::hypot( v.u - 0.5f, v.v - 0.5f ), 0.5f, 1e-5 );
    EXPECT_NEAR( Particle.Phase, 0.01, 1e-7 );
}

TEST_F( ParticleTest, FlareCloudsAreCutToTheirRoom )
{
    // The flare textures are not in the test folder: each load reports them.
    CExpectAssertions Expected;
    CFlareType Type;
    ReadBlock( Type, "nr = 20000" );
    Type.Load( _pDevice, _Textures );
    EXPECT_EQ( Type.GetPointCount(), MAX_FLARE_POINTS );
    // The mask keeps the highest and the lowest byte, which must be FF and 66; the two middle
    // bytes may hold anything.
    EXPECT_EQ( Type.GetPoint( 0 ).nColor & 0xFF0000FFu, 0xFF000066u );
    // Loaded without a definition, so no number of points was ever given.
    CFlareType None;
    None.Load( _pDevice, _Textures );
    EXPECT_TRUE( Expected.Saw( "D3DXCreateTextureFromFileEx" ) );
    EXPECT_EQ( None.GetPointCount(), 0u );
}

} // namespace
