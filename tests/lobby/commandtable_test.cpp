// The lobby's commands as the server and the client learn them from the one
// table: every command is registered, and a client may send exactly the
// commands that the server runs.

#include <gtest/gtest.h>

#include "foundation/keywordids.h"
#include "lobby/metaservercommand.h"
#include "network/order.h"

TEST( LobbyCommands, ARequestIsACommandTheServerRunsAndEveryOtherIsRefused )
{
    if ( !FindCommandPrototype( KW_requestlogin ) )
        RegisterLobbyCommandPrototypes();
    int nRequests = 0, nReplies = 0;
    for ( int nType = 0; nType < 1024; ++nType )
    {
        COrder* pPrototype = FindCommandPrototype( nType );
        const bool bRequest = dynamic_cast<CMetaserverCommand*>( pPrototype ) != nullptr;
        const bool bReply = dynamic_cast<CMetaserverReply*>( pPrototype ) != nullptr;
        EXPECT_EQ( IsLobbyRequest( nType ), bRequest ) << nType;
        if ( bRequest || bReply )
        {
            EXPECT_EQ( pPrototype->GetType(), nType );
        }
        nRequests += bRequest;
        nReplies += bReply;
    }
    // Logins, lists, chat, games and their results, the ladder's and the
    // administrators' requests; and the server's answers to them.
    EXPECT_EQ( nRequests, 16 );
    EXPECT_EQ( nReplies, 12 );
}
