#ifndef PALANDRY_MAPSCREEN_INGAMECONNECTIONLISTOPTION_H
#define PALANDRY_MAPSCREEN_INGAMECONNECTIONLISTOPTION_H

// One row of the game screen's waiting room: a player the game waits for,
// shown as awaited until the player's machine has announced the player and
// as here after that, in the screen's language.

#include "gameentry/chatmemberoption.h"

class CGraphics;

class CIngameConnectionListOption : public CChatMemberOption
{
public:
    CIngameConnectionListOption( const CString& TypeName, const CString& PlayerName, int nIndex, CGui* pGui,
                                 CGraphics* pGraphics );

    // Sets the row's state and writes its text anew.
    void SetReady( bool bReady );
    bool IsReady() const { return _bReady; }
    const CString& GetPlayerName() const { return _PlayerName; }
    // The row's place among the players waited for, from 0.
    int GetIndex() const { return _nIndex; }
    // The row's text for a player in the given state.
    static CString Label( const CString& PlayerName, bool bReady );

private:
    CString _PlayerName;
    int _nIndex;
    bool _bReady = false;
};

#endif
