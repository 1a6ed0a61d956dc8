// Speed of the computer player on the standard scenario, seven computer
// players on a virtual clock:
// - one planning step of one controller (goal 50 us or less);
// - the predictions of every nation's plan sets at a phase change, at the
//   opening (goal 15 ms or less) and in a midgame after three years of play
//   (goal 25 ms or less);
// - a whole year of play (goal 2 s of CPU or less);
// - the CPU time per game year over the first five years of a game, all
//   seven players included (goal 0.5 s or less; counter cpu_s_per_year).
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <vector>

#include "tests/ai/aiplayhost.h"
#include "gamemodel/map.h"

using namespace aiplay;

namespace
{
const double FRAME = 0.1;

CPlayEnvironment& Env()
{
    return PlayEnvironment();
}

void Fail( const char* pWhat )
{
    std::cerr << "bench_ai: " << pWhat << std::endl;
    std::exit( 1 );
}

// The standard scenario with a computer player for every nation.
Match* NewStandardGame()
{
    CString Errors;
    Match* pMatch = CMatchDocument::LoadFile( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ), &Env().Maps,
                                         &Env().Players, &Errors );
    if ( !pMatch )
        Fail( Errors.GetCharPtr() );
    std::vector<TParticipantRecord> Records;
    for ( TNation* pNation : pMatch->GetMap()->GetNations() )
    {
        TPlayer* pPlayer = FindOrAddPlayer( Env().Players, CString( "Computer " ) + pNation->GetName() );
        Records.emplace_back( pPlayer, pNation, nullptr, pMatch->GetMap(), &Env().Players );
    }
    pMatch->BuildParticipants( Records );
    return pMatch;
}

struct CGame
{
    explicit CGame( uint32_t nSeed ) : Host( NewStandardGame(), nSeed ), Controllers( MakeControllers( Host ) ) {}

    // Plays until the year has moved on by the given number.
    void PlayYears( int nYears )
    {
        const int nTarget = Host.GetMatch()->GetTurn().GetYear() + nYears;
        for ( int nFrame = 0; Host.GetMatch()->GetTurn().GetYear() < nTarget; ++nFrame )
        {
            if ( nFrame > 100000 )
                Fail( "the game stalled" );
            PlayFrame( Host, Controllers, FRAME );
        }
    }
    // The first frame of an order phase: every controller takes it in.
    void EnterPhase() { PlayFrame( Host, Controllers, FRAME ); }

    CPlayHost Host;
    std::vector<std::unique_ptr<CAIController>> Controllers;
};

void ClearPredictions( CAISharedState& Shared )
{
    for ( int i = 0; i < MAX_NO_OF_NATIONS; ++i )
        Shared.PredictedPlanSets[ i ].clear();
}

void BM_PlanStep( benchmark::State& State )
{
    CGame Game( 1 );
    Game.EnterPhase();
    CAIController& France = *Game.Controllers[ 2 ];
    France.PlanStep(); // the predictions
    for ( auto _ : State )
    {
        if ( France.PlanStep() )
        {
            State.PauseTiming();
            France.Replan();
            State.ResumeTiming();
        }
    }
}
BENCHMARK( BM_PlanStep )->Unit( benchmark::kMicrosecond );

void Predict( benchmark::State& State, CGame& Game )
{
    CAIController& France = *Game.Controllers[ 2 ];
    CAISharedState& Shared = Game.Host.GetSharedState();
    for ( auto _ : State )
    {
        State.PauseTiming();
        ClearPredictions( Shared );
        State.ResumeTiming();
        France.PredictNations();
    }
}

void BM_PredictionsAtOpening( benchmark::State& State )
{
    CGame Game( 1 );
    Game.EnterPhase();
    Predict( State, Game );
}
BENCHMARK( BM_PredictionsAtOpening )->Unit( benchmark::kMillisecond );

void BM_PredictionsInMidgame( benchmark::State& State )
{
    CGame Game( 1 );
    Game.PlayYears( 3 );
    Game.EnterPhase();
    State.counters[ "units" ] = Game.Host.GetMatch()->GetTruth().GetUnits().GetSize();
    Predict( State, Game );
}
BENCHMARK( BM_PredictionsInMidgame )->Unit( benchmark::kMillisecond );

void BM_HeadlessYear( benchmark::State& State )
{
    for ( auto _ : State )
    {
        State.PauseTiming();
        auto pGame = std::make_unique<CGame>( 7 );
        State.ResumeTiming();
        pGame->PlayYears( 1 );
        State.PauseTiming();
        pGame.reset();
        State.ResumeTiming();
    }
}
BENCHMARK( BM_HeadlessYear )->Unit( benchmark::kMillisecond )->Iterations( 3 );

void BM_CpuPerGameYear( benchmark::State& State )
{
    const int YEARS = 5;
    double fCpu = 0.0;
    int nYears = 0;
    for ( auto _ : State )
    {
        State.PauseTiming();
        auto pGame = std::make_unique<CGame>( 11 );
        State.ResumeTiming();
        const std::clock_t nStart = std::clock();
        pGame->PlayYears( YEARS );
        fCpu += double( std::clock() - nStart ) / CLOCKS_PER_SEC;
        nYears += YEARS;
        State.PauseTiming();
        pGame.reset();
        State.ResumeTiming();
    }
    State.counters[ "cpu_s_per_year" ] = nYears ? fCpu / nYears : 0.0;
}
BENCHMARK( BM_CpuPerGameYear )->Unit( benchmark::kMillisecond )->MeasureProcessCPUTime()->Iterations( 2 );
}
