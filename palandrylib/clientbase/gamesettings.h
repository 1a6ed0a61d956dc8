#ifndef PALANDRY_CLIENTBASE_GAMESETTINGS_H
#define PALANDRY_CLIENTBASE_GAMESETTINGS_H

// CGameSettings: the whole of "settings.txt": the engine's settings plus
// the last player name, the avatar, the interface preferences and where the
// lobby server and its games are found. The file lists last_playername
// first and master_volume last.

#include "application/settings.h"
#include "gameworld/interfacesettings.h"

#include <vector>

class CGameSettings : public CSettings
{
public:
    // The lobby server used when the player logs in, and its port.
    static constexpr const char* DEFAULT_METASERVER_HOST = "localhost";
    static constexpr int DEFAULT_LOBBY_PORT = 1634;
    // The port a lobby game is set up on (played on the next one).
    static constexpr int DEFAULT_LOBBY_GAME_PORT = 1632;
    // Avatar numbers a file may hold.
    static constexpr int MAX_AVATAR = 255;
    static constexpr int DEFAULT_LAN_GAME_PORT = 1632;
    static constexpr size_t MAX_LAN_PROBE_ADDRESSES = 64;
    // Lessons a file may name as finished.
    static constexpr size_t MAX_FINISHED_LESSONS = 64;

    CGameSettings();

    const CString& GetLastPlayerName() const { return _LastPlayerName; }
    void SetLastPlayerName( const CString& Name ) { _LastPlayerName = Name; }
    int GetAvatar() const { return _nAvatar; }
    void SetAvatar( int nAvatar ) { _nAvatar = nAvatar; }
    // Where the lobby server is reached: a host name or IPv4 address (this
    // machine unless the file names another; a name that cannot be one
    // keeps the default), and the port, kept to 1..65535.
    const CString& GetMetaserverHost() const { return _MetaserverHost; }
    // False, keeping the host, for text that is no host name or address.
    bool SetMetaserverHost( const CString& Host );
    static bool IsHostName( const CString& Host );
    int GetLobbyPort() const { return _nLobbyPort; }
    void SetLobbyPort( int nPort ) { _nLobbyPort = nPort; }
    // The port a game hosted through the lobby is set up on; it is played
    // on the next one. The file's value is kept to 1..65534.
    int GetLobbyGamePort() const { return _nLobbyGamePort; }
    void SetLobbyGamePort( int nPort ) { _nLobbyGamePort = nPort; }
    CInterfaceSettings& GetInterfaceSettings() { return _InterfaceSettings; }
    // Where the local-network menu looks for games: single addresses and
    // /24 networks; empty means this machine's own networks. A file holds
    // at most MAX_LAN_PROBE_ADDRESSES of them.
    const std::vector<CString>& GetLanProbeAddresses() const { return _LanProbeAddresses; }
    void SetLanProbeAddresses( const std::vector<CString>& Addresses ) { _LanProbeAddresses = Addresses; }
    // The port local-network games are set up on (the game itself is
    // played on the next one). The file's value is kept to 1..65534.
    int GetLanGamePort() const { return _nLanGamePort; }
    void SetLanGamePort( int nPort ) { _nLanGamePort = nPort; }
    // The tutorial's lessons played to their end, by name, for the list of
    // lessons to mark.
    bool IsLessonFinished( const CString& Name ) const;
    void SetLessonFinished( const CString& Name );

    // last_playername, avatar, the interface settings, the local-network
    // and lobby keys where they differ from the defaults, the finished
    // lessons, then the engine's keys.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CString _LastPlayerName;
    CString _MetaserverHost;
    int _nAvatar;
    std::vector<CString> _LanProbeAddresses;
    std::vector<CString> _FinishedLessons;
    int _nLanGamePort = DEFAULT_LAN_GAME_PORT;
    int _nLobbyPort = DEFAULT_LOBBY_PORT;
    int _nLobbyGamePort = DEFAULT_LOBBY_GAME_PORT;
    CInterfaceSettings _InterfaceSettings;
};

// The one game settings object, made with its defaults on first use.
CGameSettings* GetSettings();

#endif
