#pragma once

// A game without screens. Every machine (a host and its clients over real
// ENet on 127.0.0.1, or local sessions of one process through the local
// transport) holds its own game world over its own copy of the standard
// game; participants post the same commands a screen would post, and the
// test moves the machines' clock on by pumping their sessions.

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "tests/support/commandprototypes.h"
#include "testports.h"
#include "../network/joinhost.h"
#include "../adjudication/matchtestsupport.h"
#include "foundation/keywordids.h"
#include "foundation/session.h"
#include "gamecommands/commands.h"
#include "gameworld/gameworld.h"
#include "network/session.h"
#include "network/sessioninfo.h"

namespace gamedriver
{
// Command prototypes and the identifier registry, once per test.
inline void PrepareProcess()
{
    matchtest::Env();
    PrepareCommandPrototypes();
}

inline int TestPort( int nOffset = 0 )
{
    return TestPortOf( TEST_PORTS_GAME, nOffset );
}

// The text form of a command, for reading what it writes.
inline std::string WriteCommandText( const COrder& Order )
{
    CBlob Blob;
    {
        CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
        Writer.WriteObject( Order.GetType(), Order );
    }
    return std::string( Blob.ToText( false ).GetCharPtr() );
}

// A command in the text form, read in the named session; null when it does
// not read as a command.
inline std::unique_ptr<COrder> ReadCommandText( const std::string& Text, const CString& SessionName )
{
    CBlob Buffer;
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), SessionName );
    if ( !Parser.Advance() )
        return nullptr;
    COrderFactory Factory;
    std::unique_ptr<CPersistent> pRead( Factory.Create( Parser, Parser.GetKey() ) );
    if ( !pRead )
        return nullptr;
    Parser.ReadObject( *pRead );
    return std::unique_ptr<COrder>( dynamic_cast<COrder*>( pRead.release() ) );
}

struct TMachine
{
    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CGameWorld> _pWorld;

    CString Name() const { return _pSession->GetName(); }
    CGameWorld& World() { return *_pWorld; }
    Match& Game() { return *_pWorld->GetMatch(); }
    void Post( COrder* pOrder ) { _pSession->PostOrder( pOrder ); }
    std::string Saved() { return matchtest::WriteText( Game() ); }
};

// An order of the nation's unit at stage truth, posted from the machine
// that plays it.
inline CCreateExpressionCommand* OrderCommand( TMachine& From, const char* pNation, const CExpression& Order )
{
    return new CCreateExpressionCommand( &From.World(), From.World().GetTurn(), CStage( CStage::TRUTH, nullptr ),
                                         CNationSet( matchtest::Nation( pNation ) ), Order.Clone() );
}

class TGameDriver
{
public:
    // bNetwork: a host and nClients clients over ENet on loopback; else
    // nClients + 1 local sessions.
    TGameDriver( bool bNetwork, int nClients, int nState = GAME_WORLD_NETWORK ) : _bNetwork( bNetwork )
    {
        PrepareProcess();
        const int nPort = TestPort();
        for ( int i = 0; i <= nClients; ++i )
        {
            const CString Name( ( std::string( i == 0 ? "Host" : "Client" ) + std::to_string( i ) ).c_str() );
            const int nMode = !bNetwork ? SESSION_MODE_LOCAL : i == 0 ? SESSION_MODE_HOST : SESSION_MODE_CLIENT;
            CSessionInfo Info( Name, CString( "127.0.0.1" ), nPort, CString( "Driven Game" ), 0, nMode,
                               CVersion( "test" ) );
            _Machines.push_back( TMachine{ std::make_unique<CSession>( Info ), nullptr } );
        }
        for ( size_t i = 1; bNetwork && i < _Machines.size(); ++i )
            _bJoined = Join( *_Machines[ i ]._pSession ) && _bJoined;
        // Every machine starts the same game; the host learns which client
        // plays which nation.
        for ( TMachine& Machine : _Machines )
        {
            std::unique_ptr<Match> pMatch = matchtest::LoadStandard();
            pMatch->BuildParticipants( matchtest::ComputerRecords() );
            Machine._pWorld = std::make_unique<CGameWorld>( pMatch.release(), Machine.Name(), nState );
        }
        for ( size_t i = 1; i < _Machines.size(); ++i )
        {
            _Machines[ i ]._pWorld->SetLocalNation( NationOf( i ) );
            Host().World().BindClient( _Machines[ i ]._pSession->GetClientId(), PlayerOf( i ) );
        }
    }

    bool IsJoined() const { return _bJoined; }
    TMachine& Host() { return _Machines[ 0 ]; }
    TMachine& Client( size_t i ) { return _Machines[ i ]; }
    std::vector<TMachine>& Machines() { return _Machines; }

    // Client i plays the nation of participant i.
    CString NationOf( size_t i ) { return Host().Game().GetParticipants()[ i ]->GetNation()->GetName(); }
    CString PlayerOf( size_t i ) { return Host().Game().GetParticipants()[ i ]->GetPlayer()->GetName(); }
    // The machine whose participant plays participant index i.
    TMachine& MachineOfParticipant( size_t i ) { return i < _Machines.size() && i > 0 ? _Machines[ i ] : Host(); }

    // One tick of every machine.
    void Advance( int nTicks = 1 )
    {
        for ( int n = 0; n < nTicks; ++n )
            for ( TMachine& Machine : _Machines )
                Machine._pSession->Update();
    }

    // Ticks until the condition holds; bounded in time.
    bool AdvanceUntil( const std::function<bool()>& Done, double fSeconds = 5.0 )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        while ( std::chrono::steady_clock::now() < End )
        {
            Advance();
            if ( Done() )
                return true;
            if ( _bNetwork )
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        return false;
    }

    // Every participant posts from the machine that plays it.
    void PostForEveryParticipant( const std::function<COrder*( const CString& Player )>& Make )
    {
        std::vector<TParticipant*>& Participants = Host().Game().GetParticipants();
        for ( size_t i = 0; i < Participants.size(); ++i )
            MachineOfParticipant( i ).Post( Make( Participants[ i ]->GetPlayer()->GetName() ) );
    }

    // The machines' saved games are the same text.
    bool AllSavedAlike()
    {
        const std::string HostText = Host().Saved();
        for ( TMachine& Machine : _Machines )
            if ( Machine.Saved() != HostText )
                return false;
        return true;
    }

    // Ends the phase the way the screens do: every participant ready,
    // then every playback done. False when a machine did not follow.
    bool PlayPhase()
    {
        const TPalandryTime Start = Host().World().GetTurn();
        PostForEveryParticipant( []( const CString& Player ) { return new CSetResolveReadiness( Player, true ); } );
        if ( !AdvanceUntil( [&] { return EveryWorld( []( CGameWorld& World ) { return World.IsResolutionPending(); } ); } ) )
            return false;
        if ( !AllSavedAlike() )
            return false;
        PostForEveryParticipant( []( const CString& Player ) { return new CSetResolveDone( Player, true ); } );
        return AdvanceUntil( [&] {
            return EveryWorld( [&]( CGameWorld& World ) { return !World.IsResolutionPending() && World.GetTurn() != Start; } );
        } );
    }

    bool EveryWorld( const std::function<bool( CGameWorld& )>& Test )
    {
        for ( TMachine& Machine : _Machines )
            if ( !Test( Machine.World() ) )
                return false;
        return true;
    }

private:
    bool Join( CSession& Client ) { return JoinHost( *_Machines[ 0 ]._pSession, Client ); }

    bool _bNetwork;
    bool _bJoined = true;
    std::vector<TMachine> _Machines;
};
}
