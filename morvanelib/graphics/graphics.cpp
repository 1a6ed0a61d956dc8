/*
 * Builds the graphics object on a device, sets the device's basic drawing states, shows the
 * loading picture and takes everything down again. The constructor takes over the caller's device
 * reference, hands the device to the handlers, reads the display format and modes, and then makes
 * the effect pool and shadow resources. SetupTextureStages and ResetTextureStages work as a pair
 * around tinted drawing, because the stage settings stay on the device between draws. The
 * destructor goes from objects to types to resources, and gives up the device last.
 */
#include "graphics/graphics.h"
#include "graphics/layerpicture.h"
#include "graphics/flatview.h"

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "application/graphicssettings.h"
#include "graphics/devicecheck.h"

TGfxTypeFactory CGraphics::_pTypeFactory = nullptr;

// Members are initialised in the order the class declares them, so _ScreenSize has to be declared
// before the two layers that take their size from it.
CGraphics::CGraphics( render::IRenderDevice* pDevice, CGraphicsSettings* pSettings )
    : _pDevice( pDevice ), _PixelSize( pSettings ? pSettings->GetSize() : CPoint( 0, 0 ) ),
      _fInterfaceScale( pSettings ? pSettings->GetInterfaceScale() : 1.0f ),
      _ScreenSize( pSettings ? pSettings->GetInterfaceSize() : CPoint( 0, 0 ) ),
      _bFullScreen( pSettings && pSettings->IsFullScreen() ),
      _SpriteLayer( uint16_t( _ScreenSize.x ), uint16_t( _ScreenSize.y ) ),
      _OverlayLayer( uint16_t( _ScreenSize.x ), uint16_t( _ScreenSize.y ) ), _pSettings( pSettings )
{
    // The initialisers above accept null settings just so that this test can be reached.
    if ( !_pDevice || !_pSettings )
    {
        // A constructor that throws gets no destructor call, so the device reference is given back
        // here.
        if ( _pDevice )
            _pDevice->Release();
        // Nothing can be drawn without a device: the entry point reports it.
        throw new CD3DException( __LINE__, __FILE__, "No graphics device could be created." );
    }
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << ( _pSettings->GetVertexProcessing() == 2
                                               ? "Creating Device with D3DCREATE_HARDWARE_VERTEXPROCESSING."
                                               : "Creating Device with D3DCREATE_SOFTWARE_VERTEXPROCESSING." )
                                      << std::endl;
    _TextureHandler.SetDevice( _pDevice );
    _AnimationHandler.SetDevice( _pDevice, _pSettings );
    ApplyDefaultStates();

    uint32_t nWidth = 0, nHeight = 0;
    render::EFormat Format = render::FMT_UNKNOWN;
    MORVANE_CHECK_DEVICE( "_pDevice->GetDisplayMode( 0, &Mode )", _pDevice->GetDisplayMode( nWidth, nHeight, Format ) );
    // Channel widths follow the display format: R5G6B5 has 5 + 6 + 5 = 16 bits, so 2 bytes per
    // pixel. X8R8G8B8 also takes 4 bytes, but its last 8 bits are unused, hence 0 alpha bits.
    switch ( Format )
    {
    case render::FMT_A8R8G8B8: _nRedBits = 8, _nGreenBits = 8, _nBlueBits = 8, _nAlphaBits = 8, _nBytesPerPixel = 4; break;
    case render::FMT_X8R8G8B8: _nRedBits = 8, _nGreenBits = 8, _nBlueBits = 8, _nAlphaBits = 0, _nBytesPerPixel = 4; break;
    case render::FMT_R5G6B5: _nRedBits = 5, _nGreenBits = 6, _nBlueBits = 5, _nAlphaBits = 0, _nBytesPerPixel = 2; break;
    case render::FMT_X1R5G5B5: _nRedBits = 5, _nGreenBits = 5, _nBlueBits = 5, _nAlphaBits = 0, _nBytesPerPixel = 2; break;
    case render::FMT_A1R5G5B5: _nRedBits = 5, _nGreenBits = 5, _nBlueBits = 5, _nAlphaBits = 1, _nBytesPerPixel = 2; break;
    case render::FMT_A2R10G10B10: _nRedBits = 10, _nGreenBits = 10, _nBlueBits = 10, _nAlphaBits = 2, _nBytesPerPixel = 4; break;
    default: OnAssertionFailed( "false", "graphics", __LINE__ ); break;
    }
    _pDevice->GetDeviceCaps( _Caps );
    // The settings screen offers the modes of the adapter.
    std::vector<render::SDisplayMode> AdapterModes;
    // Each adapter mode becomes one entry with a single refresh rate, so a size offered at 60 and
    // 75 Hz is passed on as two entries.
    _pDevice->EnumAdapterModes( AdapterModes );
    std::vector<CDisplayMode> Modes;
    for ( const render::SDisplayMode& Mode : AdapterModes )
        Modes.push_back( CDisplayMode{ int( Mode.Width ), int( Mode.Height ), { int( Mode.RefreshRate ) } } );
    _pSettings->EnumerateDisplayModes( Modes );
    MORVANE_CHECK_DEVICE( "D3DXCreateEffectPool( &_pEffectPool )", _pDevice->CreateEffectPool( &_pEffectPool ) );

    if ( _pSettings->GetShadows() )
        CreateShadowResources();
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << ( _bShadowsAvailable ? "Hardware supports \"shadowmapping\", shadows enabled."
                                                              : "Hardware does not support \"shadowmapping\"." )
                                      << std::endl;
    // The setting is scaled by 0.02, so 50 gives a gamma of 1.0 and 100 gives 2.0.
    SetGamma( _pSettings->GetGamma() * 0.02f );
}

// The constructor calls this before anything is drawn. Culling is off, so a flat plane shows from
// both sides.
void CGraphics::ApplyDefaultStates()
{
    MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_ALPHABLENDENABLE, TRUE )",
                          _pDevice->SetRenderState( render::RS_ALPHABLENDENABLE, 1 ) );
    // The wireframe flag is honoured here, so applying the defaults again does not switch
    // wireframe off.
    MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_FILLMODE, D3DFILL_SOLID )",
                          _pDevice->SetRenderState( render::RS_FILLMODE,
                                                    _bWireframe ? render::FILL_WIREFRAME : render::FILL_SOLID ) );
    MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_CULLMODE, D3DCULL_NONE )",
                          _pDevice->SetRenderState( render::RS_CULLMODE, render::CULL_NONE ) );
    MORVANE_CHECK_DEVICE( "_pDevice->SetRenderState( D3DRS_LIGHTING, true )",
                          _pDevice->SetRenderState( render::RS_LIGHTING, 1 ) );
}

CGraphics::~CGraphics()
{
    // DeleteObject has to take the object out of _RenderList, since the loop ends only when the
    // list is empty. Objects go before the types they were made from.
    while ( !_RenderList.empty() )
        DeleteObject( _RenderList.front() );
    // The list nodes do not delete their lights, so the values go first and the nodes after.
    for ( CList<CLight*>::CNode* pNode = _Lights.GetHead(); pNode; pNode = pNode->_pNext )
        delete pNode->_Value;
    _Lights.RemoveAll();
    // The four registries own their types. Clearing each map afterwards leaves no name that leads
    // to a deleted type.
    for ( TRegistry* pRegistry : { &_Fonts, &_SpriteTypes, &_3dObjectTypes, &_LightTypes } )
    {
        for ( auto& Entry : *pRegistry )
            delete Entry.second;
        pRegistry->clear();
    }
    _TextureHandler.Clear();
    _RenderBlocks.clear();
    ReleaseShadowResources();
    ReleaseKeptPictures();
    if ( _pEffectPool )
        _pEffectPool->Release();
    _Widgets.RemoveAll();
    _3dWidgets.RemoveAll();
    _DisplayWindows.RemoveAll();
    // The effects and buffers were made on the device: they go before it.
    _EffectHandler.Clear();
    _LineBuffers.clear();
    // Gives back the reference taken over in the constructor; nothing after this may use the
    // device.
    _pDevice->Release();
}

// Lays nColor over what is drawn next, either multiplied or added, through the texture factor.
// With a texture value of 0.5, white diffuse and a factor of 0.5, modulating gives 0.25 and adding
// gives 1.0. Call ResetTextureStages after drawing, or the tint carries over to later draws.
void CGraphics::SetupTextureStages( uint32_t nColor, bool bModulate, bool bTextured )
{
    using namespace render;
    _pDevice->SetRenderState( RS_TEXTUREFACTOR, nColor );
    _pDevice->SetTextureStageState( 1, TSS_COLOROP, TOP_MODULATE );
    _pDevice->SetTextureStageState( 1, TSS_ALPHAOP, TOP_DISABLE );
    // A disabled colour operation ends the stage chain, so nothing left in stage 2 or beyond takes
    // part.
    _pDevice->SetTextureStageState( 2, TSS_COLOROP, TOP_DISABLE );
    if ( bTextured )
    {
        // Stage 0 combines the texture with the incoming colour, and stage 1 then applies the
        // factor to that result. Alpha is finished in stage 0: texture alpha with the factor's
        // alpha.
        _pDevice->SetTextureStageState( 0, TSS_COLORARG1, TA_TEXTURE );
        _pDevice->SetTextureStageState( 0, TSS_COLORARG2, TA_CURRENT );
        _pDevice->SetTextureStageState( 0, TSS_ALPHAARG1, TA_TEXTURE );
        _pDevice->SetTextureStageState( 0, TSS_ALPHAARG2, TA_TFACTOR );
        _pDevice->SetTextureStageState( 1, TSS_COLORARG1, TA_CURRENT );
        _pDevice->SetTextureStageState( 1, TSS_COLORARG2, TA_TFACTOR );
        if ( bModulate )
        {
            // Only the modulating path sets stage 0's operations. The adding path uses the ones
            // already on the device, which are both modulate after ResetTextureStages.
            _pDevice->SetTextureStageState( 0, TSS_COLOROP, TOP_MODULATE );
            _pDevice->SetTextureStageState( 0, TSS_ALPHAOP, TOP_MODULATE );
        }
        else
            _pDevice->SetTextureStageState( 1, TSS_COLOROP, TOP_ADD );
    }
    else
    {
        // The colour is laid on once, in the first stage: the second stage
        // would lay it on again with the arguments a textured draw left.
        _pDevice->SetTextureStageState( 1, TSS_COLOROP, TOP_DISABLE );
        // In stage 0 the current colour is the diffuse colour, as no earlier stage has produced
        // one.
        _pDevice->SetTextureStageState( 0, TSS_COLORARG1, TA_CURRENT );
        _pDevice->SetTextureStageState( 0, TSS_COLORARG2, TA_TFACTOR );
        _pDevice->SetTextureStageState( 0, TSS_ALPHAARG1, TA_CURRENT );
        _pDevice->SetTextureStageState( 0, TSS_ALPHAARG2, TA_TFACTOR );
        if ( bModulate )
        {
            _pDevice->SetTextureStageState( 0, TSS_COLOROP, TOP_MODULATE );
            _pDevice->SetTextureStageState( 0, TSS_ALPHAOP, TOP_MODULATE );
        }
        else
            _pDevice->SetTextureStageState( 0, TSS_COLOROP, TOP_ADD );
    }
}

// Returns to plain texture times diffuse with a white factor. Stage 1 keeps its arguments, but
// they have no effect while it is disabled.
void CGraphics::ResetTextureStages()
{
    using namespace render;
    _pDevice->SetRenderState( RS_TEXTUREFACTOR, 0xFFFFFFFF );
    _pDevice->SetTextureStageState( 0, TSS_COLOROP, TOP_MODULATE );
    _pDevice->SetTextureStageState( 0, TSS_COLORARG1, TA_TEXTURE );
    _pDevice->SetTextureStageState( 0, TSS_COLORARG2, TA_CURRENT );
    _pDevice->SetTextureStageState( 1, TSS_COLOROP, TOP_DISABLE );
    _pDevice->SetTextureStageState( 0, TSS_ALPHAOP, TOP_MODULATE );
    _pDevice->SetTextureStageState( 0, TSS_ALPHAARG1, TA_TEXTURE );
    _pDevice->SetTextureStageState( 0, TSS_ALPHAARG2, TA_CURRENT );
}

void CGraphics::ShowLoadingScreen( const CString& FileName, int nMargin, int nBottom, int nHeight, uint32_t nBarColor )
{
    // The bar's measures are only stored here; nothing in this method draws the bar itself.
    _nBarMargin = nMargin;
    _nBarBottom = nBottom;
    _nBarHeight = nHeight;
    _BarColor = nBarColor;
    {
        // The inner block ends the parser's life before the window and scene are built.
        CParser Parser( new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        Read( Parser );
    }
    // The picture is a backdrop: a flat view as wide as the screen's shape
    // asks, the picture at the screen's height.
    const CPoint Size = GetScreenSize();
    // 1920 x 1080 gives 3 * 1920 / 1080 = 5.33 units, 1024 x 768 gives 4.
    const float fViewWidth = FlatViewWidth( Size.x, Size.y );
    _pLoadingWindow = CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( Size.x ), int16_t( Size.y ) ) ),
                                           CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), true,
                                           fViewWidth, FLAT_VIEW_HEIGHT, 10.0f, -10.0f, true );
    _pLoadingScene = new CScene;
    _pLoadingWindow->AddScene( _pLoadingScene );
    _pLoadingWindow->GetCamera()->Show();
    _pLoadingObject = Create3dObject( CString( "FirstLoadingScreen" ), _pLoadingScene );
    // The plane is about 5.34 units wide, so 1920 x 1080 needs no scaling, while 2560 x 1080 with
    // a view of 7.11 units is scaled by about 1.33.
    if ( BackdropCoverScale( fViewWidth ) > 1.0f )
        _pLoadingObject->Scale( BackdropCoverScale( fViewWidth ) );
    // Graphical objects start hidden, so without this the picture would not appear.
    _pLoadingObject->Show();
    // The scene is updated after scaling and showing, so the frames below are drawn from the final
    // state.
    _pLoadingScene->Update();
    RenderAndPresent( _pLoadingWindow );
    RenderAndPresent( _pLoadingWindow );
    // Set last, so both presentations above run while this call has not yet marked the loading
    // screen as up.
    _bLoadingScreen = true;
}
