// The setup screens' shared widgets on the game's own GUI and graphics
// definitions (recording device): the save-game and LAN rows and their
// lists, the nation list with its avatar rows and select-player window
// following a local setup session, and the host game's list of people with
// its two commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "assertionguard.h"
#include "tests/adjudication/matchtestsupport.h"
#include "tests/gui/guifixture.h"
#include "tests/gui/guitestsupport.h"

#include "foundation/file.h"
#include "foundation/session.h"
#include "foundation/version.h"
#include "gamecommands/commands.h"
#include "gamecommands/setupuserlist.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/savedgameoption.h"
#include "gameentry/screenwindow.h"
#include "gameentry/hostgameuserlist.h"
#include "gameentry/localgameoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/selectplayerwindow.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/playerprofile.h"
#include "graphics/scene.h"
#include "gui/button.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "network/session.h"

namespace
{
// Gives each test a CGui on recording graphics, loaded from the game's own definition files, so
// type names such as "LoadListing" or "KickedWindow" resolve as they do in the game. The lists a
// test makes are locals of its body, so they are destroyed before TearDown drops the GUI and the
// graphics whose pointers they were given.
class SetupWidgetsTest : public CGuiTestBase
{
protected:
    void SetUp() override
    {
        UseHandClocks();
        matchtest::Env();
        // The type factory is in place before the graphics read any definitions. TearDown takes it
        // away again only after the graphics have gone.
        InstallGfxTypeFactory();
        _pGraphics = MakeRecordingGraphics();
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface/graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        _pGraphics->Read( Parser );
        // Read's own outcome is not looked at. The parser gathers the errors, so it is asked once
        // the whole file has been read.
        ASSERT_TRUE( Parser.HasNoErrors() );
        ASSERT_TRUE( _pGui->ReadFile( CString( "interface/gameentryguitypes.txt" ) ) );
        ASSERT_TRUE( _pGui->ReadFile( CString( "interface/mapguitypes.txt" ) ) );
    }
    void TearDown() override
    {
        // The GUI was built on the graphics' raw pointer, so it has to go first.
        _pGui.reset();
        _pGraphics.reset();
        // The factory is set on the class and not on one graphics object, so it would otherwise
        // stay set for the tests that follow.
        CGraphics::SetTypeFactory( nullptr );
        RestoreClocks();
    }
    // A frame as a screen runs it: drawing lays the sprites out, then the
    // manager picks under the mouse.
    void Frame()
    {
        _pGraphics->RenderSpriteLayer();
        // This Frame hides the base class's, so the qualified call is needed: a plain Frame() here
        // would call itself without end.
        CGuiTestBase::Frame();
    }
};

// The check marks in row order, so that one comparison covers the whole list, including the rows
// that should not have changed.
std::vector<bool> Checked( CScrollingFileListBox& List )
{
    std::vector<bool> Boxes;
    for ( CGameEntryCheckboxOption* pRow : List.GetItems() )
        Boxes.push_back( pRow->GetCheckBox()->IsChecked() );
    return Boxes;
}
} // namespace

TEST_F( SetupWidgetsTest, TheSaveGameListBehavesLikeRadioButtonsThatMayAllBeOff )
{
    std::unique_ptr<CScrollingFileListBox> pList(
        CreateFileListBox( _pGui.get(), _pGraphics.get(), CString( "LoadListing" ), CPoint16( 386, 324 ),
                           CString( "LoadListScrollbar" ) ) );
    ASSERT_NE( pList, nullptr );
    // The test never asks for single choice: CreateFileListBox has set it, unlike the plain
    // CListBox further down, which must be told.
    EXPECT_TRUE( pList->IsSingleChoice() );
    EXPECT_FLOAT_EQ( pList->GetListPriority(), 94.0f );
    for ( const char* pName : { "one.sav", "two.sav", "three.sav" } )
        pList->AddItem( new CGameEntryCheckboxOption( CString( pName ), CString( "LoadDropdownMember" ), _pGui.get(), pList.get() ) );
    pList->Show();
    std::vector<CGameEntryCheckboxOption*> Rows = pList->GetItems();
    EXPECT_TRUE( Rows[1]->GetCheckBox()->GetLabelText() == CString( "two.sav" ) ) << "a name the table does not know";

    // The boxes tell their rows as a click would.
    Rows[0]->GetCheckBox()->Check();
    EXPECT_EQ( Checked( *pList ), ( std::vector<bool>{ true, false, false } ) );
    // Only the third box is touched, yet the first must lose its mark: { true, false, false }
    // becomes { false, false, true }. The change goes from the box to its row, on to the list, and
    // back to the other row's box.
    Rows[2]->GetCheckBox()->Check();
    EXPECT_EQ( Checked( *pList ), ( std::vector<bool>{ false, false, true } ) ) << "the list unchecked the first";
    ASSERT_EQ( pList->GetSelected().size(), 1u );
    EXPECT_EQ( pList->GetSelected()[0], Rows[2] );
    // A true radio group would refuse this. Here the last mark may be taken away, which leaves the
    // selection empty.
    Rows[2]->GetCheckBox()->Uncheck();
    EXPECT_TRUE( pList->GetSelected().empty() ) << "unchecking the only row leaves no choice";

    // The list goes with its rows; their boxes close and the manager deletes them.
    ASSERT_GT( _pGui->GetObjectCount(), 3 );
    pList->Close();
    pList.reset();
    // Closed objects stay with the manager until it runs, so the count is read only after a frame.
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 ) << "the boxes and the scroll bar went with the list";
}

TEST_F( SetupWidgetsTest, TheSaveGameListScrollsWhenItsRowsDoNotFit )
{
    std::unique_ptr<CScrollingFileListBox> pList(
        CreateFileListBox( _pGui.get(), _pGraphics.get(), CString( "LoadListing" ), CPoint16( 386, 324 ),
                           CString( "LoadListScrollbar" ) ) );
    ASSERT_NE( pList, nullptr );
    for ( int i = 0; i < 10; ++i )
        pList->AddItem( new CSavedGameOption( CString( i ), CString( i ), CString( "France, Spring 1902" ), _pGui.get(), pList.get() ) );
    pList->Show();
    // 40-pixel rows in 128 - 4: three fit, seven are scrolled out, and
    // their lines with them.
    EXPECT_EQ( pList->GetHiddenRows().size(), 7u );
    // With 124 pixels to fill, three rows take 120 and a fourth would need 160, so 10 - 3 = 7 rows
    // are out of view. The last one is among them while the list stands at its top, and its text
    // has to be hidden along with its box.
    auto* pLast = dynamic_cast<CSavedGameOption*>( pList->GetItems().back() );
    ASSERT_NE( pLast, nullptr );
    EXPECT_FALSE( pLast->GetNameBox()->IsTextShown() );
    // 1.0 is the far end of the bar. No frame runs before the next check, so the list must
    // rearrange its rows as soon as the value is set.
    pList->GetScrollBar()->SetValue( 1.0f );
    EXPECT_EQ( pList->GetHiddenRows().front(), pList->GetItems().front() ) << "at the end the first rows are hidden";
    pList->Close();
}

// A screen part's handle on a window: the buttons it wires call the part
// until the handle unwires them, and a handle that goes takes its callbacks
// off the buttons and closes its window, so no button calls a part that
// has gone.
TEST_F( SetupWidgetsTest, AScreenWindowsButtonsCallItsOwnerUntilTheHandleLetsGo )
{
    // A plain struct with no listener base: Wire takes an object and a member function, so the
    // owner need not be a CButtonListener itself.
    struct TOwner
    {
        int nClicks = 0;
        void OnOk() { ++nClicks; }
    } Owner;
    // Calls OnClick on each listener directly, so neither the mouse nor a frame is involved.
    auto Click = []( CButton* pButton ) { pButton->Notify( []( CButtonListener* p ) { p->OnClick(); } ); };
    // Counts by visiting: the functor only increments n and never calls OnClick, so Owner.nClicks
    // is not disturbed.
    auto Listeners = []( CButton* pButton ) {
        int n = 0;
        pButton->Notify( [&n]( CButtonListener* ) { ++n; } );
        return n;
    };
    CScene Scene;
    // Both pointers are declared outside the block so that the window and its button can still be
    // looked at after the handle has gone. The scene too is declared outside and so outlives the
    // handle.
    CWindow* pWindow = nullptr;
    CButton* pOk = nullptr;
    {
        CScreenWindow Window;
        pWindow = Window.Open( *_pGui, CString( "KickedWindow" ), &Scene );
        ASSERT_NE( pWindow, nullptr );
        pOk = pWindow->GetButton( CString( "OK_Button" ) );
        ASSERT_NE( pOk, nullptr );
        Window.Wire( "OK_Button", &Owner, &TOwner::OnOk );
        Click( pOk );
        EXPECT_EQ( Owner.nClicks, 1 );
        Window.Unwire();
        Click( pOk );
        EXPECT_EQ( Owner.nClicks, 1 ) << "unwired";
        // Wired a second time so that the handle's destructor has a callback to take off.
        Window.Wire( "OK_Button", &Owner, &TOwner::OnOk );
        // Exactly one: had Unwire left the first callback in place, two would be counted here.
        EXPECT_EQ( Listeners( pOk ), 1 );
    }
    // No frame may run between the end of the block and these checks. The manager deletes closed
    // objects when it runs, and pOk and pWindow would then point at nothing.
    EXPECT_EQ( Listeners( pOk ), 0 ) << "the handle went";
    EXPECT_TRUE( dynamic_cast<CGuiObject*>( pWindow )->IsClosed() );
}

TEST_F( SetupWidgetsTest, AMissingListTypeIsReportedAndGivesNoList )
{
    // Has to exist before the call, since it catches the assertion that the missing type raises.
    CExpectAssertions Expected;
    EXPECT_EQ( CreateFileListBox( _pGui.get(), _pGraphics.get(), CString( "NoSuchListing" ), CPoint16(),
                                  CString( "LoadListScrollbar" ) ),
               nullptr );
    // The scroll bar's name is a good one, so seeing this expression shows that the null came from
    // the missing list type.
    EXPECT_TRUE( Expected.Saw( "pFileListType" ) );
}

TEST_F( SetupWidgetsTest, ButtonRowsSelectOnceAndStayHiddenUntilShown )
{
    CListBox<CGameEntryOption> List( _pGraphics.get(), _pGui.get(), CString(), CPoint16( 100, 100 ), CPoint16( 200, 200 ),
                                     94.0f, CString(), 0, 0, 0 );
    List.SetSingleChoice( true );
    // Counts the notices only, which is enough to tell a real change from a repeated click.
    struct : CChoiceListener<CGameEntryOption>
    {
        void OnChoiceChanged( CChoiceInterface<CGameEntryOption>* ) override { ++nChanges; }
        int nChanges = 0;
    } Listener;
    List.AddListener( &Listener );
    auto* pRow = new CGameEntryOption( CString( "SettingsDropdownMember" ), 7, CString( "Seven" ), _pGui.get() );
    List.AddItem( pRow );
    // Adding a row to a list that is not shown must not show its button; List.Show() brings it up
    // with the list.
    EXPECT_FALSE( pRow->GetButton()->GetSprite()->IsVisible() );
    List.Show();
    EXPECT_TRUE( pRow->GetButton()->GetSprite()->IsVisible() );
    pRow->Choose();
    EXPECT_TRUE( pRow->IsSelected() );
    EXPECT_EQ( pRow->GetValue(), 7 );
    pRow->Choose();
    EXPECT_EQ( Listener.nChanges, 1 ) << "a second click on the chosen row tells nobody";
    // Listener is declared after List and so is destroyed before it. It is taken off here so that
    // the list is not left with a pointer to an object that has gone.
    List.RemoveListener( &Listener );
}

TEST_F( SetupWidgetsTest, LanRowsKeepTheWholeDescriptionAndThePlaceholderTheDefaultOne )
{
    CSessionInfo Game( CString( "Session7" ), CString( "127.0.0.1" ), 1632, CString( "" ), 1, 3, CVersion( CString( "v" ) ) );
    // A row can stand alone: it is made without a list, and it keeps the session's name and port
    // although its label is empty.
    CLocalGameOption Row( Game, CString( "AvailableGamesListMember" ), _pGui.get() );
    EXPECT_TRUE( Row.GetCheckBox()->GetLabelText().IsEmpty() );
    EXPECT_TRUE( Row.GetGameInfo().GetSessionName() == CString( "Session7" ) );
    EXPECT_EQ( Row.GetGameInfo().GetPort(), 1632 );

    // This constructor takes a text in place of a CSessionInfo, so the row's game info is the
    // default one, told apart by "INVALID" and "NO_GAME".
    CLocalGameOption Placeholder( CString( "Refresh to see games." ), CString( "AvailableGamesListMember" ), _pGui.get() );
    EXPECT_TRUE( Placeholder.GetGameInfo().GetSessionName() == CString( "INVALID" ) );
    EXPECT_TRUE( Placeholder.GetGameInfo().GetDisplayName() == CString( "NO_GAME" ) );
    Placeholder.Choose();
    EXPECT_TRUE( Placeholder.IsSelected() );
}

// ---------------------------------------------------------------------------
// The nation list of a local setup

namespace
{
// A local setup with seven nation rows and nine computer players. Choices travel one way: a
// command is posted to the session, Update executes it on the set-up user list, and that list
// tells the nation list, which changes the row of the nation named. Tests therefore look at a row
// only after an update.
class NationListTest : public SetupWidgetsTest
{
protected:
    void SetUp() override
    {
        SetupWidgetsTest::SetUp();
        RegisterGameCommandPrototypes();
        _pSession = std::make_unique<CSession>( CString( "WidgetSetupSession" ), CString( "DontUseThis" ), 2, 666, 32, 0, 0,
                                                CVersion( CString() ) );
        _pSession->Connect();
        const CPoint Size = _pGraphics->GetScreenSize();
        _pView = _pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( Size.x ), int16_t( Size.y ) ) ),
                                                  CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), true,
                                                  4.0f, 3.0f, 10.0f, -10.0f, true );
        // Made under the session's name, the same name the commands are given and FindObjectByID
        // is asked with.
        _pUsers = std::make_unique<CSetupUserList>( _pSession->GetName(), &_Players, &_Me );
        _pList = std::make_unique<CSelectNationList>( _pGraphics.get(), _pUsers.get(), _pGui.get(), CPoint16( 512, 120 ),
                                                      0, _pSession.get() );
        // Nine players for seven nations: the rows below take 0 to 6, which leaves 7 and 8 free
        // for the tests to place.
        for ( int i = 0; i < 9; ++i )
            FindOrAddPlayer( _Players, CString( "Computer " ) + CString( i ) );
        TMap* pMap = matchtest::DefaultMap();
        // The window needs the list, and each row needs the window, so it is made after the list
        // and before the first row.
        _pWindow = std::make_unique<CSelectPlayerWindow>( _pGui.get(), _pGraphics.get(), &_Players, &_Scene, &_Scene,
                                                          _pUsers.get(), _pList.get(), pMap->GetNations()[0] );
        CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "SinglePlayer_Avatar_Layout" ) );
        int i = 0;
        // Nations and players are paired by index: nation 0 gets player 0, nation 6 gets player 6.
        // The rows keep the map's nation order, which Row( n ) relies on.
        for ( TNation* pNation : pMap->GetNations() )
            _pList->AddItem( new CAvatarSelectionOption( pLayout, pNation, _Players.GetPlayers().Get( i++ ), _pGui.get(),
                                                         _pGraphics.get(), _pList.get(), pMap, &_Players, &_Avatars,
                                                         _pUsers.get(), _pView, &_Scene, _pWindow.get() ) );
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order of building: the window was given the list and
        // the users, and the list was given the users and the session. A test may have reset some
        // of these already, and resetting an empty pointer does nothing.
        _pWindow.reset();
        _pList.reset();
        _pUsers.reset();
        _pSession.reset();
        // The rows were given this view, so it goes after them, but before the base class drops
        // the graphics that must delete it.
        _pGraphics->DeleteDisplayWindow( _pView );
        SetupWidgetsTest::TearDown();
    }
    // Seats a player on a row as the game does, by a command to the user list and not by touching
    // the row. The nation travels as its numeric id. The update is part of the call, so the row
    // can be checked on return.
    void Post( TPlayer* pPlayer, int nRow )
    {
        CAvatarSelectionOption* pRow = Row( nRow );
        _pSession->PostOrder( new CSelectPlayerCommand( _pUsers.get(), pPlayer, pRow->GetNation()->GetNumericId(),
                                                        _pSession->GetName() ) );
        _pSession->Update();
    }
    // The index is not checked: n must be 0 to 6, and the list must still exist.
    CAvatarSelectionOption* Row( int n ) { return _pList->GetAvatarRows()[size_t( n )]; }
    // The local person's player, on the row given.
    TPlayer* PlaceMe( int nRow )
    {
        TStandardPlayer Me( CString( "me" ), CString( "Owl3D" ), TNumericId( 1 ), CString(), &_Me, PLAYERTYPE_NEW );
        _pSession->PostOrder( new CAddHumanPlayerToGameCommand( _pUsers.get(), &Me, _pSession->GetName() ) );
        _pSession->Update();
        // The player handed back is looked up by name once the command has run. It is not the
        // local Me, which ends with this function.
        TPlayer* pMine = _Players.FindPlayer( CString( "me" ) );
        EXPECT_NE( pMine, nullptr );
        Post( pMine, nRow );
        return pMine;
    }

    // These objects are handed out by address to the user list, the rows and the window. Members
    // are destroyed in reverse order, so standing above the pointers they outlive whatever those
    // still hold.
    TPlayerProfile _Me{ CString( "me" ), CString( "Owl3D" ) };
    TPlayerRepository _Players;
    TAvatarRepository _Avatars;
    CScene _Scene;
    // A plain pointer, because the graphics create the view and must be asked to delete it;
    // TearDown does so.
    CDisplayWindow* _pView = nullptr;
    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CSetupUserList> _pUsers;
    std::unique_ptr<CSelectNationList> _pList;
    std::unique_ptr<CSelectPlayerWindow> _pWindow;
};
} // namespace

TEST_F( NationListTest, RowsStackByTheirSpacingAndAreScaledForTheScreen )
{
    ASSERT_EQ( _pList->GetNoOfRows(), 7 );
    // Drawing is what lays the sprites out, so the positions below are read only after a frame.
    Frame();
    for ( int i = 0; i < 7; ++i )
    {
        EXPECT_EQ( Row( i )->GetStoredPosition().x, 512 ) << i;
        // Row 0 stands at 120, row 1 at 184 and row 6 at 120 + 64 * 6 = 504.
        EXPECT_EQ( Row( i )->GetStoredPosition().y, 120 + 64 * i ) << i;
    }
    // The flag: "nation" x + position x + "avatar_halfsize" x + 16.
    EXPECT_EQ( Row( 1 )->GetFlag()->GetPosition().x, 40 + 512 + 40 + 16 );
    // Row 1 stands at y = 184, so its flag is at 184 - 40 = 144; its x above comes to 608.
    EXPECT_EQ( Row( 1 )->GetFlag()->GetPosition().y, 120 + 64 - 40 );
    // The button of the row at "box".
    EXPECT_EQ( Row( 0 )->GetButton()->GetSprite()->GetPosition().x, 512 + 150 );
    // The figures keep to a row's height on a 768-high screen, clear of
    // the row above.
    EXPECT_FLOAT_EQ( Row( 0 )->GetPortrait()->GetObject()->GetLocalMatrix()( 0, 0 ), 0.11f );
}

TEST_F( NationListTest, ChoicesReachTheRowOfTheirNationWhichBecomesTheSelectedOne )
{
    TPlayer* pOther = _Players.GetPlayers().Get( 8 );
    // Player 8 sits on no row yet, so this is a plain placing and not a trade. No row is touched
    // by the test: the list finds row 3 by the nation's id.
    Post( pOther, 3 );
    EXPECT_EQ( Row( 3 )->GetPlayer(), pOther );
    EXPECT_TRUE( Row( 3 )->IsSelected() );
    EXPECT_TRUE( Row( 3 )->GetButton()->GetLabelText() == pOther->GetName() );
    Post( _Players.GetPlayers().Get( 7 ), 5 );
    EXPECT_FALSE( Row( 3 )->IsSelected() ) << "quietly unmarked";
    EXPECT_TRUE( Row( 5 )->IsSelected() );
}

TEST_F( NationListTest, ClickingAComputerPortraitTradesNationsWithTheLocalPerson )
{
    TPlayer* pMe = PlaceMe( 2 );
    // Kept before the trade, since the row will hold another player afterwards.
    TPlayer* pComputer = Row( 4 )->GetPlayer();
    Row( 2 )->OnPortraitClicked();
    // The update would execute an order if the click had posted one, so the unchanged row shows
    // that none was posted.
    _pSession->Update();
    EXPECT_EQ( Row( 2 )->GetPlayer(), pMe ) << "the person's own portrait does nothing";
    Row( 4 )->OnPortraitClicked();
    // The click only posts; the trade happens here. The person goes from row 2 to row 4, and the
    // computer player of row 4 takes row 2.
    _pSession->Update();
    EXPECT_EQ( Row( 4 )->GetPlayer(), pMe );
    EXPECT_EQ( Row( 2 )->GetPlayer(), pComputer );
    // The person's row has its button off from the next update on.
    CTestMouse Mouse;
    // The rows are updated directly, so the button's state does not depend on where the mouse is
    // or on a whole frame.
    Row( 4 )->Update( Mouse );
    Row( 2 )->Update( Mouse );
    EXPECT_EQ( Row( 4 )->GetButton()->GetState(), CButton::STATE_DISABLED );
    EXPECT_NE( Row( 2 )->GetButton()->GetState(), CButton::STATE_DISABLED );
}

TEST_F( NationListTest, TheSelectPlayerWindowOffersOnlyFreePlayersAndPostsOnlyOnAccept )
{
    // Players 0 to 6 sit on the seven rows: 7 and 8 are free.
    _pWindow->SetNation( Row( 0 )->GetNation() );
    // The nation set above is what Accept will post for, here that of row 0. Opening goes to the
    // first free player.
    _pWindow->Open();
    EXPECT_EQ( _pWindow->GetCurrentPlayer(), _Players.GetPlayers().Get( 7 ) );
    EXPECT_NE( _pWindow->GetAvatarPreview(), nullptr );
    EXPECT_NE( _pWindow->GetClothesPreview(), nullptr );
    _pWindow->Next();
    EXPECT_EQ( _pWindow->GetCurrentPlayer(), _Players.GetPlayers().Get( 8 ) );
    // From 8 the search runs past the end, skips 0 to 6 because they are seated, and stops at 7
    // again.
    _pWindow->Next();
    EXPECT_EQ( _pWindow->GetCurrentPlayer(), _Players.GetPlayers().Get( 7 ) ) << "round the end, past the placed ones";
    _pWindow->Previous();
    EXPECT_EQ( _pWindow->GetCurrentPlayer(), _Players.GetPlayers().Get( 8 ) );
    _pWindow->OnCancel();
    // Without this update the next check would prove nothing, since a posted order would still be
    // waiting.
    _pSession->Update();
    EXPECT_EQ( Row( 0 )->GetPlayer(), _Players.GetPlayers().Get( 0 ) ) << "cancel posts nothing";

    _pWindow->Open();
    // The window was cancelled showing 8. Opening it moves on to the next free player, which is 7
    // by way of the end.
    EXPECT_EQ( _pWindow->GetCurrentPlayer(), _Players.GetPlayers().Get( 7 ) ) << "the next opening goes on from the last";
    _pWindow->OnAccept();
    _pSession->Update();
    EXPECT_EQ( Row( 0 )->GetPlayer(), _Players.GetPlayers().Get( 7 ) );
}

TEST_F( NationListTest, WhenEveryPlayerIsPlacedThePageStays )
{
    Post( _Players.GetPlayers().Get( 7 ), 0 );
    Post( _Players.GetPlayers().Get( 8 ), 1 );
    _pWindow->Open();
    TPlayer* pShown = _pWindow->GetCurrentPlayer();
    _pWindow->Next();
    _pWindow->Previous();
    EXPECT_EQ( _pWindow->GetCurrentPlayer(), pShown );
}

TEST_F( NationListTest, UsersLeaveLastJoinedFirstAndAGoneListHearsNothing )
{
    // Two profiles with the same name, so that only their addresses tell which one was removed.
    TPlayerProfile Twin1( CString( "twin" ), CString( "Owl3D" ) ), Twin2( CString( "twin" ), CString( "Owl3D" ) );
    _pList->AddUser( &Twin1 );
    // A null user is not stored: two twins joined and one is removed, and the count below is 1.
    _pList->AddUser( nullptr );
    _pList->AddUser( &Twin2 );
    // The name fits both, and the later one, Twin2, is the one that goes.
    _pList->RemoveUser( CString( "twin" ) );
    ASSERT_EQ( _pList->GetUsers().GetSize(), 1 );
    EXPECT_EQ( _pList->GetUsers().GetHead()->_Value, &Twin1 );

    // Read while the list still exists, because the lookup below needs it afterwards.
    const CID Id = _pList->GetID();
    // The window was given the list's pointer, so it goes first here as in TearDown.
    _pWindow.reset();
    _pList.reset();
    EXPECT_EQ( FindObjectByID( Id, _pSession->GetName() ), nullptr );
    // The set-up user list no longer tells the list that went.
    TPlayer* pPlayer = _Players.GetPlayers().Get( 1 );
    // Post cannot be used, as it reads the nation from a row of the list that has gone, so the
    // nation comes from the map. The check is that the update runs through: a user list that still
    // knew the nation list would call a deleted object.
    _pSession->PostOrder( new CSelectPlayerCommand( _pUsers.get(), pPlayer, matchtest::DefaultMap()->GetNations()[0]->GetNumericId(),
                                                    _pSession->GetName() ) );
    _pSession->Update();
}

// ---------------------------------------------------------------------------
// The host game's list of people

TEST_F( SetupWidgetsTest, PeopleJoiningAfterModerationGetKickAndBanButExceptTheHostsOwnRow )
{
    // Declared before the list so that it outlives it. The carried commands are read under this
    // same session name and find the list there.
    CIDSession Session( CString( "HostUsers" ) );
    // Done before the first command is carried, because reading bytes back has to produce the
    // right command class.
    RegisterGameEntryCommandPrototypes();
    std::unique_ptr<CHostGameUserList> pList( CreateHostGameUserList( _pGui.get(), _pGraphics.get(), CString( "HostUsers" ) ) );
    ASSERT_NE( pList, nullptr );
    struct : CUserRowListener
    {
        void OnKickUser( int n ) override { Kicked.push_back( n ); }
        void OnBanUser( int n ) override { Banned.push_back( n ); }
        std::vector<int> Kicked, Banned;
    } Screen;
    pList->SetRowListener( &Screen );
    // Called while the list is still empty, so the list must remember it for rows that join later.
    // The number given marks the row to be left without buttons, here the host's.
    pList->ShowModeration( NO_CLIENT_ID );

    // Carried in the binary encoding, as every machine reads them.
    auto Carry = []( const COrder& Command ) {
        // The command that is executed is a new object read from the bytes, not the one passed in.
        // Its reference to the list must therefore survive the encoding. The blob lives until the
        // reading is done.
        const CBlob Blob = WriteCommandToBlob( Command );
        return std::unique_ptr<COrder>( ReadCommandFromBytes( Blob.GetData(), Blob.GetSize(), CString( "HostUsers" ), nullptr ) );
    };
    // "guest" and "twin" share number 3 on purpose, for the removal at the end.
    for ( auto [pName, nNumber] : { std::pair{ "host", NO_CLIENT_ID }, std::pair{ "guest", 3 }, std::pair{ "twin", 3 } } )
    {
        std::unique_ptr<COrder> pAdd = Carry( CAddPlayerCommand( pList.get(), CString( "HostUsers" ), CString( pName ), nNumber ) );
        ASSERT_TRUE( pAdd );
        // Asked of the command that was read back, so the restriction holds on the receiving side
        // too.
        EXPECT_TRUE( pAdd->IsHostOnly() );
        pAdd->Execute();
    }
    // A copy of the row pointers, good only while no row is removed. After the removals below the
    // rows are looked up again with FindRow.
    std::vector<CHostGameUserOption*> Rows = pList->GetItems();
    ASSERT_EQ( Rows.size(), 3u );
    EXPECT_TRUE( Rows[1]->GetNameText()->GetText() == CString( "guest" ) );
    EXPECT_FALSE( Rows[0]->GetKickButton()->GetSprite()->IsVisible() ) << "the host's own row";
    EXPECT_TRUE( Rows[1]->GetKickButton()->GetSprite()->IsVisible() );
    EXPECT_TRUE( Rows[1]->GetBanButton()->GetSprite()->IsVisible() );
    // Showing the whole list again must not bring up the buttons that the host's row was denied.
    pList->Hide();
    pList->Show();
    EXPECT_FALSE( Rows[0]->GetBanButton()->GetSprite()->IsVisible() );
    EXPECT_TRUE( Rows[1]->GetBanButton()->GetSprite()->IsVisible() );
    // Kick and ban are told apart by their pictures, not only by tooltips.
    CButtonType* pKick = _pGui->GetTypeOf<CButtonType>( CString( "KickUserButton" ) );
    CButtonType* pBan = _pGui->GetTypeOf<CButtonType>( CString( "BanUserButton" ) );
    ASSERT_TRUE( pKick && pBan );
    // Compared as strings, so that the names themselves count and not the addresses of their
    // characters.
    EXPECT_NE( std::string( pKick->GetQuadTextureSprite().GetCharPtr() ), std::string( pBan->GetQuadTextureSprite().GetCharPtr() ) );

    // Kicking and banning only tell the listener the row's number. No row goes by it: all three
    // are still there below, until a remove command comes.
    Rows[1]->OnKick();
    Rows[1]->OnBan();
    EXPECT_EQ( Screen.Kicked, std::vector<int>{ 3 } );
    EXPECT_EQ( Screen.Banned, std::vector<int>{ 3 } );

    // An unknown number changes nothing; of two rows of one number the first goes.
    Carry( CRemovePlayerCommand( pList.get(), CString( "HostUsers" ), 99 ) )->Execute();
    EXPECT_EQ( pList->GetNoOfRows(), 3 );
    // The rows are host, guest and twin. Number 3 fits the last two, guest joined first and goes,
    // and FindRow( 3 ) then gives twin.
    Carry( CRemovePlayerCommand( pList.get(), CString( "HostUsers" ), 3 ) )->Execute();
    ASSERT_EQ( pList->GetNoOfRows(), 2 );
    EXPECT_TRUE( pList->FindRow( 3 )->GetName() == CString( "twin" ) );
    // Screen is declared after pList and so is destroyed before it. The list must let go of it
    // first.
    pList->ClearRowListener( &Screen );
    pList->Close();
}
