/*
 * Reads each packet into a command and executes it before the next packet is read, so a command
 * can build on what those before it did.
 */
#include "network/messagehandler.h"

#include "foundation/log.h"

void CMessageHandler::ExecuteCommands( const std::vector<std::unique_ptr<CCommandPacket>>& Packets )
{
    for ( const std::unique_ptr<CCommandPacket>& pPacket : Packets )
    {
        std::unique_ptr<COrder> pCommand( ReadCommandFromMemoryFile( *pPacket ) );
        if ( !pCommand )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a packet without a known command from client "
                                               << pPacket->GetSenderId();
            continue;
        }
        pCommand->Execute();
    }
}
