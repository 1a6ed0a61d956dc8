#ifndef PALANDRY_MAPSCREEN_TURNVIEW_H
#define PALANDRY_MAPSCREEN_TURNVIEW_H

// CTurnView: the turn as the game screen follows it. A new phase (news of
// the world it subscribes to) is announced by its sound and shown in the
// bars, the speak-to row follows it, and a new year autosaves where the
// player wants it; the phase after a played-back resolution ends the turn; the phase clock
// stops while the player pauses (in single player also while a menu, an
// order menu, the opening briefing or the end-of-turn dialog is open over
// the map); the local player ends the turn (waiting for the
// others where they are still to end theirs) and tells when the playback
// of a resolution has been seen.

#include "gameworld/gameworld.h"
#include "mapscreen/gamescreenview.h"

class CAvatarsView;
class CButtonBarView;
class CGameMenuView;
class CPlaybackView;
class CSavingView;
class CSettingsView;
class CTurnDialogsView;
class TPlayer;

class CTurnView : public CGameScreenView, private CGameWorldListener
{
public:
    CTurnView( CGameScreenHost& Host, CButtonBarView& ButtonBar, CAvatarsView& Avatars, CSavingView& Saving,
               CGameMenuView& GameMenu, CSettingsView& Settings, CPlaybackView& Playback, CTurnDialogsView& TurnDialogs );
    ~CTurnView() override;

    // The playback of a resolution began: the turn ends with the next phase
    // that is not a resolution.
    void OnPlaybackStarted() { _bTurnPlayedBack = true; }
    // How often a played turn has ended.
    int GetAfterTurnCount() const { return _nAfterTurnCount; }

    // The phase clock starts again from now.
    void ResetPhaseTimer();
    bool IsPhaseClockStopped( bool bPaused ) const;
    // Whether a menu or dialog of the game stands over the map (the game
    // menu and what it leads to, the end-of-turn dialog).
    bool IsMenuOverMap() const;
    void OnNewYear();
    // The local player ends the turn; the playback has been seen.
    void EndTurn();
    void PostResolveDone();

private:
    void OnPhaseStarted( const TPalandryTime& Turn ) override;
    // Once per played turn, when the game has left the resolution phase
    // whose playback was shown.
    void EndPlayedTurn();
    // Who ends the turn on this machine: the local player, in the sandbox
    // the first participant's.
    TPlayer* GetTurnPlayer() const;
    bool FindEndingPlayer( TPlayer*& pPlayer );

    CButtonBarView& _ButtonBar;
    CAvatarsView& _Avatars;
    CSavingView& _Saving;
    CGameMenuView& _GameMenu;
    CSettingsView& _Settings;
    CPlaybackView& _Playback;
    CTurnDialogsView& _TurnDialogs;
    int _nAfterTurnCount = 0;
    bool _bTurnPlayedBack = false;
};

#endif
