#ifndef MORVANE_GUI_ORIENTATION_H
#define MORVANE_GUI_ORIENTATION_H

// Where a widget's position is measured from: a corner, the middle of an
// edge or the centre of its anchor area (the screen, or the window of a
// window child).

#include "foundation/point.h"
#include "foundation/string.h"

enum EOrientation
{
    ORIENTATION_UPPER_LEFT = 0,
    ORIENTATION_UPPER_RIGHT = 1,
    ORIENTATION_LOWER_LEFT = 2,
    ORIENTATION_LOWER_RIGHT = 3,
    ORIENTATION_CENTER = 4,
    // The middles of the four edges.
    ORIENTATION_UPPER_CENTER = 5,
    ORIENTATION_LOWER_CENTER = 6,
    ORIENTATION_CENTER_LEFT = 7,
    ORIENTATION_CENTER_RIGHT = 8
};

// The code of an orientation name, compared exactly ("UPPER_LEFT" ...
// "CENTER", "UPPER_CENTER", "LOWER_CENTER", "CENTER_LEFT", "CENTER_RIGHT");
// any other text is UPPER_LEFT (the GUI files refuse other names when they
// are read: IsOrientationName).
int GetOrientationCode( const CString& Name );

// Whether the name is one of the nine orientations, or, where edges are
// allowed (windows), one of the two edges "LOWER_EDGE" and "UPPER_EDGE".
bool IsOrientationName( const CString& Name, bool bEdges );

// Whether the name anchors a window to both ends of an edge ("LOWER_EDGE",
// "UPPER_EDGE"): it spans the edge and is placed from the edge's left end.
bool SpansEdge( const CString& Name );

// The point a position (x, y) stands for in an anchor area of W x H pixels;
// halves are truncated toward zero and unknown codes count as UPPER_LEFT.
CPoint PlaceByOrientation( int nOrientation, int x, int y, int W, int H );

// The top-left corner of a w x h box whose point named by the orientation
// (its corner, edge middle or centre) stands at that point of a W x H area,
// moved by (x, y): a box anchored LOWER_RIGHT at (0, 0) fills the area's
// lower right corner.
CPoint AnchorBox( int nOrientation, int x, int y, int w, int h, int W, int H );

#endif
