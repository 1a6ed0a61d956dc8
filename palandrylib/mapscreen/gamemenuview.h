#ifndef PALANDRY_MAPSCREEN_GAMEMENUVIEW_H
#define PALANDRY_MAPSCREEN_GAMEMENUVIEW_H

// CGameMenuView: the game screen's menus and the quit question. The bottom
// bar's menu button (and Esc) opens the game menu of the game's kind (the
// sandbox's or the single player's); its buttons lead to the save window,
// the settings and the quit question. The quit question ends the game for
// everybody on a network game's host and leaves alone anywhere else.

#include <functional>
#include <utility>

#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CSavingView;
class CSettingsView;

class CGameMenuView : public CGameScreenView
{
public:
    CGameMenuView( CGameScreenHost& Host, CSavingView& Saving, CSettingsView& Settings );

    // The windows, hidden, each made where the screen makes it among its
    // other windows (the order of making is the order of drawing).
    void BuildQuitDialog();
    void BuildSandboxMenu();
    void BuildSinglePlayerMenu();
    void BuildMultiPlayerMenu();
    // The menus draw above the rest, the message line included.
    void RaiseMenusOverStatusLine();
    // Before the screen's GUI goes.
    void Close();

    // Opens the menu of the game's kind, or closes it when open.
    void ToggleMenuWindow();
    bool IsMenuWindowOpen() const { return _bMenuWindowOpen; }
    // Called with the menu's new state each time it opens or closes.
    void SetOnMenuShown( std::function<void( bool )> OnShown ) { _OnMenuShown = std::move( OnShown ); }
    void ShowQuitDialog();
    void ConfirmQuit();
    void CancelQuit();
    // The open menu and the quit question stand over what came since.
    void RaiseOpenMenus();
    // Whether a window of this view keeps the player from the map (the
    // single player's clock stops meanwhile).
    bool IsQuitDialogShown() const;

private:
    CSavingView& _Saving;
    CSettingsView& _Settings;
    CViewWindow _QuitDialog;
    CViewWindow _SandboxMenu;
    CViewWindow _SinglePlayerMenu;
    CViewWindow _MultiPlayerMenu;
    bool _bMenuWindowOpen = false;
    std::function<void( bool )> _OnMenuShown;
};

#endif
