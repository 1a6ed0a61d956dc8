#ifndef PALANDRY_GAMEENTRY_SETTINGSSCREENOWNER_H
#define PALANDRY_GAMEENTRY_SETTINGSSCREENOWNER_H

// Whom the settings screen answers to: the main menu, or the game screen it
// opens over.
class CSettingsScreenOwner
{
public:
    // Back or Apply: the screen is done and goes.
    virtual void OnSettingsClosed() = 0;
    // A language was chosen: the owner's windows take it.
    virtual void OnSettingsLanguageChosen() = 0;

protected:
    ~CSettingsScreenOwner() = default;
};

#endif
