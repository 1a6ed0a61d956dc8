#ifndef MORVANE_GUI_ORIENTATION_H
#define MORVANE_GUI_ORIENTATION_H

// Where a widget's position is measured from: a corner or the centre of its
// anchor area (the screen, or the window of a window child).

#include "foundation/point.h"
#include "foundation/string.h"

enum EOrientation
{
    ORIENTATION_UPPER_LEFT = 0,
    ORIENTATION_UPPER_RIGHT = 1,
    ORIENTATION_LOWER_LEFT = 2,
    ORIENTATION_LOWER_RIGHT = 3,
    ORIENTATION_CENTER = 4
};

// The code of an orientation name, compared exactly ("UPPER_LEFT" ...
// "CENTER"); any other text is UPPER_LEFT.
int GetOrientationCode( const CString& Name );

// The point a position (x, y) stands for in an anchor area of W x H pixels;
// halves are truncated toward zero and codes outside 0 to 4 count as
// UPPER_LEFT.
CPoint PlaceByOrientation( int nOrientation, int x, int y, int W, int H );

#endif
