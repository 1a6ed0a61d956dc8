/*
 * Draws a text into a small picture, uses it as the texture of a flat quad and draws that quad
 * with depth testing off. The type creates the objects. Each object renders its picture once to
 * measure the ink, and MakeTexture renders it again to fill a texture kept by the texture handler
 * under a name derived from the text. Objects reach the texture by that name, so equal texts share
 * one, and Render makes it anew if it has gone. The opened font faces are shared by all map texts
 * under one mutex, which the outer functions take and the helpers expect to be held.
 */
#include "graphicstypes/maptext.h"

#include "foundation/exception.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/triangleprimitives.h"
#include "platform/text/textfont.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

using namespace render;

namespace
{
const int MAP_TEXT_WIDTH = 128;
const int MAP_TEXT_HEIGHT = 64;
// The top byte is the alpha: 0x99 is 153, and 153 / 255 = 0.6.
const std::uint32_t MAP_TEXT_COLOR = 0x99222222;
// The pixels kept free at the left and right of a name's picture.
const int MAP_TEXT_MARGIN = 2;

// Map text faces by height, opened when first drawn with.
std::mutex s_FontLock;
std::map<int, std::unique_ptr<platform::CTextFont>> s_Fonts;

// The caller holds s_FontLock and keeps it for as long as it uses the returned face, since
// ReleaseMapTextFonts destroys the faces under the same lock. A face that fails to open leaves a
// null entry, so the result may be null and the next call for that height tries again.
platform::CTextFont* MapTextFont( int nHeight )
{
    std::unique_ptr<platform::CTextFont>& pFont = s_Fonts[nHeight];
    if ( !pFont )
        pFont = platform::CTextFont::Open( "Times New Roman", nHeight );
    return pFont.get();
}
}

void ReleaseMapTextFonts()
{
    std::lock_guard<std::mutex> Guard( s_FontLock );
    s_Fonts.clear();
}

size_t GetMapTextFontCount()
{
    std::lock_guard<std::mutex> Guard( s_FontLock );
    return s_Fonts.size();
}

namespace
{
// The height by the words' lengths, then smaller still until the widest
// word fits the picture's width within its margins (a word is never
// broken, so one wider than the picture would lose its ends).
// The caller holds s_FontLock.
int FittedFontHeight( const CString& Text, int nWidth )
{
    // Whole-number arithmetic: a width of 128 gives 12800 / 512 = 25. Each word of more than 12
    // characters then takes off about 2 %: one such word gives 2500 / 102 = 24, a second 2400 /
    // 102 = 23.
    int nHeight = nWidth * 100 / 512;
    if ( Text.GetLength() > 12 )
    {
        int nWord = 0;
        // Goes one step past the last character so that the last word, which no blank ends, is
        // counted too. The index is tested first, so Text is not read at that step.
        for ( int i = 0; i <= Text.GetLength(); ++i )
        {
            if ( i == Text.GetLength() || Text[i] == u' ' )
            {
                if ( nWord > 12 )
                    nHeight = nHeight * 100 / 102;
                nWord = 0;
            }
            else
                ++nWord;
        }
    }
    const std::u16string_view Whole( Text.GetTCharPtr(), static_cast<std::size_t>( Text.GetLength() ) );
    // Height 8 is the floor: it is returned without being measured, as is any smaller starting
    // height.
    for ( ; nHeight > 8; --nHeight )
    {
        // Each height tried leaves its face in s_Fonts, so later texts measure with it without
        // opening it again.
        platform::CTextFont* pFont = MapTextFont( nHeight );
        if ( !pFont )
            break;
        int nWidest = 0;
        for ( std::size_t nStart = 0; nStart <= Whole.size(); )
        {
            std::size_t nEnd = Whole.find( u' ', nStart );
            if ( nEnd == std::u16string_view::npos )
                nEnd = Whole.size();
            nWidest = std::max( nWidest, pFont->MeasureRun( Whole.substr( nStart, nEnd - nStart ) ) );
            nStart = nEnd + 1;
        }
        // A picture 128 wide leaves 124 pixels for the widest word.
        if ( nWidest <= nWidth - 2 * MAP_TEXT_MARGIN )
            break;
    }
    return nHeight;
}
}

int MapTextFontHeight( const CString& Text, int nWidth )
{
    std::lock_guard<std::mutex> Guard( s_FontLock );
    return FittedFontHeight( Text, nWidth );
}

platform::CTextImage RenderMapText( const CString& Text, int nWidth, int nHeight )
{
    platform::CTextImage Image( nWidth, nHeight, 0x00000000 );
    std::lock_guard<std::mutex> Guard( s_FontLock );
    // Calls FittedFontHeight and not MapTextFontHeight, because the lock is already held here and
    // a std::mutex must not be locked twice by one thread.
    platform::CTextFont* pFont = MapTextFont( FittedFontHeight( Text, nWidth ) );
    if ( !pFont )
    {
        // Without a face the caller still gets a picture of the asked size, wholly transparent.
        OnAssertionFailed( "SUCCEEDED( D3DXCreateFontIndirect( pDevice, &FontDesc, &pFont ) )", __FILE__, __LINE__ );
        return Image;
    }
    // Lines wrap short of the edges: a letter's ink may reach a pixel past
    // its advance.
    platform::TTextRect Rect { MAP_TEXT_MARGIN, 0, nWidth - MAP_TEXT_MARGIN, nHeight };
    pFont->DrawText( &Image, std::u16string_view( Text.GetTCharPtr(), static_cast<std::size_t>( Text.GetLength() ) ), Rect,
                     platform::TEXT_CENTER | platform::TEXT_VCENTER | platform::TEXT_WORDBREAK, MAP_TEXT_COLOR );
    return Image;
}

CMapTextType::CMapTextType( CGraphics* pGraphics, CEffectHandler* pEffects ) : _pGraphics( pGraphics ), _pEffectHandler( pEffects )
{
}

void CMapTextType::ReleaseDrawingCaches()
{
    // The faces belong to no single type, so this empties the cache for every map text. Textures
    // already made are untouched.
    ReleaseMapTextFonts();
}

void CMapTextType::Load( IRenderDevice* pDevice, CTextureHandler& Textures )
{
    _pDevice = pDevice;
    _pTextureHandler = &Textures;
}

CMapTextObject* CMapTextType::CreateMapText( const CMatrix* pPlacement, const CString* pText )
{
    // The device and texture handler given to Load come first; before Load they are taken from the
    // graphics. Both may end up null, and the object then makes no texture.
    IRenderDevice* pDevice = _pDevice ? _pDevice : ( _pGraphics ? _pGraphics->GetDevice() : nullptr );
    CTextureHandler* pTextures = _pTextureHandler ? _pTextureHandler : ( _pGraphics ? &_pGraphics->GetTextureHandler() : nullptr );
    return new CMapTextObject( this, _pGraphics, pDevice, pTextures, pPlacement ? *pPlacement : CMatrix(),
                               pText ? *pText : CString() );
}

bool CMapTextType::IsInView( const CMatrix& World, CDisplayWindow* pWindow )
{
    if ( !pWindow || !pWindow->GetCamera() )
        return true;
    const CMatrix ToClip = World * pWindow->GetCamera()->GetViewMatrix() * pWindow->GetCamera()->GetProjectionMatrix();
    // The quad's corners against the four sides of the view in clip space
    // (-w <= x, y <= w): a test that holds for every corner holds for the
    // whole quad, which then lies outside that side.
    bool bLeft = true, bRight = true, bBelow = true, bAbove = true;
    for ( int i = 0; i < 4; ++i )
    {
        // Bit 0 of i picks the side in x and bit 1 the side in z, so i = 3 is the corner (0.6, 0,
        // 0.3). Comparing with w needs no division, so corners with a w of zero or less do no harm
        // to the arithmetic.
        const CVector4 p = ToClip.Transform( i & 1 ? 0.6f : -0.6f, 0.0f, i & 2 ? 0.3f : -0.3f, 1.0f );
        bLeft = bLeft && p.x < -p.w;
        bRight = bRight && p.x > p.w;
        bBelow = bBelow && p.y < -p.w;
        bAbove = bAbove && p.y > p.w;
    }
    return !( bLeft || bRight || bBelow || bAbove );
}

CMapTextObject::CMapTextObject( CMapTextType* pType, CGraphics* pGraphics, IRenderDevice* pDevice, CTextureHandler* pTextures,
                                const CMatrix& Placement, const CString& Text )
    : CMeshObject( pType ), _pTextureHandler( pTextures ), _Text( Text ), _TextureName( Text + CString( "_MapText" ) )
{
    SetWorldMatrix( Placement );
    // The box of the letters: the picture's columns run from x = -0.6 to
    // 0.6, its rows from z = 0.3 down to -0.3.
    const platform::CTextImage Image = RenderMapText( _Text, MAP_TEXT_WIDTH, MAP_TEXT_HEIGHT );
    // Starts as an inside-out box, so the first showing pixel sets all four bounds; x1 stays -1
    // when no pixel shows.
    int x0 = MAP_TEXT_WIDTH, y0 = MAP_TEXT_HEIGHT, x1 = -1, y1 = -1;
    for ( int y = 0; y < Image.GetHeight(); ++y )
        for ( int x = 0; x < Image.GetWidth(); ++x )
            if ( Image.GetPixel( x, y ) >> 24 )
            {
                x0 = std::min( x0, x );
                x1 = std::max( x1, x );
                y0 = std::min( y0, y );
                y1 = std::max( y1, y );
            }
    if ( x1 >= 0 )
    {
        // The + 1 takes in the far edge of the last pixel: ink in columns 32 to 95 gives x from
        // -0.3 to 0.3. Rows count downwards while z grows upwards, so the lowest row y1 gives the
        // smallest z.
        _InkMin = CVector3( -0.6f + 1.2f * float( x0 ) / MAP_TEXT_WIDTH, 0.0f, 0.3f - 0.6f * float( y1 + 1 ) / MAP_TEXT_HEIGHT );
        _InkMax = CVector3( -0.6f + 1.2f * float( x1 + 1 ) / MAP_TEXT_WIDTH, 0.0f, 0.3f - 0.6f * float( y0 ) / MAP_TEXT_HEIGHT );
    }
    MakeTexture( pDevice );
    if ( pGraphics )
    {
        // Two triangles sharing a diagonal. The corners at z = 0.3 take texture row 0, so the top
        // of the picture lies at the larger z.
        const std::vector<CVector3> Positions = { { -0.6f, 0, -0.3f }, { -0.6f, 0, 0.3f }, { 0.6f, 0, -0.3f },
                                                  { 0.6f, 0, -0.3f },  { -0.6f, 0, 0.3f }, { 0.6f, 0, 0.3f } };
        const std::vector<CVector3> Normals( 6, CVector3( 0, 1, 0 ) );
        const std::vector<std::vector<STexCoord>> TexCoords = { { { 0, 1 }, { 0, 1 } }, { { 0, 0 }, { 0, 0 } }, { { 1, 1 }, { 1, 1 } },
                                                                { { 1, 1 }, { 1, 1 } }, { { 0, 0 }, { 0, 0 } }, { { 1, 0 }, { 1, 0 } } };
        _pPrimitive = pGraphics->CreateVertexBuffer( Positions, Normals, Placement, 0xFFFFFFFF, _TextureName, CString(), TexCoords );
    }
}

void CMapTextObject::MakeTexture( IRenderDevice* pDevice )
{
    // One texture per text: a map text of a text drawn before uses its
    // texture again instead of making another that nothing would free.
    if ( _pTextureHandler && pDevice && !_pTextureHandler->FindTexture( _TextureName ) )
    {
        ITexture* pTexture = nullptr;
        if ( pDevice->CreateTexture( MAP_TEXT_WIDTH, MAP_TEXT_HEIGHT, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &pTexture ) != OK || !pTexture )
            OnAssertionFailed( "NULL", __FILE__, __LINE__ );
        else
        {
            const platform::CTextImage Image = RenderMapText( _Text, MAP_TEXT_WIDTH, MAP_TEXT_HEIGHT );
            SLockedRect Locked;
            if ( pTexture->LockRect( 0, Locked, false ) == OK )
            {
                // Copied row by row because the texture's rows are nPitch bytes apart, which may
                // be more than the 512 bytes of a picture row.
                for ( int y = 0; y < MAP_TEXT_HEIGHT; ++y )
                    std::copy( Image.GetData() + y * MAP_TEXT_WIDTH, Image.GetData() + ( y + 1 ) * MAP_TEXT_WIDTH,
                               reinterpret_cast<std::uint32_t*>( static_cast<unsigned char*>( Locked.pBits ) + y * Locked.nPitch ) );
                pTexture->UnlockRect( 0 );
            }
            STextureSize Size;
            Size.nWidth = MAP_TEXT_WIDTH;
            Size.nHeight = MAP_TEXT_HEIGHT;
            _pTextureHandler->AddTexture( _TextureName, pTexture, Size );
            // Gives up the reference CreateTexture returned; from here on the object reaches the
            // texture through the handler, by name.
            pTexture->Release();
        }
    }
}

void CMapTextObject::SetText( const CString& Text )
{
    // Without this, setting the same text would throw away a texture that is still right.
    if ( Text == _Text )
        return;
    // Must come before _TextureName changes, as the old name is the only way to the old texture.
    if ( _pTextureHandler )
        _pTextureHandler->ReleaseTexture( _TextureName );
    _Text = Text;
    _TextureName = Text + CString( "_MapText" );
    // The quad stays as it is; only the texture name it draws with has to follow.
    if ( _pPrimitive )
        _pPrimitive->_Texture1 = _TextureName;
}

CMapTextObject::~CMapTextObject()
{
    delete _pPrimitive;
    if ( _pTextureHandler )
        _pTextureHandler->ReleaseTexture( _TextureName );
}

void CMapTextObject::Render( CGraphics*, IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int )
{
    if ( !pDevice || !_pPrimitive || !_pTextureHandler )
        return;
    // The texture may be missing after SetText, or after another object of the same text released
    // it.
    MakeTexture( pDevice );
    uint32_t nZ = 1, nZWrite = 1;
    pDevice->GetRenderState( RS_ZENABLE, nZ );
    pDevice->GetRenderState( RS_ZWRITEENABLE, nZWrite );
    // Depth test and depth writing are switched off for the quad alone; the values read above are
    // put back so that later drawing is not affected.
    pDevice->SetRenderState( RS_ZENABLE, 0 );
    pDevice->SetRenderState( RS_ZWRITEENABLE, 0 );
    RenderTriangleList( *_pPrimitive, *_pTextureHandler );
    pDevice->SetRenderState( RS_ZENABLE, nZ );
    pDevice->SetRenderState( RS_ZWRITEENABLE, nZWrite );
}
