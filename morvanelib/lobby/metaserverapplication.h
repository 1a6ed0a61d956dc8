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
#include "lobby/metaserverchannel.h"
#include "lobby/metaserveruser.h"
#include "lobby/passwordhash.h"
#include "network/order.h"
#include "network/session.h"

class CDatabase;
class CLobbyOutbox;

// Limits of the server's work; settings of its host program.
struct CMetaserverSettings
{
    // Connections from one address; more are dropped.
    int nMaxConnectionsPerAddress = 16;
    // Seconds a connection may stay without logging in.
    double fLoginGraceSeconds = 60.0;
    // Requests executed in one step of the loop; the rest wait.
    int nRequestsPerStep = 512;
    // Requests that may wait; more are dropped.
    int nMaxWaitingRequests = 50000;
    // Logins whose passwords are being checked, in all and at once from one
    // connection or for one name; more are answered with an error at once.
    // The checks take turns connection by connection, so that a flood from
    // one connection delays another's login by a check or two.
    int nMaxPendingLogins = 1024;
    int nMaxPendingLoginsPerConnection = 4;
    int nMaxPendingLoginsPerName = 4;
    // Requests of one connection that may wait; the connections' waiting
    // requests are executed in turns, one connection after the other.
    int nMaxWaitingPerConnection = 1000;
    // Seconds a connection may go without asking for admission at all.
    double fAdmissionSeconds = 5.0;
    // Chat lines a user may send in a burst, and per second after it.
    double fChatBurst = 10.0;
    double fChatPerSecond = 2.0;
    // Idle users logged out in one step; the others go in the next steps.
    int nIdleLogoutsPerStep = 32;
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
    // A login ticket: the secret a client's own game gives in `ingamelogin`
    // in place of the password, so that the password leaves the client only
    // in its first login. Each password login issues a new one (the old one
    // goes); the server keeps only its digest. A login whose password is the
    // name's ticket is not checked against the account's password hash
    // (the account's ban still counts).
    CString IssueTicket( const CString& Name );
    bool MatchesTicket( const CString& Name, const CString& Ticket ) const;

    // Connects the database (named "metaserver" by the protocol) and marks
    // every account absent, since nobody is logged in yet. False, after the
    // message "Database connection Failed! Exiting.", when that fails.
    bool Start( const CString& DatabaseName = CString( "metaserver" ) );

    // Reads the message of the day: the value of the first entry of the
    // file. A missing file raises CFileException.
    static CString ReadMotd( const CString& FileName );

    // Users. A login under a name already logged in moves that user to the
    // new connection; the new object is dropped. A connection speaks for one
    // user: a login of another name on it logs its user out first. Gives
    // the logged-in user.
    CMetaserverUser* AddUser( std::unique_ptr<CMetaserverUser> pUser );
    CMetaserverUser* FindUser( const CString& Name ) const;
    CMetaserverUser* FindUserById( int nId ) const;
    CMetaserverUser* FindUserByConnection( uint32_t nAddress, uint16_t nPort ) const;
    void ResetIdle( CMetaserverUser& User ) { User.SetIdleTime( 0 ); }
    // Marks the user absent, takes it out of its channel, cleans its games
    // up and deletes it. Database failures are logged.
    void Logout( CMetaserverUser* pUser );
    void LogoutById( int nId );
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
    void SetPasswordStrength( const CPasswordStrength& Strength ) { _PasswordStrength = Strength; }
    // Executes one received request; anything that is not a lobby request
    // is dropped and logged. Failures of the database are logged.
    void ExecuteRequest( const CCommandPacket& Packet );

    // Where the start-up, login and logout lines go (standard output unless
    // changed; null for none).
    void SetConsole( std::ostream* pConsole ) { _pConsole = pConsole; }
    std::ostream* GetConsole() const { return _pConsole; }

private:
    void OnClientJoined( int nClientId );
    void DropStrangers();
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
    };
    // Hands the next logins, connection by connection, to the worker.
    void StartLoginChecks();
    void FinishLogin( const CPendingLogin& Login, bool bMatch );
    bool IsConnectionOpen( int nClientId, uint32_t nAddress, uint16_t nPort ) const;
    void QueueRequest( std::unique_ptr<CCommandPacket> pPacket );
    std::unique_ptr<CCommandPacket> NextRequest();

    struct CConnection
    {
        uint32_t nAddress = 0;
        double fJoined = 0.0;
    };

    std::vector<std::unique_ptr<CMetaserverUser>> _Users;
    std::unordered_map<CString, CMetaserverUser*> _UsersByName;
    // By address and port of the connection the user logged in on.
    std::unordered_map<std::uint64_t, CMetaserverUser*> _UsersByConnection;
    std::vector<std::unique_ptr<CMetaserverChannel>> _Channels;
    std::vector<std::unique_ptr<CHostedGameRecord>> _Games;
    std::vector<std::unique_ptr<CLadderCalculator>> _Results;
    CDatabase& _Database;
    CLobbyStore _Store;
    CLobbyOutbox& _Outbox;
    TClock _Clock;
    double _fLastTick;
    // The last look for idle users found as many as one step logs out, so
    // the next step looks again.
    bool _bIdleBacklog = false;
    CString _Motd;
    CPasswordWorker _PasswordWorker;
    CPasswordStrength _PasswordStrength;
    std::ostream* _pConsole;
    int _nUserChannels;
    CSession* _pSession;
    CMetaserverSettings _Settings;
    // Waiting requests by connection, and the connections in turn.
    std::map<int, std::deque<std::unique_ptr<CCommandPacket>>> _Waiting;
    std::deque<int> _WaitingTurns;
    int _nWaiting = 0;
    std::map<int, std::deque<CPendingLogin>> _LoginQueues;
    std::deque<int> _LoginTurns;
    std::set<int> _CheckingConnections;
    std::map<int, int> _PendingByConnection;
    std::map<CString, int> _PendingByName;
    int _nChecking = 0;
    // What an unknown name is checked against, so that it takes as long.
    std::string _DecoyHash;
    struct CAllowance
    {
        double fTokens;
        double fLast;
    };
    std::map<CString, CAllowance> _ChatAllowances;
    std::unordered_map<CString, std::string> _Tickets;
    std::map<int, CConnection> _Connections;
    double _fLastStrangerCheck = 0.0;
    int _nPendingLogins;
    std::atomic<long> _nExecuted{ 0 };
};

#endif
