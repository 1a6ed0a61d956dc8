/*
 * Starts child programs and collects their exit status through waitpid. Start sets _nPid only on
 * success; IsRunning and Wait then set _bReaped once the child is collected, after which its id is
 * not used again, because the system may give it to another process. A child that outlives its
 * object moves to the shared orphan list, which is polled without blocking.
 */
#include "system/process.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// Children whose objects were destroyed while they ran; reaped whenever a
// process object is made or destroyed, so none is left a zombie for long.
std::mutex s_OrphanLock;
std::vector<pid_t> s_Orphans;

void ReapOrphans()
{
    std::lock_guard<std::mutex> Lock( s_OrphanLock );
    for ( auto it = s_Orphans.begin(); it != s_Orphans.end(); )
    {
        int nStatus = 0;
        const pid_t nResult = waitpid( *it, &nStatus, WNOHANG );
        // Zero means that the child still runs and stays listed; an error drops the id as well.
        if ( nResult == *it || ( nResult < 0 ) )
            it = s_Orphans.erase( it );
        else
            ++it;
    }
}

} // namespace

CProcess::~CProcess() = default;

void CNullProcess::Terminate()
{
}

bool CNullProcess::IsRunning()
{
    return false;
}

CPosixProcess::CPosixProcess( const std::vector<std::string>& Arguments )
    : _nPid( 0 ), _bReaped( false ), _nStatus( 0 )
{
    Start( Arguments );
}

CPosixProcess::CPosixProcess( const CString& CommandLine )
    : _nPid( 0 ), _bReaped( false ), _nStatus( 0 )
{
    Start( SplitCommandLine( CommandLine.GetCharPtr() ) );
}

CPosixProcess::~CPosixProcess()
{
    // IsRunning collects a child that has just exited, so only a live one is handed over. The lock
    // ends with this block, before ReapOrphans takes the same non-recursive mutex.
    if ( _nPid > 0 && !_bReaped && IsRunning() )
    {
        std::lock_guard<std::mutex> Lock( s_OrphanLock );
        s_Orphans.push_back( _nPid );
    }
    ReapOrphans();
}

void CPosixProcess::Start( const std::vector<std::string>& Arguments )
{
    ReapOrphans();
    if ( Arguments.empty() || Arguments[0].empty() )
        return;
    std::vector<char*> Argv;
    for ( const std::string& Argument : Arguments )
        Argv.push_back( const_cast<char*>( Argument.c_str() ) );
    Argv.push_back( nullptr );
    pid_t nPid = 0;
    if ( posix_spawnp( &nPid, Argv[0], nullptr, nullptr, Argv.data(), environ ) == 0 )
        _nPid = nPid;
}

bool CPosixProcess::IsRunning()
{
    if ( _nPid <= 0 || _bReaped )
        return false;
    const pid_t nResult = waitpid( _nPid, &_nStatus, WNOHANG );
    if ( nResult == 0 )
        return true;
    _bReaped = true;
    return false;
}

void CPosixProcess::Terminate()
{
    // Checking first means that the signal goes to an uncollected child, whose id cannot have been
    // reused.
    if ( IsRunning() )
    {
        kill( _nPid, SIGKILL );
        Wait();
    }
}

int CPosixProcess::Wait()
{
    if ( _nPid <= 0 )
        return -1;
    if ( !_bReaped )
    {
        while ( waitpid( _nPid, &_nStatus, 0 ) < 0 )
        {
            if ( errno != EINTR )
                return -1;
        }
        _bReaped = true;
    }
    return WIFEXITED( _nStatus ) ? WEXITSTATUS( _nStatus ) : -1;
}

std::vector<std::string> CPosixProcess::SplitCommandLine( const std::string& CommandLine )
{
    std::vector<std::string> Arguments;
    std::string Current;
    bool bInArgument = false;
    bool bQuoted = false;
    for ( char c : CommandLine )
    {
        // A quote opens an argument even with nothing in it: a "b c" "" gives a, then b c, then an
        // empty argument. An unclosed quote takes in the rest of the line.
        if ( c == '"' )
        {
            bQuoted = !bQuoted;
            bInArgument = true;
        }
        else if ( ( c == ' ' || c == '\t' ) && !bQuoted )
        {
            if ( bInArgument )
                Arguments.push_back( Current );
            Current.clear();
            bInArgument = false;
        }
        else
        {
            Current += c;
            bInArgument = true;
        }
    }
    if ( bInArgument )
        Arguments.push_back( Current );
    return Arguments;
}
