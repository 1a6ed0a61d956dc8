// Two machines negotiate over ENet on 127.0.0.1 through their panels:
// France, the host, suggests a pact with the deal markers of its
// conversation panel; England, the client, accepts it with its own, and the
// deal holds in both machines' matches.

#include "tests/mapscreen/twoscreensfixture.h"

#include "gamecommands/commands.h"
#include "gamemodel/map.h"
#include "graphics/graphicalobject.h"
#include "markers/dealmarker.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
#include "tests/markers/screenpoints.h"

namespace
{
class NegotiationOverTheNetwork : public gamescreentest::TwoScreensTest
{
protected:
    static CNationSet Pair( CMapController& Screen )
    {
        TMap* pMap = Screen.GetMatch()->GetMap();
        return CNationSet( pMap->FindNationByName( CString( "France" ) ), pMap->FindNationByName( CString( "England" ) ) );
    }
    static CExpressionSet Held( CMapController& Screen, int nStage )
    {
        CConversation& Talk = Screen.GetMatch()->GetConversations().Get( Pair( Screen ) );
        const TPalandryTime Turn = Screen.GetMatch()->GetTurn();
        const CStage Stage( nStage, nullptr );
        return Talk.HasStatement( Turn, Stage ) ? Talk.GetExpressionSet( Turn, Stage ) : CExpressionSet();
    }
    static CGraphicalConversation* PairPanel( CMapController& Screen )
    {
        for ( CGraphicalConversation* pPanel : Screen.GetPanels()->GetConversationPanels() )
            if ( pPanel->GetNations().Equals( Pair( Screen ) ) )
                return pPanel;
        return nullptr;
    }
    static CPoint On( const CDealMarkerBase* pMarker )
    {
        const SPosition At = pMarker->GetSprite()->GetPosition();
        return CPoint( int( At.x ) + 8, int( At.y ) + 8 );
    }
    // A press at one point and a release at another, with a machine's mouse.
    void Gesture( CTestMouse& Mouse, CPoint From, CPoint To )
    {
        Mouse._Position = From;
        FramesUntil( [] { return false; }, 0.05, 2 );
        Mouse._bLeft = true;
        FramesUntil( [] { return false; }, 0.05, 2 );
        Mouse._Position = To;
        FramesUntil( [] { return false; }, 0.05, 2 );
        Mouse._bLeft = false;
        FramesUntil( [] { return false; }, 0.05, 2 );
    }
    bool Choose( CMapController& Screen, CTestMouse& Mouse, const char* pTitle )
    {
        CArmyCommandOption* pRow = markertest::RowTitled( *Screen.GetMarkers(), pTitle );
        if ( !pRow )
            return false;
        const CPoint At = markertest::MiddleOf( *pRow );
        Gesture( Mouse, At, At );
        return true;
    }
};
}

TEST_F( NegotiationOverTheNetwork, ASuggestionMadeOnTheHostIsAcceptedOnTheClientAndHoldsOnBoth )
{
    StartBoth( 0 );
    // Once the last player is here both screens lay their panels out again;
    // the talk begins after that, as it does for a person.
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) );
    CloseOpeningBriefing();
    TNation* pFrance = _pScreen->GetMatch()->GetMap()->FindNationByName( CString( "France" ) );
    _pScreen->GetPanels()->SetSpeakToNations( Pair( *_pScreen ) );
    _pScreen->GetSession()->PostOrder( new CCreateExpressionCommand( _pScreen->GetGameWorld(), _pScreen->GetMatch()->GetTurn(),
                                                                     CStage( CStage::DRAFT, pFrance ), Pair( *_pScreen ),
                                                                     new CNonAggressionPactExpression( false, false ) ) );
    ASSERT_TRUE( FramesUntil( [&] {
        CGraphicalConversation* pPanel = PairPanel( *_pScreen );
        return pPanel && pPanel->GetDraftMarker() &&
               pPanel->GetDraftMarker()->GetSpriteName() == CString( "DealDraft" );
    } ) );
    CGraphicalConversation* pHostPanel = PairPanel( *_pScreen );
    Gesture( _Mouse, On( pHostPanel->GetDraftMarker() ), On( pHostPanel->GetSuggestionMarker() ) );
    ASSERT_TRUE( Choose( *_pScreen, _Mouse, "SUGGEST" ) );

    // The suggestion reaches England, whose panel shows it waiting for an
    // answer.
    ASSERT_TRUE( FramesUntil( [&] {
        CGraphicalConversation* pPanel = PairPanel( *_pClient );
        return !Held( *_pClient, CStage::SUGGESTION ).IsEmpty() && pPanel && pPanel->GetSuggestionMarker() &&
               pPanel->GetSuggestionMarker()->GetSpriteName() == CString( "DealSuggestionHighlighted" );
    } ) ) << "the suggestion shows on the client's panel";
    CGraphicalConversation* pClientPanel = PairPanel( *_pClient );
    const CPoint Suggestion = On( pClientPanel->GetSuggestionMarker() );
    Gesture( _ClientMouse, Suggestion, Suggestion );
    ASSERT_TRUE( Choose( *_pClient, _ClientMouse, "ACCEPT" ) );

    // Both machines hold the deal.
    EXPECT_TRUE( FramesUntil( [&] {
        return !Held( *_pScreen, CStage::CONFIRMED ).IsEmpty() && !Held( *_pClient, CStage::CONFIRMED ).IsEmpty();
    } ) ) << "the deal holds on both machines";
    EXPECT_EQ( Held( *_pScreen, CStage::CONFIRMED ).GetSize(), Held( *_pClient, CStage::CONFIRMED ).GetSize() );
}
