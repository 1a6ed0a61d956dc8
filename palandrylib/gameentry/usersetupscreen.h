#ifndef PALANDRY_GAMEENTRY_USERSETUPSCREEN_H
#define PALANDRY_GAMEENTRY_USERSETUPSCREEN_H

// CUserSetupScreen: the player types a name and picks an avatar. It edits
// the main menu's profile; Start makes the profile the current player.

#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"

class CGraphics;
class CGui;
class CMainMenu;
class CPlayerProfile;
class CScene;
class CWindow;
class TAvatarRepository;

class CUserSetupScreen : public CFrontEndScreen
{
public:
    CUserSetupScreen( CMainMenu* pMainMenu, CGui* pGui, CGraphics* pGraphics, TAvatarRepository* pAvatars,
                      CPlayerProfile* pProfile, CScene* pBackgroundScene, CScene* pAvatarScene );
    ~CUserSetupScreen() override;
    // Greys the start button while the name is empty.
    void Update() override;

    void OnStart();
    void OnBack();
    void OnNextAvatar();
    void OnPreviousAvatar();
    // Wraps the index round the avatar list and shows that avatar.
    void SelectAvatar( int nIndex );

    int GetAvatarIndex() const { return _nAvatarIndex; }
    CWindow* GetWindow() const { return _pWindow; }
    // The scale of the avatar previews for a screen height.
    static float PreviewScale( int nScreenHeight );

private:
    void TakeName();

    CMainMenu* _pMainMenu;
    CGraphics* _pGraphics;
    CGui* _pGui;
    CMemberButtonDelegate<CUserSetupScreen> _StartDelegate, _BackDelegate;
    CWindow* _pWindow = nullptr;
    CPlayerProfile* _pProfile;
    CMemberButtonDelegate<CUserSetupScreen> _NextDelegate, _PreviousDelegate;
    TAvatarRepository* _pAvatars;
    int _nAvatarIndex = 0;
    CScene* _pAvatarScene;
    CHookups _Hookups;
};

#endif
