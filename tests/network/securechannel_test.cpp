// The lobby's encrypted channel: the exchange proves the server's long-term
// key, and a sealed packet opens only once, in order, with its own keys.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "network/securechannel.h"
#include "scratchpath.h"

namespace
{
struct CExchanged
{
    CSecureChannel Client;
    CSecureChannel Server;
    TServerKey Seen{};
    bool bDone = false;
};

CExchanged ExchangeKeys( const CServerIdentity& Identity )
{
    CExchanged Result;
    CKeyExchange Exchange;
    std::vector<std::uint8_t> Reply;
    if ( !CSecureChannel::Answer( Identity, Exchange.GetOffer().data(), Exchange.GetOffer().size(), Reply,
                                  Result.Server ) )
        return Result;
    Result.bDone = Exchange.Finish( Reply.data(), Reply.size(), Result.Seen, Result.Client );
    return Result;
}

std::vector<std::uint8_t> SealTest( const std::string& Text )
{
    return std::vector<std::uint8_t>( Text.begin(), Text.end() );
}
}

TEST( SecureChannel, TheExchangeProvesTheServersKeyAndEachPacketOpensOnceInOrder )
{
    const CServerIdentity Identity = CServerIdentity::Generate();
    CExchanged Pair = ExchangeKeys( Identity );
    ASSERT_TRUE( Pair.bDone );
    EXPECT_EQ( Pair.Seen, Identity.GetPublicKey() );

    std::vector<std::uint8_t> First, Second, Opened;
    ASSERT_TRUE( Pair.Client.Seal( SealTest( "requestlogin anna secret" ).data(), 24, First ) );
    ASSERT_TRUE( Pair.Client.Seal( SealTest( "keepalive" ).data(), 9, Second ) );
    // Nothing of the content shows.
    const std::string Wire( First.begin(), First.end() );
    EXPECT_EQ( Wire.find( "secret" ), std::string::npos );
    // The second before the first: refused, and the first still opens.
    EXPECT_FALSE( Pair.Server.Open( Second.data(), Second.size(), Opened ) );
    ASSERT_TRUE( Pair.Server.Open( First.data(), First.size(), Opened ) );
    EXPECT_EQ( std::string( Opened.begin(), Opened.end() ), "requestlogin anna secret" );
    // A replay of the first, a changed byte, a packet cut short.
    EXPECT_FALSE( Pair.Server.Open( First.data(), First.size(), Opened ) );
    std::vector<std::uint8_t> Changed = Second;
    Changed.back() ^= 1;
    EXPECT_FALSE( Pair.Server.Open( Changed.data(), Changed.size(), Opened ) );
    EXPECT_FALSE( Pair.Server.Open( Second.data(), 10, Opened ) );
    ASSERT_TRUE( Pair.Server.Open( Second.data(), Second.size(), Opened ) );

    // The other way has keys of its own: the client's packet does not come
    // back as the server's.
    std::vector<std::uint8_t> Reply;
    ASSERT_TRUE( Pair.Server.Seal( SealTest( "ticket" ).data(), 6, Reply ) );
    std::vector<std::uint8_t> Echo;
    ASSERT_TRUE( Pair.Client.Seal( SealTest( "ticket" ).data(), 6, Echo ) );
    EXPECT_FALSE( Pair.Client.Open( Echo.data(), Echo.size(), Opened ) );
    ASSERT_TRUE( Pair.Client.Open( Reply.data(), Reply.size(), Opened ) );
    EXPECT_EQ( std::string( Opened.begin(), Opened.end() ), "ticket" );

    // Another connection's keys open nothing of this one.
    CExchanged Other = ExchangeKeys( Identity );
    ASSERT_TRUE( Other.bDone );
    std::vector<std::uint8_t> Third;
    ASSERT_TRUE( Pair.Client.Seal( SealTest( "x" ).data(), 1, Third ) );
    EXPECT_FALSE( Other.Server.Open( Third.data(), Third.size(), Opened ) );
    // Nothing is sealed or opened before an exchange.
    CSecureChannel Closed;
    EXPECT_FALSE( Closed.Seal( Third.data(), Third.size(), Reply ) );
    EXPECT_FALSE( Closed.Open( Third.data(), Third.size(), Opened ) );
}

TEST( SecureChannel, AReplyThatIsNotSignedByTheKeyItNamesIsRefused )
{
    const CServerIdentity Lobby = CServerIdentity::Generate();
    const CServerIdentity Impostor = CServerIdentity::Generate();
    CKeyExchange Client;
    CSecureChannel Server;
    std::vector<std::uint8_t> Reply;
    ASSERT_TRUE( CSecureChannel::Answer( Impostor, Client.GetOffer().data(), Client.GetOffer().size(), Reply, Server ) );
    ASSERT_EQ( Reply.size(), std::size_t( KEY_REPLY_SIZE ) );
    TServerKey Seen{};
    CSecureChannel Channel;
    // The impostor's reply claiming the lobby's key.
    std::vector<std::uint8_t> Claimed = Reply;
    std::copy( Lobby.GetPublicKey().begin(), Lobby.GetPublicKey().end(), Claimed.begin() );
    EXPECT_FALSE( Client.Finish( Claimed.data(), Claimed.size(), Seen, Channel ) );
    // A reply made for another client's offer (a replayed exchange).
    CKeyExchange Earlier;
    std::vector<std::uint8_t> Replayed;
    CSecureChannel Unused;
    ASSERT_TRUE( CSecureChannel::Answer( Lobby, Earlier.GetOffer().data(), Earlier.GetOffer().size(), Replayed, Unused ) );
    EXPECT_FALSE( Client.Finish( Replayed.data(), Replayed.size(), Seen, Channel ) );
    // Short and malformed offers and replies.
    EXPECT_FALSE( Client.Finish( Reply.data(), Reply.size() - 1, Seen, Channel ) );
    EXPECT_FALSE( CSecureChannel::Answer( Lobby, Client.GetOffer().data(), 31, Replayed, Unused ) );
    EXPECT_FALSE( Channel.IsOpen() );
    // The impostor's own key is proven, for the caller to refuse.
    EXPECT_TRUE( Client.Finish( Reply.data(), Reply.size(), Seen, Channel ) );
    EXPECT_EQ( Seen, Impostor.GetPublicKey() );
}

TEST( SecureChannel, TheServersKeyFileIsMadeOnceForItsOwnerAndRefusedWhenItIsNoKey )
{
    const std::filesystem::path Folder = UniqueScratchPath( "key" );
    std::filesystem::create_directories( Folder );
    const std::string FileName = ( Folder / "lobby.key" ).string();
    std::string Error;
    const std::optional<CServerIdentity> Made = CServerIdentity::LoadOrCreate( FileName, Error );
    ASSERT_TRUE( Made ) << Error;
    struct stat Status{};
    ASSERT_EQ( ::stat( FileName.c_str(), &Status ), 0 );
    EXPECT_EQ( Status.st_mode & 0777, 0600u );
    const std::optional<CServerIdentity> Again = CServerIdentity::LoadOrCreate( FileName, Error );
    ASSERT_TRUE( Again );
    EXPECT_EQ( Again->GetPublicKey(), Made->GetPublicKey() );
    // The key's text reads back; other text is no key.
    EXPECT_EQ( ServerKeyFromText( ServerKeyToText( Made->GetPublicKey() ) ), Made->GetPublicKey() );
    EXPECT_FALSE( ServerKeyFromText( "00" ) );
    EXPECT_FALSE( ServerKeyFromText( std::string( 64, 'g' ) ) );

    const std::string Garbage = ( Folder / "garbage.key" ).string();
    std::ofstream( Garbage ) << "palandry-lobby-key 1\nnot hex\n";
    EXPECT_FALSE( CServerIdentity::LoadOrCreate( Garbage, Error ) );
    EXPECT_NE( Error.find( "garbage.key" ), std::string::npos );
    EXPECT_FALSE( CServerIdentity::LoadOrCreate( ( Folder / "no folder" / "lobby.key" ).string(), Error ) );
    std::filesystem::remove_all( Folder );
}
