#ifndef MORVANE_GRAPHICSTYPES_MAPTEXT_H
#define MORVANE_GRAPHICSTYPES_MAPTEXT_H

// CMapTextType (`mapTextType`) and its objects: names written flat onto
// the map, a 128 x 64 texture of the text on a quad in the horizontal plane
// at a frame of the map, never hidden by the map and never hiding it.

#include "graphics/graphics.h"
#include "graphics/placement.h"
#include "graphicstypes/gfxtypebase.h"
#include "platform/text/textimage.h"

class CMapTextType;

// The map text picture: width x height, the text centred both ways and
// wrapped at blanks, dark grey at 60 % in Times New Roman of a height that
// shrinks a little for every word longer than 12 characters, and further
// until the widest word fits the width (no word is cut at the edges).
platform::CTextImage RenderMapText( const CString& Text, int nWidth, int nHeight );
// The font height RenderMapText uses.
int MapTextFontHeight( const CString& Text, int nWidth );
// RenderMapText keeps the faces it opened (each with its font file's
// bytes) for the next texts; this lets them go, and the next text opens
// its face again.
void ReleaseMapTextFonts();
size_t GetMapTextFontCount();

class CMapTextObject : public CMeshObject
{
public:
    // The texture is kept by the texture handler under the text followed by
    // "_MapText"; a second map text of the same text uses it again. It goes
    // with the object (a map text of the same text still drawn makes it
    // again).
    CMapTextObject( CMapTextType* pType, CGraphics* pGraphics, render::IRenderDevice* pDevice, CTextureHandler* pTextures,
                    const CMatrix& Placement, const CString& Text );
    ~CMapTextObject() override;

    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float, uint16_t, int ) override;
    const TRenderBlocks* GetRenderBlocks() override { return nullptr; }

    const CString& GetText() const { return _Text; }
    // Another text (a name in another language): its picture is made when
    // it is next drawn, and the old text's goes.
    void SetText( const CString& Text );
    const CString& GetTextureName() const { return _TextureName; }
    CTexturedStripPrimitive* GetPrimitive() const { return _pPrimitive; }

    // Where the letters lie on the quad, in the object's own plane (x from
    // -0.6 to 0.6, z from -0.3 to 0.3, before the placement): the box of
    // the picture's pixels that show. An empty text keeps the whole quad.
    void GetInkBox( CVector3& Min, CVector3& Max ) const
    {
        Min = _InkMin;
        Max = _InkMax;
    }

private:
    // Makes the text's texture unless the texture handler has it.
    void MakeTexture( render::IRenderDevice* pDevice );

    CTextureHandler* _pTextureHandler;
    CTexturedStripPrimitive* _pPrimitive = nullptr;
    CString _Text;
    CString _TextureName;
    CVector3 _InkMin{ -0.6f, 0.0f, -0.3f };
    CVector3 _InkMax{ 0.6f, 0.0f, 0.3f };
};

class CMapTextType : public C3dObjectType
{
public:
    CMapTextType( CGraphics* pGraphics, CEffectHandler* pEffects );

    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    // The faces of the map texts go (the map's names are written, and the
    // next screen opens a face again for a name it writes).
    void ReleaseDrawingCaches() override;
    // A new map text at the placement; the caller owns it.
    CMapTextObject* CreateMapText( const CMatrix* pPlacement, const CString* pText ) override;
    // Whether a map text at the placement may show in the window: false
    // when its whole quad lies beyond one side of the camera's view (it
    // would draw no pixel there, and is then not drawn at all).
    bool IsInView( const CMatrix& World, CDisplayWindow* pWindow ) override;
    // The text's quad.
    bool GetDrawnBox( CVector3& Min, CVector3& Max ) const override
    {
        Min = CVector3( -0.6f, 0.0f, -0.3f );
        Max = CVector3( 0.6f, 0.0f, 0.3f );
        return true;
    }

private:
    CGraphics* _pGraphics;
    CEffectHandler* _pEffectHandler;
    render::IRenderDevice* _pDevice = nullptr;
};

#endif
