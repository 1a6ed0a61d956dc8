#ifndef PALANDRY_GAMEENTRY_HOSTGAMECOMMANDS_H
#define PALANDRY_GAMEENTRY_HOSTGAMECOMMANDS_H

// `change_timer`: the host of a networked game sets the phase timer of the
// game being set up. Every machine of the game session executes it; it
// acts on the turn-timer listener that the session names (the host game
// screen, while it exists). It carries no reference of its own: a
// command that executes when no screen is listening (a replayed log, a
// screen already gone) does nothing. Only the host gives it.

#include "foundation/string.h"
#include "network/order.h"

class CSession;

// The name under which the host game screen makes itself known to the
// commands of its game session.
inline constexpr const char* TURN_TIMER_LISTENER = "TurnTimerListener";

class CTurnTimerListener
{
public:
    virtual ~CTurnTimerListener() {}
    // The phase timer mode: 0 short, 1 normal, 2 long.
    virtual void OnTurnTimerChanged( int nPhaseSize ) = 0;
};

// Makes the listener known to the commands of the session (null: none).
void SetTurnTimerListener( CSession& Session, CTurnTimerListener* pListener );
CTurnTimerListener* FindTurnTimerListener( const CString& SessionName );

class CChangeTimer : public COrder
{
public:
    static constexpr int MAX_PHASE_SIZE = 2;

    CChangeTimer();
    CChangeTimer( int nPhaseSize, const CString& SessionName = CString() );

    // tickstamp, istargetasynchronous, then phase_size.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    // A mode of the three.
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }

    int GetPhaseSize() const { return _nPhaseSize; }

private:
    int _nPhaseSize;
};

void RegisterHostGameCommandPrototypes();

#endif
