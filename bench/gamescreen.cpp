// Speed of the game screen on OpenGL, headless on Mesa's software renderer
// through EGL, at 1024 x 768 over the standard scenario (PALANDRY_BENCH_SIZE=
// 1920x1080 for the other size):
// - one frame of the running screen (turn flow, GUI, drawing every display
//   window and the sprite layer), with and without the map's shadows;
// - one frame while a turn plays back, every unit of the map moving;
//   target for both on two cores: 45 frames a second or more at 1024 x 768,
//   30 at 1920 x 1080 (what the game window's benchmark asks of the
//   player's window);
// - starting the screen from the chosen scenario (the controller with its
//   session and game world, then building every window); target: 2 s or
//   less.
// The program runs on two cores (the first two it may use), and Mesa's
// renderer draws with two threads; PALANDRY_BENCH_CORES=8 gives it eight.
// Besides the time, each frame benchmark counts what one frame asks of the
// renderer (averaged over a few frames after the timed ones): draw calls,
// triangles, changes of program and of texture, fragments shaded and
// samples kept (that passed the depth test), the fragments shaded per
// sample kept, and how often the picture kept of the map's sea and land was
// made again.
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include "twocores.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "adjudication/match.h"
#include "application/graphicssettings.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamecommands/commands.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "mapscreen/mapcontroller.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "network/order.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "platform/render/gl/gldevice.h"
#include "system/inputdevice.h"
#include "system/mswindxsysconfig.h"
#include "gamemodel/location.h"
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
const int s_nCores = benchcores::s_nCores;

// What a few more frames ask of the renderer, per frame, as counters.
void CountFrames( benchmark::State& State, CMapController& Screen )
{
    const int nFrames = 4;
    render::CGLDevice::SCounts Sum;
    Sum.nFragmentsShaded = Sum.nSamplesPassed = 0;
    bool bShadedCounted = true;
    const int nPicturesBefore = Environment().pGraphics->GetKeptPicturesMade();
    for ( int i = 0; i < nFrames; ++i )
    {
        Environment().pDevice->StartCounting();
        Screen.Update();
        const render::CGLDevice::SCounts Counts = Environment().pDevice->StopCounting();
        Sum.nDraws += Counts.nDraws;
        Sum.nTriangles += Counts.nTriangles;
        Sum.nProgramChanges += Counts.nProgramChanges;
        Sum.nTextureChanges += Counts.nTextureChanges;
        Sum.nFragmentsShaded += Counts.nFragmentsShaded;
        Sum.nSamplesPassed += Counts.nSamplesPassed;
        bShadedCounted = bShadedCounted && Counts.nFragmentsShaded >= 0;
    }
    State.counters["cores"] = s_nCores;
    // How often the still part of the map was drawn again.
    State.counters["kept_pictures_made"] =
        double( Environment().pGraphics->GetKeptPicturesMade() - nPicturesBefore ) / nFrames;
    State.counters["draws"] = double( Sum.nDraws ) / nFrames;
    State.counters["triangles"] = double( Sum.nTriangles ) / nFrames;
    State.counters["program_changes"] = double( Sum.nProgramChanges ) / nFrames;
    State.counters["texture_changes"] = double( Sum.nTextureChanges ) / nFrames;
    State.counters["samples_kept"] = double( Sum.nSamplesPassed ) / nFrames;
    if ( bShadedCounted )
        State.counters["fragments_shaded"] = double( Sum.nFragmentsShaded ) / nFrames;
    if ( bShadedCounted && Sum.nSamplesPassed > 0 )
        State.counters["shaded_per_kept"] = double( Sum.nFragmentsShaded ) / double( Sum.nSamplesPassed );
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
    CountFrames( State, *pScreen );
    pScreen.reset();
    Environment().GraphicsSettings.SetShadows( true );
}
BENCHMARK( BM_GameScreenFrame )->Arg( 1 )->Arg( 0 )->Unit( benchmark::kMillisecond )->UseRealTime();

// A turn played back: every unit of the map ordered to its first
// neighbour, every player ready, and the frames of the playback that
// follows (sixty of them, well inside its length).
void BM_GameScreenPlayback( benchmark::State& State )
{
    // The session reads the orders it is handed through their prototypes.
    if ( !FindCommandPrototype( KW_chatmessage ) )
        RegisterCommandPrototypes();
    if ( !FindCommandPrototype( KW_createexpressioncommand ) )
        RegisterGameCommandPrototypes();
    std::unique_ptr<CMapController> pScreen = Environment().StartScreen();
    if ( !pScreen->GetSession()->Connect() )
        Fail( "the screen's session does not connect" );
    pScreen->Update();
    CGameWorld& World = *pScreen->GetGameWorld();
    Match& Game = *pScreen->GetMatch();
    const CArray<CUnitExpression> Units = Game.GetTruth().GetUnits();
    for ( const CUnitExpression& Unit : Units )
    {
        const std::vector<TLocation*>& Neighbours = Unit.GetLocation()->GetNeighbours();
        if ( Neighbours.empty() )
            continue;
        const CMoveExpression Move( Unit, Neighbours.front(), false );
        CCreateExpressionCommand( &World, World.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( Unit.GetNation() ),
                                  Move.Clone() )
            .Execute();
    }
    for ( TParticipant* pParticipant : Game.GetParticipants() )
        pScreen->GetSession()->PostOrder( new CSetResolveReadiness( pParticipant->GetPlayer()->GetName(), true ) );
    for ( int i = 0; i < 100 && !Game.GetTurn().IsResolutionPhase(); ++i )
        pScreen->Update();
    for ( TParticipant* pParticipant : Game.GetParticipants() )
        if ( pParticipant->GetNation()->GetName() != CString( "France" ) )
            pScreen->GetSession()->PostOrder( new CSetResolveDone( pParticipant->GetPlayer()->GetName(), true ) );
    pScreen->Update();
    if ( !Game.GetTurn().IsResolutionPhase() || !pScreen->GetMarkers() || !pScreen->GetMarkers()->GetPlayback() )
        Fail( "no playback" );
    for ( auto _ : State )
        pScreen->Update();
    State.counters["frames_per_second"] = benchmark::Counter( double( State.iterations() ), benchmark::Counter::kIsRate );
    State.counters["units"] = double( Units.GetSize() );
    CountFrames( State, *pScreen );
    pScreen.reset();
}
BENCHMARK( BM_GameScreenPlayback )->Iterations( 60 )->Unit( benchmark::kMillisecond )->UseRealTime();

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
