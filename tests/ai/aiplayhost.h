#ifndef PALANDRY_TESTS_AI_AIPLAYHOST_H
#define PALANDRY_TESTS_AI_AIPLAYHOST_H

// A host for computer players without a screen, shared by the tests and the
// benchmarks: it runs on a virtual clock, records every command the
// controllers post and, when asked, carries the commands out on the match
// the way the game commands will, at the end of each frame.

#include <memory>
#include <string>
#include <vector>

#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aihost.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "system/clock.h"

namespace aiplay
{
// Reads the seconds of a time the test advances; stops and starts like a
// stopwatch.
class CVirtualClock : public CClock
{
public:
    explicit CVirtualClock( const double* pNow ) : _pNow( pNow ) {}
    int Start() override
    {
        if ( !_bRunning )
            _fStart = *_pNow - _fHeld;
        _bRunning = true;
        return 1;
    }
    void Reset() override
    {
        _bRunning = false;
        _fHeld = 0.0;
    }
    void Pause() override
    {
        _fHeld = GetTime();
        _bRunning = false;
    }
    void Resume() override { Start(); }
    double GetTime() override { return _bRunning ? *_pNow - _fStart : _fHeld; }
    bool IsRunning() override { return _bRunning; }

private:
    const double* _pNow;
    double _fStart = 0.0;
    double _fHeld = 0.0;
    bool _bRunning = false;
};

class CPlayHost : public CAIHost
{
public:
    // Takes the match, which has its participants.
    CPlayHost( Match* pMatch, uint32_t nSeed ) : _Shared( nSeed )
    {
        _pWorld = std::make_unique<CGameWorld>( CString( "aiplay" ), pMatch );
    }

    Match* GetMatch() override { return _pWorld->GetMatch(); }
    CGameWorld& World() { return *_pWorld; }
    void Post( const CAICommand& Command ) override
    {
        Posted.push_back( Command );
        _Pending.push_back( Command );
    }
    CAISharedState& GetSharedState() override { return _Shared; }
    CClock* CreateClock() override { return new CVirtualClock( &Now ); }

    // Moves the time on; the match counts the same seconds in the phase.
    void Advance( double fSeconds )
    {
        Now += fSeconds;
        _fPhaseSeconds += fSeconds;
        GetMatch()->SetSecondsInPhase( static_cast<int>( _fPhaseSeconds ) );
    }

    // Carries out the commands posted since the last call, in order;
    // whether there were any.
    bool Execute()
    {
        std::vector<CAICommand> Commands;
        Commands.swap( _Pending );
        for ( const CAICommand& Command : Commands )
            Execute( Command );
        return !Commands.empty();
    }
    // Forgets the posted commands without carrying them out.
    void Drop() { _Pending.clear(); }

    // A person's nation ends its turn with its units holding.
    void PersonEndsTurn( TParticipant* pParticipant )
    {
        _pWorld->SetResolveReadiness( pParticipant->GetPlayer(), true );
        _pWorld->SetResolveDone( pParticipant->GetPlayer(), true );
    }

    std::vector<CAICommand> Posted;
    double Now = 100.0;

private:
    TPlayer* PlayerNamed( const CString& Name )
    {
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
            if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetName() == Name )
                return pParticipant->GetPlayer();
        return nullptr;
    }

    void Execute( const CAICommand& Command )
    {
        Match& Game = *GetMatch();
        const TPalandryTime Before = Game.GetTurn();
        switch ( Command.Kind )
        {
        case CAICommand::CREATE_EXPRESSION:
            if ( Command.Turn == Before )
                _pWorld->AddExpression( Command.Turn, Command.Stage, Command.Nations, *Command.pExpression );
            break;
        case CAICommand::REMOVE_EXPRESSION:
            if ( Command.Turn == Before )
                Game.RemoveExpression( *Command.pExpression, Command.Turn, Command.Stage, Command.Nations );
            break;
        case CAICommand::ACCEPT_SUGGESTION:
            Game.AcceptSuggestion( Command.Nations, Command.pNation, Command.bFlag );
            break;
        case CAICommand::REJECT_SUGGESTION:
            Game.RejectSuggestion( Command.Nations, Command.pNation );
            break;
        case CAICommand::SET_RESOLVE_READINESS:
            _pWorld->SetResolveReadiness( PlayerNamed( Command.PlayerName ), Command.bFlag );
            break;
        case CAICommand::SET_RESOLVE_DONE:
            _pWorld->SetResolveDone( PlayerNamed( Command.PlayerName ), Command.bFlag );
            break;
        case CAICommand::ACCEPT_DRAW:
            Game.SetAcceptDraw( Command.PlayerName, Command.bFlag );
            break;
        }
        if ( Game.GetTurn() != Before )
        {
            _fPhaseSeconds = 0.0;
            Game.SetSecondsInPhase( 0 );
        }
    }

    CAISharedState _Shared;
    std::unique_ptr<CGameWorld> _pWorld;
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
