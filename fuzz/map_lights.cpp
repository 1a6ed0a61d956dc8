// Fuzz target: the map's lights ("interface\lights.txt"), read by the game
// screen's light rig, which then lights the map through every phase of a
// year.
#include "fuzzgame.h"

#include "adjudication/match.h"
#include "gameworld/gameworld.h"
#include "graphics/light.h"
#include "map3d/maplightrig.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "lights" );
    CFuzzGame& Game = FuzzGame();
    static Match* s_pMatch = new Match( &Game._Maps, &Game._Players );
    static CGameWorld* s_pWorld = new CGameWorld( s_pMatch, CString( "UNNAMED_SESSION" ), 0 );
    const std::string Path = Folder.Write( "lights.txt", pData, nSize );
    CLight Light;
    CMapLightRig Rig( s_pWorld, &Light );
    Rig.ReadFile( CString( Path.c_str() ) );
    for ( int nPhase = 0; nPhase < 10; ++nPhase )
    {
        s_pMatch->GetTurn().SetPhase( nPhase );
        Rig.SelectForSeason( nullptr );
    }
    return 0;
}
