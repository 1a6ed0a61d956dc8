/*
 * Fills a rectangle of any size with repeated pieces of a picture, as lists of textured triangles.
 * The two Build functions turn picture size, frame, drawn size and border into vertices, and
 * DrawList sends them to the device with the blend states and tint. A live CTiledSprite writes its
 * size into its type just before drawing, because sprites made by one type share that type object.
 * The cornered type keeps its vertices until the frame or the size changes, while the resizeable
 * type lays its tiles out anew on each draw. Load must have succeeded first: without a picture
 * size both builders return an empty list.
 */
#include "graphicstypes/tiledsprites.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/devicecheck.h"
#include "graphics/graphics.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/d3dfont.h"

#include <algorithm>
#include <cmath>

using namespace render;

namespace
{

// A rectangle of the sprite, y counted downwards from its top-left corner,
// as two triangles at (x, -y, 1) with the texture window's corners.
void AddPiece( std::vector<CSpriteVertex>& Out, float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1 )
{
    // The sprite's y counts downwards but the vertices' y goes up, hence the minus signs: a piece
    // at y 0 to 8 lies between 0 and -8. The texture's v is not turned round, so v0 stays at the
    // piece's top edge.
    const CSpriteVertex a { x0, -y1, 1.0f, u0, v1 }, b { x0, -y0, 1.0f, u0, v0 }, c { x1, -y0, 1.0f, u1, v0 },
        d { x1, -y1, 1.0f, u1, v1 };
    Out.insert( Out.end(), { a, b, c, c, d, a } );
}

struct TSpan
{
    float From, To, TexFrom, TexTo;
};

// At most this many tiles along a side. A shorter tile is stretched over the
// length that many tiles need, so a window-sized sprite with a one-pixel
// middle stays a few thousand triangles (repeating a one-pixel tile and
// stretching it look the same).
constexpr int MAX_TILES_PER_SIDE = 256;

// The length a tile of the picture covers on a side of the length.
int CoveredTileLength( int nTotal, int nTile )
{
    // A side of 1000 with a tile of 1 would need 1000 tiles, so the length becomes ( 1000 + 255 )
    // / 256 = 4 and 250 tiles do. Rounding up keeps the count within the limit. A tile of no
    // length is passed back as it is, before the division.
    if ( nTile <= 0 || nTotal / nTile <= MAX_TILES_PER_SIDE )
        return nTile;
    return ( nTotal + MAX_TILES_PER_SIDE - 1 ) / MAX_TILES_PER_SIDE;
}

// Whole tiles of the length and a cut last one: positions from the start,
// texture from its start over its length (the cut tile shows the leading
// part); the number of whole tiles goes to nWhole.
std::vector<TSpan> Layout( int nStart, int nTotal, int nTile, float TexStart, float TexLength, int& nWhole )
{
    // A start of 8, a total of 100 and a tile of 48 give the spans 8-56 and 56-104 and a cut one
    // 104-108 that shows 4/48 of the texture length; nWhole is 2. When the total is shorter than
    // one tile, the cut span is the only one and nWhole is 0.
    std::vector<TSpan> Spans;
    nWhole = 0;
    if ( nTile <= 0 || nTotal <= 0 )
        return Spans;
    // A tile stretched here still maps the full TexLength, so the picture is widened and not
    // cropped.
    nTile = CoveredTileLength( nTotal, nTile );
    const int n = nTotal / nTile, r = nTotal - n * nTile;
    for ( int i = 0; i < n; ++i )
        Spans.push_back( { float( nStart + i * nTile ), float( nStart + ( i + 1 ) * nTile ), TexStart, TexStart + TexLength } );
    if ( r != 0 )
        Spans.push_back( { float( nStart + n * nTile ), float( nStart + n * nTile + r ), TexStart,
                           TexStart + TexLength * r / nTile } );
    nWhole = n;
    return Spans;
}

} // namespace

std::vector<CSpriteVertex> BuildCorneredTiles( int tx, int ty, unsigned int F, unsigned int k, int sx, int sy, int bx, int by,
                                               bool* pMiddleMissing )
{
    std::vector<CSpriteVertex> Out;
    if ( pMiddleMissing )
        *pMiddleMissing = false;
    if ( tx <= 0 || ty <= 0 )
        return Out;
    if ( F == 0 )
        F = 1;
    // A frame index past the end falls back to the first frame instead of reading outside the
    // picture.
    if ( k >= F )
        k = 0;
    const int w = tx / static_cast<int>( F );
    // Texture coordinates are relative to the size that Pow2Ceiling gives, not to the picture. If
    // it gives 128 for a picture 96 wide with 2 frames, fu is 0.75 / 2 = 0.375 and frame index 1
    // starts at u0 = 0.375.
    const float P2W = float( Pow2Ceiling( tx ) ), P2H = float( Pow2Ceiling( ty ) );
    const float fu = ( tx / P2W ) / F, fv = ty / P2H, u0 = fu * k;
    const float ub = bx / P2W, vb = by / P2H;
    // What is left of one frame between its borders; this is the part that repeats.
    const int mw = w - 2 * bx, mh = ty - 2 * by;
    const float fsx = float( sx ), fsy = float( sy ), fbx = float( bx ), fby = float( by );

    // The four corners keep their border size whatever the sprite's size is, so they overlap once
    // the sprite is narrower or lower than two borders.
    AddPiece( Out, 0, fbx, 0, fby, u0, u0 + ub, 0, vb );
    AddPiece( Out, fsx - fbx, fsx, 0, fby, u0 + fu - ub, u0 + fu, 0, vb );
    AddPiece( Out, fsx - fbx, fsx, fsy - fby, fsy, u0 + fu - ub, u0 + fu, fv - vb, fv );
    AddPiece( Out, 0, fbx, fsy - fby, fsy, u0, u0 + ub, fv - vb, fv );
    if ( mw <= 0 || mh <= 0 )
    {
        // No middle part to repeat: the corners are all there is.
        if ( pMiddleMissing )
            *pMiddleMissing = true;
        return Out;
    }
    int nWholeColumns = 0, m = 0;
    // The spans start behind the left border and end where the right corner begins: with sx = 116
    // and bx = 8 they cover 8 to 108. A sprite with no room between its borders gets no spans.
    const std::vector<TSpan> Columns = Layout( bx, sx - 2 * bx, mw, u0 + ub, fu - 2 * ub, nWholeColumns );
    const std::vector<TSpan> Rows = Layout( by, sy - 2 * by, mh, vb, fv - 2 * vb, m );
    // A sprite narrower than one frame gets no top and bottom edges, although Layout may have
    // returned a cut column for it. The side edges below follow the same rule with the height.
    if ( sx >= w )
        for ( const TSpan& c : Columns )
        {
            AddPiece( Out, c.From, c.To, 0, fby, c.TexFrom, c.TexTo, 0, vb );
            AddPiece( Out, c.From, c.To, fsy - fby, fsy, c.TexFrom, c.TexTo, fv - vb, fv );
        }
    if ( sy >= ty )
        for ( const TSpan& r : Rows )
        {
            AddPiece( Out, 0, fbx, r.From, r.To, u0, u0 + ub, r.TexFrom, r.TexTo );
            AddPiece( Out, fsx - fbx, fsx, r.From, r.To, u0 + fu - ub, u0 + fu, r.TexFrom, r.TexTo );
        }
    // The middle needs at least one whole row. Rows beyond index m - 1 can only be the cut one,
    // and that one is left out when the sprite is narrower than a frame.
    if ( m > 0 )
        for ( std::size_t j = 0; j < Rows.size(); ++j )
        {
            const bool bLastRow = static_cast<int>( j ) >= m;
            if ( bLastRow && sx < w )
                continue;
            for ( const TSpan& c : Columns )
                AddPiece( Out, c.From, c.To, Rows[j].From, Rows[j].To, c.TexFrom, c.TexTo, Rows[j].TexFrom, Rows[j].TexTo );
        }
    return Out;
}

std::vector<CSpriteVertex> BuildResizeableTiles( int tx, int ty, unsigned int F, unsigned int k, int sx, int sy )
{
    std::vector<CSpriteVertex> Out;
    if ( F == 0 )
        F = 1;
    // These checks also protect the divisions below: a picture narrower than its number of frames
    // has a frame width of 0.
    if ( tx / static_cast<int>( F ) <= 0 || ty <= 0 || sx <= 0 || sy <= 0 )
        return Out;
    // The frame's length on the sprite, stretched when too many would repeat.
    const int w = CoveredTileLength( sx, tx / static_cast<int>( F ) ), h = CoveredTileLength( sy, ty );
    const float P2W = float( Pow2Ceiling( tx ) ), P2H = float( Pow2Ceiling( ty ) );
    const float fu = ( tx / P2W ) / F, fv = ty / P2H, u = fu * k;
    // For a size of 130 x 100 and a frame of 64 x 64 this gives n = 2, p = 2 and m = 1, q = 36, so
    // 3 columns and 2 rows, or 36 vertices.
    const int m = sy / h, q = sy - m * h, n = sx / w, p = sx - n * w;
    const int nColumns = n + ( p != 0 ? 1 : 0 ), nRows = m + ( q != 0 ? 1 : 0 );
    Out.reserve( static_cast<std::size_t>( nColumns ) * nRows * 6 );
    for ( int c = 0; c < nColumns; ++c )
    {
        // Index n is reached only when a remainder added a column, so a width that divides evenly
        // has no cut column. Rows work the same way.
        const bool bCutColumn = c == n;
        const float x0 = float( c * w ), x1 = bCutColumn ? x0 + p : x0 + w;
        const float u1 = bCutColumn ? u + fu * p / w : u + fu;
        for ( int j = 0; j < nRows; ++j )
        {
            const bool bCutRow = j == m;
            // Rows go down from the top edge at y = sy. With a height of 100 and tiles of 64 the
            // first row spans 100 to 36 and the cut one 36 to 0, showing the upper 36/64 of the
            // frame.
            const float yTop = float( sy - j * h );
            const float yBottom = bCutRow ? yTop - q : yTop - h;
            const float v1 = bCutRow ? fv * q / h : fv;
            const CSpriteVertex a { x0, yBottom, 1.0f, u, v1 }, b { x0, yTop, 1.0f, u, 0 }, d { x1, yTop, 1.0f, u1, 0 },
                e { x1, yBottom, 1.0f, u1, v1 };
            Out.insert( Out.end(), { a, b, d, d, e, a } );
        }
    }
    return Out;
}

CTiledSpriteTypeBase::~CTiledSpriteTypeBase()
{
    // The type holds its own reference to the texture, given back here or when Load replaces it.
    if ( _pTexture )
        _pTexture->Release();
}

void CTiledSpriteTypeBase::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name: Parser.ReadString( _Name ); break;
    case KW_noOfFrames: Parser.ReadUnsignedLong( _nFrames ); break;
    case KW_textureFile: Parser.ReadString( _TextureFile ); break;
    case KW_defaultAnimationTime: Parser.ReadFloat( _fDefaultAnimationTime ); break;
    // The size read here does not pass through SetSize, so a negative side is not yet raised to 0;
    // IsInside does that for itself.
    case KW_size: Parser.ReadObject( _Size ); break;
    case KW_borderSize: Parser.ReadObject( _BorderSize ); break;
    default: CSpriteTypeBase::ReadToken( Parser, nKey ); break;
    }
}

void CTiledSpriteTypeBase::Load( IRenderDevice* pDevice, CTextureHandler& )
{
    // The old picture and its size are dropped before the new one is tried. After a failed load
    // the texture is null and the size 0 x 0, so the builders make no triangles from stale data.
    if ( _pTexture )
        _pTexture->Release();
    _pTexture = nullptr;
    _TextureSize = CPoint();
    STextureSize Info;
    const EResult Result = texture::CreateFromFile( pDevice, _TextureFile, 1, &Info, &_pTexture );
    if ( Result != OK || !_pTexture )
    {
        _pTexture = nullptr;
        ReportDeviceFailure( "SUCCEEDED( D3DXCreateTextureFromFileEx( pDevice, _TextureFile.GetTCharPtr(), D3DX_DEFAULT, "
                             "D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, "
                             "&Info, NULL, &_pTexture ) )",
                             Result, __FILE__, __LINE__ );
        return;
    }
    _TextureSize = CPoint( static_cast<int>( Info.nWidth ), static_cast<int>( Info.nHeight ) );
}

bool CTiledSpriteTypeBase::IsInside( CPoint16 Point, CPoint16 Position ) const
{
    // Coordinates are compared as unsigned 16-bit values and both ends are excluded: with a
    // position of 10 and a size of 20, the points 11 to 29 are inside.
    const unsigned int px = uint16_t( Point.x ), py = uint16_t( Point.y ), x = uint16_t( Position.x ), y = uint16_t( Position.y );
    return x < px && px < x + unsigned( std::max( 0, _Size.x ) ) && y < py && py < y + unsigned( std::max( 0, _Size.y ) );
}

void CTiledSpriteTypeBase::SetSize( CPoint Size )
{
    _Size = CPoint( std::max( 0, Size.x ), std::max( 0, Size.y ) );
}

void CTiledSpriteTypeBase::DrawList( CGraphics* pGraphics, IRenderDevice* pDevice, const std::vector<CSpriteVertex>& Vertices,
                                     ITexture* pOverride, bool bFiltered )
{
    SMaterial Material;
    Material.Diffuse = { 1, 1, 1, 1 };
    Material.Ambient = { 1, 1, 1, 1 };
    Material.Specular = { 0, 0, 0, 1 };
    Material.Emissive = { 0, 0, 0, 1 };
    MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetMaterial( &Material ) )", pDevice->SetMaterial( Material ) );
    // An override replaces the type's own texture for this draw only.
    MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetTexture( 0, _pTexture ) )", pDevice->SetTexture( 0, pOverride ? pOverride : _pTexture ) );
    pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
    pDevice->SetRenderState( RS_ALPHATESTENABLE, 1 );
    // Texels with an alpha below 8 are discarded, so nearly transparent parts of the picture write
    // nothing.
    pDevice->SetRenderState( RS_ALPHAREF, 8 );
    pDevice->SetRenderState( RS_ALPHAFUNC, CMP_GREATEREQUAL );
    if ( bFiltered )
    {
        pDevice->SetSamplerState( 0, SAMP_MAGFILTER, TEXF_LINEAR );
        pDevice->SetSamplerState( 0, SAMP_MINFILTER, TEXF_ANISOTROPIC );
        pDevice->SetSamplerState( 0, SAMP_MIPFILTER, TEXF_POINT );
    }
    // The texture stages are changed only for a real tint, and the same flag decides at the end
    // whether they are reset; the two must stay paired.
    const bool bTinted = !_Color.IsFullWhite() && pGraphics;
    if ( bTinted )
        pGraphics->SetupTextureStages( _Color.PackARGB(), true, true );
    // An empty list skips the draw call but still passes through the state changes and their
    // undoing.
    if ( !Vertices.empty() )
    {
        MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->SetFVF( D3DFVF_SpriteVertex ) )", pDevice->SetFVF( FVF_XYZ | FVF_TEX1 ) );
        MORVANE_CHECK_DEVICE( "SUCCEEDED( pDevice->DrawPrimitiveUP( D3DPT_TRIANGLELIST, _nVertices / 3, _pVertices, sizeof( CSpriteVertex ) ) )",
                              pDevice->DrawPrimitiveUP( PT_TRIANGLELIST, static_cast<uint32_t>( Vertices.size() / 3 ), Vertices.data(),
                                                        sizeof( CSpriteVertex ) ) );
    }
    if ( bFiltered )
    {
        // Back to the interface layer's own sampling.
        const ETextureFilter Layer = pGraphics && pGraphics->GetInterfaceScale() != 1.0f ? TEXF_LINEAR : TEXF_POINT;
        // Without a graphics object, or at an interface scale of exactly 1, this is point
        // sampling; at other scales it is linear.
        pDevice->SetSamplerState( 0, SAMP_MAGFILTER, Layer );
        pDevice->SetSamplerState( 0, SAMP_MINFILTER, Layer );
        pDevice->SetSamplerState( 0, SAMP_MIPFILTER, TEXF_POINT );
        pDevice->SetRenderState( RS_ALPHATESTENABLE, 0 );
    }
    pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
    if ( bTinted )
        pGraphics->ResetTextureStages();
}

void CCorneredTileSpriteType::Load( IRenderDevice* pDevice, CTextureHandler& Textures )
{
    CTiledSpriteTypeBase::Load( pDevice, Textures );
    // The vertices depend on the picture's size, so they are rebuilt after a load. A stored frame
    // of -1 is accepted too: it gives the first frame and stays -1, so the next Render builds
    // again.
    Build( _nBuiltFrame );
}

void CCorneredTileSpriteType::SetSize( CPoint Size )
{
    const CPoint Old = _Size;
    CTiledSpriteTypeBase::SetSize( Size );
    // No 16-bit frame number equals -1, so the next Render has to rebuild. The comparison matters
    // because the live sprite sets the size before each draw: an unchanged size keeps the
    // vertices.
    if ( _Size.x != Old.x || _Size.y != Old.y )
        _nBuiltFrame = -1;
}

void CCorneredTileSpriteType::Build( int nFrame )
{
    _nBuiltFrame = nFrame;
    const unsigned int F = GetNoOfFrames();
    // Frame numbers count from 1, and 0 also means the first frame. With 4 frames, number 3 gives
    // index 2 and number 5 falls back to index 0.
    const unsigned int k = ( nFrame != 0 && unsigned( nFrame - 1 ) < F ) ? unsigned( nFrame - 1 ) : 0u;
    bool bMiddleMissing = false;
    _Vertices = BuildCorneredTiles( _TextureSize.x, _TextureSize.y, F, k, _Size.x, _Size.y, _BorderSize.x, _BorderSize.y,
                                    &bMiddleMissing );
    // A border that leaves no middle is reported only when the sprite is at least as tall as the
    // picture; a lower one silently gets its corners.
    if ( bMiddleMissing && _Size.y >= _TextureSize.y )
        OnAssertionFailed( "_TextureSize.GetY() - 2 * _BorderSize.GetY()", __FILE__, __LINE__ );
}

void CCorneredTileSpriteType::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix*, float, uint16_t nFrame, int )
{
    if ( !pDevice )
        return;
    if ( nFrame != _nBuiltFrame )
        Build( nFrame );
    DrawList( pGraphics, pDevice, _Vertices, nullptr, true );
}

CGraphicalObject* CCorneredTileSpriteType::CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight )
{
    return new CTiledSprite( this, uint16_t( nScreenWidth ), uint16_t( nScreenHeight ), true );
}

unsigned int CResizeableSpriteType::ChooseFrameIndex( uint16_t nFrame, float fTime ) const
{
    const unsigned int F = GetNoOfFrames();
    // A nonzero frame number counts from 1 and overrides the time; 0 lets the time choose.
    if ( nFrame != 0 )
        return nFrame - 1u < F ? nFrame - 1u : 0u;
    // Written as a negated comparison so that a NaN duration is caught as well as zero and
    // negative ones.
    if ( !( _fDefaultAnimationTime > 0 ) || !std::isfinite( fTime ) || fTime < 0 )
        return 0;
    // With 4 frames over 2 seconds, a time of 3.25 gives floor( 6.5 ) = 6, and 6 modulo 4 is index
    // 2. The modulo is taken in double, before the cast, so that a very long time does not
    // overflow the integer.
    return static_cast<unsigned int>( std::fmod( std::floor( double( fTime ) / _fDefaultAnimationTime * F ), double( F ) ) );
}

void CResizeableSpriteType::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix*, float fTime, uint16_t nFrame, int )
{
    if ( !pDevice )
        return;
    const std::vector<CSpriteVertex> Tiles =
        BuildResizeableTiles( _TextureSize.x, _TextureSize.y, GetNoOfFrames(), ChooseFrameIndex( nFrame, fTime ), _Size.x, _Size.y );
    DrawList( pGraphics, pDevice, Tiles, nullptr, false );
}

CGraphicalObject* CResizeableSpriteType::CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight )
{
    return new CTiledSprite( this, uint16_t( nScreenWidth ), uint16_t( nScreenHeight ), false );
}

CTiledSprite::CTiledSprite( CTiledSpriteTypeBase* pType, uint16_t nScreenWidth, uint16_t nScreenHeight, bool bCornered )
    : CSpriteBase( nScreenWidth, nScreenHeight ), _pType( pType ), _bCornered( bCornered )
{
    // The sprite starts with its type's size and from then on keeps its own. It does not own the
    // type, which has to outlive it.
    if ( _pType )
    {
        _Size.nWidth = static_cast<int16_t>( _pType->GetSize().x );
        _Size.nHeight = static_cast<int16_t>( _pType->GetSize().y );
    }
}

void CTiledSprite::Update()
{
    if ( !_pType )
        return;
    // The type may still carry the size of another sprite drawn before this one, so this must run
    // ahead of the drawing. Only cornered sprites pass on their colour.
    _pType->SetSize( CPoint( _Size.nWidth, _Size.nHeight ) );
    if ( _bCornered )
        _pType->SetColor( GetColor() );
}

void CTiledSprite::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix* pWorld, float fTime, uint16_t nFrame, int nArgument )
{
    Update();
    if ( _pType )
        _pType->Render( pGraphics, pDevice, pWorld, _bCornered ? 0.0f : fTime, nFrame, nArgument );
}

void CTiledSprite::SetPosition( const CPoint& p )
{
    if ( !_bCornered )
    {
        CSpriteBase::SetPosition( p );
        return;
    }
    // The pieces hang down from the sprite's top-left corner.
    _Local.SetIdentity();
    // The origin is the middle of the screen with y going up: on an 800 x 600 screen the point
    // (100, 50) becomes (-300, 250). The -1 in z cancels the vertices' z of 1.
    _Local.m[3][0] = float( p.x ) - float( _nWidth ) / 2.0f;
    _Local.m[3][1] = float( _nHeight ) / 2.0f - float( p.y );
    _Local.m[3][2] = -1.0f;
}

SPosition CTiledSprite::GetPosition() const
{
    if ( !_bCornered )
        return CSpriteBase::GetPosition();
    // Undoes the shift of SetPosition: -300 and 250 give (100, 50) again. It reads _World while
    // SetPosition writes _Local, so a new position shows only once _World has been brought up to
    // date.
    return { float( _nWidth ) / 2.0f + _World.m[3][0], float( _nHeight ) / 2.0f - _World.m[3][1] };
}

void CTiledSprite::SetTextAlignment( int32_t nPacked )
{
    // 0x00C80140 gives a width of 320 and a height of 200. A half above 32767 turns negative here
    // and is taken as 0 when Update passes it to the type.
    _Size.nWidth = static_cast<int16_t>( nPacked & 0xFFFF );
    _Size.nHeight = static_cast<int16_t>( ( nPacked >> 16 ) & 0xFFFF );
}
