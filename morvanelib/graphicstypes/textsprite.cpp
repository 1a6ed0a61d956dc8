/*
 * Shows text by rendering it once into a texture with a CD3DFont and then drawing that texture as
 * a quad. The type supplies the frame count and a fallback background, while each sprite owns its
 * texture and remembers the arguments it was made from. Every change of text goes through
 * SetTextWithFont, which replaces the texture; Render calls it too when the texture has gone.
 * _TextSize is the area the text takes and sets the quad and the hit box, whereas _TextureSize is
 * the size the texture coordinates are scaled by.
 */
#include "graphicstypes/textsprite.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/devicecheck.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"

#include <algorithm>
#include <cmath>

using namespace render;

namespace
{
// The box a run-time text sprite type gets, and the width of one frame of a
// text sprite of several frames (a quarter of that box).
const int RUNTIME_BOX_WIDTH = 120;
const int RUNTIME_BOX_HEIGHT = 200;
// Comes to exactly 30, so the cast loses nothing.
const int FRAME_TEXT_WIDTH = static_cast<int>( RUNTIME_BOX_WIDTH * 0.25 );
// The most frames that fit side by side in the widest text texture.
const unsigned int MAX_TEXT_FRAMES = MAX_TEXT_TEXTURE_SIZE / FRAME_TEXT_WIDTH;
}

CTextSpriteType::CTextSpriteType( CGraphics* pGraphics ) : _pGraphics( pGraphics )
{
}

CTextSpriteType::CTextSpriteType( CGraphics* pGraphics, int nWidth, int nHeight )
    : _pGraphics( pGraphics ), _BoxSize( nWidth, nHeight )
{
}

void CTextSpriteType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_noOfFrames:
        Parser.ReadUnsignedLong( _nFrames );
        // Keeps the strip of frames that SetTextWithFont lays out within the widest text texture.
        _nFrames = std::min( _nFrames, MAX_TEXT_FRAMES );
        break;
    case KW_textureFile:
        Parser.ReadString( _TextureFile );
        break;
    case KW_defaultAnimationTime:
        Parser.ReadFloat( _fDefaultAnimationTime );
        break;
    default:
        CSpriteTypeBase::ReadToken( Parser, nKey );
        break;
    }
}

// The texture file is ignored, so a background read earlier by ReadToken stays in force.
void CTextSpriteType::SetPicture( const CString& Name, const CString& )
{
    _Name = Name;
    _BoxSize = CPoint( RUNTIME_BOX_WIDTH, RUNTIME_BOX_HEIGHT );
}

// The sprite keeps a plain pointer to this type and asks it for frames and background later, so
// the type must outlive it.
CGraphicalObject* CTextSpriteType::CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight )
{
    return new CTextSprite( this, static_cast<uint16_t>( nScreenWidth ), static_cast<uint16_t>( nScreenHeight ) );
}

CTextSprite::CTextSprite( CTextSpriteType* pType, uint16_t nScreenWidth, uint16_t nScreenHeight )
    : CSpriteBase( nScreenWidth, nScreenHeight ), _pType( pType )
{
}

CTextSprite::~CTextSprite()
{
    ReleaseTexture();
}

// The null pointer left here is what tells Render to make the texture again.
void CTextSprite::ReleaseTexture()
{
    if ( _pTexture )
    {
        _pTexture->Release();
        _pTexture = nullptr;
    }
}

// Each call is reported as a failed assertion, whatever the sprite's state.
CGfxType* CTextSprite::GetType() const
{
    OnAssertionFailed( "NULL", __FILE__, __LINE__ );
    return _pType;
}

void CTextSprite::SetTextWithFont( CGraphics* pGraphics, const STextArguments& Arguments )
{
    // 1. Keep everything for a later redraw.
    _pGraphics = pGraphics;
    _Text = Arguments.Text;
    _FontName = Arguments.FontName;
    // The name stored is the one finally chosen, so a later redraw passes the type's file as if
    // the caller had given it.
    _Background = !Arguments.Background.IsEmpty() ? Arguments.Background : ( _pType ? _pType->GetTextureFile() : CString() );
    _nBoxWidth = static_cast<int16_t>( Arguments.nWidth );
    _nBoxHeight = static_cast<int16_t>( Arguments.nHeight );
    _nMarginX = Arguments.nMarginX;
    _nMarginY = Arguments.nMarginY;
    _nAlignment = Arguments.nAlignment;
    _bFixed = Arguments.bFixed;
    // Kept in the sprite so that Render and HitTest divide the texture by the count it was made
    // with.
    _nFrames = _pType ? _pType->GetNoOfFrames() : 1u;

    // 2. and 3.
    CD3DFont* pFont = pGraphics ? dynamic_cast<CD3DFont*>( pGraphics->GetFont( _FontName ) ) : nullptr;
    // Released before the font is checked, so a missing font leaves no old text on show.
    // _bFontMissing then stops Render from trying again at each draw; a null pGraphics counts as a
    // missing font too.
    ReleaseTexture();
    _bFontMissing = pFont == nullptr;
    if ( !pFont )
        return;
    _fRasterScale = pFont->HasFace() ? pFont->GetRasterScale() : 1.0f;

    ITexture* pBackground = nullptr;
    if ( !_Background.IsEmpty() )
    {
        STextureSize Size;
        pBackground = pGraphics->LoadTexture( _Background, Size );
    }
    CPoint RealSize( 64, 64 ), Size( RUNTIME_BOX_WIDTH, RUNTIME_BOX_HEIGHT );
    if ( _nFrames < 2 )
    {
        // 4. One frame: fitted into a fixed box, boxed.
        CString Copy = _Text;
        const CPoint Margin( _nMarginX, _nMarginY );
        if ( Arguments.bFixed )
            pFont->FitText( &_Text, &Copy, _nBoxWidth, _nBoxHeight, &Margin );
        // The font gets Copy, while _Text remains the source for later redraws. Both sizes are
        // passed by address and read back afterwards.
        _pTexture = pFont->RenderToTexture( &RealSize, &Size, &Copy, pBackground, _nBoxWidth, _nBoxHeight, _nMarginX,
                                            _nMarginY, _nAlignment, Arguments.bFixed, 1, true );
        _TextSize = Size;
        _TextureSize = RealSize;
    }
    else
    {
        // 5. Several frames side by side, one per state.
        _pTexture = pFont->RenderToTexture( &RealSize, &Size, &_Text, pBackground, FRAME_TEXT_WIDTH, RUNTIME_BOX_HEIGHT,
                                            _nMarginX, _nMarginY, _nAlignment, true, _nFrames, false );
        // This path ignores the box of the arguments and works its sizes out here: 3 frames make
        // 90 x 200, in a texture of 128 x 256.
        _TextSize = CPoint( FRAME_TEXT_WIDTH * static_cast<int>( _nFrames ), RUNTIME_BOX_HEIGHT );
        _TextureSize = CPoint( Pow2Ceiling( _TextSize.x ), Pow2Ceiling( _TextSize.y ) );
    }
}

STextArguments CTextSprite::GetArguments() const
{
    STextArguments Arguments;
    Arguments.Text = _Text;
    Arguments.FontName = _FontName;
    Arguments.Background = _Background;
    Arguments.nWidth = _nBoxWidth;
    Arguments.nHeight = _nBoxHeight;
    Arguments.nMarginX = _nMarginX;
    Arguments.nMarginY = _nMarginY;
    Arguments.nAlignment = _nAlignment;
    Arguments.bFixed = _bFixed;
    return Arguments;
}

// Reuses all the stored arguments but the text, and fits the result to the box. Render passes
// _Text itself, so the text is copied into Arguments before SetTextWithFont rewrites the members.
void CTextSprite::SetText( const CString& Text )
{
    STextArguments Arguments = GetArguments();
    Arguments.Text = Text;
    Arguments.bFixed = true;
    SetTextWithFont( _pGraphics, Arguments );
}

// Like SetText, but the box is not binding, so a single frame skips FitText. The int argument has
// no effect.
void CTextSprite::SetTextFormatted( const CString& Text, int )
{
    STextArguments Arguments = GetArguments();
    Arguments.Text = Text;
    Arguments.bFixed = false;
    SetTextWithFont( _pGraphics, Arguments );
}

void CTextSprite::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix*, float, uint16_t nFrame, int nArgument )
{
    // A texture given back is rendered again, unless the font was missing.
    if ( !_pTexture && !_bFontMissing && _pGraphics )
    {
        // This redraw uses alignment 0. SetText stores the alignment it worked with, so the
        // sprite's own value has to be put back afterwards.
        const int nAlignment = _nAlignment;
        _nAlignment = 0;
        SetText( _Text );
        _nAlignment = nAlignment;
    }
    Update();
    if ( !pDevice || !_pTexture )
        return;
    (void)pGraphics;
    // Frames count from 1 here, and 0 also means the first: argument 3 gives index 2. The frame
    // comes from the argument, not from _nFrame.
    const unsigned int k = nFrame != 0 ? nFrame - 1u : 0u;
    SMaterial Material;
    Material.Diffuse = { 1, 1, 1, 1 };
    Material.Ambient = { 1, 1, 1, 1 };
    Material.Specular = { 0, 0, 0, 1 };
    Material.Emissive = { 0, 0, 0, 1 };
    MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetMaterial( &Material ) )", pDevice->SetMaterial( Material ) );
    // With any other argument the texture already set on the device is used, though the sprite
    // must still have one of its own.
    if ( nArgument == 0 )
        MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetTexture( 0, _pTexture ) )", pDevice->SetTexture( 0, _pTexture ) );
    CSpriteVertex Quad[4];
    if ( !BuildFrameQuad( _TextSize.x, _TextSize.y, _nFrames, k, _Crop, 0.0f, static_cast<float>( _TextureSize.x ),
                          static_cast<float>( _TextureSize.y ), true, Quad ) )
        return;
    pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
    pDevice->SetRenderState( RS_ALPHATESTENABLE, 1 );
    // Pixels with an alpha of 7 or less are dropped, and 8 is the first value drawn.
    pDevice->SetRenderState( RS_ALPHAREF, 8 );
    pDevice->SetRenderState( RS_ALPHAFUNC, CMP_GREATEREQUAL );
    MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetFVF( D3DFVF_SpriteVertex ) )", pDevice->SetFVF( FVF_XYZ | FVF_TEX1 ) );
    MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->DrawPrimitiveUP( D3DPT_TRIANGLEFAN, 2, Vertices, sizeof( CTextSpriteVertex ) ) )",
                          pDevice->DrawPrimitiveUP( PT_TRIANGLEFAN, 2, Quad, sizeof( CSpriteVertex ) ) );
    // Only blending is switched off again; the alpha test stays on for whatever is drawn next.
    pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
}

// Answers 1 for a pixel with any alpha and 0 otherwise, so faint pixels that Render drops still
// count as hits. The left and top edges are outside: a frame 30 wide at x = 100 is hit from 101 to
// 129. Crops are not considered.
float CTextSprite::HitTest( float x, float y, const CMatrix*, CVector3, CVector3*, bool )
{
    const SPosition Position = GetPosition();
    const unsigned int px = static_cast<uint16_t>( static_cast<int>( Position.x ) );
    const unsigned int py = static_cast<uint16_t>( static_cast<int>( Position.y ) );
    const unsigned int qx = static_cast<uint16_t>( static_cast<int>( x ) );
    const unsigned int qy = static_cast<uint16_t>( static_cast<int>( y ) );
    const unsigned int F = _nFrames > 0 ? _nFrames : 1u;
    const unsigned int nFrameWidth = static_cast<unsigned int>( std::max( 0, _TextSize.x ) ) / F;
    if ( !( px < qx && qx < px + nFrameWidth && py < qy && qy < py + static_cast<unsigned int>( std::max( 0, _TextSize.y ) ) ) )
        return 0.0f;
    if ( !_pTexture )
        return 0.0f;
    const unsigned int f = std::clamp<unsigned int>( _nFrame == 0 ? 1u : _nFrame, 1u, F );
    // The texture holds the raster scale's pixels a unit.
    const long long Column = std::llround(
        static_cast<double>( ( qx - px ) + static_cast<long long>( f - 1 ) * _TextSize.x / F ) * _fRasterScale );
    const long long Row = std::llround( static_cast<double>( qy - py ) * _fRasterScale );
    // Scaling and rounding can land on or past the last pixel, so this must come before the read.
    if ( Column >= _pTexture->GetWidth() || Row >= _pTexture->GetHeight() )
        return 0.0f;
    SLockedRect Locked;
    const EResult Result = _pTexture->LockRect( 0, Locked, true );
    if ( Result != OK )
    {
        ReportDeviceFailure( "SUCCEEDED( _pTexture->LockRect( 0, &D3dlr, 0, D3DLOCK_READONLY ) )", Result, __FILE__, __LINE__ );
        return 0.0f;
    }
    // Four bytes a pixel, alpha last; rows are stepped by the pitch, which may exceed the width.
    // The byte is copied out because the pointer is good only until UnlockRect.
    const unsigned char Alpha = static_cast<const unsigned char*>( Locked.pBits )[Row * Locked.nPitch + Column * 4 + 3];
    _pTexture->UnlockRect( 0 );
    return Alpha == 0 ? 0.0f : 1.0f;
}

// The size of one frame, not of the strip: 90 units in 3 frames give a width of 30.
SSize16 CTextSprite::GetSize() const
{
    const int F = _pType ? static_cast<int>( _pType->GetNoOfFrames() ) : 1;
    SSize16 Size;
    Size.nWidth = static_cast<int16_t>( _TextSize.x / F );
    Size.nHeight = static_cast<int16_t>( _TextSize.y );
    return Size;
}

// Crops only change the quad of the next Render; the text is not rendered again.
void CTextSprite::SetCropRightBottom( uint16_t nRight, uint16_t nBottom )
{
    _Crop.nRight = nRight;
    _Crop.nBottom = nBottom;
}

void CTextSprite::SetCropLeftTop( uint16_t nLeft, uint16_t nTop )
{
    _Crop.nLeft = nLeft;
    _Crop.nTop = nTop;
}
