/*
 * Runs the lobby server in one loop: Step takes packets from the session, queues them per
 * connection, executes a limited number in turn, collects finished password checks and does the
 * idle work. A login goes from CheckLogin through a queue per connection to the password worker
 * and ends in FinishLogin, which registers the user. Users are owned by one list and also found
 * through two maps, by name and by connection, and these three must change together. Live games
 * are kept one per creator, and a logout closes the game its user was hosting.
 */
#include "lobby/metaserverapplication.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>

#include <thread>
#include <unordered_set>

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "lobby/database.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyoutbox.h"
#include "lobby/metaservercommand.h"
#include "network/server.h"

namespace
{
// The default clock. A steady clock does not jump when the system time is set, so idle times, chat
// allowances and grace periods measure real elapsed time; its value means nothing as a date.
double SteadySeconds()
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now().time_since_epoch() ).count();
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
    // The clock's reading need not start near zero. Without this line the first Idle would take
    // the whole reading as elapsed time and add it to the idle time of users who had just logged
    // in.
    _fLastTick = _Clock();
    for ( CMetaserverChannel* pChannel : Channels.GetChannels() )
    {
        // The application takes over the channel pointers of the list: a kept one is owned by
        // _Channels, and a second channel of the same name is deleted here.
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

// Leaves the session first, so no notification arrives while users are being removed. The logouts
// still write to the store, so they come before the shared database pointer is cleared, and that
// is cleared only if it still points to this application's database.
CMetaserverApplication::~CMetaserverApplication()
{
    if ( _pSession )
        _pSession->RemoveListener( this );
    LogoutAll();
    if ( GetDatabase() == &_Database )
        SetDatabase( nullptr );
}

bool CMetaserverApplication::Start( const CString& DatabaseName )
{
    if ( _pConsole )
        *_pConsole << "Metaserver started. Ctrl-C to quit" << std::endl;
    if ( !_Database.Connect( DatabaseName ) )
    {
        if ( _pConsole )
            *_pConsole << "Database connection Failed! Exiting." << std::endl;
        return false;
    }
    try
    {
        // Nobody can be logged in before the loop runs, so presence marks left by a run that ended
        // without its logouts are cleared. If that fails, the start fails, just as when the
        // connection does.
        _Store.ClearPresence();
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
    // SetPasswordStrength may have made this hash already. Making it at the start spares the loop
    // a slow hash when the first unknown name logs in.
    if ( _DecoyHash.empty() )
        _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
    return true;
}

void CMetaserverApplication::SetPasswordStrength( const CPasswordStrength& Strength )
{
    _PasswordStrength = Strength;
    // The decoy has to be made again with the new strength, or checking an unknown name would cost
    // a different amount of work than checking an account hashed with it.
    _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
}

// Registers the application under the session's name and starts listening. The pointer is kept and
// used again in the destructor, so the session has to outlive the application.
void CMetaserverApplication::AttachSession( CSession& Session )
{
    _pSession = &Session;
    SetID( METASERVER_APPLICATION_ID, Session.GetName() );
    Session.AddListener( this );
}

// Takes a login as far as it can go at once and queues the rest. OnResult is called before this
// returns for a refusal, a store failure or a matching ticket, and otherwise after the password
// check. It is not called at all if the connection has closed by then. The limits are tested
// before the store is asked, so a flood of logins costs no queries.
void CMetaserverApplication::CheckLogin( const CString& Name, const CString& Password, uint32_t nAddress,
                                         uint16_t nPort, int nClientId, TLoginAnswer OnResult )
{
    if ( Name.IsEmpty() || Name.GetLength() > LOBBY_MAX_NAME_LENGTH || Password.GetLength() > LOBBY_MAX_PASSWORD_LENGTH )
    {
        OnResult( *this, LOGIN_BAD_USERNAME, 0 );
        return;
    }
    if ( _nPendingLogins >= _Settings.nMaxPendingLogins ||
         _PendingByConnection[ nClientId ] >= _Settings.nMaxPendingLoginsPerConnection ||
         _PendingByName[ Name ] >= _Settings.nMaxPendingLoginsPerName )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many logins at once; refused " << Name << " of client " << nClientId
                                      << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    std::optional<CLoginRow> Row;
    try
    {
        Row = _Store.FindLogin( Name );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Executing exception: " << Exception.GetDescription() << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    // A ticket stands in for the password and saves the slow check and its queue. FinishLogin
    // still applies, so a closed connection or a ban stops this login too.
    if ( Row && !Password.IsEmpty() && MatchesTicket( Name, Password ) )
    {
        FinishLogin( CPendingLogin{ Name, Password, nAddress, nPort, nClientId, std::move( OnResult ), Row }, true );
        return;
    }
    ++_nPendingLogins;
    ++_PendingByConnection[ nClientId ];
    ++_PendingByName[ Name ];
    // A connection with a check under way takes its next turn when that one
    // is answered.
    std::deque<CPendingLogin>& Queue = _LoginQueues[ nClientId ];
    // A connection stands in _LoginTurns at most once, and only with a login queued and no check
    // running. If client 7 sends two logins, the first gets the turn and starts its check; the
    // second finds an empty queue but a running check, so it is queued without a turn until the
    // check's callback adds one.
    if ( Queue.empty() && !_CheckingConnections.count( nClientId ) )
        _LoginTurns.push_back( nClientId );
    Queue.push_back( CPendingLogin{ Name, Password, nAddress, nPort, nClientId, std::move( OnResult ), Row } );
    StartLoginChecks();
}

// Makes a random ticket for the name and keeps just its digest, so the text exists only with the
// caller. A new ticket replaces the name's earlier one. The 18 bytes become 36 hex digits, two per
// byte: 0xA7 gives "a" and then "7".
CString CMetaserverApplication::IssueTicket( const CString& Name )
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
    _Tickets[ Name ] = CMetaserverUser::Digest( Ticket );
    // Clears the working copy of the ticket before its memory is given back; the returned string
    // still holds the text.
    sodium_memzero( Text.data(), Text.size() );
    return Ticket;
}

bool CMetaserverApplication::MatchesTicket( const CString& Name, const CString& Ticket ) const
{
    auto Found = _Tickets.find( Name );
    if ( Found == _Tickets.end() )
        return false;
    const std::string Given = CMetaserverUser::Digest( Ticket );
    // sodium_memcmp reads the same number of bytes from both sides, so the sizes have to agree
    // first. A match does not use the ticket up.
    return Given.size() == Found->second.size() &&
           sodium_memcmp( Given.data(), Found->second.data(), Given.size() ) == 0;
}

void CMetaserverApplication::StartLoginChecks()
{
    // A few checks at a time, one per connection: a login that comes in
    // waits for a check under way at most, and the rest wait their
    // connection's turn.
    while ( _nChecking < std::max( 1, _Settings.nParallelLoginChecks ) && !_LoginTurns.empty() )
    {
        const int nClientId = _LoginTurns.front();
        _LoginTurns.pop_front();
        std::deque<CPendingLogin>& Queue = _LoginQueues[ nClientId ];
        // Moved out before the pop, which destroys the queue's element. The reference to the queue
        // is dead after the erase below and must not be used further down.
        CPendingLogin Login = std::move( Queue.front() );
        Queue.pop_front();
        // The connection's next login takes its turn once this one is
        // answered, behind whoever came meanwhile.
        if ( Queue.empty() )
            _LoginQueues.erase( nClientId );
        if ( !Login.Account && _DecoyHash.empty() )
            _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
        // An unknown name is checked against the decoy, so it takes a turn and a full check like a
        // known one. The outcome does not matter, because FinishLogin looks at the missing account
        // before it looks at the match.
        const std::string Hash = Login.Account ? Login.Account->PasswordHash : _DecoyHash;
        ++_nChecking;
        _CheckingConnections.insert( nClientId );
        // The callback shares ownership of the login, which keeps the name, the account row and
        // OnResult alive until the check is answered.
        auto pLogin = std::make_shared<CPendingLogin>( std::move( Login ) );
        _PasswordWorker.Verify( Hash, pLogin->Password, [ this, pLogin ]( bool bMatch ) {
            // Counters and turns are settled before FinishLogin, so a login begun from its
            // OnResult finds the slots free. The connection's next login goes behind the others
            // waiting, and the last call fills the free place.
            --_nChecking;
            --_nPendingLogins;
            if ( --_PendingByConnection[ pLogin->nClientId ] <= 0 )
                _PendingByConnection.erase( pLogin->nClientId );
            if ( --_PendingByName[ pLogin->Name ] <= 0 )
                _PendingByName.erase( pLogin->Name );
            _CheckingConnections.erase( pLogin->nClientId );
            if ( _LoginQueues.count( pLogin->nClientId ) )
                _LoginTurns.push_back( pLogin->nClientId );
            FinishLogin( *pLogin, bMatch );
            StartLoginChecks();
        } );
    }
}

// The client id alone is not enough: it could belong to another connection by the time a slow
// check ends, so address and port must match as well. Without a lobby server session there is
// nothing to compare, and the connection counts as open.
bool CMetaserverApplication::IsConnectionOpen( int nClientId, uint32_t nAddress, uint16_t nPort ) const
{
    if ( !_pSession || !_pSession->GetServer() || _pSession->GetSessionType() != SESSION_TYPE_LOBBY_SERVER )
        return true;
    CClientAddress Record{};
    return _pSession->GetServer()->GetClientRecord( nClientId, Record ) && Record._nAddress == nAddress &&
           Record._nPort == nPort;
}

// Answers a login once its password is judged. The order matters: the account must exist before
// its row is read, and a ban is reported whether or not the password was right. Presence is stored
// before the user is added, so a database failure leaves nobody half logged in.
void CMetaserverApplication::FinishLogin( const CPendingLogin& Login, bool bMatch )
{
    if ( !IsConnectionOpen( Login.nClientId, Login.nAddress, Login.nPort ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped the login of " << Login.Name << ": its connection closed"
                                      << std::endl;
        return;
    }
    if ( !Login.Account )
    {
        Login.OnResult( *this, LOGIN_BAD_USERNAME, 0 );
        return;
    }
    const CLoginRow& Account = *Login.Account;
    if ( Account.bBanned )
    {
        Login.OnResult( *this, LOGIN_BANNED, 0 );
        return;
    }
    if ( !bMatch )
    {
        Login.OnResult( *this, LOGIN_BAD_PASSWORD, 0 );
        return;
    }
    try
    {
        _Store.SetPresent( Login.Name, true );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Executing exception: " << Exception.GetDescription() << std::endl;
        Login.OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    auto pUser = std::make_unique<CMetaserverUser>( Login.Name, Account.nId, Login.nAddress, Login.nPort );
    pUser->SetAdministrator( Account.bAdministrator );
    pUser->SetClientId( Login.nClientId );
    AddUser( std::move( pUser ) );
    MORVANE_LOG( LOG_METASERVER ) << "User " << Login.Name << " logged in." << std::endl;
    if ( _pConsole )
        *_pConsole << "User " << Login.Name << " logged in." << std::endl;
    Login.OnResult( *this, LOGIN_OK, Account.nId );
}

// Each chat line costs one token; tokens come back with time up to the burst. With a burst of 5
// and 0.5 per second, a user who has spent all has 1.5 after three seconds, may speak once and
// keeps 0.5. The allowance is kept by name and Logout leaves it, so logging in again does not
// refill it.
bool CMetaserverApplication::TakeChatAllowance( CMetaserverUser& User )
{
    const double fNow = _Clock();
    auto Found = _ChatAllowances.find( User.GetName() );
    if ( Found == _ChatAllowances.end() )
        Found = _ChatAllowances.emplace( User.GetName(), CAllowance{ _Settings.fChatBurst, fNow } ).first;
    CAllowance& Allowance = Found->second;
    Allowance.fTokens =
        std::min( _Settings.fChatBurst, Allowance.fTokens + std::max( 0.0, fNow - Allowance.fLast ) * _Settings.fChatPerSecond );
    Allowance.fLast = fNow;
    if ( Allowance.fTokens < 1.0 )
        return false;
    Allowance.fTokens -= 1.0;
    return true;
}

// Queues a packet under its connection, or drops it when the server or that connection has too
// many waiting. A connection is in _WaitingTurns exactly once while its queue holds something;
// NextRequest relies on this and takes the front of the queue without looking whether there is
// one.
void CMetaserverApplication::QueueRequest( std::unique_ptr<CCommandPacket> pPacket )
{
    const int nClientId = pPacket->GetSenderId();
    if ( _nWaiting >= _Settings.nMaxWaitingRequests )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many waiting requests; dropped one of client " << nClientId << std::endl;
        return;
    }
    std::deque<std::unique_ptr<CCommandPacket>>& Queue = _Waiting[ nClientId ];
    if ( static_cast<int>( Queue.size() ) >= _Settings.nMaxWaitingPerConnection )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many waiting requests of client " << nClientId << "; dropped one"
                                      << std::endl;
        return;
    }
    if ( Queue.empty() )
        _WaitingTurns.push_back( nClientId );
    Queue.push_back( std::move( pPacket ) );
    ++_nWaiting;
}

// Takes one request from the connection whose turn it is and sends that connection to the back if
// it has more. If client 1 queued a, b and c before client 2 queued d, they come out as a, d, b,
// c, so a busy client does not hold up the others.
std::unique_ptr<CCommandPacket> CMetaserverApplication::NextRequest()
{
    if ( _WaitingTurns.empty() )
        return nullptr;
    const int nClientId = _WaitingTurns.front();
    _WaitingTurns.pop_front();
    auto Found = _Waiting.find( nClientId );
    std::unique_ptr<CCommandPacket> pPacket = std::move( Found->second.front() );
    Found->second.pop_front();
    if ( Found->second.empty() )
        _Waiting.erase( Found );
    else
        _WaitingTurns.push_back( nClientId );
    --_nWaiting;
    return pPacket;
}

void CMetaserverApplication::ExecuteRequest( const CCommandPacket& Packet )
{
    std::unique_ptr<COrder> pCommand( ReadCommandFromMemoryFile( Packet ) );
    if ( !pCommand )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped a packet without a known command from client "
                                      << Packet.GetSenderId() << std::endl;
        return;
    }
    // Packets can spell out any known command, including answers meant for clients. Both tests
    // must pass, the type and the class, before anything the client sent is executed.
    if ( !IsLobbyRequest( pCommand->GetType() ) || !dynamic_cast<CMetaserverCommand*>( pCommand.get() ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped a command of type " << pCommand->GetType() << " from client "
                                      << Packet.GetSenderId() << ": clients send requests only" << std::endl;
        return;
    }
    // Counted before the execution, so a request that fails is counted too. Relaxed order is
    // enough for a plain counter that no other data depends on.
    _nExecuted.fetch_add( 1, std::memory_order_relaxed );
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

// Does one round of the server's work and returns how many requests and password checks it
// handled, so that Run knows whether to rest. The requests of a round are limited; what is left
// waits for the next one, and idle work and password answers get their turn even under load. An
// exception from Idle is logged and does not end the loop.
int CMetaserverApplication::Step()
{
    int nWork = 0;
    if ( _pSession )
    {
        _pSession->Update();
        // Set on each step, so a server that the session gets later and settings changed while
        // running are both covered.
        if ( CServer* pServer = _pSession->GetServer() )
            pServer->SetPeerLimits( _Settings.nMaxConnectionsPerAddress, _Settings.fAdmissionSeconds );
        if ( _pSession->HasIncomingCommands() )
            for ( auto& pPacket : _pSession->TakeIncomingCommands() )
                QueueRequest( std::move( pPacket ) );
    }
    for ( int nRun = 0; nRun < _Settings.nRequestsPerStep && _nWaiting > 0; ++nRun, ++nWork )
        if ( std::unique_ptr<CCommandPacket> pPacket = NextRequest() )
            ExecuteRequest( *pPacket );
    nWork += _PasswordWorker.TakeFinished();
    try
    {
        Idle();
    }
    catch ( const std::exception& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failure in the idle step: " << Exception.what() << std::endl;
    }
    DropStrangers();
    return nWork;
}

void CMetaserverApplication::Run( const std::atomic<bool>& bStop )
{
    // The flag is read between steps, so a step that has begun is finished. The rest of a
    // millisecond is skipped while logins are pending, so that their answers are picked up without
    // delay.
    while ( !bStop.load() )
        if ( Step() == 0 && _nPendingLogins == 0 )
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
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
    std::vector<int> Lost;
    // The swap empties the session's list before the logouts begin, so an id is not handled twice
    // if another notification arrives meanwhile.
    Lost.swap( _pSession->GetLostClients() );
    for ( int nId : Lost )
    {
        _Connections.erase( nId );
        CSession::TConnection Connection{};
        if ( !_pSession->TakeLostConnection( nId, Connection ) )
            continue;
        CMetaserverUser* pUser = FindUserByConnection( Connection._nAddress, Connection._nPort );
        if ( !pUser )
        {
            if ( _pConsole )
                *_pConsole << "Connection lost, no user found though...." << std::endl;
            continue;
        }
        MORVANE_LOG( LOG_METASERVER ) << "Forced logout user " << pUser->GetName() << std::endl;
        Logout( pUser );
    }
}

void CMetaserverApplication::OnClientJoined( int nClientId )
{
    // The address comes as a signed 64-bit number, so that a negative value can mean no address
    // while all 32-bit addresses still fit.
    const std::int64_t nAddress = _pSession->GetServer() ? _pSession->GetServer()->GetClientAddress( nClientId ) : -1;
    if ( nAddress < 0 )
        return;
    int nSameAddress = 0;
    for ( const auto& Entry : _Connections )
        if ( Entry.second.nAddress == uint32_t( nAddress ) )
            ++nSameAddress;
    // The new connection is not in _Connections yet, so the count covers the others alone: with a
    // limit of 4, the fourth finds three and stays, and the fifth finds four and is dropped.
    if ( nSameAddress >= _Settings.nMaxConnectionsPerAddress )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many connections from one address; dropped client " << nClientId
                                      << std::endl;
        _pSession->KickClient( nClientId );
        return;
    }
    _Connections[ nClientId ] = CConnection{ uint32_t( nAddress ), _Clock() };
}

// Drops connections past the login grace time that no user is logged in on. The ids are collected
// first, because erasing from _Connections while walking through it would break the loop.
void CMetaserverApplication::DropStrangers()
{
    if ( !_pSession || _Connections.empty() )
        return;
    // Once a second is often enough.
    const double fNow = _Clock();
    if ( fNow - _fLastStrangerCheck < 1.0 )
        return;
    _fLastStrangerCheck = fNow;
    std::unordered_set<int> LoggedIn;
    for ( const auto& pUser : _Users )
        LoggedIn.insert( pUser->GetClientId() );
    std::vector<int> Strangers;
    for ( const auto& Entry : _Connections )
        if ( fNow - Entry.second.fJoined >= _Settings.fLoginGraceSeconds && !LoggedIn.count( Entry.first ) )
            Strangers.push_back( Entry.first );
    for ( int nId : Strangers )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped client " << nId << ": it never logged in" << std::endl;
        _Connections.erase( nId );
        _pSession->KickClient( nId );
    }
}

CString CMetaserverApplication::ReadMotd( const CString& FileName )
{
    CParser Parser( new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) ), CString( "UNNAMED_SESSION" ) );
    CString Motd;
    Parser.Advance();
    if ( Parser.HasEntry() )
        Parser.ReadString( Motd, true );
    return Motd;
}

namespace
{
std::uint64_t ConnectionKey( uint32_t nAddress, uint16_t nPort )
{
    // The address is widened before the shift, or its upper bits would be lost. Address 1 with
    // port 2 gives 65536 + 2 = 65538, and no two pairs share a key.
    return ( std::uint64_t( nAddress ) << 16 ) | nPort;
}
}

// Registers a user and returns the object that now stands for the name, which need not be the one
// passed in: if the name is logged in already, the existing object takes over the new login's
// details and the new one is destroyed. Its pointer stays valid for whoever holds it.
CMetaserverUser* CMetaserverApplication::AddUser( std::unique_ptr<CMetaserverUser> pUser )
{
    // One connection speaks for one user: a login of somebody else on it
    // logs the user it had out.
    CMetaserverUser* pOnConnection = FindUserByConnection( pUser->GetAddress(), pUser->GetPort() );
    // The names are compared so that the same user logging in again on the same connection is
    // taken over below and not logged out first, which would close the user's hosted game.
    if ( pOnConnection && pOnConnection->GetName() != pUser->GetName() )
        Logout( pOnConnection );
    const std::uint64_t nKey = ConnectionKey( pUser->GetAddress(), pUser->GetPort() );
    if ( CMetaserverUser* pExisting = FindUser( pUser->GetName() ) )
    {
        // The newest login wins: replies go to the connection the user uses
        // now, and the connection it had speaks for nobody. The password was
        // checked against the account already.
        _UsersByConnection.erase( ConnectionKey( pExisting->GetAddress(), pExisting->GetPort() ) );
        pExisting->TakeOver( *pUser );
        _UsersByConnection[ nKey ] = pExisting;
        return pExisting;
    }
    CMetaserverUser* pAdded = pUser.get();
    // The maps hold plain pointers to an object that _Users owns. Moving the unique_ptr into the
    // list does not move the object, so the pointers remain good until Logout.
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

// Takes a user out of the store's presence, its channel, its hosted game, both maps and finally
// the list. A null or unknown pointer does nothing. Store failures are just logged, since the user
// has to disappear from memory even when the database is down.
void CMetaserverApplication::Logout( CMetaserverUser* pUser )
{
    if ( !pUser )
        return;
    auto Found = std::find_if( _Users.begin(), _Users.end(), [ & ]( const auto& p ) { return p.get() == pUser; } );
    if ( Found == _Users.end() )
        return;
    const CString Name = pUser->GetName();
    try
    {
        _Store.SetPresent( Name, false );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to mark " << Name << " absent: " << Exception.GetDescription()
                                      << std::endl;
    }
    if ( _pConsole )
        *_pConsole << "User " << Name << " logged out." << std::endl;
    pUser->LeaveChannel( _Outbox );
    try
    {
        _Store.CleanupGames( Name );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "failed to set games for user " << Name << ": " << Exception.GetDescription()
                                      << std::endl;
    }
    // The game the user was hosting closes with it.
    auto Game = std::find_if( _Games.begin(), _Games.end(),
                              [ & ]( const auto& pGame ) { return pGame->GetCreator() == Name; } );
    if ( Game != _Games.end() )
        _Games.erase( Game );
    _UsersByName.erase( Name );
    auto OnConnection = _UsersByConnection.find( ConnectionKey( pUser->GetAddress(), pUser->GetPort() ) );
    // The entry is removed only if it still belongs to this user, so a connection that speaks for
    // somebody else by now keeps its entry.
    if ( OnConnection != _UsersByConnection.end() && OnConnection->second == pUser )
        _UsersByConnection.erase( OnConnection );
    // Destroys the user, so this stays last. The iterator dates from the start of the method, so
    // nothing in between may add or remove users.
    _Users.erase( Found );
}

void CMetaserverApplication::LogoutById( int nId )
{
    Logout( FindUserById( nId ) );
}

void CMetaserverApplication::LogoutAll()
{
    // Ends because Logout erases the user it is given, here the last of the list.
    while ( !_Users.empty() )
        Logout( _Users.back().get() );
}

void CMetaserverApplication::OnConnectionLost( uint32_t nAddress, uint16_t nPort )
{
    CMetaserverUser* pUser = FindUserByConnection( nAddress, nPort );
    if ( !pUser )
        return;
    MORVANE_LOG( LOG_METASERVER ) << "Forced logout user " << pUser->GetName() << std::endl;
    Logout( pUser );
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

// Searches from the back, so the channel added last goes if a name occurs twice. Ownership passes
// to the caller, and ignoring the result deletes the channel. Null means there was no such
// channel.
std::unique_ptr<CMetaserverChannel> CMetaserverApplication::RemoveChannel( const CString& Name )
{
    for ( auto It = _Channels.rbegin(); It != _Channels.rend(); ++It )
    {
        if ( ( *It )->GetName() != Name )
            continue;
        std::unique_ptr<CMetaserverChannel> pChannel = std::move( *It );
        // The base of a reverse iterator is one place behind its element; stepping the iterator on
        // by one first makes the base point at the element itself.
        _Channels.erase( std::next( It ).base() );
        if ( pChannel->IsUserCreated() )
            --_nUserChannels;
        return pChannel;
    }
    return nullptr;
}

std::vector<CMetaserverChannel*> CMetaserverApplication::GetChannels() const
{
    std::vector<CMetaserverChannel*> Channels;
    Channels.reserve( _Channels.size() );
    for ( const auto& pChannel : _Channels )
        Channels.push_back( pChannel.get() );
    return Channels;
}

// Returns null for an empty or too long name, for one that a channel already has, and when users
// have made as many channels as allowed. The returned channel belongs to the application and is
// removed by Idle once it is empty.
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

// Keeps the rule of one live game per creator by destroying the earlier one, so a pointer to that
// game must not be used after this call.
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

// Removes the creator's game from the store and from the live list. Without a live game the store
// is not touched. If the store fails, the live game goes all the same, or Idle would find its mark
// and try again on every step.
void CMetaserverApplication::DeleteCreatedGames( const CString& Creator )
{
    auto Found = std::find_if( _Games.begin(), _Games.end(),
                               [ & ]( const auto& p ) { return p->GetCreator() == Creator; } );
    if ( Found == _Games.end() )
        return;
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
    _Results.push_back( std::move( pResult ) );
}

void CMetaserverApplication::Idle()
{
    std::vector<std::unique_ptr<CLadderCalculator>> Results;
    // Takes the whole queue first, so a result added during the processing waits for the next Idle
    // and does not disturb this loop.
    Results.swap( _Results );
    for ( auto& pResult : Results )
        pResult->ProcessResult( _Store );

    const double fNow = _Clock();
    const double fElapsed = fNow - _fLastTick;
    const bool bTick = fElapsed > 1.0;
    if ( bTick )
    {
        _fLastTick = fNow;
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
        // Collected before any logout, since Logout erases from the list being walked.
        std::vector<CMetaserverUser*> Idle;
        for ( const auto& pUser : _Users )
        {
            if ( static_cast<int>( Idle.size() ) >= _Settings.nIdleLogoutsPerStep )
                break;
            if ( pUser->GetIdleTime() > LOBBY_IDLE_LOGOUT_SECONDS )
                Idle.push_back( pUser.get() );
        }
        // A full batch may mean that more are waiting. With a limit of 50 and 120 idle users,
        // three steps log out 50, 50 and 20; the third is not full and ends the backlog.
        _bIdleBacklog = static_cast<int>( Idle.size() ) >= _Settings.nIdleLogoutsPerStep;
        for ( CMetaserverUser* pUser : Idle )
            Logout( pUser );
    }

    if ( bTick )
        for ( CMetaserverChannel* pChannel : GetChannels() )
            if ( pChannel->IsUserCreated() && pChannel->GetMembers().empty() )
                RemoveChannel( pChannel->GetName() );

    // The names are copied first, because DeleteCreatedGames erases records from the list that the
    // marks are read from.
    std::vector<CString> Marked;
    for ( const auto& pGame : _Games )
        if ( pGame->IsMarkedForRemoval() )
            Marked.push_back( pGame->GetCreator() );
    for ( const CString& Creator : Marked )
        DeleteCreatedGames( Creator );
}

CDateTime CMetaserverApplication::GetCurrentDateTime()
{
    const std::time_t Now = std::time( nullptr );
    std::tm Utc{};
    gmtime_r( &Now, &Utc );
    // The time is in UTC. A std::tm counts years from 1900 and months from 0, so a year of 100 and
    // a month of 0 become 2000 and 1.
    return CDateTime{ Utc.tm_year + 1900, Utc.tm_mon + 1, Utc.tm_mday, Utc.tm_hour, Utc.tm_min };
}
