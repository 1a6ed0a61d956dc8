/*
 * Gathers the main menu's GUI, scenes, repositories, user and configuration into one context of
 * borrowed pointers; the game port and the saves folder keep their defaults.
 */
#include "gameentry/hostgamecontext.h"

#include "clientbase/clientapplication.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/playerprofile.h"

THostGameContext THostGameContext::FromMainMenu( CMainMenu& Menu )
{
    THostGameContext Context;
    Context.pGui = Menu.GetGui();
    Context.pGraphics = Menu.GetGraphics();
    Context.pBackgroundScene = Menu.GetBackgroundScene();
    Context.pAvatarScene = Menu.GetAvatarScene();
    Context.pView = Menu.GetView();
    Context.pMaps = &Menu.GetMapRepository();
    Context.pPlayers = &Menu.GetPlayerRepository();
    Context.pAvatars = &Menu.GetAvatarRepository();
    Context.pUser = Menu.GetApplication()->GetCurrentPlayer().Get();
    Context.pConfig = Menu.GetApplication()->GetSystemConfig();
    CMainMenu* pMenu = &Menu;
    // The callback holds the menu by pointer, so it must not be run once the menu is gone.
    Context.StartGame = [pMenu]( Match* pMatch, CSessionInfo* pInfo, int nMode ) { pMenu->StartGame( pMatch, pInfo, nMode ); };
    return Context;
}
