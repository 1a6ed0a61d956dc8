#ifndef PALANDRY_PLATFORM_RENDER_RECORDINGDEVICE_H
#define PALANDRY_PLATFORM_RENDER_RECORDINGDEVICE_H

// A device for tests: it keeps every state as a real device does, clears
// into a back buffer in memory (clipped by the viewport, the rectangles and
// the scissor test), records every call as one line of text, and can be
// told to report a lost device, to refuse resets and to lack features.

#include <string>
#include <vector>

#include "platform/render/devicebase.h"

namespace render
{
class CRecordingDevice : public CDeviceBase
{
public:
    CRecordingDevice( uint32_t nWidth, uint32_t nHeight );
    ~CRecordingDevice() override;

    // Test controls.
    void LoseDevice( bool bResettable ) { _Cooperative = bResettable ? ERR_DEVICENOTRESET : ERR_DEVICELOST; }
    void MakeResettable() { _Cooperative = ERR_DEVICENOTRESET; }
    void FailResets( int nCount ) { _nFailingResets = nCount; }
    void SetPixelShaderVersion( uint32_t nMajor, uint32_t nMinor )
    {
        _Caps.nPixelShaderMajor = nMajor;
        _Caps.nPixelShaderMinor = nMinor;
    }
    void FailEffects( bool b ) { _bFailEffects = b; }
    std::vector<std::string>& GetLog() { return _Log; }
    // The lines of the log that start with the prefix.
    std::vector<std::string> Calls( const std::string& Prefix ) const;
    CMemorySurface* GetBackBufferSurface() { return _pBackBuffer; }
    int GetPresentCount() const { return _nPresents; }
    int GetDrawCount() const { return _nDraws; }

    EResult TestCooperativeLevel() override;
    EResult Reset( const SPresentParameters& Parameters ) override;
    EResult BeginScene() override;
    EResult EndScene() override;
    EResult Present() override;
    EResult Clear( uint32_t nRects, const SRect* pRects, uint32_t nFlags, uint32_t nColor, float fZ,
                   uint32_t nStencil ) override;
    EResult SetRenderState( ERenderState State, uint32_t nValue ) override;
    EResult SetTexture( uint32_t nStage, ITexture* pTexture ) override;
    EResult SetTransform( ETransform State, const CMatrix& m ) override;
    EResult SetLight( uint32_t nIndex, const SLight& Light ) override;
    EResult LightEnable( uint32_t nIndex, bool bEnable ) override;
    EResult SetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t nValue ) override;
    EResult CreateTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage, EFormat Format,
                           EPool Pool, ITexture** ppTexture ) override;
    EResult CreateDepthStencilSurface( uint32_t nWidth, uint32_t nHeight, EFormat Format,
                                       ISurface** ppSurface ) override;
    EResult CreateEffect( const CEffectDescription& Description, IEffectPool* pPool, IEffect** ppEffect ) override;
    EResult GetBackBuffer( ISurface** ppSurface ) override;
    EResult GetRenderTarget( uint32_t nIndex, ISurface** ppSurface ) override;
    EResult SetRenderTarget( uint32_t nIndex, ISurface* pSurface ) override;
    EResult GetDepthStencilSurface( ISurface** ppSurface ) override;
    EResult SetDepthStencilSurface( ISurface* pSurface ) override;
    EResult DrawPrimitive( EPrimitive Type, uint32_t nStartVertex, uint32_t nPrimitives ) override;
    EResult DrawPrimitiveUP( EPrimitive Type, uint32_t nPrimitives, const void* pVertices, uint32_t nStride ) override;
    void SetGammaRamp( const SGammaRamp& Ramp ) override;

    void Record( const std::string& Line ) { _Log.push_back( Line ); }

private:
    std::vector<std::string> _Log;
    EResult _Cooperative = OK;
    int _nFailingResets = 0;
    bool _bFailEffects = false;
    int _nPresents = 0;
    int _nDraws = 0;
    CMemorySurface* _pBackBuffer;
    ISurface* _pRenderTarget;
    ISurface* _pDepth;
};
} // namespace render

#endif
