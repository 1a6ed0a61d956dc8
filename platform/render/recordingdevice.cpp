/*
 * Answers device and effect calls without a graphics driver and writes them as lines into one log,
 * which effects reach through the device's Record. State setters pass their arguments on to
 * CDeviceBase, while the code here looks after the render target, the depth surface, scenes and
 * the lost-device state. Of the drawing calls only Clear changes pixels; draws are checked and
 * counted. Many calls write their line before checking anything, so a refused call can be in the
 * log too, but the Create calls and some setters write theirs only once accepted.
 */
#include "platform/render/recordingdevice.h"

#include <algorithm>

#include "platform/render/effectfile.h"

namespace render
{
namespace
{
// Runs no shader and keeps no parameter values: it knows its techniques from the description and
// reports what it is asked to do to the device's log.
class CRecordingEffect : public IEffect
{
public:
    CRecordingEffect( CRecordingDevice* pDevice, const CEffectDescription& Description )
        : _pDevice( pDevice ), _Description( Description )
    {
        // The first technique is current from the start, so Begin works without a SetTechnique
        // before it.
        if ( !_Description.GetTechniques().empty() )
            _Current = _Description.GetTechniques().front().Name;
    }
    EResult SetTechnique( const char* pName ) override
    {
        // An unknown name leaves both the current technique and the log as they were.
        if ( !pName || !_Description.FindTechnique( pName ) )
            return ERR_INVALIDCALL;
        _Current = pName;
        _pDevice->Record( std::string( "Effect.SetTechnique " ) + pName );
        return OK;
    }
    std::string GetCurrentTechnique() const override { return _Current; }
    EResult ValidateTechnique( const char* pName ) override
    {
        return pName && _Description.FindTechnique( pName ) ? OK : ERR_INVALIDCALL;
    }
    EResult FindNextValidTechnique( const char* pStart, std::string& Result ) override
    {
        // The flag is tested before it is updated, so the answer is the technique after pStart.
        // With A, B and C, null gives A, A gives B, and C or an unknown name gives
        // ERR_NOTAVAILABLE with Result untouched.
        bool bSeen = pStart == nullptr;
        for ( const SEffectTechnique& Technique : _Description.GetTechniques() )
        {
            if ( bSeen )
            {
                Result = Technique.Name;
                return OK;
            }
            bSeen = Technique.Name == pStart;
        }
        return ERR_NOTAVAILABLE;
    }
    EResult SetMatrix( const char* pName, const CMatrix& ) override
    {
        // Only the name is logged. It is not looked up in the description, so a parameter the
        // effect lacks still answers OK; HasParameter is the call that tells.
        _pDevice->Record( std::string( "Effect.SetMatrix " ) + pName );
        return OK;
    }
    EResult SetVector( const char* pName, const CVector4& ) override
    {
        _pDevice->Record( std::string( "Effect.SetVector " ) + pName );
        return OK;
    }
    EResult SetFloat( const char* pName, float ) override
    {
        _pDevice->Record( std::string( "Effect.SetFloat " ) + pName );
        return OK;
    }
    EResult SetTexture( const char* pName, ITexture* ) override
    {
        _pDevice->Record( std::string( "Effect.SetTexture " ) + pName );
        return OK;
    }
    bool HasParameter( const char* pName ) override { return pName && _Description.DeclaresParameter( pName ); }
    EResult Begin( uint32_t* pPasses, uint32_t ) override
    {
        const SEffectTechnique* pTechnique = _Description.FindTechnique( _Current );
        // The pass count is written on failure too, as 0, so a caller looping over the passes does
        // nothing.
        if ( pPasses )
            *pPasses = pTechnique ? uint32_t( pTechnique->Passes.size() ) : 0;
        _pDevice->Record( "Effect.Begin" );
        return pTechnique ? OK : ERR_INVALIDCALL;
    }
    EResult BeginPass( uint32_t nPass ) override
    {
        _pDevice->Record( "Effect.BeginPass " + std::to_string( nPass ) );
        return OK;
    }
    // Leaves no line in the log, so a test cannot count these calls there.
    EResult CommitChanges() override { return OK; }
    EResult EndPass() override
    {
        _pDevice->Record( "Effect.EndPass" );
        return OK;
    }
    EResult End() override
    {
        _pDevice->Record( "Effect.End" );
        return OK;
    }
    EResult OnLostDevice() override
    {
        _pDevice->Record( "Effect.OnLostDevice" );
        return OK;
    }
    EResult OnResetDevice() override
    {
        _pDevice->Record( "Effect.OnResetDevice" );
        return OK;
    }

private:
    // Not a counted reference: the device must outlive the effects made from it, since nearly
    // every call writes to its log.
    CRecordingDevice* _pDevice;
    // A copy, so the effect does not depend on the description the caller passed in.
    CEffectDescription _Description;
    std::string _Current;
};
} // namespace

CRecordingDevice::CRecordingDevice( uint32_t nWidth, uint32_t nHeight ) : CDeviceBase( nWidth, nHeight )
{
    _pBackBuffer = new CMemorySurface( nWidth, nHeight, FMT_A8R8G8B8 );
    // The back buffer now has two references, one for each pointer. SetRenderTarget can then
    // release the old target without deleting the back buffer, and the destructor releases both.
    _pBackBuffer->AddRef();
    _pRenderTarget = _pBackBuffer;
    _pDepth = new CMemorySurface( nWidth, nHeight, FMT_D16 );
}

CRecordingDevice::~CRecordingDevice()
{
    _pRenderTarget->Release();
    _pBackBuffer->Release();
    if ( _pDepth )
        _pDepth->Release();
}

std::vector<std::string> CRecordingDevice::Calls( const std::string& Prefix ) const
{
    std::vector<std::string> Result;
    // A line shorter than the prefix does not match, and an empty prefix matches them all.
    // "SetTexture" also finds the SetTextureStageState lines; "SetTexture " with its space does
    // not.
    for ( const std::string& Line : _Log )
        if ( Line.compare( 0, Prefix.size(), Prefix ) == 0 )
            Result.push_back( Line );
    return Result;
}

EResult CRecordingDevice::TestCooperativeLevel()
{
    Record( "TestCooperativeLevel" );
    return _Cooperative;
}

EResult CRecordingDevice::Reset( const SPresentParameters& Parameters )
{
    Record( "Reset" );
    // ERR_DEVICENOTRESET does not stop a reset; a lost device or a pending refusal does. After
    // FailResets( 2 ) on a resettable device, two calls answer ERR_DEVICELOST and the third
    // succeeds. A call refused because the device is lost uses up one of the count as well.
    if ( _Cooperative == ERR_DEVICELOST || _nFailingResets > 0 )
    {
        if ( _nFailingResets > 0 )
            --_nFailingResets;
        return ERR_DEVICELOST;
    }
    _Parameters = Parameters;
    ResetState();
    _Cooperative = OK;
    return OK;
}

EResult CRecordingDevice::BeginScene()
{
    Record( "BeginScene" );
    // Scenes do not nest: a second BeginScene is refused and leaves the first one open. The draws
    // test the same flag.
    if ( _bInScene )
        return ERR_INVALIDCALL;
    _bInScene = true;
    return OK;
}

EResult CRecordingDevice::EndScene()
{
    Record( "EndScene" );
    if ( !_bInScene )
        return ERR_INVALIDCALL;
    _bInScene = false;
    return OK;
}

EResult CRecordingDevice::Present()
{
    Record( "Present" );
    // A device that is ready for a reset also answers ERR_DEVICELOST here; TestCooperativeLevel is
    // what tells the two states apart. Only presents that succeed are counted.
    if ( _Cooperative != OK )
        return ERR_DEVICELOST;
    ++_nPresents;
    return OK;
}

EResult CRecordingDevice::Clear( uint32_t nRects, const SRect* pRects, uint32_t nFlags, uint32_t nColor, float,
                                 uint32_t )
{
    // The flags are logged as their sum, so clearing target and depth together reads "Clear 3".
    // Depth and stencil values are neither logged nor stored.
    Record( "Clear " + std::to_string( nFlags ) );
    if ( !( nFlags & CLEAR_TARGET ) )
        return OK;
    // SetRenderTarget takes any ISurface, but only a CMemorySurface has pixels that Fill can
    // reach; for another kind the clear succeeds without writing.
    CMemorySurface* pTarget = dynamic_cast<CMemorySurface*>( _pRenderTarget );
    if ( !pTarget )
        return OK;
    // The viewport gives corners here, not sizes: X 20 with Width 100 ends at 120, one past the
    // last column.
    SRect Clip = { int32_t( _Viewport.X ), int32_t( _Viewport.Y ), int32_t( _Viewport.X + _Viewport.Width ),
                   int32_t( _Viewport.Y + _Viewport.Height ) };
    if ( _RenderStates[RS_SCISSORTESTENABLE] )
        Clip = { std::max( Clip.left, _Scissor.left ), std::max( Clip.top, _Scissor.top ),
                 std::min( Clip.right, _Scissor.right ), std::min( Clip.bottom, _Scissor.bottom ) };
    if ( nRects == 0 || !pRects )
    {
        pTarget->Fill( Clip, nColor );
        return OK;
    }
    // Each rectangle is cut to the viewport and scissor before filling. With a clip from 10 to 50
    // across, a rectangle from 40 to 200 fills columns 40 to 49.
    for ( uint32_t i = 0; i < nRects; ++i )
        pTarget->Fill( { std::max( Clip.left, pRects[i].left ), std::max( Clip.top, pRects[i].top ),
                         std::min( Clip.right, pRects[i].right ), std::min( Clip.bottom, pRects[i].bottom ) },
                       nColor );
    return OK;
}

EResult CRecordingDevice::SetRenderState( ERenderState State, uint32_t nValue )
{
    // The base class decides first, so a state it refuses leaves no line in the log.
    const EResult r = CDeviceBase::SetRenderState( State, nValue );
    if ( r == OK )
        Record( std::string( "SetRenderState " ) + RenderStateName( State ) + " " + std::to_string( nValue ) );
    return r;
}

EResult CRecordingDevice::SetTexture( uint32_t nStage, ITexture* pTexture )
{
    Record( "SetTexture " + std::to_string( nStage ) + ( pTexture ? " set" : " null" ) );
    return CDeviceBase::SetTexture( nStage, pTexture );
}

EResult CRecordingDevice::SetTransform( ETransform State, const CMatrix& m )
{
    // Indexed by ETransform, so the names must keep the order of the enumerators before TS_WORLD1.
    static const char* const Names[TS_WORLD1] = { "WORLD", "VIEW", "PROJECTION", "TEXTURE0", "TEXTURE1" };
    if ( State >= 0 && State < TS_WORLD1 )
        Record( std::string( "SetTransform " ) + Names[State] );
    else if ( State >= TS_WORLD1 && State < TS_COUNT )
        Record( "SetTransform WORLDMATRIX " + std::to_string( State - TS_WORLD1 + 1 ) );
    return CDeviceBase::SetTransform( State, m );
}

EResult CRecordingDevice::SetLight( uint32_t nIndex, const SLight& Light )
{
    Record( "SetLight " + std::to_string( nIndex ) );
    return CDeviceBase::SetLight( nIndex, Light );
}

EResult CRecordingDevice::LightEnable( uint32_t nIndex, bool bEnable )
{
    Record( "LightEnable " + std::to_string( nIndex ) + " " + ( bEnable ? "1" : "0" ) );
    return CDeviceBase::LightEnable( nIndex, bEnable );
}

EResult CRecordingDevice::SetTextureStageState( uint32_t nStage, ETextureStageState State, uint32_t nValue )
{
    // State and value are logged as plain numbers: "SetTextureStageState 0 3 4" sets TSS_ALPHAOP
    // of stage 0 to TOP_MODULATE.
    Record( "SetTextureStageState " + std::to_string( nStage ) + " " + std::to_string( int( State ) ) + " " +
            std::to_string( nValue ) );
    return CDeviceBase::SetTextureStageState( nStage, State, nValue );
}

EResult CRecordingDevice::CreateTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage,
                                         EFormat Format, EPool, ITexture** ppTexture )
{
    // The size limit comes from the same caps the device reports. A refused request is not logged
    // and leaves the caller's pointer alone.
    if ( !ppTexture || nWidth == 0 || nHeight == 0 || nWidth > _Caps.nMaxTextureSize ||
         nHeight > _Caps.nMaxTextureSize )
        return ERR_INVALIDCALL;
    Record( "CreateTexture " + std::to_string( nWidth ) + "x" + std::to_string( nHeight ) );
    *ppTexture = new CMemoryTexture( nWidth, nHeight, nLevels, nUsage, Format );
    return OK;
}

EResult CRecordingDevice::CreateDepthStencilSurface( uint32_t nWidth, uint32_t nHeight, EFormat Format,
                                                     ISurface** ppSurface )
{
    if ( !ppSurface || nWidth == 0 || nHeight == 0 )
        return ERR_INVALIDCALL;
    Record( "CreateDepthStencilSurface" );
    *ppSurface = new CMemorySurface( nWidth, nHeight, Format );
    return OK;
}

EResult CRecordingDevice::CreateEffect( const CEffectDescription& Description, IEffectPool*, IEffect** ppEffect )
{
    // FailEffects makes every request fail here, which lets a test follow the path of a program
    // whose effects cannot be made.
    if ( !ppEffect || _bFailEffects || Description.GetTechniques().empty() )
        return ERR_INVALIDCALL;
    Record( "CreateEffect" );
    *ppEffect = new CRecordingEffect( this, Description );
    return OK;
}

EResult CRecordingDevice::GetBackBuffer( ISurface** ppSurface )
{
    // The caller gets a reference of its own and must release it, as with the render target and
    // depth surface getters below.
    _pBackBuffer->AddRef();
    *ppSurface = _pBackBuffer;
    return OK;
}

EResult CRecordingDevice::GetRenderTarget( uint32_t nIndex, ISurface** ppSurface )
{
    if ( nIndex != 0 )
        return ERR_INVALIDCALL;
    _pRenderTarget->AddRef();
    *ppSurface = _pRenderTarget;
    return OK;
}

EResult CRecordingDevice::SetRenderTarget( uint32_t nIndex, ISurface* pSurface )
{
    if ( nIndex != 0 || !pSurface )
        return ERR_INVALIDCALL;
    Record( pSurface == _pBackBuffer ? "SetRenderTarget back buffer" : "SetRenderTarget surface" );
    // The new surface is referenced before the old one is released: when both are the same surface
    // and the device holds its last reference, the other order would delete it.
    pSurface->AddRef();
    _pRenderTarget->Release();
    _pRenderTarget = pSurface;
    // A new target resets the viewport to its full size, so a smaller viewport has to be set after
    // the target, not before.
    _Viewport = { 0, 0, pSurface->GetWidth(), pSurface->GetHeight(), 0.0f, 1.0f };
    return OK;
}

EResult CRecordingDevice::GetDepthStencilSurface( ISurface** ppSurface )
{
    // The depth surface is the one attachment that may be missing, since SetDepthStencilSurface
    // accepts null.
    if ( !_pDepth )
        return ERR_NOTAVAILABLE;
    _pDepth->AddRef();
    *ppSurface = _pDepth;
    return OK;
}

EResult CRecordingDevice::SetDepthStencilSurface( ISurface* pSurface )
{
    Record( "SetDepthStencilSurface" );
    if ( pSurface )
        pSurface->AddRef();
    if ( _pDepth )
        _pDepth->Release();
    _pDepth = pSurface;
    return OK;
}

EResult CRecordingDevice::DrawPrimitive( EPrimitive Type, uint32_t nStartVertex, uint32_t nPrimitives )
{
    Record( "DrawPrimitive " + std::to_string( int( Type ) ) + " " + std::to_string( nPrimitives ) );
    // The range is computed in 64 bits, so large arguments do not wrap. Starting at vertex 4 with
    // 6 vertices of 24 bytes needs ( 4 + 6 ) * 24 = 240 bytes, and a buffer of exactly 240 passes.
    if ( !_pStream || !_bInScene ||
         ( uint64_t( nStartVertex ) + CountPrimitiveVertices( Type, nPrimitives ) ) * _nStride > _pStream->GetSize() )
        return ERR_INVALIDCALL;
    ++_nDraws;
    return OK;
}

EResult CRecordingDevice::DrawPrimitiveUP( EPrimitive Type, uint32_t nPrimitives, const void* pVertices, uint32_t )
{
    Record( "DrawPrimitiveUP " + std::to_string( int( Type ) ) + " " + std::to_string( nPrimitives ) );
    // The vertices are not read and the stride is ignored; a pointer and an open scene are enough
    // for the draw to count.
    if ( !pVertices || !_bInScene )
        return ERR_INVALIDCALL;
    ++_nDraws;
    return OK;
}

void CRecordingDevice::SetGammaRamp( const SGammaRamp& Ramp )
{
    Record( "SetGammaRamp" );
    CDeviceBase::SetGammaRamp( Ramp );
}
} // namespace render
