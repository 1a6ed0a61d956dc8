// Everything a benchmark of the game screen needs around it, made once per
// program: the standard scenario's maps, a headless OpenGL device on Mesa's
// software renderer at 1024 x 768 (or the size PALANDRY_BENCH_SIZE gives,
// such as 1920x1080), the graphics and GUI definitions and a client
// application. A benchmark defines BENCH_PROGRAM (its name in error lines)
// and BENCH_SESSION (the screen's session name) before including it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "adjudication/match.h"
#include "application/graphicssettings.h"
#include "client/palandryapplication.h"
#include "clientbase/gamesettings.h"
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
#include "system/music.h"
#include "system/sound.h"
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
    std::cerr << BENCH_PROGRAM << ": " << What << std::endl;
    std::exit( 1 );
}

// Everything a game screen needs around it, made once.
struct SScreenEnvironment
{
    SScreenEnvironment()
    {
        // The sound and music players' holders are statics too: made before
        // this environment, they go after it, whose application still
        // clears the music when it goes at the program's exit.
        GetMusic();
        GetSound();
        std::filesystem::current_path( PALANDRY_DATA_DIR );
        SetSystemConfig( &Config );
        Config.SetThreadString( CString( "SessionName" ), CString( "bench" ) );
        Maps.Load( CString( "gfx/map" ), nullptr, nullptr );
        InstallGfxTypeFactory();
        std::string Error;
        if ( const char* pSize = std::getenv( "PALANDRY_BENCH_SIZE" ) )
            if ( std::sscanf( pSize, "%dx%d", &Size.x, &Size.y ) != 2 || Size.x < 640 || Size.y < 480 )
                Fail( std::string( "PALANDRY_BENCH_SIZE is no size: " ) + pSize );
        pDevice = render::CGLDevice::CreateHeadless( uint32_t( Size.x ), uint32_t( Size.y ), Error );
        if ( !pDevice )
            Fail( Error );
        GraphicsSettings.SetSize( Size );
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
        pApplication = std::make_unique<CPalandryApplication>( &Config, &Settings );
        pApplication->SetGameGui( pGui.get() );
    }

    std::unique_ptr<Match> StandardGame()
    {
        CString Errors;
        std::unique_ptr<Match> pGame( CMatchDocument::LoadFile( CString( "Scenario/standard.txt" ), &Maps, &Players, &Errors ) );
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
        CSessionInfo Info( CString( BENCH_SESSION ), CString( "127.0.0.1" ), 0, CString( "Bench" ), 0, SESSION_MODE_LOCAL,
                           CVersion( "bench" ) );
        auto pScreen = std::make_unique<CMapController>( pGraphics.get(), pGui.get(), pApplication.get(),
                                                         StandardGame().release(), &Info, GAME_WORLD_SANDBOX );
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

    CPoint Size = CPoint( 1024, 768 );
    render::CGLDevice* pDevice = nullptr; // the graphics object's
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

} // namespace
