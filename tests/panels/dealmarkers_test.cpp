// The deal markers of a conversation panel and the agreements' flags on the
// nation panels, driven with the test mouse on the game screen: a draft is
// suggested by dropping it on the suggestion marker, the computer player
// answers, and a confirmed deal offers its steps by click and by drop.

#include "panelsfixture.h"

#include <algorithm>
#include <filesystem>

#include "gamemodel/map.h"
#include "graphics/graphicalobject.h"
#include "markers/dealmarker.h"
#include "markers/markercontroller.h"
#include "markers/nationflagmarker.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "panels/graphicalconversation.h"

using namespace panelstest;

namespace
{
class DealMarkers : public PanelsTest
{
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        Start( StandardGame( { "France" } ), GAME_KIND_LOCAL, "France" );
        // The screen is entered as the application enters it: the other
        // nations' computer players start.
        _pScreen->OnEntered();
        Frame();
        CloseOpeningBriefing();
        _pFrance = Nation( "France" );
        _pGermany = Nation( "Germany" );
        _pScreen->GetPanels()->SetSpeakToNations( CNationSet( _pFrance, _pGermany ) );
    }
    TNation* Nation( const char* pName ) { return _pScreen->GetMatch()->GetMap()->FindNationByName( CString( pName ) ); }
    CNationSet Pair() const { return CNationSet( _pFrance, _pGermany ); }
    CConversation& Talk() { return _pScreen->GetMatch()->GetConversation( Pair() ); }
    CExpressionSet Stage( const CStage& Stage )
    {
        const TPalandryTime Turn = _pScreen->GetMatch()->GetTurn();
        return Talk().HasStatement( Turn, Stage ) ? Talk().GetExpressionSet( Turn, Stage ) : CExpressionSet();
    }
    // The panel of France and Germany's conversation, after the panels
    // were made again.
    CGraphicalConversation* PairPanel()
    {
        for ( int i = 0; i < 3; ++i )
            Frame();
        for ( CGraphicalConversation* pPanel : _pScreen->GetPanels()->GetConversationPanels() )
            if ( pPanel->GetNations().Equals( Pair() ) )
                return pPanel;
        return nullptr;
    }
    static CPoint On( const CGraphicalObject* pSprite )
    {
        const SPosition At = pSprite->GetPosition();
        return CPoint( int( At.x ) + 8, int( At.y ) + 8 );
    }
    // A point well inside a panel's background.
    static CPoint Inside( const CGraphicalObject* pBackground )
    {
        const SPosition At = pBackground->GetPosition();
        return CPoint( int( At.x ) + 40, int( At.y ) + 32 );
    }
    static CPoint On( const CDealMarkerBase* pMarker ) { return On( pMarker->GetSprite() ); }
    void State( const CExpression& Agreement, const CStage& Stage )
    {
        _pScreen->GetSession()->PostOrder( new CCreateExpressionCommand(
            _pScreen->GetGameWorld(), _pScreen->GetMatch()->GetTurn(), Stage, Pair(), Agreement.Clone() ) );
    }

    TNation* _pFrance = nullptr;
    TNation* _pGermany = nullptr;
};
}

TEST_F( DealMarkers, ADraftIsSuggestedOnTheSuggestionMarkerAndTheComputerAnswers )
{
    const CStage Draft( CStage::DRAFT, _pFrance );
    State( CNonAggressionPactExpression( false, false ), Draft );
    CGraphicalConversation* pPanel = PairPanel();
    ASSERT_NE( pPanel, nullptr );
    ASSERT_NE( pPanel->GetDraftMarker(), nullptr );
    EXPECT_EQ( pPanel->GetOrderIcon(), nullptr );
    EXPECT_STREQ( pPanel->GetDraftMarker()->GetSpriteName().GetCharPtr(), "DealDraft" );
    EXPECT_STREQ( pPanel->GetSuggestionMarker()->GetSpriteName().GetCharPtr(), "DealSuggestionDimmed" );
    EXPECT_STREQ( pPanel->GetDealMarker()->GetSpriteName().GetCharPtr(), "DealDealDimmed" );
    EXPECT_FALSE( pPanel->GetDealMarker()->IsDraggable() ) << "nothing confirmed to pick up";

    // The drafted pact hangs its flag on both nations' panels, above
    // their flags.
    std::vector<CNationFlagMarker*> Flags = _pScreen->GetPanels()->GetFlagMarkers();
    ASSERT_EQ( Flags.size(), 1u );
    ASSERT_EQ( Flags.front()->GetBackgrounds().size(), 2u );
    for ( CGraphicalObject* pBackground : Flags.front()->GetBackgrounds() )
        EXPECT_TRUE( pBackground->IsVisible() );
    // Every picture stands where it is hung: the markers above their
    // panel's background, the pact's flag below France's flag.
    Frame();
    const SPosition Panel = pPanel->GetBackground()->GetPosition();
    const SPosition Deal = pPanel->GetDealMarker()->GetSprite()->GetPosition();
    EXPECT_NEAR( Deal.x - Panel.x, 128.0f, 1.0f );
    EXPECT_NEAR( Deal.y - Panel.y, -36.0f, 1.0f );
    const SPosition FranceFlag = _pScreen->GetPanels()->FindNationPanel( _pFrance )->GetFlag()->GetPosition();
    const SPosition Hung = Flags.front()->GetBackgrounds().front()->GetPosition();
    EXPECT_NEAR( Hung.x - FranceFlag.x, 0.0f, 1.0f );
    EXPECT_NEAR( Hung.y - FranceFlag.y, 64.0f, 1.0f );
    const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "dealmarkers_draft.png";
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );

    // A click on the draft marker offers to clear it or to order it.
    ClickAt( On( pPanel->GetDraftMarker() ) );
    EXPECT_EQ( MenuTitles(), ( std::vector<std::string>{ "CLEAR DRAFT", "CONVERT ORDERS" } ) );
    _pScreen->GetMarkers()->CloseCommandMenu();
    Frame();

    // Dropped on the suggestion marker, it is suggested and the draft goes.
    DragBetween( On( pPanel->GetDraftMarker() ), On( pPanel->GetSuggestionMarker() ) );
    ASSERT_EQ( MenuTitles(), ( std::vector<std::string>{ "SUGGEST" } ) );
    ASSERT_TRUE( Choose( "SUGGEST" ) );
    EXPECT_EQ( Stage( CStage( CStage::SUGGESTION, nullptr ) ).GetSize(), 1 );
    EXPECT_TRUE( Stage( Draft ).IsEmpty() );
    pPanel = PairPanel();
    ASSERT_NE( pPanel, nullptr );
    EXPECT_STREQ( pPanel->GetDraftMarker()->GetSpriteName().GetCharPtr(), "DealDraftDimmed" );
    const std::string Suggestion = pPanel->GetSuggestionMarker()->GetSpriteName().GetCharPtr();
    EXPECT_TRUE( Suggestion == "DealSuggestion" || Suggestion == "DealSuggestionHighlighted" ) << Suggestion;
    EXPECT_EQ( int( pPanel->GetSuggestionMarker()->GetConfirmations().size() ), Talk().GetAcceptingNations().GetSize() );

    // Germany's computer player answers once France has ended the turn:
    // accepted (a deal) or rejected (the table is cleared).
    const TPalandryTime Turn = _pScreen->GetMatch()->GetTurn();
    Click( "ButtomWindow", "ResolveButton" );
    if ( _pScreen->GetWindow( CString( "EndOfTurnConfirmDialog" ) ) )
        Click( "EndOfTurnConfirmDialog", "OKButton" );
    auto Held = [ & ]( int nStage ) {
        return Talk().HasStatement( Turn, CStage( nStage, nullptr ) ) &&
               !Talk().GetExpressionSet( Turn, CStage( nStage, nullptr ) ).IsEmpty();
    };
    bool bAnswered = false;
    for ( int i = 0; i < 60 && !bAnswered; ++i )
    {
        Frame( 1.0 );
        bAnswered = Talk().GetAcceptingNations().Contains( _pGermany ) || !Held( CStage::SUGGESTION ) ||
                    Held( CStage::CONFIRMED );
    }
    EXPECT_TRUE( bAnswered ) << "the computer player answers the suggestion " << _pScreen->GetNoOfAIControllers() << " "
                             << Talk().GetAcceptingNations().GetSize() << " " << Held( CStage::SUGGESTION ) << " "
                             << ( Turn == _pScreen->GetMatch()->GetTurn() ) << " "
                             << _pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() );
}

// A confirmed deal: each gesture of its marker offers its steps, in menu
// order; a drop anywhere else offers nothing and ends the drag.
TEST_F( DealMarkers, AConfirmedDealOffersItsStepsByClickAndByDrop )
{
    State( CNonAggressionPactExpression( false, false ), CStage( CStage::CONFIRMED, nullptr ) );
    CGraphicalConversation* pPanel = PairPanel();
    ASSERT_NE( pPanel, nullptr );
    EXPECT_STREQ( pPanel->GetDealMarker()->GetSpriteName().GetCharPtr(), "DealDeal" );
    std::vector<CGraphicalConversation*> Panels = _pScreen->GetPanels()->GetConversationPanels();
    ASSERT_GE( Panels.size(), 2u ) << "France's own orders stand first";
    ASSERT_NE( Panels.front(), pPanel );
    const CPoint OwnPanel = Inside( pPanel->GetBackground() );
    const CPoint FirstPanel = Inside( Panels.front()->GetBackground() );
    const struct
    {
        const char* pTarget;
        CPoint To;
        std::vector<std::string> Titles;
    } Cases[] = {
        { "itself", On( pPanel->GetDealMarker() ), { "BREAK AGREEMENT", "CONVERT ORDERS" } },
        { "the draft marker", On( pPanel->GetDraftMarker() ), { "REPLACE DRAFT" } },
        { "the first panel", FirstPanel, { "CONVERT ORDERS" } },
        { "its own panel", OwnPanel, {} },
        { "the map", CPoint( 520, 420 ), {} },
    };
    for ( const auto& Case : Cases )
    {
        DragBetween( On( pPanel->GetDealMarker() ), Case.To );
        EXPECT_EQ( MenuTitles(), Case.Titles ) << "dropped on " << Case.pTarget;
        _pScreen->GetMarkers()->CloseCommandMenu();
        Frame();
        EXPECT_EQ( _pScreen->GetMarkers()->GetDraggedItem(), nullptr ) << Case.pTarget;
    }
}
