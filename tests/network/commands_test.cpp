/*
 * Covers the way of a command from its registered prototype through writing and reading to
 * execution, and the refusal of damaged input. Most tests write a command to bytes, read a new one
 * back and look at its fields or execute it. The session, chat buffer and player list are built
 * first and stay alive, because the command read back acts on those same objects and not on
 * copies. Prototypes and the record of executed test orders are shared by the whole process, so
 * they outlast a single test.
 */
#include "networktestsupport.h"

#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "network/messagehandler.h"

#include <cstring>

namespace
{
    // A command of a test vocabulary that records its executions by tag.
    class TTaggedOrder : public COrder
    {
    public:
        TTaggedOrder( int nType, int nTag ) : COrder( nType, false, MORVANE_HOST, 0 ), _nType( nType ), _nTag( nTag ) {}
        // Records the tick stamp and not _nTag: this class adds no writing of the tag, so an order
        // read from bytes could not bring it along.
        void Execute() override { Executed().push_back( GetTickStamp() ); }
        int GetType() const override { return _nType; }
        // Copies type and tag from the prototype and replaces only the session name. The caller
        // owns the result.
        COrder* Clone( const CString& SessionName ) const override
        {
            TTaggedOrder* pCopy = new TTaggedOrder( *this );
            pCopy->SetSessionName( SessionName );
            return pCopy;
        }
        bool IsValid() const override { return true; }
        // One list for the whole process, so a test has to clear it before it compares the
        // contents.
        static std::vector<int>& Executed()
        {
            static std::vector<int> Tags;
            return Tags;
        }

        int _nType;
        int _nTag;
    };

    constexpr int TEST_COMMAND = 9001;

    CBlob BinaryOf( const COrder& Order )
    {
        return WriteCommandToBlob( Order );
    }

    // Gives a new command that the caller must own, or null when the bytes are refused; pReason
    // then receives the cause.
    COrder* ReadBack( const CBlob& Data, const CString& SessionName, const char** pReason = nullptr )
    {
        return ReadCommandFromBytes( Data.GetData(), Data.GetSize(), SessionName, nullptr, pReason );
    }

    // The length comes from the string, so no terminating zero is added.
    CBlob Bytes( const std::string& Text )
    {
        CBlob Data;
        Data.Append( Text.data(), int( Text.size() ) );
        return Data;
    }
}

TEST_F( TNetworkFixture, RegistryFindsTheLatestPrototypeOfAnIdAndNothingForUnknownIds )
{
    RegisterCommandPrototype( new TTaggedOrder( TEST_COMMAND, 1 ) );
    RegisterCommandPrototype( new TTaggedOrder( TEST_COMMAND + 511, 2 ) );
    EXPECT_EQ( static_cast<TTaggedOrder*>( FindCommandPrototype( TEST_COMMAND ) )->_nTag, 1 );
    EXPECT_EQ( static_cast<TTaggedOrder*>( FindCommandPrototype( TEST_COMMAND + 511 ) )->_nTag, 2 );
    // A second registration under the same id wins: the lookup changes from tag 1 to tag 3. The
    // lookups before the last one are dereferenced unchecked, so a missing prototype would crash
    // the test instead of failing it.
    RegisterCommandPrototype( new TTaggedOrder( TEST_COMMAND, 3 ) );
    EXPECT_EQ( static_cast<TTaggedOrder*>( FindCommandPrototype( TEST_COMMAND ) )->_nTag, 3 );
    EXPECT_EQ( FindCommandPrototype( TEST_COMMAND + 1 ), nullptr );
}

TEST_F( TNetworkFixture, ACommandWritesItsBaseKeysAndTakesTheReadersSessionName )
{
    CIDSession Session( "S" );
    CChatBuffer Buffer( new CChatLines, "S" );
    CChatMessage Message( new CStandardChatMessage( "hi", "" ), &Buffer, "S" );
    const std::string Text = WriteCommandText( Message );
    // This message was never stamped, and 65535, the largest 16-bit value, is what it writes in
    // that case.
    EXPECT_NE( Text.find( "tickstamp=65535" ), std::string::npos ) << Text;
    EXPECT_NE( Text.find( "istargetasynchronous=no" ), std::string::npos ) << Text;
    // An empty sender name is left out.
    EXPECT_EQ( Text.find( "user" ), std::string::npos ) << Text;

    std::unique_ptr<COrder> pRead( ReadBack( BinaryOf( Message ), "S" ) );
    ASSERT_TRUE( pRead );
    EXPECT_EQ( pRead->GetSessionName(), CString( "S" ) );
    auto* pChat = dynamic_cast<CChatMessage*>( pRead.get() );
    ASSERT_TRUE( pChat && pChat->GetContent() );
    // The name left out in writing comes back as an empty string, so nothing is lost by omitting
    // it.
    EXPECT_EQ( pChat->GetContent()->GetUser(), CString() );
    EXPECT_TRUE( pRead->IsValid() );

    // A command that already has a session name keeps it.
    CChatMessage Named;
    Named.SetSessionName( "Other" );
    CIDSession Reader( "R" );
    // The text holds no session name, so only the parser's "R" could replace "Other". The blob
    // must outlive the parser, whose memory file works on its address.
    CBlob Data = Bytes( "tickstamp = 3" );
    CParser Parser( new CTextLexer( new CMemoryFile( &Data, false, FILE_MODE_TEXT ) ), "R" );
    Named.Read( Parser );
    EXPECT_EQ( Named.GetSessionName(), CString( "Other" ) );
    EXPECT_EQ( Named.GetTickStamp(), 3 );
}

TEST_F( TNetworkFixture, APacketsCommandCarriesItsSender )
{
    CIDSession Session( "S" );
    CChatBuffer Buffer( new CChatLines, "S" );
    CChatMessage Message( new CStandardChatMessage( "hi", "Ann" ), &Buffer, "S" );
    CCommandPacket Packet( new CBlob( BinaryOf( Message ) ), "S" );
    Packet.SetSender( 0x0100007F, 4321 );
    Packet.SetSenderId( 3 );
    std::unique_ptr<COrder> pRead( ReadCommandFromMemoryFile( Packet ) );
    ASSERT_TRUE( pRead );
    // The packet's sender address and port come out through the recipient getters of the command
    // read from it.
    EXPECT_EQ( pRead->GetRecipientAdress(), 0x0100007Fu );
    EXPECT_EQ( pRead->GetRecipientPort(), 4321 );
    EXPECT_EQ( pRead->GetSenderId(), 3 );
}

TEST_F( TNetworkFixture, OnlyExactlyOneKnownUndamagedCommandIsRead )
{
    CIDSession Session( "S" );
    CChatBuffer Buffer( new CChatLines, "S" );
    const CBlob Good = BinaryOf( CChatMessage( new CStandardChatMessage( "hello", "Ann" ), &Buffer, "S" ) );
    CBlob Twice = Good;
    // Two complete commands in a row: reading the first and ignoring the rest would be wrong,
    // since a packet holds exactly one.
    Twice.Append( Good.GetData(), Good.GetSize() );
    CBlob Trailing = Good;
    Trailing.AppendByte( 0x42 );
    CWriteToChatBuffer Unregistered( &Buffer, "x", "y", "S" );
    CBlob Unknown = BinaryOf( Unregistered );
    // Only the first byte is changed, so the refusal comes from the key and not from the length or
    // the rest of the data.
    Unknown.GetData()[0] = 0x7F; // no keyword
    CBlob Huge;
    {
        CWriter Writer( new CMemoryFile( &Huge, true, FILE_MODE_BINARY ) );
        Writer.WriteKey( KW_chatmessage );
        Writer.BeginBlock();
        Writer.WriteKey( KW_standardchatmessage );
        Writer.BeginBlock();
        // The key is written and its block closed at once, so the reader finds the end of the
        // block where a value should follow.
        Writer.WriteKey( KW_message );
        Writer.EndBlock();
        Writer.EndBlock();
    }
    // A 1 MB text where the message should be.
    CBlob Megabyte = Bytes( std::string( 1 << 20, 'a' ) );
    // A chat line that names no chat buffer.
    CBlob Untargeted;
    {
        CWriter Writer( new CMemoryFile( &Untargeted, true, FILE_MODE_BINARY ) );
        Writer.WriteKey( KW_writetochatbuffer );
        Writer.BeginBlock();
        Writer.WriteString( KW_chattext, "x" );
        Writer.EndBlock();
    }

    struct TCase
    {
        const char* _szName;
        CBlob _Data;
    };
    const TCase Cases[] = {
        { "empty", CBlob() },
        { "two commands", Twice },
        { "trailing byte", Trailing },
        { "unknown keyword", Unknown },
        { "key without value", Huge },
        { "one megabyte", Megabyte },
        { "no target", Untargeted },
    };
    for ( const TCase& Case : Cases )
    {
        // Reset for each case, so that a reason left from the previous case cannot satisfy the
        // check.
        const char* szReason = nullptr;
        std::unique_ptr<COrder> pOrder( ReadBack( Case._Data, "S", &szReason ) );
        EXPECT_FALSE( pOrder ) << Case._szName;
        EXPECT_NE( szReason, nullptr ) << Case._szName;
    }
    // Tries each proper prefix: for a command of 10 bytes, the lengths 1 to 9. Length 0 is the
    // "empty" case above.
    for ( int nLength = 1; nLength < Good.GetSize(); ++nLength )
    {
        std::unique_ptr<COrder> pOrder( ReadBack( Good.SubRange( 0, nLength ), "S" ) );
        EXPECT_FALSE( pOrder ) << "truncated to " << nLength;
    }
    // The uncut bytes must still be read; otherwise the refusals above would prove nothing.
    std::unique_ptr<COrder> pOrder( ReadBack( Good, "S" ) );
    EXPECT_TRUE( pOrder );
}

TEST_F( TNetworkFixture, ChatBufferAppendsLinesAndTellsListenersOfItsOwnCopy )
{
    CIDSession Session( "S" );
    CChatBuffer Buffer( new CChatLines, "S" );
    Buffer.SetVisibleLineCount( 2 );
    Buffer.AppendLine( "one" );
    EXPECT_EQ( Buffer.GetVisibleText(), CString( "one" ) );
    Buffer.AppendLine( "two" );
    Buffer.AppendLine( "three" );
    // With two visible lines the third pushes "one" out, and the remaining lines are joined by a
    // newline.
    EXPECT_EQ( Buffer.GetVisibleText(), CString( "two\nthree" ) );

    struct TListener : CChatBufferListener
    {
        // Keeps just the address, to compare identity. The buffer may free the message later, so
        // these pointers must not be followed once it overflows.
        void OnChatMessage( const CStandardChatMessage& Message ) override { _Seen.push_back( &Message ); }
        std::vector<const CStandardChatMessage*> _Seen;
    } First, Second;
    Buffer.GetListeners().AddListener( &First );
    Buffer.GetListeners().AddListener( &Second );
    Buffer.AddMessage( CStandardChatMessage( "hi", "Ann" ) );
    ASSERT_EQ( First._Seen.size(), 1u );
    EXPECT_EQ( First._Seen[0], Second._Seen[0] );
    // The argument of AddMessage was a temporary; the listeners get the address of the copy that
    // the buffer keeps.
    EXPECT_EQ( First._Seen[0], Buffer.GetMessages().back().get() );

    // The list is bounded; overflow and expiry free the oldest message.
    for ( int i = 0; i < MAX_CHAT_MESSAGES + 5; ++i )
        Buffer.AddMessage( CStandardChatMessage( CString( i ), "Ann" ) );
    // The loop adds five messages more than the limit, yet the list ends exactly at the limit.
    EXPECT_EQ( int( Buffer.GetMessages().size() ), MAX_CHAT_MESSAGES );
    // Expiry counts from this base: at 110.0 exactly 10 have passed, which is not enough, and at
    // 110.5 the limit is exceeded.
    Buffer.SetTimeBase( 100.0f );
    Buffer.Update( 110.0f );
    EXPECT_FALSE( Buffer.TakeExpired() ); // exactly the limit does not count
    Buffer.Update( 110.5f );
    EXPECT_TRUE( Buffer.TakeExpired() );
    // Asking clears the answer, so one expiry is reported once, and just one message has gone.
    EXPECT_FALSE( Buffer.TakeExpired() );
    EXPECT_EQ( int( Buffer.GetMessages().size() ), MAX_CHAT_MESSAGES - 1 );
    Buffer.ResetExpiry();
    // Counted from the old base of 100 this would be 15 and expire again; nothing expires because
    // the count has started anew.
    Buffer.Update( 115.0f );
    EXPECT_FALSE( Buffer.TakeExpired() );
}

TEST_F( TNetworkFixture, ChatTextAndNamesAreCut )
{
    // Must be longer than both limits, as the same string serves as text and as name, each cut to
    // its own length.
    const CString Long( std::string( 5000, 'x' ).c_str() );
    CStandardChatMessage Message( Long, Long );
    EXPECT_EQ( Message.GetMessage().GetLength(), MAX_CHAT_TEXT );
    EXPECT_EQ( Message.GetUser().GetLength(), MAX_CHAT_NAME );
}

TEST_F( TNetworkFixture, CoreCommandsCarryTheirFieldsThroughTheBinaryEncoding )
{
    CIDSession Session( "S" );
    CChatBuffer Buffer( new CChatLines, "S" );
    TPlayerList Players( "S" );

    std::unique_ptr<COrder> pLine( ReadBack( BinaryOf( CWriteToChatBuffer( &Buffer, "hi", "Host", "S" ) ), "S" ) );
    ASSERT_TRUE( pLine );
    pLine->Execute();
    // An empty user name is not treated as a missing one: the line still gets the "> " in front,
    // giving "> there".
    std::unique_ptr<COrder> pEmptyUser( ReadBack( BinaryOf( CWriteToChatBuffer( &Buffer, "there", "", "S" ) ), "S" ) );
    ASSERT_TRUE( pEmptyUser );
    pEmptyUser->Execute();
    EXPECT_EQ( Buffer.GetVisibleText(), CString( "Host> hi\n> there" ) );

    std::unique_ptr<COrder> pAdd( ReadBack( BinaryOf( CAddPlayer( "S", &Players, "Ann", 1 ) ), "S" ) );
    std::unique_ptr<COrder> pAddOther( ReadBack( BinaryOf( CAddPlayer( "S", &Players, "Bob", 2 ) ), "S" ) );
    ASSERT_TRUE( pAdd && pAddOther );
    pAdd->Execute();
    pAddOther->Execute();
    EXPECT_EQ( Players._Rows.size(), 2u );
    // Rows are found by player id and not by position: with two rows, index 2 is Bob, who was
    // added with id 2.
    EXPECT_EQ( Players._Rows[2], CString( "Bob" ) );
    std::unique_ptr<COrder> pRemove( ReadBack( BinaryOf( CRemovePlayer( "S", &Players, 2 ) ), "S" ) );
    // No row has id 9. Executing this must leave the list alone, so one row remains after both
    // removals.
    std::unique_ptr<COrder> pRemoveNobody( ReadBack( BinaryOf( CRemovePlayer( "S", &Players, 9 ) ), "S" ) );
    ASSERT_TRUE( pRemove && pRemoveNobody );
    pRemove->Execute();
    pRemoveNobody->Execute();
    EXPECT_EQ( Players._Rows.size(), 1u );

    // Only the host issues these three.
    EXPECT_TRUE( pLine->IsHostOnly() && pAdd->IsHostOnly() && pRemove->IsHostOnly() );
}

TEST_F( TNetworkFixture, MessageHandlerExecutesEachKnownPacketOnceInOrder )
{
    // Takes the place of any earlier prototype for this id, so the packets below turn into
    // recording orders.
    RegisterCommandPrototype( new TTaggedOrder( KW_keepalive, 0 ) );
    TTaggedOrder::Executed().clear();
    std::vector<std::unique_ptr<CCommandPacket>> Packets;
    // The tick stamp tells the copies apart.
    auto PacketOf = []( int nTick ) {
        TTaggedOrder Order( KW_keepalive, 0 );
        Order.SetTickStamp( std::uint16_t( nTick ) );
        return std::make_unique<CCommandPacket>( new CBlob( BinaryOf( Order ) ), "L" );
    };
    Packets.push_back( PacketOf( 5 ) );
    Packets.push_back( PacketOf( 6 ) );
    // Cannot be read as a command. It stands between good packets to show that the handler skips
    // it and still executes 7.
    Packets.push_back( std::make_unique<CCommandPacket>( new CBlob( Bytes( "junk" ) ), "L" ) );
    Packets.push_back( PacketOf( 7 ) );
    CMessageHandler Handler;
    Handler.ExecuteCommands( Packets );
    EXPECT_EQ( TTaggedOrder::Executed(), ( std::vector<int>{ 5, 6, 7 } ) );
    // The handler leaves the packets with the caller, the unreadable one included.
    EXPECT_EQ( Packets.size(), 4u );
    // An empty list is accepted and does nothing.
    Handler.ExecuteCommands( {} );
}
