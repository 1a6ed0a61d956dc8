#ifndef PALANDRY_TESTS_SUPPORT_LOBBYSERVERPROCESS_H
#define PALANDRY_TESTS_SUPPORT_LOBBYSERVERPROCESS_H

// The lobby server program run by a test: in a folder of its own, its
// standard input from a text, its output in a file of its own per run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// One run of the lobby server program; killed when the object goes.
class CServerProcess
{
public:
    CServerProcess( const std::filesystem::path& Folder, std::vector<std::string> Arguments,
                    const std::string& Input = "" )
        : _Output( Folder / ( "output" + std::to_string( s_nRun++ ) + ".txt" ) )
    {
        Arguments.insert( Arguments.begin(), PALANDRY_LOBBY_SERVER );
        std::vector<char*> Argv;
        for ( std::string& Argument : Arguments )
            Argv.push_back( Argument.data() );
        Argv.push_back( nullptr );
        const auto InputPath = Folder / "input.txt";
        std::ofstream( InputPath ) << Input;
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init( &Actions );
        posix_spawn_file_actions_addopen( &Actions, 0, InputPath.c_str(), O_RDONLY, 0 );
        posix_spawn_file_actions_addopen( &Actions, 1, _Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
        posix_spawn_file_actions_adddup2( &Actions, 1, 2 );
        const std::filesystem::path Here = std::filesystem::current_path();
        std::filesystem::current_path( Folder );
        EXPECT_EQ( posix_spawn( &_nPid, Argv[0], &Actions, nullptr, Argv.data(), environ ), 0 );
        std::filesystem::current_path( Here );
        posix_spawn_file_actions_destroy( &Actions );
    }
    ~CServerProcess()
    {
        if ( _nPid > 0 )
        {
            kill( _nPid, SIGKILL );
            waitpid( _nPid, nullptr, 0 );
        }
    }
    // The exit code, or -1 when it has not ended within the time.
    int Wait( double fSeconds )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        while ( std::chrono::steady_clock::now() < End )
        {
            int nStatus = 0;
            if ( waitpid( _nPid, &nStatus, WNOHANG ) == _nPid )
            {
                _nPid = -1;
                return WIFEXITED( nStatus ) ? WEXITSTATUS( nStatus ) : 128 + WTERMSIG( nStatus );
            }
            std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
        }
        return -1;
    }
    void Signal( int nSignal ) { kill( _nPid, nSignal ); }
    // Stops the server as an operator does: it logs everyone out and
    // closes its connections.
    void Stop()
    {
        if ( _nPid > 0 )
        {
            kill( _nPid, SIGTERM );
            waitpid( _nPid, nullptr, 0 );
            _nPid = -1;
        }
    }
    void Kill()
    {
        if ( _nPid > 0 )
        {
            kill( _nPid, SIGKILL );
            waitpid( _nPid, nullptr, 0 );
            _nPid = -1;
        }
    }
    std::string Output() const
    {
        std::ifstream File( _Output );
        std::stringstream Text;
        Text << File.rdbuf();
        return Text.str();
    }
    bool WaitForOutput( const std::string& Text, double fSeconds )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        while ( std::chrono::steady_clock::now() < End )
        {
            if ( Output().find( Text ) != std::string::npos )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
        }
        return false;
    }

private:
    std::filesystem::path _Output;
    pid_t _nPid = -1;
    static inline int s_nRun = 0;
};

#endif
