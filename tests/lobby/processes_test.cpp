// Several lobby server processes on one PostgreSQL database, as a lobby
// larger than one process runs: what they share stays whole.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/blob.h"
#include "lobby/laddercalculator.h"
#include "lobby/lobbystore.h"
#include "lobbyserverprocess.h"
#include "lobbyservertestsupport.h"

namespace
{
class LobbyProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitIDSessions();
        CNetEndpoint::InitializeNetwork();
        if ( !FindCommandPrototype( KW_chatmessage ) )
            RegisterCommandPrototypes();
        if ( !FindCommandPrototype( KW_requestlogin ) )
            RegisterLobbyCommandPrototypes();
        _Folder = std::filesystem::temp_directory_path() / UniqueName( "palandry_processes_" );
        std::filesystem::create_directories( _Folder );
        for ( const char* pFile : { "motd.txt", "channels.txt" } )
            std::filesystem::copy_file( std::filesystem::path( PALANDRY_DATA_DIR ) / "server" / pFile, _Folder / pFile );
        _pPostgres = std::make_unique<CTestPostgres>();
    }
    void TearDown() override
    {
        _Clients.clear();
        for ( auto& pServer : _Servers )
            pServer->Stop();
        _Servers.clear();
        _pPostgres.reset();
        std::filesystem::remove_all( _Folder );
    }
    void AddAccount( const char* pName, const char* pPassword, bool bFirst )
    {
        std::vector<std::string> Arguments{ "--database", "postgresql", "--password-strength", "minimum",
                                            "--add-account", pName };
        if ( bFirst )
            Arguments.insert( Arguments.begin(), "--create-schema" );
        CServerProcess Add( _Folder, Arguments, std::string( pPassword ) + "\n" );
        ASSERT_EQ( Add.Wait( 30 ), 0 ) << Add.Output();
    }
    // A server process with its own number and port, on the test's
    // database; a second start of a number takes the same port.
    CServerProcess& Start( int nNumber, const std::vector<std::string>& Extra = {} )
    {
        std::vector<std::string> Arguments{ "--database", "postgresql", "--bind", "127.0.0.1", "--port",
                                            std::to_string( Port( nNumber ) ), "--server-number",
                                            std::to_string( nNumber ), "--password-strength", "minimum",
                                            "--version", "test", "--log", "server" + std::to_string( nNumber ) + ".log" };
        Arguments.insert( Arguments.end(), Extra.begin(), Extra.end() );
        _Servers.push_back( std::make_unique<CServerProcess>( _Folder, Arguments ) );
        EXPECT_TRUE( _Servers.back()->WaitForOutput( "Listening on 127.0.0.1", 30 ) ) << _Servers.back()->Output();
        return *_Servers.back();
    }
    static int Port( int nNumber ) { return LobbyTestPort( 5 + nNumber ); }
    CTestClient& Connect( int nNumber )
    {
        _Clients.push_back( std::make_unique<CTestClient>( "ProcessClient" + std::to_string( s_nClient++ ), Port( nNumber ) ) );
        EXPECT_TRUE( _Clients.back()->_Session.Connect() );
        return *_Clients.back();
    }
    bool Until( const std::function<bool()>& Done, double fSeconds = 10.0 )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        while ( std::chrono::steady_clock::now() < End )
        {
            for ( auto& pClient : _Clients )
                pClient->_Session.Update();
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
        }
        return false;
    }
    std::string Presence( const char* pName )
    {
        CQueryResult Row = _pPostgres->Get().Query(
            "SELECT users.idletime, p.server FROM users LEFT JOIN lobby_presence p ON p.\"user\" = users.id"
            " WHERE username = $1",
            { CString( pName ) } );
        return Text( Row.GetField( 0, 0 ) ) + " on " + Text( Row.GetField( 0, 1 ) );
    }

    static inline int s_nClient = 0;
    std::filesystem::path _Folder;
    std::unique_ptr<CTestPostgres> _pPostgres;
    std::vector<std::unique_ptr<CServerProcess>> _Servers;
    std::vector<std::unique_ptr<CTestClient>> _Clients;
};
}

TEST_F( LobbyProcesses, AStartWipesNoOtherProcesssLoginsAndANameIsLoggedInOnOneProcess )
{
    AddAccount( "anna", "anna secret", true );
    Start( 1 );
    CServerProcess& Second = Start( 2 );
    CTestClient& OnFirst = Connect( 1 );
    OnFirst.Login( "anna", "anna secret" );
    ASSERT_TRUE( Until( [ & ] { return OnFirst.Has( "login 1 type 0 id" ); } ) )
        << ::testing::PrintToString( OnFirst.Lines );
    ASSERT_TRUE( Until( [ & ] { return Presence( "anna" ) == "1 on 1"; } ) ) << Presence( "anna" );

    // The second process stops and starts again: the first's user stays
    // logged in.
    Second.Stop();
    Start( 2 );
    EXPECT_EQ( Presence( "anna" ), "1 on 1" );

    // The same name logs in on the second: the first tells its connection
    // that the user logged in elsewhere and lets it go.
    CTestClient& OnSecond = Connect( 2 );
    OnSecond.Login( "anna", "anna secret" );
    ASSERT_TRUE( Until( [ & ] { return OnSecond.Has( "login 1 type 0 id" ); } ) ) << ::testing::PrintToString( OnSecond.Lines );
    EXPECT_TRUE( Until( [ & ] { return OnFirst.Has( "notconnected" ) || OnFirst.IsLost(); } ) )
        << ::testing::PrintToString( OnFirst.Lines );
    EXPECT_TRUE( _Servers[ 0 ]->WaitForOutput( "logged in on another server", 5 ) ) << _Servers[ 0 ]->Output();
    EXPECT_EQ( Presence( "anna" ), "1 on 2" );
    // Its logout there marks the user absent; the first's logout earlier
    // did not.
    OnSecond.Post( new CLogout( OnSecond.Name ) );
    EXPECT_TRUE( Until( [ & ] { return Presence( "anna" ) == "0 on "; } ) ) << Presence( "anna" );
}

TEST_F( LobbyProcesses, WrongLoginsFromOneAddressAreCountedOnEveryProcess )
{
    AddAccount( "anna", "anna secret", true );
    // Two wrong logins from an address are free; after each further one the
    // next waits half a second, doubling.
    const std::vector<std::string> Limits{ "--free-failures-per-address", "2", "--free-failures-per-connection", "100" };
    Start( 1, Limits );
    Start( 2, Limits );
    CTestClient& First = Connect( 1 );
    CTestClient& Second = Connect( 2 );
    // Seven wrong logins on the first, each once its wait is over: the next
    // from the address waits eight seconds, long enough that a loaded
    // machine's delays cannot let the wait run out before the second
    // process is asked.
    for ( double fWait : { 0.0, 0.0, 0.0, 0.6, 1.1, 2.1, 4.1 } )
    {
        std::this_thread::sleep_for( std::chrono::duration<double>( fWait ) );
        First.Login( "anna", "wrong" );
        ASSERT_TRUE( Until( [ & ] { return First.Has( "login 2 type 0 no id" ); } ) ) << ::testing::PrintToString( First.Lines );
        First.Take();
    }
    // The counts reach the database a moment after each answer.
    std::this_thread::sleep_for( std::chrono::milliseconds( 300 ) );
    // The second process counts the first's: even the right password waits.
    Second.Login( "anna", "anna secret" );
    ASSERT_TRUE( Until( [ & ] { return !Second.Lines.empty(); } ) );
    EXPECT_EQ( Second.Lines.front(), "login 0 type 0 no id" );
    EXPECT_NE( _Servers[ 1 ]->Output().find( "Too many wrong logins" ), std::string::npos ) << _Servers[ 1 ]->Output();
}

// Two servers of one database report results and count ratings at once:
// the database's own concurrency (two connections, PostgreSQL's default
// isolation) decides, as between two processes.
TEST_F( LobbyProcesses, ResultsReportedToTwoServersAtOnceCountOnceAndNoRatingChangeIsLost )
{
    CSqlDatabase& Database = _pPostgres->Get();
    Database.CreateSchema();
    CLobbyStore Store( Database );
    std::vector<int> Players;
    for ( const char* pName : { "xena", "yann", "zoe" } )
        Players.push_back( Store.AddAccount( CString( pName ), "hash", CString( USER_TYPE_NORMAL ) ) );
    constexpr int GAMES = 200;
    std::vector<int> Games;
    CBlob Data;
    Data.Append( "g", 1 );
    for ( int i = 0; i < GAMES; ++i )
    {
        CHostedGameRecord Record( 1, 0, 0, CString( "game" ), CString( "xena" ), true, CString(),
                                  CDateTime{ 2026, 12, 16, 1, 0 } );
        Games.push_back( Store.CreateGame( Record ) );
        ASSERT_TRUE( Store.LaunchGame( Games.back(), Data, Players, true ) );
        for ( int nPlayer : Players )
            Store.AddResultReport( Games.back(), nPlayer, "19053|England|", nPlayer == Players[ 0 ] ? "England" : "France" );
    }
    std::atomic<int> nCounted{ 0 };
    auto Server = [ & ]( int nWhich ) {
        std::unique_ptr<CDatabase> pConnection = _pPostgres->MakeConnection();
        ASSERT_TRUE( pConnection->Connect( CString( "metaserver" ) ) );
        CLobbyStore Own( *pConnection );
        for ( int i = 0; i < GAMES; ++i )
        {
            // Each reports every game, one from the first, one from the last.
            const int nGame = Games[ nWhich == 0 ? i : GAMES - 1 - i ];
            const CCountedResult Counted = Own.CountReports(
                nGame, { { Players[ 0 ], REPORT_WON }, { Players[ 1 ], REPORT_LOST }, { Players[ 2 ], REPORT_LOST } } );
            nCounted += ( Counted.nWinner != -1 ? 1 : 0 ) + int( Counted.Eliminated.size() );
            // The winner against the other two, the rating moving.
            CLadderCalculator Result( Players[ 0 ], { Players[ 1 + nWhich ] }, {} );
            Result.SetChangeFactor( 0.2 );
            Result.ProcessResult( Own );
        }
        pConnection->Close();
    };
    std::thread First( Server, 0 ), Second( Server, 1 );
    First.join();
    Second.join();
    EXPECT_EQ( nCounted.load(), 3 * GAMES ) << "each report once";
    CQueryResult Ladder = Database.Query( "SELECT finnished, won, lost, score FROM palandry_ladder ORDER BY \"user\"" );
    ASSERT_EQ( Ladder.GetRowCount(), 3 );
    EXPECT_EQ( Text( Ladder.GetField( 0, 0 ) ), std::to_string( GAMES ) );
    EXPECT_EQ( Text( Ladder.GetField( 0, 1 ) ), std::to_string( GAMES ) );
    EXPECT_EQ( Text( Ladder.GetField( 1, 2 ) ), std::to_string( GAMES ) );
    // Every change moved points from a loser to the winner: none was lost.
    int nSum = 0;
    for ( int nRow = 0; nRow < 3; ++nRow )
        nSum += Ladder.GetField( nRow, 3 ).ToInt();
    EXPECT_EQ( nSum, 3 * 1000 );
    EXPECT_GT( Ladder.GetField( 0, 3 ).ToInt(), 1000 );
}
