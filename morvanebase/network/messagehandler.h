#ifndef MORVANE_NETWORK_MESSAGEHANDLER_H
#define MORVANE_NETWORK_MESSAGEHANDLER_H

// Executes received command packets at once, without ticks or command log:
// the lobby server's way of running the lobby commands its listener
// received.

#include "network/order.h"

#include <memory>
#include <vector>

class CMessageHandler
{
public:
    // Reads and executes the command of every packet, front to back, and
    // deletes each command after it ran. A packet that holds no known
    // command is logged and skipped. The packets stay with the caller.
    void ExecuteCommands( const std::vector<std::unique_ptr<CCommandPacket>>& Packets );
};

#endif
