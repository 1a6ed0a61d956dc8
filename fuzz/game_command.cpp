// Fuzz target: a game command as the host receives it from a client. The
// bytes are read as one command in a session whose game world plays the
// standard game and which holds the set-up and game screen objects (set-up
// user list, multiplayer configuration, in-game multiplayer list and
// lost-player handler, numbered 1 to 4); the command is judged as the
// client's with id 2 (who plays England) and, when the host would accept
// it, carried out and written again for the other machines.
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
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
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
        pSession = std::make_unique<CIDSession>( CString( "fuzz" ) );
        Named.Add( CString( "MapRepository" ), &Maps );
        Named.Add( CString( "PlayerRepository" ), &Players );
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
        Match* pMatch = Match::LoadDocument( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ), &Maps, &Players, &Errors );
        pMatch->BuildParticipants( Records );
        pWorld = std::make_unique<CGameWorld>( pMatch, CString( "fuzz" ), GAME_WORLD_NETWORK );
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
    std::unique_ptr<CIDSession> pSession;
    std::unique_ptr<CGameWorld> pWorld;
    std::unique_ptr<TPlayerRepository> pSetupPlayers;
    std::unique_ptr<CSetupUserList> pUsers;
    std::unique_ptr<CMultiplayerConfiguration> pConfiguration;
    std::unique_ptr<CIngameMultiplayerList> pArrivals;
    std::unique_ptr<CPlayerLostHandler> pLostHandler;
    std::vector<TParticipantRecord> _Records;
};

TFuzzGame& Game()
{
    static TFuzzGame s_Game;
    return s_Game;
}
}

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* pData, std::size_t nSize )
{
    TFuzzGame& G = Game();
    std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( pData, int( nSize ), CString( "fuzz" ), &G.Named ) );
    if ( !pOrder )
        return 0;
    pOrder->SetSenderId( 2 );
    if ( pOrder->IsHostOnly() || !pOrder->IsValid() )
        return 0;
    pOrder->Execute();
    CBlob Again = WriteCommandToBlob( *pOrder );
    (void)Again;
    G.Renew();
    return 0;
}
