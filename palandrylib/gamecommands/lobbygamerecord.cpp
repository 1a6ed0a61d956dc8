/*
 * Installs a creator that builds a CHostedGameRecord for the `game` keyword when a match document
 * is read, and fetches that record back from a match by its type.
 */
#include "gamecommands/lobbygamerecord.h"

#include "adjudication/match.h"
#include "foundation/keywordids.h"
#include "foundation/persistent.h"
#include "lobby/hostedgamerecord.h"

namespace
{
class CLobbyGameRecordCreator : public CCreator
{
public:
    CPersistent* Create( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_game )
            return new CHostedGameRecord();
        return CCreator::Create( Parser, nKey );
    }
};
}

void InstallLobbyGameRecords()
{
    // Static because its address is handed out and must stay valid after this call; a second call
    // passes the same object.
    static CLobbyGameRecordCreator s_Creator;
    CMatchDocument::SetGameRecordCreator( &s_Creator );
}

CHostedGameRecord* LobbyGameRecordOf( const Match& Game )
{
    return Game.GetGameRecordAs<CHostedGameRecord>();
}
