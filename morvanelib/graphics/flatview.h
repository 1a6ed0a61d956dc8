#ifndef MORVANE_GRAPHICS_FLATVIEW_H
#define MORVANE_GRAPHICS_FLATVIEW_H

// The front end's flat views (the backdrops, the logo, the figures over the
// set-up windows and the loading picture) are 3 units high and as wide as
// the screen's shape asks, so that nothing on them is stretched.

#include <algorithm>

constexpr float FLAT_VIEW_HEIGHT = 3.0f;

inline float FlatViewWidth( int nScreenWidth, int nScreenHeight )
{
    if ( nScreenWidth <= 0 || nScreenHeight <= 0 )
        return FLAT_VIEW_HEIGHT * 4.0f / 3.0f;
    return FLAT_VIEW_HEIGHT * float( nScreenWidth ) / float( nScreenHeight );
}

// The backdrops' planes fill the view's height and are drawn for a screen
// of 16:9 (1366 x 768 pixels); a narrower view crops their sides.
constexpr float BACKDROP_PLANE_WIDTH = FLAT_VIEW_HEIGHT * 1366.0f / 768.0f;

// The scale that lets a backdrop's plane cover a flat view this wide: 1
// unless the view is wider than the plane, whose top and foot it then
// crops, so that no band is left empty.
inline float BackdropCoverScale( float fViewWidth )
{
    return std::max( 1.0f, fViewWidth / BACKDROP_PLANE_WIDTH );
}

#endif
