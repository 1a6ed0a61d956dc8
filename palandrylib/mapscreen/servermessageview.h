#ifndef PALANDRY_MAPSCREEN_SERVERMESSAGEVIEW_H
#define PALANDRY_MAPSCREEN_SERVERMESSAGEVIEW_H

// CServerMessageView: the window "ServerLost" and what it tells. The game's
// host was lost for good (the game is kept in the quick save and left), or
// a lobby game's connection to the lobby has news (lost, the login ended,
// refused): the same window says so under the lobby's title, and the game
// goes on once it is closed. The host's loss, when it comes, says more and
// takes the window from the lobby's news.

#include "foundation/string.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CSavingView;

class CServerMessageView : public CGameScreenView
{
public:
    CServerMessageView( CGameScreenHost& Host, CSavingView& Saving );

    // The window, hidden.
    void Build();
    // Before the screen's GUI goes.
    void Close();

    // A lobby game logs in to the lobby once, when the screen is entered;
    // the game goes on without it when the lobby cannot be reached.
    void ConnectToLobby();
    // Each frame: the lobby connection runs, and what it reports is told
    // once.
    void UpdateLobby( double fNow );
    // The lobby's news in the window (a key of the screen's texts).
    void ShowLobbyMessage( const char* pKey );
    // No machine could take over from the lost host: the window says why.
    void ShowHostLost( bool bHostLeft );
    // The window's OK: the lobby's news goes, the host's loss leaves.
    void OnServerLostConfirmed();
    // The session ends and the game is left for the main menu.
    void CancelGame();

private:
    CSavingView& _Saving;
    CViewWindow _ServerLost;
    bool _bLobbyTried = false;
    // The window shows the lobby's news, not the game server's loss.
    bool _bLobbyMessage = false;
    // What the window said before the lobby's news took it.
    CString _ServerLostText;
    CString _ServerLostTitle;
};

#endif
