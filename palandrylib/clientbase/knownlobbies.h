#ifndef PALANDRY_CLIENTBASE_KNOWNLOBBIES_H
#define PALANDRY_CLIENTBASE_KNOWNLOBBIES_H

// The lobbies this player has visited and the key each proved, as SSH keeps
// its known hosts: the first visit to a host and port remembers its key, and
// a later visit whose key differs is refused, since someone between the
// player and the lobby may be pretending to be it. The file has one line per
// lobby, "HOST:PORT KEY"; a player whose friend really changed the lobby's
// key removes that line.

#include <string>

#include "foundation/string.h"
#include "network/securechannel.h"

class CKnownLobbies
{
public:
    enum EResult
    {
        LOBBY_KEY_KNOWN,   // the key seen before
        LOBBY_KEY_NEW,     // a first visit: the key is remembered now
        LOBBY_KEY_CHANGED  // another key than before: refuse
    };
    // The file, beside settings.txt.
    static std::string FileName;
    static constexpr const char* DEFAULT_FILE_NAME = "known_lobbies.txt";

    static EResult Check( const CString& Host, int nPort, const TServerKey& Key );
    // The check a lobby connection makes: true for a known or new key;
    // bChanged is set when the key differs from the one remembered.
    static TServerKeyCheck MakeCheck( const CString& Host, int nPort, bool* pChanged );
};

#endif
