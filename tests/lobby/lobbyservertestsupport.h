/*
 * Runs a lobby server and its clients inside one gtest process and turns what each client hears
 * into text that a test can compare. The fixture builds the database, the listening session, the
 * outbox and the channels, then the application on top of them. A test connects clients, posts
 * requests and pumps. Replies reach the receivers nested in the client, which write to their
 * owner's Lines and record fields. Nothing moves between pumps, except while a client connects,
 * when a helper thread steps the server. Teardown runs the other way: clients first, then the
 * application, then its session.
 */
#pragma once

// A lobby server and its clients on loopback, all pumped from the test's
// thread: the server's database (SQLite or PostgreSQL), its listener
// session, its application with a clock the test moves, and clients whose
// receivers record every reply as a line of text.

#include "testports.h"
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/session.h"
#include "lobby/chatcommands.h"
#include "lobby/gamecommands.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/logincommands.h"
#include "lobby/metaserverapplication.h"
#include "lobby/usercommands.h"
#include "network/netendpoint.h"
#include "network/server.h"
#include "network/session.h"
#include "testdatabases.h"

using TLines = std::vector<std::string>;

// Copies the characters, so the result outlives Value and can be joined with + to literals and
// numbers.
inline std::string Text( const CString& Value )
{
    return Value.GetCharPtr();
}

inline int LobbyTestPort( int nOffset )
{
    return TestPortOf( TEST_PORTS_LOBBY, nOffset );
}

// Every receiver of the lobby client in one object: each reply becomes a
// line of Lines.
class CTestClient
{
public:
    // pFrom: the loopback address the client sends from (null: the
    // system's choice, 127.0.0.1).
    CTestClient( const std::string& SessionName, int nPort, const char* pFrom = nullptr )
        : _SessionName( SessionName.c_str() ),
          _Session( Description( _SessionName, nPort, pFrom ) ),
          _Login( *this, CID( 99, 1 ) ),
          _Notices( *this ),
          _Channels( *this ),
          _Chat( *this ),
          _OpenGames( *this, GAMELIST_HANDLER_ID, "open" ),
          _MyGames( *this, MYGAMES_HANDLER_ID, "mine" ),
          _Admin( *this, METASERVER_ADMIN_ID, "admin" ),
          _Ladder( *this, LADDER_HANDLER_ID, "ladder" ),
          _Announce( *this ),
          _Launch( *this )
    {
        // A lobby client never takes the server's place, and speaks to it
        // encrypted (a fresh key per test server).
        _Session.DisableHostTakeOver();
        // The callback accepts whichever key the server presents; with a new key for each test
        // server there is no earlier one to compare it with.
        _Session.GetServer()->RequireServerKey( []( const TServerKey& ) { return true; } );
        _Session.AddListener( &_Lost );
    }
    // _Lost is declared after _Session and so is destroyed before it; removing it here keeps the
    // session from holding a listener that is gone.
    ~CTestClient() { _Session.RemoveListener( &_Lost ); }
    // Static because it runs in the constructor's initialiser list, where _Session does not exist
    // yet; all it needs comes in as arguments.
    static CSessionInfo Description( const CString& SessionName, int nPort, const char* pFrom )
    {
        CSessionInfo Info( SessionName, CString( "127.0.0.1" ), nPort, CString( "Lobby" ), 0, SESSION_MODE_CLIENT,
                           CVersion( CString( "test" ) ) );
        if ( pFrom )
            Info.SetFromAddress( AddressFromText( CString( pFrom ) ) );
        return Info;
    }
    // Whether the server closed the connection.
    bool IsLost() const { return _Lost.bLost; }

    // The callers here pass an order fresh from new and keep no pointer to it.
    void Post( COrder* pOrder ) { _Session.PostOrder( pOrder ); }
    // Credentials for the requests after a login.
    void SetCredentials( const char* pName, const char* pPassword )
    {
        // Only stores the two; nothing is sent. A test that builds its own requests can read them
        // back from Name and Password.
        Name = CString( pName );
        Password = CString( pPassword );
    }
    // Names _Login as the receiver of the reply. The call returns before any result is known: the
    // "login ..." line appears in Lines only once the test pumps.
    void Login( const char* pName, const char* pPassword )
    {
        SetCredentials( pName, pPassword );
        Post( new CRequestLogin( Name, Password, CRef( &_Login ) ) );
    }
    void Login( const CString& LoginName, const CString& LoginPassword )
    {
        Name = LoginName;
        Password = LoginPassword;
        Post( new CRequestLogin( Name, Password, CRef( &_Login ) ) );
    }
    // A game's login with the ticket of a lobby login.
    void TicketLogin( const CString& LoginName, const CString& LoginTicket )
    {
        // Password keeps its earlier value, since only the ticket is sent. Name must be set before
        // the reply, because OnLoginName compares against it.
        Name = LoginName;
        Post( new CIngameLogin( LoginName, LoginTicket, CRef( &_Login ) ) );
    }
    // The receiver that waits for a channel's members.
    CRef ChannelHandler() { return CRef( &_Channels ); }
    // The swap leaves Lines empty, so a later Has sees only what arrived after this call. Without
    // it, a second wait for the same text would succeed at once on the old line.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Taken;
        Taken.swap( Lines );
        return Taken;
    }
    // Compares whole lines: "motd Welcome" matches, "motd" alone does not. Lines stay in place, so
    // asking again gives the same answer until Take.
    bool Has( const std::string& Line ) const
    {
        return std::find( Lines.begin(), Lines.end(), Line ) != Lines.end();
    }

    // Must stay ahead of _Session and the receivers: members are initialised in the order of
    // declaration, and all of those read this name while they are built.
    CString _SessionName;
    CSession _Session;
    CString Name;
    CString Password;
    // The login ticket of the last good login.
    CString Ticket;
    // Filled by every receiver below in the order the replies are handled, so a test can also
    // check which came first.
    std::vector<std::string> Lines;
    // Changed only by a login with result 1; a refused login leaves the id of the earlier one.
    unsigned int nUserId = 0;
    // Owns the records handed to OnAnnounceDone; they are deleted with the client unless a test
    // takes them out.
    std::vector<std::unique_ptr<CHostedGameRecord>> Announced;
    // Copies from the latest game list. The open games and the player's own share it, so whichever
    // list came last is the one found here.
    std::vector<CHostedGameRecord> Games;
    // The saved game last asked for with its data.
    CHostedGameRecord Saved;
    // Shared by the admin and ladder receivers: holds the latest list, the latest page, or the
    // single user last found.
    std::vector<CUserRecord> Users;

private:
    // Like the other receivers, it is tied to its client by the session name. The handler ids are
    // the same for every client, so the name is what tells two clients' receivers apart.
    struct CLogin : CLoginReceiver
    {
        CLogin( CTestClient& Client, const CID& Id ) : CLoginReceiver( Id, Client._SessionName ), _Client( Client ) {}
        void OnLoginResult( int nResult, unsigned int nUserId, int nUserType ) override
        {
            if ( nResult == 1 )
                _Client.nUserId = nUserId;
            // Result 1, type 2 and id 7 give "login 1 type 2 id". The number itself stays out, so
            // tests can compare the line without knowing which id the database gave.
            _Client.Lines.push_back( "login " + std::to_string( nResult ) + " type " + std::to_string( nUserType ) +
                                     ( nUserId ? " id" : " no id" ) );
        }
        void OnLoginTicket( const CString& Ticket ) override { _Client.Ticket = Ticket; }
        // Adds a line only when the server's name differs from the one sent: after a login as
        // "ann", the reply "anna" gives "name anna". Name then takes the new value, so the same
        // reply again adds nothing.
        void OnLoginName( const CString& Name ) override
        {
            if ( Name != _Client.Name )
                _Client.Lines.push_back( "name " + Text( Name ) );
            _Client.Name = Name;
        }
        CTestClient& _Client;
    };
    struct CNotices : CNoticeReceiver
    {
        explicit CNotices( CTestClient& Client ) : CNoticeReceiver( MOTD_HANDLER_ID, Client._SessionName ), _Client( Client ) {}
        void OnNotConnected() override { _Client.Lines.push_back( "notconnected" ); }
        void OnLoginEnded( int nReason ) override { _Client.Lines.push_back( "login ended " + std::to_string( nReason ) ); }
        // StartServer passes "Welcome" as the text, hence the line "motd Welcome" that LoggedIn
        // waits for as the sign of a finished login.
        void OnMotd( const CString& Motd ) override { _Client.Lines.push_back( "motd " + Text( Motd ) ); }
        CTestClient& _Client;
    };
    struct CChannels : CChannelReceiver
    {
        explicit CChannels( CTestClient& Client ) : CChannelReceiver( CHANNEL_HANDLER_ID, Client._SessionName ), _Client( Client ) {}
        // An open Main followed by a Secret with a password gives "channels Main Secret*"; an
        // empty list gives just "channels".
        void OnChannelList( const std::vector<CMetaserverChannel*>& Channels ) override
        {
            std::string Line = "channels";
            for ( const CMetaserverChannel* pChannel : Channels )
                Line += " " + Text( pChannel->GetName() ) + ( pChannel->HasPassword() ? "*" : "" );
            _Client.Lines.push_back( Line );
        }
        // Two members give "members Main: ann bob", an empty channel "members Main:" with no space
        // at the end.
        void OnChannelUserList( const std::vector<CString>& Users, const CString& Channel ) override
        {
            std::string Line = "members " + Text( Channel ) + ":";
            for ( const CString& User : Users )
                Line += " " + Text( User );
            _Client.Lines.push_back( Line );
        }
        void OnChatUsersChange( const CString& User, const CString& Channel, bool bJoined ) override
        {
            _Client.Lines.push_back( Text( User ) + ( bJoined ? " joined " : " left " ) + Text( Channel ) );
        }
        CTestClient& _Client;
    };
    struct CChat : CChatReceiver
    {
        explicit CChat( CTestClient& Client ) : CChatReceiver( MESSAGE_HANDLER_ID, Client._SessionName ), _Client( Client ) {}
        // Records only the kind and the text; sender and channel are not part of the line.
        void OnChatMessage( const CStandardChatMessage& Message, bool bNotice ) override
        {
            _Client.Lines.push_back( ( bNotice ? "notice " : "chat " ) + Text( Message.GetMessage() ) );
        }
        CTestClient& _Client;
    };
    // Used twice, for the open games and for the player's own; _pKind starts the list line, so the
    // two can be told apart.
    struct CGames : CGameListReceiver
    {
        CGames( CTestClient& Client, const CID& Id, const char* pKind )
            : CGameListReceiver( Id, Client._SessionName ), _Client( Client ), _pKind( pKind )
        {
        }
        void OnGameList( const std::vector<CHostedGameRecord*>& Games ) override
        {
            std::string Line = std::string( _pKind ) + " games";
            _Client.Games.clear();
            for ( const CHostedGameRecord* pGame : Games )
            {
                // Stored by value, so a test can read the records after this call, whatever
                // becomes of the pointers.
                _Client.Games.push_back( *pGame );
                Line += " " + Text( pGame->GetName() ) + ( pGame->HasPassword() ? "*" : "" );
            }
            _Client.Lines.push_back( Line );
        }
        void OnSavedGame( const CHostedGameRecord* pGame ) override
        {
            // Null means there is no such game; Saved then still holds the previous one, so a test
            // should check the line first.
            if ( !pGame )
            {
                _Client.Lines.push_back( "saved none" );
                return;
            }
            _Client.Saved = *pGame;
            // The number is the size of the game's data, or -1 when the record carries none, which
            // keeps missing data apart from data of size 0.
            _Client.Lines.push_back( "saved " + Text( pGame->GetName() ) + " " +
                                     std::to_string( pGame->GetGame() ? pGame->GetGame()->GetSize() : -1 ) );
        }
        CTestClient& _Client;
        const char* _pKind;
    };
    struct CUsers : CUserListReceiver
    {
        CUsers( CTestClient& Client, const CID& Id, const char* pKind )
            : CUserListReceiver( Id, Client._SessionName ), _Client( Client ), _pKind( pKind )
        {
        }
        void OnUserList( const std::vector<CUserRecord>& Users ) override
        {
            _Client.Users = Users;
            std::string Line = std::string( _pKind ) + " users";
            for ( const CUserRecord& User : Users )
                Line += " " + Text( User.GetName() );
            _Client.Lines.push_back( Line );
        }
        // Leaves two lines: the page line, such as "ladder page 0 of 3", then the "ladder users
        // ..." line from OnUserList, which also replaces Users with this page.
        void OnUserListPage( const std::vector<CUserRecord>& Users, int nPage, int nTotal ) override
        {
            _Client.Lines.push_back( std::string( _pKind ) + " page " + std::to_string( nPage ) + " of " +
                                     std::to_string( nTotal ) );
            OnUserList( Users );
        }
        void OnFindUserResponce( const CUserRecord& User ) override
        {
            _Client.Users = { User };
            _Client.Lines.push_back( std::string( _pKind ) + " found " + Text( User.GetName() ) + " status " +
                                     std::to_string( User.GetStatus() ) + " rank " + std::to_string( User.GetRank() ) );
        }
        CTestClient& _Client;
        const char* _pKind;
    };
    // One object serves as both receivers, so the results of announcing and of joining end up in
    // the same client.
    struct CAnnounced : CAnnounceReceiver, CJoinGameReceiver
    {
        explicit CAnnounced( CTestClient& Client ) : CAnnounceReceiver( METASERVER_SCREEN_ID, Client._SessionName ), _Client( Client ) {}
        void OnJoinGameResult( const CString& Creator, bool bJoined ) override
        {
            _Client.Lines.push_back( ( bJoined ? "joined " : "refused " ) + Text( Creator ) );
        }
        // Takes ownership of pGame. The name is read first, and the record then lives in
        // Announced.
        void OnAnnounceDone( CHostedGameRecord* pGame ) override
        {
            _Client.Lines.push_back( "announced " + Text( pGame->GetName() ) );
            _Client.Announced.emplace_back( pGame );
        }
        CTestClient& _Client;
    };
    struct CLaunched : CGameLaunchReceiver
    {
        explicit CLaunched( CTestClient& Client ) : CGameLaunchReceiver( HOSTGAME_SCREEN_ID, Client._SessionName ), _Client( Client ) {}
        void SendStartGame() override { _Client.Lines.push_back( "launched" ); }
        CTestClient& _Client;
    };

    struct CLost : CSessionListener
    {
        // Other codes are ignored. The flag is not cleared again, so IsLost stays true for the
        // rest of the client's life.
        void OnNetworkNotification( int nCode ) override
        {
            if ( nCode == NOTIFY_SERVER_LOST )
                bLost = true;
        }
        bool bLost = false;
    };

    // Declared after Lines and the record fields the receivers write to, so these objects are
    // destroyed before what they refer to.
    CLost _Lost;
    CLogin _Login;
    CNotices _Notices;
    CChannels _Channels;
    CChat _Chat;
    CGames _OpenGames;
    CGames _MyGames;
    CUsers _Admin;
    CUsers _Ladder;
    CAnnounced _Announce;
    CLaunched _Launch;
};

// Keeps the log's lines while it lives.
class CLogLines
{
public:
    CLogLines() { SetLogger( new CRecorder( *this ) ); }
    // The recorder refers to this object's mutex and lines, so it is replaced before they are
    // destroyed.
    ~CLogLines() { SetLogger( nullptr ); }
    // Finds Text anywhere within a line, unlike the client's Has, which wants the whole line.
    bool Has( const std::string& Text ) const
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        for ( const std::string& Line : _Lines )
            if ( Line.find( Text ) != std::string::npos )
                return true;
        return false;
    }
    // Look runs with the mutex held, so it must neither log nor call Has on this object: both lock
    // the same mutex, which is not recursive, and would block for good.
    void ForEach( const std::function<void( const std::string& )>& Look ) const
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        for ( const std::string& Line : _Lines )
            Look( Line );
    }

private:
    class CRecorder : public CLogger
    {
    public:
        explicit CRecorder( CLogLines& Owner ) : _Owner( Owner ) {}
        // Keeps the text alone. The lock is needed because log calls can come from other threads,
        // such as the one that steps the server in ConnectTo.
        void Log( uint32_t, const CString&, int, const CString& Text ) override
        {
            std::lock_guard<std::mutex> Lock( _Owner._Mutex );
            _Owner._Lines.emplace_back( Text.GetCharPtr() );
        }

    private:
        CLogLines& _Owner;
    };
    mutable std::mutex _Mutex;
    std::vector<std::string> _Lines;
};

// The server and its clients.
class LobbyServer : public ::testing::TestWithParam<CEngine>
{
protected:
    void SetUp() override
    {
        InitIDSessions();
        CNetEndpoint::InitializeNetwork();
        // SetUp runs for every test, but the prototypes stay registered for the process; looking
        // one up first keeps a second test from registering them all again.
        if ( !FindCommandPrototype( KW_chatmessage ) )
            RegisterCommandPrototypes();
        if ( !FindCommandPrototype( KW_requestlogin ) )
            RegisterLobbyCommandPrototypes();
        _pTest = GetParam().Make();
        // The tables must exist before StartServer hands this database to the application.
        _pTest->Get().CreateSchema();
        // Consecutive tests listen on different ports of this process's
        // block.
        _nPort = LobbyTestPort( s_nNextPort++ % 6 );
        _pSession = std::make_unique<CSession>( CString( "METASESSION" ), CString( "127.0.0.1" ),
                                                SESSION_MODE_LOBBY_LISTENER, _nPort, _nMaxPeers, 0, 0,
                                                CVersion( CString( "test" ) ) );
        // A failure here ends SetUp with _pApp still null. gtest then skips the test's body but
        // still calls TearDown, which checks for that.
        ASSERT_NE( _pSession->GetState(), SESSION_FAILED );
        // Made once and kept across RestartServer. It carries the same session name as the
        // listener, which is also the name a restarted session gets.
        _pOutbox = std::make_unique<CSessionOutbox>( CString( "METASESSION" ) );
        CChannelList Channels;
        Channels.AddChannel( new CMetaserverChannel( CString( "Main" ), 1, false ) );
        {
            CChannelList Secret;
            // The file form is the only way a channel gets a password.
            const auto Path = std::filesystem::temp_directory_path() / UniqueName( "palandry_channels_" );
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before ReadFile opens it.
            std::ofstream( Path ) << "channellist = { channel = { name = \"Secret\" password = \"sesame\" } }";
            Secret.ReadFile( CString( Path.c_str() ) );
            std::filesystem::remove( Path );
            // Adds the pointers, not copies; the loop after this block copies each channel and
            // deletes the original.
            for ( CMetaserverChannel* pChannel : Secret.GetChannels() )
                Channels.AddChannel( pChannel );
        }
        for ( CMetaserverChannel* pChannel : Channels.GetChannels() )
        {
            // Kept by value as a template, from which StartServer builds new channels at each
            // start.
            _Channels.push_back( *pChannel );
            delete pChannel;
        }
        StartServer();
    }
    // The application over the session, as the server program makes it:
    // its frequent writes over a connection of their own.
    void StartServer()
    {
        // Each start gets channel objects of its own, so whatever one server did to its channels
        // does not carry over to the next.
        CChannelList Channels;
        for ( const CMetaserverChannel& Channel : _Channels )
            Channels.AddChannel( new CMetaserverChannel( Channel ) );
        // The clock returns _fNow, so the application's time stands still until a test changes
        // that field, however long pumping takes.
        _pApp = std::make_unique<CMetaserverApplication>( Channels, _pTest->Get(), *_pOutbox, CString( "Welcome" ),
                                                          [ this ] { return _fNow; } );
        _pApp->SetConsole( nullptr );
        // Cheap hashing keeps logins quick. Account hashes with the same strength; a test that
        // wants a slow check adds its account with a stronger one.
        _pApp->SetPasswordStrength( CPasswordStrength::Minimum() );
        _pApp->SetWriterDatabase( _pTest->MakeConnection() );
        ASSERT_TRUE( _pApp->Start() );
        // Comes last: the settings above are made before Start, and the session is attached only
        // if Start succeeded, as the assertion returns otherwise.
        _pApp->AttachSession( *_pSession );
    }
    // The server stops (everyone logged out) and starts again on the same
    // database and port; every connection is lost.
    void RestartServer()
    {
        // The application goes first because it is attached to the session.
        _pApp.reset();
        // The old listener must be gone before the new one is built. Assigning the new session
        // directly would construct it while the old one still held the port.
        _pSession.reset();
        _pSession = std::make_unique<CSession>( CString( "METASESSION" ), CString( "127.0.0.1" ),
                                                SESSION_MODE_LOBBY_LISTENER, _nPort, _nMaxPeers, 0, 0,
                                                CVersion( CString( "test" ) ) );
        ASSERT_NE( _pSession->GetState(), SESSION_FAILED );
        StartServer();
    }
    void TearDown() override
    {
        // Clients go while the server still exists, so the steps below can handle their leaving.
        _Clients.clear();
        // A set-up that stopped early (the port was taken by another program)
        // has no server to step.
        if ( !_pApp )
            return;
        // Lets the server hear the clients go.
        for ( int nStep = 0; nStep < 20; ++nStep )
            _pApp->Step();
        _pApp.reset();
        _pSession.reset();
    }

    // Writes straight to the store, so no client or registration request is needed. Call it before
    // logging in under the name.
    void Account( const char* pName, const char* pPassword, const char* pType = USER_TYPE_NORMAL )
    {
        _pApp->GetStore().AddAccount( CString( pName ), HashPassword( CString( pPassword ), CPasswordStrength::Minimum() ),
                                      CString( pType ) );
    }

    // pFrom: the loopback address the client sends from (null: 127.0.0.1).
    CTestClient& Connect( const char* pFrom = nullptr )
    {
        return ConnectTo( "LobbyClient" + std::to_string( s_nNextClient++ ), _nPort, pFrom );
    }
    // A client of the name connected to the port (the server's, or one that
    // leads to it), the server stepped while the connection is made.
    CTestClient& ConnectTo( const std::string& Name, int nPort, const char* pFrom = nullptr )
    {
        // The vector holds pointers, so the reference returned here stays valid when later clients
        // make it grow.
        _Clients.push_back( std::make_unique<CTestClient>( Name, nPort, pFrom ) );
        CTestClient& Client = *_Clients.back();
        std::atomic<bool> bStop{ false };
        // Connect waits for the server's answers, and this thread is busy waiting, so another one
        // has to step the server meanwhile.
        std::thread Server( [ & ] {
            while ( !bStop )
            {
                _pApp->Step();
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
        const bool bConnected = Client._Session.Connect();
        if ( bConnected && Client._Session.GetState() == SESSION_SYNCHRONISING )
            Client._Session.Synchronize();
        bStop = true;
        // Joined before returning, so that the server is not stepped by this thread and by a later
        // Pump at the same time.
        Server.join();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
        // return a reference. A failed connection is reported and the client is still returned.
        EXPECT_TRUE( bConnected );
        return Client;
    }
    CTestClient& LoggedIn( const char* pName, const char* pPassword, const char* pFrom = nullptr )
    {
        CTestClient& Client = Connect( pFrom );
        Client.Login( pName, pPassword );
        EXPECT_TRUE( Pump( [ & ] { return Client.Has( "motd Welcome" ); } ) ) << pName;
        // Drops the lines of the login itself, so the test starts with an empty record.
        Client.Take();
        return Client;
    }

    // Steps the server and updates the clients until the condition holds.
    bool Pump( const std::function<bool()>& Done, double fSeconds = 5.0 )
    {
        // Measured in real time, not by _fNow, so moving the application's clock neither shortens
        // nor extends the wait.
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        while ( std::chrono::steady_clock::now() < End )
        {
            _pApp->Step();
            for ( auto& pClient : _Clients )
                pClient->_Session.Update();
            // Asked after each round, so at least one round runs even if the condition already
            // held. With fSeconds at 0 the loop is not entered and the result is false.
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        return false;
    }
    // Steps for a while so that anything under way arrives.
    void Settle( double fSeconds = 0.15 )
    {
        // The condition is never met, so the full time is used; the false result means nothing
        // here.
        Pump( [] { return false; }, fSeconds );
    }
    // RestartServer replaces the application, so a reference kept from before it must not be used
    // afterwards.
    CMetaserverApplication& App() { return *_pApp; }

    // Connections the listener takes; a test of crowds sets more before
    // its set-up.
    int _nMaxPeers = 64;
    // Counts set-ups across all tests of the process. The port offset is the remainder by 6:
    // counts 0 to 5 give offsets 0 to 5, and the seventh set-up, at count 6, returns to 0.
    static inline int s_nNextPort = 0;
    // Not reset between tests, so each Connect in the process gets a session name of its own, such
    // as LobbyClient0 and then LobbyClient1.
    static inline int s_nNextClient = 0;
    // Declared ahead of the application that refers to it, so the database is destroyed after it;
    // RestartServer leaves it alone, which is how accounts survive a restart.
    std::unique_ptr<CTestDatabase> _pTest;
    int _nPort = 0;
    std::unique_ptr<CSession> _pSession;
    std::unique_ptr<CSessionOutbox> _pOutbox;
    std::vector<CMetaserverChannel> _Channels;
    double _fNow = 1000.0;
    std::unique_ptr<CMetaserverApplication> _pApp;
    std::vector<std::unique_ptr<CTestClient>> _Clients;
};
