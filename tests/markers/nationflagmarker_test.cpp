// The flag markers of agreements: a click on a draft alliance's flag offers
// to withdraw it, a confirmed alliance's flag dropped anywhere offers the
// notice to end it, and a permanent one offers nothing.

#include "markerfixture.h"

#include "gamecommands/commands.h"
#include "graphics/graphicalobject.h"
#include "markers/nationflagmarker.h"
#include "negotiation/expressions.h"

using namespace markertest;
using namespace matchtest;

namespace
{
class NationFlagMarkers : public MarkerTest
{
protected:
    CNationSet FranceAndGermany()
    {
        CNationSet Nations( Nation( "France" ) );
        Nations.Add( Nation( "Germany" ) );
        return Nations;
    }
    // The agreement stated in the match and its marker, whose first flag
    // is put where a nation panel would put it and shown.
    CNationFlagMarker* State( const CExpression& Agreement, const CStage& Stage )
    {
        CCreateExpressionCommand( &World(), Game().GetTurn(), Stage, FranceAndGermany(), Agreement.Clone() ).Execute();
        CNationFlagMarker* pMarker =
            _pMarkers->AddFlagMarker( Agreement, CDimension( Game().GetTurn(), Stage, FranceAndGermany() ) );
        if ( pMarker && !pMarker->GetBackgrounds().empty() )
        {
            // No nation panel here: the flags wait out of sight.
            EXPECT_FALSE( pMarker->GetBackgrounds().front()->IsVisible() );
            pMarker->GetBackgrounds().front()->SetPosition( FLAG );
            pMarker->Show();
        }
        return pMarker;
    }
    void DragFlagTo( CPoint To ) { DragBetween( CPoint( FLAG.x + 6, FLAG.y + 6 ), To ); }
    const CPoint FLAG = CPoint( 600, 80 );
};
}

TEST_F( NationFlagMarkers, AClickOnADraftAllianceWithdrawsIt )
{
    const CStage Draft( DRAFT, Nation( "France" ) );
    CNationFlagMarker* pMarker = State( CAllianceExpression( false, false ), Draft );
    ASSERT_NE( pMarker, nullptr );
    EXPECT_EQ( pMarker->GetBackgrounds().size(), 2u ) << "a flag for each nation of the alliance";
    ASSERT_EQ( Game().GetConversations().GetExpressionSet( Game().GetTurn(), Draft, FranceAndGermany() ).GetAlliances().GetSize(), 1 );

    DragFlagTo( CPoint( FLAG.x + 6, FLAG.y + 6 ) );
    ASSERT_TRUE( _pMarkers->IsCommandMenuOpen() );
    ASSERT_EQ( MenuTitles().size(), 1u ) << "only the withdrawal of the draft";
    Click( MiddleOf( *_pMarkers->GetCommandMenu()->GetItems().front() ) );
    EXPECT_EQ( _nPosted, 1 );
    EXPECT_EQ( Game().GetConversations().GetExpressionSet( Game().GetTurn(), Draft, FranceAndGermany() ).GetAlliances().GetSize(), 0 );
}

TEST_F( NationFlagMarkers, AConfirmedAllianceDroppedAnywhereOffersTheNoticeUnlessPermanent )
{
    struct SCase
    {
        bool bPermanent;
        size_t nCommands;
    };
    for ( const SCase& Case : { SCase{ false, 1 }, SCase{ true, 0 } } )
    {
        _pMarkers->CloseMarkers();
        Frame();
        CNationFlagMarker* pMarker = State( CAllianceExpression( Case.bPermanent, false ), CStage( CONFIRMED, nullptr ) );
        ASSERT_NE( pMarker, nullptr );
        ASSERT_TRUE( pMarker->IsDraggable() );
        DragFlagTo( CPoint( 700, 500 ) );
        EXPECT_EQ( MenuTitles().size(), Case.nCommands ) << Case.bPermanent;
        EXPECT_EQ( _pMarkers->IsCommandMenuOpen(), Case.nCommands > 0 );
        _pMarkers->CloseCommandMenu();
        EXPECT_EQ( _pMarkers->GetDraggedItem(), nullptr ) << "the drag ended";
    }
}
