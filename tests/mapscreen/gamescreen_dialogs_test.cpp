// The game screen's dialogs and lists as the player meets them: the orders
// window and its steps through the movement phases, the draw offer in the
// bottom bar, whom the player speaks to, the saved games in the save window
// and the figures of a finished year.

#include "gamescreenfixture.h"

#include <regex>

#include "mapscreen/settingsview.h"
#include "mapscreen/turndialogsview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/avatarsview.h"
#include "mapscreen/drawofferview.h"
#include "gamemodel/nation.h"
#include "gameworld/gameworldevents.h"
#include "gui/checkbox.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/listbox.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/savingview.h"
#include "mapscreen/preferencesdialog.h"
#include "tests/support/assertionguard.h"
#include "panels/endofyeardialog.h"
#include "panels/yearrecord.h"
#include "gameentry/settingsscreen.h"
#include "gameworld/interfacesettings.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/mapmarker.h"
#include "markers/markercontroller.h"
#include "gameworld/gameworld.h"
#include "adjudication/match.h"
#include "gamemodel/map.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

using namespace gamescreentest;

namespace
{

// Drives the dialogs and lists through a started game screen. The tests share one pattern:
// StartScreen builds the game, clicks and key messages change it, Frame lets the screen act on
// them, and the views are then read back. The helpers hold what several tests need: a whole phase
// played through, a press at screen coordinates, a control found by name, and a picture of the
// back buffer. An ASSERT inside a helper leaves only that helper, so the calling test goes on
// after it.
class GameScreenDialogsTest : public GameScreenTest
{
protected:
    // One phase played through the resolve button and the other players.
    void PlayTurn()
    {
        // Needs the bottom bar with its resolve button in reach. Afterwards the match stands in
        // the next phase that waits for orders, which callers check for themselves, because the
        // loops below are bounded and end silently if a phase never comes.
        Click( "ButtomWindow", "ResolveButton" );
        // The click alone makes the player ready when no confirmation is asked. If the player is
        // still not ready, the confirmation dialog is in the way and its OK button has to be
        // pressed, so this helper works with either setting.
        if ( !_pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
            Click( "EndOfTurnConfirmDialog", "OKButton" );
        Frame();
        OthersReady();
        // Resolution begins only once the others are ready too, and that takes some frames to
        // show. The bound of 5 keeps a stuck match from hanging the run.
        for ( int i = 0; i < 5 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        // The resolution phase waits for the other players as well, so they report done only after
        // it has begun. Twenty frames are the limit for leaving it.
        OthersDone();
        for ( int i = 0; i < 20 && _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        // Some further frames let the screen catch up with the new phase, so that windows which
        // open or return at its start are there when the caller looks.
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
        // A widget's position here is relative to its window, so the window's own position is
        // added before pressing. The qualified call takes CFixedWindow's version of GetPosition
        // even if a derived window overrides it.
        const CShortPair Origin = pFound->CFixedWindow::GetPosition();
        const CShortPair Position = pWidget->GetPosition();
        PressAt( CShortPair( int16_t( Origin.GetFirst() + Position.GetFirst() ),
                             int16_t( Origin.GetSecond() + Position.GetSecond() ) ) );
    }
    // Takes screen coordinates of a widget's corner. The pointer goes 4 pixels in from it on both
    // axes, so a box at (100, 200) is pressed at (104, 204) and not on its very edge.
    void PressAt( CShortPair Position )
    {
        _Mouse._Position = CPoint( Position.GetFirst() + 4, Position.GetSecond() + 4 );
        // Pointer, press and release each get their own frame. The screen reads the mouse state
        // once per frame, so a press and release set between the same two frames would never be
        // seen as a click.
        Frame();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._bLeft = false;
        Frame();
    }

    std::string OrdersTitle()
    {
        // The window is used unchecked and must exist by now; a missing title box gives an empty
        // string, which fails a comparison readably instead of crashing.
        CTextBox* pTitle = _pScreen->GetWindow( CString( "OrderMoveWindow" ) )->GetTextBox( CString( "CurrentOrders" ) );
        return pTitle ? std::string( pTitle->GetText().GetCharPtr() ) : std::string();
    }
    // Requires the orders list to have been created, which the test asserts before its first use.
    int Rows() { return _pScreen->GetOrders()->GetOrdersList()->GetNoOfItems(); }
    // The avatars' animations, as the application loads them at its start.
    void LoadAvatarAnimations()
    {
        // Tests that look at the avatar row call this before StartScreen.
        _pGraphics->PreloadAnimation( CString( "gfx/avatars/avatars_animation" ) );
        _pGraphics->PreloadAnimation( CString( "gfx/avatars/clothes_animation" ) );
    }
    // A box of the preferences window, by its place in the window.
    CCheckBox* PreferenceBox( const char* pName )
    {
        // BoxNames and GetBox share one index, so the place of the name in the table is also the
        // place of the box. An unknown name gives null, which ClickPreference reports with the
        // name.
        for ( int i = 0; i < CPreferencesDialog::NO_OF_BOXES; ++i )
            if ( CString( CPreferencesDialog::BoxNames[i] ) == CString( pName ) )
                return _pScreen->GetSettingsView()->GetPreferences()->GetBox( i );
        return nullptr;
    }
    void ClickPreference( const char* pName )
    {
        CCheckBox* pBox = PreferenceBox( pName );
        ASSERT_NE( pBox, nullptr ) << pName;
        // The box's position is relative to the dialog, so the dialog must be in place before the
        // sum means a point on the screen.
        const CShortPair Origin = _pScreen->GetWindow( CString( "PreferencesDialog" ) )->CFixedWindow::GetPosition();
        PressAt( CShortPair( int16_t( Origin.GetFirst() + pBox->GetPosition().GetFirst() ),
                             int16_t( Origin.GetSecond() + pBox->GetPosition().GetSecond() ) ) );
    }
    // Keeps the picture on the screen beside the test program; answers how
    // many sampled pixels of the rectangle are not black.
    int Shot( const char* pName, int x0, int y0, int x1, int y1 )
    {
        // Draws a fresh frame first, so that both the pixels counted and the saved file show the
        // state the test has just produced.
        Frame();
        const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, 1024, 768 );
        // The picture lands in the directory of the running executable, whatever the working
        // directory is. The path through /proc ties this to Linux.
        const std::filesystem::path File = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / pName;
        EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( File.string().c_str() ) ) );
        // Every fifth pixel is sampled in both directions, with x1 and y1 excluded. The rectangle
        // 700 to 1000 by 120 to 520 gives 60 times 80, or 4800 samples. A rectangle of 0, 0, 1, 1
        // tests a single pixel and serves callers who want only the picture. The mask drops the
        // top byte, so just the three colour channels decide.
        int nLit = 0;
        for ( int y = y0; y < y1; y += 5 )
            for ( int x = x0; x < x1; x += 5 )
                if ( ( Pixels[size_t( y ) * 1024 + size_t( x )] & 0xFFFFFF ) != 0 )
                    ++nLit;
        return nLit;
    }
    TNation* Nation( const char* pName )
    {
        // Nations are matched by exact name and null is returned for no match, so a misspelt name
        // shows up as a failed comparison or a null nation further on.
        for ( TNation* pNation : _pScreen->GetGameWorld()->GetMap()->GetNations() )
            if ( pNation->GetName() == CString( pName ) )
                return pNation;
        return nullptr;
    }
};

} // namespace

// Walks the orders window back and forth between a played phase and the current one. The row count
// tells the two views apart: 3 rows for the player's own units now, 22 for all powers in a phase
// that is over.
TEST_F( GameScreenDialogsTest, TheOrdersWindowListsOwnUnitsNowAndEveryPowerBefore )
{
    _Settings.GetInterfaceSettings().SetConfirmEndOfTurnDialog( false );
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    Click( "ButtomWindow", "orderwindowtogglebutton" );
    ASSERT_TRUE( _pScreen->IsWindowShown( CString( "OrderMoveWindow" ) ) );
    // The list is asserted here because Rows() and the loops below use it without a check.
    ASSERT_NE( _pScreen->GetOrders()->GetOrdersList(), nullptr );
    EXPECT_EQ( OrdersTitle(), "Spring 1901" );
    EXPECT_EQ( Rows(), 3 ) << "the player's own three units, unordered";
    // At the first spring there is nothing before.
    Click( "OrderMoveWindow", "prevturn" );
    // The first number is the year counted from 0 and the second the phase within it: (0, 0)
    // carries the title of spring 1901 and (0, 4) that of fall 1901.
    EXPECT_EQ( _pScreen->GetOrders()->GetOrdersTime(), TPalandryTime( 0, 0 ) );
    EXPECT_EQ( _pScreen->GetOrders()->GetOrdersList()->GetNoOfItems(), 3 );
    Click( "OrderMoveWindow", "CloseButton" );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "OrderMoveWindow" ) ) );
    // The rows are destroyed with the closing, so a row pointer taken while the window was open
    // must not be used afterwards.
    EXPECT_EQ( _pScreen->GetOrders()->GetOrdersList()->GetNoOfItems(), 0 ) << "closing deletes the rows";

    PlayTurn();
    // With every unit holding nothing has to retreat, so play goes straight from phase 0 to phase
    // 4. The steps below count on exactly one earlier phase.
    ASSERT_EQ( _pScreen->GetMatch()->GetTurn(), TPalandryTime( 0, 4 ) );
    Click( "ButtomWindow", "orderwindowtogglebutton" );
    EXPECT_EQ( OrdersTitle(), "Fall 1901" );
    // The spring before: every power's units, power by power.
    Click( "OrderMoveWindow", "prevturn" );
    EXPECT_EQ( OrdersTitle(), "Spring 1901" );
    // Six powers start with 3 units and Russia with 4, which makes 6 times 3 plus 4, or 22. No
    // unit was lost in the spring.
    EXPECT_EQ( Rows(), 22 ) << "every power's units";
    // With what came of each order: the units held, and held.
    for ( CCurrentOrderOption* pRow : _pScreen->GetOrders()->GetOrdersList()->GetItems() )
    {
        ASSERT_NE( pRow->GetResultBox(), nullptr ) << "a resolved phase tells what came of each order";
        EXPECT_EQ( std::string( pRow->GetResultBox()->GetText().GetCharPtr() ), "Succeeded" );
    }
    // Of the 4800 sampled pixels more than 1000 must be lit, so an empty or undrawn window fails
    // although its rows exist in the list.
    EXPECT_GT( Shot( "gamescreen_orders.png", 700, 120, 1000, 520 ), 1000 ) << "the window and its rows are drawn";
    // Forward again, and no further than now.
    Click( "OrderMoveWindow", "nextturn" );
    EXPECT_EQ( _pScreen->GetOrders()->GetOrdersTime(), TPalandryTime( 0, 4 ) );
    Click( "OrderMoveWindow", "nextturn" );
    // The second step forward is refused at the current phase, just as the step back was refused
    // at the first spring; the time stays within the phases played so far.
    EXPECT_EQ( _pScreen->GetOrders()->GetOrdersTime(), TPalandryTime( 0, 4 ) );
    EXPECT_EQ( Rows(), 3 );
    for ( CCurrentOrderOption* pRow : _pScreen->GetOrders()->GetOrdersList()->GetItems() )
        EXPECT_EQ( pRow->GetResultBox(), nullptr ) << "the phase being played has no results yet";
    // Opening again always shows the phase being played.
    Click( "OrderMoveWindow", "prevturn" );
    Click( "OrderMoveWindow", "CloseButton" );
    // The window was closed while it showed the spring. Reopening must not remember that, or the
    // player would take old orders for the current ones.
    Click( "ButtomWindow", "orderwindowtogglebutton" );
    EXPECT_EQ( _pScreen->GetOrders()->GetOrdersTime(), TPalandryTime( 0, 4 ) );
}

// Follows the box through its three paths: checked and cancelled, checked and confirmed, then
// cleared. The match's list of draw participants is compared after each, because the look of the
// box alone does not prove that an offer was made.
TEST_F( GameScreenDialogsTest, ADrawIsOfferedOnlyWhenConfirmedAndWithdrawnWhenCleared )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    // A lambda rather than a stored number, so that each check reads the participants as they are
    // after the latest frame.
    auto Offers = [&] { return _pScreen->GetGameWorld()->GetDrawParticipants().GetSize(); };
    CCheckBox* pBox = _pScreen->GetDrawOffer()->GetAcceptDrawBox();
    ASSERT_NE( pBox, nullptr );

    ClickBox( "ButtomWindow", "acceptdraw" );
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "AcceptDrawConfirmDialog" ) ) );
    // Only the picture is wanted here; the count over one pixel is ignored.
    Shot( "gamescreen_acceptdraw.png", 0, 0, 1, 1 );
    Click( "AcceptDrawConfirmDialog", "CancelButton" );
    EXPECT_FALSE( pBox->IsChecked() ) << "cancelling clears the box";
    // The frame gives a wrongly sent offer the chance to reach the list before the list is found
    // empty.
    Frame();
    EXPECT_EQ( Offers(), 0 ) << "and offers nothing";

    ClickBox( "ButtomWindow", "acceptdraw" );
    Click( "AcceptDrawConfirmDialog", "OKButton" );
    Frame();
    // Stops the test if there is no offer, because the next line reads the head of the list
    // without a check.
    ASSERT_EQ( Offers(), 1 );
    EXPECT_EQ( _pScreen->GetGameWorld()->GetDrawParticipants().GetHead()->_Value->GetNation()->GetName(), CString( "France" ) );

    ClickBox( "ButtomWindow", "acceptdraw" );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "AcceptDrawConfirmDialog" ) ) ) << "a withdrawal asks nothing";
    Frame();
    EXPECT_EQ( Offers(), 0 );
}

// Checks the selection from both sides, by the player's click and by the screen's own call. Three
// answers have to agree: the speak-to set, which includes the player's own nation, and the
// addressed nations and the avatar row, which leave it out.
TEST_F( GameScreenDialogsTest, TheSpeakToRowFollowsThePlayersBoxesAndTheScreen )
{
    LoadAvatarAnimations();
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    ASSERT_NE( _pScreen->GetAvatars()->GetSpeakToList(), nullptr );
    // There is a row for each of the seven powers, the player's own included, though that one is
    // kept hidden.
    ASSERT_EQ( _pScreen->GetAvatars()->GetSpeakToList()->GetNoOfItems(), 7 );
    TNation* pFrance = Nation( "France" );
    TNation* pEngland = Nation( "England" );
    TNation* pItaly = Nation( "Italy" );
    EXPECT_TRUE( _pScreen->GetAvatars()->GetSpeakToNations().Equals( CNationSet( pFrance ) ) ) << "nobody checked: the player alone";

    // The player checks England's box.
    CSpeakToOption* pEnglandRow = nullptr;
    for ( CSpeakToOption* pRow : _pScreen->GetAvatars()->GetSpeakToList()->GetItems() )
        if ( pRow->GetNation() == pEngland )
            pEnglandRow = pRow;
    ASSERT_NE( pEnglandRow, nullptr );
    ASSERT_NE( pEnglandRow->GetCheckBox(), nullptr );
    // A row's box already answers with its place on the screen, so unlike the boxes of a window it
    // needs no origin added.
    PressAt( pEnglandRow->GetCheckBox()->GetPosition() );
    EXPECT_TRUE( _pScreen->GetAvatars()->GetSpeakToNations().Equals( CNationSet( pFrance, pEngland ) ) );
    EXPECT_EQ( _pScreen->GetAvatars()->GetAddressedNations(), std::vector<TNation*>{ pEngland } );
    // The avatar row shows the addressed nations, and no more.
    EXPECT_EQ( _pScreen->GetAvatars()->GetAvatarNations(), std::vector<TNation*>{ pEngland } );

    // The screen sets the selection: the player's own nation alone clears it.
    CNationSet Three( pFrance, pItaly );
    // The set now holds France, Italy and England. The avatar row then shows two nations, since
    // France is the player's own.
    Three.Add( pEngland );
    _pScreen->GetAvatars()->SetSpeakToNations( Three );
    EXPECT_TRUE( _pScreen->GetAvatars()->GetSpeakToNations().Equals( Three ) );
    EXPECT_TRUE( pEnglandRow->GetCheckBox()->IsChecked() );
    EXPECT_EQ( _pScreen->GetAvatars()->GetAvatarNations().size(), 2u );
    _pScreen->GetAvatars()->SetSpeakToNations( CNationSet( pFrance ) );
    EXPECT_TRUE( _pScreen->GetAvatars()->GetSpeakToNations().Equals( CNationSet( pFrance ) ) );
    EXPECT_FALSE( pEnglandRow->GetCheckBox()->IsChecked() );
    EXPECT_TRUE( _pScreen->GetAvatars()->GetAvatarNations().empty() );
    // Ending the turn forgets whom the player spoke to.
    _pScreen->GetAvatars()->SetSpeakToNations( Three );
    _pScreen->GetTurn()->EndTurn();
    // The one nation left is the player's own; the set does not become empty when the selection is
    // cleared.
    EXPECT_EQ( _pScreen->GetAvatars()->GetSpeakToNations().GetSize(), 1 );
}

// Covers the three reasons for a box to be out of sight: it belongs to the player, its nation has
// lost all its centres, or a phase is resolving. Only the last of these passes again by itself.
TEST_F( GameScreenDialogsTest, TheSpeakToBoxesAreNamedAndFollowTheTurn )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    ASSERT_NE( _pScreen->GetAvatars()->GetSpeakToList(), nullptr );
    for ( CSpeakToOption* pRow : _pScreen->GetAvatars()->GetSpeakToList()->GetItems() )
    {
        ASSERT_NE( pRow->GetLabel(), nullptr ) << "every box has its name";
        EXPECT_FALSE( pRow->GetLabel()->GetText().IsEmpty() );
        const bool bOwn = pRow->GetNation()->GetName() == CString( "France" );
        EXPECT_EQ( pRow->IsHidden(), bOwn );
        // The row's hidden flag and the visibility of its sprites are checked separately, because
        // a row marked hidden could still leave its label or box drawn.
        EXPECT_EQ( pRow->GetLabel()->GetSprite()->IsVisible(), !bOwn ) << pRow->GetNation()->GetName().GetCharPtr();
        EXPECT_EQ( pRow->GetCheckBox()->GetSprite()->IsVisible(), !bOwn ) << "the player's own nation is never offered";
    }
    // Showing the row again keeps the player's own box away.
    _pScreen->GetAvatars()->GetSpeakToList()->Show();
    // Showing the whole list must not override the hidden state of a single row, or the player
    // could pick their own nation.
    for ( CSpeakToOption* pRow : _pScreen->GetAvatars()->GetSpeakToList()->GetItems() )
    {
        if ( pRow->GetNation()->GetName() == CString( "France" ) )
        {
            EXPECT_FALSE( pRow->GetCheckBox()->GetSprite()->IsVisible() );
        }
    }
    // Who the screen's views hear is out of the game.
    struct CEliminations : CGameWorldListener
    {
        // Subscribes for its own lifetime. As a local of the test it is destroyed, and so
        // unsubscribed, before the fixture lets go of the screen whose events it refers to.
        explicit CEliminations( CGameWorldEvents& Events ) : _Events( Events ) { _Events.Subscribe( this ); }
        ~CEliminations() { _Events.Unsubscribe( this ); }
        void OnNationEliminated( TNation* pNation ) override { Heard.push_back( pNation ); }
        CGameWorldEvents& _Events;
        std::vector<TNation*> Heard;
    } Eliminations( _pScreen->GetWorldEvents() );

    // Turkey loses its last centre: its row goes, and it is announced once
    // as the next phase starts.
    Match& TheMatch = *_pScreen->GetMatch();
    // The truth stage between all nations of the map holds the state of the world for the current
    // turn. The set is taken by reference, so removing from it changes the match itself.
    CExpressionSet& World =
        TheMatch.GetConversations().GetExpressionSet( TheMatch.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( *TheMatch.GetMap() ) );
    // The ownerships are first taken into an array of their own, because the loop removes entries
    // from the set and would otherwise walk a list that changes under it.
    const CArray<CSupplyCenterOwnershipExpression> Owned = World.GetSupplyCenterOwnerships();
    for ( int i = 0; i < Owned.GetSize(); ++i )
        if ( Owned[i].GetNation() == Nation( "Turkey" ) )
            World.RemoveSupplyCenterOwnership( Owned[i] );
    // The change was made behind the screen's back, so the row is told to look again. This updates
    // the boxes only; the elimination is announced later, when a phase starts.
    _pScreen->GetAvatars()->UpdateSpeakToRow();
    CSpeakToOption* pTurkey = nullptr;
    // These row pointers are used again after the phase has resolved, so the test depends on the
    // list updating its rows in place and not rebuilding them.
    const std::vector<CSpeakToOption*> Rows = _pScreen->GetAvatars()->GetSpeakToList()->GetItems();
    for ( CSpeakToOption* pRow : Rows )
        if ( pRow->GetNation() == Nation( "Turkey" ) )
            pTurkey = pRow;
    ASSERT_NE( pTurkey, nullptr );
    EXPECT_TRUE( pTurkey->IsHidden() );
    EXPECT_FALSE( pTurkey->GetCheckBox()->GetSprite()->IsVisible() );
    EXPECT_TRUE( Eliminations.Heard.empty() ) << "nobody is out before a phase starts";

    // While a phase resolves the row stands aside; it is back afterwards.
    _Settings.GetInterfaceSettings().SetConfirmEndOfTurnDialog( false );
    CSpeakToOption* pEngland = nullptr;
    for ( CSpeakToOption* pRow : Rows )
        if ( pRow->GetNation() == Nation( "England" ) )
            pEngland = pRow;
    ASSERT_NE( pEngland, nullptr );
    // The same steps as in PlayTurn, written out so that the test can stop in the middle of the
    // resolution and look at the row there.
    Click( "ButtomWindow", "ResolveButton" );
    if ( !TheMatch.IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
        Click( "EndOfTurnConfirmDialog", "OKButton" );
    OthersReady();
    for ( int i = 0; i < 5 && !TheMatch.GetTurn().IsResolutionPhase(); ++i )
        Frame();
    ASSERT_TRUE( TheMatch.GetTurn().IsResolutionPhase() );
    Frame();
    // England is used as the witness because its row is visible in ordinary play; Turkey's or
    // France's would be hidden in either case and prove nothing.
    EXPECT_FALSE( pEngland->GetCheckBox()->GetSprite()->IsVisible() );
    OthersDone();
    for ( int i = 0; i < 20 && TheMatch.GetTurn().IsResolutionPhase(); ++i )
        Frame();
    ASSERT_FALSE( TheMatch.GetTurn().IsResolutionPhase() );
    Frame();
    EXPECT_TRUE( pEngland->GetCheckBox()->GetSprite()->IsVisible() );
    // Comparing the whole list proves both that Turkey was heard and that it was heard once, with
    // no other nation beside it.
    EXPECT_EQ( Eliminations.Heard, std::vector<TNation*>{ Nation( "Turkey" ) } );
    // The nation bar answers for every power; no panel is under the mouse.
    EXPECT_NE( _pScreen->FindNationPanel( Nation( "England" ) ), nullptr );
    EXPECT_EQ( _pScreen->GetPanels()->FindActiveNationPanel(), nullptr );
    {
        // The scope is kept to the one lookup that is meant to raise an assertion, so an assertion
        // raised elsewhere in the test is not taken for the expected one.
        CExpectAssertions Expected;
        EXPECT_EQ( _pScreen->FindNationPanel( nullptr ), nullptr );
        EXPECT_TRUE( Expected.Saw( "false" ) ) << "a nation without a panel is reported";
    }
}

// Sends chat lines that name a row and an animation key, with rows and keys that do and do not
// exist. A bad line has to answer false and must never index beyond the two avatars shown.
TEST_F( GameScreenDialogsTest, AStanceLineNeverReadsPastTheAvatarRow )
{
    LoadAvatarAnimations();
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    // Italy's player has one of our avatars; England's names none of them.
    for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
        if ( pParticipant->GetNation() == Nation( "Italy" ) )
            pParticipant->GetPlayer()->SetAvatarName( CString( "Bear3D" ) );
        else if ( pParticipant->GetNation() == Nation( "England" ) )
            pParticipant->GetPlayer()->SetAvatarName( CString( "Nobody3D" ) );
    // The row is filled directly, without checking any speak-to box, so the test controls exactly
    // which two nations stand in it.
    _pScreen->GetAvatars()->ShowAvatars( { Nation( "Italy" ), Nation( "England" ) } );
    const std::vector<TNation*> Row = _pScreen->GetAvatars()->GetAvatarNations();
    ASSERT_EQ( Row.size(), 2u );
    // The order of the two in the row is not assumed. The index is looked up, and the assertion
    // after it catches a row that holds Italy in neither place.
    const int nItaly = Row[0] == Nation( "Italy" ) ? 0 : 1;
    ASSERT_EQ( Row[size_t( nItaly )], Nation( "Italy" ) );
    // A stance line is the word, a row digit and a key. With Italy in row 0 the lines are "stance
    // 0 42" for Italy and "stance 1 42" for England.
    const std::string Italy = "stance " + std::to_string( nItaly ) + " 42";
    const std::string England = "stance " + std::to_string( 1 - nItaly ) + " 42";
    // The table keeps plain pointers into the two strings above, so those must stay alive and
    // unchanged until the loop is done.
    const struct
    {
        const char* pLine;
        bool bResult;
    } Lines[] = {
        { Italy.c_str(), true },         // Italy's bear cheers
        { England.c_str(), false },      // England's player has no avatar of ours
        { "stance 7 wave", false },      // no eighth row
        { "stance x wave", false },      // a non-digit is row 0, which has no such animation here
        { "stance 1 nosuchkey", false }, // the row has no such animation
        { "stance 2", false },           // too short for a stance line, and no graphics command
        { "gfx_wire", true },
        { "gfx_fill", true },
    };
    {
        // A key the figures have no animation for is reported by them.
        CExpectAssertions MissingAnimations;
        // The graphics commands run through the same function as the stance lines, so the last two
        // entries show that refusing a stance does not swallow other commands.
        for ( const auto& Line : Lines )
            EXPECT_EQ( _pScreen->GetChat()->RunChatCommand( CString( Line.pLine ) ), Line.bResult ) << Line.pLine;
    }
    // The same nations again change nothing; none empties the row.
    _pScreen->GetAvatars()->ShowAvatars( { Nation( "Italy" ), Nation( "England" ) } );
    EXPECT_EQ( _pScreen->GetAvatars()->GetAvatarNations().size(), 2u );
    _pScreen->GetAvatars()->ShowAvatars( {} );
    EXPECT_TRUE( _pScreen->GetAvatars()->GetAvatarNations().empty() );
}

// Goes the player's way from the game menu through the settings to the preferences dialog,
// compares each box with its setting, and then starts a second game on the same settings to see
// the changes again.
TEST_F( GameScreenDialogsTest, ThePreferencesBoxesFlipTheirSettingsAtOnceAndLastIntoTheNextGame )
{
    StartScreen( GAME_WORLD_LOCAL );
    CloseOpeningBriefing();
    CInterfaceSettings& Settings = _Settings.GetInterfaceSettings();
    // The game menu's one settings entry leads there: the settings' Game
    // page opens the game screen's own options.
    Click( "ButtomWindow", "sandboxwindowtogglebutton" );
    ASSERT_TRUE( _pScreen->IsWindowShown( CString( "SinglePlayerFloater" ) ) );
    EXPECT_FALSE( _pScreen->GetWindow( CString( "SinglePlayerFloater" ) )->HasChild( CString( "PreferencesButton" ) ) )
        << "the game menu offers settings twice";
    Click( "SinglePlayerFloater", "SettingsButton" );
    // The menu was opened by this same toggle, so a second click puts it away and leaves the
    // settings window uncovered.
    Click( "ButtomWindow", "sandboxwindowtogglebutton" );
    ASSERT_NE( _pScreen->GetSettingsView()->GetSettingsWindow(), nullptr );
    // The order matters: GameButton brings up the page on which MapDisplayButton stands, and
    // MapDisplayButton then leads to the preferences dialog.
    for ( const char* pName : { "GameButton", "MapDisplayButton" } )
    {
        // The window is fetched anew for each press and not kept across the frames, since the
        // settings may change or close in answer to a click.
        CFixedWindow* pSettings = dynamic_cast<CFixedWindow*>( _pScreen->GetSettingsView()->GetSettingsWindow()->GetWindow() );
        ASSERT_NE( pSettings, nullptr );
        CGuiObject* pButton = pSettings->GetButton( CString( pName ) );
        const CShortPair Origin = pSettings->CFixedWindow::GetPosition();
        PressAt( CShortPair( int16_t( Origin.GetFirst() + pButton->GetPosition().GetFirst() ),
                             int16_t( Origin.GetSecond() + pButton->GetPosition().GetSecond() ) ) );
    }
    // The settings window is not taken down in the middle of the click that leaves it; a further
    // frame passes before it is expected to be gone.
    Frame();
    EXPECT_EQ( _pScreen->GetSettingsView()->GetSettingsWindow(), nullptr ) << "the settings make way for the game screen's options";
    ASSERT_TRUE( _pScreen->IsWindowShown( CString( "PreferencesDialog" ) ) );
    CFixedWindow* pWindow = _pScreen->GetWindow( CString( "PreferencesDialog" ) );
    // Each box shows its setting.
    const struct
    {
        const char* pBox;
        // These are the values a fresh game starts with. The clicks below are judged against them,
        // so a changed default also changes what a click has to produce.
        bool bDefault;
    } Boxes[] = { { "ConfirmEndOfTurnPreferencesCheckBox", false },
                  { "ResolverPreferencesCheckBox", false },
                  { "OrthonormalTopDownPreferencesCheckBox", false },
                  { "ShowTerritorialColorsOnMapPreferencesCheckBox", true },
                  { "ShowInactiveNegoationsTransparentPreferencesCheckBox", true },
                  { "HideInactiveNegotiationsPreferencesCheckBox", true } };
    for ( const auto& Box : Boxes )
    {
        ASSERT_NE( PreferenceBox( Box.pBox ), nullptr ) << Box.pBox;
        EXPECT_EQ( PreferenceBox( Box.pBox )->IsChecked(), Box.bDefault ) << Box.pBox;
        // The window's lookup by name and the dialog's own array must lead to the same object,
        // otherwise a click found by one way would change a box that the other does not know.
        EXPECT_EQ( pWindow->GetObject( CString( Box.pBox ) ), PreferenceBox( Box.pBox ) ) << "in the window by its name";
    }
    Shot( "gamescreen_preferences.png", 312, 160, 712, 560 );

    // The top-down box turns the camera, and back.
    ClickPreference( "OrthonormalTopDownPreferencesCheckBox" );
    EXPECT_TRUE( Settings.GetOrthonormalTopDownView() );
    // Flag and camera are checked together: setting the flag without turning the camera would
    // leave the box checked and the view unchanged until the next game.
    EXPECT_TRUE( _pScreen->GetCameraView()->GetMapCamera().IsTopDownView() );
    ClickPreference( "OrthonormalTopDownPreferencesCheckBox" );
    EXPECT_FALSE( Settings.GetOrthonormalTopDownView() );
    EXPECT_FALSE( _pScreen->GetCameraView()->GetMapCamera().IsTopDownView() );
    // The others flip their flag only.
    ClickPreference( "ConfirmEndOfTurnPreferencesCheckBox" );
    ClickPreference( "HideInactiveNegotiationsPreferencesCheckBox" );
    // The two boxes start from opposite defaults, so one click raises the first flag from false to
    // true and lowers the second from true to false. A click that always set true would be caught.
    EXPECT_TRUE( Settings.GetConfirmEndOfTurnDialog() );
    EXPECT_FALSE( Settings.GetHideInactiveNegoations() );
    Click( "PreferencesDialog", "OKPreferencesButton" );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "PreferencesDialog" ) ) );
    EXPECT_TRUE( Settings.GetConfirmEndOfTurnDialog() ) << "closing keeps what was clicked";

    // The next game's dialog shows the changed values.
    _pScreen.reset();
    // The first screen is gone, and with it every window and box pointer taken above. The settings
    // belong to the fixture and live on, which is how the second game gets to see the changes.
    StartScreen( GAME_WORLD_LOCAL );
    EXPECT_TRUE( PreferenceBox( "ConfirmEndOfTurnPreferencesCheckBox" )->IsChecked() );
    EXPECT_FALSE( PreferenceBox( "HideInactiveNegotiationsPreferencesCheckBox" )->IsChecked() );
}

// Flips one setting twice through the window, leaving once by Back and once by Apply, and compares
// the live value with the one remembered at the start.
TEST_F( GameScreenDialogsTest, TheSettingsWindowOverTheGameStoresOnApplyAndNotOnBack )
{
    StartScreen( GAME_WORLD_LOCAL );
    CloseOpeningBriefing();
    CInterfaceSettings& Live = GetSettings()->GetInterfaceSettings();
    // Every expectation is relative to this value, so the test does not depend on whether auto
    // save starts on or off.
    const bool bAutoSave = Live.GetAutoSave();
    // The menu is opened, left for the settings and then put away again. An ASSERT in here ends
    // only the lambda, not the test.
    auto Open = [&] {
        Click( "ButtomWindow", "sandboxwindowtogglebutton" );
        Click( "SinglePlayerFloater", "SettingsButton" );
        Click( "ButtomWindow", "sandboxwindowtogglebutton" );
        ASSERT_NE( _pScreen->GetSettingsView()->GetSettingsWindow(), nullptr );
    };
    // The flag chooses between the window's check boxes and its buttons. Both are cast to
    // CGuiObject because the two arms of the conditional need one common type.
    auto Press = [&]( const char* pName, bool bBox ) {
        CFixedWindow* pWindow = dynamic_cast<CFixedWindow*>( _pScreen->GetSettingsView()->GetSettingsWindow()->GetWindow() );
        ASSERT_NE( pWindow, nullptr );
        CGuiObject* pWidget = bBox ? static_cast<CGuiObject*>( pWindow->GetCheckBox( CString( pName ) ) )
                                   : static_cast<CGuiObject*>( pWindow->GetButton( CString( pName ) ) );
        ASSERT_NE( pWidget, nullptr ) << pName;
        const CShortPair Origin = pWindow->CFixedWindow::GetPosition();
        PressAt( CShortPair( int16_t( Origin.GetFirst() + pWidget->GetPosition().GetFirst() ),
                             int16_t( Origin.GetSecond() + pWidget->GetPosition().GetSecond() ) ) );
    };

    Open();
    Press( "GameButton", false );
    Press( "AutoSaveCheckBox", true );
    Press( "BackButton", false );
    // The window closes a frame after it is left, so the check for null comes after this frame.
    Frame();
    EXPECT_EQ( _pScreen->GetSettingsView()->GetSettingsWindow(), nullptr ) << "the window goes when it is left";
    EXPECT_EQ( Live.GetAutoSave(), bAutoSave ) << "Back stores nothing";

    Open();
    Press( "GameButton", false );
    Press( "AutoSaveCheckBox", true );
    Press( "ApplyButton", false );
    Frame();
    // This also proves that the reopened window started from the stored value. Had the abandoned
    // flip survived Back, the second click would have undone it and Apply would have stored the
    // old value.
    EXPECT_EQ( Live.GetAutoSave(), !bAutoSave );
    EXPECT_TRUE( std::filesystem::exists( CSettingsScreen::FileName.GetCharPtr() ) );
    // Puts the flag back, since Live refers to the settings handed out by GetSettings and not to a
    // copy made for this test.
    Live.SetAutoSave( bAutoSave );
}

// Opens the save window over a folder with known contents and saves over one of the files listed.
// The word "old" in both files shows afterwards which of them was written.
TEST_F( GameScreenDialogsTest, TheSaveWindowListsTheSavesAndAChosenOneIsSavedAgain )
{
    _Settings.GetInterfaceSettings().SetAutoSave( false );
    StartScreen( GAME_WORLD_LOCAL );
    // One call makes both the saves directory and a folder inside it. The folder is there to be
    // left out of the list.
    std::filesystem::create_directories( "saves/folder" );
    // The stream is a temporary and closes at the end of the statement, so the text is on the disk
    // before the window reads the directory.
    std::ofstream( "saves/game1.txt" ) << "old";
    std::ofstream( "saves/another.txt" ) << "old";
    Frame();
    CloseOpeningBriefing();
    Click( "ButtomWindow", "sandboxwindowtogglebutton" );
    Click( "SinglePlayerFloater", "SaveButton" );
    ASSERT_NE( _pScreen->GetSaving()->GetSaveList(), nullptr );
    Shot( "gamescreen_savewindow.png", 0, 0, 1, 1 );
    const std::vector<CString> Names = _pScreen->GetSaving()->GetSaveListNames();
    ASSERT_EQ( Names.size(), 2u ) << "the plain files, not the folder";
    // game1.txt was written first but is listed second, so the names come in alphabetical order
    // and not in the order they were made.
    EXPECT_EQ( Names[0], CString( "another.txt" ) );
    EXPECT_EQ( Names[1], CString( "game1.txt" ) );
    // Each row shows the name it saves under and when its game was saved,
    // and says what a click does.
    for ( CSaveFileOption* pRow : _pScreen->GetSaving()->GetSaveList()->GetItems() )
    {
        ASSERT_NE( pRow->GetNameBox(), nullptr );
        ASSERT_NE( pRow->GetDetailBox(), nullptr ) << "the row has no line for the time it was saved";
        // The match covers the whole text, so anything before or after the sixteen characters of
        // date and time fails it. The pattern checks the shape only and not the moment itself.
        EXPECT_TRUE( std::regex_match( pRow->GetDetailBox()->GetText().GetCharPtr(), std::regex( "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}" ) ) )
            << pRow->GetText().GetCharPtr() << ": \"" << pRow->GetDetailBox()->GetText().GetCharPtr() << "\"";
        EXPECT_FALSE( pRow->GetButton()->GetTooltipText().IsEmpty() ) << "the row has no tooltip";
    }
    // The row shows the name without its extension, whereas GetSaveListNames above gives the full
    // file name.
    EXPECT_EQ( _pScreen->GetSaving()->GetSaveList()->GetItems()[0]->GetNameBox()->GetText(), CString( "another" ) );

    // A click on a row puts its name into the edit box; saving replaces it.
    CSaveFileOption* pRow = _pScreen->GetSaving()->GetSaveList()->GetItems()[1];
    ASSERT_NE( pRow->GetButton(), nullptr );
    PressAt( pRow->GetButton()->GetPosition() );
    CEditBox* pEdit = _pScreen->GetWindow( CString( "SaveWindow" ) )->GetEditBox( CString( "SaveWindowEditBox" ) );
    // The cast picks the GetText of the edit box's text buffer, which holds what will be used as
    // the name.
    EXPECT_STREQ( static_cast<CTextBuffer*>( pEdit )->GetText().GetCharPtr(), "game1" );
    ASSERT_NE( _pScreen->GetStatusLine()->GetStatusBar(), nullptr );
    // Establishes that the status line is hidden before saving, so that its appearance afterwards
    // can only come from the save.
    EXPECT_FALSE( _pScreen->GetStatusLine()->GetStatusBar()->GetSprite()->IsVisible() );
    Click( "SaveWindow", "SaveButton" );
    EXPECT_NE( ReadText( "saves/game1.txt" ), "old" );
    // The player is told that the game is kept (the texts' table is not
    // read here: the line shows its key).
    EXPECT_TRUE( _pScreen->GetStatusLine()->GetStatusBar()->GetSprite()->IsVisible() );
    EXPECT_STREQ( _pScreen->GetStatusLine()->GetStatusBar()->GetText().GetCharPtr(), "Saved" );
    // Saving over the chosen name must leave the other saves as they were.
    EXPECT_EQ( ReadText( "saves/another.txt" ), "old" );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "SaveWindow" ) ) );
    // The word goes after a while, not on into later phases.
    for ( int i = 0; i < 4; ++i )
        Frame( 3.0 );
    // Four frames of 3.0 have passed by now, 12.0 in all, and the message must have run out within
    // them.
    EXPECT_FALSE( _pScreen->GetStatusLine()->GetStatusBar()->GetSprite()->IsVisible() );
}

// Plays a whole year of holding units and reads its review, first as records and then as pixels on
// the screen, and finally shows and hides it without a second record being made.
TEST_F( GameScreenDialogsTest, AFinishedYearHasItsFiguresOnceAndTheFirstYearChangesNothing )
{
    _Settings.GetInterfaceSettings().SetConfirmEndOfTurnDialog( false );
    StartScreen( GAME_WORLD_LOCAL );
    CloseOpeningBriefing();
    Click( "ButtomWindow", "openeyr" );
    EXPECT_TRUE( _pScreen->GetPanels()->GetYearRecords().empty() ) << "nothing in the first year";
    EXPECT_EQ( _pScreen->GetPanels()->GetEndOfYearDialog(), nullptr );
    PlayTurn();
    PlayTurn();
    // Two played phases, spring and fall, lead from year 0 into year 1; with no centre taken there
    // is nothing to build or remove in between.
    ASSERT_EQ( _pScreen->GetMatch()->GetTurn().GetYear(), 1 );
    // The turn of the year opened the review over the same records the
    // screen answers.
    ASSERT_NE( _pScreen->GetPanels()->GetEndOfYearDialog(), nullptr );
    EXPECT_TRUE( _pScreen->GetPanels()->GetEndOfYearDialog()->IsShown() );
    // One finished year gives one record. The reference taken next stays useful because showing
    // and hiding the review adds nothing to this list.
    ASSERT_EQ( _pScreen->GetPanels()->GetYearRecords().size(), 1u );
    const CYearRecord& Year = *_pScreen->GetPanels()->GetYearRecords()[0];
    ASSERT_EQ( Year.GetNations().size(), 7u );
    int nLocal = 0;
    for ( const CNationYearRecord* pNation : Year.GetNations() )
    {
        // All units held in both phases, so no power gained or lost an army or a centre. A growth
        // other than 0 would mean that the wrong turns were compared.
        EXPECT_EQ( pNation->GetArmyGrowth(), 0 );
        EXPECT_EQ( pNation->GetSupplyCenterGrowth(), 0 );
        EXPECT_EQ( pNation->GetFlagName(), CString( "Flag" ) + pNation->GetNation()->GetName() );
        EXPECT_GE( pNation->GetSupplyCenters(), 3 );
        nLocal += pNation->IsHighlighted() ? 1 : 0;
    }
    // Exactly one nation is highlighted, as there is one local player.
    EXPECT_EQ( nLocal, 1 );
    EXPECT_GE( Year.GetNations().front()->GetSupplyCenters(), Year.GetNations().back()->GetSupplyCenters() ) << "by rank";
    // Each row stands on its face: its flag and its rank are seen over it,
    // not hidden under it.
    CEndOfYearDialog* pReview = _pScreen->GetPanels()->GetEndOfYearDialog();
    ASSERT_NE( pReview->GetList(), nullptr );
    const std::vector<CEndOfYearDialogEntry*> Rows = pReview->GetList()->GetItems();
    ASSERT_EQ( Rows.size(), 7u );
    // Parks the pointer in the lower right corner, away from the rows whose pixels are about to be
    // read.
    _Mouse._Position = CPoint( 1000, 740 );
    Shot( "gamescreen_year_review.png", 0, 0, 1, 1 );
    const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, 1024, 768 );
    // Two colours count as different when any one channel differs by more than 48. For (200, 180,
    // 160) against (190, 120, 150) the differences are 10, 60 and 10; the largest is 60, so they
    // are far apart. The margin keeps slight shading of the face from counting as a flag or a
    // digit.
    auto Far = []( uint32_t a, uint32_t b ) {
        int nMost = 0;
        for ( int c = 0; c < 3; ++c )
            nMost = std::max( nMost, std::abs( int( glpixels::Channel( a, c ) ) - int( glpixels::Channel( b, c ) ) ) );
        return nMost > 48;
    };
    for ( CEndOfYearDialogEntry* pRow : Rows )
    {
        ASSERT_NE( pRow->GetBackground(), nullptr );
        ASSERT_NE( pRow->GetFlag(), nullptr );
        ASSERT_NE( pRow->GetRankBox(), nullptr );
        // The face's own colour, at its empty right end.
        const SPosition Face = pRow->GetBackground()->GetPosition();
        const SSize16 FaceSize = pRow->GetBackground()->GetSize();
        // Taken at half the height and 12 pixels in from the right edge, where no text or flag
        // stands. The buffer is stored row by row, 1024 pixels wide, so y is multiplied by 1024
        // before x is added.
        const uint32_t Plain = Pixels[size_t( Face.y + FaceSize.nHeight / 2 ) * 1024 + size_t( Face.x + FaceSize.nWidth - 12 )];
        // Answers how many pixels in the sprite's rectangle stand out from the plain face, and the
        // rectangle's area. A sprite drawn beneath the face yields a count near 0, although the
        // sprite itself reports that it exists.
        auto CountFar = [&]( CGraphicalObject* pSprite ) {
            const SPosition At = pSprite->GetPosition();
            const SSize16 Size = pSprite->GetSize();
            int nFar = 0;
            for ( int y = int( At.y ); y < int( At.y ) + Size.nHeight; ++y )
                for ( int x = int( At.x ); x < int( At.x ) + Size.nWidth; ++x )
                    nFar += Far( Pixels[size_t( y ) * 1024 + size_t( x )], Plain ) ? 1 : 0;
            return std::pair<int, int>( nFar, Size.nWidth * Size.nHeight );
        };
        const auto [nFlag, nFlagArea] = CountFar( pRow->GetFlag()->GetSprite() );
        // A flag fills its rectangle, so over a third must stand out: a flag of 30 by 20 pixels
        // has an area of 600 and needs more than 200.
        EXPECT_GT( nFlag, nFlagArea / 3 ) << "the flag of rank " << pRow->GetTexts()[0].GetCharPtr() << " is seen";
        const auto [nRank, nRankArea] = CountFar( pRow->GetRankBox()->GetSprite() );
        // A digit covers little of its box, so a share of the area would be too strict; a handful
        // of pixels is enough to show that something is written.
        EXPECT_GT( nRank, 8 ) << "the rank " << pRow->GetTexts()[0].GetCharPtr() << " is written on the face (of "
                              << nRankArea << ")";
    }
    // The year button puts the review away and brings it back, building
    // nothing new.
    _pScreen->GetTurnDialogs()->ToggleEndOfYearDialog();
    EXPECT_FALSE( _pScreen->GetPanels()->GetEndOfYearDialog()->IsShown() );
    _pScreen->GetTurnDialogs()->ToggleEndOfYearDialog();
    EXPECT_TRUE( _pScreen->GetPanels()->GetEndOfYearDialog()->IsShown() );
    // Putting the review away and bringing it back must not count the year a second time.
    EXPECT_EQ( _pScreen->GetPanels()->GetYearRecords().size(), 1u );
    // Showing a shown review keeps it; hiding is the same once or twice.
    const CEndOfYearDialog* pShown = _pScreen->GetPanels()->GetEndOfYearDialog();
    _pScreen->GetTurnDialogs()->ShowEndOfYearDialog( true );
    // The pointers are compared, so a dialog that was rebuilt with the same contents would fail.
    EXPECT_EQ( _pScreen->GetPanels()->GetEndOfYearDialog(), pShown );
    EXPECT_TRUE( pShown->IsShown() );
    for ( int i = 0; i < 2; ++i )
    {
        _pScreen->GetTurnDialogs()->ShowEndOfYearDialog( false );
        EXPECT_FALSE( _pScreen->GetPanels()->GetEndOfYearDialog()->IsShown() );
    }
}

// Writes German orders straight into the match, without playing, and builds Germany's record for
// year 0 from them. Only supports given to other powers may appear in it.
TEST_F( GameScreenDialogsTest, AYearCountsEveryHelpForAnotherPowerOncePerOrder )
{
    StartScreen( GAME_WORLD_LOCAL );
    Match& TheMatch = *_pScreen->GetMatch();
    TMap& Map = *TheMatch.GetMap();
    // Builds the unit expression from a place and an owner. The supports are entered as bare
    // statements, so it does not matter to this test whether such a unit could really give them.
    auto Unit = [&]( const char* pWhere, const char* pNation ) {
        return CUnitExpression( Map.GetLocation( CString( pWhere ) ), Nation( pNation ) );
    };
    auto Orders = [&]( int nPhase ) -> CExpressionSet& {
        // The truth stage with Germany as the only nation holds Germany's own orders. Phase 0 is
        // the spring and phase 4 the fall of the same year, so both belong to the one record.
        return TheMatch.GetConversations().GetExpressionSet( TPalandryTime( 0, nPhase ), CStage( TRUTH, nullptr ), CNationSet( Nation( "Germany" ) ) );
    };
    // Spring: a French move and an Italian unit supported, and a German move
    // (its own, which counts for nothing); fall: an English unit.
    Orders( 0 ).AddOffensiveSupport( COffensiveSupportExpression(
        Unit( "mun", "Germany" ), CMoveExpression( Unit( "mar", "France" ), Map.GetLocation( CString( "bur" ) ), false ) ) );
    Orders( 0 ).AddDefensiveSupport( CDefensiveSupportExpression( Unit( "kie", "Germany" ), Unit( "ven", "Italy" ) ) );
    // Supporter and mover are both German, so this entry must leave no flag in the result.
    Orders( 0 ).AddOffensiveSupport( COffensiveSupportExpression(
        Unit( "ber", "Germany" ), CMoveExpression( Unit( "kie", "Germany" ), Map.GetLocation( CString( "den" ) ), false ) ) );
    Orders( 4 ).AddDefensiveSupport( CDefensiveSupportExpression( Unit( "mun", "Germany" ), Unit( "lon", "England" ) ) );
    const std::unique_ptr<CNationYearRecord> pGermany =
        MakeNationYearRecord( *_pScreen->GetGameWorld(), Nation( "Germany" ), 0, nullptr );
    // Four supports go in and three flags come out: France and Italy from the spring, then England
    // from the fall. The comparison covers the order as well, so the phases have to be read in
    // sequence.
    EXPECT_EQ( pGermany->GetSupports(), ( std::vector<CString>{ CString( "EndOfYearFlagFrance" ), CString( "EndOfYearFlagItaly" ),
                                                                CString( "EndOfYearFlagEngland" ) } ) );
    EXPECT_TRUE( pGermany->GetAttacks().empty() ) << "supports attack nobody";
    // The local player is France, and no more than the local player's nation is highlighted.
    EXPECT_FALSE( pGermany->IsHighlighted() );
}

// Enter presses the opening briefing's Continue; Esc closes what is open on
// top, and with nothing open it opens the game menu; the waiting window goes once every nation is ready and the
// playback starts.
TEST_F( GameScreenDialogsTest, EscClosesTheTopWindowAndTheWaitEndsWithThePlayback )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    // Enter presses the opening briefing's Continue.
    ASSERT_TRUE( _pScreen->GetMatch()->GetBriefings().GetOpening().IsShown() );
    _pScreen->OnKeyMessage( CKeyEvent::MESSAGE_KEYDOWN, CKeyEvent::KEY_RETURN );
    // A key message is followed by frames before its effect is checked, because the windows react
    // while the screen runs and not within the call.
    Frame();
    Frame();
    EXPECT_FALSE( _pScreen->GetMatch()->GetBriefings().GetOpening().IsShown() ) << "Enter left the briefing open";
    CloseOpeningBriefing();
    auto Escape = [&] {
        _pScreen->OnKeyMessage( CKeyEvent::MESSAGE_KEYDOWN, CKeyEvent::KEY_ESCAPE );
        Frame();
        Frame();
    };
    Escape();
    // With the briefing gone nothing is open, so this first Escape opens the menu and the next one
    // closes it.
    EXPECT_TRUE( _pScreen->GetGameMenu()->IsMenuWindowOpen() );
    Escape();
    EXPECT_FALSE( _pScreen->GetGameMenu()->IsMenuWindowOpen() );
    // Opened directly and not through the menu, so the quit dialog is the only thing on top when
    // Escape arrives.
    _pScreen->GetGameMenu()->ShowQuitDialog();
    Escape();
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "QuitGameConfirmDialog" ) ) );
    // One key press may have one effect only. If it also passed through to the screen, closing the
    // dialog would open the game menu.
    EXPECT_FALSE( _pScreen->GetGameMenu()->IsMenuWindowOpen() ) << "the quit dialog took the key";

    Click( "ButtomWindow", "ResolveButton" );
    // Whether the confirmation appears depends on the setting, and the test accepts both ways to
    // the same state.
    if ( _pScreen->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) )
    {
        // Enter confirms the dialog's default button.
        _pScreen->OnKeyMessage( CKeyEvent::MESSAGE_KEYDOWN, CKeyEvent::KEY_RETURN );
        Frame();
        Frame();
    }
    EXPECT_TRUE( _pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) );
    // The player is ready and the others are not yet, which is the one state in which the waiting
    // window belongs on the screen.
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "WaitingForNationsDialog" ) ) );
    OthersReady();
    for ( int i = 0; i < 20 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
        Frame();
    ASSERT_TRUE( _pScreen->GetMatch()->GetTurn().IsResolutionPhase() );
    Frame();
    // The window has to go by itself when the playback starts; nothing in the test closes it.
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "WaitingForNationsDialog" ) ) );
    // The date stays up through the playback; the bar's buttons rest.
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "HeadUpWindow" ) ) );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "ButtomWindow" ) ) );
}

// A unit dropped where no order takes it says why, and no menu opens.
TEST_F( GameScreenDialogsTest, AnImpossibleDropSaysWhy )
{
    StartScreen( GAME_WORLD_LOCAL );
    CloseOpeningBriefing();
    std::vector<std::string> Told;
    // Collects the refusals in place of showing them. The lambda refers to Told, so it is usable
    // only as long as this test's locals live.
    _pScreen->GetMarkers()->SetRefusalTeller( [&]( const CString& Why ) { Told.push_back( Why.GetCharPtr() ); } );
    CMapMarker* pUnit = nullptr;
    // The test on pUnit keeps the first draggable marker; without it the last one would win.
    for ( CMapMarker* pMarker : _pScreen->GetMarkers()->GetLiveMarkers() )
        if ( !pUnit && pMarker->IsDraggable() )
            pUnit = pMarker;
    ASSERT_NE( pUnit, nullptr );
    TProvince* pFar = _pScreen->GetGameWorld()->GetMap()->GetProvince( CString( "mos" ) );
    ASSERT_NE( pFar, nullptr );
    // Calls the drop handler directly, without dragging: first onto Moscow, which is too far for
    // an order, then with no province at all.
    pUnit->OnDrop( pFar, nullptr );
    pUnit->OnDrop( nullptr, nullptr );
    // The exact list proves one message for each drop, in order, and a different reason for each
    // case.
    EXPECT_EQ( Told, ( std::vector<std::string>{ "No order can take it there.", "Drop it on a province." } ) );
    EXPECT_FALSE( _pScreen->GetMarkers()->IsCommandMenuOpen() );
}
