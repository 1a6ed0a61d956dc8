#include "lobby/metaserverapplication.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "lobby/database.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyoutbox.h"

namespace
{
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
      _nUserChannels( 0 )
{
    SetDatabase( &_Database );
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
    return true;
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

CMetaserverUser* CMetaserverApplication::AddUser( std::unique_ptr<CMetaserverUser> pUser )
{
    if ( CMetaserverUser* pExisting = FindUser( pUser->GetName() ) )
    {
        // The newest login wins: replies go to the connection the user uses
        // now. The password was checked against the account already.
        pExisting->TakeOver( *pUser );
        return pExisting;
    }
    CMetaserverUser* pAdded = pUser.get();
    _UsersByName[ pAdded->GetName() ] = pAdded;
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
    for ( const auto& pUser : _Users )
        if ( pUser->IsConnection( nAddress, nPort ) )
            return pUser.get();
    return nullptr;
}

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
    _Users.erase( Found );
}

void CMetaserverApplication::LogoutById( int nId )
{
    Logout( FindUserById( nId ) );
}

void CMetaserverApplication::LogoutAll()
{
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
    if ( fElapsed > 1.0 )
    {
        _fLastTick = fNow;
        const int nSeconds = static_cast<int>( fElapsed );
        std::vector<CMetaserverUser*> Idle;
        for ( const auto& pUser : _Users )
        {
            pUser->SetIdleTime( pUser->GetIdleTime() + nSeconds );
            if ( pUser->GetIdleTime() > LOBBY_IDLE_LOGOUT_SECONDS )
                Idle.push_back( pUser.get() );
        }
        for ( CMetaserverUser* pUser : Idle )
            Logout( pUser );
        for ( CMetaserverChannel* pChannel : GetChannels() )
            if ( pChannel->IsUserCreated() && pChannel->GetMembers().empty() )
                RemoveChannel( pChannel->GetName() );
    }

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
