/*
 * Saves and restores the client's own settings around the engine's. Write puts the client's keys
 * first and the engine's last, while ReadToken takes one key at a time, so reading does not depend
 * on that order.
 */
#include "client/gamesettings.h"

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
        // Only a successful read is clamped: 300 becomes 255 and -5 becomes 0.
        if ( Parser.ReadInt( _nAvatar ) )
            _nAvatar = std::clamp( _nAvatar, 0, MAX_AVATAR );
        break;
    case KW_palandry_interface_settings:
        Parser.ReadObject( _InterfaceSettings );
        break;
    // Keys that are not the client's own go to the engine's settings.
    default:
        CSettings::ReadToken( Parser, nKey );
        break;
    }
}

CGameSettings* GetSettings()
{
    static CGameSettings s_Settings;
    return &s_Settings;
}
