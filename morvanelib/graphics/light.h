#ifndef MORVANE_GRAPHICS_LIGHT_H
#define MORVANE_GRAPHICS_LIGHT_H

// A light of a scene: a device light record, and the view and projection
// of the shadow map rendered from it. And the small persistent base of named
// definition objects.

#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "graphics/placement.h"
#include "platform/render/renderdevice.h"

class CScene;

class CLight : public C3dObject
{
public:
    CLight();
    // A deleted light leaves every scene that still lists it.
    ~CLight() override;

    void SetType( int32_t nType ) { _Light.Type = nType; }
    void SetDiffuse( float r, float g, float b, float a ) { _Light.Diffuse = { r, g, b, a }; }
    void SetSpecular( float r, float g, float b, float a ) { _Light.Specular = { r, g, b, a }; }
    void SetAmbient( float r, float g, float b, float a ) { _Light.Ambient = { r, g, b, a }; }
    void SetPosition( float x, float y, float z ) { _Light.Position = { x, y, z }; }
    void SetDirection( float x, float y, float z ) { _Light.Direction = { x, y, z }; }
    void SetAttenuation( float a0, float a1, float a2 )
    {
        _Light.Attenuation0 = a0;
        _Light.Attenuation1 = a1;
        _Light.Attenuation2 = a2;
    }
    void SetTheta( float f ) { _Light.Theta = f; }
    void SetPhi( float f ) { _Light.Phi = f; }
    void SetRange( float f ) { _Light.Range = f; }
    void SetFalloff( float f ) { _Light.Falloff = f; }
    render::SLight GetLight() const { return _Light; }
    void SetLight( const render::SLight& Light ) { _Light = Light; }

    // Recomputes both shadow matrices from the light's direction.
    void UpdateShadowMatrices( void* pUnused = nullptr );
    const CMatrix& GetShadowViewMatrix() const { return _ShadowView; }
    const CMatrix& GetShadowProjectionMatrix() const { return _ShadowProjection; }

private:
    friend class CScene;
    std::vector<CScene*> _Scenes; // scenes that list this light
    render::SLight _Light;
    CMatrix _ShadowView;
    CMatrix _ShadowProjection;
};

class CNamedType : public CPersistent
{
public:
    CString GetName() const { return _Name; }
    void ReadToken( CParser& Parser, int nKey ) override;

protected:
    CString _Name;
};

#endif
