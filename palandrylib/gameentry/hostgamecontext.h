#ifndef PALANDRY_GAMEENTRY_HOSTGAMECONTEXT_H
#define PALANDRY_GAMEENTRY_HOSTGAMECONTEXT_H

// THostGameContext: what the host game screen works with besides its
// session: the main menu's in the game; a test gives each of its machines
// its own.

#include <functional>
#include <string>

class CDisplayWindow;
class CGraphics;
class CGui;
class CMainMenu;
class CScene;
class CSessionInfo;
class CSystemConfig;
class Match;
class TAvatarRepository;
class TMapRepository;
class TPlayerProfile;
class TPlayerRepository;

struct THostGameContext
{
    CGui* pGui = nullptr;
    CGraphics* pGraphics = nullptr;
    CScene* pBackgroundScene = nullptr;
    CScene* pAvatarScene = nullptr;
    CDisplayWindow* pView = nullptr;
    TMapRepository* pMaps = nullptr;
    TPlayerRepository* pPlayers = nullptr;
    TAvatarRepository* pAvatars = nullptr;
    // The user of this machine (its name is the user's name in the game).
    TPlayerProfile* pUser = nullptr;
    CSystemConfig* pConfig = nullptr;
    // The port the game itself is played on once it starts.
    int nGamePort = 1633;
    // Where the host's saved games lie.
    std::string SavesFolder = "saves";
    // Hands the started game over (the main menu's StartGame): the match
    // is the receiver's from then on.
    std::function<void( Match*, CSessionInfo*, int )> StartGame;

    static THostGameContext FromMainMenu( CMainMenu& Menu );
};

#endif
