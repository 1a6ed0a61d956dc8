// Drawing: the scene renderer, the frame operations and the two
// screen-space layers.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "foundation/exception.h"
#include "platform/render/d3dxmath.h"
#include "graphics/devicecheck.h"
#include "graphics/graphics.h"
#include "graphics/layerpicture.h"
#include "graphics/signature.h"
#include "system/clock.h"
#include "platform/render/image.h"

using namespace render;

void CRenderQueue::Reset( uint16_t nTextures )
{
    _nBuckets = size_t( nTextures ) + 1;
    if ( _Buckets.size() < _nBuckets )
        _Buckets.resize( _nBuckets );
    for ( size_t i = 0; i < _nBuckets; ++i )
        _Buckets[i].clear();
}

void CRenderQueue::Add( uint16_t nTexture, CGraphicalObjectInterface* pObject, uint16_t nBlock )
{
    // A block naming a texture the cache does not hold draws untextured.
    _Buckets[nTexture < _nBuckets ? nTexture : 0].emplace_back( pObject, nBlock );
}

CTriangleStripPrimitive::~CTriangleStripPrimitive()
{
    if ( _pVB )
        _pVB->Release();
}

void CGraphics::SetLightDirection()
{
    if ( _Lights.IsEmpty() )
        return; // the direction given last (straight down at first) stays
    const SLight Light = _Lights.GetHead()->_Value->GetLight();
    _Context._LightDirection = d3dx::Normalize( Light.Direction );
    _Context._LightColor = CVector4( Light.Diffuse.r, Light.Diffuse.g, Light.Diffuse.b, Light.Diffuse.a );
}

void CGraphics::SortIntoQueue( CScene* pScene, CDisplayWindow* pWindow, bool bInViewTest, const CMatrix* pView )
{
    _Queue.Reset( _TextureHandler.GetCount() );
    _Transparent.clear();
    _OnTop.clear();
    TObjectList& Objects = pScene->GetObjects();
    for ( TObjectList::CNode* pNode = Objects.GetHead(); pNode; pNode = pNode->_pNext )
    {
        CGraphicalObject* pObject = pNode->_Value;
        if ( pNode->_IsDeleted || !pObject->IsVisible() || ( bInViewTest && !pObject->IsInView( pWindow ) ) )
            continue;
        if ( _pListed &&
             std::binary_search( _pListed->begin(), _pListed->end(), static_cast<const CGraphicalObject*>( pObject ) ) !=
                 _bDrawListed )
            continue;
        const TRenderBlocks* pBlocks = pObject->GetRenderBlocks();
        if ( !pBlocks || pBlocks->empty() )
        {
            const CMatrix World = pObject->GetWorldMatrix();
            if ( pView )
            {
                // The shadow pass: bare geometry, nothing saved or changed.
                _pDevice->SetTransform( TS_WORLD, World );
                if ( _pShadowEffect )
                    _pShadowEffect->SetMatrix( "WorldViewMatrix", World * *pView );
                pObject->Render( this, _pDevice, &World, pObject->GetAnimationTime(), 0, 0 );
                continue;
            }
            MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_WORLD, &Cast( WorldMatrix ) )",
                                  _pDevice->SetTransform( TS_WORLD, World ) );
            uint32_t nZ = 1, nBlend = 0;
            const bool bOnTop = pObject->IsOnTop();
            if ( bOnTop )
            {
                _pDevice->GetRenderState( RS_ZENABLE, nZ );
                _pDevice->SetRenderState( RS_ZENABLE, 0 );
            }
            _pDevice->GetRenderState( RS_ALPHABLENDENABLE, nBlend );
            _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
            pObject->Render( this, _pDevice, &World, pObject->GetAnimationTime(), 0, 0 );
            if ( bOnTop )
                _pDevice->SetRenderState( RS_ZENABLE, nZ );
            _pDevice->SetRenderState( RS_ALPHABLENDENABLE, nBlend );
        }
        else if ( pObject->IsTransparent() )
            _Transparent.push_back( pObject );
        else if ( pObject->IsOnTop() )
            _OnTop.push_back( pObject );
        else
            for ( CRenderBlock* pBlock : *pBlocks )
                if ( pBlock )
                    _Queue.Add( uint16_t( pBlock->GetTextureIndex() ), pObject, pBlock->GetIndex() );
    }
}

void CGraphics::DrawBlock( CGraphicalObjectInterface* pObject, uint16_t nBlock, const char* pWorldCall )
{
    CRenderBlock* pBlock = nBlock < _RenderBlocks.size() ? _RenderBlocks[nBlock] : nullptr;
    if ( !pBlock )
        return; // a block of a removed type
    MORVANE_CHECK_DEVICE( pWorldCall, _pDevice->SetTransform( TS_WORLD, pObject->GetWorldMatrix() ) );
    pBlock->Render( this, _pDevice, _TextureHandler, &_Context, pObject->GetColor(), pObject->GetColorMode() );
}

void CGraphics::RenderScene( CDisplayWindow* pWindow, CScene* pScene )
{
    _pDevice->SetSamplerState( 0, SAMP_MINFILTER, TEXF_LINEAR );
    _pDevice->SetSamplerState( 0, SAMP_MAGFILTER, TEXF_LINEAR );
    CCamera* pCamera = pWindow->GetCamera();
    MORVANE_CHECK_DEVICE( "_pDevice->SetViewport( &( pDisplayWindow->GetViewport() ) )",
                          _pDevice->SetViewport( pWindow->GetViewport() ) );
    MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_VIEW, &Cast( pCamera->GetViewMatrix() ) )",
                          _pDevice->SetTransform( TS_VIEW, pCamera->GetViewMatrix() ) );
    MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_PROJECTION, &Cast( pCamera->GetProjectionMatrix() ) )",
                          _pDevice->SetTransform( TS_PROJECTION, pCamera->GetProjectionMatrix() ) );
    MORVANE_CHECK_DEVICE( "_pDevice->SetTexture(0, 0 )", _pDevice->SetTexture( 0, nullptr ) );
    _pDevice->SetRenderState( RS_LIGHTING, 1 );
    _pDevice->SetRenderState( RS_DITHERENABLE, 1 );
    _pDevice->SetRenderState( RS_SPECULARENABLE, 1 );
    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
    _pDevice->SetRenderState( RS_SRCBLEND, BLEND_SRCALPHA );
    _pDevice->SetRenderState( RS_DESTBLEND, BLEND_INVSRCALPHA );
    _pDevice->SetTextureStageState( 0, TSS_ALPHAARG1, TA_TEXTURE );
    _pDevice->SetTextureStageState( 1, TSS_ALPHAARG1, TA_TEXTURE );
    if ( _AmbientColor[0] != 0 && _AmbientColor[1] != 0 && _AmbientColor[2] != 0 && _AmbientColor[3] != 0 )
    {
        const uint32_t nAmbient = ( uint32_t( _AmbientColor[3] * 255 ) << 24 ) |
                                  ( uint32_t( _AmbientColor[0] * 255 ) << 16 ) |
                                  ( uint32_t( _AmbientColor[1] * 255 ) << 8 ) | uint32_t( _AmbientColor[2] * 255 );
        _pDevice->SetRenderState( RS_AMBIENT, nAmbient );
    }
    MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_WORLD, &V2)", _pDevice->SetTransform( TS_WORLD, CMatrix() ) );
    pScene->ApplyLights( _pDevice );
    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
    SortIntoQueue( pScene, pWindow, true, nullptr );

    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
    for ( size_t t = 0; t < _Queue.GetBucketCount(); ++t )
    {
        const auto& Bucket = _Queue.GetBucket( uint16_t( t ) );
        if ( Bucket.empty() )
            continue;
        MORVANE_CHECK_DEVICE( "_pDevice->SetTexture( 0,_TextureHandler.GetTexture(m) )",
                              _pDevice->SetTexture( 0, _TextureHandler.GetTexture( uint16_t( t ) ) ) );
        int64_t nLastEffect = -2;
        for ( const auto& Entry : Bucket )
        {
            CRenderBlock* pBlock = Entry.second < _RenderBlocks.size() ? _RenderBlocks[Entry.second] : nullptr;
            if ( !pBlock )
                continue;
            if ( pBlock->GetEffectIndex() != nLastEffect )
            {
                SetLightDirection();
                nLastEffect = pBlock->GetEffectIndex();
                pBlock->SelectTechnique( _pDevice, _TextureHandler, &_Context );
            }
            DrawBlock( Entry.first, Entry.second, "_pDevice->SetTransform( D3DTS_WORLD , &Cast( WorldMatrix ) )" );
        }
    }
    auto DrawAll = [&]( const std::vector<CGraphicalObjectInterface*>& Objects ) {
        for ( CGraphicalObjectInterface* pObject : Objects )
            for ( CRenderBlock* pBlock : *pObject->GetRenderBlocks() )
            {
                if ( !pBlock || pBlock->GetIndex() >= _RenderBlocks.size() || !_RenderBlocks[pBlock->GetIndex()] )
                    continue;
                MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_WORLD , &Cast( WorldMatrix ) )",
                                      _pDevice->SetTransform( TS_WORLD, pObject->GetWorldMatrix() ) );
                SetLightDirection();
                pBlock->SelectTechnique( _pDevice, _TextureHandler, &_Context );
                pBlock->Render( this, _pDevice, _TextureHandler, &_Context, pObject->GetColor(),
                                pObject->GetColorMode() );
            }
    };
    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
    DrawAll( _Transparent );
    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
    _pDevice->SetRenderState( RS_ZENABLE, 0 );
    DrawAll( _OnTop );
    _pDevice->SetRenderState( RS_ZENABLE, 1 );
    MORVANE_CHECK_DEVICE( "_pDevice->SetTexture(0, 0 )", _pDevice->SetTexture( 0, nullptr ) );
    _Transparent.clear();
    _OnTop.clear();
}

void CGraphics::BeginScene( bool bClear )
{
    if ( bClear )
        Clear();
    MORVANE_CHECK_DEVICE( "_pDevice->BeginScene()", _pDevice->BeginScene() );
}

void CGraphics::EndScene()
{
    MORVANE_CHECK_DEVICE( "_pDevice->EndScene()", _pDevice->EndScene() );
}

void CGraphics::Clear()
{
    MORVANE_CHECK_DEVICE( "_pDevice->Clear( 0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB( 0, 0, 0 ), 1.0f, 0 )",
                          _pDevice->Clear( 0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 ) );
}

void CGraphics::ClearZBuffer()
{
    MORVANE_CHECK_DEVICE( "_pDevice->Clear( 0, NULL, D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB( 0, 0, 0 ), 1.0f, 0 )",
                          _pDevice->Clear( 0, nullptr, CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 ) );
}

void CGraphics::Present()
{
    if ( !_bDeviceReady )
        return;
    const EResult r = _pDevice->Present();
    if ( r == ERR_DEVICELOST )
        _bDeviceReady = false;
    else if ( r != OK )
        OnAssertionFailed( "0", "graphics", __LINE__ );
}

static uint32_t MillisecondsNow()
{
    using namespace std::chrono;
    static const steady_clock::time_point Start = steady_clock::now();
    return uint32_t( duration_cast<milliseconds>( steady_clock::now() - Start ).count() );
}

uint32_t CGraphics::ClockMilliseconds() const
{
    return _pClock ? uint32_t( _pClock->GetTime() * 1000.0 ) : MillisecondsNow();
}

void CGraphics::CountFrame( uint32_t& nCounter, uint32_t& nStamp )
{
    ++nCounter;
    const uint32_t nNow = MillisecondsNow();
    if ( nNow - nStamp > 1000 )
    {
        _FramesPerSecond = float( nCounter ) * 1000.0f / float( nNow - nStamp );
        nCounter = 0;
        nStamp = nNow;
    }
}

void CGraphics::RenderDisplayWindow( CDisplayWindow* pWindow, CScene* pScene )
{
    static uint32_t nCounter = 0, nStamp = 0;
    BeginScene( false );
    RenderScene( pWindow, pScene );
    EndScene();
    CountFrame( nCounter, nStamp );
}

void CGraphics::RenderAndPresent( CDisplayWindow* pWindow )
{
    static uint32_t nCounter = 0, nStamp = 0;
    Clear();
    for ( CScene* pScene : pWindow->GetScenes() )
    {
        BeginScene( false );
        RenderScene( pWindow, pScene );
        EndScene();
    }
    CountFrame( nCounter, nStamp );
    Present();
}

// Whether anything of the scene may be drawn (and so write depth).
static bool HasVisibleObjects( CScene* pScene )
{
    for ( TObjectList::CNode* pNode = pScene->GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
        if ( !pNode->_IsDeleted && pNode->_Value->IsVisible() )
            return true;
    return false;
}

namespace
{
// A light in steps of 1/256: the sun of the map wanders a little every
// frame, and a picture whose light is less than a step away shows at most
// one level of colour apart.
void AddLightToSignature( CSignature& Signature, const SLight& Light )
{
    Signature.Add( Light.Type );
    const auto Step = [&Signature]( float f ) {
        if ( std::isfinite( f ) && std::fabs( f ) < 1e6f )
            Signature.Add( int64_t( std::lround( f * 256.0f ) ) );
        else
            Signature.Add( f );
    };
    for ( const SColorValue* pColour : { &Light.Diffuse, &Light.Specular, &Light.Ambient } )
        for ( float f : { pColour->r, pColour->g, pColour->b, pColour->a } )
            Step( f );
    for ( const CVector3* pVector : { &Light.Position, &Light.Direction } )
        for ( float f : { pVector->x, pVector->y, pVector->z } )
            Step( f );
    for ( float f : { Light.Range, Light.Falloff, Light.Attenuation0, Light.Attenuation1, Light.Attenuation2, Light.Theta,
                      Light.Phi } )
        Step( f );
}

// What an object shows: its visibility, placement, colours and render
// blocks.
void AddObjectToSignature( CSignature& Signature, CGraphicalObject* pObject, bool bListed )
{
    const bool bShown = bListed && pObject->IsVisible();
    Signature.Add( pObject );
    Signature.Add( bShown );
    if ( !bShown )
        return;
    Signature.Add( pObject->GetWorldMatrix() );
    Signature.Add( pObject->GetColor() );
    Signature.Add( pObject->GetColorMode() );
    Signature.Add( pObject->GetHighlightColor() );
    Signature.Add( pObject->IsTransparent() );
    Signature.Add( pObject->IsOnTop() );
    Signature.Add( pObject->GetAnimationTime() );
    Signature.Add( pObject->GetFrame() );
    if ( const TRenderBlocks* pBlocks = pObject->GetRenderBlocks() )
        for ( const CRenderBlock* pBlock : *pBlocks )
        {
            Signature.Add( pBlock );
            if ( pBlock )
            {
                Signature.Add( pBlock->GetIndex() );
                Signature.Add( pBlock->GetTextureIndex() );
                Signature.Add( pBlock->GetEffectIndex() );
            }
        }
}
} // namespace

// Everything the scenes' drawing reads that may change between frames: the
// window's place and camera, the lights, and each object's visibility,
// placement, colours and render blocks.
uint64_t CGraphics::KeptScenesSignature( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                         size_t nEnd, uint32_t nWidth, uint32_t nHeight )
{
    CSignature Signature;
    Signature.Add( nWidth );
    Signature.Add( nHeight );
    const SViewport Viewport = pWindow->GetViewport();
    for ( uint32_t n : { Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height } )
        Signature.Add( n );
    Signature.Add( Viewport.MinZ );
    Signature.Add( Viewport.MaxZ );
    Signature.Add( pWindow->GetCamera()->GetViewMatrix() );
    Signature.Add( pWindow->GetCamera()->GetProjectionMatrix() );
    for ( float f : _AmbientColor )
        Signature.Add( f );
    Signature.Add( _bWireframe );
    if ( !_Lights.IsEmpty() )
        AddLightToSignature( Signature, _Lights.GetHead()->_Value->GetLight() );
    for ( size_t i = nFirst; i < nEnd; ++i )
    {
        CScene* pScene = Scenes[i];
        Signature.Add( pScene );
        Signature.Add( pScene->GetLookVersion() );
        for ( const CList<CLight*>::CNode* pNode = pScene->GetLights().GetHead(); pNode; pNode = pNode->_pNext )
        {
            Signature.Add( pNode->_Value );
            Signature.Add( pNode->_Value->IsVisible() );
            AddLightToSignature( Signature, pNode->_Value->GetLight() );
        }
        for ( TObjectList::CNode* pNode = pScene->GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
            AddObjectToSignature( Signature, pNode->_Value, !pNode->_IsDeleted );
    }
    return Signature.Get();
}

void CGraphics::ReleaseKeptPicture( SKeptPicture& Picture )
{
    if ( Picture.pColour )
        Picture.pColour->Release();
    if ( Picture.pDepth )
        Picture.pDepth->Release();
    if ( Picture.pTexture )
        Picture.pTexture->Release();
    Picture.pColour = nullptr;
    Picture.pDepth = nullptr;
    Picture.pTexture = nullptr;
    Picture.bMade = false;
}

void CGraphics::ReleaseKeptPictures( CDisplayWindow* pWindow )
{
    if ( !pWindow )
        ReleaseLayerPicture();
    for ( SKeptPicture& Picture : _KeptPictures )
        if ( !pWindow || Picture.pWindow == pWindow )
            ReleaseKeptPicture( Picture );
    _KeptPictures.erase( std::remove_if( _KeptPictures.begin(), _KeptPictures.end(),
                                         []( const SKeptPicture& Picture ) { return !Picture.pTexture; } ),
                         _KeptPictures.end() );
}

CGraphics::SKeptPicture* CGraphics::GetKeptPicture( CDisplayWindow* pWindow, int nKind, uint32_t nWidth,
                                                    uint32_t nHeight )
{
    auto Found = std::find_if( _KeptPictures.begin(), _KeptPictures.end(), [pWindow, nKind]( const SKeptPicture& Picture ) {
        return Picture.pWindow == pWindow && Picture.nKind == nKind;
    } );
    if ( Found == _KeptPictures.end() )
    {
        _KeptPictures.emplace_back();
        _KeptPictures.back().pWindow = pWindow;
        _KeptPictures.back().nKind = nKind;
        Found = _KeptPictures.end() - 1;
    }
    SKeptPicture& Picture = *Found;
    if ( Picture.pColour && ( Picture.pColour->GetWidth() != nWidth || Picture.pColour->GetHeight() != nHeight ) )
        ReleaseKeptPicture( Picture );
    if ( !Picture.pTexture &&
         ( _pDevice->CreateTexture( nWidth, nHeight, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    &Picture.pTexture ) != OK ||
           Picture.pTexture->GetSurfaceLevel( 0, &Picture.pColour ) != OK ||
           _pDevice->CreateDepthStencilSurface( nWidth, nHeight, FMT_D16, &Picture.pDepth ) != OK ) )
    {
        ReleaseKeptPicture( Picture );
        _bKeptPicturesAvailable = false;
        return nullptr;
    }
    return &Picture;
}

// Draws the scenes [nFirst, nEnd) of the window, which follow one another
// in its list, from their kept picture, making it first when what shows in
// it changed: over the frame where the picture has pixels, or whole, as the
// frame's clear colour where it has none. The scenes [nEnd, nStillEnd)
// after them come from a second picture, the first with them drawn over
// it, while they held still since the last frame; a frame where they
// changed leaves them to the caller. Answers the end of the scenes drawn
// (nFirst when the device keeps no pictures or the first ones are moving:
// nothing was drawn).
size_t CGraphics::DrawKeptScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                  size_t nEnd, size_t nStillEnd, bool bWhole )
{
    if ( !_bKeptPicturesAvailable )
        return nFirst;
    ISurface* pTarget = nullptr;
    if ( _pDevice->GetRenderTarget( 0, &pTarget ) != OK )
        return nFirst;
    const uint32_t nWidth = pTarget->GetWidth(), nHeight = pTarget->GetHeight();
    SKeptPicture* pPicture = GetKeptPicture( pWindow, KEPT_SCENES, nWidth, nHeight );
    if ( !pPicture )
    {
        pTarget->Release();
        return nFirst;
    }
    SKeptPicture& Picture = *pPicture;
    const uint64_t nSignature = KeptScenesSignature( pWindow, Scenes, nFirst, nEnd, nWidth, nHeight );
    // While what the picture shows keeps changing (the camera moves: a
    // change within a few frames of the one before), making it anew at
    // every change and copying it costs more than drawing its scenes: they
    // are drawn at half the size and laid over the frame (or, where the
    // picture is not the frame's ground, drawn as they are), and the
    // picture is made again once they held still for two frames. A change
    // on its own (a province's colour) makes it at once.
    if ( Picture.nFirstScene != nFirst || Picture.nEndScene != nEnd )
    {
        // Other scenes kept: no move of theirs.
        Picture.nFirstScene = nFirst;
        Picture.nEndScene = nEnd;
        Picture.nChanged = Picture.nChangedBefore = 0;
    }
    if ( Picture.nLastSeenFrame != _nFramesRendered )
    {
        CSignature Camera;
        Camera.Add( pWindow->GetCamera()->GetViewMatrix() );
        Camera.Add( pWindow->GetCamera()->GetProjectionMatrix() );
        if ( Picture.nLastSeen != nSignature )
        {
            Picture.nChangedBefore = Picture.nChanged;
            Picture.nChanged = _nFramesRendered;
            Picture.nChangedMsBefore = Picture.nChangedMs;
            Picture.nChangedMs = ClockMilliseconds();
            Picture.bCameraChangedBefore = Picture.bCameraChanged;
            Picture.bCameraChanged = Picture.nLastCamera != Camera.Get();
        }
        Picture.nLastCamera = Camera.Get();
        Picture.nLastSeen = nSignature;
        Picture.nLastSeenFrame = _nFramesRendered;
    }
    // Steps of the camera a few frames apart (a wheel turned notch by
    // notch) are a move too, taken to go on for as long as its steps were
    // apart. Steps a little more frames apart that came within a short
    // time (the same wheel on quicker frames) are one too, taken to go on
    // for half as long again as their time apart: the frames between the
    // notches vary, and a picture made sharp between two of them costs
    // several frames' time.
    const uint64_t nGap = Picture.nChanged - Picture.nChangedBefore;
    const uint32_t nGapMs = Picture.nChangedMs - Picture.nChangedMsBefore;
    const bool bCameraSteps = Picture.bCameraChanged && Picture.bCameraChangedBefore;
    const bool bTimedSteps = bCameraSteps && nGap >= MOVING_FRAMES && nGap < MOVE_GAP_MOST_FRAMES && nGapMs < MOVE_GAP_MS;
    const bool bStepping = bCameraSteps && ( nGap < MOVE_GAP_FRAMES || bTimedSteps );
    // Bands drawn for a view the window no longer has are forgotten: the
    // still picture's target they were drawn into is made again anyway.
    if ( Picture.nBandsDrawn > 0 && Picture.nBandSignature != nSignature )
        Picture.nBandsDrawn = 0;
    // A change the window lets land, and the frames that go on with its
    // bands, are no step of a move, however soon after another change.
    const uint64_t nSince = _nFramesRendered - Picture.nChanged;
    const bool bMoving = !_bChangeMayLand && Picture.nBandsDrawn == 0 && Picture.nChanged > 0 &&
                         Picture.nChangedBefore > 0 && ( nGap < MOVING_FRAMES || bStepping ) &&
                         ( nSince < std::max( MOVING_FRAMES, bStepping ? nGap + 1 : 0 ) ||
                           ( bTimedSteps && nSince < MOVE_GAP_MOST_FRAMES &&
                             ClockMilliseconds() - Picture.nChangedMs < std::min( MOVE_GAP_MS, nGapMs + nGapMs / 2 ) ) );
    // Scenes that lie flat in one plane are shown, while the view moves,
    // from their last picture laid in that plane: one draw instead of all
    // of theirs; it is made again when it covers too little of the view.
    // The picture laid is the kept one, or one made since that sees more.
    // The objects of the still scenes after them that held still (the
    // markers, the names) are laid with them, from the picture of the
    // still ones or drawn into the one that sees more: they stand a little
    // off the plane, which a moving view does not tell; the first still
    // frame draws them sharp again. Only those that move are drawn.
    bool bRemake = false;
    if ( bMoving && ( !Picture.bMade || Picture.nSignature != nSignature ) && bWhole && Picture.bMade )
    {
        const auto Find = [&]( int nKind ) -> SKeptPicture* {
            const auto Found = std::find_if( _KeptPictures.begin(), _KeptPictures.end(), [pWindow, nKind]( const SKeptPicture& p ) {
                return p.pWindow == pWindow && p.nKind == nKind;
            } );
            return Found != _KeptPictures.end() ? &*Found : nullptr;
        };
        SKeptPicture* pStill = nStillEnd > nEnd ? Find( KEPT_WITH_STILL ) : nullptr;
        if ( pStill )
            NoteStillObjects( *pStill, Scenes, nEnd, nStillEnd );
        SKeptPicture* pPlane = Find( KEPT_PLANE );
        SKeptPicture* pLaid = &Picture;
        if ( pPlane && pPlane->bMade && pPlane->nFirstScene == nFirst && pPlane->nEndScene == nEnd &&
             pPlane->nPictureFrame > Picture.nPictureFrame )
            pLaid = pPlane;
        else if ( pStill && pStill->bMade && pStill->nPictureFrame == Picture.nPictureFrame )
            pLaid = pStill;
        // A picture that holds still objects is laid only while what it
        // holds can be told apart from what moves.
        if ( !pStill && pLaid != &Picture && ( pLaid->nPartialScene != nEnd || !pLaid->Still.empty() ) )
            pLaid = &Picture;
        // The end of the still scenes the picture holds (the one held in
        // part, if any).
        const auto HeldEnd = [&]( const SKeptPicture& Laid ) {
            return &Laid == &Picture ? nEnd : std::min( Laid.nPartialScene, nStillEnd );
        };
        // One whose objects changed since is made again.
        const bool bStale = pStill && pLaid != &Picture && HeldChanged( *pStill, *pLaid );
        bool bDrawn = DrawPictureOnPlane( pWindow, Scenes, nFirst, nEnd, *pLaid, bStale, bRemake );
        if ( !bDrawn && bRemake )
            if ( SKeptPicture* pMade = MakePlanePicture( pWindow, Scenes, nFirst, nEnd, nStillEnd, pStill, nSignature ) )
            {
                pLaid = pMade;
                bDrawn = DrawPictureOnPlane( pWindow, Scenes, nFirst, nEnd, *pLaid, false, bRemake );
            }
        if ( bDrawn )
        {
            pTarget->Release();
            _bUnderDrawn = true;
            const size_t nHeldEnd = HeldEnd( *pLaid );
            if ( nHeldEnd < nStillEnd && pLaid != &Picture )
            {
                _pPartialScene = Scenes[nHeldEnd];
                _pPartialStill = &pLaid->Still;
            }
            return nHeldEnd;
        }
    }
    if ( bMoving && !bRemake && ( !Picture.bMade || Picture.nSignature != nSignature ) )
    {
        pTarget->Release();
        return bWhole && DrawMovingScenes( pWindow, Scenes, nFirst, nEnd, nSignature, nWidth, nHeight ) ? nEnd : nFirst;
    }
    ISurface* pDepth = nullptr;
    _pDevice->GetDepthStencilSurface( &pDepth );
    // A frame that drew a band of the new view (drawn as the camera was
    // until the last band).
    bool bBandDrawn = false;
    if ( !Picture.bMade || Picture.nSignature != nSignature )
    {
        bool bBandsDone = false;
        const bool bBanded =
            bWhole && DrawLandingBand( pWindow, Scenes, nFirst, nEnd, nStillEnd, Picture, nSignature, bBandsDone );
        bBandDrawn = bBanded;
        if ( !bBanded )
        {
            const bool bMarking = DrawScenesInto( Picture, pWindow, Scenes, nFirst, nEnd );
            Picture.bMade = bMarking;
            Picture.nSignature = nSignature;
            Picture.ViewProjection = pWindow->GetCamera()->GetViewMatrix() * pWindow->GetCamera()->GetProjectionMatrix();
            Picture.Viewport = pWindow->GetViewport();
            Picture.Camera = pWindow->GetCamera()->GetPlacement();
            NoteLights( pWindow, Picture );
            Picture.nPictureFrame = _nFramesRendered;
            Picture.nBandsDrawn = 0;
            ++_nKeptPicturesMade;
        }
        _pDevice->SetRenderTarget( 0, pTarget );
        _pDevice->SetDepthStencilSurface( pDepth );
    }
    // The still scenes after it, from the picture of those of their
    // objects that hold still; a frame that drew a band draws them as they
    // are (over the picture of the view as it was, or over the bands just
    // taken as the picture), and their picture is made at the next frame:
    // the last band and that picture are each about half a frame's worth.
    SKeptPicture* pShown = &Picture;
    size_t nDrawnEnd = nEnd;
    if ( nStillEnd > nEnd && Picture.bMade && !bBandDrawn )
        if ( SKeptPicture* pStill =
                 DrawStillScenes( pWindow, Scenes, nEnd, nStillEnd, Picture, nWidth, nHeight, nDrawnEnd ) )
            pShown = pStill;
    _pDevice->SetRenderTarget( 0, pTarget );
    _pDevice->SetDepthStencilSurface( pDepth );
    if ( pDepth )
        pDepth->Release();
    pTarget->Release();
    _pDevice->SetViewport( pWindow->GetViewport() );
    const EResult r = pShown->bMade ? _pDevice->DrawKeptPicture( pShown->pColour, pShown->pDepth, bWhole )
                                    : ERR_NOTAVAILABLE;
    if ( r == OK )
        return nDrawnEnd;
    _pPartialScene = nullptr;
    ReleaseKeptPictures();
    _bKeptPicturesAvailable = false;
    return nFirst;
}

bool CGraphics::DrawLandingBand( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                 size_t nEnd, size_t nStillEnd, SKeptPicture& Picture, uint64_t nSignature,
                                 bool& bMade )
{
    bMade = false;
    const SViewport Viewport = pWindow->GetViewport();
    CCamera* pCamera = pWindow->GetCamera();
    const auto Found = std::find_if( _KeptPictures.begin(), _KeptPictures.end(), [pWindow]( const SKeptPicture& p ) {
        return p.pWindow == pWindow && p.nKind == KEPT_WITH_STILL;
    } );
    SKeptPicture* pStill = Found != _KeptPictures.end() ? &*Found : nullptr;
    const bool bFits = pStill && pStill->pTexture && pStill->pColour && pStill->pDepth && Picture.pColour &&
                       pStill->pColour->GetWidth() == Picture.pColour->GetWidth() &&
                       pStill->pColour->GetHeight() == Picture.pColour->GetHeight() && nStillEnd > nEnd &&
                       uint64_t( Viewport.Width ) * uint64_t( Viewport.Height ) >= LANDING_LEAST_PIXELS;
    if ( !bFits )
    {
        Picture.nBandsDrawn = 0;
        return false;
    }
    if ( Picture.nBandsDrawn == 0 )
    {
        // Only the picture of another camera, made whole, is shown while
        // the bands are drawn; a change the camera did not make shows at
        // once, unless the window lets it land.
        const CMatrix Now = pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix();
        const SViewport& Made = Picture.Viewport;
        const bool bSameWindow = Made.X == Viewport.X && Made.Y == Viewport.Y && Made.Width == Viewport.Width &&
                                 Made.Height == Viewport.Height;
        // And only where the window showed that picture until this frame's
        // change: after a move the picture is of where the camera was
        // before it.
        const bool bShownUntilNow = Picture.nChanged == _nFramesRendered && Picture.nPictureFrame >= Picture.nChangedBefore;
        if ( !Picture.bMade || ( Now == Picture.ViewProjection && !_bChangeMayLand ) || !bSameWindow || !bShownUntilNow )
            return false;
        // Nor a step of the camera that leaves most of the view to the
        // picture laid in its plane: the first of a move, which goes on
        // from that picture. A change the window lets land is no move.
        float Corners[4][6];
        float fUncovered = 0.0f;
        bool bBehind = false;
        if ( !_bChangeMayLand && PlaneCorners( pWindow, Scenes, nFirst, nEnd, Picture, Corners, fUncovered, bBehind ) &&
             fUncovered < LANDING_UNCOVERED_SHARE )
            return false;
        Picture.nBandSignature = nSignature;
    }
    // The still picture's target holds the bands: its picture is gone.
    pStill->bMade = false;
    NoteStillObjects( *pStill, Scenes, nEnd, nStillEnd );
    if ( !DrawBandInto( *pStill, pWindow, Scenes, nFirst, nEnd, Picture.nBandsDrawn, LANDING_BANDS ) )
    {
        Picture.nBandsDrawn = 0;
        return false;
    }
    if ( ++Picture.nBandsDrawn < LANDING_BANDS )
    {
        // The rest of the window as the camera was and in the light as it
        // was, over the picture of then.
        _pLateCamera = pCamera;
        _LateCameraNow = pCamera->GetPlacement();
        pCamera->SetPlacement( Picture.Camera );
        for ( CLight* pLight : LightsOf( Scenes ) )
        {
            const auto Then = std::find_if( Picture.Lights.begin(), Picture.Lights.end(),
                                            [pLight]( const auto& Noted ) { return Noted.first == pLight; } );
            if ( Then == Picture.Lights.end() )
                continue;
            _LateLights.emplace_back( pLight, pLight->GetLight() );
            pLight->SetLight( Then->second );
        }
        return true;
    }
    // The bands are the picture; the picture's target the still one's.
    std::swap( Picture.pTexture, pStill->pTexture );
    std::swap( Picture.pColour, pStill->pColour );
    std::swap( Picture.pDepth, pStill->pDepth );
    Picture.bMade = true;
    Picture.nSignature = nSignature;
    Picture.ViewProjection = pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix();
    Picture.Viewport = Viewport;
    Picture.Camera = pCamera->GetPlacement();
    NoteLights( pWindow, Picture );
    Picture.nPictureFrame = _nFramesRendered;
    Picture.nBandsDrawn = 0;
    ++_nKeptPicturesMade;
    bMade = true;
    return true;
}

void CGraphics::PutLateCameraBack()
{
    if ( _pLateCamera )
        _pLateCamera->SetPlacement( _LateCameraNow );
    _pLateCamera = nullptr;
    for ( const auto& [pLight, Now] : _LateLights )
        pLight->SetLight( Now );
    _LateLights.clear();
}

std::vector<CLight*> CGraphics::LightsOf( const std::vector<CScene*>& Scenes ) const
{
    std::vector<CLight*> Lights;
    const auto Add = [&Lights]( CLight* pLight ) {
        if ( std::find( Lights.begin(), Lights.end(), pLight ) == Lights.end() )
            Lights.push_back( pLight );
    };
    for ( const CList<CLight*>::CNode* pNode = _Lights.GetHead(); pNode; pNode = pNode->_pNext )
        Add( pNode->_Value );
    for ( CScene* pScene : Scenes )
        for ( const CList<CLight*>::CNode* pNode = pScene->GetLights().GetHead(); pNode; pNode = pNode->_pNext )
            Add( pNode->_Value );
    return Lights;
}

void CGraphics::NoteLights( CDisplayWindow* pWindow, SKeptPicture& Picture )
{
    Picture.Lights.clear();
    for ( const CLight* pLight : LightsOf( pWindow->GetScenes() ) )
        Picture.Lights.emplace_back( pLight, pLight->GetLight() );
}

namespace
{
// Where the ray through the point of the view (x, y in normalised device
// coordinates) of the camera whose view x projection has the inverse meets
// the plane y = fHeight; false when it does not, or behind the camera.
bool MeetPlane( const CMatrix& Inverse, float x, float y, float fHeight, CVector3& Point )
{
    const CVector3 Near = d3dx::TransformCoord( CVector3( x, y, 0.0f ), Inverse );
    const CVector3 Far = d3dx::TransformCoord( CVector3( x, y, 1.0f ), Inverse );
    const float fRise = Far.y - Near.y;
    if ( !( std::fabs( fRise ) > 1e-9f ) )
        return false;
    const float t = ( fHeight - Near.y ) / fRise;
    if ( !( t >= 0.0f ) || !std::isfinite( t ) )
        return false;
    Point = CVector3( Near.x + t * ( Far.x - Near.x ), fHeight, Near.z + t * ( Far.z - Near.z ) );
    return true;
}

// The share of the square [-1, 1] x [-1, 1] that the convex polygon covers.
float CoveredShare( std::vector<std::pair<float, float>> Polygon )
{
    // Clipped against each edge of the square in turn.
    for ( int nEdge = 0; nEdge < 4 && !Polygon.empty(); ++nEdge )
    {
        const auto Inside = [nEdge]( const std::pair<float, float>& p ) {
            const float f = nEdge < 2 ? p.first : p.second;
            return nEdge % 2 == 0 ? f >= -1.0f : f <= 1.0f;
        };
        const auto Cross = [nEdge]( const std::pair<float, float>& a, const std::pair<float, float>& b ) {
            const float fBound = nEdge % 2 == 0 ? -1.0f : 1.0f;
            const float fa = nEdge < 2 ? a.first : a.second, fb = nEdge < 2 ? b.first : b.second;
            const float t = ( fBound - fa ) / ( fb - fa );
            return std::make_pair( a.first + t * ( b.first - a.first ), a.second + t * ( b.second - a.second ) );
        };
        std::vector<std::pair<float, float>> Clipped;
        for ( size_t i = 0; i < Polygon.size(); ++i )
        {
            const auto& a = Polygon[i];
            const auto& b = Polygon[( i + 1 ) % Polygon.size()];
            if ( Inside( a ) )
                Clipped.push_back( a );
            if ( Inside( a ) != Inside( b ) )
                Clipped.push_back( Cross( a, b ) );
        }
        Polygon.swap( Clipped );
    }
    float fArea = 0.0f;
    for ( size_t i = 0; i < Polygon.size(); ++i )
    {
        const auto& a = Polygon[i];
        const auto& b = Polygon[( i + 1 ) % Polygon.size()];
        fArea += a.first * b.second - b.first * a.second;
    }
    return std::fabs( fArea ) / 8.0f;
}
} // namespace

bool CGraphics::PlaneCorners( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, size_t nEnd,
                              const SKeptPicture& Picture, float Corners[4][6], float& fUncovered, bool& bBehind )
{
    bBehind = false;
    const float fHeight = Scenes[nFirst]->GetPlaneHeight();
    for ( size_t i = nFirst; i < nEnd; ++i )
        if ( !Scenes[i]->IsPictureOnPlane() || Scenes[i]->GetPlaneHeight() != fHeight )
            return false;
    CMatrix Then;
    if ( !Picture.pColour || !d3dx::Inverse( Then, Picture.ViewProjection ) )
        return false;
    const CMatrix Now = pWindow->GetCamera()->GetViewMatrix() * pWindow->GetCamera()->GetProjectionMatrix();
    const SViewport& Made = Picture.Viewport;
    const float fWidth = float( Picture.pColour->GetWidth() ), fHeightPixels = float( Picture.pColour->GetHeight() );
    std::vector<std::pair<float, float>> Seen;
    static const float CornerPlaces[4][2] = { { -1, 1 }, { 1, 1 }, { -1, -1 }, { 1, -1 } };
    for ( int i = 0; i < 4; ++i )
    {
        const float x = CornerPlaces[i][0], y = CornerPlaces[i][1];
        CVector3 Point;
        CVector4 Clip;
        if ( MeetPlane( Then, x, y, fHeight, Point ) )
            CVector4( Point.x, Point.y, Point.z, 1.0f ).Transformed( Clip, Now );
        if ( !( Clip.w > 1e-6f ) )
        {
            bBehind = true;
            return false;
        }
        Corners[i][0] = Clip.x;
        Corners[i][1] = Clip.y;
        Corners[i][2] = Clip.z;
        Corners[i][3] = Clip.w;
        Corners[i][4] = ( float( Made.X ) + ( x + 1.0f ) * 0.5f * float( Made.Width ) ) / fWidth;
        Corners[i][5] = ( float( Made.Y ) + ( 1.0f - y ) * 0.5f * float( Made.Height ) ) / fHeightPixels;
    }
    // Round the quad: top left, top right, bottom right, bottom left.
    for ( int i : { 0, 1, 3, 2 } )
        Seen.emplace_back( Corners[i][0] / Corners[i][3], Corners[i][1] / Corners[i][3] );
    fUncovered = 1.0f - CoveredShare( Seen );
    return true;
}

bool CGraphics::DrawPictureOnPlane( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                    size_t nEnd, SKeptPicture& Picture, bool bStale, bool& bRemake )
{
    // The picture's corners, met on the plane, seen now. A picture whose
    // corners the camera no longer sees in front of it (a swing turned it
    // past them) is made again from the camera as it is now, as one that
    // covers too little: while the view moves, a window's kept scenes take
    // no other way than their picture laid in the plane or made anew: a way
    // taken only now and then (the scenes drawn at half the size, twice in
    // four years of a game) left the software renderer holding about 40 MB
    // more in the year it came again.
    float Corners[4][6];
    float fUncovered = 0.0f;
    if ( !PlaneCorners( pWindow, Scenes, nFirst, nEnd, Picture, Corners, fUncovered, bRemake ) )
        return false;
    // The window's own picture gives way at once; one that sees more only
    // after a few frames, so that a quick move is not drawn again at every
    // frame.
    if ( ( bStale || fUncovered > PLANE_UNCOVERED_SHARE ) &&
         ( Picture.nKind != KEPT_PLANE || _nFramesRendered - Picture.nPictureFrame >= PLANE_REMAKE_FRAMES ) )
    {
        bRemake = true;
        return false;
    }
    // The scenes under the picture first, then the picture over them where
    // it covers them: it needs neither depth nor marks of its own.
    _pDevice->SetViewport( pWindow->GetViewport() );
    Clear();
    DrawScenesUnder( pWindow, Scenes, nFirst, false );
    _pDevice->SetViewport( pWindow->GetViewport() );
    return _pDevice->DrawPictureQuad( Picture.pColour, Corners ) == OK;
}

void CGraphics::DrawScenesUnder( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                 bool bOwnScenes )
{
    // Where the nearest found almost no pixels last time (seams along the
    // coasts), the deeper ones (the markers' reflections under the water)
    // would show nowhere: they are left out.
    const SViewport Viewport = pWindow->GetViewport();
    const int64_t nFree = _pDevice->GetPixelsUnderLastPicture();
    const bool bOnlyNearest = nFree >= 0 && nFree * 50 < int64_t( Viewport.Width ) * int64_t( Viewport.Height );
    int nLayer = 0;
    for ( size_t k = nFirst; k-- > 0 && !( bOnlyNearest && nLayer >= 1 ); )
    {
        if ( bOwnScenes )
            BeginScene( false );
        _pDevice->DrawUnder( ++nLayer );
        RenderScene( pWindow, Scenes[k] );
        _pDevice->DrawUnder( 0 );
        if ( bOwnScenes )
            EndScene();
    }
}

CGraphics::SKeptPicture* CGraphics::MakePlanePicture( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes,
                                                      size_t nFirst, size_t nEnd, size_t nStillEnd,
                                                      const SKeptPicture* pStill, uint64_t nSignature )
{
    const SViewport Viewport = pWindow->GetViewport();
    // As many pixels as the window's: it costs what a sharp picture costs,
    // and serves only while the view moves.
    const float fWider = 1.0f + 2.0f * PLANE_MARGIN;
    const uint32_t nWidth = Viewport.Width, nHeight = Viewport.Height;
    SKeptPicture* pPlane = GetKeptPicture( pWindow, KEPT_PLANE, nWidth, nHeight );
    if ( !pPlane )
        return nullptr;
    ISurface* pTarget = nullptr;
    ISurface* pDepth = nullptr;
    if ( _pDevice->GetRenderTarget( 0, &pTarget ) != OK )
        return nullptr;
    _pDevice->GetDepthStencilSurface( &pDepth );
    // The same camera seeing more: its projection narrowed by the margin,
    // onto the whole picture.
    CCamera* pCamera = pWindow->GetCamera();
    const CMatrix Projection = pCamera->GetProjectionMatrix();
    const CMatrix Wider = Projection * d3dx::Scaling( 1.0f / fWider, 1.0f / fWider, 1.0f );
    pCamera->SetProjectionMatrix( Wider );
    pWindow->SetViewport( 0, 0, nWidth, nHeight, Viewport.MinZ, Viewport.MaxZ );
    const bool bMarking = DrawScenesInto( *pPlane, pWindow, Scenes, nFirst, nEnd );
    // With the objects of the still scenes that held still.
    pPlane->Still.clear();
    pPlane->StillLooks.clear();
    pPlane->nPartialScene = nEnd;
    if ( pStill && bMarking )
    {
        pPlane->nPartialScene = CollectSettled( *pStill, Scenes, nEnd, nStillEnd, pPlane->Still );
        _pDevice->KeepCoverage( true );
        DrawHeldScenes( pWindow, Scenes, nEnd, nStillEnd, pPlane->nPartialScene, pPlane->Still );
        _pDevice->KeepCoverage( false );
        NoteHeldLooks( *pStill, *pPlane );
    }
    pPlane->Viewport = pWindow->GetViewport();
    pWindow->SetViewport( Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height, Viewport.MinZ, Viewport.MaxZ );
    pCamera->SetProjectionMatrix( Projection );
    RestoreTarget( pTarget, pDepth, Viewport );
    pPlane->bMade = bMarking;
    pPlane->nSignature = nSignature;
    pPlane->nFirstScene = nFirst;
    pPlane->nEndScene = nEnd;
    pPlane->ViewProjection = pCamera->GetViewMatrix() * Wider;
    pPlane->nPictureFrame = _nFramesRendered;
    ++_nKeptPicturesMade;
    return bMarking ? pPlane : nullptr;
}

bool CGraphics::MayJoinPicture( CGraphicalObject* pObject, const CScene& Scene )
{
    const TRenderBlocks* pBlocks = pObject->GetRenderBlocks();
    const bool bSelfDrawn = !pBlocks || pBlocks->empty();
    return ( !bSelfDrawn || Scene.HoldsSelfDrawnWhenStill() ) && !pObject->IsTransparent() && !pObject->IsOnTop() &&
           !Scene.IsKeptOutOfStillPicture( pObject );
}

void CGraphics::NoteStillObjects( SKeptPicture& Still, const std::vector<CScene*>& Scenes, size_t nEnd,
                                  size_t nStillEnd )
{
    const uint64_t nFrame = _nFramesRendered;
    if ( Still.nLastSeenFrame == nFrame )
        return;
    std::unordered_map<const CGraphicalObject*, std::pair<uint64_t, uint64_t>> Objects;
    for ( size_t i = nEnd; i < nStillEnd; ++i )
        for ( TObjectList::CNode* pNode = Scenes[i]->GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
        {
            CSignature Object;
            AddObjectToSignature( Object, pNode->_Value, !pNode->_IsDeleted );
            const auto Last = Still.Objects.find( pNode->_Value );
            const bool bSame = Last != Still.Objects.end() && Last->second.first == Object.Get();
            Objects[pNode->_Value] = { Object.Get(), bSame ? Last->second.second : nFrame };
        }
    Still.Objects.swap( Objects );
    Still.nLastSeenFrame = nFrame;
}

size_t CGraphics::CollectSettled( const SKeptPicture& Still, const std::vector<CScene*>& Scenes, size_t nEnd,
                                  size_t nStillEnd, std::vector<const CGraphicalObject*>& Settled ) const
{
    const uint64_t nFrame = _nFramesRendered;
    const auto IsSettled = [&]( CGraphicalObject* pObject ) {
        const auto Found = Still.Objects.find( pObject );
        return Found != Still.Objects.end() && nFrame - Found->second.second >= STILL_FRAMES;
    };
    Settled.clear();
    size_t nPartial = nStillEnd;
    for ( size_t i = nEnd; i < nStillEnd && nPartial == nStillEnd; ++i )
        for ( TObjectList::CNode* pNode = Scenes[i]->GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
        {
            CGraphicalObject* pObject = pNode->_Value;
            if ( pNode->_IsDeleted || !pObject->IsVisible() )
                continue;
            if ( MayJoinPicture( pObject, *Scenes[i] ) && IsSettled( pObject ) )
                Settled.push_back( pObject );
            else
                nPartial = i;
        }
    std::sort( Settled.begin(), Settled.end() );
    return nPartial;
}

void CGraphics::DrawHeldScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nEnd,
                                size_t nStillEnd, size_t nPartial, const std::vector<const CGraphicalObject*>& Held,
                                bool bOnlyHeld )
{
    for ( size_t i = nEnd; i < nStillEnd && i <= nPartial; ++i )
    {
        // Each scene on a clear depth (the marks kept), as the frame draws
        // them; the scene held in part only with what settled.
        if ( HasVisibleObjects( Scenes[i] ) )
        {
            _pDevice->SetViewport( pWindow->GetViewport() );
            ClearZBuffer();
        }
        if ( i == nPartial || bOnlyHeld )
        {
            _pListed = &Held;
            _bDrawListed = true;
        }
        RenderScene( pWindow, Scenes[i] );
        _pListed = nullptr;
    }
}

void CGraphics::NoteHeldLooks( const SKeptPicture& Still, SKeptPicture& Picture )
{
    Picture.StillLooks.clear();
    for ( const CGraphicalObject* pObject : Picture.Still )
    {
        const auto Found = Still.Objects.find( pObject );
        Picture.StillLooks.push_back( Found != Still.Objects.end() ? Found->second.first : 0 );
    }
}

bool CGraphics::HeldChanged( const SKeptPicture& Still, const SKeptPicture& Picture ) const
{
    if ( Picture.StillLooks.size() != Picture.Still.size() )
        return !Picture.Still.empty();
    for ( size_t i = 0; i < Picture.Still.size(); ++i )
    {
        const CGraphicalObject* pObject = Picture.Still[i];
        const auto Found = Still.Objects.find( pObject );
        // Gone from its scene: what the picture shows of it is wrong.
        if ( Found == Still.Objects.end() )
            return true;
        // Hidden since (a name that went under a panel, where the panel
        // covers it) it may show on in the picture until the view stops;
        // one shown again as it was shows right.
        if ( Found->second.first != Picture.StillLooks[i] && pObject->IsVisible() )
            return true;
    }
    return false;
}

namespace
{
// A rectangle of pixels no one can tell (right of its left).
constexpr SRect UNKNOWN_RECT = { 0, 0, -1, -1 };

bool IsUnknown( const SRect& r )
{
    return r.right < r.left;
}

bool IsEmpty( const SRect& r )
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool Meet( const SRect& a, const SRect& b )
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

SRect Around( const SRect& a, const SRect& b )
{
    return { std::min( a.left, b.left ), std::min( a.top, b.top ), std::max( a.right, b.right ),
             std::max( a.bottom, b.bottom ) };
}

bool SameRect( const SRect& a, const SRect& b )
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

bool CGraphics::DrawnRect( CDisplayWindow* pWindow, const CGraphicalObject* pObject, SRect& Rect )
{
    CVector3 Min, Max;
    CCamera* pCamera = pWindow->GetCamera();
    if ( !pCamera || !pObject->GetDrawnBox( Min, Max ) )
        return false;
    const CMatrix ToClip = pObject->GetWorldMatrix() * pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix();
    const SViewport Viewport = pWindow->GetViewport();
    float fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
    for ( int i = 0; i < 8; ++i )
    {
        const CVector4 Clip = ToClip.Transform( i & 1 ? Max.x : Min.x, i & 2 ? Max.y : Min.y, i & 4 ? Max.z : Min.z, 1.0f );
        if ( !( Clip.w > 1e-6f ) || !std::isfinite( Clip.x ) || !std::isfinite( Clip.y ) )
            return false;
        const float fX = float( Viewport.X ) + ( Clip.x / Clip.w + 1.0f ) * 0.5f * float( Viewport.Width );
        const float fY = float( Viewport.Y ) + ( 1.0f - Clip.y / Clip.w ) * 0.5f * float( Viewport.Height );
        fLeft = i == 0 ? fX : std::min( fLeft, fX );
        fRight = i == 0 ? fX : std::max( fRight, fX );
        fTop = i == 0 ? fY : std::min( fTop, fY );
        fBottom = i == 0 ? fY : std::max( fBottom, fY );
    }
    const auto Within = []( float f, int32_t nLow, int32_t nHigh ) {
        return int32_t( std::clamp( f, float( nLow ), float( nHigh ) ) );
    };
    const int32_t x0 = int32_t( Viewport.X ), y0 = int32_t( Viewport.Y );
    const int32_t x1 = x0 + int32_t( Viewport.Width ), y1 = y0 + int32_t( Viewport.Height );
    Rect = { Within( std::floor( fLeft ) - float( STILL_MEND_MARGIN ), x0, x1 ),
             Within( std::floor( fTop ) - float( STILL_MEND_MARGIN ), y0, y1 ),
             Within( std::ceil( fRight ) + float( STILL_MEND_MARGIN ), x0, x1 ),
             Within( std::ceil( fBottom ) + float( STILL_MEND_MARGIN ), y0, y1 ) };
    return true;
}

bool CGraphics::FindStillChanges( const SKeptPicture& Still, const std::vector<const CGraphicalObject*>& Held,
                                  const std::vector<SRect>& HeldRects, const SViewport& Viewport,
                                  std::vector<SRect>& Changed ) const
{
    Changed.clear();
    bool bKnown = true;
    const auto Add = [&]( const SRect& r ) {
        if ( IsUnknown( r ) )
            bKnown = false;
        else if ( !IsEmpty( r ) )
            Changed.push_back( r );
    };
    // Both lists are sorted: walked side by side.
    size_t i = 0, j = 0;
    while ( bKnown && ( i < Still.Still.size() || j < Held.size() ) )
    {
        if ( j == Held.size() || ( i < Still.Still.size() && Still.Still[i] < Held[j] ) )
            Add( Still.StillRects[i++] ); // left
        else if ( i == Still.Still.size() || Held[j] < Still.Still[i] )
            Add( HeldRects[j++] ); // joined
        else
        {
            const auto Found = Still.Objects.find( Held[j] );
            const uint64_t nLook = Found != Still.Objects.end() ? Found->second.first : 0;
            if ( nLook != Still.StillLooks[i] || !SameRect( Still.StillRects[i], HeldRects[j] ) )
            {
                Add( Still.StillRects[i] );
                Add( HeldRects[j] );
            }
            ++i;
            ++j;
        }
    }
    if ( !bKnown )
        return false;
    // Those that meet are one.
    for ( bool bMerged = true; bMerged; )
    {
        bMerged = false;
        for ( size_t a = 0; a < Changed.size() && !bMerged; ++a )
            for ( size_t b = a + 1; b < Changed.size() && !bMerged; ++b )
                if ( Meet( Changed[a], Changed[b] ) )
                {
                    Changed[a] = Around( Changed[a], Changed[b] );
                    Changed.erase( Changed.begin() + ptrdiff_t( b ) );
                    bMerged = true;
                }
    }
    // Too many: the two whose rectangle around them both adds the least
    // are one, until few are left.
    const auto Area = []( const SRect& r ) { return int64_t( r.right - r.left ) * int64_t( r.bottom - r.top ); };
    while ( Changed.size() > STILL_MEND_MOST_RECTS )
    {
        size_t nA = 0, nB = 1;
        int64_t nLeast = std::numeric_limits<int64_t>::max();
        for ( size_t a = 0; a < Changed.size(); ++a )
            for ( size_t b = a + 1; b < Changed.size(); ++b )
            {
                const int64_t nAdded = Area( Around( Changed[a], Changed[b] ) ) - Area( Changed[a] ) - Area( Changed[b] );
                if ( nAdded < nLeast )
                {
                    nLeast = nAdded;
                    nA = a;
                    nB = b;
                }
            }
        Changed[nA] = Around( Changed[nA], Changed[nB] );
        Changed.erase( Changed.begin() + ptrdiff_t( nB ) );
    }
    int64_t nArea = 0;
    for ( const SRect& r : Changed )
        nArea += Area( r );
    return float( nArea ) < STILL_MEND_MOST_SHARE * float( Viewport.Width ) * float( Viewport.Height );
}

CGraphics::SKeptPicture* CGraphics::DrawStillScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes,
                                                     size_t nEnd, size_t nStillEnd, SKeptPicture& Base,
                                                     uint32_t nWidth, uint32_t nHeight, size_t& nDrawnEnd )
{
    SKeptPicture* pStill = GetKeptPicture( pWindow, KEPT_WITH_STILL, nWidth, nHeight );
    if ( !pStill )
        return nullptr;
    const uint64_t nFrame = _nFramesRendered;
    // What each object shows, once a frame: an object whose drawing
    // differs from the last frame's changed now.
    NoteStillObjects( *pStill, Scenes, nEnd, nStillEnd );
    // What it shows but for the objects of the scenes up to nLast.
    const auto GroundSignature = [&]( size_t nLast ) {
        CSignature Sum;
        Sum.Add( Base.nSignature );
        for ( size_t i = nEnd; i < nStillEnd && i <= nLast; ++i )
        {
            CScene* pScene = Scenes[i];
            Sum.Add( pScene );
            Sum.Add( pScene->GetLookVersion() );
            for ( const CList<CLight*>::CNode* pNode = pScene->GetLights().GetHead(); pNode; pNode = pNode->_pNext )
            {
                Sum.Add( pNode->_Value );
                Sum.Add( pNode->_Value->IsVisible() );
                AddLightToSignature( Sum, pNode->_Value->GetLight() );
            }
        }
        return Sum.Get();
    };
    // The picture's signature over the objects it holds: that, the end of
    // the scenes held whole, each object held and whether all were found.
    const auto Signature = [&]( const std::vector<const CGraphicalObject*>& Held, size_t nPartial ) {
        CSignature Sum;
        Sum.Add( GroundSignature( nPartial ) );
        Sum.Add( nPartial );
        size_t nFound = 0;
        for ( size_t i = nEnd; i < nStillEnd && i <= nPartial; ++i )
        {
            CScene* pScene = Scenes[i];
            for ( TObjectList::CNode* pNode = pScene->GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
                if ( std::binary_search( Held.begin(), Held.end(), static_cast<const CGraphicalObject*>( pNode->_Value ) ) )
                {
                    ++nFound;
                    AddObjectToSignature( Sum, pNode->_Value, !pNode->_IsDeleted );
                }
        }
        Sum.Add( nFound == Held.size() );
        return Sum.Get();
    };
    // The objects that may be held now: every settled one of the scenes up
    // to the first with an object that must be drawn at every frame, which
    // the picture holds in part; the scenes after that one it leaves out.
    std::vector<const CGraphicalObject*> Settled;
    const size_t nPartial = CollectSettled( *pStill, Scenes, nEnd, nStillEnd, Settled );
    const uint64_t nHeldSignature = Signature( pStill->Still, pStill->nPartialScene );
    const bool bValid = pStill->bMade && pStill->nSignature == nHeldSignature;
    // Made again when what it holds changed, or, a while after it was made,
    // when more objects settled.
    const bool bMore = Settled != pStill->Still &&
                       std::includes( Settled.begin(), Settled.end(), pStill->Still.begin(), pStill->Still.end() ) &&
                       nFrame - pStill->nMadeFrame >= REJOIN_FRAMES;
    if ( !bValid || bMore || nPartial != pStill->nPartialScene )
    {
        // Where each object draws now.
        const SViewport Viewport = pWindow->GetViewport();
        std::vector<SRect> Rects( Settled.size(), UNKNOWN_RECT );
        for ( size_t i = 0; i < Settled.size(); ++i )
            if ( !DrawnRect( pWindow, Settled[i], Rects[i] ) )
                Rects[i] = UNKNOWN_RECT;
        // Over the same ground, only where objects joined, left or changed
        // is drawn again: the ground's pixels there, and every object held
        // that meets them, in its order.
        // (Over every still scene: the one held in part may change, and
        // the objects of the scenes it then takes in or leaves out join or
        // leave the picture.)
        const uint64_t nGround = GroundSignature( nStillEnd );
        std::vector<SRect> Changed;
        const bool bMend = pStill->bMade && pStill->nGroundSignature == nGround &&
                           pStill->StillRects.size() == pStill->Still.size() &&
                           pStill->StillLooks.size() == pStill->Still.size() &&
                           FindStillChanges( *pStill, Settled, Rects, Viewport, Changed );
        pStill->bMade = false;
        pStill->Still.swap( Settled );
        pStill->StillRects.swap( Rects );
        pStill->nPartialScene = nPartial;
        pStill->nMadeFrame = nFrame;
        pStill->nGroundSignature = nGround;
        // Nothing held at all: the kept scenes' picture serves.
        if ( !pStill->Still.empty() || nPartial > nEnd )
        {
            // Marking first: it starts from clear marks, which the copy
            // then replaces with the first picture's. A picture mended
            // keeps its marks outside what is drawn again: marking starts
            // on the frame's target, whose marks the picture laid over it
            // replaces anyway.
            bool bMade = bMend && _pDevice->MarkDrawnPixels( true ) == OK;
            _pDevice->SetRenderTarget( 0, pStill->pColour );
            _pDevice->SetDepthStencilSurface( pStill->pDepth );
            _pDevice->SetViewport( Viewport );
            if ( !bMend )
                bMade = _pDevice->MarkDrawnPixels( true ) == OK;
            if ( bMend )
            {
                SRect Scissor;
                _pDevice->GetScissorRect( Scissor );
                std::vector<const CGraphicalObject*> Meeting;
                for ( const SRect& Rect : Changed )
                {
                    _pDevice->SetViewport( { uint32_t( Rect.left ), uint32_t( Rect.top ), uint32_t( Rect.right - Rect.left ),
                                             uint32_t( Rect.bottom - Rect.top ), Viewport.MinZ, Viewport.MaxZ } );
                    bMade = bMade && _pDevice->DrawKeptPicture( Base.pColour, Base.pDepth, true ) == OK;
                    Meeting.clear();
                    for ( size_t i = 0; i < pStill->Still.size(); ++i )
                        if ( IsUnknown( pStill->StillRects[i] ) || Meet( pStill->StillRects[i], Rect ) )
                            Meeting.push_back( pStill->Still[i] );
                    _pDevice->SetScissorRect( Rect );
                    _pDevice->SetRenderState( RS_SCISSORTESTENABLE, 1 );
                    if ( bMade )
                    {
                        _pDevice->KeepCoverage( true );
                        DrawHeldScenes( pWindow, Scenes, nEnd, nStillEnd, nPartial, Meeting, true );
                        _pDevice->KeepCoverage( false );
                    }
                    _pDevice->SetRenderState( RS_SCISSORTESTENABLE, 0 );
                }
                _pDevice->SetScissorRect( Scissor );
                ++_nStillPicturesMended;
            }
            else
            {
                bMade = bMade && _pDevice->DrawKeptPicture( Base.pColour, Base.pDepth, true ) == OK;
                if ( bMade )
                {
                    _pDevice->KeepCoverage( true );
                    DrawHeldScenes( pWindow, Scenes, nEnd, nStillEnd, nPartial, pStill->Still );
                    _pDevice->KeepCoverage( false );
                }
            }
            NoteHeldLooks( *pStill, *pStill );
            _pDevice->MarkDrawnPixels( false );
            pStill->bMade = bMade;
            pStill->nSignature = Signature( pStill->Still, nPartial );
            // Seen from the camera of the picture under it: while the view
            // moves it is laid in the plane as that one would be.
            pStill->ViewProjection = Base.ViewProjection;
            pStill->Viewport = Base.Viewport;
            pStill->nPictureFrame = Base.nPictureFrame;
            ++_nKeptPicturesMade;
        }
    }
    if ( !pStill->bMade )
        return nullptr;
    nDrawnEnd = pStill->nPartialScene;
    if ( pStill->nPartialScene < nStillEnd )
    {
        _pPartialScene = Scenes[pStill->nPartialScene];
        _pPartialStill = &pStill->Still;
    }
    return pStill;
}

bool CGraphics::DrawScenesInto( SKeptPicture& Picture, CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes,
                                size_t nFirst, size_t nEnd )
{
    // The scenes over one another, as the frame would draw them, on the
    // frame's clear colour with a clear depth.
    _pDevice->SetRenderTarget( 0, Picture.pColour );
    _pDevice->SetDepthStencilSurface( Picture.pDepth );
    _pDevice->SetViewport( pWindow->GetViewport() );
    _pDevice->Clear( 0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 );
    const bool bMarking = _pDevice->MarkDrawnPixels( true ) == OK;
    DrawMarkedScenes( pWindow, Scenes, nFirst, nEnd );
    return bMarking;
}

bool CGraphics::DrawBandInto( SKeptPicture& Picture, CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes,
                              size_t nFirst, size_t nEnd, uint32_t nBand, uint32_t nBands )
{
    const SViewport Viewport = pWindow->GetViewport();
    const uint32_t nTop = uint32_t( uint64_t( Viewport.Height ) * nBand / nBands );
    const uint32_t nBottom = uint32_t( uint64_t( Viewport.Height ) * ( nBand + 1 ) / nBands );
    // Marking clears the marks of the whole target: it starts on the one
    // bound now, and the band's own marks are cleared with its depth.
    const bool bMarking = _pDevice->MarkDrawnPixels( true ) == OK;
    _pDevice->SetRenderTarget( 0, Picture.pColour );
    _pDevice->SetDepthStencilSurface( Picture.pDepth );
    if ( nBottom > nTop )
    {
        // The rows [nTop, nBottom) of the view onto the whole band: its
        // height in clip space narrowed to them. The view test then lets
        // through only what the band sees.
        CCamera* pCamera = pWindow->GetCamera();
        const CMatrix Projection = pCamera->GetProjectionMatrix();
        const float fScale = float( Viewport.Height ) / float( nBottom - nTop );
        CMatrix Band = d3dx::Scaling( 1.0f, fScale, 1.0f );
        Band.m[3][1] = -( 1.0f - float( nTop + nBottom ) / float( Viewport.Height ) ) * fScale;
        pCamera->SetProjectionMatrix( Projection * Band );
        pWindow->SetViewport( Viewport.X, Viewport.Y + nTop, Viewport.Width, nBottom - nTop, Viewport.MinZ, Viewport.MaxZ );
        _pDevice->SetViewport( pWindow->GetViewport() );
        _pDevice->Clear( 0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0 );
        DrawMarkedScenes( pWindow, Scenes, nFirst, nEnd );
        pWindow->SetViewport( Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height, Viewport.MinZ, Viewport.MaxZ );
        pCamera->SetProjectionMatrix( Projection );
    }
    _pDevice->MarkDrawnPixels( false );
    return bMarking;
}

void CGraphics::DrawMarkedScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                  size_t nEnd )
{
    // Its alpha what of the frame under it shows through, so that it may be
    // laid over the scenes under it.
    _pDevice->KeepCoverage( true );
    bool bDepthWritten = false;
    for ( size_t i = nFirst; i < nEnd; ++i )
    {
        const bool bDraws = HasVisibleObjects( Scenes[i] );
        if ( bDraws && bDepthWritten )
        {
            _pDevice->SetViewport( pWindow->GetViewport() );
            ClearZBuffer();
        }
        RenderScene( pWindow, Scenes[i] );
        bDepthWritten = bDepthWritten || bDraws;
    }
    _pDevice->KeepCoverage( false );
    _pDevice->MarkDrawnPixels( false );
}

void CGraphics::RestoreTarget( ISurface* pTarget, ISurface* pDepth, const SViewport& Viewport )
{
    _pDevice->SetRenderTarget( 0, pTarget );
    _pDevice->SetDepthStencilSurface( pDepth );
    if ( pDepth )
        pDepth->Release();
    if ( pTarget )
        pTarget->Release();
    _pDevice->SetViewport( Viewport );
}

bool CGraphics::DrawMovingScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                  size_t nEnd, uint64_t nSignature, uint32_t nWidth, uint32_t nHeight )
{
    SKeptPicture* pPicture = GetKeptPicture( pWindow, KEPT_MOVING, ( nWidth + 1 ) / 2, ( nHeight + 1 ) / 2 );
    if ( !pPicture )
        return false;
    // Where the scene under them (the water) shows only along the seams,
    // it is drawn into the picture too, under what they drew, and only the
    // colour is laid over the frame: nothing after needs the picture's
    // depth or marks, and the caller draws nothing under it.
    const SViewport Viewport = pWindow->GetViewport();
    const int64_t nFree = _pDevice->GetPixelsUnderLastPicture();
    const bool bWithUnder =
        nFirst > 0 && nFree >= 0 && nFree * 50 < int64_t( Viewport.Width ) * int64_t( Viewport.Height );
    // A frame where the view paused shows the last one again.
    if ( pPicture->bMade && pPicture->nSignature == nSignature && pPicture->bWithUnder == bWithUnder )
    {
        _bUnderDrawn = bWithUnder;
        return _pDevice->DrawKeptPicture( pPicture->pColour, bWithUnder ? nullptr : pPicture->pDepth, true ) == OK;
    }
    ISurface* pTarget = nullptr;
    ISurface* pDepth = nullptr;
    if ( _pDevice->GetRenderTarget( 0, &pTarget ) != OK )
        return false;
    _pDevice->GetDepthStencilSurface( &pDepth );
    // The window's view at half the size: the same camera on half the
    // pixels.
    pWindow->SetViewport( Viewport.X / 2, Viewport.Y / 2, ( Viewport.Width + 1 ) / 2, ( Viewport.Height + 1 ) / 2,
                          Viewport.MinZ, Viewport.MaxZ );
    const bool bMarking = DrawScenesInto( *pPicture, pWindow, Scenes, nFirst, nEnd );
    if ( bWithUnder && bMarking )
    {
        _pDevice->DrawUnder( 1 );
        RenderScene( pWindow, Scenes[nFirst - 1] );
        _pDevice->DrawUnder( 0 );
    }
    pWindow->SetViewport( Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height, Viewport.MinZ, Viewport.MaxZ );
    RestoreTarget( pTarget, pDepth, Viewport );
    pPicture->bMade = bMarking;
    pPicture->nSignature = nSignature;
    pPicture->bWithUnder = bWithUnder;
    _bUnderDrawn = bWithUnder && bMarking;
    return bMarking &&
           _pDevice->DrawKeptPicture( pPicture->pColour, bWithUnder ? nullptr : pPicture->pDepth, true ) == OK;
}

void CGraphics::RenderAllDisplayWindows()
{
    static uint32_t nCounter = 0, nStamp = 0;
    ++_nFramesRendered;
    // Each scene is drawn over the ones before it: its depth starts clear.
    // The frame's clear serves the first scene that draws; a later one
    // clears only its window, and only after another scene wrote depth.
    // A kept picture copied whole over the whole frame as its first drawing
    // replaces the clear.
    uint32_t nTargetWidth = 0, nTargetHeight = 0;
    if ( ISurface* pTarget = nullptr; _pDevice->GetRenderTarget( 0, &pTarget ) == OK && pTarget )
    {
        nTargetWidth = pTarget->GetWidth();
        nTargetHeight = pTarget->GetHeight();
        pTarget->Release();
    }
    MakeDueScenePictures();
    bool bCleared = false;
    const auto EnsureCleared = [&] {
        if ( !bCleared )
            Clear();
        bCleared = true;
    };
    bool bDepthWritten = false;
    for ( CList<CDisplayWindow*>::CNode* pNode = _DisplayWindows.GetHead(); pNode; pNode = pNode->_pNext )
    {
        CDisplayWindow* pWindow = pNode->_Value;
        const std::vector<CScene*>& Scenes = pWindow->GetScenes();
        _pPartialScene = nullptr;
        _bChangeMayLand = pWindow->TakeChangeMayLand();
        // A window drawn as its camera was has it back at its end.
        const auto PutBack = [this] { PutLateCameraBack(); };
        struct SAtEnd
        {
            decltype( PutBack )& Call;
            ~SAtEnd() { Call(); }
        } AtEnd{ PutBack };
        const SViewport Viewport = pWindow->GetViewport();
        const bool bWholeFrame = Viewport.X == 0 && Viewport.Y == 0 && nTargetWidth > 0 &&
                                 Viewport.Width >= nTargetWidth && Viewport.Height >= nTargetHeight;
        bool bKeptRunSeen = false;
        size_t i = 0;
        // When nothing drew yet, the first kept run comes whole, as the
        // window's ground, and the scenes before it are drawn after it,
        // the nearest first, each only where neither the picture nor a
        // nearer one drew: what the picture covers is never shaded.
        const auto Kept = std::find_if( Scenes.begin(), Scenes.end(),
                                        []( CScene* pScene ) { return pScene->IsPictureKept(); } );
        const size_t nFirstKept = size_t( Kept - Scenes.begin() );
        // The scenes under the kept ones show only on the pixels these
        // leave free. Where the nearest found almost none last time (seams
        // along the coasts), the deeper ones (the markers' reflections under
        // the water) would show nowhere: they are left out.
        const int64_t nFree = _pDevice->GetPixelsUnderLastPicture();
        const bool bOnlyNearest = nFree >= 0 && nFree * 50 < int64_t( Viewport.Width ) * int64_t( Viewport.Height );
        // The scenes after the kept ones that join their picture while
        // they hold still.
        const auto StillEnd = [&Scenes]( size_t nEnd ) {
            while ( nEnd < Scenes.size() && Scenes[nEnd]->IsPictureKeptWhenStill() )
                ++nEnd;
            return nEnd;
        };
        if ( !bDepthWritten && Kept != Scenes.end() )
        {
            const size_t nFirst = nFirstKept;
            size_t nEnd = nFirst;
            bool bDraws = false;
            for ( ; nEnd < Scenes.size() && Scenes[nEnd]->IsPictureKept(); ++nEnd )
                bDraws = bDraws || HasVisibleObjects( Scenes[nEnd] );
            if ( bDraws )
            {
                if ( !bWholeFrame )
                    EnsureCleared();
                BeginScene( false );
                _bUnderDrawn = false;
                const size_t nDrawn = DrawKeptScenes( pWindow, Scenes, nFirst, nEnd, StillEnd( nEnd ), true );
                const bool bKept = nDrawn > nFirst;
                EndScene();
                bCleared = bCleared || bKept;
                if ( bKept )
                {
                    nEnd = nDrawn;
                    if ( !_bUnderDrawn )
                        DrawScenesUnder( pWindow, Scenes, nFirst, true );
                    bDepthWritten = true;
                    bKeptRunSeen = true;
                    i = nEnd;
                }
            }
        }
        if ( i < Scenes.size() )
            EnsureCleared();
        while ( i < Scenes.size() )
        {
            // The window's first run of kept scenes comes from its picture.
            size_t nEnd = i;
            while ( !bKeptRunSeen && nEnd < Scenes.size() && Scenes[nEnd]->IsPictureKept() )
                ++nEnd;
            if ( nEnd > i )
            {
                bKeptRunSeen = true;
                bool bDraws = false;
                for ( size_t k = i; k < nEnd; ++k )
                    bDraws = bDraws || HasVisibleObjects( Scenes[k] );
                if ( bDraws )
                {
                    BeginScene( false );
                    if ( bDepthWritten )
                    {
                        _pDevice->SetViewport( pWindow->GetViewport() );
                        ClearZBuffer();
                    }
                    const size_t nDrawn = DrawKeptScenes( pWindow, Scenes, i, nEnd, StillEnd( nEnd ), false );
                    EndScene();
                    if ( nDrawn > i )
                    {
                        bDepthWritten = true;
                        i = nDrawn;
                        continue;
                    }
                }
            }
            // Drawn over by the kept scenes but for their seams.
            if ( !bKeptRunSeen && bOnlyNearest && Kept != Scenes.end() && i + 1 < nFirstKept )
            {
                ++i;
                continue;
            }
            CScene* pScene = Scenes[i++];
            const bool bDraws = HasVisibleObjects( pScene );
            // The scene a still picture holds in part: the rest of it over
            // the picture's depth of the part held.
            const bool bPartial = pScene == _pPartialScene;
            BeginScene( false );
            if ( bDraws && bDepthWritten && !bPartial )
            {
                _pDevice->SetViewport( pWindow->GetViewport() );
                ClearZBuffer();
            }
            if ( bPartial )
            {
                _pListed = _pPartialStill;
                _bDrawListed = false;
                _pPartialScene = nullptr;
            }
            if ( bPartial || pScene->GetPictureRate() <= 0.0f || !DrawScenePicture( pWindow, pScene ) )
                RenderScene( pWindow, pScene );
            _pListed = nullptr;
            EndScene();
            bDepthWritten = bDepthWritten || bDraws;
        }
    }
    EnsureCleared();
    ForgetUnusedScenePicture();
    RenderSpriteLayerKept();
    // What must lie above every window (the tooltips) hangs in the overlay.
    if ( _OverlayLayer.GetFirstChild() )
        RenderOverlayLayer();
    CountFrame( nCounter, nStamp );
    Present();
}

void CGraphics::RenderLayer( C2dObject& Layer )
{
    BeginScene( false );
    MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_ALPHABLENDENABLE, FALSE )",
                          _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 ) );
    _pDevice->SetRenderState( RS_LIGHTING, 0 );
    _pDevice->SetRenderState( RS_ZENABLE, 0 );
    // Pixel for pixel at scale 1; a grown interface is sampled smoothly.
    const ETextureFilter Filter = _fInterfaceScale == 1.0f ? TEXF_POINT : TEXF_LINEAR;
    _pDevice->SetSamplerState( 0, SAMP_MINFILTER, Filter );
    _pDevice->SetSamplerState( 0, SAMP_MAGFILTER, Filter );
    // The whole screen: a window that drew before may have narrowed it. The
    // layer's units cover it edge to edge at the interface scale.
    _pDevice->SetViewport( { 0, 0, uint32_t( _PixelSize.x ), uint32_t( _PixelSize.y ), 0.0f, 1.0f } );
    MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_VIEW, &MatView )", _pDevice->SetTransform( TS_VIEW, CMatrix() ) );
    MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_PROJECTION, &MatProj )",
                          _pDevice->SetTransform( TS_PROJECTION,
                                                  d3dx::OrthoLH( float( _ScreenSize.x ), float( _ScreenSize.y ), 0, 1 ) ) );
    Render2dTree( CMatrix(), &Layer, 0.0f, 1.0f );
    _pDevice->SetRenderState( RS_ZENABLE, 1 );
    EndScene();
}

void CGraphics::Render2dTree( const CMatrix& Parent, CGraphicalObjectInterface* pFirst, float fDepth, float fStep )
{
    for ( CGraphicalObjectInterface* o = pFirst; o; o = o->GetNextSibling() )
    {
        CMatrix W = Parent * o->GetLocalMatrix();
        // Nesting moves a flat object across the screen, never out of the
        // layer's depth range: it keeps its own depth.
        W.m[3][2] = o->GetLocalMatrix().m[3][2];
        // Depth follows the drawing order, which picking relies on: an
        // object's children share the slot between it and its next sibling.
        const float fOwn = fDepth;
        o->SetDepth( fOwn );
        o->SetWorldMatrix( W );
        fDepth += fStep;
        if ( o->IsVisible() )
        {
            MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_WORLD, &Cast( Matrix ) )",
                                  _pDevice->SetTransform( TS_WORLD, W ) );
            o->Update();
            o->Render( this, _pDevice, &W, o->GetAnimationTime(), o->GetFrame(), 0 );
        }
        if ( CGraphicalObjectInterface* pChild = o->GetFirstChild() )
        {
            int nChildren = 0;
            for ( CGraphicalObjectInterface* c = pChild; c; c = c->GetNextSibling() )
                ++nChildren;
            const float fChildStep = fStep / float( nChildren + 1 );
            Render2dTree( W, pChild, fOwn + fChildStep, fChildStep );
        }
    }
}

static void HideTree( CGraphicalObjectInterface* pObject )
{
    for ( ; pObject; pObject = pObject->GetNextSibling() )
    {
        pObject->Hide();
        HideTree( pObject->GetFirstChild() );
    }
}

void CGraphics::HideAllSprites()
{
    _SpriteLayer.Hide();
    HideTree( _SpriteLayer.GetFirstChild() );
}

void CGraphics::RemoveObject( CGraphicalObject* pObject )
{
    pObject->Detach();
    if ( CGraphicalObjectInterface* pChild = pObject->GetFirstChild() )
        pChild->SetParentLink( nullptr );
    auto It = std::find( _RenderList.begin(), _RenderList.end(), pObject );
    if ( It != _RenderList.end() )
        _RenderList.erase( It );
}

void CGraphics::RegisterWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget )
{
    _Widgets.AddTail( TWidgetPair( pWidget, pObject ) );
}

void CGraphics::UnregisterWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget )
{
    _Widgets.Remove( TWidgetPair( pWidget, pObject ) );
}

void CGraphics::Register3dWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget )
{
    _3dWidgets.AddTail( TWidgetPair( pWidget, pObject ) );
    ++_n3dWidgetChanges;
}

void CGraphics::Unregister3dWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget )
{
    _3dWidgets.Remove( TWidgetPair( pWidget, pObject ) );
    ++_n3dWidgetChanges;
}

void CGraphics::ClearWidgets()
{
    _Widgets.RemoveAll();
}

void CGraphics::Clear3dWidgets()
{
    _3dWidgets.RemoveAll();
    ++_n3dWidgetChanges;
}

static bool ReadBackBuffer( IRenderDevice* pDevice, SImage& Image )
{
    ISurface* pBack = nullptr;
    const EResult r = pDevice->GetBackBuffer( &pBack );
    if ( r != OK )
    {
        ReportDeviceFailure( "_pDevice->GetBackBuffer( 0, 0, D3DBACKBUFFER_TYPE_MONO, &BackBuffer )", r, "graphics",
                             __LINE__ );
        return false;
    }
    SLockedRect Locked;
    bool bGood = false;
    if ( pBack->LockRect( Locked, nullptr, true ) == OK )
    {
        Image.nWidth = pBack->GetWidth();
        Image.nHeight = pBack->GetHeight();
        Image.Pixels.resize( size_t( Image.nWidth ) * Image.nHeight );
        for ( uint32_t y = 0; y < Image.nHeight; ++y )
            std::copy_n( reinterpret_cast<const uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) +
                                                            size_t( y ) * Locked.nPitch ),
                         Image.nWidth, Image.Pixels.begin() + size_t( y ) * Image.nWidth );
        pBack->UnlockRect();
        bGood = true;
    }
    pBack->Release();
    return bGood;
}

bool CGraphics::SaveScreenshot( const CString& FileName )
{
    SImage Image;
    if ( !ReadBackBuffer( _pDevice, Image ) )
        return false;
    for ( uint32_t& p : Image.Pixels )
        p |= 0xFF000000; // a screenshot is opaque
    std::string Error;
    const std::string Name = FileName.GetCharPtr();
    const bool bPng = Name.size() > 4 && Name.compare( Name.size() - 4, 4, ".png" ) == 0;
    return bPng ? image::WritePNG( Name, Image, Error ) : image::WriteBMP( Name, Image, Error );
}

void CGraphics::PlotPixel( int x, int y, const CColor& Color )
{
    ISurface* pBack = nullptr;
    const EResult r = _pDevice->GetBackBuffer( &pBack );
    if ( r != OK )
    {
        ReportDeviceFailure( "_pDevice->GetBackBuffer( 0, 0, D3DBACKBUFFER_TYPE_MONO, &BackBuffer )", r, "graphics",
                             __LINE__ );
        return;
    }
    // A pixel outside the buffer is not written.
    if ( x >= 0 && y >= 0 && uint32_t( x ) < pBack->GetWidth() && uint32_t( y ) < pBack->GetHeight() )
    {
        SLockedRect Locked;
        const EResult rLock = pBack->LockRect( Locked, nullptr, false );
        if ( rLock == OK )
        {
            const uint32_t nValue = Color.Pack( _nBlueBits, _nGreenBits, _nRedBits, _nAlphaBits );
            unsigned char* pRow = static_cast<unsigned char*>( Locked.pBits ) + size_t( y ) * Locked.nPitch;
            if ( _nBytesPerPixel == 4 )
                reinterpret_cast<uint32_t*>( pRow )[x] = nValue;
            else if ( _nBytesPerPixel == 2 )
                reinterpret_cast<uint16_t*>( pRow )[x] = uint16_t( nValue );
            else
                OnAssertionFailed( "false", "graphics", __LINE__ );
            MORVANE_CHECK_DEVICE( "BackBuffer->UnlockRect()", pBack->UnlockRect() );
        }
        else
            ReportDeviceFailure( "BackBuffer->LockRect( &LockedRect, NULL, 0 )", rLock, "graphics", __LINE__ );
    }
    pBack->Release();
}

void CGraphics::SetZWrite( bool bOn )
{
    MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_ZWRITEENABLE, on )",
                          _pDevice->SetRenderState( RS_ZWRITEENABLE, bOn ? 1 : 0 ) );
}

void CGraphics::SetZEnable( bool bOn )
{
    MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_ZENABLE, on )",
                          _pDevice->SetRenderState( RS_ZENABLE, bOn ? 1 : 0 ) );
}

void CGraphics::SetWorldTransform( const CMatrix& m )
{
    MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_WORLD, (D3DXMATRIX*)&Transformation )",
                          _pDevice->SetTransform( TS_WORLD, m ) );
}

CDisplayWindow* CGraphics::GetDisplayWindowAt( float x, float y ) const
{
    for ( CList<CDisplayWindow*>::CNode* pNode = _DisplayWindows.GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->Contains( x, y ) )
            return pNode->_Value;
    return nullptr;
}

void CGraphics::RenderToTexture( const CString& TextureName, CDisplayWindow* pWindow, CScene* pScene )
{
    _AmbientColor[0] = _AmbientColor[1] = _AmbientColor[2] = _AmbientColor[3] = 1.0f;
    ITexture* pTexture = _TextureHandler.FindTexture( TextureName );
    if ( !pTexture )
        return;
    ISurface* pSurface = nullptr;
    EResult r = pTexture->GetSurfaceLevel( 0, &pSurface );
    if ( r != OK )
    {
        ReportDeviceFailure( "ppTexture->GetSurfaceLevel( 0, &TestSurface )", r, "graphics", __LINE__ );
        return;
    }
    ISurface* pSaved = nullptr;
    _pDevice->GetRenderTarget( 0, &pSaved );
    r = _pDevice->SetRenderTarget( 0, pSurface );
    if ( r == OK )
    {
        BeginScene( false );
        RenderScene( pWindow, pScene );
        EndScene();
        RenderLayer( _SpriteLayer );
    }
    else
        ReportDeviceFailure( "pRenderToSurface->BeginScene( TestSurface, NULL )", r, "graphics", __LINE__ );
    if ( pSaved )
    {
        _pDevice->SetRenderTarget( 0, pSaved );
        pSaved->Release();
    }
    pSurface->Release();
}
