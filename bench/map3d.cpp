// The three-dimensional map of Europe on Mesa's software renderer: one frame
// of the whole map at 1024 x 768 (sea, land, supply centres, names, water),
// the picture of the sea and the land that a playback's camera swing makes
// where it lands, at 1920 x 1080, and loading the map's meshes and frames as
// a game screen does. It reads
// the game's data folder wherever it is started; a screen that cannot be
// made stops the benchmark with its reason.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphicstypes/gfxtypefactory.h"
#include "map3d/graphicalmap.h"
#include "map3d/mapcamera.h"
#include "platform/render/gl/gldevice.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

namespace
{
const uint32_t WIDTH = 1024, HEIGHT = 768;

struct SMapScreen
{
    SMapScreen()
    {
        // The types' files name their pictures from the data folder.
        std::filesystem::current_path( PALANDRY_DATA_DIR );
        static CMsWinDxSysConfig Config;
        SetSystemConfig( &Config );
        Config.SetThreadString( CString( "SessionName" ), CString( "UNNAMED_SESSION" ) );
        Maps.Load( CString( "gfx/map" ), nullptr, nullptr );
        InstallGfxTypeFactory();
        std::string Error;
        pDevice = render::CGLDevice::CreateHeadless( WIDTH, HEIGHT, Error );
        if ( !pDevice )
            throw std::runtime_error( Error );
        Settings.SetSize( CPoint( int( WIDTH ), int( HEIGHT ) ) );
        Settings.SetShadows( false );
        pGraphics = std::make_unique<CGraphics>( pDevice, &Settings );
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface/graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        pGraphics->Read( Parser );
        pDefinition.reset( LoadMapDefinition( CString( "gfx/map/default" ), nullptr ) );
        if ( !pDefinition )
            throw std::runtime_error( "the default map does not load from " PALANDRY_DATA_DIR "/gfx/map/default" );
        pWindow = pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( WIDTH ), int16_t( HEIGHT ) ) ),
                                                  CVector3( 0, 3, 0 ), CVector3( 0, 0, 0 ), CVector3( 0, 0, 1 ), false,
                                                  0.8f, 4.0f / 3.0f, 0.1f, 100.0f, true );
        pLight = pGraphics->CreateLight( CString( "MapLight" ), &Markers );
        for ( const char* pType : { "Backdrop", "WaterPlane2", "WaterPlane" } )
            if ( CGraphicalObject* pObject = pGraphics->Create3dObject( CString( pType ), &Water ) )
                pObject->Show();
        Water.AddLight( pLight );
    }
    ~SMapScreen()
    {
        Unload();
        pGraphics->DeleteDisplayWindow( pWindow );
        pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }

    // What the game screen does to show a map: register the generated
    // province types (which reads the meshes) and build the graphical map
    // (which reads the frames and the colours).
    void Load()
    {
        const std::string Types = MakeProvinceMeshTypes( *pDefinition ).GetCharPtr();
        CBlob Blob;
        Blob.Append( Types.data(), static_cast<int>( Types.size() ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        MeshTypes = pGraphics->AddObjectTypes( Parser );
        pMap = std::make_unique<CGraphicalMap>( pGraphics.get(), &MapScene, &Markers, pDefinition->GetMap(),
                                                pDefinition->GetPath(), MeshTypes, TNation::Null() );
        pMap->GetSeaScene()->AddLight( pLight );
        pMap->GetLandScene()->AddLight( pLight );
    }
    void Unload()
    {
        pMap.reset();
        MapScene.ClearObjects();
        Markers.DeleteAllObjects();
        if ( !MeshTypes.empty() )
            pGraphics->RemoveObjectTypes( MeshTypes );
        MeshTypes.clear();
    }

    void Draw()
    {
        pGraphics->Clear();
        for ( CScene* pScene : { &Water, pMap->GetSeaScene(), pMap->GetLandScene(), &Markers, pMap->GetLabelScene() } )
        {
            pScene->Update();
            pGraphics->RenderDisplayWindow( pWindow, pScene );
        }
        // One pixel read back: the frame is finished.
        render::ISurface* pBack = nullptr;
        pDevice->GetBackBuffer( &pBack );
        render::SLockedRect Locked;
        if ( pBack && pBack->LockRect( Locked, nullptr, true ) == render::OK )
        {
            benchmark::DoNotOptimize( *static_cast<const uint32_t*>( Locked.pBits ) );
            pBack->UnlockRect();
        }
        if ( pBack )
            pBack->Release();
    }

    TMapRepository Maps;
    CGraphicsSettings Settings;
    render::CGLDevice* pDevice = nullptr;
    std::unique_ptr<CGraphics> pGraphics;
    std::unique_ptr<TMapDefinition> pDefinition;
    std::vector<CString> MeshTypes;
    CScene MapScene, Markers, Water;
    CDisplayWindow* pWindow = nullptr;
    CLight* pLight = nullptr;
    std::unique_ptr<CGraphicalMap> pMap;
};

// The screen, made once; null, with the benchmark stopped and the reason
// given, when it cannot be.
SMapScreen* Screen( benchmark::State& State )
{
    static std::string s_Error;
    static std::unique_ptr<SMapScreen> s_pScreen = []() -> std::unique_ptr<SMapScreen> {
        try
        {
            return std::make_unique<SMapScreen>();
        }
        catch ( const std::exception& Error )
        {
            s_Error = Error.what();
            return nullptr;
        }
    }();
    if ( !s_pScreen )
        State.SkipWithError( ( "no map screen: " + s_Error ).c_str() );
    return s_pScreen.get();
}

void BM_DrawWholeMap( benchmark::State& State )
{
    SMapScreen* pScreen = Screen( State );
    if ( !pScreen )
        return;
    SMapScreen& S = *pScreen;
    S.Load();
    // The whole of Europe in the perspective view.
    CMapCamera Camera;
    Camera.Attach( S.pWindow, CPoint( int( WIDTH ), int( HEIGHT ) ) );
    S.pWindow->SetProjection( false, 20, 15 );
    Camera.PlaceCamera( CVector3( 0, 0, 0 ), CVector3( 0, 28, -1 ) );
    const CVector3 Up( 0, 1, 0 );
    S.pWindow->GetCamera()->SetUp( &Up );
    S.pLight->SetDiffuse( 1, 1, 1, 1 );
    S.pLight->SetDirection( -0.5f, -0.8f, 0.3f );
    S.Draw();
    for ( auto _ : State )
        S.Draw();
    State.counters["fps"] = benchmark::Counter( double( State.iterations() ), benchmark::Counter::kIsRate );
    S.Unload();
}
BENCHMARK( BM_DrawWholeMap )->Unit( benchmark::kMillisecond )->UseRealTime()->MinTime( 3.0 );

// Where a camera swing of a playback lands, the kept picture of the sea and
// the land is made again for the new view: both scenes drawn into a picture
// of the window's size, the depth cleared between them, as the game's view
// of a 1920 x 1080 window sees them from the eye's height given in tenths
// (a few provinces up to most of the map). The counters give the objects
// of the two scenes and those the view test lets through: what lies
// outside the view is not drawn already, so the time left is the
// renderer's shading of the pixels.
void BM_SwingLandingPicture( benchmark::State& State )
{
    SMapScreen* pScreen = Screen( State );
    if ( !pScreen )
        return;
    SMapScreen& S = *pScreen;
    S.Load();
    const uint32_t nWidth = 1920, nHeight = 1080;
    CDisplayWindow* pView = S.pGraphics->CreateDisplayWindow(
        CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( nWidth ), int16_t( nHeight ) ) ), CVector3( 0, 20, -2 ),
        CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false, 0.785f, float( nWidth ) / float( nHeight ), 1.0f, 50.0f, false );
    render::ITexture* pTexture = nullptr;
    render::ISurface* pColour = nullptr;
    render::ISurface* pDepth = nullptr;
    render::ISurface* pFrame = nullptr;
    render::ISurface* pFrameDepth = nullptr;
    const bool bTargets =
        pView &&
        S.pDevice->CreateTexture( nWidth, nHeight, 1, render::USAGE_RENDERTARGET, render::FMT_A8R8G8B8,
                                  render::POOL_DEFAULT, &pTexture ) == render::OK &&
        pTexture->GetSurfaceLevel( 0, &pColour ) == render::OK &&
        S.pDevice->CreateDepthStencilSurface( nWidth, nHeight, render::FMT_D16, &pDepth ) == render::OK &&
        S.pDevice->GetRenderTarget( 0, &pFrame ) == render::OK;
    if ( !bTargets )
        State.SkipWithError( "no picture of the window's size can be drawn into" );
    else
    {
        S.pDevice->GetDepthStencilSurface( &pFrameDepth );
        const float fHeight = float( State.range( 0 ) ) / 10.0f;
        const CVector3 LookAt( 1.0f, 0.0f, 2.0f );
        const CVector3 Eye( LookAt.x, fHeight, LookAt.z - fHeight / 10.0f );
        const CVector3 Up( 0, 1, 0 );
        pView->GetCamera()->SetEye( &Eye );
        pView->GetCamera()->SetLookAt( &LookAt );
        pView->GetCamera()->SetUp( &Up );
        S.pLight->SetDiffuse( 1, 1, 1, 1 );
        S.pLight->SetDirection( -0.5f, -0.8f, 0.3f );
        CScene* Scenes[] = { S.pMap->GetSeaScene(), S.pMap->GetLandScene() };
        int nObjects = 0, nInView = 0;
        for ( CScene* pScene : Scenes )
        {
            pScene->Update();
            for ( TObjectList::CNode* pNode = pScene->GetObjects().GetHead(); pNode; pNode = pNode->_pNext )
            {
                ++nObjects;
                nInView += pNode->_Value->IsVisible() && pNode->_Value->IsInView( pView ) ? 1 : 0;
            }
        }
        const auto Draw = [&] {
            S.pDevice->SetRenderTarget( 0, pColour );
            S.pDevice->SetDepthStencilSurface( pDepth );
            S.pDevice->SetViewport( pView->GetViewport() );
            S.pDevice->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 );
            S.pGraphics->BeginScene( false );
            S.pDevice->MarkDrawnPixels( true );
            for ( CScene* pScene : Scenes )
            {
                S.pGraphics->RenderScene( pView, pScene );
                S.pGraphics->ClearZBuffer();
            }
            S.pDevice->MarkDrawnPixels( false );
            S.pGraphics->EndScene();
            // One pixel read back: the picture is finished.
            render::SLockedRect Locked;
            if ( pColour->LockRect( Locked, nullptr, true ) == render::OK )
            {
                benchmark::DoNotOptimize( *static_cast<const uint32_t*>( Locked.pBits ) );
                pColour->UnlockRect();
            }
        };
        if ( nInView == 0 )
            State.SkipWithError( "the view sees nothing of the map" );
        else
        {
            Draw();
            for ( auto _ : State )
                Draw();
        }
        State.counters["objects"] = double( nObjects );
        State.counters["in_view"] = double( nInView );
        S.pDevice->SetRenderTarget( 0, pFrame );
        S.pDevice->SetDepthStencilSurface( pFrameDepth );
    }
    for ( render::ISurface* pSurface : { pColour, pDepth, pFrame, pFrameDepth } )
        if ( pSurface )
            pSurface->Release();
    if ( pTexture )
        pTexture->Release();
    if ( pView )
        S.pGraphics->DeleteDisplayWindow( pView );
    S.Unload();
}
BENCHMARK( BM_SwingLandingPicture )
    ->Arg( 40 )
    ->Arg( 80 )
    ->Arg( 160 )
    ->Unit( benchmark::kMillisecond )
    ->UseRealTime()
    ->MinTime( 2.0 );

void BM_LoadMap( benchmark::State& State )
{
    SMapScreen* pScreen = Screen( State );
    if ( !pScreen )
        return;
    SMapScreen& S = *pScreen;
    for ( auto _ : State )
    {
        S.Load();
        State.PauseTiming();
        S.Unload();
        State.ResumeTiming();
    }
}
BENCHMARK( BM_LoadMap )->Unit( benchmark::kMillisecond )->UseRealTime()->Iterations( 5 );
} // namespace
