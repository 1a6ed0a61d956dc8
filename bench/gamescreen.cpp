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

#define BENCH_PROGRAM "bench_gamescreen"
#define BENCH_SESSION "BenchScreen"
#include "screenenvironment.h"

namespace
{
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
