/*
 * Checks the mesh BuildArrowGeometry makes from two points and a shape: step count, vertex layout,
 * widths, heights and yaw, and the input it refuses. The result is plain vertex lists, so the
 * tests read vertices straight by index and depend on their order: three at the start, one per
 * inner step, seven for the head. Valid arrows come from Build, which starts at x = z = 0, and the
 * width of the ribbon shows in z.
 */
#include <gtest/gtest.h>

#include "graphicstypes/arrowgeometry.h"

#include <algorithm>
#include <cmath>

using namespace graphicstypes;

namespace
{

// The ends lie at different heights, 0.5 and 0.7, so a height taken from the wrong end shows up.
// The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
TArrowGeometry Build( float x1, float z1, const TArrowShape& Shape = TArrowShape() )
{
    const float Start[3] = { 0, 0.5f, 0 };
    const float End[3] = { x1, 0.7f, z1 };
    TArrowGeometry Geometry;
    EXPECT_TRUE( BuildArrowGeometry( Start, End, Shape, Geometry ) );
    return Geometry;
}

TEST( ArrowGeometry, LengthGivesTheStepsVerticesAndExtent )
{
    TArrowShape Shape;
    Shape.Size = 0.05f;
    Shape.Height = 0.3f;
    Shape.Type = ARROW_CONSTANT;
    const TArrowGeometry Arrow = Build( 1.5f, 0, Shape );
    // A step covers 0.01 units: 1.5 / 0.01 = 150, of which 149 are inner steps.
    EXPECT_EQ( Arrow.nSegments, 150 );
    // Three start vertices, one per inner step, seven for the head.
    ASSERT_EQ( Arrow.Ribbon.size(), 3u + 149u + 7u );
    // Asserted, since the lines below index into both lists.
    ASSERT_EQ( Arrow.Cap.size(), 6u );
    float MinX = 1e9f, MaxX = -1e9f, MaxZ = 0, MaxY = -1e9f;
    for ( const TArrowVertex& v : Arrow.Ribbon )
    {
        MinX = std::min( MinX, v.Position[0] );
        MaxX = std::max( MaxX, v.Position[0] );
        MaxY = std::max( MaxY, v.Position[1] );
        MaxZ = std::max( MaxZ, std::fabs( v.Position[2] ) );
    }
    EXPECT_FLOAT_EQ( MinX, 0 );
    EXPECT_FLOAT_EQ( MaxX, 1.5f );
    EXPECT_NEAR( MaxZ, 2.1f * 0.05f, 1e-6 );
    EXPECT_NEAR( MaxY, 0.5f + 0.3f, 0.01f );
    // The tip lies at the end point's height on the axis.
    EXPECT_FLOAT_EQ( Arrow.Ribbon[Arrow.Ribbon.size() - 6].Position[1], 0.7f );
    // Index 159 - 6 = 153 is the second head vertex; the head fills 152 to 158.
    EXPECT_FLOAT_EQ( Arrow.Ribbon[Arrow.Ribbon.size() - 6].Position[2], 0 );
    // The cap floats just above the top of the arc.
    EXPECT_GT( Arrow.Cap[0].Position[1], MaxY );
    EXPECT_NEAR( std::fabs( Arrow.Cap[0].Position[2] ), 0.06f, 1e-6 );
}

TEST( ArrowGeometry, MiddleSectionWideningByStyle )
{
    const float w = 0.05f;
    for ( int Type : { 0, 1, 2, 7 } )
    {
        TArrowShape Shape;
        Shape.Size = w;
        Shape.Type = Type;
        const TArrowGeometry Arrow = Build( 1.5f, 0, Shape );
        // Body vertex for step i sits at index 2 + i; Mid = 75.
        int nWidened = 0;
        float Widest = 0, Narrowest = 1;
        for ( int i = 1; i < 150; ++i )
        {
            // The absolute z makes the side of the axis irrelevant, and taking off w leaves the
            // widening: 0.08 - 0.05 = 0.03 for the constant style.
            const float Extra = std::fabs( Arrow.Ribbon[2 + i].Position[2] ) - w;
            const bool bMiddle = i > 75 - 9 && i < 75 + 9;
            if ( !bMiddle )
            {
                EXPECT_NEAR( Extra, 0, 1e-6 ) << Type << " step " << i;
                continue;
            }
            // Counts the steps of the middle band, 67 to 83, whatever their width, so 17 holds for
            // style 7 as well.
            ++nWidened;
            Widest = std::max( Widest, Extra );
            Narrowest = std::min( Narrowest, Extra );
        }
        EXPECT_EQ( nWidened, 17 );
        switch ( Type )
        {
        case ARROW_CONSTANT:
            EXPECT_NEAR( Narrowest, 0.03f, 1e-6 );
            EXPECT_NEAR( Widest, 0.03f, 1e-6 );
            break;
        case ARROW_SINE_BULGE:
            EXPECT_GE( Narrowest, 0.0f );
            EXPECT_LT( Narrowest, 0.01f );
            EXPECT_LE( Widest, 0.03f + 1e-6f );
            EXPECT_GT( Widest, 0.029f );
            break;
        case ARROW_DIAMOND:
            EXPECT_NEAR( Widest, 0.08f, 0.01f );
            break;
        default:
            // An unknown style keeps the ribbon whole and unwidened.
            EXPECT_NEAR( Widest, 0, 1e-6 );
            break;
        }
    }
}

TEST( ArrowGeometry, YawTurnsLocalXTowardsTheEnd )
{
    // Yaw runs from +x towards +z. (1, 1) and (-1, -1) have the same slope, and only the half turn
    // added for negative x tells them apart. The tolerance pins that constant: pi itself is about
    // 0.00008 larger and would fail.
    const struct
    {
        float x, z;
        float Yaw;
    } Cases[] = {
        { 1, 0, 0 },
        { 1, 1, 0.7853982f },
        // Towards negative x the turn is 3.141516, a shade under pi.
        { -1, 0, 3.141516f },
        { -1, -1, 0.7853982f + 3.141516f },
        { 0, 2, 1.5707964f },
    };
    for ( const auto& Case : Cases )
    {
        const TArrowGeometry Arrow = Build( Case.x, Case.z );
        EXPECT_NEAR( Arrow.Yaw, Case.Yaw, 1e-6 ) << Case.x << "," << Case.z;
    }
    // With row vectors, row 0 is where local +x ends up: x and z both 0.707 for an eighth turn.
    const TMatrix4 Turned = TurnByYaw( TMatrix4(), 0.7853982f );
    EXPECT_NEAR( Turned( 0, 0 ), std::sqrt( 0.5f ), 1e-6 );
    EXPECT_NEAR( Turned( 0, 2 ), std::sqrt( 0.5f ), 1e-6 );
    // The turn comes before the placement, so the translation stays. Turned afterwards, 4 would
    // become 4 * cos 1, about 2.16.
    TMatrix4 Placed;
    Placed( 3, 0 ) = 4;
    EXPECT_FLOAT_EQ( TurnByYaw( Placed, 1.0f )( 3, 0 ), 4 );
}

TEST( ArrowGeometry, ShortAndDegenerateArrows )
{
    // Shorter than two steps: built with two, every number finite.
    for ( float Length : { 0.015f, 0.001f } )
    {
        // The lengths are 1.5 and 0.1 steps; with fewer than two there would be no inner step
        // between start and head.
        const TArrowGeometry Arrow = Build( Length, 0 );
        EXPECT_EQ( Arrow.nSegments, 2 );
        for ( const auto* pList : { &Arrow.Ribbon, &Arrow.Cap } )
            for ( const TArrowVertex& v : *pList )
                for ( float f : v.Position )
                    EXPECT_TRUE( std::isfinite( f ) );
    }
    // No horizontal distance: no direction, no arrow.
    const float Start[3] = { 1, 0, 1 }, Above[3] = { 1, 5, 1 }, Far[3] = { INFINITY, 0, 0 };
    TArrowGeometry Arrow;
    EXPECT_FALSE( BuildArrowGeometry( Start, Above, TArrowShape(), Arrow ) );
    EXPECT_TRUE( Arrow.Ribbon.empty() );
    EXPECT_FALSE( BuildArrowGeometry( Start, Far, TArrowShape(), Arrow ) );
    // A non-positive end factor is taken as 1.
    TArrowShape Shape;
    Shape.EndAt = 0;
    const TArrowGeometry Flat = Build( 1, 0, Shape );
    for ( const TArrowVertex& v : Flat.Cap )
        EXPECT_TRUE( std::isfinite( v.Position[1] ) );
}

} // namespace
