#ifndef PALANDRY_GAMEENTRY_SETTINGSSCREEN_H
#define PALANDRY_GAMEENTRY_SETTINGSSCREEN_H

// CSettingsScreen: the player's settings in four panes (Game, Video, Audio,
// Controls) of the window "SettingsWindow". Nothing reaches the live
// settings until Apply; Apply writes "settings.txt" whole and tells the
// player when the file could not be written or when the chosen display
// mode needs a restart. Back leaves without storing. Its drop-down lists
// (display mode, interface size, language) are CSettingsLists.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/settingslists.h"
#include "gameentry/settingsscreenowner.h"

class CEditBox;
class CGraphics;
class CGraphicalObjectInterface;
class CGui;
class CGuiObject;
class CScrollBar;
class CTextBox;
class CSettingsScreen;
class CWindow;

class CSettingsScreen : public CFrontEndScreen
{
public:
    typedef std::vector<CGuiObject*> TPane;

    // The settings file Apply writes.
    static CString FileName;

    CSettingsScreen( CSettingsScreenOwner* pOwner, CGui* pGui, CGraphics* pGraphics, CScene* pLayer );
    ~CSettingsScreen() override;
    // Writes the sliders' values beside them as they move.
    void Update() override;
    CSettingsScreen( const CSettingsScreen& ) = delete;
    CSettingsScreen& operator=( const CSettingsScreen& ) = delete;

    void OnApply();
    void OnBack();
    void OnMessageOk();
    void OnGamePane() { SwitchPane( _GamePane ); }
    void OnVideoPane() { SwitchPane( _VideoPane ); }
    void OnAudioPane() { SwitchPane( _AudioPane ); }
    void OnControlsPane() { SwitchPane( _ControlsPane ); }
    void ToggleUseAvatars() { _bUseAvatars = !_bUseAvatars; }
    void ToggleAutoSave() { _bAutoSave = !_bAutoSave; }
    void ToggleAntiAlias() { _bAntiAlias = !_bAntiAlias; }
    void ToggleShadows() { _bShadows = !_bShadows; }
    void ToggleDynamicLights() { _bDynamicLights = !_bDynamicLights; }
    // Full screen or a window: applied with Apply, without a restart.
    void ToggleFullScreen() { _bFullScreen = !_bFullScreen; }

    CWindow* GetWindow() const { return _pWindow; }
    // Raises the window and, over it, the lists, sliders and values the
    // screen placed on it.
    void BringToFront();
    CWindow* GetMustRestartWindow() const { return _pMustRestartWindow; }
    CWindow* GetWriteFailedWindow() const { return _pWriteFailedWindow; }
    CSettingsLists* GetLists() const { return _pLists.get(); }
    CDropDownMenu<CResolutionOption>* GetResolutionDropDown() const { return _pLists->GetResolutionDropDown(); }
    CDropDownMenu<CGameEntryOption>* GetRefreshDropDown() const { return _pLists->GetRefreshDropDown(); }
    CDropDownMenu<CLanguageOption>* GetLanguageDropDown() const { return _pLists->GetLanguageDropDown(); }
    CDropDownMenu<CGameEntryOption>* GetInterfaceScaleDropDown() const { return _pLists->GetInterfaceScaleDropDown(); }
    // A language chosen in the list is the settings' language at once: the
    // screens shown from now on are in it, and the main menu and this
    // screen are made again in it.
    void OnLanguageChosen();
    // Over a game: the Game page offers the game screen's own options
    // (its preferences dialog), which the handler opens after the screen
    // has closed.
    void SetMapDisplayHandler( std::function<void()> Handler );
    void OnMapDisplay();
    const TPane* GetCurrentPane() const { return _pCurrentPane; }
    const TPane& GetVideoPane() const { return _VideoPane; }
    CScrollBar* GetGammaSlider() const { return _pGamma; }
    CScrollBar* GetMusicSlider() const { return _pMusicVolume; }
    CEditBox* GetLobbyHostBox() const { return _pLobbyHost; }

private:
    struct TCheck
    {
        const char* pName;
        CMemberCheckBoxDelegate<CSettingsScreen>* pDelegate;
        TPane* pPane;
        CCheckBox** ppBox;
    };

    void BuildPanes();
    void AddWindowTexts( TPane& Pane, std::initializer_list<const char*> Names );
    CScrollBar* AddSlider( TPane& Pane, const CString& Layout, const char* pPosition );
    // Each slider's value, written beside it whenever it changed.
    void ShowSliderValues();
    // Gives the tab of the page on show its pressed look.
    void LatchTab();
    struct SSliderValue
    {
        CScrollBar* pBar;
        CTextBox* pBox;
        int nShown;
    };
    std::vector<SSliderValue> _SliderValues;
    void LoadSettings();
    void StoreSettings();
    void AddPaneObject( TPane& Pane, CGuiObject* pObject );
    static void ShowPane( TPane& Pane );
    static void HidePane( TPane& Pane );
    void HideAllPanes();
    void SwitchPane( TPane& Pane );
    void ShowMessage( CWindow* pWindow );
    void EnableBackAndApply( bool bEnable );

    CSettingsScreenOwner* _pOwner;
    CGraphics* _pGraphics;
    CGui* _pGui;
    CScene* _pLayer;
    CMemberButtonDelegate<CSettingsScreen> _ApplyDelegate, _BackDelegate, _MessageOkDelegate, _GameDelegate,
        _VideoDelegate, _AudioDelegate, _ControlsDelegate;
    CMemberCheckBoxDelegate<CSettingsScreen> _UseAvatarsDelegate, _AutoSaveDelegate, _AntiAliasDelegate,
        _ShadowsDelegate, _DynamicLightsDelegate, _FullScreenDelegate;
    CCheckBox* _pUseAvatars = nullptr;
    CCheckBox* _pAutoSave = nullptr;
    CCheckBox* _pAntiAlias = nullptr;
    CCheckBox* _pShadows = nullptr;
    CCheckBox* _pDynamicLights = nullptr;
    CCheckBox* _pFullScreen = nullptr;
    // The lobby server's host name or address.
    CEditBox* _pLobbyHost = nullptr;
    bool _bUseAvatars = true, _bAutoSave = true, _bAntiAlias = false, _bShadows = true, _bDynamicLights = false,
         _bFullScreen = false;
    CScrollBar* _pGamma = nullptr;
    CScrollBar* _pMasterVolume = nullptr;
    CScrollBar* _pSoundFxVolume = nullptr;
    CScrollBar* _pMusicVolume = nullptr;
    CScrollBar* _pScrollSpeed = nullptr;
    CScrollBar* _pCameraRotationSpeed = nullptr;
    CScrollBar* _pZoomSpeed = nullptr;
    CScrollBar* _pMouseSpeed = nullptr;
    TPane _GamePane, _VideoPane, _AudioPane, _ControlsPane;
    TPane* _pCurrentPane = nullptr;
    std::unique_ptr<CSettingsLists> _pLists;
    std::function<void()> _MapDisplayHandler;
    CMemberButtonDelegate<CSettingsScreen> _MapDisplayDelegate{ this, &CSettingsScreen::OnMapDisplay };
    CWindow* _pWindow = nullptr;
    CWindow* _pMustRestartWindow = nullptr;
    CWindow* _pWriteFailedWindow = nullptr;
    CHookups _Hookups;
};

#endif
