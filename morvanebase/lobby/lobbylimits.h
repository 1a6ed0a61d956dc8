#ifndef MORVANE_LOBBY_LOBBYLIMITS_H
#define MORVANE_LOBBY_LOBBYLIMITS_H

// What the lobby server accepts from its clients, so that no client can make
// it keep or send more than a lobby needs.

// Longest user, channel or game name, in text units.
constexpr int LOBBY_MAX_NAME_LENGTH = 64;
// Longest password (account, channel or game).
constexpr int LOBBY_MAX_PASSWORD_LENGTH = 256;
// Shortest account password the operator may give.
constexpr int LOBBY_MIN_PASSWORD_LENGTH = 8;
// Longest chat line and message of the day; longer ones are cut.
constexpr int LOBBY_MAX_CHAT_LENGTH = 1000;
constexpr int LOBBY_MAX_MOTD_LENGTH = 4000;
// Channels that users may make beside the channels of the definition file.
constexpr int LOBBY_MAX_USER_CHANNELS = 1000;
// Rows of one page of the ladder: a client asks for the page it shows.
constexpr int LOBBY_LADDER_PAGE_ROWS = 100;
// Stored text (Base64) of one creator's games in all: a launch or an update
// of a game that would pass it is not stored.
constexpr long long LOBBY_MAX_STORED_TEXT_PER_CREATOR = 16LL * 1024 * 1024;
// Seconds without an authenticated request after which a user is logged out.
constexpr int LOBBY_IDLE_LOGOUT_SECONDS = 30;

#endif
