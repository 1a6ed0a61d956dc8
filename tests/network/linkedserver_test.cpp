// Two sessions of one process joined by the linked transport.

#include "networktestsupport.h"

#include "network/aicommandlist.h"
#include "network/linkedserver.h"
#include "network/server.h"

namespace
{
    // Each pair builds its own lists and sessions, so a test starts already linked: the
    // constructor attaches both transports before the client connects.
    struct TLinkedPair
    {
        TLinkedPair()
            : _HostList( "LINKED" ), _ClientList( "LINKED" ),
              _Host( "LinkHost", "local", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion( "test" ) ),
              _Client( "LinkClient", "local", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion( "test" ) )
        {
            TRecordedOrder::Register();
            // The two calls are not symmetrical: the host gets both lists and true, the client
            // only its own list, a null and false.
            _Host.UseLinkedTransport( &_HostList, &_ClientList, true );
            _Client.UseLinkedTransport( &_ClientList, nullptr, false );
            _Client.Connect();
        }
        // One round, host first. A single round is enough for a command posted on the host to run
        // in the client as well; after a client's command the tests run two before checking.
        void UpdateBoth()
        {
            _Host.Update();
            _Client.Update();
        }
        // Both sessions record into one shared log, so this filters by session name and keeps the
        // order of execution.
        static std::vector<int> SendersIn( const std::string& Session )
        {
            std::vector<int> Senders;
            for ( const TRecordedOrder::TExecution& Execution : TRecordedOrder::Executions() )
                if ( Execution._Session == Session )
                    Senders.push_back( Execution._nSender );
            return Senders;
        }

        // The lists outlive the sessions' transports.
        CAICommandList _HostList, _ClientList;
        CSession _Host, _Client;
    };
}

TEST_F( TNetworkFixture, LinkedSessionsExecuteTheSameCommandsInTheHostsOrder )
{
    TLinkedPair Pair;
    EXPECT_TRUE( Pair._Host.IsHost() );
    EXPECT_FALSE( Pair._Client.IsHost() );
    EXPECT_EQ( Pair._Host.GetServerType(), SERVER_TYPE_LINKED );
    // The unchecked cast relies on the server type expected just above.
    const int nClient = static_cast<CLinkedServer*>( Pair._Host.GetServer() )->GetPartnerId();
    EXPECT_EQ( nClient, 2 );
    EXPECT_TRUE( Pair._Host.HasPeer( nClient ) );

    Pair._Client.PostOrder( new TRecordedOrder( 1 ) );
    Pair._Client.PostOrder( new TRecordedOrder( 2 ) );
    Pair._Host.PostOrder( new TRecordedOrder( 10 ) );
    // Nothing runs before the updates.
    EXPECT_TRUE( TRecordedOrder::Executions().empty() );
    Pair.UpdateBoth();
    Pair._Host.PostOrder( new TRecordedOrder( 11 ) );
    Pair._Client.PostOrder( new TRecordedOrder( 3 ) );
    Pair.UpdateBoth();
    Pair.UpdateBoth();

    // Commands 1 and 2 were posted before 10, yet 10 comes first: both sessions must follow the
    // host's sequence, not the order of posting.
    const std::vector<int> Order = { 10, 1, 2, 11, 3 };
    EXPECT_EQ( TRecordedOrder::NumbersIn( "LinkHost" ), Order );
    EXPECT_EQ( TRecordedOrder::NumbersIn( "LinkClient" ), Order );
    // Matches Order entry by entry: 10 and 11 come from the host, 1, 2 and 3 from the client.
    const std::vector<int> Senders = { HOST_CLIENT_ID, nClient, nClient, HOST_CLIENT_ID, nClient };
    EXPECT_EQ( TLinkedPair::SendersIn( "LinkHost" ), Senders );
    EXPECT_EQ( TLinkedPair::SendersIn( "LinkClient" ), Senders );
    EXPECT_EQ( Pair._Host.WriteGameState(), Pair._Client.WriteGameState() );
}

TEST_F( TNetworkFixture, TheLinkedHostRefusesWhatItRefusesFromANetworkClient )
{
    TLinkedPair Pair;
    struct TCase
    {
        const char* _szWhat;
        int _nNumber;
        bool _bHostOnly;
        // NO_CLIENT_ID makes no claim, so those cases are refused for another reason. 7 is neither
        // the host nor the partner.
        int _nClaimedSender;
    };
    const TCase Cases[] = {
        { "a host-only command", 1, true, NO_CLIENT_ID },
        { "a command claiming the host as its sender", 2, false, HOST_CLIENT_ID },
        { "a command claiming another client", 3, false, 7 },
        { "an invalid command", -1, false, NO_CLIENT_ID },
    };
    for ( const TCase& Case : Cases )
    {
        TRecordedOrder* pOrder = new TRecordedOrder( Case._nNumber, Case._bHostOnly );
        pOrder->SetSenderId( Case._nClaimedSender );
        Pair._Client.PostOrder( pOrder );
        Pair.UpdateBoth();
        Pair.UpdateBoth();
        // The log is shared and never cleared in the loop, so this covers both sessions and also
        // catches a command from an earlier case that runs late.
        EXPECT_TRUE( TRecordedOrder::Executions().empty() ) << Case._szWhat;
    }
    // The host may issue what its client may not.
    Pair._Host.PostOrder( new TRecordedOrder( 4, true ) );
    Pair.UpdateBoth();
    // Exactly 4 also means that none of the refused numbers turned up afterwards.
    EXPECT_EQ( TRecordedOrder::NumbersIn( "LinkClient" ), std::vector<int>{ 4 } );

    // A disconnected host takes nothing.
    Pair._Host.Disconnect();
    Pair._Client.PostOrder( new TRecordedOrder( 5 ) );
    Pair.UpdateBoth();
    // The 4 is left from before the disconnect; 5 must not join it.
    EXPECT_EQ( TRecordedOrder::NumbersIn( "LinkHost" ), std::vector<int>{ 4 } );
}
