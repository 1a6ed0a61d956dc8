#include "lobbydatabase/sqldatabase.h"

#include <string>

namespace
{
// "@ID" and "@DATETIME" stand for the engine's column types.
const char* const SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id @ID,"
    " username TEXT NOT NULL UNIQUE,"
    " password TEXT NOT NULL,"
    " idletime INTEGER NOT NULL DEFAULT 0,"
    " type TEXT NOT NULL DEFAULT 'normal',"
    " status TEXT NOT NULL DEFAULT 'normal')",

    "CREATE TABLE IF NOT EXISTS created_palandry_games ("
    " id @ID,"
    " name TEXT NOT NULL,"
    " creator TEXT NOT NULL,"
    " status TEXT NOT NULL,"
    " ladder INTEGER NOT NULL DEFAULT 0,"
    " password TEXT NOT NULL DEFAULT '',"
    " datetime @DATETIME)",
    "CREATE INDEX IF NOT EXISTS created_palandry_games_creator ON created_palandry_games (creator, status)",
    "CREATE INDEX IF NOT EXISTS created_palandry_games_status ON created_palandry_games (status)",

    "CREATE TABLE IF NOT EXISTS palandry_stored_games ("
    " id INTEGER PRIMARY KEY,"
    " games TEXT NOT NULL)",

    "CREATE TABLE IF NOT EXISTS users_in_palandrygames ("
    " \"user\" INTEGER NOT NULL,"
    " game INTEGER NOT NULL,"
    " PRIMARY KEY (\"user\", game))",
    "CREATE INDEX IF NOT EXISTS users_in_palandrygames_game ON users_in_palandrygames (game)",

    "CREATE TABLE IF NOT EXISTS palandry_ladder ("
    " \"user\" INTEGER PRIMARY KEY,"
    " started INTEGER NOT NULL DEFAULT 0,"
    " finnished INTEGER NOT NULL DEFAULT 0,"
    " won INTEGER NOT NULL DEFAULT 0,"
    " lost INTEGER NOT NULL DEFAULT 0,"
    " draw INTEGER NOT NULL DEFAULT 0,"
    " score INTEGER NOT NULL DEFAULT 1000)",
    // The ladder's order: best score first, ties by user. An index in that
    // order lets the database read the ladder without sorting it.
    "DROP INDEX IF EXISTS palandry_ladder_score",
    "CREATE INDEX IF NOT EXISTS palandry_ladder_rank ON palandry_ladder (score DESC, \"user\")",

    // Who may log in again without a password (a game reconnecting to the
    // lobby): a digest of each account's login ticket.
    "CREATE TABLE IF NOT EXISTS lobby_tickets ("
    " username TEXT PRIMARY KEY,"
    " ticket TEXT NOT NULL)",
};

void ReplaceAll( std::string& Text, const std::string& From, const std::string& To )
{
    for ( size_t nAt = Text.find( From ); nAt != std::string::npos; nAt = Text.find( From, nAt + To.size() ) )
        Text.replace( nAt, From.size(), To );
}
}

void CSqlDatabase::CreateSchema()
{
    CDatabaseTransaction Transaction( *this );
    for ( const char* pStatement : SCHEMA )
    {
        std::string Statement( pStatement );
        ReplaceAll( Statement, "@ID", GetIdColumnType() );
        ReplaceAll( Statement, "@DATETIME", GetDateTimeColumnType() );
        Query( CString( Statement.c_str() ) );
    }
    Transaction.Commit();
}

bool CSqlDatabase::HasSchema()
{
    try
    {
        Query( "SELECT id FROM users WHERE id = 0" );
        return true;
    }
    catch ( const CDatabaseException& )
    {
        return false;
    }
}
