/*
 * Builds the screens the client switches between and hands each to SetNextState. Each start method
 * creates its screen during the call, passing this application along so the screen can ask for the
 * next switch. The main menu is built on GetGui, the game screens on GetGameGui.
 */
#include "client/palandryapplication.h"

#include "gameentry/mainmenu.h"
#include "graphics/graphics.h"
#include "mapscreen/mapcontroller.h"
#include "multiplayer/networkmenus.h"

namespace
{

// The network menus' maker keeps nothing: one serves every main menu.
const CNetworkMenus s_NetworkMenus;

} // namespace

void CPalandryApplication::StartMainMenu( int nOpenTutorial, int nOpenCampaign )
{
    // The menu gets the address of the file's static maker, which outlives each menu.
    SetNextState( new CMainMenu( GetGraphics(), GetGui(), this, &s_NetworkMenus, nOpenTutorial != 0, nOpenCampaign != 0 ),
                  true );
}

// ---------------------------------------------------------------------------
// Starting a game: the game screen replaces the main menu between frames.

void CPalandryApplication::StartGame( Match* pMatch, const CSessionInfo* pSessionInfo, int nMode )
{
    if ( GetGraphics() )
        GetGraphics()->HideAllSprites();
    // The caller's mode passes through unchanged; the three methods below fix theirs instead.
    SetNextState( new CMapController( GetGraphics(), GetGameGui(), this, pMatch, pSessionInfo, nMode ), true );
}

void CPalandryApplication::StartLocalGame( Match* pMatch, const CSessionInfo* pSessionInfo )
{
    SetNextState( new CMapController( GetGraphics(), GetGameGui(), this, pMatch, pSessionInfo, GAME_WORLD_LOCAL ), true );
}

void CPalandryApplication::StartSandboxGame( Match* pMatch, const CSessionInfo* pSessionInfo )
{
    SetNextState( new CMapController( GetGraphics(), GetGameGui(), this, pMatch, pSessionInfo, GAME_WORLD_SANDBOX ),
                  true );
}

// GetGameGui is read during this call, so a GUI set later does not reach this constructor.
void CPalandryApplication::StartTutorialGame( Match* pMatch, const CSessionInfo* pSessionInfo )
{
    SetNextState( new CMapController( GetGraphics(), GetGameGui(), this, pMatch, pSessionInfo, GAME_WORLD_TUTORIAL ),
                  true );
}
