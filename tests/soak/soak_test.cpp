// Long games on the game screen: the screen drawn each frame on Mesa through
// EGL in a small window, every resolved phase played back on the map, the
// computer players thinking each frame. Every phase ends within a bound,
// and over thirty years resident memory grows no faster than the game's
// history does. The memory curve is kept in the build folder.

#include "tests/mapscreen/gamescreenfixture.h"

#include <unistd.h>

#include <fstream>

#include "adjudication/standardvictorycondition.h"
#include "foundation/blob.h"
#include "mapscreen/resolutiondirector.h"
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
};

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

    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;
    // Game-clock seconds per frame: a playback takes a handful of frames,
    // and the computer players plan in slices over many frames.
    static constexpr double FRAME_SECONDS = 2.0;

    render::IRenderDevice* MakeDevice() override
    {
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( WIDTH, HEIGHT, Error );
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
        pMatch->SetPhaseTimerMode( 0 );
        _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_KIND_LOCAL, SESSION_MODE_LOCAL,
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
                _pScreen->EndTurn();
            Frame( FRAME_SECONDS );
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
    Match* pGame = _pScreen->GetMatch();
    CMarkerController* pMarkers = _pScreen->GetMarkers();
    const int nFirstYear = pGame->GetTurn().GetYear();
    std::vector<SSample> Samples;
    auto Sample = [ & ]() {
        Samples.push_back( { pGame->GetTurn().GetYear() - nFirstYear, double( ResidentBytes() ), double( HistorySize() ) } );
    };
    Sample();
    int nPlaybacks = 0;
    while ( pGame->GetTurn().GetYear() < nFirstYear + YEARS && !HasFailure() )
    {
        const TPalandryTime Turn = pGame->GetTurn();
        const bool bPlayedBack = PlayPhase();
        if ( Turn.IsResolutionPhase() )
        {
            // The person saw the whole playback before the game went on.
            ASSERT_TRUE( bPlayedBack ) << Turn.GetDebugText().GetCharPtr();
            ASSERT_TRUE( pMarkers->GetPlayback()->IsEnded() ) << Turn.GetDebugText().GetCharPtr();
            ++nPlaybacks;
        }
        if ( pGame->GetTurn().GetYear() != Turn.GetYear() )
            Sample();
    }
    ASSERT_EQ( int( Samples.size() ), YEARS + 1 );
    EXPECT_GE( nPlaybacks, 2 * YEARS );

    const std::filesystem::path Folder = std::filesystem::path( PALANDRY_OUTPUT_DIR ) / "soak";
    std::filesystem::create_directories( Folder );
    std::ofstream Curve( Folder / "memory.csv" );
    Curve << "year,resident_bytes,history_bytes\n";
    for ( const SSample& Sample : Samples )
        Curve << Sample.nYear << ',' << size_t( Sample.fResident ) << ',' << size_t( Sample.fHistory ) << '\n';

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
            << " kB; the curve is in " << ( Folder / "memory.csv" ).string();
    }
    EXPECT_EQ( _pLog->MissingTypes(), std::vector<std::string>() );
}
