#ifndef PALANDRY_TESTS_AI_AITESTSUPPORT_H
#define PALANDRY_TESTS_AI_AITESTSUPPORT_H

// Test support of the computer player: a host on a virtual clock that
// records every command a controller posts and, when asked, carries the
// commands out on the match the way the game commands will, at the end of
// each frame.

#include <memory>
#include <string>
#include <vector>

#include "../adjudication/matchtestsupport.h"
#include "ai/aicontroller.h"
#include "ai/aihost.h"
#include "gameworld/gameworld.h"
#include "system/clock.h"

namespace aitest
{
using namespace matchtest;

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

class CTestHost : public CAIHost
{
public:
    // The standard scenario; every nation played by a computer player
    // unless listed as played by a person.
    explicit CTestHost( uint32_t nSeed = 1, const std::vector<std::string>& People = {} ) : _Shared( nSeed )
    {
        std::unique_ptr<Match> pMatch = LoadStandard();
        std::vector<TParticipantRecord> Records = ComputerRecords();
        pMatch->BuildParticipants( Records );
        for ( TParticipant* pParticipant : pMatch->GetParticipants() )
            for ( const std::string& Person : People )
                if ( pParticipant->GetNation()->GetName() == CString( Person.c_str() ) )
                    pParticipant->SetPlayer( PersonPlayer( Person ) );
        _pWorld = std::make_unique<CGameWorld>( CString( "aitest" ), pMatch.release() );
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

    TParticipant* Participant( const char* pNation ) { return GetMatch()->FindParticipant( Nation( pNation ) ); }

    // Moves the time on; the match counts the same seconds in the phase.
    void Advance( double fSeconds )
    {
        Now += fSeconds;
        _fPhaseSeconds += fSeconds;
        GetMatch()->SetSecondsInPhase( static_cast<int>( _fPhaseSeconds ) );
    }

    // Carries out the commands posted since the last call, in order.
    void Execute()
    {
        std::vector<CAICommand> Commands;
        Commands.swap( _Pending );
        for ( const CAICommand& Command : Commands )
            Execute( Command );
    }
    // Forgets the posted commands without carrying them out.
    void Drop() { _Pending.clear(); }

    // Orders a person's nation to hold everything and ends its turn.
    void PersonEndsTurn( const char* pNation )
    {
        TParticipant* pParticipant = Participant( pNation );
        _pWorld->SetResolveReadiness( pParticipant->GetPlayer(), true );
        _pWorld->SetResolveDone( pParticipant->GetPlayer(), true );
    }

    std::vector<CAICommand> Posted;
    double Now = 100.0;

private:
    TPlayer* PersonPlayer( const std::string& Name )
    {
        CString PlayerName = CString( "Person " ) + CString( Name.c_str() );
        TPlayer* pPlayer = Env().Players.FindPlayer( PlayerName );
        if ( pPlayer == TPlayer::Null() )
        {
            pPlayer = new TStandardPlayer( PlayerName, CString( "Owl3D" ), TNumericId( 1 ), CString(), nullptr,
                                           PLAYERTYPE_LOCAL_HUMAN, false );
            Env().Players.AddPlayer( pPlayer );
        }
        return pPlayer;
    }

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
inline std::vector<std::unique_ptr<CAIController>> MakeControllers( CTestHost& Host )
{
    std::vector<std::unique_ptr<CAIController>> Controllers;
    for ( TParticipant* pParticipant : Host.GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
            Controllers.push_back( std::make_unique<CAIController>( Host, pParticipant ) );
    return Controllers;
}

// The commands of one kind.
inline std::vector<CAICommand> OfKind( const std::vector<CAICommand>& Commands, CAICommand::EKind Kind )
{
    std::vector<CAICommand> Result;
    for ( const CAICommand& Command : Commands )
        if ( Command.Kind == Kind )
            Result.push_back( Command );
    return Result;
}
}

#endif
