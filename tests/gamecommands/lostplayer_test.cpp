// A running network game over real ENet on 127.0.0.1 loses a client: the
// host announces the loss, a computer player takes the nation over, and
// the phase ends within its time limit with every remaining machine alike.

#include <filesystem>

#include "sessionobjects.h"

#include "../ai/aiplayhost.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "gamecommands/dealcommands.h"
#include "gamemodel/participant.h"

using namespace gamedriver;
using namespace sessionobjects;

namespace
{
// Computer players on the host, posting through the game's own session
// host, on a clock the test moves.
class TSessionAIHost : public CAISessionHost
{
public:
    TSessionAIHost( CSession& Session, CGameWorld& World ) : CAISessionHost( Session, World, 1 ) {}

    CClock* CreateClock() override { return new CHandClock( &Now ); }

    double Now = 100.0;
};

struct TComputerPlayers : CComputerTakeOver
{
    explicit TComputerPlayers( CAIHost& Host ) : Host( Host ) {}
    bool TakeOver( TParticipant* pParticipant ) override
    {
        Controllers.push_back( std::make_unique<CAIController>( Host, pParticipant ) );
        return true;
    }
    CAIHost& Host;
    std::vector<std::unique_ptr<CAIController>> Controllers;
};

TEST( LostPlayerTest, AComputerPlayerTakesOverTheLostNationAndThePhaseEndsInTime )
{
    TGameDriver Driver( true, 2 );
    ASSERT_TRUE( Driver.IsJoined() );
    // The game screens' handlers, made in the same order everywhere.
    std::vector<std::unique_ptr<CPlayerLostHandler>> Handlers;
    std::vector<TLostEvents> Heard( Driver.Machines().size() );
    for ( size_t i = 0; i < Driver.Machines().size(); ++i )
    {
        Handlers.push_back( std::make_unique<CPlayerLostHandler>( Driver.Machines()[ i ].Name() ) );
        Handlers.back()->GetListeners().AddListener( &Heard[ i ] );
    }
    CSession& HostSession = *Driver.Host()._pSession;
    CGameWorld& HostWorld = Driver.Host().World();
    const CString Lost = Driver.PlayerOf( 2 );
    const int nLostClient = Driver.Client( 2 )._pSession->GetClientId();
    TSessionAIHost AIHost( HostSession, HostWorld );
    TComputerPlayers Computers( AIHost );

    // The second client goes away.
    Driver.Client( 2 )._pSession->Disconnect();
    Handlers.back().reset();
    Driver.Machines().pop_back();
    ASSERT_TRUE( Driver.AdvanceUntil( [&] {
        const std::vector<int>& LostClients = HostSession.GetLostClients();
        return std::find( LostClients.begin(), LostClients.end(), nLostClient ) != LostClients.end();
    } ) );

    HostSession.PostOrder( new CPlayerLost( Handlers[ 0 ].get(), Lost, HostSession.GetName() ) );
    ASSERT_TRUE( Driver.AdvanceUntil( [&] { return !Heard[ 1 ].Events.empty(); } ) );
    EXPECT_EQ( Heard[ 0 ].Events, std::vector<std::string>{ "lost " + std::string( Lost.GetCharPtr() ) } );

    ASSERT_TRUE( HandOverLostPlayer( HostSession, HostWorld, *Handlers[ 0 ], Lost, Computers ) );
    ASSERT_TRUE( Driver.AdvanceUntil( [&] { return Heard[ 1 ].Events.size() == 2; } ) );
    EXPECT_EQ( Heard[ 1 ].Events.back(), "taken over " + std::string( Lost.GetCharPtr() ) );
    EXPECT_FALSE( HostWorld.MaySpeakForPlayer( nLostClient, Lost ) );
    ASSERT_EQ( Computers.Controllers.size(), 1u );

    // The people end their turn; the computer player plays the lost
    // nation on the host's clock.
    const TPalandryTime Start = HostWorld.GetTurn();
    const double fLimit = HostWorld.GetMatch()->GetPhaseTimeLimit();
    std::vector<TParticipant*>& Participants = HostWorld.GetParticipants();
    for ( size_t i = 0; i < Participants.size(); ++i )
        if ( i != 2 )
            Driver.MachineOfParticipant( i ).Post( new CSetResolveReadiness( Participants[ i ]->GetPlayer()->GetName(), true ) );
    const double fPhaseStart = AIHost.Now;
    const auto WallEnd = std::chrono::steady_clock::now() + std::chrono::seconds( 30 );
    while ( !Driver.EveryWorld( []( CGameWorld& World ) { return World.IsResolutionPending(); } ) &&
            std::chrono::steady_clock::now() < WallEnd && AIHost.Now - fPhaseStart < fLimit + 10.0 )
    {
        Computers.Controllers[ 0 ]->Think();
        Driver.Advance();
        AIHost.Now += 2.0;
    }
    ASSERT_TRUE( Driver.EveryWorld( []( CGameWorld& World ) { return World.IsResolutionPending(); } ) );
    EXPECT_LT( AIHost.Now - fPhaseStart, fLimit );
    EXPECT_TRUE( Computers.Controllers[ 0 ]->AreOrdersPosted() );

    for ( size_t i = 0; i < Participants.size(); ++i )
        if ( i != 2 )
            Driver.MachineOfParticipant( i ).Post( new CSetResolveDone( Participants[ i ]->GetPlayer()->GetName(), true ) );
    ASSERT_TRUE( Driver.AdvanceUntil( [&] {
        return Driver.EveryWorld( [&]( CGameWorld& World ) { return !World.IsResolutionPending() && World.GetTurn() != Start; } );
    } ) );
    EXPECT_TRUE( Driver.AllSavedAlike() );

    // Only the host decides; when it saves, the game ends everywhere.
    EXPECT_FALSE( HandOverLostPlayer( *Driver.Client( 1 )._pSession, Driver.Client( 1 ).World(), *Handlers[ 1 ],
                                      Driver.PlayerOf( 1 ), Computers ) );
    const std::string SavePath = ( std::filesystem::temp_directory_path() /
                                   ( "palandry_lost_" + std::to_string( getpid() ) + ".txt" ) ).string();
    ASSERT_TRUE( SaveAndEndLostGame( HostSession, HostWorld, *Handlers[ 0 ], CString( SavePath.c_str() ) ) );
    ASSERT_TRUE( Driver.AdvanceUntil( [&] { return Heard[ 1 ].Events.back() == "saved"; } ) );
    std::unique_ptr<Match> pSaved( CMatchDocument::LoadFile( CString( SavePath.c_str() ), &matchtest::Env().Maps,
                                                        &matchtest::Env().Players ) );
    ASSERT_TRUE( pSaved );
    EXPECT_EQ( matchtest::WriteText( *pSaved ), Driver.Host().Saved() );
    std::filesystem::remove( SavePath );

    // A machine that took the game over names itself with the host's
    // player that left: the others hear both before the loss.
    HostSession.PostOrder( new CPlayerLost( Handlers[ 0 ].get(), CString( "oldhost" ), HostSession.GetName(), Driver.PlayerOf( 0 ) ) );
    ASSERT_TRUE( Driver.AdvanceUntil( [&] { return Heard[ 1 ].Events.back() == "lost oldhost"; } ) );
    const std::vector<std::string> Told( Heard[ 1 ].Events.end() - 2, Heard[ 1 ].Events.end() );
    EXPECT_EQ( Told, ( std::vector<std::string>{ "host oldhost left, " + std::string( Driver.PlayerOf( 0 ).GetCharPtr() ) + " hosts",
                                                 "lost oldhost" } ) );
}
}
