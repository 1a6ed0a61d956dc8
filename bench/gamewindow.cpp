// The game screen as a player meets it: the whole client, in this process,
// on its real window under Xvfb with Mesa's software renderer, on two cores
// (the first two the program may run on; PALANDRY_BENCH_CORES says another
// number), run by the program's own paced loop while the mouse and keys are
// given to its window the way a player gives them:
// - map still: the pointer circling over the map, which does not move;
// - scrolling: the arrow keys held, right then left, for a second each;
// - zooming: the wheel turned a notch every tenth of a second, in and out;
// - idle: nothing touched (after four seconds to settle), where the share
//   of a core the process uses is the figure;
// - playback: the turn ended with the Resolve button, the pointer moved
//   off it and left at rest, from the last frame before the playback's
//   first (so the first frame's wait counts) to the playback's end;
// - later playback: the same for the fall of the next year, with the
//   units built since (the phases between passed quickly with the
//   immediate turn resolver).
// Every frame shown in the window is counted when its swap returns. Each
// row gives the frames a second, the 95th-percentile gap between frames
// and the longest gap (the wait for the row's first frame also on its
// own), as minimum / median / maximum of three runs (or of
// PALANDRY_BENCH_RUNS) of a fresh client, at 1024x768 and 1920x1080 (or the
// one size of PALANDRY_BENCH_SIZE), every row or those PALANDRY_BENCH_ROWS
// names ("still,scrolling,zooming,idle,playback,later", any of them, for a
// profile of one). Goals: 45 frames a second in every
// moving row at 1024x768 and 30 at 1920x1080, gaps of at most 50 ms at the
// 95th percentile and none over 150 ms in any run's playbacks, and at most a
// tenth of a core when idle. A missed goal is marked in the table; a run
// that cannot drive the screen (no game screen, no frames, a camera that
// does not move, no playback, a pointer that did not rest through it, no
// later fall) stops the program with an error and exit code 1.
// Other work on the machine slows every figure: each table carries the
// load average, and the cores the program ran on should be left quiet
// (taskset -c 6,7 when the others build on cores 0-5).

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "clientdriving.h"
#include "twocores.h"

#include "adjudication/match.h"
#include "client/entrypoint.h"
#include "clientbase/gamesettings.h"
#include "gui/button.h"
#include "gui/fixedwindow.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/mapcontroller.h"
#include "markers/resolutiondirector.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "markers/markercontroller.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/ingamepanels.h"
#include "platform/render/renderdevice.h"

#include "../tests/client/xwindowpixels.h"
#include "../tests/support/display.h"

namespace
{
using namespace benchclient;
using namespace std::chrono_literals;

const int s_nCores = benchcores::s_nCores;

// What one row of one run measured.
struct SFigures
{
    double fFps = 0;
    double fGap95 = 0;   // ms
    double fLongest = 0; // ms
    double fFirst = 0;   // ms, the wait for the first frame
    double fCores = 0;   // processor time over wall time, all threads
};

double ProcessSeconds()
{
    rusage Usage{};
    getrusage( RUSAGE_SELF, &Usage );
    return double( Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec ) +
           double( Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec ) * 1e-6;
}

// How far apart two points are.
float Apart( const CVector3& a, const CVector3& b )
{
    return std::sqrt( ( a.x - b.x ) * ( a.x - b.x ) + ( a.y - b.y ) * ( a.y - b.y ) + ( a.z - b.z ) * ( a.z - b.z ) );
}

double Milliseconds( Clock::duration d )
{
    return std::chrono::duration<double, std::milli>( d ).count();
}

// Every frame shown in the window while it lives.
class CShownFrames
{
public:
    CShownFrames()
        : _nListener( render::AddPresentListener( [this]( Clock::time_point At ) { _Times.push_back( At ); } ) )
    {
    }
    ~CShownFrames() { render::RemovePresentListener( _nListener ); }

    // The last frame shown at or before the time (the time itself when none
    // was).
    Clock::time_point LastAtOrBefore( Clock::time_point At ) const
    {
        const auto Found = std::upper_bound( _Times.begin(), _Times.end(), At );
        return Found == _Times.begin() ? At : *std::prev( Found );
    }
    CShownFrames( const CShownFrames& ) = delete;
    CShownFrames& operator=( const CShownFrames& ) = delete;

    // The figures of the frames shown from From to To; the gaps include the
    // wait for the first frame and after the last.
    SFigures Between( Clock::time_point From, Clock::time_point To, double fCpuSeconds ) const
    {
        SFigures Figures;
        std::vector<double> Gaps;
        Clock::time_point Last = From;
        int nFrames = 0;
        for ( const Clock::time_point At : _Times )
            if ( At > From && At <= To )
            {
                if ( Gaps.empty() )
                    Figures.fFirst = Milliseconds( At - Last );
                Gaps.push_back( Milliseconds( At - Last ) );
                Last = At;
                ++nFrames;
            }
        Gaps.push_back( Milliseconds( To - Last ) );
        std::sort( Gaps.begin(), Gaps.end() );
        const double fSeconds = std::chrono::duration<double>( To - From ).count();
        Figures.fFps = nFrames / fSeconds;
        Figures.fGap95 = Gaps[std::min( Gaps.size() - 1, size_t( std::ceil( 0.95 * double( Gaps.size() ) ) ) - 1 )];
        Figures.fLongest = Gaps.back();
        Figures.fCores = fCpuSeconds / fSeconds;
        return Figures;
    }

private:
    std::vector<Clock::time_point> _Times;
    const int _nListener;
};

// A player's hand on the mouse and keys, in a thread of its own while the
// program's loop runs: it calls Step with the time since it began, every
// few milliseconds, until stopped.
class CHand
{
public:
    explicit CHand( std::function<void( Clock::duration )> Step )
        : _Thread( [this, Step] {
              const Clock::time_point Start = Clock::now();
              while ( !_bStop )
              {
                  Step( Clock::now() - Start );
                  std::this_thread::sleep_for( 5ms );
              }
          } )
    {
    }
    ~CHand()
    {
        _bStop = true;
        _Thread.join();
    }

private:
    std::atomic<bool> _bStop{ false };
    std::thread _Thread;
};

struct SFailure
{
    std::string Why;
};

class CGameWindowRun
{
public:
    CGameWindowRun( CClientApplication& Application, CShownFrames& Frames )
        : _App( Application ), _Frames( Frames )
    {
    }

    std::map<std::string, SFigures> Rows;

    void Play()
    {
        double fSetup = 0, fGame = 0;
        std::string Error;
        if ( !MainMenuToGame( _App, fSetup, fGame, Error ) )
            throw SFailure{ Error };
        _App.RunFrames( 5 );
        CloseWhatIsOpen( _App );
        PointerToMiddle();
        // The first pictures and the screen's own start settle.
        _App.RunFor( 3s );
        if ( Wanted( "still" ) )
            MapStill();
        if ( Wanted( "scrolling" ) )
            Scrolling();
        if ( Wanted( "zooming" ) )
            Zooming();
        if ( Wanted( "idle" ) )
            Idle();
        if ( Wanted( "playback" ) )
            Playback();
        if ( Wanted( "later" ) )
            LaterPlayback();
    }

    // Whether PALANDRY_BENCH_ROWS (a list with commas) names the row, or
    // is not set.
    static bool Wanted( const std::string& Row )
    {
        const char* pRows = std::getenv( "PALANDRY_BENCH_ROWS" );
        if ( !pRows )
            return true;
        const std::string Rows = "," + std::string( pRows ) + ",";
        return Rows.find( "," + Row + "," ) != std::string::npos;
    }

private:
    CMapController& Screen()
    {
        auto* pScreen = dynamic_cast<CMapController*>( _App.GetCurrentState() );
        if ( !pScreen )
            throw SFailure{ "the game screen is gone" };
        return *pScreen;
    }
    CPoint Middle() const { return CPoint( _App.GetScreenSize().x / 2, _App.GetScreenSize().y / 2 ); }
    void PointerToMiddle()
    {
        const CPoint Now = _App.GetMouse()->GetPosition();
        PlatformInjectMouseMotion( _App.GetWindow(), Middle().x - Now.x, Middle().y - Now.y );
        _App.RunFrames( 2 );
    }

    // Runs the program's loop for the time, in slices, with the hand at
    // work; after each slice Check is asked whether to go on. The row's
    // figures come from Begin (the first slice's start, or the time Check
    // last answered it with bBegin) to the end.
    SFigures Measure( Clock::duration Time, std::function<void( Clock::duration )> Step,
                      std::function<void()> AfterSlice = nullptr )
    {
        const double fCpu = ProcessSeconds();
        const Clock::time_point From = Clock::now();
        {
            CHand Hand( std::move( Step ) );
            while ( Clock::now() - From < Time )
            {
                _App.RunFor( std::min<Clock::duration>( 500ms, Time - ( Clock::now() - From ) ) );
                if ( AfterSlice )
                    AfterSlice();
            }
        }
        return _Frames.Between( From, Clock::now(), ProcessSeconds() - fCpu );
    }

    // The window as the player sees it, kept beside the benchmark as
    // gamewindow_<size>_<name>.png.
    void Keep( const char* pName )
    {
        xpixels::CXDisplay X;
        xpixels::SShot Shot;
        const CPoint Pixels = _App.GetGraphicsSettings().GetSize();
        const std::string Size = std::to_string( Pixels.x ) + "x" + std::to_string( Pixels.y );
        if ( X.Grab( X.FindWindow( CClientApplication::APPLICATION_NAME ), Shot ) )
            xpixels::SaveShot( Shot, std::filesystem::read_symlink( "/proc/self/exe" ).parent_path() /
                                         ( "gamewindow_" + Size + "_" + pName + ".png" ) );
    }

    void MapStill()
    {
        // A small circle about the middle of the map, a step every 15 ms.
        const TWindowHandle hWnd = _App.GetWindow();
        int nStep = 0;
        Clock::duration Next{};
        const CVector3 Eye = Screen().GetCameraView()->GetMapCamera().GetEye();
        Rows["map still"] = Measure( 5s, [&, hWnd]( Clock::duration Since ) {
            if ( Since < Next )
                return;
            Next += 15ms;
            static const int STEPS[8][2] = { { 6, 0 }, { 4, 4 }, { 0, 6 }, { -4, 4 }, { -6, 0 }, { -4, -4 }, { 0, -6 }, { 4, -4 } };
            PlatformInjectMouseMotion( hWnd, STEPS[nStep % 8][0], STEPS[nStep % 8][1] );
            ++nStep;
        } );
        if ( Apart( Screen().GetCameraView()->GetMapCamera().GetEye(), Eye ) > 1e-3f )
            throw SFailure{ "the map moved while only the pointer did" };
        Keep( "still" );
    }

    void Scrolling()
    {
        const TWindowHandle hWnd = _App.GetWindow();
        int nHeld = 0; // 1 right, 2 left
        std::vector<CVector3> Seen = { Screen().GetCameraView()->GetMapCamera().GetLookAt() };
        Rows["scrolling"] = Measure(
            5s,
            [&, hWnd]( Clock::duration Since ) {
                const int nWant = ( Since / 1s ) % 2 == 0 ? 1 : 2;
                if ( nWant == nHeld )
                    return;
                if ( nHeld )
                    PlatformInjectKey( hWnd, nHeld == 1 ? KEY_RIGHT : KEY_LEFT, false );
                PlatformInjectKey( hWnd, nWant == 1 ? KEY_RIGHT : KEY_LEFT, true );
                nHeld = nWant;
            },
            [&] { Seen.push_back( Screen().GetCameraView()->GetMapCamera().GetLookAt() ); } );
        PlatformInjectKey( hWnd, nHeld == 1 ? KEY_RIGHT : KEY_LEFT, false );
        _App.RunFrames( 2 );
        int nMoves = 0;
        for ( size_t i = 1; i < Seen.size(); ++i )
            nMoves += Apart( Seen[i], Seen[i - 1] ) > 1e-3f ? 1 : 0;
        if ( nMoves < int( Seen.size() ) / 2 )
            throw SFailure{ "the arrow keys did not scroll the map" };
    }

    void Zooming()
    {
        const TWindowHandle hWnd = _App.GetWindow();
        Clock::duration Next{};
        int nNotch = 0;
        std::vector<CVector3> Seen = { Screen().GetCameraView()->GetMapCamera().GetEye() };
        Rows["zooming"] = Measure(
            5s,
            [&, hWnd]( Clock::duration Since ) {
                if ( Since < Next )
                    return;
                Next += 100ms;
                // Two notches in, two out.
                PlatformInjectWheel( hWnd, ( nNotch++ / 2 ) % 2 == 0 ? 1 : -1 );
            },
            [&] { Seen.push_back( Screen().GetCameraView()->GetMapCamera().GetEye() ); } );
        _App.RunFrames( 2 );
        int nMoves = 0;
        for ( size_t i = 1; i < Seen.size(); ++i )
            nMoves += Apart( Seen[i], Seen[i - 1] ) > 1e-3f ? 1 : 0;
        if ( nMoves < int( Seen.size() ) / 2 )
            throw SFailure{ "the wheel did not zoom the map" };
    }

    void Idle()
    {
        _App.RunFor( 4s );
        Rows["idle"] = Measure( 6s, []( Clock::duration ) {} );
    }

    void Playback()
    {
        Rows["playback"] = PlaybackOfThisPhase();
    }

    // The phases up to the fall of the year after the one the game is in
    // (its units built in the winter between) played as a player in a hurry
    // plays them, with the immediate turn resolver: each turn's orders shown
    // at once and passed with OK. That fall's playback, the full one again,
    // is measured.
    void LaterPlayback()
    {
        CMapController& Game = Screen();
        const int nYear = Game.GetMatch()->GetTurn().GetYear() + 1;
        CInterfaceSettings& Preferences = _App.GetGameSettings()->GetInterfaceSettings();
        Preferences.SetImmidiateTurnResolver( true );
        std::string Error;
        for ( ;; )
        {
            const TPalandryTime Turn = Game.GetMatch()->GetTurn();
            if ( Turn.GetYear() > nYear || Game.GetGameWorld()->HasGameEnded() )
                throw SFailure{ "the game never reached the fall of " + std::to_string( nYear ) };
            if ( Turn.GetYear() == nYear && Turn.GetPhase() == TPalandryTime::FALL )
                break;
            const bool bPlayed = PlayPhase(
                _App,
                [&] {
                    _App.RunFrames( 1 );
                    if ( Game.IsWindowShown( CString( "DoneWithResolveDialog" ) ) )
                        PressIn( _App, Game.GetWindow( CString( "DoneWithResolveDialog" ) ), "OKButton" );
                },
                Error );
            if ( !bPlayed )
                throw SFailure{ Error };
            if ( &Screen() != &Game )
                throw SFailure{ "the game screen went while its years were played" };
        }
        Preferences.SetImmidiateTurnResolver( false );
        CloseWhatIsOpen( _App );
        // The windows closed, the first pictures of the phase settle.
        _App.RunFor( 2s );
        Rows["later playback"] = PlaybackOfThisPhase();
    }

    // The computer players order, the turn is resolved, and its playback is
    // measured from the last frame shown before its first one to its end,
    // the pointer at rest off the Resolve button from the press on.
    SFigures PlaybackOfThisPhase()
    {
        Clock::time_point From{}, To{};
        double fCpu = 0;
        std::string Error;
        bool bRested = false;
        CPoint Rest, AtStart, AtEnd;
        const bool bPlayed = PlayPhase(
            _App,
            [&] {
                // The pointer off the button and the screen's edges, and
                // left there.
                if ( !bRested )
                {
                    PointerToMiddle();
                    Rest = _App.GetMouse()->GetPosition();
                }
                bRested = true;
                const Clock::time_point SliceStart = Clock::now();
                const double fSliceCpu = ProcessSeconds();
                _App.RunFor( 5ms );
                const bool bPlaying = IsPlayingBack( _App );
                if ( bPlaying && From == Clock::time_point() )
                {
                    From = _Frames.LastAtOrBefore( SliceStart );
                    fCpu = fSliceCpu;
                    AtStart = _App.GetMouse()->GetPosition();
                }
                if ( !bPlaying && From != Clock::time_point() && To == Clock::time_point() )
                {
                    To = Clock::now();
                    fCpu = ProcessSeconds() - fCpu;
                    AtEnd = _App.GetMouse()->GetPosition();
                }
            },
            Error );
        if ( !bPlayed )
            throw SFailure{ Error };
        if ( From == Clock::time_point() || To == Clock::time_point() )
            throw SFailure{ "the turn was not played back" };
        if ( To - From < 2s )
            throw SFailure{ "the playback lasted less than two seconds" };
        if ( AtStart != Rest || AtEnd != Rest )
            throw SFailure{ "the pointer did not rest through the playback" };
        return _Frames.Between( From, To, fCpu );
    }

    CClientApplication& _App;
    CShownFrames& _Frames;
};

// One run: a fresh client in a folder of its own, its window of the size.
std::map<std::string, SFigures> RunOnce( int nWidth, int nHeight )
{
    const SClientFolder Folder( nWidth, nHeight );
    *GetSettings() = CGameSettings();
    CShownFrames Frames;
    std::map<std::string, SFigures> Rows;
    std::string Error;
    TClientOptions Options;
    Options.OnStarted = [&]( CClientApplication& Application ) {
        try
        {
            // The window's pixels: a large window shows the interface
            // scaled up, in fewer units.
            const CPoint Pixels = Application.GetGraphicsSettings().GetSize();
            if ( Pixels.x != nWidth || Pixels.y != nHeight )
                throw SFailure{ "the window is not of the size asked for" };
            CGameWindowRun Run( Application, Frames );
            Run.Play();
            Rows = Run.Rows;
        }
        catch ( const SFailure& Failure )
        {
            Error = Failure.Why;
        }
        if ( auto* pScreen = dynamic_cast<CMapController*>( Application.GetCurrentState() ) )
            pScreen->GetGameMenu()->ConfirmQuit();
        Application.RunFrames( 5 );
        PlatformInjectClose( Application.GetWindow() );
        Application.RunFrames( 1 );
    };
    RunClient( Options );
    if ( !Error.empty() )
        throw SFailure{ Error };
    return Rows;
}

struct SSpread
{
    double fMin, fMedian, fMax;
};

SSpread Spread( std::vector<double> Values )
{
    std::sort( Values.begin(), Values.end() );
    return { Values.front(), Values[Values.size() / 2], Values.back() };
}

std::string Format( const SSpread& s, const char* pFormat )
{
    char Text[96];
    std::snprintf( Text, sizeof( Text ), ( std::string( pFormat ) + " / " + pFormat + " / " + pFormat ).c_str(), s.fMin,
                   s.fMedian, s.fMax );
    return Text;
}

} // namespace

int main()
{
    std::vector<std::pair<int, int>> Sizes = { { 1024, 768 }, { 1920, 1080 } };
    if ( const char* pSize = std::getenv( "PALANDRY_BENCH_SIZE" ) )
    {
        int w = 0, h = 0;
        if ( std::sscanf( pSize, "%dx%d", &w, &h ) != 2 || w < 640 || h < 480 )
        {
            std::fprintf( stderr, "bench_gamewindow: PALANDRY_BENCH_SIZE must read like 1920x1080\n" );
            return 1;
        }
        Sizes = { { w, h } };
    }
    if ( const char* pRows = std::getenv( "PALANDRY_BENCH_ROWS" ) )
        for ( size_t nStart = 0; nStart <= std::strlen( pRows ); )
        {
            const std::string Rows( pRows );
            const size_t nComma = std::min( Rows.find( ',', nStart ), Rows.size() );
            const std::string Row = Rows.substr( nStart, nComma - nStart );
            if ( Row != "still" && Row != "scrolling" && Row != "zooming" && Row != "idle" && Row != "playback" &&
                 Row != "later" )
            {
                std::fprintf( stderr, "bench_gamewindow: PALANDRY_BENCH_ROWS names rows among "
                                      "still,scrolling,zooming,idle,playback,later, not \"%s\"\n",
                              Row.c_str() );
                return 1;
            }
            nStart = nComma + 1;
        }
    const char* pRuns = std::getenv( "PALANDRY_BENCH_RUNS" );
    const int nRuns = pRuns ? std::max( 1, std::atoi( pRuns ) ) : 3;
    if ( !testsupport::RequireDisplay() )
    {
        std::fprintf( stderr, "bench_gamewindow: no display, and no Xvfb could be started\n" );
        return 1;
    }
    std::printf( "bench_gamewindow: %d core(s), %d run(s) per size\n", s_nCores, nRuns );
    bool bAllMet = true;
    for ( const auto& [nWidth, nHeight] : Sizes )
    {
        std::map<std::string, std::vector<SFigures>> Runs;
        for ( int nRun = 0; nRun < nRuns; ++nRun )
        {
            try
            {
                for ( const auto& [Row, Figures] : RunOnce( nWidth, nHeight ) )
                    Runs[Row].push_back( Figures );
            }
            catch ( const SFailure& Failure )
            {
                std::fprintf( stderr, "bench_gamewindow: %dx%d, run %d: %s\n", nWidth, nHeight, nRun + 1,
                              Failure.Why.c_str() );
                return 1;
            }
        }
        const double fGoalFps = nWidth * nHeight > 1024 * 768 ? 30.0 : 45.0;
        std::printf( "\n%dx%d, load average %.1f at the end; min / median / max of %d runs\n", nWidth, nHeight,
                     LoadAverage(), nRuns );
        std::printf( "| %-14s | %-22s | %-22s | %-24s | %-22s | %-19s |\n", "row", "frames a second",
                     "95th-pct gap (ms)", "longest gap (ms)", "first frame (ms)", "cores used" );
        for ( const char* pRow : { "map still", "scrolling", "zooming", "playback", "later playback", "idle" } )
        {
            std::vector<double> Fps, Gap95, Longest, First, Cores;
            if ( Runs[pRow].empty() )
                continue;
            for ( const SFigures& f : Runs[pRow] )
            {
                Fps.push_back( f.fFps );
                Gap95.push_back( f.fGap95 );
                Longest.push_back( f.fLongest );
                First.push_back( f.fFirst );
                Cores.push_back( f.fCores );
            }
            const SSpread sFps = Spread( Fps ), sGap = Spread( Gap95 ), sLong = Spread( Longest ), sCores = Spread( Cores );
            std::string Missed;
            if ( std::string( pRow ) == "idle" )
            {
                if ( sCores.fMedian > 0.10 )
                    Missed = "more than 0.10 of a core";
            }
            else
            {
                if ( sFps.fMedian < fGoalFps )
                    Missed = "under " + std::to_string( int( fGoalFps ) ) + " frames a second";
                if ( sGap.fMedian > 50.0 )
                    Missed += std::string( Missed.empty() ? "" : ", " ) + "95th-percentile gap over 50 ms";
                if ( std::string( pRow ).find( "playback" ) != std::string::npos && sLong.fMax > 150.0 )
                    Missed += std::string( Missed.empty() ? "" : ", " ) + "a gap over 150 ms";
            }
            bAllMet = bAllMet && Missed.empty();
            std::printf( "| %-14s | %-22s | %-22s | %-24s | %-22s | %-19s |%s\n", pRow,
                         Format( sFps, "%.1f" ).c_str(), Format( sGap, "%.0f" ).c_str(),
                         Format( sLong, "%.0f" ).c_str(), Format( Spread( First ), "%.0f" ).c_str(),
                         Format( sCores, "%.2f" ).c_str(), Missed.empty() ? "" : ( " GOAL MISSED: " + Missed ).c_str() );
        }
        std::fflush( stdout );
    }
    std::printf( "\n%s\n", bAllMet ? "every goal met" : "some goals missed (marked above)" );
    return 0;
}
