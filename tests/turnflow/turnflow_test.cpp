// The course of the turns without a screen: the world's news and its
// delivery, who ends the turn for whom, the phase clock, saving and the
// end-of-turn check, in games of three to seven participants.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../adjudication/matchtestsupport.h"
#include "adjudication/match.h"
#include "gamemodel/nation.h"
#include "gameworld/gameworld.h"
#include "gameworld/gameworldevents.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "turnflow/turnflow.h"

using namespace matchtest;

namespace
{
// A standard game of the first nParticipants nations, played by computer
// players, the first of them by a person at this machine when bPerson.
std::unique_ptr<CGameWorld> NewWorld( size_t nParticipants, int nKind, bool bPerson = false )
{
    std::unique_ptr<Match> pMatch = LoadStandard();
    std::vector<TParticipantRecord> Records = ComputerRecords();
    Records.resize( nParticipants, Records.front() );
    if ( bPerson )
        Records[ 0 ] = TParticipantRecord( FindOrAddPlayer( Env().Players, CString( "Person" ), PLAYERTYPE_LOCAL_HUMAN ),
                                           Records[ 0 ].GetNation(), nullptr, DefaultMap(), &Env().Players );
    pMatch->BuildParticipants( Records );
    auto pWorld = std::make_unique<CGameWorld>( pMatch.release(), CString( "world" ), nKind );
    if ( bPerson )
        pWorld->GetParticipants()[ 0 ]->SetLocalPlayer( true );
    return pWorld;
}

TPlayer* PlayerOf( CGameWorld& World, size_t i )
{
    return World.GetParticipants()[ i ]->GetPlayer();
}

void Ready( CGameWorld& World, size_t i )
{
    World.SetPlayerReadyToResolve( PlayerOf( World, i )->GetName(), true );
}

void AllDone( CGameWorld& World )
{
    for ( size_t i = 0; i < World.GetParticipants().size(); ++i )
        World.SetPlayerResolved( PlayerOf( World, i )->GetName(), true );
}

// Records what the world announces.
class CNewsLog : public CGameWorldListener
{
public:
    void OnPhaseStarted( const TPalandryTime& Turn ) override { Add( "phase " + Text( Turn ) ); }
    void OnResolutionReady( const TPalandryTime& Turn ) override { Add( "resolution " + Text( Turn ) ); }
    void OnEveryoneResolved() override { Add( "resolved" ); }
    void OnPlayerArrived( const CString& Name ) override { Add( std::string( "arrived " ) + Name.GetCharPtr() ); }
    void OnPlayerLost( const CString& Name ) override { Add( std::string( "lost " ) + Name.GetCharPtr() ); }
    void OnGameEnded() override { Add( "ended" ); }
    void OnNationEliminated( TNation* pNation ) override { Add( std::string( "out " ) + pNation->GetName().GetCharPtr() ); }
    // The world tells of every change of orders: logged where a test asks.
    void OnOrdersChanged() override
    {
        if ( bOrders )
            Add( "orders" );
    }
    bool bOrders = false;

    void Add( const std::string& Line ) { _Log += ( _Log.empty() ? "" : ", " ) + Line; }
    std::string Take()
    {
        std::string Text = _Log;
        _Log.clear();
        return Text;
    }

private:
    static std::string Text( const TPalandryTime& Turn )
    {
        return std::to_string( Turn.GetYear() ) + "/" + std::to_string( Turn.GetPhase() );
    }
    std::string _Log;
};
} // namespace

TEST( TurnFlowNews, TheWorldAnnouncesEachStepOfATurnOnce )
{
    for ( size_t nParticipants = 3; nParticipants <= 7; ++nParticipants )
    {
        SCOPED_TRACE( nParticipants );
        auto pWorld = NewWorld( nParticipants, GAME_WORLD_NETWORK );
        CNewsLog Log;
        pWorld->AddListener( &Log );
        for ( size_t i = 0; i + 1 < nParticipants; ++i )
            Ready( *pWorld, i );
        EXPECT_EQ( Log.Take(), "" ) << "nothing happens while one participant is not ready";
        Ready( *pWorld, nParticipants - 1 );
        EXPECT_EQ( Log.Take(), "phase 0/1, resolution 0/1" );
        AllDone( *pWorld );
        // Nobody was dislodged: the retreat phase is passed over.
        EXPECT_EQ( Log.Take(), "resolved, phase 0/4" );

        pWorld->BindClient( 5, PlayerOf( *pWorld, 1 )->GetName() );
        pWorld->AnnouncePlayerLost( PlayerOf( *pWorld, 1 )->GetName() );
        pWorld->EndGame();
        pWorld->EndGame();
        const std::string Name = PlayerOf( *pWorld, 1 )->GetName().GetCharPtr();
        EXPECT_EQ( Log.Take(), "arrived " + Name + ", lost " + Name + ", ended" );
        pWorld->RemoveListener( &Log );
    }
}

// The news reaches the subscribers only when it is delivered, in the order
// it was made; news that a subscriber's command makes during a delivery waits
// for the next one, and a subscriber that left hears nothing more.
TEST( GameWorldEvents, NewsIsDeliveredOutsideTheCommandThatMadeIt )
{
    auto pWorld = NewWorld( 3, GAME_WORLD_LOCAL );
    CGameWorldEvents Events( *pWorld );
    CNewsLog Log;
    // Watching the resolution ends it at once, as a playback without a clock does.
    struct CWatcher : CGameWorldListener
    {
        void OnResolutionReady( const TPalandryTime& ) override { AllDone( *pWorld ); }
        CGameWorld* pWorld = nullptr;
    } Watcher;
    Watcher.pWorld = pWorld.get();
    Events.Subscribe( &Log );
    Events.Subscribe( &Log );
    Events.Subscribe( &Watcher );
    Events.AnnounceCurrentPhase();
    for ( size_t i = 0; i < 3; ++i )
        Ready( *pWorld, i );
    EXPECT_EQ( Log.Take(), "" ) << "nothing is heard while the commands run";
    ASSERT_TRUE( Events.HasNews() );

    Events.Deliver();
    EXPECT_EQ( Log.Take(), "phase 0/0, phase 0/1, resolution 0/1" );
    EXPECT_EQ( pWorld->GetTurn(), TPalandryTime( 0, 4 ) ) << "the watcher's command ran";
    Events.Deliver();
    EXPECT_EQ( Log.Take(), "resolved, phase 0/4" );
    EXPECT_FALSE( Events.HasNews() );

    Events.Unsubscribe( &Log );
    pWorld->EndGame();
    Events.Deliver();
    EXPECT_EQ( Log.Take(), "" );
}

// The changes of the orders between two deliveries (a computer player's
// many orders, proposals and answers) are one piece of news, heard before
// the rest, and a change made while the news is delivered is the next
// delivery's; they do not hurry the screen's frames.
TEST( GameWorldEvents, ChangesOfOrdersAreOnePieceOfNewsADelivery )
{
    auto pWorld = NewWorld( 3, GAME_WORLD_LOCAL );
    CGameWorldEvents Events( *pWorld );
    CNewsLog Log;
    struct CChanger : CGameWorldListener
    {
        void OnOrdersChanged() override
        {
            if ( std::exchange( bChangeOnce, false ) )
                pWorld->GetMatch()->GetOrderSet().NotifyChanged();
        }
        CGameWorld* pWorld = nullptr;
        bool bChangeOnce = true;
    } Changer;
    Changer.pWorld = pWorld.get();
    Log.bOrders = true;
    Events.Subscribe( &Log );
    Events.Subscribe( &Changer );
    TOrderSet& Board = pWorld->GetMatch()->GetOrderSet();
    Board.NotifyChanged();
    Board.NotifyChanged();
    pWorld->EndGame();
    Board.NotifyChanged();
    EXPECT_EQ( Log.Take(), "" ) << "nothing is heard while the changes are made";
    EXPECT_TRUE( Events.HasNews() ) << "the end of the game";
    Events.Deliver();
    EXPECT_EQ( Log.Take(), "orders, ended" );
    EXPECT_FALSE( Events.HasNews() ) << "a change of orders waits for the next frame at its own pace";
    Events.Deliver();
    EXPECT_EQ( Log.Take(), "orders" ) << "the change made while the news was delivered";
    Events.Deliver();
    EXPECT_EQ( Log.Take(), "" );
}

// Each piece of the world's news a screen acts on, made by the command that
// causes it: nobody hears it while the command runs, a subscriber hears it
// once at the next delivery, and the screen's request made on hearing it
// (a refresh) runs in that delivery after all of its news; a request made
// by a request waits for the next one.
TEST( GameWorldEvents, EachPieceOfNewsIsHeardOnceAfterItsCommand )
{
    auto pWorld = NewWorld( 3, GAME_WORLD_LOCAL );
    CGameWorldEvents Events( *pWorld );
    CNewsLog Log;
    Log.bOrders = true;
    // Asks for a refresh on every piece of news, as the screen does.
    struct CRefresher : CGameWorldListener
    {
        void Ask()
        {
            pEvents->Post( [ this ] {
                pLog->Add( "refresh" );
                if ( std::exchange( bAgain, false ) )
                    pEvents->Post( [ this ] { pLog->Add( "late refresh" ); } );
            } );
        }
        void OnOrdersChanged() override { Ask(); }
        void OnPhaseStarted( const TPalandryTime& ) override { Ask(); }
        void OnNationEliminated( TNation* ) override { Ask(); }
        void OnGameEnded() override { Ask(); }
        CGameWorldEvents* pEvents = nullptr;
        CNewsLog* pLog = nullptr;
        bool bAgain = false;
    } Refresher;
    Refresher.pEvents = &Events;
    Refresher.pLog = &Log;
    Events.Subscribe( &Log );
    Events.Subscribe( &Refresher );
    TNation* pThird = pWorld->GetParticipants()[ 2 ]->GetNation();
    struct SCase
    {
        const char* pCommand;
        std::function<void()> Command;
        std::string Heard;
    };
    const std::string Third = pThird->GetName().GetCharPtr();
    const SCase Cases[] = {
        { "an order", [ & ] { pWorld->GetOrderSet().NotifyChanged(); }, "orders, refresh" },
        { "the last of three ready",
          [ & ] {
              // The third nation has lost its centres on the way.
              Match& Game = *pWorld->GetMatch();
              CExpressionSet& Truth = Game.GetConversations().GetExpressionSet( Game.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( *Game.GetMap() ) );
              const CArray<CSupplyCenterOwnershipExpression> Owned = Truth.GetSupplyCenterOwnerships();
              for ( int i = 0; i < Owned.GetSize(); ++i )
                  if ( Owned[ i ].GetNation() == pThird )
                      Truth.RemoveSupplyCenterOwnership( Owned[ i ] );
              for ( size_t i = 0; i < 3; ++i )
                  Ready( *pWorld, i );
          },
          "phase 0/1, out " + Third + ", resolution 0/1, refresh, refresh" },
        // The resolution applied changes the board too.
        { "everyone watched", [ & ] { AllDone( *pWorld ); }, "orders, resolved, phase 0/4, refresh, refresh" },
        { "the end, told twice",
          [ & ] {
              pWorld->EndGame();
              pWorld->EndGame();
          },
          "ended, refresh" },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pCommand );
        Case.Command();
        EXPECT_EQ( Log.Take(), "" ) << "nothing is heard while the command runs";
        Events.Deliver();
        EXPECT_EQ( Log.Take(), Case.Heard );
        Events.Deliver();
        EXPECT_EQ( Log.Take(), "" ) << "each piece once";
    }
    // A request that a request made is the next delivery's.
    Refresher.bAgain = true;
    Refresher.Ask();
    Events.Deliver();
    EXPECT_EQ( Log.Take(), "refresh" );
    Events.Deliver();
    EXPECT_EQ( Log.Take(), "late refresh" );
    Events.Unsubscribe( &Refresher );
}

TEST( TurnFlowReadiness, AllOtherParticipantsReadyInGamesOfThreeToSeven )
{
    for ( size_t nParticipants = 3; nParticipants <= 7; ++nParticipants )
    {
        SCOPED_TRACE( nParticipants );
        auto pWorld = NewWorld( nParticipants, GAME_WORLD_NETWORK );
        CTurnFlow Flow( *pWorld, GAME_WORLD_NETWORK );
        TPlayer* pLast = PlayerOf( *pWorld, nParticipants - 1 );
        for ( size_t i = 0; i + 1 < nParticipants; ++i )
        {
            EXPECT_FALSE( Flow.AreAllOtherParticipantsReady( pLast ) ) << i << " ready";
            Ready( *pWorld, i );
        }
        EXPECT_TRUE( Flow.AreAllOtherParticipantsReady( pLast ) );
        EXPECT_FALSE( Flow.AreAllOtherParticipantsReady( PlayerOf( *pWorld, 0 ) ) ) << "the last one is not ready";
        // The last one ends the turn: it resolves at once.
        for ( TPlayer* pPlayer : Flow.PlayersEndingTurnHere( pLast ) )
            pWorld->SetPlayerReadyToResolve( pPlayer->GetName(), true );
        EXPECT_TRUE( pWorld->IsResolutionPending() );
    }
}

TEST( TurnFlowReadiness, WhoEndsTheTurnForWhomByKindOfGame )
{
    struct SCase
    {
        int nKind;
        bool bRunsComputersAsGuest;
        size_t nEndedHere;  // of five participants, the first a person here
    };
    const SCase Cases[] = {
        { GAME_WORLD_LOCAL, true, 1 },     { GAME_WORLD_NETWORK, false, 1 }, { GAME_WORLD_LOBBY, false, 1 },
        { GAME_WORLD_SANDBOX, false, 4 },  { GAME_WORLD_TUTORIAL, true, 5 },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.nKind );
        auto pWorld = NewWorld( 5, Case.nKind, true );
        CTurnFlow Flow( *pWorld, Case.nKind );
        EXPECT_TRUE( Flow.RunsComputerPlayers( true ) ) << "a host always does";
        EXPECT_EQ( Flow.RunsComputerPlayers( false ), Case.bRunsComputersAsGuest );
        const std::vector<TPlayer*> Ending = Flow.PlayersEndingTurnHere( PlayerOf( *pWorld, 0 ) );
        EXPECT_EQ( Ending.size(), Case.nEndedHere );
        if ( Case.nEndedHere == 1 )
        {
            EXPECT_EQ( Ending.front(), PlayerOf( *pWorld, 0 ) );
        }
    }
}

TEST( TurnFlowClock, WarnsAtAMinuteHalfAMinuteAndEachOfTheLastTenSeconds )
{
    auto pWorld = NewWorld( 3, GAME_WORLD_NETWORK );
    CTurnFlow Flow( *pWorld, GAME_WORLD_NETWORK );
    ASSERT_TRUE( Flow.HasPhaseClock() );
    const int nLimit = pWorld->GetMatch()->GetPhaseTimeLimit();
    Flow.ResetPhaseClock( 100.0 );
    std::vector<int> Warnings;
    std::vector<int> Ends;
    bool bReady = false;
    for ( int nSecond = 0; nSecond <= nLimit + 5; ++nSecond )
    {
        const CTurnFlow::STick Tick = Flow.Tick( 100.0 + nSecond, false, false, true, bReady );
        EXPECT_EQ( Tick.nRemaining, std::max( 0, nLimit - nSecond ) );
        if ( Tick.bWarn )
            Warnings.push_back( Tick.nRemaining );
        if ( Tick.bEndTurn )
            Ends.push_back( nSecond );
        // Ending the turn makes the player ready.
        bReady = bReady || Tick.bEndTurn;
    }
    EXPECT_EQ( Warnings, ( std::vector<int>{ 60, 30, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 } ) );
    EXPECT_EQ( Ends, std::vector<int>{ nLimit } ) << "time up ends the turn once";
    EXPECT_EQ( pWorld->GetMatch()->GetPhaseSeconds().GetSecondsInPhase(), nLimit + 5 );
}

TEST( TurnFlowClock, TimeUpEndsNoTurnThatIsAlreadyEndedOrWaitsForPlayers )
{
    struct SCase
    {
        bool bAllHere;
        bool bLocalReady;
        bool bEnds;
    };
    for ( const SCase& Case : { SCase{ true, false, true }, SCase{ false, false, false }, SCase{ true, true, false } } )
    {
        auto pWorld = NewWorld( 6, GAME_WORLD_LOBBY );
        CTurnFlow Flow( *pWorld, GAME_WORLD_LOBBY );
        const int nLimit = pWorld->GetMatch()->GetPhaseTimeLimit();
        Flow.ResetPhaseClock( 0.0 );
        Flow.Tick( nLimit - 1.0, false, false, Case.bAllHere, Case.bLocalReady );
        EXPECT_EQ( Flow.Tick( nLimit + 0.5, false, false, Case.bAllHere, Case.bLocalReady ).bEndTurn, Case.bEnds );
    }
}

TEST( TurnFlowClock, AMenuHoldsTheClockAndAPauseKeepsTheMatchsSeconds )
{
    auto pWorld = NewWorld( 7, GAME_WORLD_LOCAL );
    CTurnFlow Flow( *pWorld, GAME_WORLD_LOCAL );
    const int nLimit = pWorld->GetMatch()->GetPhaseTimeLimit();
    Flow.ResetPhaseClock( 10.0 );
    EXPECT_EQ( Flow.Tick( 20.0, false, false, true, false ).nRemaining, nLimit - 10 );
    // A menu opens at 20 s and stays open for a minute.
    EXPECT_EQ( Flow.Tick( 20.0, false, true, true, false ).nRemaining, nLimit - 10 );
    EXPECT_EQ( Flow.Tick( 80.0, false, true, true, false ).nRemaining, nLimit - 10 );
    EXPECT_EQ( Flow.Tick( 85.0, false, false, true, false ).nRemaining, nLimit - 15 );
    // Paused: the match's seconds stand.
    EXPECT_EQ( Flow.Tick( 200.0, true, false, true, false ).nRemaining, nLimit - 15 );
    EXPECT_EQ( pWorld->GetMatch()->GetPhaseSeconds().GetSecondsInPhase(), 15 );
    EXPECT_EQ( Flow.Tick( 201.0, false, false, true, false ).nRemaining, nLimit - 16 );
    EXPECT_STREQ( CTurnFlow::FormatTime( 305 ).GetCharPtr(), "5:05" );
    EXPECT_STREQ( CTurnFlow::FormatTime( -3 ).GetCharPtr(), "0:00" );
}

TEST( TurnFlowClock, OnlyGamesWithATimeLimitHaveAClock )
{
    for ( int nKind : { GAME_WORLD_LOCAL, GAME_WORLD_NETWORK, GAME_WORLD_SANDBOX, GAME_WORLD_TUTORIAL, GAME_WORLD_LOBBY } )
    {
        auto pWorld = NewWorld( 3, nKind );
        EXPECT_EQ( CTurnFlow( *pWorld, nKind ).HasPhaseClock(),
                   nKind != GAME_WORLD_SANDBOX && nKind != GAME_WORLD_TUTORIAL )
            << nKind;
    }
}

TEST( TurnFlowSaving, TheGameSavesItselfEachSpringWhenAskedButNotInALesson )
{
    auto pWorld = NewWorld( 3, GAME_WORLD_LOCAL );
    CTurnFlow Local( *pWorld, GAME_WORLD_LOCAL );
    CTurnFlow Lesson( *pWorld, GAME_WORLD_TUTORIAL );
    for ( int nPhase = 0; nPhase < TPalandryTime::NO_OF_PHASES; ++nPhase )
    {
        const TPalandryTime Turn( 2, nPhase );
        EXPECT_EQ( Local.SavesAtPhase( Turn, true ), nPhase == TPalandryTime::SPRING ) << nPhase;
        EXPECT_FALSE( Local.SavesAtPhase( Turn, false ) );
        EXPECT_FALSE( Lesson.SavesAtPhase( Turn, true ) );
    }
}

TEST( TurnFlowEndOfTurn, UnitsWithoutOrdersHoldTheTurnAndTheDialogSaysSo )
{
    auto pWorld = NewWorld( 3, GAME_WORLD_LOCAL, true );
    CTurnFlow Flow( *pWorld, GAME_WORLD_LOCAL );
    TNation* pNation = pWorld->GetParticipants()[ 0 ]->GetNation();
    const CTurnFlow::SEndOfTurnCheck Open = Flow.CheckEndOfTurn( pNation, false );
    EXPECT_TRUE( Open.bShow );
    EXPECT_TRUE( Open.bHold );
    EXPECT_FALSE( Open.Text.IsEmpty() );

    // Every unit of the nation holds: nothing holds the turn unless the
    // player wants to confirm it.
    const CNationSet All( *pWorld->GetMap() );
    const CArray<CUnitExpression>& Units =
        pWorld->GetMatch()->GetConversations().GetExpressionSet( pWorld->GetTurn(), CStage(), All ).GetUnits();
    std::vector<CUnitExpression> Own;
    for ( int i = 0; i < Units.GetSize(); ++i )
        if ( Units[ i ].GetNation() == pNation )
            Own.push_back( Units[ i ] );
    ASSERT_FALSE( Own.empty() );
    for ( const CUnitExpression& Unit : Own )
        pWorld->AddExpression( pWorld->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( pNation ),
                               CHoldExpression( Unit ) );
    const CTurnFlow::SEndOfTurnCheck Given = Flow.CheckEndOfTurn( pNation, false );
    EXPECT_FALSE( Given.bHold );
    const CTurnFlow::SEndOfTurnCheck Confirmed = Flow.CheckEndOfTurn( pNation, true );
    EXPECT_TRUE( Confirmed.bShow );
    EXPECT_TRUE( Confirmed.bHold );
}

TEST( TurnFlowEmptyPhase, ARetreatWithNothingToRetreatEndsByItselfOnceAfterItsPlayback )
{
    auto pWorld = NewWorld( 7, GAME_WORLD_LOCAL );
    CTurnFlow Flow( *pWorld, GAME_WORLD_LOCAL );
    const auto Order = [&]( const char* pNation, const CExpression& Given ) {
        pWorld->AddExpression( pWorld->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( Nation( pNation ) ), Given );
    };
    const auto EndPhase = [&] {
        for ( size_t i = 0; i < pWorld->GetParticipants().size(); ++i )
            Ready( *pWorld, i );
        AllDone( *pWorld );
    };
    TNation* pFrance = Nation( "France" );
    // Spring 1901: Russia and Germany close in on Vienna.
    EXPECT_FALSE( Flow.TakeEmptyPhaseEnd( pFrance, false, false, true, false ) ) << "an order phase never ends by itself";
    Order( "Russia", Move( "Russia", "war", "gal" ) );
    Order( "Germany", Move( "Germany", "mun", "boh" ) );
    EndPhase();
    ASSERT_EQ( pWorld->GetTurn(), TPalandryTime( 0, 4 ) );
    // Fall 1901: Vienna's army dislodged by a supported attack.
    Order( "Germany", Move( "Germany", "boh", "vie" ) );
    Order( "Russia", COffensiveSupportExpression( Unit( "Russia", "gal" ), Move( "Germany", "boh", "vie" ) ) );
    EndPhase();
    ASSERT_EQ( pWorld->GetTurn(), TPalandryTime( 0, 6 ) );
    ASSERT_TRUE( pWorld->GetMatch()->NeedsRetreatPhase() );

    // Austria has a unit to retreat: its phase waits for its player.
    EXPECT_FALSE( Flow.TakeEmptyPhaseEnd( Nation( "Austria" ), false, false, true, false ) );
    // France has none: its phase ends, but not while the playback before
    // it runs, the game is paused or a player is away, nor when the
    // player ended it already; and only once.
    EXPECT_FALSE( Flow.TakeEmptyPhaseEnd( pFrance, true, false, true, false ) );
    EXPECT_FALSE( Flow.TakeEmptyPhaseEnd( pFrance, false, true, true, false ) );
    EXPECT_FALSE( Flow.TakeEmptyPhaseEnd( pFrance, false, false, false, false ) );
    EXPECT_FALSE( Flow.TakeEmptyPhaseEnd( pFrance, false, false, true, true ) );
    EXPECT_TRUE( Flow.TakeEmptyPhaseEnd( pFrance, false, false, true, false ) );
    EXPECT_FALSE( Flow.TakeEmptyPhaseEnd( pFrance, false, false, true, false ) ) << "once in the phase";
}
