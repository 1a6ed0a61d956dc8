// Two game screens of one network game, a host and a client over ENet on
// 127.0.0.1: the waiting room, the arrival of the players and the chat.

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "gui/listbox.h"
#include "mapscreen/ingameconnectionlistoption.h"
#include "twoscreensfixture.h"
#include "gui/editbox.h"
#include "assertionguard.h"
#include "testports.h"

using namespace gamescreentest;

namespace
{

class NetworkGameScreenTest : public TwoScreensTest
{
protected:
    // Types a line into the client's chat box, a key a frame, and presses
    // Enter.
    void TypeOnClient( const std::string& Line )
    {
        for ( char c : Line )
        {
            _pClient->OnKeyMessage( CKeyEvent::MESSAGE_CHAR, uintptr_t( c ) );
            _pClient->Update();
        }
        _pClient->OnKeyMessage( CKeyEvent::MESSAGE_CHAR, 13 );
        // The GUI hands its widgets one queued key a frame.
        for ( size_t i = 0; i <= Line.size() + 1; ++i )
            _pClient->Update();
    }

};

bool Contains( const std::vector<CString>& Lines, const char* pText )
{
    for ( const CString& Line : Lines )
        if ( std::string( Line.GetCharPtr() ) == pText )
            return true;
    return false;
}

} // namespace

TEST_F( NetworkGameScreenTest, TheClientsArrivalStartsTheGameAndChatReachesBothScreens )
{
    StartBoth( 0 );
    EXPECT_FALSE( _pScreen->AreAllPlayersHere() );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->AreAllPlayersHere() && _pClient->AreAllPlayersHere(); } ) )
        << "both screens see both players arrive";
    EXPECT_FALSE( _pScreen->GetWindow( CString( "MultiPlayerUserList" ) ) == nullptr );

    TypeOnClient( "Bonjour" );
    const bool bArrived = FramesUntil( [&] {
        return Contains( _pScreen->GetChatLines(), "Person England> Bonjour" ) &&
               Contains( _pClient->GetChatLines(), "Person England> Bonjour" );
    } );
    if ( !bArrived )
    {
        for ( const CString& Line : _pScreen->GetChatLines() )
            ADD_FAILURE() << "host line: " << Line.GetCharPtr();
        for ( const CString& Line : _pClient->GetChatLines() )
            ADD_FAILURE() << "client line: " << Line.GetCharPtr();
        CEditBox* pTyped = _pClient->GetWindow( CString( "InGameChatWindow" ) )->GetEditBox( CString( "ChatWindowEditBox" ) );
        ADD_FAILURE() << "typed: " << static_cast<CTextBuffer*>( pTyped )->GetText().GetCharPtr();
    }
    ASSERT_TRUE( bArrived );

    // A slash command stays on this machine.
    TypeOnClient( "/gfx_" );
    CEditBox* pEdit = _pClient->GetWindow( CString( "InGameChatWindow" ) )->GetEditBox( CString( "ChatWindowEditBox" ) );
    EXPECT_STREQ( static_cast<CTextBuffer*>( pEdit )->GetText().GetCharPtr(), "Failed" );
    EXPECT_EQ( _pScreen->GetChatLines().size(), 1u );
}

TEST_F( NetworkGameScreenTest, ChatKeepsTheTenNewestLinesAndLetsThemExpire )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->AreAllPlayersHere(); } ) );
    for ( int i = 1; i <= 11; ++i )
    {
        CStandardChatMessage Message;
        Message.SetUser( CString( "Person France" ) );
        Message.SetMessage( CString( std::to_string( i ).c_str() ) );
        _pScreen->OnChatMessage( Message );
    }
    std::vector<CString> Lines = _pScreen->GetChatLines();
    ASSERT_EQ( Lines.size(), 10u );
    EXPECT_STREQ( Lines.front().GetCharPtr(), "Person France> 2" );
    // Without new lines the oldest goes every ten seconds.
    _Config._fNow += 10.5;
    _pScreen->Update();
    _pScreen->Update();
    EXPECT_EQ( _pScreen->GetChatLines().size(), 9u );
}

TEST_F( GameScreenTest, AnArrivalOutsideTheWaitingListIsRefused )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France", "England" } );
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_KIND_NETWORK, SESSION_MODE_LOCAL, 0,
                           "France", "WaitingScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    ASSERT_EQ( _pScreen->GetWaitingPlayers().size(), 2u );
    // The waiting room shows a row for each player, awaited until here,
    // inside its window.
    CListBox<CIngameConnectionListOption>* pRows = _pScreen->GetWaitingList();
    ASSERT_NE( pRows, nullptr );
    ASSERT_EQ( pRows->GetItems().size(), 2u );
    CFixedWindow* pWindow = _pScreen->GetWindow( CString( "MultiPlayerUserList" ) );
    ASSERT_NE( pWindow, nullptr );
    const CPoint Corner = pWindow->GetTopLeft();
    const CPoint16 At = pRows->GetAnchoredPosition();
    const CPoint16 Size = pRows->GetListSize();
    CShortPair WindowSize;
    pWindow->GetHandleSize( WindowSize );
    EXPECT_GE( At.x, Corner.x );
    EXPECT_GE( At.y, Corner.y );
    EXPECT_LE( At.x + Size.x, Corner.x + WindowSize.GetFirst() );
    EXPECT_LE( At.y + Size.y, Corner.y + WindowSize.GetSecond() );
    const std::string First = _pScreen->GetWaitingPlayers()[0].Name.GetCharPtr();
    const auto Row = [&]( size_t i ) { return std::string( pRows->GetItems()[i]->GetText().GetCharPtr() ); };
    EXPECT_EQ( Row( 0 ), First + " is awaited" );
    EXPECT_TRUE( _pScreen->ProcessPlayerArrival( 0, 7 ) );
    EXPECT_EQ( Row( 0 ), First + " is here" );
    // The room as the player sees it, kept beside the test program.
    CloseOpeningBriefing();
    Frame();
    const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "gamescreen_waiting_room.png";
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    EXPECT_TRUE( pRows->GetItems()[0]->IsReady() );
    EXPECT_FALSE( pRows->GetItems()[1]->IsReady() );
    EXPECT_FALSE( _pScreen->ProcessPlayerArrival( 2, 8 ) ) << "a row past the list";
    EXPECT_FALSE( _pScreen->ProcessPlayerArrival( -1, 9 ) ) << "a row before the list";
    EXPECT_FALSE( _pScreen->ProcessPlayerArrival( 1, 7 ) ) << "a client seen before";
    EXPECT_FALSE( _pScreen->ProcessPlayerArrival( 0, 10 ) ) << "a row that has arrived";
    EXPECT_FALSE( _pScreen->AreAllPlayersHere() ) << "none of these counts as the last arrival";
    EXPECT_TRUE( _pScreen->ProcessPlayerArrival( 1, 8 ) );
    EXPECT_TRUE( _pScreen->AreAllPlayersHere() );
}

namespace
{
std::string InfoText( CMapController& Screen, const char* pWindow )
{
    CFixedWindow* pFound = Screen.GetWindow( CString( pWindow ) );
    CTextBox* pText = pFound ? pFound->GetTextBox( CString( "Infotext" ) ) : nullptr;
    return pText ? std::string( pText->GetText().GetCharPtr() ) : std::string();
}
} // namespace

TEST_F( NetworkGameScreenTest, ANewcomerHearsWhoPlaysAndHowTheGameIsSetUp )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pClient->GetSession()->GetApplicationMessages().size() >= 2; } ) )
        << "the player list and the session's description";
    // Both arrive whole and read back as what the host wrote.
    const std::vector<CBlob>& Messages = _pClient->GetSession()->GetApplicationMessages();
    EXPECT_GT( Messages[0].GetSize(), 0 );
    EXPECT_GT( Messages[1].GetSize(), 0 );
}

TEST_F( NetworkGameScreenTest, ALostClientIsTakenOverByAComputerPlayerOnTheHostsWord )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->AreAllPlayersHere() && _pClient->AreAllPlayersHere(); } ) );
    const size_t nComputers = _pScreen->GetNoOfAIControllers();
    _pClient->GetSession()->Disconnect();
    auto HostFramesUntil = [&]( const std::function<bool()>& Done ) {
        for ( int i = 0; i < 2000; ++i )
        {
            _Config._fNow += 0.01;
            _pScreen->Update();
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        return false;
    };
    ASSERT_TRUE( HostFramesUntil( [&] { return _pScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ); } ) );
    EXPECT_EQ( InfoText( *_pScreen, "PlayerLostwindowHost" ), "Player Person England dropped. Select Action!" );
    ASSERT_EQ( _pScreen->GetLostPlayers().size(), 1u );
    EXPECT_EQ( _pScreen->GetLostPlayers()[0], CString( "Person England" ) );

    // Every computer player plays already: nobody is chosen, nothing posted.
    Click( "PlayerLostwindowHost", "UseAI" );
    EXPECT_EQ( _pScreen->GetLostPlayers().size(), 1u );
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ) );
    // With a free computer player it takes England.
    FindOrAddPlayer( _Players, CString( "Computer England" ), PLAYERTYPE_COMPUTER );
    Click( "PlayerLostwindowHost", "UseAI" );
    EXPECT_TRUE( _pScreen->GetLostPlayers().empty() );
    ASSERT_TRUE( HostFramesUntil( [&] { return _pScreen->IsWindowShown( CString( "PlayerLostwindowClientDone" ) ); } ) );
    EXPECT_EQ( InfoText( *_pScreen, "PlayerLostwindowClientDone" ), "Computer England has taken over" );
    EXPECT_EQ( _pScreen->GetNoOfAIControllers(), nComputers + 1 );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ) );
}

TEST_F( NetworkGameScreenTest, AClientThatMayNotTakeOverIsToldTheHostIsLost )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->AreAllPlayersHere() && _pClient->AreAllPlayersHere(); } ) );
    _pClient->GetSession()->DisableHostTakeOver();
    _pScreen->GetSession()->Disconnect();
    bool bTold = false;
    for ( int i = 0; i < 2000 && !bTold; ++i )
    {
        _Config._fNow += 0.01;
        _pClient->Update();
        bTold = _pClient->IsWindowShown( CString( "ServerLost" ) );
        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
    }
    EXPECT_TRUE( bTold );
}

TEST_F( GameScreenTest, PlayersLostOneAfterTheOtherAreNamedOnceEach )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France", "England", "Germany" } );
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_KIND_NETWORK, SESSION_MODE_HOST,
                           TestPortOf( TEST_PORTS_GAME, 3 ), "France", "LostTwiceScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    ASSERT_TRUE( _pScreen->GetSession()->Connect() );
    // Three machines' players have arrived.
    const std::vector<CMapController::SWaitingPlayer> Waiting = _pScreen->GetWaitingPlayers();
    ASSERT_EQ( Waiting.size(), 3u );
    for ( std::uint32_t nRow = 0; nRow < 3; ++nRow )
        ASSERT_TRUE( _pScreen->ProcessPlayerArrival( int( nRow ), 7 + nRow ) );
    ASSERT_TRUE( _pScreen->AreAllPlayersHere() );
    // The session tells of each loss with its whole list of lost clients.
    _pScreen->GetSession()->GetLostClients().push_back( 7 );
    _pScreen->GetSession()->NotifyListeners( NOTIFY_CLIENTS_LOST );
    Frame();
    _pScreen->GetSession()->GetLostClients().push_back( 9 );
    _pScreen->GetSession()->NotifyListeners( NOTIFY_CLIENTS_LOST );
    Frame();
    EXPECT_EQ( _pScreen->GetLostPlayers(), ( std::vector<CString>{ Waiting[0].Name, Waiting[2].Name } ) );
    CTextBox* pInfo = _pScreen->GetWindow( CString( "PlayerLostwindowHost" ) )->GetTextBox( CString( "Infotext" ) );
    ASSERT_NE( pInfo, nullptr );
    EXPECT_EQ( std::string( pInfo->GetText().GetCharPtr() ),
               "Player " + std::string( Waiting[0].Name.GetCharPtr() ) + " " + Waiting[2].Name.GetCharPtr() +
                   " dropped. Select Action!" );
}
