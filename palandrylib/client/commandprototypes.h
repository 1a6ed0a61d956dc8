#ifndef PALANDRY_CLIENT_COMMANDPROTOTYPES_H
#define PALANDRY_CLIENT_COMMANDPROTOTYPES_H

// Registers one prototype of every command the client sends or receives:
// the engine's chat and player-list commands, the game and negotiation
// commands, the setup commands and the lobby's commands. A command whose
// kind has no prototype cannot be read from the network and is dropped.
void RegisterClientCommandPrototypes();

#endif
