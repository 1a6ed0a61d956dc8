#ifndef MORVANE_GRAPHICSTYPES_LIGHTTYPE_H
#define MORVANE_GRAPHICSTYPES_LIGHTTYPE_H

// CLightType (`lightType` in `lightTypes`): a named set of light parameters
// that every light made from it copies.

#include "graphics/gfxtype.h"
#include "graphics/light.h"

class CLightType : public CGfxType
{
public:
    void ReadToken( CParser& Parser, int nKey ) override;
    // A new light with the type's kind ("SpotLight", "DirectionalLight" or
    // "PointLight", compared exactly; any other leaves the light's own) and
    // values. The caller owns it.
    CLight* CreateLight() override;

    const CString& GetKind() const { return _Kind; }

private:
    float _Diffuse[4] = { 0, 0, 0, 0 };
    float _Specular[4] = { 0, 0, 0, 0 };
    float _Ambient[4] = { 0, 0, 0, 0 };
    float _Position[3] = { 0, 0, 0 };
    float _Direction[3] = { 0, 0, 0 };
    float _Attenuation[3] = { 0, 0, 0 };
    float _fFalloff = 0;
    float _fRange = 0;
    float _fTheta = 0;
    float _fPhi = 0;
    CString _Kind;
};

#endif
