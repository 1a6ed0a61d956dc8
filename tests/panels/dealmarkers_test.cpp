// The deal markers of a conversation panel and the agreements' flags on the
// nation panels, driven with the test mouse on the game screen: a draft is
// suggested by dropping it on the suggestion marker, the computer player
// answers, and a confirmed deal offers its steps by click and by drop.

#include "panelsfixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "gamemodel/map.h"
#include "graphics/graphicalobject.h"
#include "markers/dealmarker.h"
#include "markers/markercontroller.h"
#include "markers/nationflagmarker.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "panels/graphicalconversation.h"
#include "panels/negotiationnews.h"

using namespace panelstest;

namespace
{
class DealMarkers : public PanelsTest
{
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        Start( StandardGame( { "France" } ), GAME_WORLD_LOCAL, "France" );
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
    CConversation& Talk() { return _pScreen->GetMatch()->GetConversations().Get( Pair() ); }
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

    // A click on the draft marker offers to suggest it, to clear it or to
    // order it.
    ClickAt( On( pPanel->GetDraftMarker() ) );
    EXPECT_EQ( MenuTitles(), ( std::vector<std::string>{ "SUGGEST", "CLEAR DRAFT", "CONVERT ORDERS" } ) );
    _pScreen->GetMarkers()->CloseCommandMenu();
    Frame();

    // Flicked onto the suggestion marker (reached and let go in one frame),
    // it is offered for suggesting there, not taken back to where it was
    // picked up.
    DragBetween( On( pPanel->GetDraftMarker() ), On( pPanel->GetSuggestionMarker() ), true );
    EXPECT_EQ( MenuTitles(), ( std::vector<std::string>{ "SUGGEST" } ) ) << "a flick onto the suggestion marker";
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
    // The player is told that it reached Germany, whose computer player
    // takes it in at once: that it has seen it follows.
    const std::string Sent = _pScreen->GetStatusLine()->GetStatusText().GetCharPtr();
    EXPECT_TRUE( Sent == "Your suggestion has reached Germany." || Sent == "Germany has seen your suggestion." ) << Sent;
    for ( int i = 0; i < 20 && _pScreen->GetPanels()->GetNews().GetLastStep( Pair() ) != CNegotiationNews::STEP_SEEN; ++i )
        Frame( 0.1 );
    EXPECT_EQ( _pScreen->GetPanels()->GetNews().GetLastStep( Pair() ), CNegotiationNews::STEP_SEEN );
    EXPECT_STREQ( _pScreen->GetStatusLine()->GetStatusText().GetCharPtr(), "Germany has seen your suggestion." );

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
    // The answer is told as well.
    Frame();
    const std::string Told = _pScreen->GetStatusLine()->GetStatusText().GetCharPtr();
    EXPECT_TRUE( Told.find( "Germany accepts the suggestion." ) != std::string::npos ||
                 Told.find( "Deal made with Germany." ) != std::string::npos ||
                 Told.find( "The suggestion to Germany was turned down." ) != std::string::npos )
        << Told;
}

// Every step of a suggestion between France and Germany, as France's
// player is told it: one sentence per step, none for a look that finds
// nothing new.
TEST_F( DealMarkers, EachStepOfASuggestionIsToldOnce )
{
    Match& Game = *_pScreen->GetMatch();
    CExpressionSet Pact;
    Pact.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    CExpressionSet Larger = Pact;
    Larger.AddNonAggressionPact( CNonAggressionPactExpression( true, false ) );
    CNegotiationNews News;
    EXPECT_TRUE( News.Look( Game, _pFrance ).empty() ) << "the first look only takes the state in";
    const struct
    {
        const char* pStep;
        std::function<void()> Do;
        const char* pTold; // empty: nothing to tell
    } Steps[] = {
        { "France suggests", [&] { Game.GetConversations().Suggest( Pair(), Pact, _pFrance ); }, "Your suggestion has reached Germany." },
        { "a look again", [] {}, "" },
        { "Germany accepts", [&] { Game.GetConversations().AcceptSuggestion( Pair(), _pGermany, true ); }, "Deal made with Germany." },
        { "Germany suggests", [&] { Game.GetConversations().Suggest( Pair(), Pact, _pGermany ); }, "Germany makes you a suggestion." },
        { "it is turned down", [&] { Game.GetConversations().RejectSuggestion( Pair(), _pFrance ); }, "The suggestion to Germany was turned down." },
        { "France suggests again", [&] { Game.GetConversations().Suggest( Pair(), Pact, _pFrance ); }, "Your suggestion has reached Germany." },
        { "Germany reads it", [&] { Talk().NoteReader( Game.GetTurn(), Pact, _pGermany ); }, "Germany has seen your suggestion." },
        { "France changes the terms", [&] { Game.GetConversations().Suggest( Pair(), Larger, _pFrance ); }, "" },
        { "Germany reads them", [&] { Talk().NoteReader( Game.GetTurn(), Larger, _pGermany ); }, "Germany has seen your suggestion." },
        { "and again", [&] { Talk().NoteReader( Game.GetTurn(), Larger, _pGermany ); }, "" },
        { "France takes it back",
          [&] {
              News.NoteWithdrawal( Pair() );
              Game.GetConversations().RejectSuggestion( Pair(), _pFrance );
          },
          "You took back your suggestion to Germany." },
    };
    for ( const auto& Step : Steps )
    {
        Step.Do();
        std::string Told;
        for ( const CNegotiationNews::SNews& Item : News.Look( Game, _pFrance ) )
            Told += CNegotiationNews::Describe( Item, CGrammar() ).GetCharPtr();
        EXPECT_EQ( Told, Step.pTold ) << Step.pStep;
    }
    EXPECT_EQ( News.GetLastStep( Pair() ), CNegotiationNews::STEP_WITHDRAWN );
    // France is shown what Germany suggests, also terms with which Germany
    // replaced France's own.
    Game.GetConversations().Suggest( Pair(), Pact, _pFrance );
    News.Look( Game, _pFrance );
    Game.GetConversations().Suggest( Pair(), Larger, _pGermany );
    News.Look( Game, _pFrance );
    EXPECT_EQ( News.TakeUnread().size(), 2u );
    EXPECT_TRUE( News.TakeUnread().empty() ) << "each terms once";
}

// A suggestion to the player is seen once his screen has looked at it:
// his machine notes it for the suggester, once.
// Germany reads France's suggestion and turns it down between two looks
// (its computer player answers at once): France is told both steps, the
// reading first.
TEST_F( DealMarkers, ASuggestionReadAndTurnedDownBetweenTwoLooksIsToldAsBoth )
{
    Match& Game = *_pScreen->GetMatch();
    CExpressionSet Pact;
    Pact.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    CNegotiationNews News;
    News.Look( Game, _pFrance );
    Game.GetConversations().Suggest( Pair(), Pact, _pFrance );
    ASSERT_EQ( News.Look( Game, _pFrance ).size(), 1u );
    Talk().NoteReader( Game.GetTurn(), Pact, _pGermany );
    Game.GetConversations().RejectSuggestion( Pair(), _pGermany );
    std::string Told;
    for ( const CNegotiationNews::SNews& Item : News.Look( Game, _pFrance ) )
        Told += std::string( CNegotiationNews::Describe( Item, CGrammar() ).GetCharPtr() ) + " ";
    EXPECT_EQ( Told, "Germany has seen your suggestion. The suggestion to Germany was turned down. " );
}

TEST_F( DealMarkers, ASuggestionToThePlayerIsNotedAsSeen )
{
    Match& Game = *_pScreen->GetMatch();
    CExpressionSet Pact;
    Pact.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    Game.GetConversations().Suggest( Pair(), Pact, _pGermany );
    for ( int i = 0; i < 5; ++i )
        Frame();
    EXPECT_TRUE( Talk().GetReaders( Game.GetTurn() ).Contains( _pFrance ) );
    EXPECT_STREQ( _pScreen->GetStatusLine()->GetStatusText().GetCharPtr(), "Germany makes you a suggestion." );
}

// A suggestion turned down leaves its talks' panel on the screen, and the
// panel keeps every step of the turn's talks to be read again.
TEST_F( DealMarkers, TalksTurnedDownStayWithTheirSteps )
{
    Match& Game = *_pScreen->GetMatch();
    CExpressionSet Pact;
    Pact.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    Game.GetConversations().Suggest( Pair(), Pact, _pFrance );
    ASSERT_NE( PairPanel(), nullptr );
    Game.GetConversations().RejectSuggestion( Pair(), _pGermany );
    CGraphicalConversation* pPanel = PairPanel();
    ASSERT_NE( pPanel, nullptr ) << "the talks stay after the refusal";
    EXPECT_STREQ( pPanel->GetSuggestionMarker()->GetSpriteName().GetCharPtr(), "DealSuggestionDimmed" );
    // (Germany's computer player may have read it in between.)
    std::vector<std::string> Steps;
    for ( const CNegotiationNews::SNews& Step : _pScreen->GetPanels()->GetNews().GetSteps( Pair() ) )
        Steps.emplace_back( CNegotiationNews::Describe( Step, CGrammar() ).GetCharPtr() );
    ASSERT_GE( Steps.size(), 2u );
    EXPECT_EQ( Steps.front(), "Your suggestion has reached Germany." );
    EXPECT_EQ( Steps.back(), "The suggestion to Germany was turned down." );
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
