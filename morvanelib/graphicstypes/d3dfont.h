#ifndef MORVANE_GRAPHICSTYPES_D3DFONT_H
#define MORVANE_GRAPHICSTYPES_D3DFONT_H

// CD3DFont: a named font of the graphics definitions (the `font` entries of
// the `fonts` block). It measures texts, shortens them with an ellipsis to
// fit a box, and renders them into textures that text sprites then draw.
//
// The typeface is found by its Windows name among the installed faces, and
// `height` is the height of a line in pixels. A font whose face cannot be
// opened measures every text as 0 and renders empty textures, so that what
// is built on it keeps working without its text.

#include <memory>

#include "foundation/point.h"
#include "graphics/gfxtype.h"
#include "platform/render/renderdevice.h"

namespace platform
{
class CTextFont;
}

// The smallest power of two not below the number (1 for 0, 1 and less).
int Pow2Ceiling( int n );

// Character sets a font may be asked for.
const int ANSI_CHARSET = 0;
const int GB2312_CHARSET = 134;

// Values of an entry that leaves them out.
const unsigned int DEFAULT_FONT_HEIGHT = 14;
const int DEFAULT_FONT_COLOR = static_cast<int>( 0xFFFFFFFF );

// Textures made from texts are at most this many pixels on a side; a text
// that needs more is cut at the edges.
const int MAX_TEXT_TEXTURE_SIZE = 4096;

class CD3DFont : public CGfxType
{
public:
    explicit CD3DFont( render::IRenderDevice* pDevice );
    ~CD3DFont() override;

    // A font is never written: reports the assertion "false".
    void WriteBlock( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Opens the typeface at the end of the entry.
    void OnEnd() override;

    // The line height in pixels.
    virtual unsigned int GetHeight() const { return _nHeight; }
    // The width of the text in pixels, trailing blanks included; 0 when empty.
    virtual int GetTextWidth( CString Text );
    // The height of the text in pixels without word wrapping: one line per
    // line break more; 0 when empty.
    virtual int GetTextHeight( CString Text );
    // Shortens the source with "..." into the output when the word-wrapped
    // source does not fit the box of the width and height with the margins;
    // the output is written only when the source was shortened.
    virtual void FitText( const CString* pSource, CString* pOutput, int nWidth, int nHeight, const CPoint* pMargin );
    // A new texture (A8R8G8B8, one level) with the text rendered into it;
    // the caller owns it. See the text sprites for the arguments.
    virtual render::ITexture* RenderToTexture( CPoint* pRealTextureSize, CPoint* pSize, const CString* pText,
                                               render::ITexture* pBackground, int nWidth, int nHeight, int nMarginX,
                                               int nMarginY, int nAlignment, bool bFixed, unsigned int nFrames,
                                               bool bBoxed );

    // Texts are measured and laid out in units of the interface, and drawn
    // into their textures at this many pixels a unit, from the face opened
    // at that size, so that a grown interface shows sharp text. Set before
    // the entry is read (1 draws unit for pixel).
    void SetRasterScale( float fScale ) { _fRasterScale = fScale > 0.0f ? fScale : 1.0f; }
    float GetRasterScale() const { return _fRasterScale; }

    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // What the entry asked for.
    const CString& GetFaceName() const { return _FaceName; }
    int GetCharSet() const;
    std::uint32_t GetColor() const { return static_cast<std::uint32_t>( _nColor ); }
    bool HasFace() const { return _pFont != nullptr; }

    // The format a text-drawing call gets for the box, the alignment, the
    // fixed and the boxed flags (the box's zero sides completed as the
    // rendering does).
    static unsigned int ChooseFormat( int& nWidth, int& nHeight, int nMarginX, int nMarginY, int nAlignment,
                                      bool& bFixed, bool bBoxed );

    // The text broken into rows no wider than the width, a "\n" between rows,
    // and as many rows as fit 2000 pixels.
    CString WrapRows( const CString& Text, int nWidth );

private:
    // The format's measurement of the text in the rectangle (left and top
    // kept, right and bottom set); answers the height.
    int Measure( const CString& Text, int Rect[4], unsigned int nFormat );

    render::IRenderDevice* _pDevice;
    std::unique_ptr<platform::CTextFont> _pFont;
    // The face at the raster scale's size (null at scale 1), and a pixel
    // smaller for texts whose lines it would draw wider than they were laid
    // out.
    std::unique_ptr<platform::CTextFont> _pScaledFont;
    std::unique_ptr<platform::CTextFont> _pNarrowerFont;
    float _fRasterScale = 1.0f;
    CString _FaceName;
    unsigned int _nHeight;
    CString _CharSetName;
    int _nColor;
};

#endif
