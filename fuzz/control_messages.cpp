// Fuzz target: the control messages a game host and a client handle, and
// the command packets (whole or in pieces) a client takes from its server.
// The bytes are a run of packets, each a selector byte (0 modulo 4: to the
// host, from a peer it does not know; 2 modulo 4: the same to a host that
// asks for the password "fuzz" and a set-up secret of 32 bytes 0x5A; 1 modulo 4: a control message to the
// client, from its server; 3 modulo 4: a packet of the commands channel to
// the client), a length byte and that many bytes. A client left
// synchronising replays the game state it was given.
#include "fuzzsupport.h"
#include "foundation/session.h"
#include "network/clientserver.h"
#include "network/hostserver.h"
#include "network/order.h"
#include "network/session.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The three sessions, made once for the run: each opens a transport of its
// own, and opening three of them for every input took nearly all of its
// time. What an input leaves in them (a client that joined, say) is where
// the next input starts, as a long-running host meets its peers.
struct TSessions
{
    CSession Host { "FuzzHost", "127.0.0.1", SESSION_MODE_HOST, 0, 8, 0, 0, CVersion() };
    CSession Client { "FuzzClient", "127.0.0.1", SESSION_MODE_CLIENT, 9, 1, 0, 0, CVersion() };
    CSession Locked { LockedInfo() };

    static CSessionInfo LockedInfo()
    {
        CSessionInfo Info( "FuzzLocked", "127.0.0.1", 0, "Locked", 0, SESSION_TYPE_HOST, SESSION_MODE_HOST, 1, CVersion() );
        TAdmission& Admission = Info.GetAdmission();
        Admission._Password = "fuzz";
        Admission._bBySeat = true;
        TSeatSecret Seat;
        Seat.fill( 0x5A );
        Admission._Seats[ Seat ] = { "Player" };
        return Info;
    }
};

TSessions& Sessions()
{
    static const bool s_bPrepared = [] {
        InitIDSessions();
        RegisterCommandPrototypes();
        return true;
    }();
    (void)s_bPrepared;
    static TSessions s_Sessions;
    return s_Sessions;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* pData, std::size_t nSize )
{
    TSessions& All = Sessions();
    CSession& Client = All.Client;
    auto* pHost = dynamic_cast<CHostServer*>( All.Host.GetServer() );
    auto* pLocked = dynamic_cast<CHostServer*>( All.Locked.GetServer() );
    auto* pClient = dynamic_cast<CClientServer*>( Client.GetServer() );
    for ( std::size_t nAt = 0; nAt + 2 <= nSize; )
    {
        const std::uint8_t nSelector = pData[ nAt ];
        const bool bToHost = nSelector % 2 == 0;
        const std::size_t nLength = std::min<std::size_t>( pData[ nAt + 1 ], nSize - nAt - 2 );
        const std::vector<std::uint8_t> Packet( pData + nAt + 2, pData + nAt + 2 + nLength );
        nAt += 2 + nLength;
        if ( bToHost && nSelector % 4 == 2 && pLocked )
            pLocked->ReceiveControl( nullptr, Packet );
        else if ( bToHost && pHost )
            pHost->ReceiveControl( nullptr, Packet );
        else if ( !bToHost && pClient && nSelector % 4 == 3 )
            pClient->ReceiveCommand( Packet );
        else if ( !bToHost && pClient )
            pClient->ReceiveControl( Packet );
    }
    if ( Client.GetState() == SESSION_SYNCHRONISING )
        Client.Synchronize();
    return 0;
}
