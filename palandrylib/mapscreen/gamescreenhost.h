#ifndef PALANDRY_MAPSCREEN_GAMESCREENHOST_H
#define PALANDRY_MAPSCREEN_GAMESCREENHOST_H

// CGameScreenHost: what the game screen gives each of its views. A view
// reaches the game and the GUI only through it, and the other views only
// through what it was given when it was made: the windows are made through
// the screen, so that every window of the game screen is known by its type
// name in one place, but no view looks up another's.

#include "foundation/string.h"
#include "gameworld/gameworld.h"

class CAvatarOption;
class CClock;
class CFixedWindow;
class CGameWorld;
class CGameWorldEvents;
class CGraphics;
class CGraphicalObject;
class CGui;
class CIngameLobbyConnection;
class CInGamePanels;
class CInterfaceSettings;
class CScene;
class CInputDevice;
class CMarkerController;
class CPlayerLostHandler;
class CSession;
class CTurnFlow;
class TNation;
template <class T>
class CSpreadListBox;

class CGameScreenHost
{
public:
    virtual CGraphics* GetGraphics() const = 0;
    virtual CGui* GetGui() const = 0;
    virtual CSession* GetSession() const = 0;
    virtual CGameWorld* GetGameWorld() const = 0;
    // The screen's clock; null where the system gives none.
    virtual CClock* GetClock() const = 0;
    virtual int GetKind() const = 0;

    // A window of the given type in the given scene of the screen, known to
    // the screen by its type name from now on.
    virtual CFixedWindow* MakeWindow( const CString& TypeName, int nScene ) = 0;
    // A picture of the given sprite type, made only once its type is there
    // (null without it); it goes with the screen's GUI.
    virtual CGraphicalObject* MakeSprite( const CString& TypeName ) = 0;
    // Shows or hides a window (null is ignored) and keeps what it did.
    virtual void ShowWindow( CFixedWindow* pWindow, bool bShow ) = 0;
    virtual bool IsShown( CFixedWindow* pWindow ) const = 0;
    // The text of a text box of a window, set when it differs.
    virtual void SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text ) = 0;
    virtual void PlaySound( int nSound ) = 0;
    // A message for a while on the line at the foot of the screen; empty
    // hides the line.
    virtual void SetStatusText( const CString& Text ) = 0;

    // The pointer's device; null before the screen has one.
    virtual CInputDevice* GetMouse() const = 0;

    // Parts of the screen that stay the screen's own; null until the
    // screen has made them.
    virtual CSpreadListBox<CAvatarOption>* GetAvatarRow() const = 0;
    // The nation a row of the avatar row shows, or null.
    virtual TNation* GetAvatarNation( CAvatarOption* pRow ) const = 0;
    virtual CPlayerLostHandler* GetLostHandler() const = 0;
    virtual CMarkerController* GetMarkers() const = 0;
    virtual CInGamePanels* GetPanels() const = 0;
    // A lobby game's connection to the lobby; null in other kinds.
    virtual CIngameLobbyConnection* GetLobbyConnection() const = 0;
    // A scene of the screen by its number.
    virtual CScene* GetScene( int nIndex ) = 0;
    // The live interface settings (the application's, or the program's own).
    virtual CInterfaceSettings& GetInterfaceSettings() const = 0;
    // The application's interface settings; null without an application,
    // where the screen asks nothing of the player's preferences.
    virtual const CInterfaceSettings* GetPlayerPreferences() const = 0;
    // Who ends the turn and the phase clock.
    virtual CTurnFlow* GetTurnFlow() const = 0;
    // The world's news, which a view subscribes to and hears outside the
    // command that made it, at the screen's point of the frame.
    virtual CGameWorldEvents& GetWorldEvents() const = 0;

    // The screen's own doings a view asks for.
    // The game is left for the main menu (the argument says which page).
    virtual void ExitToMainMenu( int nArgument ) = 0;
    // The map, the date and the rows are made again with the next delivery
    // of the world's news, after it.
    virtual void RequestRefresh() = 0;
    // The map camera's two views.
    virtual void SetTopDownView() = 0;
    virtual void SetPerspectiveView() = 0;
    // The local player ends the turn (the waiting room opens where others
    // are still to end theirs).
    virtual void EndTurn() = 0;

protected:
    ~CGameScreenHost() = default;
};

#endif
