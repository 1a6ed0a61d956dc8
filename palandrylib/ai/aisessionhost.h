#ifndef PALANDRY_AI_AISESSIONHOST_H
#define PALANDRY_AI_AISESSIONHOST_H

// The host of the computer players of a running game: it turns each
// command of a controller into the game command a person's screen posts
// for the same step and hands it to the game's session, so the command
// travels, is checked and is logged like any other and takes effect when
// the session executes it. The controllers run on the machine that hosts
// the game, so their commands carry the host's sender like the host's own
// screen's; that each one speaks only for its own nation is the
// controller's rule (its commands name its nation, its player and its
// units only).

#include "ai/aihost.h"

class COrder;
class CGameWorld;
class CSession;

// The game command for a command of a computer player, built for the
// world; null when the command names nothing it could act on (no
// expression, no player, no nation).
COrder* MakeGameCommand( CGameWorld* pWorld, const CAICommand& Command );

class CAISessionHost : public CAIHost
{
public:
    // Neither the session nor the world is owned; both outlive the host.
    CAISessionHost( CSession& Session, CGameWorld& World, uint32_t nSeed );

    Match* GetMatch() override;
    void Post( const CAICommand& Command ) override;
    CAISharedState& GetSharedState() override { return _Shared; }

    CSession& GetSession() { return _Session; }
    CGameWorld& GetWorld() { return _World; }

private:
    CSession& _Session;
    CGameWorld& _World;
    CAISharedState _Shared;
};

#endif
