// The lobby as a player meets it: the real client under the test's X
// server, driven by injected clicks and keys, against the lobby server
// program on loopback, with a second player speaking the protocol over a
// session of its own. The server keeps its data in SQLite in a fresh folder
// or in a schema of the throw-away PostgreSQL server.

#include "tests/gameentry/frontendfixture.h"
#include "tests/lobby/playedupdate.h"
#include "tests/lobby/testdatabases.h"
#include "tests/multiplayer/lobbytestsupport.h"

#include "adjudication/match.h"
#include "clientbase/gamesettings.h"
#include "gui/buttonstandard.h"
#include "foundation/memoryfile.h"
#include "foundation/writer.h"
#include "gamecommands/lobbygamerecord.h"
#include "gameentry/hostgamescreen.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "lobby/gameresults.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "mapscreen/mapcontroller.h"
#include "network/netendpoint.h"
#include "gui/scrollbar.h"
#include "system/systemconfig.h"
#include "gui/textbox.h"
#include "multiplayer/channelhandler.h"
#include "multiplayer/gamelisthandler.h"
#include "clientbase/knownlobbies.h"
#include "multiplayer/ladder.h"
#include "multiplayer/metaserveradmin.h"
#include "multiplayer/metaservermain.h"
#include "multiplayer/mygameshandler.h"

#include <atomic>
#include <thread>

namespace
{
using lobbytest::CLobbyServer;
using lobbytest::CRawLobbyClient;
using lobbytest::Narrow;

class LobbyClientTest : public frontendtest::CFrontEndTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        _ServerFolder = std::filesystem::temp_directory_path() / UniqueName( "palandry_lobbyclient_" );
        std::filesystem::create_directories( _ServerFolder );
        if ( std::string( GetParam() ) == "postgresql" )
            _pPostgres = std::make_unique<CTestPostgres>();
        _pServer = std::make_unique<CLobbyServer>(
            _ServerFolder, TestPortOf( TEST_PORTS_LOBBY, 0 ),
            std::vector<CLobbyServer::SAccount>{ { "anna", "anna secret", "admin" }, { "bert", "bert secret", "normal" } },
            _pPostgres ? "postgresql" : "" );
        CMetaserverMainScreen::SetKeepAliveInterval( 0.05 );
        // The lobby's ports are the player's settings. Test programs run side
        // by side (the two databases' runs of a test among them), and a
        // lobby server may hold the lobby's own port: a hosted game takes
        // ports of this process's block only (set up on the first, played
        // on the next).
        // The lobby is reached by a name of this machine other than
        // localhost (an alias of the loopback address in /etc/hosts), as a
        // friend's lobby is reached by its name.
        WriteSettings( "last_playername = \"Anna\"\nlobby_host = \"palandry-lobby-test\"\nlobby_port = " +
                       std::to_string( _pServer->GetPort() ) +
                       "\nlobby_game_port = " + std::to_string( TestPortOf( TEST_PORTS_GAME, 0 ) ) + "\n" );
    }
    void TearDown() override
    {
        _pBert.reset();
        CMetaserverMainScreen::SetKeepAliveInterval( CMetaserverMainScreen::KEEPALIVE_INTERVAL );
        // The program's one settings object keeps what a file set until
        // another file sets it again.
        GetSettings()->SetMetaserverHost( CString( CGameSettings::DEFAULT_METASERVER_HOST ) );
        GetSettings()->SetLobbyPort( CGameSettings::DEFAULT_LOBBY_PORT );
        GetSettings()->SetLobbyGamePort( CGameSettings::DEFAULT_LOBBY_GAME_PORT );
        _pServer.reset();
        _pPostgres.reset();
        std::filesystem::remove_all( _ServerFolder );
        CFrontEndTest::TearDown();
    }

    CMetaserverMainScreen* Lobby() const
    {
        return Menu() ? dynamic_cast<CMetaserverMainScreen*>( Menu()->GetCurrentScreen() ) : nullptr;
    }
    // Frames of the client while the second player listens, until the
    // condition holds or thirty seconds have passed (a machine busy with
    // other tests' software rendering answers late; the wait ends as soon as
    // the condition holds).
    template <class F>
    bool Until( F Condition )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 30 );
        while ( std::chrono::steady_clock::now() < End )
        {
            if ( Condition() )
                return true;
            Frames( 1 );
            if ( _pBert )
                _pBert->Update();
        }
        return Condition();
    }
    // Lets a while pass with frames and the second player's updates.
    void Pass( double fSeconds )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        Until( [ & ] { return std::chrono::steady_clock::now() >= End; } );
    }
    static bool Shown( CWindow* pWindow, const char* pButton )
    {
        auto* pFound = pWindow ? dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( pButton ) ) ) : nullptr;
        return pFound && pFound->GetSprite() && pFound->GetSprite()->IsVisible();
    }
    static std::string TextOf( CWindow* pWindow, const char* pBox )
    {
        CTextBox* pText = pWindow ? pWindow->GetTextBox( CString( pBox ) ) : nullptr;
        return pText ? Narrow( pText->GetText() ) : "<no " + std::string( pBox ) + ">";
    }
    // Clicks into an edit box and types the text.
    void TypeInto( CWindow* pWindow, const char* pBox, const std::string& Text )
    {
        ASSERT_NE( pWindow, nullptr );
        CEditBox* pEdit = pWindow->GetEditBox( CString( pBox ) );
        ASSERT_NE( pEdit, nullptr ) << pBox;
        const SPosition Corner = pEdit->GetTextSprite()->GetPosition();
        ClickAt( int( Corner.x ) + 12, int( Corner.y ) + 10 );
        ASSERT_TRUE( pEdit->IsFocused() ) << pBox;
        Type( Text );
        ASSERT_TRUE( Until( [ & ] { return pEdit->GetUnwrappedText().GetLength() >= int( Text.size() ); } ) ) << pBox;
    }
    // Clicks the middle of a button wherever it is.
    void Click( CButtonStandard* pButton )
    {
        ASSERT_NE( pButton, nullptr );
        // A list lays new rows out in its next frame.
        Frames( 1 );
        const SPosition Corner = pButton->GetSprite()->GetPosition();
        const SSize16 Size = pButton->GetSprite()->GetSize();
        ClickAt( int( Corner.x ) + Size.nWidth / 2, int( Corner.y ) + Size.nHeight / 2 );
    }
    using CFrontEndTest::Click;
    void PressReturn()
    {
        PlatformInjectKey( Window(), KEY_RETURN, true );
        Frames( 2 );
        PlatformInjectKey( Window(), KEY_RETURN, false );
        Frames( 2 );
    }
    // The second player, logged in and in the channel "Main".
    CRawLobbyClient& MakeBert()
    {
        _pBert = std::make_unique<CRawLobbyClient>( "BertSession", _pServer->GetPort() );
        EXPECT_TRUE( _pBert->Connect() );
        _pBert->Login( "bert", "bert secret" );
        EXPECT_TRUE( Until( [ & ] { return _pBert->Has( "login 1" ); } ) );
        return *_pBert;
    }
    // Logs in through the login windows.
    void LogIn( const char* pName, const char* pPassword )
    {
        CWindow* pLogin = Lobby()->GetWindow( "MetaserverLoginWindow" );
        TypeInto( pLogin, "LoginNameEditbox", pName );
        TypeInto( pLogin, "LoginPassEditbox", pPassword );
        Click( pLogin, "LoginButton" );
    }

    // A statement run on the lobby server's own database beside it.
    void ServerQuery( const char* pStatement )
    {
        std::unique_ptr<CDatabase> pDatabase =
            _pPostgres ? _pPostgres->MakeConnection()
                       : std::make_unique<CSqliteDatabase>( ( _ServerFolder / "metaserver.db" ).string() );
        ASSERT_TRUE( pDatabase->Connect( CString( "metaserver" ) ) );
        pDatabase->Query( CString( pStatement ) );
        pDatabase->Close();
    }

    // The first field of a statement's answer on the server's database.
    std::string ServerField( const char* pStatement )
    {
        std::unique_ptr<CDatabase> pDatabase =
            _pPostgres ? _pPostgres->MakeConnection()
                       : std::make_unique<CSqliteDatabase>( ( _ServerFolder / "metaserver.db" ).string() );
        if ( !pDatabase->Connect( CString( "metaserver" ) ) )
            return std::string();
        const std::string Field = Narrow( pDatabase->Query( CString( pStatement ) ).GetField( 0, 0 ) );
        pDatabase->Close();
        return Field;
    }

    std::filesystem::path _ServerFolder;
    std::unique_ptr<CTestPostgres> _pPostgres;
    std::unique_ptr<CLobbyServer> _pServer;
    std::unique_ptr<CRawLobbyClient> _pBert;
};

TEST_P( LobbyClientTest, APlayerLogsInChatsOpensAGameAndAdministersTheLobby )
{
    EXPECT_EQ( Run( [ & ] {
                   ASSERT_NE( Menu(), nullptr );
                   Click( Menu()->GetMainWindow(), "MainMenuMetaserverButton" );
                   CMetaserverMainScreen* pLobby = Lobby();
                   ASSERT_NE( pLobby, nullptr );
                   CWindow* pLogin = pLobby->GetWindow( "MetaserverLoginWindow" );
                   CEditBox* pPassword = pLogin->GetEditBox( CString( "LoginPassEditbox" ) );
                   // The password field is masked by its type.
                   EXPECT_TRUE( pPassword->IsMasked() );

                   // A lobby that shows another key than at the player's
                   // last visit is refused with a warning, before anything
                   // is sent to it.
                   std::ofstream( CKnownLobbies::FileName )
                       << "palandry-lobby-test:" << _pServer->GetPort() << " " << std::string( 64, 'a' ) << "\n";
                   TypeInto( pLogin, "LoginPassEditbox", "anna secret" );
                   Click( pLogin, "LoginButton" );
                   CWindow* pWarning = pLobby->GetWindow( "ConnectionFailedWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pWarning, "OK_Button" ); } ) );
                   EXPECT_EQ( TextOf( pWarning, "defalutTextBox" ),
                              Narrow( pLobby->Text( "The lobby's key has changed! Someone may be listening in. Ask its "
                                                    "owner: the old key is in known_lobbies.txt." ) ) );
                   EXPECT_EQ( Menu()->GetMetaserverSession(), nullptr );
                   Shot( "lobby_00_key_changed" );
                   Click( pWarning, "OK_Button" );
                   EXPECT_EQ( _pServer->Process().Output().find( "logged in" ), std::string::npos );
                   // The player removed the old line: the lobby's key is
                   // learnt at this visit.
                   std::filesystem::remove( CKnownLobbies::FileName );

                   // A wrong password: refused, said beside the fields, and
                   // nothing is kept alive for a login the server refused.
                   // The name typed in capitals: one account whatever the
                   // case of its letters.
                   LogIn( "ANNA", "not the secret" );
                   ASSERT_TRUE( Until( [ & ] { return TextOf( pLogin, "LoginResultText" ) == Narrow( pLobby->Text( "Wrong name or password!" ) ); } ) )
                       << TextOf( pLogin, "LoginResultText" ) << " / " << _pServer->Process().Output();
                   EXPECT_TRUE( pPassword->GetUnwrappedText().IsEmpty() );
                   EXPECT_EQ( Menu()->GetMetaserverSession(), nullptr );
                   Pass( 0.3 );
                   EXPECT_EQ( pLobby->GetKeepAlivesSent(), 0 );
                   Shot( "lobby_01_refused" );

                   // The right one: the lobby's main window with the news.
                   TypeInto( pLogin, "LoginPassEditbox", "anna secret" );
                   Click( pLogin, "LoginButton" );
                   CWindow* pMain = pLobby->GetWindow( "MetaseverMainWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );
                   EXPECT_TRUE( pPassword->GetUnwrappedText().IsEmpty() );
                   EXPECT_FALSE( Shown( pLogin, "LoginButton" ) );
                   EXPECT_EQ( pMain->GetButton( CString( "Admin" ) )->GetState(), CButton::STATE_NORMAL );
                   CWindow* pWelcome = pLobby->GetWindow( "MetaserverWelcomeWindow" );
                   ASSERT_TRUE( Until( [ & ] {
                       return TextOf( pWelcome, "WelcomeWindowTextBox" ).rfind( "Welcome to the Palandry lobby.", 0 ) == 0;
                   } ) );
                   // The identity the requests are signed with holds no
                   // password, and the account's own spelling of the name.
                   EXPECT_TRUE( pLobby->GetIdentity().GetPassword().IsEmpty() );
                   EXPECT_TRUE( pLobby->GetIdentity().GetName() == CString( "anna" ) );
                   // Keepalives go out and the server takes them.
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetKeepAlivesSent() >= 3; } ) );
                   EXPECT_TRUE( Shown( pMain, "ChannelsButton" ) );
                   Shot( "lobby_02_main" );

                   // The chat: the channels, the members and the lines.
                   CRawLobbyClient& Bert = MakeBert();
                   Click( pMain, "ChannelsButton" );
                   CChannelHandler* pChat = pLobby->GetChannelHandler();
                   ASSERT_NE( pChat, nullptr );
                   ASSERT_TRUE( Until( [ & ] { return pChat->GetChannel() == CString( "Main" ); } ) );
                   EXPECT_EQ( pChat->GetChannels().size(), 3u );
                   Bert.Post( new CJoinChannel( CString( "Main" ), Bert.nUserId, CString(), Bert.Name,
                                                Bert.ChannelHandler() ) );
                   ASSERT_TRUE( Until( [ & ] {
                       const std::vector<CString> Members = pChat->GetMembers();
                       return std::find( Members.begin(), Members.end(), CString( "bert" ) ) != Members.end();
                   } ) );
                   TypeInto( pChat->GetWindow(), "ChatWindowEditBox", "Hello bert" );
                   PressReturn();
                   ASSERT_TRUE( Until( [ & ] { return Bert.Has( "chat : anna> Hello bert" ); } ) ) << ::testing::PrintToString( Bert.Lines )
                       << Narrow( pChat->GetWindow()->GetEditBox( CString( "ChatWindowEditBox" ) )->GetUnwrappedText() );
                   Bert.Post( new CMessage( CString( "Hi anna" ), Bert.nUserId, Bert.Name ) );
                   ASSERT_TRUE( Until( [ & ] {
                       const std::vector<CString> Lines = pChat->GetChatLines();
                       return !Lines.empty() && Lines.back() == CString( "bert> Hi anna" );
                   } ) );
                   Shot( "lobby_03_chat" );
                   // A long chat keeps only its newest lines.
                   for ( int i = 0; i < CChannelHandler::MAX_CHAT_ROWS + 50; ++i )
                       pChat->GetChatWindow()->OnChatMessage( CStandardChatMessage( CString( i ), CString( "bert" ) ), false );
                   const std::vector<CString> Lines = pChat->GetChatLines();
                   ASSERT_EQ( Lines.size(), size_t( CChannelHandler::MAX_CHAT_ROWS ) );
                   EXPECT_TRUE( Lines.front() == CString( "bert> 50" ) );
                   EXPECT_TRUE( Lines.back() == CString( "bert> 149" ) );
                   Click( pChat->GetWindow(), "BackButton" );

                   // A game with a password: the others see that it has one,
                   // never the password.
                   Click( pMain, "CreateGame" );
                   CWindow* pCreate = pLobby->GetWindow( "CreateMetaGameWindow" );
                   ASSERT_TRUE( Shown( pCreate, "StartGameButton" ) );
                   EXPECT_TRUE( pCreate->GetEditBox( CString( "HostPassEditBox" ) )->IsMasked() );
                   TypeInto( pCreate, "HostEditBox", "Annas war" );
                   TypeInto( pCreate, "HostPassEditBox", "sesame" );
                   // The password counts once its box is ticked; the game
                   // counts for the ladder unless that box is cleared.
                   EXPECT_TRUE( pCreate->GetCheckBox( CString( "UseLadderCheckBox" ) )->IsChecked() );
                   ClickSprite( pCreate->GetCheckBox( CString( "UsePasswordCheckBox" ) )->GetSprite() );
                   EXPECT_TRUE( pCreate->GetCheckBox( CString( "UsePasswordCheckBox" ) )->IsChecked() );
                   Shot( "lobby_04_create" );
                   Click( pCreate, "StartGameButton" );
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetHostedGame() != nullptr; } ) );
                   EXPECT_TRUE( pLobby->GetHostedGame()->GetName() == CString( "Annas war" ) );
                   EXPECT_FALSE( Shown( pCreate, "StartGameButton" ) );
                   // The game is set up on the host game screen.
                   ASSERT_NE( pLobby->GetHostGameScreen(), nullptr );
                   EXPECT_TRUE( pLobby->GetHostGameScreen()->IsHost() );
                   Bert.Post( new CRequest( REQUEST_GAMELIST, Bert.Name ) );
                   ASSERT_TRUE( Until( [ & ] { return Bert.HasPrefix( "games Annas war*" ); } ) );
                   ASSERT_EQ( Bert.Games.size(), 1u );
                   EXPECT_TRUE( Bert.Games[0].GetPassword().IsEmpty() );
                   EXPECT_EQ( TextOf( pLobby->GetWindow( "Infowindow" ), "InfoText" ), "Your game is open: Annas war" );
                   // The host leaves its game: the lobby lists it no more,
                   // logs it, and the screen names it no longer.
                   Click( pLobby->GetHostGameScreen()->GetWindow( "HostGameWindow" ), "BackButton" );
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetHostGameScreen() == nullptr; } ) );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );
                   EXPECT_EQ( TextOf( pLobby->GetWindow( "Infowindow" ), "InfoText" ), "" );
                   EXPECT_TRUE( _pServer->Process().WaitForOutput( "closed the set-up of its game \"Annas war\"", 30 ) )
                       << _pServer->Process().Output();
                   // The host's leaving and the second player's question
                   // travel on two connections: a list that still names the
                   // game is asked for again.
                   Bert.Lines.clear();
                   Bert.Post( new CRequest( REQUEST_GAMELIST, Bert.Name ) );
                   EXPECT_TRUE( Until( [ & ] {
                       if ( Bert.Has( "games" ) )
                           return true;
                       if ( Bert.HasPrefix( "games" ) )
                       {
                           Bert.Lines.clear();
                           Bert.Post( new CRequest( REQUEST_GAMELIST, Bert.Name ) );
                       }
                       return false;
                   } ) ) << ::testing::PrintToString( Bert.Lines );

                   // The second player's game asks for a password, which the
                   // server checks: a wrong one is refused in a window of its
                   // own, the right one joins.
                   // Its port answers, but no game is hosted there (it is
                   // the lobby's own), so a join learns so at once.
                   CHostedGameRecord BertsGame( 1, 0, uint16_t( _pServer->GetPort() ), CString( "Berts peace" ), Bert.Name,
                                                true, CString( "rosebud" ), CDateTime() );
                   Bert.Post( new CAnnounce( BertsGame, Bert.Name, true ) );
                   ASSERT_TRUE( Until( [ & ] { return Bert.nAnnounced != 0; } ) );
                   Click( pMain, "ListGames" );
                   CGameListHandler* pGames = pLobby->GetGameListHandler();
                   ASSERT_NE( pGames, nullptr );
                   ASSERT_TRUE( Until( [ & ] { return pGames->GetRows().size() == 1; } ) );
                   CGameListHandler::TGameRow* pBertsRow = pGames->GetRows()[0];
                   EXPECT_EQ( Narrow( pBertsRow->GetText() ), "Berts peace (bert) *" );
                   Shot( "lobby_05_games" );
                   EXPECT_TRUE( pBertsRow->GetValue().GetPassword().IsEmpty() );
                   Click( pBertsRow->GetButton() );
                   EXPECT_TRUE( pBertsRow->IsSelected() );
                   // The chosen game's creator below the list.
                   EXPECT_NE( TextOf( pGames->GetInfoWindow(), "GameInfoBox" ).find( "bert" ), std::string::npos )
                       << TextOf( pGames->GetInfoWindow(), "GameInfoBox" );
                   Click( pGames->GetWindow(), "JoinButton" );
                   CWindow* pJoin = pLobby->GetWindow( "JoinGamePassword" );
                   ASSERT_TRUE( Shown( pJoin, "JoinGameButton" ) );
                   CEditBox* pJoinPassword = pJoin->GetEditBox( CString( "HostEditBox" ) );
                   EXPECT_TRUE( pJoinPassword->IsMasked() );
                   TypeInto( pJoin, "HostEditBox", "tulip" );
                   Click( pJoin, "JoinGameButton" );
                   CWindow* pFailed = pLobby->GetWindow( "ConnectionFailedWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pFailed, "OK_Button" ); } ) );
                   EXPECT_EQ( TextOf( pFailed, "defalutTextBox" ), Narrow( pLobby->Text( "BAD PASSWORD" ) ) );
                   EXPECT_TRUE( pJoinPassword->GetUnwrappedText().IsEmpty() );
                   EXPECT_EQ( pLobby->GetJoinedGame(), nullptr );
                   Shot( "lobby_06_wrong_password" );
                   Click( pFailed, "OK_Button" );
                   // The server slows down tries after a wrong one.
                   Pass( 0.6 );
                   TypeInto( pJoin, "HostEditBox", "rosebud" );
                   Click( pJoin, "JoinGameButton" );
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetJoinedGame() != nullptr; } ) );
                   EXPECT_TRUE( pLobby->GetJoinedGame()->GetName() == CString( "Berts peace" ) );
                   EXPECT_FALSE( Shown( pJoin, "JoinGameButton" ) );
                   // Nobody hosts it on the address the lobby has: said, and
                   // no host game screen opens.
                   ASSERT_TRUE( Until( [ & ] { return Shown( pFailed, "OK_Button" ); } ) );
                   EXPECT_EQ( TextOf( pFailed, "defalutTextBox" ), Narrow( pLobby->Text( "Server Not Found" ) ) );
                   EXPECT_EQ( pLobby->GetHostGameScreen(), nullptr );
                   EXPECT_EQ( Menu()->GetGameSession(), nullptr );
                   Click( pFailed, "OK_Button" );
                   Click( pGames->GetWindow(), "BackButton" );

                   // The game is played and its result reaches the ladder.
                   Bert.Post( new CLaunch( Bert.nAnnounced, new CBlob(), Bert.Name ) );
                   Bert.Post( PlayedUpdate( Bert.nAnnounced, Bert.Name, 19053, "England", { "France" } ) );
                   // Each player's machine reports Bert's win for its own
                   // account, once the game runs.
                   Bert.Post( new CGameResult( Bert.nAnnounced, 19053, CString( "England" ), {}, { CString( "England" ) },
                                               Bert.Name ) );
                   const std::string Launched = "SELECT COUNT(*) FROM users_in_palandrygames WHERE game = " +
                                                std::to_string( Bert.nAnnounced );
                   ASSERT_TRUE( Until( [ & ] { return ServerField( Launched.c_str() ) == "2"; } ) );
                   pLobby->GetSession()->PostOrder( new CGameResult( Bert.nAnnounced, 19053, CString( "England" ), {},
                                                                     { CString( "France" ) }, CString( "anna" ) ) );
                   Click( pMain, "Ladders" );
                   CLadder* pLadder = pLobby->GetLadder();
                   ASSERT_NE( pLadder, nullptr );
                   ASSERT_TRUE( Until( [ & ] {
                       if ( pLadder->GetRowTexts().size() < 2 )
                           Click( pLadder->GetWindow(), "ListLadderButton" );
                       return pLadder->GetRowTexts().size() >= 2;
                   } ) );
                   // The rows read rank, name and score under their heading.
                   EXPECT_EQ( Narrow( pLadder->GetHeading() ), Narrow( pLobby->GetGui()->Localise( CLadder::CONTEXT, CString( "Rank/Name/Score" ) ) ) );
                   CLadder::TUserRow* pBertsRung = nullptr;
                   for ( CLadder::TUserRow* pRow : pLadder->GetRows() )
                       if ( pRow->GetValue().GetName() == CString( "bert" ) )
                           pBertsRung = pRow;
                   ASSERT_NE( pBertsRung, nullptr );
                   const CUserRecord Winner = pBertsRung->GetValue();
                   EXPECT_EQ( Narrow( pBertsRung->GetText() ),
                              std::to_string( Winner.GetRank() ) + " bert " + std::to_string( Winner.GetScore() ) );
                   EXPECT_EQ( Winner.GetFinished(), 1 );
                   // Two draws and three losses of earlier games join his
                   // win: the list brings all three counts, each in its place.
                   ASSERT_NO_FATAL_FAILURE( ServerQuery( "UPDATE palandry_ladder SET finnished = 6, draw = 2, lost = 3 WHERE \"user\" ="
                                                         " (SELECT id FROM users WHERE username = 'bert')" ) );
                   const auto FindBert = [ & ] {
                       pBertsRung = nullptr;
                       for ( CLadder::TUserRow* pRow : pLadder->GetRows() )
                           if ( pRow->GetValue().GetName() == CString( "bert" ) )
                               pBertsRung = pRow;
                       return pBertsRung;
                   };
                   ASSERT_TRUE( Until( [ & ] {
                       if ( FindBert() && pBertsRung->GetValue().GetLoss() == 3 )
                           return true;
                       Click( pLadder->GetWindow(), "ListLadderButton" );
                       Pass( 0.5 );
                       return false;
                   } ) ) << "the ladder's reply never carried the losses";
                   // Replies still under way fill the list anew.
                   Pass( 1.0 );
                   ASSERT_NE( FindBert(), nullptr );
                   // A row chosen shows that player's ladder games, and his
                   // games won, drawn and lost beside.
                   Click( pBertsRung->GetButton() );
                   EXPECT_TRUE( pLadder->GetShownUser().GetName() == CString( "bert" ) );
                   const std::string BertsInfo = TextOf( pLadder->GetInfoWindow(), "UserInfoBox" );
                   EXPECT_NE( BertsInfo.find( "bert" ), std::string::npos ) << BertsInfo;
                   const auto Label = [ & ]( const char* pKey ) {
                       return Narrow( pLobby->GetGui()->Localise( CLadder::CONTEXT, CString( pKey ) ) );
                   };
                   EXPECT_EQ( TextOf( pLadder->GetInfoWindow(), "UserResultsBox" ),
                              Label( "Won:" ) + " 1\n" + Label( "Drawn:" ) + " 2\n" + Label( "Lost:" ) + " 3" );
                   Shot( "lobby_07_ladder_results" );
                   // A player found by name.
                   TypeInto( pLadder->GetWindow(), "LadderFindUserEditBox", "anna" );
                   Click( pLadder->GetWindow(), "FindUserButton" );
                   ASSERT_TRUE( Until( [ & ] { return pLadder->GetShownUser().GetName() == CString( "anna" ); } ) );
                   // The chat channel's users take the list's place.
                   Click( pLadder->GetWindow(), "ListChannelUsersButton" );
                   EXPECT_EQ( pLadder->GetRowTexts().size(), pChat->GetMembers().size() );
                   Shot( "lobby_07_ladder" );
                   Click( pLadder->GetWindow(), "BackButton" );

                   // The administrator lists the registered users and bans
                   // the second player, who is then refused.
                   Click( pMain, "Admin" );
                   CMetaserverAdmin* pAdmin = pLobby->GetAdmin();
                   ASSERT_NE( pAdmin, nullptr );
                   ASSERT_TRUE( Until( [ & ] { return pAdmin->GetRows().size() >= 2; } ) ) << "the registered users";
                   TypeInto( pAdmin->GetWindow(), "AdminFindUserEditBox", "bert" );
                   Click( pAdmin->GetWindow(), "FindUserButton" );
                   ASSERT_TRUE( Until( [ & ] { return pAdmin->GetShownUser().GetName() == CString( "bert" ); } ) );
                   EXPECT_TRUE( pAdmin->GetShownUser().IsLoggedIn() );
                   EXPECT_EQ( pAdmin->GetShownUser().GetStatus(), 0 );
                   EXPECT_EQ( TextOf( pAdmin->GetInfoWindow(), "UserInfoBox" ).find( "bert" ) != std::string::npos, true );
                   EXPECT_EQ( TextOf( pAdmin->GetInfoWindow(), "BanUserLabel" ), Narrow( pLobby->GetGui()->Localise( CMetaserverAdmin::CONTEXT, CString( "Ban" ) ) ) );
                   // The button's tooltip says what it will do, as its label does.
                   auto BanTooltip = [ & ] {
                       auto* pBan = dynamic_cast<CButtonStandard*>( pAdmin->GetInfoWindow()->GetButton( CString( "BanUserButton" ) ) );
                       return pBan ? Narrow( pBan->GetTooltipText() ) : std::string();
                   };
                   EXPECT_EQ( BanTooltip(), Narrow( pLobby->GetGui()->Localise( "buttontype", CString( "Ban the chosen user from the lobby" ) ) ) );
                   Click( pAdmin->GetInfoWindow(), "BanUserButton" );
                   // The server answers a ban with the user's new record.
                   ASSERT_TRUE( Until( [ & ] { return pAdmin->GetShownUser().GetStatus() != 0; } ) );
                   EXPECT_EQ( TextOf( pAdmin->GetInfoWindow(), "BanUserLabel" ), Narrow( pLobby->GetGui()->Localise( CMetaserverAdmin::CONTEXT, CString( "Unban" ) ) ) );
                   EXPECT_EQ( BanTooltip(), Narrow( pLobby->GetGui()->Localise( "buttontype", CString( "Let the chosen user into the lobby again" ) ) ) );
                   {
                       // A banned user is no longer logged in.
                       const std::string Info = TextOf( pAdmin->GetInfoWindow(), "UserInfoBox" );
                       const std::string Label = Narrow( pLobby->GetGui()->Localise( CMetaserverAdmin::CONTEXT, CString( "Logged in:" ) ) );
                       const size_t nAt = Info.find( Label );
                       ASSERT_NE( nAt, std::string::npos ) << Info;
                       const std::string Line = Info.substr( nAt, Info.find( '\n', nAt ) - nAt );
                       const std::string No = Narrow( pLobby->GetGui()->Localise( CMetaserverAdmin::CONTEXT, CString( "No" ) ) );
                       EXPECT_TRUE( Line.size() >= No.size() && Line.compare( Line.size() - No.size(), No.size(), No ) == 0 ) << Line;
                   }
                   Shot( "lobby_08_admin" );
                   {
                       CRawLobbyClient Again( "BertAgain", _pServer->GetPort() );
                       ASSERT_TRUE( Again.Connect() );
                       Again.Login( "bert", "bert secret" );
                       ASSERT_TRUE( Until( [ & ] {
                           Again.Update();
                           return Again.HasPrefix( "login " );
                       } ) );
                       EXPECT_TRUE( Again.Has( "login 5" ) );
                   }
                   Click( pAdmin->GetWindow(), "BackButton" );

                   // Leaving logs out. The logout is sent before the
                   // connection closes, but a server that reads the close in
                   // the pass that takes the logout in drops what the
                   // connection had queued and logs the close instead: either
                   // way the user is no longer logged in.
                   Click( pMain, "Backbutton" );
                   ASSERT_TRUE( Until( [ & ] { return Menu()->GetCurrentScreen() == nullptr; } ) );
                   EXPECT_TRUE( _pServer->Process().WaitForOutput( "User anna logged out", 30 ) ) << _pServer->Process().Output();
                   Click( Menu()->GetMainWindow(), "MainMenuQuitButton" );
               } ),
               CLIENT_EXIT_OK );
    // The password went to the server once: it is in no output.
    EXPECT_EQ( _pServer->Process().Output().find( "anna secret" ), std::string::npos );
}

INSTANTIATE_TEST_SUITE_P( Databases, LobbyClientTest, ::testing::Values( "sqlite", "postgresql" ),
                          []( const ::testing::TestParamInfo<const char*>& Info ) {
                              return std::string( Info.param ) == "sqlite" ? "SQLite" : "PostgreSQL";
                          } );

// Games of the lobby are set up on the host game screen, over a game
// session of their own: joining connects to the game's host, creating hosts
// it, and the host's start launches it in the lobby and reaches the game.
class LobbyGameSetupTest : public LobbyClientTest
{
protected:
    // The status the lobby's database holds for the game of the name.
    std::string StatusOf( const char* pGame )
    {
        CSqliteDatabase Database( ( _ServerFolder / "metaserver.db" ).string() );
        if ( !Database.Connect( CString( "metaserver" ) ) )
            return "<no database>";
        CQueryResult Result =
            Database.Query( CString( "SELECT status FROM created_palandry_games WHERE name = $1" ), { CString( pGame ) } );
        const std::string Found = Result.GetRowCount() > 0 ? Narrow( Result.GetField( 0, 0 ) ) : "<no game>";
        Database.Close();
        return Found;
    }
};

TEST_P( LobbyGameSetupTest, JoiningConnectsToTheHostAndTheHostsStartLaunchesTheGame )
{
    EXPECT_EQ( Run( [ & ] {
                   ASSERT_NE( Menu(), nullptr );
                   Click( Menu()->GetMainWindow(), "MainMenuMetaserverButton" );
                   CMetaserverMainScreen* pLobby = Lobby();
                   ASSERT_NE( pLobby, nullptr );
                   LogIn( "anna", "anna secret" );
                   CWindow* pMain = pLobby->GetWindow( "MetaseverMainWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );
                   CRawLobbyClient& Bert = MakeBert();

                   // The second player hosts a game on loopback and lists it.
                   const int nBertsPort = TestPortOf( TEST_PORTS_GAME, 2 );
                   auto pBertsGame = std::make_unique<CSession>( CSessionInfo( CString( "BertsGame" ), CString( "127.0.0.1" ), nBertsPort,
                                                     CString( "Berts peace" ), 0, SESSION_TYPE_HOST, SESSION_MODE_HOST, 1,
                                                     CVersion( CString( CClientApplication::VERSION_NAME ) ) ) );
                   CSession& BertsGame = *pBertsGame;
                   ASSERT_TRUE( BertsGame.IsConnected() );
                   Bert.Post( new CAnnounce( CHostedGameRecord( 1, 0, uint16_t( nBertsPort ), CString( "Berts peace" ),
                                                                Bert.Name, true, CString(), CDateTime() ),
                                             Bert.Name, true ) );
                   ASSERT_TRUE( Until( [ & ] { return Bert.nAnnounced != 0; } ) );

                   // Joining it: the join blocks the player's frame while it
                   // connects, so the host answers from a thread of its own.
                   Click( pMain, "ListGames" );
                   CGameListHandler* pGames = pLobby->GetGameListHandler();
                   ASSERT_TRUE( Until( [ & ] { return pGames->GetRows().size() == 1; } ) );
                   Click( pGames->GetRows()[0]->GetButton() );
                   std::atomic<bool> bHosting{ true };
                   std::thread Host( [ & ] {
                       while ( bHosting )
                       {
                           BertsGame.Update();
                           std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
                       }
                   } );
                   Click( pGames->GetWindow(), "JoinButton" );
                   const bool bOpened = Until( [ & ] { return pLobby->GetHostGameScreen() != nullptr; } );
                   bHosting = false;
                   Host.join();
                   ASSERT_TRUE( bOpened ) << TextOf( pLobby->GetWindow( "ConnectionFailedWindow" ), "defalutTextBox" );
                   CHostGameScreen* pScreen = pLobby->GetHostGameScreen();
                   EXPECT_FALSE( pScreen->IsHost() );
                   ASSERT_NE( pLobby->GetGameSession(), nullptr );
                   EXPECT_TRUE( pLobby->GetGameSession()->IsConnected() );
                   EXPECT_EQ( Menu()->GetGameSession(), pLobby->GetGameSession() );
                   // The game will be played next to its host's set-up port,
                   // whatever this machine's own setting says.
                   EXPECT_EQ( pLobby->GetPlayPort(), nBertsPort + 1 );
                   std::vector<int> Peers;
                   BertsGame.GetPeers( Peers );
                   EXPECT_EQ( Peers.size(), 2u );
                   EXPECT_FALSE( Shown( pMain, "ChannelsButton" ) );
                   Frames( 2 );
                   Shot( "lobby_09_joined_game" );

                   EXPECT_EQ( TextOf( pLobby->GetWindow( "Infowindow" ), "InfoText" ), "You have joined: Berts peace" );

                   // The host goes: said on the screen, whose OK leads back
                   // to the lobby's windows, with no game session, which
                   // name the game no longer.
                   pBertsGame.reset();
                   CWindow* pLost = pScreen->GetWindow( "NetworkInfoWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pLost, "OK_Button" ); } ) );
                   Click( pLost, "OK_Button" );
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetHostGameScreen() == nullptr; } ) );
                   EXPECT_EQ( TextOf( pLobby->GetWindow( "Infowindow" ), "InfoText" ), "" );
                   EXPECT_EQ( Menu()->GetGameSession(), nullptr );
                   EXPECT_EQ( pLobby->GetGameSession(), nullptr );
                   EXPECT_TRUE( Shown( pMain, "ChannelsButton" ) );

                   // The player's own games: the second player's launched
                   // game is among those she plays in, and starting it joins
                   // it again (its host has gone meanwhile: said as such).
                   Bert.Post( new CLaunch( Bert.nAnnounced, new CBlob(), Bert.Name ) );
                   Click( pMain, "MyGames" );
                   CMyGamesHandler* pMine = pLobby->GetMyGames();
                   ASSERT_NE( pMine, nullptr );
                   Click( pMine->GetWindow(), "RefreshStartedButton" );
                   EXPECT_EQ( pMine->GetMode(), CMyGamesHandler::MODE_ACTIVE );
                   ASSERT_TRUE( Until( [ & ] {
                       if ( pMine->GetRows().size() == 1 && pMine->GetRows()[0]->GetValue().GetCreator().IsEmpty() )
                           return false;
                       if ( pMine->GetRows().empty() )
                           Click( pMine->GetWindow(), "RefreshStartedButton" );
                       return pMine->GetRows().size() == 1;
                   } ) );
                   EXPECT_TRUE( pMine->GetRows()[0]->GetValue().GetName() == CString( "Berts peace" ) );
                   Click( pMine->GetRows()[0]->GetButton() );
                   EXPECT_EQ( TextOf( pMine->GetInfoWindow(), "GameInfoBox" ).rfind( "Creator: bert\nDate: ", 0 ), 0u )
                       << TextOf( pMine->GetInfoWindow(), "GameInfoBox" );
                   Frames( 2 );
                   Shot( "lobby_10_my_games" );
                   Click( pMine->GetWindow(), "StartButton" );
                   CWindow* pFailed = pLobby->GetWindow( "ConnectionFailedWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pFailed, "OK_Button" ); } ) );
                   EXPECT_EQ( TextOf( pFailed, "defalutTextBox" ), Narrow( pLobby->Text( "Server Not Found" ) ) );
                   Click( pFailed, "OK_Button" );
                   Click( pMine->GetWindow(), "BackButton" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );

                   // Creating a game hosts it on the host game screen.
                   Click( pMain, "CreateGame" );
                   CWindow* pCreate = pLobby->GetWindow( "CreateMetaGameWindow" );
                   TypeInto( pCreate, "HostEditBox", "Annas war" );
                   Click( pCreate, "StartGameButton" );
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetHostGameScreen() != nullptr; } ) );
                   pScreen = pLobby->GetHostGameScreen();
                   EXPECT_TRUE( pScreen->IsHost() );
                   EXPECT_EQ( Menu()->GetGameSession(), pLobby->GetGameSession() );
                   EXPECT_EQ( pLobby->GetPlayPort(), TestPortOf( TEST_PORTS_GAME, 0 ) + 1 );
                   ASSERT_TRUE( Until( [ & ] { return pScreen->GetNationCount() == 7 && pScreen->GetUserRows().size() == 1; } ) );
                   EXPECT_EQ( StatusOf( "Annas war" ), "created" );
                   Shot( "lobby_11_hosted_game" );

                   // The host takes a nation and starts: the lobby hears of
                   // the launch and the game screen takes over.
                   ASSERT_NE( pLobby->GetHostedGame(), nullptr );
                   const int nIdentity = pLobby->GetHostedGame()->GetIdentity();
                   pScreen->ClaimNation( 0 );
                   ASSERT_TRUE( Until( [ & ] { return !pScreen->GetNationPlayerName( 0 ).IsEmpty(); } ) );
                   Click( pScreen->GetWindow( "HostGameWindow" ), "StartButton" );
                   auto InGame = [ & ] { return dynamic_cast<CMapController*>( _pApplication->GetCurrentState() ); };
                   ASSERT_TRUE( Until( [ & ] { return InGame() != nullptr; } ) );
                   EXPECT_EQ( InGame()->GetKind(), GAME_WORLD_LOBBY );
                   ASSERT_NE( LobbyGameRecordOf( *InGame()->GetMatch() ), nullptr );
                   EXPECT_EQ( LobbyGameRecordOf( *InGame()->GetMatch() )->GetIdentity(), nIdentity );
                   ASSERT_TRUE( Until( [ & ] { return StatusOf( "Annas war" ).rfind( "RUNNING", 0 ) == 0; } ) )
                       << StatusOf( "Annas war" ) << _pServer->Process().Output();
                   Shot( "lobby_12_game_started" );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// A join to a host that never answers: the frames go on meanwhile and the
// lobby stays served, and the join then fails as a host that is not there.
TEST_P( LobbyGameSetupTest, AJoinWaitsForItsHostBetweenFramesAndTheLobbyStaysServed )
{
    EXPECT_EQ( Run( [ & ] {
                   ASSERT_NE( Menu(), nullptr );
                   Click( Menu()->GetMainWindow(), "MainMenuMetaserverButton" );
                   CMetaserverMainScreen* pLobby = Lobby();
                   ASSERT_NE( pLobby, nullptr );
                   LogIn( "anna", "anna secret" );
                   CWindow* pMain = pLobby->GetWindow( "MetaseverMainWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );
                   CRawLobbyClient& Bert = MakeBert();
                   // The listed game's port takes packets and never answers.
                   const int nSilentPort = TestPortOf( TEST_PORTS_GAME, 3 );
                   CNetEndpoint Silent;
                   ASSERT_TRUE( Silent.Listen( 0, nSilentPort, 4, 2, 2 ) );
                   Bert.Post( new CAnnounce( CHostedGameRecord( 1, 0, uint16_t( nSilentPort ), CString( "Silent game" ),
                                                                Bert.Name, true, CString(), CDateTime() ),
                                             Bert.Name, true ) );
                   ASSERT_TRUE( Until( [ & ] { return Bert.nAnnounced != 0; } ) );
                   Click( pMain, "ListGames" );
                   CGameListHandler* pGames = pLobby->GetGameListHandler();
                   ASSERT_TRUE( Until( [ & ] { return pGames->GetRows().size() == 1; } ) );
                   Click( pGames->GetRows()[0]->GetButton() );
                   Click( pGames->GetWindow(), "JoinButton" );

                   // While the join waits, frames run and the login is kept
                   // alive.
                   ASSERT_TRUE( Until( [ & ] { return pLobby->IsJoining(); } ) );
                   const int nKeepAlives = pLobby->GetKeepAlivesSent();
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetKeepAlivesSent() >= nKeepAlives + 5; } ) );
                   EXPECT_TRUE( pLobby->IsJoining() );
                   EXPECT_TRUE( Menu()->GetMetaserverSession()->IsConnected() );

                   CWindow* pFailed = pLobby->GetWindow( "ConnectionFailedWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pFailed, "OK_Button" ); } ) );
                   EXPECT_EQ( TextOf( pFailed, "defalutTextBox" ), Narrow( pLobby->Text( "Server Not Found" ) ) );
                   EXPECT_FALSE( pLobby->IsJoining() );
                   EXPECT_EQ( pLobby->GetHostGameScreen(), nullptr );
                   EXPECT_EQ( Menu()->GetGameSession(), nullptr );
                   Shot( "lobby_15_join_not_found" );
                   Click( pFailed, "OK_Button" );

                   // The lobby still knows the player: her requests are
                   // still answered.
                   Bert.Post( new CRemoveGame( Bert.Name, Bert.Name ) );
                   Pass( 0.5 );
                   Click( pGames->GetWindow(), "RefreshButton" );
                   ASSERT_TRUE( Until( [ & ] { return pGames->GetRows().empty(); } ) );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// The lobby is lost while the player is logged in: said, and its OK leads
// back to the login window, which still holds the player's name.
TEST_P( LobbyGameSetupTest, ALostLobbyLeadsBackToTheLoginWithTheNameKept )
{
    EXPECT_EQ( Run( [ & ] {
                   ASSERT_NE( Menu(), nullptr );
                   Click( Menu()->GetMainWindow(), "MainMenuMetaserverButton" );
                   CMetaserverMainScreen* pLobby = Lobby();
                   ASSERT_NE( pLobby, nullptr );
                   LogIn( "anna", "anna secret" );
                   CWindow* pMain = pLobby->GetWindow( "MetaseverMainWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );
                   _pServer->Process().Stop();
                   CWindow* pLost = pLobby->GetWindow( "NetworkInfoWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pLost, "OK_Button" ); } ) );
                   Frames( 2 );
                   Shot( "lobby_17_lobby_lost" );
                   Click( pLost, "OK_Button" );
                   ASSERT_EQ( Lobby(), pLobby );
                   CWindow* pLogin = pLobby->GetWindow( "MetaserverLoginWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pLogin, "LoginButton" ); } ) );
                   EXPECT_EQ( Narrow( pLogin->GetEditBox( CString( "LoginNameEditbox" ) )->GetUnwrappedText() ), "anna" );
                   EXPECT_EQ( TextOf( pLogin, "LoginResultText" ), Narrow( pLobby->Text( "The lobby is lost." ) ) );
                   EXPECT_FALSE( Shown( pLost, "OK_Button" ) );
                   Frames( 2 );
                   Shot( "lobby_18_login_after_the_loss" );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// A stored game of the player's own, opened again from "My games": the host
// game screen starts from the stored match, not from a scenario.
TEST_P( LobbyGameSetupTest, AStoredGameOpenedAgainIsSetUpAsItWasStored )
{
    EXPECT_EQ( Run( [ & ] {
                   ASSERT_NE( Menu(), nullptr );
                   Click( Menu()->GetMainWindow(), "MainMenuMetaserverButton" );
                   CMetaserverMainScreen* pLobby = Lobby();
                   ASSERT_NE( pLobby, nullptr );
                   LogIn( "anna", "anna secret" );
                   CWindow* pMain = pLobby->GetWindow( "MetaseverMainWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );

                   // The standard scenario three years on, the first two
                   // nations' computer players swapped, stored as the lobby
                   // stores a game its host sent.
                   // The test's own reading of the scenario names its objects
                   // in a session of its own.
                   GetSystemConfig()->SetThreadString( CString( "SessionName" ), CString( "StoredGameSession" ) );
                   TPlayerRepository& Players = Menu()->GetPlayerRepository();
                   std::vector<TPlayer*> Computers;
                   for ( const CList<TPlayer*>::CNode* pNode = Players.GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
                       if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER )
                           Computers.push_back( pNode->_Value );
                   ASSERT_GE( Computers.size(), 7u );
                   std::unique_ptr<Match> pStored( CMatchDocument::LoadFile( CString( "Scenario/standard.txt" ),
                                                                        &Menu()->GetMapRepository(), &Players ) );
                   ASSERT_NE( pStored, nullptr );
                   const int nScenarioYear = pStored->GetTurn().GetYear() + pStored->GetVisualStartYear();
                   std::vector<TParticipantRecord> Records;
                   const std::vector<TNation*>& Nations = pStored->GetMap()->GetNations();
                   for ( size_t i = 0; i < Nations.size(); ++i )
                       Records.emplace_back( Computers[i == 0 ? 1 : i == 1 ? 0 : i], Nations[i], nullptr, pStored->GetMap(),
                                             &Players );
                   pStored->BuildParticipants( Records );
                   pStored->GetTurn() = TPalandryTime( pStored->GetTurn().GetYear() + 3, 0 );
                   CBlob Data;
                   {
                       CWriter Writer( new CMemoryFile( &Data, true, FILE_MODE_BINARY ) );
                       pStored->GetDocument().Save( Writer );
                   }
                   // Read back as the lobby screen reads it: the same players
                   // for the same nations.
                   {
                       std::unique_ptr<Match> pRead = CMetaserverMainScreen::RebuildStoredMatch(
                           Data, &Menu()->GetMapRepository(), &Players, CString( "StoredGameSession" ) );
                       ASSERT_NE( pRead, nullptr );
                       ASSERT_EQ( pRead->GetParticipants().size(), Nations.size() );
                       for ( TParticipant* pParticipant : pRead->GetParticipants() )
                       {
                           if ( pParticipant->GetNation() == pRead->GetMap()->GetNations()[0] )
                           {
                               EXPECT_EQ( pParticipant->GetPlayer(), Computers[1] );
                           }
                       }
                       EXPECT_EQ( pRead->GetTurn().GetYear(), pStored->GetTurn().GetYear() );
                       EXPECT_EQ( CMetaserverMainScreen::RebuildStoredMatch( CBlob(), &Menu()->GetMapRepository(), &Players,
                                                                             CString( "StoredGameSession" ) ),
                                  nullptr );
                   }
                   {
                       CSqliteDatabase Database( ( _ServerFolder / "metaserver.db" ).string() );
                       ASSERT_TRUE( Database.Connect( CString( "metaserver" ) ) );
                       const CString nIdentity = Database
                                                     .Query( CString( "INSERT INTO created_palandry_games (name, creator, status, ladder,"
                                                                      " password, datetime) VALUES ('Old war', 'anna', 'SAVED', 1, '',"
                                                                      " '2026-12-01 10:00:00') RETURNING id" ) )
                                                     .GetField( 0, 0 );
                       Database.Query( CString( "INSERT INTO palandry_stored_games (id, games) VALUES ($1, $2)" ),
                                       { nIdentity.ToInt(), Data.ToBase64() } );
                       Database.Close();
                   }

                   Click( pMain, "MyGames" );
                   CMyGamesHandler* pMine = pLobby->GetMyGames();
                   ASSERT_NE( pMine, nullptr );
                   Click( pMine->GetWindow(), "RefreshOwnButton" );
                   ASSERT_TRUE( Until( [ & ] {
                       return pMine->GetRows().size() == 1 && pMine->GetRows()[0]->GetValue().GetName() == CString( "Old war" );
                   } ) );
                   Click( pMine->GetRows()[0]->GetButton() );
                   Click( pMine->GetWindow(), "StartButton" );
                   ASSERT_TRUE( Until( [ & ] { return pLobby->GetHostGameScreen() != nullptr; } ) )
                       << TextOf( pLobby->GetWindow( "ConnectionFailedWindow" ), "defalutTextBox" );
                   CHostGameScreen* pScreen = pLobby->GetHostGameScreen();
                   EXPECT_TRUE( pScreen->IsHost() );
                   CWindow* pHostWindow = pScreen->GetWindow( "HostGameWindow" );
                   const CString StoredYear( std::to_string( nScenarioYear + 3 ).c_str() );
                   ASSERT_TRUE( Until( [ & ] { return pHostWindow->GetTextBox( CString( "MapYearText" ) )->GetText() == StoredYear; } ) )
                       << Narrow( pHostWindow->GetTextBox( CString( "MapYearText" ) )->GetText() ) << " / " << Narrow( StoredYear );
                   // The nations keep their stored players, not the
                   // scenario's.
                   EXPECT_TRUE( Until( [ & ] {
                       return pScreen->GetNationPlayerName( 0 ) == Computers[1]->GetName() &&
                              pScreen->GetNationPlayerName( 1 ) == Computers[0]->GetName();
                   } ) ) << Narrow( pScreen->GetNationPlayerName( 0 ) ) << " / " << Narrow( pScreen->GetNationPlayerName( 1 ) );
                   Frames( 2 );
                   Shot( "lobby_16_stored_game_reopened" );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Databases, LobbyGameSetupTest, ::testing::Values( "sqlite" ),
                          []( const ::testing::TestParamInfo<const char*>& ) { return std::string( "SQLite" ); } );

// The chat window: the lines of the channel as the server sends them, the
// line typed into it sent on Enter, and the notices of the chat screen.
class LobbyChatWindowTest : public LobbyClientTest
{
};

TEST_P( LobbyChatWindowTest, TheChatWindowShowsTheChannelsLinesAndSendsWhatIsTyped )
{
    EXPECT_EQ( Run( [ & ] {
                   ASSERT_NE( Menu(), nullptr );
                   Click( Menu()->GetMainWindow(), "MainMenuMetaserverButton" );
                   CMetaserverMainScreen* pLobby = Lobby();
                   ASSERT_NE( pLobby, nullptr );
                   LogIn( "anna", "anna secret" );
                   CWindow* pMain = pLobby->GetWindow( "MetaseverMainWindow" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );
                   CRawLobbyClient& Bert = MakeBert();
                   Click( pMain, "ChannelsButton" );
                   CChannelHandler* pChannels = pLobby->GetChannelHandler();
                   ASSERT_NE( pChannels, nullptr );
                   CMetaserverChatHandler* pChat = pChannels->GetChatWindow();
                   ASSERT_NE( pChat, nullptr );
                   CWindow* pWindow = pChat->GetWindow();
                   ASSERT_NE( pWindow, nullptr );
                   auto Last = [ & ] {
                       const std::vector<CString> Lines = pChat->GetChatLines();
                       return Lines.empty() ? std::string() : Narrow( Lines.back() );
                   };

                   // Entering the channel: its name as the heading, a line
                   // saying so, the member list's heading beside it.
                   ASSERT_TRUE( Until( [ & ] { return pChannels->GetChannel() == CString( "Main" ); } ) );
                   EXPECT_EQ( TextOf( pWindow, "MetaChatWindowTextBox" ), "Main" );
                   EXPECT_EQ( TextOf( pWindow, "ChatListTextBox" ), Narrow( pLobby->GetGui()->Localise( "channelhandler", CString( "Channel Users" ) ) ) );
                   EXPECT_EQ( Last(), "Joined channel Main" );
                   EXPECT_TRUE( Shown( pWindow, "SendButton" ) );

                   // Another member comes: a line of its own, without "> ".
                   Bert.Post( new CJoinChannel( CString( "Main" ), Bert.nUserId, CString(), Bert.Name,
                                                Bert.ChannelHandler() ) );
                   ASSERT_TRUE( Until( [ & ] { return Last() == "bert joined the channel."; } ) ) << Last();

                   // A typed line goes out on Enter as it stands and comes
                   // back from the server like every other line.
                   TypeInto( pWindow, "ChatWindowEditBox", "Good morning" );
                   PressReturn();
                   EXPECT_TRUE( pWindow->GetEditBox( CString( "ChatWindowEditBox" ) )->GetUnwrappedText().IsEmpty() );
                   ASSERT_TRUE( Until( [ & ] { return Last() == "anna> Good morning"; } ) ) << Last();
                   ASSERT_TRUE( Until( [ & ] { return Bert.Has( "chat : anna> Good morning" ); } ) );
                   // An empty line is still sent; the box stays empty.
                   PressReturn();
                   ASSERT_TRUE( Until( [ & ] { return Last() == "anna> "; } ) ) << Last();
                   // A command the server does not know: its notice alone.
                   TypeInto( pWindow, "ChatWindowEditBox", "/dance" );
                   PressReturn();
                   ASSERT_TRUE( Until( [ & ] { return Last() == "Illegal Command!"; } ) ) << Last();
                   EXPECT_FALSE( Bert.HasPrefix( "chat : anna> /dance" ) );
                   Shot( "lobby_13_chat_window" );

                   // Many lines: the list scrolls to the newest.
                   for ( int i = 0; i < 40; ++i )
                       pChat->OnChatMessage( CStandardChatMessage( CString( "bert> line " ) + CString( i ), CString() ), false );
                   Frames( 1 );
                   auto* pList = pChat->GetChatList();
                   ASSERT_NE( pList, nullptr );
                   ASSERT_NE( pList->GetScrollBar(), nullptr );
                   auto BarShown = [ & ] { return pList->GetScrollBar()->GetRightButton()->GetSprite()->IsVisible(); };
                   EXPECT_TRUE( BarShown() );
                   const std::vector<CListOptionInterface*>& Hidden = pList->GetHiddenRows();
                   EXPECT_FALSE( Hidden.empty() );
                   EXPECT_EQ( std::find( Hidden.begin(), Hidden.end(), pList->GetItems().back() ), Hidden.end() );
                   Shot( "lobby_14_chat_scrolled" );

                   // Put away, a line waits in the hidden list; back in the
                   // chat it is there, and a member leaving is said.
                   Click( pWindow, "BackButton" );
                   ASSERT_TRUE( Until( [ & ] { return Shown( pMain, "ChannelsButton" ); } ) );
                   Bert.Post( new CMessage( CString( "Are you there?" ), Bert.nUserId, Bert.Name ) );
                   ASSERT_TRUE( Until( [ & ] { return Last() == "bert> Are you there?"; } ) ) << Last();
                   EXPECT_FALSE( BarShown() );
                   EXPECT_FALSE( Shown( pWindow, "SendButton" ) );
                   Click( pMain, "ChannelsButton" );
                   EXPECT_TRUE( Until( BarShown ) );
                   Bert.Post( new CJoinChannel( CString( "Diplomacy" ), Bert.nUserId, CString(), Bert.Name,
                                                Bert.ChannelHandler() ) );
                   ASSERT_TRUE( Until( [ & ] { return Last() == "bert left the channel."; } ) ) << Last();
                   const std::vector<CString> Members = pChannels->GetMembers();
                   EXPECT_EQ( std::find( Members.begin(), Members.end(), CString( "bert" ) ), Members.end() );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Databases, LobbyChatWindowTest, ::testing::Values( "sqlite" ),
                          []( const ::testing::TestParamInfo<const char*>& ) { return std::string( "SQLite" ); } );

} // namespace
