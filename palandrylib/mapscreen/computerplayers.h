#ifndef PALANDRY_MAPSCREEN_COMPUTERPLAYERS_H
#define PALANDRY_MAPSCREEN_COMPUTERPLAYERS_H

// CComputerPlayers: the computer players this machine runs in a game (the
// host of a network game, the one machine of a local game or a lesson). It
// hears from the world when a nation changes hands: on the host a computer
// player starts for a lost player's nation taken over by the computer, and
// stops when the nation is handed back, and every machine is told.

#include <cstddef>
#include <list>
#include <memory>
#include <vector>

#include "gameworld/gameworld.h"

class CAIController;
class CAISessionHost;
class CPlayerLostHandler;
class CSession;
class CTurnFlow;
class TParticipant;

class CComputerPlayers : public CGameWorldListener
{
public:
    CComputerPlayers( CSession& Session, CGameWorld& World, const CTurnFlow& TurnFlow, int nKind );
    ~CComputerPlayers();
    CComputerPlayers( const CComputerPlayers& ) = delete;
    CComputerPlayers& operator=( const CComputerPlayers& ) = delete;

    // A computer player for each participant a computer plays, where this
    // machine runs them (a lesson makes its own once); false when none may
    // be made here.
    bool Create();
    // The proposals, orders and answers of the match are new to them.
    void ReceiveProposals();
    // Each frame: every computer player thinks.
    void Think();
    // Each frame: the nations that changed hands since the last frame; on
    // the host the lost-player handler tells every machine of each.
    void Update( CPlayerLostHandler* pLostHandler );
    size_t GetCount() const { return _Controllers.size(); }

    void OnParticipantChanged( TParticipant* pParticipant ) override;

private:
    CSession& _Session;
    CGameWorld& _World;
    const CTurnFlow& _TurnFlow;
    const int _nKind;
    std::unique_ptr<CAISessionHost> _pAIHost;
    std::list<std::unique_ptr<CAIController>> _Controllers;
    // Told while a command runs, acted on in the next update.
    std::vector<TParticipant*> _Changed;
};

#endif
