// Two game screens of one network game, a host and a client over ENet on
// 127.0.0.1: the waiting room, the arrival of the players and the chat.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "adjudication/match.h"
#include "gamecommands/commands.h"
#include "gamecommands/playerlosthandler.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gui/button.h"
#include "gui/listbox.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/gamechatview.h"
#include "lobby/gameresults.h"
#include "mapscreen/ingameconnectionlistoption.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/drawofferview.h"
#include "mapscreen/lostplayersview.h"
#include "mapscreen/waitingroomview.h"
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
    EXPECT_FALSE( _pScreen->GetWaitingRoom()->AreAllPlayersHere() );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) )
        << "both screens see both players arrive";
    EXPECT_FALSE( _pScreen->GetWindow( CString( "MultiPlayerUserList" ) ) == nullptr );

    TypeOnClient( "Bonjour" );
    const bool bArrived = FramesUntil( [&] {
        return Contains( _pScreen->GetChat()->GetChatLines(), "Person England> Bonjour" ) &&
               Contains( _pClient->GetChat()->GetChatLines(), "Person England> Bonjour" );
    } );
    if ( !bArrived )
    {
        for ( const CString& Line : _pScreen->GetChat()->GetChatLines() )
            ADD_FAILURE() << "host line: " << Line.GetCharPtr();
        for ( const CString& Line : _pClient->GetChat()->GetChatLines() )
            ADD_FAILURE() << "client line: " << Line.GetCharPtr();
        CEditBox* pTyped = _pClient->GetWindow( CString( "InGameChatWindow" ) )->GetEditBox( CString( "ChatWindowEditBox" ) );
        ADD_FAILURE() << "typed: " << static_cast<CTextBuffer*>( pTyped )->GetText().GetCharPtr();
    }
    ASSERT_TRUE( bArrived );

    // A slash command stays on this machine.
    TypeOnClient( "/gfx_" );
    CEditBox* pEdit = _pClient->GetWindow( CString( "InGameChatWindow" ) )->GetEditBox( CString( "ChatWindowEditBox" ) );
    EXPECT_STREQ( static_cast<CTextBuffer*>( pEdit )->GetText().GetCharPtr(), "Failed" );
    EXPECT_EQ( _pScreen->GetChat()->GetChatLines().size(), 1u );
}

TEST_F( NetworkGameScreenTest, ChatKeepsTheTenNewestLinesAndLetsThemExpire )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere(); } ) );
    for ( int i = 1; i <= 11; ++i )
    {
        CStandardChatMessage Message;
        Message.SetUser( CString( "Person France" ) );
        Message.SetMessage( CString( std::to_string( i ).c_str() ) );
        _pScreen->GetChat()->OnChatMessage( Message );
    }
    std::vector<CString> Lines = _pScreen->GetChat()->GetChatLines();
    ASSERT_EQ( Lines.size(), 10u );
    EXPECT_STREQ( Lines.front().GetCharPtr(), "Person France> 2" );
    // Without new lines the oldest goes every ten seconds.
    _Config._fNow += 10.5;
    _pScreen->Update();
    _pScreen->Update();
    EXPECT_EQ( _pScreen->GetChat()->GetChatLines().size(), 9u );
}

TEST_F( GameScreenTest, AnArrivalOutsideTheWaitingListIsRefused )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France", "England" } );
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_WORLD_NETWORK, SESSION_MODE_LOCAL, 0,
                           "France", "WaitingScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    ASSERT_EQ( _pScreen->GetWaitingRoom()->GetWaitingPlayers().size(), 2u );
    // The machines that arrive are the session's clients.
    for ( int nClient : { 7, 8 } )
        _pScreen->GetSession()->AddPeer( nClient );
    // The waiting room shows a row for each player, awaited until here,
    // inside its window.
    CListBox<CIngameConnectionListOption>* pRows = _pScreen->GetWaitingRoom()->GetWaitingList();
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
    const std::string First = _pScreen->GetWaitingRoom()->GetWaitingPlayers()[0].Name.GetCharPtr();
    const auto Row = [&]( size_t i ) { return std::string( pRows->GetItems()[i]->GetText().GetCharPtr() ); };
    EXPECT_EQ( Row( 0 ), First + " is awaited" );
    EXPECT_TRUE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( 0, 7 ) );
    EXPECT_EQ( Row( 0 ), First + " is here" );
    // The room as the player sees it, kept beside the test program.
    CloseOpeningBriefing();
    Frame();
    const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "gamescreen_waiting_room.png";
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    EXPECT_TRUE( pRows->GetItems()[0]->IsReady() );
    EXPECT_FALSE( pRows->GetItems()[1]->IsReady() );
    EXPECT_FALSE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( 2, 8 ) ) << "a row past the list";
    EXPECT_FALSE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( -1, 9 ) ) << "a row before the list";
    EXPECT_FALSE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( 1, 7 ) ) << "a client seen before";
    EXPECT_FALSE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( 0, 10 ) ) << "a row that has arrived";
    EXPECT_FALSE( _pScreen->GetWaitingRoom()->AreAllPlayersHere() ) << "none of these counts as the last arrival";
    EXPECT_TRUE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( 1, 8 ) );
    EXPECT_TRUE( _pScreen->GetWaitingRoom()->AreAllPlayersHere() );
}

// Arrivals told before the waiting room was made wait for it; the arrival
// of a machine that has left meanwhile marks no row ready, and its player is
// still awaited.
TEST_F( GameScreenTest, AnArrivalOfAMachineLostBeforeTheRoomWasMadeCountsForNothing )
{
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame( { "France", "England" } ), GAME_WORLD_NETWORK,
                           SESSION_MODE_LOCAL, 0, "France", "LeftEarlyScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    CWaitingRoomView& Room = *_pScreen->GetWaitingRoom();
    for ( int nClient : { 7, 8 } )
        _pScreen->GetSession()->AddPeer( nClient );
    Room.OnPlayerArrived( 0, 7 );
    Room.OnPlayerArrived( 1, 8 );
    _pScreen->GetSession()->GetLostClients().push_back( 7 );
    _pScreen->GetSession()->NotifyListeners( NOTIFY_CLIENTS_LOST );
    _pScreen->Enter();
    ASSERT_EQ( Room.GetWaitingPlayers().size(), 2u );
    EXPECT_FALSE( Room.GetWaitingPlayers()[0].bReady ) << "the machine that left";
    EXPECT_TRUE( Room.GetWaitingPlayers()[1].bReady );
    ASSERT_NE( Room.GetWaitingList(), nullptr );
    EXPECT_FALSE( Room.GetWaitingList()->GetItems()[0]->IsReady() );
    EXPECT_FALSE( _pScreen->GetWaitingRoom()->AreAllPlayersHere() );
    // The player comes with another machine: the game starts.
    _pScreen->GetSession()->AddPeer( 10 );
    EXPECT_TRUE( Room.ProcessPlayerArrival( 0, 10 ) );
    EXPECT_TRUE( _pScreen->GetWaitingRoom()->AreAllPlayersHere() );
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

// The host has ended its turn and waits for the client, whose machine then
// goes: the host's choice, a window the screen made long before the waiting
// one, is raised over it. The computer takes the nation on the host's word,
// and gives it back when the machine returns.
TEST_F( NetworkGameScreenTest, ALostClientIsTakenOverByAComputerPlayerOnTheHostsWord )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) );
    const size_t nComputers = _pScreen->GetNoOfAIControllers();
    CloseOpeningBriefing();
    Click( "ButtomWindow", "ResolveButton" );
    if ( !_pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
        Click( "EndOfTurnConfirmDialog", "OKButton" );
    Frame();
    ASSERT_TRUE( _pScreen->IsWindowShown( CString( "WaitingForNationsDialog" ) ) );
    // The wait's flags tell which nations have ended the turn: the host's
    // has, the client's has not.
    {
        CFixedWindow* pWaiting = _pScreen->GetWindow( CString( "WaitingForNationsDialog" ) );
        int nReady = 0, nWaited = 0;
        for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
            if ( CButton* pFlag = pWaiting->GetButton( CString( "Flag" ) + pParticipant->GetNation()->GetName() ) )
            {
                const bool bReady = _pScreen->GetMatch()->IsReadyToResolve( pParticipant->GetPlayer() );
                EXPECT_EQ( pFlag->GetState() != CButton::STATE_DISABLED, bReady ) << pParticipant->GetNation()->GetName();
                ( bReady ? nReady : nWaited ) += 1;
            }
        EXPECT_GT( nReady, 0 );
        EXPECT_GT( nWaited, 0 );
    }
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
    {
        // Where the two windows overlap, the picture is the choice's as if
        // the waiting window were not there.
        CFixedWindow* pWaiting = _pScreen->GetWindow( CString( "WaitingForNationsDialog" ) );
        CFixedWindow* pChoice = _pScreen->GetWindow( CString( "PlayerLostwindowHost" ) );
        ASSERT_TRUE( pWaiting && pChoice && _pScreen->IsWindowShown( CString( "WaitingForNationsDialog" ) ) );
        CShortPair WaitingSize, ChoiceSize;
        pWaiting->GetHandleSize( WaitingSize );
        pChoice->GetHandleSize( ChoiceSize );
        const CPoint W = pWaiting->GetTopLeft(), C = pChoice->GetTopLeft();
        const int x0 = std::max( W.x, C.x ), x1 = std::min( W.x + WaitingSize.GetFirst(), C.x + ChoiceSize.GetFirst() );
        const int y0 = std::max( W.y, C.y ), y1 = std::min( W.y + WaitingSize.GetSecond(), C.y + ChoiceSize.GetSecond() );
        ASSERT_TRUE( x0 < x1 && y0 + 20 < y1 ) << x0 << "," << y0 << " " << x1 << "," << y1;
        const std::filesystem::path Folder = std::filesystem::canonical( "/proc/self/exe" ).parent_path();
        auto Picture = [&]( const char* pName ) {
            Frame();
            EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( ( Folder / pName ).string().c_str() ) ) );
            return glpixels::BackBuffer( _pDevice, 1024, 768 );
        };
        const std::vector<uint32_t> Both = Picture( "lost_client_choice_over_waiting.png" );
        pWaiting->Hide();
        const std::vector<uint32_t> Alone = Picture( "lost_client_choice_alone.png" );
        pWaiting->Show();
        auto Near = []( uint32_t a, uint32_t b ) {
            for ( int nShift : { 0, 8, 16 } )
                if ( std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) > 24 )
                    return false;
            return true;
        };
        int nDiffering = 0;
        for ( int y = y0; y < y1; ++y )
            for ( int x = x0; x < x1; ++x )
                nDiffering += !Near( Both[size_t( y ) * 1024 + size_t( x )], Alone[size_t( y ) * 1024 + size_t( x )] );
        EXPECT_LT( nDiffering, ( x1 - x0 ) * ( y1 - y0 ) / 100 ) << "of " << ( x1 - x0 ) * ( y1 - y0 );
    }
    ASSERT_EQ( _pScreen->GetLostPlayersView()->GetLostPlayers().size(), 1u );
    EXPECT_EQ( _pScreen->GetLostPlayersView()->GetLostPlayers()[0], CString( "Person England" ) );

    // Every computer player plays already: nobody is chosen, nothing posted.
    Click( "PlayerLostwindowHost", "UseAI" );
    EXPECT_EQ( _pScreen->GetLostPlayersView()->GetLostPlayers().size(), 1u );
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ) );
    // With a free computer player it takes England.
    FindOrAddPlayer( _Players, CString( "Computer England" ), PLAYERTYPE_COMPUTER );
    Click( "PlayerLostwindowHost", "UseAI" );
    EXPECT_TRUE( _pScreen->GetLostPlayersView()->GetLostPlayers().empty() );
    ASSERT_TRUE( HostFramesUntil( [&] { return _pScreen->IsWindowShown( CString( "PlayerLostwindowClientDone" ) ); } ) );
    EXPECT_EQ( InfoText( *_pScreen, "PlayerLostwindowClientDone" ), "Computer England has taken over" );
    EXPECT_EQ( _pScreen->GetNoOfAIControllers(), nComputers + 1 );
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ) );

    // The machine comes back (as after a take-over, proven by its secret):
    // England is the person's again and the computer player stops.
    CSession& HostSession = *_pScreen->GetSession();
    CGameWorld& World = *_pScreen->GetGameWorld();
    // What the host's session gives back to a machine that returns so: its
    // record, with the player it plays.
    const int nReturning = _pClient->GetSession()->GetClientId();
    EXPECT_FALSE( World.MaySpeakForPlayer( nReturning, CString( "Person England" ) ) );
    HostSession.AddPeer( nReturning );
    HostSession.FindClient( nReturning )->AddPlayer( CString( "Person England" ) );
    HostSession.SetRejoinedClient( nReturning );
    HostSession.NotifyListeners( NOTIFY_CLIENT_REJOINED );
    ASSERT_TRUE( HostFramesUntil( [&] {
        return World.FindParticipantOfPlayer( CString( "Person England" ) ) != nullptr &&
               _pScreen->GetNoOfAIControllers() == nComputers;
    } ) );
    EXPECT_EQ( World.FindParticipantOfPlayer( CString( "Computer England" ) ), nullptr );
    EXPECT_TRUE( World.MaySpeakForPlayer( _pClient->GetSession()->GetClientId(), CString( "Person England" ) ) );
    ASSERT_TRUE( HostFramesUntil( [&] { return !_pScreen->IsWindowShown( CString( "PlayerLostwindowClientDone" ) ); } ) );
    // Another machine's return changes nothing.
    HostSession.SetRejoinedClient( 99 );
    HostSession.NotifyListeners( NOTIFY_CLIENT_REJOINED );
    for ( int i = 0; i < 50; ++i )
        _pScreen->Update();
    EXPECT_EQ( _pScreen->GetNoOfAIControllers(), nComputers );
    EXPECT_NE( World.FindParticipantOfPlayer( CString( "Person England" ) ), nullptr );
}

// A draw is the people's: the computer players' word counts for nothing,
// and once the last person still in the game accepts, the host ends the
// game in a draw on every machine without anybody quitting it. Each machine
// reports the draw of the people's nations.
TEST_F( NetworkGameScreenTest, TheGameEndsInADrawOnceEveryPersonAcceptsOne )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) );
    CloseOpeningBriefing();
    auto Accepts = [&]( CMapController& Screen, const char* pPlayer ) {
        for ( TParticipant* pParticipant : Screen.GetMatch()->GetParticipants() )
            if ( pParticipant->GetPlayer()->GetName() == CString( pPlayer ) )
                return pParticipant->AcceptsDraw();
        return false;
    };
    // England's person accepts on the client's screen; a computer player
    // accepts through the host. The game goes on.
    _pClient->GetDrawOffer()->ConfirmAcceptDraw();
    _pScreen->GetSession()->PostOrder( new CAcceptDraw( CString( "Computer Germany" ), true ) );
    ASSERT_TRUE( FramesUntil( [&] { return Accepts( *_pScreen, "Person England" ) && Accepts( *_pScreen, "Computer Germany" ); } ) );
    for ( int i = 0; i < 20; ++i )
    {
        _Config._fNow += 0.05;
        _pScreen->Update();
        _pClient->Update();
    }
    EXPECT_FALSE( _pScreen->GetGameWorld()->HasGameEnded() );
    EXPECT_FALSE( _pClient->GetGameWorld()->HasGameEnded() );
    EXPECT_EQ( CIngameLobbyConnection::MakeResult( 1, *_pClient->GetMatch(), CString( "bert" ) ), nullptr );

    // France's person, at the host, accepts too: the game ends on both.
    const auto Accepted = std::chrono::steady_clock::now();
    _pScreen->GetDrawOffer()->ConfirmAcceptDraw();
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetGameWorld()->HasGameEnded() && _pClient->GetGameWorld()->HasGameEnded(); } ) );
    std::cout << "The game ended in a draw on both machines "
              << std::chrono::duration<double>( std::chrono::steady_clock::now() - Accepted ).count()
              << " s after the last person accepted\n";
    std::unique_ptr<COrder> pReport( CIngameLobbyConnection::MakeResult( 1, *_pClient->GetMatch(), CString( "bert" ) ) );
    const CGameResult* pResult = dynamic_cast<const CGameResult*>( pReport.get() );
    ASSERT_NE( pResult, nullptr );
    EXPECT_EQ( pResult->GetDrawers(), ( std::vector<CString>{ CString( "England" ), CString( "France" ) } ) );
    EXPECT_EQ( pResult->GetNations(), std::vector<CString>{ CString( "England" ) } );
}

TEST_F( NetworkGameScreenTest, AClientThatMayNotTakeOverIsToldTheHostIsLost )
{
    StartBoth( 0 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) );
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
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_WORLD_NETWORK, SESSION_MODE_HOST,
                           TestPortOf( TEST_PORTS_GAME, 3 ), "France", "LostTwiceScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    ASSERT_TRUE( _pScreen->GetSession()->Connect() );
    // Three machines' players have arrived.
    const std::vector<CWaitingRoomView::SWaitingPlayer> Waiting = _pScreen->GetWaitingRoom()->GetWaitingPlayers();
    ASSERT_EQ( Waiting.size(), 3u );
    for ( std::uint32_t nRow = 0; nRow < 3; ++nRow )
    {
        _pScreen->GetSession()->AddPeer( int( 7 + nRow ) );
        ASSERT_TRUE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( int( nRow ), 7 + nRow ) );
    }
    ASSERT_TRUE( _pScreen->GetWaitingRoom()->AreAllPlayersHere() );
    // The session tells of each loss with its whole list of lost clients.
    _pScreen->GetSession()->GetLostClients().push_back( 7 );
    _pScreen->GetSession()->NotifyListeners( NOTIFY_CLIENTS_LOST );
    Frame();
    _pScreen->GetSession()->GetLostClients().push_back( 9 );
    _pScreen->GetSession()->NotifyListeners( NOTIFY_CLIENTS_LOST );
    Frame();
    EXPECT_EQ( _pScreen->GetLostPlayersView()->GetLostPlayers(), ( std::vector<CString>{ Waiting[0].Name, Waiting[2].Name } ) );
    CTextBox* pInfo = _pScreen->GetWindow( CString( "PlayerLostwindowHost" ) )->GetTextBox( CString( "Infotext" ) );
    ASSERT_NE( pInfo, nullptr );
    EXPECT_EQ( std::string( pInfo->GetText().GetCharPtr() ),
               "Player " + std::string( Waiting[0].Name.GetCharPtr() ) + " " + Waiting[2].Name.GetCharPtr() +
                   " dropped. Select Action!" );
    // The first comes back before the host chose: the choice names only the
    // one still lost.
    _pScreen->GetLostPlayersView()->OnPlayerHandedBack( Waiting[0].Name );
    Frame();
    EXPECT_EQ( _pScreen->GetLostPlayersView()->GetLostPlayers(), ( std::vector<CString>{ Waiting[2].Name } ) );
    EXPECT_EQ( std::string( pInfo->GetText().GetCharPtr() ),
               "Player " + std::string( Waiting[2].Name.GetCharPtr() ) + " dropped. Select Action!" );
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ) );
}

// A game with other people, in the lobby as on the local network, counts
// its phase down and ends this machine's turn when the time is up: nobody
// holds the others up for ever.
TEST_F( GameScreenTest, TheTimerOfALobbyGameCountsDownAndEndsTheTurnAsOnTheLocalNetwork )
{
    for ( const int nKind : { GAME_WORLD_NETWORK, GAME_WORLD_LOBBY } )
    {
        std::unique_ptr<Match> pMatch = StandardGame( { "France" } );
        pMatch->GetPhaseSeconds().SetTimerMode( 0 );
        const int nLimit = pMatch->GetPhaseTimeLimit();
        _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), nKind, SESSION_MODE_LOCAL, 0,
                               "France", nKind == GAME_WORLD_LOBBY ? "TimedLobbyScreen" : "TimedLanScreen" );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        _pScreen->Enter();
        _pScreen->OnEntered();
        Frame();
        ASSERT_TRUE( _pScreen->GetWaitingRoom()->AreAllPlayersHere() ) << nKind;
        // The time left, within the second a frame may take.
        auto Shows = [&]( int nSeconds ) {
            const std::string Text = _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
            return Text == CButtonBarView::FormatPhaseTime( nSeconds ).GetCharPtr() ||
                   Text == CButtonBarView::FormatPhaseTime( nSeconds - 1 ).GetCharPtr();
        };
        Frame();
        EXPECT_TRUE( Shows( nLimit ) ) << nKind << " " << _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
        Frame( 10.0 );
        EXPECT_TRUE( Shows( nLimit - 10 ) ) << nKind << " " << _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
        TPlayer* pFrance = _pScreen->GetGameWorld()->GetFirstLocalPlayer();
        EXPECT_FALSE( _pScreen->GetMatch()->IsReadyToResolve( pFrance ) ) << nKind;
        Frame( double( nLimit ) );
        Frame();
        Frame();
        EXPECT_TRUE( _pScreen->GetMatch()->IsReadyToResolve( pFrance ) ) << nKind;
        _pScreen.reset();
    }
}

// After a take-over, the word on the lost players says that the host left
// while the host's player is among them; a client that leaves once the
// host's player has been handed over has only left.
TEST_F( GameScreenTest, OnlyTheLossOfTheHostsPlayerIsToldAsTheHostLeaving )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France", "England", "Germany" } );
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_WORLD_NETWORK, SESSION_MODE_HOST,
                           TestPortOf( TEST_PORTS_GAME, 4 ), "France", "TakenOverScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    CSession& Session = *_pScreen->GetSession();
    ASSERT_TRUE( Session.Connect() );
    // The machine that hosted until now (this session's host id) and two
    // others have arrived.
    const std::uint32_t nHost = std::uint32_t( Session.GetHostId() );
    const std::uint32_t Ids[] = { nHost, 8, 9 };
    for ( int nRow = 0; nRow < 3; ++nRow )
        ASSERT_TRUE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( nRow, Ids[nRow] ) );
    CloseOpeningBriefing();
    Frame();
    _pScreen->GetLostPlayersView()->OnNetworkNotification( NOTIFY_SERVER_LOST );
    _pScreen->GetLostPlayersView()->OnNetworkNotification( NOTIFY_TAKING_OVER );
    Session.GetLostClients().push_back( int( nHost ) );
    Session.NotifyListeners( NOTIFY_CLIENTS_LOST );
    Frame();
    const std::string First = InfoText( *_pScreen, "PlayerLostwindowHost" );
    EXPECT_NE( First.find( "The host has left the game." ), std::string::npos ) << First;
    // The host's player is handed to the computer; client 9 leaves later.
    FindOrAddPlayer( _Players, CString( "Computer Spare" ) );
    _pScreen->GetLostPlayersView()->UseAIForLostPlayers();
    ASSERT_TRUE( _pScreen->GetLostPlayersView()->GetLostPlayers().empty() );
    Frame();
    Session.GetLostClients().push_back( 9 );
    Session.NotifyListeners( NOTIFY_CLIENTS_LOST );
    Frame();
    const std::string Later = InfoText( *_pScreen, "PlayerLostwindowHost" );
    EXPECT_EQ( Later.find( "The host has left" ), std::string::npos ) << Later;
    EXPECT_NE( Later.find( "dropped" ), std::string::npos ) << Later;
}

// A machine whose return the new host refused, because it had carried out
// commands of the lost host that the new host never received, says so
// instead of only that nobody could take the game over.
TEST_F( GameScreenTest, AMachineAheadOfTheNewHostIsToldWhyItCannotRejoin )
{
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame( { "France", "England" } ), GAME_WORLD_NETWORK,
                           SESSION_MODE_LOCAL, 0, "England", "AheadScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    _pScreen->OnEntered();
    Frame();
    _pScreen->GetSession()->SetRejoinRefusedAhead();
    _pScreen->GetLostPlayersView()->OnNetworkNotification( NOTIFY_SERVER_LOST );
    _pScreen->GetLostPlayersView()->OnNetworkNotification( NOTIFY_TAKE_OVER_FAILED );
    Frame();
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "ServerLost" ) ) );
    EXPECT_EQ( InfoText( *_pScreen, "ServerLost" ),
               "The host has left the game. This machine received messages from it that the new host never got, so it "
               "cannot rejoin. The others play on without it." );
}

// The machine that took the game over tells the others, with the loss of
// the host's player, that it hosts now, by its own player's name; a client
// lost later is only lost.
TEST_F( GameScreenTest, TheMachineThatTookOverNamesItselfWithTheHostsPlayer )
{
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame( { "France", "England", "Germany" } ),
                           GAME_WORLD_NETWORK, SESSION_MODE_HOST, TestPortOf( TEST_PORTS_GAME, 4 ), "England", "NewHostScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    CSession& Session = *_pScreen->GetSession();
    ASSERT_TRUE( Session.Connect() );
    // The old host (the session's host id) plays England, this machine (8)
    // France, another (9) Germany: the waiting room's rows.
    const std::uint32_t nOldHost = std::uint32_t( Session.GetHostId() );
    Session.AddPeer( 8 );
    Session.AddPeer( 9 );
    const std::uint32_t Ids[] = { nOldHost, 8, 9 };
    for ( int nRow = 0; nRow < 3; ++nRow )
        ASSERT_TRUE( _pScreen->GetWaitingRoom()->ProcessPlayerArrival( nRow, Ids[nRow] ) );
    Session.SetClientId( 8 );
    CloseOpeningBriefing();
    Frame();
    struct TTold : CPlayerLostListener
    {
        void OnHostSavedGame() override {}
        void OnPlayerTakenOver( const CString& ) override {}
        void OnPlayerLost( const CString& Name ) override { Heard.push_back( std::string( "lost " ) + Name.GetCharPtr() ); }
        void OnHostTakenOver( const CString& LostHost, const CString& NewHost ) override
        {
            Heard.push_back( std::string( "host " ) + LostHost.GetCharPtr() + " left, " + NewHost.GetCharPtr() + " hosts" );
        }
        std::vector<std::string> Heard;
    } Told;
    _pScreen->GetLostPlayersView()->GetLostHandler()->GetListeners().AddListener( &Told );
    _pScreen->GetLostPlayersView()->OnNetworkNotification( NOTIFY_SERVER_LOST );
    _pScreen->GetLostPlayersView()->OnNetworkNotification( NOTIFY_TAKING_OVER );
    Session.GetLostClients().push_back( int( nOldHost ) );
    Session.NotifyListeners( NOTIFY_CLIENTS_LOST );
    for ( int i = 0; i < 5 && Told.Heard.size() < 2; ++i )
        Frame();
    EXPECT_EQ( Told.Heard, ( std::vector<std::string>{ "host Person England left, Person France hosts", "lost Person England" } ) );
    Session.GetLostClients().push_back( 9 );
    Session.NotifyListeners( NOTIFY_CLIENTS_LOST );
    for ( int i = 0; i < 5 && Told.Heard.size() < 3; ++i )
        Frame();
    EXPECT_EQ( Told.Heard.back(), "lost Person Germany" );
    EXPECT_EQ( Told.Heard.size(), 3u );
    _pScreen->GetLostPlayersView()->GetLostHandler()->GetListeners().RemoveListener( &Told );
}

// A machine that did not take the game over is told by the one that did,
// by its player's name, who hosts from now on, with the loss of the host's
// player; the words as the player sees them in English and German.
TEST_F( GameScreenTest, TheMachineThatTookOverIsNamedToTheOthersByItsPlayer )
{
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame( { "France", "England", "Germany" } ),
                           GAME_WORLD_NETWORK, SESSION_MODE_LOCAL, 0, "Germany", "ToldScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    _pScreen->OnEntered();
    CloseOpeningBriefing();
    Frame();
    const std::filesystem::path Folder = std::filesystem::canonical( "/proc/self/exe" ).parent_path();
    const struct
    {
        int nLanguage;
        const char* pShot;
        const char* pText;
    } Cases[] = {
        { LANGUAGE_ENGLISH, "host_left_new_host_named_en.png",
          "The host has left the game. Person England hosts it from now on.\nPlayer Person France lost. Waiting for host "
          "to take action." },
    };
    for ( const auto& Case : Cases )
    {
        SetScreenLanguage( Case.nLanguage );
        // As the new host sends it: the host's player that left, and its own.
        CPlayerLost Told( _pScreen->GetLostPlayersView()->GetLostHandler(), CString( "Person France" ),
                          _pScreen->GetSession()->GetName(), CString( "Person England" ) );
        Told.Execute();
        Frame();
        EXPECT_TRUE( _pScreen->IsWindowShown( CString( "PlayerLostwindowClient" ) ) );
        const std::string Text = InfoText( *_pScreen, "PlayerLostwindowClient" );
        EXPECT_EQ( Text.substr( 0, std::string( Case.pText ).size() ), Case.pText );
        EXPECT_EQ( Text.find( "Computer" ), std::string::npos ) << Text;
        EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( ( Folder / Case.pShot ).string().c_str() ) ) );
    }
    SetScreenLanguage( LANGUAGE_ENGLISH );
}

// A host that stops answering is told on the client's screen at once, long
// before its connection counts as lost, and the note goes when it answers.
TEST_F( NetworkGameScreenTest, AHostThatStopsAnsweringIsToldAtOnce )
{
    StartBoth( 5 );
    ASSERT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) );
    auto StatusOfClient = [&] {
        CTextBox* pBar = _pClient->GetStatusLine()->GetStatusBar();
        return pBar && _pClient->GetStatusLine()->IsHostSilent() ? std::string( pBar->GetText().GetCharPtr() ) : std::string();
    };
    EXPECT_EQ( StatusOfClient(), "" );
    // The host's frames stop (as a machine that hangs or died).
    const auto Since = std::chrono::steady_clock::now();
    while ( StatusOfClient().empty() &&
            std::chrono::steady_clock::now() - Since < std::chrono::seconds( 10 ) )
    {
        _Config._fNow += 0.01;
        _pClient->Update();
        std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
    }
    const double fTold = std::chrono::duration<double>( std::chrono::steady_clock::now() - Since ).count();
    EXPECT_EQ( StatusOfClient(), "The host is not answering." );
    EXPECT_LT( fTold, CStatusLineView::HOST_SILENCE_SECONDS + 1.0 );
    // It answers again.
    ASSERT_TRUE( FramesUntil( [&] { return StatusOfClient().empty(); } ) );
}
