/*
 * Runs the lobby's SQL on a PostgreSQL server through libpq. Query turns the statement and its
 * values into UTF-8, checks the connection, prepares the text unless it is a plain transaction
 * command, and hands the rows back as text. Prepared statements live in the server session, so the
 * cache of their names is dropped whenever the connection is closed or reset. Connect reports
 * failure by its return value and _ConnectError; later failures are thrown by Fail.
 */
#include "lobbydatabase/postgresdatabase.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/utf8.h"

namespace
{
struct CResultDeleter
{
    void operator()( PGresult* pResult ) const { PQclear( pResult ); }
};
using TResult = std::unique_ptr<PGresult, CResultDeleter>;

// libpq gives a null result the status PGRES_FATAL_ERROR, so a null pointer counts as failed here.
bool Succeeded( const PGresult* pResult )
{
    const ExecStatusType nStatus = PQresultStatus( pResult );
    return nStatus == PGRES_COMMAND_OK || nStatus == PGRES_TUPLES_OK;
}
}

CPostgresDatabase::CPostgresDatabase() : _pConnection( nullptr ) {}

CPostgresDatabase::~CPostgresDatabase()
{
    Close();
}

bool CPostgresDatabase::Connect( const CString& Name )
{
    Close();
    const std::string DatabaseName = ToUtf8( Name );
    // With either variable set, the arrays are passed from their second entry on: no dbname is
    // sent and libpq takes the database from the environment.
    const bool bNamedByEnvironment = std::getenv( "PGDATABASE" ) || std::getenv( "PGSERVICE" );
    // Keywords and values are handed over apart: nothing in the name can
    // become another connection setting.
    const char* Keywords[] = { "dbname", "client_encoding", "application_name", nullptr };
    const char* Values[] = { bNamedByEnvironment ? nullptr : DatabaseName.c_str(), "UTF8", "palandry_lobby",
                             nullptr };
    _pConnection = PQconnectdbParams( bNamedByEnvironment ? Keywords + 1 : Keywords,
                                      bNamedByEnvironment ? Values + 1 : Values, 1 );
    if ( !_pConnection || PQstatus( _pConnection ) != CONNECTION_OK )
    {
        // A failed attempt still yields a connection object that owns the message, so the text is
        // taken before Close frees it. Null means libpq could not allocate one.
        _ConnectError = _pConnection ? PQerrorMessage( _pConnection ) : "out of memory";
        Close();
        return false;
    }
    _ConnectError.clear();
    // Notices (such as "relation already exists, skipping") are not errors.
    PQsetNoticeProcessor( _pConnection, []( void*, const char* ) {}, nullptr );
    return true;
}

void CPostgresDatabase::Close()
{
    _Statements.clear();
    if ( _pConnection )
        PQfinish( _pConnection );
    _pConnection = nullptr;
}

// Does not return. libpq ends its messages with a newline, which is trimmed so that the statement
// follows on the same line: "ERROR: x\n" with "SELECT 1" becomes "ERROR: x (SELECT 1)".
void CPostgresDatabase::Fail( const std::string& Message, const std::string& Statement ) const
{
    std::string Description = Message;
    while ( !Description.empty() && ( Description.back() == '\n' || Description.back() == ' ' ) )
        Description.pop_back();
    Description += " (" + Statement + ")";
    throw MORVANE_DATABASE_EXCEPTION( FromUtf8( Description.data(), Description.size() ) );
}

void CPostgresDatabase::EnsureConnection()
{
    if ( !_pConnection )
        Fail( "Not connected", "" );
    if ( PQstatus( _pConnection ) == CONNECTION_OK )
        return;
    // The reset opens a new server session that knows none of the old prepared names; keeping them
    // would make the next PQexecPrepared fail.
    _Statements.clear();
    PQreset( _pConnection );
    if ( PQstatus( _pConnection ) != CONNECTION_OK )
        Fail( std::string( "Connection lost: " ) + PQerrorMessage( _pConnection ), "" );
}

const std::string& CPostgresDatabase::Prepare( const std::string& Statement, int nValues )
{
    auto Found = _Statements.find( Statement );
    if ( Found != _Statements.end() )
        return Found->second;
    // Names stay unique because entries are only added until the whole map is cleared with its
    // session: the first is lobby_1, the next lobby_2. A failed prepare adds no entry, so its
    // number is used again.
    std::string Name = "lobby_" + std::to_string( _Statements.size() + 1 );
    TResult pResult( PQprepare( _pConnection, Name.c_str(), Statement.c_str(), nValues, nullptr ) );
    if ( !Succeeded( pResult.get() ) )
        Fail( PQerrorMessage( _pConnection ), Statement );
    return _Statements.emplace( Statement, std::move( Name ) ).first->second;
}

CQueryResult CPostgresDatabase::Query( const CString& Statement, const TSqlValues& Values )
{
    const std::string Text = ToUtf8( Statement );
    EnsureConnection();

    std::vector<std::string> Texts;
    Texts.reserve( Values.size() );
    for ( const CSqlValue& Value : Values )
        Texts.push_back( Value.IsNumber() ? std::to_string( Value.GetNumber() ) : ToUtf8( Value.GetText() ) );
    // Filled only once Texts is complete, since the pointers refer into its strings, which must
    // neither move nor change until the statement has run.
    std::vector<const char*> Pointers;
    for ( const std::string& Value : Texts )
        Pointers.push_back( Value.c_str() );

    TResult pResult;
    if ( Text == "BEGIN" || Text == "COMMIT" || Text == "ROLLBACK" )
        pResult.reset( PQexec( _pConnection, Text.c_str() ) );
    else
    {
        const std::string& Name = Prepare( Text, static_cast<int>( Values.size() ) );
        // Null lengths and formats mean that the values go as zero-terminated text; the final 0
        // asks for text results, which ReadResultRows expects.
        pResult.reset( PQexecPrepared( _pConnection, Name.c_str(), static_cast<int>( Values.size() ),
                                       Pointers.empty() ? nullptr : Pointers.data(), nullptr, nullptr, 0 ) );
    }
    if ( !pResult || !Succeeded( pResult.get() ) )
        Fail( pResult ? PQresultErrorMessage( pResult.get() ) : PQerrorMessage( _pConnection ), Text );

    return ReadResultRows( pResult.get() );
}

// A command without rows gives zero rows and an empty result. Three rows of two columns make six
// AddField calls and three EndRow calls.
CQueryResult ReadResultRows( const pg_result* pResult )
{
    CQueryResult Result;
    const int nRows = PQntuples( pResult );
    const int nColumns = PQnfields( pResult );
    Result.Reserve( nRows, nColumns, 0 );
    for ( int nRow = 0; nRow < nRows; ++nRow )
    {
        // NULL reads as the empty text.
        for ( int nColumn = 0; nColumn < nColumns; ++nColumn )
            Result.AddField( PQgetvalue( pResult, nRow, nColumn ), size_t( PQgetlength( pResult, nRow, nColumn ) ) );
        Result.EndRow();
    }
    return Result;
}
