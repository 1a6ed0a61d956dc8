#ifndef MORVANE_LOBBY_LOBBYIDS_H
#define MORVANE_LOBBY_LOBBYIDS_H

// The fixed identifiers under which the lobby server application and the
// client's reply receivers register in their session, so that a command can
// find them without carrying a reference.

#include "foundation/id.h"

inline constexpr CID METASERVER_APPLICATION_ID( 23, 25 );
inline constexpr CID MESSAGE_HANDLER_ID( 26, 26 );
inline constexpr CID CHANNEL_HANDLER_ID( 27, 27 );
inline constexpr CID GAMELIST_HANDLER_ID( 27, 28 );
inline constexpr CID METASERVER_SCREEN_ID( 27, 29 );
inline constexpr CID HOSTGAME_SCREEN_ID( 27, 30 );
inline constexpr CID METASERVER_ADMIN_ID( 27, 31 );
inline constexpr CID MOTD_HANDLER_ID( 27, 32 );
inline constexpr CID MYGAMES_HANDLER_ID( 27, 33 );
inline constexpr CID LADDER_HANDLER_ID( 27, 34 );

// The lobby server's session.
inline constexpr const char* METASERVER_SESSION_NAME = "METASESSION";

#endif
