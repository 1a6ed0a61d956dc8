/*
 * Sends a prepared match to the client application's factory for its mode.
 */
#include "gameentry/gamestart.h"

#include "clientbase/clientapplication.h"

void StartGameScreen( CClientApplication& Application, Match* pMatch, const CSessionInfo* pInfo, int nMode )
{
    switch ( nMode )
    {
    case GAME_SCREEN_LOCAL: Application.StartLocalGame( pMatch, pInfo ); break;
    case GAME_SCREEN_SANDBOX: Application.StartSandboxGame( pMatch, pInfo ); break;
    case GAME_SCREEN_TUTORIAL: Application.StartTutorialGame( pMatch, pInfo ); break;
    // Takes the network and lobby modes and any unlisted number; StartGame gets nMode to tell them
    // apart.
    default: Application.StartGame( pMatch, pInfo, nMode ); break;
    }
}
