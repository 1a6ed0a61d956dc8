// The three-dimensional map of Europe on Mesa's software renderer: one frame
// of the whole map at 1024 x 768 (sea, land, supply centres, names, water),
// and loading the map's meshes and frames as a game screen does. It reads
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
