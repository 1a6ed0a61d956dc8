// The orders that need a fleet at sea or another phase, given through the
// same mouse road: a convoy in the movement phase, a retreat and a disband
// of a dislodged unit in the retreat phase.

#include "markerfixture.h"

#include "gamecommands/commands.h"
#include "graphics/graphicalobject.h"
#include "negotiation/expressions.h"

#include <algorithm>

using namespace markertest;
using namespace matchtest;

namespace
{
class PhaseOrders : public MarkerTest
{
protected:
    void Place( const char* pFrom, const char* pTo )
    {
        CMoveImmediatly( &World(), Location( pFrom ), Location( pTo ) ).Execute();
    }
    void Order( const char* pNation, const CExpression& Expression )
    {
        CCreateExpressionCommand( &World(), World().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( Nation( pNation ) ),
                                  Expression.Clone() )
            .Execute();
    }
    // The size on the screen of what an object draws: the box of the
    // pixels that change when it is shown.
    CPoint Footprint( CGraphicalObject* pObject )
    {
        pObject->Hide();
        Frame();
        const std::vector<uint32_t> Without = Frame();
        pObject->Show();
        Frame();
        const std::vector<uint32_t> With = Frame();
        int x0 = CGraphicalMapWorld::WIDTH, y0 = CGraphicalMapWorld::HEIGHT, x1 = -1, y1 = -1;
        for ( int y = 0; y < int( CGraphicalMapWorld::HEIGHT ); ++y )
            for ( int x = 0; x < int( CGraphicalMapWorld::WIDTH ); ++x )
            {
                const size_t i = size_t( y ) * CGraphicalMapWorld::WIDTH + size_t( x );
                if ( glpixels::Near( With[i], Without[i], 24 ) )
                    continue;
                x0 = std::min( x0, x ), y0 = std::min( y0, y ), x1 = std::max( x1, x ), y1 = std::max( y1, y );
            }
        return x1 < 0 ? CPoint() : CPoint( x1 - x0 + 1, y1 - y0 + 1 );
    }
    const CExpressionSet& FranceOrders()
    {
        return Game().GetConversations().GetExpressionSet( Game().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( Nation( "France" ) ) );
    }
};

bool HasTitle( const std::vector<std::string>& Titles, const std::string& Title )
{
    return std::find( Titles.begin(), Titles.end(), Title ) != Titles.end();
}
}

TEST_F( PhaseOrders, AFleetAtSeaConvoysAnArmyChosenWithTheMouse )
{
    Place( "bre_c", "eng" );
    Place( "par", "pic" );
    _pMarkers->RebuildMarkers();
    Frame();
    Drag( "pic", "wal" );
    ASSERT_TRUE( Choose( "MOVE (by convoy)" ) ) << "the army crosses by sea";
    _pMarkers->RebuildMarkers();
    Frame();
    ASSERT_NE( UnitMarkerAt( "eng" ), nullptr );
    Drag( "eng", "wal" );
    ASSERT_TRUE( Choose( "CONVOY" ) ) << ::testing::PrintToString( MenuTitles() );
    EXPECT_EQ( FranceOrders().GetConvoys().GetSize(), 1 );
    EXPECT_EQ( FranceOrders().GetMoves().GetSize(), 1 );
}

TEST_F( PhaseOrders, ADislodgedUnitRetreatsOrDisbandsWithTheMouse )
{
    // Germany takes Burgundy from France's army with Ruhr's support.
    Place( "par", "bur" );
    Place( "ber", "ruh" );
    const CMoveExpression Attack = Move( "Germany", "mun", "bur" );
    Order( "Germany", Attack );
    Order( "Germany", COffensiveSupportExpression( Unit( "Germany", "ruh" ), Attack ) );
    ASSERT_TRUE( _pDriver->PlayPhase() );
    ASSERT_TRUE( Game().GetTurn().IsRetreatPhase() );

    _pMarkers->RebuildMarkers();
    Frame();
    CDislodgedUnitMarker* pDislodged = nullptr;
    for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
        if ( auto* pFound = dynamic_cast<CDislodgedUnitMarker*>( pMarker ) )
            pDislodged = pFound;
    ASSERT_NE( pDislodged, nullptr );
    EXPECT_TRUE( pDislodged->IsDraggable() );
    {
        // Drawn as upright as an army that stands (a piece on its side
        // shows another outline), and marked in red around it.
        CUnitMarker* pStanding = UnitMarkerAt( "mar" );
        ASSERT_NE( pStanding, nullptr );
        ASSERT_NE( pDislodged->GetMark(), nullptr );
        const CPoint Piece = Footprint( pDislodged->GetSceneObject() ), Standing = Footprint( pStanding->GetSceneObject() );
        EXPECT_NEAR( Piece.x, Standing.x, Standing.x / 4 + 1 ) << "as wide as a standing army";
        EXPECT_NEAR( Piece.y, Standing.y, Standing.y / 4 + 1 ) << "as tall as a standing army";
        const CPoint Marked = Footprint( pDislodged->GetMark() );
        EXPECT_GT( Marked.x * Marked.y, Piece.x * Piece.y ) << "its mark shows around it";
    }
    const CVector4 p = MapWorld().ScreenPoint( pDislodged->GetSceneObject()->GetWorldMatrix() );
    const CPoint At( int( p.x ), int( p.y ) );

    struct SCase
    {
        const char* pTo;
        const char* pTitle;
    };
    for ( const SCase& Case : { SCase{ "par", "RETREAT" }, SCase{ "bur", "DISBAND" } } )
    {
        DragBetween( At, ScreenPointOf( Case.pTo ) );
        EXPECT_TRUE( HasTitle( MenuTitles(), Case.pTitle ) ) << Case.pTo;
        _pMarkers->CloseCommandMenu();
        Frame();
    }
    _pMarkers->RebuildOrderRows();
    const int nRowsBefore = int( _pMarkers->GetOrderList()->GetItems().size() );
    DragBetween( At, ScreenPointOf( "par" ) );
    ASSERT_TRUE( Choose( "RETREAT" ) );
    EXPECT_EQ( FranceOrders().GetRetreats().GetSize(), 1 );
    // The order list shows the retreat at once, though its unit stands on
    // the board no more.
    _pMarkers->RebuildOrderRows();
    EXPECT_EQ( int( _pMarkers->GetOrderList()->GetItems().size() ), nRowsBefore + 1 );
    // Where the unit came from is never offered.
    DragBetween( At, ScreenPointOf( "mun" ) );
    EXPECT_FALSE( _pMarkers->IsCommandMenuOpen() );
}
