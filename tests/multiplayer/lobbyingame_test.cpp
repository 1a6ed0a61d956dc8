// A game started from the lobby stays logged in to the lobby while it is
// played, with the ticket of the player's lobby login, and goes on when the
// lobby server is stopped or cannot be reached: the lobby server program on
// loopback, the game screen hosting on loopback.

#include "clientbase/knownlobbies.h"
#include "tests/mapscreen/gamescreenfixture.h"
#include "tests/multiplayer/lobbytestsupport.h"

#include "adjudication/match.h"
#include "gamecommands/commands.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "gui/textbox.h"
#include "lobby/metaservercommand.h"
#include "lobby/usercommands.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "network/netendpoint.h"

#include <chrono>
#include <iostream>

namespace
{
using lobbytest::CLobbyServer;
using lobbytest::CRawLobbyClient;

class LobbyGameScreenTest : public gamescreentest::GameScreenTest
{
protected:
    void SetUp() override
    {
        GameScreenTest::SetUp();
        // The lobby's commands beside the game's.
        if ( !FindCommandPrototype( KW_loginresponce ) )
            RegisterLobbyCommandPrototypes();
        _ServerFolder = std::filesystem::temp_directory_path() / ( "palandry_lobbygame_" + std::to_string( getpid() ) );
        std::filesystem::create_directories( _ServerFolder );
        _Settings.SetLobbyPort( TestPortOf( TEST_PORTS_LOBBY, 1 ) );
        // Each test's lobby has a new key: the lobbies the game knows are
        // the test's own.
        CKnownLobbies::FileName = ( _ServerFolder / "known_lobbies.txt" ).string();
    }
    void TearDown() override
    {
        CKnownLobbies::FileName = CKnownLobbies::DEFAULT_FILE_NAME;
        _pScreen.reset();
        _pAnna.reset();
        _pServer.reset();
        std::filesystem::remove_all( _ServerFolder );
        GameScreenTest::TearDown();
    }
    // Anna's account, and an administrator's when asked for.
    void StartServer( bool bAdministrator = false )
    {
        std::vector<CLobbyServer::SAccount> Accounts{ { "anna", "anna secret", "normal" } };
        if ( bAdministrator )
            Accounts.push_back( { "root", "root secret", "admin" } );
        _pServer = std::make_unique<CLobbyServer>( _ServerFolder, TestPortOf( TEST_PORTS_LOBBY, 1 ), Accounts );
    }
    // The player as the lobby screen leaves her: the profile holds her name
    // and the ticket of her login.
    void LogIn()
    {
        _pAnna = std::make_unique<CRawLobbyClient>( "AnnaLobbySession", _pServer->GetPort() );
        ASSERT_TRUE( _pAnna->Connect() );
        _pAnna->Login( "anna", "anna secret" );
        for ( int i = 0; i < 2000 && !_pAnna->Has( "login 1" ); ++i )
        {
            _pAnna->Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
        }
        std::string Heard;
        for ( const std::string& Line : _pAnna->Lines )
            Heard += Line + "\n";
        ASSERT_TRUE( _pAnna->Has( "login 1" ) ) << Heard << _pServer->Process().Output();
        ASSERT_FALSE( _pAnna->Ticket.IsEmpty() );
        auto* pProfile = new TPlayerProfile( CString( "anna" ), CString( "Owl3D" ) );
        pProfile->SetFromPair( TPlayerInfo( CString( "anna" ), _pAnna->Ticket, _pAnna->nUserId ) );
        _pApplication->GetCurrentPlayer().Replace( pProfile );
    }
    // France hosts a lobby game; the rest are computers.
    void StartGame()
    {
        _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame( { "France" } ), GAME_WORLD_LOBBY,
                               SESSION_MODE_HOST, TestPortOf( TEST_PORTS_GAME, 0 ), "France", "LobbyGameScreen" );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        _pScreen->Enter();
        _pScreen->OnEntered();
        ASSERT_TRUE( _pScreen->GetSession()->IsConnected() );
        ASSERT_NE( _pScreen->GetLobbyConnection(), nullptr );
    }
    std::string ServerWindowText()
    {
        CFixedWindow* pWindow = _pScreen->GetWindow( CString( "ServerLost" ) );
        CTextBox* pText = pWindow ? pWindow->GetTextBox( CString( "Infotext" ) ) : nullptr;
        return pText ? std::string( pText->GetText().GetCharPtr() ) : "<no text>";
    }
    bool ServerWindowShown() { return _pScreen->IsWindowShown( CString( "ServerLost" ) ); }
    // Frames until the condition holds or the time is up. (A loaded machine
    // with no cached renderer programs was seen to take over 10 s for the
    // first frames of the game screen.)
    template <class F>
    bool FramesUntil( F Condition, double fSeconds = 30.0 )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        while ( !Condition() && std::chrono::steady_clock::now() < End )
        {
            Frame();
            std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
        }
        return Condition();
    }
    // The game is still played: the screen has not left it (leaving
    // closes the game's session) through frames that follow.
    void ExpectTheGameGoesOn()
    {
        for ( int i = 0; i < 20; ++i )
            Frame();
        EXPECT_TRUE( _pScreen->GetSession()->IsConnected() );
    }

    // Anna's game, announced and launched in the lobby with no data yet,
    // and its game screen, whose match holds the lobby's record of it (the
    // lobby's list of who joined, when given).
    void StartLaunchedGame( int& nGame, const std::vector<CString>& Users = {} )
    {
        StartServer();
        ASSERT_NO_FATAL_FAILURE( LogIn() );
        _pAnna->Post( new CAnnounce( CHostedGameRecord( 1, 0, 0, CString( "Annas war" ), CString( "anna" ), true,
                                                        CString(), CDateTime() ),
                                     CString( "anna" ), true ) );
        for ( int i = 0; i < 2000 && _pAnna->nAnnounced == 0; ++i )
        {
            _pAnna->Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
        }
        nGame = _pAnna->nAnnounced;
        ASSERT_NE( nGame, 0 );
        _pAnna->Post( new CLaunch( nGame, new CBlob(), CString( "anna" ) ) );
        for ( int i = 0; i < 2000 && StoredGame( nGame ).first != "RUNNING_LOBBY"; ++i )
            _pAnna->Update();
        ASSERT_EQ( StoredGame( nGame ), ( std::pair<std::string, int>( "RUNNING_LOBBY", 0 ) ) );

        CIngameLobbyConnection::SetGameSessionName( CString( "LobbyGameScreen" ) );
        ASSERT_NO_FATAL_FAILURE( StartGame() );
        CHostedGameRecord* pRecord =
            new CHostedGameRecord( 1, 0, 0, CString( "Annas war" ), CString( "anna" ), true, CString(), CDateTime() );
        pRecord->SetIdentity( nGame );
        if ( !Users.empty() )
            pRecord->SetUsers( Users );
        _pScreen->GetMatch()->SetGameRecord( pRecord );
    }
    // Every person of the game accepts a draw, and the host ends it.
    void EndInADraw()
    {
        for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
        {
            const TPlayer* pPlayer = pParticipant->GetPlayer();
            if ( pPlayer && pPlayer != TPlayer::Null() && pPlayer->GetType() != PLAYERTYPE_COMPUTER )
                pParticipant->SetAcceptDraw( true );
        }
        _pScreen->GetSession()->PostOrder( new CEndGame() );
    }
    // France ends the phase, the computers too, and it is resolved.
    void PlayAPhase()
    {
        Click( "ButtomWindow", "ResolveButton" );
        if ( !_pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
            Click( "EndOfTurnConfirmDialog", "OKButton" );
        Frame();
        OthersReady();
        // Generous limits: a checked build resolves slowly.
        ASSERT_TRUE( FramesUntil( [ & ] { return _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); }, 60.0 ) );
        OthersDone();
    }

    // What the lobby's database holds of a game: its status and the size
    // of its stored data.
    std::pair<std::string, int> StoredGame( int nIdentity )
    {
        CSqliteDatabase Database( ( _ServerFolder / "metaserver.db" ).string() );
        if ( !Database.Connect( CString( "metaserver" ) ) )
            return { "<no database>", 0 };
        CQueryResult Result = Database.Query(
            CString( "SELECT g.status, s.games FROM created_palandry_games g"
                     " LEFT JOIN palandry_stored_games s ON s.id = g.id WHERE g.id = $1" ),
            { nIdentity } );
        std::pair<std::string, int> Found( "<no game>", 0 );
        if ( Result.GetRowCount() > 0 )
            Found = { std::string( Result.GetField( 0, 0 ).GetCharPtr() ), Result.GetField( 0, 1 ).GetLength() };
        Database.Close();
        return Found;
    }

    std::filesystem::path _ServerFolder;
    std::unique_ptr<CLobbyServer> _pServer;
    std::unique_ptr<CRawLobbyClient> _pAnna;
};

// The lobby hears who plays through the ticket: a keepalive after the
// in-game login is not answered with "not connected", as one from a
// connection without a login is.
struct CNotConnectedCount : CNoticeReceiver
{
    CNotConnectedCount() : CNoticeReceiver( MOTD_HANDLER_ID, CString( CIngameLobbyConnection::SESSION_NAME ) ) {}
    void OnNotConnected() override { ++nCount; }
    void OnMotd( const CString& ) override {}
    int nCount = 0;
};

TEST_F( LobbyGameScreenTest, TheGameLogsInWithTheTicketAndGoesOnWhenTheLobbyStops )
{
    StartServer();
    ASSERT_NO_FATAL_FAILURE( LogIn() );
    ASSERT_NO_FATAL_FAILURE( StartGame() );
    CIngameLobbyConnection* pLobby = _pScreen->GetLobbyConnection();
    CNotConnectedCount NotConnected;
    ASSERT_TRUE( pLobby->IsLoggedIn() );
    EXPECT_FALSE( ServerWindowShown() );

    // A keepalive every ten seconds.
    Frame( 9.0 );
    EXPECT_EQ( pLobby->GetKeepAlivesSent(), 0 );
    Frame( 1.5 );
    EXPECT_EQ( pLobby->GetKeepAlivesSent(), 1 );
    Frame( 10.5 );
    EXPECT_EQ( pLobby->GetKeepAlivesSent(), 2 );
    FramesUntil( [] { return false; }, 0.5 );
    EXPECT_EQ( NotConnected.nCount, 0 ) << "the lobby did not take the ticket";

    // The lobby server is stopped: the game says so and goes on.
    _pServer->Process().Stop();
    ASSERT_TRUE( FramesUntil( [ & ] { return ServerWindowShown(); } ) );
    EXPECT_EQ( ServerWindowText(), "The lobby is lost. The game goes on." );
    ExpectTheGameGoesOn();
    // Nothing more goes to the lost lobby.
    const int nKeepAlives = pLobby->GetKeepAlivesSent();
    Frame( 20.0 );
    EXPECT_EQ( pLobby->GetKeepAlivesSent(), nKeepAlives );

    // Its OK closes the message, not the game.
    Click( "ServerLost", "OKButton" );
    EXPECT_FALSE( ServerWindowShown() );
    ExpectTheGameGoesOn();
    EXPECT_FALSE( std::filesystem::exists( "quicksave.txt" ) );
}

// A lobby server that is killed and started again is found again: the game
// logs in with its ticket, and a result that waited for it arrives. Another
// login of the player ends the game's, and the screen says so.
TEST_F( LobbyGameScreenTest, AfterTheLobbyRestartsTheGameLogsInAgainAndItsResultArrives )
{
    int nGame = 0;
    ASSERT_NO_FATAL_FAILURE( StartLaunchedGame( nGame ) );
    CIngameLobbyConnection* pLobby = _pScreen->GetLobbyConnection();
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->IsLoginConfirmed(); } ) ) << _pServer->Process().Output();
    // A phase is played and reaches the lobby: a result of the game counts.
    ASSERT_NO_FATAL_FAILURE( PlayAPhase() );
    ASSERT_TRUE( FramesUntil( [ & ] { return StoredGame( nGame ).second > 0; }, 60.0 ) ) << _pServer->Process().Output();

    // Killed, as a crash would: the game is told, looks for the lobby
    // between frames (a frame never waits for it) and ends meanwhile.
    _pServer->Process().Signal( SIGKILL );
    const auto Killed = std::chrono::steady_clock::now();
    // The lobby counts as lost once it has been silent for the limit, and
    // the game says so at once.
    ASSERT_TRUE( FramesUntil( [ & ] { return ServerWindowShown(); }, 90.0 ) );
    const double fLost = std::chrono::duration<double>( std::chrono::steady_clock::now() - Killed ).count();
    std::cout << "The lobby was counted lost " << fLost << " s after it was killed\n";
    EXPECT_LT( fLost, PEER_SILENCE_LIMIT_MS / 1000.0 + 10.0 );
    EXPECT_EQ( ServerWindowText(), "The lobby is lost. The game goes on." );
    Click( "ServerLost", "OKButton" );
    EndInADraw();
    FramesUntil( [] { return false; }, 0.5 );
    EXPECT_FALSE( pLobby->IsResultSent() );

    _pServer->Restart();
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->IsLoginConfirmed(); }, 30.0 ) ) << _pServer->Process().Output();
    EXPECT_EQ( pLobby->GetReconnects(), 1 );
    ASSERT_TRUE( FramesUntil( [ & ] { return StoredGame( nGame ).first == "FINNISHED"; } ) )
        << StoredGame( nGame ).first << _pServer->Process().Output();
    EXPECT_TRUE( pLobby->IsResultSent() );

    // The player logs in to the lobby elsewhere: the game's login ends, and
    // the game does not look for the lobby again.
    CRawLobbyClient Elsewhere( "AnnaElsewhere", _pServer->GetPort() );
    ASSERT_TRUE( Elsewhere.Connect() );
    Elsewhere.Login( "anna", "anna secret" );
    ASSERT_TRUE( FramesUntil( [ & ] {
        Elsewhere.Update();
        return ServerWindowShown();
    } ) );
    EXPECT_EQ( ServerWindowText(), "You logged in to the lobby elsewhere. The game goes on." );
    Frame( 130.0 );
    FramesUntil( [] { return false; }, 0.5 );
    EXPECT_EQ( pLobby->GetReconnects(), 1 );
    EXPECT_FALSE( pLobby->IsLoggedIn() );
}

// The host leaves its lobby game: nobody reached a result, and the lobby
// counts none.
TEST_F( LobbyGameScreenTest, AHostThatLeavesItsGameReportsNoResult )
{
    int nGame = 0;
    ASSERT_NO_FATAL_FAILURE( StartLaunchedGame( nGame ) );
    CIngameLobbyConnection* pLobby = _pScreen->GetLobbyConnection();
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->IsLoginConfirmed(); } ) );
    _pScreen->GetGameMenu()->ShowQuitDialog();
    Click( "QuitGameConfirmDialog", "OKButton" );
    // The lobby has the game as ended undecided, and its log says who ended
    // it.
    EXPECT_TRUE( FramesUntil( [ & ] { return StoredGame( nGame ).first == "ENDED"; } ) )
        << StoredGame( nGame ).first << _pServer->Process().Output();
    EXPECT_NE( _pServer->Process().Output().find( " ended game " + std::to_string( nGame ) ), std::string::npos )
        << _pServer->Process().Output();
    EXPECT_NE( _pServer->Process().Output().find( " undecided" ), std::string::npos );
    EXPECT_EQ( _pServer->Process().Output().find( "reported the result" ), std::string::npos )
        << _pServer->Process().Output();
}

// The host of a lobby game tells the lobby how its game goes: the game as it
// stands after every phase, and its end.
TEST_F( LobbyGameScreenTest, TheHostReportsEachPhaseAndTheEndOfItsGameToTheLobby )
{
    int nGame = 0;
    ASSERT_NO_FATAL_FAILURE( StartLaunchedGame( nGame ) );
    CIngameLobbyConnection* pLobby = _pScreen->GetLobbyConnection();
    ASSERT_TRUE( pLobby->IsLoggedIn() );
    FramesUntil( [] { return false; }, 0.3 );
    EXPECT_EQ( pLobby->GetUpdatesSent(), 0 ) << "nothing is sent before a phase has been played";

    // A phase is played: the lobby stores the game as it stands.
    ASSERT_NO_FATAL_FAILURE( PlayAPhase() );
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->GetUpdatesSent() >= 1; }, 60.0 ) );
    ASSERT_TRUE( FramesUntil( [ & ] { return StoredGame( nGame ).second > 0; } ) ) << _pServer->Process().Output();
    // Running still (the lobby marks a game whose creator's lobby login
    // has gone as running outside the lobby).
    EXPECT_EQ( StoredGame( nGame ).first.rfind( "RUNNING", 0 ), 0u ) << StoredGame( nGame ).first;
    EXPECT_FALSE( pLobby->IsResultSent() );

    // The game ends: the lobby has it as finished.
    EndInADraw();
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->IsResultSent(); } ) );
    ASSERT_TRUE( FramesUntil( [ & ] { return StoredGame( nGame ).first == "FINNISHED"; } ) )
        << StoredGame( nGame ).first << _pServer->Process().Output();
}

// A game grown beyond a packet goes to the lobby in pieces, which the lobby
// joins and stores; the keepalives and the result follow it.
TEST_F( LobbyGameScreenTest, AGameLongerThanAPacketReachesTheLobbyInPiecesAndItsResultFollows )
{
    // The game's record carries a long list of who joined: its document
    // outgrows a packet.
    std::vector<CString> Users{ CString( "anna" ) };
    for ( int i = 0; i < 5000; ++i )
        Users.push_back( CString( ( "a_player_of_a_long_list_" + std::to_string( i ) ).c_str() ) );
    int nGame = 0;
    ASSERT_NO_FATAL_FAILURE( StartLaunchedGame( nGame, Users ) );
    CIngameLobbyConnection* pLobby = _pScreen->GetLobbyConnection();
    ASSERT_TRUE( pLobby->IsLoggedIn() );
    ASSERT_NO_FATAL_FAILURE( PlayAPhase() );
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->GetUpdatesSent() >= 1; }, 60.0 ) );
    EXPECT_EQ( pLobby->GetUpdatesTooLarge(), 0 );
    ASSERT_TRUE( FramesUntil( [ & ] { return StoredGame( nGame ).second > 2 * MAX_COMMAND_PACKET_SIZE; }, 60.0 ) )
        << StoredGame( nGame ).second << _pServer->Process().Output();

    EndInADraw();
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->IsResultSent(); } ) );
    ASSERT_TRUE( FramesUntil( [ & ] { return StoredGame( nGame ).first == "FINNISHED"; } ) )
        << StoredGame( nGame ).first << _pServer->Process().Output();
    EXPECT_TRUE( pLobby->IsLoggedIn() );
    EXPECT_FALSE( ServerWindowShown() );
}

// An administrator bans the player while she plays: the game's login ends,
// the screen says why (not that the lobby was lost), and the game goes on
// without the lobby.
TEST_F( LobbyGameScreenTest, ABanDuringTheGameIsNamedAndTheGameGoesOn )
{
    StartServer( true );
    ASSERT_NO_FATAL_FAILURE( LogIn() );
    ASSERT_NO_FATAL_FAILURE( StartGame() );
    CIngameLobbyConnection* pLobby = _pScreen->GetLobbyConnection();
    ASSERT_TRUE( FramesUntil( [ & ] { return pLobby->IsLoginConfirmed(); } ) ) << _pServer->Process().Output();
    CRawLobbyClient Root( "RootLobbySession", _pServer->GetPort() );
    ASSERT_TRUE( Root.Connect() );
    Root.Login( "root", "root secret" );
    ASSERT_TRUE( FramesUntil( [ & ] {
        Root.Update();
        return Root.Has( "login 1" );
    } ) );
    Root.Post( new CBanUser( CString( "anna" ), true, CString( "root" ) ) );
    ASSERT_TRUE( FramesUntil( [ & ] {
        Root.Update();
        return ServerWindowShown();
    } ) ) << _pServer->Process().Output();
    EXPECT_EQ( ServerWindowText(), "An administrator banned you from the lobby. The game goes on." );
    Click( "ServerLost", "OKButton" );
    EXPECT_FALSE( ServerWindowShown() );
    ExpectTheGameGoesOn();
    EXPECT_FALSE( pLobby->IsLoggedIn() );
}

TEST_F( LobbyGameScreenTest, AnUnreachableLobbyIsToldAndTheGameIsPlayed )
{
    auto* pProfile = new TPlayerProfile( CString( "anna" ), CString( "Owl3D" ) );
    pProfile->SetFromPair( TPlayerInfo( CString( "anna" ), CString( "ticket" ), 1 ) );
    _pApplication->GetCurrentPlayer().Replace( pProfile );
    ASSERT_NO_FATAL_FAILURE( StartGame() );
    EXPECT_FALSE( _pScreen->GetLobbyConnection()->IsLoggedIn() );
    EXPECT_TRUE( ServerWindowShown() );
    EXPECT_EQ( ServerWindowText(), "Connection to metaserver failed" );
    // On the host's own machine the window speaks of the lobby, not of a
    // lost host; once closed it speaks of the host again.
    auto Title = [&] {
        CTextBox* pTitle = _pScreen->GetWindow( CString( "ServerLost" ) )->GetTextBox( CString( "Title" ) );
        return pTitle ? std::string( pTitle->GetText().GetCharPtr() ) : std::string();
    };
    EXPECT_EQ( Title(), "News of the lobby" );
    Frame( 30.0 );
    EXPECT_EQ( _pScreen->GetLobbyConnection()->GetKeepAlivesSent(), 0 );
    Click( "ServerLost", "OKButton" );
    EXPECT_FALSE( ServerWindowShown() );
    EXPECT_EQ( Title(), "The connection to the host is lost." );
    ExpectTheGameGoesOn();
}

TEST_F( LobbyGameScreenTest, OtherKindsOfGameMakeNoLobbyConnection )
{
    for ( int nKind : { GAME_WORLD_LOCAL, GAME_WORLD_NETWORK, GAME_WORLD_SANDBOX } )
    {
        // A sandbox plays on its own copy of the match: the caller keeps the
        // one it hands over.
        std::unique_ptr<Match> pMatch = StandardGame( { "France" } );
        CSessionInfo Info( CString( "NoLobbyScreen" ), CString( "127.0.0.1" ), 0, CString( "Screen Game" ), 0,
                           SESSION_MODE_LOCAL, CVersion( "test" ) );
        _pScreen = std::make_unique<CMapController>( _pGraphics.get(), _pGui.get(), _pApplication.get(),
                                                     nKind == GAME_WORLD_SANDBOX ? pMatch.get() : pMatch.release(), &Info,
                                                     nKind );
        EXPECT_EQ( _pScreen->GetLobbyConnection(), nullptr ) << nKind;
        _pScreen.reset();
    }
}

} // namespace
