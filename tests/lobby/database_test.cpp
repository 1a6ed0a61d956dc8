/*
 * Checks the SQL layer under the lobby on each database engine: the schema, bound values, errors,
 * transactions and connections. The fixture makes a test database and its tables before each test,
 * and AddUser puts in the rows that most tests start from. Values travel apart from the statement
 * text, in the places $1, $2 and so on, and results are read by row and column number, so the
 * order of the columns is part of what is checked. The last test uses no fixture, since it needs
 * servers that cannot be reached.
 */
#include <gtest/gtest.h>

#include "lobby/hostedgamerecord.h"
#include "lobbytestsupport.h"
#include "testdatabases.h"

#include <chrono>
#include <thread>

namespace
{
class LobbyDatabase : public ::testing::TestWithParam<CEngine>
{
protected:
    void SetUp() override
    {
        _pTest = GetParam().Make();
        Database().CreateSchema();
    }
    CSqlDatabase& Database() { return _pTest->Get(); }

    // Adds a user and returns the new id, which RETURNING delivers as a result of one row. The
    // password is the fixed text "hash", which a later test counts on. A name that is already
    // taken throws from Query, before the row count is checked.
    int AddUser( const CString& Name, const char* pType = "normal" )
    {
        CQueryResult Result =
            Database().Query( "INSERT INTO users (username, password, idletime, type, status) "
                              "VALUES ($1, $2, 0, $3, 'normal') RETURNING id",
                              { Name, "hash", pType } );
        EXPECT_EQ( Result.GetRowCount(), 1 );
        return Result.GetField( 0, 0 ).ToInt();
    }

    std::unique_ptr<CTestDatabase> _pTest;
};
}

TEST_P( LobbyDatabase, TablesHaveTheirColumnsInOrder )
{
    AddUser( CString( "anna" ), "admin" );
    CQueryResult Users = Database().Query( "SELECT * FROM users" );
    // The columns are id, username, password, idletime, type and status. Numbers come back as text
    // as well, so idletime reads "0".
    ASSERT_EQ( Users.GetRowCount(), 1 );
    EXPECT_EQ( Users.GetRow( 0 ).size(), 6u );
    EXPECT_EQ( Narrow( Users.GetField( 0, 1 ) ), "anna" );
    EXPECT_EQ( Narrow( Users.GetField( 0, 3 ) ), "0" );
    EXPECT_EQ( Narrow( Users.GetField( 0, 4 ) ), "admin" );

    struct
    {
        const char* pTable;
        size_t nColumns;
    } const Tables[] = {
        { "created_palandry_games", 7 },
        { "palandry_stored_games", 2 },
        { "users_in_palandrygames", 2 },
        { "palandry_ladder", 7 },
    };
    Database().Query( "INSERT INTO created_palandry_games (name, creator, status, ladder, password, datetime) "
                      "VALUES ('g', 'anna', 'created', 1, '', '2004-05-07 09:03:00')" );
    Database().Query( "INSERT INTO palandry_stored_games VALUES (1, 'AAAA')" );
    Database().Query( "INSERT INTO users_in_palandrygames VALUES (1, 1)" );
    // The column name is quoted because user is a reserved word in PostgreSQL.
    Database().Query( "INSERT INTO palandry_ladder (\"user\") VALUES (1)" );
    for ( const auto& Table : Tables )
    {
        // A table name cannot be a bound value, so it is joined into the text; the names come from
        // the fixed list above.
        CQueryResult Rows = Database().Query( CString( ( std::string( "SELECT * FROM " ) + Table.pTable ).c_str() ) );
        ASSERT_EQ( Rows.GetRowCount(), 1 ) << Table.pTable;
        EXPECT_EQ( Rows.GetRow( 0 ).size(), Table.nColumns ) << Table.pTable;
    }
    // A new ladder row starts at 1000 with nothing counted.
    EXPECT_EQ( Narrow( Database().Query( "SELECT * FROM palandry_ladder" ).GetField( 0, 6 ) ), "1000" );
    // The date-time comes back with seconds, as the records read it.
    const CString DateTime = Database().Query( "SELECT datetime FROM created_palandry_games" ).GetField( 0, 0 );
    EXPECT_EQ( Narrow( DateTime ), "2004-05-07 09:03:00" );
    // The record keeps the time down to the minute, so the seconds are read but have no field.
    EXPECT_EQ( CHostedGameRecord::ParseDateTime( DateTime ), ( CDateTime{ 2004, 5, 7, 9, 3 } ) );

    // Creating the schema again keeps what is there.
    Database().CreateSchema();
    EXPECT_EQ( Database().Query( "SELECT * FROM users" ).GetRowCount(), 1 );
}

TEST_P( LobbyDatabase, InsertsReturnTheNewIdAndNullReadsAsEmpty )
{
    const int nFirst = AddUser( CString( "anna" ) );
    const int nSecond = AddUser( CString( "bo" ) );
    EXPECT_GT( nFirst, 0 );
    EXPECT_NE( nFirst, nSecond );
    CQueryResult Row = Database().Query( "SELECT username FROM users WHERE id = $1", { nSecond } );
    EXPECT_EQ( Narrow( Row.GetField( 0, 0 ) ), "bo" );

    // No datetime is given, so the column is NULL and must read as an empty text, while the ladder
    // value 0 must stay "0" and not turn empty as well.
    CQueryResult Game =
        Database().Query( "INSERT INTO created_palandry_games (name, creator, status, ladder, password) "
                          "VALUES ($1, $2, 'created', 0, '') RETURNING id",
                          { "game", "anna" } );
    CQueryResult Stored = Database().Query( "SELECT datetime, ladder FROM created_palandry_games WHERE id = $1",
                                            { Game.GetField( 0, 0 ).ToInt() } );
    ASSERT_EQ( Stored.GetRowCount(), 1 );
    EXPECT_EQ( Narrow( Stored.GetField( 0, 0 ) ), "" );
    EXPECT_EQ( Narrow( Stored.GetField( 0, 1 ) ), "0" );

    // A statement that matches nobody is no error: it gives an empty result, be it an update or a
    // select.
    EXPECT_TRUE( Database().Query( "UPDATE users SET idletime = 1 WHERE username = $1", { "nobody" } ).IsEmpty() );
    EXPECT_TRUE( Database().Query( "SELECT id FROM users WHERE username = $1", { "nobody" } ).IsEmpty() );
}

TEST_P( LobbyDatabase, HostileNamesMatchOnlyThemselves )
{
    const std::string Long( 5000, 'x' );
    // The names hold both SQL quotes, backslashes, column names, whole pieces of SQL, the
    // wildcards of LIKE, both spellings of a placeholder and line breaks. " plain" and "PLAIN"
    // must stay apart from "plain", so nothing may trim or fold case. The last name has a
    // character beyond 16 bits, which takes two units in UTF-16.
    const CString Names[] = {
        CString( "plain" ),
        CString( "quote\"inside" ),
        CString( "\"" ),
        CString( "it's" ),
        CString( "'" ),
        CString( "''" ),
        CString( "back\\slash" ),
        CString( "\\" ),
        CString( "\\\"" ),
        CString( "password" ),
        CString( "username" ),
        CString( "x\" OR \"1\"=\"1" ),
        CString( "x' OR '1'='1" ),
        CString( "'; DROP TABLE users; --" ),
        CString( "%" ),
        CString( "_" ),
        CString( "$1" ),
        CString( "?" ),
        CString( "line\nbreak" ),
        CString( "line\r\nbreak" ),
        CString( " plain" ),
        CString( "PLAIN" ),
        CString( Long.c_str() ),
        CString( u"Zo\u00eb \u65e5\u672c \U0001F600" ),
    };
    for ( const CString& Name : Names )
        AddUser( Name );
    const int nCount = static_cast<int>( std::size( Names ) );
    EXPECT_EQ( Database().Query( "SELECT count(*) FROM users" ).GetField( 0, 0 ).ToInt(), nCount );
    for ( const CString& Name : Names )
    {
        CQueryResult Found = Database().Query( "SELECT username FROM users WHERE username = $1", { Name } );
        // A name that got into the statement as SQL, such as the one with OR '1'='1, would find
        // every row instead of one. The message is cut to 40 characters because of the name with
        // 5000.
        ASSERT_EQ( Found.GetRowCount(), 1 ) << Narrow( Name ).substr( 0, 40 );
        EXPECT_TRUE( Found.GetField( 0, 0 ) == Name ) << Narrow( Name ).substr( 0, 40 );
        // Used as a password or game name, it changes nothing else either.
        Database().Query( "UPDATE users SET password = $1 WHERE username = $2", { Name, Name } );
    }
    // Every user began with the password "hash" and none of the names is that word, so a count of
    // 0 shows that each update found its own row. The second count shows that no row was lost on
    // the way.
    EXPECT_EQ( Database().Query( "SELECT count(*) FROM users WHERE password = 'hash'" ).GetField( 0, 0 ).ToInt(), 0 );
    EXPECT_EQ( Database().Query( "SELECT count(*) FROM users" ).GetField( 0, 0 ).ToInt(), nCount );
}

TEST_P( LobbyDatabase, FailuresAreDatabaseExceptions )
{
    AddUser( CString( "anna" ) );
    // A user name exists once.
    EXPECT_THROW( AddUser( CString( "anna" ) ), CDatabaseException );
    // A misspelt keyword, a missing table, and two statements in one call. The last must be
    // refused as a whole: had its DELETE run, the count at the end would be 0 instead of 1.
    const char* const Broken[] = {
        "SELEC * FROM users",
        "SELECT * FROM no_such_table",
        "SELECT * FROM users; DELETE FROM users",
    };
    for ( const char* pStatement : Broken )
        EXPECT_THROW( Database().Query( CString( pStatement ) ), CDatabaseException ) << pStatement;
    // Values that do not fit the places.
    EXPECT_THROW( Database().Query( "SELECT * FROM users WHERE username = $1" ), CDatabaseException );
    // Too many values are as much an error as too few. SQLite by itself reads a place without a
    // value as NULL, which would quietly match nothing.
    EXPECT_THROW( Database().Query( "SELECT * FROM users", { "extra" } ), CDatabaseException );
    // The database goes on working after each.
    EXPECT_EQ( Database().Query( "SELECT * FROM users" ).GetRowCount(), 1 );
}

TEST_P( LobbyDatabase, TransactionsCommitOrRollBack )
{
    {
        CDatabaseTransaction Transaction( Database() );
        AddUser( CString( "kept" ) );
        Transaction.Commit();
    }
    try
    {
        // The failing query throws past Commit, and the transaction is rolled back as it goes out
        // of scope. The insert before it had worked, so only the rollback can remove "dropped".
        CDatabaseTransaction Transaction( Database() );
        AddUser( CString( "dropped" ) );
        Database().Query( "SELECT * FROM no_such_table" );
        Transaction.Commit();
    }
    catch ( const CDatabaseException& )
    {
    }
    CQueryResult Users = Database().Query( "SELECT username FROM users" );
    ASSERT_EQ( Users.GetRowCount(), 1 );
    EXPECT_EQ( Narrow( Users.GetField( 0, 0 ) ), "kept" );
}

// Another connection (the lobby's writer, a second lobby process) writes
// while a transaction here begins, reads and then writes: the transaction
// waits for the other writer and its write is kept, not refused as "database
// is locked".
TEST_P( LobbyDatabase, ATransactionWaitsForAnotherConnectionsWriter )
{
    AddUser( CString( "first" ) );
    // A new connection to the same database, which still has to be connected before use.
    std::unique_ptr<CDatabase> pOther = _pTest->MakeConnection();
    ASSERT_TRUE( pOther->Connect( CString( "metaserver" ) ) );
    auto pHeld = std::make_unique<CDatabaseTransaction>( *pOther );
    // This update makes the other connection the writer and holds the row until pHeld commits.
    pOther->Query( "UPDATE users SET idletime = 1 WHERE username = $1", { CString( "first" ) } );
    std::string Failure;
    // While the thread runs, it alone uses Database(), and the test keeps to pOther. An exception
    // that left the thread would end the program, so its text is kept in Failure, which is read
    // only after the join.
    std::thread Writer( [ & ] {
        try
        {
            CDatabaseTransaction Transaction( Database() );
            // Reading before writing is the hard case: SQLite may refuse a transaction that has
            // read and then wants to write at once, without waiting, if another connection is
            // writing.
            const int nUsers = Database().Query( "SELECT id FROM users" ).GetRowCount();
            AddUser( CString( "second" ) );
            Database().Query( "UPDATE users SET idletime = $1 WHERE username = $2", { nUsers, CString( "second" ) } );
            Transaction.Commit();
        }
        catch ( const CDatabaseException& Exception )
        {
            Failure = Narrow( Exception.GetDescription() );
        }
    } );
    // Long enough for the transaction here to have read, on any machine
    // that is not badly loaded; on one that is, it begins after the commit.
    std::this_thread::sleep_for( std::chrono::milliseconds( 500 ) );
    // A second write in the held transaction, made while the thread is waiting, must go through as
    // well; the final value 2 shows that it did.
    pOther->Query( "UPDATE users SET idletime = 2 WHERE username = $1", { CString( "first" ) } );
    pHeld->Commit();
    Writer.join();
    EXPECT_EQ( Failure, "" );
    CQueryResult Users = Database().Query( "SELECT username, idletime FROM users ORDER BY id" );
    ASSERT_EQ( Users.GetRowCount(), 2 );
    EXPECT_EQ( Narrow( Users.GetField( 0, 1 ) ), "2" );
    EXPECT_EQ( Narrow( Users.GetField( 1, 0 ) ), "second" );
}

TEST_P( LobbyDatabase, ClosedDatabaseFails )
{
    // A query after Close throws; it does not connect again by itself.
    Database().Close();
    EXPECT_THROW( Database().Query( "SELECT 1" ), CDatabaseException );
}

INSTANTIATE_TEST_SUITE_P( Engines, LobbyDatabase, ::testing::ValuesIn( ENGINES ),
                          []( const ::testing::TestParamInfo<CEngine>& Info ) { return Info.param.pName; } );

TEST( LobbyDatabaseConnection, UnreachableServersAreReported )
{
    UseTestPostgres();
    // A host that begins with a slash is the folder of a local socket for the PostgreSQL client,
    // and this folder does not exist. Connect reports that by returning false and leaving a text
    // in GetConnectError, while a query without a connection throws.
    setenv( "PGHOST", "/nonexistent/socket/folder", 1 );
    CPostgresDatabase Postgres;
    EXPECT_FALSE( Postgres.Connect( CString( "metaserver" ) ) );
    EXPECT_FALSE( Postgres.GetConnectError().empty() );
    EXPECT_THROW( Postgres.Query( "SELECT 1" ), CDatabaseException );
    UseTestPostgres();

    // SQLite creates a missing database file but not a missing folder, so this path cannot be
    // opened.
    CSqliteDatabase Sqlite( "/nonexistent/folder/lobby.db" );
    EXPECT_FALSE( Sqlite.Connect( CString( "metaserver" ) ) );
}
