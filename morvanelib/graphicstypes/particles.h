#ifndef MORVANE_GRAPHICSTYPES_PARTICLES_H
#define MORVANE_GRAPHICSTYPES_PARTICLES_H

// Two small effect types: the particle type (`particleType`), a cloud of
// 100 textured triangles flying out from the object's origin and starting
// again when they get too far, and the flare type (`flareType`), a cloud of
// coloured points set up at load and never drawn. Each cloud belongs to its
// type and is shared by all the type's objects.

#include <vector>

#include "graphicstypes/gfxtypebase.h"
#include "platform/render/renderdevice.h"

const int PARTICLE_COUNT = 100;
// Points start again from the origin beyond this squared distance.
const float PARTICLE_RANGE_SQUARED = 10000.0f;
// The most points a flare cloud has; larger counts are cut to it.
const unsigned int MAX_FLARE_POINTS = 10000;

struct SParticleVertex
{
    float x, y, z;
    uint32_t nDiffuse;
    float u, v;
};

struct SParticle
{
    float Drift = 0;
    float Offset = 1.0f;
    SParticleVertex Vertices[3] = {};
    float HalfWidth = 0, Height = 0, CentreX = 0, CentreY = 0, Depth = 0;
    double Phase = 0;
};

struct SMovingPoint
{
    float Position[3] = { 0, 0, 0 };
    float Velocity[3] = { 0, 0, 0 };
    uint32_t nColor = 0;
};

class CParticleType : public C3dObjectType
{
public:
    ~CParticleType() override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    // Moves the cloud one step and draws it.
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int ) override;

    const SParticle& GetParticle( int i ) const { return _Particles[i]; }
    SMovingPoint& GetPoint( int i ) { return _Points[i]; }

    // One particle's triangle at its centre, its texture window turned by
    // its phase (which the call advances).
    static void ShapeParticle( SParticle& Particle );

private:
    CString _TextureFile;
    render::ITexture* _pTexture = nullptr;
    SParticle _Particles[PARTICLE_COUNT];
    SMovingPoint _Points[PARTICLE_COUNT];
};

class CFlareType : public C3dObjectType
{
public:
    ~CFlareType() override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;

    std::size_t GetPointCount() const { return _Points.size(); }
    const SMovingPoint& GetPoint( std::size_t i ) const { return _Points[i]; }

private:
    CString _TextureFiles[10];
    render::ITexture* _pTextures[10] = {};
    render::IVertexBuffer* _pVB = nullptr;
    std::vector<SMovingPoint> _Points;
    unsigned int _nCount = 0;
};

#endif
