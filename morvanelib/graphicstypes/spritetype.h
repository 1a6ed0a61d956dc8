#ifndef MORVANE_GRAPHICSTYPES_SPRITETYPE_H
#define MORVANE_GRAPHICSTYPES_SPRITETYPE_H

// CSpriteType (`spriteType` in `spriteTypes`): a picture of the interface,
// one texture cut into frames side by side, drawn as one quad in the
// sprite's pixel space (y up, z = 1). Its live objects are CSprites, which
// push their frame, rotation, crops and colour into the type just before it
// draws them; the type also answers pixel-exact hit tests from the
// texture's alpha.

#include "graphics/placement.h"
#include "graphicstypes/gfxtypebase.h"

// One corner of a sprite quad: position and texture coordinates.
struct CSpriteVertex
{
    float x, y, z, u, v;
};

// The crops, in pixels cut from each side of a frame.
struct TSpriteCrop
{
    uint16_t nRight = 0, nBottom = 0, nLeft = 0, nTop = 0;
};

// The quad of frame index k (from 0) of a picture W x H pixels in F frames,
// as a fan bottom-left, top-left, top-right, bottom-right, with the texture
// corners turned by the rotation (quarter turns 1, 2 or 3; any other value
// is upright). The quad covers the frame less its crops one pixel to a
// texel: from (L, B) to (W / F - R, H - T), its corners on pixel edges,
// showing the texels of the same extent. False, and no quad, when the crops
// leave nothing to draw. A frame index beyond the picture is taken as its
// last frame.
bool BuildSpriteQuad( int W, int H, unsigned int F, unsigned int k, const TSpriteCrop& Crop, float fRotation,
                      CSpriteVertex Quad[4] );

// The same for a picture in a texture of the given size (P2W x P2H), upright;
// with bStrictFrame a frame is drawn only while its cropped width is above 0
// on both sides (the text sprites' rule), else while the right crop leaves
// 0 or more and the left crop is not the whole frame (the sprites' rule).
bool BuildFrameQuad( int W, int H, unsigned int F, unsigned int k, const TSpriteCrop& Crop, float fRotation,
                     float P2W, float P2H, bool bStrictFrame, CSpriteVertex Quad[4] );

class CSpriteType : public CSpriteTypeBase
{
public:
    CSpriteType();
    explicit CSpriteType( const CString& TextureFile );
    ~CSpriteType() override;

    void ReadToken( CParser& Parser, int nKey ) override;
    void SetPicture( const CString& Name, const CString& TextureFile ) override;
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    // Lets the texture go (the size stays known); a sprite of the type drawn
    // after that loads it again.
    bool Unload() override;
    // Draws one sprite with the state the sprite pushed in.
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pUnused, float fTime,
                 uint16_t nFrame, int nUnused ) override;
    // The same, with a texture drawn in place of the type's own when given.
    void Draw( CGraphics* pGraphics, render::IRenderDevice* pDevice, float fTime, uint16_t nFrame,
               render::ITexture* pOverride );

    CGraphicalObject* CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight ) override;
    bool IsInside( CPoint16 Point, CPoint16 Position ) const override;
    CPoint GetTextureSize() const override { return _Size; }
    CPoint GetImageSize() const override { return _Size; }
    bool IsTransparent( CPoint16 Offset, uint16_t nFrame ) const override;

    void SetRotation( float fRotation ) { _fRotation = fRotation; }
    void SetCropRightBottom( uint16_t nRight, uint16_t nBottom );
    void SetCropLeftTop( uint16_t nLeft, uint16_t nTop );
    void SetColor( const CColor& Color ) { _Color = Color; }
    // At least 1: a picture of no frames is one frame.
    unsigned int GetNoOfFrames() const { return _nFrames > 0 ? _nFrames : 1u; }
    // The frame index drawn for a frame argument and a time.
    unsigned int ChooseFrameIndex( uint16_t nFrame, float fTime ) const;
    render::ITexture* GetTexture() const
    {
        Reload();
        return _pTexture;
    }
    const CString& GetTextureFile() const { return _TextureFile; }

private:
    CString _TextureFile;
    unsigned int _nFrames = 1;
    float _fDefaultAnimationTime = 1.0f;
    float _fRotation = 0;
    CPoint _Size;
    TSpriteCrop _Crop;
    CColor _Color;
    void LoadTexture( render::IRenderDevice* pDevice );
    // Loads the texture again after Unload (on the device of the last load).
    void Reload() const;

    // Mutable so that a hit test after Unload can load the picture again.
    mutable render::ITexture* _pTexture = nullptr;
    mutable bool _bUnloaded = false;
    render::IRenderDevice* _pDevice = nullptr;
};

class CSprite : public CSpriteBase
{
public:
    CSprite( CSpriteType* pType, uint16_t nScreenWidth, uint16_t nScreenHeight );

    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float fTime,
                 uint16_t nFrame, int nArgument ) override;
    void SetAnimationTime( float fTime ) override { _fAnimationTime = fTime; }
    float GetAnimationTime() const override { return _fAnimationTime; }
    void SetFrame( uint16_t nFrame ) override { _nFrame = nFrame; }
    uint16_t GetFrame() const override { return _nFrame; }
    SSize16 GetSize() const override;
    void ApplyToType() override;
    CGfxType* GetType() const override { return _pType; }

    // Quarter turns of the picture; and pixels cut from the frame's sides.
    void SetSpriteRotation( float fRotation ) override;
    void SetCropRightBottom( uint16_t nRight, uint16_t nBottom ) override;
    void SetCropLeftTop( uint16_t nLeft, uint16_t nTop ) override;

private:
    CSpriteType* _pType;
    float _fAnimationTime = 0;
    float _fRotation = 0;
    uint16_t _nFrame = 0;
    TSpriteCrop _Crop;
};

#endif
