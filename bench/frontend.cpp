// The front end as a player meets it: from the start of the game's process
// to the main menu shown in its window (read from the X server), warm (the
// files in the page cache after a first start; needs the game built beside
// the benchmark), and the main menu's frames per second at 1024 x 768 on
// the software renderer, the client running in this process. Runs under its
// own Xvfb when no display is set. Every figure carries the machine's load
// average at its end (load1), as other work on the machine slows it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The game's headers before Xlib's, whose macros (None, Status) would
// rewrite them.
#include "client/clientapplication.h"
#include "client/entrypoint.h"
#include "gameentry/mainmenu.h"
#include "platform/sound/audiodevice.h"
#include "platform/window/window.h"

#include "../tests/client/xwindowpixels.h"
#include "../tests/support/display.h"

namespace
{

using Clock = std::chrono::steady_clock;

// The main menu: the logo's dark band at the top, a menu button below it.
bool IsMainMenu( const xpixels::SShot& Shot )
{
    return Shot.nWidth >= 1024 && xpixels::Near( Shot.Mean( 316, 150, 326, 160 ), 0x1E160E, 20 ) &&
           !xpixels::Near( Shot.Mean( 400, 240, 420, 250 ), Shot.Mean( 20, 240, 40, 250 ), 10 );
}

// A working folder that sees the game's data and keeps its own settings.
std::filesystem::path MakeFolder()
{
    char Template[] = "/tmp/palandry_benchXXXXXX";
    const std::filesystem::path Folder = mkdtemp( Template );
    for ( const auto& Entry : std::filesystem::directory_iterator( PALANDRY_DATA_DIR ) )
        if ( Entry.path().filename() != "settings.txt" && Entry.path().filename() != "logs" )
        {
            if ( Entry.is_directory() && ( Entry.path().filename() == "gfx" || Entry.path().filename() == "interface" ) )
                std::filesystem::copy( Entry.path(), Folder / Entry.path().filename(),
                                       std::filesystem::copy_options::recursive );
            else
                std::filesystem::create_symlink( Entry.path(), Folder / Entry.path().filename() );
        }
    std::ofstream( Folder / "settings.txt" ) << "graphics = { fullScreen = no size = { x = 1024 y = 768 } }\n"
                                             << "last_playername = \"Bench\"\n";
    return Folder;
}

// The load average of the last minute.
double LoadAverage()
{
    double fLoad = -1;
    std::ifstream( "/proc/loadavg" ) >> fLoad;
    return fLoad;
}

// Seconds from the start of the process to the menu in its window.
double StartToMenu( const std::filesystem::path& Program, const std::filesystem::path& Folder )
{
    xpixels::CXDisplay X;
    const Clock::time_point Start = Clock::now();
    const pid_t nGame = fork();
    if ( nGame == 0 )
    {
        if ( chdir( Folder.c_str() ) != 0 )
            _exit( 126 );
        const int nNull = open( "/dev/null", O_RDWR );
        dup2( nNull, 1 );
        dup2( nNull, 2 );
        execl( Program.c_str(), Program.c_str(), static_cast<char*>( nullptr ) );
        _exit( 127 );
    }
    double fSeconds = -1;
    xpixels::SShot Shot;
    while ( fSeconds < 0 && Clock::now() - Start < std::chrono::seconds( 60 ) )
    {
        if ( X.Grab( X.FindWindow( "Palandry Client" ), Shot ) && IsMainMenu( Shot ) )
            fSeconds = std::chrono::duration<double>( Clock::now() - Start ).count();
        else
            std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
    }
    kill( nGame, SIGTERM );
    waitpid( nGame, nullptr, 0 );
    return fSeconds;
}

void BM_ProcessStartToMainMenu( benchmark::State& State )
{
    const std::filesystem::path Program =
        std::filesystem::read_symlink( "/proc/self/exe" ).parent_path() / "Palandry";
    if ( !testsupport::RequireDisplay() || !std::filesystem::exists( Program ) )
    {
        State.SkipWithError( "needs a display and the game built beside the benchmark" );
        return;
    }
    const std::filesystem::path Folder = MakeFolder();
    StartToMenu( Program, Folder ); // warm the caches
    for ( auto _ : State )
    {
        const double fSeconds = StartToMenu( Program, Folder );
        if ( fSeconds < 0 )
        {
            State.SkipWithError( "the main menu never showed" );
            break;
        }
        State.SetIterationTime( fSeconds );
    }
    State.counters["load1"] = LoadAverage();
    std::filesystem::remove_all( Folder );
}
BENCHMARK( BM_ProcessStartToMainMenu )->UseManualTime()->Unit( benchmark::kMillisecond )->Iterations( 3 );

// One frame of the main menu: backdrop, logo, lights and buttons drawn and
// shown. frames_per_second is the figure (goal: 30 or more).
void BM_MainMenuFrame( benchmark::State& State )
{
    if ( !testsupport::RequireDisplay() )
    {
        State.SkipWithError( "needs a display" );
        return;
    }
    const std::filesystem::path Folder = MakeFolder();
    const std::filesystem::path OldFolder = std::filesystem::current_path();
    std::filesystem::current_path( Folder );
    CAudioDevice::UseLoopback( 44100 );
    bool bMenuShown = false;
    TClientOptions Options;
    Options.OnStarted = [&]( CClientApplication& Application ) {
        for ( int i = 0; i < 300 && !bMenuShown; ++i )
        {
            Application.RunFrames( 1 );
            auto* pMenu = dynamic_cast<CMainMenu*>( Application.GetCurrentState() );
            bMenuShown = pMenu && pMenu->GetMainWindow();
        }
        if ( !bMenuShown )
        {
            State.SkipWithError( "the main menu never showed" );
            return;
        }
        Application.RunFrames( 10 ); // the first frames upload the pictures
        for ( auto _ : State )
            Application.RunFrames( 1 );
        State.counters["frames_per_second"] = benchmark::Counter( double( State.iterations() ), benchmark::Counter::kIsRate );
        PlatformInjectClose( Application.GetWindow() );
        Application.RunFrames( 1 );
    };
    RunClient( Options );
    State.counters["load1"] = LoadAverage();
    CAudioDevice::UseLoopback( 0 );
    std::filesystem::current_path( OldFolder );
    std::filesystem::remove_all( Folder );
}
BENCHMARK( BM_MainMenuFrame )->Unit( benchmark::kMillisecond )->MinTime( 2.0 )->UseRealTime();

} // namespace
