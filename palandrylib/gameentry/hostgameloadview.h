#ifndef PALANDRY_GAMEENTRY_HOSTGAMELOADVIEW_H
#define PALANDRY_GAMEENTRY_HOSTGAMELOADVIEW_H

// CHostGameLoadView: the host's saved games on the host game screen: the
// load window lists the games of the saves folder; the one picked is read
// and posted for every machine as the match to set up. Only the host opens
// it.

#include "gameentry/gameentryoption.h"
#include "gameentry/screenwindow.h"

class CHostGameViewHost;

class CHostGameLoadView
{
public:
    explicit CHostGameLoadView( CHostGameViewHost& Host );
    ~CHostGameLoadView();
    CHostGameLoadView( const CHostGameLoadView& ) = delete;
    CHostGameLoadView& operator=( const CHostGameLoadView& ) = delete;

    // The window, hidden, and the list of its games (a screen with a GUI).
    void OpenWindow();
    // The list; made after the screen's other windows.
    void MakeFileList();
    // Before the screen goes: the rows, the list and the window close.
    void Close();

    // Shows the window with one row per saved game.
    void OnLoadButton();
    // Reads the picked game and posts it; a game that does not read leaves
    // the window open and sends nothing.
    void OnLoadGame();
    void OnLoadCancel() { Hide(); }
    void Hide();

    CWindow* GetWindow() const { return _Window.Get(); }
    CScrollingFileListBox* GetFileList() const { return _pFileList; }

private:
    CHostGameViewHost& _Host;
    CScreenWindow _Window;
    CScrollingFileListBox* _pFileList = nullptr;
};

#endif
