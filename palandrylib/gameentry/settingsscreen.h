#ifndef PALANDRY_GAMEENTRY_SETTINGSSCREEN_H
#define PALANDRY_GAMEENTRY_SETTINGSSCREEN_H

// CSettingsScreen: the player's settings in four panes (Game, Video, Audio,
// Controls) of the window "SettingsWindow". Nothing reaches the live
// settings until Apply; Apply writes "settings.txt" whole and tells the
// player when the file could not be written or when the chosen display
// mode needs a restart. Back leaves without storing.
//
// CResolutionOption: a row of the resolution drop-down; choosing it
// rebuilds the refresh-rate list for its mode.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/settingsdropdownmenu.h"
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

class CResolutionOption : public CGameEntryOption
{
public:
    CResolutionOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui, CSettingsScreen* pScreen );
    void Choose() override;

private:
    CSettingsScreen* _pScreen;
};

// A row of the language list: the language's number as its value.
class CLanguageOption : public CGameEntryOption
{
public:
    CLanguageOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui, CSettingsScreen* pScreen );
    void Choose() override;

private:
    CSettingsScreen* _pScreen;
};

class CSettingsScreen : public CFrontEndScreen
{
public:
    typedef std::vector<CGuiObject*> TPane;

    // The settings file Apply writes.
    static CString FileName;

    // The texts of the drop-down rows.
    static CString ResolutionText( int nWidth, int nHeight );
    static CString RefreshText( int nRate );
    // An interface scale's row: "Automatic" for 0, else the percentage.
    static CString InterfaceScaleText( int nPercent );
    // The interface scales offered (0 follows the window).
    static const std::vector<int>& InterfaceScales();
    // Reads a resolution text back; false when either number is missing.
    static bool ParseResolution( const CString& Text, int& nWidth, int& nHeight );
    // Reads a refresh text back; text that is no number gives 0.
    static int ParseRefreshRate( const CString& Text );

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
    void OnResolutionChosen();

    CWindow* GetWindow() const { return _pWindow; }
    // Raises the window and, over it, the lists, sliders and values the
    // screen placed on it.
    void BringToFront();
    CWindow* GetMustRestartWindow() const { return _pMustRestartWindow; }
    CWindow* GetWriteFailedWindow() const { return _pWriteFailedWindow; }
    CDropDownMenu<CResolutionOption>* GetResolutionDropDown() const { return _pResolutions.get(); }
    CDropDownMenu<CGameEntryOption>* GetRefreshDropDown() const { return _pRefreshRates.get(); }
    CDropDownMenu<CLanguageOption>* GetLanguageDropDown() const { return _pLanguages.get(); }
    CDropDownMenu<CGameEntryOption>* GetInterfaceScaleDropDown() const { return _pInterfaceScales.get(); }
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
    void FillRefreshRates( size_t nMode );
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
    std::unique_ptr<CDropDownMenu<CResolutionOption>> _pResolutions;
    std::unique_ptr<CDropDownMenu<CGameEntryOption>> _pRefreshRates;
    std::unique_ptr<CDropDownMenu<CLanguageOption>> _pLanguages;
    // The interface's size, used from the next start like the screen mode.
    std::unique_ptr<CDropDownMenu<CGameEntryOption>> _pInterfaceScales;
    std::function<void()> _MapDisplayHandler;
    CMemberButtonDelegate<CSettingsScreen> _MapDisplayDelegate{ this, &CSettingsScreen::OnMapDisplay };
    CWindow* _pWindow = nullptr;
    CWindow* _pMustRestartWindow = nullptr;
    CWindow* _pWriteFailedWindow = nullptr;
    CHookups _Hookups;
};

#endif
