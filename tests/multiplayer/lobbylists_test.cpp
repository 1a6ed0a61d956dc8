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
#include "multiplayer/gamelisthandler.h"
#include "multiplayer/metaservermain.h"
#include "multiplayer/mygameshandler.h"
#include "platform/render/gl/gldevice.h"

namespace
{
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

TEST_F( LobbyListsWideTest, EachListStandsInsideItsWindow )
{
    CGameListHandler Games( *_pLobby );
    ExpectInside( Games.GetList(), Games.GetWindow(), "GameListActionWindow" );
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
        const CPoint16 At = AnchorListBoxPosition( pList->GetPosition(), pList->GetOrientation(), Screen.x, Screen.y );
        const CPoint Corner = PlaceByOrientation( pWindow->GetOrientation(), pWindow->GetPosition().x,
                                                  pWindow->GetPosition().y, Screen.x, Screen.y );
        EXPECT_GE( At.x, Corner.x );
        EXPECT_GE( At.y, Corner.y );
        EXPECT_LE( At.x + pList->GetSize().x, Corner.x + pWindow->GetSize().x );
        EXPECT_LE( At.y + pList->GetSize().y, Corner.y + pWindow->GetSize().y );
    }
}
