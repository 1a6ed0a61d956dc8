/*
 * Sends a joining peer up to two application messages, first the human players and then the
 * session configuration, each written into a blob of its own.
 */
#include "mapscreen/newcomerbriefing.h"

#include <ostream>
#include <vector>

#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "network/session.h"
#include "network/sessioninfo.h"

void BriefNewcomer( CSession& Session, const Match& Game, int nPeer )
{
    // Participants without a player and those played by the computer are left out; if nobody
    // remains, the first message is not sent.
    std::vector<TPlayer*> People;
    for ( TParticipant* pParticipant : Game.GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() != PLAYERTYPE_COMPUTER )
            People.push_back( pParticipant->GetPlayer() );
    // One try spans both messages: a CException raised over the player list also keeps the
    // configuration from going out.
    try
    {
        if ( !People.empty() )
        {
            CBlob Players;
            {
                // The writer's scope closes before the send, so whatever it completes on
                // destruction is already in Players.
                CWriter Writer( new CMemoryFile( &Players, true, FILE_MODE_BINARY ) );
                Writer.WriteKey( KW_playerlist );
                Writer.BeginBlock();
                for ( TPlayer* pPlayer : People )
                    Writer.WriteObject( KW_player, *pPlayer );
                Writer.EndBlock();
            }
            Session.SendApplicationMessage( Players, nPeer );
        }
        CBlob Configuration;
        {
            CWriter Writer( new CMemoryFile( &Configuration, true, FILE_MODE_BINARY ) );
            Writer.WriteObject( KW_session_configuration, Session.GetSessionInfo() );
        }
        Session.SendApplicationMessage( Configuration, nPeer );
    }
    catch ( const CException& Error )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
    }
}
