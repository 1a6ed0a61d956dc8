#ifndef PALANDRY_GAMEENTRY_FRONTENDSCREEN_H
#define PALANDRY_GAMEENTRY_FRONTENDSCREEN_H

// The base of every screen the main menu shows (setup screens, settings,
// credits, host game, the network menus). The main menu owns the screen it
// makes current and updates it once per frame.
class CFrontEndScreen
{
public:
    virtual ~CFrontEndScreen() {}
    virtual void Update() {}
};

#endif
