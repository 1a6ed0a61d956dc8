#ifndef PALANDRY_PLATFORM_RENDER_RENDERDEVICE_H
#define PALANDRY_PLATFORM_RENDER_RENDERDEVICE_H

// The rendering device the graphics core draws with. Its semantics are
// Direct3D 9's: render states with Direct3D's defaults, texture stages,
// fixed-function lighting and material, alpha test, flexible vertex formats,
// row-major matrices with row vectors on the left, clipped clears,
// viewports, render targets, a lockable back buffer kept between frames,
// a gamma ramp applied at present, lost devices and resets. Two
// implementations exist: OpenGL 3.3 core (gldevice.h) and a recording
// stand-in for tests (recordingdevice.h). Nothing here names OpenGL.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/graphicstypes.h"

namespace render
{
enum EResult : int
{
    OK = 0,
    ERR_DEVICELOST,
    ERR_DEVICENOTRESET,
    ERR_INVALIDCALL,
    ERR_OUTOFMEMORY,
    ERR_NOTAVAILABLE,
    ERR_DRIVERINTERNALERROR,
};
inline bool Succeeded( EResult r ) { return r == OK; }
const char* ResultName( EResult r );
const char* ResultDescription( EResult r );

enum ERenderState : int
{
    RS_ZENABLE,
    RS_FILLMODE,
    RS_ZWRITEENABLE,
    RS_ALPHATESTENABLE,
    RS_SRCBLEND,
    RS_DESTBLEND,
    RS_CULLMODE,
    RS_ZFUNC,
    RS_ALPHAREF,
    RS_ALPHAFUNC,
    RS_DITHERENABLE,
    RS_ALPHABLENDENABLE,
    RS_SPECULARENABLE,
    RS_LIGHTING,
    RS_AMBIENT,
    RS_TEXTUREFACTOR,
    RS_SCISSORTESTENABLE,
    RS_NORMALIZENORMALS,
    RS_COLORVERTEX,
    RS_VERTEXBLEND,
    RS_INDEXEDVERTEXBLENDENABLE,
    RS_COUNT
};

enum EFillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum ECull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum EBlend : uint32_t
{
    BLEND_ZERO = 1, BLEND_ONE, BLEND_SRCCOLOR, BLEND_INVSRCCOLOR, BLEND_SRCALPHA, BLEND_INVSRCALPHA,
    BLEND_DESTALPHA, BLEND_INVDESTALPHA, BLEND_DESTCOLOR, BLEND_INVDESTCOLOR
};
// Vertex blending: the number of weights a vertex gives; one more matrix
// than weights blends it, the last weight being 1 minus the others. With
// indexed blending on, the vertex names its matrices (FVF_BLENDINDEXED).
enum EVertexBlend : uint32_t { VBF_DISABLE = 0, VBF_1WEIGHTS = 1, VBF_2WEIGHTS = 2, VBF_3WEIGHTS = 3 };
enum ECmp : uint32_t
{
    CMP_NEVER = 1, CMP_LESS, CMP_EQUAL, CMP_LESSEQUAL, CMP_GREATER, CMP_NOTEQUAL, CMP_GREATEREQUAL, CMP_ALWAYS
};

enum ETextureStageState : int
{
    TSS_COLOROP, TSS_COLORARG1, TSS_COLORARG2, TSS_ALPHAOP, TSS_ALPHAARG1, TSS_ALPHAARG2, TSS_TEXCOORDINDEX,
    TSS_TEXTURETRANSFORMFLAGS, TSS_COUNT
};
enum ETextureOp : uint32_t
{
    TOP_DISABLE = 1, TOP_SELECTARG1, TOP_SELECTARG2, TOP_MODULATE, TOP_MODULATE2X, TOP_MODULATE4X, TOP_ADD
};
enum ETextureArg : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4 };
// Texture coordinates generated from the camera-space position, as Direct3D's
// D3DTSS_TCI_CAMERASPACEPOSITION; the transform flags then say how many
// components the texture matrix yields and whether they are projected.
const uint32_t TCI_PASSTHRU = 0;
const uint32_t TCI_CAMERASPACEPOSITION = 0x20000;
const uint32_t TTFF_DISABLE = 0, TTFF_COUNT3 = 3, TTFF_COUNT4 = 4, TTFF_PROJECTED = 256;

// The mip filter says how a minified texture picks among its levels: none
// reads level 0 only (Direct3D's default), point the nearest level, linear
// blends the two nearest. Anisotropic filtering is linear on this device
// (Direct3D's default anisotropy of 1).
enum ESamplerState : int { SAMP_MINFILTER, SAMP_MAGFILTER, SAMP_ADDRESSU, SAMP_ADDRESSV, SAMP_MIPFILTER, SAMP_COUNT };
enum ETextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2, TEXF_ANISOTROPIC = 3 };
enum ETextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_CLAMP = 3 };

// The world matrices of vertex blending: TS_WORLDMATRIX( 0 ) is TS_WORLD.
const int MAX_WORLD_MATRICES = 32;
enum ETransform : int
{
    TS_WORLD, TS_VIEW, TS_PROJECTION, TS_TEXTURE0, TS_TEXTURE1,
    TS_WORLD1,
    TS_COUNT = TS_WORLD1 + MAX_WORLD_MATRICES - 1
};
inline ETransform TS_WORLDMATRIX( int n )
{
    return n == 0 ? TS_WORLD : n > 0 && n < MAX_WORLD_MATRICES ? ETransform( TS_WORLD1 + n - 1 ) : TS_COUNT;
}

const uint32_t CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4;

// Flexible vertex formats.
const uint32_t FVF_XYZ = 0x002, FVF_NORMAL = 0x010, FVF_DIFFUSE = 0x040, FVF_SPECULAR = 0x080, FVF_TEX1 = 0x100,
               FVF_TEX2 = 0x200;
// Right after the position: three float blend weights and four bytes
// naming the world matrices they weigh (Direct3D's XYZB4 with its last
// beta as UBYTE4).
const uint32_t FVF_BLENDINDEXED = 0x1000;
int VertexSize( uint32_t nFVF );

enum EPrimitive : int { PT_POINTLIST = 1, PT_LINELIST, PT_LINESTRIP, PT_TRIANGLELIST, PT_TRIANGLESTRIP, PT_TRIANGLEFAN };
int VertexCount( EPrimitive Type, int nPrimitives );

enum EFormat : int { FMT_UNKNOWN = 0, FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5,
                     FMT_A2R10G10B10, FMT_R8G8B8, FMT_D16 };
const uint32_t USAGE_RENDERTARGET = 1, USAGE_WRITEONLY = 8;
enum EPool : int { POOL_DEFAULT, POOL_MANAGED, POOL_SYSTEMMEM };

struct SColorValue
{
    float r = 0, g = 0, b = 0, a = 0;
};

enum ELightType : int { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

struct SLight
{
    int Type = LIGHT_SPOT;
    SColorValue Diffuse, Specular, Ambient;
    CVector3 Position, Direction;
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};

struct SMaterial
{
    SColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

struct SViewport
{
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0.0f, MaxZ = 1.0f;
};

struct SRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SLockedRect
{
    int nPitch = 0;
    void* pBits = nullptr;
};

struct SGammaRamp
{
    uint16_t red[256], green[256], blue[256];
};

struct SPresentParameters
{
    uint32_t BackBufferWidth = 0, BackBufferHeight = 0;
    EFormat BackBufferFormat = FMT_A8R8G8B8;
    bool Windowed = true;
    bool EnableAutoDepthStencil = true;
    EFormat AutoDepthStencilFormat = FMT_D16;
    bool LockableBackBuffer = true;
    uint32_t RefreshRate = 0;
};

// A display mode of the adapter, in 32-bit colour; a rate of 0 is the
// display's default.
struct SDisplayMode
{
    uint32_t Width = 0, Height = 0, RefreshRate = 0;
};

struct SCaps
{
    uint32_t nPixelShaderMajor = 0, nPixelShaderMinor = 0;
    uint32_t nMaxActiveLights = 8;
    uint32_t nMaxTextureSize = 4096;
    // Matrices that blend one vertex, and the highest matrix index a vertex
    // may name; 0 when the device cannot blend.
    uint32_t nMaxVertexBlendMatrices = 0;
    uint32_t nMaxVertexBlendMatrixIndex = 0;
};

class IUnknownLike
{
public:
    virtual ~IUnknownLike() {}
    void AddRef() { ++_nRefs; }
    // Deletes the object when the last reference goes; returns what remains.
    int Release()
    {
        const int nLeft = --_nRefs;
        if ( nLeft == 0 )
            delete this;
        return nLeft;
    }
    int GetRefCount() const { return _nRefs; }

private:
    int _nRefs = 1;
};

// A 2D picture: a level of a texture, a render target, a depth surface or
// the back buffer. Pixels are 32-bit ARGB in memory order B, G, R, A.
class ISurface : public IUnknownLike
{
public:
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual EFormat GetFormat() const = 0;
    virtual EResult LockRect( SLockedRect& Locked, const SRect* pRect, bool bReadOnly ) = 0;
    virtual EResult UnlockRect() = 0;
};

class ITexture : public IUnknownLike
{
public:
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetLevelCount() const = 0;
    virtual EResult LockRect( uint32_t nLevel, SLockedRect& Locked, bool bReadOnly ) = 0;
    virtual EResult UnlockRect( uint32_t nLevel ) = 0;
    // A new reference to the level's surface.
    virtual EResult GetSurfaceLevel( uint32_t nLevel, ISurface** ppSurface ) = 0;
};

class IVertexBuffer : public IUnknownLike
{
public:
    virtual uint32_t GetSize() const = 0;
    virtual uint32_t GetFVF() const = 0;
    virtual EResult Lock( uint32_t nOffset, uint32_t nSize, void** ppData ) = 0;
    virtual EResult Unlock() = 0;
};

class IEffectPool : public IUnknownLike
{
};

// An effect of our own format (effectfile.h) made for the device: techniques
// of passes, parameters by name; parameters of a shared pool are common to
// every effect made in it.
class IEffect : public IUnknownLike
{
public:
    virtual EResult SetTechnique( const char* pName ) = 0;
    virtual std::string GetCurrentTechnique() const = 0;
    virtual EResult ValidateTechnique( const char* pName ) = 0;
    // The first technique at or after pStart (null: the first) that is valid.
    virtual EResult FindNextValidTechnique( const char* pStart, std::string& Result ) = 0;
    virtual EResult SetMatrix( const char* pName, const CMatrix& m ) = 0;
    virtual EResult SetVector( const char* pName, const CVector4& v ) = 0;
    virtual EResult SetFloat( const char* pName, float f ) = 0;
    virtual EResult SetTexture( const char* pName, ITexture* pTexture ) = 0;
    // Whether a program of the effect uses a parameter of that name.
    virtual bool HasParameter( const char* pName ) = 0;
    virtual EResult Begin( uint32_t* pPasses, uint32_t nFlags ) = 0;
    virtual EResult BeginPass( uint32_t nPass ) = 0;
    virtual EResult CommitChanges() = 0;
    virtual EResult EndPass() = 0;
    virtual EResult End() = 0;
    virtual EResult OnLostDevice() = 0;
    virtual EResult OnResetDevice() = 0;
};

class CEffectDescription;

class IRenderDevice : public IUnknownLike
{
public:
    // A number no other device of this process has had: what a holder of
    // the device's resources compares to tell a new device from one made
    // again at the same address.
    uint64_t GetIdentity() const { return _nIdentity; }

    virtual EResult TestCooperativeLevel() = 0;
    virtual EResult GetPresentParameters( SPresentParameters& Parameters ) = 0;
    virtual EResult Reset( const SPresentParameters& Parameters ) = 0;
    virtual EResult GetDisplayMode( uint32_t& nWidth, uint32_t& nHeight, EFormat& Format ) = 0;
    virtual void GetDeviceCaps( SCaps& Caps ) = 0;
    // The modes the adapter that shows the device's frames offers (none
    // for a device without a display).
    virtual void EnumAdapterModes( std::vector<SDisplayMode>& Modes ) = 0;
    virtual EResult CheckRenderTargetFormat( EFormat Format ) = 0;

    virtual EResult BeginScene() = 0;
    virtual EResult EndScene() = 0;
    virtual EResult Present() = 0;
    virtual EResult Clear( uint32_t nRects, const SRect* pRects, uint32_t nFlags, uint32_t nColor, float fZ,
                           uint32_t nStencil ) = 0;

    virtual EResult SetViewport( const SViewport& Viewport ) = 0;
    virtual EResult GetViewport( SViewport& Viewport ) = 0;
    virtual EResult SetScissorRect( const SRect& Rect ) = 0;
    virtual EResult GetScissorRect( SRect& Rect ) = 0;
    virtual EResult SetTransform( ETransform State, const CMatrix& m ) = 0;
    virtual EResult GetTransform( ETransform State, CMatrix& m ) = 0;
    virtual EResult SetRenderState( ERenderState State, uint32_t nValue ) = 0;
    virtual EResult GetRenderState( ERenderState State, uint32_t& nValue ) = 0;
    virtual EResult SetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t nValue ) = 0;
    virtual EResult GetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t& nValue ) = 0;
    virtual EResult SetSamplerState( uint32_t nSampler, ESamplerState State, uint32_t nValue ) = 0;
    virtual EResult SetTexture( uint32_t nStage, ITexture* pTexture ) = 0;
    virtual EResult SetLight( uint32_t nIndex, const SLight& Light ) = 0;
    virtual EResult LightEnable( uint32_t nIndex, bool bEnable ) = 0;
    virtual EResult SetMaterial( const SMaterial& Material ) = 0;

    virtual EResult CreateTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage,
                                   EFormat Format, EPool Pool, ITexture** ppTexture ) = 0;
    virtual EResult CreateDepthStencilSurface( uint32_t nWidth, uint32_t nHeight, EFormat Format,
                                               ISurface** ppSurface ) = 0;
    virtual EResult CreateVertexBuffer( uint32_t nLength, uint32_t nUsage, uint32_t nFVF, EPool Pool,
                                        IVertexBuffer** ppBuffer ) = 0;
    virtual EResult CreateEffectPool( IEffectPool** ppPool ) = 0;
    virtual EResult CreateEffect( const CEffectDescription& Description, IEffectPool* pPool, IEffect** ppEffect ) = 0;

    virtual EResult GetBackBuffer( ISurface** ppSurface ) = 0;
    virtual EResult GetRenderTarget( uint32_t nIndex, ISurface** ppSurface ) = 0;
    virtual EResult SetRenderTarget( uint32_t nIndex, ISurface* pSurface ) = 0;
    virtual EResult GetDepthStencilSurface( ISurface** ppSurface ) = 0;
    virtual EResult SetDepthStencilSurface( ISurface* pSurface ) = 0;

    virtual EResult SetStreamSource( IVertexBuffer* pBuffer, uint32_t nStride ) = 0;
    virtual EResult SetFVF( uint32_t nFVF ) = 0;
    virtual EResult DrawPrimitive( EPrimitive Type, uint32_t nStartVertex, uint32_t nPrimitives ) = 0;
    virtual EResult DrawPrimitiveUP( EPrimitive Type, uint32_t nPrimitives, const void* pVertices,
                                     uint32_t nStride ) = 0;

    virtual void SetGammaRamp( const SGammaRamp& Ramp ) = 0;
    virtual void GetGammaRamp( SGammaRamp& Ramp ) = 0;

    // Kept pictures. While marking is on, every draw marks the pixels it
    // writes in the current depth surface; turning it on clears the marks.
    // DrawKeptPicture lays a picture drawn before (a render target of the
    // current target's size and the depth surface drawn with it, marked)
    // over the current target, within the viewport: on the pixels marked,
    // or, whole, every pixel with its marks. The current depth buffer holds
    // the picture's depth afterwards, within the viewport. After a whole
    // picture, DrawUnder( n ) with n = 1, 2, ... lets the following draws
    // write only pixels that neither the picture nor the draws of a smaller
    // n wrote (their own earlier pixels they may write again), so that what
    // lay under the picture is drawn after it, nearest first; 0 ends that. A
    // device that cannot says ERR_NOTAVAILABLE, and the caller draws the
    // picture's contents again instead.
    virtual EResult MarkDrawnPixels( bool /*bOn*/ ) { return ERR_NOTAVAILABLE; }
    virtual EResult DrawKeptPicture( ISurface* /*pColour*/, ISurface* /*pDepth*/, bool /*bWhole*/ )
    {
        return ERR_NOTAVAILABLE;
    }
    virtual EResult DrawUnder( int /*nLayer*/ ) { return ERR_NOTAVAILABLE; }
    // Lays a picture drawn before (a render target) over the current target
    // as one flat four-cornered surface, within the viewport: the corners
    // in clip space (x, y, z, w, as the transforms give them, each in front
    // of the eye) with the picture's coordinates there (0 to 1 across, 0 to
    // 1 from the top), in perspective, each pixel from the picture's
    // nearest pixel. The picture is a covering one (see KeepCoverage): its
    // alpha says what of the target shows through it, and past its edges
    // all of it does. Neither depth nor marks.
    virtual EResult DrawPictureQuad( ISurface* /*pColour*/, const float /*Corners*/[4][6] )
    {
        return ERR_NOTAVAILABLE;
    }
    // The pixels the first layer drew under a kept picture, as counted in
    // the last frame shown that drew under one, or -1 when not known.
    virtual int64_t GetPixelsUnderLastPicture() const { return -1; }
    // Programs the device made for drawing states (and the one that lays
    // kept pictures) lets go when no draw of the last nPresents presents
    // used them (made again when a draw needs them), so that what only a
    // screen left behind drew gives its memory back; answers how many went.
    virtual size_t ReleaseProgramsUnusedFor( uint32_t /*nPresents*/ ) { return 0; }
    // Pictures laid over others. While coverage is kept, every draw also
    // keeps in the target's alpha what of the pixels that will lie under
    // the target still shows through it, so that the target, started as
    // (0, 0, 0) with an alpha of 1 and laid with LayCoveringPicture, gives
    // the pixels the draws would have given straight over what it is laid
    // on (within a level of rounding). LayCoveringPicture lays such a
    // picture (a render target of the current target's size) over the
    // current target within the viewport, only inside the rectangles when
    // some are given (apart from one another). A device that cannot says
    // ERR_NOTAVAILABLE.
    virtual EResult KeepCoverage( bool /*bOn*/ ) { return ERR_NOTAVAILABLE; }
    virtual EResult LayCoveringPicture( ISurface* /*pColour*/, const SRect* /*pRects*/, uint32_t /*nRects*/ )
    {
        return ERR_NOTAVAILABLE;
    }
    // The same for a picture of part of the target only: its top left
    // nWidth x nHeight pixels laid with their corner on the target's pixel
    // (nLeft, nTop), within the viewport.
    virtual EResult LayCoveringPictureAt( ISurface* /*pColour*/, int32_t /*nLeft*/, int32_t /*nTop*/,
                                          uint32_t /*nWidth*/, uint32_t /*nHeight*/ )
    {
        return ERR_NOTAVAILABLE;
    }

private:
    static uint64_t NextIdentity();
    const uint64_t _nIdentity = NextIdentity();
};

// Direct3D's default value of a render state (what a new or reset device
// holds).
uint32_t DefaultRenderState( ERenderState State );
// The name of a render state without its "RS_" (empty for none).
const char* RenderStateName( ERenderState State );
uint32_t DefaultTextureStageState( uint32_t nStage, ETextureStageState State );
// Presents that showed nothing new. While watching is on (the program's
// own loop turns it on once nobody has touched its window for a moment), a
// device that can compares each picture it presents with the one before,
// reading it back, and counts the presents in a row that showed the same
// picture; any other picture, and turning watching off, set the count to 0.
void WatchUnchangedPresents( bool bOn );
bool IsWatchingUnchangedPresents();
int GetUnchangedPresents();
// For devices: one present counted, the same picture as the last or not.
void CountPresent( bool bUnchanged );
// Frames shown in a window: a device calls NoteShownPresent right after the
// window's swap returned, and every listener hears the time. Listeners are
// added, called and removed on the thread that presents; Add answers the
// number that removes it.
typedef std::chrono::steady_clock TPresentClock;
int AddPresentListener( std::function<void( TPresentClock::time_point )> Listener );
void RemovePresentListener( int nListener );
void NoteShownPresent();

} // namespace render

#endif
