#ifndef PALANDRY_CLIENTBASE_CLIENTAPPLICATION_H
#define PALANDRY_CLIENTBASE_CLIENTAPPLICATION_H

// CClientApplication: the game's application as the screens see it. Init
// shows the loading screen, installs the sound bank and the music player,
// loads the sounds, the graphics and GUI definitions and the map and player
// repositories and asks for the main menu as the first state. Screens reach
// the shared repositories and the current player's profile through it.
//
// The screens stand on this class and the program's application stands on
// the screens: it makes them (the main menu, the game screen) when a screen
// asks to switch, so a screen never names another one above it.

#include <memory>

#include "application/application.h"
#include "graphics/graphics.h"
#include "clientbase/gamesettings.h"
#include "gui/gui.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"

class CGui;
class CSessionInfo;
class Match;

// The holder of the current player's profile; it owns the profile.
class CCurrentPlayer
{
public:
    TPlayerProfile* Get() const { return _pProfile.get(); }
    void Delete() { _pProfile.reset(); }
    // Deletes the old profile.
    void Replace( TPlayerProfile* pProfile ) { _pProfile.reset( pProfile ); }

private:
    std::unique_ptr<TPlayerProfile> _pProfile;
};

class CClientApplication : public CApplication
{
public:
    static constexpr const char* APPLICATION_NAME = "Palandry Client";
    static constexpr const char* VERSION_NAME = "Palandry v1.00";

    CClientApplication( CSystemConfig* pSystemConfig, CGameSettings* pSettings );
    ~CClientApplication() override;

    void Init() override;
    // The mouse starts at sensitivity 4 (the first frame sets the player's).
    void OnRun() override;
    // The pictures first loaded while the state that was left was current
    // go with it (a screen still drawing one loads it again).
    void OnStateLeft() override;
    void OnStateSettled() override;
    // Registers the 83 sound files with the sound bank, all polyphonic.
    void LoadSounds();
    // The main menu as the next state.
    virtual void StartMainMenu( int nOpenTutorial, int nOpenCampaign ) = 0;

    // Starting a game: the game screen becomes the next state in place of
    // the main menu. The screen owns the match; the session description is
    // only read. Modes: 0 single player, 1 local network, 2 sandbox, 3
    // tutorial, 4 lobby game.
    virtual void StartGame( Match* pMatch, const CSessionInfo* pSessionInfo, int nMode ) = 0;
    virtual void StartLocalGame( Match* pMatch, const CSessionInfo* pSessionInfo ) = 0;
    virtual void StartSandboxGame( Match* pMatch, const CSessionInfo* pSessionInfo ) = 0;
    virtual void StartTutorialGame( Match* pMatch, const CSessionInfo* pSessionInfo ) = 0;
    // The GUI manager the game screen builds its windows in (not owned).
    void SetGameGui( CGui* pGui ) { _pGameGui = pGui; }
    CGui* GetGameGui() const { return _pGameGui ? _pGameGui : _pGui.get(); }

    TMapRepository& GetMapRepository() { return _Maps; }
    TAvatarRepository& GetAvatarRepository() { return _Avatars; }
    TPlayerRepository& GetPlayerRepository() { return _Players; }
    CCurrentPlayer& GetCurrentPlayer() { return _CurrentPlayer; }
    CGameSettings* GetGameSettings() const { return _pGameSettings; }
    CGraphics* GetGraphics() const { return _pGraphics.get(); }
    CGui* GetGui() const { return _pGui.get(); }

private:
    TMapRepository _Maps;
    TAvatarRepository _Avatars;
    TPlayerRepository _Players;
    TStandardMap _Map;
    CCurrentPlayer _CurrentPlayer;
    CGameSettings* _pGameSettings;
    std::unique_ptr<CGraphics> _pGraphics;
    size_t _nTypesLoadedBefore = 0; // when the current state entered
    // The GUI manager of the screens, made at start-up.
    std::unique_ptr<CGui> _pGui;
    // A GUI manager that a test gives the game screen instead (none: the
    // application's own).
    CGui* _pGameGui = nullptr;
};

#endif
