/*
 * Draws the sprite layer from a kept picture and redraws that picture only when its contents
 * change. Each frame the objects are updated and walked once with the graphics object's device
 * pointer swapped for the summing device, which gives every part a sum, a rectangle and a stretch
 * of the list of resources used. The sums then split the parts at the first restless one: those
 * before it come from the picture, the rest are drawn on the real device. The split is sound only
 * if the summing walk and the real drawing start from the same states, use the same depths and run
 * Update once.
 */
#include "graphics/layerpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/graphics.h"
#include "platform/render/d3dxmath.h"

using namespace render;

void CDrawSumDevice::Start( IRenderDevice* pDevice )
{
    _pDevice = pDevice;
    // Cleared here and not in StartPart: the list grows over all parts of a frame, so its size
    // after a part marks where that part's resources end.
    _Used.clear();
    _pDevice->GetViewport( _Viewport );
    _pDevice->GetTransform( TS_WORLD, _World );
    _pDevice->GetTransform( TS_VIEW, _View );
    _pDevice->GetTransform( TS_PROJECTION, _Projection );
    _WorldViewProjection = _World * _View * _Projection;
    _bTransformKnown = true;
    // Zero has no FVF_XYZ bit, so vertices drawn before any SetFVF count as covering the whole
    // viewport.
    _nFVF = 0;
    StartPart();
}

void CDrawSumDevice::StartPart()
{
    // The 64-bit FNV starting value. Every part begins from it, so a change in one part does not
    // spread into the sums of the parts after it.
    _nHash = 14695981039346656037ull;
    _bDrawn = false;
    _Bounds = SRect();
    // What the layer starts from: the states the windows drawn before left
    // that sprites draw with but do not set themselves. The world matrix is
    // every object's own, set before it draws.
    for ( ERenderState State : { RS_FILLMODE, RS_SRCBLEND, RS_DESTBLEND, RS_CULLMODE, RS_TEXTUREFACTOR,
                                 RS_SCISSORTESTENABLE, RS_COLORVERTEX, RS_SPECULARENABLE } )
    {
        // Zeroed first, so that a state the device leaves unfilled adds a fixed value instead of
        // whatever was on the stack.
        uint32_t n = 0;
        _pDevice->GetRenderState( State, n );
        Add( n );
    }
    for ( uint32_t nStage = 0; nStage < 2; ++nStage )
        for ( int i = 0; i < TSS_COUNT; ++i )
        {
            uint32_t n = 0;
            _pDevice->GetTextureStageState( nStage, ETextureStageState( i ), n );
            Add( n );
        }
    // The view, projection and viewport decide where sprites land, so a change of size or scale
    // changes every part's sum even when its own calls are the same.
    Add( _Viewport );
    Add( _View );
    Add( _Projection );
}

void CDrawSumDevice::AddBytes( const void* pData, size_t nBytes )
{
    // FNV-1a over eight bytes a step (the interface's vertices are most of
    // what is summed: a byte a step cost more than drawing them). Each step
    // is a one-to-one map of the sum, so one word changed always changes it.
    const unsigned char* p = static_cast<const unsigned char*>( pData );
    uint64_t nHash = _nHash;
    // A block of 20 bytes takes two steps of eight and then four of one. The way the data is split
    // matters: two Adds of four bytes do not give the sum of one Add of the same eight.
    for ( ; nBytes >= sizeof( uint64_t ); nBytes -= sizeof( uint64_t ), p += sizeof( uint64_t ) )
    {
        uint64_t nWord;
        // Copied rather than read through a cast pointer, since the data need not be aligned for a
        // 64-bit read.
        std::memcpy( &nWord, p, sizeof( nWord ) );
        nHash = ( nHash ^ nWord ) * 1099511628211ull;
    }
    for ( size_t i = 0; i < nBytes; ++i )
        nHash = ( nHash ^ p[i] ) * 1099511628211ull;
    _nHash = nHash;
}

void CDrawSumDevice::Note( IUnknownLike* pUsed )
{
    // Only repeats in a row are dropped: A, A, B, A is noted as A, B, A. That is enough, because
    // whoever holds the list takes and gives back one reference for each entry. A part that goes
    // on with the last resource of the part before adds no entry, which works because the list is
    // held from its beginning.
    if ( pUsed && ( _Used.empty() || _Used.back() != pUsed ) )
        _Used.push_back( pUsed );
}

void CDrawSumDevice::AddWholeScreen()
{
    _bDrawn = true;
    // Right and bottom are one past the last pixel, as CoverWithTiles expects.
    _Bounds = { int32_t( _Viewport.X ), int32_t( _Viewport.Y ), int32_t( _Viewport.X + _Viewport.Width ),
                int32_t( _Viewport.Y + _Viewport.Height ) };
    _bTransformKnown = false;
}

void CDrawSumDevice::AddPoint( float x, float y, float z )
{
    // Takes an object-space point to pixels and grows the rectangle around it. In a viewport of
    // 800 by 600 at 0, 0, a point at the middle of clip space lands on 400, 300 and gives the
    // rectangle 399, 299, 401, 301.
    const CVector4 Clip = _WorldViewProjection.Transform( x, y, z, 1.0f );
    // A point at or behind the eye has no place on the screen. The test is written negated so that
    // a w that is not a number also ends here.
    if ( !( Clip.w > 1e-6f ) || !std::isfinite( Clip.x ) || !std::isfinite( Clip.y ) )
    {
        AddWholeScreen();
        return;
    }
    // A pixel more on every side: a smoothly sampled edge reaches into the
    // next one.
    const float fX = float( _Viewport.X ) + ( Clip.x / Clip.w + 1.0f ) * 0.5f * float( _Viewport.Width );
    // Clip space has y growing upwards and the screen downwards, hence the minus that x does not
    // have.
    const float fY = float( _Viewport.Y ) + ( 1.0f - Clip.y / Clip.w ) * 0.5f * float( _Viewport.Height );
    // Converting a float outside the range of int32_t is undefined, and the limit also leaves room
    // for the pixel added on each side.
    const auto Clamp = []( float f ) { return int32_t( std::clamp( f, -1e6f, 1e6f ) ); };
    const int32_t nLeft = Clamp( std::floor( fX ) ) - 1, nTop = Clamp( std::floor( fY ) ) - 1;
    const int32_t nRight = Clamp( std::ceil( fX ) ) + 1, nBottom = Clamp( std::ceil( fY ) ) + 1;
    // The first point sets the rectangle outright, so that the reset value does not take part in
    // the union.
    if ( !_bDrawn )
        _Bounds = { nLeft, nTop, nRight, nBottom };
    else
        _Bounds = { std::min( _Bounds.left, nLeft ), std::min( _Bounds.top, nTop ), std::max( _Bounds.right, nRight ),
                    std::max( _Bounds.bottom, nBottom ) };
    _bDrawn = true;
}

EResult CDrawSumDevice::Clear( uint32_t nRects, const SRect* pRects, uint32_t nFlags, uint32_t nColor, float fZ,
                               uint32_t nStencil )
{
    // Each kind of call starts with its own letter, so that two different calls with equal
    // arguments do not sum alike. Case counts: 'D' is the depth surface and 'd' a draw.
    Add( 'C' );
    Add( nFlags );
    Add( nColor );
    Add( fZ );
    Add( nStencil );
    if ( pRects )
        AddBytes( pRects, sizeof( SRect ) * nRects );
    // Clearing only depth or stencil leaves no visible pixels, so it goes into the sum but not
    // into the bounds. A colour clear counts as the whole viewport even when rectangles are given.
    if ( nFlags & CLEAR_TARGET )
        AddWholeScreen();
    return OK;
}

EResult CDrawSumDevice::SetViewport( const SViewport& Viewport )
{
    Add( 'V' );
    Add( Viewport );
    // Kept for AddPoint, which maps later vertices through this copy without asking the device.
    _Viewport = Viewport;
    return _pDevice->SetViewport( Viewport );
}

EResult CDrawSumDevice::SetScissorRect( const SRect& Rect )
{
    Add( 'S' );
    Add( Rect );
    return _pDevice->SetScissorRect( Rect );
}

EResult CDrawSumDevice::SetTransform( ETransform State, const CMatrix& m )
{
    Add( 'T' );
    Add( State );
    Add( m );
    if ( State == TS_WORLD )
        _World = m;
    else if ( State == TS_VIEW )
        _View = m;
    else if ( State == TS_PROJECTION )
        _Projection = m;
    // AddPoint uses the product for every vertex, so it is worked out here once for each change.
    // Other transforms are summed and passed on but do not move the bounds.
    if ( State == TS_WORLD || State == TS_VIEW || State == TS_PROJECTION )
        _WorldViewProjection = _World * _View * _Projection;
    return _pDevice->SetTransform( State, m );
}

EResult CDrawSumDevice::SetRenderState( ERenderState State, uint32_t nValue )
{
    Add( 'R' );
    Add( State );
    Add( nValue );
    return _pDevice->SetRenderState( State, nValue );
}

EResult CDrawSumDevice::SetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t nValue )
{
    Add( 'X' );
    Add( nStage );
    Add( State );
    Add( nValue );
    return _pDevice->SetTextureStageState( nStage, State, nValue );
}

EResult CDrawSumDevice::SetSamplerState( uint32_t nSampler, ESamplerState State, uint32_t nValue )
{
    Add( 'P' );
    Add( nSampler );
    Add( State );
    Add( nValue );
    return _pDevice->SetSamplerState( nSampler, State, nValue );
}

EResult CDrawSumDevice::SetTexture( uint32_t nStage, ITexture* pTexture )
{
    Add( 'U' );
    Add( nStage );
    // The address stands for the texture in the sum, which holds good only while no other texture
    // can take that address; hence the Note that lets the picture's owner hold it.
    Add( pTexture );
    Note( pTexture );
    return _pDevice->SetTexture( nStage, pTexture );
}

EResult CDrawSumDevice::SetLight( uint32_t nIndex, const SLight& Light )
{
    Add( 'L' );
    Add( nIndex );
    Add( Light );
    return _pDevice->SetLight( nIndex, Light );
}

EResult CDrawSumDevice::LightEnable( uint32_t nIndex, bool bEnable )
{
    Add( 'E' );
    Add( nIndex );
    Add( bEnable );
    return _pDevice->LightEnable( nIndex, bEnable );
}

EResult CDrawSumDevice::SetMaterial( const SMaterial& Material )
{
    Add( 'M' );
    Add( Material );
    return _pDevice->SetMaterial( Material );
}

EResult CDrawSumDevice::SetRenderTarget( uint32_t nIndex, ISurface* pSurface )
{
    Add( 'G' );
    Add( nIndex );
    Add( pSurface );
    Note( pSurface );
    return OK;
}

EResult CDrawSumDevice::SetDepthStencilSurface( ISurface* pSurface )
{
    Add( 'D' );
    Add( pSurface );
    Note( pSurface );
    return OK;
}

EResult CDrawSumDevice::SetStreamSource( IVertexBuffer* pBuffer, uint32_t nStride )
{
    Add( 'B' );
    Add( pBuffer );
    Add( nStride );
    Note( pBuffer );
    return _pDevice->SetStreamSource( pBuffer, nStride );
}

EResult CDrawSumDevice::SetFVF( uint32_t nFVF )
{
    Add( 'F' );
    Add( nFVF );
    // Tells DrawPrimitiveUP whether the vertices that follow begin with a position.
    _nFVF = nFVF;
    return _pDevice->SetFVF( nFVF );
}

EResult CDrawSumDevice::DrawPrimitive( EPrimitive Type, uint32_t nStartVertex, uint32_t nPrimitives )
{
    Add( 'd' );
    Add( Type );
    Add( nStartVertex );
    Add( nPrimitives );
    // The buffer's vertices are not read: anywhere.
    AddWholeScreen();
    return OK;
}

EResult CDrawSumDevice::DrawPrimitiveUP( EPrimitive Type, uint32_t nPrimitives, const void* pVertices,
                                         uint32_t nStride )
{
    Add( 'u' );
    Add( Type );
    Add( nPrimitives );
    Add( nStride );
    const int nVertices = VertexCount( Type, int( nPrimitives ) );
    // A draw without vertices still changes the sum but covers nothing, so the part may stay
    // marked as not drawn.
    if ( !pVertices || nVertices <= 0 )
        return OK;
    AddBytes( pVertices, size_t( nVertices ) * nStride );
    // The position can be read only if the format has one and the stride has room for three
    // floats. Vertices with blend indices are not placed by the world matrix alone, so their place
    // counts as unknown.
    if ( !( _nFVF & FVF_XYZ ) || nStride < 3 * sizeof( float ) || ( _nFVF & FVF_BLENDINDEXED ) )
    {
        AddWholeScreen();
        return OK;
    }
    const unsigned char* p = static_cast<const unsigned char*>( pVertices );
    for ( int i = 0; i < nVertices; ++i, p += nStride )
    {
        float v[3];
        // Copied byte by byte because a vertex may start at an address not aligned for floats.
        std::copy( p, p + sizeof( v ), reinterpret_cast<unsigned char*>( v ) );
        AddPoint( v[0], v[1], v[2] );
    }
    return OK;
}

void CLayerPicture::Release()
{
    // Gives back the one reference taken for each entry when the picture was drawn. Release can be
    // called again at any time, since the list is emptied and the pointers are nulled.
    for ( IUnknownLike* p : Held )
        p->Release();
    Held.clear();
    if ( pColour )
        pColour->Release();
    if ( pTexture )
        pTexture->Release();
    pColour = nullptr;
    pTexture = nullptr;
    bMade = false;
    // The parts' history goes too, so each looks new at the next frame. Frame is left as it is,
    // because RenderSpriteLayerKept still walks it after releasing a picture that could not be
    // laid.
    Parts.clear();
}

bool CLayerPicture::IsRestless( const SPart& Part ) const
{
    // A part that changed at frames 100 and 103 is restless up to frame 132 and can be held again
    // from 133. A zero nChangedBefore means there is no earlier change to measure from.
    return Part.nChangedBefore > 0 && Part.nChanged - Part.nChangedBefore <= RESTLESS_GAP &&
           nFrame - Part.nChanged < SETTLE_FRAMES;
}

std::vector<SRect> CoverWithTiles( const std::vector<SRect>& Bounds, int32_t nWidth, int32_t nHeight, int32_t nTile )
{
    std::vector<SRect> Rects;
    if ( nWidth <= 0 || nHeight <= 0 || nTile <= 0 )
        return Rects;
    // Rounded up so that a partial tile at the edge counts: a width of 100 with tiles of 32 makes
    // four columns.
    const int32_t nColumns = ( nWidth + nTile - 1 ) / nTile, nRows = ( nHeight + nTile - 1 ) / nTile;
    std::vector<char> Touched( size_t( nColumns ) * size_t( nRows ), 0 );
    for ( const SRect& r : Bounds )
    {
        // Cut to the screen first, which keeps the tile indices in range; a rectangle that is
        // empty or wholly outside drops out at the test below.
        const int32_t l = std::max( 0, r.left ), t = std::max( 0, r.top );
        const int32_t rr = std::min( nWidth, r.right ), b = std::min( nHeight, r.bottom );
        if ( rr <= l || b <= t )
            continue;
        // Right and bottom are exclusive, hence the minus one: with tiles of 32, a rectangle from
        // 10 to 64 touches columns 0 and 1 but not 2.
        for ( int32_t y = t / nTile; y <= ( b - 1 ) / nTile; ++y )
            for ( int32_t x = l / nTile; x <= ( rr - 1 ) / nTile; ++x )
                Touched[size_t( y ) * size_t( nColumns ) + size_t( x )] = 1;
    }
    // Runs of touched tiles along each row; a run the same as the one
    // right above grows that rectangle down.
    std::vector<size_t> Above; // indices into Rects of the last row's runs
    for ( int32_t y = 0; y < nRows; ++y )
    {
        std::vector<size_t> Row;
        for ( int32_t x = 0; x < nColumns; )
        {
            if ( !Touched[size_t( y ) * size_t( nColumns ) + size_t( x )] )
            {
                ++x;
                continue;
            }
            int32_t e = x;
            while ( e < nColumns && Touched[size_t( y ) * size_t( nColumns ) + size_t( e )] )
                ++e;
            // The last column and row end at the screen's edge: at a width of 100 the fourth tile
            // runs from 96 to 100, not to 128.
            const SRect Run = { x * nTile, y * nTile, std::min( nWidth, e * nTile ), std::min( nHeight, ( y + 1 ) * nTile ) };
            const auto Same = std::find_if( Above.begin(), Above.end(), [&]( size_t i ) {
                return Rects[i].left == Run.left && Rects[i].right == Run.right && Rects[i].bottom == Run.top;
            } );
            if ( Same != Above.end() )
            {
                Rects[*Same].bottom = Run.bottom;
                // The grown rectangle stays a candidate for the next row. It is kept by index
                // because a push_back may move the vector's elements.
                Row.push_back( *Same );
            }
            else
            {
                Rects.push_back( Run );
                Row.push_back( Rects.size() - 1 );
            }
            x = e;
        }
        // Only runs of the row just done can be grown, so a row with no touched tile ends every
        // rectangle above it.
        Above.swap( Row );
    }
    return Rects;
}

void CGraphics::Render2dObject( const CMatrix& Parent, CGraphicalObjectInterface* o, float fDepth, float fStep,
                                bool bUpdate )
{
    // As Render2dTree, for one object and what hangs under it.
    CMatrix W = Parent * o->GetLocalMatrix();
    // The multiplication would add the parent's z to the object's; its own local z is put back
    // instead.
    W.m[3][2] = o->GetLocalMatrix().m[3][2];
    o->SetDepth( fDepth );
    o->SetWorldMatrix( W );
    // Hiding an object stops its own Update and Render only: its children are still walked, with
    // the matrix just set.
    if ( o->IsVisible() )
    {
        _pDevice->SetTransform( TS_WORLD, W );
        if ( bUpdate )
            o->Update();
        o->Render( this, _pDevice, &W, o->GetAnimationTime(), o->GetFrame(), 0 );
    }
    int nChildren = 0;
    for ( CGraphicalObjectInterface* c = o->GetFirstChild(); c; c = c->GetNextSibling() )
        ++nChildren;
    // Children share the room up to the next sibling. An object at depth 0.25 with a step of 0.25
    // and four children puts them at 0.30, 0.35, 0.40 and 0.45, before the sibling at 0.50.
    const float fChildStep = fStep / float( nChildren + 1 );
    float fChild = fDepth + fChildStep;
    for ( CGraphicalObjectInterface* c = o->GetFirstChild(); c; c = c->GetNextSibling(), fChild += fChildStep )
        Render2dObject( W, c, fChild, fChildStep, bUpdate );
}

int CGraphics::GetLayerPicturesMade() const
{
    return _pLayerPicture ? _pLayerPicture->nMade : 0;
}

void CGraphics::ReleaseLayerPicture()
{
    // Only the resources go. The object keeps its frame count and bAvailable, so a device that
    // failed before is not tried again.
    if ( _pLayerPicture )
        _pLayerPicture->Release();
}

void CGraphics::RenderSpriteLayerKept()
{
    if ( !_bLayerPictureKept || ( _pLayerPicture && !_pLayerPicture->bAvailable ) )
    {
        RenderLayer( _SpriteLayer );
        return;
    }
    if ( !_pLayerPicture )
        _pLayerPicture = std::make_unique<CLayerPicture>();
    CLayerPicture& Picture = *_pLayerPicture;
    // Counted before first use, so frame numbers start at 1 and zero is free to mean no change. A
    // frame that returns early below still counts, and the parts then look new at the next one.
    ++Picture.nFrame;
    ISurface* pTarget = nullptr;
    // The target comes with a reference, which each way out from here on has to release.
    if ( _pDevice->GetRenderTarget( 0, &pTarget ) != OK || !pTarget )
    {
        RenderLayer( _SpriteLayer );
        return;
    }
    const uint32_t nWidth = pTarget->GetWidth(), nHeight = pTarget->GetHeight();
    // The picture has to match the target pixel for pixel, so a change of size throws it away and
    // the next lines make a new one.
    if ( Picture.pColour && ( Picture.pColour->GetWidth() != nWidth || Picture.pColour->GetHeight() != nHeight ) )
        Picture.Release();
    if ( !Picture.pTexture &&
         ( _pDevice->CreateTexture( nWidth, nHeight, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    &Picture.pTexture ) != OK ||
           Picture.pTexture->GetSurfaceLevel( 0, &Picture.pColour ) != OK ) )
    {
        Picture.Release();
        Picture.bAvailable = false;
        pTarget->Release();
        RenderLayer( _SpriteLayer );
        return;
    }

    // The layer's states, as RenderLayer sets them.
    BeginScene( false );
    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
    _pDevice->SetRenderState( RS_LIGHTING, 0 );
    _pDevice->SetRenderState( RS_ZENABLE, 0 );
    // At scale 1 a sprite's texels fall on whole pixels and need no smoothing; at other scales
    // they are blended.
    const ETextureFilter Filter = _fInterfaceScale == 1.0f ? TEXF_POINT : TEXF_LINEAR;
    _pDevice->SetSamplerState( 0, SAMP_MINFILTER, Filter );
    _pDevice->SetSamplerState( 0, SAMP_MAGFILTER, Filter );
    const SViewport Screen = { 0, 0, uint32_t( _PixelSize.x ), uint32_t( _PixelSize.y ), 0.0f, 1.0f };
    _pDevice->SetViewport( Screen );
    _pDevice->SetTransform( TS_VIEW, CMatrix() );
    // The projection spans the interface's units while the viewport spans real pixels; the two
    // together scale the interface.
    _pDevice->SetTransform( TS_PROJECTION, d3dx::OrthoLH( float( _ScreenSize.x ), float( _ScreenSize.y ), 0, 1 ) );
    C2dObject& Layer = _SpriteLayer;
    const CMatrix LayerWorld = Layer.GetLocalMatrix();
    int nParts = 0;
    for ( CGraphicalObjectInterface* c = Layer.GetFirstChild(); c; c = c->GetNextSibling() )
        ++nParts;
    // Three parts give a step of 0.25 and depths of 0.25, 0.50 and 0.75, with the layer itself at
    // 0.
    const float fStep = 1.0f / float( nParts + 1 );
    // The layer itself (as Render2dTree places it).
    const auto PlaceLayer = [&]( bool bUpdate ) {
        Layer.SetDepth( 0.0f );
        Layer.SetWorldMatrix( LayerWorld );
        if ( Layer.IsVisible() )
        {
            _pDevice->SetTransform( TS_WORLD, LayerWorld );
            if ( bUpdate )
                Layer.Update();
            Layer.Render( this, _pDevice, &LayerWorld, Layer.GetAnimationTime(), Layer.GetFrame(), 0 );
        }
    };
    // The states every part starts from: after them, each part's drawing
    // is the same whether the parts before it were drawn or laid.
    const auto StartPart = [&] {
        _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
        _pDevice->SetRenderState( RS_ZENABLE, 0 );
        _pDevice->SetViewport( Screen );
    };

    // What each part draws, summed.
    IRenderDevice* pDevice = _pDevice;
    CDrawSumDevice& Sums = Picture.Sums;
    Sums.Start( pDevice );
    // From here to the restore below, everything drawn through _pDevice is summed and leaves no
    // pixels. This is also the only walk that runs Update, so animation moves on once a frame
    // however often a part is drawn.
    _pDevice = &Sums;
    PlaceLayer( true );
    // Read before the first Sums.StartPart, which begins a new sum.
    const uint64_t nLayerSum = Sums.GetSum();
    Picture.Frame.clear();
    {
        float fDepth = fStep;
        for ( CGraphicalObjectInterface* c = Layer.GetFirstChild(); c; c = c->GetNextSibling(), fDepth += fStep )
        {
            // The states are reset before the new sum starts, so that the sum opens with the
            // viewport the part will really be drawn with.
            StartPart();
            Sums.StartPart();
            Render2dObject( LayerWorld, c, fDepth, fStep, true );
            Picture.Frame.push_back( { c, Sums.GetSum(), Sums.HasDrawn(), Sums.GetBounds(), Sums.GetUsed().size() } );
        }
    }
    _pDevice = pDevice;

    // Which parts changed, and the first that keeps changing: it and the
    // parts after it are drawn live. The parts' states are kept in place
    // from frame to frame; those of parts gone are dropped.
    size_t nHeld = Picture.Frame.size();
    for ( size_t i = 0; i < Picture.Frame.size(); ++i )
    {
        const CLayerPicture::SFramePart& Part = Picture.Frame[i];
        const auto [Found, bNew] = Picture.Parts.try_emplace( Part.pObject );
        CLayerPicture::SPart& State = Found->second;
        // A part not in the last frame is new (another object may have
        // taken a gone one's address).
        if ( bNew || State.nSeen + 1 != Picture.nFrame )
            State = { Part.nSum, Picture.nFrame, 0, 0 };
        else if ( State.nSum != Part.nSum )
        {
            // A part's first appearance counts as a change, so one more change within RESTLESS_GAP
            // frames of it already makes the part restless.
            State.nChangedBefore = State.nChanged;
            State.nChanged = Picture.nFrame;
        }
        State.nSum = Part.nSum;
        State.nSeen = Picture.nFrame;
        // Only the first restless part sets the split, since a held part after it would be laid
        // beneath it and spoil the order. The loop still runs to the end, to keep every part's
        // history up to date.
        if ( nHeld == Picture.Frame.size() && Picture.IsRestless( State ) )
            nHeld = i;
    }
    // Every part of this frame has an entry by now, so equal sizes mean that nothing is left over
    // from parts gone.
    if ( Picture.Parts.size() != Picture.Frame.size() )
        std::erase_if( Picture.Parts, [&Picture]( const auto& Entry ) { return Entry.second.nSeen != Picture.nFrame; } );
    uint64_t nSum = nLayerSum;
    const auto Mix = [&nSum]( uint64_t n ) { nSum = ( nSum ^ n ) * 1099511628211ull + ( nSum >> 29 ); };
    Mix( nWidth );
    Mix( nHeight );
    // The split is part of the sum, so the picture is drawn again when a part turns restless or
    // settles. The sums of live parts stay out, so that a moving pointer does not redraw the
    // picture.
    Mix( nHeld );
    for ( size_t i = 0; i < nHeld; ++i )
    {
        Mix( uint64_t( reinterpret_cast<uintptr_t>( Picture.Frame[i].pObject ) ) );
        Mix( Picture.Frame[i].nSum );
    }

    if ( !Picture.bMade || Picture.nSum != nSum )
    {
        // Drawn again: the held parts on a picture that hides nothing yet,
        // keeping what they leave showing.
        ISurface* pDepth = nullptr;
        // Taken with a reference, so that it can be put back once the picture is drawn.
        _pDevice->GetDepthStencilSurface( &pDepth );
        _pDevice->SetRenderTarget( 0, Picture.pColour );
        _pDevice->SetDepthStencilSurface( nullptr );
        _pDevice->SetViewport( Screen );
        _pDevice->Clear( 0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0 );
        const bool bCoverage = _pDevice->KeepCoverage( true ) == OK;
        if ( bCoverage )
        {
            // Drawn without Update, at the same depths as in the summing walk, so that the pixels
            // match the sum.
            PlaceLayer( false );
            float fDepth = fStep;
            for ( size_t i = 0; i < nHeld; ++i, fDepth += fStep )
            {
                StartPart();
                Render2dObject( LayerWorld, Picture.Frame[i].pObject, fDepth, fStep, false );
            }
            _pDevice->KeepCoverage( false );
        }
        _pDevice->SetRenderTarget( 0, pTarget );
        _pDevice->SetDepthStencilSurface( pDepth );
        if ( pDepth )
            pDepth->Release();
        // What it was drawn with is held while it is kept.
        const std::vector<IUnknownLike*>& Used = Sums.GetUsed();
        // The list is held from its beginning to the end of the last held part: with ends at 3, 5
        // and 9 and two parts held, the first five entries.
        const size_t nUsedEnd = nHeld > 0 ? Picture.Frame[nHeld - 1].nUsedEnd : 0;
        std::vector<IUnknownLike*> Held( Used.begin(), Used.begin() + std::ptrdiff_t( nUsedEnd ) );
        // The new references are taken before the old ones go, as a texture in both lists could
        // otherwise be freed in between.
        for ( IUnknownLike* p : Held )
            p->AddRef();
        for ( IUnknownLike* p : Picture.Held )
            p->Release();
        Picture.Held.swap( Held );
        std::vector<SRect> Bounds;
        for ( size_t i = 0; i < nHeld; ++i )
            if ( Picture.Frame[i].bDrawn )
                Bounds.push_back( Picture.Frame[i].Bounds );
        // Overlapping windows become rectangles that do not overlap, so the blended picture is
        // laid once on each pixel.
        Picture.Rects = CoverWithTiles( Bounds, int32_t( nWidth ), int32_t( nHeight ), LAYER_TILE_PIXELS );
        Picture.bMade = bCoverage;
        Picture.nSum = nSum;
        ++Picture.nMade;
        if ( !bCoverage )
            Picture.bAvailable = false;
    }
    pTarget->Release();
    // Index of the first part to draw live. It falls back to 0 when the picture could not be made
    // or laid, and the whole layer is then drawn live in this same frame.
    size_t nLive = nHeld;
    _pDevice->SetViewport( Screen );
    // Without rectangles the held parts drew nothing, so there is nothing to lay and they are
    // still skipped below.
    if ( Picture.bMade && !Picture.Rects.empty() &&
         _pDevice->LayCoveringPicture( Picture.pColour, Picture.Rects.data(), uint32_t( Picture.Rects.size() ) ) != OK )
    {
        Picture.Release();
        Picture.bAvailable = false;
        nLive = 0;
    }
    if ( !Picture.bMade )
        nLive = 0;
    // The live parts over it.
    if ( nLive == 0 )
        PlaceLayer( false );
    // The depth the part had in the summing walk: with a step of 0.25 and two parts held, the
    // third starts at 0.75.
    float fDepth = fStep * float( nLive + 1 );
    for ( size_t i = nLive; i < Picture.Frame.size(); ++i, fDepth += fStep )
    {
        StartPart();
        Render2dObject( LayerWorld, Picture.Frame[i].pObject, fDepth, fStep, false );
    }
    _pDevice->SetRenderState( RS_ZENABLE, 1 );
    EndScene();
}
