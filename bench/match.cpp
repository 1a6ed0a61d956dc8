// Speed of saving and loading a match: a midgame of the standard scenario
// (four years played, every unit ordered every movement phase, a deal a
// year, seven participants) written as a saved game and read back.
// Target: a save and a load together in 2 ms or less.
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "negotiation/expressions.h"
#include "tests/support/playenvironment.h"

namespace
{
CPlayEnvironment& Env()
{
    static CPlayEnvironment s_Environment( "bench" );
    return s_Environment;
}

void Fail( const char* pWhat )
{
    std::cerr << "bench_match: " << pWhat << std::endl;
    std::exit( 1 );
}

// Every unit of the world state holds, in its nation's own orders.
void OrderEveryUnit( Match& Game )
{
    const CExpressionSet World( Game.GetTruth() );
    for ( const CUnitExpression& Unit : World.GetUnits() )
    {
        CHoldExpression Hold( Unit );
        Hold.AddToOrderSet( Game.GetOrderSet() );
        Game.GetConversations().AddExpression( Hold, Game.GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( Unit.GetNation() ) );
    }
}

void EndPhase( Match& Game )
{
    Game.Resolve();
    Game.ApplyResolveAndPassOver();
}

std::unique_ptr<Match> MakeMidgame()
{
    CString Errors;
    std::unique_ptr<Match> pGame( CMatchDocument::LoadFile( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ),
                                                       &Env().Maps, &Env().Players, &Errors ) );
    if ( !pGame )
        Fail( Errors.GetCharPtr() );
    TMap* pMap = pGame->GetMap();
    std::vector<TParticipantRecord> Records;
    for ( TNation* pNation : pMap->GetNations() )
    {
        // Made once: every benchmark sees the same repository, whatever ran
        // before it.
        TPlayer* pPlayer = FindOrAddPlayer( Env().Players, CString( "Computer " ) + pNation->GetName() );
        Records.emplace_back( pPlayer, pNation, nullptr, pMap, &Env().Players );
    }
    pGame->BuildParticipants( Records );
    const std::vector<TNation*>& Nations = pMap->GetNations();
    for ( int nYear = 0; nYear < 4; ++nYear )
    {
        // A deal between two neighbours each year.
        const CNationSet Members( Nations[ nYear % 7 ], Nations[ ( nYear + 1 ) % 7 ] );
        CExpressionSet Terms;
        Terms.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
        pGame->GetConversations().Suggest( Members, Terms, Nations[ nYear % 7 ] );
        pGame->GetConversations().AcceptSuggestion( Members, Nations[ ( nYear + 1 ) % 7 ], true );
        while ( pGame->GetTurn().GetYear() == nYear )
        {
            if ( pGame->GetTurn().IsMovementPhase() )
                OrderEveryUnit( *pGame );
            EndPhase( *pGame );
        }
    }
    return pGame;
}

// Writes the match into the buffer, which keeps its capacity from the last
// time.
void Save( const Match& Game, CBlob& Buffer )
{
    Buffer.Resize( 0 );
    CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_TEXT ) );
    Game.GetDocument().Save( Writer );
}

std::string Text( const CBlob& Buffer )
{
    return std::string( reinterpret_cast<const char*>( Buffer.GetData() ), static_cast<size_t>( Buffer.GetSize() ) );
}

// Reads a match from the buffer, which is not copied.
std::unique_ptr<Match> Load( CBlob& Buffer )
{
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "bench" ) );
    auto pGame = std::make_unique<Match>( &Env().Maps, &Env().Players );
    if ( !pGame->GetDocument().Load( Parser ) )
        Fail( "the saved midgame does not read back" );
    return pGame;
}

// The midgame, saved into the buffer, checked to read back to the same text.
std::unique_ptr<Match> PrepareMidgame( CBlob& Saved )
{
    std::unique_ptr<Match> pGame = MakeMidgame();
    Save( *pGame, Saved );
    CBlob Again;
    Save( *Load( Saved ), Again );
    if ( Text( Again ) != Text( Saved ) )
        Fail( "the saved midgame reads back to another text" );
    return pGame;
}

void BM_MatchSaveAndLoad( benchmark::State& State )
{
    CBlob Saved;
    std::unique_ptr<Match> pGame = PrepareMidgame( Saved );
    CBlob Buffer;
    for ( auto _ : State )
    {
        Save( *pGame, Buffer );
        std::unique_ptr<Match> pCopy = Load( Buffer );
        benchmark::DoNotOptimize( pCopy.get() );
    }
    State.counters[ "bytes" ] = static_cast<double>( Saved.GetSize() );
}
BENCHMARK( BM_MatchSaveAndLoad )->Unit( benchmark::kMillisecond );

void BM_MatchSave( benchmark::State& State )
{
    CBlob Saved;
    std::unique_ptr<Match> pGame = PrepareMidgame( Saved );
    CBlob Buffer;
    for ( auto _ : State )
    {
        Save( *pGame, Buffer );
        benchmark::DoNotOptimize( Buffer.GetData() );
    }
    State.SetBytesProcessed( State.iterations() * Saved.GetSize() );
}
BENCHMARK( BM_MatchSave )->Unit( benchmark::kMillisecond );

void BM_MatchLoad( benchmark::State& State )
{
    CBlob Saved;
    std::unique_ptr<Match> pGame = PrepareMidgame( Saved );
    for ( auto _ : State )
    {
        std::unique_ptr<Match> pCopy = Load( Saved );
        benchmark::DoNotOptimize( pCopy.get() );
    }
    State.SetBytesProcessed( State.iterations() * Saved.GetSize() );
}
BENCHMARK( BM_MatchLoad )->Unit( benchmark::kMillisecond );
}
