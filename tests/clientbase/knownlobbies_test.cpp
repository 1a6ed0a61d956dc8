// The lobbies a player visited and their keys: the first visit remembers,
// a changed key is refused, and each host and port is a lobby of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "clientbase/knownlobbies.h"
#include "scratchpath.h"

TEST( KnownLobbies, TheFirstVisitRemembersTheKeyAndAnotherKeyLaterIsRefused )
{
    const std::string Saved = CKnownLobbies::FileName;
    CKnownLobbies::FileName = UniqueScratchPath( "known_lobbies.txt" ).string();
    TServerKey Key{};
    Key.fill( 7 );
    TServerKey Other = Key;
    Other[ 31 ] = 8;
    struct
    {
        const char* pHost;
        int nPort;
        const TServerKey& Key;
        CKnownLobbies::EResult eResult;
    } const CASES[] = {
        { "lobby.example", 1634, Key, CKnownLobbies::LOBBY_KEY_NEW },
        { "lobby.example", 1634, Key, CKnownLobbies::LOBBY_KEY_KNOWN },
        // Host names ignore the case of their letters.
        { "LOBBY.example", 1634, Other, CKnownLobbies::LOBBY_KEY_CHANGED },
        // The changed key is not learnt: the next visit is refused as well.
        { "lobby.example", 1634, Other, CKnownLobbies::LOBBY_KEY_CHANGED },
        { "lobby.example", 1634, Key, CKnownLobbies::LOBBY_KEY_KNOWN },
        // Another port or host is another lobby.
        { "lobby.example", 2634, Other, CKnownLobbies::LOBBY_KEY_NEW },
        { "127.0.0.1", 1634, Other, CKnownLobbies::LOBBY_KEY_NEW },
    };
    for ( const auto& Case : CASES )
        EXPECT_EQ( CKnownLobbies::Check( CString( Case.pHost ), Case.nPort, Case.Key ), Case.eResult )
            << Case.pHost << ":" << Case.nPort;
    // The player's way out: the lobby's line removed, the new key is learnt.
    {
        std::ofstream( CKnownLobbies::FileName ) << "# edited by hand\n";
    }
    bool bChanged = true;
    EXPECT_TRUE( CKnownLobbies::MakeCheck( CString( "lobby.example" ), 1634, &bChanged )( Other ) );
    EXPECT_FALSE( bChanged );
    EXPECT_FALSE( CKnownLobbies::MakeCheck( CString( "lobby.example" ), 1634, &bChanged )( Key ) );
    EXPECT_TRUE( bChanged );
    std::filesystem::remove( CKnownLobbies::FileName );
    CKnownLobbies::FileName = Saved;
}
