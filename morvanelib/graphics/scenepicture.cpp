// The picture of an animated scene in a small box, drawn at the scene's
// pose rate and laid over the frames in between.

#include "graphics/scenepicture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphics/signature.h"

using namespace render;

namespace
{
std::function<double()> s_Clock;

// What shows of the scene but its poses: the camera, the window, the box
// and every visible object with its place and colour.
uint64_t SceneSignature( CDisplayWindow* pWindow, CScene* pScene, const SRect& Box, int& nVisible )
{
    nVisible = 0;
    CSignature Hash;
    Hash.Add( pWindow->GetCamera()->GetViewMatrix() );
    Hash.Add( pWindow->GetCamera()->GetProjectionMatrix() );
    Hash.Add( pWindow->GetViewport() );
    Hash.Add( Box );
    for ( TObjectList::CNode* pNode = pScene->GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
    {
        const CGraphicalObject* pObject = pNode->_Value;
        if ( pNode->_IsDeleted || !pObject->IsVisible() )
            continue;
        Hash.Add( pObject );
        ++nVisible;
        Hash.Add( pObject->GetWorldMatrix() );
        Hash.Add( pObject->GetColor() );
    }
    return Hash.Get();
}

// The projection that shows in a target of the box's size what the
// window's projection shows in the box.
CMatrix BoxProjection( const CMatrix& Projection, const SViewport& Window, const SRect& Box )
{
    const float w = float( Box.right - Box.left ), h = float( Box.bottom - Box.top );
    const float sx = float( Window.Width ) / w, sy = float( Window.Height ) / h;
    const float cx = ( 2.0f * float( Box.left - int32_t( Window.X ) ) + w ) / float( Window.Width ) - 1.0f;
    const float cy = 1.0f - ( 2.0f * float( Box.top - int32_t( Window.Y ) ) + h ) / float( Window.Height );
    CMatrix Scale;
    Scale( 0, 0 ) = sx;
    Scale( 3, 0 ) = -sx * cx;
    Scale( 1, 1 ) = sy;
    Scale( 3, 1 ) = -sy * cy;
    return Projection * Scale;
}
} // namespace

void SetScenePictureClock( std::function<double()> Clock )
{
    s_Clock = std::move( Clock );
}

double ScenePictureClock()
{
    if ( s_Clock )
        return s_Clock();
    return std::chrono::duration<double>( std::chrono::steady_clock::now().time_since_epoch() ).count();
}

void CScenePicture::Release()
{
    if ( pColour )
        pColour->Release();
    if ( pDepth )
        pDepth->Release();
    if ( pTexture )
        pTexture->Release();
    pColour = nullptr;
    pDepth = nullptr;
    pTexture = nullptr;
    bMade = false;
}

void SScenePictureDeleter::operator()( CScenePicture* pPicture ) const
{
    delete pPicture;
}

int CGraphics::GetScenePicturesMade() const
{
    return _pScenePicture ? _pScenePicture->nMade : 0;
}

int CGraphics::GetScenePictureTargetsMade() const
{
    return _pScenePicture ? _pScenePicture->nTargetsMade : 0;
}

void CGraphics::ForgetUnusedScenePicture()
{
    // A frame that did not lay the picture leaves it to be drawn anew; its
    // target stays for the next playback.
    if ( _pScenePicture && _pScenePicture->nLaidFrame != _nFramesRendered )
    {
        _pScenePicture->bMade = false;
        _pScenePicture->pScene = nullptr;
    }
}

void CGraphics::ReleaseScenePicture()
{
    if ( _pScenePicture )
    {
        _pScenePicture->Release();
        _pScenePicture->pScene = nullptr;
    }
}

void CGraphics::MakeDueScenePictures()
{
    // Drawn before anything of the frame: a change of target in the middle
    // of a frame has the renderer finish what the frame drew so far, and
    // the frame wait for it.
    for ( CList<CDisplayWindow*>::CNode* pNode = _DisplayWindows.GetHead(); pNode; pNode = pNode->_pNext )
        for ( CScene* pScene : pNode->_Value->GetScenes() )
            if ( pScene->GetPictureRate() > 0.0f )
            {
                BeginScene( false );
                DrawScenePicture( pNode->_Value, pScene, false );
                EndScene();
            }
}

bool CGraphics::DrawScenePicture( CDisplayWindow* pWindow, CScene* pScene, bool bLay )
{
    const SViewport Window = pWindow->GetViewport();
    ISurface* pTarget = nullptr;
    if ( _pDevice->GetRenderTarget( 0, &pTarget ) != OK || !pTarget )
        return false;
    // The box in whole pixels of the target, taking in every pixel it
    // touches.
    const SWindowBox& Wanted = pScene->GetPictureBox();
    const auto Across = [&Window]( float f ) { return double( Window.X ) + double( f ) * double( Window.Width ); };
    const auto Down = [&Window]( float f ) { return double( Window.Y ) + double( f ) * double( Window.Height ); };
    SRect Box;
    Box.left = std::max( int32_t( std::floor( Across( Wanted.fLeft ) ) ), int32_t( Window.X ) );
    Box.top = std::max( int32_t( std::floor( Down( Wanted.fTop ) ) ), int32_t( Window.Y ) );
    Box.right = std::min( { int32_t( std::ceil( Across( Wanted.fRight ) ) ), int32_t( Window.X + Window.Width ),
                            int32_t( pTarget->GetWidth() ) } );
    Box.bottom = std::min( { int32_t( std::ceil( Down( Wanted.fBottom ) ) ), int32_t( Window.Y + Window.Height ),
                             int32_t( pTarget->GetHeight() ) } );
    pTarget->Release();
    if ( Box.right <= Box.left || Box.bottom <= Box.top )
        return false;
    int nVisible = 0;
    const uint64_t nSignature = SceneSignature( pWindow, pScene, Box, nVisible );
    if ( nVisible == 0 )
        return false;
    if ( !_pScenePicture )
        _pScenePicture.reset( new CScenePicture );
    CScenePicture& Picture = *_pScenePicture;
    if ( !Picture.bAvailable )
        return false;
    const uint32_t nWidth = uint32_t( Box.right - Box.left ), nHeight = uint32_t( Box.bottom - Box.top );
    if ( Picture.pScene != pScene )
        Picture.bMade = false;
    Picture.pScene = pScene;
    // The box lies in the top left corner of a target made once and kept:
    // a bigger box makes it again, bigger by a margin, never smaller (a
    // new target each time would leave the renderer's memory in pieces).
    uint32_t nTargetWidth = nWidth, nTargetHeight = nHeight;
    if ( Picture.pColour )
    {
        nTargetWidth = std::max( nWidth, Picture.pColour->GetWidth() );
        nTargetHeight = std::max( nHeight, Picture.pColour->GetHeight() );
        if ( nTargetWidth > Picture.pColour->GetWidth() || nTargetHeight > Picture.pColour->GetHeight() )
            Picture.Release();
    }
    if ( !Picture.pTexture )
    {
        constexpr uint32_t MARGIN = 64;
        nTargetWidth = ( nTargetWidth + MARGIN - 1 ) / MARGIN * MARGIN;
        nTargetHeight = ( nTargetHeight + MARGIN - 1 ) / MARGIN * MARGIN;
        ++Picture.nTargetsMade;
    }
    if ( !Picture.pTexture &&
         ( _pDevice->CreateTexture( nTargetWidth, nTargetHeight, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    &Picture.pTexture ) != OK ||
           Picture.pTexture->GetSurfaceLevel( 0, &Picture.pColour ) != OK ||
           _pDevice->CreateDepthStencilSurface( nTargetWidth, nTargetHeight, FMT_D16, &Picture.pDepth ) != OK ) )
    {
        Picture.Release();
        Picture.bAvailable = false;
        return false;
    }
    const double fNow = ScenePictureClock();
    const double fPeriod = 1.0 / double( pScene->GetPictureRate() );
    if ( !Picture.bMade || Picture.nSignature != nSignature || fNow - Picture.fMadeAt >= fPeriod ||
         fNow < Picture.fMadeAt )
    {
        // Drawn again, on a picture that hides nothing yet, keeping what
        // it leaves showing; the window's camera sees just the box.
        ISurface* pFrame = nullptr;
        ISurface* pFrameDepth = nullptr;
        _pDevice->GetRenderTarget( 0, &pFrame );
        _pDevice->GetDepthStencilSurface( &pFrameDepth );
        _pDevice->SetRenderTarget( 0, Picture.pColour );
        _pDevice->SetDepthStencilSurface( Picture.pDepth );
        _pDevice->SetViewport( SViewport{ 0, 0, nWidth, nHeight, Window.MinZ, Window.MaxZ } );
        _pDevice->Clear( 0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 );
        const bool bCoverage = _pDevice->KeepCoverage( true ) == OK;
        if ( bCoverage )
        {
            CCamera* pCamera = pWindow->GetCamera();
            const CMatrix Projection = pCamera->GetProjectionMatrix();
            pCamera->SetProjectionMatrix( BoxProjection( Projection, Window, Box ) );
            pWindow->SetViewport( 0, 0, nWidth, nHeight, Window.MinZ, Window.MaxZ );
            RenderScene( pWindow, pScene );
            pWindow->SetViewport( Window.X, Window.Y, Window.Width, Window.Height, Window.MinZ, Window.MaxZ );
            pCamera->SetProjectionMatrix( Projection );
            _pDevice->KeepCoverage( false );
        }
        RestoreTarget( pFrame, pFrameDepth, Window );
        Picture.bMade = bCoverage;
        Picture.nSignature = nSignature;
        Picture.fMadeAt = fNow;
        ++Picture.nMade;
        if ( !bCoverage )
        {
            Picture.Release();
            Picture.bAvailable = false;
            return false;
        }
    }
    if ( !bLay )
        return true;
    _pDevice->SetViewport( Window );
    if ( _pDevice->LayCoveringPictureAt( Picture.pColour, Box.left, Box.top, nWidth, nHeight ) != OK )
    {
        Picture.Release();
        Picture.bAvailable = false;
        return false;
    }
    Picture.nLaidFrame = _nFramesRendered;
    return true;
}
