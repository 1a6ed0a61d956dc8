#ifndef PALANDRY_MULTIPLAYER_MYGAMESHANDLER_H
#define PALANDRY_MULTIPLAYER_MYGAMESHANDLER_H

// CMyGamesHandler: the player's own games in the lobby. One refresh lists
// the stored games the player created, which the player hosts again; the
// other lists the games of the creators the player plays with, which the
// player joins again. An information line shows the selected game's creator
// and date.

#include <vector>

#include "multiplayer/gamelistpanel.h"

class CMyGamesHandler : public CGameListPanel
{
public:
    static constexpr const char* CONTEXT = "mygameshandler";

    // Which list is shown.
    enum EMode
    {
        MODE_STARTED = 0,
        MODE_ACTIVE = 1
    };

    explicit CMyGamesHandler( CMetaserverMainScreen& Screen );
    ~CMyGamesHandler() override;

    // The buttons: the stored games the player created, the games the
    // player takes part in, and opening or joining the selected one.
    void RequestStartedGames();
    void RequestActiveGames();
    void StartGame();
    // A reply: the rows are the given games, in their order.
    void SetGames( const std::vector<CHostedGameRecord*>& Games ) override;
    // The saved game asked for, with its data, is set up again.
    void OnSavedGame( const CHostedGameRecord* pGame ) override;

    int GetMode() const { return _nMode; }

private:
    // The row of the first selected game that has one.
    TGameRow* Selected() const override;
    void Refresh( const char* pHeading, int nMode, int nRequest );

    CMemberButtonDelegate<CMyGamesHandler> _StartedDelegate, _ActiveDelegate, _StartDelegate, _BackDelegate;
    int _nMode = MODE_STARTED;
    // The saved game asked for with its data (0: none).
    int _nAskedFor = 0;
};

#endif
