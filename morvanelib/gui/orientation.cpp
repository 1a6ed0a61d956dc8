#include "gui/orientation.h"

int GetOrientationCode( const CString& Name )
{
    static const char* const s_Names[] = { "UPPER_LEFT", "UPPER_RIGHT", "LOWER_LEFT", "LOWER_RIGHT", "CENTER" };
    for ( int i = 0; i < 5; ++i )
        if ( Name == CString( s_Names[i] ) )
            return i;
    return ORIENTATION_UPPER_LEFT;
}

CPoint PlaceByOrientation( int nOrientation, int x, int y, int W, int H )
{
    switch ( nOrientation )
    {
    case ORIENTATION_UPPER_RIGHT:
        return CPoint( x + W, y );
    case ORIENTATION_LOWER_LEFT:
        return CPoint( x, y + H );
    case ORIENTATION_LOWER_RIGHT:
        return CPoint( x + W, y + H );
    case ORIENTATION_CENTER:
        return CPoint( x + W / 2, y + H / 2 );
    default:
        return CPoint( x, y );
    }
}
