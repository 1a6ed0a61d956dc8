/*
 * Turns log statements into formatted lines and routes them to loggers by numeric category. A
 * CLogStream gathers the text of one statement, and its destructor passes the finished line to a
 * logger. CDefaultLogger forwards that line to a logger registered for the category, or failing
 * that to the debug sink, while the debug and file loggers write it out through FormatLogLine.
 * Installed loggers, registered loggers and categories live in function-local statics, so they can
 * be used during static initialisation. CFileLogger expects the category to be registered before a
 * line is logged under it.
 */
#include "foundation/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "foundation/exception.h"
#include "foundation/utf8.h"
#include "foundation/file.h"
#include "foundation/filepath.h"

// ---------------------------------------------------------------------------
// Categories

CLogCategory* CLogCategoryRegistry::Find( uint32_t nKey ) const
{
    // The backward search lets the newest category win if a key occurs twice; removing that one
    // makes the older one visible again.
    for ( auto it = _Entries.rbegin(); it != _Entries.rend(); ++it )
    {
        if ( ( *it )->GetKey() == nKey )
            return *it;
    }
    return nullptr;
}

void CLogCategoryRegistry::Add( CLogCategory* pCategory )
{
    _Entries.push_back( pCategory );
}

void CLogCategoryRegistry::Remove( CLogCategory* pCategory )
{
    _Entries.erase( std::remove( _Entries.begin(), _Entries.end(), pCategory ), _Entries.end() );
}

CLogCategoryRegistry* AccessCategories()
{
    // Never freed: categories of other modules may go away after this one.
    static CLogCategoryRegistry* s_pRegistry = new CLogCategoryRegistry;
    return s_pRegistry;
}

CLogCategory::CLogCategory( uint32_t nKey, const CString& Name )
    : _nKey( nKey )
    , _Name( Name )
{
    // The check must come before Add, or the category would find itself.
    MORVANE_ASSERT( 0 == AccessCategories()->Find( GetKey() ) );
    AccessCategories()->Add( this );
}

CLogCategory::~CLogCategory()
{
    AccessCategories()->Remove( this );
}

// The engine's categories.
static CLogCategory s_KernelDebug( LOG_KERNEL_DEBUG, "Kernel Debug" );
static CLogCategory s_KernelCoarse( LOG_KERNEL_COARSE, "Kernel Coarse" );
static CLogCategory s_KernelFine( LOG_KERNEL_FINE, "Kernel Fine" );
static CLogCategory s_KernelRelease( LOG_KERNEL_RELEASE, "Kernel Release" );
static CLogCategory s_MessagingDebug( LOG_MESSAGING_DEBUG, "Messaging debug" );
static CLogCategory s_ApplicationDebug( LOG_APPLICATION_DEBUG, "Application debug" );
static CLogCategory s_SystemDebug( LOG_SYSTEM_DEBUG, "System Debug" );
static CLogCategory s_SystemCoarse( LOG_SYSTEM_COARSE, "System Coarse" );
static CLogCategory s_SystemFine( LOG_SYSTEM_FINE, "System Fine" );
static CLogCategory s_ClockDebug( LOG_CLOCK_DEBUG, "Clock Debug" );
static CLogCategory s_ClockCoarse( LOG_CLOCK_COARSE, "Clock Coarse" );
static CLogCategory s_ClockFine( LOG_CLOCK_FINE, "Clock Fine" );
static CLogCategory s_SystemInterface( LOG_SYSTEM_INTERFACE, "System Interface" );
static CLogCategory s_Metaserver( LOG_METASERVER, "Metaserver" );

// ---------------------------------------------------------------------------
// Installed loggers

namespace
{

// A pointer with an ownership flag.
struct SOwnedLogger
{
    CLogger* pLogger = nullptr;
    bool bOwned = false;

    void Set( CLogger* pNew )
    {
        // Setting the pointer already held must not delete it, since it is stored again just
        // below.
        if ( bOwned && pLogger && pLogger != pNew )
            delete pLogger;
        pLogger = pNew;
        bOwned = pNew != nullptr;
    }
    ~SOwnedLogger() { Set( nullptr ); }
};

SOwnedLogger& AccessInstalledLogger()
{
    static SOwnedLogger s_Logger;
    return s_Logger;
}

SOwnedLogger& AccessDebugSink()
{
    static SOwnedLogger s_Sink;
    return s_Sink;
}

// The logger registry: (category, logger), newest last; never freed.
std::vector<std::pair<uint32_t, CLogger*> >*& AccessRegisteredLoggers()
{
    // Returned by reference so that RegisterLogger can create the vector on first use; until then
    // the pointer is null and lookups find nothing.
    static std::vector<std::pair<uint32_t, CLogger*> >* s_pRegistry = nullptr;
    return s_pRegistry;
}

CLogger* FindRegisteredLogger( uint32_t nCategory )
{
    const auto* pRegistry = AccessRegisteredLoggers();
    if ( !pRegistry )
        return nullptr;
    for ( auto it = pRegistry->rbegin(); it != pRegistry->rend(); ++it )
    {
        if ( it->first == nCategory )
            return it->second;
    }
    return nullptr;
}

} // namespace

// Never returns null: with nothing installed, or after SetLogger( nullptr ), it installs a
// CNullLogger that discards every line. The pointer is good only until a different logger is
// installed.
CLogger* GetLogger()
{
    SOwnedLogger& Installed = AccessInstalledLogger();
    if ( !Installed.pLogger )
        Installed.Set( new CNullLogger );
    return Installed.pLogger;
}

void SetLogger( CLogger* pLogger )
{
    AccessInstalledLogger().Set( pLogger );
}

// The sink is owned by its slot just as the installed logger is by its own, so one object must not
// be put in both: each slot would delete it.
void SetDebugSink( CLogger* pLogger )
{
    AccessDebugSink().Set( pLogger );
}

CLogger* GetDebugSink()
{
    return AccessDebugSink().pLogger;
}

// Takes no ownership. A logger may be registered for several categories, and must be unregistered
// before it is destroyed.
void RegisterLogger( uint32_t nCategory, CLogger* pLogger )
{
    auto*& pRegistry = AccessRegisteredLoggers();
    if ( !pRegistry )
        pRegistry = new std::vector<std::pair<uint32_t, CLogger*> >;
    pRegistry->emplace_back( nCategory, pLogger );
}

void UnregisterLogger( CLogger* pLogger )
{
    auto* pRegistry = AccessRegisteredLoggers();
    if ( !pRegistry )
        return;
    // Drops the logger from every category it was registered for; an older logger of the same
    // category then takes over.
    pRegistry->erase( std::remove_if( pRegistry->begin(), pRegistry->end(),
                                      [pLogger]( const std::pair<uint32_t, CLogger*>& Entry ) { return Entry.second == pLogger; } ),
                      pRegistry->end() );
}

// ---------------------------------------------------------------------------
// Loggers

CLogger::~CLogger() = default;

CLogStream CLogger::CreateStream( const CString& SourceFile, int nLine, uint32_t nCategory )
{
    return CLogStream( this, SourceFile, nLine, nCategory );
}

void CNullLogger::Log( uint32_t, const CString&, int, const CString& )
{
}

void CDefaultLogger::Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text )
{
    // A registered logger replaces the debug sink for its category, so a line goes to one of them
    // and not both. The comparison with this below stops endless recursion when this logger is
    // itself the target.
    CLogger* pTarget = FindRegisteredLogger( nCategory );
    if ( !pTarget )
        pTarget = AccessDebugSink().pLogger;
    // Without a debug sink the line has nowhere to go.
    if ( pTarget && pTarget != this )
        pTarget->Log( nCategory, SourceFile, nLine, Text );
}

CString FormatLogLine( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text )
{
    std::string Path = SourceFile.GetCharPtr();
    // Source paths use either separator; a log line names the file alone.
    const size_t nSlash = Path.find_last_of( "\\/" );
    const std::string FileName = nSlash == std::string::npos ? Path : Path.substr( nSlash + 1 );

    std::string Line;
    if ( const CLogCategory* pCategory = AccessCategories()->Find( nCategory ) )
    {
        Line = pCategory->GetName().GetCharPtr();
    }
    else
    {
        Line = "UNKNOWN CATEGORY: ";
        // The key is printed as a signed number, so 0xFFFFFFFF appears as -1.
        Line += std::to_string( static_cast<int32_t>( nCategory ) );
        Line += "  ";
    }
    Line += "[";
    Line += FileName;
    Line += ":";
    Line += std::to_string( nLine );
    Line += "]: ";
    return CString( Line.data(), static_cast<int>( Line.size() ) ) + Text;
}

void RotateLogFiles( const CString& FileName, int nKeep )
{
    if ( nKeep < 1 )
        return;
    const std::string Path = ResolvePath( FileName );
    std::error_code Error;
    auto Numbered = [&Path]( int n ) { return n == 0 ? Path : Path + "." + std::to_string( n ); };
    // With nKeep 3, ".3" is deleted, then ".2" becomes ".3", ".1" becomes ".2" and the file itself
    // becomes ".1". Errors land in the ignored error code, so a failed step does not stop the
    // later ones.
    std::filesystem::remove( Numbered( nKeep ), Error );
    // Counts down so that each target name has been vacated before a file moves onto it.
    for ( int n = nKeep - 1; n >= 0; --n )
        if ( std::filesystem::exists( Numbered( n ), Error ) )
            std::filesystem::rename( Numbered( n ), Numbered( n + 1 ), Error );
}

bool IsDebugOutputRequested()
{
    const char* pValue = std::getenv( "PALANDRY_DEBUG" );
    // Unset, empty and exactly "0" mean no; any other value, even "false", means yes.
    return pValue && *pValue && std::string( pValue ) != "0";
}

void CDebugLogger::Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text )
{
    // Each debug line begins with the seconds since the program started, so
    // a slow step or a long pause between two lines shows in the output.
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    const double fSeconds = std::chrono::duration<double>( std::chrono::steady_clock::now() - s_Start ).count();
    // The fixed width keeps lines aligned up to 99999.999 seconds, about 27 hours.
    std::fprintf( stderr, "[%9.3f] ", fSeconds );
    const CString Line = FormatLogLine( nCategory, SourceFile, nLine, Text );
    std::fputs( Line.GetCharPtr(), stderr );
    std::fputs( "\n", stderr );
}

CFileLogger::CFileLogger( CFile* pFile, bool bOwnsFile )
    : _pFile( pFile )
    , _bOwnsFile( bOwnsFile )
{
}

CFileLogger::~CFileLogger()
{
    // Must happen before destruction ends, or FindRegisteredLogger could return a dead logger.
    UnregisterLogger( this );
    if ( _bOwnsFile )
        delete _pFile;
}

void CFileLogger::Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text )
{
    MORVANE_ASSERT( _pFile && _pFile->IsValid() );
    if ( !_pFile )
        return;
    MORVANE_ASSERT( AccessCategories()->Find( nCategory ) );
    try
    {
        _pFile->WriteString( FormatLogLine( nCategory, SourceFile, nLine, Text ) );
        // Flushes after every line rather than leaving it buffered until the file is closed.
        _pFile->Flush();
    }
    catch ( ... )
    {
        // A log statement never throws: a line that cannot be written is lost.
    }
}

// ---------------------------------------------------------------------------
// Log statements

CLogStream::CLogStream( CLogger* pLogger, const CString& SourceFile, int nLine, uint32_t nCategory )
    : std::ostream( nullptr )
    , _pLogger( pLogger )
    , _SourceFile( SourceFile )
    , _nLine( nLine )
    , _nCategory( nCategory )
{
    // The ostream base is constructed before _Buffer, so it starts with a null buffer and in a bad
    // state; attaching the buffer here also clears that state.
    rdbuf( &_Buffer );
    // Texts arrive whole, every character, and leave as UTF-8 is read.
    MarkUtf8Stream( *this );
}

CLogStream::~CLogStream()
{
    try
    {
        std::string Text = _Buffer.str();
        // The line ends at the first zero character: "ab", zero, "cd" is logged as "ab".
        const size_t nZero = Text.find( '\0' );
        if ( nZero != std::string::npos )
            Text.resize( nZero );
        if ( _pLogger )
            _pLogger->Log( _nCategory, _SourceFile, _nLine, FromUtf8( Text.data(), Text.size() ) );
    }
    catch ( ... )
    {
        // A log statement never throws.
    }
    // _Buffer is destroyed before the ostream base, which must not keep pointing to it.
    rdbuf( nullptr );
}

std::ostream& OpenLogStream( std::optional<CLogStream>& Storage, const CString& SourceFile, int nLine, uint32_t nCategory )
{
    // Destroying the previous stream sends its line before the current logger is looked up for the
    // new one. The returned reference lasts until Storage is reset or destroyed, which sends this
    // line.
    Storage.reset();
    Storage.emplace( GetLogger(), SourceFile, nLine, nCategory );
    return *Storage;
}

CLogStream OpenLogStream( const CString& SourceFile, int nLine, uint32_t nCategory )
{
    // An unnamed result is destroyed at the end of the full expression, and that is when its line
    // is logged.
    return GetLogger()->CreateStream( SourceFile, nLine, nCategory );
}
