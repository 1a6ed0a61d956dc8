#ifndef MORVANE_GRAPHICSTYPES_PRIMITIVETYPES_H
#define MORVANE_GRAPHICSTYPES_PRIMITIVETYPES_H

// Object types built from a few triangles instead of a mesh file: the
// primitive type (`primitiveType`), whose objects are water planes prepared
// with the water effect, and the panel type (`panelType`), whose objects are
// unit squares that turn to face the camera, drawn over a strip that takes
// the object's colour.

#include <vector>

#include "graphics/graphics.h"
#include "graphics/placement.h"
#include "graphicstypes/gfxtypebase.h"

class CPrimitiveType : public C3dObjectType
{
public:
    explicit CPrimitiveType( CGraphics* pGraphics );

    // `name`, `textureFile`, and blocks of numbers for `size` and `position`.
    void ReadToken( CParser& Parser, int nKey ) override;
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    // A water plane; sizes and positions the definition left out are 0.
    CGraphicalObject* CreateInstance() override;

private:
    CString _TextureFile;
    CGraphics* _pGraphics;
    std::vector<float> _Sizes;
    std::vector<float> _Positions;
    render::IRenderDevice* _pDevice = nullptr;
};

class CWaterPlane : public CMeshObject
{
public:
    // The bump picture and the effect the water is prepared with.
    static const char* const BUMP_TEXTURE;
    static const char* const WATER_EFFECT;

    CWaterPlane( CPrimitiveType* pType, CGraphics* pGraphics, render::IRenderDevice* pDevice, const CString& TextureFile,
                 CTextureHandler* pTextures, float fSizeX, float fSizeY, float x, float y, float z );
    ~CWaterPlane() override;
    CWaterPlane( const CWaterPlane& ) = delete;
    CWaterPlane& operator=( const CWaterPlane& ) = delete;

    float HitTest( float, float, const CMatrix*, CVector3, CVector3*, bool ) override { return -1.0f; }
    void SetAnimationTime( float ) override {}
    float GetAnimationTime() const override { return 0.0f; }
    void Update() override {}
    CString GetName() const override { return _TextureFile; }

    CTexturedStripPrimitive* GetPrimitive() const { return _pPrimitive; }
    render::IEffect* GetEffect() const { return _pEffect; }
    float GetSize( int i ) const { return _Size[i]; }
    const CVector3& GetPlanePosition() const { return _Position; }

private:
    CTexturedStripPrimitive* _pPrimitive = nullptr;
    CGraphics* _pGraphics;
    CTextureHandler* _pTextureHandler;
    float _Size[2];
    CVector3 _Position;
    CString _TextureFile;
    render::IEffect* _pEffect = nullptr;
    uint16_t _nBumpTexture = 0;
};

class CPanelType : public C3dObjectType
{
public:
    explicit CPanelType( CGraphics* pGraphics );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    CGraphicalObject* CreateInstance() override;
    const CString& GetTextureFile() const { return _TextureFile; }

private:
    CString _TextureFile;
    CGraphics* _pGraphics;
    render::IRenderDevice* _pDevice = nullptr;
};

class CPrimitiveObject : public CMeshObject
{
public:
    CPrimitiveObject( CPanelType* pType, CGraphics* pGraphics, const CString& TextureFile, CTextureHandler* pTextures );
    ~CPrimitiveObject() override;

    // The strip in the object's colour, then the textured square; the view
    // of this drawing turns the panel at its next placing.
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float, uint16_t, int ) override;
    float HitTest( float x, float y, const CMatrix* pView, CVector3 Direction, CVector3* pResult, bool bOrthographic ) override;
    // The facing matrix, then the placement.
    void SetWorldMatrix( const CMatrix& Placement ) override;

private:
    std::vector<CVector3> _Corners;
    CGraphics* _pGraphics;
    CTextureHandler* _pTextureHandler;
    CTexturedStripPrimitive* _pList = nullptr;
    CTriangleStripPrimitive* _pStrip = nullptr;
    CMatrix _Facing;
};

#endif
