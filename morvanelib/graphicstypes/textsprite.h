#ifndef MORVANE_GRAPHICSTYPES_TEXTSPRITE_H
#define MORVANE_GRAPHICSTYPES_TEXTSPRITE_H

// CTextSpriteType (`textSpriteType` in `spriteTypes`, or made at run time
// for a name no file declares) and its live objects, the texts of the
// interface: a text sprite asks its font to render its text into a texture
// each time the text is set, and draws that texture like a sprite frame.

#include "graphics/placement.h"
#include "graphicstypes/gfxtypebase.h"
#include "graphicstypes/spritetype.h"

class CD3DFont;

class CTextSpriteType : public CSpriteTypeBase
{
public:
    explicit CTextSpriteType( CGraphics* pGraphics );
    CTextSpriteType( CGraphics* pGraphics, int nWidth, int nHeight );

    void ReadToken( CParser& Parser, int nKey ) override;
    // A type made at run time: a name, no background, the box 120 x 200.
    void SetPicture( const CString& Name, const CString& TextureFile ) override;
    CGraphicalObject* CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight ) override;

    // At least 1.
    unsigned int GetNoOfFrames() const { return _nFrames > 0 ? _nFrames : 1u; }
    const CString& GetTextureFile() const { return _TextureFile; }
    CGraphics* GetGraphics() const { return _pGraphics; }

private:
    CString _TextureFile;
    unsigned int _nFrames = 1;
    CGraphics* _pGraphics;
    float _fDefaultAnimationTime = 1.0f;
    CPoint _BoxSize;
};

class CTextSprite : public CSpriteBase
{
public:
    CTextSprite( CTextSpriteType* pType, uint16_t nScreenWidth, uint16_t nScreenHeight );
    ~CTextSprite() override;

    // Renders the text with the font of the name into a new texture.
    void SetTextWithFont( CGraphics* pGraphics, const STextArguments& Arguments ) override;
    // A new text with the font, background, box, margins and alignment kept
    // from before, fitted into the box.
    void SetText( const CString& Text ) override;
    void SetTextFormatted( const CString& Text, int nArgument ) override;
    void SetTextAlignment( int32_t nAlignment ) override { _nAlignmentValue = static_cast<int16_t>( nAlignment ); }

    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float fTime,
                 uint16_t nFrame, int nArgument ) override;
    float HitTest( float x, float y, const CMatrix* pView, CVector3 Direction, CVector3* pResult,
                   bool bOrthographic ) override;
    SSize16 GetSize() const override;
    void SetAnimationTime( float fTime ) override { _fAnimationTime = fTime; }
    float GetAnimationTime() const override { return _fAnimationTime; }
    void SetFrame( uint16_t nFrame ) override { _nFrame = nFrame; }
    uint16_t GetFrame() const override { return _nFrame; }
    // Reports the assertion "NULL": a text sprite is not meant to be asked.
    CGfxType* GetType() const override;

    void SetCropRightBottom( uint16_t nRight, uint16_t nBottom ) override;
    void SetCropLeftTop( uint16_t nLeft, uint16_t nTop ) override;
    // Gives the texture back; a later draw renders the text again.
    void ReleaseTexture();

    render::ITexture* GetTexture() const { return _pTexture; }
    CPoint GetTextSize() const { return _TextSize; }
    CPoint GetTextureSize() const { return _TextureSize; }
    // Pixels of the texture a unit of the text.
    float GetRasterScale() const { return _fRasterScale; }
    const CString& GetText() const { return _Text; }
    // What the text was last set with: rendering these again gives the same
    // picture.
    STextArguments GetArguments() const;

private:
    CTextSpriteType* _pType;
    float _fAnimationTime = 0;
    uint16_t _nFrame = 0;
    TSpriteCrop _Crop;
    CString _Background;
    int16_t _nBoxWidth = 0, _nBoxHeight = 0;
    int _nMarginX = 0, _nMarginY = 0;
    int16_t _nAlignmentValue = -1;
    int _nAlignment = 0;
    CString _Text;
    CString _FontName;
    CGraphics* _pGraphics = nullptr;
    render::ITexture* _pTexture = nullptr;
    CPoint _TextSize;
    CPoint _TextureSize;
    unsigned int _nFrames = 1;
    // The font was missing when the text was set: drawing does not try again
    // until a new text or font is set.
    bool _bFontMissing = false;
    // Pixels of the texture a unit of the text (the font's raster scale).
    float _fRasterScale = 1.0f;
    bool _bFixed = false;
};

#endif
