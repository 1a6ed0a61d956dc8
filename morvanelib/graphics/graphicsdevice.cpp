// The device check with lost-device recovery, gamma and wireframe, the
// shadow passes, picking, vertex buffers and single textures.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/exception.h"
#include "platform/render/d3dxmath.h"
#include "graphics/devicecheck.h"
#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphics/signature.h"

using namespace render;

// Meant to be called repeatedly: it returns true only when the device can be drawn with. The first
// failure after a good state just waits and reports false; a later call does the recovery, once
// the device answers ERR_DEVICENOTRESET. Recovery has a fixed order: let go of device resources,
// Reset, then rebuild them and the states.
bool CGraphics::CheckDevice()
{
    const EResult r = _pDevice->TestCooperativeLevel();
    if ( r == OK )
    {
        _bDeviceReady = true;
        return true;
    }
    // _bDeviceReady still true means the loss is new. The one-second pause happens once per loss,
    // because the flag is cleared here and later calls go past this branch.
    if ( _bDeviceReady )
    {
        std::this_thread::sleep_for( std::chrono::milliseconds( 1000 ) );
        _bDeviceReady = false;
        return false;
    }
    // A device that is lost but can't be reset yet gives another code, so the caller has to keep
    // asking until ERR_DEVICENOTRESET arrives.
    if ( r != ERR_DEVICENOTRESET )
        return false;
    for ( auto& Entry : _Fonts )
        Entry.second->OnLostDevice();
    _EffectHandler.OnLostDevice();
    if ( _pShadowEffect )
        _pShadowEffect->OnLostDevice();
    // The shadow texture lives in POOL_DEFAULT, and Direct3D refuses a Reset while such resources
    // exist. The flag stays true through the release, so the test after the Reset knows to build
    // them again.
    if ( _bShadowsAvailable )
        ReleaseShadowResources();
    ReleaseKeptPictures();
    SPresentParameters Parameters;
    _pDevice->GetPresentParameters( Parameters );
    // When Reset fails, _bDeviceReady is still false, so the next call skips the pause and runs
    // the whole release and reset again.
    if ( _pDevice->Reset( Parameters ) != OK )
        return false;
    for ( auto& Entry : _Fonts )
        Entry.second->OnResetDevice();
    _EffectHandler.OnResetDevice();
    // CreateShadowResources decides _bShadowsAvailable anew. If it fails here the flag becomes
    // false, and later resets in this method no longer try to build the shadow resources.
    if ( _bShadowsAvailable )
        CreateShadowResources();
    // A reset gives the device its defaults: the states set at creation, the
    // fill mode and the gamma ramp are made again.
    ApplyDefaultStates();
    SetGamma( _fGamma );
    _bDeviceReady = true;
    return true;
}

// Builds a straight line rather than a power curve: fGamma is the slope, and the three channels
// get the same values. At 1.0, s is 65535 and entry 128 becomes 128 * 65535 / 255 = 32896.
void CGraphics::MakeGammaRamp( float fGamma, SGammaRamp& Ramp )
{
    fGamma = std::clamp( fGamma, 0.1f, 1.9f );
    const int64_t s = int64_t( fGamma * 65535.0f );
    for ( int i = 0; i < 256; ++i )
    {
        // Slopes above 1.0 run past 16 bits and are held at the top instead of wrapping round. At
        // 1.9, s is 124516: entry 134 gives 65431, and from entry 135 on the ramp stays at 65535.
        const uint16_t v = uint16_t( std::clamp<int64_t>( i * s / 255, 0, 65535 ) );
        Ramp.red[i] = Ramp.green[i] = Ramp.blue[i] = v;
    }
}

void CGraphics::SetGamma( float fGamma )
{
    // The value is kept as given, before MakeGammaRamp limits it, so that CheckDevice can apply it
    // again after a reset.
    _fGamma = fGamma;
    SGammaRamp Ramp;
    MakeGammaRamp( fGamma, Ramp );
    _pDevice->SetGammaRamp( Ramp );
}

void CGraphics::SetWireframe( bool bOn )
{
    _bWireframe = bOn;
    if ( bOn )
        MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_FILLMODE, D3DFILL_WIREFRAME )",
                              _pDevice->SetRenderState( RS_FILLMODE, FILL_WIREFRAME ) );
    else
        MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_FILLMODE, D3DFILL_SOLID )",
                              _pDevice->SetRenderState( RS_FILLMODE, FILL_SOLID ) );
}

// --------------------------------------------------------------------------
// Shadows

void CGraphics::CreateShadowResources()
{
    // Releasing first lets this be called again at any time without leaking the earlier texture,
    // surface or effect.
    ReleaseShadowResources();
    uint32_t nWidth, nHeight;
    EFormat Mode;
    MORVANE_CHECK_DEVICE( "_pDevice->GetDisplayMode( 0, &Mode )", _pDevice->GetDisplayMode( nWidth, nHeight, Mode ) );
    SCaps Caps;
    _pDevice->GetDeviceCaps( Caps );
    // The flag stays false until the last step has succeeded, so each early return below leaves
    // shadows switched off.
    _bShadowsAvailable = false;
    // Pixel shader 1.1 is the minimum: 1.0 is turned down, 1.1 and 2.0 pass.
    if ( Caps.nPixelShaderMajor < 1 || ( Caps.nPixelShaderMajor == 1 && Caps.nPixelShaderMinor < 1 ) )
        return;
    EFormat Format = FMT_UNKNOWN;
    // The order is the preference: the first format the device accepts as a render target is
    // taken, and the 16-bit one is asked for before the larger ones.
    for ( EFormat Candidate : { FMT_X1R5G5B5, FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R8G8B8 } )
        if ( _pDevice->CheckRenderTargetFormat( Candidate ) == OK )
        {
            Format = Candidate;
            break;
        }
    // The tests run left to right and stop at the first failure, so the depth surface is created
    // only once the texture exists. Both measure 2048 by 2048, since a depth surface must not be
    // smaller than its target.
    if ( Format == FMT_UNKNOWN ||
         _pDevice->CreateTexture( 2048, 2048, 1, USAGE_RENDERTARGET, Format, POOL_DEFAULT, &_pShadowTexture ) != OK ||
         _pDevice->CreateDepthStencilSurface( 2048, 2048, FMT_D16, &_pShadowDepthSurface ) != OK )
    {
        // A half-built set is taken down again: the texture may exist although the depth surface
        // failed.
        ReleaseShadowResources();
        return;
    }
    // A missing or invalid effect means no shadows, without a report.
    if ( effect::CreateFromFile( _pDevice, CString( "gfx\\FX\\shadowmap.fx" ), _pEffectPool, &_pShadowEffect ) != OK ||
         _pShadowEffect->ValidateTechnique( _pShadowEffect->GetCurrentTechnique().c_str() ) != OK )
    {
        ReleaseShadowResources();
        return;
    }
    _bShadowsAvailable = true;
}

// Each pointer is cleared before its Release, so a second call finds null and does nothing.
// _bShadowsAvailable is left alone, which CheckDevice depends on when it releases before a reset
// and rebuilds after it.
void CGraphics::ReleaseShadowResources()
{
    if ( ITexture* p = _pShadowTexture )
    {
        _pShadowTexture = nullptr;
        p->Release();
    }
    if ( ISurface* p = _pShadowDepthSurface )
    {
        _pShadowDepthSurface = nullptr;
        p->Release();
    }
    if ( IEffect* p = _pShadowEffect )
    {
        _pShadowEffect = nullptr;
        p->Release();
    }
}

// Draws the scene as the first light sees it into the shadow texture, which ApplyShadowMap later
// projects over the picture. The caller's render target and depth surface are put back at the end.
void CGraphics::RenderShadowMap( CDisplayWindow*, CScene* pScene )
{
    if ( !_bShadowsAvailable || !_pSettings->GetShadows() )
        return;
    ISurface* pSavedTarget = nullptr;
    // GetRenderTarget and GetDepthStencilSurface each add a reference, which is why the saved
    // surfaces are released after being restored.
    _pDevice->GetRenderTarget( 0, &pSavedTarget );
    ISurface* pLevel = nullptr;
    if ( _pShadowTexture->GetSurfaceLevel( 0, &pLevel ) == OK )
    {
        _pDevice->SetRenderTarget( 0, pLevel );
        // The device holds its own reference to the current target, so the one from
        // GetSurfaceLevel can be given up at once.
        pLevel->Release();
    }
    ISurface* pSavedDepth = nullptr;
    // The shadow depth surface is set only if the old one could be saved. Otherwise pSavedDepth
    // stays null and nothing is restored below.
    if ( _pDevice->GetDepthStencilSurface( &pSavedDepth ) == OK )
        _pDevice->SetDepthStencilSurface( _pShadowDepthSurface );
    if ( _pDevice->BeginScene() == OK )
    {
        // Clearing the colour to 0 matters to ApplyShadowMap: with its blending, a source of 0
        // leaves the picture unchanged, so texels no object covers cast no shadow.
        _pDevice->Clear( 0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0 );
        _pDevice->SetRenderState( RS_ZWRITEENABLE, 1 );
        _pDevice->SetRenderState( RS_LIGHTING, 0 );
        _pDevice->SetRenderState( RS_CULLMODE, CULL_NONE );
        MORVANE_CHECK_DEVICE( "_pShadowEffect->SetTechnique( \"RenderShadow\" )",
                              _pShadowEffect->SetTechnique( "RenderShadow" ) );
        uint32_t nPasses = 0;
        // The effect calls must nest: technique, Begin, BeginPass, drawing, EndPass, End. Only
        // pass 0 is drawn, whatever count comes back in nPasses.
        MORVANE_CHECK_DEVICE( "_pShadowEffect->Begin( &cPasses, 0 )", _pShadowEffect->Begin( &nPasses, 0 ) );
        MORVANE_CHECK_DEVICE( "_pShadowEffect->Pass( 0 )", _pShadowEffect->BeginPass( 0 ) );
        // Only the light at the head of the list casts shadows. Without lights the map is still
        // cleared, so no old shadow remains in it.
        if ( !_Lights.IsEmpty() )
        {
            const CLight* pLight = _Lights.GetHead()->_Value;
            DrawSceneGeometry( pScene, pLight->GetShadowViewMatrix(), pLight->GetShadowProjectionMatrix() );
        }
        _pShadowEffect->EndPass();
        MORVANE_CHECK_DEVICE( "_pShadowEffect->End()", _pShadowEffect->End() );
        MORVANE_CHECK_DEVICE( "_pDevice->EndScene()", _pDevice->EndScene() );
    }
    if ( pSavedDepth )
    {
        _pDevice->SetDepthStencilSurface( pSavedDepth );
        pSavedDepth->Release();
    }
    if ( pSavedTarget )
    {
        _pDevice->SetRenderTarget( 0, pSavedTarget );
        pSavedTarget->Release();
    }
}

// Serves both shadow passes: RenderShadowMap hands in the light's matrices, ApplyShadowMap the
// camera's. SortIntoQueue sorts the scene anew for the given view, and the queue, the transparent
// and the on-top objects are then drawn in that order.
void CGraphics::DrawSceneGeometry( CScene* pScene, const CMatrix& View, const CMatrix& Projection )
{
    if ( _pShadowEffect )
        MORVANE_CHECK_DEVICE( "_pShadowEffect->SetMatrix( \"ProjectionMatrix\", &ProjectionMatrix )",
                              _pShadowEffect->SetMatrix( "ProjectionMatrix", Projection ) );
    SortIntoQueue( pScene, nullptr, false, &View );
    auto Draw = [&]( CGraphicalObjectInterface* pObject, uint16_t nBlock ) {
        // A block number past the end of _RenderBlocks, or one whose slot is null, is skipped
        // without a report.
        CRenderBlock* pBlock = nBlock < _RenderBlocks.size() ? _RenderBlocks[nBlock] : nullptr;
        if ( !pBlock )
            return;
        const CMatrix& World = pObject->GetWorldMatrix();
        MORVANE_CHECK_DEVICE( "_pDevice->SetTransform( D3DTS_WORLD , &Cast( WorldMatrix ) )",
                              _pDevice->SetTransform( TS_WORLD, World ) );
        if ( _pShadowEffect )
        {
            // Vectors are rows here, so World stands on the left and is applied first. Swapping
            // the factors would move objects in the wrong space.
            MORVANE_CHECK_DEVICE( "_pShadowEffect->SetMatrix( \"WorldViewMatrix\", &WorldView )",
                                  _pShadowEffect->SetMatrix( "WorldViewMatrix", World * View ) );
            // Inside a begun pass, changed effect parameters reach the device only through
            // CommitChanges. Without it a block would be drawn with the matrix of the one before.
            _pShadowEffect->CommitChanges();
        }
        pBlock->DrawSubset( _pDevice );
    };
    for ( size_t t = 0; t < _Queue.GetBucketCount(); ++t )
        for ( const auto& Entry : _Queue.GetBucket( uint16_t( t ) ) )
            Draw( Entry.first, Entry.second );
    // These two lists hold whole objects rather than pairs of object and block, so each object's
    // blocks are walked here and passed on by index.
    for ( auto* pList : { &_Transparent, &_OnTop } )
        for ( CGraphicalObjectInterface* pObject : *pList )
            for ( CRenderBlock* pBlock : *pObject->GetRenderBlocks() )
                if ( pBlock )
                    Draw( pObject, pBlock->GetIndex() );
    // Emptied after drawing so that these objects do not linger into a later sort. The buckets of
    // _Queue are not touched here.
    _Transparent.clear();
    _OnTop.clear();
}

// Draws the scene a second time from the camera, with the shadow texture projected from the light,
// and darkens what is already on the target. RenderShadowMap must have filled the texture
// beforehand. The early return comes before BeginScene, so that call and EndScene stay paired.
void CGraphics::ApplyShadowMap( CDisplayWindow* pWindow, CScene* pScene )
{
    if ( !_bShadowsAvailable || !_pSettings->GetShadows() || _Lights.IsEmpty() )
        return;
    BeginScene( false );
    CCamera* pCamera = pWindow->GetCamera();
    _pDevice->SetRenderState( RS_LIGHTING, 0 );
    _pDevice->SetRenderState( RS_CULLMODE, CULL_NONE );
    // This pass only tints the picture, so it leaves the depth values as they are.
    _pDevice->SetRenderState( RS_ZWRITEENABLE, 0 );
    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
    // With these factors the result is target * (1 - source). A source of 0 changes nothing, 0.25
    // leaves three quarters of the brightness, and 1 gives black.
    _pDevice->SetRenderState( RS_SRCBLEND, BLEND_ZERO );
    _pDevice->SetRenderState( RS_DESTBLEND, BLEND_INVSRCCOLOR );
    MORVANE_CHECK_DEVICE( "_pDevice->SetTexture( 0, _pShadowTexture )", _pDevice->SetTexture( 0, _pShadowTexture ) );
    _pDevice->SetViewport( pWindow->GetViewport() );
    const CMatrix View = pCamera->GetViewMatrix();
    _pDevice->SetTransform( TS_PROJECTION, pCamera->GetProjectionMatrix() );
    _pDevice->SetTransform( TS_VIEW, View );
    const CLight* pLight = _Lights.GetHead()->_Value;
    // The texture coordinates are generated from camera-space positions. M therefore first undoes
    // the camera's view to get back to the world, then goes through the light's view and
    // projection. The order of the factors must stay.
    CMatrix M;
    d3dx::Inverse( M, View );
    M = M * pLight->GetShadowViewMatrix() * pLight->GetShadowProjectionMatrix();
    _pDevice->SetTextureStageState( 0, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION );
    // Four coordinates are passed on and divided by the last one, which gives the perspective of
    // the light's projection.
    _pDevice->SetTextureStageState( 0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT4 | TTFF_PROJECTED );
    // In x and y, T turns the light's range of -1 to 1 into texture coordinates of 0 to 1, with y
    // flipped because textures run downwards. The offset is 0.5 plus half a texel, 0.5 / 2048 =
    // 0.000244140625. So x = -1 lands on 0.000244, the centre of the first texel.
    const CMatrix T( CVector4( 0.5f, 0, 0, 0 ), CVector4( 0, -0.5f, 0, 0 ), CVector4( 0, 0, 16777216.0f, 0 ),
                     CVector4( 0.500244140625f, 0.500244140625f, -400000.0f, 1 ) );
    _pDevice->SetTransform( TS_TEXTURE0, M * T );
    DrawSceneGeometry( pScene, View, pCamera->GetProjectionMatrix() );
    // The generated coordinates, the texture transform and the blending are undone here, because
    // later drawing would otherwise inherit the projection.
    _pDevice->SetTransform( TS_TEXTURE0, CMatrix() );
    _pDevice->SetTextureStageState( 0, TSS_TEXCOORDINDEX, 0 );
    _pDevice->SetTextureStageState( 0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE );
    _pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
    _pDevice->SetRenderState( RS_SRCBLEND, BLEND_SRCALPHA );
    _pDevice->SetRenderState( RS_DESTBLEND, BLEND_INVSRCALPHA );
    _pDevice->SetRenderState( RS_ZWRITEENABLE, 1 );
    EndScene();
}

// --------------------------------------------------------------------------
// Picking

static CVector3 PickDirection( float x, float y, const CDisplayWindow* pWindow, const CMatrix& P )
{
    // The point in units of the interface, the viewport in pixels.
    const float fWidth = float( pWindow->GetViewport().Width ) / pWindow->GetScale();
    const float fHeight = float( pWindow->GetViewport().Height ) / pWindow->GetScale();
    // Maps the point to -1 to 1 and divides by the projection's scale, giving a view-space
    // direction with z = 1 that is not normalised. A viewport 1600 pixels wide at scale 2 is 800
    // units, so x = 600 gives 2 * 600 / 800 - 1 = 0.5 before the division. y is negated because it
    // grows downwards on screen.
    return { ( 2.0f * x / fWidth - 1.0f ) / P.m[0][0], -( 2.0f * y / fHeight - 1.0f ) / P.m[1][1], 1.0f };
}

// Condenses what a 3D pick at this point depends on into one number, which PickAt compares with
// the last one to avoid hitting the meshes again. If Pick3d starts to read further state, add that
// state here, or an outdated choice will be kept.
uint64_t CGraphics::PickSignature( float x, float y )
{
    CSignature Signature;
    Signature.Add( _n3dWidgetChanges );
    Signature.Add( x );
    Signature.Add( y );
    for ( CList<CDisplayWindow*>::CNode* pNode = _DisplayWindows.GetHead(); pNode; pNode = pNode->_pNext )
    {
        CDisplayWindow* pWindow = pNode->_Value;
        CCamera* pCamera = pWindow->GetCamera();
        // The same three conditions by which Pick3d passes over a window. The outcome itself is
        // added, so a window that becomes seen or unseen changes the number even though its other
        // values are left out.
        const bool bSeen = pWindow->Contains( x, y ) && pCamera->IsVisible() && pWindow->IsPickable();
        Signature.Add( pWindow );
        Signature.Add( bSeen );
        if ( !bSeen )
            continue;
        const SViewport Viewport = pWindow->GetViewport();
        for ( uint32_t n : { Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height } )
            Signature.Add( n );
        Signature.Add( pWindow->GetScale() );
        Signature.Add( pWindow->IsOrthographic() );
        Signature.Add( pCamera->GetViewMatrix() );
        Signature.Add( pCamera->GetProjectionMatrix() );
    }
    for ( CList<TWidgetPair>::CNode* p = _3dWidgets.GetHead(); p; p = p->_pNext )
    {
        CGraphicalObjectInterface* pObject = p->_Value.second;
        // Hidden or deleted objects add only their identity and this flag. Their movement can't
        // change the pick, so it doesn't force a new one.
        const bool bShown = !p->_IsDeleted && pObject->IsVisible();
        Signature.Add( p );
        Signature.Add( p->_Value.first );
        Signature.Add( pObject );
        Signature.Add( bShown );
        if ( !bShown )
            continue;
        Signature.Add( pObject->GetWorldMatrix() );
        // An animation can change the shape of a mesh while its world matrix stays the same, so
        // time and frame count as well.
        Signature.Add( pObject->GetAnimationTime() );
        Signature.Add( pObject->GetFrame() );
    }
    return Signature.Get();
}

// Finds the widget under the point and activates it: sprites first, then 3D objects, with the last
// 3D choice reused while PickSignature stays the same. Nothing happens without display windows or
// when nothing is hit.
void CGraphics::PickAt( float x, float y )
{
    if ( _DisplayWindows.IsEmpty() )
        return;
    TWidgetPair* pChosen = nullptr;
    _Widgets.Lock();
    _3dWidgets.Lock();
    // A sprite under the point wins over whatever 3D object lies behind
    // it: the sprites are tested once, with the last window under the point
    // (whose test decided when each window tested them), and the 3D objects
    // only when none is hit.
    CDisplayWindow* pLast = nullptr;
    for ( CList<CDisplayWindow*>::CNode* pNode = _DisplayWindows.GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->Contains( x, y ) && pNode->_Value->GetCamera()->IsVisible() )
            pLast = pNode->_Value;
    if ( pLast )
    {
        CCamera* pCamera = pLast->GetCamera();
        const CMatrix V = pCamera->GetViewMatrix();
        const CVector3 d = PickDirection( x, y, pLast, pCamera->GetProjectionMatrix() );
        CVector3 Hit;
        CGraphicalObjectInterface* pBest2d = nullptr;
        for ( CList<TWidgetPair>::CNode* p = _Widgets.GetHead(); p; p = p->_pNext )
        {
            CGraphicalObjectInterface* pObject = p->_Value.second;
            if ( p->_IsDeleted || !pObject->IsVisible() )
                continue;
            // HitTest answers 0 for a miss, so any other value counts as a hit on a sprite.
            if ( pObject->HitTest( x, y, &V, d, &Hit, pLast->IsOrthographic() ) == 0.0f )
                continue;
            // The sprite with the greatest depth value wins. On a tie the one earlier in the list
            // stays, as the comparison is strict.
            if ( !pBest2d || pObject->GetDepth() > pBest2d->GetDepth() )
            {
                pBest2d = pObject;
                pChosen = &p->_Value;
            }
        }
    }
    // pChosen points into a list node, so the target is read out while the lists are still locked.
    // A sprite whose target is null counts as no choice, and the 3D objects get their turn.
    CPickTarget* pWidget = pChosen ? pChosen->first : nullptr;
    if ( !pWidget && pLast )
    {
        // The meshes are hit again only when the point, a camera or one of
        // them moved, or one came or went: the last choice stands until.
        const uint64_t nSignature = PickSignature( x, y );
        if ( _bPickRemembered && nSignature == _nPickSignature )
            pWidget = _pPicked3d;
        else
        {
            pWidget = Pick3d( x, y );
            _nPickSignature = nSignature;
            // This may be null: a miss is remembered too, so resting over an empty spot costs no
            // new hit tests.
            _pPicked3d = pWidget;
            _bPickRemembered = true;
        }
    }
    _3dWidgets.Unlock();
    _Widgets.Unlock();
    // Activated after the walk: a widget may unregister itself when told.
    if ( pWidget )
        pWidget->Activate();
}

// Tests the 3D objects in every visible, pickable window under the point and returns the target of
// the nearest hit, or null. fBest runs on across the windows, so a nearer hit in a later window
// replaces an earlier one.
CPickTarget* CGraphics::Pick3d( float x, float y )
{
    float fBest = 100000.0f;
    CPickTarget* pChosen = nullptr;
    for ( CList<CDisplayWindow*>::CNode* pNode = _DisplayWindows.GetHead(); pNode; pNode = pNode->_pNext )
    {
        CDisplayWindow* pWindow = pNode->_Value;
        CCamera* pCamera = pWindow->GetCamera();
        if ( !pWindow->Contains( x, y ) || !pCamera->IsVisible() || !pWindow->IsPickable() )
            continue;
        const CMatrix V = pCamera->GetViewMatrix();
        const CVector3 d = PickDirection( x, y, pWindow, pCamera->GetProjectionMatrix() );
        CVector3 Hit;
        for ( CList<TWidgetPair>::CNode* p = _3dWidgets.GetHead(); p; p = p->_pNext )
        {
            CGraphicalObjectInterface* pObject = p->_Value.second;
            if ( p->_IsDeleted || !pObject->IsVisible() || !pObject->IsInView( pWindow ) )
                continue;
            const float r = pObject->HitTest( x, y, &V, d, &Hit, pWindow->IsOrthographic() );
            // Results up to 1 are ignored, which covers the 0 of a miss, as are those of 100000 or
            // more. With results 0, 0.8, 40 and 25 in turn, 40 is taken first and 25 replaces it.
            if ( r > 1.0f && r < fBest )
            {
                fBest = r;
                pChosen = p->_Value.first;
            }
        }
    }
    return pChosen;
}

// Tests a single object with the same ray as Pick3d but returns the raw HitTest value. Visibility,
// view and distance limits are not applied, so the caller must treat 0 as a miss itself.
float CGraphics::IntersectObject( CGraphicalObjectInterface* pObject, float x, float y, CDisplayWindow* pWindow )
{
    CCamera* pCamera = pWindow->GetCamera();
    const CMatrix V = pCamera->GetViewMatrix();
    const CVector3 d = PickDirection( x, y, pWindow, pCamera->GetProjectionMatrix() );
    CVector3 Hit;
    return pObject->HitTest( x, y, &V, d, &Hit, pWindow->IsOrthographic() );
}

// --------------------------------------------------------------------------
// Vertex buffers and textures

static bool RefuseVertexCount( size_t nCount )
{
    // Counts are stored in 16 bits: larger strips are refused, not cut.
    if ( nCount > 0xFFFF || nCount == 0 )
    {
        // An empty list ends up here as well, although the text names only the upper limit. 65535
        // vertices still pass; 65536 would turn into 0 when cast to uint16_t.
        OnAssertionFailed( "Data.GetSize() <= 0xFFFF", "graphics", __LINE__ );
        return true;
    }
    return false;
}

// Returns a new strip that the caller must keep track of, since no list here holds it, or null if
// the count is refused or the buffer can't be created.
CTriangleStripPrimitive* CGraphics::CreateTexturedVertexBuffer( const std::vector<CVector3>& Positions,
                                                                const std::vector<STexCoord>& TexCoords,
                                                                CMatrix Transform )
{
    const size_t n = Positions.size();
    if ( RefuseVertexCount( n ) )
        return nullptr;
    IVertexBuffer* pVB = nullptr;
    // 32 bytes per vertex: three floats of position, three of normal and two of texture
    // coordinates. Buffers in the managed pool survive a device reset, which is why CheckDevice
    // doesn't rebuild them.
    const EResult r = _pDevice->CreateVertexBuffer( uint32_t( n * 32 ), USAGE_WRITEONLY, FVF_XYZ | FVF_NORMAL | FVF_TEX1,
                                                    POOL_MANAGED, &pVB );
    if ( r != OK )
    {
        ReportDeviceFailure( "_pDevice->CreateVertexBuffer( sizeof(CUSTOMVERTEX ) *Data.GetSize(), D3DUSAGE_WRITEONLY, "
                             "D3DFVF_XYZNDST1VERTEX, D3DPOOL_MANAGED, &pVB, NULL )",
                             r, "graphics", __LINE__ );
        return nullptr;
    }
    void* pData = nullptr;
    if ( pVB->Lock( 0, 0, &pData ) == OK )
    {
        float* f = static_cast<float*>( pData );
        for ( size_t i = 0; i < n; ++i, f += 8 )
        {
            // TexCoords may be shorter than Positions; the vertices left over get a default pair.
            const STexCoord uv = i < TexCoords.size() ? TexCoords[i] : STexCoord();
            const float Vertex[8] = { Positions[i].x, Positions[i].y, Positions[i].z, 1, 1, 1, uv.u, uv.v };
            std::memcpy( f, Vertex, sizeof( Vertex ) );
        }
        pVB->Unlock();
    }
    return new CTriangleStripPrimitive( _pDevice, pVB, 32, uint16_t( n ), FVF_XYZ | FVF_NORMAL | FVF_TEX1, Transform );
}

// Unlike the textured strips, the result belongs to _LineBuffers under nKey. The returned pointer
// is only borrowed and ends with RemoveLineBuffers for that key.
CTriangleStripPrimitive* CGraphics::CreateLineBuffer( const std::vector<CVector3>& Positions, int, int nKey,
                                                      CMatrix Transform )
{
    const size_t n = Positions.size();
    if ( RefuseVertexCount( n ) )
        return nullptr;
    const uint32_t nFVF = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE;
    IVertexBuffer* pVB = nullptr;
    const EResult r = _pDevice->CreateVertexBuffer( uint32_t( n * 32 ), USAGE_WRITEONLY, nFVF, POOL_MANAGED, &pVB );
    if ( r != OK )
    {
        ReportDeviceFailure( "_pDevice->CreateVertexBuffer( sizeof(CUSTOMVERTEX ) *Data.GetSize(), D3DUSAGE_WRITEONLY, "
                             "D3DFVF_LINEVERTEX, D3DPOOL_MANAGED, &pVB, NULL )",
                             r, "graphics", __LINE__ );
        return nullptr;
    }
    void* pData = nullptr;
    if ( pVB->Lock( 0, 0, &pData ) == OK )
    {
        unsigned char* p = static_cast<unsigned char*>( pData );
        for ( size_t i = 0; i < n; ++i, p += 32 )
        {
            // The first two vertices share a fixed normal; every later one
            // takes the (unnormalised) normal of the triangle it closes.
            CVector3 Normal( 1, 1, 0 );
            // For the points (0,0,0), (1,0,0) and (0,1,0) the third vertex gets (0,1,0) x (1,0,0)
            // = (0,0,-1). Its length grows with the triangle's area.
            if ( i >= 2 )
                Normal = d3dx::Cross( Positions[i] - Positions[i - 2], Positions[i - 1] - Positions[i - 2] );
            const float Floats[6] = { Positions[i].x, Positions[i].y, Positions[i].z, Normal.x, Normal.y, Normal.z };
            const uint32_t Colors[2] = { 0xFF00F0FF, 0xFFFFF000 }; // diffuse, specular
            std::memcpy( p, Floats, sizeof( Floats ) );
            std::memcpy( p + sizeof( Floats ), Colors, sizeof( Colors ) );
        }
        pVB->Unlock();
    }
    auto pStrip = std::make_unique<CTriangleStripPrimitive>( _pDevice, pVB, 32, uint16_t( n ), nFVF, Transform );
    // Taken before the move, after which pStrip is empty.
    CTriangleStripPrimitive* pResult = pStrip.get();
    _LineBuffers.emplace_back( nKey, std::move( pStrip ) );
    return pResult;
}

// Destroys each strip stored under the key, as several may share one, and does nothing if there is
// none. Pointers from CreateLineBuffer for this key must not be used afterwards.
void CGraphics::RemoveLineBuffers( int nKey )
{
    std::erase_if( _LineBuffers, [nKey]( const auto& Entry ) { return Entry.first == nKey; } );
}

CTexturedStripPrimitive* CGraphics::CreateVertexBuffer( const std::vector<CVector3>& Positions,
                                                        const std::vector<CVector3>& Normals, CMatrix Transform,
                                                        uint32_t nColor, const CString& Texture1,
                                                        const CString& Texture2,
                                                        const std::vector<std::vector<STexCoord>>& TexCoords )
{
    const size_t n = Positions.size();
    if ( RefuseVertexCount( n ) )
        return nullptr;
    // The texture names choose the vertex layout. An empty Texture1 means the untextured one, even
    // if Texture2 is named.
    const int nLayout = Texture1.IsEmpty() ? 0 : Texture2.IsEmpty() ? 1 : 2;
    // Position and normal take 24 bytes. A colour adds 4 for 28, one texture pair 8 for 32, and
    // two pairs 16 for 40.
    const uint32_t nSize = nLayout == 0 ? 28 : nLayout == 1 ? 32 : 40;
    const uint32_t nFVF = nLayout == 0 ? FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE : FVF_XYZ | FVF_NORMAL | FVF_TEX1;
    IVertexBuffer* pVB = nullptr;
    const EResult r = _pDevice->CreateVertexBuffer( uint32_t( n * nSize ), USAGE_WRITEONLY, nFVF, POOL_MANAGED, &pVB );
    if ( r != OK )
    {
        ReportDeviceFailure( nLayout == 0 ? "_pDevice->CreateVertexBuffer( sizeof(CUSTOMVERTEX ) *Data.GetSize(), "
                                            "D3DUSAGE_WRITEONLY, D3DFVF_XYZNDSVERTEX, D3DPOOL_MANAGED, &pVB, NULL )"
                             : nLayout == 1 ? "_pDevice->CreateVertexBuffer( sizeof(CUSTOMVERTEX ) *Data.GetSize(), "
                                              "D3DUSAGE_WRITEONLY, D3DFVF_XYZNDST1VERTEX, D3DPOOL_MANAGED, &pVB, NULL )"
                                            : "_pDevice->CreateVertexBuffer( sizeof(CUSTOMVERTEX1 ) *Data.GetSize(), "
                                              "D3DUSAGE_WRITEONLY, D3DFVF_XYZNDST1VERTEX, D3DPOOL_MANAGED, &pVB, NULL )",
                             r, "graphics", __LINE__ );
        return nullptr;
    }
    void* pData = nullptr;
    if ( pVB->Lock( 0, 0, &pData ) == OK )
    {
        unsigned char* p = static_cast<unsigned char*>( pData );
        for ( size_t i = 0; i < n; ++i, p += nSize )
        {
            // Untextured vertices get a fixed upward normal and ignore Normals. Textured ones use
            // the list and fall back to a default vector where it is too short.
            const CVector3 Normal = nLayout == 0 ? CVector3( 0, 1, 0 ) : i < Normals.size() ? Normals[i] : CVector3();
            const float Head[6] = { Positions[i].x, Positions[i].y, Positions[i].z, Normal.x, Normal.y, Normal.z };
            std::memcpy( p, Head, sizeof( Head ) );
            if ( nLayout == 0 )
            {
                // nColor matters only in this layout; textured vertices have no room for it.
                std::memcpy( p + 24, &nColor, 4 );
                continue;
            }
            for ( int k = 0; k < nLayout; ++k )
            {
                const STexCoord uv = i < TexCoords.size() && size_t( k ) < TexCoords[i].size() ? TexCoords[i][k]
                                                                                               : STexCoord();
                const float Pair[2] = { uv.u, uv.v };
                // Pair k starts at byte 24 + 8 * k, so the first lies at 24 and the second at 32.
                std::memcpy( p + 24 + 8 * k, Pair, sizeof( Pair ) );
            }
        }
        pVB->Unlock();
    }
    return new CTexturedStripPrimitive( _pDevice, pVB, uint16_t( nSize ), uint16_t( n ), nFVF, Transform, Texture1,
                                        Texture2 );
}

// Asks the texture handler first and reads the file only if the name is unknown there. After a
// load the creation reference is given up, so the caller gets a borrowed pointer and must not
// release it. On failure Size is reset and null returned.
ITexture* CGraphics::LoadTexture( const CString& Name, STextureSize& Size )
{
    if ( ITexture* pTexture = _TextureHandler.FindTexture( Name ) )
    {
        Size = _TextureHandler.GetTextureSize( Name );
        return pTexture;
    }
    ITexture* pTexture = nullptr;
    STextureSize Info;
    const EResult r = texture::CreateFromFile( _pDevice, Name, 1, &Info, &pTexture );
    if ( r != OK )
    {
        // Nothing is registered for a file that fails: a later call tries again.
        ReportDeviceFailure( "D3DXCreateTextureFromFileEx( _pDevice, TextureName.GetTCharPtr(), D3DX_DEFAULT, "
                             "D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, "
                             "D3DX_FILTER_NONE, 0, &Info, NULL, &pTexture )",
                             r, "graphics", __LINE__ );
        Size = STextureSize();
        return nullptr;
    }
    // Must come before the Release below, which gives up the only reference this method has.
    _TextureHandler.AddTexture( Name, pTexture, Info );
    pTexture->Release(); // the cache holds it now
    Size = Info;
    return pTexture;
}

// A null pParent does not leave the object loose: it goes to _SpriteLayer. The old link is cut
// first.
void CGraphics::SetParent( CGraphicalObjectInterface* pObject, CGraphicalObjectInterface* pParent )
{
    pObject->Detach();
    pObject->AttachTo( pParent ? pParent : &_SpriteLayer );
}

void CGraphics::DeleteDisplayWindow( CDisplayWindow* pWindow )
{
    _DisplayWindows.Lock();
    CList<CDisplayWindow*>::CNode* pNode = _DisplayWindows.Find( pWindow );
    const bool bFound = pNode != nullptr;
    if ( bFound )
        _DisplayWindows.RemoveNode( pNode );
    // The count goes into PickSignature, so the next pick tests the meshes afresh, even if a new
    // window should get the address of the deleted one.
    ++_n3dWidgetChanges;
    _DisplayWindows.Unlock();
    // Done while the window still exists, since the delete below ends it.
    ReleaseKeptPictures( pWindow );
    // Only a window found in the list is deleted, so one that was already taken out is not
    // destroyed a second time.
    if ( bFound )
        delete pWindow;
}
