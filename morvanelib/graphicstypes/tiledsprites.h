#ifndef MORVANE_GRAPHICSTYPES_TILEDSPRITES_H
#define MORVANE_GRAPHICSTYPES_TILEDSPRITES_H

// Sprites that cover a rectangle of any size without stretching their
// picture: the cornered tile sprite (`corneredTileSpriteType`: corners
// once, edges and middle repeated) and the resizeable sprite
// (`resizeableSpriteType`: one frame repeated in rows and columns).

#include <vector>

#include "graphics/placement.h"
#include "graphicstypes/spritetype.h"

// The triangle list of a cornered tile layout: picture (tx, ty) in F
// frames, frame index k, drawn size (sx, sy), border (bx, by). Empty when
// the picture has no size. A picture whose middle part has no width or
// height gets its corners only; bMiddleMissing then tells so.
std::vector<CSpriteVertex> BuildCorneredTiles( int tx, int ty, unsigned int F, unsigned int k, int sx, int sy, int bx, int by,
                                               bool* pMiddleMissing = nullptr );

// The triangle list of a resizeable layout: picture (tx, ty) in F frames,
// frame index k, covered size (sx, sy) from the sprite's bottom-left corner
// up. Whole tiles are one pixel to a texel, edge to edge, in rows from the
// top; the last row and column are cut to fit.
std::vector<CSpriteVertex> BuildResizeableTiles( int tx, int ty, unsigned int F, unsigned int k, int sx, int sy );

// Both types load their picture and hand out sprites of their size.
class CTiledSpriteTypeBase : public CSpriteTypeBase
{
public:
    ~CTiledSpriteTypeBase() override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    bool IsInside( CPoint16 Point, CPoint16 Position ) const override;
    CPoint GetTextureSize() const override { return _TextureSize; }
    CPoint GetImageSize() const override { return _TextureSize; }
    bool IsTransparent( CPoint16, uint16_t ) const override { return false; }

    // Negative sides are taken as 0.
    virtual void SetSize( CPoint Size );
    CPoint GetSize() const { return _Size; }
    void SetColor( const CColor& Color ) { _Color = Color; }
    unsigned int GetNoOfFrames() const { return _nFrames > 0 ? _nFrames : 1u; }

protected:
    // Draws the list with the sprite states and the tint.
    void DrawList( CGraphics* pGraphics, render::IRenderDevice* pDevice, const std::vector<CSpriteVertex>& Vertices,
                   render::ITexture* pOverride, bool bFiltered );

    CString _TextureFile;
    unsigned int _nFrames = 1;
    float _fDefaultAnimationTime = 1.0f;
    CPoint _TextureSize;
    CPoint _Size;
    CPoint _BorderSize;
    CColor _Color;
    render::ITexture* _pTexture = nullptr;
};

class CCorneredTileSpriteType : public CTiledSpriteTypeBase
{
public:
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix*, float, uint16_t nFrame, int ) override;
    CGraphicalObject* CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight ) override;
    void SetSize( CPoint Size ) override;
    CPoint GetBorderSize() const { return _BorderSize; }
    std::size_t GetVertexCount() const { return _Vertices.size(); }

private:
    void Build( int nFrame );

    std::vector<CSpriteVertex> _Vertices;
    int _nBuiltFrame = 0;
};

class CResizeableSpriteType : public CTiledSpriteTypeBase
{
public:
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix*, float fTime, uint16_t nFrame, int ) override;
    CGraphicalObject* CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight ) override;
    unsigned int ChooseFrameIndex( uint16_t nFrame, float fTime ) const;
};

// The live sprite of both: its own size (set through the text alignment
// slot, width low and height high) handed to the type before each draw.
class CTiledSprite : public CSpriteBase
{
public:
    CTiledSprite( CTiledSpriteTypeBase* pType, uint16_t nScreenWidth, uint16_t nScreenHeight, bool bCornered );

    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float fTime, uint16_t nFrame,
                 int nArgument ) override;
    void Update() override;
    void SetAnimationTime( float fTime ) override { _fAnimationTime = fTime; }
    float GetAnimationTime() const override { return _fAnimationTime; }
    void SetFrame( uint16_t nFrame ) override { _nFrame = nFrame; }
    uint16_t GetFrame() const override { return _nFrame; }
    void SetTextAlignment( int32_t nPacked ) override;
    SSize16 GetSize() const override { return _Size; }
    // The position is the top-left corner, as for every sprite.
    void SetPosition( const CPoint& p ) override;
    SPosition GetPosition() const override;
    CGfxType* GetType() const override { return _pType; }

private:
    CTiledSpriteTypeBase* _pType;
    bool _bCornered;
    float _fAnimationTime = 0;
    uint16_t _nFrame = 0;
    SSize16 _Size;
};

#endif
