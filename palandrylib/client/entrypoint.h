#ifndef PALANDRY_CLIENT_ENTRYPOINT_H
#define PALANDRY_CLIENT_ENTRYPOINT_H

// The client program from start to end: intro movies, localisation table,
// system configuration, logging, settings and hardware detection, the
// client application, its main loop, and the orderly shutdown that writes
// "settings.txt". It runs in the working directory that holds the game's
// data.

#include <functional>

class CClientApplication;

// Exit codes.
enum EClientExit
{
    CLIENT_EXIT_OK = 0,
    // Too little video memory.
    CLIENT_EXIT_VIDEO_MEMORY = 1,
    // An error stopped the game (reported in a message box and the log).
    CLIENT_EXIT_FATAL = 2
};

struct TClientOptions
{
    // Called after Init, before the main loop (tests drive the application
    // from here).
    std::function<void( CClientApplication& )> OnStarted;
};

int RunClient( const TClientOptions& Options = TClientOptions() );

#endif
