#ifndef PALANDRY_MAPSCREEN_SAVINGVIEW_H
#define PALANDRY_MAPSCREEN_SAVINGVIEW_H

// CSavingView: the game screen's saving: save names, the save files, the
// save window and its list of saved games. A save name is a plain name: no
// folder separator, no "..", no control character; the whole file is
// replaced at once, the save folder is made when missing, and a failure is
// told to the player (false) instead of leaving the frame.

#include <vector>

#include "foundation/string.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CFixedWindow;
class CGameChatView;
class CSaveFileOption;
template <class T>
class CScrollingListBox;

class CSavingView : public CGameScreenView
{
public:
    // The chat goes while the save window stands.
    CSavingView( CGameScreenHost& Host, CGameChatView& Chat ) : CGameScreenView( Host ), _Chat( Chat ) {}

    // Where the saves go, beside the working directory.
    static constexpr const char* SAVE_FOLDER = "saves";

    // The save window, hidden, with its list of saved games.
    void Build();
    // Before the screen's GUI goes.
    void Close();
    CFixedWindow* GetSaveWindow() const { return _pSaveWindow.Get(); }

    static bool IsValidSaveName( const CString& Name );
    bool SaveNamed( const CString& Name );
    bool AutoSave();
    bool QuickSave();
    bool SaveMultiplayerGame();
    void SaveMultiplayerGameButton();
    bool WriteMatch( const CString& FileName );

    void OpenSaveWindow();
    void CloseSaveWindow();
    void SaveGame();

    // The saved games the save window lists, by name without ".txt".
    void BuildSaveList();
    void FillSaveList();
    std::vector<CString> GetSaveListNames() const;
    CScrollingListBox<CSaveFileOption>* GetSaveList() const { return _pSaveList; }
    // A row of the list was chosen: its name goes into the edit box.
    void ChooseSaveFile( const CString& Name );

private:
    CGameChatView& _Chat;
    // A handle that acts as the window pointer it was.
    CViewWindow _pSaveWindow;
    CScrollingListBox<CSaveFileOption>* _pSaveList = nullptr;
};

#endif
