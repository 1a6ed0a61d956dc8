#ifndef PALANDRY_TESTS_SUPPORT_PLAYENVIRONMENT_H
#define PALANDRY_TESTS_SUPPORT_PLAYENVIRONMENT_H

// What a game needs around it when it runs without the program: the real
// system configuration, installed with the thread's session name, the maps
// from the data folder and a player repository. Each user keeps one for the
// whole process.

#include "gamemodel/maprepository.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

struct CPlayEnvironment
{
    explicit CPlayEnvironment( const char* pSessionName )
    {
        static CMsWinDxSysConfig Config;
        SetSystemConfig( &Config );
        Config.SetThreadString( CString( "SessionName" ), CString( pSessionName ) );
        Maps.Load( CString( PALANDRY_DATA_DIR "/gfx/map" ), nullptr, nullptr );
    }
    TMapRepository Maps;
    TPlayerRepository Players;
};

// The player of that name in the repository; one of the given type is made
// and added the first time the name is asked for.
inline TPlayer* FindOrAddPlayer( TPlayerRepository& Players, const CString& Name, int nType = PLAYERTYPE_COMPUTER )
{
    TPlayer* pPlayer = Players.FindPlayer( Name );
    if ( pPlayer == TPlayer::Null() )
    {
        pPlayer = new TStandardPlayer( Name, CString( "Owl3D" ), TNumericId( 1 ), CString(), nullptr, nType, false );
        Players.AddPlayer( pPlayer );
    }
    return pPlayer;
}

#endif
