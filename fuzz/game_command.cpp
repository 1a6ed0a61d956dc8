// Fuzz target: a game command as the host receives it from a client. The
// bytes are read as one command in a session whose game world plays the
// standard game and which holds the set-up and game screen objects (set-up
// user list, multiplayer configuration, in-game multiplayer list and
// lost-player handler, numbered 1 to 4); the command is judged as the
// client's with id 2 (who plays England) and, when the host would accept
// it, carried out and written again for the other machines.
#include "fuzzgameworld.h"

using namespace fuzzgame;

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
