#ifndef PALANDRY_TESTS_SUPPORT_DISPLAY_H
#define PALANDRY_TESTS_SUPPORT_DISPLAY_H

// Tests that open windows call RequireDisplay() first: without a display it
// starts a private Xvfb server for the test program (ended when the
// program exits) and points DISPLAY at it.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

inline pid_t& XvfbPid()
{
    static pid_t s_nPid = 0;
    return s_nPid;
}

inline void StopXvfb()
{
    if ( XvfbPid() > 0 )
    {
        kill( XvfbPid(), SIGTERM );
        waitpid( XvfbPid(), nullptr, 0 );
        XvfbPid() = 0;
    }
}

// Starts an Xvfb server of its own: the server ends with the test program,
// however that ends, and holds none of its output open (a runner waits for
// that to close). Its display (":N") once it is ready, after a bounded
// wait, or empty; nPid is the server's process, or -1.
inline std::string StartXvfb( pid_t& nPid )
{
    nPid = -1;
    int Pipe[2];
    if ( pipe( Pipe ) != 0 )
        return std::string();
    const std::string Fd = std::to_string( Pipe[1] );
    const char* Argv[] = { "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp",
                           "-noreset", nullptr };
    const pid_t nParent = getpid();
    nPid = fork();
    if ( nPid == 0 )
    {
        prctl( PR_SET_PDEATHSIG, SIGTERM );
        if ( getppid() != nParent )
            _exit( 1 );
        close( Pipe[0] );
        const int nNull = open( "/dev/null", O_RDWR );
        dup2( nNull, 0 );
        dup2( nNull, 1 );
        dup2( nNull, 2 );
        execvp( "Xvfb", const_cast<char**>( Argv ) );
        _exit( 127 );
    }
    close( Pipe[1] );
    if ( nPid < 0 )
    {
        close( Pipe[0] );
        return std::string();
    }
    // The server writes its display number when it is ready.
    std::string Number;
    char c = 0;
    pollfd Ready = { Pipe[0], POLLIN, 0 };
    while ( poll( &Ready, 1, 20000 ) == 1 && read( Pipe[0], &c, 1 ) == 1 && c != '\n' )
        Number += c;
    close( Pipe[0] );
    return Number.empty() ? std::string() : ":" + Number;
}

// True when a display is there (its own or a started Xvfb).
inline bool RequireDisplay()
{
    const char* pDisplay = std::getenv( "DISPLAY" );
    if ( pDisplay && *pDisplay )
        return true;
    pid_t nPid = -1;
    const std::string Display = StartXvfb( nPid );
    if ( nPid > 0 )
    {
        XvfbPid() = nPid;
        std::atexit( StopXvfb );
    }
    if ( Display.empty() )
        return false;
    setenv( "DISPLAY", Display.c_str(), 1 );
    return true;
}

} // namespace testsupport

#endif
