#ifndef MORVANE_GRAPHICS_LAYERPICTURE_H
#define MORVANE_GRAPHICS_LAYERPICTURE_H

// The sprite layer kept as one picture while nothing in it changes. Every
// frame the layer's objects are walked through a device that draws nothing
// but sums up every call they make (states, transforms, textures,
// vertices): one sum for each object hung straight in the layer (a
// window, the pointer) with everything under it. While the sums of the
// objects the picture holds stay the same, the picture is laid over the
// frame in one blended draw; when one changes, the picture is drawn again.
// Objects that change frame after frame (the pointer while the mouse
// moves, an animated window) are drawn live over the picture, with every
// object after them, until they hold still.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/render/renderdevice.h"

class CGraphicalObjectInterface;

// The device the layer is walked through to sum up what it would draw: it
// passes every call on to the real device but the draws (and whatever
// else writes pixels), which it only adds to the sum, with the rectangle
// of the screen they would cover. The textures and buffers drawn with are
// noted, so that whoever keeps a picture of them can hold them: a texture
// held is never freed, so no new one takes its address.
class CDrawSumDevice final : public render::IRenderDevice
{
public:
    // Starts summing over the real device, from its current state.
    void Start( render::IRenderDevice* pDevice );
    // A new sum and rectangle (for the next object of the layer).
    void StartPart();
    uint64_t GetSum() const { return _nHash; }
    // Whether anything was drawn since StartPart, and where (pixels).
    bool HasDrawn() const { return _bDrawn; }
    const render::SRect& GetBounds() const { return _Bounds; }
    // What was drawn with since Start (not held: noted).
    const std::vector<render::IUnknownLike*>& GetUsed() const { return _Used; }

    template <class T> void Add( const T& Value ) { AddBytes( &Value, sizeof( T ) ); }
    void AddBytes( const void* pData, size_t nBytes );

    render::EResult TestCooperativeLevel() override { return _pDevice->TestCooperativeLevel(); }
    render::EResult GetPresentParameters( render::SPresentParameters& Parameters ) override
    {
        return _pDevice->GetPresentParameters( Parameters );
    }
    render::EResult Reset( const render::SPresentParameters& ) override { return render::ERR_INVALIDCALL; }
    render::EResult GetDisplayMode( uint32_t& nWidth, uint32_t& nHeight, render::EFormat& Format ) override
    {
        return _pDevice->GetDisplayMode( nWidth, nHeight, Format );
    }
    void GetDeviceCaps( render::SCaps& Caps ) override { _pDevice->GetDeviceCaps( Caps ); }
    void EnumAdapterModes( std::vector<render::SDisplayMode>& Modes ) override { _pDevice->EnumAdapterModes( Modes ); }
    render::EResult CheckRenderTargetFormat( render::EFormat Format ) override
    {
        return _pDevice->CheckRenderTargetFormat( Format );
    }
    render::EResult BeginScene() override { return render::OK; }
    render::EResult EndScene() override { return render::OK; }
    render::EResult Present() override { return render::OK; }
    render::EResult Clear( uint32_t nRects, const render::SRect* pRects, uint32_t nFlags, uint32_t nColor, float fZ,
                           uint32_t nStencil ) override;
    render::EResult SetViewport( const render::SViewport& Viewport ) override;
    render::EResult GetViewport( render::SViewport& Viewport ) override { return _pDevice->GetViewport( Viewport ); }
    render::EResult SetScissorRect( const render::SRect& Rect ) override;
    render::EResult GetScissorRect( render::SRect& Rect ) override { return _pDevice->GetScissorRect( Rect ); }
    render::EResult SetTransform( render::ETransform State, const CMatrix& m ) override;
    render::EResult GetTransform( render::ETransform State, CMatrix& m ) override
    {
        return _pDevice->GetTransform( State, m );
    }
    render::EResult SetRenderState( render::ERenderState State, uint32_t nValue ) override;
    render::EResult GetRenderState( render::ERenderState State, uint32_t& nValue ) override
    {
        return _pDevice->GetRenderState( State, nValue );
    }
    render::EResult SetTextureStageState( uint32_t nStage, render::ETextureStageState State, uint32_t nValue ) override;
    render::EResult GetTextureStageState( uint32_t nStage, render::ETextureStageState State, uint32_t& nValue ) override
    {
        return _pDevice->GetTextureStageState( nStage, State, nValue );
    }
    render::EResult SetSamplerState( uint32_t nSampler, render::ESamplerState State, uint32_t nValue ) override;
    render::EResult SetTexture( uint32_t nStage, render::ITexture* pTexture ) override;
    render::EResult SetLight( uint32_t nIndex, const render::SLight& Light ) override;
    render::EResult LightEnable( uint32_t nIndex, bool bEnable ) override;
    render::EResult SetMaterial( const render::SMaterial& Material ) override;
    render::EResult CreateTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage,
                                   render::EFormat Format, render::EPool Pool, render::ITexture** ppTexture ) override
    {
        return _pDevice->CreateTexture( nWidth, nHeight, nLevels, nUsage, Format, Pool, ppTexture );
    }
    render::EResult CreateDepthStencilSurface( uint32_t nWidth, uint32_t nHeight, render::EFormat Format,
                                               render::ISurface** ppSurface ) override
    {
        return _pDevice->CreateDepthStencilSurface( nWidth, nHeight, Format, ppSurface );
    }
    render::EResult CreateVertexBuffer( uint32_t nLength, uint32_t nUsage, uint32_t nFVF, render::EPool Pool,
                                        render::IVertexBuffer** ppBuffer ) override
    {
        return _pDevice->CreateVertexBuffer( nLength, nUsage, nFVF, Pool, ppBuffer );
    }
    render::EResult CreateEffectPool( render::IEffectPool** ppPool ) override
    {
        return _pDevice->CreateEffectPool( ppPool );
    }
    render::EResult CreateEffect( const render::CEffectDescription& Description, render::IEffectPool* pPool,
                                  render::IEffect** ppEffect ) override
    {
        return _pDevice->CreateEffect( Description, pPool, ppEffect );
    }
    render::EResult GetBackBuffer( render::ISurface** ppSurface ) override { return _pDevice->GetBackBuffer( ppSurface ); }
    render::EResult GetRenderTarget( uint32_t nIndex, render::ISurface** ppSurface ) override
    {
        return _pDevice->GetRenderTarget( nIndex, ppSurface );
    }
    // Drawing elsewhere is not the layer's picture: summed, not done.
    render::EResult SetRenderTarget( uint32_t nIndex, render::ISurface* pSurface ) override;
    render::EResult GetDepthStencilSurface( render::ISurface** ppSurface ) override
    {
        return _pDevice->GetDepthStencilSurface( ppSurface );
    }
    render::EResult SetDepthStencilSurface( render::ISurface* pSurface ) override;
    render::EResult SetStreamSource( render::IVertexBuffer* pBuffer, uint32_t nStride ) override;
    render::EResult SetFVF( uint32_t nFVF ) override;
    render::EResult DrawPrimitive( render::EPrimitive Type, uint32_t nStartVertex, uint32_t nPrimitives ) override;
    render::EResult DrawPrimitiveUP( render::EPrimitive Type, uint32_t nPrimitives, const void* pVertices,
                                     uint32_t nStride ) override;
    void SetGammaRamp( const render::SGammaRamp& ) override {}
    void GetGammaRamp( render::SGammaRamp& Ramp ) override { _pDevice->GetGammaRamp( Ramp ); }

private:
    void Note( render::IUnknownLike* pUsed );
    // The whole screen drawn on (a draw whose place is not known).
    void AddWholeScreen();
    void AddPoint( float x, float y, float z );

    render::IRenderDevice* _pDevice = nullptr;
    uint64_t _nHash = 0;
    bool _bDrawn = false;
    render::SRect _Bounds;
    render::SViewport _Viewport;
    CMatrix _World, _View, _Projection, _WorldViewProjection;
    bool _bTransformKnown = true;
    uint32_t _nFVF = 0;
    std::vector<render::IUnknownLike*> _Used;
};

// What the graphics object keeps of its sprite layer between frames.
class CLayerPicture
{
public:
    ~CLayerPicture() { Release(); }
    void Release();

    // The state of an object hung straight in the layer: what it drew at
    // the last frame and the frames of its last two changes.
    struct SPart
    {
        uint64_t nSum = 0;
        uint64_t nChanged = 0, nChangedBefore = 0;
        uint64_t nSeen = 0; // the last frame it was in the layer
    };
    // Whether the part changes frame after frame now: drawn live.
    bool IsRestless( const SPart& Part ) const;
    // Changes this many frames apart or nearer make a part restless, until
    // it held still this many frames.
    static constexpr uint64_t RESTLESS_GAP = 4;
    static constexpr uint64_t SETTLE_FRAMES = 30;

    CDrawSumDevice Sums;
    render::ITexture* pTexture = nullptr;
    render::ISurface* pColour = nullptr;
    bool bMade = false;
    bool bAvailable = true; // false once the device could not keep or lay it
    uint64_t nSum = 0;      // of what it holds
    std::vector<render::IUnknownLike*> Held;
    std::vector<render::SRect> Rects; // where it has pixels, apart from one another
    uint64_t nFrame = 0;
    int nMade = 0;
    std::unordered_map<const CGraphicalObjectInterface*, SPart> Parts;
    // This frame's parts in drawing order, with their sums, where they drew,
    // and what they drew with (a range of Sums.GetUsed()).
    struct SFramePart
    {
        CGraphicalObjectInterface* pObject;
        uint64_t nSum;
        bool bDrawn;
        render::SRect Bounds;
        size_t nUsedEnd;
    };
    std::vector<SFramePart> Frame;
};

// The rectangles, apart from one another, that cover the tiles of
// nTile x nTile pixels any of the bounds touches (within the screen).
std::vector<render::SRect> CoverWithTiles( const std::vector<render::SRect>& Bounds, int32_t nWidth, int32_t nHeight,
                                           int32_t nTile );

#endif
