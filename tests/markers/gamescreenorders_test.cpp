// The road of an order on the game screen itself: the army in Paris
// dragged with the test mouse to Burgundy, "MOVE" chosen in the menu, the
// move found among the match's orders and in the current-orders list.

#include "../mapscreen/gamescreenfixture.h"
#include "../map3d/graphicalmapworld.h"
#include "screenpoints.h"

#include <algorithm>

#include "adjudication/match.h"
#include "gamecommands/commands.h"
#include "gamemodel/location.h"
#include "graphics/camera.h"
#include "gui/textbox.h"
#include "map3d/graphicalmap.h"
#include "markers/resolutiondirector.h"
#include "markers/markercontroller.h"
#include "markers/unitmarker.h"
#include "negotiation/expressions.h"

using namespace gamescreentest;

namespace
{
class GameScreenOrders : public GameScreenTest
{
protected:
    // The screen's own map (its match reads the map definition anew).
    TLocation* Location( const char* pName ) { return _pScreen->GetGameWorld()->GetMap()->GetLocation( CString( pName ) ); }

    CPoint ScreenPointOf( const char* pLocation ) { return markertest::ScreenPointOn( *_pScreen, pLocation ); }
};
}

TEST_F( GameScreenOrders, TheArmyInParisIsOrderedToBurgundyWithTheMouse )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    Frame();
    CMarkerController* pMarkers = _pScreen->GetMarkers();
    ASSERT_NE( pMarkers, nullptr );
    ASSERT_FALSE( pMarkers->GetLiveMarkers().empty() );
    CGraphicalMapWorld::SavePicture( glpixels::BackBuffer( _pDevice, 1024, 768 ), "markers_game_screen.png" );

    _Mouse._Position = ScreenPointOf( "par" );
    Frame();
    _Mouse._bLeft = true;
    Frame();
    _Mouse._Position = ScreenPointOf( "bur" );
    Frame();
    _Mouse._bLeft = false;
    Frame();
    ASSERT_TRUE( pMarkers->IsCommandMenuOpen() );
    EXPECT_TRUE( _pScreen->IsCommandMenuOpen() ) << "the game screen knows its order menu is open";
    CArmyCommandOption* pMove = markertest::RowTitled( *pMarkers, "MOVE" );
    ASSERT_NE( pMove, nullptr );
    _Mouse._Position = markertest::MiddleOf( *pMove );
    Frame();
    _Mouse._bLeft = true;
    Frame();
    _Mouse._bLeft = false;
    for ( int i = 0; i < 20; ++i )
        Frame();
    EXPECT_FALSE( pMarkers->IsCommandMenuOpen() );
    EXPECT_FALSE( _pScreen->IsCommandMenuOpen() );

    Match& Game = *_pScreen->GetGameWorld()->GetMatch();
    const CExpressionSet& Orders =
        Game.GetConversations().GetExpressionSet( Game.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( _pScreen->GetGameWorld()->GetMap()->GetNation( CString( "France" ) ) ) );
    bool bFound = false;
    for ( const CMoveExpression& Move : Orders.GetMoves() )
        bFound = bFound || ( Move.GetUnit().GetLocation() == Location( "par" ) &&
                             Move.GetDestination() == Location( "bur" ) );
    EXPECT_TRUE( bFound ) << "the move is among France's orders ";
    ASSERT_NE( pMarkers->GetOrderList(), nullptr );
    bool bRow = false;
    for ( CCurrentOrderOption* pRow : pMarkers->GetOrderList()->GetItems() )
        bRow = bRow || pRow->GetOrderIcon() != nullptr;
    EXPECT_TRUE( bRow ) << "a row of the current orders shows the move";
}

// A resolved phase is played back on the screen: the screen builds the
// playback when the resolution arrives, runs it to its clock with the
// playback's own markers on the map, tells that it is done only once the
// playback has played out, and then the turn goes on.
TEST_F( GameScreenOrders, AResolvedPhaseIsPlayedBackOnTheScreen )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CMarkerController* pMarkers = _pScreen->GetMarkers();
    ASSERT_NE( pMarkers, nullptr );
    TMap* pMap = _pScreen->GetGameWorld()->GetMap();
    TNation* pFrance = pMap->GetNation( CString( "France" ) );
    TNation* pGermany = pMap->GetNation( CString( "Germany" ) );
    // A bounce in Burgundy.
    for ( auto [pNation, pFrom] : { std::pair{ pFrance, "par" }, std::pair{ pGermany, "mun" } } )
        _pScreen->GetSession()->PostOrder( new CCreateExpressionCommand(
            _pScreen->GetGameWorld(), _pScreen->GetMatch()->GetTurn(), CStage( TRUTH, nullptr ), CNationSet( pNation ),
            new CMoveExpression( CUnitExpression( Location( pFrom ), pNation ), Location( "bur" ), false ) ) );
    Frame();
    for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
        _pScreen->GetSession()->PostOrder( new CSetResolveReadiness( pParticipant->GetPlayer()->GetName(), true ) );
    for ( int i = 0; i < 5 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
        Frame();
    ASSERT_TRUE( _pScreen->GetMatch()->GetTurn().IsResolutionPhase() );
    const TPalandryTime Resolving = _pScreen->GetMatch()->GetTurn();
    Frame();
    CResolutionDirector* pPlayback = pMarkers->GetPlayback();
    ASSERT_NE( pPlayback, nullptr ) << "the screen plays the resolved phase back";
    EXPECT_FALSE( pPlayback->IsEnded() );
    EXPECT_GE( pPlayback->GetLength(), 2.0f );
    EXPECT_GE( pMarkers->GetLiveMarkers().size(), 22u ) << "the playback's markers, one per unit and its shown orders";

    // Halfway through, the moves have shown and nobody is told it is done.
    Frame( 1.0 );
    EXPECT_FALSE( pPlayback->IsEnded() );
    EXPECT_NE( std::find( pPlayback->GetStarted().begin(), pPlayback->GetStarted().end(), "move" ),
               pPlayback->GetStarted().end() );
    OthersDone();
    Frame();
    EXPECT_EQ( _pScreen->GetMatch()->GetTurn(), Resolving ) << "the turn waits for this player's playback";

    // Played out: the screen says so, and the turn goes on.
    for ( int i = 0; i < 40 && _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
        Frame( 1.0 );
    EXPECT_TRUE( pPlayback->IsEnded() );
    EXPECT_FALSE( _pScreen->GetMatch()->GetTurn().IsResolutionPhase() );
    Frame();
    EXPECT_EQ( pMarkers->GetLiveMarkers().size(), 22u ) << "the board's markers are back";
}
