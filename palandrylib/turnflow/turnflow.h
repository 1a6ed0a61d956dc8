#ifndef PALANDRY_TURNFLOW_TURNFLOW_H
#define PALANDRY_TURNFLOW_TURNFLOW_H

// The course of the turns on one machine, without any screen: who ends the
// turn for whom, the phase clock and its warnings, when the game saves
// itself and what the end-of-turn check warns of. The news of the game
// world reaches the screen's views through CGameWorldEvents.
//
// The kind of game is the world's state (EGameWorldState): local, network,
// sandbox, tutorial or lobby.

#include <vector>

#include "foundation/string.h"
#include "gamemodel/palandrytime.h"
#include "gameworld/gameworld.h"

class TNation;
class TParticipant;
class TPlayer;

class CTurnFlow
{
public:
    // The world must outlive the flow.
    CTurnFlow( CGameWorld& World, int nKind );
    CTurnFlow( const CTurnFlow& ) = delete;
    CTurnFlow& operator=( const CTurnFlow& ) = delete;

    int GetKind() const { return _nKind; }

    // --- Who ends the turn ---------------------------------------------
    // Whether this machine runs the computer players: the host of a network
    // game, or the one machine of a local game or a lesson.
    bool RunsComputerPlayers( bool bHost ) const;
    // In the sandbox and in a lesson this machine ends the turn for the
    // computer players; in a lesson also for its own player.
    bool EndsTurnAlone( const TParticipant& Participant ) const;
    // The players whose readiness this machine reports when its player ends
    // the turn (or reports having watched the resolution): the player of the
    // turn, or in the sandbox and a lesson everyone who ends the turn alone.
    std::vector<TPlayer*> PlayersEndingTurnHere( TPlayer* pTurnPlayer ) const;
    // Whether every participant but the player's is ready to resolve, so
    // that the player's readiness resolves the turn at once, however many
    // participants the game has.
    bool AreAllOtherParticipantsReady( const TPlayer* pPlayer ) const;

    // --- The phase clock -------------------------------------------------
    // Only games with people on other machines, and a local game, count the
    // phase's time.
    bool HasPhaseClock() const;
    // The phase starts anew at the given time.
    void ResetPhaseClock( double fNow );
    struct STick
    {
        int nRemaining = 0;     // whole seconds left, never below 0
        bool bWarn = false;     // the warning sound is due
        bool bEndTurn = false;  // time is up: the turn ends for the player
    };
    // One frame of the clock. A menu that stops the clock holds it where it
    // stood; a pause holds it at the match's seconds. The turn ends itself
    // once, when the time runs out while everyone is there in an order
    // phase and the player has not ended it.
    STick Tick( double fNow, bool bPaused, bool bMenuStops, bool bAllPlayersHere, bool bLocalReady );
    // "m:ss".
    static CString FormatTime( int nSeconds );
    // A retreat phase in which the nation has no dislodged unit leaves the
    // player nothing to order: true once in the phase, when the turn ends
    // for the player by itself. That is once the playback before it is
    // over, everyone is there and the game is not paused, and not when the
    // player has ended it already.
    bool TakeEmptyPhaseEnd( const TNation* pNation, bool bPlaybackRunning, bool bPaused, bool bAllPlayersHere,
                            bool bLocalReady );

    // --- Saving and the end-of-turn check ------------------------------
    // Whether the game saves itself as the phase begins: each new year (the
    // spring), when the player wants it, never in a lesson.
    bool SavesAtPhase( const TPalandryTime& Turn, bool bAutoSave ) const;
    struct SEndOfTurnCheck
    {
        bool bShow = false;  // the end-of-turn dialog opens
        CString Text;        // and says this
        bool bHold = false;  // the turn does not end before the player confirms
    };
    // What ending the turn now would leave undone for the nation (units
    // without orders, unused builds, broken agreements), and whether the
    // player is asked first (always when bConfirm).
    SEndOfTurnCheck CheckEndOfTurn( TNation* pNation, bool bConfirm ) const;

private:
    CGameWorld& _World;
    int _nKind;

    double _fPhaseStart = 0.0;
    double _fElapsedAtStop = -1.0;
    int _nPreviousRemaining = 0;
    bool _bEndTurnGuard = true;
    // The retreat phase that ended by itself last.
    TPalandryTime _EmptyPhaseEnded;
    bool _bEmptyPhaseEnded = false;
};

#endif
