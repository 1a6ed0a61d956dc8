#ifndef PALANDRY_MULTIPLAYER_NETWORKMENUS_H
#define PALANDRY_MULTIPLAYER_NETWORKMENUS_H

// The maker of the network menus that the application hands the main menu:
// the local network's menu and the lobby's first screen.

#include "gameentry/networkmenus.h"

class CNetworkMenus final : public INetworkMenus
{
public:
    CFrontEndScreen* MakeLocalNetworkMenu( CMainMenu& Menu ) const override;
    CFrontEndScreen* MakeLobbyMenu( CMainMenu& Menu ) const override;
};

#endif
