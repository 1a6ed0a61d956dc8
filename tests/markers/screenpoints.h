#ifndef PALANDRY_TESTS_MARKERS_SCREENPOINTS_H
#define PALANDRY_TESTS_MARKERS_SCREENPOINTS_H

// Where the test mouse goes on a screen of markers: a location of a game
// screen's map, the middle of a command menu row, the row of a title.

#include <string>

#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gameworld/gameworld.h"
#include "graphics/camera.h"
#include "map3d/graphicalmap.h"
#include "mapscreen/mapcontroller.h"
#include "markers/markercontroller.h"

namespace markertest
{

// Where a location's frame shows through a game screen's map camera at
// 1024 x 768 (the screen's own map: its match reads the map anew).
inline CPoint ScreenPointOn( CMapController& Screen, const char* pLocation )
{
    TLocation* pAt = Screen.GetGameWorld()->GetMap()->GetLocation( CString( pLocation ) );
    const CMatrix Frame = Screen.GetGraphicalMap()->GetObjectMatrix( pAt );
    CCamera* pCamera = Screen.GetCamera()->GetCamera();
    CVector4 p( Frame.m[3][0], Frame.m[3][1], Frame.m[3][2], 1.0f );
    p.Transform( pCamera->GetViewMatrix() );
    p.Transform( pCamera->GetProjectionMatrix() );
    return CPoint( int( ( p.x / p.w * 0.5f + 0.5f ) * 1024.0f ), int( ( 0.5f - p.y / p.w * 0.5f ) * 768.0f ) );
}

inline CPoint MiddleOf( const CArmyCommandOption& Row )
{
    const CPoint16 At = Row.GetPosition();
    return CPoint( At.x + Row.GetSize().x / 2, At.y + Row.GetSize().y / 2 );
}

// The open menu's row whose title reads so, or null.
inline CArmyCommandOption* RowTitled( const CMarkerController& Markers, const std::string& Title )
{
    if ( CUnitCommandMenu* pMenu = Markers.GetCommandMenu() )
        for ( CArmyCommandOption* pRow : pMenu->GetItems() )
            if ( std::string( pRow->GetCommand()->GetTitle().GetText( 0 ).GetCharPtr() ) == Title )
                return pRow;
    return nullptr;
}

} // namespace markertest

#endif
