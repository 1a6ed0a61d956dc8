// Speed of the game screen on OpenGL, headless on Mesa's software renderer
// through EGL, at 1024 x 768 over the standard scenario:
// - one frame of the running screen (turn flow, GUI, drawing every display
//   window and the sprite layer); target: 30 frames a second or more;
// - starting the screen from the chosen scenario (the controller with its
//   session and game world, then building every window); target: 2 s or
//   less.
// The frame draws whatever the map and its markers put into the screen's
// scenes; the map of Europe and the unit markers come from their own parts.
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "adjudication/match.h"
#include "application/graphicssettings.h"
#include "client/clientapplication.h"
#include "client/gamesettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "mapscreen/mapcontroller.h"
#include "network/sessioninfo.h"
#include "platform/render/gl/gldevice.h"
#include "system/inputdevice.h"
#include "system/mswindxsysconfig.h"
#include "gamemodel/map.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "system/systemconfig.h"

namespace
{
class CStillDevice : public CInputDevice
{
public:
    bool Update() override { return true; }
};

void Fail( const std::string& What )
{
    std::cerr << "bench_gamescreen: " << What << std::endl;
    std::exit( 1 );
}

// Everything a game screen needs around it, made once.
struct SScreenEnvironment
{
    SScreenEnvironment()
    {
        std::filesystem::current_path( PALANDRY_DATA_DIR );
        SetSystemConfig( &Config );
        Config.SetThreadString( CString( "SessionName" ), CString( "bench" ) );
        Maps.Load( CString( "gfx/map" ), nullptr, nullptr );
        InstallGfxTypeFactory();
        std::string Error;
        render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( 1024, 768, Error );
        if ( !pDevice )
            Fail( Error );
        GraphicsSettings.SetSize( CPoint( 1024, 768 ) );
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
        // Nothing is written into the data folder.
        Settings.GetInterfaceSettings().SetAutoSave( false );
        pApplication = std::make_unique<CClientApplication>( &Config, &Settings );
        pApplication->SetGameGui( pGui.get() );
    }

    std::unique_ptr<Match> StandardGame()
    {
        CString Errors;
        std::unique_ptr<Match> pGame( Match::LoadDocument( CString( "Scenario/standard.txt" ), &Maps, &Players, &Errors ) );
        if ( !pGame )
            Fail( Errors.GetCharPtr() );
        std::vector<TParticipantRecord> Records;
        for ( TNation* pNation : pGame->GetMap()->GetNations() )
            Records.emplace_back( ComputerPlayer( CString( "Computer " ) + pNation->GetName() ), pNation, nullptr,
                                  pGame->GetMap(), &Players );
        pGame->BuildParticipants( Records );
        return pGame;
    }

    std::unique_ptr<CMapController> StartScreen()
    {
        CSessionInfo Info( CString( "BenchScreen" ), CString( "127.0.0.1" ), 0, CString( "Bench" ), 0, SESSION_MODE_LOCAL,
                           CVersion( "bench" ) );
        auto pScreen = std::make_unique<CMapController>( pGraphics.get(), pGui.get(), pApplication.get(),
                                                         StandardGame().release(), &Info, GAME_KIND_SANDBOX, 0 );
        pScreen->GetGameWorld()->SetLocalNation( CString( "France" ) );
        pScreen->UseInputDevices( &Mouse, &Keyboard );
        pScreen->Enter();
        return pScreen;
    }

    // A computer player of the name, made the first time it is asked for.
    TPlayer* ComputerPlayer( const CString& Name )
    {
        TPlayer* pPlayer = Players.FindPlayer( Name );
        if ( pPlayer == TPlayer::Null() )
        {
            pPlayer = new TStandardPlayer( Name, CString( "Owl3D" ), TNumericId( 1 ), CString(), nullptr, PLAYERTYPE_COMPUTER, false );
            Players.AddPlayer( pPlayer );
        }
        return pPlayer;
    }

    CMsWinDxSysConfig Config;
    TMapRepository Maps;
    TPlayerRepository Players;
    CGraphicsSettings GraphicsSettings;
    CGameSettings Settings;
    std::unique_ptr<CGraphics> pGraphics;
    std::unique_ptr<CGui> pGui;
    std::unique_ptr<CClientApplication> pApplication;
    CStillDevice Mouse, Keyboard;
};

SScreenEnvironment& Environment()
{
    static SScreenEnvironment s_Environment;
    return s_Environment;
}

// Argument 1: with the map's shadows (the settings' default), 0: without.
void BM_GameScreenFrame( benchmark::State& State )
{
    Environment().GraphicsSettings.SetShadows( State.range( 0 ) != 0 );
    std::unique_ptr<CMapController> pScreen = Environment().StartScreen();
    pScreen->Update();
    for ( auto _ : State )
        pScreen->Update();
    State.counters["frames_per_second"] = benchmark::Counter( double( State.iterations() ), benchmark::Counter::kIsRate );
    pScreen.reset();
}
BENCHMARK( BM_GameScreenFrame )->Arg( 1 )->Arg( 0 )->Unit( benchmark::kMillisecond )->UseRealTime();

void BM_StartGameScreen( benchmark::State& State )
{
    for ( auto _ : State )
    {
        std::unique_ptr<CMapController> pScreen = Environment().StartScreen();
        benchmark::DoNotOptimize( pScreen.get() );
        State.PauseTiming();
        pScreen.reset();
        State.ResumeTiming();
    }
}
BENCHMARK( BM_StartGameScreen )->Unit( benchmark::kMillisecond )->UseRealTime();
} // namespace
