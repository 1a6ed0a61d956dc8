/*
 * Turns a fatal signal into a log entry and an exit, and separately keeps a locked table of live
 * allocations. Installation fills s_Reporter, opens the log and only then registers OnFatalSignal,
 * which takes the mode and the descriptor from there. The handler builds its first line with
 * CrashReporterFormatHeader over a TBuffer and then adds the stack frames. CrashReporterShutdown
 * puts the old handlers back first and closes the log second.
 */
#include "system/crashreporter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace
{

// InstallHandlers and CrashReporterShutdown pair this list with TReporter::Previous by index.
constexpr int FATAL_SIGNALS[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
// OpenLog compares with greater-than, so a log of 1048575 bytes stays and one of 1048576 is moved.
constexpr size_t MAX_LOG_SIZE = 0xFFFFF;
constexpr size_t ALT_STACK_SIZE = 64 * 1024;

// The signal handler reads only nMode and nLogFd; the strings are for code that runs outside a
// signal.
struct TReporter
{
    bool bInitialised = false;
    bool bFilterInstalled = false;
    int nMode = CRASH_REPORT_SIMPLE;
    // -1 while no log is open; the handler then writes to standard error.
    int nLogFd = -1;
    std::string LogPath;
    std::string LeakFile;
    void* pAltStack = nullptr;
    struct sigaction Previous[sizeof( FATAL_SIGNALS ) / sizeof( int )] = {};
};

TReporter s_Reporter;

struct TAllocation
{
    size_t nSize;
    const void* pCaller;
};

std::mutex s_AllocationLock;
// The function-local static is built on first use, so tracking also works while other units still
// construct their statics. Callers hold s_AllocationLock for as long as they use the reference.
std::unordered_map<const void*, TAllocation>& AccessAllocations()
{
    static std::unordered_map<const void*, TAllocation> s_Table;
    return s_Table;
}

// Appends text to a fixed buffer; never overflows.
struct TBuffer
{
    char* p;
    size_t nSize;
    size_t nUsed;
    void Add( const char* pText )
    {
        // The + 1 keeps the last byte for the terminator; text that does not fit is cut off. nSize
        // must be at least 1.
        while ( *pText && nUsed + 1 < nSize )
            p[nUsed++] = *pText++;
        p[nUsed] = 0;
    }
    // Digits are produced lowest first and copied back in reverse. nDigits is a minimum, filled
    // with zeros: 0x1A2 with 8 digits is collected as 2, A, 1 and five zeros and added as
    // 000001A2, while a longer value keeps its further digits.
    void AddHex( uintptr_t nValue, int nDigits )
    {
        char Digits[2 * sizeof( uintptr_t ) + 1];
        int n = 0;
        do
        {
            Digits[n++] = "0123456789ABCDEF"[nValue & 0xF];
            nValue >>= 4;
        } while ( ( nValue != 0 || n < nDigits ) && n < int( sizeof( Digits ) - 1 ) );
        while ( n > 0 && nUsed + 1 < nSize )
            p[nUsed++] = Digits[--n];
        p[nUsed] = 0;
    }
};

// Returns string literals, so the handler needs no storage for the name. nCode matters only for
// SIGILL and SIGFPE.
const char* SignalName( int nSignal, int nCode )
{
    switch ( nSignal )
    {
    case SIGSEGV: return "ACCESS VIOLATION";
    case SIGBUS: return "DATATYPE MISALIGNMENT";
    case SIGILL: return nCode == ILL_PRVOPC ? "PRIV INSTRUCTION" : "ILLEGAL INSTRUCTION";
    case SIGABRT: return "ABORT";
    case SIGFPE:
        switch ( nCode )
        {
        case FPE_INTDIV: return "INT DIVIDE BY ZERO";
        case FPE_INTOVF: return "INT OVERFLOW";
        case FPE_FLTDIV: return "FLT DIVIDE BY ZERO";
        case FPE_FLTOVF: return "FLT OVERFLOW";
        case FPE_FLTUND: return "FLT UNDERFLOW";
        case FPE_FLTRES: return "FLT INEXACT RESULT";
        case FPE_FLTINV: return "FLT INVALID OPERATION";
        default: return "FLT INVALID OPERATION";
        }
    default: return "<unkown exception>";
    }
}

// write may take only part of the text, so the loop goes on from where it stopped. An error or a
// zero result ends it silently.
void WriteAll( int nFd, const char* pText, size_t nLength )
{
    while ( nLength > 0 )
    {
        const ssize_t nWritten = write( nFd, pText, nLength );
        if ( nWritten <= 0 )
            return;
        pText += nWritten;
        nLength -= size_t( nWritten );
    }
}

void OnFatalSignal( int nSignal, siginfo_t* pInfo, void* )
{
    const int nFd = s_Reporter.nLogFd >= 0 ? s_Reporter.nLogFd : STDERR_FILENO;
    char Line[512];
    const size_t nLength = CrashReporterFormatHeader( Line, sizeof( Line ), s_Reporter.nMode, nSignal,
                                                      pInfo ? pInfo->si_code : 0,
                                                      pInfo ? pInfo->si_addr : nullptr );
    WriteAll( nFd, Line, nLength );
    void* Frames[64];
    const int nFrames = backtrace( Frames, 64 );
    // Writes the frames straight to the descriptor; backtrace_symbols would allocate, and the heap
    // may be damaged or locked here.
    backtrace_symbols_fd( Frames, nFrames, nFd );
    // The XML header left its EXCEPTION element open around the frames.
    if ( s_Reporter.nMode == CRASH_REPORT_XML )
        WriteAll( nFd, "</EXCEPTION>\n", 13 );
    else
        WriteAll( nFd, "\n\n", 2 );
    static const char Notice[] = "*** Unhandled Exception Detected!\n   Please report! (more information in log file)\n";
    WriteAll( STDERR_FILENO, Notice, sizeof( Notice ) - 1 );
    // _exit skips atexit handlers and static destructors, which would run on the state that just
    // failed.
    _exit( 255 );
}

std::string ExecutablePath()
{
    char Path[4096];
    // readlink does not terminate the text, so one byte is held back for the zero.
    const ssize_t n = readlink( "/proc/self/exe", Path, sizeof( Path ) - 1 );
    if ( n <= 0 )
        return std::string();
    Path[n] = 0;
    return Path;
}

void OpenLog()
{
    if ( s_Reporter.nLogFd >= 0 )
        close( s_Reporter.nLogFd );
    struct stat Stat {};
    // The move comes before the open, because an open descriptor would follow the renamed file.
    // rename replaces an earlier .old file, so one old log is kept.
    if ( stat( s_Reporter.LogPath.c_str(), &Stat ) == 0 && size_t( Stat.st_size ) > MAX_LOG_SIZE )
        std::rename( s_Reporter.LogPath.c_str(), ( s_Reporter.LogPath + ".old" ).c_str() );
    s_Reporter.nLogFd = open( s_Reporter.LogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644 );
}

void InstallHandlers()
{
    // A second pass would save OnFatalSignal itself in Previous and leave shutdown nothing to
    // restore.
    if ( s_Reporter.bFilterInstalled )
        return;
    // The stack walker loads its library on first use; do that now, not in
    // the handler.
    void* Warm[1];
    backtrace( Warm, 1 );
    // After a stack overflow the normal stack has no room left for a handler. The block stays
    // allocated after shutdown because it is still registered with the system, and a later install
    // uses it again.
    if ( !s_Reporter.pAltStack )
    {
        s_Reporter.pAltStack = std::malloc( ALT_STACK_SIZE );
        stack_t Stack {};
        Stack.ss_sp = s_Reporter.pAltStack;
        Stack.ss_size = ALT_STACK_SIZE;
        sigaltstack( &Stack, nullptr );
    }
    struct sigaction Action {};
    Action.sa_sigaction = OnFatalSignal;
    // SA_RESETHAND brings back the default action on entry, so the same fault inside the handler
    // ends the process instead of looping.
    Action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset( &Action.sa_mask );
    for ( size_t i = 0; i < sizeof( FATAL_SIGNALS ) / sizeof( int ); ++i )
        sigaction( FATAL_SIGNALS[i], &Action, &s_Reporter.Previous[i] );
    s_Reporter.bFilterInstalled = true;
}

} // namespace

// Signal 11 at address 0x10 gives "######## EXCEPTION: 0x0000000B at address: 0x00000010: ACCESS
// VIOLATION" in the simple and detailed modes. A line too long for the buffer is cut, and the
// returned length counts only what was stored.
size_t CrashReporterFormatHeader( char* pBuffer, size_t nSize, int nMode, int nSignal,
                                  int nCode, const void* pAddress )
{
    if ( nSize == 0 )
        return 0;
    TBuffer Buffer{ pBuffer, nSize, 0 };
    pBuffer[0] = 0;
    const uintptr_t nAddress = reinterpret_cast<uintptr_t>( pAddress );
    if ( nMode == CRASH_REPORT_XML )
    {
        Buffer.Add( "<EXCEPTION code=\"" );
        Buffer.AddHex( unsigned( nSignal ), 8 );
        Buffer.Add( "\" addr=\"" );
        Buffer.AddHex( nAddress, 8 );
        Buffer.Add( "\" code_desc=\"" );
        Buffer.Add( SignalName( nSignal, nCode ) );
        Buffer.Add( "\">\n" );
    }
    else
    {
        Buffer.Add( "######## EXCEPTION: 0x" );
        Buffer.AddHex( unsigned( nSignal ), 8 );
        Buffer.Add( " at address: 0x" );
        Buffer.AddHex( nAddress, 8 );
        Buffer.Add( ": " );
        Buffer.Add( SignalName( nSignal, nCode ) );
        Buffer.Add( "\n" );
    }
    return Buffer.nUsed;
}

int CrashReporterInit( int nMode, const char* pLeakFileName, int nOption )
{
    if ( s_Reporter.bInitialised )
        return 2;
    (void)nOption;
    s_Reporter.nMode = ( nMode >= 0 && nMode <= 2 ) ? nMode : CRASH_REPORT_SIMPLE;
    s_Reporter.LeakFile = pLeakFileName ? pLeakFileName : "";
    s_Reporter.bInitialised = true;
    return 0;
}

int CrashReporterInstall( int nMode, bool bInstallFilter, int nOption )
{
    const std::string Executable = ExecutablePath();
    const bool bXml = nMode == CRASH_REPORT_XML;
    std::string LeakFile;
    if ( Executable.empty() )
    {
        LeakFile = bXml ? "mem-leaks.xml-leaks" : "mem-leaks.log";
        if ( s_Reporter.LogPath.empty() )
            s_Reporter.LogPath = "exceptions.log";
    }
    else
    {
        s_Reporter.LogPath = Executable + ( bXml ? ".exp.xml" : ".exp.log" );
        LeakFile = Executable + ( bXml ? ".mem.xml-leaks" : ".mem.log" );
    }
    s_Reporter.nMode = ( nMode >= 0 && nMode <= 2 ) ? nMode : CRASH_REPORT_SIMPLE;
    if ( bInstallFilter && !s_Reporter.bFilterInstalled )
    {
        OpenLog();
        InstallHandlers();
    }
    return CrashReporterInit( nMode, LeakFile.c_str(), nOption );
}

// Leaves bInitialised alone, so CrashReporterInit can still follow and return 0. The log path is
// relative to the working directory.
void CrashReporterInstallFilter( int nMode )
{
    if ( s_Reporter.bFilterInstalled )
        return;
    s_Reporter.LogPath = "logs/Palandry.exceptions.log";
    mkdir( "logs", 0755 );
    s_Reporter.nMode = ( nMode >= 0 && nMode <= 2 ) ? nMode : CRASH_REPORT_SIMPLE;
    OpenLog();
    InstallHandlers();
}

void CrashReporterShutdown()
{
    if ( s_Reporter.bFilterInstalled )
    {
        // Restores the actions saved at installation, which need not be the defaults. Doing this
        // first means OnFatalSignal is no longer registered when its log closes.
        for ( size_t i = 0; i < sizeof( FATAL_SIGNALS ) / sizeof( int ); ++i )
            sigaction( FATAL_SIGNALS[i], &s_Reporter.Previous[i], nullptr );
        s_Reporter.bFilterInstalled = false;
    }
    if ( s_Reporter.nLogFd >= 0 )
    {
        close( s_Reporter.nLogFd );
        s_Reporter.nLogFd = -1;
    }
    s_Reporter.LeakFile.clear();
    s_Reporter.bInitialised = false;
}

const char* CrashReporterGetLogPath()
{
    return s_Reporter.LogPath.c_str();
}

void CrashReporterTrackAllocation( const void* pAddress, const void* pContext, size_t nSize )
{
    std::lock_guard<std::mutex> Lock( s_AllocationLock );
    // An address tracked again keeps only the newer size and caller.
    AccessAllocations()[pAddress] = TAllocation{ nSize, pContext };
}

bool CrashReporterUntrackAllocation( const void* pAddress )
{
    std::lock_guard<std::mutex> Lock( s_AllocationLock );
    return AccessAllocations().erase( pAddress ) > 0;
}

size_t CrashReporterLiveAllocations()
{
    std::lock_guard<std::mutex> Lock( s_AllocationLock );
    return AccessAllocations().size();
}
