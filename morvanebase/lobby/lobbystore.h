#ifndef MORVANE_LOBBY_LOBBYSTORE_H
#define MORVANE_LOBBY_LOBBYSTORE_H

// Everything the lobby server keeps in its database, one operation per
// question or change, each a fixed statement with bound values. The lobby's
// commands call these; every failure is a CDatabaseException. Operations
// that change several rows run in one transaction: all or nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "lobby/database.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/userrecord.h"

class CBlob;

// Texts of the users table's `type` column.
extern const char* const USER_TYPE_ADMIN;          // "admin": an administrator at login
extern const char* const USER_TYPE_ADMINISTRATOR;  // "administrator": shown as one in lists
extern const char* const USER_TYPE_STAFF;          // "ostrell"
extern const char* const USER_TYPE_NORMAL;         // "normal"

// Login results.
enum ELoginResult
{
    LOGIN_ERROR = 0,
    LOGIN_OK = 1,
    LOGIN_BAD_PASSWORD = 2,
    LOGIN_BAD_USERNAME = 3,
    LOGIN_BANNED = 5
};

// Game status codes of a status report, and the text stored for each;
// null for a code without one.
const char* GetGameStatusText( int nStatusCode );
const int GAME_STATUS_FINISHED = 2;
// "ENDED": its host ended the game without a result.
const int GAME_STATUS_ENDED = 6;

// A users row as the login needs it.
struct CLoginRow
{
    int nId = 0;
    // The name as the account has it.
    CString Name;
    std::string PasswordHash;
    bool bBanned = false;
    // "admin" or "administrator".
    bool bAdministrator = false;
};

// A player's report of a finished game, sent by the player's own machine.
struct CResultReport
{
    int nUserId = 0;
    CString Name;
    // The result as that machine saw it, in the form the reports are
    // compared in.
    std::string Result;
    // The nations the player played, as that machine names them.
    std::string Nations;
    bool bCounted = false;
};

// One nation of a game's record as its host stored it: its centres and
// the user who plays it (0: a computer, or nobody the host knew).
struct CRecordNation
{
    std::string Name;
    int nCentres = 0;
    int nUserId = 0;
};

// What the host's record of a lobby game holds: the turn it began at, the
// turn it stands at, how many times the host stored it at a later turn,
// the centres that win (0: none) and the nations as it stands.
struct CStoredGameRecord
{
    int nFirstTurn = 0;
    int nTurn = 0;
    int nRises = 0;
    int nGoal = 0;
    std::vector<CRecordNation> Nations;
};

// How a counted report ends for its player.
enum EReportOutcome
{
    REPORT_LOST = 0,
    REPORT_WON = 1,
    REPORT_DRAWN = 2
};

// The outcome of a counted result: who won, who shared a draw, who lost.
struct CCountedResult
{
    int nWinner = -1;
    std::vector<int> Eliminated;
    std::vector<int> Drawers;
};

class CLobbyStore
{
public:
    explicit CLobbyStore( CDatabase& Database );

    // Accounts. The type is one of the texts above; the hash comes from
    // HashPassword. Gives the new user's id.
    int AddAccount( const CString& Name, const std::string& PasswordHash, const CString& Type );
    void SetPasswordHash( int nUserId, const std::string& PasswordHash );
    // The row of that name, or nothing. Names differ by more than the case
    // of their letters: the row of the exact name, else the one whose name
    // differs only in case.
    std::optional<CLoginRow> FindLogin( const CString& Name );
    // The rights a login reports: 2 for "admin", 1 for "ostrell", else 0.
    int GetLoginType( int nUserId );
    // Marks a user present (logged in on the server process nServer) or
    // absent. Several processes may share the database: a user is present
    // on one of them, the one of its newest login; an absence from another
    // process than that changes nothing.
    void SetPresent( const CString& Name, bool bPresent, std::int64_t nServer = 0, double fSince = 0.0 );
    // At a process's start nobody is logged in on it; those logged in on
    // the others stay.
    void ClearPresence( std::int64_t nServer = 0 );
    // The users who logged in on another process than nServer since fSince
    // (seconds of the wall clock), with the time of that login.
    std::vector<std::pair<int, double>> GetLoginsElsewhere( std::int64_t nServer, double fSince );
    // Wrong logins counted by address across the processes, in seconds of
    // the wall clock: one more now, after nFree of which each next waits
    // (half a second, doubling up to a minute); when the address may try
    // next (0: at once); the counts of addresses quiet since fBefore go.
    void CountLoginFailure( std::uint32_t nAddress, double fNow, int nFree );
    double GetNextLoginTime( std::uint32_t nAddress );
    void ForgetLoginFailures( double fBefore );
    // The user's id, 0 when no row has that name.
    int GetUserId( const CString& Name );

    // The password hashes of the newest accounts, at most nMost.
    std::vector<std::string> GetNewestPasswordHashes( int nMost );

    // Login tickets, kept as digests by account name, each with the time
    // it expires (seconds of the epoch). A ticket stored without one (by an
    // older server) has expired.
    struct CStoredTicket
    {
        std::string Digest;
        std::int64_t nExpires = 0;
    };
    void SetTicket( const CString& Name, const std::string& Digest, std::int64_t nExpires );
    void DeleteTicket( const CString& Name );
    std::optional<CStoredTicket> GetTicket( const CString& Name );
    // Deletes the tickets expired at nNow; gives how many.
    int DeleteExpiredTickets( std::int64_t nNow );

    // Game passwords kept in the clear by an older server: each game's id
    // and password, to be hashed.
    std::vector<std::pair<int, CString>> GetClearGamePasswords();
    void SetGamePassword( int nIdentity, const CString& PasswordHash );
    // The hash of a game's password (empty: none).
    CString GetGamePassword( int nIdentity );

    // Every user, in id order, without statistics.
    std::vector<CUserRecord> GetAllUsers();
    // The users with a ladder row, best score first (ties by id), with
    // their statistics and ranks 1, 2, ...
    std::vector<CUserRecord> GetLadder();
    // One user by exact name; with bLadder its statistics and rank too
    // (nothing for a user without a ladder row). A default record when
    // nobody matches.
    CUserRecord FindUser( const CString& Name, bool bLadder );
    // Sets or lifts a ban; false when no row has that name.
    bool SetBanned( const CString& Name, bool bBanned );

    // A new game, "created", stamped with its record's date-time; gives its
    // id.
    int CreateGame( const CHostedGameRecord& Game );
    // A new game of its creator in place of the creator's announced games
    // that were never launched (one each at most); the caller's transaction
    // holds the statements together. Gives the new game's id.
    int ReplaceCreatedGame( const CHostedGameRecord& Game );
    // Deletes the creator's games that were announced and never launched,
    // with their stored data.
    void DeleteCreatedGames( const CString& Creator );
    // A creator's logout: unlaunched games go, games launched in the lobby
    // become "RUNNING" and running ones "SAVED".
    // Gives the ids of the running games that became saved (abandoned by
    // their host).
    std::vector<int> CleanupGames( const CString& Creator );
    // The creator's saved games, without their game data; of a password
    // only the mark that there is one.
    std::vector<std::unique_ptr<CHostedGameRecord>> GetSavedGames( const CString& Creator );
    // One saved game of the creator with its game data; null when the
    // creator has no saved game of that number.
    std::unique_ptr<CHostedGameRecord> GetSavedGame( const CString& Creator, int nIdentity );
    // The creators of the games the user takes part in, one per game.
    std::vector<CString> GetCreatorsOfGamesOf( int nUserId );
    // The account names of a game's players.
    std::vector<CString> GetPlayersOf( int nIdentity );
    // How many times the game's host sent the game after a phase since it
    // was launched.
    int GetTurnsReported( int nIdentity );

    // A launch: stores the game's data, sets "RUNNING_LOBBY", records the
    // players and, for a ladder game, counts a start for each player who
    // was not recorded in this game before. Duplicate ids count once; a
    // repeated launch only replaces the data. False, with nothing changed,
    // for a game that does not exist or has finished, and for data that
    // would take its creator's stored games past
    // LOBBY_MAX_STORED_TEXT_PER_CREATOR.
    bool LaunchGame( int nIdentity, const CBlob& Data, const std::vector<int>& PlayerIds, bool bLadder );
    // Replaces a stored game's data; false when the game has none stored or
    // the data would take its creator past the bound.
    bool StoreGameData( int nIdentity, const CBlob& Data );
    // The host's record of the game as it stands after a launch or an
    // update; false, keeping the record, when the turn went back.
    bool StoreGameRecord( int nIdentity, int nTurn, int nGoal, const std::vector<CRecordNation>& Nations );
    // The record, or nothing when the host never gave one.
    std::optional<CStoredGameRecord> GetGameRecord( int nIdentity );
    // Sets the status text of the code; false for a code without text, a
    // game that does not exist, a game that has finished (its result is
    // counted once: it is never set running again) or one its host ended.
    bool SetGameStatus( int nIdentity, int nStatusCode );
    // Whether the game exists and has finished.
    bool IsGameFinished( int nIdentity );
    // The creator of the game, or nothing.
    std::optional<CString> GetGameCreator( int nIdentity );

    // The players' own reports of a game's result. Keeps the player's
    // report; false, keeping the first, when the player had reported.
    bool AddResultReport( int nIdentity, int nUserId, const std::string& Result, const std::string& Nations );
    // The game's reports, in user id order.
    std::vector<CResultReport> GetResultReports( int nIdentity );
    // The games in which the user plays and whose reports are not all
    // counted.
    std::vector<int> GetGamesAwaitingResultsOf( int nUserId );
    // Counts reports that agree: the game becomes finished (if it was not)
    // and each report of the list not counted before is counted once in its
    // player's ladder row, all in one transaction. Gives the players it
    // counted now.
    CCountedResult CountReports( int nIdentity, const std::vector<std::pair<int, EReportOutcome>>& Outcomes );
    // Whether the user is logged in on another server process than nServer.
    bool IsPresentElsewhere( int nUserId, std::int64_t nServer );

    // Ladder scores (rating x 10000); 0 for a user without a ladder row.
    int GetScore( int nUserId );
    // The score, its row locked until the transaction ends (a change
    // that changes nothing takes the lock on every engine).
    int LockScore( int nUserId );
    void SetScore( int nUserId, int nScore );

    CDatabase& GetDatabase() { return _Database; }

private:
    // Whether the text fits beside what the game's creator stores for its
    // other games.
    bool FitsCreatorsStore( int nIdentity, const CString& Text );

    CUserRecord ReadUser( const CQueryResult& Result, int nRow );

    CDatabase& _Database;
};

#endif
