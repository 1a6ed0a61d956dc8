/*
 * Drives CSession through its public calls and checks what its listeners, logs and buffers show
 * afterwards. Local sessions in one process stand for several players: an order posted to one is
 * run by each when its own Update is called, and lands in its executed log. WriteGameState turns
 * that log into a blob, which a client session takes with SetGameState and replays with
 * Synchronize once it has been put into SESSION_SYNCHRONISING. No test starts a host for its
 * client sessions, so the tests set states, ids and the loss of the host by hand.
 */
#include "networktestsupport.h"

#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "network/netendpoint.h"
#include "network/server.h"

#include <cstring>

namespace
{
    // The caller owns the session; the tests hold it in a unique_ptr, so that it goes at the end
    // of the test or, with reset(), in the middle of one.
    CSession* MakeLocal( const CString& Name )
    {
        return new CSession( Name, "DontUseThis", SESSION_MODE_LOCAL, 666, 32, 0, 0, CVersion( "" ) );
    }

    std::string WriteInfoText( const CSessionInfo& Info )
    {
        CBlob Blob;
        {
            // The inner scope destroys the writer before the blob is read, so the text does not
            // depend on when the writer hands over its last output.
            CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
            Info.WriteBlock( Writer );
        }
        return std::string( Blob.ToText( false ).GetCharPtr() );
    }
}

TEST_F( TNetworkFixture, SetStateNotifiesOnEnteringConnectedSynchronisingAndRemoved )
{
    std::unique_ptr<CSession> pSession( MakeLocal( "L" ) );
    TRecordingListener Listener;
    pSession->AddListener( &Listener );
    pSession->SetState( SESSION_CONNECTED ); // already connected: nothing
    pSession->SetState( SESSION_SYNCHRONISING );
    pSession->SetState( SESSION_CONNECTED );
    pSession->SetState( SESSION_REMOVED );
    pSession->SetState( SESSION_REMOVED );
    // Five calls give four codes: setting SESSION_CONNECTED again is silent, but a second
    // SESSION_REMOVED is reported again. A general "state unchanged, do nothing" check in SetState
    // would break this.
    EXPECT_EQ( Listener._Codes, ( std::vector<int>{ NOTIFY_SYNCHRONISING, NOTIFY_CONNECTED, NOTIFY_REMOVED, NOTIFY_REMOVED } ) );
}

TEST_F( TNetworkFixture, PeersAreRemovedWithTheirLossNotedAndBansNeedAKnownClient )
{
    std::unique_ptr<CSession> pSession( MakeLocal( "L" ) );
    // Id 2 goes in twice, because AddPeer does not filter duplicates.
    for ( int nId : { 1, 2, 3, 2 } )
        pSession->AddPeer( nId );
    // Removing an unknown id also returns 1, so the result does not tell whether a peer was found;
    // the untouched lost list does.
    EXPECT_EQ( pSession->RemovePeer( 7 ), 1 );
    EXPECT_TRUE( pSession->GetLostClients().empty() );
    EXPECT_EQ( pSession->RemovePeer( 2 ), 1 );
    EXPECT_EQ( pSession->GetPeerList(), ( std::vector<int>{ 1, 3 } ) );
    // One entry for each occurrence removed: { 1, 2, 3, 2 } without 2 leaves { 1, 3 } and notes 2
    // twice.
    EXPECT_EQ( pSession->GetLostClients(), ( std::vector<int>{ 2, 2 } ) );
    // Id 3 is in the peer list, but no client has connected under it. The ban must then leave
    // neither 0 nor 0xFFFFFFFF banned.
    pSession->BanClient( 3 );
    EXPECT_FALSE( pSession->IsBanned( 0 ) );
    EXPECT_FALSE( pSession->IsBanned( std::uint32_t( -1 ) ) );
}

TEST_F( TNetworkFixture, LocalSessionsEachExecuteEveryPostedCommandOnce )
{
    std::unique_ptr<CSession> pA( MakeLocal( "A" ) ), pB( MakeLocal( "B" ) );
    CChatBuffer BufferA( new CChatLines, "A" ), BufferB( new CChatLines, "B" );
    // Both orders are posted before either session updates, so a single Update of each has to run
    // both, in the order of posting.
    pA->PostOrder( new CChatMessage( new CStandardChatMessage( "one", "Ann" ), &BufferA, "A" ) );
    pB->PostOrder( new CChatMessage( new CStandardChatMessage( "two", "Bob" ), &BufferB, "B" ) );
    EXPECT_TRUE( pA->Update() );
    EXPECT_TRUE( pB->Update() );
    for ( CChatBuffer* pBuffer : { &BufferA, &BufferB } )
    {
        ASSERT_EQ( pBuffer->GetMessages().size(), 2u );
        EXPECT_EQ( pBuffer->GetMessages()[0]->GetMessage(), CString( "one" ) );
        EXPECT_EQ( pBuffer->GetMessages()[1]->GetMessage(), CString( "two" ) );
    }
    ASSERT_EQ( pB->GetExecutedOrders().size(), 2u );
    // The order "one" was posted under the name "A", yet B's log has it under "B": an executed
    // order carries the name of the session that ran it.
    EXPECT_EQ( pB->GetExecutedOrders()[0]->GetSessionName(), CString( "B" ) );
    EXPECT_EQ( pA->GetTick(), 1 );
}

TEST_F( TNetworkFixture, ALocalSessionThatGoesLeavesTheOthersServed )
{
    TRecordedOrder::Register();
    std::unique_ptr<CSession> pA( MakeLocal( "A" ) ), pB( MakeLocal( "B" ) ), pC( MakeLocal( "C" ) );
    // The session in the middle goes before anything is posted, so the orders must still pass
    // between the two on either side of it.
    pB.reset();
    pA->PostOrder( new TRecordedOrder( 1 ) );
    pC->PostOrder( new TRecordedOrder( 2 ) );
    pA->Update();
    pC->Update();
    EXPECT_EQ( TRecordedOrder::NumbersIn( "A" ), ( std::vector<int>{ 1, 2 } ) );
    EXPECT_EQ( TRecordedOrder::NumbersIn( "C" ), ( std::vector<int>{ 1, 2 } ) );
    EXPECT_TRUE( TRecordedOrder::NumbersIn( "B" ).empty() );
}

TEST_F( TNetworkFixture, NamedValuesTakeObjectsAndNumbersAndAreReplacedByName )
{
    std::unique_ptr<CSession> pSession( MakeLocal( "Named" ) );
    int nRepository = 0;
    pSession->SetNamedValue( "MapRepository", &nRepository );
    pSession->SetNamedValue( "Turns", 12 );
    // Same name, other integer type: the later value replaces the 12, so four calls leave three
    // names.
    pSession->SetNamedValue( "Turns", std::int64_t( 40 ) );
    pSession->SetNamedValue( "Zero", 0 );
    const CSymbolTable& Values = pSession->GetReaderObjects();
    EXPECT_EQ( Values.GetSize(), 3 );
    EXPECT_EQ( Values.Get( "MapRepository" ), &nRepository );
    EXPECT_EQ( reinterpret_cast<std::intptr_t>( Values.Get( "Turns" ) ), 40 );
    // Numbers are kept in the pointer itself, so a stored 0 looks like a null pointer. Only
    // Contains tells it from a name that was never set.
    EXPECT_TRUE( Values.Contains( "Zero" ) && Values.Get( "Zero" ) == nullptr );
}

TEST_F( TNetworkFixture, SessionDescriptionWritesSevenKeysInOrderAndReadsThemInAnyOrder )
{
    const CSessionInfo Default;
    EXPECT_EQ( WriteInfoText( Default ),
               "port=0\ntype=0\nstring_address=\"\"\nstatus=0\nsession_name=\"INVALID\"\naddress=0\nbasic_type=2\n" );
    EXPECT_EQ( Default.GetDisplayName(), CString( "NO_GAME" ) );

    // The keys come in another order than they are written, with a name without quotes, and the
    // unknown key stands last, so the seven before it must keep their values.
    const char* szText = "basic_type=1 address=16777343 session_name=G status=3 string_address=\"h\" type=3 port=1632 extra=1";
    CBlob Data;
    Data.Append( szText, int( std::strlen( szText ) ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Data, false, FILE_MODE_TEXT ) ), "" );
    CSessionInfo Read;
    Read.Read( Parser );
    EXPECT_EQ( Parser.GetNoOfErrors(), 1 ); // "extra" is unexpected
    EXPECT_EQ( Read.GetBasicType(), 1 );
    EXPECT_EQ( Read.GetAddress(), 16777343u );
    EXPECT_EQ( Read.GetSessionName(), CString( "G" ) );
    EXPECT_EQ( Read.GetStatus(), 3 );
    EXPECT_EQ( Read.GetHostName(), CString( "h" ) );
    EXPECT_EQ( Read.GetType(), 3 );
    EXPECT_EQ( Read.GetPort(), 1632 );
    // The display name is not among the seven keys, so reading leaves it at its default although
    // the session name is now "G".
    EXPECT_EQ( Read.GetDisplayName(), CString( "NO_GAME" ) );
}

TEST_F( TNetworkFixture, ADescriptionOfUnknownTypeGivesAFailedSession )
{
    // The 7 stands in the place of the basic type, where other descriptions have a SESSION_MODE
    // value.
    const CSessionInfo Info( "U", "127.0.0.1", TestPort(), "Game", 0, 0, 7, 1, CVersion() );
    EXPECT_FALSE( Info.HasKnownBasicType() );
    CSession Session( Info );
    TRecordingListener Listener;
    Session.AddListener( &Listener );
    // The failure is reported from Update and not from the constructor, so a listener added after
    // construction still hears of it.
    EXPECT_FALSE( Session.Update() );
    EXPECT_EQ( Listener._Codes, std::vector<int>{ NOTIFY_CONNECTION_FAILED } );
}

TEST_F( TNetworkFixture, ReplayRunsTheSnapshotThenLaterCommandsAndServesTheSessionEveryFifthCommand )
{
    std::unique_ptr<CSession> pSource( MakeLocal( "Source" ) );
    CChatBuffer SourceBuffer( new CChatLines, "Source" );
    for ( int i = 0; i < 12; ++i )
        pSource->PostOrder( new CChatMessage( new CStandardChatMessage( CString( i ), "Ann" ), &SourceBuffer, "Source" ) );
    pSource->Update();
    ASSERT_EQ( pSource->GetExecutedOrders().size(), 12u );

    // A client that has received the game state but is not connected.
    CSession Joiner( ClientDescription( "Joiner", TestPort() ) );
    CChatBuffer JoinerBuffer( new CChatLines, "Joiner" );
    Joiner.Synchronize(); // no state yet: nothing happens
    EXPECT_EQ( Joiner.GetExecutedOrders().size(), 0u );
    Joiner.SetGameState( pSource->WriteGameState() );
    // Put straight into the server's queue, this stands for a command that arrived after the
    // snapshot was taken; it must run after the twelve in it.
    Joiner.GetServer()->GetAsynchronousOrders().emplace_back(
        new CChatMessage( new CStandardChatMessage( "later", "Bob" ), &JoinerBuffer, "Joiner" ) );
    Joiner.SetState( SESSION_SYNCHRONISING );
    Joiner.Synchronize();
    EXPECT_EQ( Joiner.GetState(), SESSION_CONNECTED );
    // Thirteen commands hold only two full fives, yet four updates are expected, so the count is
    // not simply the commands divided by five.
    EXPECT_EQ( Joiner.GetReplayUpdateCount(), 4 );
    ASSERT_EQ( JoinerBuffer.GetMessages().size(), 13u );
    EXPECT_EQ( JoinerBuffer.GetMessages()[0]->GetMessage(), CString( "0" ) );
    EXPECT_EQ( JoinerBuffer.GetMessages()[11]->GetMessage(), CString( "11" ) );
    EXPECT_EQ( JoinerBuffer.GetMessages()[12]->GetMessage(), CString( "later" ) );
}

TEST_F( TNetworkFixture, ReplayDropsCommandsThatDoNotReadAndKeepsThoseForObjectsItLacks )
{
    CSession Joiner( ClientDescription( "Joiner", TestPort() ) );
    CChatBuffer JoinerBuffer( new CChatLines, "Joiner" );
    CBlob State;
    {
        // The state is written by hand in binary mode, as a command list block with three entries,
        // to hold lines that a session's own log would not give.
        CWriter Writer( new CMemoryFile( &State, true, FILE_MODE_BINARY ) );
        Writer.WriteKey( KW_commandlist );
        Writer.BeginBlock();
        // A line for a chat this machine does not have (yet).
        Writer.WriteKey( KW_writetochatbuffer );
        Writer.BeginBlock();
        Writer.WriteKey( KW_chatbuffer );
        Writer.BeginBlock();
        // An id that no buffer in this test was given.
        Writer.WriteIDFields( CID( 7, 999 ) );
        Writer.EndBlock();
        Writer.WriteString( KW_chattext, "elsewhere" );
        Writer.EndBlock();
        // A line for no chat at all.
        Writer.WriteKey( KW_writetochatbuffer );
        Writer.BeginBlock();
        Writer.WriteString( KW_chattext, "nowhere" );
        Writer.EndBlock();
        Writer.WriteObject( KW_writetochatbuffer, CWriteToChatBuffer( &JoinerBuffer, "here", "Ann", "Joiner" ) );
        Writer.EndBlock();
    }
    // Nothing asserts (the guard fails the test on an assertion): the state
    // came from another machine.
    Joiner.SetGameState( std::move( State ) );
    // The state must be set before this, and both before Synchronize, which does the replay.
    Joiner.SetState( SESSION_SYNCHRONISING );
    Joiner.Synchronize();
    EXPECT_EQ( JoinerBuffer.GetVisibleText(), CString( "Ann> here" ) );
    // The line for the missing chat is kept for the next joiner, as it came.
    EXPECT_EQ( Joiner.GetExecutedOrders().size(), 2u );
    CSession Next( ClientDescription( "Next", TestPort() ) );
    CChatBuffer NextBuffer( new CChatLines, "Next" );
    // A second pass through writing and reading: the kept line must survive although Joiner never
    // found its chat. Of the three lines written, only the one naming no chat is dropped, which
    // leaves two in both logs.
    Next.SetGameState( Joiner.WriteGameState() );
    Next.SetState( SESSION_SYNCHRONISING );
    Next.Synchronize();
    EXPECT_EQ( NextBuffer.GetVisibleText(), CString( "Ann> here" ) );
    EXPECT_EQ( Next.GetExecutedOrders().size(), 2u );
}

TEST_F( TNetworkFixture, AnEmptyLogGivesAnEmptyGameState )
{
    std::unique_ptr<CSession> pSession( MakeLocal( "L" ) );
    // No orders means no bytes at all, not an empty command list block.
    EXPECT_EQ( pSession->WriteGameState().GetSize(), 0 );
}

TEST_F( TNetworkFixture, WithoutTakeOverALostHostIsReportedAsSuch )
{
    CSession Session( ClientDescription( "C", TestPort() ) );
    TRecordingListener Listener;
    // Added before SESSION_CONNECTED is set, so the expected codes begin with NOTIFY_CONNECTED;
    // the next test adds its listener afterwards and does not see that code.
    Session.AddListener( &Listener );
    Session.DisableHostTakeOver();
    Session.SetState( SESSION_CONNECTED );
    Session.SetServerLost();
    Session.Update();
    EXPECT_EQ( Listener._Codes, ( std::vector<int>{ NOTIFY_CONNECTED, NOTIFY_SERVER_LOST, NOTIFY_TAKE_OVER_FAILED } ) );
}

TEST_F( TNetworkFixture, ADesignatedHostWithoutPeersHostsAtOnce )
{
    CSession Session( ClientDescription( "C", TestPort() ) );
    // Id, take-over value and designation are all in place before the host is lost, so that the
    // one Update below can finish the take-over.
    Session.SetClientId( 2 );
    Session.SetTakeOverValue( AddressFromText( "127.0.0.1" ) );
    Session.SetDesignatedHost();
    Session.SetState( SESSION_CONNECTED );
    TRecordingListener Listener;
    Session.AddListener( &Listener );
    Session.SetServerLost();
    Session.Update();
    EXPECT_TRUE( Session.IsHost() );
    EXPECT_EQ( Session.GetState(), SESSION_CONNECTED );
    // The host that was lost is noted as lost, like any machine that
    // leaves, once the take-over is done.
    EXPECT_EQ( Listener._Codes, ( std::vector<int>{ NOTIFY_SERVER_LOST, NOTIFY_TAKING_OVER, NOTIFY_CLIENTS_LOST } ) );
    // The new host lists itself as the only peer and keeps its id 2; it does not take over
    // HOST_CLIENT_ID, which is noted as lost. Code that looks for the host must therefore ask
    // GetHostId.
    EXPECT_EQ( Session.GetPeerList(), std::vector<int>{ 2 } );
    EXPECT_EQ( Session.GetLostClients(), std::vector<int>{ HOST_CLIENT_ID } );
    EXPECT_EQ( Session.GetHostId(), 2 );
}
