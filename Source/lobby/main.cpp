// palandry_lobby: the lobby server. It listens for lobby clients on the
// lobby port, keeps its accounts, games and ladder in a database and runs
// until SIGINT or SIGTERM, when it logs everyone out and closes the
// database.
//
//   palandry_lobby [--database sqlite:FILE | --database postgresql]
//                  [--bind ADDRESS] [--port N] [--max-peers N]
//                  [--max-per-address N] [--channels FILE] [--motd FILE]
//                  [--password-strength interactive|moderate|minimum]
//                  [--version NAME] [--create-schema] [--log FILE]
//   palandry_lobby [--database ...] --add-account NAME [--type TYPE]
//
// PostgreSQL is reached through libpq's own environment (PGHOST, PGUSER,
// PGDATABASE, PGSERVICE, ~/.pgpass) and service files; no password is ever
// given on the command line. --add-account reads the new account's password
// from the first line of standard input; name and password are UTF-8.
//
// The server's log lines go to its standard output and to the log file
// (metaserver.log unless --log names another), each line flushed.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/utf8.h"
#include "foundation/session.h"
#include "foundation/version.h"
#include "lobby/chatcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbystore.h"
#include "lobby/metaserverapplication.h"
#include "lobby/metaservercommand.h"
#include "lobby/passwordhash.h"
#include "lobbydatabase/postgresdatabase.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "network/netendpoint.h"
#include "network/session.h"
#include "network/wireformat.h"

namespace
{
std::atomic<bool> s_bStop{ false };

void OnSignal( int )
{
    s_bStop = true;
}

struct COptions
{
    std::string Database = "sqlite:metaserver.db";
    std::string Bind;
    int nPort = LOBBY_SERVER_PORT;
    int nMaxPeers = MAX_NETWORK_PEERS;
    int nMaxPerAddress = 16;
    std::string Channels = "channels.txt";
    std::string Motd = "motd.txt";
    std::string Strength = "interactive";
    std::string Version = "Palandry v1.00";
    std::string Log = "metaserver.log";
    bool bCreateSchema = false;
    std::optional<std::string> AddAccount;
    std::string AccountType = USER_TYPE_NORMAL;
};

int Usage( const char* pProgram )
{
    std::cerr << "usage: " << pProgram
              << " [--database sqlite:FILE|postgresql] [--bind ADDRESS] [--port N] [--max-peers N]\n"
                 "       [--max-per-address N] [--channels FILE] [--motd FILE]\n"
                 "       [--password-strength interactive|moderate|minimum] [--version NAME]\n"
                 "       [--create-schema] [--log FILE] [--add-account NAME [--type normal|admin|ostrell]]\n";
    return 2;
}

bool ParseNumber( const char* pText, int nLow, int nHigh, int& nValue )
{
    char* pEnd = nullptr;
    const long nRead = std::strtol( pText, &pEnd, 10 );
    if ( !pEnd || *pEnd || nRead < nLow || nRead > nHigh )
        return false;
    nValue = int( nRead );
    return true;
}

std::optional<COptions> ParseOptions( int nArgs, char** ppArgs )
{
    COptions Options;
    for ( int nArg = 1; nArg < nArgs; ++nArg )
    {
        const std::string Name = ppArgs[ nArg ];
        auto Value = [ & ]() -> const char* { return nArg + 1 < nArgs ? ppArgs[ ++nArg ] : nullptr; };
        const char* pValue = nullptr;
        if ( Name == "--create-schema" )
            Options.bCreateSchema = true;
        else if ( !( pValue = Value() ) )
            return std::nullopt;
        else if ( Name == "--database" )
            Options.Database = pValue;
        else if ( Name == "--bind" )
            Options.Bind = pValue;
        else if ( Name == "--port" )
        {
            if ( !ParseNumber( pValue, 1, 65535, Options.nPort ) )
                return std::nullopt;
        }
        else if ( Name == "--max-peers" )
        {
            if ( !ParseNumber( pValue, 1, 1000000, Options.nMaxPeers ) )
                return std::nullopt;
        }
        else if ( Name == "--max-per-address" )
        {
            if ( !ParseNumber( pValue, 1, 1000000, Options.nMaxPerAddress ) )
                return std::nullopt;
        }
        else if ( Name == "--channels" )
            Options.Channels = pValue;
        else if ( Name == "--motd" )
            Options.Motd = pValue;
        else if ( Name == "--password-strength" )
            Options.Strength = pValue;
        else if ( Name == "--version" )
            Options.Version = pValue;
        else if ( Name == "--add-account" )
            Options.AddAccount = pValue;
        else if ( Name == "--type" )
            Options.AccountType = pValue;
        else if ( Name == "--log" )
            Options.Log = pValue;
        else
            return std::nullopt;
    }
    return Options;
}

// The server's logger: its own lines (the lobby's and the engine's
// release lines, and who the network refused) to the console and the log
// file, one whole line at a time from any thread.
class CServerLogger : public CLogger
{
public:
    explicit CServerLogger( const std::string& FileName ) : _File( FileName, std::ios::app ) {}
    bool IsOpen() const { return _File.is_open(); }
    void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) override
    {
        if ( nCategory != LOG_METASERVER && nCategory != LOG_KERNEL_RELEASE && nCategory != LOG_MESSAGING_DEBUG )
            return;
        // Of the network's lines only the refusals matter to an operator.
        if ( nCategory == LOG_MESSAGING_DEBUG && !IsRefusal( Text ) )
            return;
        std::string Line = ToUtf8( FormatLogLine( nCategory, SourceFile, nLine, Text ) );
        while ( !Line.empty() && ( Line.back() == '\n' || Line.back() == '\r' ) )
            Line.pop_back();
        std::lock_guard<std::mutex> Lock( _Mutex );
        std::cout << Line << std::endl;
        _File << Line << std::endl;
    }

private:
    static bool IsRefusal( const CString& Text )
    {
        const std::string Line = ToUtf8( Text );
        return Line.rfind( "Refused", 0 ) == 0 || Line.rfind( "Dropped a connection", 0 ) == 0;
    }
    std::mutex _Mutex;
    std::ofstream _File;
};

std::unique_ptr<CSqlDatabase> MakeDatabase( const std::string& Setting )
{
    if ( Setting.rfind( "sqlite:", 0 ) == 0 && Setting.size() > 7 )
        return std::make_unique<CSqliteDatabase>( Setting.substr( 7 ) );
    if ( Setting == "postgresql" )
        return std::make_unique<CPostgresDatabase>();
    return nullptr;
}

int AddAccount( CSqlDatabase& Database, const COptions& Options, const CPasswordStrength& Strength )
{
    const std::string& Type = Options.AccountType;
    if ( Type != USER_TYPE_NORMAL && Type != USER_TYPE_ADMIN && Type != USER_TYPE_ADMINISTRATOR &&
         Type != USER_TYPE_STAFF )
    {
        std::cerr << "Unknown account type " << Type << std::endl;
        return 2;
    }
    const CString Name = FromUtf8( Options.AddAccount->data(), Options.AddAccount->size() );
    if ( Name.IsEmpty() || Name.GetLength() > LOBBY_MAX_NAME_LENGTH )
    {
        std::cerr << "An account name has 1 to " << LOBBY_MAX_NAME_LENGTH << " characters." << std::endl;
        return 2;
    }
    std::string Password;
    std::getline( std::cin, Password );
    if ( !Password.empty() && Password.back() == '\r' )
        Password.pop_back();
    if ( Password.empty() || Password.size() > size_t( LOBBY_MAX_PASSWORD_LENGTH ) )
    {
        std::cerr << "Give the password (1 to " << LOBBY_MAX_PASSWORD_LENGTH
                  << " characters) on the first line of standard input." << std::endl;
        return 2;
    }
    CLobbyStore Store( Database );
    if ( Store.FindLogin( Name ) )
    {
        std::cerr << "An account named " << *Options.AddAccount << " exists already." << std::endl;
        return 1;
    }
    Store.AddAccount( Name, HashPassword( FromUtf8( Password.data(), Password.size() ), Strength ),
                      CString( Type.c_str() ) );
    std::fill( Password.begin(), Password.end(), '\0' );
    std::cout << "Account " << *Options.AddAccount << " added." << std::endl;
    return 0;
}

int Serve( CSqlDatabase& Database, const COptions& Options, const CPasswordStrength& Strength )
{
    for ( const std::string* pFile : { &Options.Channels, &Options.Motd } )
        if ( !std::filesystem::is_regular_file( *pFile ) )
        {
            std::cerr << "Cannot read " << *pFile << ": no such file." << std::endl;
            return 1;
        }
    CChannelList Channels;
    const int nChannelErrors = Channels.ReadFile( CString( Options.Channels.c_str() ) );
    if ( nChannelErrors > 0 )
        std::cerr << Options.Channels << ": " << nChannelErrors << " reading errors" << std::endl;
    const CString Motd = CMetaserverApplication::ReadMotd( CString( Options.Motd.c_str() ) );

    const int nPeers = std::min( Options.nMaxPeers, MAX_NETWORK_PEERS );
    std::cout << "Serving at most " << nPeers << " connections (ENet serves no more than " << MAX_NETWORK_PEERS
              << "), " << Options.nMaxPerAddress << " from one address." << std::endl;
    CSession Session( CString( METASERVER_SESSION_NAME ),
                      CString( Options.Bind.empty() ? "localhost" : Options.Bind.c_str() ), SESSION_MODE_LOBBY_LISTENER,
                      Options.nPort, nPeers, 0, 0, CVersion( CString( Options.Version.c_str() ) ) );
    if ( Session.GetState() == SESSION_FAILED )
    {
        std::cerr << "Cannot listen on " << ( Options.Bind.empty() ? "every address" : Options.Bind ) << " port "
                  << Options.nPort << std::endl;
        return 1;
    }

    CSessionOutbox Outbox{ CString( METASERVER_SESSION_NAME ) };
    CMetaserverApplication Application( Channels, Database, Outbox, Motd );
    Application.SetPasswordStrength( Strength );
    Application.GetSettings().nMaxConnectionsPerAddress = Options.nMaxPerAddress;
    std::cout << "Reading channels..." << std::endl
              << Application.GetChannels().size() << " Channels Read." << std::endl;
    if ( !Application.Start() )
    {
        std::this_thread::sleep_for( std::chrono::milliseconds( 2000 ) );
        return 1;
    }
    Application.AttachSession( Session );
    std::cout << "Listening on " << ( Options.Bind.empty() ? "every address" : Options.Bind ) << " port "
              << Options.nPort << std::endl;
    Application.Run( s_bStop );
    std::cout << "Stopping: logging everyone out." << std::endl;
    Application.LogoutAll();
    return 0;
}
}

int main( int nArgs, char** ppArgs )
{
    std::optional<COptions> Options = ParseOptions( nArgs, ppArgs );
    if ( !Options )
        return Usage( ppArgs[ 0 ] );
    std::optional<CPasswordStrength> Strength = CPasswordStrength::FromName( Options->Strength );
    if ( !Strength )
        return Usage( ppArgs[ 0 ] );
    std::unique_ptr<CSqlDatabase> pDatabase = MakeDatabase( Options->Database );
    if ( !pDatabase )
        return Usage( ppArgs[ 0 ] );

    std::signal( SIGINT, OnSignal );
    std::signal( SIGTERM, OnSignal );
    if ( !Options->AddAccount && !Options->bCreateSchema )
    {
        auto pLogger = std::make_unique<CServerLogger>( Options->Log );
        if ( !pLogger->IsOpen() )
        {
            std::cerr << "Cannot write the log file " << Options->Log << "." << std::endl;
            return 1;
        }
        SetLogger( pLogger.release() );
    }
    InitIDSessions();
    CNetEndpoint::InitializeNetwork();
    RegisterCommandPrototypes();
    RegisterLobbyCommandPrototypes();

    int nResult = 0;
    try
    {
        if ( Options->bCreateSchema || Options->AddAccount )
        {
            if ( !pDatabase->Connect( CString( "metaserver" ) ) )
            {
                std::cout << "Database connection Failed! Exiting." << std::endl;
                std::this_thread::sleep_for( std::chrono::milliseconds( 2000 ) );
                return 1;
            }
            if ( Options->bCreateSchema )
                pDatabase->CreateSchema();
            if ( Options->AddAccount )
                nResult = AddAccount( *pDatabase, *Options, *Strength );
            pDatabase->Close();
            if ( Options->AddAccount )
                return nResult;
        }
        nResult = Serve( *pDatabase, *Options, *Strength );
    }
    catch ( const CException& Exception )
    {
        std::cerr << "Error: " << Exception.GetDescription() << std::endl;
        nResult = 1;
    }
    catch ( const std::exception& Exception )
    {
        std::cerr << "Error: " << Exception.what() << std::endl;
        nResult = 1;
    }
    pDatabase->Close();
    FreeCommandPrototypes();
    SetLogger( nullptr );
    return nResult;
}
