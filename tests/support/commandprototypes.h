#ifndef PALANDRY_TESTS_SUPPORT_COMMANDPROTOTYPES_H
#define PALANDRY_TESTS_SUPPORT_COMMANDPROTOTYPES_H

// The session registry and the prototypes of the network and game commands,
// which a session needs to read a command it is handed. Registers what is
// not registered yet, so it may be called again.

#include "foundation/keywordids.h"
#include "foundation/session.h"
#include "gamecommands/commands.h"
#include "network/order.h"

inline void PrepareCommandPrototypes()
{
    InitIDSessions();
    if ( !FindCommandPrototype( KW_chatmessage ) )
        RegisterCommandPrototypes();
    if ( !FindCommandPrototype( KW_createexpressioncommand ) )
        RegisterGameCommandPrototypes();
}

#endif
