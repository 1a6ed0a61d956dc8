// A host and two clients over ENet on 127.0.0.1, each client playing its
// nation: a client that goes (it leaves, is kicked, is banned or loses its
// connection) leaves nothing of it on the host or on the client that stays;
// what a removed client sends after the host let it go is not carried out.

#include "gamedriver.h"

#include "gamemodel/participant.h"
#include "network/clientserver.h"
#include "network/hostserver.h"

using namespace gamedriver;

namespace
{
enum class EGoes
{
    LEAVES,
    KICKED,
    BANNED,
    LOST
};

const char* Describe( EGoes eHow )
{
    switch ( eHow )
    {
    case EGoes::LEAVES: return "leaves";
    case EGoes::KICKED: return "is kicked";
    case EGoes::BANNED: return "is banned";
    case EGoes::LOST: return "loses its connection";
    }
    return "";
}

bool IsReady( TMachine& Machine, const CString& Player )
{
    return Machine.Game().IsReadyToResolve( Machine.World().FindParticipantOfPlayer( Player )->GetPlayer() );
}

// Updates the sessions until the condition holds; bounded in time.
bool PumpUntil( const std::vector<CSession*>& Sessions, const std::function<bool()>& Done, double fSeconds )
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
    while ( std::chrono::steady_clock::now() < End )
    {
        for ( CSession* pSession : Sessions )
            pSession->Update();
        if ( Done() )
            return true;
        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
    }
    return false;
}
}

TEST( HostClientRecord, AClientThatGoesLeavesNothingBehindAndWhatItQueuedDoesNotRun )
{
    for ( EGoes eHow : { EGoes::LEAVES, EGoes::KICKED, EGoes::BANNED, EGoes::LOST } )
    {
        SCOPED_TRACE( Describe( eHow ) );
        TGameDriver Game( true, 2 );
        ASSERT_TRUE( Game.IsJoined() );
        CSession& Host = *Game.Host()._pSession;
        auto& Server = *static_cast<CHostServer*>( Host.GetServer() );
        TMachine& Gone = Game.Client( 1 );
        TMachine& Staying = Game.Client( 2 );
        const int nGone = Gone._pSession->GetClientId();
        const int nStaying = Staying._pSession->GetClientId();
        const CString GonePlayer = Game.PlayerOf( 1 );
        const CString StayingPlayer = Game.PlayerOf( 2 );
        // The game screen names each arrival on every machine.
        for ( TMachine* pMachine : { &Game.Host(), &Staying } )
        {
            pMachine->_pSession->SetPeerName( nGone, GonePlayer );
            pMachine->_pSession->SetPeerName( nStaying, StayingPlayer );
        }

        // Both take part, the one to go first: it is the one to take over.
        Gone.Post( new CSetResolveReadiness( GonePlayer, false ) );
        ASSERT_TRUE( Game.AdvanceUntil( [&] { return Server.GetDesignatedClient() == nGone; } ) );
        const long nExecuted = Host.GetExecutedCount();
        Staying.Post( new CSetResolveReadiness( StayingPlayer, false ) );
        ASSERT_TRUE( Game.AdvanceUntil( [&] { return Host.GetExecutedCount() > nExecuted; } ) );

        // One record of the client on the host holds all of it.
        const CClientRecord* pRecord = Host.FindClient( nGone );
        ASSERT_NE( pRecord, nullptr );
        ASSERT_NE( pRecord->GetConnection(), nullptr );
        EXPECT_TRUE( pRecord->GetConnection()->_bParticipant );
        EXPECT_NE( pRecord->GetSecret(), 0u );
        EXPECT_EQ( pRecord->GetName(), GonePlayer );
        EXPECT_TRUE( pRecord->PlaysPlayer( GonePlayer ) );
        EXPECT_EQ( Game.Host().World().GetClientOfPlayer( GonePlayer ), nGone );

        // A client the host removes says it is ready: sent before the host
        // hears it, not yet carried out there. (What a client that leaves
        // sent before it left is the game's like any command of it.)
        const bool bRemoved = eHow == EGoes::KICKED || eHow == EGoes::BANNED;
        if ( bRemoved )
        {
            Gone.Post( new CSetResolveReadiness( GonePlayer, true ) );
            Gone._pSession->Update();
        }
        switch ( eHow )
        {
        case EGoes::LEAVES:
            // Its program ends.
            Gone._pWorld.reset();
            Gone._pSession.reset();
            break;
        case EGoes::BANNED: Host.BanClient( nGone ); [[fallthrough]];
        case EGoes::KICKED: Host.KickClient( nGone ); break;
        case EGoes::LOST: static_cast<CClientServer*>( Gone._pSession->GetServer() )->DropConnection(); break;
        }
        // A lost connection shows only by the host's time-out.
        ASSERT_TRUE( PumpUntil( { &Host, Staying._pSession.get() },
                                [&] { return !Host.HasPeer( nGone ) && !Staying._pSession->HasPeer( nGone ); },
                                eHow == EGoes::LOST ? GAME_PEER_TIMEOUT_MAX_MS / 1000.0 + 10.0 : 5.0 ) );
        // The other client's next command has run everywhere: whatever the
        // one that went had sent ahead of it has had its turn.
        const long nBefore = Staying._pSession->GetExecutedCount();
        Staying.Post( new CSetResolveReadiness( StayingPlayer, true ) );
        ASSERT_TRUE( PumpUntil( { &Host, Staying._pSession.get() },
                                [&] { return Staying._pSession->GetExecutedCount() > nBefore; }, 5.0 ) );

        for ( TMachine* pMachine : { &Game.Host(), &Staying } )
        {
            CSession& Session = *pMachine->_pSession;
            SCOPED_TRACE( Session.GetName().GetCharPtr() );
            EXPECT_EQ( Session.FindClient( nGone ), nullptr );
            EXPECT_EQ( Session.GetPeerSecret( nGone ), 0u );
            EXPECT_EQ( Session.GetPeerName( nGone ), CString( nGone ) );
            EXPECT_EQ( Session.GetSeatsOfClient( nGone ), nullptr );
            EXPECT_EQ( pMachine->World().GetClientOfPlayer( GonePlayer ), NO_CLIENT_ID );
            EXPECT_FALSE( pMachine->World().MaySpeakForPlayer( nGone, GonePlayer ) );
            if ( bRemoved )
            {
                EXPECT_FALSE( IsReady( *pMachine, GonePlayer ) );
            }
            EXPECT_TRUE( IsReady( *pMachine, StayingPlayer ) );
        }
        EXPECT_FALSE( Server.HasClient( nGone ) );
        CClientAddress Address;
        EXPECT_FALSE( Server.GetClientRecord( nGone, Address ) );
        TSeatSecret Key;
        EXPECT_FALSE( Server.GetClientSeatKey( nGone, Key ) );
        // The host still names the player it lost (among its latest losses),
        // and the client that stays takes over should the host go.
        EXPECT_EQ( Host.GetClientName( nGone ), GonePlayer );
        EXPECT_EQ( Server.GetDesignatedClient(), nStaying );
        // The one that stays keeps all of its record.
        const CClientRecord* pStaying = Host.FindClient( nStaying );
        ASSERT_NE( pStaying, nullptr );
        EXPECT_NE( pStaying->GetConnection(), nullptr );
        EXPECT_EQ( pStaying->GetName(), StayingPlayer );
        EXPECT_EQ( Game.Host().World().GetClientOfPlayer( StayingPlayer ), nStaying );
        EXPECT_EQ( Host.GetClients().size(), 2u ); // the host's own and the one that stays
    }
}
