/*
 * Keeps the lobby server's connections, logged-in users, tickets, channels and hosted games, and
 * changes them on the thread that calls Step. A step updates the session, queues the packets that
 * came in, executes a bounded number of them, runs the answers of the password worker and the
 * writer, and then does the timed housekeeping. A password login goes from CheckLogin through
 * StartLoginChecks to FinishLogin and AddUser; a ticket login goes straight to FinishLogin. Start
 * has to succeed before logins are taken, because it connects the database behind _Store.
 * Presence, tickets and wrong logins are written through _pWriter.
 */
#include "lobby/metaserverapplication.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>

#include <thread>
#include <unordered_set>

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "lobby/database.h"
#include "lobby/gameresults.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyoutbox.h"
#include "lobby/logtext.h"
#include "lobby/metaservercommand.h"
#include "lobby/usercommands.h"
#include "foundation/utf8.h"
#include "network/metaserver.h"
#include "network/netendpoint.h"
#include "network/server.h"

namespace
{
// A monotonic clock, so setting the system's time neither shortens nor stretches a wait. Its
// readings mean something only when compared with one another; a time meant for the database first
// gets _fWallOffset added.
double SteadySeconds()
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now().time_since_epoch() ).count();
}

// Failures are forgotten after so long without another.
const double FAILURES_KEPT_SECONDS = 600.0;

// "1.2.3.4:5678", for the log.
std::string Peer( uint32_t nAddress, uint16_t nPort )
{
    return std::string( AddressToText( nAddress ).GetCharPtr() ) + ":" + std::to_string( nPort );
}

// An unkeyed digest, the same in every process: a ticket kept in the
// database must be recognised by the next start. A ticket is random enough
// that no salt or slow hash is needed.
std::string TicketDigest( const CString& Ticket )
{
    const std::string Text = ToUtf8( Ticket );
    // The default size of libsodium's generic hash is 32 bytes, which gives a digest of 64 hex
    // digits. The high half of a byte comes first: 0x5A becomes "5a".
    unsigned char Bytes[ crypto_generichash_BYTES ];
    crypto_generichash( Bytes, sizeof( Bytes ), reinterpret_cast<const unsigned char*>( Text.data() ), Text.size(),
                        nullptr, 0 );
    static const char HEX[] = "0123456789abcdef";
    std::string Digest;
    for ( unsigned char Byte : Bytes )
    {
        Digest += HEX[ Byte >> 4 ];
        Digest += HEX[ Byte & 15 ];
    }
    return Digest;
}

const char* ReasonText( ELogoutReason eReason )
{
    switch ( eReason )
    {
    case LOGOUT_ASKED: return "logged out";
    case LOGOUT_IDLE: return "logged out: idle too long";
    case LOGOUT_CONNECTION_LOST: return "logged out: the connection closed";
    case LOGOUT_BANNED: return "logged out: banned";
    case LOGOUT_OTHER_USER: return "logged out: another user logged in on the connection";
    case LOGOUT_SHUTDOWN: return "logged out: the server stops";
    case LOGOUT_OTHER_PROCESS: return "logged out: logged in on another server";
    }
    return "logged out";
}
}

CMetaserverApplication::CMetaserverApplication( CChannelList& Channels, CDatabase& Database, CLobbyOutbox& Outbox,
                                                const CString& Motd, TClock Clock )
    : _Database( Database ),
      _Store( Database ),
      _Outbox( Outbox ),
      _Clock( Clock ? std::move( Clock ) : TClock( SteadySeconds ) ),
      _fLastTick( 0.0 ),
      _Motd( Motd.GetLength() > LOBBY_MAX_MOTD_LENGTH ? Motd.SubString( 0, LOBBY_MAX_MOTD_LENGTH ) : Motd ),
      _PasswordStrength( CPasswordStrength::Interactive() ),
      _pConsole( &std::cout ),
      _nUserChannels( 0 ),
      _pSession( nullptr ),
      _nPendingLogins( 0 )
{
    SetDatabase( &_Database );
    // Without a database of its own this writer has no thread and runs each write at once over
    // _Database. Start puts a threaded one in its place when SetWriterDatabase has given it a
    // connection.
    _pWriter = std::make_unique<CLobbyWriter>( nullptr, _Database );
    _fLastTick = _Clock();
    // An hour in the past makes both timers fall due soon after the start: with _fLastTick at 100
    // they stand at -3500, and at 101 Idle sees 3601 seconds, more than its limits of 10 and 3600.
    _fLastForget = _fLastTicketSweep = _fLastTick - 3600.0;
    // The distance from _Clock to the wall clock, measured once. With the wall at 1700000000 and
    // _Clock at 500 it is 1699999500, so a _Clock of 560 later gives 1700000060. Times shared with
    // other servers through the database are in wall time.
    _fWallOffset = std::chrono::duration<double>( std::chrono::system_clock::now().time_since_epoch() ).count() - _fLastTick;
    // The channels pass into this object's ownership. The first of a name is kept; a later one
    // with the same name is deleted here, since FindChannel stops at the first match and would
    // never return it.
    for ( CMetaserverChannel* pChannel : Channels.GetChannels() )
    {
        if ( FindChannel( pChannel->GetName() ) )
        {
            MORVANE_LOG( LOG_METASERVER ) << "Channel " << pChannel->GetName() << " is defined twice; the first stays"
                                          << std::endl;
            delete pChannel;
            continue;
        }
        _Channels.emplace_back( pChannel );
    }
}

// The listener goes first, so that the session no longer calls into an object being taken down.
// LogoutAll still needs the store, the outbox and the writer. The global database pointer is
// cleared only when it is still the one set by the constructor.
CMetaserverApplication::~CMetaserverApplication()
{
    if ( _pSession )
        _pSession->RemoveListener( this );
    LogoutAll();
    if ( GetDatabase() == &_Database )
        SetDatabase( nullptr );
}

void CMetaserverApplication::SetWriterDatabase( std::unique_ptr<CDatabase> pDatabase )
{
    // Kept unconnected until Start moves it into the writer, so it has to be set before Start to
    // be used.
    _pWriterDatabase = std::move( pDatabase );
}

bool CMetaserverApplication::Start( const CString& DatabaseName )
{
    if ( _pConsole )
        *_pConsole << "Metaserver started. Ctrl-C to quit" << std::endl;
    MORVANE_LOG( LOG_METASERVER ) << "Lobby server starting" << std::endl;
    if ( !_Database.Connect( DatabaseName ) )
    {
        if ( _pConsole )
            *_pConsole << "Database connection Failed! Exiting." << std::endl;
        MORVANE_LOG( LOG_METASERVER ) << "The database connection failed" << std::endl;
        return false;
    }
    if ( _pWriterDatabase )
    {
        // The writer being replaced ran its writes at once, so no queue is lost with it. The
        // result of Start can be ignored: when the connection fails, the new writer runs its
        // writes over _Database, which is connected by now.
        _pWriter = std::make_unique<CLobbyWriter>( std::move( _pWriterDatabase ), _Database );
        _pWriter->Start( ToUtf8( DatabaseName ).c_str() );
    }
    try
    {
        // Marks that an earlier run left under this server number are reset before anybody can log
        // in; after a crash its users would otherwise still count as logged in. If this fails the
        // start fails too.
        _Store.ClearPresence( _nServer );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to reset who is logged in: " << Exception.GetDescription()
                                      << std::endl;
        if ( _pConsole )
            *_pConsole << "Database connection Failed! Exiting." << std::endl;
        return false;
    }
    if ( _pConsole )
        *_pConsole << "Database connection established" << std::endl;
    MakeDecoy();
    // Game passwords that an older server kept in the clear are hashed.
    try
    {
        const std::vector<std::pair<int, CString>> Clear = _Store.GetClearGamePasswords();
        // The list is read completely before the first password is replaced by its hash. A failure
        // on the way is logged and the start goes on, with the remaining games left as they were.
        for ( const auto& [ nIdentity, Password ] : Clear )
            _Store.SetGamePassword( nIdentity, CString( HashPassword( Password, _PasswordStrength ).c_str() ) );
        if ( !Clear.empty() )
            MORVANE_LOG( LOG_METASERVER ) << "Hashed the passwords of " << Clear.size() << " games" << std::endl;
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to hash the games' passwords: " << Exception.GetDescription()
                                      << std::endl;
    }
    MORVANE_LOG( LOG_METASERVER ) << "Database connection established" << std::endl;
    return true;
}

void CMetaserverApplication::SetPasswordStrength( const CPasswordStrength& Strength )
{
    _PasswordStrength = Strength;
    // Hashed anew so that the decoy follows the new strength at once. Start picks the strength
    // again from the accounts' own hashes, through MakeDecoy.
    _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
}

void CMetaserverApplication::MakeDecoy()
{
    // An unknown name is checked at the strength most accounts' hashes
    // have, whatever strength the server hashes new passwords at, so that
    // it takes as long as a wrong password of an existing name.
    CPasswordStrength Strength = _PasswordStrength;
    try
    {
        // Counts how often each strength occurs and keeps the most frequent: with 60 hashes at one
        // strength and 40 at another, the first is taken. On a tie the one that reached the count
        // first stays, as only a higher count replaces it. Hashes whose strength cannot be told
        // are skipped, and with none left the server's own strength is used.
        std::map<std::pair<unsigned long long, size_t>, int> Counts;
        int nMost = 0;
        for ( const std::string& Hash : _Store.GetNewestPasswordHashes( 100 ) )
            if ( std::optional<CPasswordStrength> Of = StrengthOf( Hash ) )
            {
                const int nCount = ++Counts[ { Of->nOperations, Of->nMemoryBytes } ];
                if ( nCount > nMost )
                {
                    nMost = nCount;
                    Strength = *Of;
                }
            }
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to read the accounts' password strength: "
                                      << Exception.GetDescription() << std::endl;
    }
    _DecoyHash = HashPassword( CString( "decoy" ), Strength );
}

// The session is referred to and not owned, so it has to outlive this object, whose destructor
// calls it once more. From AddListener on, OnNetworkNotification fills _Connections as clients
// join and empties it as they are lost.
void CMetaserverApplication::AttachSession( CSession& Session )
{
    _pSession = &Session;
    SetID( METASERVER_APPLICATION_ID, Session.GetName() );
    Session.AddListener( this );
    // Only a logged-in connection may send a command long enough to come
    // in pieces (a lobby game's stored copy).
    if ( auto* pServer = dynamic_cast<CMetaServer*>( Session.GetServer() ) )
        pServer->SetPieceFilter( [ this ]( int nClientId ) { return IsLoggedIn( nClientId ); } );
}

// A refusal calls OnResult before this returns. An accepted login is only queued, and FinishLogin
// calls OnResult when the check is done. If the connection is gone, before or during the check,
// OnResult is not called at all, so a caller must not wait for it.
void CMetaserverApplication::CheckLogin( const CString& Name, const CString& Password, uint32_t nAddress,
                                         uint16_t nPort, int nClientId, TLoginAnswer OnResult )
{
    // No account has such a name: the same answer as a wrong password.
    if ( Name.IsEmpty() || Name.GetLength() > LOBBY_MAX_NAME_LENGTH || Password.GetLength() > LOBBY_MAX_PASSWORD_LENGTH )
    {
        OnResult( *this, LOGIN_BAD_PASSWORD, 0 );
        return;
    }
    // The waits kept in memory are tested first; the database is asked for the address only when
    // those let the login pass.
    if ( !MayTryLogin( nClientId, nAddress, _Clock() ) || !MayTryLoginFromAddress( nAddress ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many wrong logins; refused a login of " << Name << " from "
                                      << Peer( nAddress, nPort ) << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    CConnection* pConnection = FindConnection( nClientId, nAddress, nPort );
    if ( !pConnection )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped the login of " << Name << " from " << Peer( nAddress, nPort )
                                      << ": its connection closed" << std::endl;
        return;
    }
    // Three ceilings, for the whole server, for one connection and for one address. Each counts
    // the logins that wait as well as those being checked, and reaching one of them refuses the
    // new login before its account is looked up.
    if ( _nPendingLogins >= _Settings.nMaxPendingLogins ||
         pConnection->nPendingLogins >= _Settings.nMaxPendingLoginsPerConnection ||
         _PendingByAddress[ nAddress ] >= _Settings.nMaxPendingLoginsPerAddress )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many logins at once; refused " << Name << " from "
                                      << Peer( nAddress, nPort ) << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    std::optional<CLoginRow> Row;
    try
    {
        // A name without an account is not refused here. The empty Row travels with the login,
        // StartLoginChecks verifies the password against the decoy, and FinishLogin refuses it
        // however that comes out.
        Row = _Store.FindLogin( Name );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Executing exception: " << Exception.GetDescription() << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    // The three counts rise together. The worker's answer in StartLoginChecks takes them down
    // again, or ForgetConnection does so for logins that were never checked; a path that missed
    // one would use up the ceilings above for good.
    ++_nPendingLogins;
    ++pConnection->nPendingLogins;
    ++_PendingByAddress[ nAddress ];
    // A connection with a check under way takes its next turn when that one
    // is answered.
    std::deque<CPendingLogin>& Queue = pConnection->Logins;
    // A connection gets a place in _LoginTurns only when it has nothing queued and nothing under
    // check. With one login being checked and two queued it has no place, and the answer to the
    // first gives it the next one. Otherwise it would stand in line several times.
    if ( Queue.empty() && !pConnection->bChecking )
        _LoginTurns.push_back( nClientId );
    Queue.push_back( CPendingLogin{ Name, Password, nAddress, nPort, nClientId, std::move( OnResult ), Row } );
    StartLoginChecks();
}

// Answers before it returns. Comparing a digest is cheap, so a ticket needs neither the password
// worker nor the queues and pending counts of CheckLogin; FinishLogin is called directly.
void CMetaserverApplication::CheckTicketLogin( const CString& Name, const CString& Ticket, uint32_t nAddress,
                                               uint16_t nPort, int nClientId, TLoginAnswer OnResult )
{
    if ( Name.IsEmpty() || Name.GetLength() > LOBBY_MAX_NAME_LENGTH || Ticket.IsEmpty() ||
         Ticket.GetLength() > LOBBY_MAX_PASSWORD_LENGTH )
    {
        OnResult( *this, LOGIN_BAD_PASSWORD, 0 );
        return;
    }
    // Wrong tickets slow a connection and an address as wrong passwords do.
    if ( !MayTryLogin( nClientId, nAddress, _Clock() ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many wrong logins; refused a ticket login of " << Name << " from "
                                      << Peer( nAddress, nPort ) << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    std::optional<CLoginRow> Row;
    bool bMatch = false;
    try
    {
        Row = _Store.FindLogin( Name );
        // Looked up under the account's own spelling of the name, because that is the key under
        // which IssueTicket and FinishLogin store tickets, not the spelling the client sent.
        bMatch = Row && MatchesTicket( Row->Name, Ticket );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Executing exception: " << Exception.GetDescription() << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    CPendingLogin Login{ Name, Ticket, nAddress, nPort, nClientId, std::move( OnResult ), Row };
    Login.bTicket = true;
    FinishLogin( Login, bMatch );
}

// Eighteen random bytes become 36 hex digits, 144 bits. Only the digest is kept, in memory and in
// the database, so the returned string is the one place where the ticket itself can be had. A new
// ticket replaces the one the name had before.
CString CMetaserverApplication::IssueTicket( const CString& Name, int nClientId )
{
    unsigned char Bytes[ 18 ];
    randombytes_buf( Bytes, sizeof( Bytes ) );
    static const char HEX[] = "0123456789abcdef";
    std::string Text;
    for ( unsigned char Byte : Bytes )
    {
        Text += HEX[ Byte >> 4 ];
        Text += HEX[ Byte & 15 ];
    }
    const CString Ticket( Text.c_str() );
    // The plain digits are wiped from the working buffer; Ticket has to live on as the result.
    sodium_memzero( Text.data(), Text.size() );
    const std::string Digest = TicketDigest( Ticket );
    CTicket& Issued = _Tickets[ Name ];
    Issued = CTicket{ Digest, nClientId };
    Issued.bUnwritten = true;
    const std::int64_t nExpires = WallSeconds() + std::int64_t( _Settings.fTicketLifetimeSeconds );
    // Until the database has it, this server knows it from memory; from
    // then on the database is where every check looks.
    _pWriter->Post( [ Name, Digest, nExpires ]( CLobbyStore& Store ) { Store.SetTicket( Name, Digest, nExpires ); },
                    [ this, Name, Digest ] {
                        // The digest is compared because a second ticket may have been issued for
                        // the name before the first was written. The answer for the first must not
                        // mark the second as written, or MatchesTicket would look for it in the
                        // database too early.
                        auto Found = _Tickets.find( Name );
                        if ( Found != _Tickets.end() && Found->second.Digest == Digest )
                            Found->second.bUnwritten = false;
                    } );
    return Ticket;
}

// Three places decide, in this order. An entry with an empty digest is a ticket ended here and
// refuses at once; an entry not yet written is compared from memory; otherwise the stored row
// decides, and it must exist, hold a digest and not have expired.
bool CMetaserverApplication::MatchesTicket( const CString& Name, const CString& Ticket )
{
    // A ticket that died here and whose deletion is still on its way.
    auto Found = _Tickets.find( Name );
    if ( Found != _Tickets.end() && Found->second.fExpires > 0.0 && _Clock() >= Found->second.fExpires )
        EndTicket( Name );
    if ( Found != _Tickets.end() && Found->second.Digest.empty() )
        return false;
    const std::string Given = TicketDigest( Ticket );
    auto Same = []( const std::string& A, const std::string& B ) {
        // sodium_memcmp takes the same time wherever the first difference lies, but it reads one
        // length from both sides, so the sizes are compared before.
        return A.size() == B.size() && sodium_memcmp( A.data(), B.data(), A.size() ) == 0;
    };
    if ( Found != _Tickets.end() && Found->second.bUnwritten )
        return Same( Given, Found->second.Digest );
    // The database has the truth: a ticket ended by another server of the
    // same database is gone from it, and one issued before this start is
    // there.
    std::optional<CLobbyStore::CStoredTicket> Stored = _Store.GetTicket( Name );
    if ( !Stored || Stored->Digest.empty() || Stored->nExpires <= WallSeconds() )
        return false;
    return Same( Given, Stored->Digest );
}

void CMetaserverApplication::ExpireTickets( double fNow )
{
    // The names are collected first, since EndTicket writes to the map that is being walked. An
    // fExpires of 0 means no limit in memory: Logout sets one when a connection is lost, and
    // FinishLogin takes it away when the ticket is used.
    std::vector<CString> Expired;
    for ( const auto& [ Name, Ticket ] : _Tickets )
        if ( Ticket.fExpires > 0.0 && fNow >= Ticket.fExpires )
            Expired.push_back( Name );
    for ( const CString& Name : Expired )
        EndTicket( Name );
}

// The empty entry makes MatchesTicket refuse the name while the deletion still waits in the
// writer. With bNow the call blocks until the deletion has run, and with it every write queued
// before.
void CMetaserverApplication::EndTicket( const CString& Name, bool bNow )
{
    // Kept as dead: the database's copy goes a moment later.
    _Tickets[ Name ] = CTicket{};
    _pWriter->Post( [ Name ]( CLobbyStore& Store ) { Store.DeleteTicket( Name ); } );
    if ( bNow )
        _pWriter->Flush();
}

std::int64_t CMetaserverApplication::WallSeconds() const
{
    return std::int64_t( _Clock() + _fWallOffset );
}

// The first nFree failures cost nothing; after that the wait doubles from half a second. With
// nFree at 3 the fourth failure gives 0.5 s, the fifth 1 s and the tenth 32 s; the eleventh would
// give 64 s and is cut to 60. Holding the shift at 7 keeps it from overflowing however high the
// count climbs.
void CMetaserverApplication::CountFailure( CFailures& Failures, int nFree, double fNow )
{
    ++Failures.nCount;
    Failures.fLast = fNow;
    if ( Failures.nCount > nFree )
        Failures.fNext = fNow + std::min( 60.0, 0.5 * double( 1 << std::min( Failures.nCount - nFree - 1, 7 ) ) );
}

bool CMetaserverApplication::IsDue( const std::map<uint32_t, CFailures>& Map, uint32_t nKey, double fNow )
{
    auto Found = Map.find( nKey );
    return Found == Map.end() || fNow >= Found->second.fNext;
}

bool CMetaserverApplication::MayTryLogin( int nClientId, uint32_t nAddress, double fNow ) const
{
    // An unknown connection has no failures of its own, so its address alone decides.
    const CConnection* pConnection = FindConnection( nClientId );
    if ( pConnection && fNow < pConnection->LoginFailures.fNext )
        return false;
    return IsDue( _LoginFailuresByAddress, nAddress, fNow );
}

void CMetaserverApplication::CountLoginFailure( int nClientId, uint32_t nAddress, double fNow )
{
    // FinishLogin has just found this connection, so the lookup returns the existing entry and the
    // zero address and port are not stored anywhere.
    if ( CConnection* pConnection = FindConnection( nClientId, 0, 0 ) )
        CountFailure( pConnection->LoginFailures, _Settings.nFreeLoginFailures, fNow );
    CountFailure( _LoginFailuresByAddress[ nAddress ], _Settings.nFreeAddressFailures, fNow );
    // Counted for the other processes of the database too.
    const double fWall = WallNow();
    const int nFree = _Settings.nFreeAddressFailures;
    _pWriter->Post( [ nAddress, fWall, nFree ]( CLobbyStore& Store ) { Store.CountLoginFailure( nAddress, fWall, nFree ); } );
}

// When the count cannot be read the login goes on. The waits in memory, which MayTryLogin tests
// before this is called, still hold then.
bool CMetaserverApplication::MayTryLoginFromAddress( uint32_t nAddress )
{
    // The address's wrong logins on every process of the database: N
    // processes do not give N times the guesses.
    try
    {
        return WallNow() >= _Store.GetNextLoginTime( nAddress );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to read the wrong logins of an address: "
                                      << Exception.GetDescription() << std::endl;
        return true;
    }
}

void CMetaserverApplication::CheckPresence()
{
    const double fNow = _Clock();
    // Nothing to ask while nobody is logged in here. The pending flag lets one query be under way
    // at a time, so that a slow database does not collect a pile of them.
    if ( fNow - _fLastPresenceCheck < PRESENCE_CHECK_SECONDS || _LoginTimes.empty() || _bPresenceCheckPending )
        return;
    // Logins a little older than the last look too: another process's
    // writes may come late.
    const double fSince = ( _fLastPresenceCheck > 0.0 ? _fLastPresenceCheck : fNow ) + _fWallOffset - 60.0;
    // Moved on only after fSince was worked out from the old value. With the last look at 1000 on
    // _Clock, the query asks for logins since 940, shifted into wall time; the very first look
    // goes back 60 seconds from now.
    _fLastPresenceCheck = fNow;
    // The query goes to the writer's connection and thread: on the network
    // thread a slow answer (a busy database machine) held every chat line
    // and reply up for as long. The answer is acted on here once it came.
    auto pElsewhere = std::make_shared<std::vector<std::pair<int, double>>>();
    _bPresenceCheckPending = true;
    // The write assigns the whole list, so running it again after a failed batch leaves no
    // doubles. The answer runs after a failure too, which is what clears the pending flag in that
    // case.
    _pWriter->Post( [ pElsewhere, nServer = _nServer, fSince ]( CLobbyStore& Store ) {
                        *pElsewhere = Store.GetLoginsElsewhere( nServer, fSince );
                    },
                    [ this, pElsewhere ] {
                        _bPresenceCheckPending = false;
                        LogoutMovedUsers( *pElsewhere );
                    } );
}

void CMetaserverApplication::LogoutMovedUsers( const std::vector<std::pair<int, double>>& Elsewhere )
{
    for ( const auto& [ nId, fThere ] : Elsewhere )
    {
        // Only a login there newer than the one here moves the user.
        auto Here = _LoginTimes.find( nId );
        // With the login here at 100 and the one there at 130 the user is logged out here; with
        // the one there at 90 it stays. Somebody who logged out while the query ran has no entry
        // in _LoginTimes any more and is passed over.
        if ( Here == _LoginTimes.end() || Here->second >= fThere )
            continue;
        CMetaserverUser* pUser = FindUserById( nId );
        if ( !pUser )
            continue;
        if ( _pSession )
        {
            // The notice is posted and the connection marked before Logout, because both need the
            // user's address or client id and Logout destroys the user. The delayed drop gives the
            // notice time to leave.
            PostLobbyReply( _pSession->GetName(), new CNotConnected( 0, 0, NOTCONNECTED_ELSEWHERE ), pUser->GetAddress(),
                            pUser->GetPort() );
            DropConnectionSoon( pUser->GetClientId() );
        }
        Logout( pUser, LOGOUT_OTHER_PROCESS );
    }
}

// Both waits must be over. The account's wait holds from whatever address the user comes, and the
// address's wait holds for whatever account is used there.
bool CMetaserverApplication::MayTryPassword( const CMetaserverUser& User )
{
    const double fNow = _Clock();
    auto Found = _PasswordTriesByAccount.find( User.GetId() );
    if ( Found != _PasswordTriesByAccount.end() && fNow < Found->second.fNext )
        return false;
    return IsDue( _PasswordTriesByAddress, User.GetAddress(), fNow );
}

void CMetaserverApplication::CountPasswordTry( const CMetaserverUser& User, bool bRight )
{
    if ( bRight )
    {
        // A right password clears the account's count only. The address keeps its own, which
        // ForgetOldFailures removes in time.
        _PasswordTriesByAccount.erase( User.GetId() );
        return;
    }
    // Half a second after the first wrong try, doubling up to a minute.
    const double fNow = _Clock();
    CountFailure( _PasswordTriesByAccount[ User.GetId() ], 0, fNow );
    CountFailure( _PasswordTriesByAddress[ User.GetAddress() ], 0, fNow );
    MORVANE_LOG( LOG_METASERVER ) << User.GetName() << " gave a wrong channel or game password from "
                                  << Peer( User.GetAddress(), User.GetPort() ) << std::endl;
}

void CMetaserverApplication::ForgetOldFailures( double fNow )
{
    // erase returns the entry after the one removed, so the walk goes on without touching a dead
    // iterator.
    auto Forget = []( auto& Map, double fBefore ) {
        for ( auto It = Map.begin(); It != Map.end(); )
            It = It->second.fLast < fBefore ? Map.erase( It ) : std::next( It );
    };
    // The longest wait from CountFailure is 60 seconds and an entry is kept for 600 after its last
    // failure, so none is dropped while it still holds somebody back.
    const double fBefore = fNow - FAILURES_KEPT_SECONDS;
    Forget( _LoginFailuresByAddress, fBefore );
    Forget( _PasswordTriesByAccount, fBefore );
    Forget( _PasswordTriesByAddress, fBefore );
}

// Called when a login is queued and again after each answer, so a place that becomes free is
// filled at once. The loop ends when nParallel checks are running or no connection is waiting for
// its turn.
void CMetaserverApplication::StartLoginChecks()
{
    // A few checks at a time, one per connection: a login that comes in
    // waits for a check under way at most, and the rest wait their
    // connection's turn.
    const int nParallel = std::max( 1, _Settings.nParallelLoginChecks );
    _PasswordWorker.EnsureThreads( nParallel );
    while ( _nChecking < nParallel && !_LoginTurns.empty() )
    {
        const int nClientId = _LoginTurns.front();
        _LoginTurns.pop_front();
        auto Found = _Connections.find( nClientId );
        // A turn can outlast its connection, because ForgetConnection leaves _LoginTurns as it is.
        // Such a turn is simply skipped.
        if ( Found == _Connections.end() || Found->second.Logins.empty() )
            continue;
        CConnection& Connection = Found->second;
        // The connection's next login takes its turn once this one is
        // answered, behind whoever came meanwhile.
        CPendingLogin Login = std::move( Connection.Logins.front() );
        Connection.Logins.pop_front();
        // Made on the first need if neither Start nor SetPasswordStrength has provided one, since
        // an unknown name must have a hash to be checked against.
        if ( !Login.Account && _DecoyHash.empty() )
            _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
        const std::string Hash = Login.Account ? Login.Account->PasswordHash : _DecoyHash;
        ++_nChecking;
        Connection.bChecking = true;
        // The callback shares the login, which keeps it alive until the answer; by then the
        // connection it was queued on may have been erased.
        auto pLogin = std::make_shared<CPendingLogin>( std::move( Login ) );
        _PasswordWorker.Verify( Hash, pLogin->Password, [ this, pLogin ]( bool bMatch ) {
            --_nChecking;
            --_nPendingLogins;
            if ( --_PendingByAddress[ pLogin->nAddress ] <= 0 )
                _PendingByAddress.erase( pLogin->nAddress );
            // A connection that went meanwhile took its other logins with
            // it; this one is dropped unanswered.
            auto Found = _Connections.find( pLogin->nClientId );
            // Looked up afresh by id instead of being captured, since the entry may have gone
            // while the worker was busy. Only the counts for the server and the address have to be
            // put right in that case.
            if ( Found != _Connections.end() )
            {
                CConnection& Connection = Found->second;
                --Connection.nPendingLogins;
                Connection.bChecking = false;
                // The next login goes to the back of the line. If A sends two logins and then B
                // sends one, and one check runs at a time, the order is A, B, A.
                if ( !Connection.Logins.empty() )
                    _LoginTurns.push_back( pLogin->nClientId );
            }
            FinishLogin( *pLogin, bMatch );
            StartLoginChecks();
        } );
    }
}

// On a lobby server session only OnClientJoined makes entries, so an unknown id means a connection
// that has gone, and the result is null. With no session, or one of another type, nobody reports
// joins, and the entry is made here on first use with the given address and port.
CMetaserverApplication::CConnection* CMetaserverApplication::FindConnection( int nClientId, uint32_t nAddress,
                                                                               uint16_t nPort )
{
    auto Found = _Connections.find( nClientId );
    if ( Found != _Connections.end() )
        return &Found->second;
    if ( _pSession && _pSession->GetSessionType() == SESSION_TYPE_LOBBY_SERVER )
        return nullptr;
    CConnection& Made = _Connections[ nClientId ];
    Made.nAddress = nAddress;
    Made.nPort = nPort;
    Made.fJoined = _Clock();
    return &Made;
}

const CMetaserverApplication::CConnection* CMetaserverApplication::FindConnection( int nClientId ) const
{
    auto Found = _Connections.find( nClientId );
    return Found == _Connections.end() ? nullptr : &Found->second;
}

// Takes down what hangs on a connection: its waiting requests, its unchecked logins and their
// share of the counts, and the user that speaks through it. An id that is not known, or was
// forgotten before, does nothing.
void CMetaserverApplication::ForgetConnection( int nClientId )
{
    auto Found = _Connections.find( nClientId );
    if ( Found == _Connections.end() )
        return;
    CConnection& Connection = Found->second;
    _nWaiting -= static_cast<int>( Connection.Waiting.size() );
    // Its logins that wait for a check go unchecked; one being checked is
    // dropped when its check ends.
    const int nQueued = static_cast<int>( Connection.Logins.size() );
    // Only the logins still queued are subtracted. With three pending and one of them under check,
    // two go here and the third is counted down by the worker's answer.
    _nPendingLogins -= nQueued;
    if ( nQueued > 0 && ( _PendingByAddress[ Connection.nAddress ] -= nQueued ) <= 0 )
        _PendingByAddress.erase( Connection.nAddress );
    // Copied out because the entry that Connection refers to is erased next, while the search for
    // the user and the log line still need both values.
    const uint32_t nAddress = Connection.nAddress;
    const uint16_t nPort = Connection.nPort;
    _Connections.erase( Found );
    CMetaserverUser* pUser = FindUserByConnection( nAddress, nPort );
    if ( pUser )
        Logout( pUser, LOGOUT_CONNECTION_LOST );
    else
        // A connection that had moved its user on (a game took its login
        // over) or never logged in.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Connection of " << Peer( nAddress, nPort ) << " closed" << std::endl;
}

// Finding a user at the address and port is not enough: the user must also hold this client id, so
// that a login which belongs to another id does not count for this one.
bool CMetaserverApplication::IsLoggedIn( int nClientId ) const
{
    const CConnection* pConnection = FindConnection( nClientId );
    if ( !pConnection )
        return false;
    const CMetaserverUser* pUser = FindUserByConnection( pConnection->nAddress, pConnection->nPort );
    return pUser && pUser->GetClientId() == nClientId;
}

void CMetaserverApplication::ForgetLostConnections()
{
    CServer* pServer = _pSession ? _pSession->GetServer() : nullptr;
    if ( !pServer )
        return;
    // Collected before anything is removed, because ForgetConnection erases from the map being
    // walked. An id whose record now shows another address or port counts as lost as well, since
    // the slot has gone to a new client.
    std::vector<int> Lost;
    for ( const auto& [ nId, Connection ] : _Connections )
    {
        CClientAddress Record{};
        if ( !pServer->GetClientRecord( nId, Record ) || Record._nAddress != Connection.nAddress ||
             Record._nPort != Connection.nPort )
            Lost.push_back( nId );
    }
    for ( int nId : Lost )
        ForgetConnection( nId );
}

// The common end of password and ticket logins. The connection is tested again first, since it may
// have closed while the password was checked; such a login is dropped without an answer and
// without logging anybody in.
void CMetaserverApplication::FinishLogin( const CPendingLogin& Login, bool bMatch )
{
    const std::string From = Peer( Login.nAddress, Login.nPort );
    if ( !FindConnection( Login.nClientId, Login.nAddress, Login.nPort ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped the login of " << Login.Name << " from " << From
                                      << ": its connection closed" << std::endl;
        return;
    }
    // An unknown name and a wrong password get the same answer; a ban is
    // told only to who knows the password.
    if ( !Login.Account || !bMatch )
    {
        CountLoginFailure( Login.nClientId, Login.nAddress, _Clock() );
        MORVANE_LOG( LOG_METASERVER ) << "Failed login of " << Login.Name << " from " << From
                                      << ( Login.bTicket ? ": wrong ticket" : ": wrong name or password" )
                                      << std::endl;
        Login.OnResult( *this, LOGIN_BAD_PASSWORD, 0 );
        return;
    }
    const CLoginRow& Account = *Login.Account;
    if ( Account.bBanned )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Refused the login of " << Account.Name << " from " << From
                                      << ": banned" << std::endl;
        Login.OnResult( *this, LOGIN_BANNED, 0 );
        return;
    }
    // Clears the wait of this connection only. The failures counted for its address remain until
    // they are old enough to be forgotten.
    if ( CConnection* pConnection = FindConnection( Login.nClientId, Login.nAddress, Login.nPort ) )
        pConnection->LoginFailures = CFailures{};
    // From here on the account's own spelling is used, so that users, tickets and presence are all
    // kept under one key, however the client wrote the name.
    const CString Name = Account.Name;
    const std::int64_t nServer = _nServer;
    const double fSince = WallNow();
    // The same fSince goes into the database and into _LoginTimes. LogoutMovedUsers compares the
    // local value with the times of logins on other servers, so both have to come from one
    // reading.
    _pWriter->Post( [ Name, nServer, fSince ]( CLobbyStore& Store ) { Store.SetPresent( Name, true, nServer, fSince ); } );
    _LoginTimes[ Account.nId ] = fSince;
    auto pUser = std::make_unique<CMetaserverUser>( Name, Account.nId, Login.nAddress, Login.nPort );
    pUser->SetAdministrator( Account.bAdministrator );
    pUser->SetClientId( Login.nClientId );
    AddUser( std::move( pUser ), Login.bTicket );
    if ( Login.bTicket )
    {
        auto Found = _Tickets.find( Name );
        const std::string Digest = TicketDigest( Login.Password );
        // The ticket itself stays the same. A known entry passes to the new connection, and
        // setting fExpires to 0 lifts the short limit that a lost connection had put on it. A
        // ticket issued before this start has no entry, so one is made from the digest.
        if ( Found != _Tickets.end() )
        {
            Found->second.nClientId = Login.nClientId;
            Found->second.fExpires = 0.0;
        }
        else
            _Tickets[ Name ] = CTicket{ Digest, Login.nClientId };
        // Its life starts again with each use.
        const std::int64_t nExpires = WallSeconds() + std::int64_t( _Settings.fTicketLifetimeSeconds );
        _pWriter->Post(
            [ Name, Digest, nExpires ]( CLobbyStore& Store ) { Store.SetTicket( Name, Digest, nExpires ); } );
    }
    MORVANE_LOG( LOG_METASERVER ) << "User " << Name << " logged in from " << From
                                  << ( Login.bTicket ? " with a ticket" : "" ) << std::endl;
    if ( _pConsole )
        *_pConsole << "User " << PrintableText( Name ) << " logged in." << std::endl;
    // Comes last because Answer looks the user up by id. Before AddUser it would find nobody, and
    // the reply would go out without the name and the ticket.
    Login.OnResult( *this, LOGIN_OK, Account.nId );
}

// A bucket of tokens for each name. It starts full with fBurst, refills by fPerSecond up to that
// size, and each use takes one. With a burst of 5 and 0.5 per second, five uses pass at once and
// the sixth has to wait two seconds. A refused use takes nothing, and the time since the last call
// is never counted as negative.
bool CMetaserverApplication::TakeAllowance( std::map<CString, CAllowance>& Allowances, const CString& Name,
                                            double fBurst, double fPerSecond )
{
    const double fNow = _Clock();
    auto Found = Allowances.find( Name );
    if ( Found == Allowances.end() )
        Found = Allowances.emplace( Name, CAllowance{ fBurst, fNow } ).first;
    CAllowance& Allowance = Found->second;
    Allowance.fTokens = std::min( fBurst, Allowance.fTokens + std::max( 0.0, fNow - Allowance.fLast ) * fPerSecond );
    Allowance.fLast = fNow;
    if ( Allowance.fTokens < 1.0 )
        return false;
    Allowance.fTokens -= 1.0;
    return true;
}

bool CMetaserverApplication::TakeChatAllowance( CMetaserverUser& User )
{
    return TakeAllowance( _ChatAllowances, User.GetName(), _Settings.fChatBurst, _Settings.fChatPerSecond );
}

bool CMetaserverApplication::TakeAnnounceAllowance( const CMetaserverUser& User )
{
    return TakeAllowance( _AnnounceAllowances, User.GetName(), _Settings.fAnnounceBurst, _Settings.fAnnouncePerSecond );
}

// Drops the packet with a log line when the whole server or this connection has too many waiting.
// The limit for one connection keeps a single busy client from using up the room of the others.
void CMetaserverApplication::QueueRequest( std::unique_ptr<CCommandPacket> pPacket )
{
    const int nClientId = pPacket->GetSenderId();
    if ( _nWaiting >= _Settings.nMaxWaitingRequests )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many waiting requests; dropped one from "
                                      << Peer( pPacket->GetSenderAddress(), pPacket->GetSenderPort() ) << std::endl;
        return;
    }
    // A packet of a connection that went in the same update is not run.
    CConnection* pConnection =
        FindConnection( nClientId, pPacket->GetSenderAddress(), pPacket->GetSenderPort() );
    if ( !pConnection )
        return;
    std::deque<std::unique_ptr<CCommandPacket>>& Queue = pConnection->Waiting;
    if ( static_cast<int>( Queue.size() ) >= _Settings.nMaxWaitingPerConnection )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many waiting requests of one connection; dropped one from "
                                      << Peer( pPacket->GetSenderAddress(), pPacket->GetSenderPort() ) << std::endl;
        return;
    }
    // A connection enters the line when its queue goes from empty to filled; while packets remain,
    // NextRequest puts it back. Adding a turn for each packet would give a busy connection more
    // than its share.
    if ( Queue.empty() )
        _WaitingTurns.push_back( nClientId );
    Queue.push_back( std::move( pPacket ) );
    ++_nWaiting;
}

// Takes one packet from the connection at the front and sends that connection to the back. If A
// has three packets and B one, the order is A, B, A, A. Turns of connections that have closed are
// skipped, and null means that nothing waits.
std::unique_ptr<CCommandPacket> CMetaserverApplication::NextRequest()
{
    while ( !_WaitingTurns.empty() )
    {
        const int nClientId = _WaitingTurns.front();
        _WaitingTurns.pop_front();
        auto Found = _Connections.find( nClientId );
        if ( Found == _Connections.end() || Found->second.Waiting.empty() )
            continue;
        std::deque<std::unique_ptr<CCommandPacket>>& Queue = Found->second.Waiting;
        std::unique_ptr<CCommandPacket> pPacket = std::move( Queue.front() );
        Queue.pop_front();
        if ( !Queue.empty() )
            _WaitingTurns.push_back( nClientId );
        --_nWaiting;
        return pPacket;
    }
    return nullptr;
}

void CMetaserverApplication::ExecuteRequest( const CCommandPacket& Packet )
{
    // A request may have come in pieces (a lobby game's stored copy).
    const CBlob* pData = Packet.GetData();
    std::unique_ptr<COrder> pCommand( pData ? ReadCommandFromBytes( pData->GetData(), pData->GetSize(),
                                                                    Packet.GetSessionName(), nullptr, nullptr,
                                                                    MAX_LOBBY_PIECED_COMMAND_SIZE )
                                            : nullptr );
    if ( pCommand )
    {
        // The recipient fields take the sender's address and port, because the Execute methods
        // read them as the place to send the reply to. The sender id tells which connection asked.
        pCommand->SetRecipientAdress( Packet.GetSenderAddress() );
        pCommand->SetRecipientPort( Packet.GetSenderPort() );
        pCommand->SetSenderId( Packet.GetSenderId() );
    }
    if ( !pCommand )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped a packet without a known command from client "
                                      << Packet.GetSenderId() << std::endl;
        return;
    }
    // Both the type and the class must fit, so a client cannot have a reply or some other command
    // executed on the server.
    if ( !IsLobbyRequest( pCommand->GetType() ) || !dynamic_cast<CMetaserverCommand*>( pCommand.get() ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped a command of type " << pCommand->GetType() << " from client "
                                      << Packet.GetSenderId() << ": clients send requests only" << std::endl;
        return;
    }
    _nExecuted.fetch_add( 1, std::memory_order_relaxed );
    // A failure ends this one request. Nothing is thrown on to Step, so the requests behind it
    // still run.
    try
    {
        pCommand->Execute();
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Database failure: " << Exception.GetDescription() << std::endl;
    }
    catch ( const std::exception& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failure: " << Exception.what() << std::endl;
    }
}

// The result counts the requests run and the answers given, and Run uses it to decide whether to
// rest. Housekeeping does not count as work.
int CMetaserverApplication::Step()
{
    int nWork = 0;
    if ( _pSession )
    {
        // Has to come first: it reports joins and losses and fetches the packets that the rest of
        // the step works on. RunDroppedConnections relies on running right behind it.
        _pSession->Update();
        RunDroppedConnections();
        if ( CServer* pServer = _pSession->GetServer() )
        {
            // Set again on each step, so a change of _Settings takes effect without a restart or a
            // new session.
            pServer->SetPeerLimits( _Settings.nMaxConnectionsPerAddress, _Settings.fAdmissionSeconds );
            if ( auto* pMetaServer = dynamic_cast<CMetaServer*>( pServer ) )
                pMetaServer->SetMaxQueuedBytes( _Settings.nMaxQueuedReplyBytes );
        }
        if ( _pSession->HasIncomingCommands() )
            for ( auto& pPacket : _pSession->TakeIncomingCommands() )
                QueueRequest( std::move( pPacket ) );
    }
    // The bound leaves the remaining requests for later steps, so that the session is updated in
    // between even under a flood of packets.
    for ( int nRun = 0; nRun < _Settings.nRequestsPerStep && _nWaiting > 0; ++nRun, ++nWork )
        if ( std::unique_ptr<CCommandPacket> pPacket = NextRequest() )
            ExecuteRequest( *pPacket );
    // A bounded number of answers per step, so that a crowd of logins
    // finishing together does not keep the network unserviced.
    nWork += _PasswordWorker.TakeFinished( _Settings.nRequestsPerStep );
    nWork += _pWriter->TakeFinished();
    try
    {
        Idle();
    }
    catch ( const std::exception& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failure in the idle step: " << Exception.what() << std::endl;
    }
    DropStrangers();
    CheckPresence();
    return nWork;
}

void CMetaserverApplication::Run( const std::atomic<bool>& bStop )
{
    // Goes straight on as long as there is work. With checks, requests or writes still pending the
    // rest is 1 ms, as their results are fetched only by the next Step; otherwise it is 50 ms.
    while ( !bStop.load() )
        if ( Step() == 0 )
            Rest( _nPendingLogins > 0 || _nWaiting > 0 || _pWriter->GetWaiting() > 0 ? 1 : 50 );
}

void CMetaserverApplication::Rest( int nMaxMs )
{
    // Traffic wakes the wait at once; the housekeeping's timers run once a
    // second, so a wait of a few dozen milliseconds keeps them on time.
    if ( _pSession && _pSession->GetServer() )
        _pSession->GetServer()->WaitForTraffic( nMaxMs );
    else
        std::this_thread::sleep_for( std::chrono::milliseconds( nMaxMs ) );
}

void CMetaserverApplication::DropConnectionSoon( int nClientId )
{
    _DropNext.push_back( nClientId );
}

// Two lists put at least one whole session update between the mark and the kick. A client marked
// by a request in step 1 moves to _DropNow in step 2 and is kicked in step 3; one marked during
// the update of step 1 moves in that step and is kicked in step 2. Kicking at once could cut off
// the notice posted just before.
void CMetaserverApplication::RunDroppedConnections()
{
    // Those marked before the update that just sent their last words.
    for ( int nId : _DropNow )
        _pSession->KickClient( nId );
    _DropNow.swap( _DropNext );
    // After the swap this list holds the ids just kicked; left in place, they would be kicked
    // again.
    _DropNext.clear();
}

void CMetaserverApplication::OnNetworkNotification( int nCode )
{
    if ( !_pSession )
        return;
    if ( nCode == NOTIFY_CLIENT_JOINED )
    {
        OnClientJoined( _pSession->GetNewPeerIndex() );
        return;
    }
    if ( nCode != NOTIFY_CLIENTS_LOST )
        return;
    // However many went in one update: the session's own list of lost
    // peers keeps only the latest.
    _pSession->GetLostClients().clear();
    ForgetLostConnections();
}

void CMetaserverApplication::OnClientJoined( int nClientId )
{
    CClientAddress Record{};
    if ( !_pSession->GetServer() || !_pSession->GetServer()->GetClientRecord( nClientId, Record ) )
        return;
    // A limit of 0 or less means none. A refused client gets no entry in _Connections, so on a
    // lobby server its packets are dropped by QueueRequest until the kick.
    if ( _Settings.nMaxConnections > 0 && int( _Connections.size() ) >= _Settings.nMaxConnections )
    {
        MORVANE_LOG( LOG_METASERVER ) << "The lobby is full (" << _Settings.nMaxConnections
                                      << " connections); refused " << Peer( Record._nAddress, Record._nPort )
                                      << std::endl;
        PostLobbyReply( _pSession->GetName(), new CNotConnected( 0, 0, NOTCONNECTED_LOBBY_FULL ), Record._nAddress,
                        Record._nPort );
        DropConnectionSoon( nClientId );
        return;
    }
    // Connections past the limit of their address were refused by the
    // listener before their handshake ended (SetPeerLimits), counted over
    // every slot they hold.
    CConnection& Connection = _Connections[ nClientId ];
    Connection.nAddress = Record._nAddress;
    Connection.nPort = Record._nPort;
    Connection.fJoined = _Clock();
}

void CMetaserverApplication::DropStrangers()
{
    if ( !_pSession || _Connections.empty() )
        return;
    // Once a second is often enough.
    const double fNow = _Clock();
    if ( fNow - _fLastStrangerCheck < 1.0 )
        return;
    _fLastStrangerCheck = fNow;
    // The ids are gathered in one pass, so that each connection needs a single lookup instead of a
    // walk over all the users.
    std::unordered_set<int> LoggedIn;
    for ( const auto& pUser : _Users )
        LoggedIn.insert( pUser->GetClientId() );
    // fJoined is the time of connecting, not of a logout, so a connection whose user logs out
    // after the grace time is dropped at the next look. The ids are collected first because
    // ForgetConnection erases from the map.
    std::vector<int> Strangers;
    for ( const auto& Entry : _Connections )
        if ( fNow - Entry.second.fJoined >= _Settings.fLoginGraceSeconds && !LoggedIn.count( Entry.first ) )
            Strangers.push_back( Entry.first );
    for ( int nId : Strangers )
    {
        CClientAddress Record{};
        if ( _pSession->GetServer() )
            _pSession->GetServer()->GetClientRecord( nId, Record );
        // A connection whose user logged out (idle, say) and that stayed
        // without one goes the same way, said as it is.
        const CConnection* pConnection = FindConnection( nId );
        MORVANE_LOG( LOG_METASERVER ) << "Dropped " << Peer( Record._nAddress, Record._nPort )
                                      << ( pConnection && pConnection->bHadUser ? ": its user logged out"
                                                                                : ": it never logged in" )
                                      << std::endl;
        // Forgotten before the kick, so that a loss reported for it later finds nothing more to
        // take down. The log line above had to come earlier, since it still reads the entry.
        ForgetConnection( nId );
        _pSession->KickClient( nId );
    }
}

CString CMetaserverApplication::ReadMotd( const CString& FileName )
{
    CParser Parser( new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) ), CString( "UNNAMED_SESSION" ) );
    CString Motd;
    // Moves the parser to the first entry. If there is none, nothing is read and the message stays
    // empty.
    Parser.Advance();
    if ( Parser.HasEntry() )
        Parser.ReadString( Motd, true );
    return Motd;
}

namespace
{
std::uint64_t ConnectionKey( uint32_t nAddress, uint16_t nPort )
{
    // The port takes the low 16 bits and the address the 32 above them, so two different pairs
    // cannot share a key: address 0x01020304 with port 0x162E gives 0x01020304162E.
    return ( std::uint64_t( nAddress ) << 16 ) | nPort;
}
}

std::string CMetaserverApplication::From( const CMetaserverUser& User )
{
    return " from " + Peer( User.GetAddress(), User.GetPort() );
}

// _Users owns the users, while _UsersByName and _UsersByConnection only point to them, so the
// three must change together. If the name is logged in already, its existing object takes over the
// new login's data and is returned, and pUser is discarded; pointers held to that user stay valid.
CMetaserverUser* CMetaserverApplication::AddUser( std::unique_ptr<CMetaserverUser> pUser, bool bHandOver )
{
    if ( auto Connection = _Connections.find( pUser->GetClientId() ); Connection != _Connections.end() )
        Connection->second.bHadUser = true;
    // One connection speaks for one user: a login of somebody else on it
    // logs the user it had out.
    CMetaserverUser* pOnConnection = FindUserByConnection( pUser->GetAddress(), pUser->GetPort() );
    // The same name on the same connection is a repeated login; it passes this test and ends in
    // the takeover below.
    if ( pOnConnection && pOnConnection->GetName() != pUser->GetName() )
        Logout( pOnConnection, LOGOUT_OTHER_USER );
    const std::uint64_t nKey = ConnectionKey( pUser->GetAddress(), pUser->GetPort() );
    if ( CMetaserverUser* pExisting = FindUser( pUser->GetName() ) )
    {
        // The newest login wins: replies go to the connection the user uses
        // now, and the connection it had speaks for nobody. The password was
        // checked against the account already. The connection it had is
        // told why and closed, unless it is the same one.
        if ( !pExisting->IsConnection( pUser->GetAddress(), pUser->GetPort() ) && _pSession )
        {
            if ( bHandOver )
                MORVANE_LOG( LOG_METASERVER ) << "User " << pExisting->GetName() << " moved its login to its game at "
                                              << Peer( pUser->GetAddress(), pUser->GetPort() ) << "; closed "
                                              << Peer( pExisting->GetAddress(), pExisting->GetPort() ) << std::endl;
            else
                MORVANE_LOG( LOG_METASERVER ) << "User " << pExisting->GetName() << " logged in elsewhere; closed "
                                              << Peer( pExisting->GetAddress(), pExisting->GetPort() ) << std::endl;
            PostLobbyReply( _pSession->GetName(), new CNotConnected( 0, 0, NOTCONNECTED_ELSEWHERE ),
                            pExisting->GetAddress(), pExisting->GetPort() );
            DropConnectionSoon( pExisting->GetClientId() );
        }
        // The old key has to be removed while pExisting still has its old address and port. After
        // TakeOver that key could no longer be worked out, and the old connection would go on
        // speaking for the user.
        _UsersByConnection.erase( ConnectionKey( pExisting->GetAddress(), pExisting->GetPort() ) );
        pExisting->TakeOver( *pUser );
        _UsersByConnection[ nKey ] = pExisting;
        return pExisting;
    }
    CMetaserverUser* pAdded = pUser.get();
    _UsersByName[ pAdded->GetName() ] = pAdded;
    _UsersByConnection[ nKey ] = pAdded;
    _Users.push_back( std::move( pUser ) );
    return pAdded;
}

CMetaserverUser* CMetaserverApplication::FindUser( const CString& Name ) const
{
    auto Found = _UsersByName.find( Name );
    return Found == _UsersByName.end() ? nullptr : Found->second;
}

CMetaserverUser* CMetaserverApplication::FindUserById( int nId ) const
{
    for ( const auto& pUser : _Users )
        if ( pUser->GetId() == nId )
            return pUser.get();
    return nullptr;
}

CMetaserverUser* CMetaserverApplication::FindUserByConnection( uint32_t nAddress, uint16_t nPort ) const
{
    auto Found = _UsersByConnection.find( ConnectionKey( nAddress, nPort ) );
    return Found == _UsersByConnection.end() ? nullptr : Found->second;
}

// A null pointer, or one that _Users no longer holds, does nothing, so the result of a lookup can
// be passed in untested. The reason decides what else ends: a move to another server keeps ticket,
// games and results, and a shutdown keeps the ticket. pUser is destroyed on the way and must not
// be used afterwards.
void CMetaserverApplication::Logout( CMetaserverUser* pUser, ELogoutReason eReason )
{
    if ( !pUser )
        return;
    auto Found = std::find_if( _Users.begin(), _Users.end(), [ & ]( const auto& p ) { return p.get() == pUser; } );
    if ( Found == _Users.end() )
        return;
    // A copy, because the name is still needed after the user has been destroyed.
    const CString Name = pUser->GetName();
    const std::int64_t nServer = _nServer;
    _pWriter->Post( [ Name, nServer ]( CLobbyStore& Store ) { Store.SetPresent( Name, false, nServer ); } );
    _LoginTimes.erase( pUser->GetId() );
    if ( eReason == LOGOUT_OTHER_PROCESS )
    {
        // The user goes on elsewhere, with its ticket and its games.
    }
    else if ( eReason == LOGOUT_CONNECTION_LOST )
    {
        // The game that takes the login over may still be loading: the
        // ticket lives a short while, here and for any server of the
        // database.
        auto Ticket = _Tickets.find( Name );
        if ( Ticket != _Tickets.end() && !Ticket->second.Digest.empty() )
        {
            // The same grace period in two clocks: fExpires is in this server's _Clock, for
            // ExpireTickets and MatchesTicket, and nExpires is in wall time for the database. A
            // ticket that has ended already, with an empty digest, is left alone so that it does
            // not come back.
            Ticket->second.fExpires = _Clock() + _Settings.fTicketGraceSeconds;
            const std::string Digest = Ticket->second.Digest;
            const std::int64_t nExpires = WallSeconds() + std::int64_t( _Settings.fTicketGraceSeconds );
            _pWriter->Post(
                [ Name, Digest, nExpires ]( CLobbyStore& Store ) { Store.SetTicket( Name, Digest, nExpires ); } );
        }
    }
    else if ( eReason != LOGOUT_SHUTDOWN )
        // A logout or a ban is written before anything answers it: a server
        // killed a moment later does not bring the ticket back.
        EndTicket( Name, eReason == LOGOUT_ASKED || eReason == LOGOUT_BANNED );
    MORVANE_LOG( LOG_METASERVER ) << "User " << Name << " " << ReasonText( eReason ) << " ("
                                  << Peer( pUser->GetAddress(), pUser->GetPort() ) << ")" << std::endl;
    if ( _pConsole )
        *_pConsole << "User " << PrintableText( Name ) << " logged out." << std::endl;
    // Needs the user whole, so it comes before the maps and _Users let go of it.
    pUser->LeaveChannel( _Outbox );
    try
    {
        if ( eReason != LOGOUT_OTHER_PROCESS )
            for ( int nIdentity : _Store.CleanupGames( Name ) )
                MORVANE_LOG( LOG_METASERVER ) << "Game " << nIdentity << " of " << Name
                                              << " is saved unfinished: its host left the lobby" << std::endl;
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "failed to set games for user " << Name << ": " << Exception.GetDescription()
                                      << std::endl;
    }
    // The game the user was hosting closes with it.
    auto Game = std::find_if( _Games.begin(), _Games.end(),
                              [ & ]( const auto& pGame ) { return pGame->GetCreator() == Name; } );
    // AddGame keeps one game for each creator, so a single match is all there can be.
    if ( Game != _Games.end() )
    {
        if ( !( *Game )->IsMarkedForRemoval() )
            MORVANE_LOG( LOG_METASERVER ) << "The game \"" << ( *Game )->GetName() << "\" of " << Name
                                          << " is no longer open: its host left the lobby" << std::endl;
        _Games.erase( Game );
    }
    _UsersByName.erase( Name );
    auto OnConnection = _UsersByConnection.find( ConnectionKey( pUser->GetAddress(), pUser->GetPort() ) );
    // The key may belong to another user by now; only an entry that still points to this one is
    // removed.
    if ( OnConnection != _UsersByConnection.end() && OnConnection->second == pUser )
        _UsersByConnection.erase( OnConnection );
    // Saved before the erase below destroys the user, as the settling of results comes after it
    // and asks by id.
    const int nUserId = pUser->GetId();
    _Users.erase( Found );
    // A player who left holds no result of a game up any longer.
    if ( eReason != LOGOUT_OTHER_PROCESS && eReason != LOGOUT_SHUTDOWN )
    {
        try
        {
            SettleGameResultsOf( *this, nUserId );
        }
        catch ( const CDatabaseException& Exception )
        {
            MORVANE_LOG( LOG_METASERVER ) << "Failed to count the results awaiting " << Name << ": "
                                          << Exception.GetDescription() << std::endl;
        }
    }
}

void CMetaserverApplication::LogoutById( int nId )
{
    Logout( FindUserById( nId ) );
}

void CMetaserverApplication::LogoutAll()
{
    // Each pass removes the last user, which ends the loop. The shutdown reason leaves the tickets
    // valid, so users can come back with them after a restart. Flush then waits until the writes
    // queued by these logouts have run.
    while ( !_Users.empty() )
        Logout( _Users.back().get(), LOGOUT_SHUTDOWN );
    _pWriter->Flush();
}

void CMetaserverApplication::OnConnectionLost( uint32_t nAddress, uint16_t nPort )
{
    for ( const auto& [ nId, Connection ] : _Connections )
        if ( Connection.nAddress == nAddress && Connection.nPort == nPort )
        {
            // The loop must be left at once, since the entry it stands on has just been erased.
            ForgetConnection( nId );
            return;
        }
    // Reached when no connection is recorded for the address and port; a user may still be known
    // there, and if not, Logout ignores the null.
    Logout( FindUserByConnection( nAddress, nPort ), LOGOUT_CONNECTION_LOST );
}

CMetaserverChannel* CMetaserverApplication::FindChannel( const CString& Name ) const
{
    for ( const auto& pChannel : _Channels )
        if ( pChannel->GetName() == Name )
            return pChannel.get();
    return nullptr;
}

void CMetaserverApplication::AddChannel( std::unique_ptr<CMetaserverChannel> pChannel )
{
    if ( pChannel->IsUserCreated() )
        ++_nUserChannels;
    _Channels.push_back( std::move( pChannel ) );
}

// Searches from the newest channel back and hands ownership to the caller; dropping the result
// deletes the channel. Null means that there is no channel of that name.
std::unique_ptr<CMetaserverChannel> CMetaserverApplication::RemoveChannel( const CString& Name )
{
    for ( auto It = _Channels.rbegin(); It != _Channels.rend(); ++It )
    {
        if ( ( *It )->GetName() != Name )
            continue;
        std::unique_ptr<CMetaserverChannel> pChannel = std::move( *It );
        // The base of a reverse iterator lies one past its element, so the step forward before
        // taking the base gives the very element: for index 2 of 4, It.base() is index 3 and next(
        // It ).base() is index 2.
        _Channels.erase( std::next( It ).base() );
        if ( pChannel->IsUserCreated() )
            --_nUserChannels;
        return pChannel;
    }
    return nullptr;
}

// The list is a copy, so a caller may remove channels while walking it, as Idle does. The pointers
// are still owned here and end with their channel.
std::vector<CMetaserverChannel*> CMetaserverApplication::GetChannels() const
{
    std::vector<CMetaserverChannel*> Channels;
    Channels.reserve( _Channels.size() );
    for ( const auto& pChannel : _Channels )
        Channels.push_back( pChannel.get() );
    return Channels;
}

// Gives null for an empty or overlong name, a name in use, or when the limit of user channels is
// reached. AddChannel and RemoveChannel keep the count behind that limit, so user channels must
// come and go through them.
CMetaserverChannel* CMetaserverApplication::MakeUserChannel( const CString& Name )
{
    if ( Name.IsEmpty() || Name.GetLength() > LOBBY_MAX_NAME_LENGTH || _nUserChannels >= LOBBY_MAX_USER_CHANNELS ||
         FindChannel( Name ) )
        return nullptr;
    auto pChannel = std::make_unique<CMetaserverChannel>( Name, 0, true );
    CMetaserverChannel* pMade = pChannel.get();
    AddChannel( std::move( pChannel ) );
    return pMade;
}

// A creator has one open game at a time, so a new one replaces the old record. Pointers to the old
// record are dead after this call.
CHostedGameRecord* CMetaserverApplication::AddGame( std::unique_ptr<CHostedGameRecord> pGame )
{
    auto Found = std::find_if( _Games.begin(), _Games.end(),
                               [ & ]( const auto& p ) { return p->GetCreator() == pGame->GetCreator(); } );
    if ( Found != _Games.end() )
        _Games.erase( Found );
    _Games.push_back( std::move( pGame ) );
    return _Games.back().get();
}

CHostedGameRecord* CMetaserverApplication::FindGame( const CString& Creator ) const
{
    for ( const auto& pGame : _Games )
        if ( pGame->GetCreator() == Creator )
            return pGame.get();
    return nullptr;
}

CHostedGameRecord* CMetaserverApplication::FindGameByIdentity( int nIdentity ) const
{
    for ( const auto& pGame : _Games )
        if ( pGame->GetIdentity() == nIdentity )
            return pGame.get();
    return nullptr;
}

std::vector<CHostedGameRecord*> CMetaserverApplication::GetGames() const
{
    std::vector<CHostedGameRecord*> Games;
    Games.reserve( _Games.size() );
    for ( const auto& pGame : _Games )
        Games.push_back( pGame.get() );
    return Games;
}

void CMetaserverApplication::DeleteCreatedGames( const CString& Creator )
{
    auto Found = std::find_if( _Games.begin(), _Games.end(),
                               [ & ]( const auto& p ) { return p->GetCreator() == Creator; } );
    if ( Found == _Games.end() )
        return;
    // A failure in the database is only logged; the record leaves the memory in either case, so
    // the game is no longer listed.
    try
    {
        _Store.DeleteCreatedGames( Creator );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to remove games created by " << Creator << ": "
                                      << Exception.GetDescription() << std::endl;
    }
    _Games.erase( Found );
}

void CMetaserverApplication::AddResult( std::unique_ptr<CLadderCalculator> pResult )
{
    // Only queued here, so the request that brought the result does not wait for it to be
    // processed; the next Idle does that.
    _Results.push_back( std::move( pResult ) );
    ForgetLadder();
}

// Serves a copy up to five seconds old, so that many requests together cost one query. A clock
// that went backwards also forces a new read. If that read throws, the old copy and its time stay
// and the next call tries again. The reference is to the copy itself, whose contents the next read
// replaces.
const std::vector<CUserRecord>& CMetaserverApplication::GetLadder()
{
    const double fNow = _Clock();
    if ( !_bLadderRead || fNow - _fLadderRead > 5.0 || fNow < _fLadderRead )
    {
        _Ladder = _Store.GetLadder();
        _bLadderRead = true;
        _fLadderRead = fNow;
    }
    return _Ladder;
}

void CMetaserverApplication::Idle()
{
    std::vector<std::unique_ptr<CLadderCalculator>> Results;
    // Taken out before processing, so a result added meanwhile goes into the fresh list and waits
    // for the next step.
    Results.swap( _Results );
    for ( auto& pResult : Results )
        pResult->ProcessResult( _Store );

    const double fNow = _Clock();
    const double fElapsed = fNow - _fLastTick;
    const bool bTick = fElapsed > 1.0;
    if ( bTick )
    {
        _fLastTick = fNow;
        // More than one second has passed whenever this runs, so at least 1 is added.
        const int nSeconds = static_cast<int>( fElapsed );
        for ( const auto& pUser : _Users )
            pUser->SetIdleTime( pUser->GetIdleTime() + nSeconds );
    }

    // Who has been idle too long goes, a bounded number per step: a crowd
    // that fell silent together (a network fault) would otherwise hold up
    // everyone else's requests while its logouts tell the channels. Idle
    // times only grow on a tick, so between ticks only a crowd left over
    // from the last look needs another.
    if ( bTick || _bIdleBacklog )
    {
        // Collected first, because Logout erases from _Users and would break the walk over it.
        std::vector<CMetaserverUser*> Idle;
        for ( const auto& pUser : _Users )
        {
            if ( static_cast<int>( Idle.size() ) >= _Settings.nIdleLogoutsPerStep )
                break;
            if ( pUser->GetIdleTime() > LOBBY_IDLE_LOGOUT_SECONDS )
                Idle.push_back( pUser.get() );
        }
        // A full list may mean that more are left. With a limit of 20 and 50 idle users, three
        // looks log out 20, 20 and 10, and the last, finding fewer than 20, ends the backlog.
        _bIdleBacklog = static_cast<int>( Idle.size() ) >= _Settings.nIdleLogoutsPerStep;
        for ( CMetaserverUser* pUser : Idle )
            Logout( pUser, LOGOUT_IDLE );
    }

    // Whether anyone is connected or not.
    if ( fNow - _fLastForget > 10.0 )
    {
        _fLastForget = fNow;
        ForgetOldFailures( fNow );
        ExpireTickets( fNow );
        // In wall time, unlike the counts in memory, because the rows of wrong logins are shared
        // by servers whose own clocks have nothing in common.
        const double fForget = WallNow() - FAILURES_KEPT_SECONDS;
        _pWriter->Post( [ fForget ]( CLobbyStore& Store ) { Store.ForgetLoginFailures( fForget ); } );
    }
    if ( fNow - _fLastTicketSweep > 3600.0 )
    {
        _fLastTicketSweep = fNow;
        const std::int64_t nWall = WallSeconds();
        _pWriter->Post( [ nWall ]( CLobbyStore& Store ) { Store.DeleteExpiredTickets( nWall ); } );
    }

    // User channels that have stood empty go once per tick, and the removed channel is deleted as
    // the returned pointer is dropped. Channels from the constructor's list stay unless they are
    // marked as user-created.
    if ( bTick )
        for ( CMetaserverChannel* pChannel : GetChannels() )
            if ( pChannel->IsUserCreated() && pChannel->GetMembers().empty() )
                RemoveChannel( pChannel->GetName() );

    // The names are copied because DeleteCreatedGames erases the very record that holds the name,
    // and it still needs the name to find and delete the game.
    std::vector<CString> Marked;
    for ( const auto& pGame : _Games )
        if ( pGame->IsMarkedForRemoval() )
            Marked.push_back( pGame->GetCreator() );
    for ( const CString& Creator : Marked )
        DeleteCreatedGames( Creator );
}

// In UTC, so it does not depend on the time zone of the machine. The C library counts years from
// 1900 and months from 0, so a tm_year of 124 and a tm_mon of 0 mean January 2024.
CDateTime CMetaserverApplication::GetCurrentDateTime()
{
    const std::time_t Now = std::time( nullptr );
    std::tm Utc{};
    gmtime_r( &Now, &Utc );
    return CDateTime{ Utc.tm_year + 1900, Utc.tm_mon + 1, Utc.tm_mday, Utc.tm_hour, Utc.tm_min };
}
