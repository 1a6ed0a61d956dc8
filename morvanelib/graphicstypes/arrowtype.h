#ifndef MORVANE_GRAPHICSTYPES_ARROWTYPE_H
#define MORVANE_GRAPHICSTYPES_ARROWTYPE_H

// CArrowType (`arrowType` in `objectTypes`) and its live objects, the order
// arrows of the map: a ribbon arcing from one placement to another with a
// head at its end (see arrowgeometry.h), and a small textured cap over the
// top of the arc. The arrow's colour is the object colour.

#include "graphics/graphics.h"
#include "graphics/placement.h"
#include "graphicstypes/arrowgeometry.h"
#include "graphicstypes/gfxtypebase.h"

class CArrowType;

class CArrowObject : public CMeshObject
{
public:
    // The ribbon texture an arrow starts with, and the other one it may take.
    static const char* const WHITE_TEXTURE;
    static const char* const STRIPED_TEXTURE;

    CArrowObject( CArrowType* pType, CGraphics* pGraphics, CTextureHandler* pTextures, const CMatrix& Start,
                  const CMatrix& End );
    ~CArrowObject() override;

    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float fTime,
                 uint16_t nFrame, int nArgument ) override;
    void SetAnimationTime( float ) override {}
    float GetAnimationTime() const override { return 0.0f; }
    void Update() override {}
    // The placement with its rotation part turned by the arrow's yaw, so that
    // the arrow's +x points from the start to the end.
    void SetLocalMatrix( const CMatrix& Matrix ) override;
    // Whether the window's camera sees any of the box around the ribbon and
    // its cap where the world matrix places them; an arrow without geometry
    // shows nowhere.
    bool IsInView( CDisplayWindow* pWindow ) override;
    bool GetDrawnBox( CVector3& Min, CVector3& Max ) const override
    {
        Min = _BoxMin;
        Max = _BoxMax;
        return !_Geometry.Ribbon.empty();
    }

    const CString& GetRibbonTexture() const { return _TextureName; }
    float GetYaw() const { return _fYaw; }
    CTriangleStripPrimitive* GetRibbon() const { return _pRibbon; }
    CTexturedStripPrimitive* GetCap() const { return _pCap; }

private:
    float _fYaw = 0;
    graphicstypes::TArrowGeometry _Geometry;
    // The box around the ribbon and the cap in the arrow's own space.
    CVector3 _BoxMin, _BoxMax;
    CTexturedStripPrimitive* _pCap = nullptr;
    CTriangleStripPrimitive* _pRibbon = nullptr;
    CGraphics* _pGraphics;
    CTextureHandler* _pTextureHandler;
    CString _TextureName;
};

class CArrowType : public C3dObjectType
{
public:
    explicit CArrowType( CGraphics* pGraphics );

    // `name`, `size`, `endAt`, `textureFile`, `color`, `height`, `type`.
    void ReadToken( CParser& Parser, int nKey ) override;
    // Keeps the texture handler and loads the cap's texture.
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;

    // A new arrow from the start placement to the end placement (their
    // translation rows); the caller owns it.
    CArrowObject* CreateArrow( const CMatrix& Start, const CMatrix& End ) override;

    const graphicstypes::TArrowShape& GetShape() const { return _Shape; }
    const CString& GetCapTexture() const { return _CapTexture; }
    int GetColorValue() const { return _nColor; }

private:
    CGraphics* _pGraphics;
    graphicstypes::TArrowShape _Shape;
    CString _CapTexture;
    int _nColor = 0;
};

// The matrix with its upper 3 x 3 part turned by the yaw (row vectors).
CMatrix TurnMatrixByYaw( const CMatrix& Matrix, float fYaw );

#endif
