/*
 * Makes the two network screens with new and returns them as base class pointers, each built from
 * what the main menu supplies.
 */
#include "multiplayer/networkmenus.h"

#include "gameentry/mainmenu.h"
#include "multiplayer/metaservermain.h"
#include "multiplayer/multiplayermenu.h"

CFrontEndScreen* CNetworkMenus::MakeLocalNetworkMenu( CMainMenu& Menu ) const
{
    return new CMultiplayerMenu( TLanMenuContext::FromMainMenu( Menu ), &Menu );
}

CFrontEndScreen* CNetworkMenus::MakeLobbyMenu( CMainMenu& Menu ) const
{
    return new CMetaserverMainScreen( &Menu, Menu.GetGui(), Menu.GetGraphics(), Menu.GetAvatarScene(),
                                      Menu.GetBackgroundScene() );
}
