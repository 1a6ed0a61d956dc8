#ifndef PALANDRY_MAPSCREEN_SETTINGSVIEW_H
#define PALANDRY_MAPSCREEN_SETTINGSVIEW_H

// CSettingsView: the player's settings over a running game: the game
// screen's preferences (the window "PreferencesDialog" and its boxes) and
// the settings screen, which the game menu opens and which closes itself;
// it goes at the next frame, not inside its own button's call.

#include <memory>

#include "gameentry/settingsscreenowner.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/preferencesdialog.h"
#include "mapscreen/viewwindow.h"

class CSettingsScreen;

class CSettingsView : public CGameScreenView, public CPreferencesHost, public CSettingsScreenOwner
{
public:
    explicit CSettingsView( CGameScreenHost& Host );
    ~CSettingsView() override;

    // The preferences window, hidden, with its boxes set from the settings.
    void BuildPreferencesDialog();
    // Before the screen's GUI goes: the settings screen goes too.
    void Close();
    // Each frame: a settings screen that closed itself goes.
    void Update();

    void ShowPreferences();
    void ClosePreferences();
    bool IsPreferencesShown() const;
    CPreferencesDialog* GetPreferences() const { return _pPreferences.get(); }

    // The settings screen over the game; one at a time.
    void OpenSettingsWindow();
    CSettingsScreen* GetSettingsWindow() const { return _pSettingsWindow.get(); }
    // The settings screen stands over what came since.
    void RaiseSettingsWindow();

    // CPreferencesHost
    CInterfaceSettings& GetInterfaceSettings() const override { return _Host.GetInterfaceSettings(); }
    void SetTopDownView( bool bTopDown ) override;
    void RequestRefresh() override { _Host.RequestRefresh(); }
    // CSettingsScreenOwner: the screen goes at the next frame.
    void OnSettingsClosed() override { _bClosePending = true; }
    void OnSettingsLanguageChosen() override;

private:
    CViewWindow _PreferencesWindow;
    std::unique_ptr<CPreferencesDialog> _pPreferences;
    std::unique_ptr<CSettingsScreen> _pSettingsWindow;
    bool _bClosePending = false;
};

#endif
