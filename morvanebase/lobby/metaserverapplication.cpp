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
#include "lobby/usercommands.h"
#include "foundation/utf8.h"
#include "network/netendpoint.h"
#include "network/server.h"

namespace
{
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
    _pWriter = std::make_unique<CLobbyWriter>( nullptr, _Database );
    _fLastTick = _Clock();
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
        _pWriter = std::make_unique<CLobbyWriter>( std::move( _pWriterDatabase ), _Database );
        _pWriter->Start( ToUtf8( DatabaseName ).c_str() );
    }
    try
    {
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
    if ( _DecoyHash.empty() )
        _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
    // Game passwords that an older server kept in the clear are hashed.
    try
    {
        const std::vector<std::pair<int, CString>> Clear = _Store.GetClearGamePasswords();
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
    _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
}

void CMetaserverApplication::AttachSession( CSession& Session )
{
    _pSession = &Session;
    SetID( METASERVER_APPLICATION_ID, Session.GetName() );
    Session.AddListener( this );
}

void CMetaserverApplication::CheckLogin( const CString& Name, const CString& Password, uint32_t nAddress,
                                         uint16_t nPort, int nClientId, TLoginAnswer OnResult )
{
    // No account has such a name: the same answer as a wrong password.
    if ( Name.IsEmpty() || Name.GetLength() > LOBBY_MAX_NAME_LENGTH || Password.GetLength() > LOBBY_MAX_PASSWORD_LENGTH )
    {
        OnResult( *this, LOGIN_BAD_PASSWORD, 0 );
        return;
    }
    if ( !MayTryLogin( nClientId, nAddress, _Clock() ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many wrong logins; refused a login of " << Name << " from "
                                      << Peer( nAddress, nPort ) << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    if ( _nPendingLogins >= _Settings.nMaxPendingLogins ||
         _PendingByConnection[ nClientId ] >= _Settings.nMaxPendingLoginsPerConnection ||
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
        Row = _Store.FindLogin( Name );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Executing exception: " << Exception.GetDescription() << std::endl;
        OnResult( *this, LOGIN_ERROR, 0 );
        return;
    }
    ++_nPendingLogins;
    ++_PendingByConnection[ nClientId ];
    ++_PendingByAddress[ nAddress ];
    // A connection with a check under way takes its next turn when that one
    // is answered.
    std::deque<CPendingLogin>& Queue = _LoginQueues[ nClientId ];
    if ( Queue.empty() && !_CheckingConnections.count( nClientId ) )
        _LoginTurns.push_back( nClientId );
    Queue.push_back( CPendingLogin{ Name, Password, nAddress, nPort, nClientId, std::move( OnResult ), Row } );
    StartLoginChecks();
}

void CMetaserverApplication::CheckTicketLogin( const CString& Name, const CString& Ticket, uint32_t nAddress,
                                               uint16_t nPort, int nClientId, TLoginAnswer OnResult )
{
    if ( Name.IsEmpty() || Name.GetLength() > LOBBY_MAX_NAME_LENGTH || Ticket.IsEmpty() ||
         Ticket.GetLength() > LOBBY_MAX_PASSWORD_LENGTH )
    {
        OnResult( *this, LOGIN_BAD_PASSWORD, 0 );
        return;
    }
    std::optional<CLoginRow> Row;
    bool bMatch = false;
    try
    {
        Row = _Store.FindLogin( Name );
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
    sodium_memzero( Text.data(), Text.size() );
    const std::string Digest = TicketDigest( Ticket );
    _Tickets[ Name ] = CTicket{ Digest, nClientId };
    _pWriter->Post( [ Name, Digest ]( CLobbyStore& Store ) { Store.SetTicket( Name, Digest ); } );
    return Ticket;
}

bool CMetaserverApplication::MatchesTicket( const CString& Name, const CString& Ticket )
{
    std::string Wanted;
    auto Found = _Tickets.find( Name );
    if ( Found != _Tickets.end() && Found->second.fExpires > 0.0 && _Clock() >= Found->second.fExpires )
        EndTicket( Name );
    else if ( Found != _Tickets.end() )
        Wanted = Found->second.Digest;
    else
    {
        // Issued before this server started, or by another server of the
        // same database. A ticket that died here is known here (its
        // deletion may not have reached the database yet).
        std::optional<std::string> Stored = _Store.GetTicket( Name );
        if ( !Stored )
            return false;
        Wanted = *Stored;
    }
    if ( Wanted.empty() )
        return false;
    const std::string Given = TicketDigest( Ticket );
    return Given.size() == Wanted.size() && sodium_memcmp( Given.data(), Wanted.data(), Given.size() ) == 0;
}

void CMetaserverApplication::ExpireTickets( double fNow )
{
    std::vector<CString> Expired;
    for ( const auto& [ Name, Ticket ] : _Tickets )
        if ( Ticket.fExpires > 0.0 && fNow >= Ticket.fExpires )
            Expired.push_back( Name );
    for ( const CString& Name : Expired )
        EndTicket( Name );
}

void CMetaserverApplication::EndTicket( const CString& Name )
{
    // Kept as dead: the database's copy goes a moment later.
    _Tickets[ Name ] = CTicket{};
    _pWriter->Post( [ Name ]( CLobbyStore& Store ) { Store.DeleteTicket( Name ); } );
}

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
    auto Found = _LoginFailuresByConnection.find( nClientId );
    if ( Found != _LoginFailuresByConnection.end() && fNow < Found->second.fNext )
        return false;
    return IsDue( _LoginFailuresByAddress, nAddress, fNow );
}

void CMetaserverApplication::CountLoginFailure( int nClientId, uint32_t nAddress, double fNow )
{
    CountFailure( _LoginFailuresByConnection[ nClientId ], _Settings.nFreeLoginFailures, fNow );
    CountFailure( _LoginFailuresByAddress[ nAddress ], _Settings.nFreeAddressFailures, fNow );
}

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
    auto Forget = []( auto& Map, double fBefore ) {
        for ( auto It = Map.begin(); It != Map.end(); )
            It = It->second.fLast < fBefore ? Map.erase( It ) : std::next( It );
    };
    const double fBefore = fNow - FAILURES_KEPT_SECONDS;
    Forget( _LoginFailuresByConnection, fBefore );
    Forget( _LoginFailuresByAddress, fBefore );
    Forget( _PasswordTriesByAccount, fBefore );
    Forget( _PasswordTriesByAddress, fBefore );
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
        CPendingLogin Login = std::move( Queue.front() );
        Queue.pop_front();
        // The connection's next login takes its turn once this one is
        // answered, behind whoever came meanwhile.
        if ( Queue.empty() )
            _LoginQueues.erase( nClientId );
        if ( !Login.Account && _DecoyHash.empty() )
            _DecoyHash = HashPassword( CString( "decoy" ), _PasswordStrength );
        const std::string Hash = Login.Account ? Login.Account->PasswordHash : _DecoyHash;
        ++_nChecking;
        _CheckingConnections.insert( nClientId );
        auto pLogin = std::make_shared<CPendingLogin>( std::move( Login ) );
        _PasswordWorker.Verify( Hash, pLogin->Password, [ this, pLogin ]( bool bMatch ) {
            --_nChecking;
            --_nPendingLogins;
            if ( --_PendingByConnection[ pLogin->nClientId ] <= 0 )
                _PendingByConnection.erase( pLogin->nClientId );
            if ( --_PendingByAddress[ pLogin->nAddress ] <= 0 )
                _PendingByAddress.erase( pLogin->nAddress );
            _CheckingConnections.erase( pLogin->nClientId );
            if ( _LoginQueues.count( pLogin->nClientId ) )
                _LoginTurns.push_back( pLogin->nClientId );
            FinishLogin( *pLogin, bMatch );
            StartLoginChecks();
        } );
    }
}

bool CMetaserverApplication::IsConnectionOpen( int nClientId, uint32_t nAddress, uint16_t nPort ) const
{
    if ( !_pSession || !_pSession->GetServer() || _pSession->GetSessionType() != SESSION_TYPE_LOBBY_SERVER )
        return true;
    CClientAddress Record{};
    return _pSession->GetServer()->GetClientRecord( nClientId, Record ) && Record._nAddress == nAddress &&
           Record._nPort == nPort;
}

void CMetaserverApplication::FinishLogin( const CPendingLogin& Login, bool bMatch )
{
    const std::string From = Peer( Login.nAddress, Login.nPort );
    if ( !IsConnectionOpen( Login.nClientId, Login.nAddress, Login.nPort ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped the login of " << Login.Name << " from " << From
                                      << ": its connection closed" << std::endl;
        return;
    }
    // An unknown name and a wrong password get the same answer; a ban is
    // told only to who knows the password.
    if ( !Login.Account || !bMatch )
    {
        if ( !Login.bTicket )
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
    _LoginFailuresByConnection.erase( Login.nClientId );
    const CString Name = Account.Name;
    _pWriter->Post( [ Name ]( CLobbyStore& Store ) { Store.SetPresent( Name, true ); } );
    auto pUser = std::make_unique<CMetaserverUser>( Name, Account.nId, Login.nAddress, Login.nPort );
    pUser->SetAdministrator( Account.bAdministrator );
    pUser->SetClientId( Login.nClientId );
    AddUser( std::move( pUser ) );
    if ( Login.bTicket )
    {
        auto Found = _Tickets.find( Name );
        if ( Found != _Tickets.end() )
        {
            Found->second.nClientId = Login.nClientId;
            Found->second.fExpires = 0.0;
        }
        else
            _Tickets[ Name ] = CTicket{ TicketDigest( Login.Password ), Login.nClientId };
    }
    MORVANE_LOG( LOG_METASERVER ) << "User " << Name << " logged in from " << From
                                  << ( Login.bTicket ? " with a ticket" : "" ) << std::endl;
    if ( _pConsole )
        *_pConsole << "User " << Name << " logged in." << std::endl;
    Login.OnResult( *this, LOGIN_OK, Account.nId );
}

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

void CMetaserverApplication::QueueRequest( std::unique_ptr<CCommandPacket> pPacket )
{
    const int nClientId = pPacket->GetSenderId();
    if ( _nWaiting >= _Settings.nMaxWaitingRequests )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many waiting requests; dropped one from "
                                      << Peer( pPacket->GetSenderAddress(), pPacket->GetSenderPort() ) << std::endl;
        return;
    }
    std::deque<std::unique_ptr<CCommandPacket>>& Queue = _Waiting[ nClientId ];
    if ( static_cast<int>( Queue.size() ) >= _Settings.nMaxWaitingPerConnection )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many waiting requests of one connection; dropped one from "
                                      << Peer( pPacket->GetSenderAddress(), pPacket->GetSenderPort() ) << std::endl;
        return;
    }
    if ( Queue.empty() )
        _WaitingTurns.push_back( nClientId );
    Queue.push_back( std::move( pPacket ) );
    ++_nWaiting;
}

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
    // A request may have come in pieces (a lobby game's stored copy).
    const CBlob* pData = Packet.GetData();
    std::unique_ptr<COrder> pCommand( pData ? ReadCommandFromBytes( pData->GetData(), pData->GetSize(),
                                                                    Packet.GetSessionName(), nullptr, nullptr,
                                                                    MAX_LOBBY_PIECED_COMMAND_SIZE )
                                            : nullptr );
    if ( pCommand )
    {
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
    if ( !IsLobbyRequest( pCommand->GetType() ) || !dynamic_cast<CMetaserverCommand*>( pCommand.get() ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped a command of type " << pCommand->GetType() << " from client "
                                      << Packet.GetSenderId() << ": clients send requests only" << std::endl;
        return;
    }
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

int CMetaserverApplication::Step()
{
    int nWork = 0;
    if ( _pSession )
    {
        _pSession->Update();
        RunDroppedConnections();
        if ( CServer* pServer = _pSession->GetServer() )
            pServer->SetPeerLimits( _Settings.nMaxConnectionsPerAddress, _Settings.fAdmissionSeconds );
        if ( _pSession->HasIncomingCommands() )
            for ( auto& pPacket : _pSession->TakeIncomingCommands() )
                QueueRequest( std::move( pPacket ) );
    }
    for ( int nRun = 0; nRun < _Settings.nRequestsPerStep && _nWaiting > 0; ++nRun, ++nWork )
        if ( std::unique_ptr<CCommandPacket> pPacket = NextRequest() )
            ExecuteRequest( *pPacket );
    // A bounded number of answers per step, so that a crowd of logins
    // finishing together does not keep the network unserviced.
    nWork += _PasswordWorker.TakeFinished( _Settings.nRequestsPerStep );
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
    while ( !bStop.load() )
        if ( Step() == 0 )
            Rest( _nPendingLogins > 0 || _nWaiting > 0 ? 1 : 50 );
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

void CMetaserverApplication::RunDroppedConnections()
{
    // Those marked before the update that just sent their last words.
    for ( int nId : _DropNow )
        _pSession->KickClient( nId );
    _DropNow.swap( _DropNext );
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
    std::vector<int> Lost;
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
            // A connection that had moved its user on (a game took its
            // login over) or never logged in.
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Connection of " << Peer( Connection._nAddress, Connection._nPort )
                                                << " closed" << std::endl;
            continue;
        }
        Logout( pUser, LOGOUT_CONNECTION_LOST );
    }
}

void CMetaserverApplication::OnClientJoined( int nClientId )
{
    CClientAddress Record{};
    if ( !_pSession->GetServer() || !_pSession->GetServer()->GetClientRecord( nClientId, Record ) )
        return;
    const std::int64_t nAddress = Record._nAddress;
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
    int nSameAddress = 0;
    for ( const auto& Entry : _Connections )
        if ( Entry.second.nAddress == uint32_t( nAddress ) )
            ++nSameAddress;
    if ( nSameAddress >= _Settings.nMaxConnectionsPerAddress )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Too many connections from one address; dropped "
                                      << Peer( Record._nAddress, Record._nPort ) << std::endl;
        _pSession->KickClient( nClientId );
        return;
    }
    _Connections[ nClientId ] = CConnection{ uint32_t( nAddress ), _Clock() };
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
    std::unordered_set<int> LoggedIn;
    for ( const auto& pUser : _Users )
        LoggedIn.insert( pUser->GetClientId() );
    std::vector<int> Strangers;
    for ( const auto& Entry : _Connections )
        if ( fNow - Entry.second.fJoined >= _Settings.fLoginGraceSeconds && !LoggedIn.count( Entry.first ) )
            Strangers.push_back( Entry.first );
    if ( fNow - _fLastForget > 10.0 )
    {
        _fLastForget = fNow;
        ForgetOldFailures( fNow );
        ExpireTickets( fNow );
    }
    for ( int nId : Strangers )
    {
        CClientAddress Record{};
        if ( _pSession->GetServer() )
            _pSession->GetServer()->GetClientRecord( nId, Record );
        MORVANE_LOG( LOG_METASERVER ) << "Dropped " << Peer( Record._nAddress, Record._nPort )
                                      << ": it never logged in" << std::endl;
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
    return ( std::uint64_t( nAddress ) << 16 ) | nPort;
}
}

CMetaserverUser* CMetaserverApplication::AddUser( std::unique_ptr<CMetaserverUser> pUser )
{
    // One connection speaks for one user: a login of somebody else on it
    // logs the user it had out.
    CMetaserverUser* pOnConnection = FindUserByConnection( pUser->GetAddress(), pUser->GetPort() );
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
            MORVANE_LOG( LOG_METASERVER ) << "User " << pExisting->GetName() << " logged in elsewhere; closed "
                                          << Peer( pExisting->GetAddress(), pExisting->GetPort() ) << std::endl;
            PostLobbyReply( _pSession->GetName(), new CNotConnected( 0, 0, NOTCONNECTED_ELSEWHERE ),
                            pExisting->GetAddress(), pExisting->GetPort() );
            DropConnectionSoon( pExisting->GetClientId() );
        }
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

void CMetaserverApplication::Logout( CMetaserverUser* pUser, ELogoutReason eReason )
{
    if ( !pUser )
        return;
    auto Found = std::find_if( _Users.begin(), _Users.end(), [ & ]( const auto& p ) { return p.get() == pUser; } );
    if ( Found == _Users.end() )
        return;
    const CString Name = pUser->GetName();
    _pWriter->Post( [ Name ]( CLobbyStore& Store ) { Store.SetPresent( Name, false ); } );
    if ( eReason == LOGOUT_CONNECTION_LOST )
    {
        auto Ticket = _Tickets.find( Name );
        if ( Ticket != _Tickets.end() && !Ticket->second.Digest.empty() )
            Ticket->second.fExpires = _Clock() + _Settings.fTicketGraceSeconds;
    }
    else if ( eReason != LOGOUT_SHUTDOWN )
        EndTicket( Name );
    MORVANE_LOG( LOG_METASERVER ) << "User " << Name << " " << ReasonText( eReason ) << " ("
                                  << Peer( pUser->GetAddress(), pUser->GetPort() ) << ")" << std::endl;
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
    if ( OnConnection != _UsersByConnection.end() && OnConnection->second == pUser )
        _UsersByConnection.erase( OnConnection );
    _Users.erase( Found );
}

void CMetaserverApplication::LogoutById( int nId )
{
    Logout( FindUserById( nId ) );
}

void CMetaserverApplication::LogoutAll()
{
    while ( !_Users.empty() )
        Logout( _Users.back().get(), LOGOUT_SHUTDOWN );
    _pWriter->Flush();
}

void CMetaserverApplication::OnConnectionLost( uint32_t nAddress, uint16_t nPort )
{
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

std::unique_ptr<CMetaserverChannel> CMetaserverApplication::RemoveChannel( const CString& Name )
{
    for ( auto It = _Channels.rbegin(); It != _Channels.rend(); ++It )
    {
        if ( ( *It )->GetName() != Name )
            continue;
        std::unique_ptr<CMetaserverChannel> pChannel = std::move( *It );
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
        std::vector<CMetaserverUser*> Idle;
        for ( const auto& pUser : _Users )
        {
            if ( static_cast<int>( Idle.size() ) >= _Settings.nIdleLogoutsPerStep )
                break;
            if ( pUser->GetIdleTime() > LOBBY_IDLE_LOGOUT_SECONDS )
                Idle.push_back( pUser.get() );
        }
        _bIdleBacklog = static_cast<int>( Idle.size() ) >= _Settings.nIdleLogoutsPerStep;
        for ( CMetaserverUser* pUser : Idle )
            Logout( pUser, LOGOUT_IDLE );
    }

    if ( bTick )
        for ( CMetaserverChannel* pChannel : GetChannels() )
            if ( pChannel->IsUserCreated() && pChannel->GetMembers().empty() )
                RemoveChannel( pChannel->GetName() );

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
    return CDateTime{ Utc.tm_year + 1900, Utc.tm_mon + 1, Utc.tm_mday, Utc.tm_hour, Utc.tm_min };
}
