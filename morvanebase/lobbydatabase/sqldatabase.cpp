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

    // How many times each launched game's host sent the game after a
    // phase: a result counts only for a game that was played.
    "CREATE TABLE IF NOT EXISTS lobby_game_turns ("
    " game INTEGER PRIMARY KEY,"
    " turns INTEGER NOT NULL DEFAULT 0)",
    // What the game's host said of each stored game: the turn it began at
    // and the turn it stands at, how many times its turn rose, the centres
    // that win it (0: none) and each nation's centres and player
    // ("NATION:CENTRES:USER,..."; user 0: a computer or nobody known).
    "CREATE TABLE IF NOT EXISTS lobby_game_records ("
    " game INTEGER PRIMARY KEY,"
    " first_turn INTEGER NOT NULL,"
    " turn INTEGER NOT NULL,"
    " rises INTEGER NOT NULL DEFAULT 0,"
    " goal INTEGER NOT NULL DEFAULT 0,"
    " nations TEXT NOT NULL)",
    // Each player's machine reports a finished game's result for its own
    // account: the result as it saw it (the turn it ended in, the winning
    // nation or the nations of a draw), the nations it played, and whether
    // the report has been counted in that player's ladder row.
    "CREATE TABLE IF NOT EXISTS lobby_game_reports ("
    " game INTEGER NOT NULL,"
    " \"user\" INTEGER NOT NULL,"
    " result TEXT NOT NULL,"
    " nations TEXT NOT NULL,"
    " counted INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (game, \"user\"))",
    // Several server processes may share the database: which one each
    // logged-in user is on (a user is on one at a time), and the wrong
    // logins counted by address across all of them.
    "CREATE TABLE IF NOT EXISTS lobby_presence ("
    " \"user\" INTEGER PRIMARY KEY,"
    " server BIGINT NOT NULL,"
    " since DOUBLE PRECISION NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS lobby_presence_since ON lobby_presence (since)",
    "CREATE INDEX IF NOT EXISTS lobby_presence_server ON lobby_presence (server)",
    "CREATE TABLE IF NOT EXISTS lobby_login_failures ("
    " address BIGINT PRIMARY KEY,"
    " failures INTEGER NOT NULL,"
    " last_at DOUBLE PRECISION NOT NULL,"
    " next_at DOUBLE PRECISION NOT NULL DEFAULT 0)",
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

std::vector<std::string> CSqlDatabase::MissingTables()
{
    static const std::string CREATE = "CREATE TABLE IF NOT EXISTS ";
    std::vector<std::string> Missing;
    for ( const char* pStatement : SCHEMA )
    {
        const std::string Statement( pStatement );
        if ( Statement.rfind( CREATE, 0 ) != 0 )
            continue;
        const std::string Table = Statement.substr( CREATE.size(), Statement.find( ' ', CREATE.size() ) - CREATE.size() );
        try
        {
            Query( CString( ( "SELECT 1 FROM " + Table + " WHERE 1 = 0" ).c_str() ) );
        }
        catch ( const CDatabaseException& )
        {
            Missing.push_back( Table );
        }
    }
    return Missing;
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
