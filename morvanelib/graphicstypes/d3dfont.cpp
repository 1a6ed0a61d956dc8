#include "graphicstypes/d3dfont.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/devicecheck.h"
#include "graphics/texturehandler.h"
#include "gui/textbuffer.h"
#include "platform/text/textfont.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{

// Flags of the text-drawing calls, as the rendering names them.
const unsigned int DT_LEFT = platform::TEXT_LEFT;
const unsigned int DT_CENTER = platform::TEXT_CENTER;
const unsigned int DT_RIGHT = platform::TEXT_RIGHT;
const unsigned int DT_VCENTER = platform::TEXT_VCENTER;
const unsigned int DT_WORDBREAK = platform::TEXT_WORDBREAK;
const unsigned int DT_NOCLIP = platform::TEXT_NOCLIP;
const unsigned int DT_CALCRECT = platform::TEXT_CALCRECT;

// The colour the text texture is cleared to: pale yellow, transparent. The
// glyphs keep their own colour over it and carry their coverage as alpha.
const std::uint32_t TEXT_CLEAR_COLOR = 0x00FFFF99;
// The height up to which wrapped rows are kept.
const int WRAP_HEIGHT_LIMIT = 2000;

std::u16string_view View( const CString& Text )
{
    return std::u16string_view( Text.GetTCharPtr(), static_cast<std::size_t>( Text.GetLength() ) );
}

// A picture from a texture's level 0, or an empty one.
platform::CTextImage ReadTexture( render::ITexture* pTexture )
{
    render::SLockedRect Locked;
    if ( !pTexture || pTexture->LockRect( 0, Locked, true ) != render::OK )
        return platform::CTextImage();
    const int nWidth = static_cast<int>( pTexture->GetWidth() ), nHeight = static_cast<int>( pTexture->GetHeight() );
    platform::CTextImage Image( nWidth, nHeight );
    for ( int y = 0; y < nHeight; ++y )
    {
        const std::uint32_t* pRow = reinterpret_cast<const std::uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) +
                                                                            static_cast<std::size_t>( y ) * Locked.nPitch );
        std::copy( pRow, pRow + nWidth, Image.GetData() + static_cast<std::size_t>( y ) * nWidth );
    }
    pTexture->UnlockRect( 0 );
    return Image;
}

// Copies a part of the source picture (in texture coordinates) over a part
// of the target (in pixels, right and bottom exclusive), point-sampled, alpha
// and all.
void CopyStretched( const platform::CTextImage& Source, float u0, float v0, float u1, float v1,
                    platform::CTextImage& Target, float x0, float y0, float x1, float y1 )
{
    if ( Source.GetWidth() == 0 || Source.GetHeight() == 0 || !( x1 > x0 ) || !( y1 > y0 ) )
        return;
    const int nFromX = std::max( 0, static_cast<int>( std::ceil( x0 - 0.5f ) ) );
    const int nToX = std::min( Target.GetWidth(), static_cast<int>( std::ceil( x1 - 0.5f ) ) );
    const int nFromY = std::max( 0, static_cast<int>( std::ceil( y0 - 0.5f ) ) );
    const int nToY = std::min( Target.GetHeight(), static_cast<int>( std::ceil( y1 - 0.5f ) ) );
    for ( int y = nFromY; y < nToY; ++y )
    {
        const float v = v0 + ( v1 - v0 ) * ( ( y + 0.5f - y0 ) / ( y1 - y0 ) );
        const int sy = std::clamp( static_cast<int>( std::floor( v * Source.GetHeight() ) ), 0, Source.GetHeight() - 1 );
        for ( int x = nFromX; x < nToX; ++x )
        {
            const float u = u0 + ( u1 - u0 ) * ( ( x + 0.5f - x0 ) / ( x1 - x0 ) );
            const int sx = std::clamp( static_cast<int>( std::floor( u * Source.GetWidth() ) ), 0, Source.GetWidth() - 1 );
            Target.GetData()[static_cast<std::size_t>( y ) * Target.GetWidth() + x] = Source.GetPixel( sx, sy );
        }
    }
}

} // namespace

int Pow2Ceiling( int n )
{
    return static_cast<int>( texture::NextPowerOfTwo( n > 0 ? static_cast<std::uint32_t>( n ) : 0u ) );
}

CD3DFont::CD3DFont( render::IRenderDevice* pDevice )
    : _pDevice( pDevice ), _nHeight( DEFAULT_FONT_HEIGHT ), _nColor( DEFAULT_FONT_COLOR )
{
}

CD3DFont::~CD3DFont() = default;

void CD3DFont::WriteBlock( CWriter& ) const
{
    OnAssertionFailed( "false", __FILE__, __LINE__ );
}

void CD3DFont::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_height:
        Parser.ReadUnsignedLong( _nHeight );
        break;
    case KW_fontName:
        Parser.ReadString( _FaceName );
        break;
    case KW_charSet:
        Parser.ReadString( _CharSetName );
        break;
    case KW_color:
        Parser.ReadInt( _nColor );
        break;
    default:
        CGfxType::ReadToken( Parser, nKey );
        break;
    }
}

int CD3DFont::GetCharSet() const
{
    return _CharSetName == CString( "GB2312" ) ? GB2312_CHARSET : ANSI_CHARSET;
}

void CD3DFont::OnEnd()
{
    // Like the font description's 32-character field, the face name is cut
    // to 31 characters.
    CString Face = _FaceName.GetLength() > 31 ? _FaceName.SubString( 0, 31 ) : _FaceName;
    const int nHeight = static_cast<int>( std::min( _nHeight, static_cast<unsigned int>( MAX_TEXT_TEXTURE_SIZE ) ) );
    _pFont = platform::CTextFont::Open( Face.GetCharPtr(), nHeight, GetCharSet() );
    if ( !_pFont )
        OnAssertionFailed( "D3DXCreateFontIndirect( _pDevice, &FontDesc, &_pFont )", __FILE__, __LINE__ );
    const int nScaledHeight = std::min( static_cast<int>( std::lround( static_cast<float>( nHeight ) * _fRasterScale ) ),
                                        MAX_TEXT_TEXTURE_SIZE );
    _pScaledFont.reset();
    _pNarrowerFont.reset();
    if ( _pFont && nScaledHeight != nHeight )
    {
        _pScaledFont = platform::CTextFont::Open( Face.GetCharPtr(), nScaledHeight, GetCharSet() );
        _pNarrowerFont = platform::CTextFont::Open( Face.GetCharPtr(), nScaledHeight - 1, GetCharSet() );
    }
}

int CD3DFont::Measure( const CString& Text, int Rect[4], unsigned int nFormat )
{
    platform::TTextRect Box { Rect[0], Rect[1], Rect[2], Rect[3] };
    const int nResult = _pFont ? _pFont->DrawText( nullptr, View( Text ), Box, nFormat | DT_CALCRECT, 0xFF000000 ) : 0;
    Rect[2] = _pFont ? Box.right : Rect[0];
    Rect[3] = _pFont ? Box.bottom : Rect[1];
    return nResult;
}

int CD3DFont::GetTextHeight( CString Text )
{
    if ( Text.IsEmpty() || !_pFont )
        return 0;
    int Rect[4] = { 0, 0, 10, 10 };
    Measure( Text, Rect, DT_LEFT );
    return Rect[3] - Rect[1];
}

int CD3DFont::GetTextWidth( CString Text )
{
    if ( Text.IsEmpty() || !_pFont )
        return 0;
    // Measuring leaves trailing blanks out, so a visible letter goes behind
    // the text and its own width is taken off again.
    int A[4] = { 0, 0, 10, 10 };
    Measure( Text + CString( "d" ), A, DT_LEFT );
    int B[4] = { 0, 0, 10, 10 };
    Measure( CString( "d" ), B, DT_LEFT );
    return ( A[2] - A[0] ) - ( B[2] - B[0] );
}

void CD3DFont::FitText( const CString* pSource, CString* pOutput, int nWidth, int nHeight, const CPoint* pMargin )
{
    if ( !pSource || !pOutput || pSource->IsEmpty() || !_pFont )
        return;
    const int mx = pMargin ? pMargin->x : 0, my = pMargin ? pMargin->y : 0;
    auto Fits = [&]( const CString& Candidate ) {
        int Rect[4] = { mx, my, nWidth - 2 * mx, nHeight - my + 50 };
        Measure( Candidate, Rect, DT_NOCLIP | DT_WORDBREAK );
        return Rect[3] <= nHeight - my;
    };
    if ( Fits( *pSource ) )
        return;
    int n = pSource->GetLength() - 2;
    if ( n < 2 )
        return;
    while ( true )
    {
        const CString Candidate = pSource->SubString( 0, n ) + CString( "..." );
        --n;
        if ( Fits( Candidate ) )
        {
            *pOutput = Candidate;
            return;
        }
        if ( n < 2 )
            return;
    }
}

unsigned int CD3DFont::ChooseFormat( int& w, int& h, int mx, int my, int nAlignment, bool& bFixed, bool bBoxed )
{
    unsigned int nFormat = 0;
    if ( w != 0 && h != 0 )
    {
        bFixed = true;
        nFormat = DT_WORDBREAK | DT_NOCLIP;
    }
    else if ( w != 0 )
    {
        nFormat = DT_WORDBREAK | DT_NOCLIP;
        h = my + 1;
    }
    else if ( h != 0 )
        w = mx + 1;
    else
    {
        nFormat = DT_WORDBREAK | DT_NOCLIP;
        w = mx + 1;
        h = my + 1;
    }
    if ( bFixed )
        nFormat = DT_WORDBREAK | DT_NOCLIP;
    if ( !bBoxed )
        nFormat = DT_CENTER | DT_VCENTER | DT_NOCLIP;
    if ( nAlignment == 0 )
        nFormat &= ~( DT_CENTER | DT_RIGHT );
    else if ( nAlignment == 1 )
        nFormat = ( nFormat & ~DT_CENTER ) | DT_RIGHT;
    else if ( nAlignment == 2 )
        nFormat = ( nFormat & ~DT_RIGHT ) | DT_CENTER;
    return nFormat;
}

CString CD3DFont::WrapRows( const CString& Text, int nWidth )
{
    if ( !_pFont )
        return Text;
    // The rows are those of an edit box of this width: one wrap for the
    // whole interface.
    CTextBuffer Rows( nullptr, this );
    Rows.SetSize( static_cast<uint16_t>( std::clamp( nWidth, 0, 0xFFFF ) ), static_cast<uint16_t>( WRAP_HEIGHT_LIMIT ) );
    std::vector<CTextRow> Lines;
    Rows.Wrap( Text, Lines );
    const std::size_t nMostRows = static_cast<std::size_t>( std::max( 1, WRAP_HEIGHT_LIMIT / std::max( 1, _pFont->GetCellHeight() ) ) );
    CString Wrapped;
    for ( std::size_t i = 0; i < Lines.size() && i < nMostRows; ++i )
        Wrapped += Lines[i].Text;
    // No break after the last row kept.
    if ( !Wrapped.IsEmpty() && Wrapped[Wrapped.GetLength() - 1] == u'\n' )
        Wrapped = Wrapped.SubString( 0, Wrapped.GetLength() - 1 );
    return Wrapped;
}

render::ITexture* CD3DFont::RenderToTexture( CPoint* pRealTextureSize, CPoint* pSize, const CString* pText,
                                             render::ITexture* pBackground, int w, int h, int mx, int my,
                                             int nAlignment, bool bFixed, unsigned int nFrames, bool bBoxed )
{
    if ( !pRealTextureSize || !pSize || !pText || !_pDevice )
        return nullptr;
    // 1. The format, and the box's zero sides completed.
    const int nCallersWidth = w;
    unsigned int nFormat = ChooseFormat( w, h, mx, my, nAlignment, bFixed, bBoxed );
    // A width of 0 asks for the text's own width: the lines are measured
    // whole, not broken at every word to fit the one-pixel box the zero
    // width is completed to.
    if ( nCallersWidth == 0 && !bFixed )
        nFormat &= ~DT_WORDBREAK;

    // 2. Boxed text is wrapped into rows first.
    CString Output = *pText;
    if ( ( nFormat & DT_WORDBREAK ) && nCallersWidth != 0 )
        Output = WrapRows( Output, w - 3 * mx );

    // 3. to 6. The size of the text image.
    const CPoint Picture = *pSize;
    int Rect[4] = { mx, my, w - mx, h - my };
    if ( !bFixed && !pText->IsEmpty() )
        Measure( Output, Rect, nFormat );
    if ( bFixed )
    {
        *pSize = CPoint( w - mx, h - my );
        Rect[0] = mx;
        Rect[1] = my;
        Rect[2] = w - 2 * mx;
        Rect[3] = h - 2 * my;
    }
    else
    {
        *pSize = CPoint( Rect[2] + mx, Rect[3] + my );
        Rect[0] = mx;
        Rect[1] = my;
        Rect[2] = pSize->x;
        Rect[3] = pSize->y;
    }

    // 7. Textures are powers of two on each side.
    const CPoint P( std::min( Pow2Ceiling( pSize->x ), MAX_TEXT_TEXTURE_SIZE ),
                    std::min( Pow2Ceiling( pSize->y ), MAX_TEXT_TEXTURE_SIZE ) );
    *pRealTextureSize = P;

    // The picture holds as many pixels a unit as the raster scale asks;
    // everything drawn into it is measured in units.
    const float fScale = _pScaledFont ? _fRasterScale : 1.0f;
    const auto Pixels = [fScale]( int n ) { return static_cast<int>( std::lround( static_cast<float>( n ) * fScale ) ); };
    platform::CTextImage Image;
    unsigned int nCopies = 1;
    if ( !pBackground )
        Image = platform::CTextImage( Pixels( P.x ), Pixels( P.y ), TEXT_CLEAR_COLOR );
    else
    {
        // 9. Over a background: nine cells for boxed text, else the picture
        // stretched over the whole texture.
        const platform::CTextImage Background = ReadTexture( pBackground );
        int nTextureWidth = Background.GetWidth(), nTextureHeight = Background.GetHeight();
        if ( bBoxed )
        {
            const long long nFramesWidth = static_cast<long long>( pSize->x ) * nFrames;
            nTextureWidth = std::min<long long>( Pow2Ceiling( static_cast<int>( std::min<long long>( nFramesWidth, MAX_TEXT_TEXTURE_SIZE ) ) ),
                                                 MAX_TEXT_TEXTURE_SIZE );
            nTextureHeight = P.y;
            pRealTextureSize->x = nTextureWidth;
        }
        nTextureWidth = Pixels( nTextureWidth );
        nTextureHeight = Pixels( nTextureHeight );
        Image = platform::CTextImage( nTextureWidth, nTextureHeight, 0x00000000 );
        // The drawing space is P units wide and high across the whole
        // texture, y up, the origin in the middle.
        const float sx = static_cast<float>( nTextureWidth ) / static_cast<float>( P.x );
        const float sy = static_cast<float>( nTextureHeight ) / static_cast<float>( P.y );
        auto PixelX = [&]( float X ) { return ( X + P.x / 2.0f ) * sx; };
        auto PixelY = [&]( float Y ) { return ( P.y / 2.0f - Y ) * sy; };
        if ( bBoxed )
        {
            const float fmx = static_cast<float>( static_cast<unsigned int>( mx ) );
            const float fmy = static_cast<float>( static_cast<unsigned int>( my ) );
            const float X[4] = { -P.x / 2.0f, -P.x / 2.0f + fmx, pSize->x - P.x / 2.0f + 1 - fmx, pSize->x - P.x / 2.0f + 1 };
            const float Y[4] = { P.y / 2.0f, P.y / 2.0f - fmy, P.y / 2.0f - pSize->y - 1 + fmy, P.y / 2.0f - pSize->y - 1 };
            const float OW = static_cast<float>( Pow2Ceiling( Picture.x ) ), OH = static_cast<float>( Pow2Ceiling( Picture.y ) );
            const float U[4] = { 0, fmx / OW, Picture.x / OW - fmx / OW, Picture.x / OW };
            const float V[4] = { 0, fmy / OH, Picture.y / OH - fmy / OH, Picture.y / OH };
            // The picture inside its own texture, which may be larger.
            const float ux = OW / static_cast<float>( std::max( 1, Background.GetWidth() ) );
            const float vy = OH / static_cast<float>( std::max( 1, Background.GetHeight() ) );
            for ( int j = 0; j < 3; ++j )
                for ( int i = 0; i < 3; ++i )
                    CopyStretched( Background, U[i] * ux, V[j] * vy, U[i + 1] * ux, V[j + 1] * vy, Image, PixelX( X[i] ),
                                   PixelY( Y[j] ), PixelX( X[i + 1] ), PixelY( Y[j + 1] ) );
        }
        else
            CopyStretched( Background, 0, 0, 1, 1, Image, 0, 0, static_cast<float>( nTextureWidth ), static_cast<float>( nTextureHeight ) );
        nCopies = nFrames;
    }

    // The text, once or once per frame, each copy w pixels further right.
    if ( _pFont && !Output.IsEmpty() )
    {
        // At a larger size the rows are those laid out in units: they break
        // where the lines already do, never again.
        platform::CTextFont* pDrawing = _pScaledFont ? _pScaledFont.get() : _pFont.get();
        const unsigned int nDrawFormat = _pScaledFont ? ( nFormat & ~DT_WORDBREAK ) : nFormat;
        // Whole-pixel advances make a line at the larger size a little
        // wider or narrower than the scale's times its width in units; one
        // wider would be cut at its box's edge.
        if ( _pScaledFont && _pNarrowerFont )
        {
            platform::TTextRect Units { 0, 0, 1, 1 }, Drawn { 0, 0, 1, 1 };
            _pFont->DrawText( nullptr, View( Output ), Units, nDrawFormat | DT_CALCRECT, 0xFF000000 );
            _pScaledFont->DrawText( nullptr, View( Output ), Drawn, nDrawFormat | DT_CALCRECT, 0xFF000000 );
            if ( Drawn.right - Drawn.left > Pixels( Units.right - Units.left ) )
                pDrawing = _pNarrowerFont.get();
        }
        platform::TTextRect Box { Pixels( Rect[0] ), Pixels( Rect[1] ), Pixels( Rect[2] ), Pixels( Rect[3] ) };
        for ( unsigned int nCopy = 0; nCopy < nCopies && Box.left < Image.GetWidth(); ++nCopy )
        {
            platform::TTextRect Drawn = Box;
            pDrawing->DrawText( &Image, View( Output ), Drawn, nDrawFormat, static_cast<std::uint32_t>( _nColor ) );
            Box.left += Pixels( w );
            Box.right += Pixels( w );
        }
    }

    render::ITexture* pTexture = nullptr;
    const render::EResult Result = _pDevice->CreateTexture( static_cast<std::uint32_t>( Image.GetWidth() ),
                                                            static_cast<std::uint32_t>( Image.GetHeight() ), 1, 0,
                                                            render::FMT_A8R8G8B8, render::POOL_MANAGED, &pTexture );
    if ( Result != render::OK || !pTexture )
    {
        ReportDeviceFailure( "D3DXCreateTexture( _pDevice, RealTextureSize.x, RealTextureSize.y, 1, 0, D3DFMT_A8R8G8B8, "
                             "D3DPOOL_MANAGED, &pTextTexture )",
                             Result, __FILE__, __LINE__ );
        return nullptr;
    }
    render::SLockedRect Locked;
    if ( pTexture->LockRect( 0, Locked, false ) == render::OK )
    {
        for ( int y = 0; y < Image.GetHeight(); ++y )
            std::copy( Image.GetData() + static_cast<std::size_t>( y ) * Image.GetWidth(),
                       Image.GetData() + static_cast<std::size_t>( y + 1 ) * Image.GetWidth(),
                       reinterpret_cast<std::uint32_t*>( static_cast<unsigned char*>( Locked.pBits ) +
                                                         static_cast<std::size_t>( y ) * Locked.nPitch ) );
        pTexture->UnlockRect( 0 );
    }
    return pTexture;
}
