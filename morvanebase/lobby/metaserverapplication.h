#ifndef MORVANE_LOBBY_METASERVERAPPLICATION_H
#define MORVANE_LOBBY_METASERVERAPPLICATION_H

// The lobby server's live state: the logged-in users, the chat channels, the
// games being hosted and the game results waiting for the ladder, with the
// housekeeping of its idle step (idle logouts, empty user channels, games
// marked for removal). The lobby's commands reach it through their session;
// its host program runs the loop around it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "foundation/refobject.h"
#include "foundation/string.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/laddercalculator.h"
#include "lobby/lobbystore.h"
#include "lobby/lobbywriter.h"
#include "lobby/metaserverchannel.h"
#include "lobby/metaserveruser.h"
#include "lobby/passwordhash.h"
#include "network/order.h"
#include "network/session.h"

class CDatabase;
class CLobbyOutbox;

// Why a login ends: the log line says so, the user's connection may be told,
// and every reason but the server's own stop ends the login's ticket.
enum ELogoutReason
{
    LOGOUT_ASKED,
    LOGOUT_IDLE,
    LOGOUT_CONNECTION_LOST,
    LOGOUT_BANNED,
    LOGOUT_OTHER_USER,
    LOGOUT_SHUTDOWN,
    // The user logged in on another server process of the same database.
    LOGOUT_OTHER_PROCESS
};

// Limits of the server's work; settings of its host program.
struct CMetaserverSettings
{
    // Connections from one address; more are dropped. A household, a LAN
    // party or a school shares one address: 30 people behind it log in
    // within a minute with the defaults.
    int nMaxConnectionsPerAddress = 64;
    // Seconds a connection may stay without logging in.
    double fLoginGraceSeconds = 60.0;
    // Requests executed in one step of the loop; the rest wait.
    int nRequestsPerStep = 512;
    // Requests that may wait; more are dropped.
    int nMaxWaitingRequests = 50000;
    // Logins whose passwords are being checked, in all and at once from one
    // connection or one address; more are answered with an error at once.
    // The checks take turns connection by connection, so that a flood from
    // one connection delays another's login by a check or two. No cap
    // counts by name: a flood for one name must not refuse its owner.
    int nMaxPendingLogins = 8192;
    int nMaxPendingLoginsPerConnection = 4;
    int nMaxPendingLoginsPerAddress = 64;
    // Wrong logins (a wrong password or an unknown name) a connection and an
    // address (many players may share one) may make before each next one
    // waits: half a second, doubling up to a minute. A login that comes too
    // soon is refused unchecked.
    int nFreeLoginFailures = 5;
    int nFreeAddressFailures = 100;
    // Connections served at once (0: as many as the session takes); the
    // session keeps one more, through which a connection past the limit is
    // told that the lobby is full before it is dropped.
    int nMaxConnections = 0;
    // Checks under way at once (each on a thread of its own, at most one
    // per connection), so that a flood's check under way does not hold up
    // another connection's login: one per core by default.
    int nParallelLoginChecks = DefaultPasswordChecks();
    // Requests of one connection that may wait; the connections' waiting
    // requests are executed in turns, one connection after the other.
    int nMaxWaitingPerConnection = 1000;
    // Seconds a connection may go without asking for admission at all.
    double fAdmissionSeconds = 5.0;
    // Chat lines a user may send in a burst, and per second after it.
    double fChatBurst = 10.0;
    double fChatPerSecond = 2.0;
    // Games an account may announce in a burst, and per second after it.
    double fAnnounceBurst = 5.0;
    double fAnnouncePerSecond = 0.1;
    // Idle users logged out in one step; the others go in the next steps.
    int nIdleLogoutsPerStep = 32;
    // Seconds a ticket outlives the connection it belonged to.
    double fTicketGraceSeconds = 60.0;
    // Seconds a ticket lives after it was issued or last used, however
    // long its login stays.
    double fTicketLifetimeSeconds = 24.0 * 3600.0;
    // Bytes of replies that may wait towards one connection; a connection
    // that lets more pile up (it does not read) is dropped.
    std::size_t nMaxQueuedReplyBytes = 8 * 1024 * 1024;
};

class CMetaserverApplication : public CRefObject, public CSessionListener
{
public:
    // Seconds of a steady clock.
    using TClock = std::function<double()>;

    // Takes the channels of the list over; the database becomes the one
    // GetDatabase gives. Nobody counts as logged in at the start.
    CMetaserverApplication( CChannelList& Channels, CDatabase& Database, CLobbyOutbox& Outbox, const CString& Motd,
                            TClock Clock = TClock() );
    // Logs everyone out (database failures are logged, never thrown) and
    // frees users, channels, games and waiting results.
    ~CMetaserverApplication() override;
    CMetaserverApplication( const CMetaserverApplication& ) = delete;
    CMetaserverApplication& operator=( const CMetaserverApplication& ) = delete;

    // Serves the lobby-listener session: registers under its fixed
    // identifier there, so that the lobby's commands find it, and hears of
    // connections that come and go.
    void AttachSession( CSession& Session );
    // One step of the loop: the session's traffic, the waiting requests (a
    // bounded number), the answers of the password checks and the
    // housekeeping. Gives how much work it found.
    int Step();
    // Steps until bStop is set, resting a millisecond when idle.
    void Run( const std::atomic<bool>& bStop );
    void OnNetworkNotification( int nCode ) override;
    CMetaserverSettings& GetSettings() { return _Settings; }
    int GetWaitingRequestCount() const { return _nWaiting; }
    // The server's clock, in seconds.
    double Now() const { return _Clock(); }
    // Whether the user may send one more chat line now (and counts it).
    bool TakeChatAllowance( CMetaserverUser& User );
    // Whether the user's account may announce one more game now (and
    // counts it).
    bool TakeAnnounceAllowance( const CMetaserverUser& User );
    // Requests executed so far (readable from any thread).
    long GetExecutedCount() const { return _nExecuted.load( std::memory_order_relaxed ); }

    // Checks a login: the account, its ban, its password (on the password
    // worker). A good login marks the account present and registers the
    // user for the connection. OnResult(app, result, user id) runs on this
    // thread when the check is done; the user id is 0 unless the login
    // succeeded. An unknown name takes as long as a known one. A login
    // whose connection closed before the check ended is dropped unanswered
    // (when a listener session is attached).
    using TLoginAnswer = std::function<void( CMetaserverApplication&, int, int )>;
    void CheckLogin( const CString& Name, const CString& Password, uint32_t nAddress, uint16_t nPort, int nClientId,
                     TLoginAnswer OnResult );
    int GetPendingLoginCount() const { return _nPendingLogins; }
    // Password checks under way on the worker now.
    int GetCheckingCount() const { return _nChecking; }
    // A login ticket: the secret a client's own game gives in `ingamelogin`
    // in place of the password, so that the password leaves the client only
    // in its first login. Each password login issues a new one (the old one
    // goes); the server keeps only its digest, in the database, where every
    // check looks once it is written (until then this server knows it), so
    // that a
    // game reconnects after the server restarted and a ticket ended by
    // another server of the database is ended here too. A ticket belongs to
    // the connection that logged in last with it, and dies with the login:
    // at logout and at a ban (both written before anything answers them),
    // after idleness, and a short while after its connection was lost
    // (fTicketGraceSeconds: the game that takes a lobby login over may load
    // for a while, a connection may drop for a moment). It expires in any
    // case fTicketLifetimeSeconds after it was issued or last used. Tickets
    // are never taken as passwords.
    CString IssueTicket( const CString& Name, int nClientId );
    bool MatchesTicket( const CString& Name, const CString& Ticket );
    // Ends the account's ticket at once, logged in or not (a ban).
    void EndTicketNow( const CString& Name ) { EndTicket( Name, true ); }
    // A login with a ticket (`ingamelogin`): checked at once, before any cap
    // of waiting logins. The user moves to this connection; a connection it
    // had is told that the user logged in elsewhere.
    void CheckTicketLogin( const CString& Name, const CString& Ticket, uint32_t nAddress, uint16_t nPort,
                           int nClientId, TLoginAnswer OnResult );
    // The account name of the user a good login registered (the account's own
    // spelling; logins ignore the case of letters).
    static CString CanonicalName( CMetaserverApplication& App, int nUserId );
    // " from 1.2.3.4:5678": where a user's requests come from, for the log.
    static std::string From( const CMetaserverUser& User );

    // Channel and game passwords take tries at a slowing pace, counted by
    // account and by address across logins: after each wrong one the next
    // waits longer.
    bool MayTryPassword( const CMetaserverUser& User );
    void CountPasswordTry( const CMetaserverUser& User, bool bRight );

    // Writes that leave the network thread (presence, tickets): a database
    // connection of the writer's own, connected in Start; without one they
    // run at once.
    void SetWriterDatabase( std::unique_ptr<CDatabase> pDatabase );
    CLobbyWriter& GetWriter() { return *_pWriter; }

    // Drops the connection after its next update, so that what was posted
    // to it still leaves.
    void DropConnectionSoon( int nClientId );
    // Waits for traffic or the next timer (at most nMaxMs), when idle.
    void Rest( int nMaxMs );

    // Connects the database (named "metaserver" by the protocol) and marks
    // every account of this process absent, since nobody is logged in on it
    // yet. False, after the message "Database connection Failed! Exiting.",
    // when that fails.
    bool Start( const CString& DatabaseName = CString( "metaserver" ) );

    // Several server processes may share one database, each with a number
    // of its own: who is logged in where, and wrong logins by address, are
    // shared through it. A user logged in on two processes stays on the one
    // of the newest login; the other notices within PRESENCE_CHECK_SECONDS
    // and tells its connection that the user logged in elsewhere.
    void SetServerNumber( std::int64_t nServer ) { _nServer = nServer; }
    std::int64_t GetServerNumber() const { return _nServer; }
    static constexpr double PRESENCE_CHECK_SECONDS = 2.0;

    // Reads the message of the day: the value of the first entry of the
    // file. A missing file raises CFileException.
    static CString ReadMotd( const CString& FileName );

    // Users. A login under a name already logged in moves that user to the
    // new connection; the new object is dropped. A connection speaks for one
    // user: a login of another name on it logs its user out first. Gives
    // the logged-in user.
    // bHandOver: the login of a game taking the user's login over (a
    // ticket login), not a login elsewhere.
    CMetaserverUser* AddUser( std::unique_ptr<CMetaserverUser> pUser, bool bHandOver = false );
    CMetaserverUser* FindUser( const CString& Name ) const;
    CMetaserverUser* FindUserById( int nId ) const;
    CMetaserverUser* FindUserByConnection( uint32_t nAddress, uint16_t nPort ) const;
    void ResetIdle( CMetaserverUser& User ) { User.SetIdleTime( 0 ); }
    // Marks the user absent, takes it out of its channel, cleans its games
    // up and deletes it. Database failures are logged.
    void Logout( CMetaserverUser* pUser, ELogoutReason eReason = LOGOUT_ASKED );
    void LogoutById( int nId );
    // Everyone, as the server stops: the tickets stay, so that games
    // reconnect to the next start.
    void LogoutAll();
    int GetUserCount() const { return static_cast<int>( _Users.size() ); }
    // A connection went away: its user, if any, is logged out.
    void OnConnectionLost( uint32_t nAddress, uint16_t nPort );

    // Channels, in the order they were added.
    CMetaserverChannel* FindChannel( const CString& Name ) const;
    void AddChannel( std::unique_ptr<CMetaserverChannel> pChannel );
    // Takes the channel out and gives it to the caller.
    std::unique_ptr<CMetaserverChannel> RemoveChannel( const CString& Name );
    std::vector<CMetaserverChannel*> GetChannels() const;
    // A channel made by "/join NAME": type 0, removed once empty. None for a
    // name that is empty or too long, or when users made too many.
    CMetaserverChannel* MakeUserChannel( const CString& Name );

    // Hosted games, one per creator; a second replaces the first.
    CHostedGameRecord* AddGame( std::unique_ptr<CHostedGameRecord> pGame );
    CHostedGameRecord* FindGame( const CString& Creator ) const;
    CHostedGameRecord* FindGameByIdentity( int nIdentity ) const;
    std::vector<CHostedGameRecord*> GetGames() const;
    // Drops the creator's hosted game and deletes its announced, never
    // launched rows. Database failures are logged.
    void DeleteCreatedGames( const CString& Creator );

    // The ladder, best first: read again once it is a few seconds old or a
    // result or a launch changed it, so that a flood of ladder requests
    // costs one read of the database.
    const std::vector<CUserRecord>& GetLadder();
    void ForgetLadder() { _bLadderRead = false; }

    // The player who took a game over after its creator left (null: none).
    const CString* FindTakeOverHost( int nIdentity ) const
    {
        auto Found = _TakeOverHosts.find( nIdentity );
        return Found == _TakeOverHosts.end() ? nullptr : &Found->second;
    }
    void SetTakeOverHost( int nIdentity, const CString& Name ) { _TakeOverHosts[ nIdentity ] = Name; }

    // A finished game's rating work, run by the next idle step.
    void AddResult( std::unique_ptr<CLadderCalculator> pResult );
    int GetResultCount() const { return static_cast<int>( _Results.size() ); }

    // One housekeeping step: runs the waiting results; once more than a
    // second has passed, counts idle time (whole seconds) and removes empty
    // user channels; logs out who has been idle too long (at most
    // nIdleLogoutsPerStep of them); drops the games marked for removal.
    void Idle();

    const CString& GetMotd() const { return _Motd; }
    // The current UTC date and time.
    static CDateTime GetCurrentDateTime();

    CLobbyStore& GetStore() { return _Store; }
    CLobbyOutbox& GetOutbox() { return _Outbox; }
    CPasswordWorker& GetPasswordWorker() { return _PasswordWorker; }
    const CPasswordStrength& GetPasswordStrength() const { return _PasswordStrength; }
    // Also makes the decoy hash an unknown name is checked against (a check's
    // time at that strength): a setting of the start.
    void SetPasswordStrength( const CPasswordStrength& Strength );
    // The hash an unknown name's password is checked against.
    const std::string& GetDecoyHash() const { return _DecoyHash; }
    // Executes one received request; anything that is not a lobby request
    // is dropped and logged. Failures of the database are logged.
    void ExecuteRequest( const CCommandPacket& Packet );

    // Where the start-up, login and logout lines go (standard output unless
    // changed; null for none).
    void SetConsole( std::ostream* pConsole ) { _pConsole = pConsole; }
    std::ostream* GetConsole() const { return _pConsole; }

private:
    void OnClientJoined( int nClientId );
    void MakeDecoy();
    void DropStrangers();
    // Wrong logins of a connection or an address: how many, and when the
    // next may come.
    struct CFailures
    {
        int nCount = 0;
        double fNext = 0.0;
        double fLast = 0.0;
    };
    bool MayTryLogin( int nClientId, uint32_t nAddress, double fNow ) const;
    void CountLoginFailure( int nClientId, uint32_t nAddress, double fNow );
    static void CountFailure( CFailures& Failures, int nFree, double fNow );
    static bool IsDue( const std::map<uint32_t, CFailures>& Map, uint32_t nKey, double fNow );
    void ForgetOldFailures( double fNow );
    // bNow: the deletion is written before this returns.
    void EndTicket( const CString& Name, bool bNow = false );
    // Seconds of the epoch, by the server's clock.
    std::int64_t WallSeconds() const;
    // Seconds of the wall clock, shared by the processes of one database
    // (the server's clock moved to it).
    double WallNow() const { return _Clock() + _fWallOffset; }
    bool MayTryLoginFromAddress( uint32_t nAddress );
    // Logs out the users whose newest login is on another process: asks
    // the database on the writer's thread, then LogoutMovedUsers.
    void CheckPresence();
    void LogoutMovedUsers( const std::vector<std::pair<int, double>>& Elsewhere );
    void RunDroppedConnections();
    // One login waiting for its check.
    struct CPendingLogin
    {
        CString Name;
        CString Password;
        uint32_t nAddress;
        uint16_t nPort;
        int nClientId;
        TLoginAnswer OnResult;
        std::optional<CLoginRow> Account;
        bool bTicket = false;
    };
    // Hands the next logins, connection by connection, to the worker.
    void StartLoginChecks();
    void FinishLogin( const CPendingLogin& Login, bool bMatch );
    void QueueRequest( std::unique_ptr<CCommandPacket> pPacket );
    std::unique_ptr<CCommandPacket> NextRequest();

    // Everything the server keeps of one connection, from its arrival to its
    // loss, when ForgetConnection frees it: what waits of it dies with it.
    struct CConnection
    {
        uint32_t nAddress = 0;
        uint16_t nPort = 0;
        double fJoined = 0.0;
        // Requests waiting for their turn.
        std::deque<std::unique_ptr<CCommandPacket>> Waiting;
        // Logins waiting for their check; one at most is being checked.
        std::deque<CPendingLogin> Logins;
        bool bChecking = false;
        // Logins waiting or being checked.
        int nPendingLogins = 0;
        // Its wrong logins.
        CFailures LoginFailures;
        // Whether a user logged in on it.
        bool bHadUser = false;
    };
    // The connection's record; null for one that is gone (or never came).
    // Without a listener session (the application driven directly) a
    // record is made for any connection named.
    CConnection* FindConnection( int nClientId, uint32_t nAddress, uint16_t nPort );
    const CConnection* FindConnection( int nClientId ) const;
    // Frees everything of a connection that went away.
    void ForgetConnection( int nClientId );
    // The connections the transport no longer knows.
    void ForgetLostConnections();
    // Whether a user logged in on the connection.
    bool IsLoggedIn( int nClientId ) const;

    std::vector<std::unique_ptr<CMetaserverUser>> _Users;
    std::unordered_map<CString, CMetaserverUser*> _UsersByName;
    // By address and port of the connection the user logged in on.
    std::unordered_map<std::uint64_t, CMetaserverUser*> _UsersByConnection;
    std::vector<std::unique_ptr<CMetaserverChannel>> _Channels;
    std::vector<std::unique_ptr<CHostedGameRecord>> _Games;
    std::vector<std::unique_ptr<CLadderCalculator>> _Results;
    std::map<int, CString> _TakeOverHosts;
    std::vector<CUserRecord> _Ladder;
    bool _bLadderRead = false;
    double _fLadderRead = 0.0;
    CDatabase& _Database;
    CLobbyStore _Store;
    CLobbyOutbox& _Outbox;
    TClock _Clock;
    double _fLastTick;
    // The last look for idle users found as many as one step logs out, so
    // the next step looks again.
    bool _bIdleBacklog = false;
    CString _Motd;
    CPasswordWorker _PasswordWorker{ 1 };
    CPasswordStrength _PasswordStrength;
    std::ostream* _pConsole;
    int _nUserChannels;
    CSession* _pSession;
    CMetaserverSettings _Settings;
    // The connections by client id; those with waiting requests, and
    // those with waiting logins, in turn (a connection gone since is
    // passed over).
    std::map<int, CConnection> _Connections;
    std::deque<int> _WaitingTurns;
    int _nWaiting = 0;
    std::deque<int> _LoginTurns;
    std::map<uint32_t, int> _PendingByAddress;
    int _nChecking = 0;
    // What an unknown name is checked against, so that it takes as long.
    std::string _DecoyHash;
    struct CAllowance
    {
        double fTokens;
        double fLast;
    };
    std::map<CString, CAllowance> _ChatAllowances;
    std::map<CString, CAllowance> _AnnounceAllowances;
    bool TakeAllowance( std::map<CString, CAllowance>& Allowances, const CString& Name, double fBurst,
                        double fPerSecond );
    struct CTicket
    {
        std::string Digest;
        int nClientId = 0;
        // When it dies (0: with its login).
        double fExpires = 0.0;
        // Issued here and not yet in the database: it is good meanwhile.
        bool bUnwritten = false;
    };
    void ExpireTickets( double fNow );
    std::unordered_map<CString, CTicket> _Tickets;
    std::map<uint32_t, CFailures> _LoginFailuresByAddress;
    std::map<int, CFailures> _PasswordTriesByAccount;
    std::map<uint32_t, CFailures> _PasswordTriesByAddress;
    double _fLastForget = 0.0;
    double _fLastTicketSweep = 0.0;
    // The epoch's seconds less the server's clock.
    double _fWallOffset = 0.0;
    std::unique_ptr<CLobbyWriter> _pWriter;
    std::unique_ptr<CDatabase> _pWriterDatabase;
    // Connections to close after the next update, and after this one.
    std::vector<int> _DropNext;
    std::vector<int> _DropNow;
    double _fLastStrangerCheck = 0.0;
    int _nPendingLogins;
    std::atomic<long> _nExecuted{ 0 };
    // Sharing the database with other processes.
    std::int64_t _nServer = 0;
    double _fLastPresenceCheck = 0.0;
    bool _bPresenceCheckPending = false;
    // When each user (by id) logged in here, on the wall clock.
    std::unordered_map<int, double> _LoginTimes;
};

#endif
