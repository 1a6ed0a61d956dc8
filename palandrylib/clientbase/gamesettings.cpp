/*
 * Keeps the player's settings and turns them into keyed text and back. Write puts out the keys in
 * a fixed order and leaves out network values still at their defaults; ReadToken takes one key at
 * a time, in whatever order they come, bounds the value and passes unknown keys to CSettings. Code
 * reaches the shared object through GetSettings, which builds it on the first call.
 */
#include "clientbase/gamesettings.h"

#include <algorithm>

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

CGameSettings::CGameSettings()
    : _MetaserverHost( DEFAULT_METASERVER_HOST ), _nAvatar( 0 )
{
}

void CGameSettings::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteString( KW_last_playername, _LastPlayerName );
    Writer.WriteInt( KW_avatar, _nAvatar );
    Writer.WriteObject( KW_palandry_interface_settings, _InterfaceSettings );
    // Network keys are written only when they differ from the default, so a file without the key
    // follows DEFAULT_LAN_GAME_PORT even if that constant is changed later.
    if ( _nLanGamePort != DEFAULT_LAN_GAME_PORT )
        Writer.WriteInt( KW_lan_game_port, _nLanGamePort );
    if ( _MetaserverHost != CString( DEFAULT_METASERVER_HOST ) )
        Writer.WriteString( KW_lobby_host, _MetaserverHost );
    if ( _nLobbyPort != DEFAULT_LOBBY_PORT )
        Writer.WriteInt( KW_lobby_port, _nLobbyPort );
    if ( _nLobbyGamePort != DEFAULT_LOBBY_GAME_PORT )
        Writer.WriteInt( KW_lobby_game_port, _nLobbyGamePort );
    if ( !_LanProbeAddresses.empty() )
    {
        Writer.WriteKey( KW_lan_probe_addresses );
        Writer.BeginBlock();
        for ( const CString& Address : _LanProbeAddresses )
            Writer.WriteStringValue( Address );
        Writer.EndBlock();
    }
    // An empty list writes no key at all. ReadToken replaces the whole list when it meets the key,
    // so an absent key leaves the list as it was.
    if ( !_FinishedLessons.empty() )
    {
        Writer.WriteKey( KW_finished_lessons );
        Writer.BeginBlock();
        for ( const CString& Name : _FinishedLessons )
            Writer.WriteStringValue( Name );
        Writer.EndBlock();
    }
    WriteEngineKeys( Writer );
}

void CGameSettings::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_last_playername:
        Parser.ReadString( _LastPlayerName );
        break;
    case KW_avatar:
        // An out-of-range number is pulled to the nearest bound instead of being refused: 300
        // becomes 255 and -5 becomes 0. SetAvatar has no such bound.
        if ( Parser.ReadInt( _nAvatar ) )
            _nAvatar = std::clamp( _nAvatar, 0, MAX_AVATAR );
        break;
    case KW_lan_game_port:
        // The game itself is played on the next port.
        if ( Parser.ReadInt( _nLanGamePort ) )
            _nLanGamePort = std::clamp( _nLanGamePort, 1, 65534 );
        break;
    case KW_lobby_host:
    {
        CString Host;
        // Trimming comes first because IsHostName refuses spaces. The result of SetMetaserverHost
        // is ignored on purpose: a refused name leaves the present host in place.
        if ( Parser.ReadString( Host ) )
            SetMetaserverHost( Host.Trim() );
        break;
    }
    case KW_lobby_port:
        if ( Parser.ReadInt( _nLobbyPort ) )
            _nLobbyPort = std::clamp( _nLobbyPort, 1, 65535 );
        break;
    case KW_lobby_game_port:
        // The game itself is played on the next port.
        if ( Parser.ReadInt( _nLobbyGamePort ) )
            _nLobbyGamePort = std::clamp( _nLobbyGamePort, 1, 65534 );
        break;
    case KW_lan_probe_addresses:
    {
        std::vector<CString> Addresses;
        Parser.ReadStringList( Addresses );
        // Entries past the limit are dropped from the end, so of 70 addresses the first 64 stay.
        if ( Addresses.size() > MAX_LAN_PROBE_ADDRESSES )
            Addresses.resize( MAX_LAN_PROBE_ADDRESSES );
        _LanProbeAddresses = std::move( Addresses );
        break;
    }
    case KW_finished_lessons:
    {
        std::vector<CString> Names;
        Parser.ReadStringList( Names );
        if ( Names.size() > MAX_FINISHED_LESSONS )
            Names.resize( MAX_FINISHED_LESSONS );
        _FinishedLessons = std::move( Names );
        break;
    }
    case KW_palandry_interface_settings:
        Parser.ReadObject( _InterfaceSettings );
        break;
    default:
        CSettings::ReadToken( Parser, nKey );
        break;
    }
}

bool CGameSettings::IsHostName( const CString& Host )
{
    // Letters, digits, dots and hyphens: a name or a dotted address.
    if ( Host.IsEmpty() || Host.GetLength() > 253 )
        return false;
    // Only the length and the characters are tested. A colon is not among them, so "host:1634" is
    // refused and the port has to be set separately.
    for ( int i = 0; i < Host.GetLength(); ++i )
    {
        const auto c = Host[ i ];
        if ( !( ( c >= 'a' && c <= 'z' ) || ( c >= 'A' && c <= 'Z' ) || ( c >= '0' && c <= '9' ) || c == '.' || c == '-' ) )
            return false;
    }
    return true;
}

bool CGameSettings::SetMetaserverHost( const CString& Host )
{
    if ( !IsHostName( Host ) )
        return false;
    _MetaserverHost = Host;
    return true;
}

bool CGameSettings::IsLessonFinished( const CString& Name ) const
{
    return std::find( _FinishedLessons.begin(), _FinishedLessons.end(), Name ) != _FinishedLessons.end();
}

void CGameSettings::SetLessonFinished( const CString& Name )
{
    // An empty name, a name already listed and a new name once 64 are held are all dropped without
    // a report.
    if ( !Name.IsEmpty() && !IsLessonFinished( Name ) && _FinishedLessons.size() < MAX_FINISHED_LESSONS )
        _FinishedLessons.push_back( Name );
}

CGameSettings* GetSettings()
{
    // The object lives until the program ends, and each caller gets the same pointer, which must
    // not be deleted.
    static CGameSettings s_Settings;
    return &s_Settings;
}
