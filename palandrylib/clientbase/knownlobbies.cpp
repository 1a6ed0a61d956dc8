/*
 * Remembers in a text file which key each lobby showed and compares later visits with it. Check
 * reads the file from the top and appends a line for a lobby it does not find; MakeCheck wraps
 * that in a callback that accepts or refuses a connection.
 */
#include "clientbase/knownlobbies.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "foundation/log.h"
#include "foundation/utf8.h"

std::string CKnownLobbies::FileName = CKnownLobbies::DEFAULT_FILE_NAME;

namespace
{
// "host:port", the host's letters in lower case (names ignore case).
std::string LobbyName( const CString& Host, int nPort )
{
    std::string Name = ToUtf8( Host );
    std::transform( Name.begin(), Name.end(), Name.begin(),
                    []( unsigned char c ) { return char( std::tolower( c ) ); } );
    return Name + ":" + std::to_string( nPort );
}
}

CKnownLobbies::EResult CKnownLobbies::Check( const CString& Host, int nPort, const TServerKey& Key )
{
    const std::string Name = LobbyName( Host, nPort );
    const std::string KeyText = ServerKeyToText( Key );
    {
        // A file that does not exist yet gives no lines, so the lobby counts as new. The inner
        // block closes the reader before the same file is opened for appending.
        std::ifstream In( FileName );
        std::string Line;
        while ( std::getline( In, Line ) )
        {
            std::istringstream Fields( Line );
            std::string KnownName, KnownKey;
            // Lines with fewer than two fields are skipped, and the first line for a lobby
            // decides.
            if ( !( Fields >> KnownName >> KnownKey ) || KnownName != Name )
                continue;
            if ( KnownKey == KeyText )
                return LOBBY_KEY_KNOWN;
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The lobby " << Name.c_str() << " showed the key " << KeyText.c_str()
                                                 << " instead of " << KnownKey.c_str() << std::endl;
            return LOBBY_KEY_CHANGED;
        }
    }
    std::ofstream Out( FileName, std::ios::app );
    Out << Name << " " << KeyText << "\n";
    if ( !Out )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Could not remember the lobby's key in " << FileName.c_str() << std::endl;
    return LOBBY_KEY_NEW;
}

TServerKeyCheck CKnownLobbies::MakeCheck( const CString& Host, int nPort, bool* pChanged )
{
    return [ Host, nPort, pChanged ]( const TServerKey& Key ) {
        const bool bChanged = Check( Host, nPort, Key ) == LOBBY_KEY_CHANGED;
        // pChanged may be null; otherwise it must outlive the returned callback, which writes
        // through it on every call.
        if ( pChanged )
            *pChanged = bChanged;
        return !bChanged;
    };
}
