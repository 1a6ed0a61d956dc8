// Fuzz target: a game the lobby stored, in its binary form, as the creator's
// machine rebuilds it to set the game up again. A game that rebuilds is
// written as the host writes it when it launches, and must rebuild again.
#include "fuzzgame.h"

#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/writer.h"
#include "multiplayer/metaservermain.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    CFuzzGame& Game = FuzzGame();
    CBlob Data;
    if ( nSize > 0 )
        Data.Append( pData, int( nSize ) );
    std::unique_ptr<Match> pMatch =
        CMetaserverMainScreen::RebuildStoredMatch( Data, &Game._Maps, &Game._Players, CString( "LobbySession" ) );
    if ( !pMatch )
        return 0;
    CBlob Written;
    {
        CWriter Writer( new CMemoryFile( &Written, true, FILE_MODE_BINARY ) );
        pMatch->GetDocument().Save( Writer );
    }
    if ( !CMetaserverMainScreen::RebuildStoredMatch( Written, &Game._Maps, &Game._Players, CString( "LobbySession" ) ) )
        std::abort();
    return 0;
}
