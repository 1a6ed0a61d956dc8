#ifndef PALANDRY_GAMEENTRY_NETWORKMENUS_H
#define PALANDRY_GAMEENTRY_NETWORKMENUS_H

// The network menus the main menu opens: the local network's and the
// lobby's. They stand above the front end (they open its screens and start
// its games through it), so the main menu is handed a maker of them and
// never names them.

class CFrontEndScreen;
class CMainMenu;

class INetworkMenus
{
public:
    virtual ~INetworkMenus() = default;
    // The menu of games on the local network (owned by the main menu).
    virtual CFrontEndScreen* MakeLocalNetworkMenu( CMainMenu& Menu ) const = 0;
    // The lobby's first screen (owned by the main menu).
    virtual CFrontEndScreen* MakeLobbyMenu( CMainMenu& Menu ) const = 0;
};

#endif
