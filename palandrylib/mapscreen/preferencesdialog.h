#ifndef PALANDRY_MAPSCREEN_PREFERENCESDIALOG_H
#define PALANDRY_MAPSCREEN_PREFERENCESDIALOG_H

// CPreferencesDialog: the game screen's window "PreferencesDialog" with six
// check boxes, each bound to one flag of the interface settings. A click
// flips the live setting at once (there is no Apply); the settings file is
// written when the program ends. The boxes are made once, when the screen
// hands over its window, and set from the settings then.

#include "gameentry/delegates.h"
#include "gui/checkbox.h"
#include "gui/guiobject.h"

class CGui;
class CInterfaceSettings;
class CWindow;

// What the dialog changes beyond the settings: the screen it stands over.
class CPreferencesHost
{
public:
    // The live interface settings the boxes stand for.
    virtual CInterfaceSettings& GetInterfaceSettings() const = 0;
    // The map's camera takes the top-down or the perspective view.
    virtual void SetTopDownView( bool bTopDown ) = 0;
    // What the settings change on the screen is shown again.
    virtual void RequestRefresh() = 0;

protected:
    ~CPreferencesHost() = default;
};

class CPreferencesDialog
{
public:
    static constexpr int NO_OF_BOXES = 6;
    // The boxes' GUI types, which are also their names in the window.
    static const char* const BoxNames[NO_OF_BOXES];

    explicit CPreferencesDialog( CGui* pGui );
    ~CPreferencesDialog();
    CPreferencesDialog( const CPreferencesDialog& ) = delete;
    CPreferencesDialog& operator=( const CPreferencesDialog& ) = delete;

    // Makes the boxes in the window and sets them from the settings; the
    // window stays as the screen left it.
    void Show( CWindow* pWindow, CPreferencesHost* pHost );
    // Sets each box from its setting without telling anyone.
    void LoadStates();

    void ToggleConfirmEndOfTurn();
    void ToggleImmidiateTurnResolver();
    void ToggleOrthonormalTopDownView();
    void ToggleShowTerritorialColors();
    void ToggleShowInactiveTransparent();
    void ToggleHideInactiveNegotiations();

    CWindow* GetWindow() const { return _Window; }
    CCheckBox* GetBox( int nIndex ) const { return _pBoxes[nIndex].Get(); }

private:
    CInterfaceSettings& Settings() const;
    bool GetSetting( int nIndex ) const;

    typedef CMemberCheckBoxDelegate<CPreferencesDialog> TDelegate;
    TDelegate _Delegates[NO_OF_BOXES];
    // The boxes belong to the GUI manager through the window.
    CWidgetRef<CCheckBox> _pBoxes[NO_OF_BOXES];
    CGui* _pGui;
    CWindow* _Window = nullptr;
    CPreferencesHost* _pHost = nullptr;
};

#endif
