/*
 * Moves and draws a cloud of textured triangles, and sets up the pictures and coloured points of a
 * second cloud. ReadToken only stores what the definition says; Load turns it into textures,
 * velocities and a vertex buffer, and can run again because it releases what an earlier run left.
 * A particle's place lives in its moving point, which Render steps and copies into the particle
 * before ShapeParticle builds the vertices. Motion is counted in calls of Render, not in time.
 */
#include "graphicstypes/particles.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/devicecheck.h"
#include "graphics/texturehandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace render;

namespace
{

// A number from 0 to 1 in steps of 1/32767, the range the clouds were made
// for whatever the library's own range.
float Random()
{
    // The mask keeps the low 15 bits, so a library whose numbers run higher still gives at most
    // 32767 / 32767 = 1.
    return static_cast<float>( std::rand() & 0x7FFF ) / 32767.0f;
}

void RandomVelocity( SMovingPoint& Point )
{
    Point.Velocity[0] = Random() * 0.1f - 0.05f;
    Point.Velocity[1] = Random() * 0.1f;
    Point.Velocity[2] = Random() * 0.1f - 0.05f;
}

ITexture* LoadPicture( IRenderDevice* pDevice, const CString& File, const char* pCall )
{
    ITexture* pTexture = nullptr;
    STextureSize Info;
    const EResult Result = texture::CreateFromFile( pDevice, File, 0, &Info, &pTexture );
    if ( Result != OK )
    {
        ReportDeviceFailure( pCall, Result, __FILE__, __LINE__ );
        return nullptr;
    }
    return pTexture;
}

} // namespace

CParticleType::~CParticleType()
{
    if ( _pTexture )
        _pTexture->Release();
}

void CParticleType::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_textureFile )
        Parser.ReadString( _TextureFile );
    else
        C3dObjectType::ReadToken( Parser, nKey );
}

void CParticleType::Load( IRenderDevice* pDevice, CTextureHandler& )
{
    if ( _pTexture )
        _pTexture->Release();
    _pTexture = LoadPicture( pDevice, _TextureFile,
                             "SUCCEEDED( D3DXCreateTextureFromFileEx( pDevice, CString( _TextureFile).GetTCharPtr(), D3DX_DEFAULT, "
                             "D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &Info, "
                             "NULL, &_pTexture ) )" );
    // A second load sends the points back to the origin with new velocities; the particles' phases
    // run on.
    for ( SMovingPoint& Point : _Points )
    {
        std::fill( Point.Position, Point.Position + 3, 0.0f );
        RandomVelocity( Point );
    }
}

// HalfWidth reaches to each side of the centre and Height both above and below it. With the centre
// at 0, both at 10, Offset 1 and Drift 0, the corners are (1, 11), (11, -9) and (-9, -9): Offset
// shifts x and y, Drift only y.
void CParticleType::ShapeParticle( SParticle& Particle )
{
    Particle.Phase += 0.01f;
    const float c = Particle.CentreX, e = Particle.CentreY, z = Particle.Depth, w = Particle.HalfWidth, h = Particle.Height;
    const float o = Particle.Offset, d = Particle.Drift;
    const float Positions[3][2] = { { o + c, h + o + e + d }, { o + w + c, e - h + o + d }, { c - w + o, e - h + o + d } };
    // The angles are 90, 210 and 330 degrees, so the texture corners lie on a circle of radius 0.5
    // around (0.5, 0.5) and stay within 0 to 1. At 0.01 a call, a full turn takes about 628 calls.
    const double Angles[3] = { 1.5707964f, 3.6651925783789157, 5.759588786251545 };
    for ( int j = 0; j < 3; ++j )
        Particle.Vertices[j] = { Positions[j][0], Positions[j][1], z, 0xFFFFFFFF,
                                 static_cast<float>( ( std::cos( Particle.Phase + Angles[j] ) + 1 ) * 0.5 ),
                                 static_cast<float>( ( std::sin( Particle.Phase + Angles[j] ) + 1 ) * 0.5 ) };
}

void CParticleType::Render( CGraphics*, IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int )
{
    if ( !pDevice )
        return;
    for ( int i = 0; i < PARTICLE_COUNT; ++i )
    {
        SParticle& Particle = _Particles[i];
        SMovingPoint& Point = _Points[i];
        Particle.HalfWidth = Particle.Height = 10.0f;
        for ( int k = 0; k < 3; ++k )
            Point.Position[k] += Point.Velocity[k];
        Particle.CentreX = Point.Position[0];
        Particle.CentreY = Point.Position[1];
        Particle.Depth = Point.Position[2];
        const float d2 = Point.Position[0] * Point.Position[0] + Point.Position[1] * Point.Position[1] + Point.Position[2] * Point.Position[2];
        // The particle has already taken its place, so a point past 100 units is drawn there once
        // and leaves the origin at the next call. It keeps its velocity and flies the same path
        // again.
        if ( d2 > PARTICLE_RANGE_SQUARED )
            std::fill( Point.Position, Point.Position + 3, 0.0f );
    }
    MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetTexture( 0, _pTexture ) )", pDevice->SetTexture( 0, _pTexture ) );
    // With depth writes off, the triangles don't hide each other by depth. The destination factor
    // of one below keeps all the colour already behind them.
    pDevice->SetRenderState( RS_ZWRITEENABLE, 0 );
    pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
    pDevice->SetRenderState( RS_DESTBLEND, BLEND_ONE );
    for ( SParticle& Particle : _Particles )
    {
        ShapeParticle( Particle );
        MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetFVF( D3DFVF_CUSTOMVERTEX ) )", pDevice->SetFVF( FVF_XYZ | FVF_DIFFUSE | FVF_TEX1 ) );
        // The stride must match the vertex format: 12 bytes of position, 4 of colour and 8 of
        // texture coordinates.
        MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->DrawPrimitiveUP( D3DPT_TRIANGLEFAN, 1, _Vertices, sizeof( CUSTOMVERTEX ) ) )",
                              pDevice->DrawPrimitiveUP( PT_TRIANGLEFAN, 1, Particle.Vertices, sizeof( SParticleVertex ) ) );
    }
    pDevice->SetRenderState( RS_ZWRITEENABLE, 1 );
}

CFlareType::~CFlareType()
{
    for ( ITexture* pTexture : _pTextures )
        if ( pTexture )
            pTexture->Release();
    if ( _pVB )
        _pVB->Release();
}

void CFlareType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_textureFile: Parser.ReadString( _TextureFiles[0] ); break;
    case KW_textureFile1: Parser.ReadString( _TextureFiles[1] ); break;
    case KW_textureFile2: Parser.ReadString( _TextureFiles[2] ); break;
    case KW_textureFile3: Parser.ReadString( _TextureFiles[3] ); break;
    case KW_textureFile4: Parser.ReadString( _TextureFiles[4] ); break;
    case KW_textureFile5: Parser.ReadString( _TextureFiles[5] ); break;
    case KW_textureFile6: Parser.ReadString( _TextureFiles[6] ); break;
    case KW_textureFile7: Parser.ReadString( _TextureFiles[7] ); break;
    case KW_nr: Parser.ReadUnsignedLong( _nCount ); break;
    default: C3dObjectType::ReadToken( Parser, nKey ); break;
    }
}

void CFlareType::Load( IRenderDevice* pDevice, CTextureHandler& )
{
    for ( int k = 0; k < 8; ++k )
    {
        if ( _pTextures[k] )
            _pTextures[k]->Release();
        _pTextures[k] = LoadPicture( pDevice, _TextureFiles[k],
                                     "SUCCEEDED( D3DXCreateTextureFromFileEx( pDevice, CString( _TextureFile[k]).GetTCharPtr(), "
                                     "D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, "
                                     "D3DX_DEFAULT, 0, &Info, NULL, &( _pTexture[k] ) ) )" );
    }
    // The cloud holds at most MAX_FLARE_POINTS points.
    const unsigned int nCount = std::min( _nCount, MAX_FLARE_POINTS );
    if ( _pVB )
        _pVB->Release();
    // Cleared so that a count of 0 or a null device doesn't leave a pointer to the released
    // buffer.
    _pVB = nullptr;
    // 16 bytes a point: three floats of position and a 32-bit colour.
    if ( nCount > 0 && pDevice )
        pDevice->CreateVertexBuffer( nCount * 16, USAGE_WRITEONLY, FVF_XYZ | FVF_DIFFUSE, POOL_DEFAULT, &_pVB );
    _Points.assign( nCount, SMovingPoint() );
    for ( SMovingPoint& Point : _Points )
    {
        RandomVelocity( Point );
        // Only green and red vary; alpha is full and blue is fixed at 0x66. Two draws of about 0.5
        // give 127 each, so 0xFF7F7F66.
        const uint32_t g = static_cast<uint32_t>( Random() * 255 );
        const uint32_t r = static_cast<uint32_t>( Random() * 255 );
        Point.nColor = 0xFF000000u | ( r << 16 ) | ( g << 8 ) | 0x66u;
    }
}
