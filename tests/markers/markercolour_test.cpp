// A marker's colour reaches the screen: the unit meshes are lit by the
// map's sun and then tinted by the colour set on their object, so a tinted
// marker reads, in the back buffer, as the same marker drawn white times
// its colour (and never black).

#include "markerfixture.h"

#include "gamecommands/commands.h"
#include "graphics/graphicalobject.h"
#include "graphicstypes/arrowtype.h"
#include "map3d/graphicalmap.h"
#include "markers/ordermarker.h"
#include "negotiation/expressions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace markertest;

namespace
{
// The mean of each channel over a small square around the point.
CColor MeanAround( const std::vector<uint32_t>& Pixels, CPoint At, int nHalf = 2 )
{
    float Sum[3] = { 0, 0, 0 };
    int n = 0;
    for ( int y = At.y - nHalf; y <= At.y + nHalf; ++y )
        for ( int x = At.x - nHalf; x <= At.x + nHalf; ++x )
        {
            const uint32_t p = Pixels[size_t( y ) * CGraphicalMapWorld::WIDTH + size_t( x )];
            for ( int c = 0; c < 3; ++c )
                Sum[c] += float( glpixels::Channel( p, 2 - c ) ) / 255.0f;
            ++n;
        }
    return CColor( Sum[0] / float( n ), Sum[1] / float( n ), Sum[2] / float( n ), 1.0f );
}
}

TEST_F( MarkerTest, ATintedUnitMarkerShowsItsColour )
{
    _pMarkers->RebuildMarkers();
    CUnitMarker* pParis = UnitMarkerAt( "par" );
    ASSERT_NE( pParis, nullptr );
    CGraphicalObjectInterface* pObject = pParis->GetSceneObject();
    ASSERT_NE( pObject, nullptr );
    const CPoint At = ScreenPointOf( "par" );
    _Mouse._Position = CPoint( 2, 2 );

    struct SCase
    {
        CColor Tint;
    };
    const SCase Cases[] = { { CColor( 1.0f, 0.2f, 0.2f, 1.0f ) },
                            { CColor( 0.2f, 0.9f, 0.3f, 1.0f ) },
                            { pParis->GetColor() } };
    pObject->SetColor( CColor( 1, 1, 1, 1 ), true );
    Frame();
    const CColor White = MeanAround( Frame(), At );
    ASSERT_GT( White.r + White.g + White.b, 0.6f ) << "the white marker is lit";
    for ( const SCase& Case : Cases )
    {
        pObject->SetColor( Case.Tint, true );
        const std::vector<uint32_t> Pixels = Frame();
        const CColor Shown = MeanAround( Pixels, At );
        EXPECT_NEAR( Shown.r, White.r * Case.Tint.r, 0.08f );
        EXPECT_NEAR( Shown.g, White.g * Case.Tint.g, 0.08f );
        EXPECT_NEAR( Shown.b, White.b * Case.Tint.b, 0.08f );
        if ( &Case == &Cases[2] )
            CGraphicalMapWorld::SavePicture( Pixels, "markers_nation_colour.png" );
    }
}


// An order arrow reads on land or sea of its own colour: France's light
// blue move from Brest into the Mid-Atlantic crosses water of nearly that
// blue, and a dark edge along both its sides stands out of it.
TEST_F( MarkerTest, AnArrowReadsOnWaterOfItsOwnColour )
{
    CCreateExpressionCommand( &World(), World().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( matchtest::Nation( "France" ) ),
                              matchtest::Move( "France", "bre", "mao" ).Clone() )
        .Execute();
    _pMarkers->RebuildMarkers();
    COrderMarker* pArrow = nullptr;
    for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
        if ( auto* pOrder = dynamic_cast<COrderMarker*>( pMarker ) )
            if ( pOrder->GetObjectTypeName() == CString( "moveArrow" ) )
                pArrow = pOrder;
    ASSERT_NE( pArrow, nullptr );
    EXPECT_FLOAT_EQ( pArrow->GetShownColor().a, 1.0f ) << "an order is never see-through";
    _Mouse._Position = CPoint( 2, 2 );

    pArrow->Hide();
    Frame();
    const std::vector<uint32_t> Water = Frame();
    pArrow->Show();
    Frame();
    const std::vector<uint32_t> Drawn = Frame();
    auto Dark = []( uint32_t p ) { return glpixels::Channel( p, 0 ) + glpixels::Channel( p, 1 ) + glpixels::Channel( p, 2 ) < 240; };
    // Counted between the arrow's ends only.
    const CPoint From = ScreenPointOf( "bre" ), To = ScreenPointOf( "mao" );
    int nCovered = 0, nEdge = 0;
    for ( int y = std::min( From.y, To.y ) - 8; y <= std::max( From.y, To.y ) + 8; ++y )
        for ( int x = std::min( From.x, To.x ) - 8; x <= std::max( From.x, To.x ) + 8; ++x )
        {
            const size_t i = size_t( y ) * CGraphicalMapWorld::WIDTH + size_t( x );
            if ( Water[i] == Drawn[i] )
                continue;
            ++nCovered;
            nEdge += Dark( Drawn[i] ) && !Dark( Water[i] ) ? 1 : 0;
        }
    ASSERT_GT( nCovered, 100 ) << "the arrow is drawn";
    EXPECT_GT( nEdge, nCovered / 6 ) << "a dark edge runs along the arrow (" << nCovered << " pixels covered)";
}

// An arrow leaves its unit: a move to any neighbour starts at the edge of
// the unit's footprint, not under the unit, and runs on beyond it far
// enough to show its shaft and head (Marseilles' fleet into the Gulf of
// Lyon was hidden under the fleet).
TEST_F( MarkerTest, EveryMoveToANeighbourShowsBeyondItsUnit )
{
    const CDimension Context( Game().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( matchtest::Nation( "France" ) ) );
    int nMoves = 0, nHidden = 0;
    std::string First;
    for ( TLocation* pFrom : matchtest::DefaultMap()->GetLocations() )
        for ( TLocation* pTo : pFrom->GetNeighbours() )
        {
            const CMatrix Place = _pMap->GetObjectMatrix( pFrom );
            const float fScale = std::hypot( Place.m[0][0], Place.m[0][1], Place.m[0][2] );
            auto* pMarker = dynamic_cast<COrderMarker*>( _pMarkers->AddMarker(
                CMoveExpression( CUnitExpression( pFrom, matchtest::Nation( "France" ) ), pTo, false ), Context ) );
            ASSERT_NE( pMarker, nullptr );
            auto* pArrow = dynamic_cast<CArrowObject*>( pMarker->GetSceneObject() );
            ASSERT_NE( pArrow, nullptr ) << pFrom->GetName().GetCharPtr() << " to " << pTo->GetName().GetCharPtr();
            // Where the arrow starts on the map, and how far it reaches.
            const CMatrix& Start = pArrow->GetLocalMatrix();
            const float fOut = std::hypot( Start.m[3][0] - Place.m[3][0], Start.m[3][2] - Place.m[3][2] );
            CVector3 Min, Max;
            ASSERT_TRUE( pArrow->GetDrawnBox( Min, Max ) );
            const float fFootprint = CGraphicalMap::UNIT_RADIUS * fScale;
            ++nMoves;
            if ( fOut < fFootprint * 0.99f || Max.x < COrderMarker::LEAST_LENGTH * fScale * 0.99f )
            {
                ++nHidden;
                if ( First.empty() )
                    First = std::string( pFrom->GetName().GetCharPtr() ) + " to " + pTo->GetName().GetCharPtr() + ": starts " +
                            std::to_string( fOut ) + " from the unit, reaches " + std::to_string( Max.x ) + ", footprint " +
                            std::to_string( fFootprint );
            }
            pMarker->Close();
        }
    _pMarkers->DropStaleMarkers();
    EXPECT_GT( nMoves, 400 );
    EXPECT_EQ( nHidden, 0 ) << "of " << nMoves << " moves, the first: " << First;
}
