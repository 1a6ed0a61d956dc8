/*
 * Keeps the lobby's lasting state in SQL tables: accounts, tickets, presence, failed logins,
 * hosted games, result reports and the ladder. Each method sends its values as numbered parameters
 * and copies the rows it gets into plain records, so the tables are the only state the methods
 * share. A game's row starts as "created", is launched as "RUNNING_LOBBY", moves through "RUNNING"
 * to "SAVED" by CleanupGames, and becomes "FINNISHED" when CountReports counts its result. Some
 * methods open a transaction of their own; others, such as SetPresent and CountLoginFailure, run
 * inside one their caller holds.
 */
#include "lobby/lobbystore.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/blob.h"
#include "foundation/utf8.h"
#include "lobby/lobbylimits.h"

const char* const USER_TYPE_ADMIN = "admin";
const char* const USER_TYPE_ADMINISTRATOR = "administrator";
const char* const USER_TYPE_STAFF = "ostrell";
const char* const USER_TYPE_NORMAL = "normal";

namespace
{
const char* const STATUS_CREATED = "created";
const char* const STATUS_RUNNING_LOBBY = "RUNNING_LOBBY";
const char* const STATUS_BAN = "ban";

// The index is the status code, so the order here must follow the GAME_STATUS_ values. The texts,
// odd spelling included, are what the rows hold and what the SQL literals further down repeat;
// changing one here alone would leave stored games unmatched.
const char* const GAME_STATUS_TEXTS[] = { "NEW",         "RUNNING",          "FINNISHED", "SAVED",
                                          "SAVED_LOBBY", "PUBL_SAVED_LOBBY", "ENDED" };

// The columns of a users row that a user record shows (never the password).
const char* const USER_COLUMNS = "users.id, users.username, users.idletime, users.type, users.status";
// Must equal the number of columns in USER_COLUMNS. The ladder queries append their own columns
// after these and index from this count, so l.started is column 5 and l.score column 10.
const int USER_COLUMN_COUNT = 5;

bool Contains( const std::vector<int>& Ids, int nId )
{
    return std::find( Ids.begin(), Ids.end(), nId ) != Ids.end();
}

CString Statement( const std::string& Text )
{
    return CString( Text.c_str() );
}
}

// Gives null for a code outside the table, which holds 0 to 6. SetGameStatus relies on that to
// refuse an unknown code before it touches the database.
const char* GetGameStatusText( int nStatusCode )
{
    if ( nStatusCode < 0 || nStatusCode >= static_cast<int>( std::size( GAME_STATUS_TEXTS ) ) )
        return nullptr;
    return GAME_STATUS_TEXTS[ nStatusCode ];
}

CLobbyStore::CLobbyStore( CDatabase& Database ) : _Database( Database ) {}

int CLobbyStore::AddAccount( const CString& Name, const std::string& PasswordHash, const CString& Type )
{
    // The id comes back from the insert itself, so no second query is needed that could pick up
    // another account made at the same moment.
    CQueryResult Result = _Database.Query( "INSERT INTO users (username, password, idletime, type, status) "
                                           "VALUES ($1, $2, 0, $3, 'normal') RETURNING id",
                                           { Name, CString( PasswordHash.c_str() ), Type } );
    return Result.GetField( 0, 0 ).ToInt();
}

void CLobbyStore::SetPasswordHash( int nUserId, const std::string& PasswordHash )
{
    _Database.Query( "UPDATE users SET password = $1 WHERE id = $2", { CString( PasswordHash.c_str() ), nUserId } );
}

// The exact spelling wins; only when it finds nothing are names compared without regard to case,
// and then the oldest account is taken. With "Rook" as id 3 and "rook" as id 7, a login as "rook"
// gives 7 and one as "ROOK" gives 3. Row.Name carries the stored spelling, which may differ from
// the one typed.
std::optional<CLoginRow> CLobbyStore::FindLogin( const CString& Name )
{
    CQueryResult Result =
        _Database.Query( "SELECT id, password, status, type, username FROM users WHERE username = $1", { Name } );
    if ( Result.IsEmpty() )
        Result = _Database.Query( "SELECT id, password, status, type, username FROM users"
                                  " WHERE lower(username) = lower($1) ORDER BY id LIMIT 1",
                                  { Name } );
    if ( Result.IsEmpty() )
        return std::nullopt;
    CLoginRow Row;
    Row.nId = Result.GetField( 0, 0 ).ToInt();
    Row.PasswordHash = Result.GetField( 0, 1 ).GetCharPtr();
    // A banned account is still returned with its hash; refusing the login is left to the caller,
    // which has to look at this flag.
    Row.bBanned = Result.GetField( 0, 2 ) == CString( STATUS_BAN );
    const CString Type = Result.GetField( 0, 3 );
    Row.bAdministrator = Type == CString( USER_TYPE_ADMIN ) || Type == CString( USER_TYPE_ADMINISTRATOR );
    Row.Name = Result.GetField( 0, 4 );
    return Row;
}

namespace
{
// "DIGEST EXPIRES" in the ticket's column.
CLobbyStore::CStoredTicket ReadTicket( const CString& Column )
{
    CLobbyStore::CStoredTicket Ticket;
    const std::string Text( Column.GetCharPtr() );
    // Splits at the first blank: "ab12 1700" gives the digest "ab12" and the expiry 1700. Without
    // a blank the whole text is the digest, since substr takes npos as "to the end", and nExpires
    // stays as it was constructed.
    const std::size_t nBlank = Text.find( ' ' );
    Ticket.Digest = Text.substr( 0, nBlank );
    if ( nBlank != std::string::npos )
        Ticket.nExpires = std::strtoll( Text.c_str() + nBlank + 1, nullptr, 10 );
    return Ticket;
}
}

// Newest is judged by the highest id. At most nMost hashes come back, the newest first, and fewer
// when there are fewer accounts.
std::vector<std::string> CLobbyStore::GetNewestPasswordHashes( int nMost )
{
    CQueryResult Result = _Database.Query( "SELECT password FROM users ORDER BY id DESC LIMIT $1", { nMost } );
    std::vector<std::string> Hashes;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        Hashes.emplace_back( Result.GetField( nRow, 0 ).GetCharPtr() );
    return Hashes;
}

void CLobbyStore::SetTicket( const CString& Name, const std::string& Digest, std::int64_t nExpires )
{
    // ReadTicket takes this text apart again at the first blank, so the digest must not contain
    // one. A name has one ticket at most: a second call replaces the earlier ticket instead of
    // adding to it.
    const std::string Column = Digest + " " + std::to_string( nExpires );
    _Database.Query( "INSERT INTO lobby_tickets (username, ticket) VALUES ($1, $2)"
                     " ON CONFLICT (username) DO UPDATE SET ticket = excluded.ticket",
                     { Name, CString( Column.c_str() ) } );
}

void CLobbyStore::DeleteTicket( const CString& Name )
{
    _Database.Query( "DELETE FROM lobby_tickets WHERE username = $1", { Name } );
}

// An expired ticket is returned like any other until DeleteExpiredTickets removes it, so the
// caller has to compare nExpires with its own clock. No row gives nullopt.
std::optional<CLobbyStore::CStoredTicket> CLobbyStore::GetTicket( const CString& Name )
{
    CQueryResult Result = _Database.Query( "SELECT ticket FROM lobby_tickets WHERE username = $1", { Name } );
    if ( Result.IsEmpty() )
        return std::nullopt;
    return ReadTicket( Result.GetField( 0, 0 ) );
}

int CLobbyStore::DeleteExpiredTickets( std::int64_t nNow )
{
    // The expiry is part of the ticket's text, so the rows are read and decoded here instead of
    // being compared in SQL. The limit is inclusive: a ticket with expiry 1700 is deleted when
    // nNow is 1700 and kept at 1699.
    CQueryResult Result = _Database.Query( "SELECT username, ticket FROM lobby_tickets" );
    int nDeleted = 0;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        if ( ReadTicket( Result.GetField( nRow, 1 ) ).nExpires <= nNow )
        {
            DeleteTicket( Result.GetField( nRow, 0 ) );
            ++nDeleted;
        }
    return nDeleted;
}

std::vector<std::pair<int, CString>> CLobbyStore::GetClearGamePasswords()
{
    // Picks the games whose password is neither empty nor already an Argon2 hash, told by its
    // "$argon2" prefix. A game drops out of this list once SetGamePassword has written such a hash
    // for it, so running the conversion again does no harm.
    CQueryResult Result = _Database.Query( "SELECT id, password FROM created_palandry_games"
                                           " WHERE password <> '' AND password NOT LIKE '$argon2%'" );
    std::vector<std::pair<int, CString>> Games;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        Games.emplace_back( Result.GetField( nRow, 0 ).ToInt(), Result.GetField( nRow, 1 ) );
    return Games;
}

CString CLobbyStore::GetGamePassword( int nIdentity )
{
    return _Database.Query( "SELECT password FROM created_palandry_games WHERE id = $1", { nIdentity } ).GetField( 0, 0 );
}

void CLobbyStore::SetGamePassword( int nIdentity, const CString& PasswordHash )
{
    _Database.Query( "UPDATE created_palandry_games SET password = $1 WHERE id = $2", { PasswordHash, nIdentity } );
}

int CLobbyStore::GetLoginType( int nUserId )
{
    const CString Type = _Database.Query( "SELECT type FROM users WHERE id = $1", { nUserId } ).GetField( 0, 0 );
    if ( Type == CString( USER_TYPE_ADMIN ) )
        return 2;
    if ( Type == CString( USER_TYPE_STAFF ) )
        return 1;
    return 0;
}

void CLobbyStore::SetPresent( const CString& Name, bool bPresent, std::int64_t nServer, double fSince )
{
    // Run by the writer inside its batch's transaction: no transaction of
    // its own.
    if ( bPresent )
    {
        // The newest login's process: another process's user notices that
        // it logged in elsewhere.
        _Database.Query( "INSERT INTO lobby_presence (\"user\", server, since)"
                         " SELECT id, CAST($1 AS BIGINT), $2 / 1000.0 FROM users WHERE username = $3"
                         " ON CONFLICT (\"user\") DO UPDATE SET server = excluded.server, since = excluded.since",
                         { CSqlValue( nServer ), CSqlValue( static_cast<std::int64_t>( fSince * 1000.0 ) ), Name } );
        _Database.Query( "UPDATE users SET idletime = 1 WHERE username = $1", { Name } );
    }
    else
    {
        // Only a row that still names this process is deleted. If a user logged in at process 1
        // and then at process 2, the row says 2; when process 1 reports the user gone, nothing is
        // deleted and the flag stays 1. The delete has to come before the update, which clears the
        // flag only if no presence row is left.
        _Database.Query( "DELETE FROM lobby_presence WHERE server = $1 AND \"user\" IN"
                         " (SELECT id FROM users WHERE username = $2)",
                         { CSqlValue( nServer ), Name } );
        _Database.Query( "UPDATE users SET idletime = 0 WHERE username = $1 AND NOT EXISTS"
                         " (SELECT 1 FROM lobby_presence p WHERE p.\"user\" = users.id)",
                         { Name } );
    }
}

// Drops all presence of one process at once, then clears the flag of each user who is left without
// a presence row. Users present at other processes keep theirs. The transaction keeps other
// connections from seeing the rows gone while the flags still stand.
void CLobbyStore::ClearPresence( std::int64_t nServer )
{
    CDatabaseTransaction Transaction( _Database );
    _Database.Query( "DELETE FROM lobby_presence WHERE server = $1", { CSqlValue( nServer ) } );
    _Database.Query( "UPDATE users SET idletime = 0 WHERE idletime <> 0 AND NOT EXISTS"
                     " (SELECT 1 FROM lobby_presence p WHERE p.\"user\" = users.id)" );
    Transaction.Commit();
}

std::vector<std::pair<int, double>> CLobbyStore::GetLoginsElsewhere( std::int64_t nServer, double fSince )
{
    // The placeholders are matched by number, not by place, so $2 may stand before $1. fSince is
    // cut to whole milliseconds and the comparison is inclusive, so a caller that passes the time
    // of the last login it saw can get that login again and must bear the repeat.
    CQueryResult Result = _Database.Query( "SELECT \"user\", since FROM lobby_presence WHERE since >= $2 / 1000.0"
                                           " AND server <> $1",
                                           { CSqlValue( nServer ), CSqlValue( static_cast<std::int64_t>( fSince * 1000.0 ) ) } );
    std::vector<std::pair<int, double>> Logins;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        Logins.emplace_back( Result.GetInt( nRow, 0 ), std::strtod( ToUtf8( Result.GetField( nRow, 1 ) ).c_str(), nullptr ) );
    return Logins;
}

// Counts one failed login from an address and, beyond the first nFree failures, sets the time
// before which the next attempt has to wait. Insert and increment are one statement, so two
// failures at the same moment both count, and RETURNING gives the new total. The address is
// widened to 64 bits because its upper half does not fit a signed 32-bit integer.
void CLobbyStore::CountLoginFailure( std::uint32_t nAddress, double fNow, int nFree )
{
    // Whole milliseconds: the values travel as numbers.
    const std::int64_t nNow = static_cast<std::int64_t>( fNow * 1000.0 );
    // Run by the writer inside its batch's transaction.
    const int nFailures =
        _Database
            .Query( "INSERT INTO lobby_login_failures (address, failures, last_at) VALUES ($1, 1, $2 / 1000.0)"
                    " ON CONFLICT (address) DO UPDATE SET failures = lobby_login_failures.failures + 1,"
                    " last_at = excluded.last_at RETURNING failures",
                    { CSqlValue( std::int64_t( nAddress ) ), CSqlValue( nNow ) } )
            .GetField( 0, 0 )
            .ToInt();
    if ( nFailures > nFree )
    {
        // The wait doubles from half a second and stops at 60. With nFree = 3 the fourth failure
        // waits 0.5 seconds, the fifth 1, the tenth 32, and the eleventh and later ones 60,
        // because 0.5 * 128 = 64 is cut. The inner limit of 7 also keeps the shift in range
        // however many failures there are. The condition on next_at means a wait already set is
        // never shortened.
        const double fWait = std::min( 60.0, 0.5 * double( 1 << std::min( nFailures - nFree - 1, 7 ) ) );
        _Database.Query( "UPDATE lobby_login_failures SET next_at = $1 / 1000.0 WHERE address = $2 AND next_at < $1 / 1000.0",
                         { CSqlValue( nNow + static_cast<std::int64_t>( fWait * 1000.0 ) ),
                           CSqlValue( std::int64_t( nAddress ) ) } );
    }
}

double CLobbyStore::GetNextLoginTime( std::uint32_t nAddress )
{
    CQueryResult Result = _Database.Query( "SELECT next_at FROM lobby_login_failures WHERE address = $1",
                                           { CSqlValue( std::int64_t( nAddress ) ) } );
    // An address without recorded failures gives 0, a time long past, so the caller needs no
    // special case for it.
    return Result.IsEmpty() ? 0.0 : std::strtod( ToUtf8( Result.GetField( 0, 0 ) ).c_str(), nullptr );
}

// Deletes by the last failure, not the first, so an address that keeps failing keeps its count.
// Once its row is gone, the next failure starts again at 1.
void CLobbyStore::ForgetLoginFailures( double fBefore )
{
    _Database.Query( "DELETE FROM lobby_login_failures WHERE last_at < $1 / 1000.0",
                     { CSqlValue( static_cast<std::int64_t>( fBefore * 1000.0 ) ) } );
}

int CLobbyStore::GetUserId( const CString& Name )
{
    return _Database.Query( "SELECT id FROM users WHERE username = $1", { Name } ).GetField( 0, 0 ).ToInt();
}

// Reads the columns by their position in USER_COLUMNS, so any query whose row is handed in must
// select those first and in that order; columns after them are ignored. Changing USER_COLUMNS
// means changing the numbers here.
CUserRecord CLobbyStore::ReadUser( const CQueryResult& Result, int nRow )
{
    const std::string_view Type = Result.GetBytes( nRow, 3 );
    const int nType = Type == USER_TYPE_ADMINISTRATOR ? USER_RECORD_ADMINISTRATOR
                      : Type == USER_TYPE_STAFF       ? USER_RECORD_STAFF
                                                      : USER_RECORD_NORMAL;
    return CUserRecord( Result.GetInt( nRow, 0 ), Result.GetField( nRow, 1 ), nType, Result.GetInt( nRow, 2 ) == 1,
                        Result.GetBytes( nRow, 4 ) == STATUS_BAN ? USER_RECORD_BANNED : USER_RECORD_ACTIVE );
}

std::vector<CUserRecord> CLobbyStore::GetAllUsers()
{
    CQueryResult Result = _Database.Query( Statement( std::string( "SELECT " ) + USER_COLUMNS + " FROM users ORDER BY id" ) );
    std::vector<CUserRecord> Users;
    Users.reserve( Result.GetRowCount() );
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        Users.push_back( ReadUser( Result, nRow ) );
    return Users;
}

// Returns the whole ladder, best score first, with the user id as second key so that equal scores
// keep the same order from one call to the next. The join leaves out ladder rows without an
// account.
std::vector<CUserRecord> CLobbyStore::GetLadder()
{
    CQueryResult Result = _Database.Query(
        Statement( std::string( "SELECT " ) + USER_COLUMNS +
                   ", l.started, l.finnished, l.won, l.lost, l.draw, l.score"
                   " FROM palandry_ladder l JOIN users ON users.id = l.\"user\""
                   " ORDER BY l.score DESC, l.\"user\"" ) );
    std::vector<CUserRecord> Users;
    Users.reserve( Result.GetRowCount() );
    const int C = USER_COLUMN_COUNT;
    // Equal scores share a rank, the rank of the first of them, as a
    // lookup of one player gives it.
    int nRank = 0;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
    {
        CUserRecord User = ReadUser( Result, nRow );
        auto Field = [ & ]( int nColumn ) { return Result.GetInt( nRow, C + nColumn ); };
        // A new rank begins only where the score differs from the row above, and it is then the
        // row's own position. Scores of 1200, 1100, 1100 and 1000 get the ranks 1, 2, 2 and 4.
        if ( nRow == 0 || Field( 5 ) != Result.GetInt( nRow - 1, C + 5 ) )
            nRank = nRow + 1;
        // The call passes lost (3) before won (2), although the query selects won first. FindUser
        // does the same, so a change to the column order has to be made in both places.
        User.SetStatistics( Field( 0 ), Field( 1 ), Field( 3 ), Field( 2 ), Field( 4 ), Field( 5 ), nRank );
        Users.push_back( std::move( User ) );
    }
    return Users;
}

// With bLadder the record also carries statistics, and a user without a ladder row then gives an
// empty record even though the account exists. The name must match in exact spelling; the wider
// search of FindLogin is not used here.
CUserRecord CLobbyStore::FindUser( const CString& Name, bool bLadder )
{
    if ( !bLadder )
    {
        CQueryResult Result = _Database.Query(
            Statement( std::string( "SELECT " ) + USER_COLUMNS + " FROM users WHERE username = $1" ), { Name } );
        return Result.IsEmpty() ? CUserRecord() : ReadUser( Result, 0 );
    }
    CQueryResult Result = _Database.Query(
        Statement( std::string( "SELECT " ) + USER_COLUMNS +
                   ", l.started, l.finnished, l.won, l.lost, l.draw, l.score,"
                   " (SELECT COUNT(*) FROM palandry_ladder h WHERE h.score > l.score)"
                   " FROM users JOIN palandry_ladder l ON l.\"user\" = users.id WHERE users.username = $1" ),
        { Name } );
    if ( Result.IsEmpty() )
        return CUserRecord();
    CUserRecord User = ReadUser( Result, 0 );
    auto Field = [ & ]( int nColumn ) { return Result.GetInt( 0, USER_COLUMN_COUNT + nColumn ); };
    // The last column counts the players with a strictly higher score, so adding 1 gives the rank
    // GetLadder would give. With scores of 1200, 1100 and 1100, both players at 1100 have one
    // above them and get rank 2.
    User.SetStatistics( Field( 0 ), Field( 1 ), Field( 3 ), Field( 2 ), Field( 4 ), Field( 5 ), Field( 6 ) + 1 );
    return User;
}

bool CLobbyStore::SetBanned( const CString& Name, bool bBanned )
{
    // RETURNING makes a changed row visible, so the result is false when nobody has that name and
    // true even if the status was already the same. Lifting a ban writes "normal", the status
    // AddAccount gives a new account. Only the row changes: FindLogin reports the ban at the next
    // login.
    return !_Database
                .Query( "UPDATE users SET status = $1 WHERE username = $2 RETURNING id",
                        { bBanned ? STATUS_BAN : USER_TYPE_NORMAL, Name } )
                .IsEmpty();
}

int CLobbyStore::CreateGame( const CHostedGameRecord& Game )
{
    CQueryResult Result = _Database.Query(
        "INSERT INTO created_palandry_games (name, creator, status, ladder, password, datetime)"
        " VALUES ($1, $2, 'created', $3, $4, $5) RETURNING id",
        { Game.GetName(), Game.GetCreator(), Game.IsLadder() ? 1 : 0, Game.GetPassword(),
          CHostedGameRecord::FormatDateTime( Game.GetDateTime() ) + CString( ":00" ) } );
    return Result.GetField( 0, 0 ).ToInt();
}

// Leaves the creator with one game in status "created": the earlier ones go, with their stored
// data, before the new row is inserted. It opens no transaction, so the steps hold together only
// inside one the caller has open. The returned identity is that of the new row.
int CLobbyStore::ReplaceCreatedGame( const CHostedGameRecord& Game )
{
    _Database.Query( "DELETE FROM palandry_stored_games WHERE id IN"
                     " (SELECT id FROM created_palandry_games WHERE creator = $1 AND status = 'created')",
                     { Game.GetCreator() } );
    _Database.Query( "DELETE FROM created_palandry_games WHERE creator = $1 AND status = 'created'",
                     { Game.GetCreator() } );
    return CreateGame( Game );
}

void CLobbyStore::DeleteCreatedGames( const CString& Creator )
{
    CDatabaseTransaction Transaction( _Database );
    // Stored data has to go first, because its ids are found through the rows of
    // created_palandry_games. With the two deletes swapped, the subquery would find nothing and
    // the data would stay behind without a game.
    _Database.Query( "DELETE FROM palandry_stored_games WHERE id IN"
                     " (SELECT id FROM created_palandry_games WHERE creator = $1 AND status = 'created')",
                     { Creator } );
    _Database.Query( "DELETE FROM created_palandry_games WHERE creator = $1 AND status = 'created'", { Creator } );
    Transaction.Commit();
}

// Moves a creator's games one step on and returns the identities of those that went from "RUNNING"
// to "SAVED". With game 5 "RUNNING", 6 "RUNNING_LOBBY" and 7 "created", the result is { 5 };
// afterwards 5 is "SAVED", 6 is "RUNNING" and 7 is deleted. A second call would save 6 too, so
// each call counts.
std::vector<int> CLobbyStore::CleanupGames( const CString& Creator )
{
    CDatabaseTransaction Transaction( _Database );
    // Read before the updates: afterwards "RUNNING" means the games just moved up from the lobby,
    // and the saved ones can no longer be told from those saved earlier.
    CQueryResult Running =
        _Database.Query( "SELECT id FROM created_palandry_games WHERE creator = $1 AND status = 'RUNNING'", { Creator } );
    std::vector<int> Saved;
    for ( int nRow = 0; nRow < Running.GetRowCount(); ++nRow )
        Saved.push_back( Running.GetInt( nRow, 0 ) );
    _Database.Query( "DELETE FROM palandry_stored_games WHERE id IN"
                     " (SELECT id FROM created_palandry_games WHERE creator = $1 AND status = 'created')",
                     { Creator } );
    _Database.Query( "DELETE FROM created_palandry_games WHERE creator = $1 AND status = 'created'", { Creator } );
    // In this order: a game launched in the lobby ends as "RUNNING", a
    // running one as "SAVED".
    _Database.Query( "UPDATE created_palandry_games SET status = 'SAVED' WHERE creator = $1 AND status = 'RUNNING'",
                     { Creator } );
    _Database.Query(
        "UPDATE created_palandry_games SET status = 'RUNNING' WHERE creator = $1 AND status = 'RUNNING_LOBBY'",
        { Creator } );
    Transaction.Commit();
    return Saved;
}

std::vector<std::unique_ptr<CHostedGameRecord>> CLobbyStore::GetSavedGames( const CString& Creator )
{
    CQueryResult Result = _Database.Query( "SELECT g.id, g.name, g.creator, g.ladder, g.password, g.datetime"
                                           " FROM created_palandry_games g"
                                           " WHERE g.creator = $1 AND g.status = 'SAVED' ORDER BY g.id",
                                           { Creator } );
    std::vector<std::unique_ptr<CHostedGameRecord>> Games;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
    {
        auto pGame = std::make_unique<CHostedGameRecord>(
            1, 0, 0, Result.GetField( nRow, 1 ), Result.GetField( nRow, 2 ), Result.GetField( nRow, 3 ).ToInt() != 0,
            Result.GetField( nRow, 4 ), CHostedGameRecord::ParseDateTime( Result.GetField( nRow, 5 ) ) );
        pGame->SetIdentity( Result.GetField( nRow, 0 ).ToInt() );
        // The list gets the record's public copy; the full record, which was built with the
        // password column, ends with this pass of the loop. No game data is selected, so a long
        // list stays small. GetSavedGame fetches the data of a single game.
        Games.push_back( pGame->GetPublicCopy() );
    }
    return Games;
}

// The creator is part of the condition, so the identity of somebody else's game gives null just
// like an unknown one or a game that is not "SAVED". The left join still finds a saved game that
// has no stored data.
std::unique_ptr<CHostedGameRecord> CLobbyStore::GetSavedGame( const CString& Creator, int nIdentity )
{
    CQueryResult Result = _Database.Query(
        "SELECT g.id, g.name, g.creator, g.ladder, g.password, g.datetime, s.games"
        " FROM created_palandry_games g LEFT JOIN palandry_stored_games s ON s.id = g.id"
        " WHERE g.creator = $1 AND g.id = $2 AND g.status = 'SAVED'",
        { Creator, nIdentity } );
    if ( Result.GetRowCount() == 0 )
        return nullptr;
    auto pGame = std::make_unique<CHostedGameRecord>(
        1, 0, 0, Result.GetField( 0, 1 ), Result.GetField( 0, 2 ), Result.GetField( 0, 3 ).ToInt() != 0,
        Result.GetField( 0, 4 ), CHostedGameRecord::ParseDateTime( Result.GetField( 0, 5 ) ) );
    pGame->SetIdentity( Result.GetField( 0, 0 ).ToInt() );
    auto pData = std::make_unique<CBlob>();
    // Data that is no Base64 (written by hand, damaged) gives an empty
    // game rather than no answer.
    pData->TryAppendBase64( Result.GetField( 0, 6 ) );
    // release gives up the blob here, so the record must be its owner from this call on.
    pGame->SetGame( pData.release() );
    return pGame->GetPublicCopy();
}

// Gives one entry for each game the user plays in, ordered by the game's id and not by name. A
// creator with two such games appears twice.
std::vector<CString> CLobbyStore::GetCreatorsOfGamesOf( int nUserId )
{
    CQueryResult Result = _Database.Query( "SELECT g.creator FROM created_palandry_games g"
                                           " JOIN users_in_palandrygames u ON u.game = g.id"
                                           " WHERE u.\"user\" = $1 ORDER BY g.id",
                                           { nUserId } );
    std::vector<CString> Creators;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        Creators.push_back( Result.GetField( nRow, 0 ) );
    return Creators;
}

// Adds up the stored text of the creator's other games and checks that the new text still fits.
// The game itself is left out of the sum because its old text is about to be replaced. The limit
// of 16,777,216 is inclusive: with 16,777,000 taken by others, a text of 216 fits and one of 217
// does not. Lengths are those of the Base64 text, not of the data it encodes.
bool CLobbyStore::FitsCreatorsStore( int nIdentity, const CString& Text )
{
    const CString Others =
        _Database
            .Query( "SELECT COALESCE(SUM(LENGTH(s.games)), 0) FROM palandry_stored_games s"
                    " JOIN created_palandry_games g ON g.id = s.id"
                    " WHERE g.creator = (SELECT creator FROM created_palandry_games WHERE id = $1) AND s.id <> $1",
                    { nIdentity } )
            .GetField( 0, 0 );
    const long long nOthers = std::atoll( ToUtf8( Others ).c_str() );
    return nOthers + Text.GetLength() <= LOBBY_MAX_STORED_TEXT_PER_CREATOR;
}

// Stores the data of a game, marks it as launched from the lobby and enters its players. It also
// serves a saved game that is launched again, whose data is then replaced. Both refusals come
// before the first write, so a result of false means nothing was changed.
bool CLobbyStore::LaunchGame( int nIdentity, const CBlob& Data, const std::vector<int>& PlayerIds, bool bLadder )
{
    const CString Text = Data.ToBase64();
    CDatabaseTransaction Transaction( _Database );
    if ( !FitsCreatorsStore( nIdentity, Text ) )
        return false;
    // A finished game was counted; it is never played again.
    CQueryResult Game = _Database.Query( "SELECT status FROM created_palandry_games WHERE id = $1", { nIdentity } );
    if ( Game.IsEmpty() || Game.GetField( 0, 0 ) == CString( GetGameStatusText( GAME_STATUS_FINISHED ) ) )
        return false;
    _Database.Query( "INSERT INTO palandry_stored_games (id, games) VALUES ($1, $2)"
                     " ON CONFLICT (id) DO UPDATE SET games = excluded.games",
                     { nIdentity, Text } );
    _Database.Query( "UPDATE created_palandry_games SET status = $1 WHERE id = $2",
                     { STATUS_RUNNING_LOBBY, nIdentity } );
    std::vector<int> Done;
    for ( int nUserId : PlayerIds )
    {
        // An identity given twice is handled once: { 4, 7, 4 } enters 4 and 7.
        if ( Contains( Done, nUserId ) )
            continue;
        Done.push_back( nUserId );
        // Only a player new to this game counts a start.
        const bool bNew = !_Database
                               .Query( "INSERT INTO users_in_palandrygames (\"user\", game) VALUES ($1, $2)"
                                       " ON CONFLICT DO NOTHING RETURNING \"user\"",
                                       { nUserId, nIdentity } )
                               .IsEmpty();
        if ( bNew && bLadder )
            _Database.Query( "INSERT INTO palandry_ladder (\"user\", started, finnished, won, lost, draw, score)"
                             " VALUES ($1, 1, 0, 0, 0, 0, 1000)"
                             " ON CONFLICT (\"user\") DO UPDATE SET started = palandry_ladder.started + 1",
                             { nUserId } );
    }
    Transaction.Commit();
    return true;
}

bool CLobbyStore::IsGameFinished( int nIdentity )
{
    CQueryResult Game = _Database.Query( "SELECT status FROM created_palandry_games WHERE id = $1", { nIdentity } );
    return !Game.IsEmpty() && Game.GetField( 0, 0 ) == CString( GetGameStatusText( GAME_STATUS_FINISHED ) );
}

// Replaces the data of a game that LaunchGame has stored before. It never inserts, so a game
// without stored data gives false and no turn is counted. Data and count are committed together,
// which keeps the count from running ahead of the data.
bool CLobbyStore::StoreGameData( int nIdentity, const CBlob& Data )
{
    const CString Text = Data.ToBase64();
    CDatabaseTransaction Transaction( _Database );
    if ( !FitsCreatorsStore( nIdentity, Text ) )
        return false;
    if ( _Database
             .Query( "UPDATE palandry_stored_games SET games = $1 WHERE id = $2 RETURNING id",
                     { Text, nIdentity } )
             .IsEmpty() )
        return false;
    _Database.Query( "INSERT INTO lobby_game_turns (game, turns) VALUES ($1, 1)"
                     " ON CONFLICT (game) DO UPDATE SET turns = lobby_game_turns.turns + 1",
                     { nIdentity } );
    Transaction.Commit();
    return true;
}

// Counts the successful calls of StoreGameData, not the game's own turn number: two stores within
// one turn count as 2.
int CLobbyStore::GetTurnsReported( int nIdentity )
{
    return _Database.Query( "SELECT turns FROM lobby_game_turns WHERE game = $1", { nIdentity } ).GetInt( 0, 0 );
}

std::vector<CString> CLobbyStore::GetPlayersOf( int nIdentity )
{
    CQueryResult Result = _Database.Query( "SELECT users.username FROM users"
                                           " JOIN users_in_palandrygames u ON u.\"user\" = users.id"
                                           " WHERE u.game = $1 ORDER BY users.id",
                                           { nIdentity } );
    std::vector<CString> Players;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        Players.push_back( Result.GetField( nRow, 0 ) );
    return Players;
}

// Keeps one row for each game with the latest turn, the first turn recorded and the number of
// times the turn went up. Records for turns 5, 5 and 8 leave first_turn 5, turn 8 and rises 1. A
// record for turn 7 after that is refused with false and changes nothing, while a repeat of turn 8
// renews goal and nations without raising rises.
bool CLobbyStore::StoreGameRecord( int nIdentity, int nTurn, int nGoal, const std::vector<CRecordNation>& Nations )
{
    std::string Text;
    // Builds "Red:3:12,Blue:4:15": name, centres and user id for each nation. GetGameRecord splits
    // at these signs and nothing is escaped, so a name must contain neither a comma nor a colon.
    for ( const CRecordNation& Nation : Nations )
        Text += ( Text.empty() ? "" : "," ) + Nation.Name + ":" + std::to_string( Nation.nCentres ) + ":" +
                std::to_string( Nation.nUserId );
    CDatabaseTransaction Transaction( _Database );
    CQueryResult Old = _Database.Query( "SELECT turn FROM lobby_game_records WHERE game = $1", { nIdentity } );
    if ( Old.IsEmpty() )
        _Database.Query( "INSERT INTO lobby_game_records (game, first_turn, turn, rises, goal, nations)"
                         " VALUES ($1, $2, $2, 0, $3, $4)",
                         { nIdentity, nTurn, nGoal, Statement( Text ) } );
    else if ( Old.GetInt( 0, 0 ) > nTurn )
        return false;
    else
        _Database.Query( "UPDATE lobby_game_records SET rises = rises + $2, turn = $3, goal = $4, nations = $5"
                         " WHERE game = $1",
                         { nIdentity, Old.GetInt( 0, 0 ) < nTurn ? 1 : 0, nTurn, nGoal, Statement( Text ) } );
    Transaction.Commit();
    return true;
}

std::optional<CStoredGameRecord> CLobbyStore::GetGameRecord( int nIdentity )
{
    CQueryResult Result = _Database.Query(
        "SELECT first_turn, turn, rises, goal, nations FROM lobby_game_records WHERE game = $1", { nIdentity } );
    if ( Result.IsEmpty() )
        return std::nullopt;
    CStoredGameRecord Record;
    Record.nFirstTurn = Result.GetInt( 0, 0 );
    Record.nTurn = Result.GetInt( 0, 1 );
    Record.nRises = Result.GetInt( 0, 2 );
    Record.nGoal = Result.GetInt( 0, 3 );
    const std::string Text( Result.GetBytes( 0, 4 ) );
    std::size_t nStart = 0;
    // Walks the list from comma to comma. In "Red:3:12,Blue:4:15" the first part ends at 8 and the
    // next starts at 9; within "Red:3:12" the colons at 3 and 5 enclose the centres. A part with
    // fewer than two colons is left out, and an empty text gives no nations.
    while ( nStart < Text.size() )
    {
        std::size_t nEnd = Text.find( ',', nStart );
        if ( nEnd == std::string::npos )
            nEnd = Text.size();
        const std::string Part = Text.substr( nStart, nEnd - nStart );
        const std::size_t nFirst = Part.find( ':' ), nSecond = Part.rfind( ':' );
        if ( nFirst != std::string::npos && nSecond != nFirst )
            Record.Nations.push_back( CRecordNation{ Part.substr( 0, nFirst ),
                                                     std::atoi( Part.substr( nFirst + 1, nSecond - nFirst - 1 ).c_str() ),
                                                     std::atoi( Part.substr( nSecond + 1 ).c_str() ) } );
        nStart = nEnd + 1;
    }
    return Record;
}

// False covers three cases: a code without a text, an unknown game, and a game already finished or
// ended. CountReports writes the finished status with its own statement, which is how an ended
// game can still become finished.
bool CLobbyStore::SetGameStatus( int nIdentity, int nStatusCode )
{
    const char* pText = GetGameStatusText( nStatusCode );
    if ( !pText )
        return false;
    // A finished game stays finished: its result was counted once; an
    // ended one stays ended (only a result its players reached finishes it).
    return !_Database
                .Query( "UPDATE created_palandry_games SET status = $1 WHERE id = $2 AND status <> $3"
                        " AND status <> $4 RETURNING id",
                        { pText, nIdentity, GetGameStatusText( GAME_STATUS_FINISHED ),
                          GetGameStatusText( GAME_STATUS_ENDED ) } )
                .IsEmpty();
}

// nullopt means there is no such game, which an empty string alone could not tell from a game with
// an empty creator.
std::optional<CString> CLobbyStore::GetGameCreator( int nIdentity )
{
    CQueryResult Result = _Database.Query( "SELECT creator FROM created_palandry_games WHERE id = $1", { nIdentity } );
    if ( Result.IsEmpty() )
        return std::nullopt;
    return Result.GetField( 0, 0 );
}

// The first report of a player for a game stands: a second one meets the conflict, changes nothing
// and gives false. It is stored with counted 0 and stays open until CountReports claims it.
bool CLobbyStore::AddResultReport( int nIdentity, int nUserId, const std::string& Result, const std::string& Nations )
{
    return !_Database
                .Query( "INSERT INTO lobby_game_reports (game, \"user\", result, nations, counted)"
                        " VALUES ($1, $2, $3, $4, 0) ON CONFLICT (game, \"user\") DO NOTHING RETURNING game",
                        { nIdentity, nUserId, CString( Result.c_str() ), CString( Nations.c_str() ) } )
                .IsEmpty();
}

// Returns counted and uncounted reports alike, ordered by user id, so every process that weighs
// them sees them in the same order. The join leaves out a report whose account no longer exists.
std::vector<CResultReport> CLobbyStore::GetResultReports( int nIdentity )
{
    CQueryResult Result = _Database.Query( "SELECT r.\"user\", users.username, r.result, r.nations, r.counted"
                                           " FROM lobby_game_reports r JOIN users ON users.id = r.\"user\""
                                           " WHERE r.game = $1 ORDER BY r.\"user\"",
                                           { nIdentity } );
    std::vector<CResultReport> Reports;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
    {
        CResultReport Report;
        Report.nUserId = Result.GetInt( nRow, 0 );
        Report.Name = Result.GetField( nRow, 1 );
        Report.Result = std::string( Result.GetBytes( nRow, 2 ) );
        Report.Nations = std::string( Result.GetBytes( nRow, 3 ) );
        Report.bCounted = Result.GetInt( nRow, 4 ) != 0;
        Reports.push_back( std::move( Report ) );
    }
    return Reports;
}

// Finds the games this user plays in that have at least one uncounted report, whoever sent it. The
// join yields a row for each open report, so DISTINCT is needed to name a game once.
std::vector<int> CLobbyStore::GetGamesAwaitingResultsOf( int nUserId )
{
    CQueryResult Result = _Database.Query( "SELECT DISTINCT r.game FROM lobby_game_reports r"
                                           " JOIN users_in_palandrygames u ON u.game = r.game"
                                           " WHERE u.\"user\" = $1 AND r.counted = 0 ORDER BY r.game",
                                           { nUserId } );
    std::vector<int> Games;
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
        Games.push_back( Result.GetInt( nRow, 0 ) );
    return Games;
}

// Marks the game as finished and enters each outcome in the ladder, all in one transaction. The
// result lists only the players whose reports this call claimed: a second call with the same
// outcomes skips them all and changes no statistics. Scores are not touched here; LockScore and
// SetScore handle those.
CCountedResult CLobbyStore::CountReports( int nIdentity, const std::vector<std::pair<int, EReportOutcome>>& Outcomes )
{
    const char* pFinished = GetGameStatusText( GAME_STATUS_FINISHED );
    CDatabaseTransaction Transaction( _Database );
    _Database.Query( "UPDATE created_palandry_games SET status = $1 WHERE id = $2 AND status <> $1",
                     { pFinished, nIdentity } );
    CCountedResult Counted;
    for ( const auto& [ nUserId, eOutcome ] : Outcomes )
    {
        // Claimed and changed in one step: a report counts once, whichever
        // process counts it.
        if ( _Database
                 .Query( "UPDATE lobby_game_reports SET counted = 1"
                         " WHERE game = $1 AND \"user\" = $2 AND counted = 0 RETURNING game",
                         { nIdentity, nUserId } )
                 .IsEmpty() )
            continue;
        // Whatever is neither a win nor a draw goes into Eliminated. The update below tests
        // REPORT_LOST by itself, so any further outcome would raise finnished alone.
        if ( eOutcome == REPORT_WON )
            Counted.nWinner = nUserId;
        else if ( eOutcome == REPORT_DRAWN )
            Counted.Drawers.push_back( nUserId );
        else
            Counted.Eliminated.push_back( nUserId );
        // A player without a ladder row changes no row.
        _Database.Query( "UPDATE palandry_ladder SET finnished = finnished + 1, won = won + $1,"
                         " draw = draw + $2, lost = lost + $3 WHERE \"user\" = $4",
                         { eOutcome == REPORT_WON ? 1 : 0, eOutcome == REPORT_DRAWN ? 1 : 0,
                           eOutcome == REPORT_LOST ? 1 : 0, nUserId } );
    }
    Transaction.Commit();
    return Counted;
}

// The single presence row names the newest login, so this becomes true at the old process as soon
// as the user has logged in at another one.
bool CLobbyStore::IsPresentElsewhere( int nUserId, std::int64_t nServer )
{
    return !_Database
                .Query( "SELECT 1 FROM lobby_presence WHERE \"user\" = $1 AND server <> $2",
                        { nUserId, CSqlValue( nServer ) } )
                .IsEmpty();
}

int CLobbyStore::GetScore( int nUserId )
{
    return _Database.Query( "SELECT score FROM palandry_ladder WHERE \"user\" = $1", { nUserId } ).GetField( 0, 0 ).ToInt();
}

// Writes the score back unchanged to take a write lock, which holds until the caller's transaction
// ends. A new score can then be worked out and stored with SetScore without another process
// changing the old one in between. Outside a transaction the lock is gone when the statement ends.
// Callers that lock several players should do so in one fixed order, or two of them can block each
// other.
int CLobbyStore::LockScore( int nUserId )
{
    return _Database
        .Query( "UPDATE palandry_ladder SET score = score WHERE \"user\" = $1 RETURNING score", { nUserId } )
        .GetField( 0, 0 )
        .ToInt();
}

// Only changes a row that exists: a player who never started a ladder game gets none here. For a
// score worked out from the old one, call LockScore first in the same transaction.
void CLobbyStore::SetScore( int nUserId, int nScore )
{
    _Database.Query( "UPDATE palandry_ladder SET score = $1 WHERE \"user\" = $2", { nScore, nUserId } );
}
