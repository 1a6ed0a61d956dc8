#ifndef PALANDRY_MULTIPLAYER_LOBBYGAMESHOST_H
#define PALANDRY_MULTIPLAYER_LOBBYGAMESHOST_H

// CLobbyGamesHost: what the lobby's main screen gives its games part
// (CLobbyGames): the lobby session and the login's identity, the main menu
// the games start in, the screen's texts and the windows it keeps.

#include "foundation/string.h"
#include "gamemodel/playerinfo.h"

class CGameSettings;
class CGui;
class CMainMenu;
class CScene;
class CSession;
class CVersion;

class CLobbyGamesHost
{
public:
    // Logged in: requests may go to the lobby.
    virtual bool CanSend() const = 0;
    // The identity every request after the login is signed with.
    virtual TPlayerInfo GetIdentity() const = 0;
    // The lobby client session, or null before the first attempt.
    virtual CSession* GetSession() const = 0;
    virtual CMainMenu* GetMainMenu() = 0;
    virtual CGui* GetGui() const = 0;
    virtual CScene* GetScene() const = 0;
    // The player's settings: the lobby's place and the lobby games' ports.
    virtual const CGameSettings& Settings() const = 0;
    // The protocol version the lobby and its games speak.
    virtual const CVersion& GetVersion() const = 0;
    // Localised text of the lobby, in the interface's language.
    virtual CString Text( const char* pKey ) const = 0;
    // Hides every window of the lobby; back to its main windows.
    virtual void HideAll() = 0;
    virtual void ShowMainWindows() = 0;
    // The window that says a connection failed, with the text of the key.
    virtual void ShowConnectionFailed( const char* pKey ) = 0;
    // The line of the info window beside the news.
    virtual void SetInfoText( const CString& Text ) = 0;
    // As a lobby game starts: the lobby connection goes to the game.
    virtual void HandSessionToGame() = 0;

protected:
    ~CLobbyGamesHost() = default;
};

#endif
