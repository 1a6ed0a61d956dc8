// The orders that need a fleet at sea or another phase, given through the
// same mouse road: a convoy in the movement phase, a retreat and a disband
// of a dislodged unit in the retreat phase.

#include "markerfixture.h"

#include "gamecommands/commands.h"
#include "graphics/graphicalobject.h"
#include "negotiation/expressions.h"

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
    const CExpressionSet& FranceOrders()
    {
        return Game().GetExpressionSet( Game().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( Nation( "France" ) ) );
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
    DragBetween( At, ScreenPointOf( "par" ) );
    ASSERT_TRUE( Choose( "RETREAT" ) );
    EXPECT_EQ( FranceOrders().GetRetreats().GetSize(), 1 );
    // Where the unit came from is never offered.
    DragBetween( At, ScreenPointOf( "mun" ) );
    EXPECT_FALSE( _pMarkers->IsCommandMenuOpen() );
}
