// The turn timer of a game being set up: its command's encoding, and that
// only the host's command reaches the screens of the session, and only
// while a screen listens.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "commandprototypes.h"
#include "foundation/keywordids.h"
#include "gameentry/hostgamecommands.h"
#include "network/session.h"
#include "tests/network/joinhost.h"
#include "testports.h"

namespace
{
// Keeps each reported phase size in order of arrival, so a test can check both which timers came
// through and how many.
struct TTimerScreen : CTurnTimerListener
{
    void OnTurnTimerChanged( int nPhaseSize ) override { Modes.push_back( nPhaseSize ); }
    std::vector<int> Modes;
};

// Both tests call this and may share a process, so the lookup keeps the prototypes from being
// registered a second time.
void Prepare()
{
    PrepareCommandPrototypes();
    if ( !FindCommandPrototype( KW_change_timer ) )
        RegisterHostGameCommandPrototypes();
}

// Host and clients are built alike on the loopback address; only the mode tells them apart, and
// they must be given the same port to meet.
std::unique_ptr<CSession> MakeSession( const char* pName, int nMode, int nPort )
{
    CSessionInfo Info( CString( pName ), CString( "127.0.0.1" ), nPort, CString( "Timer Game" ), 1, nMode,
                       CVersion( "test" ) );
    return std::make_unique<CSession>( Info );
}

// Updates every session once a round and asks Done afterwards, so Done is never asked before a
// first update. It gives up with false after nRounds; with the sleep of 1 ms, the default 2000
// rounds last at least two seconds. A Done that is always false makes it a plain run of fixed
// length.
bool Pump( std::vector<CSession*> Sessions, const std::function<bool()>& Done, int nRounds = 2000 )
{
    for ( int i = 0; i < nRounds; ++i )
    {
        for ( CSession* pSession : Sessions )
            pSession->Update();
        if ( Done() )
            return true;
        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
    }
    return false;
}
} // namespace

TEST( ChangeTimer, ItsPhaseSizeSurvivesTheEncodingAndOnlyTheThreeModesAreValid )
{
    Prepare();
    for ( int nSize : { 0, 1, 2 } )
    {
        const CBlob Bytes = WriteCommandToBlob( CChangeTimer( nSize ) );
        std::unique_ptr<COrder> pRead(
            ReadCommandFromBytes( Bytes.GetData(), int( Bytes.GetSize() ), CString( "TimerRead" ) ) );
        // The cast gives null both when nothing was read and when another kind of order came back,
        // so the one check below covers both.
        auto* pTimer = dynamic_cast<CChangeTimer*>( pRead.get() );
        ASSERT_NE( pTimer, nullptr );
        EXPECT_EQ( pTimer->GetPhaseSize(), nSize );
        EXPECT_TRUE( pTimer->IsValid() );
        EXPECT_TRUE( pTimer->IsHostOnly() );
    }
    // The nearest values outside the range 0 to 2 on either side, and one far beyond it.
    for ( int nSize : { -1, 3, 1000 } )
        EXPECT_FALSE( CChangeTimer( nSize ).IsValid() ) << nSize;
}

TEST( ChangeTimer, OnlyTheHostsCommandReachesTheScreensAndNoneAfterTheScreenIsGone )
{
    Prepare();
    const int nPort = TestPortOf( TEST_PORTS_GAME, 0 );
    std::unique_ptr<CSession> pHost = MakeSession( "TimerHost", SESSION_MODE_HOST, nPort );
    ASSERT_TRUE( pHost->Connect() );
    std::unique_ptr<CSession> pClient = MakeSession( "TimerClient", SESSION_MODE_CLIENT, nPort );
    ASSERT_TRUE( JoinHost( *pHost, *pClient ) );
    TTimerScreen HostScreen, ClientScreen;
    SetTurnTimerListener( *pHost, &HostScreen );
    SetTurnTimerListener( *pClient, &ClientScreen );

    pHost->PostOrder( new CChangeTimer( 0, pHost->GetName() ) );
    // Waits for the client's screen, as the order has to cross the connection to get there.
    ASSERT_TRUE( Pump( { pHost.get(), pClient.get() }, [&] { return !ClientScreen.Modes.empty(); } ) );
    EXPECT_EQ( HostScreen.Modes, std::vector<int>{ 0 } );
    EXPECT_EQ( ClientScreen.Modes, std::vector<int>{ 0 } );

    // A client's timer is refused by the host: nothing changes anywhere.
    pClient->PostOrder( new CChangeTimer( 2, pClient->GetName() ) );
    // Posted after the client's order to give the wait something to end on: a refused order alone
    // would leave no sign. Had the 2 been let through, it would stand in the lists beside 0 and 1.
    pHost->PostOrder( new CChangeTimer( 1, pHost->GetName() ) );
    ASSERT_TRUE( Pump( { pHost.get(), pClient.get() }, [&] { return ClientScreen.Modes.size() == 2; } ) );
    // The extra rounds give a 2 that is merely late the time to show up; the result is always
    // false and is ignored.
    Pump( { pHost.get(), pClient.get() }, [] { return false; }, 200 );
    EXPECT_EQ( HostScreen.Modes, ( std::vector<int>{ 0, 1 } ) );
    EXPECT_EQ( ClientScreen.Modes, ( std::vector<int>{ 0, 1 } ) );

    // The screens are gone: a timer from the host and the log a late
    // joiner replays find nothing to act on.
    {
        auto pGone = std::make_unique<TTimerScreen>();
        SetTurnTimerListener( *pClient, pGone.get() );
        // Cleared while pGone still lives, so the session holds no pointer to it when the block
        // ends. Registering pGone had already taken the place of ClientScreen, whose list
        // therefore stays at two entries.
        SetTurnTimerListener( *pClient, nullptr );
    }
    SetTurnTimerListener( *pHost, nullptr );
    // Posted before the late client exists, so that client can only get this order from the host's
    // log.
    pHost->PostOrder( new CChangeTimer( 2, pHost->GetName() ) );
    std::unique_ptr<CSession> pLate = MakeSession( "TimerLate", SESSION_MODE_CLIENT, nPort );
    ASSERT_TRUE( JoinHost( *pHost, *pLate ) );
    Pump( { pHost.get(), pClient.get(), pLate.get() }, [] { return false; }, 200 );
    EXPECT_EQ( HostScreen.Modes.size(), 2u );
    EXPECT_EQ( ClientScreen.Modes.size(), 2u );
    // Equal counts show that the late client caught up with the whole log, the timers included,
    // though it never had a listener.
    EXPECT_EQ( pLate->GetExecutedOrders().size(), pHost->GetExecutedOrders().size() );
}
