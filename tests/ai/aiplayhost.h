#ifndef PALANDRY_TESTS_AI_AIPLAYHOST_H
#define PALANDRY_TESTS_AI_AIPLAYHOST_H

// A host for computer players without a screen, shared by the tests, the
// benchmarks and the tournament: it runs on a virtual clock, records every
// command the controllers post and, at the end of each frame, posts them as
// game commands to a local session that executes them.

#include <memory>
#include <string>
#include <vector>

#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aihost.h"
#include "ai/aisessionhost.h"
#include "foundation/keywordids.h"
#include "foundation/session.h"
#include "gamecommands/commands.h"
#include "network/order.h"
#include "network/session.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/playerrepository.h"
#include "gameworld/gameworld.h"
#include "system/clock.h"
#include "tests/support/commandprototypes.h"
#include "tests/support/playenvironment.h"
#include "tests/support/handclock.h"

namespace aiplay
{

// The environment of a program that plays without a test suite (the
// benchmark, the tournament), made once per process.
inline CPlayEnvironment& PlayEnvironment()
{
    static CPlayEnvironment s_Environment( "aiplay" );
    return s_Environment;
}

// Once per process: the session registry and the commands' prototypes,
// which the local transport needs to carry a command to the session.
inline void PrepareCommands()
{
    static const bool s_bPrepared = [] {
        PrepareCommandPrototypes();
        return true;
    }();
    (void)s_bPrepared;
}

// The session and the game world of a play host, made before the host
// that refers to them.
struct CPlayGame
{
    explicit CPlayGame( Match* pMatch )
    {
        PrepareCommands();
        static int s_nGames = 0;
        const CString Name( ( "aiplay" + std::to_string( ++s_nGames ) ).c_str() );
        _pSession = std::make_unique<CSession>( Name, CString(), SESSION_MODE_LOCAL, 0, 0, 0, 0,
                                                CVersion( "aiplay" ) );
        _pGameWorld = std::make_unique<CGameWorld>( Name, pMatch );
    }

    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CGameWorld> _pGameWorld;
};

// The game of one process, hosted on a local session: the controllers'
// commands become the game commands a screen posts and are executed by the
// session at the end of each frame. One play host at a time: local sessions
// hear each other.
class CPlayHost : private CPlayGame, public CAISessionHost
{
public:
    // Takes the match, which has its participants.
    CPlayHost( Match* pMatch, uint32_t nSeed )
        : CPlayGame( pMatch ), CAISessionHost( *_pSession, *_pGameWorld, nSeed )
    {
    }

    CGameWorld& World() { return GetWorld(); }
    // Recorded, and handed to the session when the frame ends.
    void Post( const CAICommand& Command ) override
    {
        Posted.push_back( Command );
        _Pending.push_back( Command );
    }
    CClock* CreateClock() override { return new CHandClock( &Now ); }

    // Moves the time on; the match counts the same seconds in the phase.
    void Advance( double fSeconds )
    {
        Now += fSeconds;
        _fPhaseSeconds += fSeconds;
        GetMatch()->GetPhaseSeconds().SetSecondsInPhase( static_cast<int>( _fPhaseSeconds ) );
    }

    // Posts the commands of the frame, in order, and lets the session
    // execute them; whether the session executed any.
    bool Execute()
    {
        std::vector<CAICommand> Commands;
        Commands.swap( _Pending );
        for ( const CAICommand& Command : Commands )
            CAISessionHost::Post( Command );
        const TPalandryTime Before = GetMatch()->GetTurn();
        const size_t nExecuted = GetSession().GetExecutedOrders().size();
        GetSession().Update();
        if ( GetMatch()->GetTurn() != Before )
        {
            _fPhaseSeconds = 0.0;
            GetMatch()->GetPhaseSeconds().SetSecondsInPhase( 0 );
        }
        return GetSession().GetExecutedOrders().size() != nExecuted;
    }
    // Forgets the commands of the frame without posting them.
    void Drop() { _Pending.clear(); }

    // A person's nation ends its turn with its units holding.
    void PersonEndsTurn( TParticipant* pParticipant )
    {
        GetWorld().SetResolveReadiness( pParticipant->GetPlayer(), true );
        GetWorld().SetResolveDone( pParticipant->GetPlayer(), true );
    }

    std::vector<CAICommand> Posted;
    double Now = 100.0;

private:
    std::vector<CAICommand> _Pending;
    double _fPhaseSeconds = 0.0;
};

// One controller per participant whose player is a computer player, in the
// participants' order.
inline std::vector<std::unique_ptr<CAIController>> MakeControllers( CAIHost& Host )
{
    std::vector<std::unique_ptr<CAIController>> Controllers;
    for ( TParticipant* pParticipant : Host.GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
            Controllers.push_back( std::make_unique<CAIController>( Host, pParticipant ) );
    return Controllers;
}

// One frame: every controller thinks once, in order, then the commands
// are carried out, the controllers hear of the change as the game screen
// tells them, and the time moves on.
inline void PlayFrame( CPlayHost& Host, std::vector<std::unique_ptr<CAIController>>& Controllers, double fStep )
{
    for ( auto& pController : Controllers )
        pController->Think();
    if ( Host.Execute() )
        for ( auto& pController : Controllers )
            pController->ReceiveProposals();
    Host.Advance( fStep );
}

}

#endif
