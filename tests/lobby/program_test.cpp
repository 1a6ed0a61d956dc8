/*
 * Runs the lobby server as a process of its own and judges it from outside: by exit code, output,
 * database, key and log files, and by what a client inside the test hears. Tests that need an
 * account first run the program with --add-account, the password given as a line of input, and
 * wait for that run to end before serving from the same folder. Clients connect only once the
 * output says that the server listens. Log files are read after SIGTERM and Wait, when the process
 * writes no more. Processes of one test share its folder, so their order matters.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "lobbyserverprocess.h"
#include "lobbyservertestsupport.h"

#include <cstring>

#include "foundation/utf8.h"

namespace
{

// Gives each test a temporary folder of its own, holding copies of the two server data files. The
// processes leave their database, key and logs there too, so nothing carries over from one test to
// the next.
class LobbyProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _Folder = std::filesystem::temp_directory_path() / UniqueName( "palandry_lobby_program_" );
        // The folder has to exist before the copies below, because copy_file does not create
        // missing parent folders.
        std::filesystem::create_directories( _Folder );
        for ( const char* pFile : { "motd.txt", "channels.txt" } )
            std::filesystem::copy_file( std::filesystem::path( PALANDRY_DATA_DIR ) / "server" / pFile, _Folder / pFile );
    }
    // Runs after the test body has returned, so server processes and database objects local to the
    // body are already destroyed when their folder goes.
    void TearDown() override { std::filesystem::remove_all( _Folder ); }

    std::filesystem::path _Folder;
};
}

TEST_F( LobbyProgram, StartsServesAndStopsOnASignal )
{
    {
        // The inner scope finishes this run before the database is opened below. The options
        // create the tables and the account in one go, so the server started later in this test
        // needs no --create-schema.
        CServerProcess AddAccount( _Folder, { "--create-schema", "--password-strength", "minimum", "--add-account",
                                              "anna", "--type", "admin" },
                                   "first secret\n" );
        EXPECT_EQ( AddAccount.Wait( 20 ), 0 ) << AddAccount.Output();
        // The password never reaches the output, nor the database in clear.
        EXPECT_EQ( AddAccount.Output().find( "first secret" ), std::string::npos );
    }
    {
        // This database object lives only in its own scope, so the test has let go of it before
        // the server starts on the same file.
        CSqliteDatabase Database( ( _Folder / "metaserver.db" ).string() );
        ASSERT_TRUE( Database.Connect( CString( "metaserver" ) ) );
        const std::string Hash = Text( Database.Query( "SELECT password FROM users" ).GetField( 0, 0 ) );
        // rfind with position 0 can match only at the very start, so this is a test for the prefix
        // and not for the text somewhere inside.
        EXPECT_EQ( Hash.rfind( "$argon2id$", 0 ), 0u );
        EXPECT_TRUE( VerifyPassword( Hash, CString( "first secret" ) ) );
        // Whoever the database still lists as present is not, once the
        // server starts.
        Database.Query( "UPDATE users SET idletime = 1" );
    }

    const int nPort = LobbyTestPort( 5 );
    CServerProcess Server( _Folder, { "--bind", "127.0.0.1", "--port", std::to_string( nPort ), "--version", "test",
                                      "--password-strength", "minimum" } );
    // An ASSERT and not an EXPECT: the steps below talk to a running server, and going on without
    // one would only add misleading failures.
    ASSERT_TRUE( Server.WaitForOutput( "Listening on 127.0.0.1", 20 ) ) << Server.Output();
    EXPECT_NE( Server.Output().find( "3 channels read from channels.txt" ), std::string::npos );
    {
        CSqliteDatabase Database( ( _Folder / "metaserver.db" ).string() );
        ASSERT_TRUE( Database.Connect( CString( "metaserver" ) ) );
        // The row was set to 1 above while no server ran, so a 0 here can only come from the start
        // of this server.
        EXPECT_EQ( Text( Database.Query( "SELECT idletime FROM users" ).GetField( 0, 0 ) ), "0" );
    }

    InitIDSessions();
    CNetEndpoint::InitializeNetwork();
    // Several tests here need the prototypes and may run in one test program, so looking up one
    // command first keeps them from being registered twice.
    if ( !FindCommandPrototype( KW_requestlogin ) )
        RegisterLobbyCommandPrototypes();
    {
        CTestClient Client( "ProgramClient", nPort );
        ASSERT_TRUE( Client._Session.Connect() );
        Client.Login( "anna", "first secret" );
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
        // The client lives in this thread and moves on only through Update, so the loop has to
        // pump it while it waits. The account was added with --type admin, which reaches the
        // client as type 2; an account added without a type shows up as type 0 in a later test.
        while ( !Client.Has( "login 1 type 2 id" ) && std::chrono::steady_clock::now() < End )
        {
            Client._Session.Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
        }
        EXPECT_TRUE( Client.Has( "login 1 type 2 id" ) );
        // The text ends at the colon because the client's port follows it and differs from run to
        // run.
        EXPECT_TRUE( Server.WaitForOutput( "User anna logged in from 127.0.0.1:", 5 ) );
        // The signal is sent while the client is still connected and logged in. That is what makes
        // the server log anna out itself and write the line checked below.
        Server.Signal( SIGTERM );
        EXPECT_EQ( Server.Wait( 10 ), 0 );
    }
    // Taken after Wait, so the lines written during the shutdown are included.
    const std::string Output = Server.Output();
    EXPECT_NE( Output.find( "User anna logged out: the server stops" ), std::string::npos ) << Output;
    EXPECT_EQ( Output.find( "first secret" ), std::string::npos );
}

TEST_F( LobbyProgram, AnUnreachablePostgreSqlEndsItAfterAWait )
{
    UseTestPostgres();
    // The child inherits the environment as it is when it starts, so this has to come before the
    // process is made. The last argument replaces a PGHOST that is set already, and a value that
    // begins with a slash makes libpq look for a Unix socket in that folder.
    setenv( "PGHOST", "/nonexistent/socket/folder", 1 );
    const auto Start = std::chrono::steady_clock::now();
    CServerProcess Server( _Folder, { "--database", "postgresql", "--bind", "127.0.0.1", "--port",
                                      std::to_string( LobbyTestPort( 4 ) ) } );
    const int nExit = Server.Wait( 20 );
    // The override of PGHOST holds for the whole test program, not just for the child. This call
    // therefore comes straight after the wait, before the checks and before other tests use
    // PostgreSQL.
    UseTestPostgres();
    EXPECT_NE( nExit, 0 );
    EXPECT_NE( nExit, -1 );
    // A lower bound: the program has to hold out for about two seconds before it gives up, rather
    // than end at the first refused connection. Start was taken before the process was made, so
    // its starting time counts as well.
    EXPECT_GE( std::chrono::steady_clock::now() - Start, std::chrono::milliseconds( 1900 ) );
    EXPECT_NE( Server.Output().find( "Database connection Failed! Exiting." ), std::string::npos ) << Server.Output();
}

TEST_F( LobbyProgram, ListensOnEveryAddressUnlessBoundAndSaysWhichWithItsKey )
{
    {
        // This run creates the tables, since neither server below is started with --create-schema.
        CServerProcess Add( _Folder, { "--create-schema", "--password-strength", "minimum", "--add-account", "anna" },
                            "first secret\n" );
        ASSERT_EQ( Add.Wait( 20 ), 0 ) << Add.Output();
    }
    const int nPort = LobbyTestPort( 7 );
    // Whether another socket may still take the port on 127.0.0.2: not
    // when the server holds it on every address.
    auto FreeOn127002 = [ & ] {
        // A datagram socket, because only a UDP socket competes with the server for its UDP port;
        // a TCP socket could bind the same number regardless.
        const int nSocket = ::socket( AF_INET, SOCK_DGRAM, 0 );
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons( std::uint16_t( nPort ) );
        Address.sin_addr.s_addr = htonl( 0x7F000002 );
        // The outcome is kept before the socket is closed. A successful probe must give the port
        // back, or it would go on holding it after the check.
        const bool bFree = ::bind( nSocket, reinterpret_cast<sockaddr*>( &Address ), sizeof( Address ) ) == 0;
        ::close( nSocket );
        return bFree;
    };
    // The number each process takes among those of its database: two that
    // differ only by their address take different ones.
    auto NumberOf = []( const std::string& Output ) {
        // "Server number " is 14 characters long, so the number starts at nAt + 14 and runs to the
        // next blank. With nAt at 100 and the blank at 115, the length is 115 - 100 - 14 = 1
        // digit. Output without the phrase gives an empty string, which the first server's check
        // rejects.
        const size_t nAt = Output.find( "Server number " );
        return nAt == std::string::npos ? std::string() : Output.substr( nAt + 14, Output.find( ' ', nAt + 14 ) - nAt - 14 );
    };
    std::string Key, Number;
    {
        CServerProcess Server( _Folder, { "--port", std::to_string( nPort ), "--password-strength", "minimum" } );
        ASSERT_TRUE( Server.WaitForOutput( "Listening on every address (0.0.0.0) port " + std::to_string( nPort ), 20 ) )
            << Server.Output();
        EXPECT_FALSE( FreeOn127002() );
        // The key its clients will remember, made at the first start and
        // kept for the owner alone.
        const std::string Output = Server.Output();
        const size_t nAt = Output.find( "The lobby's key (lobby.key): " );
        // Has to stop the test when the phrase is missing: npos + 29 would wrap round to 28, and
        // the key would be cut from unrelated text.
        ASSERT_NE( nAt, std::string::npos ) << Output;
        // The phrase searched for is 29 characters long with its closing blank, and the key
        // follows as 64 characters.
        Key = Output.substr( nAt + 29, 64 );
        EXPECT_TRUE( ServerKeyFromText( Key ) ) << Key;
        // Masking with perms::all leaves the nine read, write and execute bits, so the comparison
        // demands exactly 0600: a bit for group or others fails it, and so does a missing owner
        // bit.
        EXPECT_EQ( std::filesystem::status( _Folder / "lobby.key" ).permissions() & std::filesystem::perms::all,
                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write );
        Number = NumberOf( Output );
        EXPECT_FALSE( Number.empty() ) << Output;
        // The first server has to be gone before the second one starts, as both use the same port,
        // database and key file.
        Server.Stop();
    }
    {
        // The name is given here and the address is expected in the output, so this also covers
        // the resolving of localhost to 127.0.0.1.
        CServerProcess Server( _Folder, { "--bind", "localhost", "--port", std::to_string( nPort ), "--password-strength",
                                          "minimum" } );
        ASSERT_TRUE( Server.WaitForOutput( "Listening on 127.0.0.1 port " + std::to_string( nPort ), 20 ) )
            << Server.Output();
        EXPECT_TRUE( FreeOn127002() );
        // Key still holds the text printed by the first server, so this holds only if the second
        // one read lobby.key instead of making a new key.
        EXPECT_NE( Server.Output().find( "The lobby's key (lobby.key): " + Key ), std::string::npos ) << "the same key";
        EXPECT_NE( NumberOf( Server.Output() ), Number ) << Server.Output();
        Server.Stop();
    }
}

TEST_F( LobbyProgram, RefusesUnknownOptions )
{
    // Each pair is passed alone, so one bad option is enough to end the program. Besides the
    // unknown --colour, these are known options with values out of range, of the wrong kind or not
    // on offer.
    const char* const Wrong[][ 2 ] = { { "--port", "0" }, { "--database", "mysql:x" }, { "--password-strength", "weak" },
                                       { "--colour", "red" }, { "--max-per-address", "0" }, { "--chat-per-second", "x" },
                                       { "--admission-seconds", "-1" }, { "--server-number", "0" } };
    for ( const auto& Option : Wrong )
    {
        CServerProcess Server( _Folder, { Option[ 0 ], Option[ 1 ] } );
        // Exit code 2 stands for input the program refuses, as with the short password further
        // down. Failures met while working, such as a missing file or missing tables, end with 1.
        // The time limit also shows that the program did not go on to serve.
        EXPECT_EQ( Server.Wait( 10 ), 2 ) << Option[ 0 ];
    }
}

TEST_F( LobbyProgram, AccountsInUtf8AndOneLineErrorsAndALogFile )
{
    {
        CServerProcess Add( _Folder, { "--create-schema", "--password-strength", "minimum", "--add-account", "jürgen" },
                            "pässword\n" );
        EXPECT_EQ( Add.Wait( 20 ), 0 ) << Add.Output();
        // Runs without --create-schema on the tables the first run made. The output is compared
        // whole, so a second line next to the message would fail the test.
        CServerProcess Again( _Folder, { "--password-strength", "minimum", "--add-account", "jürgen" }, "other\n" );
        EXPECT_EQ( Again.Wait( 20 ), 1 );
        EXPECT_EQ( Again.Output(), "An account named jürgen exists already.\n" );
    }
    {
        CSqliteDatabase Database( ( _Folder / "metaserver.db" ).string() );
        ASSERT_TRUE( Database.Connect( CString( "metaserver" ) ) );
        CLobbyStore Store( Database );
        // strlen counts bytes, as FromUtf8 needs: "jürgen" has six letters but seven bytes,
        // because ü takes two in UTF-8.
        const std::optional<CLoginRow> Row = Store.FindLogin( FromUtf8( "jürgen", std::strlen( "jürgen" ) ) );
        // Row is dereferenced on the next line, so an account that was not found has to stop the
        // test here.
        ASSERT_TRUE( Row );
        EXPECT_TRUE( VerifyPassword( Row->PasswordHash, FromUtf8( "pässword", std::strlen( "pässword" ) ) ) );
    }
    {
        CServerProcess Missing( _Folder, { "--channels", "nowhere.txt", "--port", std::to_string( LobbyTestPort( 5 ) ) } );
        EXPECT_EQ( Missing.Wait( 20 ), 1 );
        EXPECT_EQ( Missing.Output(), "Cannot read nowhere.txt: no such file.\n" );
    }
    // The server's own lines reach its console and its log file.
    CServerProcess Server( _Folder, { "--bind", "127.0.0.1", "--port", std::to_string( LobbyTestPort( 5 ) ), "--log",
                                      "server.log", "--password-strength", "minimum", "--version", "test" } );
    ASSERT_TRUE( Server.WaitForOutput( "Listening on 127.0.0.1", 20 ) ) << Server.Output();
    InitIDSessions();
    CNetEndpoint::InitializeNetwork();
    if ( !FindCommandPrototype( KW_requestlogin ) )
        RegisterLobbyCommandPrototypes();
    {
        CTestClient Client( "LogClient", LobbyTestPort( 5 ) );
        ASSERT_TRUE( Client._Session.Connect() );
        Client.Login( FromUtf8( "jürgen", std::strlen( "jürgen" ) ), FromUtf8( "pässword", std::strlen( "pässword" ) ) );
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
        // Looks at the start of each line only, and leaves the account type open. The blank after
        // the 1 keeps a longer number from matching.
        auto LoggedIn = [ & ] {
            return std::any_of( Client.Lines.begin(), Client.Lines.end(),
                                []( const std::string& Line ) { return Line.rfind( "login 1 ", 0 ) == 0; } );
        };
        while ( !LoggedIn() && std::chrono::steady_clock::now() < End )
        {
            Client._Session.Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
        }
        ASSERT_TRUE( LoggedIn() ) << Server.Output();
    }
    Server.Signal( SIGTERM );
    EXPECT_EQ( Server.Wait( 10 ), 0 );
    // The log was named without a path and is looked for in the test's folder, so relative names
    // count from there. The server has exited by now, so the file is complete.
    std::ifstream File( _Folder / "server.log" );
    std::stringstream Log;
    Log << File.rdbuf();
    EXPECT_NE( Log.str().find( "User jürgen logged in from 127.0.0.1:" ), std::string::npos ) << Log.str();
    // The "]: " pins the message directly behind the prefix of a console line, so a name shown
    // somewhere else in the output would not do.
    EXPECT_NE( Server.Output().find( "]: User jürgen logged in from" ), std::string::npos ) << Server.Output();
}

TEST_F( LobbyProgram, AnEmptyDatabaseIsToldPlainlyAndEveryStartLogsWithTheTime )
{
    {
        // "long enough" has 11 characters and passes the minimum of 8 that holds by default, so
        // the missing tables are the only thing left to complain about.
        CServerProcess Add( _Folder, { "--add-account", "anna" }, "long enough\n" );
        EXPECT_EQ( Add.Wait( 20 ), 1 );
        EXPECT_EQ( Add.Output(), "The database has no lobby tables yet: create them first with --create-schema.\n" );
        CServerProcess Serve( _Folder, { "--bind", "127.0.0.1", "--port", std::to_string( LobbyTestPort( 5 ) ) } );
        // Serving without tables ends the program as well, but with advice that differs from that
        // for --add-account. The text is searched for and not compared whole, as other lines may
        // stand around it.
        EXPECT_EQ( Serve.Wait( 20 ), 1 );
        EXPECT_NE( Serve.Output().find( "The database has no lobby tables yet: start the server once with --create-schema." ),
                   std::string::npos )
            << Serve.Output();
    }
    {
        // "short" has 5 characters, and --password-strength is left out here, so the default
        // minimum of 8 applies. With --create-schema given, missing tables cannot be the reason
        // for the refusal.
        CServerProcess Short( _Folder, { "--create-schema", "--add-account", "anna" }, "short\n" );
        EXPECT_EQ( Short.Wait( 20 ), 2 );
        EXPECT_EQ( Short.Output(), "A password has at least 8 characters.\n" );
    }
    // Started as the manual says, with --create-schema: the log file has
    // the start, each line stamped with the date and time.
    CServerProcess Server( _Folder, { "--create-schema", "--bind", "127.0.0.1", "--port",
                                      std::to_string( LobbyTestPort( 5 ) ), "--version", "test" } );
    ASSERT_TRUE( Server.WaitForOutput( "Listening on 127.0.0.1", 20 ) ) << Server.Output();
    Server.Signal( SIGTERM );
    EXPECT_EQ( Server.Wait( 10 ), 0 );
    // No --log was given, so this is the log's default name.
    std::ifstream File( _Folder / "metaserver.log" );
    std::string Line;
    int nLines = 0;
    while ( std::getline( File, Line ) )
    {
        ++nLines;
        // "2026-12-15 09:45:17 Metaserver[...]: ..."
        ASSERT_GT( Line.size(), 20u ) << Line;
        // The stamp has fixed places: the date fills 0 to 9, a blank stands at 10, the hour at 11
        // and 12, a colon at 13, and the blank that ends the stamp at 19. The size check above
        // makes these indexes valid, and the cast is there because isdigit is undefined for
        // negative values.
        EXPECT_TRUE( std::isdigit( static_cast<unsigned char>( Line[ 0 ] ) ) && Line[ 4 ] == '-' && Line[ 10 ] == ' ' &&
                     Line[ 13 ] == ':' && Line[ 19 ] == ' ' )
            << Line;
    }
    // Without this, a missing or empty log would pass, since the loop above would then check
    // nothing.
    EXPECT_GE( nLines, 3 );
}

TEST_F( LobbyProgram, ItsLogSaysWhatHappenedOnceAndNoNameForgesALine )
{
    {
        CServerProcess Add( _Folder, { "--create-schema", "--password-strength", "minimum", "--add-account", "anna" },
                            "long enough\n" );
        EXPECT_EQ( Add.Wait( 20 ), 0 ) << Add.Output();
        EXPECT_EQ( Add.Output(), "Account anna added.\n" );
    }
    const int nPort = LobbyTestPort( 5 );
    CServerProcess Server( _Folder, { "--create-schema", "--bind", "127.0.0.1", "--port", std::to_string( nPort ),
                                      "--password-strength", "minimum", "--version", "test" } );
    ASSERT_TRUE( Server.WaitForOutput( "Listening on 127.0.0.1", 20 ) ) << Server.Output();
    InitIDSessions();
    CNetEndpoint::InitializeNetwork();
    if ( !FindCommandPrototype( KW_requestlogin ) )
        RegisterLobbyCommandPrototypes();
    // Names that would read as others' if each character were cut to a
    // byte: they are logged as they are, and their marks as escapes.
    const std::vector<std::pair<std::string, std::string>> Lookalikes = {
        { "\xc5\xb2\xc5\xaf\xc5\xaf\xc5\xb4", "\xc5\xb2\xc5\xaf\xc5\xaf\xc5\xb4" },
        { "u\xe2\x80\xaetoor", "u\\u{202e}toor" },
        { "root\xc4\x80", "root\xc4\x80" } };
    {
        CTestClient Forger( "ForgerClient", nPort );
        ASSERT_TRUE( Forger._Session.Connect() );
        for ( const auto& [ Name, Logged ] : Lookalikes )
        {
            Forger.Login( FromUtf8( Name.data(), Name.size() ), CString( "guess" ) );
            // The closing " from" pins the end of the name, so a name logged with something cut
            // off or added would not match.
            const std::string Expected = "Failed login of " + Logged + " from";
            const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 30 );
            // Waits on the server's output and not on an answer to the client, since the logged
            // line is what counts here. Each name gets its own 30 seconds and is logged before the
            // next one is tried.
            while ( Server.Output().find( Expected ) == std::string::npos && std::chrono::steady_clock::now() < End )
            {
                Forger._Session.Update();
                std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
            }
            EXPECT_NE( Server.Output().find( Expected ), std::string::npos ) << Expected << "\n" << Server.Output();
        }
        // The look-alike names were tried without the plain one, so this line could appear only if
        // one of them had been shortened to root.
        EXPECT_EQ( Server.Output().find( "Failed login of root from" ), std::string::npos ) << Server.Output();
    }
    {
        // A name that would start a forged line, and a flood of ticket
        // logins, each of a name of its own.
        CTestClient Flood( "FloodClient", nPort );
        ASSERT_TRUE( Flood._Session.Connect() );
        // The carriage return would move a terminal back to the start of the line, and the escape
        // sequence would erase it, leaving only the forged text in view.
        Flood.Login( "x\r2099-01-01 00:00:01 Metaserver: User root logged in\x1b[2K", "guess" );
        for ( int i = 0; i < 400; ++i )
        {
            // Two letters count in base 26: 0 gives "qaa", 27 gives "qbb" and 399 gives "qpj", as
            // 399 is 15 * 26 + 9. The 400 names are distinct, so a limit kept for each name would
            // not hold the flood back.
            const std::string Name = { 'q', char( 'a' + i / 26 % 26 ), char( 'a' + i % 26 ) };
            Flood.TicketLogin( CString( Name.c_str() ), CString( "0123456789abcdef" ) );
        }
        CTestClient Anna( "AnnaClient", nPort );
        ASSERT_TRUE( Anna._Session.Connect() );
        Anna.Login( "anna", "long enough" );
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 60 );
        while ( !Anna.Has( "login 1 type 0 id" ) && std::chrono::steady_clock::now() < End )
        {
            // Both sessions are pumped, so the flood keeps going while anna logs in; her login has
            // to get through in spite of it.
            Flood._Session.Update();
            Anna._Session.Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
        }
        ASSERT_TRUE( Anna.Has( "login 1 type 0 id" ) );
        // Her game takes the login over.
        CTestClient Game( "GameClient", nPort );
        ASSERT_TRUE( Game._Session.Connect() );
        // A second connection logs in with the name and ticket held by anna's client, without a
        // password. Her first session is still open and is pumped below, so the server has to move
        // the login between two live connections.
        Game.TicketLogin( Anna.Name, Anna.Ticket );
        const auto Moved = std::chrono::steady_clock::now() + std::chrono::seconds( 20 );
        while ( !Game.Has( "login 1 type 0 id" ) && std::chrono::steady_clock::now() < Moved )
        {
            Game._Session.Update();
            Anna._Session.Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
        }
        EXPECT_TRUE( Server.WaitForOutput( "User anna moved its login to its game at 127.0.0.1:", 20 ) ) << Server.Output();
    }
    Server.Signal( SIGTERM );
    EXPECT_EQ( Server.Wait( 20 ), 0 );

    std::ifstream File( _Folder / "metaserver.log" );
    std::string Line;
    int nCreated = 0, nTickets = 0;
    bool bAdded = false, bEscaped = false, bSummed = false;
    while ( std::getline( File, Line ) )
    {
        EXPECT_EQ( Line.rfind( "2099", 0 ), std::string::npos ) << Line;
        // getline splits at line feeds only, so a raw carriage return would stay inside a line and
        // escape the check above. Here it is looked for directly, together with the escape
        // character.
        EXPECT_EQ( Line.find_first_of( "\r\x1b" ), std::string::npos ) << Line;
        // The comparison adds 1 or 0, so this counts lines. Both runs were given --create-schema
        // and write to this one log, but only the first had tables to create.
        nCreated += Line.find( "Created the tables that were missing: users," ) != std::string::npos;
        bAdded |= Line.find( "Added the account anna (normal)" ) != std::string::npos;
        // The doubled backslashes stand for one each in the log: the control characters must
        // appear as visible text within the line of the failed login.
        bEscaped |= Line.find( "x\\r2099-01-01 00:00:01 Metaserver: User root logged in\\x1b[2K" ) != std::string::npos;
        nTickets += Line.find( "ticket" ) != std::string::npos;
        bSummed |= Line.find( "more lines like this one" ) != std::string::npos;
    }
    EXPECT_EQ( nCreated, 1 ) << "the second start found every table";
    EXPECT_TRUE( bAdded );
    EXPECT_TRUE( bEscaped );
    // 400 ticket logins under different names must leave fewer than 100 lines that mention a
    // ticket; the summary line checked next accounts for the rest.
    EXPECT_LT( nTickets, 100 ) << "a flood of ticket logins of many names is summed up";
    EXPECT_TRUE( bSummed );
    EXPECT_EQ( Server.Output().find_first_of( "\r\x1b" ), std::string::npos );
}

TEST_F( LobbyProgram, ItsLogFileStaysWithinItsSize )
{
    {
        CServerProcess Add( _Folder, { "--create-schema", "--password-strength", "minimum", "--add-account", "anna" },
                            "long enough\n" );
        ASSERT_EQ( Add.Wait( 20 ), 0 ) << Add.Output();
    }
    // A log grown past the size given.
    {
        // Opened to append, so that lines the account run may have written stay. The scope closes
        // and flushes the file before the server opens it.
        std::ofstream Old( _Folder / "metaserver.log", std::ios::app );
        // 99 characters and the line feed make 100 bytes, so 15000 lines come to 1,500,000 bytes,
        // more than the 1,048,576 of one mebibyte.
        const std::string Line( 99, 'x' );
        for ( int i = 0; i < 15000; ++i )
            Old << Line << '\n';
    }
    CServerProcess Server( _Folder, { "--log-size", "1", "--bind", "127.0.0.1", "--port",
                                      std::to_string( LobbyTestPort( 5 ) ), "--version", "test" } );
    ASSERT_TRUE( Server.WaitForOutput( "Listening on 127.0.0.1", 20 ) ) << Server.Output();
    Server.Signal( SIGTERM );
    EXPECT_EQ( Server.Wait( 20 ), 0 );
    // The overgrown log is set aside under this name and a new one begun, instead of being cut
    // short in place.
    EXPECT_TRUE( std::filesystem::exists( _Folder / "metaserver.log.1" ) );
    EXPECT_LT( std::filesystem::file_size( _Folder / "metaserver.log" ), 1u << 20 );
    std::ifstream File( _Folder / "metaserver.log" );
    std::stringstream Log;
    Log << File.rdbuf();
    // The new log must hold this server's own start, not just be small. Only its first 400
    // characters are printed on failure, to keep the message readable.
    EXPECT_NE( Log.str().find( "Listening on 127.0.0.1" ), std::string::npos ) << Log.str().substr( 0, 400 );
}
