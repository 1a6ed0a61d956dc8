// The open games after a refresh: the rows follow the reply's order, a game
// that stays keeps its row and its selection, a game that went loses its
// row. Drawn with the lobby's GUI definitions on Mesa's software renderer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/graphics.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/buttonstandard.h"
#include "graphics/graphicalobject.h"
#include "gui/gui.h"
#include "gui/scrollbar.h"
#include "gui/guitypeclasses.h"
#include "lobby/hostedgamerecord.h"
#include "gui/fixedwindow.h"
#include "gui/listboxtype.h"
#include "gui/orientation.h"
#include "gui/windowtype.h"
#include "gui/textbox.h"
#include "multiplayer/gamelisthandler.h"
#include "multiplayer/ladder.h"
#include "multiplayer/metaservermain.h"
#include "multiplayer/mygameshandler.h"
#include "platform/render/gl/gldevice.h"

namespace
{
std::string Text( const CString& Value )
{
    return Value.GetCharPtr();
}

class LobbyListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _Folder = std::filesystem::current_path();
        std::filesystem::current_path( PALANDRY_DATA_DIR );
        InstallGfxTypeFactory();
        std::string Error;
        const CPoint Screen = ScreenSize();
        render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( Screen.x, Screen.y, Error );
        ASSERT_NE( pDevice, nullptr ) << Error;
        _Settings.SetSize( Screen );
        _pGraphics = std::make_unique<CGraphics>( pDevice, &_Settings );
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        _pGraphics->Read( Parser );
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        RegisterGuiTypeClasses( *_pGui );
        ASSERT_TRUE( _pGui->ReadFile( CString( "interface\\gameentryguitypes.txt" ) ) );
        _pLobby = std::make_unique<CMetaserverMainScreen>( nullptr, _pGui.get(), _pGraphics.get(), nullptr, nullptr );
    }
    virtual CPoint ScreenSize() const { return CPoint( 1024, 768 ); }
    void TearDown() override
    {
        _pLobby.reset();
        _pGui.reset();
        _pGraphics.reset();
        std::filesystem::current_path( _Folder );
    }
    static CHostedGameRecord Game( int nIdentity, const char* pName )
    {
        CHostedGameRecord Record( 0, 0x7F000001u, 1633, CString( pName ), CString( "host" ), true, CString(), CDateTime() );
        Record.SetIdentity( nIdentity );
        return Record;
    }
    static std::vector<std::string> Texts( const CGameListHandler& Screen )
    {
        std::vector<std::string> Found;
        for ( auto* pRow : Screen.GetRows() )
            Found.push_back( pRow->GetText().GetCharPtr() );
        return Found;
    }

    // The ladder with a player chosen: his ladder and, in a column beside,
    // his games won, drawn and lost, each box inside the information
    // window, clear of the other and of the list; the picture is kept
    // beside the program.
    void ExpectTheLadderBesideItsList( const std::string& ShotName )
    {
        CLadder Ladder( *_pLobby );
        Ladder.Show();
        CUserRecord Bert( 2, CString( "bert" ), 0, true, 0 ), Anna( 1, CString( "anna" ), 0, false, 0 );
        Bert.SetStatistics( 9, 6, 3, 1, 2, 1000, 1 );
        Anna.SetStatistics( 4, 2, 0, 2, 0, 1000, 1 );
        Ladder.OnUserList( { Bert, Anna } );
        Ladder.OnFindUserResponce( Bert );
        CWindow* pInfo = Ladder.GetInfoWindow();
        ASSERT_NE( pInfo, nullptr );
        CTextBox* pLadderBox = pInfo->GetTextBox( CString( "UserInfoBox" ) );
        CTextBox* pResultsBox = pInfo->GetTextBox( CString( "UserResultsBox" ) );
        ASSERT_TRUE( pLadderBox && pResultsBox );
        EXPECT_EQ( std::string( pResultsBox->GetText().GetCharPtr() ), "Won: 1\nDrawn: 2\nLost: 3" );
        auto* pFixed = dynamic_cast<CFixedWindow*>( pInfo );
        CWindowType* pType = _pGui->GetTypeOf<CWindowType>( CString( "LadderInfowindow" ) );
        ASSERT_TRUE( pFixed && pType );
        // The boxes stand where the window puts them, measured from its
        // corner.
        const CPoint16 Size = pType->GetSize();
        for ( CTextBox* pBox : { pLadderBox, pResultsBox } )
        {
            const CShortPair At = pBox->GetPosition();
            EXPECT_GE( At.GetFirst(), 0 );
            EXPECT_GE( At.GetSecond(), 0 );
            EXPECT_LE( At.GetFirst() + pBox->GetMaxWidth(), Size.x );
            EXPECT_LE( At.GetSecond() + pBox->GetMaxHeight(), Size.y );
        }
        EXPECT_LE( pLadderBox->GetPosition().GetFirst() + pLadderBox->GetMaxWidth(), pResultsBox->GetPosition().GetFirst() );
        const int nRight = pFixed->GetTopLeft().x + Size.x;
        ASSERT_NE( Ladder.GetList(), nullptr );
        EXPECT_LE( nRight, Ladder.GetList()->GetAnchoredPosition().x );
        // Each row shows its games won, drawn and lost in columns beside
        // its rank, name and score, inside the row and the list, under the
        // columns' headings.
        const auto Rows = Ladder.GetRows();
        ASSERT_EQ( Rows.size(), 2u );
        std::vector<std::vector<std::string>> Columns;
        for ( const auto* pRow : Rows )
        {
            std::vector<std::string> Texts;
            for ( const CString& Column : pRow->GetColumnTexts() )
                Texts.push_back( Text( Column ) );
            Columns.push_back( Texts );
        }
        EXPECT_EQ( Columns, ( std::vector<std::vector<std::string>>{ { "1", "2", "3" }, { "2", "0", "0" } } ) );
        const char* const Headings[] = { "LadderWonHeading", "LadderDrawnHeading", "LadderLostHeading" };
        const int nListRight = Ladder.GetList()->GetAnchoredPosition().x + Ladder.GetList()->GetListSize().x;
        for ( const auto* pRow : Rows )
        {
            const std::vector<CTextBox*> Boxes = pRow->GetColumns();
            ASSERT_EQ( Boxes.size(), 3u );
            const int nTextRight = pRow->GetPosition().x + 20 + _pGui->GetTypeOf<CTextBoxType>( CString( "LadderRowTextBox" ) )->GetMaxWidth();
            int nLeft = nTextRight;
            for ( size_t i = 0; i < 3; ++i )
            {
                const CShortPair At = Boxes[ i ]->GetPosition();
                EXPECT_GE( At.GetFirst(), nLeft ) << i;
                nLeft = At.GetFirst() + Boxes[ i ]->GetMaxWidth();
                EXPECT_LE( nLeft, pRow->GetPosition().x + pRow->GetSize().x ) << i;
                EXPECT_LE( nLeft, nListRight ) << i;
                CTextBox* pHeading = Ladder.GetWindow()->GetTextBox( CString( Headings[ i ] ) );
                ASSERT_NE( pHeading, nullptr );
                EXPECT_TRUE( pHeading->GetSprite() && pHeading->GetSprite()->IsVisible() );
                auto* pAction = dynamic_cast<CFixedWindow*>( Ladder.GetWindow() );
                ASSERT_NE( pAction, nullptr );
                EXPECT_EQ( pAction->GetTopLeft().x + pHeading->GetPosition().GetFirst(), At.GetFirst() ) << Headings[ i ];
            }
        }
        // The channel's users have no such columns.
        Ladder.ShowChannelUsers();
        for ( const char* pHeading : Headings )
            EXPECT_FALSE( Ladder.GetWindow()->GetTextBox( CString( pHeading ) )->GetSprite()->IsVisible() ) << pHeading;
        Ladder.OnUserList( { Bert, Anna } );
        _pGraphics->Clear();
        _pGraphics->RenderSpriteLayer();
        _pGraphics->RenderOverlayLayer();
        _pGraphics->Present();
        const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / ShotName;
        EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    }

    std::filesystem::path _Folder;
    CGraphicsSettings _Settings;
    std::unique_ptr<CGraphics> _pGraphics;
    std::unique_ptr<CGui> _pGui;
    std::unique_ptr<CMetaserverMainScreen> _pLobby;
};

TEST_F( LobbyListsTest, ARefreshKeepsTheRowsOfTheGamesThatStayAndFollowsTheReply )
{
    CGameListHandler Screen( *_pLobby );
    CHostedGameRecord A = Game( 1, "Alpha" ), B = Game( 2, "Beta" ), C = Game( 3, "Gamma" );
    Screen.SetGames( { &A, &B, &C } );
    ASSERT_EQ( Texts( Screen ), ( std::vector<std::string>{ "Alpha (host)", "Beta (host)", "Gamma (host)" } ) );
    auto* pBetaRow = Screen.GetRows()[1];
    pBetaRow->Select();

    // Alpha went, Delta came, Beta was renamed and moved to the end.
    CHostedGameRecord D = Game( 4, "Delta" ), Renamed = Game( 2, "Beta II" );
    Screen.SetGames( { &C, &D, &Renamed } );
    EXPECT_EQ( Texts( Screen ), ( std::vector<std::string>{ "Gamma (host)", "Delta (host)", "Beta II (host)" } ) );
    ASSERT_EQ( Screen.GetRows()[2], pBetaRow );
    EXPECT_TRUE( pBetaRow->IsSelected() );
    EXPECT_EQ( pBetaRow->GetValue().GetName(), CString( "Beta II" ) );

    // Rows are laid out one under the other in the reply's order.
    const std::vector<CGameListHandler::TGameRow*> Rows = Screen.GetRows();
    EXPECT_LT( Rows[0]->GetPosition().y, Rows[1]->GetPosition().y );
    EXPECT_LT( Rows[1]->GetPosition().y, Rows[2]->GetPosition().y );

    // An empty reply empties the list.
    Screen.SetGames( {} );
    EXPECT_TRUE( Screen.GetRows().empty() );
}

TEST_F( LobbyListsTest, TheLadderShowsAPlayersWinsDrawsAndLossesBesideHisLadder )
{
    ExpectTheLadderBesideItsList( "lobby_ladder_1024.png" );
}

// More games than the list's height holds: the bar shows, the rows beyond
// the list are hidden and the bar brings the last ones into view.
TEST_F( LobbyListsTest, TheOpenGamesScrollWhenTheyOutgrowTheList )
{
    CGameListHandler Screen( *_pLobby );
    Screen.Show();
    std::vector<CHostedGameRecord> Games;
    for ( int i = 0; i < 60; ++i )
        Games.push_back( Game( i + 1, ( "Game " + std::to_string( i ) ).c_str() ) );
    std::vector<CHostedGameRecord*> Reply;
    for ( CHostedGameRecord& Record : Games )
        Reply.push_back( &Record );
    Screen.SetGames( Reply );
    CGameListHandler::TGameList* pList = Screen.GetList();
    ASSERT_NE( pList, nullptr );
    CScrollBar* pBar = pList->GetScrollBar();
    ASSERT_NE( pBar, nullptr );
    ASSERT_NE( pBar->GetRightButton(), nullptr );
    EXPECT_TRUE( pBar->GetRightButton()->GetSprite()->IsVisible() );
    const auto Hidden = [ & ]( int nRow ) {
        const auto& Rows = pList->GetHiddenRows();
        return std::find( Rows.begin(), Rows.end(), Screen.GetRows()[size_t( nRow )] ) != Rows.end();
    };
    ASSERT_FALSE( pList->GetHiddenRows().empty() );
    EXPECT_FALSE( Hidden( 0 ) );
    EXPECT_TRUE( Hidden( 59 ) );
    const int nBottom = pList->GetAnchoredPosition().y + pList->GetListSize().y;
    for ( int i = 0; i < 60; ++i )
    {
        const auto* pRow = Screen.GetRows()[size_t( i )];
        if ( !Hidden( i ) )
        {
            EXPECT_LE( pRow->GetPosition().y + pRow->GetSize().y, nBottom ) << i;
        }
    }

    // The bar's value runs from the first row (0) to the last (1).
    pBar->SetValue( 1.0f );
    EXPECT_TRUE( Hidden( 0 ) );
    EXPECT_FALSE( Hidden( 59 ) );
    EXPECT_LE( Screen.GetRows()[59]->GetPosition().y + Screen.GetRows()[59]->GetSize().y, nBottom );
}
TEST_F( LobbyListsTest, TheLadderScrollsThroughItsPages )
{
    CLadder Ladder( *_pLobby );
    Ladder.Show();
    // Pages as the server sends them: 250 players, 100 a page.
    const int nTotal = 250;
    auto Page = [ & ]( int nPage ) {
        std::vector<CUserRecord> Rows;
        for ( int i = nPage * 100; i < std::min( nTotal, nPage * 100 + 100 ); ++i )
        {
            CUserRecord User( i + 1, CString( ( "player" + std::to_string( i ) ).c_str() ), 0, false, 0 );
            User.SetStatistics( 1, 1, 0, 1, 0, 100000 - i, i + 1 );
            Rows.push_back( User );
        }
        Ladder.OnUserListPage( Rows, nPage, nTotal );
    };
    auto Shown = [ & ]( int nRow ) {
        const auto Rows = Ladder.GetRows();
        const auto& Hidden = Ladder.GetList()->GetHiddenRows();
        return nRow < int( Rows.size() ) &&
               std::find( Hidden.begin(), Hidden.end(), Rows[ size_t( nRow ) ] ) == Hidden.end();
    };
    Page( 0 );
    ASSERT_EQ( Ladder.GetPageCount(), 3 );
    CScrollBar* pBar = Ladder.GetList()->GetScrollBar();
    ASSERT_NE( pBar, nullptr );
    const std::vector<CString> First = Ladder.GetRowTexts();
    ASSERT_EQ( First.size(), 100u );
    EXPECT_EQ( Text( First.front() ), "1 player0 100000" );
    EXPECT_EQ( Text( First.back() ), "100 player99 99901" );

    // Scrolled to the page's end the last rows are read; pushed on past
    // it, the next page is asked for and shown from its top.
    pBar->SetValue( 1.0f );
    EXPECT_TRUE( Shown( 99 ) );
    EXPECT_EQ( Ladder.GetAskedPage(), -1 ) << "the last rows stay readable";
    pBar->SetValue( 1.0f );
    ASSERT_EQ( Ladder.GetAskedPage(), 1 );
    Page( 1 );
    EXPECT_EQ( Ladder.GetPage(), 1 );
    EXPECT_EQ( Text( Ladder.GetRowTexts().front() ), "101 player100 99900" );
    EXPECT_TRUE( Shown( 0 ) );
    EXPECT_FALSE( Shown( 99 ) );
    // The last page ends the ladder: pushing on asks for nothing.
    pBar->SetValue( 1.0f );
    pBar->SetValue( 1.0f );
    Page( 2 );
    ASSERT_EQ( Ladder.GetRowTexts().size(), 50u );
    EXPECT_EQ( Text( Ladder.GetRowTexts().back() ), "250 player249 99751" );
    pBar->SetValue( 1.0f );
    pBar->SetValue( 1.0f );
    EXPECT_EQ( Ladder.GetAskedPage(), -1 );
    // Pushed back past the top, the page before is shown from its bottom.
    pBar->SetValue( 0.0f );
    pBar->SetValue( 0.0f );
    ASSERT_EQ( Ladder.GetAskedPage(), 1 );
    Page( 1 );
    EXPECT_TRUE( Shown( 99 ) );
    EXPECT_FALSE( Shown( 0 ) );
    EXPECT_EQ( Text( Ladder.GetRowTexts().back() ), "200 player199 99801" );
    // The refresh button asks for the page shown.
    Ladder.RequestLadder();
    EXPECT_EQ( Ladder.GetAskedPage(), 1 );
}
} // namespace

// On a screen larger than the one the lobby was drawn for, its windows are
// centred: each list must stand inside the window it belongs to.
class LobbyListsWideTest : public LobbyListsTest
{
protected:
    CPoint ScreenSize() const override { return CPoint( 1920, 1080 ); }
    template <class TList>
    void ExpectInside( const TList* pList, CWindow* pWindow, const char* pType )
    {
        SCOPED_TRACE( pType );
        auto* pFixed = dynamic_cast<CFixedWindow*>( pWindow );
        CWindowType* pWindowType = _pGui->GetTypeOf<CWindowType>( CString( pType ) );
        ASSERT_TRUE( pList && pFixed && pWindowType );
        const CPoint Corner = pFixed->GetTopLeft();
        const CPoint16 Size = pWindowType->GetSize();
        const CPoint16 At = pList->GetAnchoredPosition();
        const CPoint16 Extent = pList->GetListSize();
        EXPECT_GE( At.x, Corner.x );
        EXPECT_GE( At.y, Corner.y );
        EXPECT_LE( At.x + Extent.x, Corner.x + Size.x );
        EXPECT_LE( At.y + Extent.y, Corner.y + Size.y );
    }
};

TEST_F( LobbyListsWideTest, TheLadderShowsAPlayersWinsDrawsAndLossesBesideHisLadder )
{
    ExpectTheLadderBesideItsList( "lobby_ladder_1920.png" );
}

class LobbyListsLargestTest : public LobbyListsTest
{
protected:
    CPoint ScreenSize() const override { return CPoint( 2560, 1440 ); }
};

TEST_F( LobbyListsLargestTest, TheLadderShowsAPlayersWinsDrawsAndLossesBesideHisLadder )
{
    ExpectTheLadderBesideItsList( "lobby_ladder_2560.png" );
}

TEST_F( LobbyListsWideTest, EachListStandsInsideItsWindow )
{
    CGameListHandler Games( *_pLobby );
    ExpectInside( Games.GetList(), Games.GetWindow(), "GameListActionWindow" );
    // More games than the list holds: its scroll bar stands at its right
    // edge, inside the window too. The picture is kept beside the program.
    Games.Show();
    std::vector<CHostedGameRecord> Records;
    for ( int i = 0; i < 30; ++i )
        Records.push_back( Game( i + 1, ( "Game " + std::to_string( i ) ).c_str() ) );
    std::vector<CHostedGameRecord*> Reply;
    for ( CHostedGameRecord& Record : Records )
        Reply.push_back( &Record );
    Games.SetGames( Reply );
    CScrollBar* pBar = Games.GetList()->GetScrollBar();
    ASSERT_TRUE( pBar && pBar->GetRightButton() );
    const SPosition Bar = pBar->GetRightButton()->GetSprite()->GetPosition();
    const CPoint16 List = Games.GetList()->GetAnchoredPosition();
    EXPECT_GE( int( Bar.x ), List.x );
    EXPECT_LE( int( Bar.x ), List.x + Games.GetList()->GetListSize().x );
    _pGraphics->Clear();
    _pGraphics->RenderSpriteLayer();
    _pGraphics->RenderOverlayLayer();
    _pGraphics->Present();
    const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "lobby_open_games_1920.png";
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    Games.Hide();
    CMyGamesHandler Mine( *_pLobby );
    ExpectInside( Mine.GetList(), Mine.GetWindow(), "MyGamesActionWindow" );
    // The chat window goes to the layout's point, which is where its type
    // anchors it.
    auto* pChat = dynamic_cast<CFixedWindow*>( _pGui->CreateFixedWindow( CString( "MetaserverChatWindow" ), _pLobby->GetScene() ) );
    ASSERT_NE( pChat, nullptr );
    const CPoint Anchored = pChat->GetTopLeft();
    PlaceAtLobbyLayout( _pGui.get(), pChat, "InfoWindow" );
    EXPECT_EQ( pChat->GetTopLeft().x, Anchored.x );
    EXPECT_EQ( pChat->GetTopLeft().y, Anchored.y );
    pChat->Close();
    // The lists that need a lobby session to be made, by their types.
    const struct
    {
        const char* pList;
        const char* pWindow;
    } Types[] = { { "MetaChat", "MetaserverChatWindow" },
                  { "ChannelListing", "MetaserverChatWindow" },
                  { "ChannelUserListing", "MetaserverChatWindow" },
                  { "ChannelUserListing", "AdminActionwindow" },
                  { "ChannelUserListing", "LadderActionwindow" } };
    const CPoint Screen = ScreenSize();
    for ( const auto& Case : Types )
    {
        SCOPED_TRACE( std::string( Case.pList ) + " in " + Case.pWindow );
        CListBoxType* pList = _pGui->GetTypeOf<CListBoxType>( CString( Case.pList ) );
        CWindowType* pWindow = _pGui->GetTypeOf<CWindowType>( CString( Case.pWindow ) );
        ASSERT_TRUE( pList && pWindow );
        const CPoint16 At = AnchorListBoxPosition( pList->GetPosition(), pList->GetSize(), pList->GetOrientation(),
                                                      Screen.x, Screen.y );
        const CPoint Corner = AnchorBox( pWindow->GetOrientation(), pWindow->GetPosition().x, pWindow->GetPosition().y,
                                         pWindow->GetSize().x, pWindow->GetSize().y, Screen.x, Screen.y );
        EXPECT_GE( At.x, Corner.x );
        EXPECT_GE( At.y, Corner.y );
        EXPECT_LE( At.x + pList->GetSize().x, Corner.x + pWindow->GetSize().x );
        EXPECT_LE( At.y + pList->GetSize().y, Corner.y + pWindow->GetSize().y );
    }
}
