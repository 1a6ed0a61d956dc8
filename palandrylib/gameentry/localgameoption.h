#ifndef PALANDRY_GAMEENTRY_LOCALGAMEOPTION_H
#define PALANDRY_GAMEENTRY_LOCALGAMEOPTION_H

// One game found on the local network, as a check-box row of the LAN menu's
// list: the box shows the game's display name and the row keeps a copy of
// the game's description for joining it. The text form is the placeholder
// row shown when no game is found; its description is the default one.
// Unlike the save-game rows, its box changes only through clicks.

#include "gameentry/gameentryoption.h"
#include "network/sessioninfo.h"

class CLocalGameOption : public CCheckboxRow
{
public:
    CLocalGameOption( const CSessionInfo& Game, const CString& TypeName, CGui* pGui );
    CLocalGameOption( const CString& Text, const CString& TypeName, CGui* pGui );

    const CSessionInfo& GetGameInfo() const { return _Game; }

private:
    CSessionInfo _Game;
};

#endif
