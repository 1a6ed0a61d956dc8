#ifndef PALANDRY_GAMEENTRY_GAMESTART_H
#define PALANDRY_GAMEENTRY_GAMESTART_H

// Where a prepared game leaves the front end: the client application's game
// factories replace the main menu by the game screen, which owns the match
// from then on and reads the game's description only while it is made.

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

void StartGameScreen( CClientApplication& Application, Match* pMatch, const CSessionInfo* pInfo, int nMode );

#endif
