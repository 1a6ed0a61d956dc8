// Speed of the lobby's list screens on OpenGL, headless on Mesa's software
// renderer through EGL, at 1024 x 768 with the lobby's own GUI definitions:
// - the open games with 500 games listed: one update of the list by a new
//   reply (the rows laid out, and the widgets the GUI manager lets go of
//   deleted), for a refresh in which one game went and one came, and for
//   500 games all new; target: 2 ms or less;
// - the ladder with 10,000 players: one frame of scrolling (the bar moved by
//   one row, the rows laid out, the GUI updated and the frame drawn and
//   finished); target: 30 frames per second or more.
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/graphics.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "gui/keyevent.h"
#include "gui/scrollbar.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/userrecord.h"
#include "multiplayer/gamelisthandler.h"
#include "multiplayer/ladder.h"
#include "multiplayer/metaservermain.h"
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
};

void Fail( const std::string& What )
{
    std::cerr << "bench_lobbyclient: " << What << std::endl;
    std::exit( 1 );
}

// The GUI of the front end and the lobby's screen, logged out (nothing is
// sent), made once.
struct SLobbyEnvironment
{
    SLobbyEnvironment()
    {
        std::filesystem::current_path( PALANDRY_DATA_DIR );
        SetSystemConfig( &Config );
        InstallGfxTypeFactory();
        std::string Error;
        pDevice = render::CGLDevice::CreateHeadless( 1024, 768, Error );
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
        if ( !pGui->ReadFile( CString( "interface\\gameentryguitypes.txt" ) ) )
            Fail( "the GUI definitions do not read" );
        pLobby = std::make_unique<CMetaserverMainScreen>( nullptr, pGui.get(), pGraphics.get(), nullptr, nullptr );
        pLobby->HideAll();
    }

    // One frame: the GUI's update, then the interface drawn and finished.
    void Frame()
    {
        pGui->Update( Mouse, Keyboard, CKeyEvent() );
        pGraphics->Clear();
        pGraphics->RenderSpriteLayer();
        pGraphics->RenderOverlayLayer();
        pGraphics->Present();
        pDevice->Finish();
    }

    CMsWinDxSysConfig Config;
    CGraphicsSettings GraphicsSettings;
    render::CGLDevice* pDevice = nullptr;
    std::unique_ptr<CGraphics> pGraphics;
    std::unique_ptr<CGui> pGui;
    std::unique_ptr<CMetaserverMainScreen> pLobby;
    CStillDevice Mouse, Keyboard;
};

SLobbyEnvironment& Environment()
{
    static SLobbyEnvironment s_Environment;
    return s_Environment;
}

// Games numbered from the first; a game's name tells its number and, for
// a second list of the same games, the round.
std::vector<CHostedGameRecord*> MakeGames( int nGames, int nFirst, int nRound )
{
    std::vector<CHostedGameRecord*> Games;
    for ( int i = nFirst; i < nFirst + nGames; ++i )
    {
        const std::string Name = "Game " + std::to_string( i ) + " of round " + std::to_string( nRound );
        auto* pGame = new CHostedGameRecord( 0, 0x7F000001u, 1633, CString( Name.c_str() ),
                                             CString( ( "player" + std::to_string( i ) ).c_str() ), true,
                                             i % 3 == 0 ? CString( "locked" ) : CString(), CDateTime() );
        pGame->SetIdentity( i + 1 );
        Games.push_back( pGame );
    }
    return Games;
}

// One update of the open games: the screen takes a reply of 500 games.
// Refresh: the reply of a refresh a moment later, one game gone and one
// new (the others as they were). All new: 500 games the list did not hold.
void OpenGamesUpdate( benchmark::State& State, bool bAllNew )
{
    SLobbyEnvironment& Lobby = Environment();
    CGameListHandler Screen( *Lobby.pLobby );
    Screen.Show();
    const int nGames = int( State.range( 0 ) );
    std::vector<CHostedGameRecord*> Replies[2] = { MakeGames( nGames, 0, 0 ),
                                                   bAllNew ? MakeGames( nGames, nGames, 1 ) : MakeGames( nGames, 1, 0 ) };
    Screen.SetGames( Replies[1] );
    Lobby.Frame();
    int nRound = 0;
    for ( auto _ : State )
    {
        Screen.SetGames( Replies[nRound++ % 2] );
        // The rows closed by the update go at the manager's next update.
        Lobby.pGui->Update( Lobby.Mouse, Lobby.Keyboard, CKeyEvent() );
    }
    if ( Screen.GetRows().size() != size_t( nGames ) )
        State.SkipWithError( "the list lacks games" );
    Lobby.Frame();
    for ( auto& Reply : Replies )
        for ( CHostedGameRecord* pGame : Reply )
            delete pGame;
}
void BM_OpenGamesRefreshOf500Games( benchmark::State& State )
{
    OpenGamesUpdate( State, false );
}
BENCHMARK( BM_OpenGamesRefreshOf500Games )->Arg( 500 )->Unit( benchmark::kMillisecond )->UseRealTime();
void BM_OpenGamesAllNewOf500Games( benchmark::State& State )
{
    OpenGamesUpdate( State, true );
}
BENCHMARK( BM_OpenGamesAllNewOf500Games )->Arg( 500 )->Unit( benchmark::kMillisecond )->UseRealTime();

void BM_LadderScrollOf10000Players( benchmark::State& State )
{
    SLobbyEnvironment& Lobby = Environment();
    CLadder Screen( *Lobby.pLobby );
    Screen.Show();
    const int nPlayers = int( State.range( 0 ) );
    std::vector<CUserRecord> Users;
    for ( int i = 0; i < nPlayers; ++i )
    {
        CUserRecord User( i + 1, CString( ( "player" + std::to_string( i ) ).c_str() ), 0, false, 0 );
        User.SetStatistics( 40, 38, i % 20, i % 17, i % 3, 20000 - i, i + 1 );
        Users.push_back( User );
    }
    Screen.OnUserList( Users );
    CScrollBar* pBar = Screen.GetList() ? Screen.GetList()->GetScrollBar() : nullptr;
    if ( !pBar )
    {
        State.SkipWithError( "the ladder has no scroll bar" );
        return;
    }
    Lobby.Frame();
    // One row further on every frame, down to the end and up again.
    const float fRow = 1.0f / float( nPlayers );
    float fValue = 0.0f, fDirection = 1.0f;
    for ( auto _ : State )
    {
        fValue += fDirection * fRow;
        if ( fValue >= 1.0f || fValue <= 0.0f )
            fDirection = -fDirection;
        pBar->SetValue( fValue );
        Lobby.Frame();
    }
    State.counters["frames_per_second"] = benchmark::Counter( double( State.iterations() ), benchmark::Counter::kIsRate );
    State.counters["rows"] = double( Screen.GetRowTexts().size() );
}
BENCHMARK( BM_LadderScrollOf10000Players )->Arg( 10000 )->Unit( benchmark::kMillisecond )->UseRealTime()->MinTime( 2.0 );

// Filling the ladder from a reply of 10,000 players, for the record: the
// time before the first frame of the screen.
void BM_LadderFillOf10000Players( benchmark::State& State )
{
    SLobbyEnvironment& Lobby = Environment();
    CLadder Screen( *Lobby.pLobby );
    Screen.Show();
    std::vector<CUserRecord> Users;
    for ( int i = 0; i < int( State.range( 0 ) ); ++i )
        Users.emplace_back( i + 1, CString( ( "player" + std::to_string( i ) ).c_str() ), 0, false, 0 );
    for ( auto _ : State )
    {
        Screen.OnUserList( Users );
        Lobby.pGui->Update( Lobby.Mouse, Lobby.Keyboard, CKeyEvent() );
    }
}
BENCHMARK( BM_LadderFillOf10000Players )->Arg( 10000 )->Unit( benchmark::kMillisecond )->UseRealTime()->Iterations( 3 );

} // namespace
