#ifndef PALANDRY_PLATFORM_RENDER_GL_GLDEVICE_H
#define PALANDRY_PLATFORM_RENDER_GL_GLDEVICE_H

// The rendering device on OpenGL 3.3 core. It draws into its own
// framebuffer (the back buffer, kept between frames and readable), with
// Direct3D's fixed-function pipeline as one shader driven by the device
// state; present applies the gamma ramp as a lookup table and copies the
// picture to the window, or, headless, to a presented image.

#include <functional>
#include <memory>
#include <string>

#include "platform/render/image.h"
#include "platform/render/devicebase.h"
#include "platform/render/gl/glcontext.h"

struct SDL_Window;

namespace render
{
class CGLDevice : public CDeviceBase
{
public:
    // Null, with the reason, when the context lacks what the device needs.
    static CGLDevice* Create( std::unique_ptr<IGLContext> pContext, uint32_t nWidth, uint32_t nHeight,
                              std::string& Error );
    static CGLDevice* CreateHeadless( uint32_t nWidth, uint32_t nHeight, std::string& Error );
    ~CGLDevice() override;

    // The picture the last present showed (gamma applied), top row first.
    bool ReadPresented( SImage& Image );
    // Waits until everything drawn so far is done (for measurements).
    void Finish();
    // What the device did between StartCounting and StopCounting: draw
    // calls, triangles, changes of program and of bound texture, storages
    // made for vertices drawn from memory, and, where
    // the driver counts them, fragments shaded and samples that passed the
    // depth test (the pixels kept); -1 where it does not.
    struct SCounts
    {
        int64_t nDraws = 0, nTriangles = 0, nProgramChanges = 0, nTextureChanges = 0;
        int64_t nFragmentsShaded = -1, nSamplesPassed = -1;
        // Storages made for vertices drawn from memory.
        int64_t nStreamStorages = 0;
    };
    void StartCounting();
    SCounts StopCounting();
    // Makes the device's context the thread's current one again, for a
    // thread that draws with several devices in turn.
    bool MakeCurrent() { return _pContext->MakeCurrent(); }

    EResult TestCooperativeLevel() override { return OK; }
    EResult Reset( const SPresentParameters& Parameters ) override;
    EResult BeginScene() override;
    EResult EndScene() override;
    EResult Present() override;
    EResult MarkDrawnPixels( bool bOn ) override;
    EResult DrawKeptPicture( ISurface* pColour, ISurface* pDepth, bool bWhole ) override;
    EResult DrawUnder( int nLayer ) override;
    EResult DrawPictureQuad( ISurface* pColour, const float Corners[4][6] ) override;
    int64_t GetPixelsUnderLastPicture() const override;
    size_t ReleaseProgramsUnusedFor( uint32_t nPresents ) override;
    EResult KeepCoverage( bool bOn ) override;
    EResult LayCoveringPicture( ISurface* pColour, const SRect* pRects, uint32_t nRects ) override;
    EResult LayCoveringPictureAt( ISurface* pColour, int32_t nLeft, int32_t nTop, uint32_t nWidth,
                                  uint32_t nHeight ) override;
    // The fixed-function programs the device holds.
    size_t GetProgramCount() const;
    EResult Clear( uint32_t nRects, const SRect* pRects, uint32_t nFlags, uint32_t nColor, float fZ,
                   uint32_t nStencil ) override;
    EResult CreateTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage, EFormat Format,
                           EPool Pool, ITexture** ppTexture ) override;
    EResult CreateDepthStencilSurface( uint32_t nWidth, uint32_t nHeight, EFormat Format,
                                       ISurface** ppSurface ) override;
    EResult CreateVertexBuffer( uint32_t nLength, uint32_t nUsage, uint32_t nFVF, EPool Pool,
                                IVertexBuffer** ppBuffer ) override;
    EResult CreateEffectPool( IEffectPool** ppPool ) override;
    EResult CreateEffect( const CEffectDescription& Description, IEffectPool* pPool, IEffect** ppEffect ) override;
    EResult GetBackBuffer( ISurface** ppSurface ) override;
    EResult GetRenderTarget( uint32_t nIndex, ISurface** ppSurface ) override;
    EResult SetRenderTarget( uint32_t nIndex, ISurface* pSurface ) override;
    EResult GetDepthStencilSurface( ISurface** ppSurface ) override;
    EResult SetDepthStencilSurface( ISurface* pSurface ) override;
    EResult DrawPrimitive( EPrimitive Type, uint32_t nStartVertex, uint32_t nPrimitives ) override;
    EResult DrawPrimitiveUP( EPrimitive Type, uint32_t nPrimitives, const void* pVertices, uint32_t nStride ) override;

    struct SImpl;

private:
    // Copies the picture of the bound read framebuffer into the window.
    void ShowInWindow( int nWidth, int nHeight );
    // Whether the back buffer holds the picture presented last time this
    // was asked.
    bool SameAsLastPresented( int nWidth, int nHeight );

    CGLDevice( std::unique_ptr<IGLContext> pContext, uint32_t nWidth, uint32_t nHeight );
    bool Initialise( std::string& Error );
    // From memory (pData), from a GL buffer from its vertex nStartVertex on,
    // or, with an index buffer, through its indices from nStartVertex on.
    EResult Draw( EPrimitive Type, uint32_t nPrimitives, const void* pData, uint32_t nStride, uint32_t nBuffer,
                  uint32_t nStartVertex, uint32_t nIndexBuffer = 0 );

    std::unique_ptr<IGLContext> _pContext;
    std::unique_ptr<SImpl> _pImpl;
    // Whether this frame has handed a scene to the renderer before the
    // present.
    bool _bFlushedEarly = false;
    friend class CGLEffect;
};

// The device on an application window (a context of its own on it) that
// may be destroyed before the device: GetWindow answers the window while it
// exists, then null, and frames are no longer shown. A size of 0 takes the
// window's client size (windowed mode).
CGLDevice* CreateWindowDevice( std::function<SDL_Window*()> GetWindow, uint32_t nWidth, uint32_t nHeight,
                               std::string& Error );
// The device on a window of its own (tools and tests); the window closes
// with the device.
CGLDevice* CreateDeviceWithWindow( const char* pTitle, uint32_t nWidth, uint32_t nHeight, std::string& Error );
} // namespace render

#endif
