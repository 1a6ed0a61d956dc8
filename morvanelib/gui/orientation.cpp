/*
 * Translates orientation names to codes and uses the codes to place points and boxes in an area.
 * Both placing functions split a code into a horizontal and a vertical part with AxisThirds, then
 * turn each part into a distance with AlongAxis. Unknown names and codes end up at the upper left.
 */
#include "gui/orientation.h"

namespace
{
// How far along an axis the orientation's point lies: 0 the start, 1 the
// middle, 2 the end.
void AxisThirds( int nOrientation, int& nX, int& nY )
{
    switch ( nOrientation )
    {
    case ORIENTATION_UPPER_RIGHT: nX = 2, nY = 0; break;
    case ORIENTATION_LOWER_LEFT: nX = 0, nY = 2; break;
    case ORIENTATION_LOWER_RIGHT: nX = 2, nY = 2; break;
    case ORIENTATION_CENTER: nX = 1, nY = 1; break;
    case ORIENTATION_UPPER_CENTER: nX = 1, nY = 0; break;
    case ORIENTATION_LOWER_CENTER: nX = 1, nY = 2; break;
    case ORIENTATION_CENTER_LEFT: nX = 0, nY = 1; break;
    case ORIENTATION_CENTER_RIGHT: nX = 2, nY = 1; break;
    default: nX = 0, nY = 0; break;
    }
}

int AlongAxis( int nThird, int nLength )
{
    // The middle is an integer half, so a length of 101 gives 50.
    return nThird == 2 ? nLength : nThird == 1 ? nLength / 2 : 0;
}


// A name's index is returned as its code, so the order must match the ORIENTATION_ constants.
const char* const s_Names[] = { "UPPER_LEFT",   "UPPER_RIGHT",  "LOWER_LEFT",  "LOWER_RIGHT", "CENTER",
                                "UPPER_CENTER", "LOWER_CENTER", "CENTER_LEFT", "CENTER_RIGHT" };
const int NO_OF_NAMES = int( sizeof( s_Names ) / sizeof( s_Names[0] ) );
} // namespace

int GetOrientationCode( const CString& Name )
{
    for ( int i = 0; i < NO_OF_NAMES; ++i )
        if ( Name == CString( s_Names[i] ) )
            return i;
    // Anchored to both ends of an edge: placed from the edge's left end
    // ("UPPER_EDGE" is the default's UPPER_LEFT).
    if ( Name == CString( "LOWER_EDGE" ) )
        return ORIENTATION_LOWER_LEFT;
    return ORIENTATION_UPPER_LEFT;
}

bool IsOrientationName( const CString& Name, bool bEdges )
{
    for ( int i = 0; i < NO_OF_NAMES; ++i )
        if ( Name == CString( s_Names[i] ) )
            return true;
    // Without bEdges an edge name is refused here, although GetOrientationCode still gives it a
    // code.
    return bEdges && SpansEdge( Name );
}

bool SpansEdge( const CString& Name )
{
    return Name == CString( "LOWER_EDGE" ) || Name == CString( "UPPER_EDGE" );
}

CPoint PlaceByOrientation( int nOrientation, int x, int y, int W, int H )
{
    int nX = 0, nY = 0;
    AxisThirds( nOrientation, nX, nY );
    return CPoint( x + AlongAxis( nX, W ), y + AlongAxis( nY, H ) );
}

CPoint AnchorBox( int nOrientation, int x, int y, int w, int h, int W, int H )
{
    int nX = 0, nY = 0;
    AxisThirds( nOrientation, nX, nY );
    // The box's own matching point lands on the area's: at the right with W = 800, w = 100 and x =
    // -10, the left side is -10 + 800 - 100 = 690. Halves are truncated separately, so centring w
    // = 101 gives 400 - 50 = 350, not 349.
    return CPoint( x + AlongAxis( nX, W ) - AlongAxis( nX, w ), y + AlongAxis( nY, H ) - AlongAxis( nY, h ) );
}
