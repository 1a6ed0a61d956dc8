// Fuzz target: the map's colours ("colors.txt" of a map folder), read for
// the nations of the default map as the three-dimensional map reads them.
#include "fuzzgame.h"

#include "map3d/graphicalmap.h"
#include "platform/render/graphicstypes.h"

#include <cstdlib>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "colors" );
    CFuzzGame& Game = FuzzGame();
    const std::string Path = Folder.Write( "colors.txt", pData, nSize );
    std::vector<std::pair<TNation*, CColor*>> NationColors;
    std::vector<CColor*> ExtraColors;
    CGraphicalMap::ReadColorFile( CString( Path.c_str() ), *Game.GetDefaultMap(), NationColors, ExtraColors );
    for ( size_t i = 0; i < NationColors.size(); ++i )
    {
        // Every nation has one colour at most.
        for ( size_t j = 0; j < i; ++j )
            if ( NationColors[j].first == NationColors[i].first )
                std::abort();
        delete NationColors[i].second;
    }
    for ( CColor* pColor : ExtraColors )
        delete pColor;
    return 0;
}
