/*
 * Draws one frame of a picture that holds its frames side by side, and tests points against it.
 * CSpriteType owns the texture and loads it again when it is needed after Unload; CSprite keeps
 * its own rotation and crops and copies them, with its colour, into the type before drawing. Draw
 * then picks the frame from a number or the time, has BuildSpriteQuad work out the corners and
 * sends them to the device.
 */
#include "graphicstypes/spritetype.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/devicecheck.h"
#include "graphics/graphics.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/d3dfont.h"

#include <cmath>

using namespace render;

namespace
{
const uint32_t FVF_SPRITEVERTEX = FVF_XYZ | FVF_TEX1;
}

bool BuildSpriteQuad( int W, int H, unsigned int F, unsigned int k, const TSpriteCrop& Crop, float fRotation,
                      CSpriteVertex Quad[4] )
{
    // The divisors come from Pow2Ceiling because a texture can be larger than the picture in it,
    // which then fills only part of the 0 to 1 range.
    return BuildFrameQuad( W, H, F, k, Crop, fRotation, static_cast<float>( Pow2Ceiling( W ) ),
                           static_cast<float>( Pow2Ceiling( H ) ), false, Quad );
}

// With W = 128, H = 32, four frames, k = 2, side crops of 2 and a 128 x 32 texture, a frame is 32
// wide: u starts at 66 / 128 and spans 28 / 128, and x runs from 2 to 30. When the result is
// false, Quad is left as it was.
bool BuildFrameQuad( int W, int H, unsigned int F, unsigned int k, const TSpriteCrop& Crop, float fRotation,
                     float P2W, float P2H, bool bStrictFrame, CSpriteVertex Quad[4] )
{
    if ( F == 0 )
        F = 1;
    if ( k >= F )
        k = F - 1;
    // Whole division: three frames in 100 texels are 33 wide each, and the last column belongs to
    // none.
    const int nFrameWidth = W / static_cast<int>( F );
    const int R = Crop.nRight, B = Crop.nBottom, L = Crop.nLeft, T = Crop.nTop;
    // The tests are negated so that a texture size that is not a number fails too.
    if ( !( H - T > 0 ) || !( P2W > 0 ) || !( P2H > 0 ) )
        return false;
    // The strict test wants each side crop alone to leave at least one texel; the other lets the
    // right crop take the full width, but not the left one.
    if ( bStrictFrame ? !( nFrameWidth - R > 0 && nFrameWidth - L > 0 ) : !( nFrameWidth - R >= 0 && nFrameWidth != L ) )
        return false;
    // Crops that cross leave nothing (a quad turned inside out would
    // show the picture mirrored).
    if ( nFrameWidth - L - R < 0 || H - T - B < 0 )
        return false;
    // The window is the frame's own texels less the crops, one texel to a
    // pixel: a frame of w x h texels covers w x h pixels and each pixel's
    // centre samples the centre of its texel.
    const float uS = static_cast<float>( static_cast<int>( k ) * nFrameWidth + L ) / P2W, vS = T / P2H;
    const float du = static_cast<float>( nFrameWidth - L - R ) / P2W, dv = static_cast<float>( H - T - B ) / P2H;
    const float TL[2] = { uS, vS }, TR[2] = { uS + du, vS }, BL[2] = { uS, vS + dv }, BR[2] = { uS + du, vS + dv };
    const float* Corners[4] = { BL, TL, TR, BR };
    // Rotation counts quarter turns and must match exactly; other values leave the picture
    // unturned. Each turn moves the texture corners one place along while the positions stay, so a
    // 64 x 32 frame still fills 64 x 32 and its picture is stretched.
    if ( fRotation == 1.0f )
    {
        Corners[0] = TL; Corners[1] = TR; Corners[2] = BR; Corners[3] = BL;
    }
    else if ( fRotation == 2.0f )
    {
        Corners[0] = TR; Corners[1] = BR; Corners[2] = BL; Corners[3] = TL;
    }
    else if ( fRotation == 3.0f )
    {
        Corners[0] = BR; Corners[1] = BL; Corners[2] = TL; Corners[3] = TR;
    }
    const float xLeft = static_cast<float>( L ), xRight = static_cast<float>( nFrameWidth - R );
    // y grows upwards while v grows downwards, so the top crop lowers yTop but raises vS.
    const float yBottom = static_cast<float>( B ), yTop = static_cast<float>( H - T );
    const float Positions[4][2] = { { xLeft, yBottom }, { xLeft, yTop }, { xRight, yTop }, { xRight, yBottom } };
    for ( int i = 0; i < 4; ++i )
        Quad[i] = { Positions[i][0], Positions[i][1], 1.0f, Corners[i][0], Corners[i][1] };
    return true;
}

CSpriteType::CSpriteType() = default;

CSpriteType::CSpriteType( const CString& TextureFile ) : _TextureFile( TextureFile )
{
}

CSpriteType::~CSpriteType()
{
    if ( _pTexture )
        _pTexture->Release();
}

void CSpriteType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_noOfFrames:
        Parser.ReadUnsignedLong( _nFrames );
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

void CSpriteType::SetPicture( const CString& Name, const CString& TextureFile )
{
    _Name = Name;
    _TextureFile = TextureFile;
    _nFrames = 1;
}

void CSpriteType::Load( IRenderDevice* pDevice, CTextureHandler& )
{
    LoadTexture( pDevice );
}

// Acts only after Unload, with the device of the last load. It is const so that IsTransparent,
// itself const, can bring the texels back.
void CSpriteType::Reload() const
{
    if ( _bUnloaded && _pDevice )
        const_cast<CSpriteType*>( this )->LoadTexture( _pDevice );
}

void CSpriteType::LoadTexture( IRenderDevice* pDevice )
{
    // Cleared before the attempt, so a file that can't be loaded isn't tried again at each
    // drawing.
    _bUnloaded = false;
    _pDevice = pDevice;
    if ( _pTexture )
    {
        _pTexture->Release();
        _pTexture = nullptr;
    }
    // Stays 0 x 0 if loading fails; BuildFrameQuad then refuses the quad and nothing is drawn.
    _Size = CPoint();
    STextureSize Info;
    const EResult Result = texture::CreateFromFile( pDevice, _TextureFile, 1, &Info, &_pTexture );
    if ( Result != OK || !_pTexture )
    {
        _pTexture = nullptr;
        ReportDeviceFailure( "D3DXCreateTextureFromFileEx( pDevice, _TextureFile.GetTCharPtr(), D3DX_DEFAULT, D3DX_DEFAULT, "
                             "1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &Info, NULL, "
                             "&_pTexture )",
                             Result, __FILE__, __LINE__ );
        return;
    }
    _Size = CPoint( static_cast<int>( Info.nWidth ), static_cast<int>( Info.nHeight ) );
}

// The size is kept, so IsInside still answers while the texture is gone. False means there was
// nothing to release.
bool CSpriteType::Unload()
{
    if ( !_pTexture )
        return false;
    _pTexture->Release();
    _pTexture = nullptr;
    _bUnloaded = true;
    return true;
}

void CSpriteType::SetCropRightBottom( uint16_t nRight, uint16_t nBottom )
{
    _Crop.nRight = nRight;
    _Crop.nBottom = nBottom;
}

void CSpriteType::SetCropLeftTop( uint16_t nLeft, uint16_t nTop )
{
    _Crop.nLeft = nLeft;
    _Crop.nTop = nTop;
}

unsigned int CSpriteType::ChooseFrameIndex( uint16_t nFrame, float fTime ) const
{
    const unsigned int F = GetNoOfFrames();
    // Frame numbers start at 1 and stop at the last frame; 0 leaves the choice to the time.
    if ( nFrame != 0 )
        return std::min<unsigned int>( nFrame - 1u, F - 1 );
    // A zero or broken animation time shows the first frame.
    if ( !( _fDefaultAnimationTime > 0 ) || !std::isfinite( fTime ) || fTime < 0 )
        return 0;
    // With 4 frames, an animation time of 2 and fTime = 2.6, 5.2 is cut to 5 and wraps to index 1.
    // The wrap comes before the cast because a large time could exceed what an unsigned int holds.
    const double Index = std::floor( static_cast<double>( fTime ) / _fDefaultAnimationTime * F );
    return static_cast<unsigned int>( std::fmod( Index, static_cast<double>( F ) ) );
}

void CSpriteType::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix*, float fTime, uint16_t nFrame, int )
{
    Draw( pGraphics, pDevice, fTime, nFrame, nullptr );
}

void CSpriteType::Draw( CGraphics* pGraphics, IRenderDevice* pDevice, float fTime, uint16_t nFrame, ITexture* pOverride )
{
    if ( !pDevice )
        return;
    if ( _bUnloaded )
        LoadTexture( pDevice );
    const bool bTinted = !_Color.IsFullWhite() && pGraphics;
    if ( bTinted )
        pGraphics->SetupTextureStages( _Color.PackARGB(), true, true );
    const unsigned int k = ChooseFrameIndex( nFrame, fTime );
    SMaterial Material;
    Material.Diffuse = { 1, 1, 1, 1 };
    Material.Ambient = { 1, 1, 1, 1 };
    Material.Specular = { 0, 0, 0, 1 };
    Material.Emissive = { 0, 0, 0, 1 };
    MORVANE_CHECK_DEVICE( "pDevice->SetMaterial( &Material )", pDevice->SetMaterial( Material ) );
    // The override changes only the picture: size, frame count and crops are still the type's, so
    // its layout has to match.
    if ( pOverride )
        MORVANE_CHECK_DEVICE( "pDevice->SetTexture( 0, pTexture )", pDevice->SetTexture( 0, pOverride ) );
    else
        MORVANE_CHECK_DEVICE( "pDevice->SetTexture( 0, _pTexture )", pDevice->SetTexture( 0, _pTexture ) );
    CSpriteVertex Quad[4];
    if ( BuildSpriteQuad( _Size.x, _Size.y, GetNoOfFrames(), k, _Crop, _fRotation, Quad ) )
    {
        pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
        pDevice->SetRenderState( RS_ALPHATESTENABLE, 1 );
        // Together with the comparison below, this drops pixels with an alpha under 8 of 255.
        pDevice->SetRenderState( RS_ALPHAREF, 8 );
        pDevice->SetRenderState( RS_ALPHAFUNC, CMP_GREATEREQUAL );
        MORVANE_CHECK_DEVICE( "pDevice->SetFVF( D3DFVF_SpriteVertex )", pDevice->SetFVF( FVF_SPRITEVERTEX ) );
        MORVANE_CHECK_DEVICE( "pDevice->DrawPrimitiveUP( D3DPT_TRIANGLEFAN, 2, Vertices, sizeof( CSpriteVertex ) )",
                              pDevice->DrawPrimitiveUP( PT_TRIANGLEFAN, 2, Quad, sizeof( CSpriteVertex ) ) );
        pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
    }
    if ( bTinted )
        pGraphics->ResetTextureStages();
}

CGraphicalObject* CSpriteType::CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight )
{
    return new CSprite( this, static_cast<uint16_t>( nScreenWidth ), static_cast<uint16_t>( nScreenHeight ) );
}

// Coordinates are read as unsigned, so -1 counts as 65535, and are widened so that the sums can't
// wrap at 65536. The position itself is outside: at x = 10 with a width of 32, 11 to 41 are
// inside.
bool CSpriteType::IsInside( CPoint16 Point, CPoint16 Position ) const
{
    const unsigned int px = static_cast<uint16_t>( Point.x ), py = static_cast<uint16_t>( Point.y );
    const unsigned int x = static_cast<uint16_t>( Position.x ), y = static_cast<uint16_t>( Position.y );
    const unsigned int nFrameWidth = static_cast<unsigned int>( _Size.x ) / GetNoOfFrames();
    return x < px && px < x + nFrameWidth && y < py && py < y + static_cast<unsigned int>( _Size.y );
}

// Without a texture, beyond its right or bottom edge, or when the lock fails, the answer is
// transparent.
bool CSpriteType::IsTransparent( CPoint16 Offset, uint16_t nFrame ) const
{
    Reload();
    if ( !_pTexture )
        return true;
    const unsigned int F = GetNoOfFrames();
    // Frames outside the picture count as its first or last frame.
    const unsigned int f = std::clamp<unsigned int>( nFrame == 0 ? 1u : nFrame, 1u, F );
    // Multiplied before dividing: frame 3 of 4 in a picture 128 wide starts at 2 * 128 / 4 = 64,
    // so offset 5 reads column 69.
    const long long x = static_cast<uint16_t>( Offset.x ) + static_cast<long long>( f - 1 ) * _Size.x / F;
    const long long y = static_cast<uint16_t>( Offset.y );
    if ( x >= _pTexture->GetWidth() || y >= _pTexture->GetHeight() )
        return true;
    SLockedRect Locked;
    const EResult Result = _pTexture->LockRect( 0, Locked, true );
    if ( Result != OK )
    {
        ReportDeviceFailure( "_pTexture->LockRect( 0, &D3dlr, 0, D3DLOCK_READONLY )", Result, __FILE__, __LINE__ );
        return true;
    }
    // Rows are nPitch bytes apart, which can be more than width * 4. Alpha is the last of a
    // texel's 4 bytes and has to be read before the unlock ends access to pBits.
    const unsigned char* pTexel = static_cast<const unsigned char*>( Locked.pBits ) + y * Locked.nPitch + x * 4;
    const bool bTransparent = pTexel[3] == 0;
    _pTexture->UnlockRect( 0 );
    return bTransparent;
}

CSprite::CSprite( CSpriteType* pType, uint16_t nScreenWidth, uint16_t nScreenHeight )
    : CSpriteBase( nScreenWidth, nScreenHeight ), _pType( pType )
{
}

void CSprite::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix* pWorld, float fTime, uint16_t nFrame,
                      int nArgument )
{
    Update();
    if ( !_pType )
        return;
    // The type is shared: each sprite draws with its own rotation, crops and
    // colour, whatever another sprite of the type set last.
    ApplyToType();
    _pType->SetColor( GetColor() );
    _pType->Render( pGraphics, pDevice, pWorld, fTime, nFrame, nArgument );
}

// Gives the size of one frame, with no crops taken off.
SSize16 CSprite::GetSize() const
{
    SSize16 Size;
    if ( _pType )
    {
        Size.nWidth = static_cast<int16_t>( _pType->GetTextureSize().x / static_cast<int>( _pType->GetNoOfFrames() ) );
        Size.nHeight = static_cast<int16_t>( _pType->GetTextureSize().y );
    }
    return Size;
}

void CSprite::ApplyToType()
{
    if ( !_pType )
        return;
    _pType->SetRotation( _fRotation );
    _pType->SetCropRightBottom( _Crop.nRight, _Crop.nBottom );
    _pType->SetCropLeftTop( _Crop.nLeft, _Crop.nTop );
}

// Kept here as well as in the type: another sprite can overwrite the type's value, and Render puts
// this one back. The crops below work the same way.
void CSprite::SetSpriteRotation( float fRotation )
{
    _fRotation = fRotation;
    if ( _pType )
        _pType->SetRotation( fRotation );
}

void CSprite::SetCropRightBottom( uint16_t nRight, uint16_t nBottom )
{
    _Crop.nRight = nRight;
    _Crop.nBottom = nBottom;
    if ( _pType )
        _pType->SetCropRightBottom( nRight, nBottom );
}

void CSprite::SetCropLeftTop( uint16_t nLeft, uint16_t nTop )
{
    _Crop.nLeft = nLeft;
    _Crop.nTop = nTop;
    if ( _pType )
        _pType->SetCropLeftTop( nLeft, nTop );
}
