#ifndef PALANDRY_GAMECOMMANDS_LOBBYGAMERECORD_H
#define PALANDRY_GAMECOMMANDS_LOBBYGAMERECORD_H

// A match of a lobby game carries the lobby's record of that game (its
// `game` block: the identity the lobby's commands name, the creator, the
// players). The rules keep the record without knowing the lobby; this hands
// them the lobby's record type, so that a match read from a save or from the
// network keeps its record. Installed with the game's command prototypes;
// installing again changes nothing.

class CHostedGameRecord;
class Match;

void InstallLobbyGameRecords();

// The match's lobby record, or null when it belongs to no lobby game.
CHostedGameRecord* LobbyGameRecordOf( const Match& Game );

#endif
