#ifndef PALANDRY_CLIENT_GAMESETTINGS_H
#define PALANDRY_CLIENT_GAMESETTINGS_H

// CGameSettings: the whole of "settings.txt": the engine's settings plus
// the last player name, the avatar, the interface preferences and the lobby
// server's host name. The file lists last_playername first and
// master_volume last.

#include "application/settings.h"
#include "gameworld/interfacesettings.h"

#include <vector>

class CGameSettings : public CSettings
{
public:
    // The lobby server used when the player logs in; not kept in the file.
    static constexpr const char* DEFAULT_METASERVER_HOST = "localhost";
    // Avatar numbers a file may hold.
    static constexpr int MAX_AVATAR = 255;
    static constexpr int DEFAULT_LAN_GAME_PORT = 1632;
    static constexpr size_t MAX_LAN_PROBE_ADDRESSES = 64;

    CGameSettings();

    const CString& GetLastPlayerName() const { return _LastPlayerName; }
    void SetLastPlayerName( const CString& Name ) { _LastPlayerName = Name; }
    int GetAvatar() const { return _nAvatar; }
    void SetAvatar( int nAvatar ) { _nAvatar = nAvatar; }
    const CString& GetMetaserverHost() const { return _MetaserverHost; }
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

    // last_playername, avatar, the interface settings, the local-network
    // keys where they differ from the defaults, then the engine's keys.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CString _LastPlayerName;
    CString _MetaserverHost;
    int _nAvatar;
    std::vector<CString> _LanProbeAddresses;
    int _nLanGamePort = DEFAULT_LAN_GAME_PORT;
    CInterfaceSettings _InterfaceSettings;
};

// The one game settings object, made with its defaults on first use.
CGameSettings* GetSettings();

#endif
