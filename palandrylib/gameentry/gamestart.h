#ifndef PALANDRY_GAMEENTRY_GAMESTART_H
#define PALANDRY_GAMEENTRY_GAMESTART_H

// Where a prepared game leaves the front end: the client application's
// game factories replace the main menu by the game screen. The modes are
// the game screen's.
//
// The game screen is built on its own; until the client application's
// factories are in this build the call goes to the starter installed here
// (a test installs one to see what the front end hands over), and without
// one the request is logged and the menu stays.

#include <functional>

class CClientApplication;
class CSessionInfo;
class Match;

enum EGameScreenMode
{
    GAME_SCREEN_LOCAL = 0,
    GAME_SCREEN_NETWORK = 1,
    GAME_SCREEN_SANDBOX = 2,
    GAME_SCREEN_TUTORIAL = 3,
    GAME_SCREEN_LOBBY = 4
};

typedef std::function<void( CClientApplication&, Match*, CSessionInfo*, int nMode )> TGameScreenStarter;
void SetGameScreenStarter( TGameScreenStarter Starter );

void StartGameScreen( CClientApplication& Application, Match* pMatch, CSessionInfo* pInfo, int nMode );

#endif
