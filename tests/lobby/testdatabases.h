#pragma once

// The lobby's databases under test: each test gets an empty one, a file in a
// fresh folder for SQLite, a schema of its own on the throw-away PostgreSQL
// server that the test fixture started.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "lobbydatabase/postgresdatabase.h"
#include "lobbydatabase/sqlitedatabase.h"

inline std::atomic<int> s_nNextName{ 0 };

inline std::string UniqueName( const char* pPrefix )
{
    return std::string( pPrefix ) + std::to_string( getpid() ) + "_" + std::to_string( s_nNextName++ );
}

// Points libpq at the throw-away server that the test fixture started.
inline void UseTestPostgres()
{
    setenv( "PGHOST", PALANDRY_TEST_POSTGRES_SOCKET, 1 );
    setenv( "PGUSER", "postgres", 1 );
    setenv( "PGDATABASE", "palandry_test", 1 );
    unsetenv( "PGSERVICE" );
}

// One empty lobby database per test: a file in a fresh folder for SQLite, a
// schema of its own on the PostgreSQL server.
class CTestDatabase
{
public:
    virtual ~CTestDatabase() {}
    virtual CSqlDatabase& Get() = 0;
    // Another connection to the same database, not yet connected.
    virtual std::unique_ptr<CDatabase> MakeConnection() = 0;
};

class CTestSqlite : public CTestDatabase
{
public:
    CTestSqlite()
        : _Folder( std::filesystem::temp_directory_path() / UniqueName( "palandry_lobby_" ) ),
          _Database( ( std::filesystem::create_directories( _Folder ), ( _Folder / "lobby.db" ).string() ) )
    {
        EXPECT_TRUE( _Database.Connect( CString( "metaserver" ) ) );
    }
    ~CTestSqlite() override
    {
        _Database.Close();
        std::filesystem::remove_all( _Folder );
    }
    CSqlDatabase& Get() override { return _Database; }
    std::unique_ptr<CDatabase> MakeConnection() override
    {
        return std::make_unique<CSqliteDatabase>( ( _Folder / "lobby.db" ).string() );
    }

private:
    std::filesystem::path _Folder;
    CSqliteDatabase _Database;
};

class CTestPostgres : public CTestDatabase
{
public:
    CTestPostgres() : _Schema( UniqueName( "lobby_" ) )
    {
        UseTestPostgres();
        // Every connection of this test, later ones included, works in the
        // test's own schema.
        setenv( "PGOPTIONS", ( "-c search_path=" + _Schema ).c_str(), 1 );
        const bool bConnected = _Database.Connect( CString( "metaserver" ) );
        EXPECT_TRUE( bConnected ) << _Database.GetConnectError();
        if ( !bConnected )
            return;
        // Names of schemas cannot be bound; this one is made of letters,
        // digits and "_" only.
        _Database.Query( CString( ( "CREATE SCHEMA " + _Schema ).c_str() ) );
    }
    ~CTestPostgres() override
    {
        try
        {
            _Database.Query( CString( ( "DROP SCHEMA " + _Schema + " CASCADE" ).c_str() ) );
        }
        catch ( const CDatabaseException& )
        {
        }
        _Database.Close();
        unsetenv( "PGOPTIONS" );
    }
    CSqlDatabase& Get() override { return _Database; }
    std::unique_ptr<CDatabase> MakeConnection() override { return std::make_unique<CPostgresDatabase>(); }

private:
    std::string _Schema;
    CPostgresDatabase _Database;
};

struct CEngine
{
    const char* pName;
    std::function<std::unique_ptr<CTestDatabase>()> Make;
};

inline void PrintTo( const CEngine& Engine, std::ostream* pStream )
{
    *pStream << Engine.pName;
}

inline const CEngine ENGINES[] = {
    { "SQLite", [] { return std::make_unique<CTestSqlite>(); } },
    { "PostgreSQL", [] { return std::make_unique<CTestPostgres>(); } },
};

