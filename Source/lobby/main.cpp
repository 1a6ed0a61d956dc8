// palandry_lobby: the lobby server. It listens for lobby clients on the
// lobby port, keeps its accounts, games and ladder in a database and runs
// until SIGINT or SIGTERM, when it logs everyone out and closes the
// database.
//
//   palandry_lobby [--database sqlite:FILE | --database postgresql]
//                  [--bind ADDRESS] [--port N] [--max-peers N]
//                  [--key FILE] [--channels FILE] [--motd FILE]
//                  [--password-strength interactive|moderate|minimum]
//                  [--password-checks N]
//                  [--version NAME] [--create-schema] [--log FILE]
//                  [--log-size MEGABYTES] [LIMITS]
//   palandry_lobby [--database ...] --add-account NAME [--type TYPE]
//
// Without --bind the server listens on every address of the machine (so
// that a friend's game reaches it); --bind 127.0.0.1 keeps it to this
// machine. Its long-term key pair (the one its clients remember) is kept in
// --key (lobby.key unless given), made at the first start, readable by its
// owner only. The limits of what one address or connection may take are
// options too (the usage text lists them with their defaults).
//
// PostgreSQL is reached through libpq's own environment (PGHOST, PGUSER,
// PGDATABASE, PGSERVICE, ~/.pgpass) and service files; no password is ever
// given on the command line. --add-account reads the new account's password
// from the first line of standard input; name and password are UTF-8.
//
// The server's log lines go to its standard output and to the log file
// (metaserver.log unless --log names another), each line flushed and
// stamped with the time; what is not printable in them is escaped. The file
// is bounded: past --log-size megabytes it moves to FILE.1 (the older ones
// to .2 and .3) and a new one starts. Lines of one kind (from one place of
// the server, whatever names they carry) repeated many times within a
// minute (a flood's refusals) are written a few times, and then their count
// once the minute is over.

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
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

#include <unistd.h>

#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/utf8.h"
#include "foundation/session.h"
#include "foundation/version.h"
#include "lobby/chatcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbystore.h"
#include "lobby/logtext.h"
#include "lobby/metaserverapplication.h"
#include "lobby/metaservercommand.h"
#include "lobby/passwordhash.h"
#include "lobbydatabase/postgresdatabase.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "network/metaserver.h"
#include "network/netendpoint.h"
#include "network/securechannel.h"
#include "network/session.h"
#include "network/wireformat.h"

namespace
{
std::atomic<bool> s_bStop{ false };

void OnSignal( int )
{
    s_bStop = true;
}

// The limits that are options: the flag, what it bounds, and the setting.
struct CLimitOption
{
    const char* pFlag;
    const char* pMeaning;
    int CMetaserverSettings::*pInt;
    double CMetaserverSettings::*pDouble;
};
const CLimitOption LIMIT_OPTIONS[] = {
    { "--max-per-address", "connections from one address", &CMetaserverSettings::nMaxConnectionsPerAddress, nullptr },
    { "--admission-seconds", "seconds a connection may take to ask for admission", nullptr,
      &CMetaserverSettings::fAdmissionSeconds },
    { "--login-seconds", "seconds a connection may stay without logging in", nullptr,
      &CMetaserverSettings::fLoginGraceSeconds },
    { "--logins-per-address", "password checks waiting for one address", &CMetaserverSettings::nMaxPendingLoginsPerAddress,
      nullptr },
    { "--logins-per-connection", "password checks waiting for one connection",
      &CMetaserverSettings::nMaxPendingLoginsPerConnection, nullptr },
    { "--free-failures-per-address", "wrong logins from one address before each next waits",
      &CMetaserverSettings::nFreeAddressFailures, nullptr },
    { "--free-failures-per-connection", "wrong logins on one connection before each next waits",
      &CMetaserverSettings::nFreeLoginFailures, nullptr },
    { "--requests-per-connection", "requests of one connection that may wait",
      &CMetaserverSettings::nMaxWaitingPerConnection, nullptr },
    { "--chat-burst", "chat lines a user may send at once", nullptr, &CMetaserverSettings::fChatBurst },
    { "--chat-per-second", "chat lines a user may send per second after that", nullptr,
      &CMetaserverSettings::fChatPerSecond },
};

struct COptions
{
    std::string Database = "sqlite:metaserver.db";
    std::string Bind;
    int nPort = LOBBY_SERVER_PORT;
    int nMaxPeers = MAX_NETWORK_PEERS;
    std::string Key = "lobby.key";
    // Of the processes that share a database (0: made of the machine's
    // name and the port).
    long long nServerNumber = 0;
    CMetaserverSettings Limits;
    std::string Channels = "channels.txt";
    std::string Motd = "motd.txt";
    std::string Strength = "interactive";
    std::string Version = "Palandry v1.00";
    std::string Log = "metaserver.log";
    int nLogMegabytes = 20;
    bool bCreateSchema = false;
    std::optional<std::string> AddAccount;
    std::string AccountType = USER_TYPE_NORMAL;
};

int Usage( const char* pProgram )
{
    std::cerr << "usage: " << pProgram
              << " [--database sqlite:FILE|postgresql] [--bind ADDRESS] [--port N] [--max-peers N]\n"
                 "       [--key FILE] [--server-number N] [--channels FILE] [--motd FILE]\n"
                 "       [--password-strength interactive|moderate|minimum] [--password-checks N]\n"
                 "       [--version NAME] [--create-schema] [--log FILE] [--log-size MEGABYTES]\n"
                 "       [--add-account NAME [--type normal|admin|ostrell]]\n"
                 "limits (default):\n";
    const CMetaserverSettings Defaults;
    for ( const CLimitOption& Option : LIMIT_OPTIONS )
        std::cerr << "       " << Option.pFlag << " N: " << Option.pMeaning << " ("
                  << ( Option.pInt ? double( Defaults.*Option.pInt ) : Defaults.*Option.pDouble ) << ")\n";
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

bool ParseDecimal( const char* pText, double fLow, double fHigh, double& fValue )
{
    char* pEnd = nullptr;
    const double fRead = std::strtod( pText, &pEnd );
    if ( !pEnd || *pEnd || !( fRead >= fLow && fRead <= fHigh ) )
        return false;
    fValue = fRead;
    return true;
}

// A limit option; false when the flag is none, or the value is not a number
// in its range.
bool ParseLimit( const std::string& Flag, const char* pValue, CMetaserverSettings& Limits, bool& bKnown )
{
    for ( const CLimitOption& Option : LIMIT_OPTIONS )
    {
        if ( Flag != Option.pFlag )
            continue;
        bKnown = true;
        if ( Option.pInt )
            return ParseNumber( pValue, 1, 1000000, Limits.*Option.pInt );
        return ParseDecimal( pValue, 0.001, 1000000.0, Limits.*Option.pDouble );
    }
    bKnown = false;
    return false;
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
        else if ( Name == "--key" )
            Options.Key = pValue;
        else if ( Name == "--server-number" )
        {
            int nNumber = 0;
            if ( !ParseNumber( pValue, 1, 2000000000, nNumber ) )
                return std::nullopt;
            Options.nServerNumber = nNumber;
        }
        else if ( Name == "--password-checks" )
        {
            if ( !ParseNumber( pValue, 1, 256, Options.Limits.nParallelLoginChecks ) )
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
        else if ( Name == "--log-size" )
        {
            if ( !ParseNumber( pValue, 1, 100000, Options.nLogMegabytes ) )
                return std::nullopt;
        }
        else
        {
            bool bKnown = false;
            if ( !ParseLimit( Name, pValue, Options.Limits, bKnown ) )
                return std::nullopt;
        }
    }
    return Options;
}

// The server's logger: its own lines (the lobby's and the engine's
// release lines, and who the network refused) to the console and the log
// file, one whole line at a time from any thread, each with the time.
class CServerLogger : public CLogger
{
public:
    // bConsole: the lines go to standard output too.
    CServerLogger( const std::string& FileName, long long nMaxBytes, bool bConsole = true )
        : _FileName( FileName ), _nMaxBytes( nMaxBytes ), _bConsole( bConsole ), _File( FileName, std::ios::app )
    {
        std::error_code Error;
        _nBytes = _File.is_open() ? static_cast<long long>( std::filesystem::file_size( FileName, Error ) ) : 0;
        if ( Error )
            _nBytes = 0;
    }
    ~CServerLogger() override
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        Summarise( std::time( nullptr ), true );
    }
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
        // Names and commands from outside are in the line: nothing of them
        // may end it or forge another.
        Line = PrintableText( Line );
        const std::time_t Now = std::time( nullptr );
        std::lock_guard<std::mutex> Lock( _Mutex );
        Summarise( Now, false );
        // Lines of one kind come from one place of the code, whatever names
        // and addresses they carry.
        CRepeats& Repeats = _Repeats[ ToUtf8( SourceFile ) + ":" + std::to_string( nLine ) ];
        if ( ++Repeats.nCount > LINES_OF_A_KIND )
        {
            if ( Repeats.nCount == LINES_OF_A_KIND + 1 )
                Repeats.Example = Line;
            return;
        }
        Write( Now, Line );
    }

private:
    // Lines of one kind written in full per minute; the rest are counted.
    static constexpr int LINES_OF_A_KIND = 20;
    struct CRepeats
    {
        int nCount = 0;
        std::string Example;
    };

    static bool IsRefusal( const CString& Text )
    {
        const std::string Line = ToUtf8( Text );
        return Line.rfind( "Refused", 0 ) == 0 || Line.rfind( "Dropped a connection", 0 ) == 0;
    }
    // Once a minute: how many lines of each flooded kind were left out.
    void Summarise( std::time_t Now, bool bAll )
    {
        if ( !bAll && Now - _Window < 60 )
            return;
        for ( const auto& [ Kind, Repeats ] : _Repeats )
            if ( Repeats.nCount > LINES_OF_A_KIND )
                Write( Now, std::to_string( Repeats.nCount - LINES_OF_A_KIND ) + " more lines like this one in the last minute: " +
                                Repeats.Example );
        _Repeats.clear();
        _Window = Now;
    }
    void Write( std::time_t Now, const std::string& Line )
    {
        std::tm Utc{};
        gmtime_r( &Now, &Utc );
        char Stamp[ 32 ];
        std::strftime( Stamp, sizeof( Stamp ), "%Y-%m-%d %H:%M:%S ", &Utc );
        if ( _bConsole )
            std::cout << Stamp << Line << std::endl;
        _File << Stamp << Line << std::endl;
        _nBytes += static_cast<long long>( std::strlen( Stamp ) + Line.size() + 1 );
        if ( _nBytes > _nMaxBytes )
            Rotate();
    }
    void Rotate()
    {
        _File.close();
        std::error_code Error;
        for ( int n = 2; n >= 1; --n )
            std::filesystem::rename( _FileName + "." + std::to_string( n ), _FileName + "." + std::to_string( n + 1 ),
                                     Error );
        std::filesystem::rename( _FileName, _FileName + ".1", Error );
        _File.open( _FileName, std::ios::trunc );
        _nBytes = 0;
    }

    std::mutex _Mutex;
    std::string _FileName;
    long long _nMaxBytes;
    bool _bConsole;
    long long _nBytes = 0;
    std::ofstream _File;
    std::map<std::string, CRepeats> _Repeats;
    std::time_t _Window = std::time( nullptr );
};

// The process's number among those of its database: given, or made of the
// machine's name, the address it listens on and the port, which differ
// between the processes.
std::int64_t ServerNumber( const COptions& Options )
{
    if ( Options.nServerNumber > 0 )
        return Options.nServerNumber;
    char Host[ 256 ] = {};
    ::gethostname( Host, sizeof( Host ) - 1 );
    const std::string Text = std::string( Host ) + ":" + Options.Bind + ":" + std::to_string( Options.nPort );
    std::uint64_t nHash = 1469598103934665603ull;
    for ( unsigned char c : Text )
        nHash = ( nHash ^ c ) * 1099511628211ull;
    return static_cast<std::int64_t>( nHash & 0x3fffffffffffull ) + 1;
}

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
    if ( !Database.HasSchema() )
    {
        std::cerr << "The database has no lobby tables yet: create them first with --create-schema." << std::endl;
        return 1;
    }
    CLobbyStore Store( Database );
    if ( Store.FindLogin( Name ) )
    {
        std::cerr << "An account named " << *Options.AddAccount << " exists already." << std::endl;
        return 1;
    }
    if ( Password.size() < size_t( LOBBY_MIN_PASSWORD_LENGTH ) )
    {
        std::cerr << "A password has at least " << LOBBY_MIN_PASSWORD_LENGTH << " characters." << std::endl;
        return 2;
    }
    Store.AddAccount( Name, HashPassword( FromUtf8( Password.data(), Password.size() ), Strength ),
                      CString( Type.c_str() ) );
    std::fill( Password.begin(), Password.end(), '\0' );
    std::cout << "Account " << *Options.AddAccount << " added." << std::endl;
    MORVANE_LOG( LOG_METASERVER ) << "Added the account " << Name << " (" << Type << ")" << std::endl;
    return 0;
}

// A database without the lobby's tables is refused with a clear message;
// one of an older server gets the tables it lacks.
int CheckSchema( CSqlDatabase& Database )
{
    if ( !Database.Connect( CString( "metaserver" ) ) )
    {
        std::cout << "Database connection Failed! Exiting." << std::endl;
        MORVANE_LOG( LOG_METASERVER ) << "The database connection failed" << std::endl;
        std::this_thread::sleep_for( std::chrono::milliseconds( 2000 ) );
        return 1;
    }
    const bool bSchema = Database.HasSchema();
    if ( bSchema )
        Database.CreateSchema();
    Database.Close();
    if ( !bSchema )
    {
        std::cerr << "The database has no lobby tables yet: start the server once with --create-schema." << std::endl;
        MORVANE_LOG( LOG_METASERVER ) << "The database has no lobby tables; start with --create-schema" << std::endl;
        return 1;
    }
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
    MORVANE_LOG( LOG_METASERVER ) << "palandry_lobby " << Options.Version << " starting with the database "
                                  << Options.Database << std::endl;
    CChannelList Channels;
    const int nChannelErrors = Channels.ReadFile( CString( Options.Channels.c_str() ) );
    if ( nChannelErrors > 0 )
        std::cerr << Options.Channels << ": " << nChannelErrors << " reading errors" << std::endl;
    const CString Motd = CMetaserverApplication::ReadMotd( CString( Options.Motd.c_str() ) );

    // The key its clients remember: made at the first start.
    std::string KeyError;
    const std::optional<CServerIdentity> Identity = CServerIdentity::LoadOrCreate( Options.Key, KeyError );
    if ( !Identity )
    {
        std::cerr << "Cannot use the key file: " << KeyError << "." << std::endl;
        return 1;
    }
    MORVANE_LOG( LOG_METASERVER ) << "The lobby's key (" << Options.Key
                                  << "): " << ServerKeyToText( Identity->GetPublicKey() ) << std::endl;

    // One connection more than served: through it a connection past the
    // limit is told that the lobby is full.
    const int nPeers = std::min( Options.nMaxPeers, MAX_NETWORK_PEERS - 1 );
    MORVANE_LOG( LOG_METASERVER ) << "Serving at most " << nPeers << " connections (ENet serves no more than "
                                  << MAX_NETWORK_PEERS << ", one of them kept to refuse the next), "
                                  << Options.Limits.nMaxConnectionsPerAddress << " from one address" << std::endl;
    // The listener binds every address for "localhost"; an operator who
    // names localhost means this machine only.
    const std::string Bind = Options.Bind == "localhost" ? "127.0.0.1" : Options.Bind;
    const std::string Where = Bind.empty() ? "every address (0.0.0.0)" : Bind;
    CSession Session( CString( METASERVER_SESSION_NAME ), CString( Bind.empty() ? "localhost" : Bind.c_str() ),
                      SESSION_MODE_LOBBY_LISTENER, Options.nPort, nPeers + 1, 0, 0,
                      CVersion( CString( Options.Version.c_str() ) ) );
    if ( Session.GetState() == SESSION_FAILED )
    {
        std::cerr << "Cannot listen on " << Where << " port " << Options.nPort << std::endl;
        return 1;
    }
    if ( auto* pListener = dynamic_cast<CMetaServer*>( Session.GetServer() ) )
        pListener->SetIdentity( *Identity );

    CSessionOutbox Outbox{ CString( METASERVER_SESSION_NAME ) };
    CMetaserverApplication Application( Channels, Database, Outbox, Motd );
    // Everything goes through the logger, which writes the console too.
    Application.SetConsole( nullptr );
    Application.SetPasswordStrength( Strength );
    Application.GetSettings() = Options.Limits;
    Application.SetServerNumber( ServerNumber( Options ) );
    MORVANE_LOG( LOG_METASERVER ) << "Server number " << Application.GetServerNumber()
                                  << " among the processes of its database" << std::endl;
    Application.GetSettings().nMaxConnections = nPeers;
    // The frequent small writes go over a connection of their own.
    Application.SetWriterDatabase( MakeDatabase( Options.Database ) );
    MORVANE_LOG( LOG_METASERVER ) << Application.GetChannels().size() << " channels read from " << Options.Channels
                                  << std::endl;
    if ( !Application.Start() )
    {
        std::this_thread::sleep_for( std::chrono::milliseconds( 2000 ) );
        return 1;
    }
    Application.AttachSession( Session );
    MORVANE_LOG( LOG_METASERVER ) << "Listening on " << Where << " port " << Options.nPort << std::endl;
    Application.Run( s_bStop );
    MORVANE_LOG( LOG_METASERVER ) << "Stopping: logging everyone out" << std::endl;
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
    {
        // Adding an account answers on the console alone; its log line goes
        // to the file.
        auto pLogger = std::make_unique<CServerLogger>(
            Options->Log, static_cast<long long>( Options->nLogMegabytes ) << 20, !Options->AddAccount );
        if ( !pLogger->IsOpen() && !Options->AddAccount )
        {
            std::cerr << "Cannot write the log file " << Options->Log << "." << std::endl;
            return 1;
        }
        if ( pLogger->IsOpen() )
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
            {
                std::string Missing;
                for ( const std::string& Table : pDatabase->MissingTables() )
                    Missing += ( Missing.empty() ? "" : ", " ) + Table;
                pDatabase->CreateSchema();
                if ( !Missing.empty() )
                    MORVANE_LOG( LOG_METASERVER ) << "Created the tables that were missing: " << Missing << std::endl;
            }
            if ( Options->AddAccount )
                nResult = AddAccount( *pDatabase, *Options, *Strength );
            pDatabase->Close();
            if ( Options->AddAccount )
                return nResult;
        }
        nResult = CheckSchema( *pDatabase );
        if ( nResult == 0 )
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
