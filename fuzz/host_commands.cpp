// Fuzz target: the game host's intake of its clients' commands
// (CHostServer::HandleCommand), with what the host then carries out and
// sends on. The bytes are a run of packets of the commands channel, each a
// selector byte (which of two clients of one address sends it; a selector
// of 255 lets the host run an update, which carries out what it took in), a
// length byte and that many bytes.
#include "fuzzsupport.h"
#include "foundation/session.h"
#include "network/hostserver.h"
#include "network/order.h"
#include "network/session.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* pData, std::size_t nSize )
{
    static const bool s_bPrepared = [] {
        InitIDSessions();
        RegisterCommandPrototypes();
        return true;
    }();
    (void)s_bPrepared;
    CSession Host( "FuzzHost", "127.0.0.1", SESSION_MODE_HOST, 0, 8, 0, 0, CVersion() );
    auto* pHost = dynamic_cast<CHostServer*>( Host.GetServer() );
    if ( !pHost )
        return 0;
    const std::uint32_t nAddress = 0x0100007Fu;
    const int Clients[] = { pHost->AddClientWithoutConnection( nAddress, 40000 ),
                            pHost->AddClientWithoutConnection( nAddress, 40001 ) };
    for ( std::size_t nAt = 0; nAt + 2 <= nSize; )
    {
        const std::uint8_t nSelector = pData[nAt];
        const std::size_t nLength = std::min<std::size_t>( pData[nAt + 1], nSize - nAt - 2 );
        const std::vector<std::uint8_t> Packet( pData + nAt + 2, pData + nAt + 2 + nLength );
        nAt += 2 + nLength;
        if ( nSelector == 255 )
            Host.Update();
        else
            pHost->ReceiveCommand( Clients[nSelector % 2], Packet );
    }
    Host.Update();
    return 0;
}
