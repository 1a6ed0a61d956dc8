#ifndef PALANDRY_GAMEENTRY_SINGLEPLAYERSETUPSCREEN_H
#define PALANDRY_GAMEENTRY_SINGLEPLAYERSETUPSCREEN_H

// The screen on which one person prepares a game against computer powers:
// a scenario (paged with two arrows) or a saved game, the nation to play
// (clicking a portrait takes it), the computer player of every other nation,
// the phase timer and the difficulty. The screen keeps a local session in
// which the choices travel as commands, as in a networked setup; Start
// builds the participants and hands the match to the main menu.

#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/gameentryoption.h"
#include "gui/radiobuttongroup.h"

class TNation;
class CGraphics;
class CMainMenu;
class CSelectNationList;
class CSelectPlayerWindow;
class CSession;
class CSetupUserList;
class CWindow;
class Match;

// The ".txt" files of a folder, in listing order (the last four characters
// compared exactly).
std::vector<CString> ListScenarioFiles( const CString& Folder );
// Whether a match's picture may be shown: a plain file inside the game's
// folder (no absolute name, no "..", no link leading out).
bool IsPreviewPicture( const CString& Picture );
// Shows the match's picture on the icon of the window, under the sprite
// type of the name (registered from the picture the first time).
void ShowMatchPreview( CGraphics* pGraphics, CWindow* pWindow, const char* pIcon, const CString& SpriteType, Match* pMatch );
// The same with a picture of the caller's.
void ShowPreviewPicture( CGraphics* pGraphics, CWindow* pWindow, const char* pIcon, const CString& SpriteType, const CString& Picture );
// Draws the position a saved game holds (saves/<file>) as
// saves/previews/<name>.png and gives that picture's name; empty when it
// cannot be drawn.
CString WriteSavePreview( Match& Saved, const CString& FileName );

class CSinglePlayerSetupScreen : public CFrontEndScreen
{
public:
    explicit CSinglePlayerSetupScreen( CMainMenu& Menu );
    ~CSinglePlayerSetupScreen() override;
    CSinglePlayerSetupScreen( const CSinglePlayerSetupScreen& ) = delete;
    CSinglePlayerSetupScreen& operator=( const CSinglePlayerSetupScreen& ) = delete;

    void Start();
    void OnBack();
    void OnNextMap();
    void OnPreviousMap();
    void OnOpenLoadWindow();
    void OnRandomPlayer();
    void OnCancelLoad();
    void OnLoadSavedGame();
    void OnPlayerNotSelectedOk();
    // After a load: the person takes the nation the save was played with.
    void TakeSavedNation();
    // After a load: every other nation goes to the computer player that
    // played it in the save (when that player is known here).
    void TakeSavedComputerPlayers();

    // The second line of a saved game's row: the nation played, the season
    // and year and when it was saved.
    CString SaveDetail( const CString& FileName ) const;

private:
    const TNation* SavedNation( const Match& Saved ) const;

public:
    void ApplyTurnTimer();
    void ApplyDifficulty();
    void OnUserAdded( TPlayer* pPlayer );
    void OnUserRemoved( TPlayer* pPlayer );

    void LoadScenario();
    void ShowMapInfo();

    Match* GetMatch() const { return _pMatch.get(); }
    const std::vector<CString>& GetScenarioFiles() const { return _ScenarioFiles; }
    int GetScenarioIndex() const { return _nScenario; }
    CWindow* GetWindow() const { return _pWindow; }
    CWindow* GetLoadWindow() const { return _pLoadWindow; }
    CWindow* GetNotSelectedWindow() const { return _pNotSelectedWindow; }
    CSelectNationList* GetNationList() const { return _pNationList; }
    CSelectPlayerWindow* GetSelectPlayerWindow() const { return _pSelectPlayerWindow.get(); }
    CScrollingFileListBox* GetFileList() const { return _pFileList; }
    CSession* GetSession() const { return _pSession; }
    CSetupUserList* GetSetupUsers() const { return _pSetupUsers.get(); }

private:
    // Relays a radio group's selection to one of the screen's handlers.
    class CGroupDelegate : public CRadioButtonGroupListener
    {
    public:
        CGroupDelegate( CSinglePlayerSetupScreen* pScreen, void ( CSinglePlayerSetupScreen::*pHandler )() )
            : _pScreen( pScreen ), _pHandler( pHandler )
        {
        }
        void OnSelect() override { ( _pScreen->*_pHandler )(); }

    private:
        CSinglePlayerSetupScreen* _pScreen;
        void ( CSinglePlayerSetupScreen::*_pHandler )();
    };

    void BuildGroup( CRadioButtonGroup& Group, const char* const* pNames, const char* pSelected );
    void ApplyGroup( CRadioButtonGroup& Group, const char* const* pNames, bool bTimer );
    void ClearFileList();
    void HideLoadWindow();

    CMainMenu& _Menu;
    CMemberButtonDelegate<CSinglePlayerSetupScreen> _StartDelegate, _BackDelegate, _NextMapDelegate,
        _PreviousMapDelegate, _OpenLoadDelegate, _RandomDelegate, _CancelLoadDelegate, _LoadDelegate,
        _NotSelectedOkDelegate;
    CGroupDelegate _TimerDelegate, _DifficultyDelegate;
    CMemberSetupUserListDelegate<CSinglePlayerSetupScreen> _UsersDelegate;
    CHookups _Hookups;
    std::unique_ptr<Match> _pMatch;
    std::vector<CString> _ScenarioFiles;
    int _nScenario = 0;
    CWindow* _pWindow = nullptr;
    CWindow* _pLoadWindow = nullptr;
    CWindow* _pNotSelectedWindow = nullptr;
    CScrollingFileListBox* _pFileList = nullptr;
    CSelectNationList* _pNationList = nullptr;
    CSession* _pSession = nullptr;
    std::unique_ptr<CSetupUserList> _pSetupUsers;
    std::unique_ptr<CSelectPlayerWindow> _pSelectPlayerWindow;
    CRadioButtonGroup _TimerGroup;
    CRadioButtonGroup _DifficultyGroup;
};

#endif
