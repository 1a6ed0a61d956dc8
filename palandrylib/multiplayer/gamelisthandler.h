#ifndef PALANDRY_MULTIPLAYER_GAMELISTHANDLER_H
#define PALANDRY_MULTIPLAYER_GAMELISTHANDLER_H

// CGameListHandler: the open games of the lobby. It asks the server for the
// list, shows a row for each game (its name, its creator and whether it
// asks for a password), shows the selected game's creator and date in its
// information window and joins the selected game.

#include <vector>

#include "multiplayer/gamelistpanel.h"

class CGameListHandler : public CGameListPanel
{
public:
    static constexpr const char* CONTEXT = "gamelisthandler";

    explicit CGameListHandler( CMetaserverMainScreen& Screen );
    ~CGameListHandler() override;

    // The button "RefreshButton": asks the server for the open games.
    void Refresh();
    // The button "JoinButton": joins the selected game.
    void JoinSelectedGame();
    // Replaces the rows by the given games, in their order. A game that is
    // listed already keeps its row (and its selection); only new games get
    // new rows.
    void SetGames( const std::vector<CHostedGameRecord*>& Games ) override;
    // The text of a game's row.
    static CString RowText( const CHostedGameRecord& Game );

private:
    void OnShown() override { Refresh(); }

    CMemberButtonDelegate<CGameListHandler> _RefreshDelegate, _JoinDelegate, _BackDelegate;
};

#endif
