/*
 * Records the pipeline state that a derived device reads when it draws, and hands copies of it
 * back on request. The setters that take an index refuse one outside its array and leave the
 * stored value as it was. Bound textures and the vertex stream are held by reference counts, so
 * binding, rebinding and resetting have to balance AddRef with Release. ResetState is the common
 * starting point: the constructor runs it, and a derived device can run it again on a reset or
 * before its graphics context goes.
 */
#include "platform/render/devicebase.h"

namespace render
{
// An empty pool for devices that share no effect parameters; CGLDevice overrides CreateEffectPool
// to give one that holds a parameter map.
class CEffectPoolObject : public IEffectPool
{
};

CDeviceBase::CDeviceBase( uint32_t nWidth, uint32_t nHeight )
{
    _Parameters.BackBufferWidth = nWidth;
    _Parameters.BackBufferHeight = nHeight;
    _Caps.nPixelShaderMajor = 3;
    _Caps.nPixelShaderMinor = 0;
    // The array starts with indeterminate pointers, and ResetState releases whatever is not null,
    // so the slots must be nulled before it runs.
    _Textures.fill( nullptr );
    // An identity ramp: 257 spreads 0..255 over the 16-bit range, so 128 becomes 32896 and 255
    // becomes 65535, with no overflow.
    for ( int i = 0; i < 256; ++i )
        _Gamma.red[i] = _Gamma.green[i] = _Gamma.blue[i] = uint16_t( i * 257 );
    ResetState();
}

CDeviceBase::~CDeviceBase()
{
    for ( ITexture*& pTexture : _Textures )
        if ( pTexture )
            pTexture->Release();
    if ( _pStream )
        _pStream->Release();
}

// Leaves _Parameters, _Caps, the gamma ramp and _bInScene alone. The viewport and scissor sizes
// come from _Parameters, so a reset must store the new ones first.
void CDeviceBase::ResetState()
{
    for ( int i = 0; i < RS_COUNT; ++i )
        _RenderStates[i] = DefaultRenderState( ERenderState( i ) );
    for ( uint32_t s = 0; s < MAX_STAGES; ++s )
    {
        for ( int i = 0; i < TSS_COUNT; ++i )
            _StageStates[s][i] = DefaultTextureStageState( s, ETextureStageState( i ) );
        _SamplerStates[s] = { TEXF_POINT, TEXF_POINT, TADDRESS_WRAP, TADDRESS_WRAP, TEXF_NONE };
    }
    for ( CMatrix& m : _Transforms )
        m.SetIdentity();
    _Lights.fill( SLight() );
    // A light enabled without a SetLight therefore shines white along +z.
    for ( SLight& Light : _Lights )
    {
        Light.Type = LIGHT_DIRECTIONAL;
        Light.Diffuse = { 1, 1, 1, 0 };
        Light.Direction = { 0, 0, 1 };
    }
    _LightEnabled.fill( false );
    _Material = SMaterial();
    _Viewport = { 0, 0, _Parameters.BackBufferWidth, _Parameters.BackBufferHeight, 0.0f, 1.0f };
    _Scissor = { 0, 0, int32_t( _Parameters.BackBufferWidth ), int32_t( _Parameters.BackBufferHeight ) };
    // Nulled after the release, as another reset or the destructor may follow and would release
    // the texture again.
    for ( ITexture*& pTexture : _Textures )
        if ( pTexture )
        {
            pTexture->Release();
            pTexture = nullptr;
        }
    if ( _pStream )
        _pStream->Release();
    _pStream = nullptr;
    _nStride = 0;
    _nFVF = 0;
}

EResult CDeviceBase::GetPresentParameters( SPresentParameters& Parameters )
{
    Parameters = _Parameters;
    return OK;
}

EResult CDeviceBase::GetDisplayMode( uint32_t& nWidth, uint32_t& nHeight, EFormat& Format )
{
    nWidth = _Parameters.BackBufferWidth;
    nHeight = _Parameters.BackBufferHeight;
    Format = FMT_X8R8G8B8;
    return OK;
}

EResult CDeviceBase::CheckRenderTargetFormat( EFormat Format )
{
    return Format == FMT_A8R8G8B8 || Format == FMT_X8R8G8B8 ? OK : ERR_NOTAVAILABLE;
}

EResult CDeviceBase::SetViewport( const SViewport& Viewport )
{
    // An empty viewport is refused and the old one stays in force.
    if ( Viewport.Width == 0 || Viewport.Height == 0 )
        return ERR_INVALIDCALL;
    _Viewport = Viewport;
    return OK;
}

EResult CDeviceBase::GetViewport( SViewport& Viewport )
{
    Viewport = _Viewport;
    return OK;
}

EResult CDeviceBase::SetScissorRect( const SRect& Rect )
{
    _Scissor = Rect;
    return OK;
}

EResult CDeviceBase::GetScissorRect( SRect& Rect )
{
    Rect = _Scissor;
    return OK;
}

EResult CDeviceBase::SetTransform( ETransform State, const CMatrix& m )
{
    if ( State < 0 || State >= TS_COUNT )
        return ERR_INVALIDCALL;
    _Transforms[State] = m;
    return OK;
}

EResult CDeviceBase::GetTransform( ETransform State, CMatrix& m )
{
    if ( State < 0 || State >= TS_COUNT )
        return ERR_INVALIDCALL;
    m = _Transforms[State];
    return OK;
}

EResult CDeviceBase::SetRenderState( ERenderState State, uint32_t nValue )
{
    if ( State < 0 || State >= RS_COUNT )
        return ERR_INVALIDCALL;
    // Kept as a raw number; the drawing code gives it its meaning, as BlendFactor in the GL device
    // does, with GL_ONE for a number it does not know.
    _RenderStates[State] = nValue;
    return OK;
}

EResult CDeviceBase::GetRenderState( ERenderState State, uint32_t& nValue )
{
    if ( State < 0 || State >= RS_COUNT )
        return ERR_INVALIDCALL;
    nValue = _RenderStates[State];
    return OK;
}

EResult CDeviceBase::SetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t nValue )
{
    if ( nStage >= MAX_STAGES || State < 0 || State >= TSS_COUNT )
        return ERR_INVALIDCALL;
    _StageStates[nStage][State] = nValue;
    return OK;
}

EResult CDeviceBase::GetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t& nValue )
{
    if ( nStage >= MAX_STAGES || State < 0 || State >= TSS_COUNT )
        return ERR_INVALIDCALL;
    nValue = _StageStates[nStage][State];
    return OK;
}

EResult CDeviceBase::SetSamplerState( uint32_t nSampler, ESamplerState State, uint32_t nValue )
{
    if ( nSampler >= MAX_STAGES || State < 0 || State >= SAMP_COUNT )
        return ERR_INVALIDCALL;
    _SamplerStates[nSampler][State] = nValue;
    return OK;
}

EResult CDeviceBase::SetTexture( uint32_t nStage, ITexture* pTexture )
{
    if ( nStage >= MAX_STAGES )
        return ERR_INVALIDCALL;
    // The new texture is taken before the old one goes: when both are the same object and the slot
    // holds its last reference, releasing first would destroy it. Null empties the slot.
    if ( pTexture )
        pTexture->AddRef();
    if ( _Textures[nStage] )
        _Textures[nStage]->Release();
    _Textures[nStage] = pTexture;
    return OK;
}

EResult CDeviceBase::SetLight( uint32_t nIndex, const SLight& Light )
{
    if ( nIndex >= MAX_LIGHTS )
        return ERR_INVALIDCALL;
    _Lights[nIndex] = Light;
    return OK;
}

EResult CDeviceBase::LightEnable( uint32_t nIndex, bool bEnable )
{
    if ( nIndex >= MAX_LIGHTS )
        return ERR_INVALIDCALL;
    _LightEnabled[nIndex] = bEnable;
    return OK;
}

EResult CDeviceBase::SetMaterial( const SMaterial& Material )
{
    _Material = Material;
    return OK;
}

EResult CDeviceBase::CreateVertexBuffer( uint32_t nLength, uint32_t, uint32_t nFVF, EPool, IVertexBuffer** ppBuffer )
{
    // At most 64 << 20 = 67108864 bytes, that size included; on refusal *ppBuffer is not written.
    if ( !ppBuffer || nLength == 0 || nLength > ( 64u << 20 ) )
        return ERR_INVALIDCALL;
    *ppBuffer = new CMemoryVertexBuffer( nLength, nFVF );
    return OK;
}

EResult CDeviceBase::CreateEffectPool( IEffectPool** ppPool )
{
    if ( !ppPool )
        return ERR_INVALIDCALL;
    *ppPool = new CEffectPoolObject;
    return OK;
}

EResult CDeviceBase::SetStreamSource( IVertexBuffer* pBuffer, uint32_t nStride )
{
    // Same order as in SetTexture, for the same reason; null unbinds the stream.
    if ( pBuffer )
        pBuffer->AddRef();
    if ( _pStream )
        _pStream->Release();
    _pStream = pBuffer;
    _nStride = nStride;
    return OK;
}

EResult CDeviceBase::SetFVF( uint32_t nFVF )
{
    _nFVF = nFVF;
    return OK;
}

// Only stored here; CGLDevice reads the ramp in Present, so a change shows from the next present
// on.
void CDeviceBase::SetGammaRamp( const SGammaRamp& Ramp )
{
    _Gamma = Ramp;
}
} // namespace render
