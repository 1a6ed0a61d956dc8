/*
 * Fills the command prototypes by calling each module's own registration; RunClient frees the old
 * ones first, so a repeated run starts afresh.
 */
#include "client/commandprototypes.h"

#include "gamecommands/commands.h"
#include "gameentry/hostgamecommands.h"

#include "gameentry/hostgameuserlist.h"
#include "lobby/metaservercommand.h"
#include "network/order.h"

void RegisterClientCommandPrototypes()
{
    RegisterCommandPrototypes();
    RegisterGameCommandPrototypes();
    RegisterLobbyCommandPrototypes();
    RegisterHostGameCommandPrototypes();

    RegisterGameEntryCommandPrototypes();
}
