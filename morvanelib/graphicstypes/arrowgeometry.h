#ifndef MORVANE_GRAPHICSTYPES_ARROWGEOMETRY_H
#define MORVANE_GRAPHICSTYPES_ARROWGEOMETRY_H

// The shape of an order arrow on the map: a ribbon (drawn as one triangle
// strip) that rises along a parabola from the start to the end point, with a
// flat arrowhead at its end and a middle section widened in one of three
// styles, and a small cap quad (a triangle list) over the top of the arc.
//
// The geometry lies in the arrow's own space: it runs along +x from the
// start point (x = 0) to the horizontal distance of the end point, y is the
// world height, z the ribbon's sideways offset. The yaw turns +x towards the
// end point; TurnByYaw applies it to a placement matrix.

#include "graphicstypes/transformmath.h"

#include <vector>

namespace graphicstypes
{

// The widening of the middle section.
enum : int
{
    ARROW_SINE_BULGE = 0,
    ARROW_CONSTANT = 1,
    ARROW_DIAMOND = 2,
};

struct TArrowShape
{
    float Size = 0.05f;      // half-width of the ribbon
    float EndAt = 1.0f;      // how fast the arc rises and falls; 1 peaks at the middle
    float Height = 0.2f;     // peak of the arc above the start point
    int Type = ARROW_SINE_BULGE;
};

struct TArrowVertex
{
    float Position[3];
    float TexCoord[2];
};

struct TArrowGeometry
{
    float Yaw = 0;
    int nSegments = 0;                       // n, the ribbon's body steps
    std::vector<TArrowVertex> Ribbon;        // a triangle strip
    std::vector<TArrowVertex> Cap;           // a triangle list of six vertices
    float CapNormal[3] = { 0, -1, 0 };
};

// Builds the arrow from the start point to the end point. False, with an
// empty geometry, when the two points share their horizontal position (the
// direction is then undefined) or a value is not finite.
bool BuildArrowGeometry( const float Start[3], const float End[3], const TArrowShape& Shape, TArrowGeometry& Geometry );

// The matrix with its upper 3 x 3 part multiplied on the right by the yaw
// rotation, rows (cos, 0, sin), (0, 1, 0), (-sin, 0, cos); the translation
// row is kept.
TMatrix4 TurnByYaw( const TMatrix4& Matrix, float Yaw );

} // namespace graphicstypes

#endif
