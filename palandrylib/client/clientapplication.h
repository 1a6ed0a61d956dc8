#ifndef PALANDRY_CLIENT_CLIENTAPPLICATION_H
#define PALANDRY_CLIENT_CLIENTAPPLICATION_H

// CClientApplication: the game's application. Init installs the sound bank
// and the music player, loads the sounds and the map and player
// repositories and asks for the main menu as the first state. Screens reach
// the shared repositories and the current player's profile through it.
//
// Until the main menu exists the first state is an idle state that shows
// nothing and gives the processor back between frames.

#include <memory>

#include "application/application.h"
#include "graphics/graphics.h"
#include "client/gamesettings.h"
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

// Shows nothing; waits a little in each frame so the loop does not spin.
class CIdleApplicationState : public CNullApplicationState
{
public:
    void Update() override;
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
    // Registers the 83 sound files with the sound bank, all polyphonic.
    void LoadSounds();
    // The main menu as the next state.
    void StartMainMenu( int nOpenTutorial, int nOpenCampaign );

    // Starting a game: the game screen becomes the next state in place of
    // the main menu. The screen owns the match; the session description is
    // only read. Modes: 0 single player, 1 local network, 2 sandbox, 3
    // tutorial, 4 lobby game.
    void StartGame( Match* pMatch, const CSessionInfo* pSessionInfo, int nMode );
    void StartLocalGame( Match* pMatch, const CSessionInfo* pSessionInfo );
    void StartSandboxGame( Match* pMatch, const CSessionInfo* pSessionInfo );
    void StartTutorialGame( Match* pMatch, const CSessionInfo* pSessionInfo );
    // The GUI manager the game screen builds its windows in (not owned).
    void SetGameGui( CGui* pGui ) { _pGameGui = pGui; }
    CGui* GetGameGui() const { return _pGameGui; }

    TMapRepository& GetMapRepository() { return _Maps; }
    TAvatarRepository& GetAvatarRepository() { return _Avatars; }
    TPlayerRepository& GetPlayerRepository() { return _Players; }
    CCurrentPlayer& GetCurrentPlayer() { return _CurrentPlayer; }
    CGameSettings* GetGameSettings() const { return _pGameSettings; }
    CGraphics* GetGraphics() const { return _pGraphics.get(); }

private:
    TMapRepository _Maps;
    TAvatarRepository _Avatars;
    TPlayerRepository _Players;
    TStandardMap _Map;
    CCurrentPlayer _CurrentPlayer;
    CGameSettings* _pGameSettings;
    std::unique_ptr<CGraphics> _pGraphics;
    // The game screen's GUI manager.
    CGui* _pGameGui = nullptr;
};

#endif
