/*
 * Brings up sound, music, maps and players for the client and takes them down again. Init installs
 * the music and sound objects before LoadSounds uses the bank, loads the maps before the players,
 * and ends by asking for the first state. The destructor replaces the running state before it
 * releases the data that screens reach through the application.
 */
#include "client/clientapplication.h"

#include <chrono>
#include <thread>
#include <unistd.h>

#include "client/soundtable.h"
#include "foundation/log.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{

// The running program's own file, for the version's checksum.
CString GetExecutablePath()
{
    char Path[4096];
    // readlink writes no terminating zero, so one byte is held back: at most 4095 bytes arrive and
    // Path[n] stays inside the array.
    const ssize_t n = readlink( "/proc/self/exe", Path, sizeof( Path ) - 1 );
    if ( n <= 0 )
        return CString();
    Path[n] = 0;
    return CString( Path );
}

} // namespace

void CIdleApplicationState::Update()
{
    // Ten milliseconds a frame holds the idle loop to at most about 100 rounds a second.
    std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
}

CClientApplication::CClientApplication( CSystemConfig* pSystemConfig, CGameSettings* pSettings )
    : CApplication( pSystemConfig, pSettings, APPLICATION_NAME, VERSION_NAME ), _pGameSettings( pSettings )
{
}

CClientApplication::~CClientApplication()
{
    GetMusic();
    ClearMusic();
    ReplaceCurrentState( new CNullApplicationState, true );
    _CurrentPlayer.Delete();
    _Players.DeleteAll();
    _Maps.Clear();
}

void CClientApplication::Init()
{
    GetMusic();
    SetMusic( GetSystemConfig()->CreateMusic() );
    GetSound();
    SetSound( GetSystemConfig()->CreateSound() );
    _Version.AddFileChecksum( GetExecutablePath() );
    LoadSounds();

    _Maps.Load( "gfx/map", nullptr, nullptr );
    // The players are read against the default map, so without map definitions they are skipped
    // and startup goes on.
    TMap* pDefaultMap = _Maps.GetDefinitions().empty() ? nullptr : _Maps.GetMap( "default" );
    if ( pDefaultMap )
        _Players.Load( "players", pDefaultMap );
    else
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "No map found under gfx/map" << std::endl;
    StartMainMenu( 0, 0 );
}

void CClientApplication::OnRun()
{
    GetMouse()->SetSensitivity( 4 );
}

void CClientApplication::LoadSounds()
{
    const TSoundEntry* pTable = GetSoundTable();
    for ( int i = 0; i < SOUND_COUNT; ++i )
        GetSound()->Load( pTable[i].nNumber, pTable[i].pFileName, true );
}

void CClientApplication::StartMainMenu( int, int )
{
    SetNextState( new CIdleApplicationState, true );
}
