#ifndef MORVANE_NETWORK_WIREFORMAT_H
#define MORVANE_NETWORK_WIREFORMAT_H

// The game network's wire format: two channels per connection (0 commands,
// 1 control messages), every packet reliable. A control message is two
// little-endian 32-bit words {type, value}; the game state, application
// messages and the display name travel on channel 1 as well.

#include "foundation/blob.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string>

constexpr int CHANNEL_COMMANDS = 0;
constexpr int CHANNEL_CONTROL = 1;
constexpr int CHANNEL_COUNT = 2;

constexpr int GAME_HOST_PORT = 1632;
constexpr int LOBBY_SERVER_PORT = 1634;

// Length of a control message, and of the header of the packets that start
// with one.
constexpr int CONTROL_MESSAGE_SIZE = 8;
// Longest display name a browsing client reads.
constexpr int MAX_DISPLAY_NAME = 255;
// Largest game state a client accepts.
constexpr int MAX_GAME_STATE_SIZE = 32 * 1024 * 1024;
// Longest piece of a payload sent in pieces.
constexpr int MAX_PIECE_SIZE = 60 * 1024;
// Largest application message a machine accepts.
constexpr int MAX_APPLICATION_MESSAGE_SIZE = 64 * 1024;

enum EControlMessage : std::uint32_t
{
    CONTROL_CLIENT_ID = 0,          // host -> joining client: its new client id
    CONTROL_TAKEOVER_ADDRESS = 1,   // host -> all: address of the designated next host
    CONTROL_PEER_ADDED = 2,         // host -> client(s): a client id in the session
    CONTROL_PEER_LOST = 3,          // host -> all: a client id whose connection ended
    CONTROL_TICK_RESET = 4,         // host -> joining client: the host's tick
    CONTROL_TICK = 5,               // host -> all: the host's tick, every eleventh update
    CONTROL_TAKEOVER_HOST = 7,      // host -> all: client id of the designated next host
    CONTROL_CONNECT_REQUEST = 8,    // client -> host: asks for admission
    CONTROL_REJOIN_REQUEST = 9,     // client -> new host: asks for re-admission with its old id, then its secret
    CONTROL_REJOIN_REFUSED = 11,    // host -> client: no rejoins now
    CONTROL_TYPE_QUERY = 12,        // client -> server: which session type
    CONTROL_TYPE_REPLY = 13,        // server -> client: the session type
    CONTROL_GAME_STATE = 14,        // host -> joining client: header, then the command log
    CONTROL_KICKED = 15,            // host -> all: a client id that was removed
    CONTROL_BANNED = 16,            // host -> refused peer
    CONTROL_APPLICATION = 17,       // server -> client: header, then a payload
    CONTROL_STATUS_REPLY = 19,      // host -> browser: status of the hosted game
    CONTROL_GAME_INFO_QUERY = 20,   // browser -> host: type, status and name, please
    CONTROL_VERSION_CHECK = 21,     // lobby listener -> client: compare the version just sent
    CONTROL_PIECE = 22,             // server -> client: header, then the next piece of a long payload
    CONTROL_REJOIN_SECRET = 23,     // host -> joining client: what proves it is the same after a take-over
    CONTROL_PEER_SECRETS = 24,      // host -> designated client: header, then (client id, secret) pairs
    CONTROL_SEAT_SECRET = 25,       // set-up host -> one client: header, then the secret that admits it to the game
    CONTROL_PASSWORD_CHALLENGE = 26,// host -> joining peer: header, then the game's salt and a fresh challenge
    CONTROL_PASSWORD_RESPONSE = 27, // joining peer -> host: header, then its nonce and its answer
    CONTROL_SEAT_KEY = 28,          // host -> admitted client: header, then the key of its seat at this host
    CONTROL_KEY_OFFER = 29,         // lobby client -> lobby: header, then its fresh key-exchange key
    CONTROL_KEY_REPLY = 30          // lobby -> client: header, then its long-term key, its fresh key, the signature
};

// Why a rejoin is refused: the value word of CONTROL_REJOIN_REFUSED.
enum ERejoinRefusal : std::uint32_t
{
    REJOIN_REFUSED_NOT_NOW = 0,
    // The machine carried out more of the lost host's commands than the new
    // host received: its game has gone where the others' never will.
    REJOIN_REFUSED_AHEAD = 1
};

// A connection request ({8, n}) may carry what admits the client: n bytes
// of its seat secret (0 or SEAT_SECRET_SIZE), then the seat key this host
// gave the machine when it was here before (SEAT_SECRET_SIZE bytes, or
// nothing); anything after that is ignored. The host gives every client it
// admits a seat key (CONTROL_SEAT_KEY): the one it brought, or a new one.
// A ban keeps out the banned client's seat key; only a client the host has
// no key of is banned by its address.
// A host without a password or seat secrets admits a bare request; a host
// with seat secrets refuses a request without one of them
// (CONTROL_REJOIN_REFUSED), compared in constant time. A host with a
// password answers each request with the game's salt and a fresh random
// challenge (CONTROL_PASSWORD_CHALLENGE); the joiner answers with a fresh
// random nonce of its own and its proof (CONTROL_PASSWORD_RESPONSE). The
// proof is a keyed hash of the challenge and the nonce under a key
// stretched again for these two (a light Argon2id, salted with both) from
// the game's key, which a slow password hash (Argon2id) derives from the
// password and the game's salt. No address goes into it, so a joiner
// behind a forwarding relay (any NAT or port forward) proves the password
// as well as one on the host's network. The password itself never crosses
// the network; an answer replayed to another challenge proves nothing; a
// fake host that always sends one salt and one challenge still pays, per
// guess and per answer it caught, the stretch salted with the joiner's
// nonce. Wrong answers from one address come at a slowing pace. Neither
// secret is ever sent on to others.
constexpr int JOIN_SALT_SIZE = 16;
constexpr int JOIN_CHALLENGE_SIZE = 32;
constexpr int JOIN_NONCE_SIZE = 32;
constexpr int JOIN_RESPONSE_SIZE = 32;
constexpr int JOIN_KEY_SIZE = 32;
typedef std::array<std::uint8_t, JOIN_RESPONSE_SIZE> TJoinResponse;
typedef std::array<std::uint8_t, JOIN_KEY_SIZE> TJoinKey;
typedef std::array<std::uint8_t, JOIN_NONCE_SIZE> TJoinNonce;
// The key of the password (UTF-8) for the salt: Argon2id at the strength
// of an interactive login. False when the hash could not run (out of
// memory).
bool DeriveJoinKey( const std::string& Password, const std::uint8_t* pSalt, TJoinKey& Key );
// The proof for the host's challenge and the joiner's nonce; nothing when
// the stretch could not run (out of memory).
std::optional<TJoinResponse> JoinPasswordResponse( const TJoinKey& Key, const std::uint8_t* pChallenge,
                                                   const std::uint8_t* pNonce );

struct TControlMessage
{
    std::uint32_t _nType;
    std::uint32_t _nValue;
};

// The 8 bytes of a control message.
void EncodeControlMessage( std::uint32_t nType, std::uint32_t nValue, std::uint8_t* pOut );
CBlob MakeControlMessage( std::uint32_t nType, std::uint32_t nValue );
// The type and value of a channel-1 packet; false when it is shorter than 8
// bytes.
bool DecodeControlMessage( const std::uint8_t* pData, std::size_t nSize, TControlMessage& Message );

#endif
