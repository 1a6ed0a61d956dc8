// Speed of the game commands: a client's createexpressioncommand carried
// end to end on the host (decoded, checked against its sender, carried out
// and encoded again for the other machines), and the stab tests of a
// 40-row command menu over a confirmed deal (goal: at most 5 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "adjudication/match.h"
#include "foundation/session.h"
#include "gamecommands/commands.h"
#include "gamecommands/dealcommands.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gameworld/gameworld.h"
#include "network/session.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

namespace
{
// The standard game in a session of its own; the client with id 2 plays
// England.
struct TBenchGame
{
    // The order of the steps matters: the system config and the command prototypes come first,
    // then the maps, which loading the scenario needs, then the players and participants, and last
    // the world built over the finished match.
    TBenchGame()
    {
        // Static, because SetSystemConfig is handed its address and the object must outlive this
        // constructor.
        static CMsWinDxSysConfig Config;
        SetSystemConfig( &Config );
        Config.SetThreadString( CString( "SessionName" ), CString( "bench" ) );
        InitIDSessions();
        RegisterCommandPrototypes();
        RegisterGameCommandPrototypes();
        Maps.Load( CString( PALANDRY_DATA_DIR "/gfx/map" ), nullptr, nullptr );
        // Client 2 plays England: its record is the session's.
        auto pNetworkSession =
            std::make_unique<CSession>( CString( "bench" ), CString(), SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion() );
        // The peer is added through the CSession pointer before the move, as the member that takes
        // the session over has the type CIDSession and the local pointer is empty afterwards.
        pNetworkSession->AddPeer( 2 );
        pSession = std::move( pNetworkSession );
        CString Errors;
        Match* pMatch = CMatchDocument::LoadFile( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ), &Maps, &Players, &Errors );
        pMap = Maps.GetMap( CString( "default" ) );
        std::vector<TParticipantRecord> Records;
        for ( TNation* pNation : pMap->GetNations() )
        {
            // One computer player for each nation of the map, named after it: England's becomes
            // "Player England", the name that BindClient is given below. Changing the prefix here
            // means changing it there.
            TPlayer* pPlayer = new TStandardPlayer( CString( "Player " ) + pNation->GetName(), CString( "Owl3D" ),
                                                    TNumericId( 1 ), CString(), nullptr, PLAYERTYPE_COMPUTER, false );
            Players.AddPlayer( pPlayer );
            Records.emplace_back( pPlayer, pNation, nullptr, pMap, &Players );
        }
        pMatch->BuildParticipants( Records );
        pWorld = std::make_unique<CGameWorld>( pMatch, CString( "bench" ), GAME_WORLD_NETWORK );
        pWorld->BindClient( 2, CString( "Player England" ) );
    }
    TNation* Nation( const char* pName ) { return pMap->GetNation( CString( pName ) ); }
    TLocation* Location( const char* pName ) { return pMap->GetLocation( CString( pName ) ); }
    CMoveExpression Move( const char* pNation, const char* pFrom, TLocation* pTo )
    {
        return CMoveExpression( CUnitExpression( Location( pFrom ), Nation( pNation ) ), pTo, false );
    }

    // Members are destroyed in reverse order: the world goes first, then the session, and the
    // players and maps that the match was loaded with go last.
    TMapRepository Maps;
    TPlayerRepository Players;
    TMap* pMap = nullptr;
    std::unique_ptr<CIDSession> pSession;
    std::unique_ptr<CGameWorld> pWorld;
};

// Built on the first call, which both benchmarks make before their timed loops, so the loading is
// not measured. The game is shared: moves and deals that one benchmark leaves in it are still
// there for the next.
TBenchGame& Game()
{
    static TBenchGame s_Game;
    return s_Game;
}

void BM_CreateExpressionOnTheHost( benchmark::State& State )
{
    TBenchGame& G = Game();
    const CStage Truth( CStage::TRUTH, nullptr );
    CCreateExpressionCommand Sent( G.pWorld.get(), G.pWorld->GetTurn(), Truth, CNationSet( G.Nation( "England" ) ),
                                   G.Move( "England", "lvp", G.Location( "yor" ) ).Clone() );
    // Encoded once, outside the timing; each pass decodes these same bytes into a new order, which
    // the unique_ptr frees at the end of the pass.
    const CBlob Packet = WriteCommandToBlob( Sent );
    for ( auto _ : State )
    {
        std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( Packet.GetData(), Packet.GetSize(), CString( "bench" ) ) );
        // The sender is set by hand before the check, since no network delivers the packet here.
        // The id must be the one bound to England's player in the constructor, because the move is
        // England's.
        pOrder->SetSenderId( 2 );
        if ( !pOrder->IsValid() )
            State.SkipWithError( "the command was refused" );
        // Carried out in the same world in every pass, so from the second pass on the move meets a
        // world that has already been given it.
        pOrder->Execute();
        CBlob Rebroadcast = WriteCommandToBlob( *pOrder );
        benchmark::DoNotOptimize( Rebroadcast.GetSize() );
    }
}
BENCHMARK( BM_CreateExpressionOnTheHost )->Unit( benchmark::kMicrosecond );

void BM_StabTestsOfAFortyRowMenu( benchmark::State& State )
{
    TBenchGame& G = Game();
    const CNationSet Members( G.Nation( "England" ), G.Nation( "France" ) );
    CExpressionSet Deal;
    Deal.AddMove( G.Move( "England", "lvp", G.Location( "yor" ) ) );
    Deal.AddMove( G.Move( "France", "par", G.Location( "bur" ) ) );
    // England suggests the deal and France accepts it, which makes it the confirmed deal that the
    // rows are tested against. England's part is the move from lvp to yor.
    G.pWorld->GetMatch()->GetConversations().Suggest( Members, Deal, G.Nation( "England" ) );
    G.pWorld->GetMatch()->GetConversations().AcceptSuggestion( Members, G.Nation( "France" ), true );

    const CStage Truth( CStage::TRUTH, nullptr );
    std::vector<std::unique_ptr<CCreateExpressionCommand>> Menu;
    const char* Units[] = { "lvp", "edi_c", "lon_c" };
    const std::vector<TLocation*>& Locations = G.pMap->GetLocations();
    // Each row takes the next unit and the next location, both wrapping round: row 4 moves edi_c
    // to location 4, row 39 lvp to location 39 if the map has that many. The commands are only
    // tested, never executed, so the world stays the same between passes.
    for ( size_t i = 0; Menu.size() < 40; ++i )
        Menu.emplace_back( new CCreateExpressionCommand( G.pWorld.get(), G.pWorld->GetTurn(), Truth,
                                                         CNationSet( G.Nation( "England" ) ),
                                                         G.Move( "England", Units[ i % 3 ], Locations[ i % Locations.size() ] ).Clone() ) );
    for ( auto _ : State )
    {
        // A pass tests the whole menu, so the time reported is for 40 tests together; 5 ms would
        // be 125 microseconds a row. The sum is handed to DoNotOptimize so that the tests' results
        // count as used.
        int nStabs = 0;
        for ( auto& pCommand : Menu )
            nStabs += pCommand->IsStab() ? 1 : 0;
        benchmark::DoNotOptimize( nStabs );
    }
}
BENCHMARK( BM_StabTestsOfAFortyRowMenu )->Unit( benchmark::kMillisecond );
}
