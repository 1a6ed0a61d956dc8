// An order given with the mouse on one machine of a network game over ENet
// on 127.0.0.1: the army in Paris dragged to Gascony on the host's screen
// reaches the host's match, and once the turn is resolved both machines
// show the same unit markers.

#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "../mapscreen/twoscreensfixture.h"

#include "adjudication/match.h"
#include "assertionguard.h"
#include "gamemodel/location.h"
#include "graphics/camera.h"
#include "map3d/graphicalmap.h"
#include "markers/markercontroller.h"
#include "markers/unitmarker.h"
#include "negotiation/expressions.h"
#include "screenpoints.h"
#include "testports.h"

using namespace gamescreentest;

namespace
{
class NetworkOrders : public TwoScreensTest
{
protected:
    CPoint ScreenPointOf( const char* pLocation ) { return markertest::ScreenPointOn( *_pScreen, pLocation ); }
    // One frame of both screens with the host's mouse where it is.
    void Step()
    {
        _Config._fNow += 0.05;
        _pScreen->Update();
        _pClient->Update();
    }

    // Where a screen shows units, by location name.
    static std::set<std::string> UnitPlaces( CMapController& Screen )
    {
        std::set<std::string> Places;
        for ( CMapMarker* pMarker : Screen.GetMarkers()->GetLiveMarkers() )
            if ( auto* pUnit = dynamic_cast<CUnitMarker*>( pMarker ) )
                Places.insert( pUnit->GetLocation()->GetName().GetCharPtr() );
        return Places;
    }

    // Every participant of a screen's match posts through the machine that
    // plays it: England at the client, everybody else at the host.
    void EveryoneDoes( const std::function<COrder*( const CString& )>& Make )
    {
        for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
        {
            CMapController& Machine =
                pParticipant->GetNation()->GetName() == CString( "England" ) ? *_pClient : *_pScreen;
            Machine.GetSession()->PostOrder( Make( pParticipant->GetPlayer()->GetName() ) );
        }
    }

};
}

TEST_F( NetworkOrders, AnOrderDraggedOnTheHostIsPlayedOnBothMachines )
{
    StartBoth( 1 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) );
    ASSERT_NE( _pScreen->GetMarkers(), nullptr );
    ASSERT_NE( _pClient->GetMarkers(), nullptr );
    Step();

    _Mouse._Position = ScreenPointOf( "par" );
    Step();
    _Mouse._bLeft = true;
    Step();
    _Mouse._Position = ScreenPointOf( "gas" );
    Step();
    _Mouse._bLeft = false;
    Step();
    CMarkerController* pMarkers = _pScreen->GetMarkers();
    ASSERT_TRUE( pMarkers->IsCommandMenuOpen() );
    CArmyCommandOption* pMove = markertest::RowTitled( *pMarkers, "MOVE" );
    ASSERT_NE( pMove, nullptr );
    _Mouse._Position = markertest::MiddleOf( *pMove );
    Step();
    _Mouse._bLeft = true;
    Step();
    _Mouse._bLeft = false;
    Match& Host = *_pScreen->GetMatch();
    TNation* pFrance = Host.GetMap()->GetNation( CString( "France" ) );
    ASSERT_TRUE( FramesUntil( [&] {
        return Host.GetConversations().GetExpressionSet( Host.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( pFrance ) ).GetMoves().GetSize() == 1;
    } ) ) << "the move reaches the host's match";

    EveryoneDoes( []( const CString& Player ) { return new CSetResolveReadiness( Player, true ); } );
    ASSERT_TRUE( FramesUntil( [&] { return _pClient->GetMatch()->GetTurn().IsResolutionPhase(); } ) );
    // Everybody, this screen's player too, says the playback is seen: the
    // game goes on even where a playback is still running, which then ends.
    EveryoneDoes( []( const CString& Player ) { return new CSetResolveDone( Player, true ); } );
    ASSERT_TRUE( FramesUntil(
        [&] { return !Host.GetTurn().IsResolutionPhase() && !_pClient->GetMatch()->GetTurn().IsResolutionPhase(); }, 0.1 ) );
    for ( int i = 0; i < 5; ++i )
        Step();
    const std::set<std::string> HostPlaces = UnitPlaces( *_pScreen );
    EXPECT_EQ( HostPlaces.count( "gas" ), 1u ) << "the army stands in Gascony";
    EXPECT_EQ( HostPlaces.count( "par" ), 0u );
    EXPECT_EQ( UnitPlaces( *_pClient ), HostPlaces ) << "both machines show the same units";
    EXPECT_FALSE( _pScreen->GetMarkers()->IsPlaying() );
}
