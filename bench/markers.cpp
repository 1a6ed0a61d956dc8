// Speed of the markers of the game screen, headless on Mesa's software
// renderer through EGL at 1024 x 768, over the standard scenario with twelve
// more armies (34 units on the board):
// - rebuilding every marker and every current-orders row after a command;
//   target: 2 ms or less;
// - opening the command menu for a unit dropped on a province (its drop
//   commands, the menu and its rows); target: 5 ms or less;
// - one frame of the map with every marker, drawn as the game screen draws
//   it (the sea and the land from their kept picture), the markers moving
//   (/0: drawn every frame, as in a turn's playback) or still (/1: kept in
//   the picture with the sea and the land); target: 30 frames a second or
//   more on two cores with every marker moving; with the draw calls and
//   triangles of one frame.
//
// It runs on two cores (the first two it may use; PALANDRY_BENCH_CORES
// says another number). Run with --benchmark_repetitions=N to get the
// median of N runs.

#include <benchmark/benchmark.h>

#include "twocores.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "adjudication/match.h"
#include "application/graphicssettings.h"
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "gamecommands/commands.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "map3d/graphicalmap.h"
#include "map3d/mapcamera.h"
#include "markers/markercontroller.h"
#include "markers/unitmarker.h"
#include "negotiation/expressionset.h"
#include "platform/render/gl/gldevice.h"
#include "system/inputdevice.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

namespace
{
class CStillDevice : public CInputDevice
{
public:
    bool Update() override { return true; }
    CPoint GetPosition() override { return CPoint( 500, 400 ); }
};

void Fail( const std::string& What )
{
    std::cerr << "bench_markers: " << What << std::endl;
    std::exit( 1 );
}

struct SMarkerEnvironment
{
    SMarkerEnvironment()
    {
        std::filesystem::current_path( PALANDRY_DATA_DIR );
        SetSystemConfig( &Config );
        Config.SetThreadString( CString( "SessionName" ), CString( "bench" ) );
        Maps.Load( CString( "gfx/map" ), nullptr, nullptr );
        InstallGfxTypeFactory();
        std::string Error;
        pDevice = render::CGLDevice::CreateHeadless( 1024, 768, Error );
        if ( !pDevice )
            Fail( Error );
        GraphicsSettings.SetSize( CPoint( 1024, 768 ) );
        GraphicsSettings.SetShadows( false );
        pGraphics = std::make_unique<CGraphics>( pDevice, &GraphicsSettings );
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            pGraphics->Read( Parser );
        }
        pGui = std::make_unique<CGui>( pGraphics.get(), nullptr );
        RegisterGuiTypeClasses( *pGui );
        if ( !pGui->ReadFile( CString( "interface\\gameentryguitypes.txt" ) ) ||
             !pGui->ReadFile( CString( "interface\\mapguitypes.txt" ) ) )
            Fail( "the GUI definitions do not read" );

        // The game: the standard scenario, France at this machine, twelve
        // more armies on empty inland provinces.
        CString Errors;
        Match* pGame = CMatchDocument::LoadFile( CString( "Scenario/standard.txt" ), &Maps, &Players, &Errors );
        if ( !pGame )
            Fail( Errors.GetCharPtr() );
        std::vector<TParticipantRecord> Records;
        for ( TNation* pNation : pGame->GetMap()->GetNations() )
        {
            const CString Name = CString( "Computer " ) + pNation->GetName();
            TPlayer* pPlayer = Players.FindPlayer( Name );
            if ( pPlayer == TPlayer::Null() )
            {
                pPlayer = new TStandardPlayer( Name, CString( "Owl3D" ), TNumericId( 1 ), CString(), nullptr,
                                               PLAYERTYPE_COMPUTER, false );
                Players.AddPlayer( pPlayer );
            }
            Records.emplace_back( pPlayer, pNation, nullptr, pGame->GetMap(), &Players );
        }
        pGame->BuildParticipants( Records );
        TMap* pMap = pGame->GetMap();
        CExpressionSet& Truth = pGame->GetTruth();
        const std::vector<TNation*>& Nations = pMap->GetNations();
        size_t nNext = 0;
        for ( TProvince* pProvince : pMap->GetProvinces() )
        {
            if ( Truth.GetUnits().GetSize() >= 34 )
                break;
            if ( pProvince->GetArmyLocations().empty() || Truth.HasUnitInProvince( pProvince ) )
                continue;
            Truth.AddUnit( CUnitExpression( pProvince->GetArmyLocations().front(), Nations[nNext++ % Nations.size()] ) );
        }
        pWorld = std::make_unique<CGameWorld>( pGame, CString( "bench" ), GAME_WORLD_LOCAL );
        pWorld->SetLocalNation( CString( "France" ) );

        // The map of Europe, seen from high above.
        pDefinition.reset( LoadMapDefinition( CString( "gfx/map/default" ), nullptr ) );
        if ( !pDefinition )
            Fail( "the default map does not load" );
        const std::string Types = MakeProvinceMeshTypes( *pDefinition ).GetCharPtr();
        CBlob Blob;
        Blob.Append( Types.data(), static_cast<int>( Types.size() ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        const std::vector<CString> MeshTypes = pGraphics->AddObjectTypes( Parser );
        pWindow = pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ), CVector3( 0, 3, 0 ),
                                                  CVector3( 0, 0, 0 ), CVector3( 0, 0, 1 ), false, 0.8f, 4.0f / 3.0f,
                                                  0.1f, 100.0f, true );
        CMapCamera Camera;
        Camera.Attach( pWindow, CPoint( 1024, 768 ) );
        pWindow->SetProjection( false, 20.0f, 15.0f );
        Camera.PlaceCamera( CVector3( 0, 0, 0 ), CVector3( 0, 28, -1 ) );
        const CVector3 Up( 0, 1, 0 );
        pWindow->GetCamera()->SetUp( &Up );
        pWindow->GetCamera()->Show();
        pLight = pGraphics->CreateLight( CString( "MapLight" ), &MarkerScene );
        pGraphicalMap = std::make_unique<CGraphicalMap>( pGraphics.get(), &MapScene, &MarkerScene, pMap,
                                                         CString( "gfx/map/default" ), MeshTypes, TNation::Null() );
        pGraphicalMap->GetLandScene()->AddLight( pLight );
        pGraphicalMap->GetSeaScene()->AddLight( pLight );
        pMarkers = std::make_unique<CMarkerController>( pGraphics.get(), pGui.get(), pWorld.get(), pGraphicalMap.get(),
                                                        &MarkerScene, &MirrorScene, pWindow, &Mouse,
                                                        []( std::unique_ptr<CCommand> ) {} );
    }

    void Rebuild()
    {
        pMarkers->RebuildMarkers();
        pMarkers->RebuildOrderRows();
        // The GUI manager lets go of the closed ones.
        pGui->Update( Mouse, Keyboard, CKeyEvent() );
    }

    CMsWinDxSysConfig Config;
    TMapRepository Maps;
    TPlayerRepository Players;
    CGraphicsSettings GraphicsSettings;
    render::CGLDevice* pDevice = nullptr;
    std::unique_ptr<CGraphics> pGraphics;
    std::unique_ptr<CGui> pGui;
    std::unique_ptr<CGameWorld> pWorld;
    std::unique_ptr<TMapDefinition> pDefinition;
    std::unique_ptr<CGraphicalMap> pGraphicalMap;
    std::unique_ptr<CMarkerController> pMarkers;
    CDisplayWindow* pWindow = nullptr;
    CLight* pLight = nullptr;
    CScene MapScene, MarkerScene, MirrorScene;
    CStillDevice Mouse, Keyboard;
};

SMarkerEnvironment& Environment()
{
    static SMarkerEnvironment* s_pEnvironment = new SMarkerEnvironment;
    return *s_pEnvironment;
}

CUnitMarker* ParisMarker()
{
    TLocation* pParis = Environment().pWorld->GetMap()->GetLocation( CString( "par" ) );
    for ( CMapMarker* pMarker : Environment().pMarkers->GetLiveMarkers() )
        if ( auto* pUnit = dynamic_cast<CUnitMarker*>( pMarker ); pUnit && pUnit->GetLocation() == pParis )
            return pUnit;
    Fail( "no marker in Paris" );
    return nullptr;
}
}

static void BM_RebuildMarkersAndRows( benchmark::State& State )
{
    SMarkerEnvironment& Env = Environment();
    for ( auto _ : State )
        Env.Rebuild();
    State.counters["markers"] = double( Env.pMarkers->GetLiveMarkers().size() );
}
BENCHMARK( BM_RebuildMarkersAndRows )->Unit( benchmark::kMillisecond );

static void BM_OpenCommandMenu( benchmark::State& State )
{
    SMarkerEnvironment& Env = Environment();
    Env.Rebuild();
    CUnitMarker* pParis = ParisMarker();
    TProvince* pBurgundy = Env.pWorld->GetMap()->GetProvince( CString( "bur" ) );
    for ( auto _ : State )
    {
        Env.pMarkers->OpenCommandMenu( pParis->GetDropCommands( pBurgundy ) );
        State.PauseTiming();
        Env.pMarkers->CloseCommandMenu();
        Env.pGui->Update( Env.Mouse, Env.Keyboard, CKeyEvent() );
        State.ResumeTiming();
    }
}
BENCHMARK( BM_OpenCommandMenu )->Unit( benchmark::kMillisecond );

static void BM_FrameWithEveryMarker( benchmark::State& State )
{
    SMarkerEnvironment& Env = Environment();
    Env.Rebuild();
    // The map view as the game screen builds it, drawn as the game draws a
    // frame: the sea and the land from their kept picture; the markers and
    // names over it (moving, argument 0) or in the picture with them (still,
    // argument 1).
    if ( Env.pWindow->GetScenes().empty() )
        for ( CScene* pScene : { &Env.MirrorScene, Env.pGraphicalMap->GetSeaScene(), Env.pGraphicalMap->GetLandScene(),
                                 &Env.MarkerScene, Env.pGraphicalMap->GetLabelScene() } )
            Env.pWindow->AddScene( pScene );
    Env.MarkerScene.KeepPictureWhenStill( State.range( 0 ) != 0 );
    const auto Draw = [&Env] {
        for ( CScene* pScene : Env.pWindow->GetScenes() )
            pScene->Update();
        Env.pGraphics->RenderAllDisplayWindows();
    };
    // The first frames load the textures and make the pictures.
    for ( int i = 0; i < 3; ++i )
        Draw();
    // What one frame asks of the renderer: the pieces and their
    // reflections make most of its triangles.
    Env.pDevice->StartCounting();
    Draw();
    const render::CGLDevice::SCounts Counts = Env.pDevice->StopCounting();
    State.counters["draws"] = double( Counts.nDraws );
    State.counters["triangles"] = double( Counts.nTriangles );
    for ( auto _ : State )
        Draw();
    State.counters["fps"] = benchmark::Counter( double( State.iterations() ), benchmark::Counter::kIsRate );
    State.counters["cores"] = benchcores::s_nCores;
}
BENCHMARK( BM_FrameWithEveryMarker )->Arg( 0 )->Arg( 1 )->Unit( benchmark::kMillisecond )->UseRealTime();
