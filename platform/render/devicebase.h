/*
 * Gives the devices a common store of arrays indexed by the state enums: the virtual setters write
 * it, and a derived device reads the protected members directly when it draws. Calls such as
 * GetRenderState check their index and report a bad one, while const accessors such as GetState
 * index straight into the arrays. Textures and the stream are owned through one reference each;
 * the pointer GetBoundTexture hands out carries none.
 */
#ifndef PALANDRY_PLATFORM_RENDER_DEVICEBASE_H
#define PALANDRY_PLATFORM_RENDER_DEVICEBASE_H

// The state every device keeps the Direct3D way: render, texture-stage and
// sampler states (Direct3D's defaults, set again by a reset), transforms,
// lights, material, viewport, scissor rectangle, bound textures and the
// vertex stream. The devices derive from it and add what they draw with.

#include <array>
#include <utility>
#include <vector>

#include "platform/render/memorysurface.h"

namespace render
{
const uint32_t MAX_STAGES = 8;
// Draw in CGLDevice loops over eight lights and sends uniform arrays of eight, so a change here
// must be made there as well.
const uint32_t MAX_LIGHTS = 8;

class CDeviceBase : public IRenderDevice
{
public:
    CDeviceBase( uint32_t nWidth, uint32_t nHeight );
    ~CDeviceBase() override;

    EResult GetPresentParameters( SPresentParameters& Parameters ) override;
    EResult GetDisplayMode( uint32_t& nWidth, uint32_t& nHeight, EFormat& Format ) override;
    void GetDeviceCaps( SCaps& Caps ) override { Caps = _Caps; }
    void EnumAdapterModes( std::vector<SDisplayMode>& Modes ) override { Modes = _AdapterModes; }
    // The modes the device reports (its maker knows the display).
    void SetAdapterModes( std::vector<SDisplayMode> Modes ) { _AdapterModes = std::move( Modes ); }
    EResult CheckRenderTargetFormat( EFormat Format ) override;

    EResult SetViewport( const SViewport& Viewport ) override;
    EResult GetViewport( SViewport& Viewport ) override;
    EResult SetScissorRect( const SRect& Rect ) override;
    EResult GetScissorRect( SRect& Rect ) override;
    EResult SetTransform( ETransform State, const CMatrix& m ) override;
    EResult GetTransform( ETransform State, CMatrix& m ) override;
    EResult SetRenderState( ERenderState State, uint32_t nValue ) override;
    EResult GetRenderState( ERenderState State, uint32_t& nValue ) override;
    EResult SetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t nValue ) override;
    EResult GetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t& nValue ) override;
    EResult SetSamplerState( uint32_t nSampler, ESamplerState State, uint32_t nValue ) override;
    EResult SetTexture( uint32_t nStage, ITexture* pTexture ) override;
    EResult SetLight( uint32_t nIndex, const SLight& Light ) override;
    EResult LightEnable( uint32_t nIndex, bool bEnable ) override;
    EResult SetMaterial( const SMaterial& Material ) override;
    EResult CreateVertexBuffer( uint32_t nLength, uint32_t nUsage, uint32_t nFVF, EPool Pool,
                                IVertexBuffer** ppBuffer ) override;
    EResult CreateEffectPool( IEffectPool** ppPool ) override;
    EResult SetStreamSource( IVertexBuffer* pBuffer, uint32_t nStride ) override;
    EResult SetFVF( uint32_t nFVF ) override;
    void SetGammaRamp( const SGammaRamp& Ramp ) override;
    void GetGammaRamp( SGammaRamp& Ramp ) override { Ramp = _Gamma; }

    // No range check: State must lie in 0..RS_COUNT - 1. The accessors that follow likewise need a
    // stage, sampler or light number below its maximum, IsLightEnabled excepted, which answers
    // false.
    uint32_t GetState( ERenderState State ) const { return _RenderStates[State]; }
    uint32_t GetStageState( uint32_t nStage, ETextureStageState State ) const { return _StageStates[nStage][State]; }
    uint32_t GetSamplerState( uint32_t nSampler, ESamplerState State ) const { return _SamplerStates[nSampler][State]; }
    bool IsLightEnabled( uint32_t n ) const { return n < MAX_LIGHTS && _LightEnabled[n]; }
    const SLight& GetLightRecord( uint32_t n ) const { return _Lights[n]; }
    // Borrowed: a caller that keeps the pointer past the next bind or reset must AddRef it.
    ITexture* GetBoundTexture( uint32_t nStage ) const { return _Textures[nStage]; }

protected:
    // Back to Direct3D's defaults: what a new or reset device holds.
    void ResetState();
    // DrawPrimitive in CGLDevice checks this count against the buffer's size, and an open scene's
    // Draw returns OK without drawing when it is 0.
    uint32_t CountPrimitiveVertices( EPrimitive Type, uint32_t nPrimitives ) const
    {
        return uint32_t( VertexCount( Type, int( nPrimitives ) ) );
    }

    SPresentParameters _Parameters;
    SCaps _Caps;
    std::vector<SDisplayMode> _AdapterModes;
    std::array<uint32_t, RS_COUNT> _RenderStates;
    // By stage, then state. CGLDevice copies the first six states of a stage by position into its
    // program key, so their order in the enum matters.
    std::array<std::array<uint32_t, TSS_COUNT>, MAX_STAGES> _StageStates;
    std::array<std::array<uint32_t, SAMP_COUNT>, MAX_STAGES> _SamplerStates;
    std::array<CMatrix, TS_COUNT> _Transforms;
    std::array<SLight, MAX_LIGHTS> _Lights;
    std::array<bool, MAX_LIGHTS> _LightEnabled;
    SMaterial _Material;
    SViewport _Viewport;
    SRect _Scissor;
    // Each non-null entry holds one reference, given back on rebind, reset or destruction.
    std::array<ITexture*, MAX_STAGES> _Textures;
    IVertexBuffer* _pStream = nullptr;
    uint32_t _nStride = 0;
    uint32_t _nFVF = 0;
    SGammaRamp _Gamma;
    // Set and cleared by the derived device: in CGLDevice, Draw needs it true, while Reset and
    // Present refuse to run then.
    bool _bInScene = false;
};
} // namespace render

#endif
