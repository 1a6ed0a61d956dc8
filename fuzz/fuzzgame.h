#pragma once

// The game's surroundings for the fuzz targets that read game files: the
// system configuration and the shipped maps, set up once per process.

#include "fuzzsupport.h"

#include "gamemodel/map.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/playerrepository.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

struct CFuzzGame
{
    CFuzzGame()
    {
        SetSystemConfig(&_Config);
        _Config.SetThreadString(CString("SessionName"), CString("UNNAMED_SESSION"));
        _Maps.Load(CString(PALANDRY_DATA_DIR "/gfx/map"), nullptr, nullptr);
    }
    TMap* GetDefaultMap() { return _Maps.GetMap(CString("default")); }

    CMsWinDxSysConfig _Config;
    TMapRepository _Maps;
    TPlayerRepository _Players;
};

inline CFuzzGame& FuzzGame()
{
    static CFuzzGame* s_pGame = new CFuzzGame;
    return *s_pGame;
}
