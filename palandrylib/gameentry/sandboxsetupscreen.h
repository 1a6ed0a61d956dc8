#ifndef PALANDRY_GAMEENTRY_SANDBOXSETUPSCREEN_H
#define PALANDRY_GAMEENTRY_SANDBOXSETUPSCREEN_H

// The sandbox: one scenario of the scenario folder, paged with two arrows
// and shown by its picture and name, started with a player of the player
// repository on every nation; nobody has to choose a nation.

#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"

class CMainMenu;
class CWindow;
class Match;

class CSandboxSetupScreen : public CFrontEndScreen
{
public:
    explicit CSandboxSetupScreen( CMainMenu& Menu );
    ~CSandboxSetupScreen() override;
    CSandboxSetupScreen( const CSandboxSetupScreen& ) = delete;
    CSandboxSetupScreen& operator=( const CSandboxSetupScreen& ) = delete;

    // Starts the scenario shown; with no scenario nothing starts.
    void Start();
    void OnBack();
    void OnNextScenario();
    void OnPreviousScenario();
    // Reads the current scenario and shows its picture and name.
    void ShowScenario();

    const std::vector<CString>& GetScenarioFiles() const { return _ScenarioFiles; }
    int GetScenarioIndex() const { return _nScenario; }
    Match* GetMatch() const { return _pMatch.get(); }
    CWindow* GetWindow() const { return _pWindow; }

private:
    CMainMenu& _Menu;
    CMemberButtonDelegate<CSandboxSetupScreen> _StartDelegate, _BackDelegate, _NextDelegate, _PreviousDelegate;
    CHookups _Hookups;
    std::vector<CString> _ScenarioFiles;
    int _nScenario = 0;
    std::unique_ptr<Match> _pMatch;
    CWindow* _pWindow = nullptr;
};

#endif
