#pragma once

// The game the game-command fuzz targets play on: a session named "fuzz"
// whose game world plays the standard game, with the set-up and game
// screen objects (set-up user list, multiplayer configuration, in-game
// multiplayer list and lost-player handler, numbered 1 to 4); client 2
// plays England. Renew gives a fresh game for the next input.
#include "fuzzsupport.h"
#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/session.h"
#include "foundation/symboltable.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gamecommands/setupuserlist.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/map.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gameworld/gameworld.h"
#include "network/order.h"
#include "network/session.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fuzzgame
{
struct TFuzzGame
{
    TFuzzGame()
    {
        static CMsWinDxSysConfig Config;
        SetSystemConfig( &Config );
        Config.SetThreadString( CString( "SessionName" ), CString( "fuzz" ) );
        InitIDSessions();
        RegisterCommandPrototypes();
        RegisterGameCommandPrototypes();
        Maps.Load( CString( PALANDRY_DATA_DIR "/gfx/map" ), nullptr, nullptr );
        pSession = std::make_unique<CSession>( CString( "fuzz" ), CString(), SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion() );
        Named.Add( CString( "MapRepository" ), &Maps );
        Named.Add( CString( "PlayerRepository" ), &Players );
        pSession->RegisterReaderObject( CString( "MapRepository" ), &Maps );
        pSession->RegisterReaderObject( CString( "PlayerRepository" ), &Players );
        TMap* pMap = Maps.GetMap( CString( "default" ) );
        std::vector<TParticipantRecord> Records;
        for ( TNation* pNation : pMap->GetNations() )
        {
            TPlayer* pPlayer = new TStandardPlayer( CString( "Player " ) + pNation->GetName(), CString( "Owl3D" ),
                                                    TNumericId( 1 ), CString(), nullptr, PLAYERTYPE_COMPUTER, false );
            Players.AddPlayer( pPlayer );
            Records.emplace_back( pPlayer, pNation, nullptr, pMap, &Players );
        }
        Renew( Records );
    }
    // A fresh game for every input, so that inputs do not depend on each
    // other.
    void Renew( const std::vector<TParticipantRecord>& Records )
    {
        pWorld.reset();
        CString Errors;
        Match* pMatch = CMatchDocument::LoadFile( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ), &Maps, &Players, &Errors );
        pMatch->BuildParticipants( Records );
        pWorld = std::make_unique<CGameWorld>( pMatch, CString( "fuzz" ), GAME_WORLD_NETWORK );
        // Client 2 plays England: its record is the session's.
        if ( !pSession->HasPeer( 2 ) )
            pSession->AddPeer( 2 );
        pWorld->BindClient( 2, CString( "Player England" ) );
        _Records = Records;
        // The session objects, numbered alike for every input.
        pLostHandler.reset();
        pArrivals.reset();
        pUsers.reset();
        pConfiguration.reset();
        pSetupPlayers = std::make_unique<TPlayerRepository>();
        SetIDNumber( CString( "fuzz" ), 0 );
        pUsers = std::make_unique<CSetupUserList>( CString( "fuzz" ), pSetupPlayers.get(), &Profile );
        pConfiguration = std::make_unique<CMultiplayerConfiguration>( CString( "fuzz" ) );
        pArrivals = std::make_unique<CIngameMultiplayerList>( CString( "fuzz" ) );
        pLostHandler = std::make_unique<CPlayerLostHandler>( CString( "fuzz" ) );
    }
    void Renew() { Renew( std::vector<TParticipantRecord>( _Records ) ); }

    TMapRepository Maps;
    TPlayerRepository Players;
    TPlayerProfile Profile{ CString( "host" ), CString( "Owl3D" ) };
    CSymbolTable Named;
    std::unique_ptr<CSession> pSession;
    std::unique_ptr<CGameWorld> pWorld;
    std::unique_ptr<TPlayerRepository> pSetupPlayers;
    std::unique_ptr<CSetupUserList> pUsers;
    std::unique_ptr<CMultiplayerConfiguration> pConfiguration;
    std::unique_ptr<CIngameMultiplayerList> pArrivals;
    std::unique_ptr<CPlayerLostHandler> pLostHandler;
    std::vector<TParticipantRecord> _Records;
};

inline TFuzzGame& Game()
{
    static TFuzzGame s_Game;
    return s_Game;
}
}

