// Fuzz target: the lobby server's receive loop for the commands channel,
// with its joining of long commands from pieces. The bytes are a run of
// packets, each a selector byte (its value modulo 4 picks one of four
// clients; the first and third are logged in, the others are not and may
// send no pieces), a length byte and that many bytes. Every command that
// comes out whole is read as the server reads it.
#include "fuzzsupport.h"
#include "foundation/session.h"
#include "network/metaserver.h"
#include "network/order.h"
#include "network/session.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* pData, std::size_t nSize )
{
    static const bool s_bPrepared = [] {
        InitIDSessions();
        RegisterCommandPrototypes();
        return true;
    }();
    (void)s_bPrepared;
    CSession Lobby( "FuzzLobby", "127.0.0.1", SESSION_MODE_LOBBY_LISTENER, 0, 8, 0, 0, CVersion() );
    auto* pServer = dynamic_cast<CMetaServer*>( Lobby.GetServer() );
    if ( !pServer )
        return 0;
    pServer->SetPieceFilter( []( int nId ) { return nId % 2 == 1; } );
    for ( std::size_t nAt = 0; nAt + 2 <= nSize; )
    {
        const int nClient = pData[ nAt ] % 4 + 1;
        const std::size_t nLength = std::min<std::size_t>( pData[ nAt + 1 ], nSize - nAt - 2 );
        const std::vector<std::uint8_t> Packet( pData + nAt + 2, pData + nAt + 2 + nLength );
        nAt += 2 + nLength;
        pServer->ReceiveCommand( nClient, 0x7F000001u, std::uint16_t( 40000 + nClient ), Packet );
    }
    if ( Lobby.HasIncomingCommands() )
        for ( auto& pPacket : Lobby.TakeIncomingCommands() )
            if ( const CBlob* pBytes = pPacket->GetData() )
                delete ReadCommandFromBytes( pBytes->GetData(), pBytes->GetSize(), Lobby.GetName(), nullptr, nullptr,
                                             MAX_LOBBY_PIECED_COMMAND_SIZE );
    return 0;
}
