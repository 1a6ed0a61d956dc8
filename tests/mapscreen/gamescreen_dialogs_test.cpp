// The game screen's dialogs and lists as the player meets them: the orders
// window and its steps through the movement phases, the draw offer in the
// bottom bar, whom the player speaks to, the saved games in the save window
// and the figures of a finished year.

#include "gamescreenfixture.h"
#include "gamemodel/nation.h"
#include "gui/checkbox.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/listbox.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "adjudication/match.h"
#include "gamemodel/map.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

using namespace gamescreentest;

namespace
{

class GameScreenDialogsTest : public GameScreenTest
{
protected:
    // One phase played through the resolve button and the other players.
    void PlayTurn()
    {
        Click( "ButtomWindow", "ResolveButton" );
        if ( !_pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
            Click( "EndOfTurnConfirmDialog", "OKButton" );
        Frame();
        OthersReady();
        for ( int i = 0; i < 5 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        OthersDone();
        for ( int i = 0; i < 20 && _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        for ( int i = 0; i < 5; ++i )
            Frame();
    }

    // Presses and releases the left button over a check box of a window.
    void ClickBox( const char* pWindow, const char* pBox )
    {
        CFixedWindow* pFound = _pScreen->GetWindow( CString( pWindow ) );
        ASSERT_NE( pFound, nullptr );
        CCheckBox* pWidget = pFound->GetCheckBox( CString( pBox ) );
        ASSERT_NE( pWidget, nullptr ) << pBox;
        const CShortPair Origin = pFound->CFixedWindow::GetPosition();
        const CShortPair Position = pWidget->GetPosition();
        PressAt( CShortPair( int16_t( Origin.GetFirst() + Position.GetFirst() ),
                             int16_t( Origin.GetSecond() + Position.GetSecond() ) ) );
    }
    void PressAt( CShortPair Position )
    {
        _Mouse._Position = CPoint( Position.GetFirst() + 4, Position.GetSecond() + 4 );
        Frame();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._bLeft = false;
        Frame();
    }

    std::string OrdersTitle()
    {
        CTextBox* pTitle = _pScreen->GetWindow( CString( "OrderMoveWindow" ) )->GetTextBox( CString( "CurrentOrders" ) );
        return pTitle ? std::string( pTitle->GetText().GetCharPtr() ) : std::string();
    }
    int Rows() { return _pScreen->GetOrdersList()->GetNoOfItems(); }
    // Keeps the picture on the screen beside the test program; answers how
    // many sampled pixels of the rectangle are not black.
    int Shot( const char* pName, int x0, int y0, int x1, int y1 )
    {
        Frame();
        const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, 1024, 768 );
        const std::filesystem::path File = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / pName;
        EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( File.string().c_str() ) ) );
        int nLit = 0;
        for ( int y = y0; y < y1; y += 5 )
            for ( int x = x0; x < x1; x += 5 )
                if ( ( Pixels[size_t( y ) * 1024 + size_t( x )] & 0xFFFFFF ) != 0 )
                    ++nLit;
        return nLit;
    }
    TNation* Nation( const char* pName )
    {
        for ( TNation* pNation : _pScreen->GetGameWorld()->GetMap()->GetNations() )
            if ( pNation->GetName() == CString( pName ) )
                return pNation;
        return nullptr;
    }
};

} // namespace

TEST_F( GameScreenDialogsTest, TheOrdersWindowListsOwnUnitsNowAndEveryPowerBefore )
{
    _Settings.GetInterfaceSettings().SetConfirmEndOfTurnDialog( false );
    StartScreen( GAME_KIND_LOCAL );
    Frame();
    Click( "ButtomWindow", "orderwindowtogglebutton" );
    ASSERT_TRUE( _pScreen->IsWindowShown( CString( "OrderMoveWindow" ) ) );
    ASSERT_NE( _pScreen->GetOrdersList(), nullptr );
    EXPECT_EQ( OrdersTitle(), "Spring 1901" );
    EXPECT_EQ( Rows(), 3 ) << "the player's own three units, unordered";
    // At the first spring there is nothing before.
    Click( "OrderMoveWindow", "prevturn" );
    EXPECT_EQ( _pScreen->GetOrdersTime(), TPalandryTime( 0, 0 ) );
    EXPECT_EQ( _pScreen->GetOrdersList()->GetNoOfItems(), 3 );
    Click( "OrderMoveWindow", "CloseButton" );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "OrderMoveWindow" ) ) );
    EXPECT_EQ( _pScreen->GetOrdersList()->GetNoOfItems(), 0 ) << "closing deletes the rows";

    PlayTurn();
    ASSERT_EQ( _pScreen->GetMatch()->GetTurn(), TPalandryTime( 0, 4 ) );
    Click( "ButtomWindow", "orderwindowtogglebutton" );
    EXPECT_EQ( OrdersTitle(), "Fall 1901" );
    // The spring before: every power's units, power by power.
    Click( "OrderMoveWindow", "prevturn" );
    EXPECT_EQ( OrdersTitle(), "Spring 1901" );
    EXPECT_EQ( Rows(), 22 ) << "every power's units";
    EXPECT_GT( Shot( "gamescreen_orders.png", 700, 120, 1000, 520 ), 1000 ) << "the window and its rows are drawn";
    // Forward again, and no further than now.
    Click( "OrderMoveWindow", "nextturn" );
    EXPECT_EQ( _pScreen->GetOrdersTime(), TPalandryTime( 0, 4 ) );
    Click( "OrderMoveWindow", "nextturn" );
    EXPECT_EQ( _pScreen->GetOrdersTime(), TPalandryTime( 0, 4 ) );
    EXPECT_EQ( Rows(), 3 );
    // Opening again always shows the phase being played.
    Click( "OrderMoveWindow", "prevturn" );
    Click( "OrderMoveWindow", "CloseButton" );
    Click( "ButtomWindow", "orderwindowtogglebutton" );
    EXPECT_EQ( _pScreen->GetOrdersTime(), TPalandryTime( 0, 4 ) );
}

TEST_F( GameScreenDialogsTest, ADrawIsOfferedOnlyWhenConfirmedAndWithdrawnWhenCleared )
{
    StartScreen( GAME_KIND_LOCAL );
    Frame();
    auto Offers = [&] { return _pScreen->GetGameWorld()->GetDrawParticipants().GetSize(); };
    CCheckBox* pBox = _pScreen->GetAcceptDrawBox();
    ASSERT_NE( pBox, nullptr );

    ClickBox( "ButtomWindow", "acceptdraw" );
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "AcceptDrawConfirmDialog" ) ) );
    Shot( "gamescreen_acceptdraw.png", 0, 0, 1, 1 );
    Click( "AcceptDrawConfirmDialog", "CancelButton" );
    EXPECT_FALSE( pBox->IsChecked() ) << "cancelling clears the box";
    Frame();
    EXPECT_EQ( Offers(), 0 ) << "and offers nothing";

    ClickBox( "ButtomWindow", "acceptdraw" );
    Click( "AcceptDrawConfirmDialog", "OKButton" );
    Frame();
    ASSERT_EQ( Offers(), 1 );
    EXPECT_EQ( _pScreen->GetGameWorld()->GetDrawParticipants().GetHead()->_Value->GetNation()->GetName(), CString( "France" ) );

    ClickBox( "ButtomWindow", "acceptdraw" );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "AcceptDrawConfirmDialog" ) ) ) << "a withdrawal asks nothing";
    Frame();
    EXPECT_EQ( Offers(), 0 );
}

TEST_F( GameScreenDialogsTest, TheSpeakToRowFollowsThePlayersBoxesAndTheScreen )
{
    StartScreen( GAME_KIND_LOCAL );
    Frame();
    ASSERT_NE( _pScreen->GetSpeakToList(), nullptr );
    ASSERT_EQ( _pScreen->GetSpeakToList()->GetNoOfItems(), 7 );
    TNation* pFrance = Nation( "France" );
    TNation* pEngland = Nation( "England" );
    TNation* pItaly = Nation( "Italy" );
    EXPECT_TRUE( _pScreen->GetSpeakToNations().Equals( CNationSet( pFrance ) ) ) << "nobody checked: the player alone";

    // The player checks England's box.
    CSpeakToOption* pEnglandRow = nullptr;
    for ( CSpeakToOption* pRow : _pScreen->GetSpeakToList()->GetItems() )
        if ( pRow->GetNation() == pEngland )
            pEnglandRow = pRow;
    ASSERT_NE( pEnglandRow, nullptr );
    ASSERT_NE( pEnglandRow->GetCheckBox(), nullptr );
    PressAt( pEnglandRow->GetCheckBox()->GetPosition() );
    EXPECT_TRUE( _pScreen->GetSpeakToNations().Equals( CNationSet( pFrance, pEngland ) ) );
    EXPECT_EQ( _pScreen->GetAddressedNations(), std::vector<TNation*>{ pEngland } );

    // The screen sets the selection: the player's own nation alone clears it.
    CNationSet Three( pFrance, pItaly );
    Three.Add( pEngland );
    _pScreen->SetSpeakToNations( Three );
    EXPECT_TRUE( _pScreen->GetSpeakToNations().Equals( Three ) );
    EXPECT_TRUE( pEnglandRow->GetCheckBox()->IsChecked() );
    _pScreen->SetSpeakToNations( CNationSet( pFrance ) );
    EXPECT_TRUE( _pScreen->GetSpeakToNations().Equals( CNationSet( pFrance ) ) );
    EXPECT_FALSE( pEnglandRow->GetCheckBox()->IsChecked() );
    // Ending the turn forgets whom the player spoke to.
    _pScreen->SetSpeakToNations( Three );
    _pScreen->EndTurn();
    EXPECT_EQ( _pScreen->GetSpeakToNations().GetSize(), 1 );
}

TEST_F( GameScreenDialogsTest, TheSaveWindowListsTheSavesAndAChosenOneIsSavedAgain )
{
    _Settings.GetInterfaceSettings().SetAutoSave( false );
    StartScreen( GAME_KIND_LOCAL );
    std::filesystem::create_directories( "saves/folder" );
    std::ofstream( "saves/game1.txt" ) << "old";
    std::ofstream( "saves/another.txt" ) << "old";
    Frame();
    CloseOpeningBriefing();
    Click( "ButtomWindow", "sandboxwindowtogglebutton" );
    Click( "SinglePlayerFloater", "SaveButton" );
    ASSERT_NE( _pScreen->GetSaveList(), nullptr );
    Shot( "gamescreen_savewindow.png", 0, 0, 1, 1 );
    const std::vector<CString> Names = _pScreen->GetSaveListNames();
    ASSERT_EQ( Names.size(), 2u ) << "the plain files, not the folder";
    EXPECT_EQ( Names[0], CString( "another.txt" ) );
    EXPECT_EQ( Names[1], CString( "game1.txt" ) );

    // A click on a row puts its name into the edit box; saving replaces it.
    CSaveFileOption* pRow = _pScreen->GetSaveList()->GetItems()[1];
    ASSERT_NE( pRow->GetButton(), nullptr );
    PressAt( pRow->GetButton()->GetPosition() );
    CEditBox* pEdit = _pScreen->GetWindow( CString( "SaveWindow" ) )->GetEditBox( CString( "SaveWindowEditBox" ) );
    EXPECT_STREQ( static_cast<CTextBuffer*>( pEdit )->GetText().GetCharPtr(), "game1" );
    Click( "SaveWindow", "SaveButton" );
    EXPECT_NE( ReadText( "saves/game1.txt" ), "old" );
    EXPECT_EQ( ReadText( "saves/another.txt" ), "old" );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "SaveWindow" ) ) );
}

TEST_F( GameScreenDialogsTest, AFinishedYearHasItsFiguresOnceAndTheFirstYearChangesNothing )
{
    _Settings.GetInterfaceSettings().SetConfirmEndOfTurnDialog( false );
    StartScreen( GAME_KIND_LOCAL );
    Frame();
    _pScreen->OnOpenYearButton();
    EXPECT_TRUE( _pScreen->GetYearRecords().empty() ) << "nothing in the first year";
    PlayTurn();
    PlayTurn();
    ASSERT_EQ( _pScreen->GetMatch()->GetTurn().GetYear(), 1 );
    bool bAsked = false;
    _pScreen->SetYearSummaryHook( [&]( bool bShow ) { bAsked = bShow; } );
    _pScreen->OnOpenYearButton();
    EXPECT_TRUE( bAsked );
    ASSERT_EQ( _pScreen->GetYearRecords().size(), 1u );
    const CMapController::SYearFigures& Year = _pScreen->GetYearRecords()[0];
    ASSERT_EQ( Year.Nations.size(), 7u );
    int nLocal = 0;
    for ( const CMapController::SNationYearFigures& Nation : Year.Nations )
    {
        EXPECT_EQ( Nation.nArmiesChange, 0 );
        EXPECT_EQ( Nation.nSupplyCentersChange, 0 );
        EXPECT_EQ( Nation.FlagSprite, CString( "Flag" ) + Nation.pNation->GetName() );
        EXPECT_GE( Nation.nSupplyCenters, 3 );
        nLocal += Nation.bLocal ? 1 : 0;
    }
    EXPECT_EQ( nLocal, 1 );
    EXPECT_GE( Year.Nations.front().nSupplyCenters, Year.Nations.back().nSupplyCenters ) << "by rank";
    // The button puts the summary away, and again builds nothing new.
    _pScreen->OnOpenYearButton();
    EXPECT_FALSE( bAsked );
    _pScreen->OnOpenYearButton();
    EXPECT_EQ( _pScreen->GetYearRecords().size(), 1u );
}

TEST_F( GameScreenDialogsTest, AYearCountsEveryHelpForAnotherPowerOncePerOrder )
{
    StartScreen( GAME_KIND_LOCAL );
    Match& TheMatch = *_pScreen->GetMatch();
    TMap& Map = *TheMatch.GetMap();
    auto Unit = [&]( const char* pWhere, const char* pNation ) {
        return CUnitExpression( Map.GetLocation( CString( pWhere ) ), Nation( pNation ) );
    };
    auto Orders = [&]( int nPhase ) -> CExpressionSet& {
        return TheMatch.GetExpressionSet( TPalandryTime( 0, nPhase ), CStage( TRUTH, nullptr ), CNationSet( Nation( "Germany" ) ) );
    };
    // Spring: a French move and an Italian unit supported, and a German move
    // (its own, which counts for nothing); fall: an English unit.
    Orders( 0 ).AddOffensiveSupport( COffensiveSupportExpression(
        Unit( "mun", "Germany" ), CMoveExpression( Unit( "mar", "France" ), Map.GetLocation( CString( "bur" ) ), false ) ) );
    Orders( 0 ).AddDefensiveSupport( CDefensiveSupportExpression( Unit( "kie", "Germany" ), Unit( "ven", "Italy" ) ) );
    Orders( 0 ).AddOffensiveSupport( COffensiveSupportExpression(
        Unit( "ber", "Germany" ), CMoveExpression( Unit( "kie", "Germany" ), Map.GetLocation( CString( "den" ) ), false ) ) );
    Orders( 4 ).AddDefensiveSupport( CDefensiveSupportExpression( Unit( "mun", "Germany" ), Unit( "lon", "England" ) ) );
    const CMapController::SNationYearFigures Germany = _pScreen->MakeNationYearRecord( Nation( "Germany" ), 0 );
    EXPECT_EQ( Germany.Helped, ( std::vector<CString>{ CString( "EndOfYearFlagFrance" ), CString( "EndOfYearFlagItaly" ),
                                                       CString( "EndOfYearFlagEngland" ) } ) );
    EXPECT_TRUE( Germany.Attacked.empty() );
    EXPECT_FALSE( Germany.bLocal );
}
