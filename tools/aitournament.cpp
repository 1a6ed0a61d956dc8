// The tournament of the computer player: whole games of the standard
// scenario without screens, on a virtual clock with a fixed step per frame,
// one game per process and several processes at once.
//
// For every seed, one seat (the nation seed mod 7) is played in turn by the
// computer player and by each test bot, against computer players on the six
// other seats; everything else of the game (the seed, the players on the
// other seats) stays the same, so the four games of a seed differ only in
// who plays the seat. The test bots post the same commands a person's
// screen posts:
//   hold    holds every unit;
//   random  gives every unit an order drawn among those the expression
//           generator offers, retreats and builds the same way;
//   greedy  sends every unit towards the nearest supply centre its nation
//           does not own, retreats towards one and builds all it may.
// A game ends after the given number of years or when a nation has won.
//
// Prints one line per game and, per kind of seat, the games, the final
// centres (mean and standard deviation), the wins and the eliminations,
// then the computer player's seat against each bot's, paired by seed, with
// a one-sided Wilcoxon signed-rank test. Exits with 1 when a game fails
// (a phase outlasting its limit, a command the session refused, a crash).
//
//   aitournament [--seeds N] [--first-seed S] [--years Y] [--jobs J]
//                [--frame SECONDS] [--timer MODE] [--quiet]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/ai/aiplayhost.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "negotiation/expressiongenerator.h"

using namespace aiplay;

namespace
{
enum ESeatKind
{
    SEAT_AI,
    SEAT_HOLD,
    SEAT_RANDOM,
    SEAT_GREEDY,
    NO_OF_SEAT_KINDS
};

const char* const SEAT_NAMES[ NO_OF_SEAT_KINDS ] = { "ai", "hold", "random", "greedy" };

struct COptions
{
    int nSeeds = 20;
    int nFirstSeed = 1;
    int nYears = 15;
    int nJobs = 3;
    double fFrame = 0.25;
    int nTimerMode = -1;
    bool bQuiet = false;
};

struct CGameSpec
{
    int nSeed = 0;
    int nKind = SEAT_AI;
    int nSeat = 0;
};

// What a game reports to the parent, one line.
struct CGameResult
{
    CGameSpec Spec;
    bool bOk = false;
    int nCentres = 0;
    int nUnits = 0;
    bool bWon = false;
    bool bEliminated = false;
    int nYearsPlayed = 0;
    std::string Nation;
    std::string Winner;
    std::string Failure;
};

// The standard scenario. The computer players of the players folder take
// the computer seats in turn from the seed on; a bot plays as a person.
Match* NewGame( CPlayEnvironment& Env, const CGameSpec& Spec, std::string& Error )
{
    CString Errors;
    Match* pMatch = Match::LoadDocument( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ), &Env.Maps,
                                         &Env.Players, &Errors );
    if ( !pMatch )
    {
        Error = Errors.GetCharPtr();
        return nullptr;
    }
    Env.Players.Load( CString( PALANDRY_DATA_DIR "/players" ), pMatch->GetMap() );
    std::vector<TPlayer*> Computers;
    for ( CList<TPlayer*>::CIterator i = Env.Players.GetPlayers().Begin(); i.IsValid(); i.Next() )
        if ( i.GetCurrent()->GetType() == PLAYERTYPE_COMPUTER )
            Computers.push_back( i.GetCurrent() );
    const std::vector<TNation*>& Nations = pMatch->GetMap()->GetNations();
    std::vector<TParticipantRecord> Records;
    for ( size_t i = 0; i < Nations.size(); ++i )
    {
        TPlayer* pPlayer = nullptr;
        if ( int( i ) == Spec.nSeat && Spec.nKind != SEAT_AI )
            pPlayer = FindOrAddPlayer( Env.Players,
                                       CString( ( std::string( "Bot " ) + SEAT_NAMES[ Spec.nKind ] ).c_str() ),
                                       PLAYERTYPE_LOCAL_HUMAN );
        else if ( !Computers.empty() )
            pPlayer = Computers[ ( size_t( Spec.nSeed ) + i ) % Computers.size() ];
        else
            pPlayer = FindOrAddPlayer( Env.Players, CString( "Computer " ) + Nations[ i ]->GetName() );
        Records.emplace_back( pPlayer, Nations[ i ], nullptr, pMatch->GetMap(), &Env.Players );
    }
    pMatch->BuildParticipants( Records );
    return pMatch;
}

// ---------------------------------------------------------------------------
// The test bots

class CBot
{
public:
    CBot( CPlayHost& Host, TParticipant* pParticipant, int nKind, uint32_t nSeed )
        : _Host( Host ), _pParticipant( pParticipant ), _pNation( pParticipant->GetNation() ), _nKind( nKind ),
          _Random( nSeed ), _LastTurn( Host.GetMatch()->GetTurn().GetPrevious() )
    {
    }

    // Once per order phase: the orders, then readiness.
    void Think()
    {
        Match& Game = *_Host.GetMatch();
        const TPalandryTime Turn = Game.GetTurn();
        if ( Turn == _LastTurn || Turn.GetPhaseKind() == TPalandryTime::RESOLUTION_KIND ||
             Turn.GetPhaseKind() == TPalandryTime::INVALID_KIND )
            return;
        _LastTurn = Turn;
        const CExpressionSet World = Game.GetTruth();
        CExpressionSet Orders;
        if ( _nKind != SEAT_HOLD || Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
            Orders = Choose( World, Turn );
        for ( const CExpression* pOrder : Orders.GetAll() )
        {
            CAICommand Command;
            Command.Kind = CAICommand::CREATE_EXPRESSION;
            Command.Turn = Turn;
            Command.Nations = CNationSet( _pNation );
            Command.pNation = _pNation;
            Command.pExpression.reset( pOrder->Clone() );
            _Host.Post( Command );
        }
        for ( CAICommand::EKind Kind : { CAICommand::SET_RESOLVE_READINESS, CAICommand::SET_RESOLVE_DONE } )
        {
            CAICommand Command;
            Command.Kind = Kind;
            Command.Turn = Turn;
            Command.pNation = _pNation;
            Command.PlayerName = _pParticipant->GetPlayer()->GetName();
            Command.bFlag = true;
            _Host.Post( Command );
        }
    }

private:
    TMap* Map() const { return _Host.GetMatch()->GetMap(); }

    CExpressionSet Choose( const CExpressionSet& World, const TPalandryTime& Turn )
    {
        const CExpressionGenerator Generator( nullptr, CDimension( Turn, CStage(), CNationSet( _pNation ) ) );
        CExpressionSet Orders;
        switch ( Turn.GetPhaseKind() )
        {
        case TPalandryTime::MOVEMENT_KIND: ChooseMovements( Generator, World, Orders ); break;
        case TPalandryTime::RETREAT_KIND: ChooseRetreats( Generator, World, Orders ); break;
        case TPalandryTime::BUILD_KIND: ChooseAdjustments( Generator, World, Orders ); break;
        default: break;
        }
        return Orders;
    }

    // The provinces a unit's orders may name: its own and its neighbours.
    static std::vector<TProvince*> Around( TLocation* pLocation )
    {
        std::vector<TProvince*> Provinces = { pLocation->GetProvince() };
        for ( TLocation* pNeighbour : pLocation->GetNeighbours() )
            if ( std::find( Provinces.begin(), Provinces.end(), pNeighbour->GetProvince() ) == Provinces.end() )
                Provinces.push_back( pNeighbour->GetProvince() );
        return Provinces;
    }

    std::set<const TProvince*> OwnCentres( const CExpressionSet& World ) const
    {
        std::set<const TProvince*> Own;
        for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
            if ( Ownership.GetNation() == _pNation )
                Own.insert( Ownership.GetProvince() );
        return Own;
    }

    // Steps from the location to the nearest supply centre the nation does
    // not own, over the neighbours a unit there may move to; -1 when none
    // is reachable.
    int DistanceToTarget( TLocation* pFrom, const std::set<const TProvince*>& Own ) const
    {
        std::map<TLocation*, int> Distance = { { pFrom, 0 } };
        std::deque<TLocation*> Queue = { pFrom };
        while ( !Queue.empty() )
        {
            TLocation* pLocation = Queue.front();
            Queue.pop_front();
            const TProvince* pProvince = pLocation->GetProvince();
            if ( pProvince->IsSupplyCenter() && !Own.count( pProvince ) )
                return Distance[ pLocation ];
            for ( TLocation* pNext : pLocation->GetNeighbours() )
                if ( Distance.emplace( pNext, Distance[ pLocation ] + 1 ).second )
                    Queue.push_back( pNext );
        }
        return -1;
    }

    template <class T> const T* Pick( const std::vector<const T*>& Candidates )
    {
        return Candidates.empty() ? nullptr : Candidates[ size_t( _Random.Below( int( Candidates.size() ) ) ) ];
    }

    void ChooseMovements( const CExpressionGenerator& Generator, const CExpressionSet& World, CExpressionSet& Orders )
    {
        const std::set<const TProvince*> Own = OwnCentres( World );
        std::set<const TProvince*> Claimed;
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            if ( Unit.GetNation() != _pNation )
                continue;
            CExpressionSet Offered;
            for ( TProvince* pProvince : Around( Unit.GetLocation() ) )
                Offered.AddSet( Generator.GenerateOrders( Unit, pProvince, World ) );
            if ( _nKind == SEAT_HOLD )
            {
                if ( !Offered.GetHolds().IsEmpty() )
                    Orders.AddHold( Offered.GetHolds()[ 0 ] );
                continue;
            }
            if ( _nKind == SEAT_RANDOM )
            {
                std::vector<const CExpression*> Candidates;
                for ( const CExpression* pOrder : Offered.GetAll() )
                    if ( dynamic_cast<const COrderExpression*>( pOrder ) )
                        Candidates.push_back( pOrder );
                if ( const CExpression* pOrder = Pick( Candidates ) )
                    {
                    CExpressionInserter Inserter( &Orders );
                    pOrder->Accept( Inserter );
                }
                continue;
            }
            // Greedy: a unit on a centre it does not own yet stays there;
            // otherwise the move that brings it nearest such a centre,
            // never two units into one province.
            const TProvince* pHere = Unit.GetLocation()->GetProvince();
            int nBest = DistanceToTarget( Unit.GetLocation(), Own );
            const CMoveExpression* pBest = nullptr;
            if ( nBest != 0 )
                for ( const CMoveExpression& Move : Offered.GetMoves() )
                {
                    const TProvince* pTo = Move.GetDestination()->GetProvince();
                    if ( Move.GetMayMoveByConvoy() || Claimed.count( pTo ) )
                        continue;
                    const int nDistance = DistanceToTarget( Move.GetDestination(), Own );
                    if ( nDistance >= 0 && ( nBest < 0 || nDistance < nBest ) )
                    {
                        nBest = nDistance;
                        pBest = &Move;
                    }
                }
            if ( pBest )
            {
                Claimed.insert( pBest->GetDestination()->GetProvince() );
                Orders.AddMove( *pBest );
            }
            else if ( !Offered.GetHolds().IsEmpty() )
            {
                Claimed.insert( pHere );
                Orders.AddHold( Offered.GetHolds()[ 0 ] );
            }
        }
    }

    void ChooseRetreats( const CExpressionGenerator& Generator, const CExpressionSet& World, CExpressionSet& Orders )
    {
        const std::set<const TProvince*> Own = OwnCentres( World );
        std::set<const TProvince*> Claimed;
        for ( const CDislodgedUnitExpression& Unit : World.GetDislodgedUnits() )
        {
            if ( Unit.GetNation() != _pNation )
                continue;
            CExpressionSet Offered;
            for ( TProvince* pProvince : Around( Unit.GetLocation() ) )
                Offered.AddSet( Generator.GenerateForDislodgedUnit( Unit, pProvince, World ) );
            std::vector<const CExpression*> Candidates;
            const CExpression* pBest = nullptr;
            int nBest = -1;
            for ( const CRetreatExpression& Retreat : Offered.GetRetreats() )
            {
                if ( Claimed.count( Retreat.GetDestination()->GetProvince() ) )
                    continue;
                Candidates.push_back( &Retreat );
                const int nDistance = DistanceToTarget( Retreat.GetDestination(), Own );
                if ( nDistance >= 0 && ( nBest < 0 || nDistance < nBest ) )
                {
                    nBest = nDistance;
                    pBest = &Retreat;
                }
            }
            for ( const CDisbandExpression& Disband : Offered.GetDisbands() )
                Candidates.push_back( &Disband );
            const CExpression* pChoice = _nKind == SEAT_RANDOM ? Pick( Candidates ) : pBest;
            if ( !pChoice && !Offered.GetDisbands().IsEmpty() )
                pChoice = &Offered.GetDisbands()[ 0 ];
            if ( !pChoice )
                continue;
            if ( auto* pRetreat = dynamic_cast<const CRetreatExpression*>( pChoice ) )
                Claimed.insert( pRetreat->GetDestination()->GetProvince() );
            CExpressionInserter Inserter( &Orders );
            pChoice->Accept( Inserter );
        }
    }

    void ChooseAdjustments( const CExpressionGenerator& Generator, const CExpressionSet& World, CExpressionSet& Orders )
    {
        const int nAdjustment = World.GetAdjustment( _pNation );
        if ( nAdjustment > 0 )
        {
            // One build per free home centre, up to what the nation is owed.
            std::vector<std::vector<const CBuildExpression*>> ByProvince;
            std::vector<CExpressionSet> Offered;
            Offered.reserve( Map()->GetProvinces().size() );
            for ( TProvince* pProvince : Map()->GetProvinces() )
            {
                Offered.push_back( Generator.GenerateForNation( _pNation, pProvince, World ) );
                std::vector<const CBuildExpression*> Builds;
                for ( const CBuildExpression& Build : Offered.back().GetBuilds() )
                    Builds.push_back( &Build );
                if ( !Builds.empty() )
                    ByProvince.push_back( Builds );
            }
            for ( int n = 0; n < nAdjustment && !ByProvince.empty(); ++n )
            {
                const size_t nAt = _nKind == SEAT_RANDOM ? size_t( _Random.Below( int( ByProvince.size() ) ) ) : 0;
                const CBuildExpression* pBuild = Pick( ByProvince[ nAt ] );
                Orders.AddBuild( *pBuild );
                ByProvince.erase( ByProvince.begin() + long( nAt ) );
            }
        }
        else if ( nAdjustment < 0 )
        {
            // The greedy bot disbands the units farthest from a centre to
            // take; the random bot any.
            const std::set<const TProvince*> Own = OwnCentres( World );
            std::vector<std::pair<int, CDisbandExpression>> Disbands;
            for ( const CUnitExpression& Unit : World.GetUnits() )
            {
                if ( Unit.GetNation() != _pNation )
                    continue;
                CExpressionSet Offered = Generator.GenerateOrders( Unit, Unit.GetLocation()->GetProvince(), World );
                if ( Offered.GetDisbands().IsEmpty() )
                    continue;
                const int nDistance = DistanceToTarget( Unit.GetLocation(), Own );
                const int nKey = _nKind == SEAT_RANDOM ? _Random.Next() : ( nDistance < 0 ? 1000 : nDistance );
                Disbands.emplace_back( nKey, Offered.GetDisbands()[ 0 ] );
            }
            std::stable_sort( Disbands.begin(), Disbands.end(),
                              []( const auto& A, const auto& B ) { return A.first > B.first; } );
            for ( int n = 0; n < -nAdjustment && n < int( Disbands.size() ); ++n )
                Orders.AddDisband( Disbands[ size_t( n ) ].second );
        }
    }

    CPlayHost& _Host;
    TParticipant* _pParticipant;
    TNation* _pNation;
    int _nKind;
    CAIRandom _Random;
    TPalandryTime _LastTurn;
};

// ---------------------------------------------------------------------------
// One game, in the process that plays it.

CGameResult PlayGame( const COptions& Options, const CGameSpec& Spec )
{
    CGameResult Result;
    Result.Spec = Spec;
    CPlayEnvironment& Env = PlayEnvironment();
    std::string Error;
    Match* pMatch = NewGame( Env, Spec, Error );
    if ( !pMatch )
    {
        Result.Failure = "the scenario did not load: " + Error;
        return Result;
    }
    if ( Options.nTimerMode >= 0 )
        pMatch->SetPhaseTimerMode( Options.nTimerMode );
    CPlayHost Host( pMatch, uint32_t( Spec.nSeed ) );
    Match& Game = *Host.GetMatch();
    TNation* pSeatNation = Game.GetMap()->GetNations()[ size_t( Spec.nSeat ) ];
    Result.Nation = pSeatNation->GetName().GetCharPtr();

    // Seats in the order of the participants: a controller or a bot each.
    std::vector<std::unique_ptr<CAIController>> Controllers;
    std::vector<std::unique_ptr<CBot>> Bots;
    for ( TParticipant* pParticipant : Game.GetParticipants() )
    {
        if ( pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
            Controllers.push_back( std::make_unique<CAIController>( Host, pParticipant ) );
        else
            Bots.push_back( std::make_unique<CBot>( Host, pParticipant, Spec.nKind,
                                                    uint32_t( Spec.nSeed ) * 2654435761u + 1u ) );
    }

    const int nEndYear = Game.GetTurn().GetYear() + Options.nYears;
    const int nFirstYear = Game.GetTurn().GetYear();
    while ( Game.GetTurn().GetYear() < nEndYear && !Game.GetWinner() )
    {
        const TPalandryTime Turn = Game.GetTurn();
        const double fLimit = Game.GetPhaseTimeLimit();
        const double fStart = Host.Now;
        while ( Game.GetTurn() == Turn )
        {
            for ( auto& pBot : Bots )
                pBot->Think();
            for ( auto& pController : Controllers )
                pController->Think();
            if ( Host.Execute() )
                for ( auto& pController : Controllers )
                    pController->ReceiveProposals();
            Host.Advance( Options.fFrame );
            if ( Host.Now - fStart > fLimit + 1.0 )
            {
                Result.Failure = std::string( Turn.GetDebugText().GetCharPtr() ) + " outlasted its limit";
                return Result;
            }
        }
    }
    const size_t nPosted = Host.Posted.size();
    const size_t nExecuted = Host.GetSession().GetExecutedOrders().size();
    if ( nPosted != nExecuted )
    {
        Result.Failure = "posted " + std::to_string( nPosted ) + " commands, the session executed " +
                         std::to_string( nExecuted );
        return Result;
    }
    const CExpressionSet& Truth = Game.GetTruth();
    Result.bOk = true;
    Result.nCentres = Truth.GetNoOfSupplyCenters( pSeatNation );
    Result.nUnits = Truth.GetNoOfUnits( pSeatNation );
    TNation* pWinner = Game.GetWinner();
    Result.bWon = pWinner == pSeatNation;
    Result.bEliminated = Result.nCentres == 0;
    Result.Winner = pWinner ? pWinner->GetName().GetCharPtr() : "-";
    Result.nYearsPlayed = Game.GetTurn().GetYear() - nFirstYear;
    return Result;
}

std::string Encode( const CGameResult& Result )
{
    char Line[ 512 ];
    std::snprintf( Line, sizeof( Line ), "%d %d %d %d %d %d %d %d %s %s %s\n", Result.bOk ? 1 : 0,
                   Result.Spec.nSeed, Result.Spec.nKind, Result.Spec.nSeat, Result.nCentres, Result.nUnits,
                   Result.bWon ? 1 : 0, Result.nYearsPlayed, Result.Nation.empty() ? "-" : Result.Nation.c_str(),
                   Result.Winner.empty() ? "-" : Result.Winner.c_str(), Result.Failure.empty() ? "-" : "failed" );
    std::string Text( Line );
    if ( !Result.Failure.empty() )
        Text += "#" + Result.Failure + "\n";
    return Text;
}

bool Decode( const std::string& Text, CGameResult& Result )
{
    int nOk = 0, nWon = 0;
    char Nation[ 64 ] = {}, Winner[ 64 ] = {}, Status[ 64 ] = {};
    if ( std::sscanf( Text.c_str(), "%d %d %d %d %d %d %d %d %63s %63s %63s", &nOk, &Result.Spec.nSeed,
                      &Result.Spec.nKind, &Result.Spec.nSeat, &Result.nCentres, &Result.nUnits, &nWon,
                      &Result.nYearsPlayed, Nation, Winner, Status ) != 11 )
        return false;
    Result.bOk = nOk == 1;
    Result.bWon = nWon == 1;
    Result.bEliminated = Result.bOk && Result.nCentres == 0;
    Result.Nation = Nation;
    Result.Winner = Winner;
    const size_t nHash = Text.find( '#' );
    if ( nHash != std::string::npos )
        Result.Failure = Text.substr( nHash + 1, Text.find( '\n', nHash ) - nHash - 1 );
    return true;
}

// ---------------------------------------------------------------------------
// The parent: games in child processes, at most nJobs at once.

struct CRunning
{
    pid_t nPid;
    int nFd;
    CGameSpec Spec;
    std::string Output;
};

// Reads what a finished child wrote and reports its game.
CGameResult Collect( const COptions& Options, CRunning& Game, int nStatus )
{
    char Buffer[ 4096 ];
    ssize_t n;
    while ( ( n = read( Game.nFd, Buffer, sizeof( Buffer ) ) ) > 0 )
        Game.Output.append( Buffer, size_t( n ) );
    close( Game.nFd );
    CGameResult Result;
    Result.Spec = Game.Spec;
    if ( !Decode( Game.Output, Result ) )
        Result.Failure = WIFSIGNALED( nStatus ) ? "killed by signal " + std::to_string( WTERMSIG( nStatus ) )
                                                : "no result, exit status " + std::to_string( WEXITSTATUS( nStatus ) );
    if ( !Options.bQuiet )
    {
        std::printf( "seed %3d  %-6s  %-8s  centres %2d  units %2d  years %2d  winner %-8s %s%s\n", Result.Spec.nSeed,
                     SEAT_NAMES[ Result.Spec.nKind ], Result.Nation.c_str(), Result.nCentres, Result.nUnits,
                     Result.nYearsPlayed, Result.Winner.c_str(), Result.bOk ? "" : "FAILED: ", Result.Failure.c_str() );
        std::fflush( stdout );
    }
    return Result;
}

// Plays the game in a child process, which writes its result to the pipe.
CRunning Start( const COptions& Options, const CGameSpec& Spec )
{
    int Pipe[ 2 ];
    if ( pipe( Pipe ) != 0 )
    {
        std::perror( "pipe" );
        std::exit( 2 );
    }
    std::fflush( stdout );
    const pid_t nPid = fork();
    if ( nPid < 0 )
    {
        std::perror( "fork" );
        std::exit( 2 );
    }
    if ( nPid == 0 )
    {
        close( Pipe[ 0 ] );
        const std::string Text = Encode( PlayGame( Options, Spec ) );
        size_t nWritten = 0;
        while ( nWritten < Text.size() )
        {
            const ssize_t n = write( Pipe[ 1 ], Text.data() + nWritten, Text.size() - nWritten );
            if ( n <= 0 )
                break;
            nWritten += size_t( n );
        }
        close( Pipe[ 1 ] );
        // The game's objects go with the process.
        _exit( 0 );
    }
    close( Pipe[ 1 ] );
    return CRunning{ nPid, Pipe[ 0 ], Spec, std::string() };
}

std::vector<CGameResult> RunAll( const COptions& Options, const std::vector<CGameSpec>& Specs )
{
    std::vector<CGameResult> Results;
    std::vector<CRunning> Running;
    size_t nNext = 0;
    while ( nNext < Specs.size() || !Running.empty() )
    {
        while ( nNext < Specs.size() && int( Running.size() ) < Options.nJobs )
            Running.push_back( Start( Options, Specs[ nNext++ ] ) );
        // A child's result is one short line, which the pipe holds until
        // the child has been reaped.
        int nStatus = 0;
        const pid_t nDone = waitpid( -1, &nStatus, 0 );
        if ( nDone <= 0 )
            continue;
        for ( size_t i = 0; i < Running.size(); ++i )
            if ( Running[ i ].nPid == nDone )
            {
                Results.push_back( Collect( Options, Running[ i ], nStatus ) );
                Running.erase( Running.begin() + long( i ) );
                break;
            }
    }
    return Results;
}

// ---------------------------------------------------------------------------
// The table

// One-sided Wilcoxon signed-rank test that the differences lie above 0:
// zero differences dropped, ties given their mean rank, the normal
// approximation with continuity and tie correction. Gives the z value and
// the p value.
void SignedRankTest( const std::vector<double>& Differences, double& fZ, double& fP, int& nUsed )
{
    std::vector<double> NonZero;
    for ( double f : Differences )
        if ( f != 0.0 )
            NonZero.push_back( f );
    nUsed = int( NonZero.size() );
    fZ = 0.0;
    fP = 1.0;
    if ( NonZero.empty() )
        return;
    std::vector<size_t> Order( NonZero.size() );
    for ( size_t i = 0; i < Order.size(); ++i )
        Order[ i ] = i;
    std::sort( Order.begin(), Order.end(),
               [ & ]( size_t a, size_t b ) { return std::fabs( NonZero[ a ] ) < std::fabs( NonZero[ b ] ); } );
    std::vector<double> Ranks( NonZero.size() );
    double fTies = 0.0;
    for ( size_t i = 0; i < Order.size(); )
    {
        size_t j = i;
        while ( j + 1 < Order.size() && std::fabs( NonZero[ Order[ j + 1 ] ] ) == std::fabs( NonZero[ Order[ i ] ] ) )
            ++j;
        const double fRank = ( double( i + 1 ) + double( j + 1 ) ) / 2.0;
        for ( size_t k = i; k <= j; ++k )
            Ranks[ Order[ k ] ] = fRank;
        const double t = double( j - i + 1 );
        fTies += t * t * t - t;
        i = j + 1;
    }
    double fPlus = 0.0;
    for ( size_t i = 0; i < NonZero.size(); ++i )
        if ( NonZero[ i ] > 0.0 )
            fPlus += Ranks[ i ];
    const double n = double( NonZero.size() );
    const double fMean = n * ( n + 1.0 ) / 4.0;
    const double fVariance = n * ( n + 1.0 ) * ( 2.0 * n + 1.0 ) / 24.0 - fTies / 48.0;
    if ( fVariance <= 0.0 )
        return;
    fZ = ( fPlus - fMean - 0.5 ) / std::sqrt( fVariance );
    fP = 0.5 * std::erfc( fZ / std::sqrt( 2.0 ) );
}

void PrintTable( const std::vector<CGameResult>& Results )
{
    std::printf( "\n%-8s %6s %8s %6s %6s %11s\n", "seat", "games", "centres", "sd", "wins", "eliminated" );
    for ( int nKind = 0; nKind < NO_OF_SEAT_KINDS; ++nKind )
    {
        std::vector<double> Centres;
        int nWins = 0, nEliminated = 0;
        for ( const CGameResult& Result : Results )
            if ( Result.bOk && Result.Spec.nKind == nKind )
            {
                Centres.push_back( Result.nCentres );
                nWins += Result.bWon ? 1 : 0;
                nEliminated += Result.bEliminated ? 1 : 0;
            }
        double fMean = 0.0, fSd = 0.0;
        for ( double f : Centres )
            fMean += f;
        fMean = Centres.empty() ? 0.0 : fMean / double( Centres.size() );
        for ( double f : Centres )
            fSd += ( f - fMean ) * ( f - fMean );
        fSd = Centres.size() > 1 ? std::sqrt( fSd / double( Centres.size() - 1 ) ) : 0.0;
        std::printf( "%-8s %6zu %8.2f %6.2f %6d %11d\n", SEAT_NAMES[ nKind ], Centres.size(), fMean, fSd, nWins,
                     nEliminated );
    }
    std::printf( "\nthe computer player's seat against a bot's, paired by seed (one-sided Wilcoxon signed-rank)\n" );
    std::printf( "%-14s %6s %10s %8s %8s %10s\n", "pair", "pairs", "mean diff", "nonzero", "z", "p" );
    for ( int nKind = SEAT_HOLD; nKind < NO_OF_SEAT_KINDS; ++nKind )
    {
        std::vector<double> Differences;
        for ( const CGameResult& Ai : Results )
            for ( const CGameResult& Bot : Results )
                if ( Ai.bOk && Bot.bOk && Ai.Spec.nKind == SEAT_AI && Bot.Spec.nKind == nKind &&
                     Ai.Spec.nSeed == Bot.Spec.nSeed && Ai.Spec.nSeat == Bot.Spec.nSeat )
                    Differences.push_back( double( Ai.nCentres - Bot.nCentres ) );
        double fMean = 0.0;
        for ( double f : Differences )
            fMean += f;
        fMean = Differences.empty() ? 0.0 : fMean / double( Differences.size() );
        double fZ = 0.0, fP = 1.0;
        int nUsed = 0;
        SignedRankTest( Differences, fZ, fP, nUsed );
        const std::string Pair = std::string( "ai-" ) + SEAT_NAMES[ nKind ];
        std::printf( "%-14s %6zu %10.2f %8d %8.2f %10.2g\n", Pair.c_str(), Differences.size(), fMean, nUsed, fZ, fP );
    }
}

bool ReadOptions( int nArgs, char** ppArgs, COptions& Options )
{
    for ( int i = 1; i < nArgs; ++i )
    {
        const std::string Arg = ppArgs[ i ];
        auto Value = [ & ]( double& f ) {
            if ( i + 1 >= nArgs )
                return false;
            char* pEnd = nullptr;
            f = std::strtod( ppArgs[ ++i ], &pEnd );
            return pEnd && *pEnd == 0 && std::isfinite( f );
        };
        double f = 0.0;
        if ( Arg == "--quiet" )
            Options.bQuiet = true;
        else if ( !Value( f ) )
            return false;
        else if ( Arg == "--seeds" && f >= 1 && f <= 10000 )
            Options.nSeeds = int( f );
        else if ( Arg == "--first-seed" && f >= 0 && f <= 1e9 )
            Options.nFirstSeed = int( f );
        else if ( Arg == "--years" && f >= 1 && f <= 100 )
            Options.nYears = int( f );
        else if ( Arg == "--jobs" && f >= 1 && f <= 64 )
            Options.nJobs = int( f );
        else if ( Arg == "--frame" && f > 0.0 && f <= 10.0 )
            Options.fFrame = f;
        else if ( Arg == "--timer" && f >= 0 && f <= 2 )
            Options.nTimerMode = int( f );
        else
            return false;
    }
    return true;
}
}

int main( int nArgs, char** ppArgs )
{
    COptions Options;
    if ( !ReadOptions( nArgs, ppArgs, Options ) )
    {
        std::fprintf( stderr, "usage: aitournament [--seeds N] [--first-seed S] [--years Y] [--jobs J] "
                              "[--frame SECONDS] [--timer 0|1|2] [--quiet]\n" );
        return 2;
    }
    const int NO_OF_SEATS = 7;
    std::vector<CGameSpec> Specs;
    for ( int nSeed = Options.nFirstSeed; nSeed < Options.nFirstSeed + Options.nSeeds; ++nSeed )
        for ( int nKind = 0; nKind < NO_OF_SEAT_KINDS; ++nKind )
            Specs.push_back( CGameSpec{ nSeed, nKind, nSeed % NO_OF_SEATS } );
    std::printf( "%zu games of %d years, %d at a time, %.2f s per frame\n", Specs.size(), Options.nYears,
                 Options.nJobs, Options.fFrame );
    const std::vector<CGameResult> Results = RunAll( Options, Specs );
    PrintTable( Results );
    int nFailed = 0;
    for ( const CGameResult& Result : Results )
        nFailed += Result.bOk ? 0 : 1;
    if ( nFailed )
        std::printf( "\n%d game(s) failed\n", nFailed );
    return nFailed ? 1 : 0;
}
