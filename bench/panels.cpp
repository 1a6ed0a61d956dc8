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

namespace
{
class CStillDevice : public CInputDevice
{
public:
    bool Update() override { return true; }
};

void Fail( const std::string& What )
{
    std::cerr << "bench_panels: " << What << std::endl;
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
        CSessionInfo Info( CString( "BenchPanels" ), CString( "127.0.0.1" ), 0, CString( "Bench" ), 0, SESSION_MODE_LOCAL,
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

// The drafts of France and Germany: the orders the generator finds for
// every unit of the board, up to the number asked for.
int FillConversation( Match& Game, int nStatements )
{
    TMap* pMap = Game.GetMap();
    TNation* pFrance = pMap->FindNationByName( CString( "France" ) );
    TNation* pGermany = pMap->FindNationByName( CString( "Germany" ) );
    const CNationSet Members( pFrance, pGermany );
    const CStage Draft( CStage::DRAFT, pFrance );
    const CExpressionSet World( Game.GetExpressionSet( Game.GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( *pMap ) ) );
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
    Game.StoreExpressionSet( Drafts, Game.GetTurn(), Draft, Members );
    // The orders of the board run out before 200: the rest are the same
    // orders suggested.
    CExpressionSet Suggested;
    const CExpressionSet& Moves = Drafts;
    for ( int j = 0; j < Moves.GetMoves().GetSize() && Drafts.GetSize() + Suggested.GetSize() < nStatements; ++j )
        Suggested.AddMove( Moves.GetMoves()[j] );
    Game.StoreExpressionSet( Suggested, Game.GetTurn(), CStage( CStage::SUGGESTION, nullptr ), Members );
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
