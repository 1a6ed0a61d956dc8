#ifndef PALANDRY_GAMEENTRY_SETTINGSLISTS_H
#define PALANDRY_GAMEENTRY_SETTINGSLISTS_H

// CSettingsLists: the drop-down lists of the settings screen: the display
// modes (a resolution and a refresh rate for it), the interface's size and
// the language, with the texts of their rows. The lists open on what the
// settings hold; choosing a resolution gives the refresh rates of its mode,
// choosing a language tells the screen at once. The rest waits for Apply,
// which reads the chosen mode.
//
// CResolutionOption, CLanguageOption: rows of the resolution and language
// lists (the language's number as the row's value).

#include <functional>
#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/settingsdropdownmenu.h"

class CGraphics;
class CGraphicsSettings;
class CGui;
class CGuiObject;
class CSettingsLists;

class CResolutionOption : public CGameEntryOption
{
public:
    CResolutionOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui, CSettingsLists* pLists );
    void Choose() override;

private:
    CSettingsLists* _pLists;
};

class CLanguageOption : public CGameEntryOption
{
public:
    CLanguageOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui, CSettingsLists* pLists );
    void Choose() override;

private:
    CSettingsLists* _pLists;
};

class CSettingsLists
{
public:
    // The texts of the drop-down rows.
    static CString ResolutionText( int nWidth, int nHeight );
    static CString RefreshText( int nRate );
    // An interface scale's row: "Automatic" for 0, else the percentage.
    static CString InterfaceScaleText( int nPercent );
    // The interface scales there are (0 follows the window).
    static const std::vector<int>& InterfaceScales();
    // Those offered for a picture of the size: the ones that take effect
    // there (a scale is held to what leaves 1024x768 of the layout), and
    // the largest that does, so that no row promises a size it cannot have.
    static std::vector<int> InterfaceScalesFor( int nWidth, int nHeight );
    // Reads a resolution text back; false when either number is missing.
    static bool ParseResolution( const CString& Text, int& nWidth, int& nHeight );
    // Reads a refresh text back; text that is no number gives 0.
    static int ParseRefreshRate( const CString& Text );

    // The display mode and interface size the lists show.
    struct TDisplayChoice
    {
        int nWidth = 0, nHeight = 0, nRate = 0, nScalePercent = 0;
    };

    // The lists, each opened on what the settings hold; a language chosen
    // calls the handler.
    CSettingsLists( CGui* pGui, CGraphics* pGraphics, std::function<void()> OnLanguageChosen );
    ~CSettingsLists();
    CSettingsLists( const CSettingsLists& ) = delete;
    CSettingsLists& operator=( const CSettingsLists& ) = delete;

    // The lists of the Video pane and of the Game pane.
    std::vector<CGuiObject*> GetVideoLists() const;
    std::vector<CGuiObject*> GetGameLists() const;
    // Raises the lists over the window they stand on.
    void Raise();
    // Closes the display lists (the language list stays with its pane).
    void HideDisplayLists();
    // Another language: the rows whose words are the game's own are
    // written again in it, each list keeping what is chosen in it.
    void Relabel();

    // A resolution was chosen: the refresh rates are its mode's.
    void OnResolutionChosen();
    void OnLanguageChosen();
    // The chosen language's number; -1 when none is chosen.
    int GetChosenLanguage() const;
    // The mode chosen; without display modes the lists are empty and the
    // settings' mode stays.
    TDisplayChoice GetDisplayChoice( const CGraphicsSettings& Graphics ) const;

    CDropDownMenu<CResolutionOption>* GetResolutionDropDown() const { return _pResolutions.get(); }
    CDropDownMenu<CGameEntryOption>* GetRefreshDropDown() const { return _pRefreshRates.get(); }
    CDropDownMenu<CLanguageOption>* GetLanguageDropDown() const { return _pLanguages.get(); }
    CDropDownMenu<CGameEntryOption>* GetInterfaceScaleDropDown() const { return _pInterfaceScales.get(); }

private:
    void FillRefreshRates( size_t nMode );
    // The scales offered for the chosen resolution (or the settings' size),
    // the one of the percentage chosen, or else Automatic.
    void FillInterfaceScales( int nChosen );

    CGui* _pGui;
    std::function<void()> _OnLanguageChosen;
    std::unique_ptr<CDropDownMenu<CResolutionOption>> _pResolutions;
    std::unique_ptr<CDropDownMenu<CGameEntryOption>> _pRefreshRates;
    std::unique_ptr<CDropDownMenu<CLanguageOption>> _pLanguages;
    // The interface's size, used from the next start like the screen mode.
    std::unique_ptr<CDropDownMenu<CGameEntryOption>> _pInterfaceScales;
};

#endif
