#ifndef PALANDRY_TESTS_SUPPORT_DISPLAY_H
#define PALANDRY_TESTS_SUPPORT_DISPLAY_H

// Tests that open windows call RequireDisplay() first: without a display it
// starts a private Xvfb server for the test program (ended when the
// program exits) and points DISPLAY at it.

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// True when a display is there (its own or a started Xvfb).
inline bool RequireDisplay()
{
    const char* pDisplay = std::getenv( "DISPLAY" );
    if ( pDisplay && *pDisplay )
        return true;
    int Pipe[2];
    if ( pipe( Pipe ) != 0 )
        return false;
    const std::string Fd = std::to_string( Pipe[1] );
    const char* Argv[] = { "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                           "-noreset", nullptr };
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init( &Actions );
    posix_spawn_file_actions_addclose( &Actions, Pipe[0] );
    posix_spawn_file_actions_addopen( &Actions, 2, "/dev/null", 0x1 /* O_WRONLY */, 0 );
    pid_t nPid = 0;
    const int nResult = posix_spawnp( &nPid, "Xvfb", &Actions, nullptr, const_cast<char**>( Argv ), environ );
    posix_spawn_file_actions_destroy( &Actions );
    close( Pipe[1] );
    if ( nResult != 0 )
    {
        close( Pipe[0] );
        return false;
    }
    XvfbPid() = nPid;
    std::atexit( StopXvfb );
    std::string Number;
    char c = 0;
    while ( read( Pipe[0], &c, 1 ) == 1 && c != '\n' )
        Number += c;
    close( Pipe[0] );
    if ( Number.empty() )
        return false;
    setenv( "DISPLAY", ( ":" + Number ).c_str(), 1 );
    return true;
}

} // namespace testsupport

#endif
