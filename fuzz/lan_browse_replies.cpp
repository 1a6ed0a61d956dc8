// Fuzz target: what hosts on the local network send back to the game
// browse (CClientServer::FindGames, and the menu's search, CLanGameFinder).
// The bytes are a run of packets, each a
// sender byte (one of four hosts), a length byte and that many bytes. A
// host lists at most one game, with at most the longest display name.
#include "fuzzsupport.h"
#include "multiplayer/langamefinder.h"
#include "network/clientserver.h"
#include "network/wireformat.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* pData, std::size_t nSize )
{
    constexpr int HOSTS = 4;
    CBrowseAnswers Answers;
    CLanGameFinder Finder;
    std::vector<CSessionInfo> Games;
    for ( std::size_t nAt = 0; nAt + 2 <= nSize; )
    {
        // 127.0.0.1 to 127.0.0.4, as ENet keeps addresses.
        const std::uint32_t nSender = 0x0000007Fu | ( std::uint32_t( pData[nAt] % HOSTS + 1 ) << 24 );
        const std::size_t nLength = std::min<std::size_t>( pData[nAt + 1], nSize - nAt - 2 );
        const std::vector<std::uint8_t> Packet( pData + nAt + 2, pData + nAt + 2 + nLength );
        nAt += 2 + nLength;
        Answers.Take( nSender, Packet, CString( "Browse" ), GAME_HOST_PORT, AddressToText( nSender ), Games );
        Finder.TakeReply( nSender, Packet );
    }
    if ( Games.size() > std::size_t( HOSTS ) || Finder.GetGames().size() > std::size_t( HOSTS ) )
        std::abort();
    for ( const CSessionInfo& Game : Finder.GetGames() )
        if ( Game.GetDisplayName().GetLength() > MAX_DISPLAY_NAME )
            std::abort();
    for ( const CSessionInfo& Game : Games )
        if ( Game.GetDisplayName().GetLength() > MAX_DISPLAY_NAME || Game.GetStatus() == 0 )
            std::abort();
    return 0;
}
