#include "lobbydatabase/sqlitedatabase.h"

#include <sqlite3.h>

#include <cctype>
#include <utility>

#include "foundation/utf8.h"

namespace
{
// How long one statement waits for a lock another connection holds, and how
// often a statement outside a transaction is tried again after that.
constexpr int BUSY_TIMEOUT_MS = 5000;
constexpr int BUSY_RETRIES = 3;

// Resets the statement when the query leaves, however it leaves, so that no
// statement stays busy and holds a lock.
class CStatementUse
{
public:
    explicit CStatementUse( sqlite3_stmt* pStatement ) : _pStatement( pStatement ) {}
    ~CStatementUse()
    {
        sqlite3_reset( _pStatement );
        sqlite3_clear_bindings( _pStatement );
    }

private:
    sqlite3_stmt* _pStatement;
};
}

CSqliteDatabase::CSqliteDatabase( std::string FileName ) : _FileName( std::move( FileName ) ), _pDatabase( nullptr ) {}

CSqliteDatabase::~CSqliteDatabase()
{
    Close();
}

bool CSqliteDatabase::Connect( const CString& )
{
    Close();
    if ( sqlite3_open_v2( _FileName.c_str(), &_pDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr ) !=
         SQLITE_OK )
    {
        Close();
        return false;
    }
    // Another process (an operator's shell, a backup) may hold the file for
    // a moment.
    sqlite3_busy_timeout( _pDatabase, BUSY_TIMEOUT_MS );
    // A write-ahead log synchronised at checkpoints: a login's or a chat
    // command's small write costs no disc flush of its own. A power cut may
    // lose the last moments; the file stays sound.
    sqlite3_exec( _pDatabase, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr );
    sqlite3_exec( _pDatabase, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr );
    return true;
}

void CSqliteDatabase::Close()
{
    for ( auto& Entry : _Statements )
        sqlite3_finalize( Entry.second );
    _Statements.clear();
    if ( _pDatabase )
        sqlite3_close( _pDatabase );
    _pDatabase = nullptr;
}

void CSqliteDatabase::Fail( const char* pDoing, const std::string& Statement ) const
{
    std::string Description = std::string( pDoing ) + ": " +
                              ( _pDatabase ? sqlite3_errmsg( _pDatabase ) : "no connection" ) + " (" + Statement + ")";
    throw MORVANE_DATABASE_EXCEPTION( FromUtf8( Description.data(), Description.size() ) );
}

sqlite3_stmt* CSqliteDatabase::Prepare( const std::string& Statement )
{
    auto Found = _Statements.find( Statement );
    if ( Found != _Statements.end() )
        return Found->second;
    sqlite3_stmt* pStatement = nullptr;
    const char* pTail = nullptr;
    if ( sqlite3_prepare_v3( _pDatabase, Statement.c_str(), static_cast<int>( Statement.size() + 1 ),
                             SQLITE_PREPARE_PERSISTENT, &pStatement, &pTail ) != SQLITE_OK )
        Fail( "Preparing failed", Statement );
    // One statement per call: anything after the first is refused.
    for ( ; pTail && *pTail; ++pTail )
    {
        if ( *pTail != ';' && !std::isspace( static_cast<unsigned char>( *pTail ) ) )
        {
            sqlite3_finalize( pStatement );
            Fail( "More than one statement", Statement );
        }
    }
    if ( !pStatement )
        Fail( "Empty statement", Statement );
    _Statements.emplace( Statement, pStatement );
    return pStatement;
}

CQueryResult CSqliteDatabase::Query( const CString& Statement, const TSqlValues& Values )
{
    std::string Text = ToUtf8( Statement );
    // A transaction takes the write lock as it begins, waiting for it as
    // long as the busy time-out allows. One begun as a reader and writing
    // later cannot wait for another connection's writer (the lobby's own
    // writer, a second lobby process): once that writer commits, what it
    // read is stale and SQLite refuses its write at once ("database is
    // locked").
    if ( Text == "BEGIN" )
        Text = "BEGIN IMMEDIATE";
    if ( !_pDatabase )
        Fail( "Not connected", Text );
    sqlite3_stmt* pStatement = Prepare( Text );
    CStatementUse Use( pStatement );

    for ( size_t nValue = 0; nValue < Values.size(); ++nValue )
    {
        const std::string Name = "$" + std::to_string( nValue + 1 );
        const int nPlace = sqlite3_bind_parameter_index( pStatement, Name.c_str() );
        if ( nPlace == 0 )
            Fail( ( "No place for value " + Name ).c_str(), Text );
        const CSqlValue& Value = Values[ nValue ];
        int nResult;
        if ( Value.IsNumber() )
            nResult = sqlite3_bind_int64( pStatement, nPlace, Value.GetNumber() );
        else
        {
            const std::string Bytes = ToUtf8( Value.GetText() );
            nResult = sqlite3_bind_text( pStatement, nPlace, Bytes.data(), static_cast<int>( Bytes.size() ),
                                         SQLITE_TRANSIENT );
        }
        if ( nResult != SQLITE_OK )
            Fail( "Binding failed", Text );
    }
    if ( sqlite3_bind_parameter_count( pStatement ) != static_cast<int>( Values.size() ) )
        Fail( "Wrong number of values", Text );

    CQueryResult Result;
    const int nColumns = sqlite3_column_count( pStatement );
    for ( int nBusy = 0;; )
    {
        const int nStep = sqlite3_step( pStatement );
        if ( nStep == SQLITE_DONE )
            break;
        // Still busy after the time-out: a statement outside a transaction
        // (a transaction's BEGIN too) that has given nothing yet is tried
        // again, so that a long hold of the file drops no write.
        if ( ( nStep == SQLITE_BUSY || nStep == SQLITE_LOCKED ) && Result.GetRowCount() == 0 &&
             sqlite3_get_autocommit( _pDatabase ) && ++nBusy <= BUSY_RETRIES )
        {
            sqlite3_reset( pStatement );
            continue;
        }
        if ( nStep != SQLITE_ROW )
            Fail( "Executing failed", Text );
        for ( int nColumn = 0; nColumn < nColumns; ++nColumn )
        {
            // The text first, then its length (the order SQLite asks for).
            const auto* pField = reinterpret_cast<const char*>( sqlite3_column_text( pStatement, nColumn ) );
            Result.AddField( pField, pField ? size_t( sqlite3_column_bytes( pStatement, nColumn ) ) : 0 );
        }
        Result.EndRow();
    }
    return Result;
}
