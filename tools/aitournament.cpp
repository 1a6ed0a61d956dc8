// The tournament of the computer player: whole games of the standard
// scenario without screens, on a virtual clock with a fixed step per frame,
// one game per process and several processes at once.
//
// For every seed, one seat (the nation seed mod 7) is played in turn by the
// computer player and by each test bot, against computer players on the six
// other seats; everything else of the game (the seed, the players on the
// other seats) stays the same, so the games of a seed differ only in who
// plays the seat. More games put the same seat among six bots of one
// style: once played by the computer player, once by one more bot of that
// style. The test bots post the same commands a person's screen posts:
//   hold    holds every unit;
//   random  gives every unit an order drawn among those the expression
//           generator offers, retreats and builds the same way;
//   greedy  sends every unit towards the nearest supply centre its nation
//           does not own, retreats towards one and builds all it may;
//   strong  makes 24 candidate order sets (towards the nearest centre not
//           owned, supports for contested moves, threatened own centres
//           covered, stranded armies convoyed), resolves each against 12
//           guesses of every other nation's orders (greedy, the plain set
//           of the same rules, its reply to the plain sets of the rest and
//           nine drawn sets), counts a lost home centre heavily, improves
//           the best set unit by unit by the same resolution and plays it;
//           retreats to its own centres first and builds where a home is
//           threatened, then the unit nearest a centre to take;
//   attack  searches as the strong bot, but every other candidate goes for
//           the centres of great powers only, a centre taken from one
//           counts more, and its homes count less; never negotiates;
//   turtle  searches as the strong bot but never enters a province of
//           another great power and counts every centre lost heavily;
//   stab    offers a non-aggression pact to every neighbour and takes every
//           treaty offered, waits for answers before it orders, keeps out
//           of its partners' provinces, and searches as the strong bot
//           without that restraint once a partner's centre stands empty
//           next to one of its units.
// A game ends after the given number of years or when a nation has won.
//
// Prints one line per game and, per kind of seat, the games, the final
// centres (mean and standard deviation), the wins and the eliminations,
// then pairs of seats compared by seed with a one-sided Wilcoxon
// signed-rank test, and the computer players' conduct over all games:
// confirmed deals with orders and those a computer member broke, units
// left without orders, open retreats left unused, home centres left open
// in the fall and lost, moves against treaty partners, and the CPU time per
// game year of the games among computer players. Exits with 1 when a game fails
// (a phase outlasting its limit, a command the session refused, a crash).
//
//   aitournament [--seeds N] [--first-seed S] [--years Y] [--jobs J]
//                [--frame SECONDS] [--timer MODE] [--kinds K1,K2,...] [--quiet] [--trace]
//                [--players FOLDER]   (computer players' files; default the data's)
//                [--results FILE]...  (game lines of earlier runs: those games
//                                      join the table and are not played again)
//   kinds: ai hold random greedy strong ai/6s strong/6s ai/6attack attack/6attack
//          ai/6turtle turtle/6turtle ai/6stab stab/6stab

#include <sys/resource.h>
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
#include "adjudication/adjudicator.h"
#include "adjudication/resolver.h"
#include "ai/advanceplans.h"
#include "ai/planevaluator.h"
#include "negotiation/expressiongenerator.h"
#include "adjudication/agreementconflictfinder.h"
#include "ai/treaties.h"
#include "ai/airandom.h"
#include "negotiation/conversation.h"

using namespace aiplay;

namespace
{
// Who plays: the computer player or one of the test bots.
enum EBotKind
{
    BOT_AI,
    BOT_HOLD,
    BOT_RANDOM,
    BOT_GREEDY,
    BOT_STRONG,
    BOT_ATTACK,
    BOT_TURTLE,
    BOT_STAB
};

// The kinds of game of a seed: who plays the seat, and who the six other
// seats.
struct CSeatKind
{
    const char* pName;
    int nSeatBot;
    int nOthersBot;
};

const CSeatKind SEAT_KINDS[] = {
    { "ai", BOT_AI, BOT_AI },
    { "hold", BOT_HOLD, BOT_AI },
    { "random", BOT_RANDOM, BOT_AI },
    { "greedy", BOT_GREEDY, BOT_AI },
    { "strong", BOT_STRONG, BOT_AI },
    { "ai/6s", BOT_AI, BOT_STRONG },
    { "strong/6s", BOT_STRONG, BOT_STRONG },
    { "ai/6attack", BOT_AI, BOT_ATTACK },
    { "attack/6attack", BOT_ATTACK, BOT_ATTACK },
    { "ai/6turtle", BOT_AI, BOT_TURTLE },
    { "turtle/6turtle", BOT_TURTLE, BOT_TURTLE },
    { "ai/6stab", BOT_AI, BOT_STAB },
    { "stab/6stab", BOT_STAB, BOT_STAB },
};

const int NO_OF_SEAT_KINDS = int( sizeof( SEAT_KINDS ) / sizeof( SEAT_KINDS[ 0 ] ) );
const int SEAT_AI = 0;

const char* const BOT_NAMES[] = { "ai", "hold", "random", "greedy", "strong", "attack", "turtle", "stab" };

// The bot that plays a seat of a game of that kind.
int BotKindOf( int nKind, bool bSeat )
{
    return bSeat ? SEAT_KINDS[ nKind ].nSeatBot : SEAT_KINDS[ nKind ].nOthersBot;
}

struct COptions
{
    int nSeeds = 20;
    int nFirstSeed = 1;
    int nYears = 15;
    int nJobs = 3;
    double fFrame = 0.25;
    int nTimerMode = -1;
    bool bQuiet = false;
    // Whether each game tells how its seat lost its home centres.
    bool bTrace = false;
    // The kinds of game played for every seed; all when empty.
    std::set<int> Kinds;
    // The folder of the computer players' files, for trying other weights.
    std::string PlayersDir = PALANDRY_DATA_DIR "/players";
    // Files with the game lines of earlier runs: their games join the table
    // and are not played again.
    std::vector<std::string> ResultFiles;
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
    // Over the computer players of the game: confirmed deals with orders,
    // those a computer member broke, units left without an order in a
    // movement phase, and dislodged units with an open retreat left without
    // a retreat or a disband.
    int nDeals = 0;
    int nBrokenDeals = 0;
    int nUnorderedUnits = 0;
    int nUnusedRetreats = 0;
    // Over the computer players of the game: home centres left open in the
    // fall (no unit of the nation stays in or moves into a home centre it
    // owns while a unit of a nation that is not its treaty partner stands
    // next to it), those of them the nation no longer owns at the end of
    // that year, and moves into a province where a treaty partner's unit
    // stands or into a centre a treaty partner owns, and those of them
    // against a partner that had broken a deal with the nation before.
    int nHomeOpen = 0;
    int nHomeOpenLost = 0;
    int nPartnerMoves = 0;
    int nPartnerMovesAfterBreach = 0;
    // CPU seconds of the game and the years played.
    double fCpu = 0.0;
};

// The standard scenario. The computer players of the players folder take
// the computer seats in turn from the seed on; a bot plays as a person.
Match* NewGame( CPlayEnvironment& Env, const COptions& Options, const CGameSpec& Spec, std::string& Error )
{
    CString Errors;
    Match* pMatch = CMatchDocument::LoadFile( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ), &Env.Maps,
                                         &Env.Players, &Errors );
    if ( !pMatch )
    {
        Error = Errors.GetCharPtr();
        return nullptr;
    }
    Env.Players.Load( CString( Options.PlayersDir.c_str() ), pMatch->GetMap() );
    std::vector<TPlayer*> Computers;
    for ( CList<TPlayer*>::CIterator i = Env.Players.GetPlayers().Begin(); i.IsValid(); i.Next() )
        if ( i.GetCurrent()->GetType() == PLAYERTYPE_COMPUTER )
            Computers.push_back( i.GetCurrent() );
    const std::vector<TNation*>& Nations = pMatch->GetMap()->GetNations();
    std::vector<TParticipantRecord> Records;
    for ( size_t i = 0; i < Nations.size(); ++i )
    {
        TPlayer* pPlayer = nullptr;
        const int nBot = BotKindOf( Spec.nKind, int( i ) == Spec.nSeat );
        if ( nBot != BOT_AI )
            pPlayer = FindOrAddPlayer(
                Env.Players,
                CString( ( std::string( "Bot " ) + BOT_NAMES[ nBot ] + " " + std::to_string( i ) ).c_str() ),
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

// Whether the games tell how their seats lost home centres and how a
// computer player moved against a treaty partner (--trace).
bool g_bTrace = false;

// The guesses of every nation's movements in the movement phase of a turn,
// made once for every bot of the process: the greedy set, the planner's
// plain set, its reply to the plain sets of the rest, and drawn sets of the
// planner with noise.
const int NO_OF_GUESSES = 12;

struct CGuessCache
{
    TPalandryTime Turn;
    bool bValid = false;
    std::vector<TNationArray<CExpressionSet>> Guesses;
};

const std::vector<TNationArray<CExpressionSet>>& GuessesOfTurn( TMap* pMap, const TPalandryTime& Turn,
                                                                 const CExpressionSet& World )
{
    static CGuessCache s_Cache;
    if ( s_Cache.bValid && s_Cache.Turn == Turn )
        return s_Cache.Guesses;
    s_Cache.Turn = Turn;
    s_Cache.bValid = true;
    s_Cache.Guesses.assign( size_t( NO_OF_GUESSES ), TNationArray<CExpressionSet>() );
    std::vector<TNationArray<CExpressionSet>>& Guesses = s_Cache.Guesses;
    for ( TNation* pNation : pMap->GetNations() )
    {
        AddGreedyMovements( Turn, World, pNation, Guesses[ 0 ][ pNation ] );
        Guesses[ 1 ][ pNation ] = GuessMovements( Turn, World, pNation );
    }
    for ( TNation* pNation : pMap->GetNations() )
    {
        if ( World.GetNoOfUnits( pNation ) == 0 )
            continue;
        CExpressionSet Rest;
        for ( TNation* pOther : pMap->GetNations() )
            if ( pOther != pNation )
                Rest.AddSet( Guesses[ 1 ][ pOther ] );
        Guesses[ 2 ][ pNation ] = GuessReply( pMap, Turn, World, pNation, Rest, 6 );
        CAdvancePlanner Planner( Turn, World, pNation );
        CAIRandom Random( uint32_t( Turn.GetYear() * 16 + Turn.GetPhase() ) * 97u + uint32_t( GetNationIndex( pNation ) ) );
        for ( int g = 3; g < NO_OF_GUESSES; ++g )
            Guesses[ size_t( g ) ][ pNation ] = Planner.MakeCandidate( g - 2, Random );
    }
    return Guesses;
}

// How a bot of a style searches its movements and what it counts a board
// after the phase.
struct CStyle
{
    int nCandidates = 24;
    int nGuesses = NO_OF_GUESSES;
    int nTrials = 60;
    // Taken from nothing: what an own home centre lost (or entered by a
    // foreign unit in the spring) costs.
    float fHomeLoss = 150.0f;
    // What any own centre lost costs besides.
    float fCentreLoss = 0.0f;
    // What a centre of another great power taken (entered in the spring)
    // brings besides its worth as a centre.
    float fConquest = 0.0f;
};

class CBot
{
public:
    CBot( CPlayHost& Host, TParticipant* pParticipant, int nKind, uint32_t nSeed )
        : _Host( Host ), _pParticipant( pParticipant ), _pNation( pParticipant->GetNation() ), _nKind( nKind ),
          _Random( nSeed ), _LastTurn( Host.GetMatch()->GetTurn().GetPrevious() )
    {
        switch ( nKind )
        {
        case BOT_ATTACK:
            _Style.fHomeLoss = 60.0f;
            _Style.fConquest = 60.0f;
            break;
        case BOT_TURTLE:
            _Style.fHomeLoss = 250.0f;
            _Style.fCentreLoss = 150.0f;
            break;
        case BOT_STAB:
            _Style.fConquest = 40.0f;
            break;
        default: break;
        }
    }

    // Once per frame: in each order phase the orders, then readiness. The
    // stabbing bot first offers peace to its neighbours and takes every
    // treaty offered, and orders only once the others have had time to
    // answer.
    void Think()
    {
        Match& Game = *_Host.GetMatch();
        const TPalandryTime Turn = Game.GetTurn();
        if ( Turn.GetPhaseKind() == TPalandryTime::RESOLUTION_KIND || Turn.GetPhaseKind() == TPalandryTime::INVALID_KIND )
            return;
        if ( !( Turn == _LastTurn ) )
        {
            _LastTurn = Turn;
            _bOrdered = false;
            _fTurnStart = _Host.Now;
            if ( _nKind == BOT_STAB && Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND &&
                 Game.GetTruth().GetNoOfUnits( _pNation ) > 0 )
                OfferPeace( Game, Turn );
        }
        if ( _bOrdered )
            return;
        if ( _nKind == BOT_STAB && Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
        {
            AcceptTreaties( Game, Turn );
            if ( _Host.Now - _fTurnStart < STAB_WAIT )
                return;
        }
        _bOrdered = true;
        const CExpressionSet World = Game.GetTruth();
        CExpressionSet Orders;
        if ( _nKind != BOT_HOLD || Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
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
    // Virtual seconds the stabbing bot leaves the others to answer its
    // offers and to make theirs.
    static constexpr double STAB_WAIT = 40.0;

    TMap* Map() const { return _Host.GetMatch()->GetMap(); }

    static bool IsTreaty( const CExpressionSet& Set )
    {
        return !Set.IsEmpty() &&
               Set.GetSize() == Set.GetAlliances().GetSize() + Set.GetOffensiveAlliances().GetSize() +
                                    Set.GetNonAggressionPacts().GetSize();
    }

    void PostToConversation( CAICommand::EKind Kind, const TPalandryTime& Turn, const CNationSet& Nations,
                             const CExpression* pExpression )
    {
        CAICommand Command;
        Command.Kind = Kind;
        Command.Turn = Turn;
        Command.Nations = Nations;
        Command.pNation = _pNation;
        Command.bFlag = true;
        if ( pExpression )
        {
            Command.Stage = CStage( CStage::SUGGESTION, nullptr );
            Command.pExpression.reset( pExpression->Clone() );
        }
        _Host.Post( Command );
    }

    // A non-aggression pact offered to every great power with a unit or a
    // centre next to one of the bot's units, unless a treaty binds them
    // already or an offer waits in their conversation.
    void OfferPeace( Match& Game, const TPalandryTime& Turn )
    {
        const CExpressionSet& World = Game.GetTruth();
        const TNationArray<bool> Partners = FindTreatyPartners( Game, _pNation, Turn );
        TNationArray<bool> Near;
        for ( const CUnitExpression& Own : World.GetUnits() )
        {
            if ( Own.GetNation() != _pNation )
                continue;
            for ( const CUnitExpression& Other : World.GetUnits() )
                if ( Other.GetNation() && Other.GetNation() != _pNation &&
                     IsNextTo( Own.GetLocation(), Other.GetLocation()->GetProvince() ) )
                    Near[ Other.GetNation() ] = true;
            for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
                if ( Ownership.GetNation() && Ownership.GetNation() != _pNation &&
                     IsNextTo( Own.GetLocation(), Ownership.GetProvince() ) )
                    Near[ Ownership.GetNation() ] = true;
        }
        const CStage Suggestion( CStage::SUGGESTION, nullptr );
        for ( TNation* pOther : Map()->GetNations() )
        {
            if ( pOther == _pNation || !Near[ pOther ] || Partners[ pOther ] || World.GetNoOfUnits( pOther ) == 0 )
                continue;
            const CNationSet Pair( _pNation, pOther );
            CConversation* pConversation = Game.GetConversations().Find( Pair );
            if ( pConversation && pConversation->HasStatement( Turn, Suggestion ) &&
                 !pConversation->GetExpressionSet( Turn, Suggestion ).IsEmpty() )
                continue;
            const CNonAggressionPactExpression Pact( false, false );
            PostToConversation( CAICommand::CREATE_EXPRESSION, Turn, Pair, &Pact );
            PostToConversation( CAICommand::ACCEPT_SUGGESTION, Turn, Pair, nullptr );
        }
    }

    // Every treaty offered to the bot is accepted; deals of orders are left
    // unanswered.
    void AcceptTreaties( Match& Game, const TPalandryTime& Turn )
    {
        const CStage Suggestion( CStage::SUGGESTION, nullptr );
        for ( CConversation* pConversation : Game.GetConversations().GetAllOf( _pNation ) )
        {
            if ( pConversation->GetSize() < 2 || !pConversation->HasStatement( Turn, Suggestion ) ||
                 pConversation->GetAcceptingNations().Contains( _pNation ) )
                continue;
            if ( !IsTreaty( pConversation->GetExpressionSet( Turn, Suggestion ) ) )
                continue;
            bool bAsked = false;
            for ( const CNationSet& Asked : _Accepted )
                bAsked = bAsked || Asked.Equals( pConversation->GetNations() );
            // One acceptance a phase and conversation: a suggestion changed
            // after it is answered again in the next phase.
            if ( bAsked && _AcceptedTurn == Turn )
                continue;
            if ( !( _AcceptedTurn == Turn ) )
                _Accepted.clear();
            _AcceptedTurn = Turn;
            _Accepted.push_back( pConversation->GetNations() );
            PostToConversation( CAICommand::ACCEPT_SUGGESTION, Turn, pConversation->GetNations(), nullptr );
        }
    }

    CExpressionSet Choose( const CExpressionSet& World, const TPalandryTime& Turn )
    {
        const CExpressionGenerator Generator( nullptr, CDimension( Turn, CStage(), CNationSet( _pNation ) ) );
        _Turn = Turn;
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

    TProvinceRefs OwnCentres( const CExpressionSet& World ) const { return OwnedCentres( World, _pNation ); }

    bool Searches() const
    {
        return _nKind == BOT_STRONG || _nKind == BOT_ATTACK || _nKind == BOT_TURTLE || _nKind == BOT_STAB;
    }

    template <class T> const T* Pick( const std::vector<const T*>& Candidates )
    {
        return Candidates.empty() ? nullptr : Candidates[ size_t( _Random.Below( int( Candidates.size() ) ) ) ];
    }

    void ChooseMovements( const CExpressionGenerator& Generator, const CExpressionSet& World, CExpressionSet& Orders )
    {
        if ( _nKind == BOT_GREEDY )
            return AddGreedyMovements( _Turn, World, _pNation, Orders );
        if ( Searches() )
            return SearchMovements( World, Orders );
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            if ( Unit.GetNation() != _pNation )
                continue;
            CExpressionSet Offered;
            for ( TProvince* pProvince : Around( Unit.GetLocation() ) )
                Offered.AddSet( Generator.GenerateOrders( Unit, pProvince, World ) );
            if ( _nKind == BOT_HOLD )
            {
                if ( !Offered.GetHolds().IsEmpty() )
                    Orders.AddHold( Offered.GetHolds()[ 0 ] );
                continue;
            }
            std::vector<const CExpression*> Candidates;
            for ( const CExpression* pOrder : Offered.GetAll() )
                if ( dynamic_cast<const COrderExpression*>( pOrder ) )
                    Candidates.push_back( pOrder );
            if ( const CExpression* pOrder = Pick( Candidates ) )
            {
                CExpressionInserter Inserter( &Orders );
                pOrder->Accept( Inserter );
            }
        }
    }

    // The board after the phase, for the bot's nation, by its style: the
    // plain score (centres at the end of the year after the fall, units
    // kept, units on and near centres to take), less what lost home centres
    // (and for the turtle any centre) cost, plus what centres of other
    // great powers taken bring the attacker and the stabber.
    float StyleScore( const CExpressionSet& After ) const
    {
        float fScore = PlainBoardScore( After, _pNation, _Own );
        const bool bFall = _Turn.GetPhase() == 4;
        const TProvinceRefs Kept = bFall ? OwnedCentres( After, _pNation ) : TProvinceRefs();
        auto Lost = [ & ]( const TProvince* pCentre ) {
            if ( bFall )
                return !Kept.count( pCentre );
            for ( const CUnitExpression& Unit : After.GetUnits() )
                if ( Unit.GetNation() != _pNation && Unit.GetLocation()->GetProvince() == pCentre )
                    return true;
            return false;
        };
        for ( const TProvince* pCentre : _Own )
            if ( Lost( pCentre ) )
                fScore -= _Style.fCentreLoss + ( _Homes.count( pCentre ) ? _Style.fHomeLoss : 0.0f );
        if ( _Style.fConquest > 0.0f )
            for ( const TProvince* pCentre : _PowersCentres )
            {
                bool bTaken = false;
                if ( bFall )
                    bTaken = Kept.count( pCentre ) > 0;
                else
                    for ( const CUnitExpression& Unit : After.GetUnits() )
                        bTaken = bTaken || ( Unit.GetNation() == _pNation && Unit.GetLocation()->GetProvince() == pCentre );
                fScore += bTaken ? _Style.fConquest : 0.0f;
            }
        return fScore;
    }

    // The searching bots: candidate order sets made by the advance planner
    // (towards the nearest centre not owned, supports for contested moves,
    // threatened own centres covered, stranded armies convoyed), each
    // resolved against the guesses of every other nation's orders; the best
    // board after the phase on average, by the style's score, wins. The
    // winner is then improved one unit at a time: every other move, hold and
    // support of the unit is resolved against the same guesses and a better
    // set is kept. Styles: the strong bot takes what is nearest; the
    // attacker makes every other candidate for the centres of great powers
    // only; the turtle never moves against a great power and counts every
    // centre lost heavily; the stabber keeps its treaties until a partner's
    // centre stands empty next to one of its units, and then takes it.
    void SearchMovements( const CExpressionSet& World, CExpressionSet& Orders )
    {
        _Own = OwnCentres( World );
        _Homes.clear();
        for ( const TProvince* pHome : _pNation->GetHomeProvinces() )
            if ( _Own.count( pHome ) )
                _Homes.insert( pHome );
        _PowersCentres.clear();
        TProvinceRefs Neutral;
        for ( TProvince* pProvince : Map()->GetProvinces() )
            if ( pProvince->IsSupplyCenter() && !_Own.count( pProvince ) )
                Neutral.insert( pProvince );
        for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
            if ( Ownership.GetNation() && Ownership.GetNation() != _pNation )
            {
                _PowersCentres.insert( Ownership.GetProvince() );
                Neutral.erase( Ownership.GetProvince() );
            }
        // The provinces the style keeps out of: the turtle every province of
        // another great power, the stabber its partners' while none of their
        // centres is open.
        TProvinceRefs Barred, Spared;
        if ( _nKind == BOT_TURTLE )
        {
            for ( const CUnitExpression& Unit : World.GetUnits() )
                if ( Unit.GetNation() != _pNation )
                    Barred.insert( Unit.GetLocation()->GetProvince() );
            Barred.insert( _PowersCentres.begin(), _PowersCentres.end() );
            Spared = _PowersCentres;
        }
        else if ( _nKind == BOT_STAB )
        {
            const TNationArray<bool> Partners = FindTreatyPartners( *_Host.GetMatch(), _pNation, _Turn );
            TProvinceRefs PartnerCentres;
            for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
                if ( Ownership.GetNation() && Partners[ Ownership.GetNation() ] )
                    PartnerCentres.insert( Ownership.GetProvince() );
            bool bOpen = false;
            for ( const TProvince* pCentre : PartnerCentres )
            {
                bool bHeld = false;
                for ( const CUnitExpression& Unit : World.GetUnits() )
                    bHeld = bHeld || Unit.GetLocation()->GetProvince() == pCentre;
                for ( const CUnitExpression& Unit : World.GetUnits() )
                    bOpen = bOpen || ( !bHeld && Unit.GetNation() == _pNation && IsNextTo( Unit.GetLocation(), pCentre ) );
            }
            if ( !bOpen )
            {
                for ( const CUnitExpression& Unit : World.GetUnits() )
                    if ( Unit.GetNation() && Partners[ Unit.GetNation() ] )
                        Barred.insert( Unit.GetLocation()->GetProvince() );
                Barred.insert( PartnerCentres.begin(), PartnerCentres.end() );
                Spared = PartnerCentres;
            }
        }
        CAdvancePlanner Planner( _Turn, World, _pNation, Spared, Barred );
        if ( !Planner.HasUnits() )
            return;
        // The attacker's other planner leaves the neutral centres alone.
        std::unique_ptr<CAdvancePlanner> pAttack;
        if ( _nKind == BOT_ATTACK )
        {
            pAttack = std::make_unique<CAdvancePlanner>( _Turn, World, _pNation, Neutral );
            if ( !pAttack->HasUnits() )
                pAttack.reset();
        }
        const std::vector<TNationArray<CExpressionSet>>& Guesses = GuessesOfTurn( Map(), _Turn, World );
        std::vector<CExpressionSet> Others( size_t( _Style.nGuesses ) );
        for ( int g = 0; g < _Style.nGuesses; ++g )
            for ( TNation* pOther : Map()->GetNations() )
                if ( pOther != _pNation )
                    Others[ size_t( g ) ].AddSet( Guesses[ size_t( g ) ][ pOther ] );
        auto Score = [ & ]( const CExpressionSet& Candidate ) {
            float fScore = 0.0f;
            for ( const CExpressionSet& Guess : Others )
            {
                CExpressionSet Board( World );
                Board.AddSet( Candidate );
                Board.AddSet( Guess );
                TPlanList Deals;
                CResolver Resolver( Map(), _Turn, &Board, &Deals );
                Resolver.Resolve();
                fScore += StyleScore( LookAheadWorld( Resolver, _Turn ) );
            }
            return fScore;
        };
        auto IsBarred = [ & ]( const CExpression& Order ) {
            const CMoveExpression* pMove = dynamic_cast<const CMoveExpression*>( &Order );
            if ( auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( &Order ) )
                pMove = &pSupport->GetMove();
            return pMove && Barred.count( pMove->GetDestination()->GetProvince() );
        };

        float fBest = -1.0e30f;
        CExpressionSet Best;
        for ( int k = 0; k < _Style.nCandidates; ++k )
        {
            CExpressionSet Candidate = pAttack && k % 2 == 1 ? pAttack->MakeCandidate( k / 2, _Random )
                                                             : Planner.MakeCandidate( pAttack ? k / 2 : k, _Random );
            const float fScore = Score( Candidate );
            if ( fScore > fBest )
            {
                fBest = fScore;
                Best = Candidate;
            }
        }
        int nTrials = 0;
        for ( int nPass = 0; nPass < 2 && nTrials < _Style.nTrials; ++nPass )
        {
            bool bChanged = false;
            for ( const CUnitExpression& Unit : World.GetUnits() )
            {
                if ( Unit.GetNation() != _pNation || nTrials >= _Style.nTrials )
                    continue;
                for ( const std::unique_ptr<CExpression>& pOption : RefineOptions( _Turn, Unit, World, Best ) )
                {
                    if ( IsBarred( *pOption ) )
                        continue;
                    if ( ++nTrials > _Style.nTrials )
                        break;
                    CExpressionSet Trial;
                    for ( const CExpression* pOrder : Best.GetAll() )
                        if ( !dynamic_cast<const COrderExpression*>( pOrder ) ||
                             static_cast<const COrderExpression*>( pOrder )->GetUnit().GetLocation() !=
                                 Unit.GetLocation() )
                        {
                            CExpressionInserter Inserter( &Trial );
                            pOrder->Accept( Inserter );
                        }
                    CExpressionInserter Inserter( &Trial );
                    pOption->Accept( Inserter );
                    const float fScore = Score( Trial );
                    if ( fScore > fBest )
                    {
                        fBest = fScore;
                        Best = Trial;
                        bChanged = true;
                        break;
                    }
                }
            }
            if ( !bChanged )
                break;
        }
        Orders.AddSet( Best );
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
                // An empty own centre is the best place to go back to.
                const TProvince* pTo = Retreat.GetDestination()->GetProvince();
                const int nDistance = Searches() && Own.count( pTo ) ? 0 : 1 + DistanceToTarget( Retreat.GetDestination(), Own );
                if ( nDistance >= 0 && ( nBest < 0 || nDistance < nBest ) )
                {
                    nBest = nDistance;
                    pBest = &Retreat;
                }
            }
            for ( const CDisbandExpression& Disband : Offered.GetDisbands() )
                Candidates.push_back( &Disband );
            const CExpression* pChoice = _nKind == BOT_RANDOM ? Pick( Candidates ) : pBest;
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
        const std::set<const TProvince*> Own = OwnCentres( World );
        if ( nAdjustment > 0 )
        {
            // One build per free home centre, up to what the nation is owed.
            // The searching bots build first where a foreign unit stands next
            // to the centre, then the unit nearest a centre to take (an army
            // before a fleet at the same distance); the others in the map's
            // order, of either kind.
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
            if ( Searches() )
            {
                auto Key = [ & ]( const CBuildExpression* pBuild ) {
                    const TLocation* pAt = pBuild->GetUnit().GetLocation();
                    bool bThreatened = false;
                    for ( const CUnitExpression& Unit : World.GetUnits() )
                        bThreatened = bThreatened ||
                                      ( Unit.GetNation() != _pNation && IsNextTo( Unit.GetLocation(), pAt->GetProvince() ) );
                    const int nDistance = DistanceToTarget( pAt, Own );
                    return ( bThreatened ? 0 : 10000 ) + 10 * ( nDistance < 0 ? 99 : nDistance ) +
                           ( pAt->IsFleetLocation() ? 1 : 0 );
                };
                for ( auto& Builds : ByProvince )
                    std::stable_sort( Builds.begin(), Builds.end(),
                                      [ & ]( const CBuildExpression* a, const CBuildExpression* b ) { return Key( a ) < Key( b ); } );
                std::stable_sort( ByProvince.begin(), ByProvince.end(),
                                  [ & ]( const auto& a, const auto& b ) { return Key( a[ 0 ] ) < Key( b[ 0 ] ); } );
            }
            for ( int n = 0; n < nAdjustment && !ByProvince.empty(); ++n )
            {
                const size_t nAt = _nKind == BOT_RANDOM ? size_t( _Random.Below( int( ByProvince.size() ) ) ) : 0;
                const CBuildExpression* pBuild = Searches() ? ByProvince[ nAt ][ 0 ] : Pick( ByProvince[ nAt ] );
                Orders.AddBuild( *pBuild );
                ByProvince.erase( ByProvince.begin() + long( nAt ) );
            }
        }
        else if ( nAdjustment < 0 )
        {
            // The greedy bot disbands the units farthest from a centre to
            // take; the random bot any.
            std::vector<std::pair<int, CDisbandExpression>> Disbands;
            for ( const CUnitExpression& Unit : World.GetUnits() )
            {
                if ( Unit.GetNation() != _pNation )
                    continue;
                CExpressionSet Offered = Generator.GenerateOrders( Unit, Unit.GetLocation()->GetProvince(), World );
                if ( Offered.GetDisbands().IsEmpty() )
                    continue;
                const int nDistance = DistanceToTarget( Unit.GetLocation(), Own );
                const int nKey = _nKind == BOT_RANDOM ? _Random.Next() : ( nDistance < 0 ? 1000 : nDistance );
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
    CStyle _Style;
    CAIRandom _Random;
    TPalandryTime _LastTurn;
    TPalandryTime _Turn;
    bool _bOrdered = false;
    double _fTurnStart = 0.0;
    TPalandryTime _AcceptedTurn;
    std::vector<CNationSet> _Accepted;
    // Of the movement phase being planned: the nation's centres, its home
    // centres among them, and the centres other great powers own.
    TProvinceRefs _Own;
    TProvinceRefs _Homes;
    TProvinceRefs _PowersCentres;
};

// ---------------------------------------------------------------------------
// The computer players' conduct in one order phase, counted once the phase
// has been resolved.

bool HoldsOrders( const CExpressionSet& Set )
{
    return !Set.GetMoves().IsEmpty() || !Set.GetOffensiveSupports().IsEmpty() ||
           !Set.GetDefensiveSupports().IsEmpty() || !Set.GetHolds().IsEmpty() || !Set.GetConvoys().IsEmpty() ||
           !Set.GetRetreats().IsEmpty() || !Set.GetBuilds().IsEmpty() || !Set.GetDisbands().IsEmpty();
}

bool IsComputer( Match& Game, TNation* pNation )
{
    const TParticipant* pParticipant = Game.FindParticipant( pNation );
    return pParticipant && pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER;
}

// A home centre left open in the fall, waiting for the end of its year to
// tell whether it was lost.
struct COpening
{
    TNation* pNation;
    const TProvince* pProvince;
    int nYear;
};

// An order in a line: "par-bur", "mun H", "ruh S mun-bur", "bur S mun",
// "nth C lon-bel".
std::string ShortText( const CExpression& Order )
{
    auto Where = []( const TLocation* pLocation ) { return std::string( pLocation->GetName().GetCharPtr() ); };
    if ( auto* pMove = dynamic_cast<const CMoveExpression*>( &Order ) )
        return Where( pMove->GetUnit().GetLocation() ) + "-" + Where( pMove->GetDestination() );
    if ( auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( &Order ) )
        return Where( pSupport->GetUnit().GetLocation() ) + " S " + ShortText( pSupport->GetMove() );
    if ( auto* pSupport = dynamic_cast<const CDefensiveSupportExpression*>( &Order ) )
        return Where( pSupport->GetUnit().GetLocation() ) + " S " + Where( pSupport->GetSupported().GetLocation() );
    if ( auto* pConvoy = dynamic_cast<const CConvoyExpression*>( &Order ) )
        return Where( pConvoy->GetUnit().GetLocation() ) + " C " + ShortText( pConvoy->GetMove() );
    if ( auto* pOrder = dynamic_cast<const COrderExpression*>( &Order ) )
        return Where( pOrder->GetUnit().GetLocation() ) + " H";
    return "?";
}

// Whether a unit of the nation is in the province once the orders are
// carried out as given: one that stays there, or one that moves in.
bool KeepsProvince( const CExpressionSet& Before, const CExpressionSet& Orders, const TNation* pNation,
                    const TProvince* pProvince )
{
    for ( const CMoveExpression& Move : Orders.GetMoves() )
        if ( Move.GetDestination()->GetProvince() == pProvince )
            return true;
    for ( const CUnitExpression& Unit : Before.GetUnits() )
    {
        if ( Unit.GetNation() != pNation || Unit.GetLocation()->GetProvince() != pProvince )
            continue;
        for ( const CMoveExpression& Move : Orders.GetMoves() )
            if ( Move.GetUnit().GetLocation() == Unit.GetLocation() )
                return false;
        return true;
    }
    return false;
}

// Whether a unit of a nation other than the nation and its treaty partners
// stands next to the province.
bool IsReachedByOthers( const CExpressionSet& Before, const TNation* pNation, const TNationArray<bool>& Partners,
                        const TProvince* pProvince )
{
    for ( const CUnitExpression& Unit : Before.GetUnits() )
        if ( Unit.GetNation() != pNation && !Partners[ Unit.GetNation() ] )
            for ( const TLocation* pNeighbour : Unit.GetLocation()->GetNeighbours() )
                if ( pNeighbour->GetProvince() == pProvince )
                    return true;
    return false;
}

// The home centres the computer nations leave open in the fall, and their
// moves against treaty partners in every movement phase.
// Who broke a deal with whom: (breaker, other member) for every member whose
// orders went against a confirmed deal.
typedef std::set<std::pair<const TNation*, const TNation*>> TBreaches;

void CountMovementConduct( Match& Game, const TPalandryTime& Turn, const CExpressionSet& Before,
                           const TBreaches& Breaches, std::vector<COpening>& Openings, CGameResult& Result )
{
    for ( TParticipant* pParticipant : Game.GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        if ( !IsComputer( Game, pNation ) )
            continue;
        const CExpressionSet& Orders = Game.GetConversations().GetExpressionSet( Turn, CStage(), CNationSet( pNation ) );
        const TNationArray<bool> Partners = FindTreatyPartners( Game, pNation, Turn );
        for ( const CMoveExpression& Move : Orders.GetMoves() )
        {
            if ( !IsMoveAgainst( Move, Before, Partners ) )
                continue;
            ++Result.nPartnerMoves;
            TNationArray<bool> Trusted( Partners );
            for ( TNation* pOther : Game.GetMap()->GetNations() )
                if ( Breaches.count( { pOther, pNation } ) )
                    Trusted[ pOther ] = false;
            Result.nPartnerMovesAfterBreach += IsMoveAgainst( Move, Before, Trusted ) ? 0 : 1;
            if ( g_bTrace )
            {
                std::string Text = "trace seed " + std::to_string( Result.Spec.nSeed ) + " " +
                                   SEAT_KINDS[ Result.Spec.nKind ].pName + " " + Turn.GetDebugText().GetCharPtr() +
                                   ": " + pNation->GetName().GetCharPtr() + " moved against a partner: " +
                                   ShortText( Move ) + " | partners";
                for ( TNation* pOther : Game.GetMap()->GetNations() )
                    if ( Partners[ pOther ] )
                        Text += std::string( " " ) + pOther->GetName().GetCharPtr() +
                                ( IsComputer( Game, pOther ) ? "" : "(person)" );
                std::printf( "%s\n", Text.c_str() );
                std::fflush( stdout );
            }
        }
        // The fall's moves decide who owns the centres at the end of the year.
        if ( Turn.GetPhase() != 4 )
            continue;
        for ( const TProvince* pHome : pNation->GetHomeProvinces() )
        {
            if ( !pHome->IsSupplyCenter() || !OwnedCentres( Before, pNation ).count( pHome ) ||
                 KeepsProvince( Before, Orders, pNation, pHome ) || !IsReachedByOthers( Before, pNation, Partners, pHome ) )
                continue;
            ++Result.nHomeOpen;
            Openings.push_back( COpening{ pNation, pHome, Turn.GetYear() } );
        }
    }
}

// The openings whose year has ended: lost when the nation no longer owns
// the centre.
void SettleOpenings( const TPalandryTime& Turn, const CExpressionSet& World, std::vector<COpening>& Openings,
                     CGameResult& Result, bool bFinal )
{
    std::vector<COpening> Open;
    for ( const COpening& Opening : Openings )
    {
        const bool bSettled =
            bFinal || Opening.nYear < Turn.GetYear() || Turn.GetPhaseKind() == TPalandryTime::BUILD_KIND;
        if ( !bSettled )
            Open.push_back( Opening );
        else if ( !OwnedCentres( World, Opening.pNation ).count( Opening.pProvince ) )
            ++Result.nHomeOpenLost;
    }
    Openings.swap( Open );
}

void CountConduct( Match& Game, const TPalandryTime& Turn, const CExpressionSet& Before, TBreaches& Breaches,
                   CGameResult& Result )
{
    const int nKind = Turn.GetPhaseKind();
    for ( TParticipant* pParticipant : Game.GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        if ( !IsComputer( Game, pNation ) )
            continue;
        const CExpressionSet& Orders = Game.GetConversations().GetExpressionSet( Turn, CStage(), CNationSet( pNation ) );
        if ( nKind == TPalandryTime::MOVEMENT_KIND )
            for ( const CUnitExpression& Unit : Before.GetUnits() )
                if ( Unit.GetNation() == pNation && !Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) )
                    ++Result.nUnorderedUnits;
        if ( nKind != TPalandryTime::RETREAT_KIND )
            continue;
        const CExpressionGenerator Generator( nullptr, CDimension( Turn, CStage(), CNationSet( pNation ) ) );
        for ( const CDislodgedUnitExpression& Unit : Before.GetDislodgedUnits() )
        {
            if ( Unit.GetNation() != pNation )
                continue;
            bool bOpen = false;
            for ( TLocation* pNeighbour : Unit.GetLocation()->GetNeighbours() )
                if ( !Generator.GenerateForDislodgedUnit( Unit, pNeighbour->GetProvince(), Before ).GetRetreats().IsEmpty() )
                    bOpen = true;
            bool bOrdered = false;
            for ( const CRetreatExpression& Retreat : Orders.GetRetreats() )
                bOrdered = bOrdered || Retreat.GetDislodgedUnit().GetLocation() == Unit.GetLocation();
            for ( const CDisbandExpression& Disband : Orders.GetDisbands() )
                bOrdered = bOrdered || Disband.GetUnit().GetLocation() == Unit.GetLocation();
            if ( bOpen && !bOrdered )
                ++Result.nUnusedRetreats;
        }
    }
    const CStage Confirmed( CStage::CONFIRMED, nullptr );
    for ( const CConversation& Conversation : Game.GetConversations().GetAll() )
    {
        CConversation& Talk = const_cast<CConversation&>( Conversation );
        if ( !Talk.HasStatement( Turn, Confirmed ) )
            continue;
        const CExpressionSet& Agreed = Talk.GetExpressionSet( Turn, Confirmed );
        if ( Agreed.IsEmpty() || !HoldsOrders( Agreed ) )
            continue;
        ++Result.nDeals;
        const CNationSet Members( Talk.GetNations() );
        bool bBroken = false;
        for ( const CNationRef& Member : Members.GetNations() )
        {
            const CExpressionSet& Orders = Game.GetConversations().GetExpressionSet( Turn, CStage(), CNationSet( Member.Get() ) );
            CAgreementConflictFinder Finder( &Agreed, &Orders, &Before, Member.Get(), &Members, true );
            if ( Finder.Find().GetCount() == 0 )
                continue;
            for ( const CNationRef& Other : Members.GetNations() )
                if ( Other.Get() != Member.Get() )
                    Breaches.insert( { Member.Get(), Other.Get() } );
            bBroken = bBroken || IsComputer( Game, Member.Get() );
        }
        Result.nBrokenDeals += bBroken ? 1 : 0;
    }
}

// ---------------------------------------------------------------------------
// One game, in the process that plays it.

double CpuSeconds()
{
    rusage Usage{};
    getrusage( RUSAGE_SELF, &Usage );
    return double( Usage.ru_utime.tv_sec ) + double( Usage.ru_utime.tv_usec ) * 1e-6 +
           double( Usage.ru_stime.tv_sec ) + double( Usage.ru_stime.tv_usec ) * 1e-6;
}

// Tells how the seat's nation let a foreign unit into one of its home
// centres in the movement phase just resolved: its orders, its treaty
// partners and the foreign units that stood next to the centre.
void TraceHomeLosses( Match& Game, const CGameSpec& Spec, const TPalandryTime& Turn, const CExpressionSet& Before,
                      TNation* pNation )
{
    const CExpressionSet& After = Game.GetTruth();
    const TProvinceRefs Owned = OwnedCentres( Before, pNation );
    for ( const TProvince* pHome : pNation->GetHomeProvinces() )
    {
        if ( !Owned.count( pHome ) )
            continue;
        const CUnitExpression* pIntruder = nullptr;
        for ( const CUnitExpression& Unit : After.GetUnits() )
            if ( Unit.GetNation() != pNation && Unit.GetLocation()->GetProvince() == pHome )
                pIntruder = &Unit;
        bool bThere = false;
        for ( const CUnitExpression& Unit : Before.GetUnits() )
            bThere = bThere || ( Unit.GetNation() != pNation && Unit.GetLocation()->GetProvince() == pHome );
        if ( !pIntruder || bThere )
            continue;
        std::string Text = "trace seed " + std::to_string( Spec.nSeed ) + " " + SEAT_KINDS[ Spec.nKind ].pName + " " +
                           Turn.GetDebugText().GetCharPtr() + ": " + pNation->GetName().GetCharPtr() + " lost " +
                           pHome->GetName().GetCharPtr() + " to " + pIntruder->GetNation()->GetName().GetCharPtr() +
                           " | centres " + std::to_string( Owned.size() ) + " | partners";
        // Each treaty by its members, "France+Germany" for one of three.
        const CStage Confirmed( CStage::CONFIRMED, nullptr );
        for ( CConversation* pConversation : Game.GetConversations().GetAllOf( pNation ) )
        {
            if ( pConversation->GetSize() < 2 || !pConversation->HasStatement( Turn, Confirmed ) )
                continue;
            const CExpressionSet& Deal = pConversation->GetExpressionSet( Turn, Confirmed );
            if ( Deal.GetAlliances().IsEmpty() && Deal.GetOffensiveAlliances().IsEmpty() &&
                 Deal.GetNonAggressionPacts().IsEmpty() )
                continue;
            std::string Members;
            const CNationSet Nations = pConversation->GetNations();
            for ( const CNationRef& Member : Nations.GetNations() )
                if ( Member.Get() && Member.Get() != pNation )
                    Members += ( Members.empty() ? "" : "+" ) + std::string( Member.Get()->GetName().GetCharPtr() );
            Text += " " + Members;
        }
        Text += " | next to it:";
        for ( const CUnitExpression& Unit : Before.GetUnits() )
            if ( Unit.GetNation() != pNation && IsNextTo( Unit.GetLocation(), pHome ) )
                Text += std::string( " " ) + Unit.GetNation()->GetName().GetCharPtr() + ":" + Unit.GetLocation()->GetName().GetCharPtr();
        Text += " | orders:";
        for ( const CExpression* pOrder : Game.GetConversations().GetExpressionSet( Turn, CStage(), CNationSet( pNation ) ).GetAll() )
            Text += " " + ShortText( *pOrder );
        std::printf( "%s\n", Text.c_str() );
        std::fflush( stdout );
    }
}

CGameResult PlayGame( const COptions& Options, const CGameSpec& Spec )
{
    const double fCpuStart = CpuSeconds();
    CGameResult Result;
    Result.Spec = Spec;
    CPlayEnvironment& Env = PlayEnvironment();
    std::string Error;
    Match* pMatch = NewGame( Env, Options, Spec, Error );
    if ( !pMatch )
    {
        Result.Failure = "the scenario did not load: " + Error;
        return Result;
    }
    if ( Options.nTimerMode >= 0 )
        pMatch->GetPhaseSeconds().SetTimerMode( Options.nTimerMode );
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
            Bots.push_back( std::make_unique<CBot>(
                Host, pParticipant, BotKindOf( Spec.nKind, pParticipant->GetNation() == pSeatNation ),
                uint32_t( Spec.nSeed ) * 2654435761u + 1u + uint32_t( Bots.size() ) ) );
    }

    std::vector<COpening> Openings;
    TBreaches Breaches;
    const int nEndYear = Game.GetTurn().GetYear() + Options.nYears;
    const int nFirstYear = Game.GetTurn().GetYear();
    while ( Game.GetTurn().GetYear() < nEndYear && !Game.GetWinner() )
    {
        const TPalandryTime Turn = Game.GetTurn();
        const double fLimit = Game.GetPhaseTimeLimit();
        const double fStart = Host.Now;
        const CExpressionSet Before = Game.GetTruth();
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
        if ( Turn.GetPhaseKind() == TPalandryTime::RESOLUTION_KIND || Turn.GetPhaseKind() == TPalandryTime::INVALID_KIND )
            continue;
        SettleOpenings( Turn, Before, Openings, Result, false );
        // The moves first: a deal broken in this phase was not known yet.
        if ( Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
            CountMovementConduct( Game, Turn, Before, Breaches, Openings, Result );
        CountConduct( Game, Turn, Before, Breaches, Result );
        if ( Options.bTrace && Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
            TraceHomeLosses( Game, Spec, Turn, Before, pSeatNation );
    }
    // The last year's openings by the board the game ends with (its fall
    // centres are counted once the fall's retreats are done).
    SettleOpenings( Game.GetTurn(), CAdjudicator::UpdateSupplyCenterOwnership( Game.GetTruth() ), Openings, Result,
                    true );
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
    Result.fCpu = CpuSeconds() - fCpuStart;
    return Result;
}

std::string Encode( const CGameResult& Result )
{
    char Line[ 512 ];
    std::snprintf( Line, sizeof( Line ), "%d %d %d %d %d %d %d %d %s %s %s %d %d %d %d %d %d %d %d %.3f\n",
                   Result.bOk ? 1 : 0,
                   Result.Spec.nSeed, Result.Spec.nKind, Result.Spec.nSeat, Result.nCentres, Result.nUnits,
                   Result.bWon ? 1 : 0, Result.nYearsPlayed, Result.Nation.empty() ? "-" : Result.Nation.c_str(),
                   Result.Winner.empty() ? "-" : Result.Winner.c_str(), Result.Failure.empty() ? "-" : "failed",
                   Result.nDeals, Result.nBrokenDeals, Result.nUnorderedUnits, Result.nUnusedRetreats, Result.nHomeOpen,
                   Result.nHomeOpenLost, Result.nPartnerMoves, Result.nPartnerMovesAfterBreach, Result.fCpu );
    std::string Text( Line );
    if ( !Result.Failure.empty() )
        Text += "#" + Result.Failure + "\n";
    return Text;
}

bool Decode( const std::string& Text, CGameResult& Result )
{
    int nOk = 0, nWon = 0;
    char Nation[ 64 ] = {}, Winner[ 64 ] = {}, Status[ 64 ] = {};
    if ( std::sscanf( Text.c_str(), "%d %d %d %d %d %d %d %d %63s %63s %63s %d %d %d %d %d %d %d %d %lf", &nOk, &Result.Spec.nSeed,
                      &Result.Spec.nKind, &Result.Spec.nSeat, &Result.nCentres, &Result.nUnits, &nWon,
                      &Result.nYearsPlayed, Nation, Winner, Status, &Result.nDeals, &Result.nBrokenDeals,
                      &Result.nUnorderedUnits, &Result.nUnusedRetreats, &Result.nHomeOpen, &Result.nHomeOpenLost,
                      &Result.nPartnerMoves, &Result.nPartnerMovesAfterBreach, &Result.fCpu ) != 20 )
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
        std::printf( "seed %3d  %-14s  %-8s  centres %2d  units %2d  years %2d  winner %-8s %s%s\n", Result.Spec.nSeed,
                     SEAT_KINDS[ Result.Spec.nKind ].pName, Result.Nation.c_str(), Result.nCentres, Result.nUnits,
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
    std::printf( "\n%-14s %6s %8s %6s %6s %11s\n", "seat", "games", "centres", "sd", "wins", "eliminated" );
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
        std::printf( "%-14s %6zu %8.2f %6.2f %6d %11d\n", SEAT_KINDS[ nKind ].pName, Centres.size(), fMean, fSd, nWins,
                     nEliminated );
    }
    std::printf( "\nthe seats paired by seed (one-sided Wilcoxon signed-rank, first above second)\n" );
    std::printf( "%-28s %6s %10s %8s %8s %10s\n", "pair", "pairs", "mean diff", "nonzero", "z", "p" );
    // The computer player against each bot in the same seat among computer
    // players, and alone among six bots of a style against one more of them.
    const char* const Pairs[][ 2 ] = { { "ai", "hold" },
                                       { "ai", "random" },
                                       { "ai", "greedy" },
                                       { "ai", "strong" },
                                       { "strong", "greedy" },
                                       { "ai/6s", "strong/6s" },
                                       { "ai/6attack", "attack/6attack" },
                                       { "ai/6turtle", "turtle/6turtle" },
                                       { "ai/6stab", "stab/6stab" } };
    auto KindNamed = []( const char* pName ) {
        int nKind = 0;
        while ( nKind < NO_OF_SEAT_KINDS && std::strcmp( SEAT_KINDS[ nKind ].pName, pName ) != 0 )
            ++nKind;
        return nKind;
    };
    for ( const auto& Pair : Pairs )
    {
        std::vector<double> Differences;
        for ( const CGameResult& First : Results )
            for ( const CGameResult& Second : Results )
                if ( First.bOk && Second.bOk && First.Spec.nKind == KindNamed( Pair[ 0 ] ) && Second.Spec.nKind == KindNamed( Pair[ 1 ] ) &&
                     First.Spec.nSeed == Second.Spec.nSeed && First.Spec.nSeat == Second.Spec.nSeat )
                    Differences.push_back( double( First.nCentres - Second.nCentres ) );
        if ( Differences.empty() )
            continue;
        double fMean = 0.0;
        for ( double f : Differences )
            fMean += f;
        fMean /= double( Differences.size() );
        double fZ = 0.0, fP = 1.0;
        int nUsed = 0;
        SignedRankTest( Differences, fZ, fP, nUsed );
        const std::string Name = std::string( Pair[ 0 ] ) + " > " + Pair[ 1 ];
        std::printf( "%-28s %6zu %10.2f %8d %8.2f %10.2g\n", Name.c_str(), Differences.size(), fMean, nUsed, fZ, fP );
    }
    int nDeals = 0, nBroken = 0, nUnordered = 0, nUnused = 0, nYears = 0, nOpen = 0, nLost = 0, nAgainst = 0,
        nAfterBreach = 0;
    double fCpu = 0.0;
    for ( const CGameResult& Result : Results )
        if ( Result.bOk )
        {
            nDeals += Result.nDeals;
            nBroken += Result.nBrokenDeals;
            nUnordered += Result.nUnorderedUnits;
            nUnused += Result.nUnusedRetreats;
            nOpen += Result.nHomeOpen;
            nLost += Result.nHomeOpenLost;
            nAgainst += Result.nPartnerMoves;
            nAfterBreach += Result.nPartnerMovesAfterBreach;
            if ( Result.Spec.nKind == SEAT_AI )
            {
                fCpu += Result.fCpu;
                nYears += Result.nYearsPlayed;
            }
        }
    std::printf( "\ncomputer players over all games: %d confirmed deals with orders, %d broken by a computer member;\n"
                 "%d units left without orders in a movement phase; %d open retreats left unused\n",
                 nDeals, nBroken, nUnordered, nUnused );
    std::printf( "%d home centres left open in the fall, %d of them lost that year; %d moves against a treaty "
                 "partner, %d of them after the partner broke a deal\n",
                 nOpen, nLost, nAgainst, nAfterBreach );
    if ( nYears > 0 )
        std::printf( "games of seven computer players: %.3f s of CPU per game year (whole game, all players)\n",
                     fCpu / double( nYears ) );
}

// The games of an earlier run from the lines it printed ("seed   3  ai/6s
// Germany   centres  4  units  5  years 15  winner -"); a failed game or a
// line of another kind is left out. The CPU time and the conduct counts are
// not in the lines.
bool ReadResults( const std::string& File, int nSeats, std::vector<CGameResult>& Results )
{
    FILE* pFile = std::fopen( File.c_str(), "r" );
    if ( !pFile )
        return false;
    char Line[ 512 ];
    while ( std::fgets( Line, sizeof( Line ), pFile ) )
    {
        CGameResult Result;
        char Kind[ 64 ] = {}, Nation[ 64 ] = {}, Winner[ 64 ] = {};
        if ( std::sscanf( Line, "seed %d %63s %63s centres %d units %d years %d winner %63s", &Result.Spec.nSeed,
                          Kind, Nation, &Result.nCentres, &Result.nUnits, &Result.nYearsPlayed, Winner ) != 7 ||
             std::strstr( Line, "FAILED" ) )
            continue;
        int nKind = 0;
        while ( nKind < NO_OF_SEAT_KINDS && std::strcmp( Kind, SEAT_KINDS[ nKind ].pName ) != 0 )
            ++nKind;
        if ( nKind == NO_OF_SEAT_KINDS )
            continue;
        Result.Spec.nKind = nKind;
        Result.Spec.nSeat = Result.Spec.nSeed % nSeats;
        Result.bOk = true;
        Result.Nation = Nation;
        Result.Winner = Winner;
        Result.bWon = Result.Winner == Result.Nation;
        Result.bEliminated = Result.nCentres == 0;
        Results.push_back( Result );
    }
    std::fclose( pFile );
    return true;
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
        else if ( Arg == "--trace" )
            Options.bTrace = true;
        else if ( Arg == "--kinds" && i + 1 < nArgs )
        {
            // A comma-separated list of seat names.
            std::string List = std::string( ppArgs[ ++i ] ) + ",";
            for ( size_t nAt = 0, nComma; ( nComma = List.find( ',', nAt ) ) != std::string::npos; nAt = nComma + 1 )
            {
                const std::string Name = List.substr( nAt, nComma - nAt );
                int nKind = 0;
                while ( nKind < NO_OF_SEAT_KINDS && Name != SEAT_KINDS[ nKind ].pName )
                    ++nKind;
                if ( nKind == NO_OF_SEAT_KINDS )
                    return false;
                Options.Kinds.insert( nKind );
            }
        }
        else if ( Arg == "--results" && i + 1 < nArgs )
            Options.ResultFiles.push_back( ppArgs[ ++i ] );
        else if ( Arg == "--players" && i + 1 < nArgs )
            Options.PlayersDir = ppArgs[ ++i ];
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
                              "[--frame SECONDS] [--timer 0|1|2] [--kinds ai,hold,...] [--quiet] [--trace] "
                              "[--players FOLDER] [--results FILE]...\n" );
        return 2;
    }
    const int NO_OF_SEATS = 7;
    g_bTrace = Options.bTrace;
    std::vector<CGameResult> Earlier;
    for ( const std::string& File : Options.ResultFiles )
        if ( !ReadResults( File, NO_OF_SEATS, Earlier ) )
        {
            std::fprintf( stderr, "aitournament: cannot read %s\n", File.c_str() );
            return 2;
        }
    std::vector<CGameSpec> Specs;
    for ( int nSeed = Options.nFirstSeed; nSeed < Options.nFirstSeed + Options.nSeeds; ++nSeed )
        for ( int nKind = 0; nKind < NO_OF_SEAT_KINDS; ++nKind )
        {
            bool bPlayed = false;
            for ( const CGameResult& Result : Earlier )
                bPlayed = bPlayed || ( Result.Spec.nSeed == nSeed && Result.Spec.nKind == nKind );
            if ( !bPlayed && ( Options.Kinds.empty() || Options.Kinds.count( nKind ) ) )
                Specs.push_back( CGameSpec{ nSeed, nKind, nSeed % NO_OF_SEATS } );
        }
    std::printf( "%zu games of %d years, %d at a time, %.2f s per frame\n", Specs.size(), Options.nYears,
                 Options.nJobs, Options.fFrame );
    std::vector<CGameResult> Results = RunAll( Options, Specs );
    for ( const CGameResult& Result : Earlier )
        if ( Result.Spec.nSeed >= Options.nFirstSeed && Result.Spec.nSeed < Options.nFirstSeed + Options.nSeeds &&
             ( Options.Kinds.empty() || Options.Kinds.count( Result.Spec.nKind ) ) )
            Results.push_back( Result );
    PrintTable( Results );
    int nFailed = 0;
    for ( const CGameResult& Result : Results )
        nFailed += Result.bOk ? 0 : 1;
    if ( nFailed )
        std::printf( "\n%d game(s) failed\n", nFailed );
    return nFailed ? 1 : 0;
}
