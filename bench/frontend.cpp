// The front end as a player meets it: from the start of the game's process
// to the main menu shown in its window (read from the X server), warm (the
// files in the page cache after a first start; needs the game built beside
// the benchmark); from the main menu to the first frame of a single-player
// game; the main menu's frames per second at 1024 x 768 on the software
// renderer, the client running in this process; and the game's process
// left idle on its main menu (the share of a core it uses, its memory);
// the client's memory on the main menu fresh and after three games (of two
// years each, or two years, then a turn, then a turn).
// Runs under its own Xvfb
// when no display is set. Every figure carries the machine's load average
// at its end (load1), as other work on the machine slows it; the start's
// figure also the processor time the game's process used (cpu_s, all its
// threads), which other work slows far less.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The game's headers before Xlib's, whose macros (None, Status) would
// rewrite them.
#include "clientbase/clientapplication.h"
#include "client/entrypoint.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/mainmenu.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "graphics/graphicalobject.h"
#include "gui/buttonstandard.h"
#include "gui/window.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/mapcontroller.h"
#include "platform/sound/audiodevice.h"
#include "platform/window/window.h"
#include "system/inputdevice.h"

#include "../tests/client/xwindowpixels.h"
#include "../tests/support/display.h"
#include "clientdriving.h"

namespace
{

using namespace benchclient;

// The main menu: the logo's dark band at the top, a menu button below it.
bool IsMainMenu( const xpixels::SShot& Shot )
{
    return Shot.nWidth >= 1024 && xpixels::Near( Shot.Mean( 316, 150, 326, 160 ), 0x1E160E, 20 ) &&
           !xpixels::Near( Shot.Mean( 400, 240, 420, 250 ), Shot.Mean( 20, 240, 40, 250 ), 10 );
}

// The game built beside the benchmark, with a display to show it; false
// (the benchmark skipped) without either.
bool FindGame( benchmark::State& State, std::filesystem::path& Program )
{
    Program = std::filesystem::read_symlink( "/proc/self/exe" ).parent_path() / "Palandry";
    if ( testsupport::RequireDisplay() && std::filesystem::exists( Program ) )
        return true;
    State.SkipWithError( "needs a display and the game built beside the benchmark" );
    return false;
}

// The game's process started in the folder, its output dropped.
pid_t StartGame( const std::filesystem::path& Program, const std::filesystem::path& Folder )
{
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
    return nGame;
}

// Seconds from the start of the process to the menu in its window; the
// processor seconds the process used by its end in fCpuSeconds.
double StartToMenu( const std::filesystem::path& Program, const std::filesystem::path& Folder, double& fCpuSeconds )
{
    xpixels::CXDisplay X;
    const Clock::time_point Start = Clock::now();
    const pid_t nGame = StartGame( Program, Folder );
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
    struct rusage Usage = {};
    wait4( nGame, nullptr, 0, &Usage );
    fCpuSeconds = double( Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec ) +
                  double( Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec ) * 1e-6;
    return fSeconds;
}

void BM_ProcessStartToMainMenu( benchmark::State& State )
{
    std::filesystem::path Program;
    if ( !FindGame( State, Program ) )
        return;
    const std::filesystem::path Folder = MakeFolder();
    double fCpu = 0, fCpuTotal = 0;
    StartToMenu( Program, Folder, fCpu ); // warm the caches
    for ( auto _ : State )
    {
        const double fSeconds = StartToMenu( Program, Folder, fCpu );
        if ( fSeconds < 0 )
        {
            State.SkipWithError( "the main menu never showed" );
            break;
        }
        State.SetIterationTime( fSeconds );
        fCpuTotal += fCpu;
    }
    State.counters["cpu_s"] = fCpuTotal / double( std::max<int64_t>( 1, State.iterations() ) );
    State.counters["load1"] = LoadAverage();
    std::filesystem::remove_all( Folder );
}
BENCHMARK( BM_ProcessStartToMainMenu )->UseManualTime()->Unit( benchmark::kMillisecond )->Iterations( 3 );

// The processor seconds the process has used so far (all its threads).
double ProcessCpuSeconds( pid_t nProcess )
{
    std::ifstream Stat( "/proc/" + std::to_string( nProcess ) + "/stat" );
    std::string Text( ( std::istreambuf_iterator<char>( Stat ) ), std::istreambuf_iterator<char>() );
    // The fields after the program's name in parentheses: the 14th and 15th
    // of the line are the user and system time in clock ticks.
    const size_t nEnd = Text.rfind( ')' );
    std::istringstream Fields( nEnd == std::string::npos ? std::string() : Text.substr( nEnd + 2 ) );
    std::string Field;
    double fTicks = 0;
    for ( int i = 3; i <= 15 && Fields >> Field; ++i )
        if ( i >= 14 )
            fTicks += std::stod( Field );
    return fTicks / double( sysconf( _SC_CLK_TCK ) );
}

// The game's own process left alone on its main menu: the share of one core
// it uses (cores; goal: 0.1 or less) and its resident memory (MB), measured
// over five seconds once the menu has shown for two.
void BM_IdleMainMenu( benchmark::State& State )
{
    std::filesystem::path Program;
    if ( !FindGame( State, Program ) )
        return;
    const std::filesystem::path Folder = MakeFolder();
    double fCores = 0, fResident = 0;
    for ( auto _ : State )
    {
        xpixels::CXDisplay X;
        const pid_t nGame = StartGame( Program, Folder );
        const Clock::time_point Start = Clock::now();
        xpixels::SShot Shot;
        bool bMenu = false;
        while ( !bMenu && Clock::now() - Start < std::chrono::seconds( 60 ) )
        {
            bMenu = X.Grab( X.FindWindow( "Palandry Client" ), Shot ) && IsMainMenu( Shot );
            if ( !bMenu )
                std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
        }
        if ( bMenu )
        {
            std::this_thread::sleep_for( std::chrono::seconds( 2 ) );
            const double fCpu = ProcessCpuSeconds( nGame );
            const Clock::time_point From = Clock::now();
            std::this_thread::sleep_for( std::chrono::seconds( 5 ) );
            fCores += ( ProcessCpuSeconds( nGame ) - fCpu ) / std::chrono::duration<double>( Clock::now() - From ).count();
            std::ifstream Statm( "/proc/" + std::to_string( nGame ) + "/statm" );
            double fPages = 0, fResidentPages = 0;
            Statm >> fPages >> fResidentPages;
            fResident += fResidentPages * double( sysconf( _SC_PAGESIZE ) ) / ( 1024.0 * 1024.0 );
        }
        kill( nGame, SIGTERM );
        waitpid( nGame, nullptr, 0 );
        if ( !bMenu )
        {
            State.SkipWithError( "the main menu never showed" );
            break;
        }
    }
    const double fRuns = double( std::max<int64_t>( 1, State.iterations() ) );
    State.counters["cores"] = fCores / fRuns;
    State.counters["resident_MB"] = fResident / fRuns;
    State.counters["load1"] = LoadAverage();
    std::filesystem::remove_all( Folder );
}
BENCHMARK( BM_IdleMainMenu )->Unit( benchmark::kSecond )->Iterations( 1 )->UseRealTime();

// From the main menu of a fresh start to the first frame of a single-player
// game, as the person waits for it: the Single player button's click until
// the set-up screen is up with the person in it, and Start's click (France
// taken) until the game screen's first frame is shown. Each run starts the
// client anew, so the game's pictures load as at a first game.
void BM_MainMenuToFirstGameFrame( benchmark::State& State )
{
    if ( !testsupport::RequireDisplay() )
    {
        State.SkipWithError( "needs a display" );
        return;
    }
    const SClientFolder ClientFolder;
    double fSetupTotal = 0, fGameTotal = 0;
    for ( auto _ : State )
    {
        std::string Error;
        double fSetup = 0, fGame = 0;
        TClientOptions Options;
        Options.OnStarted = [&]( CClientApplication& Application ) {
            MainMenuToGame( Application, fSetup, fGame, Error );
            PlatformInjectClose( Application.GetWindow() );
            Application.RunFrames( 1 );
        };
        RunClient( Options );
        if ( !Error.empty() )
        {
            State.SkipWithError( Error.c_str() );
            break;
        }
        State.SetIterationTime( fSetup + fGame );
        fSetupTotal += fSetup;
        fGameTotal += fGame;
    }
    const double fRuns = double( std::max<int64_t>( 1, State.iterations() ) );
    State.counters["setup_ms"] = fSetupTotal * 1000 / fRuns;
    State.counters["start_to_game_frame_ms"] = fGameTotal * 1000 / fRuns;
    State.counters["load1"] = LoadAverage();
}
BENCHMARK( BM_MainMenuToFirstGameFrame )->UseManualTime()->Unit( benchmark::kMillisecond )->Iterations( 3 );

// Resident memory of this process, in MB.
double ResidentMegabytes()
{
    std::ifstream Statm( "/proc/self/statm" );
    double fPages = 0, fResidentPages = 0;
    Statm >> fPages >> fResidentPages;
    return fResidentPages * double( sysconf( _SC_PAGESIZE ) ) / ( 1024.0 * 1024.0 );
}

// Resident memory of this process mapped from files (the libraries' code
// and data, files read through a mapping), in MB.
double ResidentFileMegabytes()
{
    std::ifstream ProcStatus( "/proc/self/status" );
    std::string Line;
    while ( std::getline( ProcStatus, Line ) )
        if ( Line.rfind( "RssFile:", 0 ) == 0 )
            return std::stod( Line.substr( 8 ) ) / 1024.0;
    return 0;
}

// Memory the allocator has handed out and not had back, in MB.
double HeapInUseMegabytes()
{
    const struct mallinfo2 Info = mallinfo2();
    return double( Info.uordblks + Info.hblkhd ) / ( 1024.0 * 1024.0 );
}

// The loopback device mixed as a sound card mixes, in real time, while the
// client plays: a sound then ends when it has played, and its voice is free
// again for the next. Without it nothing ever finishes, and every sound
// played takes another of the mixer's voices, which a player's machine
// never does.
class CSoundCard
{
public:
    CSoundCard() : _pDevice( CAudioDevice::Acquire() )
    {
        if ( _pDevice && _pDevice->IsLoopback() )
            _Mixer = std::thread( [this] { Mix(); } );
    }
    ~CSoundCard()
    {
        _bStop = true;
        if ( _Mixer.joinable() )
            _Mixer.join();
    }
    CSoundCard( const CSoundCard& ) = delete;
    CSoundCard& operator=( const CSoundCard& ) = delete;
    bool IsMixing() const { return _Mixer.joinable(); }

private:
    void Mix()
    {
        const int nRate = _pDevice->GetRate();
        constexpr int FRAMES = 1024;
        std::vector<short> Buffer( size_t( FRAMES ) * 2 );
        const Clock::time_point Start = Clock::now();
        int64_t nMixed = 0;
        while ( !_bStop )
        {
            const int64_t nDue = int64_t( std::chrono::duration<double>( Clock::now() - Start ).count() * nRate );
            for ( ; nMixed + FRAMES <= nDue; nMixed += FRAMES )
                _pDevice->Render( Buffer.data(), FRAMES );
            std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
        }
    }

    std::shared_ptr<CAudioDevice> _pDevice;
    std::thread _Mixer;
    std::atomic<bool> _bStop{ false };
};

// Memory given back after games: the client's resident memory on a fresh
// main menu, then after each of three single-player games (two years each
// (/0), or two years, then a single turn, then a single turn (/1); every
// phase ended with the Resolve button and played back, then left through
// the quit dialog's answer) back on the main menu, its sounds mixed in real
// time as a sound card mixes them.
// after_games_percent is the last against the first (goal: 110 or less;
// goal_met and the label say whether it is met). The heap figures are what
// the allocator has handed out and not had back; the file figures the part
// of the resident memory mapped from files (the libraries' code above all).
void BM_MemoryAfterGames( benchmark::State& State )
{
    if ( !testsupport::RequireDisplay() )
    {
        State.SkipWithError( "needs a display" );
        return;
    }
    const SClientFolder ClientFolder;
    const CSoundCard SoundCard;
    if ( !SoundCard.IsMixing() )
    {
        State.SkipWithError( "no loopback sound device to mix" );
        return;
    }
    std::string Error;
    std::vector<double> Resident, Heap, File;
    TClientOptions Options;
    Options.OnStarted = [&]( CClientApplication& Application ) {
        auto MenuShown = [&] {
            auto* pMenu = dynamic_cast<CMainMenu*>( Application.GetCurrentState() );
            return pMenu && pMenu->AreButtonsEnabled();
        };
        if ( !RunUntil( Application, MenuShown ) )
            Error = "the main menu never showed";
        Application.RunFrames( 30 );
        Resident.push_back( ResidentMegabytes() );
        Heap.push_back( HeapInUseMegabytes() );
        File.push_back( ResidentFileMegabytes() );
        int nGame = 0;
        for ( auto _ : State )
        {
            double fSetup = 0, fGame = 0;
            if ( !Error.empty() || !MainMenuToGame( Application, fSetup, fGame, Error ) )
                break;
            // Two years (or a single turn) played as a player plays them,
            // every turn played back.
            const bool bOneTurn = State.range( 0 ) == 1 && nGame++ > 0;
            if ( bOneTurn ? !PlayPhase( Application, [&] { Application.RunFrames( 1 ); }, Error )
                          : !PlayYears( Application, 2, Error ) )
                break;
            if ( auto* pScreen = dynamic_cast<CMapController*>( Application.GetCurrentState() ) )
                pScreen->GetGameMenu()->ConfirmQuit();
            if ( !RunUntil( Application, MenuShown ) )
            {
                Error = "the game never led back to the main menu";
                break;
            }
            Application.RunFrames( 30 );
            Resident.push_back( ResidentMegabytes() );
            Heap.push_back( HeapInUseMegabytes() );
            File.push_back( ResidentFileMegabytes() );
        }
        PlatformInjectClose( Application.GetWindow() );
        Application.RunFrames( 1 );
    };
    RunClient( Options );
    if ( !Error.empty() || Resident.size() < 2 )
    {
        State.SkipWithError( Error.empty() ? "no game was played" : Error.c_str() );
        return;
    }
    State.counters["menu_MB"] = Resident.front();
    State.counters["after_games_MB"] = Resident.back();
    const double fPercent = 100.0 * Resident.back() / Resident.front();
    State.counters["after_games_percent"] = fPercent;
    State.counters["menu_heap_MB"] = Heap.front();
    State.counters["after_games_heap_MB"] = Heap.back();
    State.counters["menu_file_MB"] = File.front();
    State.counters["after_games_file_MB"] = File.back();
    // The goal: back on the menu within 10 % of a fresh one's memory.
    State.counters["goal_met"] = fPercent <= 110.0 ? 1 : 0;
    State.SetLabel( fPercent <= 110.0 ? "within 110 % of a fresh menu" : "GOAL MISSED: more than 110 % of a fresh menu" );
    for ( size_t i = 1; i + 1 < Resident.size(); ++i )
        State.counters["after_game" + std::to_string( i ) + "_MB"] = Resident[i];
    State.counters["load1"] = LoadAverage();
}
BENCHMARK( BM_MemoryAfterGames )->Arg( 0 )->Arg( 1 )->Unit( benchmark::kSecond )->Iterations( 3 )->UseRealTime();

// One frame of the main menu: backdrop, logo, lights and buttons drawn and
// shown. frames_per_second is the figure (goal: 30 or more).
void BM_MainMenuFrame( benchmark::State& State )
{
    if ( !testsupport::RequireDisplay() )
    {
        State.SkipWithError( "needs a display" );
        return;
    }
    const SClientFolder ClientFolder;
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
}
BENCHMARK( BM_MainMenuFrame )->Unit( benchmark::kMillisecond )->MinTime( 2.0 )->UseRealTime();

} // namespace
