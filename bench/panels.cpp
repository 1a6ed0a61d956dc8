// Speed of the in-game panels on OpenGL, headless on Mesa's software
// renderer through EGL, at 1024 x 768 over the standard scenario:
// - rebuilding the panels when the player's conversation with Germany holds
//   200 statements: the nation bar, the conversation panels and the
//   widgets the GUI manager lets go of; target: 5 ms or less.
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "adjudication/match.h"
#include "application/graphicssettings.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "gui/keyevent.h"
#include "mapscreen/mapcontroller.h"
#include "negotiation/expressiongenerator.h"
#include "negotiation/expressions.h"
#include "network/sessioninfo.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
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

#define BENCH_PROGRAM "bench_panels"
#define BENCH_SESSION "BenchPanels"
#include "screenenvironment.h"

namespace
{

// The drafts of France and Germany: the orders the generator finds for
// every unit of the board, up to the number asked for.
int FillConversation( Match& Game, int nStatements )
{
    TMap* pMap = Game.GetMap();
    TNation* pFrance = pMap->FindNationByName( CString( "France" ) );
    TNation* pGermany = pMap->FindNationByName( CString( "Germany" ) );
    const CNationSet Members( pFrance, pGermany );
    const CStage Draft( CStage::DRAFT, pFrance );
    const CExpressionSet World( Game.GetConversations().GetExpressionSet( Game.GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( *pMap ) ) );
    CExpressionGenerator Generator( pMap, CDimension( Game.GetTurn(), Draft, Members ) );
    CExpressionSet Drafts;
    for ( int i = 0; i < World.GetUnits().GetSize() && Drafts.GetSize() < nStatements; ++i )
    {
        const CUnitExpression& Unit = World.GetUnits()[i];
        for ( TProvince* pProvince : pMap->GetProvinces() )
        {
        const CExpressionSet Orders = Generator.GenerateOrders( Unit, pProvince, World );
        auto Take = [ & ]( const auto& Array, auto Add ) {
            for ( int j = 0; j < Array.GetSize() && Drafts.GetSize() < nStatements; ++j )
                ( Drafts.*Add )( Array[j] );
        };
        Take( Orders.GetHolds(), &CExpressionSet::AddHold );
        Take( Orders.GetMoves(), &CExpressionSet::AddMove );
        Take( Orders.GetOffensiveSupports(), &CExpressionSet::AddOffensiveSupport );
        Take( Orders.GetDefensiveSupports(), &CExpressionSet::AddDefensiveSupport );
        Take( Orders.GetConvoys(), &CExpressionSet::AddConvoy );
        }
    }
    Game.GetConversations().StoreExpressionSet( Drafts, Game.GetTurn(), Draft, Members );
    // The orders of the board run out before 200: the rest are the same
    // orders suggested.
    CExpressionSet Suggested;
    const CExpressionSet& Moves = Drafts;
    for ( int j = 0; j < Moves.GetMoves().GetSize() && Drafts.GetSize() + Suggested.GetSize() < nStatements; ++j )
        Suggested.AddMove( Moves.GetMoves()[j] );
    Game.GetConversations().StoreExpressionSet( Suggested, Game.GetTurn(), CStage( CStage::SUGGESTION, nullptr ), Members );
    return Drafts.GetSize() + Suggested.GetSize();
}

void BM_RebuildConversationPanels( benchmark::State& State )
{
    std::unique_ptr<CMapController> pScreen = Environment().StartScreen();
    pScreen->Update();
    const int nStatements = FillConversation( *pScreen->GetMatch(), int( State.range( 0 ) ) );
    CInGamePanels* pPanels = pScreen->GetPanels();
    pPanels->Rebuild();
    if ( pPanels->GetConversationPanels().empty() )
        Fail( "the conversation with Germany has no panel" );
    for ( auto _ : State )
    {
        pPanels->Rebuild();
        // The closed panels go at the manager's next update.
        Environment().pGui->Update( Environment().Mouse, Environment().Keyboard, CKeyEvent() );
    }
    State.counters["statements"] = nStatements;
    pScreen.reset();
}
BENCHMARK( BM_RebuildConversationPanels )->Arg( 200 )->Unit( benchmark::kMillisecond )->UseRealTime();
} // namespace
