// Fuzz target: the game state a late joiner replays. The bytes are handed to
// the "fuzz" session, whose game world plays the standard game, as the
// state its host sent; the session replays it as a joining machine does.
// Nothing in it may stop the machine.
#include "fuzzgameworld.h"

using namespace fuzzgame;

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* pData, std::size_t nSize )
{
    TFuzzGame& G = Game();
    CBlob State;
    if ( nSize > 0 )
        State.Append( pData, int( nSize ) );
    G.pSession->SetGameState( std::move( State ) );
    G.pSession->SetState( SESSION_SYNCHRONISING );
    G.pSession->Synchronize();
    G.Renew();
    return 0;
}
