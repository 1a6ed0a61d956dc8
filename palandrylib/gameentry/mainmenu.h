#ifndef PALANDRY_GAMEENTRY_MAINMENU_H
#define PALANDRY_GAMEENTRY_MAINMENU_H

// CMainMenu: the application state that runs while no game is played. It
// draws the menu's backdrop and interface, owns the front-end screen that is
// current and the sessions the screens set up, and hands a prepared game to
// the client application. CPlayerProfile is the local player it holds and
// the user setup screen edits.

#include <memory>

#include "application/applicationstate.h"
#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/settingsscreenowner.h"
#include "graphics/scene.h"
#include "gui/keyevent.h"

class CClientApplication;
class INetworkMenus;
class CDisplayWindow;
class CGraphicalObject;
class CGraphics;
class CGui;
class CLight;
class CSession;
class CSessionInfo;
class CWindow;
class Match;
class TAvatarRepository;
class TMapRepository;
class TPlayerRepository;

class CPlayerProfile
{
public:
    // Setting a name where there was none counts one name entry.
    void SetName( const CString& Name );
    CString GetName() const { return _Name; }
    void SetAvatarModel( const CString& Model ) { _AvatarModel = Model; }
    CString GetAvatarModel() const { return _AvatarModel; }
    bool IsComplete() const { return _nEntriesRequired == _nEntriesMade; }

    int _nAvatar = 0;

private:
    CString _Name;
    CString _AvatarModel = CString( "Owl3D" );
    int _nEntriesRequired = 1;
    int _nEntriesMade = 0;
};

class CMainMenu : public CApplicationState, public CSettingsScreenOwner
{
public:
    // The network menus come from the maker given (not owned; none: their
    // buttons open nothing).
    CMainMenu( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication, const INetworkMenus* pNetworkMenus,
               bool bOpenTutorial, bool bOpenCampaign );
    ~CMainMenu() override;

    void Update() override;
    void SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard ) override;
    void Enter() override;
    void Leave() override;
    // Back to the menu: the current screen is deleted at the end of the
    // frame; with the flag the screen's transient players are dropped.
    void OnRequest( int nRemoveTransientPlayers ) override;
    // CSettingsScreenOwner
    void OnSettingsClosed() override { OnRequest( 0 ); }
    void OnSettingsLanguageChosen() override { ChangeLanguage(); }
    void OnKeyMessage( uint32_t nMessage, uintptr_t nKey ) override;

    // The setup screens hand their game over (the game screen owns the
    // match; the description is only read); the game screen follows
    // between frames.
    void StartLocalGame( Match* pMatch, const CSessionInfo* pInfo );
    void StartSandboxGame( Match* pMatch, const CSessionInfo* pInfo );
    void StartTutorialGame( Match* pMatch, const CSessionInfo* pInfo );
    void StartGame( Match* pMatch, const CSessionInfo* pInfo, int nMode );

    // The menu pumps the stored sessions every frame and deletes them when
    // it goes; a screen that stores another pointer answers for the old one.
    void SetGameSession( CSession* pSession ) { _pGameSession = pSession; }
    CSession* GetGameSession() const { return _pGameSession; }
    void SetMetaserverSession( CSession* pSession ) { _pMetaserverSession = pSession; }
    CSession* GetMetaserverSession() const { return _pMetaserverSession; }

    TMapRepository& GetMapRepository();
    TAvatarRepository& GetAvatarRepository();
    TPlayerRepository& GetPlayerRepository();
    CClientApplication* GetApplication() const { return _pApplication; }
    CDisplayWindow* GetView() const { return _pDisplayWindow; }
    CGui* GetGui() const { return _pGui; }
    CGraphics* GetGraphics() const { return _pGraphics; }
    CScene* GetBackgroundScene() { return &_BackgroundScene; }
    CScene* GetAvatarScene() { return &_AvatarScene; }
    CPlayerProfile& GetProfile() { return _Profile; }
    CFrontEndScreen* GetCurrentScreen() const { return _pCurrentScreen; }
    CWindow* GetMainWindow() const { return _pMainWindow; }
    bool AreButtonsEnabled() const { return _bButtonsEnabled; }

    void ShowNotDoneWindow();
    // Makes the profile the application's current player when it has a
    // name, and keeps name and avatar in the settings.
    void ApplyProfile();

    // The buttons' handlers.
    void OnAvatarButton();
    void OnTutorialButton();
    void OnCampaignButton();
    void OnSingleGameButton();
    void OnSandboxButton();
    void OnMultiplayerButton();
    void OnMetaserverButton();
    void OnSettingsButton();
    // The language of the settings changed: the menu is made again in it
    // once the settings screen that asked has gone, and the settings open
    // again.
    void ChangeLanguage();
    void OnCreditsButton();
    void OnQuitButton();
    void OnNotDone();
    void OnNotDoneOK();

private:
    enum EBackground
    {
        BACKGROUND_DEFAULT,
        BACKGROUND_CREDITS
    };
    // Hides the menu, shows the screen's background and makes the screen
    // current.
    void OpenScreen( bool bClickSound, EBackground Background, CFrontEndScreen* ( *Make )( CMainMenu& ) );
    // The main window and the not-done window with their buttons wired.
    void BuildWindows();
    void Relocalise();
    void Render();

    CGraphics* _pGraphics;
    CGui* _pGui;
    CScene _BackgroundScene;
    CScene _AvatarScene;
    bool _bRemoveTransientPlayers = false;
    CDisplayWindow* _pDisplayWindow = nullptr;
    CMouse* _pMouse = nullptr;
    CKeyboard* _pKeyboard = nullptr;
    CGraphicalObject* _pPointer = nullptr;
    CKeyEvent _LastKeyEvent;
    bool _bButtonsEnabled = false;
    bool _bRelocalise = false;
    CMemberButtonDelegate<CMainMenu> _AvatarDelegate, _TutorialDelegate, _SettingsDelegate, _SingleGameDelegate,
        _SandboxDelegate, _MultiplayerDelegate, _QuitDelegate, _MetaserverDelegate, _CreditsDelegate, _NotDoneDelegate,
        _NotDoneOKDelegate;
    CHookups _Hookups;
    CWindow* _pMainWindow = nullptr;
    CGraphicalObject* _pDefaultBackground = nullptr;
    CGraphicalObject* _pCreditsBackground = nullptr;
    CGraphicalObject* _pMainDefaultBackground = nullptr;
    CGraphicalObject* _pLogo = nullptr;
    bool _bLeft = false;
    CClientApplication* _pApplication;
    const INetworkMenus* _pNetworkMenus;
    CWindow* _pNotDoneWindow = nullptr;
    CFrontEndScreen* _pCurrentScreen = nullptr;
    CFrontEndScreen* _pQueuedScreen = nullptr;
    CSession* _pGameSession = nullptr;
    CSession* _pMetaserverSession = nullptr;
    CPlayerProfile _Profile;
    bool _bOpenTutorial;
    bool _bOpenCampaign;
    bool _bGameStarted = false;
};

#endif
