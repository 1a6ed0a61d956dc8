// Long games on the game screen: the screen drawn each frame on Mesa through
// EGL in a small window, every resolved phase played back on the map, the
// computer players thinking each frame. Every phase ends within a bound,
// and over thirty years resident memory grows no faster than the game's
// history does. The memory curve is kept in the build folder.

#include "tests/mapscreen/gamescreenfixture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "adjudication/standardvictorycondition.h"
#include "foundation/blob.h"
#include "markers/resolutiondirector.h"
#include "markers/markercontroller.h"
#include "system/mswindxsysconfig.h"

using namespace gamescreentest;

namespace
{

// Resident memory of this process in bytes.
size_t ResidentBytes()
{
    std::ifstream Statm( "/proc/self/statm" );
    size_t nPages = 0, nResident = 0;
    Statm >> nPages >> nResident;
    return nResident * size_t( sysconf( _SC_PAGESIZE ) );
}

struct SSample
{
    int nYear = 0;
    double fResident = 0.0;
    double fHistory = 0.0;
    // The year's frames in milliseconds: the median and the longest on
    // the wall clock, and the median of the processor time the process
    // (its drawing threads included) spent on a frame, which a busy
    // machine disturbs less.
    double fMedianFrameMs = 0.0;
    double fLongestFrameMs = 0.0;
    double fMedianFrameCpuMs = 0.0;
};

double Median( std::vector<double>& Values )
{
    if ( Values.empty() )
        return 0.0;
    std::sort( Values.begin(), Values.end() );
    return Values[Values.size() / 2];
}

// The processor time of the whole process, in milliseconds.
double ProcessCpuMs()
{
    timespec Now{};
    clock_gettime( CLOCK_PROCESS_CPUTIME_ID, &Now );
    return double( Now.tv_sec ) * 1000.0 + double( Now.tv_nsec ) / 1.0e6;
}

// A year's frame times into its sample; the lists are used up.
void SetFrameTimes( SSample& Sample, std::vector<double>& FrameMs, std::vector<double>& FrameCpuMs )
{
    if ( FrameMs.empty() )
        return;
    Sample.fMedianFrameMs = Median( FrameMs );
    Sample.fLongestFrameMs = FrameMs.back();
    Sample.fMedianFrameCpuMs = Median( FrameCpuMs );
    FrameMs.clear();
    FrameCpuMs.clear();
}

// The least-squares slope of a value over the years.
double Slope( const std::vector<SSample>& Samples, double SSample::*pValue )
{
    const double n = double( Samples.size() );
    double fX = 0.0, fY = 0.0;
    for ( const SSample& Sample : Samples )
    {
        fX += Sample.nYear;
        fY += Sample.*pValue;
    }
    fX /= n;
    fY /= n;
    double fXY = 0.0, fXX = 0.0;
    for ( const SSample& Sample : Samples )
    {
        fXY += ( Sample.nYear - fX ) * ( Sample.*pValue - fY );
        fXX += ( Sample.nYear - fX ) * ( Sample.nYear - fX );
    }
    return fXX > 0.0 ? fXY / fXX : 0.0;
}

// The system's services with the test's hand-moved clock, so that the
// computer players' phase clocks run with the screen's.
class CHandClockSystem : public CMsWinDxSysConfig
{
public:
    explicit CHandClockSystem( const double* pNow ) : _pNow( pNow ) {}
    CClock* CreateClock() override { return new CHandClock( _pNow ); }

private:
    const double* _pNow;
};

} // namespace

class SoakTest : public GameScreenTest
{
protected:
    void SetUp() override
    {
        // The memory curve starts with every type in memory, so that what
        // the screen loads as it goes is not taken for growth.
        _bLoadEveryTypeAtStart = true;
        GameScreenTest::SetUp();
        _pOldSystem = GetSystemConfig();
        _System.SetThreadString( CString( "SessionName" ), CString( "UNNAMED_SESSION" ) );
        SetSystemConfig( &_System );
    }
    void TearDown() override
    {
        GameScreenTest::TearDown();
        SetSystemConfig( _pOldSystem );
    }
    CHandClockSystem _System{ &_Config._fNow };
    CSystemConfig* _pOldSystem = nullptr;

    // The screen's size: a small window, where the game's own logic and
    // memory are what is measured.
    int _nWidth = 320;
    int _nHeight = 240;
    // Game-clock seconds per frame: a playback takes a handful of frames,
    // and the computer players plan in slices over many frames.
    static constexpr double FRAME_SECONDS = 2.0;

    render::IRenderDevice* MakeDevice() override
    {
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( _nWidth, _nHeight, Error );
        EXPECT_NE( _pDevice, nullptr ) << Error;
        return _pDevice;
    }

    // The standard game that nobody can win (more centres than the map
    // holds, no draw) on the screen, France at this machine; the named
    // nations are people.
    void StartGame( std::initializer_list<const char*> People )
    {
        std::unique_ptr<Match> pMatch = StandardGame( People );
        pMatch->SetVictoryCondition( new TStandardVictoryCondition( 1000, false, CExpressionSet() ) );
        pMatch->GetPhaseSeconds().SetTimerMode( 0 );
        _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_WORLD_LOCAL, SESSION_MODE_LOCAL,
                               0, "France", "SoakTest" );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        // As the application enters a state: the screen connects its
        // session and starts the computer players.
        _pScreen->Enter();
        _pScreen->OnEntered();
        ASSERT_TRUE( _pScreen->GetSession()->IsConnected() );
        ASSERT_EQ( _pScreen->GetNoOfAIControllers(), 7u - People.size() );
        CloseOpeningBriefing();
        ASSERT_NE( _pScreen->GetMarkers(), nullptr ) << "the playback runs on the map's markers";
    }

    // Frames until the phase changes; fails when it outlasts its time limit
    // by a minute. A person at this machine ends each order phase at once,
    // as the resolve button does, without giving orders. True when the
    // phase played back on the map.
    bool PlayPhase()
    {
        Match* pGame = _pScreen->GetMatch();
        TPlayer* pPerson = _pScreen->GetGameWorld()->GetFirstLocalPlayer();
        const bool bPerson = pPerson->GetType() != PLAYERTYPE_COMPUTER;
        const TPalandryTime Turn = pGame->GetTurn();
        const double fBound = pGame->GetPhaseTimeLimit() + 60.0;
        const double fStart = _Config._fNow;
        bool bPlayedBack = false;
        while ( pGame->GetTurn() == Turn )
        {
            if ( bPerson && !Turn.IsResolutionPhase() && !pGame->IsReadyToResolve( pPerson ) )
                _pScreen->GetTurn()->EndTurn();
            const auto Before = std::chrono::steady_clock::now();
            const double fCpuBefore = ProcessCpuMs();
            Frame( FRAME_SECONDS );
            _FrameMs.push_back( std::chrono::duration<double, std::milli>( std::chrono::steady_clock::now() - Before ).count() );
            _FrameCpuMs.push_back( ProcessCpuMs() - fCpuBefore );
            bPlayedBack = bPlayedBack || _pScreen->GetMarkers()->GetPlayback() != nullptr;
            if ( _Config._fNow - fStart > fBound )
            {
                std::string Waiting;
                for ( TParticipant* pParticipant : pGame->GetParticipants() )
                    if ( !( Turn.IsResolutionPhase() ? pParticipant->IsResolveReady() : pParticipant->IsReadyToResolve() ) )
                        Waiting += std::string( " " ) + pParticipant->GetNation()->GetName().GetCharPtr();
                ADD_FAILURE() << Turn.GetDebugText().GetCharPtr() << " did not end, waiting for" << Waiting;
                return bPlayedBack;
            }
            if ( _pScreen->HasLeft() )
            {
                ADD_FAILURE() << "the game ended in " << Turn.GetDebugText().GetCharPtr();
                return bPlayedBack;
            }
        }
        return bPlayedBack;
    }

    // Plays the given years from the start, a sample at the start and after
    // each year; the screen plays every resolved phase back to its end.
    std::vector<SSample> PlayYears( int nYears )
    {
        Match* pGame = _pScreen->GetMatch();
        CMarkerController* pMarkers = _pScreen->GetMarkers();
        const int nFirstYear = pGame->GetTurn().GetYear();
        std::vector<SSample> Samples;
        auto Sample = [&]() {
            Samples.push_back( { pGame->GetTurn().GetYear() - nFirstYear, double( ResidentBytes() ), double( HistorySize() ) } );
            SetFrameTimes( Samples.back(), _FrameMs, _FrameCpuMs );
        };
        Sample();
        int nPlaybacks = 0;
        while ( pGame->GetTurn().GetYear() < nFirstYear + nYears && !HasFailure() )
        {
            const TPalandryTime Turn = pGame->GetTurn();
            const bool bPlayedBack = PlayPhase();
            if ( Turn.IsResolutionPhase() )
            {
                // The person saw the whole playback before the game went on.
                EXPECT_TRUE( bPlayedBack ) << Turn.GetDebugText().GetCharPtr();
                EXPECT_TRUE( pMarkers->GetPlayback() && pMarkers->GetPlayback()->IsEnded() ) << Turn.GetDebugText().GetCharPtr();
                ++nPlaybacks;
            }
            if ( pGame->GetTurn().GetYear() != Turn.GetYear() )
                Sample();
        }
        EXPECT_EQ( int( Samples.size() ), nYears + 1 );
        EXPECT_GE( nPlaybacks, 2 * nYears );
        return Samples;
    }

    // Keeps the samples as a CSV file of that name in the build folder's
    // soak folder; returns its path.
    static std::filesystem::path WriteCurve( const std::vector<SSample>& Samples, const char* pName )
    {
        const std::filesystem::path Folder = std::filesystem::path( PALANDRY_OUTPUT_DIR ) / "soak";
        std::filesystem::create_directories( Folder );
        std::ofstream Curve( Folder / pName );
        Curve << "year,resident_bytes,history_bytes,median_frame_ms,longest_frame_ms,median_frame_cpu_ms\n";
        for ( const SSample& Sample : Samples )
            Curve << Sample.nYear << ',' << size_t( Sample.fResident ) << ',' << size_t( Sample.fHistory ) << ','
                  << Sample.fMedianFrameMs << ',' << Sample.fLongestFrameMs << ',' << Sample.fMedianFrameCpuMs << '\n';
        return Folder / pName;
    }

    std::vector<double> _FrameMs;
    std::vector<double> _FrameCpuMs;

    // The session's command log and the saved game: the game's history.
    size_t HistorySize() const
    {
        return matchtest::WriteText( *_pScreen->GetMatch() ).size() + size_t( _pScreen->GetSession()->WriteGameState().GetSize() );
    }
};

// Seven computer players alone: every phase of the first year ends, also
// the ones in which they negotiate deals with each other.
TEST_F( SoakTest, ComputerPlayersAloneEndEveryPhase )
{
    StartGame( {} );
    Match* pGame = _pScreen->GetMatch();
    const int nEnd = pGame->GetTurn().GetYear() + 1;
    while ( pGame->GetTurn().GetYear() < nEnd && !HasFailure() )
        PlayPhase();
}

TEST_F( SoakTest, ThirtyYearsOnTheGameScreenInTheMemoryTheHistoryExplains )
{
    // The sanitizer build runs a few times slower and holds freed memory
    // back in its quarantine, so resident memory there says nothing about
    // growth: it plays fewer years and checks memory through its own leak
    // report at exit.
#if defined( __SANITIZE_ADDRESS__ )
    constexpr int YEARS = 2;
    constexpr bool bFitMemory = false;
#else
    constexpr int YEARS = 30;
    constexpr bool bFitMemory = true;
#endif
    // France is the person at this machine, who passes every turn: the
    // screen plays each resolved phase back before it tells that the person
    // has seen it. The other six are computer players.
    StartGame( { "France" } );
    const std::vector<SSample> Samples = PlayYears( YEARS );
    ASSERT_EQ( int( Samples.size() ), YEARS + 1 );
    const std::filesystem::path Curve = WriteCurve( Samples, "memory.csv" );

    // After the first years have filled the caches and pools, resident
    // memory may grow with the history the game keeps: its commands, its
    // conversations and its board of every phase. Held as objects, these
    // take about five times the size of their text (measured over thirty
    // years in the release build: 0.59 MB a year of memory for 0.11 MB a
    // year of history), so the bound is twice that. A frame's worth kept
    // per phase (one 320x240 picture, 300 kB, four to five phases a year)
    // adds about 1.9 MB a year and fails here.
    constexpr double HISTORY_FACTOR = 10.0;
    constexpr double ALLOWANCE = 256.0 * 1024.0;
    if ( bFitMemory )
    {
        const std::vector<SSample> Settled( Samples.begin() + 3, Samples.end() );
        const double fGrowth = Slope( Settled, &SSample::fResident );
        const double fHistoryGrowth = Slope( Settled, &SSample::fHistory );
        EXPECT_LE( fGrowth, HISTORY_FACTOR * fHistoryGrowth + ALLOWANCE )
            << "resident memory grows by " << fGrowth / 1024.0 << " kB a year, the history by " << fHistoryGrowth / 1024.0
            << " kB; the curve is in " << Curve.string();
    }
    EXPECT_EQ( _pLog->MissingTypes(), std::vector<std::string>() );
}

// The same game on a screen of 1920 x 1080, drawn whole each frame: memory
// and frame time over the years, kept in the build folder (soak/fullhd.csv)
// and told in a line of the output. CI plays a few years; the full soak is
// PALANDRY_SOAK_YEARS=30 in the environment.
class SoakTestFullHd : public SoakTest
{
protected:
    render::IRenderDevice* MakeDevice() override
    {
        _nWidth = 1920;
        _nHeight = 1080;
        // The screen lays itself out for the settings' size, which the
        // graphics read when they are made on this device.
        _GraphicsSettings.SetSize( CPoint( _nWidth, _nHeight ) );
        return SoakTest::MakeDevice();
    }
};

TEST_F( SoakTestFullHd, MemoryAndFrameTimeStayLevelOverTheYears )
{
    // The first three years fill the caches and pools (measured over
    // thirty years: resident memory settles in the fourth); CI plays one
    // year past them.
#if defined( __SANITIZE_ADDRESS__ )
    int nYears = 1;
    constexpr bool bFit = false;
#else
    int nYears = 4;
    constexpr bool bFit = true;
#endif
    if ( const char* pYears = std::getenv( "PALANDRY_SOAK_YEARS" ) )
        nYears = std::max( 1, std::atoi( pYears ) );
    StartGame( { "France" } );
    ASSERT_EQ( _pGraphics->GetPixelSize(), CPoint( 1920, 1080 ) );
    const std::vector<SSample> Samples = PlayYears( nYears );
    ASSERT_EQ( int( Samples.size() ), nYears + 1 );
    const std::filesystem::path Curve = WriteCurve( Samples, "fullhd.csv" );
    const SSample& First = Samples[1];
    const SSample& Last = Samples.back();
    std::printf( "[ soak 1920x1080 ] %d years: resident %.1f MB after the first, %.1f MB after the last; median frame "
                 "%.1f ms (%.1f ms of processor time) in the first year, %.1f ms (%.1f ms) in the last, longest %.1f ms; %s\n",
                 nYears, First.fResident / 1048576.0, Last.fResident / 1048576.0, First.fMedianFrameMs,
                 First.fMedianFrameCpuMs, Last.fMedianFrameMs, Last.fMedianFrameCpuMs, Last.fLongestFrameMs,
                 Curve.string().c_str() );
    if ( !bFit || nYears < 4 )
        return;
    // Memory: as on the small screen, growth after the first years no more
    // than the history explains; a picture of the screen kept per phase
    // (8 MB at this size, 40 MB a year) fails here at once. At this size the
    // software renderer's pools of scene bins grow in steps of 4 to 8 MB,
    // in whichever year its queue first runs deeper, and stay level between
    // (measured over fourteen years: level at 350 to 365 MB from the third
    // year, with steps in the fourth, eighth and fourteenth). CI's four
    // years leave only two settled points, so a step there is the whole
    // slope, and two steps can fall in one year (10.1 MB seen on CI): up to
    // 20 MB a year is allowed, half of what a picture kept per phase costs.
    constexpr double HISTORY_FACTOR = 10.0;
    constexpr double ALLOWANCE = 20.0 * 1024.0 * 1024.0;
    const std::vector<SSample> Settled( Samples.begin() + 3, Samples.end() );
    const double fGrowth = Slope( Settled, &SSample::fResident );
    const double fHistoryGrowth = Slope( Settled, &SSample::fHistory );
    EXPECT_LE( fGrowth, HISTORY_FACTOR * fHistoryGrowth + ALLOWANCE )
        << "resident memory grows by " << fGrowth / 1024.0 << " kB a year, the history by " << fHistoryGrowth / 1024.0
        << " kB; the curve is in " << Curve.string();
    // Frame time: the last year's median frame takes no more than twice the
    // processor time of the first year's; what the screen piles up year by
    // year and draws each frame fails here.
    EXPECT_LE( Last.fMedianFrameCpuMs, 2.0 * First.fMedianFrameCpuMs + 10.0 ) << "the curve is in " << Curve.string();
}
